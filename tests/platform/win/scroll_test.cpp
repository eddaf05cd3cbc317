// Scroll bars: the clamped state, the window's own bars showing and hiding with the range, tracking with the
// mouse (arrows, pages with auto-repeat on the platform clock, the thumb) and the ScrollBar control.
#include "platform/rtl/clock.h"
#include "platform/win/scrollbar.h"
#include "tests/platform/win/support/looktest.h"

using namespace win;
using display::EventKind;

namespace {

class Scroll : public wintest::LookTest {
 protected:
  HWND Window(DWORD extra = WS_VSCROLL) {
    HWND h = Top(u"scroll", WS_OVERLAPPEDWINDOW | WS_VISIBLE | extra, 100, 100, 400, 300);
    Pump();
    return h;
  }
  SCROLLBARINFO Info(HWND h, LONG obj = OBJID_VSCROLL) {
    SCROLLBARINFO sbi;
    GetScrollBarInfo(h, obj, &sbi);
    return sbi;
  }
  // Records WM_VSCROLL codes (and positions for the thumb codes) sent to a window.
  void Record(HWND h, std::vector<std::pair<int, int>>* out, LPARAM* ctl = nullptr) {
    wintest::SetHandler([=](HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
      if (w == h && m == WM_VSCROLL) {
        int code = LOWORD(wp);
        out->push_back({code, code == SB_THUMBTRACK || code == SB_THUMBPOSITION ? HIWORD(wp) : 0});
        if (ctl) *ctl = lp;
        return 0;
      }
      return std::nullopt;
    });
  }
};

TEST_F(Scroll, StateIsClampedToTheRangeAndPage) {
  HWND h = Window();
  struct Case {
    int min, max;
    UINT page;
    int pos;
    int wantPos;
    UINT wantPage;
  };
  for (const Case& c : {Case{0, 100, 10, 50, 50, 10}, Case{0, 100, 10, 95, 91, 10}, Case{0, 100, 0, 150, 100, 0},
                        Case{-20, 20, 5, -50, -20, 5}, Case{0, 10, 50, 3, 0, 11}, Case{5, 2, 0, 9, 5, 0}}) {
    SCROLLINFO si{sizeof si, SIF_ALL | SIF_DISABLENOSCROLL, c.min, c.max, c.page, c.pos, 0};
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, FALSE), c.wantPos);
    SCROLLINFO got{sizeof got, SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &got));
    EXPECT_EQ(got.nPos, c.wantPos);
    EXPECT_EQ(got.nPage, c.wantPage);
  }
  SetScrollRange(h, SB_VERT, 0, 200, FALSE);
  EXPECT_EQ(SetScrollPos(h, SB_VERT, 120, FALSE), 5);  // the previous position
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 120);
  int lo = -1, hi = -1;
  GetScrollRange(h, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 200);
  EXPECT_EQ(GetScrollPos(reinterpret_cast<HWND>(0x4321), SB_VERT), 0);
}

TEST_F(Scroll, OwnBarsShowWithSomethingToScrollAndStayDisabledOnRequest) {
  HWND h = Window(0);
  RECT before;
  GetClientRect(h, &before);
  SetScrollRange(h, SB_VERT, 0, 50, TRUE);
  EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_VSCROLL);
  RECT with;
  GetClientRect(h, &with);
  EXPECT_EQ(with.right, before.right - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 50, 60, 0, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);  // the page shows everything: the bar goes
  EXPECT_FALSE(GetWindowLongW(h, GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(Info(h).rgstate[0], STATE_SYSTEM_INVISIBLE);
  si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(Info(h).rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
  ShowScrollBar(h, SB_BOTH, FALSE);
  EXPECT_FALSE(GetWindowLongW(h, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
  ShowScrollBar(h, SB_HORZ, TRUE);
  EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_HSCROLL);
}

TEST_F(Scroll, ArrowPageAndThumbTracking) {
  HWND h = Window();
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 10, 0, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  std::vector<std::pair<int, int>> got;
  Record(h, &got);
  SCROLLBARINFO bar = Info(h);
  int x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2;
  int top = bar.rcScrollBar.top, bottom = bar.rcScrollBar.bottom;
  Click(x, bottom - 5);   // the down arrow
  Click(x, bottom - 30);  // the page below the thumb
  Pump();
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{
                     {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  got.clear();
  // Drag the thumb half the free shaft down: positions follow, the window keeps its own position until it acts.
  int thumbTop = top + bar.xyThumbTop,
      room = (bottom - top - 2 * bar.dxyLineButton) - (bar.xyThumbBottom - bar.xyThumbTop);
  Mouse(EventKind::ButtonDown, x, thumbTop + 2);
  Mouse(EventKind::MouseMove, x, thumbTop + 2 + room / 2);
  Mouse(EventKind::MouseMove, x, thumbTop + 2 + room + 50);  // past the end: the last position
  Mouse(EventKind::ButtonUp, x, thumbTop + 2 + room + 50);
  Pump();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].first, SB_THUMBTRACK);
  EXPECT_NEAR(got[0].second, 45, 1);
  EXPECT_EQ(got[1], (std::pair<int, int>{SB_THUMBTRACK, 91}));
  EXPECT_EQ(got[2], (std::pair<int, int>{SB_THUMBPOSITION, 91}));
  EXPECT_EQ(got[3].first, SB_ENDSCROLL);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Scroll, HeldArrowRepeatsOnTheClockUntilReleased) {
  HWND h = Window();
  SCROLLBARINFO bar = Info(h);
  int x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2, y = bar.rcScrollBar.bottom - 5;
  int lines = 0;
  DWORD first = 0, last = 0;
  wintest::SetHandler([&](HWND w, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (w == h && m == WM_VSCROLL && LOWORD(wp) == SB_LINEDOWN) {
      (lines ? last : first) = GetTickCount();
      if (++lines == 4) Mouse(EventKind::ButtonUp, x, y);
      return 0;
    }
    return std::nullopt;
  });
  Mouse(EventKind::ButtonDown, x, y);
  Pump();
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(last - first, 400u + 50 + 50);  // a first delay, then the repeat rate
}

TEST_F(Scroll, ScrollBarControlNotifiesItsParent) {
  HWND parent = Window(0);
  HWND sb = CreateWindowExW(0, u"ScrollBar", nullptr, WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 200, parent,
                            reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(sb, nullptr);
  SendMessageW(sb, SBM_SETRANGE, 0, 20);
  EXPECT_EQ(SendMessageW(sb, SBM_SETPOS, 25, TRUE), 0);
  EXPECT_EQ(SendMessageW(sb, SBM_GETPOS, 0, 0), 20);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 20);
  SetScrollPos(sb, SB_CTL, 5, TRUE);
  std::vector<std::pair<int, int>> got;
  LPARAM from = 0;
  Record(parent, &got, &from);
  Pump();
  POINT p{18, 15};  // the up arrow
  ClientToScreen(parent, &p);
  Click(p.x, p.y);
  Pump();
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(from, reinterpret_cast<LPARAM>(sb));
  EXPECT_TRUE(EnableScrollBar(sb, SB_CTL, ESB_DISABLE_UP));
  got.clear();
  Click(p.x, p.y);  // a disabled arrow does nothing
  Pump();
  EXPECT_TRUE(got.empty());
}

}  // namespace
