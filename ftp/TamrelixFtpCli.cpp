#include "ftp/TamrelixFtpCli.h"

#include <algorithm>
#include <utility>

#include "ftp/TamrelixFtpCliPriv.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"

// The client's life: its making and settings, the run of a request from its start to its one notification, the
// control connection's opening and close, and the blocking client. The commands, the reading of replies and the
// data transfers are in TamrelixFtpCommands.cpp, TamrelixFtpResponses.cpp and TamrelixFtpTransfer.cpp.
namespace tmx {

using namespace ftpcli;

namespace {

const char16_t* const kStateNames[] = {u"Not Connected",    u"Ready",     u"Internal Ready", u"DNS Lookup",
                                       u"Connected",        u"Abort",     u"Internal Abort", u"Waiting Banner",
                                       u"Waiting Response", u"PASV Ready"};

const char16_t* const kRequestNames[] = {u"none",
                                         u"OpenAsync",
                                         u"UserAsync",
                                         u"PassAsync",
                                         u"CwdAsync",
                                         u"ConnectAsync",
                                         u"ReceiveAsync",
                                         u"DirAsync",
                                         u"LsAsync",
                                         u"PortAsync",
                                         u"GetAsync",
                                         u"DirectoryAsync",
                                         u"ListAsync",
                                         u"SystemAsync",
                                         u"SystAsync",
                                         u"QuitAsync",
                                         u"unknown",
                                         u"SizeAsync",
                                         u"PutAsync",
                                         u"AppendAsync",
                                         u"FileSizeAsync",
                                         u"RqAbort",
                                         u"MkdAsync",
                                         u"RmdAsync",
                                         u"RenameAsync",
                                         u"DeleAsync",
                                         u"RenAsync",
                                         u"RenToAsync",
                                         u"RenFromAsync",
                                         u"DeleteAsync",
                                         u"MkdirAsync",
                                         u"RmdirAsync",
                                         u"PwdAsync",
                                         u"QuoteAsync",
                                         u"CDupAsync",
                                         u"DoQuoteAsync",
                                         u"TransmitAsync",
                                         u"TypeSetAsync",
                                         u"RestAsync",
                                         u"RestGetAsync",
                                         u"RestartGetAsync",
                                         u"RestPutAsync",
                                         u"RestartPutAsync",
                                         u"MlsdAsync",
                                         u"FeatAsync",
                                         u"MlstAsync",
                                         u"MdtmAsync",
                                         u"MdtmyyAsync",
                                         u"AuthAsync",
                                         u"MfmtAsync",
                                         u"Md5Async",
                                         u"AccountAsync",
                                         u"ProtAsync",
                                         u"PbszAsync",
                                         u"ModeZAsync",
                                         u"OptsAsync",
                                         u"CCCAsync",
                                         u"XCrcAsync",
                                         u"ClntAsync",
                                         u"SitePaswdAsync",
                                         u"SiteExecAsync",
                                         u"SiteIndexAsync",
                                         u"SiteZoneAsync",
                                         u"SiteMagAsync",
                                         u"SiteCmlsdAsync",
                                         u"SiteDmlsdAsync",
                                         u"AlloAsync",
                                         u"CombAsync",
                                         u"XMd5Async",
                                         u"ConnectHostAsync",
                                         u"ReinAsync",
                                         u"HostAsync",
                                         u"LangAsync",
                                         u"XCmlsdAsync",
                                         u"XDmlsdAsync",
                                         u"ConnectFeatAsync",
                                         u"ConnectFeatHostAsync"};

}  // namespace

String FtpRequestName(TFtpRequest rq) {
  auto i = std::size_t(rq);
  return i < std::size(kRequestNames) ? String(kRequestNames[i]) : String(u"unknown");
}

String FtpStateName(TFtpState st) {
  auto i = std::size_t(st);
  return i < std::size(kStateNames) ? String(kStateNames[i]) : String(u"unknown");
}

// ---- construction --------------------------------------------------------------------------------------------

TCustomFtpCli::TCustomFtpCli(rtl::TComponent* AOwner) : TTmxWndControl(AOwner), FSendBuffer(32768) {}

void TCustomFtpCli::AfterConstruction() {
  TTmxWndControl::AfterConstruction();
  AttachHiddenWindow();
  FControlSocket = TTmxWndControl::Create<TWSocket>(nullptr);
  FControlSocket->OnSessionConnected = [this](rtl::TObject*, std::uint16_t e) { ControlSocketSessionConnected(e); };
  FControlSocket->OnDataAvailable = [this](rtl::TObject*, std::uint16_t e) { ControlSocketDataAvailable(e); };
  FControlSocket->OnSessionClosed = [this](rtl::TObject*, std::uint16_t e) { ControlSocketSessionClosed(e); };
  FControlSocket->OnDnsLookupDone = [this](rtl::TObject*, std::uint16_t e) { ControlSocketDnsLookupDone(e); };
  FDataSocket = TTmxWndControl::Create<TWSocket>(nullptr);
  FtpClientDataSocket = dynamic_cast<const void*>(FDataSocket);
  for (TWSocket* s : {FControlSocket, FDataSocket}) {
    s->ExceptAbortProc = [this] { AbortAfterException(); };
    s->FreeNotification(this);  // both are handed out: one freed elsewhere must not be freed again here
  }
}

void TCustomFtpCli::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  TTmxWndControl::Notification(AComponent, Operation);
  if (Operation != rtl::opRemove) return;
  if (AComponent == FDataSocket) {
    if (FtpClientDataSocket == dynamic_cast<const void*>(FDataSocket)) FtpClientDataSocket = nullptr;
    FDataSocket = nullptr;
  } else if (AComponent == FControlSocket) {
    FControlSocket = nullptr;
  }
}

void TCustomFtpCli::BeforeDestruction() {
  DestroyLocalStream();
  for (TWSocket** s : {&FDataSocket, &FControlSocket}) {
    if (*s) {
      (*s)->OnSessionClosed = nullptr;
      (*s)->OnDataAvailable = nullptr;
      (*s)->OnSessionConnected = nullptr;
      (*s)->OnSessionAvailable = nullptr;
      (*s)->OnDataSent = nullptr;
      (*s)->OnDnsLookupDone = nullptr;
      (*s)->Free();
      *s = nullptr;
    }
  }
  TTmxWndControl::BeforeDestruction();
}

TCustomFtpCli::~TCustomFtpCli() = default;

int TCustomFtpCli::MessageIdCount() { return TTmxWndControl::MessageIdCount() + 3; }

void TCustomFtpCli::ReserveMessageIds() {
  TTmxWndControl::ReserveMessageIds();
  FMsgRequestDone = FWndHandler->AllocateMsgHandler(this);
  FMsgSendData = FWndHandler->AllocateMsgHandler(this);
  FMsgCloseDown = FWndHandler->AllocateMsgHandler(this);
}

void TCustomFtpCli::ReleaseMessageIds() {
  if (FWndHandler)
    for (win::UINT* m : {&FMsgRequestDone, &FMsgSendData, &FMsgCloseDown}) FWndHandler->UnregisterMessage(*m);
  TTmxWndControl::ReleaseMessageIds();
}

void TCustomFtpCli::WndProc(TMessage& MsgRec) {
  try {
    if (MsgRec.Msg == FMsgRequestDone) {
      // Deliberate: the request that ended travels with the message, not read from the client when it is handled:
      // another request may have started by then.
      if (OnRequestDone) OnRequestDone(this, TFtpRequest(MsgRec.LParam), std::uint16_t(MsgRec.WParam));
    } else if (MsgRec.Msg == FMsgSendData) {
      FStartTime = rtl::clock::NowMs();
      FDurationMsecs = 0;
      if (!FBlockSent) DataSocketDataSent(0);
    } else if (MsgRec.Msg == FMsgCloseDown) {
      // The last block may still sit in the send buffer: shut the sending side only once it has drained.
      if (FDataSocket->BufferedByteCount() > 0 && rtl::clock::NowMs() < FCloseEndTick) {
        if (FDataSocket->State() == TSocketState::wsConnected && Connected())
          win::PostMessageW(Handle(), FMsgCloseDown, 0, 0);
      } else {
        FDataSocket->Shutdown(1);
        FEofFlag = true;
      }
    } else {
      TTmxWndControl::WndProc(MsgRec);
    }
  } catch (rtl::Exception& E) {
    ProcessBgException(E);
  }
}

void TCustomFtpCli::AbortAfterException() {
  try {
    AbortAsync();
  } catch (...) {
  }
}

// ---- properties ------------------------------------------------------------------------------------------------

void TCustomFtpCli::SetCodePage(std::uint32_t Value) { FCodePage = Value == SystemAnsiCodePage() ? 0 : Value; }

void TCustomFtpCli::SetKeepAliveSecs(std::int32_t Value) {
  FKeepAliveSecs = Value;
  if (Value > 0) {
    FControlSocket->KeepAliveOnOff = TSocketKeepAliveOnOff::wsKeepAliveOnCustom;
    FControlSocket->KeepAliveTime = std::uint32_t(Value) * 1000;
    FControlSocket->KeepAliveInterval = Value > 9 ? std::uint32_t(Value / 5) * 1000 : 1000;
  } else {
    FControlSocket->KeepAliveOnOff = TSocketKeepAliveOnOff::wsKeepAliveOnSystem;
  }
}

void TCustomFtpCli::SetLocalStream(rtl::TStream* Value) {
  FLocalStream = Value;
  FStreamFlag = Value != nullptr;
  FLocalFileName.clear();
}

void TCustomFtpCli::SetLocalFileName(const String& Value) {
  FLocalFileName = Value;
  if (!Value.empty() && FStreamFlag) {
    // The caller's stream is let go, not left to be freed as the client's own by the next transfer.
    FStreamFlag = false;
    FLocalStream = nullptr;
  }
}

void TCustomFtpCli::SetDataPortRangeStart(std::uint32_t Value) {
  if (Value > 65535) return HandleError(u"DataPortRangeStart must be in the range 0..65535");
  FDataPortRangeStart = Value;
}

void TCustomFtpCli::SetDataPortRangeEnd(std::uint32_t Value) {
  if (Value > 65535) return HandleError(u"DataPortRangeEnd must be in the range 0..65535");
  FDataPortRangeEnd = Value;
}

void TCustomFtpCli::SetSslType(TFtpCliSslType Value) {
  if (Value != TFtpCliSslType::sslTypeNone) throw FtpException(u"SSL requires TMX-SSL version");
}

void TCustomFtpCli::SetMultiThreaded(bool Value) {
  for (TWSocket* s : {FControlSocket, FDataSocket})
    if (s) s->SetMultiThreaded(Value);
  TTmxWndControl::SetMultiThreaded(Value);
}
void TCustomFtpCli::SetTerminated(bool Value) {
  for (TWSocket* s : {FControlSocket, FDataSocket})
    if (s) s->SetTerminated(Value);
  TTmxWndControl::SetTerminated(Value);
}
void TCustomFtpCli::SetOnMessagePump(rtl::TNotifyEvent Value) {
  for (TWSocket* s : {FControlSocket, FDataSocket})
    if (s) s->SetOnMessagePump(Value);
  TTmxWndControl::SetOnMessagePump(std::move(Value));
}
void TCustomFtpCli::SetOnBgException(TTmxBgExceptionEvent Value) {
  for (TWSocket* s : {FControlSocket, FDataSocket})
    if (s) s->SetOnBgException(Value);
  TTmxWndControl::SetOnBgException(std::move(Value));
}

// Deliberate: ShareMode and DisplayFileMode are typed enumerations, not the stored flag words: a value outside the list
// cannot come in through the setters, so there is no out-of-range rule to keep. A value forced in by a cast still opens
// the file exclusively, the safest of the modes, rather than reading past the table.
rtl::Word TCustomFtpCli::ShareFlags() const {
  static const rtl::Word kFlags[] = {rtl::fmShareCompat, rtl::fmShareExclusive, rtl::fmShareDenyWrite,
                                     rtl::fmShareDenyRead, rtl::fmShareDenyNone};
  const auto i = std::size_t(ShareMode);
  return i < std::size(kFlags) ? kFlags[i] : rtl::fmShareExclusive;
}

bool TCustomFtpCli::Connected() const {
  return FControlSocket && FControlSocket->State() != TSocketState::wsClosed &&
         FControlSocket->State() != TSocketState::wsInvalidState;
}

// ---- request life ------------------------------------------------------------------------------------------------

void TCustomFtpCli::HandleError(const String& Msg) {
  FMisuse = true;
  FMisuseText = Msg;
  FFctSet = 0;
  FLastResponse.clear();
  FErrorMessage.clear();
  FNextRequest = nullptr;
  if (!OnError) throw FtpException(Msg);
  String m = Msg;
  OnError(this, m);
}

bool TCustomFtpCli::Ready() const {
  return FState == TFtpState::ftpReady || FState == TFtpState::ftpInternalReady || FState == TFtpState::ftpPasvReady;
}

bool TCustomFtpCli::CheckReady() {
  if (Ready()) return true;
  HandleError(u"FTP component not ready, state " + FtpStateName(FState));
  return false;
}

// The one place FState changes. Deliberate: a protocol dump also shows every transition: a request refused with "not
// ready, state ..." can only be explained from the states the session went through, which no other line records.
void TCustomFtpCli::StateChange(TFtpState NewState) {
  if (FState == NewState) return;
  if (LogOptionEnabled(TLogOption::loProtSpecDump))
    WriteDebugLog(TLogOption::loProtSpecDump, u"! State " + FtpStateName(FState) + u" -> " + FtpStateName(NewState));
  FState = NewState;
  if (OnStateChange) OnStateChange(this);
}

void TCustomFtpCli::SetErrorMessage() {
  if (FErrorMessage.empty()) FErrorMessage = FLastResponse;
}

void TCustomFtpCli::Display(const String& Msg) {
  if (!OnDisplay) return;
  String m = Msg;
  OnDisplay(this, m);
}

void TCustomFtpCli::DisplayLastResponse() {
  if (!OnDisplay) return;  // the lines are made only for a handler that shows them
  if (FLastResponse.find(u"Will attempt to restart") != String::npos) Display(u"< DEBUG !");
  Display(u"< " + FLastResponse);
}

void TCustomFtpCli::EndWithError(int Code, const String& Response, int ErrCode) {
  FLastResponse = Response;
  FStatusCode = Code;
  FRequestResult = Code;
  SetErrorMessage();
  TriggerRequestDone(std::uint16_t(ErrCode < 0 ? Code : ErrCode));
}

void TCustomFtpCli::ExecAsync(TFtpRequest RqType, TFtpFct Fct, const String& Cmd,
                              std::initializer_list<int> OkResponses, Proc DoneAsync) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"Start command, Req=" + FtpRequestName(RqType) + u" - " + Cmd);
  if (Cmd != u"ABOR" && Cmd != u"STAT" && Cmd != u"QUIT") {
    if (!Ready()) {
      String req = FtpRequestName(RqType);
      CheckReady();  // raises without OnError
      Display(u"Not ready for next command, Req=" + req + u" - " + Cmd);
      return;
    }
    if (!FConnected) return HandleError(u"FTP component not connected");
  }
  if (!FHighLevelFlag) FRequestType = RqType;
  FFctPrv = Fct;
  FOkResponses.assign(OkResponses);
  FOkResponses.push_back(0);
  FLastMultiResponse.clear();
  FRequestDoneFlag = false;
  FNext = &TCustomFtpCli::NextExecAsync;
  FDoneAsync = DoneAsync;
  // Deliberate: only a request of its own starts with no error text; a chain keeps its first failure's, past its QUIT.
  if (!FHighLevelFlag) FErrorMessage.clear();
  StateChange(TFtpState::ftpWaitingResponse);
  SendCommand(Cmd);
}

TTmxLogger* TCustomFtpCli::TmxLogger() const { return FControlSocket->TmxLogger(); }
void TCustomFtpCli::SetTmxLogger(TTmxLogger* Value) {
  FControlSocket->SetTmxLogger(Value);
  FDataSocket->SetTmxLogger(Value);
}
bool TCustomFtpCli::LogOptionEnabled(TLogOption Option) const {
  return TmxLogger() && TmxLogger()->LogOptions().Contains(Option);
}
void TCustomFtpCli::WriteDebugLog(TLogOption Option, const String& Msg) {
  if (TmxLogger()) TmxLogger()->DoDebugLog(this, Option, Msg);
}

void TCustomFtpCli::SendCommand(const String& Cmd) {
  String cmd = Cmd;
  if (OnCommand) OnCommand(this, cmd);
  if (OnDisplay) Display(u"> " + cmd);
  AnsiString raw = AnsiFromUnicode(cmd, FCodePage);
  if (FControlSocket->State() == TSocketState::wsConnected) {
    raw += "\r\n";
    FControlSocket->SendStr(raw);
    return;
  }
  FStatusCode = cmd == u"QUIT" ? 200 : 550;
  FNextRequest = nullptr;
  FDoneAsync = nullptr;
  FConnected = false;
  FRequestResult = FStatusCode;
  FLastResponse = Str(FStatusCode) + u" not connected";
  if (FStatusCode == 550) {
    SetErrorMessage();
    TriggerRequestDone(550);
  } else {
    TriggerRequestDone(0);
  }
}

void TCustomFtpCli::TriggerRequestDone(std::uint16_t ErrCode) {
  if (FRequestDoneFlag) return;
  FRequestDoneFlag = true;
  // Deliberate: a chain goes on after a failed step too: its next step sees the result and runs only QUIT, as a
  // chain that ends with QUIT must.
  if (FNextRequest && (ErrCode == 0 || FHighLevelFlag)) {
    if (FState != TFtpState::ftpAbort && FState != TFtpState::ftpPasvReady) StateChange(TFtpState::ftpInternalReady);
    (this->*FNextRequest)();
    return;
  }
  StateChange(TFtpState::ftpReady);
  // Deliberate: a port step asked for on its own leaves its data socket open for the transfer step asked for next.
  const bool portStepDone = FRequestType == TFtpRequest::ftpPortAsync && ErrCode == 0;
  if (FDataSocket->State() != TSocketState::wsClosed && !portStepDone) CloseDataSocket();
  if (FHighLevelFlag && FStatusCodeSave >= 0) {
    FLastResponse = FLastResponseSave;
    FStatusCode = FStatusCodeSave;
  }
  FHighLevelFlag = false;
  FNextRequest = nullptr;
  win::PostMessageW(Handle(), FMsgRequestDone, ErrCode, win::LPARAM(FRequestType));
}

void TCustomFtpCli::AbortAsync() {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo)) WriteDebugLog(TLogOption::loProtSpecInfo, u"! Aborting");
  StateChange(TFtpState::ftpAbort);
  DestroyLocalStream();
  ResumeAt = 0;
  FDataSocket->Abort();
  FControlSocket->Abort();
  FConnected = false;
  StateChange(TFtpState::ftpReady);
}

// ---- control connection ------------------------------------------------------------------------------------------

void TCustomFtpCli::OpenAsync() {
  if (!Ready()) {
    Display(u"Not ready for Open");
    return;
  }
  if (FConnected) return HandleError(u"FTP component already connected");
  if (!FHighLevelFlag) FRequestType = TFtpRequest::ftpOpenAsync;
  // The step now under way is the open: a close before the greeting must not pass for the QUIT of the session
  // before, which would end this open without an error.
  FFctPrv = TFtpFct::ftpFctOpen;
  FRequestDoneFlag = false;
  FReceiveLen = 0;
  FRequestResult = 0;
  FDnsResult.clear();
  FSupportedExtensions = 0;
  FMLSTFacts.clear();
  FLangSupport.clear();
  FLastResponse.clear();
  FErrorMessage.clear();
  FStatusCode = 0;
  StateChange(TFtpState::ftpDnsLookup);
  try {
    FControlSocket->SetSocketFamily(SocketFamily);
    FControlSocket->SocketErrs = SocketErrs;
    ApplyProxy(FControlSocket);
    if (!DirectOrFtpProxy()) FPassive = true;
    FControlSocket->DnsLookup(ConnectionType == TFtpConnectionType::ftpProxy ? ProxyServer : HostName);
  } catch (rtl::Exception& E) {
    EndWithError(500, u"500 DNS lookup error - " + String(E.Message()));
  }
}

// The control socket's proxy settings, repeated for each passive data connection.
void TCustomFtpCli::ApplyProxy(TWSocket* Socket) {
  using C = TFtpConnectionType;
  if (ConnectionType != C::ftpHttpProxy) Socket->SetHttpTunnelServer(u"");
  Socket->SetSocksAuthentication(TSocksAuthentication::socksNoAuthentication);
  if (ConnectionType == C::ftpSocks4 || ConnectionType == C::ftpSocks4A || ConnectionType == C::ftpSocks5) {
    Socket->SetSocksLevel(ConnectionType == C::ftpSocks4 ? u"4" : ConnectionType == C::ftpSocks4A ? u"4A" : u"5");
    Socket->SetSocksAuthentication(TSocksAuthentication::socksAuthenticateUsercode);
    Socket->SetSocksServer(SocksServer);
    Socket->SetSocksPort(SocksPort);
    Socket->SetSocksUsercode(SocksUserCode);
    Socket->SetSocksPassword(SocksPassword);
    Socket->OnSocksError = [this](rtl::TObject*, std::int32_t, const String& Msg) { FLastResponse = Msg; };
  } else if (ConnectionType == C::ftpHttpProxy) {
    Socket->SetHttpTunnelAuthType(HttpTunnelAuthType);
    Socket->SetHttpTunnelServer(HttpTunnelServer);
    Socket->SetHttpTunnelPort(HttpTunnelPort);
    Socket->SetHttpTunnelUsercode(HttpTunnelUserCode);
    Socket->SetHttpTunnelPassword(HttpTunnelPassword);
    Socket->OnHttpTunnelError = [this](rtl::TObject*, std::uint16_t, THttpTunnelServerAuthTypes, const String& Msg) {
      FLastResponse = Msg;
    };
  }
}

void TCustomFtpCli::ControlSocketDnsLookupDone(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"Control DNS Lookup Done - " + FControlSocket->DnsResult());
  if (Error != 0) return EndWithError(500, u"500 DNS lookup error - " + SocketErrorText(Error), Error);
  FDnsResult = FControlSocket->DnsResult();
  try {
    FControlSocket->SetAddr(FDnsResult);
    FControlSocket->SetLocalAddr(LocalAddr);
    FControlSocket->SetLocalAddr6(LocalAddr6);
    FControlSocket->SetProto(u"tcp");
    FControlSocket->SetPort(ConnectionType == TFtpConnectionType::ftpProxy && !ProxyPort.empty() ? ProxyPort : Port);
    StateChange(TFtpState::ftpWaitingBanner);
    FControlSocket->Connect();
  } catch (rtl::Exception& E) {
    EndWithError(500, u"500 " + rtl::AnsiToString(E.ClassName()) + u": " + String(E.Message()));
  }
}

void TCustomFtpCli::ControlSocketSessionConnected(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"Control Socket Connect, error=" + Str(Error));
  if (Error == 0) {
    FConnected = true;
    return;
  }
  String text;
  if (Error >= 10000 && Error <= 19999)
    text = u"500 Connect error - " + SocketErrorText(Error);
  else if ((Error >= 20000 && Error <= 20017) || (Error >= 21000 && Error <= 21599))
    text =
        u"500 Connect error - " + FLastResponse + u" (#" + Str(Error) + u")";  // the proxy's text, kept by its handler
  else
    text = u"500 Connect Unknown Error (#" + Str(Error) + u")";
  FNextRequest = nullptr;
  EndWithError(500, text, Error);
  FControlSocket->Close();
  StateChange(TFtpState::ftpReady);
}

void TCustomFtpCli::ControlSocketSessionClosed(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"Control Socket Closed, error=" + Str(Error));
  // Deliberate: a chain's own QUIT counts as quitting here too, not only a QuitAsync of its own: a server that closes
  // at QUIT without its 221 has still done what was asked, and a session that did all its work would otherwise end as
  // failed ("500 Control connection closed") only because the chain, not the caller, sent the QUIT.
  bool quitting = FRequestType == TFtpRequest::ftpQuitAsync || FFctPrv == TFtpFct::ftpFctQuit;
  if (FState == TFtpState::ftpInternalReady && quitting) Error = 0;
  TFtpState was = FState;
  if (FConnected) {
    FConnected = false;
    if (FState != TFtpState::ftpAbort) StateChange(TFtpState::ftpNotConnected);
    if (OnSessionClosed) OnSessionClosed(this, Error);
  }
  if (FState != TFtpState::ftpAbort) StateChange(TFtpState::ftpInternalReady);
  if (FRequestType == TFtpRequest::ftpRqAbort) return;
  if (was == TFtpState::ftpAbort && !quitting && !FRequestDoneFlag) {
    // Deliberate: an aborted command did not complete: it is reported as failed (426) rather than with the result
    // it had so far, which could be a success.
    FLastResponse = u"426 Operation aborted.";
    FStatusCode = FRequestResult = 426;
    SetErrorMessage();
  } else if (Error != 0 ||
             (!quitting && (was == TFtpState::ftpWaitingBanner || was == TFtpState::ftpWaitingResponse))) {
    FLastResponse = u"500 Control connection closed - " + SocketErrorText(Error);
    FStatusCode = FRequestResult = 500;
    SetErrorMessage();
  }
  TriggerRequestDone(std::uint16_t(FRequestResult));
}

void TCustomFtpCli::QuitDone() {
  StateChange(TFtpState::ftpInternalReady);
  FControlSocket->Close();
}
// ---- synchronous client ----------------------------------------------------------------------------------------------

TFtpClient::TFtpClient(rtl::TComponent* AOwner) : TCustomFtpCli(AOwner) {}

bool TFtpClient::RunSynchronously(void (TCustomFtpCli::*Method)()) {
  try {
    (this->*Method)();
    return WaitForReady();
  } catch (...) {
    return false;
  }
}

bool TFtpClient::WaitForReady() {
  FTimeStop = rtl::clock::NowMs() + std::uint64_t(std::max(Timeout, 0)) * 1000;
  for (;;) {
    if (FState == TFtpState::ftpReady) return FRequestResult == 0;
    if (GetTerminated() || (Timeout > 0 && rtl::clock::NowMs() > FTimeStop)) {
      AbortOnTimeout();
      return false;
    }
    if (Options & FtpOpt(TFtpOption::ftpWaitUsingSleep))
      rtl::clock::Sleep(0);
    else
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 1000, win::QS_ALLINPUT);
    MessagePump();
  }
}

// Drops both connections; the request under way ends as aborted. One that had no connection yet (still looking up
// the server's name) gets no close to end it, so it ends here: its caller would otherwise wait for ever.
void TFtpClient::AbortOnTimeout() {
  AbortAsync();
  if (!FRequestDoneFlag) EndWithError(426, u"426 Operation aborted.");
  FErrorMessage = u"426 Timeout";
  FStatusCode = 426;
}

// A server that takes the connection and never greets would hold an asynchronous open, and whoever waits for its
// end, for good: nothing else watches it, as no blocking call is waiting.
void TFtpClient::OpenAsync() {
  TCustomFtpCli::OpenAsync();
  if (Timeout <= 0 || (FState != TFtpState::ftpDnsLookup && FState != TFtpState::ftpWaitingBanner)) return;
  if (!FGreetingTimer) {
    FGreetingTimer = new TTmxTimer(this);
    FGreetingTimer->SetEnabled(false);
    FGreetingTimer->SetOnTimer([this](rtl::TObject*) { GreetingTimedOut(); });
  }
  FGreetingTimer->SetEnabled(false);  // a new open counts its time afresh
  FGreetingTimer->SetInterval(std::uint32_t(Timeout) * 1000);
  FGreetingTimer->SetEnabled(true);
}

void TFtpClient::GreetingTimedOut() {
  FGreetingTimer->SetEnabled(false);
  if (FState == TFtpState::ftpDnsLookup || FState == TFtpState::ftpWaitingBanner) AbortOnTimeout();
}

bool TFtpClient::TriggerProgress() {
  bool goOn = TCustomFtpCli::TriggerProgress();
  if (Timeout > 0) FTimeStop = rtl::clock::NowMs() + std::uint64_t(Timeout) * 1000;
  return goOn;
}

}  // namespace tmx
