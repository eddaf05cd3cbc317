#include "skin/forms/acMinTimer.h"

#include <algorithm>
#include <cmath>

#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/win/flagsets.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acDwm.h"
#include "skin/forms/acFades.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/acgpUtils.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

constexpr unsigned kFlightInterval = 6;

TsSkinManager* ManagerOf(TsSkinProvider* p) {
  TsSkinManager* m = p ? p->SkinManager() : nullptr;
  return m ? m : DefaultManager();
}

int MinimizingTime(TsSkinProvider* p) {
  TsSkinManager* m = ManagerOf(p);
  return m ? m->AnimEffects()->Minimizing()->Time() : 0;
}

}  // namespace

TRect GetTaskbarButtonRect(win::HWND Form) {
  win::HWND main =
      forms::Application && forms::Application->MainForm() && forms::Application->MainForm()->HandleAllocated()
          ? forms::Application->MainForm()->Handle()
          : nullptr;
  for (win::HWND h : {Form, main}) {
    win::RECT r{};
    if (h && win::GetTaskbarButtonGeometry(h, &r) && r.right > r.left && r.bottom > r.top) return r;
  }
  return TRect{};
}

TRect GetTaskbarTarget(const TRect& From, win::HWND Form, unsigned& TBPosition) {
  // The panel tells where the form's own button is. (The platform's rule of skipping the button while the desktop
  // composes does not apply: panels here publish it either way.)
  if (const TRect button = GetTaskbarButtonRect(Form); button.right > button.left) return button;
  TRect T{};
  if (win::HWND tray = FindTaskbarWindow()) {
    // The shell's own button list is not read from its process: the target is the middle of the panel.
    win::GetWindowRect(tray, &T);
    if (T.top != 0)
      TBPosition = (T.left >= -4 && T.left <= 0) ? 8 : 4;
    else if (T.left != 0)
      TBPosition = 4;
    else
      TBPosition = (T.right - T.left > T.bottom - T.top) ? 2 : 1;
  } else {
    // Desktops here have no panel window to ask. The window manager reserves the panel's strip of the monitor
    // outside the work area, so the flight aims at that strip, or at the work area's bottom edge when none is
    // reserved.
    win::MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!win::GetMonitorInfoW(win::MonitorFromWindow(Form, win::MONITOR_DEFAULTTONEAREST), &mi)) return TRect{};
    const TRect M = mi.rcMonitor, W = mi.rcWork;
    if (W.bottom < M.bottom) {
      T = {W.left, W.bottom, W.right, M.bottom};
      TBPosition = 8;
    } else if (W.top > M.top) {
      T = {W.left, M.top, W.right, W.top};
      TBPosition = 2;
    } else if (W.left > M.left) {
      T = {M.left, W.top, W.left, W.bottom};
      TBPosition = 1;
    } else if (W.right < M.right) {
      T = {W.right, W.top, M.right, W.bottom};
      TBPosition = 4;
    } else {
      T = {W.left, W.bottom, W.right, W.bottom};
      TBPosition = 8;
    }
  }
  const int w = From.right - From.left, h = From.bottom - From.top;
  const int cx = T.left + (T.right - T.left) / 2, cy = T.top + (T.bottom - T.top) / 2;
  return TRect{cx - w / 2 + w / 8, cy - h / 2 + h / 8, cx + w / 2 - w / 8, cy + h / 2 - h / 8};
}

// ---- The timer ---------------------------------------------------------------------------------------------------
TacMinTimer::TacMinTimer(rtl::TComponent* AOwner) : TacThreadedTimer(AOwner) {}

// The provider frees the timer itself, at a moment of its own choosing: the component owner is left empty.
TacMinTimer::TacMinTimer(rtl::TComponent* AOwner, bool ChangeEvent) : TacThreadedTimer(nullptr, ChangeEvent) {
  FOwner = AOwner;
  InitMinimize();
  SavedImage = NewBitmap32(0, 0);
}

TacMinTimer::~TacMinTimer() {
  SetEnabled(false);
  if (AlphaFormWasCreated) delete AnimForm;
  AnimForm = nullptr;
  delete SavedImage;
  delete AlphaBmp;
  SavedImage = AlphaBmp = nullptr;
}

std::uint8_t TacMinTimer::GetMaxAlpha() {
  forms::TCustomForm* f = sp ? sp->Form() : nullptr;
  const std::uint8_t B = f && f->AlphaBlend() ? f->AlphaBlendValue() : 255;
  if (!IsDwmCompositionEnabled()) return B;
  return MinimizingTime(sp) > 12 && !Minimized ? static_cast<std::uint8_t>(B / 4) : B;
}

void TacMinTimer::InitMinimize() {
  SetInterval(kFlightInterval);
  if (auto* p = dynamic_cast<TsSkinProvider*>(FOwner)) {
    sp = p;
    BorderForm = p->BorderForm;
  }
  StepCount = std::max(1, MinimizingTime(sp) / static_cast<int>(FInterval));
  AlphaOrigin = GetMaxAlpha();
  if (!FormHandle && sp && sp->Form() && sp->Form()->HandleAllocated()) FormHandle = sp->Form()->Handle();
  CurrentAlpha = GetMaxAlpha();
  TacGlowForm* border = BorderWindowOf(BorderForm);
  if (border && !border->HandleAllocated()) border = nullptr;
  if (!(CurrentAlpha <= 0 && Minimized)) {
    win::GetWindowRect(border ? border->Handle() : FormHandle, &RectFrom);
    RectTo = GetTaskbarTarget(RectFrom, FormHandle, TBPosition);
    XTo = RectTo.left;
    YTo = RectTo.top;
    XFrom = (RectTo.left + RectFrom.left) / 2;
    YFrom = (RectTo.top + RectFrom.top) / 2;
    DeltaX = static_cast<double>(XTo - XFrom) / StepCount;
    DeltaY = static_cast<double>(YTo - YFrom) / StepCount;
    DeltaW = static_cast<double>((RectFrom.right - RectFrom.left) - (RectTo.right - RectTo.left)) / (2.0 * StepCount);
    DeltaH = static_cast<double>((RectFrom.bottom - RectFrom.top) - (RectTo.bottom - RectTo.top)) / (2.0 * StepCount);
    AlphaTo = 0;
    CurLeft = XFrom;
    CurTop = YFrom;
    CurRight = XFrom + (RectTo.right - RectTo.left);
    CurBottom = YFrom + (RectTo.bottom - RectTo.top);
  } else {
    CurLeft = RectTo.left;
    CurTop = RectTo.top;
    CurRight = RectTo.right;
    CurBottom = RectTo.bottom;
  }
  BlendStep = static_cast<double>(GetMaxAlpha() - AlphaTo) / std::max(1, StepCount - 1);
  const int w = std::max(0, static_cast<int>(RectFrom.right - RectFrom.left));
  const int h = std::max(0, static_cast<int>(RectFrom.bottom - RectFrom.top));
  if (AlphaBmp)
    AlphaBmp->SetSize(w, h);
  else
    AlphaBmp = NewBitmap32(w, h);
  if (AlphaFormWasCreated) delete AnimForm;
  AnimForm = nullptr;
  AlphaFormWasCreated = false;
  if (border) {
    AnimForm = border;  // the border window flies with the whole form on it
  } else if (FormHandle) {
    AnimForm = CreateSnapshotForm(FormHandle, sp);
    if (AnimForm && AnimForm->HandleAllocated()) win::SetWindowRgn(AnimForm->Handle(), nullptr, win::FALSE);
    AlphaFormWasCreated = AnimForm != nullptr;
  }
}

void TacMinTimer::InitRestore() {
  SetInterval(kFlightInterval);
  CurLeft = RectFrom.left + (RectTo.left - RectFrom.left) / 4;
  CurTop = RectFrom.top + std::max((RectTo.top - RectFrom.top) / 4, 80);
  CurRight = CurLeft + (RectFrom.right - RectFrom.left);
  CurBottom = CurTop + (RectFrom.bottom - RectFrom.top);
  CurrentAlpha = 1.0;
  const double n = MinimizingTime(sp) / static_cast<int>(FInterval) + 1;
  // A flight that starts where it ends has nothing to divide: its factor stays 1 and it is there at once.
  DelPosX = std::max(1.0, std::pow(std::fabs(CurLeft - RectFrom.left), 1.0 / n));
  DelPosY = std::max(1.0, std::pow(std::fabs(CurTop - RectFrom.top), 1.0 / n));
  BlendDel = std::pow(255.0, 1.0 / n);
  if (!AlphaBmp) AlphaBmp = NewBitmap32(0, 0);
  if (SavedImage) {
    AlphaBmp->SetSize(SavedImage->Width(), SavedImage->Height());
    win::BitBlt(AlphaBmp->Canvas()->Handle(), 0, 0, SavedImage->Width(), SavedImage->Height(),
                SavedImage->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  }
}

void TacMinTimer::TimeHandler() {
  if (InHandler) return;
  InHandler = true;
  rtl::ScopeExit handled([this] { InHandler = false; });
  const std::uint32_t state = sp ? sp->FFormState : 0;
  if (Minimized && (state & fsMinimizing))
    Minimized = false;
  else if (!Minimized && (state & fsRestoring))
    Minimized = true;
  if (!AnimForm) {
    SetEnabled(false);
    return;
  }
  if (AnimForm->ComponentState() & rtl::csDestroying) return;
  AnimForm->HandleNeeded();
  if (!AnimForm->HandleAllocated()) {
    SetEnabled(false);
    return;
  }
  // The border window stays where the flight puts it.
  if (BorderForm && AnimForm == BorderForm->AForm) BorderForm->ExBorderShowing = true;
  if (!(Minimized ? FlyBack() : FlyOut())) return;
  ShowFrame();
}

bool TacMinTimer::FlyOut() {
  FillColorRect(AlphaBmp, TRect{0, 0, AlphaBmp->Width(), AlphaBmp->Height()}, 0, 0);
  CurLeft += DeltaX + DeltaW;
  CurRight += DeltaX - DeltaW;
  CurTop += DeltaY + DeltaH;
  CurBottom += DeltaY - DeltaH;
  CurrentAlpha = std::max(CurrentAlpha - BlendStep, 0.0);
  if (CurrentAlpha <= 0) {
    EndFlightOut();
    return false;
  }
  const int w = std::max(static_cast<int>(CurRight - CurLeft), 0),
            h = std::max(static_cast<int>(CurBottom - CurTop), 0);
  if (w > 0 && h > 0 && SavedImage && SavedImage->Width() > 0 && SavedImage->Height() > 0)
    StretchAlphaBitmap(AlphaBmp, SavedImage, TRect{0, 0, w, h}, TRect{0, 0, SavedImage->Width(), SavedImage->Height()});
  return true;
}

void TacMinTimer::EndFlightOut() {
  SetEnabled(false);
  if (sp) {
    sp->fAnimating = false;
    sp->SetHotHitCode(0, false);
    sp->SetFormState(static_cast<int>(sp->FFormState & ~fsMinimizing));
  }
  if (win::IsWindow(FormHandle)) RemoveLayeredStyle(FormHandle);
  if (BorderForm && AnimForm == BorderForm->AForm) {
    // The border window is made again for the form when it comes back. (Minimised windows keep their place here
    // rather than going off the screen, so no border window is put up for the minimised form.)
    BorderForm->FreeForm();
    AnimForm = nullptr;
    // The main form stands for the application on the taskbar: it takes the activation the minimised form gave up.
    if (forms::Application && forms::Application->MainFormOnTaskBar())
      if (forms::TCustomForm* main = forms::Application->MainForm(); main && main->HandleAllocated())
        win::SetActiveWindow(main->Handle());
    BorderForm->ExBorderShowing = false;
    if (!win::IsIconic(FormHandle)) BorderForm->UpdateExBordersPos(true, 255);
  } else {
    ShowBitmapOnLayeredWindow(AnimForm->Handle(), AlphaBmp, 0);
    win::ShowWindow(AnimForm->Handle(), win::SW_HIDE);
    if (sp) sp->ProcessMessage(win::WM_NCPAINT);
  }
  Minimized = true;
}

bool TacMinTimer::FlyBack() {
  // The platform is still restoring the window.
  if (sp && (sp->FFormState & fsRestoringState)) return false;
  CurLeft = RectFrom.left - (RectFrom.left - CurLeft) / DelPosX;
  CurTop = RectFrom.top - (RectFrom.top - CurTop) / DelPosY;
  CurRight = CurLeft + (RectFrom.right - RectFrom.left);
  CurBottom = CurTop + (RectFrom.bottom - RectFrom.top);
  CurrentAlpha = 255 - (255 - CurrentAlpha) / BlendDel;
  if (CurrentAlpha >= GetMaxAlpha() - 5 && std::fabs(CurLeft - RectFrom.left) <= 1 &&
      std::fabs(CurTop - RectFrom.top) <= 1) {
    EndFlightBack();
    return false;
  }
  return true;
}

void TacMinTimer::EndFlightBack() {
  SetEnabled(false);
  win::HWND anim = AnimForm->Handle();
  const TPoint at{static_cast<int>(std::lround(CurLeft)), static_cast<int>(std::lround(CurTop))};
  // Without composition a border object first puts its region back; the opacity is the same either way (without
  // composition GetMaxAlpha is the form's own).
  if (BorderForm && !IsDwmCompositionEnabled()) BorderForm->CheckResetRgn();
  ShowBitmapOnLayeredWindow(anim, SavedImage, GetMaxAlpha(), &at);
  forms::TCustomForm* form = sp ? sp->Form() : nullptr;
  if (win::IsIconic(FormHandle)) {
    const bool was = IsMinAnimateOn();
    SetMinAnimate(false);
    win::ShowWindow(FormHandle, win::IsZoomed(FormHandle) ? win::SW_SHOWMAXIMIZED : win::SW_SHOWNOACTIVATE);
    SetMinAnimate(was);
  }
  win::SetWindowPos(anim, win::HWND_TOP, 0, 0, 0, 0, win::swpShowInPlace);
  const bool disabledCover = sp && (sp->FFormState & fsDisabledCover);
  if (disabledCover) {
    win::ShowWindow(anim, win::SW_SHOWNA);
    rtl::clock::Sleep(50);
  }
  const bool alphaBlend = form && form->AlphaBlend();
  if (alphaBlend) {
    win::SetLayeredWindowAttributes(FormHandle, 0, form->AlphaBlendValue(), win::LWA_ALPHA);
  } else {
    ShowBitmapOnLayeredWindow(anim, SavedImage, 255);
    if (sp) sp->UpdateFormRgn(false, false);
  }
  const bool onBorder = BorderForm && sp && BorderForm == sp->BorderForm && AnimForm == BorderForm->AForm;
  if (sp) {
    sp->fAnimating = false;
    sp->SetFormState(static_cast<int>(sp->FFormState & ~fsRestoring));
    if (onBorder && sp->ExtBordersAllowed(false)) BorderForm->ExBorderShowing = false;
    if (form && form->Menu() && !sp->BorderForm && IsDwmCompositionEnabled()) sp->SkinData()->SetBGChanged(true);
  }
  win::RedrawWindow(FormHandle, nullptr, nullptr, win::rdwRedrawAll);
  if (alphaBlend)
    win::SetLayeredWindowAttributes(FormHandle, 0, form->AlphaBlendValue(), win::LWA_ALPHA);
  else
    RemoveLayeredStyle(FormHandle);
  Minimized = false;
  if (win::IsWindowEnabled(FormHandle) && win::IsWindowVisible(FormHandle)) {
    // An MDI frame's active child shows itself active again; otherwise the form takes the activation and focus.
    forms::TCustomForm* child =
        form && form->FormStyle() == forms::TFormStyle::fsMDIForm ? form->ActiveMDIChild() : nullptr;
    if (TsSkinProvider* cp = child ? GetFormProvider(child) : nullptr) {
      cp->FormActive = true;
      cp->RepaintFormFrame();
    } else {
      win::SetActiveWindow(FormHandle);
      win::SetFocus(FormHandle);
    }
  }
  win::SetWindowPos(anim, FormHandle, 0, 0, 0, 0, win::swpZOrderOnly);
  if (AlphaFormWasCreated) delete AnimForm;
  AnimForm = nullptr;
  AlphaFormWasCreated = false;
  if (onBorder) {
    // The border window flew back: it becomes the form's frame again, or goes where extended borders no longer
    // apply. It goes through FreeExBorders, not by the provider merely forgetting it: forgotten, the border object
    // and its window would stay on the screen with no owner left to free them.
    if (BorderForm->ExBorderShowing) {
      BorderForm->ExBorderShowing = false;
      if (auto& f = ProviderServices().FreeExBorders) f(sp);
    } else {
      BorderForm->UpdateExBordersPos(true, 255);
    }
  } else if (sp && sp->ExtBordersAllowed(false)) {
    // A border window dropped for the flight (or by the restore) comes back.
    if (auto& f = ProviderServices().CheckExBorders) f(sp);
  }
  if (disabledCover) UpdateDisabledCover(sp);
  if (forms::Application && forms::Application->OnRestore) forms::Application->OnRestore(forms::Application);
}

void TacMinTimer::ShowFrame() {
  const TPoint at{static_cast<int>(std::lround(CurLeft)), static_cast<int>(std::lround(CurTop))};
  const auto alpha = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(CurrentAlpha)), 0, 255));
  ShowBitmapOnLayeredWindow(AnimForm->Handle(), AlphaBmp, alpha, &at);
  // Under the panel, so that the flight passes below it.
  win::HWND tray = FindTaskbarWindow();
  win::SetWindowPos(AnimForm->Handle(), tray ? tray : win::HWND_TOP, 0, 0, 0, 0, win::swpShowOverlay);
}

}  // namespace skin
