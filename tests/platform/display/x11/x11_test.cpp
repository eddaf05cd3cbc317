// The X11 back end against a real X server: presented pixels, typed keys in Latin and Cyrillic layouts, clicks on
// child windows and through cut regions, and the clipboard shared with another X client. Every wait is a bounded
// loop on a condition.
#include "tests/platform/display/x11/support/x11_fixture.h"

namespace {

using namespace x11test;

// A top-level with children painted through the stand-in, headless and under X: the same pixels.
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
    XImage* img = XGetImage(peer_, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) return false;
    differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = expected->image.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        unsigned long want = (static_cast<unsigned long>(p[2]) << 16) | (p[1] << 8) | p[0];
        if ((XGetPixel(img, x, y) & 0xFFFFFF) != want) ++differing;
      }
    XDestroyImage(img);
    return differing == 0;
  };
  EXPECT_TRUE(Pump(compare)) << differing << " pixels differ";
  // Not a blank image that matches by accident: the children's colours are there.
  const std::uint8_t* child = expected->image.data() + (static_cast<std::size_t>(45) * width + 100) * 4;
  EXPECT_EQ((child[2] << 16) | (child[1] << 8) | child[0], 0x1E3CC8);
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

  Run("xdotool mousemove 160 170 click 4 click 5");  // the wheel, away from the user and back
  EXPECT_TRUE(Pump([&] { return Of(nullptr, win::WM_MOUSEWHEEL).size() == 2; }));
  auto wheel = Of(nullptr, win::WM_MOUSEWHEEL);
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
  HWND through = Top(u"through", win::WS_POPUP | win::WS_VISIBLE, 400, 400, 200, 200,
                     win::WS_EX_LAYERED | win::WS_EX_TRANSPARENT);
  ASSERT_TRUE(Shown("through"));
  Run("xdotool mousemove 410 410 click 1");
  EXPECT_TRUE(Pump([&] { return PeerPressed(below); })) << "a click-through window lets the click pass";
  EXPECT_TRUE(Of(through, win::WM_LBUTTONDOWN).empty());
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
    while (XCheckTypedEvent(peer_, eventBase, &e))
      any |= reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify;
    return any;
  };
  EXPECT_TRUE(Pump(rang));
}

// The window kind decides the type, transient owner, state and override-redirect the window manager sees.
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
  struct Cleanup {
    Display* d;
    Window root;
    ~Cleanup() {
      XDeleteProperty(d, root, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
      XDeleteProperty(d, root, XInternAtom(d, "_NET_WORKAREA", False));
      XSync(d, False);
    }
  } cleanup{peer_, root};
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
  EXPECT_TRUE(Pump([&] { return asked(w, "_NET_WM_STATE", 1, static_cast<long>(XInternAtom(peer_, "_NET_WM_STATE_ABOVE", False))); }))
      << "staying on top is asked for";
  XMoveResizeWindow(peer_, w, 250, 260, 320, 210);
  XSync(peer_, False);
  win::RECT r{};
  EXPECT_TRUE(Pump([&] {
    win::GetWindowRect(h, &r);
    return r.left == 250 && r.top == 260 && r.right == 570 && r.bottom == 470;
  })) << r.left << "," << r.top << " " << r.right << "," << r.bottom;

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

  HWND dialog = win::CreateWindowExW(win::WS_EX_DLGMODALFRAME, kClass, u"modal", win::WS_POPUP | win::WS_CAPTION,
                                     200, 200, 200, 100, second, nullptr, nullptr, nullptr);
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

}  // namespace
