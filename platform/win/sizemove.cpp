// The move and size loops: synchronous modal loops with the pointer captured, started from the caption, the
// borders, 0xF012 or the keyboard, returning when the button is released (or Enter/Esc from the keyboard).
#include <cstring>

#include "platform/win/look_internal.h"

namespace win::detail {
namespace {

constexpr int kKeyStep = 8;

// Applies the pointer's travel to the edges the sizing edge names, keeping the track limits.
RECT Sized(RECT r, WPARAM edge, int dx, int dy, const MINMAXINFO& mmi) {
  bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  auto clamp = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
  if (left) r.left = r.right - clamp(r.right - (r.left + dx), mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x);
  if (right) r.right = r.left + clamp(r.right + dx - r.left, mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x);
  if (top) r.top = r.bottom - clamp(r.bottom - (r.top + dy), mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y);
  if (bottom) r.bottom = r.top + clamp(r.bottom + dy - r.top, mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y);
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
  POINT start;
  if (keyboard || !pointLp)
    GetCursorPos(&start);
  else
    start = {GET_X_LPARAM(pointLp), GET_Y_LPARAM(pointLp)};
  // The rectangles the loop and its messages deal in are on the screen; SetWindowPos takes the parent's coordinates.
  const RECT original = ScreenRect(*w);
  const POINT parent{original.left - w->rect.left, original.top - w->rect.top};
  RECT current = original;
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
  SetCapture(hwnd);
  int dx = 0, dy = 0;  // travel so far
  auto apply = [&] {
    RECT r = move ? Offset(original, dx, dy) : Sized(original, edge, dx, dy, mmi);
    SendMessageW(hwnd, move ? WM_MOVING : WM_SIZING, move ? 0 : edge, reinterpret_cast<LPARAM>(&r));
    if (std::memcmp(&r, &current, sizeof r) == 0) return;
    current = r;
    place(r, move ? SWP_NOSIZE : 0);
  };
  bool cancelled = false;
  RunModalLoop(hwnd, [&](MSG& m) {
    if (GetCapture() != hwnd) return Step::Stop;
    switch (m.message) {
      case WM_MOUSEMOVE:
        dx = m.pt.x - start.x;
        dy = m.pt.y - start.y;
        apply();
        return Step::Handled;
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
            if (!move && edge == 0)
              edge = vk == VK_LEFT ? WMSZ_LEFT : vk == VK_RIGHT ? WMSZ_RIGHT : vk == VK_UP ? WMSZ_TOP : WMSZ_BOTTOM;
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
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace win::detail
