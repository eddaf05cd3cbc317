#pragma once
// The platform's text-input window classes: "Edit", "RichEdit20W", "ListBox", "ComboBox" with its "ComboLBox"
// list, and "msctls_updown32". Their styles, messages and notifications carry the platform's numbers; the class
// library wraps them (edits.h, lists.h, spin.h), and the skin handlers send them the same messages.
#include "platform/forms/nmhdr.h"
#include "platform/rtl/wintypes.h"
#include "platform/win/winuser.h"

namespace forms {

// ---- Edit -------------------------------------------------------------------------------------------------------
constexpr win::DWORD ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_UPPERCASE = 0x8,
                     ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80,
                     ES_NOHIDESEL = 0x100, ES_OEMCONVERT = 0x400, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000,
                     ES_NUMBER = 0x2000;
constexpr win::UINT EM_GETSEL = 0xB0, EM_SETSEL = 0xB1, EM_GETRECT = 0xB2, EM_SETRECT = 0xB3, EM_SETRECTNP = 0xB4,
                    EM_SCROLL = 0xB5, EM_LINESCROLL = 0xB6, EM_SCROLLCARET = 0xB7, EM_GETMODIFY = 0xB8,
                    EM_SETMODIFY = 0xB9, EM_GETLINECOUNT = 0xBA, EM_LINEINDEX = 0xBB, EM_LINELENGTH = 0xC1,
                    EM_REPLACESEL = 0xC2, EM_GETLINE = 0xC4, EM_LIMITTEXT = 0xC5, EM_SETLIMITTEXT = 0xC5,
                    EM_CANUNDO = 0xC6, EM_UNDO = 0xC7, EM_LINEFROMCHAR = 0xC9, EM_SETPASSWORDCHAR = 0xCC,
                    EM_EMPTYUNDOBUFFER = 0xCD, EM_GETFIRSTVISIBLELINE = 0xCE, EM_SETREADONLY = 0xCF,
                    EM_GETPASSWORDCHAR = 0xD2, EM_SETMARGINS = 0xD3, EM_GETMARGINS = 0xD4, EM_GETLIMITTEXT = 0xD5,
                    EM_POSFROMCHAR = 0xD6, EM_CHARFROMPOS = 0xD7, EM_SETCUEBANNER = 0x1501, EM_GETCUEBANNER = 0x1502;
// The rich edit's own messages the class library and the skin handlers use.
constexpr win::UINT EM_EXGETSEL = 0x434, EM_EXLIMITTEXT = 0x435, EM_EXSETSEL = 0x437, EM_SETBKGNDCOLOR = 0x443,
                    EM_SETEVENTMASK = 0x445, EM_GETEVENTMASK = 0x43B;
struct CHARRANGE {
  win::LONG cpMin = 0, cpMax = 0;
};
// EM_FORMATRANGE (WParam non-zero: draw, zero: measure only; LParam nil: release the formatting data): the text of
// chrg (cpMax -1: to the end) laid out in rc, whose sizes are twips of hdcTarget, and drawn into hdc from rc's top
// left in the edit's font and text colour over the DC's background. The result is the first character that did
// not fit in rc.
constexpr win::UINT EM_FORMATRANGE = 0x439;
struct FORMATRANGE {
  win::HDC hdc = nullptr, hdcTarget = nullptr;
  win::RECT rc{}, rcPage{};
  CHARRANGE chrg;
};
constexpr win::WPARAM EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2, EC_USEFONTINFO = 0xFFFF;
constexpr win::WORD EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300, EN_UPDATE = 0x400,
                    EN_ERRSPACE = 0x500, EN_MAXTEXT = 0x501, EN_HSCROLL = 0x601, EN_VSCROLL = 0x602;
constexpr win::UINT WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134, WM_CTLCOLORSTATIC = 0x0138;
constexpr win::UINT WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304;

// ---- List box ---------------------------------------------------------------------------------------------------
constexpr win::DWORD LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_NOREDRAW = 0x4, LBS_MULTIPLESEL = 0x8,
                     LBS_OWNERDRAWFIXED = 0x10, LBS_OWNERDRAWVARIABLE = 0x20, LBS_HASSTRINGS = 0x40,
                     LBS_USETABSTOPS = 0x80, LBS_NOINTEGRALHEIGHT = 0x100, LBS_MULTICOLUMN = 0x200,
                     LBS_WANTKEYBOARDINPUT = 0x400, LBS_EXTENDEDSEL = 0x800, LBS_DISABLENOSCROLL = 0x1000,
                     LBS_NODATA = 0x2000, LBS_NOSEL = 0x4000, LBS_COMBOBOX = 0x8000;
constexpr win::UINT LB_ADDSTRING = 0x180, LB_INSERTSTRING = 0x181, LB_DELETESTRING = 0x182, LB_SELITEMRANGEEX = 0x183,
                    LB_RESETCONTENT = 0x184, LB_SETSEL = 0x185, LB_SETCURSEL = 0x186, LB_GETSEL = 0x187,
                    LB_GETCURSEL = 0x188, LB_GETTEXT = 0x189, LB_GETTEXTLEN = 0x18A, LB_GETCOUNT = 0x18B,
                    LB_SELECTSTRING = 0x18C, LB_GETTOPINDEX = 0x18E, LB_FINDSTRING = 0x18F, LB_GETSELCOUNT = 0x190,
                    LB_GETSELITEMS = 0x191, LB_SETCOLUMNWIDTH = 0x195, LB_SETTOPINDEX = 0x197, LB_GETITEMRECT = 0x198,
                    LB_GETITEMDATA = 0x199, LB_SETITEMDATA = 0x19A, LB_SELITEMRANGE = 0x19B, LB_SETANCHORINDEX = 0x19C,
                    LB_GETANCHORINDEX = 0x19D, LB_SETCARETINDEX = 0x19E, LB_GETCARETINDEX = 0x19F,
                    LB_SETITEMHEIGHT = 0x1A0, LB_GETITEMHEIGHT = 0x1A1, LB_FINDSTRINGEXACT = 0x1A2,
                    LB_ITEMFROMPOINT = 0x1A9;
constexpr win::LRESULT LB_OKAY = 0, LB_ERR = -1;
// A combo box tells its list when the drop-down starts and stops tracking the mouse.
constexpr win::UINT LBCB_STARTTRACK = 0x1AE, LBCB_ENDTRACK = 0x1AF;
constexpr win::WORD LBN_ERRSPACE = static_cast<win::WORD>(-2), LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3,
                    LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;
constexpr win::UINT ODT_LISTBOX = 2, ODT_COMBOBOX = 3;
constexpr win::UINT ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8, ODS_FOCUS = 0x10,
                    ODS_DEFAULT = 0x20, ODS_COMBOBOXEDIT = 0x1000;
constexpr win::UINT ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4;

// ---- Combo box --------------------------------------------------------------------------------------------------
constexpr win::DWORD CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_OWNERDRAWFIXED = 0x10,
                     CBS_OWNERDRAWVARIABLE = 0x20, CBS_AUTOHSCROLL = 0x40, CBS_OEMCONVERT = 0x80, CBS_SORT = 0x100,
                     CBS_HASSTRINGS = 0x200, CBS_NOINTEGRALHEIGHT = 0x400, CBS_DISABLENOSCROLL = 0x800,
                     CBS_UPPERCASE = 0x2000, CBS_LOWERCASE = 0x4000;
constexpr win::UINT CB_GETEDITSEL = 0x140, CB_LIMITTEXT = 0x141, CB_SETEDITSEL = 0x142, CB_ADDSTRING = 0x143,
                    CB_DELETESTRING = 0x144, CB_GETCOUNT = 0x146, CB_GETCURSEL = 0x147, CB_GETLBTEXT = 0x148,
                    CB_GETLBTEXTLEN = 0x149, CB_INSERTSTRING = 0x14A, CB_RESETCONTENT = 0x14B, CB_FINDSTRING = 0x14C,
                    CB_SELECTSTRING = 0x14D, CB_SETCURSEL = 0x14E, CB_SHOWDROPDOWN = 0x14F, CB_GETITEMDATA = 0x150,
                    CB_SETITEMDATA = 0x151, CB_GETDROPPEDCONTROLRECT = 0x152, CB_SETITEMHEIGHT = 0x153,
                    CB_GETITEMHEIGHT = 0x154, CB_GETDROPPEDSTATE = 0x157, CB_FINDSTRINGEXACT = 0x158,
                    CB_GETTOPINDEX = 0x15B, CB_SETTOPINDEX = 0x15C, CB_GETDROPPEDWIDTH = 0x15F,
                    CB_SETDROPPEDWIDTH = 0x160, CB_SETMINVISIBLE = 0x1701, CB_GETMINVISIBLE = 0x1702;
constexpr win::LRESULT CB_OKAY = 0, CB_ERR = -1;
constexpr win::WORD CBN_ERRSPACE = static_cast<win::WORD>(-1), CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3,
                    CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5, CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8,
                    CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;
// The id of the combo box's edit child, and of its list.
constexpr int kComboEditId = 1001, kComboListId = 1000;
struct COMBOBOXINFO {
  win::DWORD cbSize = sizeof(COMBOBOXINFO);
  win::RECT rcItem{}, rcButton{};
  win::DWORD stateButton = 0;
  win::HWND hwndCombo = nullptr, hwndItem = nullptr, hwndList = nullptr;
};
// The parts of a combo box: the edit (or the box itself for a drop-down list) and the list window.
win::BOOL GetComboBoxInfo(win::HWND combo, COMBOBOXINFO* info);

// ---- Up-down ----------------------------------------------------------------------------------------------------
constexpr win::DWORD UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4, UDS_ALIGNLEFT = 0x8,
                     UDS_AUTOBUDDY = 0x10, UDS_ARROWKEYS = 0x20, UDS_HORZ = 0x40, UDS_NOTHOUSANDS = 0x80,
                     UDS_HOTTRACK = 0x100;
constexpr win::UINT UDM_SETRANGE = 0x465, UDM_GETRANGE = 0x466, UDM_SETPOS = 0x467, UDM_GETPOS = 0x468,
                    UDM_SETBUDDY = 0x469, UDM_GETBUDDY = 0x46A, UDM_SETACCEL = 0x46B, UDM_GETACCEL = 0x46C,
                    UDM_SETBASE = 0x46D, UDM_GETBASE = 0x46E, UDM_SETRANGE32 = 0x46F, UDM_GETRANGE32 = 0x470,
                    UDM_SETPOS32 = 0x471, UDM_GETPOS32 = 0x472;
constexpr win::UINT UDN_DELTAPOS = static_cast<win::UINT>(-722);
struct NMUPDOWN {
  win::NMHDR hdr;
  int iPos = 0;
  int iDelta = 0;
};

}  // namespace forms
