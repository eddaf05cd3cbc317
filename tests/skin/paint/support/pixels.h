#pragma once
// Small helpers of the painting tests: 32-bit work bitmaps filled with known pixel values and read back exactly.
#include <cstdint>
#include <memory>

#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"

namespace testpx {

using Bmp = std::unique_ptr<forms::TBitmap>;

inline Bmp Make(int w, int h, std::uint32_t fill) {
  Bmp b(skin::NewBitmap32(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) skin::SetPixel32(b.get(), x, y, fill);
  return b;
}
inline std::uint32_t At(const Bmp& b, int x, int y) { return skin::GetPixel32(b.get(), x, y); }
inline void Set(const Bmp& b, int x, int y, std::uint32_t v) { skin::SetPixel32(b.get(), x, y, v); }
inline void Fill(const Bmp& b, int l, int t, int r, int bottom, std::uint32_t v) {
  for (int y = t; y < bottom; ++y)
    for (int x = l; x < r; ++x) skin::SetPixel32(b.get(), x, y, v);
}
// Pixel value from its channels.
constexpr std::uint32_t Px(int r, int g, int b, int a) {
  return std::uint32_t(b) | std::uint32_t(g) << 8 | std::uint32_t(r) << 16 | std::uint32_t(a) << 24;
}

}  // namespace testpx
