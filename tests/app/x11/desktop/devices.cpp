// Field devices tried as the README shows them with ltr40-sim: the port chosen, "Пуск", "Опрос", a device's tile
// double-clicked, its settings read into the window, one typed over, written, and read back; the simulated device
// holds the change.
#include <chrono>
#include <thread>

#include "console/Kontroller.h"
#include "console/Peremennie.h"
#include "console/Ob_Fr.h"
#include "console/Port.h"
#include "console/Unit1.h"
#include "devices/Dilok7t.h"
#include "devices/Dilok7t2.h"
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
      c.statusLines = {
          "0001 N012301180120380381379045612340042010501 0",
          "611 000001B0099009A00980ED80EE20ECE00E600370064E2400001C9200043010101010000000001000000000F003C0003"
          "0005000A000A01000005000A0000001E"};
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
  static bool LinkFree() { return console::Form2->algoritm == console::etap::Gotov && !console::Form2->zanayt; }
  // Types over the text of an edit, as a user replaces it: selected from its start to its end.
  static void TypeInto(forms::TControl* edit, const std::string& text) {
    Click(At(edit, 6, edit->Height() / 2));
    Key("Home");
    Key("shift+End");
    Xdo({"type", "--delay", "30", text});
    Settle();
  }
  std::string Held(const std::function<std::string(sim::AllFieldDevices&)>& f) {
    return sim_.WithController([&](sim::Controller&) { return f(devices_); });
  }
  // The port chosen, "Пуск", "Опрос": the tiles of the controller and of the two devices filled.
  static void Poll() {
    Click(Centre(Form1->sComboBox1));
    Key("Down");
    Key("Return");
    ASSERT_EQ(Utf8(Form1->sComboBox1->Text()), "COM1");
    TypeInto(Form1->sMaskEdit1, "9161234567");
    Click(Centre(Form1->sButton1));  // "Пуск"
    ASSERT_TRUE(Wait(LinkFree)) << "the modem was not initialised";
    Click(Centre(Form1->sButton2));  // "Опрос"
    ASSERT_TRUE(Wait([] { return Form1->plitki.size() == 3 && LinkFree(); })) << "no tiles of the devices";
  }

  sim::Simulator sim_;
  sim::AllFieldDevices devices_;
};

void ShowSettingsPage(devices::TForm9* dk72) {
  const forms::TRect tab = dk72->sPageControl1->TabRect(0);  // "Уставки"
  Click(At(dk72->sPageControl1, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
}

// The README's Дилок 7Т and Дилок 7Т2 (firmware 27, the newer register map): text frames and Modbus frames.
TEST_P(DeviceWindow, SettingsReadChangedWrittenAndReadBack) {
  ASSERT_NO_FATAL_FAILURE(Poll());

  devices::TForm5* dk7 = devices::Form5;
  devices::TForm9* dk72 = devices::Form9;
  const struct {
    const char* caption;  // of the tile
    forms::TForm* window;
    std::function<void()> prepare;  // what the user does in the window first
    forms::TControl *read, *write, *edit;
    std::string factory, typed;
    std::function<std::string(sim::AllFieldDevices&)> held;  // the setting as the device holds it
    std::string heldAfter;
    std::function<void()> close;
  } cases[] = {
      {"Дилок 7Т - 001", dk7, [] {}, dk7->bProchitat, dk7->bUstanovit, dk7->edits[5], "420", "400",
       [](sim::AllFieldDevices& d) { return d.dk7["001"].substr(15, 3); }, "400",
       [dk7] { Click(Centre(dk7->bVykhod)); }},
      {"Дилок 7Т2 - 17", dk72, [dk72] { ShowSettingsPage(dk72); }, dk72->sButton[1], dk72->sButton[2], dk72->sEdit[2],
       "25", "30", [](sim::AllFieldDevices& d) { return std::to_string(d.dk72.units.at(17).holding[4]); }, "30",
       [dk72] { dk72->Close(); }},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.caption);
    console::TFrame2* tile = Form1->plitki[i + 1];
    ASSERT_EQ(Utf8(tile->sPanel1->Caption()), c.caption);
    auto text = [&] { return Utf8(c.edit->Text()); };
    WhileModal(
        c.window, [&] { DoubleClick(Centre(tile->sPanel1)); },
        [&] {
          c.prepare();
          Click(Centre(c.read));
          EXPECT_TRUE(Wait([&] { return text() == c.factory; })) << "read: " << text();
          EXPECT_TRUE(Wait(LinkFree));
          TypeInto(c.edit, c.typed);
          Click(Centre(c.write));
          EXPECT_TRUE(Wait([&] { return Held(c.held) == c.heldAfter; })) << "the device holds " << Held(c.held);
          EXPECT_TRUE(Wait(LinkFree));
          c.edit->SetText(u"");
          Click(Centre(c.read));
          EXPECT_TRUE(Wait([&] { return text() == c.typed; })) << "read back: " << text();
          EXPECT_TRUE(Wait(LinkFree));
          c.close();
        });
  }
}

// Tab walks the settings of the Дилок 7Т2 after a read, from П01 down the page: each press moves the focus on to
// another field of the window, as the user sees it.
TEST_P(DeviceWindow, TabWalksTheSettingsAfterARead) {
  ASSERT_NO_FATAL_FAILURE(Poll());
  devices::TForm9* dk72 = devices::Form9;
  console::TFrame2* tile = Form1->plitki[2];
  ASSERT_EQ(Utf8(tile->sPanel1->Caption()), "Дилок 7Т2 - 17");
  WhileModal(
      dk72, [&] { DoubleClick(Centre(tile->sPanel1)); },
      [&] {
        ShowSettingsPage(dk72);
        Click(Centre(dk72->sButton[1]));  // "Прочитать"
        EXPECT_TRUE(Wait([&] { return Utf8(dk72->sEdit[2]->Text()) == "25"; }))
            << "read: " << Utf8(dk72->sEdit[2]->Text());
        EXPECT_TRUE(Wait(LinkFree));
        Click(At(dk72->sEdit[1], 6, dk72->sEdit[1]->Height() / 2));  // П01
        Settle();
        forms::TWinControl* was = dk72->ActiveControl();
        ASSERT_EQ(was, dk72->sEdit[1]);
        for (int i = 1; i <= 20; ++i) {
          SCOPED_TRACE("Tab " + std::to_string(i));
          Key("Tab");
          Settle();
          forms::TWinControl* now = dk72->ActiveControl();
          ASSERT_NE(now, nullptr);
          EXPECT_NE(now, was);
          EXPECT_EQ(now->Owner(), dk72);
          EXPECT_TRUE(now->Focused());
          was = now;
        }
        dk72->Close();
      });
}

INSTANTIATE_TEST_SUITE_P(Looks, DeviceWindow, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
