// Blits: raster operations with a source, stretching, masks, parallelograms, alpha blending, colour keys and
// gradients.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/gdi/bitmap_format.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/shapes.h"

namespace win::gdi {
namespace {

// All four channels of a pixel times f / 255, rounded, two channels per multiplication.
inline std::uint32_t Scale(std::uint32_t p, std::uint32_t f) {
  std::uint32_t rb = (p & 0x00FF00FF) * f + 0x00800080;
  rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  std::uint32_t ag = ((p >> 8) & 0x00FF00FF) * f + 0x00800080;
  ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
  return rb | ag;
}
// Channel-wise sum clamped at 255 (a source that is not truly premultiplied must not carry into its neighbour).
inline std::uint32_t AddSaturated(std::uint32_t a, std::uint32_t b) {
  std::uint32_t rb = (a & 0x00FF00FF) + (b & 0x00FF00FF);
  std::uint32_t ag = ((a >> 8) & 0x00FF00FF) + ((b >> 8) & 0x00FF00FF);
  const std::uint32_t crb = rb & 0x01000100, cag = ag & 0x01000100;
  rb = (rb | (crb - (crb >> 8))) & 0x00FF00FF;
  ag = (ag | (cag - (cag >> 8))) & 0x00FF00FF;
  return rb | (ag << 8);
}

// One axis of a blit: for the destination pixels [first, first + count) of a run of dstLen, the source pixels
// each takes and their weights. Only the visible part is mapped, so a huge destination costs nothing extra.
struct AxisMap {
  int first = 0;
  int count = 0;
  // Same size without flip or HALFTONE: pixel i takes source pixel srcStart + i where that lies in [srcMin,
  // srcMax), so nothing per pixel is stored or computed up front (a 1920-pixel strip costs as little as a dot).
  bool shifted = false;
  int srcStart = 0, srcMin = 0, srcMax = 0;
  std::vector<int> nearest;                              // otherwise: source index or -1 when outside the source
  std::vector<std::vector<std::pair<int, float>>> area;  // HALFTONE: covered source pixels with weights

  AxisMap(int dstLen, int firstIndex, int count, int srcStart, int srcLen, bool flip, int srcMin, int srcMax,
          bool halftone)
      : first(firstIndex), count(count), srcStart(srcStart), srcMin(srcMin), srcMax(srcMax) {
    if (!halftone && srcLen == dstLen && !flip) {
      shifted = true;
      return;
    }
    nearest.resize(count);
    if (!halftone && srcLen == dstLen) {
      for (int n = 0; n < count; ++n) {
        const int s = srcStart + dstLen - 1 - (first + n);
        nearest[n] = s >= srcMin && s < srcMax ? s : -1;
      }
      return;
    }
    if (halftone) area.resize(count);
    const double scale = double(srcLen) / dstLen;
    for (int n = 0; n < count; ++n) {
      const int i = first + n;
      const int k = flip ? dstLen - 1 - i : i;
      const double s = srcStart + std::floor((k + 0.5) * scale);
      nearest[n] = s >= srcMin && s < srcMax ? static_cast<int>(s) : -1;
      if (!halftone) continue;
      const double a = srcStart + k * scale, b = srcStart + (k + 1) * scale;
      const int lo = static_cast<int>(std::max<double>(std::floor(a), srcMin));
      const int hi = static_cast<int>(std::min<double>(std::ceil(b), srcMax));
      for (int p = lo; p < hi; ++p) {
        const double w = std::min<double>(b, p + 1) - std::max<double>(a, p);
        if (w > 0) area[n].emplace_back(p, static_cast<float>(w));
      }
    }
  }
  // Source index of destination pixel i (counted from the start of the whole run).
  int Nearest(int i) const {
    if (!shifted) return nearest[i - first];
    const int s = srcStart + i;
    return s >= srcMin && s < srcMax ? s : -1;
  }
  const std::vector<std::pair<int, float>>& Area(int i) const { return area[i - first]; }
  // Whether every pixel takes source pixel start + i.
  bool Identity(int start) const {
    if (count == 0) return true;
    if (shifted) return start == srcStart && Nearest(first) >= 0 && Nearest(first + count - 1) >= 0;
    for (int n = 0; n < count; ++n)
      if (nearest[n] != start + first + n) return false;
    return true;
  }
  // Whether the pixels that have a source map straight across and lie in one run, [*lo, *hi) counted like
  // Nearest(); an empty run when none has a source.
  bool StraightRun(int start, int* lo, int* hi) const {
    *lo = *hi = first;
    if (shifted) {
      const int l = std::max(first, srcMin - srcStart), h = std::min(first + count, srcMax - srcStart);
      if (l >= h) return true;
      *lo = l, *hi = h;
      return start == srcStart;
    }
    bool seen = false, ended = false;
    for (int n = 0; n < count; ++n) {
      const int i = first + n;
      if (nearest[n] < 0) {
        ended = seen;
        continue;
      }
      if (ended || nearest[n] != start + i) return false;
      if (!seen) *lo = i;
      seen = true;
      *hi = i + 1;
    }
    return true;
  }
};

// Premultiplied source over destination for a row: S + D * (255 - Sa) / 255, clamped per channel. Four pixels
// at a time in 16-bit lanes where SSE2 is there, with the same rounding as Scale().
void OverRow(std::uint32_t* d, const std::uint32_t* s, int n) {
  int i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128), full = _mm_set1_epi32(255);
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i inv = _mm_sub_epi32(full, _mm_srli_epi32(sv, 24));
    inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));  // each pixel's factor in both of its 16-bit halves
    auto scale = [&](__m128i px, __m128i f) {
      __m128i v = _mm_add_epi16(_mm_mullo_epi16(px, f), half);
      return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    };
    const __m128i lo = scale(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi32(inv, inv));
    const __m128i hi = scale(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi32(inv, inv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(sv, _mm_packus_epi16(lo, hi)));
  }
#endif
  for (; i < n; ++i) d[i] = AddSaturated(s[i], Scale(d[i], 255 - (s[i] >> 24)));
}

// A blit resolved to physical coordinates on both sides.
struct Blit {
  DC& dst;
  DC& src;
  PaintAccess dpa;
  PaintAccess spa;
  RECT dRect{};  // physical destination, normalised
  std::optional<AxisMap> xs, ys;
  bool halftone = false;
  bool identity = false;                 // same size, no flip: rows map straight across
  bool straight = false;                 // as identity, but some pixels may have no source (left alone)
  int xLo = 0, xHi = 0;                  // the destination pixels with a source, counted from dRect.left
  std::optional<OwnedSurface> snapshot;  // the source when it shares storage with the destination
  POINT snapOrigin;
  std::uint32_t monoFg = 0, monoBg = 0;  // monochrome source onto colour: 0 -> fg (text), 1 -> bg
  bool monoToColor = false, colorToMono = false;
  std::uint32_t srcBk = 0;

  // A blit that only compares (write false) leaves the destination DC unpainted. y and h are the logical rows
  // Map is given: the blit writes no others.
  Blit(DC& d, DC& s, int y, int h, bool write = true) : dst(d), src(s), dpa(d, write, RowsOf(d, y, h)), spa(s, false) {}

  // A negative extent runs back from the start pixel: x = 9, w = -10 covers pixels 0 to 9.
  static std::pair<int, int> Span(int start, int len) {
    return len > 0 ? std::pair{start, start + len} : std::pair{start + len + 1, start + 1};
  }
  static PaintAccess::Rows RowsOf(const DC& d, int y, int h) {
    const auto [top, bottom] = Span(y, h);
    const RECT r = d.ToDevice(RECT{0, top, 0, bottom});
    return PaintAccess::Rows{r.top, r.bottom};
  }

  // Sets up the mapping; false when nothing is to be drawn. The source rectangle is cut to the source pixels.
  bool Map(int x, int y, int w, int h, int xs0, int ys0, int ws, int hs, bool ignoreLayout = false) {
    if (!w || !h || !ws || !hs) return false;
    bool flipX = (w < 0) != (ws < 0), flipY = (h < 0) != (hs < 0);
    const auto [dx0, dx1] = Span(x, w);
    const auto [dy0, dy1] = Span(y, h);
    const auto [sx0, sx1] = Span(xs0, ws);
    const auto [sy0, sy1] = Span(ys0, hs);
    const RECT dDev = dst.ToDevice(RECT{dx0, dy0, dx1, dy1});
    const RECT sDev = src.ToDevice(RECT{sx0, sy0, sx1, sy1});
    dRect = dpa.Physical(dDev);
    const RECT sRect = spa.Physical(sDev);
    if (!ignoreLayout) {
      if (dpa.mirrored() && !(dst.state.layout & LAYOUT_BITMAPORIENTATIONPRESERVED)) flipX = !flipX;
      if (spa.mirrored() && !(src.state.layout & LAYOUT_BITMAPORIENTATIONPRESERVED)) flipX = !flipX;
    }
    halftone = dst.state.stretchMode == HALFTONE && (sRect.right - sRect.left != dRect.right - dRect.left ||
                                                     sRect.bottom - sRect.top != dRect.bottom - dRect.top);
    const RECT& b = spa.bounds();
    RECT vis;  // the part of the destination that can change
    const RECT clipBox = dpa.clip().Box();
    if (!IntersectRect(&vis, &dRect, &clipBox)) return false;
    xs.emplace(dRect.right - dRect.left, vis.left - dRect.left, vis.right - vis.left, sRect.left,
               sRect.right - sRect.left, flipX, b.left, b.right, halftone);
    ys.emplace(dRect.bottom - dRect.top, vis.top - dRect.top, vis.bottom - vis.top, sRect.top, sRect.bottom - sRect.top,
               flipY, b.top, b.bottom, halftone);
    identity = !halftone && xs->Identity(sRect.left) && ys->Identity(sRect.top);
    int yLo, yHi;
    straight = !halftone && xs->StraightRun(sRect.left, &xLo, &xHi) && ys->StraightRun(sRect.top, &yLo, &yHi);

    const BitmapObject* sb = spa.bitmap();
    const BitmapObject* db = dpa.bitmap();
    monoToColor = sb && sb->Monochrome() && !(db && db->Monochrome());
    colorToMono = db && db->Monochrome() && !(sb && sb->Monochrome());
    monoFg = PixelFromColor(dst.state.textColor);
    monoBg = PixelFromColor(dst.state.bkColor);
    srcBk = PixelFromColor(src.state.bkColor);
    if (sb && sb == db && sb->bitCount == 32) TakeSnapshot();
    if (!sb && !db && src.surface && dst.surface && src.surface->data == dst.surface->data) TakeSnapshot();
    return !dpa.Empty();
  }

  void TakeSnapshot() {
    const RECT& b = spa.bounds();
    snapshot.emplace(b.right - b.left, b.bottom - b.top);
    snapOrigin = POINT{b.left, b.top};
    for (int y = b.top; y < b.bottom; ++y)
      std::memcpy(snapshot->surface().Row(y - b.top), spa.Row(y) + b.left, std::size_t(b.right - b.left) * 4);
  }

  const std::uint32_t* SourceRow(int sy) const {
    return snapshot ? snapshot->surface().Row(sy - snapOrigin.y) - snapOrigin.x : spa.Row(sy);
  }

  std::uint32_t Convert(std::uint32_t s) const {
    if (monoToColor) return (s & 0xFFFFFF) ? monoBg : monoFg;
    if (colorToMono) return (s & 0xFFFFFF) == srcBk ? 0x00FFFFFF : 0;
    return s;
  }

  // Fills `out` with the source pixels for destination pixels [l, r) of physical row y; `valid` marks the
  // pixels that have a source, `*mask` is null when all have. Returns a pointer straight into the source when
  // no work is needed.
  const std::uint32_t* Row(int y, int l, int r, std::vector<std::uint32_t>& out, std::vector<char>& valid,
                           const char** mask) const {
    const int j = y - dRect.top, c0 = l - dRect.left;
    const int n = r - l;
    *mask = nullptr;
    if (!halftone && identity && !monoToColor && !colorToMono && ys->Nearest(j) >= 0 && xs->Nearest(c0) >= 0 &&
        xs->Nearest(c0 + n - 1) >= 0)
      return SourceRow(ys->Nearest(j)) + xs->Nearest(c0);
    out.resize(n);
    valid.assign(n, 1);
    *mask = valid.data();
    if (!halftone) {
      const int sy = ys->Nearest(j);
      if (sy < 0) {
        valid.assign(n, 0);
        return out.data();
      }
      const std::uint32_t* srow = SourceRow(sy);
      for (int i = 0; i < n; ++i) {
        const int sx = xs->Nearest(c0 + i);
        if (sx < 0)
          valid[i] = 0;
        else
          out[i] = Convert(srow[sx]);
      }
      if (std::all_of(valid.begin(), valid.end(), [](char v) { return v != 0; })) *mask = nullptr;
      return out.data();
    }
    const auto& rows = ys->Area(j);
    for (int i = 0; i < n; ++i) {
      const auto& cols = xs->Area(c0 + i);
      float acc[4] = {}, total = 0;
      for (auto [sy, wy] : rows) {
        const std::uint32_t* srow = SourceRow(sy);
        for (auto [sx, wx] : cols) {
          const std::uint32_t p = Convert(srow[sx]);
          const float wgt = wx * wy;
          for (int k = 0; k < 4; ++k) acc[k] += wgt * ((p >> (8 * k)) & 0xFF);
          total += wgt;
        }
      }
      if (total <= 0) {
        valid[i] = 0;
        continue;
      }
      std::uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= std::uint32_t(std::lround(acc[k] / total)) << (8 * k);
      out[i] = v;
    }
    return out.data();
  }

  // Calls op(dstPixels, srcPixels, valid, n, x, y) per clipped run of the destination.
  template <class Op>
  void Run(Op&& op) {
    std::vector<std::uint32_t> buf;
    std::vector<char> valid;
    if (straight && !monoToColor && !colorToMono) {
      // Rows straight from the source, cut to the pixels that have one: those without are left as they are.
      dpa.clip().ForEachRect(dRect, [&](const RECT& r) {
        const int l = std::max<int>(r.left, dRect.left + xLo), rr = std::min<int>(r.right, dRect.left + xHi);
        if (l >= rr) return;
        for (int y = r.top; y < r.bottom; ++y) {
          const int sy = ys->Nearest(y - dRect.top);
          if (sy >= 0) op(dpa.Row(y) + l, SourceRow(sy) + xs->Nearest(l - dRect.left), nullptr, rr - l, l, y);
        }
      });
      return;
    }
    dpa.clip().ForEachRect(dRect, [&](const RECT& r) {
      for (int y = r.top; y < r.bottom; ++y) {
        const char* mask = nullptr;
        const std::uint32_t* s = Row(y, r.left, r.right, buf, valid, &mask);
        op(dpa.Row(y) + r.left, s, mask, r.right - r.left, r.left, y);
      }
    });
  }
};

BOOL RopBlit(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop,
             const BitmapObject* mask = nullptr, int xm = 0, int ym = 0) {
  const std::uint8_t fore = static_cast<std::uint8_t>(rop >> 16);
  const std::uint8_t back = mask ? static_cast<std::uint8_t>(rop >> 24) : fore;
  DC* dst = FindDC(hdst);
  if (!dst) return FALSE;
  if (!RopUsesSource(fore) && !RopUsesSource(back) && !mask) return PatBlt(hdst, x, y, w, h, rop & 0x00FFFFFF);
  DC* src = FindDC(hsrc);
  if (!src) return FALSE;
  Blit b(*dst, *src, y, h);
  if (!b.Map(x, y, w, h, xs, ys, ws, hs, (rop & NOMIRRORBITMAP) != 0)) return TRUE;
  const BrushSource brush(*dst, dst->state.brush);
  std::vector<std::uint32_t> maskPixels;
  if (mask) {
    maskPixels.resize(std::size_t(mask->width) * mask->height);
    ReadBitmapPixels(*mask, maskPixels.data());
  }
  auto codeAt = [&](int px, int py) {
    if (!mask) return fore;
    const int mx = xm + px - b.dRect.left, my = ym + py - b.dRect.top;
    const bool on = mx >= 0 && my >= 0 && mx < mask->width && my < mask->height &&
                    (maskPixels[std::size_t(my) * mask->width + mx] & 0xFFFFFF);
    return on ? fore : back;
  };
  b.Run([&](std::uint32_t* d, const std::uint32_t* s, const char* valid, int n, int x0, int y0) {
    if (fore == 0xCC && !mask && !valid) {
      std::memcpy(d, s, std::size_t(n) * 4);
      return;
    }
    for (int i = 0; i < n; ++i) {
      if (valid && !valid[i]) continue;
      const std::uint8_t code = codeAt(x0 + i, y0);
      std::uint32_t p = 0;
      if (RopUsesPattern(code) && !brush.At(x0 + i, y0, &p)) continue;
      const std::uint32_t v = Rop3(code, p, s[i], d[i]);
      d[i] = RopUsesSource(code) ? v : v & 0x00FFFFFF;
    }
  });
  return TRUE;
}

}  // namespace
}  // namespace win::gdi

namespace win {
using namespace gdi;

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop) {
  return RopBlit(dst, x, y, w, h, src, xs, ys, w, h, rop);
}

BOOL BitBltChangesNothing(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys) {
  DC* dst = FindDC(hdst);
  DC* src = FindDC(hsrc);
  if (!dst || !src) return FALSE;
  Blit b(*dst, *src, y, h, false);
  if (!b.Map(x, y, w, h, xs, ys, w, h)) return TRUE;
  // A copy writes each pixel that has a source as the source has it, alpha included.
  bool same = true;
  b.Run([&](const std::uint32_t* d, const std::uint32_t* s, const char* valid, int n, int, int) {
    if (!same) return;
    if (!valid) {
      same = std::memcmp(d, s, std::size_t(n) * 4) == 0;
      return;
    }
    for (int i = 0; same && i < n; ++i) same = !valid[i] || d[i] == s[i];
  });
  return same;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop) {
  return RopBlit(dst, x, y, w, h, src, xs, ys, ws, hs, rop);
}

BOOL MaskBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, HBITMAP mask, int xm, int ym, DWORD rop) {
  if (!mask) return RopBlit(dst, x, y, w, h, src, xs, ys, w, h, rop & 0x00FFFFFF);
  const auto* m = Find<BitmapObject>(mask);
  if (!m || !m->Monochrome()) return FALSE;
  return RopBlit(dst, x, y, w, h, src, xs, ys, w, h, rop, m, xm, ym);
}

BOOL TransparentBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, UINT key) {
  DC* dst = FindDC(hdst);
  DC* src = FindDC(hsrc);
  if (!dst || !src || w < 0 || h < 0 || ws < 0 || hs < 0) return FALSE;
  Blit b(*dst, *src, y, h);
  const int mode = dst->state.stretchMode;
  dst->state.stretchMode = COLORONCOLOR;  // a colour key needs unmixed source pixels
  const bool mapped = b.Map(x, y, w, h, xs, ys, ws, hs);
  dst->state.stretchMode = mode;
  if (!mapped) return TRUE;
  const std::uint32_t k = PixelFromColor(key);
  b.Run([&](std::uint32_t* d, const std::uint32_t* s, const char* valid, int n, int, int) {
    for (int i = 0; i < n; ++i)
      if ((!valid || valid[i]) && (s[i] & 0xFFFFFF) != k) d[i] = s[i];
  });
  return TRUE;
}

BOOL AlphaBlend(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, BLENDFUNCTION bf) {
  DC* dst = FindDC(hdst);
  DC* src = FindDC(hsrc);
  if (!dst || !src || w < 0 || h < 0 || ws < 0 || hs < 0 || bf.BlendOp != AC_SRC_OVER) return FALSE;
  {  // the source rectangle must lie within the source picture
    PaintAccess probe(*src, false);
    const RECT s = probe.Physical(src->ToDevice(RECT{xs, ys, xs + ws, ys + hs}));
    const RECT& bnd = probe.bounds();
    if (s.left < bnd.left || s.top < bnd.top || s.right > bnd.right || s.bottom > bnd.bottom) return FALSE;
  }
  Blit b(*dst, *src, y, h);
  if (!b.Map(x, y, w, h, xs, ys, ws, hs)) return TRUE;
  const std::uint32_t sca = bf.SourceConstantAlpha;
  const bool perPixel = (bf.AlphaFormat & AC_SRC_ALPHA) != 0;
  // Premultiplied source over the destination: D = S * sca + D * (1 - Sa * sca); constant alpha alone:
  // D = S * sca + D * (1 - sca). Opaque and empty source pixels fall out of the same formula exactly.
  auto blend = [&](std::uint32_t sp, std::uint32_t dp) {
    if (!perPixel) return AddSaturated(Scale(sp, sca), Scale(dp, 255 - sca));
    if (sca != 255) sp = Scale(sp, sca);
    return AddSaturated(sp, Scale(dp, 255 - (sp >> 24)));
  };
  b.Run([&](std::uint32_t* d, const std::uint32_t* s, const char* valid, int n, int, int) {
    if (!valid && perPixel && sca == 255) {  // the common case, kept branch-free for the compiler
      OverRow(d, s, n);
      return;
    }
    for (int i = 0; i < n; ++i)
      if (!valid || valid[i]) d[i] = blend(s[i], d[i]);
  });
  return TRUE;
}

BOOL PlgBlt(HDC hdst, const POINT* pts, HDC hsrc, int xs, int ys, int w, int h, HBITMAP mask, int xm, int ym) {
  DC* dst = FindDC(hdst);
  DC* src = FindDC(hsrc);
  if (!dst || !src || !pts || w == 0 || h == 0) return FALSE;
  const auto* m = mask ? Find<BitmapObject>(mask) : nullptr;
  if (mask && (!m || !m->Monochrome())) return FALSE;
  PaintAccess dpa(*dst);
  PaintAccess spa(*src, false);
  POINT p[3];
  for (int i = 0; i < 3; ++i) p[i] = dpa.Physical(dst->ToDevice(pts[i]));
  // Destination = p0 + u * (p1 - p0) + v * (p2 - p0) for u, v in [0, 1); invert that map per pixel centre.
  const double ax = p[1].x - p[0].x, ay = p[1].y - p[0].y, bx = p[2].x - p[0].x, by = p[2].y - p[0].y;
  const double det = ax * by - ay * bx;
  if (std::abs(det) < 1e-9) return FALSE;
  const int x3 = p[1].x + p[2].x - p[0].x, y3 = p[1].y + p[2].y - p[0].y;
  const RECT box{std::min({p[0].x, p[1].x, p[2].x, x3}), std::min({p[0].y, p[1].y, p[2].y, y3}),
                 std::max({p[0].x, p[1].x, p[2].x, x3}), std::max({p[0].y, p[1].y, p[2].y, y3})};
  const RECT sDev = src->ToDevice(RECT{xs, ys, xs + w, ys + h});
  const RECT sr = spa.Physical(sDev);
  const RECT& sb = spa.bounds();
  std::vector<std::uint32_t> maskPixels;
  if (m) {
    maskPixels.resize(std::size_t(m->width) * m->height);
    ReadBitmapPixels(*m, maskPixels.data());
  }
  std::vector<std::pair<POINT, std::uint32_t>> writes;  // read everything first: source and target may be one
  dpa.clip().ForEachRect(box, [&](const RECT& r) {
    for (int py = r.top; py < r.bottom; ++py)
      for (int px = r.left; px < r.right; ++px) {
        const double cx = px + 0.5 - p[0].x, cy = py + 0.5 - p[0].y;
        const double u = (cx * by - cy * bx) / det, v = (ax * cy - ay * cx) / det;
        if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
        const int su = static_cast<int>(u * std::abs(w)), sv = static_cast<int>(v * std::abs(h));
        const int sx = w > 0 ? sr.left + su : sr.right - 1 - su;
        const int sy = h > 0 ? sr.top + sv : sr.bottom - 1 - sv;
        if (sx < sb.left || sy < sb.top || sx >= sb.right || sy >= sb.bottom) continue;
        if (m) {
          const int mx = xm + su, my = ym + sv;
          if (mx < 0 || my < 0 || mx >= m->width || my >= m->height ||
              !(maskPixels[std::size_t(my) * m->width + mx] & 0xFFFFFF))
            continue;
        }
        writes.emplace_back(POINT{px, py}, *spa.At(sx, sy));
      }
  });
  for (auto& [pt, v] : writes) *dpa.At(pt.x, pt.y) = v;
  return TRUE;
}

BOOL GradientFill(HDC hdc, const TRIVERTEX* v, ULONG nv, const void* mesh, ULONG nm, ULONG mode) {
  DC* dc = FindDC(hdc);
  if (!dc || !v || !mesh || mode > GRADIENT_FILL_TRIANGLE) return FALSE;
  PaintAccess pa(*dc);
  // Colours keep the vertices' 16-bit precision until the pixel is stored; the alpha channel is written too.
  auto channels = [](const TRIVERTEX& t) {
    return std::array<double, 4>{double(t.Blue), double(t.Green), double(t.Red), double(t.Alpha)};
  };
  auto store = [](const std::array<double, 4>& c) {
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k) out |= std::uint32_t(std::clamp(static_cast<int>(c[k]) >> 8, 0, 255)) << (8 * k);
    return out;
  };
  auto device = [&](const TRIVERTEX& t) { return pa.Physical(dc->ToDevice(POINT{t.x, t.y})); };
  for (ULONG i = 0; i < nm; ++i) {
    if (mode == GRADIENT_FILL_TRIANGLE) {
      const auto& t = static_cast<const GRADIENT_TRIANGLE*>(mesh)[i];
      if (t.Vertex1 >= nv || t.Vertex2 >= nv || t.Vertex3 >= nv) return FALSE;
      const TRIVERTEX* tv[3] = {&v[t.Vertex1], &v[t.Vertex2], &v[t.Vertex3]};
      POINT q[3];
      for (int k = 0; k < 3; ++k) q[k] = device(*tv[k]);
      const double det = double(q[1].y - q[2].y) * (q[0].x - q[2].x) + double(q[2].x - q[1].x) * (q[0].y - q[2].y);
      if (det == 0) continue;
      const RECT box{std::min({q[0].x, q[1].x, q[2].x}), std::min({q[0].y, q[1].y, q[2].y}),
                     std::max({q[0].x, q[1].x, q[2].x}) + 1, std::max({q[0].y, q[1].y, q[2].y}) + 1};
      const auto c0 = channels(*tv[0]), c1 = channels(*tv[1]), c2 = channels(*tv[2]);
      pa.clip().ForEachRect(box, [&](const RECT& r) {
        for (int y = r.top; y < r.bottom; ++y)
          for (int x = r.left; x < r.right; ++x) {
            // Barycentric weights at the pixel's corner point, so vertices land on their own pixels exactly.
            const double l0 = (double(q[1].y - q[2].y) * (x - q[2].x) + double(q[2].x - q[1].x) * (y - q[2].y)) / det;
            const double l1 = (double(q[2].y - q[0].y) * (x - q[2].x) + double(q[0].x - q[2].x) * (y - q[2].y)) / det;
            const double l2 = 1 - l0 - l1;
            if (l0 < -1e-9 || l1 < -1e-9 || l2 < -1e-9) continue;
            std::array<double, 4> c;
            for (int k = 0; k < 4; ++k) c[k] = l0 * c0[k] + l1 * c1[k] + l2 * c2[k];
            *pa.At(x, y) = store(c);
          }
      });
    } else {
      const auto& g = static_cast<const GRADIENT_RECT*>(mesh)[i];
      if (g.UpperLeft >= nv || g.LowerRight >= nv) return FALSE;
      const TRIVERTEX &a = v[g.UpperLeft], &b = v[g.LowerRight];
      const RECT r = Normalized(RECT{device(a).x, device(a).y, device(b).x, device(b).y});
      const bool horizontal = mode == GRADIENT_FILL_RECT_H;
      const int len = horizontal ? r.right - r.left : r.bottom - r.top;
      const auto ca = channels(a), cb = channels(b);
      pa.clip().ForEachRect(r, [&](const RECT& piece) {
        for (int y = piece.top; y < piece.bottom; ++y)
          for (int x = piece.left; x < piece.right; ++x) {
            const double t = len > 0 ? double(horizontal ? x - r.left : y - r.top) / len : 0;
            std::array<double, 4> c;
            for (int k = 0; k < 4; ++k) c[k] = ca[k] + (cb[k] - ca[k]) * t;
            *pa.At(x, y) = store(c);
          }
      });
    }
  }
  return TRUE;
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  auto b = std::make_unique<BitmapObject>();
  if (!FindDC(hdc) || !bits || !DescribeDib(bmi, usage, FindDC(hdc), *b)) return 0;
  const auto* p = static_cast<const std::uint8_t*>(bits);
  b->storage.assign(p, p + b->stride * b->height);
  const int height = b->height;
  const bool bottomUp = !b->topDown;
  HBITMAP tmp = AddBitmap(std::move(b));
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, tmp);
  // Source rows of a bottom-up DIB count from its bottom edge.
  const int top = bottomUp ? height - ys - hs : ys;
  const BOOL ok = StretchBlt(hdc, x, y, w, h, mem, xs, top, ws, hs, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(tmp);
  return ok ? std::abs(hs) : 0;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int xs, int ys, UINT start, UINT lines, const void* bits,
                      const BITMAPINFO* bmi, UINT usage) {
  if (!bmi || lines == 0) return 0;
  // The buffer holds scan lines [start, start + lines): describe just those and blit from them.
  const auto* raw = reinterpret_cast<const std::uint8_t*>(bmi);
  std::vector<std::uint8_t> info(raw, raw + InfoSize(*bmi, usage));
  auto* part = reinterpret_cast<BITMAPINFO*>(info.data());
  const bool topDown = bmi->bmiHeader.biHeight < 0;
  part->bmiHeader.biHeight = topDown ? -static_cast<LONG>(lines) : static_cast<LONG>(lines);
  const int ysPart = ys - static_cast<int>(start);
  return StretchDIBits(hdc, x, y, static_cast<int>(w), static_cast<int>(h), xs, ysPart, static_cast<int>(w),
                       static_cast<int>(h), bits, part, usage, SRCCOPY)
             ? static_cast<int>(lines)
             : 0;
}

}  // namespace win
