#pragma once
// Section painting for bitmaps whose alpha matters (frames that become layered windows): a section background with
// a meaningful alpha channel, then the section's border image; and the disabled look of a control's image.
#include <cstdint>

#include "platform/forms/controls.h"
#include "platform/forms/graphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sConst.h"

namespace skin {

using forms::TBitmap;
using forms::TColor;
using forms::TPoint;
using forms::TRect;

class TacSkinData;
struct TsMaskData;

// Section SkinIndex in State (clamped to the section's states; the background to state 2) into R: background with
// alpha, then the border image, whose transparent corners show what lay under R before. R must lie inside the
// bitmap; when it is the whole bitmap the result is premultiplied for a layered window.
void PaintSectionAlpha(int SkinIndex, int State, TacSkinData* SkinData, TBitmap* Bmp, const TRect& R);
// The background alone. Color 0xFF00FF takes the section's colour, texture and gradient; any other colour paints
// that colour alone.
void PaintSectionBgAlpha(int SkinIndex, int State, const TRect& R, TColor Color, TacSkinData* SkinData, TBitmap* Bmp);

// A control's border once its skin data has answered the questions the border needs: Cache is the control's
// cache bitmap (of the control's size), Position the control's place in its parent, Answer the parent's background
// under it, Border the section's border image (nil for none) and BorderStates the states of the image's section.
// Without an image, BorderWidth pixels along R's edges on DC get BgColor and ContentRect is left alone. With one, the
// image is painted into the cache over the parent's background; ContentRect becomes R less the image's borders,
// or less BorderWidth when that is given (the band between filled with BgColor), and the border strips go to DC.
void PaintBorderWithAnswer(win::HDC DC, TBitmap* Cache, const TRect& R, int BorderWidth, TRect& ContentRect, int State,
                           TColor BgColor, const TsMaskData* Border, int BorderStates,
                           const TacBackgroundQuery& Answer, const TPoint& Position);

// Repaints the chosen corners (1 top-left, 2 bottom-left, 4 top-right, 8 bottom-right) of a control's cache from
// the parent's answer wherever frame State of the border image is transparent (magenta; a masked image's picture,
// not its mask, decides): a bitmap answer gives the parent's pixel at the answer's offset (when inside the parent's
// bitmap), a colour answer that colour (for unmasked images only when it is not magenta). An image with its own
// bitmap and no frame count counts as three masked frames over the whole bitmap.
void RepairTransparentCorners(TBitmap* Cache, const TsMaskData& Border, int State, int Corners,
                              const TacBackgroundQuery& Answer);

// Greys (dkGrayed) and then blends (dkBlended) a control's image. The blend mixes in the parent's background under
// the image (CacheInfo moved by Offset) when the cache is ready, else CacheInfo's FillColor or, when that is magenta,
// the control's background colour.
void ApplyDisabledKind(TBitmap* Bmp, TsDisabledKind Kind, forms::TControl* Control, const TPoint& Offset,
                       const TCacheInfo& CacheInfo);
// The background colour of a control as the skin shows it; the per-control skin data registers its answer.
// Without one the control's own colour is taken.
using TControlBgColorQuery = TColor (*)(forms::TControl* Control);
extern TControlBgColorQuery ControlBgColorQuery;

}  // namespace skin
