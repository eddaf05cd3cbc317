// The combo-box handlers with the generated test skin: where the drop-down button sits by style, dialog mode and
// reading order; the button painted from the skin's combo-button element; the focused drop-down list's selection
// field; the drop-down list's own handler (frame, widening, skinned scroll bars, made once, given back its plain
// border when the skin goes); the standard look while the manager is off; and the combo with its own list box.
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/lists.h"
#include "platform/forms/stdctl.h"
#include "skin/handlers/acComboWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"
#include "tests/skin/handlers/support/handlerform.h"

using namespace skin;

namespace {

// Combo-button element of the fixture's skin: a plain colour (TColor) and its arrow colour.
constexpr TColor kComboBtnColor = 0x2020C0, kComboBtnFont = 0x00FF00;
constexpr std::uint32_t kComboBtnRgb = 0xC02020, kComboBtnFontRgb = 0x00FF00;
// The skin's BORDERCOLOR (0x808080) frames the dropped list.
constexpr std::uint32_t kBorderRgb = 0x808080;

using handlertest::Rgb;
using controltest::WindowPixel;
int WindowWidth(win::HWND h) {
  win::RECT r{};
  win::GetWindowRect(h, &r);
  return r.right - r.left;
}

class ComboWndTest : public handlertest::HandlerForm {
 protected:
  void StartSkin() {
    Start(true, "[COMBOBOX]\r\nPARENTCLASS=EDIT\r\n[COMBOBTN]\r\nCOLOR=" + std::to_string(kComboBtnColor) +
                    "\r\nFONTCOLOR=" + std::to_string(kComboBtnFont) + "\r\nSTATES=1\r\n");
  }
  win::HWND MakeCombo(win::DWORD Style, int Y = 10, win::DWORD ExStyle = 0) {
    win::HWND h =
        win::CreateWindowExW(ExStyle, u"ComboBox", u"", win::WS_CHILD | win::WS_VISIBLE | win::WS_VSCROLL | Style, 10,
                             Y, 120, 24, form->Handle(), nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
  }
  template <class T = TacComboBoxWnd>
  T* Attach(win::HWND h, forms::TControl* Control = nullptr) {
    TacSkinParams p;
    p.Control = Control;
    p.SkinSection = u"COMBOBOX";
    p.UseSkinColor = p.UseSkinFontColor = true;
    T* r = NewWndHandler<T>(h, nullptr, manager, p, true);
    handlers.push_back(r);
    return r;
  }
  static void AddItems(win::HWND h, int n) {
    for (int i = 0; i < n; ++i) {
      const std::u16string s = u"item " + rtl::IntToStr(i);
      win::SendMessageW(h, forms::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(s.c_str()));
    }
  }
  void Repaint(win::HWND h) {
    win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_UPDATENOW);
    Pump();
  }
};

TEST_F(ComboWndTest, ButtonPlaceByStyleDialogModeAndReadingOrder) {
  StartSkin();
  const int bw = manager->GetComboButtonWidth(96);
  const int m = manager->CommonSkinData()->ComboBoxMargin;
  struct Case {
    win::DWORD style;
    bool dlg;
    win::DWORD exStyle;
    int left, width;
  } cases[] = {
      {acCbsDropDown, false, 0, 120 - (bw + 1) - m, bw + 1},
      {acCbsDropDownList, false, 0, 120 - (bw + 1) - m, bw + 1},
      {acCbsDropDown, true, 0, 120 - bw - m, bw},  // dialogs: no extra pixel
      {acCbsDropDownList, true, 0, 120 - (bw + 1) - m, bw + 1},
      {acCbsSimple, true, 0, 120 - m, 0},                        // a simple combo box in a dialog has no button
      {acCbsDropDown, false, win::WS_EX_RTLREADING, m, bw + 1},  // right-to-left: at the left margin
  };
  int y = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " dlg " << c.dlg << " ex " << c.exStyle);
    TacComboBoxWnd* h = Attach(MakeCombo(c.style, y, c.exStyle));
    y += 26;
    h->DlgMode = c.dlg;
    TRect r{};
    h->ButtonRect(r);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_EQ(r.top, m);
    EXPECT_EQ(r.bottom, 24 - m);
  }
}

TEST_F(ComboWndTest, ButtonIsPaintedFromTheComboButtonElement) {
  StartSkin();
  ASSERT_GE(manager->CommonSkinData()->ComboBtn.SkinIndex, 0);
  win::HWND cb = MakeCombo(acCbsDropDownList);
  TacComboBoxWnd* h = Attach(cb);
  Repaint(cb);
  TRect r{};
  h->ButtonRect(r);
  // The element's colour near the button's corner, the arrow in its font colour at the centre.
  EXPECT_EQ(WindowPixel(cb, r.left + 1, r.top + 1), kComboBtnRgb);
  int arrow = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (WindowPixel(cb, x, y) == kComboBtnFontRgb) ++arrow;
  EXPECT_GT(arrow, 3);
  // Outside the button the skinned field shows, not the element.
  EXPECT_NE(WindowPixel(cb, 10, 12), kComboBtnRgb);
}

TEST_F(ComboWndTest, ArrowWithoutAComboButtonSectionIsBlack) {
  Start(true, "[COMBOBOX]\r\nPARENTCLASS=EDIT\r\n");
  ASSERT_LT(manager->CommonSkinData()->ComboBtn.SkinIndex, 0);
  // Not the system's text colour: the arrow keeps its colour whatever the desktop's scheme.
  const int index = win::COLOR_WINDOWTEXT;
  const win::COLORREF saved = win::GetSysColor(index), red = 0x0000FF;
  win::SetSysColors(1, &index, &red);
  win::HWND cb = MakeCombo(acCbsDropDownList);
  TacComboBoxWnd* h = Attach(cb);
  Repaint(cb);
  TRect r{};
  h->ButtonRect(r);
  int black = 0, redPixels = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const std::uint32_t c = WindowPixel(cb, x, y);
      black += c == 0;
      redPixels += c == 0xFF0000;
    }
  win::SetSysColors(1, &index, &saved);
  EXPECT_GT(black, 3);
  EXPECT_EQ(redPixels, 0);
}

TEST_F(ComboWndTest, FocusedDropDownListShowsItsSelectionHighlighted) {
  StartSkin();
  win::HWND cb = MakeCombo(acCbsDropDownList);
  AddItems(cb, 3);
  win::SendMessageW(cb, forms::CB_SETCURSEL, 1, 0);
  TacComboBoxWnd* h = Attach(cb);
  win::SetFocus(cb);
  Pump();
  std::unique_ptr<TBitmap> out(NewBitmap32(120, 24));
  win::SendMessageW(cb, win::WM_PRINT, reinterpret_cast<win::WPARAM>(out->Canvas()->Handle()), win::PRF_NONCLIENT);
  TRect br{};
  h->ButtonRect(br);
  // The field left of the button is highlighted; the button keeps its element colour.
  EXPECT_EQ(GetPixel32(out.get(), br.left - 3, 12) & 0xFFFFFF, Rgb(forms::clHighlight));
  EXPECT_EQ(GetPixel32(out.get(), br.left + 1, br.top + 1) & 0xFFFFFF, kComboBtnRgb);

  // Without the focus the field is not highlighted.
  win::SetFocus(form->Handle());
  Pump();
  win::SendMessageW(cb, win::WM_PRINT, reinterpret_cast<win::WPARAM>(out->Canvas()->Handle()), win::PRF_NONCLIENT);
  EXPECT_NE(GetPixel32(out.get(), br.left - 3, 12) & 0xFFFFFF, Rgb(forms::clHighlight));
}

TEST_F(ComboWndTest, DroppedListGetsOneHandlerWithFrameAndSkinnedBarsAndLosesItWithTheSkin) {
  StartSkin();
  win::HWND cb = MakeCombo(acCbsDropDownList);
  AddItems(cb, 30);
  TacComboBoxWnd* h = Attach(cb);
  Repaint(cb);
  EXPECT_EQ(h->ListSW, nullptr);  // no colour request yet

  win::SendMessageW(cb, forms::CB_SHOWDROPDOWN, win::TRUE, 0);
  Pump();
  ASSERT_NE(h->ListSW, nullptr);
  const win::HWND list = h->FListHandle;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetWndHandler(list), h->ListSW);
  EXPECT_EQ(WindowWidth(list), 121);  // one pixel wider than the box
  ASSERT_NE(h->ListSW->sBarVert, nullptr);
  EXPECT_TRUE(h->ListSW->sBarVert->fScrollVisible);
  Repaint(list);
  EXPECT_EQ(WindowPixel(list, 0, 20), kBorderRgb);  // one-pixel frame in the border colour

  win::SendMessageW(cb, forms::CB_SHOWDROPDOWN, win::FALSE, 0);
  Pump();
  EXPECT_FALSE(h->ListSW->Shown);
  TacComboListWnd* first = h->ListSW;
  win::SendMessageW(cb, forms::CB_SHOWDROPDOWN, win::TRUE, 0);
  Pump();
  EXPECT_EQ(h->ListSW, first);    // made once
  EXPECT_TRUE(h->ListSW->Shown);  // the list's tracking reaches the handler now
  win::SendMessageW(cb, forms::CB_SHOWDROPDOWN, win::FALSE, 0);
  Pump();
  EXPECT_FALSE(h->ListSW->Shown);

  win::SendMessageW(cb, SM_ALPHACMD, AlphaCmdWParam(skcSkinRemoved), reinterpret_cast<win::LPARAM>(manager));
  EXPECT_EQ(h->ListSW, nullptr);
  EXPECT_EQ(h->FListHandle, nullptr);
  EXPECT_EQ(GetWndHandler(list), nullptr);
  const auto style = static_cast<win::DWORD>(win::GetWindowLongW(list, win::GWL_STYLE));
  EXPECT_TRUE(style & win::WS_BORDER);
  EXPECT_FALSE(style & win::WS_THICKFRAME);
}

TEST_F(ComboWndTest, SimpleListIsNotWidened) {
  StartSkin();
  win::HWND cb = win::CreateWindowExW(0, u"ComboBox", u"", win::WS_CHILD | win::WS_VISIBLE | acCbsSimple, 10, 10, 120,
                                      120, form->Handle(), nullptr, nullptr, nullptr);
  AddItems(cb, 3);
  TacComboBoxWnd* h = Attach(cb);
  Repaint(cb);
  Pump();
  ASSERT_NE(h->ListSW, nullptr);  // a simple box's list asks for colours as soon as it paints
  EXPECT_TRUE(h->ListSW->SimplyBox);
  EXPECT_EQ(WindowWidth(h->FListHandle), 120);
}

// Where a simple combo box reaches below its list, the list's frame paint shows there what lies behind the combo
// box: its parent's picture at the combo box's place.
TEST_F(ComboWndTest, BelowASimpleListShowsTheParentsPictureAtTheComboBoxsPlace) {
  StartSkin();
  auto* parent = new controltest::ImageParent(form);
  parent->SetParent(form);
  parent->SetBounds(0, 0, 200, 180);
  std::unique_ptr<forms::TBitmap> image(FilledBitmap(200, 180, 0));
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 200; ++x) SetPixel32(image.get(), x, y, 0xFF000000u | (x << 16) | (y << 8) | 0x40);
  parent->image = image.get();
  win::HWND cb = win::CreateWindowExW(0, u"ComboBox", u"", win::WS_CHILD | win::WS_VISIBLE | acCbsSimple, 30, 20, 120,
                                      120, parent->Handle(), nullptr, nullptr, nullptr);
  AddItems(cb, 3);
  TacComboBoxWnd* h = Attach(cb);
  Repaint(cb);
  ASSERT_NE(h->ListSW, nullptr);
  win::HWND list = h->FListHandle;
  win::RECT lr{}, cr{};
  win::GetWindowRect(list, &lr);
  win::GetWindowRect(cb, &cr);
  // The list ends 20 pixels above the combo box's bottom.
  win::SetWindowPos(list, nullptr, 0, 0, lr.right - lr.left, cr.bottom - 20 - lr.top,
                    win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  win::SendMessageW(list, win::WM_NCPAINT, 1, 0);
  for (const win::POINT p : {win::POINT{5, 105}, win::POINT{60, 110}, win::POINT{115, 119}})
    EXPECT_EQ(WindowPixel(cb, p.x, p.y), GetPixel32(image.get(), 30 + p.x, 20 + p.y) & 0xFFFFFF) << p.x << "," << p.y;
  win::DestroyWindow(cb);
  parent->image = nullptr;  // the picture goes with the test
}

TEST_F(ComboWndTest, StandardLookWhileTheManagerIsOff) {
  StartSkin();
  win::HWND plain = MakeCombo(acCbsDropDownList, 10);
  win::HWND handled = MakeCombo(acCbsDropDownList, 60);
  AddItems(plain, 3);
  AddItems(handled, 3);
  Attach(handled);
  manager->SetActive(false);
  Pump();
  Repaint(plain);
  Repaint(handled);
  int differ = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 120; ++x)
      if (WindowPixel(plain, x, y) != WindowPixel(handled, x, y)) ++differ;
  EXPECT_EQ(differ, 0);
}

TEST_F(ComboWndTest, OwnListBoxGetsAScrollHandlerAndKeepsTheControlsColours) {
  StartSkin();
  auto* combo = new forms::TComboBox(form);
  combo->SetParent(form);
  combo->SetBounds(10, 10, 120, 24);
  combo->SetStyle(forms::TComboBoxStyle::csDropDownList);
  combo->HandleNeeded();
  TacWWComboBoxWnd* h = Attach<TacWWComboBoxWnd>(combo->Handle(), combo);
  EXPECT_TRUE(h->FShowButton);
  TRect r{};
  h->ButtonRect(r);
  EXPECT_EQ(r.right - r.left, win::GetSystemMetrics(win::SM_CXVSCROLL));
  EXPECT_EQ(r.left, 120 - r.right + r.left - 2);

  // A list box of the control's own announces itself to its parent.
  auto* lb = new forms::TListBox(combo);
  lb->SetParent(combo);
  lb->SetBounds(0, 24, 120, 60);
  lb->HandleNeeded();
  ASSERT_NE(h->ListBoxSW, nullptr);
  EXPECT_EQ(h->ListBox, lb);
  EXPECT_EQ(h->ListBoxSkinData->SkinSection(), u"EDIT");
  EXPECT_EQ(GetWndHandler(lb->Handle()), h->ListBoxSW);

  // Announced again: fresh data and handler, the old ones let go.
  win::SendMessageW(combo->Handle(), win::WM_PARENTNOTIFY, win::WM_CREATE, reinterpret_cast<win::LPARAM>(lb->Handle()));
  ASSERT_NE(h->ListBoxSW, nullptr);
  EXPECT_EQ(GetWndHandler(lb->Handle()), h->ListBoxSW);

  // The list box's colour request reaches the control untouched.
  win::HDC dc = win::GetDC(lb->Handle());
  win::SendMessageW(combo->Handle(), forms::WM_CTLCOLORLISTBOX, reinterpret_cast<win::WPARAM>(dc),
                    reinterpret_cast<win::LPARAM>(lb->Handle()));
  win::ReleaseDC(lb->Handle(), dc);
  EXPECT_EQ(h->ListSW, nullptr);
  EXPECT_EQ(h->FListHandle, nullptr);
}

}  // namespace
