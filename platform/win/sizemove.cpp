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
#include <utility>

#include "platform/rtl/scopeexit.h"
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

// How a loop was started: with a button held on the caption or a border, or from the keys (the window menu).
enum class Mode { Move, Size, KeyMove, KeySize };

// The pointer held by a loop started from the keys, where no button holds it; let go when the loop ends, or sooner.
// Another program holding the pointer keeps it from the loop (Held is false).
class PointerHold {
 public:
  explicit PointerHold(display::SurfaceId surface)
      : surface_(surface), held_(!surface_ || display::Current().HoldPointer(surface_)) {}
  PointerHold(const PointerHold&) = delete;
  PointerHold& operator=(const PointerHold&) = delete;
  ~PointerHold() { Release(); }
  void Release() {
    if (std::exchange(surface_, 0)) display::Current().HoldPointer(0);
  }
  bool Held() const { return held_; }

 private:
  display::SurfaceId surface_;
  bool held_;
};

// One running loop. The rectangles it deals in are on the screen; SetWindowPos takes the parent's coordinates.
struct Loop {
  HWND hwnd, top;
  Mode mode;
  WPARAM edge;  // the sizing edge; 0 while sizing from the keys has not picked one
  RECT original, current, base;
  RECT bounds;         // where sizing may take the edges
  POINT parent;        // the parent's origin on the screen
  POINT start;         // the pointer where the travel is counted from
  int dx = 0, dy = 0;  // travel so far, from base and start
  MINMAXINFO mmi;
  bool deactivated = false;
  Loop* outer = nullptr;
  PointerHold* hold = nullptr;

  bool Moving() const { return mode == Mode::Move || mode == Mode::KeyMove; }
  bool Keys() const { return mode == Mode::KeyMove || mode == Mode::KeySize; }

  void Place(const RECT& r, UINT flags) const {
    SetWindowPos(hwnd, nullptr, r.left - parent.x, r.top - parent.y, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | flags);
  }

  // The travel so far applied to the window, through WM_MOVING or WM_SIZING, which may change the rectangle.
  void Apply() {
    RECT r = Moving() ? Offset(base, dx, dy) : Sized(base, edge, dx, dy, mmi, bounds);
    SendMessageW(hwnd, Moving() ? WM_MOVING : WM_SIZING, Moving() ? 0 : edge, reinterpret_cast<LPARAM>(&r));
    if (std::memcmp(&r, &current, sizeof r) == 0) return;
    current = r;
    Place(r, Moving() ? SWP_NOSIZE : 0);
  }

  void Follow(POINT p) {
    dx = p.x - start.x;
    dy = p.y - start.y;
    Apply();
  }

  void Arrow(int vk) {
    if (vk == VK_LEFT) dx -= kKeyStep;
    if (vk == VK_RIGHT) dx += kKeyStep;
    if (vk == VK_UP) dy -= kKeyStep;
    if (vk == VK_DOWN) dy += kKeyStep;
    SetCursorPos(start.x + dx, start.y + dy);
    Apply();
  }

  // Sizing from the keys: the border picked, the pointer put on it, the travel counted afresh from there.
  void Pick(WPARAM picked) {
    edge = picked;
    base = current;
    start = OnEdge(current, edge);
    dx = dy = 0;
    SetCursorPos(start.x, start.y);
  }

  // Sizing from the keys, where the pointer and the arrows first pick a border and then follow it. The pointer is
  // asked where it is: moves queued before the loop put it somewhere tell where it was then.
  void KeySizeInput(const MSG& m) {
    if (m.message == WM_MOUSEMOVE) {
      POINT p;
      GetCursorPos(&p);
      if (edge) {
        Follow(p);
      } else if (WPARAM picked = EdgeOfTravel(p.x - start.x, p.y - start.y)) {
        Pick(picked);
      }
      return;
    }
    const int vk = static_cast<int>(m.wParam);
    if (const WPARAM picked = EdgeOfArrow(edge, vk); picked != edge)
      Pick(picked);
    else
      Arrow(vk);
  }

  // One message of the loop: whether it goes on, and whether the user cancelled.
  Step Take(const MSG& m, bool& cancelled) {
    if (deactivated) {
      cancelled = true;
      return Step::Stop;
    }
    if (GetCapture() != hwnd) return Step::Stop;
    const bool arrow = (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) &&
                       (m.wParam == VK_LEFT || m.wParam == VK_RIGHT || m.wParam == VK_UP || m.wParam == VK_DOWN);
    if (mode == Mode::KeySize && (m.message == WM_MOUSEMOVE || arrow)) {
      KeySizeInput(m);
      return Step::Handled;
    }
    switch (m.message) {
      case WM_MOUSEMOVE: Follow(m.pt); return Step::Handled;
      case WM_LBUTTONUP: return Keys() ? Step::Handled : Step::Stop;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN: return Keys() ? Step::Stop : Step::Handled;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (m.wParam == VK_ESCAPE) cancelled = true;
        if (m.wParam == VK_ESCAPE || m.wParam == VK_RETURN) return Step::Stop;
        if (arrow) Arrow(static_cast<int>(m.wParam));
        return Step::Handled;
    }
    return IsMouseMessage(m.message) || IsKeyMessage(m.message) ? Step::Handled : Step::Dispatch;
  }
};

// The loops running on this thread, innermost first.
thread_local Loop* gLoops = nullptr;

}  // namespace

void EndMoveSizeOnDeactivation(HWND top) {
  for (Loop* l = gLoops; l; l = l->outer) {
    if (l->top != top || l->deactivated) continue;
    // The window no longer has the user's attention: the pointer goes free now, and the loop wakes to end.
    l->deactivated = true;
    if (l->hold) l->hold->Release();
    PostMessageW(l->hwnd, WM_NULL, 0, 0);
  }
}

void MoveSizeLoop(HWND hwnd, WPARAM command, LPARAM pointLp) {
  auto w = Find(hwnd);
  if (!w) return;
  const bool moving = (command & 0xFFF0) == SC_MOVE;
  const WPARAM edge = moving ? 0 : (command & 0x0F);
  const Mode mode =
      moving ? ((command & 0x0F) == 0 ? Mode::KeyMove : Mode::Move) : (edge == 0 ? Mode::KeySize : Mode::Size);
  if (IsZoomed(hwnd) || (!moving && IsIconic(hwnd))) return;
  if (!moving && edge > WMSZ_BOTTOMRIGHT) return;
  const RECT original = ScreenRect(*w);
  Loop loop{.hwnd = hwnd,
            .top = GetAncestor(hwnd, GA_ROOT),
            .mode = mode,
            .edge = edge,
            .original = original,
            .current = original,
            .base = original,
            .bounds = {INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2},
            .parent = {original.left - w->rect.left, original.top - w->rect.top},
            .start = {},
            .mmi = MinMaxInfo(*w)};
  if (mode == Mode::KeySize) {
    loop.start = {(original.left + original.right) / 2, (original.top + original.bottom) / 2};
  } else if (loop.Keys() || !pointLp) {
    GetCursorPos(&loop.start);
  } else {
    loop.start = {GET_X_LPARAM(pointLp), GET_Y_LPARAM(pointLp)};
  }
  if (!w->IsChild()) {
    const RECT work = WorkArea();
    loop.bounds = {std::min(work.left, original.left), std::min(work.top, original.top),
                   std::max(work.right, original.right), std::max(work.bottom, original.bottom)};
  }
  if (HasHooks(WH_CBT)) {
    RECT r = original;
    if (CallHooks(WH_CBT, HCBT_MOVESIZE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&r))) return;
  }
  // From the keys no button is held: the pointer is followed wherever it goes all the same. Without the pointer (another
  // program holds it) the loop would not see it go over other windows, and its warps would move that program's
  // pointer: it does not start.
  auto top = Find(loop.top);
  PointerHold hold(loop.Keys() && top ? top->surface : 0);
  if (!hold.Held()) return;
  SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  if (mode == Mode::KeySize) SetCursorPos(loop.start.x, loop.start.y);
  SetCapture(hwnd);
  loop.hold = &hold;
  loop.outer = std::exchange(gLoops, &loop);
  rtl::ScopeExit unlist([&] { gLoops = loop.outer; });
  bool cancelled = false;
  RunModalLoop(hwnd, [&](MSG& m) { return loop.Take(m, cancelled); });
  if (cancelled && IsWindow(hwnd) && std::memcmp(&loop.current, &original, sizeof original) != 0) {
    // Minimised or maximised meanwhile (by the window manager, for another program): the window comes back from
    // that state where the loop found it.
    if (IsIconic(hwnd) || IsZoomed(hwnd)) {
      if (auto w = Find(hwnd)) w->normalRect = Offset(original, -loop.parent.x, -loop.parent.y);
    } else {
      loop.Place(original, loop.Moving() ? SWP_NOSIZE : 0);  // a move gives back the place, not a size set meanwhile
    }
  }
  hold.Release();
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace win::detail
