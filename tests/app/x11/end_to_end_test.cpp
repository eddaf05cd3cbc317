// The console on the X server named by DISPLAY (Xvfb in the test command), against the modem-and-controller
// simulator on a pseudo-terminal: the operator's path from start-up to a filled controller tile.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Start.h"
#include "console/Ob_Fr.h"
#include "console/Port.h"
#include "console/Unit1.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/display/display.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"
#include "tools/pty_peer.h"
#include "tools/sim/simulator.h"

namespace {

using console::Form1;

// Runs the program's loop until done() or about 20 s of real time passed.
template <class Done>
bool RunUntil(Done done) {
  for (int i = 0; i < 2000 && !done(); ++i) {
    win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 10, win::QS_ALLINPUT);
    forms::Application->ProcessMessages();
  }
  return done();
}

TEST(EndToEnd, PuskAndOprosFillTheControllerTileOnTheScreen) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  sim::Simulator s;
  s.WithController([](sim::Controller& c) {
    c.statusLines.push_back("0001");
    return 0;
  });
  s.Start();
  tools::UsePorts({s.PortPath()});
  app::Initialize();
  app::CreateForms();
  Form1->Show();
  forms::Application->ProcessMessages();
  ASSERT_TRUE(Form1->HandleAllocated());
  EXPECT_EQ(display::Current().ScreenSize().cx, 1920);  // the X server's screen, not the headless one

  Form1->sComboBox1->SetItemIndex(Form1->sComboBox1->Items()->IndexOf(u"COM1"));
  Form1->sMaskEdit1->SetText(u"9161234567");
  Form1->sButton1->Click();
  ASSERT_TRUE(RunUntil([] { return console::Form2->algoritm == 2; }));
  Form1->sButton2->Click();
  ASSERT_TRUE(RunUntil([] { return Form1->plitki.size() == 2 && console::poluchit_parametr(1, 1) != u"н/д"; }));
  EXPECT_EQ(rtl::StringToUtf8(Form1->plitki[0]->sPanel1->Caption()), "ЛТР - ");
  EXPECT_EQ(rtl::StringToUtf8(Form1->plitki[1]->sPanel1->Caption()), "Дилок 7Т - 001");
  // The tile paints what the model holds.
  win::UpdateWindow(Form1->Handle());
  s.Stop();
  for (int i = forms::Application->ComponentCount() - 1; i >= 0; --i)
    if (auto* f = dynamic_cast<forms::TCustomForm*>(forms::Application->Components(i))) f->Free();
}

}  // namespace
