#pragma once
// Locks and events: the class library's TCriticalSection, TEvent and TSimpleEvent, and the kernel object table
// behind the handle-based functions of winbase.h.
//
// All kernel objects share one lock and one condition, so WaitForMultipleObjects can test several objects and
// take them (reset an auto-reset event, own a mutex) in one step. A wait of the main thread also runs pending
// Synchronize calls and, when the window manager installed its wait (SetMainThreadWait in threads.h), serves
// the main thread's messages, so a worker waiting for the main thread never deadlocks against it.
//
// Later layers register waitable objects of their own: derive from KernelObject and either keep a signalled
// state (change it under the kernel lock and call Changed()), or expose a descriptor (Fd()): the object is then
// signalled while the descriptor polls readable, and waits on it poll that descriptor (on the main thread such a
// wait polls by itself, without the message loop's wait).
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "platform/rtl/types.h"
#include "platform/rtl/winbase.h"

namespace rtl {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Both are called with the kernel lock held.
  virtual bool IsSignaled();  // default: Fd() polls readable
  virtual void Acquire() {}   // the wait that this object satisfied takes it (auto reset, mutex ownership)
  virtual bool Abandoned() const { return false; }  // reported as WAIT_ABANDONED by the satisfied wait
  virtual int Fd() const { return -1; }
};

namespace kernel {
std::unique_lock<std::mutex> Lock();
// Wakes every kernel wait so it re-tests its objects; call after a state change (with or without the lock).
void Changed();
win::HANDLE Add(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> Find(win::HANDLE handle);
bool Close(win::HANDLE handle);
// The one wait of the kernel functions: WAIT_OBJECT_0 + i, WAIT_ABANDONED + i, WAIT_TIMEOUT.
win::DWORD Wait(std::span<const std::shared_ptr<KernelObject>> objects, bool all, std::uint64_t deadline);
}  // namespace kernel

enum class TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

// A lock that the owning thread may enter again.
class TCriticalSection {
 public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;
  void Acquire() { m_.lock(); }
  void Release() { m_.unlock(); }
  void Enter() { Acquire(); }
  void Leave() { Release(); }
  bool TryEnter() { return m_.try_lock(); }

 private:
  std::recursive_mutex m_;
};

// Holds a critical section (this one, or any lock with Enter and Leave) from its declaration to the end of the
// scope.
template <class Section = TCriticalSection>
class TCriticalSectionLock {
 public:
  explicit TCriticalSectionLock(Section& cs) : cs_(cs) { cs_.Enter(); }
  ~TCriticalSectionLock() { cs_.Leave(); }
  TCriticalSectionLock(const TCriticalSectionLock&) = delete;
  TCriticalSectionLock& operator=(const TCriticalSectionLock&) = delete;

 private:
  Section& cs_;
};

// Owner of one kernel handle, closed on destruction.
class THandleObject {
 public:
  THandleObject(const THandleObject&) = delete;
  THandleObject& operator=(const THandleObject&) = delete;
  virtual ~THandleObject();
  win::HANDLE Handle() const { return handle_; }
  // Timeout in ms, 0xFFFFFFFF waits forever.
  TWaitResult WaitFor(Cardinal timeout);

 protected:
  explicit THandleObject(win::HANDLE handle) : handle_(handle) {}

 private:
  win::HANDLE handle_;
};

class TEvent : public THandleObject {
 public:
  // A manual-reset event, not signalled.
  TEvent();
  TEvent(win::SECURITY_ATTRIBUTES* attributes, bool manualReset, bool initialState, const String& name = {});
  void SetEvent();
  void ResetEvent();
};

// A manual-reset event created not signalled.
class TSimpleEvent : public TEvent {
 public:
  TSimpleEvent() = default;
};

}  // namespace rtl
