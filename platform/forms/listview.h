#pragma once
// Messages, styles and structures of the platform's list-view ("SysListView32"), header ("SysHeader32") and
// tree-view ("SysTreeView32") window classes under the platform's numbers, for code that talks to such windows.
// The class library has no controls of these classes; windows of other components provide them.
#include "platform/win/winuser.h"

namespace forms {

// ---- List view ------------------------------------------------------------------------------------------------------
constexpr win::UINT LVM_FIRST = 0x1000, LVM_GETBKCOLOR = 0x1000, LVM_SETBKCOLOR = 0x1001, LVM_GETITEMRECT = 0x100E,
                    LVM_ARRANGE = 0x1016, LVM_SCROLL = 0x1014, LVM_GETHEADER = 0x101F, LVM_GETTEXTCOLOR = 0x1023,
                    LVM_SETTEXTCOLOR = 0x1024, LVM_GETTEXTBKCOLOR = 0x1025, LVM_SETTEXTBKCOLOR = 0x1026,
                    LVM_INSERTITEMA = 0x1007, LVM_GETVIEW = 0x108F, LVM_ISGROUPVIEWENABLED = 0x10AF;
constexpr win::DWORD LV_VIEW_ICON = 0, LV_VIEW_DETAILS = 1, LV_VIEW_SMALLICON = 2, LV_VIEW_LIST = 3, LV_VIEW_TILE = 4;
constexpr int LVIR_BOUNDS = 0;

// ---- Header -----------------------------------------------------------------------------------------------------------
constexpr win::DWORD HDS_DRAGDROP = 0x40;
constexpr win::UINT HDM_FIRST = 0x1200, HDM_GETITEMCOUNT = 0x1200, HDM_HITTEST = 0x1206, HDM_GETITEMRECT = 0x1207,
                    HDM_ORDERTOINDEX = 0x120F, HDM_GETORDERARRAY = 0x1211, HDM_GETITEMW = 0x120B;
constexpr win::UINT HDI_WIDTH = 0x1, HDI_TEXT = 0x2, HDI_FORMAT = 0x4, HDI_LPARAM = 0x8, HDI_BITMAP = 0x10,
                    HDI_IMAGE = 0x20, HDI_ORDER = 0x80;
constexpr int HDF_LEFT = 0, HDF_RIGHT = 1, HDF_CENTER = 2, HDF_SORTDOWN = 0x200, HDF_SORTUP = 0x400, HDF_IMAGE = 0x800,
              HDF_OWNERDRAW = 0x8000;
constexpr win::UINT HHT_NOWHERE = 0x1, HHT_ONHEADER = 0x2, HHT_ONDIVIDER = 0x4, HHT_ONDIVOPEN = 0x8;
struct HDITEMW {
  win::UINT mask = 0;
  int cxy = 0;
  win::WCHAR* pszText = nullptr;
  win::HBITMAP hbm = nullptr;
  int cchTextMax = 0;
  int fmt = 0;
  win::LPARAM lParam = 0;
  int iImage = -1;
  int iOrder = 0;
};
struct HDHITTESTINFO {
  win::POINT pt{};
  win::UINT flags = 0;
  int iItem = -1;
};

// ---- Tree view --------------------------------------------------------------------------------------------------------
constexpr win::UINT TVM_SETBKCOLOR = 0x111D, TVM_SETTEXTCOLOR = 0x111E, TVM_GETBKCOLOR = 0x111F,
                    TVM_GETTEXTCOLOR = 0x1120;

}  // namespace forms
