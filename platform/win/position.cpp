// Window geometry and state: SetWindowPos, ShowWindow, minimise/maximise/restore, coordinate mapping, hit testing
// of windows, deferred positioning and placement.
#include "platform/display/display.h"
#include "platform/rtl/scopeexit.h"
#include "platform/win/flagsets.h"
#include "platform/win/internal.h"
#include "platform/win/look_internal.h"

namespace win::detail {
namespace {

LPARAM PackPoint(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Sends WM_SIZE and WM_MOVE for the window's current state (the first showing of an overlapped window).
void SendSizeMove(Window& w) {
  w.needSize = false;
  WPARAM code = (w.style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w.style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
  Send(w.hwnd, WM_SIZE, code, PackPoint(w.client.right - w.client.left, w.client.bottom - w.client.top));
  if (IsWindow(w.hwnd)) Send(w.hwnd, WM_MOVE, 0, PackPoint(w.client.left, w.client.top));
}

// Applies a minimise, maximise or restore to the style and returns the new window rectangle and SWP flags.
UINT MinMaximize(Window& w, int cmd, RECT& out, bool keepNormal = false) {
  UINT swp = 0;
  out = w.rect;
  if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(w.hwnd), cmd))
    return SWP_NOSIZE | SWP_NOMOVE;
  bool iconic = w.style & WS_MINIMIZE, zoomed = w.style & WS_MAXIMIZE;
  if (!iconic && !zoomed && !keepNormal) w.normalRect = w.rect;
  switch (cmd) {
    case SW_MINIMIZE:
      if (iconic) return SWP_NOSIZE | SWP_NOMOVE;
      w.restoreToMaximized = zoomed;
      w.style = (w.style | WS_MINIMIZE) & ~WS_MAXIMIZE;
      out = {MINIMIZED_POS, MINIMIZED_POS, MINIMIZED_POS + GetSystemMetrics(SM_CXMINIMIZED),
             MINIMIZED_POS + GetSystemMetrics(SM_CYMINIMIZED)};
      w.minPos = {MINIMIZED_POS, MINIMIZED_POS};
      swp |= SWP_NOCOPYBITS;
      break;
    case SW_MAXIMIZE: {
      // A hidden maximised window maximised again takes the maximised place its limits give now (a visible one is
      // left as it is by ShowWindow).
      if (zoomed && !iconic && (w.style & WS_VISIBLE)) return SWP_NOSIZE | SWP_NOMOVE;
      MINMAXINFO mmi = MinMaxInfo(w);
      w.style = (w.style | WS_MAXIMIZE) & ~WS_MINIMIZE;
      out = {mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
             mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
      w.maxPos = mmi.ptMaxPosition;
      if (zoomed && !iconic) return EqualRect(&out, &w.rect) ? SWP_NOSIZE | SWP_NOMOVE : swp;
      break;
    }
    default:  // SW_RESTORE
      if (iconic) {
        w.style &= ~WS_MINIMIZE;
        if (w.restoreToMaximized) {
          w.restoreToMaximized = false;
          return MinMaximize(w, SW_MAXIMIZE, out, true) | SWP_STATECHANGED;
        }
        out = w.normalRect;
      } else if (zoomed) {
        w.style &= ~WS_MAXIMIZE;
        out = w.normalRect;
      } else {
        return SWP_NOSIZE | SWP_NOMOVE;
      }
  }
  return swp | SWP_STATECHANGED;
}

// The part of the parent a child uncovered needs painting, frames of the windows there included: a frame painted
// while the child covered it was clipped away.
void InvalidateUncovered(Window& w, const RECT& oldScreen) {
  if (!w.IsChild() || !w.parent || IsRoot(w.parent)) return;
  RECT pr = Offset(oldScreen, -ClientOrigin(*w.parent).x, -ClientOrigin(*w.parent).y);
  RedrawWindow(w.parent->hwnd, &pr, nullptr, rdwInvalidateAll);
}

// A top-level being shown modally whose owner is not on screen (forms owned by the application's hidden window,
// a dialog without an owner) stays above the window it was opened from: the active window, when that one is
// disabled for it or the new window is a modal dialog.
HWND ModalOwnerFor(const Window& w) {
  if (auto o = Find(w.owner); o && TopLevelOf(o.get())->mapped) return nullptr;
  auto a = Find(GetActiveWindow());
  if (!a || a.get() == &w || !a->mapped || a->parent != Desktop() || a->owner == w.hwnd) return nullptr;
  bool modalDialog = w.look && w.look->dialog && w.look->dialog->modal;
  return (a->style & WS_DISABLED) || modalDialog ? a->hwnd : nullptr;
}

}  // namespace

HWND ModalPopupOf(HWND top) {
  for (int depth = 0; depth < 16; ++depth) {  // nested modal windows; a loop of owners ends here
    HWND next = nullptr;
    {
      std::lock_guard lk(Lock());
      for (Window* c : Desktop()->children)
        if ((c->owner == top || c->modalOver == top) && (c->style & WS_VISIBLE) && !c->destroyed) {
          next = c->hwnd;
          break;
        }
    }
    if (!next) return nullptr;
    if (IsWindowEnabled(next)) return next;
    top = next;
  }
  return nullptr;
}

POINT WindowOrigin(const Window& w) {
  if (!w.parent || IsRoot(w.parent)) return {w.rect.left, w.rect.top};
  POINT p = ClientOrigin(*w.parent);
  return {p.x + w.rect.left, p.y + w.rect.top};
}

POINT ClientOrigin(const Window& w) {
  if (IsRoot(&w)) return {0, 0};
  POINT p = WindowOrigin(w);
  return {p.x + (w.client.left - w.rect.left), p.y + (w.client.top - w.rect.top)};
}

RECT ScreenRect(const Window& w) {
  POINT o = WindowOrigin(w);
  return {o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
}

RECT ScreenClient(const Window& w) {
  POINT o = ClientOrigin(w);
  return {o.x, o.y, o.x + (w.client.right - w.client.left), o.y + (w.client.bottom - w.client.top)};
}

namespace {

// The limits a window has before it is asked for its own (WM_GETMINMAXINFO).
MINMAXINFO StandardMinMaxInfo(const Window& w) {
  MINMAXINFO mmi;
  RECT area = w.IsChild() && w.parent && !IsRoot(w.parent) ? RECT{0, 0, w.parent->client.right - w.parent->client.left,
                                                                  w.parent->client.bottom - w.parent->client.top}
                                                           : WorkArea();
  RECT in = FrameInsets(w.style & ~(WS_VSCROLL | WS_HSCROLL), w.exStyle, false);
  int xinc = in.left, yinc = in.left;  // the frame goes off-screen, the caption stays
  mmi.ptMaxSize = {area.right - area.left + 2 * xinc, area.bottom - area.top + 2 * yinc};
  mmi.ptMaxPosition = {area.left - xinc, area.top - yinc};
  mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  return mmi;
}

}  // namespace

MINMAXINFO MinMaxInfo(Window& w) {
  MINMAXINFO mmi = StandardMinMaxInfo(w);
  Send(w.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return mmi;
}

void BoundTopLevelSize(const Window& w, int& cx, int& cy) {
  if (w.parent != Desktop()) return;
  // Twice the screen each way, as much as the display takes from a window manager: a window's picture is as large
  // as the window, so a size far past the screen (32767 a side makes 4 GB, painted for minutes; a larger one cannot
  // be had at all) would stall or end the program for a part nobody sees.
  constexpr int kScreensAcross = 2;
  const SIZE screen = display::Current().ScreenSize();
  cx = std::min(cx, kScreensAcross * std::max<int>(screen.cx, 1));
  cy = std::min(cy, kScreensAcross * std::max<int>(screen.cy, 1));
}

void RecalcClient(Window& w) {
  RECT r = w.rect;
  Send(w.hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
  w.client = r;
}

HWND HitWindow(POINT pt, LRESULT* hitCode) {
  std::function<HWND(Window&, POINT, LRESULT*)> walk = [&](Window& parent, POINT p, LRESULT* ht) -> HWND {
    std::vector<WindowPtr> kids;
    {
      std::lock_guard lk(Lock());
      for (Window* c : parent.children) kids.push_back(c->shared_from_this());
    }
    for (auto& c : kids) {
      if (c->destroyed || !(c->style & WS_VISIBLE) || (!IsRoot(&parent) && !c->IsChild())) continue;
      if (IsRoot(&parent) && !c->mapped) continue;
      if (c->exStyle & WS_EX_TRANSPARENT && !IsRoot(&parent)) continue;
      // A layered top-level that lets the mouse through is click-through on the server too (an empty input shape):
      // the click belongs to what lies below it.
      constexpr DWORD kClickThrough = WS_EX_LAYERED | WS_EX_TRANSPARENT;
      if (IsRoot(&parent) && (c->exStyle & kClickThrough) == kClickThrough) continue;
      RECT sr = ScreenRect(*c);
      if (!Contains(sr, p)) continue;
      if (c->windowRgn && !PtInRegion(c->windowRgn, p.x - sr.left, p.y - sr.top)) continue;
      if (!(c->style & WS_DISABLED) && !(c->style & WS_MINIMIZE) && Contains(ScreenClient(*c), p)) {
        if (HWND inner = walk(*c, p, ht)) return inner;
      }
      LRESULT code = HTCLIENT;
      if (c->thread.get() == &Current()) {
        code = Send(c->hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        if (code == HTTRANSPARENT) continue;
      }
      if (c->style & WS_DISABLED) code = HTERROR;
      if (ht) *ht = code;
      return c->hwnd;
    }
    return nullptr;
  };
  LRESULT dummy;
  return walk(*Desktop(), pt, hitCode ? hitCode : &dummy);
}

}  // namespace win::detail

namespace win {
using namespace detail;

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = Get(hwnd);
  if (!w || IsRoot(w.get())) return FALSE;
  bool visible = w->style & WS_VISIBLE;
  if (visible)
    flags &= ~SWP_SHOWWINDOW;
  else
    flags &= ~SWP_HIDEWINDOW;
  if (insertAfter == hwnd) flags |= SWP_NOZORDER;
  if (w->IsChild() && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) insertAfter = HWND_TOP;
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  if (!(flags & SWP_NOSIZE) && cx == w->rect.right - w->rect.left && cy == w->rect.bottom - w->rect.top)
    flags |= SWP_NOSIZE;
  if (!(flags & SWP_NOMOVE) && x == w->rect.left && y == w->rect.top) flags |= SWP_NOMOVE;

  WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
  if (flags & SWP_NOMOVE) wp.x = w->rect.left, wp.y = w->rect.top;
  if (flags & SWP_NOSIZE) wp.cx = w->rect.right - w->rect.left, wp.cy = w->rect.bottom - w->rect.top;
  if (!(flags & SWP_NOSENDCHANGING)) {
    Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!Find(hwnd)) return FALSE;
  }
  flags = wp.flags;
  if (!(flags & SWP_NOSIZE)) BoundTopLevelSize(*w, wp.cx, wp.cy);  // after the handlers, which may ask for more
  RECT newRect = w->rect;
  if (!(flags & SWP_NOMOVE)) newRect = Offset(newRect, wp.x - newRect.left, wp.y - newRect.top);
  if (!(flags & SWP_NOSIZE)) {
    newRect.right = newRect.left + std::max(wp.cx, 0);
    newRect.bottom = newRect.top + std::max(wp.cy, 0);
  }
  RECT oldRect = w->rect, oldClient = w->client, oldScreen = ScreenRect(*w);
  bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
               (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
  RECT newClient = Offset(oldClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
  if (sized || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p;
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = oldClient;
    WINDOWPOS copy = wp;
    p.lppos = &copy;
    Send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    if (!Find(hwnd)) return FALSE;
    newClient = p.rgrc[0];
  }
  if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
      newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
    flags |= kNoClientSize;
  if (newClient.left == oldClient.left && newClient.top == oldClient.top) flags |= kNoClientMove;
  if ((flags & SWP_SHOWWINDOW) && !w->mapped && w->parent == Desktop()) w->modalOver = ModalOwnerFor(*w);
  {
    std::lock_guard lk(Lock());
    w->rect = newRect;
    w->client = newClient;
    if (!(flags & SWP_NOZORDER) && w->parent) {
      HWND after = wp.hwndInsertAfter;
      if (IsRoot(w->parent)) {
        if (after == HWND_TOPMOST)
          w->exStyle |= WS_EX_TOPMOST;
        else if (after == HWND_NOTOPMOST)
          w->exStyle &= ~WS_EX_TOPMOST;
      }
      auto& list = w->parent->children;
      list.erase(std::remove(list.begin(), list.end(), w.get()), list.end());
      std::size_t pos = 0;
      if (after == HWND_BOTTOM)
        pos = list.size();
      else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
        auto it = std::find_if(list.begin(), list.end(), [&](Window* c) { return c->hwnd == after; });
        pos = it == list.end() ? 0 : static_cast<std::size_t>(it - list.begin()) + 1;
      }
      if (IsRoot(w->parent)) {
        std::size_t band = 0;
        while (band < list.size() && (list[band]->exStyle & WS_EX_TOPMOST)) ++band;
        pos = (w->exStyle & WS_EX_TOPMOST) ? std::min(pos, band) : std::max(pos, band);
      }
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(pos, list.size())), w.get());
      if (IsRoot(w->parent) && !(flags & SWP_NOOWNERZORDER)) {
        // Owned windows stay directly above their owner (within their topmost band).
        std::vector<Window*> owned;
        for (Window* c : list)
          if (c->owner == hwnd || c->modalOver == hwnd) owned.push_back(c);
        for (Window* o : owned) {
          list.erase(std::remove(list.begin(), list.end(), o), list.end());
          auto at = std::find(list.begin(), list.end(), w.get());
          if ((o->exStyle & WS_EX_TOPMOST) && !(w->exStyle & WS_EX_TOPMOST)) {
            at = list.begin();
            while (at != list.end() && ((*at)->exStyle & WS_EX_TOPMOST)) ++at;
          }
          list.insert(at, o);
        }
      }
    }
    if (flags & SWP_SHOWWINDOW) {
      w->style |= WS_VISIBLE;
      w->mapped = true;
    }
    if (flags & SWP_HIDEWINDOW) {
      w->style &= ~WS_VISIBLE;
      w->mapped = false;
    }
  }
  bool topLevel = w->parent == Desktop();
  // A top-level appearing is activated (a caret drawn in it) and erased: what that draws reaches the display as
  // one picture, the window's first, instead of a caret over the image's fill and then the whole window again.
  ThreadState& ts = Current();
  const bool appearing =
      topLevel && (flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW) && !ts.holdPresents;
  if (appearing) ts.holdPresents = true;
  if (topLevel && (flags & SWP_SHOWWINDOW) && !(flags & SWP_NOREDRAW)) AwaitPicture(*w);
  const rtl::ScopeExit flush([&] {
    if (appearing) FlushPresents(ts);
  });
  if (topLevel) SyncSurface(*w);
  if (flags & SWP_HIDEWINDOW) {
    InvalidateUncovered(*w, oldScreen);
    if (GetActiveWindow() == hwnd)
      ActivateOther(*w);
    else if (w->IsChild())
      ForgetWindowInput(*w);
  } else if ((w->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW) && (!(flags & SWP_NOMOVE) || sized)) {
    InvalidateUncovered(*w, oldScreen);
  }
  if (topLevel && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) && !(w->style & WS_MINIMIZE) &&
      ((flags & SWP_SHOWWINDOW) || !(flags & SWP_NOZORDER)) && GetActiveWindow() != hwnd)
    ActivateWindow(hwnd, false);
  if (!Find(hwnd)) return TRUE;
  // A child's pixels live in its top-level's image: moved, it has none at its new place until it paints there
  // (its contents are not carried along, as with SWP_NOCOPYBITS). A top-level's image moves with it.
  const bool movedChild = !topLevel && !(flags & SWP_NOMOVE);
  if ((w->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW) &&
      ((flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED)) || sized || movedChild)) {
    UINT rdw = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
    if ((flags & SWP_SHOWWINDOW) && topLevel) rdw |= RDW_ERASENOW;  // a top-level is erased as it appears
    RedrawWindow(hwnd, nullptr, nullptr, rdw);
  }
  if (!Find(hwnd)) return TRUE;
  if (w->IsChild() && !(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW))) {  // MDI children learn of their activation
    Send(hwnd, WM_CHILDACTIVATE, 0, 0);
    if (!Find(hwnd)) return TRUE;
  }
  wp.x = w->rect.left;
  wp.y = w->rect.top;
  wp.cx = w->rect.right - w->rect.left;
  wp.cy = w->rect.bottom - w->rect.top;
  wp.flags = flags;
  Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void PrepareImage(HWND hwnd, bool maximized) {
  auto w = Get(hwnd);
  if (!w || IsRoot(w.get()) || w->IsChild() || w->backing || (w->style & WS_VISIBLE)) return;
  POINT size{w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  if (maximized) size = StandardMinMaxInfo(*w).ptMaxSize;
  display::Current().PrepareSharedImage(size.x, size.y, gdi::kNewBitmapPixel);
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = Get(hwnd);
  if (!w || IsRoot(w.get())) return FALSE;
  bool wasVisible = w->style & WS_VISIBLE;
  bool wasIconic = w->style & WS_MINIMIZE;
  bool child = w->IsChild();
  UINT swp = 0;
  RECT r = w->rect;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      swp |= SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      if (hwnd != GetActiveWindow()) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE: swp |= SWP_NOACTIVATE | SWP_NOZORDER; [[fallthrough]];
    case SW_SHOWMINIMIZED:
      swp |= SWP_SHOWWINDOW | SWP_FRAMECHANGED;
      swp |= MinMaximize(*w, SW_MINIMIZE, r);
      if (wasVisible && !(swp & SWP_STATECHANGED)) return TRUE;
      break;
    case SW_SHOWMAXIMIZED:
      swp |= SWP_SHOWWINDOW | SWP_FRAMECHANGED;
      swp |= MinMaximize(*w, SW_MAXIMIZE, r);
      if (wasVisible && !(swp & SWP_STATECHANGED)) return TRUE;
      break;
    case SW_SHOWNA:
      swp |= SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      if (child) swp |= SWP_NOZORDER;
      break;
    case SW_SHOW:
      if (wasVisible) return TRUE;
      swp |= SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      if (child) swp |= SWP_NOZORDER;
      break;
    case SW_SHOWNOACTIVATE: swp |= SWP_NOACTIVATE | SWP_NOZORDER; [[fallthrough]];
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
      swp |= SWP_SHOWWINDOW;
      if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        swp |= SWP_FRAMECHANGED | MinMaximize(*w, SW_RESTORE, r);
      } else {
        if (wasVisible) return TRUE;
        swp |= SWP_NOSIZE | SWP_NOMOVE;
      }
      if (child && !(swp & SWP_STATECHANGED)) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  if (!child && cmd != SW_HIDE && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE)) && (w->style & WS_CAPTION) == WS_CAPTION) {
    // No framed window comes on screen, or back from a maximised or minimised state, larger than the work area.
    const RECT wa = WorkArea();
    if (r.right - r.left > wa.right - wa.left) r.left = wa.left, r.right = wa.right, swp &= ~(SWP_NOSIZE | SWP_NOMOVE);
    if (r.bottom - r.top > wa.bottom - wa.top) r.top = wa.top, r.bottom = wa.bottom, swp &= ~(SWP_NOSIZE | SWP_NOMOVE);
  }
  bool show = cmd != SW_HIDE;
  // A top-level coming on screen for the first time has the memory of its image made ready on another thread while
  // its messages are handled.
  if (show && !child && !w->backing && !(w->style & WS_MINIMIZE))
    display::Current().PrepareSharedImage(r.right - r.left, r.bottom - r.top, gdi::kNewBitmapPixel);
  if (show != wasVisible || cmd == SW_SHOWNA) {
    Send(hwnd, WM_SHOWWINDOW, show, 0);
    if (!Find(hwnd)) return wasVisible;
  }
  bool stateChanged = swp & SWP_STATECHANGED;
  swp &= ~SWP_STATECHANGED;
  if (child && w->parent && !IsRoot(w->parent) && !IsWindowVisible(w->parent->hwnd) &&
      (swp & (SWP_NOSIZE | SWP_NOMOVE)) == (SWP_NOSIZE | SWP_NOMOVE)) {
    // A child of a hidden parent only changes its style.
    if (show)
      w->style |= WS_VISIBLE;
    else
      w->style &= ~WS_VISIBLE;
  } else {
    SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, swp);
  }
  if (!Find(hwnd)) return wasVisible;
  if (stateChanged) SyncSurface(*w);
  if (cmd == SW_HIDE) ForgetWindowInput(*w);
  if ((cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE || cmd == SW_FORCEMINIMIZE || cmd == SW_SHOWMINIMIZED) &&
      GetActiveWindow() == hwnd)
    ActivateOther(*w);
  if (w->needSize && Find(hwnd)) SendSizeMove(*w);
  bool iconic = w->style & WS_MINIMIZE;
  if (!child && iconic != wasIconic) ShowOwnedPopups(hwnd, !iconic);  // owned windows go and come with it
  return wasVisible;
}

BOOL IsIconic(HWND hwnd) {
  auto w = Find(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}
BOOL IsZoomed(HWND hwnd) {
  auto w = Find(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}
BOOL IsWindowVisible(HWND hwnd) {
  WindowPtr keep;
  Window* w = FindForQuery(hwnd, keep, false);
  if (!w) return FALSE;
  std::lock_guard lk(Lock());
  return Visible(*w) ? TRUE : FALSE;
}
BOOL IsWindowEnabled(HWND hwnd) {
  auto w = Find(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    Send(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    Send(hwnd, WM_CANCELMODE, 0, 0);
    if (!Find(hwnd)) return FALSE;
    w->style |= WS_DISABLED;
    HWND focus = GetFocus();
    if (focus == hwnd || IsChild(hwnd, focus)) SetFocus(nullptr);
    // A disabled window and its children take no mouse input: a child holding the mouse (a list tracking a
    // click) ends its tracking and lets go, so that the modal window that disabled this one gets the clicks.
    if (HWND capture = GetCapture(); capture && capture != hwnd && IsChild(hwnd, capture)) {
      Send(capture, WM_CANCELMODE, 0, 0);
      if (GetCapture() == capture) ReleaseCapture();
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    Send(hwnd, WM_ENABLE, FALSE, 0);
  }
  if (static_cast<bool>(wasDisabled) == static_cast<bool>(enable) && Find(hwnd)) SyncSurface(*w);
  return wasDisabled;
}

BOOL GetWindowRect(HWND hwnd, RECT* rc) {
  auto w = Get(hwnd);
  if (!w || !rc) return FALSE;
  std::lock_guard lk(Lock());
  *rc = ScreenRect(*w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rc) {
  WindowPtr keep;
  const Window* w = FindForQuery(hwnd, keep, true);
  if (!w || !rc) return FALSE;
  *rc = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  auto w = Get(hwnd);
  if (!w || !pt) return FALSE;
  std::lock_guard lk(Lock());
  POINT o = ClientOrigin(*w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  auto w = Get(hwnd);
  if (!w || !pt) return FALSE;
  std::lock_guard lk(Lock());
  POINT o = ClientOrigin(*w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  SetLastError(0);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WindowFromPoint(POINT pt) { return HitWindow(pt, nullptr); }

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  auto w = Get(parent);
  if (!w) return nullptr;
  std::lock_guard lk(Lock());
  RECT cr{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  if (!IsRoot(w.get()) && !Contains(cr, pt)) return nullptr;
  for (Window* c : w->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (Contains(c->rect, pt)) return c->hwnd;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

// ---- Deferred positioning -----------------------------------------------------------------------------------------

namespace {
struct DeferList {
  std::vector<WINDOWPOS> items;
};
}  // namespace

HDWP BeginDeferWindowPos(int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* d = new DeferList;
  d->items.reserve(static_cast<std::size_t>(count));
  return reinterpret_cast<HDWP>(d);
}

HDWP DeferWindowPos(HDWP dwp, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto* d = reinterpret_cast<DeferList*>(dwp);
  if (!d) return nullptr;
  if (!IsWindow(hwnd)) {  // the platform abandons the whole batch
    delete d;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  for (auto& it : d->items)
    if (it.hwnd == hwnd) {  // a later call for the same window merges into the earlier one
      if (!(flags & SWP_NOMOVE)) it.x = x, it.y = y, it.flags &= ~SWP_NOMOVE;
      if (!(flags & SWP_NOSIZE)) it.cx = cx, it.cy = cy, it.flags &= ~SWP_NOSIZE;
      if (!(flags & SWP_NOZORDER)) it.hwndInsertAfter = insertAfter, it.flags &= ~SWP_NOZORDER;
      it.flags |= flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED);
      return dwp;
    }
  d->items.push_back({hwnd, insertAfter, x, y, cx, cy, flags});
  return dwp;
}

BOOL EndDeferWindowPos(HDWP dwp) {
  auto* d = reinterpret_cast<DeferList*>(dwp);
  if (!d) return FALSE;
  BOOL ok = TRUE;
  for (auto& it : d->items)
    if (!SetWindowPos(it.hwnd, it.hwndInsertAfter, it.x, it.y, it.cx, it.cy, it.flags)) ok = FALSE;
  delete d;
  return ok;
}

// ---- Placement ----------------------------------------------------------------------------------------------------

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  auto w = Get(hwnd);
  if (!w || !wp) return FALSE;
  RECT work = w->parent == Desktop() ? WorkArea() : RECT{};
  bool iconic = w->style & WS_MINIMIZE, zoomed = w->style & WS_MAXIMIZE;
  wp->length = sizeof(WINDOWPLACEMENT);
  wp->flags = iconic && w->restoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
  wp->showCmd = iconic ? SW_SHOWMINIMIZED : zoomed ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  wp->ptMinPosition = w->minPos;
  wp->ptMaxPosition = w->maxPos;
  RECT normal = (iconic || zoomed) ? w->normalRect : w->rect;
  wp->rcNormalPosition = Offset(normal, -work.left, -work.top);
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  auto w = Get(hwnd);
  if (!w || !wp) return FALSE;
  RECT work = w->parent == Desktop() ? WorkArea() : RECT{};
  RECT normal = Offset(wp->rcNormalPosition, work.left, work.top);
  w->normalRect = normal;
  if (wp->flags & WPF_SETMINPOSITION) w->minPos = wp->ptMinPosition;
  w->restoreToMaximized = wp->flags & WPF_RESTORETOMAXIMIZED;
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
    SetWindowPos(hwnd, nullptr, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, static_cast<int>(wp->showCmd));
  return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rc, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rc) return FALSE;
  RECT in = FrameInsets(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle, menu);
  rc->left -= in.left;
  rc->top -= in.top;
  rc->right += in.right;
  rc->bottom += in.bottom;
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ShowOwnedPopups(HWND owner, BOOL show) {
  if (!Get(owner)) return FALSE;
  std::vector<HWND> owned;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
    if (GetWindow(h, GW_OWNER) == owner) owned.push_back(h);
  for (HWND h : owned) {
    auto o = Find(h);
    if (o && (show ? o->hiddenByOwner : (o->style & WS_VISIBLE) != 0))
      Send(h, WM_SHOWWINDOW, show, show ? SW_PARENTOPENING : SW_PARENTCLOSING);
  }
  return TRUE;
}

HWND GetLastActivePopup(HWND owner) {
  auto w = Get(owner);
  if (!w) return nullptr;
  auto p = Find(w->lastActivePopup);
  if (p && p->owner == owner && (p->style & WS_VISIBLE) && !(p->style & WS_DISABLED)) return p->hwnd;
  return owner;
}

BOOL IsWindowUnicode(HWND hwnd) { return IsWindow(hwnd); }

}  // namespace win
