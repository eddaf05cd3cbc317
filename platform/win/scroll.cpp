// Scroll bars: the window's own bars in the non-client area and the "ScrollBar" control share one state record,
// one painter and one tracking loop (line and page repeats on timers of the platform clock, thumb tracking).
#include "platform/win/flagsets.h"
#include "platform/win/look_internal.h"

namespace win::detail {
namespace {

enum Part { kNone = 0, kArrowUp = 1, kPageUp = 2, kThumb = 3, kPageDown = 4, kArrowDown = 5 };
constexpr UINT_PTR kRepeatTimer = 0xFFFA;
constexpr UINT kFirstDelay = 400, kRepeatDelay = 50;
constexpr int kMinThumb = 8;

struct Geometry {
  int arrow = 0, shaftStart = 0, shaftEnd = 0, thumbStart = 0, thumbEnd = 0;
  bool thumb = false;
};

int Span(const ScrollData& d) { return d.max - d.min - std::max(static_cast<int>(d.page) - 1, 0); }
bool Scrollable(const ScrollData& d) { return d.page ? d.max - d.min + 1 > d.page : d.max > d.min; }

Geometry GeometryOf(const ScrollData& d, int length, int thickness, int pos) {
  Geometry g;
  g.arrow = std::min(thickness, length / 2);
  g.shaftStart = g.arrow;
  g.shaftEnd = length - g.arrow;
  int shaft = g.shaftEnd - g.shaftStart;
  int range = d.max - d.min;
  if (range <= 0 || !Scrollable(d)) return g;
  int thumb = d.page ? std::max(kMinThumb, static_cast<int>(static_cast<long long>(shaft) * d.page / (range + 1)))
                     : std::min(thickness, shaft);
  if (thumb > shaft || shaft < kMinThumb) return g;
  int span = Span(d);
  int at = span > 0 ? static_cast<int>(static_cast<long long>(pos - d.min) * (shaft - thumb) / span) : 0;
  g.thumb = true;
  g.thumbStart = g.shaftStart + std::max(0, std::min(at, shaft - thumb));
  g.thumbEnd = g.thumbStart + thumb;
  return g;
}

// The bar's rectangle, in screen coordinates, and its direction.
bool BarRect(HWND hwnd, int bar, RECT* screen, bool* vertical) {
  auto w = Find(hwnd);
  if (!w) return false;
  if (bar == SB_CTL) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    *screen = Offset(rc, o.x, o.y);
    *vertical = w->style & SBS_VERT;
    return true;
  }
  FrameLayout l = LayoutOf(hwnd);
  RECT r = bar == SB_VERT ? l.vscroll : l.hscroll;
  if (Empty(r)) return false;
  *screen = ToScreen(hwnd, r);
  *vertical = bar == SB_VERT;
  return true;
}

bool BarDisabled(HWND hwnd, const ScrollData& d) {
  return !IsWindowEnabled(hwnd) || (d.disabled & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH || !Scrollable(d);
}

Part PartAt(const Geometry& g, int along) {
  if (along < g.arrow) return kArrowUp;
  if (along >= g.shaftEnd) return kArrowDown;
  if (!g.thumb) return kNone;
  if (along < g.thumbStart) return kPageUp;
  if (along >= g.thumbEnd) return kPageDown;
  return kThumb;
}

void Repaint(HWND hwnd, int bar) {
  if (bar == SB_CTL) {
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
  } else {
    RedrawFrame(hwnd);
  }
}

ScrollData* DataOf(HWND hwnd, int bar) {
  if (bar < SB_HORZ || bar > SB_CTL) return nullptr;
  auto* look = LookOf(hwnd);
  return look ? &look->bars[bar] : nullptr;
}

void SetBarStyle(HWND hwnd, int bar, bool show) {
  auto w = Find(hwnd);
  if (!w) return;
  DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  if (style == w->style) return;
  w->style = style;
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, swpRecalcFrame);
}

int SetInfo(HWND hwnd, int bar, const SCROLLINFO* info, bool redraw) {
  ScrollData* d = DataOf(hwnd, bar);
  if (!d || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT mask = info->fMask;
  if (mask & SIF_RANGE) {
    d->min = info->nMin;
    d->max = std::max(info->nMin, info->nMax);
  }
  if (mask & SIF_PAGE)
    d->page = static_cast<int>(std::min<long long>(info->nPage, static_cast<long long>(d->max) - d->min + 1));
  else
    d->page = std::min<int>(d->page, d->max - d->min + 1);
  if (mask & SIF_POS) d->pos = info->nPos;
  d->pos = std::max(d->min, std::min(d->pos, d->min + std::max(Span(*d), 0)));
  int pos = d->pos;
  if (bar != SB_CTL && (mask & (SIF_RANGE | SIF_PAGE))) {
    // The window's own bar shows while there is something to scroll (or stays, disabled, on request).
    if (Scrollable(*d)) {
      if (mask & SIF_DISABLENOSCROLL) d->disabled = ESB_ENABLE_BOTH;
      SetBarStyle(hwnd, bar, true);
    } else if (mask & SIF_DISABLENOSCROLL) {
      SetBarStyle(hwnd, bar, true);
    } else {
      SetBarStyle(hwnd, bar, false);
    }
  }
  if (redraw) {
    if (bar == SB_CTL)
      InvalidateRect(hwnd, nullptr, TRUE);
    else
      RedrawWindow(hwnd, nullptr, nullptr, rdwInvalidateOwnFrame);
  }
  return pos;
}

BOOL GetInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  ScrollData* d = DataOf(hwnd, bar);
  if (!d || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->fMask & SIF_RANGE) info->nMin = d->min, info->nMax = d->max;
  if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(d->page);
  if (info->fMask & SIF_POS) info->nPos = d->pos;
  // The tracking value is the dragged thumb's while the bar's own tracking runs, else the position: scrolling code
  // reads it for the thumb messages that other bar painters send too.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = d->pressedPart == kThumb ? d->trackPos : d->pos;
  return TRUE;
}

BOOL BarInfo(HWND hwnd, LONG object, SCROLLBARINFO* info) {
  if (!info || (object != OBJID_VSCROLL && object != OBJID_HSCROLL && object != OBJID_CLIENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int bar = object == OBJID_VSCROLL ? SB_VERT : object == OBJID_HSCROLL ? SB_HORZ : SB_CTL;
  ScrollData* d = DataOf(hwnd, bar);
  if (!d) return FALSE;
  *info = SCROLLBARINFO{};
  bool vertical = bar == SB_VERT;
  RECT r{};
  if (!BarRect(hwnd, bar, &r, &vertical)) {
    info->rgstate[0] = STATE_SYSTEM_INVISIBLE;
    return TRUE;
  }
  info->rcScrollBar = r;
  int length = vertical ? r.bottom - r.top : r.right - r.left, thick = vertical ? r.right - r.left : r.bottom - r.top;
  Geometry g = GeometryOf(*d, length, thick, d->pos);
  info->dxyLineButton = g.arrow;
  info->xyThumbTop = g.thumb ? g.thumbStart : 0;
  info->xyThumbBottom = g.thumb ? g.thumbEnd : 0;
  if (BarDisabled(hwnd, *d)) info->rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
  if (d->disabled & ESB_DISABLE_LTUP) info->rgstate[1] |= STATE_SYSTEM_UNAVAILABLE;
  if (d->disabled & ESB_DISABLE_RTDN) info->rgstate[5] |= STATE_SYSTEM_UNAVAILABLE;
  if (!g.thumb) info->rgstate[2] = info->rgstate[3] = info->rgstate[4] = STATE_SYSTEM_INVISIBLE;
  if (d->pressedPart) info->rgstate[d->pressedPart] |= STATE_SYSTEM_PRESSED;
  return TRUE;
}

}  // namespace

void PaintScrollBar(HWND hwnd, HDC dc, int bar, const RECT& r, bool vertical) {
  ScrollData* d = DataOf(hwnd, bar);
  if (!d || Empty(r)) return;
  int length = vertical ? r.bottom - r.top : r.right - r.left, thick = vertical ? r.right - r.left : r.bottom - r.top;
  int pos = d->pressedPart == kThumb ? d->trackPos : d->pos;
  Geometry g = GeometryOf(*d, length, thick, pos);
  bool off = BarDisabled(hwnd, *d);
  auto span = [&](int a, int b) {
    return vertical ? RECT{r.left, r.top + a, r.right, r.top + b} : RECT{r.left + a, r.top, r.left + b, r.bottom};
  };
  RECT shaft = span(g.shaftStart, g.shaftEnd);
  FillRect(dc, &shaft, GetSysColorBrush(COLOR_SCROLLBAR));
  if (d->pressedPart == kPageUp || d->pressedPart == kPageDown) {
    RECT p = d->pressedPart == kPageUp ? span(g.shaftStart, g.thumbStart) : span(g.thumbEnd, g.shaftEnd);
    FillRect(dc, &p, GetSysColorBrush(COLOR_3DDKSHADOW));
  }
  RECT up = span(0, g.arrow), down = span(g.shaftEnd, length);
  UINT upState = (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) |
                 ((off || (d->disabled & ESB_DISABLE_LTUP)) ? DFCS_INACTIVE : 0) |
                 (d->pressedPart == kArrowUp ? DFCS_PUSHED | DFCS_FLAT : 0);
  UINT downState = (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) |
                   ((off || (d->disabled & ESB_DISABLE_RTDN)) ? DFCS_INACTIVE : 0) |
                   (d->pressedPart == kArrowDown ? DFCS_PUSHED | DFCS_FLAT : 0);
  DrawFrameControl(dc, &up, DFC_SCROLL, upState);
  DrawFrameControl(dc, &down, DFC_SCROLL, downState);
  if (g.thumb && !off) {
    RECT t = span(g.thumbStart, g.thumbEnd);
    FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
  }
}

void TrackScrollBar(HWND hwnd, int bar, POINT screen) {
  ScrollData* d = DataOf(hwnd, bar);
  RECT r;
  bool vertical = false;
  if (!d || !BarRect(hwnd, bar, &r, &vertical) || BarDisabled(hwnd, *d)) return;
  int length = vertical ? r.bottom - r.top : r.right - r.left, thick = vertical ? r.right - r.left : r.bottom - r.top;
  auto along = [&](POINT p) { return vertical ? p.y - r.top : p.x - r.left; };
  Part part = PartAt(GeometryOf(*d, length, thick, d->pos), along(screen));
  if (part == kNone || (part == kArrowUp && (d->disabled & ESB_DISABLE_LTUP)) ||
      (part == kArrowDown && (d->disabled & ESB_DISABLE_RTDN)))
    return;
  UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
  HWND target = bar == SB_CTL ? GetParent(hwnd) : hwnd;
  LPARAM ctl = bar == SB_CTL ? reinterpret_cast<LPARAM>(hwnd) : 0;
  auto send = [&](WORD code, int pos) {
    if (IsWindow(target)) SendMessageW(target, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), ctl);
  };
  auto pressed = [&](int p) {
    if (ScrollData* s = DataOf(hwnd, bar); s && s->pressedPart != p) {
      s->pressedPart = p;
      Repaint(hwnd, bar);
    }
  };
  SetCapture(hwnd);
  POINT cursor = screen;
  if (part == kThumb) {
    int grab = along(screen) - GeometryOf(*d, length, thick, d->pos).thumbStart;
    d->trackPos = d->pos;
    pressed(kThumb);
    RunModalLoop(hwnd, [&](MSG& m) {
      if (GetCapture() != hwnd) return Step::Stop;
      if (m.message == WM_MOUSEMOVE) {
        ScrollData* s = DataOf(hwnd, bar);
        if (!s) return Step::Stop;
        Geometry g = GeometryOf(*s, length, thick, s->pos);
        int room = (g.shaftEnd - g.shaftStart) - (g.thumbEnd - g.thumbStart);
        int at = std::max(0, std::min(along(m.pt) - grab - g.shaftStart, room));
        int pos = s->min + (room > 0 ? static_cast<int>((static_cast<long long>(at) * Span(*s) + room / 2) / room) : 0);
        if (pos != s->trackPos) {
          s->trackPos = pos;
          Repaint(hwnd, bar);
          send(SB_THUMBTRACK, pos);
        }
        return Step::Handled;
      }
      if (m.message == WM_LBUTTONUP) return Step::Stop;
      return IsMouseMessage(m.message) || IsKeyMessage(m.message) ? Step::Handled : Step::Dispatch;
    });
    if (ScrollData* s = DataOf(hwnd, bar)) send(SB_THUMBPOSITION, s->trackPos);
  } else {
    WORD code = part == kArrowUp     ? SB_LINEUP
                : part == kArrowDown ? SB_LINEDOWN
                : part == kPageUp    ? SB_PAGEUP
                                     : SB_PAGEDOWN;
    pressed(part);
    send(code, 0);
    SetTimer(hwnd, kRepeatTimer, kFirstDelay, nullptr);
    RunModalLoop(hwnd, [&](MSG& m) {
      if (GetCapture() != hwnd) return Step::Stop;
      ScrollData* s = DataOf(hwnd, bar);
      if (!s) return Step::Stop;
      bool over = [&] {
        if (!Contains(r, cursor)) return false;
        return PartAt(GeometryOf(*s, length, thick, s->pos), along(cursor)) == part;
      }();
      if (m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == kRepeatTimer) {
        if (over) send(code, 0);
        SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
        return Step::Handled;
      }
      if (m.message == WM_MOUSEMOVE) {
        cursor = m.pt;
        pressed(Contains(r, cursor) && PartAt(GeometryOf(*s, length, thick, s->pos), along(cursor)) == part ? part
                                                                                                            : kNone);
        return Step::Handled;
      }
      if (m.message == WM_LBUTTONUP) return Step::Stop;
      return IsMouseMessage(m.message) || IsKeyMessage(m.message) ? Step::Handled : Step::Dispatch;
    });
    KillTimer(hwnd, kRepeatTimer);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  pressed(kNone);
  send(SB_ENDSCROLL, 0);
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      return PaintClient(hwnd, [&](HDC dc, RECT rc) {
        DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
        if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
          FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
          DrawFrameControl(dc, &rc, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
        } else {
          PaintScrollBar(hwnd, dc, SB_CTL, rc, style & SBS_VERT);
        }
      });
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetWindowLongPtrW(hwnd, GWL_STYLE) & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ClientToScreen(hwnd, &p);
        SendMessageW(top, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT,
                     MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        return 0;
      }
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ClientToScreen(hwnd, &p);
      TrackScrollBar(hwnd, SB_CTL, p);
      return 0;
    }
    case WM_KEYDOWN: {
      bool vertical = GetWindowLongPtrW(hwnd, GWL_STYLE) & SBS_VERT;
      int code = -1;
      switch (static_cast<int>(wp)) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
      }
      if (code < 0) return 0;
      HWND parent = GetParent(hwnd);
      UINT m = vertical ? WM_VSCROLL : WM_HSCROLL;
      SendMessageW(parent, m, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(hwnd));
      SendMessageW(parent, m, SB_ENDSCROLL, reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case SBM_SETPOS: {
      ScrollData* d = DataOf(hwnd, SB_CTL);
      int old = d ? d->pos : 0;
      SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(wp), 0};
      SetInfo(hwnd, SB_CTL, &si, lp != 0);
      return old;
    }
    case SBM_GETPOS: {
      ScrollData* d = DataOf(hwnd, SB_CTL);
      return d ? d->pos : 0;
    }
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      ScrollData* d = DataOf(hwnd, SB_CTL);
      int old = d ? d->pos : 0;
      SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wp), static_cast<int>(lp), 0, 0, 0};
      SetInfo(hwnd, SB_CTL, &si, msg == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE: {
      ScrollData* d = DataOf(hwnd, SB_CTL);
      if (d && wp) *reinterpret_cast<int*>(wp) = d->min;
      if (d && lp) *reinterpret_cast<int*>(lp) = d->max;
      return 0;
    }
    case SBM_ENABLE_ARROWS: {
      ScrollData* d = DataOf(hwnd, SB_CTL);
      if (!d) return FALSE;
      d->disabled = static_cast<UINT>(wp) & ESB_DISABLE_BOTH;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SBM_SETSCROLLINFO: return SetInfo(hwnd, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lp), wp != 0);
    case SBM_GETSCROLLINFO: return GetInfo(hwnd, SB_CTL, reinterpret_cast<SCROLLINFO*>(lp));
    case SBM_GETSCROLLBARINFO: return BarInfo(hwnd, OBJID_CLIENT, reinterpret_cast<SCROLLBARINFO*>(lp));
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace win::detail

namespace win {
using namespace detail;

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (bar == SB_CTL)
    return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  return SetInfo(hwnd, bar, info, redraw);
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  return GetInfo(hwnd, bar, info);
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO old{sizeof old, SIF_POS};
  if (!GetScrollInfo(hwnd, bar, &old)) return 0;
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si{sizeof si, SIF_POS};
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  if (static_cast<long long>(max) - min > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SCROLLINFO si{sizeof si, SIF_RANGE, min, max, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return IsWindow(hwnd);
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
  SCROLLINFO si{sizeof si, SIF_RANGE};
  BOOL ok = GetScrollInfo(hwnd, bar, &si);
  if (min) *min = ok ? si.nMin : 0;
  if (max) *max = ok ? si.nMax : 0;
  return ok;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!Get(hwnd)) return FALSE;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  if (bar < SB_HORZ || bar > SB_BOTH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetBarStyle(hwnd, bar, show);
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  bool changed = false;
  for (int b : {SB_HORZ, SB_VERT, SB_CTL}) {
    if (!(static_cast<int>(bar) == b || (bar == SB_BOTH && b != SB_CTL))) continue;
    ScrollData* d = DataOf(hwnd, b);
    if (!d) return FALSE;
    UINT v = arrows & ESB_DISABLE_BOTH;
    changed |= d->disabled != v;
    d->disabled = v;
    Repaint(hwnd, b);
  }
  return changed;
}

BOOL GetScrollBarInfo(HWND hwnd, LONG object, SCROLLBARINFO* info) {
  if (object == OBJID_CLIENT)
    return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLBARINFO, 0, reinterpret_cast<LPARAM>(info)));
  return BarInfo(hwnd, object, info);
}

}  // namespace win
