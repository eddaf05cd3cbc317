#include "platform/forms/controls.h"

#include <algorithm>
#include <array>

#include "platform/forms/actions.h"
#include "platform/forms/docking.h"
#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"
#include "platform/win/dialog.h"
#include "platform/win/flagsets.h"

namespace forms {

namespace {

const char16_t kControlProp[] = u"FormsControl";

// Nothing reads a component built in code from a stored layout, so nothing calls its Loaded: the class library
// calls it once, at the moment reading would have ended, when the component's properties are set and there is a
// window to work on. One still being read is left to its reader.
void LoadBuiltInCode(rtl::TComponent* c) {
  if (!c->WasLoaded() && !(c->ComponentState() & (rtl::csDestroying | rtl::csLoading))) c->Loaded();
}
// The control whose window is being created: its first message binds the handle (so code running inside
// CreateWindowEx, e.g. WM_CREATE handlers, already sees Handle).
thread_local TWinControl* gCreating = nullptr;

[[noreturn]] void NoParentWindow(const String& name) {
  throw EInvalidOperation(u"Элемент управления '" + name + u"' не имеет родительского окна");
}

win::LPARAM PointParam(int x, int y) {
  return static_cast<win::LPARAM>((static_cast<std::uint16_t>(y) << 16) | static_cast<std::uint16_t>(x));
}

TShiftState KeysToShiftState(win::WPARAM keys) {
  TShiftState s;
  if (keys & win::MK_SHIFT) s.Include(TShiftStateFlag::ssShift);
  if (keys & win::MK_CONTROL) s.Include(TShiftStateFlag::ssCtrl);
  if (keys & win::MK_LBUTTON) s.Include(TShiftStateFlag::ssLeft);
  if (keys & win::MK_RBUTTON) s.Include(TShiftStateFlag::ssRight);
  if (keys & win::MK_MBUTTON) s.Include(TShiftStateFlag::ssMiddle);
  if (win::GetKeyState(win::VK_MENU) < 0) s.Include(TShiftStateFlag::ssAlt);
  return s;
}

void HandleEscaped(TObject* sender) {
  if (Application) Application->HandleException(sender);
}

}  // namespace

TShiftState KeyboardStateToShiftState() {
  TShiftState s;
  if (win::GetKeyState(win::VK_SHIFT) < 0) s.Include(TShiftStateFlag::ssShift);
  if (win::GetKeyState(win::VK_CONTROL) < 0) s.Include(TShiftStateFlag::ssCtrl);
  if (win::GetKeyState(win::VK_MENU) < 0) s.Include(TShiftStateFlag::ssAlt);
  if (win::GetKeyState(win::VK_LBUTTON) < 0) s.Include(TShiftStateFlag::ssLeft);
  if (win::GetKeyState(win::VK_RBUTTON) < 0) s.Include(TShiftStateFlag::ssRight);
  if (win::GetKeyState(win::VK_MBUTTON) < 0) s.Include(TShiftStateFlag::ssMiddle);
  return s;
}

TShiftState KeyDataToShiftState(win::LPARAM KeyData) {
  TShiftState s;
  if (win::GetKeyState(win::VK_SHIFT) < 0) s.Include(TShiftStateFlag::ssShift);
  if (win::GetKeyState(win::VK_CONTROL) < 0) s.Include(TShiftStateFlag::ssCtrl);
  if (KeyData & 0x20000000) s.Include(TShiftStateFlag::ssAlt);
  return s;
}

// ---- TSizeConstraints --------------------------------------------------------------------------------------------

void TSizeConstraints::Set(int& field, int v) {
  if (field == v) return;
  field = std::max(0, v);
  if (OnChange) OnChange(this);
}

void TSizeConstraints::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TSizeConstraints*>(Source)) {
    min_width_ = s->min_width_, min_height_ = s->min_height_;
    max_width_ = s->max_width_, max_height_ = s->max_height_;
    if (OnChange) OnChange(this);
    return;
  }
  TPersistent::Assign(Source);
}

void TSizeConstraints::Apply(int& Width, int& Height) const {
  if (max_width_ > 0 && Width > max_width_) Width = max_width_;
  if (min_width_ > 0 && Width < min_width_) Width = min_width_;
  if (max_height_ > 0 && Height > max_height_) Height = max_height_;
  if (min_height_ > 0 && Height < min_height_) Height = min_height_;
}

// ---- TControl ----------------------------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), constraints_(new TSizeConstraints), font_(new TFont) {
  WindowProc = [this](TMessage& m) { WndProc(m); };
  font_->OnChange = [this](TObject*) { FontChanged(); };
  constraints_->OnChange = [this](TObject*) { SetBounds(left_, top_, width_, height_); };
}

TControl::~TControl() {
  Unlink();
  if (parent_) parent_->RemoveControl(this);
  delete constraints_;
  delete font_;
}

void TControl::BeforeDestruction() {
  Destroying();
  Unlink();
  SetParent(nullptr);
  TComponent::BeforeDestruction();
}

void TControl::Unlink() {
  if (host_dock_site_) host_dock_site_->UndockClient(this);
  if (action_) std::erase(action_->clients_, this);
  if (Application) Application->ControlDestroyed(this);
}

win::LRESULT TControl::Perform(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  TWndMethod proc = WindowProc;  // the control may be freed inside
  proc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& m) {
  if (m.Msg >= win::WM_MOUSEFIRST && m.Msg <= win::WM_MOUSELAST && m.Msg != win::WM_MOUSEWHEEL &&
      control_style_.Contains(TControlStyleFlag::csCaptureMouse) && parent_ && !dynamic_cast<TWinControl*>(this)) {
    // A graphic control keeps getting the mouse from its parent while a button is down on it.
    if (m.Msg == win::WM_LBUTTONDOWN || m.Msg == win::WM_LBUTTONDBLCLK) {
      parent_->capture_control_ = this;
      if (parent_->HandleAllocated()) win::SetCapture(parent_->Handle());
    } else if (m.Msg == win::WM_LBUTTONUP && parent_->capture_control_ == this) {
      parent_->capture_control_ = nullptr;
      if (parent_->HandleAllocated() && win::GetCapture() == parent_->Handle()) win::ReleaseCapture();
    }
  }
  Dispatch(m);
}

void TControl::HandleMouse(TMessage& m) {
  int x = win::GET_X_LPARAM(m.LParam), y = win::GET_Y_LPARAM(m.LParam);
  TShiftState shift = KeysToShiftState(m.WParam);
  auto* self_win = dynamic_cast<TWinControl*>(this);
  auto capture = [&](bool on) {
    if (!self_win || !control_style_.Contains(TControlStyleFlag::csCaptureMouse)) return;
    if (on)
      win::SetCapture(self_win->Handle());
    else if (win::GetCapture() == self_win->Handle())
      win::ReleaseCapture();
  };
  switch (m.Msg) {
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
      capture(true);
      if (m.Msg == win::WM_LBUTTONDBLCLK) {
        if (control_style_.Contains(TControlStyleFlag::csClickEvents)) DblClick();
        shift.Include(TShiftStateFlag::ssDouble);
      } else if (control_style_.Contains(TControlStyleFlag::csClickEvents)) {
        control_state_.Include(TControlStateFlag::csClicked);
      }
      MouseDown(TMouseButton::mbLeft, shift, x, y);
      break;
    case win::WM_LBUTTONUP:
      capture(false);
      if (control_state_.Contains(TControlStateFlag::csClicked)) {
        control_state_.Exclude(TControlStateFlag::csClicked);
        TRect r = ClientRect();
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) Click();
      }
      MouseUp(TMouseButton::mbLeft, shift, x, y);
      break;
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONDBLCLK:
      if (m.Msg == win::WM_RBUTTONDBLCLK) shift.Include(TShiftStateFlag::ssDouble);
      MouseDown(TMouseButton::mbRight, shift, x, y);
      break;
    case win::WM_RBUTTONUP: MouseUp(TMouseButton::mbRight, shift, x, y); break;
    case win::WM_MBUTTONDOWN:
    case win::WM_MBUTTONDBLCLK:
      if (m.Msg == win::WM_MBUTTONDBLCLK) shift.Include(TShiftStateFlag::ssDouble);
      MouseDown(TMouseButton::mbMiddle, shift, x, y);
      break;
    case win::WM_MBUTTONUP: MouseUp(TMouseButton::mbMiddle, shift, x, y); break;
    case win::WM_MOUSEMOVE: MouseMove(shift, x, y); break;
  }
}

void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONUP:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONUP:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_MBUTTONDOWN:
    case win::WM_MBUTTONUP:
    case win::WM_MBUTTONDBLCLK:
    case win::WM_MOUSEMOVE:
      DefaultHandler(m);
      if (!control_style_.Contains(TControlStyleFlag::csNoStdEvents)) HandleMouse(m);
      return;
    case win::WM_MOUSEWHEEL:
    case CM_MOUSEWHEEL: {
      bool handled = false;
      if (OnMouseWheel) {
        TPoint p{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
        OnMouseWheel(this, KeysToShiftState(m.WParam & 0xFFFF), win::GET_WHEEL_DELTA_WPARAM(m.WParam), p, handled);
      }
      if (handled) {
        m.Result = 1;
        return;
      }
      if (m.Msg == win::WM_MOUSEWHEEL && parent_) {
        m.Result = parent_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
        if (m.Result) return;
      }
      if (m.Msg == win::WM_MOUSEWHEEL) DefaultHandler(m);
      return;
    }
    case win::WM_CONTEXTMENU: {
      TPoint p{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
      bool handled = false;
      if (OnContextPopup) OnContextPopup(this, ScreenToClient(p), handled);
      if (handled) return;
      if (popup_menu_ && popup_menu_->AutoPopup()) {
        if (p.x == -1 && p.y == -1) p = ClientToScreen({0, 0});
        popup_menu_->SetPopupComponent(this);
        popup_menu_->Popup(p.x, p.y);
        m.Result = 1;
        return;
      }
      DefaultHandler(m);
      return;
    }
    case win::WM_SETTEXT:
      text_ = m.LParam ? reinterpret_cast<const char16_t*>(m.LParam) : u"";
      DefaultHandler(m);
      m.Result = 1;
      return;
    case CM_VISIBLECHANGED:
      InvalidateControl(true, visible_ && control_style_.Contains(TControlStyleFlag::csOpaque));
      return;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED: Invalidate(); return;
    case CM_PARENTCOLORCHANGED:
      if (parent_color_ && parent_) {
        SetColor(m.WParam ? static_cast<TColor>(m.LParam) : parent_->Color());
        parent_color_ = true;
      }
      return;
    case CM_PARENTFONTCHANGED:
      if (parent_font_ && parent_) {
        updating_font_ = true;
        font_->Assign(m.WParam ? reinterpret_cast<TFont*>(m.LParam) : parent_->Font());
        updating_font_ = false;
      }
      return;
    case CM_PARENTSHOWHINTCHANGED:
      if (parent_show_hint_ && parent_) {
        SetShowHint(parent_->ShowHint());
        parent_show_hint_ = true;
      }
      return;
    case CM_MOUSEENTER:
      if (m.LParam == 0 && OnMouseEnter) OnMouseEnter(this);
      if (parent_) parent_->Perform(CM_MOUSEENTER, 0, m.LParam ? m.LParam : reinterpret_cast<win::LPARAM>(this));
      return;
    case CM_MOUSELEAVE:
      if (m.LParam == 0 && OnMouseLeave) OnMouseLeave(this);
      if (parent_) parent_->Perform(CM_MOUSELEAVE, 0, m.LParam ? m.LParam : reinterpret_cast<win::LPARAM>(this));
      return;
    case CM_HITTEST: m.Result = win::HTCLIENT; return;
    case win::WM_CANCELMODE:
      if (parent_ && parent_->capture_control_ == this) parent_->capture_control_ = nullptr;
      DefaultHandler(m);
      return;
  }
  DefaultHandler(m);
}

void TControl::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case win::WM_GETTEXT: {
      auto* buf = reinterpret_cast<char16_t*>(m.LParam);
      if (!buf || m.WParam == 0) return;
      std::size_t n = std::min<std::size_t>(text_.size(), m.WParam - 1);
      std::copy_n(text_.data(), n, buf);
      buf[n] = 0;
      m.Result = static_cast<win::LRESULT>(n);
      return;
    }
    case win::WM_GETTEXTLENGTH: m.Result = static_cast<win::LRESULT>(text_.size()); return;
  }
}

namespace {
TScaledHandler& Scaled() {
  static TScaledHandler handler;
  return handler;
}
}  // namespace

void SetScaledHandler(TScaledHandler Handler) { Scaled() = std::move(Handler); }

void TControl::ScaleTo(int PPI) {
  if (PPI <= 0 || PPI == current_ppi_) return;
  ChangeScale(PPI, current_ppi_);
  if (Scaled()) Scaled()(this, PPI);
}

void TControl::ScaleWindowTo(int PPI) {
  const int old = current_ppi_;
  if (PPI <= 0 || PPI == old) return;
  const int left = left_, top = top_;
  const int width = MulDiv(ClientWidth(), PPI, old), height = MulDiv(ClientHeight(), PPI, old);
  auto* w = dynamic_cast<TWinControl*>(this);
  if (w) w->DisableAlign();
  rtl::TNotifyEvent onChange = std::exchange(constraints_->OnChange, nullptr);
  constraints_->SetMinHeight(MulDiv(constraints_->MinHeight(), PPI, old));
  constraints_->SetMinWidth(MulDiv(constraints_->MinWidth(), PPI, old));
  constraints_->OnChange = onChange;
  ScaleTo(PPI);
  SetLeft(left);
  SetTop(top);
  SetClientWidth(width);
  SetClientHeight(height);
  if (w) w->EnableAlign();
}

void TControl::SetParent(TWinControl* AParent) {
  if (parent_ == AParent) return;
  if (AParent == this) throw EInvalidOperation(u"Элемент управления не может быть родителем самому себе");
  if (parent_) parent_->RemoveControl(this);
  if (AParent) {
    // Scaled before it is inserted: the parent aligns it, and creates its window, at its new size.
    ScaleTo(AParent->CurrentPPI());
    AParent->InsertControl(this);
    UpdateAnchorRules();
    // A graphic control put on a window that already exists has missed its parent's loading moment.
    if (!dynamic_cast<TWinControl*>(this) && AParent->HandleAllocated()) LoadBuiltInCode(this);
  }
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == popup_menu_) popup_menu_ = nullptr;
  if (Operation == rtl::opRemove && AComponent == action_) SetAction(nullptr);
}

void TControl::SetAction(TBasicAction* Value) {
  if (action_ == Value) return;
  if (action_) std::erase(action_->clients_, this);
  SetLinked<TBasicAction>(this, action_, Value);
  if (!action_) return;
  action_->clients_.push_back(this);
  ActionChange(action_, action_->ComponentState() & rtl::csLoading);
}

void TControl::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* a = dynamic_cast<TCustomAction*>(Sender);
  if (!a) return;
  if (!CheckDefaults || Caption().empty() || Caption() == Name()) SetCaption(a->Caption());
  if (!CheckDefaults || Enabled()) SetEnabled(a->Enabled());
  if (!CheckDefaults || Hint().empty()) SetHint(a->Hint());
  if (!CheckDefaults || Visible()) SetVisible(a->Visible());
}

void TControl::SetPopupMenu(TPopupMenu* Value) { SetLinked(this, popup_menu_, Value); }

bool TControl::CheckNewSize(int& NewWidth, int& NewHeight) {
  constraints_->Apply(NewWidth, NewHeight);
  if (NewWidth < 0) NewWidth = 0;
  if (NewHeight < 0) NewHeight = 0;
  return true;
}

void TControl::StoreBounds(int ALeft, int ATop, int AWidth, int AHeight, bool Realigning) {
  bool resized = AWidth != width_ || AHeight != height_;
  left_ = ALeft, top_ = ATop, width_ = AWidth, height_ = AHeight;
  if (auto* self = dynamic_cast<TWinControl*>(this); self && resized) {
    if (Realigning)
      self->Realign();
    else
      self->realign_pending_ = true;
  }
  if (resized && !(ComponentState() & rtl::csLoading)) Resize();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  CheckNewSize(AWidth, AHeight);
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  InvalidateControl(visible_, false);
  StoreBounds(ALeft, ATop, AWidth, AHeight);
  if (!parent_ || !parent_->ControlState().Contains(TControlStateFlag::csAligning)) UpdateAnchorRules();
  Invalidate();
  RequestAlign();
}

void TControl::AlignBounds(int ALeft, int ATop, int AWidth, int AHeight) { SetBounds(ALeft, ATop, AWidth, AHeight); }

void TControl::UpdateAnchorRules() {
  anchor_origin_ = BoundsRect();
  if (parent_) {
    TRect r = parent_->ClientRect();
    anchor_parent_ = {r.right, r.bottom};
  }
}

TRect TControl::ClientRect() { return {0, 0, width_, height_}; }

void TControl::SetClientSize(int AWidth, int AHeight) {
  TRect r = ClientRect();
  SetBounds(left_, top_, width_ - r.right + AWidth, height_ - r.bottom + AHeight);
}

TPoint TControl::ClientOrigin() {
  if (!parent_) return {left_, top_};
  TPoint p = parent_->ClientOrigin();
  return {p.x + left_, p.y + top_};
}

TPoint TControl::ClientToScreen(TPoint p) {
  TPoint o = ClientOrigin();
  return {p.x + o.x, p.y + o.y};
}

TPoint TControl::ScreenToClient(TPoint p) {
  TPoint o = ClientOrigin();
  return {p.x - o.x, p.y - o.y};
}

void TControl::SetAlign(TAlign Value) {
  if (align_ == Value) return;
  TAlign old = align_;
  align_ = Value;
  anchors_ = {TAnchorKind::akLeft, TAnchorKind::akTop};
  if (old == TAlign::alNone && parent_) UpdateAnchorRules();
  RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) {
  if (anchors_ == Value) return;
  anchors_ = Value;
  UpdateAnchorRules();
}

void TControl::RequestAlign() {
  if (parent_) parent_->AlignNow(this);
}

void TControl::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
  RequestAlign();
}

void TControl::Show() {
  if (parent_) parent_->Show();
  SetVisible(true);
  BringToFront();
}

void TControl::Hide() { SetVisible(false); }

void TControl::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  Perform(CM_ENABLEDCHANGED);
}

bool TControl::IsEnabledInParents() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->enabled_) return false;
  return true;
}

bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetColor(TColor Value) {
  if (color_ != Value) {
    color_ = Value;
    parent_color_ = false;
    Perform(CM_COLORCHANGED);
  }
}

void TControl::SetParentColor(bool Value) {
  if (parent_color_ == Value) return;
  parent_color_ = Value;
  if (parent_ && Value) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::FontChanged() {
  if (!updating_font_) parent_font_ = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool Value) {
  if (parent_font_ == Value) return;
  parent_font_ = Value;
  if (parent_ && Value) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetCursor(TCursor Value) {
  if (cursor_ == Value) return;
  cursor_ = Value;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetShowHint(bool Value) {
  parent_show_hint_ = false;
  if (show_hint_ == Value) return;
  show_hint_ = Value;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool Value) {
  if (parent_show_hint_ == Value) return;
  parent_show_hint_ = Value;
  if (parent_ && Value) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetBiDiMode(TBiDiMode Value) {
  if (bidi_mode_ == Value) return;
  bidi_mode_ = Value;
  Perform(CM_BIDIMODECHANGED);
}

win::UINT TControl::DrawTextBiDiModeFlags(win::UINT Flags) const {
  if (UseRightToLeftAlignment()) {
    if ((Flags & win::DT_RIGHT) == win::DT_RIGHT)
      Flags &= ~win::DT_RIGHT;
    else if (!(Flags & win::DT_CENTER))
      Flags |= win::DT_RIGHT;
  }
  return UseRightToLeftReading() ? Flags | win::DT_RTLREADING : Flags;
}

String TControl::Text() { return text_; }

void TControl::SetText(const String& Value) {
  if (Text() == Value) return;
  Perform(win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(Value.c_str()));
  Perform(CM_TEXTCHANGED);
}

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
  if (!IsVisible || !parent_ || !parent_->HandleAllocated()) return;
  TRect r = BoundsRect();
  win::InvalidateRect(parent_->Handle(), &r, !IsOpaque);
}

void TControl::Invalidate() { InvalidateControl(visible_, control_style_.Contains(TControlStyleFlag::csOpaque)); }

void TControl::Repaint() {
  if (!visible_ || !parent_ || !parent_->HandleAllocated()) return;
  Invalidate();
  parent_->Update();
}

void TControl::Update() {
  if (parent_) parent_->Update();
}

void TControl::BringToFront() {
  if (parent_) {
    auto& v = parent_->controls_;
    std::erase(v, this);
    v.push_back(this);
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
      win::SetWindowPos(w->handle_, win::HWND_TOP, 0, 0, 0, 0, win::swpZOrderOnly);
    Invalidate();
  } else if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated()) {
    win::SetWindowPos(w->handle_, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  }
}

void TControl::SendToBack() {
  if (parent_) {
    auto& v = parent_->controls_;
    std::erase(v, this);
    v.insert(v.begin(), this);
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
      win::SetWindowPos(w->handle_, win::HWND_BOTTOM, 0, 0, 0, 0, win::swpZOrderOnly);
    Invalidate();
  }
}

void TControl::Click() {
  if (OnClick)
    OnClick(this);
  else if (action_)
    action_->Execute();
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::ChangeScale(int M, int D) {
  if (M == D) return;
  current_ppi_ = M;
  int l = MulDiv(left_, M, D), t = MulDiv(top_, M, D);
  int w = MulDiv(left_ + width_, M, D) - l, h = MulDiv(top_ + height_, M, D) - t;
  SetBounds(l, t, w, h);
  if (!parent_font_) font_->SetHeight(MulDiv(font_->Height(), M, D));
}

// ---- TWinControl -------------------------------------------------------------------------------------------------

namespace {
// The controls of the windows whose procedures ran last on this thread: a run of messages to a window and to its
// parent (the notifications it sends) finds their controls without a property lookup. Only a window's own thread
// runs its procedure, so only that thread keeps its window here, and the entry goes where the window's property
// goes.
class RecentControls {
 public:
  TWinControl* Find(win::HWND h) const {
    for (const Entry& e : entries_)
      if (e.h == h) return e.c;
    return nullptr;
  }
  void Keep(win::HWND h, TWinControl* c) {
    for (Entry& e : entries_)
      if (e.h == h) {
        e.c = c;
        return;
      }
    entries_[next_] = {h, c};
    next_ = (next_ + 1) % entries_.size();
  }
  void Forget(win::HWND h) {
    for (Entry& e : entries_)
      if (e.h == h) e = {};
  }

 private:
  struct Entry {
    win::HWND h = nullptr;
    TWinControl* c = nullptr;
  };
  std::array<Entry, 4> entries_{};
  std::size_t next_ = 0;
};
thread_local RecentControls tRecent;
}  // namespace

win::LRESULT ControlWndProc(win::HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  TWinControl* c = tRecent.Find(h);
  if (!c) {
    c = static_cast<TWinControl*>(win::GetPropW(h, kControlProp));
    if (!c && gCreating) {
      c = gCreating;
      gCreating = nullptr;
      c->handle_ = h;
      win::SetPropW(h, kControlProp, c);
    }
    if (c) tRecent.Keep(h, c);
  }
  if (!c) return win::DefWindowProcW(h, msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  try {
    TWndMethod proc = c->WindowProc;  // the control may be freed inside
    proc(m);
  } catch (...) {
    HandleEscaped(c);
  }
  if (msg == win::WM_NCDESTROY) {
    // The window is gone (also when its parent window took it along): forget it.
    tRecent.Forget(h);
    if (win::GetPropW(h, kControlProp) == c) win::RemovePropW(h, kControlProp);
    if (c->handle_ == h) {
      c->handle_ = nullptr;
      c->showing_ = false;
    }
  }
  return m.Result;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), brush_(new TBrush) { brush_->SetColor(Color()); }

TWinControl::~TWinControl() {
  for (TControl* c : dock_clients_) c->host_dock_site_ = nullptr;
  dock_clients_.clear();
  delete dock_manager_;
  dock_manager_ = nullptr;
  if (handle_) win::DestroyWindow(handle_);
  // Deleted without Free, it leaves its parent here, while still windowed: past this destructor it no longer is,
  // and its parent would keep it in its tab order and its form in focus.
  if (parent_) parent_->RemoveControl(this);
  while (!controls_.empty()) controls_.back()->SetParent(nullptr);
  delete brush_;
}

TWinControl* TWinControl::CreateParented(win::HWND ParentWindow) {
  auto* c = new TWinControl(nullptr);
  c->SetParentWindow(ParentWindow);
  return c;
}

void TWinControl::BeforeDestruction() {
  Destroying();
  if (parent_) {
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, true);
  }
  if (handle_) DestroyWindowHandle();
  // Children still parented here go with their parent, as on the platform.
  while (!controls_.empty()) controls_.back()->Free();
  TControl::BeforeDestruction();
}

void TWinControl::SetParentWindow(win::HWND Value) {
  if (parent_ || parent_window_ == Value) return;
  if (handle_ && Value) {
    win::SetParent(handle_, Value);
  } else if (handle_) {
    DestroyHandle();
  }
  parent_window_ = Value;
  UpdateControlState();
}

win::HWND TWinControl::Handle() {
  HandleNeeded();
  return handle_;
}

void TWinControl::HandleNeeded() {
  if (handle_) return;
  if (parent_) parent_->HandleNeeded();
  CreateHandle();
}

void TWinControl::CreateParams(TCreateParams& p) {
  p.Caption = text_;
  p.Style = win::WS_CHILD | win::WS_CLIPSIBLINGS;
  if (ControlStyle().Contains(TControlStyleFlag::csAcceptsControls)) p.Style |= win::WS_CLIPCHILDREN;
  if (!IsEnabledInParents()) p.Style |= win::WS_DISABLED;
  if (tab_stop_) p.Style |= win::WS_TABSTOP;
  if (border_style_ == TBorderStyle::bsSingle) p.ExStyle |= win::WS_EX_CLIENTEDGE;
  p.X = left_, p.Y = top_, p.Width = width_, p.Height = height_;
  p.WndParent = parent_ ? parent_->Handle() : parent_window_;
  p.WindowClass = win::WNDCLASSW{};
  p.WindowClass.style = win::CS_VREDRAW | win::CS_HREDRAW | win::CS_DBLCLKS;
  p.WindowClass.lpfnWndProc = win::DefWindowProcW;
  p.WindowClass.hCursor = win::LoadCursorW(nullptr, win::MAKEINTRESOURCEW(win::IDC_ARROW));
  p.WinClassName = ClassName();
}

void TWinControl::CreateSubClass(TCreateParams& Params, const String& ClassName) {
  RegisterControlClasses();
  win::WNDCLASSW wc;
  if (!win::GetClassInfoW(nullptr, ClassName.c_str(), &wc))
    throw rtl::EOSError(u"Класс окна " + ClassName + u" не зарегистрирован");
  win::UINT keep = Params.WindowClass.style & (win::CS_DBLCLKS);
  Params.WindowClass = wc;
  Params.WindowClass.style =
      (wc.style & ~(win::CS_OWNDC | win::CS_CLASSDC | win::CS_PARENTDC | win::CS_GLOBALCLASS)) | keep;
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  if (!p.WndParent && (p.Style & win::WS_CHILD)) NoParentWindow(Name());
  def_wnd_proc_ = p.WindowClass.lpfnWndProc;
  win::WNDCLASSW existing;
  bool have = win::GetClassInfoW(nullptr, p.WinClassName.c_str(), &existing);
  if (!have || existing.lpfnWndProc != ControlWndProc) {
    if (have) win::UnregisterClassW(p.WinClassName.c_str(), nullptr);
    win::WNDCLASSW wc = p.WindowClass;
    wc.lpfnWndProc = ControlWndProc;
    wc.lpszClassName = p.WinClassName.c_str();
    wc.hInstance = nullptr;
    if (!win::RegisterClassW(&wc)) throw rtl::EOSError(u"Невозможно зарегистрировать класс окна " + p.WinClassName);
  }
  TWinControl* outer = gCreating;
  gCreating = this;
  {
    rtl::ScopeExit restore([outer] { gCreating = outer; });
    CreateWindowHandle(p);
  }
  if (!handle_) throw rtl::EOSError(u"Ошибка создания окна " + p.WinClassName);
}

void TWinControl::CreateWindowHandle(const TCreateParams& p) {
  // Child windows get distinct ids, so messages that name their sender only by id (WM_MEASUREITEM) find it. Ids
  // start above the dialog command ids (IDOK, IDCANCEL...) so no control is taken for one of them.
  static win::WORD next_id = 0x100;
  win::HMENU id = nullptr;
  if (p.Style & win::WS_CHILD) {
    id = reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(next_id));
    next_id = next_id == 0xFFFF ? 0x100 : next_id + 1;
  }
  win::HWND h = win::CreateWindowExW(p.ExStyle, p.WinClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width,
                                     p.Height, p.WndParent, id, nullptr, p.Param);
  if (h && !handle_) {
    handle_ = h;
    win::SetPropW(h, kControlProp, this);
  }
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  // What a form holds before its first window is what a stored layout would have given it; what the window's
  // creation adds (a provider made for a form without one) has its own set-up.
  std::vector<TComponent*> built;
  if (!WasLoaded() && dynamic_cast<TCustomForm*>(this))
    for (int i = 0; i < ComponentCount(); ++i)
      if (!dynamic_cast<TCustomForm*>(Components(i))) built.push_back(Components(i));
  CreateWnd();
  if (parent_) win::SetWindowPos(handle_, PrecedingWindow(this), 0, 0, 0, 0, win::swpZOrderOnly);
  // Every window control measures and draws with the control's font, also one that takes its parent's.
  win::SendMessageW(handle_, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(Font()->Handle()), 0);
  for (TControl* c : controls_) c->UpdateAnchorRules();
  // The first window of a form ends its building as reading its layout would: the form and what it owned are
  // loaded (windowed controls before their own windows exist). A control made later is loaded with its own first
  // window, a graphic one with its parent's.
  LoadBuiltInCode(this);
  for (TComponent* c : built) {
    bool held = false;  // one freed meanwhile has left the list
    for (int i = 0; i < ComponentCount() && !held; ++i) held = Components(i) == c;
    if (held) LoadBuiltInCode(c);
  }
  for (TControl* c : std::vector<TControl*>(controls_))
    if (!dynamic_cast<TWinControl*>(c)) LoadBuiltInCode(c);
}

void TWinControl::DestroyWindowHandle() {
  control_state_.Include(TControlStateFlag::csDestroyingHandle);
  win::HWND h = handle_;
  win::DestroyWindow(h);
  control_state_.Exclude(TControlStateFlag::csDestroyingHandle);
  handle_ = nullptr;
  showing_ = false;
}

void TWinControl::DestroyWnd() {
  text_ = Text();
  DestroyWindowHandle();
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  DestroyWnd();
}

void TWinControl::RecreateWnd() {
  if (!handle_) return;
  control_state_.Include(TControlStateFlag::csRecreating);
  Perform(CM_RECREATEWND);
  DestroyHandle();
  UpdateControlState();
  control_state_.Exclude(TControlStateFlag::csRecreating);
}

win::HWND TWinControl::PrecedingWindow(TWinControl* Control) {
  // Windows are kept front-to-back as controls_ is back-to-front: the window in front of Control is the next
  // windowed sibling after it in the list.
  auto it = std::find(controls_.begin(), controls_.end(), Control);
  if (it != controls_.end())
    for (++it; it != controls_.end(); ++it)
      if (auto* w = dynamic_cast<TWinControl*>(*it); w && w->handle_) return w->handle_;
  return win::HWND_TOP;
}

void TWinControl::UpdateShowing() {
  // A child's own visibility decides; whether its parents show is UpdateControlState's question.
  bool show = Visible();
  if (show) {
    if (!handle_) CreateHandle();
    for (TControl* c : std::vector<TControl*>(controls_))
      if (auto* w = dynamic_cast<TWinControl*>(c)) w->UpdateShowing();
  }
  if (handle_ && showing_ != show) {
    showing_ = show;
    rtl::ScopeExit undo([this, show] { showing_ = !show; });  // a failed change is taken back
    Perform(CM_SHOWINGCHANGED);
    undo.Dismiss();
  }
}

void TWinControl::UpdateControlState() {
  TWinControl* top = this;
  while (top->parent_) {
    top = top->parent_;
    if (!top->Showing()) return;
  }
  if (dynamic_cast<TCustomForm*>(top) || top->parent_window_) UpdateShowing();
}

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount()) rtl::TList::Error(rtl::kListIndexError, Index);
  return controls_[Index];
}

void TWinControl::InsertControl(TControl* AControl) {
  Perform(CM_CONTROLLISTCHANGING, reinterpret_cast<win::WPARAM>(AControl), 1);
  controls_.push_back(AControl);
  auto* w = dynamic_cast<TWinControl*>(AControl);
  if (w) tab_list_.push_back(w);
  AControl->parent_ = this;
  AControl->Perform(CM_PARENTCOLORCHANGED);
  AControl->Perform(CM_PARENTFONTCHANGED);
  AControl->Perform(CM_PARENTSHOWHINTCHANGED);
  AControl->Perform(CM_PARENTBIDIMODECHANGED);
  if (w) {
    w->UpdateControlState();
  } else if (handle_) {
    AControl->Invalidate();
  }
  AlignNow(AControl);
  Perform(CM_CONTROLCHANGE, reinterpret_cast<win::WPARAM>(AControl), 1);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<win::WPARAM>(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (std::find(controls_.begin(), controls_.end(), AControl) == controls_.end()) return;
  Perform(CM_CONTROLLISTCHANGING, reinterpret_cast<win::WPARAM>(AControl), 0);
  Perform(CM_CONTROLCHANGE, reinterpret_cast<win::WPARAM>(AControl), 0);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    if (TCustomForm* f = GetParentForm(w)) f->DefocusControl(w, true);
    w->DestroyHandle();
  } else if (handle_) {
    AControl->InvalidateControl(AControl->Visible(), false);
  }
  if (mouse_control_ == AControl) mouse_control_ = nullptr;
  if (capture_control_ == AControl) capture_control_ = nullptr;
  std::erase(controls_, AControl);
  // By address: a control on its way out may no longer cast to what it was.
  std::erase_if(tab_list_, [AControl](TWinControl* w) { return w == AControl; });
  AControl->parent_ = nullptr;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<win::WPARAM>(AControl), 0);
  if (!(ComponentState() & rtl::csDestroying)) Realign();
}

// ---- Docking ---------------------------------------------------------------------------------------------------------

bool TControl::ManualDock(TWinControl* NewDockSite) {
  if (!NewDockSite) return false;
  TDragDockObject dock{this, BoundsRect()};
  if (parent_) {
    const TPoint o = parent_->ClientOrigin();
    dock.DockRect = {dock.DockRect.left + o.x, dock.DockRect.top + o.y, dock.DockRect.right + o.x,
                     dock.DockRect.bottom + o.y};
  }
  return NewDockSite->Perform(CM_DOCKCLIENT, reinterpret_cast<win::WPARAM>(&dock), 0) >= 0;
}

void TControl::Dock(TWinControl* NewDockSite, const TRect& ARect) {
  if (host_dock_site_ && host_dock_site_ != NewDockSite) host_dock_site_->UndockClient(this);
  if (!NewDockSite) return;
  // A site that refuses the control (by an exception) does not count it as docked.
  NewDockSite->DoAddDockClient(this, ARect);
  if (host_dock_site_ != NewDockSite) {
    host_dock_site_ = NewDockSite;
    NewDockSite->dock_clients_.push_back(this);
  }
}

void TWinControl::DoAddDockClient(TControl* Client, const TRect&) { Client->SetParent(this); }

void TWinControl::UndockClient(TControl* Client) {
  if (std::find(dock_clients_.begin(), dock_clients_.end(), Client) == dock_clients_.end()) return;
  std::erase(dock_clients_, Client);
  Client->host_dock_site_ = nullptr;
  if (dock_manager_ && !(ComponentState() & rtl::csDestroying)) dock_manager_->ResetBounds();
  Perform(CM_UNDOCKCLIENT, 0, reinterpret_cast<win::LPARAM>(Client));
}

void TWinControl::SetDockSite(bool Value) {
  dock_site_ = Value;
  UpdateDockManager();
}

void TWinControl::SetUseDockManager(bool Value) {
  use_dock_manager_ = Value;
  UpdateDockManager();
}

void TWinControl::UpdateDockManager() {
  if (dock_site_ && use_dock_manager_) {
    if (!dock_manager_) {
      dock_manager_ = DefaultDockTreeClass.Create(this);
      dock_manager_->ResetBounds();
    }
  } else {
    delete dock_manager_;
    dock_manager_ = nullptr;
  }
}

bool TWinControl::ContainsControl(TControl* Control) const {
  for (TControl* c = Control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls) {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    bool windowed = dynamic_cast<TWinControl*>(c) != nullptr;
    if (windowed && !AllowWinControls) continue;
    if (!c->Visible() || (!c->Enabled() && !AllowDisabled)) continue;
    TRect r = c->BoundsRect();
    if (Pos.x >= r.left && Pos.x < r.right && Pos.y >= r.top && Pos.y < r.bottom &&
        c->Perform(CM_HITTEST, 0, PointParam(Pos.x - r.left, Pos.y - r.top)) != 0)
      return c;
  }
  return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
  for (TControl* c : std::vector<TControl*>(controls_)) {
    TWndMethod proc = c->WindowProc;
    proc(Message);
    if (Message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(win::UINT Msg) {
  TMessage m{Msg, 0, 0, 0};
  Broadcast(m);
}

// ---- Alignment ---------------------------------------------------------------------------------------------------

void TWinControl::DisableAlign() { ++align_level_; }

void TWinControl::EnableAlign() {
  if (align_level_ > 0 && --align_level_ == 0 && control_state_.Contains(TControlStateFlag::csAlignmentNeeded))
    Realign();
}

TSize TWinControl::LeastContentSize() {
  TRect r = ClientRect();
  AdjustClientRect(r);
  return MeasureContent(r);
}

TSize TWinControl::LeastSize() {
  TRect r = ClientRect();
  AdjustClientRect(r);
  const TSize content = LeastContentSize();
  return {content.cx + Width() - (r.right - r.left), content.cy + Height() - (r.bottom - r.top)};
}

// Measured in the client area, then in one as wide as the least width the first measure found: a strip whose rows
// wrap is as tall there as they need, and the logs share only that width.
TSize TWinControl::SmallestSize() {
  const TRect r = ClientRect();
  const int least = MeasureContent(r).cx;
  const TSize content = MeasureContent({r.left, r.top, r.left + least, r.bottom});
  return {content.cx + Width() - (r.right - r.left), content.cy + Height() - (r.bottom - r.top)};
}

// The alignment as a layout: the rule of every control not given another.
class TAlignLayout final : public TLayout {
 public:
  void Place(TWinControl* Control, const TRect& Area) override {
    TRect r = Area;
    Control->AlignByRule(nullptr, r);
  }
  TSize LeastSize(TWinControl* Control, const TRect& Area) override { return Control->MeasureByRule(Area); }
};

namespace {
TAlignLayout alignment;
}  // namespace

TLayout* TWinControl::Layout() const { return layout_ ? layout_ : &alignment; }

// The children are laid out by it at the control's next layout.
void TWinControl::SetLayout(TLayout* Value) { layout_ = Value; }

void TWinControl::Realign() {
  realign_pending_ = false;
  AlignNow(nullptr);
}

void TWinControl::AlignNow(TControl* AControl) {
  if (ComponentState() & rtl::csDestroying) return;
  if (align_level_ > 0 || control_state_.Contains(TControlStateFlag::csAligning)) {
    if (align_level_ > 0) control_state_.Include(TControlStateFlag::csAlignmentNeeded);
    return;
  }
  control_state_.Exclude(TControlStateFlag::csAlignmentNeeded);
  control_state_.Include(TControlStateFlag::csAligning);
  rtl::ScopeExit aligned([this] { control_state_.Exclude(TControlStateFlag::csAligning); });
  TRect r = ClientRect();
  AdjustClientRect(r);
  AlignControls(AControl, r);
}

// One child in the area its parent lays it out in: where it goes, the area it leaves the children laid out after it,
// and what it needs of its area, one way at a time.
struct TWinControl::TAlignSlot {
  // A strip's thickness comes on top of what the children after it need; any other child needs the most of that
  // and its own extent: `fixed`, and its own least size besides where it gives way.
  struct Way {
    int fixed = 0;
    bool stacks = false, givesWay = false;
    int Need(int own, int rest) const { return stacks ? fixed + rest : std::max(rest, fixed + (givesWay ? own : 0)); }
  };
  TControl* control;
  TRect area, bounds;
  bool placed;  // false: a child placed by hand that keeps where it lies
  Way across, down;

  // What the child leaves as it lies now: a strip's thickness is what it kept when placed.
  TRect Rest() const {
    TRect r = area;
    switch (control->Align()) {
      case TAlign::alTop: r.top += control->Height(); break;
      case TAlign::alBottom: r.bottom -= control->Height(); break;
      case TAlign::alLeft: r.left += control->Width(); break;
      case TAlign::alRight: r.right -= control->Width(); break;
      default: break;
    }
    return r;
  }
  // The least size of its area, given what the children after it need of the rest.
  TSize Need(TSize rest) const {
    TSize own{0, 0};
    if (across.givesWay || down.givesWay) {
      auto* wc = dynamic_cast<TWinControl*>(control);
      own = wc ? wc->LeastSize() : TSize{0, 0};
      own = {std::max<int>(own.cx, control->Constraints()->MinWidth()),
             std::max<int>(own.cy, control->Constraints()->MinHeight())};
    }
    return {across.Need(own.cx, rest.cx), down.Need(own.cy, rest.cy)};
  }
};

std::vector<TControl*> TWinControl::AlignOrder(TControl* AControl) {
  std::vector<TControl*> order;
  for (TControl* c : controls_)
    if (c->Visible() && c->Align() == TAlign::alNone) order.push_back(c);
  auto before = [](TAlign al, TControl* c1, TControl* c2) {
    switch (al) {
      case TAlign::alTop: return c1->Top() < c2->Top();
      case TAlign::alBottom: return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
      case TAlign::alLeft: return c1->Left() < c2->Left();
      case TAlign::alRight: return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
      default: return false;
    }
  };
  for (TAlign al :
       {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient, TAlign::alCustom}) {
    const auto first = order.end() - order.begin();
    if (AControl && AControl->Align() == al && AControl->Visible()) order.push_back(AControl);
    for (TControl* c : controls_) {
      if (c == AControl || c->Align() != al || !c->Visible()) continue;
      auto pos =
          std::find_if(order.begin() + first, order.end(), [&](TControl* other) { return before(al, c, other); });
      order.insert(pos, c);
    }
  }
  return order;
}

namespace {
// A strip along the top or the bottom keeps its height, unless its layout takes the height its content needs at the
// strip's width (`width`, the strip's own).
int StripHeight(TControl* c, int width) {
  auto* wc = dynamic_cast<TWinControl*>(c);
  TLayout* layout = wc ? wc->Layout() : nullptr;
  if (!layout || !layout->TakesContentHeight()) return c->Height();
  const int frameX = wc->Width() - wc->ClientWidth(), frameY = wc->Height() - wc->ClientHeight();
  return layout->LeastSize(wc, {0, 0, width - frameX, wc->ClientHeight()}).cy + frameY;
}
}  // namespace

TWinControl::TAlignSlot TWinControl::AlignSlot(TControl* c, const TRect& area, bool rightStrip, bool bottomStrip) {
  using Way = TAlignSlot::Way;
  TAlignSlot s{c, area, c->BoundsRect(), true, {}, {}};
  const int cw = area.right - area.left, ch = area.bottom - area.top, w = c->Width(), h = c->Height();
  // A strip keeps its thickness across and needs along it what its own children need; a client-aligned child fills
  // the area and gives way down to its own least size.
  const Way strip{0, false, true};
  switch (c->Align()) {
    case TAlign::alTop: {
      const int t = StripHeight(c, cw);
      s.bounds = {area.left, area.top, area.right, area.top + t};
      s.across = strip, s.down = {t, true, false};
      return s;
    }
    case TAlign::alBottom: {
      const int t = StripHeight(c, cw);
      s.bounds = {area.left, area.bottom - t, area.right, area.bottom};
      s.across = strip, s.down = {t, true, false};
      return s;
    }
    case TAlign::alLeft:
      s.bounds = {area.left, area.top, area.left + w, area.bottom};
      s.across = {w, true, false}, s.down = strip;
      return s;
    case TAlign::alRight:
      s.bounds = {area.right - w, area.top, area.right, area.bottom};
      s.across = {w, true, false}, s.down = strip;
      return s;
    case TAlign::alClient:
      s.bounds = area;
      s.across = s.down = strip;
      return s;
    case TAlign::alCustom: {
      // The handler reads the area the strips left; it places, the area stays the parent's.
      int l = c->Left(), t = c->Top(), nw = w, nh = h;
      TRect handed = area;
      if (OnAlignPosition) OnAlignPosition(this, c, l, t, nw, nh, handed);
      s.bounds = {l, t, l + nw, t + nh};
      break;
    }
    default: {
      // Anchored away from the top left, a child follows the area's size from where it was put by code: anchored
      // to both edges of a way it stretches, to the far one it moves, to neither it keeps its place in the middle.
      const TAnchors a = c->Anchors();
      if (a == TAnchors{TAnchorKind::akLeft, TAnchorKind::akTop} ||
          (c->anchor_parent_.cx == 0 && c->anchor_parent_.cy == 0)) {
        s.placed = false;
        break;
      }
      const TRect o = c->anchor_origin_;
      const auto follow = [](bool nearEdge, bool farEdge, int start, int size, int grown, int& pos, int& extent) {
        pos = start, extent = size;
        if (farEdge && nearEdge)
          extent += grown;
        else if (farEdge)
          pos += grown;
        else if (!nearEdge)
          pos += grown / 2;
      };
      int l, t, nw, nh;
      follow(a.Contains(TAnchorKind::akLeft), a.Contains(TAnchorKind::akRight), o.left, o.right - o.left,
             cw - c->anchor_parent_.cx, l, nw);
      follow(a.Contains(TAnchorKind::akTop), a.Contains(TAnchorKind::akBottom), o.top, o.bottom - o.top,
             ch - c->anchor_parent_.cy, t, nh);
      s.bounds = {l, t, l + nw, t + nh};
      break;
    }
  }
  // A child placed by hand (or by the handler) keeps its place, and its margin to an edge it is anchored to or that a
  // strip lies along; one anchored to both edges of a way stretches between them and gives way down to its own least
  // size, its margins kept.
  const TAnchors a = c->Anchors();
  const auto way = [](bool nearEdge, bool farEdge, bool strip, int start, int size, int extent) {
    if (nearEdge && farEdge) return Way{extent - size, false, true};
    return Way{farEdge || strip ? extent : start + size, false, false};
  };
  s.across = way(a.Contains(TAnchorKind::akLeft), a.Contains(TAnchorKind::akRight), rightStrip,
                 s.bounds.left - area.left, s.bounds.right - s.bounds.left, cw);
  s.down = way(a.Contains(TAnchorKind::akTop), a.Contains(TAnchorKind::akBottom), bottomStrip, s.bounds.top - area.top,
               s.bounds.bottom - s.bounds.top, ch);
  return s;
}

namespace {
// Whether a visible child lies along the right edge, and one along the bottom: a child placed by hand keeps its
// margin to an edge a strip lies along.
std::pair<bool, bool> EdgeStrips(const std::vector<TControl*>& order) {
  const auto any = [&](TAlign al) {
    return std::any_of(order.begin(), order.end(), [al](TControl* c) { return c->Align() == al; });
  };
  return {any(TAlign::alRight), any(TAlign::alBottom)};
}
}  // namespace

TSize TWinControl::MeasureContent(const TRect& Area) { return Layout()->LeastSize(this, Area); }

TSize TWinControl::MeasureByRule(const TRect& Area) {
  const std::vector<TControl*> order = AlignOrder(nullptr);
  const auto [rightStrip, bottomStrip] = EdgeStrips(order);
  std::vector<TAlignSlot> slots;
  TRect area = Area;
  for (TControl* c : order) {
    slots.push_back(AlignSlot(c, area, rightStrip, bottomStrip));
    area = slots.back().Rest();
  }
  // Each child needs its own part of its area and what those laid out after it need of the rest.
  TSize need{0, 0};
  for (auto s = slots.rbegin(); s != slots.rend(); ++s) need = s->Need(need);
  return need;
}

void TWinControl::AlignChildrenIn(TRect Area) {
  const bool aligning = control_state_.Contains(TControlStateFlag::csAligning);
  control_state_.Include(TControlStateFlag::csAligning);
  rtl::ScopeExit aligned([&] {
    if (!aligning) control_state_.Exclude(TControlStateFlag::csAligning);
  });
  TWinControl::AlignControls(nullptr, Area);
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  if (layout_)
    layout_->Place(this, Rect);
  else
    AlignByRule(AControl, Rect);
}

void TWinControl::AlignByRule(TControl* AControl, TRect& Rect) {
  // Anchored controls first follow the new client size; then the aligned ones take their strips in the
  // platform's order: top, bottom, left, right, client.
  const std::vector<TControl*> order = AlignOrder(AControl);
  const auto [rightStrip, bottomStrip] = EdgeStrips(order);
  for (TControl* c : order) {
    const TAlignSlot s = AlignSlot(c, Rect, rightStrip, bottomStrip);
    if (s.placed)
      c->SetBounds(s.bounds.left, s.bounds.top, s.bounds.right - s.bounds.left, s.bounds.bottom - s.bounds.top);
    Rect = s.Rest();
  }
}

// ---- Tab order and focus -----------------------------------------------------------------------------------------

int TWinControl::TabOrder() const {
  if (!parent_) return -1;
  auto& v = parent_->tab_list_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TWinControl::SetTabOrder(int Value) {
  if (!parent_) return;
  auto& v = parent_->tab_list_;
  std::erase(v, this);
  Value = std::clamp(Value, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + Value, this);
}

void TWinControl::SetTabStop(bool Value) {
  if (tab_stop_ == Value) return;
  tab_stop_ = Value;
  if (handle_) {
    auto style = win::GetWindowLongPtrW(handle_, win::GWL_STYLE);
    win::SetWindowLongPtrW(handle_, win::GWL_STYLE, Value ? (style | win::WS_TABSTOP) : (style & ~win::WS_TABSTOP));
  }
  Perform(CM_TABSTOPCHANGED);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* c : tab_list_) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int n = static_cast<int>(list.size());
  auto found = std::find(list.begin(), list.end(), CurControl);
  int start = found != list.end() ? static_cast<int>(found - list.begin()) : (GoForward ? n - 1 : 0);
  int i = start;
  do {
    i = GoForward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl* c = list[i];
    if (c->CanFocus() && (!CheckTabStop || c->StopsTab()) && (!CheckParent || c->Parent() == this)) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) c->SetFocus();
}

bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  for (TControl* c = this; c && c != form; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() { return handle_ && win::GetFocus() == handle_; }

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) {
    form->FocusControl(this);
  } else if (parent_window_) {
    win::SetFocus(Handle());
  } else {
    NoParentWindow(Name());
  }
}

void TWinControl::FocusEntered() {
  if (TCustomForm* form = GetParentForm(this)) form->SetFocusedControl(this);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// ---- Keys ----------------------------------------------------------------------------------------------------------

void TWinControl::KeyDown(win::WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(win::WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(Char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

bool TWinControl::DoKeyDown(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && static_cast<TWinControl*>(form)->DoKeyDown(m)) return true;
  auto key = static_cast<win::WORD>(m.WParam);
  KeyDown(key, KeyDataToShiftState(m.LParam));
  if (key == 0) return true;
  m.WParam = key;
  return false;
}

bool TWinControl::DoKeyUp(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && static_cast<TWinControl*>(form)->DoKeyUp(m)) return true;
  auto key = static_cast<win::WORD>(m.WParam);
  KeyUp(key, KeyDataToShiftState(m.LParam));
  if (key == 0) return true;
  m.WParam = key;
  return false;
}

bool TWinControl::DoKeyPress(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && static_cast<TWinControl*>(form)->DoKeyPress(m)) return true;
  auto ch = static_cast<Char>(m.WParam);
  KeyPress(ch);
  if (ch == 0) return true;
  m.WParam = ch;
  return false;
}

// ---- Messages ------------------------------------------------------------------------------------------------------

bool TWinControl::IsControlMouseMsg(TMessage& m) {
  TControl* c = capture_control_;
  if (c && win::GetCapture() != handle_) c = capture_control_ = nullptr;
  int x = win::GET_X_LPARAM(m.LParam), y = win::GET_Y_LPARAM(m.LParam);
  if (!c && m.Msg != win::WM_MOUSEWHEEL) c = ControlAtPos({x, y}, false);
  if (!c || m.Msg == win::WM_MOUSEWHEEL) return false;
  m.Result = c->Perform(m.Msg, m.WParam, PointParam(x - c->Left(), y - c->Top()));
  return true;
}

void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case win::WM_SETFOCUS: FocusEntered(); break;
    case win::WM_KILLFOCUS:
      if (control_state_.Contains(TControlStateFlag::csFocusing)) return;
      break;
    case win::WM_CANCELMODE:
      // The mode ends for the control within that holds the capture too (a splitter's drag, say): it never sees
      // the button's release that would end it otherwise.
      if (TControl* c = capture_control_; c && win::GetCapture() == handle_) c->Perform(win::WM_CANCELMODE, 0, 0);
      break;
    default:
      if (m.Msg >= win::WM_MOUSEFIRST && m.Msg <= win::WM_MOUSELAST && IsControlMouseMsg(m)) {
        if (m.Result == 0 && handle_) win::DefWindowProcW(handle_, m.Msg, m.WParam, m.LParam);
        return;
      }
      break;
  }
  TControl::WndProc(m);
}

void TWinControl::ReflectToChild(TMessage& m) {
  // Notifications of child windows go back to the child control as CN_ messages.
  win::HWND child = nullptr;
  switch (m.Msg) {
    case win::WM_COMMAND:
    case win::WM_HSCROLL:
    case win::WM_VSCROLL: child = reinterpret_cast<win::HWND>(m.LParam); break;
    case win::WM_NOTIFY: child = *reinterpret_cast<win::HWND*>(m.LParam); break;
    case win::WM_DRAWITEM:
      child = reinterpret_cast<win::DRAWITEMSTRUCT*>(m.LParam)->hwndItem;
      if (reinterpret_cast<win::DRAWITEMSTRUCT*>(m.LParam)->CtlType == win::ODT_MENU) child = nullptr;
      break;
    case win::WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<win::MEASUREITEMSTRUCT*>(m.LParam);
      if (mi->CtlType != win::ODT_MENU && handle_) child = win::GetDlgItem(handle_, static_cast<int>(mi->CtlID));
      break;
    }
    default:
      if (m.Msg >= 0x0132 && m.Msg <= 0x0138) child = reinterpret_cast<win::HWND>(m.LParam);
      break;
  }
  if (child && child != handle_)
    if (TWinControl* c = FindControl(child)) {
      m.Result = c->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
      return;
    }
  DefaultHandler(m);
}

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_PAINT:
      if (m.WParam == 0 && double_buffered_ && handle_) {
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(handle_, &ps);
        TRect r = ClientRect();
        win::HDC mem = win::CreateCompatibleDC(dc);
        win::HBITMAP bmp = win::CreateCompatibleBitmap(dc, r.right, r.bottom);
        win::HGDIOBJ old = win::SelectObject(mem, bmp);
        Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(mem));
        TMessage inner{win::WM_PAINT, reinterpret_cast<win::WPARAM>(mem), 0, 0};
        PaintHandler(inner);
        win::BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, win::SRCCOPY);
        win::SelectObject(mem, old);
        win::DeleteObject(bmp);
        win::DeleteDC(mem);
        win::EndPaint(handle_, &ps);
      } else if (controls_.empty() && !control_state_.Contains(TControlStateFlag::csCustomPaint)) {
        DefaultHandler(m);
      } else {
        PaintHandler(m);
      }
      return;
    case win::WM_ERASEBKGND:
      if (m.WParam) {
        TRect r = ClientRect();
        win::FillRect(reinterpret_cast<win::HDC>(m.WParam), &r, brush_->Handle());
      }
      m.Result = 1;
      return;
    case win::WM_COMMAND:
    case win::WM_NOTIFY:
    case win::WM_HSCROLL:
    case win::WM_VSCROLL:
    case win::WM_DRAWITEM:
    case win::WM_MEASUREITEM:
    case 0x0132:
    case 0x0133:
    case 0x0134:
    case 0x0135:
    case 0x0136:
    case 0x0137:
    case 0x0138: ReflectToChild(m); return;
    case win::WM_SIZE:
      if (handle_) {
        UpdateBounds();
        if (realign_pending_) Realign();
        if (dock_manager_) dock_manager_->ResetBounds();
        DefaultHandler(m);
      }
      return;
    case CM_DOCKCLIENT:
      // The docking control joins this site's dock clients; the dock manager lays them out anew.
      if (auto* dock = reinterpret_cast<TDragDockObject*>(m.WParam); dock && dock->Control) {
        m.Result = 0;
        DisableAlign();
        rtl::ScopeExit enable([this] { EnableAlign(); });
        dock->Control->Dock(this, dock->DockRect);
        if (dock_manager_) dock_manager_->ResetBounds();
      } else {
        m.Result = -1;
      }
      return;
    case win::WM_SETCURSOR:
      // The screen's cursor wins; else the cursor of the control under the mouse, when it has one.
      if ((m.LParam & 0xFFFF) == win::HTCLIENT && reinterpret_cast<win::HWND>(m.WParam) == handle_) {
        TCursor cursor = Screen ? Screen->Cursor() : crDefault;
        if (cursor == crDefault) {
          win::POINT p;
          win::GetCursorPos(&p);
          win::ScreenToClient(handle_, &p);
          TControl* over = ControlAtPos(p, false);
          cursor = over ? over->Cursor() : Cursor();
          if (over && cursor == crDefault) cursor = Cursor();
        }
        if (cursor != crDefault) {
          win::SetCursor(CursorHandle(cursor));
          m.Result = 1;
          return;
        }
      }
      DefaultHandler(m);
      return;
    case win::WM_CONTEXTMENU:
      // A graphic child under the point answers with its own menu.
      if (handle_ && m.LParam != -1) {
        win::POINT p{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
        win::ScreenToClient(handle_, &p);
        if (TControl* c = ControlAtPos(p, false); c && c->PopupMenu()) {
          m.Result = c->Perform(win::WM_CONTEXTMENU, m.WParam, m.LParam);
          if (m.Result) return;
        }
      }
      TControl::Dispatch(m);
      return;
    case win::WM_SETTINGCHANGE:
      Perform(CM_WININICHANGE, m.WParam, m.LParam);
      DefaultHandler(m);
      return;
    case win::WM_SYSCOLORCHANGE:
      Perform(CM_SYSCOLORCHANGE, m.WParam, m.LParam);
      DefaultHandler(m);
      return;
    case CM_WININICHANGE:
    case CM_SYSCOLORCHANGE:
    case CM_SYSFONTCHANGED: {
      // Passed on to every child, whatever they answer.
      for (TControl* c : std::vector<TControl*>(controls_)) c->Perform(m.Msg, m.WParam, m.LParam);
      return;
    }
    case win::WM_MOVE:
      // The children are laid out for a new size at WM_SIZE, which follows: laid out here, they would paint at the
      // new size before the window's own WM_SIZE handler is heard.
      if (handle_) UpdateBounds(false);
      DefaultHandler(m);
      return;
    case win::WM_WINDOWPOSCHANGED:
      DefaultHandler(m);  // sends WM_SIZE and WM_MOVE
      return;
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN:
      if (!DoKeyDown(m)) DefaultHandler(m);
      return;
    case win::WM_KEYUP:
    case win::WM_SYSKEYUP:
      if (!DoKeyUp(m)) DefaultHandler(m);
      return;
    case win::WM_CHAR:
      if (!DoKeyPress(m)) DefaultHandler(m);
      return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
      m.Result = 1;
      if (IsMenuKey(this, m)) return;
      if (Perform(CM_CHILDKEY, m.WParam, reinterpret_cast<win::LPARAM>(this)) != 0) return;
      win::LRESULT mask = 0;
      switch (m.WParam) {
        case win::VK_TAB: mask = win::DLGC_WANTTAB; break;
        case win::VK_LEFT:
        case win::VK_RIGHT:
        case win::VK_UP:
        case win::VK_DOWN: mask = win::DLGC_WANTARROWS; break;
        case win::VK_RETURN:
        case win::VK_ESCAPE:
        case win::VK_CANCEL: mask = win::DLGC_WANTALLKEYS; break;
      }
      if (mask && Perform(CM_WANTSPECIALKEY, m.WParam, m.LParam) == 0 && (Perform(win::WM_GETDLGCODE) & mask) == 0)
        if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0)
          return;
      m.Result = 0;
      return;
    }
    case CN_CHAR:
      // A control that does not take characters lets the form's controls see them as accelerators.
      m.Result = 0;
      if ((Perform(win::WM_GETDLGCODE) & win::DLGC_WANTCHARS) == 0)
        if (TCustomForm* form = GetParentForm(this)) m.Result = form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam);
      return;
    case CN_SYSCHAR:
      m.Result = 0;
      if (m.WParam != win::VK_SPACE)
        if (TCustomForm* form = GetParentForm(this)) m.Result = form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam);
      return;
    case CN_KEYUP: m.Result = 0; return;
    case CM_CHILDKEY:
      if (parent_) m.Result = parent_->Perform(CM_CHILDKEY, m.WParam, m.LParam);
      return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED: Broadcast(m); return;
    case CM_ENTER: DoEnter(); return;
    case CM_EXIT: DoExit(); return;
    case CM_SHOWINGCHANGED:
      if (handle_)
        win::SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                          win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE |
                              (showing_ ? win::SWP_SHOWWINDOW : win::SWP_HIDEWINDOW));
      return;
    case CM_VISIBLECHANGED:
      if (!Visible() && parent_)
        if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, false);
      UpdateControlState();
      return;
    case CM_ENABLEDCHANGED:
      if (!Enabled() && parent_)
        if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, false);
      // The window of a control in a disabled parent is disabled too, so that it paints as disabled in every
      // look; the children hear of the change and follow (their own Enabled stays as it was set).
      if (handle_) win::EnableWindow(handle_, IsEnabledInParents());
      NotifyControls(CM_ENABLEDCHANGED);
      return;
    case CM_COLORCHANGED:
      brush_->SetColor(Color());
      NotifyControls(CM_PARENTCOLORCHANGED);
      Invalidate();
      return;
    case CM_FONTCHANGED:
      if (handle_) win::SendMessageW(handle_, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(Font()->Handle()), 1);
      NotifyControls(CM_PARENTFONTCHANGED);
      Invalidate();
      return;
    case CM_SHOWHINTCHANGED: NotifyControls(CM_PARENTSHOWHINTCHANGED); return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: TControl::Dispatch(m); return;
  }
  TControl::Dispatch(m);
}

void TWinControl::DefaultHandler(TMessage& m) {
  if (handle_) {
    m.Result =
        win::CallWindowProcW(def_wnd_proc_ ? def_wnd_proc_ : win::DefWindowProcW, handle_, m.Msg, m.WParam, m.LParam);
    return;
  }
  TControl::DefaultHandler(m);
}

void TWinControl::UpdateBounds(bool Realigning) {
  win::RECT r;
  win::GetWindowRect(handle_, &r);
  win::HWND parent = win::GetParent(handle_);
  if (parent && (win::GetWindowLongPtrW(handle_, win::GWL_STYLE) & win::WS_CHILD))
    win::MapWindowPoints(nullptr, parent, reinterpret_cast<win::POINT*>(&r), 2);
  if (r.left != left_ || r.top != top_ || r.right - r.left != width_ || r.bottom - r.top != height_) {
    StoreBounds(r.left, r.top, r.right - r.left, r.bottom - r.top, Realigning);
    if (!parent_ || !parent_->ControlState().Contains(TControlStateFlag::csAligning)) UpdateAnchorRules();
    RequestAlign();
  }
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  CheckNewSize(AWidth, AHeight);
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  if (handle_ && !win::IsIconic(handle_)) {
    // The window manager answers with WM_WINDOWPOSCHANGED/WM_SIZE, which store the bounds and realign.
    win::SetWindowPos(handle_, nullptr, ALeft, ATop, AWidth, AHeight, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    if (left_ != ALeft || top_ != ATop || width_ != AWidth || height_ != AHeight) UpdateBounds();
  } else {
    StoreBounds(ALeft, ATop, AWidth, AHeight);
  }
  if (!parent_ || !parent_->ControlState().Contains(TControlStateFlag::csAligning)) UpdateAnchorRules();
  RequestAlign();
}

TRect TWinControl::ClientRect() {
  if (handle_) {
    win::RECT r;
    win::GetClientRect(handle_, &r);
    return r;
  }
  return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() {
  if (handle_) {
    win::POINT p{0, 0};
    win::ClientToScreen(handle_, &p);
    return p;
  }
  return TControl::ClientOrigin();
}

String TWinControl::Text() {
  if (!handle_) return text_;
  int n = win::GetWindowTextLengthW(handle_);
  String s(static_cast<std::size_t>(n) + 1, u'\0');
  n = win::GetWindowTextW(handle_, s.data(), n + 1);
  s.resize(static_cast<std::size_t>(std::max(0, n)));
  return s;
}

void TWinControl::Invalidate() {
  if (handle_) win::InvalidateRect(handle_, nullptr, !ControlStyle().Contains(TControlStyleFlag::csOpaque));
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::Update() {
  if (handle_) win::UpdateWindow(handle_);
}

void TWinControl::ChangeScale(int M, int D) {
  if (M == D) return;
  DisableAlign();
  const TRect client = ClientRect();
  for (TControl* c : std::vector<TControl*>(controls_)) c->ChangeScale(M, D);
  TControl::ChangeScale(M, D);
  // The children were scaled while this control still had its old size: each anchored one measures its margins from
  // the client area scaled as it was, or the realignment below would add the whole growth to them once more.
  const TSize scaled{MulDiv(client.right, M, D), MulDiv(client.bottom, M, D)};
  for (TControl* c : controls_) {
    if (c->anchor_parent_.cx == 0 && c->anchor_parent_.cy == 0) continue;
    c->anchor_origin_ = c->BoundsRect();
    c->anchor_parent_ = scaled;
  }
  EnableAlign();
}

void TWinControl::SetBorderStyleOfControl(TBorderStyle Value) { SetAndRecreate(border_style_, Value); }

void TWinControl::PaintWindow(win::HDC DC) {
  TMessage m{win::WM_PAINT, reinterpret_cast<win::WPARAM>(DC), 0, 0};
  DefaultHandler(m);
}

void TWinControl::PaintHandler(TMessage& m) {
  auto dc = reinterpret_cast<win::HDC>(m.WParam);
  win::PAINTSTRUCT ps;
  if (!dc) dc = win::BeginPaint(handle_, &ps);
  int saved = win::SaveDC(dc);
  // The window's own painting must not cover its opaque graphic children.
  for (TControl* c : controls_)
    if (!dynamic_cast<TWinControl*>(c) && c->Visible() && c->ControlStyle().Contains(TControlStyleFlag::csOpaque))
      win::ExcludeClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
  PaintWindow(dc);
  win::RestoreDC(dc, saved);
  PaintControls(dc, nullptr);
  if (!m.WParam) win::EndPaint(handle_, &ps);
}

void TWinControl::PaintControls(win::HDC DC, TControl* First) {
  auto it = First ? std::find(controls_.begin(), controls_.end(), First) : controls_.begin();
  for (; it != controls_.end(); ++it) {
    TControl* c = *it;
    if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
    int saved = win::SaveDC(DC);
    win::OffsetViewportOrgEx(DC, c->Left(), c->Top(), nullptr);
    win::IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
    c->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(DC));
    win::RestoreDC(DC, saved);
  }
}

// ---- TGraphicControl / TCustomControl / TControlCanvas --------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), canvas_(new TControlCanvas) {
  canvas_->SetControl(this);
}

TGraphicControl::~TGraphicControl() { delete canvas_; }

void TGraphicControl::Dispatch(TMessage& m) {
  if (m.Msg == win::WM_PAINT && m.WParam) {
    CanvasOnDC lease(canvas_, reinterpret_cast<win::HDC>(m.WParam));
    Paint();
    return;
  }
  TControl::Dispatch(m);
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), canvas_(new TControlCanvas) {
  canvas_->SetControl(this);
  SetControlState(ControlState() + TControlState{TControlStateFlag::csCustomPaint});
}

TCustomControl::~TCustomControl() { delete canvas_; }

void TCustomControl::PaintWindow(win::HDC DC) {
  CanvasOnDC lease(canvas_, DC);
  Paint();
}

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* Value) {
  if (control_ == Value) return;
  FreeHandle();
  control_ = Value;
}

void TControlCanvas::FreeHandle() {
  if (!device_context_) return;
  win::HDC dc = device_context_;
  device_context_ = nullptr;
  SetHandle(nullptr);
  win::ReleaseDC(win::WindowFromDC(dc), dc);
}

void TControlCanvas::CreateHandle() {
  if (!control_ || device_context_) return;
  if (auto* w = dynamic_cast<TWinControl*>(control_)) {
    device_context_ = win::GetDC(w->Handle());
  } else if (TWinControl* p = control_->Parent()) {
    device_context_ = win::GetDC(p->Handle());
    win::SetViewportOrgEx(device_context_, control_->Left(), control_->Top(), nullptr);
    win::IntersectClipRect(device_context_, 0, 0, control_->Width(), control_->Height());
  } else {
    NoParentWindow(control_->Name());
  }
  SetHandle(device_context_);
}

// ---- Lookups -------------------------------------------------------------------------------------------------------

bool IsAccel(win::WORD Key, const String& Caption) {
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != u'&') continue;
    if (Caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    auto upper = [](char16_t c) { return rtl::AnsiUpperCase(String(1, c)); };
    return upper(Caption[i + 1]) == upper(static_cast<char16_t>(Key));
  }
  return false;
}

TWinControl* FindControl(win::HWND Handle) {
  if (!Handle) return nullptr;
  if (TWinControl* c = tRecent.Find(Handle)) return c;
  return static_cast<TWinControl*>(win::GetPropW(Handle, kControlProp));
}

TCustomForm* GetParentForm(TControl* Control) {
  if (!Control) return nullptr;
  while (Control->Parent()) Control = Control->Parent();
  return dynamic_cast<TCustomForm*>(Control);
}

win::HCURSOR CursorHandle(TCursor Cursor) {
  if (Screen) return Screen->Cursors(Cursor);
  return win::LoadCursorW(nullptr, win::MAKEINTRESOURCEW(win::IDC_ARROW));
}

// ---- Hidden windows ------------------------------------------------------------------------------------------------

namespace {
const char16_t kUtilClass[] = u"TPUtilWindow";
const char16_t kUtilProp[] = u"FormsMethod";

win::LRESULT UtilWndProc(win::HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  auto* method = static_cast<TWndMethod*>(win::GetPropW(h, kUtilProp));
  if (!method) return win::DefWindowProcW(h, msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  try {
    TWndMethod call = *method;
    call(m);
  } catch (...) {
    HandleEscaped(nullptr);
  }
  return m.Result;
}
}  // namespace

win::HWND AllocateHWnd(TWndMethod Method) {
  static bool registered = [] {
    win::WNDCLASSW wc;
    wc.lpfnWndProc = UtilWndProc;
    wc.lpszClassName = kUtilClass;
    return win::RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  win::HWND h = win::CreateWindowExW(win::WS_EX_TOOLWINDOW, kUtilClass, u"", win::WS_POPUP, 0, 0, 0, 0, nullptr,
                                     nullptr, nullptr, nullptr);
  if (!h) throw rtl::EOSError(u"Невозможно создать скрытое окно");
  if (Method) win::SetPropW(h, kUtilProp, new TWndMethod(std::move(Method)));
  return h;
}

void DeallocateHWnd(win::HWND Wnd) {
  if (!Wnd) return;
  auto* method = static_cast<TWndMethod*>(win::RemovePropW(Wnd, kUtilProp));
  win::DestroyWindow(Wnd);
  delete method;
}

}  // namespace forms
