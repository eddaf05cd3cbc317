#pragma once
// What the window classes of stdctl.h share among themselves: their procedures, their per-window state and the
// list painting the combo box reuses for its selection field.
#include <map>
#include <memory>

#include "platform/forms/stdctl.h"
#include "platform/rtl/types.h"

namespace forms::stdctl {

win::LRESULT EditProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
win::LRESULT RichEditProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
win::LRESULT ListBoxProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
win::LRESULT ComboBoxProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
win::LRESULT UpDownProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);

// The state of each window of a class, made by its procedure on the first message and dropped on WM_NCDESTROY.
template <class T>
std::map<win::HWND, std::unique_ptr<T>>& States() {
  static auto* m = new std::map<win::HWND, std::unique_ptr<T>>;
  return *m;
}
template <class T>
T* StateOf(win::HWND h) {
  auto& m = States<T>();
  auto it = m.find(h);
  return it == m.end() ? nullptr : it->second.get();
}

// One list line in the classic look: highlight when selected, grey text when disabled, focus rectangle. The text
// stands `below` pixels under the line's top.
void DrawListText(win::HDC dc, const win::RECT& r, const rtl::String& text, bool selected, bool focused, bool enabled,
                  int below = 0);

}  // namespace forms::stdctl
