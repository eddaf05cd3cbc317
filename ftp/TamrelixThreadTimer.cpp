#include "ftp/TamrelixThreadTimer.h"

#include <algorithm>
#include <atomic>

#include "platform/rtl/files.h"

namespace tmx {

std::int32_t gDefaultMaxTimerPerClock = 1000;
std::uint32_t gDefaultMinTimerRes = 100;

namespace {
TTmxClockPool* gClockPool = nullptr;
TTmxCriticalSection* gPoolLock = nullptr;
std::atomic<std::intptr_t> gNextUid{0};
constexpr std::uint32_t kInfinite = 0xFFFFFFFF;
const win::HWND kDeadWindow = reinterpret_cast<win::HWND>(static_cast<std::intptr_t>(-1));

TTmxCriticalSection& PoolLock() {
  if (!gPoolLock) gPoolLock = new TTmxCriticalSection;
  return *gPoolLock;
}
}  // namespace

TTmxClockPool* ClockPool() { return gClockPool; }

void ThreadTimerUnitStartup() {
  PoolLock();
  win::UINT msg = win::RegisterWindowMessageW(u"TAMRELIX_TMX_THREAD_TIMER");
  if (!msg) throw ETmxTimerException(rtl::SysErrorMessage(win::GetLastError()));
  ThreadTimerMessage() = msg;
}

// Deliberate: the pool goes, its lock stays to the process's end: a thread timer freed after the shutdown (its owner
// freed later) still gives its clock back under the lock, and freeing it here would leave that call a freed lock, or
// one made anew while another thread may hold the old.
void ThreadTimerUnitShutdown() {
  PoolLock().Enter();
  delete gClockPool;
  gClockPool = nullptr;
  PoolLock().Leave();
}

// ---- TTmxThreadTimer ----------------------------------------------------------------------------------------

TTmxThreadTimer::TTmxThreadTimer(TTmxWndControl* AOwner) : TTmxTimer(AOwner) {
  FUID = ++gNextUid;
  FClock = TTmxClockPool::Acquire();
}

void TTmxThreadTimer::BeforeDestruction() {
  FEnabled = false;
  Rearm();
  TTmxTimer::BeforeDestruction();
}

TTmxThreadTimer::~TTmxThreadTimer() {
  if (FClock) {
    FClock->KillTimer(this);  // also when destroyed with delete
    TTmxClockPool::Release(FClock);
    FClock = nullptr;
  }
}

void TTmxThreadTimer::Rearm() {
  FClock->KillTimer(this);
  if (FEnabled && FInterval != 0 && FOnTimer) {
    rtl::ScopeExit disable([this] { FEnabled = false; });  // a timer that could not be set is off
    FClock->SetTimer(this);
    disable.Dismiss();
  }
}

void TTmxThreadTimer::DoTimer(TMessage&) {
  rtl::ScopeExit processed([this] { FClock->MessageProcessed(this); });
  if (FEnabled && FOnTimer) FOnTimer(this);
}

bool TTmxThreadTimer::KeepThreadAlive() const { return FClock->FKeepThreadAlive; }
void TTmxThreadTimer::SetKeepThreadAlive(bool Value) { FClock->FKeepThreadAlive = Value; }

// ---- TTmxClock ----------------------------------------------------------------------------------------------

TTmxClock::TTmxClock(TTmxClockPool* AOwner) : FClockPool(AOwner) {}

TTmxClock::~TTmxClock() { FreeThread(); }

void TTmxClock::FreeThread() {
  if (!FThread) return;
  TTmxClockThread* t = FThread;
  FThread = nullptr;
  t->Free();
}

void TTmxClock::SetTimer(TTmxThreadTimer* TimerObj) {
  FCritSecClock.Enter();
  rtl::ScopeExit leave([this] { FCritSecClock.Leave(); });
  if (FThread && FThread->Finished()) FreeThread();
  win::HWND handle = TimerObj->FTmxWndControl->Handle();  // attaches the owner when needed
  {
    std::lock_guard lk(FListLock);
    if (std::find(FTimerList.begin(), FTimerList.end(), TimerObj) != FTimerList.end())
      throw ETmxTimerException(u"Timer already exists");
    if (!FThread) FThread = rtl::TThread::Create<TTmxClockThread>(this);
    TimerObj->FQueuedTicks = ReadTickCount();
    TimerObj->FMsgQueued = false;
    TimerObj->FCurHandle = handle;
    FTimerList.push_back(TimerObj);
  }
  if (FThread->Interval() == kInfinite) FThread->SetInterval(FClockPool->MinTimerRes());
}

void TTmxClock::KillTimer(TTmxThreadTimer* TimerObj) {
  FCritSecClock.Enter();
  std::size_t left;
  {
    std::lock_guard lk(FListLock);
    std::erase(FTimerList, TimerObj);
    left = FTimerList.size();
  }
  if (left == 0) {
    if (FKeepThreadAlive && FThread)
      FThread->SetInterval(kInfinite);
    else
      FreeThread();
  }
  FCritSecClock.Leave();
}

void TTmxClock::MessageProcessed(TTmxThreadTimer* TimerObj) {
  std::lock_guard lk(FListLock);
  TimerObj->FMsgQueued = false;
  TimerObj->FQueuedTicks = ReadTickCount();
}

// ---- TTmxClockThread ------------------------------------------------------------------------------------------

TTmxClockThread::TTmxClockThread(TTmxClock* AClock)
    : rtl::TThread(false),
      FClock(AClock),
      FWakeUpEvent(nullptr, false, false),
      FInterval(AClock->FClockPool->MinTimerRes()) {}

void TTmxClockThread::BeforeDestruction() {
  Terminate();
  FWakeUpEvent.SetEvent();  // ends the wait at once
  rtl::TThread::BeforeDestruction();
}

TTmxClockThread::~TTmxClockThread() = default;

void TTmxClockThread::SetInterval(std::uint32_t Value) {
  FInterval = std::max(Value, FClock->FClockPool->MinTimerRes());
  FWakeUpEvent.SetEvent();
}

void TTmxClockThread::Execute() {
  NameThreadForDebug("TTmxClockThread");
  rtl::ScopeExit stopped([this] {  // no timer is left to a clock whose thread has ended
    if (!Terminated()) Terminate();
    std::lock_guard lk(FClock->FListLock);
    FClock->FTimerList.clear();
  });
  while (!Terminated()) {
    switch (FWakeUpEvent.WaitFor(FInterval)) {
      case rtl::TWaitResult::wrSignaled:
        if (Terminated()) break;
        win::Sleep(0);
        continue;
      case rtl::TWaitResult::wrTimeout:
        Pass();
        win::Sleep(0);
        continue;
      case rtl::TWaitResult::wrAbandoned: break;
      default: throw ETmxTimerException(rtl::SysErrorMessage(win::GetLastError()));
    }
    break;
  }
}

void TTmxClockThread::Pass() {
  std::uint32_t now = ReadTickCount();
  std::lock_guard lk(FClock->FListLock);
  for (TTmxThreadTimer* t : FClock->FTimerList) {
    if (Terminated()) return;
    if (t->FCurHandle == kDeadWindow) continue;
    if (t->FMsgQueued) {
      t->FQueuedTicks = now;
      continue;
    }
    // Unsigned subtraction measures across the tick count's wrap exactly.
    std::uint32_t elapsed = now - t->FQueuedTicks;
    if (elapsed < t->FInterval) continue;
    if (win::PostMessageW(t->FCurHandle, ThreadTimerMessage(), reinterpret_cast<win::WPARAM>(t), t->FUID)) {
      t->FQueuedTicks = now;
      t->FMsgQueued = true;
    } else if (win::GetLastError() == 1400) {  // ERROR_INVALID_WINDOW_HANDLE: silent until armed again
      t->FCurHandle = kDeadWindow;
    } else if (win::GetLastError() == 1816) {  // ERROR_NOT_ENOUGH_QUOTA: the rest waits for the next pass
      return;
    }
  }
}

// ---- TTmxClockPool --------------------------------------------------------------------------------------------

TTmxClockPool::TTmxClockPool() : FMaxTimerPerClock(gDefaultMaxTimerPerClock), FMinTimerRes(gDefaultMinTimerRes) {}

TTmxClockPool::~TTmxClockPool() {
  PoolLock().Enter();
  for (auto& e : FClockList) delete e.Clock;
  FClockList.clear();
  PoolLock().Leave();
}

TTmxClock* TTmxClockPool::Acquire() {
  PoolLock().Enter();
  if (!gClockPool) gClockPool = new TTmxClockPool;
  TTmxClock* c = gClockPool->PickClock();
  PoolLock().Leave();
  return c;
}

void TTmxClockPool::Release(TTmxClock* AClock) {
  PoolLock().Enter();
  if (gClockPool) {
    gClockPool->DropClock(AClock);
    if (gClockPool->FClockList.empty()) {
      delete gClockPool;
      gClockPool = nullptr;
    }
  }
  PoolLock().Leave();
}

TTmxClock* TTmxClockPool::PickClock() {
  for (auto& e : FClockList)
    if (e.Count < FMaxTimerPerClock) {
      ++e.Count;
      return e.Clock;
    }
  FClockList.push_back({new TTmxClock(this), 1});
  return FClockList.back().Clock;
}

void TTmxClockPool::DropClock(TTmxClock* AClock) {
  auto it = std::find_if(FClockList.begin(), FClockList.end(), [&](const Entry& e) { return e.Clock == AClock; });
  if (it == FClockList.end()) return;
  if (!AClock->FKeepThreadAlive || it->Count > 1) --it->Count;
  if (it->Count == 0) {
    delete it->Clock;
    FClockList.erase(it);
  }
}

}  // namespace tmx
