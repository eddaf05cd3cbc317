// System commands, size and position messages of a skinned form: where a maximised form lies, when the region and
// the form image are rebuilt after sizing, and how the extended-border window follows the form.
#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/win/flagsets.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acDials.h"
#include "skin/forms/acDwm.h"
#include "skin/forms/acMDIForm.h"
#include "skin/forms/acMinTimer.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace {

void UpdateBorder(TsSkinProvider* p, bool Repaint) {
  if (p->BorderForm)
    if (auto& f = ProviderServices().UpdateExBorders) f(p, Repaint, 255);
}

void CheckBorder(TsSkinProvider* p) {
  if (auto& f = ProviderServices().CheckExBorders) f(p);
}

void FreeBorder(TsSkinProvider* p) {
  if (!p->BorderForm) return;
  if (auto& f = ProviderServices().FreeExBorders) f(p);
}

bool Showing(forms::TCustomForm* Form) { return Form->HandleAllocated() && Form->Showing(); }

bool MinimizingAnimated(TsSkinProvider* p) {
  TsSkinManager* m = p->SkinManager();
  return m && m->AnimEffects()->Minimizing()->Active();
}

// Runs Command with the platform's own minimise animation off, then puts the setting back as it was.
template <class F>
void WithoutMinAnimate(F Command) {
  const bool was = IsMinAnimateOn();
  SetMinAnimate(false);
  Command();
  SetMinAnimate(was);
}

// Keeps the skin data of the MDI main form inside one update bracket while a covering child command runs.
struct UpdateBracket {
  explicit UpdateBracket(TsScrollWndData* D) : d(D) {
    if (d) d->BeginUpdate();
  }
  ~UpdateBracket() {
    if (d) d->EndUpdate(false);
  }
  TsScrollWndData* d;
};

void SetStyleBits(win::HWND h, win::DWORD Bits, bool On) {
  const auto style = static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE));
  win::SetWindowLongW(h, win::GWL_STYLE, static_cast<win::LONG>(On ? style | Bits : style & ~Bits));
}

}  // namespace

void TsSkinProvider::SizeMoveMessage(forms::TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_SYSCOMMAND: SystemCommand(Message); return;
    case win::WM_GETMINMAXINFO: {
      if (NonClientSkinned() && FormHasBorder(this) && !IsMDIChild() && !FForm->Parent()) {
        const win::HWND h = FForm->Handle();
        const TRect W = GetFormWorkArea(FForm);
        const int F = SysBorderWidth(h, BorderForm, false);
        TsSkinManager* m = SkinManager();
        int T = 0;
        const bool nativeMax = m && m->Options()->NativeBordersMaximized();
        if (BorderForm && !(Zoomed() && !ExtBordersAllowed(false)) && !((FFormState & fsMaximizing) && nativeMax) &&
            (static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE)) & win::WS_CAPTION) == win::WS_CAPTION) {
          const int title = SkinTitleHeight(true), sys = SysCaptionHeight(this);
          FSysExHeight = (FFormState & fsMaximizing) && title > sys + 4;
          T = std::max(0, title - sys - 4);
        }
        auto* mmi = reinterpret_cast<win::MINMAXINFO*>(Message.LParam);
        // The place is on the screen, as the platform gives it: a panel along the top or left moves it along.
        mmi->ptMaxPosition = {W.left - F, W.top + T - F};
        mmi->ptMaxSize = {W.right - W.left + 2 * F, W.bottom - W.top + 2 * F - T};
        Message.Result = 0;
      }
      PassOn(Message);
      return;
    }
    case win::WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<win::WINDOWPOS*>(Message.LParam);
      if (RgnChanging || (FForm->ComponentState() & rtl::csLoading) || IsMDIChild() || !wp) {
        // Deliberate: the border window is not fitted to the new size here: an MDI child never has one, and for the
        // other two cases the WM_SIZE that follows every size change refits its region and puts it right behind the
        // form before anything is shown, so cutting the hole ahead of it would be work nobody sees.
        FFormState &= ~fsSnapshot;
        PassOn(Message);
        return;
      }
      const bool moved = !Zoomed() && !(wp->flags & win::SWP_NOMOVE) && (wp->x != 0 || wp->y != 0);
      if (moved && ScreenSnap && Showing(FForm)) SnapPosition(this, wp->x, wp->y);
      if (moved && (FFormState & (fsStretchedV | fsStretchedH))) {
        // A form stretched to the work-area height by a double click on its border gets its earlier top and
        // height back when it is moved; the bottom edge stays where it is when only the stretch is undone.
        if (FFormState & fsStretchedV) {
          const int savedTop = NormalBounds.top, savedHeight = NormalBounds.bottom;
          if (FForm->Top() == wp->y) {
            wp->cy += FForm->Top() - savedTop;
            wp->y = savedTop;
          } else {
            wp->cy = savedHeight;
          }
        }
        FFormState &= ~(fsStretchedV | fsStretchedH);
        Message.Result = 0;
        return;
      }
      // The form is about to disappear (hidden, or flying to its minimised place): its picture stays on the
      // screen for the hide animation, once per hide.
      if (SkinManager() && NonClientSkinned() && !SkipAnimation &&
          ((wp->flags & win::SWP_HIDEWINDOW) || wp->x == -32000) && FCommonData->FCacheBmp && !Iconic() &&
          win::IsWindowVisible(FForm->Handle()) && !(FFormState & fsSnapshot) && HideAnimationApplies())
        TakeHideSnapshot(true);
      // A form coming to show paints its whole picture first: the memory for it is made ready meanwhile.
      if ((wp->flags & win::SWP_SHOWWINDOW) && FCommonData->SkinIndex >= 0) {
        const bool sized = !(wp->flags & win::SWP_NOSIZE);
        const int w = FormImageWidth() + (sized ? wp->cx - FForm->Width() : 0);
        const int h = FormImageHeight() + (sized ? wp->cy - FForm->Height() : 0);
        const forms::TBitmap* cache = FCommonData->FCacheBmp;
        if (!cache || cache->Width() != w || cache->Height() != h) win::PrepareBitmapStorage(w, h);
      }
      // A border object whose window went meanwhile gets it back for the show. Deliberate: a form already visible is
      // not touched with a SetWindowPos of its own here: with no size, place, order or frame to change, it would only
      // send the window a second WM_WINDOWPOSCHANGED inside the move that is under way.
      if ((wp->flags & win::SWP_SHOWWINDOW) && BorderForm && !BorderForm->AForm && SkinManager() &&
          NonClientSkinned() && !SkipAnimation) {
        BorderForm->CreateNewForm();
        BorderForm->ExBorderShowing = false;
        FCommonData->SetBGChanged(true);
        BorderForm->UpdateExBordersPos(true, 255);
      }
      PassOn(Message);
      return;
    }
    case win::WM_WINDOWPOSCHANGED: {
      TsSkinManager* m = SkinManager();
      if (m && m->Options()->NativeBordersMaximized() && Zoomed()) FreeBorder(this);
      if (!m || !NonClientSkinned()) {
        PassOn(Message);
        return;
      }
      SetUWPCaptionStyle(Zoomed());
      FSysExHeight = BorderForm && Zoomed() && SkinTitleHeight(true) > SysCaptionHeight(this) + 4;
      if (HideWindowChanged(Message)) return;
      PassOn(Message);
      FreeHideCover();  // a snapshot taken for a minimise has nothing to play it
      auto* wp = reinterpret_cast<win::WINDOWPOS*>(Message.LParam);
      if (FInAnimation || !BorderForm || !wp) return;
      if (!win::IsWindowVisible(FForm->Handle()) || Iconic()) {
        if (!(FFormState & (fsMinimizing | fsRestoring)) && Iconic() &&
            !(forms::Application && forms::Application->Terminated()) && forms::Application &&
            forms::Application->MainForm() == FForm && !(FForm->ComponentState() & rtl::csDestroying))
          FreeBorder(this);
        return;
      }
      if (!(wp->flags & (win::SWP_NOREDRAW | win::SWP_FRAMECHANGED)) &&
          !(FFormState & (fsBlendMoving | fsDisabledCover))) {
        if ((wp->flags & win::SWP_NOSIZE) && (wp->flags & win::SWP_NOMOVE) && BorderForm->AForm &&
            BorderForm->AForm->HandleAllocated()) {
          // Only the form's place in the z-order changed: its border window stays right behind it. (A border
          // object still without its window gets it from the update below.)
          const win::HWND h = FForm->Handle();
          const bool mainForm = forms::Application && forms::Application->MainForm() == FForm;
          const win::HWND after =
              IsDwmCompositionEnabled() && mainForm && win::GetActiveWindow() == h ? BorderForm->InsertAfterWnd() : h;
          win::SetWindowPos(BorderForm->AForm->Handle(), after, 0, 0, 0, 0, win::swpShowOverlay);
        } else {
          UpdateBorder(this, false);
        }
      }
      return;
    }
    case win::WM_SIZE: Sized(Message); return;
    case win::WM_MOVE:
      KillAnimations();
      ClearGlows(false);
      if (BorderForm || !Showing(FForm)) {
        PassOn(Message);
        return;
      }
      if (ExtBordersAllowed(false) && !(FForm->ComponentState() & rtl::csLoading) &&
          !(FFormState & (fsMinimizing | fsRestoring)) && !Iconic())
        CheckBorder(this);
      PassOn(Message);
      if (forms::TWinControl* parent = FForm->Parent(); parent && parent->HandleAllocated())
        win::RedrawWindow(parent->Handle(), nullptr, nullptr, win::rdwInvalidateFrameNoErase);
      MoveGluedForms(this, false);
      return;
    case win::WM_SIZING:
      PassOn(Message);
      UpdateBorder(this, false);
      return;
    case win::WM_EXITSIZEMOVE:
      PassOn(Message);
      // The border window lay over the skinned dialogs while it moved: they paint themselves anew.
      if (BorderForm && ForeignProviderList)
        for (int i = 0; i < ForeignProviderList->Count(); ++i) {
          auto* dp = static_cast<TacProvider*>(ForeignProviderList->Items(i));
          if (!dp || !dp->ListSW) continue;
          if (!dp->ListSW->CtrlHandle && dp->sp && dp->sp->FForm && dp->sp->FForm->HandleAllocated())
            dp->ListSW->CtrlHandle = dp->sp->FForm->Handle();
          if (dp->ListSW->CtrlHandle) SendSkinCommand(dp->ListSW->CtrlHandle, skcInvalidate, 0);
        }
      return;
    default: PassOn(Message); return;
  }
}

void TsSkinProvider::SystemCommand(forms::TMessage& Message) {
  const win::HWND h = FForm->Handle();
  const win::WPARAM cmd = Message.WParam & 0xFFF0;
  const bool mainForm = forms::Application && forms::Application->MainForm() == FForm;
  if (IsMDIChild()) {
    MDIChildCommand(Message);
    return;
  }
  // On this desktop the main form's minimise and restore come to its own window, never to the application's, whose
  // hook in the manager would note them: the main form notes them for it, and flies as any other form does.
  if (TsSkinManager* m = mainForm ? SkinManager() : nullptr; m && m->IsActive())
    m->ShowState = cmd == win::SC_MINIMIZE  ? TShowAction::saMinimize
                   : cmd == win::SC_RESTORE ? TShowAction::saRestore
                                            : TShowAction::saIgnore;
  switch (cmd) {
    case 0xF010:  // move by dragging the caption (0xF012 with its low bits masked)
      if ((Message.WParam & 0xFFFF) == 0xF012) FForm->Repaint();
      break;
    case win::SC_MINIMIZE:
      SetUWPCaptionStyle(false);
      MaxRestore = Zoomed();
      if (MinimizingAnimated(this)) {
        WithoutMinAnimate([&] {
          StartMinimizeAnimation(this);
          PassOn(Message);
        });
        return;
      }
      break;
    case win::SC_MAXIMIZE:
      MaxRestore = false;
      if (auto* t = dynamic_cast<TacMinTimer*>(FormTimer); t && t->Minimized && !FForm->Parent()) {
        FFormState |= fsMaximizing;
        WithoutMinAnimate([&] {
          StartRestoreAnimation(this);
          PassOn(Message);
        });
        FFormState &= ~fsMaximizing;
        return;
      }
      SetUWPCaptionStyle(true);
      break;
    case win::SC_RESTORE:
      if (FFormState & fsSnapshot) {
        // The picture taken for the minimise is not played: the border window follows the form again.
        FFormState = (FFormState | fsRestoringState) & ~fsSnapshot;
        if (BorderForm) BorderForm->ExBorderShowing = false;
        WithoutMinAnimate([&] { PassOn(Message); });
        FFormState &= ~fsRestoringState;
        return;
      }
      // Only a minimised form flies back; one restored from maximised goes on to the common steps below.
      if (Iconic()) {
        FFormState |= fsRestoringState;
        RgnChanged = true;
        StartRestoreAnimation(this);
        FCommonData->SetBGChanged(true);
        TsSkinManager* m = SkinManager();
        if (m && m->Options()->NativeBordersMaximized() && MaxRestore) FreeBorder(this);
        WithoutMinAnimate([&] { PassOn(Message); });
        if (BorderForm) {
          FInAnimation = false;
          UpdateBorder(this, true);
        }
        FFormState &= ~fsRestoringState;
        MaxRestore = false;
        return;
      }
      if (!Iconic() && !BorderForm && ExtBordersAllowed(false)) CheckBorder(this);
      MaxRestore = false;
      break;
    default:
      if (mainForm && forms::Application->MainFormOnTaskBar() && Iconic() && !FForm->Parent()) {
        // The taskbar button's commands of a minimised main form: a flight under way is the application's.
        if (FormTimer && FormTimer->Enabled()) {
          Message.Result = win::SendMessageW(forms::Application->Handle(), Message.Msg, Message.WParam, Message.LParam);
          return;
        }
        if (!BorderForm && IsDwmCompositionEnabled()) {
          PassOn(Message);
          if (win::IsWindow(h)) {
            win::RedrawWindow(h, nullptr, nullptr, win::rdwInvalidateAllUnerased);
            win::InvalidateRect(h, nullptr, win::TRUE);
          }
          return;
        }
      }
      break;
  }
  if (FForm->FormStyle() == forms::TFormStyle::fsMDIForm) {
    if (cmd == win::SC_RESTORE) FFormState |= fsRestoringState;
    PassOn(Message);
    if (cmd == win::SC_MINIMIZE || cmd == win::SC_MAXIMIZE || cmd == win::SC_RESTORE) {
      FCommonData->SetBGChanged(true);
      FLinesCount = -1;
      ProcessMessage(win::WM_NCPAINT);
    }
    if (cmd == win::SC_MAXIMIZE && !ExtBordersAllowed(true)) FreeBorder(this);
    FFormState &= ~fsRestoringState;
    if (cmd == win::SC_MAXIMIZE) UpdateBorder(this, true);
    return;
  }
  if (cmd == win::SC_MAXIMIZE) {
    if (!ExtBordersAllowed(true)) FreeBorder(this);
    FFormState |= fsMaximizing;
    if (static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_EXSTYLE)) & win::WS_EX_LAYERED) {
      PassOn(Message);
    } else {
      // The platform draws its own frame while it maximises the window: nothing of it may be seen.
      SetLayeredAlpha(h, 1);
      if (BorderForm) {
        BorderForm->ExBorderShowing = true;
        BorderForm->FreeForm();
        BorderForm->ExBorderShowing = false;
      }
      PassOn(Message);
      if (win::IsWindow(h)) RemoveLayeredStyle(h);
    }
    FFormState &= ~fsMaximizing;
    if (ButtonMax.cpState >= 0) {
      // The button that was clicked is under the mouse no longer.
      SetHotHitCode(win::HTMAXBUTTON, false);
      SetHotHitCode(0, true);
    }
    return;
  }
  PassOn(Message);
  if (!win::IsWindow(h)) return;
  if (cmd == win::SC_MINIMIZE && MinimizingAnimated(this)) fAnimating = false;
  if (cmd == win::SC_MINIMIZE && BorderForm && !(FFormState & fsMinimizing)) {
    // Minimised without a flight: the border window leaves the screen with the form and comes back on restore.
    BorderForm->ExBorderShowing = true;
    BorderForm->FreeForm();
    BorderForm->ExBorderShowing = false;
  }
  if (cmd == win::SC_KEYMENU && Message.LParam == 32 &&
      FForm->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu) && FormHasBorder(this)) {
    const TPoint o = ImageOrigin();
    DropSysMenu(o.x + SysBorderWidth(h, BorderForm, true),
                o.y + FrameOrNoneAndBorder(true) + (FIconRect.bottom - FIconRect.top) - (Iconic() ? 16 : 0));
  } else if (cmd == win::SC_RESTORE) {
    if (auto* t = dynamic_cast<TacMinTimer*>(FormTimer); t && t->Minimized) {
      delete FormTimer;
      FormTimer = nullptr;
    }
    if (ButtonMax.cpState >= 0) {
      SetHotHitCode(win::HTMAXBUTTON, false);
      SetHotHitCode(0, true);
    }
    FCommonData->SetBGChanged(true);
    if (FormHasBorder(this)) {
      TsSkinManager* m = SkinManager();
      if (m && m->ExtendedBorders() && GetAllowExtBorders() && NonClientSkinned() && !FForm->Parent()) {
        FInAnimation = false;
        if (BorderForm) {
          UpdateBorder(this, true);
        } else {
          CheckBorder(this);
          UpdateFormRgn(true, true);
        }
      }
      win::RedrawWindow(h, nullptr, nullptr, win::rdwInvalidateAllUnerased);
    } else {
      win::SetWindowRgn(h, nullptr, win::TRUE);
    }
  }
}

void TsSkinProvider::MDIChildCommand(forms::TMessage& Message) {
  const win::HWND h = FForm->Handle();
  const win::WPARAM cmd = Message.WParam & 0xFFF0;
  TsSkinProvider* main = MainMDIProvider;
  // The child covers the main form's client and shows its buttons in the main form's menu line: that line is
  // painted once, after the command.
  const bool covered = Zoomed() && cmd != win::SC_MAXIMIZE;
  UpdateBracket bracket(covered && main ? main->SkinData() : nullptr);
  switch (cmd) {
    case win::SC_MINIMIZE:
      PassOn(Message);
      if (covered) RepaintMDIMainFrame(true);
      if (SystemMenu) SystemMenu->UpdateItems(true);
      FCommonData->SetBGChanged(true);
      RepaintMDIMainFrame(true);
      return;
    case win::SC_MAXIMIZE:
      MaxChildProvider = this;
      // The child is not painted in its steps between the two sizes.
      SetStyleBits(h, win::WS_VISIBLE, false);
      PassOn(Message);
      if (!win::IsWindow(h)) return;
      SetStyleBits(h, win::WS_VISIBLE, true);
      win::RedrawWindow(h, nullptr, nullptr,
                        win::RDW_INTERNALPAINT | win::RDW_ERASE | win::RDW_UPDATENOW | win::RDW_FRAME);
      if (main && main->MDIForm && main->MDIForm->ListSW) RepaintMDIMainFrame(true);
      if (SystemMenu) SystemMenu->UpdateItems(true);
      return;
    case win::SC_CLOSE: {
      // Without the main form's provider the child closes as any window does.
      if (!main) break;
      const bool repaint = covered && main->MDIForm;
      if (repaint) RepaintMDIMainFrame(true);
      main->InMenu = true;
      PassOn(Message);
      if (!(FForm->ComponentState() & rtl::csDestroying) && !(this->ComponentState() & rtl::csDestroying))
        SetHotHitCode(0, false);
      main->InMenu = false;
      if (repaint) RepaintMDIMainFrame(true);
      return;
    }
    case win::SC_KEYMENU: return;  // the MDI frame's menu handles the keyboard
    case win::SC_RESTORE: {
      // The platform restores a child made over a maximised one by itself once: that restore is not the user's.
      if (MDIRestoreGuard) return;
      const bool wasMinimized = Iconic();
      PassOn(Message);
      if (!win::IsWindow(h)) return;
      FCommonData->SetBGChanged(true);
      if (NonClientSkinned()) ApplySysMenuRule();
      win::RedrawWindow(h, nullptr, nullptr,
                        win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW | win::RDW_FRAME);
      // One child restored: none of the others stays maximised behind it.
      if (forms::TCustomForm* frame = main ? main->Form() : nullptr) {
        for (int i = 0; i < frame->MDIChildCount(); ++i) {
          forms::TCustomForm* c = frame->MDIChildren(i);
          if (c == FForm || !c->HandleAllocated()) continue;
          if (c->WindowState() == forms::TWindowState::wsMaximized) c->SetWindowState(forms::TWindowState::wsNormal);
          win::RedrawWindow(c->Handle(), nullptr, nullptr,
                            win::RDW_INTERNALPAINT | win::RDW_ERASE | win::RDW_UPDATENOW | win::RDW_FRAME);
        }
      }
      if (covered || wasMinimized) RepaintMDIMainFrame(true);
      if (SystemMenu) SystemMenu->UpdateItems(true);
      return;
    }
    default: break;
  }
  PassOn(Message);
}

bool TsSkinProvider::ClientScrollBarsVisible() {
  return (SkinnedVScrollWidth && SkinnedVScrollWidth() > 0) || (SkinnedHScrollHeight && SkinnedHScrollHeight() > 0);
}

void InvalidateRightCornerImages(win::HWND Handle, TsCommonData* Data, const TRect& OldClient) {
  TacSkinData* sd = Data ? Data->CommonSkinData() : nullptr;
  if (!sd || Data->SkinIndex < 0 || Data->SkinIndex >= static_cast<int>(sd->gd.size())) return;
  const TsGeneralData& gd = sd->gd[static_cast<size_t>(Data->SkinIndex)];
  for (int index : {gd.ImgTR, gd.ImgBR})
    if (index >= 0 && index < static_cast<int>(sd->ma.size())) {
      const TsMaskData& m = sd->ma[static_cast<size_t>(index)];
      win::RECT r{OldClient.right - m.Width, OldClient.bottom - m.Height, OldClient.right, OldClient.bottom};
      win::InvalidateRect(Handle, &r, win::FALSE);
    }
}

void TsSkinProvider::Sized(forms::TMessage& Message) {
  KillAnimations();
  const win::HWND h = FForm->Handle();
  if (FCommonData->FUpdating || !win::IsWindowVisible(h) || (FFormState & fsRestoring)) {
    RgnChanged = true;
    FCommonData->SetBGChanged(true);
    PassOn(Message);
    return;
  }
  const int cw = FForm->ClientWidth(), ch = FForm->ClientHeight();
  const bool smaller = cw < LastClientRect.right || ch < LastClientRect.bottom;
  TacSkinData* sd = FCommonData->CommonSkinData();
  const int grip = sd ? sd->GripRightBottom : -1;
  if (GripVisible() && smaller && grip >= 0 && grip < static_cast<int>(sd->ma.size())) {
    // The grip belongs at the new corner; the client part there was painted without it.
    const TsMaskData& g = sd->ma[static_cast<size_t>(grip)];
    win::RECT r{cw - g.Width, ch - g.Height, cw, ch};
    win::InvalidateRect(h, &r, win::FALSE);
  }
  const bool lastEmpty = LastClientRect.right <= LastClientRect.left || LastClientRect.bottom <= LastClientRect.top;
  if (smaller || lastEmpty) InvalidateRightCornerImages(h, FCommonData, LastClientRect);
  if (FGlow1) FGlow1->Free();
  if (FGlow2) FGlow2->Free();
  FGlow1 = FGlow2 = nullptr;
  FGlowText.clear();
  FLinesCount = -1;
  if (FFormState & fsBlendMoving) EndBlendOnMoving(this);
  if (BorderForm && smaller) {
    FCommonData->SetBGChanged(true);
    UpdateBorder(this, true);
  }
  // The class library's handling of the message runs the form's OnResize once; it is not run again below.
  if (!FForm->Parent() && DrawClientArea && NonClientSkinned()) {
    const bool hold = !(FFormState & fsRestoringState);
    if (hold) FCommonData->SetUpdating(true);
    PassOn(Message);
    if (hold) FCommonData->SetUpdating(false);
  } else {
    PassOn(Message);
  }
  if (!WindowAnimationActive && Showing(FForm) && !Iconic()) {
    forms::TBitmap* image = FCommonData->FCacheBmp;
    if (!FCommonData->BGChanged && image && image->Width() == FForm->Width() && image->Height() == FForm->Height()) {
      // Only an MDI frame, an MDI child or a form placed in a parent renews its region here: a form that stays on
      // top is a top-level form like any other, whose region is as it was.
      if (FForm->FormStyle() == forms::TFormStyle::fsMDIForm || IsMDIChild() || FForm->Parent()) {
        CalcRgnRects();
        UpdateFormRgn(true, true);
      }
    } else {
      FCommonData->SetBGChanged(true);
      const bool shrunk = image && (image->Width() > FForm->Width() || image->Height() > FForm->Height());
      if (NonClientSkinned()) {
        TsSkinManager* m = SkinManager();
        if (m && m->Options()->NativeBordersMaximized() && Zoomed()) FreeBorder(this);
        if (!BorderForm || FForm->OnPaint) {
          RgnChanged = true;
          CalcRgnRects();
          if (!fAnimating) UpdateFormRgn(true, true);
        } else {
          if (!BorderForm->AForm) BorderForm->CreateNewForm();
          if (!ClientScrollBarsVisible() && FResizeMode == TsResizeMode::rmStandard) {
            FFormState |= fsResizing;
            UpdateBorder(this, true);
          }
          FCommonData->SetUpdating(true);
          FFormState &= ~fsResizing;
          // The form's own code may name a window the border window belongs behind and hears when the border
          // window is in place.
          const auto after = reinterpret_cast<win::HWND>(
              win::SendMessageW(h, SM_ALPHACMD, AlphaCmdWParam(skcGetBorderInsertAfter), 0));
          if (after && BorderForm->AForm && BorderForm->AForm->HandleAllocated()) {
            BorderForm->ExBorderShowing = true;
            win::SetWindowPos(BorderForm->AForm->Handle(), after, 0, 0, 0, 0, win::swpShowOverlay);
            BorderForm->ExBorderShowing = false;
          }
          RgnChanged = true;
          win::SendMessageW(h, SM_ALPHACMD, AlphaCmdWParam(skcBorderPlaced, 1), 0);
          UpdateFormRgn(true, true);
          FCommonData->SetUpdating(false);
        }
        if (FCommonData->FUpdating) return;
        // Children whose background depends on the form's size paint it anew.
        const std::uint16_t bg = FCommonData->BGType;
        if ((bg & 0x4) || ((bg & 0x2) && ch != LastClientRect.bottom - LastClientRect.top) ||
            ((bg & 0x1) && cw != LastClientRect.right - LastClientRect.left)) {
          forms::TMessage m{SM_ALPHACMD, AlphaCmdWParam(skcCheckRepaint, 1), 0, 0};
          BroadcastToChildControls(FForm, m);
        }
        if (!BorderForm || ClientScrollBarsVisible()) {
          win::RedrawWindow(h, nullptr, nullptr,
                            win::RDW_INVALIDATE | win::RDW_NOERASE | win::RDW_UPDATENOW | win::RDW_NOFRAME);
        } else {
          if (!BorderForm->AForm) BorderForm->CreateNewForm();
          if (FForm->BorderWidth() > 0 || FForm->Menu())
            win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_FRAME);
          if (BorderForm->AForm && BorderForm->AForm->HandleAllocated()) {
            const win::HWND bw = BorderForm->AForm->Handle();
            win::SetWindowPos(bw, h, 0, 0, 0, 0, win::swpShowOverlay);
            win::SetWindowRgn(bw, BorderForm->MakeRgn(), win::FALSE);
            BorderForm->ExBorderShowing = false;
          } else {
            UpdateFormRgn(false, false);
          }
        }
        RefreshChildControls(FForm);
      } else if (shrunk) {
        win::InvalidateRect(h, nullptr, win::FALSE);
      }
    }
  } else if (!Showing(FForm) || Iconic()) {
    FCommonData->SetBGChanged(true);
  }
  LastClientRect = TRect{0, 0, FForm->ClientWidth(), FForm->ClientHeight()};
}

}  // namespace skin
