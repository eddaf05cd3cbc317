#pragma once
// Constants of the standard look's non-client handling: sizing edges, icon kinds, the modal loop kinds.
#include "platform/win/winuser.h"

namespace win {

// WM_SIZING edges; SC_SIZE carries one in its low bits.
constexpr WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5, WMSZ_BOTTOM = 6,
                 WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;
// WM_GETICON/WM_SETICON.
constexpr WPARAM ICON_SMALL = 0, ICON_BIG = 1, ICON_SMALL2 = 2;

}  // namespace win
