#include "skin/handlers/acFramedWnd.h"

#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

TRect ClientOf(HWND Wnd) {
  RECT r{};
  GetClientRect(Wnd, &r);
  return TRect{r.left, r.top, r.right, r.bottom};
}

// Rebuilds a framed window's cache like an edit window's when its background changed.
void UpdateFramedCache(TacMainWnd* H, TRect& Client) {
  GetWindowAndParentRects(H);
  if (!H->SkinData->BGChanged) return;
  Client = ClientOf(H->CtrlHandle);
  PrepareCtrlCache(H->SkinData, H->CtrlHandle, H->DlgMode);
  PaintBorderCorners(H->SkinData, 0, H);
  H->SkinData->SetBGChanged(false);
}

void CopyFrame(TacMainWnd* H, int Width) {
  TBitmap* cache = H->SkinData->FCacheBmp;
  if (!cache || Width <= 0) return;
  const HDC dc = GetWindowDC(H->CtrlHandle);
  CopyBorderStrips(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, Width, Width, Width,
                   Width);
  ReleaseDC(H->CtrlHandle, dc);
}

// A hovered enabled window becomes the default manager's hot control.
void TrackHot(HWND Wnd) {
  TsSkinManager* m = DefaultManager();
  if (m && !m->IsDesigning() && IsWindowEnabled(Wnd)) m->SetActiveControl(Wnd);
}

}  // namespace

// ---- TacContainerWnd ---------------------------------------------------------------------------------------------
void TacContainerWnd::AfterCreation() {
  if (SkinData && SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"TRANSPARENT");
  TacMainWnd::AfterCreation();
}

void TacContainerWnd::UpdateCache() {
  const bool rebuilt = SkinData->BGChanged;
  UpdateFramedCache(this, ClientRect);
  if (rebuilt) BorderWidth = (WndSize.cy - (ClientRect.bottom - ClientRect.top)) / 2;
}

void TacContainerWnd::PaintFrame() {
  if (!(GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) || CheckUpdating(SkinData)) return;
  UpdateCache();
  CopyFrame(this, (WndSize.cx - (ClientOf(CtrlHandle).right)) / 2);
}

void TacContainerWnd::PaintClient(HDC DC) {
  if (!IsWindowVisible(CtrlHandle)) return;
  SkinData->SetBGChanged(true);
  UpdateCache();
  TBitmap* cache = SkinData->FCacheBmp;
  if (!cache || !DC) return;
  const int w = WndSize.cx - 2 * BorderWidth, h = WndSize.cy - 2 * BorderWidth;
  FillAlphaRect(cache, TRect{0, 0, w, h}, 255);
  BitBlt(DC, 0, 0, w, h, cache->Canvas()->Handle(), BorderWidth, BorderWidth, SRCCOPY);
}

void TacContainerWnd::acWndProc(TMessage& Message) {
  // Deliberate: without a skin the window (and the search box below) is left to its own painting: the cache would
  // still show the frame of the skin that was removed.
  if (Destroyed || !SkinData || !SkinData->Skinned()) {
    TacMainWnd::acWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      SkinData->SetBGChanged(true);
      TacMainWnd::acWndProc(Message);
      if (Destroyed) return;
      if (Message.Msg == WM_SIZE)
        SkinData->SetBGChanged(true);
      else
        SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
      return;
    case WM_PAINT:
      if (IsWindowVisible(CtrlHandle)) {
        PAINTSTRUCT ps{};
        const HDC dc = BeginPaint(CtrlHandle, &ps);
        if (!CheckUpdating(SkinData)) PaintClient(Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : dc);
        EndPaint(CtrlHandle, &ps);
        return;
      }
      break;
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_NCPAINT:
      if (IsWindowVisible(CtrlHandle)) {
        PaintFrame();
        return;
      }
      break;
    case WM_PRINT: PaintClient(reinterpret_cast<HDC>(Message.WParam)); return;
    case WM_MOUSEMOVE:
      TacMainWnd::acWndProc(Message);
      TrackHot(CtrlHandle);
      return;
    default: break;
  }
  TacMainWnd::acWndProc(Message);
}

// ---- TacSearchWnd --------------------------------------------------------------------------------------------------
void TacSearchWnd::AfterCreation() {
  if (SkinData && SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"TRANSPARENT");
  TacMainWnd::AfterCreation();
}

void TacSearchWnd::UpdateCache() { UpdateFramedCache(this, ClientRect); }

void TacSearchWnd::PaintFrame() {
  if (CheckUpdating(SkinData)) return;
  UpdateCache();
  CopyFrame(this, 3);
}

void TacSearchWnd::acWndProc(TMessage& Message) {
  if (Destroyed || !SkinData || !SkinData->Skinned()) {
    TacMainWnd::acWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_PAINT:
      // The box paints itself; the frame follows.
      TacMainWnd::acWndProc(Message);
      if (!Destroyed) PaintFrame();
      return;
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_NCPAINT: PaintFrame(); return;
    default: break;
  }
  TacMainWnd::acWndProc(Message);
  if (Destroyed) return;
  if (Message.Msg == WM_SIZE) {
    SkinData->SetBGChanged(true);
    RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  } else if (Message.Msg == WM_MOUSEMOVE) {
    TrackHot(CtrlHandle);
  }
}

}  // namespace skin
