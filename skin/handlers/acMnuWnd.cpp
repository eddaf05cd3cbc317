#include "skin/handlers/acMnuWnd.h"

#include <algorithm>

#include "platform/win/dwmapi.h"
#include "platform/win/flagsets.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using forms::TMessage;
using namespace win;

bool acSkinnedMenuShowing = false;
std::vector<TacMnuWnd*> MenuWnds;

namespace {

constexpr int kMenuFrame = 3;  // the popup window's frame width
// The region-changed mark is asked with the code other windows take as the begin or end of an update.
constexpr int kRgnChangedQuery = skcSetUpdating;

TacMenuPainter* Painter() {
  TsSkinManager* m = DefaultManager();
  return m ? m->SkinableMenus() : nullptr;
}

void SetLayered(HWND Wnd, bool On) {
  const auto ex = static_cast<DWORD>(GetWindowLongW(Wnd, GWL_EXSTYLE));
  const DWORD want = On ? ex | WS_EX_LAYERED : ex & ~WS_EX_LAYERED;
  if (want != ex) SetWindowLongW(Wnd, GWL_EXSTYLE, static_cast<LONG>(want));
}

}  // namespace

void FreeMenuWnds() {
  std::vector<TacMnuWnd*> handlers;
  handlers.swap(MenuWnds);
  for (TacMnuWnd* h : handlers) FreeWndHandler(h);
}

void TacMnuWnd::AfterCreation() {
  RgnChanged = 0;
  Shown = false;
  bFlag = false;
  Hidden = false;
  TacMainWnd::AfterCreation();
}

void TacMnuWnd::PrepareCache() {
  GetWindowAndParentRects(this);
  if (!SkinData || !SkinData->BGChanged) return;
  const int w = std::max(0, static_cast<int>(WndSize.cx)), h = std::max(0, static_cast<int>(WndSize.cy));
  if (!SkinData->FCacheBmp) SkinData->FCacheBmp = NewBitmap32(w, h);
  TBitmap* cache = SkinData->FCacheBmp;
  MakeBitmap32(cache);
  cache->SetSize(w, h);
  PaintControlSkin(SkinData, acEmptyCacheInfo, true, cache,
                   TPoint{WndRect.left - ParentRect.left, WndRect.top - ParentRect.top}, TRect{0, 0, w, h}, 0);
  PaintBorderCorners(SkinData, 0, this);
  SkinData->SetBGChanged(false);
}

void TacMnuWnd::Show() {
  TsSkinManager* m = DefaultManager();
  const std::uint8_t alpha = m ? m->MenuSupport()->AlphaBlend() : 255;
  bFlag = true;
  if (alpha == 255) {
    SetLayered(CtrlHandle, false);
  } else {
    SetLayered(CtrlHandle, true);
    SetLayeredWindowAttributes(CtrlHandle, 0, alpha, LWA_ALPHA);
  }
  bFlag = false;
  Hidden = false;
  Shown = true;
}

void TacMnuWnd::Teardown(TMessage& Message) {
  if (Destroyed) {
    // Deliberate: once detached, the previous procedure gets the message once; sending it to the window again would let
    // the window's own procedure tear down twice, or come back here through a procedure installed after this one.
    Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
    return;
  }
  Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
  TacMainWnd* self = this;
  DetachWndHandler(CtrlHandle, false, false, self);
  Destroyed = true;
  RgnChanged = 0;
  if (TacMenuPainter* p = Painter()) p->ClearMenuInfos();
  bool others = false;
  for (TacMnuWnd* h : MenuWnds)
    if (h != this && !h->Destroyed) {
      others = true;
      RedrawWindow(h->CtrlHandle, nullptr, nullptr, rdwPaintFrameNow);
    }
  if (!others) FreeMenuWnds();
  acSkinnedMenuShowing = false;
}

void TacMnuWnd::acWndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY: Teardown(Message); return;
    case SM_ALPHACMD:
      switch (AlphaCmdOf(Message)) {
        case skcIsSkinned: Message.Result = 1; break;
        case kRgnChangedQuery:
          // Deliberate: answered as the result too: the sender of the question can read nothing else.
          Message.LParam = RgnChanged;
          Message.Result = RgnChanged;
          break;
        case skcMenuBorderDrawn:
          if (IsWindowVisible(CtrlHandle)) RgnChanged = 1;
          break;
        case skcGetApplication: Message.Result = reinterpret_cast<LRESULT>(forms::Application); break;
        default: break;
      }
      return;
    default: break;
  }
  if (!acSkinnedMenuShowing) {
    TacScrollWnd::acWndProc(Message);
    // Deliberate: a menu made see-through for its first frame paint is shown even when its items turned out not to be
    // skinned after all; it would stay invisible otherwise.
    if (Message.Msg == WM_NCPAINT && Hidden) {
      bFlag = true;
      SetLayered(CtrlHandle, false);
      bFlag = false;
      Hidden = false;
      Shown = true;
    }
    return;
  }
  switch (Message.Msg) {
    case WM_ERASEBKGND: {
      PrepareCache();
      const HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetDC(CtrlHandle);
      if (TBitmap* cache = SkinData ? SkinData->FCacheBmp : nullptr) {
        RECT rc{};
        GetClientRect(CtrlHandle, &rc);
        BitBlt(dc, 0, 0, rc.right, rc.bottom, cache->Canvas()->Handle(), kMenuFrame, kMenuFrame, SRCCOPY);
      }
      if (!Message.WParam) ReleaseDC(CtrlHandle, dc);
      RgnChanged = 0;
      Message.Result = 1;
      return;
    }
    case WM_WINDOWPOSCHANGING: {
      TacScrollWnd::acWndProc(Message);
      const auto* wp = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
      if (bFlag || !wp || (wp->flags & SWP_NOREDRAW)) return;
      if ((wp->flags & SWP_SHOWWINDOW) && !IsWindowVisible(CtrlHandle)) {
        // Invisible until the first frame paint, so that the platform's own look never flashes.
        bFlag = true;
        SetLayered(CtrlHandle, true);
        SetLayeredWindowAttributes(CtrlHandle, 0, 0, LWA_ALPHA);
        bFlag = false;
        Hidden = true;
      }
      return;
    }
    case WM_NCPAINT: {
      TacMenuPainter* p = Painter();
      if (TBitmap* image = p ? p->PopupImage(CtrlHandle) : nullptr) {
        RECT wr{};
        GetWindowRect(CtrlHandle, &wr);
        const int w = wr.right - wr.left, h = wr.bottom - wr.top;
        TBitmap* src = image;
        if (image->Width() != w - 2 * kMenuFrame || image->Height() != h) {
          PrepareCache();
          src = SkinData ? SkinData->FCacheBmp : nullptr;
        }
        if (src) {
          const HDC dc = GetWindowDC(CtrlHandle);
          CopyBorderStrips(dc, 0, 0, w, h, src->Canvas()->Handle(), 0, 0, kMenuFrame, kMenuFrame, kMenuFrame,
                           kMenuFrame);
          ReleaseDC(CtrlHandle, dc);
        }
      }
      BOOL composition = FALSE;
      DwmIsCompositionEnabled(&composition);
      if (composition && !Shown) RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawNow);
      Show();
      Message.Result = 0;
      return;
    }
    default: break;
  }
  TacScrollWnd::acWndProc(Message);
}

namespace {
void StartMenuWnds() {
  ManagerServices().FreeMenuWnds = [] { FreeMenuWnds(); };
}
void StopMenuWnds() {
  FreeMenuWnds();
  acSkinnedMenuShowing = false;
  ManagerServices().FreeMenuWnds = nullptr;
}
}  // namespace

void RegisterMenuWndUnit() { RegisterSkinUnit(supScrollBars, StartMenuWnds, StopMenuWnds); }

}  // namespace skin
