#pragma once
// Buttons of the class library: push buttons (default, cancel, ModalResult), bitmap buttons, check boxes with three
// states, radio buttons that uncheck their siblings, and speed buttons (windowless, grouped, flat). The windowed
// ones are windows of the platform's "Button" class: clicks arrive as BN_CLICKED reflected to CN_COMMAND, and the
// check state answers BM_GETCHECK/BM_SETCHECK. Setting Checked or State from code fires OnClick, as on the
// platform.
#include "platform/forms/lists.h"  // TCheckBoxState, shared with the check-list box
#include "platform/forms/stdpaint.h"

namespace forms {

// The button styles of the platform's "Button" class (defined with the class in the window manager).
using win::BS_3STATE, win::BS_AUTO3STATE, win::BS_AUTOCHECKBOX, win::BS_AUTORADIOBUTTON, win::BS_CHECKBOX,
    win::BS_GROUPBOX, win::BS_LEFTTEXT, win::BS_MULTILINE, win::BS_RADIOBUTTON, win::BST_INDETERMINATE;
constexpr win::WORD BN_DOUBLECLICKED = 5;
constexpr win::UINT BM_GETIMAGE = 0xF6;  // wParam IMAGE_BITMAP (0): a bitmap button's glyph

class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* AOwner);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  // The click of the platform button (BN_CLICKED).
  virtual void ButtonClicked() { Click(); }

 private:
  bool word_wrap_ = false;
};

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TImageAlignment { iaLeft, iaRight, iaTop, iaBottom, iaCenter };
struct TImageMargins {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
class TCustomImageList;
class TChangeLink;

class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* AOwner);
  ~TButton() override;
  bool Default() const { return default_; }
  void SetDefault(bool Value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool Value) { cancel_ = Value; }
  TModalResult ModalResult() const { return modal_result_; }
  void SetModalResult(TModalResult Value) { modal_result_ = Value; }
  void Click() override;
  // Shown as the form's default button now (the default one while no other button has the focus).
  bool Active() const { return active_; }

  // An image beside the caption, from an image list, per state (-1: the normal ImageIndex).
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int Value);
  // The linked action gives ImageIndex (the button shows the action's image): a stream leaves the index out then.
  bool IsImageIndexLinked() const;
  int HotImageIndex() const { return hot_image_index_; }
  void SetHotImageIndex(int Value) { hot_image_index_ = Value; }
  int PressedImageIndex() const { return pressed_image_index_; }
  void SetPressedImageIndex(int Value) { pressed_image_index_ = Value; }
  int SelectedImageIndex() const { return selected_image_index_; }
  void SetSelectedImageIndex(int Value) { selected_image_index_ = Value; }
  int DisabledImageIndex() const { return disabled_image_index_; }
  void SetDisabledImageIndex(int Value) { disabled_image_index_ = Value; }
  TImageAlignment ImageAlignment() const { return image_alignment_; }
  void SetImageAlignment(TImageAlignment Value);
  const TImageMargins& ImageMargins() const { return image_margins_; }
  void SetImageMargins(const TImageMargins& Value);
  // What the button's own drawing may show besides the caption: a note under it, a shield for commands that need
  // raised rights, and a menu that drops down from it. The platform button keeps them for its descendants.
  const String& CommandLinkHint() const { return command_link_hint_; }
  void SetCommandLinkHint(const String& Value);
  bool ElevationRequired() const { return elevation_required_; }
  void SetElevationRequired(bool Value);
  TPopupMenu* DropDownMenu() const { return drop_down_menu_; }
  void SetDropDownMenu(TPopupMenu* Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  // Shows the button as the form's default one (ADefault) or not; called when that changes as the focus moves.
  virtual void SetButtonStyle(bool ADefault);
  // The image list was set, or it or its images changed: the owner-drawn button repaints.
  virtual void UpdateImageList();
  // Paints an owner-drawn push button: face, default frame, an image of w x h placed by layout, margin and
  // spacing beside the caption (drawn by `image` at the point it gets), and the focus rectangle.
  using TImageDrawer = std::function<void(win::HDC dc, int x, int y, bool pushed, bool disabled, bool focused)>;
  void DrawFace(const win::DRAWITEMSTRUCT& item, int w, int h, TButtonLayout layout, int margin, int spacing,
                const TImageDrawer& image);

 private:
  bool default_ = false, cancel_ = false, active_ = false;
  TModalResult modal_result_ = mrNone;
  TCustomImageList* images_ = nullptr;
  TChangeLink* image_change_link_;
  int image_index_ = -1, hot_image_index_ = -1, pressed_image_index_ = -1, selected_image_index_ = -1,
      disabled_image_index_ = -1;
  TImageAlignment image_alignment_ = TImageAlignment::iaLeft;
  TImageMargins image_margins_;
  String command_link_hint_;
  bool elevation_required_ = false;
  TPopupMenu* drop_down_menu_ = nullptr;
  void SetActive(bool Value);
};

enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// A push button drawn by the class library (owner-drawn) with a glyph beside its caption.
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;
  TBitmap* Glyph() const { return glyph_; }
  void SetGlyph(TBitmap* Value);
  int NumGlyphs() const { return num_glyphs_; }
  void SetNumGlyphs(int Value);
  TBitBtnKind Kind() const { return kind_; }
  // A kind other than bkCustom sets the glyph, caption, ModalResult, Default and Cancel of that kind.
  void SetKind(TBitBtnKind Value);
  void Click() override;
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return margin_; }
  void SetMargin(int Value);
  int Spacing() const { return spacing_; }
  void SetSpacing(int Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;

 private:
  TBitmap* glyph_;
  int num_glyphs_ = 1, margin_ = -1, spacing_ = 4;
  TBitBtnKind kind_ = TBitBtnKind::bkCustom;
  TButtonLayout layout_ = TButtonLayout::blGlyphLeft;
};

using TLeftRight = TAlignment;  // taLeftJustify: text left of the box; taRightJustify (default): text right

// What check boxes and radio buttons share: the box and caption painting, the check state in the window.
class TCheckControl : public TButtonControl {
 public:
  explicit TCheckControl(TComponent* AOwner);
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight Value);

 protected:
  void Dispatch(TMessage& Message) override;
  virtual win::LRESULT CheckValue() const = 0;
  // BM_SETCHECK from outside: the state changes without a click.
  virtual void SetCheckValue(win::LRESULT Value) = 0;
  virtual bool IsRadio() const { return false; }
  void Paint(win::HDC dc);

 private:
  TLeftRight alignment_ = TAlignment::taRightJustify;
};

class TCheckBox : public TCheckControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState Value);
  bool Checked() const { return state_ == TCheckBoxState::cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
  bool AllowGrayed() const { return allow_grayed_; }
  void SetAllowGrayed(bool Value) { allow_grayed_ = Value; }
  // Unchecked -> (grayed when allowed) -> checked -> unchecked.
  virtual void Toggle();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void ButtonClicked() override { Toggle(); }
  win::LRESULT CheckValue() const override { return static_cast<win::LRESULT>(state_); }
  void SetCheckValue(win::LRESULT Value) override;

 private:
  TCheckBoxState state_ = TCheckBoxState::cbUnchecked;
  bool allow_grayed_ = false;
};

class TRadioButton : public TCheckControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  bool Checked() const { return checked_; }
  // Checking unchecks the other radio buttons of the same parent and fires OnClick; unchecking fires nothing.
  virtual void SetChecked(bool Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void ButtonClicked() override { SetChecked(true); }
  win::LRESULT CheckValue() const override { return checked_ ? 1 : 0; }
  void SetCheckValue(win::LRESULT Value) override;
  bool IsRadio() const override { return true; }
  // Tab stops at the chosen button of the group, or at its first one while none is chosen.
  bool StopsTab() override;
  void Dispatch(TMessage& Message) override;

 private:
  // The buttons of the group (the radio buttons of the same parent) that can take the focus, in tab order.
  std::vector<TRadioButton*> FocusableGroup();

  bool checked_ = false;
};

// ---- Speed button ----------------------------------------------------------------------------------------------
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;
  bool Down() const { return down_; }
  // Only a grouped button stays down; a button of a group that is down cannot go up unless AllowAllUp.
  void SetDown(bool Value);
  int GroupIndex() const { return group_index_; }
  void SetGroupIndex(int Value);
  bool AllowAllUp() const { return allow_all_up_; }
  void SetAllowAllUp(bool Value);
  bool Flat() const { return flat_; }
  void SetFlat(bool Value);
  // A transparent flat button shows its parent where it draws nothing.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  TBitmap* Glyph() const { return glyph_; }
  void SetGlyph(TBitmap* Value);
  int NumGlyphs() const { return num_glyphs_; }
  void SetNumGlyphs(int Value);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return margin_; }
  void SetMargin(int Value);
  int Spacing() const { return spacing_; }
  void SetSpacing(int Value);
  TButtonState FState = TButtonState::bsUp;
  // The mouse is over the button (the hot look of a flat button).
  bool MouseInControl() const { return mouse_in_control_; }

 protected:
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Paint() override;

 private:
  void UpdateExclusive();
  TBitmap* glyph_;
  int num_glyphs_ = 1, margin_ = -1, spacing_ = 4, group_index_ = 0;
  bool down_ = false, allow_all_up_ = false, flat_ = false, dragging_ = false, mouse_in_control_ = false,
       transparent_ = true;
  TButtonLayout layout_ = TButtonLayout::blGlyphLeft;
};

namespace stdpaint {
// Places a glyph of w x h and a caption of tw x th inside r by layout, margin (-1 = centred) and spacing.
void LayoutGlyph(const win::RECT& r, int w, int h, int tw, int th, TButtonLayout layout, int margin, int spacing,
                 win::POINT& glyphAt, win::RECT& textRect);
}  // namespace stdpaint

}  // namespace forms
