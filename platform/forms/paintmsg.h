#pragma once
// WM_PAINT and WM_PRINTCLIENT of the standard controls' window procedures: paint(dc) into the DC the message
// carries (WM_PRINTCLIENT, or WM_PAINT sent with a DC) or else between BeginPaint and EndPaint.
#include "platform/win/winuser.h"

namespace forms {

template <class F>
win::LRESULT PaintMessage(win::HWND hwnd, win::WPARAM wp, F&& paint) {
  if (wp) {
    paint(reinterpret_cast<win::HDC>(wp));
    return 0;
  }
  win::PAINTSTRUCT ps;
  win::HDC dc = win::BeginPaint(hwnd, &ps);
  paint(dc);
  win::EndPaint(hwnd, &ps);
  return 0;
}

}  // namespace forms
