// The socket component's life, properties, events, sending and receiving, closing and error reports, and
// connecting, binding, listening and accepting.
#include "ftp/TamrelixWSocket.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"

namespace tmx {
namespace {

std::atomic<std::uint32_t> gNextObjectId{0x10000000};

String SinAddrText(const win::sockaddr_in6& a) {
  if (a.sin6_family == win::AF_INET) return IPv4ToText(reinterpret_cast<const win::sockaddr_in*>(&a)->sin_addr.s_addr);
  return IPv6ToTextWithScope(a);
}

}  // namespace

// ---- counter ----------------------------------------------------------------------------------------------------

void TWSocketCounter::SetConnected() {
  LastRecvTick = LastSendTick = 0;
  ConnectTick = ReadTickCount();
  ConnectDT = rtl::clock::LocalNow();
}

std::uint32_t TWSocketCounter::LastAliveTick() const { return std::max({ConnectTick, LastRecvTick, LastSendTick}); }

// ---- life ---------------------------------------------------------------------------------------------------------

TCustomWSocket::TCustomWSocket(rtl::TComponent* AOwner) : TTmxWndControl(AOwner), FObjectId(++gNextObjectId) {}

void TCustomWSocket::AfterConstruction() {
  TTmxWndControl::AfterConstruction();
  FHSocket = win::INVALID_SOCKET;
  AllocateSocketWindow();
  FBufHandler = new TTmxBufferHandler(this);
  FBufHandler->SetBufSize(kDefaultBufSize);
  FDnsResultList = new rtl::TStringList;
  FCounterClass = [] { return std::make_unique<TWSocketCounter>(); };
  FSocketFamily = FOldSocketFamily = TSocketFamily::sfIPv4;
  ResetToDefaults();
  IncWinsockUseCount();
}

void TCustomWSocket::BeforeDestruction() {
  Destroying();
  try {
    CancelPendingDnsLookup(true);
  } catch (...) {
  }
  UnregisterTmxAsyncDnsLookup();
  if (FState != TSocketState::wsInvalidState) {
    if (FState != TSocketState::wsClosed) Close();
    ReleaseWinsockUse();
    FState = TSocketState::wsInvalidState;  // the use is given back: the destructor must not give it back again
  }
  // Deliberate: the logger is unlinked here, while the whole object still stands, not after the queue, list and counter
  // are freed in the destructor: a logger that logs the removal or calls back meets a complete socket, and a logger
  // that outlives the socket keeps no link to one being torn down.
  SetTmxLogger(nullptr);
  TTmxWndControl::BeforeDestruction();
}

TCustomWSocket::~TCustomWSocket() {
  if (FState != TSocketState::wsInvalidState) {  // deleted without Free: give the handle and the use back
    if (FHSocket != win::INVALID_SOCKET) WinsockCloseSocket(FHSocket);
    ReleaseWinsockUse();
  }
  delete FDnsResultList;
  FCounter.reset();
}

void TCustomWSocket::ResetToDefaults() {
  Fsin = win::sockaddr_in6();
  Fsin.sin6_family = static_cast<short>(FSocketFamily == TSocketFamily::sfIPv6 ? win::AF_INET6 : win::AF_INET);
  FAddrFormat = Fsin.sin6_family;
  FCurrentAddrFamily = 0;
  FPortAssigned = FAddrAssigned = FAddrResolved = FPortResolved = false;
  FProtoResolved = FLocalPortResolved = false;
  FProtoAssigned = true;
  FProto = win::IPPROTO_TCP;
  FProtoStr = u"tcp";
  FType = win::SOCK_STREAM;
  FLocalPortStr = u"0";
  FLocalAddr6 = u"::";
  FLocalAddr = u"0.0.0.0";
  LingerOnOff = TSocketLingerOnOff::wsLingerOn;
  LingerTimeout = 0;
  ResetConnectionState();
  FlushTimeout = 60;
  FInternalDnsActive = false;
}

void TCustomWSocket::CreateCounter() { FCounter = FCounterClass ? FCounterClass() : nullptr; }

void TCustomWSocket::ResetConnectionState() {
  FHSocket = win::INVALID_SOCKET;
  FSelectEvent = 0;
  FState = TSocketState::wsClosed;
  bAllSent = true;
  FPaused = false;
  FCloseInvoked = false;
}

void TCustomWSocket::SetTmxLogger(TTmxLogger* Value) {
  if (Value == FTmxLogger) return;
  if (FTmxLogger) FTmxLogger->RemoveFreeNotification(this);
  if (Value) Value->FreeNotification(this);
  FTmxLogger = Value;
}

void TCustomWSocket::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  TTmxWndControl::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == FTmxLogger) FTmxLogger = nullptr;
}

void TCustomWSocket::ThreadAttach() {
  TTmxWndControl::ThreadAttach();
  if (FHSocket != win::INVALID_SOCKET) WinsockWSAAsyncSelect(FHSocket, FHandle, FMsg_WM_ASYNCSELECT, FSelectEvent);
}

void TCustomWSocket::ThreadDetach() {
  if (win::GetCurrentThreadId() == FThreadId && FHSocket != win::INVALID_SOCKET)
    WinsockWSAAsyncSelect(FHSocket, FHandle, 0u, 0L);
  TTmxWndControl::ThreadDetach();
}

String TCustomWSocket::ObjectId() const { return rtl::IntToHex(static_cast<std::int64_t>(FObjectId), 8); }

// ---- properties -------------------------------------------------------------------------------------------------

void TCustomWSocket::ChangeState(TSocketState NewState) {
  TSocketState old = FState;
  FState = NewState;
  if (old != NewState) TriggerChangeState(old, NewState);
}

void TCustomWSocket::SetAddr(const String& Value) {
  if (FState != TSocketState::wsClosed) {
    RaiseMessageException(u"Cannot change Addr if not closed");
    return;
  }
  String v = TrimUnicode(Value);
  if (FAddrAssigned && v == FAddrStr) return;
  FAddrStr = v;
  if (v.empty()) {
    FAddrAssigned = false;
    return;
  }
  bool ok;
  TSocketFamily f = DetectAddressFamily(v, ok);
  if (ok && (f == TSocketFamily::sfIPv4 || IsIPv6ApiAvailable()))
    FSocketFamily = f;
  else
    FSocketFamily = FOldSocketFamily;
  FAddrResolved = false;
  FAddrAssigned = true;
}

void TCustomWSocket::SetPort(const String& Value) {
  String v = TrimUnicode(Value);
  // Deliberate: the text it already holds is no change, so it is taken before the state is looked at: a caller may
  // assign the port a connected socket holds without being refused. Proto below does the same.
  if (FPortAssigned && v == FPortStr) return;
  if (FState != TSocketState::wsClosed) {
    RaiseMessageException(u"Cannot change Port if not closed");
    return;
  }
  FPortStr = v;
  FPortAssigned = !v.empty();
  FPortResolved = false;
}

void TCustomWSocket::SetProto(const String& Value) {
  String v = TrimUnicode(Value);
  if (FProtoAssigned && v == FProtoStr) return;
  if (FState != TSocketState::wsClosed) {
    RaiseMessageException(u"Cannot change Proto if not closed");
    return;
  }
  FProtoStr = v;
  FProtoAssigned = !v.empty();
  FProtoResolved = false;
}

void TCustomWSocket::SetLocalAddr(const String& Value) {
  if (FState != TSocketState::wsClosed) return RaiseMessageException(u"Cannot change LocalAddr if not closed");
  FLocalAddr = TrimUnicode(Value);
  if (FLocalAddr.empty()) FLocalAddr = u"0.0.0.0";
}

void TCustomWSocket::SetLocalAddr6(const String& Value) {
  if (FState != TSocketState::wsClosed) return RaiseMessageException(u"Cannot change LocalAddr6 if not closed");
  FLocalAddr6 = TrimUnicode(Value);
  if (FLocalAddr6.empty()) FLocalAddr6 = u"::";
}

void TCustomWSocket::SetLocalPort(const String& Value) {
  if (FState != TSocketState::wsClosed) return RaiseMessageException(u"Cannot change LocalPort if not closed");
  FLocalPortStr = Value;
  FLocalPortResolved = false;
}

void TCustomWSocket::SetSocketFamily(TSocketFamily Value) {
  if (FState != TSocketState::wsClosed || FDnsLookupHandle != 0)
    return RaiseMessageException(u"Cannot change SocketFamily when not closed or in DNS lookup");
  if (Value == FSocketFamily) return;
  if (Value != TSocketFamily::sfIPv4 && !IsIPv6ApiAvailable()) Value = TSocketFamily::sfIPv4;
  FSocketFamily = FOldSocketFamily = Value;
}

TSocketSendFlags TCustomWSocket::SendFlags() {
  if (FSendFlags == 0) return TSocketSendFlags::wsSendNormal;
  if (FSendFlags == win::MSG_OOB) return TSocketSendFlags::wsSendUrgent;
  RaiseMessageException(u"Invalid internal SendFlags");
  return TSocketSendFlags::wsSendNormal;
}

void TCustomWSocket::SetSendFlags(TSocketSendFlags Value) {
  switch (Value) {
    case TSocketSendFlags::wsSendNormal: FSendFlags = 0; break;
    case TSocketSendFlags::wsSendUrgent: FSendFlags = win::MSG_OOB; break;
    default: RaiseMessageException(u"Invalid SendFlags");
  }
}

void TCustomWSocket::SetReqVerLow(std::uint8_t Value) {
  if (ReqVerLow() == Value) return;
  if (IsWinsockLoaded()) return ReportSocketError(u"SetReqVerLow: WinSock version can't be changed now");
  ReqVerLow() = Value;
}

void TCustomWSocket::SetReqVerHigh(std::uint8_t Value) {
  if (ReqVerHigh() == Value) return;
  if (IsWinsockLoaded()) return ReportSocketError(u"SetReqVerHigh: WinSock version can't be changed now");
  ReqVerHigh() = Value;
}

// The IPv4 view is the first bytes of the address: both are plain bytes (their zeroing initialisers only make them
// non-trivial to construct), so one is copied over the other.
static_assert(std::is_trivially_copyable_v<win::sockaddr_in> && std::is_trivially_copyable_v<win::sockaddr_in6>);
win::sockaddr_in TCustomWSocket::sin() const {
  win::sockaddr_in a;
  std::memcpy(static_cast<void*>(&a), &Fsin, sizeof(a));
  return a;
}
void TCustomWSocket::SetSin(const win::sockaddr_in& Value) {
  std::memcpy(static_cast<void*>(&Fsin), &Value, sizeof(Value));
}

void TCustomWSocket::SetOnAddressListChanged(TSessionEvent Value) {
  FOnAddressListChanged = std::move(Value);
  if (FOnAddressListChanged)
    FComponentOptions.Include(TWSocketOption::wsoNotifyAddressListChange);
  else
    FComponentOptions.Exclude(TWSocketOption::wsoNotifyAddressListChange);
}

void TCustomWSocket::SetOnRoutingInterfaceChanged(TSessionEvent Value) {
  FOnRoutingInterfaceChanged = std::move(Value);
  if (FOnRoutingInterfaceChanged)
    FComponentOptions.Include(TWSocketOption::wsoNotifyRoutingInterfaceChange);
  else
    FComponentOptions.Exclude(TWSocketOption::wsoNotifyRoutingInterfaceChange);
}

bool TCustomWSocket::TimerIsSet(const TTimeVal& tvp) { return tvp.tv_sec != 0 || tvp.tv_usec != 0; }
void TCustomWSocket::TimerClear(TTimeVal& tvp) { tvp = TTimeVal(); }
bool TCustomWSocket::TimerCmp(const TTimeVal& tvp, const TTimeVal& uvp, bool IsEqual) {
  bool equal = tvp.tv_sec == uvp.tv_sec && tvp.tv_usec == uvp.tv_usec;
  return IsEqual ? equal : !equal;
}

// ---- the socket window and events ---------------------------------------------------------------------------

int TCustomWSocket::MessageIdCount() { return TTmxWndControl::MessageIdCount() + 6; }

void TCustomWSocket::ReserveMessageIds() {
  TTmxWndControl::ReserveMessageIds();
  FMsg_WM_ASYNCSELECT = FWndHandler->AllocateMsgHandler(this);
  FMsg_WM_ASYNCGETHOSTBYNAME = FWndHandler->AllocateMsgHandler(this);
  FMsg_WM_ASYNCGETHOSTBYADDR = FWndHandler->AllocateMsgHandler(this);
  FMsg_WM_CLOSE_DELAYED = FWndHandler->AllocateMsgHandler(this);
  FMsg_WM_TRIGGER_EXCEPTION = FWndHandler->AllocateMsgHandler(this);
  FMsg_WM_TRIGGER_DATA_AVAILABLE = FWndHandler->AllocateMsgHandler(this);
}

void TCustomWSocket::ReleaseMessageIds() {
  if (FWndHandler) {
    for (win::UINT* m : {&FMsg_WM_ASYNCSELECT, &FMsg_WM_ASYNCGETHOSTBYNAME, &FMsg_WM_ASYNCGETHOSTBYADDR,
                         &FMsg_WM_CLOSE_DELAYED, &FMsg_WM_TRIGGER_EXCEPTION, &FMsg_WM_TRIGGER_DATA_AVAILABLE})
      FWndHandler->UnregisterMessage(*m);
  }
  TTmxWndControl::ReleaseMessageIds();
}

void TCustomWSocket::AbortAfterException() {
  try {
    Abort();
  } catch (...) {
  }
  TTmxWndControl::AbortAfterException();
}

void TCustomWSocket::WndProc(TMessage& MsgRec) {
  try {
    win::UINT m = MsgRec.Msg;
    if (m == FMsg_WM_ASYNCSELECT)
      HandleSelectMessage(MsgRec);
    else if (m == FMsg_WM_ASYNCGETHOSTBYNAME)
      WMAsyncGetHostByName(MsgRec);
    else if (m == FMsg_WM_ASYNCGETHOSTBYADDR)
      WMAsyncGetHostByAddr(MsgRec);
    else if (m == FMsg_WM_CLOSE_DELAYED)
      Close();
    else if (m == FMsg_WM_TRIGGER_EXCEPTION)
      throw ESocketException(u"Test exception in WSocket");
    else
      TTmxWndControl::WndProc(MsgRec);
  } catch (rtl::Exception& E) {
    ProcessBgException(E);
  }
}

void TCustomWSocket::HandleSelectMessage(TMessage& MsgRec) {
  if (MsgRec.WParam != FHSocket || FPaused) return;  // a late message of a closed socket
  win::WORD ev = win::WSAGETSELECTEVENT(MsgRec.LParam);
  struct Step {
    win::WORD bit;
    void (TCustomWSocket::*handler)(TMessage&);
  };
  static const Step steps[] = {{win::FD_CONNECT, &TCustomWSocket::Do_FD_CONNECT},
                               {win::FD_READ, &TCustomWSocket::Do_FD_READ},
                               {win::FD_WRITE, &TCustomWSocket::Do_FD_WRITE},
                               {win::FD_ACCEPT, &TCustomWSocket::Do_FD_ACCEPT},
                               {win::FD_CLOSE, &TCustomWSocket::Do_FD_CLOSE},
                               {win::FD_ROUTING_INTERFACE_CHANGE, &TCustomWSocket::Do_FD_ROUTING_INTERFACE_CHANGE},
                               {win::FD_ADDRESS_LIST_CHANGE, &TCustomWSocket::Do_FD_ADDRESS_LIST_CHANGE}};
  rtl::ScopeExit reset([this] { FSelectMessage = 0; });
  for (auto& s : steps)
    if (ev & s.bit) {
      FSelectMessage = s.bit;
      (this->*s.handler)(MsgRec);
    }
}

void TCustomWSocket::Do_FD_CONNECT(TMessage& MsgRec) {
  if (FState == TSocketState::wsConnected) return;
  auto err = win::WSAGETSELECTERROR(MsgRec.LParam);
  ChangeState(TSocketState::wsConnected);
  NotifySessionConnected(err);
  if (err != 0 && FState != TSocketState::wsClosed) Close();
}

void TCustomWSocket::Do_FD_READ(TMessage& MsgRec) {
  auto err = win::WSAGETSELECTERROR(MsgRec.LParam);
  if (FState != TSocketState::wsConnected) {
    ChangeState(TSocketState::wsConnected);
    NotifySessionConnected(err);
  }
  ReceiveLoop(err, FComponentOptions);
}

void TCustomWSocket::Do_FD_WRITE(TMessage& MsgRec) {
  TryToSend();
  if (bAllSent) TriggerDataSent(win::WSAGETSELECTERROR(MsgRec.LParam));
}

void TCustomWSocket::Do_FD_ACCEPT(TMessage& MsgRec) { TriggerSessionAvailable(win::WSAGETSELECTERROR(MsgRec.LParam)); }

void TCustomWSocket::Do_FD_CLOSE(TMessage& MsgRec) {
  if (FState == TSocketState::wsConnecting || FHSocket == win::INVALID_SOCKET) return;
  auto err = win::WSAGETSELECTERROR(MsgRec.LParam);
  if (FState != TSocketState::wsListening) {
    TWSocketOptions opts = FComponentOptions;
    opts.Exclude(TWSocketOption::wsoNoReceiveLoop);
    ReceiveLoop(0, opts);
    // A handler that closed the socket while it drained has had its close reported, and the socket is reset
    // for its next use: reporting again would leave it marked closed, and its next close would go unreported.
    if (FHSocket == win::INVALID_SOCKET) return;
  }
  if (!FCloseInvoked) {
    FCloseInvoked = true;
    TriggerSessionClosed(err);
  }
  if (FState != TSocketState::wsClosed) Close();
}

void TCustomWSocket::Do_FD_ROUTING_INTERFACE_CHANGE(TMessage& MsgRec) {
  TriggerRoutingInterfaceChanged(win::WSAGETSELECTERROR(MsgRec.LParam));
}
void TCustomWSocket::Do_FD_ADDRESS_LIST_CHANGE(TMessage& MsgRec) {
  TriggerAddressListChanged(win::WSAGETSELECTERROR(MsgRec.LParam));
}

void TCustomWSocket::ReceiveLoop(std::uint16_t Error, TWSocketOptions Options) {
  // A stream's bytes that the system reported waiting stay there until this socket takes them: while fewer have been
  // taken since it was asked, more wait without asking again. (A datagram's count is of its next datagram alone.)
  std::uint64_t knownWaitingEnd = 0;
  const win::SOCKET socket = FHSocket;
  bool more = true;
  while (more) {
    FLastError = 0;
    try {
      std::uint64_t receivesBefore = FRecvCalls;
      if (!TriggerDataAvailable(Error)) {
        char junk[1024];
        void* p = junk;
        if (DoRecv(p, sizeof(junk), 0) < 0) {
          FLastError = WinsockWSAGetLastError();
          if (FLastError == win::WSAEWOULDBLOCK) {
            FLastError = 0;
            break;
          }
        }
      }
      if (Options.Contains(TWSocketOption::wsoNoReceiveLoop)) break;
      // A handler that took nothing would be called again at once for as long as bytes wait, holding the
      // thread; the bytes stay for the next receive instead.
      if (FRecvCalls == receivesBefore) break;
      if (FLastError != 0) {
        if (FLastError == -1) FLastError = 0;
        break;
      }
      if (FHSocket == win::INVALID_SOCKET) break;  // a handler closed the socket
      if (FHSocket == socket && TookAllWaiting()) break;
      if (FHSocket == socket && FBytesFromSystem < knownWaitingEnd) continue;
      win::u_long waiting = 0;
      if (WinsockIoctlSocket(FHSocket, win::FIONREAD, &waiting) == win::SOCKET_ERROR) {
        FLastError = WinsockWSAGetLastError();
        break;
      }
      knownWaitingEnd = FHSocket == socket && FType == win::SOCK_STREAM ? FBytesFromSystem + waiting : 0;
      more = waiting > 0;
    } catch (...) {  // a handler's exception ends the loop silently
      break;
    }
  }
}

bool TCustomWSocket::TriggerDataAvailable(std::uint16_t Error) {
  if (!OnDataAvailable) return false;
  OnDataAvailable(this, Error);
  return true;
}

void TCustomWSocket::TriggerSessionAvailable(std::uint16_t Error) {
  if (OnSessionAvailable) OnSessionAvailable(this, Error);
}

void TCustomWSocket::NotifySessionConnected(std::uint16_t Error) {
  if (FCounter && FType == win::SOCK_STREAM && Error == 0) FCounter->SetConnected();
  TriggerSessionConnected(Error);
}

void TCustomWSocket::TriggerSessionConnected(std::uint16_t Error) {
  FReadCount = FWriteCount = 0;
  if (OnSessionConnected) OnSessionConnected(this, Error);
}

void TCustomWSocket::TriggerSessionClosed(std::uint16_t Error) {
  if (OnSessionClosed) OnSessionClosed(this, Error);
}

void TCustomWSocket::TriggerDataSent(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loWsockDump))
    WriteDebugLog(TLogOption::loWsockDump,
                  ObjectId() + u" TriggerDataSent handle=" + rtl::IntToStr(static_cast<std::int64_t>(FHSocket)));
  if (OnDataSent) OnDataSent(this, Error);
}

void TCustomWSocket::TriggerChangeState(TSocketState OldState, TSocketState NewState) {
  if (OnChangeState) OnChangeState(this, OldState, NewState);
}

void TCustomWSocket::TriggerSendData(int BytesSent) {
  if (OnSendData) OnSendData(this, BytesSent);
}

void TCustomWSocket::TriggerAddressListChanged(std::uint16_t Error) {
  if (FOnAddressListChanged) FOnAddressListChanged(this, Error);
}
void TCustomWSocket::TriggerRoutingInterfaceChanged(std::uint16_t Error) {
  if (FOnRoutingInterfaceChanged) FOnRoutingInterfaceChanged(this, Error);
}

void TCustomWSocket::Pause() {
  FPaused = true;
  if (FHSocket != win::INVALID_SOCKET) WinsockWSAAsyncSelect(FHSocket, Handle(), 0u, 0L);
}

void TCustomWSocket::Resume() {
  FPaused = false;
  if (FHSocket != win::INVALID_SOCKET) WinsockWSAAsyncSelect(FHSocket, Handle(), FMsg_WM_ASYNCSELECT, FSelectEvent);
}

bool TCustomWSocket::SetAddressListChangeNotification() {
  if (FHSocket == win::INVALID_SOCKET) return true;
  if (!(FSelectEvent & win::FD_ADDRESS_LIST_CHANGE)) {
    FSelectEvent |= win::FD_ADDRESS_LIST_CHANGE;
    if (WinsockWSAAsyncSelect(FHSocket, Handle(), FMsg_WM_ASYNCSELECT, FSelectEvent) != 0) return false;
  }
  win::DWORD n = 0;
  return SocketWSAIoctl(FHSocket, win::SIO_ADDRESS_LIST_CHANGE, nullptr, 0, nullptr, 0, &n) == 0 ||
         WinsockWSAGetLastError() == win::WSAEWOULDBLOCK;
}

bool TCustomWSocket::SetRoutingInterfaceChangeNotification() {
  if (FHSocket == win::INVALID_SOCKET) return false;
  if (!(FSelectEvent & win::FD_ROUTING_INTERFACE_CHANGE)) {
    FSelectEvent |= win::FD_ROUTING_INTERFACE_CHANGE;
    if (WinsockWSAAsyncSelect(FHSocket, Handle(), FMsg_WM_ASYNCSELECT, FSelectEvent) != 0) return false;
  }
  win::DWORD n = 0;
  return SocketWSAIoctl(FHSocket, win::SIO_ROUTING_INTERFACE_CHANGE, &Fsin, AddrLen(), nullptr, 0, &n) == 0 ||
         WinsockWSAGetLastError() == win::WSAEWOULDBLOCK;
}

bool TCustomWSocket::LogOptionEnabled(TLogOption LogOption) {
  return FTmxLogger && FTmxLogger->LogOptions().Contains(LogOption);
}

void TCustomWSocket::WriteDebugLog(TLogOption LogOption, const String& Msg) {
  if (FTmxLogger) FTmxLogger->DoDebugLog(this, LogOption, Msg);
}

String TCustomWSocket::SelectEventNames(long mask) {
  String s;
  if (mask & win::FD_CONNECT) s += u" FD_CONNECT";
  if (mask & win::FD_READ) s += u" FD_READ";
  if (mask & win::FD_WRITE) s += u" FD_WRITE";
  if (mask & win::FD_CLOSE) s += u" FD_CLOSE";
  if (mask & win::FD_ACCEPT) s += u" FD_ACCEPT";
  return s;
}

// ---- sending ------------------------------------------------------------------------------------------------------

int TCustomWSocket::Send(const void* Data, int Len) {
  if (FState != TSocketState::wsConnected && FState != TSocketState::wsSocksConnected) {
    WinsockWSASetLastError(win::WSAENOTCONN);
    ReportSocketError(u"Send");
    return -1;
  }
  bAllSent = false;
  if (Len <= 0) {
    Len = 0;
  } else if (SendInPlace(Data, Len)) {
    if (bAllSent) PostWriteEvent();
    return Len;
  } else {
    PutDataInSendBuffer(Data, Len);
    if (bAllSent) return Len;
  }
  TryToSend();
  if (bAllSent) PostWriteEvent();  // OnDataSent comes from the message loop, after Send returned
  return Len;
}

int TCustomWSocket::Send(std::uint8_t DataByte) { return Send(&DataByte, 1); }

void TCustomWSocket::PostWriteEvent() {
  win::PostMessageW(Handle(), FMsg_WM_ASYNCSELECT, FHSocket, win::WSAMAKESELECTREPLY(win::FD_WRITE, 0));
}

int TCustomWSocket::SendStr(const AnsiString& Str) {
  return Str.empty() ? 0 : Send(Str.data(), static_cast<int>(Str.size()));
}
int TCustomWSocket::SendStr(const String& Str, unsigned ACodePage) { return SendStr(AnsiFromUnicode(Str, ACodePage)); }
int TCustomWSocket::SendStr(const String& Str) { return SendStr(AnsiFromUnicode(Str)); }

int TCustomWSocket::PutStringInSendBuffer(const AnsiString& Str) {
  if (Str.empty()) return 0;
  PutDataInSendBuffer(Str.data(), static_cast<int>(Str.size()));
  return static_cast<int>(Str.size());
}

void TCustomWSocket::PutDataInSendBuffer(const void* Data, int Len) {
  if (Len <= 0 || !Data) return;
  FBufHandler->Lock();
  FBufHandler->Write(Data, Len);
  FBufferedByteCount += Len;
  bAllSent = false;
  FBufHandler->UnLock();
}

void TCustomWSocket::DeleteBufferedData() {
  if (!FBufHandler) return;
  FBufHandler->Lock();
  FBufHandler->DeleteAllData();
  FBufferedByteCount = 0;
  FBufHandler->UnLock();
}

void TCustomWSocket::TryToSend() {
  FBufHandler->Lock();
  rtl::ScopeExit unlock([h = FBufHandler] { h->UnLock(); });
  // Called again from a handler of this loop's events (a Send in OnSendData): the head block is on its way and
  // not yet removed, so sending from here would send it twice. The running loop sends the new bytes after it.
  if (FSending) return;
  if (FHSocket == win::INVALID_SOCKET || FBufHandler->IsEmpty()) {
    bAllSent = true;
    return;
  }
  FSending = true;
  rtl::ScopeExit sent([this] { FSending = false; });
  for (;;) {
    std::int32_t len;
    const std::uint8_t* data = FBufHandler->Peek(len);
    if (len <= 0) {
      bAllSent = true;
      return;
    }
    int count = SendRaw(data, len);
    if (count == 0) return;
    if (count < 0) {
      SendFailed();
      return;
    }
    FBufferedByteCount = std::max(0, FBufferedByteCount - count);
    FWriteCount += count;
    FBufHandler->Remove(count);
    if (count < len) return;  // the system's buffer is full: FD_WRITE resumes
  }
}

// A lost connection closes the socket and ends the session; other errors than "would block" are reported. The
// bytes not sent stay queued.
void TCustomWSocket::SendFailed() {
  int err = WinsockWSAGetLastError();
  if (err == win::WSAECONNRESET || err == win::WSAENOTSOCK || err == win::WSAENOTCONN || err == win::WSAEINVAL ||
      err == win::WSAECONNABORTED || err == win::WSAESHUTDOWN) {
    if (LogOptionEnabled(TLogOption::loWsockErr))
      WriteDebugLog(TLogOption::loWsockErr, Name() + u" Winsock Send failed - " + WinsockErrorTextWithCode(err));
    FCloseInvoked = true;
    Close();
    TriggerSessionClosed(static_cast<std::uint16_t>(err));
  } else if (err != win::WSAEWOULDBLOCK) {
    ReportSocketError(u"TryToSend failed", err);
  }
}

bool TCustomWSocket::SendInPlace(const void* Data, int Len) {
  // A null Data goes the queue's way, which ignores it. A handler of OnSendData may send again, and those bytes
  // must queue behind the rest of these.
  if (!Data || OnSendData) return false;
  FBufHandler->Lock();
  rtl::ScopeExit unlock([h = FBufHandler] { h->UnLock(); });
  const int block = FBufHandler->UniformBlockSize();
  if (FHSocket == win::INVALID_SOCKET || block == 0) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(Data);
  for (int done = 0; done < Len;) {
    const int len = std::min(block, Len - done);
    const int count = SendRaw(bytes + done, len);
    if (count == len) {
      FWriteCount += count;
      done += len;
      continue;
    }
    // The system's buffer is full (or the send failed): the bytes from this block on are queued, less what the
    // socket took of it.
    FBufHandler->Write(bytes + done, Len - done);
    FBufferedByteCount += Len - done;
    if (count > 0) {
      FBufHandler->Remove(count);
      FBufferedByteCount -= count;
      FWriteCount += count;
    }
    if (count < 0) SendFailed();
    return true;
  }
  bAllSent = true;
  return true;
}

int TCustomWSocket::SendRaw(const void* Data, int Len) {
  int n = FType == win::SOCK_DGRAM ? WinsockSendTo(FHSocket, static_cast<const char*>(Data), Len, FSendFlags,
                                                   reinterpret_cast<const win::sockaddr*>(&Fsin), AddrLen())
                                   : WinsockSend(FHSocket, static_cast<const char*>(Data), Len, FSendFlags);
  if (n > 0) {
    if (FCounter) FCounter->LastSendTick = ReadTickCount();
    TriggerSendData(n);
  }
  return n;
}

int TCustomWSocket::SendTo(const win::sockaddr_in& Dest, int DestLen, const void* Data, int Len) {
  int n = WinsockSendTo(FHSocket, static_cast<const char*>(Data), Len, FSendFlags,
                        reinterpret_cast<const win::sockaddr*>(&Dest), DestLen);
  if (n > 0) {
    FWriteCount += n;
    if (FCounter) FCounter->LastSendTick = ReadTickCount();
    TriggerSendData(n);
    if (FType == win::SOCK_DGRAM && FBufHandler->IsEmpty()) PostWriteEvent();
  }
  return n;
}

int TCustomWSocket::SendTo6(const win::sockaddr_in6& Dest, int DestLen, const void* Data, int Len) {
  return SendTo(reinterpret_cast<const win::sockaddr_in&>(Dest), DestLen, Data, Len);
}

void TCustomWSocket::Flush() {
  // Inside a running send (a handler of its events) the send itself goes on once the handler returns.
  while (FHSocket != win::INVALID_SOCKET && !bAllSent && !FSending) {
    TryToSend();
    MessagePump();
  }
}

int TCustomWSocket::GetBufSize() { return FBufHandler->BufSize(); }
void TCustomWSocket::SetBufSize(int Value) {
  FBufHandler->Lock();
  FBufHandler->SetBufSize(Value);
  FBufHandler->UnLock();
}

// ---- receiving ----------------------------------------------------------------------------------------------------

int TCustomWSocket::DoRecv(void*& Buffer, int BufferSize, int Flags) {
  int n = WinsockRecv(FHSocket, static_cast<char*>(Buffer), BufferSize, Flags);
  ++FRecvCalls;
  FRcvdFlag = n >= BufferSize;
  // A stream hands out all it holds, up to the room given: a receive that fills less has emptied it for now (bytes
  // that come later are an event of their own).
  if (!FRcvdFlag && Flags != win::MSG_PEEK && FType == win::SOCK_STREAM) FTookAllAt = FRecvCalls;
  if (n > 0) {
    if (Flags != win::MSG_PEEK) {
      FReadCount += n;
      FBytesFromSystem += n;
    }
    if (FCounter) FCounter->LastRecvTick = ReadTickCount();
  }
  return n;
}

int TCustomWSocket::DoRecvFrom(win::SOCKET s, void* Buffer, int BufferSize, int Flags, win::sockaddr* From,
                               int* FromLen) {
  int n = WinsockRecvFrom(s, static_cast<char*>(Buffer), BufferSize, Flags, From, FromLen);
  ++FRecvCalls;
  FRcvdFlag = n >= BufferSize;
  if (n > 0) {
    FReadCount += n;
    if (Flags != win::MSG_PEEK) FBytesFromSystem += n;
    if (FCounter) FCounter->LastRecvTick = ReadTickCount();
  }
  return n;
}

int TCustomWSocket::Receive(void* Buffer, int BufferSize) {
  int n = DoRecv(Buffer, BufferSize, 0);
  if (n < 0) FLastError = WinsockWSAGetLastError();
  return n;
}

int TCustomWSocket::PeekData(void* Buffer, int BufferSize) {
  int n = DoRecv(Buffer, BufferSize, win::MSG_PEEK);
  if (n < 0) FLastError = WinsockWSAGetLastError();
  return n;
}

int TCustomWSocket::ReceiveFrom(void* Buffer, int BufferSize, win::sockaddr_in& From, int& FromLen) {
  int n = DoRecvFrom(FHSocket, Buffer, BufferSize, 0, reinterpret_cast<win::sockaddr*>(&From), &FromLen);
  if (n < 0) FLastError = WinsockWSAGetLastError();
  return n;
}

int TCustomWSocket::ReceiveFrom6(void* Buffer, int BufferSize, win::sockaddr_in6& From, int& FromLen) {
  int n = DoRecvFrom(FHSocket, Buffer, BufferSize, 0, reinterpret_cast<win::sockaddr*>(&From), &FromLen);
  if (n < 0) FLastError = WinsockWSAGetLastError();
  return n;
}

int TCustomWSocket::GetRcvdCount() {
  if (ComponentState() & rtl::csDesigning) return -1;
  win::u_long n = 0;
  if (WinsockIoctlSocket(FHSocket, win::FIONREAD, &n) == win::SOCKET_ERROR) {
    ReportSocketError(u"ioctlSocket");
    return -1;
  }
  return static_cast<int>(n);
}

AnsiString TCustomWSocket::ReceiveStrA() {
  int n = GetRcvdCount();
  if (n < 0) return {};
  if (n == 0) n = 255;
  AnsiString s(n, '\0');
  int got = Receive(s.data(), n);
  s.resize(got > 0 ? got : 0);
  return s;
}

String TCustomWSocket::ReceiveStrW(unsigned ACodePage) { return UnicodeFromAnsi(ReceiveStrA(), ACodePage); }
String TCustomWSocket::ReceiveStrW() { return ReceiveStrW(0); }
String TCustomWSocket::ReceiveStr() { return ReceiveStrW(); }

// ---- closing and errors -------------------------------------------------------------------------------------------

void TCustomWSocket::Close() { CloseSocketHandle(true, 0); }

void TCustomWSocket::CloseDelayed() { win::PostMessageW(Handle(), FMsg_WM_CLOSE_DELAYED, 0, 0); }

void TCustomWSocket::Abort() { AbortConnection(0); }

void TCustomWSocket::AbortConnection(int Error) {
  CancelPendingDnsLookup(true);
  DeleteBufferedData();
  if (FState == TSocketState::wsConnected && FProto == win::IPPROTO_TCP) {
    LingerOnOff = TSocketLingerOnOff::wsLingerOff;
    SetLingerOption();
  }
  CloseSocketHandle(false, Error);
}

void TCustomWSocket::Shutdown(int How) {
  if (LogOptionEnabled(TLogOption::loWsockInfo))
    WriteDebugLog(TLogOption::loWsockInfo, ObjectId() + u" TCustomWSocket.Shutdown " + rtl::IntToStr(How) +
                                               u" handle=" + rtl::IntToStr(static_cast<std::int64_t>(FHSocket)));
  if (FHSocket != win::INVALID_SOCKET) WinsockShutdown(FHSocket, How);
}

void TCustomWSocket::CloseSocketHandle(bool Shut, int Error) {
  CancelPendingDnsLookup(true);
  if (FHSocket == win::INVALID_SOCKET) {
    if (FState != TSocketState::wsClosed) {
      ChangeState(TSocketState::wsClosed);
      ResetToDefaults();
    }
    return;
  }
  if (FState == TSocketState::wsClosed) return;
  if (Shut) Shutdown(win::SD_SEND);
  while (FHSocket != win::INVALID_SOCKET) {
    WinsockWSAAsyncSelect(FHSocket, Handle(), 0u, 0L);
    if (WinsockCloseSocket(FHSocket) == 0) break;
    FLastError = WinsockWSAGetLastError();
    if (FLastError == win::WSAEWOULDBLOCK) {  // a lingering close: events go on while the data drains
      WinsockWSAAsyncSelect(FHSocket, Handle(), FMsg_WM_ASYNCSELECT, FSelectEvent);
      MessagePump();
      continue;
    }
    if (FLastError == win::WSANOTINITIALISED) break;
    FHSocket = win::INVALID_SOCKET;
    ReportSocketError(u"Disconnect (closesocket)");
    return;
  }
  FHSocket = win::INVALID_SOCKET;
  ChangeState(TSocketState::wsClosed);
  if (!(ComponentState() & rtl::csDestroying) && !FCloseInvoked) {
    FCloseInvoked = true;
    TriggerSessionClosed(static_cast<std::uint16_t>(Error));
  }
  try {
    ResetToDefaults();
  } catch (...) {
  }
}

void TCustomWSocket::WaitForClose() {
  while (FHSocket != win::INVALID_SOCKET && FState != TSocketState::wsClosed) {
    MessagePump();
    if (FHSocket == win::INVALID_SOCKET) break;
    win::u_long waiting = 0;
    if (WinsockIoctlSocket(FHSocket, win::FIONREAD, &waiting) == win::SOCKET_ERROR) break;
    if (waiting > 0) TriggerDataAvailable(0);
    if (FHSocket == win::INVALID_SOCKET) break;
    char scratch;
    void* p = &scratch;
    if (DoRecv(p, 1, 0) < 1) {
      FLastError = WinsockWSAGetLastError();
      if (FLastError != win::WSAEWOULDBLOCK) break;
    }
    MessagePump();
  }
}

void TCustomWSocket::ReportSocketError(const String& sockfunc, int LastError, const String& FriendlyMsg) {
  if (LastError == 0) LastError = WinsockWSAGetLastError();
  String text = WinsockErrorText(LastError);
  text += SocketErrs == TSocketErrs::wsErrFriendly ? u" in " + sockfunc
                                                   : u" (#" + rtl::IntToStr(LastError) + u" in " + sockfunc + u")";
  bool session = FState == TSocketState::wsConnected || FState == TSocketState::wsSocksConnected;
  if (session && (LastError == win::WSAECONNRESET || LastError == win::WSAENOTCONN)) {
    // Deliberate: the connection is gone, so the handle goes and the session ends, once (a call that fails inside the
    // OnSessionClosed handler of a peer close does not raise the event a second time); a connect still under way
    // is left alone (a Send before the connection exists must not tear it down).
    if (FHSocket != win::INVALID_SOCKET) {
      WinsockWSAAsyncSelect(FHSocket, Handle(), 0u, 0L);
      WinsockCloseSocket(FHSocket);
    }
    FHSocket = win::INVALID_SOCKET;
    if (FState != TSocketState::wsClosed && !FCloseInvoked) {
      FCloseInvoked = true;
      TriggerSessionClosed(static_cast<std::uint16_t>(LastError));
    }
    ChangeState(TSocketState::wsClosed);
  }
  FLastError = LastError;
  RaiseSocketException(text, LastError, FProtoStr, FPortStr, FAddrStr, sockfunc, FriendlyMsg,
                       WinsockErrorText(LastError));
}

void TCustomWSocket::RaiseSocketException(const String& Msg, int ErrCode, const String& Proto, const String& Port,
                                          const String& IP, const String& Func, const String& Friendly,
                                          const String& ErrMsg) {
  if (OnError) {
    TriggerError();
    return;
  }
  String message = SocketErrs == TSocketErrs::wsErrFriendly && !Friendly.empty() ? Friendly : Msg;
  ESocketException e(message, ErrCode, ErrMsg, Friendly, Func, IP, Port, Proto);
  if (onException) {
    TriggerException(e);
    return;
  }
  throw e;
}

void TCustomWSocket::RaiseMessageException(const String& Msg) { RaiseSocketException(Msg, 0, {}, {}, {}, {}, {}, {}); }

void TCustomWSocket::TriggerError() {
  if (OnError) OnError(this);
}
void TCustomWSocket::TriggerException(ESocketException& E) {
  if (onException) onException(this, E);
}

// ---- options ------------------------------------------------------------------------------------------------------

void TCustomWSocket::SetLingerOption() {
  if (LingerOnOff == TSocketLingerOnOff::wsLingerNoSet) return;
  if (FHSocket == win::INVALID_SOCKET) return RaiseMessageException(u"Cannot set linger option at this time");
  win::linger l;
  l.l_onoff = static_cast<win::u_short>(LingerOnOff == TSocketLingerOnOff::wsLingerOn ? 1 : 0);
  l.l_linger = static_cast<win::u_short>(LingerTimeout);
  if (SocketSetSockOpt(FHSocket, win::SOL_SOCKET, win::SO_LINGER, &l, sizeof(l)) != 0)
    ReportSocketError(u"setsockopt(SO_LINGER)");
}

void TCustomWSocket::SetKeepAliveOption() {
  if (KeepAliveOnOff == TSocketKeepAliveOnOff::wsKeepAliveOff) return;
  if (FHSocket == win::INVALID_SOCKET) throw rtl::EAssertionFailed(u"SetKeepAliveOption: no socket handle");
  if (KeepAliveOnOff == TSocketKeepAliveOnOff::wsKeepAliveOnSystem) {
    int on = 1;
    if (SocketSetSockOpt(FHSocket, win::SOL_SOCKET, win::SO_KEEPALIVE, &on, sizeof(on)) != 0)
      ReportSocketError(u"setsockopt(SO_KEEPALIVE)");
    return;
  }
  win::tcp_keepalive in, out;
  in.onoff = 1;
  in.keepalivetime = KeepAliveTime;
  in.keepaliveinterval = KeepAliveInterval;
  win::DWORD n = 0;
  if (SocketWSAIoctl(FHSocket, win::SIO_KEEPALIVE_VALS, &in, sizeof(in), &out, sizeof(out), &n) != 0)
    ReportSocketError(u"WSocket_WSAIoctl(SIO_KEEPALIVE_VALS)");
}

bool TCustomWSocket::SetTcpNoDelayOption() {
  int v = FComponentOptions.Contains(TWSocketOption::wsoTcpNoDelay) ? -1 : 0;
  if (SocketSetSockOpt(FHSocket, win::IPPROTO_TCP, win::TCP_NODELAY, &v, sizeof(v)) != 0) {
    ReportSocketError(u"setsockopt(IPPROTO_TCP, TCP_NODELAY)");
    return false;
  }
  return true;
}

void TCustomWSocket::SetSocketRcvBufSize(int Value) {
  if (SocketSetSockOpt(FHSocket, win::SOL_SOCKET, win::SO_RCVBUF, &Value, sizeof(Value)) != 0)
    ReportSocketError(u"setsockopt(SO_RCVBUF)");
  else
    FSocketRcvBufSize = Value;
}

void TCustomWSocket::SetSocketSndBufSize(int Value) {
  if (SocketSetSockOpt(FHSocket, win::SOL_SOCKET, win::SO_SNDBUF, &Value, sizeof(Value)) != 0)
    ReportSocketError(u"setsockopt(SO_SNDBUF)");
  else
    FSocketSndBufSize = Value;
}

const char16_t* TCustomWSocket::ReadBufferSizes() {
  int len = sizeof(int);
  if (SocketGetSockOpt(FHSocket, win::SOL_SOCKET, win::SO_SNDBUF, &FSocketSndBufSize, &len) != 0)
    return u"getsockopt(SO_SNDBUF)";
  len = sizeof(int);
  if (SocketGetSockOpt(FHSocket, win::SOL_SOCKET, win::SO_RCVBUF, &FSocketRcvBufSize, &len) != 0)
    return u"getsockopt(SO_RCVBUF)";
  return nullptr;
}

void TCustomWSocket::FailBeforeOpen(const String& sockfunc) {
  // Still in wsClosed, where Close would not touch the handle: give it back before reporting.
  int err = WinsockWSAGetLastError();
  WinsockCloseSocket(FHSocket);
  FHSocket = win::INVALID_SOCKET;
  ReportSocketError(sockfunc, err);
}

int TCustomWSocket::SelectMaskWithNotifications(int mask) const {
  if (FComponentOptions.Contains(TWSocketOption::wsoNotifyAddressListChange)) mask |= win::FD_ADDRESS_LIST_CHANGE;
  if (FComponentOptions.Contains(TWSocketOption::wsoNotifyRoutingInterfaceChange))
    mask |= win::FD_ROUTING_INTERFACE_CHANGE;
  return mask;
}

bool TCustomWSocket::Select(int mask, const char16_t* failure) {
  FSelectEvent = SelectMaskWithNotifications(mask);
  if (WinsockWSAAsyncSelect(FHSocket, Handle(), FMsg_WM_ASYNCSELECT, FSelectEvent) != 0) {
    ReportSocketError(failure);
    return false;
  }
  return true;
}

void TCustomWSocket::ApplyNotifications(const char16_t* addrListText, const char16_t* routingText) {
  if (FComponentOptions.Contains(TWSocketOption::wsoNotifyAddressListChange) && !SetAddressListChangeNotification())
    ReportSocketError(addrListText);
  if (FComponentOptions.Contains(TWSocketOption::wsoNotifyRoutingInterfaceChange) &&
      !SetRoutingInterfaceChangeNotification())
    ReportSocketError(routingText);
}

// ---- connect, bind, listen, accept ----------------------------------------------------------------------------

void TCustomWSocket::Connect() {
  if ((FHSocket != win::INVALID_SOCKET && FState != TSocketState::wsClosed && FState != TSocketState::wsDnsLookup) ||
      FInternalDnsActive)
    return RaiseMessageException(u"Connect: Socket already in use");
  if (!FPortAssigned) return RaiseMessageException(u"Connect: No Port Specified");
  if (!FAddrAssigned) return RaiseMessageException(u"Connect: No IP Address Specified");
  if (!FProtoAssigned) return RaiseMessageException(u"Connect: No Protocol Specified");
  try {
    if (!FProtoResolved) {
      FProto = ResolveProto(AnsiFromUnicode(FProtoStr));
      FType = FProto == win::IPPROTO_TCP   ? win::SOCK_STREAM
              : FProto == win::IPPROTO_UDP ? win::SOCK_DGRAM
                                           : win::SOCK_RAW;
      FProtoResolved = true;
    }
    if (!FPortResolved) {
      FPortNum = ResolvePort(AnsiFromUnicode(FPortStr), AnsiFromUnicode(FProtoStr));
      Fsin.sin6_port = WinsockHtons(static_cast<win::u_short>(FPortNum));
      FPortResolved = true;
    }
    if (!FLocalPortResolved) {
      FLocalPortNum = ResolvePort(AnsiFromUnicode(FLocalPortStr), AnsiFromUnicode(FProtoStr));
      FLocalPortResolved = true;
    }
    if (!FAddrResolved) {
      if (FComponentOptions.Contains(TWSocketOption::wsoAsyncDnsLookup) && !IsIPv4TextA(AnsiFromUnicode(FAddrStr))) {
        const ErrorEventMute mute(OnError);
        ChangeState(TSocketState::wsDnsLookup);
        DnsLookup(FAddrStr);
        if (FDnsLookupHandle != 0) {
          FInternalDnsActive = true;
          return;
        }
        // A literal the lookup answered inside the call: nothing is pending to resume Connect, so go on here.
      }
      ResolveRemoteAddr(FAddrStr, Fsin, FSocketFamily, FProto);
      FAddrResolved = true;
    }
    FAddrFormat = Fsin.sin6_family;
  } catch (ESocketException& E) {
    return RaiseMessageException(u"connect: " + E.Message());
  }

  DeleteBufferedData();
  FHSocket = WinsockSocket(FAddrFormat, FType, FProto);
  if (FHSocket == win::INVALID_SOCKET) return ReportSocketError(u"Connect (socket)");
  if (LogOptionEnabled(TLogOption::loWsockInfo))
    WriteDebugLog(TLogOption::loWsockInfo,
                  ObjectId() + u" Socket handle created handle=" + rtl::IntToStr(static_cast<std::int64_t>(FHSocket)));
  if (const char16_t* failed = ReadBufferSizes()) return FailBeforeOpen(failed);
  ChangeState(TSocketState::wsOpened);
  if (FState != TSocketState::wsOpened) {
    WinsockWSASetLastError(win::WSAEINVAL);
    return ReportSocketError(u"Connect (Invalid operation in OnChangeState)");
  }
  int mask;
  if (FType == win::SOCK_DGRAM) {
    BindSocket();
    if (MultiCast) {
      if (MultiCastIpTTL != 1) {
        int ttl = MultiCastIpTTL, rc;
        if (FAddrFormat == win::AF_INET)
          rc = SocketSetSockOpt(FHSocket, win::IPPROTO_IP, win::IP_MULTICAST_TTL, &ttl, sizeof(ttl));
        else if (FAddrFormat == win::AF_INET6)
          rc = SocketSetSockOpt(FHSocket, win::IPPROTO_IPV6, win::IPV6_MULTICAST_HOPS, &ttl, sizeof(ttl));
        else
          return ReportSocketError(u"setsockopt(IP_MULTICAST_TTL) Invalid address format");
        if (rc != 0) return ReportSocketError(u"setsockopt(IP_MULTICAST_TTL)");
      }
      if (FAddrFormat == win::AF_INET && FLocalAddr != u"0.0.0.0") {
        win::in_addr ia;
        ia.s_addr = ResolveHostIPv4(AnsiFromUnicode(FLocalAddr));
        if (SocketSetSockOpt(FHSocket, win::IPPROTO_IP, win::IP_MULTICAST_IF, &ia, sizeof(ia)) != 0)
          return ReportSocketError(u"setsockopt(IP_MULTICAST_IF)");
      } else if (FAddrFormat == win::AF_INET6 && FLocalAddr6 != u"::") {
        win::u_long ifc = 0;
        if (SocketSetSockOpt(FHSocket, win::IPPROTO_IPV6, win::IPV6_MULTICAST_IF, &ifc, sizeof(ifc)) != 0)
          return ReportSocketError(u"setsockopt(IP_MULTICAST_IF)");
      }
    }
    auto* in = reinterpret_cast<win::sockaddr_in*>(&Fsin);
    bool broadcast = (FAddrFormat == win::AF_INET && in->sin_addr.s_addr == 0xFFFFFFFF) ||
                     (FAddrFormat == win::AF_INET6 && Fsin.sin6_addr.s6_addr[0] == 0xFF);
    if (broadcast) {
      int on = 1;
      if (SocketSetSockOpt(FHSocket, win::SOL_SOCKET, win::SO_BROADCAST, &on, sizeof(on)) != 0)
        return ReportSocketError(u"setsockopt(SO_BROADCAST)");
    }
    mask = win::FD_READ | win::FD_WRITE;
  } else {
    int on = -1;
    if (SocketSetSockOpt(FHSocket, win::SOL_SOCKET, win::SO_REUSEADDR, &on, sizeof(on)) != 0)
      return ReportSocketError(u"setsockopt(SO_REUSEADDR)");
    if (FComponentOptions.Contains(TWSocketOption::wsoTcpNoDelay) && !SetTcpNoDelayOption()) return;
    SetLingerOption();
    SetKeepAliveOption();
    if (FLocalPortNum != 0 || (FAddrFormat == win::AF_INET && FLocalAddr != u"0.0.0.0") ||
        (FAddrFormat == win::AF_INET6 && FLocalAddr6 != u"::"))
      BindSocket();
    mask = win::FD_READ | win::FD_WRITE | win::FD_CONNECT | win::FD_CLOSE;
  }
  if (!Select(mask, u"WSAAsyncSelect")) return;
  ApplyNotifications(u"Connect: SetAddressListChangeNotification", u"Connect: SetRoutingInterfaceChangeNotification");
  if (FType == win::SOCK_DGRAM) {
    ChangeState(TSocketState::wsConnected);
    NotifySessionConnected(0);
    return;
  }
  if (LogOptionEnabled(TLogOption::loWsockInfo))
    WriteDebugLog(TLogOption::loWsockInfo,
                  u"TWSocket will connect to " + SinAddrText(Fsin) + u":" + rtl::IntToStr(FPortNum));
  if (WinsockConnect(FHSocket, reinterpret_cast<const win::sockaddr*>(&Fsin), AddrLen()) == 0 ||
      WinsockWSAGetLastError() == win::WSAEWOULDBLOCK) {
    ChangeState(TSocketState::wsConnecting);
    return;
  }
  FLastError = WinsockWSAGetLastError();
  ReportSocketError(u"Connect");
}

void TCustomWSocket::BindSocket() {
  String localText = FAddrFormat == win::AF_INET6 ? FLocalAddr6 : FLocalAddr;
  win::sockaddr_in6 local;
  if (FSocketFamily == TSocketFamily::sfIPv4) {
    auto* in = reinterpret_cast<win::sockaddr_in*>(&local);
    in->sin_family = win::AF_INET;
    in->sin_port = WinsockHtons(static_cast<win::u_short>(FLocalPortNum));
    in->sin_addr.s_addr = ResolveHostIPv4(AnsiFromUnicode(localText));
  } else {
    ResolveHostToSockAddr(localText, local,
                          FAddrFormat == win::AF_INET6 ? TSocketFamily::sfIPv6 : TSocketFamily::sfIPv4, FProto);
    local.sin6_port = WinsockHtons(static_cast<win::u_short>(FLocalPortNum));
  }
  int len = local.sin6_family == win::AF_INET6 ? 28 : 16;
  if (WinsockBind(FHSocket, reinterpret_cast<const win::sockaddr*>(&local), len) != 0) {
    int err = WinsockWSAGetLastError();
    String port = rtl::IntToStr(FLocalPortNum);
    String friendly = err == win::WSAEADDRINUSE || err == win::WSAEACCES
                          ? u"Another client is using address " + localText + u":" + port
                          : String();
    return RaiseSocketException(u"Bind socket failed - " + WinsockErrorTextWithCode(err), err, FProtoStr, port,
                                localText, u"Bind Socket", friendly, {});
  }
  win::sockaddr_in6 bound;
  int blen = sizeof(bound);
  if (WinsockGetSockName(FHSocket, reinterpret_cast<win::sockaddr*>(&bound), &blen) != 0)
    return RaiseMessageException(u"Winsock get socket name failed - " +
                                 WinsockErrorTextWithCode(WinsockWSAGetLastError()));
  FLocalPortNum = WinsockNtohs(bound.sin6_port);
  FLocalPortStr = rtl::IntToStr(FLocalPortNum);
}

void TCustomWSocket::Listen() {
  const char16_t* missing = !FPortAssigned    ? u"listen: port not assigned"
                            : !FProtoAssigned ? u"listen: protocol not assigned"
                            : !FAddrAssigned  ? u"listen: address not assigned"
                                              : nullptr;
  if (missing) {
    WinsockWSASetLastError(win::WSAEINVAL);
    return ReportSocketError(missing);
  }
  try {
    if (!FProtoResolved) {
      AnsiString p = AnsiFromUnicode(FProtoStr);
      if (p.substr(0, 4) == "raw_") {
        FType = win::SOCK_RAW;
        FProto = ResolveProto(p.substr(4, 10));
      } else {
        FProto = ResolveProto(p);
        FType = FProto == win::IPPROTO_UDP ? win::SOCK_DGRAM : win::SOCK_STREAM;
      }
      FProtoResolved = true;
    }
    if (!FPortResolved) {
      FPortNum = ResolvePort(AnsiFromUnicode(FPortStr), AnsiFromUnicode(FProtoStr));
      Fsin.sin6_port = WinsockHtons(static_cast<win::u_short>(FPortNum));
      FPortResolved = true;
    }
    if (!FAddrResolved) {
      ResolveRemoteAddr(FAddrStr, Fsin, FSocketFamily, FProto);
      FAddrResolved = true;
    }
    FAddrFormat = Fsin.sin6_family;
  } catch (ESocketException& E) {
    return RaiseMessageException(u"listen: " + E.Message());
  }
  DeleteBufferedData();
  FHSocket = WinsockSocket(FAddrFormat, FType, FProto);
  if (FHSocket == win::INVALID_SOCKET) return ReportSocketError(u"socket");
  int on = 1;
  if (FType == win::SOCK_DGRAM && ReuseAddr &&
      SocketSetSockOpt(FHSocket, win::SOL_SOCKET, win::SO_REUSEADDR, &on, sizeof(on)) != 0)
    return FailBeforeOpen(u"setsockopt(SO_REUSEADDR)");
  if (ExclusiveAddr && SocketSetSockOpt(FHSocket, win::SOL_SOCKET, win::SO_EXCLUSIVEADDRUSE, &on, sizeof(on)) != 0)
    return FailBeforeOpen(u"setsockopt(SO_EXCLUSIVEADDRUSE)");
  if (WinsockBind(FHSocket, reinterpret_cast<const win::sockaddr*>(&Fsin), AddrLen()) != 0) {
    int err = WinsockWSAGetLastError();
    WinsockCloseSocket(FHSocket);  // the handle goes in every case
    FHSocket = win::INVALID_SOCKET;
    String friendly = err == win::WSAEADDRINUSE || err == win::WSAEACCES
                          ? u"Another server is already listening on " + FAddrStr + u":" + FPortStr
                          : String();
    return ReportSocketError(u"listen: Bind", err, friendly);
  }
  ChangeState(TSocketState::wsBound);
  if (FType == win::SOCK_STREAM) {
    if (WinsockListen(FHSocket, ListenBacklog) != 0) return ReportSocketError(u"Listen");
    ChangeState(TSocketState::wsListening);
  } else if (FType == win::SOCK_DGRAM) {
    if (MultiCast) {
      if (FAddrFormat == win::AF_INET) {
        win::ip_mreq mreq;
        mreq.imr_multiaddr.s_addr =
            static_cast<win::u_long>(WinsockInetAddr(AnsiFromUnicode(FMultiCastAddrStr).c_str()));
        mreq.imr_interface.s_addr = ResolveHostIPv4(AnsiFromUnicode(FAddrStr));
        if (SocketSetSockOpt(FHSocket, win::IPPROTO_IP, win::IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) != 0)
          return ReportSocketError(u"setsockopt(IP_ADD_MEMBERSHIP)");
      } else if (FAddrFormat == win::AF_INET6) {
        bool ok;
        win::ipv6_mreq mreq;
        mreq.ipv6mr_multiaddr = ParseIPv6Text(FMultiCastAddrStr, ok);
        if (!ok) return ReportSocketError(u"setsockopt(IPV6_ADD_MEMBERSHIP) Invalid multicast address");
        if (SocketSetSockOpt(FHSocket, win::IPPROTO_IPV6, win::IPV6_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) != 0)
          return ReportSocketError(u"setsockopt(IPV6_ADD_MEMBERSHIP)");
      } else {
        return ReportSocketError(u"setsockopt(IP_ADD_MEMBERSHIP) Invalid address format");
      }
    }
    ChangeState(TSocketState::wsListening);
    ChangeState(TSocketState::wsConnected);
    NotifySessionConnected(0);
  } else if (FType == win::SOCK_RAW) {
    if (FComponentOptions.Contains(TWSocketOption::wsoSIO_RCVALL)) {
      win::u_long one = 1;
      win::DWORD n = 0;
      if (SocketWSAIoctl(FHSocket, win::SIO_RCVALL, &one, sizeof(one), nullptr, 0, &n) != 0) {
        ReportSocketError(u"WSAIoctl(SIO_RCVALL)");
        return Close();
      }
    }
    ChangeState(TSocketState::wsListening);
    ChangeState(TSocketState::wsConnected);
    NotifySessionConnected(0);
  } else {
    return ReportSocketError(u"Listen: unexpected protocol.");
  }
  if (const char16_t* failed = ReadBufferSizes()) return ReportSocketError(failed);
  if (!Select(FType == win::SOCK_STREAM ? win::FD_ACCEPT | win::FD_CLOSE : win::FD_READ | win::FD_WRITE,
              u"WSAASyncSelect"))
    return;
  ApplyNotifications(u"Listen: SetAddressListChangeNotification", u"Listen: SetRoutingInterfaceChangeNotification");
}

win::SOCKET TCustomWSocket::Accept() {
  if (FState != TSocketState::wsListening) {
    WinsockWSASetLastError(win::WSAEINVAL);
    ReportSocketError(u"not a listening socket");
    return win::INVALID_SOCKET;
  }
  int len = AddrLen();
  FASocket = WinsockAccept(FHSocket, reinterpret_cast<win::sockaddr*>(&Fsin), &len);
  if (FASocket == win::INVALID_SOCKET) {
    ReportSocketError(u"Accept");
    return win::INVALID_SOCKET;
  }
  if (LogOptionEnabled(TLogOption::loWsockInfo))
    WriteDebugLog(TLogOption::loWsockInfo,
                  ObjectId() + u" Socket accepted " + rtl::IntToStr(static_cast<std::int64_t>(FASocket)));
  return FASocket;
}

void TCustomWSocket::Dup(win::SOCKET NewHSocket) {
  if (NewHSocket == 0 || NewHSocket == win::INVALID_SOCKET) {
    WinsockWSASetLastError(win::WSAEINVAL);
    return ReportSocketError(u"Dup");
  }
  if (FState != TSocketState::wsClosed) {
    if (FHSocket != win::INVALID_SOCKET && WinsockCloseSocket(FHSocket) != 0) {
      FHSocket = win::INVALID_SOCKET;
      return ReportSocketError(u"Dup (closesocket)");
    }
    FHSocket = win::INVALID_SOCKET;
    ChangeState(TSocketState::wsClosed);
  }
  FHSocket = NewHSocket;
  if (const char16_t* failed = ReadBufferSizes()) return ReportSocketError(failed);
  if (FComponentOptions.Contains(TWSocketOption::wsoTcpNoDelay) && !SetTcpNoDelayOption()) return;
  SetLingerOption();
  SetKeepAliveOption();
  if (!Select(win::FD_READ | win::FD_WRITE | win::FD_CLOSE, u"WSAAsyncSelect")) return;
  DupConnected();
}

void TCustomWSocket::DupConnected() {
  if (FCounter) FCounter->SetConnected();
  FReadCount = FWriteCount = 0;
  ChangeState(TSocketState::wsConnected);
}

String TCustomWSocket::GetPeerAddr() {
  if (FState != TSocketState::wsConnected) return u"error";
  win::sockaddr_in6 a;
  int len = sizeof(a);
  if (WinsockGetPeerName(FHSocket, reinterpret_cast<win::sockaddr*>(&a), &len) != 0) {
    ReportSocketError(u"GetPeerAddr");
    return u"error";
  }
  return SinAddrText(a);
}

String TCustomWSocket::GetPeerPort() {
  if (FState != TSocketState::wsConnected) return u"error";
  win::sockaddr_in6 a;
  int len = sizeof(a);
  if (WinsockGetPeerName(FHSocket, reinterpret_cast<win::sockaddr*>(&a), &len) != 0) {
    ReportSocketError(u"GetPeerPort");
    return u"error";
  }
  return rtl::IntToStr(WinsockNtohs(a.sin6_port));
}

int TCustomWSocket::GetPeerName(win::sockaddr_in6& Name, int NameLen) {
  if (FState != TSocketState::wsConnected) return -1;
  return WinsockGetPeerName(FHSocket, reinterpret_cast<win::sockaddr*>(&Name), &NameLen);
}

String TCustomWSocket::GetXAddr() {
  if (FState != TSocketState::wsBound && FState != TSocketState::wsConnected && FState != TSocketState::wsListening)
    return u"error";
  win::sockaddr_in6 a;
  int len = sizeof(a);
  if (WinsockGetSockName(FHSocket, reinterpret_cast<win::sockaddr*>(&a), &len) != 0) return u"error";
  return SinAddrText(a);
}

String TCustomWSocket::GetXPort() {
  if (FState != TSocketState::wsBound && FState != TSocketState::wsConnected && FState != TSocketState::wsListening)
    return u"error";
  win::sockaddr_in6 a;
  int len = sizeof(a);
  if (WinsockGetSockName(FHSocket, reinterpret_cast<win::sockaddr*>(&a), &len) != 0) return u"error";
  return rtl::IntToStr(WinsockNtohs(a.sin6_port));
}

int TCustomWSocket::GetSockName(win::sockaddr_in6& saddr, int& saddrlen) {
  return WinsockGetSockName(FHSocket, reinterpret_cast<win::sockaddr*>(&saddr), &saddrlen);
}

TSocketFamily TCustomWSocket::CurrentSocketFamily() {
  if (FCurrentAddrFamily == 0 &&
      (FState == TSocketState::wsBound || FState == TSocketState::wsConnected || FState == TSocketState::wsListening)) {
    win::sockaddr_in6 a;
    int len = sizeof(a);
    if (WinsockGetSockName(FHSocket, reinterpret_cast<win::sockaddr*>(&a), &len) != 0) {
      ReportSocketError(u"GetSockName");
      return FSocketFamily;
    }
    if (a.sin6_family != win::AF_INET && a.sin6_family != win::AF_INET6)
      throw ESocketException(u"Unknown socket family");
    FCurrentAddrFamily = static_cast<std::uint16_t>(a.sin6_family);
  }
  if (FCurrentAddrFamily == 0) return FSocketFamily;
  return FCurrentAddrFamily == win::AF_INET6 ? TSocketFamily::sfIPv6 : TSocketFamily::sfIPv4;
}

}  // namespace tmx
