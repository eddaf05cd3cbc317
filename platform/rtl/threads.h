#pragma once
// TThread and the bridge to the main (GUI) thread.
//
// Construction is two-phase: the system thread is created by the TThread constructor but runs Execute only after
// Start(), so a derived class is complete before its Execute can run. A thread created running is made with
// TThread::Create<T>(args...), which constructs T and then starts it unless T asked to be created suspended; a
// thread created suspended is started by its creator with Start() (or Resume()).
//
// Destruction: Free() terminates the thread, lets a never-started thread end without running Execute, and waits for
// it before any destructor runs. A plain `delete` does the same from ~TThread, when the derived class's members
// are already gone: a derived class whose Execute uses its own members and that is deleted that way calls
// Terminate() and WaitFor() first in its own destructor. With FreeOnTerminate the thread frees itself after
// OnTerminate; nobody else may free it or wait for it then.
//
// The main thread: the thread that called SetMainThread(), by default the thread that initialised the program.
// Synchronize(method) queues the call for the main thread and blocks until it ran there; an exception raised in
// it is raised again in the caller. Queue(method) does not block. Both run at once when called on the main thread.
// The main thread runs the queued calls in CheckSynchronize(): its message loop calls it, and every wait of the
// main thread in this library (TThread::WaitFor, the kernel waits) does too, so closing a port whose event thread
// sits inside Synchronize does not deadlock.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"
#include "platform/rtl/winbase.h"

namespace rtl {

class ThreadObject;

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };
using TThreadMethod = std::function<void()>;
using TThreadID = Cardinal;

class TThread : public TObject {
 public:
  explicit TThread(bool CreateSuspended);
  ~TThread() override;

  // Constructs T and starts it unless it was created suspended.
  template <class T, class... Args>
  static T* Create(Args&&... args) {
    T* thread = new T(std::forward<Args>(args)...);
    thread->AfterConstruction();
    return thread;
  }
  void AfterConstruction();

  void Start();  // runs Execute; EThread when it already runs or ended
  void Resume() { Start(); }
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Waits for Execute to end and returns ReturnValue; on the main thread it keeps serving Synchronize meanwhile.
  Cardinal WaitFor();

  bool Suspended() const;         // created suspended and not started yet
  void SetSuspended(bool value);  // false starts it; suspending a running thread is refused (EThread)
  bool Finished() const { return finished_; }
  bool FreeOnTerminate() const { return free_on_terminate_; }
  void SetFreeOnTerminate(bool value) { free_on_terminate_ = value; }
  TThreadPriority Priority() const { return priority_; }
  void SetPriority(TThreadPriority value) { priority_ = value; }  // stored: raising it needs privileges
  Integer ReturnValue() const { return return_value_; }
  TThreadID ThreadID() const { return thread_id_; }
  win::HANDLE Handle() const { return handle_; }
  // The exception that escaped Execute, if any.
  std::exception_ptr FatalException() const { return fatal_exception_; }
  // Runs in the main thread (through Synchronize) after Execute ended.
  TNotifyEvent OnTerminate;

  void Synchronize(const TThreadMethod& method) { Synchronize(this, method); }
  void Queue(const TThreadMethod& method) { Queue(this, method); }
  static void Synchronize(TThread* thread, const TThreadMethod& method);
  static void Queue(TThread* thread, const TThreadMethod& method);
  // Drops the queued (not yet run) calls of thread.
  static void RemoveQueuedEvents(TThread* thread);

  static TThread* CurrentThread();  // nullptr on threads not made by TThread
  static bool IsMainThread();
  // Names a thread for debuggers, cut to 15 bytes (the system's limit); threadId -1 is the calling thread.
  static void NameThreadForDebugging(const std::string& name, TThreadID threadId = static_cast<TThreadID>(-1));

 protected:
  virtual void Execute() = 0;
  // Calls OnTerminate in the main thread.
  virtual void DoTerminate();
  void SetReturnValue(Integer value) { return_value_ = value; }
  void BeforeDestruction() override;  // Free(): terminate and wait before the destructors run

 private:
  void Run();
  void EndBeforeDestruction();

  std::shared_ptr<ThreadObject> object_;  // the kernel side: start gate, end signal
  std::thread thread_;
  win::HANDLE handle_ = nullptr;
  TThreadID thread_id_ = 0;
  bool create_suspended_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> free_on_terminate_{false};
  std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
  std::atomic<Integer> return_value_{0};
  std::exception_ptr fatal_exception_;
};

// The main thread and the hooks of its message loop.
void SetMainThread();  // the calling thread becomes the main thread
TThreadID MainThreadID();
// Runs the pending Synchronize/Queue calls on the main thread; waits up to timeoutMs for one to arrive first.
// Returns whether any ran. On another thread it does nothing and returns false.
bool CheckSynchronize(Cardinal timeoutMs = 0);
// Called (from any thread) whenever the main thread has something to do: a Synchronize or Queue call, or a change
// of a kernel object it waits for. The message loop installs a function that wakes its poll (writes its eventfd);
// it must not block or call back into this library.
void SetWakeMainThread(std::function<void()> wake);
// How the main thread blocks inside this library's waits once a message loop exists: wait(deadline) returns when
// woken through the wake function, when it served the thread's own messages, or at the deadline (clock::NowMs
// scale, clock::kNever for none). Without it the main thread blocks on the clock's wait primitive.
void SetMainThreadWait(std::function<void(std::uint64_t deadline)> wait);

}  // namespace rtl
