#include "platform/forms/spin.h"

#include <climits>
#include <cstdint>

#include "platform/rtl/strings.h"
#include "platform/win/dialog.h"
#include "platform/win/scrollbar.h"

namespace forms {

// ---- TCustomUpDown -------------------------------------------------------------------------------------------------

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TWinControl(AOwner) {
  SetControlStyle(TControlStyle{TControlStyleFlag::csOpaque});
  SetBounds(0, 0, win::GetSystemMetrics(win::SM_CXVSCROLL), 24);
}

void TCustomUpDown::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"msctls_updown32");
  Params.Style |= UDS_SETBUDDYINT | UDS_NOTHOUSANDS;
  if (arrow_keys_) Params.Style |= UDS_ARROWKEYS;
  if (wrap_) Params.Style |= UDS_WRAP;
  if (orientation_ == TUDOrientation::udHorizontal) Params.Style |= UDS_HORZ;
  if (associate_) Params.Style |= align_button_ == TUDAlignButton::udRight ? UDS_ALIGNRIGHT : UDS_ALIGNLEFT;
}

void TCustomUpDown::CreateWnd() {
  TWinControl::CreateWnd();
  Perform(UDM_SETRANGE32, static_cast<win::WPARAM>(min_), max_);
  Perform(UDM_SETPOS32, 0, position_);
  if (associate_) Perform(UDM_SETBUDDY, reinterpret_cast<win::WPARAM>(associate_->Handle()));
}

void TCustomUpDown::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_NOTIFY: {
      auto* nm = reinterpret_cast<NMUPDOWN*>(m.LParam);
      if (nm->hdr.code != UDN_DELTAPOS) break;
      // The step is the increment; OnChanging may refuse it.
      nm->iDelta = nm->iDelta < 0 ? -increment_ : increment_;
      m.Result = CanChange() ? 0 : 1;
      return;
    }
    case CN_VSCROLL:
    case CN_HSCROLL:
      if (win::LOWORD(m.WParam) == win::SB_THUMBPOSITION) {
        const int old = position_;
        position_ = static_cast<int>(Perform(UDM_GETPOS32));
        Click(position_ > old || (wrap_ && position_ < old && old == std::max(min_, max_)) ? TUDBtnType::btNext
                                                                                           : TUDBtnType::btPrev);
      }
      return;
  }
  TWinControl::Dispatch(m);
}

void TCustomUpDown::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == associate_) associate_ = nullptr;
}

bool TCustomUpDown::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TCustomUpDown::Click(TUDBtnType Button) {
  if (OnClick) OnClick(this, Button);
}

int TCustomUpDown::Position() {
  if (HandleAllocated()) position_ = static_cast<int>(Perform(UDM_GETPOS32));
  return position_;
}

void TCustomUpDown::SetPosition(int Value) {
  position_ = std::clamp(Value, std::min(min_, max_), std::max(min_, max_));
  if (HandleAllocated()) Perform(UDM_SETPOS32, 0, position_);
}

void TCustomUpDown::SetMin(int Value) {
  min_ = Value;
  if (HandleAllocated()) Perform(UDM_SETRANGE32, static_cast<win::WPARAM>(min_), max_);
}

void TCustomUpDown::SetMax(int Value) {
  max_ = Value;
  if (HandleAllocated()) Perform(UDM_SETRANGE32, static_cast<win::WPARAM>(min_), max_);
}

void TCustomUpDown::SetWrap(bool Value) { SetAndRecreate(wrap_, Value); }

void TCustomUpDown::SetArrowKeys(bool Value) { SetAndRecreate(arrow_keys_, Value); }

void TCustomUpDown::SetOrientation(TUDOrientation Value) { SetAndRecreate(orientation_, Value); }

void TCustomUpDown::SetAlignButton(TUDAlignButton Value) { SetAndRecreate(align_button_, Value); }

void TCustomUpDown::SetAssociate(TWinControl* Value) {
  if (SetLinked(this, associate_, Value) && HandleAllocated()) RecreateWnd();
}

// ---- TSpinEdit -----------------------------------------------------------------------------------------------------

TSpinEdit::TSpinEdit(TComponent* AOwner) : TCustomEdit(AOwner), button_(new TCustomUpDown(this)) {
  SetBounds(0, 0, 121, 21);
  button_->SetParent(this);
  button_->SetArrowKeys(false);
  // The buttons step the spin edit, not a position of their own: a wide range that always moves.
  button_->SetMin(INT_MIN / 2);
  button_->SetMax(INT_MAX / 2);
  button_->OnClick = [this](TObject*, TUDBtnType b) {
    button_->SetPosition(0);
    if (b == TUDBtnType::btNext)
      UpClick();
    else
      DownClick();
  };
  SetText(u"0");
}

void TSpinEdit::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  Params.Style |= ES_MULTILINE | win::WS_CLIPCHILDREN;
}

void TSpinEdit::CreateWnd() {
  TCustomEdit::CreateWnd();
  PlaceButton();
}

void TSpinEdit::PlaceButton() {
  if (!HandleAllocated()) return;
  const int w = win::GetSystemMetrics(win::SM_CXVSCROLL);
  button_->SetBounds(ClientWidth() - w, 0, w, ClientHeight());
  // The text keeps clear of the buttons.
  Perform(EM_SETMARGINS, EC_RIGHTMARGIN, win::MAKELPARAM(0, static_cast<win::WORD>(w + 2)));
}

void TSpinEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_SIZE:
      TCustomEdit::Dispatch(m);
      PlaceButton();
      return;
    case win::WM_GETDLGCODE:
      // One line, whatever the window's style: Enter and Esc stay the form's.
      TCustomEdit::Dispatch(m);
      m.Result &= ~win::DLGC_WANTALLKEYS;
      return;
    case WM_PASTE:
      if (!editor_enabled_ || ReadOnly()) return;
      break;
    case CM_EXIT:
      TCustomEdit::Dispatch(m);
      if (CheckValue(Value()) != Value()) SetValue(Value());
      return;
  }
  TCustomEdit::Dispatch(m);
}

rtl::Int64 TSpinEdit::CheckValue(rtl::Int64 v) const {
  if (max_value_ != min_value_) v = std::clamp(v, std::min(min_value_, max_value_), std::max(min_value_, max_value_));
  return v;
}

rtl::Int64 TSpinEdit::Value() {
  rtl::Int64 v = 0;
  return rtl::TryStrToInt64(Text(), v) ? v : min_value_;
}

void TSpinEdit::SetValue(rtl::Int64 Value) { SetText(rtl::IntToStr(CheckValue(Value))); }

void TSpinEdit::SetMinValue(rtl::Int64 Value) { min_value_ = Value; }
void TSpinEdit::SetMaxValue(rtl::Int64 Value) { max_value_ = Value; }

namespace {
// a + b without leaving the 64-bit range.
rtl::Int64 SaturatingAdd(rtl::Int64 a, rtl::Int64 b) {
  rtl::Int64 r = 0;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? INT64_MAX : INT64_MIN;
}
}  // namespace

void TSpinEdit::UpClick() {
  if (ReadOnly())
    win::MessageBeep(0);
  else
    SetValue(SaturatingAdd(Value(), increment_));
}

void TSpinEdit::DownClick() {
  if (ReadOnly())
    win::MessageBeep(0);
  else
    SetValue(SaturatingAdd(Value(), increment_ == INT64_MIN ? INT64_MAX : -increment_));
}

bool TSpinEdit::IsValidChar(Char Key) {
  const bool valid = Key == u'+' || Key == u'-' || (Key >= u'0' && Key <= u'9') || (Key < 0x20 && Key != u'\r');
  if (!editor_enabled_ && valid && (Key >= 0x20 || Key == 0x08 || Key == 0x7F)) return false;
  return valid;
}

void TSpinEdit::KeyDown(win::WORD& Key, TShiftState Shift) {
  if (Key == win::VK_UP)
    UpClick();
  else if (Key == win::VK_DOWN)
    DownClick();
  TCustomEdit::KeyDown(Key, Shift);
}

void TSpinEdit::KeyPress(Char& Key) {
  if (!IsValidChar(Key)) {
    Key = 0;
    win::MessageBeep(0);
  }
  if (Key != 0) TCustomEdit::KeyPress(Key);
}

}  // namespace forms
