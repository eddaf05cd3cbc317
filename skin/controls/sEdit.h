#pragma once
// The skinned single-line edit. The platform edit keeps typing, caret and selection; the frame, the background, the
// text while the edit has no focus, the text hint and the added glyph are painted from the cache of the edit's skin
// data. Without an active skin the edit is the platform edit, plus the added glyph in its frame.
#include "platform/forms/edits.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/acntTypes.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGlyphUtils.h"

namespace skin {

// CtrlSkinState bit: the frame must be laid out again before the next painting.
constexpr std::uint32_t ACS_FRAMERECALC = 0x40000;

// What the single-line edits share: the layout of the glyph beside the text and the painting of texts and glyph
// into the cache.
namespace editpaint {
// Whether the control reads from right to left: its glyph then sits at the right end.
bool RightToLeft(const forms::TControl* Control);
// The glyph rectangle in window coordinates for a control of that size.
TRect GlyphRect(const forms::TControl* Control, int BorderWidth, const TRect& Padding, int GlyphWidth);
// Padding scaled to the skin data's density.
TRect ScaledPadding(TacPadding* Padding, TsCommonData* Data);
// The text shown for a password character ('*' shows as a black circle).
String PasswordText(const String& Text, rtl::Char PasswordChar);
// The hint of an empty edit, in the font colour mixed with the background (Weight of 255 for the font colour) when
// skinned, in grey text when not.
void PaintTextHint(TCanvas* Canvas, const String& Hint, bool Skinned, int Weight, TColor FontColor, TColor BgColor,
                   win::UINT Flags, const TRect& R);
// The added glyph into the cache, centred in GlyphRect.
void PaintAddedGlyph(TsCommonData* Data, TacAddedGlyph* Glyph, forms::TControl* Control, const TRect& GlyphRect);
// The line height of the control's font: text metric height plus 6, 0 when unreadable.
int FontLineHeight(forms::TFont* Font);
// The first NCCALCSIZE rectangle shrunk by the padding (plus the vertical alignment offset added to its Top) and
// by the glyph's room on its side; returns the padding applied.
TRect ApplyNCPadding(win::RECT& R, const TRect& Padding, forms::TVerticalAlignment Alignment, int ControlHeight,
                     forms::TFont* Font, int GlyphSpace, bool RightToLeft);
}  // namespace editpaint

// What the skinned single-line edits (the edit and the masked edit) share over their platform edit: the skin
// data, the added glyph, the padding and the bound label with their life, the frame and glyph measures, the client
// rectangle shrunk by the padding, and the copy of the frame from the cache. FrameWidth is the frame's width when
// the edit has a border.
template <class Base>
class TacSkinnedEdit : public Base {
 public:
  TacSkinnedEdit(rtl::TComponent* AOwner, int FrameWidth);
  ~TacSkinnedEdit() override;
  void AfterConstruction() override;
  void Loaded() override;
  // The glyph lets go of its image list when the list is freed.
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

  TsCtrlSkinData* SkinData() const { return FCommonData; }
  TacAddedGlyph* AddedGlyph() const { return FAddedGlyph; }
  TacPadding* Padding() const { return FPadding; }
  TsBoundLabel* BoundLabel() const { return FBoundLabel; }
  TsDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TsDisabledKind Value);
  forms::TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
  void SetVerticalAlignment(forms::TVerticalAlignment Value);

  // Measures in window coordinates.
  int BorderWidth() const { return this->BorderStyle() != forms::TBorderStyle::bsNone ? FFrameWidth : 0; }
  bool GlyphVisible() const;
  int GlyphSpace() const;
  TRect GlyphRect();
  const TRect& AddedPadding() const { return FAddedPadding; }

 protected:
  // Every message goes through the edit's own stages, then to the bound label.
  void WndProc(forms::TMessage& Message) override;
  virtual void EditWndProc(forms::TMessage& Message) = 0;
  // Rebuilds the cache; false when the parent's background is not ready.
  virtual bool PrepareCache() = 0;
  void PaddingChanged();
  void FrameChanged();
  // WM_NCCALCSIZE: the platform's client rectangle, then shrunk by the padding and the glyph.
  void CalcClientRect(forms::TMessage& Message);
  // Copies the frame of width Width (plus the padding) and the glyph column from the cache into DC.
  void CopyFrameFromCache(win::HDC DC, int Width);
  // Unskinned, after the platform's frame: the glyph column copied from the cache into the window.
  void PaintStdGlyph();
  // The first stage of the edits' message handling, in every state: without skin data the platform edit alone,
  // sizing forgets the glyph's place, a change of the enabled state repaints. True when the message is done.
  bool HandleEditCommon(forms::TMessage& Message);
  // The skin commands both edits answer alike: their default section and a new density; the rest go to the common
  // handler. True when answered.
  bool HandleEditSkinCommand(forms::TMessage& Message);
  // Text not at the top: the frame is laid out again before the next painting.
  void RecalcFrameForAlignment();
  // The face from the cache, rebuilt first when stale, into DC (the window's, between BeginPaint and EndPaint,
  // when null), unless the skin data is updating.
  void PaintHandler(win::HDC DC);
  // The frame of width Width from the cache, rebuilt first when stale, into DC (the window's when null).
  void PaintFrame(win::HDC DC, int Width);

  TsCtrlSkinData* FCommonData = nullptr;
  TacAddedGlyph* FAddedGlyph = nullptr;
  TacPadding* FPadding = nullptr;
  TsBoundLabel* FBoundLabel = nullptr;
  TsDisabledKind FDisabledKind{TsDisabledKindItem::dkBlended};
  forms::TVerticalAlignment FVerticalAlignment = forms::TVerticalAlignment::taAlignTop;
  TRect FAddedPadding{};
  TRect FAddedGlyphRect{-1, 0, 0, 0};

 private:
  int FFrameWidth;
};

class TsEdit : public TacSkinnedEdit<forms::TEdit> {
 public:
  explicit TsEdit(TComponent* AOwner);

  TRect TextRect();

  // Rebuilds the cache; false when the parent's background is not ready.
  bool PrepareCache() override;
  virtual void PaintText();

  forms::TNotifyEvent OnSelectionChanged;  // the selection changed through a key or mouse message

 protected:
  void EditWndProc(forms::TMessage& Message) override;
  void Dispatch(forms::TMessage& Message) override;

 private:
  void PaintBorder(win::HDC DC);
  void Redraw();

  bool NCDown = false;
};

extern template class TacSkinnedEdit<forms::TEdit>;
extern template class TacSkinnedEdit<forms::TMaskEdit>;

}  // namespace skin
