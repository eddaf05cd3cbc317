// The serial-port component's window delivery (smWindowSync): events reach the GUI thread as messages to the
// component's hidden window, served by the thread's message loop.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/BCPort.h"
#include "platform/display/headless/headless.h"
#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/threads.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "tools/pty_peer.h"

namespace console {
namespace {

namespace clk = rtl::clock;

// Runs the message loop until done(), giving up after 5 s of real time: bytes written to a pseudo-terminal reach
// its other side a moment later, and virtual time would run out before they arrive.
template <class Done>
bool Pump(Done done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 100, win::QS_ALLINPUT);
    win::MSG m;
    while (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&m);
  }
  return done();
}

TEST(ComPortWindowSync, EventsComeThroughTheHiddenWindow) {
  display::Headless();
  clk::UseVirtualTime(true);
  clk::SetAutoAdvance(true);
  tools::PtyPeer peer;
  tools::UsePorts({peer.SlavePath()});
  std::vector<String> errors;
  forms::Application->OnException = [&](rtl::TObject*, rtl::Exception& e) { errors.push_back(e.Message()); };

  TBComPort port(nullptr);
  port.SetPort(u"COM1");
  port.SetSyncMethod(TSyncMethod::smWindowSync);
  std::string got;
  bool onGuiThread = true;
  bool fail = false;
  port.OnRxChar = [&](rtl::TObject*, Integer count) {
    onGuiThread = onGuiThread && rtl::TThread::IsMainThread();
    AnsiString s;
    port.ReadStr(s, count);
    got += s;
    if (fail) throw EComPort(4);
  };
  port.Open();
  peer.Write("RING\r\n");
  ASSERT_TRUE(Pump([&] { return got.size() >= 6; }));
  EXPECT_EQ(got, "RING\r\n");
  EXPECT_TRUE(onGuiThread);

  // A handler's exception goes to the application's handler; later events still come.
  fail = true;
  peer.Write("x");
  ASSERT_TRUE(Pump([&] { return !errors.empty(); }));
  fail = false;
  peer.Write("y");
  ASSERT_TRUE(Pump([&] { return got.size() >= 8; }));
  EXPECT_EQ(got, "RING\r\nxy");

  port.Close();
  EXPECT_FALSE(port.Connected());
  forms::Application->OnException = nullptr;
}

}  // namespace
}  // namespace console
