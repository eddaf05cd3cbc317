#pragma once
// What the window classes of stdctl.h share among themselves: their procedures, the list painting the combo box
// reuses for its edit part, and the private messages between a combo box and its list.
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

// The drop-down list of a combo box ("ComboLBox": a list box in a popup window) tells its combo box about the
// pointer: the item under it on a move with the button down or a hover (WParam = index), and a release over an
// item (WParam = index) or outside the list (WParam = -1).
constexpr win::UINT kComboListTrack = win::WM_USER + 0x7F0, kComboListPick = win::WM_USER + 0x7F1;

}  // namespace forms::stdctl
