#pragma once
// Painting a skin section in one of its states into a 32-bit work bitmap: the background (colour, texture and
// gradient mixed by the state's shares, laid over the parent's background by the state's transparency), then the
// section's corner images and its border image. The texture fills lay a skin image over a rectangle in the layout
// its DrawMode names. Invalid skin data, sections, images or rectangles paint nothing.
#include "platform/forms/controls.h"
#include "platform/forms/graphics.h"
#include "skin/paint/sConst.h"

namespace skin {

using forms::TBitmap;
using forms::TCanvas;
using forms::TColor;
using forms::TPoint;
using forms::TRect;

struct TCacheInfo;
struct TsMaskData;
struct TsGeneralData;
class TacSkinData;
class TsCommonData;

// The background of section SkinIndex in State (clamped to the section's states and to 2) into Rect of Bitmap.
// CacheInfo is the parent's background; Offset is Rect's position in the parent. CustomColor 0xFF00FF takes the
// section's own look, any other colour paints that colour alone, opaque. TextureIndex -1 takes the state's texture;
// HotTextureIndex is the texture of the states above 0 for masked textures that are painted last.
void PaintSectionBackground(int SkinIndex, const TCacheInfo& CacheInfo, int State, TColor CustomColor,
                            int HotTextureIndex, int TextureIndex, TacSkinData* SkinData, TBitmap* Bitmap,
                            const TPoint& Offset, const TRect& Rect);
// The corner images of section S (ImgTL, ImgTR, ImgBL, ImgBR) at Rect's corners in State.
void PaintCornerImages(const TsGeneralData& S, TacSkinData* SkinData, TBitmap* Bmp, const TRect& Rect, int State);
// Background, corner images and border image. Rect must lie inside the bitmap.
void PaintSection(int SkinIndex, const TCacheInfo& CacheInfo, int HotTextureIndex, int TextureIndex,
                  TacSkinData* SkinData, TBitmap* Bitmap, const TPoint& Offset, const TRect& Rect, int State);
// PaintSection into a work bitmap of Rect's size, copied to DC at Rect.
void PaintSectionToDC(int SkinIndex, const TCacheInfo& CacheInfo, TacSkinData* SkinData, win::HDC DC,
                      const TPoint& Offset, const TRect& Rect, int State);
// PaintSection of Index1 (Index2 when Index1 is negative) over the whole Bitmap. With a DC the bitmap first takes
// the DC's area at Rect's top-left and serves as its own background; without one the background is FillColor.
// Returns the index used, -1 when both are negative.
int PaintSectionOverDC(TBitmap* Bitmap, int Index1, int Index2, win::HDC DC, TColor FillColor, const TRect& Rect,
                       TacSkinData* SkinData, int State);

// The background of a fixed element (a scroll button, a slider): NormalTexture in state 0, OtherTexture else.
void PaintConstElementBackground(int SkinIndex, int NormalTexture, int OtherTexture, TacSkinData* SkinData,
                                 TBitmap* Bitmap, const TPoint& Offset, const TRect& Rect, int State,
                                 const TCacheInfo& CacheInfo);
// Background plus BorderImage.
void PaintConstElement(int SkinIndex, int BorderImage, int NormalTexture, TacSkinData* SkinData, TBitmap* Bitmap,
                       const TPoint& Offset, const TRect& Rect, int State, const TCacheInfo& CacheInfo, int HotTexture);

// The colour a control asks for instead of its section's look, resolved through the skin: with the skin data's
// CustomColor the colour of its owner (the form's for a form's skin provider, else the owner control's), else (and
// without an owner) 0xFF00FF, which keeps the section's look.
TColor ControlCustomColor(TsCommonData* Data);
// The section background of the control's skin data (its SkinIndex and skin data) with its own colour.
void PaintControlBackground(TsCommonData* Data, const TCacheInfo& CacheInfo, int State, TBitmap* Bitmap,
                            const TPoint& Offset, const TRect& Rect);
// Background, corner images, border image (none in state 0 when the image paints nothing there), then the
// control's colour filters (tone, hue, saturation) over the whole bitmap (magenta pixels left out); without a
// border image the filters run only when the state is opaque.
void PaintControlSkin(TsCommonData* Data, const TCacheInfo& CacheInfo, bool UpdateCorners, TBitmap* Bitmap,
                      const TPoint& Offset, const TRect& Rect, int State);

// Asks Parent for the background under Rect (Offset: the control's place in it) first, then paints background,
// border and corner images over the answer (no colour filters). False when the parent answers that it is not
// ready yet (nothing is painted then; the caller paints again later).
bool PaintControlSkinOverParent(TsCommonData* Data, forms::TControl* Parent, bool UpdateCorners, TBitmap* Bitmap,
                                const TPoint& Offset, const TRect& Rect, int State);

// Lays an unmasked texture over Rect of Canvas by Mode; Rect becomes the area the texture left to the state
// colour (Left = Right = -1 when none).
void PaintTextureFill(TCanvas* Canvas, TRect& Rect, TBitmap* Texture, int Mode, const TsMaskData& SkinImage);
// Lays a masked texture over Rect (modes 0 and 10; the parts mode 10 leaves show the parent's background from
// CacheInfo); Rect becomes -1, -1, -1, -1. Other modes paint nothing and leave Rect.
void PaintMaskedTextureFill(TBitmap* Bitmap, TRect& Rect, const TCacheInfo& CacheInfo, int Mode,
                            const TsMaskData& SkinImage);

// True when SkinIndex names a section of SkinData.
bool IsValidSection(const TacSkinData* SkinData, int SkinIndex);
// True when Index names an image of SkinData.
bool IsValidImage(const TacSkinData* SkinData, int Index);
// The arrow image of the spin button on Side: the up-down button section's own glyph, else the glyph of the scroll
// button of that side; -1 when the skin has neither (the arrow is then drawn).
int SpinArrowGlyph(const TacSkinData* SkinData, TacSide Side);

}  // namespace skin
