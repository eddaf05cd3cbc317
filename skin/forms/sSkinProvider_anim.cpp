#include "skin/forms/sSkinProvider_anim.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/win/flagsets.h"
#include "platform/win/winuser.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acCtrlAdapter.h"
#include "skin/forms/acDwm.h"
#include "skin/forms/acMinTimer.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/acgpUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace {

constexpr std::uint32_t kRescaling = 0x1000000;  // CtrlSkinState bit while an animated rescale runs
constexpr win::UINT kNoSizeMoveZ =
    win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOREDRAW | win::SWP_NOACTIVATE;

std::uint32_t ExStyle(win::HWND h) { return static_cast<std::uint32_t>(win::GetWindowLongW(h, win::GWL_EXSTYLE)); }

TsSkinManager* ManagerOf(TsSkinProvider* p) {
  TsSkinManager* m = p->SkinManager();
  return m ? m : DefaultManager();
}

void UpdateBorder(TsSkinProvider* p, bool Repaint, std::uint8_t Alpha) {
  if (p->BorderForm)
    if (auto& f = ProviderServices().UpdateExBorders) f(p, Repaint, Alpha);
}

// The border window goes where the form is restored from maximised with native borders.
void FreeBorder(TsSkinProvider* p) {
  if (p->BorderForm)
    if (auto& f = ProviderServices().FreeExBorders) f(p);
}

// The window whose taskbar entry stands for the form.
win::HWND TaskbarOwner(forms::TCustomForm* Form) {
  forms::TApplication* app = forms::Application;
  if (!app || app->MainFormOnTaskBar() || app->MainForm() != Form) return Form->Handle();
  return app->Handle();
}

bool FormVisible(forms::TCustomForm* f) { return f && f->HandleAllocated() && win::IsWindowVisible(f->Handle()); }

TRect WindowRect(win::HWND h) {
  TRect r{};
  win::GetWindowRect(h, &r);
  return r;
}

// Copies Src over Dst everywhere except Hole.
void CopyAround(forms::TBitmap* Dst, forms::TBitmap* Src, const TRect& Hole) {
  const int w = std::min(Dst->Width(), Src->Width()), h = std::min(Dst->Height(), Src->Height());
  const TRect parts[] = {{0, 0, w, Hole.top},
                         {0, Hole.bottom, w, h},
                         {0, Hole.top, Hole.left, Hole.bottom},
                         {Hole.right, Hole.top, w, Hole.bottom}};
  for (const TRect& r : parts)
    if (r.right > r.left && r.bottom > r.top)
      win::BitBlt(Dst->Canvas()->Handle(), r.left, r.top, r.right - r.left, r.bottom - r.top, Src->Canvas()->Handle(),
                  r.left, r.top, win::SRCCOPY);
}

bool endingBlend = false;  // EndBlendOnMoving runs
std::vector<TacFormsCouple> couples;

void RemoveSlavePairs(forms::TCustomForm* Slave) {
  std::erase_if(couples, [Slave](const TacFormsCouple& c) { return c.Slave == Slave; });
}

}  // namespace

void SetLayeredAlpha(win::HWND Wnd, std::uint8_t Alpha) {
  const std::uint32_t ex = ExStyle(Wnd);
  if (!(ex & win::WS_EX_LAYERED))
    win::SetWindowLongW(Wnd, win::GWL_EXSTYLE, static_cast<win::LONG>(ex | win::WS_EX_LAYERED));
  win::SetLayeredWindowAttributes(Wnd, 0x1FFFFFFF, Alpha, win::LWA_ALPHA);
}

void RemoveLayeredStyle(win::HWND Wnd) {
  const std::uint32_t ex = ExStyle(Wnd);
  if (ex & win::WS_EX_LAYERED)
    win::SetWindowLongW(Wnd, win::GWL_EXSTYLE, static_cast<win::LONG>(ex & ~win::WS_EX_LAYERED));
}

// ---- Pictures of a form ----------------------------------------------------------------------------------------
TacGlowForm* CreateSnapshotForm(win::HWND Handle, TsSkinProvider* Provider) {
  if (!win::IsWindow(Handle)) return nullptr;
  const TRect r = WindowRect(Handle);
  const int w = r.right - r.left, h = r.bottom - r.top;
  auto* f = new TacGlowForm;
  f->SetBounds(r.left, r.top, w, h);
  f->HandleNeeded();
  f->AlphaBmp = NewBitmap32(w, h);
  const win::HDC dc = win::GetWindowDC(Handle);
  win::BitBlt(f->AlphaBmp->Canvas()->Handle(), 0, 0, w, h, dc, 0, 0, win::SRCCOPY);
  win::ReleaseDC(Handle, dc);
  FillAlphaRect(f->AlphaBmp, TRect{0, 0, w, h}, 255);
  TsCommonData* data = Provider ? static_cast<TsCommonData*>(Provider->SkinData())
                                : reinterpret_cast<TsCommonData*>(SendSkinCommand(Handle, skcGetSkinData, 0));
  if (Provider && Provider->UWPActive()) {
    const TRect c = Provider->UWPClientRect();
    FillColorAround(f->AlphaBmp, TRect{0, 0, w, h}, c, 0, 0);
  } else if (data && data->SkinManager() && data->SkinIndex >= 0) {
    TacSkinData* sd = data->CommonSkinData();
    win::HRGN rgn = MakeCornersRegion(data->SkinIndex, f->AlphaBmp, sd);
    const int title = data->SkinManager()->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssFormTitle)];
    if (rgn && title >= 0 &&
        (static_cast<std::uint32_t>(win::GetWindowLongW(Handle, win::GWL_STYLE)) & win::WS_CAPTION) == win::WS_CAPTION)
      if (win::HRGN t = MakeCornersRegion(title, f->AlphaBmp, sd)) {
        win::CombineRgn(rgn, rgn, t, win::RGN_OR);
        win::DeleteObject(t);
      }
    if (rgn) win::SetWindowRgn(f->Handle(), rgn, win::FALSE);
  }
  ShowBitmapOnLayeredWindow(f->Handle(), f->AlphaBmp, 255);
  win::SetWindowPos(f->Handle(), TopMostHandle(), r.left, r.top, 0, 0, win::swpShowOverlayAt);
  return f;
}

forms::TBitmap* MakeFormImage(TsSkinProvider* Provider, bool FreeCache) {
  TsScrollWndData* data = Provider ? Provider->SkinData() : nullptr;
  forms::TBitmap* cache = data ? data->FCacheBmp : nullptr;
  if (!cache) return nullptr;
  if (Provider->Adapter) Provider->Adapter->AdaptHeld();
  // The form image holds the frame and the client background; the controls are painted over it where the client
  // area lies in the image.
  forms::TBitmap* image = NewBitmap32(cache->Width(), cache->Height());
  image->Canvas()->Lock();
  const win::HDC dc = image->Canvas()->Handle();
  win::BitBlt(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  const TPoint client{Provider->OffsetX(), Provider->OffsetY()};
  PaintGraphicChildren(dc, Provider->Form(), false, client);
  const int saved = win::SaveDC(dc);
  win::SetWindowOrgEx(dc, -client.x, -client.y, nullptr);
  PaintChildWindowsToBitmap(Provider->Form(), image);
  win::RestoreDC(dc, saved);
  image->Canvas()->Unlock();
  if (!Provider->BorderForm)
    FillAlphaRect(
        image, Provider->UWPActive() ? Provider->UWPClientRect() : TRect{0, 0, image->Width(), image->Height()}, 255);
  if (FreeCache) {
    cache->Free();
    data->FCacheBmp = nullptr;
  }
  return image;
}

// ---- Minimise and restore -----------------------------------------------------------------------------------------
bool StartMinimizeAnimation(TsSkinProvider* Provider) {
  // Without composition the layered picture would show black where the form turns transparent.
  if (!IsDwmCompositionEnabled()) return false;
  forms::TCustomForm* form = Provider->Form();
  const win::HWND h = form->Handle();
  TsSkinManager* m = ManagerOf(Provider);
  bool animated = false;
  if (m && m->AnimEffects()->Minimizing()->Active() && m->Effects()->AllowAnimation()) {
    Provider->KillAnimations();
    if (Provider->FFormState & fsMinimizing) return true;
    Provider->SetFormState(static_cast<int>(Provider->FFormState | fsMinimizing));
    Provider->fAnimating = true;
    auto* timer = dynamic_cast<TacMinTimer*>(Provider->FormTimer);
    if (!timer) {
      delete Provider->FormTimer;
      Provider->FormTimer = timer = new TacMinTimer(Provider, true);
    } else if (!(Provider->FFormState & fsRestoring)) {
      timer->InitMinimize();
    }
    Provider->SetFormState(static_cast<int>(Provider->FFormState & ~fsRestoring));
    // A flight back broken off half-way keeps the picture it already has.
    TacBorderForm* border = Provider->BorderForm;
    if (timer->CurrentAlpha >= timer->AlphaOrigin && border) {
      // The border window itself flies: it shows the whole form, its frame drawn active around the client area
      // with the controls in it.
      UpdateBorder(Provider, false, 255);
      if (forms::TBitmap* image = MakeFormImage(Provider, false)) {
        delete timer->SavedImage;
        timer->SavedImage = image;
      }
      Provider->FormActive = true;
      Provider->SkinData()->SetBGChanged(true);
      Provider->PaintAll();
      if (forms::TBitmap* cache = Provider->SkinData()->FCacheBmp) {
        const TRect c = GetClientRectInWindow(h);
        const int x = Provider->OffsetX(), y = Provider->OffsetY();
        CopyAround(timer->SavedImage, cache, TRect{x, y, x + c.right - c.left, y + c.bottom - c.top});
      }
      border->ExBorderShowing = true;
      if (border->AForm && border->AForm->HandleAllocated()) {
        const win::HWND bw = border->AForm->Handle();
        win::SetWindowPos(bw, TopMostHandle(), 0, 0, 0, 0, win::swpRestackQuietly);
        win::SetWindowRgn(bw, nullptr, win::FALSE);
      }
    } else if (timer->CurrentAlpha >= timer->AlphaOrigin) {
      if (forms::TBitmap* image = MakeFormImage(Provider, false)) {
        delete timer->SavedImage;
        timer->SavedImage = image;
      }
      if (!Provider->FormActive && timer->SavedImage) {
        Provider->FormActive = true;
        Provider->SkinData()->SetBGChanged(true);
        Provider->PaintAll();
        if (forms::TBitmap* cache = Provider->SkinData()->FCacheBmp)
          CopyAround(timer->SavedImage, cache, GetClientRectInWindow(h));
        if (!Provider->UWPActive())
          FillAlphaRect(timer->SavedImage, TRect{0, 0, timer->SavedImage->Width(), Provider->CaptionHeight(true)}, 255);
      }
    }
    if (Provider->LayerForm && Provider->LayerForm->HandleAllocated() &&
        win::IsWindowVisible(Provider->LayerForm->Handle()))
      win::ShowWindow(Provider->LayerForm->Handle(), win::SW_HIDE);
    SetLayeredAlpha(h, 0);
    if (timer->StepCount > 1)
      timer->SetEnabled(true);
    else
      timer->TimeHandler();  // one step: the flight is over at once, the picture does not stay on the screen
    animated = true;
  }
  const win::HWND owner = TaskbarOwner(form);
  if (m) m->SetIconicBitmapMode(owner, true);
  InvalidateIconicBitmaps(owner);
  return animated;
}

bool StartRestoreAnimation(TsSkinProvider* Provider) {
  auto* timer = dynamic_cast<TacMinTimer*>(Provider->FormTimer);
  TsSkinManager* m = ManagerOf(Provider);
  if (timer && m && m->AnimEffects()->Minimizing()->Active() && m->Effects()->AllowAnimation() &&
      !(Provider->FFormState & fsRestoring)) {
    forms::TCustomForm* form = Provider->Form();
    Provider->SetFormState(static_cast<int>((Provider->FFormState & ~fsMinimizing) | fsRestoring));
    if (m->Options()->NativeBordersMaximized() && Provider->MaxRestore) FreeBorder(Provider);
    Provider->fAnimating = true;
    m->ShowState = TShowAction::saRestore;
    Provider->FormActive = true;
    timer->InitRestore();
    // The border window comes back at the start (made anew when none is left) and carries the flight, behind the
    // still transparent form; at the landing it is the form's frame again.
    if (!Provider->BorderForm && Provider->ExtBordersAllowed(false) &&
        form->BorderStyle() != forms::TFormBorderStyle::bsNone) {
      Provider->BorderForm = new TacBorderForm(Provider);
      Provider->BorderForm->SkinData = Provider->SkinData();
      Provider->RgnChanged = true;
    }
    if (TacBorderForm* border = Provider->BorderForm) {
      border->ExBorderShowing = true;
      if (!border->AForm) border->CreateNewForm();
      border->AForm->HandleNeeded();
      if (timer->AlphaFormWasCreated) delete timer->AnimForm;
      timer->AlphaFormWasCreated = false;
      const win::HWND bw = border->AForm->Handle();
      const TPoint at{static_cast<int>(timer->CurLeft), static_cast<int>(timer->CurTop)};
      ShowBitmapOnLayeredWindow(bw, timer->AlphaBmp, 0, &at);
      timer->BorderForm = border;
      timer->AnimForm = border->AForm;
      win::SetWindowPos(bw, form->Handle(), 0, 0, 0, 0, win::swpShowInPlace);
    }
    // Without its picture window the flight could not show anything, and the form would stay transparent.
    if ((Provider->BorderForm || IsDwmCompositionEnabled()) && timer->AnimForm) {
      SetLayeredAlpha(form->Handle(), 0);
      timer->SetEnabled(true);
    } else {
      Provider->fAnimating = false;
      Provider->SetFormState(static_cast<int>(Provider->FFormState & ~fsRestoring));
    }
    m->SetIconicBitmapMode(TaskbarOwner(form), false);
  }
  Provider->SkipAnimation = false;
  return true;
}

// ---- Translucent drag -------------------------------------------------------------------------------------------------
void TacMoveTimer::TimeHandler() {
  if (!FEnabled) return;
  // Deliberate: the last step may go below the target, and below 0 for a target near it: the opacity shown stops at 0.
  const auto alpha = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(CurrentBlendValue)), 0, 255));
  auto* p = dynamic_cast<TsSkinProvider*>(FOwner);
  if (BorderForm) {
    // The border window shows its owner's image (a form's or a dialog's), which holds the whole window while the
    // border window is dragged; the owner itself stays unseen behind it.
    TsCommonData* owner = BorderForm->SkinData;
    if (BorderForm->AForm && BorderForm->AForm->HandleAllocated() && owner && owner->FCacheBmp)
      ShowBitmapOnLayeredWindow(BorderForm->AForm->Handle(), owner->FCacheBmp, alpha);
  } else if (win::IsWindow(FormHandle)) {
    SetLayeredAlpha(FormHandle, alpha);
    SendSkinCommand(FormHandle, skcFormAlphaChanged, alpha);
  }
  if (p && p->Form())
    for (const TacFormsCouple& c : std::vector<TacFormsCouple>(couples))
      if (c.Master == p->Form())
        if (TsSkinProvider* slave = GetFormProvider(c.Slave)) SetFormAlpha(slave, alpha);
  if (CurrentBlendValue > BlendValue) CurrentBlendValue -= BlendStep;
}

void StartBlendOnMoving(TsSkinProvider* Provider, bool Drag) {
  if (Provider->FFormState & fsBlendMoving) return;
  forms::TCustomForm* form = Provider->Form();
  if (!form || !form->HandleAllocated()) return;
  UpdateGluedForms(Provider);
  TsSkinManager* m = ManagerOf(Provider);
  if (!m || !m->AnimEffects()->BlendOnMoving()->Active()) return;
  const win::HWND h = form->Handle();
  Provider->FFormState |= fsBlendMoving;
  SendSkinCommand(h, skcFormMoveStarted, 0);
  delete Provider->FormTimer;
  auto* timer = new TacMoveTimer(Provider, true);
  Provider->FormTimer = timer;
  TacBlendOnMoving* blend = m->AnimEffects()->BlendOnMoving();
  timer->CurrentBlendValue = form->AlphaBlend() ? form->AlphaBlendValue() : 255;
  timer->FormHandle = h;
  timer->BlendValue = Provider->AllowBlendOnMoving ? blend->BlendValue : 255;
  timer->BlendStep =
      blend->Time() < 13 ? 255.0 - timer->BlendValue : (255.0 - timer->BlendValue) / (blend->Time() / 12.0);
  timer->SetInterval(12);
  TacBorderForm* border = Provider->BorderForm;
  if (border && border->AForm && border->AForm->HandleAllocated()) {
    // The border window carries the whole form image and is what moves; the form waits transparent behind it and
    // is put back into it when the move ends.
    timer->BorderForm = border;
    SendSkinCommand(h, skcBorderMoveStarted, 0);
    border->UpdateExBordersPos(false, 255);
    const win::HWND bw = border->AForm->Handle();
    const TRect at = WindowRect(bw), fr = WindowRect(h);
    timer->FormOffset = TPoint{fr.left - at.left, fr.top - at.top};
    border->ExBorderShowing = true;
    win::SetWindowPos(h, bw, 0, 0, 0, 0, win::swpRestackOverlay);
    SetLayeredAlpha(h, 0);
    timer->SetEnabled(true);
    if (!Drag) return;
    border->LastTopLeft = TPoint{0, 0};  // what this drag places, not an earlier one
    win::SendMessageW(bw, win::WM_SYSCOMMAND, 0xF012, 0);
    if (!win::IsWindow(h)) return;
    border->MovRgnChanged = false;
    // A drag that took the border window above the screen's top leaves it where the drag last placed it.
    if (const TPoint last = border->LastTopLeft; last.y < 0 && border->AForm && border->AForm->HandleAllocated())
      win::SetWindowPos(border->AForm->Handle(), nullptr, last.x, last.y, 0, 0,
                        win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_NOOWNERZORDER);
  } else {
    // The form itself fades while it moves.
    if (!form->AlphaBlend()) {
      TacGlowForm* snapshot = CreateSnapshotForm(h, Provider);
      SetLayeredAlpha(h, 255);
      win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawAll);
      delete snapshot;
    }
    timer->SetEnabled(true);
    if (!Drag) return;
    win::SendMessageW(h, win::WM_SYSCOMMAND, 0xF012, 0);
    if (!win::IsWindow(h)) return;
  }
  EndBlendOnMoving(Provider, nullptr);
}

void EndBlendOnMoving(TsSkinProvider* Provider, TacGlowForm* Snapshot) {
  if (endingBlend) {
    delete Snapshot;
    return;
  }
  endingBlend = true;
  forms::TCustomForm* form = Provider->Form();
  const win::HWND h = form->Handle();
  auto* timer = dynamic_cast<TacMoveTimer*>(Provider->FormTimer);
  TacBorderForm* border = timer ? timer->BorderForm : nullptr;
  if (border && border == Provider->BorderForm && border->AForm && border->AForm->HandleAllocated()) {
    delete Snapshot;
    const win::HWND bw = border->AForm->Handle();
    const std::uint8_t alpha = form->AlphaBlend() ? form->AlphaBlendValue() : 255;
    ShowBitmapOnLayeredWindow(bw, Provider->SkinData()->FCacheBmp, alpha);
    // Back into the border window where it was when the move began (the window itself knows where it went).
    const TRect at = WindowRect(bw);
    win::SetWindowPos(h, bw, at.left + timer->FormOffset.x, at.top + timer->FormOffset.y, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOACTIVATE | win::SWP_NOOWNERZORDER | win::SWP_NOSENDCHANGING);
    timer->SetEnabled(false);
    Provider->FFormState &= ~fsBlendMoving;
    SendSkinCommand(h, skcFormChanged, 0);
    if (form->AlphaBlend()) {
      border->ExBorderShowing = false;
      border->UpdateExBordersPos(true, 255);
      SetLayeredAlpha(h, form->AlphaBlendValue());
    } else {
      RemoveLayeredStyle(h);
    }
    Provider->SkinData()->SetBGChanged(true);
    win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawAll);
    // The form's own painting settles before its position is touched and the border window shows it again.
    rtl::clock::Sleep(20);
    win::SetWindowPos(h, nullptr, 0, 0, 0, 0, kNoSizeMoveZ);
    if (IsDwmCompositionEnabled() && form->Menu()) win::SendMessageW(h, win::WM_NCPAINT, 0, 0);
    border->ExBorderShowing = false;
    border->UpdateExBordersPos(true, 255);
    MoveGluedForms(Provider, true);
    // Dropped with the mouse on the top edge of its work area, a form that can be maximised is.
    TPoint cursor{};
    win::GetCursorPos(&cursor);
    const TRect wa = GetWorkAreaAtPoint(cursor);
    if (cursor.y == wa.top && wa.right > wa.left && form->BorderStyle() == forms::TFormBorderStyle::bsSizeable &&
        form->BorderIcons().Contains(forms::TBorderIcon::biMaximize))
      form->SetWindowState(forms::TWindowState::wsMaximized);
  } else if (form->AlphaBlend()) {
    delete Snapshot;
    SetLayeredAlpha(h, form->AlphaBlendValue());
    SendSkinCommand(h, skcFormAlphaChanged, form->AlphaBlendValue());
  } else {
    TacGlowForm* cover = Snapshot ? Snapshot : CreateSnapshotForm(h, Provider);
    RemoveLayeredStyle(h);
    win::UpdateWindow(h);
    if (timer) timer->SetEnabled(false);
    win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawAll);
    delete cover;
  }
  if (Provider->FFormState & fsBlendMoving) {
    Provider->FFormState &= ~fsBlendMoving;
    SendSkinCommand(h, skcFormAlphaChanged, 255);
    SendSkinCommand(h, skcFormChanged, 0);
    UpdateBorder(Provider, true, 255);
  }
  for (const TacFormsCouple& c : std::vector<TacFormsCouple>(couples))
    if (c.Master == form)
      if (TsSkinProvider* slave = GetFormProvider(c.Slave)) SetFormAlpha(slave, 255);
  if (timer) {
    timer->CurrentBlendValue = 255;
    delete timer;
    Provider->FormTimer = nullptr;
  }
  endingBlend = false;
}

void ActivateAndDrag(TsSkinProvider* Provider) {
  if (!Provider->FormActive) {
    Provider->FormActive = true;
    Provider->SkinData()->SetBGChanged(true);
  }
  if (Provider->Form()->CanFocus()) Provider->Form()->SetFocus();
  StartBlendOnMoving(Provider, true);
}

bool BlendOnMovingWanted(TsSkinProvider* Provider) {
  TsSkinManager* m = ManagerOf(Provider);
  return m && m->AnimEffects()->BlendOnMoving()->Active() && m->AnimEffects()->BlendOnMoving()->BlendValue != 255 &&
         Provider->AllowBlendOnMoving;
}

bool DragsFullWindows() {
  win::BOOL full = win::FALSE;
  return win::SystemParametersInfoW(win::SPI_GETDRAGFULLWINDOWS, 0, &full, 0) && full;
}

void SetFormAlpha(TsSkinProvider* Provider, std::uint8_t Alpha) {
  forms::TCustomForm* form = Provider->Form();
  if (!FormVisible(form)) return;
  UpdateBorder(Provider, false, Alpha);
  if (Alpha < 255)
    SetLayeredAlpha(form->Handle(), Alpha);
  else
    RemoveLayeredStyle(form->Handle());
}

// ---- Snapping and glued forms -----------------------------------------------------------------------------------
std::optional<int> SnapOffset(int Value, int Edge, int Distance) {
  if (Value >= Edge - Distance && Value <= Edge + Distance) return Value - Edge;
  return std::nullopt;
}

TacSnap SnapToRect(TsSkinProvider* Provider, const TRect& Area, const TRect& WindowRect, int X, int Y) {
  const int B = Provider->SnapBuffer;
  TacSnap s;
  s.dx = SnapOffset(X, Area.left, B);
  if (!s.dx) s.dx = SnapOffset(X + (WindowRect.right - WindowRect.left), Area.right, B);
  s.dy = SnapOffset(Y, Area.top, B);
  if (!s.dy) s.dy = SnapOffset(Y + (WindowRect.bottom - WindowRect.top), Area.bottom, B);
  return s;
}

TRect AdjustForExtBorders(TsSkinProvider* Provider, int ExtraBorder, const TRect& Rect, bool Grow) {
  if (!Provider->BorderForm) return Rect;
  TacSkinData* sd = Provider->SkinData() ? Provider->SkinData()->CommonSkinData() : nullptr;
  if (!sd) return Rect;
  const int s = Grow ? 1 : -1, a = ExtraBorder, t = GetExtraTitleHeight(Provider->BorderForm);
  return TRect{Rect.left - s * (a + sd->ExShadowOffs), Rect.top - s * (t + sd->ExShadowOffsT),
               Rect.right + s * (a + sd->ExShadowOffsR), Rect.bottom + s * (a + sd->ExShadowOffsB)};
}

bool SnapToForm(TsSkinProvider* Provider, forms::TCustomForm* Other, const TRect& WorkArea, int X, int Y,
                TacSnap& Snap) {
  const win::HWND h = Provider->Form()->Handle();
  const int extra = GetExtraBorderWidth(Provider->BorderForm, h);
  const TRect WR = WindowRect(h);
  const TRect R = AdjustForExtBorders(Provider, extra, WindowRect(Other->Handle()), true);
  const TRect bands[] = {{WorkArea.left, R.top, R.left, R.bottom},
                         {R.left, WorkArea.top, R.right, R.top},
                         {R.right, R.top, WorkArea.right, R.bottom},
                         {R.left, R.bottom, R.right, WorkArea.bottom}};
  for (int i = 0; i < 4 && !(Snap.dx && Snap.dy); ++i) {
    const TRect band = AdjustForExtBorders(Provider, extra, bands[i], false);
    const bool sideBand = i == 0 || i == 2;
    const bool overlaps =
        sideBand ? (WR.top < band.bottom && WR.bottom > band.top) : (WR.left < band.right && WR.right > band.left);
    if (!overlaps) continue;
    const TacSnap s = SnapToRect(Provider, band, WR, X, Y);
    if (!Snap.dx) Snap.dx = s.dx;
    if (!Snap.dy) Snap.dy = s.dy;
  }
  return Snap.dx && Snap.dy;
}

void SnapPosition(TsSkinProvider* Provider, int& X, int& Y) {
  if (Provider->FFormState & fsGluedMove) return;
  forms::TCustomForm* form = Provider->Form();
  RemoveSlavePairs(form);
  const TRect WA = GetFormWorkArea(form);
  const win::HWND h = form->Handle();
  TacSnap snap;
  for (forms::TCustomForm* other : std::vector<forms::TCustomForm*>(SkinnedForms)) {
    if (other == form || !dynamic_cast<forms::TForm*>(other) || !FormVisible(other) || IsGluedSlave(Provider, other))
      continue;
    if (SnapToForm(Provider, other, WA, X, Y, snap)) break;
  }
  if (!snap.dx || !snap.dy) {
    const TRect area = AdjustForExtBorders(Provider, GetExtraBorderWidth(Provider->BorderForm, h), WA, false);
    const TacSnap s = SnapToRect(Provider, area, WindowRect(h), X, Y);
    if (!snap.dx) snap.dx = s.dx;
    if (!snap.dy) snap.dy = s.dy;
  }
  X -= snap.dx.value_or(0);
  Y -= snap.dy.value_or(0);
}

std::vector<TacFormsCouple>& FormsCouples() { return couples; }

// The pairs where the form is the master go too, not only those where it is the slave: a new form made at the
// freed master's address would otherwise carry that slave along.
void RemoveFormCouples(forms::TCustomForm* Form) {
  std::erase_if(couples, [Form](const TacFormsCouple& c) { return c.Slave == Form || c.Master == Form; });
}

void UpdateGluedForms(TsSkinProvider* Provider) {
  forms::TCustomForm* form = Provider->Form();
  if (!form || !form->HandleAllocated() || !Provider->GluedForms) return;
  const int extra = GetExtraBorderWidth(Provider->BorderForm, form->Handle());
  const TRect me = AdjustForExtBorders(Provider, extra, WindowRect(form->Handle()), true);
  for (int n = 0; n < Provider->GluedForms->Count(); ++n) {
    const String name = Provider->GluedForms->Strings(n);
    for (forms::TCustomForm* other : SkinnedForms) {
      if (other == form || !dynamic_cast<forms::TForm*>(other) || !FormVisible(other) || other->Name() != name)
        continue;
      const TRect it = AdjustForExtBorders(Provider, extra, WindowRect(other->Handle()), true);
      const bool touch = it.top == me.bottom || it.left == me.right || me.top == it.bottom || me.left == it.right;
      if (!touch) continue;
      const TPoint pos{other->Left() - form->Left(), other->Top() - form->Top()};
      auto at = std::find_if(couples.begin(), couples.end(),
                             [&](const TacFormsCouple& c) { return c.Master == form && c.Slave == other; });
      if (at != couples.end())
        at->Pos = pos;
      else
        couples.push_back(TacFormsCouple{other, form, pos});
    }
  }
}

void MoveGluedForms(TsSkinProvider* Provider, bool FromBorderWindow) {
  if (Provider->FFormState & fsGluedMove) return;
  forms::TCustomForm* form = Provider->Form();
  if (!form || !Provider->GluedForms) return;
  // A border window dragged on its own (a translucent drag) leaves the form behind until the drag ends: the slaves
  // follow where the form's frame lies in it.
  TPoint origin{form->Left(), form->Top()};
  if (TacBorderForm* b = Provider->BorderForm; FromBorderWindow && b && b->AForm && b->AForm->HandleAllocated()) {
    const TRect r = WindowRect(b->AForm->Handle());
    const TPoint o = b->FrameOffset();
    origin = TPoint{r.left + o.x, r.top + o.y};
  }
  for (int n = 0; n < Provider->GluedForms->Count(); ++n) {
    const String name = Provider->GluedForms->Strings(n);
    for (const TacFormsCouple& c : std::vector<TacFormsCouple>(couples)) {
      if (c.Master != form || c.Slave->Name() != name) continue;
      // While it is carried along the slave neither snaps (which would unglue it) nor carries its own slaves.
      const win::HWND slave = c.Slave->HandleAllocated() ? c.Slave->Handle() : nullptr;
      if (slave) win::SendMessageW(slave, SM_ALPHACMD, AlphaCmdWParam(skcSetFormMoving), 1);
      c.Slave->SetBounds(origin.x + c.Pos.x, origin.y + c.Pos.y, c.Slave->Width(), c.Slave->Height());
      if (slave) win::SendMessageW(slave, SM_ALPHACMD, AlphaCmdWParam(skcSetFormMoving), 0);
    }
  }
}

bool IsGluedSlave(TsSkinProvider* Provider, forms::TCustomForm* Form) {
  return std::any_of(couples.begin(), couples.end(),
                     [&](const TacFormsCouple& c) { return c.Master == Provider->Form() && c.Slave == Form; });
}

// ---- Disabled form ------------------------------------------------------------------------------------------------
void UpdateDisabledCover(TsSkinProvider* Provider) {
  forms::TCustomForm* form = Provider ? Provider->Form() : nullptr;
  if (!form || !form->HandleAllocated()) return;
  // An enabled form, or one that is neither dimmed nor blurred, has no cover.
  if (form->Enabled() || (Provider->DisabledBlendValue == 255 && !Provider->DisabledBlured)) {
    delete Provider->LayerForm;
    Provider->LayerForm = nullptr;
    return;
  }
  Provider->FormActive = false;
  Provider->SkinData()->SetBGChanged(true);
  if (Provider->BorderForm)
    UpdateBorder(Provider, true, 255);
  else
    Provider->ProcessMessage(win::WM_NCPAINT);
  Provider->SkinData()->SetBGChanged(true);
  forms::TBitmap* image = MakeFormImage(Provider, false);
  if (!image) return;
  if (!Provider->LayerForm) {
    Provider->LayerForm = new TacGlowForm;
    Provider->LayerForm->SetColor(0);
    Provider->LayerForm->HandleNeeded();
    const win::HWND c = Provider->LayerForm->Handle();
    win::SetWindowLongW(c, win::GWL_EXSTYLE, static_cast<win::LONG>(ExStyle(c) | win::WS_EX_LAYERED));
  }
  TPoint at{form->Left(), form->Top()};
  const TRect whole{0, 0, image->Width(), image->Height()};
  // With a border window the cover lies over it, its shadow left clear; in UWP mode, with a border window or
  // without, only the client part shows.
  const TacBorderForm* border = Provider->BorderForm;
  const bool overBorder = border && border->AForm && border->AForm->HandleAllocated();
  std::optional<TRect> shown;
  if (overBorder) {
    win::RECT b{};
    win::GetWindowRect(border->AForm->Handle(), &b);
    at = TPoint{b.left, b.top};
    const TRect sh = Provider->ShadowSize();
    shown = TRect{sh.left, sh.top, whole.right - sh.right, whole.bottom - sh.bottom};
  }
  if (Provider->UWPMode()) shown = Provider->UWPClientRect();
  const std::uint8_t v = Provider->DisabledBlendValue;
  const auto rgb = static_cast<std::uint32_t>(forms::ColorToRGB(Provider->DisabledBlendColor));
  auto part = [&](int shift) { return (((rgb >> shift) & 0xFF) * (255u - v) / 256u) << shift; };
  BlendBitmapWithColor(image, v, static_cast<TColor>(part(0) | part(8) | part(16)));
  if (Provider->DisabledBlured) {
    // What the blur draws in from outside the shown part is the skin's main colour, not the shadow.
    if (shown)
      if (TsSkinManager* m = ManagerOf(Provider)) FillColorAround(image, whole, *shown, 0, m->GetGlobalColor());
    BlurBitmap(image, 20);
  }
  if (shown) FillColorAround(image, whole, *shown, 0, 0);
  const win::HWND c = Provider->LayerForm->Handle();
  ShowBitmapOnLayeredWindow(c, image, 255, &at);
  image->Free();
  // Right above the form: a window over it (the dialog that disabled it, say) stays above the cover.
  win::HWND above = win::GetWindow(form->Handle(), win::GW_HWNDPREV);
  if (above == c) above = win::GetWindow(c, win::GW_HWNDPREV);
  win::SetWindowPos(c, above ? above : win::HWND_TOP, at.x, at.y, 0, 0, win::swpShowOverlayAt);
}

// ---- Animated rescale -------------------------------------------------------------------------------------------------
TacScaleThread::TacScaleThread() : rtl::TThread(true) {}

TacScaleThread::~TacScaleThread() {
  delete NewAlphaBmp;
  delete TimeEvent;
}

void TacScaleThread::Execute() {
  while (!Terminated() && TimeEvent) {
    if (TimeEvent->WaitFor(6) != rtl::TWaitResult::wrTimeout) break;
    if (Terminated() || (forms::Application && forms::Application->Terminated())) break;
    // The handler is read in the GUI thread only: whoever sets it does so there.
    Synchronize([this] {
      if (FOnTimer) FOnTimer(this);
    });
  }
}

void StartAnimatedRescale(TsSkinProvider* Provider, int NewPPI, bool CanRecreate) {
  forms::TCustomForm* form = Provider->Form();
  if (!Provider->AllowScale || Provider->FScaleThread || !form || !form->HandleAllocated() || NewPPI <= 0) return;
  const win::HWND h = form->Handle();
  auto* t = new TacScaleThread();
  t->SetPriority(rtl::TThreadPriority::tpHighest);
  t->SetFreeOnTerminate(true);
  Provider->FScaleThread = t;
  TsScrollWndData* data = Provider->SkinData();
  data->CtrlSkinState |= kRescaling;
  SendSkinCommand(h, skcFormChanged, 0);
  t->CanRecreate = CanRecreate;
  t->TimeEvent = new rtl::TSimpleEvent();
  t->TimeEvent->ResetEvent();
  t->OldPPI = data->CurrentPPI() > 0 ? data->CurrentPPI() : 96;
  TacBorderForm* border = Provider->BorderForm;
  if (border && border->AForm && border->AForm->HandleAllocated() && data->FCacheBmp) {
    // The border window is the cover: it shows the form image with the client area as the screen shows it, and
    // stays where it is (locked) until the form is put back into it.
    border->Locked = true;
    t->ThreadCoverForm = border->AForm;
    forms::TBitmap* cache = data->FCacheBmp;
    t->SrcBmp = NewBitmap32(cache->Width(), cache->Height());
    win::BitBlt(t->SrcBmp->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0,
                win::SRCCOPY);
    const int cw = form->ClientWidth(), ch = form->ClientHeight();
    if (const win::HDC dc = win::GetDC(h)) {
      win::BitBlt(t->SrcBmp->Canvas()->Handle(), Provider->OffsetX(), Provider->OffsetY(), cw, ch, dc, 0, 0,
                  win::SRCCOPY);
      win::ReleaseDC(h, dc);
    }
    FillAlphaRect(t->SrcBmp,
                  TRect{Provider->OffsetX(), Provider->OffsetY(), Provider->OffsetX() + cw, Provider->OffsetY() + ch},
                  255);
    const TRect at = WindowRect(border->AForm->Handle()), fr = WindowRect(h);
    t->DeltaX = fr.left - at.left;
    t->DeltaY = fr.top - at.top;
    ShowBitmapOnLayeredWindow(border->AForm->Handle(), t->SrcBmp, 255);
  } else {
    t->ThreadCoverForm = CreateSnapshotForm(h, Provider);
    t->SrcBmp = t->ThreadCoverForm->AlphaBmp;
  }
  const win::HWND cover = t->ThreadCoverForm->Handle();
  win::ShowWindow(cover, win::SW_SHOWNA);
  win::SetWindowRgn(cover, nullptr, win::FALSE);
  SetLayeredAlpha(h, 0);
  const TRect cr = WindowRect(cover);
  const int w = cr.right - cr.left, hgt = cr.bottom - cr.top;
  const int nw = w * NewPPI / t->OldPPI, nh = hgt * NewPPI / t->OldPPI;
  const int l = cr.left + (w - nw) / 2, tp = cr.top + (hgt - nh) / 2;
  t->NewBoundsRect = TRect{l, tp, l + nw, tp + nh};
  t->NewAlphaBmp = NewBitmap32(w, hgt);
  t->p = TPoint{cr.left, cr.top};
  t->FOnTimer = [Provider](rtl::TObject*) { RescaleStep(Provider); };
  t->Start();
}

void RescaleStep(TsSkinProvider* Provider) {
  TacScaleThread* t = Provider->FScaleThread;
  if (!t || t->Terminated() || !t->NewAlphaBmp || !t->ThreadCoverForm) return;
  forms::TCustomForm* form = Provider->Form();
  const win::HWND h = form->Handle();
  const int tw = t->NewBoundsRect.right - t->NewBoundsRect.left, th = t->NewBoundsRect.bottom - t->NewBoundsRect.top;
  forms::TBitmap* bmp = t->NewAlphaBmp;
  if (std::abs(bmp->Width() - tw) <= 2 && std::abs(bmp->Height() - th) <= 2) {
    TsSkinManager* m = ManagerOf(Provider);
    if (m && m->ManagerState.Contains(TacManagerStateValue::msScaleChanging)) return;
    TacBorderForm* border = Provider->BorderForm;
    const bool onBorder = border && t->ThreadCoverForm == border->AForm;
    if (!onBorder) {
      t->DeltaX = 0;
      t->DeltaY = bmp->Height() - form->Height();
    }
    win::SetWindowPos(h, nullptr, t->p.x + t->DeltaX, t->p.y + t->DeltaY, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    RemoveLayeredStyle(h);
    if (onBorder) {
      // The form is back inside its border window, which draws its frame again.
      Provider->SkinData()->SetBGChanged(true);
      border->Locked = false;
      border->ExBorderShowing = false;
      delete t->SrcBmp;
    } else {
      win::ShowWindow(t->ThreadCoverForm->Handle(), win::SW_HIDE);
      delete t->ThreadCoverForm;  // and the picture it showed
    }
    t->ThreadCoverForm = nullptr;
    t->SrcBmp = nullptr;
    Provider->SkinData()->CtrlSkinState &= ~kRescaling;
    SendSkinCommand(h, skcFormChanged, 0);
    delete t->NewAlphaBmp;
    t->NewAlphaBmp = nullptr;
    Provider->FScaleThread = nullptr;
    // The thread frees itself, with its event, once it wakes.
    t->Terminate();
    t->TimeEvent->SetEvent();
    if (t->CanRecreate) form->Perform(forms::CM_RECREATEWND, 0, 0);
    if (Provider->ExtBordersAllowed(false))
      if (auto& f = ProviderServices().CheckExBorders) f(Provider);
    return;
  }
  t->lTicks = win::GetTickCount();
  const int nw = bmp->Width() + (tw - bmp->Width()) / 2, nh = bmp->Height() + (th - bmp->Height()) / 2;
  bmp->SetSize(nw, nh);
  FillColorRect(bmp, TRect{0, 0, nw, nh}, 0, 0);
  if (t->SrcBmp)
    StretchAlphaBitmap(bmp, t->SrcBmp, TRect{0, 0, nw, nh}, TRect{0, 0, t->SrcBmp->Width(), t->SrcBmp->Height()});
  ShowBitmapOnLayeredWindow(t->ThreadCoverForm->Handle(), bmp, 255, &t->p);
}

// ---- The provider's part ------------------------------------------------------------------------------------------
void TsSkinProvider::SetFormState(int State) {
  const auto value = static_cast<std::uint32_t>(State);
  for (std::uint32_t bit : {fsMinimizing, fsRestoring}) {
    if (!FForm) break;
    if ((value & bit) && !(FFormState & bit)) FForm->DisableAlign();
    if (!(value & bit) && (FFormState & bit)) FForm->EnableAlign();
  }
  FFormState = value;
}

bool TsSkinProvider::HeaderHasStates() {
  TsSkinManager* m = SkinManager();
  if (!FormHeader || FormHeader->AdditionalHeight <= 0 || FHeaderIndex < 0 || !m) return false;
  TacSkinData* sd = FCommonData->CommonSkinData();
  return sd && FHeaderIndex < static_cast<int>(sd->gd.size()) && sd->gd[static_cast<size_t>(FHeaderIndex)].States > 1;
}

void TsSkinProvider::SetDisabledBlendValue(std::uint8_t Value) {
  if (DisabledBlendValue == Value) return;
  DisabledBlendValue = Value;
  if (!(ComponentState() & rtl::csDesigning)) UpdateDisabledCover(this);
}

void TsSkinProvider::SetDisabledBlendColor(TColor Value) {
  if (DisabledBlendColor == Value) return;
  DisabledBlendColor = Value;
  if (!(ComponentState() & rtl::csDesigning)) UpdateDisabledCover(this);
}

void TsSkinProvider::SetDisabledBlured(bool Value) {
  if (DisabledBlured == Value) return;
  DisabledBlured = Value;
  if (!(ComponentState() & rtl::csDesigning)) UpdateDisabledCover(this);
}

// ---- Companions ------------------------------------------------------------------------------------------------
namespace {
void RepaintOwnerFrame(TsSkinProvider* Owner) {
  if (Owner && !(Owner->ComponentState() & rtl::csLoading) && Owner->SkinData()) Owner->RepaintFormFrame();
}
}  // namespace

void TacAddedTitle::SetFont(forms::TFont* Value) {
  Font->Assign(Value);
  RepaintOwnerFrame(FOwner);
}

void TacAddedTitle::SetText(const String& Value) {
  if (Text == Value) return;
  Text = Value;
  RepaintOwnerFrame(FOwner);
}

void TacAddedTitle::SetShowMainCaption(bool Value) {
  if (ShowMainCaption == Value) return;
  ShowMainCaption = Value;
  RepaintOwnerFrame(FOwner);
}

int TacFormHeader::ScaledAddHeight() {
  return FOwner && FOwner->SkinData() ? ScaleByCommonData(AdditionalHeight, FOwner->SkinData()) : AdditionalHeight;
}

void TacFormHeader::SetAdditionalHeight(int Value) {
  if (AdditionalHeight == Value) return;
  AdditionalHeight = Value;
  if (FOwner && !(FOwner->ComponentState() & rtl::csLoading) && FOwner->SkinData()) FOwner->SkinData()->Invalidate();
}

void FreeFormAnimations(TsSkinProvider* Provider) {
  delete Provider->FormTimer;
  Provider->FormTimer = nullptr;
  delete Provider->LayerForm;
  Provider->LayerForm = nullptr;
  if (TacScaleThread* t = std::exchange(Provider->FScaleThread, nullptr)) {
    // Runs in the GUI thread, the only one that reads the handler: the thread's next wake-up ends it.
    t->FOnTimer = nullptr;
    if (Provider->BorderForm && t->ThreadCoverForm == Provider->BorderForm->AForm) {
      Provider->BorderForm->Locked = false;
      delete t->SrcBmp;
    } else {
      delete t->ThreadCoverForm;
    }
    t->ThreadCoverForm = nullptr;
    t->SrcBmp = nullptr;
    t->Terminate();
    t->TimeEvent->SetEvent();
  }
  if (Provider->Form()) RemoveFormCouples(Provider->Form());
}

namespace {

void StartFormAnimations() {
  ProviderServices().StartBlendOnMoving = [](TsSkinProvider* p) {
    if (!BlendOnMovingWanted(p)) return false;
    ActivateAndDrag(p);
    return true;
  };
}

void StopFormAnimations() {
  ProviderServices().StartBlendOnMoving = nullptr;
  couples.clear();
  // The desktop-composition library is let go when the unit stops rather than kept to the end of the process: a
  // unit started again (as the tests do) loads it afresh and asks again, instead of keeping a cached answer and
  // entry points of a library it no longer holds.
  FreeDwmApi();
}

}  // namespace

void RegisterFormAnimationsUnit() { RegisterSkinUnit(supSkinProvider, StartFormAnimations, StopFormAnimations); }

}  // namespace skin
