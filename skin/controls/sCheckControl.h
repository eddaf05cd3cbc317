#pragma once
// What the skinned check box and radio button share: the face painters (checkface), the image-list link of a
// control, and the template base over the class library's button that holds their skin data, glyph bitmaps,
// layout properties with their setters, the auto size, the skin commands and the message stages both handle alike.
#include <functional>

#include "platform/forms/buttons.h"
#include "platform/forms/imglist.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/sConst.h"

namespace skin {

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
// skin) over the width of the cache, runs Content (caption and glyph), applies the disabled look and repairs the
// see-through corners. False (FUpdating set) when the parent is not ready.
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

// The skinned check control over the class library's check box or radio button. The descendant constructor calls
// AdjustSize itself: the glyph size is its own.
template <class Base>
class TacSkinnedCheck : public Base {
 public:
  TacSkinnedCheck(rtl::TComponent* AOwner, int COC);
  ~TacSkinnedCheck() override;
  void AfterConstruction() override;
  void Loaded() override;
  // The stages in order: the control's own early messages, the skin commands, the size following caption and
  // font, focus and hover under a skin, then the skinned or unskinned messages, else the platform's button.
  void WndProc(forms::TMessage& Message) override;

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
  // Glyph bitmaps of the control's own; a bitmap whose width is a whole multiple of its height holds square frames
  // for the normal, hot and pressed looks.
  TBitmap* GlyphChecked() const { return FGlyphChecked; }
  TBitmap* GlyphUnChecked() const { return FGlyphUnChecked; }
  // With AutoSize (the default) the control takes the size of glyph and caption.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  void AdjustSize();
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight);

  // 2 pressed, 0 normal (also while read-only), 1 hot or focused.
  int CurrentState();
  // The caption's side: Alignment, exchanged for right-to-left alignment.
  forms::TAlignment GetControlsAlignment() const;
  // Rebuilds the face in the cache; false while the parent's background is not ready.
  virtual bool PrepareCache() = 0;

  forms::TNotifyEvent OnValueChanged;

 protected:
  bool CheckNewSize(int& NewWidth, int& NewHeight) override;
  // The glyph's size for the auto size.
  virtual forms::TSize AutoSizeGlyph() = 0;
  // The platform's check state sent back to the window when the skin is removed.
  virtual win::WPARAM PlatformCheckState() = 0;
  // The skin-applied command of the control's own manager.
  virtual void SkinApplied(forms::TMessage& Message);

  // The skin commands of the control: true when handled.
  bool HandleOwnCommand(forms::TMessage& Message);
  // Focus gained or lost under a skin: true when handled.
  bool SkinnedFocusMessage(forms::TMessage& Message);
  // The space key pressed under a skin: true when handled.
  bool SkinnedSpaceDown(forms::TMessage& Message);
  // The space key released under a skin: the press ends in SpaceReleased, then OnKeyUp. True when handled.
  bool SkinnedSpaceUp(forms::TMessage& Message);
  // A press by the space key ended (Pressed: it had begun on this control): the control acts and shows it.
  virtual void SpaceReleased(bool Pressed) = 0;
  // A left press under a skin animated to the pressed look (Reverse as the animation's direction): true when handled.
  bool SkinnedButtonDown(forms::TMessage& Message, bool Reverse);
  // The background erased from the face in the cache while it is fresh.
  bool EraseFromCache(forms::TMessage& Message);
  // The mouse entered or left under a skin: the hot look fades in or out.
  void MouseEntered();
  void MouseLeft();
  // A new caption or font with AutoSize: handled, and the size follows it whether or not the window exists yet.
  bool FollowCaptionSize(forms::TMessage& Message);
  // Messages the control takes before all others: true when handled.
  virtual bool OwnMessage(forms::TMessage& Message) = 0;
  // CM_MOUSEENTER and CM_MOUSELEAVE under a skin: true when handled.
  virtual bool SkinnedHover(forms::TMessage& Message) = 0;
  // The messages under a skin once the common handler passed them: true when handled.
  virtual bool SkinnedMessage(forms::TMessage& Message) = 0;
  // Without a skin: a read-only control keeps its state; the press is tracked. True when the message is eaten.
  virtual bool UnskinnedMessage(forms::TMessage& Message);
  // The glyph's top for a glyph of height H by the vertical alignment, Inset from the top or bottom edge.
  int GlyphTop(int H, int Inset) const;
  bool Loading() const { return this->ComponentState() & rtl::csLoading; }
  // The window exists and is shown.
  bool WindowVisible() { return this->HandleAllocated() && win::IsWindowVisible(this->Handle()); }
  bool Designing() const { return this->ComponentState() & rtl::csDesigning; }

  TsCommonData* FCommonData = nullptr;
  TBitmap* FGlyphChecked = nullptr;
  TBitmap* FGlyphUnChecked = nullptr;
  bool FPressed = false;
  bool FReadOnly = false;
  bool FShowFocus = true;
  int FMargin = 0;
  int FTextIndent = 2;
  TvaAlign FVerticalAlign = TvaAlign::vaMiddle;
  TsDisabledKind FDisabledKind{TsDisabledKindItem::dkBlended};
  TacAnimatEvents FAnimatEvents{TacAnimatEvent::aeGlobalDef};
  bool FAutoSize = true;
};

extern template class TacSkinnedCheck<forms::TCheckBox>;
extern template class TacSkinnedCheck<forms::TRadioButton>;

}  // namespace skin
