// The standard look's non-client area: frame, caption, caption buttons, edges, menu bar and scroll bars painted in
// WM_NCPAINT only; non-client mouse and keyboard defaults; the shared modal loop; installation of the look.
#include <atomic>

#include "platform/rtl/charcase.h"
#include "platform/win/flagsets.h"
#include "platform/win/look_internal.h"

namespace win::detail {
namespace {

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }
bool IsTool(DWORD ex) { return ex & WS_EX_TOOLWINDOW; }

void FillRing(HDC dc, RECT r, int thickness, HBRUSH brush) {
  if (thickness <= 0) return;
  RECT parts[4] = {{r.left, r.top, r.right, r.top + thickness},
                   {r.left, r.bottom - thickness, r.right, r.bottom},
                   {r.left, r.top + thickness, r.left + thickness, r.bottom - thickness},
                   {r.right - thickness, r.top + thickness, r.right, r.bottom - thickness}};
  for (RECT& p : parts) FillRect(dc, &p, brush);
}

RECT Inflate(RECT r, int d) { return {r.left - d, r.top - d, r.right + d, r.bottom + d}; }

// The sunken client edge fills the whole band the frame leaves for it: on a denser screen the band is wider than
// the edge's two lines, and each line is drawn as much thicker (the outer one taking an odd pixel), so that nothing
// of what lay there before stays between the edge and the client area or the scroll bars.
void DrawClientEdge(HDC dc, RECT r, int width) {
  const int outer = (width + 1) / 2;
  for (int i = 0; i < width; ++i) {
    RECT line = Inflate(r, -i);
    DrawEdge(dc, &line, i < outer ? BDR_SUNKENOUTER : BDR_SUNKENINNER, BF_RECT);
  }
}

// Thickness of the sizing, fixed or thin frame alone (the left inset without edges and scroll bars).
int BorderOf(DWORD style, DWORD ex) {
  return FrameInsets(style & ~(WS_VSCROLL | WS_HSCROLL), ex & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), false).left;
}

// The caption icon as the window keeps it (no messages are sent while painting): WM_SETICON's, then the class's.
HICON SmallIconOf(HWND hwnd) {
  HICON icon = nullptr;
  if (auto* look = LookOf(hwnd)) icon = look->smallIcon ? look->smallIcon : look->bigIcon;
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(hwnd, GCLP_HICONSM));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(hwnd, GCLP_HICON));
  if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
  return icon;
}

bool CloseDisabled(HWND hwnd) {
  if (GetClassLongPtrW(hwnd, GCL_STYLE) & CS_NOCLOSE) return true;
  auto* look = LookOf(hwnd);
  if (!look || !look->sysMenu) return false;
  UINT state = GetMenuState(look->sysMenu, SC_CLOSE, MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED));
}

bool ButtonDisabled(HWND hwnd, DWORD style, LRESULT ht) {
  switch (ht) {
    case HTCLOSE: return CloseDisabled(hwnd);
    case HTMAXBUTTON: return !(style & WS_MAXIMIZEBOX);
    case HTMINBUTTON: return !(style & WS_MINIMIZEBOX);
  }
  return false;
}

void PaintCaption(HWND hwnd, HDC dc, const FrameLayout& l, DWORD style, DWORD ex, bool active) {
  RECT cap = l.caption;
  RECT line{cap.left, cap.bottom - 1, cap.right, cap.bottom};
  FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
  cap.bottom -= 1;
  COLORREF c1 = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  COLORREF c2 = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
  TRIVERTEX v[2];
  v[0].x = cap.left, v[0].y = cap.top;
  v[0].Red = static_cast<COLOR16>(GetRValue(c1) << 8), v[0].Green = static_cast<COLOR16>(GetGValue(c1) << 8);
  v[0].Blue = static_cast<COLOR16>(GetBValue(c1) << 8), v[0].Alpha = 0;
  v[1].x = cap.right, v[1].y = cap.bottom;
  v[1].Red = static_cast<COLOR16>(GetRValue(c2) << 8), v[1].Green = static_cast<COLOR16>(GetGValue(c2) << 8);
  v[1].Blue = static_cast<COLOR16>(GetBValue(c2) << 8), v[1].Alpha = 0;
  GRADIENT_RECT g{0, 1};
  GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_H);

  int textLeft = cap.left + 2;
  if (!Empty(l.icon)) {
    DrawIconEx(dc, l.icon.left, l.icon.top, SmallIconOf(hwnd), l.icon.right - l.icon.left, l.icon.bottom - l.icon.top,
               0, nullptr, DI_NORMAL);
    textLeft = l.icon.right + 2;
  }
  int textRight = cap.right - 2;
  auto* look = LookOf(hwnd);
  struct Btn {
    const RECT* r;
    LRESULT ht;
    UINT kind;
  };
  UINT maxKind = (style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX;
  for (const Btn& b : {Btn{&l.close, HTCLOSE, DFCS_CAPTIONCLOSE}, Btn{&l.max, HTMAXBUTTON, maxKind},
                       Btn{&l.min, HTMINBUTTON, DFCS_CAPTIONMIN}, Btn{&l.help, HTHELP, DFCS_CAPTIONHELP}}) {
    if (Empty(*b.r)) continue;
    RECT r = *b.r;
    UINT state = b.kind;
    if (ButtonDisabled(hwnd, style, b.ht))
      state |= DFCS_INACTIVE;
    else if (look && look->pressed == b.ht && look->pressedDown)
      state |= DFCS_PUSHED;
    DrawFrameControl(dc, &r, DFC_CAPTION, state);
    textRight = std::min(textRight, static_cast<int>(b.r->left) - 2);
  }
  std::u16string text;
  if (auto w = Find(hwnd)) text = w->text;
  HFONT old = static_cast<HFONT>(SelectObject(
      dc, SystemFontHandle(IsTool(ex) ? fonts::SystemFontKind::SmallCaption : fonts::SystemFontKind::Caption)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  RECT tr{textLeft, cap.top, textRight, cap.bottom};
  if (!Empty(tr))
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
}

void Paint(HWND hwnd, HDC dc, HRGN) {
  auto w = Find(hwnd);
  if (!w) return;
  DWORD style = w->style, ex = w->exStyle;
  if (style & WS_MINIMIZE) return;
  FrameLayout l = LayoutOf(hwnd);
  auto* look = LookOf(hwnd);
  bool active = look && look->active;
  int saved = SaveDC(dc);
  RECT r = l.window;
  if (l.border > 0) {
    if (l.border == GetSystemMetrics(SM_CXBORDER) && !(style & WS_THICKFRAME) &&
        !((ex & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME))) {
      FillRing(dc, r, 1, GetSysColorBrush(COLOR_WINDOWFRAME));
    } else {
      RECT e = r;
      DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
      FillRing(dc, Inflate(r, -2), l.border - 3,
               GetSysColorBrush((style & WS_THICKFRAME) ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                                                        : COLOR_BTNFACE));
      FillRing(dc, Inflate(r, -(l.border - 1)), 1, GetSysColorBrush(COLOR_BTNFACE));
    }
  }
  if (!Empty(l.caption)) PaintCaption(hwnd, dc, l, style, ex, active);
  if (!Empty(l.menuBar)) PaintMenuBar(hwnd, dc, l.menuBar);
  RECT edge = l.edge;
  if (ex & WS_EX_CLIENTEDGE)
    DrawClientEdge(dc, edge, GetSystemMetrics(SM_CXEDGE));
  else if (ex & WS_EX_STATICEDGE)
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
  if (!Empty(l.vscroll)) PaintScrollBar(hwnd, dc, SB_VERT, l.vscroll, true);
  if (!Empty(l.hscroll)) PaintScrollBar(hwnd, dc, SB_HORZ, l.hscroll, false);
  if (!Empty(l.sizeBox)) {
    RECT b = l.sizeBox;
    FillRect(dc, &b, GetSysColorBrush(COLOR_BTNFACE));
    if ((style & WS_THICKFRAME) && !(style & WS_MAXIMIZE) && !w->IsChild())
      DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
  RestoreDC(dc, saved);
}

LPARAM PointLp(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }
POINT LpPoint(LPARAM lp) { return {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

// Follows the mouse on a pressed caption button until release; the command goes out only when released over it.
void TrackCaptionButton(HWND hwnd, LRESULT ht) {
  auto* look = LookOf(hwnd);
  if (!look) return;
  look->pressed = ht;
  look->pressedDown = true;
  RedrawFrame(hwnd);
  SetCapture(hwnd);
  POINT last{};
  RunModalLoop(hwnd, [&](MSG& m) {
    if (GetCapture() != hwnd) return Step::Stop;
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      last = m.pt;
      bool over = SendMessageW(hwnd, WM_NCHITTEST, 0, PointLp(m.pt)) == ht;
      if (auto* l = LookOf(hwnd); l && over != l->pressedDown) {
        l->pressedDown = over;
        RedrawFrame(hwnd);
      }
      return m.message == WM_LBUTTONUP ? Step::Stop : Step::Handled;
    }
    if (m.message == WM_KEYDOWN && m.wParam == static_cast<WPARAM>(VK_ESCAPE)) {
      if (auto* l = LookOf(hwnd)) l->pressedDown = false;
      return Step::Stop;
    }
    return IsMouseMessage(m.message) || IsKeyMessage(m.message) ? Step::Handled : Step::Dispatch;
  });
  look = LookOf(hwnd);
  if (!look) return;
  bool fire = look->pressedDown;
  look->pressed = HTNOWHERE;
  look->pressedDown = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  RedrawFrame(hwnd);
  if (!fire) return;
  WPARAM cmd = ht == HTCLOSE       ? SC_CLOSE
               : ht == HTMINBUTTON ? SC_MINIMIZE
               : ht == HTHELP      ? SC_CONTEXTHELP
               : IsZoomed(hwnd)    ? SC_RESTORE
                                   : SC_MAXIMIZE;
  SendMessageW(hwnd, WM_SYSCOMMAND, cmd, PointLp(last));
}

thread_local bool altAlone = false;

bool SysCommand(HWND hwnd, Window& w, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  switch (wp & 0xFFF0) {
    case SC_MOVE:
    case SC_SIZE: MoveSizeLoop(hwnd, wp, lp); return true;
    case SC_CLOSE: return CloseDisabled(hwnd);  // a disabled close does nothing
    case SC_CONTEXTHELP: return true;
    case SC_MOUSEMENU:
      if ((wp & 0x0F) == HTMENU)
        TrackMenuBar(hwnd, LpPoint(lp), false, 0);
      else if (w.style & WS_SYSMENU)
        ShowSystemMenu(hwnd, LpPoint(lp), false);
      return true;
    case SC_KEYMENU: {
      WCHAR key = static_cast<WCHAR>(lp);
      if (key == u' ') {
        if (w.style & WS_SYSMENU) ShowSystemMenu(hwnd, {}, true);
      } else if (HasMenuBar(w)) {
        TrackMenuBar(hwnd, {}, true, key);
      } else if (key) {
        MessageBeep(0);
      }
      return true;
    }
    case SC_VSCROLL:
    case SC_HSCROLL: TrackScrollBar(hwnd, (wp & 0xFFF0) == SC_VSCROLL ? SB_VERT : SB_HORZ, LpPoint(lp)); return true;
  }
  return false;
}

bool Extension(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  auto w = Find(hwnd);
  if (!w) return false;
  switch (msg) {
    case WM_NCHITTEST: {
      if (!HasMenuBar(*w)) return false;
      FrameLayout l = LayoutOf(hwnd);
      if (!Contains(ToScreen(hwnd, l.menuBar), LpPoint(lp))) return false;
      *result = HTMENU;
      return true;
    }
    case WM_NCACTIVATE:
      if (auto* look = LookOf(hwnd)) look->active = wp != 0;
      return false;
    case WM_NCDESTROY:
      if (HasMenuBar(*w)) DestroyMenuTree(reinterpret_cast<HMENU>(w->id));  // a window's menu goes with it
      return false;
    case WM_SETICON: {
      auto* look = LookOf(hwnd);
      if (!look) return false;
      HICON& slot = wp == ICON_BIG ? look->bigIcon : look->smallIcon;
      *result = reinterpret_cast<LRESULT>(slot);
      slot = reinterpret_cast<HICON>(lp);
      if (HasCaption(w->style)) RedrawWindow(hwnd, nullptr, nullptr, rdwInvalidateOwnFrame);
      return true;
    }
    case WM_GETICON: {
      auto* look = LookOf(hwnd);
      if (!look) return false;
      HICON icon = wp == ICON_BIG ? look->bigIcon : look->smallIcon;
      if (!icon && wp == ICON_SMALL2) icon = look->bigIcon;
      *result = reinterpret_cast<LRESULT>(icon);
      return true;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      switch (static_cast<LRESULT>(wp)) {
        case HTCAPTION:
          if (msg == WM_NCLBUTTONDBLCLK) return false;  // maximise or restore: the core's default
          SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lp);
          return true;
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOM:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
          if (msg == WM_NCLBUTTONDBLCLK) return true;
          SendMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE + (wp - HTLEFT + WMSZ_LEFT), lp);
          return true;
        case HTSIZE:  // the size box between the scroll bars
          if (msg == WM_NCLBUTTONDOWN) SendMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, lp);
          return true;
        case HTSYSMENU:
          if (!(w->style & WS_SYSMENU)) return true;
          if (msg == WM_NCLBUTTONDBLCLK)
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp);
          else
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, lp);
          return true;
        case HTMENU: SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, lp); return true;
        case HTCLOSE:
        case HTMAXBUTTON:
        case HTMINBUTTON:
        case HTHELP:
          if (!ButtonDisabled(hwnd, w->style, static_cast<LRESULT>(wp)))
            TrackCaptionButton(hwnd, static_cast<LRESULT>(wp));
          return true;
        case HTVSCROLL:
        case HTHSCROLL:
          SendMessageW(hwnd, WM_SYSCOMMAND, (wp == HTVSCROLL ? SC_VSCROLL : SC_HSCROLL) | wp, lp);
          return true;
      }
      return false;
    case WM_NCRBUTTONUP: SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lp); return true;
    case WM_CONTEXTMENU: {
      if (w->IsChild() || !(w->style & WS_SYSMENU)) return false;
      LRESULT ht = SendMessageW(hwnd, WM_NCHITTEST, 0, lp);
      if (ht != HTCAPTION && ht != HTSYSMENU) return false;
      ShowSystemMenu(hwnd, LpPoint(lp), false);
      return true;
    }
    case WM_SYSCOMMAND: return SysCommand(hwnd, *w, wp, lp, result);
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN: altAlone = wp == static_cast<WPARAM>(VK_MENU) && !(lp & (1 << 30)); return false;
    case WM_SYSKEYUP:
    case WM_KEYUP:
      if ((wp == static_cast<WPARAM>(VK_MENU) && altAlone) ||
          (wp == static_cast<WPARAM>(VK_F10) && msg == WM_SYSKEYUP && !(GetKeyState(VK_SHIFT) & 0x8000))) {
        altAlone = false;
        HWND top = GetAncestor(hwnd, GA_ROOT);
        if (auto t = Find(top); t && HasMenuBar(*t)) SendMessageW(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
        *result = 0;
        return true;
      }
      altAlone = false;
      return false;
    case WM_SYSCHAR: {
      altAlone = false;
      HWND top = GetAncestor(hwnd, GA_ROOT);
      if (wp == static_cast<WPARAM>(u'\r')) return false;
      SendMessageW(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wp));
      return true;
    }
  }
  return false;
}

}  // namespace

LookState::~LookState() {
  if (sysMenu) DestroyMenuTree(sysMenu);
}

LookState* LookOf(HWND hwnd) {
  std::lock_guard lk(Lock());
  auto w = Find(hwnd);
  if (!w) return nullptr;
  if (!w->look) w->look = std::make_shared<LookState>();
  return w->look.get();
}

FrameLayout LayoutOf(HWND hwnd) {
  FrameLayout l;
  auto w = Find(hwnd);
  if (!w) return l;
  DWORD style = w->style, ex = w->exStyle;
  l.window = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  l.client = Offset(w->client, -w->rect.left, -w->rect.top);
  l.border = BorderOf(style, ex);
  int cap = HasCaption(style) ? GetSystemMetrics(IsTool(ex) ? SM_CYSMCAPTION : SM_CYCAPTION) : 0;
  RECT inner = Inflate(l.window, -l.border);
  if (cap) {
    l.caption = {inner.left, inner.top, inner.right, inner.top + cap};
    int bw = GetSystemMetrics(IsTool(ex) ? SM_CXSMSIZE : SM_CXSIZE);
    int bh = GetSystemMetrics(IsTool(ex) ? SM_CYSMSIZE : SM_CYSIZE) - 4;
    int top = inner.top + (cap - 1 - bh) / 2;
    auto button = [&](int right) { return RECT{right - bw + 2, top, right - 2, top + bh}; };
    if (style & WS_SYSMENU) {
      int x = inner.right;
      l.close = button(x);
      x -= bw;
      if (!IsTool(ex) && (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) {
        l.max = button(x);
        l.min = button(x - bw);
      } else if (ex & WS_EX_CONTEXTHELP) {
        l.help = button(x);
      }
      // Modal-frame dialogs show no icon unless they were given one.
      auto* look = LookOf(hwnd);
      bool ownIcon = look && (look->smallIcon || look->bigIcon);
      if (!IsTool(ex) && (!(ex & WS_EX_DLGMODALFRAME) || ownIcon)) {
        int s = GetSystemMetrics(SM_CXSMICON);
        int iy = inner.top + (cap - 1 - s) / 2;
        l.icon = {inner.left + 2, iy, inner.left + 2 + s, iy + s};
      }
    }
  }
  if (int menu = MenuBarHeight(*w, l.window.right))
    l.menuBar = {inner.left, inner.top + cap, inner.right, inner.top + cap + menu};
  l.edge = l.client;
  bool leftBar = ex & WS_EX_LEFTSCROLLBAR;
  if (style & WS_VSCROLL) {
    int cx = GetSystemMetrics(SM_CXVSCROLL);
    l.vscroll = leftBar ? RECT{l.client.left - cx, l.client.top, l.client.left, l.client.bottom}
                        : RECT{l.client.right, l.client.top, l.client.right + cx, l.client.bottom};
    (leftBar ? l.edge.left : l.edge.right) += leftBar ? -cx : cx;
  }
  if (style & WS_HSCROLL) {
    int cy = GetSystemMetrics(SM_CYHSCROLL);
    l.hscroll = {l.client.left, l.client.bottom, l.client.right, l.client.bottom + cy};
    l.edge.bottom += cy;
  }
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL))
    l.sizeBox = {l.vscroll.left, l.hscroll.top, l.vscroll.right, l.hscroll.bottom};
  int e = (ex & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : (ex & WS_EX_STATICEDGE) ? 1 : 0;
  l.edge = Inflate(l.edge, e);
  return l;
}

RECT ToScreen(HWND hwnd, RECT r) {
  auto w = Find(hwnd);
  if (!w) return r;
  POINT o = WindowOrigin(*w);
  return Offset(r, o.x, o.y);
}

void RedrawFrame(HWND hwnd) {
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
}

bool IsMouseMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}
bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

bool RunModalLoop(HWND alive, const std::function<Step(MSG&)>& step, const std::function<void()>& idle) {
  MSG m;
  for (;;) {
    if (!IsWindow(alive)) return false;
    if (idle && !PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      idle();
      if (!IsWindow(alive)) return false;
    }
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return false;
    }
    Step s = step(m);
    if (s == Step::Stop) return true;
    if (s == Step::Dispatch) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
}

HFONT SystemFontHandle(fonts::SystemFontKind kind) {
  static std::mutex mu;
  static std::map<int, HFONT> cache;
  std::lock_guard lk(mu);
  HFONT& f = cache[static_cast<int>(kind)];
  if (!f) {
    LOGFONTW lf = fonts::SystemFont(kind, gdi::Ppi());
    f = CreateFontIndirectW(&lf);
  }
  return f;
}

WCHAR MnemonicOf(const std::u16string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return rtl::UpperChar(text[i + 1]);
    ++i;
  }
  return 0;
}

void DrawLabel(HDC dc, const std::u16string& text, RECT r, UINT format) {
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

int MenuBarHeight(const Window& w, int windowWidth) {
  if (!HasMenuBar(w) || (w.style & WS_MINIMIZE)) return 0;
  int width = windowWidth - 2 * BorderOf(w.style, w.exStyle);
  return MenuBarLines(w.hwnd, reinterpret_cast<HMENU>(w.id), width) * GetSystemMetrics(SM_CYMENU);
}

bool HasMenuBar(const Window& w) { return !w.IsChild() && w.id && IsMenuHandle(reinterpret_cast<HMENU>(w.id)); }

WNDPROC StandardClassProc(ATOM atom) {
  if (atom == 32770) return DefDlgProcW;
  if (atom == 32768) return PopupMenuProc;
  return nullptr;
}

void InstallStandardLook() {
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  SetNonClientPainter(Paint);
  SetDefWindowProcExtension(Extension);
  RegisterEntryPoint("user32", "GetScrollBarInfo", reinterpret_cast<FARPROC>(&GetScrollBarInfo));
  struct Cls {
    const char16_t* name;
    WNDPROC proc;
    UINT style;
    int extra;
  };
  for (const Cls& c : {Cls{u"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0},
                       Cls{u"Button", ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0},
                       Cls{u"Static", StaticProc, CS_DBLCLKS, 0}}) {
    WNDCLASSEXW wc;
    wc.style = c.style | CS_GLOBALCLASS;
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = c.extra;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = c.name;
    RegisterClassExW(&wc);
  }
  RegisterMDIClientClass();
}

}  // namespace win::detail
