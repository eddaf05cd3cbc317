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
class TsCommonData;
struct TsMaskData;

// Section SkinIndex in State (clamped to the section's states; the background to state 2) into R: background with
// alpha, then the border image, whose transparent corners show what lay under R before. R must lie inside the
// bitmap; when it is the whole bitmap the result is premultiplied for a layered window.
void PaintSectionAlpha(int SkinIndex, int State, TacSkinData* SkinData, TBitmap* Bmp, const TRect& R);
// The background alone. Color 0xFF00FF takes the section's colour, texture and gradient; any other colour paints
// that colour alone.
void PaintSectionBgAlpha(int SkinIndex, int State, const TRect& R, TColor Color, TacSkinData* SkinData, TBitmap* Bmp);

// The control's border into its cache bitmap (made to the control's size when needed), over the background its
// parent reports, for State of the section's border image. Without a border image only a frame of BorderWidth in
// the control's background colour is filled on DC and ContentRect is left alone. With one, ContentRect becomes R
// less the image's borders, or R less BorderWidth when that is given (the band beyond the image's border filled
// with the background colour), and the border strips of BorderWidth go from the cache to DC.
void PaintControlBorder(win::HDC DC, const TRect& R, int BorderWidth, TRect& ContentRect, int State,
                        TsCommonData* CommonData);

// The chosen corners (1 top-left, 2 bottom-left, 4 top-right, 8 bottom-right) of the control's cache repainted
// from the background under the control wherever frame State of the section's border image is see-through. Only
// under an active manager, and only for border images whose corners the skin marks as holding the key colour.
void PaintTransparentCorners(TsCommonData* CommonData, int State, int Corners);

// The pixel work of PaintTransparentCorners for callers that ask for the background themselves (window handlers):
// repaints the chosen corners of a cache from the parent's answer wherever frame State of the border image is
// transparent (magenta; a masked image's picture, not its mask, decides): a bitmap answer gives the parent's pixel
// at the answer's offset (when inside the parent's bitmap), a colour answer that colour (for unmasked images only
// when it is not magenta). An image with its own bitmap and no frame count counts as three masked frames over the
// whole bitmap.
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
