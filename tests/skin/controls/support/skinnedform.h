#pragma once
// Fixture of the skinned-control tests: the engine's generated test skin, with sections the controls need given
// plain colours, loaded by a manager; a shown form to place the controls on; and pixel reads of painted bitmaps. Header
// only: a test using it links the engine's test skin and manager fixture (see CMakeLists.txt).
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"
#include "platform/forms/graphics.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

namespace controltest {

// Colours (TColor, 0xBBGGRR) of the sections the fixture's skin adds or recolours.
constexpr forms::TColor kPanelColor = 0x00C0C0;     // "PANEL"
constexpr forms::TColor kPanelLowColor = 0x0000C0;  // "PANEL_LOW"
constexpr forms::TColor kGroupBoxColor = 0xC00000;  // "GROUPBOX"
constexpr forms::TColor kStatusBarColor = 0x40A040; // "STATUSBAR"
constexpr forms::TColor kStatusFontColor = 0x000000;

class SkinnedForm : public managertest::ManagerTest {
 protected:
  // Active: the manager loads and activates the skin; otherwise no manager exists.
  void Start(bool Active, const std::string& ExtraOptions = "");
  // The colour (TColor, alpha dropped) of a pixel of a 32-bit bitmap.
  static forms::TColor Pixel(forms::TBitmap* Bmp, int X, int Y);
  // A 32-bit bitmap filled with one colour.
  static forms::TBitmap* FilledBitmap(int W, int H, forms::TColor Color);

  skin::TsSkinManager* manager = nullptr;
  forms::TForm* form = nullptr;
};

// 0xRRGGBB of a COLORREF, and of a pixel of a window's client area as painted on the screen.
inline std::uint32_t Rgb(win::COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline std::uint32_t ClientPixel(win::HWND h, int x, int y) {
  win::HDC dc = win::GetDC(h);
  const win::COLORREF c = win::GetPixel(dc, x, y);
  win::ReleaseDC(h, dc);
  return Rgb(c);
}
// 0xRRGGBB of a pixel of a window, frame included.
inline std::uint32_t WindowPixel(win::HWND h, int x, int y) {
  win::HDC dc = win::GetWindowDC(h);
  const win::COLORREF c = win::GetPixel(dc, x, y);
  win::ReleaseDC(h, dc);
  return Rgb(c);
}

// A parent that answers the background query with an image of its own, as a skinned form does with its cache.
class ImageParent : public forms::TWinControl {
 public:
  using forms::TWinControl::TWinControl;
  forms::TBitmap* image = nullptr;
  void WndProc(forms::TMessage& M) override {
    if (M.Msg == skin::SM_ALPHACMD && (M.WParam >> 16) == skin::skcGetBackground && M.LParam) {
      auto* q = reinterpret_cast<skin::TacBackgroundQuery*>(M.LParam);
      q->AnswerType = 2;
      q->Bmp = image;
      q->X = q->Y = 0;
      return;
    }
    forms::TWinControl::WndProc(M);
  }
};

namespace detail {
inline std::string Replace(std::string s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}
inline std::string Decimal(forms::TColor c) { return std::to_string(static_cast<long>(c)); }
}  // namespace detail

inline void SkinnedForm::Start(bool Active, const std::string& ExtraOptions) {
  if (Active) {
    testskin::Skin s = testskin::StandardSkin();
    s.options = detail::Replace(s.options, "[PANEL]\r\nCOLOR=13421772\r\nPATTERN=!Panel.png!1!0!1\r\nIMAGEPERCENT=100\r\n",
                        "[PANEL]\r\nCOLOR=" + detail::Decimal(kPanelColor) + "\r\n");
    s.options = detail::Replace(s.options, "[PANEL_LOW]\r\nPARENTCLASS=PANEL\r\n",
                        "[PANEL_LOW]\r\nCOLOR=" + detail::Decimal(kPanelLowColor) + "\r\n");
    s.options += "[GROUPBOX]\r\nCOLOR=" + detail::Decimal(kGroupBoxColor) + "\r\n[STATUSBAR]\r\nCOLOR=" +
                 detail::Decimal(kStatusBarColor) + "\r\nFONTCOLOR=" + detail::Decimal(kStatusFontColor) + "\r\n" + ExtraOptions;
    const std::u16string dir = TempFolder();
    testskin::WriteFolder(s, rtl::StringToUtf8(dir), "Std");
    manager = NewManager();
    manager->SetSkinDirectory(dir);
    manager->SetSkinName(u"Std");
    ASSERT_TRUE(manager->IsActive());
  }
  form = new forms::TForm(forms::Application);
  form->SetBounds(0, 0, 300, 200);
  form->Show();
}

inline forms::TColor SkinnedForm::Pixel(forms::TBitmap* Bmp, int X, int Y) {
  return static_cast<forms::TColor>(win::GetPixel(Bmp->Canvas()->Handle(), X, Y)) & 0xFFFFFF;
}

inline forms::TBitmap* SkinnedForm::FilledBitmap(int W, int H, forms::TColor Color) {
  forms::TBitmap* b = skin::NewBitmap32(W, H);
  win::HBRUSH br = win::CreateSolidBrush(static_cast<win::COLORREF>(Color));
  win::RECT r{0, 0, W, H};
  win::FillRect(b->Canvas()->Handle(), &r, br);
  win::DeleteObject(br);
  return b;
}

}  // namespace controltest
