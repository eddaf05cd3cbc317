#pragma once
// The dialog manager of the standard look: "#32770" dialogs from in-memory templates, modal and modeless,
// keyboard navigation, the built-in "Button" and "Static" controls the message box uses, and message boxes,
// with the platform's names and numbers.
#include <functional>
#include <string>

#include "platform/win/winuser.h"

namespace win {

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_NEXTDLGCTL = 0x0028, WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLORBTN = 0x0135, WM_CTLCOLORSTATIC = 0x0138,
               WM_CHANGEUISTATE = 0x0127, WM_UPDATEUISTATE = 0x0128, WM_QUERYUISTATE = 0x0129;
constexpr UINT DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1, DM_REPOSITION = WM_USER + 2;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr DWORD DS_ABSALIGN = 0x1, DS_SYSMODAL = 0x2, DS_LOCALEDIT = 0x20, DS_SETFONT = 0x40, DS_NOIDLEMSG = 0x100,
                DS_SETFOREGROUND = 0x200, DS_3DLOOK = 0x4, DS_FIXEDSYS = 0x8, DS_NOFAILCREATE = 0x10,
                DS_CONTROL = 0x400, DS_CENTER = 0x800, DS_CENTERMOUSE = 0x1000, DS_CONTEXTHELP = 0x2000,
                DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;
constexpr int DWLP_MSGRESULT = 0, DWLP_DLGPROC = 8, DWLP_USER = 16;
constexpr int DLGWINDOWEXTRA = 30;
constexpr LRESULT DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4, DLGC_WANTMESSAGE = 0x4,
                  DLGC_HASSETSEL = 0x8, DLGC_DEFPUSHBUTTON = 0x10, DLGC_UNDEFPUSHBUTTON = 0x20, DLGC_RADIOBUTTON = 0x40,
                  DLGC_WANTCHARS = 0x80, DLGC_STATIC = 0x100, DLGC_BUTTON = 0x2000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDCLOSE = 8,
              IDHELP = 9, IDTRYAGAIN = 10, IDCONTINUE = 11, IDTIMEOUT = 32000;

// The built-in controls.
constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
                BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7, BS_AUTORADIOBUTTON = 0x9,
                BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF, BS_LEFTTEXT = 0x20, BS_MULTILINE = 0x2000;
constexpr UINT BM_GETCHECK = 0xF0, BM_SETCHECK = 0xF1, BM_GETSTATE = 0xF2, BM_SETSTATE = 0xF3, BM_SETSTYLE = 0xF4,
               BM_CLICK = 0xF5;
constexpr WORD BN_CLICKED = 0;
constexpr LRESULT BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 0x4, BST_FOCUS = 0x8;
constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3, SS_BITMAP = 0xE, SS_TYPEMASK = 0x1F,
                SS_NOPREFIX = 0x80, SS_NOTIFY = 0x100;
constexpr UINT STM_SETICON = 0x170, STM_GETICON = 0x171, STM_SETIMAGE = 0x172, STM_GETIMAGE = 0x173;

// The classic look of check boxes, radio buttons and group boxes, shared by the "Button" class and the class
// library's buttons. The DC holds the font and text colour; the caller has filled the background.
struct CheckButtonLook {
  bool radio = false;
  LRESULT check = BST_UNCHECKED;  // BST_CHECKED, BST_INDETERMINATE
  bool pushed = false, focused = false, enabled = true;
  bool leftText = false;  // the box on the right (BS_LEFTTEXT)
  bool wordWrap = false;
};
void DrawCheckButton(HDC dc, RECT rc, const std::u16string& text, const CheckButtonLook& look);
// The etched frame with the caption at its top left, on `back`.
void DrawGroupBox(HDC dc, RECT rc, const std::u16string& text, HBRUSH back, bool enabled);
// DrawText of a whole caption, grey and etched (highlight below-right) when disabled.
void DrawControlText(HDC dc, const std::u16string& text, RECT r, UINT format, bool enabled);

// Message box styles and the parameters of MessageBoxIndirectW (MB_OK and the icon kinds are in winuser.h).
constexpr UINT MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
               MB_CANCELTRYCONTINUE = 0x6, MB_TYPEMASK = 0xF, MB_ICONERROR = MB_ICONHAND, MB_ICONSTOP = MB_ICONHAND,
               MB_ICONWARNING = MB_ICONEXCLAMATION, MB_ICONINFORMATION = MB_ICONASTERISK, MB_USERICON = 0x80,
               MB_ICONMASK = 0xF0, MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
               MB_DEFBUTTON4 = 0x300, MB_DEFMASK = 0xF00, MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000,
               MB_TASKMODAL = 0x2000, MB_HELP = 0x4000, MB_SETFOREGROUND = 0x10000, MB_TOPMOST = 0x40000,
               MB_RIGHT = 0x80000, MB_RTLREADING = 0x100000;

#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style = 0, dwExtendedStyle = 0;
  WORD cdit = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
};
struct DLGITEMTEMPLATE {
  DWORD style = 0, dwExtendedStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
};
#pragma pack(pop)

// What a message box's Help button tells its callback.
constexpr int HELPINFO_WINDOW = 1, HELPINFO_MENUITEM = 2;
struct HELPINFO {
  UINT cbSize = sizeof(HELPINFO);
  int iContextType = HELPINFO_WINDOW;
  int iCtrlId = 0;
  HANDLE hItemHandle = nullptr;
  DWORD_PTR dwContextId = 0;
  POINT MousePos{};
};
using MSGBOXCALLBACK = void (*)(HELPINFO* info);

struct MSGBOXPARAMSW {
  UINT cbSize = sizeof(MSGBOXPARAMSW);
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  LPCWSTR lpszText = nullptr, lpszCaption = nullptr;
  DWORD dwStyle = 0;
  LPCWSTR lpszIcon = nullptr;  // MB_USERICON: a system icon id (IDI_*)
  DWORD_PTR dwContextHelpId = 0;
  MSGBOXCALLBACK lpfnMsgBoxCallback = nullptr;  // called by the Help button with dwContextHelpId
  DWORD dwLanguageId = 0;
};

// Dialogs. Templates are DLGTEMPLATE or DLGTEMPLATEEX (signature 0xFFFF, version 1) followed by their arrays.
HWND CreateDialogIndirectParamW(HINSTANCE inst, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM init);
INT_PTR DialogBoxIndirectParamW(HINSTANCE inst, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM init);
BOOL EndDialog(HWND dlg, INT_PTR result);
LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
BOOL IsDialogMessageW(HWND dlg, MSG* msg);
BOOL SetDlgItemTextW(HWND dlg, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dlg, int id, LPWSTR buf, int max);
LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp);
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
BOOL MapDialogRect(HWND dlg, RECT* rc);
LONG GetDialogBaseUnits();

// Message boxes.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
int MessageBoxIndirectW(const MSGBOXPARAMSW* params);
// The window width at which a box of this style shows its caption whole: the caption text in the caption font
// with a margin on either side, the room of the small icon and of the caption buttons, and the frame; at most two
// thirds of the screen's width (a longer caption ends in an ellipsis). Message boxes are at least this wide.
int MessageBoxCaptionWidth(const std::u16string& caption, DWORD style, DWORD exStyle);

// Test hook: sees every message box before it is shown; a non-zero answer is returned at once without a box
// (0 shows the box). nullptr removes the hook.
struct MessageBoxRequest {
  HWND owner = nullptr;
  std::u16string text, caption;
  UINT style = 0;
};
void SetMessageBoxHook(std::function<int(const MessageBoxRequest&)> hook);

}  // namespace win
