// The extended border and shadow window: its creation with the owner, its place and z-order around the owner, the
// layered image pushed from the owner's form image, its region with the hole for the owner's client area, and its
// input (hit codes, cursors, presses that move, size, restore or click the owner, shadow clicks falling through).
#include "skin/forms/acBorderForm.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "platform/win/dwmapi.h"
#include "platform/win/flagsets.h"
#include "platform/win/winuser.h"
#include "skin/controls/acPopupController.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acTitleBar.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace {

win::DWORD StyleOf(win::HWND h) { return h ? static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE)) : 0; }
win::DWORD ExStyleOf(win::HWND h) { return h ? static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_EXSTYLE)) : 0; }

win::LPARAM MakePoint(int X, int Y) {
  return static_cast<win::LPARAM>(static_cast<std::uint16_t>(X) |
                                  (static_cast<std::uint32_t>(static_cast<std::uint16_t>(Y)) << 16));
}

bool InRect(const TRect& r, const TPoint& p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool Has(const rtl::TComponent* c, unsigned bits) { return c && (c->ComponentState() & bits) != 0; }

// Flags under which an animation shows the border window in the owner's place.
constexpr std::uint32_t kAnimationFlags = fsBlendMoving | fsMinimizing | fsSkinChangeCover;
constexpr win::WPARAM kForwarded = static_cast<win::WPARAM>(-1);  // the hit code of a message the window forwards

TacSkinData* SkinOf(TacBorderForm* b) { return b && b->SkinData ? b->SkinData->CommonSkinData() : nullptr; }

// The window's place on the screen; its form's own bounds are not kept up to date (its moves are not passed on).
TRect PlaceOf(TacGlowForm* f) {
  win::RECT r{};
  if (f && f->HandleAllocated()) win::GetWindowRect(f->Handle(), &r);
  return r;
}

}  // namespace

// ---- Life cycle ------------------------------------------------------------------------------------------------------
TacBorderForm::TacBorderForm(rtl::TObject* AOwner)
    : FOwner(AOwner),
      sp(dynamic_cast<TsSkinProvider*>(AOwner)),
      dlg_(sp ? nullptr : dynamic_cast<TacBorderOwner*>(AOwner)) {
  CreateNewForm();
}

TacBorderForm::~TacBorderForm() {
  KillAnimations();
  FreeForm();
  // The title-bar items drew their fades on this window.
  if (sp && !Has(sp, rtl::csDestroying))
    if (TsTitleBar* bar = sp->TitleBar())
      for (int i = 0; i < bar->Items()->Count(); ++i) bar->Items()->Items(i)->ExtForm = nullptr;
}

void TacBorderForm::FreeForm() {
  if (!AForm) return;
  TacGlowForm* f = AForm;
  AForm = nullptr;
  f->WindowProc = OldBorderProc;
  f->Free();
}

void TacBorderForm::CreateNewForm() {
  if (OwnerFormState() & fsShowingChange) return;
  MainRgnReady = false;
  AForm = new TacGlowForm();
  AForm->HandleNeeded();
  const win::HWND h = AForm->Handle();
  // The window takes the mouse and appears on its own: neither a tool window nor one that never activates.
  win::SetWindowLongW(h, win::GWL_EXSTYLE, static_cast<win::LONG>(win::WS_EX_LAYERED));
  ParentHandle = reinterpret_cast<win::HWND>(
      win::SetWindowLongPtrW(h, win::GWLP_HWNDPARENT, reinterpret_cast<win::LONG_PTR>(OwnerHandle())));
  OldBorderProc = AForm->WindowProc;
  AForm->WindowProc = [this](forms::TMessage& m) { BorderWndProc(m); };
}

// ---- Owner queries ---------------------------------------------------------------------------------------------------
win::HWND TacBorderForm::OwnerHandle() {
  if (sp) return sp->FForm && sp->FForm->HandleAllocated() ? sp->FForm->Handle() : nullptr;
  return dlg_ ? dlg_->BorderOwnerHandle() : nullptr;
}

TPoint TacBorderForm::FrameOffset() {
  TacSkinData* sd = SkinOf(this);
  const win::HWND owner = OwnerHandle();
  const int e = GetExtraBorderWidth(this, owner), t = GetExtraTitleHeight(this);
  if (sd && sd->ExDrawMode != 0) return TPoint{e + sd->ExContentOffs, t + sd->ExContentOffs};
  const TRect sh = ShadowSize();
  return TPoint{sh.left + e, sh.top + t};
}

TRect TacBorderForm::ShadowSize() {
  if (sp) return sp->ShadowSize();
  TacSkinData* sd = SkinOf(this);
  return sd ? sd->FormShadowSize : TRect{};
}

int TacBorderForm::OffsetX() {
  return GetExBorderWidth(this) + ShadowSize().left - SysBorderWidth(OwnerHandle(), this, false);
}

int TacBorderForm::OffsetY() {
  const TRect sh = ShadowSize();
  if (sp && sp->FSysExHeight) return sh.top + GetExtraTitleHeight(this) + 4;
  const int c = OwnerCaptionHeight(false);
  return sh.top + (c != 0 ? GetExTitleHeight(this) : 0) - SysBorderWidth(OwnerHandle(), this, false) - c;
}

bool TacBorderForm::PaintAll() {
  if (sp) return sp->PaintAll();
  return dlg_ ? dlg_->PaintAll() : false;
}

void TacBorderForm::KillAnimations() {
  if (sp)
    sp->KillAnimations();
  else if (dlg_)
    dlg_->KillAnimations();
}

void TacBorderForm::SetHotHT(int Code, bool Repaint) {
  if (sp)
    sp->SetHotHitCode(Code, Repaint);
  else if (dlg_)
    dlg_->SetHotHT(Code, Repaint);
}

int TacBorderForm::OwnerCaptionHeight(bool WithExTitle) {
  if (sp) return sp->CaptionHeight(WithExTitle);
  return dlg_ ? dlg_->OwnerCaptionHeight(WithExTitle) : 0;
}

int TacBorderForm::OwnerMenuHeight() { return sp ? sp->MenuLineHeight() : 0; }

TRect TacBorderForm::OwnerIconRect() {
  if (sp) return sp->FIconRect;
  return dlg_ ? dlg_->IconRect() : TRect{};
}

std::uint32_t TacBorderForm::OwnerFormState() {
  if (sp) return sp->FFormState;
  return dlg_ ? dlg_->BorderOwnerState() : 0;
}

TsCaptionButton& TacBorderForm::ButtonClose() { return sp ? sp->ButtonClose : dlg_->CaptionButton(win::HTCLOSE); }
TsCaptionButton& TacBorderForm::ButtonHelp() { return sp ? sp->ButtonHelp : dlg_->CaptionButton(win::HTHELP); }
TsCaptionButton& TacBorderForm::ButtonMax() { return sp ? sp->ButtonMax : dlg_->CaptionButton(win::HTMAXBUTTON); }
TsCaptionButton& TacBorderForm::ButtonMin() { return sp ? sp->ButtonMin : dlg_->CaptionButton(win::HTMINBUTTON); }

win::HWND TacBorderForm::InsertAfterWnd() {
  if (sp && sp->FForm && sp->FForm->FormStyle() == forms::TFormStyle::fsStayOnTop) return win::HWND_TOP;
  const win::HWND owner = OwnerHandle();
  if (ExStyleOf(owner) & win::WS_EX_TOPMOST) return win::HWND_TOPMOST;
  return owner;
}

void TacBorderForm::CheckResetRgn() {
  if (!ResetRgn) return;
  ResetRgn = false;
  if (AForm && AForm->HandleAllocated()) win::SetWindowRgn(AForm->Handle(), MakeRgn(0, 0), win::FALSE);
}

// ---- Region ----------------------------------------------------------------------------------------------------------
win::HRGN TacBorderForm::MakeRgn(int NewWidth, int NewHeight) {
  if (!AForm || !AForm->HandleAllocated()) return nullptr;
  const win::HWND owner = OwnerHandle();
  const std::uint32_t S = OwnerFormState();
  const TRect place = PlaceOf(AForm);
  const int W = place.right - place.left, H = place.bottom - place.top;
  const TRect sh = ShadowSize();
  win::HRGN rgn = nullptr;
  auto whole = [&] {
    if (!rgn) rgn = win::CreateRectRgn(0, 0, W, H);
  };
  auto cut = [&](int l, int t, int r, int b) {
    whole();
    win::HRGN piece = win::CreateRectRgn(l, t, r, b);
    win::CombineRgn(rgn, rgn, piece, win::RGN_DIFF);
    win::DeleteObject(piece);
  };
  if (owner && win::IsZoomed(owner)) {
    const int f = SysBorderWidth(owner, this, false), e = GetExtraBorderWidth(this, owner);
    rgn = win::CreateRectRgn(f + e + sh.left, sh.top + 4, W - f - e - sh.right, H - f - e - sh.bottom);
  }
  if (S & fsSkinChangeCover) {
    whole();
    return rgn;
  }
  const bool moving = (S & (fsBlendMoving | fsMinimizing | fsSnapshot)) != 0;
  const TRect area = GetFormWorkArea(AForm);
  if (moving && place.top < area.top) {
    cut(0, 0, W, area.top - place.top);
    MovRgnChanged = true;
  } else {
    MovRgnChanged = false;
  }
  if (moving) return rgn;
  // The owner's client area shows through the hole.
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  const bool resizing = (S & fsResizing) != 0;
  if (sp && sp->FForm) {
    forms::TCustomForm* f = sp->FForm;
    X0 = sp->OffsetX();
    Y0 = sp->OffsetY();
    if (!resizing || f->FormState().Contains(forms::TFormStateFlag::fsShowing)) {
      X1 = X0 + GetClientWidth(owner) + (sp->SkinnedVScrollWidth ? sp->SkinnedVScrollWidth() : 0);
      Y1 = Y0 + GetClientHeight(owner) + (sp->SkinnedHScrollHeight ? sp->SkinnedHScrollHeight() : 0);
      if (sp->GetLinesCount() > 0 && !(S & fsInNCActivate)) Y0 -= sp->GetLinesCount() * sp->MenuLineHeight();
    } else {
      const int cw = f->ClientWidth(), ch = f->ClientHeight();
      const TRect& last = sp->LastClientRect;
      // A form that has not been sized since it showed has no last client size yet.
      if (last.right > 0 && last.right < cw)
        X1 = X0 + last.right;
      else if (NewWidth != 0 && NewWidth > f->Constraints()->MinWidth())
        X1 = X0 + cw + NewWidth - f->Width();
      else
        X1 = X0 + cw;
      if (last.bottom > 0 && last.bottom < ch)
        Y1 = Y0 + last.bottom;
      else if (NewHeight != 0 && NewHeight > f->Constraints()->MinHeight())
        Y1 = Y0 + ch + NewHeight - f->Height();
      else
        Y1 = Y0 + ch;
    }
  } else if (dlg_) {
    const TPoint o = dlg_->ClientOffset();
    X0 = o.x;
    Y0 = o.y;
    if (resizing) {
      const int cw = GetClientWidth(owner), ch = GetClientHeight(owner);
      const TRect last = dlg_->LastClientRect();
      X1 = X0 + (last.right > 0 && last.right < cw ? last.right
                 : NewWidth != 0                   ? cw + NewWidth - GetWindowWidth(owner)
                                                   : cw);
      Y1 = Y0 + (last.bottom > 0 && last.bottom < ch ? last.bottom
                 : NewHeight != 0                    ? ch + NewHeight - GetWindowHeight(owner)
                                                     : ch);
    } else {
      const int ex = GetExBorderWidth(this);
      X0 = sh.left + ex;
      X1 = X0 + GetClientWidth(owner);
      Y1 = H - ex - sh.bottom;
    }
  }
  if (X1 > X0 && Y1 > Y0)
    cut(X0, Y0, X1, Y1);
  else
    whole();
  return rgn;
}

// ---- Position and image ----------------------------------------------------------------------------------------------
void TacBorderForm::UpdateExBordersPos(bool Redraw, std::uint8_t Blend) {
  if (Locked || ExBorderShowing || (forms::Application && forms::Application->Terminated())) return;
  const win::HWND owner = OwnerHandle();
  win::RECT WR{};
  // Deliberate: not only a skin change's animation keeps the border window where it is: every window animation (a form
  // shown, hidden or changed, a dialog shown) plays on it or over it, and placing and painting it now would show the
  // frame in the middle of the animation.
  if (!owner || !win::GetWindowRect(owner, &WR) || !SkinData || SkinData->PrintDC || WindowAnimationActive) return;
  const bool iconic = win::IsIconic(owner) != 0;
  if (sp && sp->FForm->Left() != WR.left && !iconic) return;  // the form's new place is not in effect yet
  std::uint32_t S = OwnerFormState();
  if (S & (fsRescaling | fsShowingChange)) return;
  if (!AForm) CreateNewForm();
  if (!AForm) return;
  bool anchored = true;
  win::HWND A = nullptr;
  if (sp) {
    forms::TCustomForm* f = sp->FForm;
    // No wait for the screen realigning its forms: the class library's screen has no such alignment pass.
    if ((SkinData->CtrlSkinState & ACS_LOCKED) || sp->FInAnimation || SkinData->Updating() || !sp->NonClientSkinned())
      return;
    if (Has(sp, rtl::csDestroying) || Has(f, rtl::csDestroying)) {
      CheckExBorders(sp, false);  // frees this object
      return;
    }
    if (!win::IsWindowVisible(owner) && (S == 0 || S == fsInNCActivate)) {
      FreeForm();
      SkinData->SetBGChanged(true);
      return;
    }
    ExBorderShowing = true;
    if (f->FormStyle() == forms::TFormStyle::fsStayOnTop && win::GetActiveWindow() == owner)
      win::SetWindowPos(owner, win::HWND_TOP, 0, 0, 0, 0, win::swpRestackOverlay);
    else if (ExStyleOf(owner) & win::WS_EX_TOPMOST)
      win::SetWindowPos(owner, win::HWND_TOPMOST, 0, 0, 0, 0, win::swpRestackOverlay);
    if (!AForm) CreateNewForm();
    if (!AForm) {
      ExBorderShowing = false;
      return;
    }
    if (S & fsResizing)
      anchored = false;
    else
      A = InsertAfterWnd();
  } else {
    if (!win::IsWindowVisible(owner)) return;
    ExBorderShowing = true;
    if (ExStyleOf(owner) & win::WS_EX_TOPMOST) {
      if (win::GetActiveWindow() == owner) win::SetWindowPos(owner, win::HWND_TOPMOST, 0, 0, 0, 0, win::swpZOrderOnly);
      A = win::HWND_TOPMOST;
    } else {
      anchored = false;
    }
  }
  const int offY = OffsetY(), offX = OffsetX();
  S = OwnerFormState();
  if (S & kAnimationFlags) {
    if (SkinData->BGChanged) {
      const std::uint32_t saved = S;
      if (sp && (S & fsRescaling)) sp->FFormState &= ~fsBlendMoving;
      PaintAll();
      if (sp && (saved & fsRescaling)) sp->FFormState |= saved & fsBlendMoving;
    }
    Redraw = true;
    // The animation shows this window alone: the owner's client area goes into the image too, painted from the
    // form and its controls where the window's own pixels are not to be had (off the work area, no image yet).
    const TRect area = sp ? GetFormWorkArea(sp->FForm) : TRect{};
    if (sp && (sp->fAnimating || !SkinData->FCacheBmp || WR.right > area.right || WR.bottom > area.bottom)) {
      if (forms::TBitmap* whole = MakeFormImage(sp, true)) SkinData->FCacheBmp = whole;
      if (SkinData->FCacheBmp) SendSkinCommand(owner, skcFormImage, reinterpret_cast<win::LPARAM>(SkinData->FCacheBmp));
    } else if (forms::TBitmap* image = SkinData->FCacheBmp) {
      const TRect c = GetClientRectInWindow(owner);
      const win::HDC dc = win::GetWindowDC(owner);
      if (dc) {
        win::BitBlt(image->Canvas()->Handle(), offX + c.left, offY + c.top, c.right - c.left, c.bottom - c.top, dc,
                    c.left, c.top, win::SRCCOPY);
        win::ReleaseDC(owner, dc);
      }
      FillAlphaRect(image, TRect{offX + c.left, offY + c.top, offX + c.right, offY + c.bottom}, 255);
      if (sp) SendSkinCommand(owner, skcFormImage, reinterpret_cast<win::LPARAM>(image));
    }
  } else if (SkinData->BGChanged) {
    PaintAll();
    Redraw = true;
  }
  forms::TBitmap* image = SkinData->FCacheBmp;
  const int w = image ? image->Width() : 0, h = image ? image->Height() : 0;
  if (!anchored) A = iconic || (S & fsResizing) ? win::GetWindow(owner, win::GW_HWNDPREV) : owner;
  win::UINT flags = win::SWP_NOACTIVATE | win::SWP_NOOWNERZORDER | win::SWP_NOSENDCHANGING;
  if (S & fsResizing) flags |= win::SWP_NOZORDER;
  const win::HWND bw = AForm->Handle();
  const TRect place = PlaceOf(AForm);
  const bool sizeDiffers = w != place.right - place.left || h != place.bottom - place.top;
  const bool push = image && w > 0 && h > 0 && (Redraw || sizeDiffers);
  if (!push) flags |= win::SWP_NOSIZE;
  if (!Redraw) flags |= win::SWP_NOREDRAW;
  win::POINT P{WR.left - offX, WR.top - offY};
  if (LayeredWindowsSupported() && push && !acInMouseMsg) {
    const std::uint8_t alpha = sp && sp->FForm->AlphaBlend() ? sp->FForm->AlphaBlendValue() : Blend;
    if (sizeDiffers) {
      AForm->SetBounds(P.x, P.y, w, h);
      if (sp && win::IsZoomed(owner)) AForm->SetHeight(h);
    }
    // Deliberate: blur behind the shadow is not asked for: the desktop offers it only in versions older than the one
    // this platform presents, so the request would change nothing.
    if (S & fsBlendMoving)
      win::SetWindowRgn(bw, MakeRgn(0, 0), win::FALSE);
    else if (!(S & fsResizing))
      win::SetWindowRgn(bw, nullptr, win::FALSE);
    win::SIZE size{w, h};
    win::POINT src{0, 0};
    win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, alpha, win::AC_SRC_ALPHA};
    const win::HDC screen = win::GetDC(nullptr);
    win::UpdateLayeredWindow(bw, screen, &P, &size, image->Canvas()->Handle(), &src, 0, &blend, win::ULW_ALPHA);
    win::ReleaseDC(nullptr, screen);
    if (!(S & kAnimationFlags)) win::SetWindowRgn(bw, MakeRgn(0, 0), win::TRUE);
    const bool wasVisible = win::IsWindowVisible(bw) != 0;
    if (wasVisible) {
      win::SetWindowPos(bw, A, 0, 0, 0, 0, flags | win::SWP_NOSIZE | win::SWP_NOMOVE);
    } else {
      // At alpha 0 the owner must not paint while its border window comes up under it.
      const win::DWORD style = StyleOf(owner);
      if (Blend == 0) win::SetWindowLongW(owner, win::GWL_STYLE, static_cast<win::LONG>(style & ~win::WS_VISIBLE));
      win::SetWindowPos(bw, A, 0, 0, 0, 0, win::swpShowInPlace);
      if (Blend == 0)
        win::SetWindowLongW(owner, win::GWL_STYLE, static_cast<win::LONG>(StyleOf(owner) | win::WS_VISIBLE));
    }
    if (!MainRgnReady && Blend == 255 && !(S & fsResizing)) {
      if (sp)
        sp->UpdateFormRgn(wasVisible ? Redraw : true, !wasVisible);
      else if (dlg_)
        dlg_->UpdateFormRgn(wasVisible ? Redraw : true);
      MainRgnReady = true;
    }
    if (sp && sp->FForm->AlphaBlend() && (ExStyleOf(owner) & win::WS_EX_LAYERED))
      SetWindowLayered(owner, true, sp->FForm->AlphaBlendValue());
  } else {
    win::SetWindowPos(bw, A, P.x, P.y, 0, 0, flags | win::SWP_NOSIZE);
  }
  ExBorderShowing = false;
}

// ---- Hit testing -----------------------------------------------------------------------------------------------------
int TacBorderForm::GetBtnIndex(const TPoint& P) {
  // One list in the caption's order: close, maximise, minimise, help, title buttons, title-bar items.
  int n = 0;
  auto test = [&](const TRect& r) {
    ++n;
    return InRect(r, P);
  };
  const win::HWND owner = OwnerHandle();
  if (sp) {
    if (!sp->SystemMenu || !sp->FForm) return 0;
    if (sp->FForm->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu)) {
      if (test(sp->ButtonClose.cpRect)) return n;
      if (sp->SystemMenu->VisibleMax() && test(sp->ButtonMax.cpRect)) return n;
      if ((sp->SystemMenu->VisibleMin() || win::IsIconic(owner)) && test(sp->ButtonMin.cpRect)) return n;
      if (sp->FForm->BorderIcons().Contains(forms::TBorderIcon::biHelp) && test(sp->ButtonHelp.cpRect)) return n;
    }
    for (int i = 0; i < sp->TitleButtons()->Count(); ++i) {
      TsTitleButton* b = sp->TitleButtons()->Items(i);
      if (b->Visible() && test(b->Data.cpRect)) return n;
      if (!b->Visible()) ++n;
    }
    return 0;
  }
  if (!dlg_) return 0;
  TsCustomSysMenu* menu = dlg_->SysMenu();
  if (test(ButtonClose().cpRect)) return n;
  if (menu && menu->VisibleMax() && test(ButtonMax().cpRect)) return n;
  if (menu && (menu->VisibleMin() || win::IsIconic(owner)) && test(ButtonMin().cpRect)) return n;
  if (dlg_->HasHelp() && test(ButtonHelp().cpRect)) return n;
  return 0;
}

int TacBorderForm::Ex_WMNCHitTest(const forms::TMessage& Message) {
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (sp) {
    if (m && m->ManagerState.Contains(TacManagerStateValue::msAnimScaling)) return 0;
    if (sp->OnExtHitTest) {
      win::LRESULT code = 0;
      sp->OnExtHitTest(code);
      if (code != 0) return static_cast<int>(code);
    }
  }
  const win::HWND owner = OwnerHandle();
  if (!owner || !win::IsWindowEnabled(owner) || !AForm || !AForm->HandleAllocated()) return -1;
  win::RECT br{};
  win::GetWindowRect(AForm->Handle(), &br);
  const TPoint p{win::GET_X_LPARAM(Message.LParam) - br.left, win::GET_Y_LPARAM(Message.LParam) - br.top};
  const int W = br.right - br.left, H = br.bottom - br.top;
  const bool iconic = win::IsIconic(owner) != 0, zoomed = win::IsZoomed(owner) != 0;
  const TRect sh = ShadowSize();

  // Caption buttons, title buttons and title-bar items.
  int code = -1;
  if (const int n = GetBtnIndex(p); n > 0) {
    TsCustomSysMenu* menu = sp ? static_cast<TsCustomSysMenu*>(sp->SystemMenu) : dlg_->SysMenu();
    const bool sysButtons = sp ? sp->FForm->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu) : true;
    int k = 0;
    enum { kNone, kClose, kMax, kMin, kHelp } which = kNone;
    if (sysButtons) {
      if (++k == n) which = kClose;
      if (which == kNone && menu && menu->VisibleMax() && ++k == n) which = kMax;
      if (which == kNone && menu && (menu->VisibleMin() || iconic) && ++k == n) which = kMin;
      const bool help = sp ? sp->FForm->BorderIcons().Contains(forms::TBorderIcon::biHelp) : dlg_->HasHelp();
      if (which == kNone && help && ++k == n) which = kHelp;
    }
    switch (which) {
      case kClose:
        if (sp)
          code = sp->SystemMenu->EnabledClose() ? win::HTCLOSE : sp->SystemMenu->VisibleClose() ? win::HTCAPTION : 0;
        else
          code = dlg_->CloseEnabled() ? win::HTCLOSE : 0;
        break;
      case kMax:
        code = menu->EnabledMax() || (menu->EnabledRestore() && !iconic) ? win::HTMAXBUTTON : win::HTCAPTION;
        break;
      case kMin: code = iconic || menu->EnabledMin() ? win::HTMINBUTTON : win::HTCAPTION; break;
      case kHelp: code = win::HTHELP; break;
      default:
        if (sp) {
          const int i = n - k - 1;
          if (i >= 0 && i < sp->TitleButtons()->Count())
            code = sp->TitleButtons()->Items(i)->Enabled ? HTUDBTN + i : -1;
        }
        break;
    }
    if (code != -1) return code;
  }
  if (sp)
    if (auto& items = ProviderServices().TitleItemAt)
      if (const int item = items(sp, p.x, p.y); item >= HTITEM) return item;

  // Sizing zones.
  TacSkinData* sd = SkinOf(this);
  if (!zoomed && (StyleOf(owner) & win::WS_THICKFRAME) && sd) {
    bool top = false, bottom = false, left = false, right = false;
    if (sd->ExDrawMode == 1) {
      const TRect z = SizingZone();
      const int f = SysBorderWidth(owner, this, false);
      if (p.x >= z.left && p.x <= z.right && p.y >= z.top && p.y <= z.bottom) {
        if (p.y >= z.bottom - f)
          bottom = true;
        else if (p.y <= z.top + 4)
          top = true;
        if (p.x <= z.left + f)
          left = true;
        else if (p.x >= z.right - f)
          right = true;
      }
    } else {
      const int d = std::max(sd->ExBorderWidth, 6);
      top = p.y >= sh.top - d && p.y <= sh.top;
      bottom = !top && p.y >= H - sh.bottom && p.y <= H - sh.bottom + d;
      left = p.x >= sh.left - d && p.x <= sh.left;
      right = !left && p.x >= W - sh.right && p.x <= W - sh.right + d;
    }
    if (top && left) return win::HTTOPLEFT;
    if (top && right) return win::HTTOPRIGHT;
    if (bottom && left) return win::HTBOTTOMLEFT;
    if (bottom && right) return win::HTBOTTOMRIGHT;
    if (top) return win::HTTOP;
    if (bottom) return win::HTBOTTOM;
    if (left) return win::HTLEFT;
    if (right) return win::HTRIGHT;
  }
  // Caption and menu line.
  const int caption = OwnerCaptionHeight(true);
  if (p.y >= 0 && p.y <= caption + sh.top) return InRect(OwnerIconRect(), p) ? win::HTSYSMENU : win::HTCAPTION;
  if (p.y <= caption + sh.top + OwnerMenuHeight()) return win::HTMENU;
  if (p.x < sh.left || p.y < sh.top || p.x >= W - sh.right || p.y >= H - sh.bottom) return -1;
  // Size grip.
  const bool grip = sp && ((sp->GripMode == TsGripMode::gmRightBottom && !zoomed &&
                            sp->FForm->BorderStyle() == forms::TFormBorderStyle::bsSizeable) ||
                           sp->InScrollCorner(win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)));
  if (grip && sd && sd->GripRightBottom >= 0 && sd->GripRightBottom < static_cast<int>(sd->ma.size())) {
    const TPoint g = sp->GripPos(sd->GripRightBottom);
    if (p.x > g.x && p.y > g.y) return win::HTBOTTOMRIGHT;
  }
  return -1;
}

TRect TacBorderForm::SizingZone() {
  TacSkinData* sd = SkinOf(this);
  const TRect sh = ShadowSize();
  const TRect place = PlaceOf(AForm);
  const int W = place.right - place.left, H = place.bottom - place.top;
  if (!sd) return TRect{};
  return TRect{sh.left - sd->ExShadowOffs, sh.top - sd->ExShadowOffsT, W + sd->ExShadowOffsR - sh.right,
               H + sd->ExShadowOffsB - sh.bottom};
}

bool TacBorderForm::IsMouseOutside(const forms::TMessage& Message) {
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  const win::HWND owner = OwnerHandle();
  if (!m || (OwnerFormState() & fsBlendMoving) || m->ManagerState.Contains(TacManagerStateValue::msAnimScaling) ||
      Locked || (forms::Application && Has(forms::Application, rtl::csDestroying)) || !AForm ||
      !AForm->HandleAllocated() || !m->IsActive() || !owner || win::IsZoomed(owner))
    return false;
  CheckResetRgn();
  TPoint p{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
  if (Message.Msg != win::WM_MOUSEMOVE) {
    win::RECT br{};
    win::GetWindowRect(AForm->Handle(), &br);
    p.x -= br.left;
    p.y -= br.top;
  }
  TacSkinData* sd = SkinOf(this);
  bool inside;
  if (sd && sd->ExDrawMode == 1) {
    const TRect z = SizingZone();
    inside = p.x >= z.left && p.x <= z.right && p.y >= z.top && p.y <= z.bottom;
  } else {
    const TRect sh = ShadowSize();
    const int g = std::max(6, sd ? sd->ExBorderWidth : 0);
    const TRect place = PlaceOf(AForm);
    inside = p.x >= sh.left - g && p.y >= sh.top - g && p.x < place.right - place.left - sh.right + g &&
             p.y < place.bottom - place.top - sh.bottom + g;
  }
  if (inside) return false;
  SetHotHT(-1);
  return true;
}

bool TacBorderForm::UpdateCursor(forms::TMessage& Message) {
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (m && m->ManagerState.Contains(TacManagerStateValue::msAnimScaling)) return false;
  win::POINT c{};
  win::GetCursorPos(&c);
  forms::TMessage q{win::WM_NCHITTEST, 0, MakePoint(c.x, c.y), 0};
  const int code = Ex_WMNCHitTest(q);
  Message.Result = code;
  if (IsMouseOutside(q)) return false;
  win::UINT_PTR shape = 0;
  switch (code) {
    case win::HTCAPTION:
    case win::HTMENU: shape = win::IDC_ARROW; break;
    case win::HTLEFT:
    case win::HTRIGHT: shape = win::IDC_SIZEWE; break;
    case win::HTTOP:
    case win::HTBOTTOM: shape = win::IDC_SIZENS; break;
    case win::HTTOPLEFT:
    case win::HTBOTTOMRIGHT: shape = win::IDC_SIZENWSE; break;
    case win::HTTOPRIGHT:
    case win::HTBOTTOMLEFT: shape = win::IDC_SIZENESW; break;
    default: return false;
  }
  win::SetCursor(win::LoadCursorW(nullptr, reinterpret_cast<win::LPCWSTR>(shape)));
  return true;
}

// ---- Window procedure ------------------------------------------------------------------------------------------------
void TacBorderForm::BorderWndProc(forms::TMessage& Message) {
  auto pass = [&] {
    if (OldBorderProc) OldBorderProc(Message);
  };
  const win::HWND owner = OwnerHandle();
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  switch (Message.Msg) {
    case win::WM_MOVE:
      if (!sp) return;
      if ((OwnerFormState() & fsBlendMoving) && AForm &&
          (PlaceOf(AForm).top < GetFormWorkArea(AForm).top || MovRgnChanged)) {
        ResetRgn = true;
        CheckResetRgn();
      }
      MoveGluedForms(sp, true);
      return;
    case win::WM_SETFOCUS:
      if (sp && sp->FForm && !Has(sp->FForm, rtl::csDestroying) && owner && win::IsWindowVisible(owner) &&
          sp->FForm->CanFocus() && sp->FForm->Enabled() && sp->FForm->Visible())
        sp->FForm->SetFocus();
      return;
    case win::WM_ERASEBKGND:
    case win::WM_NCPAINT:
    case win::WM_DPICHANGED: return;
    case win::WM_SHOWWINDOW: HandleShowWindow(Message); return;
    case win::WM_SETCURSOR:
      // Over a title-bar item the item keeps the cursor it set.
      if (sp && sp->TitleBar() && sp->CurrentHT >= HTITEM && sp->CurrentHT - HTITEM < sp->TitleBar()->Items()->Count())
        return;
      if (!UpdateCursor(Message)) pass();
      return;
    case win::WM_MOUSEACTIVATE: {
      Message.Result = win::MA_NOACTIVATE;
      const bool activatable = sp ? sp->FForm && sp->FForm->Enabled() && !(ExStyleOf(owner) & win::WS_EX_NOACTIVATE)
                                  : owner && win::IsWindowEnabled(owner);
      if (activatable && owner) win::SetForegroundWindow(owner);
      return;
    }
    case win::WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<win::WINDOWPOS*>(Message.LParam);
      TacSkinData* sd = SkinOf(this);
      if (sp && (OwnerFormState() & fsBlendMoving) && AForm && wp && sd && sp->ScreenSnap && owner &&
          !win::IsZoomed(owner) && !(wp->flags & win::SWP_NOMOVE) && (wp->x != 0 || wp->y != 0)) {
        // The form's frame snaps, not the shadow around it.
        const TPoint o = FrameOffset();
        int x = wp->x + o.x, y = wp->y + o.y;
        SnapPosition(sp, x, y);
        wp->x = x - o.x;
        wp->y = y - o.y;
      }
      pass();
      if (sp && (OwnerFormState() & fsBlendMoving) && wp && !(wp->flags & win::SWP_NOMOVE))
        LastTopLeft = TPoint{wp->x, wp->y};
      return;
    }
    case win::WM_WINDOWPOSCHANGED: {
      KillAnimations();
      pass();
      if (!sp || !sp->FForm || Has(sp, rtl::csDestroying) || Has(sp->FForm, rtl::csDestroying) || !owner ||
          !win::IsWindow(owner))
        return;
      // A running minimise or restore flight keeps the picture it started with.
      if (!sp->FormTimer && win::IsIconic(owner) && !(OwnerFormState() & fsMinimizing)) {
        SkinData->SetBGChanged(true);
        UpdateExBordersPos(false, 255);
      }
      // A form that stays on top keeps its border window right under it; the re-ordering reports back here.
      static bool reordering = false;
      if (sp->FForm->FormStyle() == forms::TFormStyle::fsStayOnTop && AForm && AForm->HandleAllocated() &&
          !reordering) {
        win::BOOL composition = win::FALSE;
        win::DwmIsCompositionEnabled(&composition);
        const bool activeMain =
            forms::Application && forms::Application->MainForm() == sp->FForm && forms::Application->Active();
        reordering = true;
        win::SetWindowPos(AForm->Handle(), composition && activeMain ? InsertAfterWnd() : owner, 0, 0, 0, 0,
                          win::swpShowOverlay);
        reordering = false;
      }
      return;
    }
    case win::WM_NCHITTEST:
      if (IsMouseOutside(Message)) {
        pass();
        Message.Result = win::HTTRANSPARENT;
      } else {
        pass();
        Message.Result = win::HTOBJECT;
      }
      return;
    case win::WM_NCMOUSEMOVE: {
      if (m) m->SetActiveGraphControl(nullptr);
      const int h = Ex_WMNCHitTest(Message);
      Message.Result = h;
      // A form's caption codes turn hot as they do on the form itself; a dialog has only its caption buttons.
      // Deliberate: a form's title-bar items past the first hundred turn hot as well, as on a form without a border
      // window: any item can be pressed here, and one that never lit up would look dead.
      const bool hot = sp ? sp->IsHotCode(h)
                          : h == win::HTMINBUTTON || h == win::HTMAXBUTTON || h == win::HTCLOSE || h == win::HTHELP;
      SetHotHT(hot ? h : 0);
      if (MaxMoving && owner && win::IsZoomed(owner)) {
        const TPoint mouse{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
        if (std::abs(mouse.x - LastMousePos.x) > 5 || std::abs(mouse.y - LastMousePos.y) > 5) DragMaximized(mouse);
      }
      return;
    }
    case win::WM_NCLBUTTONDOWN: {
      if (IsMouseOutside(Message)) return;
      if (PopupController) PopupController->KillAllForms(nullptr);
      ExBorderShowing = false;
      if (!MaxMoving) Message.WParam = kForwarded;
      const int h = Ex_WMNCHitTest(Message);
      if (h == win::HTCAPTION && sp) {
        if (owner && win::IsZoomed(owner)) {
          MaxMoving = true;
          LastMousePos = TPoint{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
          return;
        }
        auto& blend = ProviderServices().StartBlendOnMoving;
        TacBlendOnMoving* b = m ? m->AnimEffects()->BlendOnMoving() : nullptr;
        win::BOOL composition = win::FALSE;
        win::DwmIsCompositionEnabled(&composition);
        if (blend && b && b->Active() && !win::IsIconic(owner) &&
            (!composition || (b->BlendValue != 255 && sp->AllowBlendOnMoving)) && blend(sp))
          return;
      }
      if (h == win::HTCAPTION && dlg_ && m && m->AnimEffects()->BlendOnMoving()->Active()) {
        dlg_->StartBlendMove();
        return;
      }
      if (!owner) return;
      if (h == win::HTSYSMENU) {
        win::SendMessageW(owner, win::WM_NCLBUTTONDOWN, win::HTSYSMENU, Message.LParam);
        return;
      }
      win::SendMessageW(owner, win::WM_NCLBUTTONDOWN, MaxMoving ? Message.WParam : kForwarded, Message.LParam);
      return;
    }
    case win::WM_NCLBUTTONUP:
      if (IsMouseOutside(Message)) return;
      MaxMoving = false;
      if (owner) win::SendMessageW(owner, win::WM_NCLBUTTONUP, kForwarded, Message.LParam);
      return;
    case win::WM_NCLBUTTONDBLCLK: HandleDoubleClick(Message); return;
    case win::WM_NCRBUTTONDOWN:
      if (IsMouseOutside(Message) || !owner) return;
      win::SendMessageW(owner, win::WM_NCRBUTTONDOWN, static_cast<win::WPARAM>(Ex_WMNCHitTest(Message)),
                        Message.LParam);
      return;
    case win::WM_NCRBUTTONUP:
      if (IsMouseOutside(Message) || !owner) return;
      win::SendMessageW(owner, win::WM_NCRBUTTONUP, kForwarded, Message.LParam);
      return;
    default: break;
  }
  if (Message.Msg >= win::WM_MOUSEMOVE && Message.Msg <= win::WM_MBUTTONDBLCLK) {
    // A client message outside the active zone: a one-pixel hole under the mouse lets the next one through.
    if (IsMouseOutside(Message) && OwnerFormState() == 0 && AForm) {
      if (m) m->SetActiveGraphControl(nullptr);
      acInMouseMsg = true;
      win::HRGN rgn = MakeRgn(0, 0);
      if (!rgn) {
        const TRect place = PlaceOf(AForm);
        rgn = win::CreateRectRgn(0, 0, place.right - place.left, place.bottom - place.top);
      }
      const int x = win::GET_X_LPARAM(Message.LParam), y = win::GET_Y_LPARAM(Message.LParam);
      win::HRGN dot = win::CreateRectRgn(x, y, x + 1, y + 1);
      win::CombineRgn(rgn, rgn, dot, win::RGN_DIFF);
      win::DeleteObject(dot);
      if (sp && sp->FForm && sp->FForm->FormState().Contains(forms::TFormStateFlag::fsModal))
        win::DeleteObject(rgn);
      else
        win::SetWindowRgn(AForm->Handle(), rgn, win::FALSE);
      ResetRgn = true;
      acInMouseMsg = false;
    }
    return;
  }
  pass();
}

void TacBorderForm::DragMaximized(const TPoint& Mouse) {
  forms::TCustomForm* f = sp->FForm;
  ExBorderShowing = true;
  f->SetWindowState(forms::TWindowState::wsNormal);
  const int top = Mouse.y >= 0 && Mouse.y <= 24 ? -8 : Mouse.y - 8;
  f->SetBounds(Mouse.x - f->Width() / 2, top, f->Width(), f->Height());
  ExBorderShowing = false;
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  TacBlendOnMoving* b = m ? m->AnimEffects()->BlendOnMoving() : nullptr;
  auto& blend = ProviderServices().StartBlendOnMoving;
  bool started = false;
  if (blend && b && b->Active() && b->BlendValue != 255 && sp->AllowBlendOnMoving) {
    if (f->CanFocus()) f->SetFocus();
    started = blend(sp);
  }
  if (!started) {
    // The system move, as a press on the caption of the restored form starts it.
    forms::TMessage press{win::WM_NCLBUTTONDOWN, win::HTCAPTION, MakePoint(Mouse.x, Mouse.y), 0};
    BorderWndProc(press);
  }
  MaxMoving = false;
}

void TacBorderForm::HandleDoubleClick(forms::TMessage& Message) {
  MaxMoving = false;
  const int h = Ex_WMNCHitTest(Message);
  Message.WParam = static_cast<win::WPARAM>(h);
  if (!sp || !sp->FForm) return;
  forms::TCustomForm* f = sp->FForm;
  const win::HWND owner = OwnerHandle();
  if (!owner) return;
  const bool iconic = win::IsIconic(owner) != 0, zoomed = win::IsZoomed(owner) != 0;
  const bool sizeable = f->BorderStyle() == forms::TFormBorderStyle::bsSizeable;
  const TRect area = GetFormWorkArea(f);
  switch (h) {
    case win::HTCAPTION: {
      TsSystemMenu* menu = sp->SystemMenu;
      const bool toggles = (f->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu) && menu &&
                            (menu->EnabledMax() || menu->EnabledRestore())) ||
                           (f->BorderStyle() == forms::TFormBorderStyle::bsNone && iconic);
      if (toggles || iconic) {
        win::SendMessageW(owner, win::WM_SYSCOMMAND, toggles && !zoomed && !iconic ? win::SC_MAXIMIZE : win::SC_RESTORE,
                          0);
        if (sp->SystemMenu) sp->SystemMenu->UpdateItems(false);
      }
      Message.WParam = 0;
      return;
    }
    case win::HTSYSMENU: win::SendMessageW(owner, win::WM_SYSCOMMAND, win::SC_CLOSE, 0); return;
    case win::HTLEFT:
    case win::HTRIGHT:
      if (!sizeable) return;
      if (sp->FFormState & fsStretchedH) {
        f->SetBounds(sp->NormalBounds.left, f->Top(), sp->NormalBounds.right, f->Height());
        sp->FFormState &= ~fsStretchedH;
      } else {
        sp->NormalBounds.left = f->Left();
        sp->NormalBounds.right = f->Width();
        const int e = GetExtraBorderWidth(this, owner);
        f->SetBounds(area.left + e, f->Top(), area.right - area.left - 2 * e, f->Height());
        sp->FFormState |= fsStretchedH;
      }
      return;
    case win::HTTOP:
    case win::HTBOTTOM:
      if (!sizeable) return;
      if (sp->FFormState & fsStretchedV) {
        f->SetBounds(f->Left(), sp->NormalBounds.top, f->Width(), sp->NormalBounds.bottom);
        sp->FFormState &= ~fsStretchedV;
      } else {
        sp->NormalBounds.top = f->Top();
        sp->NormalBounds.bottom = f->Height();
        const int t = GetExtraTitleHeight(this), e = GetExtraBorderWidth(this, owner);
        f->SetBounds(f->Left(), area.top + t, f->Width(), area.bottom - area.top - t - e);
        sp->FFormState |= fsStretchedV;
      }
      return;
    default: break;
  }
  if (h >= HTITEM && h <= HTITEM + 255 && sp->TitleBar()) {
    const int x = win::GET_X_LPARAM(Message.LParam), y = win::GET_Y_LPARAM(Message.LParam);
    auto& items = ProviderServices().TitleItemDblClick;
    if (items && items(sp, h - HTITEM, x, y)) return;
    // Any other item is clicked again.
    forms::TMessage down{win::WM_NCLBUTTONDOWN, static_cast<win::WPARAM>(h), Message.LParam, 0};
    BorderWndProc(down);
    forms::TMessage up{win::WM_NCLBUTTONUP, static_cast<win::WPARAM>(h), Message.LParam, 0};
    BorderWndProc(up);
  }
}

void TacBorderForm::HandleShowWindow(forms::TMessage& Message) {
  auto pass = [&] {
    if (OldBorderProc) OldBorderProc(Message);
  };
  forms::TCustomForm* main = forms::Application ? forms::Application->MainForm() : nullptr;
  // Any other owner's border window goes and comes with its owner through the platform's handling of this message
  // (a minimised owner hides its owned windows so).
  if (!sp || !sp->FForm || main != sp->FForm) {
    pass();
    return;
  }
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  // Deliberate: the engine keeps one flag for every window animation, a skin change's among them, so any animation
  // that plays sends the message to the last rule below, as a skin change does.
  if (LayeredWindowsSupported() && !WindowAnimationActive && forms::Application->MainFormOnTaskBar() &&
      sp->NonClientSkinned()) {
    const bool hiding = Message.WParam == 0 &&
                        (Message.LParam == 0 || Message.LParam == static_cast<win::LPARAM>(win::SW_PARENTCLOSING));
    if (hiding) {
      if (sp->FFormState & fsMinimizing) {
        Message.Result = 0;
        return;
      }
      if (sp->FFormState & fsSnapshot) return;
      if (sp->AllowAnimation && m && m->AnimEffects()->FormHide()->Active() && m->Effects()->AllowAnimation() &&
          m->ShowState != TShowAction::saMinimize) {
        // The form's hide animation shows this picture; the window stays until it takes over.
        sp->FFormState |= fsSnapshot;
        if (forms::TBitmap* whole = MakeFormImage(sp, true)) SkinData->FCacheBmp = whole;
        ExBorderShowing = true;
        return;
      }
    }
    pass();
    return;
  }
  // The main form's border window is hidden with it only where the main form is not the one on the taskbar.
  if (Message.WParam == 1 || (!forms::Application->Terminated() && !forms::Application->MainFormOnTaskBar())) pass();
}

// ---- The provider's border window ------------------------------------------------------------------------------------
void CheckExBorders(TsSkinProvider* Provider, bool Allow) {
  if (!Provider) return;
  forms::TCustomForm* f = Provider->FForm;
  TsSkinManager* m = Provider->SkinManager();
  const bool applies =
      Allow && f && f->HandleAllocated() && m &&
      (f->BorderStyle() != forms::TFormBorderStyle::bsNone || (StyleOf(f->Handle()) & win::WS_CHILD)) &&
      Provider->NonClientSkinned() && !f->Parent() && f->FormStyle() != forms::TFormStyle::fsMDIChild &&
      Provider->GetAllowExtBorders() && !(win::IsZoomed(f->Handle()) && m->Options()->NativeBordersMaximized()) &&
      f->Showing() && !Has(Provider, rtl::csDestroying) && !Has(f, rtl::csDestroying);
  if (applies) {
    if (!Provider->BorderForm) {
      auto* b = new TacBorderForm(Provider);
      b->SkinData = Provider->SkinData();
      Provider->BorderForm = b;
      Provider->RgnChanged = true;
    }
    Provider->SkinData()->SetBGChanged(true);
    Provider->BorderForm->UpdateExBordersPos(true, 255);
    return;
  }
  if (TacBorderForm* b = Provider->BorderForm) {
    Provider->BorderForm = nullptr;
    delete b;
    // The form draws its own frame again: a new image and the region of its skin's corners.
    if (Provider->SkinData()) Provider->SkinData()->SetBGChanged(true);
    Provider->RgnChanged = true;
  }
}

void PaintExBorderShadow(TsSkinProvider* Provider, forms::TBitmap* Image) {
  if (!Provider) return;
  if (!Provider->UWPMode()) {
    PaintExBorderShadow(Provider->BorderForm, Provider->FormActive, Provider->SkinData()->SkinIndex,
                        Provider->FTitleSkinIndex, Image);
    return;
  }
  // UWP mode: no frame is drawn; the window shadow lies around the client area, the rest of the image is empty.
  forms::TBitmap* t = Provider->UWPShadowTemplate(Provider->FormActive);
  if (Provider->BorderForm) Provider->BorderForm->ShadowTemplate = t;
  if (!Image || !t || t->Width() < 1 || t->Height() < 1) return;
  const int W = Image->Width(), H = Image->Height(), tw = t->Width(), th = t->Height();
  const TRect c = Provider->UWPClientRect();
  FillColorAround(Image, TRect{0, 0, W, H}, c, 0, 0);
  const TRect sh = Provider->UWPShadowSize;
  const TRect D{std::max(0, c.left - sh.left), std::max(0, c.top - sh.top), std::min(W, c.right + sh.right),
                std::min(H, c.bottom + sh.bottom)};
  const TRect rim{tw / 2, th / 2, tw - tw / 2, th - th / 2};
  auto templateX = [&](int x) {
    const int dx = x - D.left;
    return std::clamp(dx < rim.left ? dx : x >= D.right - rim.right ? tw - (D.right - x) : rim.left, 0, tw - 1);
  };
  auto templateY = [&](int y) {
    const int dy = y - D.top;
    return std::clamp(dy < rim.top ? dy : y >= D.bottom - rim.bottom ? th - (D.bottom - y) : rim.top, 0, th - 1);
  };
  PixelRows img, tpl;
  if (!img.Open(Image) || !tpl.Open(t)) return;
  for (int y = D.top; y < D.bottom; ++y) {
    std::uint32_t* row = img.Row(y);
    const std::uint32_t* from = tpl.Row(templateY(y));
    for (int x = D.left; x < D.right; ++x)
      if (!(x >= c.left && x < c.right && y >= c.top && y < c.bottom)) row[x] = from[templateX(x)];
  }
}

void PaintExBorderShadow(TacBorderForm* Border, bool Active, int SkinIndex, int TitleIndex, forms::TBitmap* Image) {
  TacBorderForm* b = Border;
  TacSkinData* sd = SkinOf(b);
  if (!b || !sd || !Image) return;
  b->ShadowTemplate = Active ? sd->ShdaTemplate : sd->ShdiTemplate;
  forms::TBitmap* t = b->ShadowTemplate;
  if (!t || t->Width() < 1 || t->Height() < 1) return;
  const TRect sh = b->ShadowSize();
  const int W = Image->Width(), H = Image->Height(), tw = t->Width(), th = t->Height();
  // The template's rim goes around the image: the skin's own border image brings its margins (shadow and border),
  // the drawn window shadow is a shadow of a window with no size, as wide as the shadow on each side. Corners go
  // to the image's corners, the line between them is drawn out along the sides; the middle stays the owner's.
  TRect rim = sh;
  if (sd->ExBorder >= 0 && sd->ExBorder < static_cast<int>(sd->ma.size())) {
    const TsMaskData& e = sd->ma[static_cast<size_t>(sd->ExBorder)];
    rim = TRect{e.WL, std::min<int>(e.WT, H / 2), e.WR, std::min<int>(e.WB, H / 2)};
  }
  auto templateX = [&](int x) {
    return std::clamp(x < rim.left ? x : x >= W - rim.right ? tw - (W - x) : rim.left, 0, tw - 1);
  };
  auto templateY = [&](int y) {
    return std::clamp(y < rim.top ? y : y >= H - rim.bottom ? th - (H - y) : rim.top, 0, th - 1);
  };
  PixelRows img, tpl;
  if (!img.Open(Image) || !tpl.Open(t)) return;
  for (int y = 0; y < H; ++y) {
    const bool band = y < rim.top || y >= H - rim.bottom;
    std::uint32_t* row = img.Row(y);
    const std::uint32_t* from = tpl.Row(templateY(y));
    for (int x = 0; x < W; ++x) {
      if (!band && x >= rim.left && x < W - rim.right) {
        x = W - rim.right - 1;
        continue;
      }
      row[x] = from[templateX(x)];
    }
  }
  // Where the frame's corners are cut round (the key colour in the skin's border image: the title's for the top
  // corners when it has one), the shadow under the window shows through: those pixels take the template's own
  // pixels there, from its matching corner. A border the skin draws itself (extended drawing) has its corners.
  // Deliberate: a title without an image of its own leaves the top corners to the frame's border image, taken whole as
  // for a form: cut to 8 x 8 pixels, a wider corner would keep the key colour in its outer pixels on the right.
  if (sd->ExDrawMode == 1) return;
  auto borderImage = [&](int Section) {
    if (Section < 0 || Section >= static_cast<int>(sd->gd.size())) return -1;
    const int i = sd->gd[static_cast<size_t>(Section)].BorderIndex;
    return i >= 0 && i < static_cast<int>(sd->ma.size()) ? i : -1;
  };
  const int frame = borderImage(SkinIndex);
  TsSkinManager* m = b->SkinData ? b->SkinData->SkinManager() : nullptr;
  int title = m && TitleIndex >= 0 && TitleIndex < static_cast<int>(sd->gd.size())
                  ? m->GetMaskIndex(TitleIndex, u"BORDERSMASK", sd)
                  : -1;
  if (title >= static_cast<int>(sd->ma.size())) title = -1;
  const TRect f{sh.left, sh.top, W - sh.right, H - sh.bottom};
  for (const int corner : {13, 14, 16, 17}) {
    const bool right = corner == 14 || corner == 17, bottom = corner >= 16;
    const int image = bottom || title < 0 ? frame : title;
    if (image < 0) continue;
    const TsMaskData& k = sd->ma[static_cast<size_t>(image)];
    const int cw = right ? k.WR : k.WL, ch = bottom ? k.WB : k.WT;
    const int left = right ? f.right - cw : f.left, top = bottom ? f.bottom - ch : f.top;
    const TPoint from{right ? tw - (W - left) : left, bottom ? th - (H - top) : top};
    CopyKeyedPixels(Image, t, TRect{left, top, left + cw, top + ch}, corner, sd, image, from);
  }
}

// ---- Registration ----------------------------------------------------------------------------------------------------
namespace {

void StartBorderForms() {
  auto& s = ProviderServices();
  s.ExBorderWidth = [](TacBorderForm* b) {
    TacSkinData* sd = SkinOf(b);
    return sd ? sd->ExBorderWidth : 0;
  };
  s.ExTitleHeight = [](TacBorderForm* b) {
    TacSkinData* sd = SkinOf(b);
    if (!sd) return 0;
    const win::HWND owner = b->OwnerHandle();
    return owner && win::IsZoomed(owner) ? sd->ExMaxHeight : sd->ExTitleHeight;
  };
  s.ExtraTitleHeight = [](TacBorderForm* b) {
    return b->OwnerCaptionHeight(true) - b->OwnerCaptionHeight(false) - SysBorderWidth(b->OwnerHandle(), b, false);
  };
  s.HasSkinManager = [](TacBorderForm* b) { return b->SkinData && b->SkinData->SkinManager(); };
  s.ShadowSize = [](TsSkinProvider* p) -> TRect {
    if (p->UWPMode()) return p->UWPShadowSize;
    TacSkinData* sd = p->SkinData() ? p->SkinData()->CommonSkinData() : nullptr;
    return sd ? sd->FormShadowSize : TRect{};
  };
  s.CheckExBorders = [](TsSkinProvider* p) {
    TsSkinManager* m = p->SkinManager();
    CheckExBorders(p, m && m->ExtendedBorders());
  };
  s.FreeExBorders = [](TsSkinProvider* p) { CheckExBorders(p, false); };
  s.UpdateExBorders = [](TsSkinProvider* p, bool Repaint, std::uint8_t Alpha) {
    if (p->BorderForm) p->BorderForm->UpdateExBordersPos(Repaint, Alpha);
  };
}

void StopBorderForms() {
  auto& s = ProviderServices();
  s.ExBorderWidth = nullptr;
  s.ExTitleHeight = nullptr;
  s.ExtraTitleHeight = nullptr;
  s.HasSkinManager = nullptr;
  s.ShadowSize = nullptr;
  s.CheckExBorders = nullptr;
  s.FreeExBorders = nullptr;
  s.UpdateExBorders = nullptr;
}

}  // namespace

void RegisterBorderFormsUnit() { RegisterSkinUnit(supSkinProvider, StartBorderForms, StopBorderForms); }

}  // namespace skin
