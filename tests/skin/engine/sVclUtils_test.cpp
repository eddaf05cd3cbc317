// Window routines of the skin library, the cache, corner, filter and transparency routines of the skin data, the
// output window with the window-change cross-fade, and the hide animations.
#include "skin/engine/sVclUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/containers.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "platform/win/host.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"
#include "tests/skin/engine/support/animfixture.h"

using namespace skin;
using animtest::AnimTest;
using animtest::FaceControl;
using P = TacPaletteColors;

namespace {

class VclUtils : public AnimTest {};

// ---- Colours ----------------------------------------------------------------------------------------------------
TEST_F(VclUtils, ColoursWithoutAManagerAreSystemOrPlainValues) {
  struct Case {
    TColor color;
    TColor expected;
  } cases[] = {
      {0x123456, 0x123456},
      {forms::clBtnFace, static_cast<TColor>(forms::ColorToRGB(forms::clBtnFace))},
      {forms::clWindow, static_cast<TColor>(forms::ColorToRGB(forms::clWindow))},
      {static_cast<TColor>(0xFF00A5D7u), 0x00A5D7},  // a palette value: its low 24 bits
      {static_cast<TColor>(0xFF000064u), static_cast<TColor>(forms::ColorToRGB(static_cast<TColor>(0xFF000064u)))},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveSkinColor(c.color, nullptr), c.expected) << std::hex << c.color;
}

TEST_F(VclUtils, ColoursUnderAnActiveSkinComeFromItsPaletteAndSections) {
  TsSkinManager* m = SkinnedManager();
  ASSERT_TRUE(m->IsActive());
  const TColor main = m->PaletteColor(P::pcMainColor);
  struct Case {
    TColor color;
    TColor expected;
  } cases[] = {
      {forms::clBtnFace, main},
      {forms::clActiveCaption, main},  // the skin has no title section
      {forms::clWindow, m->PaletteColor(P::pcEditBG)},
      {forms::clHighlightText, m->PaletteColor(P::pcSelectionText_Focused)},
      {forms::clInfoBk, 14745599},   // the hint section's colour
      {forms::clInfoText, 4210752},  // and its font colour
      {forms::clBtnShadow, static_cast<TColor>(MixColorsWeighted(static_cast<std::uint32_t>(main), 0, 180))},
      {static_cast<TColor>(0xFF0000B4u), m->PaletteColor(P::pcBtnRedText)},
      {static_cast<TColor>(0xFFC9FFD2u), m->PaletteColor(P::pcEditBG_Ok)},
      {0x123456, 0x123456},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveSkinColor(c.color, m), c.expected) << std::hex << c.color;
  EXPECT_EQ(ImageListServices().ResolveColor(forms::clBtnFace), main) << "image lists resolve colours the same way";
}

// ---- Windows, areas and densities ---------------------------------------------------------------------------------
TEST_F(VclUtils, ClassNamesAreCutTo127Characters) {
  const std::u16string name(150, u'K');
  win::WNDCLASSW wc{};
  wc.lpfnWndProc = win::DefWindowProcW;
  wc.lpszClassName = name.c_str();
  ASSERT_NE(win::RegisterClassW(&wc), 0);
  win::HWND w =
      win::CreateWindowExW(0, name.c_str(), u"", win::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetWindowClassName(w), name.substr(0, 127));
  win::SetWindowTextW(w, u"Some text");
  EXPECT_EQ(GetWindowTextString(w), u"Some text");
  win::DestroyWindow(w);
}

TEST_F(VclUtils, WorkAreaAtAPointOutsideEveryMonitorIsEmpty) {
  display::Headless().SetScreenSize(1024, 768);
  display::Headless().SetWorkArea(win::RECT{0, 0, 1024, 740});
  EXPECT_EQ(GetWorkAreaAtPoint(TPoint{100, 100}), (TRect{0, 0, 1024, 740}));
  EXPECT_EQ(GetWorkAreaAtPoint(TPoint{-5000, -5000}), TRect{});
  EXPECT_EQ(GetWorkAreaAtPoint(TPoint{100, 750}), TRect{}) << "on the monitor but below its work area";
}

TEST_F(VclUtils, DensitiesWithoutAPerMonitorEntryPointAre96) {
  forms::TShape orphan(nullptr);
  EXPECT_EQ(GetControlPPI(&orphan), 96);
  FaceControl* c = ControlOnForm(u"BUTTON", TRect{10, 10, 50, 30});
  EXPECT_EQ(GetControlPPI(c), 96);
  EXPECT_EQ(GetWindowPPI(c->Handle()), 96);
  EXPECT_EQ(forms::ScreenPixelsPerInch(), 96);
}

TEST_F(VclUtils, WindowedControlsAreToldApartByClassAsDynamicCastDoes) {
  forms::TShape shape(nullptr);
  forms::TLabel label(nullptr);
  forms::TPanel panel(nullptr);
  FaceControl* face = ControlOnForm(u"BUTTON", TRect{10, 10, 50, 30});
  forms::TControl* controls[] = {&shape, &panel, &label, face};
  for (int round = 0; round < 2; ++round)  // the second time from what was kept of each class
    for (forms::TControl* c : controls)
      EXPECT_EQ(WinControlOf(c), dynamic_cast<forms::TWinControl*>(c))
          << rtl::StringToUtf8(c->ClassName()) << ", round " << round;
  EXPECT_EQ(WinControlOf(nullptr), nullptr);
}

TEST_F(VclUtils, DrawTextFlagsFollowAlignmentAndReadingOrder) {
  forms::TShape c(nullptr);
  const std::uint32_t base = win::DT_VCENTER | win::DT_EXPANDTABS;
  using A = forms::TAlignment;
  EXPECT_EQ(GetDrawTextFlags(&c, A::taLeftJustify), base | win::DT_LEFT);
  EXPECT_EQ(GetDrawTextFlags(&c, A::taCenter), base | win::DT_CENTER);
  EXPECT_EQ(GetDrawTextFlags(&c, A::taRightJustify), base | win::DT_RIGHT);
  c.SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
  EXPECT_EQ(GetDrawTextFlags(&c, A::taLeftJustify), base | win::DT_RIGHT | win::DT_RTLREADING);
  EXPECT_EQ(GetDrawTextFlags(&c, A::taRightJustify), base | win::DT_LEFT | win::DT_RTLREADING);
}

TEST_F(VclUtils, AlignedChildSizesCountVisibleChildrenOfTheSameAlignment) {
  forms::TForm form(nullptr);
  forms::TPanel box(&form);
  box.SetParent(&form);
  box.SetAlign(forms::TAlign::alTop);
  auto child = [&](forms::TControl* c, forms::TAlign a, int size, bool visible) {
    c->SetParent(&box);
    c->SetBounds(0, 0, size, size);
    c->SetAlign(a);
    c->SetVisible(visible);
  };
  forms::TPanel a(&form), b(&form), left(&form), hidden(&form);
  forms::TShape graphic(&form);
  child(&a, forms::TAlign::alTop, 10, true);
  child(&b, forms::TAlign::alTop, 20, true);
  child(&left, forms::TAlign::alLeft, 5, true);
  child(&hidden, forms::TAlign::alTop, 7, false);
  child(&graphic, forms::TAlign::alTop, 3, true);
  EXPECT_EQ(SumAlignedChildSizes(&box, false), 30);
  EXPECT_EQ(SumAlignedChildSizes(&box, true), 33);
}

TEST_F(VclUtils, HintTextsStayInsideTheWorkArea) {
  display::Headless().SetScreenSize(1024, 768);
  display::Headless().SetWorkArea(win::RECT{0, 0, 1024, 740});
  EXPECT_EQ(ShowHintText(u"", TPoint{10, 10}), nullptr);
  forms::THintWindow* hint = ShowHintText(u"Hint text", TPoint{100, 100});
  ASSERT_NE(hint, nullptr);
  TRect r{};
  win::GetWindowRect(hint->Handle(), &r);
  EXPECT_EQ(r.left, 108);
  EXPECT_EQ(r.top, 116);
  EXPECT_TRUE(win::IsWindowVisible(hint->Handle()));
  hint->Free();
  hint = ShowHintText(u"Hint text", TPoint{1020, 735});
  win::GetWindowRect(hint->Handle(), &r);
  EXPECT_LE(r.right, 1024);
  EXPECT_LE(r.bottom, 740 + 4) << "moved back inside, then made 4 pixels higher";
  EXPECT_LT(r.left, 1020);
  hint->Free();
}

TEST_F(VclUtils, FontsDifferFromTheParentsInStyleSizeNameOrAskedColour) {
  forms::TForm form(nullptr);
  forms::TPanel c(&form);
  c.SetParent(&form);
  forms::TFont f;
  f.Assign(form.Font());
  EXPECT_FALSE(FontDiffersFromParent(&c, &f, true));
  f.SetColor(0x0000FF);
  EXPECT_TRUE(FontDiffersFromParent(&c, &f, true));
  EXPECT_FALSE(FontDiffersFromParent(&c, &f, false)) << "without CheckColor the control's own font colour counts";
  f.Assign(form.Font());
  f.SetSize(f.Size() + 2);
  EXPECT_TRUE(FontDiffersFromParent(&c, &f, false));
  f.Assign(form.Font());
  f.SetName(u"Another Font");
  EXPECT_TRUE(FontDiffersFromParent(&c, &f, false));
  forms::TPanel orphan(nullptr);
  forms::TFont fresh;
  EXPECT_FALSE(FontDiffersFromParent(&orphan, &fresh, true)) << "compared with a fresh font";
}

// ---- Graphic children -------------------------------------------------------------------------------------------
// A container that records the library commands it gets.
class Recorder : public forms::TCustomControl {
 public:
  using forms::TCustomControl::TCustomControl;
  void WndProc(forms::TMessage& m) override {
    if (m.Msg == SM_ALPHACMD) codes.push_back(AlphaCmdOf(m));
    forms::TCustomControl::WndProc(m);
  }
  std::vector<int> codes;
};

// A graphic control painting a red square at (2, 2, 8, 8) and counting its paints.
class RedSquare : public forms::TGraphicControl {
 public:
  using forms::TGraphicControl::TGraphicControl;
  void WndProc(forms::TMessage& m) override {
    if (m.Msg == win::WM_PAINT && m.WParam) {
      ++paints;
      FillRectWithColor(reinterpret_cast<win::HDC>(m.WParam), TRect{2, 2, 8, 8}, 0x0000FF);
      return;
    }
    forms::TGraphicControl::WndProc(m);
  }
  int paints = 0;
};

TEST_F(VclUtils, GraphicChildrenArePaintedOverTheContainersBackground) {
  forms::TForm form(nullptr);
  Recorder box(&form);
  box.SetParent(&form);
  box.SetBounds(0, 0, 40, 40);
  box.SetColor(0x00FF00);
  RedSquare square(&form);
  square.SetParent(&box);
  square.SetBounds(10, 10, 10, 10);
  form.Show();
  Pump();

  const int before = square.paints;
  TBitmap* target = NewBitmap32(40, 40);
  FillColorRect(target, TRect{0, 0, 40, 40}, 0xFFFFFF, 0);
  win::HDC dc = target->Canvas()->Handle();
  PaintGraphicChildren(dc, &box, false, TPoint{0, 0});
  EXPECT_EQ(square.paints, before + 1);
  EXPECT_EQ(animtest::Rgb(target, 11, 11), 0x00FF00u) << "the container's colour under the child";
  EXPECT_EQ(animtest::Rgb(target, 13, 13), 0xFF0000u) << "the child's own painting";
  EXPECT_EQ(animtest::Rgb(target, 5, 5), 0xFFFFFFu) << "nothing outside the child";

  // A DC whose clip box is empty only marks the container half visible.
  box.codes.clear();
  win::HRGN empty = win::CreateRectRgn(0, 0, 0, 0);
  win::SelectClipRgn(dc, empty);
  win::DeleteObject(empty);
  PaintGraphicChildren(dc, &box, false, TPoint{0, 0});
  EXPECT_EQ(box.codes, std::vector<int>{skcSetHalfVisible});
  EXPECT_EQ(square.paints, before + 1);
  delete target;
}

// The children are painted in a bitmap over the part of the container they cover: two children apart, one of them
// over the container's edge, land at their own places in a target with an offset, and nothing between them changes.
TEST_F(VclUtils, GraphicChildrenApartAndOverTheEdgeLandAtTheirPlaces) {
  forms::TForm form(nullptr);
  Recorder box(&form);
  box.SetParent(&form);
  box.SetBounds(0, 0, 40, 40);
  box.SetColor(0x00FF00);
  RedSquare square(&form), edge(&form);
  square.SetParent(&box);
  square.SetBounds(10, 10, 10, 10);
  edge.SetParent(&box);
  edge.SetBounds(34, 30, 10, 10);  // its red square runs out of the container at the right
  form.Show();
  Pump();

  TBitmap* target = NewBitmap32(44, 44);
  FillColorRect(target, TRect{0, 0, 44, 44}, 0xFFFFFF, 0);
  PaintGraphicChildren(target->Canvas()->Handle(), &box, false, TPoint{2, 3});
  struct Case {
    int x, y;
    std::uint32_t rgb;
    const char* what;
  } cases[] = {
      {13, 14, 0x00FF00u, "under the first child"}, {15, 16, 0xFF0000u, "the first child"},
      {27, 28, 0xFFFFFFu, "between the children"},  {37, 34, 0x00FF00u, "under the child at the edge"},
      {41, 38, 0xFF0000u, "the child at the edge"}, {42, 38, 0xFFFFFFu, "beyond the container"},
  };
  for (const Case& c : cases) EXPECT_EQ(animtest::Rgb(target, c.x, c.y), c.rgb) << c.what;
  delete target;
}

// A container that answers the background question with its image (red = x, green = y of the image) placed at X, Y.
class Backdrop : public forms::TCustomControl {
 public:
  Backdrop(rtl::TComponent* AOwner, int X, int Y) : forms::TCustomControl(AOwner), x(X), y(Y) {
    image = NewBitmap32(64, 64);
    for (int row = 0; row < 64; ++row)
      for (int col = 0; col < 64; ++col)
        static_cast<std::uint32_t*>(image->ScanLine(row))[col] = 0xFF000000u | (col << 16) | (row << 8);
  }
  ~Backdrop() override { delete image; }
  void WndProc(forms::TMessage& m) override {
    if (m.Msg == SM_ALPHACMD && AlphaCmdOf(m) == skcGetBackground && m.LParam) {
      auto& q = *reinterpret_cast<TacBackgroundQuery*>(m.LParam);
      q.AnswerType = 2;
      q.Bmp = image;
      q.X = x;
      q.Y = y;
      return;
    }
    forms::TCustomControl::WndProc(m);
  }
  TBitmap* image;
  int x, y;
};

// A hidden control leaves in the bitmap what its parent shows under it.
TEST_F(VclUtils, AHiddenControlIsPaintedAsTheBackgroundItsParentGivesUnderIt) {
  const struct {
    int x, y;
    const char* what;
  } answers[] = {{0, 0, "the parent's own image"}, {6, 4, "an image the parent took from its own parent"}};
  for (const auto& a : answers) {
    forms::TForm form(nullptr);
    Backdrop box(&form, a.x, a.y);
    box.SetParent(&form);
    box.SetBounds(0, 0, 40, 40);
    RedSquare hidden(&form);
    hidden.SetParent(&box);
    hidden.SetBounds(10, 5, 8, 6);
    hidden.SetVisible(false);
    TBitmap* out = NewBitmap32(20, 20);
    PaintControlToBitmap(out, &hidden, 2, 3);
    EXPECT_EQ(animtest::Rgb(out, 2, 3), std::uint32_t((a.x + 10) << 16 | (a.y + 5) << 8)) << a.what;
    EXPECT_EQ(animtest::Rgb(out, 9, 8), std::uint32_t((a.x + 17) << 16 | (a.y + 10) << 8)) << a.what;
    delete out;
  }
}

// ---- Cache, corners, filters, transparency ----------------------------------------------------------------------------
TEST_F(VclUtils, TheCacheIsMadeOnceAndFollowsTheControlsSize) {
  SkinnedManager();
  FaceControl* c = ControlOnForm(u"BUTTON", TRect{10, 10, 50, 30});
  TBitmap* cache = c->SkinData->FCacheBmp;
  PrepareCacheBitmap(c->SkinData);
  EXPECT_EQ(c->SkinData->FCacheBmp, cache);
  EXPECT_EQ(animtest::Rgb(cache, 5, 5), 0xFF0000u) << "an unchanged size keeps the image";
  c->SetBounds(10, 10, 60, 25);
  PrepareCacheBitmap(c->SkinData);
  EXPECT_EQ(cache->Width(), 60);
  EXPECT_EQ(cache->Height(), 25);
  EXPECT_EQ(cache->PixelFormat(), forms::TPixelFormat::pf32bit);
}

TEST_F(VclUtils, TheCacheIsCopiedAroundTheChildrenThatCoverIt) {
  SkinnedManager();
  FaceControl* c = ControlOnForm(u"BUTTON", TRect{10, 10, 60, 40});
  auto* child = new forms::TPanel(c);
  child->SetParent(c);
  child->SetBounds(10, 10, 10, 10);
  auto* hidden = new forms::TPanel(c);
  hidden->SetParent(c);
  hidden->SetBounds(30, 10, 10, 10);
  hidden->Hide();
  TBitmap* target = NewBitmap32(50, 30);
  FillColorRect(target, TRect{0, 0, 50, 30}, 0xFFFFFF, 0);
  CopyCacheExcludingChildren(c, c->SkinData, TRect{0, 0, 50, 30}, TRect{0, 0, 40, 30}, target->Canvas()->Handle(),
                             false);
  EXPECT_EQ(animtest::Rgb(target, 5, 5), 0xFF0000u);
  EXPECT_EQ(animtest::Rgb(target, 15, 15), 0xFFFFFFu) << "under the child";
  EXPECT_EQ(animtest::Rgb(target, 35, 15), 0xFF0000u) << "a hidden child is painted over";
  EXPECT_EQ(animtest::Rgb(target, 45, 15), 0xFFFFFFu) << "outside the clip rectangle";

  // Of raw child windows the same.
  FillColorRect(target, TRect{0, 0, 50, 30}, 0xFFFFFF, 0);
  CopyCacheExcludingChildWnds(c->Handle(), c->SkinData, TRect{0, 0, 50, 30}, TRect{0, 0, 50, 30},
                              target->Canvas()->Handle(), false);
  EXPECT_EQ(animtest::Rgb(target, 5, 5), 0xFF0000u);
  EXPECT_EQ(animtest::Rgb(target, 15, 15), 0xFFFFFFu);
  EXPECT_EQ(animtest::Rgb(target, 35, 15), 0xFF0000u);
  delete target;
}

TEST_F(VclUtils, TheMouseIsInTheControlOnlyWhereNothingCoversIt) {
  SkinnedManager();
  FaceControl* c = ControlOnForm(u"BUTTON", TRect{10, 10, 60, 40});
  auto* child = new forms::TPanel(c);
  child->SetParent(c);
  child->SetBounds(20, 5, 10, 10);
  Pump();
  auto at = [&](int x, int y) {
    const TPoint p = c->ClientToScreen(TPoint{x, y});
    win::SetCursorPos(p.x, p.y);
    return std::pair{MouseInControlArea(c->SkinData), IsMouseOverControl(c)};
  };
  EXPECT_EQ(at(5, 5), (std::pair{true, true}));
  EXPECT_EQ(at(25, 8), (std::pair{true, true})) << "a child window of the control belongs to it";
  EXPECT_EQ(at(-3, 5), (std::pair{false, false}));
  EXPECT_EQ(at(55, 5), (std::pair{false, false}));
  c->Hide();
  EXPECT_EQ(at(5, 5), (std::pair{false, false}));
}

TEST_F(VclUtils, ImagesArePushedToWindowsMadeLayered) {
  auto* w = new TacGlowForm;
  w->SetBounds(50, 60, 20, 10);
  w->HandleNeeded();
  win::ShowWindow(w->Handle(), win::SW_SHOWNOACTIVATE);
  TBitmap* bmp = NewBitmap32(20, 10);
  FillColorRect(bmp, TRect{0, 0, 20, 10}, 0x0000FF, 255);
  const TPoint pos{70, 80};
  ShowBitmapOnLayeredWindow(w->Handle(), bmp, 200, &pos);
  EXPECT_TRUE(win::GetWindowLongW(w->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
  TRect r{};
  win::GetWindowRect(w->Handle(), &r);
  EXPECT_EQ(r, (TRect{70, 80, 90, 90}));
  EXPECT_TRUE(win::IsWindowVisible(w->Handle()));
  EXPECT_EQ(animtest::WindowRgb(w->Handle(), 3, 3), 0xFF0000u);

  EXPECT_FALSE(SetWindowLayered(w->Handle(), true, 100)) << "already layered";
  EXPECT_FALSE(SetWindowLayered(w->Handle(), false, 0));
  EXPECT_FALSE(win::GetWindowLongW(w->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
  EXPECT_TRUE(SetWindowLayered(w->Handle(), true, 100));
  std::uint8_t alpha = 0;
  ASSERT_TRUE(win::GetLayeredWindowAttributes(w->Handle(), nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, 100);
  delete bmp;
  w->Free();
}

TEST_F(VclUtils, CornersRegionLeavesOutTheTransparentCornersOfTheBorder) {
  TsSkinManager* m = SkinnedManager();
  TacSkinData* sd = m->CommonSkinData(96);
  TBitmap* bmp = NewBitmap32(100, 50);
  FillColorRect(bmp, TRect{0, 0, 100, 50}, 0x336699, 255);

  win::HRGN plain = MakeCornersRegion(m->GetSkinIndex(u"EDIT"), bmp, sd);
  ASSERT_NE(plain, nullptr);
  TRect box{};
  EXPECT_EQ(win::GetRgnBox(plain, &box), win::SIMPLEREGION);
  EXPECT_EQ(box, (TRect{0, 0, 99, 49}));
  win::DeleteObject(plain);

  win::HRGN cut = MakeCornersRegion(m->GetSkinIndex(u"BUTTON"), bmp, sd);
  ASSERT_NE(cut, nullptr);
  EXPECT_FALSE(win::PtInRegion(cut, 0, 0));
  EXPECT_TRUE(win::PtInRegion(cut, 1, 0));
  EXPECT_TRUE(win::PtInRegion(cut, 98, 48));
  win::DeleteObject(cut);
  for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 49}, {99, 49}})
    EXPECT_EQ(static_cast<const std::uint32_t*>(bmp->ScanLine(y))[x], 0u) << x << "," << y;
  EXPECT_EQ(static_cast<const std::uint32_t*>(bmp->ScanLine(0))[1], 0xFF996633u);

  EXPECT_EQ(MakeCornersRegion(m->GetSkinIndex(u"FORM"), bmp, sd), nullptr) << "no border image";
  EXPECT_EQ(MakeCornersRegion(-1, bmp, sd), nullptr);
  delete bmp;
}

TEST_F(VclUtils, ColourFiltersLimitTheSaturationAndLeaveMagentaAlone) {
  SkinnedManager();
  FaceControl* c = ControlOnForm(u"FORM", TRect{10, 10, 50, 30});
  auto filtered = [&](int Saturation, int Hue) {
    TBitmap* bmp = NewBitmap32(2, 1);
    auto* row = static_cast<std::uint32_t*>(bmp->ScanLine(0));
    row[0] = 0xFF4080C0u;
    row[1] = 0xFFFF00FFu;
    c->SkinData->FSaturation = Saturation;
    c->SkinData->FHUEOffset = Hue;
    ApplyColorFilters(bmp, c->SkinData, forms::clNone, 0);
    const std::pair<std::uint32_t, std::uint32_t> px{row[0], row[1]};
    delete bmp;
    return px;
  };
  EXPECT_EQ(filtered(0, 0), (std::pair<std::uint32_t, std::uint32_t>{0xFF4080C0u, 0xFFFF00FFu}));
  const auto full = filtered(100, 0);
  EXPECT_NE(full.first, 0xFF4080C0u);
  EXPECT_EQ(filtered(200, 0), full) << "200 % is limited like 100 %";
  EXPECT_EQ(full.second, 0xFFFF00FFu);
  EXPECT_EQ(filtered(0, 90).second, 0xFFFF00FFu);
}

TEST_F(VclUtils, ColourToneTintsInTheTonesColour) {
  SkinnedManager();
  FaceControl* c = ControlOnForm(u"FORM", TRect{10, 10, 50, 30}, COC_TsCustomPanel);
  struct Case {
    TColor tone;
    std::uint32_t expected;  // a white pixel toned, as 0xAARRGGBB
  } cases[] = {
      {0x0000FF, 0xFFFE0000u},  // red
      {0xFF0000, 0xFF0000FEu},  // blue
  };
  // The control's face and its hover glow are toned alike; a magenta pixel stays as it is in both.
  for (const bool glow : {false, true})
    for (const Case& k : cases) {
      SCOPED_TRACE(glow ? "glow" : "face");
      TBitmap* bmp = NewBitmap32(2, 1);
      auto* row = static_cast<std::uint32_t*>(bmp->ScanLine(0));
      row[0] = 0xFFFFFFFFu;
      row[1] = 0xFFFF00FFu;
      c->SkinData->FColorTone = k.tone;
      if (glow)
        c->SkinData->ApplyGlowColorFilters(bmp, forms::clNone);
      else
        ApplyColorFilters(bmp, c->SkinData, forms::clNone, 0);
      EXPECT_EQ(row[0], k.expected) << std::hex << k.tone;
      EXPECT_EQ(row[1], 0xFFFF00FFu);
      delete bmp;
    }
}

TEST_F(VclUtils, SectionsShowTheirParentByTransparencyAndBorderDrawMode) {
  TsSkinManager* m = SkinnedManager();
  forms::TForm form(nullptr);
  forms::TPanel child(&form);
  child.SetParent(&form);
  forms::TPanel orphan(nullptr);
  struct Case {
    const char16_t* section;
    int state;
    bool transparent;
  } cases[] = {
      {u"CHECKBOX", 0, true},  {u"CHECKBOX", 1, true}, {u"BUTTON", 0, false}, {u"BUTTON", 2, false},
      {u"SEETHRU", 0, true},   {u"SEETHRU", 1, true},  {u"SEETHRU", 9, true}, {u"SEETHRUC", 0, false},
      {u"SEETHRUC", 1, false}, {u"FAINT", 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SectionIsTransparent(m, m->GetSkinIndex(c.section), c.state, &child), c.transparent)
        << rtl::StringToUtf8(c.section) << " " << c.state;
  EXPECT_FALSE(SectionIsTransparent(m, m->GetSkinIndex(u"CHECKBOX"), 0, &orphan)) << "a control without parent";
  EXPECT_FALSE(SectionIsTransparent(m, -1, 0, &child));
}

TEST_F(VclUtils, BorderWidthsAndContentShiftFollowTheSectionAndTheManager) {
  TsSkinManager* m = SkinnedManager();
  struct Case {
    const char16_t* section;
    int width;
  } cases[] = {{u"BUTTON", 3}, {u"EDIT", 1}, {u"FORM", 0}};
  for (const Case& c : cases) {
    FaceControl* ctl = ControlOnForm(c.section, TRect{10, 10, 50, 30});
    EXPECT_EQ(GetMaxBorderWidth(ctl->SkinData), c.width) << rtl::StringToUtf8(c.section);
  }
  TacSkinData* sd = m->CommonSkinData(96);
  const int button = m->GetSkinIndex(u"BUTTON");
  EXPECT_TRUE(ContentShiftsOnClick(button, nullptr));
  EXPECT_TRUE(ContentShiftsOnClick(button, sd)) << "the manager's option is on by default";
  m->ButtonsOptions()->SetShiftContentOnClick(false);
  EXPECT_FALSE(ContentShiftsOnClick(button, sd));
  sd->gd[static_cast<size_t>(button)].ShiftOnClick = true;
  EXPECT_TRUE(ContentShiftsOnClick(button, sd));
  EXPECT_TRUE(ContentShiftsOnClick(-1, sd));
}

TEST_F(VclUtils, BlendingByAlphaMixesOnlyWhereTheSourceShowsAndStaysInBothBitmaps) {
  TBitmap* dst = NewBitmap32(4, 4);
  FillColorRect(dst, TRect{0, 0, 4, 4}, 0xFFFFFF, 255);
  TBitmap* src = NewBitmap32(2, 2);
  auto* s0 = static_cast<std::uint32_t*>(src->ScanLine(0));
  auto* s1 = static_cast<std::uint32_t*>(src->ScanLine(1));
  s0[0] = s0[1] = s1[0] = 0x80FF0000u;  // red, alpha 128
  s1[1] = 0x00000000u;                  // nothing
  BlendBitmapAlphaAt(dst, TRect{1, 1, 10, 10}, src, TPoint{0, 0}, 255);
  EXPECT_EQ(animtest::Rgb(dst, 1, 1), 0xFE7F7Fu);
  EXPECT_EQ(animtest::Rgb(dst, 2, 1), 0xFE7F7Fu);
  EXPECT_EQ(animtest::Rgb(dst, 2, 2), 0xFFFFFFu) << "alpha 0 leaves the target";
  EXPECT_EQ(animtest::Rgb(dst, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(animtest::Rgb(dst, 3, 3), 0xFFFFFFu) << "beyond the source";
  // Clipped at the target's edge: the source moves along.
  BlendBitmapAlphaAt(dst, TRect{-1, -1, 1, 1}, src, TPoint{-1, -1}, 255);
  EXPECT_EQ(animtest::Rgb(dst, 0, 0), 0xFE7F7Fu);
  EXPECT_EQ(animtest::Rgb(dst, 1, 0), 0xFFFFFFu);
  delete src;
  delete dst;
}

// ---- Output window and window change --------------------------------------------------------------------------
TEST_F(VclUtils, AWindowChangeShowsTheFrozenImageAndFadesToTheNewLook) {
  SkinnedManager();
  FaceControl* c = ControlOnForm(u"BUTTON", TRect{10, 10, 50, 30});
  FreezeWindowImage(c);
  TOutputWindow* out = OutputWindow();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Name().substr(0, 4), u"acOW");
  EXPECT_EQ(out->Caption(), out->Name());
  EXPECT_EQ(out->Tag(), 256) << "automatic skinning leaves it alone";
  EXPECT_EQ(out->Parent(), c->Parent());
  EXPECT_EQ(out->BoundsRect(), c->BoundsRect());
  EXPECT_TRUE(win::IsWindowVisible(out->Handle()));
  EXPECT_EQ(animtest::Rgb(FrozenImage(), 5, 5), 0xFF0000u);
  EXPECT_EQ(animtest::WindowRgb(out->Handle(), 5, 5), 0xFF0000u);

  c->Face = 0xFF0000;
  c->SkinData->SetBGChanged(true);
  const std::uint64_t start = rtl::clock::NowMs();
  AnimateWindowChange(c, 96, 255);
  EXPECT_EQ(rtl::clock::NowMs() - start, 96u) << "four frames of 24 ms";
  EXPECT_EQ(OutputWindow(), nullptr);
  EXPECT_EQ(FrozenImage(), nullptr);
  EXPECT_FALSE(WindowAnimationActive);
  Pump();
  EXPECT_EQ(animtest::WindowRgb(c->Handle(), 5, 5), 0x0000FFu);
}

TEST_F(VclUtils, AWindowWithoutParentIsCoveredByATopLevelOutputWindow) {
  forms::TForm form(nullptr);
  form.SetBounds(30, 40, 120, 80);
  form.Show();
  Pump();
  FreezeWindowImage(&form);
  TOutputWindow* out = OutputWindow();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Parent(), nullptr);
  TRect r{}, fr{};
  win::GetWindowRect(out->Handle(), &r);
  win::GetWindowRect(form.Handle(), &fr);
  EXPECT_EQ(r, fr);
  EXPECT_TRUE(win::IsWindowVisible(out->Handle()));
  EXPECT_EQ(win::GetWindow(form.Handle(), win::GW_HWNDPREV), out->Handle()) << "right above the window";
  AnimateWindowChange(&form, 48, 255);
  EXPECT_EQ(OutputWindow(), nullptr);
}

TEST_F(VclUtils, AnOutputWindowFreedByTheApplicationIsForgotten) {
  SkinnedManager();
  FaceControl* c = ControlOnForm(u"BUTTON", TRect{10, 10, 50, 30});
  FreezeWindowImage(c);
  ASSERT_NE(OutputWindow(), nullptr);
  delete OutputWindow();
  EXPECT_EQ(OutputWindow(), nullptr);
  AnimateWindowChange(c, 48, 255);  // freezes afresh
  EXPECT_EQ(OutputWindow(), nullptr);
}

TEST_F(VclUtils, HiddenControlsAreNeitherFrozenNorAnimated) {
  SkinnedManager();
  FaceControl* c = ControlOnForm(u"BUTTON", TRect{10, 10, 50, 30});
  c->Hide();
  FreezeWindowImage(c);
  AnimateWindowChange(c, 96, 255);
  EXPECT_EQ(OutputWindow(), nullptr);
  EXPECT_FALSE(WindowAnimationActive);
}

// ---- Form show and hide ---------------------------------------------------------------------------------------------
class FormProvider : public TacSkinnedFormProvider {
 public:
  explicit FormProvider(forms::TCustomForm* F) : form(F) {}
  forms::TCustomForm* Form() const override { return form; }
  TsSkinManager* SkinManager() const override { return DefaultManager(); }
  int FormState() const override { return 0; }
  void SetFormState(int) override {}
  bool InAnimation() const override { return inAnimation; }
  void SetInAnimation(bool Value) override { inAnimation = Value; }
  void CaptureCover() override {}
  void ShowCover() override {}
  void ShowNewSkin() override {}
  // With Border set, the form has an extended border window standing at BorderPos.
  TacGlowForm* EnsureExBorderWindow(forms::TPoint& Pos) override {
    if (border) Pos = borderPos;
    return border;
  }
  void RestoreExBorderRegion() override { ++regionsRestored; }
  std::vector<forms::TRect> RegionRects() override { return rects; }
  forms::TBitmap* TakeOldImage() override {
    forms::TBitmap* b = old;
    old = nullptr;
    return b;
  }
  forms::TCustomForm* form;
  bool inAnimation = true;
  TacGlowForm* border = nullptr;
  forms::TPoint borderPos{};
  int regionsRestored = 0;
  std::vector<forms::TRect> rects;
  forms::TBitmap* old = nullptr;
};

class FormAnimation : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    AfterWindowAnimation = [this](win::HWND w, int kind) { ends.push_back({w, kind}); };
    form = new forms::TForm(nullptr);
    form->SetBounds(40, 50, 200, 64);
    form->HandleNeeded();
  }
  void TearDown() override {
    AfterWindowAnimation = nullptr;
    delete form;
    AnimTest::TearDown();
  }
  std::vector<std::pair<win::HWND, int>> ends;
  forms::TForm* form = nullptr;
};

TEST_F(FormAnimation, AShowPlaysItsFramesThenShowsTheFormOpaque) {
  struct Case {
    TacAnimType type;
    int time;
    std::uint64_t takes;
  } cases[] = {
      {TacAnimType::atFading, 48, 48},
      {TacAnimType::atAero, 48, 48},
      {TacAnimType::atDropDown, 240, 60},  // the drop step halves from 32 below 2 in five frames
      {TacAnimType::atAero, 11, 0},        // below one frame: at once
  };
  for (const Case& c : cases) {
    win::ShowWindow(form->Handle(), win::SW_HIDE);
    ends.clear();
    FormProvider provider(form);
    const std::uint64_t start = rtl::clock::NowMs();
    AnimShowForm(&provider, c.time, 255, c.type);
    EXPECT_EQ(rtl::clock::NowMs() - start, c.takes) << static_cast<int>(c.type) << " " << c.time;
    EXPECT_TRUE(win::IsWindowVisible(form->Handle()));
    EXPECT_FALSE(win::GetWindowLongW(form->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
    EXPECT_FALSE(WindowAnimationActive);
    EXPECT_FALSE(provider.inAnimation);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], (std::pair{form->Handle(), 0}));
  }
}

// A provider that is the owner of the form's skin data.
class DataFormProvider : public rtl::TObject, public FormProvider {
 public:
  using FormProvider::FormProvider;
};

// After a show the form lays itself out again while its skin data says it is updating (so nothing paints the
// passing sizes), and tells its children that it is ready only when it was not updating already.
TEST_F(FormAnimation, AShownFormLaysOutWhileUpdatingAndRefreshesItsChildrenOnlyWhenItWasNot) {
  NewManager();
  Recorder child(form);
  child.SetParent(form);
  child.SetBounds(0, 0, 20, 20);
  DataFormProvider provider(form);
  TsCommonData data(&provider, false);
  ASSERT_EQ(GetWndCommonData(form->Handle()), &data);
  form->Show();
  Pump();
  std::vector<bool> updatingAtResize;
  form->OnResize = [&](rtl::TObject*) { updatingAtResize.push_back(data.FUpdating); };
  for (bool wasUpdating : {false, true}) {
    win::ShowWindow(form->Handle(), win::SW_HIDE);
    data.SetUpdating(wasUpdating);
    updatingAtResize.clear();
    child.codes.clear();
    AnimShowForm(&provider, 0, 255, TacAnimType::atFading);
    EXPECT_FALSE(updatingAtResize.empty()) << wasUpdating;
    EXPECT_EQ(updatingAtResize, std::vector<bool>(updatingAtResize.size(), true)) << wasUpdating;
    EXPECT_EQ(data.FUpdating, wasUpdating);
    const bool refreshed = std::find(child.codes.begin(), child.codes.end(), skcParentUpdated) != child.codes.end();
    EXPECT_EQ(refreshed, !wasUpdating);
  }
  form->OnResize = nullptr;
}

TEST_F(FormAnimation, AFormWithItsOwnAlphaGetsItBackAfterTheShow) {
  form->SetAlphaBlend(true);
  form->SetAlphaBlendValue(180);
  FormProvider provider(form);
  AnimShowForm(&provider, 24, 255, TacAnimType::atFading);
  std::uint8_t alpha = 0;
  ASSERT_TRUE(win::GetLayeredWindowAttributes(form->Handle(), nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, 180);
}

// With an extended border window the show plays on that window, where it will frame the form, and leaves it in
// place with its own region back; the corners the form's region cuts off are clear in the picture.
TEST_F(FormAnimation, AShowPlaysOnTheExtendedBorderWindowWithTheCornersClear) {
  FormProvider provider(form);
  TacGlowForm border;
  border.HandleNeeded();
  provider.border = &border;
  provider.borderPos = {30, 38};
  const TRect c = GetClientRectInWindow(form->Handle());
  provider.rects = {TRect{c.left, c.top, c.left + 4, c.top + 4}};
  AnimShowForm(&provider, 24, 255, TacAnimType::atFading);
  EXPECT_TRUE(win::IsWindowVisible(form->Handle()));
  EXPECT_TRUE(win::IsWindow(border.Handle()));
  TRect r{};
  win::GetWindowRect(border.Handle(), &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 38);
  EXPECT_EQ(provider.regionsRestored, 1);
  EXPECT_EQ(animtest::WindowRgb(border.Handle(), c.left + 1, c.top + 1), 0u) << "a cut corner is clear";
  EXPECT_NE(animtest::WindowRgb(border.Handle(), c.left + 8, c.top + 8), 0u) << "the client area is opaque";
}

// A skin change of a form with a provider fades the new look in on a cover of its own in T div 12 frames; a form
// with its own opacity ends at the animation's; with an extended border window the old picture is shown there to
// fade out, and the window gets its region back.
TEST_F(FormAnimation, ASkinChangeOfAFormFadesItsNewLookIn) {
  form->Show();
  Pump();
  FormProvider provider(form);
  for (bool withBorder : {false, true}) {
    SCOPED_TRACE(withBorder);
    TacGlowForm border;
    border.HandleNeeded();
    if (withBorder) {
      win::ShowWindow(border.Handle(), win::SW_SHOWNOACTIVATE);  // it frames the shown form
      provider.border = &border;
      provider.borderPos = {30, 38};
      provider.old = NewBitmap32(220, 84);
      FillColorRect(provider.old, TRect{0, 0, 220, 84}, 0x30A030, 255);
    }
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(100);
    const std::uint64_t start = rtl::clock::NowMs();
    AnimateFormChange(&provider, 36, 200, TacAnimType::atFading);
    EXPECT_EQ(rtl::clock::NowMs() - start, 36u) << "three frames of 12 ms";
    EXPECT_EQ(form->AlphaBlendValue(), 200);
    EXPECT_EQ(OutputWindow(), nullptr);
    EXPECT_FALSE(WindowAnimationActive);
    EXPECT_EQ(provider.regionsRestored, withBorder ? 1 : 0);
    if (withBorder) {
      EXPECT_EQ(animtest::WindowRgb(border.Handle(), 5, 5), 0x30A030u) << "the old picture";
    }
    provider.border = nullptr;
  }
}

// An extended border window that looks, each time a picture is pushed to it, at what the display shows.
class WatchedBorder : public TacGlowForm {
 public:
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == win::WM_WINDOWPOSCHANGING && Watch) Watch();
    TacGlowForm::WndProc(Message);
  }
  std::function<void()> Watch;
};

// Frame by frame, the old picture on the border window fades out three times as fast as the new look fades in on
// the cover over it; atAero grows the new look out of a smaller rectangle, atFading shows it whole at once.
TEST_F(FormAnimation, ASkinChangeFadesTheOldPictureOutThreeTimesAsFastAsTheNewComes) {
  form->Show();
  Pump();
  constexpr std::uint32_t kNew = 0x50A050;  // the same as a colour value and as RGB
  struct NewLook : FormProvider {
    using FormProvider::FormProvider;
    forms::TBitmap* ExBorderImage() override {
      forms::TBitmap* b = NewBitmap32(200, 64);
      FillColorRect(b, TRect{0, 0, 200, 64}, kNew, 255);
      return b;
    }
  };
  for (TacAnimType type : {TacAnimType::atFading, TacAnimType::atAero}) {
    SCOPED_TRACE(static_cast<int>(type));
    NewLook provider(form);
    WatchedBorder border;
    border.HandleNeeded();
    win::ShowWindow(border.Handle(), win::SW_SHOWNOACTIVATE);
    provider.border = &border;
    provider.borderPos = {30, 38};
    provider.old = NewBitmap32(220, 84);
    FillColorRect(provider.old, TRect{0, 0, 220, 84}, 0x30A030, 255);
    auto& screen = display::Headless();
    auto alphaOf = [&](win::HWND w) { return screen.State(win::DisplaySurfaceOf(w))->config.alpha; };
    // Before frame k's old picture: the cover shows frame k, the border window still frame k - 1.
    std::vector<int> coverAlpha, borderAlpha, coverEdge;
    border.Watch = [&] {
      for (win::HWND w = win::GetWindow(border.Handle(), win::GW_HWNDFIRST); w;
           w = win::GetWindow(w, win::GW_HWNDNEXT)) {
        TRect r{};
        win::GetWindowRect(w, &r);
        if (w == border.Handle() || !win::IsWindowVisible(w) || r != TRect{30, 38, 230, 102}) continue;
        coverAlpha.push_back(alphaOf(w));
        coverEdge.push_back(static_cast<int>(animtest::WindowRgb(w, 1, 32)));
        break;
      }
      borderAlpha.push_back(alphaOf(border.Handle()));
    };
    AnimateFormChange(&provider, 36, 200, type);
    border.Watch = nullptr;
    borderAlpha.push_back(alphaOf(border.Handle()));
    EXPECT_EQ(coverAlpha, (std::vector<int>{66, 133, 200}));
    // 3 x 200 - 3 x a, within 0..255, after each of the cover's frames.
    ASSERT_EQ(borderAlpha.size(), 4u);
    EXPECT_EQ(std::vector<int>(borderAlpha.begin() + 1, borderAlpha.end()), (std::vector<int>{255, 201, 0}));
    if (type == TacAnimType::atAero)
      EXPECT_EQ(coverEdge, (std::vector<int>{0, 0, static_cast<int>(kNew)})) << "the edge comes with the last frame";
    else
      EXPECT_EQ(coverEdge, (std::vector<int>(3, static_cast<int>(kNew))));
    provider.border = nullptr;
  }
}

TEST_F(FormAnimation, AHidePlaysOnACoverWithTheManagersTime) {
  TsSkinManager* m = NewManager();
  m->AnimEffects()->FormHide()->SetTime(48);
  m->AnimEffects()->FormHide()->SetMode(TacAnimType::atFading);
  form->Show();
  Pump();
  FormProvider provider(form);
  AnimHideForm(&provider);
  ASSERT_NE(HideTimer(), nullptr);
  EXPECT_NE(HideTimer()->Form, nullptr);
  RunFor(200);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], (std::pair{form->Handle(), 1}));
  EXPECT_EQ(HideTimer()->Form, nullptr);
}

// ---- Hide animations ------------------------------------------------------------------------------------------------
class HideAnimation : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    AfterWindowAnimation = [this](win::HWND w, int kind) { ends.push_back({w, kind, rtl::clock::NowMs()}); };
  }
  void TearDown() override {
    AfterWindowAnimation = nullptr;
    AnimTest::TearDown();
  }
  void Start(TacAnimType type, int time) {
    start = rtl::clock::NowMs();
    TBitmap* bmp = NewBitmap32(40, 64);
    FillColorRect(bmp, TRect{0, 0, 40, 64}, 0x808080, 255);
    StartHideAnimation(new TacGlowForm, bmp, time, 255, type, parent);
  }
  struct End {
    win::HWND wnd;
    int kind;
    std::uint64_t ms;
  };
  std::vector<End> ends;
  std::uint64_t start = 0;
  win::HWND parent = reinterpret_cast<win::HWND>(0x1234);
};

TEST_F(HideAnimation, StepsEndOnTimeOrEarlyWhenTheDropDownIsDone) {
  struct Case {
    TacAnimType type;
    int time;
    std::uint64_t endsAfter;
  } cases[] = {
      {TacAnimType::atFading, 48, 48},
      {TacAnimType::atAero, 48, 48},
      {TacAnimType::atDropDown, 240, 60},  // 64 pixels halved down to 1 in six steps
  };
  for (const Case& c : cases) {
    ends.clear();
    Start(c.type, c.time);
    ASSERT_NE(HideTimer(), nullptr);
    EXPECT_NE(HideTimer()->Form, nullptr);
    RunFor(400);
    ASSERT_EQ(ends.size(), 1u) << static_cast<int>(c.type);
    EXPECT_EQ(ends[0].wnd, parent);
    EXPECT_EQ(ends[0].kind, 1);
    EXPECT_EQ(ends[0].ms - start, c.endsAfter) << static_cast<int>(c.type);
    EXPECT_EQ(HideTimer()->Form, nullptr) << "the cover is freed";
  }
}

TEST_F(HideAnimation, AShortTimeFreesTheCoverAtOnce) {
  Start(TacAnimType::atFading, 11);
  EXPECT_TRUE(HideTimer() == nullptr || HideTimer()->Form == nullptr);
  RunFor(50);
  EXPECT_TRUE(ends.empty());
}

TEST_F(HideAnimation, AHideStartedOverARunningOneEndsTheRunningOneWithItsEvent) {
  const win::HWND first = parent, second = reinterpret_cast<win::HWND>(0x5678);
  struct Case {
    int secondTime;
    std::vector<win::HWND> ended;  // in order
  } cases[] = {
      {11, {first}},          // the new hide has no frames: only the running one ends
      {48, {first, second}},  // the new hide plays after the running one has ended
  };
  for (const Case& c : cases) {
    ends.clear();
    parent = first;
    Start(TacAnimType::atFading, 48);
    RunFor(12);
    parent = second;
    Start(TacAnimType::atFading, c.secondTime);
    RunFor(400);
    std::vector<win::HWND> ended;
    for (const End& e : ends) ended.push_back(e.wnd);
    EXPECT_EQ(ended, c.ended) << c.secondTime;
    ASSERT_NE(HideTimer(), nullptr);
    EXPECT_FALSE(HideTimer()->Enabled()) << "no timer ticks once every hide is over; " << c.secondTime;
    EXPECT_EQ(HideTimer()->SrcBmp, nullptr) << c.secondTime;
  }
  parent = first;
}

// A form told that its hide is over may start another hide at once (its handler hides a second form): that hide
// plays to its end, or ends in its turn when the hide over it all is started by someone else.
TEST_F(HideAnimation, AHideStartedWhenAnotherEndsPlaysToItsEnd) {
  const win::HWND first = parent, second = reinterpret_cast<win::HWND>(0x5678),
                  third = reinterpret_cast<win::HWND>(0x9ABC);
  AfterWindowAnimation = [&](win::HWND w, int kind) {
    ends.push_back({w, kind, rtl::clock::NowMs()});
    if (w == first) {
      const win::HWND was = parent;
      parent = second;
      Start(TacAnimType::atFading, 48);
      parent = was;
    }
  };
  struct Case {
    bool thirdStarted;  // while the first hide plays
    std::vector<win::HWND> ended;
  } cases[] = {{false, {first, second}}, {true, {first, second, third}}};
  for (const Case& c : cases) {
    ends.clear();
    parent = first;
    Start(TacAnimType::atFading, 48);
    RunFor(12);
    if (c.thirdStarted) {
      parent = third;
      Start(TacAnimType::atFading, 48);
    }
    RunFor(400);
    std::vector<win::HWND> ended;
    for (const End& e : ends) ended.push_back(e.wnd);
    EXPECT_EQ(ended, c.ended) << c.thirdStarted;
    ASSERT_NE(HideTimer(), nullptr);
    EXPECT_EQ(HideTimer()->Form, nullptr) << c.thirdStarted;
    EXPECT_FALSE(HideTimer()->Enabled()) << c.thirdStarted;
  }
  parent = first;
}

TEST_F(HideAnimation, WhileTheApplicationEndsAllStepsRunBeforeReturning) {
  forms::Application->Terminate();
  Pump();
  Start(TacAnimType::atFading, 48);
  forms::Application->ResetTerminated();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].ms - start, 48u) << "five steps 12 ms apart";
  EXPECT_EQ(HideTimer()->Form, nullptr);
}

}  // namespace
