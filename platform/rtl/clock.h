#pragma once
// The one platform clock. Every tick count, timer, Sleep, Now and time-out reads it, and every timed wait in the
// process blocks through WaitUntil or PollUntil below, so that a test can run the whole program on virtual time.
//
// Virtual time (tests). UseVirtualTime(true) freezes the clock at its current reading. Time then moves only:
//  - when a test calls Advance(ms);
//  - when any thread calls Sleep(ms): the sleeper advances the clock by ms and returns at once;
//  - by auto-advance (SetAutoAdvance(true), used with the message loop): when the driver thread (the one that
//    switched auto-advance on, normally the GUI thread) blocks in WaitUntil/PollUntil, the clock jumps to the
//    earliest deadline among all waiters, the driver's own included, but only when nothing can run any more:
//      * every registered thread (each TThread while it runs, or a thread inside a ThreadScope) is blocked in
//        WaitUntil/PollUntil, not yet woken by NotifyAll, with no poll descriptor ready (so input already on its
//        way through a pipe, a socket or a pseudo-terminal is read before time moves);
//      * no waiter anywhere has been woken or has reached its deadline without having run yet;
//      * no thread is inside a BusyScope, and every QuietCheck answers true.
//    A peer in another process is invisible to the rule: run test peers as registered threads of the test
//    process, or register a QuietCheck that sees data still on its way (e.g. bytes the peer has not read yet).
//    The driver applies the rule each time its wait would block, and again every millisecond of real time
//    while it waits, so a thread that blocks or finishes later lets time move on.
// A waiter whose deadline the clock passes is woken. Switching virtual time on or off is done while no thread
// waits with a deadline (a test's set-up or tear-down); time read by NowMs stays monotonic across the switch.
// A thread waiting without a deadline (e.g. an idle worker) may wait across the switch: it is woken and moves to
// the new time, and until it has, auto-advance does not count it as blocked and keeps waking it.
//
// Rule for code that blocks: wait with WaitUntil on a condition variable whose notifier calls NotifyAll(cv)
// (not cv.notify_all()), or with PollUntil on file descriptors. A blocking call that bypasses both is seen by
// auto-advance as a busy thread, which stops time rather than letting it race ahead.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/rtl/types.h"

struct pollfd;

namespace rtl::clock {

constexpr std::uint64_t kNever = UINT64_MAX;  // a deadline that never comes

// Milliseconds since the clock started, monotonic, 64-bit.
std::uint64_t NowMs();
// Nanoseconds on the same scale (the high-resolution counter).
std::uint64_t NowNs();
// The platform's 32-bit tick count: NowMs() plus the tick offset, wrapping after 49.7 days.
std::uint32_t TickCount();
// The 64-bit tick count: NowMs() plus the tick offset, never wrapping.
std::uint64_t TickCount64();
// Local wall-clock time as TDateTime (virtual time: the set epoch plus elapsed virtual time).
TDateTime LocalNow();
// Wall-clock time in milliseconds since 1970-01-01 UTC (virtual time: follows the virtual clock).
std::int64_t UnixMs();

// The absolute deadline ms from now; 0xFFFFFFFF (the platform's INFINITE) gives kNever.
std::uint64_t DeadlineAfter(std::uint32_t ms);

// Blocks the calling thread for ms (virtual time: advances the clock instead). Sleep(0) yields.
void Sleep(std::uint32_t ms);

// Virtual time for tests. Enabling it freezes the clock at its current reading.
void UseVirtualTime(bool on);
bool IsVirtual();
void Advance(std::uint64_t ms);             // moves virtual time forward, waking waiters whose deadline passed
void SetTickOffset(std::uint32_t offset);   // TickCount() == offset at the current instant (to test wrap-around)
void SetVirtualLocalTime(TDateTime start);  // wall-clock reading at the current virtual instant
// True when every registered thread but the caller is blocked in WaitUntil/PollUntil, and no waiter has been woken
// or reached its deadline without having run since: all the time reached so far can make happen has happened.
// A test that moves the clock by hand while something holds auto-advance back waits for this after Advance.
bool OthersSettled();
// Auto-advance (see the rule above); the calling thread becomes the driver.
void SetAutoAdvance(bool on);
bool IsAutoAdvance();

// The wait primitive for condition variables. lk must hold the mutex that guards what pred reads, and whoever
// changes that state calls NotifyAll(cv) after the change. Returns pred() at the end: false means the deadline
// (absolute, on the NowMs scale) passed first.
bool WaitUntilImpl(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, const std::function<bool()>& pred,
                   std::uint64_t deadline);
template <class Pred>
bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, Pred pred, std::uint64_t deadline) {
  if (pred()) return true;
  return WaitUntilImpl(lk, cv, std::function<bool()>(std::move(pred)), deadline);
}
// Wakes every waiter of cv; call it after changing the state their predicates read.
void NotifyAll(std::condition_variable& cv);

// The wait primitive for descriptors: poll(2) with an absolute deadline (kNever: no time-out). Returns the
// number of ready descriptors, 0 at the deadline, -1 with errno on failure (EINTR is retried).
int PollUntil(pollfd* fds, std::size_t count, std::uint64_t deadline);

// The calling thread's wake descriptor (an eventfd) for one user, made on first use and closed when the thread
// ends. Each user has its own, so that one's wake-ups are never drained by the other's wait: PollUntil polls the
// clock's, and the kernel's object waits pass theirs to PollUntil among the descriptors they wait for.
enum class WakeFdUser { Clock, Kernel };
int WakeFdOfThisThread(WakeFdUser user);

// Registers the calling thread as one whose activity auto-advance waits for (TThread does this itself).
class ThreadScope {
 public:
  ThreadScope();
  ~ThreadScope();
  ThreadScope(const ThreadScope&) = delete;
  ThreadScope& operator=(const ThreadScope&) = delete;
};

// While any BusyScope lives, auto-advance does not move the clock (e.g. a test peer about to send data).
class BusyScope {
 public:
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

// While it lives, auto-advance moves the clock only when quiet() answers true. quiet is called with the clock's
// lock held, from the driver thread: it must be quick and must not call into the clock.
class QuietCheck {
 public:
  explicit QuietCheck(std::function<bool()> quiet);
  ~QuietCheck();
  QuietCheck(const QuietCheck&) = delete;
  QuietCheck& operator=(const QuietCheck&) = delete;

 private:
  std::function<bool()> quiet_;
};

}  // namespace rtl::clock
