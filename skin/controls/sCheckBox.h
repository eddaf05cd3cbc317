#pragma once
// The skinned check box: the class library's check box painted from the skin's "CHECKBOX" section. Under a skin
// the whole face (the parent's background, the section for the state, the caption, the focus frame and the check
// glyph) is built in the cache of its skin data, and the box takes over the mouse and the space key itself to press
// and toggle, so that hover and press can be animated. The glyph comes from an image list, from two bitmaps of its
// own or from the skin's check images. Without a skin the window is the platform's check box, except that glyph
// bitmaps of its own are still drawn by the box itself.
#include "platform/forms/buttons.h"
#include "platform/forms/imglist.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/sConst.h"

namespace skin {

using forms::TCheckBoxState;

class TsCheckBox : public forms::TCheckBox {
 public:
  explicit TsCheckBox(rtl::TComponent* AOwner);
  ~TsCheckBox() override;
  void AfterConstruction() override;
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;

  bool Checked() const { return forms::TCheckBox::Checked(); }
  // While loading only the state is set; otherwise a change repaints the box and calls OnValueChanged.
  void SetChecked(bool Value);
  // The platform's state cycle; a read-only box keeps its state.
  void Toggle() override;

  TsCommonData* SkinData() const { return FCommonData; }
  int Margin() const { return FMargin; }
  void SetMargin(int Value);
  int TextIndent() const { return FTextIndent; }
  void SetTextIndent(int Value);
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  TvaAlign VerticalAlign() const { return FVerticalAlign; }
  void SetVerticalAlign(TvaAlign Value);
  TsDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TsDisabledKind Value);
  TacAnimatEvents AnimatEvents() const { return FAnimatEvents; }
  void SetAnimatEvents(TacAnimatEvents Value) { FAnimatEvents = Value; }
  forms::TCustomImageList* Images() const { return FImages; }
  void SetImages(forms::TCustomImageList* Value);
  int ImgChecked() const { return FImgChecked; }
  void SetImgChecked(int Value) { SetByIndex(0, Value); }
  int ImgUnchecked() const { return FImgUnchecked; }
  void SetImgUnchecked(int Value) { SetByIndex(1, Value); }
  int ImgGrayed() const { return FImgGrayed; }
  void SetImgGrayed(int Value) { SetByIndex(2, Value); }
  // Glyph bitmaps of the box's own; a bitmap whose width is a whole multiple of its height holds square frames
  // for the normal, hot and pressed looks.
  TBitmap* GlyphChecked() const { return FGlyphChecked; }
  void SetGlyphChecked(TBitmap* Value) { SetGlyph(FGlyphChecked, Value); }
  TBitmap* GlyphUnChecked() const { return FGlyphUnChecked; }
  void SetGlyphUnChecked(TBitmap* Value) { SetGlyph(FGlyphUnChecked, Value); }
  // With AutoSize (the default) the box takes the size of glyph and caption.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  void AdjustSize();
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight);

  // 2 pressed, 0 normal (also while read-only), 1 hot or focused.
  int CurrentState();
  // The caption's side: Alignment, exchanged for right-to-left alignment.
  forms::TAlignment GetControlsAlignment() const;
  // The glyph's size and place.
  forms::TSize CheckSize();
  TRect CheckRect(bool NoMirror = false);
  bool HasCustomGlyph();
  // Rebuilds the face in the cache; false while the parent's background is not ready.
  bool PrepareCache();

  forms::TNotifyEvent OnValueChanged;
  forms::TNotifyEvent& OnChange = OnValueChanged;  // the name the console's windows use

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
  bool CheckNewSize(int& NewWidth, int& NewHeight) override;
  bool FPressed = false;
  bool FReadOnly = false;

 private:
  void SetByIndex(int Index, int Value);
  void SetGlyph(TBitmap* Field, TBitmap* Value);
  TBitmap* CustomGlyph();
  TRect SkinCheckRect(int Index);
  void DrawCaption();
  void DrawCheck();
  void PaintHandler(forms::TMessage& Message, bool Skinned);
  bool HandleOwnCommand(forms::TMessage& Message);
  bool SkinnedMessage(forms::TMessage& Message);
  void PressAnimation();
  void AfterToggle();
  bool Loading() const { return ComponentState() & rtl::csLoading; }
  bool Designing() const { return ComponentState() & rtl::csDesigning; }

  bool FShowFocus = true;
  int FMargin = 0;
  int FTextIndent = 2;
  TBitmap* FGlyphChecked = nullptr;
  TBitmap* FGlyphUnChecked = nullptr;
  int FImgGrayed = 0, FImgChecked = 0, FImgUnchecked = 0;
  TvaAlign FVerticalAlign = TvaAlign::vaMiddle;
  TsCommonData* FCommonData = nullptr;
  forms::TCustomImageList* FImages = nullptr;
  TsDisabledKind FDisabledKind{TsDisabledKindItem::dkBlended};
  forms::TChangeLink* FImageChangeLink = nullptr;
  TacAnimatEvents FAnimatEvents{TacAnimatEvent::aeGlobalDef};
  bool FAutoSize = true;
};

// What the check box and the radio button share in painting their faces.
namespace checkface {
// Frames in a glyph bitmap: width div height when the width is a whole multiple of the height, else 1.
int FrameCount(TBitmap* Glyph);
// The frame for the look: pressed the third (or last), normal the first, hot the second (or last).
int FrameIndex(int Frames, bool Pressed, bool Normal);
// Frame K of a glyph bitmap (w x h = D's size) blended by its alpha into D of the cache; a bitmap that is not
// 32-bit becomes 32-bit and opaque first.
void DrawGlyphFrame(TBitmap* Cache, TBitmap* Glyph, int K, const TRect& D);
// Frame State of a skin glyph image unscaled at P, over the cache itself.
void PaintSkinCheck(TBitmap* Cache, TsCommonData* Data, int ImageIndex, const TPoint& P, int State);
// The skin image behind an index of the skin data (nil when not valid).
const TsMaskData* SkinImage(TsCommonData* Data, int ImageIndex);
// The focus frame around a caption rectangle: dotted in the section's font colour under a skin, else the
// platform's focus rectangle.
void DrawFocusFrame(TCanvas* Canvas, TRect R, TsCommonData* Data);
// Asks the parent for the background, paints the section for State (or fills with the control's colour without a
// skin) over the width of the cache, runs Content (caption and glyph), applies the disabled look and repairs the see-through corners.
// False (FUpdating set) when the parent is not ready.
bool PrepareFace(forms::TWinControl* Control, TsCommonData* Data, int State, TsDisabledKind Kind,
                 const std::function<void()>& Content);
// The auto size of glyph (of size Glyph) and caption: caption measured in the control's font, TextIndent scaled
// by the skin data.
void AutoSizeFor(forms::TWinControl* Control, TsCommonData* Data, bool WordWrap, int Margin, int TextIndent,
                 const forms::TSize& Glyph, int& NewWidth, int& NewHeight);
// Prepares the face and copies it to DC (nil: the window's paint DC); with CheckUpdates nothing is painted while
// the control waits for its parent or a state animation runs.
void PaintFace(forms::TWinControl* Control, TsCommonData* Data, win::HDC DC, const std::function<bool()>& Prepare,
               bool CheckUpdates);
}  // namespace checkface

}  // namespace skin
