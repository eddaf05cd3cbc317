#pragma once
// The skinned check box: the class library's check box painted from the skin's "CHECKBOX" section. Under a skin
// the whole face (the parent's background, the section for the state, the caption, the focus frame and the check
// glyph) is built in the cache of its skin data, and the box takes over the mouse and the space key itself to press
// and toggle, so that hover and press can be animated. The glyph comes from an image list, from two bitmaps of its
// own or from the skin's check images. Without a skin the window is the platform's check box, except that glyph
// bitmaps of its own are still drawn by the box itself.
#include "skin/controls/sCheckControl.h"

namespace skin {

using forms::TCheckBoxState;

class TsCheckBox : public TacSkinnedCheck<forms::TCheckBox> {
 public:
  explicit TsCheckBox(rtl::TComponent* AOwner);
  ~TsCheckBox() override;

  bool Checked() const { return forms::TCheckBox::Checked(); }
  // While loading only the state is set; otherwise a change repaints the box and calls OnValueChanged.
  void SetChecked(bool Value);
  // The platform's state cycle; a read-only box keeps its state.
  void Toggle() override;

  forms::TCustomImageList* Images() const { return FImages; }
  void SetImages(forms::TCustomImageList* Value);
  int ImgChecked() const { return FImgChecked; }
  void SetImgChecked(int Value) { SetByIndex(0, Value); }
  int ImgUnchecked() const { return FImgUnchecked; }
  void SetImgUnchecked(int Value) { SetByIndex(1, Value); }
  int ImgGrayed() const { return FImgGrayed; }
  void SetImgGrayed(int Value) { SetByIndex(2, Value); }
  void SetGlyphChecked(TBitmap* Value) { SetGlyph(FGlyphChecked, Value); }
  void SetGlyphUnChecked(TBitmap* Value) { SetGlyph(FGlyphUnChecked, Value); }
  // The glyph's size and place.
  forms::TSize CheckSize();
  TRect CheckRect(bool NoMirror = false);
  bool HasCustomGlyph();
  // Rebuilds the face in the cache; false while the parent's background is not ready.
  bool PrepareCache() override;

  forms::TNotifyEvent& OnChange = OnValueChanged;  // the name the console's windows use

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
  forms::TSize AutoSizeGlyph() override { return CheckSize(); }
  win::WPARAM PlatformCheckState() override { return static_cast<win::WPARAM>(State()); }
  bool OwnMessage(forms::TMessage& Message) override;
  bool SkinnedHover(forms::TMessage& Message) override;
  bool SkinnedMessage(forms::TMessage& Message) override;
  bool UnskinnedMessage(forms::TMessage& Message) override;
  void SpaceReleased(bool Pressed) override;

 private:
  void SetByIndex(int Index, int Value);
  void SetGlyph(TBitmap* Field, TBitmap* Value);
  TBitmap* CustomGlyph();
  TRect SkinCheckRect(int Index);
  void DrawCaption();
  void DrawCheck();
  void PaintHandler(forms::TMessage& Message, bool Skinned);
  void AfterToggle();

  int FImgGrayed = 0, FImgChecked = 0, FImgUnchecked = 0;
  forms::TCustomImageList* FImages = nullptr;
  forms::TChangeLink* FImageChangeLink = nullptr;
};

}  // namespace skin
