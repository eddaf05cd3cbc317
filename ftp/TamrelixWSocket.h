#pragma once
// The asynchronous socket component at the base of the socket class chain: one platform socket whose events
// arrive as messages on the hidden window of its thread; all calls return at once and results come as events.
// Also the socket exception, the error texts, address and name routines, the asynchronous lookup service with
// its per-thread store, and the start-up and shutdown of the socket library's units.
//
// Layers (tunnel, SOCKS, TLS, line mode, sync, time-out, throttle) derive from TCustomWSocket one above the other
// and change behaviour only through the virtual operations below; the core calls each of them virtually.
// Components are created with TTmxWndControl::Create<T>(owner) and destroyed with Free().
#include <cstdint>
#include <memory>
#include <vector>

#include "tls/TamrelixLogger.h"
#include "ftp/TamrelixWSockBuf.h"
#include "ftp/TamrelixWinsock.h"
#include "ftp/TamrelixWndControl.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/threads.h"

namespace tmx {

enum class TSocketState : std::uint8_t {
  wsInvalidState,
  wsOpened,
  wsBound,
  wsConnecting,
  wsSocksConnected,
  wsConnected,
  wsAccepting,
  wsListening,
  wsClosed,
  wsDnsLookup
};
enum class TSocketFamily : std::uint8_t { sfAny, sfAnyIPv4, sfAnyIPv6, sfIPv4, sfIPv6 };
enum class TSocketSendFlags : std::uint8_t { wsSendNormal, wsSendUrgent };
enum class TSocketLingerOnOff : std::uint8_t { wsLingerOff, wsLingerOn, wsLingerNoSet };
enum class TSocketKeepAliveOnOff : std::uint8_t { wsKeepAliveOff, wsKeepAliveOnCustom, wsKeepAliveOnSystem };
enum class TSocketErrs : std::uint8_t { wsErrTech, wsErrFriendly };
enum class TWSocketOption : std::uint8_t {
  wsoNoReceiveLoop,
  wsoTcpNoDelay,
  wsoSIO_RCVALL,
  wsoNoHttp10Tunnel,
  wsoNotifyAddressListChange,
  wsoNotifyRoutingInterfaceChange,
  wsoAsyncDnsLookup,
  wsoTmxDnsLookup
};

// A set of TWSocketOption (one byte, bit = ordinal).
class TWSocketOptions {
 public:
  constexpr TWSocketOptions() = default;
  constexpr TWSocketOptions(std::initializer_list<TWSocketOption> options) {
    for (auto o : options) Include(o);
  }
  constexpr bool Contains(TWSocketOption o) const { return bits_ & Bit(o); }
  constexpr void Include(TWSocketOption o) { bits_ = std::uint8_t(bits_ | Bit(o)); }
  constexpr void Exclude(TWSocketOption o) { bits_ = std::uint8_t(bits_ & ~Bit(o)); }
  constexpr std::uint8_t Bits() const { return bits_; }
  constexpr bool operator==(const TWSocketOptions&) const = default;

 private:
  static constexpr std::uint8_t Bit(TWSocketOption o) { return std::uint8_t(1u << static_cast<unsigned>(o)); }
  std::uint8_t bits_ = 0;
};

class ESocketException : public rtl::Exception {
 public:
  ESocketException(const String& AMessage, int AErrorCode = 0, const String& AErrorMessage = {},
                   const String& AFriendlyMsg = {}, const String& AFunc = {}, const String& AIP = {},
                   const String& APort = {}, const String& AProto = {});
  const char* ClassName() const override { return "ESocketException"; }
  const String& ErrorMessage() const { return FErrorMessage; }
  const String& IPStr() const { return FIPStr; }
  const String& PortStr() const { return FPortStr; }
  const String& ProtoStr() const { return FProtoStr; }
  int ErrorCode() const { return FErrorCode; }
  const String& FriendlyMsg() const { return FFriendlyMsg; }
  const String& Func() const { return FFunc; }

 private:
  String FErrorMessage, FIPStr, FPortStr, FProtoStr;
  int FErrorCode;
  String FFriendlyMsg, FFunc;
};

// ---- error texts ------------------------------------------------------------------------------------------------
String WinsockErrorText(int code);
String WinsockErrorTextWithCode(int code);
String SocksErrorText(int code);
String HttpStatusText(int code);
String HttpTunnelErrorText(int code);
String ProxyErrorText(int code);
String SocketErrorText(int code);
String SocketErrorTextWithCode(int code);

// ---- addresses and names ---------------------------------------------------------------------------------------
bool IsAsciiDigit(Char ch);
bool IsIPv4TextA(const AnsiString& text);
bool IsIPv4Text(const String& text);
std::uint32_t ParseIPv4Text(const String& text, bool& success);  // network order; -1 on failure
String IPv4ToText(std::uint32_t addr);                           // network order
win::in6_addr ParseIPv6TextWithScope(const String& text, bool& success, std::uint32_t& scopeId);
win::in6_addr ParseIPv6Text(const String& text, bool& success);
String IPv6ToText(const win::in6_addr& addr);
String IPv6ToTextWithScope(const win::sockaddr_in6& addr);
TSocketFamily DetectAddressFamily(const String& text, bool& success);
std::uint32_t ResolveHostIPv4(const AnsiString& text);  // network order; raises ESocketException
void ResolveHostToSockAddr(const String& text, win::sockaddr_in6& addr, TSocketFamily family, int protocol);
// Fills the address part of a remote socket address, leaving its port as set.
void ResolveRemoteAddr(const String& text, win::sockaddr_in6& sin, TSocketFamily family, int protocol);
int ResolvePort(const AnsiString& port, const AnsiString& proto);
int ResolveProto(const AnsiString& proto);
String LocalHostName();
// A host entry's addresses as dotted texts, and its alias names, added to list in the entry's order.
void AddHostAddresses(const win::hostent& he, rtl::TStringList& list);
void AddHostAliases(const win::hostent& he, rtl::TStringList& list);

using TSessionEvent = std::function<void(rtl::TObject* Sender, std::uint16_t ErrCode)>;
using TChangeState = std::function<void(rtl::TObject* Sender, TSocketState OldState, TSocketState NewState)>;
using TSendData = std::function<void(rtl::TObject* Sender, std::int32_t BytesSent)>;
using TDebugDisplay = std::function<void(rtl::TObject* Sender, String& Msg)>;
using TTmxExceptionEvent = std::function<void(rtl::TObject* Sender, ESocketException& SocExcept)>;

class TWSocketCounter {
 public:
  virtual ~TWSocketCounter() = default;
  void SetConnected();
  std::uint32_t LastAliveTick() const;
  rtl::TDateTime ConnectDT = 0;
  std::uint32_t ConnectTick = 0, LastRecvTick = 0, LastSendTick = 0;
};
using TWSocketCounterClass = std::function<std::unique_ptr<TWSocketCounter>()>;

struct TTimeVal {
  std::int32_t tv_sec = 0, tv_usec = 0;
};

class TTmxAsyncDnsLookup;
class TTmxAsyncDnsLookupRequest;

class TCustomWSocket : public TTmxWndControl {
 public:
  explicit TCustomWSocket(rtl::TComponent* AOwner);
  ~TCustomWSocket() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // ---- properties ----
  const String& Addr() const { return FAddrStr; }
  void SetAddr(const String& Value);
  String Port() const { return FPortStr; }
  virtual void SetPort(const String& Value);
  const String& Proto() const { return FProtoStr; }
  virtual void SetProto(const String& Value);
  const String& LocalAddr() const { return FLocalAddr; }
  void SetLocalAddr(const String& Value);
  const String& LocalAddr6() const { return FLocalAddr6; }
  void SetLocalAddr6(const String& Value);
  const String& LocalPort() const { return FLocalPortStr; }
  void SetLocalPort(const String& Value);
  const String& MultiCastAddrStr() const { return FMultiCastAddrStr; }
  void SetMultiCastAddrStr(const String& Value) { FMultiCastAddrStr = TrimUnicode(Value); }
  TSocketFamily SocketFamily() const { return FSocketFamily; }
  void SetSocketFamily(TSocketFamily Value);
  TSocketSendFlags SendFlags();
  void SetSendFlags(TSocketSendFlags Value);
  std::uint8_t GetReqVerLow() const { return ReqVerLow(); }
  void SetReqVerLow(std::uint8_t Value);
  std::uint8_t GetReqVerHigh() const { return ReqVerHigh(); }
  void SetReqVerHigh(std::uint8_t Value);
  win::sockaddr_in sin() const;
  void SetSin(const win::sockaddr_in& Value);
  const win::sockaddr_in6& sin6() const { return Fsin; }
  TWSocketOptions ComponentOptions() const { return FComponentOptions; }
  void SetComponentOptions(TWSocketOptions Value) { FComponentOptions = Value; }
  TSocketState State() const { return FState; }
  win::SOCKET HSocket() const { return FHSocket; }
  void SetHSocket(win::SOCKET Value) { Dup(Value); }
  int PortNum() const { return FPortNum; }
  int LastError() const { return FLastError; }
  void SetLastError(int Value) { FLastError = Value; }
  void SetMinMaxTmxAsyncDnsLookupThreads(std::int32_t AMinThreads, std::int32_t AMaxThreads);
  TTmxAsyncDnsLookup* TmxAsyncDnsLookup() const { return FAsyncLookupPtr; }  // the thread's service; nil unregistered
  bool AllSent() const { return bAllSent; }
  std::int64_t ReadCount() const { return FReadCount; }
  std::int64_t WriteCount() const { return FWriteCount; }
  std::int32_t BufferedByteCount() const { return FBufferedByteCount; }
  // The latest receive from the system came back with less than it asked for, so it took every byte that waited.
  bool TookAllWaiting() const { return FTookAllAt == FRecvCalls; }
  const String& DnsResult() const { return FDnsResult; }
  rtl::TStringList* DnsResultList() const { return FDnsResultList; }
  int SocketRcvBufSize() const { return FSocketRcvBufSize; }
  int SocketSndBufSize() const { return FSocketSndBufSize; }
  TWSocketCounter* Counter() const { return FCounter.get(); }
  void SetCounterClass(TWSocketCounterClass Value) { FCounterClass = std::move(Value); }
  TTmxLogger* TmxLogger() const { return FTmxLogger; }
  String Text() { return ReceiveStr(); }
  void SetText(const String& Value) { SendStr(Value); }
  TSocketFamily CurrentSocketFamily();
  void SetOnAddressListChanged(TSessionEvent Value);
  void SetOnRoutingInterfaceChanged(TSessionEvent Value);

  bool MultiCast = false;
  int MultiCastIpTTL = 1;
  int FlushTimeout = 60;
  TSocketLingerOnOff LingerOnOff = TSocketLingerOnOff::wsLingerOn;
  int LingerTimeout = 0;
  TSocketKeepAliveOnOff KeepAliveOnOff = TSocketKeepAliveOnOff::wsKeepAliveOff;
  std::uint32_t KeepAliveTime = 0, KeepAliveInterval = 0;
  bool ReuseAddr = false, ExclusiveAddr = false;
  int ListenBacklog = 15;
  TSocketErrs SocketErrs = TSocketErrs::wsErrTech;
  std::int32_t ReadLineCount = 0;

  TSessionEvent OnSessionAvailable, OnSessionConnected, OnSessionClosed, OnDataAvailable, OnDataSent, OnDnsLookupDone;
  TChangeState OnChangeState;
  TSendData OnSendData;
  rtl::TNotifyEvent OnError;
  TDebugDisplay OnDebugDisplay;
  TTmxExceptionEvent onException;

  // ---- virtual operations ----
  virtual void SetTmxLogger(TTmxLogger* Value);
  virtual void WriteDebugLog(TLogOption LogOption, const String& Msg);
  virtual bool LogOptionEnabled(TLogOption LogOption);
  virtual void ReportSocketError(const String& sockfunc, int LastError = 0, const String& FriendlyMsg = {});
  virtual void HandleSelectMessage(TMessage& MsgRec);
  virtual void TryToSend();
  virtual void ResetToDefaults();
  virtual void CloseSocketHandle(bool Shut, int Error);
  virtual void AbortConnection(int Error);
  virtual int GetRcvdCount();
  virtual void SetBufSize(int Value);
  virtual int GetBufSize();
  virtual void SetSocketRcvBufSize(int Value);
  virtual void SetSocketSndBufSize(int Value);
  virtual void BindSocket();
  virtual int SendRaw(const void* Data, int Len);
  virtual void RaiseMessageException(const String& Msg);
  virtual void RaiseSocketException(const String& Msg, int ErrCode, const String& Proto, const String& Port,
                                    const String& IP, const String& Func, const String& Friendly, const String& ErrMsg);
  virtual bool TriggerDataAvailable(std::uint16_t Error);
  virtual void TriggerSessionAvailable(std::uint16_t Error);
  virtual void NotifySessionConnected(std::uint16_t Error);
  virtual void TriggerSessionConnected(std::uint16_t Error);
  virtual void TriggerSessionClosed(std::uint16_t Error);
  virtual void TriggerDataSent(std::uint16_t Error);
  virtual void TriggerChangeState(TSocketState OldState, TSocketState NewState);
  virtual void TriggerDnsLookupDone(std::uint16_t Error);
  virtual void TriggerError();
  virtual void TriggerException(ESocketException& E);
  virtual int DoRecv(void*& Buffer, int BufferSize, int Flags);
  virtual int DoRecvFrom(win::SOCKET FHSocket, void* Buffer, int BufferSize, int Flags, win::sockaddr* From,
                         int* FromLen);
  virtual void Do_FD_CONNECT(TMessage& MsgRec);
  virtual void Do_FD_READ(TMessage& MsgRec);
  virtual void Do_FD_WRITE(TMessage& MsgRec);
  virtual void Do_FD_ACCEPT(TMessage& MsgRec);
  virtual void Do_FD_CLOSE(TMessage& MsgRec);
  virtual void Do_FD_ROUTING_INTERFACE_CHANGE(TMessage& MsgRec);
  virtual void Do_FD_ADDRESS_LIST_CHANGE(TMessage& MsgRec);
  virtual void DupConnected();
  virtual void Connect();
  virtual void Close();
  virtual void CloseDelayed();
  virtual void Abort();
  virtual void Flush();
  virtual void WaitForClose();
  virtual void Listen();
  virtual win::SOCKET Accept();
  virtual int Receive(void* Buffer, int BufferSize);
  virtual String ReceiveStr();
  virtual AnsiString ReceiveStrA();
  virtual String ReceiveStrW(unsigned ACodePage);
  virtual String ReceiveStrW();
  virtual int ReceiveFrom(void* Buffer, int BufferSize, win::sockaddr_in& From, int& FromLen);
  virtual int ReceiveFrom6(void* Buffer, int BufferSize, win::sockaddr_in6& From, int& FromLen);
  virtual int Send(const void* Data, int Len);
  virtual int Send(std::uint8_t DataByte);
  virtual int SendTo(const win::sockaddr_in& Dest, int DestLen, const void* Data, int Len);
  virtual int SendTo6(const win::sockaddr_in6& Dest, int DestLen, const void* Data, int Len);
  virtual int SendStr(const AnsiString& Str);
  virtual int SendStr(const String& Str, unsigned ACodePage);
  virtual int SendStr(const String& Str);
  virtual void DnsLookup(const String& AHostName);
  virtual void DnsLookup(const String& AHostName, int AProtocol);
  virtual void ReverseDnsLookup(const String& HostAddr);
  virtual void ReverseDnsLookup(const String& HostAddr, int AProtocol);
  virtual void ReverseDnsLookupSync(const String& HostAddr);
  virtual void ReverseDnsLookupSync(const String& HostAddr, int AProtocol);
  virtual void CancelDnsLookup();
  virtual String GetPeerAddr();
  virtual String GetPeerPort();
  virtual int GetPeerName(win::sockaddr_in6& Name, int NameLen);
  virtual String GetXPort();
  virtual String GetXAddr();
  virtual bool TimerIsSet(const TTimeVal& tvp);
  virtual void TimerClear(TTimeVal& tvp);
  virtual bool TimerCmp(const TTimeVal& tvp, const TTimeVal& uvp, bool IsEqual);
  virtual int GetSockName(win::sockaddr_in6& saddr, int& saddrlen);
  virtual bool SetRoutingInterfaceChangeNotification();
  virtual bool SetAddressListChangeNotification();
  virtual void Dup(win::SOCKET NewHSocket);
  virtual void Shutdown(int How);
  virtual void Pause();
  virtual void Resume();
  virtual void PutDataInSendBuffer(const void* Data, int Len);
  // Send's way around the copy into the queue when nothing waits there: the socket gets the caller's own bytes in
  // the blocks the queue would have handed out, and only what it does not take is queued, left as sending from the
  // queue would have left it. False when the bytes are to go through the queue: a layer that transforms or logs
  // them answers false.
  virtual bool SendInPlace(const void* Data, int Len);
  virtual void CreateCounter();

  void WndProc(TMessage& MsgRec) override;
  void ThreadAttach() override;
  void ThreadDetach() override;

  // Non-virtual helpers of the core.
  int PeekData(void* Buffer, int BufferSize);
  int PutStringInSendBuffer(const AnsiString& Str);
  void DeleteBufferedData();
  void CancelPendingDnsLookup(bool Quiet);
  void DestroyCounter() { FCounter.reset(); }
  void SetLingerOption();
  void SetKeepAliveOption();
  bool SetTcpNoDelayOption();
  static String SelectEventNames(long mask);
  String ObjectId() const;  // eight hex digits, stable per socket

 protected:
  int MessageIdCount() override;
  void ReserveMessageIds() override;
  void ReleaseMessageIds() override;
  void AbortAfterException() override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

  virtual void AllocateSocketWindow() { AttachHiddenWindow(); }
  virtual void ReleaseSocketWindow() { DetachHiddenWindow(); }
  void ChangeState(TSocketState NewState);
  void ReceiveLoop(std::uint16_t Error, TWSocketOptions Options);
  void WMAsyncGetHostByName(TMessage& MsgRec);
  void WMAsyncGetHostByAddr(TMessage& MsgRec);
  void TriggerSendData(int BytesSent);
  void TriggerAddressListChanged(std::uint16_t Error);
  void TriggerRoutingInterfaceChanged(std::uint16_t Error);
  void PostWriteEvent();
  void SendFailed();
  int AddrLen() const { return Fsin.sin6_family == win::AF_INET6 ? 28 : 16; }
  int SelectMaskWithNotifications(int mask) const;
  bool Select(int mask, const char16_t* failure);
  const char16_t* ReadBufferSizes();  // the failing call's name, or nullptr
  void FailBeforeOpen(const String& sockfunc);
  void ApplyNotifications(const char16_t* addrListText, const char16_t* routingText);
  void ResetConnectionState();  // no handle, closed, not paused
  bool StartLookup(const String& host, const char16_t* invalidText);
  // Sets an error event aside for a scope and puts it back when the scope ends, by an exception too.
  struct ErrorEventMute {
    explicit ErrorEventMute(rtl::TNotifyEvent& event) : slot(event), saved(std::move(event)) { slot = nullptr; }
    ~ErrorEventMute() { slot = std::move(saved); }
    rtl::TNotifyEvent& slot;
    rtl::TNotifyEvent saved;
  };
  void RegisterTmxAsyncDnsLookup();
  void UnregisterTmxAsyncDnsLookup();
  std::uintptr_t TmxAsyncLookupByName(win::HWND Wnd, win::UINT Msg, int Protocol, const String& Host,
                                      TSocketFamily Family);
  std::uintptr_t TmxAsyncLookupByAddr(win::HWND Wnd, win::UINT Msg, int Protocol, const String& Host,
                                      TSocketFamily Family);
  int TmxCancelAsyncLookup(std::uintptr_t Handle);
  bool UsesLookupService() const;

  TSocketFamily FSocketFamily = TSocketFamily::sfIPv4;
  TSocketFamily FOldSocketFamily = TSocketFamily::sfIPv4;
  std::uint16_t FCurrentAddrFamily = 0;
  win::sockaddr_in6 Fsin;
  String FDnsResult;
  rtl::TStringList* FDnsResultList = nullptr;
  int FSendFlags = 0;
  int FLastError = 0;
  char FDnsLookupBuffer[win::MAXGETHOSTSTRUCT + 1] = {};
  bool FInternalDnsActive = false;
  bool FDnsLookupCheckMsg = false;
  TMessage FDnsLookupTempMsg;
  std::unique_ptr<TWSocketCounter> FCounter;
  TWSocketCounterClass FCounterClass;
  std::uint32_t FLookupThreadID = 0;
  TTmxAsyncDnsLookup* FAsyncLookupPtr = nullptr;
  win::SOCKET FHSocket = win::INVALID_SOCKET;
  win::SOCKET FASocket = win::INVALID_SOCKET;
  win::UINT FMsg_WM_ASYNCSELECT = 0, FMsg_WM_ASYNCGETHOSTBYNAME = 0, FMsg_WM_ASYNCGETHOSTBYADDR = 0,
            FMsg_WM_CLOSE_DELAYED = 0, FMsg_WM_TRIGGER_EXCEPTION = 0, FMsg_WM_TRIGGER_DATA_AVAILABLE = 0;
  String FAddrStr;
  bool FAddrResolved = false;
  int FAddrFormat = win::AF_INET;
  bool FAddrAssigned = false;
  int FProto = 6;
  bool FProtoAssigned = true, FProtoResolved = false, FLocalPortResolved = false;
  String FProtoStr = u"tcp", FPortStr;
  bool FPortAssigned = false, FPortResolved = false;
  int FPortNum = 0;
  String FLocalPortStr = u"0";
  int FLocalPortNum = 0;
  String FLocalAddr = u"0.0.0.0", FLocalAddr6 = u"::";
  int FType = win::SOCK_STREAM;
  TTmxBufferHandler* FBufHandler = nullptr;
  bool bAllSent = true;
  bool FSending = false;  // TryToSend is under way: what its events send goes behind, from the same loop
  std::int64_t FReadCount = 0, FWriteCount = 0;
  bool FPaused = false;
  bool FCloseInvoked = false;
  std::int32_t FBufferedByteCount = 0;
  std::uintptr_t FDnsLookupHandle = 0;
  String FMultiCastAddrStr;
  TWSocketOptions FComponentOptions;
  TSocketState FState = TSocketState::wsInvalidState;
  bool FRcvdFlag = false;
  int FSelectEvent = 0;
  std::uint16_t FSelectMessage = 0;
  int FSocketSndBufSize = 0, FSocketRcvBufSize = 0;
  TSessionEvent FOnAddressListChanged, FOnRoutingInterfaceChanged;
  TTmxLogger* FTmxLogger = nullptr;
  std::uint32_t FObjectId;
  std::uint64_t FRecvCalls = 0;  // receives from the system, so the receive loop can tell a round that took nothing
  std::uint64_t FBytesFromSystem = 0;  // bytes taken off the socket, so the receive loop knows what still waits
  std::uint64_t FTookAllAt = 0;        // the receive (by FRecvCalls) that last took all that waited on a stream
};

// ---- asynchronous lookup service and per-thread store ----------------------------------------------------------

enum class TTmxAsyncDnsLookupRequestState : std::uint8_t { lrsNone, lrsInWork, lrsAlready };

class TTmxAsyncDnsLookupRequest {
 public:
  win::HWND FWndHandle = nullptr;
  win::UINT FMsgID = 0;
  TSocketFamily FSocketFamily = TSocketFamily::sfIPv4;
  std::int32_t FProtocol = 0;
  TTmxAsyncDnsLookupRequestState FState = TTmxAsyncDnsLookupRequestState::lrsNone;
  bool FReverse = false;
  bool FCanceled = false;
  String FLookupName;
  rtl::TStringList* FResultList = nullptr;
  rtl::TStringList* ResultList() const { return FResultList; }
};

class TTmxAsyncDnsLookup;

class TTmxAsyncDnsLookupThread : public rtl::TThread {
 public:
  explicit TTmxAsyncDnsLookupThread(TTmxAsyncDnsLookup* ADnsLookup);
  ~TTmxAsyncDnsLookupThread() override;
  rtl::TEvent FEvent;
  std::atomic<bool> FBusy{false};

 protected:
  void Execute() override;
  void BeforeDestruction() override;

 private:
  TTmxAsyncDnsLookup* FDnsLookup;
  rtl::TStringList FDnsResultList;
};

class TTmxAsyncDnsLookup {
 public:
  TTmxAsyncDnsLookup(std::int32_t AMaxThreads, std::int32_t AMinThreads, std::uint32_t AThreadIdleTimeoutSec);
  ~TTmxAsyncDnsLookup();
  void SetMinMaxThreads(std::int32_t AMinThreads, std::int32_t AMaxThreads);
  TTmxAsyncDnsLookupRequest* QueueLookup(win::HWND AWnd, win::UINT AMsgID, std::int32_t AProtocol, bool AReverse,
                                         const String& ALookupName, TSocketFamily AFamily);
  int CancelLookup(TTmxAsyncDnsLookupRequest* AReq);
  TTmxAsyncDnsLookupRequest* NextRequest(TTmxAsyncDnsLookupThread* AThread);
  bool RemoveRequest(TTmxAsyncDnsLookupRequest* AReq);
  void LockQueue() { FQueueLock.Enter(); }
  void UnlockQueue() { FQueueLock.Leave(); }
  void LockThreadList() { FThreadsLock.Enter(); }
  void UnlockThreadList() { FThreadsLock.Leave(); }
  bool TryLockThreadList() { return FThreadsLock.TryEnter(); }
  std::int32_t MaxThreads() const { return FMaxThreads; }
  std::int32_t MinThreads() const { return FMinThreads; }
  std::size_t ThreadCount();
  std::uint32_t ThreadIdleTimeoutMsec() const { return FThreadIdleTimeoutMsec; }
  bool Destroying() const { return FDestroying; }
  void RemoveThread(TTmxAsyncDnsLookupThread* AThread);  // under the threads lock

 private:
  std::vector<TTmxAsyncDnsLookupThread*> FThreads;
  std::vector<TTmxAsyncDnsLookupRequest*> FQueue;
  std::int32_t FMaxThreads = 1, FMinThreads = 0;
  TTmxCriticalSection FQueueLock, FThreadsLock;
  std::atomic<bool> FDestroying{false};
  std::uint32_t FThreadIdleTimeoutMsec;
};

// Resolves into list; returns 0 or the platform's error number.
int TmxResolve(const String& name, bool reverse, TSocketFamily family, int protocol, rtl::TStringList& list);

class TThreadLocalStore {
 public:
  TThreadLocalStore();
  ~TThreadLocalStore();
  void** RegisterStore(std::uint32_t ThreadID);
  void* UnregisterStore(std::uint32_t ThreadID);
  void Lock() { FLock.Enter(); }
  void Unlock() { FLock.Leave(); }
  int Count() const;

 private:
  struct Tree;
  std::unique_ptr<Tree> FTree;
  TTmxCriticalSection FLock;
};
TThreadLocalStore* ThreadLocalStore();

// ---- the library's units, started and ended in order --------------------------------------------------------
// Start-up: utilities, thread timers, hidden-window control, Winsock binding, compression binding, logger, MIME
// table, socket units (the per-thread store and the TLS layer's locks). Shutdown runs in reverse.
void StartSocketLibrary();
void StopSocketLibrary();

}  // namespace tmx
