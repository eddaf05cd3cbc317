#include "skin/paint/acgpUtils.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/gdi/gdiplus.h"
#include "platform/win/winuser.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using win::GpStatus;

std::uint8_t GdiPlusSmoothingMode = win::SmoothingModeHighQuality;
bool IsLibrary = false;

namespace {

// The entry points this unit calls, bound by name; nil when the library lacks one.
// Deliberate: only the entry points called here are bound (and GdipDeleteEffect, so that the blur frees its effect);
// the library's others would be pointers nothing reads.
struct GdiPlusApi {
  decltype(&win::GdiplusStartup) Startup = nullptr;
  decltype(&win::GdiplusShutdown) Shutdown = nullptr;
  decltype(&win::GdipCreateFromHDC) CreateFromHDC = nullptr;
  decltype(&win::GdipDeleteGraphics) DeleteGraphics = nullptr;
  decltype(&win::GdipSetSmoothingMode) SetSmoothingMode = nullptr;
  decltype(&win::GdipSetCompositingMode) SetCompositingMode = nullptr;
  decltype(&win::GdipSetCompositingQuality) SetCompositingQuality = nullptr;
  decltype(&win::GdipSetInterpolationMode) SetInterpolationMode = nullptr;
  decltype(&win::GdipCreatePen1) CreatePen1 = nullptr;
  decltype(&win::GdipDeletePen) DeletePen = nullptr;
  decltype(&win::GdipDrawLine) DrawLine = nullptr;
  decltype(&win::GdipDrawPolygon) DrawPolygon = nullptr;
  decltype(&win::GdipCreateLineBrush) CreateLineBrush = nullptr;
  decltype(&win::GdipCreatePathGradient) CreatePathGradient = nullptr;
  decltype(&win::GdipSetPathGradientCenterColor) SetPathGradientCenterColor = nullptr;
  decltype(&win::GdipSetPathGradientSurroundColorsWithCount) SetPathGradientSurroundColorsWithCount = nullptr;
  decltype(&win::GdipDeleteBrush) DeleteBrush = nullptr;
  decltype(&win::GdipFillRectangle) FillRectangle = nullptr;
  decltype(&win::GdipCreateBitmapFromScan0) CreateBitmapFromScan0 = nullptr;
  decltype(&win::GdipCreateBitmapFromHBITMAP) CreateBitmapFromHBITMAP = nullptr;
  decltype(&win::GdipCreateHBITMAPFromBitmap) CreateHBITMAPFromBitmap = nullptr;
  decltype(&win::GdipBitmapLockBits) BitmapLockBits = nullptr;
  decltype(&win::GdipBitmapUnlockBits) BitmapUnlockBits = nullptr;
  decltype(&win::GdipDisposeImage) DisposeImage = nullptr;
  decltype(&win::GdipDrawImageRectRect) DrawImageRectRect = nullptr;
  decltype(&win::GdipDrawImagePoints) DrawImagePoints = nullptr;
  decltype(&win::GdipCreateEffect) CreateEffect = nullptr;
  decltype(&win::GdipSetEffectParameters) SetEffectParameters = nullptr;
  decltype(&win::GdipDeleteEffect) DeleteEffect = nullptr;
  decltype(&win::GdipBitmapCreateApplyEffect) BitmapCreateApplyEffect = nullptr;
};

win::HMODULE gModule = nullptr;
GdiPlusApi gApi;
bool gBound = false;
win::ULONG_PTR gToken = 0;

template <class F>
void Bind(F& slot, const char* name) {
  if (!slot) slot = reinterpret_cast<F>(win::GetProcAddress(gModule, name));
}

void LoadGdiPlus() {
  if (!gModule) gModule = win::LoadLibraryW(u"gdiplus.dll");
  if (!gModule || gBound) return;
  gBound = true;
  GdiPlusApi& a = gApi;
  Bind(a.Startup, "GdiplusStartup");
  Bind(a.Shutdown, "GdiplusShutdown");
  Bind(a.CreateFromHDC, "GdipCreateFromHDC");
  Bind(a.DeleteGraphics, "GdipDeleteGraphics");
  Bind(a.SetSmoothingMode, "GdipSetSmoothingMode");
  Bind(a.SetCompositingMode, "GdipSetCompositingMode");
  Bind(a.SetCompositingQuality, "GdipSetCompositingQuality");
  Bind(a.SetInterpolationMode, "GdipSetInterpolationMode");
  Bind(a.CreatePen1, "GdipCreatePen1");
  Bind(a.DeletePen, "GdipDeletePen");
  Bind(a.DrawLine, "GdipDrawLine");
  Bind(a.DrawPolygon, "GdipDrawPolygon");
  Bind(a.CreateLineBrush, "GdipCreateLineBrush");
  Bind(a.CreatePathGradient, "GdipCreatePathGradient");
  Bind(a.SetPathGradientCenterColor, "GdipSetPathGradientCenterColor");
  Bind(a.SetPathGradientSurroundColorsWithCount, "GdipSetPathGradientSurroundColorsWithCount");
  Bind(a.DeleteBrush, "GdipDeleteBrush");
  Bind(a.FillRectangle, "GdipFillRectangle");
  Bind(a.CreateBitmapFromScan0, "GdipCreateBitmapFromScan0");
  Bind(a.CreateBitmapFromHBITMAP, "GdipCreateBitmapFromHBITMAP");
  Bind(a.CreateHBITMAPFromBitmap, "GdipCreateHBITMAPFromBitmap");
  Bind(a.BitmapLockBits, "GdipBitmapLockBits");
  Bind(a.BitmapUnlockBits, "GdipBitmapUnlockBits");
  Bind(a.DisposeImage, "GdipDisposeImage");
  Bind(a.DrawImageRectRect, "GdipDrawImageRectRect");
  Bind(a.DrawImagePoints, "GdipDrawImagePoints");
  Bind(a.CreateEffect, "GdipCreateEffect");
  Bind(a.SetEffectParameters, "GdipSetEffectParameters");
  Bind(a.DeleteEffect, "GdipDeleteEffect");
  Bind(a.BitmapCreateApplyEffect, "GdipBitmapCreateApplyEffect");
}

// Runs f(graphics) on a graphics over DC, bracketed by the per-call start and stop; the graphics is deleted
// afterwards, also when f raises.
template <class F>
void WithGraphics(win::HDC DC, F&& f) {
  if (!gApi.CreateFromHDC || !gApi.DeleteGraphics) return;
  StartGdiPlus(IsLibrary);
  rtl::ScopeExit stop([] { StopGdiPlus(IsLibrary); });
  win::GpGraphics* g = nullptr;
  if (gApi.CreateFromHDC(DC, &g) != win::Ok) return;
  rtl::ScopeExit release([g] { gApi.DeleteGraphics(g); });
  f(g);
}

// A TColor with alpha in the top byte as GDI+ ARGB.
win::ARGB ToArgb(TColor Color) {
  const auto c = static_cast<std::uint32_t>(Color);
  return (SwapRedBlue(c) & 0xFFFFFF) | (c & 0xFF000000u);
}
// Lines and polygons take a colour without alpha as opaque.
win::ARGB ToOpaqueArgb(TColor Color) {
  const win::ARGB c = ToArgb(Color);
  return (c >> 24) == 0 ? c | 0xFF000000u : c;
}

void DrawWithPen(win::HDC DC, TColor Color, float PenWidth,
                 const std::function<void(win::GpGraphics*, win::GpPen*)>& draw) {
  if (!gApi.CreatePen1 || !gApi.DeletePen) return;
  WithGraphics(DC, [&](win::GpGraphics* g) {
    if (gApi.SetSmoothingMode) gApi.SetSmoothingMode(g, win::SmoothingMode(GdiPlusSmoothingMode));
    win::GpPen* pen = nullptr;
    if (gApi.CreatePen1(ToOpaqueArgb(Color), PenWidth, win::UnitWorld, &pen) != win::Ok || !pen) return;
    rtl::ScopeExit release([pen] { gApi.DeletePen(pen); });
    draw(g, pen);
  });
}

void FillWithBrush(win::GpGraphics* g, win::GpBrush* brush, float Height, float Width, float Top, float Left) {
  rtl::ScopeExit release([brush] { gApi.DeleteBrush(brush); });
  gApi.FillRectangle(g, brush, Left, Top, Width, Height);
}

void PaintLineGradient(win::HDC DC, TColor Color1, TColor Color2, float Height, float Width, float Top, float Left,
                       bool Horizontal) {
  if (!gApi.CreateLineBrush || !gApi.FillRectangle || !gApi.DeleteBrush) return;
  WithGraphics(DC, [&](win::GpGraphics* g) {
    const win::GpPointF p1{Left, Top};
    const win::GpPointF p2 = Horizontal ? win::GpPointF{Left + Width, Top} : win::GpPointF{Left, Top + Height};
    win::GpLineGradient* brush = nullptr;
    if (gApi.CreateLineBrush(&p1, &p2, ToArgb(Color1), ToArgb(Color2), win::WrapModeTile, &brush) != win::Ok || !brush)
      return;
    FillWithBrush(g, reinterpret_cast<win::GpBrush*>(brush), Height, Width, Top, Left);
  });
}

}  // namespace

void StartGdiPlusUnit() {
  LoadGdiPlus();
  StartGdiPlus(!IsLibrary);
}

void StopGdiPlusUnit() {
  StopGdiPlus(!IsLibrary);
  if (gModule) win::FreeLibrary(gModule);
  gModule = nullptr;
  gApi = GdiPlusApi{};
  gBound = false;
}

void StartGdiPlus(bool Flag) {
  if (!Flag) return;
  LoadGdiPlus();
  if (!gApi.Startup || gToken) return;
  win::GdiplusStartupInput input;  // version 1, no debug callback, background thread and codecs kept
  if (gApi.Startup(&gToken, &input, nullptr) != win::Ok) gToken = 0;
}

void StopGdiPlus(bool Flag) {
  if (!Flag || !gModule || !gApi.Shutdown || !gToken) return;
  gApi.Shutdown(gToken);
  gToken = 0;
}

bool GdiPlusStarted() { return gToken != 0; }

void PaintSmoothLine(win::HDC DC, TColor Color, float PenWidth, float X1, float Y1, float X2, float Y2) {
  if (!gApi.DrawLine) return;
  DrawWithPen(DC, Color, PenWidth, [&](win::GpGraphics* g, win::GpPen* pen) { gApi.DrawLine(g, pen, X1, Y1, X2, Y2); });
}

void DrawSmoothPolygon(win::HDC DC, TColor Color, const TacPointF* Points, float PenWidth, int Count) {
  if (!gApi.DrawPolygon || !Points || Count < 2) return;
  std::vector<win::GpPointF> pts;
  for (int i = 0; i < Count; ++i) pts.push_back({Points[i].X, Points[i].Y});
  DrawWithPen(DC, Color, PenWidth,
              [&](win::GpGraphics* g, win::GpPen* pen) { gApi.DrawPolygon(g, pen, pts.data(), Count); });
}

void PaintLineGradientH(win::HDC DC, TColor Color1, TColor Color2, float Height, float Width, float Top, float Left) {
  PaintLineGradient(DC, Color1, Color2, Height, Width, Top, Left, true);
}

void PaintLineGradientV(win::HDC DC, TColor Color1, TColor Color2, float Height, float Width, float Top, float Left) {
  PaintLineGradient(DC, Color1, Color2, Height, Width, Top, Left, false);
}

void PaintPathGradient(win::HDC DC, const std::array<TPoint, 4>& Corners, const std::array<TColor, 4>& SurroundColors,
                       TColor CenterColor, float Height, float Width, float Top, float Left) {
  if (!gApi.CreatePathGradient || !gApi.SetPathGradientCenterColor || !gApi.SetPathGradientSurroundColorsWithCount ||
      !gApi.FillRectangle || !gApi.DeleteBrush)
    return;
  WithGraphics(DC, [&](win::GpGraphics* g) {
    win::GpPointF pts[4];
    win::ARGB colors[4];
    for (int i = 0; i < 4; ++i) {
      pts[i] = {float(Corners[i].x), float(Corners[i].y)};
      colors[i] = ToArgb(SurroundColors[i]);
    }
    win::GpPathGradient* brush = nullptr;
    if (gApi.CreatePathGradient(pts, 4, win::WrapModeClamp, &brush) != win::Ok || !brush) return;
    win::INT count = 4;
    gApi.SetPathGradientCenterColor(brush, ToArgb(CenterColor));
    gApi.SetPathGradientSurroundColorsWithCount(brush, colors, &count);
    FillWithBrush(g, reinterpret_cast<win::GpBrush*>(brush), Height, Width, Top, Left);
  });
}

void StretchAlphaBitmap(TBitmap* Dst, TBitmap* Src, const TRect& DstRect, const TRect& SrcRect) {
  if (!gApi.CreateBitmapFromScan0 || !gApi.BitmapLockBits || !gApi.BitmapUnlockBits || !gApi.DisposeImage ||
      !gApi.DrawImageRectRect || !gApi.SetCompositingMode || !gApi.SetCompositingQuality)
    return;
  PixelRows src, dst;
  if (!src.Open(Src) || !dst.Open(Dst)) return;
  const int w = src.width, h = src.height;
  // Deliberate: the target is rescaled only after the copy was drawn; a copy that could not be made (GDI+ not
  // started, a failing call) leaves the target as it was instead of changing every pixel with alpha in it.
  bool drawn = false;
  WithGraphics(Dst->Canvas()->Handle(), [&](win::GpGraphics* g) {
    win::GpBitmap* image = nullptr;
    if (gApi.CreateBitmapFromScan0(w, h, w * 4, win::PixelFormat32bppARGB, nullptr, &image) != win::Ok || !image)
      return;
    rtl::ScopeExit release([image] { gApi.DisposeImage(reinterpret_cast<win::GpImage*>(image)); });
    // The alpha is squeezed into 127..254 so that no pixel is fully transparent while it is scaled and its colour
    // survives premultiplication; the pass below expands it again.
    const win::GpRect all{0, 0, w, h};
    win::BitmapData data;
    if (gApi.BitmapLockBits(image, &all, win::ImageLockModeRead | win::ImageLockModeWrite, win::PixelFormat32bppARGB,
                            &data) != win::Ok)
      return;
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* in = src.Row(y);
      auto* out =
          reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(data.Scan0) + std::ptrdiff_t(y) * data.Stride);
      for (int x = 0; x < w; ++x) out[x] = (in[x] & 0xFFFFFF) | (((in[x] >> 24) / 2 + 127) << 24);
    }
    gApi.BitmapUnlockBits(image, &data);
    gApi.SetCompositingMode(g, win::CompositingModeSourceCopy);
    gApi.SetCompositingQuality(g, win::CompositingQualityHighSpeed);
    drawn = gApi.DrawImageRectRect(g, reinterpret_cast<win::GpImage*>(image), float(DstRect.left), float(DstRect.top),
                                   float(DstRect.right - DstRect.left), float(DstRect.bottom - DstRect.top),
                                   float(SrcRect.left), float(SrcRect.top), float(SrcRect.right - SrcRect.left),
                                   float(SrcRect.bottom - SrcRect.top), win::UnitPixel, nullptr, nullptr,
                                   nullptr) == win::Ok;
  });
  if (!drawn || !dst.Open(Dst)) return;
  for (int y = 0; y < dst.height; ++y) {
    std::uint32_t* row = dst.Row(y);
    for (int x = 0; x < dst.width; ++x) {
      const int a = ByteOf(row[x], 3);
      if (a == 0) continue;
      row[x] = MakePixel(std::min(255, ByteOf(row[x], 0) * 256 / a), std::min(255, ByteOf(row[x], 1) * 256 / a),
                         std::min(255, ByteOf(row[x], 2) * 256 / a), std::max(0, 2 * a - 255));
    }
  }
}

void BlurBitmap(TBitmap* Bmp, float Radius) {
  if (!Bmp || Bmp->Empty() || !gApi.CreateEffect || !gApi.SetEffectParameters || !gApi.CreateBitmapFromHBITMAP ||
      !gApi.DisposeImage)
    return;
  StartGdiPlus(IsLibrary);
  rtl::ScopeExit stop([] { StopGdiPlus(IsLibrary); });
  win::CGpEffect* effect = nullptr;
  if (gApi.CreateEffect(win::BlurEffectGuid, &effect) != win::Ok || !effect) return;
  rtl::ScopeExit releaseEffect([effect] {
    if (gApi.DeleteEffect) gApi.DeleteEffect(effect);
  });
  const win::BlurParams params{Radius, win::FALSE};
  if (gApi.SetEffectParameters(effect, &params, sizeof params) != win::Ok) return;
  win::GpBitmap* source = nullptr;
  if (gApi.CreateBitmapFromHBITMAP(Bmp->Handle(), Bmp->Palette(), &source) != win::Ok || !source) return;
  win::GpBitmap* result = nullptr;
  rtl::ScopeExit releaseImages([source, &result] {
    for (win::GpBitmap* i : {source, result})
      if (i) gApi.DisposeImage(reinterpret_cast<win::GpImage*>(i));
  });
  if (!gApi.BitmapCreateApplyEffect || !gApi.CreateHBITMAPFromBitmap) return;
  win::RECT r{0, 0, Bmp->Width(), Bmp->Height()};
  if (gApi.BitmapCreateApplyEffect(&source, 1, effect, &r, nullptr, &result, win::FALSE, nullptr, nullptr) != win::Ok ||
      !result)
    return;
  win::HBITMAP blurred = nullptr;
  if (gApi.CreateHBITMAPFromBitmap(result, &blurred, 0) == win::Ok && blurred) Bmp->SetHandle(blurred);
}

void RotatePoints(TacPointF* Points, const TacPointF& Center, int Count, int Angle) {
  if (!Points) return;
  const double s = SinOfDegrees(Angle), c = CosOfDegrees(Angle);
  for (int i = 0; i < Count; ++i) {
    const double dx = Points[i].X - Center.X, dy = Points[i].Y - Center.Y;
    Points[i].X = float(Center.X + dx * c + dy * s);
    Points[i].Y = float(Center.Y - dx * s + dy * c);
  }
}

void DrawRotatedBitmap(win::HDC DC, TBitmap* Bmp, const TRect& R, int Angle) {
  if (!Bmp || Bmp->Empty() || !gApi.CreateBitmapFromHBITMAP || !gApi.DrawImagePoints || !gApi.DisposeImage) return;
  const int a = ((360 - Angle) % 360 + 360) % 360;
  const float l = float(R.left), t = float(R.top), w = float(Bmp->Width()), h = float(Bmp->Height());
  TacPointF pts[4] = {{l, t}, {l + w, t}, {l, t + h}, {l + w, t + h}};
  RotatePoints(pts, TacPointF{float(R.left + R.right) / 2, float(R.top + R.bottom) / 2}, 4, a);
  WithGraphics(DC, [&](win::GpGraphics* g) {
    if (gApi.SetInterpolationMode) gApi.SetInterpolationMode(g, win::InterpolationModeHighQuality);
    win::GpBitmap* image = nullptr;
    if (gApi.CreateBitmapFromHBITMAP(Bmp->Handle(), Bmp->Palette(), &image) != win::Ok || !image) return;
    const win::GpPointF corners[3] = {{pts[0].X, pts[0].Y}, {pts[1].X, pts[1].Y}, {pts[2].X, pts[2].Y}};
    gApi.DrawImagePoints(g, reinterpret_cast<win::GpImage*>(image), corners, 3);
    gApi.DisposeImage(reinterpret_cast<win::GpImage*>(image));
  });
}

}  // namespace skin
