#pragma once
// The skinned bitmap button: the class library's bitmap button painted from the skin's "BUTTON" section (or the
// section its skin data names), a sibling of the skinned push button. The glyph comes from an image list or from the
// button's Glyph bitmap; glyph and caption are placed by Layout, Margin and Spacing with the alignments of the whole
// content and of the caption's lines; the glyph may be blended, toned, greyed and reflected; the content lies under
// or over the skin's border image; child controls move with the pressed face. Without an active skin the button
// still draws itself into its cache: the standard push button, then its caption and glyph.
#include "platform/forms/buttons.h"
#include "platform/forms/imglist.h"
#include "skin/controls/sButtonCore.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/acntTypes.h"

namespace skin {

class TsBitBtn : public forms::TBitBtn {
 public:
  explicit TsBitBtn(rtl::TComponent* AOwner);
  ~TsBitBtn() override;
  void AfterConstruction() override;
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;
  void Invalidate() override;

  TsCtrlSkinData* SkinData() const { return FCommonData; }
  bool AcceptsControls() const { return FAcceptsControls; }
  void SetAcceptsControls(bool Value) { SetBoolProp(0, Value); }
  bool DrawOverBorder() const { return FDrawOverBorder; }
  void SetDrawOverBorder(bool Value) { SetBoolProp(1, Value); }
  bool Reflected() const { return FReflected; }
  void SetReflected(bool Value) { SetBoolProp(2, Value); }
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value) { SetBoolProp(3, Value); }
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool Value) { SetBoolProp(4, Value); }
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  // Also true while the button is skinned and the manager shows every glyph discoloured.
  bool Grayed();
  void SetGrayed(bool Value);
  int Blend() const { return FBlend; }
  void SetBlend(int Value) { SetIntProp(0, Value); }
  int FocusMargin() const { return FFocusMargin; }
  void SetFocusMargin(int Value) { SetIntProp(1, Value); }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { SetIntProp(2, Value); }
  int TextOffset() const { return FOffset; }
  void SetTextOffset(int Value) { SetIntProp(3, Value); }
  forms::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(forms::TAlignment Value);
  forms::TAlignment TextAlignment() const { return FTextAlignment; }
  void SetTextAlignment(forms::TAlignment Value);
  forms::TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
  void SetVerticalAlignment(forms::TVerticalAlignment Value);
  TacAnimatEvents AnimatEvents() const { return FAnimatEvents; }
  void SetAnimatEvents(TacAnimatEvents Value) { FAnimatEvents = Value; }
  TsDisabledGlyphKind DisabledGlyphKind() const { return FDisabledGlyphKind; }
  void SetDisabledGlyphKind(TsDisabledGlyphKind Value);
  TsDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TsDisabledKind Value);
  TColor FocusedColor() const { return FFocusedColor; }
  void SetFocusedColor(TColor Value);
  TColor GlyphColorTone() const { return FGlyphColorTone; }
  void SetGlyphColorTone(TColor Value);
  forms::TCustomImageList* Images() const { return FImages; }
  void SetImages(forms::TCustomImageList* Value);

  TBmpPaintEvent OnPaint;
  TacGetColoring OnGetColoring;
  forms::TNotifyEvent OnMouseEnter, OnMouseLeave;

  virtual TColor GetColorTone() { return FGlyphColorTone; }
  virtual forms::TCustomImageList* GetImages() { return FImages; }
  virtual int CurrentImageIndex() { return FImageIndex; }
  // 0 normal, 1 hot, 2 pressed, 3 default (the form's default button while no other button has the focus).
  virtual int CurrentState();
  // The glyph's rectangle from the last layout.
  TRect ImgRect();
  TRect CaptionRect() const { return FCaptionRect; }
  // An image of Images is usable for the current state.
  bool HasImage();
  int GlyphWidth();
  int GlyphHeight();
  forms::TSize TextRectSize();
  // Places glyph and caption (CaptionRect, ImgRect) in the button.
  void CalcLayout();
  // The colours the current state is coloured with (clNone: no change), after OnGetColoring.
  void GetColoring(TacColoring& Coloring);
  // Rebuilds the cache; false when the parent's background is not ready yet.
  bool PrepareCache();

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
  // A button without images takes the action list's, and without an image index the action's.
  void ActionChange(rtl::TObject* Sender, bool CheckDefaults) override;
  void MouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) override;
  void MouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) override;
  // Whether the button is the one Enter presses changes its face: the cached face is made again.
  void SetButtonStyle(bool ADefault) override;

 private:
  void SetBoolProp(int Index, bool Value);
  void SetIntProp(int Index, int Value);
  void ImagesChanged(rtl::TObject* Sender);
  bool HandleOwnCommand(forms::TMessage& Message);
  void SkinnedWndProc(forms::TMessage& Message);
  void PaintHandler(win::HDC DC);
  void StdDrawItem(const win::DRAWITEMSTRUCT& Item);
  void DrawCaption(const TacColoring& Coloring, TCanvas* Canvas);
  // The glyph's colour: the colouring's, else the tone unless the glyph is shown discoloured in State.
  TColor GlyphColor(const TacColoring& Coloring, int State);
  void ShiftChildControls(int Delta);
  bool ContentShifted();
  bool Destroying() const { return ComponentState() & rtl::csDestroying; }
  bool Designing() const { return ComponentState() & rtl::csDesigning; }

  TsCtrlSkinData* FCommonData = nullptr;
  TacButtonCore FCore;
  forms::TChangeLink* FImageChangeLink = nullptr;
  forms::TCustomImageList* FImages = nullptr;
  bool FDown = false, FGrayed = false, FShowFocus = true, FReflected = false, FShowCaption = true,
       FMouseClicked = false, FAcceptsControls = false, FDrawOverBorder = true;
  int FBlend = 0, FOffset = 0, FOldSpacing = -1, FImageIndex = -1, FFocusMargin = 1;
  forms::TAlignment FAlignment = forms::TAlignment::taCenter, FTextAlignment = forms::TAlignment::taCenter;
  forms::TVerticalAlignment FVerticalAlignment = forms::TVerticalAlignment::taVerticalCenter;
  TColor FFocusedColor = forms::clNone, FGlyphColorTone = forms::clNone;
  TsDisabledKind FDisabledKind{TsDisabledKindItem::dkBlended};
  TsDisabledGlyphKind FDisabledGlyphKind;
  TacAnimatEvents FAnimatEvents{TacAnimatEvent::aeGlobalDef};
  bool IsFocused = false, ControlsShifted = false;
  TPoint GlyphPos{};
  TRect FCaptionRect{};
  forms::TButtonLayout OldLayout = forms::TButtonLayout::blGlyphLeft;
};

}  // namespace skin
