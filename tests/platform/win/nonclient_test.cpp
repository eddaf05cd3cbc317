// The standard non-client area: the painted frame against golden images, hit testing, caption buttons, the move
// and size loops, maximise by double click.
#include "platform/gdi/gdi_internal.h"
#include "platform/rtl/clock.h"
#include "platform/win/menu.h"
#include "platform/win/nonclient.h"
#include "platform/win/scrollbar.h"
#include "tests/platform/win/support/looktest.h"

using namespace win;
using display::EventKind;

namespace {

class NonClient : public wintest::LookTest {
 protected:
  // A window at (100,100), 400x300: frame 8 px, caption 23 px.
  HWND Frame(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) { return Top(u"frame", style, 100, 100, 400, 300); }
};

TEST_F(NonClient, FrameMatchesGoldenImages) {
  struct Case {
    const char* name;
    DWORD style, ex;
    bool menu, active;
  };
  for (const Case& c :
       {Case{"frame_plain_active", WS_OVERLAPPEDWINDOW, 0, false, true},
        Case{"frame_plain_inactive", WS_OVERLAPPEDWINDOW, 0, false, false},
        Case{"frame_full_active", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, true, true},
        Case{"frame_full_inactive", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, true, false},
        Case{"frame_dialog_active", WS_POPUP | WS_CAPTION | WS_SYSMENU,
             WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP | WS_EX_STATICEDGE, false, true}}) {
    SCOPED_TRACE(c.name);
    HMENU bar = nullptr;
    if (c.menu) {
      bar = CreateMenu();
      HMENU file = CreatePopupMenu();
      AppendMenuW(file, MF_STRING, 100, u"&Open");
      AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
      AppendMenuW(bar, MF_STRING, 101, u"&Help");
    }
    HWND h = CreateWindowExW(c.ex, wintest::kClass, u"Frame Test", c.style, 40, 40, 240, 180, nullptr, bar, nullptr,
                             nullptr);
    ShowWindow(h, SW_SHOW);
    if (c.menu) SetScrollRange(h, SB_HORZ, 0, 300, FALSE);
    HWND other = nullptr;
    if (!c.active) other = Top(u"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 600, 200, 150);
    Pump();
    EXPECT_TRUE(MatchesGolden(h, c.name));
    DestroyWindow(h);
    if (other) DestroyWindow(other);
  }
}

TEST_F(NonClient, HitTestingFindsEveryFramePart) {
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_STRING, 1, u"&File");
  HWND h = CreateWindowExW(0, wintest::kClass, u"hit", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 100,
                           100, 400, 300, nullptr, bar, nullptr, nullptr);
  RECT cl;
  GetClientRect(h, &cl);
  POINT o{0, 0};
  ClientToScreen(h, &o);
  // Frame 8, caption 23 (y 108..131), menu 20 (131..151), scroll bars 17.
  struct Case {
    int x, y;
    LRESULT ht;
  };
  for (const Case& c :
       {Case{101, 101, HTTOPLEFT}, Case{300, 101, HTTOP}, Case{498, 300, HTRIGHT}, Case{300, 398, HTBOTTOM},
        Case{110, 115, HTSYSMENU}, Case{250, 115, HTCAPTION}, Case{480, 115, HTCLOSE}, Case{440, 115, HTMAXBUTTON},
        Case{400, 115, HTMINBUTTON}, Case{120, 140, HTMENU}, Case{300, 140, HTMENU},
        Case{o.x + cl.right + 5, o.y + 10, HTVSCROLL}, Case{o.x + 10, o.y + cl.bottom + 5, HTHSCROLL},
        Case{o.x + cl.right + 5, o.y + cl.bottom + 5, HTSIZE}, Case{o.x + 5, o.y + 5, HTCLIENT},
        Case{50, 50, HTNOWHERE}}) {
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.ht) << c.x << "," << c.y;
  }
  EXPECT_EQ(o.y, 100 + 8 + 23 + 20);  // the menu bar is part of the non-client area
}

TEST_F(NonClient, CaptionButtonCommandsOnlyWhenReleasedOverTheButton) {
  HWND h = Frame();
  std::vector<WPARAM> seen;
  wintest::SetHandler([&](HWND w, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (w == h && m == WM_SYSCOMMAND) {
      seen.push_back(wp & 0xFFF0);
      return 0;
    }
    return std::nullopt;
  });
  Pump();
  // Pressed on close, dragged off, released elsewhere: nothing.
  Mouse(EventKind::ButtonDown, 480, 115);
  Mouse(EventKind::MouseMove, 300, 115);
  Mouse(EventKind::ButtonUp, 300, 115);
  Pump();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(GetCapture(), nullptr);
  // Off and back on before release: the command goes out.
  Mouse(EventKind::ButtonDown, 400, 115);
  Mouse(EventKind::MouseMove, 300, 200);
  Mouse(EventKind::MouseMove, 402, 116);
  Mouse(EventKind::ButtonUp, 402, 116);
  Click(440, 115);
  Click(480, 115);
  Pump();
  EXPECT_EQ(seen, (std::vector<WPARAM>{SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}));
}

TEST_F(NonClient, DisabledCaptionButtonsDoNothing) {
  HWND h = Frame(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE);  // maximise shown disabled
  EnableMenuItem(GetSystemMenu(h, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  Pump();
  Taken();
  Click(440, 115);
  Click(480, 115);
  Pump();
  EXPECT_TRUE(SysCommands(h).empty());
  EXPECT_TRUE(IsWindow(h));
  SendMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);  // a disabled close refuses the command too
  EXPECT_TRUE(IsWindow(h));
}

TEST_F(NonClient, MoveLoopSendsThePlatformSequenceAndHonoursTheHandlersRectangle) {
  HWND h = Frame();
  wintest::SetHandler([&](HWND w, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (w == h && m == WM_MOVING) {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (r->top < 130) r->bottom += 130 - r->top, r->top = 130;  // a handler that snaps to y >= 130
    }
    return std::nullopt;
  });
  Pump();
  Taken();
  Mouse(EventKind::ButtonDown, 250, 115);
  Mouse(EventKind::MouseMove, 290, 145);
  Mouse(EventKind::MouseMove, 300, 120);
  Mouse(EventKind::ButtonUp, 300, 120);
  Pump();
  auto ids = Ids({h}, {WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEACTIVATE, WM_NCMOUSEMOVE, WM_CAPTURECHANGED, WM_NCPAINT,
                       WM_ERASEBKGND, WM_PAINT, WM_GETMINMAXINFO, WM_MOUSEMOVE, WM_LBUTTONUP});
  std::vector<UINT> want{WM_NCLBUTTONDOWN,     WM_SYSCOMMAND,       WM_ENTERSIZEMOVE, WM_MOVING,
                         WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE,          WM_MOVING,
                         WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE,          WM_EXITSIZEMOVE};
  EXPECT_EQ(ids, want);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 130);  // 105 snapped by the handler
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(NonClient, ProgrammaticDragReturnsWhenTheButtonIsReleased) {
  HWND h = Frame();
  Pump();
  SetCursorPos(250, 115);
  Mouse(EventKind::MouseMove, 260, 125);
  Mouse(EventKind::ButtonUp, 260, 125);
  SendMessageW(h, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(250, 115));  // returns after the release
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 110);
}

TEST_F(NonClient, ChildWindowsMoveInTheirParentWithScreenRectanglesInTheMessages) {
  HWND top = Frame();
  HWND child = CreateWindowExW(0, wintest::kClass, u"child", WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, 10, 10,
                               200, 120, top, nullptr, nullptr, nullptr);
  Pump();
  RECT seen{}, before;
  GetWindowRect(child, &before);
  wintest::SetHandler([&](HWND w, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (w == child && m == WM_MOVING) seen = *reinterpret_cast<RECT*>(lp);
    return std::nullopt;
  });
  Mouse(EventKind::MouseMove, before.left + 50, before.top + 10);
  Mouse(EventKind::ButtonUp, before.left + 50, before.top + 10);
  SendMessageW(child, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(before.left + 30, before.top + 5));
  EXPECT_EQ(seen.left, before.left + 20);
  EXPECT_EQ(seen.top, before.top + 5);
  RECT after;
  GetWindowRect(child, &after);
  EXPECT_EQ(after.left, before.left + 20);
  EXPECT_EQ(after.top, before.top + 5);
}

TEST_F(NonClient, SizeLoopMovesTheDraggedEdgesWithinTheTrackLimits) {
  HWND h = Frame();
  wintest::SetHandler([&](HWND w, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (w == h && m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {300, 200};
    return std::nullopt;
  });
  Pump();
  std::vector<WPARAM> edges;
  auto handler = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (w == h && m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {300, 200};
    if (w == h && m == WM_SIZING) edges.push_back(wp);
    return std::nullopt;
  };
  wintest::SetHandler(handler);
  // Bottom-right corner from (499,399) by (-250,+40): the width stops at the minimum.
  Mouse(EventKind::ButtonDown, 499, 399);
  Mouse(EventKind::MouseMove, 249, 439);
  Mouse(EventKind::ButtonUp, 249, 439);
  Pump();
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 340);
  EXPECT_EQ(edges, std::vector<WPARAM>{WMSZ_BOTTOMRIGHT});
  // The left edge keeps the right one in place.
  Mouse(EventKind::ButtonDown, 101, 250);
  Mouse(EventKind::MouseMove, 81, 250);
  Mouse(EventKind::ButtonUp, 81, 250);
  Pump();
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 80);
  EXPECT_EQ(r.right, 400);
}

TEST_F(NonClient, KeyboardMoveStepsAndEscapeRestores) {
  HWND h = Frame();
  Pump();
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_DOWN);
  Key(VK_RETURN);
  SendMessageW(h, WM_SYSCOMMAND, SC_MOVE, 0);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 116);
  EXPECT_EQ(r.top, 108);
  Key(VK_LEFT);
  Key(VK_ESCAPE);
  SendMessageW(h, WM_SYSCOMMAND, SC_SIZE, 0);  // the first arrow picks the left edge; Esc puts it back
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 116);
  EXPECT_EQ(r.right - r.left, 400);
}

// Sizing chosen from the window menu: the pointer goes to the window's middle; moving it, or the first arrow, picks
// the border it points to and puts the pointer on it, without sizing; from there the window follows the pointer and
// the arrows (a perpendicular arrow making a corner), never by travel made before, and no edge goes past the work
// area. Each step is taken on a tick of a timer, from inside the loop.
TEST_F(NonClient, SizingFromTheMenuPicksABorderAndThenFollows) {
  screen().SetWorkArea({0, 0, 700, 560});
  HWND h = Frame();  // 100,100 - 500,400: its middle is 300,250
  Pump();
  struct Seen {
    RECT window;
    POINT pointer;
  };
  std::vector<Seen> seen;
  auto see = [&] {
    Seen s;
    GetWindowRect(h, &s.window);
    GetCursorPos(&s.pointer);
    seen.push_back(s);
  };
  const std::vector<std::function<void()>> steps = {
      [&] { Mouse(EventKind::MouseMove, 330, 262); },  // to the right more than down: the right border
      [&] { Mouse(EventKind::MouseMove, 519, 290); },  // from the border: 20 wider; the height stays
      [&] { Key(VK_RIGHT); },
      [&] { Key(VK_DOWN); },  // the bottom right corner: no sizing yet
      [&] { Key(VK_DOWN); },
      [&] { Mouse(EventKind::MouseMove, 1500, 1200); },  // far off: the window stops at the work area
      [&] { Key(VK_RETURN); }};
  std::size_t next = 0;
  wintest::SetHandler([&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (w != h || m != WM_TIMER || next >= steps.size()) return std::nullopt;
    if (next > 0) see();
    steps[next++]();
    return 0;
  });
  SetTimer(h, 1, 10, nullptr);
  SendMessageW(h, WM_SYSCOMMAND, SC_SIZE, 0);
  KillTimer(h, 1);
  see();
  screen().SetWorkArea({0, 0, 1920, 1080});
  ASSERT_EQ(next, steps.size());
  const Seen want[] = {{{100, 100, 500, 400}, {499, 250}},  {{100, 100, 520, 400}, {519, 290}},
                       {{100, 100, 528, 400}, {527, 290}},  {{100, 100, 528, 400}, {527, 399}},
                       {{100, 100, 528, 408}, {527, 407}},  {{100, 100, 700, 560}, {1500, 1200}},
                       {{100, 100, 700, 560}, {1500, 1200}}};
  ASSERT_EQ(seen.size(), std::size(want));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "after step " << i + 1);
    EXPECT_EQ(seen[i].window, want[i].window);
    EXPECT_EQ(seen[i].pointer.x, want[i].pointer.x);
    EXPECT_EQ(seen[i].pointer.y, want[i].pointer.y);
  }
}

// A window that loses activation while it is moved or sized from the keys (another program's window took the
// focus) ends the loop as Escape does: the window goes back where it was, the pointer is let go as the focus
// leaves, and the loop ends without waiting for more input.
TEST_F(NonClient, LosingActivationEndsAKeyboardLoopAsCancelled) {
  for (const WPARAM command : {WPARAM{SC_SIZE}, WPARAM{SC_MOVE}}) {
    SCOPED_TRACE(command == SC_SIZE ? "size" : "move");
    HWND h = Frame();
    Pump();
    ASSERT_EQ(GetActiveWindow(), h);
    const display::SurfaceId surface = SurfaceOf(h);
    RECT before, during{};
    GetWindowRect(h, &before);
    display::SurfaceId heldWhenDeactivated = surface;
    int ticks = 0;
    DWORD deactivatedAt = 0;
    wintest::SetHandler([&](HWND w, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      if (w != h) return std::nullopt;
      if (m == WM_ACTIVATE && LOWORD(wp) == WA_INACTIVE) heldWhenDeactivated = screen().PointerHold();
      if (m == WM_NCACTIVATE) return TRUE;  // a frame drawn elsewhere: losing activation leaves nothing to paint
      if (m != WM_TIMER) return std::nullopt;
      switch (ticks++) {
        case 0:
        case 1: Key(VK_RIGHT); break;  // sizing: the right border picked, then 8 wider; moving: 16 to the right
        case 2: {
          EXPECT_EQ(screen().PointerHold(), surface);
          GetWindowRect(h, &during);
          KillTimer(h, 1);
          display::Event e;
          e.kind = EventKind::FocusOut;
          e.surface = surface;
          screen().Inject(e);
          deactivatedAt = GetTickCount();
          SetTimer(h, 2, 1000, nullptr);  // a loop still running takes a click then, keeping what it did
          break;
        }
        default: Click(before.left + 50, before.top + 50);
      }
      return 0;
    });
    SetTimer(h, 1, 10, nullptr);
    SendMessageW(h, WM_SYSCOMMAND, command, 0);
    KillTimer(h, 2);
    wintest::SetHandler(nullptr);
    EXPECT_NE(during, before);
    RECT after;
    GetWindowRect(h, &after);
    EXPECT_EQ(after, before);
    EXPECT_LT(GetTickCount() - deactivatedAt, 1000u) << "the loop waited for the next message";
    EXPECT_EQ(heldWhenDeactivated, 0u);
    EXPECT_EQ(screen().PointerHold(), 0u);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(h);
  }
}

TEST_F(NonClient, DoubleClickOnTheCaptionMaximisesAndRestores) {
  HWND h = Frame();
  Pump();
  Click(250, 115);
  Click(250, 115);
  Pump();
  EXPECT_TRUE(IsZoomed(h));
  RECT r;
  GetWindowRect(h, &r);
  rtl::clock::Sleep(600);  // apart from the first pair
  int y = r.top + 8 + 10;
  Click(250, y);
  Click(250, y);
  Pump();
  EXPECT_FALSE(IsZoomed(h));
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right - r.left, 400);
}

// A bordered control with scroll bars (a log, a grid, a box of tiles) paints its whole frame at every density: on a
// denser screen its client edge is wider than the edge's two lines at 96, and none of it may keep what lay there
// before (which a control moved by scrolling carries along). The frame is filled with a colour of its own first.
TEST_F(NonClient, TheClientEdgeAndScrollBarsPaintTheWholeFrameAtEveryDensity) {
  constexpr COLORREF kBefore = RGB(255, 0, 255);
  for (int ppi : {96, 120, 144, 192}) {
    gdi::SetDesktopPpi(ppi);
    HWND top = Frame();
    for (DWORD bars : {DWORD{WS_VSCROLL}, DWORD{WS_VSCROLL | WS_HSCROLL}}) {
      SCOPED_TRACE(::testing::Message() << ppi << " ppi, " << (bars & WS_HSCROLL ? "both bars" : "one bar"));
      HWND c = CreateWindowExW(WS_EX_CLIENTEDGE, wintest::kClass, u"", WS_CHILD | WS_VISIBLE | bars, 10, 10, 200, 150,
                               top, nullptr, nullptr, nullptr);
      SetScrollRange(c, SB_VERT, 0, 100, FALSE);
      Pump();
      RECT w, cl;
      GetWindowRect(c, &w);
      HDC dc = GetWindowDC(c);
      const RECT all{0, 0, w.right - w.left, w.bottom - w.top};
      HBRUSH b = CreateSolidBrush(kBefore);
      FillRect(dc, &all, b);
      DeleteObject(b);
      ReleaseDC(c, dc);
      RedrawWindow(c, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
      Pump();
      GetClientRect(c, &cl);
      POINT o{0, 0};
      ClientToScreen(c, &o);
      RECT t;
      GetWindowRect(top, &t);
      int left = 0;
      for (int y = w.top; y < w.bottom; ++y)
        for (int x = w.left; x < w.right; ++x) {
          const bool client = x >= o.x && x < o.x + cl.right && y >= o.y && y < o.y + cl.bottom;
          left += !client && (screen().Pixel(SurfaceOf(top), x - t.left, y - t.top) & 0xFFFFFF) == 0xFF00FF;
        }
      EXPECT_EQ(left, 0) << "pixels of the frame not painted";
      DestroyWindow(c);
    }
    DestroyWindow(top);
  }
  gdi::SetDesktopPpi(0);
}

TEST_F(NonClient, ActivationAndTitleChangesRepaintTheFrameThroughNcPaint) {
  HWND h = Frame();
  Pump();
  Taken();
  SetWindowTextW(h, u"renamed");
  auto ids = Ids({h});
  EXPECT_EQ(ids, std::vector<UINT>{WM_SETTEXT});  // no painting inside WM_SETTEXT
  Pump();
  ids = Ids({h});
  EXPECT_EQ(std::count(ids.begin(), ids.end(), WM_NCPAINT), 1);
  auto id = SurfaceOf(h);
  std::uint32_t active = screen().Pixel(id, 200, 12);
  HWND other = Top(u"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 600, 200, 150);
  Pump();
  EXPECT_NE(screen().Pixel(id, 200, 12) & 0xFFFFFF, active & 0xFFFFFF);  // the inactive caption colour
  DestroyWindow(other);
}

}  // namespace
