// The library command message: direct delivery to a control's window procedure, the window property that finds a
// window's skin data, broadcasts to children, and the common handling of commands and ordinary messages.
#include <algorithm>

#include "platform/forms/comctrls.h"
#include "platform/forms/containers.h"
#include "platform/forms/edits.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace detail {
bool ControlIsReady(forms::TControl* c);
void StopAnimation(TsCommonData* d);
TColor BGColorAnswer(TsCommonData* d);
}  // namespace detail

namespace {

const char16_t kDataProp[] = u"ACSDATA";
const char16_t kHandlerProp[] = u"ACSBSC";
constexpr win::UINT kWmFontChange = 0x001D;

bool HasState(const rtl::TComponent* C, rtl::TComponentState Bits) { return C && (C->ComponentState() & Bits) != 0; }
bool Destroying(const rtl::TComponent* C) { return HasState(C, rtl::csDestroying); }

// The skin data of a window handler (the handler object carries its data as its first member).
TsCommonData* HandlerData(win::HWND Wnd) {
  // Window handlers answer skcGetSkinData with their data.
  if (!win::GetPropW(Wnd, kHandlerProp)) return nullptr;
  return reinterpret_cast<TsCommonData*>(win::SendMessageW(Wnd, SM_ALPHACMD, AlphaCmdWParam(skcGetSkinData), 0));
}

int CommandParam(const forms::TMessage& m) { return static_cast<int>(m.WParam & 0xFFFF); }

void SetClassBrush(forms::TWinControl* w, win::HBRUSH b) {
  win::SetClassLongPtrW(w->Handle(), win::GCL_HBRBACKGROUND, reinterpret_cast<win::LONG_PTR>(b));
}

const TsGenState* DataState(TsCommonData* d, int State) {
  TacSkinData* sd = d->CommonSkinData();
  if (!sd || d->SkinIndex < 0 || d->SkinIndex >= static_cast<int>(sd->gd.size())) return nullptr;
  return &sd->gd[static_cast<size_t>(d->SkinIndex)].Props[static_cast<size_t>(std::clamp(State, 0, 2))];
}

int DataStates(TsCommonData* d) {
  TacSkinData* sd = d->CommonSkinData();
  if (!sd || d->SkinIndex < 0 || d->SkinIndex >= static_cast<int>(sd->gd.size())) return 0;
  return sd->gd[static_cast<size_t>(d->SkinIndex)].States;
}

bool BothStatesTransparent(TsCommonData* d) {
  const TsGenState* s0 = DataState(d, 0);
  const TsGenState* s1 = DataState(d, 1);
  return s0 && s1 && s0->Transparency == 100 && s1->Transparency == 100;
}

void EmptyCache(TsCommonData* d) {
  if (d->FCacheBmp) d->FCacheBmp->SetSize(0, 0);
}

bool CacheEmpty(TsCommonData* d) { return !d->FCacheBmp || d->FCacheBmp->Width() == 0 || d->FCacheBmp->Height() == 0; }

// Sets the owner's colours to a state's (each unless custom, the font under the colour-change bit); true when
// something changed.
bool SetStateColors(TsCommonData* d, int State) {
  const TsGenState* s = DataState(d, State);
  if (!s || !d->FOwnerControl) return false;
  bool changed = false;
  if (!d->FCustomColor && d->FOwnerControl->Color() != s->Color) {
    d->FOwnerControl->SetColor(s->Color);
    changed = true;
  }
  if (!d->FCustomFont && d->FOwnerControl->Font()->Color() != s->FontColor.Color) {
    d->CtrlSkinState |= ACS_CHANGING;
    d->FOwnerControl->Font()->SetColor(s->FontColor.Color);
    d->CtrlSkinState &= ~ACS_CHANGING;
    changed = true;
  }
  return changed;
}

void HideHoverGlow(TsCommonData* d, bool Animate) { HideGlow(d->GlowID, Animate); }

// The parent's image is renewed around a moved or resized control that has an outer effect. Deliberate: a parent not on
// the screen (its form not shown yet) only learns that its image is stale, and is not asked whether it is updating
// either: to answer, it would build its image, and the windows made at start and not shown would hold megabytes of
// pictures nobody sees. It builds the image when it is painted, asked about it or printed (a form's show animation
// prints the form before it is on the screen), and that picture is the one the ask would have left.
void RefreshParentImage(TsCommonData* d) {
  auto* w = d->OwnerWinControl();
  if (!OuterEffectsAllowed(d) || !w || !w->Visible() || !w->Parent() || !w->Parent()->HandleAllocated()) return;
  const win::HWND parent = w->Parent()->Handle();
  const bool shown = win::IsWindowVisible(parent);
  if (shown && CheckUpdating(d)) return;
  SendMessageDirect(parent, SM_ALPHACMD, AlphaCmdWParam(skcSetBGChanged), 0);
  if (shown) SendSkinCommand(parent, skcPrepareCache, 0);
}

void CheckRepaintChildren(forms::TWinControl* w) {
  for (int i = 0; i < w->ControlCount(); ++i) {
    forms::TControl* c = w->Controls(i);
    if (!Destroying(c)) c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcCheckRepaint, 1), 0);
  }
}

}  // namespace

// ---- Delivery ----------------------------------------------------------------------------------------------------
win::LRESULT SendMessageDirect(win::HWND Wnd, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
  if (Wnd) {
    if (TsCommonData* d = GetWndCommonData(Wnd); d && d->WndProc) {
      forms::TMessage m{Msg, WParam, LParam, 0};
      forms::TWndMethod proc = d->WndProc;  // the data may go while the procedure runs
      proc(m);
      return m.Result;
    }
  }
  return win::SendMessageW(Wnd, Msg, WParam, LParam);
}

win::LRESULT SendMessageToControl(forms::TControl* Control, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
  if (!Control) return 0;
  auto* w = dynamic_cast<forms::TWinControl*>(Control);
  if (!w) return Control->Perform(Msg, WParam, LParam);
  if (Destroying(w) || !w->HandleAllocated()) return 0;
  if (TsCommonData* d = GetWndCommonData(w->Handle()); d && !d->WndProc && d->FOwnerControl) {
    d->WndProc = w->WindowProc;
    forms::TMessage m{Msg, WParam, LParam, 0};
    forms::TWndMethod proc = d->WndProc;
    proc(m);
    return m.Result;
  }
  return win::SendMessageW(w->Handle(), Msg, WParam, LParam);
}

win::LRESULT SendSkinCommandNoData(forms::TControl* Control, int Code) {
  return SendSkinCommandToControl(Control, Code, 0);
}

bool QuerySkinCommand(win::HWND Wnd, int Code) { return SendSkinCommand(Wnd, Code, 0) == 1; }

void SendSetRedraw(win::HWND Wnd, win::WPARAM Flag) { SendMessageDirect(Wnd, win::WM_SETREDRAW, Flag, 0); }

// ---- Window property ---------------------------------------------------------------------------------------------
void TsCommonData::InitCommonProp() {
  const win::HWND h = OwnerHandle();
  if (!h) return;
  if (TacSkinnedFormProvider* p = OwnerProvider()) {
    if (auto& f = CommonDataServices().ProviderWndProc)
      if (forms::TWndMethod proc = f(p)) WndProc = proc;
  } else if (!WndProc) {
    if (auto* w = OwnerWinControl()) WndProc = w->WindowProc;
  }
  win::SetPropW(h, kDataProp, this);
}

void TsCommonData::RemoveCommonProp() {
  if (forms::Application && forms::Application->Terminated()) return;
  win::HWND h = OwnerHandle();
  // An owner being destroyed still has its window for a while: the property must not outlive the data there.
  if (auto* w = OwnerWinControl(); !h && w && w->HandleAllocated()) h = w->Handle();
  if (h && win::GetPropW(h, kDataProp) == this) win::RemovePropW(h, kDataProp);
}

TsCommonData* GetWndCommonData(win::HWND Wnd) {
  return Wnd ? static_cast<TsCommonData*>(win::GetPropW(Wnd, kDataProp)) : nullptr;
}

bool WndIsSkinned(win::HWND Wnd) {
  if (!Wnd) return false;
  if (win::GetPropW(Wnd, kDataProp) || win::GetPropW(Wnd, kHandlerProp)) return true;
  return SendSkinCommand(Wnd, skcIsSkinned, 0) == 1;
}

bool ControlIsSkinned(forms::TControl* Control, bool CheckSkinned) {
  if (!Control) return false;
  if (auto* w = dynamic_cast<forms::TWinControl*>(Control); w && w->HandleAllocated()) {
    if (TsCommonData* d = GetWndCommonData(w->Handle())) return !CheckSkinned || d->Skinned();
    if (TsCommonData* d = HandlerData(w->Handle())) return !CheckSkinned || d->Skinned();
    return SendSkinCommand(w->Handle(), skcIsSkinned, 0) == 1;
  }
  return Control->Perform(SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0) == 1;
}

void AdaptChildControls(forms::TControl* Control, bool ChildMade) {
  if (!Control || HasState(Control, rtl::csLoading | rtl::csDesigning)) return;
  forms::TCustomForm* f = forms::GetParentForm(Control);
  if (f && f->HandleAllocated())
    SendMessageDirect(f->Handle(), SM_ALPHACMD,
                      AlphaCmdWParam(skcAdaptControl, ChildMade ? acAdaptChildMade : acAdaptNow),
                      reinterpret_cast<win::LPARAM>(Control));
}

// ---- Broadcasts --------------------------------------------------------------------------------------------------
void BroadcastToChildControls(forms::TControl* Control, forms::TMessage& Message) {
  auto* parent = dynamic_cast<forms::TWinControl*>(Control);
  if (!parent) return;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    forms::TControl* c = parent->Controls(i);
    if (Destroying(c)) continue;  // passed over: the siblings after it still need the message
    auto* w = dynamic_cast<forms::TWinControl*>(c);
    if (!w || !w->HandleAllocated()) {
      c->Perform(Message.Msg, Message.WParam, Message.LParam);
      continue;
    }
    SendMessageDirect(w->Handle(), Message.Msg, Message.WParam, Message.LParam);
    if (i < parent->ControlCount() && parent->Controls(i) == w && !WndIsSkinned(w->Handle()))
      BroadcastToChildControls(w, Message);
  }
}

namespace {
struct ChildEnum {
  win::HWND Parent;
  forms::TMessage* Message;
};
}  // namespace

win::BOOL SendToChildEnumProc(win::HWND Child, win::LPARAM Data) {
  auto* e = reinterpret_cast<ChildEnum*>(Data);
  if (win::GetParent(Child) == e->Parent)
    SendMessageDirect(Child, e->Message->Msg, e->Message->WParam, e->Message->LParam);
  return win::TRUE;
}

void BroadcastToChildWindows(win::HWND Wnd, forms::TMessage& Message) {
  ChildEnum e{Wnd, &Message};
  win::EnumChildWindows(Wnd, SendToChildEnumProc, reinterpret_cast<win::LPARAM>(&e));
}

void RefreshChildControls(forms::TControl* Control) {
  auto* parent = dynamic_cast<forms::TWinControl*>(Control);
  if (!parent || HasState(parent, rtl::csDesigning)) return;
  auto& capturing = CommonDataServices().CapturingWindow;
  if (capturing ? capturing() : WindowAnimationActive) return;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    forms::TControl* c = parent->Controls(i);
    if (Destroying(c)) continue;
    if (auto* w = dynamic_cast<forms::TWinControl*>(c)) {
      if (w->Showing() && w->HandleAllocated())
        SendMessageDirect(w->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcParentUpdated), 0);
    } else {
      c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcParentUpdated), 0);
    }
  }
}

void RefreshChildWindows(win::HWND Wnd) {
  for (win::HWND c = win::GetTopWindow(Wnd); c; c = win::GetWindow(c, win::GW_HWNDNEXT))
    if (win::GetWindowLongW(c, win::GWL_STYLE) & win::WS_CHILD) SendSkinCommand(c, skcParentUpdated, 0);
}

// ---- The command handler -----------------------------------------------------------------------------------------
bool HandleSkinCommand(forms::TMessage& Message, TsCommonData* Data) {
  if (!Data || Message.Msg != SM_ALPHACMD) return true;
  TsCommonData* d = Data;
  forms::TControl* owner = d->FOwnerControl;
  auto* w = d->OwnerWinControl();
  const bool ownManager = reinterpret_cast<TsSkinManager*>(Message.LParam) == d->SkinManager();
  switch (AlphaCmdOf(Message)) {
    case skcSkinLoaded:
      if (ownManager) {
        d->FCommonSkinData = nullptr;
        detail::StopAnimation(d);
        SetDefaultSection(d);
        FindSectionInList(d, &d->FSkinSection, 0);
        EmptyCache(d);
      }
      return true;
    case skcSkinRemoved:
      if (!ownManager) return true;
      d->FCommonSkinData = nullptr;
      if (d->SkinIndex < 0) return true;
      d->SkinIndex = -1;
      detail::StopAnimation(d);
      if (d->FSkinManager && Destroying(d->FSkinManager)) d->FSkinManager = nullptr;
      EmptyCache(d);
      if (w && w->HandleAllocated()) {
        SetClassBrush(w, win::GetSysColorBrush(win::COLOR_BTNFACE));
        if (dynamic_cast<forms::TCustomEdit*>(w)) {
          if (!d->FCustomColor) w->SetColor(forms::clWindow);
          if (!d->FCustomFont) w->Font()->SetColor(forms::clWindowText);
          win::RedrawWindow(w->Handle(), nullptr, nullptr, win::rdwInvalidateFrameNoErase);
        } else {
          for (int i = 0; i < w->ControlCount(); ++i)
            if (auto* l = dynamic_cast<forms::TLabel*>(w->Controls(i))) l->Font()->SetColor(forms::clWindowText);
        }
      }
      return false;
    case skcSkinApplied:
      if (ownManager) {
        detail::StopAnimation(d);
        d->SetBGChanged(true);
        d->SetUpdating(false);
        ApplySkinColors(d, true);
        if (w && w->HandleAllocated() && acKindsFramed.Contains(d->COC))
          win::SetWindowPos(w->Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
      }
      return true;
    case skcParentUpdated:
      if (d->FUpdating) {
        if (CheckUpdating(d, true)) {
          RefreshChildControls(owner);
        } else if (w && w->HandleAllocated()) {
          win::RedrawWindow(w->Handle(), nullptr, nullptr, win::rdwRedrawAll);
        }
      }
      return true;
    case skcIsSkinned: Message.Result = 1; return true;
    case skcSetUpdating: d->SetUpdating(CommandParam(Message) == 1); return true;
    case skcIsUpdating:
      if (CheckUpdating(d)) {
        Message.Result = 1;
      } else if (!d->Skinned()) {
        Message.Result = 0;  // of a section the skin lacks: it paints in the standard look, with no image to wait for
      } else if (d->FCustomColor || !w) {
        Message.Result = 0;
      } else if (CacheEmpty(d) || d->BGChanged) {
        SendSkinCommandToControl(w, skcPrepareCache, 0);
        Message.Result = CacheEmpty(d) ? 1 : 0;
      } else {
        Message.Result = d->FCacheBmp->Width() != w->Width() || d->FCacheBmp->Height() != w->Height() ? 1 : 0;
      }
      return true;
    case skcGetHalfVisible: Message.Result = d->HalfVisible ? 1 : 0; return true;
    case skcSectionChanged:
      // The manager sends the name as characters, already in upper case (not as a string object).
      if (Message.LParam) {
        const auto* name = reinterpret_cast<const char16_t*>(Message.LParam);
        if (rtl::UpperCase(d->FSkinSection) == name) d->Invalidate(false);
      }
      return true;
    case skcSetSection:
      if (Message.LParam) {
        d->SetSkinSection(*reinterpret_cast<const String*>(Message.LParam));
        Message.Result = 1;
      } else {
        Message.Result = 0;
      }
      return true;
    case skcStopAnimation: detail::StopAnimation(d); return true;
    case skcSetBGChanged:
      d->SetBGChanged(true);
      if (w) w->Broadcast(Message);
      return true;
    case skcInvalidate: d->Invalidate(false); return true;
    case skcChildMoved: Message.Result = 1; return true;
    case skcCheckRepaint: {
      const bool moved = d->RepaintIfMoved();
      d->SetBGChanged(d->BGChanged || moved);
      detail::StopAnimation(d);
      if (w) {
        if (CommandParam(Message) == 1 && w->HandleAllocated())
          win::RedrawWindow(w->Handle(), nullptr, nullptr, win::rdwInvalidateTreeNoErase);
        if (moved) CheckRepaintChildren(w);
      }
      return true;
    }
    case skcGetBGColor:
      if (owner) Message.Result = static_cast<win::LRESULT>(static_cast<std::uint32_t>(detail::BGColorAnswer(d)));
      return true;
    case skcSetHalfVisible: d->HalfVisible = true; return true;
    case skcPrepareCache: d->SetBGChanged(false); return true;
    case skcGetSkinIndex:
      if (Message.LParam) *reinterpret_cast<int*>(Message.LParam) = d->SkinIndex;
      return true;
    case skcDropCache:
      if (d->FCacheBmp) {
        if (w)
          for (int i = 0; i < w->ControlCount(); ++i)
            if (auto* cw = dynamic_cast<forms::TWinControl*>(w->Controls(i)); cw && cw->HandleAllocated())
              SendSkinCommand(cw->Handle(), skcDropCache, 0);
        EmptyCache(d);
        d->SetBGChanged(true);
      }
      return true;
    case skcGetBackground:
      if (Message.LParam) {
        const bool hot = d->FFocused || (d->FMouseAbove && !acKindsContainers.Contains(d->COC));
        FillBackgroundInfo(d, *reinterpret_cast<TacBackgroundQuery*>(Message.LParam), hot ? 1 : 0, nullptr);
      }
      return true;
    case skcFontChanged:
      if (ownManager) {
        d->SetBGChanged(true);
        if (TsSkinManager* m = d->SkinManager()) {
          if (owner)
            m->UpdateFontName(owner);
          else if (TacSkinnedFormProvider* p = d->OwnerProvider(); p && p->Form())
            m->UpdateFontName(p->Form());
        }
        if (w) BroadcastToChildControls(w, Message);
      }
      return true;
    case skcGetSkinData: Message.Result = reinterpret_cast<win::LRESULT>(d); return true;
    case skcSetPrintDC:
      if (Message.LParam)
        d->CtrlSkinState |= ACS_PRINTING;
      else
        d->CtrlSkinState &= ~ACS_PRINTING;
      d->PrintDC = reinterpret_cast<win::HDC>(Message.LParam);
      return true;
    case skcPaintOuterEffect:
      PaintOuterEffect(d, reinterpret_cast<const TacBackgroundQuery*>(Message.LParam));
      return true;
    case skcScrollBarsChanged:
      if (w && w->HandleAllocated()) {
        win::SetWindowPos(w->Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
        BroadcastToChildControls(w, Message);
      }
      return true;
    case skcGetApplication: Message.Result = reinterpret_cast<win::LRESULT>(forms::Application); return true;
    case skcGetBGSection: {
      if (!Message.LParam || !d->Skinned()) return true;
      auto& q = *reinterpret_cast<TacBGSectionQuery*>(Message.LParam);
      auto& transparent = CommonDataServices().IsTransparentState;
      const TsGenState* s = DataState(d, std::min(q.State, std::max(DataStates(d) - 1, 0)));
      const bool seeThrough = transparent ? transparent(d, q.State) : (s && s->Transparency > 0);
      q.SkinIndex = d->SkinIndex;
      if (!seeThrough) {
        Message.Result = 1;
      } else if (owner) {
        Message.Result = owner->Parent() ? ForwardBGSectionQuery(owner->Parent(), q) : 0;
      } else {
        Message.Result = d->FSWHandle ? SendBGSectionQuery(win::GetParent(d->FSWHandle), q) : 0;
      }
      return true;
    }
    case skcSetPPI:
      d->FWindowPPI = static_cast<int>(Message.LParam);  // read only for a window that is no control
      if (TsSkinManager* m = d->SkinManager())
        d->SetCommonSkinData(m->CommonSkinData(d->CurrentPPI()));
      else
        d->SetCommonSkinData(nullptr);
      if (w) BroadcastToChildControls(w, Message);
      return false;
    case skcGetPPI: Message.Result = d->CurrentPPI(); return true;
    case skcGetBounds:
      if (Message.LParam) *reinterpret_cast<TRect*>(Message.LParam) = owner ? owner->BoundsRect() : TRect{};
      return true;
    case skcDrawsOverParent: {
      TsSkinManager* m = d->SkinManager();
      if (m && m->IsActive())
        Message.Result = 1;
      else
        Message.Result = owner && owner->ControlStyle().Contains(forms::TControlStyleFlag::csOpaque) ? 0 : 1;
      return true;
    }
    case skcGetCommonSkinData: {
      TacSkinData* sd = d->CommonSkinData();
      Message.Result = reinterpret_cast<win::LRESULT>(sd);
      Message.LParam = reinterpret_cast<win::LPARAM>(sd);
      return true;
    }
    default: return false;
  }
}

// ---- Ordinary messages ---------------------------------------------------------------------------------------------
bool HandleCommonMessage(forms::TMessage& Message, TsCommonData* Data) {
  if (!Data) return false;
  TsCommonData* d = Data;
  forms::TControl* owner = d->FOwnerControl;
  // The owner as a windowed control, looked up when a message first asks: most messages pass by without, and the
  // look-up is a dynamic cast through a deep class tree.
  struct {
    TsCommonData* data;
    forms::TWinControl* found = nullptr;
    bool looked = false;
    forms::TWinControl* get() {
      if (!looked) found = data->OwnerWinControl();
      looked = true;
      return found;
    }
    operator forms::TWinControl*() { return get(); }
    forms::TWinControl* operator->() { return get(); }
  } w{d};
  TsSkinManager* m = d->SkinManager();
  switch (Message.Msg) {
    case win::WM_CREATE:
    case win::WM_NCCREATE: d->InitCommonProp(); return false;
    case win::WM_MOVE:
      if (d->Skinned()) {
        RefreshParentImage(d);
        if (d->RepaintIfMoved()) {
          d->SetBGChanged(true);
          if (owner && !d->IsSkinChanging()) owner->Perform(SM_ALPHACMD, AlphaCmdWParam(skcCheckRepaint, 1), 0);
        }
        HideHoverGlow(d, false);
      }
      return false;
    case win::WM_SIZE:
      if (d->Skinned()) {
        d->SetBGChanged(true);
        RefreshParentImage(d);
        if (SizeChangeNeedsChildRepaint(d)) {
          // A page control's children are its pages: the controls a changed page-control background shows through
          // to are those of the active page.
          forms::TWinControl* parent = w;
          if (auto* pages = dynamic_cast<forms::TPageControl*>(parent)) parent = pages->ActivePage();
          if (parent) CheckRepaintChildren(parent);
          d->CtrlSkinState &= ~(ACS_WIDTHCHANGING | ACS_HEIGHTCHANGING);
        }
        if (!(CommonDataServices().AnimationImage && CommonDataServices().AnimationImage(d))) HideHoverGlow(d, false);
      }
      return false;
    case win::WM_WINDOWPOSCHANGING: {
      win::RECT r{};
      const win::HWND h = d->OwnerHandle();
      if (h && Message.LParam && win::GetWindowRect(h, &r)) {
        const auto* wp = reinterpret_cast<const win::WINDOWPOS*>(Message.LParam);
        if (wp->cx != r.right - r.left) d->CtrlSkinState |= ACS_WIDTHCHANGING;
        if (wp->cy != r.bottom - r.top) d->CtrlSkinState |= ACS_HEIGHTCHANGING;
      }
      return false;
    }
    case win::WM_SETFOCUS:
      if (w && d->Skinned() && w->CanFocus() && w->TabStop() && !BothStatesTransparent(d)) {
        d->SetBGChanged(true);
        d->FFocused = true;
        if (acKindsStateColors.Contains(d->COC) && DataStates(d) > 1) {
          if (SetStateColors(d, 1) && w->HandleAllocated())
            win::RedrawWindow(w->Handle(), nullptr, nullptr, win::rdwRedrawAll);
          if (w->HandleAllocated()) SendMessageDirect(w->Handle(), win::WM_NCPAINT, 0, 0);
        }
      }
      return false;
    case win::WM_KILLFOCUS:
      if (w && d->Skinned() && w->CanFocus() && !BothStatesTransparent(d)) {
        d->SetBGChanged(true);
        d->FFocused = false;
        if (acKindsStateColors.Contains(d->COC) && GetCtrlState(d) == 0) {
          const bool changed = SetStateColors(d, 0);
          if (w->Visible() && w->HandleAllocated()) {
            if (changed) win::RedrawWindow(w->Handle(), nullptr, nullptr, win::rdwRedrawAll);
            SendMessageDirect(w->Handle(), win::WM_NCPAINT, 0, 0);
          }
        }
      }
      return false;
    case win::WM_SHOWWINDOW: detail::StopAnimation(d); return false;
    case kWmFontChange:
    case forms::CM_ENABLEDCHANGED:
      d->FMouseAbove = false;
      d->FFocused = false;
      d->SetBGChanged(true);
      if (owner && !owner->IsEnabledInParents()) HideHoverGlow(d, false);
      return false;
    case win::WM_CONTEXTMENU:
      // The control's menu pops up after this (in the inherited handling) and is painted by the skin.
      if (owner && m) HookControlMenu(owner->PopupMenu(), m);
      return false;
    // Deliberate: unskinned, it goes on: no visual style is ever in use here, so there is no theme to take off the
    // window.
    case win::WM_UPDATEUISTATE: return d->Skinned();
    case win::WM_PARENTNOTIFY:
      if ((Message.WParam & 0xFFFF) == win::WM_CREATE && w) AdaptChildControls(w, true);
      return false;
    case win::WM_PRINT:
      if (!d->Skinned() && Message.WParam && w) {
        const bool edge =
            w->HandleAllocated() && (win::GetWindowLongW(w->Handle(), win::GWL_EXSTYLE) & win::WS_EX_CLIENTEDGE) != 0;
        const TPoint offset{edge ? 2 : 0, edge ? 2 : 0};
        const auto dc = reinterpret_cast<win::HDC>(Message.WParam);
        if (auto& paint = CommonDataServices().PaintGraphicChildren) {
          paint(dc, w, offset);
        } else {
          win::POINT old{};
          win::OffsetViewportOrgEx(dc, offset.x, offset.y, &old);
          w->PaintControls(dc, nullptr);
          win::SetViewportOrgEx(dc, old.x, old.y, nullptr);
        }
        return true;
      }
      return false;
    case SM_ALPHACMD: return HandleSkinCommand(Message, d);
    case forms::CM_VISIBLECHANGED:
      d->FCommonSkinData = nullptr;
      if (d->GlowID >= 0 && Message.WParam == 0) HideHoverGlow(d, false);
      if (!m || !owner || Destroying(owner) || !d->FCacheBmp) return false;
      if (m->Options()->OptimizingPriority() == TacOptimizingPriority::opMemory) {
        if (Message.WParam != 0) {
          d->SetUpdating(false);
        } else {
          d->FCacheBmp->SetSize(0, 0);
          if (w)
            for (int i = 0; i < w->ControlCount(); ++i) {
              forms::TControl* c = w->Controls(i);
              auto* cw = dynamic_cast<forms::TWinControl*>(c);
              if (cw && cw->HandleAllocated())
                SendSkinCommand(cw->Handle(), skcDropCache, 0);
              else
                c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcDropCache), 0);
            }
        }
        d->SetBGChanged(true);
      }
      if (d->FOuterEffects && d->FOuterEffects->Visibility() == TacOuterVisibility::ovAlways)
        d->FOuterEffects->Invalidate();
      return false;
    case forms::CM_MOUSEENTER:
      if (owner && d->Skinned() && !d->FMouseAbove && m && !m->IsDesigning() && !m->Options()->NoMouseHover()) {
        if (!BothStatesTransparent(d) && w && !HasState(w, rtl::csDesigning)) {
          for (int i = 0; i < w->ControlCount(); ++i) {
            forms::TControl* c = w->Controls(i);
            if (c->Visible() && c->ClassName() == u"TsSpeedButton" &&
                reinterpret_cast<win::LPARAM>(c) != Message.LParam)
              if (auto* cd =
                      reinterpret_cast<TsCommonData*>(c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetSkinData), 0));
                  cd && cd->FMouseAbove)
                c->Perform(forms::CM_MOUSELEAVE, 0, 0);
          }
        }
        if (!acKindsNoHover.Contains(d->COC)) d->FMouseAbove = true;
        if (TsSkinManager* def = DefaultManager(); def && w && w->HandleAllocated()) def->SetActiveControl(w->Handle());
        if (!acKindsContainers.Contains(d->COC) && !acKindsButtons.Contains(d->COC))
          if (auto& glow = CommonDataServices().ShowHoverGlow) glow(d, m->Effects()->AllowAnimation());
      } else if (owner) {
        if (TsSkinManager* def = DefaultManager(); def && w && w->HandleAllocated()) def->SetActiveControl(w->Handle());
        if (!acKindsNoHover.Contains(d->COC)) d->FMouseAbove = true;
      }
      return false;
    case forms::CM_MOUSELEAVE:
      if (owner && d->Skinned() && m && !m->Options()->NoMouseHover() && !m->IsDesigning()) {
        auto& inside = CommonDataServices().MouseInControlArea;
        if (inside && inside(d)) return false;
        if (!acKindsNoHover.Contains(d->COC)) d->FMouseAbove = false;
        if (!acKindsContainers.Contains(d->COC) && !acKindsButtons.Contains(d->COC)) HideHoverGlow(d, true);
        if (acKindsStateColors.Contains(d->COC) && GetCtrlState(d) == 0 && !BothStatesTransparent(d)) {
          const bool changed = SetStateColors(d, 0);
          if (w && w->Visible() && w->HandleAllocated()) {
            if (changed) win::InvalidateRect(w->Handle(), nullptr, win::TRUE);
            SendMessageDirect(w->Handle(), win::WM_NCPAINT, 0, 0);
          }
        }
      }
      return false;
    case forms::CM_SHOWINGCHANGED:
      if (owner && owner->Visible()) d->Loaded(true);
      return false;
    default: return false;
  }
}

}  // namespace skin
