#pragma once
// What the window classes of stdctl.h share among themselves: their procedures and the list painting the combo
// box reuses for its selection field.
#include "platform/forms/stdctl.h"
#include "platform/rtl/types.h"

namespace forms::stdctl {

win::LRESULT EditProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
win::LRESULT RichEditProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
win::LRESULT ListBoxProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
win::LRESULT ComboBoxProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
win::LRESULT UpDownProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);

// One list line in the classic look: highlight when selected, grey text when disabled, focus rectangle.
void DrawListText(win::HDC dc, const win::RECT& r, const rtl::String& text, bool selected, bool focused, bool enabled);

}  // namespace forms::stdctl
