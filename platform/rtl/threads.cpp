#include "platform/rtl/threads.h"

#include <pthread.h>

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/kernel_internal.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/syncobjs.h"

namespace rtl {

// The kernel side of a TThread: its handle is signalled when the thread ends.
class ThreadObject : public KernelObject {
 public:
  bool IsSignaled() override { return ended; }
  // All guarded by the kernel lock.
  TThreadID id = 0;
  bool started = false;
  bool ended = false;
  Integer result = 0;  // ReturnValue, kept past a thread that frees itself
};

namespace {

struct SyncCall {
  TThread* thread;
  TThreadMethod method;
  bool queued;  // Queue: nobody waits for it
  bool done = false;
  std::exception_ptr error;
};

struct Bridge {
  // Guarded by the kernel lock.
  std::deque<std::shared_ptr<SyncCall>> calls;
  std::unordered_map<TThreadID, TThread*> live;  // for naming other threads
  // Guarded by hooks_m, so that waking the main thread never needs the kernel lock.
  std::mutex hooks_m;
  std::function<void()> wake;
  std::function<void(std::uint64_t)> wait;
};

Bridge& B() {
  static Bridge* b = new Bridge;  // never destroyed: threads may outlive static destruction
  return *b;
}

std::atomic<TThreadID> main_thread{0};
// The thread that initialises the program is the main thread, unless a library user came first.
TThreadID MainId() {
  TThreadID id = main_thread;
  if (id == 0 && main_thread.compare_exchange_strong(id, win::GetCurrentThreadId())) id = main_thread;
  return id;
}
[[maybe_unused]] const TThreadID initial_main_thread = MainId();
thread_local TThread* current_thread = nullptr;

std::function<void()> WakeFunction() {
  std::lock_guard g(B().hooks_m);
  return B().wake;
}

// Puts a call in the main thread's queue and wakes the main thread.
void Post(const std::shared_ptr<SyncCall>& call) {
  {
    auto lk = kernel::Lock();
    B().calls.push_back(call);
  }
  kernel::Changed();
  if (auto wake = WakeFunction()) wake();
}

}  // namespace

namespace kernel::detail {
bool SyncPendingLocked() { return !B().calls.empty(); }
bool HasMainThreadWait() {
  std::lock_guard g(B().hooks_m);
  return static_cast<bool>(B().wait);
}
void MainThreadWait(std::uint64_t deadline) {
  std::function<void(std::uint64_t)> wait;
  {
    std::lock_guard g(B().hooks_m);
    wait = B().wait;
  }
  if (wait) wait(deadline);
}
void WakeMainThread() {
  if (auto wake = WakeFunction()) wake();
}
}  // namespace kernel::detail

void SetMainThread() { main_thread = win::GetCurrentThreadId(); }
TThreadID MainThreadID() { return MainId(); }

void SetWakeMainThread(std::function<void()> wake) {
  std::lock_guard g(B().hooks_m);
  B().wake = std::move(wake);
}

void SetMainThreadWait(std::function<void(std::uint64_t deadline)> wait) {
  std::lock_guard g(B().hooks_m);
  B().wait = std::move(wait);
}

bool CheckSynchronize(Cardinal timeoutMs) {
  if (!TThread::IsMainThread()) return false;
  auto lk = kernel::Lock();
  if (timeoutMs > 0)
    clock::WaitUntil(
        lk, kernel::detail::Condition(), [] { return !B().calls.empty(); }, clock::DeadlineAfter(timeoutMs));
  // Every turn of the message loop asks: nothing queued costs no queue of our own.
  if (B().calls.empty()) return false;
  std::deque<std::shared_ptr<SyncCall>> calls;
  calls.swap(B().calls);
  lk.unlock();
  while (!calls.empty()) {
    auto call = calls.front();
    calls.pop_front();
    if (call->queued) {
      // The queued call's exception goes to the main thread's caller; the calls behind it stay queued.
      ScopeExit requeue([&] {
        auto lk = kernel::Lock();
        B().calls.insert(B().calls.begin(), calls.begin(), calls.end());
      });
      call->method();
      requeue.Dismiss();
      continue;
    }
    try {
      call->method();
    } catch (...) {
      call->error = std::current_exception();
    }
    {
      auto lk = kernel::Lock();
      call->done = true;
    }
    kernel::Changed();
  }
  return true;
}

TThread::TThread(bool CreateSuspended) : object_(std::make_shared<ThreadObject>()), create_suspended_(CreateSuspended) {
  handle_ = kernel::Add(object_);
  // Time must not move before the new thread counts as a participant of the clock.
  clock::BusyScope busy;
  thread_ = std::thread([this] { Run(); });
  auto lk = kernel::Lock();
  clock::WaitUntil(
      lk, kernel::detail::Condition(), [this] { return object_->id != 0; }, clock::kNever);
  thread_id_ = object_->id;
  B().live[thread_id_] = this;
}

// Terminates and waits for the thread; a never-started thread ends without running Execute.
void TThread::EndBeforeDestruction() {
  if (std::this_thread::get_id() == thread_.get_id() || finished_) return;
  Terminate();
  std::shared_ptr<KernelObject> object = object_;
  kernel::Wait(std::span(&object, 1), false, clock::kNever);
}

void TThread::BeforeDestruction() { EndBeforeDestruction(); }

TThread::~TThread() {
  EndBeforeDestruction();
  if (std::this_thread::get_id() == thread_.get_id())
    thread_.detach();  // freed by itself at the end of its run
  else
    thread_.join();
  RemoveQueuedEvents(this);
  {
    auto lk = kernel::Lock();
    B().live.erase(thread_id_);
  }
  kernel::Close(handle_);
}

void TThread::Run() {
  clock::ThreadScope participant;
  current_thread = this;
  std::shared_ptr<ThreadObject> object = object_;
  {
    auto lk = kernel::Lock();
    object->id = win::GetCurrentThreadId();
  }
  kernel::Changed();
  {
    auto lk = kernel::Lock();
    clock::WaitUntil(
        lk, kernel::detail::Condition(), [&] { return object->started || terminated_; }, clock::kNever);
  }
  if (!terminated_) {
    try {
      Execute();
    } catch (...) {
      fatal_exception_ = std::current_exception();
    }
  }
  const bool free_self = free_on_terminate_;
  finished_ = true;
  try {
    DoTerminate();
  } catch (...) {
    if (!fatal_exception_) fatal_exception_ = std::current_exception();
  }
  {
    auto lk = kernel::Lock();
    object->result = return_value_;
    object->ended = true;
  }
  kernel::Changed();
  current_thread = nullptr;
  if (free_self) Free();
}

void TThread::AfterConstruction() {
  if (!create_suspended_) Start();
}

void TThread::Start() {
  {
    auto lk = kernel::Lock();
    if (object_->started || finished_) throw EThread(u"Невозможно запустить выполняющийся или завершённый поток");
    object_->started = true;
  }
  kernel::Changed();
}

void TThread::Terminate() {
  terminated_ = true;
  kernel::Changed();  // ends the wait of a thread that was never started
}

Cardinal TThread::WaitFor() {
  if (CurrentThread() == this) throw EThread(u"Поток не может ожидать сам себя");
  if (Suspended()) throw EThread(u"Невозможно ожидать поток, который не был запущен");
  std::shared_ptr<ThreadObject> object = object_;
  std::shared_ptr<KernelObject> waitable = object;
  kernel::Wait(std::span(&waitable, 1), false, clock::kNever);
  auto lk = kernel::Lock();
  return static_cast<Cardinal>(object->result);  // `this` may be gone: a FreeOnTerminate thread frees itself
}

bool TThread::Suspended() const {
  auto lk = kernel::Lock();
  return !object_->started && !finished_;
}

void TThread::SetSuspended(bool value) {
  if (!value) {
    if (Suspended()) Start();
  } else if (!Suspended()) {
    throw EThread(u"Невозможно приостановить выполняющийся поток");
  }
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::Synchronize(TThread* thread, const TThreadMethod& method) {
  if (IsMainThread()) {
    method();
    return;
  }
  auto call = std::make_shared<SyncCall>(SyncCall{thread, method, false});
  Post(call);
  {
    auto lk = kernel::Lock();
    clock::WaitUntil(
        lk, kernel::detail::Condition(), [&] { return call->done; }, clock::kNever);
  }
  if (call->error) std::rethrow_exception(call->error);
}

void TThread::Queue(TThread* thread, const TThreadMethod& method) {
  if (IsMainThread()) {
    method();
    return;
  }
  Post(std::make_shared<SyncCall>(SyncCall{thread, method, true}));
}

void TThread::RemoveQueuedEvents(TThread* thread) {
  auto lk = kernel::Lock();
  auto& calls = B().calls;
  calls.erase(std::remove_if(calls.begin(), calls.end(), [&](auto& c) { return c->queued && c->thread == thread; }),
              calls.end());
}

TThread* TThread::CurrentThread() { return current_thread; }
bool TThread::IsMainThread() { return win::GetCurrentThreadId() == MainId(); }

void TThread::NameThreadForDebugging(const std::string& name, TThreadID threadId) {
  std::string cut = name.substr(0, 15);
  // Do not leave half of a multi-byte character at the cut.
  if (name.size() > 15)
    while (!cut.empty() && (static_cast<unsigned char>(name[cut.size()]) & 0xC0) == 0x80) cut.pop_back();
  if (threadId == static_cast<TThreadID>(-1) || threadId == win::GetCurrentThreadId()) {
    pthread_setname_np(pthread_self(), cut.c_str());
    return;
  }
  auto lk = kernel::Lock();
  auto it = B().live.find(threadId);
  if (it != B().live.end()) pthread_setname_np(it->second->thread_.native_handle(), cut.c_str());
}

}  // namespace rtl
