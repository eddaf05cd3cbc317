#pragma once
// Captions in the colours of a skin section: the font colour, one-pixel contours around the text, a soft glow
// behind it and the disabled mix; the standard look without a skin; the blur of the glow mask; and the small text
// measuring helpers (extents, ellipsis, line heights, a rotated font). Text is always drawn with DrawTextW and the
// caller's format flags. Nothing here raises on bad input: empty texts are skipped, invalid sections fall back to
// the canvas as it is, missing metrics give 0.
#include <array>
#include <functional>

#include "platform/forms/controls.h"
#include "platform/forms/graphics.h"
#include "skin/paint/sConst.h"

namespace skin {

class TsSkinManager;
class TsCommonData;
struct TsFontColor;

// What the caption painter reads of a control's skin data.
struct TacCtrlTextData {
  TsSkinManager* Manager = nullptr;
  int SkinIndex = -1;
  bool Skinned = false;
  bool CustomFont = false;      // the control keeps its own font and paints in the standard look
  TBitmap* CacheBmp = nullptr;  // the control's cache bitmap; the glow is painted into it
  forms::TControl* Owner = nullptr;
  TColor ColorTone = forms::clNone;
  int HUEOffset = 0;
  int Saturation = 0;
};

// The view of a control's skin data.
TacCtrlTextData CtrlTextData(TsCommonData* Data);

// The section that paints the background under a control in a state (-1: none), answered by the control's
// parent; registered by the engine when it starts. Until then a control's own section is kept.
using TBGSectionQuery = std::function<int(forms::TControl* Control, int SkinIndex, TsSkinManager* Manager, int State)>;
extern TBGSectionQuery BGSectionQuery;

// A control's caption in the colours of its section and state (min(State, 2)); the glow goes into the control's
// cache bitmap. A control painted in one of the standard sections takes the section its parent paints under it,
// or the parent's font colour in the standard look when there is none. Manager is not consulted: the data's
// manager is.
void WriteControlText(TCanvas* Canvas, const String& Text, bool Enabled, bool AllowGlow, TsSkinManager* Manager,
                      int State, TsCommonData* Data, win::UINT Flags, TRect Rect);
void WriteControlText(TCanvas* Canvas, const String& Text, bool Enabled, bool AllowGlow, TsSkinManager* Manager,
                      int State, const TacCtrlTextData& Data, win::UINT Flags, TRect Rect);
// A text in a section's colours without a control (nil Manager: the default manager).
void DrawSectionText(TCanvas* Canvas, const String& Text, bool Enabled, TsSkinManager* Manager, int State,
                     int SkinIndex, win::UINT Flags, TRect Rect);
// Standard look: enabled in the canvas font; disabled in clBtnHighlight one pixel right and down, then clBtnShadow.
void DrawStdControlText(TCanvas* Canvas, const String& Text, bool Enabled, win::UINT Flags, TRect Rect);
// The contours of FontColor (in the order left, top, right, bottom, each a pixel off that way; -1 none), then the
// text in its colour; every colour goes through Filter first.
void DrawTextWithContours(win::HDC DC, const String& Text, const TsFontColor& FontColor, win::UINT Flags,
                          const TRect& Rect, const std::function<TColor(TColor)>& Filter);

// Offsets bits of PaintTextGlow: the text is also drawn one pixel to the left, up, to the right, down.
constexpr int goLeft = 1, goTop = 2, goRight = 4, goBottom = 8, goAll = 15;
// A glow of Size around the text into a 32-bit bitmap, in the bitmap canvas's font. Mask keeps the blurred 8-bit
// text mask between calls: a mask of the needed size is used as it is (drop it when the text changes); a nil one
// is made (the caller owns it).
void PaintTextGlow(TBitmap* Bitmap, const String& Text, const TRect& Rect, TBitmap*& Mask, TColor Color, int Size,
                   int Offsets, win::UINT Flags);
// The colour through the control's tone, hue offset and saturation, as RGB.
TColor ApplyControlColorFilters(TColor Color, TsCommonData* Data);
TColor ApplyControlColorFilters(TColor Color, const TacCtrlTextData& Data);

// Blur of 8-bit bitmaps: weights for offsets -16..16 that round to 0 or 1 (a flat average over the offsets that
// count), normalised, and the half-width that holds all weights above 1/510.
struct TacBlurKernel {
  std::array<float, 33> Weights{};  // index 16 + offset
  int Size = 0;
};
TacBlurKernel MakeBlurKernel(double Radius);
// Every row, then every column, of a pf8bit DIB; other bitmaps are left alone.
void BlurByteBitmap(TBitmap* Bitmap, double Radius);

// DrawTextW with the text cut to 5460 characters.
int DrawTextCapped(win::HDC DC, const String& Text, TRect& Rect, win::UINT Flags);
int CanvasDrawText(TCanvas* Canvas, const String& Text, win::UINT Flags, TRect& Rect);
int CanvasTextWidth(TCanvas* Canvas, const String& Text);
int CanvasTextHeight(TCanvas* Canvas, const String& Text);
forms::TSize CanvasTextExtent(TCanvas* Canvas, const String& Text);
void CanvasTextRect(TCanvas* Canvas, const TRect& Rect, int X, int Y, const String& Text);
// GetTextExtentPoint32W; with DC 0 on the screen DC with Font selected (when given).
bool GetTextExtentDC(win::HDC DC, const String& Text, forms::TSize& Size, win::HFONT Font);
// Text cut to Width pixels with "..." appended; empty when even "..." does not fit.
void EllipsizeText(TCanvas* Canvas, const String& Text, int Width, String& Result);
// On the screen DC: the height without leadings, or the cell height plus 6; 0 without metrics.
int GetFontLineHeight(win::HFONT Font, bool WithoutLeading);
// On the screen DC: the size of Text (word-wrapped into Width when asked), the width of "I" added when asked.
void GetFontTextSize(win::HFONT Font, const String& Text, win::UINT Flags, forms::TSize& Size, bool AddIWidth,
                     int Width, bool WordWrap);
bool FontsAreEqual(forms::TFont* Font1, forms::TFont* Font2);
// Selects a font made from Font turned by Angle tenths of a degree (an "MS Sans Serif" font becomes "Arial") and
// sets the text colour; returns the font selected before, for the caller to select back.
win::HFONT SelectRotatedFont(win::HDC DC, forms::TFont* Font, int Angle);

}  // namespace skin
