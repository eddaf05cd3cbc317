// The standard controls in the classic look: a window holding one of each, compared with golden images (normal,
// and with focus, pressed and disabled states).
#include <gtest/gtest.h>

#include "platform/forms/buttons.h"
#include "platform/forms/comctrls.h"
#include "platform/forms/containers.h"
#include "platform/forms/grids.h"
#include "platform/forms/toolbar.h"
#include "tests/platform/forms/support/ctlfixture.h"

using namespace forms;

namespace {

using ctltest::ClickAt;
using ctltest::MouseAt;

class Look : public ctltest::ControlTest {
 protected:
  void Build() {
    form_ = NewForm(640, 420);
    auto* bar = Put<TToolBar>(form_, 0, 0, 640, 29);
    for (int i = 0; i < 3; ++i) {
      auto* b = Put<TToolButton>(bar, 1000 + i, 0, 23, 22, u"T");
      b->SetStyle(i == 1 ? TToolButtonStyle::tbsCheck : TToolButtonStyle::tbsButton);
      if (i == 1) b->SetDown(true);
    }
    ok_ = Put<TButton>(form_, 10, 40, 75, 25, u"&OK");
    ok_->SetDefault(true);
    Put<TButton>(form_, 95, 40, 75, 25, u"Cancel");
    Put<TBitBtn>(form_, 180, 40, 90, 25)->SetKind(TBitBtnKind::bkClose);
    auto* sb = Put<TSpeedButton>(form_, 280, 40, 25, 25, u"S");
    sb->SetGroupIndex(1);
    sb->SetDown(true);
    Put<TSpeedButton>(form_, 310, 40, 25, 25, u"F")->SetFlat(true);
    auto* box = Put<TCheckBox>(form_, 10, 75, 110, 17, u"Checked");
    box->SetChecked(true);
    auto* gray = Put<TCheckBox>(form_, 10, 95, 110, 17, u"Grayed");
    gray->SetAllowGrayed(true);
    gray->SetState(TCheckBoxState::cbGrayed);
    Put<TRadioButton>(form_, 130, 75, 110, 17, u"Radio one")->SetChecked(true);
    Put<TRadioButton>(form_, 130, 95, 110, 17, u"Radio two");
    auto* group = Put<TRadioGroup>(form_, 250, 70, 180, 70, u"Group");
    group->Items()->Add(u"Left");
    group->Items()->Add(u"Right");
    group->SetColumns(2);
    group->SetItemIndex(1);
    auto* panel = Put<TPanel>(form_, 440, 40, 190, 45, u"Panel");
    panel->SetBevelInner(TPanelBevel::bvLowered);
    Put<TBevel>(form_, 440, 95, 190, 40)->SetShape(TBevelShape::bsFrame);
    auto* shape = Put<TShape>(form_, 450, 100, 30, 30);
    shape->SetShape(TShapeType::stCircle);
    shape->Brush()->SetColor(clLime);
    Put<TLabel>(form_, 490, 110, 100, 17, u"A &label");
    auto* pages = Put<TPageControl>(form_, 10, 150, 300, 110);
    for (const char16_t* name : {u"One", u"Two", u"Three"}) {
      auto* s = new TTabSheet(form_);
      s->SetCaption(name);
      s->SetPageControl(pages);
    }
    auto* grid = Put<TStringGrid>(form_, 320, 150, 310, 110);
    grid->SetColCount(4);
    grid->SetRowCount(8);
    grid->SetDefaultRowHeight(18);
    grid->SetCells(1, 0, u"Head");
    grid->SetCells(1, 1, u"Cell");
    auto* track = Put<TTrackBar>(form_, 10, 270, 200, 40);
    track->SetPosition(4);
    Put<TScrollBar>(form_, 220, 280, 150, 17)->SetPosition(30);
    auto* button_tabs = Put<TTabControl>(form_, 10, 330, 200, 60);
    button_tabs->SetStyle(TTabStyle::tsButtons);
    for (const char16_t* t : {u"On", u"Off"}) button_tabs->Tabs()->Add(t);
    auto* side = Put<TPageControl>(form_, 220, 302, 150, 88);
    side->SetTabPosition(TTabPosition::tpLeft);
    for (const char16_t* name : {u"Left", u"Side"}) {
      auto* s = new TTabSheet(form_);
      s->SetCaption(name);
      s->SetPageControl(side);
    }
    auto* scroll = Put<TScrollBox>(form_, 380, 270, 120, 80);
    Put<TPanel>(scroll, 0, 100, 60, 30, u"Far");
    auto* tabs = Put<TTabControl>(form_, 510, 270, 120, 80);
    for (const char16_t* t : {u"Alpha", u"Beta", u"Gamma"}) tabs->Tabs()->Add(t);
    tabs->SetTabIndex(0);
    auto* status = new TStatusBar(form_);
    status->SetParent(form_);
    for (int w : {120, 120, 60}) status->Panels()->Add()->SetWidth(w);
    status->Panels()->Items(0)->SetText(u"Ready");
    status->Panels()->Items(1)->SetAlignment(TAlignment::taCenter);
    status->Panels()->Items(1)->SetText(u"Centre");
    auto* lamp = new TShape(form_);
    lamp->SetParent(status);
    lamp->SetShape(TShapeType::stCircle);
    lamp->Brush()->SetColor(clRed);
    lamp->SetBounds(250, 4, 12, 12);
    Pump();
  }

  TForm* form_ = nullptr;
  TButton* ok_ = nullptr;
};

TEST_F(Look, OneOfEachControl) {
  Build();
  EXPECT_TRUE(ctltest::MatchesGolden(form_->Handle(), "standard_controls"));
  // Focus on the check box, the OK button held down, then everything disabled.
  for (int i = 0; i < form_->ControlCount(); ++i)
    if (auto* box = dynamic_cast<TCheckBox*>(form_->Controls(i))) {
      box->SetFocus();
      break;
    }
  win::SendMessageW(ok_->Handle(), win::BM_SETSTATE, 1, 0);
  EXPECT_TRUE(ctltest::MatchesGolden(form_->Handle(), "standard_controls_focus"));
  for (int i = 0; i < form_->ControlCount(); ++i) form_->Controls(i)->SetEnabled(false);
  EXPECT_TRUE(ctltest::MatchesGolden(form_->Handle(), "standard_controls_disabled"));
}

}  // namespace
