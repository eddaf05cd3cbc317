#pragma once
// Fixture of the skinned-control tests: the engine's generated test skin, with sections the controls need given
// plain colours, loaded by a manager; a shown form to place the controls on; and pixel reads of painted bitmaps. Header
// only: a test using it links the engine's test skin and manager fixture (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/forms.h"
#include "platform/forms/graphics.h"
#include "platform/forms/imglist.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

namespace controltest {

// Colours (TColor, 0xBBGGRR) of the sections the fixture's skin adds or recolours.
constexpr forms::TColor kPanelColor = 0x00C0C0;      // "PANEL"
constexpr forms::TColor kPanelLowColor = 0x0000C0;   // "PANEL_LOW"
constexpr forms::TColor kGroupBoxColor = 0xC00000;   // "GROUPBOX"
constexpr forms::TColor kStatusBarColor = 0x40A040;  // "STATUSBAR"
constexpr forms::TColor kStatusFontColor = 0x000000;

class SkinnedForm : public managertest::ManagerTest {
 protected:
  // Active: the manager loads and activates the skin; otherwise no manager exists.
  void Start(bool Active, const std::string& ExtraOptions = "");
  // The manager loads and activates Skin (which must take), then the form is shown.
  void StartWith(const testskin::Skin& Skin);
  // The colour (TColor, alpha dropped) of a pixel of a 32-bit bitmap.
  static forms::TColor Pixel(forms::TBitmap* Bmp, int X, int Y);
  // A 32-bit bitmap filled with one colour.
  static forms::TBitmap* FilledBitmap(int W, int H, forms::TColor Color);
  // How many pixels of R differ from the colour.
  static int Differing(forms::TBitmap* Bmp, const forms::TRect& R, forms::TColor C);

  skin::TsSkinManager* manager = nullptr;
  forms::TForm* form = nullptr;

 private:
  void ShowForm();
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

// An image list owned by Owner of N blank images of Size x Size.
inline forms::TCustomImageList* BlankImages(rtl::TComponent* Owner, int N, int Size) {
  auto* list = new forms::TCustomImageList(Size, Size, Owner);
  for (int i = 0; i < N; ++i) {
    std::unique_ptr<forms::TBitmap> bmp(new forms::TBitmap);
    bmp->SetSize(Size, Size);
    list->Add(bmp.get(), nullptr);
  }
  return list;
}
// An image list owned by Owner of one 16 x 16 image: a red square (4..12) on white, so that a pixel at its centre
// shows whether a glyph is painted grey or in colour (the glyph painter keys out the colour of the top-left pixel).
inline forms::TCustomImageList* RedSquareImages(rtl::TComponent* Owner) {
  auto* list = new forms::TCustomImageList(16, 16, Owner);
  std::unique_ptr<forms::TBitmap> red(new forms::TBitmap);
  red->SetSize(16, 16);
  red->Canvas()->Brush()->SetColor(forms::clWhite);
  red->Canvas()->FillRect({0, 0, 16, 16});
  red->Canvas()->Brush()->SetColor(forms::clRed);
  red->Canvas()->FillRect({4, 4, 12, 12});
  list->Add(red.get(), nullptr);
  return list;
}
// An owner-drawn button asked by the platform (CN_DRAWITEM) to draw itself over the whole of Target in ItemState.
inline void DrawItem(forms::TWinControl* Button, forms::TBitmap* Target, win::UINT ItemState) {
  win::DRAWITEMSTRUCT di{};
  di.CtlType = win::ODT_BUTTON;
  di.hwndItem = Button->Handle();
  di.hDC = Target->Canvas()->Handle();
  di.rcItem = {0, 0, Button->Width(), Button->Height()};
  di.itemState = ItemState;
  Button->Perform(forms::CN_DRAWITEM, 0, reinterpret_cast<win::LPARAM>(&di));
}

// A skinned button (push or bitmap) of the test skin without a caption: its own colour, once CustomColor is set,
// replaces the section's colour in the face, and the border stays the skin's.
template <class Button>
void CheckOwnColourReplacesTheSectionsColour(Button* b) {
  const auto CachePixel = [](Button* b, int x, int y) {
    return skin::GetPixel32(b->SkinData()->CacheBmp(), x, y) & 0xFFFFFF;
  };
  b->SetCaption(u"");
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(CachePixel(b, 37, 12), 0xE0E0E0u);
  b->SkinData()->SetCustomColor(true);
  b->SetColor(0x3366AA);
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(CachePixel(b, 37, 12), 0xAA6633u) << std::hex << CachePixel(b, 37, 12);
  EXPECT_EQ(CachePixel(b, 30, 1), testskin::MasterPixel(1, 17) & 0xFFFFFF) << "the border as before";
}
// A graphic child that counts its paints: the container it is on paints it with each copy of its picture.
class CountedChild : public forms::TGraphicControl {
 public:
  using forms::TGraphicControl::TGraphicControl;
  int paints = 0;

 protected:
  void Paint() override { ++paints; }
};

// A parent that answers the background query with an image of its own, as a skinned form does with its cache.
class ImageParent : public forms::TWinControl {
 public:
  using forms::TWinControl::TWinControl;
  forms::TBitmap* image = nullptr;
  void WndProc(forms::TMessage& M) override {
    if (M.Msg == skin::SM_ALPHACMD && skin::AlphaCmdOf(M) == skin::skcGetBackground && M.LParam) {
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
    s.options =
        detail::Replace(s.options, "[PANEL]\r\nCOLOR=13421772\r\nPATTERN=!Panel.png!1!0!1\r\nIMAGEPERCENT=100\r\n",
                        "[PANEL]\r\nCOLOR=" + detail::Decimal(kPanelColor) + "\r\n");
    s.options = detail::Replace(s.options, "[PANEL_LOW]\r\nPARENTCLASS=PANEL\r\n",
                                "[PANEL_LOW]\r\nCOLOR=" + detail::Decimal(kPanelLowColor) + "\r\n");
    s.options += "[GROUPBOX]\r\nCOLOR=" + detail::Decimal(kGroupBoxColor) +
                 "\r\n[STATUSBAR]\r\nCOLOR=" + detail::Decimal(kStatusBarColor) +
                 "\r\nFONTCOLOR=" + detail::Decimal(kStatusFontColor) + "\r\n" + ExtraOptions;
    StartWith(s);
    return;
  }
  ShowForm();
}

inline void SkinnedForm::StartWith(const testskin::Skin& Skin) {
  manager = NewManagerWith(Skin);
  ASSERT_TRUE(manager->IsActive());
  ShowForm();
}

inline void SkinnedForm::ShowForm() {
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

inline int SkinnedForm::Differing(forms::TBitmap* Bmp, const forms::TRect& R, forms::TColor C) {
  int n = 0;
  for (int y = R.top; y < R.bottom; ++y)
    for (int x = R.left; x < R.right; ++x) n += Pixel(Bmp, x, y) != C;
  return n;
}

}  // namespace controltest
