#pragma once
// Shared internals of the standard look: per-window state, the frame layout, modal loops and the pieces the
// non-client code, menus, scroll bars and dialogs use from each other. Only platform/win includes this header.
#include <functional>

#include "platform/gdi/font_engine.h"
#include "platform/rtl/charcase.h"
#include "platform/win/dialog.h"
#include "platform/win/internal.h"
#include "platform/win/menu.h"
#include "platform/win/nonclient.h"
#include "platform/win/scrollbar.h"

namespace win::detail {

struct ScrollData {
  int min = 0, max = 100, page = 0, pos = 0, trackPos = 0;
  UINT disabled = 0;    // ESB_DISABLE_* arrows
  int pressedPart = 0;  // part shown pressed while tracked (ScrollPart), 0 = none
};

struct DialogData {
  DLGPROC proc = nullptr;
  INT_PTR result = 0;
  bool ended = false;
  bool modal = false;
  HFONT font = nullptr;
  bool ownsFont = false;
  HWND savedFocus = nullptr;
  int defId = 0;  // DM_SETDEFID; 0 = none set
  ~DialogData();
};

struct LookState {
  bool active = false;          // the last WM_NCACTIVATE state
  LRESULT pressed = HTNOWHERE;  // caption button being tracked
  bool pressedDown = false;     // ... and shown pressed (the mouse is over it)
  HMENU sysMenu = nullptr;
  HICON bigIcon = nullptr, smallIcon = nullptr;
  ScrollData bars[3];        // SB_HORZ, SB_VERT, SB_CTL
  int menuBarSelected = -1;  // item of the menu bar shown selected while a menu loop runs
  std::unique_ptr<DialogData> dialog;
  // The built-in Button and Static controls.
  UINT ctlState = 0;  // BST_PUSHED, BST_FOCUS
  HFONT ctlFont = nullptr;
  HICON ctlIcon = nullptr;
  HBITMAP ctlBitmap = nullptr;  // the picture of an SS_BITMAP static; owned by the caller
  ~LookState();
};

// The window's look state, made on first use; nullptr for a window that is gone.
LookState* LookOf(HWND hwnd);

// The non-client parts in window coordinates (origin at the window's top-left).
struct FrameLayout {
  RECT window{}, client{}, edge{};  // edge: the client area with its scroll bars, inside the client edge
  int border = 0;
  RECT caption{};  // empty without a caption
  RECT menuBar{};  // empty without a menu bar
  RECT vscroll{}, hscroll{}, sizeBox{};
  RECT icon{};  // the system-menu icon
  RECT close{}, max{}, min{}, help{};
};
FrameLayout LayoutOf(HWND hwnd);
RECT ToScreen(HWND hwnd, RECT windowRect);  // window coordinates -> screen

// Repaints the frame now, through WM_NCPAINT.
void RedrawFrame(HWND hwnd);

// A modal loop over the thread's messages. The step sees each message first: Handled swallows it, Dispatch
// translates and dispatches it, Stop ends the loop (the message is swallowed). Returns false when WM_QUIT ended it
// (the quit is posted again for the outer loop) or the window died. `idle` runs whenever the queue has run dry,
// before the loop waits (WM_ENTERIDLE).
enum class Step { Handled, Dispatch, Stop };
bool RunModalLoop(HWND alive, const std::function<Step(MSG&)>& step, const std::function<void()>& idle = nullptr);
bool IsMouseMessage(UINT m);
bool IsKeyMessage(UINT m);

// Move and size loops (SC_MOVE, SC_SIZE with a WMSZ_ edge in the low bits, or from the keyboard).
void MoveSizeLoop(HWND hwnd, WPARAM command, LPARAM pointLp);

// Menus.
HMENU SystemMenuOf(HWND hwnd);  // the window's system menu, with states from the window
void PaintMenuBar(HWND hwnd, HDC dc, const RECT& bar);
int MenuBarItemAt(HWND hwnd, POINT screen);
bool HasMenuBar(const Window& w);
int MenuBarLines(HWND hwnd, HMENU menu, int width);  // lines the bar's items wrap into at that width  // -1 when none
bool IsMenuHandle(HMENU menu);
// Runs a menu loop on the window's menu bar: from a click (item under the point) or the keyboard
// (key = 0 selects the first item, a character picks the item by mnemonic).
void TrackMenuBar(HWND hwnd, POINT screen, bool keyboard, WCHAR key);
void ShowSystemMenu(HWND hwnd, POINT screen, bool keyboard);
LRESULT PopupMenuProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void DestroyMenuTree(HMENU menu);

// Scroll bars.
void PaintScrollBar(HWND hwnd, HDC dc, int bar, const RECT& r, bool vertical);
void TrackScrollBar(HWND hwnd, int bar, POINT screen);
LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Dialogs and their built-in controls.
LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// a * b / c rounded to nearest, in 64 bits.
inline int Scale(int a, int b, int c) {
  if (!c) return 0;
  long long p = static_cast<long long>(a) * b;
  return static_cast<int>((p + (p >= 0 ? c / 2 : -c / 2)) / c);
}

// Shared drawing helpers.
// WM_PAINT of the built-in controls and menus: paint(dc, client rectangle) between BeginPaint and EndPaint. They
// paint their whole client area, background included, and answer WM_ERASEBKGND with 1.
template <class F>
LRESULT PaintClient(HWND hwnd, F&& paint) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  paint(dc, rc);
  EndPaint(hwnd, &ps);
  return 0;
}
HFONT SystemFontHandle(fonts::SystemFontKind kind);
void DrawLabel(HDC dc, const std::u16string& text, RECT r, UINT format);  // DrawTextW of a whole string
WCHAR MnemonicOf(const std::u16string& text);                             // upper-cased mnemonic character, 0 when none
using rtl::UpperChar;  // every letter of the scripts the console shows

}  // namespace win::detail
