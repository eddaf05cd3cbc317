// The "ComboBox" window class: an "Edit" child (drop-down and simple styles) or a painted selection field
// (drop-down list style), a button, and the items in a "ComboLBox" list that drops down in a popup window (or sits
// below the edit in the simple style). While dropped, the combo box holds the mouse capture: a press in the list
// picks, a press outside closes. Keys: F4 and Alt+Up/Down toggle, arrows move the selection, Enter takes and Esc
// abandons a dropped choice, letters search a drop-down list.
#include <map>
#include <memory>

#include "platform/forms/paintmsg.h"
#include "platform/forms/stdctl_internal.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/dialog.h"
#include "platform/win/menu.h"

namespace forms {

using rtl::Char;
using rtl::String;
using namespace win;

namespace {

struct ComboWnd {
  HWND hwnd = nullptr, edit = nullptr, list = nullptr;
  WNDPROC editProc = nullptr;
  HFONT font = nullptr;
  int itemHeight = 0;  // 0: from the font
  int minVisible = 8;  // items the dropped list shows
  bool dropped = false, focused = false, pressed = false;
  bool openingClick = false;   // the button press that dropped the list is still held
  bool pressedInList = false;  // a press in the dropped list whose release is still to come
  bool settingText = false;    // the edit's text changes by code: no CBN_EDITCHANGE
  bool showingItem = false;    // the edit's text becomes the selected item's: the list keeps its selection
  int selBeforeDrop = -1;      // to go back to when a dropped list is abandoned
  int shown = -1;              // the item the text shows (the list may point at another while dropped)
  String search;
  DWORD searchTime = 0;

  DWORD Style() const { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
  DWORD Kind() const { return Style() & 3; }
  bool Simple() const { return Kind() == CBS_SIMPLE; }
  bool DropList() const { return Kind() == CBS_DROPDOWNLIST; }
  bool OwnerDraw() const { return (Style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
  LRESULT L(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return SendMessageW(list, msg, wp, lp); }
  int Cur() const { return static_cast<int>(L(LB_GETCURSEL)); }
  int Count() const { return static_cast<int>(L(LB_GETCOUNT)); }
};

void Notify(ComboWnd& c, WORD code) {
  if (HWND parent = GetParent(c.hwnd))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(c.hwnd)), code),
                 reinterpret_cast<LPARAM>(c.hwnd));
}

String ItemText(const ComboWnd& c, int i) {
  const auto len = c.L(LB_GETTEXTLEN, static_cast<WPARAM>(i));
  if (len < 0) return {};
  String s(static_cast<std::size_t>(len) + 1, u'\0');
  s.resize(static_cast<std::size_t>(
      std::max<LRESULT>(c.L(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data())), 0)));
  return s;
}

int FieldHeight(ComboWnd& c) {
  if (c.itemHeight > 0) return c.itemHeight;
  return static_cast<int>(c.L(LB_GETITEMHEIGHT));
}

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// The selection field (or edit) inside the sunken edge, and the button at the right.
RECT FieldRect(const ComboWnd& c) {
  RECT r;
  GetClientRect(c.hwnd, &r);
  if (c.Simple()) return {0, 0, r.right, std::min<LONG>(r.bottom, FieldHeight(const_cast<ComboWnd&>(c)) + 6)};
  return {2, 2, r.right - 2 - ButtonWidth(), r.bottom - 2};
}

RECT ButtonRect(const ComboWnd& c) {
  RECT r;
  GetClientRect(c.hwnd, &r);
  return {r.right - 2 - ButtonWidth(), 2, r.right - 2, r.bottom - 2};
}

void Layout(ComboWnd& c) {
  RECT r;
  GetClientRect(c.hwnd, &r);
  const RECT f = FieldRect(c);
  if (c.edit) {
    if (c.Simple())
      SetWindowPos(c.edit, nullptr, 0, 0, r.right, f.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    else
      SetWindowPos(c.edit, nullptr, f.left + 1, f.top + 1, f.right - f.left - 1, f.bottom - f.top - 2,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (c.Simple())
    SetWindowPos(c.list, nullptr, 0, f.bottom, r.right, std::max<LONG>(r.bottom - f.bottom, 0),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Shows the selected item in the edit (or repaints the field).
void ShowSelection(ComboWnd& c) {
  c.shown = c.Cur();
  if (c.edit) {
    const int cur = c.Cur();
    const String text = cur >= 0 ? ItemText(c, cur) : String();
    c.settingText = c.showingItem = true;
    SetWindowTextW(c.edit, text.c_str());
    c.settingText = c.showingItem = false;
    SendMessageW(c.edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(c.hwnd, nullptr, TRUE);
}

// The list's selection follows text of the edit that no item put there (typed, or set by code): while the list is
// closed it points at no item, while it is shown (`toItem`) at the first item starting with the text. Choosing
// any item afterwards, the one shown before the text was typed too, is then a change of choice: its text replaces
// the typed one and the parent hears CBN_SELCHANGE.
void FollowText(ComboWnd& c, bool toItem) {
  c.shown = -1;
  int found = -1;
  if (const int n = GetWindowTextLengthW(c.edit); toItem && n > 0) {
    String text(static_cast<std::size_t>(n) + 1, u'\0');
    text.resize(static_cast<std::size_t>(std::max(GetWindowTextW(c.edit, text.data(), n + 1), 0)));
    found = static_cast<int>(c.L(LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
  }
  c.L(LB_SETCURSEL, static_cast<WPARAM>(found));
  if (found >= 0) c.L(LB_SETTOPINDEX, static_cast<WPARAM>(found));
}

void Open(ComboWnd& c) {
  if (c.dropped || c.Simple()) return;
  Notify(c, CBN_DROPDOWN);
  c.selBeforeDrop = c.Cur();
  if (c.edit && c.shown < 0) FollowText(c, true);
  RECT wr;
  GetWindowRect(c.hwnd, &wr);
  const int rows = std::clamp(c.Count(), 1, std::max(c.minVisible, 1));
  // The list's border is as thick as the density makes it: two pixels at 192 pixels per inch took from the rows'
  // room, and a list of two items scrolled to show one.
  const int h = rows * static_cast<int>(c.L(LB_GETITEMHEIGHT)) + 2 * GetSystemMetrics(SM_CYBORDER);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Below the box, or above it when the work area has no room below.
  const int y = (wr.bottom + h > work.bottom && wr.top - h >= work.top) ? wr.top - h : wr.bottom;
  SetWindowPos(c.list, HWND_TOPMOST, wr.left, y, wr.right - wr.left, h, SWP_NOACTIVATE);
  if (c.Cur() >= 0) c.L(LB_SETTOPINDEX, static_cast<WPARAM>(c.Cur()));
  ShowWindow(c.list, SW_SHOWNA);
  c.dropped = true;
  SetCapture(c.hwnd);
  c.L(LBCB_STARTTRACK);
  InvalidateRect(c.hwnd, nullptr, TRUE);
}

// Closes the list; `take` makes the item the list points at the choice, otherwise the choice goes back to what it
// was when the list dropped.
void Close(ComboWnd& c, bool take) {
  if (!c.dropped) return;
  c.dropped = false;
  c.openingClick = false;
  c.pressedInList = false;
  c.pressed = false;
  ShowWindow(c.list, SW_HIDE);
  if (GetCapture() == c.hwnd) ReleaseCapture();
  c.L(LBCB_ENDTRACK);
  const int target = take ? c.Cur() : c.selBeforeDrop;
  if (target != c.shown) {
    c.L(LB_SETCURSEL, static_cast<WPARAM>(target));
    ShowSelection(c);
    Notify(c, CBN_SELCHANGE);
  } else if (target != c.Cur()) {
    c.L(LB_SETCURSEL, static_cast<WPARAM>(target));
  }
  Notify(c, take ? CBN_SELENDOK : CBN_SELENDCANCEL);
  InvalidateRect(c.hwnd, nullptr, TRUE);
  Notify(c, CBN_CLOSEUP);
}

// A selection change by the user: the text follows and the parent hears CBN_SELCHANGE.
void Choose(ComboWnd& c, int i) {
  if (c.Count() == 0) return;
  i = std::clamp(i, 0, c.Count() - 1);
  if (i == c.Cur()) return;
  c.L(LB_SETCURSEL, static_cast<WPARAM>(i));
  ShowSelection(c);
  Notify(c, CBN_SELCHANGE);
}

// Keys of the combo box (also those its edit passes on); true when used.
bool HandleKey(ComboWnd& c, WPARAM vk) {
  const bool alt = GetKeyState(VK_MENU) < 0;
  const int page = std::max(c.minVisible - 1, 1);
  switch (vk) {
    case VK_F4:
      if (c.dropped)
        Close(c, true);
      else
        Open(c);
      return true;
    case VK_UP:
    case VK_DOWN:
      if (alt) {
        if (c.dropped)
          Close(c, true);
        else
          Open(c);
        return true;
      }
      Choose(c, c.Cur() < 0 ? 0 : c.Cur() + (vk == VK_UP ? -1 : 1));
      return true;
    case VK_PRIOR:
    case VK_NEXT: Choose(c, c.Cur() < 0 ? 0 : c.Cur() + (vk == VK_PRIOR ? -page : page)); return true;
    case VK_HOME:
    case VK_END:
      if (c.edit) return false;  // the edit moves its caret
      Choose(c, vk == VK_HOME ? 0 : c.Count() - 1);
      return true;
    case VK_RETURN:
    case VK_ESCAPE:
      if (!c.dropped) return false;
      Close(c, vk == VK_RETURN);
      return true;
  }
  return false;
}

void TypeAhead(ComboWnd& c, Char ch) {
  const DWORD now = GetMessageTime();
  const bool goOn = !c.search.empty() && now - c.searchTime < 1000;
  c.search = goOn ? c.search + ch : String(1, ch);
  c.searchTime = now;
  int found = static_cast<int>(c.L(LB_FINDSTRING, static_cast<WPARAM>(goOn ? c.Cur() - 1 : c.Cur()),
                                   reinterpret_cast<LPARAM>(c.search.c_str())));
  if (found < 0 && goOn) {
    c.search = String(1, ch);
    found =
        static_cast<int>(c.L(LB_FINDSTRING, static_cast<WPARAM>(c.Cur()), reinterpret_cast<LPARAM>(c.search.c_str())));
  }
  if (found >= 0) Choose(c, found);
}

// The edit child: keys the combo box acts on go to it first.
LRESULT EditHook(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ComboWnd* c = stdctl::StateOf<ComboWnd>(GetParent(hwnd));
  if (!c) return 0;
  if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && HandleKey(*c, wp)) return 0;
  if (msg == WM_CHAR && (wp == u'\r' || wp == 0x1B) && c->dropped) return 0;
  if (msg == WM_KILLFOCUS) Close(*c, true);
  return CallWindowProcW(c->editProc, hwnd, msg, wp, lp);
}

void Paint(ComboWnd& c, HDC dc) {
  RECT r;
  GetClientRect(c.hwnd, &r);
  const bool enabled = IsWindowEnabled(c.hwnd);
  HGDIOBJ oldFont = SelectObject(dc, c.font ? static_cast<HGDIOBJ>(c.font) : GetStockObject(DEFAULT_GUI_FONT));
  if (c.Simple()) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(dc, oldFont);
    return;
  }
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HBRUSH brush = nullptr;
  if (HWND parent = GetParent(c.hwnd))
    brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, c.edit ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX,
                                                  reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(c.hwnd)));
  RECT field = FieldRect(c);
  FillRect(dc, &field, brush ? brush : GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  RECT b = ButtonRect(c);
  DrawFrameControl(dc, &b, DFC_SCROLL,
                   DFCS_SCROLLCOMBOBOX | (c.pressed ? DFCS_PUSHED | DFCS_FLAT : 0u) | (enabled ? 0u : DFCS_INACTIVE));
  if (!c.edit) {
    // The chosen item in the field: highlighted with the focus, as the list paints it. A box laid out at 96 and scaled
    // has room its scaled font does not take: the text's row, with the focus rectangle's line above and below it,
    // stands in the middle of the field.
    RECT item{field.left + 1, field.top + 1, field.right - 1, field.bottom - 1};
    const int cur = c.Cur();
    const bool selected = c.focused && !c.dropped;
    if (c.OwnerDraw()) {
      DRAWITEMSTRUCT dis{ODT_COMBOBOX,
                         static_cast<UINT>(GetDlgCtrlID(c.hwnd)),
                         static_cast<UINT>(cur),
                         ODA_DRAWENTIRE,
                         ODS_COMBOBOXEDIT | (selected ? ODS_SELECTED | ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED),
                         c.hwnd,
                         dc,
                         item,
                         cur >= 0 ? static_cast<ULONG_PTR>(c.L(LB_GETITEMDATA, static_cast<WPARAM>(cur))) : 0};
      if (HWND parent = GetParent(c.hwnd))
        SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
    } else {
      stdctl::DrawListText(dc, item, cur >= 0 ? ItemText(c, cur) : String(), selected, selected, enabled,
                           std::max<int>(0, (item.bottom - item.top - FieldHeight(c) - 2) / 2));
    }
  }
  SelectObject(dc, oldFont);
}

void MouseWhileDropped(ComboWnd& c, UINT msg, LPARAM lp) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ClientToScreen(c.hwnd, &p);
  RECT lr;
  GetWindowRect(c.list, &lr);
  POINT lp2 = p;
  ScreenToClient(c.list, &lp2);
  const bool inList = p.x >= lr.left && p.x < lr.right && p.y >= lr.top && p.y < lr.bottom;
  const auto hit =
      static_cast<DWORD>(c.L(LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(lp2.x), static_cast<WORD>(lp2.y))));
  const int item = HIWORD(hit) ? -1 : LOWORD(hit);
  switch (msg) {
    case WM_MOUSEMOVE:
      // The list follows the pointer (the selection, not yet the choice).
      if (inList && item >= 0 && item != c.Cur()) c.L(LB_SETCURSEL, static_cast<WPARAM>(item));
      return;
    case WM_LBUTTONDOWN:
      // A press outside the list abandons it (the press is not passed on). A press in it points the list at the
      // item under it; its release takes what the list then points at wherever it comes, so that a hand slipping
      // off the item (off the list's edge) between press and release still chooses.
      if (!inList) {
        Close(c, false);
        return;
      }
      if (item < 0) return;  // the list's edge or scroll bar
      c.pressedInList = true;
      if (item != c.Cur()) c.L(LB_SETCURSEL, static_cast<WPARAM>(item));
      return;
    case WM_LBUTTONUP:
      if (c.pressedInList) {
        c.pressedInList = false;
        if (inList && item >= 0) c.L(LB_SETCURSEL, static_cast<WPARAM>(item));
        Close(c, true);
        return;
      }
      if (c.openingClick && !inList) {
        c.openingClick = false;  // the release of the click that opened the list
        c.pressed = false;
        InvalidateRect(c.hwnd, nullptr, TRUE);
        return;
      }
      if (inList && item >= 0) {
        c.L(LB_SETCURSEL, static_cast<WPARAM>(item));
        Close(c, true);
      }
      return;
  }
}

using Job = Answer(ComboWnd&, UINT, WPARAM, LPARAM);

// The window's own state: dialog keys, size, font, enabling, painting.
Answer WindowState(ComboWnd& c, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND hwnd = c.hwnd;
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (c.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SIZE:
      Layout(c);
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_SETFONT:
      c.font = reinterpret_cast<HFONT>(wp);
      SendMessageW(c.list, WM_SETFONT, wp, lp);
      if (c.edit) SendMessageW(c.edit, WM_SETFONT, wp, lp);
      Layout(c);
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
    case WM_ENABLE:
      if (c.edit) EnableWindow(c.edit, wp != 0);
      if (!wp) Close(c, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(hwnd, wp, [&](HDC dc) { Paint(c, dc); });
  }
  return std::nullopt;
}

// The list (a popup, or a child of a simple combo box) and the edit of a box that has one.
Answer MakeChildren(ComboWnd& c, UINT msg, WPARAM, LPARAM) {
  const HWND hwnd = c.hwnd;
  switch (msg) {
    case WM_CREATE: {
      const DWORD style = c.Style();
      DWORD listStyle = WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_COMBOBOX | LBS_NOINTEGRALHEIGHT;
      if (style & CBS_SORT) listStyle |= LBS_SORT;
      if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
      if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
      if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
      if ((style & 3) == CBS_SIMPLE) {
        c.list = CreateWindowExW(0, u"ComboLBox", nullptr, listStyle | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kComboListId)), nullptr, nullptr);
      } else {
        c.list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"ComboLBox", nullptr,
                                 listStyle | WS_POPUP, 0, 0, 0, 0, hwnd, nullptr, nullptr, hwnd);
      }
      if ((style & 3) != CBS_DROPDOWNLIST) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_LEFT;
        if (style & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
        c.edit = CreateWindowExW(0, u"Edit", nullptr, editStyle, 0, 0, 0, 0, hwnd,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kComboEditId)), nullptr, nullptr);
        c.editProc =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(c.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditHook)));
      }
      Layout(c);
      return 0;
    }
  }
  return std::nullopt;
}

// What the children send: the simple list's choices, the edit's focus and text, their colours and owner-drawn items.
Answer FromChildren(ComboWnd& c, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND hwnd = c.hwnd;
  switch (msg) {
    case WM_COMMAND:
      // The list of a simple combo box: a choice there is the combo box's choice.
      if (reinterpret_cast<HWND>(lp) == c.list && c.Simple()) {
        if (HIWORD(wp) == LBN_SELCHANGE) {
          ShowSelection(c);
          Notify(c, CBN_SELCHANGE);
        } else if (HIWORD(wp) == LBN_DBLCLK) {
          Notify(c, CBN_DBLCLK);
        }
        return 0;
      }
      // From the edit child: its focus and its text.
      if (reinterpret_cast<HWND>(lp) == c.edit) {
        switch (HIWORD(wp)) {
          case EN_SETFOCUS:
            c.focused = true;
            Notify(c, CBN_SETFOCUS);
            break;
          case EN_KILLFOCUS:
            c.focused = false;
            Notify(c, CBN_KILLFOCUS);
            break;
          case EN_UPDATE:
            if (!c.settingText) Notify(c, CBN_EDITUPDATE);
            break;
          case EN_CHANGE:
            if (!c.showingItem) FollowText(c, c.dropped || c.Simple());
            if (!c.settingText) Notify(c, CBN_EDITCHANGE);
            break;
        }
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      // The children's colours are the combo box's own, asked of its parent.
      if (HWND parent = GetParent(hwnd)) return SendMessageW(parent, msg, wp, reinterpret_cast<LPARAM>(hwnd));
      return 0;
    case WM_DRAWITEM: {
      // List items of an owner-drawn combo box are drawn by the combo box's parent.
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      dis->CtlType = ODT_COMBOBOX;
      dis->CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
      dis->hwndItem = hwnd;
      if (HWND parent = GetParent(hwnd)) return SendMessageW(parent, msg, dis->CtlID, lp);
      return 0;
    }
  }
  return std::nullopt;
}

// The text: the edit's, or the selected item's in a drop-down list; the edit's limit and selection.
Answer Text(ComboWnd& c, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND hwnd = c.hwnd;
  switch (msg) {
    case WM_SETTEXT: {
      const String text = lp ? reinterpret_cast<const Char*>(lp) : u"";
      if (c.edit) {
        c.settingText = true;
        SetWindowTextW(c.edit, text.c_str());
        c.settingText = false;
        return TRUE;
      }
      // A drop-down list shows only its items: the text selects the item that has it.
      const auto i = c.L(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
      c.L(LB_SETCURSEL, static_cast<WPARAM>(i));
      InvalidateRect(hwnd, nullptr, TRUE);
      return i >= 0 ? TRUE : CB_ERR;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (c.edit) return SendMessageW(c.edit, msg, wp, lp);
      const int cur = c.Cur();
      const String text = cur >= 0 ? ItemText(c, cur) : String();
      if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      auto* out = reinterpret_cast<Char*>(lp);
      if (!out || wp == 0) return 0;
      const std::size_t n = std::min<std::size_t>(text.size(), wp - 1);
      std::copy_n(text.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case CB_LIMITTEXT:
      if (c.edit) SendMessageW(c.edit, EM_LIMITTEXT, wp, 0);
      return TRUE;
    case CB_GETEDITSEL: return c.edit ? SendMessageW(c.edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
      if (!c.edit) return CB_ERR;
      SendMessageW(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp)))),
                   static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp))));
      return TRUE;
  }
  return std::nullopt;
}

// The focus, keys and type-ahead.
Answer Keyboard(ComboWnd& c, UINT msg, WPARAM wp, LPARAM) {
  const HWND hwnd = c.hwnd;
  switch (msg) {
    case WM_SETFOCUS:
      if (c.edit) {
        SetFocus(c.edit);
        SendMessageW(c.edit, EM_SETSEL, 0, -1);
        return 0;
      }
      c.focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(c, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (c.edit) return 0;
      Close(c, true);
      c.focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(c, CBN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (HandleKey(c, wp)) return 0;
      break;
    case WM_CHAR:
      if (!c.edit && wp > u' ') TypeAhead(c, static_cast<Char>(wp));
      return 0;
  }
  return std::nullopt;
}

// A press that drops the list, the mouse while it is dropped, the wheel.
Answer Mouse(ComboWnd& c, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND hwnd = c.hwnd;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (c.dropped) {
        MouseWhileDropped(c, WM_LBUTTONDOWN, lp);
        return 0;
      }
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      const RECT b = ButtonRect(c);
      const bool onButton = p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom;
      if (!c.edit)
        SetFocus(hwnd);
      else if (GetFocus() != c.edit)
        SetFocus(c.edit);
      if (c.Simple() || (!onButton && c.edit)) return 0;
      c.pressed = true;
      c.openingClick = true;
      Open(c);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      if (c.dropped) MouseWhileDropped(c, msg, lp);
      return 0;
    case WM_MOUSEWHEEL:
      if (c.dropped) return SendMessageW(c.list, msg, wp, lp);
      // The wheel turned over a combo box the user is not working in scrolls what holds it: a choice changed
      // on the way down a column of settings would be written to the device unnoticed.
      if (HWND f = GetFocus(); f != hwnd && !IsChild(hwnd, f)) return DefWindowProcW(hwnd, msg, wp, lp);
      Choose(c, c.Cur() - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA);
      return 0;
    case WM_CAPTURECHANGED:
      if (c.dropped && reinterpret_cast<HWND>(lp) != hwnd) Close(c, false);
      c.pressed = false;
      return 0;
  }
  return std::nullopt;
}

// The items and the selection: the items are the list's.
Answer Items(ComboWnd& c, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case CB_ADDSTRING: return c.L(LB_ADDSTRING, wp, lp);
    case CB_INSERTSTRING: return c.L(LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING: {
      const bool wasCur = static_cast<int>(wp) == c.Cur();
      const LRESULT r = c.L(LB_DELETESTRING, wp, lp);
      if (wasCur) ShowSelection(c);
      return r;
    }
    case CB_RESETCONTENT:
      c.L(LB_RESETCONTENT);
      ShowSelection(c);
      return CB_OKAY;
    case CB_GETCOUNT: return c.L(LB_GETCOUNT);
    case CB_GETLBTEXT: return c.L(LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN: return c.L(LB_GETTEXTLEN, wp, lp);
    case CB_GETITEMDATA: return c.L(LB_GETITEMDATA, wp, lp);
    case CB_SETITEMDATA: return c.L(LB_SETITEMDATA, wp, lp);
    case CB_FINDSTRING: return c.L(LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT: return c.L(LB_FINDSTRINGEXACT, wp, lp);
    case CB_GETTOPINDEX: return c.L(LB_GETTOPINDEX);
    case CB_SETTOPINDEX: return c.L(LB_SETTOPINDEX, wp);
    case CB_GETCURSEL: return c.Cur();
    case CB_SETCURSEL: {
      const int i = static_cast<int>(static_cast<LONG_PTR>(wp));
      c.L(LB_SETCURSEL, static_cast<WPARAM>(i >= 0 && i < c.Count() ? i : -1));
      ShowSelection(c);
      return i >= 0 && i < c.Count() ? i : CB_ERR;
    }
    case CB_SELECTSTRING: {
      const auto i = c.L(LB_FINDSTRING, wp, lp);
      if (i < 0) return CB_ERR;
      c.L(LB_SETCURSEL, static_cast<WPARAM>(i));
      ShowSelection(c);
      return i;
    }
  }
  return std::nullopt;
}

// The dropped list: showing it, its rectangle, item heights, how many items it shows.
Answer DropDown(ComboWnd& c, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND hwnd = c.hwnd;
  switch (msg) {
    case CB_SHOWDROPDOWN:
      if (wp)
        Open(c);
      else
        Close(c, true);
      return TRUE;
    case CB_GETDROPPEDSTATE: return c.dropped;
    case CB_GETDROPPEDCONTROLRECT:
      if (auto* r = reinterpret_cast<RECT*>(lp)) GetWindowRect(c.list, r);
      return TRUE;
    case CB_SETITEMHEIGHT:
      if (static_cast<int>(static_cast<LONG_PTR>(wp)) == -1) {
        c.itemHeight = static_cast<int>(lp);
        Layout(c);
      } else {
        c.L(LB_SETITEMHEIGHT, wp, lp);  // a variable list's item wParam names
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETITEMHEIGHT:
      return static_cast<int>(static_cast<LONG_PTR>(wp)) == -1 ? FieldHeight(c) : c.L(LB_GETITEMHEIGHT, wp);
    case CB_SETMINVISIBLE:
      if (static_cast<int>(wp) <= 0) return FALSE;
      c.minVisible = static_cast<int>(wp);
      return TRUE;
    case CB_GETMINVISIBLE: return c.minVisible;
  }
  return std::nullopt;
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ComboWnd* cp = stdctl::StateOf<ComboWnd>(hwnd);
  if (!cp) {
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
    auto c = std::make_unique<ComboWnd>();
    c->hwnd = hwnd;
    stdctl::States<ComboWnd>()[hwnd] = std::move(c);
    // The scroll bar styles are the list's: the box itself shows none.
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style & ~(WS_VSCROLL | WS_HSCROLL)));
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (msg == WM_NCDESTROY) {
    if (cp->list) DestroyWindow(cp->list);
    stdctl::States<ComboWnd>().erase(hwnd);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  for (Job* job : {WindowState, MakeChildren, FromChildren, Text, Keyboard, Mouse, Items, DropDown})
    if (Answer answer = job(*cp, msg, wp, lp)) return *answer;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

LRESULT stdctl::ComboBoxProc(HWND h, UINT m, WPARAM w, LPARAM l) { return Proc(h, m, w, l); }

BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info) {
  ComboWnd* c = stdctl::StateOf<ComboWnd>(combo);
  if (!c || !info) return FALSE;
  info->rcItem = FieldRect(*c);
  info->rcButton = c->Simple() ? RECT{} : ButtonRect(*c);
  info->stateButton = c->pressed ? 0x8 : 0;  // STATE_SYSTEM_PRESSED
  info->hwndCombo = combo;
  info->hwndItem = c->edit ? c->edit : combo;
  info->hwndList = c->list;
  return TRUE;
}

}  // namespace forms
