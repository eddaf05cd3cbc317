#pragma once
// The skinned radio button: the class library's radio button painted from the skin like the skinned check box
// (section "CHECKBOX", the skin's radio images or two glyph bitmaps of its own), pressed and selected by the button
// itself under a skin. Selecting it by the user asks CanModify first, so that a radio group can refuse the change.
#include "skin/controls/sCheckControl.h"

namespace skin {

class TsRadioButton : public TacSkinnedCheck<forms::TRadioButton> {
 public:
  explicit TsRadioButton(rtl::TComponent* AOwner);
  // Checking unchecks the siblings (the platform's rule); a change calls OnValueChanged.
  void SetChecked(bool Value) override;
  // Whether the user may select the button now.
  virtual bool CanModify() { return true; }

  void SetGlyphChecked(TBitmap* Value) { SetByIndex(0, Value); }
  void SetGlyphUnChecked(TBitmap* Value) { SetByIndex(1, Value); }

  // The glyph's place: the custom glyph's, the skin's radio image's, else 0, 0, 16, 16.
  TRect CheckRect();
  bool HasCustomGlyph() const { return FGlyphChecked->Width() > 0; }
  bool PrepareCache() override;

 protected:
  void ButtonClicked() override;
  forms::TSize AutoSizeGlyph() override;
  win::WPARAM PlatformCheckState() override { return Checked() ? 1 : 0; }
  // The window is not repainted whole on every resize.
  void SkinApplied(forms::TMessage& Message) override;
  bool OwnMessage(forms::TMessage& Message) override;
  bool SkinnedHover(forms::TMessage& Message) override;
  bool SkinnedMessage(forms::TMessage& Message) override;
  bool UnskinnedMessage(forms::TMessage& Message) override;
  void SpaceReleased(bool Pressed) override;

 private:
  void SetByIndex(int Index, TBitmap* Value);
  TBitmap* CustomGlyph() const;
  forms::TSize GlyphSize() const;
  TRect SkinCheckRect(int Index);
  void DrawCaption();
  void DrawCheck();
  void PaintHandler(win::HDC DC, bool Skinned);
};

}  // namespace skin
