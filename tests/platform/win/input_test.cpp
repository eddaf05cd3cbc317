// Input and activation: activation and focus order, mouse activation, client and non-client mouse messages,
// double clicks, capture, leave tracking, keyboard messages with characters, hooks and display requests.
#include "platform/rtl/clock.h"
#include "tests/platform/win/support/looktest.h"

using namespace win;
using wintest::Msg;

namespace {

class Input : public wintest::LookTest {
 protected:
  // Single key events (LookTest::Key presses and releases).
  void Key(display::EventKind kind, int vk, std::u16string text = {}, unsigned mods = 0) {
    display::Event e;
    e.kind = kind;
    e.vk = vk;
    e.text = std::move(text);
    e.modifiers = mods;
    screen().Inject(e);
  }
  void Window(display::EventKind kind, HWND h) {
    display::Event e;
    e.kind = kind;
    e.surface = screen().Surfaces().back();
    for (auto id : screen().Surfaces())
      if (screen().State(id)->config.title == Title(h)) e.surface = id;
    screen().Inject(e);
  }
  static std::u16string Title(HWND h) {
    WCHAR buf[64];
    GetWindowTextW(h, buf, 64);
    return buf;
  }
};

TEST_F(Input, ActivationMessagesComeInThePlatformOrder) {
  HWND a = Top(u"a", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  HWND b = Top(u"b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 200, 200);
  ASSERT_EQ(GetActiveWindow(), b);
  std::vector<std::pair<HWND, LPARAM>> activateParams;
  wintest::SetHandler([&](HWND h, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (m == WM_ACTIVATE) activateParams.push_back({h, lp});
    return std::nullopt;
  });
  Pump();
  Taken();
  EXPECT_EQ(SetActiveWindow(a), b);
  EXPECT_EQ(Taken({a, b}, {WM_NCPAINT, WM_ERASEBKGND}), (std::vector<Msg>{{b, WM_NCACTIVATE},
                                                                          {b, WM_ACTIVATE},
                                                                          {a, WM_WINDOWPOSCHANGING},
                                                                          {a, WM_WINDOWPOSCHANGED},
                                                                          {a, WM_NCACTIVATE},
                                                                          {a, WM_ACTIVATE},
                                                                          {b, WM_KILLFOCUS},
                                                                          {a, WM_SETFOCUS}}));
  EXPECT_EQ(activateParams,
            (std::vector<std::pair<HWND, LPARAM>>{{b, reinterpret_cast<LPARAM>(a)}, {a, reinterpret_cast<LPARAM>(b)}}));
  EXPECT_EQ(GetTopWindow(nullptr), a);
  EXPECT_EQ(GetFocus(), a);
}

TEST_F(Input, FocusInAnotherTopLevelActivatesItAndKillFocusNamesTheSuccessor) {
  HWND a = Top(u"a", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c = Child(a, 0, 0, 10, 10);
  HWND b = Top(u"b", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  WPARAM killedFor = 0;
  wintest::SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_KILLFOCUS && h == b) killedFor = wp;
    return std::nullopt;
  });
  EXPECT_EQ(SetFocus(c), b);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), c);
  EXPECT_EQ(killedFor, reinterpret_cast<WPARAM>(a));  // the activation focused the frame first
  DestroyWindow(c);
  EXPECT_EQ(GetFocus(), a);  // focus falls back to the parent
}

TEST_F(Input, ClickingAnInactiveWindowAsksMouseActivate) {
  HWND a = Top(u"a", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = Top(u"b", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  struct Case {
    LRESULT answer;
    bool activates, delivered;
  };
  std::uint32_t t = 1000;
  for (const Case& c :
       {Case{MA_NOACTIVATE, false, true}, Case{MA_ACTIVATEANDEAT, true, false}, Case{MA_ACTIVATE, true, true}}) {
    t += 10000;  // far apart: no double clicks
    SetActiveWindow(b);
    Pump();
    WPARAM activateCode = 0;
    wintest::SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      if (h == a && m == WM_MOUSEACTIVATE) return c.answer;
      if (h == a && m == WM_ACTIVATE) activateCode = LOWORD(wp);
      return std::nullopt;
    });
    Taken();
    Mouse(display::EventKind::ButtonDown, 50, 50, display::Button::Left, t);
    Mouse(display::EventKind::ButtonUp, 50, 50, display::Button::Left, t + 1);
    Pump();
    auto ids = Ids({a}, {WM_NCACTIVATE, WM_ACTIVATE, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SETFOCUS,
                         WM_ACTIVATEAPP, WM_NCPAINT, WM_ERASEBKGND, WM_PAINT});
    std::vector<UINT> expected{WM_NCHITTEST, WM_MOUSEACTIVATE};
    if (c.delivered) expected.insert(expected.end(), {WM_SETCURSOR, WM_LBUTTONDOWN});
    expected.insert(expected.end(), {WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONUP});
    if (!c.delivered) expected = {WM_NCHITTEST, WM_MOUSEACTIVATE, WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONUP};
    EXPECT_EQ(ids, expected) << c.answer;
    EXPECT_EQ(GetActiveWindow() == a, c.activates) << c.answer;
    if (c.activates) {
      EXPECT_EQ(activateCode, static_cast<WPARAM>(WA_CLICKACTIVE));
    }
    wintest::SetHandler(nullptr);
  }
}

TEST_F(Input, ClicksInChildrenNotifyParentsAndRightClicksAskForAContextMenu) {
  HWND top = Top(u"ctx", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND mid = Child(top, 10, 10, 100, 100, WS_VISIBLE);
  HWND leaf = Child(mid, 10, 10, 50, 50, WS_VISIBLE);
  std::vector<std::pair<HWND, LPARAM>> menus;
  wintest::SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (m == WM_CONTEXTMENU && h == top) menus.push_back({reinterpret_cast<HWND>(wp), lp});
    return std::nullopt;
  });
  Pump();
  Taken();
  Mouse(display::EventKind::ButtonDown, 30, 30, display::Button::Right, 5000);
  Mouse(display::EventKind::ButtonUp, 30, 30, display::Button::Right, 5001);
  Pump();
  EXPECT_EQ(
      Taken({}, {WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEACTIVATE, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS,
                 WM_KILLFOCUS, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}),
      (std::vector<Msg>{{mid, WM_PARENTNOTIFY},
                        {top, WM_PARENTNOTIFY},
                        {leaf, WM_RBUTTONDOWN},
                        {leaf, WM_RBUTTONUP},
                        {leaf, WM_CONTEXTMENU},
                        {mid, WM_CONTEXTMENU},
                        {top, WM_CONTEXTMENU}}));
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].first, leaf);  // the window clicked, passed up the parents
  EXPECT_EQ(menus[0].second, MAKELPARAM(30, 30));
}

TEST_F(Input, ADisabledOwnerBeepsAndBringsItsModalPopupForward) {
  HWND owner = Top(u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND dialog = CreateWindowExW(0, wintest::kClass, u"dialog", WS_POPUP | WS_VISIBLE, 300, 0, 100, 100, owner, nullptr,
                                nullptr, nullptr);
  EnableWindow(owner, FALSE);
  SetActiveWindow(owner);  // activation may still land on it (another program's window, say)
  std::vector<UINT> beeps;
  SetBeepHook([&](UINT t) { beeps.push_back(t); });
  Taken();
  Mouse(display::EventKind::ButtonDown, 50, 50, display::Button::Left, 20000);
  Mouse(display::EventKind::ButtonUp, 50, 50, display::Button::Left, 20001);
  Pump();
  SetBeepHook(nullptr);
  auto ids = Ids({owner}, {WM_NCACTIVATE, WM_ACTIVATE, WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, WM_NCHITTEST});
  EXPECT_EQ(ids, (std::vector<UINT>{WM_SETCURSOR, WM_SETCURSOR}));  // no button messages
  EXPECT_EQ(beeps.size(), 1u);
  EXPECT_EQ(GetActiveWindow(), dialog);
}

TEST_F(Input, DoubleClicksNeedTheClassStyleTimeAndPlace) {
  HWND h = Top(u"dbl", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  WNDCLASSEXW wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"NoDoubleClicks";
  RegisterClassExW(&wc);
  HWND plain = CreateWindowExW(0, u"NoDoubleClicks", u"", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  struct Case {
    int x, y;
    std::uint32_t gap;
    UINT second;
  };
  const Case cases[] = {{10, 10, 100, WM_LBUTTONDBLCLK},
                        {12, 8, 500, WM_LBUTTONDBLCLK},
                        {10, 10, 501, WM_LBUTTONDOWN},
                        {13, 10, 100, WM_LBUTTONDOWN},
                        {210, 10, 100, WM_LBUTTONDOWN}};
  std::uint32_t t = 100000;
  for (const Case& c : cases) {
    t += 10000;
    int base = c.x >= 200 ? 200 : 0;
    Mouse(display::EventKind::ButtonDown, base + 10, 10, display::Button::Left, t);
    Mouse(display::EventKind::ButtonUp, base + 10, 10, display::Button::Left, t + 1);
    Mouse(display::EventKind::ButtonDown, c.x, c.y, display::Button::Left, t + c.gap);
    Mouse(display::EventKind::ButtonUp, c.x, c.y, display::Button::Left, t + c.gap + 1);
    Taken();
    MSG m;
    std::vector<UINT> downs;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK) downs.push_back(m.message);
      DispatchMessageW(&m);
    }
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0], static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(downs[1], c.second) << c.x << "," << c.y << " after " << c.gap;
  }
  (void)h;
  DestroyWindow(plain);
}

// A retrieval with a filter that a waiting press does not pass (a component clearing its own posted messages, a loop
// that takes only some input) leaves the press as it was: taken afterwards, it is a single press, not a double click
// with itself, on the caption (which would maximise the window) and in a window that takes double clicks alike.
TEST_F(Input, APressLeftByAFilteredRetrievalIsNoDoubleClickWithItself) {
  HWND h = Top(u"framed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  HWND other = Top(u"other", WS_POPUP | WS_VISIBLE, 600, 100, 100, 100);
  Pump();
  const POINT caption{300, 110}, client{300, 250};
  const struct {
    const char* what;
    HWND filter;
    UINT min, max;
    POINT at;
  } cases[] = {
      {"another window's own messages", other, WM_APP + 1, WM_APP + 1, caption},
      {"the window's own messages", h, WM_APP + 1, WM_APP + 1, client},
      {"characters", nullptr, WM_CHAR, WM_CHAR, caption},
      {"a release", nullptr, WM_LBUTTONUP, WM_LBUTTONUP, client},
      {"another window's mouse", other, WM_NCMOUSEMOVE, WM_MOUSELAST, caption},
      {"another window's mouse", other, WM_NCMOUSEMOVE, WM_MOUSELAST, client},
      {"messages posted to no window", reinterpret_cast<HWND>(-1), 0, 0, caption},
      {"mouse messages posted to no window", reinterpret_cast<HWND>(-1), WM_NCMOUSEMOVE, WM_MOUSELAST, client},
  };
  std::uint32_t t = 200000;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.at.y == caption.y ? ", on the caption" : ", in the window"));
    t += 10000;
    Mouse(display::EventKind::ButtonDown, c.at.x, c.at.y, display::Button::Left, t);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, c.filter, c.min, c.max, PM_REMOVE));
    std::vector<UINT> downs;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
      if (m.message == WM_PAINT)
        DispatchMessageW(&m);
      else if (m.message != WM_MOUSEMOVE && m.message != WM_NCMOUSEMOVE)
        downs.push_back(m.message);  // not handled: a press on the caption would start moving the window
    const UINT press = c.at.y == caption.y ? WM_NCLBUTTONDOWN : WM_LBUTTONDOWN;
    EXPECT_EQ(downs, std::vector<UINT>{press});
    Mouse(display::EventKind::ButtonUp, c.at.x, c.at.y, display::Button::Left, t + 1);
    Pump();
  }
}

TEST_F(Input, NonClientAndClientMouseMessages) {
  HWND h = Top(u"nc", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  Pump();
  Mouse(display::EventKind::MouseMove, 300, 115);  // caption
  Mouse(display::EventKind::MouseMove, 300, 250);  // client
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_NCMOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_NCMOUSEMOVE));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(HTCAPTION));
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 300);  // screen coordinates
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_NCMOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEMOVE));
  POINT c{300, 250};
  ScreenToClient(h, &c);
  EXPECT_EQ(GET_X_LPARAM(m.lParam), c.x);
  EXPECT_EQ(GET_Y_LPARAM(m.lParam), c.y);
  EXPECT_EQ(screen().CursorShape(), static_cast<int>(IDC_ARROW));  // the class cursor via WM_SETCURSOR
}

TEST_F(Input, CaptureKeepsTheMouseAndReportsItsLoss) {
  HWND h = Top(u"cap", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c = Child(h, 10, 10, 20, 20);
  HWND other = Child(h, 50, 50, 20, 20);
  EXPECT_EQ(SetCapture(c), nullptr);
  Mouse(display::EventKind::MouseMove, 60, 60);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  EXPECT_EQ(m.hwnd, c);
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 50);
  Taken();
  EXPECT_EQ(SetCapture(other), c);
  ReleaseCapture();
  EXPECT_EQ(Taken({c, other}), (std::vector<Msg>{{c, WM_CAPTURECHANGED}, {other, WM_CAPTURECHANGED}}));
  EXPECT_EQ(GetCapture(), nullptr);
  // Disabling a window (a modal window starting over it) takes the mouse from its child: the child hears it is
  // cancelled, then that it lost the mouse. A window outside the disabled one keeps it.
  HWND outside = Top(u"outside", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  SetCapture(outside);
  EnableWindow(h, FALSE);
  EXPECT_EQ(GetCapture(), outside);
  EnableWindow(h, TRUE);
  SetCapture(c);
  Taken();
  EnableWindow(h, FALSE);
  EXPECT_EQ(Taken({c}), (std::vector<Msg>{{c, WM_CANCELMODE}, {c, WM_CAPTURECHANGED}}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, LeaveTrackingPostsMouseLeaveOnce) {
  HWND h = Top(u"leave", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND a = Child(h, 0, 0, 50, 50), b = Child(h, 50, 0, 50, 50);
  Mouse(display::EventKind::MouseMove, 10, 10);
  Pump();
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_LEAVE;
  tme.hwndTrack = a;
  ASSERT_TRUE(TrackMouseEvent(&tme));
  TRACKMOUSEEVENT q;
  q.dwFlags = TME_QUERY;
  TrackMouseEvent(&q);
  EXPECT_EQ(q.hwndTrack, a);
  Taken();
  Mouse(display::EventKind::MouseMove, 20, 10);  // still inside
  Mouse(display::EventKind::MouseMove, 70, 10);  // into b
  Mouse(display::EventKind::MouseMove, 80, 10);
  Pump();
  auto ids = Ids({a}, {WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE});
  EXPECT_EQ(ids, (std::vector<UINT>{WM_MOUSELEAVE}));
  (void)b;
}

TEST_F(Input, HoverComesOnceWhenThePointerRests) {
  HWND h = Top(u"hover", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Mouse(display::EventKind::MouseMove, 10, 10);
  Pump();
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_HOVER;
  tme.hwndTrack = h;
  tme.dwHoverTime = HOVER_DEFAULT;
  ASSERT_TRUE(TrackMouseEvent(&tme));
  std::uint64_t start = rtl::clock::NowMs();
  Mouse(display::EventKind::MouseMove, 11, 11);  // inside the hover box: the time keeps running
  MSG m;
  do {
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));  // virtual time jumps to the hover time
    DispatchMessageW(&m);
  } while (m.message != WM_MOUSEHOVER);
  EXPECT_EQ(rtl::clock::NowMs() - start, 400u);
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 11);
  rtl::clock::Advance(1000);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_MOUSEHOVER, WM_MOUSEHOVER, PM_REMOVE));  // one per request
  // Moving out of the box restarts the time; leaving the window ends the request.
  TrackMouseEvent(&tme);
  rtl::clock::Advance(300);
  Mouse(display::EventKind::MouseMove, 30, 30);
  Pump();
  rtl::clock::Advance(300);
  Pump();
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_MOUSEHOVER, WM_MOUSEHOVER, PM_REMOVE));
  Mouse(display::EventKind::MouseMove, 500, 500);
  Pump();
  rtl::clock::Advance(1000);
  Pump();
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_MOUSEHOVER, WM_MOUSEHOVER, PM_REMOVE));
}

TEST_F(Input, NonClientLeaveTrackingAndDisplayRequests) {
  HWND h = Top(u"req", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  HWND other = Top(u"other", WS_POPUP | WS_VISIBLE, 600, 100, 50, 50);
  Mouse(display::EventKind::MouseMove, 300, 115);  // over the caption
  Pump();
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_LEAVE | TME_NONCLIENT;
  tme.hwndTrack = h;
  TrackMouseEvent(&tme);
  Taken();
  Mouse(display::EventKind::MouseMove, 300, 250);  // into the client area: the non-client part was left
  Pump();
  auto ids = Ids({h});
  EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<UINT>(WM_NCMOUSELEAVE)), ids.end());
  // Requests of the display become the platform's own sequences.
  Window(display::EventKind::FocusIn, h);
  Pump();
  EXPECT_EQ(GetActiveWindow(), h);
  display::Event cfg;
  cfg.kind = display::EventKind::Configure;
  cfg.surface = screen().Surfaces().front();
  for (auto id : screen().Surfaces())
    if (screen().State(id)->config.title == u"req") cfg.surface = id;
  cfg.x = 10;
  cfg.y = 20;
  cfg.width = 300;
  cfg.height = 200;
  screen().Inject(cfg);
  Pump();
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{10, 20, 310, 220}));
  Window(display::EventKind::Minimize, h);
  Pump();
  EXPECT_TRUE(IsIconic(h));
  // A place the manager gives the minimised window is not followed, now or once the window is shown again.
  display::Event meanwhile = cfg;
  meanwhile.x = 0, meanwhile.y = 0, meanwhile.width = 500, meanwhile.height = 400;
  screen().Inject(meanwhile);
  Pump();
  Window(display::EventKind::Restore, h);
  Pump();
  EXPECT_FALSE(IsIconic(h));
  Window(display::EventKind::Unmaximize, h);  // any later notice: the window follows the display's place
  Pump();
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{10, 20, 310, 220}));
  Window(display::EventKind::Maximize, h);
  Pump();
  EXPECT_TRUE(IsZoomed(h));
  Window(display::EventKind::Unmaximize, h);
  Pump();
  EXPECT_FALSE(IsZoomed(h));
  (void)other;
}

TEST_F(Input, KeysGoToTheFocusAndTranslateToUtf16Characters) {
  HWND h = Top(u"keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c = Child(h, 0, 0, 10, 10);
  SetFocus(c);
  std::u16string typed;
  std::vector<UINT> keys;
  wintest::SetHandler([&](HWND hwnd, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (hwnd != c) return std::nullopt;
    if (m == WM_CHAR) typed.push_back(static_cast<char16_t>(wp));
    if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN) keys.push_back(m);
    return std::nullopt;
  });
  Key(display::EventKind::KeyDown, 'A', u"ф");
  Pump();
  EXPECT_EQ(GetKeyState('A') & 0x8000, 0x8000);
  Key(display::EventKind::KeyUp, 'A');
  Key(display::EventKind::KeyDown, 'B', u"\U0001F600");  // outside the basic plane: two units
  Key(display::EventKind::KeyDown, VK_RETURN);
  Pump();
  EXPECT_EQ(GetKeyState('A') & 0x8000, 0);
  EXPECT_EQ(typed, u"ф\U0001F600\r");
  EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYDOWN}));
  keys.clear();
  Key(display::EventKind::KeyDown, 'X', {}, display::kAlt);
  Pump();
  EXPECT_EQ(keys, (std::vector<UINT>{WM_SYSKEYDOWN}));
}

TEST_F(Input, AltF4AndTheDisplayCloseRequestCloseTheWindow) {
  HWND h = Top(u"closing", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Key(display::EventKind::KeyDown, VK_F4, {}, display::kAlt);
  Pump();
  EXPECT_FALSE(IsWindow(h));
  HWND g = Top(u"closing2", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Window(display::EventKind::CloseRequest, g);
  Taken();
  Pump();
  EXPECT_FALSE(IsWindow(g));
}

// The wheel goes to the window under the pointer, not to the focus; a window with nothing to scroll hands it to
// its parent; over a disabled child the parent has it; a disabled top-level takes none.
TEST_F(Input, WheelGoesToTheWindowUnderThePointerAndUpToItsParent) {
  HWND h = Top(u"wheel", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND focused = Child(h, 0, 0, 20, 20);
  HWND under = Child(h, 100, 100, 40, 40);
  HWND off = Child(h, 200, 100, 40, 40);
  EnableWindow(off, FALSE);
  SetFocus(focused);
  std::vector<HWND> heard;
  int delta = 0;
  wintest::SetHandler([&](HWND hwnd, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_MOUSEWHEEL) return std::nullopt;
    heard.push_back(hwnd);
    delta = static_cast<SHORT>(HIWORD(wp));
    return std::nullopt;
  });
  const auto turn = [&](HWND over) {
    heard.clear();
    POINT p{10, 10};
    ClientToScreen(over, &p);
    Mouse(display::EventKind::Wheel, p.x, p.y, display::Button::None, 0, -2);
    Pump();
  };
  turn(under);
  EXPECT_EQ(heard, (std::vector<HWND>{under, h}));
  EXPECT_EQ(delta, -240);
  turn(off);
  EXPECT_EQ(heard, (std::vector<HWND>{h}));
  EnableWindow(h, FALSE);
  turn(under);
  EXPECT_TRUE(heard.empty());
}

TEST_F(Input, HooksCanSwallowKeysAndSeeTheMouse) {
  HWND h = Top(u"hooks", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
  static int mouseSeen;
  mouseSeen = 0;
  HHOOK kb = SetWindowsHookExW(
      WH_KEYBOARD, [](int, WPARAM vk, LPARAM) -> LRESULT { return vk == 'Q'; }, nullptr, 0);
  HHOOK ms = SetWindowsHookExW(
      WH_MOUSE,
      [](int, WPARAM, LPARAM) -> LRESULT {
        ++mouseSeen;
        return 0;
      },
      nullptr, 0);
  Key(display::EventKind::KeyDown, 'Q');
  Key(display::EventKind::KeyDown, 'W');
  Mouse(display::EventKind::MouseMove, 100, 100);
  MSG m;
  std::vector<WPARAM> keys;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_KEYDOWN) keys.push_back(m.wParam);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(keys, (std::vector<WPARAM>{'W'}));
  EXPECT_EQ(mouseSeen, 1);
  UnhookWindowsHookEx(kb);
  UnhookWindowsHookEx(ms);
  (void)h;
}

TEST_F(Input, BeepsAreRecorded) {
  std::vector<UINT> beeps;
  SetBeepHook([&](UINT t) { beeps.push_back(t); });
  MessageBeep(MB_ICONEXCLAMATION);
  SetBeepHook(nullptr);
  int before = screen().Bells();
  MessageBeep(0);
  EXPECT_EQ(beeps, (std::vector<UINT>{MB_ICONEXCLAMATION}));
  EXPECT_EQ(screen().Bells(), before + 1);
}

}  // namespace
