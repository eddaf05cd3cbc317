#pragma once
// Section painting for bitmaps whose alpha matters (frames that become layered windows): a section background with
// a meaningful alpha channel, then the section's border image; and the disabled look of a control's image.
#include <cstdint>

#include "platform/forms/controls.h"
#include "platform/forms/graphics.h"
#include "skin/paint/sConst.h"

namespace skin {

using forms::TBitmap;
using forms::TColor;
using forms::TPoint;
using forms::TRect;

class TacSkinData;

// Section SkinIndex in State (clamped to the section's states; the background to state 2) into R: background with
// alpha, then the border image, whose transparent corners show what lay under R before. R must lie inside the
// bitmap; when it is the whole bitmap the result is premultiplied for a layered window.
void PaintSectionAlpha(int SkinIndex, int State, TacSkinData* SkinData, TBitmap* Bmp, const TRect& R);
// The background alone. Color 0xFF00FF takes the section's colour, texture and gradient; any other colour paints
// that colour alone.
void PaintSectionBgAlpha(int SkinIndex, int State, const TRect& R, TColor Color, TacSkinData* SkinData, TBitmap* Bmp);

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
