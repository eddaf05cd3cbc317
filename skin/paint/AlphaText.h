#pragma once
// Text written into 32-bit bitmaps with a correct alpha: the text is drawn black on white into a separate
// bitmap (GDI text output leaves alpha 0) and that rendering serves as a coverage map for the colour and the
// alpha of the target's pixels. Used for captions of bitmaps that become layered windows.
#include "platform/forms/graphics.h"
#include "skin/paint/sConst.h"

namespace skin {

class TsSkinManager;
struct TsFontColor;

// Text in Color (RGB) into R of a pf32bit bitmap, in the bitmap canvas's font with the DrawText format Flags.
// AlphaMode false: the target is opaque (alpha 255 where ink lands); true: the target carries alpha and the result
// is premultiplied.
void PaintAlphaText(TBitmap* Bmp, const String& Text, bool AlphaMode, TColor Color, win::UINT Flags, const TRect& R);
// Text in the colours of state State of section SkinIndex (nil Manager: the default manager); without a manager
// or such a section, in the canvas font's colour. Contours are painted only in alpha mode.
void PaintSkinText(TBitmap* Bmp, const String& Text, bool AlphaMode, TsSkinManager* Manager, int State, int SkinIndex,
                   win::UINT Flags, const TRect& R);
// The same with the colours given: the contours (-1 none; alpha mode only) one pixel off to the left, top, right
// and bottom, then the text in the main colour.
void PaintSkinTextColors(TBitmap* Bmp, const String& Text, bool AlphaMode, const TsFontColor& Colors, win::UINT Flags,
                         const TRect& R);

}  // namespace skin
