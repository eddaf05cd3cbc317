#include "console/BCPort.h"

#include <algorithm>

#include "platform/forms/controls.h"
#include "platform/rtl/files.h"
#include "platform/serial/registry.h"

namespace console {
namespace {

using win::DWORD;

constexpr const char16_t* kTexts[] = {
    u"Попытка открыть несуществующий COM-порт",
    u"Порт занят другой программой",
    u"Ошибка записи в порт",
    u"Ошибка чтения из порта",
    u"Недопустимый параметр Async",
    u"Ошибка функции PurgeComm",
    u"Не удалось получить статус асинхронной операции",
    u"Ошибка функции SetCommState",
    u"Ошибка функции SetCommTimeouts",
    u"Ошибка функции SetupComm",
    u"Ошибка функции ClearCommError",
    u"Ошибка функции GetCommModemStatus",
    u"Ошибка функции EscapeCommFunction",
    u"Нельзя менять свойство, пока порт открыт",
    u"Ошибка обращения к системному реестру",
};

enum Text : Integer {
  kNoPort = 1,
  kPortBusy,
  kWriteError,
  kReadError,
  kNoAsync,
  kPurgeError,
  kAsyncStatus,
  kSetCommState,
  kSetCommTimeouts,
  kSetupComm,
  kClearCommError,
  kModemStatus,
  kEscapeComm,
  kPortOpen,
  kRegistry
};

[[noreturn]] void Raise(Integer code) { throw EComPort(code); }

constexpr DWORD kRates[] = {win::CBR_110,   win::CBR_300,   win::CBR_600,    win::CBR_1200,   win::CBR_2400,
                            win::CBR_4800,  win::CBR_9600,  win::CBR_14400,  win::CBR_19200,  win::CBR_38400,
                            win::CBR_56000, win::CBR_57600, win::CBR_115200, win::CBR_128000, win::CBR_256000};

// The component's events with the platform's, in firing order.
struct EventCode {
  TComEvent event;
  DWORD code;
};
constexpr EventCode kEventCodes[] = {
    {TComEvent::evError, win::EV_ERR},       {TComEvent::evRxChar, win::EV_RXCHAR},
    {TComEvent::evTxEmpty, win::EV_TXEMPTY}, {TComEvent::evRing, win::EV_RING},
    {TComEvent::evCTS, win::EV_CTS},         {TComEvent::evDSR, win::EV_DSR},
    {TComEvent::evRLSD, win::EV_RLSD},       {TComEvent::evRx80Full, win::EV_RX80FULL}};

DWORD MaskOf(TComEvents events) {
  DWORD mask = 0;
  for (const EventCode& e : kEventCodes)
    if (events.Contains(e.event)) mask |= e.code;
  return mask;
}

TComEvents EventsOf(DWORD mask) {
  TComEvents events;
  for (const EventCode& e : kEventCodes)
    if (mask & e.code) events.Include(e.event);
  return events;
}

constexpr win::UINT kComEventMessage = 1025;

DWORD Timeout(Integer value) { return value < 0 ? win::MAXDWORD : static_cast<DWORD>(value); }

}  // namespace

String ComErrorText(Integer Code) { return Code >= 1 && Code <= 15 ? String(kTexts[Code - 1]) : String(); }

EComPort::EComPort(Integer Code) : rtl::Exception(ComErrorText(Code)), code_(Code) {}

void InitAsync(PAsync& AsyncPtr) {
  AsyncPtr = new TAsync;
  AsyncPtr->Overlapped.hEvent = win::CreateEventW(nullptr, win::TRUE, win::TRUE, nullptr);
}

void DoneAsync(PAsync& AsyncPtr) {
  if (!AsyncPtr) return;
  win::CloseHandle(AsyncPtr->Overlapped.hEvent);
  delete AsyncPtr;
  AsyncPtr = nullptr;
}

// ---- TComTimeouts ----------------------------------------------------------------------------------------

void TComTimeouts::SetValue(Integer& Field, Integer Value) {
  if (Field == Value) return;
  Field = Value;
  if (FComPort) FComPort->ApplyTimeouts();
}

void TComTimeouts::AssignTo(rtl::TPersistent* Dest) {
  auto* to = dynamic_cast<TComTimeouts*>(Dest);
  if (!to) return rtl::TPersistent::AssignTo(Dest);
  to->FReadInterval = FReadInterval;
  to->FReadTotalM = FReadTotalM;
  to->FReadTotalC = FReadTotalC;
  to->FWriteTotalM = FWriteTotalM;
  to->FWriteTotalC = FWriteTotalC;
  // Deliberate: applied at once, as each setter does: copied alone, the values would stand in the object while the
  // target's open port went on with its old time-outs until some later change happened to apply them.
  if (to->FComPort) to->FComPort->ApplyTimeouts();
}

// ---- TComThread ------------------------------------------------------------------------------------------

TComThread::TComThread(TBComPort* AComPort)
    : rtl::TThread(true), FComPort(AComPort), FStopEvent(win::CreateEventW(nullptr, win::TRUE, win::FALSE, nullptr)) {
  SetPriority(FComPort->FCTPriority);
  win::SetCommMask(FComPort->FHandle, MaskOf(FComPort->FEvents));
}

void TComThread::BeforeDestruction() {
  Stop();
  rtl::TThread::BeforeDestruction();
}

TComThread::~TComThread() {
  // Execute reads the stop event: a thread deleted without Free is stopped and waited for here.
  Stop();
  WaitFor();
  win::CloseHandle(FStopEvent);
}

void TComThread::Stop() {
  win::SetEvent(FStopEvent);
  win::Sleep(0);
}

void TComThread::Execute() {
  win::HANDLE port = FComPort->FHandle;
  win::OVERLAPPED ov;
  ov.hEvent = win::CreateEventW(nullptr, win::TRUE, win::TRUE, nullptr);
  win::HANDLE handles[2] = {FStopEvent, ov.hEvent};
  // Declared before the clean-up: cancelling the pending wait there still writes its result into mask.
  DWORD mask = 0, n = 0;
  rtl::ScopeExit cleanup([port, event = ov.hEvent] {
    // Clearing the mask also ends a wait still pending on ov, before ov goes away.
    win::SetCommMask(port, 0);
    win::PurgeComm(port, win::PURGE_TXABORT | win::PURGE_RXABORT | win::PURGE_TXCLEAR | win::PURGE_RXCLEAR);
    win::CloseHandle(event);
  });
  for (;;) {
    // A wait that cannot start (the device is gone) ends the thread like a failed wait.
    if (!win::WaitCommEvent(port, &mask, &ov) && rtl::GetLastError() != win::ERROR_IO_PENDING) break;
    if (win::WaitForMultipleObjects(2, handles, win::FALSE, win::INFINITE) != win::WAIT_OBJECT_0 + 1) break;
    if (win::GetOverlappedResult(port, &ov, &n, win::FALSE)) {
      FEvents = EventsOf(mask);
      DispatchComMsg();
    }
  }
}

void TComThread::DispatchComMsg() {
  switch (FComPort->FSyncMethod) {
    case TSyncMethod::smNone: DoEvents(); break;
    case TSyncMethod::smThreadSync: Synchronize([this] { DoEvents(); }); break;
    case TSyncMethod::smWindowSync:
      for (const EventCode& e : kEventCodes)
        if (FEvents.Contains(e.event)) win::SendMessageW(FComPort->FWindow, kComEventMessage, e.code, 0);
      break;
  }
}

void TComThread::DoEvents() {
  for (const EventCode& e : kEventCodes)
    if (FEvents.Contains(e.event)) FComPort->FireEvent(e.event);
}

// ---- TBComPort -------------------------------------------------------------------------------------------

TBComPort::TBComPort(rtl::TComponent* AOwner) : rtl::TComponent(AOwner), FTimeouts(new TComTimeouts(this)) {}

TBComPort::~TBComPort() {
  Close();
  delete FTimeouts;
}

void TBComPort::Open() {
  if (FConnected) return;
  FHandle = win::CreateFileW((u"\\\\.\\" + FPort).c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                             win::OPEN_EXISTING, win::FILE_FLAG_OVERLAPPED, nullptr);
  if (FHandle == win::INVALID_HANDLE_VALUE) {
    if (rtl::GetLastError() == rtl::ERROR_FILE_NOT_FOUND) Raise(kNoPort);
    if (rtl::GetLastError() == rtl::ERROR_ACCESS_DENIED) Raise(kPortBusy);
    // Other failures are told as the failure of the first setting applied, which the handle would meet; raised
    // here, since between BeginUpdate and EndUpdate no setting is applied and the port would count as open.
    Raise(kSetupComm);
  }
  FConnected = true;
  rtl::ScopeExit unopened([this] {  // a setting the port refuses leaves it closed
    win::CloseHandle(FHandle);
    FHandle = win::INVALID_HANDLE_VALUE;
    FConnected = false;
  });
  ApplyBuffer();
  ApplyDCB();
  ApplyTimeouts();
  unopened.Dismiss();
  if (FSyncMethod == TSyncMethod::smWindowSync)
    FWindow = forms::AllocateHWnd([this](forms::TMessage& m) { m.Result = WndProc(m.Msg, m.WParam, m.LParam); });
  FEventThread = rtl::TThread::Create<TComThread>(this);
  FEventThread->Start();
}

// Answers the sender at once, so the event thread goes on waiting while the handler runs here; an exception of
// the handler goes to the application's exception handling.
win::LRESULT TBComPort::WndProc(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
  if (Msg != kComEventMessage) return win::DefWindowProcW(FWindow, Msg, WParam, LParam);
  if (win::InSendMessage()) win::ReplyMessage(0);
  if (FConnected)
    for (const EventCode& e : kEventCodes)
      if (e.code == WParam) FireEvent(e.event);
  return 0;
}

// Closing always completes: a port whose device is gone refuses the line changes and the purge, and those
// refusals must not leave it half open with its event thread running.
void TBComPort::Close() {
  if (!FConnected || FClosing) return;
  FClosing = true;
  win::EscapeCommFunction(FHandle, win::CLRDTR);
  win::EscapeCommFunction(FHandle, win::CLRRTS);
  win::PurgeComm(FHandle, win::PURGE_TXABORT | win::PURGE_RXABORT);
  // Freeing waits for the thread; a delivery it has waiting for this thread runs meanwhile.
  rtl::FreeAndNil(FEventThread);
  if (FWindow) forms::DeallocateHWnd(FWindow);
  FWindow = nullptr;
  win::CloseHandle(FHandle);
  FHandle = win::INVALID_HANDLE_VALUE;
  FConnected = false;
  FClosing = false;
}

void TBComPort::BeginUpdate() { FUpdate = false; }

void TBComPort::EndUpdate() {
  FUpdate = true;
  if (!FConnected) return;
  ApplyBuffer();
  ApplyDCB();
  ApplyTimeouts();
}

void TBComPort::ApplyDCB() {
  if (!Applies()) return;
  win::DCB dcb;
  dcb.BaudRate = kRates[static_cast<int>(FBaudRate)];
  dcb.ByteSize = static_cast<win::BYTE>(5 + static_cast<int>(FByteSize));
  dcb.Parity = static_cast<win::BYTE>(FParity);
  dcb.StopBits = static_cast<win::BYTE>(FStopBits);
  dcb.fBinary = 1;
  dcb.fDtrControl = win::DTR_CONTROL_ENABLE;
  dcb.fRtsControl = win::RTS_CONTROL_ENABLE;
  dcb.fParity = FParity != TParity::paNone;
  dcb.XonChar = 17;
  dcb.XoffChar = 19;
  if (!win::SetCommState(FHandle, &dcb)) Raise(kSetCommState);
}

void TBComPort::ApplyTimeouts() {
  if (!Applies()) return;
  win::COMMTIMEOUTS t{Timeout(FTimeouts->ReadInterval()), Timeout(FTimeouts->ReadTotalMultiplier()),
                      Timeout(FTimeouts->ReadTotalConstant()), Timeout(FTimeouts->WriteTotalMultiplier()),
                      Timeout(FTimeouts->WriteTotalConstant())};
  if (!win::SetCommTimeouts(FHandle, &t)) Raise(kSetCommTimeouts);
}

void TBComPort::ApplyBuffer() {
  if (!Applies()) return;
  if (!win::SetupComm(FHandle, static_cast<DWORD>(FInBufSize), static_cast<DWORD>(FOutBufSize))) Raise(kSetupComm);
}

void TBComPort::SetBaudRate(TBaudRate Value) {
  if (Value == FBaudRate) return;
  FBaudRate = Value;
  ApplyDCB();
}

void TBComPort::SetByteSize(TByteSize Value) {
  if (Value == FByteSize) return;
  FByteSize = Value;
  ApplyDCB();
}

void TBComPort::SetParity(TParity Value) {
  if (Value == FParity) return;
  FParity = Value;
  ApplyDCB();
}

void TBComPort::SetStopBits(TStopBits Value) {
  if (Value == FStopBits) return;
  FStopBits = Value;
  ApplyDCB();
}

void TBComPort::SetPort(const String& Value) {
  if (FConnected) Raise(kPortOpen);
  if (Value != FPort) FPort = Value;
}

void TBComPort::SetSyncMethod(TSyncMethod Value) {
  if (FConnected) Raise(kPortOpen);
  FSyncMethod = Value;
}

void TBComPort::SetCTPriority(rtl::TThreadPriority Value) {
  if (FConnected) Raise(kPortOpen);
  FCTPriority = Value;
}

void TBComPort::SetInBufSize(Integer Value) {
  Value &= ~1;
  if (Value == FInBufSize) return;
  FInBufSize = Value;
  ApplyBuffer();
}

void TBComPort::SetOutBufSize(Integer Value) {
  Value &= ~1;
  if (Value == FOutBufSize) return;
  FOutBufSize = Value;
  ApplyBuffer();
}

Integer TBComPort::InBufCount() {
  DWORD errors;
  win::COMSTAT stat;
  if (!win::ClearCommError(FHandle, &errors, &stat)) Raise(kClearCommError);
  return static_cast<Integer>(stat.cbInQue);
}

Integer TBComPort::OutBufCount() {
  DWORD errors;
  win::COMSTAT stat;
  if (!win::ClearCommError(FHandle, &errors, &stat)) Raise(kClearCommError);
  return static_cast<Integer>(stat.cbOutQue);
}

TComSignals TBComPort::Signals() {
  DWORD status;
  if (!win::GetCommModemStatus(FHandle, &status)) Raise(kModemStatus);
  TComSignals signals;
  if (status & win::MS_CTS_ON) signals.Include(TComSignal::csCTS);
  if (status & win::MS_DSR_ON) signals.Include(TComSignal::csDSR);
  if (status & win::MS_RING_ON) signals.Include(TComSignal::csRing);
  if (status & win::MS_RLSD_ON) signals.Include(TComSignal::csRLSD);
  return signals;
}

void TBComPort::SetDTR(bool State) {
  if (!win::EscapeCommFunction(FHandle, State ? win::SETDTR : win::CLRDTR)) Raise(kEscapeComm);
}

void TBComPort::SetRTS(bool State) {
  if (!win::EscapeCommFunction(FHandle, State ? win::SETRTS : win::CLRRTS)) Raise(kEscapeComm);
}

void TBComPort::ClearBuffer(bool Input, bool Output) {
  DWORD flags = (Input ? win::PURGE_RXCLEAR : 0) | (Output ? win::PURGE_TXCLEAR : 0);
  if (!win::PurgeComm(FHandle, flags)) Raise(kPurgeError);
}

// A negative count is refused as a write or read the port cannot start: taken as the platform's unsigned count it
// would reach far past the buffer.
Integer TBComPort::WriteAsync(const void* Buffer, Integer Count, PAsync& AsyncPtr) {
  if (!AsyncPtr) Raise(kNoAsync);
  if (Count < 0) Raise(kWriteError);
  AsyncPtr->Kind = TOperationKind::okWrite;
  auto bytes = static_cast<const rtl::Byte*>(Buffer);
  AsyncPtr->Data.assign(bytes, bytes + Count);
  AsyncPtr->Size = Count;
  DWORD done = 0;
  if (!win::WriteFile(FHandle, AsyncPtr->Data.data(), static_cast<DWORD>(Count), &done, &AsyncPtr->Overlapped) &&
      rtl::GetLastError() != win::ERROR_IO_PENDING)
    Raise(kWriteError);
  return static_cast<Integer>(done);
}

Integer TBComPort::ReadAsync(void* Buffer, Integer Count, PAsync& AsyncPtr) {
  if (!AsyncPtr) Raise(kNoAsync);
  if (Count < 0) Raise(kReadError);
  AsyncPtr->Kind = TOperationKind::okRead;
  DWORD done = 0;
  if (!win::ReadFile(FHandle, Buffer, static_cast<DWORD>(Count), &done, &AsyncPtr->Overlapped) &&
      rtl::GetLastError() != win::ERROR_IO_PENDING)
    Raise(kReadError);
  return static_cast<Integer>(done);
}

Integer TBComPort::WriteStrAsync(const AnsiString& Str, PAsync& AsyncPtr) {
  if (Str.empty()) return 0;
  return WriteAsync(Str.data(), static_cast<Integer>(Str.size()), AsyncPtr);
}

Integer TBComPort::ReadStrAsync(AnsiString& Str, Integer Count, PAsync& AsyncPtr) {
  Str.resize(static_cast<std::size_t>(std::max(Count, 0)));
  return ReadAsync(Str.data(), Count, AsyncPtr);
}

// The synchronous calls: one operation record around start and wait.
template <class Start>
Integer RunSync(TBComPort& port, Start start) {
  PAsync async = nullptr;
  InitAsync(async);
  rtl::ScopeExit done([&async] { DoneAsync(async); });
  start(async);
  return port.WaitForAsync(async);
}

Integer TBComPort::Write(const void* Buffer, Integer Count) {
  return RunSync(*this, [&](PAsync& a) { WriteAsync(Buffer, Count, a); });
}

Integer TBComPort::WriteStr(const AnsiString& Str) {
  return RunSync(*this, [&](PAsync& a) { WriteStrAsync(Str, a); });
}

Integer TBComPort::Read(void* Buffer, Integer Count) {
  return RunSync(*this, [&](PAsync& a) { ReadAsync(Buffer, Count, a); });
}

Integer TBComPort::ReadStr(AnsiString& Str, Integer Count) {
  Integer done = RunSync(*this, [&](PAsync& a) { ReadStrAsync(Str, Count, a); });
  Str.resize(static_cast<std::size_t>(done));
  return done;
}

Integer TBComPort::WaitForAsync(PAsync& AsyncPtr) {
  if (!AsyncPtr) Raise(kNoAsync);
  win::WaitForSingleObject(AsyncPtr->Overlapped.hEvent, win::INFINITE);
  DWORD done = 0;
  if (!win::GetOverlappedResult(FHandle, &AsyncPtr->Overlapped, &done, win::FALSE))
    Raise(AsyncPtr->Kind == TOperationKind::okRead ? kReadError : kWriteError);
  return static_cast<Integer>(done);
}

bool TBComPort::IsAsyncCompleted(PAsync AsyncPtr) {
  if (!AsyncPtr) Raise(kNoAsync);
  DWORD done = 0;
  if (win::GetOverlappedResult(FHandle, &AsyncPtr->Overlapped, &done, win::FALSE)) return true;
  DWORD error = rtl::GetLastError();
  if (error == win::ERROR_IO_PENDING || error == win::ERROR_IO_INCOMPLETE) return false;
  Raise(kAsyncStatus);
}

void TBComPort::AbortAllAsync() {
  if (!win::PurgeComm(FHandle, win::PURGE_TXABORT | win::PURGE_RXABORT)) Raise(kPurgeError);
}

void TBComPort::FireEvent(TComEvent Event) {
  switch (Event) {
    case TComEvent::evError: {
      DWORD errors = 0;
      win::COMSTAT stat;
      if (!win::ClearCommError(FHandle, &errors, &stat)) Raise(kClearCommError);
      TComErrors set;
      if (errors & win::CE_FRAME) set.Include(TComError::ceFrame);
      if ((errors & win::CE_RXPARITY) && FParity != TParity::paNone) set.Include(TComError::ceRxParity);
      if (errors & win::CE_OVERRUN) set.Include(TComError::ceOverrun);
      if (errors & win::CE_RXOVER) set.Include(TComError::ceRxOver);
      if (errors & win::CE_TXFULL) set.Include(TComError::ceTxFull);
      if (errors & win::CE_BREAK) set.Include(TComError::ceBreak);
      if (errors & win::CE_IOE) set.Include(TComError::ceIO);
      if (errors & win::CE_MODE) set.Include(TComError::ceMode);
      if (!set.Empty() && OnError) OnError(this, set);
      break;
    }
    case TComEvent::evRxChar: {
      Integer count = InBufCount();
      if (count > 0 && OnRxChar) OnRxChar(this, count);
      break;
    }
    case TComEvent::evTxEmpty:
      if (OnTxEmpty) OnTxEmpty(this);
      break;
    case TComEvent::evRing:
      if (OnRing) OnRing(this);
      break;
    case TComEvent::evCTS:
      if (OnCTSChange) OnCTSChange(this, Signals().Contains(TComSignal::csCTS));
      break;
    case TComEvent::evDSR:
      if (OnDSRChange) OnDSRChange(this, Signals().Contains(TComSignal::csDSR));
      break;
    case TComEvent::evRLSD:
      if (OnRLSDChange) OnRLSDChange(this, Signals().Contains(TComSignal::csRLSD));
      break;
    case TComEvent::evRx80Full:
      if (OnRx80Full) OnRx80Full(this);
      break;
  }
}

void ListComPorts(rtl::TStrings* PortList) {
  win::HKEY key;
  if (win::RegOpenKeyExW(win::HKEY_LOCAL_MACHINE, u"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, win::KEY_READ, &key) != 0)
    Raise(kRegistry);
  rtl::TStringList list;
  for (DWORD index = 0;; ++index) {
    win::WCHAR name[256];
    win::WCHAR data[256];
    DWORD nameSize = 256, dataSize = sizeof data;
    win::LSTATUS r = win::RegEnumValueW(key, index, name, &nameSize, nullptr, nullptr,
                                        reinterpret_cast<win::BYTE*>(data), &dataSize);
    if (r == win::ERROR_NO_MORE_ITEMS) break;
    if (r != 0) {
      win::RegCloseKey(key);
      Raise(kRegistry);
    }
    list.Add(String(data));
  }
  win::RegCloseKey(key);
  list.Sort();
  PortList->Assign(&list);
}

}  // namespace console
