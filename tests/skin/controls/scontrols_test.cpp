#include <gtest/gtest.h>

#include "platform/display/headless/headless.h"
#include "skin/controls/sControls.h"

namespace {

using skin::spinLimitedValue;
using skin::spinTextValue;

TEST(SpinEditValue, TextReadsAsNumberEmptyAsZeroJunkAsMinValue) {
  EXPECT_EQ(spinTextValue(u"42", 1), 42);
  EXPECT_EQ(spinTextValue(u"-7", 1), -7);
  EXPECT_EQ(spinTextValue(u"", 5), 0);
  EXPECT_EQ(spinTextValue(u"12a", 5), 5);
  EXPECT_EQ(spinTextValue(u"99999999999999999999", 3), 3);  // beyond 64 bits: not a number
}

TEST(SpinEditValue, WrittenValueFollowsTheLimitRules) {
  struct Case {
    rtl::Int64 value, min, max;
    bool negatives;
    rtl::Int64 shown;
  } cases[] = {
      {0, 1, 9999, false, 1},  // a received 0 shows as the minimum
      {12345, 1, 9999, false, 9999}, {500, 1, 9999, false, 500},
      {-5, 1, 99999, false, 1},  // negative: max(MinValue, 0)
      {-5, -10, 0, false, 0},    // ... which is 0 here, and a MaxValue of 0 does not limit
      {-5, -10, 10, true, -5},       {-50, -10, 10, true, -10},
      {7, 0, 5, false, 5},                                       // MinValue 0 does not limit
      {1000, 0, 0, false, 1000},     {1000, 5, 5, false, 1000},  // equal bounds: no limit
      {-3, 5, 5, false, 5},                                      // the negative rule still applies
  };
  for (const Case& c : cases)
    EXPECT_EQ(spinLimitedValue(c.value, c.min, c.max, c.negatives), c.shown)
        << c.value << " in " << c.min << ".." << c.max;
}

TEST(SkinnedCheckBox, CheckedCallsTheValueChangedEventOnlyOnAChange) {
  display::Headless();
  forms::Application->Initialize();
  auto* form = new forms::TForm(forms::Application);
  auto* box = new skin::TsCheckBox(form);
  box->SetParent(form);
  int changes = 0;
  box->OnChange = [&](rtl::TObject*) { ++changes; };
  box->SetChecked(true);
  box->SetChecked(true);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(changes, 1);
  box->SetChecked(false);
  EXPECT_EQ(changes, 2);
  form->Free();
}

}  // namespace

namespace {

TEST(SkinnedCheckListBox, ItemsStartUncheckedAndKeepTheirState) {
  display::Headless();
  forms::Application->Initialize();
  auto* form = new forms::TForm(forms::Application);
  auto* list = new skin::TsCheckListBox(form);
  list->SetParent(form);
  for (const char16_t* item : {u"a", u"b", u"c"}) list->Items()->Add(item);
  EXPECT_FALSE(list->Checked(1));
  list->SetChecked(1, true);
  list->SetChecked(1, true);
  EXPECT_TRUE(list->Checked(1));
  EXPECT_FALSE(list->Checked(0));
  EXPECT_FALSE(list->Checked(2));
  list->SetChecked(1, false);
  EXPECT_FALSE(list->Checked(1));
  form->Free();
}

}  // namespace
