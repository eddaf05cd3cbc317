// The synchronous, time-out and throttled layers of the socket class chain.
#include "ftp/TamrelixWSocketLayers.h"

#include <algorithm>

#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace tmx {
namespace {

String HandleText(win::SOCKET s) { return rtl::IntToStr(static_cast<std::int64_t>(s)); }

}  // namespace

// ---- synchronous layer ------------------------------------------------------------------------------------------

// The wait is measured as elapsed ticks, so it also ends on time when the tick count wraps.
int TCustomSyncWSocket::WaitForFlag(const bool* Flag) {
  std::uint32_t startTick = ReadTickCount();
  FTimeStop = static_cast<std::int32_t>(startTick + static_cast<std::uint32_t>(FTimeout));
  for (;;) {
    if (*Flag) return 0;
    std::uint32_t elapsed = ReadTickCount() - startTick;
    if (FTimeout > 0 && elapsed > static_cast<std::uint32_t>(FTimeout)) return kWaitTimedOut;
    if (GetTerminated()) return kWaitTimedOut;
    MessagePump();
    if (*Flag) return 0;
    // Waits for the next message instead of spinning; at most until the deadline, and a second at a time so a
    // termination set from elsewhere is seen.
    std::uint32_t wait = 1000;
    if (FTimeout > 0) wait = std::min<std::uint32_t>(wait, static_cast<std::uint32_t>(FTimeout) - elapsed + 1);
    win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, wait, win::QS_ALLINPUT);
  }
}

int TCustomSyncWSocket::RunSynchronously(bool& Flag, const std::function<void()>& Proc) {
  Flag = false;
  if (Proc) Proc();
  return WaitForFlag(&Flag);
}

// Takes one line per ReadLine: further lines of the same receive stay held for the next read instead of
// overwriting this one.
void TCustomSyncWSocket::ReadLineDataAvailable(rtl::TObject*, std::uint16_t) {
  if (!FLinePointer) return;
  AnsiString& line = *FLinePointer;
  line.assign(static_cast<std::size_t>(std::max(0, FLineLength)), '\0');
  int n = Receive(line.data(), static_cast<int>(line.size()));
  line.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (n > 0) FLinePointer = nullptr;
}

void TCustomSyncWSocket::ReadLine(int Timeout, AnsiString& Buffer) {
  Buffer.clear();
  if (FState != TSocketState::wsConnected) return RaiseMessageException(u"ReadLine failed: not connected");
  FTimeout = Timeout == 0 ? 60000 : Timeout > 0 ? Timeout * 1000 : -Timeout;
  FLineReceivedFlag = false;
  FLinePointer = &Buffer;
  rtl::ScopeExit restore([this, handler = OnDataAvailable, mode = FLineMode]() mutable {
    OnDataAvailable = std::move(handler);
    FLineMode = mode;
    if (!FLineMode) FLineLength = 0;  // a line left waiting is handed out raw with the rest
    FLinePointer = nullptr;
    // Bytes still held (lines that came with the one taken) are offered again: to the next ReadLine, whose
    // wait runs the message, or to the application's handler.
    if (FRcvdCnt > 0) win::PostMessageW(Handle(), FMsg_WM_TRIGGER_DATA_AVAILABLE, 0, 0);
  });
  OnDataAvailable = [this](rtl::TObject* Sender, std::uint16_t Error) { ReadLineDataAvailable(Sender, Error); };
  FLineMode = true;
  if (RunSynchronously(FLineReceivedFlag, nullptr) == kWaitTimedOut && FRcvdCnt > 0) {
    Buffer.assign(reinterpret_cast<const char*>(FRcvdPtr.data()), static_cast<std::size_t>(FRcvdCnt));
    FRcvdCnt = 0;
    FRcvdPtr[0] = 0;
  }
}

// ---- time-out layer ---------------------------------------------------------------------------------------------

TCustomTimeoutWSocket::TCustomTimeoutWSocket(rtl::TComponent* AOwner) : TCustomSyncWSocket(AOwner) {}

void TCustomTimeoutWSocket::SetTimeoutSampling(std::uint32_t Value) {
  FTimeoutSampling = Value > 0 && Value < 1000 ? 1000 : Value;
}

void TCustomTimeoutWSocket::SetTimeoutKeepThreadAlive(bool Value) {
  FTimeoutKeepThreadAlive = Value;
  if (FTimeoutTimer) FTimeoutTimer->SetKeepThreadAlive(Value);
}

void TCustomTimeoutWSocket::TimeoutStartSampling() {
  if (!FTimeoutTimer) {
    FTimeoutTimer = new TTmxThreadTimer(this);
    FTimeoutTimer->SetEnabled(false);
    FTimeoutTimer->SetKeepThreadAlive(FTimeoutKeepThreadAlive);
    FTimeoutTimer->SetOnTimer([this](rtl::TObject* Sender) { TimeoutTimerTick(Sender); });
  }
  // A new counter is stamped too: with all its ticks 0 the idle clock would run from tick 0 (an adopted
  // connection, which no connected step stamps, would time out on the first tick).
  if (!FCounter) CreateCounter();
  if (FCounter) FCounter->LastSendTick = ReadTickCount();
  if (FTimeoutTimer->Interval() != FTimeoutSampling) FTimeoutTimer->SetInterval(FTimeoutSampling);
  if (!FTimeoutTimer->Enabled()) FTimeoutTimer->SetEnabled(true);
}

void TCustomTimeoutWSocket::TimeoutStopSampling() {
  if (FTimeoutTimer) FTimeoutTimer->SetEnabled(false);
}

void TCustomTimeoutWSocket::Connect() {
  if (FTimeoutConnect > 0) {
    TimeoutStartSampling();
    FTimeoutConnectStartTick = ReadTickCount();
  } else if (FTimeoutIdle > 0) {
    TimeoutStartSampling();
  }
  TCustomSyncWSocket::Connect();
}

void TCustomTimeoutWSocket::NotifySessionConnected(std::uint16_t Error) {
  if (Error != 0 || FTimeoutIdle == 0)
    TimeoutStopSampling();
  else
    TimeoutStartSampling();
  TCustomSyncWSocket::NotifySessionConnected(Error);
}

void TCustomTimeoutWSocket::DupConnected() {
  if (FTimeoutIdle > 0)
    TimeoutStartSampling();
  else
    TimeoutStopSampling();
  TCustomSyncWSocket::DupConnected();
}

void TCustomTimeoutWSocket::TriggerSessionClosed(std::uint16_t Error) {
  TimeoutStopSampling();
  TCustomSyncWSocket::TriggerSessionClosed(Error);
}

void TCustomTimeoutWSocket::ThreadDetach() {
  if (FTimeoutTimer && win::GetCurrentThreadId() == FThreadId) {
    FTimeoutOldTimerEnabled = FTimeoutTimer->Enabled();
    if (FTimeoutOldTimerEnabled) FTimeoutTimer->SetEnabled(false);
  }
  TCustomSyncWSocket::ThreadDetach();
}

void TCustomTimeoutWSocket::ThreadAttach() {
  TCustomSyncWSocket::ThreadAttach();
  if (FTimeoutTimer) FTimeoutTimer->SetEnabled(FTimeoutOldTimerEnabled);
}

void TCustomTimeoutWSocket::TriggerTimeout(TTimeoutReason Reason) {
  if (OnTimeout) OnTimeout(this, Reason);
}

// Elapsed ticks are taken modulo 2^32, which also covers a wrapped tick count.
void TCustomTimeoutWSocket::TimeoutTimerTick(rtl::TObject*) {
  std::uint32_t now = ReadTickCount();
  if (FTimeoutConnect > 0 && FState != TSocketState::wsConnected) {
    if (now - FTimeoutConnectStartTick > FTimeoutConnect) {
      TimeoutStopSampling();
      TriggerTimeout(TTimeoutReason::torConnect);
    }
    return;
  }
  if (FTimeoutIdle > 0) {
    std::uint32_t last = FCounter ? FCounter->LastAliveTick() : now;
    if (now - last > FTimeoutIdle) {
      TimeoutStopSampling();
      TriggerTimeout(TTimeoutReason::torIdle);
    }
    return;
  }
  TimeoutStopSampling();
}

// ---- throttled layer --------------------------------------------------------------------------------------------

TCustomThrottledWSocket::TCustomThrottledWSocket(rtl::TComponent* AOwner) : TCustomTimeoutWSocket(AOwner) {}

void TCustomThrottledWSocket::SetBandwidthLimit(std::uint32_t Value) {
  if (Value == FBandwidthLimit) return;
  FBandwidthLimit = Value;
  if (FBandwidthTimer) SetupBandwidthControl();
}

void TCustomThrottledWSocket::SetBandwidthSampling(std::uint32_t Value) {
  if (Value == FBandwidthSampling) return;
  FBandwidthSampling = std::max<std::uint32_t>(Value, 500);
  if (FBandwidthTimer) SetupBandwidthControl();
}

void TCustomThrottledWSocket::SetTimeoutKeepThreadAlive(bool Value) {
  FBandwidthKeepThreadAlive = Value;
  if (FBandwidthTimer) FBandwidthTimer->SetKeepThreadAlive(Value);
}

void TCustomThrottledWSocket::SetupBandwidthControl() {
  FBandwidthCount = 0;
  if (FBandwidthLimit != 0) {
    if (!FBandwidthTimer) {
      FBandwidthTimer = new TTmxThreadTimer(this);
      FBandwidthTimer->SetEnabled(false);
      FBandwidthTimer->SetKeepThreadAlive(FBandwidthKeepThreadAlive);
      FBandwidthTimer->SetOnTimer([this](rtl::TObject* Sender) { BandwidthTimerTick(Sender); });
    }
    FBandwidthTimer->SetInterval(FBandwidthSampling);
    if (!FBandwidthTimer->Enabled()) FBandwidthTimer->SetEnabled(true);
    std::uint64_t budget = static_cast<std::uint64_t>(FBandwidthLimit) * FBandwidthSampling / 1000;
    FBandwidthMaxCount = budget >= 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<std::uint32_t>(budget);
    FBandwidthPaused = false;
    FComponentOptions.Include(TWSocketOption::wsoNoReceiveLoop);
    FBandwidthEnabled = true;
    if (LogOptionEnabled(TLogOption::loWsockInfo))
      WriteDebugLog(TLogOption::loWsockInfo, ObjectId() + u" Bandwidth ON handle=" + HandleText(FHSocket));
  } else if (FBandwidthTimer) {
    if (FBandwidthTimer->Enabled()) FBandwidthTimer->SetEnabled(false);
    if (FBandwidthEnabled) {
      FBandwidthEnabled = false;
      if (LogOptionEnabled(TLogOption::loWsockInfo))
        WriteDebugLog(TLogOption::loWsockInfo, ObjectId() + u" Bandwidth OFF handle=" + HandleText(FHSocket));
    }
  }
}

int TCustomThrottledWSocket::CutToBudget(int Len) const {
  auto len = static_cast<std::uint32_t>(Len);
  if (Len > 0 && FBandwidthCount < FBandwidthMaxCount && FBandwidthCount + len > FBandwidthMaxCount)
    len = FBandwidthMaxCount - FBandwidthCount + 1;
  return static_cast<int>(len);
}

void TCustomThrottledWSocket::CountTransfer(int Done, const char16_t* Direction) {
  if (Done <= 0) return;
  FBandwidthCount += static_cast<std::uint32_t>(Done);
  if (FBandwidthCount > FBandwidthMaxCount && !FBandwidthPaused) {
    FBandwidthPaused = true;
    Pause();
    if (LogOptionEnabled(TLogOption::loWsockInfo))
      WriteDebugLog(TLogOption::loWsockInfo,
                    ObjectId() + u" Bandwidth Paused on " + Direction + u" handle=" + HandleText(FHSocket));
  }
}

int TCustomThrottledWSocket::SendRaw(const void* Data, int Len) {
  if (!FBandwidthEnabled) return TCustomTimeoutWSocket::SendRaw(Data, Len);
  int done = TCustomWSocket::SendRaw(Data, CutToBudget(Len));
  CountTransfer(done, u"send");
  return done;
}

int TCustomThrottledWSocket::Receive(void* Buffer, int BufferSize) {
  if (!FBandwidthEnabled || !FComponentOptions.Contains(TWSocketOption::wsoNoReceiveLoop))
    return TCustomTimeoutWSocket::Receive(Buffer, BufferSize);
  int done = TCustomWSocket::Receive(Buffer, CutToBudget(BufferSize));
  CountTransfer(done, u"receive");
  return done;
}

void TCustomThrottledWSocket::BandwidthTimerTick(rtl::TObject*) {
  if (!FBandwidthPaused) {
    FBandwidthCount = 0;
    return;
  }
  FBandwidthPaused = false;
  FBandwidthCount = FBandwidthCount > FBandwidthMaxCount ? FBandwidthCount - FBandwidthMaxCount : 0;
  FBandwidthCount = std::min(FBandwidthCount, FBandwidthMaxCount);
  if (FHSocket != win::INVALID_SOCKET) {
    if (LogOptionEnabled(TLogOption::loWsockInfo))
      WriteDebugLog(TLogOption::loWsockInfo, ObjectId() + u" Bandwidth Resume " + HandleText(FHSocket));
    Resume();
  }
}

void TCustomThrottledWSocket::NotifySessionConnected(std::uint16_t Error) {
  if (Error == 0) SetupBandwidthControl();
  TCustomTimeoutWSocket::NotifySessionConnected(Error);
  if (Error != 0 && FBandwidthTimer) {
    FBandwidthTimer->SetEnabled(false);
    FBandwidthEnabled = false;
  }
}

void TCustomThrottledWSocket::DupConnected() {
  TCustomTimeoutWSocket::DupConnected();
  SetupBandwidthControl();
}

void TCustomThrottledWSocket::TriggerSessionClosed(std::uint16_t Error) {
  if (FBandwidthTimer) {
    FBandwidthTimer->SetEnabled(false);
    FBandwidthEnabled = false;
  }
  TCustomTimeoutWSocket::TriggerSessionClosed(Error);
}

void TCustomThrottledWSocket::ThreadDetach() {
  if (FBandwidthTimer && win::GetCurrentThreadId() == FThreadId) {
    FBandwidthOldTimerEnabled = FBandwidthTimer->Enabled();
    if (FBandwidthOldTimerEnabled) FBandwidthTimer->SetEnabled(false);
  }
  TCustomTimeoutWSocket::ThreadDetach();
}

void TCustomThrottledWSocket::ThreadAttach() {
  TCustomTimeoutWSocket::ThreadAttach();
  if (FBandwidthTimer) FBandwidthTimer->SetEnabled(FBandwidthOldTimerEnabled);
}

}  // namespace tmx
