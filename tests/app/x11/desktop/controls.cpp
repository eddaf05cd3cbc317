// The console's controls under a window manager, in both looks: a port chosen in the open list of "Порт" by a click
// anywhere on its item; the Дилок 7Т2 save and load buttons show their pictures; controls disabled by themselves or
// through a parent look disabled, and look enabled again once enabled; a field's standard menu selects and copies.
#include <algorithm>
#include <string>

#include "console/Unit1.h"
#include "console/ltr40.h"
#include "devices/Dilok7t2.h"
#include "platform/forms/editbuf.h"
#include "platform/forms/grids.h"
#include "platform/rtl/strings.h"
#include "platform/forms/lists.h"
#include "skin/controls/sComboBox.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

// The console with two serial ports, COM1 and COM2.
class PortChoice : public Desktop {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Connected());
    console.Start(GetParam(), {first.SlavePath(), second.SlavePath()});
    ASSERT_EQ(console.Skinned(), GetParam() == Look::Opus);
  }
  tools::PtyPeer first, second;
};

// The screen rectangle of an item of the combo box's list (which must be open).
win::RECT ItemOnScreen(forms::TCustomComboBox* combo, int index) {
  win::RECT r{};
  win::SendMessageW(combo->ListHandle(), forms::LB_GETITEMRECT, static_cast<win::WPARAM>(index),
                    reinterpret_cast<win::LPARAM>(&r));
  win::MapWindowPoints(combo->ListHandle(), nullptr, reinterpret_cast<win::POINT*>(&r), 2);
  return r;
}

// "Порт" opened with a click (quick or held on the arrow) shows its items whole and takes the item clicked, wherever on
// the item, quick or held; a press on an item whose release comes a pixel or two off the list (a hand moving on the
// button) takes it too.
TEST_P(PortChoice, AClickAnywhereOnAnItemChoosesIt) {
  skin::TsComboBox* port = console::Form1->sComboBox1;
  ASSERT_EQ(port->Items()->Count(), 2);
  const win::POINT arrow = At(port, port->Width() - 8, port->Height() / 2);
  enum class How { Quick, Held, SlipOff };
  struct Try {
    const char* what;
    bool heldOpen;  // the arrow held 300 ms
    int index;
    int x;  // 0 left, 1 middle, 2 right
    int y;  // 0 top, 1 middle, 2 bottom
    How how;
  };
  const Try tries[] = {{"COM2 middle, quick", false, 1, 1, 1, How::Quick},
                       {"COM1 left, quick", false, 0, 0, 1, How::Quick},
                       {"COM2 right, quick", true, 1, 2, 1, How::Quick},
                       {"COM1 middle, held", false, 0, 1, 1, How::Held},
                       {"COM2 left top, held", true, 1, 0, 0, How::Held},
                       {"COM1 right bottom, quick", false, 0, 2, 2, How::Quick},
                       {"COM2 middle bottom, held", false, 1, 1, 2, How::Held},
                       {"COM1 left, released left of the list", false, 0, 0, 1, How::SlipOff},
                       {"COM2 bottom, released below the list", true, 1, 1, 2, How::SlipOff}};
  for (const Try& t : tries) {
    SCOPED_TRACE(t.what);
    if (t.heldOpen)
      Hold(arrow, 300);
    else
      Click(arrow);
    ASSERT_TRUE(SettleUntil([&] { return port->DroppedDown(); }));
    // The list shows both items whole, neither scrolled away, each as tall as a line of the box's text at most.
    const win::RECT list = WindowArea(port->ListHandle());
    for (int i = 0; i < 2; ++i) {
      const win::RECT shown = ItemOnScreen(port, i);
      EXPECT_TRUE(shown.top >= list.top && shown.bottom <= list.bottom) << "item " << i << " not in the list";
      EXPECT_LE(shown.bottom - shown.top, port->Height()) << "item " << i;
    }
    const win::RECT item = ItemOnScreen(port, t.index);
    const win::POINT p{t.x == 0   ? item.left + 2
                       : t.x == 1 ? (item.left + item.right) / 2
                                  : item.right - 3,
                       t.y == 0   ? item.top + 1
                       : t.y == 1 ? (item.top + item.bottom) / 2
                                  : item.bottom - 2};
    switch (t.how) {
      case How::Quick: Click(p); break;
      case How::Held: Hold(p, 300); break;
      case How::SlipOff: Drag(p, {t.y == 2 ? p.x : item.left - 4, t.y == 2 ? item.bottom + 3 : p.y}); break;
    }
    EXPECT_TRUE(SettleUntil([&] { return !port->DroppedDown(); }));
    EXPECT_EQ(port->ItemIndex(), t.index);
    EXPECT_EQ(port->Text(), t.index == 0 ? u"COM1" : u"COM2");
    if (port->DroppedDown()) Key("Escape");
  }
}

// "Порт" after the user typed into its text part, or erased it: a port chosen from the list with the mouse, or with
// Alt+Down, Down and Enter (Down from no chosen item goes to the first), is the port, the one the text showed before
// the typing too.
TEST_P(PortChoice, APortChosenFromTheListAfterTypingIsTaken) {
  skin::TsComboBox* port = console::Form1->sComboBox1;
  ASSERT_EQ(port->Items()->Count(), 2);
  const struct {
    const char* what;
    int before;  // the port shown before the typing
    bool erase;  // the text erased, or typed on
    bool mouse;  // chosen with the mouse, or with the keys
    int chosen;
  } tries[] = {{"typed on after COM1, COM1 clicked", 0, false, true, 0},
               {"erased after COM2, COM2 clicked", 1, true, true, 1},
               {"typed on after COM2, Alt+Down Down Enter", 1, false, false, 0},
               {"erased after COM2, Alt+Down Down Enter", 1, true, false, 0}};
  for (const auto& t : tries) {
    SCOPED_TRACE(t.what);
    port->SetItemIndex(t.before);
    Settle();
    Click(At(port, 12, port->Height() / 2));  // into the text part
    Key("End");
    if (t.erase) {
      Key("shift+Home");
      Key("BackSpace");
    } else {
      Xdo({"type", "7"});
    }
    Settle();
    ASSERT_EQ(port->Text(), t.erase ? u"" : port->Items()->Strings(t.before) + u"7");
    if (t.mouse) {
      Click(At(port, port->Width() - 8, port->Height() / 2));
      ASSERT_TRUE(SettleUntil([&] { return port->DroppedDown(); }));
      const win::RECT item = ItemOnScreen(port, t.chosen);
      Click({(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    } else {
      Key("alt+Down");
      ASSERT_TRUE(SettleUntil([&] { return port->DroppedDown(); }));
      Key("Down");
      Key("Return");
    }
    EXPECT_TRUE(SettleUntil([&] { return !port->DroppedDown(); }));
    EXPECT_EQ(port->ItemIndex(), t.chosen);
    EXPECT_EQ(port->Text(), port->Items()->Strings(t.chosen));
    if (port->DroppedDown()) Key("Escape");
  }
}

// Pixels of a control's face on the screen that differ clearly from the face colour (read left of the middle).
int Marked(forms::TControl* c) {
  const win::POINT o = At(c, 0, 0);
  const Picture p = Screen({o.x, o.y, o.x + c->Width(), o.y + c->Height()});
  const std::uint32_t face = p.Pixel(3, p.height / 2);
  int marked = 0;
  for (int y = 3; y < p.height - 3; ++y)
    for (int x = 3; x < p.width - 3; ++x) {
      const std::uint32_t v = p.Pixel(x, y);
      int worst = 0;
      for (int sh = 0; sh < 24; sh += 8)
        worst = std::max(worst, std::abs(static_cast<int>((v >> sh) & 0xFF) - static_cast<int>((face >> sh) & 0xFF)));
      marked += worst > 48;
    }
  return marked;
}

// The save and load buttons of the settings and (in the calibration mode) the calibration show their pictures
// while the mouse is elsewhere.
TEST_P(Desktop, TheDilok7T2SaveAndLoadButtonsShowTheirPictures) {
  devices::rezhim_yustirovki = true;
  devices::TForm9* f = devices::Form9;
  f->Show();
  MoveTo({1360, 890});
  ASSERT_TRUE(SettleUntil([&] { return f->Visible(); }));
  const struct {
    skin::TsTabSheet* page;
    int button;
  } buttons[] = {{f->tabUstavki, 3}, {f->tabUstavki, 4}, {f->tabYustirovka, 1}, {f->tabYustirovka, 2}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.button);
    f->sPageControl1->SetActivePage(b.page);
    EXPECT_TRUE(SettleUntil([&] { return Marked(f->sSpeedButton[b.button]) > 20; }, 50));
  }
  f->Hide();
  devices::rezhim_yustirovki = false;
  Settle();
}

// What a control shows on the screen.
Picture Shown(forms::TControl* c) {
  const win::POINT o = At(c, 0, 0);
  return Screen({o.x, o.y, o.x + c->Width(), o.y + c->Height()});
}

// The controller window's row editor and the Дилок 7Т guard buttons are disabled through their group boxes until
// "Добавить" (or a Дилок 7Т row) enables them; each control paints otherwise while disabled, takes its enabled face
// when its group is enabled, and its disabled face again when the group is disabled again.
TEST_P(Desktop, ControlsDisabledThroughTheirGroupLookDisabled) {
  console::TForm3* f = console::Form3;
  f->Show();
  f->sPageControl1->SetActivePageIndex(0);
  MoveTo({1360, 890});
  ASSERT_TRUE(SettleUntil([&] { return f->Visible(); }));
  std::vector<std::pair<std::string, forms::TControl*>> controls{
      {"type", f->cbTip}, {"speed", f->cbSkorost}, {"number", f->meNomer}, {"active", f->cbAktivnost}};
  forms::TControl* add = nullptr;
  for (forms::TWinControl* group : std::initializer_list<forms::TWinControl*>{f->gbRedaktor, f->gbOhranaDK7})
    for (int i = 0; i < group->ControlCount(); ++i)
      if (auto* b = dynamic_cast<skin::TsButton*>(group->Controls(i)))
        controls.emplace_back(rtl::StringToUtf8(b->Caption()), b);
  forms::TWinControl* konfig = f->gbRedaktor->Parent();
  for (int i = 0; i < konfig->ControlCount(); ++i)
    if (auto* b = dynamic_cast<skin::TsButton*>(konfig->Controls(i)); b && b->Caption() == u"Добавить") add = b;
  ASSERT_EQ(controls.size(), 7u);
  ASSERT_NE(add, nullptr);
  ASSERT_FALSE(f->gbRedaktor->Enabled());
  ASSERT_FALSE(f->gbOhranaDK7->Enabled());

  auto pictures = [&] {
    std::vector<Picture> p;
    for (auto& [name, c] : controls) p.push_back(Shown(c));
    return p;
  };
  auto differ = [](const Picture& a, const Picture& b) { return a.bgra != b.bgra; };
  const std::vector<Picture> disabled = pictures();
  Click(Centre(add));
  f->gbOhranaDK7->SetEnabled(true);  // as choosing a Дилок 7Т row does
  ASSERT_TRUE(SettleUntil([&] { return f->gbRedaktor->Enabled(); }));
  MoveTo({1360, 890});
  Settle();
  const std::vector<Picture> enabled = pictures();
  f->gbRedaktor->SetEnabled(false);
  f->gbOhranaDK7->SetEnabled(false);
  Settle();
  const std::vector<Picture> again = pictures();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(controls[i].first);
    EXPECT_TRUE(differ(disabled[i], enabled[i])) << "looks the same disabled and enabled";
    EXPECT_FALSE(differ(disabled[i], again[i])) << "does not look disabled again";
  }
  f->Hide();
  Settle();
}

// A disabled string grid shows no selected cell: no pixel of the selection colour is left.
TEST_P(Desktop, ADisabledGridShowsNoSelection) {
  forms::TStringGrid* grid = console::Form3->sgKonfig;
  console::Form3->Show();
  console::Form3->sPageControl1->SetActivePageIndex(0);
  MoveTo({1360, 890});
  ASSERT_TRUE(SettleUntil([&] { return console::Form3->Visible(); }));
  auto highlighted = [&] {
    const Picture p = Shown(grid);
    const std::uint32_t selection = static_cast<std::uint32_t>(win::GetSysColor(win::COLOR_HIGHLIGHT));
    const std::uint32_t rgb = ((selection & 0xFF) << 16) | (selection & 0xFF00) | ((selection >> 16) & 0xFF);
    int n = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) n += p.Pixel(x, y) == rgb;
    return n;
  };
  if (GetParam() == Look::Standard) {
    EXPECT_GT(highlighted(), 100);  // the skin paints its own selection colour
  }
  grid->SetEnabled(false);
  Settle();
  EXPECT_EQ(highlighted(), 0);
  grid->SetEnabled(true);
  console::Form3->Hide();
  Settle();
}

// A right click on the main window's phone field drops the field's standard menu; "Выделить все" and then
// "Копировать", clicked where the menu lays them out, put the field's text on the clipboard.
TEST_P(Desktop, AFieldsStandardMenuSelectsAllAndCopies) {
  skin::TsMaskEdit* phone = console::Form1->sMaskEdit1;
  phone->SetText(u"9161234567");
  forms::SetClipboardText(nullptr, u"before");
  Settle();
  const auto choose = [&](const std::u16string& text) {
    return WhileOpen([&] { Click(Centre(phone), 3); }, [] { return !OpenMenuItems().empty(); },
                     [&] {
                       const auto items = OpenMenuItems();
                       const auto item =
                           std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.first == text; });
                       ASSERT_NE(item, items.end()) << "no such item";
                       const win::RECT at = item->second;
                       Xdo({"mousemove", std::to_string((at.left + at.right) / 2),
                            std::to_string((at.top + at.bottom) / 2), "click", "1"});
                     });
  };
  ASSERT_TRUE(choose(u"Выделить все")) << "no menu";
  EXPECT_TRUE(SettleUntil([&] { return phone->SelText() == u"8(916)123-45-67"; }));
  ASSERT_TRUE(choose(u"Копировать")) << "no menu";
  EXPECT_TRUE(SettleUntil([] { return forms::GetClipboardText(nullptr) == rtl::String(u"8(916)123-45-67"); }));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Looks, PortChoice, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace xtest
