// Activation, painting and text messages of a skinned form: the caption follows the form's activity, the frame and
// the client area are painted from the form image, and changes of caption text, icon, enabling and the main menu
// mark the image for rebuilding.
#include "platform/forms/forms.h"
#include "platform/win/flagsets.h"
#include "platform/win/winuser.h"
#include "skin/controls/acPopupController.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acCtrlAdapter.h"
#include "skin/forms/acDials.h"
#include "skin/forms/acDwm.h"
#include "skin/forms/acMDIForm.h"
#include "skin/forms/acMinTimer.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace {

// A drop-down form opened from Form is still open: the form keeps its active caption while it shows.
bool HasOpenPopup(forms::TCustomForm* Form) {
  if (!PopupController) return false;
  for (TacFormHandler* f : PopupController->FormHandlers)
    if (f && f->ParentForm == Form && f->PopupForm && f->PopupCtrl && f->PopupForm->Visible()) return true;
  return false;
}

bool Showing(forms::TCustomForm* Form) { return Form->HandleAllocated() && Form->Showing(); }

void UpdateBorder(TsSkinProvider* p, bool Repaint) {
  if (p->BorderForm)
    if (auto& f = ProviderServices().UpdateExBorders) f(p, Repaint, 255);
}

// The command with parameter 1 to every control on the form, at any depth.
void CommandToAllControls(forms::TWinControl* Parent, int Code) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    forms::TControl* c = Parent->Controls(i);
    SendMessageToControl(c, SM_ALPHACMD, AlphaCmdWParam(Code, 1), 0);
    if (auto* w = dynamic_cast<forms::TWinControl*>(c)) CommandToAllControls(w, Code);
  }
}

// The platform keeps a minimised main form off the screen while another form of a taskbar-owning application
// activates: that form's drawing must not be held back for it.
bool MainFormHidden(forms::TCustomForm* Form) {
  forms::TApplication* a = forms::Application;
  forms::TCustomForm* main = a ? a->MainForm() : nullptr;
  return a && a->MainFormOnTaskBar() && main && main != Form && main->HandleAllocated() &&
         win::IsIconic(main->Handle());
}

// Dialogs whose handler let their window go leave the list; the providers of forms (no dialog handler) stay.
void PurgeDialogList() {
  if (!ForeignProviderList) return;
  for (int i = ForeignProviderList->Count() - 1; i >= 0; --i) {
    auto* p = static_cast<TacProvider*>(ForeignProviderList->Items(i));
    if (!p || !p->ListSW || !p->ListSW->Destroyed) continue;
    ForeignProviderList->Delete(i);
    p->Free();
  }
}

}  // namespace

void TsSkinProvider::RefreshFrame() {
  FCommonData->SetBGChanged(true);
  if (BorderForm) {
    UpdateBorder(this, true);
    return;
  }
  if (!FForm || !FForm->HandleAllocated()) return;
  UpdateFormRgn(true, false);
  win::RedrawWindow(FForm->Handle(), nullptr, nullptr, win::rdwRedrawAll);
}

void TsSkinProvider::PaintMessage(forms::TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_NCACTIVATE: NCActivate(Message); return;
    case win::WM_ACTIVATE:
      PassOn(Message);
      if (!Showing(FForm)) return;
      AttachScrollHandler();
      if (!FForm->FormState().Contains(forms::TFormStateFlag::fsCreating)) {
        FLinesCount = -1;
        if ((Message.WParam & 0xFFFF) == win::WA_ACTIVE) {
          // Menus changed while the form was inactive are painted by the skin again.
          HookFormMenus(true);
          if (SystemMenu) SystemMenu->UpdateItems(false);
          if (!NonClientSkinned()) FCommonData->SetUpdating(false);
          if (FForm->BorderStyle() == forms::TFormBorderStyle::bsNone || HeaderHasStates()) RefreshChildControls(FForm);
        }
      }
      UpdateGluedForms(this);
      return;
    case win::WM_ACTIVATEAPP: {
      PassOn(Message);
      TsSkinManager* m = SkinManager();
      if (!Message.WParam || !m || !m->AnimEffects()->Minimizing()->Active() || (FFormState & fsMinimizing)) return;
      if (BorderForm && !(FFormState & fsDisabledCover)) {
        // Another application may have covered the border window while the form stayed above it.
        UpdateBorder(this, false);
        return;
      }
      auto* t = dynamic_cast<TacMinTimer*>(FormTimer);
      if (forms::Application && forms::Application->MainForm() == FForm && !(t && t->Minimized) &&
          FForm->WindowState() == forms::TWindowState::wsMinimized && !win::IsIconic(FForm->Handle())) {
        FForm->SetWindowState(forms::TWindowState::wsNormal);
        win::RedrawWindow(FForm->Handle(), nullptr, nullptr, win::rdwRedrawAll);
      }
      return;
    }
    case win::WM_NCPAINT: NCPaint(Message); return;
    case win::WM_PAINT:
      if (!DrawClientArea || (FFormState & fsRestoring)) {
        PassOn(Message);
        return;
      }
      if (FForm->ControlState().Contains(forms::TControlStateFlag::csPaintCopy)) return;
      // A border window lost on the way (a flight, a hide) comes back with the form's next paint, once the form is
      // seen: a hidden or minimised form shows no border window, and one made for it would stand alone on the
      // screen.
      if (BorderForm && !FInAnimation && win::IsWindowVisible(FForm->Handle()) && !Iconic() &&
          (!BorderForm->AForm || !BorderForm->AForm->HandleAllocated() ||
           !win::IsWindowVisible(BorderForm->AForm->Handle())))
        UpdateBorder(this, false);
      if (Showing(FForm)) {
        // The client painter paints the graphic children too, those of an MDI frame included.
        PaintFormClient(Message);
        Message.Result = 0;
        MDIRestoreGuard = false;
      } else {
        PassOn(Message);
      }
      if (!NonClientSkinned() && FForm->Menu()) ProcessMessage(win::WM_NCPAINT);
      return;
    case win::WM_ERASEBKGND: EraseBackground(Message); return;
    case win::WM_PRINT: PrintWindow(Message); return;
    case win::WM_SETTEXT:
      if (!FForm->HandleAllocated() || FForm->FormState().Contains(forms::TFormStateFlag::fsCreating) ||
          !NonClientSkinned()) {
        PassOn(Message);
        return;
      }
      // The blurred caption masks and the form's image were made for the old text. A title set while the window
      // is still hidden (a window that names its device as it opens) is drawn into the image the window shows
      // with: the image made before for its opening is stale too.
      if (FGlow1) FGlow1->Free();
      if (FGlow2) FGlow2->Free();
      FGlow1 = FGlow2 = nullptr;
      FGlowText.clear();
      FCommonData->SetBGChanged(true);
      // A maximised MDI child stands on its frame's menu line, whose image is made again with it.
      if (IsMDIChild() && Zoomed() && MainMDIProvider && MainMDIProvider != this && MainMDIProvider->SkinData())
        MainMDIProvider->SkinData()->SetBGChanged(true);
      PassOn(Message);
      if (!win::IsWindowVisible(FForm->Handle())) return;
      // The platform repaints the caption through WM_NCPAINT only, which paints from the rebuilt image.
      ProcessMessage(win::WM_NCPAINT);
      if (BorderForm)
        if (auto& f = ProviderServices().UpdateExBorders) f(this, true, 255);
      return;
    case win::WM_SETICON:
      // Passed on without WM_SETREDRAW 0 and 1 around it, with or without composition: they would only keep the
      // platform from drawing its own caption with the new icon, and it draws none here (it marks the frame for
      // the next WM_NCPAINT, which paints the skinned caption).
      PassOn(Message);
      if (Message.LParam == 0 || WindowAnimationActive || !Showing(FForm) || (this->ComponentState() & rtl::csLoading))
        return;
      RepaintFormFrame();
      return;
    case win::WM_SETREDRAW:
      RedrawMessage(Message);
      PassOn(Message);
      return;
    case forms::CM_ENABLEDCHANGED:
      PassOn(Message);
      if (!NonClientSkinned()) return;
      // The border window takes the mouse in the frame: a disabled form must not be moved or sized through it.
      if (BorderForm && BorderForm->AForm && BorderForm->AForm->HandleAllocated())
        win::EnableWindow(BorderForm->AForm->Handle(), FForm->Enabled() ? win::TRUE : win::FALSE);
      if (DisabledBlendValue < 255 || DisabledBlured) {
        if (FForm->Enabled())
          FFormState &= ~fsDisabledCover;
        else
          FFormState |= fsDisabledCover;
        UpdateDisabledCover(this);
      }
      FCommonData->SetBGChanged(true);
      ProcessMessage(win::WM_NCPAINT);
      if (BorderForm)
        if (auto& f = ProviderServices().UpdateExBorders) f(this, true, 255);
      return;
    case win::WM_SYSCOLORCHANGE:
      PassOn(Message);
      UpdateMenu();
      return;
    case forms::CM_MENUCHANGED:
      if (!FForm->FormState().Contains(forms::TFormStateFlag::fsCreating) && FForm->Visible() && !FInAnimation &&
          !(FCommonData->CtrlSkinState & ACS_LOCKED)) {
        FLinesCount = -1;
        MenuChanged = true;
        if (FForm->Menu() && FForm->Menu()->BiDiMode() == forms::TBiDiMode::bdLeftToRight)
          FCommonData->SetBGChanged(true);
      }
      PassOn(Message);
      return;
    default: PassOn(Message); return;
  }
}

void TsSkinProvider::RedrawMessage(forms::TMessage& Message) {
  if (Message.WParam == 1) {
    if (LockCount > 0) --LockCount;
  } else {
    ++LockCount;
  }
}

void TsSkinProvider::NCActivate(forms::TMessage& Message) {
  // The restore animation paints the form itself: not even the platform's caption may show meanwhile.
  if (FFormState & fsRestoring) return;
  ClearGlows(false);
  if ((this->ComponentState() & rtl::csDestroying) || !NonClientSkinned() || !FForm->HandleAllocated()) {
    PassOn(Message);
    PurgeDialogList();
    return;
  }
  const win::HWND h = FForm->Handle();
  // A header drawn in two states: the controls on it take their background from the header's new state.
  if (Showing(FForm) && HeaderHasStates()) {
    CommandToAllControls(FForm, skcSetUpdating);
    CommandToAllControls(FForm, skcSetBGChanged);
  }
  if (!SystemMenu) PrepareForm();
  FFormState |= fsInNCActivate;
  const bool active = Message.WParam != 0;
  const bool changed = active != FormActive;
  if (!(FFormState & fsBlendMoving)) {
    if (changed) {
      FormActive = active;
      FCommonData->SetBGChanged(true);
    }
    if (!FormActive && HasOpenPopup(FForm)) FormActive = true;
  }
  if (!FormActive && ShowAction == TShowAction::saMaximize) {
    ShowAction = TShowAction::saIgnore;
  } else if (ShowAction == TShowAction::saMaximize) {
    // A form being shown maximised paints once it has its place; the border window draws its own picture.
    FCommonData->SetUpdating(!BorderForm);
  } else {
    if (changed && LookFollowsActivity()) FCommonData->SetBGChanged(true);
    // Activated in the middle of a show that gives the window a size the form has not heard of yet (shown
    // maximised, the size follows the activation): painted now, the form would be laid out at its old size only
    // to be painted again at the new one. It paints once the show is done.
    FCommonData->SetUpdating((FFormState & fsShowingChange) && !FForm->Parent() && SizeUntold());
  }
  if (Showing(FForm) && win::IsWindowVisible(h)) {
    // Deliberate: no caption cover is put up: the platform paints a caption only in WM_NCPAINT, which paints the
    // skinned one.
    if (active != FormActive) FCommonData->SetBGChanged(true);
    const bool composition = IsDwmCompositionEnabled();
    // With composition the platform's caption would be seen for a moment: the border window's picture is put
    // over it, or the form draws nothing until the skinned caption is painted.
    bool redrawHeld = false;
    if (composition) {
      if (BorderForm && FCommonData->FCacheBmp && GetLinesCount() > 0) {
        if (!BorderForm->AForm) BorderForm->CreateNewForm();
        if (BorderForm->AForm && BorderForm->AForm->HandleAllocated()) {
          const win::HWND bw = BorderForm->AForm->Handle();
          win::SetWindowRgn(bw, BorderForm->MakeRgn(0, 0), win::FALSE);
          ShowBitmapOnLayeredWindow(bw, FCommonData->FCacheBmp, FForm->AlphaBlend() ? FForm->AlphaBlendValue() : 255);
          win::SetWindowPos(bw, win::HWND_TOP, 0, 0, 0, 0, win::swpZOrderOnly);
        }
      } else if (!BorderForm && !InAero && !MainFormHidden(FForm)) {
        win::SendMessageW(h, win::WM_SETREDRAW, 0, 0);
        redrawHeld = true;
      }
    }
    // A run-time provider's form keeps still while an animation runs, and has its client drawn again afterwards.
    const bool runTimeHeld = !composition && fAnimating && RTInit;
    if (runTimeHeld) win::SendMessageW(h, win::WM_SETREDRAW, 0, 0);
    if (!composition && !fAnimating && !(FFormState & fsBlendMoving)) {
      if (BorderForm)
        UpdateFormRgn(false, false);
      else if (!forms::Application || forms::Application->MainForm() != FForm)
        RgnChanged = true;
    }
    PassOn(Message);
    if (redrawHeld && win::IsWindow(h)) {
      // Drawing is given back also to a form minimised meanwhile, which would otherwise never paint again.
      win::SendMessageW(h, win::WM_SETREDRAW, 1, 0);
      if (!win::IsIconic(h))
        win::RedrawWindow(h, nullptr, nullptr,
                          win::RDW_INVALIDATE | win::RDW_NOERASE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
    }
    if (win::IsWindow(h) && !win::IsIconic(h) && !fAnimating) {
      if (composition)
        ProcessMessage(win::WM_NCPAINT);
      else if (!BorderForm || MenuLineVisible())
        win::RedrawWindow(h, nullptr, nullptr, win::rdwPaintFrameNowNoErase);
    }
    if (runTimeHeld && win::IsWindow(h)) win::SendMessageW(h, win::WM_SETREDRAW, 1, 0);
    if (!composition && RTInit && win::IsWindow(h) && !win::IsIconic(h))
      win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_NOERASE | win::RDW_ALLCHILDREN);
  } else {
    PassOn(Message);
  }
  if (!win::IsWindow(h)) return;
  // The main form's menu line shows the active child's icon and buttons.
  if (TsSkinProvider* mp = MainMDIProvider; mp && mp != this && IsMDIChild() && win::IsWindowVisible(h) &&
                                            Showing(FForm) && mp->FForm && mp->FForm->HandleAllocated()) {
    mp->SkinData()->SetBGChanged(true);
    mp->FLinesCount = -1;
    if (mp->MDIForm) mp->MDIForm->UpdateMDIIconItem();
    win::SendMessageW(mp->FForm->Handle(), win::WM_NCPAINT, 0, 0);
    if (const win::HWND client = mp->FForm->ClientHandle()) win::SendMessageW(client, win::WM_NCPAINT, 0, 0);
  }
  if ((static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_EXSTYLE)) & win::WS_EX_LAYERED) && !FormTimer)
    ProcessMessage(win::WM_NCPAINT);
  if (FForm->ControlState().Contains(forms::TControlStateFlag::csCreating)) {
    // The activation bit must not outlive the message even when the form is still being built.
    FFormState &= ~fsInNCActivate;
    PurgeDialogList();
    return;
  }
  if ((FormHasBorder(this) || FForm->Parent()) && !(FFormState & fsBlendMoving)) {
    if (MDIButtonsShown()) {
      // The maximised child's caption is this frame's menu line: the frame shows active while it or that child is.
      forms::TCustomForm* child = FForm->ActiveMDIChild();
      if (active || (child && child->Active())) {
        FormActive = true;
        FLinesCount = -1;
      }
    } else if (active != FormActive) {
      FormActive = active || HasOpenPopup(FForm);
      FLinesCount = -1;
    }
  }
  FFormState &= ~fsInNCActivate;
  win::RECT r{};
  win::GetWindowRect(h, &r);
  if ((!FormTimer || !FormTimer->Enabled()) &&
      (r.right - r.left == FForm->Width() || r.bottom - r.top == FForm->Height())) {
    ProcessMessage(win::WM_NCPAINT);
    if (BorderForm) {
      TsSkinManager* m = SkinManager();
      auto* t = dynamic_cast<TacMinTimer*>(FormTimer);
      if (!Zoomed()) {
        if (!FormTimer || (t && t->StepCount > 1)) UpdateBorder(this, true);
      } else if (m && m->Options()->NativeBordersMaximized()) {
        // A maximised form keeps the platform's frame: the border window goes.
        if (auto& f = ProviderServices().FreeExBorders) f(this);
        UpdateFormRgn(true, false);
      } else {
        UpdateBorder(this, true);
      }
    }
  }
  InitMenus();
  if (!Adapter && FCommonData->Skinned() && !(this->ComponentState() & rtl::csDesigning)) AdaptFormControls(this);
  PurgeDialogList();
}

void TsSkinProvider::NCPaint(forms::TMessage& Message) {
  if (!SystemMenu) PrepareForm();
  const bool skinned = NonClientSkinned();
  if (skinned && (FCommonData->CtrlSkinState & (0x400 | ACS_LOCKED)) &&
      ((FFormState & (fsSnapshot | fsShowingChange)) ||
       (MenuLineVisible() && FForm->Menu() && !FForm->Menu()->WindowHandle())))
    return;
  if (CheckUpdating(FCommonData)) {
    if (!skinned) PassOn(Message);
    return;
  }
  // While a show, hide or skin-change animation shows its picture, an MDI child's frame is the platform's to paint.
  if (!skinned || (WindowAnimationActive && IsMDIChild())) {
    PassOn(Message);
    return;
  }
  if (fAnimating || !Showing(FForm) || (this->ComponentState() & rtl::csLoading) ||
      FForm->ControlState().Contains(forms::TControlStateFlag::csDestroyingHandle) || !SystemMenu)
    return;
  const win::HWND h = FForm->Handle();
  if (win::IsIconic(h)) {
    FCommonData->SetBGChanged(true);
  } else {
    // Until the window has the form's size the image would be built for the wrong one.
    win::RECT r{};
    win::GetWindowRect(h, &r);
    if (r.right - r.left != FForm->Width() || r.bottom - r.top != FForm->Height()) return;
  }
  if (!Adapter && !(this->ComponentState() & rtl::csDesigning)) AdaptFormControls(this);
  if (!FCommonData->FCacheBmp)
    if (auto& f = ProviderServices().CheckExBorders) f(this);
  PaintNonClient();
  Message.Result = 0;
}

void TsSkinProvider::EraseBackground(forms::TMessage& Message) {
  const win::HWND h = FForm->Handle();
  if (!win::IsWindowVisible(h) || !DrawClientArea) {
    PassOn(Message);
    return;
  }
  if ((FCommonData->CtrlSkinState & 0x800) || FCommonData->FUpdating) return;
  const win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
  forms::TBitmap* image = FCommonData->FCacheBmp;
  if (FForm->ControlState().Contains(forms::TControlStateFlag::csPaintCopy) ||
      Message.WParam == static_cast<win::WPARAM>(Message.LParam)) {
    if (dc && image && !FCommonData->BGChanged)
      win::BitBlt(dc, 0, 0, FForm->Width(), FForm->Height(), image->Canvas()->Handle(), OffsetX(), OffsetY(),
                  win::SRCCOPY);
    Message.Result = 1;
    return;
  }
  forms::TCustomForm* child = FForm->FormStyle() == forms::TFormStyle::fsMDIForm ? FForm->ActiveMDIChild() : nullptr;
  if (child && child->WindowState() == forms::TWindowState::wsMaximized) {
    PaintFormBackground(dc);
    MDIRestoreGuard = false;
  } else if (dc && image && !FCommonData->BGChanged && !FCommonData->EraseDeferred()) {
    EraseClientFromCache(dc);
  }
  Message.Result = 1;
}

void TsSkinProvider::EraseClientFromCache(win::HDC DC) {
  const int W = FForm->ClientWidth(), H = FForm->ClientHeight();
  CopyCacheExcludingChildWnds(FForm->Handle(), FCommonData, TRect{OffsetX(), OffsetY(), OffsetX() + W, OffsetY() + H},
                              TRect{0, 0, W, H}, DC, false);
  RefreshChildControls(FForm);
}

void TsSkinProvider::PrintWindow(forms::TMessage& Message) {
  if ((this->ComponentState() & rtl::csLoading) || FForm->FormState().Contains(forms::TFormStateFlag::fsCreating) ||
      (FForm->ComponentState() & rtl::csDestroying))
    return;
  // The picture is asked for an animation of the form's own: the desktop's transitions must not play as well.
  if (FForm->HandleAllocated()) SetDwmTransitions(FForm->Handle(), true);
  if (HiddenBehindMaximisedChild()) return;
  InitMenus();
  const win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
  if (Message.LParam & win::PRF_ERASEBKGND) {
    ProcessMessage(win::WM_ERASEBKGND, Message.WParam, Message.LParam);
    return;
  }
  if (!dc) return;
  FCommonData->PrintDC = dc;
  FCommonData->SetUpdating(false);
  if (!FCommonData->FCacheBmp || FCommonData->FCacheBmp->Width() == 0) FCommonData->SetBGChanged(true);
  // Painting code of the form that draws on its canvas during the print lands in the printed picture.
  forms::TCanvas* canvas = FForm->OnPaint ? FForm->Canvas() : nullptr;
  win::HDC ownCanvasDC = nullptr;
  if (canvas) {
    canvas->Lock();
    ownCanvasDC = canvas->Handle();
    canvas->SetHandle(dc);
  }
  const bool mdiFrame = FForm->FormStyle() == forms::TFormStyle::fsMDIForm;
  const int cw = FForm->ClientWidth(), ch = FForm->ClientHeight();
  if (BorderForm) {
    // The image holds frame and client as the border window shows them.
    if (FCommonData->BGChanged) PaintAll();
    if (forms::TBitmap* image = FCommonData->FCacheBmp)
      win::BitBlt(dc, 0, 0, image->Width(), image->Height(), image->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    const int saved = win::SaveDC(dc);
    win::SetWindowOrgEx(dc, -OffsetX(), -OffsetY(), nullptr);
    win::IntersectClipRect(dc, 0, 0, cw, ch);
    if (!mdiFrame && (FForm->Visible() || (FFormState & fsSnapshot)))
      PaintGraphicChildren(dc, FForm, false, TPoint{0, 0});
    win::RestoreDC(dc, saved);
  } else {
    if (NonClientSkinned()) {
      const bool thickFrame =
          (static_cast<win::DWORD>(win::GetWindowLongW(FForm->Handle(), win::GWL_STYLE)) & win::WS_THICKFRAME) != 0;
      if (!FormHasBorder(this) && !FForm->Parent() && thickFrame) {
        // A sizeable form without a border style shows only the sizing strips of the skin around its client.
        if (FCommonData->BGChanged) PaintAll();
        if (forms::TBitmap* image = FCommonData->FCacheBmp) {
          const win::HDC src = image->Canvas()->Handle();
          const int t = FForm->BorderWidth() + 3, w = FForm->Width(), hgt = FForm->Height();
          const int iw = image->Width(), ih = image->Height();
          win::BitBlt(dc, 0, 0, w, t, src, 0, 0, win::SRCCOPY);
          win::BitBlt(dc, 0, t, t, ih - t, src, 0, t, win::SRCCOPY);
          win::BitBlt(dc, 0, hgt - t, w, t, src, 0, ih - t, win::SRCCOPY);
          win::BitBlt(dc, w - t, 0, t, hgt, src, iw - t, 0, win::SRCCOPY);
        }
      } else {
        if (FCommonData->BGChanged) PaintAll();
        PaintNonClientFromCache(dc);
      }
    }
    const int saved = win::SaveDC(dc);
    win::SetWindowOrgEx(dc, -OffsetX(), -OffsetY(), nullptr);
    win::IntersectClipRect(dc, 0, 0, cw, ch);
    PaintClientArea(dc, TRect{0, 0, cw, ch}, false);
    win::RestoreDC(dc, saved);
  }
  // The children of an MDI frame lie in its client window, which prints them.
  if (mdiFrame && FForm->ClientHandle())
    win::SendMessageW(FForm->ClientHandle(), win::WM_PRINT, Message.WParam, Message.LParam);
  FCommonData->PrintDC = nullptr;
  if (canvas) {
    canvas->SetHandle(ownCanvasDC);
    canvas->Unlock();
  }
}

}  // namespace skin
