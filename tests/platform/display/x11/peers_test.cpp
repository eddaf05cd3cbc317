// What other clients on the same X server control and the back end reads or answers: the clipboard's contents as
// another owner hands them over, a request for ours naming a window of our own, and the desktop's resources. Another
// client may be careless or hostile; the back end stays within bounds of time and memory and degrades as a desktop
// program does. Every wait is a bounded loop on a condition.
#include "platform/rtl/scopeexit.h"
#include "tests/platform/display/x11/support/x11_fixture.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using namespace x11test;

// An owner's answer to a request: the text is in the property it names.
void Answer(Display* d, const XSelectionRequestEvent& r) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.property = r.property;
  reply.xselection.time = r.time;
  XSendEvent(d, r.requestor, False, 0, &reply);
}

// Another client owning the clipboard on a thread of its own (the back end waits for its answer inside the paste):
// it hands over one property of `property` bytes, or pieces of `piece` bytes without end, incrementally. It stops
// answering once it sent `most` bytes or ran for `longest`, so that a reader without bounds ends too.
class Owner {
 public:
  Owner(std::size_t property, std::size_t piece, std::size_t most, std::chrono::seconds longest)
      : property_(property), piece_(piece), most_(most), until_(std::chrono::steady_clock::now() + longest) {
    thread_ = std::thread([this] { Run(); });
    while (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Owner() {
    stop_ = true;
    thread_.join();
  }
  std::size_t Sent() const { return sent_; }
  int Requests() const { return requests_; }
  bool Exhausted() const { return exhausted_; }  // stopped answering at its own end

 private:
  void Run() {
    Display* d = XOpenDisplay(nullptr);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), incr = XInternAtom(d, "INCR", False);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    XSync(d, False);
    ready_ = true;
    const std::string piece(piece_, 'x');
    Window requestor = 0;
    Atom into = 0, type = 0;
    auto put = [&](const std::string& bytes, int mode) {
      XChangeProperty(d, requestor, into, type, 8, mode, reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
      sent_ += bytes.size();
    };
    while (!stop_) {
      if (std::chrono::steady_clock::now() > until_ || sent_ >= most_) exhausted_ = true;
      while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionRequest && !exhausted_) {
          const XSelectionRequestEvent& r = e.xselectionrequest;
          ++requests_;
          requestor = r.requestor, into = r.property, type = r.target;
          if (piece_) {
            XSelectInput(d, requestor, PropertyChangeMask);
            long size = static_cast<long>(piece_);
            XChangeProperty(d, requestor, into, incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
          } else {
            const std::string part(std::min<std::size_t>(property_, 4 << 20), 'x');
            for (std::size_t at = 0; at < property_; at += part.size())
              put(part, at ? PropModeAppend : PropModeReplace);
          }
          Answer(d, r);
        } else if (e.type == PropertyNotify && e.xproperty.window == requestor && e.xproperty.atom == into &&
                   e.xproperty.state == PropertyDelete && piece_ && !exhausted_) {
          put(piece, PropModeReplace);  // the requestor took the last piece: the next, for ever
        }
      }
      XFlush(d);
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      ::poll(&p, 1, 20);
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
  }

  const std::size_t property_, piece_, most_;
  const std::chrono::steady_clock::time_point until_;
  std::thread thread_;
  std::atomic<bool> ready_{false}, stop_{false}, exhausted_{false};
  std::atomic<std::size_t> sent_{0};
  std::atomic<int> requests_{0};
};

// An owner that hands over more than any paste takes, in one property or in pieces without end, quickly or a byte
// at a time: the paste gives up with no text before the owner's own end, having taken a bounded amount, and asks
// for no other kind of text.
TEST_F(X11, APasteGivesUpOnAnOwnerThatHandsOverWithoutBounds) {
  constexpr std::size_t kMiB = 1 << 20;
  const struct {
    const char* name;
    std::size_t property, piece;
  } cases[] = {
      {"one property of 36 MiB", 36 * kMiB, 0},
      {"pieces of 1 MiB without end", 0, kMiB},
      {"pieces of a byte without end", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner(c.property, c.piece, 96 * kMiB, std::chrono::seconds(30));
    EXPECT_EQ(display::Current().ClipboardText(), std::nullopt);
    EXPECT_FALSE(owner.Exhausted()) << "the paste waited for the owner's own end, " << owner.Sent() << " bytes";
    EXPECT_EQ(owner.Requests(), 1);
  }
}

// An owner that answers only after the paste gave up on it: its late answer is no answer to the next paste, which
// takes the text the owner gives it then.
TEST_F(X11, AnOwnersLateAnswerIsNotTakenForTheNextOne) {
  const Atom clipboard = XInternAtom(peer_, "CLIPBOARD", False);
  const Window mine = PeerWindow(-10, -10, 1, 1);
  XSetSelectionOwner(peer_, clipboard, mine, CurrentTime);
  XSync(peer_, False);
  auto answer = [&](const XSelectionRequestEvent& r) {
    const std::string text = "Жук";
    XChangeProperty(peer_, r.requestor, r.property, r.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    Answer(peer_, r);
    XSync(peer_, False);
  };
  display::Backend& b = display::Current();
  EXPECT_EQ(b.ClipboardText(), std::nullopt);  // unanswered
  XEvent e;
  XSync(peer_, False);
  ASSERT_TRUE(XCheckTypedWindowEvent(peer_, mine, SelectionRequest, &e));
  answer(e.xselectionrequest);  // late
  std::atomic<bool> stop{false};
  std::thread owner([&] {  // answers at once from now on
    while (!stop) {
      if (XCheckTypedWindowEvent(peer_, mine, SelectionRequest, &e))
        answer(e.xselectionrequest);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  EXPECT_EQ(b.ClipboardText(), u"Жук");
  stop = true;
  owner.join();
}

// A request for our clipboard can name any window to put the text on, ours too. Text too large for one property goes
// in pieces, which needs the notices of the window's property changes: taking them in place of what our own windows
// listen for would leave a window deaf to the pointer and keys, and the root to the desktop's announcements.
TEST_F(X11, ARequestNamingOurOwnWindowLeavesWhatTheWindowListensFor) {
  Top(u"asked", win::WS_POPUP | win::WS_VISIBLE, 10, 10, 50, 50);
  const Window w = Shown("asked"), root = DefaultRootWindow(peer_);
  ASSERT_TRUE(w);
  display::Current().SetClipboardText(std::u16string(300000, u'x'));  // more than one property takes
  const Atom clipboard = XInternAtom(peer_, "CLIPBOARD", False), utf8 = XInternAtom(peer_, "UTF8_STRING", False),
             into = XInternAtom(peer_, "PEER_TEXT", False);
  const Window mine = PeerWindow(-10, -10, 1, 1);
  auto listensFor = [&](Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(peer_, window, &a);
    return a.all_event_masks;
  };
  const long windowMask = listensFor(w), rootMask = listensFor(root);
  ASSERT_TRUE(windowMask & ButtonPressMask);
  ASSERT_TRUE(rootMask & StructureNotifyMask);
  for (Window requestor : {w, root}) {
    XConvertSelection(peer_, clipboard, utf8, into, requestor, CurrentTime);
    // Answered in order: once the peer's own request is, the one naming our window was served.
    XConvertSelection(peer_, clipboard, XInternAtom(peer_, "TARGETS", False), into, mine, CurrentTime);
    XSync(peer_, False);
    XEvent e;
    ASSERT_TRUE(Pump([&] { return XCheckTypedWindowEvent(peer_, mine, SelectionNotify, &e); }));
  }
  EXPECT_EQ(listensFor(w), windowMask);
  EXPECT_EQ(listensFor(root), rootMask);
}

// Notices any client can send in the server's place (synthetic events) tell the window nothing the server did not:
// a clipboard owner told it lost the selection keeps its text while the server still names it the owner; a window
// told it went into another client's window keeps reading its place as the server gives it.
TEST_F(X11, NoticesFromAnotherClientChangeNothingTheServerDidNot) {
  display::Backend& b = display::Current();
  b.SetClipboardText(u"kept");
  const Window owner = XGetSelectionOwner(peer_, XInternAtom(peer_, "CLIPBOARD", False));
  ASSERT_NE(owner, static_cast<Window>(None));
  XEvent e{};
  e.xselectionclear.type = SelectionClear;
  e.xselectionclear.window = owner;
  e.xselectionclear.selection = XInternAtom(peer_, "CLIPBOARD", False);
  e.xselectionclear.time = CurrentTime;
  XSendEvent(peer_, owner, False, 0, &e);
  XSync(peer_, False);
  Pump([] { return false; }, 3);
  EXPECT_EQ(b.ClipboardText(), u"kept");

  HWND h = Top(u"placed", win::WS_POPUP | win::WS_VISIBLE, 100, 100, 200, 150);
  const Window w = Shown("placed");
  ASSERT_TRUE(w);
  e = {};
  e.xreparent.type = ReparentNotify;
  e.xreparent.event = e.xreparent.window = w;
  e.xreparent.parent = PeerWindow(500, 400, 50, 50);
  XSendEvent(peer_, w, False, StructureNotifyMask, &e);
  XMoveWindow(peer_, w, 10, 20);
  XSync(peer_, False);
  win::RECT r{};
  EXPECT_TRUE(Pump([&] { return win::GetWindowRect(h, &r), r.left == 10 && r.top == 20; })) << r.left << "," << r.top;
}

// A window manager that ends (or crashes) takes its check window with it but may leave the root's property naming
// it: the back end sees the end and sets the focus itself again, instead of asking a manager no one runs.
TEST_F(X11, AWindowManagerThatEndsIsNoLongerAsked) {
  const Window root = DefaultRootWindow(peer_);
  const Window check = PeerWindow(-20, -20, 1, 1);
  SetLongs(check, "_NET_SUPPORTING_WM_CHECK", "WINDOW", {static_cast<long>(check)});
  SetLongs(root, "_NET_SUPPORTING_WM_CHECK", "WINDOW", {static_cast<long>(check)});
  rtl::ScopeExit cleanup([d = peer_, root] {
    XDeleteProperty(d, root, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
    XSync(d, False);
  });
  display::Install(display::OpenX11());  // a back end that finds the manager running
  XDestroyWindow(peer_, check);
  std::erase(peerWindows_, check);
  XSync(peer_, False);
  Pump([] { return false; }, 3);
  Top(u"focused", win::WS_POPUP | win::WS_VISIBLE, 100, 100, 200, 150);
  const Window w = Shown("focused");
  ASSERT_TRUE(w);
  Window focus = 0;
  int revert;
  EXPECT_TRUE(Pump([&] { return XGetInputFocus(peer_, &focus, &revert), focus == w; })) << focus;
}

// A window manager may make a window as large as the server allows (65535 a side), and any client can tell a window
// it was given any size by a notice of its own (a synthetic ConfigureNotify), 0 x 0 too: the window takes at least a
// pixel and at most twice the screen each way, where a picture of it still fits in memory.
TEST_F(X11, AWindowTakesASizeFromOtherClientsOnlyWithinBounds) {
  HWND h = Top(u"placed", win::WS_POPUP | win::WS_VISIBLE, 100, 100, 200, 150);
  const Window w = Shown("placed");
  ASSERT_TRUE(w);
  const int sw = DisplayWidth(peer_, DefaultScreen(peer_)), sh = DisplayHeight(peer_, DefaultScreen(peer_));
  const struct {
    const char* name;
    bool notice;  // a synthetic notice, else a real resize by the other client
    int width, height;
    win::SIZE want;
  } cases[] = {
      {"a notice of 0 x 0", true, 0, 0, {1, 1}},
      {"a notice of 8000 x 8000", true, 8000, 8000, {2 * sw, 2 * sh}},
      {"a resize to 8000 x 8000", false, 8000, 8000, {2 * sw, 2 * sh}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win::SetWindowPos(h, nullptr, 100, 100, 200, 150, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    if (c.notice) {
      XEvent e{};
      e.xconfigure.type = ConfigureNotify;
      e.xconfigure.event = e.xconfigure.window = w;
      e.xconfigure.x = 10, e.xconfigure.y = 20, e.xconfigure.width = c.width, e.xconfigure.height = c.height;
      XSendEvent(peer_, w, False, StructureNotifyMask, &e);
    } else {
      XMoveResizeWindow(peer_, w, 10, 20, static_cast<unsigned>(c.width), static_cast<unsigned>(c.height));
    }
    XSync(peer_, False);
    win::RECT r{};
    EXPECT_TRUE(Pump([&] { return win::GetWindowRect(h, &r), r.left == 10 && r.top == 20; }));
    EXPECT_EQ(r.right - r.left, c.want.cx);
    EXPECT_EQ(r.bottom - r.top, c.want.cy);
  }
}

}  // namespace
