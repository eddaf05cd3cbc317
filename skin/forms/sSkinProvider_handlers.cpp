// The message handlers of a skinned form, by group: the library's commands, menu and child notices, the wheel, and
// what follows a position change or the end of the window. What the skinned form does not answer itself goes on to
// the form's previous window method, so the form keeps the platform's own behaviour for it.
#include "skin/forms/sSkinProvider.h"

#include "platform/win/winuser.h"
#include "skin/controls/sScrollBox.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acCtrlAdapter.h"
#include "skin/forms/acMDIForm.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/handlers/acScrollBar.h"

namespace skin {

namespace {

constexpr int NM_CUSTOMDRAW = -12;

// The wheel handling runs once: a scroll box offers the wheel to the focused control, whose parents hand it back.
bool InWheel = false;

}  // namespace

TsScrollBox* FindScrollBoxAt(forms::TWinControl* Control, const TPoint& ScreenPos) {
  if (!Control || !Control->HandleAllocated()) return nullptr;
  const TPoint p = Control->ScreenToClient(ScreenPos);
  auto* c = dynamic_cast<forms::TWinControl*>(Control->ControlAtPos(p, false, true));
  if (!c) return nullptr;
  if (auto* box = dynamic_cast<TsScrollBox*>(c)) return box;
  return FindScrollBoxAt(c, ScreenPos);
}

void TsSkinProvider::CommandMessage(forms::TMessage& Message) {
  switch (Message.Msg) {
    case SM_ALPHAFORM: FormMessage(Message); return;
    case win::WM_COPYDATA: CopyDataMessage(Message); return;
    default: break;
  }
  if (SkinnedCommand(Message) || SkinnedFormCommand(Message)) return;
  // The title bar changed: with 1 its items are measured and given their sections again.
  if (AlphaCmdOf(Message) == skcTitleChanged) {
    if (Message.LParam == 1) {
      FCommonData->SetBGChanged(true);
      InitTitleItems();
    }
    RepaintFormFrame();
  }
  // The skinned form answers its commands itself; the form's own code hears only those passed on above.
}
void TsSkinProvider::MenuMessage(forms::TMessage& Message) {
  if (MDIMenuMessage(Message) || FormMenuMessage(Message)) return;
  switch (Message.Msg) {
    case forms::CM_MOUSEWHEEL: WheelMessage(Message); return;
    case win::WM_PARENTNOTIFY: ChildNotified(Message); return;
    case win::WM_NOTIFY: {
      PassOn(Message);
      const auto* n = reinterpret_cast<const win::NMHDR*>(Message.LParam);
      // A control that draws itself through the notification may have made windows the adapter has not seen.
      if (n && n->code == static_cast<win::UINT>(NM_CUSTOMDRAW) && Adapter) Adapter->AddAllItems(nullptr);
      return;
    }
    case forms::CM_CONTROLLISTCHANGE: {
      PassOn(Message);
      // A control put on the form at run time is skinned like those that were there when the skin came.
      auto* c = reinterpret_cast<forms::TControl*>(Message.WParam);
      if (auto* w = dynamic_cast<forms::TWinControl*>(c); w && Adapter) Adapter->AddNewItem(w);
      return;
    }
    case forms::CM_RECREATEWND:
      PassOn(Message);
      // The editor knows the form by its old window.
      if (PreviewRequested && FForm->HandleAllocated()) NotifySkinEditor(FForm->Handle());
      return;
    case forms::CM_FLOAT:
      PassOn(Message);
      // Docked or floating, the form has a new window: its scroll-bar handler is made again with the skin.
      FreeWndHandler(ListSW);
      if (FForm->HandleAllocated())
        SendSkinCommand(FForm->Handle(), skcSkinApplied, reinterpret_cast<win::LPARAM>(SkinManager()));
      return;
    default: PassOn(Message); return;
  }
}

// Children made or destroyed by the form's own code: the adapter takes the new one, or walks the form again when
// the window cannot be told apart.
void TsSkinProvider::ChildNotified(forms::TMessage& Message) {
  const int event = static_cast<int>(Message.WParam & 0xFFFF);
  TsSkinManager* m = SkinManager();
  if ((this->ComponentState() & rtl::csLoading) || (FForm->ComponentState() & rtl::csLoading) ||
      (event != win::WM_CREATE && event != win::WM_DESTROY) || !m ||
      !m->SkinningRules().Contains(TacSkinningRule::srThirdParty)) {
    PassOn(Message);
    return;
  }
  PassOn(Message);
  if (Adapter && event == win::WM_CREATE) {
    const auto child = reinterpret_cast<win::HWND>(Message.LParam);
    if (child) {
      if (!win::IsWindowVisible(child)) return;
      // Controls share their dialog ids: only the control of that very window is taken.
      forms::TWinControl* c = FindComponentByCtrlID(win::GetDlgCtrlID(child), forms::Application);
      if (c && c->Handle() == child)
        Adapter->AddNewItem(c);
      else
        Adapter->AddAllItems(nullptr);
    } else {
      Adapter->AddAllItems(nullptr);
    }
  }
  if (ListSW && NonClientSkinned()) ListSW->UpdateScrolls(true);
}

// The wheel that no control used goes to the skinned scroll box under the mouse, whichever control has the focus.
void TsSkinProvider::WheelMessage(forms::TMessage& Message) {
  PassOn(Message);
  if (InWheel || Message.Result != 0) return;
  InWheel = true;
  TPoint cursor{};
  GetMouseCursorPos(cursor);
  if (TsScrollBox* box = FindScrollBoxAt(FForm, cursor); box && box->AutoMouseWheel())
    Message.Result = box->Perform(forms::CM_MOUSEWHEEL, Message.WParam, Message.LParam) != 0 ? 1 : 0;
  InWheel = false;
}
// A form hidden while its skin data is not skinned (on its way out, say) still plays the manager's hide animation
// when its frame is skinned; a snapshot that no animation took is taken down.
void TsSkinProvider::AfterWindowPosChanged(forms::TMessage& Message) {
  const auto* wp = reinterpret_cast<const win::WINDOWPOS*>(Message.LParam);
  TsSkinManager* m = SkinManager();
  if (wp && (wp->flags & win::SWP_HIDEWINDOW) && m && m->IsActive() && AllowAnimation && !SkipAnimation &&
      FForm->HandleAllocated() && !(FForm->ComponentState() & rtl::csDestroying) && !Iconic() && NonClientSkinned() &&
      m->Effects()->AllowAnimation() && m->AnimEffects()->FormHide()->Active()) {
    const win::HWND h = FForm->Handle();
    SkipAnimation = true;
    // The animation plays on its own timer from the picture of the form; the form itself is hidden already.
    AnimHideForm(this);
    if (win::IsWindow(h)) SetWindowLayered(h, false, 0);
    SkipAnimation = false;
  }
  FreeHideCover();
}

// A closed MDI child leaves the main form's menu line and, when it was the last active one, the client's picture.
void TsSkinProvider::AfterNCDestroy(forms::TMessage&) {
  TsSkinProvider* mp = MainMDIProvider;
  if (mp && mp != this && FForm && FForm->FormStyle() == forms::TFormStyle::fsMDIChild &&
      !(mp->ComponentState() & rtl::csDestroying) && mp->SkinData() && mp->SkinData()->Skinned() && mp->MDIForm &&
      mp->MDIForm->ListSW) {
    mp->RepaintMenu();
    forms::TCustomForm* frame = mp->Form();
    if (frame && !frame->ActiveMDIChild() && frame->ClientHandle())
      win::RedrawWindow(frame->ClientHandle(), nullptr, nullptr,
                        win::RDW_INVALIDATE | win::RDW_INTERNALPAINT | win::RDW_ERASE | win::RDW_UPDATENOW |
                            win::RDW_FRAME);
  }
  FreeHideCover();
}
bool TsSkinProvider::NotSkinnedCommand(forms::TMessage& Message) {
  if (UnskinnedCommand(Message)) return true;
  if (AlphaCmdOf(Message) == skcPrepareCache) {
    FCommonData->SetBGChanged(false);
    return true;
  }
  return false;
}

// Every provider reports itself as the form's provider, skinned or not; a duplicate stays silent.
bool TsSkinProvider::PreFilterCommand(forms::TMessage& Message) {
  if (AlphaCmdOf(Message) == skcGetProvider) {
    if (RTEmpty) return false;
    Message.Result = reinterpret_cast<win::LRESULT>(static_cast<TacSkinnedFormProvider*>(this));
    return true;
  }
  return FCommonData && FForm && CommonCommand(Message);
}

}  // namespace skin
