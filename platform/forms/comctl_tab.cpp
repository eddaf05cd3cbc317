// "SysTabControl32": items with text, image and data; one scrolling row or several rows, the row scrolled by an
// up-down child window; selection by mouse and arrow keys with TCN_SELCHANGING (which may refuse) and
// TCN_SELCHANGE; painting in the classic look.
#include "platform/forms/comctl_internal.h"
#include "platform/forms/paintmsg.h"
#include "platform/forms/stdctl.h"
#include "platform/win/menu.h"
#include "platform/win/scrollbar.h"

namespace forms {

namespace {
constexpr int kArrowW = 16, kMargin = 2;

win::RECT Mirror(const win::RECT& r, int height) { return {r.left, height - r.bottom, r.right, height - r.top}; }
win::RECT Transpose(const win::RECT& r) { return {r.top, r.left, r.bottom, r.right}; }
}  // namespace

TabLayout LayoutTabs(const TabLayoutInput& given) {
  TabLayoutInput in = given;
  if (in.vertical) {
    // Laid out as top tabs over the turned client area, then turned back.
    std::swap(in.client_width, in.client_height);
    in.multiline = true;
  }
  TabLayout out;
  int n = static_cast<int>(in.widths.size());
  out.tabs.assign(static_cast<std::size_t>(n), win::RECT{0, 0, 0, 0});
  int cap = std::max(in.client_width - 2 * kMargin, 1);
  int th = in.tab_height;
  if (!in.multiline) {
    int total = 0;
    for (int w : in.widths) total += w;
    out.arrows = total > cap && n > 1;
    // Each arrow is as wide as the row is high, in the proportion the row has at 96, so that at a denser screen
    // the arrows grow with the tabs' font instead of staying a sliver beside them.
    const int arrowW = std::max(kArrowW, (th - 2) * 8 / 9);
    // With the arrows the row's view ends before them and before the room its owner keeps there.
    const int arrowsW = in.no_arrows ? 0 : 2 * arrowW;
    int room = out.arrows ? cap - arrowsW - std::max(in.end_room, 0) : cap;
    // The last useful first tab: from it on everything fits.
    int tail = 0;
    out.last_first = n > 0 ? n - 1 : 0;
    for (int i = n - 1; i >= 0; --i) {
      tail += in.widths[static_cast<std::size_t>(i)];
      if (tail > room) break;
      out.last_first = i;
    }
    int first = out.arrows ? std::clamp(in.first, 0, out.last_first) : 0;
    // A scrolling row shows whole tabs only: the first that would reach past the view's end has no place, as the
    // ones scrolled out before it, so no owner paints it cut or finds it under the mouse beside the arrows.
    int x = kMargin;
    for (int i = first; i < n; ++i) {
      int w = in.widths[static_cast<std::size_t>(i)];
      if (out.arrows && x + w > kMargin + room && i > first) break;
      out.tabs[static_cast<std::size_t>(i)] = {x, kMargin, x + w, kMargin + th};
      x += w;
    }
    if (out.arrows) {
      int right = in.client_width - kMargin;
      if (!in.no_arrows) {
        out.arrow_right = {right - arrowW, kMargin, right, kMargin + th - 2};
        out.arrow_left = {right - 2 * arrowW, kMargin, right - arrowW, kMargin + th - 2};
      }
      out.row_end = kMargin + room;
    }
    out.rows = 1;
  } else {
    std::vector<std::vector<int>> rows(1);
    int used = 0;
    for (int i = 0; i < n; ++i) {
      int w = in.widths[static_cast<std::size_t>(i)];
      if (used + w > cap && !rows.back().empty()) {
        rows.emplace_back();
        used = 0;
      }
      rows.back().push_back(i);
      used += w;
    }
    int count = static_cast<int>(rows.size());
    int sel_row = count - 1;
    for (int r = 0; r < count; ++r)
      for (int i : rows[static_cast<std::size_t>(r)])
        if (i == in.selected) sel_row = r;
    for (int r = 0; r < count; ++r) {
      // The selection's row touches the page; the others keep their order above it.
      int visual = (r - sel_row - 1 + 2 * count) % count;
      const auto& row = rows[static_cast<std::size_t>(r)];
      int row_w = 0;
      for (int i : row) row_w += in.widths[static_cast<std::size_t>(i)];
      int extra = (count > 1 && !in.ragged) ? cap - row_w : 0;
      int x = kMargin, k = 0, left = static_cast<int>(row.size());
      for (int i : row) {
        int add = left > 0 ? extra / left : 0;
        extra -= add;
        --left;
        int w = in.widths[static_cast<std::size_t>(i)] + add;
        int y = kMargin + visual * th;
        out.tabs[static_cast<std::size_t>(i)] = {x, y, x + w, y + th};
        x += w;
        ++k;
      }
    }
    out.rows = count;
  }
  out.strip = {0, 0, in.client_width, kMargin + out.rows * th};
  out.frame = {0, out.strip.bottom, in.client_width, in.client_height};
  auto place = [&](win::RECT& r) {
    if (r.right <= r.left && &r != &out.strip && &r != &out.frame) return;
    if (in.bottom) r = Mirror(r, in.client_height);
    if (in.vertical) r = Transpose(r);
  };
  for (auto& r : out.tabs) place(r);
  place(out.strip);
  place(out.frame);
  if (out.arrows && !in.no_arrows) {
    place(out.arrow_left);
    place(out.arrow_right);
  }
  return out;
}

namespace comctl {
namespace {

const char16_t kProp[] = u"SysTabControl32.State";

struct TabItem {
  String text;
  int image = -1;
  win::LPARAM param = 0;
  win::DWORD state = 0;
};

struct TabState {
  std::vector<TabItem> items;
  int sel = -1, focus = -1, first = 0, hot = -1;
  int pad_x = 6, pad_y = 3, fixed_w = 0, fixed_h = 0, min_w = -1;
  int end_room = 0;  // the owner's, before the arrows (TCM_SETROWENDROOM)
  win::HFONT font = nullptr;
  win::HIMAGELIST images = nullptr;
  // The up-down that scrolls the row, made when the tabs first overflow; an owner may destroy it for good.
  win::HWND arrows = nullptr;
  bool arrowsMade = false;
};

win::DWORD Style(win::HWND h) { return static_cast<win::DWORD>(win::GetWindowLongPtrW(h, win::GWL_STYLE)); }

int TabHeight(const TabState& s) {
  if (s.fixed_h > 0) return s.fixed_h;
  int icon_h = 0;
  if (s.images) {
    int cx = 0;
    win::ImageList_GetIconSize(s.images, &cx, &icon_h);
  }
  return std::max(FontHeight(s.font), icon_h) + 2 * s.pad_y + 1;
}

TabLayout Layout(win::HWND h, const TabState& s) {
  win::RECT rc;
  win::GetClientRect(h, &rc);
  TabLayoutInput in;
  win::DWORD style = Style(h);
  int icon_w = 0;
  if (s.images) {
    int cy = 0;
    win::ImageList_GetIconSize(s.images, &icon_w, &cy);
  }
  for (const TabItem& it : s.items) {
    int w = (style & TCS_FIXEDWIDTH) && s.fixed_w > 0
                ? s.fixed_w
                : TextWidth(s.font, it.text) + 2 * s.pad_x + (s.images && it.image >= 0 ? icon_w + 3 : 0);
    if (s.fixed_w > 0 && !(style & TCS_FIXEDWIDTH) && s.fixed_w > w) w = s.fixed_w;
    in.widths.push_back(std::max(w, s.min_w >= 0 ? s.min_w : 0));
  }
  in.client_width = rc.right;
  in.client_height = rc.bottom;
  in.tab_height = TabHeight(s);
  in.selected = s.sel;
  in.first = s.first;
  in.end_room = s.end_room;
  in.no_arrows = s.arrowsMade && !(s.arrows && win::IsWindow(s.arrows));
  in.multiline = style & TCS_MULTILINE;
  in.bottom = style & TCS_BOTTOM;
  in.vertical = style & TCS_VERTICAL;
  in.ragged = style & TCS_RAGGEDRIGHT;
  return LayoutTabs(in);
}

// The tab under a point, or -1; arrows and the scrolled-out part are not tabs.
int HitTab(win::HWND h, const TabState& s, int x, int y) {
  TabLayout l = Layout(h, s);
  if (l.arrows && (Inside(l.arrow_left, x, y) || Inside(l.arrow_right, x, y))) return -1;
  if (l.arrows && x >= l.row_end) return -1;
  for (int i = 0; i < static_cast<int>(l.tabs.size()); ++i)
    if (Inside(l.tabs[static_cast<std::size_t>(i)], x, y)) return i;
  return -1;
}

// Scrolls the row so that the selected tab shows whole; `onlyForward`: only when it lies at or after the first
// tab shown (a row the user scrolled past the selection keeps its place).
void EnsureVisible(win::HWND h, TabState& s, bool onlyForward = false) {
  if (s.sel < 0) return;
  TabLayout l = Layout(h, s);
  if (!l.arrows) {
    s.first = 0;
    return;
  }
  if (s.sel < s.first) {
    if (!onlyForward) s.first = s.sel;
    return;
  }
  while (s.first < l.last_first) {
    l = Layout(h, s);
    const win::RECT& r = l.tabs[static_cast<std::size_t>(s.sel)];
    // Placed whole, or the first tab shown and wider than the whole view.
    if (r.right > r.left && (r.right <= l.row_end || s.first == s.sel)) break;
    ++s.first;
  }
}

// Selects a tab as the user does: asks the parent first, then tells it.
void UserSelect(win::HWND h, TabState& s, int index) {
  if (index < 0 || index >= static_cast<int>(s.items.size()) || index == s.sel) return;
  if (Notify(h, TCN_SELCHANGING) != 0) return;
  if (!win::IsWindow(h)) return;
  s.sel = s.focus = index;
  EnsureVisible(h, s);
  win::InvalidateRect(h, nullptr, win::TRUE);
  Notify(h, TCN_SELCHANGE);
}

void ReadItem(const TabItem& it, TCITEMW* out) {
  if (!out) return;
  if (out->mask & TCIF_TEXT && out->pszText && out->cchTextMax > 0) {
    std::size_t n = std::min<std::size_t>(it.text.size(), static_cast<std::size_t>(out->cchTextMax - 1));
    std::copy_n(it.text.data(), n, out->pszText);
    out->pszText[n] = 0;
  }
  if (out->mask & TCIF_IMAGE) out->iImage = it.image;
  if (out->mask & TCIF_PARAM) out->lParam = it.param;
  if (out->mask & TCIF_STATE) out->dwState = it.state & out->dwStateMask;
}

void WriteItem(TabItem& it, const TCITEMW* in) {
  if (!in) return;
  if (in->mask & TCIF_TEXT) it.text = in->pszText ? String(in->pszText) : String();
  if (in->mask & TCIF_IMAGE) it.image = in->iImage;
  if (in->mask & TCIF_PARAM) it.param = in->lParam;
  if (in->mask & TCIF_STATE) it.state = (it.state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
}

void PaintTab(win::HWND h, win::HDC dc, const TabState& s, int i, win::RECT r, bool selected, bool bottom, bool focused,
              bool enabled) {
  bool vertical = Style(h) & TCS_VERTICAL, buttons = Style(h) & TCS_BUTTONS;
  if (buttons) {
    // Button tabs: the selected one pushed in; flat ones show an edge only when selected or hot.
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    win::FillRect(dc, &r, win::GetSysColorBrush(selected ? win::COLOR_3DLIGHT : win::COLOR_BTNFACE));
    win::RECT e = r;
    bool hot = i == s.hot;
    if (!(Style(h) & TCS_FLATBUTTONS))
      win::DrawEdge(dc, &e, selected ? win::EDGE_SUNKEN : win::EDGE_RAISED, win::BF_RECT);
    else if (selected || hot)
      win::DrawEdge(dc, &e, selected ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
    if (selected) r = {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
  } else {
    if (selected) {
      // The selected tab stands out by two pixels and joins the page.
      win::RECT grown{r.left - 2, bottom ? r.top - 1 : r.top - 2, r.right + 2, bottom ? r.bottom + 2 : r.bottom + 1};
      if (vertical)
        grown = {bottom ? r.left - 1 : r.left - 2, r.top - 2, bottom ? r.right + 2 : r.right + 1, r.bottom + 2};
      r = grown;
    }
    win::FillRect(dc, &r, win::GetSysColorBrush(win::COLOR_BTNFACE));
    win::RECT e = r;
    win::UINT sides = vertical ? win::BF_TOP | win::BF_BOTTOM | (bottom ? win::BF_RIGHT : win::BF_LEFT)
                               : win::BF_LEFT | win::BF_RIGHT | (bottom ? win::BF_BOTTOM : win::BF_TOP);
    win::DrawEdge(dc, &e, win::EDGE_RAISED, sides | win::BF_SOFT);
  }
  const TabItem& it = s.items[static_cast<std::size_t>(i)];
  if (Style(h) & TCS_OWNERDRAWFIXED) {
    // The parent draws the inside of the tab.
    win::DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_TAB;
    dis.CtlID = static_cast<win::UINT>(win::GetDlgCtrlID(h));
    dis.itemID = static_cast<win::UINT>(i);
    dis.itemAction = win::ODA_DRAWENTIRE;
    dis.itemState = (selected ? win::ODS_SELECTED : 0) | (enabled ? 0 : win::ODS_DISABLED);
    dis.hwndItem = h;
    dis.hDC = dc;
    dis.rcItem = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 1};
    dis.itemData = static_cast<win::ULONG_PTR>(it.param);
    if (win::HWND parent = win::GetParent(h))
      win::SendMessageW(parent, win::WM_DRAWITEM, dis.CtlID, reinterpret_cast<win::LPARAM>(&dis));
    return;
  }
  win::RECT tr{r.left + s.pad_x, r.top, r.right - s.pad_x, r.bottom};
  if (s.images && it.image >= 0) {
    int cx = 0, cy = 0;
    win::ImageList_GetIconSize(s.images, &cx, &cy);
    win::ImageList_Draw(s.images, it.image, dc, tr.left, r.top + (r.bottom - r.top - cy) / 2, win::ILD_TRANSPARENT);
    tr.left += cx + 3;
  }
  win::SetBkMode(dc, win::TRANSPARENT);
  bool hot = i == s.hot && (Style(h) & TCS_HOTTRACK);
  win::SetTextColor(dc, win::GetSysColor(!enabled ? win::COLOR_GRAYTEXT
                                         : hot    ? win::COLOR_HOTLIGHT
                                                  : win::COLOR_BTNTEXT));
  if (vertical) {
    // Turned text: upwards on the left, downwards on the right, centred in the tab.
    win::LOGFONTW lf{};
    win::GetObjectW(FontOr(s.font), sizeof(lf), &lf);
    lf.lfEscapement = lf.lfOrientation = bottom ? 2700 : 900;
    win::HFONT turned = win::CreateFontIndirectW(&lf);
    win::HGDIOBJ old = win::SelectObject(dc, turned);
    int tw = TextWidth(s.font, it.text), th = FontHeight(s.font);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    if (bottom)
      win::TextOutW(dc, cx + th / 2, cy - tw / 2, it.text.c_str(), static_cast<int>(it.text.size()));
    else
      win::TextOutW(dc, cx - th / 2, cy + tw / 2, it.text.c_str(), static_cast<int>(it.text.size()));
    win::SelectObject(dc, old);
    win::DeleteObject(turned);
  } else {
    win::DrawTextW(dc, it.text.c_str(), static_cast<int>(it.text.size()), &tr,
                   win::DT_SINGLELINE | win::DT_CENTER | win::DT_VCENTER);
  }
  if (selected && focused) {
    win::RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 2};
    win::DrawFocusRect(dc, &f);
  }
}

void Paint(win::HWND h, TabState& s, win::HDC dc) {
  win::RECT rc;
  win::GetClientRect(h, &rc);
  win::FillRect(dc, &rc, win::GetSysColorBrush(win::COLOR_BTNFACE));
  TabLayout l = Layout(h, s);
  bool bottom = Style(h) & TCS_BOTTOM, enabled = win::IsWindowEnabled(h), focused = win::GetFocus() == h;
  win::RECT frame = l.frame;
  if (!(Style(h) & TCS_BUTTONS)) win::DrawEdge(dc, &frame, win::EDGE_RAISED, win::BF_RECT | win::BF_SOFT);
  win::HGDIOBJ old = win::SelectObject(dc, FontOr(s.font));
  int saved = win::SaveDC(dc);
  if (l.arrows) win::ExcludeClipRect(dc, l.row_end, l.strip.top, rc.right, l.strip.bottom);
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
    const win::RECT& r = l.tabs[static_cast<std::size_t>(i)];
    if (i != s.sel && r.right > r.left) PaintTab(h, dc, s, i, r, false, bottom, focused, enabled);
  }
  if (s.sel >= 0 && s.sel < static_cast<int>(s.items.size())) {
    const win::RECT& r = l.tabs[static_cast<std::size_t>(s.sel)];
    if (r.right > r.left) PaintTab(h, dc, s, s.sel, r, true, bottom, focused, enabled);
  }
  win::RestoreDC(dc, saved);
  win::SelectObject(dc, old);
}

// The scroll arrows are an up-down child window (id 1) over their place, shown while the row overflows, its
// position the first tab shown: owners that skin the control find it there.
void UpdateArrows(win::HWND h, TabState& s) {
  const TabLayout l = Layout(h, s);
  if (!s.arrowsMade && l.arrows) {
    s.arrowsMade = true;
    s.arrows = win::CreateWindowExW(0, u"msctls_updown32", u"", win::WS_CHILD | UDS_HORZ, 0, 0, 0, 0, h,
                                    reinterpret_cast<win::HMENU>(1), nullptr, nullptr);
  }
  if (!s.arrows || !win::IsWindow(s.arrows)) return;
  if (!l.arrows) {
    // Its own flag, not IsWindowVisible: hidden with a tab control not yet shown, it would otherwise show with it.
    if (win::GetWindowLongPtrW(s.arrows, win::GWL_STYLE) & win::WS_VISIBLE) win::ShowWindow(s.arrows, win::SW_HIDE);
    return;
  }
  win::SendMessageW(s.arrows, UDM_SETRANGE32, 0, l.last_first);
  win::SendMessageW(s.arrows, UDM_SETPOS32, 0, s.first);
  win::SetWindowPos(s.arrows, nullptr, l.arrow_left.left, l.arrow_left.top, l.arrow_right.right - l.arrow_left.left,
                    l.arrow_right.bottom - l.arrow_left.top,
                    win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_SHOWWINDOW);
}

win::LRESULT Handle(win::HWND h, TabState& s, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace

win::LRESULT TabProc(win::HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  TabState* state = StateOf<TabState>(h, kProp, msg);
  if (!state) return win::DefWindowProcW(h, msg, wp, lp);
  const win::LRESULT result = Handle(h, *state, msg, wp, lp);
  switch (msg) {  // what changes the row's layout or its first tab
    case TCM_INSERTITEMW:
    case TCM_DELETEITEM:
    case TCM_DELETEALLITEMS:
    case TCM_SETITEMW:
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS:
    case TCM_SETITEMSIZE:
    case TCM_SETPADDING:
    case TCM_SETIMAGELIST:
    case win::WM_SETFONT:
    case win::WM_SIZE:
    case win::WM_STYLECHANGED:
    case win::WM_LBUTTONDOWN:
    case win::WM_KEYDOWN:
    case win::WM_HSCROLL:
      if (win::IsWindow(h)) UpdateArrows(h, *state);  // unless the message destroyed the control
      break;
  }
  return result;
}

namespace {

using Job = Answer(win::HWND, TabState&, win::UINT, win::WPARAM, win::LPARAM);

// The tabs: counting, inserting, deleting, reading and writing one.
Answer Items(win::HWND h, TabState& s, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  const int count = static_cast<int>(s.items.size());
  switch (msg) {
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
      int at = std::clamp(static_cast<int>(wp), 0, count);
      TabItem it;
      WriteItem(it, reinterpret_cast<const TCITEMW*>(lp));
      s.items.insert(s.items.begin() + at, it);
      if (s.sel >= at) ++s.sel;
      if (s.focus >= at) ++s.focus;
      if (s.focus < 0) s.focus = s.sel = at;  // the first tab of an empty control is selected
      win::InvalidateRect(h, nullptr, win::TRUE);
      return at;
    }
    case TCM_DELETEITEM: {
      int at = static_cast<int>(wp);
      if (at < 0 || at >= count) return win::FALSE;
      s.items.erase(s.items.begin() + at);
      if (s.sel == at)
        s.sel = -1;
      else if (s.sel > at)
        --s.sel;
      if (s.focus == at)
        s.focus = -1;
      else if (s.focus > at)
        --s.focus;
      s.first = std::min(s.first, std::max(static_cast<int>(s.items.size()) - 1, 0));
      win::InvalidateRect(h, nullptr, win::TRUE);
      return win::TRUE;
    }
    case TCM_DELETEALLITEMS:
      s.items.clear();
      s.sel = s.focus = -1;
      s.first = 0;
      win::InvalidateRect(h, nullptr, win::TRUE);
      return win::TRUE;
    case TCM_GETITEMW:
    case TCM_SETITEMW: {
      int at = static_cast<int>(wp);
      if (at < 0 || at >= count) return win::FALSE;
      if (msg == TCM_GETITEMW) {
        ReadItem(s.items[static_cast<std::size_t>(at)], reinterpret_cast<TCITEMW*>(lp));
      } else {
        WriteItem(s.items[static_cast<std::size_t>(at)], reinterpret_cast<const TCITEMW*>(lp));
        win::InvalidateRect(h, nullptr, win::TRUE);
      }
      return win::TRUE;
    }
  }
  return std::nullopt;
}

// The selected tab and the focused one.
Answer Selection(win::HWND h, TabState& s, win::UINT msg, win::WPARAM wp, win::LPARAM) {
  const int count = static_cast<int>(s.items.size());
  switch (msg) {
    case TCM_GETCURSEL: return s.sel;
    case TCM_SETCURSEL: {
      int old = s.sel, at = static_cast<int>(wp);
      if (at < -1 || at >= count) return -1;
      s.sel = at;
      if (at >= 0) s.focus = at;
      EnsureVisible(h, s);
      win::InvalidateRect(h, nullptr, win::TRUE);
      return old;
    }
    case TCM_GETCURFOCUS: return s.focus;
    case TCM_SETCURFOCUS:
      if (static_cast<int>(wp) >= 0 && static_cast<int>(wp) < count) UserSelect(h, s, static_cast<int>(wp));
      return 0;
  }
  return std::nullopt;
}

// Where the tabs stand: their rectangles and rows, hit tests, the page area a window rectangle leaves.
Answer Geometry(win::HWND h, TabState& s, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  const int count = static_cast<int>(s.items.size());
  switch (msg) {
    case TCM_GETITEMRECT: {
      int at = static_cast<int>(wp);
      auto* out = reinterpret_cast<win::RECT*>(lp);
      if (at < 0 || at >= count || !out) return win::FALSE;
      *out = Layout(h, s).tabs[static_cast<std::size_t>(at)];
      return win::TRUE;
    }
    case TCM_GETROWCOUNT: return Layout(h, s).rows;
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lp);
      if (!info) return -1;
      int at = HitTab(h, s, info->pt.x, info->pt.y);
      info->flags = at >= 0 ? TCHT_ONITEMLABEL : TCHT_NOWHERE;
      return at;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<win::RECT*>(lp);
      if (!r) return 0;
      // The band the tabs take in a window of this rectangle's width.
      TabLayout l = Layout(h, s);
      bool bottom = Style(h) & TCS_BOTTOM, vertical = Style(h) & TCS_VERTICAL;
      int band = vertical ? l.strip.right - l.strip.left : l.strip.bottom - l.strip.top;
      int sign = wp ? -1 : 1;
      int left = vertical && !bottom ? band : 0, right = vertical && bottom ? band : 0;
      int top = !vertical && !bottom ? band : 0, under = !vertical && bottom ? band : 0;
      r->left += sign * (kTabFrameInset + left);
      r->right -= sign * (kTabFrameInset + right);
      r->top += sign * (kTabFrameInset + top);
      r->bottom -= sign * (kTabFrameInset + under);
      return 0;
    }
  }
  return std::nullopt;
}

// The tabs' sizes and padding, the least width, the room at the row's end and what the row shows.
Answer Sizes(win::HWND h, TabState& s, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  switch (msg) {
    case TCM_SETITEMSIZE: {
      win::LRESULT old = (s.fixed_w & 0xFFFF) | (TabHeight(s) << 16);
      s.fixed_w = LoWord(lp);
      s.fixed_h = static_cast<int>((lp >> 16) & 0xFFFF);
      win::InvalidateRect(h, nullptr, win::TRUE);
      return old;
    }
    case TCM_SETPADDING:
      s.pad_x = LoWord(lp);
      s.pad_y = static_cast<int>((lp >> 16) & 0xFFFF);
      win::InvalidateRect(h, nullptr, win::TRUE);
      return 0;
    case TCM_SETROWENDROOM:
      // The same room told again places nothing anew: an owner tells it at every check of its arrows, which their
      // painting may ask for, and arrows placed again each time (by a handler that moves them itself) would paint
      // and be checked again without end.
      if (const int room = std::max(static_cast<int>(wp), 0); room != s.end_room) {
        s.end_room = room;
        EnsureVisible(h, s);
        UpdateArrows(h, s);
        win::InvalidateRect(h, nullptr, win::TRUE);
      }
      return 0;
    case TCM_GETROWINFO: {
      auto* info = reinterpret_cast<TCROWINFO*>(lp);
      if (!info) return 0;
      const TabLayout l = Layout(h, s);
      win::RECT rc{};
      win::GetClientRect(h, &rc);
      info->scrolls = l.arrows;
      info->end = l.arrows ? l.row_end : rc.right;
      info->arrows = s.arrows && win::IsWindow(s.arrows) ? s.arrows : nullptr;
      return 1;
    }
    case TCM_SETMINTABWIDTH: {
      int old = s.min_w;
      s.min_w = static_cast<int>(lp);
      return old;
    }
  }
  return std::nullopt;
}

// The window's own state: images, font, dialog keys, size, focus and enabling, painting.
Answer WindowState(win::HWND h, TabState& s, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  switch (msg) {
    case TCM_SETIMAGELIST: {
      auto old = s.images;
      s.images = reinterpret_cast<win::HIMAGELIST>(lp);
      win::InvalidateRect(h, nullptr, win::TRUE);
      return reinterpret_cast<win::LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<win::LRESULT>(s.images);
    case win::WM_SETFONT:
      s.font = reinterpret_cast<win::HFONT>(wp);
      if (lp) win::InvalidateRect(h, nullptr, win::TRUE);
      return 0;
    case win::WM_GETFONT: return reinterpret_cast<win::LRESULT>(s.font);
    case win::WM_GETDLGCODE: return win::DLGC_WANTARROWS | win::DLGC_WANTCHARS;
    case win::WM_SIZE:
      // Made narrower, the row would no longer place the selected tab it showed whole: it scrolls on to keep it.
      EnsureVisible(h, s, true);
      win::InvalidateRect(h, nullptr, win::TRUE);
      break;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
    case win::WM_ENABLE: win::InvalidateRect(h, nullptr, win::TRUE); break;
    case win::WM_ERASEBKGND: return 1;
    case win::WM_PAINT:
    case win::WM_PRINTCLIENT: return PaintMessage(h, wp, [&](win::HDC dc) { Paint(h, s, dc); });
  }
  return std::nullopt;
}

// The mouse (a press selects, hot tracking) and the keys; the arrows scrolling the row.
Answer Input(win::HWND h, TabState& s, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  const int count = static_cast<int>(s.items.size());
  switch (msg) {
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK: {
      int x = win::GET_X_LPARAM(lp), y = win::GET_Y_LPARAM(lp);
      int at = HitTab(h, s, x, y);
      if (at >= 0) {
        if (!(Style(h) & TCS_FOCUSNEVER)) win::SetFocus(h);
        UserSelect(h, s, at);
      }
      return 0;
    }
    case win::WM_MOUSEMOVE:
      if (Style(h) & (TCS_HOTTRACK | TCS_FLATBUTTONS)) {
        int at = HitTab(h, s, win::GET_X_LPARAM(lp), win::GET_Y_LPARAM(lp));
        if (at != s.hot) {
          s.hot = at;
          win::TRACKMOUSEEVENT tme;
          tme.dwFlags = win::TME_LEAVE;
          tme.hwndTrack = h;
          win::TrackMouseEvent(&tme);
          win::InvalidateRect(h, nullptr, win::TRUE);
        }
      }
      return 0;
    case win::WM_MOUSELEAVE:
      if (s.hot >= 0) {
        s.hot = -1;
        win::InvalidateRect(h, nullptr, win::TRUE);
      }
      return 0;
    case win::WM_KEYDOWN: {
      int step = 0;
      if (wp == static_cast<win::WPARAM>(win::VK_LEFT) || wp == static_cast<win::WPARAM>(win::VK_UP)) step = -1;
      if (wp == static_cast<win::WPARAM>(win::VK_RIGHT) || wp == static_cast<win::WPARAM>(win::VK_DOWN)) step = 1;
      if (step && count) UserSelect(h, s, std::clamp((s.sel < 0 ? 0 : s.sel) + step, 0, count - 1));
      if (wp == static_cast<win::WPARAM>(win::VK_HOME) && count) UserSelect(h, s, 0);
      if (wp == static_cast<win::WPARAM>(win::VK_END) && count) UserSelect(h, s, count - 1);
      return 0;
    }
    case win::WM_HSCROLL:  // from the arrows: the new first tab
      if (reinterpret_cast<win::HWND>(lp) == s.arrows && (wp & 0xFFFF) == win::SB_THUMBPOSITION) {
        s.first = std::clamp(static_cast<int>((wp >> 16) & 0xFFFF), 0, Layout(h, s).last_first);
        win::InvalidateRect(h, nullptr, win::TRUE);
      }
      return 0;
  }
  return std::nullopt;
}

win::LRESULT Handle(win::HWND h, TabState& s, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  for (Job* job : {Items, Selection, Geometry, Sizes, WindowState, Input})
    if (Answer answer = job(h, s, msg, wp, lp)) return *answer;
  return win::DefWindowProcW(h, msg, wp, lp);
}

}  // namespace
}  // namespace comctl
}  // namespace forms
