#pragma once
// Scroll bars of the standard look: the window's own bars (WS_HSCROLL, WS_VSCROLL) and the "ScrollBar" control,
// with the platform's names and numbers.
#include "platform/win/winuser.h"

namespace win {

constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;
constexpr WORD SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
               SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6,
               SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;
constexpr UINT SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8, SIF_TRACKPOS = 0x10,
               SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr UINT ESB_ENABLE_BOTH = 0x0, ESB_DISABLE_BOTH = 0x3, ESB_DISABLE_LEFT = 0x1, ESB_DISABLE_RIGHT = 0x2,
               ESB_DISABLE_UP = 0x1, ESB_DISABLE_DOWN = 0x2, ESB_DISABLE_LTUP = 0x1, ESB_DISABLE_RTDN = 0x2;
constexpr DWORD SBS_HORZ = 0x0, SBS_VERT = 0x1, SBS_TOPALIGN = 0x2, SBS_LEFTALIGN = 0x2, SBS_BOTTOMALIGN = 0x4,
                SBS_RIGHTALIGN = 0x4, SBS_SIZEBOXTOPLEFTALIGN = 0x2, SBS_SIZEBOXBOTTOMRIGHTALIGN = 0x4,
                SBS_SIZEBOX = 0x8, SBS_SIZEGRIP = 0x10;
constexpr UINT SBM_SETPOS = 0xE0, SBM_GETPOS = 0xE1, SBM_SETRANGE = 0xE2, SBM_SETRANGEREDRAW = 0xE6,
               SBM_GETRANGE = 0xE3, SBM_ENABLE_ARROWS = 0xE4, SBM_SETSCROLLINFO = 0xE9, SBM_GETSCROLLINFO = 0xEA,
               SBM_GETSCROLLBARINFO = 0xEB;
constexpr LONG OBJID_HSCROLL = -6, OBJID_VSCROLL = -5, OBJID_CLIENT = -4;
constexpr DWORD STATE_SYSTEM_UNAVAILABLE = 0x1, STATE_SYSTEM_PRESSED = 0x8, STATE_SYSTEM_INVISIBLE = 0x8000,
                STATE_SYSTEM_OFFSCREEN = 0x10000;

struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0, nMax = 0;
  UINT nPage = 0;
  int nPos = 0, nTrackPos = 0;
};
// rgstate: 0 the bar, 1 the top/left arrow, 2 the page area above the thumb, 3 the thumb, 4 the page area below,
// 5 the bottom/right arrow.
struct SCROLLBARINFO {
  DWORD cbSize = sizeof(SCROLLBARINFO);
  RECT rcScrollBar;  // screen coordinates
  int dxyLineButton = 0, xyThumbTop = 0, xyThumbBottom = 0, reserved = 0;
  DWORD rgstate[6] = {};
};

static_assert(sizeof(SCROLLINFO) == 28 && sizeof(SCROLLBARINFO) == 60);

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);
BOOL GetScrollBarInfo(HWND hwnd, LONG object, SCROLLBARINFO* info);

}  // namespace win
