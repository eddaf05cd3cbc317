#pragma once
// The desktop composition query: true while a compositing manager runs, so layered windows show translucent; and
// the window attribute that switches the desktop's show, hide, minimise and maximise transitions off for a window.
#include "platform/rtl/wintypes.h"

namespace win {

using HRESULT = LONG;
HRESULT DwmIsCompositionEnabled(BOOL* enabled);

constexpr DWORD DWMWA_TRANSITIONS_FORCEDISABLED = 3;  // a BOOL
// Only the attribute above is kept (per window, FALSE until set); any other answers E_INVALIDARG, a window that
// does not exist E_HANDLE.
HRESULT DwmSetWindowAttribute(HWND hwnd, DWORD attribute, const void* value, DWORD size);
HRESULT DwmGetWindowAttribute(HWND hwnd, DWORD attribute, void* value, DWORD size);

}  // namespace win
