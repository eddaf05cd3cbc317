#include "platform/forms/forms.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <new>

#include "platform/forms/containers.h"
#include "platform/forms/menus.h"
#include "platform/gdi/font_engine.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/threads.h"
#include "platform/win/dialog.h"
#include "platform/win/flagsets.h"
#include "platform/win/host.h"
#include "platform/win/scrollbar.h"

namespace forms {

// Created before main and kept to the end, as the platform's; nothing here touches the window manager.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

namespace {
const char16_t kCannotFocus[] = u"Невозможно передать фокус ввода недоступному или невидимому окну";
}  // namespace

String GetShortHint(const String& Hint) {
  auto p = Hint.find(u'|');
  return p == String::npos ? Hint : Hint.substr(0, p);
}

String GetLongHint(const String& Hint) {
  auto p = Hint.find(u'|');
  return p == String::npos ? Hint : Hint.substr(p + 1);
}

std::vector<win::HWND> DisableTaskWindows(win::HWND except) {
  std::vector<win::HWND> list;
  for (win::HWND h = win::GetTopWindow(nullptr); h; h = win::GetWindow(h, win::GW_HWNDNEXT))
    if (h != except && win::IsWindowVisible(h) && win::IsWindowEnabled(h) &&
        win::GetWindowThreadProcessId(h, nullptr) == win::GetCurrentThreadId())
      list.push_back(h);
  for (win::HWND h : list) win::EnableWindow(h, win::FALSE);
  return list;
}

void EnableTaskWindows(const std::vector<win::HWND>& list) {
  for (win::HWND h : list)
    if (win::IsWindow(h)) win::EnableWindow(h, win::TRUE);
}

void KeepDesignCentred(TCustomForm* Form) {
  struct Place {
    TControl* c;
    int x, y;
  };
  std::vector<Place> places;
  for (int i = 0; i < Form->ControlCount(); ++i) {
    TControl* c = Form->Controls(i);
    places.push_back({c, c->Left(), c->Top()});
    c->SetAlign(TAlign::alCustom);
  }
  const int width = Form->ClientWidth(), height = Form->ClientHeight();
  Form->OnAlignPosition = [places, width, height](TWinControl* p, TControl* c, int& l, int& t, int&, int&, TRect& r) {
    const auto m = std::find_if(places.begin(), places.end(), [c](const Place& m) { return m.c == c; });
    if (m == places.end()) return;
    const TDesignScale px{p->CurrentPPI()};
    l = px(m->x) + std::max(0, (r.right - r.left - px(width)) / 2);
    t = px(m->y) + std::max(0, (r.bottom - r.top - px(height)) / 2);
  };
}

namespace {
constexpr win::UINT_PTR kHintShowTimer = 1, kHintHideTimer = 2;

// How far a container's children reach in its content, measured from the content's origin (`scrolled`: how far the
// bars have moved it): those placed by hand both ways (also by the parent's OnAlignPosition), the strips along the
// sides across, those along the top and bottom down; a client-aligned child follows the client area.
TSize Reach(TWinControl* w, TPoint scrolled) {
  TSize reach{0, 0};
  for (int i = 0; i < w->ControlCount(); ++i) {
    TControl* c = w->Controls(i);
    if (!c->Visible()) continue;
    const bool byHand = c->Align() == TAlign::alNone || c->Align() == TAlign::alCustom;
    if (byHand || c->Align() == TAlign::alLeft || c->Align() == TAlign::alRight)
      reach.cx = std::max<int>(reach.cx, c->Left() + c->Width() + scrolled.x);
    if (byHand || c->Align() == TAlign::alTop || c->Align() == TAlign::alBottom)
      reach.cy = std::max<int>(reach.cy, c->Top() + c->Height() + scrolled.y);
  }
  return reach;
}

// The control under a screen point: the window's control, then its graphic children.
TControl* ControlAtScreen(TPoint p) {
  TWinControl* w = nullptr;
  for (win::HWND h = win::WindowFromPoint(p); h && !w; h = win::GetParent(h)) w = FindControl(h);
  if (!w) return nullptr;
  TPoint c = w->ScreenToClient(p);
  if (TControl* g = w->ControlAtPos(c, false)) return g;
  return w;
}
}  // namespace

// ---- TScrollingWinControl / TCustomFrame ---------------------------------------------------------------------------

int TControlScrollBar::ControlSize() const {
  TRect r = control_->ClientRect();
  return kind_ == TScrollBarKind::sbHorizontal ? r.right : r.bottom;
}

bool TControlScrollBar::IsScrollBarVisible() const { return visible_ && range_ > ControlSize(); }

void TControlScrollBar::SetRange(int Value) {
  range_ = std::max(Value, 0);
  control_->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool Value) {
  visible_ = Value;
  control_->UpdateScrollBars();
}

void TControlScrollBar::SetPosition(int Value) {
  int max_pos = std::max(range_ - ControlSize(), 0);
  Value = std::clamp(Value, 0, max_pos);
  if (Value == position_) return;
  int delta = position_ - Value;
  position_ = Value;
  control_->ScrollBy(kind_ == TScrollBarKind::sbHorizontal ? delta : 0,
                     kind_ == TScrollBarKind::sbVertical ? delta : 0);
  if (control_->HandleAllocated())
    win::SetScrollPos(control_->Handle(), kind_ == TScrollBarKind::sbHorizontal ? win::SB_HORZ : win::SB_VERT,
                      position_, win::TRUE);
}

void TControlScrollBar::Update() {
  if (!control_->HandleAllocated()) return;
  int bar = kind_ == TScrollBarKind::sbHorizontal ? win::SB_HORZ : win::SB_VERT;
  win::SCROLLINFO si;
  si.fMask = win::SIF_ALL;
  if (IsScrollBarVisible()) {
    si.nMax = range_ - 1;
    si.nPage = static_cast<win::UINT>(ControlSize() + 1);
    si.nPos = position_;
  }
  win::SetScrollInfo(control_->Handle(), bar, &si, win::TRUE);
}

void TControlScrollBar::ScrollMessage(win::WPARAM wp) {
  int code = static_cast<int>(wp & 0xFFFF);
  int page = ControlSize();
  switch (code) {
    case win::SB_LINEUP: SetPosition(position_ - increment_); break;
    case win::SB_LINEDOWN: SetPosition(position_ + increment_); break;
    case win::SB_PAGEUP: SetPosition(position_ - page); break;
    case win::SB_PAGEDOWN: SetPosition(position_ + page); break;
    case win::SB_THUMBTRACK:
    case win::SB_THUMBPOSITION:
      if (code == win::SB_THUMBPOSITION || tracking_) {
        win::SCROLLINFO si;
        si.fMask = win::SIF_TRACKPOS;
        win::GetScrollInfo(control_->Handle(), kind_ == TScrollBarKind::sbHorizontal ? win::SB_HORZ : win::SB_VERT,
                           &si);
        SetPosition(si.nTrackPos);
      }
      break;
    case win::SB_TOP: SetPosition(0); break;
    case win::SB_BOTTOM: SetPosition(range_); break;
  }
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TWinControl(AOwner),
      horz_(new TControlScrollBar(this, TScrollBarKind::sbHorizontal)),
      vert_(new TControlScrollBar(this, TScrollBarKind::sbVertical)) {}

TScrollingWinControl::~TScrollingWinControl() {
  delete horz_;
  delete vert_;
}

void TScrollingWinControl::SetAutoScroll(bool Value) {
  auto_scroll_ = Value;
  UpdateScrollBars();
}

void TScrollingWinControl::SetLeastExtent(TSize Value) {
  asked_least_ = Value;
  Realign();
}

TSize TScrollingWinControl::KeptLeastExtent() const {
  return {std::max<int>(asked_least_.cx, content_least_.cx), std::max<int>(asked_least_.cy, content_least_.cy)};
}

void TScrollingWinControl::ChangeScale(int M, int D) {
  for (TSize* least : {&asked_least_, &content_least_}) *least = {MulDiv(least->cx, M, D), MulDiv(least->cy, M, D)};
  // A line's step (and the wheel's three) covers the same part of the content at any density.
  for (TControlScrollBar* bar : {horz_, vert_}) bar->SetIncrement(MulDiv(bar->Increment(), M, D));
  TWinControl::ChangeScale(M, D);
}

TSize TScrollingWinControl::LeastSize() {
  if (!auto_scroll_) return TWinControl::LeastSize();
  return {Width() - ClientWidth(), Height() - ClientHeight()};
}

void TScrollingWinControl::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateScrollBars();
}

void TScrollingWinControl::MoveChildren(int DeltaX, int DeltaY) {
  if (!DeltaX && !DeltaY) return;
  DisableAlign();
  const bool updating = std::exchange(updating_bars_, true);
  for (TControl* c : std::vector<TControl*>(controls_))
    c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
  updating_bars_ = updating;
  EnableAlign();
}

void TScrollingWinControl::ScrollBy(int DeltaX, int DeltaY) {
  if (!DeltaX && !DeltaY) return;
  MoveChildren(DeltaX, DeltaY);
  Invalidate();
}

void TScrollingWinControl::ScrollInView(TControl* AControl, bool Focusing) {
  if (!AControl || AControl == this || !ContainsControl(AControl)) return;
  // Where the control lies in this control's client area, through the panels and groups between them.
  int left = 0, top = 0;
  for (TControl* c = AControl; c != this; c = c->Parent()) left += c->Left(), top += c->Top();
  TRect r = ClientRect();
  auto follow = [Focusing](TControlScrollBar* bar, int lo, int hi, int extent) {
    // A page of a page control taller than the view lies under its tab row: showing its top would scroll away
    // the tab just clicked, and no scrolling shows it whole.
    if (Focusing && hi - lo > extent && hi > 0 && lo < extent) return;
    if (lo < 0)
      bar->SetPosition(bar->Position() + lo);
    else if (hi > extent)
      bar->SetPosition(bar->Position() + std::min(hi - extent, lo));
  };
  follow(horz_, left, left + AControl->Width(), r.right);
  follow(vert_, top, top + AControl->Height(), r.bottom);
}

TScrollingWinControl::BarsSet TScrollingWinControl::SetBars() {
  if (auto_scroll_) {
    // The ranges reach the farthest child in content coordinates; aligned children follow the client area.
    const TSize reach = Reach(this, {horz_->position_, vert_->position_});
    const TSize least = KeptLeastExtent();
    horz_->range_ = std::max<int>(least.cx, reach.cx);
    vert_->range_ = std::max<int>(least.cy, reach.cy);
  }
  // A control that never showed a bar and has none to show leaves its window's bars alone.
  const bool shown = horz_->IsScrollBarVisible() || vert_->IsScrollBarVisible();
  if (!shown && !bars_shown_) return BarsSet::Untouched;
  bars_shown_ = shown;
  // Showing one bar narrows the client area, which may call for the other: two rounds settle it.
  const TRect client = ClientRect();
  for (int round = 0; round < 2; ++round) {
    horz_->Update();
    vert_->Update();
  }
  return ClientRect() != client ? BarsSet::Resized : BarsSet::Kept;
}

void TScrollingWinControl::ClampPositions() {
  for (TControlScrollBar* bar : {horz_, vert_}) {
    int max_pos = bar->IsScrollBarVisible() ? std::max(bar->range_ - bar->ControlSize(), 0) : 0;
    if (bar->position_ > max_pos) bar->SetPosition(max_pos);
  }
}

void TScrollingWinControl::UpdateScrollBars() {
  if (updating_bars_) return;
  updating_bars_ = true;
  const BarsSet set = SetBars();
  // The aligned children follow the client area the bars left; laying them out leaves the bars as they are now.
  if (set == BarsSet::Resized) Realign();
  updating_bars_ = false;
  if (set != BarsSet::Untouched) ClampPositions();
}

void TScrollingWinControl::AdjustClientRect(TRect& Rect) {
  const TSize least = KeptLeastExtent();
  Rect.right = Rect.left + std::max<int>(Rect.right - Rect.left, least.cx);
  Rect.bottom = Rect.top + std::max<int>(Rect.bottom - Rect.top, least.cy);
}

TSize TScrollingWinControl::LeastContentSizeIn(TSize room) {
  if (!least_from_content_) return LeastContentSize();
  const int dx = horz_->position_, dy = vert_->position_;
  DisableAlign();  // a child placed asks for no layout of its own meanwhile
  MoveChildren(dx, dy);
  // Laid out as a layout does: a child anchored to an edge keeps following the client area afterwards.
  const TRect laid{0, 0, room.cx, room.cy};
  AlignChildrenIn(laid);
  const TSize least = MeasureContent(laid);
  MoveChildren(-dx, -dy);
  EnableAlign();
  Realign();
  return least;
}

void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  // The children are laid out where they lie unscrolled, then put back where the bars show them.
  auto layOut = [&](TRect& area) {
    const int dx = horz_->position_, dy = vert_->position_;
    MoveChildren(dx, dy);
    if (least_from_content_) {
      // Laid out to the client area, the content shows what of it cannot give way: its least extent, which it is
      // laid out in again where the client area is smaller.
      content_least_ = {0, 0};
      area = ClientRect();
      AdjustClientRect(area);
      const TRect laid = area;
      TWinControl::AlignControls(AControl, area);
      content_least_ = MeasureContent(laid);
      area = ClientRect();
      AdjustClientRect(area);
      if (area != laid) TWinControl::AlignControls(AControl, area);
    } else {
      TWinControl::AlignControls(AControl, area);
    }
    MoveChildren(-dx, -dy);
  };
  layOut(Rect);
  if (updating_bars_) return;  // laid out for the bars just set (UpdateScrollBars)
  // The bars follow the children; whether they took part of the client area (or gave it back).
  auto setBars = [&] {
    updating_bars_ = true;
    const BarsSet set = SetBars();
    updating_bars_ = false;
    if (set != BarsSet::Untouched) ClampPositions();
    return set == BarsSet::Resized;
  };
  if (!setBars()) return;
  // The aligned children follow the client area the bars left, once: the bars are set for that layout again, and
  // a change they make then stays for the next layout.
  TRect area = ClientRect();
  AdjustClientRect(area);
  layOut(area);
  setBars();
}

void TScrollingWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_HSCROLL:
    case win::WM_VSCROLL:
      if (m.LParam == 0) {
        (m.Msg == win::WM_HSCROLL ? horz_ : vert_)->ScrollMessage(m.WParam);
        return;
      }
      break;
    case win::WM_MOUSEWHEEL:
    case CM_MOUSEWHEEL:
      // The control scrolls itself (also for the wheel turned over a child) before a parent sees the wheel; an
      // OnMouseWheel handler comes first.
      if (!OnMouseWheel && vert_->IsScrollBarVisible()) {
        int notches = win::GET_WHEEL_DELTA_WPARAM(m.WParam) / win::WHEEL_DELTA;
        vert_->SetPosition(vert_->Position() - notches * vert_->Increment() * 3);
        m.Result = 1;
        return;
      }
      break;
    case win::WM_SIZE:
      TWinControl::Dispatch(m);
      UpdateScrollBars();
      return;
  }
  TWinControl::Dispatch(m);
}

TCustomFrame::TCustomFrame(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csAcceptsControls});
  SetBounds(0, 0, 320, 240);
  SetTabStop(true);
}

// ---- TCustomForm -------------------------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner)
    : TScrollingWinControl(AOwner), pixels_per_inch_(96), icon_(new TIcon), canvas_(new TControlCanvas) {
  form_state_.Include(TFormStateFlag::fsCreating);
  SetVisible(false);
  SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csAcceptsControls});
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
  canvas_->SetControl(this);
  if (Screen) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  if (Screen) Screen->RemoveForm(this);
  delete canvas_;
  delete icon_;
}

void TCustomForm::AfterConstruction() {
  form_state_.Exclude(TFormStateFlag::fsCreating);
  if (OnCreate) OnCreate(this);
}

void TCustomForm::BeforeDestruction() {
  Destroying();
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
  }
  if (Application && Application->main_form_ == this) Application->main_form_ = nullptr;
  if (Screen) Screen->RemoveForm(this);
  canvas_->FreeHandle();
  if (menu_) SetMenu(nullptr);
  TScrollingWinControl::BeforeDestruction();
}

TRect TCustomForm::ClientRect() {
  if (HandleAllocated()) return TScrollingWinControl::ClientRect();
  TCreateParams p;
  CreateParams(p);
  win::RECT frame{0, 0, 0, 0};
  win::AdjustWindowRectEx(&frame, p.Style, menu_ != nullptr, p.ExStyle);
  return {0, 0, std::max(0, Width() - (frame.right - frame.left)), std::max(0, Height() - (frame.bottom - frame.top))};
}

void TCustomForm::CreateParams(TCreateParams& p) {
  TScrollingWinControl::CreateParams(p);
  p.Caption = text_;
  if (Parent()) return;  // a form placed in a control is a child window
  p.Style &= ~(win::WS_CHILD | win::WS_CLIPSIBLINGS | win::WS_TABSTOP);
  p.Style |= win::WS_CLIPCHILDREN;
  bool tool = false;
  switch (border_style_) {
    case TFormBorderStyle::bsNone: p.Style |= win::WS_POPUP; break;
    case TFormBorderStyle::bsSingle: p.Style |= win::WS_CAPTION | win::WS_BORDER; break;
    case TFormBorderStyle::bsSizeable: p.Style |= win::WS_CAPTION | win::WS_THICKFRAME; break;
    case TFormBorderStyle::bsDialog:
      p.Style |= win::WS_POPUP | win::WS_CAPTION;
      p.ExStyle |= win::WS_EX_DLGMODALFRAME | win::WS_EX_WINDOWEDGE;
      break;
    case TFormBorderStyle::bsToolWindow:
      p.Style |= win::WS_CAPTION | win::WS_BORDER;
      tool = true;
      break;
    case TFormBorderStyle::bsSizeToolWin:
      p.Style |= win::WS_CAPTION | win::WS_THICKFRAME;
      tool = true;
      break;
  }
  if (tool) p.ExStyle |= win::WS_EX_TOOLWINDOW;
  if (border_style_ != TFormBorderStyle::bsNone && border_icons_.Contains(TBorderIcon::biSystemMenu)) {
    p.Style |= win::WS_SYSMENU;
    bool framed = border_style_ == TFormBorderStyle::bsSingle || border_style_ == TFormBorderStyle::bsSizeable;
    if (framed && border_icons_.Contains(TBorderIcon::biMinimize)) p.Style |= win::WS_MINIMIZEBOX;
    if (framed && border_icons_.Contains(TBorderIcon::biMaximize)) p.Style |= win::WS_MAXIMIZEBOX;
    if (border_icons_.Contains(TBorderIcon::biHelp) &&
        (!framed || !(p.Style & (win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX))))
      p.ExStyle |= win::WS_EX_CONTEXTHELP;
  }
  if (form_style_ == TFormStyle::fsStayOnTop) p.ExStyle |= win::WS_EX_TOPMOST;
  if (alpha_blend_) p.ExStyle |= win::WS_EX_LAYERED;
  if (form_style_ == TFormStyle::fsMDIChild) {
    // A child window of the main form's MDI client, which creates it.
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    p.Style &= ~win::WS_POPUP;
    p.ExStyle |= win::WS_EX_MDICHILD;
    p.WindowClass.style = win::CS_DBLCLKS;
    p.WindowClass.lpfnWndProc = win::DefMDIChildProcW;
    if (!icon_->Empty()) p.WindowClass.hIcon = icon_->Handle();
    if (main && main->client_handle_) {
      p.Style |= win::WS_CHILD;
      p.WndParent = main->client_handle_;
    }
    return;
  }
  if (ParentWindow()) {
    p.WndParent = ParentWindow();
  } else if (Application) {
    TCustomForm* main = Application->MainForm();
    if (Application->MainFormOnTaskBar()) {
      if (main && main != this && main->HandleAllocated())
        p.WndParent = main->Handle();
      else
        p.ExStyle |= win::WS_EX_APPWINDOW;
    } else {
      p.WndParent = Application->Handle();
      // The application's window never shows on this desktop: its button is the main form's.
      if (main == this) p.ExStyle |= win::WS_EX_APPWINDOW;
    }
  }
  p.WindowClass.style = win::CS_DBLCLKS;
  if (!icon_->Empty()) p.WindowClass.hIcon = icon_->Handle();
}

void TCustomForm::CreateWnd() {
  TScrollingWinControl::CreateWnd();
  if (form_style_ == TFormStyle::fsMDIForm && !Parent()) {
    win::CLIENTCREATESTRUCT ccs;
    ccs.hWindowMenu = window_menu_ ? window_menu_->Handle() : nullptr;
    ccs.idFirstChild = 0xFF00;  // above the command ids of the menus
    win::RECT r{};
    win::GetClientRect(Handle(), &r);
    client_handle_ =
        win::CreateWindowExW(win::WS_EX_CLIENTEDGE, u"MDIClient", nullptr,
                             win::WS_CHILD | win::WS_VISIBLE | win::WS_GROUP | win::WS_TABSTOP | win::WS_CLIPCHILDREN |
                                 win::WS_HSCROLL | win::WS_VSCROLL | win::WS_CLIPSIBLINGS | win::MDIS_ALLCHILDSTYLES,
                             0, 0, r.right, r.bottom, Handle(), nullptr, nullptr, &ccs);
    Realign();
  }
  if (menu_) menu_->SetWindowHandle(Handle());  // the menu bar follows the menu when it is made again
  if (!icon_->Empty()) win::SendMessageW(Handle(), win::WM_SETICON, 1, reinterpret_cast<win::LPARAM>(icon_->Handle()));
  ApplyAlpha();
  UpdateBounds();
}

void TCustomForm::CreateWindowHandle(const TCreateParams& p) {
  if (form_style_ != TFormStyle::fsMDIChild || Parent()) {
    TScrollingWinControl::CreateWindowHandle(p);
    return;
  }
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  if (!main || !main->client_handle_) throw EInvalidOperation(u"Невозможно создать форму. Нет активных MDI-форм");
  win::MDICREATESTRUCTW mcs;
  mcs.szClass = p.WinClassName.c_str();
  mcs.szTitle = p.Caption.c_str();
  mcs.x = p.X;
  mcs.y = p.Y;
  mcs.cx = p.Width;
  mcs.cy = p.Height;
  mcs.style = p.Style;
  mcs.lParam = reinterpret_cast<win::LPARAM>(p.Param);
  // The window gets to the control through its first message, as any window of the class library.
  win::SendMessageW(main->client_handle_, win::WM_MDICREATE, 0, reinterpret_cast<win::LPARAM>(&mcs));
}

void TCustomForm::MergeMenu(bool Merge) {
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  if (form_style_ != TFormStyle::fsMDIChild || !menu_ || !main || main == this || !main->menu_) return;
  if (Merge)
    main->menu_->Merge(menu_);
  else
    main->menu_->Unmerge(menu_);
}

void TCustomForm::DestroyWindowHandle() {
  if (form_style_ == TFormStyle::fsMDIChild && HandleAllocated()) {
    MergeMenu(false);
    const win::HWND client = win::GetParent(Handle());
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    if (main && client && client == main->client_handle_)
      win::SendMessageW(client, win::WM_MDIDESTROY, reinterpret_cast<win::WPARAM>(Handle()), 0);
  }
  client_handle_ = nullptr;  // it goes with the form's window
  TScrollingWinControl::DestroyWindowHandle();
}

void TCustomForm::DefaultHandler(TMessage& m) {
  if (client_handle_ && HandleAllocated()) {
    // The class library places the client window itself, in the area the aligned controls leave, so WM_SIZE
    // skips the frame default; the client area may have changed without the bounds (a new frame or menu bar).
    if (m.Msg == win::WM_SIZE) {
      m.Result = win::DefWindowProcW(Handle(), m.Msg, m.WParam, m.LParam);
      Realign();
      return;
    }
    m.Result = win::DefFrameProcW(Handle(), client_handle_, m.Msg, m.WParam, m.LParam);
    return;
  }
  TScrollingWinControl::DefaultHandler(m);
}

void TCustomForm::AlignControls(TControl* AControl, TRect& Rect) {
  TScrollingWinControl::AlignControls(AControl, Rect);
  if (client_handle_)
    win::SetWindowPos(client_handle_, nullptr, Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top,
                      win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TScrollingWinControl::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == window_menu_) SetWindowMenu(nullptr);
}

void TCustomForm::SetWindowMenu(TMenuItem* Value) {
  if (window_menu_ == Value) return;
  if (window_menu_) window_menu_->RemoveFreeNotification(this);
  window_menu_ = Value;
  if (Value) Value->FreeNotification(this);
  if (client_handle_)
    win::SendMessageW(client_handle_, win::WM_MDISETMENU, 0,
                      reinterpret_cast<win::LPARAM>(Value ? Value->Handle() : nullptr));
}

void TCustomForm::MenuRebuilt() {
  if (client_handle_ && window_menu_)
    win::SendMessageW(client_handle_, win::WM_MDISETMENU, 0, reinterpret_cast<win::LPARAM>(window_menu_->Handle()));
}

void TCustomForm::Tile() {
  if (form_style_ != TFormStyle::fsMDIForm || !client_handle_) return;
  win::SendMessageW(client_handle_, win::WM_MDITILE,
                    tile_mode_ == TTileMode::tbHorizontal ? win::MDITILE_HORIZONTAL : win::MDITILE_VERTICAL, 0);
}

void TCustomForm::Cascade() {
  if (form_style_ == TFormStyle::fsMDIForm && client_handle_)
    win::SendMessageW(client_handle_, win::WM_MDICASCADE, 0, 0);
}

void TCustomForm::ApplyAlpha() {
  if (HandleAllocated() && alpha_blend_)
    win::SetLayeredWindowAttributes(Handle(), 0, alpha_blend_value_, win::LWA_ALPHA);
}

void TCustomForm::SetAlphaBlend(bool Value) {
  if (alpha_blend_ == Value) return;
  alpha_blend_ = Value;
  if (HandleAllocated()) {
    auto ex = win::GetWindowLongPtrW(Handle(), win::GWL_EXSTYLE);
    win::SetWindowLongPtrW(Handle(), win::GWL_EXSTYLE, Value ? (ex | win::WS_EX_LAYERED) : (ex & ~win::WS_EX_LAYERED));
    ApplyAlpha();
  }
}

void TCustomForm::SetAlphaBlendValue(win::BYTE Value) {
  if (alpha_blend_value_ == Value) return;
  alpha_blend_value_ = Value;
  ApplyAlpha();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) { SetAndRecreate(border_style_, Value); }

void TCustomForm::SetBorderIcons(TBorderIcons Value) { SetAndRecreate(border_icons_, Value); }

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (form_style_ == Value) return;
  bool topmost_change = Value == TFormStyle::fsStayOnTop || form_style_ == TFormStyle::fsStayOnTop;
  // An MDI main form and an MDI child are other kinds of window: a form that has one gets a new window.
  const auto mdi = [](TFormStyle s) { return s == TFormStyle::fsMDIForm || s == TFormStyle::fsMDIChild; };
  if (mdi(Value) || mdi(form_style_)) {
    form_style_ = Value;
    if (HandleAllocated()) RecreateWnd();
    return;
  }
  form_style_ = Value;
  if (HandleAllocated() && topmost_change)
    win::SetWindowPos(Handle(), Value == TFormStyle::fsStayOnTop ? win::HWND_TOPMOST : win::HWND_NOTOPMOST, 0, 0, 0, 0,
                      win::swpZOrderOnly);
}

void TCustomForm::SetBorderWidth(int Value) {
  if (border_width_ == Value) return;
  border_width_ = std::max(0, Value);
  Realign();
}

TWindowState TCustomForm::WindowState() {
  if (HandleAllocated() && Showing()) {
    if (win::IsIconic(Handle())) return TWindowState::wsMinimized;
    if (win::IsZoomed(Handle())) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
  }
  return window_state_;
}

void TCustomForm::SetWindowState(TWindowState Value) {
  window_state_ = Value;
  if (HandleAllocated() && Showing()) {
    static const int cmd[] = {win::SW_SHOWNORMAL, win::SW_MINIMIZE, win::SW_SHOWMAXIMIZED};
    win::ShowWindow(Handle(), cmd[static_cast<int>(Value)]);
  }
}

void TCustomForm::SetMenu(TMainMenu* Value) {
  if (menu_ == Value) return;
  if (menu_) {
    MergeMenu(false);
    menu_->RemoveFreeNotification(this);
    menu_->SetWindowHandle(nullptr);
  }
  menu_ = Value;
  if (Value) {
    Value->FreeNotification(this);
    if (HandleAllocated()) Value->SetWindowHandle(Handle());
  } else if (HandleAllocated()) {
    win::SetMenu(Handle(), nullptr);
  }
  Perform(CM_MENUCHANGED);
}

void TCustomForm::MenuChanged() {
  if (HandleAllocated() && menu_) {
    win::SetMenu(Handle(), menu_->Handle());
    win::DrawMenuBar(Handle());
  }
  Perform(CM_MENUCHANGED);
}

void TCustomForm::SetPixelsPerInch(int Value) {
  if (Value <= 0 || Value == pixels_per_inch_) return;
  if (scaled_) ChangeScale(Value, pixels_per_inch_);
  pixels_per_inch_ = Value;
  Font()->SetPixelsPerInch(Value);
}

TCustomForm* TCustomForm::ActiveMDIChild() const {
  if (form_style_ != TFormStyle::fsMDIForm || !client_handle_) return nullptr;
  const auto h = reinterpret_cast<win::HWND>(win::SendMessageW(client_handle_, win::WM_MDIGETACTIVE, 0, 0));
  return h ? dynamic_cast<TCustomForm*>(FindControl(h)) : nullptr;
}

int TCustomForm::MDIChildCount() const {
  if (form_style_ != TFormStyle::fsMDIForm || !Screen) return 0;
  int n = 0;
  for (int i = 0; i < Screen->FormCount(); ++i) n += Screen->Forms(i)->FormStyle() == TFormStyle::fsMDIChild;
  return n;
}

TCustomForm* TCustomForm::MDIChildren(int I) const {
  if (form_style_ == TFormStyle::fsMDIForm && Screen)
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (Screen->Forms(i)->FormStyle() == TFormStyle::fsMDIChild && I-- == 0) return Screen->Forms(i);
  return nullptr;
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::PlaceByPosition() {
  if (positioned_ || Parent()) return;
  positioned_ = true;
  TRect area;
  TCustomForm* center_on = nullptr;
  switch (position_) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter: area = Screen ? Screen->WorkAreaRect() : TRect{}; break;
    case TPosition::poMainFormCenter: center_on = Application ? Application->MainForm() : nullptr; break;
    case TPosition::poOwnerFormCenter:
      center_on = dynamic_cast<TCustomForm*>(Owner());
      if (!center_on && Application) center_on = Application->MainForm();
      break;
    default: return;
  }
  if (center_on == this) center_on = nullptr;
  if (position_ == TPosition::poMainFormCenter || position_ == TPosition::poOwnerFormCenter) {
    if (center_on)
      area = center_on->BoundsRect();
    else
      area = Screen ? Screen->WorkAreaRect() : TRect{};
  }
  int x = area.left + (area.right - area.left - Width()) / 2;
  int y = area.top + (area.bottom - area.top - Height()) / 2;
  // Keep the caption reachable on the screen.
  if (Screen) {
    TRect wa = Screen->WorkAreaRect();
    x = std::max<int>(wa.left, std::min<int>(x, wa.right - Width()));
    y = std::max<int>(wa.top, std::min<int>(y, wa.bottom - Height()));
  }
  SetBounds(x, y, Width(), Height());
}

void TCustomForm::SetClientSize(int AWidth, int AHeight) {
  // Each way by itself: setting one keeps the other as the window has it, which may be less than was asked.
  if (AWidth != ClientWidth()) asked_client_.cx = AWidth;
  if (AHeight != ClientHeight()) asked_client_.cy = AHeight;
  TScrollingWinControl::SetClientSize(AWidth, AHeight);
}

TCustomForm::Extent TCustomForm::MeasureExtent() {
  Extent e;
  e.frame = {Width() - ClientWidth(), Height() - ClientHeight()};
  e.zoomed = HandleAllocated() && win::IsZoomed(Handle());
  // A maximised window is measured by the bounds it is restored to, its frame by the one it has.
  e.window = {Width(), Height()};
  if (e.zoomed) {
    win::WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    win::GetWindowPlacement(Handle(), &wp);
    e.window = {wp.rcNormalPosition.right - wp.rcNormalPosition.left,
                wp.rcNormalPosition.bottom - wp.rcNormalPosition.top};
  }
  // A client area asked for larger than the screen lets a window be (the window manager's limit) counts as asked,
  // and so does the room its children reach to past the client area.
  const TSize reach = Reach(this, {HorzScrollBar()->Position(), VertScrollBar()->Position()});
  e.window = {std::max<int>({e.window.cx, asked_client_.cx + e.frame.cx, reach.cx + e.frame.cx}),
              std::max<int>({e.window.cy, asked_client_.cy + e.frame.cy, reach.cy + e.frame.cy})};
  return e;
}

std::optional<TCustomForm::Fitting> TCustomForm::FitExtent(const Extent& e, TSize least, const TRect& wa) {
  const int aw = wa.right - wa.left, ah = wa.bottom - wa.top;
  int w = e.window.cx, h = e.window.cy;
  if (aw <= 0 || ah <= 0 || (w <= aw && h <= ah)) return std::nullopt;
  Fitting f;
  // The content as it was laid out: the most it needs, and the bars reach what the window cannot show of it.
  f.content = {w - e.frame.cx, h - e.frame.cy};
  // A window short one way only is widened (or heightened) by the bar it gains, where the work area has room for it;
  // it gains none where its content gives way to the room there is.
  if (h > ah) {
    h = ah;
    if (least.cy > ah - e.frame.cy) w = std::min(w + win::GetSystemMetrics(win::SM_CXVSCROLL), std::max(w, aw));
  }
  if (w > aw) {
    w = aw;
    if (least.cx > aw - e.frame.cx) h = std::min(h + win::GetSystemMetrics(win::SM_CYHSCROLL), ah);
  }
  f.window = {w, h};
  return f;
}

void TCustomForm::FitWorkArea() {
  // A window shown again meets the work area as it is now, which may have changed while the window was hidden: it is
  // fitted as a shown one is when the area changes under it.
  if (positioned_) return RefitExtent();
  FitExtentToWorkArea(MeasureExtent(), std::nullopt);
}

void TCustomForm::RefitWorkArea() {
  if (!HandleAllocated() || !win::IsWindowVisible(Handle()) || win::IsIconic(Handle())) return;
  RefitExtent();
}

void TCustomForm::RefitExtent() {
  // A window is measured by its own size, or the one it had before an earlier fitting, not by its content's reach:
  // one that scrolled its content in the old area is not made larger for the new one.
  Extent e = MeasureExtent();
  if (!e.zoomed) e.window = unfitted_.cx ? unfitted_ : TSize{Width(), Height()};
  FitExtentToWorkArea(e, e.window);
}

void TCustomForm::FitExtentToWorkArea(const Extent& e, std::optional<TSize> fits) {
  if (Parent() || form_style_ == TFormStyle::fsMDIChild || !Screen) return;
  const TRect wa = Screen->WorkAreaRect();
  // The content is measured as it lays out to the room the work area leaves it, not as it lies now: rows that close
  // up to a shorter window need no bar there, nor the width of one.
  const TSize least = LeastContentSizeIn({std::min<int>(e.window.cx, wa.right - wa.left) - e.frame.cx,
                                          std::min<int>(e.window.cy, wa.bottom - wa.top) - e.frame.cy});
  const std::optional<Fitting> f = FitExtent(e, least, wa);
  if (f) {
    // The content is laid out to the window's client area: what its alignment lets give way (a client-aligned box,
    // a log between strips) does, down to the least size its controls give, and the bars reach only what cannot.
    // Content that finds its least extent at every layout asks none: one asked here would hold it when it closes up
    // in a larger area later.
    if (!LeastFromContent())
      SetLeastExtent({std::max<int>(std::min<int>(f->content.cx, least.cx), AskedLeastExtent().cx),
                      std::max<int>(std::min<int>(f->content.cy, least.cy), AskedLeastExtent().cy)});
    SetAutoScroll(true);
  }
  if (e.zoomed || (!f && !fits)) return;  // the work area holds a maximised window already
  // A window shown maximised or minimised keeps these bounds to be restored to; they are made to fit all the same.
  const int w = f ? f->window.cx : fits->cx, h = f ? f->window.cy : fits->cy;
  unfitted_ = f ? e.window : TSize{0, 0};
  // Deliberate: the form's least size is lowered to the fitted one, for good: SetBounds keeps a window at its least
  // size, which would hold it off the screen again, and the least size is also what the user may drag the window down
  // to. The window then keeps that least size when the work area grows later.
  TSizeConstraints* c = Constraints();
  if (c->MinWidth() > w) c->SetMinWidth(w);
  if (c->MinHeight() > h) c->SetMinHeight(h);
  SetBounds(std::clamp<int>(Left(), wa.left, std::max<int>(wa.left, wa.right - w)),
            std::clamp<int>(Top(), wa.top, std::max<int>(wa.top, wa.bottom - h)), w, h);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}
void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}
void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::PaintWindow(win::HDC DC) {
  CanvasOnDC lease(canvas_, DC);
  Paint();
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::Close() {
  if (form_state_.Contains(TFormStateFlag::fsModal)) {
    modal_result_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action =
      form_style_ == TFormStyle::fsMDIChild
          ? (border_icons_.Contains(TBorderIcon::biMinimize) ? TCloseAction::caMinimize : TCloseAction::caNone)
          : TCloseAction::caHide;
  DoClose(action);
  if (action == TCloseAction::caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
  } else if (action == TCloseAction::caHide) {
    Hide();
  } else if (action == TCloseAction::caMinimize) {
    SetWindowState(TWindowState::wsMinimized);
  } else {
    Release();
  }
}

void TCustomForm::CloseModal() {
  try {
    TCloseAction action = TCloseAction::caNone;
    if (CloseQuery()) {
      action = TCloseAction::caHide;
      DoClose(action);
    }
    if (action == TCloseAction::caNone)
      modal_result_ = mrNone;
    else if (action == TCloseAction::caFree)
      Release();
  } catch (...) {
    modal_result_ = mrNone;
    if (Application) Application->HandleException(this);
  }
}

int TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || form_state_.Contains(TFormStateFlag::fsModal) || form_style_ == TFormStyle::fsMDIChild)
    throw EInvalidOperation(u"Невозможно сделать видимое окно модальным");
  if (win::HWND cap = win::GetCapture()) {
    win::SendMessageW(cap, win::WM_CANCELMODE, 0, 0);
    win::ReleaseCapture();
  }
  if (Application) Application->ModalStarted();
  form_state_.Include(TFormStateFlag::fsModal);
  win::HWND previous_active = win::GetActiveWindow();
  std::vector<win::HWND> disabled = DisableTaskWindows(Handle());
  int result = mrNone;
  auto finish = [&] {
    EnableTaskWindows(disabled);
    form_state_.Exclude(TFormStateFlag::fsModal);
    Hide();
    if (previous_active && win::IsWindow(previous_active)) win::SetActiveWindow(previous_active);
    if (Application) Application->ModalFinished();
  };
  try {
    Show();
    modal_result_ = mrNone;
    do {
      Application->HandleMessage();
      if (Application->Terminated())
        modal_result_ = mrCancel;
      else if (modal_result_ != mrNone)
        CloseModal();
    } while (modal_result_ == mrNone);
    result = modal_result_;
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result;
}

void TCustomForm::Release() {
  if (HandleAllocated())
    win::PostMessageW(Handle(), CM_RELEASE, 0, 0);
  else
    win::PostMessageW(Application->Handle(), CM_RELEASE, 0, reinterpret_cast<win::LPARAM>(this));
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (active_control_ == Control) return;
  if (Control && (Control == this || GetParentForm(Control) != this ||
                  !(Control->ControlState().Contains(TControlStateFlag::csFocusing) || Control->CanFocus())))
    throw EInvalidOperation(kCannotFocus);
  active_control_ = Control;
  if (active_) SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
  if (!HandleAllocated()) return;
  win::HWND target =
      active_control_ && WindowState() != TWindowState::wsMinimized ? active_control_->Handle() : Handle();
  win::SetFocus(target);
}

void TCustomForm::FocusControl(TWinControl* Control) {
  bool was_active = active_;
  SetActiveControl(Control);
  if (!was_active) SetFocus();
}

void TCustomForm::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(kCannotFocus);
  if (HandleAllocated()) {
    win::SetActiveWindow(Handle());
    if (!active_)
      SetActive(true);
    else
      SetWindowFocus();
  }
}

bool TCustomForm::CanFocus() { return Visible() && Enabled() && (!Parent() || TWinControl::CanFocus()); }

void TCustomForm::SetActive(bool Value) {
  active_ = Value;
  if (!Value) return;
  if (!active_control_) active_control_ = FindNextControl(nullptr, true, true, false);
  SetWindowFocus();
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  if (Control->ControlState().Contains(TControlStateFlag::csFocusing) || (ComponentState() & rtl::csDestroying))
    return false;
  active_control_ = Control != this ? Control : nullptr;
  if (Screen) Screen->SetActive(this, Control);
  Control->SetControlState(Control->ControlState() + TControlState{TControlStateFlag::csFocusing});
  rtl::ScopeExit unmark(
      [Control] { Control->SetControlState(Control->ControlState() - TControlState{TControlStateFlag::csFocusing}); });
  if (Screen && Screen->focused_form_ != this) {
    if (TCustomForm* old = Screen->focused_form_) {
      Screen->focused_form_ = nullptr;
      old->Perform(CM_DEACTIVATE);
    }
    Screen->focused_form_ = this;
    Perform(CM_ACTIVATE);
  }
  if (!focused_control_) focused_control_ = this;
  if (focused_control_ != Control) {
    while (focused_control_ && !focused_control_->ContainsControl(Control)) {
      TWinControl* leaving = focused_control_;
      focused_control_ = focused_control_->Parent();
      leaving->Perform(CM_EXIT);
    }
    while (focused_control_ != Control) {
      TWinControl* c = Control;
      while (c->Parent() != focused_control_) c = c->Parent();
      focused_control_ = c;
      c->Perform(CM_ENTER);
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<win::LPARAM>(Control));
    // The control the focus reached (by Tab, a click or from code) is shown: each scrolling control it lies in,
    // the form too, scrolls it into its view, so the user sees the field he types into.
    for (TWinControl* p = Control->Parent(); p; p = p == this ? nullptr : p->Parent())
      if (auto* box = dynamic_cast<TScrollingWinControl*>(p); box && box->AutoScroll())
        box->ScrollInView(Control, true);
  }
  return true;
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
  if (Removing && Control->ContainsControl(focused_control_)) focused_control_ = Control->Parent();
  if (Control->ContainsControl(active_control_)) {
    TWinControl* keep = active_control_;
    active_control_ = nullptr;
    if (!Removing && keep && keep->Focused() && HandleAllocated()) win::SetFocus(Handle());
  }
  if (Screen && Control->ContainsControl(Screen->active_control_)) Screen->active_control_ = nullptr;
}

void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_RELEASE: Free(); return;
    case CM_ACTIVATE: Activate(); return;
    case CM_DEACTIVATE: Deactivate(); return;
    case CM_SHOWINGCHANGED:
      if (Showing()) {
        form_state_.Include(TFormStateFlag::fsShowing);
        try {
          DoShow();
        } catch (...) {
          if (Application) Application->HandleException(this);
        }
        FitWorkArea();
        PlaceByPosition();
        if (Parent()) {
          TScrollingWinControl::Dispatch(m);
        } else {
          static const int cmd[] = {win::SW_SHOWNORMAL, win::SW_SHOWMINIMIZED, win::SW_SHOWMAXIMIZED};
          win::ShowWindow(Handle(), cmd[static_cast<int>(window_state_)]);
        }
        form_state_.Exclude(TFormStateFlag::fsShowing);
      } else {
        try {
          DoHide();
        } catch (...) {
          if (Application) Application->HandleException(this);
        }
        if (Parent())
          TScrollingWinControl::Dispatch(m);
        else
          win::ShowWindow(Handle(), win::SW_HIDE);
      }
      return;
    case CM_DIALOGKEY:
      if (win::GetKeyState(win::VK_MENU) >= 0) {
        switch (m.WParam) {
          case win::VK_TAB:
            if (win::GetKeyState(win::VK_CONTROL) >= 0) {
              SelectNext(active_control_, win::GetKeyState(win::VK_SHIFT) >= 0, true);
              m.Result = 1;
              return;
            }
            break;
          case win::VK_LEFT:
          case win::VK_RIGHT:
          case win::VK_UP:
          case win::VK_DOWN:
            if (active_control_ && active_control_->Parent()) {
              active_control_->Parent()->SelectNext(active_control_,
                                                    m.WParam == win::VK_RIGHT || m.WParam == win::VK_DOWN, false);
              m.Result = 1;
              return;
            }
            break;
        }
      }
      Broadcast(m);
      return;
    case win::WM_ACTIVATE:
      SetActive((m.WParam & 0xFFFF) != win::WA_INACTIVE);
      if ((m.WParam & 0xFFFF) == win::WA_INACTIVE && Screen && Screen->focused_form_ == this &&
          !FindControl(reinterpret_cast<win::HWND>(m.LParam))) {
        Screen->focused_form_ = nullptr;
        Perform(CM_DEACTIVATE);
      }
      return;  // not DefWindowProc: it would put the focus on the form itself
    case win::WM_CLOSE: Close(); return;
    case win::WM_GETMINMAXINFO:
      // The form's constraints bound what the user can drag it to, by its frame or through the window manager.
      if (auto* mmi = reinterpret_cast<win::MINMAXINFO*>(m.LParam)) {
        const TSizeConstraints& c = *Constraints();
        if (c.MinWidth() > 0) mmi->ptMinTrackSize.x = c.MinWidth();
        if (c.MinHeight() > 0) mmi->ptMinTrackSize.y = c.MinHeight();
        if (c.MaxWidth() > 0) mmi->ptMaxTrackSize.x = c.MaxWidth();
        if (c.MaxHeight() > 0) mmi->ptMaxTrackSize.y = c.MaxHeight();
      }
      break;
    case win::WM_MDIACTIVATE:
      // The active child's menu shows in the main form's bar, its items among the main form's by group index.
      if (form_style_ == TFormStyle::fsMDIChild && HandleAllocated())
        MergeMenu(reinterpret_cast<win::HWND>(m.LParam) == Handle());
      break;
    case win::WM_SETTINGCHANGE:
      // New non-client metrics bring new system fonts: every form hears of it.
      if (m.WParam == 0x2A /* SPI_SETNONCLIENTMETRICS */ && Screen) {
        Screen->ResetFonts();
        Perform(CM_SYSFONTCHANGED);
      }
      if (m.WParam == win::SPI_SETWORKAREA) RefitWorkArea();
      break;
    case win::WM_SYSCOMMAND:
      if ((m.WParam & 0xFFF0) == win::SC_MINIMIZE)
        window_state_ = TWindowState::wsMinimized;
      else if ((m.WParam & 0xFFF0) == win::SC_MAXIMIZE)
        window_state_ = TWindowState::wsMaximized;
      else if ((m.WParam & 0xFFF0) == win::SC_RESTORE)
        window_state_ = TWindowState::wsNormal;
      DefaultHandler(m);
      return;
    case win::WM_SIZE:
      if (m.WParam == win::SIZE_MINIMIZED)
        window_state_ = TWindowState::wsMinimized;
      else if (m.WParam == win::SIZE_MAXIMIZED)
        window_state_ = TWindowState::wsMaximized;
      // A window not yet shown that is sized (scaled for the desktop's density as it is about to show) keeps the
      // state it is to be shown in: a main window meant to open maximised opened restored.
      else if (m.WParam == win::SIZE_RESTORED && win::IsWindowVisible(Handle()))
        window_state_ = TWindowState::wsNormal;
      break;
    case win::WM_PAINT:
      if (!m.WParam && !DoubleBuffered() && HandleAllocated()) {
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(Handle(), &ps);
        TRect r = ClientRect();
        win::FillRect(dc, &r, Brush()->Handle());
        TMessage inner{win::WM_PAINT, reinterpret_cast<win::WPARAM>(dc), 0, 0};
        PaintHandler(inner);
        win::EndPaint(Handle(), &ps);
        return;
      }
      if (m.WParam) {
        TRect r = ClientRect();
        win::FillRect(reinterpret_cast<win::HDC>(m.WParam), &r, Brush()->Handle());
        PaintHandler(m);
        return;
      }
      break;
    case win::WM_COMMAND:
      if (m.LParam == 0 && menu_ && menu_->DispatchCommand(static_cast<win::WORD>(m.WParam & 0xFFFF))) return;
      break;
    case win::WM_INITMENUPOPUP:
      if (menu_) menu_->DispatchPopup(reinterpret_cast<win::HMENU>(m.WParam));
      break;
    case win::WM_MEASUREITEM:
    case win::WM_DRAWITEM:
      if (TMenu::DispatchOwnerDraw(m)) return;
      break;
  }
  TScrollingWinControl::Dispatch(m);
}

// ---- THintWindow -------------------------------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(Application ? Application->HintColor() : clInfoBk);
  SetVisible(false);
  if (Screen) Font()->Assign(Screen->HintFont());
}

void THintWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.Style = win::WS_POPUP | win::WS_BORDER;
  p.ExStyle = win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE;
  p.WndParent = Application ? Application->Handle() : nullptr;
  p.WindowClass.style |= win::CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const String& AHint, void*) {
  TRect r{0, 0, MaxWidth, 0};
  win::HDC dc = win::GetDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, Font()->Handle());
  String text = AHint;
  win::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                 win::DT_CALCRECT | win::DT_LEFT | win::DT_WORDBREAK | win::DT_NOPREFIX);
  win::SelectObject(dc, old);
  win::ReleaseDC(nullptr, dc);
  r.right += 6;
  r.bottom += 2;
  return r;
}

void THintWindow::ActivateHint(TRect Rect, const String& AHint) {
  SetCaption(AHint);
  TRect wa = Screen ? Screen->WorkAreaRect() : Rect;
  int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (Rect.right > wa.right) Rect.left = wa.right - w;
  if (Rect.left < wa.left) Rect.left = wa.left;
  if (Rect.bottom > wa.bottom) Rect.top = wa.bottom - h;
  if (Rect.top < wa.top) Rect.top = wa.top;
  SetBounds(Rect.left, Rect.top, w, h);
  win::SetWindowPos(Handle(), win::HWND_TOPMOST, Rect.left, Rect.top, w, h, win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE);
  Invalidate();
}

void THintWindow::WndProc(TMessage& m) {
  if (m.Msg == win::WM_NCHITTEST) {
    m.Result = win::HTTRANSPARENT;
    return;
  }
  TCustomControl::WndProc(m);
}

THintWindowClass StandardHintWindowClass() {
  return [](TComponent* owner) -> THintWindow* { return new THintWindow(owner); };
}

void THintWindow::ReleaseHandle() {
  if (HandleAllocated()) DestroyHandle();
}

void THintWindow::Paint() {
  TRect r = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(r);
  r.left += 2;
  r.top += 1;
  Canvas()->Font()->Assign(Font());
  Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
  String text = Caption();
  Canvas()->TextRect(r, text, TTextFormat{TTextFormats::tfLeft, TTextFormats::tfWordBreak, TTextFormats::tfNoPrefix});
}

// ---- TApplication ------------------------------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), icon_(new TIcon) {
  HintWindowClass = StandardHintWindowClass();
}

void TApplication::SetHintWindowClass(THintWindowClass Value) {
  CancelHint();
  if (hint_window_) {
    THintWindow* old = hint_window_;
    hint_window_ = nullptr;
    old->Free();
  }
  HintWindowClass = Value ? std::move(Value) : StandardHintWindowClass();
}

TApplication::~TApplication() { delete icon_; }

void TApplication::Initialize() {
  win::fonts::PrepareFonts();
  RegisterControlClasses();
  win::SetDispatchExceptionHandler([this](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (...) {
      HandleException(this);
    }
  });
  Handle();
}

void TApplication::BecomeMainForm(TCustomForm* Main) {
  Main->HandleNeeded();
  main_form_ = Main;
  StandForTheApplication(Main);
  // Run shows it: the memory of its picture is made ready while the program makes its other forms.
  if (show_main_form_ && Main->WindowState() != TWindowState::wsMinimized)
    win::PrepareImage(Main->Handle(), Main->WindowState() == TWindowState::wsMaximized);
}

void TApplication::StandForTheApplication(TCustomForm* Main) {
  if (main_form_on_task_bar_ || !Main->HandleAllocated()) return;
  const win::HWND h = Main->Handle();
  win::SetWindowLongPtrW(h, win::GWL_EXSTYLE, win::GetWindowLongPtrW(h, win::GWL_EXSTYLE) | win::WS_EX_APPWINDOW);
}

win::LRESULT TApplication::AppWndProc(win::HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  if (!Application || Application->handle_ != h) return win::DefWindowProcW(h, msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  try {
    Application->WndProc(m);
  } catch (...) {
    Application->HandleException(Application);
  }
  return m.Result;
}

win::HWND TApplication::Handle() {
  if (handle_) return handle_;
  static bool registered = [] {
    win::WNDCLASSW wc;
    wc.lpfnWndProc = AppWndProc;
    wc.lpszClassName = u"TApplication";
    return win::RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  handle_ = win::CreateWindowExW(0, u"TApplication", Title().c_str(),
                                 win::WS_POPUP | win::WS_CAPTION | win::WS_CLIPSIBLINGS | win::WS_SYSMENU |
                                     win::WS_MINIMIZEBOX,
                                 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return handle_;
}

void TApplication::HookMainWindow(const void* Key, TWindowHook Hook) {
  window_hooks_.emplace_back(Key, std::move(Hook));
}

void TApplication::UnhookMainWindow(const void* Key) {
  std::erase_if(window_hooks_, [Key](const auto& h) { return h.first == Key; });
}

void TApplication::WndProc(TMessage& m) {
  // A copy, so that a hook may add or remove hooks while it runs.
  const auto hooks = window_hooks_;
  for (const auto& h : hooks)
    if (h.second(m)) return;
  switch (m.Msg) {
    case win::WM_TIMER:
      if (m.WParam == kHintShowTimer || m.WParam == kHintHideTimer) {
        win::KillTimer(handle_, m.WParam);
        if (m.WParam == kHintShowTimer)
          HintTimerExpired();
        else
          CancelHint();
        return;
      }
      break;
    case CM_RELEASE:
      if (m.LParam) reinterpret_cast<TCustomForm*>(m.LParam)->Free();
      return;
    case win::WM_CLOSE:
      if (main_form_) main_form_->Close();
      return;
    case win::WM_ACTIVATEAPP:
      if (m.WParam) {
        if (OnActivate) OnActivate(this);
      } else if (OnDeactivate)
        OnDeactivate(this);
      break;
    case win::WM_NCDESTROY: handle_ = nullptr; break;
  }
  m.Result = win::DefWindowProcW(handle_ ? handle_ : nullptr, m.Msg, m.WParam, m.LParam);
}

String TApplication::Title() const {
  if (title_set_) return title_;
  std::string name = program_invocation_short_name ? program_invocation_short_name : "";
  return String(name.begin(), name.end());
}

void TApplication::SetTitle(const String& Value) {
  title_ = Value;
  title_set_ = true;
  if (handle_) win::SetWindowTextW(handle_, Value.c_str());
}

bool TApplication::Active() const {
  win::HWND a = win::GetActiveWindow();
  return a && win::GetWindowThreadProcessId(a, nullptr) == win::GetCurrentThreadId();
}

void TApplication::BringToFront() {
  if (main_form_ && main_form_->HandleAllocated()) win::SetForegroundWindow(main_form_->Handle());
}

void TApplication::Minimize() {
  if (main_form_) main_form_->SetWindowState(TWindowState::wsMinimized);
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  if (main_form_) main_form_->SetWindowState(TWindowState::wsNormal);
  if (OnRestore) OnRestore(this);
}

void TApplication::Run() {
  if (!main_form_) return;
  if (show_main_form_) main_form_->SetVisible(true);
  do {
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  } while (!terminated_);
}

bool TApplication::IsKeyMsg(win::MSG& msg) {
  if (msg.message < win::WM_KEYFIRST || msg.message > win::WM_KEYLAST) return false;
  win::HWND h = win::GetCapture();
  if (!h) {
    h = msg.hwnd;
    while (h && !FindControl(h)) h = win::GetParent(h);
  }
  return h && FindControl(h) && win::SendMessageW(h, CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

bool TApplication::ProcessMessage(win::MSG& msg) {
  if (!win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) return false;
  if (msg.message == win::WM_QUIT) {
    terminated_ = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(msg, handled);
  if (handled) return true;
  if (hint_active_ &&
      ((msg.message >= win::WM_KEYFIRST && msg.message <= win::WM_KEYLAST) || msg.message == win::WM_LBUTTONDOWN ||
       msg.message == win::WM_RBUTTONDOWN || msg.message == win::WM_MBUTTONDOWN))
    CancelHint();
  if (IsKeyMsg(msg)) return true;
  win::TranslateMessage(&msg);
  win::DispatchMessageW(&msg);
  return true;
}

void TApplication::ProcessMessages() {
  win::MSG msg;
  while (ProcessMessage(msg)) {
  }
}

void TApplication::HandleMessage() {
  win::MSG msg;
  if (!ProcessMessage(msg)) Idle(msg);
}

void TApplication::Idle(const win::MSG&) {
  DoMouseIdle();
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  if (rtl::CheckSynchronize(0)) done = false;
  if (done) win::WaitMessage();
}

void TApplication::DoMouseIdle() {
  win::POINT p;
  if (!win::GetCursorPos(&p)) return;
  TControl* target = ControlAtScreen(p);
  if (target == mouse_control_) return;
  TControl* old = mouse_control_;
  mouse_control_ = target;
  if (old) old->Perform(CM_MOUSELEAVE);
  if (target) target->Perform(CM_MOUSEENTER);
  // The hint follows the control under the mouse. The pause starts also for a control without a hint of its own: it
  // may give one for the part under the cursor (a page control the hint of the page whose tab is there), and a
  // hint that is still empty then is not shown.
  CancelHint();
  hint_control_ = target;
  if (target && show_hint_ && target->ShowHint() && handle_)
    win::SetTimer(handle_, kHintShowTimer, static_cast<win::UINT>(std::max(1, hint_pause_)), nullptr);
  SetHint(target ? GetLongHint(target->Hint()) : String());
}

void TApplication::SetHint(const String& Value) {
  if (hint_ == Value) return;
  hint_ = Value;
  if (OnHint) OnHint(this);
}

void TApplication::SetShowHint(bool Value) {
  if (show_hint_ == Value) return;
  show_hint_ = Value;
  if (!Value) CancelHint();
}

void TApplication::HintTimerExpired() {
  win::POINT p;
  win::GetCursorPos(&p);
  ActivateHint(p);
}

void TApplication::ActivateHint(TPoint CursorPos) {
  TControl* c = hint_control_ ? hint_control_ : ControlAtScreen(CursorPos);
  if (!c || !show_hint_) return;
  THintInfo info;
  info.HintControl = c;
  info.CursorPos = c->ScreenToClient(CursorPos);
  info.CursorRect = c->ClientRect();
  info.HintPos = {CursorPos.x, CursorPos.y + win::GetSystemMetrics(win::SM_CYCURSOR)};
  info.HintMaxWidth = Screen ? Screen->Width() : 800;
  info.HintColor = hint_color_;
  info.HideTimeout = hint_hide_pause_;
  info.HintStr = GetShortHint(c->Hint());
  // The control may give the hint of the part under the cursor instead of its own (a non-zero answer refuses one).
  bool can_show = c->Perform(CM_HINTSHOW, 0, reinterpret_cast<win::LPARAM>(&info)) == 0;
  String text = info.HintStr;
  can_show = can_show && !text.empty();
  if (OnShowHint) OnShowHint(text, can_show, info);
  if (!can_show) return;
  if (!hint_window_) hint_window_ = (HintWindowClass ? HintWindowClass : StandardHintWindowClass())(this);
  hint_window_->SetColor(info.HintColor);
  TRect r = hint_window_->CalcHintRect(info.HintMaxWidth, text, info.HintData);
  win::OffsetRect(&r, info.HintPos.x, info.HintPos.y);
  hint_window_->ActivateHint(r, text);
  hint_active_ = true;
  const int hide = info.HideTimeout > 0 ? info.HideTimeout : hint_hide_pause_;
  if (handle_ && hide > 0) win::SetTimer(handle_, kHintHideTimer, static_cast<win::UINT>(hide), nullptr);
}

void TApplication::HideHint() {
  if (hint_window_) hint_window_->ReleaseHandle();
  hint_active_ = false;
}

void TApplication::CancelHint() {
  if (handle_) {
    win::KillTimer(handle_, kHintShowTimer);
    win::KillTimer(handle_, kHintHideTimer);
  }
  HideHint();
}

void TApplication::Terminate() { win::PostQuitMessage(0); }

void TApplication::HandleException(TObject* Sender) {
  std::exception_ptr e = std::current_exception();
  if (!e) return;
  auto report = [&](rtl::Exception& ex) {
    if (OnException)
      OnException(Sender, ex);
    else
      ShowException(ex);
  };
  try {
    std::rethrow_exception(e);
  } catch (rtl::EAbort&) {
  } catch (rtl::Exception& ex) {
    report(ex);
  } catch (std::bad_alloc&) {
    // The one library exception a user can meet in a sound program: said as the platform says it.
    rtl::EOutOfMemory wrapped(u"Недостаточно памяти");
    report(wrapped);
  } catch (std::exception& ex) {
    rtl::Exception wrapped(rtl::Utf8ToString(ex.what()));  // UTF-8, as the library writes its texts
    report(wrapped);
  } catch (...) {
    rtl::Exception wrapped(u"Неизвестное исключение");
    report(wrapped);
  }
}

void TApplication::ShowException(const rtl::Exception& E) {
  String msg = E.Message();
  if (!msg.empty() && msg.back() > u'.') msg += u'.';
  MessageBox(msg, Title(), win::MB_OK | win::MB_ICONSTOP);
}

int TApplication::MessageBox(const String& Text, const String& Caption, win::UINT Flags) {
  win::HWND owner = win::GetActiveWindow();
  if (!owner && main_form_ && main_form_->HandleAllocated()) owner = main_form_->Handle();
  return win::MessageBoxW(owner, Text.c_str(), Caption.c_str(), Flags);
}

void TApplication::ModalStarted() {
  if (++modal_level_ == 1 && OnModalBegin) OnModalBegin(this);
}

void TApplication::ModalFinished() {
  if (modal_level_ > 0 && --modal_level_ == 0 && OnModalEnd) OnModalEnd(this);
}

bool TApplication::HelpContext(rtl::NativeInt Context) {
  bool callHelp = true;
  return OnHelp ? OnHelp(HELP_CONTEXT, Context, callHelp) : false;
}

void TApplication::ControlDestroyed(TControl* Control) {
  if (main_form_ == Control) main_form_ = nullptr;
  if (mouse_control_ == Control) mouse_control_ = nullptr;
  if (hint_control_ == Control) {
    hint_control_ = nullptr;
    CancelHint();
  }
  if (hint_window_ == Control) hint_window_ = nullptr;
  if (Screen) {
    if (Screen->active_control_ == Control) Screen->active_control_ = nullptr;
    if (Screen->focused_form_ == Control) Screen->focused_form_ = nullptr;
    if (Screen->active_form_ == Control) Screen->active_form_ = nullptr;
  }
}

// ---- TScreen -----------------------------------------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() {
  delete fonts_;
  for (TFont* f : system_fonts_) delete f;
}

TFont* TScreen::SystemFont(int which) const {
  if (!system_fonts_[0]) const_cast<TScreen*>(this)->ResetFonts();
  return system_fonts_[which];
}

void TScreen::ResetFonts() {
  for (TFont*& f : system_fonts_)
    if (!f) f = new TFont;
  win::NONCLIENTMETRICSW ncm;
  if (!win::SystemParametersInfoW(win::SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) return;
  const win::LOGFONTW* from[] = {&ncm.lfMenuFont, &ncm.lfMessageFont, &ncm.lfStatusFont, &ncm.lfMessageFont,
                                 &ncm.lfCaptionFont};
  for (int i = 0; i < 5; ++i) system_fonts_[i]->SetHandle(win::CreateFontIndirectW(from[i]));
  system_fonts_[2]->SetColor(clInfoText);
}

TCustomForm* TScreen::Forms(int Index) const {
  if (Index < 0 || Index >= FormCount()) rtl::TList::Error(rtl::kListIndexError, Index);
  return forms_[Index];
}

void TScreen::AddForm(TCustomForm* Form) {
  if (std::find(forms_.begin(), forms_.end(), Form) == forms_.end()) forms_.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form) {
  std::erase(forms_, Form);
  if (focused_form_ == Form) focused_form_ = nullptr;
  if (active_form_ == Form) {
    active_form_ = nullptr;
    active_control_ = nullptr;
    if (OnActiveFormChange) OnActiveFormChange(this);
  }
}

void TScreen::SetActive(TCustomForm* Form, TWinControl* Control) {
  bool form_changed = active_form_ != Form;
  bool control_changed = active_control_ != Control;
  active_form_ = Form;
  active_control_ = Control;
  if (form_changed) {
    // The active form moves to the front of the list, as the platform keeps it.
    if (auto it = std::find(forms_.begin(), forms_.end(), Form); it != forms_.end())
      std::rotate(forms_.begin(), it, it + 1);
    if (OnActiveFormChange) OnActiveFormChange(this);
  }
  if (control_changed && OnActiveControlChange) OnActiveControlChange(this);
}

void TScreen::SetCursor(TCursor Value) {
  cursor_ = Value;
  if (Value != crDefault) win::SetCursor(Cursors(Value));
}

win::HCURSOR TScreen::Cursors(int Index) const {
  for (auto& [i, h] : cursors_)
    if (i == Index) return h;
  win::UINT_PTR id = win::IDC_ARROW;
  switch (Index) {
    case crNone: return nullptr;
    case crCross: id = win::IDC_CROSS; break;
    case crIBeam: id = win::IDC_IBEAM; break;
    case crSizeNESW: id = win::IDC_SIZENESW; break;
    case crSizeNS:
    case crVSplit: id = win::IDC_SIZENS; break;
    case crSizeNWSE: id = win::IDC_SIZENWSE; break;
    case crSizeWE:
    case crHSplit: id = win::IDC_SIZEWE; break;
    case crUpArrow: id = win::IDC_UPARROW; break;
    case crHourGlass:
    case crSQLWait: id = win::IDC_WAIT; break;
    case crNo:
    case crNoDrop: id = win::IDC_NO; break;
    case crAppStart: id = win::IDC_APPSTARTING; break;
    case crHelp: id = win::IDC_HELP; break;
    case crHandPoint: id = win::IDC_HAND; break;
    case crSizeAll: id = win::IDC_SIZEALL; break;
    default: break;
  }
  return win::LoadCursorW(nullptr, win::MAKEINTRESOURCEW(id));
}

void TScreen::SetCursors(int Index, win::HCURSOR Handle) {
  for (auto& [i, h] : cursors_)
    if (i == Index) {
      h = Handle;
      return;
    }
  cursors_.emplace_back(Index, Handle);
}

rtl::TStrings* TScreen::Fonts() {
  if (fonts_) return fonts_;
  fonts_ = new rtl::TStringList;
  fonts_->SetSorted(true);
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* set = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (FcFontSet* list = FcFontList(nullptr, pattern, set)) {
    for (int i = 0; i < list->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(list->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
        std::string utf8(reinterpret_cast<const char*>(family));
        fonts_->Add(rtl::Utf8ToString(utf8));
      }
    }
    FcFontSetDestroy(list);
  }
  FcObjectSetDestroy(set);
  FcPatternDestroy(pattern);
  return fonts_;
}

int TScreen::PixelsPerInch() const { return ScreenPixelsPerInch(); }
int TScreen::Width() const { return win::GetSystemMetrics(win::SM_CXSCREEN); }
int TScreen::Height() const { return win::GetSystemMetrics(win::SM_CYSCREEN); }

TRect TScreen::WorkAreaRect() const {
  win::RECT r{};
  win::SystemParametersInfoW(win::SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

}  // namespace forms
