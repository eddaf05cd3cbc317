#pragma once
// Antialiased lines and outlines, alpha gradients, alpha-keeping scaled copies, rotated drawing and blurring
// through the GDI+ flat interface, bound at run time from "gdiplus.dll". Every routine draws nothing when the
// library or an entry point it needs is missing, and frees every GDI+ object it makes.
#include <array>
#include <cstdint>

#include "platform/forms/graphics.h"

namespace skin {

using forms::TBitmap;
using forms::TColor;
using forms::TPoint;
using forms::TRect;

struct TacPointF {
  float X = 0, Y = 0;
};

// GDI+ smoothing mode for lines and polygons (2: high quality).
extern std::uint8_t GdiPlusSmoothingMode;
// Set when the program runs as a library inside another process: GDI+ is then started and stopped around each
// drawing call instead of once for the run.
extern bool IsLibrary;

// Library start: loads "gdiplus.dll", binds the entry points and, in an executable, starts GDI+ for the whole run.
// Library end: stops it and lets the library go.
void StartGdiPlusUnit();
void StopGdiPlusUnit();
// Binds the entry points (once) and starts GDI+ when Flag is set. Each drawing routine brackets itself with
// StartGdiPlus(IsLibrary) and StopGdiPlus(IsLibrary).
void StartGdiPlus(bool Flag);
void StopGdiPlus(bool Flag);
// True while GDI+ is started for the run or around a call.
bool GdiPlusStarted();

// Colours are TColors with an alpha in the top byte; lines and polygons draw a top byte of 0 as opaque.
void PaintSmoothLine(win::HDC DC, TColor Color, float PenWidth, float X1, float Y1, float X2, float Y2);
void DrawSmoothPolygon(win::HDC DC, TColor Color, const TacPointF* Points, float PenWidth, int Count);
// Two-colour linear gradients over the rectangle, left to right / top to bottom.
void PaintLineGradientH(win::HDC DC, TColor Color1, TColor Color2, float Height, float Width, float Top, float Left);
void PaintLineGradientV(win::HDC DC, TColor Color1, TColor Color2, float Height, float Width, float Top, float Left);
// The rectangle filled with a gradient over the quadrilateral Corners, from CenterColor to the corners' colours.
void PaintPathGradient(win::HDC DC, const std::array<TPoint, 4>& Corners, const std::array<TColor, 4>& SurroundColors,
                       TColor CenterColor, float Height, float Width, float Top, float Left);
// SrcRect of Src scaled into DstRect of Dst keeping the alpha. Every pixel of Dst with alpha is rescaled
// afterwards, so Dst should receive only this drawing.
void StretchAlphaBitmap(TBitmap* Dst, TBitmap* Src, const TRect& DstRect, const TRect& SrcRect);
// Replaces the bitmap's handle with a blurred copy (the picture is read opaque).
void BlurBitmap(TBitmap* Bmp, float Radius);
// Rotates the points in place about Center by Angle whole degrees (counter-clockwise on the screen).
void RotatePoints(TacPointF* Points, const TacPointF& Center, int Count, int Angle);
// Bmp drawn at R's top-left corner, turned by Angle degrees (clockwise on the screen) about R's centre.
void DrawRotatedBitmap(win::HDC DC, TBitmap* Bmp, const TRect& R, int Angle);

}  // namespace skin
