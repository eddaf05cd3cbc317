// Per-thread message queues, sent and posted messages, retrieval order, timers, hooks, the message trace and the
// one poll()-based wait of each thread.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/threads.h"
#include "platform/win/internal.h"

namespace win::detail {
namespace {

constexpr std::size_t kMaxPosted = 10000;  // the platform's per-queue limit
constexpr UINT kMinTimerMs = 10;           // USER_TIMER_MINIMUM
// A timer is handed out only when nothing else is due, so a queue that never runs dry (a session reading a backlog
// of files as fast as the server answers, a window that asks for a paint each time it is painted) would hold every
// timer for as long as it lasts. After this many messages handed out in a row a timer due goes first: a timer waits
// behind a bounded run of messages, and a queue that runs dry now and then keeps the platform's order.
constexpr unsigned kTimerPatience = 16;

std::mutex& RegistryMu() {
  static auto* m = new std::mutex;
  return *m;
}
std::unordered_map<DWORD, std::weak_ptr<ThreadState>>& Registry() {
  static auto* r = new std::unordered_map<DWORD, std::weak_ptr<ThreadState>>;
  return *r;
}

// Marks the thread gone when it ends so senders do not wait for it forever.
struct ThreadHolder {
  std::shared_ptr<ThreadState> state;
  ~ThreadHolder();
};
thread_local ThreadHolder tHolder;

std::atomic<bool> gTraceOn{false};
std::mutex gTraceMu;
std::vector<trace::Entry> gTrace;

std::function<void(std::exception_ptr)>& ExceptionHandler() {
  static auto* h = new std::function<void(std::exception_ptr)>;
  return *h;
}

std::atomic<int> gTimerFailures{0};
std::atomic<std::uint64_t> gTimerSerial{0};
std::atomic<UINT_PTR> gNextHook{0x20000};
std::atomic<UINT_PTR> gNextThreadTimer{0x7FFF0000};
std::atomic<int> gNextWatch{1};

bool MatchesRange(UINT m, UINT min, UINT max) { return (min == 0 && max == 0) || (m >= min && m <= max); }

}  // namespace

bool MatchesWindow(HWND msgHwnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return msgHwnd == nullptr;
  return msgHwnd == filter || IsChild(filter, msgHwnd);
}

bool Passes(const MSG& m, HWND filter, UINT min, UINT max) {
  return MatchesWindow(m.hwnd, filter) && MatchesRange(m.message, min, max);
}

namespace {

void ProcessIncoming(ThreadState& ts) {
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard lk(ts.mu);
      if (ts.incoming.empty()) return;
      sm = ts.incoming.front();
      ts.incoming.pop_front();
    }
    LRESULT r = 0;
    ts.receiving.push_back(sm);
    if (auto w = Find(sm->hwnd)) r = Deliver(*w, sm->msg, sm->wp, sm->lp, trace::Kind::Sent);
    ts.receiving.pop_back();
    if (!sm->replied) {
      sm->replied = true;
      sm->result = r;
      sm->done = true;
      if (sm->sender) sm->sender->Wake();
    }
  }
}

void Drain(int fd) {
  std::uint64_t v;
  while (::read(fd, &v, sizeof v) > 0) {
  }
}

// A descriptor as a kernel object: signalled while it polls readable.
class FdObject : public rtl::KernelObject {
 public:
  explicit FdObject(int fd) : fd_(fd) {}
  int Fd() const override { return fd_; }

 private:
  int fd_;
};

// The watched descriptors a poll found ready, each with what it found, in the order they are watched.
using ReadyFds = std::vector<std::pair<WatchedFd, short>>;

// Of the thread's watched descriptors polled at `polled` (in the order of ts.fds), the ready ones, taken with their
// callbacks before any runs: a callback may stop watching, watch anew or have a watch wait for nothing. Only these
// are taken, as a look comes several times a message and finds one ready at most.
ReadyFds TakeReady(const ThreadState& ts, const pollfd* polled) {
  ReadyFds ready;
  for (std::size_t i = 0; i < ts.fds.size(); ++i)
    if (polled[i].revents) ready.emplace_back(ts.fds[i], polled[i].revents);
  return ready;
}

// Hands what a poll found ready to its owners: the display's events are read when it was found ready, and the
// callbacks of the ready watched descriptors that are still watched run.
void ServeReady(const ThreadState& ts, bool display, const ReadyFds& ready) {
  if (display) PumpDisplay();
  for (const auto& [w, rev] : ready) {
    bool still =
        std::any_of(ts.fds.begin(), ts.fds.end(), [&](const WatchedFd& f) { return f.id == w.id && f.events; });
    if (still) w.callback(w.fd, rev);
  }
}

// The one wait of a thread: its eventfd, the display, watched descriptors, extra descriptors, up to deadline.
// Returns the index of the first ready extra descriptor, or -1.
int WaitOnce(ThreadState& ts, std::uint64_t deadline, const std::vector<pollfd>& extra, bool serveFds) {
  // Nothing held stays off the screen while the thread sleeps; a look at what is ready (no deadline) is no sleep.
  FlushPresents(ts, deadline != 0);
  if (deadline != 0) gdi::ReleaseHeldMemory();
  std::vector<pollfd> fds;
  fds.push_back({ts.eventFd, POLLIN, 0});
  int disp = serveFds ? DisplayFd() : -1;
  if (disp >= 0) fds.push_back({disp, POLLIN, 0});
  std::size_t watchStart = fds.size();
  if (serveFds)
    for (auto& w : ts.fds) fds.push_back({w.Polled(), w.events, 0});
  std::size_t extraStart = fds.size();
  fds.insert(fds.end(), extra.begin(), extra.end());
  int n = rtl::clock::PollUntil(fds.data(), fds.size(), deadline);
  if (n <= 0) return -1;
  if (fds[0].revents) ts.Drained();
  if (serveFds) ServeReady(ts, disp >= 0 && fds[1].revents, TakeReady(ts, fds.data() + watchStart));
  for (std::size_t i = extraStart; i < fds.size(); ++i)
    if (fds[i].revents) return static_cast<int>(i - extraStart);
  return -1;
}

// Runs the callbacks of watched descriptors that are ready now, and reads display events: one look, served from
// what it found.
void ServeReadyFds(ThreadState& ts) {
  ts.fdsMayBeReady = false;
  const int disp = DisplayFd();
  if (ts.fds.empty() && disp < 0) return;
  // On the stack for as many descriptors as a thread watches but for a rare one: nothing is allocated for a look.
  constexpr std::size_t kOnStack = 8;
  const std::size_t n = ts.fds.size() + (disp >= 0);
  pollfd onStack[kOnStack];
  std::vector<pollfd> more(n > kOnStack ? n : 0);
  pollfd* const fds = n > kOnStack ? more.data() : onStack;
  std::size_t i = 0;
  if (disp >= 0) fds[i++] = {disp, POLLIN, 0};
  const std::size_t watchStart = i;
  for (auto& w : ts.fds) fds[i++] = {w.Polled(), w.events, 0};
  if (::poll(fds, n, 0) <= 0) return;
  const ReadyFds ready = TakeReady(ts, fds + watchStart);
  FlushPresents(ts, false);
  ServeReady(ts, disp >= 0 && fds[0].revents, ready);
}

std::uint64_t NextTimerDue(const ThreadState& ts) {
  std::uint64_t due = rtl::clock::kNever;
  for (auto& t : ts.timers) due = std::min(due, t.due);
  return due;
}

// The window manager's own timers run once when due, inside whichever wait is active.
void RunInternalTimers(ThreadState& ts) {
  std::uint64_t now = Now();
  for (std::size_t i = 0; i < ts.timers.size();) {
    if (ts.timers[i].internal && ts.timers[i].due <= now) {
      auto fn = std::move(ts.timers[i].internal);
      ts.timers.erase(ts.timers.begin() + static_cast<std::ptrdiff_t>(i));
      fn();
      i = 0;
    } else {
      ++i;
    }
  }
}

void ServeRuntime(ThreadState& ts) {
  RunInternalTimers(ts);
  ProcessIncoming(ts);
  if (ts.id == rtl::MainThreadID()) rtl::CheckSynchronize(0);
}

bool RetrieveTimer(ThreadState& ts, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  std::uint64_t now = Now();
  if (!MatchesRange(WM_TIMER, min, max)) return false;
  Timer* best = nullptr;
  for (auto& t : ts.timers) {
    if (t.internal || t.due > now || !MatchesWindow(t.hwnd, filter)) continue;
    if (!best || t.due < best->due || (t.due == best->due && t.serial < best->serial)) best = &t;
  }
  if (!best) return false;
  *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), Tick(), {}};
  out->pt = display::Current().ReportedPointerPosition();
  if (remove) best->due = now + best->interval;
  return true;
}

// The first posted message the retrieval takes. The quit message, kept apart from the others, is taken only where
// the caller says nothing else comes before it (input does), whatever the range, by a filter for no window or for
// messages posted to none.
bool RetrievePosted(ThreadState& ts, MSG* out, HWND filter, UINT min, UINT max, bool remove, bool orQuit = false) {
  std::lock_guard lk(ts.mu);
  for (auto it = ts.posted.begin(); it != ts.posted.end(); ++it) {
    if (!Passes(*it, filter, min, max)) continue;
    *out = *it;
    if (remove) ts.posted.erase(it);
    return true;
  }
  if (!orQuit || !ts.quitPosted || !MatchesWindow(nullptr, filter)) return false;
  *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(ts.quitCode), 0, Tick(), {}};
  if (remove) ts.quitPosted = false;
  return true;
}

// One pass over the queue in the platform's order, but for a timer due that has waited kTimerPatience messages: it
// goes first. The window manager's own timers and the messages other threads sent are served first. Posted messages
// go next; while none waits, the sources that can post more are served one step after the other, each followed by a
// look at the posted messages (the quit message with them once input has had its turn):
//   1. nothing more, unless a call of this thread may have made a descriptor ready (a send to a socket whose other end
//      it serves): then the descriptors, so that the event comes after the messages posted until then and not after
//      every message those post in turn, as the platform posts it when it happens;
//   2. the descriptors (the display, sockets), when step 1 did not look at them: what they bring comes after posted
//      messages anyway, and a busy queue costs no system call; then the messages sent meanwhile;
//   3. the input queue: the window events ahead of its first input message (activation, the window manager's
//      requests) are acted on, and that message handed out.
// Deliberate: what a step posts comes before input, paints and timers, where the platform would hand it out behind
// them.
bool RetrieveOnce(ThreadState& ts, MSG* out, HWND filter, UINT min, UINT max, UINT flags) {
  bool remove = flags & PM_REMOVE;
  ServeRuntime(ts);
  if (ts.timerPasses >= kTimerPatience) {
    if (RetrieveTimer(ts, out, filter, min, max, remove)) return true;
    if (!filter && !min && !max) ts.timerPasses = 0;  // none is due: the next one due waits its run from now
  }
  // The descriptors are looked at once a pass. The look a send asked for is this pass's look: when what it served
  // posted nothing, a second look straight after it would find what it found (a send and the wait for its answer
  // cost one look, not two).
  const int descriptorsAt = ts.fdsMayBeReady ? 1 : 2;
  for (int step = 1; step <= 3; ++step) {
    if (step == descriptorsAt) ServeReadyFds(ts);
    if (step == 2) ProcessIncoming(ts);
    if (step == 3 && NextInput(ts, out, filter, min, max, remove)) return true;
    if (RetrievePosted(ts, out, filter, min, max, remove, /*orQuit=*/step == 3)) return true;
  }
  if (MatchesRange(WM_PAINT, min, max) && NextPaint(ts, out, filter, remove)) return true;
  return RetrieveTimer(ts, out, filter, min, max, remove);
}

// Paints handed out one after another have their presents held; anything else ends the run and sends them.
bool Retrieve(ThreadState& ts, MSG* out, HWND filter, UINT min, UINT max, UINT flags) {
  const bool got = RetrieveOnce(ts, out, filter, min, max, flags);
  const bool idle = !got && !filter && !min && !max;  // nothing at all is left to retrieve
  if (idle || (got && out->message == WM_TIMER))
    ts.timerPasses = 0;
  else if (got && (flags & PM_REMOVE))
    ++ts.timerPasses;
  if (got && out->message == WM_PAINT && (flags & PM_REMOVE)) {
    if (!ts.holdPresents) ++ts.paintRuns;
    ts.holdPresents = true;
    return true;
  }
  FlushPresents(ts, idle);
  return got;
}

void AfterRetrieve(ThreadState& ts, MSG* msg, UINT flags) {
  ts.msgTime = msg->time;
  ts.msgPos = msg->pt;
  if (HasHooks(WH_GETMESSAGE)) CallHooks(WH_GETMESSAGE, HC_ACTION, flags & PM_REMOVE, reinterpret_cast<LPARAM>(msg));
}

bool HasWork(ThreadState& ts, UINT mask) {
  {
    std::lock_guard lk(ts.mu);
    if ((mask & QS_SENDMESSAGE) && !ts.incoming.empty()) return true;
  }
  MSG m;
  if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && RetrievePosted(ts, &m, nullptr, 0, 0, false, /*orQuit=*/true))
    return true;
  if ((mask & QS_INPUT) && NextInput(ts, &m, nullptr, 0, 0, false)) return true;
  if ((mask & QS_PAINT) && NextPaint(ts, &m, nullptr, false)) return true;
  if ((mask & QS_TIMER) && RetrieveTimer(ts, &m, nullptr, 0, 0, false)) return true;
  return false;
}

// Sends across threads and waits for the reply, serving messages sent to this thread meanwhile.
LRESULT SendAcross(Window& w, UINT msg, WPARAM wp, LPARAM lp, std::uint64_t timeout, bool* timedOut) {
  auto& ts = Current();
  auto target = w.thread;
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = w.hwnd;
  sm->msg = msg;
  sm->wp = wp;
  sm->lp = lp;
  sm->sender = CurrentShared();
  {
    std::lock_guard lk(target->mu);
    if (target->eventFd < 0) return 0;  // the thread has ended
    target->incoming.push_back(sm);
  }
  target->Wake();
  // The time-out runs on the platform clock like every other wait.
  std::uint64_t deadline =
      timeout == rtl::clock::kNever ? timeout : rtl::clock::DeadlineAfter(static_cast<std::uint32_t>(timeout));
  std::vector<pollfd> none;
  while (!sm->done) {
    ProcessIncoming(ts);
    if (sm->done) break;
    {
      std::lock_guard lk(target->mu);
      if (target->eventFd < 0) return 0;  // the target thread ended
    }
    if (Now() >= deadline) {
      if (timedOut) *timedOut = true;
      return 0;
    }
    WaitOnce(ts, deadline, none, false);
  }
  return sm->result;
}

}  // namespace

ThreadHolder::~ThreadHolder() {
  if (!state) return;
  tCurrent = nullptr;
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard lk(state->mu);
    pending.swap(state->incoming);
    ::close(state->eventFd);
    state->eventFd = -1;
  }
  for (auto& sm : pending) {
    sm->done = true;
    if (sm->sender) sm->sender->Wake();
  }
  ForgetThreadWindows(*state);
}

ThreadState::~ThreadState() {
  std::lock_guard lk(RegistryMu());
  auto it = Registry().find(id);
  if (it != Registry().end() && it->second.expired()) Registry().erase(it);
}

void ThreadState::Wake() {
  if (id == GetCurrentThreadId()) return;  // running: it looks at its queue before it waits
  if (wakePending.exchange(true)) return;  // written and not yet drained: the wait returns anyway
  std::lock_guard lk(mu);
  if (eventFd < 0) return;
  std::uint64_t one = 1;
  [[maybe_unused]] auto r = ::write(eventFd, &one, sizeof one);
}

// Drained first, cleared after: a wake that finds the flag still set was queued before the thread's next look at
// its queue, and one after the clear writes again.
void ThreadState::Drained() {
  Drain(eventFd);
  wakePending = false;
}

const std::shared_ptr<ThreadState>& CurrentShared() {
  auto& st = tHolder.state;
  if (!st) {
    st = std::make_shared<ThreadState>();
    st->id = GetCurrentThreadId();
    st->eventFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    tCurrent = st.get();
    {
      std::lock_guard lk(RegistryMu());
      Registry()[st->id] = st;
    }
    if (st->id == rtl::MainThreadID()) {
      std::weak_ptr<ThreadState> weak = st;
      rtl::SetWakeMainThread([weak] {
        if (auto s = weak.lock()) s->Wake();
      });
      rtl::SetMainThreadWait([weak](std::uint64_t deadline) {
        auto s = weak.lock();
        if (!s) return;
        std::vector<pollfd> none;
        ProcessIncoming(*s);
        WaitOnce(*s, deadline, none, false);
        ProcessIncoming(*s);
      });
    }
  }
  return st;
}

constinit thread_local ThreadState* tCurrent = nullptr;

std::shared_ptr<ThreadState> FindThread(DWORD id) {
  std::lock_guard lk(RegistryMu());
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : it->second.lock();
}

std::uint64_t Now() { return rtl::clock::NowMs(); }
DWORD Tick() { return rtl::clock::TickCount(); }

namespace {
bool Delivering(const ThreadState& ts, const Window* w) {
  for (auto* d = ts.delivering; d; d = d->outer)
    if (d->w == w) return true;
  return false;
}

// A window destroyed while its procedure ran is freed when the last delivery to it ends.
[[gnu::noinline]] void ReleaseIfDestroyed(ThreadState& ts, const Window& w) {
  if (Delivering(ts, &w)) return;
  auto it =
      std::find_if(ts.keptDestroyed.begin(), ts.keptDestroyed.end(), [&](const WindowPtr& k) { return k.get() == &w; });
  if (it == ts.keptDestroyed.end()) return;
  WindowPtr last = std::move(*it);  // freed after it has left the list
  ts.keptDestroyed.erase(it);
}

[[gnu::noinline, gnu::cold]] void HandOver(std::exception_ptr e) {
  auto& h = ExceptionHandler();
  if (h) h(std::move(e));
}

// The window's procedure is running: its entry is on the thread's delivering list. The list's previous head is
// kept here too, apart from the entry, whose address the list hands out: so it stays in a register across the
// procedure instead of making a round trip through memory on every send.
struct InDelivery {
  ThreadState& ts;
  Window& w;
  ThreadState::Delivery* outer;
  InDelivery(ThreadState& t, ThreadState::Delivery& entry) : ts(t), w(*entry.w), outer(entry.outer) {
    ts.delivering = &entry;
  }
  ~InDelivery() {
    ts.delivering = outer;
    if (!ts.keptDestroyed.empty()) [[unlikely]]
      ReleaseIfDestroyed(ts, w);
  }
};

inline LRESULT CallProcedure(ThreadState& ts, Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc = w.proc;
  if (!proc) return 0;
  ThreadState::Delivery entry{&w, ts.delivering};
  InDelivery during(ts, entry);
  try {
    return proc(w.hwnd, msg, wp, lp);
  } catch (...) {
    HandOver(std::current_exception());
  }
  return 0;
}

// The trace and the WM_CALLWNDPROC hooks see a message before the procedure does.
[[gnu::noinline]] LRESULT DeliverNoted(ThreadState& ts, Window& w, UINT msg, WPARAM wp, LPARAM lp, trace::Kind kind) {
  if (gTraceOn) {
    int depth = 1;
    for (auto* d = ts.delivering; d; d = d->outer) ++depth;
    std::lock_guard lk(gTraceMu);
    gTrace.push_back({w.hwnd, msg, wp, lp, kind, depth});
  }
  if (kind == trace::Kind::Sent && !ts.hooks.empty() && HasHooks(WH_CALLWNDPROC)) {
    CWPSTRUCT cwp{lp, wp, msg, w.hwnd};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, ts.receiving.empty() ? 0 : 1, reinterpret_cast<LPARAM>(&cwp));
  }
  return CallProcedure(ts, w, msg, wp, lp);
}
}  // namespace

LRESULT Deliver(Window& w, UINT msg, WPARAM wp, LPARAM lp, trace::Kind kind) {
  auto& ts = Current();
  if (gTraceOn || !ts.hooks.empty()) [[unlikely]]
    return DeliverNoted(ts, w, msg, wp, lp, kind);
  return CallProcedure(ts, w, msg, wp, lp);
}

void KeepWhileDelivered(const WindowPtr& w) {
  auto& ts = Current();
  if (Delivering(ts, w.get())) ts.keptDestroyed.push_back(w);
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return SendMessageW(hwnd, msg, wp, lp); }

bool HasHooks(int kind) {
  auto& ts = Current();
  return std::any_of(ts.hooks.begin(), ts.hooks.end(), [&](const Hook& h) { return h.kind == kind; });
}

LRESULT CallHooks(int kind, int code, WPARAM wp, LPARAM lp) {
  auto& ts = Current();
  for (auto& h : ts.hooks)
    if (h.kind == kind) return h.proc(code, wp, lp);
  return 0;
}

void SetInternalTimer(HWND hwnd, UINT_PTR tag, std::uint64_t due, std::function<void()> fn) {
  auto& ts = Current();
  KillInternalTimer(hwnd, tag);
  Timer t;
  t.hwnd = hwnd;
  t.id = tag;
  t.due = due;
  t.serial = gTimerSerial++;
  t.internal = std::move(fn);
  ts.timers.push_back(std::move(t));
  ts.Wake();
}

void KillInternalTimer(HWND hwnd, UINT_PTR tag) {
  auto& v = Current().timers;
  v.erase(
      std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.internal && t.hwnd == hwnd && t.id == tag; }),
      v.end());
}

void KillWindowTimers(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || !w->thread) return;
  auto& timers = w->thread->timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
               timers.end());
}

}  // namespace win::detail

namespace win {
using namespace detail;

// ---- Trace --------------------------------------------------------------------------------------------------------

namespace trace {
void Enable(bool on) { gTraceOn = on; }
bool Enabled() { return gTraceOn; }
void Clear() {
  std::lock_guard lk(gTraceMu);
  gTrace.clear();
}
std::vector<Entry> Take() {
  std::lock_guard lk(gTraceMu);
  std::vector<Entry> out;
  out.swap(gTrace);
  return out;
}
}  // namespace trace

void SetDispatchExceptionHandler(std::function<void(std::exception_ptr)> handler) {
  ExceptionHandler() = std::move(handler);
}

void SetTimerFailures(int count) { gTimerFailures = count; }

// ---- Watched descriptors ------------------------------------------------------------------------------------------

void DescriptorsMayBeReady() {
  if (detail::ThreadState* ts = detail::tCurrent; ts && !ts->fds.empty()) ts->fdsMayBeReady = true;
}

int WatchFd(int fd, short events, FdCallback callback) {
  auto& ts = Current();
  int id = gNextWatch++;
  ts.fds.push_back({id, fd, events, std::move(callback)});
  ts.Wake();
  return id;
}

void UnwatchFd(int watchId) {
  auto& v = Current().fds;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const WatchedFd& f) { return f.id == watchId; }), v.end());
}

void ChangeFdWatch(int watchId, short events) {
  auto& ts = Current();
  for (WatchedFd& f : ts.fds)
    if (f.id == watchId) {
      f.events = events;
      return;
    }
}

HANDLE FdWaitHandle(int fd) { return rtl::kernel::Add(std::make_shared<FdObject>(fd)); }

// ---- Sending and posting ------------------------------------------------------------------------------------------

namespace {
// A send to every top-level window, or to another thread's window (or to no window).
[[gnu::noinline]] LRESULT SendNotOwn(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) tops.push_back(h);
    for (HWND h : tops) SendMessageW(h, msg, wp, lp);
    return 0;
  }
  auto w = Get(hwnd);
  if (!w) return 0;
  return SendAcross(*w, msg, wp, lp, rtl::clock::kNever, nullptr);
}
}  // namespace

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (Window* own = FindOwn(hwnd)) [[likely]]  // no window has HWND_BROADCAST's handle
    return Deliver(*own, msg, wp, lp, trace::Kind::Sent);
  return SendNotOwn(hwnd, msg, wp, lp);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs, DWORD_PTR* result) {
  auto w = Get(hwnd);
  if (!w) return 0;
  LRESULT r;
  if (w->thread.get() == &Current()) {
    r = Deliver(*w, msg, wp, lp, trace::Kind::Sent);
  } else {
    bool timedOut = false;
    r = SendAcross(*w, msg, wp, lp, timeoutMs, &timedOut);
    if (timedOut) {
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
  }
  if (result) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  if (w->thread.get() == &Current()) {
    Deliver(*w, msg, wp, lp, trace::Kind::Sent);
    return TRUE;
  }
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wp = wp;
  sm->lp = lp;
  {
    std::lock_guard lk(w->thread->mu);
    if (w->thread->eventFd < 0) return FALSE;
    w->thread->incoming.push_back(sm);
  }
  w->thread->Wake();
  return TRUE;
}

namespace {
BOOL PostTo(ThreadState& ts, const MSG& m) {
  {
    std::lock_guard lk(ts.mu);
    if (ts.eventFd < 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (ts.posted.size() >= kMaxPosted) {
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return FALSE;
    }
    ts.posted.push_back(m);
  }
  ts.Wake();
  return TRUE;
}
}  // namespace

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), msg, wp, lp);
  if (hwnd == HWND_BROADCAST) {
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) PostMessageW(h, msg, wp, lp);
    return TRUE;
  }
  auto w = Get(hwnd);
  if (!w) return FALSE;
  MSG m{hwnd, msg, wp, lp, Tick(), {}};
  return PostTo(*w->thread, m);
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wp, LPARAM lp) {
  auto ts = threadId == GetCurrentThreadId() ? CurrentShared() : FindThread(threadId);
  if (!ts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return PostTo(*ts, MSG{nullptr, msg, wp, lp, Tick(), {}});
}

void PostQuitMessage(int exitCode) {
  auto& ts = Current();
  {
    std::lock_guard lk(ts.mu);
    ts.quitPosted = true;
    ts.quitCode = exitCode;
  }
  ts.Wake();
}

// ---- Retrieval ----------------------------------------------------------------------------------------------------

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  auto& ts = Current();
  std::vector<pollfd> none;
  while (!Retrieve(ts, msg, hwnd, filterMin, filterMax, PM_REMOVE)) WaitOnce(ts, NextTimerDue(ts), none, true);
  AfterRetrieve(ts, msg, PM_REMOVE);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  auto& ts = Current();
  if (!Retrieve(ts, msg, hwnd, filterMin, filterMax, removeFlags)) return FALSE;
  AfterRetrieve(ts, msg, removeFlags);
  return TRUE;
}

BOOL WaitMessage() {
  auto& ts = Current();
  std::vector<pollfd> none;
  for (;;) {
    ServeRuntime(ts);
    ServeReadyFds(ts);
    if (HasWork(ts, QS_ALLINPUT & ~QS_SENDMESSAGE)) return TRUE;
    WaitOnce(ts, NextTimerDue(ts), none, true);
  }
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeoutMs, DWORD wakeMask, DWORD flags) {
  auto& ts = Current();
  std::uint64_t deadline = rtl::clock::DeadlineAfter(timeoutMs);
  std::vector<std::shared_ptr<rtl::KernelObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto obj = rtl::kernel::Find(handles[i]);
    if (!obj) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(obj));
  }
  bool waitAll = flags & MWMO_WAITALL;
  std::vector<pollfd> none;
  for (;;) {
    if (ts.wakePending) ts.Drained();  // nothing written to the descriptor since it was last drained otherwise
    ServeRuntime(ts);
    // Without objects, the thread's own wait below looks at every descriptor and serves what is ready before it
    // sleeps: they are looked at here only when no such wait follows (the time is up), which spares a look at each
    // of a socket's replies. The objects' wait serves none of them.
    const bool late = Now() >= deadline;
    if (count || late) ServeReadyFds(ts);
    if (count) {
      DWORD r = rtl::kernel::Wait(objects, waitAll, 0);
      if (r != WAIT_TIMEOUT) return r;
    }
    if (HasWork(ts, wakeMask)) return WAIT_OBJECT_0 + count;
    if (late) return WAIT_TIMEOUT;
    std::uint64_t until = deadline;
    if (wakeMask & QS_TIMER) until = std::min(until, NextTimerDue(ts));
    if (count == 0) {
      WaitOnce(ts, until, none, true);
      continue;
    }
    if (waitAll) {  // all objects together; messages are looked at when the wait ends
      DWORD r = rtl::kernel::Wait(objects, true, until);
      if (r != WAIT_TIMEOUT) return r;
      continue;
    }
    // One kernel wait over the objects, this thread's queue, the display and the watched descriptors: the
    // objects change through the kernel's own wake-up, the rest by their descriptors.
    auto all = objects;
    all.push_back(std::make_shared<FdObject>(ts.eventFd));
    if (DisplayFd() >= 0) all.push_back(std::make_shared<FdObject>(DisplayFd()));
    for (auto& w : ts.fds)
      if (w.events) all.push_back(std::make_shared<FdObject>(w.fd));
    DWORD r = rtl::kernel::Wait(all, false, until);
    if (r < WAIT_OBJECT_0 + count || (r >= WAIT_ABANDONED && r < WAIT_ABANDONED + count)) return r;
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, timeoutMs, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

DWORD GetQueueStatus(UINT flags) {
  auto& ts = Current();
  DWORD r = 0;
  for (UINT bit : {QS_SENDMESSAGE, QS_POSTMESSAGE, QS_INPUT, QS_PAINT, QS_TIMER})
    if ((flags & bit) && HasWork(ts, bit)) r |= bit;
  return (r << 16) | r;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto& ts = Current();
    bool live = std::any_of(ts.timers.begin(), ts.timers.end(), [&](const Timer& t) {
      return t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam;
    });
    if (live) reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, Tick());
    return 0;
  }
  if (!msg->hwnd) return 0;
  Window* w = FindOwn(msg->hwnd);
  if (!w) return 0;  // messages for destroyed windows are dropped
  return Deliver(*w, msg->message, msg->wParam, msg->lParam, trace::Kind::Posted);
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  static std::mutex mu;
  static std::vector<std::u16string> names;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lk(mu);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (EqualNoCase(names[i], name)) return 0xC000 + static_cast<UINT>(i);
  if (names.size() >= 0x4000) return 0;
  names.emplace_back(name);
  return 0xC000 + static_cast<UINT>(names.size() - 1);
}

BOOL InSendMessage() {
  auto& r = Current().receiving;
  return !r.empty() && r.back()->sender && !r.back()->replied;
}

DWORD InSendMessageEx(LPVOID) {
  auto& r = Current().receiving;
  if (r.empty()) return ISMEX_NOSEND;
  DWORD f = r.back()->sender ? ISMEX_SEND : ISMEX_NOTIFY;
  if (r.back()->replied) f |= ISMEX_REPLIED;
  return f;
}

BOOL ReplyMessage(LRESULT result) {
  auto& r = Current().receiving;
  if (r.empty() || r.back()->replied) return FALSE;
  auto sm = r.back();
  sm->replied = true;
  sm->result = result;
  sm->done = true;
  if (sm->sender) sm->sender->Wake();
  return TRUE;
}

DWORD GetMessageTime() { return Current().msgTime; }
DWORD GetMessagePos() {
  auto& p = Current().msgPos;
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

// ---- Timers -------------------------------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  auto& ts = Current();
  if (hwnd) {
    auto w = Get(hwnd);
    if (!w) return 0;
    if (w->thread.get() != &ts) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  if (gTimerFailures > 0) {
    --gTimerFailures;
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return 0;
  }
  UINT interval = std::max(elapseMs, kMinTimerMs);
  if (elapseMs > 0x7FFFFFFF) interval = 0x7FFFFFFF;
  auto it = std::find_if(ts.timers.begin(), ts.timers.end(),
                         [&](const Timer& t) { return !t.internal && t.hwnd == hwnd && t.id == id && (hwnd || id); });
  if (it == ts.timers.end()) {
    if (!hwnd) id = gNextThreadTimer++;
    ts.timers.push_back({});
    it = ts.timers.end() - 1;
    it->serial = gTimerSerial++;
  }
  it->hwnd = hwnd;
  it->id = id;
  it->interval = interval;
  it->due = Now() + interval;
  it->proc = proc;
  ts.Wake();
  return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& v = Current().timers;
  auto it =
      std::find_if(v.begin(), v.end(), [&](const Timer& t) { return !t.internal && t.hwnd == hwnd && t.id == id; });
  if (it == v.end()) return FALSE;
  v.erase(it);
  return TRUE;
}

// ---- Hooks --------------------------------------------------------------------------------------------------------

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto ts = threadId == 0 || threadId == GetCurrentThreadId() ? CurrentShared() : FindThread(threadId);
  if (!ts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HHOOK h = reinterpret_cast<HHOOK>(gNextHook.fetch_add(2));
  std::lock_guard lk(ts->mu);
  ts->hooks.insert(ts->hooks.begin(), Hook{h, idHook, proc});
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::vector<std::shared_ptr<ThreadState>> all;
  {
    std::lock_guard lk(RegistryMu());
    for (auto& [id, weak] : Registry())
      if (auto s = weak.lock()) all.push_back(s);
  }
  for (auto& ts : all) {
    std::lock_guard lk(ts->mu);
    auto it = std::find_if(ts->hooks.begin(), ts->hooks.end(), [&](const Hook& h) { return h.handle == hook; });
    if (it != ts->hooks.end()) {
      ts->hooks.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_HOOK_HANDLE);
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp) {
  auto& hooks = Current().hooks;
  auto it = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == hooks.end()) return 0;
  int kind = it->kind;
  for (++it; it != hooks.end(); ++it)
    if (it->kind == kind) return it->proc(code, wp, lp);
  return 0;
}

}  // namespace win
