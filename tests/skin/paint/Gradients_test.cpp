// Gradient texts from skins, the gradient painters (ramps, ramps over a texture, four corners, alpha ramps), the
// rounded shadow bitmaps and the side shadows of panels.
#include "skin/paint/Gradients.h"

#include <gtest/gtest.h>

#include "skin/paint/acgpUtils.h"
#include "support/bitmap32.h"

using namespace skin;
using namespace skin_test;

namespace {

class Gradients : public ::testing::Test {
 protected:
  void SetUp() override {
    StartGdiPlusUnit();
    StartGradients();
  }
};

TsGradPoint Point(std::uint32_t Color, int Percent, int Mode) {
  TsGradPoint p;
  p.Color.I = std::int32_t(Color);
  p.Percent = TPercent(Percent);
  p.Mode = Mode;
  return p;
}

TsGradArray Parse(const char16_t* Text) {
  TsGradArray a;
  ParseGradArray(Text, a);
  return a;
}

// ---- Gradient texts ----------------------------------------------------------------------------------------------
TEST_F(Gradients, OldFormatGivesOpaquePointsPlacedBySharesAndDropsTheAlphaFlag) {
  const TsGradArray a = Parse(u"255;0;50;0;0;16711680;0;50;16;0");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(int(a[0].Index), 0);
  EXPECT_EQ(int(a[1].Index), 1);
  EXPECT_EQ(std::uint32_t(a[0].Color.I), 0xFF0000FFu);
  EXPECT_EQ(std::uint32_t(a[1].Color.I), 0xFFFF0000u);
  EXPECT_EQ(int(a[0].Percent), 0);
  EXPECT_EQ(int(a[1].Percent), 100);  // 50 after the shares, the last point always ends at 100
  EXPECT_EQ(int(a[1].Mode), 0);
}

TEST_F(Gradients, OldFormatClampsSharesAndPadsCornerGradientsToFivePoints) {
  const TsGradArray shares = Parse(u"1;0;150;0;0;2;0;-5;0;0;3;0;30;0;0");
  ASSERT_EQ(shares.size(), 3u);
  EXPECT_EQ(int(shares[1].Percent), 100);  // min(100, 150 clamped to 100)
  const TsGradArray corners = Parse(u"1;0;50;2;0;2;0;50;2;0");
  ASSERT_EQ(corners.size(), 5u);
  EXPECT_EQ(int(corners[4].Color.R), 2);
  EXPECT_EQ(int(corners[4].Index), 4);
  EXPECT_EQ(int(corners[4].Percent), 100);
}

TEST_F(Gradients, NewFormatCarriesAlphaAndMarksTheArray) {
  const TsGradArray plain = Parse(u"255;0;1;16711680;100;1;B");
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(int(plain[0].Mode), 1);
  EXPECT_EQ(std::uint32_t(plain[1].Color.I), 0x00FF0000u);
  EXPECT_EQ(int(plain[1].Percent), 100);

  const TsGradArray alpha = Parse(u"-2147483393;0;0;65280;40;16;255;70;0;C");
  ASSERT_EQ(alpha.size(), 3u);
  EXPECT_EQ(int(alpha[0].Mode), gmArrayAlpha);
  EXPECT_EQ(int(alpha[0].Color.A), 0x80);
  EXPECT_EQ(int(alpha[1].Percent), 40);
  EXPECT_EQ(int(alpha[2].Percent), 100);
}

TEST_F(Gradients, MalformedTextsGiveNoPoints) {
  const char16_t* texts[] = {
      u"",                               // nothing
      u"1;2B",                           // four characters or fewer
      u"255;0;1;16711680;100;1;Z",       // 26 points announced, two given
      u"255;zero;1;16711680;100;1;B",    // a field that is not a number
      u"255;0;1;16711680;100;1;",        // a count letter below "A"
      u"255;0;50;0;0;16711680;0;x;0;0",  // old form with a bad share
      u"99999999999;0;1;1;100;1;B",      // a colour out of range
      u";;;;;;;;;;0",                    // empty fields
  };
  for (const char16_t* t : texts) {
    SCOPED_TRACE(std::u16string(t).size());
    TsGradArray a{Point(1, 0, 0)};
    EXPECT_NO_THROW(ParseGradArray(t, a));
    EXPECT_TRUE(a.empty());
  }
}

// ---- Ramps -------------------------------------------------------------------------------------------------------
TEST_F(Gradients, VerticalRampRunsRowByRowAndFillsWholeRows) {
  Bitmap b = Filled(4, 10, 0x00FFFFFF);
  PaintGradArray(b.get(), TRect{0, 0, 4, 10}, Parse(u"255;0;0;16711680;100;0;B"));
  struct Row {
    int y;
    std::uint32_t pixel;
  } rows[] = {{0, 0xFFFF0000}, {5, 0xFF800080}, {9, 0xFF1A00E6}};  // steps of 25.5, halves to even
  for (const Row& r : rows)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(b.get(), x, r.y), r.pixel) << x << "," << r.y;
}

TEST_F(Gradients, HorizontalRampRunsColumnByColumnInsideItsRectangle) {
  Bitmap b = Filled(12, 5, 0x00FFFFFF);
  PaintGradArray(b.get(), TRect{1, 1, 11, 4}, Parse(u"255;0;1;16711680;100;1;B"));
  for (int y = 1; y < 4; ++y) {
    EXPECT_EQ(At(b.get(), 1, y), 0xFFFF0000u);
    EXPECT_EQ(At(b.get(), 6, y), 0xFF800080u);
    EXPECT_EQ(At(b.get(), 10, y), 0xFF1A00E6u);
    EXPECT_EQ(At(b.get(), 0, y), 0x00FFFFFFu);
    EXPECT_EQ(At(b.get(), 11, y), 0x00FFFFFFu);  // the column right of the rectangle stays as it was
  }
  for (int x = 0; x < 12; ++x) {
    EXPECT_EQ(At(b.get(), x, 0), 0x00FFFFFFu);
    EXPECT_EQ(At(b.get(), x, 4), 0x00FFFFFFu);
  }
}

TEST_F(Gradients, MultiStepRampsMeetAtTheirPoints) {
  // Red at 0 %, green at 50 %, blue at 100 % over 10 rows or columns. Rows end before their boundary; columns
  // include it, so the horizontal second segment starts one column later.
  struct Case {
    int kind, meet;
    std::uint32_t last;
  } cases[] = {{0, 5, 0xFF0033CC}, {1, 6, 0xFF0040BF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Bitmap b = Filled(10, 10, 0x00FFFFFF);
    const TsGradArray a{Point(0x0000FF, 0, c.kind), Point(0x00FF00, 50, c.kind), Point(0xFF0000, 100, c.kind)};
    PaintGradArray(b.get(), TRect{0, 0, 10, 10}, a);
    auto at = [&](int i) { return c.kind == 0 ? At(b.get(), 3, i) : At(b.get(), i, 3); };
    EXPECT_EQ(at(0), 0xFFFF0000u);
    EXPECT_EQ(at(c.meet), 0xFF00FF00u);
    EXPECT_EQ(at(9), c.last);
  }
}

TEST_F(Gradients, TheLastSegmentTakesTheRowsThePercentagesLeave) {
  Bitmap b = Filled(2, 7, 0x00FFFFFF);
  // 50 % of 7 rows is 3 rows for the first segment; the last segment paints the other four.
  const TsGradArray a{Point(0x0000FF, 0, 0), Point(0x00FF00, 50, 0), Point(0x00FF00, 100, 0)};
  PaintGradArray(b.get(), TRect{0, 0, 2, 7}, a);
  EXPECT_EQ(At(b.get(), 0, 2), 0xFF55AA00u);
  for (int y = 3; y < 7; ++y) EXPECT_EQ(At(b.get(), 1, y), 0xFF00FF00u);
}

TEST_F(Gradients, NothingIsPaintedForEmptyOrUnpaintableGradients) {
  struct Case {
    const char* name;
    TsGradArray points;
    TRect r;
  } cases[] = {
      {"empty array", {}, TRect{0, 0, 6, 6}},
      {"single point", {Point(0x0000FF, 100, 0)}, TRect{0, 0, 6, 6}},
      {"kind 3", {Point(0x0000FF, 0, 3), Point(0x00FF00, 100, 3)}, TRect{0, 0, 6, 6}},
      {"corners with four points",
       {Point(1, 0, 2), Point(2, 0, 2), Point(3, 0, 2), Point(4, 100, 2)},
       TRect{0, 0, 6, 6}},
      {"empty rectangle", {Point(0x0000FF, 0, 0), Point(0x00FF00, 100, 0)}, TRect{3, 3, 3, 6}},
      {"rectangle outside", {Point(0x0000FF, 0, 0), Point(0x00FF00, 100, 0)}, TRect{7, 0, 12, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b = Filled(6, 6, 0x00FFFFFF);
    PaintGradArray(b.get(), c.r, c.points);
    EXPECT_EQ(Picture(b.get(), [](std::uint32_t p) { return p != 0x00FFFFFF; }),
              "......\n......\n......\n......\n......\n......\n");
  }
}

TEST_F(Gradients, RectanglesReachingPastTheBitmapAreCut) {
  Bitmap b = Filled(6, 6, 0x00FFFFFF);
  PaintGradArray(b.get(), TRect{-3, 2, 20, 20}, {Point(0x0000FF, 0, 1), Point(0x0000FF, 100, 1)});
  EXPECT_EQ(Picture(b.get(), [](std::uint32_t p) { return p == 0xFFFF0000; }),
            "......\n......\n######\n######\n######\n######\n");
}

TEST_F(Gradients, PointsOutOfOrderOrPastTheEndStayInsideTheRectangle) {
  const TsGradArray arrays[] = {
      {Point(0x0000FF, 0, 0), Point(0x00FF00, 90, 0), Point(0xFF0000, 30, 0), Point(0x00FFFF, 255, 0)},
      {Point(0x0000FF, 0, 1), Point(0x00FF00, 90, 1), Point(0xFF0000, 30, 1), Point(0x00FFFF, 255, 1)},
      {Point(0x0000FF, 200, 1), Point(0x00FF00, 0, 1)},
  };
  for (const TsGradArray& a : arrays) {
    Bitmap b = Filled(8, 8, 0x00FFFFFF);
    PaintGradArray(b.get(), TRect{2, 2, 6, 6}, a);
    EXPECT_EQ(Picture(b.get(), [](std::uint32_t p) { return p != 0x00FFFFFF; }),
              "........\n........\n..####..\n..####..\n..####..\n..####..\n........\n........\n");
  }
}

TEST_F(Gradients, CornerGradientsThroughGradientFillAndThroughGdiPlus) {
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha);
    Bitmap b = Filled(21, 21, 0);
    const int mode = alpha ? (2 | gmArrayAlpha | gmUseAlpha) : 2;
    // Corners red, green, blue, white; centre black.
    const TsGradArray a{Point(0xFF0000FF, 0, mode), Point(0xFF000000, 20, mode), Point(0xFF00FF00, 40, mode),
                        Point(0xFFFF0000, 60, mode), Point(0xFFFFFFFF, 100, mode)};
    PaintGradArray(b.get(), TRect{0, 0, 21, 21}, a);
    const std::uint32_t centre = At(b.get(), 10, 10);
    EXPECT_LT(Red(centre) + Green(centre) + Blue(centre), 60);
    EXPECT_GT(Red(At(b.get(), 0, 0)), 200);
    EXPECT_GT(Green(At(b.get(), 20, 0)), 200);
    EXPECT_GT(Blue(At(b.get(), 20, 20)), 200);
    EXPECT_GT(Red(At(b.get(), 0, 20)) + Green(At(b.get(), 0, 20)) + Blue(At(b.get(), 0, 20)), 600);
  }
}

TEST_F(Gradients, CornerGradientsNeedGradientFill) {
  StopGradients();
  Bitmap b = Filled(5, 5, 0x00FFFFFF);
  const TsGradArray a{Point(1, 0, 2), Point(2, 20, 2), Point(3, 40, 2), Point(4, 60, 2), Point(5, 100, 2)};
  PaintGradArray(b.get(), TRect{0, 0, 5, 5}, a);
  EXPECT_EQ(At(b.get(), 2, 2), 0x00FFFFFFu);
  StartGradients();
}

TEST_F(Gradients, AlphaPointsPaintThroughLineGradients) {
  Bitmap b = Filled(3, 20, 0);
  // Opaque red fading to transparent red from top to bottom.
  PaintGradArray(b.get(), TRect{0, 0, 3, 20}, {Point(0xFF0000FF, 0, gmUseAlpha), Point(0x000000FF, 100, gmUseAlpha)});
  EXPECT_GT(Alpha(At(b.get(), 1, 0)), 230);
  EXPECT_LT(Alpha(At(b.get(), 1, 19)), 25);
  for (int y = 1; y < 20; ++y) {
    const std::uint32_t p = At(b.get(), 1, y);
    EXPECT_LE(Alpha(p), Alpha(At(b.get(), 1, y - 1)));
    EXPECT_EQ(Red(p), Alpha(p));  // premultiplied
  }
}

TEST_F(Gradients, AlphaAndPlainSegmentsMixInOneGradient) {
  Bitmap b = Filled(2, 20, 0);
  // Opaque red, then a segment fading to transparent blue through GDI+, then plain green to green.
  const TsGradArray a{Point(0xFF0000FF, 0, 0), Point(0x00FF0000, 50, gmUseAlpha), Point(0x00FF00, 75, 0),
                      Point(0x00FF00, 100, 0)};
  PaintGradArray(b.get(), TRect{0, 0, 2, 20}, a);
  EXPECT_GT(Alpha(At(b.get(), 0, 0)), 200);
  EXPECT_GT(Red(At(b.get(), 0, 0)), Blue(At(b.get(), 0, 0)));
  EXPECT_LT(Alpha(At(b.get(), 0, 9)), 60);
  for (int y = 15; y < 20; ++y) EXPECT_EQ(At(b.get(), 1, y), 0xFF00FF00u) << y;
}

// ---- Gradient over a texture -------------------------------------------------------------------------------------
TEST_F(Gradients, TextureMixesIntoTheRampByItsShare) {
  // A 2 x 2 texture cell of black and white pixels at (1, 1) of a bigger bitmap.
  Bitmap tex = Filled(4, 4, 0xFF808080);
  skin::SetPixel32(tex.get(), 1, 1, 0xFF000000);
  skin::SetPixel32(tex.get(), 2, 1, 0xFFFFFFFF);
  skin::SetPixel32(tex.get(), 1, 2, 0xFFFFFFFF);
  skin::SetPixel32(tex.get(), 2, 2, 0xFF000000);
  const TsGradArray red{Point(0x0000FF, 0, 0), Point(0x0000FF, 100, 0)};
  Bitmap b = Filled(4, 4, 0);
  PaintGradientOverTexture(b.get(), TRect{0, 0, 4, 4}, red, 200, 128, TRect{1, 1, 3, 3}, tex.get());
  // ((texture - gradient) * 128 + gradient * 256) div 256 per channel; alpha as given.
  EXPECT_EQ(At(b.get(), 0, 0), 0xC87F0000u);  // over black
  EXPECT_EQ(At(b.get(), 1, 0), 0xC8FF7F7Fu);  // over white
  EXPECT_EQ(At(b.get(), 2, 0), 0xC87F0000u);  // the cell repeats every two columns
  EXPECT_EQ(At(b.get(), 2, 2), 0xC87F0000u);  // and every two rows

  Bitmap none = Filled(4, 4, 0);
  PaintGradientOverTexture(none.get(), TRect{0, 0, 4, 4}, red, 255, 0, TRect{1, 1, 3, 3}, tex.get());
  EXPECT_EQ(At(none.get(), 1, 3), 0xFFFF0000u);
}

TEST_F(Gradients, HorizontalRampOverATextureRepeatsItsBlockDownwards) {
  Bitmap tex = Filled(1, 2, 0xFF000000);
  skin::SetPixel32(tex.get(), 0, 1, 0xFFFFFFFF);
  Bitmap b = Filled(6, 5, 0);
  PaintGradientOverTexture(b.get(), TRect{0, 0, 6, 5}, {Point(0x0000FF, 0, 1), Point(0xFF0000, 100, 1)}, 255, 64,
                           TRect{0, 0, 0, 0}, tex.get());
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(At(b.get(), x, 2), At(b.get(), x, 0));
    EXPECT_EQ(At(b.get(), x, 4), At(b.get(), x, 0));
    EXPECT_EQ(At(b.get(), x, 3), At(b.get(), x, 1));
    EXPECT_NE(At(b.get(), x, 0), At(b.get(), x, 1));
  }
  EXPECT_EQ(At(b.get(), 0, 0), 0xFFBF0000u);  // red over black, share 64
  EXPECT_EQ(At(b.get(), 0, 1), 0xFFFF3F3Fu);  // red over white
}

TEST_F(Gradients, TextureGradientsIgnoreOtherKindsAndMissingTextures) {
  Bitmap tex = Filled(2, 2, 0xFF000000);
  Bitmap empty(NewBitmap32(0, 0));
  Bitmap b = Filled(3, 3, 0x00FFFFFF);
  const TsGradArray corners{Point(1, 0, 2), Point(2, 20, 2), Point(3, 40, 2), Point(4, 60, 2), Point(5, 100, 2)};
  PaintGradientOverTexture(b.get(), TRect{0, 0, 3, 3}, corners, 255, 100, TRect{}, tex.get());
  PaintGradientOverTexture(b.get(), TRect{0, 0, 3, 3}, {Point(1, 0, 0), Point(2, 100, 0)}, 255, 100, TRect{},
                           empty.get());
  PaintGradientOverTexture(b.get(), TRect{0, 0, 3, 3}, {Point(1, 0, 0), Point(2, 100, 0)}, 255, 100, TRect{5, 5, 9, 9},
                           tex.get());  // a cell outside the texture
  EXPECT_EQ(Picture(b.get(), [](std::uint32_t p) { return p != 0x00FFFFFF; }), "...\n...\n...\n");
}

// ---- Shadows -------------------------------------------------------------------------------------------------------
TEST_F(Gradients, ShadowBitmapHasItsSizeAndItsOffsetRowsClear) {
  Bitmap s(CreateShadowBitmap(TColor(0xFF000000), 17, 2, 0, 0, 0, 8));
  ASSERT_EQ(s->Width(), 35);
  ASSERT_EQ(s->Height(), 45);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 35; ++x) EXPECT_EQ(At(s.get(), x, y), 0u);
  EXPECT_EQ(Alpha(At(s.get(), 17, 19)), 254);  // the centre
  EXPECT_EQ(At(s.get(), 0, 2), 0u);            // outside the rounded corner
  // Mirror images left to right and top to bottom; the centre row repeated over the extra height.
  for (int y = 2; y < 45; ++y)
    for (int x = 0; x < 35; ++x) {
      EXPECT_EQ(At(s.get(), x, y), At(s.get(), 34 - x, y));
      EXPECT_EQ(At(s.get(), x, y), At(s.get(), x, 46 - y));
    }
  for (int y = 19; y <= 27; ++y) EXPECT_EQ(At(s.get(), 3, y), At(s.get(), 3, 19));
}

TEST_F(Gradients, ShadowPixelsArePremultipliedInModeZeroAndGreyInModeOne) {
  Bitmap white(CreateShadowBitmap(TColor(0xFFFFFFFF), 4, 0, 0, 0, 0, 0));
  EXPECT_EQ(At(white.get(), 4, 4), 0xFEFCFCFCu);  // weight 255, alpha 254
  EXPECT_EQ(At(white.get(), 3, 4), 0xBEBCBCBCu);  // one pixel out: weight 191
  EXPECT_EQ(At(white.get(), 0, 0), 0u);

  Bitmap grey(CreateShadowBitmap(TColor(0x00000000), 4, 0, 1, 0, 0, 0));
  EXPECT_EQ(At(grey.get(), 4, 4), 0xFF000000u);  // full shadow is black
  EXPECT_EQ(At(grey.get(), 0, 0), 0xFFFFFFFFu);  // outside is white
  EXPECT_EQ(Alpha(At(grey.get(), 1, 4)), 255);
}

TEST_F(Gradients, ShadowWeightNeverWrapsWithABlurredEdge) {
  // Radius 10, blur 5: just outside the inner radius the weight formula passes 255.
  Bitmap s(CreateShadowBitmap(TColor(0xFF000000), 10, 0, 0, 5, 0, 0));
  EXPECT_EQ(Alpha(At(s.get(), 5, 9)), 254);  // distance 5.1 from the centre (10, 10)
  EXPECT_EQ(Alpha(At(s.get(), 10, 10)), 254);
  for (int x = 1; x <= 10; ++x) EXPECT_LE(Alpha(At(s.get(), x - 1, 10)), Alpha(At(s.get(), x, 10))) << x;
}

TEST_F(Gradients, ShadowExtraWidthRepeatsTheCentreColumn) {
  Bitmap narrow(CreateShadowBitmap(TColor(0xFF000000), 5, 1, 0, 0, 0, 0));
  Bitmap wide(CreateShadowBitmap(TColor(0xFF000000), 5, 1, 0, 0, 6, 0));
  ASSERT_EQ(wide->Width(), 17);
  for (int y = 0; y < narrow->Height(); ++y) {
    for (int x = 0; x <= 5; ++x) EXPECT_EQ(At(wide.get(), x, y), At(narrow.get(), x, y));
    for (int x = 6; x <= 11; ++x) EXPECT_EQ(At(wide.get(), x, y), At(narrow.get(), 5, y));
    for (int x = 12; x < 17; ++x) EXPECT_EQ(At(wide.get(), x, y), At(narrow.get(), x - 6, y));
  }
}

TEST_F(Gradients, SideShadowsFadeAwayFromTheirSide) {
  struct Case {
    TacSide side;
    int fromX, fromY, dx, dy;  // start at the strong side, step away from it
  } cases[] = {{TacSide::asLeft, 0, 3, 1, 0},
               {TacSide::asRight, 19, 3, -1, 0},
               {TacSide::asTop, 3, 0, 0, 1},
               {TacSide::asBottom, 3, 19, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.side));
    Bitmap b = Filled(20, 20, 0x00FFFFFF);
    PaintSideShadow(b.get(), TColor(0xC0000000), c.side);
    const int strong = Alpha(At(b.get(), c.fromX, c.fromY));
    const int weak = Alpha(At(b.get(), c.fromX + 19 * c.dx, c.fromY + 19 * c.dy));
    EXPECT_GE(strong, 0xC0 * 9 / 10);
    EXPECT_LE(weak, strong / 10);
    for (int i = 1; i < 20; ++i)
      EXPECT_LE(Alpha(At(b.get(), c.fromX + i * c.dx, c.fromY + i * c.dy)),
                Alpha(At(b.get(), c.fromX + (i - 1) * c.dx, c.fromY + (i - 1) * c.dy)));
    EXPECT_EQ(Red(At(b.get(), c.fromX, c.fromY)), 0);  // black shadow
  }
}

TEST_F(Gradients, FillIntegersStoresNValues) {
  int v[4] = {1, 2, 3, 4};
  FillIntegers(v, 3, 7);
  EXPECT_EQ(v[2], 7);
  EXPECT_EQ(v[3], 4);
  FillIntegers(v, 0, 9);
  FillIntegers(v, -2, 9);
  EXPECT_EQ(v[0], 7);
}

}  // namespace
