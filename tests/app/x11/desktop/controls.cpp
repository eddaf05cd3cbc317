// The console's controls under a window manager, in both looks: a port chosen in the open list of "Порт" by a click
// anywhere on its item; the Дилок 7Т2 save and load buttons show their pictures.
#include "console/Unit1.h"
#include "devices/Dilok7t2.h"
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

TEST_P(PortChoice, AClickAnywhereOnAnItemChoosesIt) {
  skin::TsComboBox* port = console::Form1->sComboBox1;
  ASSERT_EQ(port->Items()->Count(), 2);
  const win::POINT arrow = At(port, port->Width() - 8, port->Height() / 2);
  struct Try {
    const char* where;
    int index;
    int x;  // 0 left, 1 middle, 2 right
    int y;  // 0 top, 1 middle, 2 bottom
    bool held;
  };
  const Try tries[] = {{"COM2 middle, quick", 1, 1, 1, false},     {"COM1 left, quick", 0, 0, 1, false},
                       {"COM2 right, quick", 1, 2, 1, false},      {"COM1 middle, held", 0, 1, 1, true},
                       {"COM2 left top, held", 1, 0, 0, true},     {"COM1 right bottom, quick", 0, 2, 2, false},
                       {"COM2 middle bottom, held", 1, 1, 2, true}};
  for (const Try& t : tries) {
    SCOPED_TRACE(t.where);
    Click(arrow);
    ASSERT_TRUE(SettleUntil([&] { return port->DroppedDown(); }));
    const win::RECT item = ItemOnScreen(port, t.index);
    const win::POINT p{t.x == 0   ? item.left + 2
                       : t.x == 1 ? (item.left + item.right) / 2
                                  : item.right - 3,
                       t.y == 0   ? item.top + 1
                       : t.y == 1 ? (item.top + item.bottom) / 2
                                  : item.bottom - 2};
    if (t.held)
      Hold(p, 300);
    else
      Click(p);
    EXPECT_TRUE(SettleUntil([&] { return !port->DroppedDown(); }));
    EXPECT_EQ(port->ItemIndex(), t.index);
    EXPECT_EQ(port->Text(), t.index == 0 ? u"COM1" : u"COM2");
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

}  // namespace

INSTANTIATE_TEST_SUITE_P(Looks, PortChoice, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace xtest
