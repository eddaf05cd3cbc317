#pragma once
// The fixture of the tests against a real X server: a test window class that records its messages, top-level and
// child windows, a message pump with bounded waits, shell commands run while the windows stay served, and a
// second X client (the peer) that looks at the server's windows as another program or a window manager would.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/headless/headless.h"
#include "platform/display/x11/x11.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/clipboard.h"
#include "platform/win/winuser.h"

// X headers last: they define macros (None, True, Bool) the platform headers must not see.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11test {

using win::HWND;
using win::LPARAM;
using win::UINT;
using win::WPARAM;

struct Rec {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
inline std::vector<Rec> gMessages;
inline constexpr char16_t kClass[] = u"X11TestWnd";

// Children paint their colour and a line of text; top-levels a framed rectangle on the class's white.
inline win::LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  gMessages.push_back({h, m, wp, lp});
  if (m == win::WM_PAINT) {
    win::PAINTSTRUCT ps;
    win::HDC dc = win::BeginPaint(h, &ps);
    win::RECT r;
    win::GetClientRect(h, &r);
    int id = win::GetDlgCtrlID(h);
    win::COLORREF colours[] = {win::RGB(30, 60, 200), win::RGB(200, 40, 40), win::RGB(20, 160, 60),
                               win::RGB(240, 200, 0)};
    if (win::GetWindowLongW(h, win::GWL_STYLE) & win::WS_CHILD) {
      win::HBRUSH b = win::CreateSolidBrush(colours[id % 4]);
      win::FillRect(dc, &r, b);
      win::DeleteObject(b);
      win::TextOutW(dc, 3, 3, u"Ввод 42", 7);
    } else {
      win::Rectangle(dc, 5, 5, r.right - 5, r.bottom - 5);
    }
    win::EndPaint(h, &ps);
    return 0;
  }
  return win::DefWindowProcW(h, m, wp, lp);
}

class X11 : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) GTEST_SKIP() << "needs an X server (the test command runs this under Xvfb)";
    Connect(nullptr);
  }

  // The back end and the peer client on the server of that name (nullptr: DISPLAY's).
  void Connect(const char* name) {
    static bool registered = [] {
      win::WNDCLASSEXW wc;
      wc.lpfnWndProc = Proc;
      wc.hbrBackground = win::GetStockObject(win::WHITE_BRUSH);
      wc.hCursor = win::LoadCursorW(nullptr, win::MAKEINTRESOURCEW(win::IDC_ARROW));
      wc.lpszClassName = kClass;
      return win::RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    auto backend = display::OpenX11(name);
    ASSERT_TRUE(backend);
    display::Install(std::move(backend));
    peer_ = XOpenDisplay(name);
    ASSERT_TRUE(peer_);
    gMessages.clear();
  }

  void TearDown() override {
    for (HWND h : tops_) win::DestroyWindow(h);
    Pump([] { return false; }, 1);
    if (peer_) {
      for (Window w : peerWindows_) XDestroyWindow(peer_, w);
      XCloseDisplay(peer_);
    }
  }

  HWND Top(const char16_t* title, win::DWORD style, int x, int y, int w, int h, win::DWORD exStyle = 0) {
    HWND top = win::CreateWindowExW(exStyle, kClass, title, style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    tops_.push_back(top);
    return top;
  }
  static HWND Child(HWND parent, int id, int x, int y, int w, int h) {
    return win::CreateWindowExW(0, kClass, u"", win::WS_CHILD | win::WS_VISIBLE, x, y, w, h, parent,
                                reinterpret_cast<win::HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
  }

  // Dispatches messages until done() holds; each round waits at most 100 ms for anything to arrive.
  static bool Pump(const std::function<bool()>& done, int rounds = 100) {
    for (int i = 0; i < rounds; ++i) {
      win::MSG m;
      while (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE)) {
        win::TranslateMessage(&m);
        win::DispatchMessageW(&m);
      }
      if (done()) return true;
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 100, win::QS_ALLINPUT);
    }
    return done();
  }

  // Runs a shell command while this process keeps serving its windows; returns its standard output.
  std::string Run(const std::string& command) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string out;
    bool eof = false, exited = false;
    int status = 0;
    Pump([&] {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
      if (n == 0) eof = true;
      if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) exited = true;
      return eof && exited;
    });
    if (!exited) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "still running: " << command;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << "failed: " << command;
    }
    ::close(fds[0]);
    return out;
  }

  // The X window of a top-level, found by its title among the root's children and, under a window manager,
  // inside their frames.
  Window XWindowOf(const char* title, Window under = 0, int depth = 0) {
    Window root = DefaultRootWindow(peer_), parent, *children = nullptr, found = 0;
    unsigned n = 0;
    XQueryTree(peer_, under ? under : root, &root, &parent, &children, &n);
    Atom netName = XInternAtom(peer_, "_NET_WM_NAME", False);
    for (unsigned i = 0; i < n && !found; ++i) {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(peer_, children[i], netName, 0, 256, False, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Success &&
          data && std::string(reinterpret_cast<char*>(data), count) == title)
        found = children[i];
      if (data) XFree(data);
    }
    for (unsigned i = 0; i < n && !found && depth < 2; ++i) found = XWindowOf(title, children[i], depth + 1);
    if (children) XFree(children);
    return found;
  }

  // The topmost viewable child of the root under a screen point, as the server stacks them.
  Window TopAt(int x, int y) {
    Window root = DefaultRootWindow(peer_), parent, *children = nullptr, found = 0;
    unsigned n = 0;
    XQueryTree(peer_, root, &root, &parent, &children, &n);
    for (unsigned i = n; i-- > 0 && !found;) {
      XWindowAttributes a;
      if (XGetWindowAttributes(peer_, children[i], &a) && a.map_state == IsViewable && x >= a.x && x < a.x + a.width &&
          y >= a.y && y < a.y + a.height)
        found = children[i];
    }
    if (children) XFree(children);
    return found;
  }

  bool Viewable(Window w) {
    XWindowAttributes a;
    return w && XGetWindowAttributes(peer_, w, &a) && a.map_state == IsViewable;
  }

  // Waits until the window with this title is viewable on the server.
  Window Shown(const char* title) {
    Window w = 0;
    Pump([&] { return Viewable(w = XWindowOf(title)); });
    EXPECT_TRUE(Viewable(w)) << title;
    return w;
  }

  // A black window of the peer client that reports its button presses.
  Window PeerWindow(int x, int y, int w, int h) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = ButtonPressMask;
    a.background_pixel = BlackPixel(peer_, DefaultScreen(peer_));
    Window win =
        XCreateWindow(peer_, DefaultRootWindow(peer_), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask | CWBackPixel, &a);
    XMapWindow(peer_, win);
    XSync(peer_, False);
    peerWindows_.push_back(win);
    return win;
  }

  // A compositing manager played by the peer: it takes the screen's manager selection with a window of its own and
  // announces itself on the root, as managers do. StopCompositor ends it as a manager's exit does: its window goes.
  Window StartCompositor() {
    const Window root = DefaultRootWindow(peer_);
    const Atom selection = XInternAtom(peer_, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(peer_))).c_str(), False);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    Window owner = XCreateWindow(peer_, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect, &a);
    XSetSelectionOwner(peer_, selection, owner, CurrentTime);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = root;
    e.xclient.message_type = XInternAtom(peer_, "MANAGER", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = static_cast<long>(selection);
    e.xclient.data.l[2] = static_cast<long>(owner);
    XSendEvent(peer_, root, False, StructureNotifyMask, &e);
    XSync(peer_, False);
    peerWindows_.push_back(owner);
    return owner;
  }
  void StopCompositor(Window owner) {
    XDestroyWindow(peer_, owner);
    XSync(peer_, False);
    std::erase(peerWindows_, owner);
  }

  bool PeerPressed(Window w) {
    XSync(peer_, False);
    XEvent e;
    bool any = false;
    while (XCheckTypedWindowEvent(peer_, w, ButtonPress, &e)) any = true;
    return any;
  }

  // The names of the atoms in a window's property (a list of atoms or a single window-type atom).
  std::vector<std::string> AtomNames(Window w, const char* property) {
    std::vector<std::string> out;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(peer_, w, XInternAtom(peer_, property, False), 0, 64, False, XA_ATOM, &type, &format, &n,
                           &after, &data) == Success &&
        data && format == 32)
      for (unsigned long i = 0; i < n; ++i) {
        char* name = XGetAtomName(peer_, reinterpret_cast<Atom*>(data)[i]);
        out.push_back(name ? name : "");
        if (name) XFree(name);
      }
    if (data) XFree(data);
    return out;
  }

  void SetLongs(Window w, const char* property, const char* type, std::vector<long> values) {
    XChangeProperty(peer_, w, XInternAtom(peer_, property, False), XInternAtom(peer_, type, False), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(values.data()), static_cast<int>(values.size()));
    XSync(peer_, False);
  }

  static std::vector<Rec> Of(HWND h, UINT message) {
    std::vector<Rec> out;
    for (const Rec& r : gMessages)
      if ((!h || r.hwnd == h) && r.message == message) out.push_back(r);
    return out;
  }

  Display* peer_ = nullptr;
  std::vector<HWND> tops_;
  std::vector<Window> peerWindows_;
};

}  // namespace x11test
