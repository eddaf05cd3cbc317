#pragma once
// Thread timers: a clock thread watches up to 1000 timers and posts one registered message per due timer to the
// hidden window of the timer's owner; at most one tick per timer waits in a queue, and the next interval is
// measured from the end of the previous tick's handling. Clocks are shared out by a process-wide pool.
#include <cstdint>
#include <vector>

#include "ftp/TamrelixWndControl.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/threads.h"

namespace tmx {

class TTmxClock;
class TTmxClockPool;

class TTmxThreadTimer : public TTmxTimer {
 public:
  explicit TTmxThreadTimer(TTmxWndControl* AOwner);
  ~TTmxThreadTimer() override;
  void BeforeDestruction() override;
  void Rearm() override;
  void DoTimer(TMessage& MsgRec) override;
  bool IsThreadTimer() const override { return true; }
  bool KeepThreadAlive() const;
  void SetKeepThreadAlive(bool Value);
  TTmxClock* Clock() const { return FClock; }

 private:
  friend class TTmxClock;
  friend class TTmxClockThread;
  bool FMsgQueued = false;
  std::uint32_t FQueuedTicks = 0;
  TTmxClock* FClock = nullptr;
  win::HWND FCurHandle = nullptr;
};

class TTmxClockThread : public rtl::TThread {
 public:
  explicit TTmxClockThread(TTmxClock* AClock);
  ~TTmxClockThread() override;
  void SetInterval(std::uint32_t Value);
  std::uint32_t Interval() const { return FInterval; }

 protected:
  void Execute() override;
  void BeforeDestruction() override;

 private:
  void Pass();
  TTmxClock* FClock;
  rtl::TEvent FWakeUpEvent;
  std::atomic<std::uint32_t> FInterval;
};

class TTmxClock {
 public:
  explicit TTmxClock(TTmxClockPool* AOwner);
  ~TTmxClock();
  void SetTimer(TTmxThreadTimer* TimerObj);
  void KillTimer(TTmxThreadTimer* TimerObj);
  void MessageProcessed(TTmxThreadTimer* TimerObj);
  bool FKeepThreadAlive = false;
  bool HasThread() const { return FThread != nullptr; }
  std::uint32_t ThreadInterval() const { return FThread ? FThread->Interval() : 0; }

 private:
  friend class TTmxClockThread;
  friend class TTmxClockPool;
  void FreeThread();
  TTmxClockThread* FThread = nullptr;
  TTmxClockPool* FClockPool;
  std::vector<TTmxThreadTimer*> FTimerList;
  std::mutex FListLock;
  TTmxCriticalSection FCritSecClock;
};

class TTmxClockPool {
 public:
  TTmxClockPool();
  ~TTmxClockPool();
  static TTmxClock* Acquire();
  static void Release(TTmxClock* AClock);
  std::int32_t MaxTimerPerClock() const { return FMaxTimerPerClock; }
  std::uint32_t MinTimerRes() const { return FMinTimerRes; }
  std::size_t ClockCount() const { return FClockList.size(); }

 private:
  struct Entry {
    TTmxClock* Clock;
    std::int32_t Count;
  };
  TTmxClock* PickClock();
  void DropClock(TTmxClock* AClock);
  std::vector<Entry> FClockList;
  std::int32_t FMaxTimerPerClock;
  std::uint32_t FMinTimerRes;
};

TTmxClockPool* ClockPool();
// Process-wide defaults for new pools (tests lower the per-clock maximum).
extern std::int32_t gDefaultMaxTimerPerClock;
extern std::uint32_t gDefaultMinTimerRes;

void ThreadTimerUnitStartup();
void ThreadTimerUnitShutdown();

}  // namespace tmx
