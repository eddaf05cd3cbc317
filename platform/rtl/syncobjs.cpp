#include "platform/rtl/syncobjs.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/rtl/kernel_internal.h"
#include "platform/rtl/threads.h"

namespace rtl {
namespace {

struct Kernel {
  std::mutex m;
  std::condition_variable cv;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> handles;
  std::uintptr_t next = 1;
  std::unordered_map<String, std::weak_ptr<KernelObject>> names;
  std::atomic<bool> main_waiting{false};
  std::mutex fd_m;
  std::vector<int> fd_waiters;  // wake descriptors of waits that poll descriptors
};

Kernel& K() {
  static Kernel* k = new Kernel;  // never destroyed: threads may outlive static destruction
  return *k;
}

class EventObject : public KernelObject {
 public:
  EventObject(bool manual, bool state) : manual_(manual), state_(state) {}
  bool IsSignaled() override { return state_; }
  void Acquire() override {
    if (!manual_) state_ = false;
  }
  void Set(bool state) { state_ = state; }

 private:
  bool manual_;
  bool state_;
};

class MutexObject;
// The mutexes a thread owns, abandoned when the thread ends.
struct OwnedMutexes {
  std::vector<std::weak_ptr<MutexObject>> list;
  ~OwnedMutexes();
};
thread_local OwnedMutexes owned_mutexes;

class MutexObject : public KernelObject, public std::enable_shared_from_this<MutexObject> {
 public:
  bool IsSignaled() override { return count_ == 0 || owner_ == win::GetCurrentThreadId(); }
  void Acquire() override {
    if (count_++ == 0) {
      owner_ = win::GetCurrentThreadId();
      owned_mutexes.list.push_back(weak_from_this());
    }
    abandoned_ = false;
  }
  bool Abandoned() const override { return abandoned_; }
  bool Release() {
    if (count_ == 0 || owner_ != win::GetCurrentThreadId()) return false;
    if (--count_ == 0) owner_ = 0;
    return true;
  }
  void Abandon() {
    count_ = 0;
    owner_ = 0;
    abandoned_ = true;
  }
  bool Owned() const { return count_ > 0; }

 private:
  win::DWORD owner_ = 0;
  int count_ = 0;
  bool abandoned_ = false;
};

OwnedMutexes::~OwnedMutexes() {
  auto lk = kernel::Lock();
  for (auto& weak : list)
    if (auto m = weak.lock(); m && m->Owned()) m->Abandon();
  lk.unlock();
  kernel::Changed();
}

bool Ready(std::span<const std::shared_ptr<KernelObject>> objects, bool all) {
  if (all) return std::all_of(objects.begin(), objects.end(), [](auto& o) { return o->IsSignaled(); });
  return std::any_of(objects.begin(), objects.end(), [](auto& o) { return o->IsSignaled(); });
}

constexpr win::DWORD kNotReady = 0xFFFFFFFE;

win::DWORD TryTake(std::span<const std::shared_ptr<KernelObject>> objects, bool all) {
  if (all) {
    if (!Ready(objects, true)) return kNotReady;
    win::DWORD result = win::WAIT_OBJECT_0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]->Abandoned() && result == win::WAIT_OBJECT_0) result = win::WAIT_ABANDONED + i;
      objects[i]->Acquire();
    }
    return result;
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i]->IsSignaled()) continue;
    bool abandoned = objects[i]->Abandoned();
    objects[i]->Acquire();
    return (abandoned ? win::WAIT_ABANDONED : win::WAIT_OBJECT_0) + static_cast<win::DWORD>(i);
  }
  return kNotReady;
}

// Waits for objects exposing descriptors: polls them together with this thread's wake descriptor, which
// Changed() writes, so state changes of the other objects end the poll too. Called with the kernel lock held, so
// that no change slips in before the wake descriptor is registered; returns with it held again.
void PollObjects(std::unique_lock<std::mutex>& lk, std::span<const std::shared_ptr<KernelObject>> objects,
                 std::uint64_t deadline) {
  Kernel& k = K();
  std::vector<pollfd> set;
  for (auto& o : objects)
    if (o->Fd() >= 0) set.push_back({o->Fd(), POLLIN, 0});
  int wake = clock::WakeFdOfThisThread(clock::WakeFdUser::Kernel);
  set.push_back({wake, POLLIN, 0});
  {
    std::lock_guard g(k.fd_m);
    k.fd_waiters.push_back(wake);
  }
  lk.unlock();
  clock::PollUntil(set.data(), set.size(), deadline);
  std::uint64_t drained;
  [[maybe_unused]] auto r = read(wake, &drained, sizeof drained);
  {
    std::lock_guard g(k.fd_m);
    k.fd_waiters.erase(std::find(k.fd_waiters.begin(), k.fd_waiters.end(), wake));
  }
  lk.lock();
}

}  // namespace

bool KernelObject::IsSignaled() {
  pollfd p{Fd(), POLLIN, 0};
  return p.fd >= 0 && poll(&p, 1, 0) > 0;
}

namespace kernel {

namespace detail {
std::condition_variable& Condition() { return K().cv; }
}  // namespace detail

std::unique_lock<std::mutex> Lock() { return std::unique_lock(K().m); }

void Changed() {
  Kernel& k = K();
  clock::NotifyAll(k.cv);
  {
    std::lock_guard g(k.fd_m);
    for (int fd : k.fd_waiters) {
      std::uint64_t one = 1;
      [[maybe_unused]] auto n = write(fd, &one, sizeof one);
    }
  }
  if (k.main_waiting) detail::WakeMainThread();
}

win::HANDLE Add(std::shared_ptr<KernelObject> object) {
  Kernel& k = K();
  std::lock_guard g(k.m);
  std::uintptr_t value = k.next++ * 4;
  k.handles.emplace(value, std::move(object));
  return reinterpret_cast<win::HANDLE>(value);
}

std::shared_ptr<KernelObject> Find(win::HANDLE handle) {
  Kernel& k = K();
  std::lock_guard g(k.m);
  auto it = k.handles.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == k.handles.end() ? nullptr : it->second;
}

bool Close(win::HANDLE handle) {
  Kernel& k = K();
  std::lock_guard g(k.m);
  return k.handles.erase(reinterpret_cast<std::uintptr_t>(handle)) > 0;
}

win::DWORD Wait(std::span<const std::shared_ptr<KernelObject>> objects, bool all, std::uint64_t deadline) {
  Kernel& k = K();
  const bool main = TThread::IsMainThread();
  const bool polls = std::any_of(objects.begin(), objects.end(), [](auto& o) { return o->Fd() >= 0; });
  auto lk = Lock();
  for (;;) {
    if (win::DWORD r = TryTake(objects, all); r != kNotReady) return r;
    if (main && detail::SyncPendingLocked()) {
      lk.unlock();
      CheckSynchronize();
      lk.lock();
      continue;
    }
    if (clock::NowMs() >= deadline) return win::WAIT_TIMEOUT;
    if (polls) {
      PollObjects(lk, objects, deadline);
    } else if (main && detail::HasMainThreadWait()) {
      k.main_waiting = true;
      lk.unlock();
      detail::MainThreadWait(deadline);
      lk.lock();
      k.main_waiting = false;
    } else {
      clock::WaitUntil(
          lk, k.cv, [&] { return Ready(objects, all) || (main && detail::SyncPendingLocked()); }, deadline);
    }
  }
}

}  // namespace kernel

THandleObject::~THandleObject() { kernel::Close(handle_); }

TWaitResult THandleObject::WaitFor(Cardinal timeout) {
  switch (win::WaitForSingleObject(handle_, timeout)) {
    case win::WAIT_OBJECT_0: return TWaitResult::wrSignaled;
    case win::WAIT_TIMEOUT: return TWaitResult::wrTimeout;
    case win::WAIT_ABANDONED: return TWaitResult::wrAbandoned;
    default: return TWaitResult::wrError;
  }
}

TEvent::TEvent() : TEvent(nullptr, true, false) {}

TEvent::TEvent(win::SECURITY_ATTRIBUTES* attributes, bool manualReset, bool initialState, const String& name)
    : THandleObject(win::CreateEventW(attributes, manualReset, initialState, name.empty() ? nullptr : name.c_str())) {}

void TEvent::SetEvent() { win::SetEvent(Handle()); }
void TEvent::ResetEvent() { win::ResetEvent(Handle()); }

}  // namespace rtl

namespace win {

namespace {
std::recursive_mutex& Lock(CRITICAL_SECTION* cs) {
  return *std::launder(reinterpret_cast<std::recursive_mutex*>(cs->storage));
}

constexpr DWORD ERROR_NOT_OWNER = 288;

template <class T>
std::shared_ptr<T> FindAs(HANDLE handle) {
  auto object = std::dynamic_pointer_cast<T>(rtl::kernel::Find(handle));
  if (!object) rtl::SetLastError(rtl::ERROR_INVALID_HANDLE);
  return object;
}

// A named object is shared by every creator of that name while any handle to it is open.
template <class T, class Make>
HANDLE CreateNamed(LPCWSTR name, Make make) {
  if (!name || !*name) return rtl::kernel::Add(make());
  auto& k = rtl::K();
  std::shared_ptr<T> object;
  {
    std::lock_guard g(k.m);
    auto& slot = k.names[name];
    auto existing = slot.lock();
    if (existing) {
      object = std::dynamic_pointer_cast<T>(existing);
      // The name belongs to an object of another kind.
      rtl::SetLastError(object ? rtl::ERROR_ALREADY_EXISTS : rtl::ERROR_INVALID_HANDLE);
      if (!object) return nullptr;
    } else {
      object = make();
      slot = object;
      rtl::SetLastError(rtl::ERROR_SUCCESS);
    }
  }
  return rtl::kernel::Add(object);
}
}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* cs) { new (cs->storage) std::recursive_mutex; }
void EnterCriticalSection(CRITICAL_SECTION* cs) { Lock(cs).lock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return Lock(cs).try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { Lock(cs).unlock(); }
void DeleteCriticalSection(CRITICAL_SECTION* cs) { Lock(cs).~recursive_mutex(); }

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  return CreateNamed<rtl::EventObject>(
      name, [&] { return std::make_shared<rtl::EventObject>(manualReset != FALSE, initialState != FALSE); });
}

static BOOL SetEventState(HANDLE event, bool state) {
  auto object = FindAs<rtl::EventObject>(event);
  if (!object) return FALSE;
  {
    auto lk = rtl::kernel::Lock();
    object->Set(state);
  }
  if (state) rtl::kernel::Changed();
  return TRUE;
}
BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL initialOwner, LPCWSTR name) {
  HANDLE handle = CreateNamed<rtl::MutexObject>(name, [] { return std::make_shared<rtl::MutexObject>(); });
  // Opening an existing named mutex ignores the wish to own it.
  if (handle && initialOwner && !(name && *name && rtl::GetLastError() == rtl::ERROR_ALREADY_EXISTS)) {
    auto object = FindAs<rtl::MutexObject>(handle);
    auto lk = rtl::kernel::Lock();
    if (object->IsSignaled()) object->Acquire();
  }
  return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = FindAs<rtl::MutexObject>(mutex);
  if (!object) return FALSE;
  {
    auto lk = rtl::kernel::Lock();
    if (!object->Release()) {
      rtl::SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
  }
  rtl::kernel::Changed();
  return TRUE;
}

BOOL CloseHandle(HANDLE object) {
  if (rtl::kernel::Close(object)) return TRUE;
  rtl::SetLastError(rtl::ERROR_INVALID_HANDLE);
  return FALSE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD ms) { return WaitForMultipleObjects(1, &object, FALSE, ms); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
    rtl::SetLastError(rtl::ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<rtl::KernelObject>> list;
  for (DWORD i = 0; i < count; ++i) {
    auto object = rtl::kernel::Find(objects[i]);
    if (!object) {
      rtl::SetLastError(rtl::ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Waiting for all of a list that names one object twice is refused, as the platform does.
    if (waitAll && std::find(list.begin(), list.end(), object) != list.end()) {
      rtl::SetLastError(rtl::ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    list.push_back(std::move(object));
  }
  return rtl::kernel::Wait(list, waitAll != FALSE, rtl::clock::DeadlineAfter(ms));
}

LONG InterlockedIncrement(volatile LONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(volatile LONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// Asked on every message call: the kernel is asked once per thread.
DWORD GetCurrentThreadId() {
  thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
BOOL SwitchToThread() { return sched_yield() == 0 ? TRUE : FALSE; }

}  // namespace win
