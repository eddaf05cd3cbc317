#include "skin/paint/sGraphUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sConst.h"

namespace skin {

using forms::TPixelFormat;

// ---- Creation and access -------------------------------------------------------------------------------------

namespace {

TBitmap* New32(int Width, int Height, bool PaintedWhole) {
  auto* b = new TBitmap;
  try {
    b->SetPixelFormat(TPixelFormat::pf32bit);
    b->SetIgnorePalette(true);
    if (PaintedWhole)
      b->SetSizeToPaintWhole(std::max(Width, 0), std::max(Height, 0));
    else
      b->SetSize(std::max(Width, 0), std::max(Height, 0));
  } catch (...) {
    try {
      b->SetSize(0, 0);
    } catch (...) {
    }
  }
  return b;
}

}  // namespace

TBitmap* NewBitmap32(int Width, int Height) { return New32(Width, Height, false); }
TBitmap* NewBitmap32ToPaintWhole(int Width, int Height) { return New32(Width, Height, true); }

TBitmap* NewBitmap32ForRect(const TRect& R) {
  return NewBitmap32(std::max(0, int(R.right - R.left)), std::max(0, int(R.bottom - R.top)));
}
TBitmap* NewBitmap32OfSize(const TSize& Size) { return NewBitmap32(Size.cx, Size.cy); }
TBitmap* NewBitmap32OfSize(const TPoint& Size) { return NewBitmap32(Size.x, Size.y); }
TBitmap* NewBitmap32Like(TBitmap* Bmp) { return NewBitmap32(Bmp->Width(), Bmp->Height()); }
TBitmap* NewBitmap32ForControl(forms::TControl* Control) { return NewBitmap32(Control->Width(), Control->Height()); }

TBitmap* NewBitmapLike(TBitmap* Bmp) {
  TBitmap* b = NewBitmap32(0, 0);
  b->SetPixelFormat(Bmp->PixelFormat());
  b->SetSize(Bmp->Width(), Bmp->Height());
  return b;
}

void MakeBitmap32(TBitmap* Bmp) { Bmp->SetPixelFormat(TPixelFormat::pf32bit); }

void CopyBitmap(TBitmap* Dst, TBitmap* Src) {
  // Deliberate: the copy is a DIB, and a DIB has no device format: a device bitmap's copy takes the device's 32 bits.
  Dst->SetPixelFormat(Src->PixelFormat() == TPixelFormat::pfDevice ? TPixelFormat::pf32bit : Src->PixelFormat());
  Dst->SetSize(Src->Width(), Src->Height());
  if (Src->Empty()) return;
  win::BitBlt(Dst->Canvas()->Handle(), 0, 0, Src->Width(), Src->Height(), Src->Canvas()->Handle(), 0, 0, win::SRCCOPY);
}

void CompactCacheRows(TBitmap* Cache) {
  if (Cache && Cache->Width() > 0 && Cache->Height() > 1) win::CompactBitmapRows(Cache->Handle());
}

bool GetScanLineInfo(TBitmap* Bmp, std::uint8_t*& FirstLine, std::ptrdiff_t& Stride) {
  if (!Bmp || Bmp->Height() <= 0 || Bmp->Width() <= 0) return false;
  try {
    FirstLine = static_cast<std::uint8_t*>(Bmp->ScanLine(0));
    Stride = Bmp->Height() > 1 ? static_cast<std::uint8_t*>(Bmp->ScanLine(1)) - FirstLine : 0;
    return FirstLine != nullptr;
  } catch (...) {
    return false;
  }
}

void CopyBitmapChannel(TBitmap* Target, TBitmap* Source, int Channel) {
  PixelRows t, s;
  if (Channel < 0 || Channel > 3 || !t.Open(Target) || !s.Open(Source)) return;
  const std::uint32_t mask = 0xFFu << (8 * Channel);
  const int w = std::min(t.width, s.width), h = std::min(t.height, s.height);
  for (int y = 0; y < h; ++y) {
    std::uint32_t *d = t.Row(y), *p = s.Row(y);
    for (int x = 0; x < w; ++x) d[x] = (d[x] & ~mask) | (p[x] & mask);
  }
}

void TransferByteChannel(TBitmap* Bmp32, TBitmap* Bmp8, int Channel, bool ToByteBitmap) {
  PixelRows p;
  std::uint8_t* first8;
  std::ptrdiff_t stride8;
  if (Channel < 0 || Channel > 3 || !p.Open(Bmp32) || Bmp8->PixelFormat() != TPixelFormat::pf8bit ||
      !GetScanLineInfo(Bmp8, first8, stride8))
    return;
  const int w = std::min(p.width, Bmp8->Width()), h = std::min(p.height, Bmp8->Height());
  auto* bytes = reinterpret_cast<std::uint8_t*>(p.first);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row32 = bytes + y * p.stride + Channel;
    std::uint8_t* row8 = first8 + y * stride8;
    for (int x = 0; x < w; ++x) {
      if (ToByteBitmap)
        row8[x] = row32[4 * x];
      else
        row32[4 * x] = row8[x];
    }
  }
}

win::HICON BitmapToIcon(TBitmap* Bmp) {
  win::ICONINFO ii;
  ii.fIcon = win::TRUE;
  ii.hbmColor = Bmp->Handle();
  ii.hbmMask = win::CreateBitmap(Bmp->Width(), Bmp->Height(), 1, 1, nullptr);
  win::HICON icon = win::CreateIconIndirect(&ii);
  win::DeleteObject(ii.hbmMask);
  return icon;
}

void DrawIconOpaque(TBitmap* Bmp, const TRect& R, win::HICON Icon) {
  PixelRows rows;
  if (!Icon || !rows.Open(Bmp)) return;
  // Only the part of R inside the bitmap is compared.
  const int l = std::max(0, R.left), t = std::max(0, R.top);
  const int r = std::min(rows.width, R.right), b = std::min(rows.height, R.bottom);
  std::vector<std::uint32_t> before;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) before.push_back(rows.At(x, y));
  win::DrawIconEx(Bmp->Canvas()->Handle(), R.left, R.top, Icon, R.right - R.left, R.bottom - R.top, 0, nullptr,
                  win::DI_NORMAL);
  std::size_t i = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x, ++i) {
      std::uint32_t& p = rows.At(x, y);
      if ((p ^ before[i]) & 0xFFFFFF) p |= 0xFF000000u;
    }
}

// ---- Mixing ----------------------------------------------------------------------------------------------------

namespace {

// The clipping shared by BlendBitmapRect and BlendBitmapRectAlpha: SrcRect's Right and Bottom are inclusive, a
// negative destination position moves the source start, and the run ends at the last destination column and row.
bool ClipInclusive(const PixelRows& d, const PixelRows& s, TPoint DstPoint, const TRect& SrcRect, Span& r) {
  int x = DstPoint.x, y = DstPoint.y, l = SrcRect.left, t = SrcRect.top, rt = SrcRect.right, b = SrcRect.bottom;
  if (x < 0) {
    l -= x;
    x = 0;
  }
  if (y < 0) {
    t -= y;
    y = 0;
  }
  if (l < 0) {
    x -= l;
    l = 0;
  }
  if (t < 0) {
    y -= t;
    t = 0;
  }
  if (l >= rt || t >= b || x >= d.width || y >= d.height || l >= s.width || t >= s.height) return false;
  rt = std::min(rt, s.width - 1);
  b = std::min(b, s.height - 1);
  if (rt - l + x >= d.width) rt = d.width + l - x - 1;
  if (b - t + y >= d.height) b = d.height + t - y - 1;
  r = {x, y, l, t, rt, b};
  return true;
}

inline void AlphaOver(std::uint32_t& d, std::uint32_t s, int a) {
  const int da = ByteOf(d, 3);
  d = Mix3(s, d, a, 256 - a, std::max(da, (a * a + da * (256 - a)) >> 8));
}

}  // namespace

void BlendBitmapRect(TBitmap* Dst, TBitmap* Src, std::uint8_t Transparency, const TPoint& DstPoint,
                     const TRect& SrcRect) {
  PixelRows d, s;
  Span r;
  if (!d.Open(Dst) || !s.OpenToRead(Src) || !ClipInclusive(d, s, DstPoint, SrcRect, r)) return;
  const int t = Transparency;
  for (int y = r.top; y <= r.bottom; ++y) {
    std::uint32_t* drow = d.Row(r.y + y - r.top) + r.x;
    const std::uint32_t* srow = s.Row(y) + r.left;
    for (int i = 0; i <= r.right - r.left; ++i) drow[i] = Mix4(drow[i], srow[i], t, 256 - t);
  }
}

void BlendBitmapRectKeyed(TBitmap* Dst, int X, int Y, std::uint32_t Key, std::uint8_t Transparency,
                          const TRect& SrcRect, TBitmap* Src) {
  PixelRows d, s;
  Span r;
  if (!d.Open(Dst) || !s.OpenToRead(Src) || !ClipKeyed(s, X, Y, SrcRect, r)) return;
  const int t = Transparency;
  ForEachKeyed(d, s, r, [&](std::uint32_t& dp, std::uint32_t sp, int, int) {
    if (sp != Key) dp = Mix4(sp, dp, 255 - t, t);
  });
}

void BlendBitmapRectAlpha(TBitmap* Dst, TBitmap* Src, const TRect& SrcRect, std::uint8_t Opacity,
                          const TPoint& DstPoint) {
  PixelRows d, s;
  Span r;
  if (!d.Open(Dst) || !s.OpenToRead(Src) || !ClipInclusive(d, s, DstPoint, SrcRect, r)) return;
  for (int y = r.top; y <= r.bottom; ++y) {
    std::uint32_t* drow = d.Row(r.y + y - r.top) + r.x;
    const std::uint32_t* srow = s.Row(y) + r.left;
    for (int i = 0; i <= r.right - r.left; ++i) {
      const int sa = ByteOf(srow[i], 3);
      AlphaOver(drow[i], srow[i], Opacity == 255 ? sa : (sa * Opacity) >> 8);
    }
  }
}

void BlendStretchedBitmapRect(TBitmap* Dst, int X, int Y, std::uint8_t Opacity, int SrcHeight, int SrcWidth, int SrcY,
                              int SrcX, TBitmap* Src, int NewHeight, int NewWidth) {
  if (!Dst || !Src || SrcWidth <= 0 || SrcHeight <= 0 || NewWidth <= 0 || NewHeight <= 0) return;
  // Deliberate: a negative source origin lies outside the source and returns, as one past its far edge does, rather
  // than being clipped: cutting the source's leading part would also have to move the stretched target by a scaled
  // amount.
  if (X >= Dst->Width() || Y >= Dst->Height() || SrcX < 0 || SrcY < 0 || SrcX >= Src->Width() || SrcY >= Src->Height())
    return;
  // Deliberate: a target position left of or above Dst cuts the stretched picture where Dst begins (the mix below
  // clips it) instead of moving the source origin by as many unscaled pixels, which would shift the picture.
  std::unique_ptr<TBitmap> work(NewBitmap32(NewWidth, NewHeight));
  // The filtered resampling takes a whole bitmap: it serves only a part that is the whole source, since a part
  // starting at the origin but narrower or lower would otherwise bring in the source beyond it.
  const bool whole = SrcX == 0 && SrcY == 0 && SrcWidth == Src->Width() && SrcHeight == Src->Height();
  if (whole && Src->Width() >= 2 && Src->Height() >= 2 && Src->PixelFormat() == TPixelFormat::pf32bit) {
    SmoothStretchBitmap(Src, work.get(), NewWidth, 6, NewHeight);
  } else {
    win::HDC dc = work->Canvas()->Handle();
    win::SetStretchBltMode(dc, win::HALFTONE);
    win::StretchBlt(dc, 0, 0, NewWidth, NewHeight, Src->Canvas()->Handle(), SrcX, SrcY, SrcWidth, SrcHeight,
                    win::SRCCOPY);
  }
  BlendBitmapRectAlpha(Dst, work.get(), TRect{0, 0, NewWidth, NewHeight}, Opacity, TPoint{X, Y});
}

void BlendEqualBitmaps(TBitmap* First, TBitmap* Second, std::uint8_t Weight) {
  PixelRows a, b;
  if (!a.Open(First) || !b.Open(Second) || a.width != b.width || a.height != b.height) return;
  for (int y = 0; y < a.height; ++y) {
    std::uint32_t *pa = a.Row(y), *pb = b.Row(y);
    for (int x = 0; x < a.width; ++x) pa[x] = Mix4(pa[x], pb[x], Weight, 256 - Weight);
  }
}

void CompositeEqualBitmaps(TBitmap* Dst, TBitmap* Src) {
  PixelRows d, s;
  if (!d.Open(Dst) || !s.OpenToRead(Src) || d.width != s.width || d.height != s.height) return;
  for (int y = 0; y < d.height; ++y) {
    std::uint32_t *pd = d.Row(y), *ps = s.Row(y);
    for (int x = 0; x < d.width; ++x) {
      const int a = ByteOf(ps[x], 3);
      pd[x] = Mix3(ps[x], pd[x], a, 256 - a, ByteOf(pd[x], 3));
    }
  }
}

void BlendBitmapsInto(TBitmap* Out, TBitmap* A, TBitmap* B, std::uint16_t Weight, TBitmap* Mask) {
  PixelRows o, a, b, m;
  if (!o.Open(Out) || !a.Open(A) || !b.Open(B) || a.width != b.width || a.height != b.height) return;
  if (o.width < a.width || o.height < a.height) return;
  if (Mask && (!m.Open(Mask) || m.width < a.width || m.height < a.height)) return;
  const int w = std::min<int>(Weight, 256);  // above 256 the second weight turns negative and bytes wrap
  for (int y = 0; y < a.height; ++y) {
    std::uint32_t *po = o.Row(y), *pa = a.Row(y), *pb = b.Row(y), *pm = Mask ? m.Row(y) : nullptr;
    for (int x = 0; x < a.width; ++x) {
      int c[3];
      for (int i = 0; i < 3; ++i) {
        const int wi = pm ? ByteOf(pm[x], i) : w;
        c[i] = (ByteOf(pa[x], i) * wi + ByteOf(pb[x], i) * (256 - wi)) >> 8;
      }
      po[x] = MakePixel(c[0], c[1], c[2], ByteOf(po[x], 3));
    }
  }
}

void CopyBitmapKeyed(TBitmap* Dst, TBitmap* Src, int X, TColor Key, int Y) {
  PixelRows d, s;
  if (!d.Open(Dst) || !s.OpenToRead(Src)) return;
  // Deliberate: the key is the colour's RGB: a TColor's top byte is no alpha (system colours carry 0xFF there), and
  // keyed pictures hold their key with alpha 0.
  const std::uint32_t key = SwapRedBlue(std::uint32_t(Key) & 0xFFFFFF);
  // Clipped on both sides: a negative position skips the source pixels that fall outside.
  const int i0 = std::max(0, -X), j0 = std::max(0, -Y);
  const int i1 = std::min(s.width, d.width - X), j1 = std::min(s.height, d.height - Y);
  for (int j = j0; j < j1; ++j) {
    std::uint32_t* drow = d.Row(Y + j);
    const std::uint32_t* srow = s.Row(j);
    for (int i = i0; i < i1; ++i)
      if (srow[i] != key) drow[X + i] = srow[i] | 0xFF000000u;
  }
}

void BlendBitmapRectOverCache(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, bool UseParent,
                              const TCacheInfo& CacheInfo, TBitmap* Src) {
  PixelRows d, s, c;
  Run r;
  if (!d.Open(Dst) || !s.OpenToRead(Src) || !ClipRun(DstRect, SrcRect, d.width, d.height, s.width, s.height, r)) return;
  const bool ready = CacheInfo.Ready;
  const bool parent = ready && UseParent && c.OpenToRead(CacheInfo.Bmp);
  for (int j = 0; j < r.h; ++j) {
    std::uint32_t* drow = d.Row(r.dy + j) + r.dx;
    const std::uint32_t* srow = s.Row(r.sy + j) + r.sx;
    for (int i = 0; i < r.w; ++i) {
      const std::uint32_t sp = srow[i];
      std::uint32_t& dp = drow[i];
      if (ready && sp == kMagentaPixel) {
        const int px = CacheInfo.X + r.dx + i, py = CacheInfo.Y + r.dy + j;
        if (parent && c.Contains(px, py)) dp = (c.At(px, py) & 0xFFFFFF) | 0xFF000000u;
        continue;
      }
      const int a = ByteOf(sp, 3), da = ByteOf(dp, 3);
      dp = Mix3(sp, dp, a, 256 - a, a != 0 ? da + (((255 - da) * a) >> 8) : da);
    }
  }
}

// ---- Resampling --------------------------------------------------------------------------------------------------

namespace {

struct FilterDef {
  double (*value)(double);
  double support;
};

double BoxFilter(double x) { return x > -0.5 && x <= 0.5 ? 1.0 : 0.0; }
double TriangleFilter(double x) {
  x = std::fabs(x);
  return x < 1 ? 1 - x : 0;
}
double HermiteFilter(double x) {
  x = std::fabs(x);
  return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}
double BellFilter(double x) {
  x = std::fabs(x);
  if (x < 0.5) return 0.75 - x * x;
  if (x < 1.5) return (x - 1.5) * (x - 1.5) / 2;
  return 0;
}
double BSplineFilter(double x) {
  x = std::fabs(x);
  if (x < 1) return x * x * x / 2 - x * x + 2.0 / 3;
  if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
  return 0;
}
double SineFilter(double x) {
  x = std::fabs(x);
  if (x == 0) return 1;
  if (x >= 3) return 0;
  const double pi = std::numbers::pi;
  return std::sin(pi * x) * std::sin(x) / (pi * x * x);
}
double MitchellFilter(double x) {
  x = std::fabs(x);
  if (x < 1) return 7.0 / 6 * x * x * x - 2 * x * x + 8.0 / 9;
  if (x < 2) return -7.0 / 18 * x * x * x + 2 * x * x - 10.0 / 3 * x + 16.0 / 9;
  return 0;
}

constexpr FilterDef kFilters[] = {{BoxFilter, 0.51},  {TriangleFilter, 1}, {HermiteFilter, 1}, {BellFilter, 1.5},
                                  {BSplineFilter, 2}, {SineFilter, 3},     {MitchellFilter, 2}};

struct Contributor {
  int index;   // source index
  int weight;  // 16.16 fixed point, not normalised
};
// The contributors of each target, one run after the other (a window-wide stretch has thousands of targets: one
// list keeps their making to a few allocations).
struct ContributorList {
  std::vector<Contributor> all;
  std::vector<std::size_t> starts{0};  // target i's contributors are all[starts[i]] up to all[starts[i + 1]]
  std::size_t size() const { return starts.size() - 1; }
  std::span<const Contributor> operator[](std::size_t i) const {
    return {all.data() + starts[i], all.data() + starts[i + 1]};
  }
};

// The contributors of targets [first, first + count) of m (all of them by default), from index 0 of the list.
ContributorList MakeContributors(int n, int m, const FilterDef& f, int first = 0, int count = -1) {
  if (count < 0) count = m - first;
  ContributorList list;
  const double s = m < n ? double(m) / n : 1.0;
  const double hw = f.support / s;
  list.starts.reserve(std::size_t(count) + 1);
  list.all.reserve(std::size_t(count) * std::size_t(2 * std::ceil(hw) + 2));
  for (int i = first; i < first + count; ++i) {
    const double c = double(n) * i / m;
    for (int j = int(std::ceil(c + hw)); j >= int(std::floor(c - hw)); --j) {
      const double x = std::fabs(c - j) * s;
      if (x >= f.support) continue;
      const double u = f.value((c - j) * s);
      if (u == 0) continue;
      int k = j;
      if (k < 0)
        k = -k;
      else if (k >= n)
        k = 2 * n - 1 - k;
      if (k >= n) k = j + 2 * n - 1;
      k = std::clamp(k, 0, n - 1);  // a support wider than the image would otherwise still mirror outside it
      list.all.push_back({k, int(rtl::Round(u * s * 65536))});
    }
    list.starts.push_back(list.all.size());
  }
  return list;
}

// A 16.16 sum of weighted samples as a byte.
inline std::uint8_t ClampSum(int sum) { return std::uint8_t(sum < 0 ? 0 : (sum < 0xFF0001 ? sum >> 16 : 255)); }

// The terms of each target of the pass across as a window of `taps` neighbouring source pixels from first[target],
// every window as wide, the weights of the pixels a target does not take 0. A mirrored edge names a source twice:
// its weights are added into one. Integer sums in another order, with zeros added, are the same sums; the pass is
// then a short fixed loop per target over adjacent pixels, with no list to walk.
struct Windows {
  int taps = 0;
  std::vector<int> first;    // per target, the first source pixel of its window
  std::vector<int> weights;  // taps per target
};

Windows MakeWindows(const ContributorList& cs, int n) {
  Windows w;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    int lo = n, hi = -1;
    for (const Contributor& c : cs[i]) lo = std::min(lo, c.index), hi = std::max(hi, c.index);
    w.taps = std::max(w.taps, hi - lo + 1);
  }
  w.taps = std::clamp(w.taps, 1, n);  // every index lies in [0, n): a window of n holds any target's terms
  w.first.resize(cs.size());
  w.weights.assign(cs.size() * std::size_t(w.taps), 0);
  for (std::size_t i = 0; i < cs.size(); ++i) {
    int lo = n;
    for (const Contributor& c : cs[i]) lo = std::min(lo, c.index);
    const int first = std::min(lo, n - w.taps);  // moved back from the end: the window never leaves the row
    w.first[i] = first;
    for (const Contributor& c : cs[i]) w.weights[i * std::size_t(w.taps) + std::size_t(c.index - first)] += c.weight;
  }
  return w;
}

// One source row across to Count targets, Taps a constant the loop is unrolled for (0: w.taps, a loop). The four
// channels of a pixel are summed side by side, which the compiler makes one vector sum.
template <int Taps>
LTR_WIDE_PIXEL_LOOP void AcrossRow(const Windows& w, const std::uint8_t* row, std::uint32_t* out, std::size_t Count) {
  const int taps = Taps > 0 ? Taps : w.taps;
  const int* weight = w.weights.data();
  for (std::size_t x = 0; x < Count; ++x, weight += taps) {
    const std::uint8_t* p = row + 4 * std::size_t(w.first[x]);
    int sum[4] = {0, 0, 0, 0};
    for (int t = 0; t < taps; ++t)
      for (int c = 0; c < 4; ++c) sum[c] += weight[t] * p[4 * t + c];
    out[x] = std::uint32_t(ClampSum(sum[0])) | std::uint32_t(ClampSum(sum[1])) << 8 |
             std::uint32_t(ClampSum(sum[2])) << 16 | std::uint32_t(ClampSum(sum[3])) << 24;
  }
}

// One row of the pass down: the Count rows weighted into Bytes bytes, a block at a time so that the sums stay in
// registers.
LTR_WIDE_PIXEL_LOOP void DownRow(const Contributor* Terms, const std::uint8_t* const* Rows, std::size_t Count,
                                 std::uint8_t* Out, std::size_t Bytes) {
  constexpr std::size_t kBlock = 64;
  for (std::size_t i0 = 0; i0 < Bytes; i0 += kBlock) {
    int sum[kBlock] = {};
    const std::size_t n = std::min(kBlock, Bytes - i0);
    for (std::size_t t = 0; t < Count; ++t) {
      const int w = Terms[t].weight;
      const std::uint8_t* row = Rows[t] + i0;
      if (n == kBlock)
        for (std::size_t i = 0; i < kBlock; ++i) sum[i] += w * row[i];
      else
        for (std::size_t i = 0; i < n; ++i) sum[i] += w * row[i];
    }
    for (std::size_t i = 0; i < n; ++i) Out[i0 + i] = ClampSum(sum[i]);
  }
}

using AcrossRowFn = void (*)(const Windows&, const std::uint8_t*, std::uint32_t*, std::size_t);
// The filters take 1 to 7 pixels when enlarging and a few more when shrinking a little: those are unrolled.
AcrossRowFn AcrossRowFor(int Taps) {
  static constexpr AcrossRowFn kUnrolled[] = {AcrossRow<0>, AcrossRow<1>, AcrossRow<2>, AcrossRow<3>, AcrossRow<4>,
                                              AcrossRow<5>, AcrossRow<6>, AcrossRow<7>, AcrossRow<8>};
  return Taps < int(std::size(kUnrolled)) ? kUnrolled[Taps] : AcrossRow<0>;
}

}  // namespace

void SmoothStretchBitmap(TBitmap* Src, TBitmap* Dst, int NewWidth, int Filter, int NewHeight) {
  if (!Src || !Dst || NewWidth <= 0 || NewHeight <= 0 || Src->Width() < 2 || Src->Height() < 2) return;
  if (NewWidth == Src->Width() && NewHeight == Src->Height()) {
    if (Dst != Src) Dst->Assign(Src);
    return;
  }
  SmoothStretch(Src, NewWidth, Filter, NewHeight).Rows(Dst, 0, NewHeight);
}

// The pass across, made once: every source row resampled to the distinct target columns.
struct SmoothStretch::Across {
  int srcHeight = 0, newWidth = 0, newHeight = 0, filter = 0;
  int width = 0;              // distinct target columns
  std::vector<int> columnOf;  // the distinct column of each target column; empty: each is its own
  // srcHeight rows of width pixels, each written whole by the pass across. At 192 pixels per inch a large
  // picture's are tens of megabytes: a bitmap's storage comes unfilled and has its pages made present at once
  // (or is taken over from a bitmap gone before), where a plain buffer would take a page fault on each page.
  std::unique_ptr<TBitmap> work;
  PixelRows rows;
  std::vector<int> runStart;  // the first of the equal work rows each one belongs to
  const std::uint32_t* Row(int y) const { return rows.Row(y); }
};

namespace {

// Weights onto the same row or column (run[index] the first of those equal to it) are added first: the same
// integer sums.
void MergeTerms(std::span<const Contributor> cs, const std::vector<int>& run, std::vector<Contributor>& out) {
  out.clear();
  for (const Contributor& c : cs) {
    const int k = run[std::size_t(c.index)];
    auto t = std::find_if(out.begin(), out.end(), [&](const Contributor& e) { return e.index == k; });
    if (t != out.end())
      t->weight += c.weight;
    else
      out.push_back({k, c.weight});
  }
}

}  // namespace

SmoothStretch::SmoothStretch(TBitmap* Src, int NewWidth, int Filter, int NewHeight) {
  if (!Src || NewWidth <= 0 || NewHeight <= 0 || Src->Width() < 2 || Src->Height() < 2) return;
  PixelRows s;
  if (!s.Open(Src)) return;
  auto a = std::make_unique<Across>();
  a->srcHeight = s.height, a->newWidth = NewWidth, a->newHeight = NewHeight, a->filter = std::clamp(Filter, 0, 6);
  const ContributorList cx = MakeContributors(s.width, NewWidth, kFilters[a->filter]);
  // Target columns made of the same source columns with the same weights are the same column: a source column
  // equal to the one before it counts as that one, and each distinct column is resampled once. A flat piece, or
  // one shaded from top to bottom only, stretched to a window's width is a handful of distinct columns, then
  // copies; a piece whose columns all differ keeps one column per target column.
  std::vector<int> colRun(std::size_t(s.width));
  bool runs = false;
  for (int x = 0; x < s.width; ++x) {
    bool same = x > 0;
    for (int y = 0; y < s.height && same; ++y) same = s.At(x, y) == s.At(x - 1, y);
    colRun[std::size_t(x)] = same ? colRun[std::size_t(x) - 1] : x;
    runs = runs || same;
  }
  ContributorList columns;
  if (runs) {
    std::map<std::vector<std::pair<int, int>>, int> seen;
    std::vector<Contributor> terms;
    std::vector<std::pair<int, int>> key;
    a->columnOf.resize(std::size_t(NewWidth));
    for (int x = 0; x < NewWidth; ++x) {
      MergeTerms(cx[std::size_t(x)], colRun, terms);
      key.clear();
      for (const Contributor& c : terms) key.emplace_back(c.index, c.weight);
      std::sort(key.begin(), key.end());
      const auto [it, added] = seen.try_emplace(key, int(columns.size()));
      if (added) {
        columns.all.insert(columns.all.end(), terms.begin(), terms.end());
        columns.starts.push_back(columns.all.size());
      }
      a->columnOf[std::size_t(x)] = it->second;
    }
  }
  const ContributorList& cu = runs ? columns : cx;
  a->width = int(cu.size());
  const std::size_t rowPixels = std::size_t(a->width);
  a->work.reset(NewBitmap32ToPaintWhole(a->width, s.height));
  if (!a->rows.Open(a->work.get()) || a->rows.height != s.height) throw std::bad_alloc();
  a->runStart.resize(std::size_t(s.height));
  const Windows windows = MakeWindows(cu, s.width);
  const AcrossRowFn across = AcrossRowFor(windows.taps);
  for (int y = 0; y < s.height; ++y) {
    std::uint32_t* out = a->rows.Row(y);
    const std::uint32_t* last = y > 0 ? a->rows.Row(y - 1) : nullptr;
    // A source row like the last gives the same work row, and one equal work row stands for the run down.
    if (last && std::memcmp(s.Row(y), s.Row(y - 1), std::size_t(s.width) * 4) == 0)
      std::copy_n(last, rowPixels, out);
    else
      across(windows, reinterpret_cast<const std::uint8_t*>(s.Row(y)), out, rowPixels);
    a->runStart[std::size_t(y)] = last && std::equal(out, out + rowPixels, last) ? a->runStart[std::size_t(y) - 1] : y;
  }
  across_ = std::move(a);
}

SmoothStretch::~SmoothStretch() = default;

void SmoothStretch::Rows(TBitmap* Dst, int FirstRow, int Rows) const {
  if (!across_ || !Dst) return;
  const Across& a = *across_;
  FirstRow = std::clamp(FirstRow, 0, a.newHeight);
  Rows = std::clamp(Rows, 0, a.newHeight - FirstRow);
  if (Rows == 0) return;
  const ContributorList cy = MakeContributors(a.srcHeight, a.newHeight, kFilters[a.filter], FirstRow, Rows);
  MakeBitmap32(Dst);
  Dst->SetSizeToPaintWhole(a.newWidth, Rows);  // each row is written below
  PixelRows d;
  if (!d.Open(Dst)) return;
  const std::size_t rowBytes = std::size_t(a.newWidth) * 4, workBytes = std::size_t(a.width) * 4;
  // Down the columns a row at a time: the sums of the pass across, taken over whole work rows. A run of equal work
  // rows (a flat or evenly shaded piece is nothing else) is one row whose weights are added first, which gives the
  // same sums; an output row made of the same rows and weights as the row above is that row again. No source row
  // weighing on a row gives zero sums.
  auto same = [](const Contributor& x, const Contributor& y) { return x.index == y.index && x.weight == y.weight; };
  std::vector<Contributor> terms, above;
  std::vector<const std::uint8_t*> rows;
  const bool expand = !a.columnOf.empty();
  std::vector<std::uint32_t> distinct(expand ? std::size_t(a.width) : 0), spreadDistinct;
  int spread = -1;  // the last row spread from its distinct columns
  for (int y = FirstRow; y < FirstRow + Rows; ++y) {
    MergeTerms(cy[std::size_t(y - FirstRow)], a.runStart, terms);
    std::uint32_t* out = d.Row(y - FirstRow);
    if (y > FirstRow && std::equal(terms.begin(), terms.end(), above.begin(), above.end(), same)) {
      std::memcpy(out, d.Row(y - FirstRow - 1), rowBytes);
      continue;
    }
    rows.clear();
    for (const Contributor& c : terms) rows.push_back(reinterpret_cast<const std::uint8_t*>(a.Row(c.index)));
    DownRow(terms.data(), rows.data(), terms.size(), reinterpret_cast<std::uint8_t*>(expand ? distinct.data() : out),
            workBytes);
    if (expand) {
      // Other weights often round to the same pixels (a flat piece is one colour down all its rows): distinct
      // columns like those of the last row spread make that row again, a copy instead of a pixel at a time.
      if (spread >= 0 && distinct == spreadDistinct) {
        std::memcpy(out, d.Row(spread - FirstRow), rowBytes);
      } else {
        for (int x = 0; x < a.newWidth; ++x) out[x] = distinct[std::size_t(a.columnOf[std::size_t(x)])];
        spread = y;
        spreadDistinct = distinct;
      }
    }
    above.swap(terms);
  }
}

}  // namespace skin

// ---- Nine-slice copy and drawing on a canvas ------------------------------------------------------------------------

namespace skin {

namespace {

// Fills the target block (x, y, w, h) with tiles tw x th taken at (sx, sy), cut at the right and bottom.
void TileBlock(win::HDC dst, int x, int y, int w, int h, win::HDC src, int sx, int sy, int tw, int th) {
  if (tw <= 0 || th <= 0) return;
  for (int ty = 0; ty < h; ty += th)
    for (int tx = 0; tx < w; tx += tw)
      win::BitBlt(dst, x + tx, y + ty, std::min(tw, w - tx), std::min(th, h - ty), src, sx, sy, win::SRCCOPY);
}

}  // namespace

void CopyBitmapNineSlice(TBitmap* Dst, TBitmap* Src, const TRect& D, bool PaintCentre, bool StretchCentre,
                         const TRect& SideModes, const TRect& Inner, const TRect& Outer, const TRect& S) {
  if (!Dst || !Src || Dst->Empty() || Src->Empty()) return;
  win::HDC dc = Dst->Canvas()->Handle(), sdc = Src->Canvas()->Handle();
  win::SetStretchBltMode(dc, win::HALFTONE);
  auto blt = [&](int x, int y, int w, int h, int sx, int sy) {
    if (w > 0 && h > 0) win::BitBlt(dc, x, y, w, h, sdc, sx, sy, win::SRCCOPY);
  };
  auto stretch = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
    if (w > 0 && h > 0 && sw > 0 && sh > 0) win::StretchBlt(dc, x, y, w, h, sdc, sx, sy, sw, sh, win::SRCCOPY);
  };
  const int mx = (D.left + D.right) / 2, my = (D.top + D.bottom) / 2;
  const int cl = std::min<int>(Outer.left, mx), ct = std::min<int>(Outer.top, my);
  const int cr = std::min<int>(D.right - mx, Outer.right), cb = std::min<int>(D.bottom - my, Outer.bottom);
  const int sl = std::min(Outer.left, Inner.left), st = std::min(Outer.top, Inner.top);
  const int sr = std::min(Outer.right, Inner.right), sb = std::min(Outer.bottom, Inner.bottom);
  // Corners: a block as wide as the corner and as high as the side, plus the narrower rest down to the corner.
  blt(D.left, D.top, cl, st, S.left, S.top);
  if (st != Outer.top) blt(D.left, D.top + st, sl, ct - st, S.left, S.top + st);
  blt(D.left, D.bottom - sb, cl, sb, S.left, S.bottom - sb);
  if (sb != Outer.bottom) blt(D.left, D.bottom - cb, sl, cb - sb, S.left, S.bottom - cb);
  blt(D.right - cr, D.top, cr, st, S.right - cr, S.top);
  if (st != Outer.top) blt(D.right - sr, D.top + st, sr, ct - st, S.right - sr, S.top + st);
  blt(D.right - cr, D.bottom - sb, cr, sb, S.right - cr, S.bottom - sb);
  if (sb != Outer.bottom) blt(D.right - sr, D.bottom - cb, sr, cb - sb, S.right - sr, S.bottom - cb);

  const int sw = S.right - S.left, sh = S.bottom - S.top;
  const int cw = std::max<int>(0, sw - Outer.left - Outer.right), ch = std::max<int>(0, sh - Outer.top - Outer.bottom);
  const int tw = D.right - cr - (D.left + cl), th = D.bottom - cb - (D.top + ct);  // target length between corners
  const int srcW = sw - cl - Outer.right, srcH = sh - ct - Outer.bottom;           // source length between them
  if (ch > 0) {
    if (SideModes.left & 1)
      stretch(D.left, D.top + ct, sl, th, S.left, S.top + ct, sl, srcH);
    else
      TileBlock(dc, D.left, D.top + ct, sl, th, sdc, S.left, S.top + ct, sl, ch);
    if (SideModes.right & 1)
      stretch(D.right - sr, D.top + ct, sr, th, S.right - sr, S.top + ct, sr, srcH);
    else
      TileBlock(dc, D.right - sr, D.top + ct, sr, th, sdc, S.right - sr, S.top + ct, sr, ch);
  }
  if (cw > 0) {
    if (SideModes.top & 1)
      stretch(D.left + cl, D.top, tw, st, S.left + cl, S.top, srcW, st);
    else
      TileBlock(dc, D.left + cl, D.top, tw, st, sdc, S.left + cl, S.top, cw, st);
    if (SideModes.bottom & 1)
      stretch(D.left + cl, D.bottom - sb, tw, sb, S.left + cl, S.bottom - sb, srcW, sb);
    else
      TileBlock(dc, D.left + cl, D.bottom - sb, tw, sb, sdc, S.left + cl, S.bottom - sb, cw, sb);
  }
  if (!PaintCentre) return;
  if (StretchCentre)
    stretch(D.left + cl, D.top + ct, tw, th, S.left + cl, S.top + ct, srcW, srcH);
  else if (cw != 0 && ch != 0)
    TileBlock(dc, D.left + cl, D.top + ct, tw, th, sdc, S.left + cl, S.top + ct, cw, ch);
}

void DrawBitmapOnCanvas(TCanvas* Canvas, TBitmap* Bitmap, const TRect& Rect, bool Reflection) {
  if (!Canvas || !Bitmap || Bitmap->Empty()) return;
  if (Bitmap->PixelFormat() != TPixelFormat::pf32bit) {
    Canvas->StretchDraw(Rect, Bitmap);
    return;
  }
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (w <= 0 || h <= 0) return;
  const bool same = w == Bitmap->Width() && h == Bitmap->Height();
  const int workH = h + (Reflection && same ? h / 2 : 0);
  std::unique_ptr<TBitmap> work(NewBitmap32(w, workH));
  win::HDC wdc = work->Canvas()->Handle();
  win::BitBlt(wdc, 0, 0, w, workH, Canvas->Handle(), Rect.left, Rect.top, win::SRCCOPY);
  const TRect full{0, 0, w, h};
  if (same) {
    BlendImageRect(full, full, work.get(), Reflection, 0, forms::clNone, false, acEmptyCacheInfo, Bitmap);
  } else {
    // The platform's halftone stretch averages all four channels, so the alpha comes along with the colour.
    std::unique_ptr<TBitmap> sized(NewBitmap32(w, h));
    win::HDC sdc = sized->Canvas()->Handle();
    win::SetStretchBltMode(sdc, win::HALFTONE);
    win::StretchBlt(sdc, 0, 0, w, h, Bitmap->Canvas()->Handle(), 0, 0, Bitmap->Width(), Bitmap->Height(), win::SRCCOPY);
    BlendImageRect(full, full, work.get(), false, 0, forms::clNone, false, acEmptyCacheInfo, sized.get());
  }
  win::BitBlt(Canvas->Handle(), Rect.left, Rect.top, w, workH, wdc, 0, 0, win::SRCCOPY);
}

}  // namespace skin
