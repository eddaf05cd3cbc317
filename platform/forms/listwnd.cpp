// The "ListBox" window class (and "ComboLBox", the same list in a combo box's popup): items with data, single,
// multiple and extended selection, the caret item, keyboard moves and type-ahead, mouse selection, scrolling with
// the standard scroll bar, owner-draw through WM_DRAWITEM, and the LB_ messages and LBN_ notifications.
#include <map>
#include <memory>
#include <vector>

#include "platform/forms/paintmsg.h"
#include "platform/forms/stdctl_internal.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/dialog.h"
#include "platform/win/menu.h"
#include "platform/win/scrollbar.h"

namespace forms {

using rtl::Char;
using rtl::String;
using namespace win;

namespace {

// Characters typed within this time continue one type-ahead search.
constexpr DWORD kTypeAheadMs = 1000;

struct Item {
  String text;
  ULONG_PTR data = 0;
  int height = 0;  // of an item of a variable owner-drawn list, as WM_MEASUREITEM gave it
  bool selected = false;
};

struct ListWnd {
  HWND hwnd = nullptr;
  bool popup = false;    // the drop-down list of a combo box
  HWND combo = nullptr;  // the combo box a drop-down list belongs to (its owner is the combo box's form)
  bool vscroll = false;  // created with a vertical bar (the bar's style comes and goes with the range)
  bool hscroll = false;
  int columnWidth = 120;  // of a multi-column list
  std::vector<Item> items;
  int cur = -1;    // the selected item of a single-selection list
  int caret = 0;   // the item with the focus rectangle
  int anchor = 0;  // where an extended (Shift) range starts
  int top = 0;
  int itemHeight = 0;  // set by LB_SETITEMHEIGHT; 0: the font's height
  int fontHeight = 0;  // measured once per font
  HFONT font = nullptr;
  bool focused = false, tracking = false;
  bool redrawHeld = false;  // WM_SETREDRAW FALSE: the scroll bar waits until redraw is back
  String search;
  DWORD searchTime = 0;

  DWORD Style() const { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
  bool Multi() const { return (Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
  bool Extended() const { return (Style() & LBS_EXTENDEDSEL) != 0; }
  bool OwnerDraw() const { return (Style() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  bool HasStrings() const { return !OwnerDraw() || (Style() & LBS_HASSTRINGS); }
  bool MultiColumn() const { return (Style() & LBS_MULTICOLUMN) != 0; }
  // Items of their own heights (a multi-column list keeps one height).
  bool Variable() const { return (Style() & LBS_OWNERDRAWVARIABLE) && !MultiColumn(); }
  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
};

int ItemHeight(ListWnd& l) {
  if (l.itemHeight > 0) return l.itemHeight;
  if (l.fontHeight > 0) return l.fontHeight;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, l.font ? static_cast<HGDIOBJ>(l.font) : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  return l.fontHeight = std::max<int>(tm.tmHeight, 1);
}

int HeightOf(ListWnd& l, int i) {
  if (l.Variable() && l.Valid(i) && l.items[static_cast<std::size_t>(i)].height > 0)
    return l.items[static_cast<std::size_t>(i)].height;
  return ItemHeight(l);
}

int ClientHeight(ListWnd& l) {
  RECT r;
  GetClientRect(l.hwnd, &r);
  return static_cast<int>(r.bottom - r.top);
}

// Items one above the other in a column; a multi-column list flows them into columns side by side.
int Rows(ListWnd& l) {
  RECT r;
  GetClientRect(l.hwnd, &r);
  return std::max(1, static_cast<int>(r.bottom - r.top) / ItemHeight(l));
}

int VisibleColumns(ListWnd& l) {
  if (!l.MultiColumn()) return 1;
  RECT r;
  GetClientRect(l.hwnd, &r);
  return std::max(1, static_cast<int>(r.right - r.left) / std::max(l.columnWidth, 1));
}

// The items shown whole from the top one (at least one).
int PageSize(ListWnd& l) {
  if (!l.Variable()) return Rows(l) * VisibleColumns(l);
  const int height = ClientHeight(l);
  int y = 0, n = 0;
  for (int i = l.top; i < l.Count() && (y += HeightOf(l, i)) <= height; ++i) ++n;
  return std::max(n, 1);
}

// The first top index that shows item `last` whole at the bottom (of a single-column list).
int TopShowing(ListWnd& l, int last) {
  if (!l.Variable()) return std::max(0, last - PageSize(l) + 1);
  const int height = ClientHeight(l);
  int top = std::max(last, 0), y = HeightOf(l, top);
  while (top > 0 && y + HeightOf(l, top - 1) <= height) y += HeightOf(l, --top);
  return top;
}

void Notify(ListWnd& l, WORD code) {
  // The combo box's list reports to its combo box, which sends its own notifications.
  if (l.popup || !(l.Style() & LBS_NOTIFY)) return;
  if (HWND parent = GetParent(l.hwnd))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(l.hwnd)), code),
                 reinterpret_cast<LPARAM>(l.hwnd));
}

void UpdateScrollBar(ListWnd& l) {
  if (l.redrawHeld) return;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((l.Style() & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
  si.nMin = 0;
  if (l.MultiColumn()) {
    // Scrolled by whole columns, sideways.
    if (!l.hscroll) return;
    const int rows = Rows(l);
    si.nMax = std::max((l.Count() + rows - 1) / rows - 1, 0);
    si.nPage = static_cast<UINT>(VisibleColumns(l));
    si.nPos = l.top / rows;
    SetScrollInfo(l.hwnd, SB_HORZ, &si, TRUE);
    return;
  }
  if (!l.vscroll) return;
  si.nMax = std::max(l.Count() - 1, 0);
  si.nPage = static_cast<UINT>(PageSize(l));
  si.nPos = l.top;
  SetScrollInfo(l.hwnd, SB_VERT, &si, TRUE);
}

void SetTop(ListWnd& l, int top) {
  if (l.MultiColumn()) {
    const int rows = Rows(l), columns = (l.Count() + rows - 1) / rows;
    top = std::clamp(top / rows, 0, std::max(0, columns - VisibleColumns(l))) * rows;
  } else {
    top = std::clamp(top, 0, TopShowing(l, l.Count() - 1));
  }
  if (top != l.top) {
    l.top = top;
    InvalidateRect(l.hwnd, nullptr, TRUE);
  }
  UpdateScrollBar(l);
}

void ShowItem(ListWnd& l, int i) {
  if (!l.Valid(i)) return;
  if (l.MultiColumn()) {
    const int rows = Rows(l), column = i / rows, first = l.top / rows;
    if (column < first)
      SetTop(l, column * rows);
    else if (column >= first + VisibleColumns(l))
      SetTop(l, (column - VisibleColumns(l) + 1) * rows);
    return;
  }
  if (i < l.top)
    SetTop(l, i);
  else if (i >= l.top + PageSize(l))
    SetTop(l, TopShowing(l, i));
}

RECT ItemRect(ListWnd& l, int i) {
  RECT r;
  GetClientRect(l.hwnd, &r);
  const int h = ItemHeight(l);
  if (l.MultiColumn()) {
    const int rows = Rows(l), k = i - l.top;
    const int column = k >= 0 ? k / rows : -((-k + rows - 1) / rows), row = k - column * rows;
    return {column * l.columnWidth, row * h, (column + 1) * l.columnWidth, (row + 1) * h};
  }
  int y = (i - l.top) * h;
  if (l.Variable()) {
    y = 0;
    for (int k = l.top; k < i; ++k) y += HeightOf(l, k);
    for (int k = i; k < l.top; ++k) y -= HeightOf(l, k);
  }
  r.top = y;
  r.bottom = y + HeightOf(l, i);
  return r;
}

// The item at a client point; `outside` when the point is below the last item or outside the client area.
int ItemFromPoint(ListWnd& l, POINT p, bool* outside) {
  RECT r;
  GetClientRect(l.hwnd, &r);
  const int h = ItemHeight(l);
  int i = l.top + (p.y < 0 ? -1 : static_cast<int>(p.y) / h);
  if (l.Variable() && p.y >= 0) {
    i = l.top;
    for (int bottom = HeightOf(l, i); i < l.Count() && bottom <= p.y;) bottom += HeightOf(l, ++i);
  }
  bool beyond = false;
  if (l.MultiColumn()) {
    const int rows = Rows(l), row = p.y < 0 ? 0 : static_cast<int>(p.y) / h;
    beyond = row >= rows;
    i = l.top + (p.x < 0 ? 0 : static_cast<int>(p.x) / std::max(l.columnWidth, 1)) * rows + std::min(row, rows - 1);
  }
  *outside = beyond || p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom || !l.Valid(i);
  return std::clamp(i, 0, std::max(l.Count() - 1, 0));
}

void Invalidate(ListWnd& l) { InvalidateRect(l.hwnd, nullptr, TRUE); }

// Selection changes; each returns whether anything changed.
bool SelectOnly(ListWnd& l, int i) {
  bool changed = false;
  if (!l.Multi()) {
    changed = l.cur != i;
    l.cur = l.Valid(i) ? i : -1;
  } else {
    for (int k = 0; k < l.Count(); ++k) {
      const bool want = k == i;
      changed |= l.items[static_cast<std::size_t>(k)].selected != want;
      l.items[static_cast<std::size_t>(k)].selected = want;
    }
  }
  if (l.Valid(i)) l.caret = i;
  Invalidate(l);
  return changed;
}

bool SelectRange(ListWnd& l, int from, int to, bool keepOthers) {
  if (from > to) std::swap(from, to);
  bool changed = false;
  for (int k = 0; k < l.Count(); ++k) {
    const bool in = k >= from && k <= to;
    if (!in && keepOthers) continue;
    changed |= l.items[static_cast<std::size_t>(k)].selected != in;
    l.items[static_cast<std::size_t>(k)].selected = in;
  }
  Invalidate(l);
  return changed;
}

// Moves the caret by a key: selects in a single or extended list, only moves the focus in a multiple one.
void MoveTo(ListWnd& l, int i, bool shift, bool ctrl) {
  if (l.Count() == 0) return;
  i = std::clamp(i, 0, l.Count() - 1);
  bool changed = false;
  if (!l.Multi()) {
    changed = SelectOnly(l, i);
  } else if (l.Extended() && shift) {
    changed = SelectRange(l, l.anchor, i, ctrl);
    l.caret = i;
  } else if (l.Extended() && !ctrl) {
    changed = SelectOnly(l, i);
    l.anchor = i;
  } else {
    l.caret = i;
    Invalidate(l);
  }
  ShowItem(l, i);
  if (changed) Notify(l, LBN_SELCHANGE);
}

bool StartsWith(const String& text, const String& prefix) {
  return text.size() >= prefix.size() &&
         rtl::AnsiUpperCase(text.substr(0, prefix.size())) == rtl::AnsiUpperCase(prefix);
}

// LB_FINDSTRING / LB_FINDSTRINGEXACT: the first match after `after`, wrapping round.
int Find(const ListWnd& l, int after, const String& s, bool exact) {
  const int n = l.Count();
  if (n == 0) return static_cast<int>(LB_ERR);
  const int start = (after < 0 || after >= n) ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (start + k) % n;
    const String& t = l.items[static_cast<std::size_t>(i)].text;
    if (exact ? rtl::AnsiUpperCase(t) == rtl::AnsiUpperCase(s) : StartsWith(t, s)) return i;
  }
  return static_cast<int>(LB_ERR);
}

void TypeAhead(ListWnd& l, Char ch) {
  const DWORD now = GetMessageTime();
  const bool goOn = !l.search.empty() && now - l.searchTime < kTypeAheadMs;
  l.search = goOn ? l.search + ch : String(1, ch);
  l.searchTime = now;
  // A new search starts after the current item (typing one letter again walks through the items with it); a
  // longer prefix first tries the current item.
  const int from = l.Multi() ? l.caret : l.cur;
  int found = Find(l, goOn ? from - 1 : from, l.search, false);
  if (found < 0 && goOn) {
    l.search = String(1, ch);
    found = Find(l, from, l.search, false);
  }
  if (found >= 0) MoveTo(l, found, false, false);
}

void DrawItem(ListWnd& l, HDC dc, int i, const RECT& r) {
  const bool enabled = IsWindowEnabled(l.hwnd);
  const Item& it = l.items[static_cast<std::size_t>(i)];
  const bool selected = l.Multi() ? it.selected : i == l.cur;
  const bool focus = l.focused && i == l.caret;
  if (l.OwnerDraw()) {
    DRAWITEMSTRUCT dis{l.popup ? ODT_COMBOBOX : ODT_LISTBOX,
                       static_cast<UINT>(GetDlgCtrlID(l.hwnd)),
                       static_cast<UINT>(i),
                       ODA_DRAWENTIRE,
                       (selected ? ODS_SELECTED : 0u) | (focus ? ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED),
                       l.hwnd,
                       dc,
                       r,
                       it.data};
    HWND owner = l.popup ? l.combo : GetParent(l.hwnd);
    if (owner) SendMessageW(owner, WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
    return;
  }
  stdctl::DrawListText(dc, r, it.text, selected, focus, enabled);
}

void Paint(ListWnd& l, HDC dc) {
  RECT client;
  GetClientRect(l.hwnd, &client);
  HGDIOBJ oldFont = SelectObject(dc, l.font ? static_cast<HGDIOBJ>(l.font) : GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HBRUSH brush = nullptr;
  HWND colorOwner = l.popup ? l.combo : GetParent(l.hwnd);
  if (colorOwner)
    brush = reinterpret_cast<HBRUSH>(
        SendMessageW(colorOwner, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(l.hwnd)));
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
  for (int i = l.top; i < l.Count(); ++i) {
    const RECT r = ItemRect(l, i);
    if (r.top >= client.bottom || r.left >= client.right) break;
    DrawItem(l, dc, i, r);
  }
  // An empty list still shows where the focus is.
  if (l.Count() == 0 && l.focused && !l.popup) {
    RECT r = ItemRect(l, 0);
    DrawFocusRect(dc, &r);
  }
  SelectObject(dc, oldFont);
}

int InsertAt(ListWnd& l, int index, const Item& item) {
  if (index < 0 || index > l.Count()) index = l.Count();
  l.items.insert(l.items.begin() + index, item);
  if (l.Variable()) {
    // The owner gives each new item its height; a combo box's list asks the combo box's owner.
    const HWND combo = l.popup ? l.combo : (l.Style() & LBS_COMBOBOX) ? GetParent(l.hwnd) : nullptr;
    const HWND control = combo ? combo : l.hwnd;
    if (HWND owner = GetParent(control)) {
      RECT client;
      GetClientRect(l.hwnd, &client);
      MEASUREITEMSTRUCT mi{combo ? ODT_COMBOBOX : ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(control)),
                           static_cast<UINT>(index),           static_cast<UINT>(client.right - client.left),
                           static_cast<UINT>(ItemHeight(l)),   item.data};
      SendMessageW(owner, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
      l.items[static_cast<std::size_t>(index)].height = std::clamp(static_cast<int>(mi.itemHeight), 1, 255);
    }
  }
  if (l.cur >= index) ++l.cur;
  if (l.caret >= index && l.Count() > 1) ++l.caret;
  if (l.anchor >= index && l.Count() > 1) ++l.anchor;
  Invalidate(l);
  UpdateScrollBar(l);
  return index;
}

int SortedIndex(const ListWnd& l, const String& s) {
  const String key = rtl::AnsiUpperCase(s);
  int i = 0;
  while (i < l.Count() && rtl::AnsiUpperCase(l.items[static_cast<std::size_t>(i)].text) <= key) ++i;
  return i;
}

Item NewItem(const ListWnd& l, LPARAM lp) {
  Item it;
  if (l.HasStrings())
    it.text = lp ? reinterpret_cast<const Char*>(lp) : u"";
  else
    it.data = static_cast<ULONG_PTR>(lp);
  return it;
}

LRESULT CopyText(const String& text, LPARAM lp) {
  auto* out = reinterpret_cast<Char*>(lp);
  if (!out) return static_cast<LRESULT>(LB_ERR);
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return static_cast<LRESULT>(text.size());
}

using Job = Answer(ListWnd&, UINT, WPARAM, LPARAM);

// The window's own state: font, redraw, size, enabling.
Answer WindowState(ListWnd& l, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      l.font = reinterpret_cast<HFONT>(wp);
      l.fontHeight = 0;
      if (!l.OwnerDraw()) l.itemHeight = 0;
      UpdateScrollBar(l);
      if (lp) Invalidate(l);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(l.font);
    case WM_SETREDRAW:
      // A window whose redraw is held takes no painting, its frame none either: a bar that came (or went) then
      // would never be drawn (or rubbed out). The bar is set once redraw is back, for the items the list then holds,
      // and its frame is painted with it.
      l.redrawHeld = !wp;
      DefWindowProcW(l.hwnd, msg, wp, lp);
      UpdateScrollBar(l);
      return 0;
    case WM_SIZE: SetTop(l, l.top); break;
    case WM_ENABLE: Invalidate(l); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(l.hwnd, wp, [&](HDC dc) { Paint(l, dc); });
  }
  return std::nullopt;
}

// The focus, keyboard moves and type-ahead.
Answer Keyboard(ListWnd& l, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_SETFOCUS:
      l.focused = true;
      Invalidate(l);
      Notify(l, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      l.focused = false;
      l.tracking = false;
      Invalidate(l);
      Notify(l, LBN_KILLFOCUS);
      return 0;
    case WM_CHAR:
      if (wp > u' ' && l.HasStrings()) TypeAhead(l, static_cast<Char>(wp));
      return 0;
    case WM_KEYDOWN: break;
    default: return std::nullopt;
  }
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const int from = l.Multi() ? l.caret : std::max(l.cur, 0);
  switch (wp) {
    case VK_LEFT:
    case VK_RIGHT:
      // Across the columns of a multi-column list; a single column takes them as Up and Down.
      MoveTo(l, l.cur < 0 && !l.Multi() ? 0 : from + (wp == VK_LEFT ? -1 : 1) * (l.MultiColumn() ? Rows(l) : 1), shift,
             ctrl);
      break;
    case VK_UP: MoveTo(l, l.cur < 0 && !l.Multi() ? 0 : from - 1, shift, ctrl); break;
    case VK_DOWN: MoveTo(l, l.cur < 0 && !l.Multi() ? 0 : from + 1, shift, ctrl); break;
    case VK_PRIOR: MoveTo(l, from - PageSize(l) + 1, shift, ctrl); break;
    case VK_NEXT: MoveTo(l, from + PageSize(l) - 1, shift, ctrl); break;
    case VK_HOME: MoveTo(l, 0, shift, ctrl); break;
    case VK_END: MoveTo(l, l.Count() - 1, shift, ctrl); break;
    case VK_SPACE:
      if (l.Multi() && l.Valid(l.caret) && (!l.Extended() || ctrl)) {
        l.items[static_cast<std::size_t>(l.caret)].selected = !l.items[static_cast<std::size_t>(l.caret)].selected;
        l.anchor = l.caret;
        Invalidate(l);
        Notify(l, LBN_SELCHANGE);
      }
      break;
  }
  return 0;
}

// A press of the left button (or a double click) on an item: select by the list's kind of selection and the keys
// held, and start tracking the mouse.
LRESULT Click(ListWnd& l, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND hwnd = l.hwnd;
  // The list of a simple combo box leaves the focus with the combo box (its edit).
  if (l.Style() & LBS_COMBOBOX) {
    if (!l.popup && !IsChild(GetParent(hwnd), GetFocus())) SetFocus(GetParent(hwnd));
  } else if (GetFocus() != hwnd) {
    SetFocus(hwnd);
  }
  bool outside = false;
  const int i = ItemFromPoint(l, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, &outside);
  if (outside || !l.Valid(i)) return 0;
  bool changed = false;
  if (l.Style() & LBS_MULTIPLESEL) {
    l.items[static_cast<std::size_t>(i)].selected = !l.items[static_cast<std::size_t>(i)].selected;
    l.caret = l.anchor = i;
    changed = true;
    Invalidate(l);
  } else if (l.Extended() && (wp & MK_SHIFT)) {
    changed = SelectRange(l, l.anchor, i, (wp & MK_CONTROL) != 0);
    l.caret = i;
  } else if (l.Extended() && (wp & MK_CONTROL)) {
    l.items[static_cast<std::size_t>(i)].selected = !l.items[static_cast<std::size_t>(i)].selected;
    l.caret = l.anchor = i;
    changed = true;
    Invalidate(l);
  } else {
    changed = SelectOnly(l, i);
    l.anchor = i;
  }
  if (!(l.Style() & LBS_MULTIPLESEL)) {
    l.tracking = true;
    SetCapture(hwnd);
  }
  if (changed) Notify(l, LBN_SELCHANGE);
  if (msg == WM_LBUTTONDBLCLK) Notify(l, LBN_DBLCLK);
  return 0;
}

// The mouse moving with the button held: the selection follows it, scrolling the item under it into view.
LRESULT Track(ListWnd& l, LPARAM lp) {
  bool outside = false;
  const int i = ItemFromPoint(l, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, &outside);
  if (!l.tracking || !l.Valid(i)) return 0;
  const int target = std::clamp(i, l.top, l.top + PageSize(l) - 1);
  bool changed = false;
  if (l.Extended()) {
    changed = SelectRange(l, l.anchor, target, false);
    l.caret = target;
  } else if (!l.Multi()) {
    changed = SelectOnly(l, target);
  }
  ShowItem(l, target);
  if (changed) Notify(l, LBN_SELCHANGE);
  return 0;
}

Answer Mouse(ListWnd& l, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return Click(l, msg, wp, lp);
    case WM_MOUSEMOVE: return Track(l, lp);
    case WM_LBUTTONUP:
      if (l.tracking) {
        l.tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: l.tracking = false; return 0;
    case WM_MOUSEACTIVATE:
      if (l.popup) return MA_NOACTIVATE;
      break;
  }
  return std::nullopt;
}

// The wheel and the scroll bars: columns of a multi-column list, rows of any other.
Answer Scrolling(ListWnd& l, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_MOUSEWHEEL: SetTop(l, l.top - 3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA); return 0;
    case WM_HSCROLL: {
      if (!l.MultiColumn()) return 0;
      const int rows = Rows(l);
      int column = l.top / rows;
      switch (LOWORD(wp)) {
        case SB_LINELEFT: --column; break;
        case SB_LINERIGHT: ++column; break;
        case SB_PAGELEFT: column -= VisibleColumns(l); break;
        case SB_PAGERIGHT: column += VisibleColumns(l); break;
        case SB_LEFT: column = 0; break;
        case SB_RIGHT: column = l.Count(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: column = static_cast<SHORT>(HIWORD(wp)); break;
      }
      SetTop(l, std::max(column, 0) * rows);
      return 0;
    }
    case WM_VSCROLL: {
      if (l.MultiColumn()) return 0;
      int top = l.top;
      switch (LOWORD(wp)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= PageSize(l); break;
        case SB_PAGEDOWN: top += PageSize(l); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = l.Count(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = static_cast<SHORT>(HIWORD(wp)); break;
      }
      SetTop(l, top);
      return 0;
    }
  }
  return std::nullopt;
}

// The items: adding, removing, their texts and data, finding one by its text.
Answer Items(ListWnd& l, UINT msg, WPARAM wp, LPARAM lp) {
  const int index = static_cast<int>(static_cast<LONG_PTR>(wp));
  switch (msg) {
    case LB_ADDSTRING: {
      const Item item = NewItem(l, lp);
      const bool sorted = (l.Style() & LBS_SORT) && l.HasStrings();
      return InsertAt(l, sorted ? SortedIndex(l, item.text) : l.Count(), item);
    }
    case LB_INSERTSTRING:
      if (index > l.Count()) return static_cast<LRESULT>(LB_ERR);
      return InsertAt(l, index, NewItem(l, lp));
    case LB_DELETESTRING:
      if (!l.Valid(index)) return static_cast<LRESULT>(LB_ERR);
      l.items.erase(l.items.begin() + index);
      if (l.cur == index)
        l.cur = -1;
      else if (l.cur > index)
        --l.cur;
      if (l.caret > index || l.caret >= l.Count()) l.caret = std::max(0, l.caret - 1);
      if (l.anchor > index || l.anchor >= l.Count()) l.anchor = std::max(0, l.anchor - 1);
      SetTop(l, l.top);
      Invalidate(l);
      return l.Count();
    case LB_RESETCONTENT:
      l.items.clear();
      l.cur = -1;
      l.caret = l.anchor = l.top = 0;
      Invalidate(l);
      UpdateScrollBar(l);
      return 0;
    case LB_GETCOUNT: return l.Count();
    case LB_GETTEXT:
      if (!l.Valid(index)) return static_cast<LRESULT>(LB_ERR);
      if (!l.HasStrings()) {
        if (lp) *reinterpret_cast<ULONG_PTR*>(lp) = l.items[static_cast<std::size_t>(index)].data;
        return sizeof(ULONG_PTR);
      }
      return CopyText(l.items[static_cast<std::size_t>(index)].text, lp);
    case LB_GETTEXTLEN:
      if (!l.Valid(index)) return static_cast<LRESULT>(LB_ERR);
      return l.HasStrings() ? static_cast<LRESULT>(l.items[static_cast<std::size_t>(index)].text.size())
                            : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case LB_GETITEMDATA:
      return l.Valid(index) ? static_cast<LRESULT>(l.items[static_cast<std::size_t>(index)].data)
                            : static_cast<LRESULT>(LB_ERR);
    case LB_SETITEMDATA:
      if (!l.Valid(index)) return static_cast<LRESULT>(LB_ERR);
      l.items[static_cast<std::size_t>(index)].data = static_cast<ULONG_PTR>(lp);
      return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return Find(l, index, lp ? reinterpret_cast<const Char*>(lp) : u"", msg == LB_FINDSTRINGEXACT);
  }
  return std::nullopt;
}

// The selection: the current item, or the items of a multiple-selection list.
Answer Selection(ListWnd& l, UINT msg, WPARAM wp, LPARAM lp) {
  const int index = static_cast<int>(static_cast<LONG_PTR>(wp));
  switch (msg) {
    case LB_SETCURSEL:
      if (l.Multi()) return static_cast<LRESULT>(LB_ERR);
      SelectOnly(l, l.Valid(index) ? index : -1);
      ShowItem(l, index);
      return l.Valid(index) ? index : static_cast<LRESULT>(LB_ERR);
    case LB_GETCURSEL:
      if (l.Multi()) return l.Count() ? l.caret : static_cast<LRESULT>(LB_ERR);
      return l.cur;
    case LB_SETSEL: {
      if (!l.Multi()) return static_cast<LRESULT>(LB_ERR);
      const int i = static_cast<int>(lp);
      if (i == -1) {
        for (Item& x : l.items) x.selected = wp != 0;
      } else if (l.Valid(i)) {
        l.items[static_cast<std::size_t>(i)].selected = wp != 0;
        if (wp) l.caret = l.anchor = i;
      } else {
        return static_cast<LRESULT>(LB_ERR);
      }
      Invalidate(l);
      return 0;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!l.Multi()) return static_cast<LRESULT>(LB_ERR);
      int a = msg == LB_SELITEMRANGE ? LOWORD(static_cast<DWORD_PTR>(lp)) : index;
      int b = msg == LB_SELITEMRANGE ? HIWORD(static_cast<DWORD_PTR>(lp)) : static_cast<int>(lp);
      const bool select = msg == LB_SELITEMRANGE ? wp != 0 : a <= b;
      if (a > b) std::swap(a, b);
      for (int k = std::max(a, 0); k <= b && k < l.Count(); ++k) l.items[static_cast<std::size_t>(k)].selected = select;
      Invalidate(l);
      return 0;
    }
    case LB_GETSEL:
      if (!l.Valid(index)) return static_cast<LRESULT>(LB_ERR);
      return l.Multi() ? l.items[static_cast<std::size_t>(index)].selected : index == l.cur;
    case LB_GETSELCOUNT: {
      if (!l.Multi()) return static_cast<LRESULT>(LB_ERR);
      int n = 0;
      for (const Item& x : l.items) n += x.selected;
      return n;
    }
    case LB_GETSELITEMS: {
      if (!l.Multi()) return static_cast<LRESULT>(LB_ERR);
      auto* out = reinterpret_cast<int*>(lp);
      int n = 0;
      for (int k = 0; k < l.Count() && n < index && out; ++k)
        if (l.items[static_cast<std::size_t>(k)].selected) out[n++] = k;
      return n;
    }
  }
  return std::nullopt;
}

// The caret item and the anchor, and selecting an item by its text.
Answer Caret(ListWnd& l, UINT msg, WPARAM wp, LPARAM lp) {
  const int index = static_cast<int>(static_cast<LONG_PTR>(wp));
  switch (msg) {
    case LB_SELECTSTRING: {
      const int i = Find(l, index, lp ? reinterpret_cast<const Char*>(lp) : u"", false);
      if (i >= 0) {
        if (l.Multi())
          l.caret = i;
        else
          SelectOnly(l, i);
        ShowItem(l, i);
      }
      return i;
    }
    case LB_SETCARETINDEX:
      if (!l.Valid(index)) return static_cast<LRESULT>(LB_ERR);
      l.caret = index;
      ShowItem(l, index);
      Invalidate(l);
      return 0;
    case LB_GETCARETINDEX: return l.Multi() ? l.caret : (l.cur >= 0 ? l.cur : 0);
    case LB_SETANCHORINDEX:
      if (!l.Valid(index)) return static_cast<LRESULT>(LB_ERR);
      l.anchor = index;
      return 0;
    case LB_GETANCHORINDEX: return l.anchor;
  }
  return std::nullopt;
}

// Where the items stand: the top item, column width, item heights and rectangles, the item at a point.
Answer Geometry(ListWnd& l, UINT msg, WPARAM wp, LPARAM lp) {
  const int index = static_cast<int>(static_cast<LONG_PTR>(wp));
  switch (msg) {
    case LB_SETTOPINDEX:
      if (!l.Valid(index) && !(index == 0 && l.Count() == 0)) return static_cast<LRESULT>(LB_ERR);
      SetTop(l, index);
      return 0;
    case LB_GETTOPINDEX: return l.top;
    case LB_SETCOLUMNWIDTH:
      l.columnWidth = std::max(static_cast<int>(wp), 1);
      SetTop(l, l.top);
      Invalidate(l);
      return 0;
    case LB_SETITEMHEIGHT:
      if (LOWORD(static_cast<DWORD_PTR>(lp)) == 0 || LOWORD(static_cast<DWORD_PTR>(lp)) > 255)
        return static_cast<LRESULT>(LB_ERR);
      // A variable list sets the height of the item wParam names; without that item, the default height.
      if (l.Variable() && l.Valid(index))
        l.items[static_cast<std::size_t>(index)].height = LOWORD(static_cast<DWORD_PTR>(lp));
      else
        l.itemHeight = LOWORD(static_cast<DWORD_PTR>(lp));
      SetTop(l, l.top);
      Invalidate(l);
      return 0;
    case LB_GETITEMHEIGHT: return HeightOf(l, index);
    case LB_GETITEMRECT:
      if (!l.Valid(index) && index != 0) return static_cast<LRESULT>(LB_ERR);
      if (lp) *reinterpret_cast<RECT*>(lp) = ItemRect(l, index);
      return 1;
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      const int i = ItemFromPoint(l, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, &outside);
      return MAKELONG(static_cast<WORD>(i), outside ? 1 : 0);
    }
  }
  return std::nullopt;
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto it = stdctl::States<ListWnd>().find(hwnd);
  if (it == stdctl::States<ListWnd>().end()) {
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    auto l = std::make_unique<ListWnd>();
    l->hwnd = hwnd;
    l->popup = (cs->style & WS_POPUP) != 0;
    l->vscroll = (cs->style & WS_VSCROLL) != 0;
    l->hscroll = (cs->style & WS_HSCROLL) != 0;
    if (l->popup) l->combo = static_cast<HWND>(cs->lpCreateParams);
    stdctl::States<ListWnd>()[hwnd] = std::move(l);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (msg == WM_NCDESTROY) {
    stdctl::States<ListWnd>().erase(it);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  for (Job* job : {WindowState, Keyboard, Mouse, Scrolling, Items, Selection, Caret, Geometry})
    if (Answer answer = job(*it->second, msg, wp, lp)) return *answer;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

LRESULT stdctl::ListBoxProc(HWND h, UINT m, WPARAM w, LPARAM l) { return Proc(h, m, w, l); }

void stdctl::DrawListText(HDC dc, const RECT& r, const String& text, bool selected, bool focused, bool enabled,
                          int below) {
  COLORREF oldText = 0;
  if (selected) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else if (!enabled) {
    oldText = SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else {
    oldText = GetTextColor(dc);
  }
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  ExtTextOutW(dc, r.left + 2, r.top + below, ETO_CLIPPED, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  if (focused) DrawFocusRect(dc, &r);
}

}  // namespace forms
