// A control in a disabled group: every kind of skinned control shows the same face, glyph and caption there as when
// it is disabled itself, with the skin and without, and the mouse passing over it does not light it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/controls/sBitBtn.h"
#include "skin/controls/sButton.h"
#include "skin/controls/sCheckBox.h"
#include "skin/controls/sGroupBox.h"
#include "skin/controls/sLabel.h"
#include "skin/controls/sRadioButton.h"
#include "skin/controls/sSpeedButton.h"
#include "tests/skin/controls/support/checkskin.h"

using forms::TControl;
using forms::TRect;

namespace {

class DisabledParentTest : public checktest::CheckForm {
 protected:
  // The pixels of C's rectangle as the form shows it on the screen.
  std::vector<std::uint32_t> Picture(TControl* C) {
    Pump();
    win::UpdateWindow(form->Handle());
    Pump();
    std::vector<std::uint32_t> px;
    for (int y = 0; y < C->Height(); ++y)
      for (int x = 0; x < C->Width(); ++x) px.push_back(ScreenPixel(C, x, y));
    return px;
  }
  void CheckEveryKind();
};

template <class T>
TControl* Make(forms::TWinControl* Group) {
  auto* c = new T(Group->Owner());
  c->SetParent(Group);
  c->AfterConstruction();
  c->SetBoundsRect({10, 20, 100, 44});
  c->SetCaption(u"Опрос");
  if (auto* w = dynamic_cast<forms::TWinControl*>(c)) w->HandleNeeded();
  return c;
}

const struct {
  const char* name;
  TControl* (*make)(forms::TWinControl*);
} kKinds[] = {
    {"button", Make<skin::TsButton>},      {"speed button", Make<skin::TsSpeedButton>},
    {"bit button", Make<skin::TsBitBtn>},  {"label", Make<skin::TsLabel>},
    {"check box", Make<skin::TsCheckBox>}, {"radio button", Make<skin::TsRadioButton>},
};

// Group enabled or disabled, the control enabled or disabled: the disabled look shows in the three cases where either
// is disabled, the same in a disabled group whatever the control's own setting, and a mouse entering a control in a
// disabled group leaves it as it is.
void DisabledParentTest::CheckEveryKind() {
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.name);
    auto* group = New<skin::TsGroupBox>({5, 5, 200, 100});
    TControl* c = k.make(group);
    const auto enabled = Picture(c);
    c->SetEnabled(false);
    const auto disabled = Picture(c);
    EXPECT_NE(disabled, enabled) << "a disabled control shows it";
    group->SetEnabled(false);
    const auto both = Picture(c);
    EXPECT_EQ(both, disabled) << "in a disabled group as when disabled alone";
    c->SetEnabled(true);
    c->Perform(forms::CM_MOUSEENTER);
    EXPECT_EQ(Picture(c), both) << "enabled itself in a disabled group";
    c->Perform(forms::CM_MOUSELEAVE);
    group->SetEnabled(true);
    EXPECT_EQ(Picture(c), enabled) << "enabled again with its group";
    group->Free();
  }
}

TEST_F(DisabledParentTest, WithTheSkinAControlInADisabledGroupLooksAsWhenDisabledItself) {
  Start(true);
  CheckEveryKind();
}

TEST_F(DisabledParentTest, InTheStandardLookAControlInADisabledGroupLooksAsWhenDisabledItself) {
  Start(false);
  CheckEveryKind();
}

}  // namespace
