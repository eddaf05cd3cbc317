#include "skin/paint/Gradients.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/acgpUtils.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

TGradientFillProc GradientFillProc = nullptr;

namespace {

win::HMODULE gMsImg = nullptr;

// The TColor of a point with its alpha byte as it is stored.
TColor PointColor(const TsGradPoint& P) { return TColor(P.Color.I); }
bool UsesAlpha(const TsGradPoint& P) { return (P.Mode & gmUseAlpha) != 0; }

// A gradient text split at ";" into numbers; false when a field is not a number. Deliberate: such a text gives no
// points, so its state is painted in its colour, rather than raising the conversion error that would refuse the whole
// skin: skins in use load with such texts today, and a gradient is only a colour ramp, where a field misread can do no
// harm beyond the look of that one state.
bool ReadFields(const String& Text, std::size_t Count, std::vector<int>& Out) {
  Out.clear();
  std::size_t start = 0;
  while (Out.size() < Count) {
    const std::size_t end = Text.find(u';', start);
    int v = 0;
    if (!rtl::TryStrToInt(Text.substr(start, end == String::npos ? String::npos : end - start), v)) return false;
    Out.push_back(v);
    if (end == String::npos) break;
    start = end + 1;
  }
  return Out.size() == Count;
}

std::size_t FieldCount(const String& Text) { return std::size_t(std::count(Text.begin(), Text.end(), u';')) + 1; }

int ClampPercent(int V) { return std::clamp(V, 0, 100); }

// Interpolates the three colour channels of two points over Steps steps.
struct Ramp {
  double c[3], d[3];
  // The colours are taken by value: the points are packed records.
  Ramp(TsColor From, TsColor To, int Steps) {
    const int f[3] = {From.B, From.G, From.R}, t[3] = {To.B, To.G, To.R};
    for (int k = 0; k < 3; ++k) {
      c[k] = f[k];
      d[k] = Steps > 0 ? double(t[k] - f[k]) / Steps : 0;
    }
  }
  // The current value as an opaque pixel, then one step on.
  std::uint32_t Next() {
    const std::uint32_t p =
        MakePixel(int(std::nearbyint(c[0])), int(std::nearbyint(c[1])), int(std::nearbyint(c[2])), 255);
    for (int k = 0; k < 3; ++k) c[k] += d[k];
    return p;
  }
};

// R cut to the bitmap; false when nothing is left.
bool ClipToBitmap(const PixelRows& P, const TRect& R, TRect& Out) {
  Out = TRect{std::max<int>(R.left, 0), std::max<int>(R.top, 0), std::min<int>(R.right, P.width),
              std::min<int>(R.bottom, P.height)};
  return Out.left < Out.right && Out.top < Out.bottom;
}

// The row ranges [start, end) of the vertical segments between consecutive points; the last one reaches Bottom.
template <class F>
void ForEachRowSegment(const TsGradArray& Points, const TRect& R, F f) {
  const int height = R.bottom - R.top;
  int start = R.top;
  for (std::size_t i = 1; i < Points.size(); ++i) {
    const int rows = (Points[i].Percent - Points[i - 1].Percent) * height / 100;
    const int end = i + 1 == Points.size() ? int(R.bottom) : std::min<int>(start + rows, R.bottom);
    if (end > start) f(i, start, end);
    start = std::max(start, end);
  }
}

// The inclusive column ranges of the horizontal segments. Deliberate: the last one reaches the last column of R (not
// the column after it, which lies outside the rectangle asked for).
template <class F>
void ForEachColumnSegment(const TsGradArray& Points, const TRect& R, F f) {
  const int width = R.right - R.left, last = R.right - 1;
  int start = R.left;
  double boundary = R.left;
  for (std::size_t i = 1; i < Points.size(); ++i) {
    boundary = std::nearbyint(boundary + double(Points[i].Percent - Points[i - 1].Percent) * width / 100);
    const int end = i + 1 == Points.size() ? last : std::min(int(boundary), last);
    if (end >= start) f(i, start, end);
    start = std::max(start, end + 1);
  }
}

void PaintCorners(TBitmap* Bmp, const TRect& R, const TsGradArray& Points) {
  const win::HDC dc = Bmp->Canvas()->Handle();
  if (Points[0].Mode & gmArrayAlpha) {
    const std::array<TPoint, 4> corners{TPoint{R.left, R.top}, TPoint{R.right, R.top}, TPoint{R.right, R.bottom},
                                        TPoint{R.left, R.bottom}};
    const std::array<TColor, 4> surround{PointColor(Points[0]), PointColor(Points[2]), PointColor(Points[3]),
                                         PointColor(Points[4])};
    PaintPathGradient(dc, corners, surround, PointColor(Points[1]), float(R.bottom - R.top), float(R.right - R.left),
                      float(R.top), float(R.left));
    return;
  }
  if (!GradientFillProc) return;
  auto vertex = [&](int x, int y, const TsGradPoint& p) {
    return win::TRIVERTEX{
        x, y, win::USHORT(p.Color.R << 8), win::USHORT(p.Color.G << 8), win::USHORT(p.Color.B << 8), 0xFF00};
  };
  const win::TRIVERTEX v[5] = {
      vertex(R.left, R.top, Points[0]), vertex((R.left + R.right) / 2, (R.top + R.bottom) / 2, Points[1]),
      vertex(R.right, R.top, Points[2]), vertex(R.right, R.bottom, Points[3]), vertex(R.left, R.bottom, Points[4])};
  const win::GRADIENT_TRIANGLE t[4] = {{0, 1, 2}, {1, 2, 3}, {0, 1, 4}, {4, 1, 3}};
  GradientFillProc(dc, v, 5, t, 4, win::GRADIENT_FILL_TRIANGLE);
}

}  // namespace

void StartGradients() {
  if (!gMsImg) gMsImg = win::LoadLibraryW(u"msimg32.dll");
  GradientFillProc =
      gMsImg ? reinterpret_cast<TGradientFillProc>(win::GetProcAddress(gMsImg, "GradientFill")) : nullptr;
}

void StopGradients() {
  GradientFillProc = nullptr;
  if (gMsImg) win::FreeLibrary(gMsImg);
  gMsImg = nullptr;
}

void ParseGradArray(const String& Text, TsGradArray& Points) {
  Points.clear();
  if (Text.size() <= 4) return;
  std::vector<int> f;
  TsGradArray result;
  if (Text.back() == u'0') {
    // Colour; unused; share; mode; unused ("0" closes the text).
    const std::size_t count = FieldCount(Text) / 5;
    if (!ReadFields(Text, count * 5, f)) return;
    int sum = 0;
    for (std::size_t k = 0; k < count; ++k) {
      TsGradPoint p;
      p.Color.I = f[k * 5];
      p.Color.A = 255;
      p.Mode = f[k * 5 + 3] & ~gmUseAlpha;
      p.Percent = TPercent(std::min(100, sum));
      sum += ClampPercent(f[k * 5 + 2]);
      result.push_back(p);
    }
    if (!result.empty() && (result[0].Mode & gmKindMask) == gmCorners)
      while (result.size() < 5) result.push_back(result.back());
  } else {
    // Colour with alpha; percent; mode; ... and the point count as a letter ("A" one point).
    const int count = int(Text.back()) - 64;
    if (count < 1 || FieldCount(Text) < std::size_t(count) * 3 + 1 || !ReadFields(Text, std::size_t(count) * 3, f))
      return;
    for (int k = 0; k < count; ++k) {
      TsGradPoint p;
      p.Color.I = f[k * 3];
      p.Percent = TPercent(ClampPercent(f[k * 3 + 1]));
      p.Mode = f[k * 3 + 2];
      result.push_back(p);
    }
    if (std::any_of(result.begin(), result.end(), UsesAlpha)) result[0].Mode |= gmArrayAlpha;
  }
  for (std::size_t i = 0; i < result.size(); ++i) result[i].Index = std::uint16_t(i);
  if (!result.empty()) result.back().Percent = 100;
  Points = std::move(result);
}

void PaintGradArray(TBitmap* Bmp, const TRect& Rect, const TsGradArray& Points) {
  PixelRows p;
  TRect R;
  if (Points.empty() || !p.Open(Bmp) || !ClipToBitmap(p, Rect, R)) return;
  switch (Points[0].Mode & gmKindMask) {
    case gmVertical:
      ForEachRowSegment(Points, R, [&](std::size_t i, int start, int end) {
        const TsGradPoint &a = Points[i - 1], &b = Points[i];
        if (UsesAlpha(a) || UsesAlpha(b)) {
          // The line brush starts one row early so that the segment's first row is already past the first
          // colour; that row belongs to the segment before and is kept out.
          const win::HDC dc = Bmp->Canvas()->Handle();
          const int saved = win::SaveDC(dc);
          win::ExcludeClipRect(dc, R.left, start - 1, R.right, start);
          PaintLineGradientV(dc, PointColor(a), PointColor(b), float(end - start + 1), float(R.right - R.left),
                             float(start - 1), float(R.left));
          win::RestoreDC(dc, saved);
          return;
        }
        Ramp ramp(a.Color, b.Color, end - start);
        for (int y = start; y < end; ++y) FillIntegers(p.Row(y) + R.left, R.right - R.left, int(ramp.Next()));
      });
      break;
    case gmHorizontal: {
      ForEachColumnSegment(Points, R, [&](std::size_t i, int start, int end) {
        const TsGradPoint &a = Points[i - 1], &b = Points[i];
        const int columns = end - start + 1;
        if (UsesAlpha(a) || UsesAlpha(b)) {
          const win::HDC dc = Bmp->Canvas()->Handle();
          const int saved = win::SaveDC(dc);
          win::ExcludeClipRect(dc, start - 1, R.top, start, R.bottom);
          PaintLineGradientH(dc, PointColor(a), PointColor(b), float(R.bottom - R.top), float(columns + 1),
                             float(R.top), float(start - 1));
          win::RestoreDC(dc, saved);
          return;
        }
        Ramp ramp(a.Color, b.Color, columns);
        std::uint32_t* row = p.Row(R.top);
        for (int x = start; x <= end; ++x) row[x] = ramp.Next();
        for (int y = R.top + 1; y < R.bottom; ++y) std::copy(row + start, row + end + 1, p.Row(y) + start);
      });
      break;
    }
    case gmCorners:
      if (Points.size() >= 5) PaintCorners(Bmp, R, Points);
      break;
    default: break;
  }
}

void PaintGradientOverTexture(TBitmap* Bmp, const TRect& Rect, const TsGradArray& Points, std::uint8_t Alpha,
                              std::uint8_t TextureShare, const TRect& TextureRect, TBitmap* TextureBmp) {
  PixelRows p, t;
  TRect R;
  if (Points.empty() || !p.Open(Bmp) || !t.Open(TextureBmp) || !ClipToBitmap(p, Rect, R)) return;
  const int kind = Points[0].Mode & gmKindMask;
  if (kind != gmVertical && kind != gmHorizontal) return;
  // The texture cell, cut to the texture bitmap.
  TRect cell = TextureRect;
  if (cell.right <= cell.left || cell.bottom <= cell.top) cell = TRect{0, 0, t.width, t.height};
  cell.left = std::clamp<int>(cell.left, 0, t.width);
  cell.top = std::clamp<int>(cell.top, 0, t.height);
  const int tw = std::min<int>(cell.right, t.width) - cell.left, th = std::min<int>(cell.bottom, t.height) - cell.top;
  if (tw <= 0 || th <= 0) return;
  const int share = TextureShare, keep = 256;
  auto mix = [&](std::uint32_t g, int x, int y) {
    const std::uint32_t tx = t.At(cell.left + x % tw, cell.top + y % th);
    int c[3];
    for (int k = 0; k < 3; ++k) c[k] = ((ByteOf(tx, k) - ByteOf(g, k)) * share + ByteOf(g, k) * keep) / 256;
    return MakePixel(c[0], c[1], c[2], Alpha);
  };
  if (kind == gmVertical) {
    ForEachRowSegment(Points, R, [&](std::size_t i, int start, int end) {
      Ramp ramp(Points[i - 1].Color, Points[i].Color, end - start);
      for (int y = start; y < end; ++y) {
        const std::uint32_t g = ramp.Next();
        std::uint32_t* row = p.Row(y);
        for (int x = R.left; x < R.right; ++x) row[x] = mix(g, x, y);
      }
    });
    return;
  }
  // Horizontal: the first row holds the ramp; a block of rows as high as the texture cell is mixed with the
  // texture, then repeated downwards.
  std::uint32_t* first = p.Row(R.top);
  ForEachColumnSegment(Points, R, [&](std::size_t i, int start, int end) {
    Ramp ramp(Points[i - 1].Color, Points[i].Color, end - start + 1);
    for (int x = start; x <= end; ++x) first[x] = ramp.Next();
  });
  const int block = std::min(th, int(R.bottom - R.top));
  for (int y = R.top + 1; y < R.top + block; ++y) {
    std::uint32_t* row = p.Row(y);
    for (int x = R.left; x < R.right; ++x) row[x] = mix(first[x], x, y);
  }
  for (int x = R.left; x < R.right; ++x) first[x] = mix(first[x], x, R.top);
  for (int y = R.top + block; y < R.bottom; ++y)
    std::copy(p.Row(y - block) + R.left, p.Row(y - block) + R.right, p.Row(y) + R.left);
}

TBitmap* CreateShadowBitmap(TColor Color, int Radius, int Offset, int Mode, int Blur, int ExtraWidth, int ExtraHeight) {
  Radius = std::max(Radius, 0);
  Offset = std::max(Offset, 0);
  ExtraWidth = std::max(ExtraWidth, 0);
  ExtraHeight = std::max(ExtraHeight, 0);
  const int width = 2 * Radius + ExtraWidth + 1, height = 2 * Radius + ExtraHeight + Offset + 1;
  TBitmap* bmp = NewBitmap32(width, height);
  PixelRows p;
  if (!p.Open(bmp)) return bmp;
  const std::uint32_t outside = Mode == 0 ? 0u : 0xFFFFFFFFu;
  for (int y = 0; y < height; ++y) std::fill(p.Row(y), p.Row(y) + width, outside);

  const int r = Radius, cy = Offset + Radius;
  const double inner = Blur > 0 ? Radius - Blur : 0;
  const double blur = Blur > 0 ? Blur : Radius;
  const std::uint32_t c = std::uint32_t(Color);
  const int ca = int(c >> 24), cr = int(c & 0xFF), cg = int((c >> 8) & 0xFF), cb = int((c >> 16) & 0xFF);
  for (int y = Offset; y <= cy; ++y) {
    std::uint32_t* row = p.Row(y);
    for (int x = 0; x <= r; ++x) {
      const double d = std::hypot(double(x - r), double(y - cy));
      std::uint32_t px = outside;
      if (d <= r) {
        if (Mode == 0) {
          // The weight passes 255 just outside the inner radius when Blur is set; it is held to a byte.
          const double w = d <= inner ? 255 : std::nearbyint((r + 1 - d) * (1 - (d - inner) / blur) / blur * 255);
          const int a = ca * std::clamp(int(w), 0, 255) / 256;
          px = MakePixel(cb * 255 * a / 65536, cg * 255 * a / 65536, cr * 255 * a / 65536, a);
        } else {
          const double i =
              d <= inner ? 255 : std::nearbyint((r + 1 - d) * ((1 - (d - inner) / (blur + 1)) * 255) / (blur + 1));
          const int ii = std::clamp(int(i), 0, 255);
          const int grey = (255 * (255 - ii) + ii * ca) / 256;
          px = MakePixel(grey, grey, grey, 255);
        }
      }
      row[x] = px;
      row[2 * r - x] = px;
    }
    std::copy(row, row + width, p.Row(2 * cy + ExtraHeight - y));
  }
  for (int y = cy + 1; y <= cy + ExtraHeight; ++y) std::copy(p.Row(cy), p.Row(cy) + width, p.Row(y));
  // The right half moves to the right edge and the centre column fills the gap.
  if (ExtraWidth > 0)
    for (int y = 0; y < height; ++y) {
      std::uint32_t* row = p.Row(y);
      std::copy_backward(row + r + 1, row + 2 * r + 1, row + width);
      std::fill(row + r + 1, row + r + 1 + ExtraWidth, row[r]);
    }
  return bmp;
}

void PaintSideShadow(TBitmap* Bmp, TColor Color, TacSide Side) {
  PixelRows p;
  if (!p.Open(Bmp)) return;
  for (int y = 0; y < p.height; ++y) FillIntegers(p.Row(y), p.width, 0x01000000);
  TsGradArray points(2);
  TsColor full, clear;
  full.C = Color;
  clear.C = Color;
  clear.A = 0;
  const bool fromStart = Side == TacSide::asLeft || Side == TacSide::asTop;
  const bool horizontal = Side == TacSide::asLeft || Side == TacSide::asRight;
  points[0] = TsGradPoint{0, horizontal ? 61 : 28, fromStart ? full : clear, 0};
  points[1] = TsGradPoint{1, horizontal ? 29 : 28, fromStart ? clear : full, 100};
  PaintGradArray(Bmp, TRect{0, 0, p.width, p.height}, points);
}

void FillIntegers(void* P, int N, int Value) {
  if (!P || N < 1) return;
  std::fill_n(static_cast<int*>(P), N, Value);
}

}  // namespace skin
