// Mouse input over the skinned caption: the provider's hit codes become hover and press states of the caption
// buttons, a press released over its own button becomes the button's system command, and the caption icon drops
// the system menu.
#include "platform/forms/forms.h"
#include "platform/win/menu.h"
#include "platform/win/winuser.h"
#include "skin/controls/acAlphaHints.h"
#include "skin/controls/acPopupController.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acTitleBar.h"
#include "skin/forms/sSkinMenus.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/paint/GeneralHelpers.h"

namespace skin {

namespace {

bool Contains(const TRect& r, const TPoint& p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A non-client message the extended-border window forwards carries -1: its hit code comes from the border window,
// and the message goes on with it (the platform's own move and size loops read it there).
int TakeForwardedCode(TsSkinProvider* p, forms::TMessage& Message) {
  if (p->BorderForm && Message.WParam == static_cast<win::WPARAM>(-1))
    Message.WParam = static_cast<win::WPARAM>(p->BorderForm->Ex_WMNCHitTest(Message));
  return static_cast<int>(Message.WParam);
}

// A screen point in the form image: the image of a form with an extended-border window is the border window's.
TPoint ImagePoint(TsSkinProvider* p, int X, int Y) {
  if (p->BorderForm && p->BorderForm->AForm && p->BorderForm->AForm->HandleAllocated()) {
    win::RECT r{};
    win::GetWindowRect(p->BorderForm->AForm->Handle(), &r);
    return TPoint{X - r.left, Y - r.top};
  }
  return p->ScreenToImage(X, Y);
}

bool IsPlatformCode(int Code) {
  return Code == win::HTNOWHERE || Code == win::HTCLIENT || Code == win::HTCAPTION || Code == win::HTMENU ||
         (Code >= win::HTLEFT && Code <= win::HTBOTTOMRIGHT);
}

}  // namespace

// Codes that keep the hover inside the caption: caption buttons, MDI buttons, and every user button and title-bar
// item the form has.
// Deliberate: user buttons and title-bar items are not cut off at the first hundred: the press takes any of them, and
// one past that bound could be pressed but would never light up, hint or hear the mouse enter.
bool TsSkinProvider::IsHotCode(int Code) const {
  const TsTitleBar* bar = FTitleBar;
  return Code == win::HTMINBUTTON || Code == win::HTMAXBUTTON || Code == win::HTCLOSE || Code == win::HTHELP ||
         (Code >= HTMDICLOSE && Code <= HTMDIMIN) || (Code >= HTUDBTN && Code < HTUDBTN + FTitleButtons->Count()) ||
         (bar && Code >= HTITEM && Code < HTITEM + bar->Items()->Count());
}

void TsSkinProvider::CaptionMouseMessage(forms::TMessage& Message) {
  const win::HWND h = FForm->Handle();
  const int X = win::GET_X_LPARAM(Message.LParam), Y = win::GET_Y_LPARAM(Message.LParam);
  TsSkinManager* manager = SkinManager();
  switch (Message.Msg) {
    case win::WM_NCHITTEST: {
      if (CaptionHeight(true) == 0 || !NonClientSkinned()) {
        PassOn(Message);
        return;
      }
      const int code = HitTest(X, Y);
      Message.Result = code;
      if ((code == win::HTMINBUTTON || code == win::HTMAXBUTTON || code == win::HTCLOSE) && IsMDIChild())
        ApplySysMenuRule();
      if (IsPlatformCode(code)) {
        // The grip is already answered by the hit test; the rest is the platform's own result.
        if (code == win::HTBOTTOMRIGHT && GripMode == TsGripMode::gmRightBottom) return;
        PassOn(Message);
      }
      return;
    }
    case win::WM_NCMOUSEMOVE: {
      if (!FForm->Enabled()) return;
      if (manager) manager->SetActiveControl(h);
      const int code = HitTest(X, Y);
      Message.Result = code;
      Message.WParam = static_cast<win::WPARAM>(code);
      if (IsHotCode(code)) {
        SetHotHitCode(code, true);
        return;
      }
      SetHotHitCode(0, true);
      PassOn(Message);
      return;
    }
    case win::WM_NCLBUTTONDOWN: LeftButtonDown(Message); return;
    case win::WM_NCLBUTTONDBLCLK: {
      const int code = static_cast<int>(Message.WParam);
      if (code == win::HTCAPTION) {
        const bool iconic = Iconic();
        const bool mayToggle = (FForm->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu) && SystemMenu &&
                                (SystemMenu->EnabledMax() || SystemMenu->EnabledRestore())) ||
                               (FForm->BorderStyle() == forms::TFormBorderStyle::bsNone && !FForm->Parent() && iconic);
        if (mayToggle) {
          FForm->Perform(win::WM_SYSCOMMAND, Zoomed() || iconic ? win::SC_RESTORE : win::SC_MAXIMIZE, 0);
          if (SystemMenu) SystemMenu->UpdateItems(false);
        } else if (iconic) {
          FForm->Perform(win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
          if (SystemMenu) SystemMenu->UpdateItems(false);
        }
        Message.WParam = 0;
        return;
      }
      if (code == win::HTSYSMENU) {
        if (!manager || !manager->SkinnedPopups()) FCommonData->SetUpdating(true);
        FForm->Close();
        return;
      }
      PassOn(Message);
      return;
    }
    case win::WM_NCRBUTTONDOWN: {
      const int code = static_cast<int>(Message.WParam);
      if (code == win::HTCAPTION || code == win::HTSYSMENU || (FTitleBar && code >= HTITEM && code < HTITEM + 256)) {
        RightPressed = true;
        if (TacTitleBarItem* item = TitleItemOfHitCode(this, code); item && item->OnMouseDown)
          item->OnMouseDown(item, forms::TMouseButton::mbRight, {}, X, Y);
        return;
      }
      PassOn(Message);
      return;
    }
    case win::WM_NCRBUTTONUP: {
      const bool bordered = FormHasBorder(this) || FForm->Parent();
      if (!bordered) {
        RightPressed = false;
        PassOn(Message);
        return;
      }
      const int code = BorderForm && Message.WParam == static_cast<win::WPARAM>(-1)
                           ? BorderForm->Ex_WMNCHitTest(Message)
                           : HitTest(X, Y);
      if ((code == win::HTCAPTION || code == win::HTSYSMENU) && RightPressed) {
        SetHotHitCode(0, true);
        biClicked = false;
        DropSysMenu(X, Y);
      } else if (TacTitleBarItem* item = TitleItemOfHitCode(this, code)) {
        item->DoMouseUp(forms::TMouseButton::mbRight, {}, X, Y);
      }
      RightPressed = false;
      return;
    }
    case win::WM_MOUSEMOVE:
      PassOn(Message);
      SetHotHitCode(0, true);
      if (TsSkinManager* d = DefaultManager(); d && !(d->ComponentState() & rtl::csDesigning)) d->SetActiveControl(h);
      return;
    case forms::CM_MOUSEENTER:
      if (BorderForm) SetHotHitCode(-1, true);
      biClicked = false;
      PassOn(Message);
      if (manager) manager->SetActiveControl(h);
      // The mouse is back over the form: the one-pixel hole the border window cut under it to let a shadow click
      // through closes now, not only when the mouse next crosses the border window (not while a size is applied).
      if (BorderForm && !(FFormState & fsResizing)) BorderForm->CheckResetRgn();
      return;
    default: PassOn(Message); return;
  }
}

void TsSkinProvider::LeftButtonDown(forms::TMessage& Message) {
  const win::HWND h = FForm->Handle();
  int code = TakeForwardedCode(this, Message);
  const int X = win::GET_X_LPARAM(Message.LParam), Y = win::GET_Y_LPARAM(Message.LParam);
  TsSkinManager* manager = SkinManager();
  if (!NonClientSkinned() || (forms::Application && forms::Application->Terminated())) {
    if (code != win::HTSYSMENU) {
      PassOn(Message);
      return;
    }
    SetHotHitCode(0, true);
    biClicked = false;
    const TPoint o = ImageOrigin();
    if (!IsMDIChild())
      DropSysMenu(o.x + SysBorderWidth(h, BorderForm, true), o.y + FrameOrNoneAndBorder(true) +
                                                                 (FIconRect.bottom - FIconRect.top) +
                                                                 SysFrameOrNone(h, BorderForm, false));
    else if (MainMDIProvider)
      DropSysMenu(o.x, o.y + CaptionHeight(true) + 4);
    return;
  }
  if (PopupController) PopupController->KillAllForms(nullptr);
  if (BorderForm && code == win::HTOBJECT) {
    PassOn(Message);
    return;
  }
  if (code == win::HTSYSMENU) {
    Message.Result = 0;
    PassOn(Message);
    if (Message.Result != 0) return;
    SetHotHitCode(0, true);
    biClicked = false;
    if (!manager || !manager->SkinnedPopups()) {
      DelayWithMessages(200);
      if (FCommonData->FUpdating) return;
    }
    const TPoint o = ImageOrigin();
    if (!IsMDIChild()) {
      const int y =
          o.y + FrameOrNoneAndBorder(true) + (FIconRect.bottom - FIconRect.top) + SysFrameOrNone(h, BorderForm, false);
      // Below the icon: at the right end when the caption's buttons stand at the left.
      const int x = RightToLeftButtons()
                        ? FForm->Left() + FForm->Width() - SysBorderWidth(h, BorderForm, false) - (o.x - FForm->Left())
                        : o.x + SysBorderWidth(h, BorderForm, false);
      DropSysMenu(x, y);
    } else if (MainMDIProvider) {
      DropSysMenu(o.x, o.y + SysCaptionHeight(this) + 4 - (Iconic() ? 16 : 0));
    }
    return;
  }
  if (code == win::HTMENU) {
    if (!DropMDIChildSysMenu(X, Y)) PassOn(Message);
    return;
  }
  if (code == win::HTMINBUTTON || code == win::HTMAXBUTTON || code == win::HTCLOSE || code == win::HTHELP ||
      (code >= HTMDICLOSE && code <= HTMDIMIN)) {
    if (code == HTMDIMIN) {
      TsSystemMenu* s = MaxChildProvider ? MaxChildProvider->SystemMenu : nullptr;
      if (!s || !s->EnabledMin() || !s->EnabledRestore()) return;
    }
    SetPressedHitCode(code);
    return;
  }
  if (code >= HTUDBTN && code < HTUDBTN + FTitleButtons->Count()) {
    SetPressedHitCode(code);
    TsTitleButton* b = FTitleButtons->Items(code - HTUDBTN);
    b->DoMouseDown(forms::TMouseButton::mbLeft, {}, X, Y);
    if (b->HintWnd) {
      b->HintWnd->Free();
      b->HintWnd = nullptr;
    }
    return;
  }
  if (code >= HTITEM && code < HTITEM + 256) {
    if (acCurrentHints) acCurrentHints->HideHint();
    TacTitleBarItem* item = TitleItemOfHitCode(this, code);
    if (!item) return;
    FTitleBar->ForgetHintItem(item);
    // A drop-down menu button is pressed by its open menu, not by the caption.
    if (item->Style() != TacBtnStyle::bsTab && !(item->Style() == TacBtnStyle::bsMenu && item->HasDropdownItems()))
      SetPressedHitCode(code);
    const bool dropDown = item->Style() == TacBtnStyle::bsButton || item->Style() == TacBtnStyle::bsMenu;
    if (dropDown && item->DropdownMenu() && manager && manager->SkinnedPopups())
      if (auto* menus = dynamic_cast<TsSkinableMenus*>(manager->SkinableMenus()))
        menus->HookPopupMenu(item->DropdownMenu(), true);
    const auto alive = item->Alive();
    item->DoMouseDown(forms::TMouseButton::mbLeft, {}, X, Y);
    biClicked = *alive && item->FPressed;
    return;
  }
  if (Iconic()) {
    FForm->Perform(win::WM_SYSCOMMAND, 0xF012, 0);
    return;
  }
  SetHotHitCode(0, true);
  if (Zoomed()) {
    const TPoint p = ScreenToImage(X, Y);
    if (p.y <= SysFrameOrNone(h, BorderForm, true) + CaptionHeight(true)) {
      PassOn(Message);
      if (!FForm->Active() && FForm->Enabled() && FForm->CanFocus()) FForm->SetFocus();
      return;
    }
  }
  if (DragsFullWindows()) {
    UpdateGluedForms(this);
    if (code == win::HTCAPTION && !IsMDIChild() && !Iconic() && BlendOnMovingWanted(this)) {
      ActivateAndDrag(this);
      return;
    }
  }
  PassOn(Message);
}

void TsSkinProvider::ButtonReleaseMessage(forms::TMessage& Message) {
  if (!NonClientSkinned() || !FForm->Enabled()) {
    PassOn(Message);
    return;
  }
  const win::HWND h = FForm->Handle();
  // A release in the client area carries key states, never a hit code.
  const int code = Message.Msg == win::WM_LBUTTONUP ? win::HTNOWHERE : TakeForwardedCode(this, Message);
  const int X = win::GET_X_LPARAM(Message.LParam), Y = win::GET_Y_LPARAM(Message.LParam);
  switch (code) {
    case win::HTMINBUTTON:
      if (!biClicked) {
        SetHotHitCode(0, true);
        PassOn(Message);
        return;
      }
      if (!Contains(ButtonMin.cpRect, ImagePoint(this, X, Y))) {
        biClicked = false;
        PassOn(Message);
        return;
      }
      SetHotHitCode(0, true);
      biClicked = false;
      if (forms::Application && forms::Application->MainForm() == FForm) {
        SkipAnimation = true;
        SendMessageDirect(h, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
        SkipAnimation = false;
      } else {
        SendMessageDirect(h, win::WM_SYSCOMMAND, Iconic() ? win::SC_RESTORE : win::SC_MINIMIZE, 0);
      }
      FCommonData->SetBGChanged(true);
      return;
    case win::HTMAXBUTTON: {
      const bool zoomed = Zoomed();
      if (!SystemMenu || !(SystemMenu->EnabledMax() || (zoomed && SystemMenu->EnabledRestore()))) return;
      if (!biClicked) {
        SetHotHitCode(0, true);
        PassOn(Message);
        return;
      }
      SetHotHitCode(0, true);
      RgnChanged = true;
      if (IsMDIChild()) MaxChildProvider = nullptr;
      biClicked = false;
      SendMessageDirect(h, win::WM_SYSCOMMAND, zoomed ? win::SC_RESTORE : win::SC_MAXIMIZE, 0);
      if (SystemMenu) SystemMenu->UpdateItems(false);
      return;
    }
    case win::HTCLOSE: {
      if (!SysMenuEnablesClose() || !biClicked) return;
      biClicked = false;
      ButtonClose.cpState = 0;
      // A form freed by the command takes the provider with it: nothing of it may be touched then.
      SendMessageDirect(h, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
      if (!win::IsWindow(h) || (FForm->ComponentState() & rtl::csDestroying)) return;
      KillAnimations();
      // A refused close leaves the form as it was: the button is drawn back in its normal state.
      if (FForm->Visible() && FCommonData->Skinned())
        SetHotHitCode(0, true);
      else
        CurrentHT = 0;
      return;
    }
    case win::HTHELP:
      if (biClicked) {
        biClicked = false;
        SendMessageDirect(h, win::WM_SYSCOMMAND, win::SC_CONTEXTHELP, 0);
        SetHotHitCode(0, true);
        if (SystemMenu) SystemMenu->UpdateItems(false);
        FForm->Perform(win::WM_NCPAINT, 0, 0);
      } else {
        SetHotHitCode(0, true);
      }
      return;
    case HTMDICLOSE:
    case HTMDIMAX:
    case HTMDIMIN: {
      const bool clicked = biClicked;
      biClicked = false;
      forms::TCustomForm* child = FForm->ActiveMDIChild();
      if (clicked && child && child->HandleAllocated()) {
        const win::WPARAM cmd = code == HTMDICLOSE ? win::SC_CLOSE
                                : code == HTMDIMAX ? win::SC_RESTORE
                                                   : win::SC_MINIMIZE;
        const bool hold = code == HTMDIMIN && MainMDIProvider && MainMDIProvider->SkinData();
        if (hold) MainMDIProvider->SkinData()->BeginUpdate();
        SendMessageDirect(child->Handle(), win::WM_SYSCOMMAND, cmd, 0);
        // The child's own minimise repaints the main form; the update opened here is closed without another paint.
        if (hold) MainMDIProvider->SkinData()->EndUpdate(false);
      }
      SetHotHitCode(0, code == HTMDIMIN);
      return;
    }
    default: break;
  }
  if (code >= HTUDBTN && code < HTUDBTN + FTitleButtons->Count()) {
    if (biClicked) FTitleButtons->Items(code - HTUDBTN)->DoMouseUp(forms::TMouseButton::mbLeft, {}, X, Y);
    biClicked = false;
    SetHotHitCode(0, true);
    return;
  }
  if (code >= HTITEM && code < HTITEM + 256) {
    TacTitleBarItem* item = TitleItemOfHitCode(this, code);
    if (biClicked && item) {
      item->SetState(0);
      const auto alive = item->Alive();
      item->DoMouseUp(forms::TMouseButton::mbLeft, {}, X, Y);
      if (!*alive) {
        // The click took the item away.
      } else if (!item->Visible()) {
        item->FreeTimer();
      } else if (!item->Down()) {
        // Still over the item after the click: it shows its hot look again at once.
        TPoint c{};
        GetMouseCursorPos(c);
        const win::LPARAM at = static_cast<win::LPARAM>((c.y & 0xFFFF) << 16 | (c.x & 0xFFFF));
        const int again =
            BorderForm ? BorderForm->Ex_WMNCHitTest(forms::TMessage{win::WM_NCHITTEST, 0, at, 0}) : HitTest(c.x, c.y);
        if (again == code) {
          item->SetState(1);
          StartItemAnimation(item, 1, false, BorderWindowOf(BorderForm));
          item->SetState(0);
        }
      }
    }
    biClicked = false;
    return;
  }
  if (Message.Msg == win::WM_NCLBUTTONUP && Iconic() && MainMDIProvider) {
    TPoint c{};
    GetMouseCursorPos(c);
    DropSysMenu(c.x, c.y);
  } else {
    PassOn(Message);
  }
  biClicked = false;
}

void TsSkinProvider::MouseLeaveMessage(forms::TMessage& Message) {
  // A child's leave handed up to the form (LParam names the child) is no leave of the form: the pointer may have gone
  // from the child straight onto a caption button, whose hover stays.
  if (Message.Msg == forms::CM_MOUSELEAVE && Message.LParam != 0 &&
      Message.LParam != reinterpret_cast<win::LPARAM>(FForm)) {
    PassOn(Message);
    return;
  }
  if (!(BorderForm && CurrentHT >= HTITEM && CurrentHT < HTITEM + 256)) SetHotHitCode(-1, true);
  biClicked = false;
  PassOn(Message);
}

}  // namespace skin
