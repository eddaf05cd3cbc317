#pragma once
// Fixture of the form-skinning tests: the engine's generated test skin with a form frame whose corner pixels are
// see-through, a two-state title section and caption-button glyphs, loaded by a manager; forms shown on the
// headless display; and pixel reads of the form image. Header only: a test using it links the engine's test skin
// and manager fixture (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sSkinManager.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/handlers/acScrollBar.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/platform/forms/support/inject.h"
#include "tests/skin/engine/support/test_skin.h"

namespace formtest {

// Colours as 0xRRGGBB (the way pixels are read back).
constexpr std::uint32_t kTitleActive = 0x3366CC, kTitleInactive = 0x999999;
// The close glyph is the master bitmap's three 10 x 10 tab frames: one colour per state.
inline std::uint32_t CloseGlyphColor(int State) { return testskin::MasterPixel(64 + 10 * State + 5, 21); }
// The maximise and minimise glyphs are its 16 x 16 check box square; the help glyph is the button's three 20 x 20
// frames, whose corner pixels are see-through.
inline std::uint32_t SquareGlyphColor() { return testskin::MasterPixel(8, 8); }

inline std::string Replace(std::string s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

inline std::string Bgr(std::uint32_t rgb) {  // a TColor in decimal, as the skin options write colours
  const std::uint32_t c = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  return std::to_string(c);
}

// Extended borders whose shadow template is the master bitmap's 30 x 10 image of three 10-pixel colour columns,
// with 5 and 15 pixels at the left and right and 3 above and below; the frame starts right inside the shadow.
inline const std::string kColumnsExBorder =
    "FORMOFFSET=0\r\nEXBORDER=^0064^0016^0094^0026^0005^0003^0015^0003^1^0^01\r\n";

// Expects the outer pixel of each cut-round frame corner of an image made with kColumnsExBorder (shadow Sh around
// the frame) to show the template's own pixel at its place, counted from the template's matching corner; with
// TopFilled false the top corners must not.
inline void ExpectCornersShowTheColumnsTemplate(forms::TBitmap* Image, const win::RECT& Sh, bool TopFilled = true) {
  const int W = Image->Width(), H = Image->Height();
  for (const bool right : {false, true})
    for (const bool bottom : {false, true}) {
      SCOPED_TRACE(right * 2 + bottom);
      const int x = right ? W - Sh.right - 1 : Sh.left, y = bottom ? H - Sh.bottom - 1 : Sh.top;
      const int tx = right ? 30 - Sh.right - 1 : Sh.left, ty = bottom ? 10 - Sh.bottom - 1 : Sh.top;
      const std::uint32_t shown = skin::GetPixel32(Image, x, y) & 0xFFFFFF,
                          own = testskin::MasterPixel(64 + tx, 16 + ty);
      if (bottom || TopFilled)
        EXPECT_EQ(shown, own);
      else
        EXPECT_NE(shown, own);
    }
}

class FormTest : public managertest::ManagerTest {
 protected:
  // Active: the manager loads and activates the skin; otherwise no manager exists. Metrics: the skin's global
  // metric lines in place of its title height line; Sections: more sections of the skin's options.
  void StartSkin(bool Active, const std::string& Metrics = "TITLEHEIGHT=24\r\n", const std::string& Sections = "") {
    if (!Active) return;
    testskin::Skin s = testskin::StandardSkin();
    s.options = Replace(s.options, "TITLEHEIGHT=24\r\n",
                        Metrics +
                            "BICONCLOSE=@0064@0016@0094@0026@3@0\r\n"
                            "BICONMAX=@0000@0000@0016@0016@1@0\r\n"
                            "BICONMIN=@0000@0000@0016@0016@1@0\r\n"
                            "BICONHELP=@0000@0016@0060@0036@3@0\r\n"
                            "GRIPIMAGE=@0000@0000@0016@0016@1@0\r\n");
    s.options = Replace(s.options, "[FORM]\r\nCOLOR=15790320\r\nFONTCOLOR=0\r\nSTATES=1\r\nPATTERN=FORMBG.BMP\r\n",
                        "[FORM]\r\nCOLOR=15790320\r\nFONTCOLOR=0\r\nSTATES=1\r\n"
                        "BORDERSMASK=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n");
    s.options += "[FORMTITLE]\r\nSTATES=2\r\nCOLOR=" + Bgr(kTitleInactive) + "\r\nHOTCOLOR=" + Bgr(kTitleActive) +
                 "\r\nFONTCOLOR=0\r\nHOTFONTCOLOR=16777215\r\n" + Sections;
    manager = NewManagerWith(s, "Forms");
    ASSERT_TRUE(manager->IsActive());
  }
  // The skin with a 40-pixel title and 10-pixel borders, drawn by border windows (extended borders on).
  void StartBorderedSkin() {
    StartSkin(true, "TITLEHEIGHT=40\r\nBORDERWIDTH=10\r\n");
    manager->SetExtendedBorders(true);
  }

  forms::TForm* NewForm(forms::TFormBorderStyle Style = forms::TFormBorderStyle::bsSizeable, int W = 300, int H = 200) {
    auto* f = new forms::TForm(forms::Application);
    f->AfterConstruction();
    f->SetBorderStyle(Style);
    f->SetBounds(40, 30, W, H);
    f->SetCaption(u"Form");
    f->Show();
    Pump();
    return f;
  }

  static skin::TsSkinProvider* Attach(forms::TForm* Form) {
    auto* p = new skin::TsSkinProvider(Form);
    p->AfterConstruction();
    return p;
  }

  // Presses the left button at (X, Y) on the screen and, once the move loop has waited Wait ms, calls During and
  // drops the mouse DX pixels right and DY down; the loop runs Run ms in all.
  void Drag(int X, int Y, int DX, int DY, unsigned Wait, unsigned Run, const std::function<void()>& During) {
    win::HWND timer = nullptr;
    timer = forms::AllocateHWnd([&](forms::TMessage& m) {
      if (m.Msg != win::WM_TIMER) return;
      win::KillTimer(timer, 1);
      During();
      formstest::InjectMouse(display::EventKind::MouseMove, X + DX, Y + DY);
      formstest::InjectMouse(display::EventKind::ButtonUp, X + DX, Y + DY);
    });
    win::SetTimer(timer, 1, Wait, nullptr);
    formstest::InjectMouse(display::EventKind::MouseMove, X, Y);
    formstest::InjectMouse(display::EventKind::ButtonDown, X, Y);
    RunFor(Run);
    win::KillTimer(timer, 1);
    forms::DeallocateHWnd(timer);
  }

  // The first row, down column X of the screen, where the border window's caption is hit and that window is the one
  // there; the window's bottom when there is none.
  static int BorderCaptionRow(skin::TacBorderForm* Border, int X) {
    const win::HWND wnd = Border->AForm->Handle();
    win::RECT b{};
    win::GetWindowRect(wnd, &b);
    int y = b.top;
    for (forms::TMessage m{win::WM_NCHITTEST, 0, 0, 0}; y < b.bottom; ++y) {
      m.LParam = static_cast<win::LPARAM>(static_cast<std::uint16_t>(X) | (static_cast<std::uint32_t>(y) << 16));
      if (Border->Ex_WMNCHitTest(m) == win::HTCAPTION && win::WindowFromPoint(win::POINT{X, y}) == wnd) break;
    }
    return y;
  }

  // Shows both scroll bars of a skinned form (Horz false: only the vertical one), which get their skinned handler
  // with the form's activation; the screen square between the bars' ends, empty without both.
  win::RECT ShowScrollBars(skin::TsSkinProvider* P, bool Horz = true) {
    const win::HWND h = P->Form()->Handle();
    win::SCROLLINFO si{};
    si.fMask = win::SIF_ALL;
    si.nMax = 999;
    si.nPage = 10;
    for (int bar : {win::SB_HORZ, win::SB_VERT}) win::SetScrollInfo(h, bar, &si, win::TRUE);
    win::ShowScrollBar(h, win::SB_HORZ, Horz ? win::TRUE : win::FALSE);
    win::ShowScrollBar(h, win::SB_VERT, win::TRUE);
    win::SendMessageW(h, win::WM_ACTIVATE, win::WA_ACTIVE, 0);
    Pump();
    if (!P->ListSW || !Horz) return win::RECT{};
    skin::TRect hr{}, vr{};
    P->ListSW->HorzBarRect(h, hr);
    P->ListSW->VertBarRect(h, vr);
    return win::RECT{vr.left, hr.top, vr.right, hr.bottom};
  }

  // A pixel of a 32-bit bitmap as 0xRRGGBB.
  static std::uint32_t Pixel(forms::TBitmap* Bmp, int X, int Y) { return skin::GetPixel32(Bmp, X, Y) & 0xFFFFFF; }

  // The states of menu items, one letter each: 'e' shown and enabled, 'g' shown grey, '-' hidden.
  static std::string ItemStates(const std::vector<forms::TMenuItem*>& Items) {
    std::string out;
    for (forms::TMenuItem* i : Items) out += !i->Visible() ? '-' : i->Enabled() ? 'e' : 'g';
    return out;
  }

  skin::TsSkinManager* manager = nullptr;
};

}  // namespace formtest
