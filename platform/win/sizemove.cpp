// The move and size loops: synchronous modal loops with the pointer captured, started from the caption, the
// borders, 0xF012 or the keyboard, returning when the button is released (or Enter/Esc from the keyboard).
//
// Sizing from the window menu (SC_SIZE without an edge) starts with no edge: the pointer goes to the window's middle,
// and the first arrow key, or the pointer moving away from there, picks the border it points to. The pointer is then
// put on that border, and from there on the border follows the pointer and the arrows; what the pointer travelled
// before counts for nothing. A perpendicular arrow makes the border a corner. Sizing never takes an edge of a
// top-level window past the work area (an edge already beyond it stays where it is).
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/win/look_internal.h"

namespace win::detail {
namespace {

constexpr int kKeyStep = 8;

bool HasLeft(WPARAM edge) { return edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT; }
bool HasRight(WPARAM edge) { return edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT; }
bool HasTop(WPARAM edge) { return edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT; }
bool HasBottom(WPARAM edge) { return edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT; }

// The border an arrow key points to, joined with the one already picked when the two make a corner.
WPARAM EdgeOfArrow(WPARAM picked, int vk) {
  const bool horizontal = vk == VK_LEFT || vk == VK_RIGHT;
  if (horizontal && (picked == WMSZ_TOP || picked == WMSZ_BOTTOM))
    return picked + (vk == VK_LEFT ? WMSZ_LEFT : WMSZ_RIGHT);  // WMSZ_TOPLEFT = WMSZ_TOP + WMSZ_LEFT, and so on
  if (!horizontal && (picked == WMSZ_LEFT || picked == WMSZ_RIGHT))
    return (vk == VK_UP ? WMSZ_TOP : WMSZ_BOTTOM) + picked;
  if (picked) return picked;
  return vk == VK_LEFT ? WMSZ_LEFT : vk == VK_RIGHT ? WMSZ_RIGHT : vk == VK_UP ? WMSZ_TOP : WMSZ_BOTTOM;
}

// The border the pointer moved towards from where it was put, by the longer of the two distances; 0 when it is
// still there.
WPARAM EdgeOfTravel(int dx, int dy) {
  if (dx == 0 && dy == 0) return 0;
  if (std::abs(dx) >= std::abs(dy)) return dx < 0 ? WMSZ_LEFT : WMSZ_RIGHT;
  return dy < 0 ? WMSZ_TOP : WMSZ_BOTTOM;
}

// Where the pointer sits on a border: its middle, or the corner.
POINT OnEdge(const RECT& r, WPARAM edge) {
  return {HasLeft(edge)    ? r.left
          : HasRight(edge) ? r.right - 1
                           : (r.left + r.right) / 2,
          HasTop(edge)      ? r.top
          : HasBottom(edge) ? r.bottom - 1
                            : (r.top + r.bottom) / 2};
}

// Applies the pointer's travel to the edges the sizing edge names, keeping the track limits and the bounds.
RECT Sized(RECT r, WPARAM edge, int dx, int dy, const MINMAXINFO& mmi, const RECT& bounds) {
  auto clamp = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
  const POINT least = mmi.ptMinTrackSize, most = mmi.ptMaxTrackSize;
  if (HasLeft(edge)) r.left = r.right - clamp(r.right - std::max(r.left + dx, bounds.left), least.x, most.x);
  if (HasRight(edge)) r.right = r.left + clamp(std::min(r.right + dx, bounds.right) - r.left, least.x, most.x);
  if (HasTop(edge)) r.top = r.bottom - clamp(r.bottom - std::max(r.top + dy, bounds.top), least.y, most.y);
  if (HasBottom(edge)) r.bottom = r.top + clamp(std::min(r.bottom + dy, bounds.bottom) - r.top, least.y, most.y);
  return r;
}

}  // namespace

void MoveSizeLoop(HWND hwnd, WPARAM command, LPARAM pointLp) {
  auto w = Find(hwnd);
  if (!w) return;
  bool move = (command & 0xFFF0) == SC_MOVE;
  WPARAM edge = move ? 0 : (command & 0x0F);
  bool keyboard = move ? (command & 0x0F) == 0 : edge == 0;
  if (IsZoomed(hwnd) || (!move && IsIconic(hwnd))) return;
  if (!move && edge > WMSZ_BOTTOMRIGHT) return;
  // The rectangles the loop and its messages deal in are on the screen; SetWindowPos takes the parent's coordinates.
  const RECT original = ScreenRect(*w);
  const POINT parent{original.left - w->rect.left, original.top - w->rect.top};
  RECT current = original;
  POINT start;
  if (!move && keyboard) {
    start = {(original.left + original.right) / 2, (original.top + original.bottom) / 2};
  } else if (keyboard || !pointLp) {
    GetCursorPos(&start);
  } else {
    start = {GET_X_LPARAM(pointLp), GET_Y_LPARAM(pointLp)};
  }
  RECT bounds{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};
  if (!w->IsChild()) {
    const RECT work = WorkArea();
    bounds = {std::min(work.left, original.left), std::min(work.top, original.top),
              std::max(work.right, original.right), std::max(work.bottom, original.bottom)};
  }
  auto place = [&](const RECT& r, UINT flags) {
    SetWindowPos(hwnd, nullptr, r.left - parent.x, r.top - parent.y, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | flags);
  };
  MINMAXINFO mmi = MinMaxInfo(*w);
  if (HasHooks(WH_CBT)) {
    RECT r = original;
    if (CallHooks(WH_CBT, HCBT_MOVESIZE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&r))) return;
  }
  SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  if (!move && keyboard) SetCursorPos(start.x, start.y);
  SetCapture(hwnd);
  // From the keyboard no button is held: the pointer is followed wherever it goes all the same.
  auto top = Find(GetAncestor(hwnd, GA_ROOT));
  const display::SurfaceId held = keyboard && top ? top->surface : 0;
  if (held) display::Current().HoldPointer(held);
  RECT base = original;  // travel is counted from this rectangle and from the pointer at start
  int dx = 0, dy = 0;    // travel so far
  auto apply = [&] {
    RECT r = move ? Offset(base, dx, dy) : Sized(base, edge, dx, dy, mmi, bounds);
    SendMessageW(hwnd, move ? WM_MOVING : WM_SIZING, move ? 0 : edge, reinterpret_cast<LPARAM>(&r));
    if (std::memcmp(&r, &current, sizeof r) == 0) return;
    current = r;
    place(r, move ? SWP_NOSIZE : 0);
  };
  // Sizing from the keys: the border picked, the pointer put on it, the travel counted afresh from there.
  auto pick = [&](WPARAM picked) {
    edge = picked;
    base = current;
    start = OnEdge(current, edge);
    dx = dy = 0;
    SetCursorPos(start.x, start.y);
  };
  bool cancelled = false;
  RunModalLoop(hwnd, [&](MSG& m) {
    if (GetCapture() != hwnd) return Step::Stop;
    switch (m.message) {
      case WM_MOUSEMOVE: {
        POINT p = m.pt;
        // Moves queued before the loop put the pointer somewhere tell where it was then: the pointer is asked.
        if (keyboard && !move) GetCursorPos(&p);
        if (keyboard && !move && edge == 0) {
          if (WPARAM picked = EdgeOfTravel(p.x - start.x, p.y - start.y)) pick(picked);
          return Step::Handled;
        }
        dx = p.x - start.x;
        dy = p.y - start.y;
        apply();
        return Step::Handled;
      }
      case WM_LBUTTONUP: return keyboard ? Step::Handled : Step::Stop;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN: return keyboard ? Step::Stop : Step::Handled;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        switch (static_cast<int>(m.wParam)) {
          case VK_ESCAPE: cancelled = true; return Step::Stop;
          case VK_RETURN: return Step::Stop;
          case VK_LEFT:
          case VK_RIGHT:
          case VK_UP:
          case VK_DOWN: {
            int vk = static_cast<int>(m.wParam);
            if (!move && keyboard) {
              const WPARAM picked = EdgeOfArrow(edge, vk);
              if (picked != edge) {
                pick(picked);
                return Step::Handled;
              }
            }
            if (vk == VK_LEFT) dx -= kKeyStep;
            if (vk == VK_RIGHT) dx += kKeyStep;
            if (vk == VK_UP) dy -= kKeyStep;
            if (vk == VK_DOWN) dy += kKeyStep;
            SetCursorPos(start.x + dx, start.y + dy);
            apply();
            return Step::Handled;
          }
        }
        return Step::Handled;
    }
    return IsMouseMessage(m.message) || IsKeyMessage(m.message) ? Step::Handled : Step::Dispatch;
  });
  if (cancelled && IsWindow(hwnd) && std::memcmp(&current, &original, sizeof current) != 0) place(original, 0);
  if (held) display::Current().HoldPointer(0);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace win::detail
