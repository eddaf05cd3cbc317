#include "platform/rtl/clock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "platform/rtl/winbase.h"

namespace clk = rtl::clock;

namespace {

class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override {
    clk::UseVirtualTime(true);
    t0 = clk::NowMs();
  }
  void TearDown() override {
    clk::SetAutoAdvance(false);
    clk::UseVirtualTime(false);
  }
  std::uint64_t t0 = 0;
};

struct Pipe {
  int fd[2];
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    close(fd[0]);
    close(fd[1]);
  }
  void Send() { ASSERT_EQ(write(fd[1], "x", 1), 1); }
  void Take() {
    char c;
    ASSERT_EQ(read(fd[0], &c, 1), 1);
  }
};

// A condition nobody ever fulfils: only the deadline ends a wait on it.
struct Never {
  std::mutex m;
  std::condition_variable cv;
  bool Wait(std::uint64_t deadline) {
    std::unique_lock lk(m);
    return clk::WaitUntil(
        lk, cv, [] { return false; }, deadline);
  }
};

TEST_F(VirtualClock, SleepAdvancesAtOnceAndEveryReadingFollows) {
  std::uint32_t tick0 = clk::TickCount();
  win::LARGE_INTEGER qpc0, qpc1, freq;
  win::QueryPerformanceCounter(&qpc0);
  rtl::TDateTime local0 = clk::LocalNow();
  win::FILETIME ft0, ft1;
  win::GetSystemTimeAsFileTime(&ft0);

  win::Sleep(30000);

  EXPECT_EQ(clk::NowMs(), t0 + 30000);
  EXPECT_EQ(clk::TickCount() - tick0, 30000u);
  win::QueryPerformanceCounter(&qpc1);
  win::QueryPerformanceFrequency(&freq);
  EXPECT_EQ((qpc1.QuadPart - qpc0.QuadPart) / (freq.QuadPart / 1000), 30000);
  EXPECT_NEAR((clk::LocalNow() - local0) * 86400000.0, 30000.0, 1.0);
  win::GetSystemTimeAsFileTime(&ft1);
  auto as64 = [](const win::FILETIME& f) { return (std::uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime; };
  EXPECT_EQ(as64(ft1) - as64(ft0), 30000u * 10000u);
}

TEST_F(VirtualClock, TickCountWrapsWithItsOffsetWhileTheWideCountGoesOn) {
  clk::SetTickOffset(0xFFFFFF00u);
  std::uint64_t wide0 = clk::TickCount64();
  EXPECT_EQ(clk::TickCount(), 0xFFFFFF00u);
  clk::Advance(0x180);
  EXPECT_EQ(clk::TickCount(), 0x80u);
  EXPECT_EQ(clk::TickCount64() - wide0, 0x180u);
  // Differences taken the platform's way survive the wrap, unsigned and signed.
  EXPECT_EQ(clk::TickCount() - 0xFFFFFF00u, 0x180u);
  EXPECT_EQ(static_cast<std::int32_t>(clk::TickCount() - 0xFFFFFF00u), 0x180);
}

TEST_F(VirtualClock, LocalTimeIsSettableAndDecodesToSystemTime) {
  clk::SetVirtualLocalTime(46000.5);  // 2025-12-09 12:00:00 local
  EXPECT_NEAR(clk::LocalNow(), 46000.5, 1e-9);
  clk::Advance(90 * 60 * 1000 + 250);
  win::SYSTEMTIME st;
  win::GetLocalTime(&st);
  EXPECT_EQ(st.wYear, 2025);
  EXPECT_EQ(st.wMonth, 12);
  EXPECT_EQ(st.wDay, 9);
  EXPECT_EQ(st.wDayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(st.wHour, 13);
  EXPECT_EQ(st.wMinute, 30);
  EXPECT_EQ(st.wSecond, 0);
  EXPECT_EQ(st.wMilliseconds, 250);
}

TEST_F(VirtualClock, AWaiterWakesWhenAdvanceReachesItsDeadlineAndNotBefore) {
  Never never;
  std::atomic<std::uint64_t> woke_at{0};
  std::atomic<bool> result{true};
  std::thread waiter([&] {
    result = never.Wait(t0 + 5000);
    woke_at = clk::NowMs();
  });
  clk::Advance(4999);
  clk::Advance(1);
  waiter.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(woke_at, t0 + 5000);
}

TEST_F(VirtualClock, PollUntilEndsOnInputOrOnTheVirtualDeadline) {
  Pipe p;
  std::atomic<int> ready{-1};
  std::thread poller([&] {
    pollfd f{p.fd[0], POLLIN, 0};
    ready = clk::PollUntil(&f, 1, t0 + 1000);
  });
  clk::Advance(1000);
  poller.join();
  EXPECT_EQ(ready, 0);

  p.Send();
  pollfd f{p.fd[0], POLLIN, 0};
  EXPECT_EQ(clk::PollUntil(&f, 1, clk::kNever), 1);
  EXPECT_TRUE(f.revents & POLLIN);
  EXPECT_EQ(clk::NowMs(), t0 + 1000);
}

TEST(RealClock, DeadlinesInThePastEndWaitsAtOnce) {
  Never never;
  EXPECT_FALSE(never.Wait(clk::NowMs()));
  Pipe p;
  pollfd f{p.fd[0], POLLIN, 0};
  EXPECT_EQ(clk::PollUntil(&f, 1, clk::NowMs()), 0);
  p.Send();
  EXPECT_EQ(clk::PollUntil(&f, 1, clk::kNever), 1);
  EXPECT_EQ(clk::DeadlineAfter(win::INFINITE), clk::kNever);
}

TEST_F(VirtualClock, AutoAdvanceJumpsToTheEarliestDeadlineOfAllWaiters) {
  clk::SetAutoAdvance(true);
  Never worker_never, main_never;
  std::atomic<std::uint64_t> worker_woke{0};
  std::atomic<bool> registered{false};
  std::thread worker([&] {
    clk::ThreadScope participant;
    registered = true;
    worker_never.Wait(t0 + 5000);
    worker_woke = clk::NowMs();
  });
  while (!registered) std::this_thread::yield();
  EXPECT_FALSE(main_never.Wait(t0 + 60000));
  worker.join();
  EXPECT_EQ(worker_woke, t0 + 5000);  // the worker's earlier deadline came first
  EXPECT_EQ(clk::NowMs(), t0 + 60000);
}

// Time must not jump while a registered thread is running, a BusyScope is held or a QuietCheck says data is on
// its way: what the sender is about to deliver must arrive before the driver's deadline, on the same instant.
TEST_F(VirtualClock, AutoAdvanceWaitsForBusyThreads) {
  enum class Guard { kRegisteredThread, kBusyScope, kQuietCheck };
  for (Guard guard : {Guard::kRegisteredThread, Guard::kBusyScope, Guard::kQuietCheck}) {
    SCOPED_TRACE(static_cast<int>(guard));
    clk::SetAutoAdvance(true);
    std::uint64_t start = clk::NowMs();
    Pipe p;
    std::atomic<bool> registered{false}, sent{false};
    std::optional<clk::QuietCheck> quiet;
    if (guard == Guard::kQuietCheck) quiet.emplace([&] { return sent.load(); });
    std::thread sender([&] {
      std::optional<clk::ThreadScope> scope;
      std::optional<clk::BusyScope> busy;
      if (guard == Guard::kRegisteredThread) scope.emplace();
      if (guard == Guard::kBusyScope) busy.emplace();
      registered = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));  // real work, invisible to the clock
      p.Send();
      sent = true;
    });
    while (!registered) std::this_thread::yield();
    pollfd f{p.fd[0], POLLIN, 0};
    EXPECT_EQ(clk::PollUntil(&f, 1, start + 60000), 1);
    EXPECT_EQ(clk::NowMs(), start);
    sender.join();
  }
}

// Input already written to a blocked thread's descriptor is read before time moves.
TEST_F(VirtualClock, AutoAdvanceWaitsForReadyInputOfABlockedThread) {
  clk::SetAutoAdvance(true);
  Pipe p;
  std::atomic<std::uint64_t> read_at{0};
  std::atomic<bool> registered{false};
  std::thread reader([&] {
    clk::ThreadScope participant;
    registered = true;
    pollfd f{p.fd[0], POLLIN, 0};
    if (clk::PollUntil(&f, 1, clk::kNever) == 1) read_at = clk::NowMs();
  });
  while (!registered) std::this_thread::yield();
  p.Send();
  Never never;
  EXPECT_FALSE(never.Wait(t0 + 1000));
  reader.join();
  EXPECT_EQ(read_at, t0);

  // The driver's own input, too.
  p.Send();
  pollfd f{p.fd[0], POLLIN, 0};
  EXPECT_EQ(clk::PollUntil(&f, 1, t0 + 5000), 1);
  EXPECT_EQ(clk::NowMs(), t0 + 1000);
}

// Idle threads that wait without a deadline across switches of virtual time must never stop auto-advance: the
// switch's wake-up can reach such a waiter just before it blocks on real time. Each round switches after a
// different real delay, to land in that window now and then; a round that cannot move time fails the test.
TEST(VirtualClockSwitch, IdleWaitersNeverStopAutoAdvance) {
  struct Idle {  // each worker on its own lock, so that their wake-ups spread over the window
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
  };
  std::vector<Idle> idle(8);
  std::vector<std::thread> workers;
  for (auto& w : idle)
    workers.emplace_back([&w] {
      clk::ThreadScope participant;
      std::unique_lock lk(w.m);
      clk::WaitUntil(
          lk, w.cv, [&] { return w.stop; }, clk::kNever);
    });
  constexpr int kRounds = 2000;
  std::atomic<int> rounds{0};
  std::atomic<bool> abandon{false};
  std::thread driver([&] {
    for (int i = 0; i < kRounds && !abandon; ++i) {
      clk::UseVirtualTime(true);
      clk::SetAutoAdvance(true);
      Never never;
      never.Wait(clk::NowMs() + 10);  // returns only once every worker counts as blocked
      clk::SetAutoAdvance(false);
      clk::UseVirtualTime(false);
      auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds((i * 7919) % 60000);
      while (std::chrono::steady_clock::now() < until) {
      }
      ++rounds;
    }
  });
  // Watchdog only: a round takes milliseconds; one that has not ended after many seconds has stalled.
  int seen = -1;
  auto lastMove = std::chrono::steady_clock::now();
  while (rounds < kRounds && std::chrono::steady_clock::now() - lastMove < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (int r = rounds; r != seen) {
      seen = r;
      lastMove = std::chrono::steady_clock::now();
    }
  }
  EXPECT_EQ(rounds, kRounds) << "auto-advance stalled in round " << rounds;
  abandon = true;
  clk::UseVirtualTime(false);  // frees a stalled driver
  driver.join();
  for (auto& w : idle) {
    {
      std::lock_guard lk(w.m);
      w.stop = true;
    }
    clk::NotifyAll(w.cv);
  }
  for (auto& w : workers) w.join();
}

}  // namespace
