// Creation, showing, hiding and closing of a skinned form, and the style and settings changes that alter its frame.
#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/win/flagsets.h"
#include "platform/win/winuser.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acCtrlAdapter.h"
#include "skin/forms/acMDIForm.h"
#include "skin/forms/acDwm.h"
#include "skin/forms/acMinTimer.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/acntTypes.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace {

// How long the end of the session waits for the running animations, in ms.
constexpr std::uint64_t kSessionEndAnimationWait = 2000;

void CheckBorder(TsSkinProvider* p) {
  if (auto& f = ProviderServices().CheckExBorders) f(p);
}

void UpdateBorder(TsSkinProvider* p) {
  if (p->BorderForm)
    if (auto& f = ProviderServices().UpdateExBorders) f(p, true, 255);
}

// The window-creation hook's skinning of a window, when the dialog skinning is linked in.
void SkinNewFormWindow(win::HWND Wnd) {
  if (auto& f = ManagerServices().SkinNewWindow) f(Wnd);
}

// Dialog boxes built by the class library itself keep the size they were laid out for.
bool MayRescale(TsSkinProvider* p) {
  TsSkinManager* m = p->SkinManager();
  return p->AllowScale && m && !(m->ComponentState() & rtl::csDesigning) && p->FForm->ClassName() != u"TMessageForm";
}

// The manager's show animation plays for this form; a show of no frames is no animation.
bool ShowAnimationApplies(TsSkinProvider* p) {
  TsSkinManager* m = p->SkinManager();
  forms::TCustomForm* f = p->FForm;
  if (!m || !p->AllowAnimation || (f->Parent() && f->FormStyle() != forms::TFormStyle::fsMDIChild)) return false;
  const TacFormShow* show = m->AnimEffects()->FormShow();
  return m->Effects()->AllowAnimation() && show->Active() && show->Time() / 12 > 0 && f->Handle() != PreviewHandle;
}

// The engine's output window is left alone: it shows a frozen picture of a control and is hidden by the animation
// that put it up, and redrawing switched on again would show it anew (it sets the window's visible style).
void SetChildrenRedraw(forms::TWinControl* Parent, bool On) {
  for (int i = 0; i < Parent->ControlCount(); ++i)
    if (auto* w = dynamic_cast<forms::TWinControl*>(Parent->Controls(i));
        w && w->Visible() && w->HandleAllocated() && !dynamic_cast<TOutputWindow*>(w))
      win::SendMessageW(w->Handle(), win::WM_SETREDRAW, On ? 1 : 0, 0);
}

}  // namespace

void TsSkinProvider::ShowCloseMessage(forms::TMessage& Message) {
  const win::HWND h = FForm->HandleAllocated() ? FForm->Handle() : nullptr;
  switch (Message.Msg) {
    case win::WM_SHOWWINDOW:
      if (!IsMDIChild()) {
        if (Message.WParam == 1) {
          if (BorderForm) BorderForm->ExBorderShowing = false;
          FFormState &= ~fsRestoring;
          if (h && IsDwmCompositionEnabled() && !WindowAnimationActive &&
              !(static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_EXSTYLE)) & win::WS_EX_LAYERED))
            win::RedrawWindow(h, nullptr, nullptr, win::rdwInvalidateAllUnerased);
        }
        if (Message.LParam == static_cast<win::LPARAM>(win::SW_PARENTCLOSING) && ShowAction != TShowAction::saIgnore)
          ShowAction = Iconic() ? TShowAction::saMinimize : Zoomed() ? TShowAction::saMaximize : TShowAction::saRestore;
        TsSkinManager* m = SkinManager();
        if (Message.LParam == static_cast<win::LPARAM>(win::SW_PARENTOPENING) && m &&
            m->AnimEffects()->Minimizing()->Active() && forms::Application && forms::Application->MainForm() == FForm) {
          PassOn(Message);
          return;
        }
      }
      PassOn(Message);
      if (Message.WParam == 1 && h) {
        // The main form's menu line shows the buttons of a maximised child; an MDI frame skins children that
        // were made before it had its skin.
        if (IsMDIChild() && Zoomed() && MainMDIProvider) MainMDIProvider->RepaintMenu();
        if (FForm->FormStyle() == forms::TFormStyle::fsMDIForm)
          for (int i = 0; i < FForm->MDIChildCount(); ++i)
            if (forms::TCustomForm* c = FForm->MDIChildren(i); c->HandleAllocated() && !GetFormProvider(c))
              SkinNewFormWindow(c->Handle());
        if (FForm->Parent() && !IsMDIChild()) FCommonData->SetBGChanged(true);
        if (win::IsWindowVisible(h))
          win::SetWindowPos(h, nullptr, 0, 0, 0, 0,
                            win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOREDRAW |
                                win::SWP_NOACTIVATE | win::SWP_NOCOPYBITS | win::SWP_NOOWNERZORDER |
                                win::SWP_NOSENDCHANGING);
      }
      return;
    case forms::CM_SHOWINGCHANGED: ShowingChanged(Message); return;
    case forms::CM_VISIBLECHANGED:
      if (Message.WParam == 1) {
        // The platform erases the form's background with the skin's colour before the form paints.
        if (TsSkinManager* m = SkinManager(); m && m->IsActive() && h)
          win::SetClassLongPtrW(
              h, win::GCLP_HBRBACKGROUND,
              reinterpret_cast<win::LONG_PTR>(m->Brushes[static_cast<std::size_t>(TacPaletteColors::pcMainColor)]));
      }
      PassOn(Message);
      if (Message.WParam == 1) {
        if (FForm->Parent()) RefreshChildControls(FForm);
      } else {
        // A hidden form is built again from the skin when it shows next.
        if (!(FForm->ComponentState() & rtl::csDestroying) && FCommonData->FCacheBmp)
          FCommonData->FCacheBmp->SetSize(0, 0);
        KillAnimations();
      }
      return;
    case win::WM_CLOSE: {
      if ((FFormState & fsSnapshot) || !HideAnimationApplies()) {
        PassOn(Message);
        return;
      }
      PassOn(Message);
      // A form that closed has played its hide already; one that stays keeps its picture in the image, and a
      // close refused by the form's own query paints the form anew.
      if ((FForm->ComponentState() & rtl::csDestroying) || !win::IsWindow(h) || !win::IsWindowVisible(h)) return;
      const std::uint32_t had = FFormState & fsSnapshot;
      TakeHideSnapshot(false);
      FFormState = (FFormState & ~fsSnapshot) | had;
      FCommonData->SetBGChanged(static_cast<bool>(FForm->OnCloseQuery));
      return;
    }
    case win::WM_SETTINGCHANGE:
      FCommonData->SetBGChanged(true);
      if (auto* t = dynamic_cast<TacMinTimer*>(FormTimer); t && Message.WParam == win::SPI_SETWORKAREA) {
        // The panel moved: a flight under way, or the one back later, aims at its new place.
        t->RectTo = GetTaskbarTarget(t->RectFrom, t->FormHandle, t->TBPosition);
        t->CurLeft = t->RectTo.left;
        t->CurTop = t->RectTo.top;
        t->CurRight = t->RectTo.right;
        t->CurBottom = t->RectTo.bottom;
      }
      PassOn(Message);
      return;
    case win::WM_STYLECHANGED: {
      PassOn(Message);
      if (!h) return;
      const bool sysIcon = FForm->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu);
      if (SystemMenu && SystemMenu->VisibleClose() != sysIcon) {
        SystemMenu->UpdateItems(false);
        RepaintFormFrame();
        return;
      }
      if (static_cast<int>(Message.WParam) != win::GWL_EXSTYLE ||
          (FFormState & (fsBlendMoving | fsMinimizing | fsRestoring)) || !NonClientSkinned())
        return;
      const auto* ss = reinterpret_cast<const win::STYLESTRUCT*>(Message.LParam);
      bool update = false;
      if (static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE)) & win::WS_SYSMENU) {
        FCommonData->SetBGChanged(true);
        InitCaptionButtons();
        if (!BorderForm && !ExtBordersAllowed(false)) {
          ApplySysMenuRule();
          return;
        }
        update = true;
      } else if (ss) {
        update = ((ss->styleOld ^ ss->styleNew) & win::WS_EX_LAYERED) && BorderForm && !(FFormState & fsDisabledCover);
      }
      if (!update) return;
      if (BorderForm)
        UpdateBorder(this);
      else
        CheckBorder(this);
      return;
    }
    case win::WM_CREATE:
      if (IsMDIChild()) MDIChildCreating();
      PassOn(Message);
      if (!IsMDIChild()) PrepareForm();
      return;
    case win::WM_NCCREATE:
      // Non-client scaling is not switched on for a form without a manager: the platform scales no frame of its
      // own and exports no entry for it, so EnableNonClientScaling would find nothing to call.
      PassOn(Message);
      if (RTInit || IsMDIChild() || !h) return;
      PrepareForm();
      if ((FormHasBorder(this) || FForm->Parent()) && NonClientSkinned())
        UpdateFormRgn(false, false);
      else if (!FormHasBorder(this))
        win::SetWindowRgn(h, nullptr, win::FALSE);
      return;
    case win::WM_QUERYENDSESSION:
      // The session ends: no control starts a state animation any more, and those running end first (within a
      // bound, so that a timer that never stops cannot hold the session).
      FormAnimationsStopped = true;
      if (forms::Application) {
        const std::uint64_t until = rtl::clock::NowMs() + kSessionEndAnimationWait;
        while (AnimationTimersRunning() && !forms::Application->Terminated() && rtl::clock::NowMs() < until)
          forms::Application->HandleMessage();
      }
      PassOn(Message);
      return;
    default: PassOn(Message); return;
  }
}

void TsSkinProvider::ShowingChanged(forms::TMessage& Message) {
  // The form's own code has taken its showing and hiding over (through the form state): the skin keeps out of it.
  if (FFormState & fsShowingPassOn) {
    PassOn(Message);
    return;
  }
  // The windows of the form's controls are made while the form comes to show, after the provider set itself up:
  // the adapter takes them now.
  auto adaptControls = [this] {
    if (Adapter) Adapter->AddAllItems(nullptr);
  };
  const bool showing = FForm->HandleAllocated() && FForm->Visible();
  if ((!NonClientSkinned() && FormHasBorder(this)) || !DrawClientArea) {
    if (DrawClientArea) adaptControls();
    PassOn(Message);
    // The platform or the form paints what the skin does not: a form shown with its drawing held (a skin change, a
    // caller's lock) is released and painted at once.
    const bool composition = IsDwmCompositionEnabled();
    if (composition && showing) FForm->Perform(win::WM_SETREDRAW, 1, 0);
    FCommonData->SetUpdating(false);
    if (composition && FForm->HandleAllocated())
      win::RedrawWindow(FForm->Handle(), nullptr, nullptr,
                        win::RDW_INVALIDATE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
    return;
  }
  if (!showing) {
    if (BorderForm && HideAnimationApplies()) {
      // The border window shows the form's last picture until the hide animation takes it over.
      TakeHideSnapshot(false);
      FFormState &= ~fsSnapshot;
      FCommonData->SetBGChanged(false);
    } else if (BorderForm) {
      if (auto& f = ProviderServices().FreeExBorders) f(this);
    }
    PassOn(Message);
    return;
  }
  const win::HWND h = FForm->Handle();
  TsSkinManager* m = SkinManager();
  if (m && MayRescale(this) && m->Options()->ScaleMode() != TacScaleMode::smOldMode &&
      m->Options()->ScaleMode() != TacScaleMode::smVCL)
    m->UpdateScale(FForm, 96);
  if (m && m->UpdateFontName(FForm)) {
    // The form took the skin's font: its children that follow it hear of the new name.
    forms::TMessage font{SM_ALPHACMD, AlphaCmdWParam(skcFontChanged), reinterpret_cast<win::LPARAM>(m), 0};
    BroadcastToChildControls(FForm, font);
  }
  if (IsMDIChild()) {
    adaptControls();
    PassOn(Message);
    AttachScrollHandler();
    if (Zoomed()) RepaintMDIMainFrame(true);
    return;
  }
  // The desktop's own transitions would show the platform's frame: they are off while the frame is skinned.
  SetDwmTransitions(h, NonClientSkinned());
  FFormState &= ~fsSnapshot;
  if (BorderForm) BorderForm->ExBorderShowing = false;
  // A flight that ended with the form hidden leaves nothing to play when it shows again.
  if (dynamic_cast<TacMinTimer*>(FormTimer)) {
    delete FormTimer;
    FormTimer = nullptr;
  }
  if (PreviewRequested &&
      (!forms::Application || !forms::Application->MainForm() || forms::Application->MainForm() == FForm))
    NotifySkinEditor(h);
  InitMenus();
  adaptControls();
  fAnimating = ShowAnimationApplies(this);
  const std::uint8_t alpha = FForm->AlphaBlend() ? FForm->AlphaBlendValue() : 255;
  if (fAnimating) {
    // The window comes up invisible and its controls keep still until the animation has shown the whole form.
    FCommonData->SetUpdating(true);
    FInAnimation = true;
    if (SetWindowLayered(h, true, 0)) {
      if (!BorderForm) CalcRgnRects();
      if (!Zoomed()) UpdateFormRgn(false, false);
      RgnChanging = false;
    }
    SetChildrenRedraw(FForm, false);
  } else {
    FCommonData->SetUpdating(false);
  }
  CheckBorder(this);
  FFormState |= fsShowingChange;
  PassOn(Message);
  FFormState &= ~fsShowingChange;
  if (!win::IsWindow(h)) return;
  AttachScrollHandler();
  if (fAnimating) {
    SetChildrenRedraw(FForm, true);
    SetWindowLayered(h, false, 0);
    fAnimating = false;
    FCommonData->SetUpdating(false);
    const TacFormShow* show = SkinManager()->AnimEffects()->FormShow();
    AnimShowForm(this, show->Time(), alpha != 255 ? FForm->AlphaBlendValue() : alpha, show->Mode());
    if (!BorderForm) {
      UpdateFormRgn(false, false);
      RgnChanging = false;
    }
  } else {
    // Held while the window took a size the form had not heard of (see NCActivate): the frame is painted too.
    const bool held = FCommonData->FUpdating;
    FCommonData->SetUpdating(false);
    // The children are not told to paint here: the whole window with its children is invalidated below (and again
    // by the region the first frame paint sets), and the form's own paint tells the children that waited for it to
    // paint (PaintClientArea). A paint here would be painted over at once: each child paints once for the first
    // frame.
    if (BorderForm) RgnChanged = true;
    win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ALLCHILDREN | (held ? win::RDW_FRAME : 0));
  }
  LastClientRect = TRect{0, 0, FForm->ClientWidth(), FForm->ClientHeight()};
}

void TsSkinProvider::VisibilityMessage(forms::TMessage& Message) {
  if (Message.WParam == 1) {
    if (MayRescale(this)) SkinManager()->UpdateScale(FForm, 96);
    return;
  }
  // The form goes while its skin data is no longer skinned (it is being destroyed, say): the picture taken last
  // stands in for it until the hide animation takes over.
  TsSkinManager* m = SkinManager();
  if (!NonClientSkinned() || (forms::Application && forms::Application->Terminated()) || !FForm->HandleAllocated() ||
      !m || !m->IsActive() || Iconic() || (FFormState & fsSnapshot) || !HideAnimationApplies() ||
      !FCommonData->FCacheBmp)
    return;
  TakeHideSnapshot(true);
}

void TsSkinProvider::MDIChildCreating() {
  forms::TCustomForm* frame = forms::Application ? forms::Application->MainForm() : nullptr;
  if (!MainMDIProvider && frame && frame->FormStyle() == forms::TFormStyle::fsMDIForm && frame->HandleAllocated())
    SkinNewFormWindow(frame->Handle());
  frame = MainMDIProvider ? MainMDIProvider->Form() : frame;
  forms::TCustomForm* active = frame ? frame->ActiveMDIChild() : nullptr;
  if (active && active != FForm && active->HandleAllocated() && win::IsZoomed(active->Handle())) MDIRestoreGuard = true;
}

}  // namespace skin
