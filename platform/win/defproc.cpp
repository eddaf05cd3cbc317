// DefWindowProc: the platform's default answers, non-client geometry and hit testing. The standard look of the
// non-client area and its mouse handling come through the extension points in host.h.
#include <ranges>

#include "platform/win/flagsets.h"
#include "platform/win/internal.h"

namespace win::detail {
namespace {

NonClientPainter& Painter() {
  static auto* p = new NonClientPainter;
  return *p;
}
DefWindowProcExtension& Extension() {
  static auto* e = new DefWindowProcExtension;
  return *e;
}

bool HasDlgFrame(DWORD style, DWORD ex) {
  return (ex & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_THICKFRAME));
}
bool HasThinFrame(DWORD style) { return (style & WS_BORDER) || !(style & (WS_CHILD | WS_POPUP)); }

int FrameWidth(DWORD style, DWORD ex) {
  if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
  if (HasDlgFrame(style, ex)) return GetSystemMetrics(SM_CXFIXEDFRAME);
  if (HasThinFrame(style)) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

int CaptionHeight(DWORD style, DWORD ex) {
  if ((style & WS_CAPTION) != WS_CAPTION) return 0;
  return GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

LRESULT HitTest(Window& w, POINT p) {
  RECT r = ScreenRect(w);
  if (!Contains(r, p)) return HTNOWHERE;
  if (w.style & WS_MINIMIZE) return HTCAPTION;
  if (Contains(ScreenClient(w), p)) return HTCLIENT;
  int border = FrameWidth(w.style, w.exStyle);
  if (w.style & WS_THICKFRAME) {
    int corner = GetSystemMetrics(SM_CYCAPTION) + border;
    bool left = p.x < r.left + border, right = p.x >= r.right - border;
    bool top = p.y < r.top + border, bottom = p.y >= r.bottom - border;
    bool nearLeft = p.x < r.left + corner, nearRight = p.x >= r.right - corner;
    bool nearTop = p.y < r.top + corner, nearBottom = p.y >= r.bottom - corner;
    if (top || bottom || left || right) {
      if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
      if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
      if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
      if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
      if (top) return HTTOP;
      if (bottom) return HTBOTTOM;
      return left ? HTLEFT : HTRIGHT;
    }
  } else if (border > 0) {
    if (p.x < r.left + border || p.x >= r.right - border || p.y < r.top + border || p.y >= r.bottom - border)
      return HTBORDER;
  }
  RECT inner{r.left + border, r.top + border, r.right - border, r.bottom - border};
  int cap = CaptionHeight(w.style, w.exStyle);
  if (cap > 0 && p.y < inner.top + cap) {
    bool tool = w.exStyle & WS_EX_TOOLWINDOW;
    int bw = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE);
    if ((w.style & WS_SYSMENU) && !tool && p.x < inner.left + GetSystemMetrics(SM_CYCAPTION)) return HTSYSMENU;
    int x = inner.right;
    if (w.style & WS_SYSMENU) {
      if (p.x >= x - bw) return HTCLOSE;
      x -= bw;
      if (!tool && (w.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) {
        if (p.x >= x - bw) return HTMAXBUTTON;
        x -= bw;
        if (p.x >= x - bw) return HTMINBUTTON;
      } else if (w.exStyle & WS_EX_CONTEXTHELP) {
        if (p.x >= x - bw) return HTHELP;
      }
    }
    return HTCAPTION;
  }
  RECT cl = ScreenClient(w);
  if ((w.style & WS_VSCROLL) && p.y >= cl.top && p.y < cl.bottom) return HTVSCROLL;
  if ((w.style & WS_HSCROLL) && p.x >= cl.left && p.x < cl.right) return HTHSCROLL;
  if ((w.style & WS_VSCROLL) && (w.style & WS_HSCROLL)) return (w.style & WS_THICKFRAME) ? HTSIZE : HTNOWHERE;
  return HTNOWHERE;
}

HCURSOR CursorForHit(LRESULT ht) {
  UINT_PTR id = IDC_ARROW;
  switch (ht) {
    case HTLEFT:
    case HTRIGHT: id = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: id = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: id = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: id = IDC_SIZENESW; break;
  }
  return LoadCursorW(nullptr, MAKEINTRESOURCEW(id));
}

HBRUSH ClassBrush(const Window& w) {
  HBRUSH b = w.cls->info.hbrBackground;
  auto v = reinterpret_cast<UINT_PTR>(b);
  if (v > 0 && v <= 31) return GetSysColorBrush(static_cast<int>(v - 1));  // COLOR_* + 1
  return b;
}

void Print(HWND hwnd, HDC dc, LPARAM flags) {
  auto w = Find(hwnd);
  if (!w) return;
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)) return;
  int saved = SaveDC(dc);
  if ((flags & PRF_NONCLIENT) && Painter()) Painter()(hwnd, dc, reinterpret_cast<HRGN>(1));
  int dx = w->client.left - w->rect.left, dy = w->client.top - w->rect.top;
  OffsetViewportOrgEx(dc, dx, dy, nullptr);
  IntersectClipRect(dc, 0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
  if (flags & PRF_ERASEBKGND) Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  if (flags & PRF_CLIENT) Send(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
  if (flags & PRF_CHILDREN) {
    std::vector<HWND> kids = ChildHandles(*w);
    for (HWND k : std::views::reverse(kids)) {  // bottom first, so the top child's pixels end up on top
      auto c = Find(k);
      if (!c || !(c->style & WS_VISIBLE)) continue;
      int s = SaveDC(dc);
      OffsetViewportOrgEx(dc, c->rect.left, c->rect.top, nullptr);
      Send(k, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags & ~PRF_CHECKVISIBLE);
      RestoreDC(dc, s);
    }
  }
  RestoreDC(dc, saved);
}

}  // namespace

RECT FrameInsets(DWORD style, DWORD ex, bool menu) {
  int b = FrameWidth(style, ex);
  RECT in{b, b, b, b};
  in.top += CaptionHeight(style, ex);
  if (menu) in.top += GetSystemMetrics(SM_CYMENU);
  int edge = (ex & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : (ex & WS_EX_STATICEDGE) ? 1 : 0;
  in.left += edge;
  in.top += edge;
  in.right += edge;
  in.bottom += edge;
  if (style & WS_VSCROLL) ((ex & WS_EX_LEFTSCROLLBAR) ? in.left : in.right) += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return in;
}

void PaintNonClient(HWND hwnd, HDC dc, HRGN update) {
  if (Painter()) Painter()(hwnd, dc, update);
}

}  // namespace win::detail

namespace win {
using namespace detail;

void SetNonClientPainter(NonClientPainter painter) { Painter() = std::move(painter); }
void SetDefWindowProcExtension(DefWindowProcExtension extension) { Extension() = std::move(extension); }

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Find(hwnd);
  if (!w) return 0;
  if (Extension()) {
    LRESULT r = 0;
    if (Extension()(hwnd, msg, wp, lp, &r)) return r;
  }
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      RECT* r = reinterpret_cast<RECT*>(lp);  // rgrc[0] of NCCALCSIZE_PARAMS as well
      if (!r) return 0;
      if (w->style & WS_MINIMIZE) {
        r->right = r->left;
        r->bottom = r->top;
        return 0;
      }
      RECT in = FrameInsets(w->style, w->exStyle, false);
      in.top += MenuBarHeight(*w, r->right - r->left);
      r->left += in.left;
      r->top += in.top;
      r->right = std::max(r->left, r->right - in.right);
      r->bottom = std::max(r->top, r->bottom - in.bottom);
      return 0;
    }
    case WM_NCHITTEST: {
      std::lock_guard lk(Lock());
      return HitTest(*w, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    }
    case WM_NCPAINT: {
      if (!Painter()) return 0;
      HDC dc = GetWindowDC(hwnd);
      Painter()(hwnd, dc, reinterpret_cast<HRGN>(wp));
      ReleaseDC(hwnd, dc);
      return 0;
    }
    case WM_NCACTIVATE:
      // The frame repaints through WM_NCPAINT only; lParam -1 asks for no repaint.
      if (lp != -1 && (w->style & WS_CAPTION) == WS_CAPTION)
        RedrawWindow(hwnd, nullptr, nullptr, rdwInvalidateOwnFrame);
      return TRUE;
    case WM_SETTEXT: {
      w->text = lp ? reinterpret_cast<LPCWSTR>(lp) : u"";
      SyncSurface(*w);
      if ((w->style & WS_CAPTION) == WS_CAPTION) RedrawWindow(hwnd, nullptr, nullptr, rdwInvalidateOwnFrame);
      return TRUE;
    }
    case WM_GETTEXT: {
      return static_cast<LRESULT>(CopyText(w->text, reinterpret_cast<WCHAR*>(lp), wp));
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ERASEBKGND: {
      HBRUSH brush = ClassBrush(*w);
      if (!brush) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINT: Print(hwnd, reinterpret_cast<HDC>(wp), lp); return 0;
    case WM_SETREDRAW:
      // Redraw off clears the WS_VISIBLE bit without hiding the window; on sets it again.
      w->redrawOff = !wp;
      if (wp)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
      return 0;
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (pos && !(pos->flags & SWP_NOSIZE) && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE)) &&
          ((w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD)))) {
        MINMAXINFO mmi = MinMaxInfo(*w);
        pos->cx = std::max<int>(std::min<int>(pos->cx, mmi.ptMaxTrackSize.x), mmi.ptMinTrackSize.x);
        pos->cy = std::max<int>(std::min<int>(pos->cy, mmi.ptMaxTrackSize.y), mmi.ptMinTrackSize.y);
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (!pos) return 0;
      if (!(pos->flags & kNoClientMove))
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
      if (!(pos->flags & kNoClientSize) ||
          (pos->flags & SWP_FRAMECHANGED && (w->style & (WS_MINIMIZE | WS_MAXIMIZE)))) {
        w->needSize = false;
        WPARAM code = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                 : SIZE_RESTORED;
        Send(hwnd, WM_SIZE, code,
             MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                        static_cast<WORD>(w->client.bottom - w->client.top)));
      }
      return 0;
    }
    case WM_SHOWWINDOW:
      if (lp == static_cast<LPARAM>(SW_PARENTCLOSING) && !wp && (w->style & WS_VISIBLE)) {
        ShowWindow(hwnd, SW_HIDE);
        w->hiddenByOwner = true;
      } else if (lp == static_cast<LPARAM>(SW_PARENTOPENING) && wp && w->hiddenByOwner) {
        w->hiddenByOwner = false;
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
      }
      return 0;
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_CLOSE: Send(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
      }
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wp == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        Send(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
      return 0;
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
      if (wp == static_cast<WPARAM>(VK_F10) && (GetKeyState(VK_SHIFT) & 0x8000)) {  // Shift+F10: keyboard context menu
        Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        return 0;
      }
      if (msg == WM_SYSKEYDOWN && wp == static_cast<WPARAM>(VK_F4) && (lp & (1 << 29))) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        Send(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SETCURSOR: {
      if (w->IsChild() && w->parent && !IsRoot(w->parent) && Send(w->parent->hwnd, WM_SETCURSOR, wp, lp)) return TRUE;
      int ht = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp)));
      if (ht == HTERROR) {
        WORD m = HIWORD(static_cast<DWORD_PTR>(lp));
        if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) MessageBeep(0);
        return 0;
      }
      if (ht == HTCLIENT) {
        if (!w->cls->info.hCursor) return 0;
        SetCursor(w->cls->info.hCursor);
        return TRUE;
      }
      SetCursor(CursorForHit(ht));
      return TRUE;
    }
    case WM_MOUSEACTIVATE:
      if (w->IsChild() && w->parent && !IsRoot(w->parent)) {
        LRESULT r = Send(w->parent->hwnd, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_RBUTTONUP: {  // a right click asks for a context menu, at the pointer in screen coordinates
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ClientToScreen(hwnd, &p);
      Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
           MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
      return 0;
    }
    case WM_KEYUP:
      if (wp == static_cast<WPARAM>(VK_APPS)) Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
      return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
      if (w->IsChild() && w->parent && !IsRoot(w->parent)) return Send(w->parent->hwnd, msg, wp, lp);
      return 0;
  }
  return 0;
}

}  // namespace win
