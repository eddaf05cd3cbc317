#pragma once
// Internal state of the window manager shared by its source files: windows, classes and per-thread queues.
// Nothing outside platform/win includes this header.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/display.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"

namespace win::detail {

struct ThreadState;
struct LookState;  // the standard look's per-window state (look_internal.h)

struct WndClass {
  std::u16string name;  // as registered; compared case-insensitively
  ATOM atom = 0;
  WNDCLASSEXW info;
  std::vector<std::uint8_t> extra;  // cbClsExtra bytes
  bool system = false;              // provided by the stand-in itself
  int windows = 0;                  // live windows of the class
};

struct Prop {
  std::u16string name;  // empty when the key is an atom
  ATOM atom = 0;
  HANDLE data = nullptr;
};

struct Window : std::enable_shared_from_this<Window> {
  HWND hwnd = nullptr;
  std::shared_ptr<WndClass> cls;
  std::shared_ptr<ThreadState> thread;
  DWORD style = 0, exStyle = 0;
  WNDPROC proc = nullptr;
  std::u16string text;
  Window* parent = nullptr;  // the desktop or message root for top-levels
  HWND owner = nullptr;
  std::vector<Window*> children;  // z-order: front() is the topmost
  UINT_PTR id = 0;                // GWLP_ID (or the menu handle of a top-level)
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<std::uint8_t> extra;  // cbWndExtra bytes
  std::vector<Prop> props;
  RECT rect;        // window rectangle in the parent's client coordinates
  RECT client;      // client rectangle in the parent's client coordinates
  RECT normalRect;  // restored position for placement, minimise and maximise
  // The last place a window manager gave the restored window, and the place it had before (see FollowManager).
  RECT managerFrom{}, managerTo{};
  POINT minPos{-1, -1}, maxPos{-1, -1};
  bool created = false;  // WM_NCCREATE answered
  bool destroying = false;
  std::atomic<bool> destroyed{false};  // read without the lock by Find's per-thread cache
  bool mapped = false;                 // shown on the display, apart from the WS_VISIBLE bit
  bool restoreToMaximized = false;
  bool redrawOff = false;          // WM_SETREDRAW FALSE
  bool hiddenByOwner = false;      // hidden because its owner was minimised
  HWND lastActivePopup = nullptr;  // the owned window that was active last
  HWND modalOver = nullptr;        // the window it was shown modally over while its owner is off screen (the
                                   // application's hidden window): the display keeps it above that one
  bool needSize = false;           // overlapped window not shown yet: WM_SIZE/WM_MOVE come at the first showing
  // Painting state.
  gdi::Region update;  // update region in client coordinates
  bool erasePending = false;
  bool framePending = false;
  bool internalPaint = false;
  bool paintCounted = false;  // counted among the windows with painting to do (CountPaint)
  HRGN windowRgn = nullptr;   // owned by the window once set
  // Layered attributes.
  COLORREF layerKey = 0;
  BYTE layerAlpha = 255;
  DWORD layerFlags = 0;
  bool pushedImage = false;  // fed by UpdateLayeredWindow: it shows the pushed image, painting never reaches it
  // Shown and still painting its first picture there: presented whole once painted (AwaitPicture).
  bool awaitingPicture = false;
  bool layerPerPixel = false;   // the pushed image's alpha is premultiplied coverage
  bool layerKeyed = false;      // pixels of layerKey's colour are holes
  bool transitionsOff = false;  // DWMWA_TRANSITIONS_FORCEDISABLED
  // Display surface of a top-level (0 = none) and its backing image, into which children paint too.
  std::uint64_t surface = 0;
  std::uint64_t stackedBelow = 0;   // the surface the display was last told it lies under (0 = on top)
  std::uint64_t surfaceLook = 255;  // the layered look (LayeredLook) the display last showed the image with
  // Layered where no compositing manager runs: presented blended over what lies beneath it (layered.cpp).
  bool composedHere = false;
  // Its image blended over what lies beneath, as last handed to the display; released when it is blended no more.
  std::vector<std::uint32_t, gdi::UnfilledAllocator<std::uint32_t>> composed;
  RECT shownRect{};  // the screen area the display shows it in; empty while unmapped or minimised
  // Where the surface starts in the window's image: a maximised window's frame lies beyond the work area, where
  // the desktop cuts it off, so its surface is the part within (the place a window manager gives it) and the
  // display is handed the image and areas from this corner on.
  POINT surfaceOffset{};
  RECT surfaceRect{};           // the screen area the display was last told the surface covers
  HICON desktopIcon = nullptr;  // the icon a desktop panel was last handed, and its pixels
  std::shared_ptr<const std::vector<std::uint32_t>> desktopIconImage;
  std::unique_ptr<gdi::OwnedSurface> backing;
  std::shared_ptr<LookState> look;  // scroll bars, system menu, caption state, dialog data

  bool IsChild() const { return (style & WS_CHILD) != 0; }
};

using WindowPtr = std::shared_ptr<Window>;

struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wp = 0;
  LPARAM lp = 0;
  std::shared_ptr<ThreadState> sender;  // null for notifications
  std::atomic<bool> done{false};
  bool replied = false;
  LRESULT result = 0;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  std::uint64_t due = 0;
  TIMERPROC proc = nullptr;
  std::uint64_t serial = 0;        // creation order, ties broken by it
  std::function<void()> internal;  // the window manager's own timers (mouse hover) run this instead of WM_TIMER
};

struct Hook {
  HHOOK handle = nullptr;
  int kind = 0;
  HOOKPROC proc = nullptr;
};

struct WatchedFd {
  int id = 0;
  int fd = -1;
  short events = 0;  // none: kept but not polled (poll() skips a negative descriptor, error and hang-up too)
  FdCallback callback;
  int Polled() const { return events ? fd : -1; }
};

struct ThreadState {
  DWORD id = 0;
  int eventFd = -1;
  std::mutex mu;  // guards the cross-thread fields below
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> incoming;
  bool quitPosted = false;
  int quitCode = 0;
  std::deque<display::Event> input;  // raw input: becomes messages at retrieval, after posted ones
  // Owner-thread fields.
  int charsVk = 0;  // the last key press and the text it typed, for TranslateMessage
  std::u16string chars;
  std::vector<Timer> timers;
  // Messages handed out one after another since the queue last ran dry or handed out a timer: past kTimerPatience a
  // timer due goes first.
  unsigned timerPasses = 0;
  // A call of this thread may have made one of its watched descriptors ready (DescriptorsMayBeReady): they are
  // looked at before the next posted message is handed out.
  bool fdsMayBeReady = false;
  std::vector<Hook> hooks;                              // newest first
  std::vector<std::shared_ptr<SentMessage>> receiving;  // sent messages being processed, innermost last
  // Windows whose procedure runs now, innermost first: each delivery links an entry held on its own stack.
  struct Delivery {
    Window* w;
    Delivery* outer;
  };
  Delivery* delivering = nullptr;
  std::vector<WindowPtr> keptDestroyed;  // destroyed while in delivering: freed when their delivery ends
  std::vector<WatchedFd> fds;
  struct Caret {
    HWND hwnd = nullptr;
    int width = 0, height = 0;
    POINT pos;
    int hidden = 1;   // ShowCaret calls still needed before it shows
    bool on = false;  // currently drawn (blink phase)
    bool gray = false;
  } caret;
  DWORD msgTime = 0;
  POINT msgPos;
  // While the thread works through a run of WM_PAINT messages its presents are held, per top-level, and sent
  // together when the run ends: a window painted with its frame and children reaches the display once.
  bool holdPresents = false;
  std::vector<std::pair<HWND, std::vector<RECT>>> heldPresents;
  // Top-levels of this thread that appeared and paint their picture, each with the count of paint runs then.
  std::vector<std::pair<HWND, std::uint64_t>> awaitingPicture;
  std::uint64_t paintRuns = 0;  // runs of WM_PAINT messages and forced updates begun
  ~ThreadState();
  // Makes the thread's wait return. The thread itself is running, so it is not woken; a wake already pending (the
  // descriptor written and not yet drained) is not written again.
  void Wake();
  // Empties the wake descriptor after a wait saw it; the thread looks at its queue afterwards.
  void Drained();
  std::atomic<bool> wakePending{false};
};

// ---- shared state and helpers ----
std::recursive_mutex& Lock();
const std::shared_ptr<ThreadState>& CurrentShared();
// The calling thread's state, held as a plain pointer beside its owner so that the message calls reach it without
// a call; null until the thread first needs it and again once the thread ends.
extern constinit thread_local ThreadState* tCurrent;
inline ThreadState& Current() {
  if (ThreadState* ts = tCurrent) [[likely]]
    return *ts;
  return *CurrentShared();
}
std::shared_ptr<ThreadState> FindThread(DWORD id);
WindowPtr Find(HWND hwnd);  // live window or nullptr (sets no error)
WindowPtr Get(HWND hwnd);   // as Find, sets ERROR_INVALID_WINDOW_HANDLE when missing
// The window of this thread that a message call found last. Only its own thread takes a window out of the table,
// so the pointer stays good until that thread forgets it (window.cpp); plain data, so it is safe to touch while the
// thread ends. The handle is null whenever the window is.
struct OwnLast {
  HWND hwnd = nullptr;
  Window* w = nullptr;
};
extern constinit thread_local OwnLast tOwnLast;
Window* FindOwnInTable(HWND hwnd);
// A live window of the calling thread, or nullptr (also for other threads' windows), found without the lock or a
// reference count when it is the one found last. The pointer is good while the calling thread does not destroy
// the window; Deliver keeps it alive through its own procedure.
inline Window* FindOwn(HWND hwnd) {
  if (hwnd == tOwnLast.hwnd) [[likely]]
    return tOwnLast.w;
  return FindOwnInTable(hwnd);
}
// A live window for a call that sends no message on the way: the calling thread's own as FindOwn finds it, another
// thread's held by `keep`. Nullptr when there is none; `setError` then sets ERROR_INVALID_WINDOW_HANDLE (as Get).
Window* FindForQuery(HWND hwnd, WindowPtr& keep, bool setError);
// A thread ended: its windows go away with it (no messages: nothing runs on that thread any more).
void ForgetThreadWindows(const ThreadState& ts);
Window* Desktop();
Window* MessageRoot();
// The children's handles, top of the z-order first, read under the lock so that the caller may send to them.
std::vector<HWND> ChildHandles(const Window& w);
bool IsRoot(const Window* w);
std::uint64_t Now();  // platform clock in milliseconds
DWORD Tick();

// Calls the window's procedure as the destination of a sent or dispatched message (recorded in the trace).
// A window destroyed by a procedure it is delivering to stays allocated until that delivery returns.
LRESULT Deliver(Window& w, UINT msg, WPARAM wp, LPARAM lp, trace::Kind kind);
// A window of this thread leaves the window table: kept alive while a delivery to it is under way.
void KeepWhileDelivered(const WindowPtr& w);
LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CallHooks(int kind, int code, WPARAM wp, LPARAM lp);
bool HasHooks(int kind);

// Internal SetWindowPos flags: the client area kept its size or position.
constexpr UINT kNoClientSize = 0x0800, kNoClientMove = 0x1000;

// Thickness of the non-client parts (frame, caption, menu bar, scroll bars) for a style: left/top/right/bottom.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
MINMAXINFO MinMaxInfo(Window& w);
// Bounds the size asked for a top-level window (one whose parent is the desktop) to what the display can show.
void BoundTopLevelSize(const Window& w, int& cx, int& cy);
RECT WorkArea();  // the display's, unless SPI_SETWORKAREA set another
void PaintNonClient(HWND hwnd, HDC dc, HRGN update);
// The standard look (frame painting, menus, scroll bars, dialogs): installed once, before the first window.
void InstallStandardLook();
void RegisterMDIClientClass();         // the "MDIClient" class (mdi.cpp), with the standard look
WNDPROC StandardClassProc(ATOM atom);  // procedure of a system class the standard look provides, or nullptr
int MenuBarHeight(const Window& w, int windowWidth);  // the menu bar wrapped at that width; 0 without one
void HideCaretFor(HWND hwnd);                         // painting hides the window's caret and shows it again afterwards
void ShowCaretFor(HWND hwnd);
void ActivateOther(Window& w);  // the active window is going away: activate the next top-level
bool ActivateWindow(HWND hwnd, bool mouse);
// The top-level loses activation: a move or size loop of it (or of a child in it) ends as if cancelled.
void EndMoveSizeOnDeactivation(HWND top);
// The enabled window shown modally over a disabled top-level (owned by it or shown over it), following nested
// modal windows; nullptr when there is none.
HWND ModalPopupOf(HWND top);
// The window under a screen point, asking WM_NCHITTEST on the way (HTTRANSPARENT passes to the window below).
HWND HitWindow(POINT screen, LRESULT* hitCode);

// Geometry helpers.
POINT ClientOrigin(const Window& w);  // screen position of the client area's top-left
POINT WindowOrigin(const Window& w);  // screen position of the window's top-left
RECT ScreenRect(const Window& w);
RECT ScreenClient(const Window& w);
Window* TopLevelOf(Window* w);
bool Visible(const Window& w);  // WS_VISIBLE up to the root
void KillWindowTimers(HWND hwnd);
// One-shot timer of the window manager itself on the calling thread, keyed by (hwnd, tag); replaces an earlier one.
void SetInternalTimer(HWND hwnd, UINT_PTR tag, std::uint64_t due, std::function<void()> fn);
void KillInternalTimer(HWND hwnd, UINT_PTR tag);
void ForgetWindowInput(Window& w);  // focus, capture, activation, caret pointing at a dying window
void RecalcClient(Window& w);       // WM_NCCALCSIZE (wParam FALSE) for the current window rectangle
void OnDestroyPaint(Window& w);
void SyncSurface(Window& w);  // pushes position, visibility and title of a top-level to the display
void DestroySurface(Window& w);
// Layered windows (layered.cpp): the display configuration of a layered look, presenting a top-level's area (blended
// over what lies beneath where the core composes it) and presenting again the layered windows above a changed area.
void ConfigureLayered(Window& w, display::SurfaceConfig& c);
void ReleaseComposed(Window& w);
std::uint64_t LayeredLook(const display::SurfaceConfig& c);
void PresentArea(Window& top, const std::vector<RECT>& windowAreas);
// Sends the presents held during a run of paints, and the pictures of top-levels that appeared once a run of paints
// has left them nothing to paint; all of them when the thread is idle (nothing in its queue, or about to sleep).
void FlushPresents(ThreadState& ts, bool idle = false);
void AwaitPicture(Window& top);  // a top-level appears: its display sees it only once painted
void PresentLayeredAbove(const Window* below, const RECT& screenArea);
bool PumpDisplay();  // reads display events into input queues; true when any arrived
int DisplayFd();
bool NextInput(ThreadState& ts, MSG* out, HWND filter, UINT min, UINT max, bool remove);
// A retrieval's filter (queue.cpp), the one test of every kind of message: no window takes every window's, the
// window (HWND)-1 only messages posted to no window, any other the window's own and its children's; a range of 0 to
// 0 takes every message.
bool MatchesWindow(HWND msgHwnd, HWND filter);
bool Passes(const MSG& m, HWND filter, UINT min, UINT max);
bool NextPaint(ThreadState& ts, MSG* out, HWND filter, bool remove);

// Value forms of the platform's rectangle functions.
inline bool Contains(const RECT& r, POINT p) { return PtInRect(&r, p); }
inline RECT Offset(RECT r, int dx, int dy) {
  OffsetRect(&r, dx, dy);
  return r;
}
inline bool Empty(const RECT& r) { return IsRectEmpty(&r); }
inline RECT Intersect(const RECT& a, const RECT& b) {
  RECT r;
  IntersectRect(&r, &a, &b);  // all zero when they do not meet
  return r;
}
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
std::u16string FromPtr(LPCWSTR s);
// Copies what fits of `text` with its terminator into a caller's buffer of `size` characters; returns the
// characters copied (0, and nothing written, without a buffer).
std::size_t CopyText(const std::u16string& text, WCHAR* buf, std::size_t size);

}  // namespace win::detail
