// Small arrows in four directions and both style families, quarter turns of 32-bit bitmaps, rotation through the
// parallelogram blit, the parallelogram itself and the table of sines.
#include "skin/paint/Arrows.h"

#include <gtest/gtest.h>

#include "skin/paint/acgpUtils.h"
#include "support/bitmap32.h"

using namespace skin;
using namespace skin_test;

namespace {

class Arrows : public ::testing::Test {
 protected:
  void SetUp() override { StartGdiPlusUnit(); }
};

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr TColor kRed = 0x0000FF;

bool NotWhite(std::uint32_t p) { return p != kWhite; }

// A 15 x 15 opaque white bitmap with an arrow centred in it.
Bitmap ArrowOnWhite(TacArrowsStyle Style, int Direction, double Angle = 0, int PPI = 96) {
  Bitmap b = Filled(15, 15, kWhite);
  PaintArrow(b.get(), kRed, forms::clNone, PPI, Style, 0, Angle, 0, Direction, TRect{0, 0, 15, 15});
  return b;
}

Bitmap Turned(const Bitmap& B, int Angle) {
  TBitmap* src = B.get();
  return Bitmap(RotateBitmapQuarter(src, Angle, false));
}

// ---- Pixel triangles -----------------------------------------------------------------------------------------------
TEST_F(Arrows, TrianglesArePaintedPixelByPixelInEachDirection) {
  struct Case {
    int direction, ppi;
    const char* picture;
  } cases[] = {
      {adDown, 96,
       ".........\n.........\n.........\n..#####..\n...###...\n....#....\n.........\n.........\n.........\n"},
      {adUp, 96, ".........\n.........\n.........\n....#....\n...###...\n..#####..\n.........\n.........\n.........\n"},
      {adRight, 96,
       ".........\n.........\n...#.....\n...##....\n...###...\n...##....\n...#.....\n.........\n.........\n"},
      {adLeft, 96,
       ".........\n.........\n.....#...\n....##...\n...###...\n....##...\n.....#...\n.........\n.........\n"},
      {adDown, 144,
       ".........\n.........\n.#######.\n..#####..\n...###...\n....#....\n.........\n.........\n.........\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction * 1000 + c.ppi);
    Bitmap b = Filled(9, 9, 0);
    PaintArrowTriangle(b.get(), 0xFF123456, TRect{0, 0, 9, 9}, c.ppi, c.direction);
    EXPECT_EQ(Picture(b.get(), [](std::uint32_t p) { return p == 0xFF123456; }), c.picture);
  }
}

TEST_F(Arrows, TrianglesOutsideTheBitmapAreNotDrawnButOneThatJustFitsIs) {
  Bitmap fits = Filled(5, 3, 0);
  PaintArrowTriangle(fits.get(), 0xFF000001, TRect{0, 0, 5, 3}, 96, adDown);
  EXPECT_EQ(Picture(fits.get(), [](std::uint32_t p) { return p != 0; }), "#####\n.###.\n..#..\n");

  struct Case {
    TRect r;
    int direction;
  } outside[] = {{TRect{-4, 0, 1, 3}, adDown},
                 {TRect{0, -2, 5, 1}, adUp},
                 {TRect{2, 0, 7, 3}, adDown},
                 {TRect{0, 0, 5, 3}, adLeft}};
  for (const Case& c : outside) {
    Bitmap b = Filled(5, 3, 0);
    PaintArrowTriangle(b.get(), 0xFF000001, c.r, 96, c.direction);
    EXPECT_EQ(Picture(b.get(), [](std::uint32_t p) { return p != 0; }), ".....\n.....\n.....\n");
  }
}

TEST_F(Arrows, CanvasTrianglesSetPixelsInTheColour) {
  struct Case {
    int direction;
    const char* picture;
  } cases[] = {
      {adDown, ".........\n.........\n.#######.\n..#####..\n...###...\n....#....\n.........\n.........\n.........\n"},
      {adUp, ".........\n.........\n....#....\n...###...\n..#####..\n.#######.\n.........\n.........\n.........\n"},
      {adLeft, ".........\n.........\n......#..\n.....##..\n....###..\n...####..\n....###..\n.....##..\n......#..\n"},
      {adRight, ".........\n.........\n...#.....\n...##....\n...###...\n...####..\n...###...\n...##....\n...#.....\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    Bitmap b = Filled(9, 9, 0x00FFFFFF);
    PaintArrowTriangleOnCanvas(b->Canvas(), 0x0000FF, TRect{0, 0, 9, 9}, 96, c.direction);
    EXPECT_EQ(Picture(b.get(), [](std::uint32_t p) { return (p & 0xFFFFFF) == 0xFF0000; }), c.picture);
  }
}

// ---- Arrows from the antialiased painter -----------------------------------------------------------------------
TEST_F(Arrows, SolidArrowIsAFilledTriangleCentredInTheRectangle) {
  Bitmap b = ArrowOnWhite(TacArrowsStyle::arsSolid1, adDown);
  // The 9 x 5 arrow lies at (3, 5): the filled triangle with antialiased edges; everything around it stays white.
  EXPECT_EQ(Picture(b.get(), NotWhite),
            "...............\n...............\n...............\n...............\n...............\n"
            "...#########...\n...########....\n....######.....\n.....####......\n......##.......\n"
            "...............\n...............\n...............\n...............\n...............\n");
  for (int x = 3; x <= 11; ++x) EXPECT_EQ(At(b.get(), x, 5), 0xFFFF0000u) << x;
  for (int x = 4; x <= 8; ++x) EXPECT_EQ(At(b.get(), x, 6), 0xFFFF0000u) << x;
  EXPECT_EQ(At(b.get(), 6, 8), 0xFFFF0000u);
}

TEST_F(Arrows, UpIsTheMirrorOfDownAndLeftAndRightAreQuarterTurns) {
  // Square targets whose free space around the arrow splits evenly, so that mirrors and turns of the whole target
  // carry the arrow onto itself: 15 for the solid styles (odd heights), 16 for the line styles (even heights).
  struct Case {
    TacArrowsStyle style;
    int size;
  } cases[] = {{TacArrowsStyle::arsSolid1, 15},
               {TacArrowsStyle::arsLines1, 16},
               {TacArrowsStyle::arsSolid2, 15},
               {TacArrowsStyle::arsLines2, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    auto arrow = [&](int direction) {
      Bitmap b = Filled(c.size, c.size, kWhite);
      PaintArrow(b.get(), kRed, forms::clNone, 96, c.style, 0, 0, 0, direction, TRect{0, 0, c.size, c.size});
      return b;
    };
    Bitmap down = arrow(adDown), up = arrow(adUp);
    for (int y = 0; y < c.size; ++y)
      for (int x = 0; x < c.size; ++x)
        ASSERT_EQ(At(up.get(), x, y), At(down.get(), x, c.size - 1 - y)) << x << "," << y;
    EXPECT_TRUE(SamePixels(arrow(adLeft).get(), Turned(down, 90).get()));
    EXPECT_TRUE(SamePixels(arrow(adRight).get(), Turned(down, 270).get()));
    EXPECT_FALSE(SamePixels(down.get(), Filled(c.size, c.size, kWhite).get()));
  }
}

TEST_F(Arrows, AnAngleTurnsTheWholeBitmapClockwise) {
  for (int angle : {90, 180, 270}) {
    SCOPED_TRACE(angle);
    Bitmap down = ArrowOnWhite(TacArrowsStyle::arsSolid1, adDown);
    EXPECT_TRUE(SamePixels(ArrowOnWhite(TacArrowsStyle::arsSolid1, adDown, angle).get(), Turned(down, angle).get()));
  }
}

TEST_F(Arrows, ArrowsGrowWithTheDisplayDensity) {
  struct Case {
    TacArrowsStyle style;
    int ppi, width, height;  // of the inked box
  } cases[] = {{TacArrowsStyle::arsSolid1, 96, 9, 5},
               {TacArrowsStyle::arsSolid1, 144, 13, 7},
               {TacArrowsStyle::arsSolid2, 96, 9, 3},
               {TacArrowsStyle::arsLines1, 96, 12, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style) * 1000 + c.ppi);
    Bitmap b = ArrowOnWhite(c.style, adDown, 0, c.ppi);
    int left = 15, right = -1, top = 15, bottom = -1;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x)
        if (NotWhite(At(b.get(), x, y))) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_EQ(right - left + 1, c.width);
    EXPECT_EQ(bottom - top + 1, c.height);
  }
}

TEST_F(Arrows, LineArrowOnATransparentBitmapIsVisibleInItsColour) {
  Bitmap b = Filled(15, 15, 0x00FFFFFF);
  PaintArrow(b.get(), 0xFF0000, forms::clNone, 96, TacArrowsStyle::arsLines1, 0, 0, 0, adUp, TRect{0, 0, 15, 15});
  int inked = 0;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      const std::uint32_t p = At(b.get(), x, y);
      if (Alpha(p) == 0) continue;
      ++inked;
      EXPECT_GT(Blue(p), Red(p)) << x << "," << y;
    }
  EXPECT_GT(inked, 8);
  // A fill colour fills the inside of the strokes.
  Bitmap filled = Filled(15, 15, kWhite);
  PaintArrow(filled.get(), 0xFF0000, 0x00FF00, 96, TacArrowsStyle::arsLines1, 0, 0, 0, adDown, TRect{0, 0, 15, 15});
  EXPECT_EQ(At(filled.get(), 7, 5), 0xFF00FF00u);
}

TEST_F(Arrows, ArrowOnADcMatchesTheBitmapArrowAndStaysInsideItsRectangle) {
  Bitmap target = Filled(19, 19, kWhite);
  PaintArrowOnDC(target->Canvas()->Handle(), kRed, forms::clNone, 96, TacArrowsStyle::arsSolid1, 0, 0, 0, adRight,
                 TRect{2, 2, 17, 17});
  Bitmap direct = ArrowOnWhite(TacArrowsStyle::arsSolid1, adRight);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 19; ++x) {
      const bool inside = x >= 2 && x < 17 && y >= 2 && y < 17;
      ASSERT_EQ(At(target.get(), x, y), inside ? At(direct.get(), x - 2, y - 2) : kWhite) << x << "," << y;
    }

  // Turned, the arrow tints the DC's pixels toward the colour and leaves the rest.
  Bitmap turned = Filled(19, 19, kWhite);
  PaintArrowOnDC(turned->Canvas()->Handle(), kRed, forms::clNone, 96, TacArrowsStyle::arsSolid1, 0, 90, 0, adDown,
                 TRect{2, 2, 17, 17});
  EXPECT_EQ(At(turned.get(), 0, 0), kWhite);
  EXPECT_EQ(At(turned.get(), 18, 18), kWhite);
  int tinted = 0;
  for (int y = 2; y < 17; ++y)
    for (int x = 2; x < 17; ++x) {
      const std::uint32_t p = At(turned.get(), x, y);
      EXPECT_EQ(Red(p), 255);
      tinted += Green(p) < 128;
    }
  EXPECT_GT(tinted, 10);
}

// ---- Quarter turns, rotation, parallelogram, sines -----------------------------------------------------------
TEST_F(Arrows, QuarterTurnsMovePixelsExactly) {
  // Pixels 0..5 in a 3 x 2 bitmap:  0 1 2 / 3 4 5.
  Bitmap src = Filled(3, 2, 0);
  for (int i = 0; i < 6; ++i) skin::SetPixel32(src.get(), i % 3, i / 3, 0xFF000000u + std::uint32_t(i));
  struct Case {
    int angle, width, height;
    std::vector<int> pixels;  // row by row
  } cases[] = {{90, 2, 3, {3, 0, 4, 1, 5, 2}},
               {180, 3, 2, {5, 4, 3, 2, 1, 0}},
               {270, 2, 3, {2, 5, 1, 4, 0, 3}},
               {45, 3, 2, {0, 1, 2, 3, 4, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Bitmap out = Turned(src, c.angle);
    ASSERT_NE(out.get(), src.get());
    ASSERT_EQ(out->Width(), c.width);
    ASSERT_EQ(out->Height(), c.height);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(At(out.get(), i % c.width, i / c.width), 0xFF000000u + std::uint32_t(c.pixels[i])) << i;
  }
}

TEST_F(Arrows, QuarterTurnsPassOtherFormatsThroughAndCanFreeTheSource) {
  auto* b24 = new TBitmap;
  b24->SetPixelFormat(forms::TPixelFormat::pf24bit);
  b24->SetSize(3, 2);
  TBitmap* var = b24;
  EXPECT_EQ(RotateBitmapQuarter(var, 90, true), b24);
  EXPECT_EQ(var, b24);
  delete b24;

  TBitmap* src = NewBitmap32(4, 2);
  TBitmap* out = RotateBitmapQuarter(src, 270, true);
  EXPECT_EQ(src, nullptr);
  EXPECT_EQ(out->Width(), 2);
  EXPECT_EQ(out->Height(), 4);
  delete out;
}

TEST_F(Arrows, RotatedBitmapPassesThroughTheBlitsOwnQuarterTurn) {
  Bitmap pic = Filled(3, 3, 0);
  for (int i = 0; i < 9; ++i) skin::SetPixel32(pic.get(), i % 3, i / 3, 0xFF000000u + std::uint32_t(i));
  // Angle -90 cancels the blit's quarter turn; 0 leaves it, a clockwise quarter turn.
  struct Case {
    int angle, turn;
  } cases[] = {{-90, 0}, {0, 90}, {90, 180}, {180, 270}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Bitmap target = Filled(7, 7, 0);
    PaintRotatedBitmap(target->Canvas()->Handle(), pic.get(), TPoint{3, 3}, c.angle);
    Bitmap expected = c.turn == 0 ? Turned(pic, 0) : Turned(pic, c.turn);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(At(target.get(), 2 + x, 2 + y), At(expected.get(), x, y)) << x << "," << y;
    EXPECT_EQ(At(target.get(), 1, 1), 0u);
    EXPECT_EQ(At(target.get(), 5, 5), 0u);
  }
}

TEST_F(Arrows, ParallelogramCopiesFourPointsAndTurnsAboutItsCentre) {
  const TPoint pts[5] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {9, 9}};
  TPrlgram p(pts, 5);
  TPoint r{-7, -7};
  p.GetPoint(4, r);
  EXPECT_EQ(r.x, -7);  // no fifth point: the result is left as it was
  p.GetPoint(-1, r);
  EXPECT_EQ(r.y, -7);
  p.Rotate(90);  // about (2, 1), counter-clockwise on the screen
  const TPoint expected[4] = {{1, 3}, {1, -1}, {3, -1}, {3, 3}};
  for (int i = 0; i < 4; ++i) {
    p.GetPoint(i, r);
    EXPECT_EQ(r.x, expected[i].x) << i;
    EXPECT_EQ(r.y, expected[i].y) << i;
  }
  TPrlgram two(pts, 2);
  two.GetPoint(3, r);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  // A corner that lands on a half pixel is rounded as the platform rounds, halves to even: (0.5, 2.5) is (0, 2).
  const TPoint odd[4] = {{0, 0}, {3, 0}, {3, 2}, {0, 2}};
  TPrlgram half(odd, 4);
  half.Rotate(90);  // about (1.5, 1)
  half.GetPoint(0, r);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 2);
}

TEST_F(Arrows, SineTableCountsAnglesModulo360) {
  struct Case {
    int angle;
    double sin, cos;
  } cases[] = {{0, 0, 1},    {-360, 0, 1}, {360, 0, 1},      {90, 1, 0},         {-90, -1, 0},
               {180, 0, -1}, {270, -1, 0}, {30, 0.5, 0.866}, {-330, 0.5, 0.866}, {725, 0.0872, 0.9962}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_NEAR(SinOfDegrees(c.angle), c.sin, 1e-3);
    EXPECT_NEAR(CosOfDegrees(c.angle), c.cos, 1e-3);
  }
  EXPECT_EQ(SinOfDegrees(-360), 0.0);
  EXPECT_EQ(CosOfDegrees(360), 1.0);
  EXPECT_EQ(CosOfDegrees(90), 0.0);
}

}  // namespace
