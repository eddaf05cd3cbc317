// Antialiased lines and outlines, alpha gradients, alpha-keeping scaled copies, rotated drawing and blurring
// through the run-time bound GDI+ interface, and the silent no-op when the interface is missing.
#include "skin/paint/acgpUtils.h"

#include <gtest/gtest.h>

#include "support/bitmap32.h"

using namespace skin;
using namespace skin_test;

namespace {

class GdiPlusDrawing : public ::testing::Test {
 protected:
  void SetUp() override { StartGdiPlusUnit(); }
  static win::HDC DC(const Bitmap& B) { return B->Canvas()->Handle(); }
};

TEST_F(GdiPlusDrawing, LinesTakeAColourWithoutAlphaAsOpaqueAndPremultiplyOtherwise) {
  struct Case {
    TColor color;         // red, alpha in the top byte
    std::uint32_t drawn;  // over transparent black
  } cases[] = {{0x000000FF, 0xFFFF0000}, {TColor(0xFF0000FF), 0xFFFF0000}, {TColor(0x800000FF), 0x80800000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    Bitmap b = Filled(10, 10, 0);
    PaintSmoothLine(DC(b), c.color, 1, 2, 5.5f, 8, 5.5f);  // covers row 5, columns 2..7 exactly
    EXPECT_EQ(At(b.get(), 2, 5), c.drawn);
    EXPECT_EQ(At(b.get(), 7, 5), c.drawn);
    EXPECT_EQ(At(b.get(), 8, 5), 0u);
    EXPECT_EQ(At(b.get(), 4, 4), 0u);
  }
}

TEST_F(GdiPlusDrawing, SlantedLinesAreAntialiased) {
  Bitmap b = Filled(12, 12, 0);
  PaintSmoothLine(DC(b), 0x000000FF, 1.5f, 1, 1, 11, 7);
  int partial = 0, full = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const int a = Alpha(At(b.get(), x, y));
      partial += a > 0 && a < 255;
      full += a == 255;
    }
  EXPECT_GT(partial, 5);
  EXPECT_GT(full, 0);
  // The colour stays red in every partly covered pixel (premultiplied: red equals alpha).
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const std::uint32_t p = At(b.get(), x, y);
      EXPECT_EQ(Red(p), Alpha(p));
      EXPECT_EQ(Green(p) + Blue(p), 0);
    }
}

TEST_F(GdiPlusDrawing, PolygonOutlineClosesTheShape) {
  Bitmap b = Filled(12, 12, 0);
  const TacPointF pts[4] = {{2.5f, 2.5f}, {9.5f, 2.5f}, {9.5f, 9.5f}, {2.5f, 9.5f}};
  DrawSmoothPolygon(DC(b), 0x00FF0000, pts, 1, 4);
  EXPECT_EQ(At(b.get(), 5, 2), 0xFF0000FFu);  // top edge
  EXPECT_EQ(At(b.get(), 2, 5), 0xFF0000FFu);  // closing edge from the last point back to the first
  EXPECT_EQ(At(b.get(), 5, 5), 0u);           // an outline only
}

TEST_F(GdiPlusDrawing, LineGradientsRunAcrossTheirRectangleWithAlpha) {
  struct Case {
    bool horizontal;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.horizontal);
    Bitmap b = Filled(20, 20, 0);
    if (c.horizontal)
      PaintLineGradientH(DC(b), TColor(0xFF0000FF), TColor(0x80FF0000), 10, 10, 5, 5);
    else
      PaintLineGradientV(DC(b), TColor(0xFF0000FF), TColor(0x80FF0000), 10, 10, 5, 5);
    auto along = [&](int i) { return c.horizontal ? At(b.get(), 5 + i, 8) : At(b.get(), 8, 5 + i); };
    EXPECT_GT(Red(along(0)), 230);
    EXPECT_LT(Blue(along(0)), 20);
    EXPECT_GT(Blue(along(9)), 100);
    EXPECT_LT(Alpha(along(9)), 140);
    for (int i = 1; i < 10; ++i) EXPECT_LE(Alpha(along(i)), Alpha(along(i - 1)));
    EXPECT_EQ(At(b.get(), 4, 8), 0u);
    EXPECT_EQ(At(b.get(), 8, 15), 0u);
  }
}

TEST_F(GdiPlusDrawing, PathGradientGoesFromTheCentreToTheCorners) {
  Bitmap b = Filled(21, 21, 0);
  const std::array<TPoint, 4> corners{TPoint{0, 0}, TPoint{21, 0}, TPoint{21, 21}, TPoint{0, 21}};
  const std::array<TColor, 4> surround{TColor(0xFF0000FF), TColor(0xFF0000FF), TColor(0xFF00FF00), TColor(0xFF00FF00)};
  PaintPathGradient(DC(b), corners, surround, TColor(0xFFFF0000), 21, 21, 0, 0);
  EXPECT_GT(Blue(At(b.get(), 10, 10)), 230);
  EXPECT_GT(Red(At(b.get(), 0, 0)), 200);
  EXPECT_GT(Green(At(b.get(), 20, 20)), 200);
  EXPECT_EQ(Alpha(At(b.get(), 0, 20)), 255);
}

TEST_F(GdiPlusDrawing, StretchAlphaBitmapKeepsAlphaAndLeavesTransparentPixelsAlone) {
  Bitmap src = Filled(3, 1, 0);
  skin::SetPixel32(src.get(), 0, 0, 0xFFFF0000);  // opaque red
  skin::SetPixel32(src.get(), 1, 0, 0x0000FF00);  // transparent
  skin::SetPixel32(src.get(), 2, 0, 0xC80000FF);  // alpha 200
  Bitmap dst = Filled(5, 2, 0x00FFFFFF);
  skin::SetPixel32(dst.get(), 4, 1, 0x7F123456);  // outside the target rectangle, alpha 127
  StretchAlphaBitmap(dst.get(), src.get(), TRect{1, 0, 4, 1}, TRect{0, 0, 3, 1});
  // Alpha a is squeezed to a div 2 + 127 for the drawing and expanded by 2a - 255 afterwards.
  EXPECT_EQ(At(dst.get(), 1, 0), 0xFDFF0000u);
  EXPECT_EQ(Alpha(At(dst.get(), 2, 0)), 0);
  EXPECT_EQ(Alpha(At(dst.get(), 3, 0)), 199);
  EXPECT_GE(Blue(At(dst.get(), 3, 0)), 254);
  EXPECT_EQ(At(dst.get(), 0, 0), 0x00FFFFFFu);  // alpha 0 is left alone
  EXPECT_EQ(At(dst.get(), 2, 1), 0x00FFFFFFu);
  EXPECT_EQ(Alpha(At(dst.get(), 4, 1)), 0);  // any alpha of 127 or less ends at 0
}

TEST_F(GdiPlusDrawing, StretchAlphaBitmapThatCannotDrawLeavesTheTargetAsItWas) {
  // GDI+ bound but not started: the graphics cannot be made, so nothing is drawn and nothing is rescaled.
  StopGdiPlus(true);
  Bitmap src = Filled(2, 2, 0xFFFF0000);
  Bitmap dst = Filled(4, 4, 0xC8204060);
  StretchAlphaBitmap(dst.get(), src.get(), TRect{0, 0, 4, 4}, TRect{0, 0, 2, 2});
  EXPECT_FALSE(GdiPlusStarted());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(dst.get(), x, y), 0xC8204060u) << x << "," << y;
  StartGdiPlus(true);
}

TEST_F(GdiPlusDrawing, StretchAlphaBitmapScalesUp) {
  Bitmap src = Filled(1, 1, 0xFF204060);
  Bitmap dst = Filled(3, 3, 0);
  StretchAlphaBitmap(dst.get(), src.get(), TRect{0, 0, 3, 3}, TRect{0, 0, 1, 1});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(dst.get(), x, y), 0xFD204060u) << x << "," << y;
}

TEST_F(GdiPlusDrawing, BlurSpreadsInkAndLeavesAnEmptyBitmapAlone) {
  Bitmap empty(NewBitmap32(0, 0));
  BlurBitmap(empty.get(), 3);
  EXPECT_TRUE(empty->Empty());

  Bitmap b = Filled(15, 1, 0xFFFFFFFF);
  skin::SetPixel32(b.get(), 7, 0, 0xFF000000);
  BlurBitmap(b.get(), 3);
  ASSERT_EQ(b->Width(), 15);
  EXPECT_GT(Red(At(b.get(), 7, 0)), 0);    // the black pixel is lighter
  EXPECT_LT(Red(At(b.get(), 6, 0)), 255);  // and its neighbours darker
  EXPECT_LT(Red(At(b.get(), 8, 0)), 255);
  EXPECT_EQ(Red(At(b.get(), 0, 0)), 255);  // beyond the radius nothing changes
}

TEST_F(GdiPlusDrawing, RotatePointsTurnsCounterClockwiseOnTheScreen) {
  struct Case {
    int angle;
    float x, y;
  } cases[] = {{0, 3, 2}, {90, 2, 1}, {180, 1, 2}, {270, 2, 3}, {-90, 2, 3}, {450, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    TacPointF p[1] = {{3, 2}};
    RotatePoints(p, TacPointF{2, 2}, 1, c.angle);
    EXPECT_NEAR(p[0].X, c.x, 1e-5);
    EXPECT_NEAR(p[0].Y, c.y, 1e-5);
  }
}

TEST_F(GdiPlusDrawing, DrawRotatedBitmapTurnsClockwiseAboutTheRectangleCentre) {
  // A 4 x 2 picture of distinct colours (read opaque: GDI+ takes a 32-bit handle as RGB).
  Bitmap pic = Filled(4, 2, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) skin::SetPixel32(pic.get(), x, y, 0x00102030u + std::uint32_t(x * 0x10 + y * 0x100000));
  auto source = [&](int x, int y) { return At(pic.get(), x, y) | 0xFF000000u; };

  Bitmap straight = Filled(20, 20, 0);
  DrawRotatedBitmap(DC(straight), pic.get(), TRect{10, 10, 14, 12}, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(straight.get(), 10 + x, 10 + y), source(x, y));
  EXPECT_EQ(At(straight.get(), 14, 10), 0u);

  // A quarter turn about (12, 11): the top row runs down column 12, the bottom row down column 11.
  Bitmap turned = Filled(20, 20, 0);
  DrawRotatedBitmap(DC(turned), pic.get(), TRect{10, 10, 14, 12}, 90);
  for (int v = 0; v < 2; ++v)
    for (int u = 0; u < 4; ++u) EXPECT_EQ(At(turned.get(), 12 - v, 9 + u), source(u, v)) << u << "," << v;
  EXPECT_EQ(At(turned.get(), 13, 10), 0u);
  EXPECT_EQ(At(turned.get(), 10, 10), 0u);
}

TEST(GdiPlusMissing, EveryRoutineDrawsNothingWithoutTheLibrary) {
  StopGdiPlusUnit();
  Bitmap b = Filled(8, 8, 0);
  const win::HDC dc = b->Canvas()->Handle();
  const TacPointF pts[3] = {{1, 1}, {6, 1}, {3, 6}};
  PaintSmoothLine(dc, 0xFF, 2, 0, 0, 8, 8);
  DrawSmoothPolygon(dc, 0xFF, pts, 1, 3);
  PaintLineGradientH(dc, TColor(0xFF0000FF), TColor(0xFF00FF00), 8, 8, 0, 0);
  PaintPathGradient(dc, {TPoint{0, 0}, TPoint{8, 0}, TPoint{8, 8}, TPoint{0, 8}}, {TColor(0xFF0000FF), 0, 0, 0},
                    TColor(0xFF00FF00), 8, 8, 0, 0);
  Bitmap src = Filled(2, 2, 0xFFFF0000);
  StretchAlphaBitmap(b.get(), src.get(), TRect{0, 0, 4, 4}, TRect{0, 0, 2, 2});
  DrawRotatedBitmap(b->Canvas()->Handle(), src.get(), TRect{0, 0, 2, 2}, 45);
  BlurBitmap(src.get(), 2);
  EXPECT_FALSE(GdiPlusStarted());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(b.get(), x, y), 0u);
  EXPECT_EQ(At(src.get(), 0, 0), 0xFFFF0000u);
  StartGdiPlusUnit();
  EXPECT_TRUE(GdiPlusStarted());
}

}  // namespace
