#include "skin/paint/Arrows.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/rtl/strings.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/acgpUtils.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

int DefaultArrowSize = 5;
int DefaultArrowThickness = 2;

namespace {

struct SinCos {
  float Sin = 0, Cos = 0;
};
std::array<SinCos, 360> gSinCos{};

int TableIndex(int Angle) { return ((Angle % 360) + 360) % 360; }

bool IsLineStyle(TacArrowsStyle Style) {
  return Style == TacArrowsStyle::arsLines1 || Style == TacArrowsStyle::arsLines2;
}

// The down-pointing arrow in a new work bitmap. FillPixel is a pixel-order colour or clNone.
TBitmap* BuildArrowBitmap(TColor Color, std::uint32_t FillPixel, TacArrowsStyle Style, int Size, int Thickness,
                          int RectWidth) {
  const bool lines = IsLineStyle(Style);
  const int t = Thickness, a = t / 2, b = std::max(1, a);
  int h = (Style == TacArrowsStyle::arsSolid2 || Style == TacArrowsStyle::arsLines2) ? Size - Size / 2 : Size;
  int w = 2 * Size + (RectWidth % 2 != 0 ? 1 : 0);
  if (lines) {
    h += b + t;
    w += t;
  } else if (RectWidth % 2 != 0) {
    h += 1;
  }
  const int m = w % 2;
  if (w <= 0 || h <= 0) return NewBitmap32(0, 0);
  TBitmap* bmp = NewBitmap32(w, h);
  FillColorRect(bmp, TRect{0, 0, w, h}, forms::clWhite, 0);
  TPoint p1, p2, p3, p4;
  if (lines) {
    p1 = {b, b};
    p2 = {b + Size, h - t};
    p3 = {p2.x + m - a, h - t};
    p4 = {p3.x + Size, b};
  } else {
    p1 = {0, 0};
    p2 = {w / 2 + m - 1, h - 1};
    p3 = {w / 2, h - 1};
    p4 = {p3.x + w / 2 + m - 1, 0};
  }
  if (FillPixel != std::uint32_t(forms::clNone)) {
    TCanvas* c = bmp->Canvas();
    c->Brush()->SetStyle(forms::TBrushStyle::bsSolid);
    c->Brush()->SetColor(forms::clBlack);
    c->Pen()->SetColor(forms::clBlack);
    c->Polygon({p1, p2, p3, p4});
    // Black ink becomes the fill colour, its darkness the alpha; untouched white stays transparent.
    std::uint8_t* row = nullptr;
    std::ptrdiff_t stride = 0;
    if (GetScanLineInfo(bmp, row, stride))
      for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<std::uint32_t*>(row + y * stride);
        for (int x = 0; x < w; ++x) {
          const int sum = int(px[x] & 0xFF) + int((px[x] >> 8) & 0xFF) + int((px[x] >> 16) & 0xFF);
          px[x] = sum == 765 ? 0x00FFFFFFu : (FillPixel & 0xFFFFFF) | (std::uint32_t(255 - sum / 3) << 24);
        }
      }
  }
  if (t >= 1) {
    const win::HDC dc = bmp->Canvas()->Handle();
    PaintSmoothLine(dc, Color, float(t), float(p1.x), float(p1.y), float(p2.x), float(p2.y));
    PaintSmoothLine(dc, Color, float(t), float(p3.x), float(p3.y), float(p4.x), float(p4.y));
  }
  return bmp;
}

void MirrorRows(TBitmap* Bmp) {
  std::uint8_t* row = nullptr;
  std::ptrdiff_t stride = 0;
  if (!GetScanLineInfo(Bmp, row, stride)) return;
  const std::size_t bytes = std::size_t(Bmp->Width()) * 4;
  for (int top = 0, bottom = Bmp->Height() - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(row + top * stride, row + top * stride + bytes, row + bottom * stride);
}

}  // namespace

std::uint32_t OpaquePixel(TColor Color) { return SwapRedBlue(std::uint32_t(forms::ColorToRGB(Color))) | 0xFF000000u; }

// ---- Parallelogram and sine table ------------------------------------------------------------------------------
TPrlgram::TPrlgram(const TPoint* Points, int Count) {
  for (int i = 0; i < std::min(4, Count); ++i) FPoints[i] = {double(Points[i].x), double(Points[i].y)};
}

void TPrlgram::GetPoint(int Index, TPoint& Result) const {
  if (Index < 0 || Index > 3) return;
  Result = TPoint{win::LONG(rtl::Round(FPoints[Index].X)), win::LONG(rtl::Round(FPoints[Index].Y))};
}

void TPrlgram::Rotate(int Angle) {
  const float cx = float((FPoints[0].X + FPoints[2].X) / 2), cy = float((FPoints[0].Y + FPoints[2].Y) / 2);
  const double s = SinOfDegrees(Angle), c = CosOfDegrees(Angle);
  for (TPointD& p : FPoints) {
    const double dx = p.X - cx, dy = p.Y - cy;
    p = {cx + (dx * c + dy * s), cy + (-dx * s + dy * c)};
  }
}

void BuildSinCosTable() {
  if (gSinCos[0].Cos != 0) return;
  for (int i = 0; i < 360; ++i) {
    // Quarter turns are exact, so turned bitmaps keep their pixel grid.
    if (i % 90 == 0) {
      static constexpr SinCos quarters[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
      gSinCos[i] = quarters[i / 90];
    } else {
      const double r = i * std::numbers::pi / 180;
      gSinCos[i] = {float(std::sin(r)), float(std::cos(r))};
    }
  }
}

double SinOfDegrees(int Angle) {
  BuildSinCosTable();
  return gSinCos[TableIndex(Angle)].Sin;
}

double CosOfDegrees(int Angle) {
  BuildSinCosTable();
  return gSinCos[TableIndex(Angle)].Cos;
}

// ---- Rotation ----------------------------------------------------------------------------------------------------
void PaintRotatedBitmap(win::HDC DC, TBitmap* Bitmap, const TPoint& Centre, int Angle) {
  if (!Bitmap || Bitmap->Empty()) return;
  BuildSinCosTable();
  const int w = Bitmap->Width(), h = Bitmap->Height();
  const TPoint p0{Centre.x - w / 2, Centre.y - h / 2};
  const TPoint corners[4] = {p0, {p0.x + w, p0.y}, {p0.x + w, p0.y + h}, {p0.x, p0.y + h}};
  TPrlgram plg(corners, 4);
  plg.Rotate(TableIndex(-Angle));
  win::POINT pts[3];
  plg.GetPoint(1, pts[0]);
  plg.GetPoint(2, pts[1]);
  plg.GetPoint(0, pts[2]);
  win::PlgBlt(DC, pts, Bitmap->Canvas()->Handle(), 0, 0, w, h, nullptr, 0, 0);
}

TBitmap* RotateBitmapQuarter(TBitmap*& Bitmap, int Angle, bool FreeSource) {
  if (!Bitmap || Bitmap->PixelFormat() != forms::TPixelFormat::pf32bit) return Bitmap;
  const int w = Bitmap->Width(), h = Bitmap->Height();
  const bool swap = Angle == 90 || Angle == 270;
  auto* out = new TBitmap;
  out->SetMonochrome(Bitmap->Monochrome());
  out->SetPixelFormat(Bitmap->PixelFormat());
  out->SetIgnorePalette(true);
  out->SetSize(swap ? h : w, swap ? w : h);
  std::vector<std::uint32_t> src(std::size_t(w) * h), dst(src.size());
  const win::LONG bytes = win::LONG(src.size() * 4);
  if (src.empty() || win::GetBitmapBits(Bitmap->Handle(), bytes, src.data()) != bytes) {
    delete out;
    return Bitmap;
  }
  const int ow = out->Width();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int nx = x, ny = y;
      switch (Angle) {
        case 90: nx = h - 1 - y, ny = x; break;
        case 180: nx = w - 1 - x, ny = h - 1 - y; break;
        case 270: nx = y, ny = w - 1 - x; break;
        default: break;
      }
      dst[std::size_t(ny) * ow + nx] = src[std::size_t(y) * w + x];
    }
  win::SetBitmapBits(out->Handle(), win::DWORD(bytes), dst.data());
  if (FreeSource) {
    delete Bitmap;
    Bitmap = nullptr;
  }
  return out;
}

// ---- Arrows ------------------------------------------------------------------------------------------------------
void PaintArrow(TBitmap* Bitmap, TColor Color, TColor FillColor, int PPI, TacArrowsStyle Style, int Size, double Angle,
                int Thickness, int Direction, const TRect& Rect) {
  if (!Bitmap || Bitmap->Empty()) return;
  if (Style == TacArrowsStyle::arsDefault) Style = TacArrowsStyle::arsSolid1;  // the caller normally resolves it
  if (Size == 0) Size = DefaultArrowSize;
  Size = Size * PPI / 96;
  const int rectWidth = Rect.right - Rect.left, rectHeight = Rect.bottom - Rect.top;
  std::uint32_t fill;
  if (IsLineStyle(Style)) {
    if (Thickness == 0) Thickness = DefaultArrowThickness * PPI / 96;
    fill = FillColor == forms::clNone ? std::uint32_t(forms::clNone) : OpaquePixel(FillColor);
  } else {
    fill = OpaquePixel(Color);
    Thickness = 1;
    Size -= 1;
    if (Style == TacArrowsStyle::arsSolid2 && rectWidth % 2 == 0) Size += 1;
  }
  std::unique_ptr<TBitmap> arrow(BuildArrowBitmap(Color, fill, Style, Size, Thickness, rectWidth));
  if (arrow->Empty()) return;
  switch (Direction) {
    case adUp: MirrorRows(arrow.get()); break;
    case adLeft:
    case adRight: {
      TBitmap* src = arrow.release();
      arrow.reset(RotateBitmapQuarter(src, Direction == adLeft ? 90 : 270, true));
      break;
    }
    default: break;
  }
  const int aw = arrow->Width(), ah = arrow->Height();
  BlendBitmapRectAlpha(Bitmap, arrow.get(), TRect{0, 0, aw, ah}, 255,
                       TPoint{Rect.left + (rectWidth - aw) / 2, Rect.top + (rectHeight - ah) / 2});
  if (Angle != 0) {
    std::unique_ptr<TBitmap> copy(NewBitmap32(0, 0));
    copy->Assign(Bitmap);
    PaintRotatedBitmap(Bitmap->Canvas()->Handle(), copy.get(), TPoint{Bitmap->Width() / 2, Bitmap->Height() / 2},
                       int(rtl::Round(Angle)) - 90);
  }
}

void PaintArrowOnDC(win::HDC DC, TColor Color, TColor FillColor, int PPI, TacArrowsStyle Style, int Size, double Angle,
                    int Thickness, int Direction, const TRect& Rect) {
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (w <= 0 || h <= 0) return;
  std::unique_ptr<TBitmap> work(NewBitmap32(w, h));
  if (work->Empty()) return;
  win::BitBlt(work->Canvas()->Handle(), 0, 0, w, h, DC, Rect.left, Rect.top, win::SRCCOPY);
  const TRect local{0, 0, w, h};
  if (Angle == 0) {
    PaintArrow(work.get(), Color, FillColor, PPI, Style, Size, Angle, Thickness, Direction, local);
  } else {
    // The turned arrow is drawn black on white first; its alpha then tints the DC's pixels toward Color.
    std::unique_ptr<TBitmap> mask(NewBitmap32(w, h));
    mask->Canvas()->Brush()->SetColor(forms::clWhite);
    mask->Canvas()->FillRect(local);
    PaintArrow(mask.get(), forms::clBlack, forms::clNone, PPI, Style, Size, Angle, Thickness, Direction, local);
    ColorizeByBrightness(work.get(), mask.get(), TPoint{0, 0}, forms::clNone, Color);
  }
  win::BitBlt(DC, Rect.left, Rect.top, w, h, work->Canvas()->Handle(), 0, 0, win::SRCCOPY);
}

void PaintArrowTriangle(TBitmap* Bitmap, std::uint32_t Color, const TRect& Rect, int PPI, int Direction) {
  if (!Bitmap) return;
  const int s = DefaultArrowSize * PPI / 96, e = s - s / 2;
  const int rw = Rect.right - Rect.left, rh = Rect.bottom - Rect.top;
  const bool vertical = Direction == adUp || Direction == adDown;
  const int boxW = vertical ? s : e, boxH = vertical ? e : s;
  const int x0 = Rect.left + (rw - boxW) / 2, y0 = Rect.top + (rh - boxH) / 2;
  // Deliberate: the box must lie inside the bitmap; one that ends on the last column or row still fits. Refusing that
  // box too would leave out an arrow that fits whole: every arrow in a cache just its size, at the cache's edge.
  if (s <= 0 || x0 < 0 || y0 < 0 || x0 + boxW > Bitmap->Width() || y0 + boxH > Bitmap->Height()) return;
  PixelRows rows;
  if (!rows.Open(Bitmap)) return;
  auto span = [&](int y, int from, int to) {
    if (from <= to) std::fill(rows.Row(y) + from, rows.Row(y) + to + 1, Color);
  };
  switch (Direction) {
    case adUp:
      for (int k = 0; k < e; ++k) span(y0 + k, x0 + (e - 1 - k), x0 + s - 1 - (e - 1 - k));
      break;
    case adDown:
      for (int k = 0; k < e; ++k) span(y0 + k, x0 + k, x0 + s - 1 - k);
      break;
    case adRight:
      for (int j = 0; j < s; ++j) span(y0 + j, x0, x0 + std::min(j, s - 1 - j));
      break;
    case adLeft:
      // Deliberate: the mirror image of the right-pointing one. Read literally ("from x0 + e - j" for j < e), the rule
      // gives rows of 0, 1, 2, 3, 2 pixels for s = 5: the tip row empty and the arrow lopsided against its
      // right-pointing twin.
      for (int j = 0; j < s; ++j) span(y0 + j, x0 + e - 1 - std::min(j, s - 1 - j), x0 + e - 1);
      break;
    default: break;
  }
}

void PaintArrowTriangleOnCanvas(TCanvas* Canvas, TColor Color, const TRect& Rect, int PPI, int Direction) {
  if (!Canvas) return;
  const int s = DefaultArrowSize * PPI / 96, e = s - s / 2;
  const int rw = Rect.right - Rect.left, rh = Rect.bottom - Rect.top;
  if (Direction == adLeft || Direction == adRight) {
    const int x0 = Rect.left + (rw - e) / 2, y0 = Rect.top + (rh - s) / 2;
    for (int c = 0; c <= e; ++c) {
      const int x = Direction == adLeft ? x0 + e - c : x0 + c;
      for (int y = y0 + c; y <= y0 + 2 * e - c; ++y) Canvas->SetPixels(x, y, Color);
    }
  } else {
    const int x0 = Rect.left + (rw - s) / 2 - 1, y0 = Rect.top + (rh - e) / 2 - 1;
    for (int k = 0; k <= e; ++k) {
      const int y = Direction == adUp ? y0 + e - k : y0 + k;
      for (int x = x0 + k; x <= x0 + s + 1 - k; ++x) Canvas->SetPixels(x, y, Color);
    }
  }
}

}  // namespace skin
