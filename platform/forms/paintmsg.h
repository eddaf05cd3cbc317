#pragma once
// What the standard controls' window procedures share: the answer of one message job, and WM_PAINT and
// WM_PRINTCLIENT.
#include <optional>

#include "platform/win/winuser.h"

namespace forms {

// What one job of a control's window procedure gives back: the message's result when the job answers it, nothing
// when it leaves the message to the next job (and, at last, to the default procedure). A procedure is a short list
// of such jobs, each a switch over the messages it serves.
using Answer = std::optional<win::LRESULT>;

// paint(dc) into the DC the message carries (WM_PRINTCLIENT, or WM_PAINT sent with a DC) or else between
// BeginPaint and EndPaint.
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
