#pragma once
// The serial-port component: opens a port for overlapped I/O, applies line settings, buffer sizes and
// time-outs, reads and writes synchronously or asynchronously, and runs an event thread that waits for port
// events and delivers them as the component's events (on the GUI thread with smThreadSync). Failures raise
// EComPort with the component's Russian texts.
#include <functional>
#include <vector>

#include "platform/forms/sets.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/types.h"
#include "platform/serial/winserial.h"

namespace console {

using rtl::AnsiString;
using rtl::Integer;
using rtl::String;

enum class TBaudRate {
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000
};
enum class TByteSize { bs5, bs6, bs7, bs8 };
enum class TParity { paNone, paOdd, paEven, paMark, paSpace };
enum class TStopBits { sb1, sb1_5, sb2 };
enum class TSyncMethod { smThreadSync, smWindowSync, smNone };
enum class TOperationKind { okWrite, okRead };
enum class TComEvent { evRxChar, evTxEmpty, evRing, evCTS, evDSR, evRLSD, evError, evRx80Full };
enum class TComSignal { csCTS, csDSR, csRing, csRLSD };
enum class TComError { ceFrame, ceRxParity, ceOverrun, ceBreak, ceIO, ceMode, ceRxOver, ceTxFull };

using TComEvents = forms::TSet<TComEvent>;
using TComSignals = forms::TSet<TComSignal>;
using TComErrors = forms::TSet<TComError>;

// Raised with one of the texts below, by number (1 to 15).
class EComPort : public rtl::Exception {
 public:
  explicit EComPort(Integer Code);
  Integer Code() const { return code_; }
  const char* ClassName() const override { return "EComPort"; }

 private:
  Integer code_;
};
String ComErrorText(Integer Code);

// One overlapped operation.
struct TAsync {
  win::OVERLAPPED Overlapped;  // with a manual-reset event of its own, created signalled
  TOperationKind Kind = TOperationKind::okWrite;
  std::vector<rtl::Byte> Data;  // a copy of the bytes being written
  Integer Size = 0;
};
using PAsync = TAsync*;
void InitAsync(PAsync& AsyncPtr);
void DoneAsync(PAsync& AsyncPtr);

class TBComPort;

class TComTimeouts : public rtl::TPersistent {
 public:
  explicit TComTimeouts(TBComPort* ComPort) : FComPort(ComPort) {}
  // Milliseconds; a negative value means the platform's maximum.
  Integer ReadInterval() const { return FReadInterval; }
  Integer ReadTotalMultiplier() const { return FReadTotalM; }
  Integer ReadTotalConstant() const { return FReadTotalC; }
  Integer WriteTotalMultiplier() const { return FWriteTotalM; }
  Integer WriteTotalConstant() const { return FWriteTotalC; }
  // Each stores a changed value and applies the time-outs to the open port.
  void SetReadInterval(Integer Value) { SetValue(FReadInterval, Value); }
  void SetReadTotalMultiplier(Integer Value) { SetValue(FReadTotalM, Value); }
  void SetReadTotalConstant(Integer Value) { SetValue(FReadTotalC, Value); }
  void SetWriteTotalMultiplier(Integer Value) { SetValue(FWriteTotalM, Value); }
  void SetWriteTotalConstant(Integer Value) { SetValue(FWriteTotalC, Value); }

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;

 private:
  void SetValue(Integer& Field, Integer Value);

  TBComPort* FComPort;
  Integer FReadInterval = -1;
  Integer FReadTotalM = 0;
  Integer FReadTotalC = 0;
  Integer FWriteTotalM = 100;
  Integer FWriteTotalC = 1000;
};

// The event thread: waits for port events and delivers them by the port's synchronisation method: through
// Synchronize (smThreadSync), by sending message 1025 with the platform's event code to the port's hidden window
// once per event (smWindowSync), or in the thread itself (smNone).
class TComThread : public rtl::TThread {
 public:
  // Created suspended with the port's priority and its event mask set; the port starts it.
  explicit TComThread(TBComPort* AComPort);
  ~TComThread() override;
  // Asks the thread to end; freeing the thread then waits for it.
  void Stop();

 protected:
  void Execute() override;
  void BeforeDestruction() override;  // Free: stops the thread before waiting for it

 private:
  void DispatchComMsg();
  void DoEvents();

  TBComPort* FComPort;
  TComEvents FEvents;
  win::HANDLE FStopEvent;
};

using TComSignalEvent = std::function<void(rtl::TObject* Sender, bool OnOff)>;
using TComErrorEvent = std::function<void(rtl::TObject* Sender, TComErrors Errors)>;
using TRxCharEvent = std::function<void(rtl::TObject* Sender, Integer Count)>;

class TBComPort : public rtl::TComponent {
 public:
  explicit TBComPort(rtl::TComponent* AOwner);
  ~TBComPort() override;

  void Open();
  void Close();
  // Changes made between the two are stored; EndUpdate applies all settings.
  void BeginUpdate();
  void EndUpdate();

  Integer InBufCount();
  Integer OutBufCount();
  TComSignals Signals();
  void SetDTR(bool State);
  void SetRTS(bool State);
  void ClearBuffer(bool Input, bool Output);

  // Start an overlapped operation and return the bytes done at once.
  Integer WriteAsync(const void* Buffer, Integer Count, PAsync& AsyncPtr);
  Integer ReadAsync(void* Buffer, Integer Count, PAsync& AsyncPtr);
  Integer WriteStrAsync(const AnsiString& Str, PAsync& AsyncPtr);
  // Str is sized to Count first and must stay as it is until the operation ends.
  Integer ReadStrAsync(AnsiString& Str, Integer Count, PAsync& AsyncPtr);
  // Start, wait and return the bytes transferred.
  Integer Write(const void* Buffer, Integer Count);
  Integer WriteStr(const AnsiString& Str);
  Integer Read(void* Buffer, Integer Count);
  Integer ReadStr(AnsiString& Str, Integer Count);  // Str is cut to the bytes read
  Integer WaitForAsync(PAsync& AsyncPtr);
  bool IsAsyncCompleted(PAsync AsyncPtr);
  void AbortAllAsync();

  bool Connected() const { return FConnected; }
  win::HANDLE Handle() const { return FHandle; }
  TBaudRate BaudRate() const { return FBaudRate; }
  void SetBaudRate(TBaudRate Value);
  TByteSize ByteSize() const { return FByteSize; }
  void SetByteSize(TByteSize Value);
  TParity Parity() const { return FParity; }
  void SetParity(TParity Value);
  TStopBits StopBits() const { return FStopBits; }
  void SetStopBits(TStopBits Value);
  const String& Port() const { return FPort; }
  void SetPort(const String& Value);
  TSyncMethod SyncMethod() const { return FSyncMethod; }
  void SetSyncMethod(TSyncMethod Value);
  rtl::TThreadPriority CTPriority() const { return FCTPriority; }
  void SetCTPriority(rtl::TThreadPriority Value);
  TComEvents Events() const { return FEvents; }
  void SetEvents(TComEvents Value) { FEvents = Value; }  // used when the port is next opened
  Integer InBufSize() const { return FInBufSize; }
  void SetInBufSize(Integer Value);
  Integer OutBufSize() const { return FOutBufSize; }
  void SetOutBufSize(Integer Value);
  TComTimeouts* Timeouts() const { return FTimeouts; }
  void SetTimeouts(TComTimeouts* Value) { FTimeouts->Assign(Value); }

  TComSignalEvent OnCTSChange;
  TComSignalEvent OnDSRChange;
  TComSignalEvent OnRLSDChange;
  TComErrorEvent OnError;
  rtl::TNotifyEvent OnRing;
  rtl::TNotifyEvent OnRx80Full;
  rtl::TNotifyEvent OnTxEmpty;
  TRxCharEvent OnRxChar;

 private:
  friend class TComThread;
  friend class TComTimeouts;

  void ApplyDCB();
  void ApplyTimeouts();
  void ApplyBuffer();
  bool Applies() const { return FConnected && FUpdate; }
  void FireEvent(TComEvent Event);
  // The hidden window's procedure (smWindowSync).
  win::LRESULT WndProc(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam);

  TBaudRate FBaudRate = TBaudRate::br9600;
  TByteSize FByteSize = TByteSize::bs8;
  bool FConnected = false;
  bool FClosing = false;
  rtl::TThreadPriority FCTPriority = rtl::TThreadPriority::tpNormal;
  TComEvents FEvents{TComEvent::evRxChar, TComEvent::evTxEmpty, TComEvent::evRing,  TComEvent::evCTS,
                     TComEvent::evDSR,    TComEvent::evRLSD,    TComEvent::evError, TComEvent::evRx80Full};
  TComThread* FEventThread = nullptr;
  win::HANDLE FHandle = win::INVALID_HANDLE_VALUE;
  Integer FInBufSize = 2048;
  Integer FOutBufSize = 2048;
  TParity FParity = TParity::paNone;
  String FPort = u"COM2";
  TStopBits FStopBits = TStopBits::sb1;
  TSyncMethod FSyncMethod = TSyncMethod::smThreadSync;
  TComTimeouts* FTimeouts;
  bool FUpdate = true;
  win::HWND FWindow = nullptr;  // hidden window for smWindowSync
};

// The machine's serial ports (COM1, ...), sorted, into PortList.
void ListComPorts(rtl::TStrings* PortList);

}  // namespace console
