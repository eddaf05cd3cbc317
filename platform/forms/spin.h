#pragma once
// TUpDown over the platform's "msctls_updown32" window, and TSpinEdit: an edit holding a whole number within
// limits, with an up-down button pair inside its right edge and the arrow keys stepping the value.
#include "platform/forms/edits.h"

namespace forms {

enum class TUDBtnType { btNext, btPrev };
enum class TUDAlignButton { udLeft, udRight };
enum class TUDOrientation { udHorizontal, udVertical };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TCustomUpDown : public TWinControl {
 public:
  explicit TCustomUpDown(TComponent* AOwner);

  int Min() const { return min_; }
  void SetMin(int Value);
  int Max() const { return max_; }
  void SetMax(int Value);
  int Position();
  void SetPosition(int Value);
  int Increment() const { return increment_; }
  void SetIncrement(int Value) { increment_ = Value; }
  bool Wrap() const { return wrap_; }
  void SetWrap(bool Value);
  bool ArrowKeys() const { return arrow_keys_; }
  void SetArrowKeys(bool Value);
  TUDOrientation Orientation() const { return orientation_; }
  void SetOrientation(TUDOrientation Value);
  TUDAlignButton AlignButton() const { return align_button_; }
  void SetAlignButton(TUDAlignButton Value);
  // The control showing the position (its text is the number).
  TWinControl* Associate() const { return associate_; }
  void SetAssociate(TWinControl* Value);

  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual bool CanChange();
  virtual void Click(TUDBtnType Button);

 private:
  int min_ = 0, max_ = 100, position_ = 0, increment_ = 1;
  bool wrap_ = false, arrow_keys_ = true;
  TUDOrientation orientation_ = TUDOrientation::udVertical;
  TUDAlignButton align_button_ = TUDAlignButton::udRight;
  TWinControl* associate_ = nullptr;
};

class TUpDown : public TCustomUpDown {
 public:
  using TCustomUpDown::TCustomUpDown;
};

class TSpinEdit : public TCustomEdit {
 public:
  explicit TSpinEdit(TComponent* AOwner);

  // The number in the edit (MinValue when the text is no number).
  rtl::Int64 Value();
  void SetValue(rtl::Int64 Value);
  rtl::Int64 MinValue() const { return min_value_; }
  void SetMinValue(rtl::Int64 Value);
  rtl::Int64 MaxValue() const { return max_value_; }
  void SetMaxValue(rtl::Int64 Value);
  rtl::Int64 Increment() const { return increment_; }
  void SetIncrement(rtl::Int64 Value) { increment_ = Value; }
  bool EditorEnabled() const { return editor_enabled_; }
  void SetEditorEnabled(bool Value) { editor_enabled_ = Value; }
  TCustomUpDown* Button() const { return button_; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(win::WORD& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  virtual bool IsValidChar(Char Key);
  void UpClick();
  void DownClick();

 private:
  // The value within the limits (no limits when both are 0).
  rtl::Int64 CheckValue(rtl::Int64 v) const;
  void PlaceButton();

  TCustomUpDown* button_;
  rtl::Int64 min_value_ = 0, max_value_ = 0, increment_ = 1;
  bool editor_enabled_ = true;
};

}  // namespace forms
