// List boxes and check-list boxes: items in the window, selection by keys, mouse and type-ahead, scrolling, and
// the check column.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/forms/lists.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "platform/win/host.h"
#include "platform/win/scrollbar.h"
#include "tests/platform/forms/support/ctlfixture.h"

namespace forms {
namespace {

using ctltest::ClickAt;
using ctltest::Press;
using ctltest::Type;
using display::kControl;
using display::kShift;
using rtl::String;

class Lists : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    form = ShownForm(100, 100, 320, 260);
  }
  template <class T>
  T* Make(std::initializer_list<const char16_t*> items) {
    auto* l = Put<T>(form, 8, 8, 150, 100);
    for (auto s : items) l->Items()->Add(s);
    return l;
  }
  // The client y of the middle of item i (with the list scrolled to the top).
  static int Row(TCustomListBox* l, int i) { return l->ItemRect(i).top + l->ItemHeight() / 2; }
  TForm* form = nullptr;
};

TEST_F(Lists, ItemsIndexAndClicks) {
  auto* l = Make<TListBox>({u"Alpha", u"Beta", u"Gamma"});
  int clicks = 0, dbl = 0;
  l->OnClick = [&](TObject*) { ++clicks; };
  l->OnDblClick = [&](TObject*) { ++dbl; };
  EXPECT_EQ(l->Count(), 3);
  EXPECT_EQ(l->ItemIndex(), -1);
  l->SetItemIndex(1);  // from code: no OnClick
  EXPECT_EQ(l->ItemIndex(), 1);
  EXPECT_EQ(clicks, 0);
  l->SetItemIndex(7);  // out of range: nothing selected
  EXPECT_EQ(l->ItemIndex(), -1);

  ClickAt(l, 20, Row(l, 2));
  EXPECT_EQ(l->ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(l->Focused());
  ClickAt(l, 20, Row(l, 2));  // the second click on the same item is a double click
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(clicks, 1);  // the selection did not change
  Press(win::VK_UP);
  Press(win::VK_HOME);
  EXPECT_EQ(l->ItemIndex(), 0);
  EXPECT_EQ(clicks, 3);
  Press(win::VK_HOME);  // no change, no click
  EXPECT_EQ(clicks, 3);

  // Items written in place keep their objects; bad indexes raise the list error.
  TObject tag;
  l->Items()->SetObjects(1, &tag);
  l->Items()->SetStrings(1, u"Bravo");
  EXPECT_EQ(l->Items()->Strings(1), u"Bravo");
  EXPECT_EQ(l->Items()->Objects(1), &tag);
  EXPECT_THROW(l->Items()->Strings(3), rtl::EStringListError);
  EXPECT_THROW(l->Items()->Delete(-1), rtl::EStringListError);
  l->Items()->Delete(0);
  EXPECT_EQ(l->Items()->Text(), u"Bravo\r\nGamma\r\n");
  l->Clear();
  EXPECT_EQ(l->Count(), 0);
  EXPECT_EQ(l->ItemIndex(), -1);
}

TEST_F(Lists, TypeAhead) {
  auto* l = Make<TListBox>({u"apple", u"banana", u"blueberry", u"cherry", u"Бублик", u"булка"});
  l->SetFocus();
  struct Step {
    const char16_t* keys;
    int index;
  } steps[] = {
      {u"b", 1},  // first item starting with b
      {u"l", 2},  // "bl" continues the search
  };
  for (const auto& s : steps) {
    Type(s.keys);
    EXPECT_EQ(l->ItemIndex(), s.index) << rtl::StringToUtf8(s.keys);
  }
  // After a pause a new search starts after the current item; the same letter walks through its items.
  rtl::clock::Sleep(1500);
  Type(u"b");
  EXPECT_EQ(l->ItemIndex(), 1);
  rtl::clock::Sleep(1500);
  Type(u"б");  // Cyrillic, compared without case
  EXPECT_EQ(l->ItemIndex(), 4);
  Type(u"У");
  EXPECT_EQ(l->ItemIndex(), 4);
  Type(u"л");
  EXPECT_EQ(l->ItemIndex(), 5);
  rtl::clock::Sleep(1500);
  Type(u"z");  // nothing matches: the selection stays
  EXPECT_EQ(l->ItemIndex(), 5);
}

TEST_F(Lists, ExtendedAndMultipleSelection) {
  auto* l = Make<TListBox>({u"0", u"1", u"2", u"3", u"4"});
  l->SetMultiSelect(true);  // recreates the window: the items stay
  ASSERT_EQ(l->Count(), 5);
  auto shiftClick = [&](int i, unsigned mods) { ClickAt(l, 20, Row(l, i), mods); };
  ClickAt(l, 20, Row(l, 1));
  shiftClick(3, kShift);  // Shift+click extends from the anchor
  std::vector<bool> sel;
  for (int i = 0; i < 5; ++i) sel.push_back(l->Selected(i));
  EXPECT_EQ(sel, (std::vector<bool>{false, true, true, true, false}));
  shiftClick(2, kControl);  // Ctrl+click toggles one
  EXPECT_FALSE(l->Selected(2));
  EXPECT_EQ(l->SelCount(), 2);
  Press(win::VK_DOWN, kShift);  // Shift+Down extends from the anchor to the new caret
  EXPECT_EQ(l->ItemIndex(), 3);
  l->SelectAll();
  EXPECT_EQ(l->SelCount(), 5);
  l->DeleteSelected();
  EXPECT_EQ(l->Count(), 0);

  // Multiple selection without Extended: every click toggles.
  auto* m = Make<TListBox>({u"a", u"b"});
  m->SetMultiSelect(true);
  m->SetExtendedSelect(false);
  ClickAt(m, 20, Row(m, 0));
  ClickAt(m, 20, Row(m, 1));
  EXPECT_EQ(m->SelCount(), 2);
  Press(win::VK_SPACE, 0, u" ");
  EXPECT_EQ(m->SelCount(), 1);
}

TEST_F(Lists, ScrollingFollowsTheSelection) {
  auto* l = Make<TListBox>({});
  for (int i = 0; i < 40; ++i) l->Items()->Add(u"item " + rtl::IntToStr(i));
  const int page = (l->ClientHeight()) / l->ItemHeight();
  l->SetFocus();
  Press(win::VK_END);
  EXPECT_EQ(l->ItemIndex(), 39);
  EXPECT_EQ(l->TopIndex(), 40 - page);
  Press(win::VK_PRIOR);
  EXPECT_EQ(l->ItemIndex(), 39 - page + 1);
  l->SetTopIndex(0);
  EXPECT_EQ(l->TopIndex(), 0);
  // The scroll bar's range follows the items.
  win::SCROLLINFO si;
  si.fMask = win::SIF_ALL;
  ASSERT_TRUE(win::GetScrollInfo(l->Handle(), win::SB_VERT, &si));
  EXPECT_EQ(si.nMax, 39);
  EXPECT_EQ(static_cast<int>(si.nPage), page);
  EXPECT_EQ(l->ItemAtPos({5, 5}, true), 0);
  EXPECT_EQ(l->ItemAtPos({5, 9999}, true), -1);
}

// A list refilled while its redraw is held (a folder listed anew) shows at once the scroll bar its items need, or
// none when they fit: what the display was given is what a repaint of the whole window gives.
TEST_F(Lists, ARefilledListShowsItsScrollBarAtOnce) {
  auto* l = Make<TListBox>({u"short"});
  ctltest::Pump();
  const auto id = win::DisplaySurfaceOf(form->Handle());
  ASSERT_NE(id, 0u);
  auto shown = [&] {
    ctltest::Pump();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < form->Height(); ++y)
      for (int x = 0; x < form->Width(); ++x) pixels.push_back(display::Headless().Pixel(id, x, y));
    return pixels;
  };
  for (const int count : {40, 1, 40}) {
    SCOPED_TRACE(count);
    l->Items()->BeginUpdate();
    l->Clear();
    for (int i = 0; i < count; ++i) l->Items()->Add(u"item " + rtl::IntToStr(i));
    l->Items()->EndUpdate();
    EXPECT_EQ((win::GetWindowLongW(l->Handle(), win::GWL_STYLE) & win::WS_VSCROLL) != 0, count > 1);
    const auto refilled = shown();
    win::RedrawWindow(form->Handle(), nullptr, nullptr,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN |
                          win::RDW_UPDATENOW);
    EXPECT_TRUE(refilled == shown()) << "the bar is not painted as the window shows it";
  }
}

TEST_F(Lists, MultiColumn) {
  auto* l = Make<TListBox>({});
  for (int i = 0; i < 30; ++i) l->Items()->Add(u"i" + rtl::IntToStr(i));
  l->SetColumns(2);  // 75-pixel columns side by side
  ASSERT_EQ(l->Count(), 30);
  const int rows = l->ClientHeight() / l->ItemHeight(), width = l->ClientWidth() / 2;
  EXPECT_EQ(l->ItemRect(rows).left, width);  // the next column starts after a full one
  EXPECT_EQ(l->ItemRect(rows).top, 0);
  EXPECT_EQ(l->ItemAtPos({width + 5, 2}, true), rows);
  l->SetFocus();
  l->SetItemIndex(0);
  Press(win::VK_RIGHT);  // across the columns
  EXPECT_EQ(l->ItemIndex(), rows);
  Press(win::VK_END);  // the last item's column comes into view, whole columns at a time
  EXPECT_EQ(l->ItemIndex(), 29);
  EXPECT_EQ(l->TopIndex() % rows, 0);
  EXPECT_LT(l->ItemRect(29).right, l->ClientWidth() + 1);
  win::SCROLLINFO si;
  si.fMask = win::SIF_ALL;
  ASSERT_TRUE(win::GetScrollInfo(l->Handle(), win::SB_HORZ, &si));
  EXPECT_EQ(si.nMax, (30 + rows - 1) / rows - 1);
}

TEST_F(Lists, CheckList) {
  auto* c = Make<TCheckListBox>({u"one", u"two", u"three"});
  int checks = 0;
  c->OnClickCheck = [&](TObject*) { ++checks; };
  TObject tag;
  c->Items()->SetObjects(0, &tag);
  c->SetChecked(1, true);
  EXPECT_TRUE(c->Checked(1));
  EXPECT_FALSE(c->Checked(0));
  EXPECT_EQ(c->Items()->Objects(0), &tag);  // the user's object survives the item's own record
  c->SetChecked(0, true);
  EXPECT_EQ(c->Items()->Objects(0), &tag);

  // A click in the check column toggles; a click on the text only selects.
  ClickAt(c, 5, Row(c, 2));
  EXPECT_TRUE(c->Checked(2));
  ClickAt(c, 80, Row(c, 1));
  EXPECT_TRUE(c->Checked(1));
  EXPECT_EQ(c->ItemIndex(), 1);
  Press(win::VK_SPACE, 0, u" ");
  EXPECT_FALSE(c->Checked(1));
  EXPECT_EQ(checks, 2);

  // Grayed is a third state only when allowed; disabled items and headers do not toggle.
  c->SetAllowGrayed(true);
  c->SetState(0, TCheckBoxState::cbChecked);
  ClickAt(c, 5, Row(c, 0));
  EXPECT_EQ(c->State(0), TCheckBoxState::cbGrayed);
  c->SetItemEnabled(2, false);
  ClickAt(c, 5, Row(c, 2));
  EXPECT_TRUE(c->Checked(2));
  c->SetHeader(1, true);
  ClickAt(c, 5, Row(c, 1));
  EXPECT_FALSE(c->Checked(1));
  EXPECT_THROW(c->Checked(3), rtl::EListError);
  c->Items()->Clear();
  c->Items()->Add(u"new");
  EXPECT_FALSE(c->Checked(0));
}

TEST_F(Lists, OwnerDrawnItems) {
  auto* l = Make<TListBox>({u"a", u"b", u"c"});
  l->SetStyle(TListBoxStyle::lbOwnerDrawFixed);  // recreated: the items stay
  l->SetItemHeight(20);
  struct Drawn {
    int index;
    TRect rect;
    bool selected, focused;
  };
  std::vector<Drawn> drawn;
  l->OnDrawItem = [&](TWinControl*, int i, TRect r, TOwnerDrawState st) {
    drawn.push_back({i, r, st.Contains(TOwnerDrawStateFlag::odSelected), st.Contains(TOwnerDrawStateFlag::odFocused)});
  };
  l->SetFocus();
  l->SetItemIndex(1);
  win::UpdateWindow(l->Handle());
  Pump();
  ASSERT_GE(drawn.size(), 3u);
  const auto last = std::vector<Drawn>(drawn.end() - 3, drawn.end());
  EXPECT_EQ(last[0].index, 0);
  EXPECT_EQ(last[1].index, 1);
  EXPECT_TRUE(last[1].selected);
  EXPECT_TRUE(last[1].focused);
  EXPECT_FALSE(last[0].selected);
  EXPECT_EQ(last[2].rect.top, 40);  // the item height from code
  EXPECT_EQ(last[2].rect.bottom, 60);
  EXPECT_EQ(l->ItemHeight(), 20);
  EXPECT_EQ(l->ItemAtPos({5, 45}, true), 2);

  // A handler that throws leaves the canvas without the paint's DC (and unlocked) for the next painting.
  l->OnDrawItem = [](TWinControl*, int, TRect, TOwnerDrawState) { throw rtl::Exception(u"draw failed"); };
  win::InvalidateRect(l->Handle(), nullptr, win::TRUE);
  win::UpdateWindow(l->Handle());
  Pump();
  EXPECT_FALSE(l->Canvas()->HandleAllocated());
  EXPECT_EQ(l->Canvas()->LockCount(), 0);
  EXPECT_FALSE(boxes_.empty()) << "the error reached the application's handler";
}

TEST_F(Lists, OwnerDrawnVariableItemsTakeTheirMeasuredHeights) {
  auto* l = Make<TListBox>({});
  l->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
  l->OnMeasureItem = [](TWinControl*, int i, int& h) { h = 10 * (i + 1); };
  std::vector<std::pair<int, int>> drawn;  // index, height
  l->OnDrawItem = [&](TWinControl*, int i, TRect r, TOwnerDrawState) { drawn.emplace_back(i, r.bottom - r.top); };
  for (auto s : {u"a", u"b", u"c", u"d"}) l->Items()->Add(s);  // 10, 20, 30 and 40 pixels: more than the client
  const TRect third = l->ItemRect(2);
  EXPECT_EQ(third.top, 30);
  EXPECT_EQ(third.bottom, 60);
  EXPECT_EQ(l->ItemAtPos({5, 29}, true), 1);
  EXPECT_EQ(l->ItemAtPos({5, 30}, true), 2);
  EXPECT_EQ(win::SendMessageW(l->Handle(), LB_GETITEMHEIGHT, 3, 0), 40);
  win::UpdateWindow(l->Handle());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::pair{2, 30}), drawn.end());

  // Choosing the last item scrolls just far enough to show it whole.
  l->SetItemIndex(3);
  EXPECT_EQ(l->TopIndex(), 1);
  EXPECT_EQ(l->ItemRect(3).top, 50);
  EXPECT_EQ(l->ItemAtPos({5, 55}, true), 3);
}

// On a denser desktop the check column is as wide as the larger box drawn in it, and a click on the box toggles.
TEST_F(Lists, CheckListBoxFollowsTheDensity) {
  win::gdi::SetDesktopPpi(192);
  auto* c = Make<TCheckListBox>({u"one", u"two"});
  EXPECT_GE(c->ItemHeight(), 28);
  ClickAt(c, 22, Row(c, 1));
  win::gdi::SetDesktopPpi(0);
  EXPECT_TRUE(c->Checked(1));
}

TEST_F(Lists, ClassicLook) {
  form->SetBounds(100, 100, 330, 150);
  auto* l = Make<TListBox>({});
  for (int i = 1; i <= 12; ++i) l->Items()->Add(u"Item " + rtl::IntToStr(i));
  l->SetItemIndex(2);
  auto* c = Make<TCheckListBox>({u"Checked", u"Unchecked", u"Grayed", u"Disabled"});
  c->SetBounds(166, 8, 150, 100);
  c->SetChecked(0, true);
  c->SetAllowGrayed(true);
  c->SetState(2, TCheckBoxState::cbGrayed);
  c->SetItemEnabled(3, false);
  c->SetItemIndex(1);
  l->SetFocus();
  EXPECT_TRUE(ctltest::MatchesGolden(form->Handle(), "lists"));
}

}  // namespace
}  // namespace forms
