// Field devices tried as the README shows them with ltr40-sim: the port chosen, "Пуск", "Опрос", a device's tile
// double-clicked, its settings read into the window, one typed over, written, and read back; the simulated device
// holds the change. And the same road in a skin of someone else's that has only the main window's sections.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "console/Kontroller.h"
#include "console/ltr40.h"
#include "console/Peremennie.h"
#include "console/Ob_Fr.h"
#include "console/Port.h"
#include "console/Unit1.h"
#include "devices/Dilok7t.h"
#include "devices/Dilok7t2.h"
#include "platform/forms/dialogs.h"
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
    StartConsole();
  }
  virtual void StartConsole() {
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

// Tab goes over the windows as they lie. The main window: from "Текст" over the tiles' grids, then the logs from
// left to right, and round to "Порт"; the frame of a tile, which shows no focus, takes none. The Дилок 7Т2 window's
// pages whose buttons stand in a bar below the fields: from the page's tab to its first field, and back from the
// tab (Shift+Tab) to the bar's last button.
TEST_P(DeviceWindow, TabFollowsTheWindowsAsTheyLie) {
  ASSERT_NO_FATAL_FAILURE(Poll());
  std::vector<forms::TWinControl*> walk;
  for (console::TFrame2* tile : Form1->plitki) walk.push_back(tile->StringGrid1);
  walk.insert(walk.end(), {Form1->sMemo1, Form1->sMemo2, Form1->sMemo3, Form1->sComboBox1});
  Form1->sButton5->SetFocus();  // "Текст"
  Settle();
  for (std::size_t i = 0; i < walk.size(); ++i) {
    SCOPED_TRACE("main window, Tab " + std::to_string(i + 1));
    Key("Tab");
    Settle();
    EXPECT_EQ(Form1->ActiveControl(), walk[i]);
  }

  devices::TForm9* dk72 = devices::Form9;
  const struct {
    skin::TsTabSheet* devices::TForm9::*page;
    forms::TWinControl* first;
    forms::TWinControl* last;
  } pages[] = {{&devices::TForm9::tabUstavki, dk72->sEdit[1], dk72->sButton[2]},
               {&devices::TForm9::tabStatistika, dk72->statEdit[0], dk72->sButton[4]}};
  WhileModal(
      dk72, [&] { DoubleClick(Centre(Form1->plitki[2]->sPanel1)); },
      [&] {
        for (const auto& p : pages) {
          SCOPED_TRACE(Utf8((dk72->*p.page)->Caption()));
          dk72->sPageControl1->SetActivePage(dk72->*p.page);
          for (const auto& [key, lands] : {std::pair{"Tab", p.first}, std::pair{"shift+Tab", p.last}}) {
            dk72->sPageControl1->SetFocus();
            Settle();
            Key(key);
            Settle();
            EXPECT_EQ(dk72->ActiveControl(), lands) << key;
          }
        }
        dk72->Close();
      });
}

// Enter on a tile's grid, reached by Tab, opens the window of its device as a double-click does.
TEST_P(DeviceWindow, EnterOnATileOpensItsWindow) {
  ASSERT_NO_FATAL_FAILURE(Poll());
  const std::pair<std::size_t, forms::TCustomForm*> tiles[] = {
      {0, console::Form3}, {1, devices::Form5}, {2, devices::Form9}};
  for (const auto& [tile, window] : tiles) {
    SCOPED_TRACE(Utf8(Form1->plitki[tile]->sPanel1->Caption()));
    Form1->plitki[tile]->StringGrid1->SetFocus();
    Settle();
    WhileModal(
        window, [] { Key("Return"); }, [&] { window->Close(); });
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, DeviceWindow, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

// ---- A skin with only the main window's sections ---------------------------------------------------------------------

namespace fs = std::filesystem;

// The sections the main window's controls, its scroll bars and its hints are painted from; a skin may leave out the
// others (14 of the 53 standard ones are kept).
const std::set<std::string> kMainWindowSections = {
    "GLOBALINFO",    "FORM",         "FORMTITLE",      "CAPTION",         "BUTTON",        "CHECKBOX",
    "EDIT",          "COMBOBOX",     "COMBOBTN",       "UPDOWNBTN",       "UPDOWNBTN_TOP", "UPDOWNBTN_BOTTOM",
    "SELECTION",     "HINT",         "PANEL",          "STATUSBAR",       "SPLITTER",      "MENUITEM",
    "SCROLLBTNLEFT", "SCROLLBTNTOP", "SCROLLBTNRIGHT", "SCROLLBTNBOTTOM", "SCROLLBAR1H",   "SCROLLBAR1V",
    "SCROLLBAR2H",   "SCROLLBAR2V",  "SCROLLSLIDERH",  "SCROLLSLIDERV"};

// The build's Opus copied to Folder with its options cut down to those sections.
void WriteMainWindowSkin(const std::string& folder) {
  fs::copy(OpusFolder() + "Opus", folder, fs::copy_options::recursive);
  std::ifstream in(folder + "Options.dat", std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  in.close();
  std::string kept, line;
  bool keep = true;
  for (std::istringstream lines(whole.str()); std::getline(lines, line);) {
    if (line.size() > 2 && line[0] == '[') keep = kMainWindowSections.count(line.substr(1, line.find(']') - 1)) > 0;
    if (keep) kept += line + "\n";
  }
  std::ofstream(folder + "Options.dat", std::ios::binary | std::ios::trunc) << kept;
}

// What no control paints: the skin's keyed colour (magenta), and blocks of black (4 x 4: black text and lines are
// thinner).
struct Garbage {
  int magenta = 0, black = 0;
};
Garbage GarbageIn(const Picture& p) {
  Garbage g;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      g.magenta += p.Pixel(x, y) == 0xFF00FF;
      bool black = x + 4 <= p.width && y + 4 <= p.height;
      for (int i = 0; black && i < 16; ++i) black = p.Pixel(x + i % 4, y + i / 4) == 0;
      g.black += black;
    }
  return g;
}

void ExpectNoGarbage(const win::RECT& area, const std::string& name) {
  SCOPED_TRACE(name);
  const Picture p = Screen(area);
  ASSERT_GT(p.width * p.height, 0);
  const Garbage g = GarbageIn(p);
  const std::string file = (fs::temp_directory_path() / ("ltr40-partial-skin-" + name + ".png")).string();
  if (g.magenta || g.black) p.Write(file);
  EXPECT_EQ(g.magenta, 0) << "magenta pixels; see " << file;
  EXPECT_EQ(g.black, 0) << "black blocks; see " << file;
}

void ExpectNoGarbage(forms::TWinControl* window, const std::string& name) {
  ASSERT_TRUE(SettleUntil([&] { return DifferingFromImage(window->Handle()) == 0; }, 100)) << name;
  ExpectNoGarbage(WindowArea(window->Handle()), name);
}

class MainWindowSkin : public DeviceWindow {
 protected:
  void StartConsole() override {
    console.StartWithSkins(
        [this](const std::string& folder) {
          WriteMainWindowSkin(folder + "Opus/");
          forms::SetMessageDlgHook(
              [this](forms::TForm*, const rtl::String& text, forms::TMsgDlgType, forms::TMsgDlgButtons) {
                boxes_.push_back(Utf8(text));
                return 1;
              });
        },
        {sim_.PortPath()});
  }
  void TearDown() override {
    forms::SetMessageDlgHook(nullptr);
    DeviceWindow::TearDown();
  }
  std::vector<std::string> boxes_;
};

// The console takes the skin: its main window is skinned where the skin has sections (caption, buttons, edits,
// panels, status bar), the tiles and the device windows of sections it lacks are painted in the standard look,
// and nothing shows the keyed colour or black.
TEST_P(MainWindowSkin, TheConsoleTakesItAndPaintsWhatItLacksInTheStandardLook) {
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  ASSERT_TRUE(console.Skinned());
  const auto section = [](skin::TacSection s) {
    return Form1->sSkinManager1->SkinCommonInfo.Sections[static_cast<std::size_t>(s)];
  };
  for (skin::TacSection absent : {skin::TacSection::ssPageControl, skin::TacSection::ssTabTop,
                                  skin::TacSection::ssPanelLow, skin::TacSection::ssGroupBox})
    EXPECT_EQ(section(absent), -1);
  for (skin::TsCommonData* d :
       std::initializer_list<skin::TsCommonData*>{Form1->sSkinProvider1->SkinData(), Form1->sButton1->SkinData(),
                                                  Form1->sPanel1->SkinData(), Form1->sStatusBar1->SkinData()})
    EXPECT_TRUE(d->Skinned());

  ASSERT_NO_FATAL_FAILURE(Poll());
  skin::TsCheckBox* box = Form1->sCheckBox1;
  const bool checked = box->Checked();
  Click(Centre(box));
  EXPECT_TRUE(SettleUntil([&] { return box->Checked() != checked; }));
  ExpectNoGarbage(Form1, "main");

  // The spin edit's hint shows (the console's hints keep their standard colour in any skin), and the port list.
  const win::POINT spin = Centre(Form1->SpinEdit1);
  MoveTo(spin);
  Pass(1000);
  const win::RECT hintArea{spin.x - 30, spin.y - 30, spin.x + 170, spin.y + 80};
  const Picture hint = Screen(hintArea);
  int hintColoured = 0;
  for (int y = 0; y < hint.height; ++y)
    for (int x = 0; x < hint.width; ++x) hintColoured += hint.Pixel(x, y) == 0xFFFFE1;
  EXPECT_GT(hintColoured, 100) << "no hint";
  ExpectNoGarbage(hintArea, "hint");
  MoveTo({5, 1070});
  Pass(200);
  skin::TsComboBox* port = Form1->sComboBox1;
  Click(At(port, port->Width() - 6, 6));
  ASSERT_TRUE(SettleUntil([&] { return port->DroppedDown(); }));
  const win::POINT list = At(port, 0, 0);
  ExpectNoGarbage({list.x - 8, list.y - 8, list.x + 232, list.y + 192}, "port-list");
  Key("Escape");
  EXPECT_TRUE(SettleUntil([&] { return !port->DroppedDown(); }));

  devices::TForm9* dk72 = devices::Form9;
  WhileModal(
      dk72, [&] { DoubleClick(Centre(Form1->plitki[2]->sPanel1)); },
      [&] {
        ExpectNoGarbage(dk72, "dk72");
        ShowSettingsPage(dk72);
        ExpectNoGarbage(dk72, "dk72-settings");
        // The settings' edits are skinned on a scroll box of a section the skin lacks: they show the skin's white
        // edit (give or take its gradient), not what the page showed before.
        for (int n : {1, 2, 15}) {
          const win::POINT p = Centre(dk72->sEdit[n]);
          const std::uint32_t c = Screen({p.x, p.y, p.x + 1, p.y + 1}).Pixel(0, 0);
          EXPECT_TRUE((c >> 16) >= 0xF8 && ((c >> 8) & 0xFF) >= 0xF8 && (c & 0xFF) >= 0xF8)
              << "П" << n << ": " << std::hex << c;
        }
        dk72->Close();
      });
  EXPECT_TRUE(boxes_.empty());
}

INSTANTIATE_TEST_SUITE_P(CutFrom, MainWindowSkin, ::testing::Values(Look::Opus),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
