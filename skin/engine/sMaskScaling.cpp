// Pictures at another density: the pixels a record's picture takes there, the bounds on them, and the picture
// made.
#include "skin/engine/sMaskData.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/rtl/strings.h"
#include "skin/engine/sMaskInternal.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using namespace maskdata;

namespace maskdata {
TBitmap* CopyBlock(TBitmap* Src, int X, int Y, int W, int H) {
  TBitmap* out = NewBitmap32(W, H);
  PixelRows s, d;
  if (!s.Open(Src) || !d.Open(out)) return out;
  for (int y = 0; y < d.height; ++y) {
    std::uint32_t* row = d.Row(y);
    for (int x = 0; x < d.width; ++x) row[x] = s.Contains(X + x, Y + y) ? s.At(X + x, Y + y) : 0;
  }
  return out;
}

void PutBlock(TBitmap* Dst, TBitmap* Src, int X, int Y) {
  PixelRows s, d;
  if (!s.Open(Src) || !d.Open(Dst)) return;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (d.Contains(X + x, Y + y)) d.At(X + x, Y + y) = s.At(x, y);
}

TBitmap* Resampled(TBitmap* Src, int W, int H, int Filter) {
  // Every pixel of a 32-bit source's result is written below: its storage (tens of megabytes for a picture scaled
  // for a higher density) is not filled first.
  const bool written =
      W > 0 && H > 0 && Src->Width() > 0 && Src->Height() > 0 && Src->PixelFormat() == forms::TPixelFormat::pf32bit;
  std::unique_ptr<TBitmap> out(written ? NewBitmap32ToPaintWhole(W, H) : NewBitmap32(W, H));
  if (W <= 0 || H <= 0 || Src->Width() <= 0 || Src->Height() <= 0) return out.release();
  if (Src->Width() >= 2 && Src->Height() >= 2) {
    SmoothStretchBitmap(Src, out.get(), W, Filter, H);
    return out.release();
  }
  PixelRows s, d;
  if (!s.Open(Src) || !d.Open(out.get())) return out.release();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) d.At(x, y) = s.At(x * s.width / W, y * s.height / H);
  return out.release();
}
}  // namespace maskdata

TRect ClipToBitmap(const TRect& R, TBitmap* Bmp) {
  if (!Bmp) return TRect{};
  TRect c{std::max(0, int(R.left)), std::max(0, int(R.top)), std::min(int(R.right), Bmp->Width()),
          std::min(int(R.bottom), Bmp->Height())};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

namespace {
std::uint32_t KeyFillPixel(TColor KeyFill) { return SwapRedBlue(static_cast<std::uint32_t>(KeyFill)) & 0xFFFFFF; }
}  // namespace

namespace {
// What ScaleSkinImage makes of a record: the part of the source it takes, and the picture's size (empty when it
// makes none).
struct ScalePlan {
  TRect part;
  int count = 1, frameW = 0, halfH = 0;
  int width = 0, height = 0;
};

ScalePlan PlanScale(const TsMaskData& Mask, TBitmap* Source) {
  ScalePlan p;
  if (Mask.MulPPi == Mask.DivPPI || Mask.DivPPI <= 0 || Mask.MulPPi <= 0) return p;
  p.part = ClipToBitmap(Mask.R, Source);
  p.count = FrameDivisor(Mask.ImageCount);
  const int w = p.part.right - p.part.left, h = p.part.bottom - p.part.top;
  p.frameW = w / p.count;
  p.halfH = Mask.MaskType != 0 ? h / 2 : h;
  if (Mask.WL + Mask.WR == 2 || Mask.WT + Mask.WB == 2 || p.halfH < 3 || p.frameW < 3) return p;
  p.height = Mask.MaskType != 0 ? (h / 2) * Mask.MulPPi / Mask.DivPPI * 2 : h * Mask.MulPPi / Mask.DivPPI;
  p.width = Mask.MulPPi * p.frameW / Mask.DivPPI * p.count;
  return p;
}

// Src stretched to Width x Height into Dst's rows from Top on, a band of rows at a time, each band given to Band
// first: the stretched picture is never held whole beside Dst. Src of the same size is taken as it is (Band may
// change it).
void StretchInto(TBitmap* Dst, int Top, TBitmap* Src, int Width, int Height,
                 const std::function<void(PixelRows&)>& Band = {}) {
  if (Src->Width() == Width && Src->Height() == Height) {
    PixelRows s;
    if (Band && s.Open(Src)) Band(s);
    PutBlock(Dst, Src, 0, Top);
    return;
  }
  constexpr int kBandRows = 64;
  const SmoothStretch stretch(Src, Width, 6, Height);
  TBitmap band;
  for (int y = 0; y < Height; y += kBandRows) {
    stretch.Rows(&band, y, std::min(kBandRows, Height - y));
    PixelRows b;
    if (Band && b.Open(&band)) Band(b);
    PutBlock(Dst, &band, 0, Top + y);
  }
}
}  // namespace

std::uint64_t ScaledImagePixels(const TsMaskData& Mask, TBitmap* Master) {
  const ScalePlan p = PlanScale(Mask, Mask.Bmp ? Mask.Bmp : Master);
  return std::uint64_t(std::max(p.width, 0)) * std::uint64_t(std::max(p.height, 0));
}

std::uint64_t PixelBoundAt(std::uint64_t Bound, int PPI) {
  const std::uint64_t ppi = static_cast<std::uint64_t>(std::clamp(PPI, acScalePPI.front(), acScalePPI.back()));
  return Bound * ppi * ppi / (96 * 96);
}

namespace maskdata {
std::uint64_t RoomAt(int PPI, std::uint64_t Used) {
  const std::uint64_t bound = PixelBoundAt(kMaxSkinTotalPixels, PPI);
  return bound - std::min(Used, bound);
}
}  // namespace maskdata

std::optional<TacSkinFault> PictureFault(std::uint64_t Pixels, int PPI, std::uint64_t Used) {
  if (Pixels > PixelBoundAt(kMaxSkinImagePixels, PPI)) return TacSkinFault::sfImageTooLarge;
  if (Pixels > RoomAt(PPI, Used)) return TacSkinFault::sfTooManyPixels;
  return std::nullopt;
}

bool ScaleSkinImage(TsMaskData& Mask, TBitmap* Master, bool KeepColors, TColor KeyFill) {
  if (Mask.MulPPi == Mask.DivPPI || Mask.DivPPI <= 0 || Mask.MulPPi <= 0) return false;
  TBitmap* source = Mask.Bmp ? Mask.Bmp : Master;
  const ScalePlan plan = PlanScale(Mask, source);
  Mask.Height = plan.part.bottom - plan.part.top;
  Mask.Width = plan.part.right - plan.part.left;
  if (plan.width <= 0 || plan.height <= 0) return false;
  const int count = plan.count, frameW = plan.frameW, halfH = plan.halfH;
  Mask.R = plan.part;
  const std::uint32_t keyFill = KeyFillPixel(KeyFill);
  const bool keyed = (Mask.DrawMode & 16) == 0 && !KeepColors;

  // An image of the record's own taken whole is worked on where it is (it goes for the picture made of it); a part
  // of one, or a piece of the master, is copied out.
  const bool whole = Mask.Bmp && Mask.MaskType == 0 && Mask.R.left == 0 && Mask.R.top == 0 &&
                     Mask.Width == Mask.Bmp->Width() && halfH == Mask.Bmp->Height();
  std::unique_ptr<TBitmap> img(whole ? std::exchange(Mask.Bmp, nullptr)
                                     : CopyBlock(source, Mask.R.left, Mask.R.top, Mask.Width, halfH));
  std::unique_ptr<TBitmap> msk;
  if (Mask.MaskType != 0) {
    msk.reset(CopyBlock(source, Mask.R.left, Mask.R.top + halfH, Mask.Width, halfH));
    PixelRows pi, pm;
    if (pi.Open(img.get()) && pm.Open(msk.get())) {
      const TRect corners[4] = {{0, 0, Mask.WL, Mask.WT},
                                {0, halfH - Mask.WB, Mask.WL, halfH},
                                {frameW - Mask.WR, 0, frameW, Mask.WT},
                                {frameW - Mask.WR, halfH - Mask.WB, frameW, halfH}};
      for (const TRect& c : corners)
        for (int y = std::max(0, int(c.top)); y < std::min(int(c.bottom), halfH); ++y)
          for (int x = std::max(0, int(c.left)); x < std::min(int(c.right), pi.width); ++x) {
            std::uint32_t& p = pi.At(x, y);
            std::uint32_t& m = pm.At(x, y);
            if (p == acTransparentColor) {
              m = 0x00FFFFFF;
              p = keyFill;
            } else if (m == acTransparentColor) {
              m = 0x00FFFFFF;
            }
          }
    }
  } else if (keyed) {
    PixelRows pi;
    if (pi.Open(img.get()))
      for (int y = 0; y < pi.height; ++y)
        for (int x = 0; x < pi.width; ++x)
          if (pi.At(x, y) == acTransparentColor) pi.At(x, y) = keyFill;
  }
  // The parts are out: an image of the record's own goes before its larger picture is made.
  if (Mask.Bmp) {
    delete Mask.Bmp;
    Mask.Bmp = nullptr;
  }
  Mask.Width = plan.width;
  Mask.Height = plan.height;
  std::unique_ptr<TBitmap> result;
  if (Mask.MaskType != 0) {
    result.reset(NewBitmap32(Mask.Width, Mask.Height));
    const int h = Mask.Height / 2;
    StretchInto(result.get(), 0, img.get(), Mask.Width, h, [](PixelRows& Rows) {
      for (int y = 0; y < Rows.height; ++y)
        for (int x = 0; x < Rows.width; ++x)
          if (ByteOf(Rows.At(x, y), 3) < 100) Rows.At(x, y) = acTransparentColor;
    });
    img.reset();
    StretchInto(result.get(), h, msk.get(), Mask.Width, h);
  } else {
    result.reset(Resampled(img.get(), Mask.Width, Mask.Height, 6));
    img.reset();
    PixelRows pr;
    if (keyed && pr.Open(result.get()))
      for (int y = 0; y < pr.height; ++y)
        for (int x = 0; x < pr.width; ++x) {
          std::uint32_t& p = pr.At(x, y);
          p = ByteOf(p, 3) > 89 ? (p | 0xFF000000u) : acTransparentColor;
        }
  }
  Mask.Bmp = result.release();
  Mask.R = TRect{0, 0, Mask.Bmp->Width(), Mask.Bmp->Height()};
  Mask.Width = Mask.Width / count;
  if ((Mask.DrawMode & 16) == 0) Mask.Height = Mask.Height / HalfDivisor(Mask.MaskType);
  // A border wider than the frame would leave a negative opposite border; painters get 0 instead.
  Mask.WL = static_cast<rtl::SmallInt>(forms::MulDiv(Mask.WL, Mask.MulPPi, Mask.DivPPI));
  Mask.WT = static_cast<rtl::SmallInt>(forms::MulDiv(Mask.WT, Mask.MulPPi, Mask.DivPPI));
  Mask.WR = static_cast<rtl::SmallInt>(
      std::max(0, std::min(forms::MulDiv(Mask.WR, Mask.MulPPi, Mask.DivPPI), Mask.Width - Mask.WL - 1)));
  Mask.WB = static_cast<rtl::SmallInt>(
      std::max(0, std::min(forms::MulDiv(Mask.WB, Mask.MulPPi, Mask.DivPPI), Mask.Height - Mask.WT - 1)));
  return true;
}

}  // namespace skin
