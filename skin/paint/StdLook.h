#pragma once
// Elements drawn the same way whatever the skin, or in the platform's standard look when no skin is active: the
// check-box glyph of list items, a tab's close button, a plain push button, and the placement of a glyph and a
// caption inside a button face.
#include "platform/forms/graphics.h"
#include "skin/paint/sConst.h"

namespace skin {

class TacSkinData;

// The standard check-box glyph size, from the system's check-box bitmap (4 columns, 3 rows of glyphs).
void LoadStdCheckBoxSize();
extern int StdCheckBoxWidth, StdCheckBoxHeight;

// With an active skin and a valid checked image (the small one when Small): its width + 2 and its height;
// otherwise the standard size.
int GetCheckBoxWidth(TacSkinData* SkinData, bool Small);
int GetCheckBoxHeight(TacSkinData* SkinData, bool Small);
// The check-box glyph for State (0 unchecked, 1 checked, 2 grayed) centred in Rect of Bitmap: from the skin when it
// has the image, else the standard glyph over the parent's background of CacheInfo.
void PaintCheckGlyph(const TRect& Rect, int State, bool Enabled, bool Small, TacSkinData* SkinData,
                     const TCacheInfo& CacheInfo, TBitmap* Bitmap);
// A tab's close button; State 0 normal, 1 hot, 2 pressed.
void PaintStdCloseButton(win::HDC DC, const TRect& Rect, int State);
// A standard push button; State 0 normal, 1 hot, 2 pressed, 3 default.
void PaintStdPushButton(TCanvas* Canvas, const TRect& Rect, bool Enabled, int State, bool Focused);

// Flags bit of CalcButtonContentLayout: the control reads right to left.
constexpr int kLayoutRightToLeft = 2;
// Places a glyph (GlyphSize) and a caption (TextSize) inside the client rectangle CR: TR receives the caption's
// rectangle, GP the glyph's top-left. Layout: glyph 0 left, 1 right, 2 top, 3 bottom of the caption. Alignment:
// 0 left, 1 right, 2 centre. VerticalAlignment: 0 top, 1 bottom, 2 centre. Margin and Spacing -1: automatic.
void CalcButtonContentLayout(const TRect& CR, const forms::TSize& GlyphSize, const forms::TSize& TextSize,
                             int VerticalAlignment, int Flags, TRect& TR, TPoint& GP, int Spacing, int Margin,
                             int Alignment, int Layout);

}  // namespace skin
