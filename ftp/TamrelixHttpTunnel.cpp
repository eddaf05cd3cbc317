// The HTTP tunnel layer: CONNECT through an HTTP proxy, reading its reply headers and skipping reply bodies,
// answering 407 challenges on the same connection or after a reconnect, then plain application bytes.
#include <algorithm>
#include <cstring>

#include "ftp/TamrelixMimeUtils.h"
#include "ftp/auth/TamrelixNtlmMsgs.h"
#include "ftp/TamrelixProxyWSocket.h"
#include "platform/rtl/strings.h"

namespace tmx {
namespace {

bool StartsWithNoCase(const AnsiString& s, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// The value of a header line: what follows the name's colon, blanks skipped.
AnsiString HeaderValue(const AnsiString& line, std::size_t nameLen) {
  std::size_t i = nameLen;
  while (i < line.size() && line[i] == ' ') ++i;
  return line.substr(i);
}

bool IsProtocolTcp(const String& proto) { return LowerCaseUnicode(proto) == u"tcp" || TrimUnicode(proto) == u"6"; }

}  // namespace

TCustomHttpTunnelWSocket::TCustomHttpTunnelWSocket(rtl::TComponent* AOwner) : TCustomWSocket(AOwner) {}

int TCustomHttpTunnelWSocket::MessageIdCount() { return TCustomWSocket::MessageIdCount() + 1; }

void TCustomHttpTunnelWSocket::ReserveMessageIds() {
  TCustomWSocket::ReserveMessageIds();
  FMsg_WM_TUNNEL_RECONNECT = FWndHandler->AllocateMsgHandler(this);
}

void TCustomHttpTunnelWSocket::ReleaseMessageIds() {
  if (FWndHandler) FWndHandler->UnregisterMessage(FMsg_WM_TUNNEL_RECONNECT);
  TCustomWSocket::ReleaseMessageIds();
}

void TCustomHttpTunnelWSocket::WndProc(TMessage& MsgRec) {
  if (MsgRec.Msg != FMsg_WM_TUNNEL_RECONNECT || FMsg_WM_TUNNEL_RECONNECT == 0) return TCustomWSocket::WndProc(MsgRec);
  try {
    HandleTunnelReconnect();
  } catch (rtl::Exception& E) {
    ProcessBgException(E);
  }
}

void TCustomHttpTunnelWSocket::ResetToDefaults() {
  if (FHttpTunnelReconnectRequest != THttpTunnelReconnectRequest::htrrNone) {
    // The reconnect reuses the resolved proxy address and port.
    ResetConnectionState();
  } else {
    TCustomWSocket::ResetToDefaults();
  }
  FHttpTunnelState = THttpTunnelState::htsData;
  FHttpTunnelRcvdCnt = FHttpTunnelRcvdIdx = 0;
}

// ---- settings ---------------------------------------------------------------------------------------------------

void TCustomHttpTunnelWSocket::CheckClosed(const char16_t* what) {
  if (FState != TSocketState::wsClosed) RaiseMessageException(String(u"Can't change ") + what + u" if not closed");
}

void TCustomHttpTunnelWSocket::ClearDigestCache() {
  FHttpTunnelCurAuthType = FHttpTunnelAuthType;
  FHttpTunnelAuthDigestCached = FHttpTunnelReply.DigestValid = false;
}

void TCustomHttpTunnelWSocket::SetHttpTunnelServer(const String& Value) {
  if (FState != TSocketState::wsClosed) return CheckClosed(u"HTTP proxy");
  AnsiString v = AnsiFromUnicode(TrimUnicode(Value));
  if (v != FHttpTunnelServer) {
    FHttpTunnelServer = v;
    ClearDigestCache();
  }
  FHttpTunnelServerAssigned = !FHttpTunnelServer.empty();
  if (FHttpTunnelServerAssigned && SocksServerInUse()) {
    FHttpTunnelServer.clear();
    FHttpTunnelServerAssigned = false;
    throw rtl::Exception(u"Can't use HTTP proxy when Socks is used as well");
  }
}

void TCustomHttpTunnelWSocket::SetHttpTunnelPort(const String& Value) {
  if (FState != TSocketState::wsClosed) return CheckClosed(u"HTTP proxy port");
  AnsiString v = AnsiFromUnicode(TrimUnicode(Value));
  if (v != FHttpTunnelPort) ClearDigestCache();
  FHttpTunnelPort = v;
  FHttpTunnelPortAssigned = !v.empty();
}

void TCustomHttpTunnelWSocket::SetHttpTunnelUsercode(const String& Value) {
  if (FState != TSocketState::wsClosed) return CheckClosed(u"HTTP proxy usercode");
  if (Value == FHttpTunnelUsercode) return;
  FHttpTunnelUsercode = Value;
  ClearDigestCache();
}

void TCustomHttpTunnelWSocket::SetHttpTunnelPassword(const String& Value) {
  if (FState != TSocketState::wsClosed) return CheckClosed(u"HTTP proxy password");
  if (Value == FHttpTunnelPassword) return;
  FHttpTunnelPassword = Value;
  ClearDigestCache();
}

void TCustomHttpTunnelWSocket::SetHttpTunnelAuthType(THttpTunnelAuthType Value) {
  if (FState != TSocketState::wsClosed) return CheckClosed(u"HTTP proxy authentication");
  if (Value == FHttpTunnelAuthType) return;
  FHttpTunnelAuthType = Value;
  ClearDigestCache();
}

void TCustomHttpTunnelWSocket::SetHttpTunnelBufferSize(std::int32_t Value) {
  FHttpTunnelBufSize = std::max(0, Value);
  FHttpTunnelBuf.resize(static_cast<std::size_t>(FHttpTunnelBufSize));
  FHttpTunnelRcvdCnt = std::min(FHttpTunnelRcvdCnt, FHttpTunnelBufSize - FHttpTunnelRcvdIdx);
  if (FHttpTunnelRcvdCnt < 0) FHttpTunnelRcvdCnt = FHttpTunnelRcvdIdx = 0;
}

void TCustomHttpTunnelWSocket::Listen() {
  if (FHttpTunnelServerAssigned) return RaiseMessageException(u"Listening is not supported thru HTTP proxy servers");
  TCustomWSocket::Listen();
}

void TCustomHttpTunnelWSocket::RaiseMessageException(const String& Msg) {
  ResetTunnelResponse();
  TCustomWSocket::RaiseMessageException(Msg);
}

void TCustomHttpTunnelWSocket::Do_FD_CLOSE(TMessage& MsgRec) {
  FHttpTunnelCloseNotified = true;
  TCustomWSocket::Do_FD_CLOSE(MsgRec);
}

// ---- receiving held bytes ----------------------------------------------------------------------------------------

int TCustomHttpTunnelWSocket::GetRcvdCount() {
  return FHttpTunnelRcvdCnt > 0 ? FHttpTunnelRcvdCnt : TCustomWSocket::GetRcvdCount();
}

void TCustomHttpTunnelWSocket::PostReadEvent() {
  win::PostMessageW(Handle(), FMsg_WM_ASYNCSELECT, FHSocket, win::WSAMAKESELECTREPLY(win::FD_READ, 0));
}

int TCustomHttpTunnelWSocket::DoRecv(void*& Buffer, int BufferSize, int Flags) {
  if (FHttpTunnelRcvdCnt <= 0 || FHttpTunnelState != THttpTunnelState::htsData)
    return TCustomWSocket::DoRecv(Buffer, BufferSize, Flags);
  int n = std::max(0, std::min(BufferSize, FHttpTunnelRcvdCnt));
  std::memcpy(Buffer, FHttpTunnelBuf.data() + FHttpTunnelRcvdIdx, static_cast<std::size_t>(n));
  FHttpTunnelRcvdIdx += n;
  FHttpTunnelRcvdCnt -= n;
  if (FHttpTunnelRcvdCnt > 0) {
    if (FState == TSocketState::wsConnected) PostReadEvent();
  } else {
    FHttpTunnelRcvdCnt = FHttpTunnelRcvdIdx = 0;
  }
  return n;
}

// ---- connecting ---------------------------------------------------------------------------------------------------

TSocketFamily TCustomHttpTunnelWSocket::ProxyAddressFamily(const String& Server, const char16_t* Error) {
  bool ok = false;
  TSocketFamily family = DetectAddressFamily(Server, ok);
  if (!ok || (family != TSocketFamily::sfIPv4 && family != TSocketFamily::sfIPv6)) throw ESocketException(Error);
  return family == TSocketFamily::sfIPv6 && !IsIPv6ApiAvailable() ? TSocketFamily::sfIPv4 : family;
}

void TCustomHttpTunnelWSocket::Connect() {
  if (!FHttpTunnelServerAssigned) return TCustomWSocket::Connect();
  if (!IsProtocolTcp(FProtoStr)) return RaiseMessageException(u"TCP is the only protocol supported by HTTP proxies");
  String server = UnicodeFromAnsi(FHttpTunnelServer);
  TSocketFamily family = ProxyAddressFamily(server, u"Unsupported http proxy address format");
  FSocketFamily = family;
  bool destOk = false;
  if (DetectAddressFamily(FAddrStr, destOk) == TSocketFamily::sfIPv6 && destOk) FAddrStr = u"[" + FAddrStr + u"]";
  try {
    if (!FPortResolved) {
      Fsin.sin6_port =
          WinsockHtons(static_cast<win::u_short>(ResolvePort(FHttpTunnelPort, AnsiFromUnicode(FProtoStr))));
      FPortResolved = true;
    }
    if (!FAddrResolved) {
      if (family == TSocketFamily::sfIPv4) {
        auto* in = reinterpret_cast<win::sockaddr_in*>(&Fsin);
        in->sin_family = win::AF_INET;
        in->sin_addr.s_addr = ResolveHostIPv4(FHttpTunnelServer);
      } else {
        ResolveHostToSockAddr(server, Fsin, family, win::IPPROTO_TCP);
      }
      FAddrResolved = true;
    }
    FHttpTunnelDestPort = ResolvePort(AnsiFromUnicode(FPortStr), AnsiFromUnicode(FProtoStr));
    FHttpTunnelCloseNotified = false;
    FHttpTunnelRcvdCnt = FHttpTunnelRcvdIdx = 0;
    FHttpTunnelReply.ServerAuthTypes = 0;
  } catch (rtl::Exception& E) {
    return RaiseMessageException(u"Connect: " + E.Message());
  }
  FHttpTunnelReply.LastResponse.clear();
  FHttpTunnelReply.StatusCode = 21000;
  FHttpTunnelBuf.assign(static_cast<std::size_t>(FHttpTunnelBufSize), 0);
  FHttpTunnelState = THttpTunnelState::htsConnecting;
  TCustomWSocket::Connect();
}

void TCustomHttpTunnelWSocket::NotifySessionConnected(std::uint16_t Error) {
  if (FHttpTunnelState != THttpTunnelState::htsConnecting) return TCustomWSocket::NotifySessionConnected(Error);
  if (Error == 0) FHttpTunnelState = THttpTunnelState::htsConnected;
  if (OnHttpTunnelConnected) OnHttpTunnelConnected(this, Error);
  if (Error != 0) {
    FHttpTunnelState = THttpTunnelState::htsData;
    FHttpTunnelReconnectRequest = THttpTunnelReconnectRequest::htrrNone;
    return TCustomWSocket::NotifySessionConnected(Error);
  }
  switch (FHttpTunnelReconnectRequest) {
    case THttpTunnelReconnectRequest::htrrBasic: return SendBasicRequest();
    case THttpTunnelReconnectRequest::htrrDigest: return SendDigestRequest();
    case THttpTunnelReconnectRequest::htrrNtlm1: return SendNtlm1Request();
    case THttpTunnelReconnectRequest::htrrNone: break;
  }
  if (FHttpTunnelUsercode.empty())
    FHttpTunnelCurAuthType = THttpTunnelAuthType::htatNone;
  else if (FHttpTunnelAuthType != THttpTunnelAuthType::htatDetect)
    FHttpTunnelCurAuthType = FHttpTunnelAuthType;
  switch (FHttpTunnelCurAuthType) {
    case THttpTunnelAuthType::htatBasic: return SendBasicRequest();
    case THttpTunnelAuthType::htatDigest: return FHttpTunnelAuthDigestCached ? SendDigestRequest() : SendPlainRequest();
    case THttpTunnelAuthType::htatNtlm: return SendNtlm1Request();
    default: return SendPlainRequest();
  }
}

// ---- requests -------------------------------------------------------------------------------------------------------

void TCustomHttpTunnelWSocket::ResetTunnelResponse() {
  FHttpTunnelReply.Reset();
  FHttpTunnelRcvdCnt = FHttpTunnelRcvdIdx = 0;
  FHttpTunnelReconnectRequest = THttpTunnelReconnectRequest::htrrNone;
  FHttpTunnelAuthDigestCached = false;
}

void TCustomHttpTunnelWSocket::SendTunnelRequest(THttpTunnelState State, THttpTunnelAuthType AuthType,
                                                 const AnsiString& Headers) {
  ResetTunnelResponse();
  FHttpTunnelState = State;
  FHttpTunnelCurAuthType = AuthType;
  AnsiString req = "CONNECT " + AnsiFromUnicode(FAddrStr) + ":" + rtl::IntToStrA(FHttpTunnelDestPort) +
                   " HTTP/1.1\r\n" + Headers + "\r\n";
  SendStr(req);
}

void TCustomHttpTunnelWSocket::SendPlainRequest() {
  SendTunnelRequest(THttpTunnelState::htsWaitResp0, FHttpTunnelCurAuthType, "Proxy-Connection: Keep-Alive\r\n");
}

void TCustomHttpTunnelWSocket::SendBasicRequest() {
  AnsiString cred = AnsiFromUnicode(Base64Encode(FHttpTunnelUsercode + u":" + FHttpTunnelPassword));
  SendTunnelRequest(THttpTunnelState::htsWaitResp1, THttpTunnelAuthType::htatBasic,
                    "Proxy-Authorization: Basic " + cred + "\r\n");
}

void TCustomHttpTunnelWSocket::SendDigestRequest() {
  ++FHttpTunnelReply.DigestInfo.Nc;
  AnsiString answer = DigestBuildAuthorization(FHttpTunnelUsercode, FHttpTunnelPassword, u"CONNECT", u"/",
                                               FHttpTunnelReply.DigestInfo, FHttpTunnelAuthDigestHash);
  SendTunnelRequest(THttpTunnelState::htsWaitResp2, THttpTunnelAuthType::htatDigest,
                    "Proxy-Authorization: Digest " + answer + "\r\n");
}

void TCustomHttpTunnelWSocket::SendNtlm1Request() {
  AnsiString headers =
      "Proxy-Authorization: NTLM " + AnsiFromUnicode(NtlmMessage1(u"", u"", FHttpTunnelLmCompatLevel)) + "\r\n";
  if (!FComponentOptions.Contains(TWSocketOption::wsoNoHttp10Tunnel)) headers += "Proxy-Connection: Keep-Alive\r\n";
  SendTunnelRequest(THttpTunnelState::htsWaitResp1, THttpTunnelAuthType::htatNtlm, headers);
}

// False when the challenge cannot be answered: no answer derived from the password goes out then.
bool TCustomHttpTunnelWSocket::SendNtlm3Request() {
  String host;
  try {
    host = LocalHostName();
  } catch (rtl::Exception&) {
  }
  TNTLM_Msg2_Info info = NtlmParseMessage2(UnicodeFromAnsi(FHttpTunnelReply.AuthChallenge));
  String domain, user;
  NtlmSplitUserCode(FHttpTunnelUsercode, domain, user);
  if (domain.empty() && user.find(u'@') == String::npos) domain = info.Domain;
  String msg3 = NtlmMessage3(domain, host, user, FHttpTunnelPassword, info, FHttpTunnelLmCompatLevel);
  if (msg3.empty()) return false;
  SendTunnelRequest(THttpTunnelState::htsWaitResp2, THttpTunnelAuthType::htatNtlm,
                    "Proxy-Authorization: NTLM " + AnsiFromUnicode(msg3) + "\r\n");
  return true;
}

// ---- the proxy's reply ---------------------------------------------------------------------------------------------

bool TCustomHttpTunnelWSocket::TriggerDataAvailable(std::uint16_t Error) {
  if (FHttpTunnelState == THttpTunnelState::htsData) return TCustomWSocket::TriggerDataAvailable(Error);
  if (FHttpTunnelState == THttpTunnelState::htsConnecting || FHttpTunnelState == THttpTunnelState::htsConnected) {
    FHttpTunnelReply.LastResponse = "THttpTunnelWSocket - Fatal: Invalid state in TriggerDataAvailable";
    ReportTunnelError(FHttpTunnelReply.StatusCode);
    return false;
  }
  if (Error != 0) {
    FHttpTunnelReply.LastResponse = "THttpTunnelWSocket - DataAvailable error";
    ReportTunnelError(Error);
    return false;
  }
  if (static_cast<std::int32_t>(FHttpTunnelBuf.size()) != FHttpTunnelBufSize)
    FHttpTunnelBuf.resize(static_cast<std::size_t>(FHttpTunnelBufSize));
  int room = FHttpTunnelBufSize - FHttpTunnelRcvdCnt;
  if (room <= 0) return true;
  int n = Receive(FHttpTunnelBuf.data() + FHttpTunnelRcvdCnt, room);
  if (n <= 0) return true;
  FHttpTunnelRcvdCnt += n;

  // A handler called for a reply line (an error, a session event) may close the socket or open a new connection.
  // Deliberate: the reading then stops: the bytes still held belong to the connection that is gone, and read on they
  // would be taken for the new connection's reply, or read from a buffer the close has emptied.
  win::SOCKET handle = FHSocket;
  auto gone = [&] { return FHSocket != handle || FHSocket == win::INVALID_SOCKET; };
  std::int32_t pos = 0;
  while (pos < FHttpTunnelRcvdCnt && FHttpTunnelState != THttpTunnelState::htsData) {
    if (FHttpTunnelReply.WaitingBody) {
      if (!SkipBody(pos)) break;
      if (gone()) return true;
      continue;
    }
    const std::uint8_t* base = FHttpTunnelBuf.data();
    const void* lf = std::memchr(base + pos, '\n', static_cast<std::size_t>(FHttpTunnelRcvdCnt - pos));
    if (!lf) break;
    std::int32_t end = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(lf) - base);
    std::int32_t len = end - pos;
    if (len > 0 && base[end - 1] == '\r') --len;
    AnsiString line(reinterpret_cast<const char*>(base + pos), static_cast<std::size_t>(len));
    pos = end + 1;
    bool goOn = ParseTunnelResponseLine(line);
    if (gone()) return true;
    if (!goOn) return true;
  }
  // Consumed bytes leave the front; what stays after the tunnel opened is the application's first data. A new
  // request empties the reply buffer, so pos may lie beyond what is held then.
  pos = std::min(pos, FHttpTunnelRcvdCnt);
  std::memmove(FHttpTunnelBuf.data(), FHttpTunnelBuf.data() + pos, static_cast<std::size_t>(FHttpTunnelRcvdCnt - pos));
  FHttpTunnelRcvdCnt -= pos;
  FHttpTunnelRcvdIdx = 0;
  if (FHttpTunnelState == THttpTunnelState::htsData) {
    if (FHttpTunnelRcvdCnt > 0 && FState == TSocketState::wsConnected) PostReadEvent();
  } else if (FHttpTunnelRcvdCnt >= FHttpTunnelBufSize) {
    FHttpTunnelReply.LastResponse = "Received header line too long. Increase HttpTunnelBufferSize.";
    ReportTunnelError(21000);
  }
  return true;
}

// ---- reading the reply, apart from the socket ------------------------------------------------------------------

void THttpTunnelReply::Reset() {
  StatusCode = 21000;
  KeepsAlive = true;
  ContentLength = 0;
  Proto = THttpTunnelProto::htp11;
  WaitingBody = false;
  LastResponse.clear();
}

THttpTunnelReply::TLine THttpTunnelReply::ReadLine(const AnsiString& Line, THttpTunnelState State, bool NoHttp10) {
  if (Line.empty()) {
    if (ContentLength <= 0 && !Chunked) return TLine::tlEnd;
    WaitingBody = true;
    ChunkSize = ChunkRcvd = 0;
    ChunkState = THttpTunnelChunkState::htcsGetSize;
    return TLine::tlGoOn;
  }
  if (StatusCode == 21000) {
    if (Line.size() <= 11 || !StartsWithNoCase(Line, "HTTP/1.")) return TLine::tlBadStatus;
    if (Line[7] == '0') {
      Proto = THttpTunnelProto::htp10;
      if (NoHttp10) {
        LastResponse = "Proxy server must support HTTP/1.1";
        return TLine::tlHttp10;
      }
    }
    KeepsAlive = Proto == THttpTunnelProto::htp11;
    LastResponse = Line;
    std::size_t i = 8;
    while (i < Line.size() && Line[i] == ' ') ++i;
    int status = 0;
    for (; i < Line.size() && Line[i] >= '0' && Line[i] <= '9' && status < 100000; ++i)
      status = status * 10 + (Line[i] - '0');
    if (status >= 100 && status < 65536) StatusCode = static_cast<std::uint16_t>(status);
    if (StatusCode == 21000) return TLine::tlBadStatus;
    Chunked = false;
    return TLine::tlGoOn;
  }
  if (Line.size() >= 26 && StartsWithNoCase(Line, "Transfer-Encoding:")) {
    if (StartsWithNoCase(HeaderValue(Line, 18), "chunked")) Chunked = true;
  } else if (Line.size() >= 23 && StartsWithNoCase(Line, "Proxy-Connection:")) {
    AnsiString v = HeaderValue(Line, 17);
    if (StartsWithNoCase(v, "keep-alive"))
      KeepsAlive = true;
    else if (StartsWithNoCase(v, "close"))
      KeepsAlive = false;
  } else if (Line.size() > 15 && StartsWithNoCase(Line, "Content-Length:")) {
    // Deliberate: the header's value replaces the length: a repeated header does not add up. A value past the 32-bit
    // range is taken as the largest length, not wrapped round into a small or negative one that would end the body
    // early and read the rest of it as reply lines.
    AnsiString v = HeaderValue(Line, 15);
    std::int32_t len = 0;
    for (std::size_t i = 0; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
      const int digit = v[i] - '0';
      if (len > (INT32_MAX - digit) / 10) {
        len = INT32_MAX;
        break;
      }
      len = len * 10 + digit;
    }
    ContentLength = len;
  } else if (Line.size() > 23 && StatusCode == 407 && StartsWithNoCase(Line, "Proxy-Authenticate:")) {
    AnsiString v = HeaderValue(Line, 19);
    if (StartsWithNoCase(v, "Digest") && v.size() >= 20) {
      String challenge = UnicodeFromAnsi(HeaderValue(v, 6));
      DigestInfo = TAuthDigestResponseInfo();
      DigestParseChallenge(challenge, DigestInfo);
      DigestValid = DigestCheckChallenge(DigestInfo);
      ServerAuthTypes |= AuthTypeBit(THttpTunnelServerAuthType::htsatDigest);
    } else if (StartsWithNoCase(v, "Basic")) {
      ServerAuthTypes |= AuthTypeBit(THttpTunnelServerAuthType::htsatBasic);
    } else if (StartsWithNoCase(v, "NTLM")) {
      if (State == THttpTunnelState::htsWaitResp1) {
        // Any challenge counts, not only lines over 100 bytes: a minimal challenge makes a shorter line.
        AnsiString challenge = HeaderValue(v, 4);
        if (!challenge.empty()) {
          AuthChallenge = challenge;
          ServerAuthTypes |= AuthTypeBit(THttpTunnelServerAuthType::htsatNtlm);
        }
      } else if (State == THttpTunnelState::htsWaitResp0) {
        ServerAuthTypes |= AuthTypeBit(THttpTunnelServerAuthType::htsatNtlm);
      }
    }
  }
  return TLine::tlGoOn;
}

THttpTunnelReply::TBody THttpTunnelReply::SkipBody(const std::uint8_t* b, std::int32_t held, std::int32_t& pos) {
  if (!Chunked) {
    std::int32_t skip = std::min(ContentLength, held - pos);
    pos += skip;
    ContentLength -= skip;
    if (ContentLength > 0) return TBody::tbMore;
  } else {
    while (pos < held && ChunkState != THttpTunnelChunkState::htcsDone) {
      std::uint8_t c = b[pos];
      switch (ChunkState) {
        case THttpTunnelChunkState::htcsGetSize: {
          int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
          if (digit < 0) {
            ChunkState = THttpTunnelChunkState::htcsGetExt;
            continue;
          }
          // An absurd size, or one whose closing CR LF could not be counted: the proxy's reply is not usable.
          if (ChunkSize > (0x7FFFFFFF - 2 - digit) / 16) {
            LastResponse = "Invalid chunk size";
            return TBody::tbBadChunk;
          }
          ChunkSize = ChunkSize * 16 + digit;
          ++pos;
          break;
        }
        case THttpTunnelChunkState::htcsGetExt:
          ++pos;
          if (c == '\n') {
            ChunkRcvd = 0;
            ChunkState = ChunkSize > 0 ? THttpTunnelChunkState::htcsGetData : THttpTunnelChunkState::htcsGetBoundary;
          }
          break;
        case THttpTunnelChunkState::htcsGetData: {
          // The chunk's bytes, then the CR LF that closes them (counted as two more).
          std::int32_t want = ChunkSize + 2 - ChunkRcvd;
          std::int32_t take = std::min(want, held - pos);
          pos += take;
          ChunkRcvd += take;
          if (ChunkRcvd >= ChunkSize + 2) {
            ChunkSize = 0;
            ChunkState = THttpTunnelChunkState::htcsGetSize;
          }
          break;
        }
        case THttpTunnelChunkState::htcsGetBoundary:
          ++pos;
          if (c == '\n') ChunkState = THttpTunnelChunkState::htcsDone;
          break;
        case THttpTunnelChunkState::htcsDone: break;
      }
    }
    if (ChunkState != THttpTunnelChunkState::htcsDone) return TBody::tbMore;
    Chunked = false;
  }
  WaitingBody = false;
  return TBody::tbDone;
}

// ---- the socket acting on the reply ------------------------------------------------------------------------------

// Skips body bytes from pos; true when the body ended and the reply was processed with the exchange going on.
bool TCustomHttpTunnelWSocket::SkipBody(std::int32_t& pos) {
  switch (FHttpTunnelReply.SkipBody(FHttpTunnelBuf.data(), FHttpTunnelRcvdCnt, pos)) {
    case THttpTunnelReply::TBody::tbMore: return false;
    case THttpTunnelReply::TBody::tbBadChunk: ReportTunnelError(21000); return false;
    case THttpTunnelReply::TBody::tbDone: break;
  }
  return ProcessTunnelResponse();
}

bool TCustomHttpTunnelWSocket::ParseTunnelResponseLine(const AnsiString& Line) {
  if (LogOptionEnabled(TLogOption::loWsockDump))
    WriteDebugLog(TLogOption::loWsockDump, ObjectId() + u" HttpTunnel < " + UnicodeFromAnsi(Line));
  switch (FHttpTunnelReply.ReadLine(Line, FHttpTunnelState,
                                    FComponentOptions.Contains(TWSocketOption::wsoNoHttp10Tunnel))) {
    case THttpTunnelReply::TLine::tlEnd: return ProcessTunnelResponse();
    case THttpTunnelReply::TLine::tlBadStatus: ReportTunnelError(21000); return false;
    case THttpTunnelReply::TLine::tlHttp10: ReportTunnelError(21002); return false;
    case THttpTunnelReply::TLine::tlGoOn: break;
  }
  return true;
}

bool TCustomHttpTunnelWSocket::ProcessTunnelResponse() {
  using A = THttpTunnelAuthType;
  using S = THttpTunnelServerAuthType;
  if (FHttpTunnelReply.StatusCode == 200) {
    FHttpTunnelState = THttpTunnelState::htsData;
    if (FHttpTunnelCurAuthType == A::htatDigest) FHttpTunnelAuthDigestCached = true;
    TriggerSessionConnected(0);
    return true;
  }
  A cur = FHttpTunnelCurAuthType;
  bool digestUsable = Offered(S::htsatDigest) && FHttpTunnelReply.DigestValid;
  if (FHttpTunnelReply.StatusCode == 407 && (cur == A::htatDetect || cur == A::htatDigest || cur == A::htatNtlm)) {
    if (!FHttpTunnelReply.KeepsAlive) {
      if (FHttpTunnelState == THttpTunnelState::htsWaitResp0) {
        auto request = THttpTunnelReconnectRequest::htrrNone;
        if (cur == A::htatDetect) {
          if (Offered(S::htsatBasic))
            request = THttpTunnelReconnectRequest::htrrBasic;
          else if (digestUsable)
            request = THttpTunnelReconnectRequest::htrrDigest;
          else if (Offered(S::htsatNtlm))
            request = THttpTunnelReconnectRequest::htrrNtlm1;
        } else if (cur == A::htatDigest && digestUsable) {
          request = THttpTunnelReconnectRequest::htrrDigest;
        }
        if (request != THttpTunnelReconnectRequest::htrrNone) {
          FHttpTunnelState = THttpTunnelState::htsData;
          FHttpTunnelReply.StatusCode = 21000;
          FHttpTunnelReconnectRequest = request;
          if (!FHttpTunnelCloseNotified) TCustomWSocket::CloseSocketHandle(true, 0);
          return false;
        }
      }
    } else {
      bool waiting01 =
          FHttpTunnelState == THttpTunnelState::htsWaitResp0 || FHttpTunnelState == THttpTunnelState::htsWaitResp1;
      if (cur == A::htatDigest && digestUsable && waiting01) {
        SendDigestRequest();
        return true;
      }
      if (cur == A::htatNtlm && Offered(S::htsatNtlm) && FHttpTunnelState == THttpTunnelState::htsWaitResp1) {
        if (SendNtlm3Request()) return true;
      } else if (cur == A::htatDetect) {
        if (Offered(S::htsatBasic)) {
          SendBasicRequest();
          return true;
        }
        if (digestUsable) {
          SendDigestRequest();
          return true;
        }
        if (Offered(S::htsatNtlm)) {
          SendNtlm1Request();
          return true;
        }
      }
    }
  }
  ReportTunnelError(FHttpTunnelReply.StatusCode);
  return false;
}

void TCustomHttpTunnelWSocket::ReportTunnelError(std::uint16_t ErrCode) {
  if (ErrCode < 599) ErrCode = static_cast<std::uint16_t>(ErrCode + 21000);
  if (OnHttpTunnelError)
    OnHttpTunnelError(this, ErrCode, FHttpTunnelReply.ServerAuthTypes, UnicodeFromAnsi(FHttpTunnelReply.LastResponse));
  FHttpTunnelState = THttpTunnelState::htsData;
  FHttpTunnelReconnectRequest = THttpTunnelReconnectRequest::htrrNone;
  FHttpTunnelCurAuthType = FHttpTunnelAuthType;
  TriggerSessionConnected(ErrCode);
  CloseSocketHandle(true, ErrCode);
}

void TCustomHttpTunnelWSocket::TriggerSessionClosed(std::uint16_t Error) {
  if (FHttpTunnelState != THttpTunnelState::htsData) {
    FHttpTunnelReply.LastResponse = AnsiFromUnicode(SocketErrorText(21001));
    ReportTunnelError(21001);
    return;
  }
  if (FHttpTunnelReconnectRequest != THttpTunnelReconnectRequest::htrrNone) {
    win::PostMessageW(Handle(), FMsg_WM_TUNNEL_RECONNECT, 0, 0);
    return;
  }
  TCustomWSocket::TriggerSessionClosed(Error);
}

void TCustomHttpTunnelWSocket::HandleTunnelReconnect() {
  if (FHttpTunnelReconnectRequest != THttpTunnelReconnectRequest::htrrNone) return Connect();
  FHttpTunnelReply.LastResponse = "THttpTunnelWSocket - Fatal: Internal error in WMHttpTunnelReconnect";
  ReportTunnelError(FHttpTunnelReply.StatusCode);
}

}  // namespace tmx
