// The X11 back end under a real window manager (openbox), on an X server of the test's own with a 1280 x 1024
// screen: modal windows stay above the window they were opened from, a window shows its image as it first maps,
// and maximising, restoring, moving and resizing through the manager reach the windows.
#include <cstdlib>

#include "platform/win/host.h"
#include "tests/platform/display/x11/support/x11_fixture.h"

// After the platform's headers: it brings the X headers' macros.
#include "tests/platform/display/x11/support/private_server.h"

namespace {

using namespace x11test;

class UnderManager : public X11 {
 protected:
  // One server and one manager for the suite.
  static void SetUpTestSuite() {
    name_ = StartXvfb(1280, 1024, server_);
    if (name_.empty()) return;
    ::setenv("DISPLAY", name_.c_str(), 1);  // the program's own display is this one
    managed_ = StartManager(manager_);
  }
  static void TearDownTestSuite() {
    Stop(manager_);
    Stop(server_);
  }

  void SetUp() override {
    ASSERT_FALSE(name_.empty()) << "Xvfb did not start";
    ASSERT_TRUE(managed_) << "openbox did not start (tools/install-deps.sh installs it)";
    Connect(name_.c_str());
    win::SetBeepHook([this](UINT type) { beeps_.push_back(type); });
  }
  void TearDown() override {
    win::SetBeepHook(nullptr);
    X11::TearDown();
  }

  // The manager's frame around one of our windows (the child of the root that holds it).
  Window FrameOf(Window w) {
    for (;;) {
      Window root, parent, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(peer_, w, &root, &parent, &children, &n)) return 0;
      if (children) XFree(children);
      if (parent == root) return w;
      w = parent;
    }
  }

  Window Focus() {
    Window focus;
    int revert;
    XGetInputFocus(peer_, &focus, &revert);
    return focus;
  }

  // The server's pixel (0xRRGGBB) of a window, as the screen shows it.
  unsigned long ScreenPixel(int x, int y) {
    XImage* img = XGetImage(peer_, DefaultRootWindow(peer_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return ~0ul;
    unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }

  static win::RECT RectOf(HWND h) {
    win::RECT r{};
    win::GetWindowRect(h, &r);
    return r;
  }

  inline static std::string name_;
  inline static pid_t server_ = 0, manager_ = 0;
  inline static bool managed_ = false;
  std::vector<UINT> beeps_;
};

std::string Text(const win::RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// A form shown modally is owned by the application's hidden window; the manager must still keep it above the
// window it was opened from, and a click on that disabled window brings the modal one forward with a beep.
TEST_F(UnderManager, AModalWindowStaysAboveItsOwnerAfterAClickOnTheOwner) {
  HWND app = Top(u"application", win::WS_POPUP, 0, 0, 1, 1);
  HWND main = Top(u"main", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 100, 100, 600, 400);
  Window mainX = Shown("main");
  ASSERT_TRUE(mainX);
  ASSERT_TRUE(Pump([&] { return Focus() == mainX; }));
  HWND modal = win::CreateWindowExW(win::WS_EX_DLGMODALFRAME, kClass, u"modal",
                                    win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU, 300, 200, 300, 150, app, nullptr,
                                    nullptr, nullptr);
  tops_.insert(tops_.begin(), modal);
  win::EnableWindow(main, win::FALSE);
  win::ShowWindow(modal, win::SW_SHOW);
  Window modalX = Shown("modal");
  ASSERT_TRUE(modalX);
  Window transientFor = 0;
  EXPECT_TRUE(XGetTransientForHint(peer_, modalX, &transientFor));
  EXPECT_EQ(transientFor, mainX);
  EXPECT_TRUE(Pump([&] { return Focus() == modalX; })) << "the modal window has the manager's focus";

  Run("xdotool mousemove 1200 1000 click 1");  // on the desktop: the application loses the focus
  EXPECT_TRUE(Pump([&] { return win::GetActiveWindow() == nullptr; }));
  Run("xdotool mousemove 150 450 click 1");  // on the main window, beside the modal one
  EXPECT_TRUE(Pump([&] { return !beeps_.empty() && Focus() == modalX; }));
  EXPECT_EQ(win::GetActiveWindow(), modal);
  Pump([] { return false; }, 3);
  EXPECT_EQ(TopAt(450, 275), FrameOf(modalX)) << "the modal window is above the main one";
  EXPECT_EQ(Focus(), modalX);
  win::EnableWindow(main, win::TRUE);
}

// A window shown over its owner while another program's window is on the screen, modeless: the owner stays directly
// below it and both stay above the other program's window (asked to go below its own window, this manager would put
// the owner under every other window).
TEST_F(UnderManager, AnOwnedWindowKeepsItsOwnerDirectlyBelowItAboveAnotherProgram) {
  const Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 50, 50, 500, 400, 0, 0, 0);
  peerWindows_.push_back(other);
  XMapWindow(peer_, other);
  XSync(peer_, False);
  const Atom stackingAtom = XInternAtom(peer_, "_NET_CLIENT_LIST_STACKING", False);
  auto stacking = [&] {  // the managed windows, bottom first
    std::vector<Window> list;
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(peer_, DefaultRootWindow(peer_), stackingAtom, 0, 256, False, XA_WINDOW, &type, &format, &n,
                           &after, &data) == Success &&
        data)
      list.assign(reinterpret_cast<Window*>(data), reinterpret_cast<Window*>(data) + n);
    if (data) XFree(data);
    return list;
  };
  ASSERT_TRUE(Pump([&] { return stacking().size() == 1; })) << "the manager took the other program's window";
  HWND main = Top(u"main", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 200, 150, 600, 400);
  const Window mainX = Shown("main");
  ASSERT_TRUE(Pump([&] { return stacking() == std::vector<Window>{other, mainX}; }));
  tops_.insert(tops_.begin(),
               win::CreateWindowExW(0, kClass, u"owned", win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE, 300, 250,
                                    300, 150, main, nullptr, nullptr, nullptr));
  const Window ownedX = Shown("owned");
  ASSERT_TRUE(ownedX);
  Pump([] { return false; }, 5);
  EXPECT_EQ(stacking(), (std::vector<Window>{other, mainX, ownedX}));
}

// The manager maps a window when it likes: the window's image, painted as the program shows it, is there from its
// first map on, and after every expose, without waiting for the program to paint again.
TEST_F(UnderManager, AWindowShowsItsImageFromItsFirstMap) {
  HWND box = Top(u"warning", win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU, 400, 300, 300, 150);
  win::UpdateWindow(box);
  win::ShowWindow(box, win::SW_SHOW);
  Pump([] { return true; }, 1);  // what is in the queue now (its painting), then nothing until the manager shows it
  Window boxX = 0;
  for (int i = 0; i < 200 && !Viewable(boxX); ++i) {
    boxX = XWindowOf("warning");
    if (!Viewable(boxX)) ::usleep(20000);
  }
  ASSERT_TRUE(Viewable(boxX));
  // Three points of what the program painted (caption, frame, client area) are what the screen shows.
  win::RECT r = RectOf(box), client{};
  win::GetClientRect(box, &client);
  win::HDC dc = win::GetWindowDC(box);
  for (win::POINT p :
       {win::POINT{30, 10}, win::POINT{1, 1}, win::POINT{r.right - r.left - 20, r.bottom - r.top - 20}}) {
    unsigned long painted = win::GetPixel(dc, p.x, p.y);
    painted = ((painted & 0xFF) << 16) | (painted & 0xFF00) | ((painted >> 16) & 0xFF);
    unsigned long shown = ~0ul;
    for (int i = 0; i < 100 && (shown = ScreenPixel(r.left + p.x, r.top + p.y)) != painted; ++i) ::usleep(20000);
    EXPECT_EQ(shown, painted) << p.x << "," << p.y;
  }
  win::ReleaseDC(box, dc);
}

// Where the manager put one of our windows and its size, as the server has it.
win::RECT ServerRect(Display* d, Window w) {
  XWindowAttributes a{};
  XGetWindowAttributes(d, w, &a);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, x + a.width, y + a.height};
}

// Maximised, the window's frame lies beyond the work area as on the platform, and the X window is the part within
// (the place the manager gives a maximised window): it shows the image there to the first and the last pixel.
// Restored, it has its normal size again.
TEST_F(UnderManager, MaximisingAndRestoringTakeThePlaceTheManagerGives) {
  HWND h = Top(u"big", win::WS_OVERLAPPEDWINDOW, 100, 100, 1114, 695);
  win::ShowWindow(h, win::SW_SHOWMAXIMIZED);
  Window x = Shown("big");
  ASSERT_TRUE(x);
  win::RECT work{};
  win::SystemParametersInfoW(win::SPI_GETWORKAREA, 0, &work, 0);
  auto placed = [&](const win::RECT& ours, const win::RECT& server) {
    return Pump([&] { return Text(RectOf(h)) == Text(ours) && Text(ServerRect(peer_, x)) == Text(server); });
  };
  const int frame = work.left - RectOf(h).left;
  EXPECT_GT(frame, 0);
  const win::RECT beyond{work.left - frame, work.top - frame, work.right + frame, work.bottom + frame};
  EXPECT_TRUE(placed(beyond, work)) << Text(RectOf(h)) << " / " << Text(ServerRect(peer_, x));
  EXPECT_TRUE(win::IsZoomed(h));
  win::UpdateWindow(h);
  win::HDC dc = win::GetWindowDC(h);
  for (win::POINT p : {win::POINT{work.right - 1, work.bottom - 1}, win::POINT{work.left + 200, work.top},
                       win::POINT{work.left, work.top + 200}}) {
    unsigned long painted = win::GetPixel(dc, p.x - beyond.left, p.y - beyond.top);
    painted = ((painted & 0xFF) << 16) | (painted & 0xFF00) | ((painted >> 16) & 0xFF);
    EXPECT_TRUE(Pump([&] { return ScreenPixel(p.x, p.y) == painted; })) << p.x << "," << p.y;
  }
  win::ReleaseDC(h, dc);

  win::ShowWindow(h, win::SW_RESTORE);
  EXPECT_TRUE(placed({100, 100, 1214, 795}, {100, 100, 1214, 795}))
      << Text(RectOf(h)) << " / " << Text(ServerRect(peer_, x));
  EXPECT_FALSE(win::IsZoomed(h));
}

// A window that becomes translucent while shown under a compositing manager (played by the peer holding its
// selection) is made again with alpha: the manager takes the new window at the old one's place, and the old one is
// gone.
TEST_F(UnderManager, AWindowMadeTranslucentWhileShownIsManagedAgainInItsPlace) {
  const Window compositor = StartCompositor();
  HWND h = Top(u"fading", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 200, 150, 400, 300);
  const Window before = Shown("fading");
  ASSERT_TRUE(before);
  ASSERT_TRUE(Pump([&] { return FrameOf(before) != before; }));
  const win::RECT was = ServerRect(peer_, before);
  win::SetWindowLongW(h, win::GWL_EXSTYLE, win::GetWindowLongW(h, win::GWL_EXSTYLE) | win::WS_EX_LAYERED);
  win::SetLayeredWindowAttributes(h, 0, 200, win::LWA_ALPHA);
  Window after = 0;
  EXPECT_TRUE(Pump([&] {
    after = XWindowOf("fading");
    return after && after != before && Viewable(after) && FrameOf(after) != after;
  }));
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(peer_, after, &a));
  EXPECT_EQ(a.depth, 32);
  EXPECT_EQ(Text(ServerRect(peer_, after)), Text(was));
  EXPECT_EQ(Text(RectOf(h)), Text(was));
  StopCompositor(compositor);
}

// The manager moves and resizes a window (as asked by another client, a pager or a script): the window hears it as
// the platform's messages.
TEST_F(UnderManager, MovingAndResizingThroughTheManagerReachTheWindow) {
  HWND h = Top(u"moved", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 200, 200, 400, 300);
  Window x = Shown("moved");
  ASSERT_TRUE(x);
  Run("xdotool windowmove " + std::to_string(x) + " 320 280");
  EXPECT_TRUE(Pump([&] { return Text(RectOf(h)) == "320,280 400x300"; })) << Text(RectOf(h));
  EXPECT_EQ(Text(ServerRect(peer_, x)), "320,280 400x300");
  gMessages.clear();
  Run("xdotool windowsize " + std::to_string(x) + " 500 350");
  EXPECT_TRUE(Pump([&] { return Text(RectOf(h)) == "320,280 500x350"; })) << Text(RectOf(h));
  EXPECT_FALSE(Of(h, win::WM_SIZE).empty());
  win::RECT client{};
  win::GetClientRect(h, &client);
  EXPECT_EQ(win::LOWORD(static_cast<win::DWORD>(Of(h, win::WM_SIZE).back().lParam)), client.right);
}

// A window made a click-through tool window after its creation (the fade shown over a hovered caption button) is
// no window of the manager's: nothing frames it, and a click on it reaches the window below.
TEST_F(UnderManager, AWindowMadeClickThroughAfterItsCreationLetsTheClickThrough) {
  HWND main = Top(u"under", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 100, 100, 600, 400);
  ASSERT_TRUE(Shown("under"));
  HWND fade = Top(u"fade", win::WS_POPUP, 300, 250, 60, 40);
  win::SetWindowLongW(fade, win::GWL_EXSTYLE,
                      static_cast<win::LONG>(win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE | win::WS_EX_LAYERED |
                                             win::WS_EX_TRANSPARENT));
  win::SetLayeredWindowAttributes(fade, 0, 128, win::LWA_ALPHA);
  win::ShowWindow(fade, win::SW_SHOWNOACTIVATE);
  Window fadeX = Shown("fade");
  ASSERT_TRUE(fadeX);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(peer_, fadeX, &a));
  EXPECT_TRUE(a.override_redirect);
  EXPECT_EQ(FrameOf(fadeX), fadeX) << "no frame of the manager's around it";
  gMessages.clear();
  Run("xdotool mousemove 320 265 click 1");
  EXPECT_TRUE(Pump([&] { return !Of(main, win::WM_LBUTTONUP).empty(); }));
  EXPECT_TRUE(Of(fade, win::WM_LBUTTONDOWN).empty());
}

// Whether another client can take the pointer now (no grab of ours holds it).
bool OthersCanGrab(Display* d) {
  const bool ok = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                               None, CurrentTime) == GrabSuccess;
  if (ok) XUngrabPointer(d, CurrentTime);
  XSync(d, False);
  return ok;
}

// A capture taken at a button press holds the server's pointer while the button is held. However the drag ends,
// the server's grab ends with it at the latest: the button released while the program keeps the capture (a loop
// that takes only keys runs meanwhile, so no mouse message is ever handled), the capture released from code, the
// window holding it or its top-level destroyed mid-drag. Other programs then take the pointer again.
TEST_F(UnderManager, APointerGrabEndsWithTheButtonTheCaptureOrTheWindow) {
  struct Road {
    const char* name;
    std::function<void(HWND top, HWND child)> end;
    bool capturedAfter;  // the platform's capture outlives the drag (nothing released it)
  };
  const Road roads[] = {
      {"button released while a loop takes only keys", [](HWND, HWND) {}, true},
      {"capture released from code", [](HWND, HWND) { win::ReleaseCapture(); }, false},
      {"capturing child destroyed", [](HWND, HWND child) { win::DestroyWindow(child); }, false},
      {"top-level destroyed", [](HWND top, HWND) { win::DestroyWindow(top); }, false},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    HWND top = Top(u"dragged", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 200, 200, 400, 300);
    HWND child = Child(top, 1, 20, 20, 200, 100);
    ASSERT_TRUE(Shown("dragged"));
    win::RECT r = RectOf(child);
    gMessages.clear();
    Run("xdotool mousemove " + std::to_string(r.left + 50) + " " + std::to_string(r.top + 30) + " mousedown 1");
    ASSERT_TRUE(Pump([&] { return !Of(child, win::WM_LBUTTONDOWN).empty(); }));
    win::SetCapture(child);
    EXPECT_FALSE(OthersCanGrab(peer_)) << "the drag holds the pointer";
    road.end(top, child);
    // Sent without serving the windows: the release reaches the program inside the loop below.
    const std::string up =
        "xdotool mousemove " + std::to_string(r.left + 300) + " " + std::to_string(r.top + 250) + " mouseup 1";
    ASSERT_EQ(std::system(up.c_str()), 0);
    bool free = false;
    for (int i = 0; i < 100 && !(free = OthersCanGrab(peer_)); ++i) {
      win::MSG m;  // a loop of the program's own that leaves the mouse input queued
      while (win::PeekMessageW(&m, nullptr, win::WM_KEYFIRST, win::WM_KEYLAST, win::PM_REMOVE))
        win::DispatchMessageW(&m);
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 20, win::QS_ALLINPUT);
    }
    EXPECT_TRUE(free) << "another program cannot take the pointer";
    EXPECT_EQ(win::GetCapture() != nullptr, road.capturedAfter);
    win::ReleaseCapture();
    Pump([] { return false; }, 2);
    if (win::IsWindow(top)) win::DestroyWindow(top);
    tops_.clear();
  }
}

// A drag's release may reach the program while it waits for a reply of the server (the position of the pointer,
// asked while tracking a scroll thumb): the release is then read with the reply. The loop's wait must still wake
// for it, not sit in poll() until some later event; the drag would go on, the pointer grabbed, meanwhile.
TEST_F(UnderManager, AReleaseReadWithAReplyWakesTheLoop) {
  HWND top = Top(u"tracked", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 200, 200, 400, 300);
  ASSERT_TRUE(Shown("tracked"));
  win::RECT r = RectOf(top);
  gMessages.clear();
  Run("xdotool mousemove " + std::to_string(r.left + 100) + " " + std::to_string(r.top + 100) + " mousedown 1");
  ASSERT_TRUE(Pump([&] { return !Of(top, win::WM_LBUTTONDOWN).empty(); }));
  win::SetCapture(top);
  ASSERT_EQ(std::system("xdotool mouseup 1"), 0);  // queued for the program before the question below
  win::POINT p;
  win::GetCursorPos(&p);  // a round trip: its reply comes after the release
  EXPECT_NE(win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 5000, win::QS_ALLINPUT), win::WAIT_TIMEOUT)
      << "the loop was not woken for the release";
  win::MSG m;
  bool released = false;
  while (win::PeekMessageW(&m, top, win::WM_LBUTTONUP, win::WM_LBUTTONUP, win::PM_REMOVE)) released = true;
  EXPECT_TRUE(released);
  win::ReleaseCapture();
}

}  // namespace
