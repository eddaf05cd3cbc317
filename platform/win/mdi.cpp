// The multiple-document interface: the "MDIClient" window class that holds a frame's child windows (creation,
// activation, maximised children, tiling and cascading, the window menu's list of children, scrolling over
// children that lie outside), and the default procedures of frames and children.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/win/flagsets.h"
#include "platform/win/internal.h"
#include "platform/win/menu.h"
#include "platform/win/nonclient.h"
#include "platform/win/scrollbar.h"

namespace win {
namespace {

struct ClientState {
  HMENU windowMenu = nullptr;
  UINT firstChild = 0;
  HWND active = nullptr;
  std::vector<HWND> children;  // in creation order; a child's command id is firstChild + its index
  bool recalcPosted = false;
  int menuItems = 0;           // entries this client added to the window menu
  bool menuSeparator = false;  // and the separator before them
  // The maximised active child's icon at the start of the frame's menu bar: the bar holding it, the child, the
  // picture it shows.
  HMENU iconBar = nullptr;
  HWND iconChild = nullptr;
  HBITMAP iconBitmap = nullptr;
};

// Client windows live in the GUI thread; their state goes with WM_NCDESTROY.
std::map<HWND, ClientState>& Clients() {
  static std::map<HWND, ClientState> clients;
  return clients;
}

ClientState* StateOf(HWND client) {
  auto it = Clients().find(client);
  return it == Clients().end() ? nullptr : &it->second;
}

bool IsChildOf(ClientState& s, HWND child) {
  return child && std::find(s.children.begin(), s.children.end(), child) != s.children.end();
}

HWND FrameOf(HWND client) { return GetParent(client); }

RECT ChildRectInClient(HWND client, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void PostRecalc(HWND client) {
  ClientState* s = StateOf(client);
  if (!s || s->recalcPosted) return;
  s->recalcPosted = true;
  PostMessageW(client, WM_MDICALCCHILDSCROLL, SB_BOTH, 0);
}

// Takes the list of children this client added out of its window menu again.
void ClearWindowMenu(ClientState& s) {
  HMENU m = s.windowMenu;
  if (!m || !IsMenu(m)) {
    s.menuItems = 0;
    s.menuSeparator = false;
    return;
  }
  for (int i = GetMenuItemCount(m) - 1; i >= 0 && s.menuItems > 0; --i) {
    const UINT id = GetMenuItemID(m, i);
    if (id >= s.firstChild && id < s.firstChild + 0x400) {
      DeleteMenu(m, static_cast<UINT>(i), MF_BYPOSITION);
      --s.menuItems;
    }
  }
  s.menuItems = 0;
  if (s.menuSeparator) {
    const int last = GetMenuItemCount(m) - 1;
    if (last >= 0 && (GetMenuState(m, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR))
      DeleteMenu(m, static_cast<UINT>(last), MF_BYPOSITION);
    s.menuSeparator = false;
  }
}

// While the active child is maximised its caption is gone: the frame's menu bar starts with the child's small icon.
// The item opens nothing: a bar frees the popups it holds when it goes, and the child's window menu must outlive it.
void SyncChildIconItem(HWND client, ClientState& s) {
  const HWND frame = FrameOf(client);
  const HMENU bar = frame ? GetMenu(frame) : nullptr;
  const HWND want = s.active && IsWindow(s.active) && IsZoomed(s.active) ? s.active : nullptr;
  if (s.iconBar == bar && s.iconChild == want) return;
  if (s.iconBar && IsMenu(s.iconBar) && GetMenuItemCount(s.iconBar) > 0) {
    MENUITEMINFOW mi;
    mi.fMask = MIIM_FTYPE | MIIM_BITMAP;
    if (GetMenuItemInfoW(s.iconBar, 0, TRUE, &mi) && (mi.fType & MFT_BITMAP) && mi.hbmpItem == s.iconBitmap)
      RemoveMenu(s.iconBar, 0, MF_BYPOSITION);
  }
  if (s.iconBitmap) DeleteObject(s.iconBitmap);
  s.iconBitmap = nullptr;
  s.iconBar = nullptr;
  s.iconChild = nullptr;
  if (want && bar && IsMenu(bar)) {
    const int size = GetSystemMetrics(SM_CXSMICON);
    HICON icon = reinterpret_cast<HICON>(SendMessageW(want, WM_GETICON, ICON_SMALL, 0));
    if (!icon) icon = reinterpret_cast<HICON>(SendMessageW(want, WM_GETICON, ICON_BIG, 0));
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(want, GCLP_HICONSM));
    if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    s.iconBitmap = CreateCompatibleBitmap(screen, size, size);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ old = SelectObject(dc, s.iconBitmap);
    RECT all{0, 0, size, size};
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    if (icon) DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    DeleteDC(dc);
    InsertMenuW(bar, 0, MF_BYPOSITION | MF_BITMAP | MF_DISABLED, 0, reinterpret_cast<LPCWSTR>(s.iconBitmap));
    s.iconBar = bar;
    s.iconChild = want;
  }
  if (frame) DrawMenuBar(frame);
}

// The children listed in the window menu: visible ones, in creation order, each under its own command id, the
// active one checked; the first nine only.
void UpdateWindowMenu(HWND client) {
  ClientState* s = StateOf(client);
  if (!s) return;
  SyncChildIconItem(client, *s);
  ClearWindowMenu(*s);
  HMENU m = s->windowMenu;
  if (!m || !IsMenu(m)) return;
  int n = 0;
  for (HWND c : s->children) {
    if (!IsWindowVisible(c)) continue;
    if (n == 0 && GetMenuItemCount(m) > 0) {
      AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
      s->menuSeparator = true;
    }
    WCHAR title[256] = {};
    GetWindowTextW(c, title, 256);
    const std::u16string text = u"&" + std::u16string(1, static_cast<char16_t>(u'1' + n)) + u" " + title;
    AppendMenuW(m, MF_STRING | (c == s->active ? MF_CHECKED : 0), static_cast<UINT_PTR>(GetDlgCtrlID(c)), text.c_str());
    ++s->menuItems;
    if (++n == 9) break;
  }
}

// Makes Child the active child (nil: none); a maximised active child hands its maximised state on.
void Activate(HWND client, HWND child) {
  ClientState* s = StateOf(client);
  if (!s || s->active == child || (child && !IsChildOf(*s, child))) return;
  const HWND prev = s->active;
  const bool wasMax = prev && IsZoomed(prev);
  s->active = child;
  if (prev && IsWindow(prev)) {
    SendMessageW(prev, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(prev, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(prev), reinterpret_cast<LPARAM>(child));
  }
  if (child) {
    if (wasMax && !IsZoomed(child)) {
      ShowWindow(child, SW_SHOWMAXIMIZED);
      if (prev && IsWindow(prev)) ShowWindow(prev, SW_SHOWNOACTIVATE);  // back to its normal place
    }
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, swpZOrderOnly);
    SendMessageW(child, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(prev), reinterpret_cast<LPARAM>(child));
    if (GetActiveWindow() == GetAncestor(client, GA_ROOT)) SetFocus(child);
  }
  UpdateWindowMenu(client);
}

// The next visible, enabled child after Child in the z-order (nil when there is none).
HWND NextChild(HWND client, HWND child) {
  for (HWND c = GetWindow(child, GW_HWNDNEXT); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && IsWindowEnabled(c) && StateOf(client) && IsChildOf(*StateOf(client), c)) return c;
  for (HWND c = GetWindow(client, GW_CHILD); c && c != child; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && IsWindowEnabled(c) && StateOf(client) && IsChildOf(*StateOf(client), c)) return c;
  return nullptr;
}

int CascadeSpacing() { return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME); }

// Position and size of the n-th cascaded child in a client of the given size.
RECT CascadeRect(const RECT& client, int n) {
  const int spacing = CascadeSpacing();
  const int stagger = std::max(1, (client.bottom - client.top) / (3 * spacing));
  const int x = spacing * (n % (stagger + 1));
  return {x, x, x + std::max(1, client.right - stagger * spacing), x + std::max(1, client.bottom - stagger * spacing)};
}

HWND CreateChild(HWND client, const MDICREATESTRUCTW* mcs) {
  ClientState* s = StateOf(client);
  if (!s || !mcs || !mcs->szClass) return nullptr;
  const bool maxActive = s->active && IsZoomed(s->active);
  DWORD style = mcs->style;
  if (!(GetWindowLongW(client, GWL_STYLE) & MDIS_ALLCHILDSTYLES)) style |= WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  style = (style | WS_CHILD | WS_CLIPSIBLINGS) & ~(WS_POPUP | WS_VISIBLE | WS_MAXIMIZE);
  RECT rc{};
  GetClientRect(client, &rc);
  const RECT def = CascadeRect(rc, static_cast<int>(s->children.size()));
  const int x = mcs->x == CW_USEDEFAULT ? def.left : mcs->x, y = mcs->x == CW_USEDEFAULT ? def.top : mcs->y;
  const int cx = mcs->cx == CW_USEDEFAULT ? def.right - def.left : mcs->cx;
  const int cy = mcs->cx == CW_USEDEFAULT ? def.bottom - def.top : mcs->cy;
  const UINT id = s->firstChild + static_cast<UINT>(s->children.size());
  HWND child = CreateWindowExW(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, x, y, cx, cy, client,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), static_cast<HINSTANCE>(mcs->hOwner),
                               const_cast<MDICREATESTRUCTW*>(mcs));
  s = StateOf(client);
  if (!child || !s) return child;
  s->children.push_back(child);
  if (mcs->style & WS_VISIBLE) {
    ShowWindow(child, (maxActive || (mcs->style & WS_MAXIMIZE)) ? SW_SHOWMAXIMIZED : SW_SHOW);
    Activate(client, child);
  }
  UpdateWindowMenu(client);
  PostRecalc(client);
  return child;
}

// The child leaves the client's list: the next child becomes active (maximised when it was), the others keep
// contiguous ids. Also run for a child destroyed without WM_MDIDESTROY (told by WM_PARENTNOTIFY, or by the child
// default's WM_DESTROY for a child that does not notify its parent).
void ForgetChild(HWND client, HWND child) {
  ClientState* s = StateOf(client);
  if (!s || !IsChildOf(*s, child)) return;
  if (s->active == child) {
    const bool wasMax = IsZoomed(child);
    HWND next = NextChild(client, child);
    if (next) {
      if (wasMax) ShowWindow(next, SW_SHOWMAXIMIZED);
      Activate(client, next);
    } else {
      s->active = nullptr;
      SendMessageW(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    }
  }
  s = StateOf(client);
  if (!s || !IsChildOf(*s, child)) return;
  s->children.erase(std::find(s->children.begin(), s->children.end(), child));
  for (std::size_t i = 0; i < s->children.size(); ++i)
    SetWindowLongPtrW(s->children[i], GWLP_ID, static_cast<LONG_PTR>(s->firstChild + i));
  UpdateWindowMenu(client);
  PostRecalc(client);
}

void DestroyChild(HWND client, HWND child) {
  ClientState* s = StateOf(client);
  if (!s || !IsChildOf(*s, child)) return;
  ForgetChild(client, child);
  DestroyWindow(child);
}

// Children that take part in arranging: visible, not minimised, enabled unless asked otherwise; top first.
std::vector<HWND> ArrangedChildren(HWND client, bool skipDisabled) {
  std::vector<HWND> out;
  ClientState* s = StateOf(client);
  if (!s) return out;
  if (s->active && IsZoomed(s->active)) SendMessageW(s->active, WM_SYSCOMMAND, SC_RESTORE, 0);
  for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsChildOf(*s, c) && IsWindowVisible(c) && !IsIconic(c) && (!skipDisabled || IsWindowEnabled(c)))
      out.push_back(c);
  return out;
}

BOOL Cascade(HWND client, WPARAM how) {
  std::vector<HWND> kids = ArrangedChildren(client, how & MDITILE_SKIPDISABLED);
  if (kids.empty()) return FALSE;
  RECT rc{};
  GetClientRect(client, &rc);
  int n = 0;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it, ++n) {  // the bottom child first, the active one last
    const RECT r = CascadeRect(rc, n);
    SetWindowPos(*it, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

// Rows of about the square root of the count in columns side by side (vertical tiling), or the same turned a
// quarter (horizontal); the last column takes the remainder.
BOOL Tile(HWND client, WPARAM how) {
  std::vector<HWND> kids = ArrangedChildren(client, how & MDITILE_SKIPDISABLED);
  if (kids.empty()) return FALSE;
  RECT rc{};
  GetClientRect(client, &rc);
  const int total = static_cast<int>(kids.size());
  int rows = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(total))));
  int columns = total / rows;
  if (how & MDITILE_HORIZONTAL) std::swap(rows, columns);
  const int xsize = rc.right / columns;
  int k = 0;
  for (int c = 0; c < columns; ++c) {
    if (c == columns - 1) rows = total - k;
    const int ysize = rc.bottom / rows;
    for (int r = 0; r < rows && k < total; ++r, ++k)
      SetWindowPos(kids[static_cast<std::size_t>(k)], nullptr, c * xsize, r * ysize, xsize, ysize,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

// The bars show the union of the children and the visible area; position 0 is what the client shows now.
void CalcChildScroll(HWND client) {
  ClientState* s = StateOf(client);
  if (!s) return;
  s->recalcPosted = false;
  if (s->active && IsZoomed(s->active)) {
    ShowScrollBar(client, SB_BOTH, FALSE);
    return;
  }
  RECT all{};
  bool any = false;
  for (HWND c : s->children) {
    if (!IsWindowVisible(c) || IsIconic(c)) continue;
    const RECT r = ChildRectInClient(client, c);
    if (!any)
      all = r;
    else
      UnionRect(&all, &all, &r);
    any = true;
  }
  // The area without bars; each bar that is needed takes its thickness from the other direction.
  RECT rc{};
  GetClientRect(client, &rc);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(client, GWL_STYLE));
  const int cxV = GetSystemMetrics(SM_CXVSCROLL), cyH = GetSystemMetrics(SM_CYHSCROLL);
  const int fullW = rc.right + ((style & WS_VSCROLL) ? cxV : 0), fullH = rc.bottom + ((style & WS_HSCROLL) ? cyH : 0);
  bool needH = any && (all.left < 0 || all.right > fullW), needV = any && (all.top < 0 || all.bottom > fullH);
  if (needV && !needH) needH = all.left < 0 || all.right > fullW - cxV;
  if (needH && !needV) needV = any && (all.top < 0 || all.bottom > fullH - cyH);
  const int w = fullW - (needV ? cxV : 0), h = fullH - (needH ? cyH : 0);
  ShowScrollBar(client, SB_HORZ, needH);
  ShowScrollBar(client, SB_VERT, needV);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nPos = 0;
  if (needH) {
    si.nMin = std::min(0L, static_cast<long>(all.left));
    si.nMax = std::max(w, static_cast<int>(all.right)) - 1;
    si.nPage = static_cast<UINT>(w);
    SetScrollInfo(client, SB_HORZ, &si, TRUE);
  }
  if (needV) {
    si.nMin = std::min(0L, static_cast<long>(all.top));
    si.nMax = std::max(h, static_cast<int>(all.bottom)) - 1;
    si.nPage = static_cast<UINT>(h);
    SetScrollInfo(client, SB_VERT, &si, TRUE);
  }
}

// The standard bars of the client move the children.
void ScrollChildren(HWND client, UINT msg, WPARAM wp) {
  const int bar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  if (!GetScrollInfo(client, bar, &si)) return;
  const int last = si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0);
  const int line = GetSystemMetrics(bar == SB_HORZ ? SM_CXVSCROLL : SM_CYHSCROLL);
  int pos = si.nPos;
  switch (LOWORD(wp)) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
    case SB_THUMBPOSITION: pos = static_cast<SHORT>(HIWORD(wp)); break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = last; break;
    case SB_ENDSCROLL: CalcChildScroll(client); return;
    default: return;  // SB_THUMBTRACK: the children move when the thumb is released
  }
  pos = std::max(si.nMin, std::min(pos, last));
  if (pos == si.nPos) return;
  SetScrollPos(client, bar, pos, TRUE);
  const int d = si.nPos - pos;
  ScrollWindowEx(client, bar == SB_HORZ ? d : 0, bar == SB_VERT ? d : 0, nullptr, nullptr, nullptr, nullptr,
                 SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
}

LRESULT MDIClientProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      ClientState s;
      if (cs && cs->lpCreateParams) {
        const auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
        s.windowMenu = ccs->hWindowMenu;
        s.firstChild = ccs->idFirstChild;
      }
      Clients()[hwnd] = s;
      PostRecalc(hwnd);
      return 0;
    }
    case WM_NCDESTROY:
      if (ClientState* s = StateOf(hwnd); s && s->iconBitmap) DeleteObject(s->iconBitmap);
      Clients().erase(hwnd);
      break;
    case WM_MDICREATE: return reinterpret_cast<LRESULT>(CreateChild(hwnd, reinterpret_cast<MDICREATESTRUCTW*>(lp)));
    case WM_MDIDESTROY: DestroyChild(hwnd, reinterpret_cast<HWND>(wp)); return 0;
    case WM_MDIACTIVATE: Activate(hwnd, reinterpret_cast<HWND>(wp)); return 0;
    case WM_MDIGETACTIVE: {
      ClientState* s = StateOf(hwnd);
      const HWND a = s ? s->active : nullptr;
      if (lp) *reinterpret_cast<BOOL*>(lp) = a && IsZoomed(a);
      return reinterpret_cast<LRESULT>(a);
    }
    case WM_MDIMAXIMIZE:
    case WM_MDIRESTORE: {
      ClientState* s = StateOf(hwnd);
      const HWND c = reinterpret_cast<HWND>(wp);
      if (s && IsChildOf(*s, c)) SendMessageW(c, WM_SYSCOMMAND, msg == WM_MDIMAXIMIZE ? SC_MAXIMIZE : SC_RESTORE, 0);
      return 0;
    }
    case WM_MDINEXT: {
      ClientState* s = StateOf(hwnd);
      if (!s) return 0;
      const HWND from = wp ? reinterpret_cast<HWND>(wp) : s->active;
      if (HWND next = from ? NextChild(hwnd, from) : nullptr) Activate(hwnd, next);
      return 0;
    }
    case WM_MDITILE: return Tile(hwnd, wp);
    case WM_MDICASCADE: return Cascade(hwnd, wp);
    case WM_MDISETMENU: {
      ClientState* s = StateOf(hwnd);
      const HWND frame = FrameOf(hwnd);
      const HMENU old = GetMenu(frame);
      if (s && lp && s->windowMenu != reinterpret_cast<HMENU>(lp)) {
        ClearWindowMenu(*s);
        s->windowMenu = reinterpret_cast<HMENU>(lp);
      }
      if (wp) SetMenu(frame, reinterpret_cast<HMENU>(wp));
      UpdateWindowMenu(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU:
      UpdateWindowMenu(hwnd);
      DrawMenuBar(FrameOf(hwnd));
      return reinterpret_cast<LRESULT>(GetMenu(FrameOf(hwnd)));
    case WM_MDICALCCHILDSCROLL: CalcChildScroll(hwnd); return 0;
    case WM_PARENTNOTIFY:  // a child destroyed without WM_MDIDESTROY leaves the list as it goes
      if (LOWORD(wp) == WM_DESTROY) ForgetChild(hwnd, reinterpret_cast<HWND>(lp));
      break;
    case WM_HSCROLL:
    case WM_VSCROLL: ScrollChildren(hwnd, msg, wp); return 0;
    case WM_SETFOCUS:
      if (ClientState* s = StateOf(hwnd); s && s->active && IsWindow(s->active) && !IsIconic(s->active)) {
        SetFocus(s->active);
        return 0;
      }
      break;
    case WM_SIZE: {
      ClientState* s = StateOf(hwnd);
      if (s && s->active && IsZoomed(s->active)) {
        RECT r{0, 0, LOWORD(lp), HIWORD(lp)};
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(s->active, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(s->active, GWL_EXSTYLE)));
        SetWindowPos(s->active, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      PostRecalc(hwnd);
      break;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

namespace detail {
void RegisterMDIClientClass() {
  WNDCLASSEXW wc;
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = MDIClientProc;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_APPWORKSPACE + 1));
  wc.lpszClassName = u"MDIClient";
  RegisterClassExW(&wc);
}
}  // namespace detail

LRESULT DefFrameProcW(HWND hwnd, HWND client, UINT msg, WPARAM wp, LPARAM lp) {
  ClientState* s = client ? StateOf(client) : nullptr;
  switch (msg) {
    case WM_COMMAND:
      if (s && HIWORD(wp) == 0 && LOWORD(wp) >= s->firstChild && LOWORD(wp) < s->firstChild + s->children.size()) {
        SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(s->children[LOWORD(wp) - s->firstChild]), 0);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      if (client) {
        SetFocus(client);
        return 0;
      }
      break;
    case WM_SIZE:
      if (client) MoveWindow(client, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      break;
    case WM_NCACTIVATE:
      if (s && s->active) SendMessageW(s->active, WM_NCACTIVATE, wp, 0);
      break;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT DefMDIChildProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND client = GetParent(hwnd);
  ClientState* s = StateOf(client);
  if (!s || !IsChildOf(*s, hwnd)) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_CHILDACTIVATE: Activate(client, hwnd); return 0;
    case WM_CLOSE: SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0); return 0;
    case WM_SETFOCUS:
      if (s->active != hwnd) Activate(client, hwnd);
      break;
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      UpdateWindowMenu(client);
      return r;
    }
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_MOVE:
        case SC_SIZE:
          if (IsZoomed(hwnd)) return 0;  // a maximised child fills the client
          break;
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW: SendMessageW(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hwnd), 0); return 0;
        case SC_KEYMENU:
        case SC_TASKLIST: return SendMessageW(FrameOf(client), msg, wp, lp);
        default: break;
      }
      break;
    case WM_SIZE:
      if (wp == SIZE_MAXIMIZED && s->active != hwnd) Activate(client, hwnd);
      SyncChildIconItem(client, *s);
      PostRecalc(client);
      break;
    case WM_GETMINMAXINFO: {
      // Maximised, the child's client area fills the client window: its caption and frame lie outside, where
      // the client clips them (the frame's menu bar shows the child's icon and buttons instead).
      const LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      if (auto* mmi = reinterpret_cast<MINMAXINFO*>(lp)) {
        RECT rc{};
        GetClientRect(client, &rc);
        AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
        mmi->ptMaxPosition = {rc.left, rc.top};
        mmi->ptMaxSize = {rc.right - rc.left, rc.bottom - rc.top};
      }
      return r;
    }
    case WM_MOVE: PostRecalc(client); break;
    case WM_DESTROY: ForgetChild(client, hwnd); break;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace win
