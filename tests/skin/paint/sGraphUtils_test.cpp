#include "skin/paint/sGraphUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sMaskData.h"
#include "skin/paint/sConst.h"
#include "support/pixels.h"

namespace skin {
namespace {

using testpx::At;
using testpx::Px;

constexpr std::uint32_t kBack = Px(10, 20, 30, 40);

int CountChanged(const testpx::Bmp& b, std::uint32_t unchanged) {
  int n = 0;
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) n += At(b, x, y) != unchanged;
  return n;
}

// ---- Creation and access ---------------------------------------------------------------------------------------

TEST(WorkBitmaps, CreationAndRowAccess) {
  std::unique_ptr<TBitmap> b(NewBitmap32ForRect(TRect{5, 5, 2, 9}));
  EXPECT_EQ(b->Width(), 0);
  EXPECT_EQ(b->Height(), 4);
  EXPECT_EQ(b->PixelFormat(), forms::TPixelFormat::pf32bit);
  std::uint8_t* first = nullptr;
  std::ptrdiff_t stride = 7;
  EXPECT_FALSE(GetScanLineInfo(b.get(), first, stride));
  std::unique_ptr<TBitmap> row(NewBitmap32(3, 1));
  ASSERT_TRUE(GetScanLineInfo(row.get(), first, stride));
  EXPECT_EQ(stride, 0);
  std::unique_ptr<TBitmap> two(NewBitmap32(3, 2));
  ASSERT_TRUE(GetScanLineInfo(two.get(), first, stride));
  EXPECT_EQ(first + stride, two->ScanLine(1));
  EXPECT_EQ(testpx::At(testpx::Bmp(NewBitmap32(1, 1)), 0, 0), 0x00FFFFFFu);  // a new bitmap is empty white
}

TEST(WorkBitmaps, ChannelCopies) {
  auto a = testpx::Make(2, 2, Px(1, 2, 3, 4));
  auto b = testpx::Make(2, 2, Px(9, 9, 9, 9));
  CopyBitmapChannel(b.get(), a.get(), 3);
  EXPECT_EQ(At(b, 1, 1), Px(9, 9, 9, 4));
  std::unique_ptr<TBitmap> bytes(new TBitmap);
  bytes->SetPixelFormat(forms::TPixelFormat::pf8bit);
  bytes->SetSize(2, 2);
  TransferByteChannel(a.get(), bytes.get(), 2, true);
  EXPECT_EQ(static_cast<std::uint8_t*>(bytes->ScanLine(1))[1], 1);
  static_cast<std::uint8_t*>(bytes->ScanLine(0))[0] = 77;
  TransferByteChannel(a.get(), bytes.get(), 0, false);
  EXPECT_EQ(At(a, 0, 0), Px(1, 2, 77, 4));
}

// ---- Mixing ----------------------------------------------------------------------------------------------------

TEST(Blends, SourceRectanglesHaveInclusiveRightAndBottom) {
  auto src = testpx::Make(20, 20, Px(200, 100, 50, 255));
  struct Case {
    TRect srcRect;
    TPoint at;
    int covered;
  } cases[] = {
      {{0, 0, 20, 20}, {0, 0}, 400},      // the whole bitmap, no more
      {{0, 0, 10, 10}, {0, 0}, 121},      // 11 x 11
      {{0, 0, 10, 10}, {-3, -5}, 8 * 6},  // a negative position moves the source start
      {{0, 0, 10, 10}, {15, 15}, 25},     // the run ends at the last destination column and row
      {{5, 5, 5, 9}, {0, 0}, 0},          // Left = Right draws nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.srcRect.right << " at " << c.at.x << "," << c.at.y);
    auto dst = testpx::Make(20, 20, kBack);
    BlendBitmapRect(dst.get(), src.get(), 0, c.at, c.srcRect);
    EXPECT_EQ(CountChanged(dst, kBack), c.covered);
    auto alpha = testpx::Make(20, 20, kBack);
    BlendBitmapRectAlpha(alpha.get(), src.get(), c.srcRect, 255, c.at);
    EXPECT_EQ(CountChanged(alpha, kBack), c.covered);
  }
}

TEST(Blends, ConstantTransparency) {
  auto src = testpx::Make(2, 2, Px(200, 100, 0, 255));
  auto copy = testpx::Make(2, 2, kBack);
  BlendBitmapRect(copy.get(), src.get(), 0, TPoint{0, 0}, TRect{0, 0, 2, 2});
  EXPECT_EQ(At(copy, 1, 1), Px(200, 100, 0, 255));
  auto kept = testpx::Make(2, 2, kBack);
  BlendBitmapRect(kept.get(), src.get(), 255, TPoint{0, 0}, TRect{0, 0, 2, 2});
  EXPECT_EQ(At(kept, 1, 1), Px((10 * 255 + 200) >> 8, (20 * 255 + 100) >> 8, (30 * 255) >> 8, (40 * 255 + 255) >> 8));
}

TEST(Blends, AlphaCompositeNeverLowersTheTargetAlpha) {
  struct Case {
    int srcA, opacity, dstA, expectedA, expectedRed;
  } cases[] = {
      {128, 255, 0, 64, 100},     // (a*a + 0) >> 8
      {128, 255, 200, 200, 100},  // mixed alpha 136 below the old one
      {255, 128, 0, 63, 99},      // a = 255 * 128 >> 8 = 127
      {0, 255, 90, 90, 0},
  };
  for (const Case& c : cases) {
    auto src = testpx::Make(1, 1, Px(200, 0, 0, c.srcA));
    auto dst = testpx::Make(1, 1, Px(0, 0, 0, c.dstA));
    BlendBitmapRectAlpha(dst.get(), src.get(), TRect{0, 0, 1, 1}, c.opacity, TPoint{0, 0});
    EXPECT_EQ(At(dst, 0, 0), Px(c.expectedRed, 0, 0, c.expectedA)) << c.srcA << " " << c.opacity << " " << c.dstA;
  }
}

TEST(Blends, KeyedBlendsAndCopies) {
  auto src = testpx::Make(3, 3, 0x00FF00FF);
  auto dst = testpx::Make(4, 4, kBack);
  BlendBitmapRectKeyed(dst.get(), 0, 0, 0x00FF00FF, 0, TRect{0, 0, 3, 3}, src.get());
  EXPECT_EQ(CountChanged(dst, kBack), 0);
  testpx::Set(src, 1, 1, Px(255, 255, 255, 0));
  BlendBitmapRectKeyed(dst.get(), -1, 2, 0x00FF00FF, 100, TRect{0, 0, 3, 3}, src.get());
  // (src * 155 + dst * 100) >> 8 at (0, 3); the rest of the walk stays inside the target
  EXPECT_EQ(At(dst, 0, 3),
            Px((255 * 155 + 10 * 100) >> 8, (255 * 155 + 20 * 100) >> 8, (255 * 155 + 30 * 100) >> 8, (40 * 100) >> 8));
  EXPECT_EQ(CountChanged(dst, kBack), 1);

  auto keyed = testpx::Make(4, 4, kBack);
  auto img = testpx::Make(2, 2, Px(0, 0, 255, 0));  // pure blue is the key below
  testpx::Set(img, 0, 0, Px(7, 8, 9, 0));
  CopyBitmapKeyed(keyed.get(), img.get(), 1, 0xFF0000, 1);
  EXPECT_EQ(At(keyed, 1, 1), Px(7, 8, 9, 255));
  EXPECT_EQ(At(keyed, 2, 2), kBack);
  EXPECT_EQ(CountChanged(keyed, kBack), 1);
}

TEST(Blends, OverCacheTakesTheParentUnderMagenta) {
  auto parent = testpx::Make(10, 10, Px(1, 1, 1, 0));
  testpx::Set(parent, 2 + 1, 3 + 1, Px(50, 60, 70, 12));
  const TCacheInfo ready{parent.get(), 2, 3, 0xFF00FF, {}, true};
  auto src = testpx::Make(2, 2, Px(200, 0, 0, 128));
  testpx::Set(src, 0, 0, 0x00FF00FF);
  for (bool useParent : {true, false}) {
    auto dst = testpx::Make(3, 3, Px(0, 0, 0, 100));
    BlendBitmapRectOverCache(TRect{1, 1, 3, 3}, TRect{0, 0, 2, 2}, dst.get(), useParent, ready, src.get());
    EXPECT_EQ(At(dst, 1, 1), useParent ? Px(50, 60, 70, 255) : Px(0, 0, 0, 100));
    // a = 128: channels (200 * 128) >> 8, alpha 100 + (155 * 128 >> 8)
    EXPECT_EQ(At(dst, 2, 2), Px(100, 0, 0, 100 + ((155 * 128) >> 8)));
  }
}

TEST(Blends, EqualSizeMixesIgnoreOtherSizes) {
  auto a = testpx::Make(2, 2, Px(100, 100, 100, 100));
  auto b = testpx::Make(2, 2, Px(0, 0, 0, 0));
  auto small = testpx::Make(1, 2, Px(0, 0, 0, 0));
  BlendEqualBitmaps(a.get(), small.get(), 0);
  CompositeEqualBitmaps(a.get(), small.get());
  BlendBitmapsInto(a.get(), a.get(), small.get(), 0, nullptr);
  EXPECT_EQ(At(a, 0, 0), Px(100, 100, 100, 100));
  BlendEqualBitmaps(a.get(), b.get(), 128);
  EXPECT_EQ(At(a, 0, 0), Px(50, 50, 50, 50));
  auto top = testpx::Make(2, 2, Px(200, 0, 0, 64));
  CompositeEqualBitmaps(a.get(), top.get());
  EXPECT_EQ(At(a, 1, 1), Px((200 * 64 + 50 * 192) >> 8, (50 * 192) >> 8, (50 * 192) >> 8, 50));
  auto out = testpx::Make(3, 3, Px(0, 0, 0, 33));
  auto mask = testpx::Make(2, 2, Px(255, 128, 0, 0));
  BlendBitmapsInto(out.get(), top.get(), b.get(), 0, mask.get());
  EXPECT_EQ(At(out, 0, 0), Px((200 * 255) >> 8, 0, 0, 33));  // each channel weighted by the mask's own
  EXPECT_EQ(At(out, 2, 2), Px(0, 0, 0, 33));
  // A weight above 256 counts as 256: all of the first bitmap, the second never weighing below nothing.
  auto first = testpx::Make(2, 2, Px(200, 200, 200, 7)), second = testpx::Make(2, 2, Px(100, 100, 100, 7));
  BlendBitmapsInto(out.get(), first.get(), second.get(), 300, nullptr);
  EXPECT_EQ(At(out, 1, 1), Px(200, 200, 200, 33));
}

// ---- Resampling ------------------------------------------------------------------------------------------------

TEST(Resampling, BoxFilterTakesTheNeighbourOnOneSideOnly) {
  // 4 -> 2 with the box filter: target i averages source 2i and 2i - 1 (mirrored at the edge), never 2i + 1.
  auto src = testpx::Make(4, 2, 0);
  const int values[4] = {0, 100, 200, 40};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) testpx::Set(src, x, y, Px(values[x], 0, 0, 255));
  auto dst = testpx::Make(1, 1, 0);
  SmoothStretchBitmap(src.get(), dst.get(), 2, 0, 2);
  ASSERT_EQ(dst->Width(), 2);
  EXPECT_EQ(At(dst, 0, 1), Px(50, 0, 0, 255));
  EXPECT_EQ(At(dst, 1, 1), Px(150, 0, 0, 255));
}

TEST(Resampling, SameSizeAssignsAndThinSourcesDrawNothing) {
  auto src = testpx::Make(3, 3, Px(5, 6, 7, 8));
  auto dst = testpx::Make(1, 1, kBack);
  SmoothStretchBitmap(src.get(), dst.get(), 3, 6, 3);
  EXPECT_EQ(At(dst, 2, 2), Px(5, 6, 7, 8));
  auto thin = testpx::Make(1, 5, Px(5, 6, 7, 8));
  auto untouched = testpx::Make(2, 2, kBack);
  SmoothStretchBitmap(thin.get(), untouched.get(), 4, 6, 4);
  EXPECT_EQ(untouched->Width(), 2);
  EXPECT_EQ(At(untouched, 1, 1), kBack);
}

TEST(Resampling, WideSupportsOnTinySourcesStayInside) {
  // The windowed sine reaches three pixels each way: on a 2-pixel source the mirrored indexes would leave it.
  auto src = testpx::Make(2, 2, Px(100, 100, 100, 255));
  for (int filter = 0; filter <= 6; ++filter) {
    auto dst = testpx::Make(1, 1, 0);
    SmoothStretchBitmap(src.get(), dst.get(), 1, filter, 7);
    EXPECT_EQ(dst->Width(), 1);
    EXPECT_EQ(dst->Height(), 7);
  }
}

TEST(Resampling, BandsOfRowsAreTheRowsOfTheWholeStretch) {
  // A source with flat runs and changing rows (both shortcuts of the pass down), shrunk and enlarged, every filter;
  // the bands are uneven and one is a single row; the source itself may receive the band.
  auto src = testpx::Make(5, 7, 0);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 5; ++x) testpx::Set(src, x, y, Px(y < 3 ? 40 : 13 * x + 29 * y, 200 - 20 * y, 7 * x, 255 - y));
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{11, 23}, Size{3, 4}, Size{9, 2}})
    for (int filter = 0; filter <= 6; ++filter) {
      auto whole = testpx::Make(1, 1, 0);
      SmoothStretchBitmap(src.get(), whole.get(), size.w, filter, size.h);
      const SmoothStretch stretch(src.get(), size.w, filter, size.h);
      int first = 0;
      for (int rows : {1, 5, 100}) {
        if (first == size.h) break;
        auto band = testpx::Make(1, 1, kBack);
        stretch.Rows(band.get(), first, rows);
        const int n = std::min(rows, size.h - first);
        ASSERT_EQ(band->Height(), n);
        for (int y = 0; y < n; ++y)
          for (int x = 0; x < size.w; ++x)
            ASSERT_EQ(At(band, x, y), At(whole, x, first + y)) << size.w << "x" << size.h << " filter " << filter;
        first += n;
      }
    }
  auto self = testpx::Make(5, 7, 0);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 5; ++x) testpx::Set(self, x, y, At(src, x, y));
  auto whole = testpx::Make(1, 1, 0);
  SmoothStretchBitmap(src.get(), whole.get(), 8, 6, 10);
  SmoothStretch(self.get(), 8, 6, 10).Rows(self.get(), 4, 3);
  ASSERT_EQ(self->Width(), 8);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(self, x, 0), At(whole, x, 4));
}

TEST(Resampling, EqualColumnsAreResampledOnceWithTheSamePixels) {
  // Equal source columns (a flat piece, one shaded from top to bottom, runs of equal columns) are resampled once
  // per distinct target column. Channels are resampled apart, so the same source with an alpha that differs in
  // every column and row (nothing equal to share) gives the colour channels the stretch must match.
  struct Source {
    const char* name;
    std::uint32_t (*colour)(int x, int y);
  };
  const Source sources[] = {
      {"flat", [](int, int) { return Px(200, 120, 7, 255); }},
      {"shaded down", [](int, int y) { return Px(10 + 40 * y, 250 - 30 * y, 128, 255); }},
      // columns 0-1 and 2-3 equal, column 4 like column 3 in the first row only
      {"column runs",
       [](int x, int y) { return Px(x < 2 ? 30 : 90 + (x == 4) * 20 * y, 17 * y, x < 5 ? 60 : 0, 255); }},
  };
  struct Size {
    int w, h;
  };
  for (const Source& source : sources) {
    auto shared = testpx::Make(6, 6, 0), apart = testpx::Make(6, 6, 0);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        testpx::Set(shared, x, y, source.colour(x, y));
        testpx::Set(apart, x, y, (source.colour(x, y) & 0xFFFFFF) | std::uint32_t(20 + 6 * x + 37 * y) << 24);
      }
    for (const Size size : {Size{191, 23}, Size{37, 80}, Size{3, 4}, Size{9, 2}, Size{6, 9}})
      for (int filter = 0; filter <= 6; ++filter) {
        auto a = testpx::Make(1, 1, 0), b = testpx::Make(1, 1, 0);
        SmoothStretchBitmap(shared.get(), a.get(), size.w, filter, size.h);
        SmoothStretchBitmap(apart.get(), b.get(), size.w, filter, size.h);
        ASSERT_EQ(a->Width(), size.w);
        ASSERT_EQ(a->Height(), size.h);
        for (int y = 0; y < size.h; ++y)
          for (int x = 0; x < size.w; ++x)
            ASSERT_EQ(At(a, x, y) & 0xFFFFFF, At(b, x, y) & 0xFFFFFF)
                << source.name << " " << size.w << "x" << size.h << " filter " << filter << " at " << x << "," << y;
      }
  }
}

// The resampling rule written plainly, one weighted sum per target pixel and channel: the filter's weights in
// 16.16 at each target's centre, sources past an edge mirrored into the picture, the pass across each source row
// rounded down to bytes (clamped), then the pass down those rows the same way.
namespace reference {

double Filter(int f, double x) {
  if (f == 0) return x > -0.5 && x <= 0.5 ? 1 : 0;  // the box is half open
  x = std::fabs(x);
  switch (f) {
    case 1: return x < 1 ? 1 - x : 0;
    case 2: return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
    case 3: return x < 0.5 ? 0.75 - x * x : x < 1.5 ? (x - 1.5) * (x - 1.5) / 2 : 0;
    case 4: return x < 1 ? x * x * x / 2 - x * x + 2.0 / 3 : x < 2 ? (2 - x) * (2 - x) * (2 - x) / 6 : 0;
    case 5: return x == 0 ? 1 : x >= 3 ? 0 : std::sin(std::numbers::pi * x) * std::sin(x) / (std::numbers::pi * x * x);
    default:
      return x < 1   ? 7.0 / 6 * x * x * x - 2 * x * x + 8.0 / 9
             : x < 2 ? -7.0 / 18 * x * x * x + 2 * x * x - 10.0 / 3 * x + 16.0 / 9
                     : 0;
  }
}
constexpr double kSupport[] = {0.51, 1, 1, 1.5, 2, 3, 2};

struct Term {
  int index, weight;
};
// The terms of target i of m taken from n sources.
std::vector<Term> Terms(int n, int m, int f, int i) {
  const double s = m < n ? double(m) / n : 1.0, hw = kSupport[f] / s, c = double(n) * i / m;
  std::vector<Term> terms;
  for (int j = int(std::ceil(c + hw)); j >= int(std::floor(c - hw)); --j) {
    const double x = (c - j) * s;
    if (std::fabs(x) >= kSupport[f]) continue;
    const double u = Filter(f, x);
    if (u == 0) continue;
    int k = j < 0 ? -j : j >= n ? 2 * n - 1 - j : j;
    if (k >= n) k = j + 2 * n - 1;
    terms.push_back({std::clamp(k, 0, n - 1), int(rtl::Round(u * s * 65536))});
  }
  return terms;
}
std::uint32_t Sum(const std::vector<Term>& terms, const std::function<std::uint32_t(int)>& pixel) {
  std::uint32_t out = 0;
  for (int b = 0; b < 4; ++b) {
    int sum = 0;
    for (const Term& t : terms) sum += t.weight * int(pixel(t.index) >> (8 * b) & 0xFF);
    out |= std::uint32_t(sum < 0 ? 0 : sum < 0xFF0001 ? sum >> 16 : 255) << (8 * b);
  }
  return out;
}
std::vector<std::uint32_t> Stretch(const testpx::Bmp& src, int w, int h, int f) {
  const int sw = src->Width(), sh = src->Height();
  std::vector<std::uint32_t> across(std::size_t(w) * sh), out(std::size_t(w) * h);
  for (int x = 0; x < w; ++x) {
    const std::vector<Term> terms = Terms(sw, w, f, x);
    for (int y = 0; y < sh; ++y) across[std::size_t(y) * w + x] = Sum(terms, [&](int k) { return At(src, k, y); });
  }
  for (int y = 0; y < h; ++y) {
    const std::vector<Term> terms = Terms(sh, h, f, y);
    for (int x = 0; x < w; ++x)
      out[std::size_t(y) * w + x] = Sum(terms, [&](int k) { return across[std::size_t(k) * w + x]; });
  }
  return out;
}

}  // namespace reference

TEST(Resampling, EveryPixelIsTheWeightedSumOfTheRule) {
  // Pictures of every kind a skin holds (a photograph whose pixels all differ, a masked piece with its black and
  // white half and magenta key, premultiplied alpha down to nothing, flat blocks that share columns and rows),
  // scaled by the densities' factors and shrunk, every filter, whole and in bands: each pixel must be the rule's.
  struct Picture {
    const char* name;
    int w, h;
    std::uint32_t (*pixel)(int x, int y, int w, int h);
  };
  const Picture pictures[] = {
      {"photograph", 37, 29,
       [](int x, int y, int, int) {
         const std::uint32_t v = std::uint32_t(x * 7919 + y * 104729) * 2654435761u;
         return v ^ v >> 15;
       }},
      {"masked piece", 24, 30,
       [](int x, int y, int, int h) {
         if (y >= h / 2) return (x + y) % 5 < 2 ? Px(255, 255, 255, 255) : Px(0, 0, 0, 255);
         return (x / 3 + y / 2) % 4 == 0 ? Px(255, 0, 255, 0) : Px(9 * x, 255 - 8 * y, x * y, 255);
       }},
      {"premultiplied alpha", 41, 17,
       [](int x, int y, int w, int) {
         const int a = std::max(0, 255 - 255 * x / (w - 8));
         return Px((200 - 5 * y) * a / 255, (x * 6) * a / 255, 90 * a / 255, a);
       }},
      {"flat blocks", 33, 21,
       [](int x, int y, int, int) { return Px(x / 4 * 30, y / 3 * 40, x < 16 ? 200 : 10, y < 10 ? 255 : 128); }},
      {"two by two", 2, 2, [](int x, int y, int, int) { return Px(255 * x, 255 * y, 255 * (x ^ y), 100 + 155 * x); }},
  };
  for (const Picture& p : pictures) {
    auto src = testpx::Make(p.w, p.h, 0);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) testpx::Set(src, x, y, p.pixel(x, y, p.w, p.h));
    for (const double scale : {1.25, 1.5, 2.0, 0.5, 0.8})
      for (int filter = 0; filter <= 6; ++filter) {
        const int w = std::max(1, int(p.w * scale)), h = std::max(1, int(p.h * scale + 0.5));
        if (w == p.w && h == p.h) continue;
        const std::vector<std::uint32_t> expected = reference::Stretch(src, w, h, filter);
        auto whole = testpx::Make(1, 1, 0);
        SmoothStretchBitmap(src.get(), whole.get(), w, filter, h);
        ASSERT_EQ(whole->Width(), w);
        ASSERT_EQ(whole->Height(), h);
        const SmoothStretch stretch(src.get(), w, filter, h);
        auto band = testpx::Make(1, 1, 0);
        for (int y = 0; y < h; ++y) {
          if (y % 7 == 0) stretch.Rows(band.get(), y, 7);
          for (int x = 0; x < w; ++x) {
            ASSERT_EQ(At(whole, x, y), expected[std::size_t(y) * w + x])
                << p.name << " to " << w << "x" << h << " filter " << filter << " at " << x << "," << y;
            ASSERT_EQ(At(band, x, y % 7), expected[std::size_t(y) * w + x])
                << p.name << " in bands to " << w << "x" << h << " filter " << filter << " at " << x << "," << y;
          }
        }
      }
  }
}

TEST(Resampling, StretchedAlphaBlend) {
  auto src = testpx::Make(2, 2, Px(200, 0, 0, 255));
  auto dst = testpx::Make(6, 6, Px(0, 0, 0, 0));
  BlendStretchedBitmapRect(dst.get(), 1, 1, 255, 2, 2, 0, 0, src.get(), 4, 4);
  EXPECT_EQ(At(dst, 0, 0), Px(0, 0, 0, 0));
  EXPECT_EQ(At(dst, 5, 5), Px(0, 0, 0, 0));
  // Mitchell weights are not normalised, so the resampled colour and alpha may be off by one.
  EXPECT_NEAR(int(At(dst, 2, 2) >> 16 & 0xFF), 199, 2);
  EXPECT_NEAR(int(At(dst, 2, 2) >> 24), 254, 2);
}

TEST(Resampling, StretchedAlphaBlendOfAPartTakesThatPartOnly) {
  // The left half red, the right half blue: the left 2 x 2 part from the origin doubled shows no blue.
  auto src = testpx::Make(4, 2, Px(0, 0, 200, 255));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) testpx::Set(src, x, y, Px(200, 0, 0, 255));
  auto dst = testpx::Make(4, 4, Px(0, 0, 0, 0));
  BlendStretchedBitmapRect(dst.get(), 0, 0, 255, 2, 2, 0, 0, src.get(), 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(dst, x, y), Px((200 * 255) >> 8, 0, 0, (255 * 255) >> 8)) << x << "," << y;
}

TEST(NineSliceCopy, CornersTiledSidesAndCentre) {
  auto src = testpx::Make(6, 6, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) testpx::Set(src, x, y, Px(x, y, 0, 0));
  auto dst = testpx::Make(10, 10, kBack);
  const TRect borders{2, 2, 2, 2};
  CopyBitmapNineSlice(dst.get(), src.get(), TRect{0, 0, 10, 10}, true, false, TRect{0, 0, 0, 0}, borders, borders,
                      TRect{0, 0, 6, 6});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      auto map = [](int v) { return v < 2 ? v : (v >= 8 ? v - 4 : 2 + (v - 2) % 2); };
      EXPECT_EQ(At(dst, x, y), Px(map(x), map(y), 0, 0)) << x << "," << y;
    }
}

TEST(CanvasDrawing, NonAlphaBitmapsDrawPlainly) {
  auto target = testpx::Make(6, 6, Px(0, 0, 0, 0));
  std::unique_ptr<TBitmap> rgb(new TBitmap);
  rgb->SetPixelFormat(forms::TPixelFormat::pf24bit);
  rgb->SetSize(2, 2);
  rgb->Canvas()->Brush()->SetColor(0x0000FF);
  rgb->Canvas()->FillRect(TRect{0, 0, 2, 2});
  DrawBitmapOnCanvas(target->Canvas(), rgb.get(), TRect{1, 1, 3, 3}, true);
  EXPECT_EQ(At(target, 1, 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(At(target, 1, 3), Px(0, 0, 0, 0));  // no reflection
  auto alpha = testpx::Make(2, 2, Px(200, 0, 0, 128));
  auto over = testpx::Make(6, 6, Px(0, 0, 0, 0));
  DrawBitmapOnCanvas(over->Canvas(), alpha.get(), TRect{0, 0, 2, 2}, false);
  EXPECT_EQ(At(over, 1, 1), Px(100, 0, 0, 128));
  // Another size: colour and alpha stretched together, then blended the same way.
  auto bigger = testpx::Make(6, 6, Px(0, 0, 0, 0));
  DrawBitmapOnCanvas(bigger->Canvas(), alpha.get(), TRect{1, 1, 5, 5}, true);
  EXPECT_EQ(At(bigger, 4, 4), Px(100, 0, 0, 128));
  EXPECT_EQ(At(bigger, 5, 5), Px(0, 0, 0, 0));
}

}  // namespace
}  // namespace skin
