#include "skin/paint/BackgroundMemo.h"

#include <algorithm>
#include <cstring>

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

}  // namespace

void TacBackgroundMemo::Remember(const TCacheInfo& Background, const TRect& Area) {
  FBackground = Background;
  FArea = Area;
  FPixels.clear();
  FValid = true;
  if (!HasPixels(Background)) return;
  PixelRows rows;
  if (!rows.Open(Background.Bmp)) {
    FValid = false;  // a background that cannot be read is never taken as the same
    return;
  }
  const TRect r = Under(Background, rows, Area);
  if (r.right <= r.left) return;
  for (int y = r.top; y < r.bottom; ++y) FPixels.insert(FPixels.end(), rows.Row(y) + r.left, rows.Row(y) + r.right);
}

bool TacBackgroundMemo::Same(const TCacheInfo& Background, const TRect& Area) const {
  if (!FValid || !SameAnswer(Background, FBackground) || !(Area == FArea)) return false;
  if (!HasPixels(Background)) return true;
  PixelRows rows;
  if (!rows.Open(Background.Bmp)) return false;
  const TRect r = Under(Background, rows, Area);
  const std::size_t w = r.right > r.left ? static_cast<std::size_t>(r.right - r.left) : 0;
  const std::size_t h = r.bottom > r.top ? static_cast<std::size_t>(r.bottom - r.top) : 0;
  if (FPixels.size() != w * h) return false;
  const std::uint32_t* kept = FPixels.data();
  for (int y = r.top; y < r.bottom; ++y, kept += w)
    if (std::memcmp(rows.Row(y) + r.left, kept, w * sizeof(std::uint32_t)) != 0) return false;
  return true;
}

}  // namespace skin
