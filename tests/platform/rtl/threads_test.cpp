#include "platform/rtl/threads.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/syncobjs.h"

using rtl::TThread;

namespace {

// A thread whose Execute is a lambda.
class LambdaThread : public TThread {
 public:
  LambdaThread(bool suspended, std::function<void(LambdaThread&)> body)
      : TThread(suspended), body_(std::move(body)) {}
  ~LambdaThread() override {
    Terminate();
    if (!Suspended() && !FreeOnTerminate()) WaitFor();
  }
  using TThread::SetReturnValue;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(LambdaThread&)> body_;
};

// Serves Synchronize calls until the thread has finished.
void ServeUntilFinished(TThread& t) {
  while (!t.Finished()) rtl::CheckSynchronize(10);
  rtl::CheckSynchronize();
}

TEST(Thread, SynchronizeRunsOnTheMainThreadAndBlocksUntilDone) {
  std::vector<rtl::TThreadID> ran_on;
  std::vector<int> seen_after;
  auto* t = TThread::Create<LambdaThread>(false, [&](LambdaThread& self) {
    for (int i = 0; i < 3; ++i) {
      int value = 0;
      self.Synchronize([&] {
        ran_on.push_back(win::GetCurrentThreadId());
        value = i + 1;
      });
      seen_after.push_back(value);  // Synchronize returned only after the method ran
    }
  });
  EXPECT_NE(t->ThreadID(), rtl::MainThreadID());
  ServeUntilFinished(*t);
  delete t;
  EXPECT_EQ(ran_on, std::vector<rtl::TThreadID>(3, rtl::MainThreadID()));
  EXPECT_EQ(seen_after, (std::vector<int>{1, 2, 3}));
}

// The main thread waits for a worker that sits in Synchronize: WaitFor serves the call instead of deadlocking.
TEST(Thread, WaitForOnTheMainThreadServesSynchronize) {
  bool served = false;
  auto* t = TThread::Create<LambdaThread>(false, [&](LambdaThread& self) {
    self.Synchronize([&] { served = true; });
    self.SetReturnValue(42);
  });
  EXPECT_EQ(t->WaitFor(), 42u);
  EXPECT_TRUE(served);
  delete t;
}

TEST(Thread, ExceptionsAreRaisedAgainInTheCallerOrKeptAsFatal) {
  rtl::String caught;
  auto* t = TThread::Create<LambdaThread>(false, [&](LambdaThread& self) {
    try {
      self.Synchronize([] { throw rtl::EConvertError(u"'x' is not a valid integer value"); });
    } catch (const rtl::EConvertError& e) {
      caught = e.Message();
    }
    throw rtl::EAbort(u"stop");
  });
  t->WaitFor();
  EXPECT_EQ(caught, u"'x' is not a valid integer value");
  ASSERT_TRUE(t->FatalException());
  EXPECT_THROW(std::rethrow_exception(t->FatalException()), rtl::EAbort);
  delete t;
}

TEST(Thread, FreeOnTerminateRunsOnTerminateOnTheMainThreadThenFreesItself) {
  struct Counted : LambdaThread {
    std::atomic<bool>* destroyed;
    Counted(std::atomic<bool>* d) : LambdaThread(true, [](LambdaThread&) {}), destroyed(d) {}
    ~Counted() override { *destroyed = true; }
  };
  std::atomic<bool> destroyed{false};
  rtl::TThreadID terminate_ran_on = 0;
  TThread* sender = nullptr;
  auto* t = new Counted(&destroyed);
  t->SetFreeOnTerminate(true);
  t->OnTerminate = [&](TThread* s) {
    sender = s;
    terminate_ran_on = win::GetCurrentThreadId();
  };
  TThread* original = t;
  t->Start();
  while (!destroyed) rtl::CheckSynchronize(10);
  EXPECT_EQ(sender, original);
  EXPECT_EQ(terminate_ran_on, rtl::MainThreadID());
}

TEST(Thread, SuspendedThreadRunsOnlyAfterStart) {
  std::atomic<int> runs{0};
  {
    auto* never = new LambdaThread(true, [&](LambdaThread&) { ++runs; });
    EXPECT_TRUE(never->Suspended());
    EXPECT_THROW(never->WaitFor(), rtl::EThread);
    delete never;  // ends without running Execute
  }
  EXPECT_EQ(runs, 0);

  auto* t = new LambdaThread(true, [&](LambdaThread&) { ++runs; });
  t->Start();
  EXPECT_FALSE(t->Suspended());
  t->WaitFor();
  EXPECT_EQ(runs, 1);
  EXPECT_THROW(t->Start(), rtl::EThread);
  delete t;
}

TEST(Thread, ThreadHandleIsSignalledWhenTheThreadEnds) {
  rtl::TSimpleEvent go;
  auto* t = TThread::Create<LambdaThread>(false, [&](LambdaThread&) { go.WaitFor(win::INFINITE); });
  EXPECT_EQ(win::WaitForSingleObject(t->Handle(), 0), win::WAIT_TIMEOUT);
  go.SetEvent();
  EXPECT_EQ(win::WaitForSingleObject(t->Handle(), win::INFINITE), win::WAIT_OBJECT_0);
  delete t;
}

// Every wait of the main thread runs queued calls, so these checks watch the workers without waiting.
TEST(Thread, QueueDoesNotBlockKeepsOrderAndCanBeWithdrawn) {
  auto spin_until_finished = [](TThread* t) {
    while (!t->Finished()) std::this_thread::yield();
  };
  std::vector<int> order;
  auto* t = TThread::Create<LambdaThread>(false, [&](LambdaThread& self) {
    for (int i = 1; i <= 3; ++i) self.Queue([&order, i] { order.push_back(i); });
  });
  spin_until_finished(t);  // the worker went on without anybody running its calls
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(rtl::CheckSynchronize());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  auto* u = TThread::Create<LambdaThread>(false, [&](LambdaThread& self) { self.Queue([&] { order.push_back(9); }); });
  spin_until_finished(u);
  TThread::RemoveQueuedEvents(u);
  EXPECT_FALSE(rtl::CheckSynchronize());
  EXPECT_EQ(order.size(), 3u);
  delete t;
  delete u;
}

// The message loop's wait replaces the main thread's blocking and is woken for Synchronize.
TEST(Thread, MainThreadWaitHookIsUsedAndWoken) {
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
  int waits = 0;
  rtl::SetWakeMainThread([&] {
    {
      std::lock_guard g(m);
      woken = true;
    }
    rtl::clock::NotifyAll(cv);
  });
  rtl::TSimpleEvent go;
  rtl::SetMainThreadWait([&](std::uint64_t deadline) {
    go.SetEvent();  // the worker synchronises only once the main thread blocks here
    std::unique_lock lk(m);
    rtl::clock::WaitUntil(lk, cv, [&] { return woken; }, deadline);
    woken = false;
    ++waits;
  });
  bool served = false;
  auto* t = TThread::Create<LambdaThread>(false, [&](LambdaThread& self) {
    go.WaitFor(win::INFINITE);
    self.Synchronize([&] { served = true; });
  });
  t->WaitFor();
  rtl::SetMainThreadWait(nullptr);
  rtl::SetWakeMainThread(nullptr);
  EXPECT_TRUE(served);
  EXPECT_GE(waits, 1);
  delete t;
}

TEST(Thread, NamesAreCutToFifteenBytes) {
  char name[32] = {};
  auto* t = TThread::Create<LambdaThread>(false, [&](LambdaThread&) {
    TThread::NameThreadForDebugging("TTmxAsyncDnsLookupThread");
    pthread_getname_np(pthread_self(), name, sizeof name);
  });
  t->WaitFor();
  delete t;
  EXPECT_STREQ(name, "TTmxAsyncDnsLoo");
}

// A worker ticking on a 6 ms event time-out with its work synchronised into the main thread, as the
// rescale animation does: on virtual time with auto-advance the main thread's WaitFor drives the clock.
TEST(Thread, TimedWorkerRunsOnVirtualTimeDrivenByTheMainThreadsWait) {
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetAutoAdvance(true);
  std::uint64_t t0 = rtl::clock::NowMs();
  int ticks = 0;
  auto* t = TThread::Create<LambdaThread>(false, [&](LambdaThread& self) {
    rtl::TSimpleEvent time_event;
    while (time_event.WaitFor(6) == rtl::TWaitResult::wrTimeout && ticks < 10) self.Synchronize([&] { ++ticks; });
  });
  t->WaitFor();
  delete t;
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(rtl::clock::NowMs(), t0 + 66);
  rtl::clock::SetAutoAdvance(false);
  rtl::clock::UseVirtualTime(false);
}

}  // namespace
