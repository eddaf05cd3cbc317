#pragma once
// Shared pieces of the common-control window procedures (platform/forms/comctl*.cpp and the class registration).
#include <algorithm>

#include "platform/forms/comctl.h"
#include "platform/gdi/imagelist.h"

namespace forms::comctl {

win::LRESULT TabProc(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT StatusProc(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT TrackProc(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

// Per-window state kept in a window property: made on the first message, freed on WM_NCDESTROY (which gets
// nullptr).
template <class T>
T* StateOf(win::HWND hwnd, const char16_t* prop, win::UINT msg) {
  if (msg == win::WM_NCDESTROY) {
    delete static_cast<T*>(win::RemovePropW(hwnd, prop));
    return nullptr;
  }
  auto* s = static_cast<T*>(win::GetPropW(hwnd, prop));
  if (!s) {
    s = new T;
    win::SetPropW(hwnd, prop, s);
  }
  return s;
}

// The font a control draws with: the one WM_SETFONT gave, else the default GUI font.
inline win::HFONT FontOr(win::HFONT f) {
  return f ? f : static_cast<win::HFONT>(win::GetStockObject(win::DEFAULT_GUI_FONT));
}
int FontHeight(win::HFONT font);
int TextWidth(win::HFONT font, const String& text);
// Sends a WM_NOTIFY with a bare header to the parent and returns its answer.
win::LRESULT Notify(win::HWND hwnd, win::UINT code);
win::WORD LoWord(win::LPARAM v);
inline bool Inside(const win::RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace forms::comctl
