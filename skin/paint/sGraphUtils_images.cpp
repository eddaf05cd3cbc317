// The image drawers of image lists, glyph painters and the nine-slice painter: images with alpha, with a mask
// below them, with a key colour, over the parent's background, and their fading reflections.
#include <algorithm>
#include <memory>

#include "platform/gdi/gdi.h"
#include "skin/engine/sMaskData.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

TAltGlyphOrderQuery AltGlyphOrderQuery = nullptr;

namespace {

// A pixel counts as drawn when it is not the magenta key and its alpha is above 16.
inline bool Visible(std::uint32_t p) { return p != kMagentaPixel && ByteOf(p, 3) > 16; }

// The parent's pixel under destination pixel (x, y), false when it lies outside the parent's bitmap.
inline bool ParentPixel(const PixelRows& c, const TCacheInfo& ci, int x, int y, std::uint32_t& out) {
  const int px = ci.X + x, py = ci.Y + y;
  if (!c.Contains(px, py)) return false;
  out = c.At(px, py);
  return true;
}

inline std::uint32_t KeyPixel(TColor Key) { return SwapRedBlue(std::uint32_t(Key) & 0xFFFFFF); }

// The colour of s toned: its grey scaled into the tone's channels (the tone already raised to a full maximum).
inline std::uint32_t Toned(std::uint32_t s, const int tone[3]) {
  const int y = ByteOf(s, 2) / 4 + ByteOf(s, 1) / 2 + ByteOf(s, 0) / 4;
  return MakePixel((tone[0] * y) >> 8, (tone[1] * y) >> 8, (tone[2] * y) >> 8, ByteOf(s, 3));
}

}  // namespace

void BlendImageRect(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, bool Reflection, int BlendPercent,
                    TColor Tone, bool UseParent, const TCacheInfo& CacheInfo, TBitmap* Src) {
  if (!Src || !Dst) return;
  MakeBitmap32(Src);
  PixelRows d, s, c;
  Run r;
  if (!d.Open(Dst) || !s.OpenToRead(Src)) return;
  const bool ready = CacheInfo.Ready;
  const bool parent = ready && UseParent && c.OpenToRead(CacheInfo.Bmp);
  const int o = 255 - BlendPercent * 255 / 100;
  const bool toned = Tone != forms::clNone;
  int tone[3] = {0, 0, 0};  // pixel order: blue, green, red
  if (toned) {
    const std::uint32_t t = KeyPixel(Tone);
    const int raise = 255 - std::max({ByteOf(t, 0), ByteOf(t, 1), ByteOf(t, 2)});
    for (int i = 0; i < 3; ++i) tone[i] = ByteOf(t, i) + raise;
  }
  const bool run = ClipRun(DstRect, SrcRect, d.width, d.height, s.width, s.height, r);
  if (run) {
    for (int j = 0; j < r.h; ++j) {
      std::uint32_t* drow = d.Row(r.dy + j) + r.dx;
      const std::uint32_t* srow = s.Row(r.sy + j) + r.sx;
      for (int i = 0; i < r.w; ++i) {
        const std::uint32_t sp = srow[i];
        std::uint32_t& dp = drow[i];
        const int sa = ByteOf(sp, 3);
        if (ready && !Visible(sp)) {
          std::uint32_t pp;
          if (parent && ParentPixel(c, CacheInfo, r.dx + i, r.dy + j, pp)) dp = (pp & 0xFFFFFF) | (dp & 0xFF000000u);
          continue;
        }
        const std::uint32_t colour = toned ? Toned(sp, tone) : sp;
        const int w = BlendPercent != 0 ? (o * sa) >> 8 : sa;
        int alpha = ByteOf(dp, 3);
        if (BlendPercent == 0) {
          if (!toned)
            alpha = std::max(alpha, sa);
          else if (!ready)
            alpha = ((255 - alpha) * sa + alpha * 256) >> 8;
        }
        dp = Mix3(colour, dp, w, 256 - w, alpha);
      }
    }
  }
  if (!Reflection) return;
  const int p = std::min(s.height / 2 - 1, d.height - int(DstRect.bottom) - 1);
  if (p < 1) return;
  int level = 255;
  const int drop = 255 / s.height;
  for (int k = 1; k <= p; ++k, level -= drop) {
    const int dy = DstRect.bottom + k, sy = SrcRect.bottom - k - 1;
    if (dy < 0 || dy >= d.height || sy < 0 || sy >= s.height) continue;
    std::uint32_t* drow = d.Row(dy);
    const std::uint32_t* srow = s.Row(sy);
    for (int i = 0; i < r.w; ++i) {
      const int dx = r.dx + i;
      const std::uint32_t sp = srow[r.sx + i];
      if (!Visible(sp)) continue;
      const int fade = ByteOf(sp, 3) * (p - k) / p;
      int wt;
      if (toned)
        wt = BlendPercent != 0 ? ((fade / 4) * o) >> 8 : fade >> 2;
      else
        wt = BlendPercent != 0 ? ((fade * level / 512) * o) >> 8 : (fade * level) >> 9;
      drow[dx] = Mix3(toned ? Toned(sp, tone) : sp, drow[dx], wt, 256 - wt, ByteOf(drow[dx], 3));
    }
  }
}

void BlendMaskedImage(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, const TsMaskData& SkinImage,
                      bool UseParent, const TCacheInfo& CacheInfo, TBitmap* Src) {
  PixelRows d, s, c;
  Run r;
  if (!d.Open(Dst) || !s.OpenToRead(Src) || !ClipRun(DstRect, SrcRect, d.width, d.height, s.width, s.height, r)) return;
  // The mask lies half the image rectangle below; moved up when that would leave the bitmap.
  int maskTop = r.sy + (SkinImage.R.bottom - SkinImage.R.top) / 2;
  if (maskTop + r.h > s.height) maskTop = s.height - r.h;
  if (maskTop < 0) return;
  const bool ready = CacheInfo.Ready;
  const bool parent = ready && UseParent && c.OpenToRead(CacheInfo.Bmp);
  const std::uint32_t fill =
      SwapRedBlue(std::uint32_t(CacheInfo.FillColor) & 0xFFFFFF) | (std::uint32_t(CacheInfo.FillColor) & 0xFF000000u);
  // A fill colour that is the key itself (the empty cache record's) fills nothing: the key never reaches the target.
  const bool fills = (fill & 0xFFFFFF) != kMagentaPixel;
  for (int j = 0; j < r.h; ++j) {
    std::uint32_t* drow = d.Row(r.dy + j) + r.dx;
    const std::uint32_t* srow = s.Row(r.sy + j) + r.sx;
    const std::uint32_t* mrow = s.Row(maskTop + j) + r.sx;
    for (int i = 0; i < r.w; ++i) {
      std::uint32_t& dp = drow[i];
      const std::uint32_t sp = srow[i], mp = mrow[i];
      if (ready) dp |= 0xFF000000u;
      if (sp == kMagentaPixel && UseParent) {
        std::uint32_t pp;
        if (!ready) {
          if (fills) dp = fill;
        } else if (parent && ParentPixel(c, CacheInfo, r.dx + i, r.dy + j, pp))
          // Deliberate: the parent's colour, opaque like every pixel over a ready cache
          dp = (pp & 0xFFFFFF) | 0xFF000000u;
        continue;
      }
      if (sp == kMagentaPixel && !ready) continue;
      int ch[3];
      for (int k = 0; k < 3; ++k) {
        const int m = ByteOf(mp, k);
        ch[k] = (ByteOf(dp, k) * m + ByteOf(sp, k) * (256 - m)) >> 8;
      }
      dp = MakePixel(ch[0], ch[1], ch[2], ByteOf(dp, 3));
    }
  }
}

void CopyKeyedOverCache(TBitmap* Dst, TBitmap* Src, int X, bool UseParent, const TCacheInfo& CacheInfo, TColor Key,
                        const TRect& SrcRect, int Y) {
  PixelRows d, s, c;
  Span r;
  if (!d.Open(Dst) || !s.OpenToRead(Src) || !ClipKeyed(s, X, Y, SrcRect, r)) return;
  const std::uint32_t key = KeyPixel(Key);
  if (CacheInfo.Ready) {
    const bool parent = UseParent && c.OpenToRead(CacheInfo.Bmp);
    const bool intoCache = parent && Dst == CacheInfo.Bmp;
    ForEachKeyed(d, s, r, [&](std::uint32_t& dp, std::uint32_t sp, int dx, int dy) {
      std::uint32_t pp;
      if (sp != key)
        dp = intoCache ? sp | 0xFF000000u : sp;
      else if (parent && !intoCache && ParentPixel(c, CacheInfo, dx, dy, pp))
        dp = pp;
    });
    return;
  }
  // Key pixels take the fill colour, unless that is the key too (the empty cache record's): then they are left, as
  // a transparent pixel must never show the key.
  const std::uint32_t fill = KeyPixel(CacheInfo.FillColor) | (d.At(0, 0) & 0xFF000000u);
  const bool fills = KeyPixel(CacheInfo.FillColor) != key;
  ForEachKeyed(d, s, r, [&](std::uint32_t& dp, std::uint32_t sp, int, int) {
    if (sp != key)
      dp = sp;
    else if (fills)
      dp = fill;
  });
}

void BlendKeyedRect(TBitmap* Dst, TBitmap* Src, int X, std::uint8_t Weight, TColor Key, const TRect& SrcRect, int Y) {
  PixelRows d, s;
  Span r;
  if (!d.Open(Dst) || !s.OpenToRead(Src) || !ClipKeyed(s, X, Y, SrcRect, r)) return;
  const std::uint32_t key = KeyPixel(Key);
  const int w = Weight;
  ForEachKeyed(d, s, r, [&](std::uint32_t& dp, std::uint32_t sp, int, int) {
    if (sp == key) return;
    dp = w == 0 ? sp : Mix3(sp, dp, w, 256 - w, std::max(ByteOf(dp, 3), w));
  });
}

void PaintReflection(TBitmap* Dst, TBitmap* Src, const TPoint& Pos, int Transparency, TColor Key,
                     const TRect& SrcRect) {
  PixelRows d, s;
  Span r;
  int x = Pos.x, y = Pos.y;
  if (!d.Open(Dst) || !s.OpenToRead(Src) || !ClipKeyed(s, x, y, SrcRect, r)) return;
  // The weight fades from the first row to 0 at row c; with fewer than two rows there is nothing to fade (and
  // the fading step would divide by zero).
  const int c = std::min(s.height / 3 * 2 - 1, d.height - 1 - int(Pos.y));
  if (c < 1) return;
  const std::uint32_t key = KeyPixel(Key);
  int level = 255;
  const int drop = 255 / (c + 1);
  for (int n = 0; n <= c; ++n) {
    const int dy = Pos.y + n, sy = r.bottom - n;
    if (sy < 0) break;
    if (dy >= 0 && dy < d.height) {
      const int w = std::uint8_t((100 - Transparency) * ((c - n) * 255 / c * level / 512) / 100);
      std::uint32_t* drow = d.Row(dy);
      const std::uint32_t* srow = s.Row(sy);
      for (int i = 0; i <= r.right - r.left; ++i) {
        const int dx = r.x + i;
        if (dx < 0 || dx >= d.width) continue;
        const std::uint32_t sp = srow[r.left + i];
        if (sp != key) drow[dx] = Mix3(sp, drow[dx], w, 256 - w, ByteOf(drow[dx], 3));
      }
    }
    level -= drop;
  }
}

void PaintStripGlyph(TBitmap* Src, TBitmap* Dst, const TRect& Rect, bool Reflection, int Index, int Transparency,
                     int Kind, bool UseFrames, int Count) {
  if (!Src || !Dst || Count < 1 || Src->Empty()) return;
  std::unique_ptr<TBitmap> copy(NewBitmap32(0, 0));
  CopyBitmap(copy.get(), Src);
  MakeBitmap32(copy.get());
  TRect rect = Rect;
  if (Reflection) {
    const int up = (rect.bottom - rect.top) / 8;
    rect.top -= up;
    rect.bottom -= up;
  }
  if (Count == 1) Kind = 0;
  if (Kind > 0) Transparency = 0;
  const bool alt = Src->PixelFormat() != forms::TPixelFormat::pf4bit && AltGlyphOrderQuery && AltGlyphOrderQuery();
  int f;
  if (!UseFrames || Kind == 0)
    f = 0;
  else if (Kind == 1)
    f = alt ? 1 : 0;
  else if (Kind == 2)
    f = Index + 2 < Count ? Index + 2 : (alt ? std::min(1, Count - 1) : 0);
  else if (Kind == 3)
    f = Count >= 3 ? 2 : 0;
  else
    return;
  const int fw = copy->Width() / Count, h = copy->Height();
  if (fw <= 0 || f < 0) return;
  const TRect frame{f * fw, 0, f * fw + fw - 1, h - 1};  // Right and Bottom inclusive
  const TColor key = TColor(SwapRedBlue(GetPixel32(copy.get(), f * fw, h - 1) & 0xFFFFFF));
  if (UseFrames || Transparency == 0)
    BlendKeyedRect(Dst, copy.get(), rect.left, 0, key, frame, rect.top);
  else
    BlendBitmapRectKeyed(Dst, rect.left, rect.top, kMagentaPixel, std::uint8_t(std::clamp(Transparency, 0, 255)), frame,
                         copy.get());
  if (Reflection) {
    const int hgt = rect.bottom - rect.top;
    PaintReflection(Dst, copy.get(), TPoint{rect.left, rect.top + hgt}, Transparency, key, frame);
  }
}

TBitmap* UnpackMaskedImage(TBitmap* Bitmap, const TRect& Rect) {
  const int w = Rect.right - Rect.left, hh = (Rect.bottom - Rect.top) / 2;
  if (!Bitmap || w <= 0 || hh <= 0) return nullptr;
  PixelRows s, o;
  std::unique_ptr<TBitmap> converted;
  if (!s.Open(Bitmap)) {
    converted.reset(NewBitmap32(0, 0));
    CopyBitmap(converted.get(), Bitmap);
    MakeBitmap32(converted.get());
    if (!s.Open(converted.get())) return nullptr;
  }
  auto* out = NewBitmap32(w, hh);
  if (!o.Open(out)) return out;
  for (int j = 0; j < hh; ++j)
    for (int i = 0; i < w; ++i) {
      const int x = Rect.left + i, y = Rect.top + j;
      if (!s.Contains(x, y) || !s.Contains(x, y + hh)) continue;
      o.At(i, j) = (s.At(x, y) & 0xFFFFFF) | std::uint32_t(255 - ByteOf(s.At(x, y + hh), 2)) << 24;
    }
  return out;
}

TBitmap* PackMaskedImage(TBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Empty()) return nullptr;
  const int w = Bitmap->Width(), h = Bitmap->Height();
  auto* out = NewBitmap32(w, 2 * h);
  win::BitBlt(out->Canvas()->Handle(), 0, 0, w, h, Bitmap->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  PixelRows o;
  if (!o.Open(out)) return out;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int g = 255 - ByteOf(o.At(i, j), 3);
      o.At(i, j + h) = MakePixel(g, g, g, 255);
    }
  return out;
}

}  // namespace skin
