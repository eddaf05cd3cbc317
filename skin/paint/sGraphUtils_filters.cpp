// Colour arithmetic on single values and the per-pixel colour filters over whole bitmaps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

// ---- Colour arithmetic -----------------------------------------------------------------------------------------

std::uint32_t SwapRedBlue(std::uint32_t Value) {
  return (Value & 0xFF) << 16 | (Value & 0xFF00FF00u) | ((Value >> 16) & 0xFF);
}

std::uint32_t MixColorsWeighted(std::uint32_t C1, std::uint32_t C2, std::uint8_t W) {
  std::uint32_t r = C1 & 0xFF000000u;
  for (int i = 0; i < 3; ++i) r |= std::uint32_t((ByteOf(C1, i) * W + ByteOf(C2, i) * (255 - W)) >> 8) << (8 * i);
  return r;
}

std::uint32_t AverageColorsRGB(std::uint32_t C1, std::uint32_t C2) {
  auto avg = [&](int i) { return (ByteOf(C1, i) * 127 + ByteOf(C2, i) * 129) >> 8; };
  return MakePixel(avg(2), avg(1), avg(0), 0);
}

std::uint32_t AdjustColorBrightness(std::uint32_t Value, int Amount) {
  if (Amount == 0) return Value;
  int c[3];
  for (int i = 0; i < 3; ++i) {
    const int v = ByteOf(Value, i);
    c[i] = Amount > 0 ? std::min(255, v + ((v * Amount) >> 8)) : std::max(0, v - ((v * -Amount) >> 8));
  }
  return MakePixel(c[0], c[1], c[2], ByteOf(Value, 3));
}

std::uint32_t SaturateColor(int Amount, std::uint32_t Value) {
  if (Amount == 0) return Value;
  const int l = int(rtl::Round(0.299 * ByteOf(Value, 2) + 0.587 * ByteOf(Value, 1) + 0.114 * ByteOf(Value, 0)));
  int c[3];
  for (int i = 0; i < 3; ++i) c[i] = std::clamp((255 + Amount) * ByteOf(Value, i) - Amount * l, 0, 65535) >> 8;
  return MakePixel(c[0], c[1], c[2], ByteOf(Value, 3));
}

std::uint32_t AdjustColorSaturation(std::uint32_t Value, int Amount) { return SaturateColor(Amount, Value); }

int SaturationAmount(int Percent) {
  return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{Percent} * 255 / 100, -255, 255));
}

std::uint32_t RotateHue(int Angle, std::uint32_t Value) {
  const int r = ByteOf(Value, 2), g = ByteOf(Value, 1), b = ByteOf(Value, 0);
  const int v = std::max({r, g, b}), d = v - std::min({r, g, b});
  const double s = v == 0 ? 0.0 : double(d) / v;
  if (s == 0) return (Value & 0xFF00FFFFu) | std::uint32_t(v) << 16;
  double h = r == v ? 60.0 * (g - b) / d : (g == v ? 120 + 60.0 * (b - r) / d : 240 + 60.0 * (r - g) / d);
  if (h < 0) h += 360;
  const int hh = int(std::trunc(Angle + h)) % 360;  // a negative angle may leave a negative hue
  const int k = int(std::trunc(hh / 60.0));
  const double t = hh / 60.0 - k;
  auto lim = [](double x) { return std::clamp(x, 0.0, 255.0); };
  const double V = v, p = lim(V * (1 - s)), q = lim(V * (1 - t * s)), u = lim(V * (1 - (1 - t) * s));
  double R, G, B;
  // Laid out by hand: one sector of the hue circle a line.
  // clang-format off
  switch (k) {
    case 0: R = V; G = u; B = p; break;
    case 1: R = q; G = V; B = p; break;
    case 2: R = p; G = V; B = u; break;
    case 3: R = p; G = q; B = V; break;
    case 4: R = u; G = p; B = V; break;
    default: R = V; G = p; B = q; break;
  }
  // clang-format on
  return MakePixel(int(B), int(G), int(R), ByteOf(Value, 3));
}

TColor ShiftColorHue(int Angle, TColor Color) {
  if (Angle == 0) return Color;
  return TColor(SwapRedBlue(RotateHue(Angle, SwapRedBlue(std::uint32_t(Color)))));
}

std::uint32_t ApplyToneColor(std::uint32_t Value, std::uint32_t Tone) {
  const int f = std::max({ByteOf(Value, 0), ByteOf(Value, 1), ByteOf(Value, 2)});
  return MakePixel((ByteOf(Tone, 2) * f) >> 8, (ByteOf(Tone, 1) * f) >> 8, (ByteOf(Tone, 0) * f) >> 8,
                   ByteOf(Value, 3));
}

// ---- Bitmap filters --------------------------------------------------------------------------------------------

namespace {

// The pixel value of a TColor (system colours resolved), alpha 0.
std::uint32_t PixelOfColor(TColor Color) { return SwapRedBlue(forms::ColorToRGB(Color) & 0xFFFFFF); }

template <class F>
void ForEachPixel(const PixelRows& p, F f) {
  for (int y = 0; y < p.height; ++y) {
    std::uint32_t* row = p.Row(y);
    for (int x = 0; x < p.width; ++x) f(row[x]);
  }
}

// The hue filter's memory of the colours it has turned. RotateHue is the one floating-point filter, about a
// hundred times the cost of a table look-up, while a skin's bitmaps hold few distinct colours (some hundreds
// among hundreds of thousands of pixels). Its result's colour depends only on the pixel's colour and the angle,
// and the alpha byte passes through, so a colour turned once for an angle is looked up afterwards. Direct-mapped:
// a colliding colour replaces the one in its slot.
class HueMemo {
 public:
  std::uint32_t Rotate(int Angle, std::uint32_t Pixel) {
    if (Angle != angle_) {
      for (Slot& s : slots_) s.colour = kEmpty;
      angle_ = Angle;
    }
    const std::uint32_t colour = Pixel & 0xFFFFFF;
    Slot& s = slots_[(colour * 2654435761u) >> (32 - kBits)];
    if (s.colour != colour) s = {colour, RotateHue(Angle, colour)};
    return s.turned | (Pixel & 0xFF000000u);
  }

 private:
  static constexpr int kBits = 12;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // no colour has a top byte
  struct Slot {
    std::uint32_t colour = kEmpty, turned = 0;
  };
  int angle_ = 0;
  Slot slots_[1 << kBits];
};

std::uint32_t Gray(std::uint32_t p) {
  const int l = int(rtl::Round(0.299 * ByteOf(p, 2) + 0.587 * ByteOf(p, 1) + 0.114 * ByteOf(p, 0)));
  return MakePixel(l, l, l, ByteOf(p, 3));
}

}  // namespace

void FilterBitmapPixels(TBitmap* Bitmap, TPixelProc PixelProc, int Param, TColor Key) {
  PixelRows p;
  if (!PixelProc || !p.Open(Bitmap)) return;
  const bool keyed = Key != forms::clNone;
  const std::uint32_t key = SwapRedBlue(std::uint32_t(Key));
  ForEachPixel(p, [&](std::uint32_t& px) {
    if (!keyed || px != key) PixelProc(px, Param);
  });
}

void BrightnessPixelFilter(std::uint32_t& Pixel, int Param) { Pixel = AdjustColorBrightness(Pixel, Param); }
void SaturationPixelFilter(std::uint32_t& Pixel, int Param) { Pixel = SaturateColor(Param, Pixel); }
void HuePixelFilter(std::uint32_t& Pixel, int Param) {
  thread_local std::unique_ptr<HueMemo> memo;  // made by the threads that turn hues only
  if (!memo) memo = std::make_unique<HueMemo>();
  Pixel = memo->Rotate(Param, Pixel);
}
void TonePixelFilter(std::uint32_t& Pixel, int Param) { Pixel = ApplyToneColor(Pixel, std::uint32_t(Param)); }
void OpaquePixelFilter(std::uint32_t& Pixel, int) { Pixel |= 0xFF000000u; }

void GrayscaleBitmap(TBitmap* Bitmap) {
  PixelRows p;
  if (p.Open(Bitmap)) ForEachPixel(p, [](std::uint32_t& px) { px = Gray(px); });
}

void GrayscaleBitmapKeyed(TBitmap* Bitmap, std::uint32_t Key) {
  PixelRows p;
  if (p.Open(Bitmap))
    ForEachPixel(p, [Key](std::uint32_t& px) {
      if (px != Key) px = Gray(px);
    });
}

void BlendBitmapWithColor(TBitmap* Bitmap, std::uint8_t W, TColor Color) {
  PixelRows p;
  if (!p.Open(Bitmap)) return;
  const std::uint32_t c = PixelOfColor(Color);
  ForEachPixel(p, [&](std::uint32_t& px) {
    if (px != kMagentaPixel) px = MixColorsWeighted(px, c, W);
  });
}

void TintByMask(TBitmap* Bitmap, TBitmap* Mask, TColor Color) {
  PixelRows p, m;
  if (!p.Open(Bitmap) || !m.Open(Mask) || p.width != m.width || p.height != m.height) return;
  const std::uint32_t c = PixelOfColor(Color);
  for (int y = 0; y < p.height; ++y) {
    std::uint32_t *row = p.Row(y), *mrow = m.Row(y);
    for (int x = 0; x < p.width; ++x) {
      int ch[3];
      for (int i = 0; i < 3; ++i) {
        const int k = ByteOf(mrow[x], i);
        ch[i] = (ByteOf(row[x], i) * k + ByteOf(c, i) * (256 - k)) >> 8;
      }
      row[x] = MakePixel(ch[0], ch[1], ch[2], ByteOf(row[x], 3));
    }
  }
}

void TintRectRounded(TBitmap* Bitmap, const TRect& Rect, int Percent, int Radius, int EdgeWidth, TColor Color) {
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (!Bitmap || w <= 0 || h <= 0) return;
  std::unique_ptr<TBitmap> copy(NewBitmap32(w, h)), mask(NewBitmap32(w, h));
  if (copy->Empty() || mask->Empty()) return;
  win::BitBlt(copy->Canvas()->Handle(), 0, 0, w, h, Bitmap->Canvas()->Handle(), Rect.left, Rect.top, win::SRCCOPY);
  const int e = std::min({w / 2, h / 2, EdgeWidth}), r = std::min({w / 2, h / 2, Radius});
  const int v = Percent * 255 / 100;
  win::HDC dc = mask->Canvas()->Handle();
  win::HGDIOBJ oldPen = win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
  auto round = [&](int i, int corner, int grey) {
    win::HBRUSH brush = win::CreateSolidBrush(win::RGB(grey, grey, grey));
    win::HGDIOBJ old = win::SelectObject(dc, brush);
    win::RoundRect(dc, i, i, w - i, h - i, corner, corner);
    win::SelectObject(dc, old);
    win::DeleteObject(brush);
  };
  for (int i = 0; i <= e; ++i)
    round(i, r, i == 0 ? 255 : std::clamp(v + int(rtl::Round(double(255 - v) / (e + 1) * (e + 1 - i))), 0, 255));
  round(e, e, std::clamp(v, 0, 255));
  win::SelectObject(dc, oldPen);
  TintByMask(copy.get(), mask.get(), Color);
  win::BitBlt(Bitmap->Canvas()->Handle(), Rect.left, Rect.top, w, h, copy->Canvas()->Handle(), 0, 0, win::SRCCOPY);
}

void ColorizeByBrightness(TBitmap* Dst, TBitmap* Src, const TPoint& Point, TColor Color1, TColor Color2) {
  if (!Dst || !Src) return;
  const bool src32 = Src->PixelFormat() == forms::TPixelFormat::pf32bit;
  std::unique_ptr<TBitmap> converted;
  if (!src32) {  // read other depths through a 32-bit copy
    converted.reset(NewBitmap32(0, 0));
    CopyBitmap(converted.get(), Src);
    MakeBitmap32(converted.get());
  }
  PixelRows d, s;
  if (!d.Open(Dst) || !s.Open(src32 ? Src : converted.get())) return;
  const int x0 = std::max<int>(0, Point.x), y0 = std::max<int>(0, Point.y);
  const int w = std::min(s.width, d.width - x0), h = std::min(s.height, d.height - y0);
  const std::uint32_t c2 = PixelOfColor(Color2), c1 = Color1 == forms::clNone ? 0 : PixelOfColor(Color1);
  for (int j = 0; j < h; ++j) {
    std::uint32_t* drow = d.Row(y0 + j) + x0;
    const std::uint32_t* srow = s.Row(j);
    for (int i = 0; i < w; ++i) {
      const std::uint32_t sp = srow[i];
      const int dark = 255 - (ByteOf(sp, 2) + ByteOf(sp, 0) + 2 * ByteOf(sp, 1)) / 4;
      int ch[3];
      for (int k = 0; k < 3; ++k) {
        const int to = ByteOf(c2, k), c = ByteOf(drow[i], k);
        if (Color1 != forms::clNone)
          ch[k] = ((to - ByteOf(c1, k)) * dark + ByteOf(c1, k) * 256) >> 8;
        else
          ch[k] = ((to - c) * (src32 ? ByteOf(sp, 3) : dark) + c * 256) >> 8;
      }
      drow[i] = MakePixel(ch[0], ch[1], ch[2], ByteOf(drow[i], 3));
    }
  }
}

}  // namespace skin
