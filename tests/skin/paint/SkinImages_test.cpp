#include "skin/paint/SkinImages.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "skin/engine/sMaskData.h"
#include "skin/paint/sConst.h"
#include "support/fake_skin.h"
#include "support/pixels.h"

namespace skin {
namespace {

using testpx::At;
using testpx::Px;

// A skin image with its own bitmap. Image pixel (x, y) of frame f has red x, green y, blue 40 f + 1 and alpha 255;
// a masked image has its mask rows below the frames, filled with MaskValue in every channel.
struct Image {
  testpx::Bmp bmp;
  TsMaskData m;
  rtl::TObject manager;

  Image(int frames, int w, int h, int wl, int wt, int wr, int wb, int maskType = 0, int drawMode = 0,
        int maskValue = 0) {
    bmp = testpx::Make(frames * w, h * (maskType + 1), 0);
    for (int f = 0; f < frames; ++f)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          testpx::Set(bmp, f * w + x, y, Frame(f, x, y));
          if (maskType) testpx::Set(bmp, f * w + x, y + h, Px(maskValue, maskValue, maskValue, 255));
        }
    m.Bmp = bmp.get();
    m.R = TRect{0, 0, frames * w, h * (maskType + 1)};
    m.ImageCount = frames;
    m.MaskType = maskType;
    m.DrawMode = drawMode;
    m.Manager = &manager;
    m.WL = wl;
    m.WT = wt;
    m.WR = wr;
    m.WB = wb;
    m.Width = w;
    m.Height = h;
  }
  static constexpr std::uint32_t Frame(int f, int x, int y) { return Px(x, y, 40 * f + 1, 255); }
};

constexpr std::uint32_t kBack = Px(7, 7, 7, 0x40);

TEST(NineSlice, BordersWiderThanTheTargetGiveUpHalfTheExcessEach) {
  struct Case {
    int wl, wr, frameW, targetW, fitL, fitR;
  } cases[] = {
      {10, 10, 30, 15, 8, 7},  // over 5: the right border loses the odd pixel
      {3, 3, 12, 2, 1, 1},     // over 4
      {4, 4, 12, 20, 4, 4},    // room enough: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.targetW);
    Image img(1, c.frameW, 6, c.wl, 2, c.wr, 2);
    auto dst = testpx::Make(c.targetW, 6, kBack);
    PaintSkinImage(dst.get(), TRect{0, 0, c.targetW, 6}, acEmptyCacheInfo, false, 0, img.m);
    for (int x = 0; x < c.fitL; ++x) EXPECT_EQ(At(dst, x, 0), Image::Frame(0, x, 0)) << x;
    // The right corner is the frame's last fitR columns, whatever the source shift of the middle.
    for (int x = c.targetW - c.fitR; x < c.targetW; ++x)
      EXPECT_EQ(At(dst, x, 0), Image::Frame(0, c.frameW - c.targetW + x, 0)) << x;
  }
}

TEST(NineSlice, TiledSidesLayWholePiecesThenALeadingPart) {
  Image img(1, 14, 6, 2, 2, 2, 2);  // side pieces 10 wide
  auto dst = testpx::Make(29, 6, kBack);
  PaintSkinImage(dst.get(), TRect{0, 0, 29, 6}, acEmptyCacheInfo, false, 0, img.m);
  for (int x = 2; x < 27; ++x) {
    EXPECT_EQ(At(dst, x, 0), Image::Frame(0, 2 + (x - 2) % 10, 0)) << x;
    EXPECT_EQ(At(dst, x, 5), Image::Frame(0, 2 + (x - 2) % 10, 5)) << x;
  }
  EXPECT_EQ(At(dst, 27, 0), Image::Frame(0, 12, 0));
  // The left side tiles downwards the same way; the centre is left alone without DrawMode 4.
  auto tall = testpx::Make(6, 25, kBack);
  Image col(1, 6, 7, 2, 2, 2, 2);  // side pieces 3 high
  PaintSkinImage(tall.get(), TRect{0, 0, 6, 25}, acEmptyCacheInfo, false, 0, col.m);
  for (int y = 2; y < 23; ++y) EXPECT_EQ(At(tall, 0, y), Image::Frame(0, 0, 2 + (y - 2) % 3)) << y;
  EXPECT_EQ(At(tall, 3, 10), kBack);
}

// An image whose borders meet has no side or centre piece: the strips between the corners are left as they were,
// not filled from the corner and the next frame beyond the empty piece.
TEST(NineSlice, PiecesOfNoLengthPaintNothing) {
  Image img(2, 4, 4, 2, 2, 2, 2, 0, 4);  // corners 2 x 2, no columns or rows between them
  const TRect margins{2, 2, 2, 2};
  for (int painter = 0; painter < 3; ++painter) {
    SCOPED_TRACE(painter);
    auto dst = testpx::Make(10, 10, kBack);
    const TRect d{0, 0, 10, 10};
    if (painter == 0) PaintSkinImage(dst.get(), d, acEmptyCacheInfo, false, 0, img.m);
    if (painter == 1) PaintSkinImageAlpha(dst.get(), d, acEmptyCacheInfo, 0, img.m);
    if (painter == 2) PaintSkinImageBlended(dst.get(), d, acEmptyCacheInfo, 255, margins, 0, img.m);
    EXPECT_EQ(At(dst, 0, 0), Image::Frame(0, 0, 0));
    EXPECT_EQ(At(dst, 9, 9), Image::Frame(0, 3, 3));
    for (const auto& [x, y] : {std::pair{2, 0}, {7, 1}, {0, 2}, {1, 7}, {9, 5}, {5, 9}, {5, 5}})
      EXPECT_EQ(At(dst, x, y), kBack) << x << "," << y;
  }
}

TEST(NineSlice, CentreOnlyWithDrawModeFourTiledOrStretched) {
  for (int drawMode : {0, 4, 5}) {
    SCOPED_TRACE(drawMode);
    Image img(1, 6, 6, 2, 2, 2, 2, 0, drawMode);  // centre piece 2 x 2
    auto dst = testpx::Make(10, 10, kBack);
    PaintSkinImage(dst.get(), TRect{0, 0, 10, 10}, acEmptyCacheInfo, false, 0, img.m);
    if (drawMode == 0) {
      EXPECT_EQ(At(dst, 4, 4), kBack);
    } else if (drawMode == 4) {
      for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x) EXPECT_EQ(At(dst, x, y), Image::Frame(0, 2 + (x - 2) % 2, 2 + (y - 2) % 2));
    } else {
      // Stretched 2 -> 6: every centre pixel comes from the centre piece, its corners from the piece's corners.
      EXPECT_EQ(At(dst, 2, 2), Image::Frame(0, 2, 2));
      EXPECT_EQ(At(dst, 7, 7), Image::Frame(0, 3, 3));
      EXPECT_EQ(At(dst, 7, 0), Image::Frame(0, 3, 0));  // top side stretched too
    }
  }
}

TEST(NineSlice, StretchedPiecesAreNotHalftonedWhateverTheTargetsMode) {
  // A target left in the halftone mode would average a shrunk side; the painter picks source pixels unmixed.
  Image img(1, 10, 6, 2, 2, 2, 2, 0, 1);
  for (int x = 2; x < 8; ++x) testpx::Set(img.bmp, x, 0, x % 2 ? Px(255, 255, 255, 255) : Px(0, 0, 0, 255));
  auto dst = testpx::Make(6, 6, kBack);
  win::SetStretchBltMode(dst->Canvas()->Handle(), win::HALFTONE);
  PaintSkinImage(dst.get(), TRect{0, 0, 6, 6}, acEmptyCacheInfo, false, 0, img.m);
  for (int x = 2; x < 4; ++x)
    EXPECT_TRUE(At(dst, x, 0) == Px(255, 255, 255, 255) || At(dst, x, 0) == Px(0, 0, 0, 255))
        << std::hex << At(dst, x, 0);
}

TEST(NineSlice, StateSelectionAndEmptyTargets) {
  struct Case {
    int drawMode, state, width, height, frame;  // frame -1: nothing painted
  } cases[] = {
      {0, 5, 8, 8, 2},  {0, 1, 8, 8, 1},  {2, 0, 8, 8, -1}, {2, 1, 8, 8, 1},
      {0, 0, 1, 8, -1}, {0, 0, 8, 1, -1}, {0, 0, 2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drawMode << " " << c.state << " " << c.width << "x" << c.height);
    Image img(3, 6, 6, 2, 2, 2, 2, 0, c.drawMode);
    auto dst = testpx::Make(8, 8, kBack);
    PaintSkinImage(dst.get(), TRect{0, 0, c.width, c.height}, acEmptyCacheInfo, false, c.state, img.m);
    EXPECT_EQ(At(dst, 0, 0), c.frame < 0 ? kBack : Image::Frame(c.frame, 0, 0));
  }
  Image img(1, 6, 6, 2, 2, 2, 2);
  img.m.Manager = nullptr;  // no manager: nothing
  auto dst = testpx::Make(8, 8, kBack);
  PaintSkinImage(dst.get(), TRect{0, 0, 8, 8}, acEmptyCacheInfo, false, 0, img.m);
  EXPECT_EQ(At(dst, 0, 0), kBack);
}

TEST(NineSlice, MaskedPiecesMixThroughTheMask) {
  // Mask 0 copies the image; mask 255 keeps (target * 255 + image) / 256 per channel. Only the corners, and only
  // with a ready cache, get alpha 255.
  auto parent = testpx::Make(20, 20, Px(9, 9, 9, 255));
  TCacheInfo ready{parent.get(), 0, 0, 0xFF00FF, {}, true};
  for (int mask : {0, 255})
    for (bool withCache : {false, true}) {
      SCOPED_TRACE(testing::Message() << mask << " " << withCache);
      Image img(1, 6, 6, 2, 2, 2, 2, 1, 4, mask);
      auto dst = testpx::Make(10, 10, kBack);
      PaintSkinImage(dst.get(), TRect{0, 0, 10, 10}, withCache ? ready : acEmptyCacheInfo, false, 0, img.m);
      for (auto [x, y, sx, sy, corner] : std::vector<std::tuple<int, int, int, int, bool>>{
               {0, 0, 0, 0, true}, {1, 9, 1, 5, true}, {4, 0, 2, 0, false}, {5, 5, 3, 3, false}}) {
        const std::uint32_t i = Image::Frame(0, sx, sy);
        auto ch = [&](int k) {
          const int t = (kBack >> (8 * k)) & 0xFF, v = (i >> (8 * k)) & 0xFF;
          return mask == 0 ? v : (t * 255 + v) / 256;
        };
        const int alpha = corner && withCache ? 255 : 0x40;
        EXPECT_EQ(At(dst, x, y), Px(ch(2), ch(1), ch(0), alpha)) << x << "," << y;
      }
    }
}

TEST(NineSlice, StretchedMaskedPieces) {
  // Mask 0: the stretched sides take the image, opaque. Enlarged sides are plain stretches; the centre is resampled
  // with the Mitchell filter, whose unnormalised weights may be one off.
  Image img(1, 6, 6, 2, 2, 2, 2, 1, 1 | 4, 0);
  testpx::Fill(img.bmp, 0, 0, 6, 6, Px(200, 100, 50, 9));
  auto dst = testpx::Make(12, 12, kBack);
  PaintSkinImage(dst.get(), TRect{0, 0, 12, 12}, acEmptyCacheInfo, false, 0, img.m);
  EXPECT_EQ(At(dst, 5, 0), Px(200, 100, 50, 255));
  EXPECT_EQ(At(dst, 11, 7), Px(200, 100, 50, 255));
  EXPECT_NEAR(int(At(dst, 6, 6) >> 16 & 0xFF), 200, 2);
  EXPECT_EQ(At(dst, 6, 6) >> 24, 255u);

  // A 1 x 1 centre fills the whole cell with its one colour through its one mask value.
  struct Case {
    int mask;
    std::uint32_t expected;
  } cases[] = {
      {0, Px(200, 100, 50, 255)},
      {255, kBack},
      {100, Px((7 * 100 + 200 * 156) >> 8, (7 * 100 + 100 * 156) >> 8, (7 * 100 + 50 * 156) >> 8, 0x40)},
  };
  for (const Case& c : cases) {
    Image one(1, 3, 3, 1, 1, 1, 1, 1, 1 | 4, c.mask);
    testpx::Fill(one.bmp, 0, 0, 3, 3, Px(200, 100, 50, 9));
    auto cell = testpx::Make(8, 8, kBack);
    PaintSkinImage(cell.get(), TRect{0, 0, 8, 8}, acEmptyCacheInfo, false, 0, one.m);
    EXPECT_EQ(At(cell, 4, 4), c.expected) << c.mask;
    EXPECT_EQ(At(cell, 1, 6), c.expected) << c.mask;
  }
}

// A centre as large as a window's background is resampled and mixed a band of rows at a time: through its mask as
// a small one is (the mask with colour, without, and wholly the target's).
TEST(NineSlice, WindowSizedStretchedCentreMixesThroughItsMask) {
  for (int mask : {0, 100, 255}) {
    SCOPED_TRACE(mask);
    Image img(1, 6, 6, 2, 2, 2, 2, 1, 1 | 4, mask);
    testpx::Fill(img.bmp, 0, 0, 6, 6, Px(200, 100, 50, 9));
    auto dst = testpx::Make(420, 400, kBack);  // a centre of 416 x 396 pixels, more than half a megabyte
    PaintSkinImage(dst.get(), TRect{0, 0, 420, 400}, acEmptyCacheInfo, false, 0, img.m);
    auto ch = [&](int t, int c) { return (t * mask + c * (256 - mask)) >> 8; };
    for (auto [x, y] : {std::pair{2, 2}, std::pair{210, 200}, std::pair{417, 397}}) {
      const std::uint32_t p = At(dst, x, y);
      EXPECT_NEAR(int(p >> 16 & 0xFF), ch(7, 200), 2) << x << "," << y;
      EXPECT_NEAR(int(p >> 8 & 0xFF), ch(7, 100), 2) << x << "," << y;
      EXPECT_NEAR(int(p & 0xFF), ch(7, 50), 2) << x << "," << y;
      EXPECT_EQ(p >> 24, 255u) << x << "," << y;
    }
  }
}

// The mixing of a stretched masked side through its mask, over a background that differs in every pixel and
// channel, along a row long enough for both the four-pixel steps and the pixels left after them.
TEST(NineSlice, StretchedMaskedSideMixesEveryPixelOfALongRow) {
  for (int mask : {0, 1, 100, 254, 255}) {
    SCOPED_TRACE(mask);
    Image img(1, 6, 6, 2, 2, 2, 2, 1, 1, mask);
    const std::uint32_t c = Px(200, 17, 255, 9);
    testpx::Fill(img.bmp, 0, 0, 6, 6, c);
    auto dst = testpx::Make(23, 9, 0);
    auto back = [](int x, int y) { return Px(11 * x + y, 255 - 7 * x, (x * 37 + y) & 0xFF, x * 5); };
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 23; ++x) testpx::Set(dst, x, y, back(x, y));
    PaintSkinImage(dst.get(), TRect{0, 0, 23, 9}, acEmptyCacheInfo, false, 0, img.m);
    for (int y = 0; y < 2; ++y)
      for (int x = 2; x < 21; ++x) {
        const std::uint32_t t = back(x, y);
        auto ch = [&](int k) { return int(((t >> 8 * k & 0xFF) * mask + (c >> 8 * k & 0xFF) * (256 - mask)) >> 8); };
        EXPECT_EQ(At(dst, x, y), Px(ch(2), ch(1), ch(0), 255)) << x << "," << y;
      }
  }
}

// Stretched pieces are resampled once and kept: a repaint at the same size must give the same pixels, and an image
// whose pixels change in place must be resampled anew, as a fresh image with those pixels would be.
TEST(NineSlice, RepaintsOfStretchedPiecesFollowTheirImage) {
  auto paint = [](const Image& img) {
    auto dst = testpx::Make(15, 13, kBack);
    PaintSkinImage(dst.get(), TRect{0, 0, 15, 13}, acEmptyCacheInfo, false, 0, img.m);
    return dst;
  };
  auto pixels = [](const testpx::Bmp& b) {
    std::vector<std::uint32_t> v;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) v.push_back(At(b, x, y));
    return v;
  };
  for (int mask : {0, 90}) {
    SCOPED_TRACE(mask);
    Image img(1, 6, 6, 2, 2, 2, 2, 1, 1 | 4, mask);
    const auto first = pixels(paint(img));
    EXPECT_EQ(pixels(paint(img)), first);
    testpx::Fill(img.bmp, 2, 2, 4, 4, Px(10, 220, 30, 255));  // the centre piece changes
    testpx::Fill(img.bmp, 0, 8, 6, 12, Px(40, 40, 40, 255));  // and so does the mask of every piece
    Image fresh(1, 6, 6, 2, 2, 2, 2, 1, 1 | 4, mask);
    testpx::Fill(fresh.bmp, 2, 2, 4, 4, Px(10, 220, 30, 255));
    testpx::Fill(fresh.bmp, 0, 8, 6, 12, Px(40, 40, 40, 255));
    const auto changed = pixels(paint(img));
    EXPECT_EQ(changed, pixels(paint(fresh)));
    EXPECT_NE(changed, first);
  }
}

// A stretched piece whose rows are all alike is kept as one row: a side strip whose rows are alike but the last must
// still show that last row, on the first paint and on a repaint from the kept pieces.
TEST(NineSlice, StretchedSidesWhoseRowsAreAlikeButTheLast) {
  const std::uint32_t a = Px(200, 100, 50, 9), b = Px(10, 220, 30, 9);
  const auto opaque = [](std::uint32_t p) { return p | 0xFF000000u; };
  Image img(1, 11, 11, 2, 2, 2, 2, 1, 1, 0);
  testpx::Fill(img.bmp, 0, 0, 11, 11, a);
  testpx::Fill(img.bmp, 0, 8, 2, 9, b);  // the last of the left side's 7 rows differs; the right side is all alike
  for (int paint = 0; paint < 2; ++paint) {
    SCOPED_TRACE(paint);
    auto dst = testpx::Make(12, 12, kBack);  // the sides stretched to 8 rows: only the last shows that row
    PaintSkinImage(dst.get(), TRect{0, 0, 12, 12}, acEmptyCacheInfo, false, 0, img.m);
    for (int y = 2; y < 10; ++y) {
      EXPECT_EQ(At(dst, 0, y), opaque(y < 9 ? a : b)) << y;
      EXPECT_EQ(At(dst, 11, y), opaque(a)) << y;
    }
  }
}

TEST(NineSlice, TransparentCornerPixels) {
  auto parent = testpx::Make(20, 20, Px(9, 9, 9, 255));
  testpx::Set(parent, 3 + 0, 4 + 0, Px(50, 60, 70, 255));
  const TCacheInfo ready{parent.get(), 3, 4, 0xFF00FF, {}, true};
  const TCacheInfo notReady{nullptr, 0, 0, 0x0000FF, {}, false};  // red fill
  struct Case {
    const TCacheInfo* cache;
    bool update;
    int cfg;
    std::uint32_t expected;
  } cases[] = {
      {&notReady, false, 0, Px(255, 0, 0, 0x40)},  // the fill colour, keeping the target's alpha
      {&ready, true, 1, Px(50, 60, 70, 255)},      // the parent's pixel
      {&ready, true, 0, kBack},                    // corners not marked as keyed: target stays
      {&ready, false, 2, kBack},
  };
  for (const Case& c : cases) {
    Image img(1, 6, 6, 2, 2, 2, 2);
    testpx::Set(img.bmp, 0, 0, 0x00FF00FF);
    img.m.Cfg = c.cfg;
    auto dst = testpx::Make(8, 8, kBack);
    PaintSkinImage(dst.get(), TRect{0, 0, 8, 8}, *c.cache, c.update, 0, img.m);
    EXPECT_EQ(At(dst, 0, 0), c.expected);
    EXPECT_EQ(At(dst, 1, 0), Image::Frame(0, 1, 0));
  }
}

TEST(NineSlice, AlphaImagesAreComposited) {
  Image img(1, 6, 6, 2, 2, 2, 2, 0, 16);
  testpx::Fill(img.bmp, 0, 0, 6, 6, Px(200, 100, 0, 128));
  auto dst = testpx::Make(8, 8, Px(0, 0, 0, 0));
  PaintSkinImage(dst.get(), TRect{0, 0, 8, 8}, acEmptyCacheInfo, false, 0, img.m);
  // channel = (src * 128 + dst * 128) >> 8; alpha = max(dst, (128 * 128 + 0) >> 8)
  EXPECT_EQ(At(dst, 0, 0), Px(100, 50, 0, 64));
  EXPECT_EQ(At(dst, 4, 0), Px(100, 50, 0, 64));
  EXPECT_EQ(At(dst, 4, 4), Px(0, 0, 0, 0));  // no centre
}

TEST(NineSliceAlpha, MaskedPiecesBuildTheTargetAlpha) {
  // m = mask red; channel = (t * m + i * (255 - m)) / 256; alpha = max(alpha, 255 - m). Magenta image pixels
  // become transparent without a background.
  Image img(1, 6, 6, 2, 2, 2, 2, 1, 4, 55);
  testpx::Set(img.bmp, 0, 0, 0x00FF00FF);
  auto dst = testpx::Make(10, 10, Px(100, 100, 100, 0));
  PaintSkinImageAlpha(dst.get(), TRect{0, 0, 10, 10}, acEmptyCacheInfo, 0, img.m);
  const std::uint32_t i = Image::Frame(0, 1, 0);
  auto ch = [&](int k) { return (100 * 55 + int((i >> (8 * k)) & 0xFF) * 200) / 256; };
  EXPECT_EQ(At(dst, 1, 0), Px(ch(2), ch(1), ch(0), 200));
  EXPECT_EQ(At(dst, 0, 0), Px(100, 100, 100, 0));
}

TEST(NineSliceBlended, SideStripsKeepTheirOuterPartAndMaskedCentreIsSkipped) {
  Image img(1, 8, 8, 3, 3, 3, 3, 1, 4, 0);
  auto dst = testpx::Make(12, 12, kBack);
  PaintSkinImageBlended(dst.get(), TRect{0, 0, 12, 12}, acEmptyCacheInfo, 255, TRect{1, 1, 1, 1}, 0, img.m);
  // k = 255 * 255 / 256 = 254: channel = (t * 1 + i * 254) / 256; target alpha 0x40 -> max(0x40, 255)
  auto mixed = [](std::uint32_t i) {
    auto ch = [&](int k) { return (int((kBack >> (8 * k)) & 0xFF) * 1 + int((i >> (8 * k)) & 0xFF) * 254) / 256; };
    return Px(ch(2), ch(1), ch(0), 255);
  };
  EXPECT_EQ(At(dst, 0, 5), mixed(Image::Frame(0, 0, 3)));  // left strip, outer column
  EXPECT_EQ(At(dst, 1, 5), kBack);                         // cut away
  EXPECT_EQ(At(dst, 11, 5), mixed(Image::Frame(0, 7, 3)));
  EXPECT_EQ(At(dst, 2, 2), mixed(Image::Frame(0, 2, 2)));  // corners whole
  EXPECT_EQ(At(dst, 6, 6), kBack);                         // centre never
}

TEST(NineSliceBlended, AlphaImagesAreCompositedAtTheOpacityEverywhere) {
  // Tiled sides of an image with per-pixel alpha are mixed in like its corners: a = (srcA * Opacity) >> 8.
  Image img(1, 6, 6, 2, 2, 2, 2, 0, 16);
  testpx::Fill(img.bmp, 0, 0, 6, 6, Px(200, 0, 0, 255));
  auto dst = testpx::Make(10, 10, Px(0, 0, 0, 0));
  PaintSkinImageBlended(dst.get(), TRect{0, 0, 10, 10}, acEmptyCacheInfo, 128, TRect{9, 9, 9, 9}, 0, img.m);
  const int a = (255 * 128) >> 8;
  const std::uint32_t mixed = Px((200 * a) >> 8, 0, 0, (a * a) >> 8);
  EXPECT_EQ(At(dst, 0, 0), mixed);
  EXPECT_EQ(At(dst, 5, 0), mixed);
  EXPECT_EQ(At(dst, 0, 5), mixed);
}

TEST(SkinGlyph, NegativePositionCutsTheFrame) {
  Image img(2, 4, 3, 0, 0, 0, 0);
  auto dst = testpx::Make(6, 4, kBack);
  PaintSkinGlyph(dst.get(), TPoint{-2, 0}, 1, acEmptyCacheInfo, img.m, 1);
  // Plain own-bitmap frames go through the keyed blend at transparency 0: c = (c * 255) >> 8.
  auto keyed = [](std::uint32_t v) {
    auto ch = [&](int k) { return (int((v >> (8 * k)) & 0xFF) * 255) >> 8; };
    return Px(ch(2), ch(1), ch(0), ch(3));
  };
  EXPECT_EQ(At(dst, 0, 0), keyed(Image::Frame(1, 2, 0)));
  EXPECT_EQ(At(dst, 1, 2), keyed(Image::Frame(1, 3, 2)));
  EXPECT_EQ(At(dst, 2, 0), kBack);
}

TEST(SkinGlyph, MaskedFramesAndBadImages) {
  Image img(1, 3, 3, 0, 0, 0, 0, 1, 0, 0);
  auto dst = testpx::Make(4, 4, Px(10, 10, 10, 0));
  PaintSkinGlyph(dst.get(), TPoint{1, 1}, 0, acEmptyCacheInfo, img.m, 1);
  // Mask 0: the image, alpha a + (255 - a) * 255 / 256.
  EXPECT_EQ(At(dst, 1, 1), (Image::Frame(0, 0, 0) & 0xFFFFFF) | 254u << 24);
  EXPECT_EQ(At(dst, 0, 0), Px(10, 10, 10, 0));
  // Faded mode: the mask counts 100 more, so the target keeps (t - i) * 100 / 256 of its difference.
  auto faded = testpx::Make(4, 4, Px(10, 10, 10, 0));
  PaintSkinGlyph(faded.get(), TPoint{0, 0}, 0, acEmptyCacheInfo, img.m, 2);
  const std::uint32_t i = Image::Frame(0, 2, 1);
  auto ch = [&](int k) {
    const int v = (i >> (8 * k)) & 0xFF;
    return ((10 - v) * 100 + v * 256) / 256;
  };
  EXPECT_EQ(At(faded, 2, 1), Px(ch(2), ch(1), ch(0), 254));
  // An image rectangle beyond its own bitmap paints nothing.
  img.m.R.right += 1;
  auto untouched = testpx::Make(4, 4, kBack);
  PaintSkinGlyph(untouched.get(), TPoint{0, 0}, 0, acEmptyCacheInfo, img.m, 1);
  EXPECT_EQ(At(untouched, 0, 0), kBack);
}

TEST(SkinGlyph, MasterBitmapFramesTakeTheParentBehindMagenta) {
  // A plain image of the master bitmap painted in mode 1: its magenta pixels show the parent's picture under them.
  testskinpaint::FakeOwner owner;
  Image img(1, 3, 3, 0, 0, 0, 0);
  testpx::Set(img.bmp, 1, 1, 0x00FF00FF);
  owner.master = std::move(img.bmp);
  img.m.Bmp = nullptr;
  img.m.Manager = &owner;
  auto parent = testpx::Make(10, 10, Px(9, 9, 9, 255));
  testpx::Set(parent, 5 + 2, 4 + 2, Px(50, 60, 70, 255));
  const TCacheInfo ready{parent.get(), 5, 4, 0xFF00FF, {}, true};
  auto dst = testpx::Make(5, 5, kBack);
  PaintSkinGlyph(dst.get(), TPoint{1, 1}, 0, ready, img.m, 1);
  EXPECT_EQ(At(dst, 2, 2), Px(50, 60, 70, 255));
  EXPECT_EQ(At(dst, 1, 1), Image::Frame(0, 0, 0));
  EXPECT_EQ(At(dst, 0, 0), kBack);
}

TEST(SkinGlyph, AlphaFramesFadeOutsideModeOne) {
  // channel := src - (t * (src - target) + 255) div 256 with t = 255 - srcA, and t + 100 outside mode 1;
  // alpha := alpha + (255 - alpha) * srcA div 256.
  struct Case {
    int mode;
    std::uint32_t expected;
  } cases[] = {{1, Px(105, 55, 3, 127)}, {2, Px(31, 20, 7, 127)}};
  for (const Case& c : cases) {
    Image img(1, 2, 2, 0, 0, 0, 0, 0, 16);
    testpx::Fill(img.bmp, 0, 0, 2, 2, Px(200, 100, 0, 128));
    auto dst = testpx::Make(2, 2, Px(10, 10, 10, 0));
    PaintSkinGlyph(dst.get(), TPoint{0, 0}, 0, acEmptyCacheInfo, img.m, c.mode);
    EXPECT_EQ(At(dst, 1, 1), c.expected) << c.mode;
  }
}

}  // namespace
}  // namespace skin
