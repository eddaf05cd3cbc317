// Menus: the handle table and item API, the system menu, and the menu loop shared by popup menus (each level a
// "#32768" window) and the menu bar in the non-client area.

#include <climits>
#include <cstdlib>

#include "platform/win/flagsets.h"
#include "platform/win/look_internal.h"

namespace win::detail {
namespace {

struct Item {
  UINT type = 0, state = 0, id = 0;
  HMENU sub = nullptr;
  HBITMAP checked = nullptr, unchecked = nullptr, bitmap = nullptr;
  ULONG_PTR data = 0;
  std::u16string text;
};

struct MenuData {
  std::vector<Item> items;
};

struct Menus {
  std::recursive_mutex mu;
  std::map<UINT_PTR, MenuData> table;
  UINT_PTR next = 0x30004;
};
Menus& M() {
  static auto* m = new Menus;
  return *m;
}

MenuData* Data(HMENU menu) {
  auto it = M().table.find(reinterpret_cast<UINT_PTR>(menu));
  return it == M().table.end() ? nullptr : &it->second;
}

HMENU NewMenu() {
  std::lock_guard lk(M().mu);
  HMENU h = reinterpret_cast<HMENU>(M().next);
  M().next += 4;
  M().table[reinterpret_cast<UINT_PTR>(h)];
  return h;
}

// The item a position or command names; by command the search goes into submenus, where the menu found is
// returned through `owner`.
Item* Locate(HMENU menu, UINT item, bool byPosition, HMENU* owner = nullptr, int* index = nullptr, int depth = 0) {
  MenuData* d = Data(menu);
  if (!d || depth > 16) return nullptr;
  if (byPosition) {
    if (item >= d->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (index) *index = static_cast<int>(item);
    return &d->items[item];
  }
  for (std::size_t i = 0; i < d->items.size(); ++i) {
    Item& it = d->items[i];
    if (it.sub) {
      if (Item* found = Locate(it.sub, item, false, owner, index, depth + 1)) return found;
      if (reinterpret_cast<UINT_PTR>(it.sub) == item) {
        if (owner) *owner = menu;
        if (index) *index = static_cast<int>(i);
        return &it;
      }
    } else if (it.id == item && !(it.type & MFT_SEPARATOR)) {
      if (owner) *owner = menu;
      if (index) *index = static_cast<int>(i);
      return &it;
    }
  }
  return nullptr;
}

// Builds an item from the classic flags of AppendMenu/InsertMenu/ModifyMenu.
Item FromFlags(UINT flags, UINT_PTR idOrSub, LPCWSTR text) {
  Item it;
  it.type = flags & (MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW | MFT_RIGHTJUSTIFY | MFT_SEPARATOR);
  it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (flags & MF_POPUP)
    it.sub = reinterpret_cast<HMENU>(idOrSub);
  else
    it.id = static_cast<UINT>(idOrSub);
  if (flags & MF_BITMAP) {
    it.type |= MFT_BITMAP;
    it.bitmap = reinterpret_cast<HBITMAP>(const_cast<WCHAR*>(text));
  } else if (flags & MF_OWNERDRAW) {
    it.data = reinterpret_cast<ULONG_PTR>(text);
  } else if (!(flags & MF_SEPARATOR) && text) {
    it.text = text;
  }
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && !text && !(flags & MF_POPUP)) it.type |= MFT_SEPARATOR;
  return it;
}

void Apply(Item& it, const MENUITEMINFOW& mi) {
  if (mi.fMask & MIIM_FTYPE) it.type = mi.fType;
  if (mi.fMask & MIIM_TYPE) {
    it.type = mi.fType;
    if (mi.fType & MFT_BITMAP)
      it.bitmap = reinterpret_cast<HBITMAP>(mi.dwTypeData);
    else if (!(mi.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)))
      it.text = mi.dwTypeData ? mi.dwTypeData : u"";
  }
  if (mi.fMask & MIIM_STRING) it.text = mi.dwTypeData ? mi.dwTypeData : u"";
  if (mi.fMask & MIIM_STATE) it.state = mi.fState;
  if (mi.fMask & MIIM_ID) it.id = mi.wID;
  if (mi.fMask & MIIM_SUBMENU) it.sub = mi.hSubMenu;
  if (mi.fMask & MIIM_CHECKMARKS) it.checked = mi.hbmpChecked, it.unchecked = mi.hbmpUnchecked;
  if (mi.fMask & MIIM_DATA) it.data = mi.dwItemData;
  if (mi.fMask & MIIM_BITMAP) it.bitmap = mi.hbmpItem;
}

bool InsertItem(HMENU menu, UINT position, bool byPosition, Item item) {
  std::lock_guard lk(M().mu);
  MenuData* d = Data(menu);
  if (!d || (item.sub && (!Data(item.sub) || item.sub == menu))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  HMENU owner = menu;
  int index = static_cast<int>(d->items.size());
  if (byPosition) {
    if (position < d->items.size()) index = static_cast<int>(position);
  } else if (position != static_cast<UINT>(-1) && Locate(menu, position, false, &owner, &index)) {
    d = Data(owner);
  }
  d->items.insert(d->items.begin() + index, std::move(item));
  return true;
}

// ---- Measuring and painting items -----------------------------------------------------------------------------

constexpr int kTextPad = 6, kSeparatorHeight = 8, kPopupEdge = 3, kBarBreakGap = 4;

// A popup item's check-mark cell, its submenu arrow's cell and the glyphs in them: their measures at 96 pixels per
// inch, as much larger as the screen is denser, as its items' text and height are.
struct Cells {
  int check, arrow, glyph;
};
Cells CellsAtDensity() {
  const int ppi = gdi::Ppi();
  return {gdi::AtPpi(20, ppi), gdi::AtPpi(16, ppi), gdi::AtPpi(16, ppi)};
}

struct Split {
  std::u16string label, accel;
};
Split SplitTab(const std::u16string& text) {
  auto tab = text.find(u'\t');
  if (tab == std::u16string::npos) return {text, {}};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

SIZE TextSize(HDC dc, const std::u16string& s, bool prefix) {
  RECT r{0, 0, 0, 0};
  if (s.empty()) return {0, 0};
  DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, DT_SINGLELINE | DT_CALCRECT | (prefix ? 0 : DT_NOPREFIX));
  return {r.right - r.left, r.bottom - r.top};
}

struct ScratchDc {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, SystemFontHandle(fonts::SystemFontKind::Menu));
  ~ScratchDc() {
    SelectObject(dc, old);
    DeleteDC(dc);
  }
};

SIZE BitmapSize(HBITMAP b) {
  BITMAP bm{};
  if (!b || b == HBMMENU_CALLBACK || !GetObjectW(b, sizeof bm, &bm)) return {0, 0};
  return {bm.bmWidth, bm.bmHeight};
}

// A copy of the menu's items, so that they can be measured and drawn without the table lock.
std::vector<Item> ItemsOf(HMENU menu) {
  std::lock_guard lk(M().mu);
  MenuData* d = Data(menu);
  return d ? d->items : std::vector<Item>{};
}

// Item rectangles of a popup menu in its window's client coordinates; owner-drawn items ask the owner. An item that
// breaks the menu starts a new column to the right, each column as wide as its widest item; a bar break leaves room
// for the line between the columns, which owner-drawn items draw themselves.
std::vector<RECT> LayoutPopup(HMENU menu, HWND owner, SIZE* total) {
  const std::vector<Item> items = ItemsOf(menu);
  ScratchDc s;
  const Cells cells = CellsAtDensity();
  const int itemH = GetSystemMetrics(SM_CYMENU);
  std::vector<RECT> rects;
  rects.reserve(items.size());
  int x = kPopupEdge, bottom = kPopupEdge;
  for (std::size_t first = 0; first < items.size();) {
    std::size_t end = first + 1;
    while (end < items.size() && !(items[end].type & (MFT_MENUBREAK | MFT_MENUBARBREAK))) ++end;
    if (first > 0 && (items[first].type & MFT_MENUBARBREAK) && !(items[first].type & MFT_OWNERDRAW)) x += kBarBreakGap;
    int labelW = 0, accelW = 0, y = kPopupEdge;
    for (std::size_t i = first; i < end; ++i) {
      const Item& it = items[i];
      int h = itemH;
      if (it.type & MFT_SEPARATOR) {
        h = kSeparatorHeight;
      } else if (it.type & MFT_OWNERDRAW) {
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, it.id, 0, 0, it.data};
        SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        h = static_cast<int>(mis.itemHeight);
        labelW = std::max(labelW, static_cast<int>(mis.itemWidth));
      } else if (it.type & MFT_BITMAP) {
        SIZE b = BitmapSize(it.bitmap);
        h = std::max(h, static_cast<int>(b.cy));
        labelW = std::max(labelW, static_cast<int>(b.cx));
      } else {
        Split sp = SplitTab(it.text);
        labelW = std::max(labelW, static_cast<int>(TextSize(s.dc, sp.label, true).cx));
        accelW = std::max(accelW, static_cast<int>(TextSize(s.dc, sp.accel, false).cx));
      }
      rects.push_back({x, y, x, y + h});
      y += h;
    }
    const int width = cells.check + labelW + (accelW ? kTextPad * 2 + accelW : 0) + cells.arrow;
    for (std::size_t i = first; i < end; ++i) rects[i].right = x + width;
    x += width;
    bottom = std::max(bottom, y);
    first = end;
  }
  if (items.empty()) x += cells.check + cells.arrow;
  *total = {x + kPopupEdge, bottom + kPopupEdge};
  return rects;
}

// Item rectangles of a menu bar in window coordinates: lines of SM_CYMENU from the bar's top, wrapping at its right
// edge and at items that start a new column.
std::vector<RECT> LayoutBar(HWND owner, HMENU menu, const RECT& bar) {
  const std::vector<Item> items = ItemsOf(menu);
  ScratchDc s;
  std::vector<RECT> rects;
  int x = bar.left, y = bar.top, h = GetSystemMetrics(SM_CYMENU);
  for (const Item& it : items) {
    int w = (it.type & MFT_SEPARATOR) ? kTextPad : TextSize(s.dc, SplitTab(it.text).label, true).cx + 2 * kTextPad;
    if (it.type & MFT_BITMAP) w = BitmapSize(it.bitmap).cx + 2;
    if (it.type & MFT_OWNERDRAW) {
      MEASUREITEMSTRUCT mis{ODT_MENU, 0, it.id, 0, 0, it.data};
      SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      w = static_cast<int>(mis.itemWidth);
    }
    if (x > bar.left && (x + w > bar.right || (it.type & (MFT_MENUBREAK | MFT_MENUBARBREAK)))) {
      x = bar.left;
      y += h;
    }
    rects.push_back({x, y, x + w, y + h});
    x += w;
  }
  return rects;
}

void DrawBitmap(HDC dc, HBITMAP b, int x, int y) {
  SIZE sz = BitmapSize(b);
  if (!sz.cx) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, b);
  BitBlt(dc, x, y, sz.cx, sz.cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

void DrawItem(HDC dc, HWND owner, HMENU menu, const Item& it, RECT r, bool selected, bool bar) {
  bool grayed = it.state & MFS_GRAYED;
  if (it.type & MFT_OWNERDRAW) {
    UINT state = (selected ? ODS_SELECTED : 0) | (grayed ? ODS_GRAYED | ODS_DISABLED : 0) |
                 ((it.state & MFS_CHECKED) ? ODS_CHECKED : 0) | ((it.state & MFS_DEFAULT) ? ODS_DEFAULT : 0);
    DRAWITEMSTRUCT dis{ODT_MENU, 0, it.id, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(menu), dc, r, it.data};
    SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (it.type & MFT_SEPARATOR) {
    if (bar) return;
    RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  if (bar && selected) {
    RECT e = r;
    DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
  } else if (selected) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  COLORREF text = GetSysColor(grayed ? COLOR_GRAYTEXT : (selected && !bar) ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  SetTextColor(dc, text);
  SetBkMode(dc, TRANSPARENT);
  const Cells cells = CellsAtDensity();
  const int glyphTop = r.top + (r.bottom - r.top - cells.glyph) / 2;
  if (!bar && (it.state & MFS_CHECKED)) {
    HBITMAP own = it.checked;
    if (own) {
      DrawBitmap(dc, own, r.left + 2, r.top + 2);
    } else {
      RECT c{r.left + 2, glyphTop, r.left + 2 + cells.glyph, glyphTop + cells.glyph};
      DrawFrameControl(dc, &c, DFC_MENU, (it.type & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    }
  } else if (!bar && it.bitmap && !(it.type & MFT_BITMAP)) {
    DrawBitmap(dc, it.bitmap, r.left + 2, r.top + 2);
  }
  if (it.type & MFT_BITMAP) {
    DrawBitmap(dc, it.bitmap, r.left + (bar ? 1 : cells.check), r.top + 1);
  } else {
    Split sp = SplitTab(it.text);
    RECT tr = bar ? r : RECT{r.left + cells.check, r.top, r.right - cells.arrow, r.bottom};
    HGDIOBJ oldFont = nullptr;
    HFONT bold = nullptr;
    if (it.state & MFS_DEFAULT) {
      LOGFONTW lf = fonts::SystemFont(fonts::SystemFontKind::Menu, gdi::Ppi());
      lf.lfWeight = FW_BOLD;
      bold = CreateFontIndirectW(&lf);
      oldFont = SelectObject(dc, bold);
    }
    DrawLabel(dc, sp.label, tr, DT_SINGLELINE | DT_VCENTER | (bar ? DT_CENTER : DT_LEFT));
    if (!sp.accel.empty())
      DrawTextW(dc, sp.accel.c_str(), static_cast<int>(sp.accel.size()), &tr,
                DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    if (bold) {
      SelectObject(dc, oldFont);
      DeleteObject(bold);
    }
  }
  if (!bar && it.sub) {
    RECT a{r.right - cells.arrow, glyphTop, r.right, glyphTop + cells.glyph};
    DrawFrameControl(dc, &a, DFC_MENU, DFCS_MENUARROW);
  }
}

// ---- The menu loop ---------------------------------------------------------------------------------------------

struct Level {
  HMENU menu = nullptr;
  HWND wnd = nullptr;  // the popup window; nullptr for the menu bar
  int selected = -1;
  std::vector<RECT> rects;  // item rectangles: popup client or bar window coordinates
};

struct Tracker {
  HWND owner = nullptr;
  UINT flags = 0;
  bool bar = false, system = false, notify = true, cancel = false;
  bool mouseMode = false;  // a popup of the bar opens as the mouse moves over the bar
  UINT result = 0;
  std::vector<Level> levels;
  Tracker();
  ~Tracker();
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;
};

// The menu loops running on this thread, innermost last: popup windows find their menu through them.
thread_local std::vector<Tracker*> trackers;
Tracker::Tracker() { trackers.push_back(this); }
Tracker::~Tracker() { trackers.erase(std::find(trackers.begin(), trackers.end(), this)); }

Level* LevelOf(HWND popup) {
  for (Tracker* t : trackers)
    for (Level& l : t->levels)
      if (l.wnd == popup) return &l;
  return nullptr;
}

Tracker* TrackerOf(HWND popup) {
  for (Tracker* t : trackers)
    for (Level& l : t->levels)
      if (l.wnd == popup) return t;
  return nullptr;
}

RECT ScreenItem(const Tracker& t, const Level& l, int i) {
  RECT r = l.rects[static_cast<std::size_t>(i)];
  if (l.wnd) {
    RECT wr;
    GetWindowRect(l.wnd, &wr);
    return Offset(r, wr.left, wr.top);
  }
  return ToScreen(t.owner, r);
}

void Notify(Tracker& t, UINT msg, WPARAM wp, LPARAM lp) {
  if (t.notify && IsWindow(t.owner)) SendMessageW(t.owner, msg, wp, lp);
}

void SendSelect(Tracker& t, Level& l, bool mouse) {
  auto items = ItemsOf(l.menu);
  if (l.selected < 0 || l.selected >= static_cast<int>(items.size())) return;
  const Item& it = items[static_cast<std::size_t>(l.selected)];
  UINT flags = (it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT)) | MF_HILITE | (it.sub ? MF_POPUP : 0) |
               (mouse ? MF_MOUSESELECT : 0) | (t.system ? MF_SYSMENU : 0) |
               (it.type & (MFT_OWNERDRAW | MFT_BITMAP | MFT_SEPARATOR));
  UINT id = it.sub ? static_cast<UINT>(l.selected) : it.id;
  Notify(t, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(flags)),
         reinterpret_cast<LPARAM>(l.menu));
}

void RepaintLevel(Tracker& t, Level& l) {
  if (l.wnd) {
    InvalidateRect(l.wnd, nullptr, TRUE);
    UpdateWindow(l.wnd);
  } else if (auto* look = LookOf(t.owner)) {
    look->menuBarSelected = l.selected;
    RedrawFrame(t.owner);
  }
}

void CloseLevelsAbove(Tracker& t, std::size_t keep) {
  while (t.levels.size() > keep) {
    Level l = t.levels.back();
    t.levels.pop_back();
    if (l.wnd) {
      DestroyWindow(l.wnd);
      Notify(t, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(l.menu), t.system ? MAKELPARAM(0, MF_SYSMENU) : 0);
    } else if (auto* look = LookOf(t.owner)) {
      look->menuBarSelected = -1;
      RedrawFrame(t.owner);
    }
  }
}

void Select(Tracker& t, std::size_t level, int index, bool mouse) {
  CloseLevelsAbove(t, level + 1);
  Level& l = t.levels[level];
  if (l.selected == index) return;
  l.selected = index;
  RepaintLevel(t, l);
  SendSelect(t, l, mouse);
}

void OpenPopup(Tracker& t, HMENU menu, POINT at, const RECT* exclude, int indexInParent) {
  if (t.system) SystemMenuOf(t.owner);  // states follow the window before the owner sees the menu
  Notify(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
         MAKELPARAM(static_cast<WORD>(indexInParent), t.system ? 1 : 0));
  SIZE size;
  Level l;
  l.menu = menu;
  l.rects = LayoutPopup(menu, t.owner, &size);
  SIZE scr{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (t.levels.empty() || !t.levels.back().wnd) {  // the first popup honours the alignment flags
    if (t.flags & TPM_RIGHTALIGN)
      at.x -= size.cx;
    else if (t.flags & TPM_CENTERALIGN)
      at.x -= size.cx / 2;
    if (t.flags & TPM_BOTTOMALIGN)
      at.y -= size.cy;
    else if (t.flags & TPM_VCENTERALIGN)
      at.y -= size.cy / 2;
  }
  if (at.x + size.cx > scr.cx) at.x = exclude ? exclude->left - size.cx : scr.cx - size.cx;
  if (at.y + size.cy > scr.cy)
    at.y = exclude && !t.levels.empty() && !t.levels.back().wnd ? exclude->top - size.cy : scr.cy - size.cy;
  at.x = std::max<int>(0, at.x);
  at.y = std::max<int>(0, at.y);
  l.wnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, MAKEINTATOM(32768), u"", WS_POPUP | WS_CLIPSIBLINGS, at.x,
                          at.y, size.cx, size.cy, t.owner, nullptr, nullptr, nullptr);
  if (!l.wnd) return;
  t.levels.push_back(l);
  ShowWindow(l.wnd, SW_SHOWNOACTIVATE);
  UpdateWindow(l.wnd);
  // Another program holds the pointer: the menu would miss the click elsewhere that dismisses it and stay open over
  // that program, keeping the keys from it. It closes instead.
  if (!display::Current().MenusHoldPointer()) t.cancel = true;
}

// Opens the submenu of the selected item of a level.
bool OpenSelected(Tracker& t, std::size_t level, bool selectFirst) {
  Level& l = t.levels[level];
  auto items = ItemsOf(l.menu);
  if (l.selected < 0 || l.selected >= static_cast<int>(items.size())) return false;
  const Item& it = items[static_cast<std::size_t>(l.selected)];
  if (!it.sub || (it.state & MFS_GRAYED)) return false;
  CloseLevelsAbove(t, level + 1);
  RECT r = ScreenItem(t, l, l.selected);
  POINT at = l.wnd ? POINT{r.right - 2, r.top - kPopupEdge} : POINT{r.left, r.bottom};
  OpenPopup(t, it.sub, at, &r, l.selected);
  if (selectFirst && t.levels.size() == level + 2) {
    auto subItems = ItemsOf(it.sub);
    for (std::size_t i = 0; i < subItems.size(); ++i)
      if (!(subItems[i].type & MFT_SEPARATOR)) {
        Select(t, level + 1, static_cast<int>(i), false);
        break;
      }
  }
  return true;
}

// The item of a level under a screen point, or -1.
int ItemAt(const Tracker& t, const Level& l, POINT p) {
  for (std::size_t i = 0; i < l.rects.size(); ++i)
    if (Contains(ScreenItem(t, l, static_cast<int>(i)), p)) return static_cast<int>(i);
  return -1;
}

bool InsideLevel(const Tracker& t, const Level& l, POINT p) {
  if (l.wnd) {
    RECT wr;
    GetWindowRect(l.wnd, &wr);
    return Contains(wr, p);
  }
  return ItemAt(t, l, p) >= 0;
}

// Enter on an item: opens its submenu, or ends the loop with its command. False when nothing can happen.
bool Choose(Tracker& t, std::size_t level) {
  Level& l = t.levels[level];
  auto items = ItemsOf(l.menu);
  if (l.selected < 0 || l.selected >= static_cast<int>(items.size())) return false;
  const Item& it = items[static_cast<std::size_t>(l.selected)];
  if (it.type & MFT_SEPARATOR) return false;
  if (it.sub) return OpenSelected(t, level, true);
  if (it.state & MFS_GRAYED) return false;
  t.result = it.id;
  return true;
}

void Step1(Tracker& t, std::size_t level, int dir) {
  Level& l = t.levels[level];
  auto items = ItemsOf(l.menu);
  int n = static_cast<int>(items.size());
  if (!n) return;
  int i = l.selected;
  for (int k = 0; k < n; ++k) {
    i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
    if (!(items[static_cast<std::size_t>(i)].type & MFT_SEPARATOR)) break;
  }
  Select(t, level, i, false);
}

// Left or right from a popup's selected item into the next column of its items, to the item nearest its row. False
// when there is no column that way.
bool StepColumn(Tracker& t, std::size_t level, int dir) {
  Level& l = t.levels[level];
  if (!l.wnd || l.selected < 0 || l.selected >= static_cast<int>(l.rects.size())) return false;
  const auto items = ItemsOf(l.menu);
  const RECT from = l.rects[static_cast<std::size_t>(l.selected)];
  int column = dir > 0 ? INT_MAX : INT_MIN;  // the left edge of the next column that way
  for (const RECT& r : l.rects)
    if (dir > 0 ? r.left > from.left && r.left < column : r.left < from.left && r.left > column) column = r.left;
  int best = -1, bestDistance = INT_MAX;
  for (std::size_t i = 0; i < l.rects.size() && i < items.size(); ++i) {
    if (l.rects[i].left != column || (items[i].type & MFT_SEPARATOR)) continue;
    const int distance = std::abs(l.rects[i].top - from.top);
    if (distance < bestDistance) best = static_cast<int>(i), bestDistance = distance;
  }
  if (best < 0) return false;
  Select(t, level, best, false);
  return true;
}

// A bar item moves by one; its popup opens when one was open.
void MoveOnBar(Tracker& t, int dir) {
  bool wasOpen = t.levels.size() > 1;
  Step1(t, 0, dir);
  if (wasOpen) OpenSelected(t, 0, true);
}

void Mnemonic(Tracker& t, WCHAR c) {
  std::size_t top = t.levels.size() - 1;
  Level& l = t.levels[top];
  auto items = ItemsOf(l.menu);
  std::vector<int> hits;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!(items[i].type & (MFT_SEPARATOR | MFT_OWNERDRAW)) && MnemonicOf(items[i].text) == UpperChar(c))
      hits.push_back(static_cast<int>(i));
  if (hits.size() == 1) {
    Select(t, top, hits[0], false);
    Choose(t, top);
    return;
  }
  if (hits.size() > 1) {
    auto next = std::upper_bound(hits.begin(), hits.end(), l.selected);
    Select(t, top, next == hits.end() ? hits[0] : *next, false);
    return;
  }
  WORD kind = static_cast<WORD>((l.wnd ? MF_POPUP : 0) | (t.system ? MF_SYSMENU : 0));
  LRESULT r =
      IsWindow(t.owner) ? SendMessageW(t.owner, WM_MENUCHAR, MAKEWPARAM(c, kind), reinterpret_cast<LPARAM>(l.menu)) : 0;
  switch (HIWORD(static_cast<DWORD>(r))) {
    case MNC_EXECUTE:
      Select(t, top, LOWORD(static_cast<DWORD>(r)), false);
      Choose(t, top);
      break;
    case MNC_SELECT: Select(t, top, LOWORD(static_cast<DWORD>(r)), false); break;
    case MNC_CLOSE: t.cancel = true; break;
    default: MessageBeep(0);
  }
}

// One message of the menu loop.
Step TrackStep(Tracker& t, HWND capture, MSG& m) {
  if (t.cancel || t.result || GetCapture() != capture || t.levels.empty()) return Step::Stop;
  bool rightButton = t.flags & TPM_RIGHTBUTTON;
  switch (m.message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      if (m.message == WM_RBUTTONUP && !rightButton) return Step::Handled;
      for (std::size_t k = t.levels.size(); k-- > 0;) {
        Level& l = t.levels[k];
        if (!InsideLevel(t, l, m.pt)) continue;
        int i = ItemAt(t, l, m.pt);
        if (i < 0) break;
        if (m.message == WM_MOUSEMOVE) {
          if (!l.wnd && !t.mouseMode) break;
          bool changed = l.selected != i;
          Select(t, k, i, true);
          if (changed || t.levels.size() == k + 1) OpenSelected(t, k, false);
        } else if (l.wnd) {
          Select(t, k, i, true);
          auto items = ItemsOf(l.menu);
          const Item& it = items[static_cast<std::size_t>(i)];
          if (!it.sub && !(it.type & MFT_SEPARATOR) && !(it.state & MFS_GRAYED)) {
            t.result = it.id;
            return Step::Stop;
          }
        }
        break;
      }
      return Step::Handled;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: {
      for (std::size_t k = t.levels.size(); k-- > 0;) {
        Level& l = t.levels[k];
        if (!InsideLevel(t, l, m.pt)) continue;
        if (!l.wnd) {  // a click on the open bar item closes the menu; another one opens its own
          int i = ItemAt(t, l, m.pt);
          if (i == l.selected && t.levels.size() > 1) {
            t.cancel = true;
            return Step::Stop;
          }
          t.mouseMode = true;
          Select(t, 0, i, true);
          OpenSelected(t, 0, false);
        }
        return Step::Handled;
      }
      t.cancel = true;  // a click elsewhere dismisses the menu and is swallowed
      return Step::Stop;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      std::size_t top = t.levels.size() - 1;
      bool onBar = t.bar && top == 0;
      switch (static_cast<int>(m.wParam)) {
        case VK_UP:
        case VK_DOWN:
          if (onBar)
            OpenSelected(t, 0, true);
          else
            Step1(t, top, m.wParam == static_cast<WPARAM>(VK_DOWN) ? 1 : -1);
          return Step::Handled;
        case VK_RIGHT:
          if (onBar)
            MoveOnBar(t, 1);
          else if (!OpenSelected(t, top, true) && !StepColumn(t, top, 1) && t.bar)
            MoveOnBar(t, 1);
          return Step::Handled;
        case VK_LEFT:
          if (!onBar && StepColumn(t, top, -1)) return Step::Handled;
          if (onBar || (t.bar && top == 1))
            MoveOnBar(t, -1);
          else if (top > 0)
            CloseLevelsAbove(t, top);
          return Step::Handled;
        case VK_RETURN: return Choose(t, top) && t.result ? Step::Stop : Step::Handled;
        case VK_ESCAPE:
          if (top == 0) {
            t.cancel = true;
            return Step::Stop;
          }
          CloseLevelsAbove(t, top);
          return Step::Handled;
        case VK_MENU:
        case VK_F10: t.cancel = true; return Step::Stop;
      }
      TranslateMessage(&m);
      return Step::Handled;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
      Mnemonic(t, static_cast<WCHAR>(m.wParam));
      return t.result || t.cancel ? Step::Stop : Step::Handled;
  }
  return IsMouseMessage(m.message) || IsKeyMessage(m.message) ? Step::Handled : Step::Dispatch;
}

// Runs the loop until a command is chosen or the menu is dismissed; the result is the command or 0.
UINT RunTracker(Tracker& t) {
  HWND capture = t.owner;
  SetCapture(capture);
  auto idle = [&] {
    if (!t.levels.empty() && t.levels.back().wnd)
      Notify(t, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(t.levels.back().wnd));
  };
  if (!t.result && !t.cancel)
    RunModalLoop(
        t.owner,
        [&](MSG& m) {
          Step s = TrackStep(t, capture, m);
          return t.cancel ? Step::Stop : s;  // a submenu the input opened may have closed the menu
        },
        idle);
  CloseLevelsAbove(t, 0);
  if (GetCapture() == capture) ReleaseCapture();
  Notify(t, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  Notify(t, WM_EXITMENULOOP, t.bar || t.system ? FALSE : TRUE, 0);
  return t.cancel ? 0 : t.result;
}

// Chooses a menu bar item from a key: 0 the first item, else the item with that mnemonic (WM_MENUCHAR otherwise).
int BarItemForKey(HWND hwnd, HMENU menu, WCHAR key, bool* viaMenuChar) {
  auto items = ItemsOf(menu);
  *viaMenuChar = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].type & MFT_SEPARATOR) continue;
    if (!key || MnemonicOf(items[i].text) == UpperChar(key)) return static_cast<int>(i);
  }
  if (!key) return -1;
  LRESULT r = SendMessageW(hwnd, WM_MENUCHAR, MAKEWPARAM(key, 0), reinterpret_cast<LPARAM>(menu));
  WORD code = HIWORD(static_cast<DWORD>(r));
  if (code == MNC_EXECUTE || code == MNC_SELECT) {
    *viaMenuChar = code == MNC_EXECUTE;
    return LOWORD(static_cast<DWORD>(r));
  }
  if (code != MNC_CLOSE) MessageBeep(0);
  return -1;
}

void PostCommand(HWND owner, UINT cmd, bool system, POINT pt) {
  if (!cmd || !IsWindow(owner)) return;
  if (system)
    SendMessageW(owner, WM_SYSCOMMAND, cmd, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
  else
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(cmd), 0), 0);
}

}  // namespace

bool IsMenuHandle(HMENU menu) {
  std::lock_guard lk(M().mu);
  return Data(menu) != nullptr;
}

void DestroyMenuTree(HMENU menu) {
  std::vector<HMENU> subs;
  {
    std::lock_guard lk(M().mu);
    MenuData* d = Data(menu);
    if (!d) return;
    for (auto& it : d->items)
      if (it.sub) subs.push_back(it.sub);
    M().table.erase(reinterpret_cast<UINT_PTR>(menu));
  }
  for (HMENU s : subs) DestroyMenuTree(s);
}

HMENU SystemMenuOf(HWND hwnd) {
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  if (!menu) return nullptr;
  // A maximised window is restored but neither moved, sized nor maximised; a minimised one is neither sized nor
  // minimised; a normal one is not restored; sizing needs a sizing frame, minimising and maximising their boxes.
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const bool minimized = style & WS_MINIMIZE, maximized = style & WS_MAXIMIZE;
  auto set = [&](UINT cmd, bool on) { EnableMenuItem(menu, cmd, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  set(SC_RESTORE, minimized || maximized);
  set(SC_MOVE, !maximized);
  set(SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized);
  set(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized);
  set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized);
  // The class only takes Close away; an application that greyed it keeps it grey.
  if (GetClassLongPtrW(hwnd, GCL_STYLE) & CS_NOCLOSE) set(SC_CLOSE, false);
  return menu;
}

void PaintMenuBar(HWND hwnd, HDC dc, const RECT& bar) {
  HMENU menu = GetMenu(hwnd);
  RECT r = bar;
  FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
  auto rects = LayoutBar(hwnd, menu, bar);
  auto items = ItemsOf(menu);
  auto* look = LookOf(hwnd);
  int selected = look ? look->menuBarSelected : -1;
  HGDIOBJ old = SelectObject(dc, SystemFontHandle(fonts::SystemFontKind::Menu));
  int saved = SaveDC(dc);
  IntersectClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
  for (std::size_t i = 0; i < items.size(); ++i)
    DrawItem(dc, hwnd, menu, items[i], rects[i], static_cast<int>(i) == selected || (items[i].state & MFS_HILITE),
             true);
  RestoreDC(dc, saved);
  SelectObject(dc, old);
}

int MenuBarLines(HWND hwnd, HMENU menu, int width) {
  auto rects = LayoutBar(hwnd, menu, RECT{0, 0, width, 0});
  return rects.empty() ? 1 : (rects.back().top - rects.front().top) / GetSystemMetrics(SM_CYMENU) + 1;
}

int MenuBarItemAt(HWND hwnd, POINT screen) {
  FrameLayout l = LayoutOf(hwnd);
  auto rects = LayoutBar(hwnd, GetMenu(hwnd), l.menuBar);
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (Contains(ToScreen(hwnd, rects[i]), screen)) return static_cast<int>(i);
  return -1;
}

void TrackMenuBar(HWND hwnd, POINT screen, bool keyboard, WCHAR key) {
  HMENU menu = GetMenu(hwnd);
  if (!IsMenuHandle(menu) || !trackers.empty()) return;
  int first = -1;
  bool execute = false;
  if (keyboard)
    first = BarItemForKey(hwnd, menu, key, &execute);
  else
    first = MenuBarItemAt(hwnd, screen);
  if (first < 0) return;
  Tracker t;
  t.owner = hwnd;
  t.bar = true;
  t.mouseMode = !keyboard;
  SendMessageW(hwnd, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  Level bar;
  bar.menu = menu;
  bar.rects = LayoutBar(hwnd, menu, LayoutOf(hwnd).menuBar);
  t.levels.push_back(bar);
  Select(t, 0, first, !keyboard);
  if (execute)
    Choose(t, 0);  // WM_MENUCHAR asked for the item's command
  else if ((!keyboard || key) && !OpenSelected(t, 0, keyboard) && key)
    Choose(t, 0);  // a command on the bar itself
  PostCommand(hwnd, RunTracker(t), false, {});
}

void ShowSystemMenu(HWND hwnd, POINT screen, bool keyboard) {
  HMENU menu = SystemMenuOf(hwnd);
  if (!menu || !trackers.empty()) return;
  FrameLayout l = LayoutOf(hwnd);
  bool fromIcon =
      keyboard || SendMessageW(hwnd, WM_NCHITTEST, 0,
                               MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y))) == HTSYSMENU;
  POINT at = screen;
  if (fromIcon) {
    RECT cap = ToScreen(hwnd, Empty(l.caption) ? l.window : l.caption);
    at = {cap.left, cap.bottom};
  }
  Tracker t;
  t.owner = hwnd;
  t.system = true;
  t.flags = TPM_RIGHTBUTTON;
  SendMessageW(hwnd, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  OpenPopup(t, menu, at, nullptr, 0);
  if (keyboard) Step1(t, 0, 1);
  UINT cmd = RunTracker(t);
  PostCommand(hwnd, cmd, true, at);
}

LRESULT PopupMenuProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case MN_GETHMENU: {
      Level* l = LevelOf(hwnd);
      return reinterpret_cast<LRESULT>(l ? l->menu : nullptr);
    }
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // As on the platform, the raised edge is the window's frame, the menu colour its background and the items its
    // client painting, so that each can be taken over on its own.
    case WM_NCCALCSIZE: {
      RECT* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      r->left += kPopupEdge;
      r->top += kPopupEdge;
      r->right = std::max(r->left, r->right - kPopupEdge);
      r->bottom = std::max(r->top, r->bottom - kPopupEdge);
      return 0;
    }
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(hwnd);
      RECT wr;
      GetWindowRect(hwnd, &wr);
      RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
      int saved = SaveDC(dc);
      ExcludeClipRect(dc, kPopupEdge, kPopupEdge, r.right - kPopupEdge, r.bottom - kPopupEdge);
      FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
      RestoreDC(dc, saved);
      ReleaseDC(hwnd, dc);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, GetSysColorBrush(COLOR_MENU));
      return 1;
    }
    case WM_PAINT:
      return PaintClient(hwnd, [&](HDC dc, RECT) {
        Level* l = LevelOf(hwnd);
        Tracker* t = TrackerOf(hwnd);
        if (l && t) {
          HGDIOBJ old = SelectObject(dc, SystemFontHandle(fonts::SystemFontKind::Menu));
          auto items = ItemsOf(l->menu);
          // The item rectangles are kept in window coordinates (they are hit-tested that way).
          RECT client;
          GetClientRect(hwnd, &client);
          for (std::size_t i = 0; i < items.size() && i < l->rects.size(); ++i) {
            const RECT r = Offset(l->rects[i], -kPopupEdge, -kPopupEdge);
            if (i > 0 && (items[i].type & (MFT_MENUBARBREAK | MFT_OWNERDRAW)) == MFT_MENUBARBREAK) {
              RECT line{r.left - kBarBreakGap / 2 - 1, client.top, r.left, client.bottom};
              DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
            }
            DrawItem(dc, t->owner, l->menu, items[i], r, static_cast<int>(i) == l->selected, false);
          }
          SelectObject(dc, old);
        }
      });
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace win::detail

namespace win {
using namespace detail;

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU menu) {
  if (!IsMenuHandle(menu)) return FALSE;
  DestroyMenuTree(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return IsMenuHandle(menu); }

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSub, LPCWSTR item) {
  return InsertItem(menu, static_cast<UINT>(-1), true, FromFlags(flags, idOrSub, item));
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSub, LPCWSTR item) {
  return InsertItem(menu, position, flags & MF_BYPOSITION, FromFlags(flags, idOrSub, item));
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSub, LPCWSTR item) {
  std::lock_guard lk(M().mu);
  Item* it = Locate(menu, position, flags & MF_BYPOSITION);
  if (!it) return FALSE;
  Item fresh = FromFlags(flags, idOrSub, item);
  fresh.checked = it->checked;
  fresh.unchecked = it->unchecked;
  if (it->sub && it->sub != fresh.sub) DestroyMenuTree(it->sub);  // the replaced submenu goes with its item
  *it = std::move(fresh);
  return TRUE;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
  if (!info || info->cbSize < offsetof(MENUITEMINFOW, hbmpItem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Item it;
  Apply(it, *info);
  return InsertItem(menu, item, byPosition, std::move(it));
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info) {
  std::lock_guard lk(M().mu);
  Item* it = Locate(menu, item, byPosition);
  if (!it || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UINT mask = info->fMask;
  if (mask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = it->type;
  if (mask & MIIM_STATE) info->fState = it->state;
  if (mask & MIIM_ID) info->wID = it->id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = it->sub;
  if (mask & MIIM_CHECKMARKS) info->hbmpChecked = it->checked, info->hbmpUnchecked = it->unchecked;
  if (mask & MIIM_DATA) info->dwItemData = it->data;
  if (mask & MIIM_BITMAP) info->hbmpItem = it->bitmap;
  if ((mask & MIIM_TYPE) && (it->type & MFT_BITMAP))
    info->dwTypeData = reinterpret_cast<LPWSTR>(it->bitmap);
  else if (mask & (MIIM_STRING | MIIM_TYPE)) {
    if (it->type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)) {
      info->cch = 0;
    } else {
      // Copies what fits with its terminator; cch comes back as the text length.
      if (info->dwTypeData && info->cch) {
        info->cch = static_cast<UINT>(CopyText(it->text, info->dwTypeData, info->cch));
      } else {
        info->cch = static_cast<UINT>(it->text.size());
      }
    }
  }
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
  std::lock_guard lk(M().mu);
  Item* it = Locate(menu, item, byPosition);
  if (!it || !info || ((info->fMask & MIIM_SUBMENU) && info->hSubMenu && !Data(info->hSubMenu))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Apply(*it, *info);
  return TRUE;
}

namespace {
BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy) {
  HMENU sub = nullptr;
  {
    std::lock_guard lk(M().mu);
    HMENU owner = nullptr;
    int index = -1;
    Item* it = Locate(menu, position, flags & MF_BYPOSITION, &owner, &index);
    if (!it) return FALSE;
    sub = it->sub;
    auto& items = Data(owner)->items;
    items.erase(items.begin() + index);
  }
  if (destroy && sub) DestroyMenuTree(sub);
  return TRUE;
}
}  // namespace

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

int GetMenuItemCount(HMENU menu) {
  std::lock_guard lk(M().mu);
  MenuData* d = Data(menu);
  return d ? static_cast<int>(d->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
  std::lock_guard lk(M().mu);
  Item* it = pos < 0 ? nullptr : Locate(menu, static_cast<UINT>(pos), true);
  if (!it || it->sub) return static_cast<UINT>(-1);
  return it->id;
}

HMENU GetSubMenu(HMENU menu, int pos) {
  std::lock_guard lk(M().mu);
  Item* it = pos < 0 ? nullptr : Locate(menu, static_cast<UINT>(pos), true);
  return it ? it->sub : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lk(M().mu);
  Item* it = Locate(menu, item, flags & MF_BYPOSITION);
  if (!it) return static_cast<UINT>(-1);
  UINT state = it->state | (it->type & ~MFT_RADIOCHECK);
  if (it->sub) {
    MenuData* d = Data(it->sub);
    state = (state & 0xFF) | MF_POPUP | ((d ? static_cast<UINT>(d->items.size()) : 0) << 8);
  }
  return state;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buf, int max, UINT flags) {
  std::lock_guard lk(M().mu);
  Item* it = Locate(menu, item, flags & MF_BYPOSITION);
  if (!it) return 0;
  int len = static_cast<int>(it->text.size());
  if (!buf || max <= 0) return len;
  return static_cast<int>(CopyText(it->text, buf, static_cast<std::size_t>(max)));
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  std::lock_guard lk(M().mu);
  Item* it = Locate(menu, item, check & MF_BYPOSITION);
  if (!it) return static_cast<DWORD>(-1);
  DWORD old = it->state & MF_CHECKED;
  it->state = (it->state & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  std::lock_guard lk(M().mu);
  Item* it = Locate(menu, item, enable & MF_BYPOSITION);
  if (!it) return -1;
  BOOL old = static_cast<BOOL>(it->state & (MF_GRAYED | MF_DISABLED));
  it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard lk(M().mu);
  bool byPos = flags & MF_BYPOSITION;
  HMENU owner = nullptr;
  int a = -1, b = -1, c = -1;
  if (!Locate(menu, first, byPos, &owner, &a)) return FALSE;
  HMENU o2 = nullptr, o3 = nullptr;
  if (!Locate(menu, last, byPos, &o2, &b) || o2 != owner) return FALSE;
  if (!Locate(menu, check, byPos, &o3, &c) || o3 != owner) return FALSE;
  if (a > b) std::swap(a, b);
  auto& items = Data(owner)->items;
  for (int i = a; i <= b; ++i) {
    Item& it = items[static_cast<std::size_t>(i)];
    if (it.sub) continue;
    if (i == c)
      it.state |= MFS_CHECKED, it.type |= MFT_RADIOCHECK;
    else
      it.state &= ~MFS_CHECKED;
  }
  return c >= a && c <= b;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  std::lock_guard lk(M().mu);
  MenuData* d = Data(menu);
  if (!d) return FALSE;
  Item* chosen = nullptr;  // -1 clears the default
  if (item != static_cast<UINT>(-1)) {
    HMENU owner = nullptr;
    int index = -1;
    chosen = Locate(menu, item, byPosition, &owner, &index);
    if (!chosen || owner != menu) return FALSE;
  }
  for (Item& it : d->items) it.state &= ~MFS_DEFAULT;
  if (chosen) chosen->state |= MFS_DEFAULT;
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags) {
  std::lock_guard lk(M().mu);
  MenuData* d = Data(menu);
  if (!d) return static_cast<UINT>(-1);
  for (std::size_t i = 0; i < d->items.size(); ++i) {
    const Item& it = d->items[i];
    if (!(it.state & MFS_DEFAULT)) continue;
    if ((it.state & MFS_GRAYED) && !(flags & GMDI_USEDISABLED)) return static_cast<UINT>(-1);
    return byPosition ? static_cast<UINT>(i) : it.id;
  }
  return static_cast<UINT>(-1);
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite) {
  {
    std::lock_guard lk(M().mu);
    Item* it = Locate(menu, item, hilite & MF_BYPOSITION);
    if (!it) return FALSE;
    it->state = (it->state & ~MF_HILITE) | (hilite & MF_HILITE);
  }
  if (GetMenu(hwnd) == menu) DrawMenuBar(hwnd);
  return TRUE;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  auto w = Get(hwnd);
  if (!w || w->IsChild() || (menu && !IsMenuHandle(menu))) {
    if (w) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  w->id = reinterpret_cast<UINT_PTR>(menu);
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, swpRecalcFrame);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || w->IsChild()) return nullptr;
  return reinterpret_cast<HMENU>(w->id);
}

BOOL DrawMenuBar(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  RedrawWindow(hwnd, nullptr, nullptr, rdwInvalidateOwnFrame);
  return TRUE;
}

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, RECT* rc) {
  if (!rc) return FALSE;
  for (Tracker* t : trackers)
    for (Level& l : t->levels)
      if (l.menu == menu && item < l.rects.size()) {
        *rc = ScreenItem(*t, l, static_cast<int>(item));
        return TRUE;
      }
  if (!hwnd || GetMenu(hwnd) != menu) return FALSE;
  auto rects = LayoutBar(hwnd, menu, LayoutOf(hwnd).menuBar);
  if (item >= rects.size()) return FALSE;
  *rc = ToScreen(hwnd, rects[item]);
  return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  auto* look = LookOf(hwnd);
  if (!look) return nullptr;
  if (revert) {
    if (look->sysMenu) DestroyMenuTree(look->sysMenu);
    look->sysMenu = nullptr;
    return nullptr;
  }
  if (!look->sysMenu) {
    HMENU m = CreatePopupMenu();
    // In the workstation's language, as the platform shows it there.
    AppendMenuW(m, MF_STRING, SC_RESTORE, u"&Восстановить");
    AppendMenuW(m, MF_STRING, SC_MOVE, u"&Переместить");
    AppendMenuW(m, MF_STRING, SC_SIZE, u"&Размер");
    AppendMenuW(m, MF_STRING, SC_MINIMIZE, u"&Свернуть");
    AppendMenuW(m, MF_STRING, SC_MAXIMIZE, u"Р&азвернуть");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, SC_CLOSE, u"&Закрыть\tAlt+F4");
    SetMenuDefaultItem(m, SC_CLOSE, FALSE);
    look->sysMenu = m;
  }
  return look->sysMenu;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS* params) {
  if (!IsMenuHandle(menu) || !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!trackers.empty() && !(flags & TPM_RECURSE)) return FALSE;
  Tracker t;
  t.owner = owner;
  t.flags = flags;
  t.notify = !(flags & TPM_NONOTIFY);
  Notify(t, WM_ENTERMENULOOP, TRUE, 0);
  OpenPopup(t, menu, {x, y}, params ? &params->rcExclude : nullptr, 0);
  if (t.levels.empty()) return FALSE;
  UINT cmd = RunTracker(t);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
  if (cmd) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(cmd), 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() {
  if (trackers.empty()) return FALSE;
  for (Tracker* t : trackers) t->cancel = true;
  PostMessageW(trackers.back()->owner, WM_NULL, 0, 0);
  return TRUE;
}

}  // namespace win
