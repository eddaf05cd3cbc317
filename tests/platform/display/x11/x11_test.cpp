// The X11 back end against a real X server: presented pixels, typed keys in Latin and Cyrillic layouts, clicks on
// child windows and through cut regions, the clipboard shared with another X client, and the program's own cursors.
// Every wait is a bounded loop on a condition.
#include "platform/rtl/resources.h"
#include "platform/rtl/scopeexit.h"
#include "platform/win/host.h"
#include "tests/platform/display/x11/support/x11_fixture.h"
#include "tests/platform/gdi/support/gdi_fixture.h"

// After the fixture, which brings gtest in before the X headers.
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <optional>

namespace {

using namespace x11test;

// A top-level with children painted through the stand-in, headless and under X: the same pixels, opaque on the
// server whether the image was handed over in shared memory or copied (a server without MIT-SHM).
TEST_F(X11, PresentedPixelsEqualTheHeadlessImage) {
  auto scene = [&](const char16_t* title) {
    HWND top = Top(title, win::WS_POPUP | win::WS_VISIBLE, 40, 60, 260, 170);
    Child(top, 0, 10, 10, 110, 40);
    Child(top, 1, 130, 10, 110, 40);
    HWND inner = Child(top, 2, 10, 60, 230, 90);
    Child(inner, 3, 20, 20, 100, 30);
    Pump([] { return false; }, 1);
    return top;
  };
  display::Install(std::make_unique<display::HeadlessBackend>());
  HWND h = scene(u"scene");
  auto ids = display::Headless().Surfaces();
  ASSERT_EQ(ids.size(), 1u);
  auto expected = display::Headless().State(ids[0]);
  ASSERT_TRUE(expected);
  win::DestroyWindow(h);
  tops_.clear();

  display::Install(display::OpenX11());
  scene(u"scene");
  Window w = Shown("scene");
  ASSERT_TRUE(w);
  const int width = expected->config.width, height = expected->config.height;
  int differing = -1;
  auto compare = [&] {
    XImage* img =
        XGetImage(peer_, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) return false;
    differing = 0;
    // Painting leaves alpha 0 in the image; the window is opaque all the same, or a compositor would show nothing.
    const unsigned long opaque = img->depth == 32 ? 0xFF000000ul : 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = expected->image.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        unsigned long want = opaque | (static_cast<unsigned long>(p[2]) << 16) | (p[1] << 8) | p[0];
        if ((XGetPixel(img, x, y) & (opaque | 0xFFFFFF)) != want) ++differing;
      }
    XDestroyImage(img);
    return differing == 0;
  };
  EXPECT_TRUE(Pump(compare)) << differing << " pixels differ";
  // Not a blank image that matches by accident: the children's colours are there.
  const std::uint8_t* child = expected->image.data() + (static_cast<std::size_t>(45) * width + 100) * 4;
  EXPECT_EQ((child[2] << 16) | (child[1] << 8) | child[0], 0x1E3CC8);
}

// A program cursor, found by name among the resources, shows over our window in two colours: black where its picture
// is dark, white where it is light, nothing where it is see-through; its hot spot where the picture has it.
TEST_F(X11, AProgramCursorShowsItsPictureOverOurWindow) {
  int event = 0, error = 0;
  ASSERT_TRUE(XFixesQueryExtension(peer_, &event, &error));
  static const std::vector<std::uint8_t> file = gdi_test::CursorFile();
  static const rtl::TResourceEntry entries[] = {{u"X11TESTPOINTER", file.data(), file.size()}};
  rtl::RegisterResources(entries);
  Top(u"cursor", win::WS_POPUP | win::WS_VISIBLE, 100, 100, 200, 150);
  ASSERT_TRUE(Shown("cursor"));
  Run("xdotool mousemove 180 160");
  Pump([] { return false; }, 3);  // the window sets its class cursor as the pointer comes in
  win::HCURSOR pointer = win::LoadCursorW(win::GetModuleHandleW(nullptr), u"X11TESTPOINTER");
  ASSERT_NE(pointer, nullptr);
  win::SetCursor(pointer);
  XFixesCursorImage* shown = nullptr;
  auto arrived = [&] {
    if (shown) XFree(shown);
    shown = XFixesGetCursorImage(peer_);
    return shown && shown->width == 2 && shown->height == 2;
  };
  EXPECT_TRUE(Pump(arrived));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->xhot, 1);
  EXPECT_EQ(shown->yhot, 0);
  if (shown->width == 2 && shown->height == 2) {
    std::vector<std::uint32_t> argb;  // 32-bit values, each carried in a long
    for (int i = 0; i < 4; ++i) argb.push_back(static_cast<std::uint32_t>(shown->pixels[i]));
    EXPECT_EQ(argb, (std::vector<std::uint32_t>{0xFF000000, 0, 0xFFFFFFFF, 0}));  // red is dark, green light
  }
  XFree(shown);
  win::SetCursor(win::LoadCursorW(nullptr, win::MAKEINTRESOURCEW(win::IDC_ARROW)));
}

// A timer's message carries where the pointer was last seen over our window; the program's own question is answered
// by the server, also when the pointer went where no event of ours tells it.
TEST_F(X11, TimerMessagesCarryThePointersPlaceAndAskingGivesItAsItIsNow) {
  HWND h = Top(u"pointer", win::WS_POPUP | win::WS_VISIBLE, 100, 100, 200, 150);
  ASSERT_TRUE(Shown("pointer"));
  auto timerPoint = [&] {
    win::SetTimer(h, 7, 1, nullptr);
    win::MSG m{};
    for (int i = 0; i < 50 && !win::PeekMessageW(&m, h, win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE); ++i)
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 100, win::QS_ALLINPUT);
    win::KillTimer(h, 7);
    return m.message == win::WM_TIMER ? m.pt : win::POINT{-1, -1};
  };
  for (auto [x, y] : {std::pair{180, 160}, {250, 200}}) {
    Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    const win::LPARAM at = win::MAKELPARAM(x - 100, y - 100);
    ASSERT_TRUE(
        Pump([&] { return !Of(h, win::WM_MOUSEMOVE).empty() && Of(h, win::WM_MOUSEMOVE).back().lParam == at; }));
    const win::POINT pt = timerPoint();
    EXPECT_EQ(pt.x, x);
    EXPECT_EQ(pt.y, y);
  }
  XWarpPointer(peer_, None, DefaultRootWindow(peer_), 0, 0, 0, 0, 700, 600);
  XSync(peer_, False);
  win::POINT now{};
  ASSERT_TRUE(win::GetCursorPos(&now));
  EXPECT_EQ(now.x, 700);
  EXPECT_EQ(now.y, 600);
}

// Keys typed by another client arrive as the virtual keys and characters of the active layout.
TEST_F(X11, TypedKeysGiveKeyDownAndCharInLatinAndCyrillicLayouts) {
  ASSERT_EQ(std::system("setxkbmap -layout us,ru"), 0);
  HWND h = Top(u"keys", win::WS_POPUP | win::WS_VISIBLE, 300, 300, 200, 100);
  Window w = Shown("keys");
  ASSERT_TRUE(Pump([&] {
    Window focus;
    int revert;
    XGetInputFocus(peer_, &focus, &revert);
    return focus == w;
  })) << "the active window has the X focus";

  struct Layout {
    int group;
    const char* keys;
    std::vector<int> vks;
    std::u16string chars;
  } layouts[] = {
      {0, "a shift+z 1 bracketleft Return", {'A', 'Z', '1', 0xDB, 0x0D}, u"aZ1[\r"},
      {1, "Cyrillic_ef Cyrillic_EF Cyrillic_io Cyrillic_zhe 1", {'A', 'A', 0xC0, 0xBA, '1'}, u"фФёж1"},
  };
  for (const Layout& l : layouts) {
    XkbLockGroup(peer_, XkbUseCoreKbd, static_cast<unsigned>(l.group));
    XSync(peer_, False);
    gMessages.clear();
    Run("xdotool key --delay 0 " + std::string(l.keys));
    std::u16string chars;
    Pump([&] {
      chars.clear();
      for (const Rec& r : Of(h, win::WM_CHAR)) chars += static_cast<char16_t>(r.wParam);
      return chars.size() >= l.chars.size() && Of(h, win::WM_KEYUP).size() >= l.vks.size();
    });
    std::vector<int> vks;
    for (const Rec& r : Of(h, win::WM_KEYDOWN))
      if (r.wParam != 0x10) vks.push_back(static_cast<int>(r.wParam));  // without Shift itself
    EXPECT_EQ(vks, l.vks) << l.keys;
    EXPECT_EQ(rtl::StringToUtf8(chars), rtl::StringToUtf8(l.chars)) << l.keys;
  }
  XkbLockGroup(peer_, XkbUseCoreKbd, 0);
  XSync(peer_, False);
}

// A click over a child window reaches the child, in its client coordinates; the parent sees no button. Leaving the
// window ends mouse tracking; the wheel turns into WM_MOUSEWHEEL notches.
TEST_F(X11, AClickOnAChildReachesIt) {
  HWND top = Top(u"click", win::WS_POPUP | win::WS_VISIBLE, 100, 100, 300, 200);
  HWND child = Child(top, 5, 50, 50, 100, 80);
  ASSERT_TRUE(Shown("click"));
  Run("xdotool mousemove 160 170 click 1");
  EXPECT_TRUE(Pump([&] { return !Of(child, win::WM_LBUTTONUP).empty(); }));
  auto downs = Of(child, win::WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].lParam, win::MAKELPARAM(10, 20));
  EXPECT_TRUE(Of(top, win::WM_LBUTTONDOWN).empty());

  win::TRACKMOUSEEVENT track;
  track.dwFlags = win::TME_LEAVE;
  track.hwndTrack = child;
  ASSERT_TRUE(win::TrackMouseEvent(&track));
  Run("xdotool mousemove 1000 900");  // off our windows: the X leave event ends the tracking
  EXPECT_TRUE(Pump([&] { return !Of(child, win::WM_MOUSELEAVE).empty(); }));

  Run("xdotool mousemove 160 170 click 4 click 5");  // the wheel over the child, away from the user and back
  EXPECT_TRUE(Pump([&] { return Of(child, win::WM_MOUSEWHEEL).size() == 2; }));
  auto wheel = Of(child, win::WM_MOUSEWHEEL);
  ASSERT_EQ(wheel.size(), 2u);
  EXPECT_EQ(static_cast<short>(win::HIWORD(wheel[0].wParam)), 120);
  EXPECT_EQ(static_cast<short>(win::HIWORD(wheel[1].wParam)), -120);
}

// Input passes through a hole cut by a window region, and through a whole click-through layered window, to
// the window of another client below; elsewhere our window takes it.
TEST_F(X11, ClicksFallThroughCutRegionsAndClickThroughWindows) {
  Window below = PeerWindow(400, 400, 200, 200);
  HWND cut = Top(u"cut", win::WS_POPUP | win::WS_VISIBLE, 400, 400, 200, 200);
  win::HRGN rgn = win::CreateRectRgn(0, 0, 200, 200), hole = win::CreateRectRgn(50, 50, 150, 150);
  win::CombineRgn(rgn, rgn, hole, win::RGN_DIFF);
  win::DeleteObject(hole);
  win::SetWindowRgn(cut, rgn, win::TRUE);
  ASSERT_TRUE(Shown("cut"));
  auto screenPixel = [&](int x, int y) {
    XImage* img = XGetImage(peer_, DefaultRootWindow(peer_), x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long v = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0x123456;
    if (img) XDestroyImage(img);
    return v;
  };
  EXPECT_TRUE(Pump([&] { return screenPixel(410, 410) == 0xFFFFFF; })) << "our window, painted";
  EXPECT_EQ(screenPixel(500, 500), 0u) << "the hole shows the window below";

  Run("xdotool mousemove 500 500 click 1");
  EXPECT_TRUE(Pump([&] { return PeerPressed(below); })) << "the click in the hole reaches the window below";
  Run("xdotool mousemove 410 410 click 1");
  EXPECT_TRUE(Pump([&] { return !Of(cut, win::WM_LBUTTONUP).empty(); }));
  EXPECT_FALSE(PeerPressed(below));

  win::DestroyWindow(cut);
  HWND through =
      Top(u"through", win::WS_POPUP | win::WS_VISIBLE, 400, 400, 200, 200, win::WS_EX_LAYERED | win::WS_EX_TRANSPARENT);
  ASSERT_TRUE(Shown("through"));
  Run("xdotool mousemove 410 410 click 1");
  EXPECT_TRUE(Pump([&] { return PeerPressed(below); })) << "a click-through window lets the click pass";
  EXPECT_TRUE(Of(through, win::WM_LBUTTONDOWN).empty());
}

// Without a compositing manager the server shows a layered window's pixels as they are: the program blends it over
// what lies beneath (its own window, another client's) itself, and again when its window beneath repaints there.
TEST_F(X11, ALayeredWindowShowsWhatLiesBeneathItWithoutACompositor) {
  if (display::Current().CompositionEnabled()) GTEST_SKIP() << "a compositing manager blends layered windows";
  Window other = PeerWindow(600, 300, 100, 200);
  XSetWindowBackground(peer_, other, 0x3366CC);
  XClearWindow(peer_, other);
  XSync(peer_, False);
  HWND under = Top(u"under", win::WS_POPUP | win::WS_VISIBLE, 500, 300, 100, 200);
  ASSERT_TRUE(Shown("under"));
  auto screenPixel = [&](int x, int y) {
    XImage* img = XGetImage(peer_, DefaultRootWindow(peer_), x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long v = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0x123456;
    if (img) XDestroyImage(img);
    return v;
  };
  ASSERT_TRUE(Pump([&] { return screenPixel(560, 360) == 0xFFFFFF; })) << "our window, painted white";

  // A glow: half-transparent red with fully transparent corners, across our window and the other client's.
  win::BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 40;
  bi.bmiHeader.biHeight = -40;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  win::HBITMAP bmp = win::CreateDIBSection(nullptr, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bmp && bits);
  auto* px = static_cast<std::uint32_t*>(bits);
  std::fill(px, px + 40 * 40, 0x80800000u);
  for (int i : {0, 39, 40 * 39, 40 * 40 - 1}) px[i] = 0;
  win::HDC mem = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(mem, bmp);
  HWND glow = Top(u"glow", win::WS_POPUP, 0, 0, 0, 0, win::WS_EX_LAYERED | win::WS_EX_NOACTIVATE | win::WS_EX_TOPMOST);
  win::POINT dst{580, 340}, src{0, 0};
  win::SIZE size{40, 40};
  win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
  ASSERT_TRUE(win::UpdateLayeredWindow(glow, nullptr, &dst, &size, mem, &src, 0, &blend, win::ULW_ALPHA));
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
  win::DeleteObject(bmp);
  win::ShowWindow(glow, win::SW_SHOWNOACTIVATE);
  ASSERT_TRUE(Shown("glow"));
  struct Probe {
    const char* what;
    int x, y;
    unsigned long want;
  };
  auto check = [&](std::initializer_list<Probe> probes) {
    for (const Probe& p : probes) {
      EXPECT_TRUE(Pump([&] { return screenPixel(p.x, p.y) == p.want; }, 20))
          << p.what << ": " << std::hex << screenPixel(p.x, p.y) << ", not " << p.want;
    }
  };
  check({{"our window in the corner", 580, 340, 0xFFFFFF},
         {"red half over our window", 590, 350, 0xFF7F7F},
         {"the other client in the corner", 619, 379, 0x3366CC},
         {"red half over the other client", 610, 370, 0x993366}});

  // Our window repaints beneath the glow: a child in its third colour (20, 160, 60) now lies there.
  Child(under, 2, 60, 30, 40, 100);
  check({{"the new content in the corner", 580, 379, 0x14A03C},
         {"red half over the new content", 590, 370, 0x8A501E},
         {"the other client, unchanged", 619, 379, 0x3366CC}});

  // Hidden, it holds nothing for presenting; shown again, it is blended as before.
  EXPECT_GT(win::PresentingBytesOf(glow), 0u);
  win::ShowWindow(glow, win::SW_HIDE);
  Pump([] { return false; }, 1);
  EXPECT_EQ(win::PresentingBytesOf(glow), 0u);
  win::ShowWindow(glow, win::SW_SHOWNOACTIVATE);
  check({{"red half over the new content, shown again", 590, 370, 0x8A501E},
         {"red half over the other client, shown again", 610, 370, 0x993366}});
}

// Whether a compositing manager runs follows managers that start and end while the program runs, without asking
// the server each time: one that replaces another announces itself before the old one's window goes.
TEST_F(X11, TheCompositingManagersStartAndEndAreSeenWhileRunning) {
  auto enabled = [] { return display::Current().CompositionEnabled(); };
  if (enabled()) GTEST_SKIP() << "a compositing manager runs on this server";
  const Window first = StartCompositor();
  EXPECT_TRUE(Pump(enabled));
  const Window second = StartCompositor();
  StopCompositor(first);
  Pump([] { return false; }, 2);
  EXPECT_TRUE(enabled()) << "the replacing manager runs";
  StopCompositor(second);
  EXPECT_TRUE(Pump([&] { return !enabled(); }));
  StartCompositor();
  EXPECT_TRUE(Pump(enabled)) << "a manager started again";
}

// Where a compositing manager owns the screen (played by the other client holding its selection), a layered window
// hands it its pixels with their alpha: premultiplied per pixel, holes where the colour key is, the constant alpha
// applied.
TEST_F(X11, WithACompositorALayeredWindowCarriesItsAlpha) {
  const Window compositor = StartCompositor();
  ASSERT_TRUE(display::Current().CompositionEnabled());
  win::BITMAPINFO bi{};
  bi.bmiHeader.biWidth = 4;
  bi.bmiHeader.biHeight = -4;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  win::HBITMAP bmp = win::CreateDIBSection(nullptr, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bmp && bits);
  auto* px = static_cast<std::uint32_t*>(bits);
  std::fill(px, px + 16, 0x80800000u);  // red, half covering
  px[0] = 0;                            // clear
  px[15] = 0xFF00FF00u;                 // opaque green: the key colour below
  win::HDC mem = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(mem, bmp);
  HWND h = Top(u"argb", win::WS_POPUP, 0, 0, 0, 0, win::WS_EX_LAYERED | win::WS_EX_NOACTIVATE);
  win::POINT dst{700, 500}, src{0, 0};
  win::SIZE size{4, 4};
  struct Case {
    const char* what;
    win::BYTE alpha;
    win::DWORD flags;
    unsigned long clear, half, green;  // 0xAARRGGBB of pixels (0, 0), (1, 1) and (3, 3)
  } cases[] = {
      {"per-pixel alpha", 255, win::ULW_ALPHA, 0x00000000, 0x80800000, 0xFF00FF00},
      {"and a constant alpha", 128, win::ULW_ALPHA, 0x00000000, 0x40400000, 0x80008000},
      {"and a colour key", 255, win::ULW_ALPHA | win::ULW_COLORKEY, 0x00000000, 0x80800000, 0x00000000},
  };
  Window w = 0;
  for (const Case& c : cases) {
    win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, c.alpha, win::AC_SRC_ALPHA};
    ASSERT_TRUE(win::UpdateLayeredWindow(h, nullptr, &dst, &size, mem, &src, win::RGB(0, 255, 0), &blend, c.flags));
    win::ShowWindow(h, win::SW_SHOWNOACTIVATE);
    if (!w) w = Shown("argb");
    ASSERT_TRUE(w);
    auto pixel = [&](int x, int y) {
      XImage* img = XGetImage(peer_, w, x, y, 1, 1, AllPlanes, ZPixmap);
      unsigned long v = img ? XGetPixel(img, 0, 0) & 0xFFFFFFFF : 0x12345678;
      if (img) XDestroyImage(img);
      return v;
    };
    EXPECT_TRUE(Pump([&] { return pixel(1, 1) == c.half; }, 20)) << c.what << std::hex << " " << pixel(1, 1);
    EXPECT_EQ(pixel(0, 0), c.clear) << c.what;
    EXPECT_EQ(pixel(3, 3), c.green) << c.what << std::hex << " " << pixel(3, 3);
  }
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
  win::DeleteObject(bmp);
  StopCompositor(compositor);
}

// A window is black until its first picture, then shows the picture where it was put and black elsewhere; made
// larger, it keeps what it showed and is black in the new part. Both for an image in memory shared with the server
// (made then, or made ready ahead while the window came to show) and for one copied to it.
TEST_F(X11, AWindowIsBlackWhereNoPictureReachedIt) {
  auto& d = display::Current();
  for (const int made : {0, 1, 2}) {  // shared memory made ready ahead, shared memory, the caller's own
    const bool shared = made < 2;
    if (made == 0) d.PrepareSharedImage(64, 48, 0x00FFFFFF);
    std::unique_ptr<display::SharedImage> memory = shared ? d.NewSharedImage(64, 48) : nullptr;
    if (shared && !memory) continue;  // a server without shared memory
    std::vector<std::uint8_t> own(64 * 48 * 4);
    std::uint8_t* pixels = memory ? memory->Pixels() : own.data();
    for (int i = 0; i < 64 * 48; ++i) std::memcpy(pixels + i * 4, "\x00\x00\xFF\x00", 4);  // red, B G R A
    display::SurfaceConfig c;
    c.x = 300, c.y = 200, c.width = 64, c.height = 48;
    c.visible = true;
    c.title = u"bare";
    const display::SurfaceId id = d.Create(c);
    Window w = Shown("bare");
    ASSERT_TRUE(w);
    auto pixel = [&](int x, int y) {
      XImage* img = XGetImage(peer_, w, x, y, 1, 1, AllPlanes, ZPixmap);
      const unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0xDEAD;
      if (img) XDestroyImage(img);
      return p;
    };
    EXPECT_EQ(pixel(10, 10), 0u) << made;
    d.Present(id, {pixels, 64, 48, 64 * 4}, {{0, 0, 32, 48}});
    EXPECT_TRUE(Pump([&] { return pixel(10, 10) == 0xFF0000; })) << made << std::hex << " " << pixel(10, 10);
    EXPECT_EQ(pixel(50, 10), 0u) << made;
    c.width = 96, c.height = 72;
    d.Configure(id, c);
    EXPECT_TRUE(Pump([&] {
      XWindowAttributes a{};
      return XGetWindowAttributes(peer_, w, &a) && a.width == 96 && a.height == 72;
    }));
    for (auto [x, y, want] :
         {std::tuple{10, 10, 0xFF0000ul}, {50, 10, 0ul}, {80, 10, 0ul}, {10, 60, 0ul}, {80, 60, 0ul}})
      EXPECT_EQ(pixel(x, y), want) << made << " at " << x << "," << y;
    d.Destroy(id);
    Pump([&] { return !Viewable(XWindowOf("bare")); });
  }
}

// A manager may take a window through other sizes on its way to the one the program gave it (the place it had as it
// maps, then the maximised one): the program, whose window ends at its own size, paints nothing again, and the
// window shows the program's whole picture, also where it passed a smaller size. Both for an image in memory shared
// with the server and for one copied to it.
TEST_F(X11, AWindowTakenThroughASmallerSizeBackToItsOwnShowsItsWholePicture) {
  auto& d = display::Current();
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "copied");
    std::unique_ptr<display::SharedImage> memory = shared ? d.NewSharedImage(96, 72) : nullptr;
    if (shared && !memory) continue;  // a server without shared memory
    std::vector<std::uint8_t> own(96 * 72 * 4);
    std::uint8_t* pixels = memory ? memory->Pixels() : own.data();
    for (int i = 0; i < 96 * 72; ++i) std::memcpy(pixels + i * 4, "\x00\x00\xFF\x00", 4);  // red, B G R A
    display::SurfaceConfig c;
    c.x = 300, c.y = 200, c.width = 64, c.height = 48;
    c.visible = true;
    c.title = u"through";
    const display::SurfaceId id = d.Create(c);
    const Window w = Shown("through");
    ASSERT_TRUE(w);
    d.Present(id, {pixels, 64, 48, 96 * 4}, {{0, 0, 64, 48}});
    c.width = 96, c.height = 72;
    d.Configure(id, c);
    d.Present(id, {pixels, 96, 72, 96 * 4}, {{0, 0, 96, 72}});
    auto pixel = [&](int x, int y) {
      XImage* img = XGetImage(peer_, w, x, y, 1, 1, AllPlanes, ZPixmap);
      const unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0xDEAD;
      if (img) XDestroyImage(img);
      return p;
    };
    ASSERT_TRUE(Pump([&] { return pixel(80, 60) == 0xFF0000; }));
    XResizeWindow(peer_, w, 64, 48);
    XResizeWindow(peer_, w, 96, 72);
    XSync(peer_, False);
    // Both notices read: the smaller size, then the program's own again.
    bool smaller = false, back = false;
    for (int i = 0; i < 100 && !back; ++i) {
      pollfd p{d.Fd(), POLLIN, 0};
      ::poll(&p, 1, 25);
      display::Event e;
      while (d.NextEvent(e))
        if (e.kind == display::EventKind::Configure && e.surface == id) {
          smaller = smaller || (e.width == 64 && e.height == 48);
          back = smaller && e.width == 96 && e.height == 72;
        }
    }
    ASSERT_TRUE(back);
    for (auto [x, y] : {std::pair{10, 10}, {80, 10}, {10, 60}, {80, 60}})
      EXPECT_EQ(pixel(x, y), 0xFF0000u) << "at " << x << "," << y;
    d.Destroy(id);
    Pump([&] { return !Viewable(XWindowOf("through")); });
  }
}

// Shared memory made ready ahead (a window about to show) comes with every pixel the fill asked for, for the next
// image of its size only; made ready for another size, it goes and the image is made as before. A size of many
// pages, not a whole number of them, is filled by parts to its last pixel; made ready again for another size, the
// memory made ready first goes.
TEST_F(X11, AnImageMadeReadyAheadComesFilledForItsSizeOnly) {
  auto& d = display::Current();
  constexpr std::uint32_t kWhite = 0x00FFFFFF;
  for (const auto& [width, height] : {std::pair{64, 48}, {1001, 300}}) {
    d.PrepareSharedImage(width, height, kWhite);
    const std::unique_ptr<display::SharedImage> ready = d.NewSharedImage(width, height);
    if (!ready) GTEST_SKIP() << "a server without shared memory";
    EXPECT_TRUE(ready->Holds(kWhite));
    EXPECT_FALSE(ready->Holds(0));
    const auto* px = reinterpret_cast<const std::uint32_t*>(ready->Pixels());
    EXPECT_EQ(std::count(px, px + width * height, kWhite), width * height) << width;
  }
  d.PrepareSharedImage(64, 48, kWhite);
  const std::unique_ptr<display::SharedImage> other = d.NewSharedImage(32, 48);
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->Holds(kWhite)) << "made ready for another size";
  const std::unique_ptr<display::SharedImage> after = d.NewSharedImage(64, 48);
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->Holds(kWhite)) << "nothing is ready any more";
  d.PrepareSharedImage(64, 48, kWhite);
  d.PrepareSharedImage(80, 48, kWhite);
  const std::unique_ptr<display::SharedImage> first = d.NewSharedImage(64, 48);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->Holds(kWhite)) << "made ready for the size asked last only";
}

// A hidden top-level's image made ready ahead has the size the window shows with: maximised (the frame beyond the
// work area) or as it is. A window on the screen already has its image: nothing is made ready for it.
TEST_F(X11, AHiddenWindowsImageIsMadeReadyForTheSizeItShowsWith) {
  auto& d = display::Current();
  constexpr std::uint32_t kWhite = 0x00FFFFFF;
  constexpr win::DWORD kFramed = win::WS_OVERLAPPEDWINDOW;
  HWND shown = Top(u"shown", kFramed, 50, 40, 300, 200);
  win::ShowWindow(shown, win::SW_SHOWMAXIMIZED);
  win::RECT max{};
  win::GetWindowRect(shown, &max);
  win::ShowWindow(shown, win::SW_RESTORE);
  HWND hidden = Top(u"hidden", kFramed, 50, 40, 300, 200);
  struct Case {
    HWND window;
    bool maximized;
    int width, height;
    bool ready;
  };
  for (const Case& c : {Case{hidden, true, max.right - max.left, max.bottom - max.top, true},
                        Case{hidden, false, 300, 200, true}, Case{shown, false, 300, 200, false}}) {
    win::PrepareImage(c.window, c.maximized);
    const std::unique_ptr<display::SharedImage> image = d.NewSharedImage(c.width, c.height);
    if (!image) GTEST_SKIP() << "a server without shared memory";
    EXPECT_EQ(image->Holds(kWhite), c.ready) << c.maximized << " " << c.width << " x " << c.height;
  }
}

// Opaque windows take the screen's own depth, so that the server shows them as they are instead of composing them a
// second time. One that becomes translucent while shown under a compositing manager (a form that fades) is made
// again with alpha, and shows the image it had, blended by its constant alpha.
TEST_F(X11, AShownWindowMadeTranslucentUnderACompositorCarriesItsAlpha) {
  const Window compositor = StartCompositor();
  ASSERT_TRUE(display::Current().CompositionEnabled());
  HWND h = Top(u"fade", win::WS_POPUP | win::WS_VISIBLE, 100, 100, 200, 150);
  Window w = Shown("fade");
  ASSERT_TRUE(w);
  XWindowAttributes a{};
  XGetWindowAttributes(peer_, w, &a);
  EXPECT_EQ(a.depth, DefaultDepth(peer_, DefaultScreen(peer_)));
  auto pixel = [&] {
    w = XWindowOf("fade");
    XImage* img = Viewable(w) ? XGetImage(peer_, w, 100, 75, 1, 1, AllPlanes, ZPixmap) : nullptr;
    if (!img) return 0xDEADul;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFFFF;
    XDestroyImage(img);
    return p;
  };
  ASSERT_TRUE(Pump([&] { return pixel() == 0xFFFFFF; })) << std::hex << pixel();
  win::SetWindowLongW(h, win::GWL_EXSTYLE, win::GetWindowLongW(h, win::GWL_EXSTYLE) | win::WS_EX_LAYERED);
  win::SetLayeredWindowAttributes(h, 0, 128, win::LWA_ALPHA);
  EXPECT_TRUE(Pump([&] { return pixel() == 0x80808080; })) << std::hex << pixel();
  StopCompositor(compositor);
}

// Text copied here pastes in another client and the other way round, CR LF inside and LF outside.
TEST_F(X11, ClipboardTextRoundTripsWithAnotherClient) {
  HWND h = Top(u"clip", win::WS_POPUP | win::WS_VISIBLE, 10, 10, 50, 50);
  auto copy = [&](const std::u16string& text) {
    ASSERT_TRUE(win::OpenClipboard(h));
    ASSERT_TRUE(win::EmptyClipboard());
    win::HGLOBAL mem = win::GlobalAlloc(win::GMEM_MOVEABLE, (text.size() + 1) * 2);
    std::memcpy(win::GlobalLock(mem), text.c_str(), (text.size() + 1) * 2);
    win::GlobalUnlock(mem);
    ASSERT_EQ(win::SetClipboardData(win::CF_UNICODETEXT, mem), mem);
    ASSERT_TRUE(win::CloseClipboard());
  };
  auto paste = [&]() -> std::u16string {
    if (!win::OpenClipboard(h)) return u"(not opened)";
    win::HANDLE mem = win::GetClipboardData(win::CF_UNICODETEXT);
    std::u16string text = mem ? static_cast<const char16_t*>(win::GlobalLock(mem)) : u"(none)";
    if (mem) win::GlobalUnlock(mem);
    win::CloseClipboard();
    return text;
  };

  copy(u"Привет\r\nмир");
  EXPECT_EQ(Run("xclip -selection clipboard -o"), "Привет\nмир");
  EXPECT_EQ(Run("xclip -selection clipboard -o -target STRING"), "??????\n???");  // no Latin-1 for Cyrillic

  Run("printf 'line 1\\nЖук' | xclip -selection clipboard -i >/dev/null 2>&1");
  std::u16string pasted;
  EXPECT_TRUE(Pump([&] { return (pasted = paste()) == u"line 1\r\nЖук"; })) << rtl::StringToUtf8(pasted);

  // Larger than one request: the other client hands it over in pieces.
  Run("head -c 20000000 /dev/zero | tr '\\0' 'x' | xclip -selection clipboard -i >/dev/null 2>&1");
  std::size_t size = 0;
  EXPECT_TRUE(Pump([&] { return (size = paste().size()) == 20000000; })) << size;
  copy(std::u16string(10000000, u'ж'));  // and from here, 20 MB of UTF-8
  EXPECT_EQ(Run("xclip -selection clipboard -o | wc -c"), "20000000\n");

  copy(u"back");  // takes the selection back, so the other client ends
  EXPECT_EQ(paste(), u"back");
}

// X focus moving between our windows activates without the application losing activation in between; focus
// going to another client deactivates the application.
TEST_F(X11, FocusChangesBecomeTheActivationSequence) {
  HWND a = Top(u"first", win::WS_POPUP | win::WS_VISIBLE, 100, 600, 200, 100);
  HWND b = Top(u"second", win::WS_POPUP | win::WS_VISIBLE, 400, 600, 200, 100);
  Window xa = Shown("first"), xb = Shown("second");
  ASSERT_TRUE(xa && xb);
  // The last window activated keeps the X focus: answering the focus events of the first activation with focus
  // requests would move it back and forth.
  Window focus;
  int revert;
  EXPECT_TRUE(Pump([&] {
    XGetInputFocus(peer_, &focus, &revert);
    return focus == xb && win::GetActiveWindow() == b;
  }));
  Pump([] { return false; }, 3);
  XGetInputFocus(peer_, &focus, &revert);
  EXPECT_EQ(focus, xb);
  ASSERT_EQ(win::GetActiveWindow(), b);
  Window other = PeerWindow(700, 600, 100, 100);
  Pump([] { return false; }, 1);
  gMessages.clear();

  XSetInputFocus(peer_, xa, RevertToParent, CurrentTime);
  XSync(peer_, False);
  EXPECT_TRUE(Pump([&] { return win::GetActiveWindow() == a && win::GetFocus() == a; }));
  ASSERT_FALSE(Of(b, win::WM_ACTIVATE).empty());
  EXPECT_EQ(win::LOWORD(Of(b, win::WM_ACTIVATE)[0].wParam), win::WA_INACTIVE);
  EXPECT_TRUE(Of(nullptr, win::WM_ACTIVATEAPP).empty()) << "the application stayed active";

  XSetInputFocus(peer_, other, RevertToParent, CurrentTime);
  XSync(peer_, False);
  EXPECT_TRUE(Pump([&] { return win::GetActiveWindow() == nullptr; }));
  auto deactivations = Of(nullptr, win::WM_ACTIVATEAPP);
  EXPECT_EQ(deactivations.size(), 2u);
  for (const Rec& r : deactivations) EXPECT_EQ(r.wParam, 0u);
}

// Where the server's focus follows the pointer, a key typed into our window as the pointer passes through it reaches
// it and activates it, and that activation, though the program hears of it only after the pointer has left, does not
// take the server's focus: the keys go on following the pointer, and a key typed outside reaches nothing of ours.
TEST_F(X11, AWindowTheKeysReachAsThePointerPassesDoesNotKeepThem) {
  HWND h = Top(u"passed", win::WS_POPUP | win::WS_VISIBLE, 300, 300, 200, 100);
  ASSERT_TRUE(Shown("passed"));
  Run("xdotool mousemove 900 700");
  XSetInputFocus(peer_, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(peer_, False);
  EXPECT_TRUE(Pump([] { return win::GetActiveWindow() == nullptr; }));
  gMessages.clear();
  // In one go, before the program hears of any of it.
  ASSERT_EQ(std::system("xdotool mousemove 400 350 key b mousemove 900 700"), 0);
  EXPECT_TRUE(Pump([&] { return !Of(h, win::WM_KEYUP).empty(); }));
  Pump([] { return false; }, 3);
  EXPECT_EQ(Of(h, win::WM_KEYDOWN).size(), 1u);
  EXPECT_FALSE(Of(h, win::WM_ACTIVATE).empty()) << "the key activated the window";
  EXPECT_EQ(win::GetActiveWindow(), nullptr) << "the pointer left it";
  Window focus;
  int revert;
  XGetInputFocus(peer_, &focus, &revert);
  EXPECT_EQ(focus, static_cast<Window>(PointerRoot));
  Run("xdotool key c");
  Pump([] { return false; }, 3);
  EXPECT_EQ(Of(h, win::WM_KEYDOWN).size(), 1u) << "a key typed outside reached the window";
}

// Where the server's focus follows the pointer, the pointer merely passing over our window changes nothing the program
// does: a window the program activates takes the keys from the server as it would anyway, so that they reach it
// wherever the pointer goes.
TEST_F(X11, AWindowTheProgramActivatesTakesTheKeysWhereTheyFollowThePointer) {
  HWND a = Top(u"pointed", win::WS_POPUP | win::WS_VISIBLE, 300, 300, 200, 100);
  HWND b = Top(u"activated", win::WS_POPUP | win::WS_VISIBLE, 700, 300, 200, 100);
  ASSERT_TRUE(Shown("pointed"));
  const Window xb = Shown("activated");
  Run("xdotool mousemove 900 700");
  XSetInputFocus(peer_, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(peer_, False);
  ASSERT_TRUE(Pump([] { return win::GetActiveWindow() == nullptr; }));
  Run("xdotool mousemove 400 350");
  Pump([] { return false; }, 3);
  win::SetActiveWindow(b);
  Window focus = 0;
  int revert;
  EXPECT_TRUE(Pump([&] {
    XGetInputFocus(peer_, &focus, &revert);
    return focus == xb;
  })) << "the focus is "
      << focus;
  gMessages.clear();
  Run("xdotool mousemove 900 700 key d");
  EXPECT_TRUE(Pump([&] { return !Of(b, win::WM_KEYUP).empty(); })) << "the key did not reach the active window";
  EXPECT_EQ(win::GetActiveWindow(), b);
  EXPECT_TRUE(Of(a, win::WM_ACTIVATE).empty());
}

// MessageBeep rings the X bell.
TEST_F(X11, MessageBeepRingsTheBell) {
  int opcode, eventBase, errorBase, major = XkbMajorVersion, minor = XkbMinorVersion;
  ASSERT_TRUE(XkbQueryExtension(peer_, &opcode, &eventBase, &errorBase, &major, &minor));
  XkbSelectEvents(peer_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  XSync(peer_, False);
  win::MessageBeep(0);
  auto rang = [&] {
    XSync(peer_, False);
    XEvent e;
    bool any = false;
    while (XCheckTypedEvent(peer_, eventBase, &e)) any |= reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify;
    return any;
  };
  EXPECT_TRUE(Pump(rang));
}

// The window kind decides the type, transient owner, state and override-redirect the window manager sees; all the
// program's windows are one group.
TEST_F(X11, WindowKindsCarryTheirWindowManagerHints) {
  HWND owner = Top(u"Главное окно", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 20, 20, 300, 200);
  win::CreateWindowExW(0, kClass, u"dialog", win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE, 60, 60, 200, 100, owner,
                       nullptr, nullptr, nullptr);
  Top(u"tool", win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE, 400, 20, 150, 100,
      win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST);
  Top(u"hint", win::WS_POPUP | win::WS_VISIBLE, 400, 200, 150, 30, win::WS_EX_TOOLWINDOW);
  Window main = Shown("Главное окно"), dialog = Shown("dialog"), tool = Shown("tool"), hint = Shown("hint");
  ASSERT_TRUE(main && dialog && tool && hint);

  using Names = std::vector<std::string>;
  EXPECT_EQ(AtomNames(main, "_NET_WM_WINDOW_TYPE"), Names{"_NET_WM_WINDOW_TYPE_NORMAL"});
  EXPECT_EQ(AtomNames(main, "_NET_WM_STATE"), Names{});
  EXPECT_EQ(AtomNames(dialog, "_NET_WM_WINDOW_TYPE"), Names{"_NET_WM_WINDOW_TYPE_DIALOG"});
  EXPECT_EQ(AtomNames(dialog, "_NET_WM_STATE"), (Names{"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}));
  Window transientFor = 0;
  EXPECT_TRUE(XGetTransientForHint(peer_, dialog, &transientFor));
  EXPECT_EQ(transientFor, main);
  auto group = [&](Window w) {  // the program's windows are one group for the manager
    XWMHints* h = XGetWMHints(peer_, w);
    const Window leader = h && (h->flags & WindowGroupHint) ? h->window_group : 0;
    if (h) XFree(h);
    return leader;
  };
  EXPECT_NE(group(main), 0u);
  EXPECT_EQ(group(dialog), group(main));
  EXPECT_EQ(AtomNames(tool, "_NET_WM_WINDOW_TYPE"), Names{"_NET_WM_WINDOW_TYPE_UTILITY"});
  EXPECT_EQ(AtomNames(tool, "_NET_WM_STATE"),
            (Names{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}));
  auto overrideRedirect = [&](Window w) {
    XWindowAttributes a;
    XGetWindowAttributes(peer_, w, &a);
    return a.override_redirect == True;
  };
  EXPECT_FALSE(overrideRedirect(main) || overrideRedirect(dialog) || overrideRedirect(tool));
  EXPECT_TRUE(overrideRedirect(hint));
}

// An open popup menu holds the pointer, so a click elsewhere comes to it; closing it lets go.
TEST_F(X11, MenusHoldThePointerWhileOpen) {
  HWND menu = win::CreateWindowExW(0, u"#32768", u"menu", win::WS_POPUP | win::WS_VISIBLE, 500, 500, 120, 200, nullptr,
                                   nullptr, nullptr, nullptr);
  ASSERT_TRUE(menu);
  tops_.push_back(menu);
  ASSERT_TRUE(Shown("menu"));
  auto peerGrab = [&] {
    int r = XGrabPointer(peer_, DefaultRootWindow(peer_), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                         None, CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(peer_, CurrentTime);
    XSync(peer_, False);
    return r;
  };
  EXPECT_EQ(peerGrab(), AlreadyGrabbed);
  win::DestroyWindow(menu);
  EXPECT_TRUE(Pump([&] { return peerGrab() == GrabSuccess; }));
}

// A window made see-through around a maximise (layered at alpha 1, then plain again) shows its image again as soon
// as its alpha comes back, though nothing of it is painted anew: the server holds what was presented at alpha 1.
TEST_F(X11, AWindowShowsItsImageAgainWhenItsAlphaComesBack) {
  HWND h = Top(u"alpha", win::WS_POPUP | win::WS_VISIBLE, 100, 100, 200, 150);
  Window w = Shown("alpha");
  ASSERT_TRUE(w);
  auto pixel = [&] {
    XImage* img = XGetImage(peer_, w, 100, 75, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xDEADul;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  };
  ASSERT_TRUE(Pump([&] { return pixel() == 0xFFFFFF; }));
  const win::LONG ex = win::GetWindowLongW(h, win::GWL_EXSTYLE);
  win::SetWindowLongW(h, win::GWL_EXSTYLE, ex | win::WS_EX_LAYERED);
  win::SetLayeredWindowAttributes(h, 0x1FFFFFFF, 1, win::LWA_ALPHA);
  EXPECT_TRUE(Pump([&] { return pixel() == 0x010101; })) << std::hex << pixel();
  win::ShowWindow(h, win::SW_MAXIMIZE);
  Pump([] { return false; }, 1);  // the maximised window is painted while still see-through
  EXPECT_GT(win::PresentingBytesOf(h), 0u) << "blended, or copied with its alpha";
  win::SetWindowLongW(h, win::GWL_EXSTYLE, ex);
  EXPECT_TRUE(Pump([&] { return pixel() == 0xFFFFFF; })) << std::hex << pixel();

  // Opaque again, it holds for presenting what an opaque window of its size holds, painted again too (a window
  // still blended would make its blended image anew).
  win::InvalidateRect(h, nullptr, win::TRUE);
  Pump([] { return false; }, 3);
  HWND plain = Top(u"plain", win::WS_POPUP | win::WS_VISIBLE | win::WS_MAXIMIZE, 0, 0, 200, 150);
  ASSERT_TRUE(Shown("plain"));
  ASSERT_EQ(win::ImageSizeOf(plain).cx, win::ImageSizeOf(h).cx);
  EXPECT_EQ(win::PresentingBytesOf(h), win::PresentingBytesOf(plain));
}

// Without a window manager a minimised window is unmapped, and mapped again when restored.
TEST_F(X11, MinimizingWithoutAWindowManagerUnmaps) {
  HWND h = Top(u"mini", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 200, 200, 300, 200);
  Window w = Shown("mini");
  ASSERT_TRUE(w);
  win::ShowWindow(h, win::SW_MINIMIZE);
  EXPECT_TRUE(Pump([&] { return !Viewable(w); }));
  win::ShowWindow(h, win::SW_RESTORE);
  EXPECT_TRUE(Pump([&] { return Viewable(w); }));
  EXPECT_FALSE(win::IsIconic(h));
}

// What a window manager does (work area, moving, iconifying, restoring, the close button) reaches the windows as
// the platform's messages. This client plays the window manager.
TEST_F(X11, WindowManagerActionsBecomePlatformMessages) {
  Window root = DefaultRootWindow(peer_);
  Window check = PeerWindow(-20, -20, 1, 1);
  SetLongs(check, "_NET_SUPPORTING_WM_CHECK", "WINDOW", {static_cast<long>(check)});
  SetLongs(root, "_NET_SUPPORTING_WM_CHECK", "WINDOW", {static_cast<long>(check)});
  SetLongs(root, "_NET_WORKAREA", "CARDINAL", {0, 30, 1920, 1000});
  rtl::ScopeExit cleanup([d = peer_, root] {
    XDeleteProperty(d, root, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
    XDeleteProperty(d, root, XInternAtom(d, "_NET_WORKAREA", False));
    XSync(d, False);
  });
  display::Install(display::OpenX11());  // a back end that finds the window manager running

  win::RECT work{};
  win::SystemParametersInfoW(win::SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ((std::vector<int>{work.left, work.top, work.right, work.bottom}), (std::vector<int>{0, 30, 1920, 1030}));
  SetLongs(root, "_NET_WORKAREA", "CARDINAL", {0, 0, 1920, 1040});
  EXPECT_TRUE(Pump([&] {
    win::SystemParametersInfoW(win::SPI_GETWORKAREA, 0, &work, 0);
    return work.bottom == 1040 && work.top == 0;
  })) << "a changed work area is read again";

  XSelectInput(peer_, root, SubstructureNotifyMask);  // requests to the window manager come to the root
  XSync(peer_, False);
  auto asked = [&](Window w, const char* type, long first, long second) {
    XEvent e;
    bool found = false;
    XSync(peer_, False);
    while (XCheckTypedEvent(peer_, ClientMessage, &e))
      found |= e.xclient.window == w && e.xclient.message_type == XInternAtom(peer_, type, False) &&
               e.xclient.data.l[0] == first && (!second || e.xclient.data.l[1] == second);
    return found;
  };
  HWND h = Top(u"managed", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 200, 200, 300, 200);
  Window w = Shown("managed");
  ASSERT_TRUE(w);
  EXPECT_TRUE(Pump([&] { return asked(w, "_NET_ACTIVE_WINDOW", 1, 0); })) << "activation is asked for";
  win::SetWindowPos(h, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  EXPECT_TRUE(Pump([&] {
    return asked(w, "_NET_WM_STATE", 1, static_cast<long>(XInternAtom(peer_, "_NET_WM_STATE_ABOVE", False)));
  })) << "staying on top is asked for";
  XMoveResizeWindow(peer_, w, 250, 260, 320, 210);
  XSync(peer_, False);
  win::RECT r{};
  EXPECT_TRUE(Pump([&] {
    win::GetWindowRect(h, &r);
    return r.left == 250 && r.top == 260 && r.right == 570 && r.bottom == 470;
  })) << r.left
      << "," << r.top << " " << r.right << "," << r.bottom;

  SetLongs(w, "WM_STATE", "WM_STATE", {3, 0});  // IconicState
  EXPECT_TRUE(Pump([&] { return win::IsIconic(h); }));
  SetLongs(w, "WM_STATE", "WM_STATE", {1, 0});  // NormalState
  EXPECT_TRUE(Pump([&] { return !win::IsIconic(h); }));

  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(peer_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(peer_, "WM_DELETE_WINDOW", False));
  XSendEvent(peer_, w, False, 0, &e);
  XSync(peer_, False);
  EXPECT_TRUE(Pump([&] { return !win::IsWindow(h); }));
  bool closeCommand = false;
  for (const Rec& m : Of(h, win::WM_SYSCOMMAND)) closeCommand |= (m.wParam & 0xFFF0) == win::SC_CLOSE;
  EXPECT_TRUE(closeCommand);
  EXPECT_EQ(Of(h, win::WM_CLOSE).size(), 1u);
}

// The work area the root window announces, read as the back end starts and again when either property changes: the
// current desktop's area when its number names one, else the first; the whole screen when no usable area is given,
// or one so small that windows fitted to it would shrink to nothing. Any client may set these properties.
TEST_F(X11, TheWorkAreaIsTheCurrentDesktopsWhenItIsUsable) {
  const Window root = DefaultRootWindow(peer_);
  const long sw = DisplayWidth(peer_, DefaultScreen(peer_)), sh = DisplayHeight(peer_, DefaultScreen(peer_));
  auto clear = [&] {
    for (const char* property : {"_NET_CURRENT_DESKTOP", "_NET_WORKAREA"})
      XDeleteProperty(peer_, root, XInternAtom(peer_, property, False));
    XSync(peer_, False);
  };
  rtl::ScopeExit cleanup(clear);
  const std::vector<long> first{0, 30, sw, sh - 30}, second{0, 0, sw, sh - 40};
  auto both = first;
  both.insert(both.end(), second.begin(), second.end());
  const win::RECT firstArea{0, 30, static_cast<int>(sw), static_cast<int>(sh)},
      secondArea{0, 0, static_cast<int>(sw), static_cast<int>(sh - 40)},
      screen{0, 0, static_cast<int>(sw), static_cast<int>(sh)};
  const struct {
    const char* name;
    std::optional<long> desktop;
    std::vector<long> areas;
    win::RECT want;
  } cases[] = {
      {"the second desktop", 1, both, secondArea},
      {"no desktop named", std::nullopt, both, firstArea},
      {"a desktop past the list", 2, both, firstArea},
      {"a huge desktop number", 0x7FFFFFFF, both, firstArea},
      {"desktop 0xFFFFFFFF", -1, both, firstArea},
      {"desktop 0x80000000", -0x80000000L, both, firstArea},
      {"the second area cut short", 1, {0, 30, sw, sh - 30, 0, 0}, firstArea},
      {"fewer than four numbers", 0, {0, 30, sw}, screen},
      {"an area of 1 x 1", 0, {0, 0, 1, 1}, screen},
      {"an area just under a quarter of the screen's width", 0, {0, 0, sw / 4 - 1, sh}, screen},
      {"an area of a quarter of the screen each way",
       0,
       {10, 20, sw / 4, sh / 4},
       {10, 20, static_cast<int>(10 + sw / 4), static_cast<int>(20 + sh / 4)}},
  };
  auto set = [&](const auto& c) {
    if (c.desktop) SetLongs(root, "_NET_CURRENT_DESKTOP", "CARDINAL", {*c.desktop});
    SetLongs(root, "_NET_WORKAREA", "CARDINAL", c.areas);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    set(c);
    display::Install(display::OpenX11());
    EXPECT_EQ(display::Current().WorkArea(), c.want) << "as the back end starts";
    // From another usable area, to one the case gives.
    clear();
    SetLongs(root, "_NET_WORKAREA", "CARDINAL", {0, 0, sw, sh - 100});
    ASSERT_TRUE(Pump([&] { return display::Current().WorkArea().bottom == sh - 100; }));
    set(c);
    EXPECT_TRUE(Pump([&] { return display::Current().WorkArea() == c.want; })) << "as the properties change";
  }
}

// A client changing the work area with no window manager to follow it (a panel of a desktop without one): a maximised
// window takes its place on the new area, its frame beyond it, and the server shows it there; every top-level hears
// of the change once. The same area announced again is no change.
TEST_F(X11, AMaximisedWindowTakesTheNewWorkAreaWithoutAManager) {
  const Window root = DefaultRootWindow(peer_);
  const long sw = DisplayWidth(peer_, DefaultScreen(peer_)), sh = DisplayHeight(peer_, DefaultScreen(peer_));
  XDeleteProperty(peer_, root, XInternAtom(peer_, "_NET_WORKAREA", False));
  XSync(peer_, False);
  rtl::ScopeExit cleanup([&] {
    XDeleteProperty(peer_, root, XInternAtom(peer_, "_NET_WORKAREA", False));
    XSync(peer_, False);
  });
  display::Install(display::OpenX11());
  HWND main = Top(u"main", win::WS_OVERLAPPEDWINDOW, 100, 100, 400, 300);
  HWND other = Top(u"other", win::WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
  win::ShowWindow(main, win::SW_SHOWMAXIMIZED);
  const Window x = Shown("main");
  ASSERT_TRUE(x);
  const auto told = [&] {
    int n = 0;
    for (HWND h : {main, other})
      for (const Rec& m : Of(h, win::WM_SETTINGCHANGE)) n += m.wParam == win::SPI_SETWORKAREA;
    return n;
  };
  const win::RECT work{0, 50, static_cast<int>(sw), static_cast<int>(sh - 30)};
  SetLongs(root, "_NET_WORKAREA", "CARDINAL", {0, 50, sw, sh - 80});
  ASSERT_TRUE(Pump([&] { return display::Current().WorkArea() == work; }));
  win::RECT r{};
  EXPECT_TRUE(Pump([&] {
    win::GetWindowRect(main, &r);
    return r.left < work.left && r.right > work.right && r.top < work.top && r.top > work.top - 20 &&
           r.bottom > work.bottom && r.bottom < work.bottom + 20;
  })) << r.left
      << "," << r.top << " - " << r.right << "," << r.bottom;
  EXPECT_TRUE(win::IsZoomed(main));
  XWindowAttributes a{};
  int sx = 0, sy = 0;
  EXPECT_TRUE(Pump([&] {
    Window child;
    XGetWindowAttributes(peer_, x, &a);
    XTranslateCoordinates(peer_, x, root, 0, 0, &sx, &sy, &child);
    return sx == work.left && sy == work.top && a.width == work.right - work.left && a.height == work.bottom - work.top;
  })) << "the server shows it at "
      << sx << "," << sy << " " << a.width << "x" << a.height;
  EXPECT_EQ(told(), 2) << "each top-level hears of the change once";
  SetLongs(root, "_NET_WORKAREA", "CARDINAL", {0, 50, sw, sh - 80});
  Pump([] { return false; }, 3);
  EXPECT_EQ(told(), 2) << "the same area again is no change";
}

// A manager that follows a new work area may first tell of the maximised window's place for the area it knew before
// (the screen, beyond the new area) and only then of the new one, both after the program learnt of the new area. The
// window ends on its maximised place on the new area either way, its frame beyond it, not at the earlier size with
// the new area only its shown part. This client plays the manager, each notice as the server sends it.
TEST_F(X11, AManagersLateNoticeOfTheOldAreaLeavesAMaximisedWindowOnTheNewOne) {
  const Window root = DefaultRootWindow(peer_);
  const int sw = DisplayWidth(peer_, DefaultScreen(peer_)), sh = DisplayHeight(peer_, DefaultScreen(peer_));
  SetLongs(root, "_NET_WORKAREA", "CARDINAL", {0, 50, sw, sh - 50});
  rtl::ScopeExit cleanup([&] {
    XDeleteProperty(peer_, root, XInternAtom(peer_, "_NET_WORKAREA", False));
    XSync(peer_, False);
  });
  display::Install(display::OpenX11());
  HWND main = Top(u"main", win::WS_OVERLAPPEDWINDOW, 100, 100, 400, 300);
  win::ShowWindow(main, win::SW_SHOWMAXIMIZED);
  const Window x = Shown("main");
  ASSERT_TRUE(x);
  const win::RECT work{0, 0, sw - 500, sh};
  SetLongs(root, "_NET_WORKAREA", "CARDINAL", {0, 0, sw - 500, sh});
  XMoveResizeWindow(peer_, x, 0, 0, static_cast<unsigned>(sw), static_cast<unsigned>(sh));
  XMoveResizeWindow(peer_, x, 0, 0, static_cast<unsigned>(sw - 500), static_cast<unsigned>(sh));
  XSync(peer_, False);
  win::RECT r{};
  EXPECT_TRUE(Pump([&] {
    win::GetWindowRect(main, &r);
    return r.left < work.left && r.right > work.right && r.right < work.right + 20 && r.top < work.top &&
           r.bottom > work.bottom && r.bottom < work.bottom + 20;
  })) << "the program has it at "
      << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
  EXPECT_TRUE(win::IsZoomed(main));
  XWindowAttributes a{};
  EXPECT_TRUE(Pump([&] {
    XGetWindowAttributes(peer_, x, &a);
    return a.x == work.left && a.y == work.top && a.width == work.right && a.height == work.bottom;
  })) << "the server shows it at "
      << a.x << "," << a.y << " " << a.width << "x" << a.height;
}

// A manager that has just taken a window, starting up, may leave a request it read while busy unanswered until its
// next event, and be busy again when asked again. The window asks again, a few times at most, when the program has
// nothing else to do; answered, the server shows it as the program has it, and it asks no more, nor once the server
// shows the size asked wherever the manager put it (the program then asks once for that place, its own request). This
// client plays the manager: it frames the window, holds the first requests, then answers them or never does.
TEST_F(X11, ARequestAManagerThatJustTookTheWindowHoldsIsAskedAgain) {
  const Window root = DefaultRootWindow(peer_);
  const struct {
    const char* what;
    int held;   // requests held before the answer; -1: never answered
    int moved;  // how far the manager's answer puts the window to the right of where it was asked
  } cases[] = {
      {"held once", 1, 0}, {"held twice", 2, 0}, {"answered at another place", 1, 30}, {"never answered", -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND h = Top(rtl::Utf8ToString(c.what).c_str(), win::WS_POPUP | win::WS_VISIBLE, 100, 100, 400, 300);
    const Window x = Shown(c.what);
    ASSERT_TRUE(x);
    const Window frame = XCreateSimpleWindow(peer_, root, 100, 100, 400, 300, 0, 0, 0);
    XSelectInput(peer_, frame, SubstructureRedirectMask);
    XReparentWindow(peer_, x, frame, 0, 0);
    XMapWindow(peer_, frame);
    XSync(peer_, False);
    rtl::ScopeExit cleanup([&] {
      XReparentWindow(peer_, x, root, 0, 0);
      XDestroyWindow(peer_, frame);
      XSync(peer_, False);
    });
    Pump([] { return false; }, 3);
    win::SetWindowPos(h, nullptr, 0, 0, 250, 180, win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    int asked = 0;
    const auto count = [&] {
      XSync(peer_, False);
      XEvent e;
      while (XCheckTypedEvent(peer_, ConfigureRequest, &e))
        asked +=
            e.xconfigurerequest.window == x && e.xconfigurerequest.width == 250 && e.xconfigurerequest.height == 180;
      return asked;
    };
    if (c.held < 0) {
      Pump([&] { return count() < 0; }, 15);  // a second or more of real time: the manager's
      EXPECT_GT(asked, 2) << "asked again only " << asked - 1 << " time(s)";
      const int before = asked;
      Pump([&] { return count() > before; }, 10);
      EXPECT_EQ(asked, before) << "still asking";
      continue;
    }
    EXPECT_TRUE(Pump([&] { return count() > c.held; })) << "asked " << asked << " time(s)";
    const int answered = asked;
    XMoveResizeWindow(peer_, frame, 100 + c.moved, 100, 250, 180);
    XResizeWindow(peer_, x, 250, 180);
    XSync(peer_, False);
    XWindowAttributes a{};
    EXPECT_TRUE(Pump([&] {
      XGetWindowAttributes(peer_, x, &a);
      win::RECT r{};
      win::GetWindowRect(h, &r);
      return a.width == 250 && a.height == 180 && r.right - r.left == 250 && r.bottom - r.top == 180;
    })) << "the server shows it at "
        << a.width << "x" << a.height;
    Pump([&] { return count() > answered + 1; }, 10);
    EXPECT_LE(asked - answered, c.moved ? 1 : 0) << "asked again after the answer";
  }
}

// Windows shown after a maximised one, and a modal dialog over its owner, are on top of it on the server too.
TEST_F(X11, WindowsShownLaterStackAboveAMaximisedOne) {
  HWND tip = Top(u"tip", win::WS_POPUP, 0, 0, 10, 10);  // hidden and topmost, made first as a hint window is
  win::SetWindowPos(tip, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  HWND second = Top(u"second", win::WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);  // made hidden, then the main one
  HWND main = Top(u"main", win::WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);
  win::ShowWindow(main, win::SW_SHOWMAXIMIZED);
  Window mainX = Shown("main");
  ASSERT_TRUE(mainX);
  // Placed while still hidden under the main window, as a form places itself before it shows.
  win::SetWindowPos(second, nullptr, 100, 100, 0, 0, win::SWP_NOZORDER | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  win::ShowWindow(second, win::SW_SHOW);
  Window secondX = Shown("second");
  ASSERT_TRUE(secondX);
  EXPECT_TRUE(Pump([&] { return TopAt(150, 150) == secondX; })) << "the second window is under the maximised one";
  EXPECT_EQ(TopAt(50, 50), mainX);

  HWND dialog = win::CreateWindowExW(win::WS_EX_DLGMODALFRAME, kClass, u"modal", win::WS_POPUP | win::WS_CAPTION, 200,
                                     200, 200, 100, second, nullptr, nullptr, nullptr);
  tops_.insert(tops_.begin(), dialog);
  win::EnableWindow(second, win::FALSE);
  win::ShowWindow(dialog, win::SW_SHOW);
  Window dialogX = Shown("modal");
  ASSERT_TRUE(dialogX);
  EXPECT_TRUE(Pump([&] { return TopAt(250, 250) == dialogX; })) << "the dialog is under its owner";
  EXPECT_EQ(win::GetActiveWindow(), dialog);

  win::EnableWindow(second, win::TRUE);
  win::DestroyWindow(dialog);
  tops_.erase(tops_.begin());
  win::SetWindowPos(main, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  EXPECT_TRUE(Pump([&] { return TopAt(150, 150) == mainX; })) << "raising the main window again covers the second";
}

// The server stacks the windows as the window list does, also after activations: a modal dialog of the maximised
// main window, activated, closed, and the main window active again, then a form made earlier shown over the main
// window, as the console's FTP window is. The list keeps hidden windows in their places (a hidden topmost hint
// above all, the closed dialog above its owner), and the server must have them there too.
TEST_F(X11, AFormShownAfterAModalDialogClosedIsOnTopOfTheMaximisedWindow) {
  HWND tip = Top(u"tip", win::WS_POPUP, 0, 0, 10, 10);  // hidden and topmost, as a hint window is
  win::SetWindowPos(tip, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  HWND main = Top(u"main", win::WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);
  win::ShowWindow(main, win::SW_SHOWMAXIMIZED);
  Window mainX = Shown("main");
  ASSERT_TRUE(mainX);
  HWND form = Top(u"form", win::WS_OVERLAPPEDWINDOW, 100, 100, 400, 300);  // made, not shown yet
  HWND dialog = win::CreateWindowExW(win::WS_EX_DLGMODALFRAME, kClass, u"dialog", win::WS_POPUP | win::WS_CAPTION, 600,
                                     500, 200, 100, main, nullptr, nullptr, nullptr);
  tops_.insert(tops_.begin(), dialog);
  win::EnableWindow(main, win::FALSE);
  win::ShowWindow(dialog, win::SW_SHOW);
  ASSERT_TRUE(Shown("dialog"));
  EXPECT_TRUE(Pump([&] { return win::GetActiveWindow() == dialog; }));
  win::EnableWindow(main, win::TRUE);
  win::ShowWindow(dialog, win::SW_HIDE);
  EXPECT_TRUE(Pump([&] { return win::GetActiveWindow() == main && !Viewable(XWindowOf("dialog")); }));
  Window focus = 0;
  int revert;
  EXPECT_TRUE(Pump([&] { return XGetInputFocus(peer_, &focus, &revert), focus == mainX; }))
      << "the keys go to " << focus << ", not to the main window";

  win::ShowWindow(form, win::SW_SHOW);
  Window formX = Shown("form");
  ASSERT_TRUE(formX);
  Top(u"later", win::WS_POPUP, 0, 0, 10, 10);  // made afterwards and hidden, as a hint window is: above the form
  EXPECT_TRUE(Pump([&] { return TopAt(150, 150) == formX; })) << "the form is under the maximised window";
  EXPECT_EQ(TopAt(50, 50), mainX);
}

// A window made hidden at its frame's size under another, then sized, as a message box lays itself out: the
// server's notice of the restack, which carries the old size, must not shrink it back.
TEST_F(X11, AStaleNoticeOfTheOldGeometryDoesNotUndoAResize) {
  display::Backend& b = display::Current();
  display::SurfaceConfig c;
  c.width = 300, c.height = 200, c.visible = true, c.title = u"under";
  const display::SurfaceId under = b.Create(c);
  c = {};
  c.width = 6, c.height = 29, c.below = under, c.title = u"box";
  const display::SurfaceId box = b.Create(c);
  c.x = 400, c.y = 300, c.width = 167, c.height = 117;
  b.Configure(box, c);
  c.visible = true;
  b.Configure(box, c);
  std::vector<display::Event> configures;
  for (int i = 0; i < 20; ++i) {
    pollfd p{b.Fd(), POLLIN, 0};
    ::poll(&p, 1, 25);
    display::Event e;
    while (b.NextEvent(e))
      if (e.kind == display::EventKind::Configure && e.surface == box) configures.push_back(e);
  }
  for (const display::Event& e : configures)
    ADD_FAILURE() << "reported as changed by the server: " << e.x << "," << e.y << " " << e.width << "x" << e.height;
  b.Destroy(box);
  b.Destroy(under);
}

// A panel publishes where it shows a window's taskbar button as the window's _NET_WM_ICON_GEOMETRY; the window
// manager reads it there. An empty rectangle, a malformed one or none at all is no button.
TEST_F(X11, TheTaskbarButtonIsReadFromTheWindowsIconGeometry) {
  HWND h = Top(u"button", win::WS_POPUP | win::WS_VISIBLE, 100, 100, 200, 120);
  Window w = Shown("button");
  ASSERT_TRUE(w);
  win::RECT r{};
  EXPECT_FALSE(win::GetTaskbarButtonGeometry(h, &r));
  const Atom geometry = XInternAtom(peer_, "_NET_WM_ICON_GEOMETRY", False);
  auto publish = [&](std::vector<long> Values) {
    XChangeProperty(peer_, w, geometry, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(Values.data()), static_cast<int>(Values.size()));
    XSync(peer_, False);
  };
  publish({640, 1040, 160, 40});
  ASSERT_TRUE(win::GetTaskbarButtonGeometry(h, &r));
  EXPECT_EQ(r, (win::RECT{640, 1040, 800, 1080}));
  for (const std::vector<long>& bad :
       {std::vector<long>{0, 0, 0, 0}, std::vector<long>{640, 1040, 160}, std::vector<long>{640, 1040, -5, 40}}) {
    publish(bad);
    EXPECT_FALSE(win::GetTaskbarButtonGeometry(h, &r)) << bad.size();
  }
  XDeleteProperty(peer_, w, geometry);
  XSync(peer_, False);
  EXPECT_FALSE(win::GetTaskbarButtonGeometry(h, &r));
}

// The desktop's pixels per inch are its Xft.dpi resource, among the resources the desktop put on the server (on the
// root window, as xrdb does) when the program connects: read as its toolkits read it, a fraction rounded; nothing
// without it, nor from a number past any resolution (any client may write the resources).
TEST_F(X11, TheDesktopsPixelsPerInchAreItsXftDpiResource) {
  const Atom resources = XInternAtom(peer_, "RESOURCE_MANAGER", False);
  const Window root = DefaultRootWindow(peer_);
  rtl::ScopeExit cleanup([&] {
    XDeleteProperty(peer_, root, resources);
    XSync(peer_, False);
  });
  const struct {
    const char* text;  // nil: no resources at all
    int ppi;
  } cases[] = {
      {"Xft.dpi:\t144\n", 144},
      {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t120.6\nXft.hinting:\t1\n", 121},
      {"*background:\tgrey\nXcursor.size:\t48\n", 0},
      {"Xft.dpi:\t4294967392\n", 0},  // 2^32 + 96: no resolution, whatever its last 32 bits say
      {"Xft.dpi:\t-4294967200\n", 0},
      {nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "none");
    if (c.text)
      XChangeProperty(peer_, root, resources, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(c.text), static_cast<int>(std::strlen(c.text)));
    else
      XDeleteProperty(peer_, root, resources);
    XSync(peer_, False);
    const std::unique_ptr<display::Backend> backend = display::OpenX11();
    ASSERT_TRUE(backend);
    EXPECT_EQ(backend->Ppi(), c.ppi);
  }
}

}  // namespace
