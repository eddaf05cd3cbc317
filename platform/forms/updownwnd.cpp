// The "msctls_updown32" window class: two arrow buttons stepping a position within a range (wrapping on request),
// asking the parent first with UDN_DELTAPOS and telling it after with WM_VSCROLL/WM_HSCROLL, repeating while a
// button is held, optionally showing the position in a buddy window and taking the buddy's arrow keys.
#include <algorithm>
#include <map>
#include <memory>

#include "platform/forms/paintmsg.h"
#include "platform/forms/stdctl_internal.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/scrollbar.h"

namespace forms {

using rtl::String;
using namespace win;

namespace {

// Held buttons repeat after this delay, then at this interval.
constexpr UINT kRepeatDelayMs = 400, kRepeatMs = 100;
constexpr UINT_PTR kRepeatTimer = 1;

enum class Part { None, Up, Down };

struct UpDownWnd {
  HWND hwnd = nullptr, buddy = nullptr;
  WNDPROC buddyProc = nullptr;
  int min = 0, max = 100, pos = 0, base = 10;
  Part pressed = Part::None;
  bool overPressed = false;

  DWORD Style() const { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
  bool Horizontal() const { return (Style() & UDS_HORZ) != 0; }
};

// Buddies whose arrow keys go to an up-down control.
std::map<HWND, HWND>& BuddyOwners() {
  static auto* m = new std::map<HWND, HWND>;
  return *m;
}

RECT PartRect(const UpDownWnd& u, Part p) {
  RECT r;
  GetClientRect(u.hwnd, &r);
  if (u.Horizontal()) {
    const LONG mid = r.right / 2;
    return p == Part::Up ? RECT{mid, 0, r.right, r.bottom} : RECT{0, 0, mid, r.bottom};
  }
  const LONG mid = r.bottom / 2;
  return p == Part::Up ? RECT{0, 0, r.right, mid} : RECT{0, mid, r.right, r.bottom};
}

Part PartAt(const UpDownWnd& u, POINT p) {
  for (Part part : {Part::Up, Part::Down}) {
    const RECT r = PartRect(u, part);
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return part;
  }
  return Part::None;
}

void ShowInBuddy(UpDownWnd& u) {
  if (!u.buddy || !(u.Style() & UDS_SETBUDDYINT)) return;
  const String text = u.base == 16 ? u"0x" + rtl::IntToHex(u.pos, 4) : rtl::IntToStr(u.pos);
  SetWindowTextW(u.buddy, text.c_str());
}

// The position as the buddy shows it, when the buddy holds the number.
void ReadBuddy(UpDownWnd& u) {
  if (!u.buddy || !(u.Style() & UDS_SETBUDDYINT)) return;
  const int n = GetWindowTextLengthW(u.buddy);
  String s(static_cast<std::size_t>(n) + 1, u'\0');
  s.resize(static_cast<std::size_t>(std::max(GetWindowTextW(u.buddy, s.data(), n + 1), 0)));
  int v = 0;
  if (rtl::TryStrToInt(s, v)) u.pos = std::clamp(v, std::min(u.min, u.max), std::max(u.min, u.max));
}

// One step up or down: the parent may refuse it (UDN_DELTAPOS), then hears the new position.
void Step(UpDownWnd& u, Part part) {
  ReadBuddy(u);
  const int dir = u.max >= u.min ? 1 : -1;
  const int delta = part == Part::Up ? dir : -dir;
  HWND parent = GetParent(u.hwnd);
  NMUPDOWN nm;
  nm.hdr = {u.hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(u.hwnd)), UDN_DELTAPOS};
  nm.iPos = u.pos;
  nm.iDelta = delta;
  if (parent && SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) != 0) return;
  const int lo = std::min(u.min, u.max), hi = std::max(u.min, u.max);
  long long next = static_cast<long long>(u.pos) + nm.iDelta;
  if (next > hi) next = (u.Style() & UDS_WRAP) ? lo : hi;
  if (next < lo) next = (u.Style() & UDS_WRAP) ? hi : lo;
  if (next == u.pos) return;
  u.pos = static_cast<int>(next);
  ShowInBuddy(u);
  if (parent)
    SendMessageW(parent, u.Horizontal() ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(u.pos)), reinterpret_cast<LPARAM>(u.hwnd));
}

void Paint(UpDownWnd& u, HDC dc) {
  const bool enabled = IsWindowEnabled(u.hwnd);
  for (Part part : {Part::Up, Part::Down}) {
    RECT r = PartRect(u, part);
    UINT kind = u.Horizontal() ? (part == Part::Up ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT)
                               : (part == Part::Up ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
    if (u.pressed == part && u.overPressed) kind |= DFCS_PUSHED;
    if (!enabled) kind |= DFCS_INACTIVE;
    DrawFrameControl(dc, &r, DFC_SCROLL, kind);
  }
}

// Places the control beside its buddy, the buddy giving up the room.
void Attach(UpDownWnd& u) {
  if (!u.buddy || !(u.Style() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  RECT br;
  GetWindowRect(u.buddy, &br);
  HWND parent = GetParent(u.buddy);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&br), 2);
  RECT own;
  GetWindowRect(u.hwnd, &own);
  const int w = std::max<LONG>(own.right - own.left, GetSystemMetrics(SM_CXVSCROLL));
  const int h = br.bottom - br.top;
  if (u.Style() & UDS_ALIGNRIGHT) {
    SetWindowPos(u.buddy, nullptr, br.left, br.top, br.right - br.left - w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(u.hwnd, nullptr, br.right - w, br.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(u.buddy, nullptr, br.left + w, br.top, br.right - br.left - w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(u.hwnd, nullptr, br.left, br.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

bool ArrowKey(UpDownWnd& u, WPARAM key) {
  const int vk = static_cast<int>(key);
  if (!(u.Style() & UDS_ARROWKEYS)) return false;
  if (vk == (u.Horizontal() ? VK_RIGHT : VK_UP))
    Step(u, Part::Up);
  else if (vk == (u.Horizontal() ? VK_LEFT : VK_DOWN))
    Step(u, Part::Down);
  else
    return false;
  return true;
}

LRESULT BuddyHook(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const auto it = BuddyOwners().find(hwnd);
  if (it == BuddyOwners().end()) return 0;
  UpDownWnd* u = stdctl::StateOf<UpDownWnd>(it->second);
  if (!u) return 0;
  const WNDPROC next = u->buddyProc;
  if (msg == WM_KEYDOWN && ArrowKey(*u, wp)) return 0;
  if (msg == WM_NCDESTROY) {
    BuddyOwners().erase(it);
    u->buddy = nullptr;
  }
  return CallWindowProcW(next, hwnd, msg, wp, lp);
}

void Unhook(UpDownWnd& u) {
  if (!u.buddy || !u.buddyProc) return;
  if (IsWindow(u.buddy)) SetWindowLongPtrW(u.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(u.buddyProc));
  BuddyOwners().erase(u.buddy);
  u.buddyProc = nullptr;
}

HWND SetBuddy(UpDownWnd& u, HWND buddy) {
  HWND old = u.buddy;
  Unhook(u);
  u.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (u.buddy && (u.Style() & UDS_ARROWKEYS)) {
    BuddyOwners()[u.buddy] = u.hwnd;
    u.buddyProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(u.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyHook)));
  }
  Attach(u);
  ShowInBuddy(u);
  return old;
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  UpDownWnd* up = stdctl::StateOf<UpDownWnd>(hwnd);
  if (!up) {
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
    auto u = std::make_unique<UpDownWnd>();
    u->hwnd = hwnd;
    stdctl::States<UpDownWnd>()[hwnd] = std::move(u);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  UpDownWnd& u = *up;
  switch (msg) {
    case WM_CREATE:
      if (u.Style() & UDS_AUTOBUDDY) SetBuddy(u, GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    case WM_NCDESTROY:
      Unhook(u);
      stdctl::States<UpDownWnd>().erase(hwnd);
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(hwnd, wp, [&](HDC dc) { Paint(u, dc); });
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const Part part = PartAt(u, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      if (part == Part::None) return 0;
      u.pressed = part;
      u.overPressed = true;
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      Step(u, part);
      SetTimer(hwnd, kRepeatTimer, kRepeatDelayMs, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (u.pressed != Part::None) {
        const bool over = PartAt(u, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) == u.pressed;
        if (over != u.overPressed) {
          u.overPressed = over;
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      return 0;
    case WM_TIMER:
      if (wp == kRepeatTimer) {
        if (u.pressed == Part::None) {
          KillTimer(hwnd, kRepeatTimer);
        } else {
          SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
          if (u.overPressed) Step(u, u.pressed);
        }
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (u.pressed != Part::None) {
        u.pressed = Part::None;
        KillTimer(hwnd, kRepeatTimer);
        if (msg == WM_LBUTTONUP) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (HWND parent = GetParent(hwnd))
          SendMessageW(parent, u.Horizontal() ? WM_HSCROLL : WM_VSCROLL,
                       MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(u.pos)), reinterpret_cast<LPARAM>(hwnd));
      }
      return 0;
    case WM_KEYDOWN:
      if (ArrowKey(u, wp)) return 0;
      break;
    case UDM_SETRANGE:
      u.max = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp)));
      u.min = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp)));
      return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(u.max), static_cast<WORD>(u.min));
    case UDM_SETRANGE32:
      u.min = static_cast<int>(wp);
      u.max = static_cast<int>(lp);
      return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = u.min;
      if (lp) *reinterpret_cast<int*>(lp) = u.max;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = u.pos;
      const int want =
          msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp))) : static_cast<int>(lp);
      u.pos = std::clamp(want, std::min(u.min, u.max), std::max(u.min, u.max));
      ShowInBuddy(u);
      return old;
    }
    case UDM_GETPOS: ReadBuddy(u); return MAKELONG(static_cast<WORD>(u.pos), 0);
    case UDM_GETPOS32:
      ReadBuddy(u);
      if (lp) *reinterpret_cast<BOOL*>(lp) = FALSE;
      return u.pos;
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(u, reinterpret_cast<HWND>(wp)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u.buddy);
    case UDM_SETBASE: {
      if (wp != 10 && wp != 16) return 0;
      const int old = u.base;
      u.base = static_cast<int>(wp);
      ShowInBuddy(u);
      return old;
    }
    case UDM_GETBASE: return u.base;
    case UDM_SETACCEL: return TRUE;
    case UDM_GETACCEL: return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

LRESULT stdctl::UpDownProc(HWND h, UINT m, WPARAM w, LPARAM l) { return Proc(h, m, w, l); }

}  // namespace forms
