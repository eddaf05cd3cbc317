// The FTP client's data connection: the port step, the passive connection, and one transfer path for downloads
// and uploads from the data command to the end of the transfer, with the local file or stream on the other side.
#include <algorithm>
#include <cstring>
#include <utility>

#include "ftp/TamrelixFtpCli.h"
#include "ftp/TamrelixFtpCliPriv.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace tmx {

using namespace ftpcli;
using F = TFtpFct;

// A data connection that could not be made ends the request with 550; true then.
bool TCustomFtpCli::DataConnectFailed(std::uint16_t Error) {
  if (Error == 0) return false;
  FLastResponse = u"Unable to establish data connection - " + SocketErrorTextWithCode(Error);
  FStatusCode = FRequestResult = 550;
  SetErrorMessage();
  CloseDataSocket();
  TriggerRequestDone(550);
  return true;
}

// A new data connection gets the client's buffer size, when one was set and the system gave it another.
void TCustomFtpCli::ApplyDataBufSize(bool Send) {
  const std::int32_t want = Send ? FDSocketSndBufSize : FDSocketRcvBufSize;
  const int has = Send ? FDataSocket->SocketSndBufSize() : FDataSocket->SocketRcvBufSize();
  if (want == 0 || want == has) return;
  if (Send)
    FDataSocket->SetSocketSndBufSize(want);
  else
    FDataSocket->SetSocketRcvBufSize(want);
}

void TCustomFtpCli::CloseDataSocket() {
  FDataSocket->OnSessionClosed = nullptr;
  FDataSocket->OnDataAvailable = nullptr;
  FDataSocket->OnDataSent = nullptr;
  FDataSocket->OnSessionAvailable = nullptr;
  FDataSocket->OnSessionConnected = nullptr;
  FDataSocket->Close();
}

void TCustomFtpCli::ResumePositionUnreachable() {
  DestroyLocalStream();
  CloseDataSocket();
  EndWithError(550, u"Unable to set resume position in local file");
}

void TCustomFtpCli::PortAsync() {
  if (!FConnected) return HandleError(u"FTP component not connected");
  CloseDataSocket();
  FPutSessionOpened = false;
  const bool v6 = ControlIsIPv6();
  const bool throttle = Options & FtpOpt(TFtpOption::ftpBandwidthControl);
  FDataSocket->SetBandwidthLimit(throttle ? BandwidthLimit : 0);
  if (throttle) FDataSocket->SetBandwidthSampling(BandwidthSampling);
  FDataSocket->SetSocketFamily(v6 ? TSocketFamily::sfIPv6 : TSocketFamily::sfIPv4);
  FDataSocket->SetProto(u"tcp");
  FDataSocket->SocketErrs = SocketErrs;
  FDataSocket->SetAddr(v6 ? u"::" : u"0.0.0.0");
  FDataSocket->SetPort(u"0");
  FByteCount = 0;
  String cmd = v6 ? u"EPSV" : u"PASV";
  // Deliberate: every active port step sets an accept handler: a server may connect as soon as it has the PORT, before
  // the data step runs, and a connection with no handler would go unaccepted. Every listing is taken for a download;
  // anything else, a port step asked for on its own included, for an upload. The data step names its own direction in
  // any case, so this guess matters only for a connection that comes early.
  if (!FPassive) {
    FUpload = !(FFctSet & (Bit(F::ftpFctGet) | Bit(F::ftpFctDir) | Bit(F::ftpFctLs) | Bit(F::ftpFctMlsd) |
                           Bit(F::ftpFctSiteDmlsd) | Bit(F::ftpFctXDmlsd)));
    FDataSocket->OnSessionAvailable = [this](rtl::TObject*, std::uint16_t e) { DataSocketSessionAvailable(e); };
    FDataSocket->LingerOnOff = TSocketLingerOnOff::wsLingerOn;
    FDataSocket->LingerTimeout = 10;
    std::uint32_t port = 0;
    if (FDataPortRangeStart || FDataPortRangeEnd) {
      if (FDataPortRangeEnd < FDataPortRangeStart)
        return HandleError(u"DataPortRangeEnd must be greater than DataPortRangeStart");
      if (FLastDataPort < FDataPortRangeStart || FLastDataPort > FDataPortRangeEnd) FLastDataPort = FDataPortRangeStart;
      std::uint32_t first = FLastDataPort, p = first;
      for (;;) {
        FDataSocket->SetPort(Str(p));
        try {
          FDataSocket->Listen();
          port = p;
          FLastDataPort = p + 1 > FDataPortRangeEnd ? FDataPortRangeStart : p + 1;
          break;
        } catch (ESocketException& E) {
          if (E.ErrorCode() != 10048) return HandleError(u"Data connection winsock bind failed - " + E.ErrorMessage());
          FDataSocket->SetLastError(0);  // the port passed over, not the socket, failed: the next may serve
        }
        p = p + 1 > FDataPortRangeEnd ? FDataPortRangeStart : p + 1;
        if (p == first) return HandleError(u"All ports in DataPortRange are in use");
      }
    } else {
      FDataSocket->Listen();
      port = std::uint32_t(ParseDecimalW(FDataSocket->GetXPort()));
    }
    String addr = FControlSocket->GetXAddr();
    if (v6) {
      cmd = u"EPRT |2|" + addr + u"|" + Str(port) + u"|";
    } else {
      if (IsIPv4Text(ExternalIPv4)) addr = ExternalIPv4;
      std::replace(addr.begin(), addr.end(), u'.', u',');
      cmd = u"PORT " + addr + u"," + Str(port >> 8) + u"," + Str(port & 255);
    }
  }
  ExecAsync(TFtpRequest::ftpPortAsync, TFtpFct::ftpFctPort, cmd, {200, v6 ? 229 : 227}, nullptr);
}

bool TCustomFtpCli::ControlIsIPv6() {
  return FControlSocket->State() != TSocketState::wsClosed &&
         FControlSocket->CurrentSocketFamily() == TSocketFamily::sfIPv6;
}

// Opens the passive data connection to the server's announced address. False, with the data socket closed and the
// request ended with Code, when the announcement is bad or the connection cannot be started.
bool TCustomFtpCli::ConnectPassiveData(int Code, TSessionEvent OnConnected) {
  const String code = Str(Code);
  String addr, port;
  if (!PassiveTarget(addr, port)) {
    CloseDataSocket();
    EndWithError(Code, code + u" Bad passive reply: " + FPasvResponse);
    return false;
  }
  try {
    FDataSocket->SetAddr(addr);
    FDataSocket->SetPort(port);
    FDataSocket->SetProto(u"tcp");
    FDataSocket->SetLocalAddr(LocalAddr);
    FDataSocket->SetLocalAddr6(LocalAddr6);
    ApplyProxy(FDataSocket);
    FDataSocket->LingerOnOff = TSocketLingerOnOff::wsLingerOff;
    FDataSocket->LingerTimeout = 0;
    FDataSocket->SetComponentOptions({TWSocketOption::wsoNoReceiveLoop});
    FDataSocket->OnSessionConnected = std::move(OnConnected);
    FDataSocket->Connect();
  } catch (rtl::Exception& E) {
    CloseDataSocket();
    EndWithError(Code, code + u" " + rtl::AnsiToString(E.ClassName()) + u": " + String(E.Message()));
    return false;
  }
  return true;
}

bool TCustomFtpCli::PassiveTarget(String& Addr, String& PortText) {
  // The connection goes to the control connection's peer: an announced address is only checked, so a server
  // cannot point the client at another host. Through a proxy the peer is the proxy.
  String announced;
  int port = 0;
  if (!FtpPassiveReply(FPasvResponse, ControlIsIPv6(), announced, port)) return false;
  Addr = DirectOrFtpProxy() ? FControlSocket->GetPeerAddr() : FDnsResult;
  if (!announced.empty() && announced != Addr && announced != u"0.0.0.0")
    Display(u"! Passive address " + announced + u" ignored, using " + Addr);
  PortText = Str(port);
  return true;
}

TZlibProgress TCustomFtpCli::ZlibProgress() {
  if (!OnZlibProgress) return nullptr;
  return [this](void*, bool& Cancel, std::int64_t Count) { OnZlibProgress(this, Count, Cancel); };
}

String TCustomFtpCli::ModeZFileName() {
  String name = FLocalFileName.empty() ? String(u"temp") : FLocalFileName;
  for (Char& c : name) {
    if (c >= u'A' && c <= u'Z') c = Char(c + 32);
    if (c == u'\\' || c == u'.' || c == u':' || c == u'/') c = u'_';  // '/' too: the name must stay one file
  }
  std::string ticks = std::to_string(rtl::clock::TickCount());
  if (ticks.size() < 6) ticks = "123" + ticks;
  return ZlibWorkDir + name + u"_" +
         rtl::AnsiToString(ticks.substr(ticks.size() - std::min<std::size_t>(6, ticks.size()))) + u".zlib";
}

// The temporary file is made new, never opened through what is already there: its folder is shared and its name
// can be foretold, so a link planted under that name by another user would otherwise be followed and its target
// written over. A name that is taken gives way to the same name with a number added.
void TCustomFtpCli::OpenModeZStream(TZStreamState State) {
  const String name = ModeZFileName();
  const String stem = name.substr(0, name.size() - 5);  // without ".zlib"
  for (int n = 0;; ++n) {
    FZCompFileName = n == 0 ? name : stem + u"_" + Str(n) + u".zlib";
    try {
      FModeZStream = new rtl::TFileStream(FZCompFileName, rtl::fmCreate | rtl::fmExclusive);
      break;
    } catch (rtl::EFCreateError&) {
      if (n == 99 || rtl::FileGetAttr(FZCompFileName) == -1) throw;  // not a clash: the folder refuses the file
    }
  }
  FZStreamState = State;
}

void TCustomFtpCli::DestroyLocalStream() {
  if (FModeZStream) {
    if (FZStreamState == TZStreamState::ftpZStateSaveDecom && FLocalStream && FModeZStream->Size() > 0) {
      FZStreamState = TZStreamState::ftpZStateNone;
      try {
        const std::int64_t before = FLocalStream->Position();
        FModeZStream->Seek(0, rtl::soBeginning);
        InflateStreamToStream(FModeZStream, FLocalStream, this, ZlibProgress());
        Display(u"! Download size, compressed " + FormatByteCount(false, FModeZStream->Size()) +
                u" bytes, Uncompressed " + FormatByteCount(false, FLocalStream->Position() - before) + u"bytes");
      } catch (rtl::Exception& E) {
        // Reported as the request's failure: the local copy is not the server's file.
        FZError = u"Failed to Decompress Stream - " + String(E.Message());
      }
    }
    FZStreamState = TZStreamState::ftpZStateNone;
    FModeZStream->Free();
    FModeZStream = nullptr;
    rtl::DeleteFile(FZCompFileName);
  }
  if (FLocalStream && !FStreamFlag) {
    FLocalStream->Free();
    FLocalStream = nullptr;
  }
}

void TCustomFtpCli::ExecGetAsync() { StartTransfer(TFtpRequest::ftpGetAsync, u"RETR"); }
void TCustomFtpCli::ExecDirAsync() { StartTransfer(TFtpRequest::ftpDirAsync, u"LIST"); }
void TCustomFtpCli::ExecLsAsync() { StartTransfer(TFtpRequest::ftpLsAsync, u"NLST"); }
void TCustomFtpCli::ExecMlsdAsync() { StartTransfer(TFtpRequest::ftpMlsdAsync, u"MLSD"); }
void TCustomFtpCli::ExecSiteDmlsdAsync() { StartTransfer(TFtpRequest::ftpSiteDmlsdAsync, u"SITE DMLSD"); }
void TCustomFtpCli::ExecXDmlsdAsync() { StartTransfer(TFtpRequest::ftpXDmlsdAsync, u"XDMLSD"); }
void TCustomFtpCli::ExecPutAsync() { StartTransfer(TFtpRequest::ftpPutAsync, u"STOR"); }
void TCustomFtpCli::ExecAppendAsync() { StartTransfer(TFtpRequest::ftpAppendAsync, u"APPE"); }

// The data step of either direction: the local side is made ready, the data connection opened (passive) or awaited
// (active), and the data command sent; its replies and the connection's close then run one path for both.
void TCustomFtpCli::StartTransfer(TFtpRequest RqType, const char16_t* Command) {
  const bool upload = RqType == TFtpRequest::ftpPutAsync || RqType == TFtpRequest::ftpAppendAsync;
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo,
                  (upload ? u"Start command, Req=Put/Append - " : u"Start command, Req=Get - ") + FLocalFileName);
  if (upload) FRequestType = RqType;  // an upload names its own request, inside a chain too
  // Deliberate: the text names the command asked for now, not the data command of the transfer before.
  if (!FConnected)
    return HandleError(upload ? String(u"STOR/APPE: not connected") : Command + String(u": not connected"));
  if (FLocalFileName.empty() && !FStreamFlag && (upload || !DisplayFileFlag))
    return HandleError(u"LocalFileName empty");
  if (!FHighLevelFlag) FRequestType = RqType;
  FUpload = upload;
  FDataCommand = Command;
  if (!upload && FDataCommand != u"RETR") ResumeAt = 0;
  // The session flag is not cleared here: a server may connect in active mode as soon as it has the PORT, before
  // this step runs (PortAsync clears it).
  FServerSaidDone = FDataClosed = FRequestDoneFlag = FStorAnswerRcvd = FBlockSent = false;
  FStartTime = 0;
  FByteCount = 0;
  FDurationMsecs = 0;
  FError = 0;
  FLocalWriteFailed = false;
  FZError.clear();
  if (upload) {
    bool cancel = false;
    if (OnReadyToTransmit) OnReadyToTransmit(this, cancel);
    if (cancel) {
      FErrorMessage = u"426 Transmit cancelled by application";
      FStatusCode = FRequestResult = 426;
      Display(u"! " + FErrorMessage);
      return TriggerRequestDone(426);
    }
  }
  // Each transfer names its own accept handler rather than relying on the port step's guess. A server may connect
  // in active mode as soon as it has the PORT: a connection the port step took for the other direction is this one's.
  FDataSocket->OnSessionAvailable = [this](rtl::TObject*, std::uint16_t e) { DataSocketSessionAvailable(e); };
  if (!FPassive && FDataSocket->State() == TSocketState::wsConnected) {
    BindDataSocket(upload);
    ApplyDataBufSize(upload);
  }
  if (upload ? !OpenLocalForUpload() : !DisplayFileFlag && !OpenLocalForDownload()) return;
  if (FPassive) {
    if (LogOptionEnabled(TLogOption::loProtSpecInfo))
      WriteDebugLog(TLogOption::loProtSpecInfo, u"! Data Socket Connect");
    FtpClientDataSocket = dynamic_cast<const void*>(FDataSocket);  // the socket the TLS log names as the data one
    if (!ConnectPassiveData(upload ? 426 : 550,
                            [this](rtl::TObject*, std::uint16_t e) { DataSocketSessionConnected(e); }))
      return;
    if (upload) return;  // an upload's command goes once its data connection is up
  }
  SendDataCommand();
}

// The local file is written through as each block arrives, not through the block-buffered stream: that one writes
// its last block only when it is freed, where a failed write (a full disk) can no longer fail the transfer, and a
// cut file would end as a success. False when the request has ended.
bool TCustomFtpCli::OpenLocalForDownload() {
  try {
    DestroyLocalStream();
    if (!FStreamFlag) {
      if (ResumeAt > 0) {
        FLocalStream = new rtl::TFileStream(FLocalFileName, rtl::fmOpenWrite | ShareFlags());
        // A file shorter than the position would take the rest of the server's file behind a gap that no byte
        // of it fills: the position is taken only within the file.
        if (FLocalStream->Size() < ResumeAt || FLocalStream->Seek(ResumeAt, rtl::soBeginning) != ResumeAt) {
          ResumePositionUnreachable();
          return false;
        }
      } else {
        FLocalStream = new rtl::TFileStream(FLocalFileName, rtl::fmCreate | ShareFlags());
      }
    }
    if (FCurrTransMode == TFtpTransMode::ftpTransModeZDeflate) OpenModeZStream(TZStreamState::ftpZStateSaveDecom);
  } catch (rtl::Exception& E) {
    if (FModeZStream) FModeZStream->Free(), FModeZStream = nullptr, rtl::DeleteFile(FZCompFileName);
    CloseDataSocket();
    EndWithError(550, u"Unable to open local file " + FLocalFileName + u": " + String(E.Message()));
    return false;
  }
  return true;
}

// The local data to send, compressed first in MODE Z. False when the request has ended.
bool TCustomFtpCli::OpenLocalForUpload() {
  try {
    DestroyLocalStream();
    FEofFlag = false;
    if (!FStreamFlag) FLocalStream = new rtl::TFileStream(FLocalFileName, rtl::fmOpenRead | ShareFlags());
    // Positioned past its end, the stream would give nothing to send: a STOR would empty the server's file, and
    // one after a REST would leave it as it was, both ending as a success.
    if (ResumeAt > 0 &&
        (FLocalStream->Size() < ResumeAt || FLocalStream->Seek(ResumeAt, rtl::soBeginning) != ResumeAt)) {
      ResumePositionUnreachable();
      return false;
    }
  } catch (rtl::Exception& E) {
    FLastResponse = u"Unable to open local file " + FLocalFileName + u": " + String(E.Message());
    FStatusCode = FRequestResult = 426;
    SetErrorMessage();
    Display(u"! " + FErrorMessage);
    CloseDataSocket();
    TriggerRequestDone(426);
    return false;
  }
  std::int64_t size = FLocalStream->Size() - FLocalStream->Position();
  if (FCurrTransMode != TFtpTransMode::ftpTransModeZDeflate) {
    Display(u"! Upload Size " + FormatByteCount(false, size));
    return true;
  }
  try {
    OpenModeZStream(TZStreamState::ftpZStateSaveComp);
    DeflateStreamToStream(FLocalStream, FModeZStream, 1, ZlibProgress(), this, false, zsZLib);
    FModeZStream->Seek(0, rtl::soBeginning);
  } catch (rtl::Exception& E) {
    // Deliberate: the upload fails rather than raising: this step runs in the event of the port step's reply, where a
    // raise would abort the whole session instead.
    FZStreamState = TZStreamState::ftpZStateNone;
    DestroyLocalStream();
    CloseDataSocket();
    EndWithError(426, u"426 Failed to Compress Stream - " + String(E.Message()));
    return false;
  }
  Display(u"! Upload Size, compressed " + FormatByteCount(false, FModeZStream->Size()) + u" bytes, Uncompressed " +
          FormatByteCount(false, size) + u"bytes");
  return true;
}

void TCustomFtpCli::SendDataCommand() {
  StateChange(TFtpState::ftpWaitingResponse);
  FNext = &TCustomFtpCli::TransferStarted;
  SendCommand(HostFileName.empty() && !FUpload ? FDataCommand : FDataCommand + u" " + HostFileName);
}

// The data connection's handlers for the transfer under way. A download reads what arrives; an upload drops what
// its peer sends back and, once Writing, sends a block each time the socket has taken the last one.
void TCustomFtpCli::BindDataSocket(bool Writing) {
  FDataSocket->OnSessionClosed = [this](rtl::TObject*, std::uint16_t e) { DataSocketSessionClosed(e); };
  if (FUpload)
    FDataSocket->OnDataAvailable = [this](rtl::TObject*, std::uint16_t) {
      char drop[2048];
      FDataSocket->Receive(drop, sizeof drop);
    };
  else
    FDataSocket->OnDataAvailable = [this](rtl::TObject*, std::uint16_t e) { DataSocketDataAvailable(e); };
  if (Writing)
    FDataSocket->OnDataSent = [this](rtl::TObject*, std::uint16_t e) { DataSocketDataSent(e); };
  else
    FDataSocket->OnDataSent = nullptr;
}

// Active mode: the server connects to the listening data socket.
void TCustomFtpCli::DataSocketSessionAvailable(std::uint16_t) {
  if (FUpload)
    Display(u"! Data Session requested");
  else if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"! Data Session requested");
  win::SOCKET h = FDataSocket->Accept();
  FDataSocket->OnSessionAvailable = nullptr;
  FDataSocket->Close();
  BindDataSocket(FUpload);
  FDataSocket->SetComponentOptions({TWSocketOption::wsoNoReceiveLoop});
  FDataSocket->Dup(h);
  ApplyDataBufSize(FUpload);
  if (FUpload) {
    FDataSocket->LingerOnOff = TSocketLingerOnOff::wsLingerOff;
    FDataSocket->LingerTimeout = 10;
    FDataSocket->SetLingerOption();
    FPutSessionOpened = true;
    if (FStorAnswerRcvd && FStartTime == 0) win::PostMessageW(Handle(), FMsgSendData, 0, 0);
  } else {
    FStartTime = rtl::clock::NowMs();
    FDurationMsecs = 0;
  }
  Display(u"! Data Session opened");
}

// Passive mode: the data connection to the server is up, or failed. An upload sends its command now.
void TCustomFtpCli::DataSocketSessionConnected(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo,
                  FUpload ? u"! Data Session opened (Put)" : u"! Data Session Connected (Get)");
  BindDataSocket(false);  // an upload writes once the server has taken its command
  if (FUpload) FPutSessionOpened = true;
  FStartTime = rtl::clock::NowMs();
  if (DataConnectFailed(Error)) return;
  ApplyDataBufSize(FUpload);
  if (FUpload) SendDataCommand();
}

void TCustomFtpCli::DataSocketDataAvailable(std::uint16_t) {
  if (!TriggerProgress()) return;
  char buf[32768];
  int n = FDataSocket->Receive(buf, sizeof buf);
  if (n > 0) {
    if (FState == TFtpState::ftpAbort || FState == TFtpState::ftpInternalAbort) {
      Display(u"! Data ignored while aborting");
      return;
    }
    if (FLocalWriteFailed) return;  // the rest of the file is dropped; the request fails when it ends
    if (FZStreamState == TZStreamState::ftpZStateSaveDecom || FLocalStream) {
      try {
        (FZStreamState == TZStreamState::ftpZStateSaveDecom ? FModeZStream : FLocalStream)->WriteBuffer(buf, n);
      } catch (rtl::Exception&) {
        FLocalWriteFailed = true;
        Display(u"! Error writing local file");
        // The connection is dropped, not shut down: a half-shut socket is never read again, so once the server
        // has queued the rest of the file and closed, its data would fill the window and neither the close nor
        // the server's final reply would ever come. Closing with unread data resets the connection.
        CloseDataSocket();
        return DataSessionEnded(0);
      }
    }
    FByteCount += n;
    if (DisplayFileFlag && OnDisplayFile) DisplayReceived(buf, n);
  } else if (n < 0 && FDataSocket->LastError() != 10035 && FDataSocket->State() == TSocketState::wsConnected) {
    Display(u"! Data: Receive Error - " + SocketErrorText(FDataSocket->LastError()));
    FDataSocket->Shutdown(2);
  }
}

void TCustomFtpCli::DisplayReceived(const char* Data, int Len) {
  const bool utf8 = (Options & FtpOpt(TFtpOption::ftpAutoDetectCodePage)) && CheckUtf8Bytes(Data, Len) == 1;
  auto show = [&](const char* p, int n) {
    String text = UnicodeFromAnsi(AnsiString(p, n), utf8 ? 65001 : FCodePage);
    OnDisplayFile(this, text);
  };
  if (DisplayFileMode == TFtpDisplayFileMode::ftpBinary) return show(Data, Len);
  for (int i = 0; i < Len;) {
    int start = i;
    while (i < Len && Data[i] != '\r' && Data[i] != '\n') ++i;
    if (i > start) show(Data + start, i - start);
    while (i < Len && (Data[i] == '\r' || Data[i] == '\n')) ++i;
  }
}

void TCustomFtpCli::DataSocketSessionClosed(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo)) WriteDebugLog(TLogOption::loProtSpecInfo, u"! Data Session closed");
  // Bytes of a download that arrived with the close are still waiting: take them before the stream goes. A close of
  // our own (an abort) has already given the handle back, and there is nothing to take; nor is there once a receive
  // after the peer's close took all that waited.
  while (!FUpload && FDataSocket->State() == TSocketState::wsConnected && !FDataSocket->TookAllWaiting() &&
         FDataSocket->GetRcvdCount() > 0) {
    std::int64_t before = FByteCount;
    DataSocketDataAvailable(0);
    if (FByteCount == before) break;
  }
  DataSessionEnded(Error);
}

// The data connection of the transfer is gone.
void TCustomFtpCli::DataSessionEnded(std::uint16_t Error) {
  if (FDataClosed) return;  // a write that failed while the close was draining the socket ended it already
  DestroyLocalStream();     // also inflates a MODE Z download into the caller's stream
  FDataClosed = true;
  FError = Error;
  TransferDone();
}

// The reply to the data command: a preliminary one lets the data move; any other ends the transfer.
void TCustomFtpCli::TransferStarted() {
  DisplayLastResponse();
  FStatusCode = FtpReplyCode(FLastResponse);
  // A download takes any of 150..159; an upload only 150.
  const bool started =
      FStatusCode == 125 || FStatusCode == 150 || (!FUpload && FStatusCode > 150 && FStatusCode <= 159);
  if (started) {
    FStorAnswerRcvd = true;
    FNext = &TCustomFtpCli::TransferReplied;
    if (!FUpload) return;
    if (FPassive) {
      if (LogOptionEnabled(TLogOption::loProtSpecInfo))
        WriteDebugLog(TLogOption::loProtSpecInfo, u"! Send first block");
      FDataSocket->OnDataSent = [this](rtl::TObject*, std::uint16_t e) { DataSocketDataSent(e); };
      DataSocketDataSent(0);
    } else if (FPutSessionOpened && !FBlockSent) {
      win::PostMessageW(Handle(), FMsgSendData, 0, 0);
    }
    return;
  }
  FRequestResult = FStatusCode;
  SetErrorMessage();
  FNextRequest = FHighLevelFlag ? FNextRequest : nullptr;
  CloseDataSocket();
  DestroyLocalStream();
  ResumeAt = 0;
  TriggerRequestDone(std::uint16_t(FStatusCode));
}

// The final reply to the data command.
void TCustomFtpCli::TransferReplied() {
  DisplayLastResponse();
  FStatusCode = FtpReplyCode(FLastResponse);
  if (FStatusCode == 226 || FStatusCode == 250 || (!FUpload && FStatusCode == 125)) {
    FServerSaidDone = true;
    return TransferDone();
  }
  DestroyLocalStream();
  ResumeAt = 0;
  CloseDataSocket();
  Display(FUpload ? u"! STOR Failed" : u"! RETR/LIST/NLST Failed");
  // A server that answers the cut connection with a failure is not the cause: the local target is. Its reply
  // must not become the error text first, as the first text set is the one kept.
  if (FLocalWriteFailed) return EndWithError(550, kLocalWriteError);
  FRequestResult = FStatusCode;
  SetErrorMessage();
  TriggerRequestDone(std::uint16_t(FStatusCode));
}

// Whichever of the final reply and the data connection's close comes last ends the transfer.
void TCustomFtpCli::TransferDone() {
  if (LogOptionEnabled(TLogOption::loProtSpecDump))
    WriteDebugLog(TLogOption::loProtSpecDump, FUpload ? u"! Next3PutAsync" : u"! Next3GetAsync");
  if (!FServerSaidDone || !FDataClosed) return;
  DisplayTransferStats();
  ResumeAt = 0;
  if (FLocalWriteFailed) {
    FZError.clear();
    return EndWithError(550, kLocalWriteError);
  }
  if (!FZError.empty()) return EndWithError(550, u"550 " + std::exchange(FZError, String()));
  FRequestResult = FError;
  NameDataConnectionError();
  TriggerRequestDone(FError);
}

// Deliberate: a data connection cut by an error fails the transfer even when the server has already answered 226. Left
// at that reply, the last response would say the transfer completed and the error message would be empty: the log of a
// failed transfer would show a success and no reason. The cause is named instead.
void TCustomFtpCli::NameDataConnectionError() {
  if (!FError) return;
  FLastResponse = u"550 Data connection closed - " + SocketErrorText(FError);
  SetErrorMessage();
}

void TCustomFtpCli::DataSocketDataSent(std::uint16_t Error) {
  // A write event queued before the data connection closed finds the caller's stream still there: sending on the
  // closed socket would raise, and the raise would abort the whole session rather than this upload.
  if (!FLocalStream || FDataClosed || !TriggerProgress()) return;
  if (Error != 0) {
    Display(u"! Error sending data - " + SocketErrorText(Error));
    FDataSocket->Close();
    return;
  }
  if (FEofFlag || !FStorAnswerRcvd || !FPutSessionOpened) return;
  FBlockSent = true;
  int n = 0;
  try {
    n = (FZStreamState == TZStreamState::ftpZStateSaveComp ? FModeZStream : FLocalStream)
            ->Read(FSendBuffer.data(), int(FSendBuffer.size()));
  } catch (rtl::Exception& E) {
    Display(u"! Error reading file " + rtl::AnsiToString(E.ClassName()) + u": " + String(E.Message()));
    FDataSocket->Close();
    return;
  }
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"DataSocketPutDataSent " + Str(n));
  if (n > 0) {
    FByteCount += n;
    FDataSocket->Send(FSendBuffer.data(), n);
  } else {
    FCloseEndTick = rtl::clock::NowMs() + CloseEndSecs * 1000;
    win::PostMessageW(Handle(), FMsgCloseDown, 0, 0);
  }
}

bool TCustomFtpCli::TriggerProgress() {
  bool abort = false;
  if (OnProgress64) OnProgress64(this, FByteCount + ResumeAt, abort);
  if (abort) AbortAsync();
  return !abort;
}

void TCustomFtpCli::DisplayTransferStats() {
  FStopTime = rtl::clock::NowMs();
  // Deliberate: no start time taken (no data began to move): the duration is 0, not the clock's whole reading so far.
  FDurationMsecs = std::int32_t(FStartTime ? FStopTime - FStartTime : 0);
  if (!OnDisplay) return;
  // Deliberate: the count and the rate are written as the compressed-transfer lines write them: number, unit letter,
  // "bytes".
  String text = FormatByteCount(false, FByteCount) + u"bytes received/sent in ";
  if (FDurationMsecs < 5000) {
    text += Str(FDurationMsecs) + u" milliseconds";
  } else {
    std::int64_t rate = FByteCount < 32768 ? FByteCount * 1000 / FDurationMsecs : FByteCount / FDurationMsecs * 1000;
    text += Str(FDurationMsecs / 1000) + u" seconds (" + FormatByteCount(false, rate) + u"bytes/sec)";
  }
  Display(u"! " + text);
}
}  // namespace tmx
