#pragma once
// The extra image an edit shows inside its frame, and the library's two standard glyph lists: a character list of
// icon-font and symbol-font glyphs made at start-up, and a list of five pictures (the library's resources) made
// when first needed.
#include <memory>

#include "platform/forms/controls.h"
#include "skin/paint/acAlphaImageList.h"

namespace skin {

class TsCommonData;

class TacAddedGlyph : public rtl::TPersistent {
 public:
  // AOwner is the edit that shows the glyph, ASkinData its skin data (both may be nil).
  TacAddedGlyph(forms::TWinControl* AOwner, TsCommonData* ASkinData);
  ~TacAddedGlyph() override;

  int Blend() const { return FBlend; }  // transparency in per cent
  void SetBlend(int Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  bool Grayed() const { return FGrayed; }
  void SetGrayed(bool Value);
  TColor ColorTone() const { return FColorTone; }
  void SetColorTone(TColor Value);
  forms::TCustomImageList* Images() const { return FImages; }
  void SetImages(forms::TCustomImageList* Value);
  forms::TWinControl* Owner() const { return FOwner; }

  // Frames in the image: a strip of square frames gives its width by its height, anything else 1.
  int ImageCount() const;
  int Width() const;  // of one frame, at the owner's density
  int Height() const;
  // The list the glyph is taken from: Images when it holds ImageIndex, else the standard glyph list.
  forms::TCustomImageList* GlyphList() const;
  // The owner repaints; with UpdateCoords its frame (which holds the glyph) is laid out anew.
  void Invalidate(bool UpdateCoords);

  TsCommonData* SkinData;

 private:
  int FBlend = 0;
  int FImageIndex = -1;
  bool FGrayed = false;
  TColor FColorTone = forms::clNone;
  forms::TWinControl* FOwner;
  forms::TCustomImageList* FImages = nullptr;
  std::unique_ptr<forms::TChangeLink> FImageChangeLink;
};

// The standard glyph lists; nil until made. StdCharGlyphs exists between start-up and shutdown.
extern TsCharImageList* StdCharGlyphs;
extern TsAlphaImageList* StdPngGlyphs;
// Indexes of StdPngGlyphs.
enum TacStdPngGlyph { spgFind, spgRefresh, spgDropDown, spgEllipsis, spgClear };

void CreateStdCharGlyphs();
void CreateStdPngGlyphs();
// StdPngGlyphs (made on the first call) while the buttons option OldGlyphsMode is on, else StdCharGlyphs.
forms::TCustomImageList* GetStdGlyphList();

void StartGlyphUtils();
void StopGlyphUtils();

}  // namespace skin
