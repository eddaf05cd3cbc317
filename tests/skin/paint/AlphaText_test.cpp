// Text written into 32-bit bitmaps through a black-on-white coverage map: exact colour and alpha where the ink is
// full, premultiplied colour in alpha mode, clipping of rectangles that start outside, contours of a section.
#include "skin/paint/AlphaText.h"

#include <gtest/gtest.h>

#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/TextOutput.h"
#include "support/bitmap32.h"

using namespace skin;
using namespace skin_test;

namespace {

const String kText = u"HM";

Bitmap WithFont(Bitmap B) {
  B->Canvas()->Font()->SetName(u"DejaVu Sans");
  B->Canvas()->Font()->SetHeight(-16);
  B->Canvas()->Font()->SetStyle(forms::TFontStyles{forms::TFontStyle::fsBold});
  return B;
}

// The coverage the painter works from: the text black on white in a bitmap of R's size.
Bitmap Coverage(const TRect& R) {
  Bitmap c = WithFont(Filled(R.right - R.left, R.bottom - R.top, 0x00FFFFFF));
  TRect local{0, 0, R.right - R.left, R.bottom - R.top};
  c->Canvas()->Font()->SetColor(forms::clBlack);
  c->Canvas()->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  CanvasDrawText(c->Canvas(), kText, win::DT_SINGLELINE, local);
  return c;
}

TEST(AlphaText, OpaqueModeGivesTheExactColourWhereTheInkIsFull) {
  const TRect r{2, 1, 42, 23};
  Bitmap cov = Coverage(r);
  Bitmap b = WithFont(Filled(44, 24, 0xFF203040));
  PaintAlphaText(b.get(), kText, false, 0x0000FF, win::DT_SINGLELINE, r);
  int full = 0, partial = 0;
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 40; ++x) {
      const std::uint32_t t = At(cov.get(), x, y), p = At(b.get(), x + 2, y + 1);
      if (t == 0x00FFFFFF) {
        EXPECT_EQ(p, 0xFF203040u);
      } else if (t == 0) {
        ++full;
        EXPECT_EQ(p, 0xFFFF0000u);
      } else {
        ++partial;
        EXPECT_EQ(Alpha(p), 255);
        EXPECT_GE(Red(p), 0x20);  // between the old colour and red
        EXPECT_LE(Blue(p), 0x40);
      }
    }
  EXPECT_GT(full, 20);
  EXPECT_GT(partial, 5);
  EXPECT_EQ(At(b.get(), 0, 0), 0xFF203040u);
}

TEST(AlphaText, AlphaModeOnATransparentTargetPremultiplies) {
  const TRect r{0, 0, 40, 22};
  Bitmap cov = Coverage(r);
  Bitmap b = WithFont(Filled(40, 22, 0));
  PaintAlphaText(b.get(), kText, true, 0x00FF80, win::DT_SINGLELINE, r);  // green 0xFF, red 0x80
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 40; ++x) {
      const std::uint32_t t = At(cov.get(), x, y), p = At(b.get(), x, y);
      if (t == 0x00FFFFFF) {
        EXPECT_EQ(p, 0u);
      } else if (t == 0) {
        EXPECT_EQ(p, 0xFE7EFC00u);  // alpha 254; (c * 255 * 254) div 65536 per channel
      } else {
        EXPECT_LE(Alpha(p), 254);
        EXPECT_LE(Green(p), Alpha(p));  // premultiplied
        EXPECT_EQ(Blue(p), 0);
      }
    }
}

// Only the part of the rectangle on the target is drawn, yet the text is laid out in the whole rectangle: the
// small target shows exactly its window of the same text painted whole into a bitmap of the rectangle's size.
TEST(AlphaText, RectanglesReachingPastTheTargetAreClipped) {
  const struct {
    TRect r;
    win::UINT flags;
  } cases[] = {
      {{-5, -3, 35, 19}, win::DT_SINGLELINE},
      {{-400, -293, 430, 308}, win::DT_SINGLELINE | win::DT_CENTER | win::DT_VCENTER},  // a long run, a large font
      {{10, 5, 900, 700}, win::DT_SINGLELINE},
  };
  for (const auto& c : cases) {
    Bitmap whole = WithFont(Filled(c.r.right - c.r.left, c.r.bottom - c.r.top, 0xFFFFFFFF));
    PaintAlphaText(whole.get(), kText, false, 0xFF0000, c.flags, TRect{0, 0, whole->Width(), whole->Height()});
    Bitmap small = WithFont(Filled(30, 15, 0xFFFFFFFF));
    PaintAlphaText(small.get(), kText, false, 0xFF0000, c.flags, c.r);
    int ink = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 30; ++x) {
        const int wx = x - c.r.left, wy = y - c.r.top;
        const bool inside = wx >= 0 && wy >= 0 && wx < whole->Width() && wy < whole->Height();
        const std::uint32_t expected = inside ? At(whole.get(), wx, wy) : 0xFFFFFFFF;
        ASSERT_EQ(At(small.get(), x, y), expected) << c.r.left << ": " << x << "," << y;
        ink += expected != 0xFFFFFFFF;
      }
    EXPECT_GT(ink, 10) << c.r.left;
  }
}

TEST(AlphaText, NothingForEmptyTextsRectanglesOrOtherFormats) {
  Bitmap b = WithFont(Filled(20, 20, 0x00FFFFFF));
  PaintAlphaText(b.get(), u"", false, 0, 0, TRect{0, 0, 20, 20});
  PaintAlphaText(b.get(), kText, false, 0, 0, TRect{5, 5, 5, 20});
  PaintSkinText(b.get(), u"", true, nullptr, 0, 0, 0, TRect{0, 0, 20, 20});
  EXPECT_TRUE(SamePixels(b.get(), Filled(20, 20, 0x00FFFFFF).get()));
  auto* b24 = new TBitmap;
  b24->SetPixelFormat(forms::TPixelFormat::pf24bit);
  b24->SetSize(10, 10);
  PaintAlphaText(b24, kText, false, 0, 0, TRect{0, 0, 10, 10});
  delete b24;
}

TEST(AlphaText, ContoursArePaintedOnlyInAlphaModeEachAPixelOffItsSide) {
  const TRect r{4, 4, 44, 26};
  TsFontColor colors;
  colors.Color = 0x000000;
  colors.Left = 0x0000FF;  // red one pixel to the left
  Bitmap plainOpaque = WithFont(Filled(48, 30, 0));
  PaintAlphaText(plainOpaque.get(), kText, false, 0, win::DT_SINGLELINE, r);
  Bitmap contourOpaque = WithFont(Filled(48, 30, 0));
  PaintSkinTextColors(contourOpaque.get(), kText, false, colors, win::DT_SINGLELINE, r);
  EXPECT_TRUE(SamePixels(plainOpaque.get(), contourOpaque.get()));

  Bitmap b = WithFont(Filled(48, 30, 0));
  PaintSkinTextColors(b.get(), kText, true, colors, win::DT_SINGLELINE, r);
  Bitmap cov = Coverage(r);
  // Where the text has no ink but the pixel to its right has, only the red contour lands; where neither has,
  // nothing does.
  int red = 0;
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x + 1 < 40; ++x) {
      if (At(cov.get(), x, y) != 0x00FFFFFF) continue;
      const std::uint32_t p = At(b.get(), x + 4, y + 4);
      if (At(cov.get(), x + 1, y) == 0x00FFFFFF) {
        EXPECT_EQ(p, 0u) << x << "," << y;
        continue;
      }
      EXPECT_LE(Red(p), Alpha(p));
      if (Red(At(cov.get(), x + 1, y)) > 128) continue;  // faint ink next door may round to nothing
      ++red;
      EXPECT_GT(Red(p), 40) << x << "," << y;
      EXPECT_EQ(Green(p) + Blue(p), 0);
    }
  EXPECT_GT(red, 5);

  // No contour colours: one pass, the same as the plain painter.
  TsFontColor none;
  none.Color = 0x0000FF;
  Bitmap once = WithFont(Filled(48, 30, 0));
  PaintSkinTextColors(once.get(), kText, true, none, win::DT_SINGLELINE, r);
  Bitmap plain = WithFont(Filled(48, 30, 0));
  PaintAlphaText(plain.get(), kText, true, 0x0000FF, win::DT_SINGLELINE, r);
  EXPECT_TRUE(SamePixels(once.get(), plain.get()));
}

TEST(AlphaText, WithoutAManagerTheCanvasFontColourIsUsed) {
  const TRect r{0, 0, 40, 22};
  Bitmap a = WithFont(Filled(40, 22, 0xFFFFFFFF));
  a->Canvas()->Font()->SetColor(0x008000);
  PaintSkinText(a.get(), kText, false, nullptr, 1, 3, win::DT_SINGLELINE, r);
  Bitmap b = WithFont(Filled(40, 22, 0xFFFFFFFF));
  PaintAlphaText(b.get(), kText, false, 0x008000, win::DT_SINGLELINE, r);
  EXPECT_TRUE(SamePixels(a.get(), b.get()));
  EXPECT_FALSE(SamePixels(a.get(), Filled(40, 22, 0xFFFFFFFF).get()));
}

// A section's text colour follows the state asked for; a state beyond the section's three takes the last one.
TEST(AlphaText, SectionTextTakesTheColourOfItsState) {
  auto* manager = new TsSkinManager(nullptr);
  manager->SkinCommonInfo.Active = true;
  manager->SkinCommonInfo.Sections.fill(-1);
  auto* data = new TacSkinData(manager, 96);
  data->gd.resize(1);
  const TColor inks[3] = {0x0000FF, 0x00FF00, 0xFF0000};
  for (int s = 0; s < 3; ++s) data->gd[0].Props[s].FontColor.Color = inks[s];
  manager->SkinDataArray = {data};
  const TRect r{0, 0, 40, 22};
  for (const auto& c : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 2}, {5, 2}}) {
    SCOPED_TRACE(c.first);
    Bitmap a = WithFont(Filled(40, 22, 0xFFFFFFFF));
    PaintSkinText(a.get(), kText, false, manager, c.first, 0, win::DT_SINGLELINE, r);
    Bitmap b = WithFont(Filled(40, 22, 0xFFFFFFFF));
    PaintAlphaText(b.get(), kText, false, inks[c.second], win::DT_SINGLELINE, r);
    EXPECT_TRUE(SamePixels(a.get(), b.get()));
  }
  manager->SkinCommonInfo.Active = false;
  delete manager;
}

}  // namespace
