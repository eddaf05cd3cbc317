// "msctls_statusbar32": parts with right edges, texts (tab stops centre and right-align), sunken, raised, borderless
// and owner-drawn parts, the simple mode, and a size grip that sizes the top-level window.
#include "platform/forms/comctl_internal.h"
#include "platform/forms/paintmsg.h"
#include "platform/win/menu.h"

namespace forms::comctl {
namespace {

const char16_t kProp[] = u"msctls_statusbar32.State";
constexpr int kBorderX = 0, kBorderY = 2, kGap = 2;

struct Part {
  String text;
  win::UINT type = 0;
  win::LPARAM data = 0;       // owner-drawn parts
  win::HICON icon = nullptr;  // shown left of the text (the caller keeps it)
};

struct StatusState {
  std::vector<int> edges{-1};
  std::vector<Part> parts{Part{}};
  Part simple_part;
  bool simple = false;
  int min_height = 0;
  win::HFONT font = nullptr;
  bool aligning = false;
};

win::DWORD Style(win::HWND h) { return static_cast<win::DWORD>(win::GetWindowLongPtrW(h, win::GWL_STYLE)); }

bool HasGrip(win::HWND h) {
  if (!(Style(h) & SBARS_SIZEGRIP)) return false;
  win::HWND top = win::GetAncestor(h, win::GA_ROOT);
  return top && (win::GetWindowLongPtrW(top, win::GWL_STYLE) & win::WS_THICKFRAME) && !win::IsZoomed(top);
}

int GripSize() { return win::GetSystemMetrics(win::SM_CXVSCROLL); }

int StandardHeight(const StatusState& s) {
  return std::max(FontHeight(s.font) + 2 * kBorderY + 4, s.min_height + 2 * kBorderY);
}

// The rectangle of a part (the whole bar in the simple mode).
win::RECT PartRect(win::HWND h, const StatusState& s, int i) {
  win::RECT rc;
  win::GetClientRect(h, &rc);
  int right_limit = rc.right - (HasGrip(h) ? GripSize() : 0);
  if (s.simple) return {kBorderX, kBorderY, rc.right, rc.bottom};
  int left = kBorderX;
  for (int k = 0; k < i; ++k) {
    int e = s.edges[static_cast<std::size_t>(k)];
    left = (e < 0 ? right_limit : e) + kGap;
  }
  int e = s.edges[static_cast<std::size_t>(i)];
  int right = e < 0 ? rc.right : e;
  if (e < 0 || right > right_limit) right = std::max(right_limit, left);
  return {left, kBorderY, std::max(right, left), rc.bottom};
}

void DrawPartText(win::HDC dc, const String& text, win::RECT r) {
  // Tabs split the text into left, centred and right-aligned pieces.
  String piece[3];
  int at = 0;
  for (Char c : text) {
    if (c == u'\t' && at < 2) {
      ++at;
      continue;
    }
    piece[at] += c;
  }
  static const win::UINT kAlign[3] = {win::DT_LEFT, win::DT_CENTER, win::DT_RIGHT};
  for (int i = 0; i < 3; ++i)
    if (!piece[i].empty())
      win::DrawTextW(dc, piece[i].c_str(), static_cast<int>(piece[i].size()), &r,
                     kAlign[i] | win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX);
}

void PaintPart(win::HWND h, win::HDC dc, const Part& p, win::RECT r, int id) {
  win::RECT e = r;
  if (!(p.type & SBT_NOBORDERS))
    win::DrawEdge(dc, &e, (p.type & SBT_POPOUT) ? win::BDR_RAISEDINNER : win::BDR_SUNKENOUTER, win::BF_RECT);
  win::RECT in{r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
  if (p.icon) {
    int size = win::GetSystemMetrics(win::SM_CXSMICON);
    win::DrawIconEx(dc, in.left, in.top + (in.bottom - in.top - size) / 2, p.icon, size, size, 0, nullptr,
                    win::DI_NORMAL);
    in.left += size + 2;
  }
  if (p.type & SBT_OWNERDRAW) {
    win::DRAWITEMSTRUCT dis{};
    dis.CtlID = static_cast<win::UINT>(win::GetDlgCtrlID(h));
    dis.itemID = static_cast<win::UINT>(id);
    dis.itemAction = win::ODA_DRAWENTIRE;
    dis.hwndItem = h;
    dis.hDC = dc;
    dis.rcItem = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    dis.itemData = static_cast<win::ULONG_PTR>(p.data);
    if (win::HWND parent = win::GetParent(h))
      win::SendMessageW(parent, win::WM_DRAWITEM, dis.CtlID, reinterpret_cast<win::LPARAM>(&dis));
    return;
  }
  DrawPartText(dc, p.text, in);
}

void Paint(win::HWND h, StatusState& s, win::HDC dc) {
  win::RECT rc;
  win::GetClientRect(h, &rc);
  win::FillRect(dc, &rc, win::GetSysColorBrush(win::COLOR_BTNFACE));
  win::HGDIOBJ old = win::SelectObject(dc, FontOr(s.font));
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNTEXT));
  if (s.simple) {
    PaintPart(h, dc, s.simple_part, PartRect(h, s, 0), SB_SIMPLEID);
  } else {
    for (int i = 0; i < static_cast<int>(s.parts.size()); ++i)
      PaintPart(h, dc, s.parts[static_cast<std::size_t>(i)], PartRect(h, s, i), i);
  }
  if (HasGrip(h)) {
    int g = GripSize();
    win::RECT grip{rc.right - g, rc.bottom - g, rc.right, rc.bottom};
    win::DrawFrameControl(dc, &grip, win::DFC_SCROLL, win::DFCS_SCROLLSIZEGRIP);
  }
  win::SelectObject(dc, old);
}

// Without CCS_NORESIZE/CCS_NOPARENTALIGN the bar keeps itself at the bottom of its parent, full width.
void AlignToParent(win::HWND h, StatusState& s) {
  win::DWORD style = Style(h);
  if (s.aligning || (style & (CCS_NORESIZE | CCS_NOPARENTALIGN))) return;
  win::HWND parent = win::GetParent(h);
  if (!parent) return;
  win::RECT pr;
  win::GetClientRect(parent, &pr);
  int height = StandardHeight(s);
  s.aligning = true;
  win::SetWindowPos(h, nullptr, 0, pr.bottom - height, pr.right, height, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  s.aligning = false;
}

}  // namespace

win::LRESULT StatusProc(win::HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  StatusState* state = StateOf<StatusState>(h, kProp, msg);
  if (!state) return win::DefWindowProcW(h, msg, wp, lp);
  StatusState& s = *state;
  auto part_of = [&](win::WPARAM w) -> Part* {
    int i = static_cast<int>(w & 0xFF);
    if (i == SB_SIMPLEID) return &s.simple_part;
    return i < static_cast<int>(s.parts.size()) ? &s.parts[static_cast<std::size_t>(i)] : nullptr;
  };
  switch (msg) {
    case SB_SETPARTS: {
      int n = static_cast<int>(wp);
      auto* edges = reinterpret_cast<const int*>(lp);
      if (n <= 0 || n > kStatusMaxParts || !edges) return win::FALSE;
      s.edges.assign(edges, edges + n);
      s.parts.resize(static_cast<std::size_t>(n));
      win::InvalidateRect(h, nullptr, win::TRUE);
      return win::TRUE;
    }
    case SB_GETPARTS: {
      auto* out = reinterpret_cast<int*>(lp);
      int n = static_cast<int>(s.edges.size());
      for (int i = 0; out && i < n && i < static_cast<int>(wp); ++i) out[i] = s.edges[static_cast<std::size_t>(i)];
      return n;
    }
    case SB_SETTEXTW: {
      Part* p = part_of(wp);
      if (!p) return win::FALSE;
      p->type = static_cast<win::UINT>(wp & 0xFF00);
      if (p->type & SBT_OWNERDRAW) {
        p->data = lp;
        p->text.clear();
      } else {
        p->text = lp ? String(reinterpret_cast<const char16_t*>(lp)) : String();
      }
      win::InvalidateRect(h, nullptr, win::TRUE);
      return win::TRUE;
    }
    case SB_GETTEXTW:
    case SB_GETTEXTLENGTHW: {
      Part* p = part_of(wp);
      if (!p) return 0;
      if (p->type & SBT_OWNERDRAW) return p->data;
      if (msg == SB_GETTEXTW && lp) {
        std::copy(p->text.begin(), p->text.end(), reinterpret_cast<char16_t*>(lp));
        reinterpret_cast<char16_t*>(lp)[p->text.size()] = 0;
      }
      return static_cast<win::LRESULT>((p->text.size() & 0xFFFF) | (static_cast<std::size_t>(p->type) << 16));
    }
    case SB_GETRECT: {
      auto* out = reinterpret_cast<win::RECT*>(lp);
      int i = static_cast<int>(wp);
      if (!out || (!s.simple && (i < 0 || i >= static_cast<int>(s.parts.size())))) return win::FALSE;
      *out = PartRect(h, s, s.simple ? 0 : i);
      return win::TRUE;
    }
    case SB_GETBORDERS: {
      if (auto* out = reinterpret_cast<int*>(lp)) out[0] = kBorderX, out[1] = kBorderY, out[2] = kGap;
      return win::TRUE;
    }
    case SB_SETICON:
    case SB_GETICON: {
      Part* p = part_of(wp == static_cast<win::WPARAM>(-1) ? SB_SIMPLEID : wp);
      if (!p) return msg == SB_SETICON ? win::FALSE : 0;
      if (msg == SB_GETICON) return reinterpret_cast<win::LRESULT>(p->icon);
      p->icon = reinterpret_cast<win::HICON>(lp);
      win::InvalidateRect(h, nullptr, win::TRUE);
      return win::TRUE;
    }
    case SB_SIMPLE:
      s.simple = wp != 0;
      win::InvalidateRect(h, nullptr, win::TRUE);
      return 0;
    case SB_ISSIMPLE: return s.simple;
    case SB_SETMINHEIGHT: s.min_height = static_cast<int>(wp); return 0;
    case win::WM_SETFONT:
      s.font = reinterpret_cast<win::HFONT>(wp);
      if (lp) win::InvalidateRect(h, nullptr, win::TRUE);
      return 0;
    case win::WM_GETFONT: return reinterpret_cast<win::LRESULT>(s.font);
    case win::WM_SIZE:
      AlignToParent(h, s);
      win::InvalidateRect(h, nullptr, win::TRUE);
      return 0;
    case win::WM_NCHITTEST: {
      if (HasGrip(h)) {
        win::POINT p{win::GET_X_LPARAM(lp), win::GET_Y_LPARAM(lp)};
        win::ScreenToClient(h, &p);
        win::RECT rc;
        win::GetClientRect(h, &rc);
        int g = GripSize();
        // The grip passes the hit on to the frame of the top-level window.
        if (p.x >= rc.right - g && p.y >= rc.bottom - g && p.x < rc.right && p.y < rc.bottom) return win::HTBOTTOMRIGHT;
      }
      break;
    }
    case win::WM_NCLBUTTONDOWN:
      if (wp == static_cast<win::WPARAM>(win::HTBOTTOMRIGHT))
        return win::SendMessageW(win::GetAncestor(h, win::GA_ROOT), win::WM_NCLBUTTONDOWN, wp, lp);
      break;
    case win::WM_ERASEBKGND: return 1;
    case win::WM_PAINT:
    case win::WM_PRINTCLIENT: return PaintMessage(h, wp, [&](win::HDC dc) { Paint(h, s, dc); });
  }
  return win::DefWindowProcW(h, msg, wp, lp);
}

}  // namespace forms::comctl
