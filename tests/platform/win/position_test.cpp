// Geometry and state: SetWindowPos, minimise/maximise/restore, the visible bit apart from the display, coordinate
// mapping, non-client metrics, hit testing, window lookup by point, deferred positioning and placement.
#include "tests/platform/win/support/wintest.h"

using namespace win;
using wintest::Msg;

namespace {

class Positions : public wintest::WindowTest {};

TEST_F(Positions, MovingAndSizingSendsChangingCalcChangedMoveSize) {
  HWND h = Top(u"pos", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  Taken();
  ASSERT_TRUE(SetWindowPos(h, nullptr, 50, 60, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE));
  EXPECT_EQ(Ids({h}), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED,
                                         WM_MOVE, WM_SIZE}));
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{50, 60, 550, 460}));
  // Only moving: no size messages and no new client calculation.
  SetWindowPos(h, nullptr, 70, 60, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(Ids({h}), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
  SetWindowPos(h, nullptr, 0, 0, 10, 10, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
  auto ids = Ids({h});
  EXPECT_EQ(std::count(ids.begin(), ids.end(), static_cast<UINT>(WM_WINDOWPOSCHANGING)), 0);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 10);  // without WM_WINDOWPOSCHANGING no minimum track size applies
}

TEST_F(Positions, WindowPosChangingMayRewriteThePosition) {
  HWND h = Top(u"snap", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  wintest::SetHandler([](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (m != WM_WINDOWPOSCHANGING) return std::nullopt;
    auto* wp = reinterpret_cast<WINDOWPOS*>(lp);
    wp->x = wp->x / 50 * 50;  // snap to a grid
    wp->flags |= SWP_NOSIZE;
    return 0;
  });
  SetWindowPos(h, nullptr, 123, 7, 300, 300, SWP_NOZORDER);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{100, 7, 200, 107}));
}

TEST_F(Positions, FrameChangedRerunsNcCalcSize) {
  HWND h = Top(u"frame", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  int margin = 0;
  wintest::SetHandler([&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (m != WM_NCCALCSIZE || !wp) return std::nullopt;
    auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp);
    p->rgrc[0].left += margin;
    p->rgrc[0].top += margin;
    return 0;
  });
  margin = 10;
  Taken();
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  auto ids = Ids({h});
  EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<UINT>(WM_NCCALCSIZE)), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<UINT>(WM_SIZE)), ids.end());
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(c, (RECT{0, 0, 190, 90}));
  POINT p{0, 0};
  ClientToScreen(h, &p);
  EXPECT_EQ(p, (POINT{10, 10}));
}

TEST_F(Positions, TopmostWindowsStayAboveTheOthers) {
  HWND a = Top(u"a", WS_POPUP | WS_VISIBLE);
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(GetWindowLongPtrW(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  HWND b = Top(u"b", WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(nullptr), b);
}

TEST_F(Positions, OwnedWindowsStayAboveTheirOwner) {
  HWND owner = Top(u"owner", WS_POPUP | WS_VISIBLE);
  HWND owned = CreateWindowExW(0, wintest::kClass, u"owned", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, owner, nullptr,
                               nullptr, nullptr);
  HWND other = Top(u"other", WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(GetTopWindow(nullptr), other);
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(nullptr), owned);
  EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER);
  EXPECT_EQ(GetTopWindow(nullptr), owner);
}

// The display stacks the shown top-levels as the window list orders them, whichever window moved: raising one
// also settles the neighbours it left and the ones it now covers.
TEST_F(Positions, TheDisplayStacksShownWindowsAsTheWindowList) {
  auto titles = [&] {  // shown surfaces, topmost first
    std::u16string out;
    for (auto id : screen().Stacking())
      if (auto s = screen().State(id); s && s->config.visible && !s->config.minimized) out += s->config.title;
    return out;
  };
  auto listed = [] {
    std::u16string out;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
      if (WCHAR t[8]; IsWindowVisible(h) && !IsIconic(h) && GetWindowTextW(h, t, 8)) out += t;
    return out;
  };
  HWND tip = Top(u"t", WS_POPUP);  // a hidden topmost window made first, as a hint window is
  SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  HWND a = Top(u"a");
  HWND b = Top(u"b");  // created hidden before the first one shows, as forms are made at start
  HWND c = Top(u"c");
  ShowWindow(a, SW_SHOWMAXIMIZED);
  EXPECT_EQ(titles(), u"a");
  ShowWindow(b, SW_SHOW);
  EXPECT_EQ(titles(), u"ba");
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(titles(), u"ab");
  ShowWindow(c, SW_SHOWNA);
  SetWindowPos(c, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(titles(), listed());
  EXPECT_EQ(titles(), u"abc");
  HWND modal = CreateWindowExW(WS_EX_DLGMODALFRAME, wintest::kClass, u"m", WS_POPUP | WS_CAPTION, 0, 0, 50, 50, b,
                               nullptr, nullptr, nullptr);
  EnableWindow(b, FALSE);
  ShowWindow(modal, SW_SHOW);
  EXPECT_EQ(titles(), u"mabc");
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(titles(), u"mbac") << "the owned dialog stays above its owner";
  DestroyWindow(modal);
  ShowWindow(a, SW_MINIMIZE);
  ShowWindow(a, SW_RESTORE);
  EXPECT_EQ(titles(), listed());
  ShowWindow(tip, SW_SHOWNA);
  EXPECT_EQ(titles().front(), u't');
}

// A framed window never comes on screen, or back from maximised, larger than the work area; other popups are
// placed as asked.
TEST_F(Positions, NoFramedWindowShowsOrRestoresLargerThanTheWorkArea) {
  screen().SetScreenSize(1280, 1024);
  screen().SetWorkArea({0, 0, 1280, 1000});
  struct Case {
    const char16_t* title;
    DWORD style;
    int x, y, w, h;
    int cmd;
    RECT want;
  } cases[] = {
      {u"shown", WS_OVERLAPPEDWINDOW, 100, 50, 1400, 900, SW_SHOW, {0, 50, 1280, 950}},
      {u"tall", WS_OVERLAPPEDWINDOW, 100, 50, 600, 1100, SW_SHOWNORMAL, {100, 0, 700, 1000}},
      {u"fits", WS_OVERLAPPEDWINDOW, 100, 50, 1114, 695, SW_SHOW, {100, 50, 1214, 745}},
      {u"popup", WS_POPUP, 10, 10, 1400, 1100, SW_SHOW, {10, 10, 1410, 1110}},
  };
  for (const Case& c : cases) {
    HWND h = Top(c.title, c.style, c.x, c.y, c.w, c.h);
    ShowWindow(h, c.cmd);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r, c.want) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    DestroyWindow(h);
  }
  // Maximised while as large as the frame around the screen, restored it fits the work area.
  HWND h = Top(u"big", WS_OVERLAPPEDWINDOW, -8, -8, 1296, 1040);
  ShowWindow(h, SW_SHOWMAXIMIZED);
  ShowWindow(h, SW_RESTORE);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{0, 0, 1280, 1000}));
  screen().SetScreenSize(1920, 1080);
}

TEST_F(Positions, MinimiseMaximiseRestoreFollowThePlatform) {
  HWND h = Top(u"state", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  Pump();
  std::vector<WINDOWPOS> changing;
  std::vector<WPARAM> sizes;
  wintest::SetHandler([&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (m == WM_WINDOWPOSCHANGING) changing.push_back(*reinterpret_cast<WINDOWPOS*>(lp));
    if (m == WM_SIZE) sizes.push_back(wp);
    if (m == WM_GETMINMAXINFO) {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      mmi->ptMaxPosition = {-5, 20};
      mmi->ptMaxSize = {1000, 700};
    }
    return std::nullopt;
  });
  Taken();
  SendMessageW(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(h));
  ASSERT_FALSE(changing.empty());
  EXPECT_EQ(changing[0].x, -32000);
  EXPECT_EQ(changing[0].y, -32000);
  EXPECT_EQ(sizes, (std::vector<WPARAM>{SIZE_MINIMIZED}));
  EXPECT_NE(GetActiveWindow(), h);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, -32000);

  changing.clear();
  sizes.clear();
  Taken();
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(h));
  EXPECT_FALSE(IsIconic(h));
  auto ids = Ids({h});
  EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<UINT>(WM_GETMINMAXINFO)), ids.end());
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{-5, 20, 995, 720}));  // the handler's maximised position and size are applied
  EXPECT_EQ(sizes.back(), SIZE_MAXIMIZED);

  // Minimised from maximised, a restore maximises again; the next restore brings the normal rectangle back.
  ShowWindow(h, SW_MINIMIZE);
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(h));
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{100, 100, 500, 400}));
  EXPECT_EQ(sizes.back(), SIZE_RESTORED);
  WINDOWPLACEMENT wp;
  GetWindowPlacement(h, &wp);
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(wp.rcNormalPosition, (RECT{100, 100, 500, 400}));
}

TEST_F(Positions, OwnedWindowsHideWhileTheirOwnerIsMinimised) {
  HWND owner = Top(u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND owned = CreateWindowExW(WS_EX_TOOLWINDOW, wintest::kClass, u"glow", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, owner,
                               nullptr, nullptr, nullptr);
  HWND hidden =
      CreateWindowExW(0, wintest::kClass, u"hidden", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  ShowWindow(owner, SW_MINIMIZE);
  EXPECT_FALSE(IsWindowVisible(owned));
  ShowWindow(owner, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(owned));
  EXPECT_FALSE(IsWindowVisible(hidden));  // only what the minimise hid comes back
  ShowOwnedPopups(owner, FALSE);
  EXPECT_FALSE(IsWindowVisible(owned));
  ShowOwnedPopups(owner, TRUE);
  EXPECT_TRUE(IsWindowVisible(owned));
  SetActiveWindow(owned);
  SetActiveWindow(owner);
  EXPECT_EQ(GetLastActivePopup(owner), owned);
  DestroyWindow(owned);
  EXPECT_EQ(GetLastActivePopup(owner), owner);
}

TEST_F(Positions, PlacementRoundTrips) {
  HWND h = Top(u"placed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200);
  ShowWindow(h, SW_SHOWMAXIMIZED);
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(h, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  EXPECT_EQ(wp.rcNormalPosition, (RECT{10, 20, 310, 220}));
  wp.showCmd = SW_SHOWNORMAL;
  wp.rcNormalPosition = {30, 40, 230, 140};
  SetWindowPlacement(h, &wp);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_FALSE(IsZoomed(h));
  EXPECT_EQ(r, (RECT{30, 40, 230, 140}));
}

TEST_F(Positions, VisibleBitIsKeptApartFromTheDisplay) {
  HWND h = Top(u"bit", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  auto surface = screen().Surfaces().back();
  SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) & ~WS_VISIBLE);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_TRUE(screen().State(surface)->config.visible);  // still on the screen
  SendMessageW(h, WM_SETREDRAW, TRUE, 0);
  EXPECT_TRUE(IsWindowVisible(h));
  SendMessageW(h, WM_SETREDRAW, FALSE, 0);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_TRUE(screen().State(surface)->config.visible);
  SendMessageW(h, WM_SETREDRAW, TRUE, 0);
  ShowWindow(h, SW_HIDE);
  EXPECT_FALSE(screen().State(surface)->config.visible);
}

TEST_F(Positions, ClientAreasFollowTheStyles) {
  struct Case {
    DWORD style, ex;
    RECT insets;  // left, top, right, bottom
  };
  const Case cases[] = {
      {WS_OVERLAPPEDWINDOW, 0, {8, 31, 8, 8}},
      {WS_CAPTION | WS_SYSMENU, 0, {3, 26, 3, 3}},
      {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, {3, 26, 3, 3}},
      {WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}},
      {WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 2, 2}},
      {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 17, 17}},
      {WS_POPUP | WS_VSCROLL, WS_EX_LEFTSCROLLBAR, {17, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    HWND h =
        CreateWindowExW(c.ex, wintest::kClass, u"", c.style, 100, 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
    RECT w, cl;
    GetWindowRect(h, &w);
    GetClientRect(h, &cl);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    RECT got{o.x - w.left, o.y - w.top, w.right - o.x - cl.right, w.bottom - o.y - cl.bottom};
    EXPECT_EQ(got, c.insets) << std::hex << c.style << " " << c.ex;
    RECT adj{0, 0, 10, 10};
    AdjustWindowRectEx(&adj, c.style & ~(WS_VSCROLL | WS_HSCROLL), FALSE, c.ex);
    if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
      EXPECT_EQ(adj, (RECT{-c.insets.left, -c.insets.top, 10 + c.insets.right, 10 + c.insets.bottom}));
    }
    DestroyWindow(h);
  }
}

TEST_F(Positions, ChildrenMovedWithoutNoActivateGetChildActivate) {
  HWND top = Top(u"mdi", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  HWND c = Child(top, 0, 0, 50, 50, WS_VISIBLE | WS_CAPTION);
  Taken();
  SetWindowPos(c, HWND_TOP, 10, 10, 0, 0, SWP_NOSIZE);
  EXPECT_EQ(Ids({c}), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_CHILDACTIVATE, WM_WINDOWPOSCHANGED, WM_MOVE}));
  MoveWindow(c, 20, 20, 50, 50, TRUE);
  auto ids = Ids({c});
  EXPECT_EQ(std::count(ids.begin(), ids.end(), static_cast<UINT>(WM_CHILDACTIVATE)), 0);
}

TEST_F(Positions, MappingBetweenNestedWindows) {
  HWND top = Top(u"map", WS_POPUP | WS_VISIBLE, 100, 50, 300, 300);
  HWND c = Child(top, 10, 20, 100, 100, WS_VISIBLE | WS_BORDER);
  HWND g = Child(c, 5, 5, 20, 20);
  POINT p{0, 0};
  ClientToScreen(g, &p);
  EXPECT_EQ(p, (POINT{100 + 10 + 1 + 5, 50 + 20 + 1 + 5}));
  ScreenToClient(top, &p);
  EXPECT_EQ(p, (POINT{16, 26}));
  POINT pts[2] = {{0, 0}, {3, 4}};
  MapWindowPoints(g, top, pts, 2);
  EXPECT_EQ(pts[1], (POINT{19, 30}));
  RECT r;
  GetWindowRect(c, &r);
  EXPECT_EQ(r, (RECT{110, 70, 210, 170}));
}

TEST_F(Positions, SystemMetricsTable) {
  struct Case {
    int index, value;
  };
  const Case cases[] = {{SM_CXSCREEN, 1920}, {SM_CYSCREEN, 1080},    {SM_CYCAPTION, 23},   {SM_CYSMCAPTION, 23},
                        {SM_CXFRAME, 4},     {SM_CXPADDEDBORDER, 4}, {SM_CXFIXEDFRAME, 3}, {SM_CXBORDER, 1},
                        {SM_CXEDGE, 2},      {SM_CYMENU, 20},        {SM_CXVSCROLL, 17},   {SM_CYHSCROLL, 17},
                        {SM_CXSMICON, 16},   {SM_CXICON, 32},        {SM_CXSIZE, 36},      {SM_CYSIZE, 22},
                        {SM_CXSMSIZE, 22},   {SM_CYSMSIZE, 22},      {SM_CXMINTRACK, 136}, {SM_CYMINTRACK, 39},
                        {SM_CXDOUBLECLK, 4}, {SM_CMONITORS, 1}};
  for (const Case& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CYCAPTION, 192), 46);
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CMONITORS, 192), 1);
}

TEST_F(Positions, DefaultHitTestFollowsTheFrameGeometry) {
  HWND h = Top(u"hit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  HWND fixed = Top(u"fixed", WS_CAPTION | WS_VISIBLE, 600, 100, 200, 100);  // no system menu: no buttons
  struct Case {
    HWND hwnd;
    POINT pt;
    LRESULT code;
  };
  // Frame 8, caption 23 from y = 108; buttons 36 wide from the right inner edge at x = 492.
  const Case cases[] = {
      {h, {300, 250}, HTCLIENT},      {h, {300, 115}, HTCAPTION},     {h, {110, 115}, HTSYSMENU},
      {h, {480, 115}, HTCLOSE},       {h, {440, 115}, HTMAXBUTTON},   {h, {410, 115}, HTMINBUTTON},
      {h, {101, 101}, HTTOPLEFT},     {h, {498, 398}, HTBOTTOMRIGHT}, {h, {102, 250}, HTLEFT},
      {h, {300, 397}, HTBOTTOM},      {h, {300, 102}, HTTOP},         {h, {50, 50}, HTNOWHERE},
      {fixed, {780, 110}, HTCAPTION}, {fixed, {601, 150}, HTBORDER},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageW(c.hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.pt.x, c.pt.y)), c.code) << c.pt.x << "," << c.pt.y;
}

TEST_F(Positions, WindowFromPointPassesThroughTransparentHits) {
  HWND top = Top(u"wfp", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  HWND below = Child(top, 10, 10, 100, 100, WS_VISIBLE, 1);
  HWND above = Child(top, 10, 10, 100, 100, WS_VISIBLE, 2);
  SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint({50, 50}), above);
  wintest::SetHandler([&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCHITTEST && hwnd == above) return HTTRANSPARENT;
    return std::nullopt;
  });
  EXPECT_EQ(WindowFromPoint({50, 50}), below);
  EXPECT_EQ(WindowFromPoint({200, 200}), top);
  EXPECT_EQ(ChildWindowFromPoint(top, {50, 50}), above);
  ShowWindow(above, SW_HIDE);
  EXPECT_EQ(ChildWindowFromPointEx(top, {50, 50}, CWP_SKIPINVISIBLE), below);
  EXPECT_EQ(ChildWindowFromPointEx(top, {500, 50}, CWP_ALL), nullptr);
  // A window region limits where the window is hit.
  SetWindowRgn(below, CreateRectRgn(0, 0, 10, 10), FALSE);
  wintest::SetHandler(nullptr);
  EXPECT_EQ(WindowFromPoint({15, 15}), below);
  EXPECT_EQ(WindowFromPoint({50, 50}), top);
}

TEST_F(Positions, DeferredPositionsApplyTogether) {
  HWND top = Top(u"defer", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  HWND a = Child(top, 0, 0, 10, 10), b = Child(top, 0, 0, 10, 10);
  HDWP d = BeginDeferWindowPos(2);
  d = DeferWindowPos(d, a, nullptr, 5, 5, 20, 20, SWP_NOZORDER);
  d = DeferWindowPos(d, b, nullptr, 40, 40, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  d = DeferWindowPos(d, a, nullptr, 0, 0, 30, 30, SWP_NOZORDER | SWP_NOMOVE);  // merges with the first
  ASSERT_TRUE(EndDeferWindowPos(d));
  RECT ra, rb;
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  EXPECT_EQ(ra, (RECT{5, 5, 35, 35}));
  EXPECT_EQ(rb, (RECT{40, 40, 50, 50}));
  HDWP bad = DeferWindowPos(BeginDeferWindowPos(1), reinterpret_cast<HWND>(0x12345), nullptr, 0, 0, 1, 1, 0);
  EXPECT_EQ(bad, nullptr);
}

TEST_F(Positions, DisablingAWindowSendsEnableAndDropsItsFocus) {
  HWND top = Top(u"en", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c = Child(top, 0, 0, 10, 10);
  SetFocus(c);
  Taken();
  EXPECT_FALSE(EnableWindow(c, FALSE));
  EXPECT_FALSE(IsWindowEnabled(c));
  EXPECT_NE(GetFocus(), c);
  auto ids = Ids({c});
  EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<UINT>(WM_ENABLE)), ids.end());
  EXPECT_TRUE(EnableWindow(c, TRUE));
  EXPECT_TRUE(IsWindowEnabled(c));
}

}  // namespace
