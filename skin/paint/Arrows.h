#pragma once
// Small arrows in four directions (solid triangles or two strokes) on 32-bit bitmaps, canvases and DCs, quarter
// turns of 32-bit bitmaps, rotation by whole degrees through a parallelogram blit, and the shared table of sines.
#include <array>
#include <cstdint>

#include "platform/forms/graphics.h"
#include "platform/rtl/classes.h"
#include "skin/paint/acntTypes.h"

namespace skin {

using forms::TBitmap;
using forms::TCanvas;
using forms::TColor;
using forms::TPoint;
using forms::TRect;

// Arrow directions.
constexpr int adLeft = 0, adUp = 1, adRight = 2, adDown = 3;

// Pixels at 96 PPI.
extern int DefaultArrowSize;       // 5
extern int DefaultArrowThickness;  // 2

// Four corners with fractional coordinates; made for a bitmap they run top-left, top-right, bottom-right,
// bottom-left.
class TPrlgram : public rtl::TObject {
 public:
  struct TPointD {
    double X = 0, Y = 0;
  };
  // Copies the first min(4, Count) points.
  TPrlgram(const TPoint* Points, int Count);
  // The rounded point for Index 0..3; any other index leaves Result as it was.
  void GetPoint(int Index, TPoint& Result) const;
  // Turns the points about the midpoint of points 0 and 2 by Angle whole degrees (0..359), counter-clockwise on
  // the screen.
  void Rotate(int Angle);
  std::array<TPointD, 4> FPoints{};
};

// Fills the table of sines and cosines of 0..359 degrees (once).
void BuildSinCosTable();
// Table values for Angle taken modulo 360.
double SinOfDegrees(int Angle);
double CosOfDegrees(int Angle);

// The whole bitmap rotated about Centre through PlgBlt. The blit adds a quarter turn of its own: callers pass
// their angle minus 90.
void PaintRotatedBitmap(win::HDC DC, TBitmap* Bitmap, const TPoint& Centre, int Angle);
// A pf32bit bitmap turned by 90, 180 or 270 degrees (clockwise on the screen) into a new bitmap; other
// bitmaps come back as they are. With FreeSource the source is freed and Bitmap cleared.
TBitmap* RotateBitmapQuarter(TBitmap*& Bitmap, int Angle, bool FreeSource);

// An arrow centred in Rect of a 32-bit bitmap. Size 0 and Thickness 0 take the defaults; sizes are at 96 PPI and
// scaled to PPI. FillColor fills line-style arrows (clNone: none). A non-zero Angle then turns the whole bitmap.
void PaintArrow(TBitmap* Bitmap, TColor Color, TColor FillColor, int PPI, TacArrowsStyle Style, int Size, double Angle,
                int Thickness, int Direction, const TRect& Rect);
// The same over the DC's pixels at Rect.
void PaintArrowOnDC(win::HDC DC, TColor Color, TColor FillColor, int PPI, TacArrowsStyle Style, int Size, double Angle,
                    int Thickness, int Direction, const TRect& Rect);
// A colour as an opaque pixel of a 32-bit bitmap (red and blue in pixel order), as PaintArrowTriangle takes it.
std::uint32_t OpaquePixel(TColor Color);
// A small filled triangle written pixel by pixel (Color in pixel order, alpha included), centred in Rect.
void PaintArrowTriangle(TBitmap* Bitmap, std::uint32_t Color, const TRect& Rect, int PPI, int Direction);
void PaintArrowTriangleOnCanvas(TCanvas* Canvas, TColor Color, const TRect& Rect, int PPI, int Direction);

}  // namespace skin
