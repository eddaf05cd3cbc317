#include "tests/app/x11/support/desktop.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>

#include "app/Start.h"
#include "console/RedFTP.h"
#include "console/RedaktorSMS.h"
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/ltr40.h"
#include "devices/CIRN16.h"
#include "devices/Dilok7t.h"
#include "devices/Dilok7t2.h"
#include "devices/GELTA.h"
#include "devices/Soobshcheniya.h"
#include "devices/Ustavri_VL.h"
#include "platform/forms/dialogs.h"
#include "platform/display/display.h"
#include "platform/display/headless/headless.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/image_file.h"
#include "platform/win/menu.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sSkinManager.h"

// X headers last: they define macros (None, True, Bool) the platform headers must not see.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/platform/display/x11/support/private_server.h"

namespace xtest {

namespace fs = std::filesystem;

namespace {

win::HWND gWaker = nullptr;  // a window that only receives the message ending an idle wait

// One round of the program's loop with nothing queued: its idle work (the control under the mouse hears that the
// mouse entered, a hint is timed, OnIdle runs), then the wait for a message, which ends at once: the idle work posts
// the message that ends it, after the loop found its queue empty. (A thread posting it a moment later cost a thread
// and a sleep each round, which a loaded machine stretches to a scheduler's turn or more.)
void Idle() {
  constexpr win::UINT kWake = win::WM_APP + 1;
  if (!gWaker) gWaker = forms::AllocateHWnd([](forms::TMessage&) {});
  const forms::TIdleEvent own = forms::Application->OnIdle;
  forms::Application->OnIdle = [&own](rtl::TObject* sender, bool& done) {
    if (own) own(sender, done);
    win::PostMessageW(gWaker, kWake, 0, 0);
  };
  forms::Application->HandleMessage();
  forms::Application->OnIdle = own;
  win::MSG m;
  while (win::PeekMessageW(&m, gWaker, kWake, kWake, win::PM_REMOVE)) {
  }
}

// Runs xdotool while this process keeps serving its windows (the input may start a loop of the program that only
// the rest of the input ends: a button held, a drag).
void XdoServing(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  const pid_t pid = x11test::Spawn(args, -1, false);
  ASSERT_GT(pid, 0) << "xdotool is not installed";
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    forms::Application->ProcessMessages();
    // In real time: a time-out of the program's own wait is on the virtual clock, which stands still here, so
    // waiting there for input that has all come already would never end.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool " << args[1] << " failed";
  Progress();
  Settle();
}

std::string Num(int v) { return std::to_string(v); }

}  // namespace

// ---- The private X server -------------------------------------------------------------------------------------------

namespace {

std::atomic<unsigned long> gProgress{0};  // counts the steps a test took

// Watches the test running for a hang: a loop waiting for input that was lost makes no progress (no input given, no
// wait that ended, no step taken, no failure reported), however long it runs. A test that made none for two minutes
// of the machine's time (or five of real time) is stuck, and it calls stuck from its own thread. The machine's time is real time scaled by
// the share of a core the load leaves a runnable process (the cores this process may use over the load average,
// at most 1): a loaded machine slows every step of a test, but a test that keeps taking steps is never stopped,
// however long it runs as a whole (the test program's own limit bounds that).
class Watchdog : public ::testing::EmptyTestEventListener {
 public:
  explicit Watchdog(std::function<void()> stuck) : stuck_(std::move(stuck)), thread_([this] { Watch(); }) {}
  ~Watchdog() override {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  // A hang is told within five minutes of real time however loaded the machine: well before the test program's own
  // limit ends it without a word on which test hung.
  static constexpr double kQuietSeconds = 120, kQuietRealSeconds = 300;

  void OnTestStart(const ::testing::TestInfo& test) override {
    std::lock_guard lock(mutex_);
    test_ = std::string(test.test_suite_name()) + "." + test.name();
    Progress();
    wake_.notify_all();
  }
  void OnTestPartResult(const ::testing::TestPartResult&) override { Progress(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard lock(mutex_);
    test_.clear();
    wake_.notify_all();
  }
  // The share of a core a runnable process gets now: the cores it may run on over the load of the last minute.
  static double Share() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int cores = ::sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    double load = 0;
    if (::getloadavg(&load, 1) != 1 || load <= cores) return 1;
    return cores / load;
  }
  void Watch() {
    std::unique_lock lock(mutex_);
    unsigned long seen = gProgress;
    double quiet = 0, real = 0;  // seconds without progress: of the machine's time, of real time
    while (!done_) {
      if (test_.empty()) {
        wake_.wait(lock);
        continue;
      }
      auto tick = std::chrono::steady_clock::now();
      wake_.wait_for(lock, std::chrono::seconds(1));
      const double passed = std::chrono::duration<double>(std::chrono::steady_clock::now() - tick).count();
      if (gProgress != seen || test_.empty()) {
        seen = gProgress;
        quiet = real = 0;
        continue;
      }
      quiet += passed * Share();
      real += passed;
      if (quiet >= kQuietSeconds || real >= kQuietRealSeconds) {
        std::fprintf(stderr,
                     "\n%s: no progress for %.0f s of real time (%.0f s of the machine's time, at a load of %.1f); "
                     "stuck, stopping the program\n",
                     test_.c_str(), real, quiet, LoadNow());
        stuck_();
        std::_Exit(1);
      }
    }
  }
  static double LoadNow() {
    double load = 0;
    return ::getloadavg(&load, 1) == 1 ? load : 0;
  }

  std::function<void()> stuck_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string test_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

void Progress() { ++gProgress; }

PrivateServer::PrivateServer(int width, int height, bool windowManager, Screen screen)
    : width_(width), height_(height), windowManager_(windowManager), screen_(screen) {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog([this] {
    for (const pid_t child : {manager_, nested_, server_})
      if (child > 0) ::kill(child, SIGKILL);
  }));
}

namespace {
PrivateServer* gServer = nullptr;
}  // namespace

PrivateServer* PrivateServer::Running() { return gServer; }

void PrivateServer::SetUp() {
  gServer = this;
  const std::string display = x11test::StartXvfb(width_, height_, server_);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start (tools/install-deps.sh installs it)";
  ::setenv("DISPLAY", display.c_str(), 1);
  ::unsetenv("LTR40_HEADLESS");
  if (screen_ == Screen::Resizable) {
    const std::string nested = x11test::StartXephyr(width_, height_, nested_);
    if (nested.empty()) GTEST_SKIP() << "Xephyr did not start: is it installed? (tools/install-deps.sh installs it)";
    ::setenv("DISPLAY", nested.c_str(), 1);
  }
  if (!windowManager_) return;
  ASSERT_TRUE(x11test::StartManager(manager_, false, DesktopManager()))
      << DesktopManager() << " did not take a window (tools/install-deps.sh installs it)";
}

void PrivateServer::EndManager() { x11test::Stop(manager_); }

void PrivateServer::StartManager(bool replacing) {
  const pid_t before = manager_;
  ASSERT_TRUE(x11test::StartManager(manager_, replacing, DesktopManager()))
      << DesktopManager() << " did not take a window";
  if (replacing && before > 0) ::waitpid(before, nullptr, 0);  // the old one ends once the new one has the screen
}

bool PrivateServer::SetScreenSize(int width, int height) {
  pid_t xrandr = x11test::Spawn({"xrandr", "-s", Num(width) + "x" + Num(height)});
  int status = 0;
  return xrandr > 0 && ::waitpid(xrandr, &status, 0) == xrandr && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PrivateServer::TearDown() {
  gServer = nullptr;
  display::Install(std::make_unique<display::HeadlessBackend>());  // closes the connection before the server goes
  x11test::Stop(manager_);
  x11test::Stop(nested_);
  x11test::Stop(server_);
}

// ---- Input, and the program's loop ----------------------------------------------------------------------------------

void Xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  const pid_t pid = x11test::Spawn(args, -1, false);
  ASSERT_GT(pid, 0) << "xdotool is not installed";
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool " << args[1] << " failed";
  Progress();
}

void Settle() {
  for (int i = 0, idle = 0; i < 400 && idle < 4; ++i) {
    const bool busy = win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 0, win::QS_ALLINPUT) != win::WAIT_TIMEOUT;
    forms::Application->ProcessMessages();
    idle = busy ? 0 : idle + 1;
    if (!busy) Idle();
  }
}

void Pass(int ms) {
  for (int t = 0; t < ms; t += 20) {
    rtl::clock::Advance(20);
    Settle();
  }
}

bool SettleUntil(const std::function<bool()>& done, int rounds) {
  // On a loaded machine the server and the manager can take longer than the rounds' own sleeps: the patience is
  // some seconds of real time at the least, whatever the rounds. A wait that ends well never reaches it.
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Its end is a step, whether what it waited for came or not: a test waiting in turn for things that do not come
  // ends by its own bounds.
  for (int i = 0; i < rounds || std::chrono::steady_clock::now() < patience; ++i) {
    Settle();
    if (done()) {
      Progress();
      return true;
    }
    win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 0, win::QS_ALLINPUT);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the server and the manager, in real time
    rtl::clock::Advance(10);
  }
  Settle();
  Progress();
  return done();
}

bool WhileOpen(const std::function<void()>& open, const std::function<bool()>& ready,
               const std::function<void()>& act) {
  return WhileRunning(open, {{ready, act}}) == 1;
}

int WhileRunning(const std::function<void()>& open, const std::vector<Step>& steps) {
  constexpr int kPatience = 250;  // posts, some five seconds
  std::size_t next = 0;
  int waited = 0;
  bool opening = true;
  std::atomic<bool> stop{false};
  const win::HWND helper = forms::AllocateHWnd([&](forms::TMessage& m) {
    if (m.Msg != win::WM_USER || next >= steps.size()) return;
    if (steps[next].ready()) {
      Progress();
      waited = 0;
      steps[next++].act();
    } else if (opening && ++waited == kPatience) {
      Xdo({"key", "Escape"});
    }
  });
  // Posted again and again: the first ones are taken before the input that opens the window.
  std::thread poster([&] {
    while (!stop) {
      win::PostMessageW(helper, win::WM_USER, 0, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  open();
  opening = false;
  SettleUntil([&] { return next == steps.size(); });
  stop = true;
  poster.join();
  Settle();
  forms::DeallocateHWnd(helper);
  return static_cast<int>(next);
}

void TypeStatus(const std::vector<std::string>& lines) {
  Click(Centre(console::Form10->sMemo1));
  for (const std::string& line : lines) {
    Xdo({"type", line});
    Key("Return");
  }
  Click(Centre(console::Form10->sButton1));
}

int Scaled(int length) { return forms::MulDiv(length, forms::Screen->PixelsPerInch(), 96); }

win::POINT At(forms::TControl* c, int x, int y) {
  const forms::TPoint p = c->ClientToScreen({x, y});
  return {p.x, p.y};
}
win::POINT Centre(forms::TControl* c) { return At(c, c->Width() / 2, c->Height() / 2); }

// The items of the popup menu now open, by their texts as shown (without "&" and the shortcut), and where each lies
// on the screen.
std::vector<std::pair<std::u16string, win::RECT>> OpenMenuItems() {
  std::vector<std::pair<std::u16string, win::RECT>> items;
  const win::HWND popup = win::FindWindowW(u"#32768", nullptr);
  if (!popup || !win::IsWindowVisible(popup)) return items;
  const auto menu = reinterpret_cast<win::HMENU>(win::SendMessageW(popup, win::MN_GETHMENU, 0, 0));
  for (int i = 0; i < win::GetMenuItemCount(menu); ++i) {
    char16_t text[128] = {};
    win::GetMenuStringW(menu, static_cast<win::UINT>(i), text, 128, win::MF_BYPOSITION);
    std::u16string shown;
    for (const char16_t* c = text; *c && *c != u'\t'; ++c)
      if (*c != u'&') shown += *c;
    win::RECT r{};
    win::GetMenuItemRect(nullptr, menu, static_cast<win::UINT>(i), &r);
    items.emplace_back(shown, r);
  }
  return items;
}

void MoveTo(win::POINT p) {
  Xdo({"mousemove", Num(p.x), Num(p.y)});
  Settle();
}
void Click(win::POINT p, int button) {
  MoveTo(p);
  Xdo({"click", Num(button)});
  Settle();
}
void DoubleClick(win::POINT p) {
  MoveTo(p);
  Xdo({"click", "--repeat", "2", "--delay", "80", "1"});
  Settle();
}
void Hold(win::POINT p, int ms) {
  MoveTo(p);
  XdoServing({"mousedown", "1", "sleep", std::to_string(ms / 1000.0), "mouseup", "1"});
}
void Drag(win::POINT from, win::POINT to) {
  MoveTo(from);
  const int midX = (from.x + to.x) / 2, midY = (from.y + to.y) / 2;
  XdoServing({"mousedown", "1", "sleep", "0.1", "mousemove", Num(midX), Num(midY), "sleep", "0.1", "mousemove",
              Num(to.x), Num(to.y), "sleep", "0.1", "mouseup", "1"});
}
void Key(const std::string& keys) {
  Xdo({"key", keys});
  Settle();
}
void Turn(win::POINT p, int notches) {
  MoveTo(p);
  Xdo({"click", "--repeat", std::to_string(notches < 0 ? -notches : notches), "--delay", "30",
       notches < 0 ? "4" : "5"});
  Settle();
}
win::HWND TabArrows(forms::TPageControl* pc) {
  const win::HWND arrows = pc->TabRow().arrows;
  return arrows && win::IsWindowVisible(arrows) ? arrows : nullptr;
}

bool TabShows(forms::TPageControl* pc, int index, bool whole) {
  const forms::TRect r = pc->TabRect(index);
  return r.left >= 0 && r.right > r.left && (whole ? r.right : (r.left + r.right) / 2) <= pc->TabRow().end;
}

bool ClickTab(forms::TPageControl* pc, forms::TTabSheet* page, bool whole) {
  for (int step = 0; step < pc->PageCount() && !TabShows(pc, page->TabIndex(), whole) && TabArrows(pc); ++step) {
    const win::RECT a = WindowArea(TabArrows(pc));
    Click({a.right - (a.bottom - a.top) / 2, (a.top + a.bottom) / 2});
  }
  if (!TabShows(pc, page->TabIndex(), whole)) return false;
  const forms::TRect r = pc->TabRect(page->TabIndex());
  Click(At(pc, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
  return SettleUntil([&] { return pc->ActivePage() == page; });
}

void WhileModal(forms::TCustomForm* f, const std::function<void()>& open, const std::function<void()>& inside) {
  const bool ran = WhileOpen(
      open, [f] { return f->Visible(); },
      [&] {
        inside();
        if (f->ModalResult() == forms::mrNone) f->SetModalResult(forms::mrCancel);
      });
  EXPECT_TRUE(ran) << "the window did not open";
  EXPECT_FALSE(f->Visible());
}

// ---- What the screen shows ------------------------------------------------------------------------------------------

std::uint32_t Picture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
  const std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
  return (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
}

bool Picture::Write(const std::string& path) const {
  fs::create_directories(fs::path(path).parent_path());
  win::gdi::Surface s;
  s.width = width;
  s.height = height;
  s.data = const_cast<std::uint8_t*>(bgra.data());
  s.stride = static_cast<std::ptrdiff_t>(width) * 4;
  return win::gdi::WritePngFile(path, s);
}

Picture Screen(const win::RECT& area) {
  Picture p;
  win::RECT shown{};
  p.bgra = display::Current().ReadScreen(area, &shown);
  p.width = shown.right - shown.left;
  p.height = shown.bottom - shown.top;
  return p;
}

namespace {

// The shown part of the window: a maximised window's frame lies beyond the work area, where the screen cuts it.
win::RECT ShownPart(win::HWND h) {
  win::RECT r = WindowArea(h);
  if (!win::IsZoomed(h)) return r;
  win::RECT work{};
  win::SystemParametersInfoW(win::SPI_GETWORKAREA, 0, &work, 0);
  win::IntersectRect(&r, &r, &work);
  return r;
}

}  // namespace

win::POINT CaptionButton(forms::TCustomForm* form, int code) {
  const win::RECT r = WindowArea(form->Handle());
  for (int y = r.top; y < r.top + Scaled(60); y += 2) {
    int first = -1, last = -1;
    for (int x = r.right - 1; x > r.right - Scaled(300) && x > r.left; --x) {
      const win::LRESULT hit = win::SendMessageW(form->Handle(), win::WM_NCHITTEST, 0,
                                                 win::MAKELPARAM(static_cast<win::WORD>(x), static_cast<win::WORD>(y)));
      if (hit == code) {
        if (last < 0) last = x;
        first = x;
      } else if (last >= 0) {
        break;
      }
    }
    if (last >= 0) return {(first + last) / 2, y + 4};
  }
  return {-1, -1};
}

int DifferingFromImage(win::HWND h) {
  const win::RECT window = WindowArea(h), shown = ShownPart(h);
  const Picture screen = Screen(shown);
  if (screen.width != shown.right - shown.left || screen.height != shown.bottom - shown.top) return -1;
  win::BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = screen.width;
  bi.bmiHeader.biHeight = -screen.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  win::HBITMAP bmp = win::CreateDIBSection(nullptr, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
  win::HDC mem = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(mem, bmp);
  win::HDC dc = win::GetDCEx(h, nullptr, win::DCX_WINDOW | win::DCX_CACHE | win::DCX_PARENTCLIP);
  win::BitBlt(mem, 0, 0, screen.width, screen.height, dc, shown.left - window.left, shown.top - window.top,
              win::SRCCOPY);
  win::ReleaseDC(h, dc);
  int n = 0;
  const auto* painted = static_cast<const std::uint32_t*>(bits);
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x)
      n += screen.Pixel(x, y) != (painted[static_cast<std::size_t>(y) * screen.width + x] & 0xFFFFFF);
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
  win::DeleteObject(bmp);
  return n;
}

win::RECT WindowArea(win::HWND w) {
  win::RECT r{};
  win::GetWindowRect(w, &r);
  return r;
}

win::RECT ProgramWorkArea() {
  win::RECT work{};
  win::SystemParametersInfoW(win::SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

std::string TextOf(const win::RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// ---- The window manager's view --------------------------------------------------------------------------------------

namespace {

Display* X(void* d) { return static_cast<Display*>(d); }

std::string Title(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data)
    title.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return title;
}

// The server's windows with that title: children of the root and, under a window manager, inside its frames.
void Titled(Display* d, Window under, const std::string& title, int depth, std::vector<Window>& out) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, under, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) {
    if (Title(d, children[i]) == title) out.push_back(children[i]);
    if (depth < 3) Titled(d, children[i], title, depth + 1, out);
  }
  if (children) XFree(children);
}

}  // namespace

Peer::Peer() : display_(XOpenDisplay(nullptr)) {}
Peer::~Peer() {
  if (display_) XCloseDisplay(X(display_));
}

unsigned long Peer::WindowOf(win::HWND h) {
  Display* d = X(display_);
  XSync(d, False);
  std::u16string text(512, u'\0');
  text.resize(static_cast<std::size_t>(win::GetWindowTextW(h, text.data(), 512)));
  std::vector<Window> found;
  Titled(d, DefaultRootWindow(d), rtl::StringToUtf8(text), 0, found);
  const win::RECT r = WindowArea(h);
  for (Window w : found) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.width == r.right - r.left && a.height == r.bottom - r.top) return w;
  }
  return found.empty() ? 0 : found.front();
}

std::vector<std::string> Peer::Atoms(unsigned long window, const char* property) {
  Display* d = X(display_);
  std::vector<std::string> names;
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window, XInternAtom(d, property, False), 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32)
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(d, reinterpret_cast<Atom*>(data)[i]);
      if (name) names.emplace_back(name), XFree(name);
    }
  if (data) XFree(data);
  return names;
}

bool Peer::Has(unsigned long window, const char* property, const char* atom) {
  for (const std::string& a : Atoms(window, property))
    if (a == atom) return true;
  return false;
}

unsigned long Peer::TransientFor(unsigned long window) {
  Window owner = 0;
  return XGetTransientForHint(X(display_), window, &owner) ? owner : 0;
}

bool Peer::PropertyPresent(unsigned long window, const char* property) {
  Display* d = X(display_);
  Atom type = 0;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(d, window, XInternAtom(d, property, False), 0, 1, False, AnyPropertyType, &type, &format, &count,
                     &after, &data);
  if (data) XFree(data);
  return type != 0;
}

std::vector<long> Peer::Longs(unsigned long window, const char* property) {
  Display* d = X(display_);
  std::vector<long> items;
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window, XInternAtom(d, property, False), 0, 1 << 20, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32)
    items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data) XFree(data);
  return items;
}

int Peer::WmState(unsigned long window) {
  Display* d = X(display_);
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  int state = -1;
  if (XGetWindowProperty(d, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) == Success &&
      data && count >= 1)
    state = static_cast<int>(reinterpret_cast<long*>(data)[0]);
  if (data) XFree(data);
  return state;
}

unsigned long Peer::Root() { return DefaultRootWindow(X(display_)); }

void Peer::Write(unsigned long window, const char* property, const char* type, int format,
                 const std::vector<long>& items) {
  Display* d = X(display_);
  const Atom name = XInternAtom(d, property, False);
  if (items.empty()) {
    XDeleteProperty(d, window, name);
  } else {
    std::vector<unsigned char> bytes;
    std::vector<short> shorts;
    for (long v : items) bytes.push_back(static_cast<unsigned char>(v)), shorts.push_back(static_cast<short>(v));
    const unsigned char* data = format == 8    ? bytes.data()
                                : format == 16 ? reinterpret_cast<const unsigned char*>(shorts.data())
                                               : reinterpret_cast<const unsigned char*>(items.data());
    XChangeProperty(d, window, name, XInternAtom(d, type, False), format, PropModeReplace, data,
                    static_cast<int>(items.size()));
  }
  XSync(d, False);
}

namespace {

// A request about `window` to the window manager, as a pager or panel sends it.
void AskManager(Display* d, unsigned long window, const char* type, std::initializer_list<long> data) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, type, False);
  e.xclient.format = 32;
  std::copy(data.begin(), data.end(), e.xclient.data.l);
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d, False);
}

}  // namespace

void Peer::AskState(unsigned long window, bool add, const char* state, const char* second) {
  Display* d = X(display_);
  AskManager(d, window, "_NET_WM_STATE",
             {add ? 1 : 0, static_cast<long>(XInternAtom(d, state, False)),
              second ? static_cast<long>(XInternAtom(d, second, False)) : 0, 2 /* from a pager or panel */});
}

bool Peer::Viewable(unsigned long window) {
  XWindowAttributes a;
  return XGetWindowAttributes(X(display_), window, &a) && a.map_state == IsViewable;
}

win::RECT Peer::ScreenRect(unsigned long window) {
  Display* d = X(display_);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, window, &a)) return {};
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, x + a.width, y + a.height};
}

void Peer::SetResources(const std::string& text) {
  Display* d = X(display_);
  XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "RESOURCE_MANAGER", False), XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  XSync(d, False);
}

unsigned long Peer::OpenWindow(const win::RECT& place, const std::string& title) {
  Display* d = X(display_);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), place.left, place.top,
                                       static_cast<unsigned>(place.right - place.left),
                                       static_cast<unsigned>(place.bottom - place.top), 0, 0, 0x808080);
  XSizeHints size{};
  size.flags = USPosition | USSize;
  XSetWMNormalHints(d, w, &size);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XSelectInput(d, w, ButtonPressMask);  // for Clicked
  XMapWindow(d, w);
  XSync(d, False);
  return w;
}

bool Peer::Clicked(unsigned long window) {
  Display* d = X(display_);
  XSync(d, False);
  XEvent e;
  bool any = false;
  while (XCheckTypedWindowEvent(d, window, ButtonPress, &e)) any = true;
  return any;
}

int Peer::Configured(unsigned long window) {
  Display* d = X(display_);
  XWindowAttributes a;
  if (XGetWindowAttributes(d, window, &a) && !(a.your_event_mask & StructureNotifyMask))
    XSelectInput(d, window, a.your_event_mask | StructureNotifyMask);
  XSync(d, False);
  XEvent e;
  int n = 0;
  while (XCheckTypedWindowEvent(d, window, ConfigureNotify, &e)) n += e.xconfigure.send_event ? 0 : 1;
  return n;
}

bool Peer::Grab(unsigned long window, bool pointer, bool keyboard) {
  Display* d = X(display_);
  bool ok = !pointer || XGrabPointer(d, window, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                     CurrentTime) == GrabSuccess;
  ok = ok && (!keyboard || XGrabKeyboard(d, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess);
  if (!ok) Ungrab();
  XSync(d, False);
  return ok;
}

void Peer::Ungrab() {
  Display* d = X(display_);
  XUngrabPointer(d, CurrentTime);
  XUngrabKeyboard(d, CurrentTime);
  XSync(d, False);
}

unsigned long Peer::OpenPanel(int thickness, Edge edge) {
  Display* d = X(display_);
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  const bool across = edge == Edge::Top || edge == Edge::Bottom;
  const int x = edge == Edge::Right ? sw - thickness : 0, y = edge == Edge::Bottom ? sh - thickness : 0;
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(across ? sw : thickness),
                                       static_cast<unsigned>(across ? thickness : sh), 0, 0, 0x404040);
  XSizeHints place{};  // where it asks to be: along its edge
  place.flags = USPosition | USSize;
  XSetWMNormalHints(d, w, &place);
  const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dock), 1);
  // left, right, top, bottom; then the start and end of each strip along its edge
  long strut[12] = {};
  strut[static_cast<int>(edge)] = thickness;
  strut[4 + 2 * static_cast<int>(edge) + 1] = (across ? sw : sh) - 1;
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 4);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 12);
  XMapWindow(d, w);
  XSync(d, False);
  return w;
}

void Peer::Close(unsigned long window) {
  Display* d = X(display_);
  XDestroyWindow(d, window);
  XSync(d, False);
}

win::RECT Peer::WorkArea() {
  const std::vector<long> area = Longs(DefaultRootWindow(X(display_)), "_NET_WORKAREA");
  if (area.size() < 4) return {};
  return {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[0] + area[2]),
          static_cast<int>(area[1] + area[3])};
}

void Peer::AskActive(unsigned long window) {
  AskManager(X(display_), window, "_NET_ACTIVE_WINDOW", {2 /* from a pager or panel */});
}

void Peer::AskClose(unsigned long window) {
  AskManager(X(display_), window, "_NET_CLOSE_WINDOW", {0, 2 /* from a pager or panel */});
}

bool Peer::Pinged(unsigned long window) {
  Display* d = X(display_);
  const Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  XGetWindowAttributes(d, root, &a);
  XSelectInput(d, root, a.your_event_mask | SubstructureNotifyMask);  // where the answer goes
  constexpr long kTime = 4242;
  XEvent ping{};
  ping.xclient.type = ClientMessage;
  ping.xclient.window = window;
  ping.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ping.xclient.format = 32;
  ping.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "_NET_WM_PING", False));
  ping.xclient.data.l[1] = kTime;
  ping.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(d, window, False, NoEventMask, &ping);
  XSync(d, False);
  bool answered = false;
  for (int i = 0; i < 300 && !answered; ++i) {
    Settle();  // the program answers from its loop
    XSync(d, False);
    XEvent e;
    while (XCheckTypedWindowEvent(d, root, ClientMessage, &e))
      answered = answered || (e.xclient.message_type == ping.xclient.message_type && e.xclient.data.l[1] == kTime &&
                              e.xclient.data.l[2] == static_cast<long>(window));
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XSelectInput(d, root, a.your_event_mask);
  return answered;
}

std::vector<unsigned long> Peer::Stacking() {
  const std::vector<long> list = Longs(DefaultRootWindow(X(display_)), "_NET_CLIENT_LIST_STACKING");
  return {list.begin(), list.end()};
}

unsigned long Peer::Active() {
  const std::vector<long> active = Longs(DefaultRootWindow(X(display_)), "_NET_ACTIVE_WINDOW");
  return active.empty() ? 0 : static_cast<unsigned long>(active[0]);
}

unsigned long Peer::Focus() {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(X(display_), &focus, &revert);
  return focus == PointerRoot || focus == DefaultRootWindow(X(display_)) ? 0 : focus;
}

void Peer::LockGroup(int group) {
  XkbLockGroup(X(display_), XkbUseCoreKbd, static_cast<unsigned>(group));
  XSync(X(display_), False);
}

void Peer::FocusFollowsPointer() {
  XSetInputFocus(X(display_), PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(X(display_), False);
}

unsigned long Peer::TopAt(win::POINT p) {
  Display* d = X(display_);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, DefaultRootWindow(d), DefaultRootWindow(d), p.x, p.y, &x, &y, &child);
  return child;
}

// ---- The console ----------------------------------------------------------------------------------------------------

std::string NameOf(Look look) { return look == Look::Opus ? "Opus" : "Standard"; }

std::string OpusFolder() { return LTR_SKINS_DIR; }

int DesktopDensity(int Default) {
  const char* given = std::getenv("LTR_DESKTOP_PPI");
  const int ppi = given ? std::atoi(given) : 0;
  return ppi >= 96 && ppi <= 288 ? ppi : Default;
}

std::string DesktopManager() {
  const char* given = std::getenv("LTR_DESKTOP_MANAGER");
  return given && *given ? given : "openbox";
}

win::SIZE DesktopScreen(win::SIZE Default) {
  const char* given = std::getenv("LTR_DESKTOP_SCREEN");
  int w = 0, h = 0;
  if (given && std::sscanf(given, "%dx%d", &w, &h) == 2 && w >= 640 && h >= 480) return {w, h};
  return Default;
}

namespace {
// The program finds its skin itself, in the user's data folder: the build's Opus, or nothing.
std::function<void(const std::string&)> SkinOf(Look look) {
  return [look](const std::string& folder) {
    if (look == Look::Opus) fs::create_directory_symlink(OpusFolder() + "Opus", folder + "Opus");
  };
}
}  // namespace

void Console::Start(Look look, std::vector<std::string> ports) { StartWithSkins(SkinOf(look), std::move(ports)); }

void Console::StartShowing(Look look) { Begin(SkinOf(look), {}); }

void Console::StartWithSkins(const std::function<void(const std::string& Folder)>& place,
                             std::vector<std::string> ports) {
  Begin(place, std::move(ports));
  Settle();
}

void Console::Begin(const std::function<void(const std::string& Folder)>& place, std::vector<std::string> ports) {
  data_ = (fs::temp_directory_path() / ("ltr40-desktop-" + std::to_string(::getpid()))).string();
  fs::remove_all(data_);
  fs::create_directories(fs::path(data_) / "ltr40/skins");
  place((fs::path(data_) / "ltr40/skins").string() + "/");
  ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetVirtualLocalTime(rtl::EncodeDate(2024, 3, 7) + rtl::EncodeTime(10, 14, 0, 0));
  tools::UsePorts(ports.empty() ? std::vector<std::string>{peer_.SlavePath()} : ports);
  // A test that ended the program (its main window closed) left the application terminated.
  forms::Application->ResetTerminated();
  app::Initialize();
  app::CreateForms();
  console::Form1->Show();
}

void Console::Stop() {
  if (gWaker) forms::DeallocateHWnd(gWaker);
  gWaker = nullptr;
  app::Finish();
  rtl::clock::UseVirtualTime(false);
  ::unsetenv("XDG_DATA_HOME");
  fs::remove_all(data_);
}

void Console::SetLook(Look look) {
  skin::TsSkinManager* m = console::Form1->sSkinManager1;
  if (look == Look::Standard) {
    m->SetActive(false);
  } else if (!m->IsActive()) {
    m->SetSkinDirectory(rtl::Utf8ToString(OpusFolder()));
    m->SetSkinName(u"Opus");
    m->SetActive(true);
  }
  Settle();
}

bool Console::Skinned() const { return console::Form1->sSkinManager1->IsActive(); }

// ---- Windows on a changing desktop ------------------------------------------------------------------------------------

void ExpectFollowing(Peer& peer, win::HWND h, const win::RECT& work, bool zoomed, const win::SIZE* size, bool picture,
                     bool modal) {
  const unsigned long x = peer.WindowOf(h);
  ASSERT_NE(x, 0u);
  EXPECT_EQ(win::IsZoomed(h), zoomed) << "the window keeps its state";
  if (zoomed) {
    EXPECT_TRUE(SettleUntil([&] { return TextOf(peer.ScreenRect(x)) == TextOf(work); }))
        << "the server shows it at " << TextOf(peer.ScreenRect(x)) << " on the work area " << TextOf(work);
  } else {
    EXPECT_TRUE(SettleUntil([&] { return TextOf(peer.ScreenRect(x)) == TextOf(WindowArea(h)); }))
        << "the server shows it at " << TextOf(peer.ScreenRect(x)) << ", the program at " << TextOf(WindowArea(h));
    const win::RECT r = WindowArea(h);
    EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom)
        << "the window at " << TextOf(r) << " on the work area " << TextOf(work);
    if (size) {
      EXPECT_EQ(r.right - r.left, size->cx) << "the window has its width back";
      EXPECT_EQ(r.bottom - r.top, size->cy) << "the window has its height back";
    }
  }
  int differ = -1;
  if (picture) {
    EXPECT_TRUE(SettleUntil([&] { return (differ = DifferingFromImage(h)) == 0; }, 100))
        << differ << " pixels differ from the window's picture; the program has it at " << TextOf(WindowArea(h));
  }
  if (modal) {
    EXPECT_TRUE(win::IsWindowVisible(h));
    EXPECT_FALSE(win::IsWindowEnabled(console::Form1->Handle())) << "the main window is held while the modal is up";
  }
}

std::vector<ModalWindow> ModalWindows() {
  const auto shown = [](forms::TCustomForm* f) -> win::HWND { return f && f->Visible() ? f->Handle() : nullptr; };
  const auto cancel = [](win::HWND h) {
    static_cast<forms::TCustomForm*>(forms::FindControl(h))->SetModalResult(forms::mrCancel);
  };
  std::vector<ModalWindow> windows;
  for (forms::TCustomForm* f : std::initializer_list<forms::TCustomForm*>{
           console::Form3, console::Form6, console::Form7, console::Form10, devices::Form4, devices::Form5,
           devices::Form8, devices::F_CIRN16, devices::Form9})
    windows.push_back({[f] { f->ShowModal(); }, [=] { return shown(f); }, cancel});
  windows.push_back({[] { devices::Form9->OpenDialog1->Execute(); },
                     [=] { return shown(devices::Form9->OpenDialog1->Dialog()); }, cancel});
  // The desktop's changes may leave the keyboard's focus wherever the pointer is: the user clicks the box first, or
  // else, the pointer put in a corner of the screen before the box opens (away from the console's windows while the
  // manager ends and is replaced), only points at the box and types.
  const auto box = [] { devices::pokazat_soobshchenie(u"Нет ответа от устройства"); };
  const auto boxUp = []() -> win::HWND {
    const win::HWND active = win::GetActiveWindow();
    return active && active != console::Form1->Handle() ? active : nullptr;
  };
  const auto corner = [](win::HWND h) {
    win::POINT p{4, 4};
    win::ClientToScreen(h, &p);
    return p;
  };
  windows.push_back({box, boxUp, [=](win::HWND h) {
                       Click(corner(h));
                       EXPECT_TRUE(SettleUntil([h] { return win::GetActiveWindow() == h; }))
                           << "a click does not make the box the active window";
                       Key("Escape");
                     }});
  windows.push_back(
      {[=] {
         MoveTo({win::GetSystemMetrics(win::SM_CXSCREEN) - 2, win::GetSystemMetrics(win::SM_CYSCREEN) - 2});
         box();
       },
       boxUp,
       [=](win::HWND h) {
         MoveTo(corner(h));
         Key("Escape");
       }});
  return windows;
}

void WhileEachModal(Peer& peer, const std::function<void(win::HWND)>& inside) {
  const std::vector<ModalWindow> windows = ModalWindows();
  for (const ModalWindow& w : windows) {
    SCOPED_TRACE("window " + std::to_string(&w - windows.data() + 1) + " of " + std::to_string(windows.size()));
    win::HWND h = nullptr;
    const bool ran = WhileOpen(
        w.open, [&] { return (h = w.up()) != nullptr; },
        [&] {
          SCOPED_TRACE(rtl::StringToUtf8(static_cast<forms::TCustomForm*>(forms::FindControl(h))->Caption()));
          if (SettleUntil([&] { return peer.Viewable(peer.WindowOf(h)); }))
            inside(h);
          else
            ADD_FAILURE() << "the server shows no window";
          w.answer(h);
        });
    ASSERT_TRUE(ran) << "the window did not open";
    EXPECT_TRUE(SettleUntil([&] { return !win::IsWindow(h) || !win::IsWindowVisible(h); })) << "it did not close";
    EXPECT_TRUE(win::IsWindowEnabled(console::Form1->Handle()));
  }
}

}  // namespace xtest
