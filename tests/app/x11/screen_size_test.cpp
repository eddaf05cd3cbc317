// The screen set to another size while the console runs, as a projector plugged in, a laptop docked or a display
// settings tool does it: made smaller, set back, made smaller than a window, set back again; under a window manager
// with a panel and without one. After each change the program's screen is the new one and its work area the
// manager's (the screen itself without a manager), a maximised window fills it, a shown window lies inside it, fitted
// to it where it is too large and given its size back when the screen grows again, its picture is the program's, and
// a modal window still holds the main window and answers.
#include <string>

#include "console/Unit1.h"
#include "platform/display/display.h"
#include "tests/app/x11/support/desktop.h"

// X headers last: they define macros (None, True, Bool) the platform headers must not see.
#include <X11/Xlib.h>

namespace xtest {
namespace {

// Xephyr's screen as it starts, the largest it can be set to afterwards.
constexpr win::SIZE kFull{1600, 1200};
constexpr int kPanel = 40;  // the panel along the bottom while a manager runs

const auto* const kServer =
    ::testing::AddGlobalTestEnvironment(new PrivateServer(kFull.cx, kFull.cy, true, PrivateServer::Screen::Resizable));

struct Change {
  const char* name;
  win::SIZE screen;
};
const Change kChanges[] = {
    {"the screen made smaller", {1280, 1024}},
    {"the screen set back", kFull},
    {"the screen made smaller than the window", {800, 600}},
    {"the screen set back again", kFull},
};

win::SIZE SizeOf(const win::RECT& r) { return {r.right - r.left, r.bottom - r.top}; }
std::string SizeText(win::SIZE s) { return std::to_string(s.cx) + "x" + std::to_string(s.cy); }
// The screen as the program's metrics give it, and as its drawing on the screen does.
win::SIZE ProgramScreen() { return {win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)}; }
win::SIZE DeviceScreen() {
  const win::HDC dc = win::GetDC(nullptr);
  const win::SIZE s{win::GetDeviceCaps(dc, win::HORZRES), win::GetDeviceCaps(dc, win::VERTRES)};
  win::ReleaseDC(nullptr, dc);
  return s;
}

// Makes each change with the window h up and checks it afterwards, under the manager (`managed`) or without one;
// `modal`: the window holds the main window.
void Follow(Peer& peer, win::HWND h, bool managed, bool modal) {
  const bool zoomed = win::IsZoomed(h);
  const win::SIZE size = SizeOf(WindowArea(h));
  // The screen goes back to its full size however the changes end: the next test starts on it.
  struct SetBack {
    ~SetBack() { PrivateServer::Running()->SetScreenSize(kFull.cx, kFull.cy); }
  } setBack;
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PrivateServer::Running()->SetScreenSize(c.screen.cx, c.screen.cy)) << "xrandr refused the size";
    const win::RECT want{0, 0, c.screen.cx, c.screen.cy - (managed ? kPanel : 0)};
    EXPECT_TRUE(SettleUntil([&] {
      return SizeText(ProgramScreen()) == SizeText(c.screen) && TextOf(ProgramWorkArea()) == TextOf(want);
    })) << "the program's screen "
        << SizeText(ProgramScreen()) << ", its work area " << TextOf(ProgramWorkArea()) << ", the manager's "
        << TextOf(peer.WorkArea());
    EXPECT_EQ(SizeText(DeviceScreen()), SizeText(c.screen)) << "the screen's device";
    ExpectFollowing(peer, h, want, zoomed, c.screen.cx == kFull.cx && c.screen.cy == kFull.cy ? &size : nullptr, true,
                    modal);
  }
}

// The changes under the manager with its panel, then again with the manager ended; it is started again afterwards.
void FollowWithAndWithoutManager(Peer& peer, win::HWND h, bool modal) {
  {
    SCOPED_TRACE("under the manager");
    const unsigned long panel = peer.OpenPanel(kPanel);
    ASSERT_TRUE(SettleUntil([&] { return ProgramWorkArea().bottom == kFull.cy - kPanel; })) << "the panel is up";
    Follow(peer, h, true, modal);
    peer.Close(panel);
    ASSERT_TRUE(SettleUntil([&] { return ProgramWorkArea().bottom == kFull.cy; })) << "the panel is down";
  }
  PrivateServer::Running()->EndManager();
  {
    SCOPED_TRACE("without a manager");
    Follow(peer, h, false, modal);
  }
  PrivateServer::Running()->StartManager();
}

// The main window, maximised as it opens, then restored, smaller than the screen, in its lower right corner.
TEST_P(Desktop, TheMainWindowFollowsTheScreensSize) {
  const win::HWND main = console::Form1->Handle();
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(main)) && win::IsZoomed(main); }));
  {
    SCOPED_TRACE("maximised");
    FollowWithAndWithoutManager(peer, main, false);
  }
  win::ShowWindow(main, win::SW_RESTORE);
  ASSERT_TRUE(SettleUntil([&] { return !win::IsZoomed(main); }));
  constexpr win::SIZE kRestored{1100, 700};
  win::SetWindowPos(main, nullptr, kFull.cx - kRestored.cx, kFull.cy - kRestored.cy, kRestored.cx, kRestored.cy,
                    win::SWP_NOZORDER);
  ASSERT_TRUE(SettleUntil([&] { return TextOf(peer.ScreenRect(peer.WindowOf(main))) == TextOf(WindowArea(main)); }));
  {
    SCOPED_TRACE("restored, in the lower right corner");
    FollowWithAndWithoutManager(peer, main, false);
  }
}

// Each modal window a user reaches, up while the screen changes, answers afterwards.
TEST_P(Desktop, TheModalWindowsFollowTheScreensSizeAndStillAnswer) {
  WhileEachModal(peer, [&](win::HWND h) { FollowWithAndWithoutManager(peer, h, true); });
}

// The screen made smaller, its pixels asked for before the program heard of it: nothing is shown of what the server
// no longer has, rather than an area without its pixels.
TEST(ScreenSize, PixelsAskedOfAScreenMadeSmallerUnheardOfShowNothing) {
  ASSERT_TRUE(SettleUntil([] { return SizeText(ProgramScreen()) == SizeText(kFull); }));  // connected on the full one
  ASSERT_TRUE(PrivateServer::Running()->SetScreenSize(800, 600));
  win::RECT shown{0, 0, 1, 1};
  EXPECT_TRUE(display::Current().ReadScreen({0, 0, kFull.cx, kFull.cy}, &shown).empty());
  EXPECT_EQ(TextOf(shown), TextOf(win::RECT{}));
  EXPECT_TRUE(SettleUntil([] { return SizeText(ProgramScreen()) == "800x600"; }));
  EXPECT_EQ(display::Current().ReadScreen({0, 0, kFull.cx, kFull.cy}, &shown).size(), 800u * 600 * 4);
  EXPECT_EQ(TextOf(shown), "0,0 800x600");
  ASSERT_TRUE(PrivateServer::Running()->SetScreenSize(kFull.cx, kFull.cy));
  EXPECT_TRUE(SettleUntil([] { return SizeText(ProgramScreen()) == SizeText(kFull); }));
}

// Any client can send the root's notice of a new size: the screen keeps its size unless the server changed it.
TEST(ScreenSize, ANoticeAnotherClientSendsLeavesTheScreenAsItIs) {
  ASSERT_TRUE(SettleUntil([] { return SizeText(ProgramScreen()) == SizeText(kFull); }));
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XEvent e{};
  e.xconfigure.type = ConfigureNotify;
  e.xconfigure.event = e.xconfigure.window = DefaultRootWindow(d);
  e.xconfigure.width = 640, e.xconfigure.height = 480;
  XSendEvent(d, DefaultRootWindow(d), False, StructureNotifyMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  Settle();
  display::Current().PointerPosition();  // a round trip: the notice is in, and handled by the next settling
  Settle();
  EXPECT_EQ(SizeText(ProgramScreen()), SizeText(kFull));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Looks, Desktop, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace xtest
