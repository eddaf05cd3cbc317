#include "skin/paint/GlyphPainter.h"

#include <gtest/gtest.h>

#include <memory>

#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/paint/support/pixels.h"

namespace skin {
namespace {

using testpx::Px;
using DGK = TsDisabledGlyphKindItem;

constexpr std::uint32_t kWhite = Px(255, 255, 255, 255);
// Frames of the test strips: red, green, blue (as TColor values).
constexpr forms::TColor kFrameColours[3] = {0x0000FF, 0x00FF00, 0xFF0000};

// A 32-bit strip of three opaque 4 x 4 frames.
testpx::Bmp Strip32() {
  testpx::Bmp strip(NewBitmap32(12, 4));
  for (int f = 0; f < 3; ++f) FillColorRect(strip.get(), TRect{f * 4, 0, f * 4 + 4, 4}, kFrameColours[f], 255);
  return strip;
}

struct StateCase {
  const char* name;
  int state;
  bool enabled;
  int blend;
  bool blended;  // dgBlended
  std::uint32_t expected;
};

// Transparency t over white: the weight of the image is (255 - t * 255 / 100) * 255 >> 8.
const StateCase kStateCases[] = {
    {"normal", 0, true, 0, false, Px(255, 0, 0, 255)},
    {"hot", 1, true, 0, false, Px(0, 255, 0, 255)},
    {"pressed", 2, true, 0, false, Px(0, 0, 255, 255)},
    {"normal, blend 30", 0, true, 30, false, Px(255, 77, 77, 255)},
    {"hot, blend 30: opaque", 1, true, 30, false, Px(0, 255, 0, 255)},
    {"pressed, blend 30: opaque", 2, true, 30, false, Px(0, 0, 255, 255)},
    {"disabled, blended", 0, false, 0, true, Px(255, 128, 128, 255)},
    {"disabled, blended, own blend higher", 0, false, 70, true, Px(255, 179, 179, 255)},
    {"disabled, not blended", 0, false, 0, false, Px(255, 0, 0, 255)},
};

TEST(GlyphPainter, GlyphBitmapWithAlphaPicksTheStateFrameAndBlend) {
  for (const auto& c : kStateCases) {
    SCOPED_TRACE(c.name);
    auto strip = Strip32();
    auto target = testpx::Make(8, 8, kWhite);
    TacGlyphPaintData d;
    d.Glyph = strip.get();
    d.ImageCount = 3;
    d.CurrentState = c.state;
    d.Enabled = c.enabled;
    d.Blend = c.blend;
    if (c.blended) d.DisabledGlyphKind.Include(DGK::dgBlended);
    d.DstBmp = target.get();
    d.R = TRect{2, 2, 6, 6};
    PaintGlyph(d);
    EXPECT_EQ(testpx::At(target, 2, 2), c.expected);
    EXPECT_EQ(testpx::At(target, 5, 5), c.expected);
    EXPECT_EQ(testpx::At(target, 6, 6), kWhite);
    EXPECT_EQ(testpx::At(target, 1, 2), kWhite);
  }
}

TEST(GlyphPainter, ListImagesTakeTheSameStatesAndBlends) {
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  list.SetWidth(12), list.SetHeight(4);
  auto strip = Strip32();
  ASSERT_EQ(list.Add(strip.get(), nullptr), 0);
  for (const auto& c : kStateCases) {
    SCOPED_TRACE(c.name);
    auto target = testpx::Make(8, 8, kWhite);
    TacGlyphPaintData d;
    d.Images = &list;
    d.ImageIndex = 0;
    d.ImageCount = 3;
    d.CurrentState = c.state;
    d.Enabled = c.enabled;
    d.Blend = c.blend;
    if (c.blended) d.DisabledGlyphKind.Include(DGK::dgBlended);
    d.DstBmp = target.get();
    d.R = TRect{2, 2, 6, 6};
    PaintGlyph(d);
    EXPECT_EQ(testpx::At(target, 2, 2), c.expected);
    EXPECT_EQ(testpx::At(target, 6, 6), kWhite);
  }
  // Down moves a list image one frame on.
  auto target = testpx::Make(8, 8, kWhite);
  TacGlyphPaintData d;
  d.Images = &list, d.ImageIndex = 0, d.ImageCount = 3, d.CurrentState = 1, d.Down = true;
  d.DstBmp = target.get(), d.R = TRect{2, 2, 6, 6};
  PaintGlyph(d);
  EXPECT_EQ(testpx::At(target, 3, 3), Px(0, 0, 255, 255));
}

TEST(GlyphPainter, AnIndexOutsideTheListFallsBackToTheGlyphBitmap) {
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  auto strip = Strip32();
  auto target = testpx::Make(8, 8, kWhite);
  TacGlyphPaintData d;
  d.Images = &list, d.ImageIndex = 0;  // the list is empty
  d.Glyph = strip.get(), d.ImageCount = 3, d.CurrentState = 1;
  d.DstBmp = target.get(), d.R = TRect{0, 0, 4, 4};
  PaintGlyph(d);
  EXPECT_EQ(testpx::At(target, 0, 0), Px(0, 255, 0, 255));
  d.Glyph = nullptr;  // nothing at all to draw
  auto untouched = testpx::Make(8, 8, kWhite);
  d.DstBmp = untouched.get();
  PaintGlyph(d);
  EXPECT_EQ(testpx::At(untouched, 0, 0), kWhite);
}

TEST(GlyphPainter, AGlyphWithoutAlphaIsDrawnAsAKeyedGlyph) {
  // One 4 x 4 frame, red, with the key colour (its bottom-left pixel, magenta) in the bottom row; no alpha at all:
  // a 32-bit bitmap so written, or a device bitmap drawn through its canvas (a glyph a program draws itself).
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "device bitmap" : "32-bit bitmap");
    testpx::Bmp glyph(device ? new forms::TBitmap : NewBitmap32(4, 4));
    if (device) {
      glyph->SetSize(4, 4);
      forms::TCanvas* c = glyph->Canvas();
      c->Brush()->SetColor(0x0000FF);
      c->FillRect({0, 0, 4, 3});
      c->Brush()->SetColor(0xFF00FF);
      c->FillRect({0, 3, 4, 4});
    } else {
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetPixel32(glyph.get(), x, y, y == 3 ? Px(255, 0, 255, 0) : Px(255, 0, 0, 0));
    }
    auto target = testpx::Make(6, 6, kWhite);
    TacGlyphPaintData d;
    d.Glyph = glyph.get(), d.ImageCount = 1;
    d.DstBmp = target.get(), d.R = TRect{1, 1, 5, 5};
    PaintGlyph(d);
    EXPECT_EQ(glyph->PixelFormat(), forms::TPixelFormat::pf24bit);
    EXPECT_EQ(testpx::At(target, 1, 1) & 0xFFFFFF, Px(255, 0, 0, 0));
    EXPECT_EQ(testpx::At(target, 4, 3) & 0xFFFFFF, Px(255, 0, 0, 0));
    EXPECT_EQ(testpx::At(target, 1, 4), kWhite);  // key pixels are skipped
  }
}

TEST(GlyphPainter, KeyedGlyphsTurnGreyWhenDiscolouredOrDisabledGrey) {
  const struct {
    const char* name;
    int state;
    bool enabled, grayed, disabledGrey;
    bool grey;
  } cases[] = {{"normal", 0, true, false, false, false},
               {"discoloured, normal", 0, true, true, false, true},
               {"discoloured, hot: own colours", 1, true, true, false, false},
               {"disabled grey", 0, false, false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap glyph;
    glyph.SetPixelFormat(forms::TPixelFormat::pf24bit);
    glyph.SetSize(8, 4);
    glyph.Canvas()->Brush()->SetColor(0x0000FF);  // red, in both frames
    glyph.Canvas()->FillRect(TRect{0, 0, 8, 3});
    glyph.Canvas()->Brush()->SetColor(0xFF00FF);  // the key row
    glyph.Canvas()->FillRect(TRect{0, 3, 8, 4});
    auto target = testpx::Make(6, 6, kWhite);
    TacGlyphPaintData d;
    d.Glyph = &glyph, d.ImageCount = 2, d.CurrentState = c.state, d.Enabled = c.enabled, d.Grayed = c.grayed;
    d.ToneSource = 0xFFFFFF;
    if (c.disabledGrey) d.DisabledGlyphKind.Include(DGK::dgGrayed);
    d.DstBmp = target.get(), d.R = TRect{1, 1, 5, 5};
    PaintGlyph(d);
    const std::uint32_t p = testpx::At(target, 2, 2);
    const bool grey = (p & 0xFF) == ((p >> 8) & 0xFF) && ((p >> 8) & 0xFF) == ((p >> 16) & 0xFF);
    EXPECT_EQ(grey, c.grey) << std::hex << p;
    if (!c.grey) {
      EXPECT_EQ(p & 0xFFFFFF, Px(255, 0, 0, 0));
    }
    EXPECT_EQ(testpx::At(target, 2, 4), kWhite);
  }
}

TEST(GlyphPainter, ADisabledBlendedGlyphFadesOnACanvasAsInABitmap) {
  auto strip = Strip32();
  auto canvasTarget = testpx::Make(8, 8, kWhite);
  TacGlyphPaintData d;
  d.Glyph = strip.get(), d.ImageCount = 3, d.Enabled = false;
  d.DisabledGlyphKind.Include(DGK::dgBlended);
  d.Canvas = canvasTarget->Canvas();
  d.R = TRect{2, 2, 6, 6};
  PaintGlyph(d);
  const std::uint32_t p = testpx::At(canvasTarget, 3, 3);
  EXPECT_EQ(testpx::At(canvasTarget, 1, 1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ((p >> 16) & 0xFF, 255u);
  EXPECT_NEAR(int((p >> 8) & 0xFF), 128, 2);  // half way between red and white
  EXPECT_NEAR(int(p & 0xFF), 128, 2);
}

TEST(GlyphPainter, PlainListImagesSkipTheirKeyColour) {
  forms::TImageList plain(4, 4);
  TBitmap img;
  img.SetPixelFormat(forms::TPixelFormat::pf24bit);
  img.SetSize(4, 4);
  img.Canvas()->Brush()->SetColor(0xFF00FF);
  img.Canvas()->FillRect(TRect{0, 0, 4, 4});
  img.Canvas()->Brush()->SetColor(0x00FF00);
  img.Canvas()->FillRect(TRect{1, 1, 3, 3});
  ASSERT_EQ(plain.AddMasked(&img, 0xFF00FF), 0);
  for (int state : {0, 1}) {
    SCOPED_TRACE(state);
    auto target = testpx::Make(6, 6, kWhite);
    TacGlyphPaintData d;
    d.Images = &plain, d.ImageIndex = 0, d.CurrentState = state;
    d.DstBmp = target.get(), d.R = TRect{1, 1, 5, 5};
    PaintGlyph(d);
    EXPECT_EQ(testpx::At(target, 2, 2) & 0xFFFFFF, Px(0, 255, 0, 0));
    EXPECT_EQ(testpx::At(target, 1, 1), kWhite);
  }
}

TEST(GlyphPainter, ExcludedFormClassesLiveBetweenStartAndStop) {
  StartGlyphPainter();
  ASSERT_NE(ExcludedFormClasses, nullptr);
  EXPECT_EQ(ExcludedFormClasses->Count(), 7);
  int i = -1;
  EXPECT_TRUE(ExcludedFormClasses->Find(u"TApplication", i));
  EXPECT_FALSE(ExcludedFormClasses->Find(u"TForm", i));
  for (int k = 1; k < ExcludedFormClasses->Count(); ++k)
    EXPECT_LT(ExcludedFormClasses->Strings(k - 1), ExcludedFormClasses->Strings(k));
  StopGlyphPainter();
  EXPECT_EQ(ExcludedFormClasses, nullptr);
}

}  // namespace
}  // namespace skin
