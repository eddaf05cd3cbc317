#include <gtest/gtest.h>

#include <memory>

#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"
#include "support/pixels.h"

namespace skin {
namespace {

using testpx::At;
using testpx::Px;

TEST(ColourArithmetic, SingleValues) {
  EXPECT_EQ(SwapRedBlue(0x00112233u), 0x00332211u);
  EXPECT_EQ(SwapRedBlue(0x80112233u), 0x80332211u) << "the top byte (alpha) stays";
  EXPECT_EQ(AdjustColorBrightness(0x7F808080u, 64), 0x7FA0A0A0u);
  EXPECT_EQ(AdjustColorBrightness(0x7F808080u, -64), 0x7F606060u);
  EXPECT_EQ(AdjustColorBrightness(0x00F0F0F0u, 64), 0x00FFFFFFu);
  EXPECT_EQ(SaturateColor(0, 0x12345678u), 0x12345678u);
  // Amount -255: every channel becomes the luminance grey (124 for red 200, green 100, blue 50) up to the shift.
  EXPECT_EQ(SaturateColor(-255, Px(200, 100, 50, 9)), Px(123, 123, 123, 9));
  EXPECT_EQ(AdjustColorSaturation(Px(200, 100, 50, 9), -255), Px(123, 123, 123, 9));
  EXPECT_EQ(MixColorsWeighted(0xAA0000FFu, 0x00FF0000u, 128), 0xAA7E007Fu);  // 255 * 128 >> 8, 255 * 127 >> 8
  // A near-even mix with red and blue exchanged.
  EXPECT_EQ(AverageColorsRGB(0x000000FFu, 0x00000000u), 0x007E0000u);
  EXPECT_EQ(ApplyToneColor(0x40FFFFFFu, 0x00336699), 0x40986532u);
  EXPECT_EQ(ApplyToneColor(0x40000000u, 0x00336699), 0x40000000u);
}

TEST(ColourArithmetic, HueRotation) {
  struct Case {
    int angle;
    std::uint32_t pixel, expected;
  } cases[] = {
      {120, 0x00FF0000, 0x0000FF00},   // red to green
      {240, 0x00FF0000, 0x000000FF},   // red to blue
      {90, 0x44808080, 0x44808080},    // grey unchanged
      {-200, 0x00FF0000, 0x00FF00FF},  // a negative sector counts as the last one
      {0, 0x00FF8000, 0x00FF7F00},     // the hue is cut to whole degrees (30.1 -> 30)
  };
  for (const Case& c : cases) EXPECT_EQ(RotateHue(c.angle, c.pixel), c.expected) << c.angle;
  EXPECT_EQ(ShiftColorHue(120, 0x0000FF), 0x00FF00);  // TColor red to green
  EXPECT_EQ(ShiftColorHue(0, 0x123456), 0x123456);
}

// The hue filter remembers the colours it has turned: over a bitmap with more colours than it keeps (so that
// colours collide), the same colours at other alphas, greys and black, and angles that change back and forth, each
// pixel must be what the rotation of that pixel alone gives.
TEST(BitmapFilters, HueFilterTurnsEachPixelAsTheRotationDoes) {
  constexpr int kW = 128, kH = 96;
  auto original = [](int x, int y) {
    if (x % 16 == 15) return Px(y * 2, y * 2, y * 2, x);  // greys, the first black
    // Some 5800 colours; each odd row repeats the row above at other alphas.
    const std::uint32_t colour = std::uint32_t((y / 2 * kW + x) * 2654435761u) & 0xFFFFFF;
    return colour | std::uint32_t(y % 2 ? x : 255 - x) << 24;
  };
  for (int angle : {30, -30, 30, 0, 359, -400, 721, 1}) {
    auto b = testpx::Make(kW, kH, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) testpx::Set(b, x, y, original(x, y));
    FilterBitmapPixels(b.get(), HuePixelFilter, angle);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) wrong += At(b, x, y) != RotateHue(angle, original(x, y));
    EXPECT_EQ(wrong, 0) << "angle " << angle;
  }
}

TEST(BitmapFilters, KeyedPixelsAreSkipped) {
  auto b = testpx::Make(2, 1, Px(128, 128, 128, 5));
  testpx::Set(b, 1, 0, 0x00FF00FF);
  FilterBitmapPixels(b.get(), BrightnessPixelFilter, 64, 0xFF00FF);
  EXPECT_EQ(At(b, 0, 0), Px(160, 160, 160, 5));
  EXPECT_EQ(At(b, 1, 0), 0x00FF00FFu);
  FilterBitmapPixels(b.get(), OpaquePixelFilter, 0);
  EXPECT_EQ(At(b, 1, 0), 0xFFFF00FFu);

  auto g = testpx::Make(2, 1, Px(200, 100, 50, 7));
  testpx::Set(g, 1, 0, Px(10, 20, 30, 0));
  GrayscaleBitmapKeyed(g.get(), Px(10, 20, 30, 0));
  EXPECT_EQ(At(g, 0, 0), Px(124, 124, 124, 7));
  EXPECT_EQ(At(g, 1, 0), Px(10, 20, 30, 0));

  auto m = testpx::Make(2, 1, Px(200, 0, 0, 3));
  testpx::Set(m, 1, 0, 0x00FF00FF);
  BlendBitmapWithColor(m.get(), 64, 0x00FF0000);  // blue
  EXPECT_EQ(At(m, 0, 0), Px((200 * 64) >> 8, 0, (255 * 191) >> 8, 3));
  EXPECT_EQ(At(m, 1, 0), 0x00FF00FFu);
}

TEST(BitmapFilters, MaskedTintAndColouring) {
  auto b = testpx::Make(2, 2, Px(100, 100, 100, 9));
  auto mask = testpx::Make(2, 2, Px(0, 128, 256 - 1, 0));
  TintByMask(b.get(), mask.get(), 0x0000FF);  // red
  EXPECT_EQ(At(b, 0, 0), Px(255, (100 * 128 + 0 * 128) >> 8, (100 * 255) >> 8, 9));

  auto r = testpx::Make(6, 6, Px(100, 100, 100, 9));
  TintRectRounded(r.get(), TRect{1, 1, 5, 5}, 0, 0, 0, 0xFF0000);  // percent 0: the colour itself
  EXPECT_EQ(At(r, 2, 2) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(At(r, 0, 0), Px(100, 100, 100, 9));

  auto dst = testpx::Make(2, 1, Px(0, 0, 0, 77));
  auto src = testpx::Make(2, 1, Px(255, 255, 255, 0));
  testpx::Set(src, 1, 0, Px(0, 0, 0, 0));
  ColorizeByBrightness(dst.get(), src.get(), TPoint{0, 0}, 0x0000FF, 0xFF0000);
  EXPECT_EQ(At(dst, 0, 0), Px(255, 0, 0, 77));                                           // white: Color1
  EXPECT_EQ(At(dst, 1, 0), Px((-255 * 255 + 255 * 256) >> 8, 0, (255 * 255) >> 8, 77));  // black: nearly Color2
}

// ---- Image drawers ---------------------------------------------------------------------------------------------

TEST(ImageDrawers, BlendImageRectOverTheParent) {
  auto parent = testpx::Make(4, 4, Px(9, 9, 9, 9));
  testpx::Set(parent, 1, 0, Px(50, 60, 70, 80));
  const TCacheInfo ready{parent.get(), 1, 0, 0xFF00FF, {}, true};
  auto src = testpx::Make(2, 1, Px(200, 0, 0, 16));
  testpx::Set(src, 1, 0, Px(200, 0, 0, 17));
  auto dst = testpx::Make(2, 1, Px(0, 0, 0, 5));
  BlendImageRect(TRect{0, 0, 2, 1}, TRect{0, 0, 2, 1}, dst.get(), false, 0, forms::clNone, true, ready, src.get());
  EXPECT_EQ(At(dst, 0, 0), Px(50, 60, 70, 5));              // alpha 16 is transparent: the parent shows
  EXPECT_EQ(At(dst, 1, 0), Px((200 * 17) >> 8, 0, 0, 17));  // alpha 17 is composited
  // Half transparent without a cache: w = (127 * 200) >> 8, alpha kept.
  auto half = testpx::Make(1, 1, Px(0, 0, 0, 5));
  auto opaque = testpx::Make(1, 1, Px(200, 0, 0, 200));
  BlendImageRect(TRect{0, 0, 1, 1}, TRect{0, 0, 1, 1}, half.get(), false, 50, forms::clNone, false, acEmptyCacheInfo,
                 opaque.get());
  const int w = (128 * 200) >> 8;
  EXPECT_EQ(At(half, 0, 0), Px((200 * w) >> 8, 0, 0, 5));
}

TEST(ImageDrawers, BlendImageRectWithToneAndReflection) {
  // The tone (red 0x80) is raised by 127 in every channel; a white pixel's grey is 63 + 127 + 63.
  auto src = testpx::Make(2, 4, Px(255, 255, 255, 255));
  auto dst = testpx::Make(2, 8, Px(0, 0, 0, 0));
  BlendImageRect(TRect{0, 0, 2, 4}, TRect{0, 0, 2, 4}, dst.get(), true, 0, 0x000080, false, acEmptyCacheInfo,
                 src.get());
  const int y = 255 / 4 + 255 / 2 + 255 / 4;
  const int red = (255 * y) >> 8, other = (127 * y) >> 8;
  // Mixed at the pixel's alpha; without a cache the alpha becomes ((255 - 0) * 255 + 0) >> 8.
  EXPECT_EQ(At(dst, 0, 0), Px((red * 255) >> 8, (other * 255) >> 8, (other * 255) >> 8, 254));
  // Reflection: P = min(4 div 2 - 1, 8 - 4 - 1) = 1 row, with weight alpha * (P - 1) div P = 0: nothing visible.
  EXPECT_EQ(At(dst, 0, 5), Px(0, 0, 0, 0));
  EXPECT_EQ(At(dst, 0, 4), Px(0, 0, 0, 0));

  // Untoned: P = min(8 div 2 - 1, 16 - 8 - 1) = 3 rows below the row after the image, fading by alpha * (P - s)
  // div P and by a level that starts at 255 and drops 255 div 8 a row.
  auto tall = testpx::Make(1, 8, Px(200, 200, 200, 255));
  auto mirror = testpx::Make(1, 16, Px(0, 0, 0, 0));
  BlendImageRect(TRect{0, 0, 1, 8}, TRect{0, 0, 1, 8}, mirror.get(), true, 0, forms::clNone, false, acEmptyCacheInfo,
                 tall.get());
  const int w1 = (255 * 2 / 3 * 255) >> 9, w2 = (255 * 1 / 3 * (255 - 31)) >> 9;
  EXPECT_EQ(At(mirror, 0, 8), Px(0, 0, 0, 0));
  EXPECT_EQ(At(mirror, 0, 9), Px((200 * w1) >> 8, (200 * w1) >> 8, (200 * w1) >> 8, 0));
  EXPECT_EQ(At(mirror, 0, 10), Px((200 * w2) >> 8, (200 * w2) >> 8, (200 * w2) >> 8, 0));
  EXPECT_EQ(At(mirror, 0, 11), Px(0, 0, 0, 0));
}

TEST(ImageDrawers, MaskedImages) {
  TsMaskData image;
  image.R = TRect{0, 0, 2, 4};
  auto src = testpx::Make(2, 4, Px(255, 255, 255, 255));
  testpx::Fill(src, 0, 2, 2, 4, Px(255, 255, 255, 255));  // mask 255: keep the target
  testpx::Set(src, 1, 0, 0x00FF00FF);
  auto parent = testpx::Make(4, 4, Px(40, 50, 60, 7));
  const TCacheInfo ready{parent.get(), 0, 0, 0xFF00FF, {}, true};
  auto dst = testpx::Make(2, 2, Px(10, 10, 10, 0));
  BlendMaskedImage(TRect{0, 0, 2, 2}, TRect{0, 0, 2, 2}, dst.get(), image, true, ready, src.get());
  EXPECT_EQ(At(dst, 0, 0), Px((10 * 255 + 255) >> 8, (10 * 255 + 255) >> 8, (10 * 255 + 255) >> 8, 255));
  EXPECT_EQ(At(dst, 1, 0), Px(40, 50, 60, 255));  // magenta: the parent
  // Without a cache, magenta takes the fill colour when the parent is asked for.
  const TCacheInfo fill{nullptr, 0, 0, 0x0000FF, {}, false};
  auto plain = testpx::Make(2, 2, Px(10, 10, 10, 0));
  BlendMaskedImage(TRect{0, 0, 2, 2}, TRect{0, 0, 2, 2}, plain.get(), image, true, fill, src.get());
  EXPECT_EQ(At(plain, 1, 0), Px(255, 0, 0, 0));
  EXPECT_EQ(At(plain, 0, 0) >> 24, 0u);
}

TEST(ImageDrawers, KeyedCopies) {
  auto src = testpx::Make(2, 1, Px(1, 2, 3, 4));
  testpx::Set(src, 1, 0, Px(255, 0, 255, 0));
  auto parent = testpx::Make(4, 4, Px(40, 50, 60, 7));
  const TCacheInfo ready{parent.get(), 1, 1, 0xFF00FF, {}, true};
  auto dst = testpx::Make(3, 1, Px(9, 9, 9, 9));
  CopyKeyedOverCache(dst.get(), src.get(), 1, true, ready, 0xFF00FF, TRect{0, 0, 1, 0}, 0);
  EXPECT_EQ(At(dst, 1, 0), Px(1, 2, 3, 4));
  EXPECT_EQ(At(dst, 2, 0), Px(40, 50, 60, 7));
  const TCacheInfo notReady{nullptr, 0, 0, 0x00FF00, {}, false};
  CopyKeyedOverCache(dst.get(), src.get(), 0, false, notReady, 0xFF00FF, TRect{0, 0, 5, 5}, 0);
  EXPECT_EQ(At(dst, 1, 0), Px(0, 255, 0, 9));  // the fill colour with the alpha of the target's first pixel

  auto blend = testpx::Make(3, 1, Px(0, 0, 0, 100));
  BlendKeyedRect(blend.get(), src.get(), 0, 128, 0xFF00FF, TRect{0, 0, 1, 0}, 0);
  EXPECT_EQ(At(blend, 0, 0), Px(0, 1, 1, 128));
  EXPECT_EQ(At(blend, 1, 0), Px(0, 0, 0, 100));
}

TEST(ImageDrawers, ReflectionsFadeOverAtMostTwoThirdsOfTheSource) {
  auto src = testpx::Make(2, 9, Px(200, 200, 200, 255));
  auto dst = testpx::Make(2, 20, Px(0, 0, 0, 0));
  PaintReflection(dst.get(), src.get(), TPoint{0, 0}, 0, 0xFF00FF, TRect{0, 0, 1, 8});
  int rows = 0;
  for (int y = 0; y < 20; ++y) rows += At(dst, 0, y) != 0;
  EXPECT_EQ(rows, 5);  // c = 9 div 3 * 2 - 1 = 5 rows with weight, the last (weight 0) unchanged
  EXPECT_EQ(At(dst, 0, 0), Px((200 * 127) >> 8, (200 * 127) >> 8, (200 * 127) >> 8, 0));
  // At the target's last row there is nothing to fade: no change and no division by zero.
  auto last = testpx::Make(2, 4, Px(0, 0, 0, 0));
  PaintReflection(last.get(), src.get(), TPoint{0, 3}, 0, 0xFF00FF, TRect{0, 0, 1, 8});
  EXPECT_EQ(At(last, 0, 3), Px(0, 0, 0, 0));
}

TEST(ImageDrawers, StripGlyphFrames) {
  // Order: no default manager, or one with its standard glyph order off (the other order) or on.
  enum Order { kNoManager, kOtherOrder, kStdOrder };
  struct Case {
    int count, kind, frame;
    Order order = kNoManager;
  } cases[] = {{4, 3, 2},
               {2, 3, 0},
               {4, 0, 0},
               {3, 2, 0},
               {1, 3, 0},
               {4, 1, 0},
               {4, 1, 1, kOtherOrder},
               {4, 1, 0, kStdOrder},
               {3, 2, 1, kOtherOrder},
               {3, 2, 0, kStdOrder},
               {4, 3, 2, kOtherOrder}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    std::unique_ptr<TsSkinManager> manager;
    if (c.order != kNoManager) {
      manager = std::make_unique<TsSkinManager>(nullptr);
      manager->AfterConstruction();
      manager->Options()->SetByIndex(3, c.order == kStdOrder);
    }
    auto strip = testpx::Make(4 * c.count, 3, 0);
    for (int f = 0; f < c.count; ++f) {
      testpx::Fill(strip, 4 * f, 0, 4 * f + 4, 3, Px(10 * f + 5, 0, 0, 0));
      testpx::Set(strip, 4 * f, 2, Px(255, 0, 255, 0));  // the frame's key
    }
    auto dst = testpx::Make(6, 6, Px(1, 1, 1, 1));
    PaintStripGlyph(strip.get(), dst.get(), TRect{1, 1, 5, 4}, false, 1, 0, c.kind, true, c.count);
    EXPECT_EQ(At(dst, 2, 2), Px(10 * c.frame + 5, 0, 0, 0)) << c.count << " " << c.kind;
    EXPECT_EQ(At(dst, 1, 3), Px(1, 1, 1, 1));  // the key pixel is not copied
  }
}

TEST(ImageDrawers, MaskedImagePackingRoundTrip) {
  auto img = testpx::Make(2, 2, Px(10, 20, 30, 200));
  std::unique_ptr<TBitmap> packed(PackMaskedImage(img.get()));
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->Height(), 4);
  EXPECT_EQ(GetPixel32(packed.get(), 1, 3), Px(55, 55, 55, 255));
  std::unique_ptr<TBitmap> unpacked(UnpackMaskedImage(packed.get(), TRect{0, 0, 2, 4}));
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(GetPixel32(unpacked.get(), 1, 1), Px(10, 20, 30, 200));
  EXPECT_EQ(UnpackMaskedImage(packed.get(), TRect{0, 0, 2, 1}), nullptr);
  std::unique_ptr<TBitmap> empty(NewBitmap32(0, 0));
  EXPECT_EQ(PackMaskedImage(empty.get()), nullptr);
}

}  // namespace
}  // namespace skin
