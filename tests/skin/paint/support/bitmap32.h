#pragma once
// Small helpers for pixel tests of 32-bit work bitmaps: filled bitmaps, pixel reads, and pictures of a region as
// text ('#' where a predicate holds, '.' elsewhere; rows separated by '\n') so shapes read at a glance.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"

namespace skin_test {

using Bitmap = std::unique_ptr<forms::TBitmap>;

// A pf32bit bitmap with every pixel set to Pixel (0xAARRGGBB as stored: bytes B, G, R, A).
inline Bitmap Filled(int W, int H, std::uint32_t Pixel) {
  Bitmap b(skin::NewBitmap32(W, H));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) skin::SetPixel32(b.get(), x, y, Pixel);
  return b;
}

inline std::uint32_t At(forms::TBitmap* B, int X, int Y) { return skin::GetPixel32(B, X, Y); }
inline int Alpha(std::uint32_t P) { return int(P >> 24); }
inline int Red(std::uint32_t P) { return int((P >> 16) & 0xFF); }
inline int Green(std::uint32_t P) { return int((P >> 8) & 0xFF); }
inline int Blue(std::uint32_t P) { return int(P & 0xFF); }

inline std::string Picture(forms::TBitmap* B, const std::function<bool(std::uint32_t)>& Ink) {
  std::string s;
  for (int y = 0; y < B->Height(); ++y) {
    for (int x = 0; x < B->Width(); ++x) s += Ink(At(B, x, y)) ? '#' : '.';
    s += '\n';
  }
  return s;
}

// True when both bitmaps have the same size and pixels.
inline bool SamePixels(forms::TBitmap* A, forms::TBitmap* B) {
  if (A->Width() != B->Width() || A->Height() != B->Height()) return false;
  for (int y = 0; y < A->Height(); ++y)
    for (int x = 0; x < A->Width(); ++x)
      if (At(A, x, y) != At(B, x, y)) return false;
  return true;
}

}  // namespace skin_test
