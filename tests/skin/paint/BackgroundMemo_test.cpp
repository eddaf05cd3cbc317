// The memo of the background a control's cache was built over: the same answer over the same pixels is the same,
// and any change of the pixels under the control is seen, wherever it lies in a row and however it keeps the sum of
// the pixels.
#include "skin/paint/BackgroundMemo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "skin/paint/DCUtils.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {
namespace {

// A background of 23 x 9 shaded pixels (no two alike); the control covers columns 2 to 20 (19: four steps of the
// four-pixel path and an odd tail) and rows 1 to 7.
struct Background {
  std::unique_ptr<TBitmap> bmp{NewBitmap32(23, 9)};
  PixelRows rows;
  const TRect area{2, 1, 21, 8};
  Background() {
    rows.Open(bmp.get());
    for (int y = 0; y < rows.height; ++y)
      for (int x = 0; x < rows.width; ++x) rows.At(x, y) = 0xFF000000u | std::uint32_t(y * 40 + x) * 0x010203u;
  }
  TCacheInfo Answer() { return BitmapToCacheInfo(bmp.get(), 0, 0); }
};

TEST(BackgroundMemo, AnyChangeOfThePixelsUnderTheControlIsSeen) {
  struct Case {
    std::string what;
    std::function<void(PixelRows&)> change;
    bool same;
  } cases[] = {
      {"nothing", [](PixelRows&) {}, true},
      {"the first pixel", [](PixelRows& r) { r.At(2, 1) ^= 1; }, false},
      {"a pixel in the middle", [](PixelRows& r) { r.At(11, 4) += 0x100; }, false},
      {"the last of an odd row", [](PixelRows& r) { r.At(20, 7) ^= 0x80000000u; }, false},
      {"one channel of the pair's other pixel up, this one down",
       [](PixelRows& r) { r.At(4, 2) += 1, r.At(5, 2) -= 1; }, false},
      {"two pixels of a row trading places", [](PixelRows& r) { std::swap(r.At(3, 3), r.At(7, 3)); }, false},
      {"two rows trading places",
       [](PixelRows& r) {
         for (int x = 0; x < r.width; ++x) std::swap(r.At(x, 2), r.At(x, 5));
       },
       false},
      {"a pixel left of the control", [](PixelRows& r) { r.At(1, 4) ^= 0xFF; }, true},
      {"a pixel below the control", [](PixelRows& r) { r.At(10, 8) ^= 0xFF; }, true},
  };
  for (const Case& c : cases) {
    Background b;
    TacBackgroundMemo memo;
    memo.Remember(b.Answer(), b.area);
    c.change(b.rows);
    EXPECT_EQ(memo.Same(b.Answer(), b.area), c.same) << c.what;
  }
}

TEST(BackgroundMemo, AnotherAnswerOrPlaceIsNeverTheSame) {
  Background b;
  TacBackgroundMemo memo;
  memo.Remember(b.Answer(), b.area);
  EXPECT_TRUE(memo.Same(b.Answer(), b.area));
  EXPECT_FALSE(memo.Same(BitmapToCacheInfo(b.bmp.get(), 1, 0), b.area)) << "the answer moved";
  EXPECT_FALSE(memo.Same(b.Answer(), TRect{2, 1, 20, 8})) << "the control narrower";
  memo.Forget();
  EXPECT_FALSE(memo.Same(b.Answer(), b.area)) << "forgotten";
}

// A window's background is kept with its alike rows stored once: its digest is that of its pixels, and a pixel
// changed in a run of alike rows is still seen.
TEST(BackgroundMemo, ABackgroundStoredCompactIsDigestedAsItsPixels) {
  std::unique_ptr<TBitmap> bmp(NewBitmap32(40, 30));
  PixelRows rows;
  ASSERT_TRUE(rows.Open(bmp.get()));
  for (int y = 0; y < rows.height; ++y)  // three runs of ten alike rows
    for (int x = 0; x < rows.width; ++x) rows.At(x, y) = 0xFF000000u | std::uint32_t(y / 10 * 7 + x) * 0x010203u;
  const TRect area{3, 2, 37, 28};
  const TCacheInfo answer = BitmapToCacheInfo(bmp.get(), 0, 0);
  TacBackgroundMemo whole, compact;
  whole.Remember(answer, area);
  ASSERT_TRUE(win::CompactBitmapRows(bmp->Handle()));
  EXPECT_TRUE(whole.Same(answer, area)) << "remembered whole, read compact";
  compact.Remember(answer, area);
  EXPECT_TRUE(compact.Same(answer, area));
  ASSERT_TRUE(rows.Open(bmp.get()));  // stores the rows whole again, to write one
  rows.At(20, 15) ^= 0x10;
  EXPECT_FALSE(compact.Same(answer, area)) << "a pixel in the middle of a run";
}

}  // namespace
}  // namespace skin
