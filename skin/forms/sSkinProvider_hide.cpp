// The hide and close animation of a skinned form: the picture of the form taken while it is still on the screen,
// the window that shows it while the real window disappears, and the hand-over of both to the hide animation.
// A picture that no animation takes over is taken down when the window change that hid the form ends, so nothing
// stays on the screen where a hidden form was.
#include "platform/forms/forms.h"
#include "platform/win/flagsets.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acDwm.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/acntTypes.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

forms::TBitmap* CopyOf(forms::TBitmap* Src) {
  forms::TBitmap* b = NewBitmap32(Src->Width(), Src->Height());
  win::BitBlt(b->Canvas()->Handle(), 0, 0, Src->Width(), Src->Height(), Src->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  return b;
}

bool Terminating() { return forms::Application && forms::Application->Terminated(); }

}  // namespace

bool TsSkinProvider::HideAnimationApplies() {
  TsSkinManager* m = SkinManager();
  if (!m || !AllowAnimation || !NonClientSkinned() || FForm->Parent() || IsMDIChild()) return false;
  if (m->ShowState == TShowAction::saMinimize) return false;
  // A hide of no frames would only put a picture up and take it down again.
  TacFormHide* hide = m->AnimEffects()->FormHide();
  return hide->Active() && hide->Time() / 12 > 0 && m->Effects()->AllowAnimation();
}

void TsSkinProvider::TakeHideSnapshot(bool MakeCover) {
  if (!FForm->HandleAllocated()) return;
  FFormState |= fsSnapshot;
  if (forms::TBitmap* image = MakeFormImage(this, true)) FCommonData->FCacheBmp = image;
  forms::TBitmap* image = FCommonData->FCacheBmp;
  if (BorderForm) {
    if (!image || !BorderForm->AForm || !BorderForm->AForm->HandleAllocated()) return;
    const win::HWND bw = BorderForm->AForm->Handle();
    BorderForm->ExBorderShowing = true;
    win::SetWindowRgn(bw, BorderForm->MakeRgn(), win::FALSE);
    ShowBitmapOnLayeredWindow(bw, image, FForm->AlphaBlend() ? FForm->AlphaBlendValue() : 255);
    win::SetWindowPos(bw, win::HWND_TOP, 0, 0, 0, 0, win::swpShowOverlay);
  } else if (MakeCover) {
    FreeHideCover();
    CoverForm = CreateSnapshotForm(FForm->Handle(), this);
  }
}

void TsSkinProvider::FreeHideCover() {
  if (!CoverForm) return;
  TacHideTimer* t = HideTimer();
  if (!t || t->Form != CoverForm) CoverForm->Free();
  CoverForm = nullptr;
}

TacGlowForm* TsSkinProvider::TakeHideCover(forms::TBitmap*& Image) {
  Image = nullptr;
  if (CoverForm && CoverForm->AlphaBmp) {
    TacGlowForm* cover = CoverForm;
    CoverForm = nullptr;
    Image = CopyOf(cover->AlphaBmp);
    return cover;
  }
  // The border window already shows the picture at its place: it leaves the border object and plays the hide.
  if (BorderForm && BorderForm->ExBorderShowing && BorderForm->AForm && FCommonData->FCacheBmp) {
    TacGlowForm* cover = BorderForm->AForm;
    BorderForm->AForm = nullptr;
    cover->WindowProc = BorderForm->OldBorderProc;
    Image = CopyOf(FCommonData->FCacheBmp);
    return cover;
  }
  return nullptr;
}

TacGlowForm* TsSkinProvider::EnsureExBorderWindow(forms::TPoint& Pos) {
  if (!BorderForm || !NonClientSkinned()) return nullptr;
  if (!BorderForm->AForm) BorderForm->CreateNewForm();
  if (!BorderForm->AForm) return nullptr;
  Pos = {FForm->Left() - BorderForm->OffsetX(), FForm->Top() - BorderForm->OffsetY()};
  return BorderForm->AForm;
}

forms::TBitmap* TsSkinProvider::ExBorderImage() {
  FCommonData->SetBGChanged(true);
  if (!PaintAll()) return nullptr;
  forms::TBitmap* image = MakeFormImage(this, false);
  if (!image) return nullptr;
  const TRect c = GetClientRectInWindow(FForm->Handle());
  const int x = OffsetX(), y = OffsetY();
  FillAlphaRect(image, TRect{x, y, x + c.right - c.left, y + c.bottom - c.top}, 255);
  return image;
}

void TsSkinProvider::RestoreExBorderRegion() {
  if (BorderForm && BorderForm->AForm && BorderForm->AForm->HandleAllocated())
    win::SetWindowRgn(BorderForm->AForm->Handle(), BorderForm->MakeRgn(), win::FALSE);
}

forms::TBitmap* TsSkinProvider::TakeOldImage() {
  forms::TBitmap* image = CoverBmp;
  CoverBmp = nullptr;
  if (!image && FCommonData->FCacheBmp) image = CopyOf(FCommonData->FCacheBmp);
  return image;
}

bool TsSkinProvider::HideWindowChanged(forms::TMessage& Message) {
  const auto* wp = reinterpret_cast<const win::WINDOWPOS*>(Message.LParam);
  TsSkinManager* m = SkinManager();
  if (!wp || !(wp->flags & win::SWP_HIDEWINDOW) || !m) return false;
  const win::HWND h = FForm->Handle();
  if (!SkipAnimation && FCommonData->FCacheBmp && !Iconic()) {
    const bool mainForm = forms::Application && forms::Application->MainForm() == FForm;
    if (m->ShowState == TShowAction::saMinimize && mainForm) {
      if (m->AnimEffects()->Minimizing()->Active()) {
        PassOn(Message);
        fAnimating = false;
        EndHideWindowChange();
        return true;
      }
    } else if (!m->ManagerState.Contains(TacManagerStateValue::msScaleChanging) && HideAnimationApplies()) {
      const bool composition = IsDwmCompositionEnabled();
      if (composition) SetLayeredAlpha(h, 1);
      PassOn(Message);
      SkipAnimation = true;
      AnimHideForm(this);
      // A translucent form stays layered at its own opacity, which the hide has put back.
      if (!Terminating() && composition && win::IsWindow(h) && !FForm->AlphaBlend()) RemoveLayeredStyle(h);
      SkipAnimation = false;
      EndHideWindowChange();
      return true;
    }
  }
  PassOn(Message);
  EndHideWindowChange();
  return true;
}

void TsSkinProvider::EndHideWindowChange() {
  FreeHideCover();
  // A border window still showing the picture of a form that is gone now goes with it.
  if (BorderForm && BorderForm->ExBorderShowing && BorderForm->AForm && FForm->HandleAllocated() &&
      !win::IsWindowVisible(FForm->Handle()))
    if (auto& f = ProviderServices().FreeExBorders) f(this);
}

}  // namespace skin
