// Up-down buttons and the spin edit: limits, wrapping, arrows by mouse and keys, the held-button repeat, and the
// events.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/forms/spin.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "tests/platform/forms/support/ctlfixture.h"

namespace forms {
namespace {

using ctltest::ClickAt;
using ctltest::MouseAt;
using ctltest::Press;
using ctltest::Type;
using rtl::String;

class Spins : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    form = ShownForm(100, 100, 320, 200);
  }
  TForm* form = nullptr;
};

TEST_F(Spins, SpinEditLimitsArrowsAndKeys) {
  auto* s = Put<TSpinEdit>(form, 8, 8, 100, 21);
  s->SetMinValue(1);
  s->SetMaxValue(5);
  std::vector<rtl::Int64> seen;
  s->OnChange = [&](TObject*) { seen.push_back(s->Value()); };
  s->SetValue(3);   // from code: OnChange, as a text set from code
  s->SetValue(99);  // clamped
  EXPECT_EQ(s->Value(), 5);
  s->SetFocus();
  Press(win::VK_UP);  // at the limit: the text does not change
  Press(win::VK_DOWN);
  Press(win::VK_DOWN);
  EXPECT_EQ(s->Value(), 3);
  EXPECT_EQ(seen, (std::vector<rtl::Int64>{3, 5, 4, 3}));

  // The buttons inside the right edge: the upper half steps up, the lower down.
  TCustomUpDown* b = s->Button();
  ClickAt(b, b->Width() / 2, 2);
  EXPECT_EQ(s->Value(), 4);
  ClickAt(b, b->Width() / 2, b->Height() - 3);
  ClickAt(b, b->Width() / 2, b->Height() - 3);
  EXPECT_EQ(s->Value(), 2);
  // A held button repeats on the platform clock until it is released.
  MouseAt(display::EventKind::ButtonDown, b, b->Width() / 2, 2);
  for (int ms : {400, 100, 100}) {  // the first repeat after a delay, then faster
    rtl::clock::Sleep(ms);
    Pump();
  }
  MouseAt(display::EventKind::ButtonUp, b, b->Width() / 2, 2);
  EXPECT_EQ(s->Value(), 5);

  // Only digits and signs are typed; a bad text reads as MinValue and stays until corrected.
  s->SelectAll();
  Type(u"x4");
  EXPECT_EQ(s->Text(), u"4");
  s->SetText(u"abc");
  EXPECT_EQ(s->Value(), 1);
  // Without limits (both 0) any value goes.
  s->SetMinValue(0);
  s->SetMaxValue(0);
  s->SetValue(-12345678901LL);
  EXPECT_EQ(s->Value(), -12345678901LL);
  s->SetText(u"9223372036854775807");  // the largest value steps no further (no overflow)
  s->SetFocus();
  Press(win::VK_UP);
  EXPECT_EQ(s->Value(), INT64_MAX);
}

TEST_F(Spins, UpDownRangeWrapAndVeto) {
  auto* edit = Put<TEdit>(form, 8, 40, 80, 21);
  auto* u = new TUpDown(form);
  u->SetParent(form);
  u->SetMin(0);
  u->SetMax(3);
  u->SetAssociate(edit);
  u->SetPosition(2);
  // Beside its buddy, which shows the position.
  EXPECT_EQ(u->Left(), edit->Left() + edit->Width());
  EXPECT_EQ(edit->Text(), u"2");
  std::vector<TUDBtnType> clicks;
  u->OnClick = [&](TObject*, TUDBtnType bt) { clicks.push_back(bt); };
  ClickAt(u, u->Width() / 2, 2);
  ClickAt(u, u->Width() / 2, 2);  // at Max: no change, no click
  EXPECT_EQ(u->Position(), 3);
  EXPECT_EQ(edit->Text(), u"3");
  u->SetWrap(true);
  ClickAt(u, u->Width() / 2, 2);  // wraps to Min
  EXPECT_EQ(u->Position(), 0);
  // The buddy's arrow keys step it; OnChanging may refuse a step.
  edit->SetFocus();
  Press(win::VK_UP);
  EXPECT_EQ(u->Position(), 1);
  u->OnChanging = [](TObject*, bool& allow) { allow = false; };
  Press(win::VK_UP);
  EXPECT_EQ(u->Position(), 1);
  EXPECT_EQ(clicks, (std::vector<TUDBtnType>{TUDBtnType::btNext, TUDBtnType::btNext, TUDBtnType::btNext}));
  // A position typed into the buddy is where the next step starts from.
  u->OnChanging = nullptr;
  edit->SetText(u"0");
  ClickAt(u, u->Width() / 2, u->Height() - 3);
  EXPECT_EQ(u->Position(), 3);  // down from Min wraps to Max
}

TEST_F(Spins, ClassicLook) {
  form->SetBounds(100, 100, 240, 100);
  auto* s = Put<TSpinEdit>(form, 8, 8, 100, 21);
  s->SetValue(42);
  auto* off = Put<TSpinEdit>(form, 120, 8, 100, 21);
  off->SetEnabled(false);
  auto* edit = Put<TEdit>(form, 8, 40, 60, 21);
  auto* u = new TUpDown(form);
  u->SetParent(form);
  u->SetAssociate(edit);
  u->SetPosition(7);
  EXPECT_TRUE(ctltest::MatchesGolden(form->Handle(), "spins"));
}

}  // namespace
}  // namespace forms
