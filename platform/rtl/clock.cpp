#include "platform/rtl/clock.h"

#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/rtl/winbase.h"

namespace rtl::clock {
namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
// Under virtual time a blocked waiter re-checks its state this often (real time): it covers a notification that
// slipped between the check and the block, and lets the driver re-apply the auto-advance rule.
constexpr auto kWaiterSlice = std::chrono::milliseconds(2);
constexpr int kDriverSliceMs = 1;

std::int64_t ReadClock(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Waiter {
  std::thread::id thread = std::this_thread::get_id();
  std::uint64_t deadline = kNever;        // ms
  std::condition_variable* cv = nullptr;  // a condition waiter ...
  const pollfd* fds = nullptr;            // ... or a descriptor waiter, woken through wake_fd
  std::size_t count = 0;
  int wake_fd = -1;
  bool blocked = false;     // inside the blocking call, its condition seen false
  bool woken = false;       // notified or due, and has not run since
  bool onRealTime = false;  // a condition waiter blocked on real time (see TryJumpLocked)
};

struct State {
  std::mutex m;
  std::atomic<bool> virt{false};
  std::atomic<std::int64_t> vnow_ns{0};
  std::atomic<std::int64_t> real_offset_ns{0};  // keeps NowNs monotonic after virtual time ends
  std::atomic<std::uint64_t> tick_offset{0};
  std::atomic<std::int64_t> wall_base_ns{0};  // virtual: unix time = wall_base_ns + vnow_ns
  std::int64_t steady_base = ReadClock(CLOCK_MONOTONIC);
  std::vector<Waiter*> waiters;
  std::unordered_map<std::thread::id, int> participants;
  int busy = 0;
  std::vector<const std::function<bool()>*> quiet_checks;
  bool auto_advance = false;
  std::thread::id driver;
};

// Never destroyed: threads may still wait while static objects are torn down at exit.
State& S() {
  static State* s = [] {
    auto* st = new State;
    st->tick_offset = static_cast<std::uint64_t>(st->steady_base / kNsPerMs);  // ticks count from boot, as usual
    return st;
  }();
  return *s;
}

std::int64_t RealNowNs(const State& s) { return ReadClock(CLOCK_MONOTONIC) - s.steady_base + s.real_offset_ns; }

void WakeLocked(Waiter* w) {
  w->woken = true;
  if (w->cv) {
    w->cv->notify_all();
  } else {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(w->wake_fd, &one, sizeof one);
  }
}

void WakeDueLocked(State& s) {
  auto now_ms = static_cast<std::uint64_t>(s.vnow_ns / kNsPerMs);
  for (Waiter* w : s.waiters)
    if (w->deadline <= now_ms) WakeLocked(w);
}

// Every waiter but self's is blocked and not woken nor due, and every registered thread but self waits.
bool OthersSettledLocked(const State& s, std::thread::id self) {
  auto now_ms = static_cast<std::uint64_t>(s.vnow_ns / kNsPerMs);
  for (const Waiter* w : s.waiters)
    if (w->thread != self && (!w->blocked || w->woken || w->deadline <= now_ms)) return false;
  for (const auto& [thread, n] : s.participants) {
    if (thread == self) continue;
    bool blocked =
        std::any_of(s.waiters.begin(), s.waiters.end(), [&](const Waiter* w) { return w->thread == thread; });
    if (!blocked) return false;
  }
  return true;
}

// The auto-advance rule (clock.h). Called by the driver, with s.m held, when its own wait would block.
bool TryJumpLocked(State& s, const Waiter& self) {
  if (!s.auto_advance || self.thread != s.driver || s.busy > 0) return false;
  // A condition waiter that began to block on real time just as virtual time was switched on can miss the
  // switch's wake-up: that notify does not go through the waiter's own mutex. Until it has moved to virtual time
  // it is not counted as blocked, so wake it again each time the rule is applied, rather than stall for good.
  bool onRealTime = false;
  for (Waiter* w : s.waiters)
    if (w->onRealTime) {
      WakeLocked(w);
      onRealTime = true;
    }
  if (onRealTime) return false;
  if (!OthersSettledLocked(s, self.thread)) return false;
  auto now_ms = static_cast<std::uint64_t>(s.vnow_ns / kNsPerMs);
  std::uint64_t earliest = self.deadline;
  std::vector<pollfd> inputs;  // the driver's own descriptors count too: its input comes before time moves
  for (const Waiter* w : s.waiters) {
    for (std::size_t i = 0; i < w->count; ++i) inputs.push_back({w->fds[i].fd, w->fds[i].events, 0});
    if (w != &self) earliest = std::min(earliest, w->deadline);
  }
  if (!inputs.empty() && poll(inputs.data(), inputs.size(), 0) != 0) return false;
  for (const auto* quiet : s.quiet_checks)
    if (!(*quiet)()) return false;
  if (earliest == kNever || earliest <= now_ms) return false;
  s.vnow_ns = static_cast<std::int64_t>(earliest) * kNsPerMs;
  WakeDueLocked(s);
  return true;
}

struct Registration {
  State& s;
  Waiter& w;
  Registration(State& st, Waiter& wt) : s(st), w(wt) {
    std::lock_guard g(s.m);
    s.waiters.push_back(&w);
  }
  ~Registration() {
    std::lock_guard g(s.m);
    s.waiters.erase(std::find(s.waiters.begin(), s.waiters.end(), &w));
  }
};

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
constexpr std::int64_t kDateTimeEpochDays = -25569;  // 1899-12-30 counted from 1970-01-01

}  // namespace

std::uint64_t NowNs() {
  State& s = S();
  return static_cast<std::uint64_t>(s.virt ? s.vnow_ns.load() : RealNowNs(s));
}
std::uint64_t NowMs() { return NowNs() / kNsPerMs; }
std::uint64_t TickCount64() { return NowMs() + S().tick_offset; }
std::uint32_t TickCount() { return static_cast<std::uint32_t>(TickCount64()); }

std::int64_t UnixMs() {
  State& s = S();
  return (s.virt ? s.wall_base_ns + s.vnow_ns : ReadClock(CLOCK_REALTIME)) / kNsPerMs;
}

TDateTime LocalNow() {
  std::int64_t ms = UnixMs();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  std::int64_t days = DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) - kDateTimeEpochDays;
  std::int64_t day_ms = (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000 + ms % 1000;
  return static_cast<double>(days) + static_cast<double>(day_ms) / 86400000.0;
}

std::uint64_t DeadlineAfter(std::uint32_t ms) { return ms == win::INFINITE ? kNever : NowMs() + ms; }

void Sleep(std::uint32_t ms) {
  if (ms == 0) {
    sched_yield();
  } else if (IsVirtual()) {
    Advance(ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

void UseVirtualTime(bool on) {
  State& s = S();
  std::lock_guard g(s.m);
  if (on == s.virt) return;
  if (on) {
    s.vnow_ns = RealNowNs(s);
    s.wall_base_ns = ReadClock(CLOCK_REALTIME) - s.vnow_ns;
  } else {
    std::int64_t real = ReadClock(CLOCK_MONOTONIC) - s.steady_base;
    s.real_offset_ns = std::max<std::int64_t>(s.real_offset_ns, s.vnow_ns - real);
    s.auto_advance = false;
  }
  s.virt = on;
  for (Waiter* w : s.waiters) WakeLocked(w);  // let every waiter re-read its deadline on the new time
}

bool IsVirtual() { return S().virt; }

void Advance(std::uint64_t ms) {
  State& s = S();
  std::lock_guard g(s.m);
  if (!s.virt) return;
  s.vnow_ns += static_cast<std::int64_t>(ms) * kNsPerMs;
  WakeDueLocked(s);
}

void SetTickOffset(std::uint32_t offset) { S().tick_offset = offset - NowMs(); }

void SetVirtualLocalTime(TDateTime start) {
  State& s = S();
  if (!s.virt) return;
  double whole = std::floor(start);
  auto day_ms = static_cast<std::int64_t>(std::llround((start - whole) * 86400000.0));
  std::int64_t days = static_cast<std::int64_t>(whole) + kDateTimeEpochDays;
  // Civil date of those days, then mktime for the local zone's offset at that moment.
  std::time_t as_utc = static_cast<std::time_t>(days * 86400 + day_ms / 1000);
  std::tm tm{};
  gmtime_r(&as_utc, &tm);
  tm.tm_isdst = -1;
  std::time_t secs = mktime(&tm);
  s.wall_base_ns = (static_cast<std::int64_t>(secs) * 1000 + day_ms % 1000) * kNsPerMs - s.vnow_ns;
}

bool OthersSettled() {
  State& s = S();
  std::lock_guard g(s.m);
  return OthersSettledLocked(s, std::this_thread::get_id());
}

void SetAutoAdvance(bool on) {
  State& s = S();
  std::lock_guard g(s.m);
  s.auto_advance = on;
  s.driver = std::this_thread::get_id();
}

bool IsAutoAdvance() {
  State& s = S();
  std::lock_guard g(s.m);
  return s.auto_advance;
}

bool WaitUntilImpl(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, const std::function<bool()>& pred,
                   std::uint64_t deadline) {
  State& s = S();
  Waiter w;
  w.deadline = deadline;
  w.cv = &cv;
  Registration reg(s, w);
  while (!pred()) {
    if (!s.virt) {
      std::int64_t left = 0;
      {
        std::lock_guard g(s.m);
        if (s.virt) continue;
        if (deadline != kNever) {
          left = static_cast<std::int64_t>(deadline) * kNsPerMs - RealNowNs(s);
          if (left <= 0) break;
        }
        w.onRealTime = true;
      }
      if (deadline == kNever)
        cv.wait(lk);
      else
        cv.wait_for(lk, std::chrono::nanoseconds(left));
      std::lock_guard g(s.m);
      w.onRealTime = false;
      continue;
    }
    {
      std::lock_guard g(s.m);
      if (!s.virt) continue;
      if (static_cast<std::uint64_t>(s.vnow_ns / kNsPerMs) >= deadline) break;
      if (TryJumpLocked(s, w)) continue;
      w.blocked = true;
      w.woken = false;
    }
    cv.wait_for(lk, kWaiterSlice);
    std::lock_guard g(s.m);
    w.blocked = false;
  }
  return pred();
}

void NotifyAll(std::condition_variable& cv) {
  State& s = S();
  if (s.virt) {
    std::lock_guard g(s.m);
    for (Waiter* w : s.waiters)
      if (w->cv == &cv) w->woken = true;
  }
  cv.notify_all();
}

int WakeFdOfThisThread(WakeFdUser user) {
  struct Fd {
    int fd = -1;
    ~Fd() {
      if (fd >= 0) close(fd);
    }
  };
  thread_local Fd fds[2];
  Fd& f = fds[user == WakeFdUser::Clock ? 0 : 1];
  if (f.fd < 0) f.fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return f.fd;
}

int PollUntil(pollfd* fds, std::size_t count, std::uint64_t deadline) {
  State& s = S();
  std::vector<pollfd> set(fds, fds + count);
  set.push_back({WakeFdOfThisThread(WakeFdUser::Clock), POLLIN, 0});
  Waiter w;
  w.deadline = deadline;
  w.fds = fds;
  w.count = count;
  w.wake_fd = set.back().fd;
  Registration reg(s, w);
  for (;;) {
    int timeout = -1;
    if (s.virt) {
      std::lock_guard g(s.m);
      if (!s.virt) continue;
      bool due = static_cast<std::uint64_t>(s.vnow_ns / kNsPerMs) >= deadline;
      if (!due && TryJumpLocked(s, w)) continue;
      timeout = due ? 0 : (s.auto_advance && s.driver == w.thread ? kDriverSliceMs : -1);
      w.blocked = !due;
      w.woken = false;
    } else if (deadline != kNever) {
      std::int64_t left = static_cast<std::int64_t>(deadline) * kNsPerMs - RealNowNs(s);
      timeout = static_cast<int>(std::clamp<std::int64_t>((left + kNsPerMs - 1) / kNsPerMs, 0, 1 << 30));
    }
    int n = poll(set.data(), set.size(), timeout);
    {
      std::lock_guard g(s.m);
      w.blocked = false;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (set.back().revents) {
      std::uint64_t drained;
      [[maybe_unused]] auto r = read(set.back().fd, &drained, sizeof drained);
      --n;
    }
    if (n > 0 || timeout == 0) {
      for (std::size_t i = 0; i < count; ++i) fds[i].revents = set[i].revents;
      return n;
    }
    if (!s.virt && deadline != kNever && RealNowNs(s) >= static_cast<std::int64_t>(deadline) * kNsPerMs) {
      for (std::size_t i = 0; i < count; ++i) fds[i].revents = 0;
      return 0;
    }
  }
}

ThreadScope::ThreadScope() {
  State& s = S();
  std::lock_guard g(s.m);
  ++s.participants[std::this_thread::get_id()];
}

ThreadScope::~ThreadScope() {
  State& s = S();
  std::lock_guard g(s.m);
  auto it = s.participants.find(std::this_thread::get_id());
  if (--it->second == 0) s.participants.erase(it);
}

BusyScope::BusyScope() {
  State& s = S();
  std::lock_guard g(s.m);
  ++s.busy;
}

BusyScope::~BusyScope() {
  State& s = S();
  std::lock_guard g(s.m);
  --s.busy;
}

QuietCheck::QuietCheck(std::function<bool()> quiet) : quiet_(std::move(quiet)) {
  State& s = S();
  std::lock_guard g(s.m);
  s.quiet_checks.push_back(&quiet_);
}

QuietCheck::~QuietCheck() {
  State& s = S();
  std::lock_guard g(s.m);
  s.quiet_checks.erase(std::find(s.quiet_checks.begin(), s.quiet_checks.end(), &quiet_));
}

}  // namespace rtl::clock

namespace win {
namespace {
void ToSystemTime(std::int64_t unix_ms, bool local, SYSTEMTIME* st) {
  std::time_t secs = static_cast<std::time_t>(unix_ms / 1000);
  std::tm tm{};
  if (local)
    localtime_r(&secs, &tm);
  else
    gmtime_r(&secs, &tm);
  *st = {static_cast<WORD>(tm.tm_year + 1900), static_cast<WORD>(tm.tm_mon + 1), static_cast<WORD>(tm.tm_wday),
         static_cast<WORD>(tm.tm_mday),        static_cast<WORD>(tm.tm_hour),    static_cast<WORD>(tm.tm_min),
         static_cast<WORD>(tm.tm_sec),         static_cast<WORD>(unix_ms % 1000)};
}
}  // namespace

DWORD GetTickCount() { return rtl::clock::TickCount(); }
ULONGLONG GetTickCount64() { return rtl::clock::TickCount64(); }
void Sleep(DWORD ms) { rtl::clock::Sleep(ms); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  count->QuadPart = static_cast<LONGLONG>(rtl::clock::NowNs() / 100);
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 10'000'000;
  return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* ft) {
  constexpr std::int64_t kUnixEpochAsFileTime = 116'444'736'000'000'000;  // 1970-01-01 in 100 ns since 1601
  auto value = static_cast<std::uint64_t>(rtl::clock::UnixMs() * 10'000 + kUnixEpochAsFileTime);
  ft->dwLowDateTime = static_cast<DWORD>(value);
  ft->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

void GetLocalTime(SYSTEMTIME* st) { ToSystemTime(rtl::clock::UnixMs(), true, st); }
void GetSystemTime(SYSTEMTIME* st) { ToSystemTime(rtl::clock::UnixMs(), false, st); }

}  // namespace win
