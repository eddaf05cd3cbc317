// The skinned list box and check-list box: items painted by the list itself in the standard look and from the
// skin (selection section, the handler that skins frame and scroll bars while a skin is active), the left
// padding, and the check list's per-item state in wrappers: reading and writing rules, toggling by mouse and
// space with the gray cycle and the changing event, disabled items, headers, keys over disabled items, item data,
// deletion and a recreated window.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/forms/stdctl.h"
#include "skin/controls/sCheckListBox.h"
#include "skin/controls/sListBox.h"
#include "skin/paint/StdLook.h"
#include "skin/paint/sConst.h"
#include "tests/skin/controls/support/checkskin.h"

using forms::TCheckBoxState;
using forms::TRect;
using skin::TsCheckListBox;
using skin::TsListBox;

namespace {

constexpr std::uint32_t kSelectionRgb = 0x333399;     // the test skin's SELECTION colour 10040115 as 0xRRGGBB
constexpr std::uint32_t kHotSelectionRgb = 0x0066CC;  // its HOTCOLOR 13395456

class ListBoxTest : public checktest::CheckForm {
 protected:
  template <class T>
  T* NewList(int Items, const TRect& R = {10, 10, 160, 130}) {
    auto* l = New<T>(R);
    for (int i = 0; i < Items; ++i) l->Items()->Add(u"Пункт " + rtl::IntToStr(i + 1));
    return l;
  }
  static std::uint32_t ToRgb(forms::TColor C) {
    const auto c = static_cast<std::uint32_t>(forms::ColorToRGB(C));
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  }
  void Char(forms::TWinControl* C, win::WPARAM Ch) {
    win::SendMessageW(C->Handle(), win::WM_CHAR, Ch, 0);
    Pump();
  }
  void Key(forms::TWinControl* C, win::WPARAM Vk) {
    win::SendMessageW(C->Handle(), win::WM_KEYDOWN, Vk, 0);
    win::SendMessageW(C->Handle(), win::WM_KEYUP, Vk, 0);
    Pump();
  }
  // A point inside item I of the list, X from the item's left edge.
  static win::LPARAM ItemPoint(forms::TCustomListBox* L, int I, int X) {
    const TRect r = L->ItemRect(I);
    return win::MAKELPARAM(r.left + X, (r.top + r.bottom) / 2);
  }
  // The test skin with its check images also named as the small ones check lists use.
  void StartWithSmallChecks() {
    testskin::Skin s = testskin::StandardSkin();
    testskin::AddCheckImages(s);
    const std::string global = "[GLOBALINFO]\r\n";
    s.options.insert(s.options.find(global) + global.size(),
                     "SMALLUNCHECKED=!BOXUNCHECKED.BMP!3!0!2\r\nSMALLCHECKED=!BOXCHECKED.BMP!3!0!2\r\n"
                     "SMALLGRAYED=!BOXGRAYED.BMP!3!0!2\r\n");
    const std::u16string dir = TempFolder();
    testskin::WriteFolder(s, rtl::StringToUtf8(dir), "Small");
    manager = NewManager();
    manager->SetSkinDirectory(dir);
    manager->SetSkinName(u"Small");
    ASSERT_TRUE(manager->IsActive());
    form = new forms::TForm(forms::Application);
    form->SetBounds(0, 0, 300, 200);
    form->Show();
  }
  void ClickItem(forms::TCustomListBox* L, int I, int X) {
    const win::LPARAM p = ItemPoint(L, I, X);
    Click(L, win::GET_X_LPARAM(p), win::GET_Y_LPARAM(p));
  }
};

// ---- List box --------------------------------------------------------------------------------------------------------

TEST_F(ListBoxTest, StandardListIsOwnerDrawnAndPaintsItsItemsWithoutSkin) {
  Start(false);
  TsListBox* l = NewList<TsListBox>(3);
  EXPECT_NE(win::GetWindowLongW(l->Handle(), win::GWL_STYLE) & forms::LBS_OWNERDRAWFIXED, 0);
  EXPECT_EQ(l->Items()->Strings(1), u"Пункт 2");
  EXPECT_EQ(l->GetItemText(2), u"Пункт 3");
  EXPECT_EQ(l->GetItemText(7), u"");
  EXPECT_EQ(l->ListSW, nullptr);
  l->SetItemIndex(1);
  const TRect r1 = l->ItemRect(1), r0 = l->ItemRect(0);
  EXPECT_EQ(ScreenPixel(l, r1.right - 3, r1.top + 1), ToRgb(forms::clHighlight));
  EXPECT_EQ(ScreenPixel(l, r0.right - 3, r0.top + 1), ToRgb(forms::clWindow));
  // Its colour answers for it.
  l->SetColor(0x123456);
  EXPECT_EQ(win::SendMessageW(l->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcGetBGColor), 0), 0x123456);
}

TEST_F(ListBoxTest, LeftPaddingMovesItemsAndIsFilledWithTheListColour) {
  Start(false);
  TsListBox* l = NewList<TsListBox>(2);
  const int before = l->ClientWidth();
  l->SetColor(0x00FF00);
  l->SetLeftPadding(4);
  EXPECT_EQ(l->ClientWidth(), before - 4);
  l->SetItemIndex(0);
  win::RedrawWindow(l->Handle(), nullptr, nullptr, win::RDW_FRAME | win::RDW_INVALIDATE | win::RDW_ERASE);
  // The client area starts 4 pixels further right; the strip in the frame shows the list's colour.
  EXPECT_EQ(ScreenPixel(l, 1, 3), ToRgb(forms::clHighlight));
  EXPECT_EQ(ScreenPixel(l, -2, 3), 0x00FF00u);
}

// The rectangle the before-draw event gives back is the one the application's item drawing gets, skinned or not.
TEST_F(ListBoxTest, BeforeItemDrawMovesTheRectangleTheItemIsDrawnIn) {
  for (const bool skinned : {false, true}) {  // the manager, once made, stays for the rest of the test
    SCOPED_TRACE(skinned ? "skinned" : "standard look");
    Start(skinned);
    TsListBox* l = NewList<TsListBox>(2);
    TRect drawn{};
    l->OnBeforeItemDraw = [](win::HDC, int, TRect& R) { R.left += 5; };
    l->OnDrawItem = [&](forms::TWinControl*, int Index, const TRect& R, forms::TOwnerDrawState) {
      if (Index == 1) drawn = R;
    };
    l->Invalidate();
    Pump();
    win::UpdateWindow(l->Handle());
    TRect expected = l->ItemRect(1);
    expected.left += 5;
    EXPECT_EQ(drawn.left, expected.left);
    EXPECT_EQ(drawn.right, expected.right);
    l->Free();
    form->Free();
    form = nullptr;
  }
}

// Without a skin the focus frame of the focused item keeps off the item's first column: it goes round the text's
// rectangle, which is one pixel in, or, drawn by the application, one pixel out on either side.
TEST_F(ListBoxTest, StandardFocusFrameLeavesTheItemsFirstColumn) {
  for (const bool ownerDrawn : {false, true}) {
    SCOPED_TRACE(ownerDrawn ? "drawn by the application" : "text");
    Start(false);
    TsListBox* l = NewList<TsListBox>(3);
    if (ownerDrawn) l->OnDrawItem = [](forms::TWinControl*, int, const TRect&, forms::TOwnerDrawState) {};
    l->SetFocus();
    l->SetItemIndex(1);
    l->Invalidate();
    const TRect r = l->ItemRect(1);
    for (int y = r.top + 1; y < r.bottom - 1; ++y) EXPECT_EQ(ScreenPixel(l, r.left, y), ToRgb(forms::clHighlight)) << y;
    l->Free();
    form->Free();
    form = nullptr;
  }
}

TEST_F(ListBoxTest, SkinnedListKeepsAHandlerAndPaintsTheSelectionFromTheSkin) {
  Start(true);
  TsListBox* l = NewList<TsListBox>(3);
  ASSERT_NE(l->ListSW, nullptr);
  EXPECT_EQ(win::SendMessageW(l->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcIsSkinned), 0), 1);
  l->SetItemIndex(1);
  const TRect r1 = l->ItemRect(1), r2 = l->ItemRect(2);
  EXPECT_EQ(ScreenPixel(l, r1.right - 3, r1.top + 1), kSelectionRgb);
  EXPECT_EQ(ScreenPixel(l, r2.right - 3, r2.top + 1), 0xFFFFFFu);  // the EDIT section's colour
  // An item not selected shows its text, not in the selection section's colours (white in the test skin).
  int written = 0;
  for (int y = r2.top; y < r2.bottom; ++y)
    for (int x = r2.left; x < r2.left + 40; ++x) written += ScreenPixel(l, x, y) != 0xFFFFFFu;
  EXPECT_GT(written, 10);
  // Focused, the selection takes the section's hot state.
  l->SetFocus();
  Pump();
  EXPECT_EQ(ScreenPixel(l, r1.right - 3, r1.top + 1), kHotSelectionRgb);
  // The background under the last item comes from the control's cache.
  EXPECT_EQ(ScreenPixel(l, 20, l->ClientHeight() - 3), 0xFFFFFFu);
  manager->SetActive(false);
  Pump();
  EXPECT_EQ(l->ListSW, nullptr);
  EXPECT_EQ(ScreenPixel(l, (r1.left + r1.right) / 2, r1.top + 3), ToRgb(forms::clHighlight));
}

TEST_F(ListBoxTest, EmptySkinnedListShowsTheCachedBackground) {
  Start(true);
  TsListBox* l = NewList<TsListBox>(0);
  l->SetColor(0x0000FF);  // not the skin's colour: only the cache can paint white
  l->SkinData()->SetBGChanged(true);
  win::InvalidateRect(l->Handle(), nullptr, win::TRUE);
  EXPECT_EQ(ScreenPixel(l, 30, 30), 0xFFFFFFu);
}

// A skinned list scrolled by its bar or the wheel shows its new rows at once (the wheel's by the next paint) and
// paints again afterwards: the redraw it turns off while the platform moves the rows is back on.
TEST_F(ListBoxTest, ScrolledSkinnedListShowsItsNewTopRow) {
  Start(true);
  TsListBox* l = NewList<TsListBox>(50);
  const struct {
    win::UINT msg;
    win::WPARAM wparam;
    int top;
  } cases[] = {
      {win::WM_VSCROLL, win::SB_LINEDOWN, 1},
      {win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, static_cast<win::WORD>(-120)), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msg);
    l->SetTopIndex(0);
    l->SetItemIndex(c.top);  // the selected row tells where the item is shown
    Pump();
    const TRect at = l->ItemRect(0);
    ASSERT_EQ(ScreenPixel(l, at.right - 3, at.top + 1), 0xFFFFFFu);
    win::SendMessageW(l->Handle(), c.msg, c.wparam, 0);
    Pump();
    EXPECT_EQ(l->TopIndex(), c.top);
    EXPECT_FALSE(l->SkinData()->Updating());
    EXPECT_EQ(ScreenPixel(l, at.right - 3, at.top + 1), kSelectionRgb);
    // Later changes are painted too.
    l->SetItemIndex(c.top + 1);
    Pump();
    EXPECT_EQ(ScreenPixel(l, at.right - 3, at.top + 1), 0xFFFFFFu);
  }
}

// A list in a window not shown yet is sized and filled without painting: it keeps no cache until the window shows.
TEST_F(ListBoxTest, ListInAWindowNotShownYetKeepsNoCacheUntilItShows) {
  Start(true);
  auto* hidden = new forms::TForm(forms::Application);
  hidden->SetBounds(0, 0, 300, 200);
  TsListBox* l = New<TsListBox>(TRect{10, 10, 160, 130}, hidden);
  for (int i = 0; i < 20; ++i) l->Items()->Add(u"Пункт " + rtl::IntToStr(i + 1));
  l->SetBounds(10, 10, 170, 140);
  Pump();
  auto cached = [&] { return l->SkinData()->CacheBmp() && !l->SkinData()->CacheBmp()->Empty(); };
  EXPECT_FALSE(cached());
  hidden->Show();
  Pump();
  EXPECT_TRUE(cached());
  delete hidden;
}

// ---- Check-list box: item state --------------------------------------------------------------------------------------

TEST_F(ListBoxTest, ItemStateIsWrittenOnlyWhenItDiffersFromTheDefault) {
  Start(false);
  TsCheckListBox* l = NewList<TsCheckListBox>(3);
  l->SetChecked(2, false);
  EXPECT_EQ(l->WrapperCount(), 0);
  EXPECT_FALSE(l->Checked(2));
  EXPECT_FALSE(l->Checked(-1));
  EXPECT_FALSE(l->Header(-1));
  EXPECT_TRUE(l->ItemEnabled(0));
  EXPECT_FALSE(l->ItemEnabled(3));
  EXPECT_FALSE(l->ItemEnabled(-1));
  // An index past the end is named in the check-list box's own words, whichever property meets it.
  const std::pair<std::function<void()>, const char*> past_end[] = {
      {[&] { l->Checked(3); }, "List index out of bounds (3)"},
      {[&] { l->SetState(5, TCheckBoxState::cbChecked); }, "List index out of bounds (5)"},
      {[&] { l->SetItemData(4, 7); }, "List index out of bounds (4)"},
  };
  for (const auto& [op, message] : past_end) {
    try {
      op();
      ADD_FAILURE() << "no error for " << message;
    } catch (const rtl::EListError& e) {
      EXPECT_EQ(rtl::StringToUtf8(e.Message()), message);
    }
  }
  // A grayed item reads unchecked; writing False keeps it grayed, writing True checks it.
  l->SetState(1, TCheckBoxState::cbGrayed);
  EXPECT_EQ(l->WrapperCount(), 1);
  EXPECT_FALSE(l->Checked(1));
  l->SetChecked(1, false);
  EXPECT_EQ(l->State(1), TCheckBoxState::cbGrayed);
  l->SetChecked(1, true);
  EXPECT_EQ(l->State(1), TCheckBoxState::cbChecked);
}

TEST_F(ListBoxTest, ApplicationDataLivesBesideTheStateAndWrappersGoWithTheirItems) {
  Start(false);
  TsCheckListBox* l = NewList<TsCheckListBox>(3);
  rtl::TObject marker;
  l->Items()->SetObjects(0, &marker);
  l->SetChecked(0, true);
  EXPECT_EQ(l->Items()->Objects(0), &marker);
  EXPECT_EQ(l->GetItemData(0), reinterpret_cast<win::ULONG_PTR>(&marker));
  EXPECT_TRUE(l->Checked(0));
  l->Items()->SetObjects(1, nullptr);  // nothing to keep: no wrapper
  EXPECT_EQ(l->WrapperCount(), 1);
  // The window is recreated with items, states and data.
  l->SetState(2, TCheckBoxState::cbGrayed);
  l->SetItemEnabled(1, false);
  l->SetSorted(false);
  l->SetMultiSelect(true);
  EXPECT_TRUE(l->Checked(0));
  EXPECT_EQ(l->Items()->Objects(0), &marker);
  EXPECT_FALSE(l->ItemEnabled(1));
  EXPECT_EQ(l->State(2), TCheckBoxState::cbGrayed);
  EXPECT_EQ(l->WrapperCount(), 3);
  l->Items()->Delete(0);
  EXPECT_EQ(l->WrapperCount(), 2);
  EXPECT_EQ(l->State(1), TCheckBoxState::cbGrayed);
  l->Items()->Clear();
  EXPECT_EQ(l->WrapperCount(), 0);
}

// ---- Check-list box: toggling ------------------------------------------------------------------------------------------

TEST_F(ListBoxTest, ClicksInTheCheckColumnAndTheSpaceKeyToggle) {
  Start(false);
  TsCheckListBox* l = NewList<TsCheckListBox>(3);
  int checks = 0, clicks = 0;
  l->OnClickCheck = [&](rtl::TObject*) { ++checks; };
  l->OnClick = [&](rtl::TObject*) { ++clicks; };
  ClickItem(l, 1, 60);  // right of the column: selects only
  EXPECT_EQ(l->ItemIndex(), 1);
  EXPECT_FALSE(l->Checked(1));
  ClickItem(l, 1, 3);
  EXPECT_TRUE(l->Checked(1));
  Char(l, u' ');
  EXPECT_FALSE(l->Checked(1));
  EXPECT_EQ(checks, 2);
  EXPECT_GE(clicks, 1);
  // With AllowGrayed: unchecked -> grayed -> checked -> unchecked.
  l->SetAllowGrayed(true);
  const TCheckBoxState cycle[] = {TCheckBoxState::cbGrayed, TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked};
  for (TCheckBoxState s : cycle) {
    ClickItem(l, 1, 3);
    EXPECT_EQ(l->State(1), s);
  }
  // Double clicks toggle anywhere only with DblClickToggle.
  const win::LPARAM far = ItemPoint(l, 0, 80);
  win::SendMessageW(l->Handle(), win::WM_LBUTTONDBLCLK, win::MK_LBUTTON, far);
  EXPECT_EQ(l->State(0), TCheckBoxState::cbUnchecked);
  l->SetDblClickToggle(true);
  win::SendMessageW(l->Handle(), win::WM_LBUTTONDBLCLK, win::MK_LBUTTON, far);
  EXPECT_EQ(l->State(0), TCheckBoxState::cbGrayed);
}

TEST_F(ListBoxTest, DisabledItemsAndRefusedChangesKeepTheirState) {
  Start(false);
  TsCheckListBox* l = NewList<TsCheckListBox>(3);
  int checks = 0;
  l->OnClickCheck = [&](rtl::TObject*) { ++checks; };
  l->SetItemEnabled(0, false);
  ClickItem(l, 0, 3);
  l->ToggleClickCheck(0);
  l->ToggleClickCheck(9);
  EXPECT_FALSE(l->Checked(0));
  TCheckBoxState asked = TCheckBoxState::cbGrayed;
  l->OnCheckChanging = [&](const rtl::TObject*, int, TCheckBoxState s, bool& allowed) {
    asked = s;
    allowed = false;
  };
  ClickItem(l, 2, 3);
  EXPECT_EQ(asked, TCheckBoxState::cbChecked);
  EXPECT_FALSE(l->Checked(2));
  EXPECT_EQ(checks, 0);
  // A header stays enabled: its (undrawn) state still cycles.
  l->OnCheckChanging = nullptr;
  l->SetHeader(1, true);
  l->SetItemIndex(1);
  Char(l, u' ');
  EXPECT_TRUE(l->Checked(1));
  EXPECT_EQ(checks, 1);
}

TEST_F(ListBoxTest, ArrowKeysStepOverDisabledItems) {
  Start(false);
  TsCheckListBox* l = NewList<TsCheckListBox>(5);
  l->SetItemEnabled(1, false);
  l->SetItemEnabled(2, false);
  l->SetItemEnabled(4, false);
  l->SetItemIndex(0);
  Key(l, win::VK_DOWN);
  EXPECT_EQ(l->ItemIndex(), 3);
  Key(l, win::VK_UP);
  EXPECT_EQ(l->ItemIndex(), 0);
  // From the last enabled item above disabled ones the key goes to the platform list, which moves on its own.
  l->SetItemIndex(3);
  Key(l, win::VK_DOWN);
  EXPECT_EQ(l->ItemIndex(), 4);
  Key(l, win::VK_END);  // the last item is disabled: nothing happens
  EXPECT_EQ(l->ItemIndex(), 4);
}

// ---- Check-list box: painting ------------------------------------------------------------------------------------------

TEST_F(ListBoxTest, CheckColumnAndHeaderBandWithoutSkin) {
  Start(false);
  TsCheckListBox* l = NewList<TsCheckListBox>(3);
  l->SetItemHeight(18);
  l->SetChecked(0, true);
  l->SetHeader(2, true);
  const int cw = l->CheckWidth();
  EXPECT_EQ(cw, skin::GetCheckBoxWidth(nullptr, true));
  // A checked box shows its dark mark in the middle of the column, an unchecked one does not.
  const TRect r0 = l->ItemRect(0), r1 = l->ItemRect(1), r2 = l->ItemRect(2);
  int dark0 = 0, dark1 = 0;
  for (int x = r0.left + 2; x < r0.left + cw - 2; ++x)
    for (int dy = 2; dy < r0.bottom - r0.top - 2; ++dy) {
      dark0 += ScreenPixel(l, x, r0.top + dy) == 0;
      dark1 += ScreenPixel(l, x, r1.top + dy) == 0;
    }
  EXPECT_GT(dark0, 5);
  EXPECT_EQ(dark1, 0);
  // The header is a band of its own colours across the whole item, check column included.
  EXPECT_EQ(ScreenPixel(l, r2.left + 2, r2.top + 1), ToRgb(forms::clInfoBk));
  EXPECT_EQ(ScreenPixel(l, r2.right - 2, r2.top + 1), ToRgb(forms::clInfoBk));
  // With a colour of the application's own the header is drawn as an item, in the list's colour.
  l->SkinData()->SetCustomColor(true);
  l->SetColor(0x00FF00);
  win::RedrawWindow(l->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
  EXPECT_EQ(ScreenPixel(l, r2.right - 2, r2.top + 1), 0x00FF00u);
}

TEST_F(ListBoxTest, DisabledItemTextIsMixedTowardTheBackground) {
  for (const bool skinned : {false, true}) {
    SCOPED_TRACE(skinned);
    delete std::exchange(form, nullptr);
    Start(skinned);
    TsCheckListBox* l = NewList<TsCheckListBox>(2);
    l->SetItemHeight(18);
    l->Font()->SetColor(0x000000);
    if (skinned) l->SkinData()->SetCustomFont(true);  // the font's black, not the section's text colour
    // The darkest text pixel: black for an enabled item; for a disabled one black keeps the disabled weight (100 of
    // 255) and the white background the rest, as a disabled label's text does.
    auto darkest = [&](int i) {
      const TRect r = l->ItemRect(i);
      std::uint32_t low = 0xFF;
      for (int x = r.left + l->CheckWidth() + 2; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y) low = std::min(low, ScreenPixel(l, x, y) & 0xFF);
      return low;
    };
    EXPECT_EQ(darkest(1), 0u);
    // Disabling a shown item paints its text again, not only its check.
    l->SetItemEnabled(1, false);
    EXPECT_EQ(darkest(0), 0u);
    EXPECT_EQ(darkest(1), (0xFFu * (255u - skin::DisabledBlendValue)) >> 8);
  }
}

TEST_F(ListBoxTest, SkinnedCheckColumnShowsTheSkinsImagePerState) {
  StartWithSmallChecks();
  TsCheckListBox* l = NewList<TsCheckListBox>(3);
  l->SetItemHeight(18);
  l->SetState(0, TCheckBoxState::cbChecked);
  l->SetState(1, TCheckBoxState::cbGrayed);
  const int cw = l->CheckWidth();
  EXPECT_EQ(cw, skin::GetCheckBoxWidth(l->SkinData()->CommonSkinData(), true));
  auto middle = [&](int i) {
    const TRect r = l->ItemRect(i);
    return ScreenPixel(l, r.left + (cw + 2) / 2, (r.top + r.bottom) / 2);
  };
  EXPECT_TRUE(Blended(middle(0), testskin::CheckImageColor(1, 0)));
  EXPECT_TRUE(Blended(middle(1), testskin::CheckImageColor(2, 0)));
  EXPECT_TRUE(Blended(middle(2), testskin::CheckImageColor(0, 0)));
  // A click toggles the skinned list the same way.
  ClickItem(l, 2, 3);
  EXPECT_TRUE(Blended(middle(2), testskin::CheckImageColor(1, 0)));
}

}  // namespace
