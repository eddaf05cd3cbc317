// Combo boxes: items and ItemIndex, the drop-down list by mouse and keys, typed text, and the events.
#include <gtest/gtest.h>

#include <functional>

#include "platform/forms/lists.h"
#include "platform/rtl/strings.h"
#include "tests/platform/forms/support/ctlfixture.h"

namespace forms {
namespace {

using ctltest::ClickAt;
using ctltest::Press;
using ctltest::Type;
using display::kAlt;
using rtl::String;

class Combos : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    form = ShownForm(100, 100, 320, 260);
  }
  TComboBox* Make(TComboBoxStyle style) {
    auto* c = Put<TComboBox>(form, 8, 8, 150, 21);
    c->SetStyle(style);
    for (auto s : {u"one", u"two", u"three", u"four"}) c->Items()->Add(s);
    c->OnChange = [this](TObject*) { events += u"change "; };
    c->OnSelect = [this](TObject*) { events += u"select "; };
    c->OnDropDown = [this](TObject*) { events += u"drop "; };
    c->OnCloseUp = [this](TObject*) { events += u"close "; };
    return c;
  }
  // A point in the dropped list's client area, in the combo box's client coordinates, of item i.
  TPoint ListPoint(TComboBox* c, int i) {
    win::RECT lr;
    win::GetWindowRect(c->ListHandle(), &lr);
    const int h = static_cast<int>(win::SendMessageW(c->ListHandle(), LB_GETITEMHEIGHT, 0, 0));
    return c->ScreenToClient({lr.left + 10, lr.top + 1 + h * i + h / 2});
  }
  void ClickButton(TComboBox* c) { ClickAt(c, c->Width() - 8, c->Height() / 2); }
  TForm* form = nullptr;
  String events;
};

TEST_F(Combos, ItemIndexFromCodeFiresNothing) {
  auto* c = Make(TComboBoxStyle::csDropDownList);
  EXPECT_EQ(c->ItemIndex(), -1);
  c->SetItemIndex(2);
  EXPECT_EQ(c->ItemIndex(), 2);
  EXPECT_EQ(c->Text(), u"three");
  c->SetItemIndex(9);  // out of range (a value from a reply): no selection, no error
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(c->Text(), u"");
  c->SetText(u"two");  // a drop-down list shows only items: the text selects one
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(events, u"");
  c->Items()->Delete(1);  // deleting the chosen item leaves no choice
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(c->Items()->Count(), 3);
}

TEST_F(Combos, DropDownByMouse) {
  auto* c = Make(TComboBoxStyle::csDropDownList);
  ClickButton(c);
  ASSERT_TRUE(c->DroppedDown());
  EXPECT_TRUE(win::IsWindowVisible(c->ListHandle()));
  EXPECT_TRUE(c->Focused());
  // The list opens below the box, the box's width.
  win::RECT box, list;
  win::GetWindowRect(c->Handle(), &box);
  win::GetWindowRect(c->ListHandle(), &list);
  EXPECT_EQ(list.top, box.bottom);
  EXPECT_EQ(list.right - list.left, box.right - box.left);
  // Moving over an item and clicking it chooses it.
  const TPoint p = ListPoint(c, 2);
  ctltest::MouseAt(display::EventKind::MouseMove, c, p.x, p.y, display::Button::None);
  ClickAt(c, p.x, p.y);
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 2);
  EXPECT_EQ(c->Text(), u"three");
  EXPECT_EQ(events, u"drop select close ");

  // A press outside the list abandons it: the choice stays.
  events.clear();
  ClickButton(c);
  const TPoint q = ListPoint(c, 0);
  ctltest::MouseAt(display::EventKind::MouseMove, c, q.x, q.y, display::Button::None);
  ClickAt(c, 300, 200);
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 2);
  EXPECT_EQ(events, u"drop close ");

  // A press on an item takes it though the release comes off the list (the hand slipped), without a move first.
  for (const bool below : {false, true}) {
    ClickButton(c);
    const int last = c->Items()->Count() - 1;
    const TPoint r = ListPoint(c, below ? last : 1);
    ctltest::MouseAt(display::EventKind::ButtonDown, c, r.x, r.y, display::Button::Left);
    win::RECT lr;
    win::GetWindowRect(c->ListHandle(), &lr);
    const TPoint off =
        below ? c->ScreenToClient({lr.left + 10, lr.bottom + 2}) : c->ScreenToClient({lr.left - 3, lr.top + 5});
    ctltest::MouseAt(display::EventKind::MouseMove, c, off.x, off.y, display::Button::Left);
    ctltest::MouseAt(display::EventKind::ButtonUp, c, off.x, off.y, display::Button::Left);
    EXPECT_FALSE(c->DroppedDown());
    EXPECT_EQ(c->ItemIndex(), below ? last : 1);
  }
}

TEST_F(Combos, DropDownByKeys) {
  auto* c = Make(TComboBoxStyle::csDropDownList);
  c->SetFocus();
  Press(win::VK_DOWN);  // closed: arrows choose at once
  EXPECT_EQ(c->ItemIndex(), 0);
  Press(win::VK_DOWN);
  EXPECT_EQ(c->Text(), u"two");
  EXPECT_EQ(events, u"select select ");
  events.clear();
  Press(win::VK_F4);
  EXPECT_TRUE(c->DroppedDown());
  Press(win::VK_DOWN);
  Press(win::VK_ESCAPE);  // Esc goes back to the choice before the list dropped
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 1);
  Press(win::VK_DOWN, kAlt);  // Alt+Down drops too; Enter takes the choice
  EXPECT_TRUE(c->DroppedDown());
  Press(win::VK_DOWN);
  Press(win::VK_RETURN, 0, u"\r");
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 2);
  EXPECT_EQ(events, u"drop select select close drop select close ");
  // Letters search the items.
  rtl::String typed;
  Type(u"f");
  EXPECT_EQ(c->Text(), u"four");
  Press(win::VK_HOME);
  EXPECT_EQ(c->ItemIndex(), 0);
}

TEST_F(Combos, TypedTextAndKeyEvents) {
  auto* c = Make(TComboBoxStyle::csDropDown);
  String pressed;
  c->OnKeyPress = [&](TObject*, Char& k) {
    pressed += k;
    if (k == u'x') k = 0;
  };
  c->SetAutoComplete(false);
  c->SetFocus();
  ASSERT_EQ(win::GetFocus(), c->EditHandle());
  Type(u"tx");
  EXPECT_EQ(c->Text(), u"t");
  EXPECT_EQ(pressed, u"tx");  // the combo box's own key events see the edit's keys
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(events, u"change ");
  // Text from code changes the edit without OnChange; a chosen item replaces the text.
  events.clear();
  c->SetText(u"free text");
  EXPECT_EQ(c->Text(), u"free text");
  Press(win::VK_DOWN);
  EXPECT_EQ(c->Text(), u"one");
  EXPECT_EQ(events, u"select ");
  // With AutoComplete the first item starting with the typed text completes it, the rest selected.
  c->SetAutoComplete(true);
  c->SetText(u"");
  events.clear();
  Type(u"th");
  EXPECT_EQ(c->Text(), u"three");
  EXPECT_EQ(c->SelStart(), 2);
  EXPECT_EQ(c->SelLength(), 3);
  EXPECT_EQ(c->ItemIndex(), 2);
  Type(u"z");  // no item starts with "thz": typed as it is, and no item is chosen
  EXPECT_EQ(c->Text(), u"thz");
  EXPECT_EQ(c->ItemIndex(), -1);
  Press(win::VK_UP);  // from no item the arrows start at the first
  EXPECT_EQ(c->Text(), u"one");
  c->SetItemIndex(0);
  // The items survive a recreated window (a style change), with the choice.
  c->SetStyle(TComboBoxStyle::csDropDownList);
  EXPECT_EQ(c->Items()->Count(), 4);
  EXPECT_EQ(c->ItemIndex(), 0);
  EXPECT_EQ(c->EditHandle(), nullptr);
}

// Text typed into the edit (or set by code, or erased) shows no item: the item the text showed before is chosen
// again from the list, with the mouse or the keys, as any other item is, its text back and OnSelect fired. Dropped,
// the list points at the first item the text begins.
TEST_F(Combos, AnItemChosenAfterTypingReplacesTheText) {
  auto* c = Make(TComboBoxStyle::csDropDown);
  c->SetAutoComplete(false);
  const struct {
    const char* what;
    std::function<void()> edit;
    bool mouse;
  } tries[] = {{"typed on, clicked", [] { Type(u"x"); }, true},
               {"typed on, keys", [] { Type(u"x"); }, false},
               {"erased, clicked", [] { Press(win::VK_BACK); }, true},
               {"set by code, keys", [c] { c->SetText(u"other"); }, false}};
  for (const auto& t : tries) {
    SCOPED_TRACE(t.what);
    c->SetItemIndex(0);
    c->SetFocus();
    Press(win::VK_END);
    t.edit();
    ASSERT_NE(c->Text(), u"one");
    EXPECT_EQ(c->ItemIndex(), -1);
    events.clear();
    if (t.mouse) {
      ClickButton(c);
      ASSERT_TRUE(c->DroppedDown());
      const TPoint p = ListPoint(c, 0);
      ClickAt(c, p.x, p.y);
    } else {
      Press(win::VK_DOWN, kAlt);
      Press(win::VK_DOWN);
      Press(win::VK_RETURN, 0, u"\r");
    }
    EXPECT_FALSE(c->DroppedDown());
    EXPECT_EQ(c->Text(), u"one");
    EXPECT_EQ(c->ItemIndex(), 0);
    EXPECT_EQ(events, u"drop select close ");
  }
  // Typed text the list drops on points it at the item the text begins; abandoned, the typed text stays.
  c->SetText(u"thr");
  Press(win::VK_F4);
  EXPECT_EQ(win::SendMessageW(c->ListHandle(), LB_GETCURSEL, 0, 0), 2);
  Press(win::VK_ESCAPE);
  EXPECT_EQ(c->Text(), u"thr");
  EXPECT_EQ(c->ItemIndex(), -1);
}

// A combo box class sees every message of its edit part first and may keep it from the edit.
class PasteRefusingCombo : public TComboBox {
 public:
  using TComboBox::TComboBox;
  int seen = 0;

 protected:
  void ComboWndProc(TMessage& Message, win::HWND ComboWnd, win::WNDPROC ComboProc) override {
    if (Message.Msg == WM_PASTE) {
      ++seen;
      return;
    }
    TComboBox::ComboWndProc(Message, ComboWnd, ComboProc);
  }
};

TEST_F(Combos, EditPartMessagesPassTheComboBoxFirst) {
  auto* c = Put<PasteRefusingCombo>(form, 8, 8, 150, 21);
  c->SetFocus();
  ASSERT_EQ(win::GetFocus(), c->EditHandle());
  Type(u"ab");  // the default passes keys on through the key events to the edit
  EXPECT_EQ(c->Text(), u"ab");
  win::SendMessageW(c->EditHandle(), WM_PASTE, 0, 0);
  EXPECT_EQ(c->seen, 1);
  EXPECT_EQ(c->Text(), u"ab");
}

TEST_F(Combos, SimpleStyleShowsItsList) {
  auto* c = Make(TComboBoxStyle::csSimple);
  c->SetBounds(8, 8, 150, 100);
  win::HWND list = c->ListHandle();
  ASSERT_TRUE(win::IsWindowVisible(list));
  EXPECT_EQ(win::GetParent(list), c->Handle());
  const int h = static_cast<int>(win::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  win::RECT lr;
  win::GetWindowRect(list, &lr);
  const TPoint p = c->ScreenToClient({lr.left + 10, lr.top + 2 + h + h / 2});
  ClickAt(c, p.x, p.y);
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->Text(), u"two");
  EXPECT_EQ(win::GetFocus(), c->EditHandle());
  EXPECT_EQ(events, u"select ");
  Press(win::VK_DOWN);  // the arrows choose in the list
  EXPECT_EQ(c->Text(), u"three");
}

TEST_F(Combos, OwnerDrawnFieldAndItems) {
  auto* c = Make(TComboBoxStyle::csOwnerDrawFixed);
  c->SetItemHeight(18);
  std::vector<std::pair<int, bool>> drawn;  // index, drawn as the edit part
  c->OnDrawItem = [&](TWinControl*, int i, TRect, TOwnerDrawState st) {
    drawn.emplace_back(i, st.Contains(TOwnerDrawStateFlag::odComboBoxEdit));
  };
  c->SetItemIndex(3);
  win::UpdateWindow(c->Handle());
  Pump();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), std::make_pair(3, true));
  drawn.clear();
  c->SetDroppedDown(true);
  win::UpdateWindow(c->ListHandle());
  Pump();
  std::vector<int> items;  // the dropped list's items (the edit part repaints too)
  for (auto [i, edit] : drawn)
    if (!edit) items.push_back(i);
  EXPECT_EQ(items, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(c->ItemHeight(), 18);
  c->SetDroppedDown(false);
}

TEST_F(Combos, OwnerDrawnVariableItemsTakeTheirMeasuredHeights) {
  auto* c = Put<TComboBox>(form, 8, 8, 150, 21);
  c->SetStyle(TComboBoxStyle::csOwnerDrawVariable);
  std::vector<int> measured;
  c->OnMeasureItem = [&](TWinControl*, int i, int& h) {
    measured.push_back(i);
    h = 12 + 4 * i;
  };
  for (auto s : {u"one", u"two", u"three"}) c->Items()->Add(s);
  EXPECT_EQ(measured, (std::vector<int>{0, 1, 2}));
  c->SetDroppedDown(true);
  win::RECT r;
  win::SendMessageW(c->ListHandle(), LB_GETITEMRECT, 2, reinterpret_cast<win::LPARAM>(&r));
  EXPECT_EQ(r.top, 12 + 16);
  EXPECT_EQ(r.bottom - r.top, 20);
  c->SetDroppedDown(false);
}

TEST_F(Combos, ClassicLook) {
  form->SetBounds(100, 100, 330, 170);
  auto* edit = Make(TComboBoxStyle::csDropDown);
  edit->SetText(u"typed");
  auto* off = Make(TComboBoxStyle::csDropDownList);
  off->SetBounds(166, 8, 150, 21);
  off->SetItemIndex(1);
  off->SetEnabled(false);
  auto* list = Make(TComboBoxStyle::csDropDownList);
  list->SetBounds(8, 40, 150, 21);
  list->SetItemIndex(0);
  list->SetFocus();
  EXPECT_TRUE(ctltest::MatchesGolden(form->Handle(), "combos"));
  // The dropped list: a window of its own below the box.
  Press(win::VK_F4);
  ASSERT_TRUE(list->DroppedDown());
  Press(win::VK_DOWN);
  EXPECT_TRUE(ctltest::MatchesGolden(list->ListHandle(), "combo_list"));
  win::RECT r;
  win::GetWindowRect(list->ListHandle(), &r);
  EXPECT_EQ(r.bottom - r.top, 4 * static_cast<int>(win::SendMessageW(list->ListHandle(), LB_GETITEMHEIGHT, 0, 0)) + 2);
}

}  // namespace
}  // namespace forms
