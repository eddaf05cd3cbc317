#pragma once
// Small painters on device contexts that every skinned control uses (solid fills, border strips, frames, lines),
// regions built from a key colour, the conversion of a parent's background answer into the record the painters
// take, and the optional layout and layered-window entry points looked up at start-up.
#include <cstdint>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/graphics.h"
#include "skin/paint/acCommands.h"
#include "skin/paint/acntTypes.h"

namespace skin {

struct TsMaskData;

// ---- Painters -------------------------------------------------------------------------------------------------
// A solid fill of Rect with the colour (system colours resolved); the DC's state is kept.
void FillRectWithColor(win::HDC DC, const TRect& Rect, TColor Color);
// Fills the border strips of Rect with the given widths: top, left, bottom, right.
void FillBorderWithColor(win::HDC DC, const TRect& Rect, int Left, int Top, int Right, int Bottom, TColor Color);
// Copies the four border strips of an area from SrcDC (same relative positions). A negative L counts as 0; with
// B below 1 every strip width below 1 takes L's.
void CopyBorderStrips(win::HDC DstDC, int X, int Y, int Width, int Height, win::HDC SrcDC, int SrcX, int SrcY, int L,
                      int T, int R, int B);
// A copy of W x H of Src (at SrcX, SrcY) to DstDC at X, Y, left out where DstDC is a window DC that shows those very
// pixels already: a window's pixels drawn again, even unchanged, go to the display again (a hover change repaints a
// control's frame and bars with nothing in them changed).
void CopyUnlessShown(win::HDC DstDC, int X, int Y, int W, int H, TBitmap* Src, int SrcX, int SrcY);
// CopyBorderStrips from Src's corner, each strip as CopyUnlessShown copies it.
void CopyChangedBorderStrips(win::HDC DstDC, int X, int Y, int Width, int Height, TBitmap* Src, int L, int T, int R,
                             int B);
// Clips the rectangles of Container's visible children, moved by X, Y, out of the DC. Splitters are never clipped
// out, nor graphic children while no default manager exists or its StdImgTransparency option is on (they are
// painted into their parent's image then).
void ExcludeChildrenClip(win::HDC DC, forms::TWinControl* Container, int X, int Y);
// MoveTo and LineTo with the selected pen.
void DrawLineDC(win::HDC DC, int X1, int Y1, int X2, int Y2);
// A 3D frame Width pixels thick: Color1 left and top, Color2 (taken as it is) right and bottom. Rect ends shrunk by
// the width on every side and Width at 0.
void DrawBevelFrameDC(win::HDC DC, TRect& Rect, TColor Color1, int& Width, TColor Color2);
// A frame of alternating single pixels of the two colours inside Rect; clNone is not drawn.
void DrawDottedFocusFrame(TCanvas* Canvas, const TRect& Rect, TColor Color1, TColor Color2);

// ---- Regions ----------------------------------------------------------------------------------------------------
// One rectangle per horizontal run of pixels whose value equals Color (top byte cleared), row by row.
void CollectColorRuns(TRects& Rects, TBitmap* Bitmap, TColor Color);
// The bitmap's rectangle less every run of Color; the caller owns the region.
void MakeRgnExcludingColor(win::HRGN& Rgn, TBitmap* Bitmap, TColor Color);
// The magenta runs of a border image's corner slices, placed for a target of TargetWidth: its top rows, or with
// Bottom its bottom rows (Offset subtracted from their Y), at Y + row.
void GetTransparentCornerRects(TRects& Rects, int TargetWidth, const TsMaskData& SkinImage, int Offset, bool Bottom,
                               int Y);

// ---- The parent's background --------------------------------------------------------------------------------------
// The record of the background question between a control and its parent. The asker fills X, Y (its position in
// the parent), R (the area asked for, in its own coordinates), DrawNow and DrawDC; the parent answers in Bmp,
// Color, X, Y, FillRect and AnswerType.
struct TacBackgroundQuery {
  TBitmap* Bmp = nullptr;
  TColor Color = 0;
  int X = 0, Y = 0;
  TRect R{};
  TRect FillRect{};
  int AnswerType = 0;  // 0 none, 1 colour, 2 bitmap, 3 parent not ready
  bool DrawNow = false;
  win::HDC DrawDC = nullptr;
};
// The question goes with skcGetBGColor and skcGetBackground (acCommands.h).

// Asks Control for the background under it. Unanswered, the control paints itself into Query.DrawDC (DrawNow, with
// the viewport moved by -X, -Y and clipped to R, which ends moved by X, Y) or Query gets the control's background
// colour (AnswerType 1). Always true.
bool QueryControlBackground(TacBackgroundQuery& Query, forms::TControl* Control, bool DrawNow);
// The same for a window handle: true only when the window answered the query. Unanswered, the window paints (with
// DrawNow) or Query gets the default manager's colour when its skin is active, else clBtnFace.
bool QueryWindowBackground(TacBackgroundQuery& Query, win::HWND Wnd, bool DrawNow);
TCacheInfo BackgroundQueryToCacheInfo(const TacBackgroundQuery& Query);
TCacheInfo BitmapToCacheInfo(TBitmap* Bitmap, int X, int Y);

// ---- Optional entry points ---------------------------------------------------------------------------------------
bool LayeredWindowsSupported();
void CallSetLayout(win::HDC DC, win::DWORD Layout);
win::DWORD CallGetLayout(win::HDC DC);

// Start-up looks up the optional entry points and the standard check-box size; shutdown forgets them.
void StartDCUtils();
void StopDCUtils();

}  // namespace skin
