#include "skin/handlers/acMDIWnd.h"

#include "platform/win/scrollbar.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr int kClientEdge = 2;

}  // namespace

void TacMDIWnd::BeforeDestruction() {
  MDISkinData = nullptr;
  SkinProvider = nullptr;
  TacBaseWnd::BeforeDestruction();
}

bool TacMDIWnd::ActiveChildMaximized() {
  BOOL zoomed = FALSE;
  const LRESULT active = SendMessageW(CtrlHandle, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&zoomed));
  return active && zoomed;
}

void TacMDIWnd::ClientCacheRect(TRect& Rect) {
  RECT r{}, f{};
  GetWindowRect(CtrlHandle, &r);
  if (FForm && FForm->HandleAllocated()) GetWindowRect(FForm->Handle(), &f);
  const TPoint origin = SkinProvider && SkinProvider->HasBorderForm() ? SkinProvider->ImageOrigin() : TPoint{0, 0};
  Rect = TRect{r.left - f.left + origin.x, r.top - f.top + origin.y, r.right - f.left + origin.x,
               r.bottom - f.top + origin.y};
}

void TacMDIWnd::PaintClientBackground(HDC DC, bool FromPrint) {
  if (!SkinProvider || SkinProvider->Animating()) return;
  TBitmap* image = SkinProvider->FormImage();
  if (!image) return;
  TRect r{};
  ClientCacheRect(r);
  const int e = FromPrint ? 0 : (GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? kClientEdge : 0;
  BitBlt(DC, 0, 0, r.right - r.left, r.bottom - r.top, image->Canvas()->Handle(), r.left + e, r.top + e, SRCCOPY);
}

void TacMDIWnd::PaintClientEdge(HDC DC) {
  if (!MDISkinData || !MDISkinData->FCacheBmp) return;
  TRect r{};
  ClientCacheRect(r);
  CopyBorderStrips(DC, 0, 0, r.right - r.left, r.bottom - r.top, MDISkinData->FCacheBmp->Canvas()->Handle(), r.left,
                   r.top, kClientEdge, kClientEdge, kClientEdge, kClientEdge);
}

void TacMDIWnd::PaintSplitters() {
  if (!FForm || FForm->MDIChildCount() == 0 || !ActiveChildMaximized() || !FForm->HandleAllocated()) return;
  for (int i = 0; i < FForm->ControlCount(); ++i) {
    forms::TControl* c = FForm->Controls(i);
    auto* d = reinterpret_cast<TsCommonData*>(SendSkinCommandToControl(c, skcGetSkinData, 0));
    if (!d || d->COC != COC_TsSplitter) continue;
    TacBackgroundQuery q;
    q.X = c->Left();
    q.Y = c->Top();
    q.R = TRect{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    q.DrawNow = true;
    q.DrawDC = FForm->Canvas()->Handle();
    SendSkinCommand(FForm->Handle(), skcGetBackground, reinterpret_cast<LPARAM>(&q));
  }
}

// Deliberate: the children move only when the thumb is let go, by the distance the thumb was dragged. The client's
// scroll units are pixels, so the distance is nPos - LastThumbPos pixels; eight pixels a unit, one unit more, would
// move them eight times too far, and by eight pixels on a release where the thumb came back to its place.
void TacMDIWnd::ThumbReleased(TMessage& Message) {
  const bool horz = Message.Msg == WM_HSCROLL;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  GetScrollInfo(CtrlHandle, horz ? SB_HORZ : SB_VERT, &si);
  const int d = si.nPos - ScrollTracking().LastThumbPos;
  if (d != 0) ScrollWindow(CtrlHandle, horz ? d : 0, horz ? 0 : d, nullptr, nullptr);
}

void TacMDIWnd::acWndProc(TMessage& Message) {
  if (Message.Msg == SM_ALPHACMD) {
    switch (AlphaCmdOf(Message)) {
      case skcChildPainted:
        if (FForm) SendSkinCommandToControl(FForm, skcChildPainted, 0);
        return;
      case skcGetBackground:
        if (FForm && FForm->HandleAllocated())
          Message.Result = SendMessageW(FForm->Handle(), Message.Msg, Message.WParam, Message.LParam);
        return;
      case skcBeginScroll: {
        const WORD code = LOWORD(static_cast<DWORD>(Message.LParam));
        if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) Message.Result = 1;
        return;
      }
      case skcEndScroll: UpdateScrolls(true); return;
      default: break;
    }
  } else if (MDISkinData && !Destroyed) {
    switch (Message.Msg) {
      case WM_PAINT:
        if (WindowAnimationActive) return;
        break;
      case WM_ERASEBKGND:
        if (!MDISkinData->Skinned() || !Message.WParam) break;
        if (!WindowAnimationActive) {
          if (ActiveChildMaximized()) {
            PaintSplitters();
          } else {
            const HDC dc = reinterpret_cast<HDC>(Message.WParam);
            const int saved = SaveDC(dc);
            PaintClientBackground(dc, false);
            RestoreDC(dc, saved);
          }
        }
        Message.Result = 1;
        return;
      case WM_WINDOWPOSCHANGING:
        if (SkinProvider) SkinProvider->MainBackgroundChanged();
        break;
      case WM_WINDOWPOSCHANGED:
        if (SkinProvider && FForm && FForm->HandleAllocated())
          RedrawWindow(FForm->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        break;
      case WM_STYLECHANGED:
        Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
        return;
      case WM_NCPAINT:
        if (!MDISkinData->Skinned()) break;
        if (!ActiveChildMaximized() && !WindowAnimationActive) {
          const HDC dc = GetWindowDC(CtrlHandle);
          PaintClientEdge(dc);
          PaintScrollBars(CtrlHandle, -1, dc);
          ReleaseDC(CtrlHandle, dc);
        }
        Message.Result = 1;
        return;
      case WM_HSCROLL:
      case WM_VSCROLL:
        if (LOWORD(Message.WParam) == SB_THUMBTRACK) return;
        if (LOWORD(Message.WParam) == SB_THUMBPOSITION) {
          ThumbReleased(Message);
          return;
        }
        break;
      case WM_MDICREATE:
        Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
        if (Message.Result && ManagerServices().SkinNewWindow)
          ManagerServices().SkinNewWindow(reinterpret_cast<HWND>(Message.Result));
        return;
      case WM_MDITILE:
      case WM_MDICASCADE:
        Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
        if (SkinProvider) SkinProvider->ChildrenArranged();
        return;
      case WM_MDISETMENU:
        Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
        if (SkinProvider) SkinProvider->WindowMenuChanged();
        return;
      case WM_PRINT:
        if (!MDISkinData->Skinned() || !Message.WParam) break;
        Message.Result = 0;
        if ((SkinProvider && SkinProvider->HasBorderForm()) || ActiveChildMaximized()) return;
        {
          const HDC dc = reinterpret_cast<HDC>(Message.WParam);
          const int saved = SaveDC(dc);
          PaintClientBackground(dc, true);
          PaintScrollBars(CtrlHandle, -1, dc);
          RestoreDC(dc, saved);
        }
        return;
      default: break;
    }
  }
  TacBaseWnd::acWndProc(Message);
  if (Destroyed) return;
  switch (Message.Msg) {
    case WM_MDICALCCHILDSCROLL:
    case WM_PARENTNOTIFY: {
      const auto style = static_cast<DWORD>(GetWindowLongW(CtrlHandle, GWL_STYLE));
      if (sBarVert) sBarVert->fScrollVisible = style & WS_VSCROLL;
      if (sBarHorz) sBarHorz->fScrollVisible = style & WS_HSCROLL;
      UpdateScrolls(true);
      break;
    }
    case WM_MDIREFRESHMENU:
      if (SkinProvider) SkinProvider->RepaintFormFrame();
      break;
    default: break;
  }
}

}  // namespace skin
