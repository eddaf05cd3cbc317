#pragma once
// The one painter of button, edit, menu and tool-button glyphs: an image of any kind of image list, or a glyph
// bitmap holding its frames side by side, drawn for a state into a control's 32-bit cache or onto a canvas.
#include <cstdint>

#include "platform/forms/imglist.h"
#include "platform/forms/toolbar.h"
#include "platform/rtl/classes.h"
#include "skin/paint/sConst.h"

namespace skin {

class TacSkinData;
class TsCommonData;

struct TacGlyphPaintData {
  int Blend = 0;         // transparency in per cent of the image in the normal state
  int SkinIndex = -1;    // section whose colours apply; negative for none
  int ImageCount = 1;    // frames side by side in the image
  int ImageIndex = -1;   // image of Images
  int CurrentState = 0;  // 0 normal, 1 hot, 2 pressed
  bool Down = false;     // added to the frame of a list image
  bool Grayed = false;   // discoloured: one tone made from ToneSource
  bool Enabled = true;
  bool Reflected = false;
  TBitmap* Glyph = nullptr;   // used when there is no usable list image
  TBitmap* DstBmp = nullptr;  // 32-bit target, or nil to paint on Canvas
  TRect R{};                  // the image rectangle in the target
  TCanvas* Canvas = nullptr;  // its font colour is the colour of character images
  TColor ToneSource = forms::clNone;
  forms::TCustomImageList* Images = nullptr;
  int PPI = 96;
  TacSkinData* SkinData = nullptr;  // for the caller; the painter does not read it
  TsDisabledGlyphKind DisabledGlyphKind;
};

// Paints the glyph Data describes; Data itself is not changed.
void PaintGlyph(const TacGlyphPaintData& Data);

// The part of a glyph record all skinned controls share, from the control's skin data: target, density, section,
// tone source and, for character images, their colour (the canvas font's, so Data.Canvas must be set for those).
void FillGlyphDataFromSkin(TsCommonData* SkinData, TacGlyphPaintData& Data);

// The image of one tool button of a bar, painted into Bmp for the button's draw State: from the bar's disabled, hot
// or normal images, placed as the bar places it, greyed in the normal state when the skin shows discoloured
// glyphs. The bar's handler calls it for buttons whose ImageIndex lies in the bar's Images.
void PaintToolButtonGlyph(forms::TToolBar* ToolBar, forms::TToolButton* Button, forms::TCustomDrawState State,
                          TBitmap* Bmp);

// Window classes of forms that automatic form skinning leaves alone (sorted); exists between start-up and shutdown.
extern rtl::TStringList* ExcludedFormClasses;
void StartGlyphPainter();
void StopGlyphPainter();

}  // namespace skin
