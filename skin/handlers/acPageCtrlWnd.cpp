#include "skin/handlers/acPageCtrlWnd.h"

#include <algorithm>

#include "platform/forms/comctl.h"
#include "platform/win/flagsets.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/handlers/acSpinWnd.h"
#include "skin/paint/DCUtils.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

std::vector<TacPageWnd*>& PageList() {
  static std::vector<TacPageWnd*> list;
  return list;
}

TacPageWnd* NewPageHandler(HWND Wnd, forms::TControl* Control, TsSkinManager* Manager) {
  TacSkinParams p;
  p.Control = Control;
  p.SkinSection = u"TRANSPARENT";
  p.UseSkinColor = p.UseSkinFontColor = true;
  auto* h = NewWndHandler<TacPageWnd>(Wnd, nullptr, Manager, p, true);
  PageList().push_back(h);
  return h;
}

// A direct child of the tab control (LParam) without skin gets a page handler with the control's skin manager.
BOOL AttachToChild(HWND Wnd, LPARAM Data) {
  const auto parent = reinterpret_cast<HWND>(Data);
  if (GetParent(Wnd) != parent) return TRUE;
  auto* m = reinterpret_cast<TsSkinManager*>(SendMessageW(parent, SM_ALPHACMD, AlphaCmdWParam(skcGetCaptionHeight), 0));
  if (m && !QuerySkinCommand(Wnd, skcIsSkinned)) NewPageHandler(Wnd, nullptr, m);
  return TRUE;
}

void FreePageHandlers() {
  std::vector<TacPageWnd*> list;
  list.swap(PageList());
  for (TacPageWnd* h : list) FreeWndHandler(h);
}

}  // namespace

void RegisterPageHandlerUnit() { RegisterSkinUnit(supScrollBars, nullptr, FreePageHandlers); }

const std::vector<TacPageWnd*>& PageHandlers() { return PageList(); }

// ---- TacPageControlWnd -------------------------------------------------------------------------------------------
void TacPageControlWnd::AfterCreation() {
  AttachPages();
  TacTabControlWnd::AfterCreation();
}

void TacPageControlWnd::AttachPages() {
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  if (auto* pc = dynamic_cast<forms::TPageControl*>(owner)) {
    for (int i = 0; i < pc->PageCount(); ++i) {
      forms::TTabSheet* page = pc->Pages(i);
      if (!page->HandleAllocated() || WndIsSkinned(page->Handle())) continue;
      NewPageHandler(page->Handle(), page, SkinManager)->Page = page;
    }
    return;
  }
  EnumChildWindows(CtrlHandle, AttachToChild, reinterpret_cast<LPARAM>(CtrlHandle));
}

void TacPageControlWnd::acWndProc(TMessage& Message) {
  if (Destroyed || !SkinData || !SkinData->Skinned()) {
    TacTabControlWnd::acWndProc(Message);
    return;
  }
  forms::TControl* owner = SkinData->FOwnerControl;
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      if (IsWindowVisible(CtrlHandle) && !WindowAnimationActive) {
        TMessage m{WM_PAINT, Message.WParam, 1, 0};
        PaintHandler(m);
      }
      Message.Result = 1;
      return;
    case WM_NCPAINT: AttachPages(); return;
    case WM_PARENTNOTIFY:
      if (LOWORD(Message.WParam) == WM_CREATE) {
        AttachPages();
        if (dynamic_cast<forms::TWinControl*>(owner)) AdaptChildControls(owner, true);
      } else if (LOWORD(Message.WParam) == WM_DESTROY) {
        AttachPages();
      }
      break;
    case WM_PRINTCLIENT: {
      AttachUpDown();
      AttachPages();
      SkinData->SetUpdating(false);
      TMessage m{WM_PAINT, Message.WParam, 1, 0};
      PaintHandler(m);
      const HDC dc = reinterpret_cast<HDC>(Message.WParam);
      if (BtnSW && BtnSW->SkinData && dc) {
        const int saved = SaveDC(dc);
        OffsetViewportOrgEx(dc, BtnSW->WndPos.x, BtnSW->WndPos.y, nullptr);
        IntersectClipRect(dc, 0, 0, BtnSW->WndSize.cx, BtnSW->WndSize.cy);
        BtnSW->SkinData->SetUpdating(false);
        SendMessageW(BtnSW->CtrlHandle, WM_PAINT, Message.WParam, 0);
        RestoreDC(dc, saved);
      }
      return;
    }
    case forms::TCM_SETCURSEL:
    case forms::TCM_SETITEMW:
      if (owner) {
        AttachPages();
        AdaptChildControls(owner);
      }
      break;
    default: break;
  }
  TacTabControlWnd::acWndProc(Message);
}

// ---- TacPageWnd ----------------------------------------------------------------------------------------------------
void TacPageWnd::AfterCreation() {
  Page = nullptr;
  GetWindowAndParentRects(this);
  TacMainWnd::AfterCreation();
}

int TacPageWnd::PageSide() {
  const auto style = static_cast<DWORD>(GetWindowLongW(GetParent(CtrlHandle), GWL_STYLE));
  if (!(style & forms::TCS_VERTICAL)) return (style & forms::TCS_BOTTOM) ? 1 : 0;
  return (style & forms::TCS_RIGHT) ? 3 : 2;
}

void TacPageWnd::PaintPage(TMessage& Message) {
  if (CheckUpdating(SkinData)) return;
  GetWindowAndParentRects(this);
  const HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (!dc) return;
  const HWND parent = GetParent(CtrlHandle);
  TacBackgroundQuery q;
  QueryWindowBackground(q, parent, false);
  const int w = WndSize.cx, h = WndSize.cy;
  if (q.AnswerType == 2 && q.Bmp) {
    if (q.Bmp->Width() == 0) {
      SendMessageW(parent, WM_PAINT, reinterpret_cast<WPARAM>(q.Bmp->Canvas()->Handle()), 0);
      if (q.Bmp->Width() == 0) return;  // the parent could not paint yet: the next paint asks again
    }
    BitBlt(dc, 0, 0, w, h, q.Bmp->Canvas()->Handle(), WndPos.x + q.X, WndPos.y + q.Y, SRCCOPY);
  } else if (Page) {
    FillRectWithColor(dc, TRect{0, 0, w, h}, q.Color);
    auto* pc = Page->PageControl();
    if (q.Bmp && pc && pc->PageCount() > 0) {
      // The page frame's edge along the tabs shows on the page's own edge. Deliberate: every side reads the bitmap at
      // the page's place plus the answered offset, so the strip comes from under the page whatever side the tabs take.
      const HDC src = q.Bmp->Canvas()->Handle();
      const int x = WndPos.x + q.X, y = WndPos.y + q.Y;
      switch (PageSide()) {
        case 0: BitBlt(dc, 0, 0, w, 3, src, x, y, SRCCOPY); break;
        case 1: BitBlt(dc, 0, h - 3, w, 3, src, x, y + h - 3, SRCCOPY); break;
        case 2: BitBlt(dc, 0, 0, 3, h, src, x, y, SRCCOPY); break;
        default: BitBlt(dc, w - 3, 0, 3, h, src, x + w - 3, y, SRCCOPY); break;
      }
    }
  }
  if (Page) {
    PaintGraphicChildren(dc, Page, true, TPoint{0, 0});
    RefreshChildControls(Page);
  }
  Message.Result = 1;
}

void TacPageWnd::acWndProc(TMessage& Message) {
  if (Destroyed || !SkinData || !SkinData->Skinned()) {
    TacMainWnd::acWndProc(Message);
    return;
  }
  const bool ownManager = Message.LParam == reinterpret_cast<LPARAM>(SkinData->SkinManager());
  forms::TControl* owner = SkinData->FOwnerControl;
  switch (Message.Msg) {
    case WM_PAINT:
      if (IsWindowVisible(CtrlHandle)) {
        PAINTSTRUCT ps{};
        const HDC dc = BeginPaint(CtrlHandle, &ps);
        if (Message.WParam == 0) Message.WParam = reinterpret_cast<WPARAM>(dc);
        PaintPage(Message);
        EndPaint(CtrlHandle, &ps);
        return;
      }
      break;
    case WM_ERASEBKGND:
      if (IsWindowVisible(CtrlHandle)) {
        PaintPage(Message);
        Message.Result = 1;
        return;
      }
      break;
    case WM_NCPAINT: return;
    case WM_PRINTCLIENT:
      SkinData->SetUpdating(false);
      PaintPage(Message);
      SendMessageW(CtrlHandle, WM_PAINT, Message.WParam, Message.LParam);
      return;
    case SM_ALPHACMD:
      switch (AlphaCmdOf(Message)) {
        case skcSkinLoaded:
          if (ownManager) HandleSkinCommand(Message, SkinData);
          BroadcastSkinCommand(owner, CtrlHandle, Message);
          return;
        case skcSkinRemoved:
        case skcSkinApplied:
          if (ownManager) {
            HandleCommonMessage(Message, SkinData);
            InvalidateRect(CtrlHandle, nullptr, TRUE);
          }
          BroadcastSkinCommand(owner, CtrlHandle, Message);
          if (AlphaCmdOf(Message) == skcSkinRemoved) break;
          return;
        case skcParentUpdated:
          if (SkinData->FUpdating) {
            if (!CheckUpdating(SkinData, true)) RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawAll);
            if (Page) RefreshChildControls(Page);
            return;
          }
          break;
        case skcIsSkinned: Message.Result = 1; return;
        case skcIsUpdating: Message.Result = SkinData->FUpdating ? 1 : 0; return;
        case skcGetBackground:
          if (auto* q = reinterpret_cast<TacBackgroundQuery*>(Message.LParam)) {
            QueryWindowBackground(*q, GetParent(CtrlHandle), q->DrawNow);
            if (Page) {
              q->X += Page->Left();
              q->Y += Page->Top();
            } else {
              q->X += WndPos.x;
              q->Y += WndPos.y;
            }
            Message.Result = 1;
          }
          return;
        default: break;
      }
      break;
    default: break;
  }
  TacMainWnd::acWndProc(Message);
  if (!Destroyed && Message.Msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE) AdaptTopParent(CtrlHandle);
}

}  // namespace skin
