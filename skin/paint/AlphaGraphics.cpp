#include "skin/paint/AlphaGraphics.h"

#include <algorithm>
#include <memory>

#include "platform/gdi/gdi.h"
#include "skin/engine/sMaskData.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

// R clipped to the bitmap, Right and Bottom exclusive; false when nothing is left.
bool ClipToBitmap(const PixelRows& p, const TRect& R, int& l, int& t, int& r, int& b) {
  l = std::max<int>(0, R.left);
  t = std::max<int>(0, R.top);
  r = std::min<int>(p.width, R.right);
  b = std::min<int>(p.height, R.bottom);
  return l < r && t < b;
}

template <class F>
void ForRect(const PixelRows& p, int l, int t, int r, int b, F f) {
  for (int y = t; y < b; ++y) {
    std::uint32_t* row = p.Row(y);
    for (int x = l; x < r; ++x) f(row[x]);
  }
}

}  // namespace

void FillColorRect(TBitmap* Bmp, const TRect& R, TColor Color, std::uint8_t Alpha) {
  PixelRows p;
  int l, t, r, b;
  if (!p.Open(Bmp) || !ClipToBitmap(p, R, l, t, r, b)) return;
  const std::uint32_t v = SwapRedBlue(std::uint32_t(Color) & 0xFFFFFF) | std::uint32_t(Alpha) << 24;
  for (int y = t; y < b; ++y) std::fill_n(p.Row(y) + l, r - l, v);
}

void FillColorFrame(TBitmap* Bmp, const TRect& R, int Left, int Top, int Right, int Bottom, TColor Color) {
  FillColorRect(Bmp, TRect{R.left, R.top, R.right, R.top + Top}, Color, 255);
  FillColorRect(Bmp, TRect{R.left, R.top + Top, R.left + Left, R.bottom}, Color, 255);
  FillColorRect(Bmp, TRect{R.left + Left, R.bottom - Bottom, R.right, R.bottom}, Color, 255);
  FillColorRect(Bmp, TRect{R.right - Right, R.top + Top, R.right, R.bottom - Bottom}, Color, 255);
}

void FillColorAround(TBitmap* Bmp, const TRect& Outer, const TRect& Inner, std::uint8_t Alpha, TColor Color) {
  FillColorRect(Bmp, TRect{Outer.left, Outer.top, Outer.right, Inner.top}, Color, Alpha);
  FillColorRect(Bmp, TRect{Outer.left, Inner.top, Inner.left, Inner.bottom}, Color, Alpha);
  FillColorRect(Bmp, TRect{Inner.right, Inner.top, Outer.right, Inner.bottom}, Color, Alpha);
  FillColorRect(Bmp, TRect{Outer.left, Inner.bottom, Outer.right, Outer.bottom}, Color, Alpha);
}

void FillAlphaRect(TBitmap* Bmp, const TRect& R, std::uint8_t Alpha, std::uint32_t Key) {
  PixelRows p;
  int l, t, r, b;
  // The rectangle is clipped on all sides first, so a start left of or above the bitmap does not widen the run.
  if (!p.Open(Bmp) || !ClipToBitmap(p, R, l, t, r, b)) return;
  const std::uint32_t a = std::uint32_t(Alpha) << 24;
  if (Key == std::uint32_t(forms::clNone))
    ForRect(p, l, t, r, b, [a](std::uint32_t& px) { px = (px & 0xFFFFFF) | a; });
  else
    ForRect(p, l, t, r, b, [a, Key](std::uint32_t& px) {
      if (px != Key) px = (px & 0xFFFFFF) | a;
    });
}

void BlendColorRect(TBitmap* Bmp, const TRect& R, std::uint8_t Weight, TColor Color) {
  PixelRows p;
  if (!p.Open(Bmp)) return;
  const int l = std::max<int>(0, R.left), t = std::max<int>(0, R.top);
  const int r = std::min<int>(R.right, p.width - 1), b = std::min<int>(R.bottom, p.height - 1);
  if (l > r || t > b) return;
  const std::uint32_t c = SwapRedBlue(forms::ColorToRGB(Color) & 0xFFFFFF);
  int pre[3];
  for (int i = 0; i < 3; ++i) pre[i] = ByteOf(c, i) * (255 - Weight);
  ForRect(p, l, t, r + 1, b + 1, [&](std::uint32_t& px) {
    px = MakePixel((ByteOf(px, 0) * Weight + pre[0]) >> 8, (ByteOf(px, 1) * Weight + pre[1]) >> 8,
                   (ByteOf(px, 2) * Weight + pre[2]) >> 8, ByteOf(px, 3));
  });
}

void TintRectToColor(TBitmap* Bmp, const TRect& R, TColor Color, std::uint8_t Alpha, int Percent) {
  PixelRows p;
  int l, t, r, b;
  if (!p.Open(Bmp) || !ClipToBitmap(p, R, l, t, r, b)) return;
  const std::uint32_t c = SwapRedBlue(std::uint32_t(Color) & 0xFFFFFF);
  ForRect(p, l, t, r, b, [&](std::uint32_t& px) {
    int ch[3];
    for (int i = 0; i < 3; ++i) ch[i] = ByteOf(px, i) - Percent * (ByteOf(px, i) - ByteOf(c, i)) / 100;
    px = MakePixel(ch[0], ch[1], ch[2], Alpha);
  });
}

void PremultiplyBitmap(TBitmap* Bmp) {
  if (Bmp) PremultiplyRect(Bmp, TRect{0, 0, Bmp->Width(), Bmp->Height()});
}

void PremultiplyRect(TBitmap* Bmp, const TRect& R) {
  PixelRows p;
  int l, t, r, b;
  // Clipped although callers keep R inside: a rectangle past the edge must not write outside the rows.
  if (!p.Open(Bmp) || !ClipToBitmap(p, R, l, t, r, b)) return;
  const bool cap = PremultiplyCaps();
  for (int y = t; y < b; ++y) PremultiplyRow(p.Row(y) + l, r - l, cap);
}

bool PremultiplyCaps() { return !CompositionEnabled(); }

// Without branches, so that the compiler widens the loop: 0x00FFFFFF has alpha 0 and comes out as 0 by the product
// itself.
LTR_WIDE_PIXEL_LOOP void PremultiplyRow(std::uint32_t* Row, int Count, bool Cap) {
  for (int x = 0; x < Count; ++x) {
    const std::uint32_t px = Row[x], a = px >> 24;
    const std::uint32_t b = px & 0xFF, g = px >> 8 & 0xFF, r = px >> 16 & 0xFF;
    const bool nearWhite = Cap && b > 244 && g > 244 && r > 244;
    std::uint32_t pb = b * a >> 8, pg = g * a >> 8, pr = r * a >> 8;
    pb = nearWhite ? std::min(pb, 244u) : pb, pg = nearWhite ? std::min(pg, 244u) : pg;
    pr = nearWhite ? std::min(pr, 244u) : pr;
    Row[x] = a << 24 | pr << 16 | pg << 8 | pb;
  }
}

std::uint32_t GetPixel32(TBitmap* Bmp, int X, int Y) { return static_cast<const std::uint32_t*>(Bmp->ScanLine(Y))[X]; }

void SetPixel32(TBitmap* Bmp, int X, int Y, std::uint32_t Pixel) {
  static_cast<std::uint32_t*>(Bmp->ScanLine(Y))[X] = Pixel;
}

void CopyKeyedPixels(TBitmap* Dst, TBitmap* Src, const TRect& R, int Corner, rtl::TObject* SkinData, int ImageIndex,
                     const TPoint& P) {
  PixelRows d, s;
  if (!d.Open(Dst) || !s.OpenToRead(Src) || P.x < 0 || P.y < 0) return;
  // Deliberate: the block is limited by the source and, unlike a plain read of R, by the destination too; a block
  // starting left of or above either bitmap is not copied at all, since it would address pixels outside them.
  int cols = std::min({int(R.right - R.left), s.width - int(P.x), d.width - int(R.left)});
  int rows = std::min({int(R.bottom - R.top), s.height - int(P.y), d.height - int(R.top)});
  if (R.left < 0 || R.top < 0 || cols <= 0 || rows <= 0) return;
  if (ImageIndex < 0) {
    for (int j = 0; j < rows; ++j) {
      std::uint32_t* drow = d.Row(R.top + j) + R.left;
      const std::uint32_t* srow = s.Row(P.y + j) + P.x;
      for (int i = 0; i < cols; ++i) {
        drow[i] &= 0xFFFFFF;
        if (drow[i] == kMagentaPixel) drow[i] = srow[i];
      }
    }
    return;
  }
  auto* data = dynamic_cast<TacSkinData*>(SkinData);
  if (!data || ImageIndex >= int(data->ma.size())) return;
  const TsMaskData& m = data->ma[ImageIndex];
  TBitmap* img = m.Bmp ? m.Bmp : (data->FOwner ? data->FOwner->SkinMasterBitmap() : nullptr);
  PixelRows k;
  if (!k.Open(img)) return;
  const int w = m.Width, h = m.Height;
  int kx = m.R.left, ky = m.R.top;
  if (Corner == 14 || Corner == 17) kx = m.R.left + w - m.WR;
  if (Corner == 16 || Corner == 17) ky = m.R.top + h - m.WB;
  // Deliberate: a corner outside the key bitmap, or a block wider than what is right of it, would read past its rows:
  // the key is clipped on both sides, not only below the corner.
  if (kx < 0 || ky < 0 || kx >= k.width || ky >= k.height) return;
  rows = std::min(rows, k.height - ky);
  cols = std::min(cols, k.width - kx);
  for (int j = 0; j < rows; ++j) {
    std::uint32_t* drow = d.Row(R.top + j) + R.left;
    const std::uint32_t* srow = s.Row(P.y + j) + P.x;
    const std::uint32_t* krow = k.Row(ky + j) + kx;
    for (int i = 0; i < cols; ++i)
      if ((krow[i] & 0xFFFFFF) == kMagentaPixel) drow[i] = srow[i];
  }
}

void SetAlphaFromCornerKey(TBitmap* Bmp) {
  PixelRows p;
  if (!p.Open(Bmp)) return;
  for (int y = 0; y < p.height; ++y) {
    const std::uint32_t* row = p.Row(y);
    for (int x = 0; x < p.width; ++x)
      if (row[x] >> 24) return;
  }
  const std::uint32_t key = SwapRedBlue(std::uint32_t(Bmp->Canvas()->Pixels(0, p.height - 1)) & 0xFFFFFF);
  ForRect(p, 0, 0, p.width, p.height, [key](std::uint32_t& px) {
    if (px != key) px |= 0xFF000000u;
  });
}

win::HICON CreateIconFromBitmap32(TBitmap* Bmp) {
  if (!Bmp || Bmp->Empty()) return nullptr;
  MakeBitmap32(Bmp);
  std::unique_ptr<TBitmap> mask(new TBitmap);
  mask->SetPixelFormat(forms::TPixelFormat::pf8bit);
  mask->SetSize(Bmp->Width(), Bmp->Height());
  PixelRows p;
  std::uint8_t* first;
  std::ptrdiff_t stride;
  if (!p.Open(Bmp) || !GetScanLineInfo(mask.get(), first, stride)) return nullptr;
  for (int y = 0; y < p.height; ++y) {
    const std::uint32_t* row = p.Row(y);
    std::uint8_t* mrow = first + y * stride;
    for (int x = 0; x < p.width; ++x) mrow[x] = std::uint8_t(255 - ByteOf(row[x], 3));
  }
  win::ICONINFO ii;
  ii.fIcon = win::TRUE;
  ii.hbmColor = Bmp->Handle();
  ii.hbmMask = mask->Handle();
  return win::CreateIconIndirect(&ii);
}

std::uint32_t ByteSwap32(std::uint32_t Value) { return __builtin_bswap32(Value); }

void ByteSwap32Array(std::uint32_t* P, int N) {
  for (int i = 0; i < N; ++i) P[i] = __builtin_bswap32(P[i]);
}

}  // namespace skin
