#pragma once
// The skinned radio button: the class library's radio button painted from the skin like the skinned check box
// (section "CHECKBOX", the skin's radio images or two glyph bitmaps of its own), pressed and selected by the button
// itself under a skin. Selecting it by the user asks CanModify first, so that a radio group can refuse the change.
#include "platform/forms/buttons.h"
#include "skin/controls/sCheckBox.h"

namespace skin {

class TsRadioButton : public forms::TRadioButton {
 public:
  explicit TsRadioButton(rtl::TComponent* AOwner);
  ~TsRadioButton() override;
  void AfterConstruction() override;
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;
  // Checking unchecks the siblings (the platform's rule); a change calls OnValueChanged.
  void SetChecked(bool Value) override;
  // Whether the user may select the button now.
  virtual bool CanModify() { return true; }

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
  TBitmap* GlyphChecked() const { return FGlyphChecked; }
  void SetGlyphChecked(TBitmap* Value) { SetByIndex(0, Value); }
  TBitmap* GlyphUnChecked() const { return FGlyphUnChecked; }
  void SetGlyphUnChecked(TBitmap* Value) { SetByIndex(1, Value); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  void AdjustSize();
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight);

  int CurrentState();
  forms::TAlignment GetControlsAlignment() const;
  // The glyph's place: the custom glyph's, the skin's radio image's, else 0, 0, 16, 16.
  TRect CheckRect();
  bool HasCustomGlyph() const { return FGlyphChecked->Width() > 0; }
  bool PrepareCache();

  forms::TNotifyEvent OnValueChanged;

 protected:
  void ButtonClicked() override;
  bool CheckNewSize(int& NewWidth, int& NewHeight) override;
  bool FPressed = false;
  bool FReadOnly = false;

 private:
  void SetByIndex(int Index, TBitmap* Value);
  TBitmap* CustomGlyph() const;
  forms::TSize GlyphSize() const;
  TRect SkinCheckRect(int Index);
  void DrawCaption();
  void DrawCheck();
  void PaintHandler(win::HDC DC, bool Skinned);
  bool HandleOwnCommand(forms::TMessage& Message);
  bool SkinnedMessage(forms::TMessage& Message);
  bool Loading() const { return ComponentState() & rtl::csLoading; }
  bool Designing() const { return ComponentState() & rtl::csDesigning; }

  TBitmap* FGlyphChecked = nullptr;
  TBitmap* FGlyphUnChecked = nullptr;
  int FMargin = 0;
  int FTextIndent = 2;
  bool FShowFocus = true;
  TsCommonData* FCommonData = nullptr;
  TsDisabledKind FDisabledKind{TsDisabledKindItem::dkBlended};
  TacAnimatEvents FAnimatEvents{TacAnimatEvent::aeGlobalDef};
  TvaAlign FVerticalAlign = TvaAlign::vaMiddle;
  bool FAutoSize = true;
};

}  // namespace skin
