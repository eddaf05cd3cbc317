#pragma once
// The platform's common-control window classes for tabs, status bars and track bars: "SysTabControl32",
// "msctls_statusbar32" and "msctls_trackbar32", with their styles, messages, notifications and structures under
// the platform's numbers. The class library wraps them (comctrls.h); the skin handlers send them the same
// messages. The tab geometry is a pure function so it can be checked apart from any window.
#include <vector>

#include "platform/forms/nmhdr.h"
#include "platform/rtl/types.h"
#include "platform/rtl/wintypes.h"
#include "platform/win/dialog.h"
#include "platform/win/winuser.h"

namespace forms {

using rtl::Char;
using rtl::String;

constexpr win::DWORD CCS_TOP = 0x1, CCS_NOMOVEY = 0x2, CCS_BOTTOM = 0x3, CCS_NORESIZE = 0x4, CCS_NOPARENTALIGN = 0x8,
                     CCS_NODIVIDER = 0x40;
constexpr win::UINT CCM_SETBKCOLOR = 0x2001;

// ---- Tab control ------------------------------------------------------------------------------------------------
constexpr win::DWORD TCS_SCROLLOPPOSITE = 0x1, TCS_BOTTOM = 0x2, TCS_RIGHT = 0x2, TCS_MULTISELECT = 0x4,
                     TCS_FLATBUTTONS = 0x8, TCS_FORCEICONLEFT = 0x10, TCS_FORCELABELLEFT = 0x20, TCS_HOTTRACK = 0x40,
                     TCS_VERTICAL = 0x80, TCS_TABS = 0x0, TCS_BUTTONS = 0x100, TCS_SINGLELINE = 0x0,
                     TCS_MULTILINE = 0x200, TCS_RIGHTJUSTIFY = 0x0, TCS_FIXEDWIDTH = 0x400, TCS_RAGGEDRIGHT = 0x800,
                     TCS_FOCUSONBUTTONDOWN = 0x1000, TCS_OWNERDRAWFIXED = 0x2000, TCS_TOOLTIPS = 0x4000,
                     TCS_FOCUSNEVER = 0x8000;
constexpr win::UINT TCM_FIRST = 0x1300, TCM_GETIMAGELIST = 0x1302, TCM_SETIMAGELIST = 0x1303, TCM_GETITEMCOUNT = 0x1304,
                    TCM_DELETEITEM = 0x1308, TCM_DELETEALLITEMS = 0x1309, TCM_GETITEMRECT = 0x130A,
                    TCM_GETCURSEL = 0x130B, TCM_SETCURSEL = 0x130C, TCM_HITTEST = 0x130D, TCM_SETITEMEXTRA = 0x130E,
                    TCM_ADJUSTRECT = 0x1328, TCM_SETITEMSIZE = 0x1329, TCM_REMOVEIMAGE = 0x132A,
                    TCM_SETPADDING = 0x132B, TCM_GETROWCOUNT = 0x132C, TCM_GETCURFOCUS = 0x132F,
                    TCM_SETCURFOCUS = 0x1330, TCM_SETMINTABWIDTH = 0x1331, TCM_DESELECTALL = 0x1332,
                    TCM_HIGHLIGHTITEM = 0x1333, TCM_GETITEMW = 0x133C, TCM_SETITEMW = 0x133D, TCM_INSERTITEMW = 0x133E;
// This platform's own: wParam pixels an owner keeps free before the scroll arrows for a button of its own while the
// row scrolls. The row's view ends there: the last tab scrolls wholly into view before it, and no tab is painted or
// hit past it.
constexpr win::UINT TCM_SETROWENDROOM = 0x1390;
// This platform's own: fills the TCROWINFO at lParam with what the single row shows now.
constexpr win::UINT TCM_GETROWINFO = 0x1391;
struct TCROWINFO {
  bool scrolls = false;        // the row does not fit and scrolls
  int end = 0;                 // where its view ends in client coordinates: before the owner's room and the arrows
                               // while it scrolls, the client width otherwise
  win::HWND arrows = nullptr;  // the up-down that scrolls it, while it has one (made at the first overflow)
};
constexpr win::UINT TCN_KEYDOWN = static_cast<win::UINT>(-550), TCN_SELCHANGE = static_cast<win::UINT>(-551),
                    TCN_SELCHANGING = static_cast<win::UINT>(-552);
constexpr win::UINT TCIF_TEXT = 0x1, TCIF_IMAGE = 0x2, TCIF_RTLREADING = 0x4, TCIF_PARAM = 0x8, TCIF_STATE = 0x10;
constexpr win::UINT ODT_TAB = 101;
constexpr win::UINT TCHT_NOWHERE = 0x1, TCHT_ONITEMICON = 0x2, TCHT_ONITEMLABEL = 0x4, TCHT_ONITEM = 0x6;
struct TCITEMW {
  win::UINT mask = 0;
  win::DWORD dwState = 0, dwStateMask = 0;
  win::WCHAR* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = -1;
  win::LPARAM lParam = 0;
};
struct TCHITTESTINFO {
  win::POINT pt;
  win::UINT flags = 0;
};

// Where the tabs of a tab control go, given each tab's natural length. Rows are numbered from the one touching
// the page; with several rows the row holding the selection moves next to the page and rows are stretched to
// the full length (unless ragged). A single row that does not fit scrolls from `first` and shows the arrows.
// Tabs are laid out along the top and turned for the other sides: `bottom` mirrors them (or puts vertical tabs
// on the right), `vertical` stacks them down the left side, always in rows.
struct TabLayoutInput {
  std::vector<int> widths;  // natural widths (text, icon and padding)
  int client_width = 0, client_height = 0;
  int tab_height = 0;
  int selected = -1, first = 0;
  int end_room = 0;  // kept free before the arrows while they show (TCM_SETROWENDROOM)
  bool multiline = false, bottom = false, ragged = false, vertical = false;
  bool no_arrows = false;  // its owner took the arrows away: the row scrolls to the selection only, the view to its end
};
struct TabLayout {
  std::vector<win::RECT> tabs;  // empty for tabs a single row does not show whole: scrolled out or past its view
  int rows = 1;
  bool arrows = false;                    // single row that does not fit
  win::RECT arrow_left{}, arrow_right{};  // empty with `no_arrows`
  int row_end = 0;     // with the arrows: where the row's view ends, the owner's room and the arrows beyond it
  win::RECT strip{};   // the band holding the tabs
  win::RECT frame{};   // the page's raised frame
  int last_first = 0;  // the largest useful `first` (the last tabs fill the row)
};
TabLayout LayoutTabs(const TabLayoutInput& in);
// The page area inside a frame (TCM_ADJUSTRECT with FALSE), and the reverse.
constexpr int kTabFrameInset = 4;

// ---- Status bar -------------------------------------------------------------------------------------------------
constexpr win::DWORD SBARS_SIZEGRIP = 0x100, SBARS_TOOLTIPS = 0x800;
constexpr win::UINT SB_SETTEXTW = 0x40B, SB_GETTEXTW = 0x40D, SB_GETTEXTLENGTHW = 0x40C, SB_SETPARTS = 0x404,
                    SB_GETPARTS = 0x406, SB_GETBORDERS = 0x407, SB_SETMINHEIGHT = 0x408, SB_SIMPLE = 0x409,
                    SB_GETRECT = 0x40A, SB_ISSIMPLE = 0x40E, SB_SETICON = 0x40F, SB_GETICON = 0x414,
                    SB_SETBKCOLOR = CCM_SETBKCOLOR;
constexpr win::UINT SB_SETTEXT = SB_SETTEXTW, SB_GETTEXT = SB_GETTEXTW, SB_GETTEXTLENGTH = SB_GETTEXTLENGTHW;
constexpr win::UINT SBT_OWNERDRAW = 0x1000, SBT_NOBORDERS = 0x100, SBT_POPOUT = 0x200, SBT_RTLREADING = 0x400,
                    SBT_NOTABPARSING = 0x800;
constexpr int SB_SIMPLEID = 0xFF;
constexpr int kStatusMaxParts = 256;

// ---- Track bar --------------------------------------------------------------------------------------------------
constexpr win::DWORD TBS_AUTOTICKS = 0x1, TBS_VERT = 0x2, TBS_HORZ = 0x0, TBS_TOP = 0x4, TBS_BOTTOM = 0x0,
                     TBS_LEFT = 0x4, TBS_RIGHT = 0x0, TBS_BOTH = 0x8, TBS_NOTICKS = 0x10, TBS_ENABLESELRANGE = 0x20,
                     TBS_FIXEDLENGTH = 0x40, TBS_NOTHUMB = 0x80;
constexpr win::UINT TBM_GETPOS = 0x400, TBM_GETRANGEMIN = 0x401, TBM_GETRANGEMAX = 0x402, TBM_GETTIC = 0x403,
                    TBM_SETTIC = 0x404, TBM_SETPOS = 0x405, TBM_SETRANGE = 0x406, TBM_SETRANGEMIN = 0x407,
                    TBM_SETRANGEMAX = 0x408, TBM_CLEARTICS = 0x409, TBM_SETSEL = 0x40A, TBM_SETSELSTART = 0x40B,
                    TBM_SETSELEND = 0x40C, TBM_GETTICPOS = 0x40F, TBM_GETNUMTICS = 0x410, TBM_GETSELSTART = 0x411,
                    TBM_GETSELEND = 0x412, TBM_CLEARSEL = 0x413, TBM_SETTICFREQ = 0x414, TBM_SETPAGESIZE = 0x415,
                    TBM_GETPAGESIZE = 0x416, TBM_SETLINESIZE = 0x417, TBM_GETLINESIZE = 0x418, TBM_GETTHUMBRECT = 0x419,
                    TBM_GETCHANNELRECT = 0x41A, TBM_SETTHUMBLENGTH = 0x41B, TBM_GETTHUMBLENGTH = 0x41C;
constexpr win::WORD TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
                    TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;

}  // namespace forms
