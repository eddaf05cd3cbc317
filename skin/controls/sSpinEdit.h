#pragma once
// The skinned spin edit: a skinned edit with two spin buttons, up over down, in a column of its frame at the right
// edge (the left edge when it reads right to left). The buttons step the value on release and repeat while held;
// the arrow keys and the wheel step it too, and the keys typed are filtered to those of a number. TsSpinEdit
// holds a 64-bit whole number with optional bounds and a step.
#include "platform/forms/timer.h"
#include "skin/controls/sEdit.h"

namespace skin {

class TsBaseSpinEdit : public TsEdit {
 public:
  explicit TsBaseSpinEdit(rtl::TComponent* AOwner);
  ~TsBaseSpinEdit() override;
  void Loaded() override;

  bool PrepareCache() override;
  void PaintText() override;

  bool EditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }
  bool AllowNegative() const { return FAllowNegative; }
  void SetAllowNegative(bool Value) { FAllowNegative = Value; }
  bool ShowSpinButtons() const { return FShowSpinButtons; }
  virtual void SetShowSpinButtons(bool Value);
  bool FlatSpinButtons() const { return FFlatSpinButtons; }
  void SetFlatSpinButtons(bool Value);
  forms::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(forms::TAlignment Value);
  // In 96-PPI pixels; 0 or less takes the skin's scroll button length.
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int Value);
  forms::TWinControl* PrevTabControl() const { return FPrevTabControl; }
  void SetPrevTabControl(forms::TWinControl* Value) { FPrevTabControl = Value; }
  forms::TWinControl* NextTabControl() const { return FNextTabControl; }
  void SetNextTabControl(forms::TWinControl* Value) { FNextTabControl = Value; }

  // 0 normal, 1 hot, 2 pressed; at most one of the two is not 0.
  int Btn1State() const { return FBtn1State; }
  int Btn2State() const { return FBtn2State; }
  int BtnSkinIndex() const { return BtnSkinNdx; }
  // The repeat timer: it exists from a press on a button to the release.
  forms::TTimer* RepeatTimer() const { return FRepeatTimer; }

  // Measures in window coordinates. The text rectangle is where the edit writes its text with the focus, and where
  // the skin paints it without: the inside of the frame less the button column.
  int SpinButtonWidth();
  TRect SpinButtonRect(bool Up);
  TRect SpinTextRect();

  virtual void UpClick() = 0;
  virtual void DownClick() = 0;

  forms::TNotifyEvent OnUpClick, OnDownClick;

 protected:
  virtual void SetEditRect();
  // Whether Key may be typed; it may change Key (0: nothing is typed).
  virtual bool IsValidChar(rtl::Char& Key);
  void CreateParams(forms::TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(forms::TMessage& Message) override;
  void Dispatch(forms::TMessage& Message) override;
  void KeyDown(win::WORD& Key, forms::TShiftState Shift) override;
  void KeyPress(rtl::Char& Key) override;
  bool Loading() const { return (ComponentState() & rtl::csLoading) != 0; }
  bool Designing() const { return (ComponentState() & rtl::csDesigning) != 0; }

 private:
  void UpdateBtnSkinIndex(bool Skinned);
  void PaintButtons(TBitmap* Bmp);
  void PaintSkinButton(const TRect& R, bool Up);
  void PaintStdButton(TBitmap* Bmp, TRect R, bool Up);
  void PaintStdButtons();
  void SetBtn1State(int Value);
  void SetBtn2State(int Value);
  void SetBtnState(int& Field, int& Other, int Value);
  void StartRepeatTimer();
  void StopRepeatTimer();
  void RepeatTimerTick(rtl::TObject* Sender);
  void ResetButtons();
  // The button under a screen point: 1 up, 2 down, 0 none.
  int ButtonAt(win::LPARAM ScreenPoint);
  void PaintButtonColumn();
  // The frame's width around the buttons and the text: the skin's, or in the standard look the platform's client
  // edge, which grows with the desktop's density.
  int FrameWidth();
  // The client area as WM_NCCALCSIZE leaves it, in window coordinates: inside the frame, the padding and the
  // glyph's room, beside the button column.
  TRect ClientInWindow();
  // The edit's text rectangle within a client rectangle (in the same coordinates).
  TRect FormatRect(const TRect& Client) const;

  int FBtn1State = 0;
  int FBtn2State = 0;
  int BtnSkinNdx = -1;
  bool FCreating = false;
  bool MousePressed = false;
  bool FEditorEnabled = true;
  bool FAllowNegative = true;
  bool FShowSpinButtons = true;
  bool FFlatSpinButtons = true;
  forms::TWinControl* FPrevTabControl = nullptr;
  forms::TWinControl* FNextTabControl = nullptr;
  forms::TTimer* FRepeatTimer = nullptr;
  forms::TAlignment FAlignment = forms::TAlignment::taLeftJustify;
  int FButtonWidth = 0;
};

class TsSpinEdit : public TsBaseSpinEdit {
 public:
  explicit TsSpinEdit(rtl::TComponent* AOwner);
  void AfterConstruction() override;
  void Loaded() override;

  // The text as a number: empty 0, not a number MinValue.
  rtl::Int64 Value();
  // Negative values become max(MinValue, 0) unless allowed; then the value is brought within the bounds.
  void SetValue(rtl::Int64 Value);
  rtl::Int64 MinValue() const { return FMinValue; }
  void SetMinValue(rtl::Int64 Value) { FMinValue = Value; }
  rtl::Int64 MaxValue() const { return FMaxValue; }
  void SetMaxValue(rtl::Int64 Value) { FMaxValue = Value; }
  rtl::Int64 Increment() const { return FIncrement; }
  void SetIncrement(rtl::Int64 Value) { FIncrement = Value; }
  // Equal bounds do not limit; otherwise a bound of 0 does not limit its side.
  rtl::Int64 CheckValue(rtl::Int64 Value) const;

  void UpClick() override;
  void DownClick() override;

 protected:
  bool IsValidChar(rtl::Char& Key) override;
  void WndProc(forms::TMessage& Message) override;

 private:
  rtl::Int64 FMinValue = 0;
  rtl::Int64 FMaxValue = 0;
  rtl::Int64 FIncrement = 1;
};

// The spin edit's value rules: its text as a number (empty 0, not a number MinValue), and a value written to it
// (negative values become max(MinValue, 0) unless allowed; then limited to MinValue..MaxValue, where a bound of 0
// does not limit and equal bounds do not limit at all).
rtl::Int64 spinTextValue(const rtl::String& text, rtl::Int64 minValue);
rtl::Int64 spinLimitedValue(rtl::Int64 value, rtl::Int64 minValue, rtl::Int64 maxValue, bool allowNegative);

}  // namespace skin
