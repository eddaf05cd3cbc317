#pragma once
// Hidden message-only windows whose messages go to a callable (a component's window method): the class
// library's AllocateHWnd and DeallocateHWnd, for components that need a window of their own to be reached
// through messages. The window belongs to the calling thread.
#include <functional>

#include "platform/win/winuser.h"

namespace console {

using TWndMethod = std::function<win::LRESULT(win::HWND Wnd, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam)>;

win::HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(win::HWND Wnd);

}  // namespace console
