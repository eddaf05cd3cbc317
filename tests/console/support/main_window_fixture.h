#pragma once
// Set-up of the main-window tests: the headless display, virtual time with auto-advance, message boxes and
// beeps recorded, the model emptied, and the main window (with the link window when a test needs the serial
// line) created as the program creates them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/DeviceKinds.h"
#include "console/Kontroller.h"
#include "console/Peremennie.h"
#include "console/Port.h"
#include "console/Unit1.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/display/headless/headless.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/strings.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "tests/console/support/console_env.h"
#include "tests/console/support/wait_report.h"

namespace console::test {

namespace clk = rtl::clock;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartConsoleEnv(messages);
    forms::Application->Initialize();
    forms::Application->ResetTerminated();
    resetDeviceKinds();
    win::SetBeepHook([this](win::UINT type) { beeps.push_back(type); });
    Form1 = new TForm1(nullptr);
    Form1->AfterConstruction();
    Form1->HandleNeeded();  // as the application does for its main window
  }
  void TearDown() override {
    if (Form2) Form2->Free();
    Form2 = nullptr;
    Form1->Free();
    Pump();
    win::SetBeepHook(nullptr);
    StopConsoleEnv();
  }

  // The link window, after the main window as at start-up (it fills the port list).
  void CreateLink() {
    Form2 = new TForm2(nullptr);
    Form2->AfterConstruction();
  }

  void Pump() { forms::Application->ProcessMessages(); }
  // Runs the loop (messages, timers, port deliveries) until done() or ms of platform time passed.
  template <class Done>
  Waited RunUntil(Done done, std::uint32_t ms = 60000) {
    const WaitTimer timer;
    const std::uint64_t deadline = clk::DeadlineAfter(ms);
    while (!done() && clk::NowMs() < deadline) {
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, static_cast<win::DWORD>(deadline - clk::NowMs()),
                                     win::QS_ALLINPUT);
      Pump();
    }
    if (done()) return true;
    std::string why = timer.Spent() + LinkState();
    for (const std::string& m : messages) why += "message box: " + m + "\n";
    return {false, simulator ? why + SimState(*simulator) : why};
  }

  // A double click of the left button at a point of a control (client coordinates), as the window manager
  // delivers it: a click, then the double-click message.
  void DoubleClick(forms::TControl* c, int x, int y) {
    const win::LPARAM at = static_cast<win::LPARAM>((y << 16) | x);
    for (win::UINT m : {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_LBUTTONDBLCLK, win::WM_LBUTTONUP})
      c->Perform(m, m == win::WM_LBUTTONUP ? 0 : win::MK_LBUTTON, at);
    Pump();
  }

  // Paints what is due, in a few rounds: a tile's grid whose rows changed since it was built learns them as it
  // paints, and is painted again.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      Pump();
      win::UpdateWindow(Form1->Handle());
    }
  }
  // The pixel (0xRRGGBB) of the main window's image at a point of a control (client coordinates).
  std::uint32_t PixelAt(forms::TControl* c, int x, int y) {
    Settle();
    const forms::TPoint p = c->ClientToScreen({x, y});
    display::SurfaceId id = Surface();
    const auto st = display::Headless().State(id);
    return display::Headless().Pixel(id, p.x - st->config.x, p.y - st->config.y) & 0xFFFFFF;
  }

  display::SurfaceId Surface() { return win::DisplaySurfaceOf(Form1->Handle()); }

  std::vector<std::string> messages;
  std::vector<win::UINT> beeps;
  const sim::Simulator* simulator = nullptr;  // a test's simulator, whose transcript a wait that gave up shows
};

}  // namespace console::test
