#pragma once
// The skinned speed button: the class library's windowless speed button painted from the skin's "SPEEDBUTTON"
// section ("TOOLBUTTON" when flat) or the section its skin data names. Having no window, it keeps its face in the
// skin data's cache, copies the cache onto its canvas when painted and repaints itself at once when its state
// changes. It adds images per state from an image list, a glyph tone, caption alignment and offset, word wrap and
// ellipsis, a drop-down style with a popup menu and an arrow, separator and divider styles, a reflected glyph, content
// under or over the skin's border, and animated hover and press states. Without an active skin it draws the
// standard look itself.
#include "platform/forms/buttons.h"
#include "platform/forms/imglist.h"
#include "platform/forms/menus.h"
#include "platform/forms/toolbar.h"
#include "skin/controls/sButtonCore.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/acntTypes.h"

namespace skin {

class TsSpeedButton : public forms::TSpeedButton {
 public:
  explicit TsSpeedButton(rtl::TComponent* AOwner);
  ~TsSpeedButton() override;
  void AfterConstruction() override;
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;
  void Invalidate() override;

  TsCtrlSkinData* SkinData() const { return FCommonData; }
  TacAnimatEvents AnimatEvents() const { return FAnimatEvents; }
  void SetAnimatEvents(TacAnimatEvents Value) { FAnimatEvents = Value; }
  forms::TToolButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(forms::TToolButtonStyle Value);
  TsDisabledGlyphKind DisabledGlyphKind() const { return FDisabledGlyphKind; }
  void SetDisabledGlyphKind(TsDisabledGlyphKind Value);
  TsDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TsDisabledKind Value);
  forms::TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(forms::TPopupMenu* Value);
  forms::TCustomImageList* Images() const { return FImages; }
  void SetImages(forms::TCustomImageList* Value);
  TacGrayedMode GrayedMode() const { return FGrayedMode; }
  void SetGrayedMode(TacGrayedMode Value) { FGrayedMode = Value; }
  TColor GlyphColorTone() const { return FGlyphColorTone; }
  void SetGlyphColorTone(TColor Value);
  forms::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(forms::TAlignment Value) { SetAlignments(0, Value); }
  forms::TAlignment TextAlignment() const { return FTextAlignment; }
  void SetTextAlignment(forms::TAlignment Value) { SetAlignments(1, Value); }
  int Blend() const { return FBlend; }
  void SetBlend(int Value) { SetIntProp(0, Value); }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { SetIntProp(1, Value); }
  int TextOffset() const { return FOffset; }
  void SetTextOffset(int Value) { SetIntProp(2, Value); }
  int ImageIndexHot() const { return FImageIndexHot; }
  void SetImageIndexHot(int Value) { SetIntProp(3, Value); }
  int ImageIndexPressed() const { return FImageIndexPressed; }
  void SetImageIndexPressed(int Value) { SetIntProp(4, Value); }
  int ImageIndexDisabled() const { return FImageIndexDisabled; }
  void SetImageIndexDisabled(int Value) { SetIntProp(5, Value); }
  int ImageIndexSelected() const { return FImageIndexSelected; }
  void SetImageIndexSelected(int Value) { SetIntProp(6, Value); }
  bool DrawOverBorder() const { return FDrawOverBorder; }
  void SetDrawOverBorder(bool Value) { SetBoolProp(0, Value); }
  bool Grayed() const { return FGrayed; }
  void SetGrayed(bool Value) { SetBoolProp(1, Value); }
  bool Reflected() const { return FReflected; }
  void SetReflected(bool Value) { SetBoolProp(2, Value); }
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value) { SetBoolProp(3, Value); }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { SetBoolProp(4, Value); }
  bool UseEllipsis() const { return FUseEllipsis; }
  void SetUseEllipsis(bool Value) { SetBoolProp(5, Value); }
  // The button stands for an open menu of a menu bar: shown hot, mouse presses ignored.
  bool MenuOwnerMode() const { return FMenuOwnerMode; }
  void SetMenuOwnerMode(bool Value) { FMenuOwnerMode = Value; }
  bool MenuVisible() const { return FMenuVisible; }

  TBmpPaintEvent OnPaint;
  forms::TNotifyEvent OnMouseEnter, OnMouseLeave;

  virtual forms::TCustomImageList* GetImages() { return FImages; }
  // The image for the state; -1 means ImageIndex.
  virtual int CurrentImageIndex();
  // 0 normal, 1 hot, 2 pressed.
  virtual int CurrentState();
  virtual void DrawGlyph();
  // Glyph size: the Glyph bitmap's frame, else the list image (UseListWidth: the list's common width).
  virtual int GlyphWidth(bool UseListWidth);
  virtual int GlyphHeight();
  virtual void CopyToCanvas(win::HDC DC);
  // Rebuilds the cache over the parent's background; false when that is not ready yet.
  virtual bool PrepareCache();
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  virtual void StdPaint(bool PaintButton);

  bool HasImage();
  int ArrowWidth();
  int ContentMargin();
  forms::TSize TextRectSize();
  // Caption and glyph rectangles; Adjust / ShiftClicked mirror them for right-to-left reading and shift them with
  // the pressed content.
  TRect TextRect(bool Adjust);
  TRect ImgRect(bool ShiftClicked);
  // The drop-down arrow of tbsDropDown; empty for other styles.
  TRect ArrowRect();
  // Whether the glyph painter draws the glyph grey in the current state.
  bool GlyphGrayed();
  // Paints the face onto the control at once (the button has no paint messages of its own).
  void PaintNow();
  // Marks the face stale and paints it now.
  void ForceRepaint();

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
  // The action's image list and image index become the button's; a usable image replaces the glyph.
  void ActionChange(rtl::TObject* Sender, bool CheckDefaults) override;
  void Paint() override;
  void MouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) override;
  void MouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) override;

  bool FGrayed = false;
  bool FHotState = false;
  bool DroppedDown = false, FMenuVisible = false;
  bool FMenuOwnerMode = false;
  int OldMargin = -1;
  forms::TButtonLayout OldLayout = forms::TButtonLayout::blGlyphLeft;

 private:
  void SetBoolProp(int Index, bool Value);
  void SetIntProp(int Index, int Value);
  void SetAlignments(int Index, forms::TAlignment Value);
  void ImagesChanged(rtl::TObject* Sender);
  void GlyphChanged(rtl::TObject* Sender);
  bool HandleCommand(forms::TMessage& Message);
  void CommonPath(forms::TMessage& Message);
  void DrawCaption();
  void DrawArrow(const TRect& R, int State);
  void DoPrepareCache(const TCacheInfo& CacheInfo);
  bool ContentShifted();
  void PopupDropDown();
  // A, B: the arrow part at the right (with OnClick) and the arrow that makes the whole button open the menu.
  void ArrowParts(int& A1, int& A2);
  bool Destroying() const { return ComponentState() & rtl::csDestroying; }
  bool Designing() const { return ComponentState() & rtl::csDesigning; }
  bool LoadingState() const { return ComponentState() & rtl::csLoading; }

  TsCtrlSkinData* FCommonData = nullptr;
  TacButtonCore FCore;
  forms::TChangeLink* FImageChangeLink = nullptr;
  forms::TCustomImageList* FImages = nullptr;
  forms::TPopupMenu* FDropdownMenu = nullptr;
  int FBlend = 0, FOffset = 0, FOldSpacing = 4, FOldNumGlyphs = 1;
  int FImageIndex = -1, FImageIndexHot = -1, FImageIndexPressed = -1, FImageIndexDisabled = -1,
      FImageIndexSelected = -1;
  bool OldFlat = true;
  bool FWordWrap = true, FReflected = false, FUseEllipsis = true, FShowCaption = true, FDrawOverBorder = true;
  bool FStdParent = false, FStoredDown = false, SkipDropDown = false;
  forms::TAlignment FAlignment = forms::TAlignment::taCenter, FTextAlignment = forms::TAlignment::taCenter;
  TColor FGlyphColorTone = forms::clNone;
  TColor FStdFillColor = 0;
  TacGrayedMode FGrayedMode = TacGrayedMode::gmInactive;
  TsDisabledKind FDisabledKind{TsDisabledKindItem::dkBlended};
  TsDisabledGlyphKind FDisabledGlyphKind;
  forms::TToolButtonStyle FButtonStyle = forms::TToolButtonStyle::tbsButton;
  TacAnimatEvents FAnimatEvents{TacAnimatEvent::aeGlobalDef};
  rtl::TNotifyEvent OldOnChange;
};

}  // namespace skin
