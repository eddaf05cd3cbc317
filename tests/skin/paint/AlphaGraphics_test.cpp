#include "skin/paint/AlphaGraphics.h"

#include <gtest/gtest.h>

#include "skin/paint/GeneralHelpers.h"
#include "support/pixels.h"

namespace skin {
namespace {

using testpx::At;
using testpx::Px;

constexpr std::uint32_t kBack = Px(1, 2, 3, 4);

// Counts the pixels that differ from kBack inside and outside R.
struct Changed {
  int inside = 0, outside = 0;
};
Changed Compare(const testpx::Bmp& b, const TRect& R) {
  Changed c;
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) {
      const bool in = x >= R.left && x < R.right && y >= R.top && y < R.bottom;
      if (At(b, x, y) != kBack) ++(in ? c.inside : c.outside);
    }
  return c;
}

TEST(PixelFills, RectanglesAreClippedToTheBitmap) {
  struct Case {
    TRect r, covered;
  } cases[] = {
      {{1, 1, 3, 4}, {1, 1, 3, 4}},
      {{-2, -3, 2, 2}, {0, 0, 2, 2}},  // a start outside does not widen what is left
      {{4, 4, 20, 20}, {4, 4, 6, 6}},
      {{3, 3, 3, 5}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r.left << "," << c.r.top);
    auto b = testpx::Make(6, 6, kBack);
    FillColorRect(b.get(), c.r, 0x00336699, 0x80);  // TColor: red 0x99, blue 0x33
    const int n = (c.covered.right - c.covered.left) * (c.covered.bottom - c.covered.top);
    EXPECT_EQ(Compare(b, c.covered).inside, n);
    EXPECT_EQ(Compare(b, c.covered).outside, 0);
    if (n) {
      EXPECT_EQ(At(b, c.covered.left, c.covered.top), Px(0x99, 0x66, 0x33, 0x80));
    }

    auto a = testpx::Make(6, 6, kBack);
    FillAlphaRect(a.get(), c.r, 0xEE);
    EXPECT_EQ(Compare(a, c.covered).inside, n);
    EXPECT_EQ(Compare(a, c.covered).outside, 0);
    if (n) {
      EXPECT_EQ(At(a, c.covered.left, c.covered.top), (kBack & 0xFFFFFF) | 0xEE000000u);
    }
  }
}

TEST(PixelFills, FillAlphaRectSparesPixelsEqualToTheKey) {
  auto b = testpx::Make(3, 1, 0x00FF00FF);
  testpx::Set(b, 1, 0, 0x10FF00FF);  // magenta with alpha: not the key
  testpx::Set(b, 2, 0, 0x00FF00FE);
  FillAlphaRect(b.get(), TRect{0, 0, 3, 1}, 0xFF, 0x00FF00FF);
  EXPECT_EQ(At(b, 0, 0), 0x00FF00FFu);
  EXPECT_EQ(At(b, 1, 0), 0xFFFF00FFu);
  EXPECT_EQ(At(b, 2, 0), 0xFFFF00FEu);
}

TEST(PixelFills, FramesAndAroundFillStrips) {
  auto f = testpx::Make(8, 8, kBack);
  FillColorFrame(f.get(), TRect{1, 1, 7, 7}, 1, 2, 1, 1, 0x0000FF);
  EXPECT_EQ(Compare(f, TRect{1, 1, 7, 7}).outside, 0);
  EXPECT_EQ(At(f, 1, 1), Px(255, 0, 0, 255));
  EXPECT_EQ(At(f, 4, 2), Px(255, 0, 0, 255));  // top strip is 2 high
  EXPECT_EQ(At(f, 4, 3), kBack);
  EXPECT_EQ(At(f, 6, 4), Px(255, 0, 0, 255));
  EXPECT_EQ(At(f, 4, 6), Px(255, 0, 0, 255));

  auto a = testpx::Make(8, 8, kBack);
  FillColorAround(a.get(), TRect{0, 0, 8, 8}, TRect{2, 3, 5, 6}, 9, 0xFF0000);
  int inside = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inner = x >= 2 && x < 5 && y >= 3 && y < 6;
      EXPECT_EQ(At(a, x, y), inner ? kBack : Px(0, 0, 255, 9)) << x << "," << y;
      inside += inner;
    }
  EXPECT_EQ(inside, 9);
}

TEST(PixelBlends, BlendColorRectHasInclusiveRightAndBottom) {
  auto full = testpx::Make(8, 8, Px(200, 100, 0, 7));
  BlendColorRect(full.get(), TRect{0, 0, 8, 8}, 64, 0x000000FF);
  EXPECT_EQ(At(full, 7, 7), Px((200 * 64 + 255 * 191) / 256, 100 * 64 / 256, 0, 7));

  auto part = testpx::Make(8, 8, kBack);
  BlendColorRect(part.get(), TRect{0, 0, 5, 5}, 0, 0x0000FF);
  EXPECT_EQ(Compare(part, TRect{0, 0, 6, 6}).inside, 36);
  EXPECT_EQ(Compare(part, TRect{0, 0, 6, 6}).outside, 0);
}

// A system colour (a control's own, for a disabled face) is mixed in as the colour it stands for.
TEST(PixelBlends, BlendColorRectResolvesSystemColours) {
  auto sys = testpx::Make(2, 2, kBack), rgb = testpx::Make(2, 2, kBack);
  BlendColorRect(sys.get(), TRect{0, 0, 2, 2}, 100, forms::clBtnFace);
  BlendColorRect(rgb.get(), TRect{0, 0, 2, 2}, 100, forms::ColorToRGB(forms::clBtnFace));
  EXPECT_EQ(At(sys, 1, 1), At(rgb, 1, 1));
  EXPECT_NE(At(sys, 1, 1), kBack);
}

TEST(PixelBlends, TintRectToColor) {
  struct Case {
    int percent, from, colour, expected;
  } cases[] = {{100, 37, 200, 200}, {50, 255, 0, 128}, {0, 99, 200, 99}, {50, 0, 200, 100}};
  for (const Case& c : cases) {
    auto b = testpx::Make(2, 2, Px(c.from, c.from, c.from, 3));
    TintRectToColor(b.get(), TRect{0, 0, 2, 2}, c.colour * 0x010101, 0x99, c.percent);
    EXPECT_EQ(At(b, 1, 1), Px(c.expected, c.expected, c.expected, 0x99)) << c.percent << " " << c.from;
  }
}

TEST(Premultiply, ChannelsTimesAlphaWithTheCapWithoutComposition) {
  struct Case {
    std::uint32_t pixel;
    bool composition;
    std::uint32_t expected;
  } cases[] = {
      {0x00FFFFFF, true, 0},
      {0x00FFFFFF, false, 0},
      {0xFFFFFFFF, true, Px(254, 254, 254, 255)},
      {0xFFFFFFFF, false, Px(244, 244, 244, 255)},
      {Px(255, 255, 16, 255), false, Px(254, 254, 15, 255)},
      {Px(200, 100, 50, 128), true, Px(100, 50, 25, 128)},
      {Px(250, 250, 250, 0), false, Px(0, 0, 0, 0)},
  };
  const TCompositionQuery saved = CompositionQuery;
  for (const Case& c : cases) {
    CompositionQuery = c.composition ? +[] { return true; } : +[] { return false; };
    auto b = testpx::Make(2, 1, c.pixel);
    PremultiplyBitmap(b.get());
    EXPECT_EQ(At(b, 1, 0), c.expected) << std::hex << c.pixel << " " << c.composition;
  }
  CompositionQuery = saved;
}

TEST(KeyedPixels, KeyFromTheTargetItself) {
  auto dst = testpx::Make(4, 3, Px(1, 1, 1, 200));
  testpx::Set(dst, 1, 1, 0x80FF00FF);  // magenta once its alpha is cleared
  testpx::Set(dst, 3, 2, 0x00FF00FF);  // outside the block
  auto src = testpx::Make(6, 6, Px(9, 8, 7, 99));
  CopyKeyedPixels(dst.get(), src.get(), TRect{0, 0, 3, 2}, 0, nullptr, -1, TPoint{2, 2});
  EXPECT_EQ(At(dst, 1, 1), Px(9, 8, 7, 99));  // replaced, with the source's alpha
  EXPECT_EQ(At(dst, 0, 0), Px(1, 1, 1, 0));   // not replaced: alpha cleared
  EXPECT_EQ(At(dst, 3, 0), Px(1, 1, 1, 200));
  EXPECT_EQ(At(dst, 3, 2), 0x00FF00FFu);
  // A block reaching past the target stops at its edge.
  CopyKeyedPixels(dst.get(), src.get(), TRect{2, 1, 40, 40}, 0, nullptr, -1, TPoint{0, 0});
  EXPECT_EQ(At(dst, 3, 2), Px(9, 8, 7, 99));
}

TEST(AlphaFromCornerKey, OnlyBitmapsWithoutAnyAlpha) {
  auto b = testpx::Make(3, 2, Px(10, 20, 30, 0));
  testpx::Set(b, 0, 1, Px(5, 5, 5, 0));
  testpx::Set(b, 2, 0, Px(5, 5, 5, 0));
  SetAlphaFromCornerKey(b.get());
  EXPECT_EQ(At(b, 1, 1), Px(10, 20, 30, 255));
  EXPECT_EQ(At(b, 2, 0), Px(5, 5, 5, 0));
  EXPECT_EQ(At(b, 0, 1), Px(5, 5, 5, 0));

  auto used = testpx::Make(3, 2, Px(10, 20, 30, 0));
  testpx::Set(used, 2, 0, Px(10, 20, 30, 1));
  SetAlphaFromCornerKey(used.get());
  EXPECT_EQ(At(used, 1, 1), Px(10, 20, 30, 0));
}

TEST(ByteOrder, Swaps) {
  EXPECT_EQ(ByteSwap32(0x11223344u), 0x44332211u);
  std::uint32_t words[2] = {0xAABBCCDDu, 0x01020304u};
  ByteSwap32Array(words, 2);
  EXPECT_EQ(words[0], 0xDDCCBBAAu);
  EXPECT_EQ(words[1], 0x04030201u);
}

TEST(Icons, FromA32BitBitmap) {
  auto b = testpx::Make(4, 4, Px(1, 2, 3, 255));
  win::HICON icon = CreateIconFromBitmap32(b.get());
  ASSERT_NE(icon, nullptr);
  win::DestroyIcon(icon);
}

}  // namespace
}  // namespace skin
