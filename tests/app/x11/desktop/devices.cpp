// A field device tried as the README shows it with ltr40-sim: the port chosen, "Пуск", "Опрос", the device's tile
// double-clicked, its settings read into the window, one changed with the keys, written, and read back; the
// simulated device holds the change.
#include <atomic>
#include <chrono>
#include <thread>

#include "console/Kontroller.h"
#include "console/Peremennie.h"
#include "console/Ob_Fr.h"
#include "console/Port.h"
#include "console/Unit1.h"
#include "devices/Dilok7t.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"
#include "tools/sim/field_devices.h"
#include "tools/sim/simulator.h"

namespace xtest {
namespace {

using console::Form1;

std::string Utf8(const rtl::String& s) { return rtl::StringToUtf8(s); }

class DeviceWindow : public Desktop {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Connected());
    sim_.WithController([this](sim::Controller& c) {
      sim::AddAllFieldDevices(c, devices_);
      c.statusLines = {"0001 N012301180120380381379045612340042010501 0"};
    });
    sim_.Start();
    console.Start(GetParam(), {sim_.PortPath()});
    ASSERT_EQ(console.Skinned(), GetParam() == Look::Opus);
  }
  void TearDown() override {
    console.Stop();
    sim_.Stop();
  }

  // Lets the program's and the simulator's time go by (the modem's and the controller's delays) until done holds.
  static bool Wait(const std::function<bool()>& done) {
    for (int i = 0; i < 1200 && !done(); ++i) {
      Pass(40);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the simulator's thread, in real time
    }
    return done();
  }
  static bool LinkFree() { return console::Form2->algoritm == 2 && !console::Form2->zanayt; }
  // Types into an edit from its first position, as a user replaces its text.
  static void TypeInto(forms::TControl* edit, const std::string& text) {
    Click(At(edit, 6, edit->Height() / 2));
    Key("Home");
    Xdo({"type", "--delay", "30", text});
    Settle();
  }
  std::string Held(const std::function<std::string(sim::AllFieldDevices&)>& f) {
    return sim_.WithController([&](sim::Controller&) { return f(devices_); });
  }

  sim::Simulator sim_;
  sim::AllFieldDevices devices_;
};

// Runs steps inside the modal loop of the window that open brings up, once it shows; steps end by closing it. A
// thread keeps asking for them now and then, so that they run in whatever loop is turning by then.
void InWindow(forms::TForm* window, const std::function<void()>& open, const std::function<void()>& steps) {
  std::atomic<bool> ran{false};
  const win::HWND helper = forms::AllocateHWnd([&](forms::TMessage& m) {
    if (m.Msg != win::WM_USER || ran || !window->Visible()) return;
    ran = true;
    steps();
  });
  std::thread asker([&] {
    for (int i = 0; i < 3000 && !ran; ++i) {
      win::PostMessageW(helper, win::WM_USER, 0, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  open();
  EXPECT_TRUE(SettleUntil([&] { return ran && !window->Visible(); })) << "the window did not open and close";
  ran = true;
  asker.join();
  forms::DeallocateHWnd(helper);
}

TEST_P(DeviceWindow, Dilok7tSettingsReadChangedWrittenAndReadBack) {
  Click(Centre(Form1->sComboBox1));
  Key("Down");
  Key("Return");
  ASSERT_EQ(Utf8(Form1->sComboBox1->Text()), "COM1");
  TypeInto(Form1->sMaskEdit1, "9161234567");
  Click(Centre(Form1->sButton1));  // "Пуск"
  ASSERT_TRUE(Wait(LinkFree)) << "the modem was not initialised";
  Click(Centre(Form1->sButton2));  // "Опрос"
  ASSERT_TRUE(Wait([] { return Form1->plitki.size() == 2 && LinkFree(); })) << "no tile of the Дилок 7Т";
  console::TFrame2* tile = Form1->plitki[1];
  ASSERT_EQ(Utf8(tile->sPanel1->Caption()), "Дилок 7Т - 001");

  devices::TForm5* window = devices::Form5;
  InWindow(
      window, [&] { DoubleClick(Centre(tile->sPanel1)); },
      [&] {
        Click(Centre(window->bProchitat));
        EXPECT_TRUE(Wait([&] { return Utf8(window->edits[5]->Text()) == "420"; }))
            << "П-06 read: " << Utf8(window->edits[5]->Text());
        EXPECT_TRUE(Wait(LinkFree));
        TypeInto(window->edits[5], "400");
        Click(Centre(window->bUstanovit));
        EXPECT_TRUE(Wait([&] { return Held([](auto& d) { return d.dk7["001"].substr(15, 3); }) == "400"; }))
            << "the device holds " << Held([](auto& d) { return d.dk7["001"].substr(15, 3); });
        EXPECT_TRUE(Wait(LinkFree));
        window->edits[5]->SetText(u"");
        Click(Centre(window->bProchitat));
        EXPECT_TRUE(Wait([&] { return Utf8(window->edits[5]->Text()) == "400"; })) << "read back";
        EXPECT_TRUE(Wait(LinkFree));
        Click(Centre(window->bVykhod));
      });
}

INSTANTIATE_TEST_SUITE_P(Looks, DeviceWindow, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
