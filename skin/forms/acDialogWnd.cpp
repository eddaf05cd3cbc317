// The dialog handler: the frame of a standard dialog drawn from the skin, its caption buttons, hit codes and
// system menu, and the answers a dialog gives to the library command message.
#include <algorithm>
#include <utility>

#include "platform/forms/controls.h"
#include "platform/rtl/clock.h"
#include "platform/win/dialog.h"
#include "platform/win/flagsets.h"
#include "platform/win/menu.h"
#include "platform/win/nonclient.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acDials.h"
#include "skin/forms/acDwm.h"
#include "skin/forms/acFades.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/MessageBox.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

bool acDlgButtonPressed = false;
bool acMsgBoxCentered = false;

namespace {

// 1324: an MDI child of the class library moved or was resized; 1326 is answered the same way.
constexpr win::UINT WM_MDICHILDMOVED = 1324, WM_CHILDRENCHANGED = 1326;
constexpr win::WPARAM SC_DRAGMOVE = 0xF012;
constexpr win::WPARAM kForwarded = static_cast<win::WPARAM>(-1);  // hit code of a message the border window forwards

}  // namespace

// ---- Life cycle ---------------------------------------------------------------------------------------------------------
TacDialogWnd::~TacDialogWnd() = default;

void TacDialogWnd::BeforeDestruction() {
  KillAnimations();
  for (forms::TBitmap** b : {&TempBmp, &TitleBG}) {
    if (*b) (*b)->Free();
    *b = nullptr;
  }
  delete TitleGlyph;
  TitleGlyph = nullptr;
  delete TitleFont;
  TitleFont = nullptr;
  delete MoveTimer;
  MoveTimer = nullptr;
  delete CoverForm;
  CoverForm = nullptr;
  if (SystemMenu) SystemMenu->Free();
  SystemMenu = nullptr;
  // A glow may belong to one of the dialog's controls, whose skin data goes with the dialog.
  ClearGlows(true);
  if (FBrush) win::DeleteObject(FBrush);
  FBrush = nullptr;
  SetExtBorders(false);
  TacScrollWnd::BeforeDestruction();
}

void TacDialogWnd::AfterCreation() {
  TacScrollWnd::AfterCreation();
  Initialized = false;
  RgnChanged = true;
  BorderStyle = TacBorderStyle::acbsSingle;
  TempBmp = NewBitmap32(0, 0);
  FFormActive = true;
  FWMPaintForbidden = OSMajorVersion > 5;
  FCaptionSkinIndex = -1;
  TitleIndex = -1;
  SystemMenu = new TacSystemMenu(nullptr);
  SystemMenu->FOwner = this;
  SystemMenu->UpdateItems();
  if (SkinData) SkinData->SetUpdating(true);
  const auto cs = static_cast<win::LONG_PTR>(win::GetClassLongPtrW(CtrlHandle, win::GCL_STYLE));
  win::SetClassLongPtrW(CtrlHandle, win::GCL_STYLE, cs & ~static_cast<win::LONG_PTR>(win::CS_SAVEBITS));
  if (NCSkinned()) SetDwmTransitions(CtrlHandle, true);
  if (TsSkinManager* m = DefaultManager(); m && m->SkinnedPopups()) HookControlMenu(SystemMenu, m);
  InitButtons();
}

void TacDialogWnd::RestoreStdParams() {
  TacScrollWnd::RestoreStdParams();
  // The window gets back what the skinning took: the platform's caption buttons and its square corners.
  if (InDestroying || !CtrlHandle || !win::IsWindow(CtrlHandle)) return;
  if (dwStyle & win::WS_SYSMENU) {
    const auto style = static_cast<win::DWORD>(win::GetWindowLongW(CtrlHandle, win::GWL_STYLE));
    win::SetWindowLongW(CtrlHandle, win::GWL_STYLE, static_cast<win::LONG>(style | win::WS_SYSMENU));
  }
  win::SetWindowRgn(CtrlHandle, nullptr, win::FALSE);
  if (win::IsWindowVisible(CtrlHandle)) win::RedrawWindow(CtrlHandle, nullptr, nullptr, win::rdwRedrawAll);
}

bool TacDialogWnd::NCSkinned() {
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  return m && m->Options()->DrawNonClientArea();
}

void TacDialogWnd::InitParams() {
  if (!NCSkinned()) return;
  dwStyle = win::GetWindowLongW(CtrlHandle, win::GWL_STYLE);
  dwExStyle = win::GetWindowLongW(CtrlHandle, win::GWL_EXSTYLE);
  const bool tool = dwExStyle & win::WS_EX_TOOLWINDOW;
  // Deliberate: a tool window takes the tool-window styles, from which its small caption and small glyphs follow; a
  // window with neither a sizing nor a modal frame has a single one: taken for a sizeable window it would get a sizing
  // frame's width and a working "Size" item in its system menu.
  if ((dwStyle & (win::WS_POPUP | win::WS_CAPTION)) == win::WS_POPUP)
    BorderStyle = TacBorderStyle::acbsNone;
  else if (dwStyle & win::WS_THICKFRAME)
    BorderStyle = tool ? TacBorderStyle::acbsSizeToolWin : TacBorderStyle::acbsSizeable;
  else if (tool)
    BorderStyle = TacBorderStyle::acbsToolWindow;
  else if (dwStyle & win::DS_MODALFRAME)
    BorderStyle = TacBorderStyle::acbsDialog;
  else
    BorderStyle = TacBorderStyle::acbsSingle;
  MakeTitleGlyph();
  InitButtons();
  if (!TitleFont) TitleFont = new forms::TFont;
  if (win::HFONT f = CreateCaptionFont(96)) TitleFont->SetHandle(f);
  win::SetWindowLongW(CtrlHandle, win::GWL_STYLE, static_cast<win::LONG>(dwStyle & ~win::WS_SYSMENU));
  if (SystemMenu) SystemMenu->UpdateItems();
}

void TacDialogWnd::InitButtons() {
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (!sd || !m || sd->gd.empty()) return;
  using G = TacTitleGlyph;
  ButtonMin.cpHitCode = win::HTMINBUTTON;
  ButtonMax.cpHitCode = win::HTMAXBUTTON;
  ButtonClose.cpHitCode = win::HTCLOSE;
  ButtonHelp.cpHitCode = win::HTHELP;
  const bool big = BorderStyle == TacBorderStyle::acbsDialog || BorderStyle == TacBorderStyle::acbsSingle ||
                   BorderStyle == TacBorderStyle::acbsSizeable;
  struct Row {
    TsCaptionButton* b;
    G normal, small;
  };
  const G close = HasMinBox() || HasMaxBox() ? G::tgClose : G::tgCloseAlone;
  for (const Row& r : {Row{&ButtonClose, close, G::tgSmallClose}, Row{&ButtonMax, G::tgMax, G::tgSmallMax},
                       Row{&ButtonMin, G::tgMin, G::tgSmallMin}, Row{&ButtonHelp, G::tgHelp, G::tgSmallHelp}}) {
    r.b->cpGlyphType = big ? r.normal : r.small;
    r.b->cpHaveAlignment =
        big || sd->TitleGlyphs[static_cast<size_t>(r.normal)] == sd->TitleGlyphs[static_cast<size_t>(r.small)];
  }
  TitleIndex = m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssDialogTitle)];
}

void TacDialogWnd::KillAnimations() {
  for (TsCaptionButton* b : {&ButtonMin, &ButtonMax, &ButtonClose, &ButtonHelp}) FreeButtonFade(*b);
}

bool TacDialogWnd::Iconic() { return win::IsIconic(CtrlHandle); }
bool TacDialogWnd::Zoomed() { return win::IsZoomed(CtrlHandle); }

bool TacDialogWnd::CloseEnabled() {
  return HasSysMenu() && !(win::GetClassLongPtrW(CtrlHandle, win::GCL_STYLE) & win::CS_NOCLOSE);
}
bool TacDialogWnd::MaxEnabled() {
  return HasMaxBox() && !Zoomed() &&
         (BorderStyle == TacBorderStyle::acbsSingle || BorderStyle == TacBorderStyle::acbsSizeable ||
          BorderStyle == TacBorderStyle::acbsSizeToolWin);
}
bool TacDialogWnd::MinEnabled() { return HasMinBox() && !Iconic(); }
bool TacDialogWnd::RestoreEnabled() { return HasMaxBox() && (Iconic() || Zoomed()); }

bool TacDialogWnd::ValidSection(int Index) {
  return IsValidSection(SkinData ? SkinData->CommonSkinData() : nullptr, Index);
}

int TacDialogWnd::SectionState(int Index, int Wanted) {
  if (!ValidSection(Index)) return 0;
  const int states = SkinData->CommonSkinData()->gd[static_cast<size_t>(Index)].States;
  return std::max(0, std::min(Wanted, states - 1));
}

const TsMaskData* TacDialogWnd::GlyphImage(TacTitleGlyph Glyph) {
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  if (!sd || Glyph == TacTitleGlyph::tgNone) return nullptr;
  const int i = sd->TitleGlyphs[static_cast<size_t>(Glyph)];
  return i >= 0 && i < static_cast<int>(sd->ma.size()) ? &sd->ma[static_cast<size_t>(i)] : nullptr;
}

win::HBRUSH TacDialogWnd::DialogBrush() {
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  const TColor c = m ? m->GetGlobalColor() : forms::ColorToRGB(forms::clBtnFace);
  // One brush per colour, owned here: the platform frees no brush a dialog hands out.
  if (!FBrush || FBrushColor != c) {
    if (FBrush) win::DeleteObject(FBrush);
    FBrush = win::CreateSolidBrush(static_cast<win::COLORREF>(forms::ColorToRGB(c)));
    FBrushColor = c;
  }
  return FBrush;
}

void TacDialogWnd::SkinNewChildren() {
  if (Provider) Provider->SkinChildren(CtrlHandle);
}

// ---- The window procedure ------------------------------------------------------------------------------------------------
void TacDialogWnd::acWndProc(forms::TMessage& Message) {
  const win::HWND h = CtrlHandle;
  auto old = [&] { Message.Result = CallPrevWndProc(h, Message.Msg, Message.LParam, Message.WParam); };
  auto def = [&] { TacScrollWnd::acWndProc(Message); };
  const bool visible = win::IsWindowVisible(h);
  switch (Message.Msg) {
    case win::WM_DESTROY:
    case win::WM_NCDESTROY:
      if (SkinData && SkinData->FCacheBmp) SkinData->FCacheBmp->SetSize(0, 0);
      if (OldProc || OldWndProc) {
        old();
        InDestroying = true;
        TacMainWnd* self = this;
        DetachWndHandler(h, false, false, self);
        Destroyed = true;
      }
      // Deliberate: without a previous procedure the window's own handling already ran; it is not asked twice.
      return;
    case win::WM_SIZE: Sized(Message); return;
    case win::WM_SETFOCUS:
      old();
      if (win::HWND active = win::GetActiveWindow()) win::RedrawWindow(active, nullptr, nullptr, win::rdwRedrawAll);
      return;
    case win::WM_ENABLE:
      if (!visible) break;
      old();
      if (SkinData) SkinData->SetBGChanged(true);
      win::SendMessageW(h, win::WM_NCPAINT, 0, 0);
      return;
    case win::WM_SETTEXT:
      if (!visible) break;
      old();
      Caption = GetWindowTextString(h);
      if (SkinData) SkinData->SetBGChanged(true);
      if (BorderVisible())
        BorderForm->UpdateExBordersPos(false, 255);
      else
        win::SendMessageW(h, win::WM_NCPAINT, 0, 0);
      return;
    case win::WM_PAINT:
      if (FWMPaintForbidden) {
        win::PAINTSTRUCT ps{};
        win::BeginPaint(h, &ps);
        win::EndPaint(h, &ps);
        Message.Result = 0;
      } else {
        old();
      }
      return;
    case win::WM_ERASEBKGND:
      GetWindowAndParentRects(this);
      if (!Initialized) {
        Initialized = true;
        SkinNewChildren();
      }
      Caption = GetWindowTextString(h);
      PaintBackground(reinterpret_cast<win::HDC>(Message.WParam));
      Message.Result = 1;
      return;
    case win::WM_SHOWWINDOW: Shown(Message); return;
    case win::WM_DRAWITEM: {
      auto* dis = reinterpret_cast<win::DRAWITEMSTRUCT*>(Message.LParam);
      if (dis) {
        SelectSkinMainFont(dis->hDC);
        if (dis->CtlType == win::ODT_STATIC) win::SetBkMode(dis->hDC, win::TRANSPARENT);
      }
      break;
    }
    case win::WM_NCHITTEST: {
      const int x = win::GET_X_LPARAM(Message.LParam), y = win::GET_Y_LPARAM(Message.LParam);
      const int code = NCSkinned() ? HitTest(x, y) : win::HTNOWHERE;
      if (code == win::HTNOWHERE || code == win::HTCAPTION) {
        old();
        ClearHot();
      } else {
        Message.Result = code;
      }
      return;
    }
    case win::WM_NCPAINT:
      if (!NCSkinned()) {
        old();
        return;
      }
      if (!visible) break;
      if (!Initialized) {
        Initialized = true;
        SkinNewChildren();
      }
      GetWindowAndParentRects(this);
      if (FLastClientRect.right <= FLastClientRect.left) {
        win::RECT c{};
        win::GetClientRect(h, &c);
        FLastClientRect = TRect{0, 0, c.right - c.left, c.bottom - c.top};
      }
      Caption = GetWindowTextString(h);
      if (BorderForm && !BorderVisible() && !WindowAnimationActive) {
        if (IsDwmCompositionEnabled()) {
          if (SkinData && SkinData->BGChanged) PaintAll();
          UpdateFormRgn(false);
          BorderForm->UpdateExBordersPos(true, 255);
          win::SetForegroundWindow(h);
          win::SetActiveWindow(h);
        } else {
          BorderForm->UpdateExBordersPos(false, 255);
        }
      }
      NCPaint();
      Message.Result = 0;
      return;
    case win::WM_NCACTIVATE:
      if (!visible) break;
      win::SendMessageW(h, win::WM_SETREDRAW, 0, 0);
      old();
      FFormActive = (Message.WParam & 0xFFFF) != 0;
      win::SendMessageW(h, win::WM_SETREDRAW, 1, 0);
      if (NCSkinned()) {
        if (SkinData) SkinData->SetBGChanged(true);
        win::InvalidateRect(h, nullptr, win::FALSE);
        win::RedrawWindow(h, nullptr, nullptr, win::rdwInvalidateAllUnerased);
        if (BorderVisible()) BorderForm->UpdateExBordersPos(true, 255);
      } else {
        old();
      }
      return;
    case win::WM_GETDLGCODE: Message.Result = 0; return;
    case win::WM_NCLBUTTONDOWN: {
      int code = static_cast<int>(Message.WParam);
      if (BorderForm && code == 19) {
        old();
        return;
      }
      if (BorderForm && Message.WParam == kForwarded) {
        code = BorderForm->Ex_WMNCHitTest(Message);
      } else if (code < win::HTLEFT || code > win::HTBOTTOMRIGHT) {
        const int x = win::GET_X_LPARAM(Message.LParam), y = win::GET_Y_LPARAM(Message.LParam);
        const int hit = HitTest(x, y);
        // Deliberate: outside the button row the hit test has no answer and the message's own code stands: taking
        // HTNOWHERE instead would move the dialog without its blend when the caption is grabbed above or below the
        // buttons, and hand a press on the icon there to the platform's unskinned window menu.
        if (hit != win::HTNOWHERE) code = hit;
      }
      MouseDown(Message, code);
      return;
    }
    case win::WM_NCLBUTTONUP: MouseUp(Message, ForwardedCode(Message)); return;
    case win::WM_LBUTTONUP:
      // Deliberate: a press on a caption button released over the client area does nothing: this release carries
      // key flags, not a hit code, and read as one it could minimise or close the dialog.
      if (acDlgButtonPressed && CurrentHT) {
        acDlgButtonPressed = false;
        ClearHot();
      }
      old();
      return;
    case win::WM_NCLBUTTONDBLCLK:
      if (Message.WParam == win::HTCAPTION) {
        if (MaxEnabled() || RestoreEnabled()) {
          win::SendMessageW(h, win::WM_SYSCOMMAND, Zoomed() || Iconic() ? win::SC_RESTORE : win::SC_MAXIMIZE, 0);
          if (SystemMenu) SystemMenu->UpdateItems();
        }
      } else if (Message.WParam == win::HTSYSMENU) {
        win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
      }
      return;
    case win::WM_NCRBUTTONDOWN:
      if (Message.WParam == win::HTCAPTION || Message.WParam == win::HTSYSMENU) return;
      break;
    case win::WM_NCRBUTTONUP:
      if (const int code = ForwardedCode(Message); code == win::HTCAPTION || code == win::HTSYSMENU) {
        ClearHot();
        DropSysMenu(win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam));
      }
      return;
    case win::WM_COMMAND:
      if (Message.WParam == win::IDCANCEL || Message.WParam == win::IDYES) {
        Closing(Message);
        return;
      }
      break;
    case win::WM_CTLCOLORDLG: Message.Result = reinterpret_cast<win::LRESULT>(DialogBrush()); return;
    case win::WM_MOUSEMOVE:
      if (win::IsWindowEnabled(h))
        if (TsSkinManager* m = DefaultManager()) m->SetActiveControl(nullptr);
      break;
    case win::WM_MOUSELEAVE: ClearHot(); break;
    case win::DM_SETDEFID:
      def();
      SkinNewChildren();
      win::RedrawWindow(h, nullptr, nullptr, win::rdwPaintTreeNow);
      return;
    case WM_MDICHILDMOVED:
    case WM_CHILDRENCHANGED:
      old();
      SkinNewChildren();
      win::RedrawWindow(h, nullptr, nullptr, win::rdwPaintAllNow);
      return;
    case win::WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const win::WINDOWPOS*>(Message.LParam);
      const bool hiding = pos && (pos->flags & win::SWP_HIDEWINDOW);
      if (hiding) RgnChanged = true;
      old();
      if (!NCSkinned()) return;
      if (hiding) {
        TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
        if (m && m->AnimEffects()->DialogHide()->Active() && m->AnimEffects()->DialogHide()->Time() != 0 &&
            m->Effects()->AllowAnimation()) {
          AnimHideDialog(this);
          SetLayeredAlpha(h, 0);
          HiddenTransparent = true;
        }
        SetExtBorders(false);
      } else if (BorderForm && SkinData && !SkinData->FUpdating && win::IsWindowVisible(h) &&
                 !(FormState & fsBlendMoving)) {
        BorderForm->UpdateExBordersPos(false, 255);
      }
      return;
    }
    case forms::CM_VISIBLECHANGED:
      def();
      if (Message.WParam == 0) KillAnimations();
      return;
    case SM_ALPHACMD: Command(Message); return;
    default: break;
  }
  def();
  if (Message.Msg == win::WM_SYSCOMMAND) {
    const win::WPARAM sc = Message.WParam & 0xFFF0;
    if (Message.WParam == SC_DRAGMOVE) {
      win::UpdateWindow(h);
      if (BorderVisible()) BorderForm->UpdateExBordersPos(false, 255);
    } else if ((sc == win::SC_MAXIMIZE || sc == win::SC_RESTORE) && HasMaxBox()) {
      CurrentHT = win::HTMAXBUTTON;
      ClearHot();
    }
  }
}

void TacDialogWnd::Sized(forms::TMessage& Message) {
  if (BorderForm && SkinData) {
    SizedWithBorder(Message);
    return;
  }
  // Without an extended border window the image and the region follow the new size.
  if (SkinData) {
    SkinData->SetBGChanged(true);
    SkinData->SetUpdating(true);
  }
  RgnChanged = true;
  Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
  if (SkinData) SkinData->SetUpdating(false);
  win::RedrawWindow(CtrlHandle, nullptr, nullptr, win::rdwRedrawAll);
}

void TacDialogWnd::Shown(forms::TMessage& Message) {
  if (Message.WParam && (MsgBoxPosX != -1 || MsgBoxPosY != -1)) {
    win::RECT r{};
    win::GetWindowRect(CtrlHandle, &r);
    int x = MsgBoxPosX, y = MsgBoxPosY;
    if (acMsgBoxCentered) {
      x -= (r.right - r.left) / 2;
      y -= (r.bottom - r.top) / 2;
    }
    win::SetWindowPos(CtrlHandle, nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOREDRAW | win::SWP_NOOWNERZORDER);
  }
  // Under a compositor the window becomes layered while it appears, so that it is not shown before it is painted.
  const bool composition = IsDwmCompositionEnabled();
  const auto exStyle = static_cast<win::DWORD>(win::GetWindowLongW(CtrlHandle, win::GWL_EXSTYLE));
  if (composition)
    win::SetWindowLongW(CtrlHandle, win::GWL_EXSTYLE, static_cast<win::LONG>(exStyle | win::WS_EX_LAYERED));
  Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
  if (composition) RemoveLayeredStyle(CtrlHandle);
  if (NCSkinned()) SetDwmTransitions(CtrlHandle, true);
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  // Deliberate: the show animation shows the window itself when it ends; that showing is not animated again.
  if (Message.WParam == 1 && m && !WindowAnimationActive && m->AnimEffects()->DialogShow()->Active() &&
      m->AnimEffects()->DialogShow()->Time() != 0 && m->Effects()->AllowAnimation()) {
    Caption = GetWindowTextString(CtrlHandle);
    SkinNewChildren();
    SkinData->SetUpdating(false);
    if (NCSkinned())
      AnimShowDialog(this, m->AnimEffects()->DialogShow()->Time(), 255, m->AnimEffects()->DialogShow()->Mode());
  }
  // Deliberate: a dialog that an animated hide left transparent is opaque again when it shows.
  if (Message.WParam == 1 && HiddenTransparent && !WindowAnimationActive) {
    HiddenTransparent = false;
    win::SetLayeredWindowAttributes(CtrlHandle, 0, 255, win::LWA_ALPHA);
    RemoveLayeredStyle(CtrlHandle);
  }
}

void TacDialogWnd::Closing(forms::TMessage& Message) {
  const win::HWND h = CtrlHandle;
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  TacFormHide* hide = m ? m->AnimEffects()->DialogHide() : nullptr;
  const bool covered = NCSkinned() && hide && hide->Active() && hide->Time() != 0 && m->Effects()->AllowAnimation() &&
                       win::IsWindowVisible(h) && PaintAll() && SkinData->FCacheBmp;
  if (covered) {
    PaintDialogToBitmap(this, SkinData->FCacheBmp, false);
    if (BorderForm && BorderForm->AForm && BorderForm->AForm->HandleAllocated()) {
      const win::HWND border = BorderForm->AForm->Handle();
      win::SetWindowRgn(border, nullptr, win::FALSE);
      ShowBitmapOnLayeredWindow(border, SkinData->FCacheBmp, 255);
      BorderForm->ExBorderShowing = true;
    } else if (!BorderForm) {
      FreeClosingCover();
      CoverForm = CreateSnapshotForm(h, nullptr);
      AnimClosing = CoverForm != nullptr;
    }
  }
  Message.Result = CallPrevWndProc(h, Message.Msg, Message.LParam, Message.WParam);
  // Deliberate: a dialog that stays open after all (its procedure kept it) is not left under a frozen picture.
  if (!covered || !win::IsWindow(h) || !win::IsWindowVisible(h)) return;
  FreeClosingCover();
  // The image holds the controls' picture now: it is drawn anew.
  SkinData->SetBGChanged(true);
  if (BorderForm) {
    BorderForm->ExBorderShowing = false;
    BorderForm->UpdateExBordersPos(true, 255);
  }
}

void TacDialogWnd::FreeClosingCover() {
  delete CoverForm;
  CoverForm = nullptr;
  AnimClosing = false;
}

// ---- Commands of the library -----------------------------------------------------------------------------------------------
void TacDialogWnd::Command(forms::TMessage& Message) {
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  const bool ownManager = m && Message.LParam == reinterpret_cast<win::LPARAM>(m);
  auto def = [&] { TacScrollWnd::acWndProc(Message); };
  switch (AlphaCmdOf(Message)) {
    case skcSkinLoaded:
      if (SkinData) SkinData->SetCommonSkinData(nullptr);
      if (m) SetExtBorders(m->ExtendedBorders());
      if (ownManager) {
        SkinData->UpdateIndexes(true);
        SkinData->SetBGChanged(true);
        RgnChanged = true;
        FCaptionSkinIndex = m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssCaption)];
        InitButtons();
        SendToChildWindows(CtrlHandle, Message);
      }
      return;
    case skcSkinApplied:
      if (SkinData) {
        SkinData->UpdateIndexes(true);
        SkinData->SetBGChanged(true);
      }
      if (m) SetExtBorders(m->ExtendedBorders());
      if (BorderVisible()) BorderForm->UpdateExBordersPos(true, 255);
      RgnChanged = true;
      if (win::IsWindowVisible(CtrlHandle)) win::RedrawWindow(CtrlHandle, nullptr, nullptr, win::rdwRedrawAll);
      return;
    case skcSetUpdating:
      if (SkinData) {
        SkinData->SetUpdating((Message.WParam & 0xFFFF) == 1);
        if (SkinData->Updating()) SkinData->SetBGChanged(true);
      }
      def();
      return;
    case skcIsUpdating: Message.Result = SkinData && SkinData->FUpdating ? 1 : 0; return;
    case skcInvalidate:
      if (BorderForm) BorderForm->UpdateExBordersPos(false, 255);
      def();
      return;
    case skcChildMoved:  // whether the dialog's background is a picture
      Message.Result = 0;
      if (ValidSection(SkinData->SkinIndex)) {
        const TsGenState& s = SkinData->CommonSkinData()->gd[static_cast<size_t>(SkinData->SkinIndex)].Props[0];
        Message.Result = s.ImagePercent + s.GradientPercent > 0 ? 1 : 0;
      }
      return;
    case skcGetBGColor:  // the section's colour, mixed with the owner's where the section is see-through
      Message.Result = static_cast<win::LRESULT>(forms::ColorToRGB(GetStateBgColor(SkinData, 0, CtrlHandle)));
      return;
    case skcNewChildren:
      SkinNewChildren();
      def();
      return;
    case skcGetBackground: {
      auto* q = reinterpret_cast<TacBackgroundQuery*>(Message.LParam);
      if (!q || !SkinData) return;
      if (q->DrawNow) {
        q->X += OffsetX();
        q->Y += OffsetY();
      }
      FillBackgroundInfo(SkinData, *q, 0, CtrlHandle);
      if (q->DrawNow) return;
      if (q->AnswerType == 2 && !q->Bmp) {
        PaintAll();
        q->Bmp = SkinData->FCacheBmp;
      }
      // A colour answer may name the image's border bands too: both are told in the client's place.
      MoveBackgroundAnswer(*q, OffsetX(), OffsetY());
      return;
    }
    case skcGetFormOffset:
      Message.Result = static_cast<win::LRESULT>((OffsetX() & 0xFFFF) | ((OffsetY() & 0xFFFF) << 16));
      return;
    case skcGetBGSection:
      if (auto* q = reinterpret_cast<TacBGSectionQuery*>(Message.LParam); q && SkinData)
        q->SkinIndex = SkinData->SkinIndex;
      Message.Result = 1;
      return;
    case skcGetFormMetric: {
      const int which = static_cast<int>(Message.LParam & 0xFFFF);
      int answer;
      if (which == 1) {
        answer = SizeFrameWidth();
      } else if (which == 2) {
        answer = FixedFrameWidth();
      } else {
        win::RECT w{}, c{};
        win::GetWindowRect(CtrlHandle, &w);
        win::GetClientRect(CtrlHandle, &c);
        answer = ((w.right - w.left) - (c.right - c.left)) / 2;
        if (answer == 0) {
          const int high = static_cast<int>((Message.LParam >> 16) & 0xFFFF);
          if (high == 1) answer = SizeFrameWidth();
          if (high == 2) answer = FixedFrameWidth();
        }
      }
      Message.Result = answer + PaddedBorder();
      return;
    }
    case skcNonClientAreaChanged:
      if (SkinData) SkinData->SetBGChanged(true);
      if (Message.LParam) {
        if (m) SetExtBorders(m->ExtendedBorders());
        win::RedrawWindow(CtrlHandle, nullptr, nullptr, win::rdwPaintFrameNowNoErase);
      } else {
        SetExtBorders(false);
        if (acSetWindowTheme) acSetWindowTheme(CtrlHandle, nullptr, nullptr);
        win::SetWindowRgn(CtrlHandle, nullptr, win::FALSE);
        RgnChanged = true;
        win::RedrawWindow(CtrlHandle, nullptr, nullptr, win::rdwInvalidateAll);
      }
      return;
    default: def(); return;
  }
}

// ---- Caption mouse ----------------------------------------------------------------------------------------------------------
TsCaptionButton* TacDialogWnd::ButtonOfCode(int Code) {
  switch (Code) {
    case win::HTMINBUTTON: return &ButtonMin;
    case win::HTMAXBUTTON: return &ButtonMax;
    case win::HTCLOSE: return &ButtonClose;
    case win::HTHELP: return &ButtonHelp;
    default: return nullptr;
  }
}

int TacDialogWnd::HitTest(int X, int Y) {
  win::RECT wr{};
  win::GetWindowRect(CtrlHandle, &wr);
  WndRect = TRect{wr.left, wr.top, wr.right, wr.bottom};
  const int x = X - wr.left, y = Y - wr.top;
  const int frame = BorderForm ? 0 : FrameWidth();
  const TsMaskData* g = GlyphImage(ButtonClose.cpGlyphType);
  const int gh = g ? g->Height : 21;
  const int top = (frame + CaptionHeight() - gh) / 2;
  if (CaptionHeight() > 0 && y >= top && y <= top + gh) {
    if (x >= frame && x <= frame + win::GetSystemMetrics(win::SM_CXSMICON)) {
      SetHotHT(win::HTSYSMENU);
      return win::HTSYSMENU;
    }
    // The shown buttons from the right edge, each with the code its position gives.
    std::vector<std::pair<TsCaptionButton*, int>> shown;
    const bool minShown = HasMinBox() || Iconic();
    if (HasSysMenu()) shown.push_back({&ButtonClose, CloseEnabled() ? win::HTCLOSE : win::HTNOWHERE});
    if (HasMaxBox())
      shown.push_back({&ButtonMax, MaxEnabled() || RestoreEnabled() ? win::HTMAXBUTTON : win::HTCAPTION});
    // Deliberate: wherever it stands, the minimise button of an iconic window restores it.
    if (minShown) shown.push_back({&ButtonMin, Iconic() || MinEnabled() ? win::HTMINBUTTON : win::HTCAPTION});
    if (HasHelp()) shown.push_back({&ButtonHelp, win::HTHELP});
    for (auto& [b, code] : shown)
      if (b->cpState >= 0 && x >= b->cpRect.left && x <= b->cpRect.right) {
        SetHotHT(code == win::HTCAPTION ? 0 : code);
        return code;
      }
    ClearHot();
    return win::HTCAPTION;
  }
  if (Zoomed() && (x < 2 || y < 2 || x >= (wr.right - wr.left) - 4 || y >= (wr.bottom - wr.top) - 4)) {
    ClearHot();
    return win::HTTRANSPARENT;
  }
  return win::HTNOWHERE;
}

void TacDialogWnd::SetHotHT(int Code, bool Repaint) {
  if (Code == CurrentHT || !NCSkinned()) return;
  if (TsCaptionButton* b = ButtonOfCode(CurrentHT); b && b->cpState > 0) {
    b->cpState = 0;
    if (Repaint) RepaintButton(CurrentHT);
  }
  CurrentHT = Code;
  if (TsCaptionButton* b = ButtonOfCode(Code); b && b->cpState >= 0) b->cpState = 1;
  acDlgButtonPressed = false;
  if (Repaint) RepaintButton(Code);
}

void TacDialogWnd::MouseDown(forms::TMessage& Message, int Code) {
  const win::HWND h = CtrlHandle;
  if (CoverForm && AnimClosing) FreeClosingCover();
  if (Code == win::HTSYSMENU) {
    ClearHot();
    win::RECT r{};
    win::GetWindowRect(h, &r);
    DropSysMenu(r.left + FrameWidth(), r.top + FrameTop() + win::GetSystemMetrics(win::SM_CYSMICON));
    return;
  }
  if (TsCaptionButton* b = ButtonOfCode(Code); b && NCSkinned()) {
    if (TsCaptionButton* prev = ButtonOfCode(CurrentHT); prev && prev != b && prev->cpState > 0) {
      prev->cpState = 0;
      RepaintButton(CurrentHT);
    }
    CurrentHT = Code;
    if (Code != win::HTMAXBUTTON || MaxEnabled() || (Zoomed() && RestoreEnabled())) b->cpState = 2;
    acDlgButtonPressed = true;
    RepaintButton(Code);
    return;
  }
  if (Iconic()) {
    win::SendMessageW(h, win::WM_SYSCOMMAND, SC_DRAGMOVE, 0);
    return;
  }
  ClearHot();
  if (Code == win::HTCAPTION && NCSkinned() && !Zoomed())
    if (TsSkinManager* m = SkinData->SkinManager();
        m && m->AnimEffects()->BlendOnMoving()->Active() && m->AnimEffects()->BlendOnMoving()->BlendValue < 255) {
      StartBlendMove();
      return;
    }
  if (Zoomed()) {
    win::POINT p{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
    win::RECT r{};
    win::GetWindowRect(h, &r);
    if (p.y - r.top < FrameTop() + CaptionHeight()) {
      if (win::GetActiveWindow() != h) win::SetFocus(h);
      return;
    }
  }
  Message.Result = CallPrevWndProc(h, Message.Msg, Message.LParam, Message.WParam);
}

void TacDialogWnd::MouseUp(forms::TMessage& Message, int Code) {
  const win::HWND h = CtrlHandle;
  TsCaptionButton* b = ButtonOfCode(Code);
  if (!NCSkinned() || !b) {
    // A press on a button released elsewhere is dropped.
    if (acDlgButtonPressed && ButtonOfCode(CurrentHT)) {
      acDlgButtonPressed = false;
      ClearHot();
    }
    Message.Result = CallPrevWndProc(h, Message.Msg, Message.LParam, Message.WParam);
    return;
  }
  const bool pressed = acDlgButtonPressed && CurrentHT == Code;
  acDlgButtonPressed = false;
  switch (Code) {
    case win::HTMINBUTTON:
      if (pressed) win::SendMessageW(h, win::WM_SYSCOMMAND, Iconic() ? win::SC_RESTORE : win::SC_MINIMIZE, 0);
      break;
    case win::HTMAXBUTTON:
      if (pressed && !(Iconic() && !MaxEnabled())) {
        win::SendMessageW(h, win::WM_SYSCOMMAND, Zoomed() ? win::SC_RESTORE : win::SC_MAXIMIZE, 0);
        if (SystemMenu) SystemMenu->UpdateItems();
      }
      break;
    case win::HTCLOSE:
      if (pressed) {
        ButtonClose.cpState = 0;
        win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
        if (!win::IsWindow(h)) return;
        KillAnimations();
        if (win::IsWindowVisible(h)) ClearHot();
      }
      return;
    case win::HTHELP:
      if (pressed) {
        win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_CONTEXTHELP, 0);
        if (SystemMenu) SystemMenu->UpdateItems();
        win::SendMessageW(h, win::WM_NCPAINT, 0, 0);
      }
      break;
    default: break;
  }
  if (win::IsWindow(h)) ClearHot();
}

void TacDialogWnd::DropSysMenu(int X, int Y) {
  if (!SystemMenu) return;
  SystemMenu->UpdateItems();
  SystemMenu->SetWindowHandle(CtrlHandle);
  if (forms::Application) SystemMenu->SetBiDiMode(forms::Application->BiDiMode());
  SystemMenu->Popup(X, Y);
}

// ---- Show and hide animations -------------------------------------------------------------------------------------------
namespace {

// The screen position of the dialog image's top-left corner.
TPoint ImageOrigin(TacDialogWnd* Dialog) {
  win::RECT w{};
  win::GetWindowRect(Dialog->CtrlHandle, &w);
  win::POINT c{0, 0};
  win::ClientToScreen(Dialog->CtrlHandle, &c);
  return TPoint{c.x - Dialog->OffsetX(), c.y - Dialog->OffsetY()};
}

// The dialog's image with its controls, on a new bitmap; nil without image.
forms::TBitmap* DialogPicture(TacDialogWnd* Dialog) {
  if (!Dialog->SkinData || !Dialog->PaintAll()) return nullptr;
  forms::TBitmap* cache = Dialog->SkinData->FCacheBmp;
  if (!cache || cache->Width() == 0) return nullptr;
  forms::TBitmap* image = NewBitmap32(cache->Width(), cache->Height());
  win::BitBlt(image->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0,
              win::SRCCOPY);
  PaintDialogToBitmap(Dialog, image, false);
  if (!Dialog->BorderForm) ClearRectsAlpha(Dialog->ArOR, image);
  return image;
}

// A click-through layered window at the dialog image's place, topmost over a topmost dialog.
TacGlowForm* NewCover(TacDialogWnd* Dialog, forms::TBitmap* Image) {
  const TPoint at = ImageOrigin(Dialog);
  auto* cover = new TacGlowForm;
  cover->SetBounds(at.x, at.y, Image->Width(), Image->Height());
  cover->HandleNeeded();
  const win::HWND cw = cover->Handle();
  const auto ex = static_cast<win::DWORD>(win::GetWindowLongW(cw, win::GWL_EXSTYLE));
  win::SetWindowLongW(cw, win::GWL_EXSTYLE, static_cast<win::LONG>(ex | win::WS_EX_LAYERED | win::WS_EX_NOACTIVATE));
  return cover;
}

}  // namespace

void PaintDialogToBitmap(TacDialogWnd* Dialog, forms::TBitmap* Bmp, bool FromScreen) {
  if (!Dialog || !Bmp) return;
  const win::HWND h = Dialog->CtrlHandle;
  win::RECT c{};
  win::GetClientRect(h, &c);
  const int x = Dialog->OffsetX(), y = Dialog->OffsetY();
  const win::HDC dc = Bmp->Canvas()->Handle();
  if (FromScreen) {
    const win::HDC screen = win::GetDC(h);
    win::BitBlt(dc, x, y, c.right, c.bottom, screen, 0, 0, win::SRCCOPY);
    win::ReleaseDC(h, screen);
  } else if (Dialog->Provider) {
    const int saved = win::SaveDC(dc);
    win::OffsetViewportOrgEx(dc, x, y, nullptr);
    Dialog->Provider->PrintHwndControls(h, dc);
    win::RestoreDC(dc, saved);
  }
  FillAlphaRect(Bmp, TRect{x, y, x + c.right, y + c.bottom}, 255);
}

void AnimShowDialog(TacDialogWnd* Dialog, int Time, std::uint8_t MaxAlpha, TacAnimType Mode) {
  if (!Dialog) return;
  forms::TBitmap* image = DialogPicture(Dialog);
  if (!image) return;
  const win::HWND h = Dialog->CtrlHandle;
  WindowAnimationActive = true;
  TacGlowForm* cover = NewCover(Dialog, image);
  const win::HWND cw = cover->Handle();
  const bool topmost = static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_EXSTYLE)) & win::WS_EX_TOPMOST;
  PlayShowFrames(
      cw, image, ImageOrigin(Dialog), topmost, Time, MaxAlpha,
      [MaxAlpha](int n) { return static_cast<double>(MaxAlpha) / (n + 1); }, Mode);
  // The dialog itself appears under the cover, opaque, and the cover goes.
  SetLayeredAlpha(h, 0);
  win::ShowWindow(h, win::IsZoomed(h) ? win::SW_SHOWMAXIMIZED : win::SW_SHOWNORMAL);
  win::SetWindowPos(h, cw, 0, 0, 0, 0, win::swpZOrderOnly);
  WindowAnimationActive = false;
  win::SetLayeredWindowAttributes(h, 0, 255, win::LWA_ALPHA);
  RemoveLayeredStyle(h);
  RefreshChildWindows(h);
  win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawAll);
  if (Dialog->BorderForm) Dialog->BorderForm->UpdateExBordersPos(true, 255);
  cover->Free();
  image->Free();
}

void AnimHideDialog(TacDialogWnd* Dialog) {
  TsSkinManager* m = Dialog && Dialog->SkinData ? Dialog->SkinData->SkinManager() : nullptr;
  if (!m) return;
  ClearGlows(false);
  forms::TBitmap* image = DialogPicture(Dialog);
  if (!image) {
    Dialog->FreeClosingCover();
    return;
  }
  // The snapshot put up when the dialog was told to close plays the hide; it stands where the image goes.
  TacGlowForm* cover = nullptr;
  if (Dialog->AnimClosing) std::swap(cover, Dialog->CoverForm);
  Dialog->FreeClosingCover();
  if (!cover) cover = NewCover(Dialog, image);
  SetLayeredAlpha(Dialog->CtrlHandle, 1);
  StartHideAnimation(cover, image, m->AnimEffects()->DialogHide()->Time(), 255, m->AnimEffects()->DialogHide()->Mode(),
                     Dialog->CtrlHandle);
}

// ---- The extended border window -----------------------------------------------------------------------------------------
bool TacDialogWnd::BorderVisible() {
  return BorderForm && BorderForm->AForm && BorderForm->AForm->HandleAllocated() &&
         win::IsWindowVisible(BorderForm->AForm->Handle());
}

int TacDialogWnd::ForwardedCode(forms::TMessage& Message) {
  if (BorderForm && Message.WParam == kForwarded) return BorderForm->Ex_WMNCHitTest(Message);
  return static_cast<int>(Message.WParam);
}

TsCaptionButton& TacDialogWnd::CaptionButton(int HitCode) {
  TsCaptionButton* b = ButtonOfCode(HitCode);
  return b ? *b : ButtonClose;
}

void TacDialogWnd::SetExtBorders(bool Flag) {
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (Flag && m && NCSkinned() && !m->IsDesigning()) {
    if (!BorderForm) {
      BorderForm = new TacBorderForm(this);
      BorderForm->SkinData = SkinData;
    }
    SkinData->SetBGChanged(true);
    if (win::IsWindowVisible(CtrlHandle)) BorderForm->UpdateExBordersPos(true, 255);
  } else if (BorderForm) {
    TacBorderForm* b = BorderForm;
    BorderForm = nullptr;
    b->Free();
    if (SkinData) SkinData->SetBGChanged(true);
    RgnChanged = true;
  }
}

void TacDialogWnd::SizedWithBorder(forms::TMessage& Message) {
  const win::HWND h = CtrlHandle;
  if (SkinData->FUpdating) {
    Message.Result = CallPrevWndProc(h, Message.Msg, Message.LParam, Message.WParam);
    return;
  }
  win::RECT now{};
  win::GetClientRect(h, &now);
  if (now.right - now.left < FLastClientRect.right || now.bottom - now.top < FLastClientRect.bottom ||
      FLastClientRect.right <= FLastClientRect.left)
    InvalidateRightCornerImages(h, SkinData, FLastClientRect);
  const bool composition = IsDwmCompositionEnabled();
  SkinData->SetUpdating(true);
  if (composition) win::SendMessageW(h, win::WM_SETREDRAW, 0, 0);
  Message.Result = CallPrevWndProc(h, Message.Msg, Message.LParam, Message.WParam);
  if (composition) win::SendMessageW(h, win::WM_SETREDRAW, 1, 0);
  SkinData->SetUpdating(false);
  if (!WindowAnimationActive) {
    const bool visible = win::IsWindowVisible(h);
    forms::TBitmap* image = SkinData->FCacheBmp;
    const bool sameSize = image && image->Width() == ImageWidth() && image->Height() == ImageHeight();
    if (!visible) {
      SkinData->SetBGChanged(true);
    } else if (!sameSize && !(composition && Iconic())) {
      RgnChanged = true;
      SkinData->SetBGChanged(true);
      const win::HWND border = BorderForm->AForm ? BorderForm->AForm->Handle() : nullptr;
      // The border window is fitted to a new size: it keeps its place in the z-order and its region meanwhile.
      // Not with a scroll bar shown: the bar lies outside the client sizes that the fitted region is built from.
      const bool bars = (static_cast<std::uint32_t>(win::GetWindowLongW(h, win::GWL_STYLE)) &
                         (win::WS_VSCROLL | win::WS_HSCROLL)) != 0;
      if (!bars) FormState |= fsResizing;
      BorderForm->UpdateExBordersPos(true, 255);
      FormState &= ~fsResizing;
      SkinData->SetUpdating(true);
      BorderForm->ExBorderShowing = true;
      if (border) win::SetWindowPos(border, h, 0, 0, 0, 0, win::swpRestackOverlay);
      BorderForm->ExBorderShowing = false;
      UpdateFormRgn(false);
      SkinData->SetUpdating(false);
      win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawAll);
      if (border) {
        win::SetWindowPos(border, h, 0, 0, 0, 0, win::swpRestackOverlay);
        win::SetWindowRgn(border, BorderForm->MakeRgn(), win::FALSE);
      }
    }
  }
  win::RECT c{};
  win::GetClientRect(h, &c);
  FLastClientRect = TRect{0, 0, c.right - c.left, c.bottom - c.top};
}

// A caption drag that shows the dialog translucent: the window fades on a timer while the platform's move loop
// runs, and becomes opaque when the loop returns.
void TacDialogWnd::StartBlendMove() {
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if ((FormState & fsBlendMoving) || !m || !m->AnimEffects()->BlendOnMoving()->Active()) return;
  const win::HWND h = CtrlHandle;
  FormState |= fsBlendMoving;
  delete MoveTimer;
  MoveTimer = new TacMoveTimer(nullptr, true);
  TacMoveTimer* timer = MoveTimer;
  const int blend = m->AnimEffects()->BlendOnMoving()->BlendValue;
  timer->CurrentBlendValue = 255.0;
  timer->BorderForm = BorderForm;
  timer->FormHandle = h;
  timer->BlendValue = static_cast<std::uint8_t>(blend);
  // Deliberate: at least one step, so that a blend value close to opaque still gets there.
  timer->BlendStep = std::max(1, (255 - blend) / 30);
  timer->SetInterval(12);
  if (BorderForm && BorderForm->AForm) {
    const win::HWND border = BorderForm->AForm->Handle();
    BorderForm->UpdateExBordersPos(true, 255);
    BorderForm->ExBorderShowing = true;
    win::SetWindowPos(h, border, 0, 0, 0, 0, win::swpRestackOverlay);
    SetLayeredAlpha(h, 0);
    timer->SetEnabled(true);
    win::SendMessageW(border, win::WM_SYSCOMMAND, SC_DRAGMOVE, 0);
    // Dropped, the border window shows the whole dialog opaque again while the dialog, still unseen, goes where the
    // border window was dropped (without a redraw of its own: it is redrawn whole below).
    ShowBitmapOnLayeredWindow(border, SkinData->FCacheBmp, 255);
    win::RECT b{};
    win::GetWindowRect(border, &b);
    const int x = b.left + ShadowSize().left + GetExBorderWidth(BorderForm) - SysBorderWidth(h, BorderForm, false);
    const int y = b.top + BorderForm->OffsetY();
    win::SetWindowPos(h, nullptr, x, y, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOREDRAW | win::SWP_NOOWNERZORDER |
                          win::SWP_NOSENDCHANGING);
    win::SetWindowPos(border, h, 0, 0, 0, 0, win::swpRestackOverlay);
    FormState &= ~fsBlendMoving;
    RemoveLayeredStyle(h);
    win::SetFocus(h);
    win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawAll);
    // The dialog's own painting settles before the border window is put right behind it.
    rtl::clock::Sleep(40);
    win::SetWindowPos(border, h, 0, 0, 0, 0, win::swpRestackOverlay);
  } else {
    TacGlowForm* cover = CreateSnapshotForm(h, nullptr);
    SetLayeredAlpha(h, 255);
    win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawAll);
    if (cover) cover->Free();
    timer->SetEnabled(true);
    win::SendMessageW(h, win::WM_SYSCOMMAND, SC_DRAGMOVE, 0);
    cover = CreateSnapshotForm(h, nullptr);
    RemoveLayeredStyle(h);
    win::UpdateWindow(h);
    timer->SetEnabled(false);
    win::SetFocus(h);
    win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawAll);
    if (cover) cover->Free();
    FormState &= ~fsBlendMoving;
  }
  timer->CurrentBlendValue = 255.0;
  delete MoveTimer;
  MoveTimer = nullptr;
  if (BorderForm) {
    BorderForm->ExBorderShowing = false;
    BorderForm->UpdateExBordersPos(true, 255);
  }
}

// ---- The dialog system menu ---------------------------------------------------------------------------------------------------
TacSystemMenu::TacSystemMenu(rtl::TComponent* AOwner) : TsCustomSysMenu(AOwner) {
  auto add = [this](const String& Caption, const char16_t* Name, win::WPARAM Code, bool Update) {
    auto* item = new forms::TMenuItem(this);
    item->SetCaption(Caption);
    item->SetName(Name);
    item->OnClick = [this, Code, Update](rtl::TObject*) { Command(Code, Update); };
    Items()->Add(item);
    return item;
  };
  ItemRestore = add(CaptionRestore, u"miRestore", win::SC_RESTORE, true);
  ItemMove = add(CaptionMove, u"miMove", win::SC_MOVE, false);
  ItemSize = add(CaptionSize, u"miSize", win::SC_SIZE, false);
  ItemMinimize = add(CaptionMinimize, u"miMinimize", win::SC_MINIMIZE, false);
  ItemMaximize = add(CaptionMaximize, u"miMaximize", win::SC_MAXIMIZE, true);
  auto* separator = new forms::TMenuItem(this);
  separator->SetCaption(u"-");
  Items()->Add(separator);
  ItemClose = add(CaptionClose, u"miClose", win::SC_CLOSE, false);
  ItemClose->SetShortCut(forms::ShortCut(win::VK_F4, forms::TShiftState{forms::TShiftStateFlag::ssAlt}));
}

void TacSystemMenu::Command(win::WPARAM Code, bool Update) {
  if (!FOwner) return;
  win::SendMessageW(FOwner->CtrlHandle, win::WM_SYSCOMMAND, Code, 0);
  if (Update) UpdateItems();
}

bool TacSystemMenu::VisibleClose() { return FOwner && FOwner->HasSysMenu(); }
bool TacSystemMenu::VisibleMax() { return FOwner && FOwner->HasMaxBox(); }
bool TacSystemMenu::VisibleMin() { return FOwner && FOwner->HasMinBox(); }
bool TacSystemMenu::EnabledMax() { return FOwner && FOwner->MaxEnabled(); }
bool TacSystemMenu::EnabledMin() { return FOwner && FOwner->MinEnabled(); }
bool TacSystemMenu::EnabledRestore() { return FOwner && FOwner->RestoreEnabled(); }
bool TacSystemMenu::VisibleSize() {
  using B = TacBorderStyle;
  return FOwner && FOwner->BorderStyle != B::acbsDialog && FOwner->BorderStyle != B::acbsNone &&
         FOwner->BorderStyle != B::acbsToolWindow;
}
bool TacSystemMenu::EnabledMove() { return FOwner && !FOwner->Zoomed(); }
bool TacSystemMenu::EnabledSize() {
  return FOwner && FOwner->BorderStyle != TacBorderStyle::acbsSingle && !FOwner->Iconic();
}

void TacSystemMenu::UpdateItems() {
  if (!FOwner) return;
  using B = TacBorderStyle;
  const B bs = FOwner->BorderStyle;
  ItemRestore->SetVisible((bs == B::acbsSingle || bs == B::acbsSizeable) && FOwner->HasSysMenu());
  ItemRestore->SetEnabled(EnabledRestore());
  ItemMove->SetEnabled(EnabledMove());
  ItemSize->SetVisible(VisibleSize());
  ItemSize->SetEnabled(EnabledSize());
  ItemMinimize->SetVisible(VisibleMin());
  ItemMinimize->SetEnabled(EnabledMin());
  ItemMaximize->SetVisible(VisibleMax());
  ItemMaximize->SetEnabled(EnabledMax());
  ItemClose->SetVisible(VisibleClose());
}

}  // namespace skin
