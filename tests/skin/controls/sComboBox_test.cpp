// The skinned combo box: the class library's combo box without a skin, its read-only and no-drop-down modes, and
// with the generated test skin its owner-drawn face: button area, arrow or glyph by state, the edit part, list
// items, the drop-down state and the reset when the skin goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/stdctl.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/menu.h"
#include "skin/controls/sComboBox.h"
#include "skin/engine/acThdTimer.h"
#include "skin/handlers/acComboWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"
#include "tests/platform/forms/support/inject.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;
using forms::TComboBoxStyle;

namespace {

// Colours (0xRRGGBB as the cache holds them) of the combo section the tests add.
constexpr std::uint32_t kBoxColor = 0x30C030, kBoxFont = 0x800000, kBoxHotColor = 0x40E040, kBoxHotFont = 0x000080;

std::string Decimal(std::uint32_t rgb) {
  // Options.dat holds TColor values (0xBBGGRR).
  return std::to_string(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
}

std::uint32_t Rgb(TBitmap* b, int x, int y) { return GetPixel32(b, x, y) & 0xFFFFFF; }

// A TColor (system colours resolved) as 0xRRGGBB.
std::uint32_t RgbOf(forms::TColor c) {
  const auto v = static_cast<std::uint32_t>(forms::ColorToRGB(c));
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// Whether any pixel of R in the bitmap has the colour.
bool HasColour(TBitmap* b, const TRect& R, std::uint32_t rgb) {
  for (int y = R.top; y < R.bottom; ++y)
    for (int x = R.left; x < R.right; ++x)
      if (Rgb(b, x, y) == rgb) return true;
  return false;
}

class ComboTest : public managertest::ManagerTest {
 protected:
  void SetUp() override {
    managertest::ManagerTest::SetUp();
    form = new forms::TForm(nullptr);
    form->SetBounds(0, 0, 300, 200);
    form->Show();
  }
  void TearDown() override {
    delete form;
    managertest::ManagerTest::TearDown();
  }
  // The test skin plus a COMBOBOX section (and Extra lines in it).
  void LoadSkin(const std::string& Extra = "") {
    testskin::Skin s = testskin::StandardSkin();
    s.options += "[COMBOBOX]\r\nSTATES=2\r\nCOLOR=" + Decimal(kBoxColor) + "\r\nFONTCOLOR=" + Decimal(kBoxFont) +
                 "\r\nHOTCOLOR=" + Decimal(kBoxHotColor) + "\r\nHOTFONTCOLOR=" + Decimal(kBoxHotFont) + "\r\n" + Extra;
    manager = NewManagerWith(s);
    ASSERT_TRUE(manager->IsActive());
  }
  TsComboBox* NewCombo(TComboBoxStyle Style = TComboBoxStyle::csDropDown) {
    auto* c = new TsComboBox(form);
    c->SetParent(form);
    c->SetBounds(10, 10, 120, 23);
    c->SetStyle(Style);
    c->AfterConstruction();
    c->HandleNeeded();
    for (auto s : {u"one", u"two", u"three"}) c->Items()->Add(s);
    return c;
  }
  TBitmap* Cache(TsComboBox* c) {
    c->SkinData()->SetBGChanged(true);
    EXPECT_TRUE(c->PrepareCache());
    return c->SkinData()->CacheBmp();
  }
  static win::DWORD StyleBits(TsComboBox* c) {
    return static_cast<win::DWORD>(win::GetWindowLongW(c->Handle(), win::GWL_STYLE));
  }
  static void Command(TsComboBox* c, win::WORD Code) {
    c->Perform(forms::CN_COMMAND, win::MAKEWPARAM(0, Code), reinterpret_cast<win::LPARAM>(c->Handle()));
  }
  // What the box's window shows at (X, Y), as 0xRRGGBB.
  static std::uint32_t Shown(TsComboBox* c, int X, int Y) {
    win::HDC dc = win::GetWindowDC(c->Handle());
    const std::uint32_t rgb = RgbOf(static_cast<forms::TColor>(win::GetPixel(dc, X, Y)));
    win::ReleaseDC(c->Handle(), dc);
    return rgb;
  }
  // A box with fades on, painted, the mouse away from it.
  TsComboBox* FadingCombo(TComboBoxStyle Style = TComboBoxStyle::csDropDown) {
    manager->Effects()->SetAllowAnimation(true);
    win::SetCursorPos(500, 500);
    TsComboBox* c = NewCombo(Style);
    Pump();
    win::RedrawWindow(c->Handle(), nullptr, nullptr, 0x585);
    Pump();
    return c;
  }

  forms::TForm* form = nullptr;
  TsSkinManager* manager = nullptr;
};

// ---- Without a skin ---------------------------------------------------------------------------------------------

TEST_F(ComboTest, WithoutSkinItIsTheClassLibraryComboBox) {
  TsComboBox* c = NewCombo();
  EXPECT_FALSE(c->SkinData()->Skinned());
  EXPECT_EQ(StyleBits(c) & forms::CBS_OWNERDRAWFIXED, 0u);
  EXPECT_EQ(c->DropDownCount(), 16);
  EXPECT_TRUE(c->ShowButton());
  EXPECT_TRUE(c->AllowMouseWheel());
  EXPECT_EQ(c->GlyphIndex(), -1);
  // Typing reaches the edit part.
  c->SetFocus();
  win::SendMessageW(c->EditHandle(), win::WM_CHAR, u'x', 0);
  EXPECT_EQ(c->Text(), u"x");
  // IndexOf: exact and case-sensitive.
  c->Items()->Add(u"Two");
  EXPECT_EQ(c->IndexOf(u"two"), 1);
  EXPECT_EQ(c->IndexOf(u"Two"), 3);
  EXPECT_EQ(c->IndexOf(u"tw"), -1);
}

TEST_F(ComboTest, ReadOnlyRefusesTypingClipboardAndTheList) {
  TsComboBox* c = NewCombo();
  c->SetText(u"two");
  c->SetReadOnly(true);
  int dbl = 0, drops = 0;
  c->OnDblClick = [&](rtl::TObject*) { ++dbl; };
  c->OnDropDown = [&](rtl::TObject*) { ++drops; };
  // A click on the button only focuses.
  const int bx = c->Width() - 6, by = c->Height() / 2;
  win::SendMessageW(c->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(bx, by));
  win::SendMessageW(c->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(bx, by));
  Pump();
  EXPECT_TRUE(c->Focused());
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(drops, 0);
  // Typing, the clipboard keys and the list keys are swallowed.
  win::SendMessageW(c->EditHandle(), forms::EM_SETSEL, 0, -1);
  win::SendMessageW(c->EditHandle(), win::WM_CHAR, u'x', 0);
  win::SendMessageW(c->EditHandle(), forms::WM_CUT, 0, 0);
  win::SendMessageW(c->EditHandle(), forms::WM_CLEAR, 0, 0);
  win::SendMessageW(c->EditHandle(), win::WM_KEYDOWN, win::VK_F4, 0);
  Pump();
  EXPECT_EQ(c->Text(), u"two");
  EXPECT_FALSE(c->DroppedDown());
  // A double click is the control's double click.
  win::SendMessageW(c->Handle(), win::WM_LBUTTONDBLCLK, win::MK_LBUTTON, win::MAKELPARAM(bx, by));
  EXPECT_EQ(dbl, 1);
  // Back to editable: typing works again.
  c->SetReadOnly(false);
  win::SendMessageW(c->EditHandle(), forms::EM_SETSEL, 0, -1);
  win::SendMessageW(c->EditHandle(), win::WM_CHAR, u'x', 0);
  EXPECT_EQ(c->Text(), u"x");
}

TEST_F(ComboTest, WithoutDropDownAClickRaisesOnDropDownInstead) {
  TsComboBox* c = NewCombo(TComboBoxStyle::csDropDownList);
  c->AllowDropDown = false;
  int drops = 0;
  c->OnDropDown = [&](rtl::TObject*) { ++drops; };
  const int bx = c->Width() - 6, by = c->Height() / 2;
  win::SendMessageW(c->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(bx, by));
  win::SendMessageW(c->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(bx, by));
  Pump();
  EXPECT_EQ(drops, 1);
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_TRUE(c->DroppedState());
  EXPECT_EQ(c->State(), 2);
  EXPECT_TRUE(c->Focused());
  // The keys that would open the list or pick items do nothing.
  win::SendMessageW(c->Handle(), win::WM_KEYDOWN, win::VK_DOWN, 0);
  EXPECT_EQ(c->ItemIndex(), -1);
  // Without OnDropDown nothing changes state.
  TsComboBox* d = NewCombo(TComboBoxStyle::csDropDownList);
  d->AllowDropDown = false;
  d->DoDropDown();
  EXPECT_FALSE(d->DroppedState());
  EXPECT_EQ(d->State(), 0);
}

TEST_F(ComboTest, AClickAnywhereOnThePaintedButtonDropsTheList) {
  LoadSkin();
  manager->ScrollsOptions()->SetScrollSize(26);  // a skin button wider than the platform's
  TsComboBox* c = NewCombo();
  const TRect b = c->ButtonRect();
  ASSERT_GT(b.right - b.left, win::GetSystemMetrics(win::SM_CXVSCROLL) + 4);
  auto click = [](display::EventKind Kind, const win::POINT& P) { formstest::InjectMouse(Kind, P.x, P.y); };
  // Real presses through the display: the left part of the button lies over the edit window, its right end over
  // the box's edge; the middle of the edit part only puts the caret there.
  struct Case {
    int x;
    bool drops;
  };
  for (const Case& k :
       {Case{b.left, true}, Case{(b.left + b.right) / 2, true}, Case{b.right - 1, true}, Case{b.left / 2, false}}) {
    SCOPED_TRACE(k.x);
    win::POINT p{k.x, c->Height() / 2};
    win::ClientToScreen(c->Handle(), &p);
    click(display::EventKind::ButtonDown, p);
    click(display::EventKind::ButtonUp, p);
    Pump();
    EXPECT_EQ(c->DroppedDown(), k.drops);
    EXPECT_TRUE(c->Focused());
    c->SetDroppedDown(false);
    Pump();
  }
  // A drop-down list (the controller window's boxes) drops on a press anywhere.
  TsComboBox* list = NewCombo(TComboBoxStyle::csDropDownList);
  list->SetTop(50);
  win::POINT p{list->Width() / 3, list->Height() / 2};
  win::ClientToScreen(list->Handle(), &p);
  click(display::EventKind::ButtonDown, p);
  click(display::EventKind::ButtonUp, p);
  Pump();
  EXPECT_TRUE(list->DroppedDown());
  list->SetDroppedDown(false);
}

// The list's items are as high as the box's font needs (as the owner measures them), so none is cut.
TEST_F(ComboTest, ListItemsAreAsHighAsTheFontNeeds) {
  LoadSkin();
  TsComboBox* c = NewCombo();
  c->Font()->SetSize(14);
  c->RecreateWnd();
  c->HandleNeeded();
  win::HDC dc = win::GetDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, c->Font()->Handle());
  win::SIZE sz{};
  win::GetTextExtentPoint32W(dc, u"A", 1, &sz);
  win::SelectObject(dc, old);
  win::ReleaseDC(nullptr, dc);
  EXPECT_EQ(win::SendMessageW(c->ListHandle(), forms::LB_GETITEMHEIGHT, 0, 0), sz.cy + 2);
  EXPECT_EQ(c->Perform(forms::CB_GETITEMHEIGHT, 0), sz.cy + 2);
}

// The wheel chooses in the combo box the user works in; over another one it is its parent's.
TEST_F(ComboTest, WheelChoosesItemsOnlyWhenAllowedAndFocused) {
  TsComboBox* c = NewCombo(TComboBoxStyle::csDropDownList);
  c->SetItemIndex(0);
  const win::WPARAM down = win::MAKEWPARAM(0, static_cast<win::WORD>(-120));
  win::SendMessageW(c->Handle(), win::WM_MOUSEWHEEL, down, 0);
  EXPECT_EQ(c->ItemIndex(), 0);
  c->SetFocus();
  c->SetAllowMouseWheel(false);
  win::SendMessageW(c->Handle(), win::WM_MOUSEWHEEL, down, 0);
  EXPECT_EQ(c->ItemIndex(), 0);
  c->SetAllowMouseWheel(true);
  win::SendMessageW(c->Handle(), win::WM_MOUSEWHEEL, down, 0);
  EXPECT_EQ(c->ItemIndex(), 1);
}

// ---- With the test skin ------------------------------------------------------------------------------------------

TEST_F(ComboTest, SkinnedBoxIsOwnerDrawnWithItsButtonAtTheRight) {
  LoadSkin();
  TsComboBox* c = NewCombo();
  ASSERT_TRUE(c->SkinData()->Skinned());
  EXPECT_NE(StyleBits(c) & forms::CBS_OWNERDRAWFIXED, 0u);
  EXPECT_EQ(c->SkinData()->SkinIndex, manager->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssComboBox)]);
  EXPECT_FALSE(c->IsButtonLook());
  const int m = c->SkinData()->CommonSkinData()->ComboBoxMargin;
  const int w = manager->GetComboButtonWidth(96) - 1;
  const TRect b = c->ButtonRect();
  EXPECT_EQ(b.left, 120 - w - m);
  EXPECT_EQ(b.right, 120 - m);
  EXPECT_EQ(b.top, m);
  EXPECT_EQ(b.bottom, 23 - m);
  // Right to left the button moves to the left edge; without ShowButton it has no width.
  c->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
  EXPECT_EQ(c->ButtonRect().left, m);
  c->SetBiDiMode(forms::TBiDiMode::bdLeftToRight);
  c->SetShowButton(false);
  EXPECT_EQ(c->ButtonRect().right - c->ButtonRect().left, 0);
  // A drop-down list in its default section looks like a button.
  TsComboBox* l = NewCombo(TComboBoxStyle::csDropDownList);
  EXPECT_TRUE(l->IsButtonLook());
  const int noEdit = manager->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssComboNoEdit)];
  const int button = manager->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssButton)];
  EXPECT_EQ(l->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetDefaultSection), 0), (noEdit >= 0 ? noEdit : button) + 1);
}

TEST_F(ComboTest, ButtonShowsTheArrowInTheStateColourWithoutGlyphImage) {
  LoadSkin();
  TsComboBox* c = NewCombo(TComboBoxStyle::csDropDownList);
  c->SkinData()->SetSkinSection(u"COMBOBOX");  // not the button look: the section's own colours
  ASSERT_FALSE(c->IsButtonLook());
  EXPECT_EQ(c->GlyphIndex(), -1);
  const TRect b = c->ButtonRect();
  // No COMBOBTN element: the arrow is drawn in the window text colour.
  EXPECT_TRUE(HasColour(Cache(c), b, RgbOf(forms::clWindowText)));
  // Button look: the arrow takes the section's font colour of the button state.
  TsComboBox* l = NewCombo(TComboBoxStyle::csDropDownList);
  l->SkinData()->SetSkinSection(u"");
  ASSERT_TRUE(l->IsButtonLook());
  const TsGeneralData& g = l->SkinData()->CommonSkinData()->gd[static_cast<size_t>(l->SkinData()->SkinIndex)];
  EXPECT_TRUE(HasColour(Cache(l), l->ButtonRect(), RgbOf(g.Props[0].FontColor.Color)));
}

TEST_F(ComboTest, GlyphImageFollowsTheButtonStateUnlessTheSectionGivesItsOwnFont) {
  // Three 10 x 10 frames in the master image, one colour each.
  LoadSkin("GLYPHMASK=^0064^0016^0094^0026^0000^0000^0000^0000^3^0^00\r\n");
  TsComboBox* c = NewCombo();
  ASSERT_GE(c->GlyphIndex(), 0);
  EXPECT_EQ(c->GlyphHeight(), 10);
  const TRect b = c->ButtonRect();
  const int x = (b.right - b.left - 10) / 2 + b.left + 5, y = (23 - 10) / 2 + 5;
  const std::uint32_t frame0 = Rgb(Cache(c), x, y);
  // Dropped down: the third frame.
  Command(c, forms::CBN_DROPDOWN);
  EXPECT_TRUE(c->DroppedState());
  EXPECT_EQ(c->State(), 2);
  const std::uint32_t frame2 = Rgb(Cache(c), x, y);
  EXPECT_NE(frame0, frame2);
  Command(c, forms::CBN_CLOSEUP);
  EXPECT_FALSE(c->DroppedState());
  EXPECT_EQ(Rgb(Cache(c), x, y), frame0);
  // GIVEOWNFONT in the section: the arrow even with a glyph image.
  TsComboBox* d = NewCombo();
  d->SkinData()->CommonSkinData()->gd[static_cast<size_t>(d->SkinData()->SkinIndex)].GiveOwnFont = true;
  EXPECT_NE(Rgb(Cache(d), x, y), frame0);
}

TEST_F(ComboTest, EditPartShowsTheChosenItemOrTheTypedText) {
  LoadSkin();
  TsComboBox* l = NewCombo(TComboBoxStyle::csDropDownList);
  l->SkinData()->SetSkinSection(u"COMBOBOX");
  const TRect text{3, 3, l->ButtonRect().left - 2, 20};
  // No item chosen: the edit part is empty (only the section colour).
  EXPECT_FALSE(HasColour(Cache(l), text, kBoxFont));
  EXPECT_TRUE(HasColour(Cache(l), text, kBoxColor));
  l->SetItemIndex(1);
  EXPECT_TRUE(HasColour(Cache(l), text, kBoxFont));
  // A drop-down box shows its text from the cache while it has no focus.
  TsComboBox* c = NewCombo();
  c->SetText(u"typed");
  EXPECT_TRUE(HasColour(Cache(c), text, kBoxFont));
  c->SetText(u"");
  EXPECT_FALSE(HasColour(Cache(c), text, kBoxFont));
  // Without the focus the window shows the whole cache, the text included.
  c->SetText(u"typed");
  win::RedrawWindow(c->Handle(), nullptr, nullptr, 0x585);
  Pump();
  win::HDC dc = win::GetWindowDC(c->Handle());
  bool textOnWindow = false;
  for (int y = text.top; y < text.bottom && !textOnWindow; ++y)
    for (int x = text.left; x < text.right && !textOnWindow; ++x)
      textOnWindow = RgbOf(static_cast<forms::TColor>(win::GetPixel(dc, x, y))) == kBoxFont;
  win::ReleaseDC(c->Handle(), dc);
  EXPECT_TRUE(textOnWindow);
  // Focused: the hot colours.
  c->SetFocus();
  TBitmap* hot = Cache(c);
  EXPECT_TRUE(HasColour(hot, text, kBoxHotFont));
  EXPECT_TRUE(HasColour(hot, text, kBoxHotColor));
}

TEST_F(ComboTest, ListItemsTakeTheSelectionSectionAndTheItemHook) {
  LoadSkin();
  TsComboBox* c = NewCombo();
  std::vector<int> asked;
  c->OnGetItemDrawData = [&](rtl::TObject*, combobox::TacItemDrawData& d) {
    asked.push_back(d.ItemIndex);
    if (d.ItemIndex == 2) d.Font->SetColor(0x0000FF);  // red for item 2
  };
  std::unique_ptr<TBitmap> target(NewBitmap32(100, 16));
  auto draw = [&](int index, win::UINT state) {
    win::DRAWITEMSTRUCT dis{};
    dis.CtlType = win::ODT_COMBOBOX;
    dis.itemID = static_cast<win::UINT>(index);
    dis.itemState = state;
    dis.hDC = target->Canvas()->Handle();
    dis.rcItem = {0, 0, 100, 16};
    c->Perform(forms::CN_DRAWITEM, 0, reinterpret_cast<win::LPARAM>(&dis));
  };
  const int sel = manager->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssSelection)];
  ASSERT_GE(sel, 0);
  // Selected: the selection section; its text colour (white in the test skin) on it.
  draw(0, win::ODS_SELECTED);
  EXPECT_TRUE(HasColour(target.get(), {0, 0, 100, 16}, 0xFFFFFF));
  // Not selected: the palette's edit colours; the hook recolours item 2.
  draw(2, 0);
  EXPECT_EQ(Rgb(target.get(), 99, 0), RgbOf(manager->PaletteColor(TacPaletteColors::pcEditBG)));
  EXPECT_TRUE(HasColour(target.get(), {0, 0, 100, 16}, 0xFF0000));
  // An item not selected is written in the palette's edit text colour, not in the selection section's.
  draw(1, 0);
  EXPECT_TRUE(HasColour(target.get(), {0, 0, 100, 16}, RgbOf(manager->PaletteColor(TacPaletteColors::pcEditText))));
  EXPECT_EQ(asked, (std::vector<int>{0, 2, 1}));
}

TEST_F(ComboTest, HoverOverTheButtonAndLeavingSetTheState) {
  LoadSkin();
  TsComboBox* c = NewCombo();
  const TRect b = c->ButtonRect();
  const forms::TPoint onButton = c->ClientToScreen({(b.left + b.right) / 2, 10});
  const forms::TPoint onText = c->ClientToScreen({10, 10});
  win::SetCursorPos(onButton.x, onButton.y);
  c->Perform(forms::CM_MOUSEENTER, 0);
  EXPECT_EQ(c->State(), 1);
  EXPECT_TRUE(c->SkinData()->MouseAbove());
  // Moving onto the text area leaves the button state.
  win::SetCursorPos(onText.x, onText.y);
  c->Perform(win::WM_MOUSEMOVE, 0, win::MAKELPARAM(10, 10));
  EXPECT_EQ(c->State(), 0);
  win::SetCursorPos(onButton.x, onButton.y);
  c->Perform(win::WM_MOUSEMOVE, 0, win::MAKELPARAM(static_cast<win::WORD>(b.left + 2), 10));
  EXPECT_EQ(c->State(), 1);
  // Leaving the window.
  win::SetCursorPos(500, 500);
  c->Perform(forms::CM_MOUSELEAVE, 0);
  EXPECT_EQ(c->State(), 0);
  EXPECT_FALSE(c->SkinData()->MouseAbove());
}

// The hover fade of a drop-down box repaints only its frame and button: the platform edit inside a focused box keeps
// its text, caret and selection on the screen all through the fade, and the fade ends on the new state's image.
TEST_F(ComboTest, HoverFadeLeavesTheFocusedEditAlone) {
  LoadSkin();
  manager->Effects()->SetAllowAnimation(true);
  TsComboBox* c = NewCombo();
  c->SetText(u"WWWW");
  c->SetFocus();
  c->SelectAll();
  Pump();
  win::RedrawWindow(c->Handle(), nullptr, nullptr, 0x585);
  Pump();
  const TRect b = c->ButtonRect();
  const TRect edit{4, 4, b.left - 4, c->Height() - 4};
  const std::uint32_t highlight = RgbOf(forms::clHighlight);
  auto selectedShown = [&] {
    win::HDC dc = win::GetWindowDC(c->Handle());
    int n = 0;
    for (int y = edit.top; y < edit.bottom; ++y)
      for (int x = edit.left; x < edit.right; ++x)
        n += RgbOf(static_cast<forms::TColor>(win::GetPixel(dc, x, y))) == highlight;
    win::ReleaseDC(c->Handle(), dc);
    return n;
  };
  const int before = selectedShown();
  ASSERT_GT(before, 20) << "the selected text is shown highlighted";
  const forms::TPoint onText = c->ClientToScreen({10, 10});
  win::SetCursorPos(onText.x, onText.y);
  c->Perform(forms::CM_MOUSELEAVE, 0);
  Pump();
  c->Perform(forms::CM_MOUSEENTER, 0);
  ASSERT_TRUE(c->SkinData()->AnimTimer && c->SkinData()->AnimTimer->Enabled()) << "the hover fades";
  for (int tick = 0; tick < 20; ++tick) {
    SCOPED_TRACE(tick);
    RunFor(12);
    ASSERT_EQ(selectedShown(), before);
  }
}

// A box of the button look fades as a whole from its normal to its hot image and ends on the hot image.
TEST_F(ComboTest, HoverFadeOfAButtonLookBoxEndsOnTheHotImage) {
  LoadSkin();
  TsComboBox* c = FadingCombo(TComboBoxStyle::csDropDownList);
  auto shown = [&](int X, int Y) { return Shown(c, X, Y); };
  const int midY = c->Height() / 2;
  const forms::TPoint at[] = {{1, midY}, {10, midY}};  // the frame and the face
  std::uint32_t normal[2];
  for (int i = 0; i < 2; ++i) normal[i] = shown(at[i].x, at[i].y);
  const forms::TPoint onText = c->ClientToScreen({10, 10});
  win::SetCursorPos(onText.x, onText.y);
  c->Perform(forms::CM_MOUSEENTER, 0);
  RunFor(24);
  std::uint32_t between[2];
  for (int i = 0; i < 2; ++i) between[i] = shown(at[i].x, at[i].y);
  RunFor(300);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::uint32_t hot = Rgb(c->SkinData()->CacheBmp(), at[i].x, at[i].y);
    ASSERT_NE(hot, normal[i]);
    EXPECT_NE(between[i], normal[i]) << "the fade has begun";
    EXPECT_NE(between[i], hot) << "and is not over";
    EXPECT_EQ(shown(at[i].x, at[i].y), hot);
  }
}

// Leaving a box whose hover fade is half-way fades back from there, and goes on past the fade-out's steps until the
// box shows its normal look whole.
TEST_F(ComboTest, LeavingDuringTheHoverFadeEndsOnTheNormalLook) {
  LoadSkin();
  TsComboBox* c = FadingCombo(TComboBoxStyle::csDropDownList);
  const forms::TPoint face{10, c->Height() / 2};
  const std::uint32_t normal = Shown(c, face.x, face.y);
  const forms::TPoint onText = c->ClientToScreen(face);
  win::SetCursorPos(onText.x, onText.y);
  c->Perform(forms::CM_MOUSEENTER, 0);
  RunFor(36);
  ASSERT_NE(Shown(c, face.x, face.y), normal) << "the hover fade has begun";
  win::SetCursorPos(500, 500);
  c->Perform(forms::CM_MOUSELEAVE, 0);
  ASSERT_TRUE(StateAnimationActive(c->SkinData()));
  RunFor(500);
  EXPECT_FALSE(StateAnimationActive(c->SkinData()));
  EXPECT_EQ(Shown(c, face.x, face.y), normal);
}

// Dropped down from rest (no hover before it), the box cross-fades to its dropped look: the button shows the dropped
// look whole at the quick fade's third step, and mixed between the two looks at the two steps before it.
TEST_F(ComboTest, ADropDownFromRestFadesOverThreeSteps) {
  LoadSkin("GLYPHMASK=^0064^0016^0094^0026^0000^0000^0000^0000^3^0^00\r\n");
  TsComboBox* c = FadingCombo();
  const TRect b = c->ButtonRect();
  const int x = (b.right - b.left - 10) / 2 + b.left + 5, y = (23 - 10) / 2 + 5;  // in the glyph
  Command(c, forms::CBN_DROPDOWN);
  ASSERT_TRUE(StateAnimationActive(c->SkinData()));
  const std::uint32_t rest = Rgb(c->SkinData()->AnimTimer->BmpFrom, x, y),
                      dropped = Rgb(c->SkinData()->AnimTimer->BmpTo, x, y);
  ASSERT_NE(dropped, rest);
  // Distance from the dropped look: the two differ in one channel here.
  const auto off = [&](std::uint32_t rgb) { return std::abs(static_cast<int>(rgb >> 16) - int(dropped >> 16)); };
  ASSERT_GT(off(rest), 8);
  int whole = -1;  // the fade's step at which the dropped look is first shown whole
  int last = off(rest) + 1;
  std::vector<std::uint32_t> mixed;
  for (int tick = 0; tick < 8 && whole < 0; ++tick) {
    RunFor(12);
    const std::uint32_t now = Shown(c, x, y);
    if (now == dropped) {
      whole = c->SkinData()->AnimTimer->Iteration;
      break;
    }
    EXPECT_LE(off(now), last) << "never back toward the old look";
    last = off(now);
    if (off(now) < off(rest) - 1) mixed.push_back(now);
  }
  EXPECT_EQ(whole, 3);
  EXPECT_EQ(mixed.size(), 2u) << "two mixed steps before it";
  Command(c, forms::CBN_CLOSEUP);
}

// A list that closes while its drop-down fade still runs ends the fade, and the box shows its closed look at once.
TEST_F(ComboTest, AListClosedDuringItsDropDownFadeShowsTheClosedLook) {
  LoadSkin("GLYPHMASK=^0064^0016^0094^0026^0000^0000^0000^0000^3^0^00\r\n");
  TsComboBox* c = FadingCombo();
  const TRect b = c->ButtonRect();
  const int x = (b.right - b.left - 10) / 2 + b.left + 5, y = (23 - 10) / 2 + 5;  // in the glyph
  const forms::TPoint onButton = c->ClientToScreen({x, y});
  win::SetCursorPos(onButton.x, onButton.y);
  c->Perform(forms::CM_MOUSEENTER, 0);
  RunFor(200);
  Command(c, forms::CBN_DROPDOWN);
  ASSERT_TRUE(StateAnimationActive(c->SkinData()));
  const std::uint32_t dropped = Rgb(c->SkinData()->AnimTimer->BmpTo, x, y);
  RunFor(12);
  Command(c, forms::CBN_CLOSEUP);
  RunFor(200);
  EXPECT_FALSE(StateAnimationActive(c->SkinData()));
  const std::uint32_t closed = Rgb(c->SkinData()->CacheBmp(), x, y);
  ASSERT_NE(closed, dropped);
  EXPECT_EQ(Shown(c, x, y), closed);
}

TEST_F(ComboTest, TheDropDownListGetsTheRegisteredHandlerWhileSkinned) {
  LoadSkin();
  std::vector<win::HWND> attached, detached;
  rtl::TObject handler;
  TacComboListServices& s = ComboListServices();
  const TacComboListServices saved = s;
  s.AttachListHandler = [&](win::HWND list, TsCustomComboBox*) {
    attached.push_back(list);
    return &handler;
  };
  s.DetachListHandler = [&](rtl::TObject* h, win::HWND list) {
    EXPECT_EQ(h, &handler);
    detached.push_back(list);
  };
  TsComboBox* c = NewCombo();
  // The list asks its combo box for its colours when it paints.
  c->Perform(forms::WM_CTLCOLORLISTBOX, 0, reinterpret_cast<win::LPARAM>(c->ListHandle()));
  c->Perform(forms::WM_CTLCOLORLISTBOX, 0, reinterpret_cast<win::LPARAM>(c->ListHandle()));
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0], c->ListHandle());
  EXPECT_EQ(c->ListSW(), &handler);
  manager->SetActive(false);
  c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSkinRemoved), reinterpret_cast<win::LPARAM>(manager));
  EXPECT_EQ(detached, attached);
  EXPECT_EQ(c->ListSW(), nullptr);
  EXPECT_EQ(c->ListBoxHandle(), nullptr);
  s = saved;
}

TEST_F(ComboTest, ABoxMadeBeforeTheSkinIsRemadeOwnerDrawnWhenTheSkinComes) {
  TsComboBox* c = NewCombo();
  c->SetItemIndex(2);
  ASSERT_EQ(StyleBits(c) & forms::CBS_OWNERDRAWFIXED, 0u);
  LoadSkin("GLYPHMASK=^0064^0016^0094^0026^0000^0000^0000^0000^3^0^00\r\n");
  // The form's skin provider hands the command down to its controls; this plain form does not.
  c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSkinLoaded), reinterpret_cast<win::LPARAM>(manager));
  EXPECT_TRUE(c->SkinData()->Skinned());
  EXPECT_NE(StyleBits(c) & forms::CBS_OWNERDRAWFIXED, 0u);
  EXPECT_GE(c->GlyphIndex(), 0);
  EXPECT_EQ(c->ItemIndex(), 2);
  EXPECT_EQ(c->Items()->Count(), 3);
}

TEST_F(ComboTest, TheListTakesTheWindowHandlersComboListHandlerByDefault) {
  LoadSkin();
  TsComboBox* c = NewCombo();
  const win::HWND list = c->ListHandle();
  c->Perform(forms::WM_CTLCOLORLISTBOX, 0, reinterpret_cast<win::LPARAM>(list));
  EXPECT_NE(dynamic_cast<TacComboListWnd*>(c->ListSW()), nullptr);
  manager->SetActive(false);
  c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSkinRemoved), reinterpret_cast<win::LPARAM>(manager));
  EXPECT_EQ(c->ListSW(), nullptr);
}

TEST_F(ComboTest, RemovingTheSkinResetsColoursUnlessTheApplicationSetThem) {
  LoadSkin();
  TsComboBox* plain = NewCombo();
  TsComboBox* custom = NewCombo();
  plain->SetColor(forms::clYellow);
  plain->Font()->SetColor(forms::clRed);
  custom->SkinData()->SetCustomColor(true);
  custom->SkinData()->SetCustomFont(true);
  custom->SetColor(forms::clYellow);
  custom->Font()->SetColor(forms::clRed);
  const win::HWND before = plain->Handle();
  int fontChanges = 0;
  plain->Font()->OnChange = [&](rtl::TObject*) { ++fontChanges; };
  manager->SetActive(false);
  // The form's skin provider hands the command down to its controls; this plain form does not.
  for (TsComboBox* c : {plain, custom})
    c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSkinRemoved), reinterpret_cast<win::LPARAM>(manager));
  Pump();
  EXPECT_EQ(plain->Color(), forms::clWindow);
  EXPECT_EQ(plain->Font()->Color(), forms::clWindowText);
  EXPECT_EQ(fontChanges, 0);
  EXPECT_EQ(custom->Color(), forms::clYellow);
  EXPECT_EQ(custom->Font()->Color(), forms::clRed);
  // The window is made again without owner drawing, keeping its items.
  EXPECT_NE(plain->Handle(), before);
  EXPECT_EQ(StyleBits(plain) & forms::CBS_OWNERDRAWFIXED, 0u);
  EXPECT_EQ(plain->Items()->Count(), 3);
}

}  // namespace
