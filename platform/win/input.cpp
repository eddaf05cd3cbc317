// Input and activation: display events become mouse and keyboard messages at retrieval (hit testing, cursor,
// mouse activation, double clicks, leave tracking, hooks); focus, activation, capture and key state.
#include "platform/rtl/threads.h"
#include "platform/win/flagsets.h"
#include "platform/win/internal.h"

namespace win::detail {
namespace {

struct InputState {
  HWND active = nullptr, focus = nullptr, capture = nullptr;
  POINT cursor{0, 0};
  BYTE keys[256] = {};       // state at retrieval: 0x80 down, 0x01 toggled
  BYTE asyncKeys[256] = {};  // state on arrival
  // Double-click synthesis.
  UINT lastDownMsg = 0;
  HWND lastDownHwnd = nullptr;
  DWORD lastDownTime = 0;
  POINT lastDownPt;
  // Leave tracking.
  HWND tracked = nullptr;
  DWORD trackFlags = 0;
  // Hover tracking: a message when the pointer rests in a small box for the hover time.
  HWND hoverHwnd = nullptr;
  bool hoverNc = false;
  DWORD hoverTime = 400;
  POINT hoverPt;
  LRESULT hoverHit = HTCLIENT;
};
InputState& S() {
  static auto* s = new InputState;
  return *s;
}

WPARAM MouseKeys() {
  auto& k = S().keys;
  WPARAM f = 0;
  if (k[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

void SetKey(BYTE* table, int vk, bool down) {
  vk &= 0xFF;
  if (down && !(table[vk] & 0x80)) table[vk] ^= 0x01;
  table[vk] = static_cast<BYTE>((table[vk] & 0x01) | (down ? 0x80 : 0));
}

void SetModifiers(BYTE* table, unsigned mods) {
  SetKey(table, VK_SHIFT, mods & display::kShift);
  SetKey(table, VK_CONTROL, mods & display::kControl);
  SetKey(table, VK_MENU, mods & display::kAlt);
}

int ButtonVk(display::Button b) {
  return b == display::Button::Left ? VK_LBUTTON : b == display::Button::Right ? VK_RBUTTON : VK_MBUTTON;
}

UINT ButtonMessage(display::Button b, bool down) {
  UINT base = b == display::Button::Left    ? WM_LBUTTONDOWN
              : b == display::Button::Right ? WM_RBUTTONDOWN
                                            : WM_MBUTTONDOWN;
  return down ? base : base + 1;
}

// Client mouse message -> the non-client one (WM_MOUSEMOVE 0x200 -> WM_NCMOUSEMOVE 0xA0, buttons alike).
UINT NonClient(UINT m) { return m - WM_MOUSEMOVE + WM_NCMOUSEMOVE; }

HWND WindowOfSurface(std::uint64_t surface) {
  std::lock_guard lk(Lock());
  for (Window* c : Desktop()->children)
    if (c->surface == surface) return c->hwnd;
  return nullptr;
}

constexpr UINT_PTR kHoverTag = 1;
constexpr DWORD kHoverDefaultMs = 400;  // SPI_GETMOUSEHOVERTIME
constexpr int kHoverBox = 4;            // SPI_GETMOUSEHOVERWIDTH / HEIGHT

void StopHover() {
  auto& s = S();
  if (s.hoverHwnd) KillInternalTimer(s.hoverHwnd, kHoverTag);
  s.hoverHwnd = nullptr;
}

void FireHover(HWND h) {
  auto& s = S();
  if (s.hoverHwnd != h || !IsWindow(h)) return;
  s.hoverHwnd = nullptr;  // one message per request, as on the platform
  if (s.hoverNc) {
    PostMessageW(h, WM_NCMOUSEHOVER, static_cast<WPARAM>(s.hoverHit),
                 MAKELPARAM(static_cast<WORD>(s.cursor.x), static_cast<WORD>(s.cursor.y)));
  } else {
    POINT c = s.cursor;
    ScreenToClient(h, &c);
    PostMessageW(h, WM_MOUSEHOVER, MouseKeys(), MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y)));
  }
}

// (Re)starts the hover time from the pointer's current place.
void ArmHover(HWND h) {
  auto& s = S();
  s.hoverPt = s.cursor;
  SetInternalTimer(h, kHoverTag, Now() + s.hoverTime, [h] { FireHover(h); });
}

// A pointer move over `target`: leaving the window ends hover tracking, leaving the box restarts the time.
void CheckHover(HWND target, bool client, LRESULT ht) {
  auto& s = S();
  if (!s.hoverHwnd) return;
  if (target != s.hoverHwnd || client == s.hoverNc) {
    StopHover();
    return;
  }
  s.hoverHit = ht;
  if (std::abs(s.cursor.x - s.hoverPt.x) > kHoverBox / 2 || std::abs(s.cursor.y - s.hoverPt.y) > kHoverBox / 2)
    ArmHover(target);
}

void CheckLeave(HWND target, bool client) {
  auto& s = S();
  if (!s.tracked) return;
  bool trackedNc = s.trackFlags & TME_NONCLIENT;
  if (target == s.tracked && client != trackedNc) return;
  HWND h = s.tracked;
  s.tracked = nullptr;
  PostMessageW(h, trackedNc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

// The modal window over a disabled one the user reached for: activated, or, when it is the active window already
// (the display moved its focus to the disabled one), raised and given the display's focus again.
void BringModalForward(HWND popup, bool mouse) {
  if (GetActiveWindow() != popup) {
    ActivateWindow(popup, mouse);
    return;
  }
  SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, swpZOrderOnly);
  if (auto w = Find(popup); w && w->surface) display::Current().Activate(w->surface);
}

void Place(HWND h, const RECT& place) {
  SetWindowPos(h, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// A maximised window's place on the work area as it is: its frame lies beyond.
RECT MaximisedPlace(Window& w) {
  const MINMAXINFO mmi = MinMaxInfo(w);
  return {mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
          mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

// The window manager gave a top-level another place. A maximised window's surface is only the part of it within
// the work area: shown over all of the work area, the window takes its maximised place there, its frame beyond. So
// does one the manager still shows on the larger area it knew before (its notice arriving after the program learnt
// of the new one): taken as its place, the window would keep the old size, the new area only its shown part, and
// the manager's next notice, of that part, would change nothing. A window that refuses the manager's size (smaller
// than it may be) is asked back at its own, and the display keeps of its picture only what the manager's size held:
// it paints itself whole again.
void PlaceByManager(HWND h, const RECT& r) {
  auto w = Find(h);
  if (!w) return;
  const RECT work = WorkArea();
  const RECT shown = Intersect(r, work);
  const RECT place = IsZoomed(h) && EqualRect(&shown, &work) ? MaximisedPlace(*w) : r;
  const RECT now = ScreenRect(*w);
  if (EqualRect(&place, &now)) return;
  Place(h, place);
  if (!Find(h)) return;
  if (!IsZoomed(h)) w->managerFrom = now, w->managerTo = ScreenRect(*w);
  const RECT taken = ScreenRect(*w);
  if (taken.right - taken.left != place.right - place.left || taken.bottom - taken.top != place.bottom - place.top) {
    if (w->surface) display::Current().AskPlace(w->surface);
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

// The window manager changed a top-level (its place, its size or its maximised state): the window takes what the
// display knows of it now, not what the event said. The display reads every event waiting before the program handles
// any, and a manager's notices of one change come several at once, some of places it has left since: a window
// following an older one would ask the manager for that place again, and the manager's answer, older in turn than the
// notices read meanwhile, would start it over. The state comes first, through the window's own command, so that a
// window the manager maximised keeps as its restored place the one it had, not the manager's maximised size.
void FollowManager(HWND h) {
  auto w = Find(h);
  if (!w || !w->surface || IsIconic(h)) return;  // a minimised window's place is its own
  auto placed = display::Current().Placed(w->surface);
  if (placed && placed->maximized != static_cast<bool>(IsZoomed(h))) {
    // A manager may maximise one way first, and tell that place before the state (the restored window taken to
    // the work area's full height at its own left and width): the window followed it as a size, and keeps as its
    // restored place the one it had before that step, not the half-maximised one.
    const RECT now = ScreenRect(*w), from = w->managerFrom, to = w->managerTo, work = WorkArea();
    const bool halfway =
        EqualRect(&now, &to) && !EqualRect(&from, &to) &&
        ((to.top == work.top && to.bottom == work.bottom && to.left == from.left && to.right == from.right) ||
         (to.left == work.left && to.right == work.right && to.top == from.top && to.bottom == from.bottom));
    Send(h, WM_SYSCOMMAND, placed->maximized ? SC_MAXIMIZE : SC_RESTORE, 0);
    w = Find(h);
    if (!w || IsIconic(h)) return;
    if (halfway && IsZoomed(h)) w->normalRect = from;
    placed = display::Current().Placed(w->surface);
  }
  if (placed) PlaceByManager(h, RECT{placed->x, placed->y, placed->x + placed->width, placed->y + placed->height});
}

// The work area changed: each maximised window takes its place on the new one (a window manager may have moved it
// there before the program learnt of the new area, or there is none to do it), and every top-level hears of it, as
// of a work area the program set, so that its windows fit themselves to the new one.
void FollowWorkArea() {
  std::vector<HWND> tops;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) tops.push_back(h);
  for (HWND h : tops)
    if (auto w = Find(h); w && IsZoomed(h) && !IsIconic(h)) Place(h, MaximisedPlace(*w));
  SendMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
}

// Handles a display event that is not input for a window procedure; true when the event was consumed that way.
bool HandleWindowEvent(const display::Event& e) {
  HWND h = WindowOfSurface(e.surface);
  // A focus event read before the display's latest one, which gave the focus to another window of ours: the program
  // activated that one since (or the server moved on), and answering this one would take the focus back to it.
  const display::SurfaceId focused = e.kind == display::EventKind::FocusIn || e.kind == display::EventKind::FocusOut
                                         ? display::Current().Focused()
                                         : 0;
  switch (e.kind) {
    case display::EventKind::FocusIn:
      if (focused && focused != e.surface) return true;
      // The window manager focused a window disabled by a modal one (a click on it, Alt+Tab): the modal one
      // comes forward instead.
      if (HWND popup = h && !IsWindowEnabled(h) ? ModalPopupOf(h) : nullptr)
        BringModalForward(popup, false);
      else if (h)
        ActivateWindow(h, false);
      return true;
    case display::EventKind::FocusOut:
      if (focused == e.surface) return true;  // it has the focus back
      if (h && S().active == h) ActivateWindow(nullptr, false);
      return true;
    case display::EventKind::CloseRequest:
      if (h) Send(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      return true;
    case display::EventKind::Minimize:
      if (h && !IsIconic(h)) Send(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      return true;
    case display::EventKind::Restore:
      if (h && IsIconic(h)) Send(h, WM_SYSCOMMAND, SC_RESTORE, 0);
      return true;
    case display::EventKind::Maximize:
    case display::EventKind::Unmaximize:
    case display::EventKind::Configure:
      if (h) FollowManager(h);
      return true;
    case display::EventKind::Leave: CheckLeave(nullptr, false); return true;
    case display::EventKind::Enter: return true;
    case display::EventKind::WorkArea: FollowWorkArea(); return true;
    default: return false;
  }
}

bool KeyMessage(ThreadState& ts, const display::Event& e, MSG* out) {
  auto& s = S();
  HWND target = s.focus ? s.focus : s.active;
  if (!target) return false;
  bool down = e.kind == display::EventKind::KeyDown;
  bool alt = e.modifiers & display::kAlt;
  bool sys = (alt && !(e.modifiers & display::kControl)) || e.vk == VK_F10;  // F10 is a system key (the menu key)
  if (!s.focus) sys = true;  // keys with no focus go to the active window as system keys
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  LPARAM lp = 1;
  if (alt) lp |= 1 << 29;
  if (!down || e.repeat) lp |= 1 << 30;
  if (!down) lp |= static_cast<LPARAM>(1u << 31);
  *out = MSG{target, msg, static_cast<WPARAM>(e.vk), static_cast<LPARAM>(static_cast<DWORD>(lp)), e.time, s.cursor};
  if (down) {
    ts.charsVk = e.vk;
    ts.chars = e.text;
  }
  return true;
}

bool MouseMessage(const display::Event& e, MSG* out, bool remove) {
  auto& s = S();
  POINT pt{e.x, e.y};
  LRESULT ht = HTCLIENT;
  HWND target = s.capture;
  if (!target) target = HitWindow(pt, &ht);
  if (e.kind == display::EventKind::Wheel && !s.capture && target && ht == HTERROR) {
    // The wheel goes to the window under the pointer, whichever has the focus (a box scrolls while an edit
    // elsewhere keeps the caret); over a disabled control it is its nearest enabled parent's, as a disabled group
    // in a scroll box must not stop the box. A disabled top-level (behind a modal dialog) takes none.
    for (HWND up = target; up && !IsWindowEnabled(up);) {
      auto w = Find(up);
      up = w && w->IsChild() && w->parent && !IsRoot(w->parent) ? w->parent->hwnd : nullptr;
      if (up && IsWindowEnabled(up)) {
        target = up;
        ht = HTCLIENT;
      }
    }
  }
  if (!target) {
    CheckLeave(nullptr, false);
    return false;
  }
  bool client = s.capture || ht == HTCLIENT;
  UINT msg = WM_MOUSEMOVE;
  if (e.kind == display::EventKind::ButtonDown)
    msg = ButtonMessage(e.button, true);
  else if (e.kind == display::EventKind::ButtonUp)
    msg = ButtonMessage(e.button, false);
  else if (e.kind == display::EventKind::Wheel)
    msg = WM_MOUSEWHEEL;
  if (msg != WM_MOUSEWHEEL) {
    CheckLeave(target, client);
    if (remove) CheckHover(target, client, ht);
  }
  if (ht == HTERROR && !s.capture) {
    // A disabled window gets no mouse messages: only the cursor question (DefWindowProc beeps on a click), and
    // a click brings its enabled owned popup (a modal dialog) forward.
    Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
         MAKELPARAM(static_cast<WORD>(HTERROR), static_cast<WORD>(msg)));
    if (remove && e.kind == display::EventKind::ButtonDown)
      if (HWND popup = ModalPopupOf(GetAncestor(target, GA_ROOT))) BringModalForward(popup, true);
    return false;
  }
  if (remove && e.kind == display::EventKind::ButtonDown && !s.capture) {
    HWND top = GetAncestor(target, GA_ROOT);
    if (top != s.active) {
      LRESULT ma = Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                        MAKELPARAM(static_cast<WORD>(ht), static_cast<WORD>(msg)));
      auto tw = Find(top);
      if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) && tw && !(tw->exStyle & WS_EX_NOACTIVATE))
        ActivateWindow(top, true);
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return false;
    }
  }
  if (!IsWindow(target)) return false;
  if (remove && e.kind == display::EventKind::ButtonDown && client) {
    // Each parent of a child hears of the click, unless the child opted out.
    POINT p = pt;
    for (HWND c = target; c;) {
      auto cw = Find(c);
      if (!cw || !cw->IsChild() || (cw->exStyle & WS_EX_NOPARENTNOTIFY) || !cw->parent || IsRoot(cw->parent)) break;
      HWND parent = cw->parent->hwnd;
      POINT q = p;
      ScreenToClient(parent, &q);
      Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<WORD>(msg), 0),
           MAKELPARAM(static_cast<WORD>(q.x), static_cast<WORD>(q.y)));
      c = parent;
    }
    if (!IsWindow(target)) return false;
  }
  if (!s.capture && msg != WM_MOUSEWHEEL)
    Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
         MAKELPARAM(static_cast<WORD>(ht), static_cast<WORD>(msg)));
  if (e.kind == display::EventKind::ButtonDown) {
    auto w = Find(target);
    bool dbl = msg == s.lastDownMsg && target == s.lastDownHwnd && e.time - s.lastDownTime <= GetDoubleClickTime() &&
               std::abs(pt.x - s.lastDownPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(pt.y - s.lastDownPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (remove) {
      s.lastDownMsg = msg;
      s.lastDownHwnd = target;
      s.lastDownTime = e.time;
      s.lastDownPt = pt;
    }
    if (dbl && (!client || (w && (w->cls->info.style & CS_DBLCLKS)))) {
      msg += 2;  // WM_xBUTTONDBLCLK follows WM_xBUTTONDOWN by two
      if (remove) s.lastDownMsg = 0;
    }
  }
  WPARAM wp = MouseKeys();
  LPARAM lp;
  if (msg == WM_MOUSEWHEEL) {
    wp = MAKEWPARAM(static_cast<WORD>(wp), static_cast<WORD>(e.wheel * WHEEL_DELTA));
    lp = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
  } else if (client) {
    POINT c = pt;
    ScreenToClient(target, &c);
    lp = MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y));
  } else {
    msg = NonClient(msg);
    wp = static_cast<WPARAM>(ht);
    lp = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
  }
  if (HasHooks(WH_MOUSE)) {
    MOUSEHOOKSTRUCT mh{pt, target, static_cast<UINT>(ht), 0};
    if (CallHooks(WH_MOUSE, remove ? HC_ACTION : HC_NOREMOVE, msg, reinterpret_cast<LPARAM>(&mh))) return false;
  }
  *out = MSG{target, msg, wp, lp, e.time, pt};
  return true;
}

// Whether a retrieval's range may hold the message an input event becomes: a key's is a key message, the pointer's
// a client or a non-client mouse message.
bool RangeMayHold(const display::Event& e, UINT min, UINT max) {
  if (min == 0 && max == 0) return true;
  auto overlaps = [&](UINT first, UINT last) { return min <= last && first <= max; };
  if (e.kind == display::EventKind::KeyDown || e.kind == display::EventKind::KeyUp)
    return overlaps(WM_KEYDOWN, WM_KEYUP) || overlaps(WM_SYSKEYDOWN, WM_SYSKEYUP);
  return overlaps(WM_MOUSEFIRST, WM_MOUSELAST) || overlaps(WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK);
}

}  // namespace

bool NextInput(ThreadState& ts, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  for (;;) {
    display::Event e;
    {
      std::lock_guard lk(ts.mu);
      if (ts.input.empty()) return false;
      e = ts.input.front();
      if (remove) ts.input.pop_front();
    }
    auto& s = S();
    if (HandleWindowEvent(e)) {
      if (!remove) {  // the event is acted on once, even when only peeked at
        std::lock_guard lk(ts.mu);
        if (!ts.input.empty()) ts.input.pop_front();
      }
      continue;
    }
    bool key = e.kind == display::EventKind::KeyDown || e.kind == display::EventKind::KeyUp;
    // A retrieval with a filter the input does not pass leaves it as it was, to be acted on once, when it is taken:
    // a press looked at and put back would activate twice and be taken later as a double click with itself. The
    // message is worked out first without acting on it, unless the range cannot hold it at all.
    if (filter || min || max) {
      MSG probe;
      const bool left =
          !RangeMayHold(e, min, max) || (remove && (key ? KeyMessage(ts, e, &probe) : MouseMessage(e, &probe, false)) &&
                                         !Passes(probe, filter, min, max));
      if (left) {
        if (remove) {
          std::lock_guard lk(ts.mu);
          ts.input.push_front(e);
        }
        return false;
      }
    }
    if (remove) {
      SetModifiers(s.keys, e.modifiers);
      if (key) SetKey(s.keys, e.vk, e.kind == display::EventKind::KeyDown);
      if (e.kind == display::EventKind::ButtonDown || e.kind == display::EventKind::ButtonUp)
        SetKey(s.keys, ButtonVk(e.button), e.kind == display::EventKind::ButtonDown);
    }
    bool ok = key ? KeyMessage(ts, e, out) : MouseMessage(e, out, remove);
    if (ok && key && HasHooks(WH_KEYBOARD) &&
        CallHooks(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, out->wParam, out->lParam))
      ok = false;
    if (!ok) {
      if (!remove) {
        std::lock_guard lk(ts.mu);
        if (!ts.input.empty()) ts.input.pop_front();
      }
      continue;
    }
    if (!Passes(*out, filter, min, max)) {
      if (remove) {  // not wanted after all (answering the press sent it elsewhere): kept for a later retrieval
        std::lock_guard lk(ts.mu);
        ts.input.push_front(e);
      }
      return false;
    }
    return true;
  }
}

bool PumpDisplay() {
  auto& d = display::Current();
  bool any = false;
  display::Event e;
  while (d.NextEvent(e)) {
    any = true;
    if (!e.time) e.time = Tick();
    auto& s = S();
    std::shared_ptr<ThreadState> ts;
    HWND h = WindowOfSurface(e.surface);
    if (e.kind == display::EventKind::MouseMove || e.kind == display::EventKind::ButtonDown ||
        e.kind == display::EventKind::ButtonUp || e.kind == display::EventKind::Wheel)
      s.cursor = {e.x, e.y};
    if (e.kind == display::EventKind::KeyDown || e.kind == display::EventKind::KeyUp) {
      SetKey(s.asyncKeys, e.vk, e.kind == display::EventKind::KeyDown);
      HWND f = s.focus ? s.focus : s.active;
      if (f) h = f;
    }
    if (e.kind == display::EventKind::ButtonDown || e.kind == display::EventKind::ButtonUp)
      SetKey(s.asyncKeys, ButtonVk(e.button), e.kind == display::EventKind::ButtonDown);
    if (s.capture) h = s.capture;
    auto w = h ? Find(h) : nullptr;
    ts = w ? w->thread : CurrentShared();
    {
      std::lock_guard lk(ts->mu);
      ts->input.push_back(e);
    }
    ts->Wake();
  }
  return any;
}

// Display events are read by the main thread, which routes them to the queues of the windows' threads.
int DisplayFd() { return GetCurrentThreadId() == rtl::MainThreadID() ? display::Current().Fd() : -1; }

namespace {

// Another program took the activation: what holds the pointer here (a menu, a drag of a control or a scroll bar)
// ends, as the user's attention went elsewhere, and the pointer goes free at once. A loop that runs on the capture
// wakes to see it gone.
void CancelModeOnDeactivation() {
  const HWND capture = GetCapture();
  if (!capture) return;
  Send(capture, WM_CANCELMODE, 0, 0);
  if (GetCapture() == capture) ReleaseCapture();
  PostMessageW(capture, WM_NULL, 0, 0);
}

}  // namespace

bool ActivateWindow(HWND hwnd, bool mouse) {
  auto& s = S();
  if (hwnd) hwnd = GetAncestor(hwnd, GA_ROOT);
  HWND old = s.active;
  if (old == hwnd) return true;
  if (hwnd && HasHooks(WH_CBT)) {
    CBTACTIVATESTRUCT cbt{mouse ? TRUE : FALSE, old};
    if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) return false;
  }
  if (old) EndMoveSizeOnDeactivation(old);
  if (!hwnd) CancelModeOnDeactivation();
  if (old && IsWindow(old)) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    if (IsWindow(old))
      Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, static_cast<WORD>(IsIconic(old))), reinterpret_cast<LPARAM>(hwnd));
  }
  s.active = hwnd;
  if (auto w = Find(hwnd); w && w->owner)
    if (auto o = Find(w->owner)) o->lastActivePopup = hwnd;
  bool appChange = !old || !IsWindow(old) || !hwnd;
  if (appChange) {
    std::vector<HWND> tops;
    for (HWND t = GetTopWindow(nullptr); t; t = GetWindow(t, GW_HWNDNEXT)) {
      auto w = Find(t);
      if (w && w->thread.get() == &Current()) tops.push_back(t);
    }
    for (HWND t : tops)
      if (IsWindow(t)) Send(t, WM_ACTIVATEAPP, hwnd ? TRUE : FALSE, 0);
  }
  if (!hwnd) {
    if (s.focus) SetFocus(nullptr);
    return true;
  }
  if (!IsWindow(hwnd) || s.active != hwnd) return false;
  if (GetTopWindow(nullptr) != hwnd) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, swpZOrderOnly);
  if (auto w = Find(hwnd); w && w->surface) display::Current().Activate(w->surface);  // the display's focus follows
  Send(hwnd, WM_NCACTIVATE, TRUE, 0);
  if (IsWindow(hwnd))
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(mouse ? WA_CLICKACTIVE : WA_ACTIVE, static_cast<WORD>(IsIconic(hwnd))),
         reinterpret_cast<LPARAM>(old));
  return true;
}

void ActivateOther(Window& w) {
  HWND next = nullptr;
  auto usable = [&](Window* c) {
    return c != &w && (c->style & WS_VISIBLE) && !(c->style & (WS_DISABLED | WS_MINIMIZE)) &&
           !(c->exStyle & WS_EX_NOACTIVATE) && c->thread == w.thread;
  };
  {
    std::lock_guard lk(Lock());
    if (auto o = Find(w.owner); o && usable(o.get())) next = o->hwnd;
    for (Window* c : Desktop()->children)
      if (!next && usable(c)) next = c->hwnd;
  }
  ActivateWindow(next, false);
}

void ForgetWindowInput(Window& w) {
  auto& s = S();
  auto inside = [&](HWND h) { return h && (h == w.hwnd || IsChild(w.hwnd, h)); };
  if (inside(s.capture)) {  // the capture ends with its window, and the display's grab with it
    s.capture = nullptr;
    display::Current().GrabPointer(0);
  }
  if (s.tracked && inside(s.tracked)) s.tracked = nullptr;
  if (s.hoverHwnd && inside(s.hoverHwnd)) StopHover();
  if (auto& c = Current().caret; c.hwnd && inside(c.hwnd) && w.destroying) c = ThreadState::Caret{};
  if (s.lastDownHwnd && inside(s.lastDownHwnd)) s.lastDownHwnd = nullptr;
  if (inside(s.focus)) {
    HWND parent = w.IsChild() && w.parent && !IsRoot(w.parent) && !w.parent->destroying ? w.parent->hwnd : nullptr;
    if (w.destroying) s.focus = nullptr;  // no messages go to a window on its way out
    SetFocus(parent);
  }
  if (s.active == w.hwnd) {
    if (w.destroying)
      ActivateOther(w);
    else
      s.active = nullptr;
  }
}

}  // namespace win::detail

// ---- Caret --------------------------------------------------------------------------------------------------------

namespace win::detail {
namespace {

constexpr UINT_PTR kCaretTag = 2;
std::atomic<UINT> gBlinkMs{530};

void DrawCaret(ThreadState::Caret& c) {
  HDC dc = GetDC(c.hwnd);
  if (c.gray) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
    PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, PATINVERT);
    SelectObject(dc, old);
  } else {
    PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
  }
  ReleaseDC(c.hwnd, dc);
  c.on = !c.on;
}

void Blink(HWND hwnd) {
  auto& c = Current().caret;
  if (c.hwnd != hwnd || c.hidden > 0 || !IsWindow(hwnd)) return;
  DrawCaret(c);
  SetInternalTimer(hwnd, kCaretTag, Now() + gBlinkMs, [hwnd] { Blink(hwnd); });
}

// Takes the caret off the screen (for a move, a paint, a hide) and stops its blinking.
void Erase(ThreadState::Caret& c) {
  if (c.on) DrawCaret(c);
  if (c.hwnd) KillInternalTimer(c.hwnd, kCaretTag);
}

void Restart(ThreadState::Caret& c) {
  if (c.hwnd && c.hidden == 0) Blink(c.hwnd);  // shows at once, then blinks
}

}  // namespace

void HideCaretFor(HWND hwnd) {
  auto& c = Current().caret;
  if (c.hwnd == hwnd) HideCaret(hwnd);
}
void ShowCaretFor(HWND hwnd) {
  auto& c = Current().caret;
  if (c.hwnd == hwnd) ShowCaret(hwnd);
}

}  // namespace win::detail

namespace win {
using namespace detail;

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  if (!Get(hwnd)) return FALSE;
  DestroyCaret();
  auto& c = Current().caret;
  c = ThreadState::Caret{};
  c.hwnd = hwnd;
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  c.gray = reinterpret_cast<UINT_PTR>(bitmap) == 1;
  return TRUE;
}

BOOL DestroyCaret() {
  auto& c = Current().caret;
  if (!c.hwnd) return FALSE;
  if (IsWindow(c.hwnd)) Erase(c);
  c = ThreadState::Caret{};
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  auto& c = Current().caret;
  if (!c.hwnd || (hwnd && hwnd != c.hwnd) || c.hidden == 0) return FALSE;
  if (--c.hidden == 0) Restart(c);
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  auto& c = Current().caret;
  if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
  if (c.hidden++ == 0) Erase(c);
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  auto& c = Current().caret;
  if (!c.hwnd) return FALSE;
  if (c.pos.x == x && c.pos.y == y) return TRUE;
  Erase(c);
  c.pos = {x, y};
  Restart(c);
  return TRUE;
}

BOOL GetCaretPos(POINT* pt) {
  auto& c = Current().caret;
  if (!c.hwnd || !pt) return FALSE;
  *pt = c.pos;
  return TRUE;
}

UINT GetCaretBlinkTime() { return gBlinkMs; }
BOOL SetCaretBlinkTime(UINT ms) {
  gBlinkMs = ms ? ms : 530;
  return TRUE;
}

HWND SetCapture(HWND hwnd) {
  auto& s = S();
  HWND old = s.capture;
  if (hwnd && !Get(hwnd)) return nullptr;
  s.capture = hwnd;
  if (old && old != hwnd && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  if (hwnd) {
    auto w = Find(GetAncestor(hwnd, GA_ROOT));
    if (w && w->surface) display::Current().GrabPointer(w->surface);
  }
  return old;
}

BOOL ReleaseCapture() {
  auto& s = S();
  HWND old = s.capture;
  s.capture = nullptr;
  display::Current().GrabPointer(0);
  if (old && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return S().capture; }

HWND SetFocus(HWND hwnd) {
  auto& s = S();
  HWND previous = s.focus;
  if (hwnd) {
    auto w = Get(hwnd);
    if (!w) return nullptr;
    if (HasHooks(WH_CBT) &&
        CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(s.focus)))
      return nullptr;
    for (Window* p = w.get(); p && !IsRoot(p); p = p->parent)
      if (p->style & (WS_MINIMIZE | WS_DISABLED)) return nullptr;
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (top != s.active && !ActivateWindow(top, false)) return nullptr;
    if (!IsWindow(hwnd)) return nullptr;
  }
  HWND old = s.focus;
  if (old == hwnd) return previous;
  s.focus = hwnd;
  if (old && IsWindow(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && s.focus == hwnd && IsWindow(hwnd)) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return previous;
}

HWND GetFocus() { return S().focus; }

HWND SetActiveWindow(HWND hwnd) {
  HWND old = S().active;
  if (hwnd && !Get(hwnd)) return nullptr;
  return ActivateWindow(hwnd, false) ? old : nullptr;
}

HWND GetActiveWindow() { return S().active; }
BOOL SetForegroundWindow(HWND hwnd) { return hwnd && IsWindow(hwnd) && ActivateWindow(hwnd, false) ? TRUE : FALSE; }
HWND GetForegroundWindow() { return S().active; }

SHORT GetKeyState(int vk) {
  BYTE v = S().keys[vk & 0xFF];
  return static_cast<SHORT>(((v & 0x80) ? 0x8000 : 0) | (v & 0x01));
}

SHORT GetAsyncKeyState(int vk) { return (S().asyncKeys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0; }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  auto& s = S();
  if (!tme || tme->cbSize < sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (tme->dwFlags & TME_QUERY) {
    tme->dwFlags = (s.tracked ? (s.trackFlags & (TME_LEAVE | TME_NONCLIENT)) : 0) | (s.hoverHwnd ? TME_HOVER : 0);
    tme->hwndTrack = s.tracked ? s.tracked : s.hoverHwnd;
    tme->dwHoverTime = s.hoverTime;
    return TRUE;
  }
  if (!Get(tme->hwndTrack)) return FALSE;
  if (tme->dwFlags & TME_CANCEL) {
    if ((tme->dwFlags & TME_LEAVE) && s.tracked == tme->hwndTrack) s.tracked = nullptr;
    if ((tme->dwFlags & TME_HOVER) && s.hoverHwnd == tme->hwndTrack) StopHover();
    return TRUE;
  }
  if (tme->dwFlags & TME_HOVER) {
    StopHover();
    s.hoverHwnd = tme->hwndTrack;
    s.hoverNc = tme->dwFlags & TME_NONCLIENT;
    s.hoverTime = tme->dwHoverTime == HOVER_DEFAULT || tme->dwHoverTime == 0 ? kHoverDefaultMs : tme->dwHoverTime;
    ArmHover(tme->hwndTrack);
  }
  if (!(tme->dwFlags & TME_LEAVE)) return TRUE;
  s.tracked = tme->hwndTrack;
  s.trackFlags = tme->dwFlags;
  LRESULT ht = HTNOWHERE;
  HWND under = HitWindow(s.cursor, &ht);
  CheckLeave(under, ht == HTCLIENT);  // the mouse is already elsewhere: the leave comes at once
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  // The last event's position goes stale once the pointer leaves the program's windows: ask the display.
  *pt = display::Current().PointerPosition();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  S().cursor = {x, y};
  display::Current().WarpPointer(x, y);
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  auto& ts = Current();
  std::u16string text;
  int vk = static_cast<int>(msg->wParam);
  if (ts.charsVk == vk && !ts.chars.empty()) {
    text = ts.chars;
  } else {
    bool shift = GetKeyState(VK_SHIFT) & 0x8000, ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    if (vk >= 'A' && vk <= 'Z')
      text = ctrl ? std::u16string(1, static_cast<char16_t>(vk - 'A' + 1))
                  : std::u16string(1, static_cast<char16_t>(shift ? vk : vk + 32));
    else if (vk >= '0' && vk <= '9' && !shift)
      text = std::u16string(1, static_cast<char16_t>(vk));
    else if (vk == VK_SPACE)
      text = u" ";
    else if (vk == VK_RETURN)
      text = u"\r";
    else if (vk == VK_BACK)
      text = u"\b";
    else if (vk == VK_TAB)
      text = u"\t";
    else if (vk == VK_ESCAPE)
      text = u"\x1b";
  }
  ts.charsVk = 0;
  ts.chars.clear();
  if (text.empty()) return FALSE;
  UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  for (char16_t c : text) PostMessageW(msg->hwnd, charMsg, c, msg->lParam);
  return TRUE;
}

}  // namespace win
