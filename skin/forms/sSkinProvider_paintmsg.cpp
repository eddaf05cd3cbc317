// Activation, painting and text messages of a skinned form: the caption follows the form's activity, the frame and
// the client area are painted from the form image, and changes of caption text, icon, enabling and the main menu
// mark the image for rebuilding.
#include "platform/forms/forms.h"
#include "platform/win/winuser.h"
#include "skin/controls/acPopupController.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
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

}  // namespace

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
          if (SystemMenu) SystemMenu->UpdateItems(false);
          if (!NonClientSkinned()) FCommonData->FUpdating = false;
          if (FForm->BorderStyle() == forms::TFormBorderStyle::bsNone) RefreshChildControls(FForm);
        }
      }
      UpdateGluedForms(this);
      return;
    case win::WM_ACTIVATEAPP:
      PassOn(Message);
      if (Message.WParam && forms::Application && forms::Application->MainForm() == FForm &&
          FForm->WindowState() == forms::TWindowState::wsMinimized && !win::IsIconic(FForm->Handle())) {
        FForm->SetWindowState(forms::TWindowState::wsNormal);
        win::RedrawWindow(FForm->Handle(), nullptr, nullptr,
                          win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW | win::RDW_FRAME);
      }
      return;
    case win::WM_NCPAINT: NCPaint(Message); return;
    case win::WM_PAINT:
      if (!DrawClientArea || (FFormState & fsRestoring)) {
        PassOn(Message);
        return;
      }
      if (FForm->ControlState().Contains(forms::TControlStateFlag::csPaintCopy)) return;
      if (Showing(FForm)) {
        PaintFormClient(Message);
        Message.Result = 0;
      } else {
        PassOn(Message);
      }
      if (!NonClientSkinned() && FForm->Menu()) ProcessMessage(win::WM_NCPAINT);
      return;
    case win::WM_ERASEBKGND: EraseBackground(Message); return;
    case win::WM_PRINT: PrintWindow(Message); return;
    case win::WM_SETTEXT:
      if (!FForm->HandleAllocated() || !win::IsWindowVisible(FForm->Handle()) ||
          FForm->FormState().Contains(forms::TFormStateFlag::fsCreating) || !NonClientSkinned()) {
        PassOn(Message);
        return;
      }
      // The blurred caption masks were made for the old text.
      if (FGlow1) FGlow1->Free();
      if (FGlow2) FGlow2->Free();
      FGlow1 = FGlow2 = nullptr;
      FGlowText.clear();
      FCommonData->BGChanged = true;
      // The platform repaints the caption through WM_NCPAINT only, which paints from the rebuilt image.
      PassOn(Message);
      ProcessMessage(win::WM_NCPAINT);
      if (BorderForm)
        if (auto& f = ProviderServices().UpdateExBorders) f(this, true, 255);
      return;
    case win::WM_SETICON:
      PassOn(Message);
      if (Message.LParam == 0 || WindowAnimationActive || !Showing(FForm) || (this->ComponentState() & rtl::csLoading)) return;
      RepaintFormFrame();
      return;
    case win::WM_SETREDRAW:
      RedrawMessage(Message);
      PassOn(Message);
      return;
    case forms::CM_ENABLEDCHANGED:
      PassOn(Message);
      if (!NonClientSkinned()) return;
      if (DisabledBlendValue < 255 || DisabledBlured) {
        if (FForm->Enabled())
          FFormState &= ~fsDisabledCover;
        else
          FFormState |= fsDisabledCover;
        UpdateDisabledCover(this);
      }
      FCommonData->BGChanged = true;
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
        if (FForm->Menu() && FForm->Menu()->BiDiMode() == forms::TBiDiMode::bdLeftToRight) FCommonData->BGChanged = true;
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
    return;
  }
  const win::HWND h = FForm->Handle();
  if (!SystemMenu) PrepareForm();
  FFormState |= fsInNCActivate;
  const bool active = Message.WParam != 0;
  const bool changed = active != FormActive;
  if (!(FFormState & fsBlendMoving)) {
    if (changed) {
      FormActive = active;
      FCommonData->BGChanged = true;
    }
    if (!FormActive && HasOpenPopup(FForm)) FormActive = true;
  }
  if (changed) FCommonData->BGChanged = true;
  FCommonData->FUpdating = false;
  if (Showing(FForm) && win::IsWindowVisible(h)) {
    if (active != FormActive) FCommonData->BGChanged = true;
    if (!fAnimating && !(FFormState & fsBlendMoving)) {
      if (BorderForm)
        UpdateFormRgn(false, false);
      else if (!forms::Application || forms::Application->MainForm() != FForm)
        RgnChanged = true;
    }
    PassOn(Message);
    if (!win::IsIconic(h) && !fAnimating && (!BorderForm || MenuLineVisible()))
      win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_NOERASE | win::RDW_UPDATENOW | win::RDW_FRAME);
  } else {
    PassOn(Message);
  }
  if (!win::IsWindow(h)) return;
  if ((static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_EXSTYLE)) & win::WS_EX_LAYERED))
    ProcessMessage(win::WM_NCPAINT);
  if (FForm->ControlState().Contains(forms::TControlStateFlag::csCreating)) {
    // The activation bit must not outlive the message even when the form is still being built.
    FFormState &= ~fsInNCActivate;
    return;
  }
  if ((FormHasBorder(this) || FForm->Parent()) && !(FFormState & fsBlendMoving) && active != FormActive) {
    FormActive = active || HasOpenPopup(FForm);
    FLinesCount = -1;
  }
  FFormState &= ~fsInNCActivate;
  win::RECT r{};
  win::GetWindowRect(h, &r);
  if (r.right - r.left == FForm->Width() || r.bottom - r.top == FForm->Height()) {
    ProcessMessage(win::WM_NCPAINT);
    if (BorderForm)
      if (auto& f = ProviderServices().UpdateExBorders) f(this, true, 255);
  }
  InitMenus();
}

void TsSkinProvider::NCPaint(forms::TMessage& Message) {
  if (!SystemMenu) PrepareForm();
  const bool skinned = NonClientSkinned();
  if (skinned && (FCommonData->CtrlSkinState & (0x400 | ACS_LOCKED)) &&
      (FFormState & (fsSnapshot | fsShowingChange)))
    return;
  if (CheckUpdating(FCommonData)) {
    if (!skinned) PassOn(Message);
    return;
  }
  if (!skinned) {
    PassOn(Message);
    return;
  }
  if (fAnimating || !Showing(FForm) || (this->ComponentState() & rtl::csLoading) ||
      FForm->ControlState().Contains(forms::TControlStateFlag::csDestroyingHandle) || !SystemMenu)
    return;
  const win::HWND h = FForm->Handle();
  if (win::IsIconic(h)) {
    FCommonData->BGChanged = true;
  } else {
    // Until the window has the form's size the image would be built for the wrong one.
    win::RECT r{};
    win::GetWindowRect(h, &r);
    if (r.right - r.left != FForm->Width() || r.bottom - r.top != FForm->Height()) return;
  }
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
      win::BitBlt(dc, 0, 0, FForm->Width(), FForm->Height(), image->Canvas()->Handle(), OffsetX(), OffsetY(), win::SRCCOPY);
    Message.Result = 1;
    return;
  }
  forms::TCustomForm* child = FForm->FormStyle() == forms::TFormStyle::fsMDIForm ? FForm->ActiveMDIChild() : nullptr;
  if (child && child->WindowState() == forms::TWindowState::wsMaximized) {
    PaintFormBackground(dc);
  } else if (dc && image && !FCommonData->BGChanged) {
    const int W = FForm->ClientWidth(), H = FForm->ClientHeight();
    CopyCacheExcludingChildWnds(h, FCommonData, TRect{OffsetX(), OffsetY(), OffsetX() + W, OffsetY() + H},
                                TRect{0, 0, W, H}, dc, false);
    RefreshChildControls(FForm);
  }
  Message.Result = 1;
}

void TsSkinProvider::PrintWindow(forms::TMessage& Message) {
  if ((this->ComponentState() & rtl::csLoading) || FForm->FormState().Contains(forms::TFormStateFlag::fsCreating) ||
      (FForm->ComponentState() & rtl::csDestroying))
    return;
  InitMenus();
  const win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
  if (Message.LParam & win::PRF_ERASEBKGND) {
    ProcessMessage(win::WM_ERASEBKGND, Message.WParam, Message.LParam);
    return;
  }
  if (!dc) return;
  FCommonData->PrintDC = dc;
  FCommonData->FUpdating = false;
  if (!FCommonData->FCacheBmp || FCommonData->FCacheBmp->Width() == 0) FCommonData->BGChanged = true;
  if (NonClientSkinned()) {
    if (FCommonData->BGChanged) PaintAll();
    PaintNonClientFromCache(dc);
  }
  const int saved = win::SaveDC(dc);
  win::POINT old{};
  win::SetWindowOrgEx(dc, -OffsetX(), -OffsetY(), &old);
  win::IntersectClipRect(dc, 0, 0, FForm->ClientWidth(), FForm->ClientHeight());
  PaintClientArea(dc, TRect{0, 0, FForm->ClientWidth(), FForm->ClientHeight()}, false);
  win::RestoreDC(dc, saved);
  FCommonData->PrintDC = nullptr;
}

}  // namespace skin
