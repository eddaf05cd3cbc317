// "msctls_trackbar32": a range with a position moved by keys (line and page steps, Home, End), clicks beside the
// thumb (a page) and thumb dragging, each reported to the parent as WM_HSCROLL/WM_VSCROLL with the TB_ code and
// ended by TB_ENDTRACK; ticks at a frequency or set one by one; a selection range.
#include "platform/forms/comctl_internal.h"
#include "platform/forms/paintmsg.h"

namespace forms::comctl {
namespace {

const char16_t kProp[] = u"msctls_trackbar32.State";
constexpr int kMargin = 8, kThumbWidth = 11, kChannel = 4;

struct TrackState {
  int min = 0, max = 100, pos = 0, line = 1, page = 20, freq = 1, sel_start = 0, sel_end = 0, thumb_len = 21;
  std::vector<int> tics;
  bool dragging = false;
  int drag_offset = 0;
};

win::DWORD Style(win::HWND h) { return static_cast<win::DWORD>(win::GetWindowLongPtrW(h, win::GWL_STYLE)); }
bool Vertical(win::HWND h) { return Style(h) & TBS_VERT; }

win::RECT Channel(win::HWND h, const TrackState& s) {
  win::RECT rc;
  win::GetClientRect(h, &rc);
  int len = Vertical(h) ? rc.bottom : rc.right;
  int across = Vertical(h) ? rc.right : rc.bottom;
  int thumb = std::min(s.thumb_len, across);
  int c0 = (Style(h) & TBS_BOTH) ? (across - thumb) / 2 : (Style(h) & TBS_TOP) ? across - thumb - 2 : 2;
  int mid = c0 + thumb / 2;
  win::RECT r{kMargin, mid - kChannel / 2, std::max(len - kMargin, kMargin), mid - kChannel / 2 + kChannel};
  return Vertical(h) ? win::RECT{r.top, r.left, r.bottom, r.right} : r;
}

// Pixel offset of a position along the channel.
int Offset(win::HWND h, const TrackState& s, int pos) {
  win::RECT c = Channel(h, s);
  int len = (Vertical(h) ? c.bottom - c.top : c.right - c.left) - kThumbWidth;
  int range = s.max - s.min;
  int base = Vertical(h) ? c.top : c.left;
  return base + (range > 0 ? static_cast<int>(static_cast<long long>(pos - s.min) * std::max(len, 0) / range) : 0);
}

win::RECT Thumb(win::HWND h, const TrackState& s) {
  win::RECT c = Channel(h, s);
  win::RECT rc;
  win::GetClientRect(h, &rc);
  int at = Offset(h, s, s.pos);
  int across = Vertical(h) ? rc.right : rc.bottom;
  int thumb = std::min(s.thumb_len, across);
  int mid = Vertical(h) ? (c.left + c.right) / 2 : (c.top + c.bottom) / 2;
  if (Vertical(h)) return {mid - thumb / 2, at, mid - thumb / 2 + thumb, at + kThumbWidth};
  return {at, mid - thumb / 2, at + kThumbWidth, mid - thumb / 2 + thumb};
}

int PosAt(win::HWND h, const TrackState& s, int pixel) {
  win::RECT c = Channel(h, s);
  int len = (Vertical(h) ? c.bottom - c.top : c.right - c.left) - kThumbWidth;
  int base = Vertical(h) ? c.top : c.left;
  if (len <= 0) return s.min;
  long long range = s.max - s.min;
  int v = s.min + static_cast<int>(((pixel - base) * range + len / 2) / len);
  return std::clamp(v, s.min, s.max);
}

void Report(win::HWND h, win::WORD code, int pos = 0) {
  win::HWND parent = win::GetParent(h);
  if (!parent) return;
  win::WPARAM wp = code;
  if (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) wp |= static_cast<win::WPARAM>(pos & 0xFFFF) << 16;
  win::SendMessageW(parent, Vertical(h) ? win::WM_VSCROLL : win::WM_HSCROLL, wp, reinterpret_cast<win::LPARAM>(h));
}

bool MoveTo(win::HWND h, TrackState& s, int pos) {
  pos = std::clamp(pos, s.min, s.max);
  if (pos == s.pos) return false;
  s.pos = pos;
  win::InvalidateRect(h, nullptr, win::TRUE);
  return true;
}

void Paint(win::HWND h, TrackState& s, win::HDC dc) {
  win::RECT rc;
  win::GetClientRect(h, &rc);
  win::HBRUSH bg = nullptr;
  if (win::HWND parent = win::GetParent(h))
    bg = reinterpret_cast<win::HBRUSH>(win::SendMessageW(
        parent, win::WM_CTLCOLORSTATIC, reinterpret_cast<win::WPARAM>(dc), reinterpret_cast<win::LPARAM>(h)));
  win::FillRect(dc, &rc, bg ? bg : win::GetSysColorBrush(win::COLOR_BTNFACE));
  win::RECT c = Channel(h, s);
  win::DrawEdge(dc, &c, win::EDGE_SUNKEN, win::BF_RECT);
  bool vertical = Vertical(h);
  if ((Style(h) & TBS_ENABLESELRANGE) && s.sel_end > s.sel_start) {
    int a = Offset(h, s, s.sel_start) + kThumbWidth / 2, b = Offset(h, s, s.sel_end) + kThumbWidth / 2;
    win::RECT sel = vertical ? win::RECT{c.left + 1, a, c.right - 1, b} : win::RECT{a, c.top + 1, b, c.bottom - 1};
    win::FillRect(dc, &sel, win::GetSysColorBrush(win::COLOR_HIGHLIGHT));
  }
  if (!(Style(h) & TBS_NOTICKS)) {
    win::RECT t = Thumb(h, s);
    auto tick = [&](int pos, int len) {
      int at = Offset(h, s, pos) + kThumbWidth / 2;
      win::RECT r = vertical ? win::RECT{t.right + 2, at, t.right + 2 + len, at + 1}
                             : win::RECT{at, t.bottom + 2, at + 1, t.bottom + 2 + len};
      win::FillRect(dc, &r, win::GetSysColorBrush(win::IsWindowEnabled(h) ? win::COLOR_BTNTEXT : win::COLOR_BTNSHADOW));
    };
    tick(s.min, 4);
    tick(s.max, 4);
    if (Style(h) & TBS_AUTOTICKS) {
      for (int p = s.min + s.freq; s.freq > 0 && p < s.max; p += s.freq) tick(p, 3);
    } else {
      for (int p : s.tics) tick(p, 3);
    }
  }
  if (!(Style(h) & TBS_NOTHUMB)) {
    win::RECT t = Thumb(h, s);
    // A disabled thumb shows the light face of an unavailable control.
    win::FillRect(dc, &t, win::GetSysColorBrush(win::IsWindowEnabled(h) ? win::COLOR_BTNFACE : win::COLOR_3DLIGHT));
    win::DrawEdge(dc, &t, win::EDGE_RAISED, win::BF_RECT | win::BF_SOFT);
  }
  if (win::GetFocus() == h) {
    win::RECT f = rc;
    win::DrawFocusRect(dc, &f);
  }
}

}  // namespace

win::LRESULT TrackProc(win::HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  TrackState* state = StateOf<TrackState>(h, kProp, msg);
  if (!state) return win::DefWindowProcW(h, msg, wp, lp);
  TrackState& s = *state;
  auto redraw = [&] {
    if (wp) win::InvalidateRect(h, nullptr, win::TRUE);
  };
  switch (msg) {
    case TBM_GETPOS: return s.pos;
    case TBM_SETPOS:
      s.pos = std::clamp(static_cast<int>(lp), s.min, s.max);
      win::InvalidateRect(h, nullptr, win::TRUE);
      return 0;
    case TBM_GETRANGEMIN: return s.min;
    case TBM_GETRANGEMAX: return s.max;
    case TBM_SETRANGE:
      s.min = static_cast<int>(lp & 0xFFFF);
      s.max = static_cast<int>((lp >> 16) & 0xFFFF);
      if (s.max < s.min) s.max = s.min;
      s.pos = std::clamp(s.pos, s.min, s.max);
      redraw();
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (msg == TBM_SETRANGEMIN ? s.min : s.max) = static_cast<int>(lp);
      if (s.max < s.min) (msg == TBM_SETRANGEMIN ? s.max : s.min) = static_cast<int>(lp);
      s.pos = std::clamp(s.pos, s.min, s.max);
      redraw();
      return 0;
    case TBM_SETTIC:
      if (static_cast<int>(lp) <= s.min || static_cast<int>(lp) >= s.max) return win::FALSE;
      s.tics.push_back(static_cast<int>(lp));
      std::sort(s.tics.begin(), s.tics.end());
      win::InvalidateRect(h, nullptr, win::TRUE);
      return win::TRUE;
    case TBM_GETTIC:
      return static_cast<int>(wp) >= 0 && static_cast<int>(wp) < static_cast<int>(s.tics.size())
                 ? s.tics[static_cast<std::size_t>(wp)]
                 : -1;
    case TBM_CLEARTICS:
      s.tics.clear();
      redraw();
      return 0;
    case TBM_GETNUMTICS:
      if (Style(h) & TBS_NOTICKS) return 0;
      if (Style(h) & TBS_AUTOTICKS) return s.freq > 0 ? (s.max - s.min + s.freq - 1) / s.freq + 1 : 2;
      return static_cast<win::LRESULT>(s.tics.size()) + 2;
    case TBM_SETTICFREQ:
      s.freq = std::max(static_cast<int>(wp), 1);
      win::InvalidateRect(h, nullptr, win::TRUE);
      return 0;
    case TBM_SETPAGESIZE: {
      int old = s.page;
      s.page = static_cast<int>(lp);
      return old;
    }
    case TBM_GETPAGESIZE: return s.page;
    case TBM_SETLINESIZE: {
      int old = s.line;
      s.line = static_cast<int>(lp);
      return old;
    }
    case TBM_GETLINESIZE: return s.line;
    case TBM_SETSEL:
      s.sel_start = static_cast<int>(lp & 0xFFFF);
      s.sel_end = static_cast<int>((lp >> 16) & 0xFFFF);
      redraw();
      return 0;
    case TBM_SETSELSTART:
    case TBM_SETSELEND:
      (msg == TBM_SETSELSTART ? s.sel_start : s.sel_end) = static_cast<int>(lp);
      redraw();
      return 0;
    case TBM_GETSELSTART: return s.sel_start;
    case TBM_GETSELEND: return s.sel_end;
    case TBM_CLEARSEL:
      s.sel_start = s.sel_end = 0;
      redraw();
      return 0;
    case TBM_GETTHUMBRECT:
      if (auto* out = reinterpret_cast<win::RECT*>(lp)) *out = Thumb(h, s);
      return 0;
    case TBM_GETCHANNELRECT:
      // Like the platform's control, a vertical bar reports its channel in horizontal terms (x and y exchanged).
      if (auto* out = reinterpret_cast<win::RECT*>(lp)) {
        const win::RECT c = Channel(h, s);
        *out = Vertical(h) ? win::RECT{c.top, c.left, c.bottom, c.right} : c;
      }
      return 0;
    case TBM_SETTHUMBLENGTH:
      s.thumb_len = std::max(static_cast<int>(wp), 4);
      win::InvalidateRect(h, nullptr, win::TRUE);
      return 0;
    case TBM_GETTHUMBLENGTH: return s.thumb_len;
    case win::WM_GETDLGCODE: return win::DLGC_WANTARROWS;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
    case win::WM_SIZE:
    case win::WM_ENABLE: win::InvalidateRect(h, nullptr, win::TRUE); break;
    case win::WM_KEYDOWN: {
      struct Step {
        int vk;
        win::WORD code;
      };
      static const Step kSteps[] = {{win::VK_LEFT, TB_LINEUP},    {win::VK_UP, TB_LINEUP},
                                    {win::VK_RIGHT, TB_LINEDOWN}, {win::VK_DOWN, TB_LINEDOWN},
                                    {win::VK_PRIOR, TB_PAGEUP},   {win::VK_NEXT, TB_PAGEDOWN},
                                    {win::VK_HOME, TB_TOP},       {win::VK_END, TB_BOTTOM}};
      for (const Step& st : kSteps) {
        if (wp != static_cast<win::WPARAM>(st.vk)) continue;
        int target = st.code == TB_LINEUP     ? s.pos - s.line
                     : st.code == TB_LINEDOWN ? s.pos + s.line
                     : st.code == TB_PAGEUP   ? s.pos - s.page
                     : st.code == TB_PAGEDOWN ? s.pos + s.page
                     : st.code == TB_TOP      ? s.min
                                              : s.max;
        MoveTo(h, s, target);
        Report(h, st.code);
        return 0;
      }
      return 0;
    }
    case win::WM_KEYUP:
      if (wp == static_cast<win::WPARAM>(win::VK_LEFT) || wp == static_cast<win::WPARAM>(win::VK_RIGHT) ||
          wp == static_cast<win::WPARAM>(win::VK_UP) || wp == static_cast<win::WPARAM>(win::VK_DOWN) ||
          wp == static_cast<win::WPARAM>(win::VK_PRIOR) || wp == static_cast<win::WPARAM>(win::VK_NEXT) ||
          wp == static_cast<win::WPARAM>(win::VK_HOME) || wp == static_cast<win::WPARAM>(win::VK_END))
        Report(h, TB_ENDTRACK);
      return 0;
    case win::WM_LBUTTONDOWN: {
      win::SetFocus(h);
      int x = win::GET_X_LPARAM(lp), y = win::GET_Y_LPARAM(lp);
      win::RECT t = Thumb(h, s);
      int along = Vertical(h) ? y : x;
      if (Inside(t, x, y)) {
        s.dragging = true;
        s.drag_offset = along - (Vertical(h) ? t.top : t.left);
        win::SetCapture(h);
        return 0;
      }
      bool before = along < (Vertical(h) ? t.top : t.left);
      MoveTo(h, s, s.pos + (before ? -s.page : s.page));
      Report(h, before ? TB_PAGEUP : TB_PAGEDOWN);
      Report(h, TB_ENDTRACK);
      return 0;
    }
    case win::WM_MOUSEMOVE:
      if (s.dragging) {
        int along = Vertical(h) ? win::GET_Y_LPARAM(lp) : win::GET_X_LPARAM(lp);
        if (MoveTo(h, s, PosAt(h, s, along - s.drag_offset))) Report(h, TB_THUMBTRACK, s.pos);
      }
      return 0;
    case win::WM_LBUTTONUP:
      if (s.dragging) {
        s.dragging = false;
        if (win::GetCapture() == h) win::ReleaseCapture();
        Report(h, TB_THUMBPOSITION, s.pos);
        Report(h, TB_ENDTRACK);
      }
      return 0;
    case win::WM_CAPTURECHANGED: s.dragging = false; return 0;
    case win::WM_ERASEBKGND: return 1;
    case win::WM_PAINT:
    case win::WM_PRINTCLIENT: return PaintMessage(h, wp, [&](win::HDC dc) { Paint(h, s, dc); });
  }
  return win::DefWindowProcW(h, msg, wp, lp);
}

}  // namespace forms::comctl
