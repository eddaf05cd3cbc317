// The SOCKS layer: connect to the proxy, negotiate (SOCKS 5 methods and user-name authentication, or the SOCKS 4
// and 4A request), then report the connection; reply bytes never reach the application.
#include <algorithm>
#include <cstring>

#include "ftp/TamrelixProxyWSocket.h"
#include "platform/rtl/strings.h"

namespace tmx {
namespace {

bool IsProtocolTcp(const String& proto) { return LowerCaseUnicode(proto) == u"tcp" || TrimUnicode(proto) == u"6"; }

void PutPort(AnsiString& req, int port) {
  req += static_cast<char>((port >> 8) & 0xFF);
  req += static_cast<char>(port & 0xFF);
}

}  // namespace

TCustomSocksWSocket::TCustomSocksWSocket(rtl::TComponent* AOwner) : TCustomHttpTunnelWSocket(AOwner) {}

// Deliberate: the lower layers are reset first, as every layer of the chain does: no layer's reset reads another's
// fields, so setting the SOCKS defaults before or after theirs gives the same socket.
void TCustomSocksWSocket::ResetToDefaults() {
  TCustomHttpTunnelWSocket::ResetToDefaults();
  FSocksState = TSocksState::socksData;
  FSocksServer.clear();
  FSocksPort.clear();
  FSocksLevel = u"5";
  FSocksRcvdCnt = 0;
  FSocksServerAssigned = FSocksPortAssigned = false;
}

// ---- settings ---------------------------------------------------------------------------------------------------

void TCustomSocksWSocket::SetSocksLevel(const String& Value) {
  if (FState != TSocketState::wsClosed) return RaiseMessageException(u"Can't change socks level if not closed");
  String v = UpperCaseUnicode(Value);
  if (v != u"4" && v != u"5" && v != u"4A") return RaiseMessageException(u"Invalid socks level. Must be 4, 4A or 5.");
  FSocksLevel = v;
}

void TCustomSocksWSocket::SetSocksPort(const String& Value) {
  if (FState != TSocketState::wsClosed) return RaiseMessageException(u"Can't change socks port if not closed");
  FSocksPort = TrimUnicode(Value);
  FSocksPortAssigned = !FSocksPort.empty();
}

void TCustomSocksWSocket::SetSocksServer(const String& Value) {
  if (FState != TSocketState::wsClosed) return RaiseMessageException(u"Can't change socks server if not closed");
  FSocksServer = TrimUnicode(Value);
  FSocksServerAssigned = !FSocksServer.empty();
  if (FSocksServerAssigned && FHttpTunnelServerAssigned) {
    FSocksServer.clear();
    FSocksServerAssigned = false;
    throw rtl::Exception(u"Can't use Socks when HTTP proxy is used as well");
  }
}

void TCustomSocksWSocket::Listen() {
  if (FSocksServerAssigned) return RaiseMessageException(u"Listening is not supported thru socks server");
  TCustomHttpTunnelWSocket::Listen();
}

void TCustomSocksWSocket::TriggerSocksConnected(std::uint16_t Error) {
  if (OnSocksConnected) OnSocksConnected(this, Error);
}

void TCustomSocksWSocket::TriggerSocksError(std::int32_t Error, const String& Msg) {
  if (OnSocksError) OnSocksError(this, Error, Msg);
}

void TCustomSocksWSocket::TriggerSocksAuthState(TSocksAuthState AuthState) {
  if (OnSocksAuthState) OnSocksAuthState(this, AuthState);
}

// ---- held application bytes ------------------------------------------------------------------------------------

int TCustomSocksWSocket::GetRcvdCount() {
  return FSocksRcvdCnt > 0 ? FSocksRcvdCnt : TCustomHttpTunnelWSocket::GetRcvdCount();
}

int TCustomSocksWSocket::DoRecv(void*& Buffer, int BufferSize, int Flags) {
  if (FSocksRcvdCnt <= 0) return TCustomHttpTunnelWSocket::DoRecv(Buffer, BufferSize, Flags);
  int n = std::max(0, std::min(BufferSize, FSocksRcvdCnt));
  std::memcpy(Buffer, FRcvBuf + FSocksRcvdPtr, static_cast<std::size_t>(n));
  FSocksRcvdPtr += n;
  FSocksRcvdCnt -= n;
  return n;
}

// ---- connecting ---------------------------------------------------------------------------------------------------

void TCustomSocksWSocket::Connect() {
  if (!FSocksServerAssigned) return TCustomHttpTunnelWSocket::Connect();
  if (!IsProtocolTcp(FProtoStr)) return RaiseMessageException(u"TCP is the only protocol supported thru socks server");
  TSocketFamily family = ProxyAddressFamily(FSocksServer, u"Unsupported socks address format");
  FSocketFamily = family;
  try {
    AnsiString proto = AnsiFromUnicode(FProtoStr);
    if (!FPortResolved) {
      Fsin.sin6_port = WinsockHtons(static_cast<win::u_short>(ResolvePort(AnsiFromUnicode(FSocksPort), proto)));
      FPortResolved = true;
    }
    if (!FAddrResolved) {
      if (family == TSocketFamily::sfIPv4) {
        auto* in = reinterpret_cast<win::sockaddr_in*>(&Fsin);
        in->sin_family = win::AF_INET;
        in->sin_addr.s_addr = ResolveHostIPv4(AnsiFromUnicode(FSocksServer));
      } else {
        ResolveHostToSockAddr(FSocksServer, Fsin, family, win::IPPROTO_TCP);
        if (FSocksLevel != u"5") throw ESocketException(u"IPv6 not supported with current socks version");
      }
      FAddrResolved = true;
    }
    FSocksDestPort = ResolvePort(AnsiFromUnicode(FPortStr), proto);
  } catch (rtl::Exception& E) {
    return RaiseMessageException(u"Connect: " + E.Message());
  }
  FSocksState = TSocksState::socksNegociateMethods;
  FRcvCnt = 0;
  TCustomHttpTunnelWSocket::Connect();
}

void TCustomSocksWSocket::NotifySessionConnected(std::uint16_t Error) {
  if (FSocksState != TSocksState::socksNegociateMethods) return TCustomHttpTunnelWSocket::NotifySessionConnected(Error);
  TriggerSocksConnected(Error);
  if (Error != 0) {
    FSocksState = TSocksState::socksData;
    return TCustomHttpTunnelWSocket::NotifySessionConnected(Error);
  }
  if (!FSocksLevel.empty() && FSocksLevel[0] == u'4') return SendSocksConnectRequest();
  FSocksAuthNumber = FSocksAuthentication == TSocksAuthentication::socksAuthenticateUsercode ? 2 : 0;
  const char greeting[3] = {5, 1, static_cast<char>(FSocksAuthNumber)};
  try {
    Send(greeting, 3);
  } catch (rtl::Exception&) {
  }
}

// Requests are built to their exact length; what a length byte cannot carry is refused before anything is sent.
void TCustomSocksWSocket::SendSocksConnectRequest() {
  FSocksState = TSocksState::socksConnect;
  AnsiString req;
  AnsiString dest = AnsiFromUnicode(FAddrStr);
  if (FSocksLevel[0] == u'4') {
    req = AnsiString("\x04\x01", 2);
    PutPort(req, FSocksDestPort);
    if (FSocksLevel == u"4A") {
      req += AnsiString("\x00\x00\x00\x01", 4);
    } else {
      std::uint32_t addr;
      try {
        addr = ResolveHostIPv4(dest);
      } catch (rtl::Exception& E) {
        TriggerSocksError(20017,
                          String(E.ClassName(), E.ClassName() + std::strlen(E.ClassName())) + u" " + E.Message());
        CloseSocketHandle(true, 20017);
        return;
      }
      req.append(reinterpret_cast<const char*>(&addr), 4);  // already in network order
    }
    req += AnsiFromUnicode(FSocksUsercode);
    req += '\0';
    if (FSocksLevel == u"4A") {
      req += dest;
      req += '\0';
    }
  } else {
    req = AnsiString("\x05\x01\x00", 3);
    bool ok = false;
    TSocketFamily family = DetectAddressFamily(FAddrStr, ok);
    if (ok && family == TSocketFamily::sfIPv4) {
      req += '\x01';
      std::uint32_t addr = ParseIPv4Text(FAddrStr, ok);
      req.append(reinterpret_cast<const char*>(&addr), 4);
    } else if (ok && family == TSocketFamily::sfIPv6) {
      req += '\x04';
      win::in6_addr a = ParseIPv6Text(FAddrStr, ok);
      req.append(reinterpret_cast<const char*>(&a), 16);
    } else {
      if (dest.size() > 255) return ReportSocksError(20011, u"host name too long");
      req += '\x03';
      req += static_cast<char>(dest.size());
      req += dest;
    }
    PutPort(req, FSocksDestPort);
  }
  try {
    Send(req.data(), static_cast<int>(req.size()));
  } catch (rtl::Exception&) {
  }
}

void TCustomSocksWSocket::SendSocksAuthentication() {
  FSocksState = TSocksState::socksAuthenticate;
  TriggerSocksAuthState(TSocksAuthState::socksAuthStart);
  AnsiString user = AnsiFromUnicode(FSocksUsercode), pass = AnsiFromUnicode(FSocksPassword);
  if (user.size() > 255 || pass.size() > 255) return ReportSocksError(20015, u"user code or password too long");
  AnsiString msg(1, '\x01');
  msg += static_cast<char>(user.size());
  msg += user;
  msg += static_cast<char>(pass.size());
  msg += pass;
  try {
    Send(msg.data(), static_cast<int>(msg.size()));
  } catch (rtl::Exception&) {
  }
}

// ---- the proxy's replies ----------------------------------------------------------------------------------------

int TCustomSocksWSocket::ReceiveReply(int limit) {
  int room = std::min(limit, static_cast<int>(sizeof(FRcvBuf))) - FRcvCnt;
  if (room <= 0) return 0;
  int n = Receive(FRcvBuf + FRcvCnt, room);
  if (n > 0) FRcvCnt += n;
  return n;
}

TSocksReply ReadSocksReply(TSocksReplyStep Step, const std::uint8_t* Data, int Count) {
  TSocksReply r;
  auto fail = [&r](std::int32_t error, const String& text) {
    r.Complete = true;
    r.Error = error;
    r.ErrorText = text;
    return r;
  };
  switch (Step) {
    case TSocksReplyStep::srMethods:
      if (Count < 2) return r;
      if (Data[0] != 5) return fail(20002, u"socks version error");
      if (Data[1] != 0 && Data[1] != 2) return fail(20003, u"authentification method not acceptable");
      r.Method = Data[1];
      break;
    case TSocksReplyStep::srAuthentication:
      if (Count < 2) return r;
      if (Data[0] != 1) return fail(20015, u"socks authentication failed");
      if (Count > 2) return fail(20001, u"too much data availaible");
      if (Data[1] != 0) return fail(20015, u"socks authentication failed");
      break;
    case TSocksReplyStep::srConnect4:
      if (Count < 8) return r;
      if (Data[0] != 0) return fail(20002, u"socks version error");
      switch (Data[1]) {
        case 90: break;
        case 91: return fail(20016, u"request rejected or failed");
        case 92: return fail(20008, u"connection refused");
        case 93: return fail(20015, u"authentification failed");
        default: return fail(20012, u"unassigned error #" + rtl::IntToStr(Data[1]));
      }
      r.Length = 8;
      break;
    case TSocksReplyStep::srConnect5: {
      if (Count < 1) return r;
      if (Data[0] != 5) return fail(20002, u"socks version error");
      if (Count < 2) return r;
      if (Data[1] != 0) {
        static const char16_t* texts[] = {u"general SOCKS server failure", u"connection not allowed by ruleset",
                                          u"network unreachable",          u"host unreachable",
                                          u"connection refused",           u"time to live expired",
                                          u"command not supported",        u"address type not supported"};
        int code = Data[1];
        if (code >= 1 && code <= 8) return fail(20003 + code, texts[code - 1]);
        return fail(20012, u"unassigned error #" + rtl::IntToStr(code));
      }
      if (Count < 5) return r;
      int length = 0;
      switch (Data[3]) {
        case 1: length = 10; break;
        case 3: length = 7 + Data[4]; break;
        case 4: length = 22; break;
        default: return fail(20011, u"address type not supported");
      }
      if (Count < length) return r;
      if (Data[3] == 1)
        r.BoundAddr = rtl::IntToStrA(Data[4]) + "." + rtl::IntToStrA(Data[5]) + "." + rtl::IntToStrA(Data[6]) + "." +
                      rtl::IntToStrA(Data[7]);
      else if (Data[3] == 3)
        r.BoundAddr.assign(reinterpret_cast<const char*>(Data + 5), Data[4]);
      r.BoundPort = rtl::IntToStrA(Data[length - 2] * 256 + Data[length - 1]);
      r.Length = length;
      break;
    }
  }
  r.Complete = true;
  return r;
}

bool TCustomSocksWSocket::TriggerDataAvailable(std::uint16_t Error) {
  if (FSocksState == TSocksState::socksData) return TCustomHttpTunnelWSocket::TriggerDataAvailable(Error);
  if (Error != 0) {
    ReportSocksError(Error, u"data receive error");
    return false;
  }
  bool level4 = !FSocksLevel.empty() && FSocksLevel[0] == u'4';
  switch (FSocksState) {
    case TSocksState::socksNegociateMethods: {
      if (ReceiveReply(sizeof(FRcvBuf) - 1) < 0) return true;
      if (level4) {
        ReportSocksError(20001, u"TWSocket logic error");
        return false;
      }
      const TSocksReply r = ReadSocksReply(TSocksReplyStep::srMethods, FRcvBuf, FRcvCnt);
      if (!r.Complete) return true;
      FRcvCnt = 0;
      if (r.Error) {
        ReportSocksError(r.Error, r.ErrorText);
        return false;
      }
      if (r.Method == 0) {
        if (FSocksAuthNumber == 2) TriggerSocksAuthState(TSocksAuthState::socksAuthNotRequired);
        SendSocksConnectRequest();
      } else {
        SendSocksAuthentication();
      }
      return true;
    }
    case TSocksState::socksAuthenticate: {
      if (ReceiveReply(sizeof(FRcvBuf) - 1) < 0) return true;
      const TSocksReply r = ReadSocksReply(TSocksReplyStep::srAuthentication, FRcvBuf, FRcvCnt);
      if (!r.Complete) return true;
      if (r.Error) {
        ReportSocksError(r.Error, r.ErrorText);
        return false;
      }
      FRcvCnt = 0;
      TriggerSocksAuthState(TSocksAuthState::socksAuthSuccess);
      SendSocksConnectRequest();
      return true;
    }
    case TSocksState::socksConnect: {
      std::int32_t held = 0;  // application bytes behind a SOCKS 5 reply
      if (level4) {
        if (ReceiveReply(8) < 0) return true;
        const TSocksReply r = ReadSocksReply(TSocksReplyStep::srConnect4, FRcvBuf, FRcvCnt);
        if (!r.Complete) return true;
        FRcvCnt = 0;
        if (r.Error) {
          ReportSocksError(r.Error, r.ErrorText);
          return false;
        }
      } else {
        if (ReceiveReply(sizeof(FRcvBuf) - 1) < 0) return true;
        const TSocksReply r = ReadSocksReply(TSocksReplyStep::srConnect5, FRcvBuf, FRcvCnt);
        if (!r.Complete) return true;
        if (r.Error) {
          ReportSocksError(r.Error, r.ErrorText);
          return false;
        }
        if (FRcvBuf[3] != 4) FBoundAddr = r.BoundAddr;  // an IPv6 bound address is not given as text
        FBoundPort = r.BoundPort;
        held = FRcvCnt - r.Length;
        FSocksRcvdPtr = r.Length;
        FRcvCnt = 0;
      }
      FSocksState = TSocksState::socksData;
      win::SOCKET handle = FHSocket;
      NotifySessionConnected(0);
      if (FHSocket != handle) return true;  // the handler closed the connection
      FSocksRcvdCnt = held;
      return TriggerDataAvailable(0);
    }
    default: ReportSocksError(20013, u"internal error"); return false;
  }
}

void TCustomSocksWSocket::ReportSocksError(std::int32_t Error, const String& Msg) {
  TriggerSocksError(Error, Msg);
  FSocksState = TSocksState::socksData;
  NotifySessionConnected(static_cast<std::uint16_t>(Error));
  CloseSocketHandle(true, Error);
}

void TCustomSocksWSocket::TriggerSessionClosed(std::uint16_t Error) {
  if (FSocksState == TSocksState::socksAuthenticate) TriggerSocksAuthState(TSocksAuthState::socksAuthFailure);
  if (FSocksState != TSocksState::socksData) ReportSocksError(20004, SocketErrorText(20004));
  TCustomHttpTunnelWSocket::TriggerSessionClosed(Error);
}

}  // namespace tmx
