// The X11 display back end.
#include "platform/display/x11/x11.h"

#include "platform/display/x11/keys.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/rtl/strings.h"

namespace display {
// Named before the X headers, which define FocusIn and FocusOut as macros.
constexpr EventKind kFocusInEvent = EventKind::FocusIn, kFocusOutEvent = EventKind::FocusOut;
}  // namespace display

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

namespace display {
namespace {

// X errors are expected (a window destroyed behind our back, a focus request on an unmapped window, a shared
// memory segment the server cannot reach); they are counted, never fatal.
std::atomic<unsigned long> gXErrors{0};
int CountError(Display*, XErrorEvent*) {
  ++gXErrors;
  return 0;
}

// The desktop's pixels per inch as its toolkits read it: the resource Xft.dpi among those the desktop put on the
// server (xrdb), as the server gave them at connection. 0 when none is set; a fraction is rounded. Any client may
// write the resources: a value no int holds (or no number) is none, rather than what its last 32 bits say.
int DesktopPpi(Display* dpy) {
  const char* resources = XResourceManagerString(dpy);
  if (!resources) return 0;
  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(resources);
  char* type = nullptr;
  XrmValue value{};
  int ppi = 0;
  if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
    const double dpi = std::strtod(value.addr, nullptr);
    if (dpi > 0 && dpi < INT_MAX) ppi = static_cast<int>(std::lround(dpi));  // NaN fails both
  }
  if (db) XrmDestroyDatabase(db);
  return ppi;
}

constexpr const char* kAtomNames[] = {"WM_PROTOCOLS",
                                      "WM_DELETE_WINDOW",
                                      "WM_STATE",
                                      "_NET_WM_PING",
                                      "_NET_WM_NAME",
                                      "UTF8_STRING",
                                      "_NET_WM_WINDOW_TYPE",
                                      "_NET_WM_WINDOW_TYPE_NORMAL",
                                      "_NET_WM_WINDOW_TYPE_DIALOG",
                                      "_NET_WM_WINDOW_TYPE_UTILITY",
                                      "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                                      "_NET_WM_WINDOW_TYPE_TOOLTIP",
                                      "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                                      "_NET_WM_STATE",
                                      "_NET_WM_STATE_ABOVE",
                                      "_NET_WM_STATE_MODAL",
                                      "_NET_WM_STATE_SKIP_TASKBAR",
                                      "_NET_WM_STATE_SKIP_PAGER",
                                      "_NET_WM_STATE_MAXIMIZED_VERT",
                                      "_NET_WM_STATE_MAXIMIZED_HORZ",
                                      "_NET_ACTIVE_WINDOW",
                                      "_NET_WORKAREA",
                                      "_NET_CURRENT_DESKTOP",
                                      "_NET_SUPPORTING_WM_CHECK",
                                      "_NET_WM_PID",
                                      "_MOTIF_WM_HINTS",
                                      "CLIPBOARD",
                                      "TARGETS",
                                      "INCR",
                                      "TEXT",
                                      "LTR40_SELECTION",
                                      "_NET_WM_ICON_GEOMETRY",
                                      "_NET_WM_ICON",
                                      "MANAGER"};
enum AtomId {
  kWmProtocols,
  kWmDeleteWindow,
  kWmState,
  kNetWmPing,
  kNetWmName,
  kUtf8String,
  kNetWmWindowType,
  kTypeNormal,
  kTypeDialog,
  kTypeUtility,
  kTypePopupMenu,
  kTypeTooltip,
  kTypeNotification,
  kNetWmState,
  kStateAbove,
  kStateModal,
  kStateSkipTaskbar,
  kStateSkipPager,
  kStateMaxVert,
  kStateMaxHorz,
  kNetActiveWindow,
  kNetWorkarea,
  kNetCurrentDesktop,
  kNetSupportingWmCheck,
  kNetWmPid,
  kMotifWmHints,
  kClipboard,
  kTargets,
  kIncr,
  kText,
  kSelectionProperty,
  kNetWmIconGeometry,
  kNetWmIcon,
  kManager,
  kAtomCount
};

constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                            StructureNotifyMask | PropertyChangeMask;
constexpr auto kPeerTimeout = std::chrono::seconds(2);  // for a clipboard owner that never answers
constexpr std::size_t kChunk = 256 * 1024;              // clipboard bytes per property write
// A paste takes at most this much text, and waits for it this long in all: an owner handing over pieces without end
// (or a property larger than any text pasted) would otherwise hold the program and its memory for as long as it
// likes. Past either bound the paste gives up with no text.
constexpr std::size_t kPasteLimit = 32 << 20;
constexpr auto kPasteTimeout = std::chrono::seconds(8);
// A request a manager that has just taken a window leaves unanswered is asked again this many times at most, each at
// least this long after the last (real time: the manager's), so that a manager still busy the first time is asked
// again once it may not be.
constexpr int kAsksAgain = 3;
constexpr auto kAskAgainAfter = std::chrono::milliseconds(100);

bool OverrideRedirect(WindowType t) { return t == WindowType::Menu || t == WindowType::Tooltip; }

unsigned ModifiersOf(unsigned state) {
  return ((state & ShiftMask) ? kShift : 0u) | ((state & ControlMask) ? kControl : 0u) |
         ((state & Mod1Mask) ? kAlt : 0u);
}

// Clipboard text travels with LF line ends on X and CR LF inside the platform.
std::string ToX(const std::u16string& text) {
  std::u16string lf;
  lf.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) lf += text[i];
  return rtl::StringToUtf8(lf);
}
std::u16string FromX(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
    out += text[i];
  }
  return out;
}

class X11Backend final : public Backend {
 public:
  explicit X11Backend(Display* dpy);
  ~X11Backend() override;

  SurfaceId Create(const SurfaceConfig& config) override;
  void Destroy(SurfaceId id) override;
  void Configure(SurfaceId id, const SurfaceConfig& config) override;
  std::unique_ptr<SharedImage> NewSharedImage(int width, int height) override;
  void PrepareSharedImage(int width, int height, std::uint32_t fill) override;
  void Present(SurfaceId id, const ImageView& image, const std::vector<win::RECT>& damage) override;
  void SetShape(SurfaceId id, const std::vector<win::RECT>* bounding, const std::vector<win::RECT>* input) override;
  bool GrabPointer(SurfaceId id) override;
  bool HoldPointer(SurfaceId id) override;
  bool MenusHoldPointer() override;
  bool GrabKeyboard(SurfaceId id) override;
  void SetCursorShape(int cursorId) override;
  void DefineCursor(int cursorId, const CursorImage& image) override;
  void WarpPointer(int x, int y) override;
  win::POINT PointerPosition() override;
  win::POINT ReportedPointerPosition() override;
  void Bell() override;
  win::SIZE ScreenSize() const override;
  win::RECT WorkArea() const override;
  int Ppi() const override { return ppi_; }
  void Activate(SurfaceId id) override;
  SurfaceId Focused() override;
  std::optional<std::u16string> ClipboardText() override;
  void SetClipboardText(std::optional<std::u16string> text) override;
  bool CompositionEnabled() const override;
  std::vector<std::uint8_t> ReadScreen(const win::RECT& area, win::RECT* shown) override;
  void Beneath(SurfaceId id, const win::RECT& area, std::uint8_t* out, int stride) override;
  std::size_t HeldBytes(SurfaceId id) override;
  std::optional<Placement> Placed(SurfaceId id) override;
  void AskPlace(SurfaceId id) override;
  std::optional<win::RECT> IconGeometry(SurfaceId id) override;
  int Fd() const override { return epoll_; }
  bool NextEvent(Event& out) override;

 private:
  // A window's image in memory the server reads as a pixmap of its own: presenting composes the damaged areas from
  // it onto the window's pixmap, which takes their alpha as opaque, so the picture itself is never copied here.
  struct Shared : SharedImage {
    X11Backend* owner = nullptr;  // null once the back end is gone: the memory then only stays ours until freed
    XShmSegmentInfo shm{};
    Pixmap pixmap = 0;
    Picture picture = 0;
    int width = 0, height = 0;
    std::optional<std::uint32_t> filled;  // the pixel every pixel held as it was made ready ahead
    std::uint8_t* Pixels() override { return reinterpret_cast<std::uint8_t*>(shm.shmaddr); }
    bool Holds(std::uint32_t pixel) const override { return filled == pixel; }
    ~Shared() override;
  };
  // A segment being made ready on other threads for the next shared image of its size (see PrepareSharedImage),
  // attached already and read by the server as a pixmap; the threads hold it too, and a segment nobody takes goes
  // when all let it go (its pixmap and the attachment with LetGo).
  struct Prepared {
    int width = 0, height = 0;
    std::uint32_t fill = 0;
    XShmSegmentInfo shm{};
    Pixmap pixmap = 0;
    Picture picture = 0;
    int filling = 0;  // the parts still being filled
    std::mutex mu;
    std::condition_variable done;
    ~Prepared();
  };
  struct Surface {
    Window window = 0;
    // As the server has it: the program's configuration, its place and maximised state as the manager's latest
    // notice says where one has come since the program last changed them (see Configure).
    SurfaceConfig config;
    // The place and maximised state of the program's last configuration, changed or not.
    Placement asked;
    // The presented pixels of an image that must be converted on the way (a layered window's alpha, its key
    // colour) or that lies in our own memory; made when first needed.
    XImage* image = nullptr;
    // The pixels on the server, as the window's background: the server shows them wherever the window is
    // exposed (its first map by a window manager, a window moved off it) without waiting for us. Made with the
    // window's first picture: a window never given one holds none, here or on the server.
    Pixmap pixmap = 0;
    Picture picture = 0;  // the pixmap as a source of compositing, for shared images
    int pixmapWidth = 0, pixmapHeight = 0;
    XShmSegmentInfo shm{};
    bool translucent = false;  // made with the look for translucent windows
    bool mapped = false, iconic = false;
    bool everMapped = false;  // until it first maps no window manager has taken it: it sits on the root
    // The maximised state last asked of the window manager while its answer (the state property) is due: the
    // property's changes in between are not the manager's own doing.
    std::optional<bool> maximizeAsked;
    std::vector<win::RECT> input;                    // the input shape asked for, kept for click-through changes
    std::optional<std::vector<win::RECT>> bounding;  // the bounding shape asked for, kept for a window made again
    bool inputShaped = false;
    std::deque<win::RECT> requested;  // geometries asked of the server whose ConfigureNotify is still due
    Window parent = 0;                // a window manager's frame; 0 while the window sits on the root
    // Taken into a manager's frame and no request answered there yet; `askAgain`: the window asked for a place
    // since (last at `askedAt`), which is asked again, `asksLeft` times at most, while still unanswered when the
    // loop has nothing left to do (see AskAgainWhereHeld).
    bool newlyFramed = false, askAgain = false;
    int asksLeft = 0;
    std::chrono::steady_clock::time_point askedAt;
    std::vector<std::uint32_t> beneath;  // keepBeneath: the screen under beneathArea before the window showed there
    win::RECT beneathArea{};
  };

  Surface* Find(SurfaceId id) {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
  }
  SurfaceId IdOf(Window w) const {
    auto it = byWindow_.find(w);
    return it == byWindow_.end() ? 0 : it->second;
  }
  void Settle() const;
  void Wake() const;
  bool Attach(XShmSegmentInfo& info, std::size_t bytes);
  bool AttachSegment(XShmSegmentInfo& info);  // the server attaches a segment made here; false: it cannot
  std::pair<Pixmap, Picture> SharedPixmap(XShmSegmentInfo& shm, int width, int height);
  void LetGo(Prepared& p);
  void MakeWindow(Surface& s, SurfaceId id);
  void Remake(Surface& s, SurfaceId id);
  void MakePixmap(Surface& s, int width, int height, bool covered = false);
  static win::SIZE PixmapSize(const Surface& s);
  void FitPixmap(Surface& s);
  void FreePixmap(Surface& s);
  void MakeImage(Surface& s, int width, int height);
  void FreeImage(Surface& s);
  Shared* SharedHolding(const ImageView& image);
  void PutImage(Surface& s, int x, int y, int width, int height);
  void SetTitle(Window w, const std::u16string& title);
  void SetHints(Surface& s);
  void SetIcon(Surface& s);
  void SetType(Surface& s);
  void ChangeType(Surface& s, WindowType old);
  void SetWmState(Surface& s, const SurfaceConfig& old, bool initial);
  void ApplyBounding(Surface& s);
  void ApplyInputShape(Surface& s);
  void Show(Surface& s);
  void CaptureBeneath(Surface& s, const SurfaceConfig& old);
  static void ForgetBeneath(Surface& s);
  std::vector<std::uint32_t> ReadRoot(int left, int top, int width, int height);
  void Restack(Surface& s);
  bool Managed(const Surface& s) const { return wm_ && s.mapped && !OverrideRedirect(s.config.type); }
  static bool Focusable(const Surface& s) { return s.config.acceptsFocus && !OverrideRedirect(s.config.type); }
  bool KeptOver(const Surface& above, SurfaceId id);
  void AskGeometry(Surface& s);
  void AskAgainWhereHeld();
  bool ShownAtItsSize(const Surface& s);
  void SetAskTimer();
  void ExpectEcho(Surface& s);
  bool ApplyGrabs();
  void Translate(XEvent& ev);
  bool TranslateDesktop(XEvent& ev);
  void TranslateWindow(SurfaceId id, Surface& s, XEvent& ev);
  bool TranslateButton(const XButtonEvent& b, Event& e);
  void TranslateWindowKey(Surface& s, XKeyEvent& k);
  bool TranslateCrossing(Surface& s, const XCrossingEvent& c, Event& e);
  bool TranslateFocus(Surface& s, const XFocusChangeEvent& f, Event& e);
  void OnReparent(Surface& s, const XReparentEvent& r);
  bool TranslateProtocol(const XEvent& ev, Event& e);
  bool TranslateWindowState(Surface& s, const XPropertyEvent& p, Event& e);
  void TranslateKey(XKeyEvent& k);
  void OnConfigure(Surface& s, const XConfigureEvent& c);
  bool FocusInPending();
  bool KeysFollowPointer();
  void HoldKeysByPointer(Surface& s);
  void TellKeysByPointer(Surface& s);
  void LoseKeysByPointer(Surface& s);
  void Serve(const XSelectionRequestEvent& r);
  void ContinueTransfer(const XPropertyEvent& p);
  std::optional<std::string> ReadProperty(Window w, Atom prop, Atom* type);
  std::vector<long> ReadLongs(Window w, Atom prop, Atom type, long most) const;
  bool WaitFor(XEvent& out, const std::function<bool(const XEvent&)>& match,
               std::chrono::steady_clock::time_point end = std::chrono::steady_clock::time_point::max());
  std::optional<std::string> Convert(Atom target, bool& refused);
  void DropPropertyNotices(Atom prop);
  void ReadDesktop(win::SIZE screen);
  win::RECT WorkAreaAnnounced();
  void CheckWindowManager();
  void WatchCompositor() const;
  Cursor CursorFor(int cursorId);

  mutable std::recursive_mutex mu_;
  Display* dpy_;
  const int ppi_;  // the desktop's setting at connection
  int screen_;
  Window root_, helper_;
  // How a window is made and drawn: opaque windows take the screen's own visual, so that the server shows them as
  // they are; translucent ones the visual with alpha where the server has one (a window of another depth than the
  // root's is redirected to a picture of its own and composed onto the screen at each change, twice the work).
  struct Look {
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    GC gc = nullptr;
    XRenderPictFormat* format = nullptr;  // the windows' pictures for composing shared images; null: copied
  };
  Look looks_[2];  // opaque, translucent
  const Look& LookOf(const Surface& s) const { return looks_[s.translucent]; }
  bool shm_;
  bool shmVerified_ = false;  // an attach has succeeded: the server reaches our memory
  std::shared_ptr<Prepared> prepared_;
  // The format for composing shared images (24-bit, the fourth byte unused) onto the windows' pixmaps; null where
  // the server cannot (no shared pixmaps, no compositing extension, another byte order): images are then copied.
  XRenderPictFormat* sharedFormat_ = nullptr;
  std::set<Shared*> shared_;
  Atom atoms_[kAtomCount];
  Atom compositor_;
  // The compositing manager's selection owner as last asked (None: none runs), watched for its end; nullopt until
  // first asked. A manager announces itself on the root and its owner window goes when it ends.
  mutable std::optional<Window> compositorOwner_;
  int epoll_ = -1, wake_ = -1;
  int askTimer_ = -1;  // wakes the loop when a held request is next to be asked again
  SurfaceId next_ = 1;
  std::map<SurfaceId, Surface> surfaces_;
  std::map<Window, SurfaceId> byWindow_;
  std::deque<Event> ready_;
  std::set<unsigned> keysDown_;
  // The screen's size as the server last told it: Xlib keeps the size it had at connection, also after the screen
  // was set to another resolution.
  win::SIZE screenSize_{};
  win::RECT work_{};
  bool wm_ = false;     // a window manager runs (EWMH check window present)
  Window wmCheck_ = 0;  // its check window, watched for its end
  // Which window of ours holds the keys and how it came to; changed only by SetKeyOwner.
  struct KeyOwner {
    enum class Way {
      NotOurs,    // none of ours holds them (window is 0)
      Focus,      // the server's focus, as the last focus event said
      ByPointer,  // the server's focus follows the pointer (no manager gave it to a window: it is the root's, or
                  // PointerRoot) and the window holds the keys only while the pointer is in it; the program has not
                  // heard of it, and the window asks for the focus as one without it does
      Told,       // held by the pointer as above, and a key typed there told the program
    };
    Way way = Way::NotOurs;
    Window window = 0;
    // A window the program was told has the keys and that lost them to the pointer since: the program's activation
    // of it, in answer, asks the server for nothing (the keys would stay with it wherever the pointer goes). It
    // outlives the holders after it, until an activation looks at it.
    Window leftByPointer = 0;

    bool HeldByPointer(Window w) const { return (way == Way::ByPointer || way == Way::Told) && window == w; }
    // The holder the program knows of: one the pointer holds untold is none yet.
    Window Known() const { return way == Way::ByPointer ? 0 : window; }
  };
  KeyOwner keys_;
  void SetKeyOwner(KeyOwner::Way way, Window window, Window leftByPointer);
  bool DropKeyOwner(Window w);
  Time userTime_ = CurrentTime;  // the server's time of the last key or button event: what our requests answer
  SurfaceId pointerGrab_ = 0, keyboardGrab_ = 0, menuGrab_ = 0, pointerHold_ = 0;
  // The pointer's place as the server last told it (a pointer event, a query); unknown once another event was read
  // since, which may come after the pointer went where no event of ours tells.
  std::optional<win::POINT> pointerAt_;
  unsigned buttons_ = 0;           // the pointer buttons held (X button masks), as the last button event left them
  SurfaceId pendingActivate_ = 0;  // activation asked for while the surface was unmapped
  Window grabbedPointer_ = 0, grabbedKeyboard_ = 0;
  int cursorId_ = 0;
  std::map<int, Cursor> cursors_;
  std::map<int, CursorImage> cursorPictures_;  // program cursors, made into X cursors when first shown
  std::optional<std::u16string> clipboard_;
  bool ownsClipboard_ = false;
  struct Transfer {  // clipboard contents going to a requestor piece by piece
    Window requestor;
    Atom property, type;
    std::string bytes;
    std::size_t offset;
  };
  std::deque<Transfer> transfers_;
};

X11Backend::X11Backend(Display* dpy) : dpy_(dpy), ppi_(DesktopPpi(dpy)) {
  XSetErrorHandler(CountError);
  screen_ = DefaultScreen(dpy_);
  root_ = RootWindow(dpy_, screen_);
  XInternAtoms(dpy_, const_cast<char**>(kAtomNames), kAtomCount, False, atoms_);
  compositor_ = XInternAtom(dpy_, ("_NET_WM_CM_S" + std::to_string(screen_)).c_str(), False);
  looks_[0] = {DefaultVisual(dpy_, screen_), DefaultDepth(dpy_, screen_), DefaultColormap(dpy_, screen_)};
  XVisualInfo vi;
  if (looks_[0].depth != 32 && XMatchVisualInfo(dpy_, screen_, 32, TrueColor, &vi))
    looks_[1] = {vi.visual, 32, XCreateColormap(dpy_, root_, vi.visual, AllocNone)};
  shm_ = XShmQueryExtension(dpy_);
  int major = 0, minor = 0, renderEvent = 0, renderError = 0;
  Bool pixmaps = False;
  const bool render = XRenderQueryExtension(dpy_, &renderEvent, &renderError);
  if (shm_ && XShmQueryVersion(dpy_, &major, &minor, &pixmaps) && pixmaps && XShmPixmapFormat(dpy_) == ZPixmap &&
      ImageByteOrder(dpy_) == LSBFirst && render)
    sharedFormat_ = XRenderFindStandardFormat(dpy_, PictStandardRGB24);
  for (Look& look : looks_) {
    if (!look.visual) {  // no visual with alpha: translucent windows are made as opaque ones
      look = looks_[0];
      break;
    }
    Pixmap p = XCreatePixmap(dpy_, root_, 1, 1, static_cast<unsigned>(look.depth));
    look.gc = XCreateGC(dpy_, p, 0, nullptr);
    XFreePixmap(dpy_, p);
    if (sharedFormat_) look.format = XRenderFindVisualFormat(dpy_, look.visual);
  }
  Bool detectable;
  XkbSetDetectableAutoRepeat(dpy_, True, &detectable);                  // held keys repeat as presses without releases
  XSelectInput(dpy_, root_, PropertyChangeMask | StructureNotifyMask);  // StructureNotify: manager announcements
  helper_ = XCreateSimpleWindow(dpy_, root_, -10, -10, 1, 1, 0, 0, 0);  // clipboard owner and requestor
  XSelectInput(dpy_, helper_, PropertyChangeMask);
  CheckWindowManager();
  screenSize_ = {DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
  work_ = WorkAreaAnnounced();
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  askTimer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  for (int fd : {ConnectionNumber(dpy_), wake_, askTimer_}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
  }
  Settle();
}

X11Backend::~X11Backend() {
  for (auto& [id, s] : surfaces_) {
    FreeImage(s);
    XDestroyWindow(dpy_, s.window);
    FreePixmap(s);
  }
  for (Shared* image : shared_) image->owner = nullptr;  // the server's side goes with the connection
  for (auto& [id, c] : cursors_) XFreeCursor(dpy_, c);
  XFreeGC(dpy_, looks_[0].gc);
  if (looks_[1].gc != looks_[0].gc) XFreeGC(dpy_, looks_[1].gc);
  XCloseDisplay(dpy_);
  ::close(epoll_);
  ::close(wake_);
  ::close(askTimer_);
}

// Sends what Xlib buffered and makes the descriptor readable when events already sit in Xlib's queue (a round
// trip reads them from the socket, where poll() would no longer see them). Every call that waits for a reply ends
// with it: an event read on the way (a button's release during a drag) would otherwise wait in Xlib's queue, unseen,
// until some later event woke the loop.
void X11Backend::Settle() const {
  XFlush(dpy_);
  if (!ready_.empty() || XEventsQueued(dpy_, QueuedAlready) > 0) Wake();
}

void X11Backend::Wake() const {
  std::uint64_t one = 1;
  [[maybe_unused]] auto r = ::write(wake_, &one, sizeof one);
}

void X11Backend::CheckWindowManager() {
  auto checkWindow = [&](Window w) -> Window {
    const std::vector<long> v = ReadLongs(w, atoms_[kNetSupportingWmCheck], XA_WINDOW, 1);
    return v.size() == 1 ? static_cast<Window>(v[0]) : 0;
  };
  unsigned long before = gXErrors;
  Window w = checkWindow(root_);
  // A manager that ends takes its check window along but may leave the root's property: the window's end is watched
  // (before it is read, so that an end in between shows as an error) and the manager asked for no longer.
  if (w) XSelectInput(dpy_, w, StructureNotifyMask);
  wm_ = w && checkWindow(w) == w && gXErrors == before;
  wmCheck_ = wm_ ? w : 0;
}

// Takes the screen's size and reads the work area on it anew; a change of either is told to the program, whose
// windows fit themselves to the new desktop.
void X11Backend::ReadDesktop(win::SIZE screen) {
  const win::RECT before = work_;
  const win::SIZE screenBefore = screenSize_;
  screenSize_ = screen;
  work_ = WorkAreaAnnounced();
  const bool resized = screen.cx != screenBefore.cx || screen.cy != screenBefore.cy;
  if (resized) win::gdi::SetScreenSize(screen);  // what the screen's device contexts tell of it
  if (before != work_ || resized) {
    Event e;
    e.kind = EventKind::WorkArea;
    ready_.push_back(std::move(e));
  }
}

win::RECT X11Backend::WorkAreaAnnounced() {
  const int sw = screenSize_.cx, sh = screenSize_.cy;
  const win::RECT screen{0, 0, sw, sh};
  const std::vector<long> desktop = ReadLongs(root_, atoms_[kNetCurrentDesktop], XA_CARDINAL, 1024);
  const std::vector<long> areas = ReadLongs(root_, atoms_[kNetWorkarea], XA_CARDINAL, 1024);
  if (areas.size() < 4) return screen;
  // Any client may set the desktop's number, and Xlib hands a large one back negative: one that names no area of
  // the list takes the first.
  const long count = static_cast<long>(areas.size() / 4);
  const long current = desktop.empty() || desktop[0] < 0 || desktop[0] >= count ? 0 : desktop[0];
  const std::size_t i = static_cast<std::size_t>(current) * 4;
  long x = areas[i], y = areas[i + 1], w = areas[i + 2], h = areas[i + 3];
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > sw || y + h > sh) return screen;  // a bogus area keeps the screen
  // Nor is an area that leaves too little of the screen one a desktop means: windows fitted to it would shrink to
  // nothing. Less than a quarter of the screen either way keeps the screen.
  constexpr long kLeastShareOfScreen = 4;
  if (w * kLeastShareOfScreen < sw || h * kLeastShareOfScreen < sh) return screen;
  return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + h)};
}

// ---- Surfaces -----------------------------------------------------------------------------------------------------

// Attaches a new segment of the given size (info.shmaddr null when none could be had). The first attach shows
// whether the server reaches our memory at all (not on a remote display): if not, shared memory is not tried again.
namespace {

// A segment of `bytes` attached here and already marked to go once every side detaches (the server may still attach
// it); its pages made present when `populate`. False with `info` cleared when none can be had.
bool MakeSegment(XShmSegmentInfo& info, std::size_t bytes, bool populate) {
  info = {};
  info.shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  void* addr = info.shmid >= 0 ? ::shmat(info.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
  if (info.shmid >= 0) ::shmctl(info.shmid, IPC_RMID, nullptr);
  if (addr == reinterpret_cast<void*>(-1)) {
    info = {};
    return false;
  }
  info.shmaddr = static_cast<char*>(addr);
  info.readOnly = False;
#ifdef MADV_POPULATE_WRITE
  // Written whole at once (an image's first picture, or the fill of a new one): its pages are made present in one
  // call rather than one fault each. A kernel without this leaves them to the faults.
  if (populate) ::madvise(info.shmaddr, bytes, MADV_POPULATE_WRITE);
#endif
  return true;
}

}  // namespace

bool X11Backend::Attach(XShmSegmentInfo& info, std::size_t bytes) {
  return MakeSegment(info, bytes, false) && AttachSegment(info);
}

bool X11Backend::AttachSegment(XShmSegmentInfo& info) {
  unsigned long before = gXErrors;
  XShmAttach(dpy_, &info);
  if (!shmVerified_) XSync(dpy_, False);
  if (gXErrors != before) {
    ::shmdt(info.shmaddr);
    info = {};
    shm_ = false;
    return false;
  }
  shmVerified_ = true;
  return true;
}

X11Backend::Prepared::~Prepared() {
  if (shm.shmaddr) ::shmdt(shm.shmaddr);
}

// The server's pixmap over an attached segment, and its picture to compose from.
std::pair<Pixmap, Picture> X11Backend::SharedPixmap(XShmSegmentInfo& shm, int width, int height) {
  const Pixmap pixmap =
      XShmCreatePixmap(dpy_, root_, shm.shmaddr, &shm, static_cast<unsigned>(width), static_cast<unsigned>(height), 24);
  return {pixmap, XRenderCreatePicture(dpy_, pixmap, sharedFormat_, 0, nullptr)};
}

// A segment made ready and not taken: the server lets it go at once, this side once its fill ends.
void X11Backend::LetGo(Prepared& p) {
  if (p.picture) XRenderFreePicture(dpy_, p.picture);
  if (p.pixmap) XFreePixmap(dpy_, p.pixmap);
  if (p.shm.shmaddr) XShmDetach(dpy_, &p.shm);
  p.picture = 0, p.pixmap = 0;
}

void X11Backend::PrepareSharedImage(int width, int height, std::uint32_t fill) {
  std::lock_guard lk(mu_);
  if (!shm_ || !sharedFormat_ || width <= 0 || height <= 0 || width > SHRT_MAX || height > SHRT_MAX) return;
  if (prepared_ && prepared_->width == width && prepared_->height == height && prepared_->fill == fill) return;
  if (prepared_) LetGo(*std::exchange(prepared_, nullptr));
  auto p = std::make_shared<Prepared>();
  p->width = width, p->height = height, p->fill = fill;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  // Pages come with the fill's faults: made present at once they would hold the process's map of memory, and the
  // painting thread's allocations would wait for it.
  if (!MakeSegment(p->shm, pixels * 4, false)) return;
  if (!AttachSegment(p->shm)) return;
  std::tie(p->pixmap, p->picture) = SharedPixmap(p->shm, width, height);
  // The server maps a page of the segment as it first reads there, one fault at a time, which costs as much as
  // composing the whole image later: it reads a pixel of every page now, while the image is filled and painted
  // here, and the first picture is then composed from pages it holds already. A column of pixels less than a page
  // apart in each row reaches every page; what it reads goes nowhere.
  const int apart = static_cast<int>(std::max(::sysconf(_SC_PAGESIZE), 4L) / 4);
  Pixmap column = XCreatePixmap(dpy_, root_, 1, static_cast<unsigned>(height), 24);
  Picture into = XRenderCreatePicture(dpy_, column, sharedFormat_, 0, nullptr);
  for (int x = 0;; x = std::min(x + apart, width - 1)) {
    XRenderComposite(dpy_, PictOpSrc, p->picture, None, into, x, 0, 0, 0, 0, 0, 1, static_cast<unsigned>(height));
    if (x == width - 1) break;
  }
  XRenderFreePicture(dpy_, into);
  XFreePixmap(dpy_, column);
  XFlush(dpy_);
  // The fill's faults are taken by a few threads side by side, each its part of whole pages, a small image's by one.
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  const std::size_t pagePixels = static_cast<std::size_t>(apart);
  const std::size_t part = std::max((pixels / threads + pagePixels - 1) / pagePixels, std::size_t(64)) * pagePixels;
  p->filling = static_cast<int>((pixels + part - 1) / part);
  auto* first = reinterpret_cast<std::uint32_t*>(p->shm.shmaddr);
  for (std::size_t at = 0; at < pixels; at += part) {
    auto fillPart = [p, from = first + at, to = first + std::min(pixels, at + part)] {
      std::fill(from, to, p->fill);
      std::lock_guard done(p->mu);
      if (--p->filling == 0) p->done.notify_all();
    };
    try {
      std::thread(fillPart).detach();
    } catch (const std::system_error&) {
      fillPart();  // no thread to spare: this part is filled here
    }
  }
  prepared_ = std::move(p);
}

std::unique_ptr<SharedImage> X11Backend::NewSharedImage(int width, int height) {
  std::lock_guard lk(mu_);
  if (!shm_ || !sharedFormat_ || !looks_[0].format || width <= 0 || height <= 0 || width > SHRT_MAX ||
      height > SHRT_MAX)
    return nullptr;
  auto image = std::make_unique<Shared>();
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  // Memory made ready for this size is waited for; made ready for another, it is let go.
  if (const std::shared_ptr<Prepared> p = std::exchange(prepared_, nullptr);
      p && p->width == width && p->height == height) {
    std::unique_lock ready(p->mu);
    p->done.wait(ready, [&] { return p->filling == 0; });
    image->shm = std::exchange(p->shm, XShmSegmentInfo{});
    image->pixmap = std::exchange(p->pixmap, 0), image->picture = std::exchange(p->picture, 0);
    image->filled = p->fill;
  } else if (p) {
    LetGo(*p);
  }
  if (!image->shm.shmaddr) {
    if (!MakeSegment(image->shm, bytes, true) || !AttachSegment(image->shm)) return nullptr;
    std::tie(image->pixmap, image->picture) = SharedPixmap(image->shm, width, height);
  }
  image->owner = this;
  image->width = width, image->height = height;
  shared_.insert(image.get());
  return image;
}

X11Backend::Shared::~Shared() {
  if (owner) {
    std::lock_guard lk(owner->mu_);
    XRenderFreePicture(owner->dpy_, picture);
    XFreePixmap(owner->dpy_, pixmap);
    // No round trip: the server reads the segment through its own attachment, which outlives ours.
    XShmDetach(owner->dpy_, &shm);
    owner->shared_.erase(this);
  }
  ::shmdt(shm.shmaddr);
}

X11Backend::Shared* X11Backend::SharedHolding(const ImageView& image) {
  for (Shared* s : shared_) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(s->shm.shmaddr);
    if (image.pixels >= first && image.pixels < first + static_cast<std::size_t>(s->width) * s->height * 4 &&
        image.stride == s->width * 4)
      return s;
  }
  return nullptr;
}

// The window's pixmap (made when the window is first given a picture) keeps what it showed where the old and new
// sizes overlap. The rest is cleared, unless the picture about to be put there covers the pixmap whole: the server
// then writes each pixel once.
void X11Backend::MakePixmap(Surface& s, int width, int height, bool covered) {
  const Look& look = LookOf(s);
  Pixmap p = XCreatePixmap(dpy_, s.window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                           static_cast<unsigned>(look.depth));
  const int keptWidth = s.pixmap ? std::min(width, s.pixmapWidth) : 0;
  const int keptHeight = s.pixmap ? std::min(height, s.pixmapHeight) : 0;
  if (!covered) {  // the gc fills 0: beside the kept part, then below it
    if (width > keptWidth)
      XFillRectangle(dpy_, p, look.gc, keptWidth, 0, static_cast<unsigned>(width - keptWidth),
                     static_cast<unsigned>(height));
    if (height > keptHeight && keptWidth > 0)
      XFillRectangle(dpy_, p, look.gc, 0, keptHeight, static_cast<unsigned>(keptWidth),
                     static_cast<unsigned>(height - keptHeight));
  }
  if (keptWidth > 0 && keptHeight > 0)
    XCopyArea(dpy_, s.pixmap, p, look.gc, 0, 0, static_cast<unsigned>(keptWidth), static_cast<unsigned>(keptHeight), 0,
              0);
  FreePixmap(s);
  s.pixmap = p;
  s.pixmapWidth = width, s.pixmapHeight = height;
  if (look.format) s.picture = XRenderCreatePicture(dpy_, p, look.format, 0, nullptr);
  XSetWindowBackgroundPixmap(dpy_, s.window, p);
  // A window the manager made larger was painted there from the old background, repeated: that part is painted
  // again from the new one.
  if (keptWidth > 0 && width > keptWidth) XClearArea(dpy_, s.window, keptWidth, 0, 0, 0, False);
  if (keptWidth > 0 && height > keptHeight) XClearArea(dpy_, s.window, 0, keptHeight, 0, 0, False);
}

// The window's pixmap holds the program's picture whatever size the server shows the window at meanwhile: it is as
// large as the window on the server and as the program's own configuration (the size it paints at), each way. A
// manager takes a window through other sizes on its way to the one asked (the place a window it takes had as it
// mapped, then the maximised one): cut to the smaller size between, the pixmap would come back black past it, and the
// program, whose window ends at its own size, paints nothing again.
win::SIZE X11Backend::PixmapSize(const Surface& s) {
  return {std::max(s.config.width, s.asked.width), std::max(s.config.height, s.asked.height)};
}

// Makes the pixmap (once the window has one) the size PixmapSize gives.
void X11Backend::FitPixmap(Surface& s) {
  const win::SIZE size = PixmapSize(s);
  if (s.pixmap && (size.cx != s.pixmapWidth || size.cy != s.pixmapHeight)) MakePixmap(s, size.cx, size.cy);
}

void X11Backend::FreePixmap(Surface& s) {
  if (s.picture) XRenderFreePicture(dpy_, s.picture);
  if (s.pixmap) XFreePixmap(dpy_, s.pixmap);
  s.picture = 0, s.pixmap = 0;
}

void X11Backend::MakeImage(Surface& s, int width, int height) {
  FreeImage(s);
  XImage* img = nullptr;
  XShmSegmentInfo info{};
  if (shm_) {
    img = XShmCreateImage(dpy_, LookOf(s).visual, static_cast<unsigned>(LookOf(s).depth), ZPixmap, nullptr, &info,
                          static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (img && Attach(info, static_cast<std::size_t>(img->bytes_per_line) * img->height)) {
      img->data = info.shmaddr;
    } else if (img) {  // a server that cannot reach our memory (remote display): plain images
      XDestroyImage(img);
      img = nullptr;
    }
  }
  if (!img) {
    img = XCreateImage(dpy_, LookOf(s).visual, static_cast<unsigned>(LookOf(s).depth), ZPixmap, 0, nullptr,
                       static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (img) img->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(img->bytes_per_line) * height, 1));
    if (img && !img->data) {  // no memory for it: the surface shows nothing rather than fail
      XDestroyImage(img);
      img = nullptr;
    }
  }
  s.image = img;
  s.shm = info;
  if (s.shm.shmaddr) img->obdata = reinterpret_cast<char*>(&s.shm);  // the image names its segment by pointer
}

void X11Backend::FreeImage(Surface& s) {
  if (!s.image) return;
  if (s.shm.shmaddr) {
    // No round trip: the server reads the segment through its own attachment, which outlives ours.
    XShmDetach(dpy_, &s.shm);
    ::shmdt(s.shm.shmaddr);
    s.image->data = nullptr;
  }
  XDestroyImage(s.image);
  s.image = nullptr;
  s.shm = {};
}

void X11Backend::PutImage(Surface& s, int x, int y, int width, int height) {
  if (!s.image) return;
  x = std::max(x, 0), y = std::max(y, 0);  // an exposed area may reach past an image not yet resized
  width = std::min(width, s.image->width - x), height = std::min(height, s.image->height - y);
  if (width <= 0 || height <= 0) return;
  GC gc = LookOf(s).gc;
  if (s.shm.shmaddr)
    XShmPutImage(dpy_, s.pixmap, gc, s.image, x, y, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                 False);
  else
    XPutImage(dpy_, s.pixmap, gc, s.image, x, y, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XCopyArea(dpy_, s.pixmap, s.window, gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), x, y);
}

// Whether it takes the focus, how it first maps, and the program's group: all our windows are one group, led by
// the helper window, so that a manager treats them as one program (focus passing between them, stacking together).
void X11Backend::SetHints(Surface& s) {
  XWMHints hints{};
  hints.flags = InputHint | StateHint | WindowGroupHint;
  hints.input = s.config.acceptsFocus;
  hints.initial_state = s.config.minimized ? IconicState : NormalState;
  hints.window_group = helper_;
  XSetWMHints(dpy_, s.window, &hints);
}

void X11Backend::SetTitle(Window w, const std::u16string& title) {
  std::string utf8 = rtl::StringToUtf8(title);
  for (Atom prop : {XA_WM_NAME, atoms_[kNetWmName]})
    XChangeProperty(dpy_, w, prop, atoms_[kUtf8String], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

void X11Backend::SetType(Surface& s) {
  Atom type = atoms_[kTypeNormal];
  switch (s.config.type) {
    case WindowType::Dialog: type = atoms_[kTypeDialog]; break;
    case WindowType::Utility: type = atoms_[kTypeUtility]; break;
    case WindowType::Menu: type = atoms_[kTypePopupMenu]; break;
    case WindowType::Tooltip: type = atoms_[kTypeTooltip]; break;
    case WindowType::Notification: type = atoms_[kTypeNotification]; break;
    default: break;
  }
  XChangeProperty(dpy_, s.window, atoms_[kNetWmWindowType], XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
}

void X11Backend::SetIcon(Surface& s) {
  if (!s.config.icon) return (void)XDeleteProperty(dpy_, s.window, atoms_[kNetWmIcon]);
  std::vector<long> data(s.config.icon->begin(), s.config.icon->end());  // format 32 travels as longs
  XChangeProperty(dpy_, s.window, atoms_[kNetWmIcon], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// _NET_WM_STATE: written as a property before the window is managed, asked of the window manager afterwards.
void X11Backend::SetWmState(Surface& s, const SurfaceConfig& old, bool initial) {
  const SurfaceConfig& c = s.config;
  const bool skip = !c.taskbar || !c.acceptsFocus;
  if (!s.mapped || !wm_ || initial) {
    std::vector<Atom> list;
    if (c.topmost) list.push_back(atoms_[kStateAbove]);
    if (c.modal) list.push_back(atoms_[kStateModal]);
    if (skip) list.insert(list.end(), {atoms_[kStateSkipTaskbar], atoms_[kStateSkipPager]});
    if (c.maximized) list.insert(list.end(), {atoms_[kStateMaxVert], atoms_[kStateMaxHorz]});
    XChangeProperty(dpy_, s.window, atoms_[kNetWmState], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
    return;
  }
  auto ask = [&](bool on, Atom a, Atom b) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = s.window;
    e.xclient.message_type = atoms_[kNetWmState];
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    e.xclient.data.l[1] = static_cast<long>(a);
    e.xclient.data.l[2] = static_cast<long>(b);
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  };
  if (c.topmost != old.topmost) ask(c.topmost, atoms_[kStateAbove], 0);
  if (c.modal != old.modal) ask(c.modal, atoms_[kStateModal], 0);
  if (skip != (!old.taskbar || !old.acceptsFocus)) ask(skip, atoms_[kStateSkipTaskbar], atoms_[kStateSkipPager]);
  if (c.maximized != old.maximized) {
    ask(c.maximized, atoms_[kStateMaxVert], atoms_[kStateMaxHorz]);
    s.maximizeAsked = c.maximized;
  }
}

void X11Backend::ApplyBounding(Surface& s) {
  if (!s.bounding) return (void)XShapeCombineMask(dpy_, s.window, ShapeBounding, 0, 0, None, ShapeSet);
  std::vector<XRectangle> xr;
  for (const win::RECT& r : *s.bounding)
    if (r.right > r.left && r.bottom > r.top)
      xr.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                    static_cast<unsigned short>(r.right - r.left), static_cast<unsigned short>(r.bottom - r.top)});
  XShapeCombineRectangles(dpy_, s.window, ShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet,
                          Unsorted);
}

void X11Backend::ApplyInputShape(Surface& s) {
  if (s.config.clickThrough) {
    XShapeCombineRectangles(dpy_, s.window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  } else if (s.inputShaped) {
    std::vector<XRectangle> xr;
    for (const win::RECT& r : s.input)
      if (r.right > r.left && r.bottom > r.top)
        xr.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                      static_cast<unsigned short>(r.right - r.left), static_cast<unsigned short>(r.bottom - r.top)});
    XShapeCombineRectangles(dpy_, s.window, ShapeInput, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet,
                            Unsorted);
  } else {
    XShapeCombineMask(dpy_, s.window, ShapeInput, 0, 0, None, ShapeSet);
  }
}

// Whether the server is to show the surface's image with its alpha: a layered window's look where a compositing
// manager blends it (without one the window manager core blends it and presents it opaque).
bool Translucent(const SurfaceConfig& c) { return !c.keepBeneath && (c.alpha != 255 || c.perPixelAlpha || c.colorKey); }

SurfaceId X11Backend::Create(const SurfaceConfig& config) {
  std::lock_guard lk(mu_);
  SurfaceId id = next_++;
  Surface& s = surfaces_[id];
  s.config = config;
  s.config.width = std::max(config.width, 1);
  s.config.height = std::max(config.height, 1);
  s.asked = {s.config.x, s.config.y, s.config.width, s.config.height, s.config.maximized};
  s.translucent = Translucent(s.config);
  MakeWindow(s, id);
  if (s.config.below) Restack(s);  // created on top of the server's stack
  if (s.config.keepBeneath && s.config.visible) CaptureBeneath(s, s.config);
  Show(s);
  Settle();
  return id;
}

// The server's window of a surface as its configuration has it, unmapped, on top of the stack.
void X11Backend::MakeWindow(Surface& s, SurfaceId id) {
  const Look& look = LookOf(s);
  const SurfaceConfig& config = s.config;
  XSetWindowAttributes a{};
  a.colormap = look.colormap;
  a.border_pixel = 0;
  a.background_pixel = 0;  // black until the window's first picture, which becomes its background
  a.override_redirect = OverrideRedirect(config.type);
  a.event_mask = kEventMask;
  a.bit_gravity = NorthWestGravity;
  a.cursor = CursorFor(cursorId_);
  s.window = XCreateWindow(
      dpy_, root_, s.config.x, s.config.y, static_cast<unsigned>(s.config.width),
      static_cast<unsigned>(s.config.height), 0, look.depth, InputOutput, look.visual,
      CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect | CWEventMask | CWBitGravity | CWCursor, &a);
  byWindow_[s.window] = id;

  // Window-manager hints: our own position and size, no decoration, the window type and the protocols.
  XSizeHints size{};
  size.flags = USPosition | PPosition | USSize | PSize | PWinGravity;
  size.win_gravity = StaticGravity;
  XSetWMNormalHints(dpy_, s.window, &size);
  SetHints(s);
  XClassHint cls{const_cast<char*>("ltr40"), const_cast<char*>("Ltr40")};
  XSetClassHint(dpy_, s.window, &cls);
  Atom protocols[] = {atoms_[kWmDeleteWindow], atoms_[kNetWmPing]};
  XSetWMProtocols(dpy_, s.window, protocols, 2);
  long motif[5] = {2, 0, 0, 0, 0};  // flags: decorations given; decorations: none
  XChangeProperty(dpy_, s.window, atoms_[kMotifWmHints], atoms_[kMotifWmHints], 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  SetType(s);
  long pid = ::getpid();
  XChangeProperty(dpy_, s.window, atoms_[kNetWmPid], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  SetTitle(s.window, config.title);
  SetIcon(s);
  if (Surface* o = Find(config.owner)) XSetTransientForHint(dpy_, s.window, o->window);
  SetWmState(s, s.config, true);
  if (s.bounding) ApplyBounding(s);
  ApplyInputShape(s);
}

// A window's visual is the server's to keep: a window that becomes translucent after it was made (a form that fades,
// under a compositing manager) is made again with the visual that has alpha, in the old one's place. A window
// manager lets the old one go and takes the new one as it maps.
void X11Backend::Remake(Surface& s, SurfaceId id) {
  const Window old = s.window;
  FreeImage(s);
  FreePixmap(s);
  byWindow_.erase(old);
  s.translucent = true;
  s.mapped = s.iconic = s.everMapped = false;
  s.parent = 0;
  s.newlyFramed = s.askAgain = false;
  s.requested.clear();
  s.maximizeAsked.reset();
  MakeWindow(s, id);
  if (s.config.below) Restack(s);
  for (auto& [other, o] : surfaces_) {
    if (o.config.owner == id) XSetTransientForHint(dpy_, o.window, s.window);
    if (o.config.below == id) Restack(o);
  }
  if (DropKeyOwner(old)) pendingActivate_ = id;     // the new window takes the focus as it maps
  if (grabbedPointer_ == old) grabbedPointer_ = 0;  // the server ends the grabs of a window it destroys
  if (grabbedKeyboard_ == old) grabbedKeyboard_ = 0;
  XDestroyWindow(dpy_, old);
}

// A window whose styles change after it was made (a glow or fade window becomes a click-through tool window right
// after its creation) changes its kind on the server too. A window the manager took stays in its frame, catching
// the clicks meant for what lies below: whether the manager takes it is decided when it maps, so a window that
// changes between managed and unmanaged is taken off the screen first and mapped again by Show.
void X11Backend::ChangeType(Surface& s, WindowType old) {
  SetType(s);
  const bool override = OverrideRedirect(s.config.type);
  if (override == OverrideRedirect(old)) return;
  if (s.mapped) {
    if (wm_ && !OverrideRedirect(old))
      XWithdrawWindow(dpy_, s.window, screen_);
    else
      XUnmapWindow(dpy_, s.window);
    s.mapped = s.iconic = false;
  }
  XSetWindowAttributes a{};
  a.override_redirect = override;
  XChangeWindowAttributes(dpy_, s.window, CWOverrideRedirect, &a);
}

void X11Backend::Destroy(SurfaceId id) {
  std::lock_guard lk(mu_);
  Surface* s = Find(id);
  if (!s) return;
  for (SurfaceId* g : {&pointerGrab_, &keyboardGrab_, &menuGrab_, &pointerHold_, &pendingActivate_})
    if (*g == id) *g = 0;
  DropKeyOwner(s->window);
  XDestroyWindow(dpy_, s->window);
  if (grabbedPointer_ == s->window) grabbedPointer_ = 0;  // destroying the window ended its grabs
  if (grabbedKeyboard_ == s->window) grabbedKeyboard_ = 0;
  FreeImage(*s);
  FreePixmap(*s);
  ForgetBeneath(*s);
  byWindow_.erase(s->window);
  surfaces_.erase(id);
  ApplyGrabs();
  Settle();
}

// Mapping, iconifying and withdrawing follow visible/minimized; menus take the pointer and keyboard while mapped.
void X11Backend::Show(Surface& s) {
  const SurfaceConfig& c = s.config;
  bool override = OverrideRedirect(c.type);
  bool wantMapped = c.visible && !(c.minimized && (!wm_ || override));
  if (c.visible && c.minimized && wm_ && !override) {
    if (!s.iconic) {
      if (!s.mapped)
        XMapWindow(dpy_, s.window);  // the initial state hint makes it iconic
      else
        XIconifyWindow(dpy_, s.window, screen_);
      s.iconic = true;
    }
    s.mapped = s.everMapped = true;
  } else if (wantMapped && (!s.mapped || s.iconic)) {
    XMapWindow(dpy_, s.window);  // where the window list put it, which shown windows are stacked by
    s.mapped = s.everMapped = true;
    s.iconic = false;
    if (pendingActivate_ && pendingActivate_ == IdOf(s.window)) Activate(pendingActivate_);
  } else if (!wantMapped && s.mapped) {
    if (wm_ && !override)
      XWithdrawWindow(dpy_, s.window, screen_);
    else
      XUnmapWindow(dpy_, s.window);
    s.mapped = s.iconic = false;
    // The focus leaves with it: the window the program activates next (a dialog's owner) is asked for at once,
    // before the focus events of the unmapping arrive, so that it comes back on top and not only focused.
    DropKeyOwner(s.window);
    if (grabbedPointer_ == s.window) grabbedPointer_ = 0;  // the server ended the grabs of a window it hid
    if (grabbedKeyboard_ == s.window) grabbedKeyboard_ = 0;
  }
  if (c.type == WindowType::Menu) {
    SurfaceId id = IdOf(s.window);
    if (s.mapped)
      menuGrab_ = id;
    else if (menuGrab_ == id) {
      menuGrab_ = 0;
      for (auto& [other, o] : surfaces_)
        if (o.mapped && o.config.type == WindowType::Menu) menuGrab_ = other;
    }
    ApplyGrabs();
  }
}

void X11Backend::Configure(SurfaceId id, const SurfaceConfig& config) {
  std::lock_guard lk(mu_);
  Surface* s = Find(id);
  if (!s) return;
  SurfaceConfig old = s->config;
  s->config = config;
  s->config.width = std::max(config.width, 1);
  s->config.height = std::max(config.height, 1);
  // The program configures a window for many reasons (a title, a style, the stacking), and may do so before it has
  // handled the manager's notices read already: a place or a maximised state it has not changed since its last
  // configuration is no request, and the server's (the manager's latest) stands. Asked again, the manager would go
  // back to a place it had left, and its notice of that would be older than the program's next configuration in
  // turn: a window maximised and restored by its own buttons went to and fro between the two for good. A window
  // shown again after it was minimised asks for its place whatever: the program follows no notice while the window
  // is minimised (its place is its own), and one the manager sent meanwhile (a minimised window that drops its
  // maximised state is given its restored size) would otherwise stand, the program's picture cut to it.
  const Placement asked{s->config.x, s->config.y, s->config.width, s->config.height, s->config.maximized};
  const bool unminimised = old.minimized && !s->config.minimized;
  if (!unminimised && asked.x == s->asked.x && asked.y == s->asked.y && asked.width == s->asked.width &&
      asked.height == s->asked.height)
    s->config.x = old.x, s->config.y = old.y, s->config.width = old.width, s->config.height = old.height;
  if (asked.maximized == s->asked.maximized) s->config.maximized = old.maximized;
  s->asked = asked;
  const SurfaceConfig& c = s->config;
  if (Translucent(c) && !s->translucent && looks_[1].visual != looks_[0].visual) {
    Remake(*s, id);
    old = c;  // the new window is made as the configuration has it
  }
  // A manager that restores a window puts back the place it had before it was maximised: the state is asked
  // first, so that the place the window asks for afterwards wins.
  const bool stateFirst = old.maximized && !c.maximized;
  if (stateFirst) SetWmState(*s, old, false);
  const bool moved = c.x != old.x || c.y != old.y || c.width != old.width || c.height != old.height;
  // A hidden window needs neither the screen beneath it (taken anew as it shows again) nor its copy image.
  const bool shown = c.visible && !c.minimized;
  if (c.keepBeneath && shown && (moved || !s->mapped || s->iconic || !old.keepBeneath))
    CaptureBeneath(*s, old);
  else if (!c.keepBeneath || !shown)
    ForgetBeneath(*s);
  if (!shown) FreeImage(*s);
  // The new background first: the server paints the part a larger window gains from it as it resizes. (A window that
  // follows the manager's size makes its pixmap as small again as the program now paints it.)
  FitPixmap(*s);
  if (moved) AskGeometry(*s);
  if (c.title != old.title) SetTitle(s->window, c.title);
  if (c.icon != old.icon) SetIcon(*s);
  if (c.type != old.type) ChangeType(*s, old.type);
  if (c.owner != old.owner) {
    if (Surface* o = Find(c.owner))
      XSetTransientForHint(dpy_, s->window, o->window);
    else
      XDeleteProperty(dpy_, s->window, XA_WM_TRANSIENT_FOR);
  }
  if (c.acceptsFocus != old.acceptsFocus) SetHints(*s);
  if (!stateFirst && (c.topmost != old.topmost || c.maximized != old.maximized || c.taskbar != old.taskbar ||
                      c.acceptsFocus != old.acceptsFocus || c.modal != old.modal))
    SetWmState(*s, old, false);
  if (c.clickThrough != old.clickThrough) ApplyInputShape(*s);
  // Hidden windows are restacked too, so that showing one later puts it where the window list has it.
  if (c.below != old.below) Restack(*s);
  Show(*s);
  Settle();
}

// Asks the server (or the manager) for the window's place and size as the configuration has them.
void X11Backend::AskGeometry(Surface& s) {
  const SurfaceConfig& c = s.config;
  XMoveResizeWindow(dpy_, s.window, c.x, c.y, static_cast<unsigned>(c.width), static_cast<unsigned>(c.height));
  ExpectEcho(s);
  if (!s.newlyFramed) return;
  s.askAgain = true;
  s.askedAt = std::chrono::steady_clock::now();
  SetAskTimer();
}

// Whether the server shows the window at the size the program has it (asking the server).
bool X11Backend::ShownAtItsSize(const Surface& s) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  return XGetGeometry(dpy_, s.window, &root, &x, &y, &width, &height, &border, &depth) &&
         static_cast<int>(width) == s.config.width && static_cast<int>(height) == s.config.height;
}

// The timer for the earliest request next to be asked again; off when none is.
void X11Backend::SetAskTimer() {
  std::optional<std::chrono::steady_clock::time_point> next;
  for (auto& [id, s] : surfaces_)
    if (s.askAgain && !s.requested.empty()) next = std::min(next.value_or(s.askedAt), s.askedAt);
  itimerspec due{};
  if (next) {
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(*next + kAskAgainAfter - std::chrono::steady_clock::now());
    const long ns = std::max<long>(left.count(), 1);  // 0 would stop the timer
    due.it_value = {ns / 1000000000, ns % 1000000000};
  }
  ::timerfd_settime(askTimer_, 0, &due, nullptr);
}

// A manager that has just taken a window, starting up as another hands the screen over, was seen to leave a request it
// read while busy unanswered until its next event, and to be busy again when asked once more: the program's window
// then keeps a size the server does not show. Asked again, the request is that next event. The asking stops once
// the request is answered, or the server shows the window at its size (the manager put it elsewhere), or after a few.
void X11Backend::AskAgainWhereHeld() {
  std::uint64_t expirations;
  while (::read(askTimer_, &expirations, sizeof expirations) > 0) {
  }
  const auto now = std::chrono::steady_clock::now();
  for (auto& [id, s] : surfaces_) {
    if (!s.askAgain || s.requested.empty() || now < s.askedAt + kAskAgainAfter) continue;
    if (s.asksLeft <= 0 || ShownAtItsSize(s)) {
      s.newlyFramed = s.askAgain = false;
      continue;
    }
    --s.asksLeft;
    AskGeometry(s);
  }
  SetAskTimer();
}

// Every configure request, a restacking too, comes back as a ConfigureNotify with the geometry the window had
// then. Known, that echo is not taken for the window manager's doing once the window has been given another size
// (a message box made at 6 x 29 and laid out before the echo of its first restacking arrived).
void X11Backend::ExpectEcho(Surface& s) {
  const SurfaceConfig& c = s.config;
  s.requested.push_back({c.x, c.y, c.x + c.width, c.y + c.height});
  if (s.requested.size() > 32) s.requested.pop_front();
}

// Whether a window manager keeps `above` over the surface `id` of its own accord: `above` is transient for it, or for
// a window transient for it.
bool X11Backend::KeptOver(const Surface& above, SurfaceId id) {
  const Surface* o = &above;
  for (int depth = 0; depth < 16 && o && o->config.owner; ++depth) {
    if (o->config.owner == id) return true;
    o = Find(o->config.owner);
  }
  return false;
}

// Directly under the surface the configuration names, or on top when it names none (an unknown one leaves it).
// A window manager is not asked to put a window below one it keeps above it anyway (its dialog): some managers take
// a request to go below a sibling as one to go to the bottom of the whole stack, under other programs' windows (the
// owner sent below another program's window as its dialog opens, and left there).
void X11Backend::Restack(Surface& s) {
  if (Surface* b = s.config.below ? Find(s.config.below) : nullptr) {
    if (Managed(s) && Managed(*b) && KeptOver(*b, IdOf(s.window))) return;
    XWindowChanges ch{};
    ch.sibling = b->window;
    ch.stack_mode = Below;
    // Hidden windows made at start are stacked among each other many times over: two windows no manager has seen
    // are siblings on the root, so their order needs no round trip to learn whether a manager must be asked.
    if (!s.everMapped && !b->everMapped)
      XConfigureWindow(dpy_, s.window, CWSibling | CWStackMode, &ch);
    else
      XReconfigureWMWindow(dpy_, s.window, screen_, CWSibling | CWStackMode, &ch);
    ExpectEcho(s);
  } else if (!s.config.below) {
    XRaiseWindow(dpy_, s.window);
    ExpectEcho(s);
  }
}

// Taken before the window maps or moves, while the server still shows what lies beneath its new place. Where the
// window already shows (a move by a few pixels) the server's pixels are its own: those come from the picture taken
// for its old place instead.
void X11Backend::CaptureBeneath(Surface& s, const SurfaceConfig& old) {
  const SurfaceConfig& c = s.config;
  const win::RECT area{c.x, c.y, c.x + c.width, c.y + c.height};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width) * c.height, 0xFF000000u);
  const int sw = screenSize_.cx, sh = screenSize_.cy;
  const int left = std::max(area.left, 0), top = std::max(area.top, 0);
  const int right = std::min<int>(area.right, sw), bottom = std::min<int>(area.bottom, sh);
  const std::vector<std::uint32_t> root = ReadRoot(left, top, right - left, bottom - top);
  if (!root.empty())
    for (int y = top; y < bottom; ++y)
      std::memcpy(&pixels[static_cast<std::size_t>(y - area.top) * c.width + (left - area.left)],
                  &root[static_cast<std::size_t>(y - top) * (right - left)],
                  static_cast<std::size_t>(right - left) * 4);
  if (s.mapped && !s.iconic) {  // a window made layered while shown hides what lies beneath it: black there
    const win::RECT was{old.x, old.y, old.x + old.width, old.y + old.height};
    const win::RECT& kept = s.beneathArea;
    const bool known = old.keepBeneath && kept.left == was.left && kept.top == was.top && kept.right == was.right &&
                       kept.bottom == was.bottom && !s.beneath.empty();
    const int ol = std::max(was.left, area.left), ot = std::max(was.top, area.top);
    const int orr = std::min(was.right, area.right), ob = std::min(was.bottom, area.bottom);
    for (int y = ot; y < ob; ++y)
      for (int x = ol; x < orr; ++x)
        pixels[static_cast<std::size_t>(y - area.top) * c.width + (x - area.left)] =
            known ? s.beneath[static_cast<std::size_t>(y - was.top) * old.width + (x - was.left)] : 0xFF000000u;
  }
  s.beneath = std::move(pixels);
  s.beneathArea = area;
}

// A window maximised with alpha 1 keeps a picture of the whole screen: given back once it is layered no more.
void X11Backend::ForgetBeneath(Surface& s) {
  const std::size_t bytes = s.beneath.capacity() * sizeof(std::uint32_t);
  std::vector<std::uint32_t>().swap(s.beneath);
  s.beneathArea = {};
  win::gdi::GiveBack(bytes);
}

std::size_t X11Backend::HeldBytes(SurfaceId id) {
  std::lock_guard lk(mu_);
  const Surface* s = Find(id);
  if (!s) return 0;
  const std::size_t image = s->image ? static_cast<std::size_t>(s->image->bytes_per_line) * s->image->height : 0;
  return s->beneath.capacity() * sizeof(std::uint32_t) + image;
}

void X11Backend::Beneath(SurfaceId id, const win::RECT& area, std::uint8_t* out, int stride) {
  std::lock_guard lk(mu_);
  Surface* s = Find(id);
  const win::RECT& b = s ? s->beneathArea : win::RECT{};
  const int bw = b.right - b.left, bh = b.bottom - b.top;
  for (int y = area.top; y < area.bottom; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y - area.top) * stride);
    for (int x = area.left; x < area.right; ++x)
      row[x - area.left] =
          s && x >= 0 && y >= 0 && x < bw && y < bh ? s->beneath[static_cast<std::size_t>(y) * bw + x] : 0xFF000000u;
  }
}

void X11Backend::Present(SurfaceId id, const ImageView& image, const std::vector<win::RECT>& damage) {
  std::lock_guard lk(mu_);
  Surface* s = Find(id);
  if (!s || !image.pixels) return;
  if (!s->pixmap) {
    const win::SIZE size = PixmapSize(*s);
    const int width = size.cx, height = size.cy;
    const bool covered = std::any_of(damage.begin(), damage.end(), [&](const win::RECT& d) {
      const win::RECT c = ClipDamage(d, image, width, height);
      return c.left == 0 && c.top == 0 && c.right == width && c.bottom == height;
    });
    MakePixmap(*s, width, height, covered);
  }
  const bool opaque = s->config.keepBeneath;  // blended by the window manager core already
  const unsigned alpha = opaque ? 255 : s->config.alpha;
  const bool perPixel = !opaque && s->config.perPixelAlpha;
  const bool keyed = !opaque && s->config.colorKey;
  const std::uint32_t key = s->config.colorKey.value_or(0);
  bool put = false;
  // An opaque image in shared memory is composed onto the window's pixmap by the server, which reads it there.
  if (Shared* shared = alpha == 255 && !perPixel && !keyed && s->picture ? SharedHolding(image) : nullptr) {
    FreeImage(*s);  // the copy of pictures handed in other memory (blended here, translucent) is done with
    const std::ptrdiff_t at = image.pixels - reinterpret_cast<const std::uint8_t*>(shared->shm.shmaddr);
    const int ox = static_cast<int>(at % image.stride / 4), oy = static_cast<int>(at / image.stride);
    for (const win::RECT& d : damage) {
      const win::RECT c = ClipDamage(d, image, s->pixmapWidth, s->pixmapHeight);
      if (c.right <= c.left) continue;
      const unsigned width = static_cast<unsigned>(c.right - c.left), height = static_cast<unsigned>(c.bottom - c.top);
      XRenderComposite(dpy_, PictOpSrc, shared->picture, None, s->picture, ox + c.left, oy + c.top, 0, 0, c.left, c.top,
                       width, height);
      XCopyArea(dpy_, s->pixmap, s->window, LookOf(*s).gc, c.left, c.top, width, height, c.left, c.top);
      put = true;
    }
    if (put) XSync(dpy_, False);  // the server has read the image before it is painted again
    Settle();
    return;
  }
  if (!s->image || s->image->width != s->pixmapWidth || s->image->height != s->pixmapHeight)
    MakeImage(*s, s->pixmapWidth, s->pixmapHeight);
  if (!s->image) return;
  XImage* img = s->image;
  const bool direct = img->bits_per_pixel == 32 && img->byte_order == LSBFirst && img->red_mask == 0xFF0000 &&
                      img->green_mask == 0xFF00 && img->blue_mask == 0xFF;
  for (const win::RECT& d : damage) {
    const win::RECT c = ClipDamage(d, image, img->width, img->height);
    const int left = c.left, top = c.top, right = c.right, bottom = c.bottom;
    if (right <= left) continue;
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t* src = image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride + left * 4;
      auto* dst =
          reinterpret_cast<std::uint8_t*>(img->data) + static_cast<std::size_t>(y) * img->bytes_per_line + left * 4;
      if (direct && alpha == 255 && !keyed) {  // the common case, a row at a time: the same bytes as below
        const std::size_t n = static_cast<std::size_t>(right - left);
        std::memcpy(dst, src, n * 4);
        if (!perPixel)
          for (std::size_t i = 0; i < n; ++i) dst[i * 4 + 3] = 255;
        continue;
      }
      for (int x = left; x < right; ++x, src += 4, dst += 4) {
        // The image's alpha is not coverage (painting leaves it 0) unless the surface says so: windows are opaque
        // unless layered, a layered window's constant alpha is applied premultiplied, as a compositor expects, a
        // per-pixel alpha image is premultiplied already, and key-coloured pixels are holes.
        std::uint8_t b = src[0], g = src[1], r = src[2];
        unsigned a = perPixel ? src[3] : 255;
        if (keyed && (static_cast<std::uint32_t>(r) << 16 | g << 8 | b) == key) b = g = r = 0, a = 0;
        if (alpha != 255) {
          b = static_cast<std::uint8_t>((b * alpha + 127) / 255);
          g = static_cast<std::uint8_t>((g * alpha + 127) / 255);
          r = static_cast<std::uint8_t>((r * alpha + 127) / 255);
          a = (a * alpha + 127) / 255;
        }
        if (direct) {
          dst[0] = b, dst[1] = g, dst[2] = r, dst[3] = static_cast<std::uint8_t>(a);
        } else {
          auto v = (static_cast<unsigned long>(a) << 24) | (static_cast<unsigned long>(r) << 16) |
                   (static_cast<unsigned long>(g) << 8) | b;
          XPutPixel(img, x, y, v);
        }
      }
    }
    PutImage(*s, left, top, right - left, bottom - top);
    put = true;
  }
  if (put && s->shm.shmaddr) XSync(dpy_, False);  // the server has read the segment before we write it again
  Settle();
}

void X11Backend::SetShape(SurfaceId id, const std::vector<win::RECT>* bounding, const std::vector<win::RECT>* input) {
  std::lock_guard lk(mu_);
  Surface* s = Find(id);
  if (!s) return;
  if (bounding)
    s->bounding = *bounding;
  else
    s->bounding.reset();
  ApplyBounding(*s);
  s->inputShaped = input != nullptr;
  s->input = input ? *input : std::vector<win::RECT>{};
  ApplyInputShape(*s);
  Settle();
}

// ---- Grabs, cursor, pointer, bell ---------------------------------------------------------------------------------

// The explicit grab (capture) wins while a button is held; otherwise an open menu holds pointer and keyboard.
// A capture reaches other programs' windows only while a button is down, as on the platform: the server's grab
// ends with the button's release, whatever loop the program is in then and whether it ever releases the capture.
bool X11Backend::ApplyGrabs() {
  auto windowOf = [&](SurfaceId id) -> Window {
    Surface* s = Find(id);
    return s && s->mapped ? s->window : 0;
  };
  bool ok = true;
  Window pointer = windowOf(pointerHold_ ? pointerHold_ : pointerGrab_ && buttons_ ? pointerGrab_ : menuGrab_);
  if (pointer != grabbedPointer_) {
    if (pointer) {
      ok = XGrabPointer(dpy_, pointer, True,
                        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask,
                        GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
      grabbedPointer_ = ok ? pointer : 0;
    } else {
      XUngrabPointer(dpy_, CurrentTime);
      grabbedPointer_ = 0;
    }
  }
  Window keyboard = windowOf(keyboardGrab_ ? keyboardGrab_ : menuGrab_);
  if (keyboard != grabbedKeyboard_) {
    if (keyboard) {
      bool k = XGrabKeyboard(dpy_, keyboard, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
      grabbedKeyboard_ = k ? keyboard : 0;
    } else {
      XUngrabKeyboard(dpy_, CurrentTime);
      grabbedKeyboard_ = 0;
    }
  }
  return ok;
}

bool X11Backend::GrabPointer(SurfaceId id) {
  std::lock_guard lk(mu_);
  pointerGrab_ = Find(id) ? id : 0;
  if (pointerGrab_) {  // the buttons held now, wherever they were pressed
    ::Window root = 0, child = 0;
    int x, y, wx, wy;
    unsigned mask = 0;
    XQueryPointer(dpy_, root_, &root, &child, &x, &y, &wx, &wy, &mask);
    buttons_ = mask & (Button1Mask | Button2Mask | Button3Mask);
    pointerAt_ = win::POINT{x, y};
  }
  bool ok = ApplyGrabs();
  Settle();
  return ok;
}

bool X11Backend::HoldPointer(SurfaceId id) {
  std::lock_guard lk(mu_);
  pointerHold_ = Find(id) ? id : 0;
  bool ok = ApplyGrabs();
  Settle();
  return ok;
}

bool X11Backend::MenusHoldPointer() {
  std::lock_guard lk(mu_);
  return !menuGrab_ || grabbedPointer_;
}

bool X11Backend::GrabKeyboard(SurfaceId id) {
  std::lock_guard lk(mu_);
  keyboardGrab_ = Find(id) ? id : 0;
  ApplyGrabs();
  Settle();
  return !id || grabbedKeyboard_;
}

Cursor X11Backend::CursorFor(int cursorId) {
  auto it = cursors_.find(cursorId);
  if (it != cursors_.end()) return it->second;
  if (auto picture = cursorPictures_.find(cursorId); picture != cursorPictures_.end()) {
    // The core protocol's two-colour cursor: a bitmap of the dark pixels (shown black) and a mask of the opaque ones
    // (the rest shown white), both one bit a pixel, rows padded to bytes, the lowest bit first.
    const CursorImage& p = picture->second;
    const int rowBytes = (p.width + 7) / 8;
    std::vector<char> dark(static_cast<std::size_t>(rowBytes) * p.height), opaque(dark.size());
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const std::uint8_t* px = p.pixels.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
        const std::size_t at = static_cast<std::size_t>(y) * rowBytes + x / 8;
        const char bit = static_cast<char>(1 << (x % 8));
        if (px[3] < 128) continue;
        opaque[at] |= bit;
        if (px[0] * 114 + px[1] * 587 + px[2] * 299 < 128000) dark[at] |= bit;
      }
    Pixmap source = XCreateBitmapFromData(dpy_, root_, dark.data(), p.width, p.height);
    Pixmap mask = XCreateBitmapFromData(dpy_, root_, opaque.data(), p.width, p.height);
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    Cursor c = XCreatePixmapCursor(dpy_, source, mask, &black, &white, p.hotX, p.hotY);
    XFreePixmap(dpy_, source);
    XFreePixmap(dpy_, mask);
    cursors_[cursorId] = c;
    return c;
  }
  unsigned shape = XC_left_ptr;
  switch (cursorId) {  // IDC_* numbers
    case 32513: shape = XC_xterm; break;
    case 32514:
    case 32650: shape = XC_watch; break;
    case 32515: shape = XC_crosshair; break;
    case 32516: shape = XC_center_ptr; break;
    case 32642: shape = XC_bottom_right_corner; break;
    case 32643: shape = XC_bottom_left_corner; break;
    case 32644: shape = XC_sb_h_double_arrow; break;
    case 32645: shape = XC_sb_v_double_arrow; break;
    case 32646: shape = XC_fleur; break;
    case 32648: shape = XC_X_cursor; break;
    case 32649: shape = XC_hand2; break;
    case 32651: shape = XC_question_arrow; break;
  }
  Cursor c = XCreateFontCursor(dpy_, shape);
  cursors_[cursorId] = c;
  return c;
}

void X11Backend::SetCursorShape(int cursorId) {
  std::lock_guard lk(mu_);
  if (cursorId == cursorId_) return;
  cursorId_ = cursorId;
  Cursor c = CursorFor(cursorId);
  for (auto& [id, s] : surfaces_) XDefineCursor(dpy_, s.window, c);
  Settle();
}

void X11Backend::DefineCursor(int cursorId, const CursorImage& image) {
  std::lock_guard lk(mu_);
  if (cursorId < kFirstProgramCursor || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4)
    return;
  cursorPictures_[cursorId] = image;
  if (auto it = cursors_.find(cursorId); it != cursors_.end()) {
    XFreeCursor(dpy_, it->second);
    cursors_.erase(it);
  }
  if (cursorId == cursorId_) {
    Cursor c = CursorFor(cursorId);
    for (auto& [id, s] : surfaces_) XDefineCursor(dpy_, s.window, c);
    Settle();
  }
}

void X11Backend::WarpPointer(int x, int y) {
  std::lock_guard lk(mu_);
  pointerAt_.reset();  // where it lands is the server's to say (a confined pointer, the screen's edge)
  XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, x, y);
  Settle();
}

win::POINT X11Backend::PointerPosition() {
  std::lock_guard lk(mu_);
  ::Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(dpy_, root_, &root, &child, &x, &y, &wx, &wy, &mask);
  Settle();
  pointerAt_ = win::POINT{x, y};
  return {x, y};
}

win::POINT X11Backend::ReportedPointerPosition() {
  std::lock_guard lk(mu_);
  return pointerAt_ ? *pointerAt_ : PointerPosition();
}

void X11Backend::Bell() {
  std::lock_guard lk(mu_);
  XBell(dpy_, 0);
  Settle();
}

win::SIZE X11Backend::ScreenSize() const {
  std::lock_guard lk(mu_);
  return screenSize_;
}

win::RECT X11Backend::WorkArea() const {
  std::lock_guard lk(mu_);
  return work_;
}

// With a window manager activation is a request it may refuse; without one the focus is set directly. The window
// the program activated last is asked for even while another of ours has the focus (a window shown as the main
// window first takes it), so that the server's focus, and the keys, follow the program's; the focus events of
// earlier requests still on their way are not answered (Focused).
void X11Backend::Activate(SurfaceId id) {
  std::lock_guard lk(mu_);
  Surface* s = Find(id);
  const Window focused = keys_.Known();
  Surface* holder = focused ? Find(IdOf(focused)) : nullptr;
  if (!s || s->window == focused || OverrideRedirect(s->config.type)) return;
  // While the keys follow the pointer into a window of ours, they stay there: a request would fix them to one.
  if (keys_.way == KeyOwner::Way::Told && (!holder || holder->config.enabled)) return;
  const Window left = keys_.leftByPointer;
  if (left) SetKeyOwner(keys_.way, keys_.window, 0);
  if (s->window == left && KeysFollowPointer()) return;
  if (!s->mapped) {  // asked before the window is shown: done when it is mapped
    pendingActivate_ = id;
    return;
  }
  pendingActivate_ = 0;
  if (wm_) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = s->window;
    e.xclient.message_type = atoms_[kNetActiveWindow];
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;                             // from an application
    e.xclient.data.l[1] = static_cast<long>(userTime_);  // in answer to the user's last key or click
    e.xclient.data.l[2] = static_cast<long>(focused);    // the window of ours active now
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    // Raised over other clients' windows only when the window list has it on top: a raise would otherwise pass the
    // hidden windows the list keeps above it (topmost hints, a closed dialog of its own), and windows stacked later
    // under those would lie beneath it on the server.
    if (!s->config.below) {
      XRaiseWindow(dpy_, s->window);
      ExpectEcho(*s);
    }
    XSetInputFocus(dpy_, s->window, RevertToParent, CurrentTime);
  }
  Settle();
}

SurfaceId X11Backend::Focused() {
  std::lock_guard lk(mu_);
  return IdOf(keys_.Known());
}

// Asks who owns the compositing manager's selection and watches that window's end. The server is held meanwhile:
// an owner that went between the question and the watch would otherwise never tell.
void X11Backend::WatchCompositor() const {
  XGrabServer(dpy_);
  const Window owner = XGetSelectionOwner(dpy_, compositor_);
  if (owner != None) XSelectInput(dpy_, owner, StructureNotifyMask);
  XUngrabServer(dpy_);
  compositorOwner_ = owner;
  Settle();
}

bool X11Backend::CompositionEnabled() const {
  std::lock_guard lk(mu_);
  if (!compositorOwner_) WatchCompositor();
  return *compositorOwner_ != None;
}

// Panels publish where they show a window's button as _NET_WM_ICON_GEOMETRY (x, y, width, height) on the window.
std::optional<Backend::Placement> X11Backend::Placed(SurfaceId id) {
  std::lock_guard lk(mu_);
  const Surface* s = Find(id);
  if (!s) return std::nullopt;
  const SurfaceConfig& c = s->config;
  return Placement{c.x, c.y, c.width, c.height, c.maximized};
}

void X11Backend::AskPlace(SurfaceId id) {
  std::lock_guard lk(mu_);
  Surface* s = Find(id);
  if (!s) return;
  SurfaceConfig& c = s->config;
  const Placement& a = s->asked;
  if (c.x == a.x && c.y == a.y && c.width == a.width && c.height == a.height) return;
  c.x = a.x, c.y = a.y, c.width = a.width, c.height = a.height;
  FitPixmap(*s);
  AskGeometry(*s);
  Settle();
}

std::optional<win::RECT> X11Backend::IconGeometry(SurfaceId id) {
  std::lock_guard lk(mu_);
  Surface* s = Find(id);
  if (!s) return std::nullopt;
  std::optional<win::RECT> r;
  const std::vector<long> v = ReadLongs(s->window, atoms_[kNetWmIconGeometry], XA_CARDINAL, 4);
  if (v.size() == 4) {
    // A panel that is not showing the button publishes an empty rectangle.
    if (v[2] > 0 && v[3] > 0 && v[2] < INT_MAX / 2 && v[3] < INT_MAX / 2 && std::labs(v[0]) < INT_MAX / 2 &&
        std::labs(v[1]) < INT_MAX / 2)
      r = win::RECT{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[0] + v[2]),
                    static_cast<int>(v[1] + v[3])};
  }
  Settle();
  return r;
}

// The root window's contents: what the server shows there, every window with its shape and stacking.
std::vector<std::uint8_t> X11Backend::ReadScreen(const win::RECT& area, win::RECT* shown) {
  std::lock_guard lk(mu_);
  const int sw = screenSize_.cx, sh = screenSize_.cy;
  const win::RECT a{std::max<win::LONG>(0, area.left), std::max<win::LONG>(0, area.top),
                    std::min<win::LONG>(area.right, sw), std::min<win::LONG>(area.bottom, sh)};
  const std::vector<std::uint32_t> root = ReadRoot(a.left, a.top, a.right - a.left, a.bottom - a.top);
  // Nothing is shown of an area the server did not give (the screen made smaller since its size was last heard).
  if (shown) *shown = root.empty() ? win::RECT{} : a;
  std::vector<std::uint8_t> out(root.size() * 4);
  std::memcpy(out.data(), root.data(), out.size());  // 0xAARRGGBB words are B, G, R, A bytes here
  Settle();
  return out;
}

// The server's pixels of a root area as 0xFFRRGGBB, rows top-down; empty when the area is empty or unreadable.
std::vector<std::uint32_t> X11Backend::ReadRoot(int left, int top, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  XImage* img = XGetImage(dpy_, root_, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                          AllPlanes, ZPixmap);
  if (!img) return {};
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  const bool direct = img->bits_per_pixel == 32 && img->byte_order == LSBFirst && img->red_mask == 0xFF0000 &&
                      img->green_mask == 0xFF00 && img->blue_mask == 0xFF;
  // Other true-colour roots: each channel from the visual's mask, scaled to 8 bits.
  auto channel = [](unsigned long v, unsigned long mask) -> std::uint32_t {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<std::uint32_t>(((v & mask) >> shift) * 255 / max);
  };
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = &out[static_cast<std::size_t>(y) * width];
    if (direct) {  // the usual 24-bit screen: a row at a time
      std::memcpy(row, img->data + static_cast<std::size_t>(y) * img->bytes_per_line,
                  static_cast<std::size_t>(width) * 4);
      for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const unsigned long v = XGetPixel(img, x, y);
      row[x] =
          0xFF000000u | channel(v, img->red_mask) << 16 | channel(v, img->green_mask) << 8 | channel(v, img->blue_mask);
    }
  }
  XDestroyImage(img);
  return out;
}

// ---- Clipboard ----------------------------------------------------------------------------------------------------

void X11Backend::SetClipboardText(std::optional<std::u16string> text) {
  std::lock_guard lk(mu_);
  clipboard_ = std::move(text);
  XSetSelectionOwner(dpy_, atoms_[kClipboard], helper_, CurrentTime);
  ownsClipboard_ = XGetSelectionOwner(dpy_, atoms_[kClipboard]) == helper_;
  Settle();
}

std::optional<std::u16string> X11Backend::ClipboardText() {
  std::lock_guard lk(mu_);
  std::optional<std::u16string> result;
  if (ownsClipboard_) {
    result = clipboard_;
  } else if (XGetSelectionOwner(dpy_, atoms_[kClipboard]) != None) {
    bool refused = false;
    if (auto utf8 = Convert(atoms_[kUtf8String], refused)) {
      result = FromX(rtl::Utf8ToString(*utf8));
    } else if (refused) {  // an older owner may still give Latin-1; a silent or endless one is not asked again
      if (auto latin1 = Convert(XA_STRING, refused)) {
        std::u16string text;
        for (unsigned char c : *latin1) text += static_cast<char16_t>(c);
        result = FromX(text);
      }
    }
  }
  Settle();
  return result;
}

// Waits (bounded, and no later than `end`) for an event matching `match`, leaving every other event queued for
// NextEvent.
bool X11Backend::WaitFor(XEvent& out, const std::function<bool(const XEvent&)>& match,
                         std::chrono::steady_clock::time_point end) {
  auto predicate = [](Display*, XEvent* e, XPointer arg) -> Bool {
    return (*reinterpret_cast<const std::function<bool(const XEvent&)>*>(arg))(*e) ? True : False;
  };
  auto deadline = std::min(end, std::chrono::steady_clock::now() + kPeerTimeout);
  for (;;) {
    if (XCheckIfEvent(dpy_, &out, predicate,
                      reinterpret_cast<XPointer>(const_cast<std::function<bool(const XEvent&)>*>(&match))))
      return true;
    XFlush(dpy_);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) > 0) XEventsQueued(dpy_, QueuedAfterReading);
  }
}

// A property of 32-bit items, at most `most` of them (Xlib hands each back as a long); none when the property is
// missing or of another type or format. What a client set is read as it is: the caller checks the count it needs.
std::vector<long> X11Backend::ReadLongs(Window w, Atom prop, Atom type, long most) const {
  std::vector<long> v;
  Atom actual;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, w, prop, 0, most, False, type, &actual, &format, &n, &after, &data) == Success && data &&
      format == 32)
    v.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + n);
  if (data) XFree(data);
  return v;
}

// The property's bytes, taken off the window; none when it holds more than a paste takes (it is dropped then).
std::optional<std::string> X11Backend::ReadProperty(Window w, Atom prop, Atom* type) {
  std::optional<std::string> out;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  *type = None;
  if (XGetWindowProperty(dpy_, w, prop, 0, kPasteLimit / 4, True, AnyPropertyType, type, &format, &n, &after, &data) ==
      Success) {
    if (after > 0)
      XDeleteProperty(dpy_, w, prop);
    else if (data && format == 8)
      out.emplace(reinterpret_cast<char*>(data), n);
    else
      out.emplace();
  }
  if (data) XFree(data);
  return out;
}

// Drops the queued notices about prop on the helper window up to its last deletion (ours): the owner's writes
// before it (the INCR announcement) are stale, and only what follows is a new piece.
void X11Backend::DropPropertyNotices(Atom prop) {
  XSync(dpy_, False);
  struct Scan {
    Window window;
    Atom prop;
    int deletes = 0;
  } scan{helper_, prop};
  XEvent ev;
  XCheckIfEvent(
      dpy_, &ev,
      [](Display*, XEvent* e, XPointer arg) -> Bool {
        auto* s = reinterpret_cast<Scan*>(arg);
        if (e->type == PropertyNotify && e->xproperty.window == s->window && e->xproperty.atom == s->prop &&
            e->xproperty.state == PropertyDelete)
          ++s->deletes;
        return False;  // count only
      },
      reinterpret_cast<XPointer>(&scan));
  while (scan.deletes > 0 && XCheckIfEvent(
                                 dpy_, &ev,
                                 [](Display*, XEvent* e, XPointer arg) -> Bool {
                                   auto* s = reinterpret_cast<Scan*>(arg);
                                   if (e->type != PropertyNotify || e->xproperty.window != s->window ||
                                       e->xproperty.atom != s->prop)
                                     return False;
                                   if (e->xproperty.state == PropertyDelete) --s->deletes;
                                   return True;
                                 },
                                 reinterpret_cast<XPointer>(&scan))) {
  }
}

// The clipboard's contents as `target`; none with `refused` set when the owner answered it has none of that kind.
std::optional<std::string> X11Backend::Convert(Atom target, bool& refused) {
  Atom prop = atoms_[kSelectionProperty];
  XDeleteProperty(dpy_, helper_, prop);
  // An answer already here is a late one to a paste that gave up: it answers nothing asked now.
  XSync(dpy_, False);
  XEvent ev;
  while (XCheckTypedWindowEvent(dpy_, helper_, SelectionNotify, &ev)) {
  }
  XConvertSelection(dpy_, atoms_[kClipboard], target, prop, helper_, CurrentTime);
  refused = false;
  if (!WaitFor(ev, [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == helper_; }))
    return std::nullopt;
  if (ev.xselection.property == None) return refused = true, std::nullopt;
  Atom type;
  std::optional<std::string> data = ReadProperty(helper_, prop, &type);
  if (!data) return std::nullopt;
  if (type == atoms_[kIncr]) {  // large contents come in chunks, each announced by a new property value
    data->clear();
    DropPropertyNotices(prop);
    const auto end = std::chrono::steady_clock::now() + kPasteTimeout;
    for (;;) {
      if (!WaitFor(
              ev,
              [&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == helper_ && e.xproperty.atom == prop &&
                       e.xproperty.state == PropertyNewValue;
              },
              end))
        return std::nullopt;
      std::optional<std::string> chunk = ReadProperty(helper_, prop, &type);
      if (!chunk || data->size() + chunk->size() > kPasteLimit) return std::nullopt;
      if (chunk->empty()) break;
      *data += *chunk;
    }
  } else if (type != target && !(type == atoms_[kUtf8String] || type == XA_STRING)) {
    return refused = true, std::nullopt;
  }
  return data;
}

void X11Backend::Serve(const XSelectionRequestEvent& r) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.time = r.time;
  reply.xselection.property = None;
  Atom prop = r.property == None ? r.target : r.property;  // obsolete requestors name no property
  if (r.selection == atoms_[kClipboard] && ownsClipboard_ && clipboard_) {
    auto put = [&](Atom type, std::string bytes) {
      if (bytes.size() > kChunk) {  // larger than a request: handed over in pieces as the requestor takes them
        // Pieces need our notices of the requestor's property changes, in place of what we listen for on it: a
        // request naming a window of our own (no paste of ours does) is refused rather than leave the window deaf.
        if (r.requestor == root_ || r.requestor == helper_ || IdOf(r.requestor)) return;
        XSelectInput(dpy_, r.requestor, PropertyChangeMask);
        long size = static_cast<long>(bytes.size());
        XChangeProperty(dpy_, r.requestor, prop, atoms_[kIncr], 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
        if (transfers_.size() >= 8) transfers_.pop_front();  // requestors that went away mid-way
        transfers_.push_back({r.requestor, prop, type, std::move(bytes), 0});
      } else {
        XChangeProperty(dpy_, r.requestor, prop, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
      }
      reply.xselection.property = prop;
    };
    if (r.target == atoms_[kTargets]) {
      Atom targets[] = {atoms_[kTargets], atoms_[kUtf8String], XA_STRING, atoms_[kText]};
      XChangeProperty(dpy_, r.requestor, prop, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(targets),
                      4);
      reply.xselection.property = prop;
    } else if (r.target == atoms_[kUtf8String] || r.target == atoms_[kText]) {
      put(atoms_[kUtf8String], ToX(*clipboard_));
    } else if (r.target == XA_STRING) {
      std::string latin1;
      for (char16_t c : rtl::Utf8ToString(ToX(*clipboard_))) latin1 += c < 0x100 ? static_cast<char>(c) : '?';
      put(XA_STRING, std::move(latin1));
    }
  }
  XSendEvent(dpy_, r.requestor, False, 0, &reply);
}

// The requestor deleted the property: the next piece of an incremental transfer, and an empty one to end it.
void X11Backend::ContinueTransfer(const XPropertyEvent& p) {
  auto it = std::find_if(transfers_.begin(), transfers_.end(),
                         [&](const Transfer& t) { return t.requestor == p.window && t.property == p.atom; });
  if (it == transfers_.end() || p.state != PropertyDelete) return;
  std::size_t n = std::min(kChunk, it->bytes.size() - it->offset);
  XChangeProperty(dpy_, it->requestor, it->property, it->type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(it->bytes.data() + it->offset), static_cast<int>(n));
  it->offset += n;
  if (n == 0) {
    XSelectInput(dpy_, it->requestor, NoEventMask);
    transfers_.erase(it);
  }
}

// ---- Events -------------------------------------------------------------------------------------------------------

bool X11Backend::NextEvent(Event& out) {
  std::lock_guard lk(mu_);
  while (ready_.empty() && XPending(dpy_) > 0) {
    XEvent ev;
    XNextEvent(dpy_, &ev);
    Translate(ev);
  }
  if (ready_.empty()) AskAgainWhereHeld();
  XFlush(dpy_);
  if (ready_.empty()) {
    std::uint64_t v;
    while (::read(wake_, &v, sizeof v) > 0) {
    }
    if (XEventsQueued(dpy_, QueuedAlready) > 0) Wake();
    return false;
  }
  out = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

// Whether a FocusIn to one of our windows is already queued (focus moving between our own windows).
bool X11Backend::FocusInPending() {
  struct Scan {
    X11Backend* self;
    bool found = false;
  } scan{this};
  XEvent dummy;
  XEventsQueued(dpy_, QueuedAfterReading);
  XCheckIfEvent(
      dpy_, &dummy,
      [](Display*, XEvent* e, XPointer arg) -> Bool {
        auto* sc = reinterpret_cast<Scan*>(arg);
        if (e->type == FocusIn && e->xfocus.mode != NotifyGrab && e->xfocus.mode != NotifyUngrab &&
            sc->self->IdOf(e->xfocus.window))
          sc->found = true;
        return False;  // look only
      },
      reinterpret_cast<XPointer>(&scan));
  return scan.found;
}

// Whether the server gives the keys to the window the pointer is in: its focus is PointerRoot or the root (no manager
// runs, one has just ended, or the focused window went), and no grab of ours holds them.
bool X11Backend::KeysFollowPointer() {
  if (grabbedKeyboard_) return false;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  return focus == PointerRoot || focus == root_;
}

// Every change of the keys' holder goes through here, the one place to watch it change.
void X11Backend::SetKeyOwner(KeyOwner::Way way, Window window, Window leftByPointer) {
  keys_.way = way;
  keys_.window = window;
  keys_.leftByPointer = leftByPointer;
}

// A window of ours leaves the keys (hidden, destroyed, made anew, its focus gone): whether it held them.
bool X11Backend::DropKeyOwner(Window w) {
  if (keys_.window != w) return false;
  SetKeyOwner(KeyOwner::Way::NotOurs, 0, keys_.leftByPointer);
  return true;
}

// The window the pointer is in holds the keys while the server's focus follows the pointer. The program hears of it
// as of a focus the server gave (its activation asks the server for nothing: the keys go on following the pointer)
// once a key is typed there, as a click would activate it; the pointer's mere passing activates nothing.
void X11Backend::HoldKeysByPointer(Surface& s) { SetKeyOwner(KeyOwner::Way::ByPointer, s.window, keys_.leftByPointer); }

void X11Backend::TellKeysByPointer(Surface& s) {
  if (keys_.way == KeyOwner::Way::Told) return;
  SetKeyOwner(KeyOwner::Way::Told, s.window, keys_.leftByPointer);
  Event e;
  e.kind = kFocusInEvent;
  e.surface = IdOf(s.window);
  ready_.push_back(std::move(e));
}

// The pointer left the window holding the keys: they go where it went (another program's window, the root, another
// window of ours, which takes them at its first key). A window the program has active is no longer.
void X11Backend::LoseKeysByPointer(Surface& s) {
  SetKeyOwner(KeyOwner::Way::NotOurs, 0, keys_.way == KeyOwner::Way::Told ? s.window : 0);
  keysDown_.clear();
  Event e;
  e.kind = kFocusOutEvent;
  e.surface = IdOf(s.window);
  ready_.push_back(std::move(e));
}

void X11Backend::OnConfigure(Surface& s, const XConfigureEvent& c) {
  int x = c.x, y = c.y;
  // A real event is relative to the parent. On the root it is the position itself: asking the server where the
  // window is now would pair the size of this event with the place of a later request.
  if (!c.send_event && s.parent) {
    Window child;
    XTranslateCoordinates(dpy_, s.parent, root_, c.x, c.y, &x, &y, &child);
  }
  win::RECT r{x, y, x + c.width, y + c.height};
  auto it = std::find_if(s.requested.begin(), s.requested.end(), [&](const win::RECT& q) {
    return q.left == r.left && q.top == r.top && q.right == r.right && q.bottom == r.bottom;
  });
  if (it != s.requested.end()) {  // the echo of our own request (or an older one still on its way)
    s.requested.erase(s.requested.begin(), it + 1);
    s.newlyFramed = s.askAgain = false;
    // The last one is where the window is now, also when the manager moved it elsewhere in between (restoring
    // a window, a manager puts back its earlier place before it grants ours).
    if (!s.requested.empty()) return;
  }
  const SurfaceConfig& k = s.config;
  // A manager may make a window up to 65535 a side, and any client may send a notice of any size, 0 x 0 too: the
  // window takes at least a pixel and at most twice the screen each way (unless the program made it larger itself),
  // where its pictures still fit in memory. The server's window may stay larger; what lies past is never drawn.
  constexpr int kScreensAcross = 2;
  const int width = std::clamp(c.width, 1, std::max(k.width, kScreensAcross * screenSize_.cx));
  const int height = std::clamp(c.height, 1, std::max(k.height, kScreensAcross * screenSize_.cy));
  if (k.x == x && k.y == y && k.width == width && k.height == height) return;
  s.config.x = x, s.config.y = y;
  if (width != k.width || height != k.height) {
    s.config.width = width, s.config.height = height;
    FitPixmap(s);
  }
  Event e;
  e.kind = EventKind::Configure;
  e.surface = IdOf(s.window);
  e.x = x, e.y = y, e.width = width, e.height = height;
  ready_.push_back(e);
}

void X11Backend::TranslateKey(XKeyEvent& k) {
  bool down = k.type == KeyPress;
  KeySym sym = NoSymbol;
  char buf[16];
  XLookupString(&k, buf, sizeof buf, &sym, nullptr);  // the symbol of the current group and shift level
  int group = static_cast<int>((k.state >> 13) & 3);
  unsigned long groups[4];
  int n = 0;
  for (; n < 4; ++n) {
    groups[n] = XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(k.keycode), n, 0);
    if (groups[n] == NoSymbol) break;
  }
  KeySym current = XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(k.keycode), group, 0);
  // Keypad keys follow Num Lock, which only the shifted symbol shows.
  bool keypad = sym >= 0xff80 && sym <= 0xffbd;
  int vk = keypad ? x11::VirtualKeyOfKeysym(sym) : x11::VirtualKeyOfKey(k.keycode, current, groups, n);
  std::u16string text = x11::TypedText(sym, vk, k.state & ControlMask, k.state & Mod1Mask);
  if (!vk && !text.empty()) vk = 0xE7;  // VK_PACKET: a key known only by what it types still types it
  if (!vk) return;
  Event e;
  e.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
  e.surface = IdOf(k.window);
  e.x = k.x_root, e.y = k.y_root;
  e.vk = vk;
  e.repeat = down && keysDown_.count(k.keycode);
  if (down)
    keysDown_.insert(k.keycode);
  else
    keysDown_.erase(k.keycode);
  // The state is that before the event: a modifier key's own press or release shows in the result.
  unsigned mods = ModifiersOf(k.state);
  unsigned own = vk == 0x10 ? kShift : vk == 0x11 ? kControl : vk == 0x12 && sym != XK_ISO_Level3_Shift ? kAlt : 0u;
  e.modifiers = down ? (mods | own) : (mods & ~own);
  if (down) e.text = std::move(text);
  ready_.push_back(std::move(e));
}

void X11Backend::Translate(XEvent& ev) {
  // What the event says of the pointer (pointerAt_): its place, or that it may have gone anywhere meanwhile.
  switch (ev.type) {
    case MotionNotify: pointerAt_ = win::POINT{ev.xmotion.x_root, ev.xmotion.y_root}; break;
    case ButtonPress:
    case ButtonRelease:
      pointerAt_ = win::POINT{ev.xbutton.x_root, ev.xbutton.y_root};
      userTime_ = ev.xbutton.time;
      break;
    case KeyPress:
    case KeyRelease:
      pointerAt_ = win::POINT{ev.xkey.x_root, ev.xkey.y_root};
      userTime_ = ev.xkey.time;
      break;
    case EnterNotify:
    case LeaveNotify: pointerAt_ = win::POINT{ev.xcrossing.x_root, ev.xcrossing.y_root}; break;
    default: pointerAt_.reset();
  }
  if (TranslateDesktop(ev)) return;
  const SurfaceId id = IdOf(ev.xany.window);
  if (Surface* s = Find(id)) TranslateWindow(id, *s, ev);
}

// The events of the desktop rather than of a window of ours: the root's (the screen's size, the work area, the
// managers coming and going), the clipboard's, the keyboard's mapping. Whether the event was one.
bool X11Backend::TranslateDesktop(XEvent& ev) {
  if (ev.type == SelectionRequest) {
    Serve(ev.xselectionrequest);
    return true;
  }
  if (ev.type == SelectionClear) {
    // Any client can send this notice, and a real one may be older than our taking the selection back: the text is
    // let go only once the server names another owner.
    if (ev.xselectionclear.selection == atoms_[kClipboard] && XGetSelectionOwner(dpy_, atoms_[kClipboard]) != helper_)
      ownsClipboard_ = false, clipboard_.reset();
    return true;
  }
  if (ev.type == MappingNotify) {
    XRefreshKeyboardMapping(&ev.xmapping);
    return true;
  }
  if (ev.type == PropertyNotify && !transfers_.empty() && !IdOf(ev.xproperty.window) && ev.xproperty.window != root_) {
    ContinueTransfer(ev.xproperty);
    return true;
  }
  if (ev.type == PropertyNotify && ev.xproperty.window == root_) {
    if (ev.xproperty.atom == atoms_[kNetWorkarea] || ev.xproperty.atom == atoms_[kNetCurrentDesktop])
      ReadDesktop(screenSize_);
    if (ev.xproperty.atom == atoms_[kNetSupportingWmCheck]) CheckWindowManager();
    return true;
  }
  if (ev.type == DestroyNotify && wmCheck_ && ev.xdestroywindow.window == wmCheck_) {
    CheckWindowManager();
    return true;
  }
  // The screen set to another size (the root's StructureNotify): the root takes it. Only the server's own notice says
  // so; any client can send one.
  if (ev.type == ConfigureNotify && ev.xconfigure.window == root_) {
    if (!ev.xconfigure.send_event) ReadDesktop({ev.xconfigure.width, ev.xconfigure.height});
    return true;
  }
  // A compositing manager that starts announces itself; one that ends takes its owner window with it (a manager
  // replacing another may announce itself before the old window goes). Either way the owner is asked again.
  if (compositorOwner_ &&
      ((ev.type == ClientMessage && ev.xclient.window == root_ && ev.xclient.message_type == atoms_[kManager] &&
        static_cast<Atom>(ev.xclient.data.l[1]) == compositor_) ||
       (ev.type == DestroyNotify && ev.xdestroywindow.window == *compositorOwner_ && *compositorOwner_ != None))) {
    WatchCompositor();
    return true;
  }
  return false;
}

// The events of one of our windows, told to the program as its events: each kind of event to the routine that
// reads it, which fills the program's event and says whether there is one to tell.
void X11Backend::TranslateWindow(SurfaceId id, Surface& s, XEvent& ev) {
  Event e;
  e.surface = id;
  bool tell = false;
  switch (ev.type) {
    case MotionNotify:
      e.kind = EventKind::MouseMove;
      e.x = ev.xmotion.x_root, e.y = ev.xmotion.y_root;
      e.modifiers = ModifiersOf(ev.xmotion.state);
      tell = true;
      break;
    case ButtonPress:
    case ButtonRelease: tell = TranslateButton(ev.xbutton, e); break;
    case KeyPress:
    case KeyRelease: return TranslateWindowKey(s, ev.xkey);
    case EnterNotify:
    case LeaveNotify: tell = TranslateCrossing(s, ev.xcrossing, e); break;
    case FocusIn:
    case FocusOut: tell = TranslateFocus(s, ev.xfocus, e); break;
    case ConfigureNotify: return OnConfigure(s, ev.xconfigure);
    case ReparentNotify: return OnReparent(s, ev.xreparent);
    case Expose: return;  // the server showed the background image already
    case ClientMessage: tell = TranslateProtocol(ev, e); break;
    case PropertyNotify: tell = TranslateWindowState(s, ev.xproperty, e); break;
  }
  if (tell) ready_.push_back(std::move(e));
}

// A press or release of a button, or a turn of the wheel (its press). The buttons held are kept, and a capture's
// grab ends with the last release.
bool X11Backend::TranslateButton(const XButtonEvent& b, Event& e) {
  e.x = b.x_root, e.y = b.y_root;
  e.modifiers = ModifiersOf(b.state);
  if (b.button == Button4 || b.button == Button5) {
    if (b.type == ButtonRelease) return false;
    e.kind = EventKind::Wheel;
    e.wheel = b.button == Button4 ? 1 : -1;
    return true;
  }
  if (b.button < Button1 || b.button > Button3) return false;  // horizontal wheel and extra buttons
  e.kind = b.type == ButtonPress ? EventKind::ButtonDown : EventKind::ButtonUp;
  e.button = b.button == Button1 ? Button::Left : b.button == Button2 ? Button::Middle : Button::Right;
  const unsigned mask = Button1Mask << (b.button - Button1), held = b.state & (Button1Mask | Button2Mask | Button3Mask);
  buttons_ = b.type == ButtonPress ? held | mask : held & ~mask;
  if (pointerGrab_ && !buttons_) ApplyGrabs();  // the capture's grab ends with the release
  return true;
}

void X11Backend::TranslateWindowKey(Surface& s, XKeyEvent& k) {
  // Typed into a window of ours while none holds the focus (the pointer was there before its focus followed it): the
  // keys follow the pointer.
  if (k.type == KeyPress && !keys_.window && Focusable(s) && KeysFollowPointer()) HoldKeysByPointer(s);
  if (k.type == KeyPress && keys_.HeldByPointer(s.window)) TellKeysByPointer(s);
  TranslateKey(k);
}

// The pointer coming into the window or leaving it; the keys may follow it.
bool X11Backend::TranslateCrossing(Surface& s, const XCrossingEvent& c, Event& e) {
  if (c.mode != NotifyNormal || c.detail == NotifyInferior) return false;
  // The server's focus follows the pointer (the event says the window lies within the focus) and none of ours holds
  // it otherwise; a grab of ours keeps the keys where they are.
  if (!grabbedPointer_ && !grabbedKeyboard_) {
    if (c.type == EnterNotify && c.focus && !keys_.window && Focusable(s))
      HoldKeysByPointer(s);
    else if (c.type == LeaveNotify && keys_.HeldByPointer(s.window))
      LoseKeysByPointer(s);
  }
  e.kind = c.type == EnterNotify ? EventKind::Enter : EventKind::Leave;
  e.x = c.x_root, e.y = c.y_root;
  return true;
}

// The window gaining or losing the server's focus: who owns the keys.
bool X11Backend::TranslateFocus(Surface& s, const XFocusChangeEvent& f, Event& e) {
  if (f.mode == NotifyGrab || f.mode == NotifyUngrab || f.detail == NotifyInferior) return false;
  const bool byPointer = f.detail == NotifyPointer;
  if (f.type == FocusIn) {
    // The focus went to the root or PointerRoot (a manager ended, the focused window went) with the pointer in this
    // window: it holds the keys.
    if (byPointer) {
      if (!keys_.window && Focusable(s)) HoldKeysByPointer(s);
      return false;
    }
    SetKeyOwner(KeyOwner::Way::Focus, s.window, keys_.leftByPointer);
    e.kind = kFocusInEvent;
    return true;
  }
  if (byPointer && !keys_.HeldByPointer(s.window)) return false;
  DropKeyOwner(s.window);
  keysDown_.clear();                   // releases now go elsewhere: the next press is no repeat
  if (FocusInPending()) return false;  // the focus stays with us: no deactivation in between
  e.kind = kFocusOutEvent;
  return true;
}

// Only the server's own: any client can send one naming any window as the parent.
void X11Backend::OnReparent(Surface& s, const XReparentEvent& r) {
  if (r.send_event) return;
  s.parent = r.parent == root_ ? 0 : r.parent;
  s.newlyFramed = s.parent != 0;
  s.askAgain = false;
  s.asksLeft = kAsksAgain;
}

// The window manager's protocols: a ping is answered at once, a request to close told.
bool X11Backend::TranslateProtocol(const XEvent& ev, Event& e) {
  if (ev.xclient.message_type != atoms_[kWmProtocols]) return false;
  if (static_cast<Atom>(ev.xclient.data.l[0]) == atoms_[kNetWmPing]) {
    XEvent pong = ev;
    pong.xclient.window = root_;
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &pong);
    return false;
  }
  if (static_cast<Atom>(ev.xclient.data.l[0]) != atoms_[kWmDeleteWindow]) return false;
  e.kind = EventKind::CloseRequest;
  return true;
}

// The window's state as the manager keeps it: maximized, minimized or restored.
bool X11Backend::TranslateWindowState(Surface& s, const XPropertyEvent& p, Event& e) {
  if (p.atom == atoms_[kNetWmState]) {
    // The state we set on hidden windows comes back as notices: what it says matters only for our own request or a
    // window on the screen, and reading it costs a round trip.
    if (!s.maximizeAsked && (!s.mapped || s.iconic)) return false;
    bool vert = false, horz = false;
    for (const long item : ReadLongs(s.window, atoms_[kNetWmState], XA_ATOM, 64)) {
      const Atom a = static_cast<Atom>(item);
      vert = vert || a == atoms_[kStateMaxVert];
      horz = horz || a == atoms_[kStateMaxHorz];
    }
    const bool maximized = vert && horz;
    if (s.maximizeAsked) {  // our own request: done once the manager shows the state asked
      if (maximized == *s.maximizeAsked) s.maximizeAsked.reset();
      return false;
    }
    if (!s.mapped || s.iconic || maximized == s.config.maximized) return false;
    s.config.maximized = maximized;
    e.kind = maximized ? EventKind::Maximize : EventKind::Unmaximize;
    return true;
  }
  if (p.atom != atoms_[kWmState]) return false;
  const std::vector<long> wmState = ReadLongs(s.window, atoms_[kWmState], atoms_[kWmState], 2);
  const long state = wmState.empty() ? -1 : wmState[0];
  if (state == IconicState && !s.iconic) {
    s.iconic = true;
    e.kind = EventKind::Minimize;
    return true;
  }
  if (state == NormalState && s.iconic) {
    s.iconic = false;
    e.kind = EventKind::Restore;
    return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Backend> OpenX11(const char* name) {
  static std::once_flag once;
  std::call_once(once, [] { XInitThreads(); });
  Display* dpy = XOpenDisplay(name);
  if (!dpy) return nullptr;
  return std::make_unique<X11Backend>(dpy);
}

}  // namespace display
