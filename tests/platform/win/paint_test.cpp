// Painting: the order of WM_NCPAINT, WM_ERASEBKGND and WM_PAINT, update regions and RedrawWindow flags, clipping
// of children and siblings, window regions, WM_PRINT, scrolling, layered windows and snapshots.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "platform/gdi/gdi_internal.h"
#include "platform/rtl/clock.h"
#include "tests/platform/gdi/support/gdi_fixture.h"
#include "tests/platform/win/support/wintest.h"

using namespace win;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

class Painting : public wintest::WindowTest {
 protected:
  // Windows listed here paint their whole client area in a colour in WM_PAINT; windows mapped to CLR_NONE
  // validate without painting and leave their background alone.
  std::map<HWND, COLORREF> fills;
  void SetUp() override {
    WindowTest::SetUp();
    wintest::SetHandler([this](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      auto it = fills.find(h);
      if (it == fills.end()) return std::nullopt;
      if (m == WM_ERASEBKGND && it->second == CLR_NONE) return 1;
      if (m != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (it->second != CLR_NONE) {
        HBRUSH b = CreateSolidBrush(it->second);
        RECT rc;
        GetClientRect(h, &rc);
        FillRect(dc, &rc, b);
        DeleteObject(b);
      }
      EndPaint(h, &ps);
      return 0;
    });
  }
  display::SurfaceId SurfaceOf() { return screen().Surfaces().back(); }
  COLORREF At(display::SurfaceId s, int x, int y) { return gdi::ColorFromPixel(screen().Pixel(s, x, y)); }
};

TEST_F(Painting, FrameThenBackgroundThenClientInsideWmPaint) {
  HWND h = Top(u"order", WS_OVERLAPPEDWINDOW);
  ShowWindow(h, SW_SHOW);
  Pump();
  Taken();
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  Pump();
  std::vector<std::pair<UINT, int>> got;
  for (auto& e : trace::Take())
    if (e.hwnd == h) got.push_back({e.message, e.depth});
  EXPECT_EQ(got, (std::vector<std::pair<UINT, int>>{{WM_PAINT, 1}, {WM_NCPAINT, 2}, {WM_ERASEBKGND, 2}}));
  // Nothing left to paint.
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

// A window painted with its children reaches the display in one present, whether its paints come from the queue
// or from a synchronous update, and the pixels are there as soon as the paints are done.
TEST_F(Painting, PaintsOfAWindowAndItsChildrenArePresentedTogether) {
  HWND top = Top(u"together", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 200);
  HWND left = Child(top, 10, 10, 50, 50, WS_VISIBLE, 1);
  HWND right = Child(top, 140, 140, 50, 50, WS_VISIBLE, 2);
  fills[top] = kRed;
  fills[left] = fills[right] = kBlue;
  Pump();
  auto s = SurfaceOf();
  for (bool synchronous : {false, true}) {
    fills[top] = synchronous ? kWhite : kBlue;
    fills[left] = fills[right] = synchronous ? kBlue : kRed;
    const int before = screen().State(s)->presents;
    const UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN;
    if (synchronous)
      RedrawWindow(top, nullptr, nullptr, flags | RDW_UPDATENOW);
    else
      RedrawWindow(top, nullptr, nullptr, flags), Pump();
    EXPECT_EQ(screen().State(s)->presents, before + 1) << "synchronous " << synchronous;
    EXPECT_EQ(At(s, 100, 100), fills[top]) << "synchronous " << synchronous;
    EXPECT_EQ(At(s, 30, 30), fills[left]) << "synchronous " << synchronous;
    EXPECT_EQ(At(s, 160, 160), fills[right]) << "synchronous " << synchronous;
  }
}

// A window DC reaches the display when something was drawn through it, and only then: a DC taken to read pixels
// or a clip box leaves the screen as it is (a hover test of the skin asks that of a large control many times).
TEST_F(Painting, OnlyADcDrawnThroughIsPresented) {
  HWND top = Top(u"drawn", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  fills[top] = kBlue;
  Pump();
  auto s = SurfaceOf();
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 10, 10);
  HGDIOBJ old = SelectObject(mem, bmp);
  HBRUSH red = CreateSolidBrush(kRed);
  const RECT part{0, 0, 10, 10};
  struct Case {
    const char* name;
    std::function<void(HDC)> use;
    bool presented;
  };
  const Case cases[] = {
      {"clip box",
       [](HDC dc) {
         RECT r;
         GetClipBox(dc, &r);
       },
       false},
      {"pixels read", [&](HDC dc) { BitBlt(mem, 0, 0, 10, 10, dc, 0, 0, SRCCOPY); }, false},
      {"pixel read", [](HDC dc) { GetPixel(dc, 5, 5); }, false},
      {"filled", [&](HDC dc) { FillRect(dc, &part, red); }, true},
      {"blitted to", [&](HDC dc) { BitBlt(dc, 20, 0, 10, 10, mem, 0, 0, SRCCOPY); }, true},
      {"scrolled", [](HDC dc) { ScrollDC(dc, 0, 5, nullptr, nullptr, nullptr, nullptr); }, true},
  };
  for (const Case& c : cases)
    for (bool window : {false, true}) {
      const int before = screen().State(s)->presents;
      HDC dc = window ? GetWindowDC(top) : GetDC(top);
      c.use(dc);
      ReleaseDC(top, dc);
      EXPECT_EQ(screen().State(s)->presents > before, c.presented) << c.name << " window " << window;
    }
  EXPECT_EQ(At(s, 5, 5), kRed);
  DeleteObject(red);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
}

TEST_F(Painting, ParentsPaintBeforeChildrenAndClipChildrenProtectsThem) {
  for (bool clip : {false, true}) {
    HWND top = Top(u"clip", WS_POPUP | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0), 0, 0, 200, 200);
    HWND child = Child(top, 50, 50, 50, 50, WS_VISIBLE);
    fills[top] = kRed;
    fills[child] = CLR_NONE;
    Pump();
    Taken();
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Pump();
    EXPECT_EQ(Taken({}, {WM_NCPAINT, WM_ERASEBKGND}), (std::vector<wintest::Msg>{{top, WM_PAINT}, {child, WM_PAINT}}));
    auto s = SurfaceOf();
    EXPECT_EQ(At(s, 10, 10), kRed);
    EXPECT_EQ(At(s, 75, 75), clip ? kWhite : kRed) << "clip children " << clip;
    DestroyWindow(top);
  }
}

TEST_F(Painting, ClipSiblingsKeepsAnOverlappedSiblingIntact) {
  HWND top = Top(u"sib", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 200);
  HWND upper = Child(top, 0, 0, 100, 100, WS_VISIBLE, 1);
  HWND lower = Child(top, 50, 50, 100, 100, WS_VISIBLE | WS_CLIPSIBLINGS, 2);
  fills[top] = CLR_NONE;
  fills[upper] = kBlue;
  fills[lower] = kRed;
  Pump();
  InvalidateRect(lower, nullptr, TRUE);
  Pump();
  auto s = SurfaceOf();
  EXPECT_EQ(At(s, 75, 75), kBlue);  // the sibling above is not painted over
  EXPECT_EQ(At(s, 125, 125), kRed);
}

// A child hidden or moved away gives back the frames it covered: the windows under it are painted again frame
// and all, as their frames were left out while covered; a window elsewhere is not.
TEST_F(Painting, UncoveredChildrenGetTheirFramesPaintedAgain) {
  for (bool hide : {true, false}) {
    SCOPED_TRACE(hide ? "hidden" : "moved");
    HWND top = Top(u"uncover", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 300, 200);
    HWND cover = Child(top, 0, 0, 150, 150, WS_VISIBLE, 1);
    HWND under = Child(top, 20, 20, 100, 80, WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS, 2);
    HWND apart = Child(top, 200, 20, 80, 80, WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS, 3);
    fills[top] = CLR_NONE;
    fills[cover] = kBlue;
    Pump();
    Taken();
    if (hide)
      ShowWindow(cover, SW_HIDE);
    else
      SetWindowPos(cover, nullptr, 0, 160, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    std::vector<HWND> framed;
    for (const wintest::Msg& m : Taken({under, apart}))
      if (m.message == WM_NCPAINT) framed.push_back(m.hwnd);
    EXPECT_EQ(framed, std::vector<HWND>{under});
    DestroyWindow(top);
  }
}

// A child's pixels are kept in its top-level's image, not carried along when it moves: moved, it and its children
// paint again at the new place (over whatever the parent had there). Moved without redrawing, as scrolling moves
// children whose pixels it has shifted itself, it is left alone.
TEST_F(Painting, AMovedChildPaintsItselfAtItsNewPlace) {
  constexpr COLORREF kGreen = RGB(0, 255, 0);
  for (bool redraw : {true, false}) {
    SCOPED_TRACE(redraw ? "redrawn" : "no redraw");
    HWND top = Top(u"move", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 300, 200);
    HWND child = Child(top, 0, 0, 100, 100, WS_VISIBLE, 1);
    HWND grand = Child(child, 10, 10, 30, 30, WS_VISIBLE, 2);
    fills[top] = kRed;
    fills[child] = kBlue;
    fills[grand] = kGreen;
    Pump();
    Taken();
    SetWindowPos(child, nullptr, 150, 50, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (redraw ? 0 : SWP_NOREDRAW));
    Pump();
    std::vector<HWND> painted;
    for (const wintest::Msg& m : Taken({child, grand}))
      if (m.message == WM_PAINT) painted.push_back(m.hwnd);
    if (redraw) {
      EXPECT_EQ(painted, (std::vector<HWND>{child, grand}));
      auto s = SurfaceOf();
      EXPECT_EQ(At(s, 230, 130), kBlue);
      EXPECT_EQ(At(s, 170, 70), kGreen);
      EXPECT_EQ(At(s, 50, 50), kRed);  // the place it left
    } else {
      EXPECT_TRUE(painted.empty());
    }
    DestroyWindow(top);
  }
}

TEST_F(Painting, UpdateRegionsAndRedrawFlags) {
  HWND h = Top(u"upd", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c = Child(h, 0, 0, 50, 50, WS_VISIBLE);
  Pump();
  RECT r{10, 10, 20, 20};
  InvalidateRect(h, &r, FALSE);
  RECT u;
  EXPECT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u, r);
  EXPECT_TRUE(GetUpdateRect(c, &u, FALSE));  // no WS_CLIPCHILDREN: the child is invalidated too
  EXPECT_EQ(u, r);
  ValidateRect(h, nullptr);
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  RedrawWindow(h, &r, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
  EXPECT_EQ(GetUpdateRgn(h, rgn, FALSE), SIMPLEREGION);
  EXPECT_EQ(GetUpdateRgn(c, rgn, FALSE), NULLREGION);
  ValidateRect(h, nullptr);
  DeleteObject(rgn);

  Taken();
  RedrawWindow(h, nullptr, nullptr, RDW_INTERNALPAINT);
  Pump();
  EXPECT_EQ(Ids({h}), (std::vector<UINT>{WM_PAINT}));
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW);
  EXPECT_EQ(Ids({h}), (std::vector<UINT>{WM_ERASEBKGND}));  // erased now, painted later
  RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW);
  EXPECT_EQ(Ids({h}), (std::vector<UINT>{WM_PAINT}));
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(Taken({h, c}), (std::vector<wintest::Msg>{{h, WM_PAINT}, {c, WM_PAINT}}));
}

// The desktop window is painted by no thread of the program: invalidating it (as a control shrunk on screen asks,
// for the place it left) neither fails nor paints the windows on it, unless every child is asked for.
TEST_F(Painting, TheDesktopTakesAnInvalidationAndPassesItOnOnlyWhenAsked) {
  HWND h = Top(u"on desktop", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  RECT r{10, 10, 20, 20}, u;
  EXPECT_TRUE(InvalidateRect(GetDesktopWindow(), &r, TRUE));
  EXPECT_FALSE(GetUpdateRect(GetDesktopWindow(), &u, FALSE));
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  EXPECT_TRUE(RedrawWindow(GetDesktopWindow(), &r, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ALLCHILDREN));
  EXPECT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u, r);
}

TEST_F(Painting, HiddenWindowsCollectNoUpdateRegion) {
  HWND h = Top(u"hidden", WS_POPUP, 0, 0, 100, 100);
  InvalidateRect(h, nullptr, TRUE);
  RECT u;
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
}

TEST_F(Painting, WindowRegionClipsPainting) {
  HWND top = Top(u"rgn", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  fills[top] = kRed;
  SetWindowRgn(top, CreateRectRgn(0, 0, 50, 100), TRUE);
  Pump();
  auto s = SurfaceOf();
  EXPECT_EQ(At(s, 25, 50), kRed);
  EXPECT_NE(At(s, 75, 50), kRed);
  EXPECT_TRUE(screen().State(s)->shaped);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(top, copy), SIMPLEREGION);
  RECT box;
  GetRgnBox(copy, &box);
  EXPECT_EQ(box, (RECT{0, 0, 50, 100}));
  DeleteObject(copy);
}

// The pixels a window DC may touch, for every window of an overlapping tree and every clipping flag, against a
// pixel by pixel reading of the rules: inside the window (or client) rectangle, its own shape and every ancestor's
// client area and shape; outside the visible children, where they show inside its client area, when children clip
// (a child reaching under the frame leaves the frame to the window), and outside the visible siblings above when
// siblings clip.
TEST_F(Painting, VisibleRegionsOfOverlappingClippedWindows) {
  HWND top = Top(u"vis", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 240, 180);
  HWND a = Child(top, 10, 10, 90, 70, WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 1);
  HWND b = Child(top, 50, 30, 80, 60, WS_VISIBLE | WS_CLIPSIBLINGS, 2);
  HWND hidden = Child(top, 110, 20, 60, 60, 0, 3);
  HWND d = Child(top, 100, 40, 80, 80, WS_VISIBLE | WS_THICKFRAME, 4);
  HWND past = Child(top, 190, 120, 100, 100, WS_VISIBLE | WS_CLIPSIBLINGS, 5);  // beyond the top's client area
  HWND a1 = Child(a, 5, 5, 30, 20, WS_VISIBLE, 11);
  HWND a2 = Child(a, 20, 10, 80, 40, WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER, 12);
  HWND a2a = Child(a2, -10, -10, 30, 30, WS_VISIBLE | WS_CLIPSIBLINGS, 21);
  HWND a2b = Child(a2, 15, 5, 30, 30, WS_VISIBLE | WS_CLIPSIBLINGS, 22);
  HWND inHidden = Child(hidden, 0, 0, 20, 20, WS_VISIBLE, 31);
  SetWindowRgn(d, CreateEllipticRgn(0, 0, 80, 80), FALSE);
  SetWindowRgn(a2, CreateRectRgn(0, 0, 50, 25), FALSE);  // shapes a2 and, through it, its children
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Pump();

  auto screenRect = [](HWND h, bool windowArea) {
    RECT r;
    if (windowArea) return GetWindowRect(h, &r), r;
    GetClientRect(h, &r);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    OffsetRect(&r, o.x, o.y);
    return r;
  };
  auto inside = [](const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  auto inShape = [&](HWND h, int x, int y) {
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    const bool shaped = GetWindowRgn(h, r) != ERROR;
    const RECT wr = screenRect(h, true);
    const bool in = !shaped || PtInRegion(r, x - wr.left, y - wr.top);
    DeleteObject(r);
    return in;
  };
  auto styleOf = [](HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); };
  auto expected = [&](HWND h, DWORD flags, int x, int y) {
    if (!IsWindowVisible(h) || !inside(screenRect(h, flags & DCX_WINDOW), x, y) || !inShape(h, x, y)) return false;
    if ((flags & DCX_CLIPCHILDREN) || ((styleOf(h) & WS_CLIPCHILDREN) && !(flags & DCX_PARENTCLIP)))
      for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((styleOf(c) & WS_VISIBLE) && inside(screenRect(c, true), x, y) && inside(screenRect(h, false), x, y))
          return false;
    for (HWND cur = h, p; (p = GetAncestor(cur, GA_PARENT)) && p != GetDesktopWindow(); cur = p) {
      if ((styleOf(cur) & WS_CLIPSIBLINGS) || ((flags & DCX_CLIPSIBLINGS) && cur == h))
        for (HWND s = GetWindow(cur, GW_HWNDPREV); s; s = GetWindow(s, GW_HWNDPREV))
          if ((styleOf(s) & WS_VISIBLE) && inside(screenRect(s, true), x, y)) return false;
      if (!inside(screenRect(p, false), x, y) || !inShape(p, x, y)) return false;
    }
    return true;
  };

  const DWORD flagSets[] = {0,
                            DCX_WINDOW,
                            DCX_CLIPCHILDREN,
                            DCX_CLIPSIBLINGS,
                            DCX_PARENTCLIP,
                            DCX_WINDOW | DCX_CLIPCHILDREN | DCX_CLIPSIBLINGS,
                            DCX_WINDOW | DCX_PARENTCLIP};
  int seen = 0;
  for (HWND h : {top, a, b, hidden, d, past, a1, a2, a2a, a2b, inHidden})
    for (DWORD flags : flagSets) {
      HDC dc = GetDCEx(h, nullptr, DCX_CACHE | flags);
      const gdi::Region vis = gdi::FindDC(dc)->visible;
      ReleaseDC(h, dc);
      const RECT base = screenRect(h, flags & DCX_WINDOW);
      int wrong = 0;
      for (int y = -5; y < 200; ++y)
        for (int x = -5; x < 260; ++x) {
          const bool want = expected(h, flags, x, y);
          seen += want;
          if (vis.Contains(x - base.left, y - base.top) != want) ++wrong;
        }
      EXPECT_EQ(wrong, 0) << "window " << GetDlgCtrlID(h) << " flags " << std::hex << flags;
    }
  EXPECT_GT(seen, 0);
}

TEST_F(Painting, PrintPaintsClientAndChildrenIntoAnyDc) {
  HWND top = Top(u"print", WS_POPUP, 0, 0, 40, 40);
  HWND child = Child(top, 20, 0, 20, 40, WS_VISIBLE);
  wintest::SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PRINTCLIENT) return std::nullopt;
    HBRUSH b = CreateSolidBrush(h == child ? kBlue : kRed);
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(reinterpret_cast<HDC>(wp), &rc, b);
    DeleteObject(b);
    return 0;
  });
  gdi_test::Canvas32 mem(40, 40);
  SendMessageW(top, WM_PRINT, reinterpret_cast<WPARAM>(mem.dc), PRF_CLIENT | PRF_CHILDREN | PRF_ERASEBKGND);
  EXPECT_EQ(GetPixel(mem.dc, 5, 5), kRed);  // the top-level is hidden: WM_PRINT paints anyway
  EXPECT_EQ(GetPixel(mem.dc, 30, 5), kBlue);
}

TEST_F(Painting, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip) {
  HWND top = Top(u"scroll", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  fills[top] = CLR_NONE;
  Pump();
  HDC dc = GetDC(top);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT left{0, 0, 10, 100};
  FillRect(dc, &left, red);
  DeleteObject(red);
  ReleaseDC(top, dc);
  RECT exposed;
  EXPECT_EQ(ScrollWindowEx(top, 30, 0, nullptr, nullptr, nullptr, &exposed, SW_INVALIDATE), SIMPLEREGION);
  EXPECT_EQ(exposed, (RECT{0, 0, 30, 100}));
  auto s = SurfaceOf();
  EXPECT_EQ(At(s, 35, 50), kRed);  // moved right by 30
  RECT u;
  ASSERT_TRUE(GetUpdateRect(top, &u, FALSE));
  EXPECT_EQ(u, exposed);
}

// A window holds a display surface and an image from the moment it is first shown, and keeps them while hidden
// again (so a window shown again presents at once); one never shown holds none, but for a layered window given its
// picture and the owner of a shown window, which the display knows it by. A region given before the surface was made
// shapes it.
TEST_F(Painting, OnlyWindowsOnceShownOrGivenAPictureHoldASurfaceAndAnImage) {
  HWND h = Top(u"hidden", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80);
  fills[h] = kRed;
  UpdateWindow(h);
  SetWindowPos(h, nullptr, 10, 10, 200, 100, SWP_NOZORDER);
  SetWindowRgn(h, CreateRectRgn(0, 0, 150, 100), FALSE);
  Pump();
  EXPECT_EQ(ImageSizeOf(h), (SIZE{0, 0}));
  EXPECT_EQ(DisplaySurfaceOf(h), 0u);
  ShowWindow(h, SW_SHOW);
  Pump();
  const display::SurfaceId s = DisplaySurfaceOf(h);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(ImageSizeOf(h), (SIZE{200, 100}));
  EXPECT_EQ(At(s, 100, 50), kRed);
  EXPECT_TRUE(screen().State(s)->bounded);
  EXPECT_EQ(screen().State(s)->bounding, (std::vector<RECT>{RECT{0, 0, 150, 100}}));
  ShowWindow(h, SW_HIDE);
  Pump();
  EXPECT_EQ(ImageSizeOf(h), (SIZE{200, 100}));
  EXPECT_EQ(DisplaySurfaceOf(h), s);

  HWND owner = Top(u"owner", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80);
  HWND owned = CreateWindowExW(0, wintest::kClass, u"owned", WS_POPUP, 0, 0, 40, 40, owner, nullptr, nullptr, nullptr);
  EXPECT_EQ(DisplaySurfaceOf(owner), 0u);
  ShowWindow(owned, SW_SHOWNA);
  Pump();
  ASSERT_NE(DisplaySurfaceOf(owned), 0u);
  EXPECT_NE(DisplaySurfaceOf(owner), 0u);
  EXPECT_EQ(screen().State(DisplaySurfaceOf(owned))->config.owner, DisplaySurfaceOf(owner));
  EXPECT_FALSE(screen().State(DisplaySurfaceOf(owner))->config.visible);
  DestroyWindow(owned);
  DestroyWindow(owner);

  HWND layered =
      CreateWindowExW(WS_EX_LAYERED, wintest::kClass, u"", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(ImageSizeOf(layered), (SIZE{0, 0}));
  EXPECT_EQ(DisplaySurfaceOf(layered), 0u);
  gdi_test::Canvas32 mem(30, 30);
  SIZE size{30, 30};
  POINT src{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, nullptr, &size, mem.dc, &src, 0, &blend, ULW_ALPHA));
  EXPECT_EQ(ImageSizeOf(layered), (SIZE{30, 30}));
  EXPECT_NE(DisplaySurfaceOf(layered), 0u);
  DestroyWindow(layered);
}

// A new image holds only the fill of a new bitmap: a window shown reaches the display once painted, as one
// picture with what it drew as it was activated (a caret), its erasing and its painting; never with that fill
// first, nor erased and then painted (whole, needless pictures for the server). A maximised window, whose frame
// the work area cuts off, shows its image from an offset.
TEST_F(Painting, AShownWindowPresentsOnlyWhatItPainted) {
  for (int show : {SW_SHOW, SW_SHOWMAXIMIZED}) {
    HWND h = Top(u"new", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80);
    wintest::SetHandler([&](HWND w, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      if (w != h || (m != WM_PAINT && !(m == WM_ACTIVATE && wp != WA_INACTIVE))) return std::nullopt;
      const bool paint = m == WM_PAINT;
      PAINTSTRUCT ps;
      HDC dc = paint ? BeginPaint(h, &ps) : GetDC(h);
      HBRUSH b = CreateSolidBrush(paint ? kBlue : kRed);
      const RECT caret{2, 2, 4, 14};
      if (paint)
        FillRect(dc, &ps.rcPaint, b);
      else
        FillRect(dc, &caret, b);
      DeleteObject(b);
      if (paint)
        EndPaint(h, &ps);
      else
        ReleaseDC(h, dc);
      return paint ? std::optional<LRESULT>(0) : std::nullopt;
    });
    ShowWindow(h, show);
    const auto s = SurfaceOf();
    EXPECT_EQ(screen().State(s)->presents, 0) << "erased, not painted yet; show " << show;
    PostMessageW(h, WM_USER, 0, 0);  // handled before the painting, which it does not end
    Pump();
    EXPECT_EQ(screen().State(s)->presents, 1) << "painted; show " << show;
    RECT client;
    GetClientRect(h, &client);
    POINT middle{client.right / 2, client.bottom / 2};
    ClientToScreen(h, &middle);
    EXPECT_EQ(At(s, middle.x - screen().State(s)->config.x, middle.y - screen().State(s)->config.y), kBlue);
    DestroyWindow(h);
  }
}

TEST_F(Painting, LayeredWindowsKeepTheirAttributesAndImage) {
  screen().SetCompositionEnabled(true);  // a compositing manager is handed the image with its layered attributes
  HWND plain = Top(u"plain", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA));
  HWND h = CreateWindowExW(WS_EX_LAYERED, wintest::kClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_TRUE(SetLayeredWindowAttributes(h, 0, 128, LWA_ALPHA));
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(h, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 128);
  EXPECT_EQ(flags, LWA_ALPHA);
  auto s = SurfaceOf();
  EXPECT_EQ(screen().State(s)->config.alpha, 128);
  EXPECT_EQ(DisplaySurfaceOf(h), s);
  EXPECT_EQ(DisplaySurfaceOf(nullptr), 0u);

  // UpdateLayeredWindow takes a premultiplied image with its alpha and moves the window.
  gdi_test::Canvas32 mem(30, 30);
  mem.at(0, 0) = 0x80400000;  // alpha 0x80, red 0x40 premultiplied
  mem.at(1, 0) = 0x10FF2005;  // colour above its alpha: not a premultiplied pixel
  POINT dst{200, 100};
  SIZE size{30, 30};
  POINT src{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(h, nullptr, &dst, &size, mem.dc, &src, 0, &blend, ULW_ALPHA));
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{200, 100, 230, 130}));
  EXPECT_EQ(screen().Pixel(s, 0, 0), 0x80400000u);
  EXPECT_EQ(screen().Pixel(s, 1, 0), 0x10101005u);  // clamped to the alpha
  EXPECT_TRUE(screen().State(s)->config.perPixelAlpha);
  EXPECT_FALSE(screen().State(s)->config.keepBeneath);
  EXPECT_FALSE(GetLayeredWindowAttributes(h, nullptr, &alpha, &flags));
  // The pushed image stays: invalidating the window paints nothing over it.
  fills[h] = kBlue;
  InvalidateRect(h, nullptr, TRUE);
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  Pump();
  EXPECT_EQ(screen().Pixel(s, 0, 0), 0x80400000u);
  // Layered attributes make it an ordinary painted window again.
  ASSERT_TRUE(SetLayeredWindowAttributes(h, 0, 255, LWA_ALPHA));
  InvalidateRect(h, nullptr, TRUE);
  Pump();
  EXPECT_EQ(At(s, 0, 0), kBlue);
}

// Without a compositing manager (the headless default) a layered window is shown blended over the program's windows
// below it and, beyond them, over the (black) desktop; it follows what changes beneath it, and only there.
TEST_F(Painting, LayeredWindowsAreBlendedOverWhatLiesBeneath) {
  constexpr COLORREF kGreen = RGB(0, 255, 0);
  HWND under = Top(u"under", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND aside = Top(u"aside", WS_POPUP | WS_VISIBLE, 300, 0, 50, 50);
  fills[under] = kBlue;
  fills[aside] = kBlue;
  Pump();
  // A glow: half-transparent red with fully transparent corners, reaching past the window beneath.
  HWND glow = CreateWindowExW(WS_EX_LAYERED | WS_EX_NOACTIVATE, wintest::kClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0,
                              nullptr, nullptr, nullptr, nullptr);
  gdi_test::Canvas32 mem(20, 20);
  mem.fill(0x80800000);
  for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 19}, {19, 19}}) mem.at(x, y) = 0;
  POINT dst{85, 85}, src{0, 0};
  SIZE size{20, 20};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(glow, nullptr, &dst, &size, mem.dc, &src, 0, &blend, ULW_ALPHA));
  Pump();
  const auto s = DisplaySurfaceOf(glow);
  ASSERT_TRUE(screen().State(s)->config.keepBeneath);
  EXPECT_EQ(screen().Pixel(s, 0, 0), 0xFF0000FFu) << "the window beneath in the corner";
  EXPECT_EQ(screen().Pixel(s, 5, 5), 0xFF80007Fu) << "red half over blue";
  EXPECT_EQ(screen().Pixel(s, 19, 19), 0xFF000000u) << "the desktop in the corner past the window";
  EXPECT_EQ(screen().Pixel(s, 18, 18), 0xFF800000u) << "red half over the desktop";

  // A repaint of a window that lies elsewhere presents the glow no more.
  const int presents = screen().State(s)->presents;
  fills[aside] = kRed;
  InvalidateRect(aside, nullptr, TRUE);
  Pump();
  EXPECT_EQ(screen().State(s)->presents, presents);

  struct Case {
    const char* what;
    std::function<void()> change;
    std::uint32_t corner, middle;
  } cases[] = {
      {"repainted",
       [&] {
         fills[under] = kGreen;
         InvalidateRect(under, nullptr, TRUE);
       },
       0xFF00FF00u, 0xFF807F00u},
      {"moved away", [&] { SetWindowPos(under, nullptr, 0, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); },
       0xFF000000u, 0xFF800000u},
      {"moved back", [&] { SetWindowPos(under, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); },
       0xFF00FF00u, 0xFF807F00u},
      {"hidden", [&] { ShowWindow(under, SW_HIDE); }, 0xFF000000u, 0xFF800000u},
  };
  for (auto& c : cases) {
    c.change();
    Pump();
    EXPECT_EQ(screen().Pixel(s, 0, 0), c.corner) << c.what;
    EXPECT_EQ(screen().Pixel(s, 5, 5), c.middle) << c.what;
  }

  // Layered attributes: a constant alpha, and a colour key that cuts the painted colour out.
  ShowWindow(under, SW_SHOWNA);  // shown on top of the glow: the glow no longer lies over it
  Pump();
  EXPECT_EQ(screen().Pixel(s, 0, 0), 0xFF000000u) << "shown above";
  SetWindowPos(glow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(screen().Pixel(s, 0, 0), 0xFF00FF00u) << "raised over it again";
  fills[under] = kBlue;
  InvalidateRect(under, nullptr, TRUE);
  fills[glow] = kRed;
  ASSERT_TRUE(SetLayeredWindowAttributes(glow, 0, 128, LWA_ALPHA));
  RedrawWindow(glow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  Pump();
  EXPECT_EQ(screen().Pixel(s, 0, 0), 0xFF80007Fu) << "constant alpha";
  ASSERT_TRUE(SetLayeredWindowAttributes(glow, kRed, 0, LWA_COLORKEY));
  Pump();
  EXPECT_EQ(screen().Pixel(s, 0, 0), 0xFF0000FFu) << "colour key";
  // Moved, it is blended over what lies beneath its new place.
  SetWindowPos(glow, nullptr, 200, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(screen().Pixel(s, 0, 0), 0xFF000000u) << "moved";
}

TEST_F(Painting, LockedWindowsDrawNothingUntilUnlocked) {
  HWND top = Top(u"lock", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  fills[top] = kBlue;
  Pump();
  ASSERT_TRUE(LockWindowUpdate(top));
  EXPECT_FALSE(LockWindowUpdate(top));  // one at a time
  fills[top] = kRed;
  InvalidateRect(top, nullptr, TRUE);
  Pump();
  auto s = SurfaceOf();
  EXPECT_EQ(At(s, 10, 10), kBlue);
  EXPECT_TRUE(LockWindowUpdate(nullptr));
  Pump();
  EXPECT_EQ(At(s, 10, 10), kRed);
}

TEST_F(Painting, CaretBlinksOnTheClockAndHidesWhilePainting) {
  HWND h = Top(u"caret", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  Pump();
  auto s = SurfaceOf();
  auto caretShown = [&] { return At(s, 6, 6) == RGB(0, 0, 0); };
  ASSERT_TRUE(CreateCaret(h, nullptr, 2, 10));
  SetCaretPos(5, 5);
  EXPECT_FALSE(caretShown());  // created hidden
  ShowCaret(h);
  EXPECT_TRUE(caretShown());
  MSG m;
  rtl::clock::Advance(GetCaretBlinkTime());
  PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_FALSE(caretShown());  // blinked off
  rtl::clock::Advance(GetCaretBlinkTime());
  PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_TRUE(caretShown());
  HideCaret(h);
  HideCaret(h);
  ShowCaret(h);
  EXPECT_FALSE(caretShown());  // hiding counts
  ShowCaret(h);
  EXPECT_TRUE(caretShown());
  InvalidateRect(h, nullptr, TRUE);
  PAINTSTRUCT ps;
  BeginPaint(h, &ps);  // the background is erased under a hidden caret, which then comes back on top
  EndPaint(h, &ps);
  EXPECT_TRUE(caretShown());
  POINT p;
  GetCaretPos(&p);
  EXPECT_EQ(p, (POINT{5, 5}));
  DestroyCaret();
  EXPECT_FALSE(caretShown());
  EXPECT_FALSE(ShowCaret(h));
}

TEST_F(Painting, SnapshotOfAHeadlessWindow) {
  HWND top = Top(u"snap", WS_POPUP | WS_VISIBLE, 0, 0, 64, 32);
  fills[top] = kBlue;
  Pump();
  HDC dc = GetDC(top);
  EXPECT_EQ(WindowFromDC(dc), top);
  ReleaseDC(top, dc);
  // A name of this process: parallel runs share the temporary folder.
  std::string path = ::testing::TempDir() + "win_snapshot_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(screen().WriteSnapshot(SurfaceOf(), path));
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  EXPECT_EQ(be32(16), 64u);  // IHDR width and height
  EXPECT_EQ(be32(20), 32u);
  EXPECT_EQ(At(SurfaceOf(), 10, 10), kBlue);
  std::remove(path.c_str());
}

}  // namespace
