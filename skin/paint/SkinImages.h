#pragma once
// Painting skin images into 32-bit work bitmaps. A skin image holds one frame per control state side by side
// (and, for masked images, a mask of the same layout below the frames). The nine-slice painters copy the four
// corners of a frame unscaled and tile or stretch its sides and centre over a target rectangle of any size; they
// differ only in how each piece is mixed into the target. The glyph painter puts one frame down unscaled.
#include <cstdint>

#include "platform/forms/graphics.h"

namespace skin {

using forms::TBitmap;
using forms::TPoint;
using forms::TRect;

struct TCacheInfo;
struct TsMaskData;

// Nine-slice painting of frame State (clamped to the last frame) of MaskData over D. CacheInfo is the parent's
// background behind Bmp; only the corners see it. Corners take that background under their transparent pixels
// when UpdateCorners is set and the image's Cfg says its corners hold the key colour. Masked pieces are mixed
// through the mask; images with per-pixel alpha are composited; others are copied.
void PaintSkinImage(TBitmap* Bmp, const TRect& D, const TCacheInfo& CacheInfo, bool UpdateCorners, int State,
                    const TsMaskData& MaskData);
// The part of D that PaintSkinImage of MaskData in State covers with the image's own opaque pixels, whatever lies
// beneath them: the stretched centre of a masked image whose mask leaves the centre wholly to the image; an empty
// rectangle where there is none. A background painted under the image need not reach there.
TRect OpaqueCentre(TBitmap* Bmp, const TRect& D, int State, const TsMaskData& MaskData);
// The same for targets whose alpha matters (layered windows): masked pieces also build the target's alpha, and
// transparent corner pixels always take the background (or become transparent without one).
void PaintSkinImageAlpha(TBitmap* Bmp, const TRect& D, const TCacheInfo& CacheInfo, int State,
                         const TsMaskData& MaskData);
// The same mixed in at Opacity (0..255). The side strips keep only the part of at most Margins' widths along the
// outer edge (the corners keep their full size); a masked image's centre is never painted.
void PaintSkinImageBlended(TBitmap* Bmp, const TRect& D, const TCacheInfo& CacheInfo, std::uint8_t Opacity,
                           const TRect& Margins, int State, const TsMaskData& MaskData);
// One frame unscaled with its top-left at P (a negative P cuts the frame's first columns or rows). Mode 1 paints
// normally; any other Mode paints the frame faded.
void PaintSkinGlyph(TBitmap* Bmp, const TPoint& P, int State, const TCacheInfo& CacheInfo, const TsMaskData& MaskData,
                    int Mode);
// Copies the block of Image's bitmap at Src (a texture tile) into DstRect of Dst through the mask that lies half the
// image's height below it. Transparent (magenta) pixels take the parent's pixel when CacheInfo is ready, else
// CacheInfo's FillColor unless that is magenta too, else leave the target.
void CopyMaskedTile(TBitmap* Dst, const TRect& DstRect, const TPoint& Src, const TsMaskData& Image,
                    const TCacheInfo& CacheInfo);

// The bitmap an image's pixels lie in: its own, else the master bitmap of its manager; nil without either.
TBitmap* SkinImageSource(const TsMaskData& Image);

}  // namespace skin
