#include "skin/paint/BackgroundMemo.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "skin/paint/PixelRows.h"

namespace skin {

namespace {

bool SameAnswer(const TCacheInfo& a, const TCacheInfo& b) {
  return a.Bmp == b.Bmp && a.X == b.X && a.Y == b.Y && a.FillColor == b.FillColor && a.FillRect == b.FillRect &&
         a.Ready == b.Ready;
}

// The part of the background bitmap under Area (moved by the answer's offset), cut to the bitmap.
TRect Under(const TCacheInfo& Background, const PixelRows& Rows, const TRect& Area) {
  return TRect{std::max(Area.left + Background.X, 0), std::max(Area.top + Background.Y, 0),
               std::min(Area.right + Background.X, Rows.width), std::min(Area.bottom + Background.Y, Rows.height)};
}

bool HasPixels(const TCacheInfo& Background) { return Background.Ready && Background.Bmp; }

// A 64-bit digest of the pixels in r and of r's size: a change anywhere in the pixels changes it, but for a
// vanishing chance. It is taken of a window-wide background at every build of a large control's cache, so it costs
// a multiplication per two pixels. Each pixel is moved by a key of its column (a, b); a pair adds (a + 2^32) (b +
// 2^32) to its row's sum, that is a b + (a + b) 2^32 modulo 2^64, and each row's sum is mixed into the digest with
// its row. A change of one pixel always changes its row's sum (by d (b + 2^32), never a multiple of 2^64), and the
// mixing keeps it; the keys differ from column to column, so pixels that trade places are seen too. The SSE2 path
// takes four pixels a step and makes the same sums.
std::uint64_t Digest(const PixelRows& Rows, const TRect& r) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  constexpr std::uint32_t kKey = 0x7F4A7C15u, kKeyStep = 0x9E3779B1u;
  auto mix = [](std::uint64_t h, std::uint64_t v) {
    h = (h ^ v) * kMul;
    return h ^ (h >> 29);
  };
  auto key = [](int x) { return kKey + static_cast<std::uint32_t>(x) * kKeyStep; };
  const int w = std::max(r.right - r.left, 0);
  std::uint64_t h =
      mix(mix(kMul, static_cast<std::uint64_t>(w)), static_cast<std::uint64_t>(std::max(r.bottom - r.top, 0)));
  const std::uint32_t* above = nullptr;  // the row above and its sum: a cache stores alike rows once
  std::uint64_t aboveSum = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    const std::uint32_t* p = Rows.Row(y) + r.left;
    if (p == above) {
      h = mix(mix(h, aboveSum), static_cast<std::uint64_t>(y));
      continue;
    }
    std::uint64_t products = 0;
    std::uint32_t plain = 0;  // the sum of the moved pixels: only its low 32 bits count, shifted up by 32
    int x = 0;
#ifdef __SSE2__
    if (w >= 4) {
      __m128i keys = _mm_setr_epi32(int(key(0)), int(key(1)), int(key(2)), int(key(3)));
      const __m128i step = _mm_set1_epi32(int(4 * kKeyStep));
      __m128i acc = _mm_setzero_si128(), lin = _mm_setzero_si128();
      for (; x + 4 <= w; x += 4) {
        const __m128i a = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)), keys);
        // lanes 0 and 2 times lanes 1 and 3: the products of the pairs (x, x + 1) and (x + 2, x + 3)
        acc = _mm_add_epi64(acc, _mm_mul_epu32(a, _mm_srli_epi64(a, 32)));
        lin = _mm_add_epi32(lin, a);
        keys = _mm_add_epi32(keys, step);
      }
      std::uint64_t sums[2];
      std::uint32_t lanes[4];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), acc);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), lin);
      products = sums[0] + sums[1];
      plain = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
#endif
    for (; x + 2 <= w; x += 2) {
      const std::uint32_t a = p[x] + key(x), b = p[x + 1] + key(x + 1);
      products += static_cast<std::uint64_t>(a) * b;
      plain += a + b;
    }
    if (x < w) {  // the last pixel of an odd row, paired with a constant
      const std::uint32_t a = p[x] + key(x);
      products += static_cast<std::uint64_t>(a) * kKeyStep;
      plain += a;
    }
    above = p, aboveSum = products + (static_cast<std::uint64_t>(plain) << 32);
    h = mix(mix(h, aboveSum), static_cast<std::uint64_t>(y));
  }
  return mix(h, h >> 32);
}

}  // namespace

void TacBackgroundMemo::Remember(const TCacheInfo& Background, const TRect& Area) {
  FBackground = Background;
  FArea = Area;
  FDigest = 0;
  FValid = true;
  if (!HasPixels(Background)) return;
  PixelRows rows;
  if (!rows.OpenToRead(Background.Bmp)) {
    FValid = false;  // a background that cannot be read is never taken as the same
    return;
  }
  FDigest = Digest(rows, Under(Background, rows, Area));
}

bool TacBackgroundMemo::Same(const TCacheInfo& Background, const TRect& Area) const {
  if (!FValid || !SameAnswer(Background, FBackground) || !(Area == FArea)) return false;
  if (!HasPixels(Background)) return true;
  PixelRows rows;
  if (!rows.OpenToRead(Background.Bmp)) return false;
  return Digest(rows, Under(Background, rows, Area)) == FDigest;
}

}  // namespace skin
