#pragma once
// Row access to a 32-bit work bitmap for the pixel loops of the painting units: one scan-line lookup per call,
// then plain pointer arithmetic. Open refuses bitmaps that are not 32-bit or have no rows, so no loop ever
// walks a buffer of another depth.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "skin/paint/sGraphUtils.h"

// Marks a plain pixel loop to be compiled a second time for processors with 256-bit vectors, the one that fits
// chosen when the program starts: the same code, several times wider where the processor allows.
#if defined(__x86_64__) && defined(__GNUC__)
#define LTR_WIDE_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define LTR_WIDE_PIXEL_LOOP
#endif

namespace skin {

struct PixelRows {
  std::uint8_t* first = nullptr;
  std::ptrdiff_t stride = 0;
  const std::int32_t* stored = nullptr;  // opened to read a cache whose alike rows are stored once: each row's
  int width = 0, height = 0;

  bool Open(TBitmap* Bmp) {
    if (!Bmp || Bmp->PixelFormat() != forms::TPixelFormat::pf32bit || Bmp->Width() <= 0) return false;
    if (!GetScanLineInfo(Bmp, first, stride)) return false;
    width = Bmp->Width();
    height = Bmp->Height();
    return true;
  }
  // For reading only: a cache keeps its alike rows stored once (Open would have them all stored again).
  bool OpenToRead(TBitmap* Bmp) {
    if (!Bmp || Bmp->PixelFormat() != forms::TPixelFormat::pf32bit || Bmp->Width() <= 0 || Bmp->Height() <= 0)
      return false;
    const std::uint8_t* top = nullptr;
    if (!win::GetBitmapRowsToRead(Bmp->Handle(), &top, &stride, &stored)) return false;
    first = const_cast<std::uint8_t*>(top);
    width = Bmp->Width();
    height = Bmp->Height();
    return true;
  }
  std::uint32_t* Row(int Y) const {
    return reinterpret_cast<std::uint32_t*>(first + (stored ? stored[Y] : Y) * stride);
  }
  std::uint32_t& At(int X, int Y) const { return Row(Y)[X]; }
  bool Contains(int X, int Y) const { return X >= 0 && Y >= 0 && X < width && Y < height; }
};

// Byte access to a pixel value: 0 blue, 1 green, 2 red, 3 alpha.
inline int ByteOf(std::uint32_t P, int I) { return (P >> (8 * I)) & 0xFF; }
inline std::uint32_t MakePixel(int B, int G, int R, int A) {
  return std::uint32_t(B & 0xFF) | std::uint32_t(G & 0xFF) << 8 | std::uint32_t(R & 0xFF) << 16 |
         std::uint32_t(A & 0xFF) << 24;
}
constexpr std::uint32_t kMagentaPixel = 0x00FF00FF;

// A source block with inclusive Right and Bottom and the destination position of its top-left pixel.
struct Span {
  int x, y, left, top, right, bottom;
};

// The run of the drawers that take two rectangles: the smaller of both sizes, limited by both bitmaps; a negative
// Left or Top of either rectangle shifts both and shortens the run.
struct Run {
  int dx, dy, sx, sy, w, h;
};

inline bool ClipRun(const TRect& DstRect, const TRect& SrcRect, int dw, int dh, int sw, int sh, Run& r) {
  r = {DstRect.left,
       DstRect.top,
       SrcRect.left,
       SrcRect.top,
       std::min(DstRect.right - DstRect.left, SrcRect.right - SrcRect.left),
       std::min(DstRect.bottom - DstRect.top, SrcRect.bottom - SrcRect.top)};
  if (r.dx < 0) {
    r.sx -= r.dx;
    r.w += r.dx;
    r.dx = 0;
  }
  if (r.sx < 0) {
    r.dx -= r.sx;
    r.w += r.sx;
    r.sx = 0;
  }
  if (r.dy < 0) {
    r.sy -= r.dy;
    r.h += r.dy;
    r.dy = 0;
  }
  if (r.sy < 0) {
    r.dy -= r.sy;
    r.h += r.sy;
    r.sy = 0;
  }
  r.w = std::min({r.w, dw - r.dx, sw - r.sx});
  r.h = std::min({r.h, dh - r.dy, sh - r.sy});
  return r.w > 0 && r.h > 0;
}

// The clipping of the keyed copies: the source rectangle is cut to the source (Right and Bottom inclusive) and
// its pixel (Left + i, Top + j) lands on (X + i, Y + j); destination positions outside are skipped.
inline bool ClipKeyed(const PixelRows& s, int& X, int& Y, const TRect& SrcRect, Span& r) {
  int l = SrcRect.left, t = SrcRect.top;
  if (l < 0) {
    X -= l;
    l = 0;
  }
  if (t < 0) {
    Y -= t;
    t = 0;
  }
  r = {X, Y, l, t, std::min(int(SrcRect.right), s.width - 1), std::min(int(SrcRect.bottom), s.height - 1)};
  return r.left <= r.right && r.top <= r.bottom;
}

template <class F>
void ForEachKeyed(const PixelRows& d, const PixelRows& s, const Span& r, F f) {
  for (int j = 0; j <= r.bottom - r.top; ++j) {
    const int dy = r.y + j;
    if (dy >= d.height) break;
    if (dy < 0) continue;
    std::uint32_t* drow = d.Row(dy);
    const std::uint32_t* srow = s.Row(r.top + j);
    for (int i = 0; i <= r.right - r.left; ++i) {
      const int dx = r.x + i;
      if (dx < 0 || dx >= d.width) continue;
      f(drow[dx], srow[r.left + i], dx, dy);
    }
  }
}

inline std::uint32_t Mix4(std::uint32_t a, std::uint32_t b, int wa, int wb) {
  return MakePixel((ByteOf(a, 0) * wa + ByteOf(b, 0) * wb) >> 8, (ByteOf(a, 1) * wa + ByteOf(b, 1) * wb) >> 8,
                   (ByteOf(a, 2) * wa + ByteOf(b, 2) * wb) >> 8, (ByteOf(a, 3) * wa + ByteOf(b, 3) * wb) >> 8);
}
// Colour channels mixed, alpha given.
inline std::uint32_t Mix3(std::uint32_t a, std::uint32_t b, int wa, int wb, int alpha) {
  return MakePixel((ByteOf(a, 0) * wa + ByteOf(b, 0) * wb) >> 8, (ByteOf(a, 1) * wa + ByteOf(b, 1) * wb) >> 8,
                   (ByteOf(a, 2) * wa + ByteOf(b, 2) * wb) >> 8, alpha);
}

}  // namespace skin
