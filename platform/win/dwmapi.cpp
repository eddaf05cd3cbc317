// The desktop composition query and the window attribute of the desktop's transitions.
#include "platform/win/dwmapi.h"

#include "platform/display/display.h"
#include "platform/win/internal.h"

namespace win {

namespace {
constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057u), kInvalidHandle = static_cast<HRESULT>(0x80070006u);
}  // namespace

HRESULT DwmSetWindowAttribute(HWND hwnd, DWORD attribute, const void* value, DWORD size) {
  if (attribute != DWMWA_TRANSITIONS_FORCEDISABLED || !value || size != sizeof(BOOL)) return kInvalidArg;
  auto w = detail::Find(hwnd);
  if (!w) return kInvalidHandle;
  w->transitionsOff = *static_cast<const BOOL*>(value) != FALSE;
  return 0;
}

HRESULT DwmGetWindowAttribute(HWND hwnd, DWORD attribute, void* value, DWORD size) {
  if (attribute != DWMWA_TRANSITIONS_FORCEDISABLED || !value || size != sizeof(BOOL)) return kInvalidArg;
  auto w = detail::Find(hwnd);
  if (!w) return kInvalidHandle;
  *static_cast<BOOL*>(value) = w->transitionsOff ? TRUE : FALSE;
  return 0;
}

HRESULT DwmIsCompositionEnabled(BOOL* enabled) {
  if (!enabled) return static_cast<HRESULT>(0x80070057u);  // E_INVALIDARG
  *enabled = display::Current().CompositionEnabled() ? TRUE : FALSE;
  return 0;
}

}  // namespace win
