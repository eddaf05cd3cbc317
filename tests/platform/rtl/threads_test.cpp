#include "platform/rtl/threads.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/syncobjs.h"

using rtl::TThread;

namespace {

// A thread whose Execute is a lambda.
class LambdaThread : public TThread {
 public:
  LambdaThread(bool suspended, std::function<void(LambdaThread&)> body) : TThread(suspended), body_(std::move(body)) {}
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
  std::atomic<bool> queued{false};
  rtl::SetWakeMainThread([&] { queued = true; });  // called once the worker's call waits for the main thread
  bool served = false;
  auto* t = TThread::Create<LambdaThread>(false, [&](LambdaThread& self) {
    self.Synchronize([&] { served = true; });
    self.SetReturnValue(42);
  });
  while (!queued) std::this_thread::yield();
  rtl::SetWakeMainThread(nullptr);
  EXPECT_EQ(t->WaitFor(), 42u);
  EXPECT_TRUE(served);
  delete t;
}

TEST(Thread, ExceptionsAreRaisedAgainInTheCallerOrKeptAsFatal) {
  rtl::String caught;
  auto* t = TThread::Create<LambdaThread>(false, [&](LambdaThread& self) {
    try {
      self.Synchronize([] { throw rtl::EConvertError(u"'x' не является допустимым целым значением"); });
    } catch (const rtl::EConvertError& e) {
      caught = e.Message();
    }
    throw rtl::EAbort(u"stop");
  });
  t->WaitFor();
  EXPECT_EQ(caught, u"'x' не является допустимым целым значением");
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
  rtl::TObject* sender = nullptr;
  auto* t = new Counted(&destroyed);
  t->SetFreeOnTerminate(true);
  t->OnTerminate = [&](rtl::TObject* s) {
    sender = s;
    terminate_ran_on = win::GetCurrentThreadId();
  };
  TThread* original = t;
  t->Start();
  while (!destroyed) rtl::CheckSynchronize(10);
  EXPECT_EQ(sender, static_cast<rtl::TObject*>(original));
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
    rtl::clock::WaitUntil(
        lk, cv, [&] { return woken; }, deadline);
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

namespace {

using win::HANDLE;
using win::TRUE;
using win::FALSE;

// One sequence of waits over the same three events; each step sees what the steps before it took.
TEST(KernelWait, ManualAndAutoResetEventsUnderWaitForMultipleObjects) {
  HANDLE manual_on = win::CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE manual_off = win::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE auto_on = win::CreateEventW(nullptr, FALSE, TRUE, nullptr);
  struct Step {
    std::vector<HANDLE> handles;
    bool all;
    win::DWORD expected;
  } steps[] = {
      {{manual_on, auto_on}, false, win::WAIT_OBJECT_0},  // the lowest signalled index wins ...
      {{auto_on}, false, win::WAIT_OBJECT_0},             // ... and the auto event was not taken
      {{auto_on}, false, win::WAIT_TIMEOUT},              // now it was
      {{manual_on}, false, win::WAIT_OBJECT_0},           // manual reset stays signalled
      {{manual_off, manual_on}, false, win::WAIT_OBJECT_0 + 1},
      {{manual_off, manual_on}, true, win::WAIT_TIMEOUT},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    auto& s = steps[i];
    EXPECT_EQ(win::WaitForMultipleObjects(s.handles.size(), s.handles.data(), s.all, 0), s.expected);
  }
  // Waiting for all takes nothing unless all are signalled, then takes every auto event at once.
  win::SetEvent(auto_on);
  HANDLE mixed[] = {manual_off, auto_on};
  EXPECT_EQ(win::WaitForMultipleObjects(2, mixed, TRUE, 0), win::WAIT_TIMEOUT);
  win::SetEvent(manual_off);
  EXPECT_EQ(win::WaitForMultipleObjects(2, mixed, TRUE, 0), win::WAIT_OBJECT_0);
  EXPECT_EQ(win::WaitForSingleObject(auto_on, 0), win::WAIT_TIMEOUT);
  EXPECT_EQ(win::WaitForSingleObject(manual_off, 0), win::WAIT_OBJECT_0);
  win::ResetEvent(manual_off);
  EXPECT_EQ(win::WaitForSingleObject(manual_off, 0), win::WAIT_TIMEOUT);
  for (HANDLE h : {manual_on, manual_off, auto_on}) EXPECT_TRUE(win::CloseHandle(h));
}

TEST(KernelWait, BadHandlesAndListsFail) {
  HANDLE e = win::CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE twice[] = {e, e};
  EXPECT_EQ(win::WaitForMultipleObjects(2, twice, TRUE, 0), win::WAIT_FAILED);
  EXPECT_EQ(rtl::GetLastError(), rtl::ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(win::CloseHandle(e));
  EXPECT_FALSE(win::CloseHandle(e));
  EXPECT_EQ(win::WaitForSingleObject(e, 0), win::WAIT_FAILED);  // closed handles are not reused
  EXPECT_EQ(rtl::GetLastError(), rtl::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(win::SetEvent(e));
}

TEST(KernelWait, AnAutoResetEventReleasesOneWaiterPerSet) {
  rtl::TEvent ev(nullptr, false, false);
  std::atomic<int> released{0};
  auto waiter = [&] {
    if (ev.WaitFor(win::INFINITE) == rtl::TWaitResult::wrSignaled) ++released;
  };
  std::thread a(waiter), b(waiter);
  ev.SetEvent();
  while (released == 0) std::this_thread::yield();
  EXPECT_EQ(ev.WaitFor(0), rtl::TWaitResult::wrTimeout);  // the one waiter took the signal
  ev.SetEvent();
  a.join();
  b.join();
  EXPECT_EQ(released, 2);
}

TEST(KernelWait, NamedEventsAreShared) {
  HANDLE first = win::CreateEventW(nullptr, TRUE, FALSE, u"LtrTestEvent");
  HANDLE second = win::CreateEventW(nullptr, TRUE, FALSE, u"LtrTestEvent");
  EXPECT_EQ(rtl::GetLastError(), rtl::ERROR_ALREADY_EXISTS);
  EXPECT_NE(first, second);
  win::SetEvent(first);
  EXPECT_EQ(win::WaitForSingleObject(second, 0), win::WAIT_OBJECT_0);
  win::CloseHandle(first);
  win::CloseHandle(second);
}

// The worker's time-out starts whenever it gets to run; the main thread's wait drives the clock to it.
TEST(KernelWait, EventTimeOutsRunOnTheVirtualClock) {
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetAutoAdvance(true);
  std::uint64_t t0 = rtl::clock::NowMs();
  rtl::TSimpleEvent never, done;
  rtl::TWaitResult result = rtl::TWaitResult::wrError;
  std::uint64_t returned_at = 0;
  std::thread waiter([&] {
    result = never.WaitFor(30000);
    returned_at = rtl::clock::NowMs();
    done.SetEvent();
  });
  EXPECT_EQ(done.WaitFor(win::INFINITE), rtl::TWaitResult::wrSignaled);
  waiter.join();
  EXPECT_EQ(result, rtl::TWaitResult::wrTimeout);
  EXPECT_EQ(returned_at, t0 + 30000);
  rtl::clock::SetAutoAdvance(false);
  rtl::clock::UseVirtualTime(false);
}

TEST(KernelWait, MutexIsOwnedRecursivelyAndAbandonedWithItsThread) {
  HANDLE m = win::CreateMutexW(nullptr, TRUE, nullptr);
  EXPECT_EQ(win::WaitForSingleObject(m, 0), win::WAIT_OBJECT_0);  // the owner enters again
  std::thread([&] {
    EXPECT_EQ(win::WaitForSingleObject(m, 0), win::WAIT_TIMEOUT);
    EXPECT_FALSE(win::ReleaseMutex(m));
  }).join();
  EXPECT_TRUE(win::ReleaseMutex(m));
  EXPECT_TRUE(win::ReleaseMutex(m));
  EXPECT_FALSE(win::ReleaseMutex(m));

  std::thread([&] { EXPECT_EQ(win::WaitForSingleObject(m, 0), win::WAIT_OBJECT_0); }).join();  // ends owning it
  EXPECT_EQ(win::WaitForSingleObject(m, 0), win::WAIT_ABANDONED);
  EXPECT_TRUE(win::ReleaseMutex(m));
  EXPECT_EQ(win::WaitForSingleObject(m, 0), win::WAIT_OBJECT_0);  // reported abandoned only once
  win::ReleaseMutex(m);
  win::CloseHandle(m);
}

TEST(KernelWait, CriticalSectionsAreReentrantAndExclusive) {
  rtl::TCriticalSection cs;
  win::CRITICAL_SECTION raw;
  win::InitializeCriticalSection(&raw);
  cs.Enter();
  cs.Enter();
  win::EnterCriticalSection(&raw);
  EXPECT_TRUE(win::TryEnterCriticalSection(&raw));
  std::thread([&] {
    EXPECT_FALSE(cs.TryEnter());
    EXPECT_FALSE(win::TryEnterCriticalSection(&raw));
  }).join();
  cs.Leave();
  cs.Leave();
  win::LeaveCriticalSection(&raw);
  win::LeaveCriticalSection(&raw);
  std::thread([&] {
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    EXPECT_TRUE(win::TryEnterCriticalSection(&raw));
    win::LeaveCriticalSection(&raw);
  }).join();
  win::DeleteCriticalSection(&raw);
}

// A waitable object of a later layer that is signalled while its descriptor has input.
class PipeObject : public rtl::KernelObject {
 public:
  PipeObject() { EXPECT_EQ(pipe(fd_), 0); }
  ~PipeObject() override {
    close(fd_[0]);
    close(fd_[1]);
  }
  int Fd() const override { return fd_[0]; }
  void Send() { ASSERT_EQ(write(fd_[1], "x", 1), 1); }

 private:
  int fd_[2];
};

TEST(KernelWait, DescriptorObjectsWaitTogetherWithEvents) {
  auto pipe_object = std::make_shared<PipeObject>();
  HANDLE handles[] = {win::CreateEventW(nullptr, FALSE, FALSE, nullptr), rtl::kernel::Add(pipe_object)};
  for (int signalled : {0, 1}) {  // the pipe stays readable: its case comes last
    SCOPED_TRACE(signalled);
    win::DWORD result = win::WAIT_FAILED;
    std::thread waiter([&] { result = win::WaitForMultipleObjects(2, handles, FALSE, win::INFINITE); });
    if (signalled == 1)
      pipe_object->Send();
    else
      win::SetEvent(handles[0]);
    waiter.join();
    EXPECT_EQ(result, win::WAIT_OBJECT_0 + signalled);
  }
  for (HANDLE h : handles) win::CloseHandle(h);
}

TEST(KernelWait, InterlockedOperationsReturnWhatThePlatformReturns) {
  volatile win::LONG v = 5;
  EXPECT_EQ(win::InterlockedIncrement(&v), 6);
  EXPECT_EQ(win::InterlockedDecrement(&v), 5);
  EXPECT_EQ(win::InterlockedExchangeAdd(&v, 10), 5);
  EXPECT_EQ(win::InterlockedExchange(&v, 7), 15);
  EXPECT_EQ(win::InterlockedCompareExchange(&v, 9, 1), 7);  // no match: unchanged
  EXPECT_EQ(v, 7);
  EXPECT_EQ(win::InterlockedCompareExchange(&v, 9, 7), 7);
  EXPECT_EQ(v, 9);
}

}  // namespace
