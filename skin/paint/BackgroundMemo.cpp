#include "skin/paint/BackgroundMemo.h"

#include <algorithm>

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
// vanishing chance. Four lanes of a row are mixed apart (no lane waits for another's multiplication), then joined.
std::uint64_t Digest(const PixelRows& Rows, const TRect& r) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  auto mix = [](std::uint64_t h, std::uint64_t v) {
    h = (h ^ v) * kMul;
    return h ^ (h >> 29);
  };
  const int w = std::max(r.right - r.left, 0);
  std::uint64_t lane[4] = {static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(std::max(r.bottom - r.top, 0)),
                           kMul, ~kMul};
  for (int y = r.top; y < r.bottom; ++y) {
    const std::uint32_t* p = Rows.Row(y) + r.left;
    int x = 0;
    for (; x + 8 <= w; x += 8, p += 8)
      for (int k = 0; k < 4; ++k)
        lane[k] = mix(lane[k], static_cast<std::uint64_t>(p[2 * k]) | static_cast<std::uint64_t>(p[2 * k + 1]) << 32);
    for (; x < w; ++x, ++p) lane[x & 3] = mix(lane[x & 3], *p);
    lane[0] = mix(lane[0], static_cast<std::uint64_t>(y));  // rows end where they end
  }
  return mix(mix(mix(lane[0], lane[1]), lane[2]), lane[3]);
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
