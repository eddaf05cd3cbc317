// The socket exception and error texts, address texts, port and protocol names, and the socket's name lookups.
#include <algorithm>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

#include "ftp/TamrelixWSocket.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"

namespace tmx {

ESocketException::ESocketException(const String& AMessage, int AErrorCode, const String& AErrorMessage,
                                   const String& AFriendlyMsg, const String& AFunc, const String& AIP,
                                   const String& APort, const String& AProto)
    : rtl::Exception(AMessage),
      FErrorMessage(AErrorMessage.empty() && AErrorCode > 0 ? WinsockErrorText(AErrorCode) : AErrorMessage),
      FIPStr(AIP),
      FPortStr(APort),
      FProtoStr(AProto),
      FErrorCode(AErrorCode),
      FFriendlyMsg(AFriendlyMsg.empty() ? AMessage : AFriendlyMsg),
      FFunc(AFunc) {}

// ---- error texts ------------------------------------------------------------------------------------------------

namespace {
String WithCode(const String& text, int code) { return text + u" (#" + rtl::IntToStr(code) + u")"; }
}  // namespace

String WinsockErrorText(int code) { return WinsockErrorTextOr(code, u"Not a Winsocket error"); }
String WinsockErrorTextWithCode(int code) { return WithCode(WinsockErrorText(code), code); }

String SocksErrorText(int code) {
  static const char16_t* const texts[] = {u"No Error",
                                          u"Protocol Error",
                                          u"Version Error",
                                          u"Authentication Method Error",
                                          u"General Failure",
                                          u"Connection Not Allowed",
                                          u"Network Unreachable",
                                          u"Host Unreachable",
                                          u"Connection Refused",
                                          u"TTL Expired",
                                          u"Unknown Command",
                                          u"Unknown Address Type",
                                          u"Unassigned Error",
                                          u"Internal Error",
                                          u"Data Receive Error",
                                          u"Authentication Failed",
                                          u"Rejected Or Failed",
                                          u"Host Resolution Failed"};
  return code >= 20000 && code <= 20017 ? String(texts[code - 20000]) : String(u"Not a SOCKS error");
}

String HttpStatusText(int code) {
  static const std::map<int, const char16_t*> texts = {{100, u"Continue"},
                                                       {101, u"Switching Protocols"},
                                                       {102, u"Processing"},
                                                       {200, u"OK"},
                                                       {201, u"Created"},
                                                       {202, u"Accepted"},
                                                       {203, u"Non-Authoritative Information"},
                                                       {204, u"No Content"},
                                                       {205, u"Reset Content"},
                                                       {206, u"Partial Content"},
                                                       {207, u"Multi-Status (WebDAV)"},
                                                       {300, u"Multiple Choices"},
                                                       {301, u"Moved Permanently"},
                                                       {302, u"Found"},
                                                       {303, u"See Other"},
                                                       {304, u"Not Modified"},
                                                       {305, u"Use Proxy"},
                                                       {306, u"Switch Proxy"},
                                                       {307, u"Temporary Redirect"},
                                                       {400, u"Bad Request"},
                                                       {401, u"Unauthorized"},
                                                       {402, u"Payment Required"},
                                                       {403, u"Forbidden"},
                                                       {404, u"Not Found"},
                                                       {405, u"Method Not Allowed"},
                                                       {406, u"Not Acceptable"},
                                                       {407, u"Proxy Authentication Required"},
                                                       {408, u"Request Timeout"},
                                                       {409, u"Conflict"},
                                                       {410, u"Gone"},
                                                       {411, u"Length Required"},
                                                       {412, u"Precondition Failed"},
                                                       {413, u"Request Entity Too Large"},
                                                       {414, u"Request-URI Too Long"},
                                                       {415, u"Unsupported Media Type"},
                                                       {416, u"Requested Range Not Satisfiable"},
                                                       {417, u"Expectation Failed"},
                                                       {418, u"I'm a teapot"},
                                                       {422, u"Unprocessable Entity (WebDAV)"},
                                                       {423, u"Locked (WebDAV)"},
                                                       {424, u"Failed Dependency (WebDAV)"},
                                                       {425, u"Unordered Collection"},
                                                       {426, u"Upgrade Required"},
                                                       {444, u"No Response"},
                                                       {449, u"Retry With"},
                                                       {450, u"Blocked by Windows Parental Controls"},
                                                       {499, u"Client Closed Request"},
                                                       {500, u"Internal Server Error"},
                                                       {501, u"Not Implemented"},
                                                       {502, u"Bad Gateway"},
                                                       {503, u"Service Unavailable"},
                                                       {504, u"Gateway Timeout"},
                                                       {505, u"HTTP Version Not Supported"},
                                                       {506, u"Variant Also Negotiates"},
                                                       {507, u"Insufficient Storage (WebDAV)"},
                                                       {509, u"Bandwidth Limit Exceeded"},
                                                       {510, u"Not Extended"}};
  if (code < 100 || code >= 600) return u"Not a HTTP status code";
  auto it = texts.find(code);
  return it != texts.end() ? String(it->second) : u"HTTP status code " + rtl::IntToStr(code);
}

String HttpTunnelErrorText(int code) {
  switch (code) {
    case 21000: return u"Protocol Error";
    case 21001: return u"General Failure";
    case 21002: return u"Proxy server must support HTTP/1.1";
    case 21200: return u"No Error";
    default: return code >= 21100 && code <= 21599 ? HttpStatusText(code - 21000) : String(u"Not a HTTP tunnel error");
  }
}

String ProxyErrorText(int code) {
  if (code >= 21000 && code <= 21599) return u"HTTP Proxy - " + HttpTunnelErrorText(code);
  if (code >= 20000 && code <= 20017) return u"SOCKS - " + SocksErrorText(code);
  return u"Not a proxy error";
}

String SocketErrorText(int code) {
  if ((code >= 20000 && code <= 20017) || (code >= 21000 && code <= 21599)) return ProxyErrorText(code);
  return u"Winsock - " + WinsockErrorText(code);
}
String SocketErrorTextWithCode(int code) { return WithCode(SocketErrorText(code), code); }

// ---- address texts --------------------------------------------------------------------------------------------

bool IsAsciiDigit(Char ch) { return ch >= u'0' && ch <= u'9'; }

bool IsIPv4TextA(const AnsiString& text) {
  std::size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && text[i] == '.') return false;
  int dots = 0, part = 0;
  bool digitSeen = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      part = part * 10 + (c - '0');
      if (part > 255) return false;
      digitSeen = true;
    } else if (c == '.') {
      if (++dots > 3 || !digitSeen || i + 1 >= n || text[i + 1] < '0' || text[i + 1] > '9') return false;
      part = 0;
      digitSeen = false;
    } else if (c == ' ') {
      // Deliberate: trailing blanks end the address, but only blanks may follow them: "1.2.3.4 x" is a text with more
      // in it, and taking its first word as the address would connect somewhere the text does not name.
      for (; i < n; ++i)
        if (text[i] != ' ') return false;
      break;
    } else {
      return false;
    }
  }
  return dots == 3 && digitSeen && part <= 255;
}

bool IsIPv4Text(const String& text) {
  int dots = 0, part = 0;
  bool digitSeen = false;
  for (Char c : text) {
    if (IsAsciiDigit(c)) {
      part = part * 10 + (c - u'0');
      if (part > 255) return false;
      digitSeen = true;
    } else if (c == u'.') {
      if (!digitSeen || ++dots > 3) return false;
      part = 0;
      digitSeen = false;
    } else {
      return false;
    }
  }
  return dots == 3;
}

std::uint32_t ParseIPv4Text(const String& text, bool& success) {
  success = false;
  if (text.size() <= 5) return 0xFFFFFFFF;
  std::uint8_t bytes[4];
  int idx = 0, part = -1;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    Char c = i < text.size() ? text[i] : u'.';
    if (IsAsciiDigit(c)) {
      part = (part < 0 ? 0 : part) * 10 + (c - u'0');
      if (part > 255) return 0xFFFFFFFF;
    } else if (c == u'.') {
      if (part < 0 || idx > 3) return 0xFFFFFFFF;
      bytes[idx++] = static_cast<std::uint8_t>(part);
      part = -1;
    } else {
      return 0xFFFFFFFF;
    }
  }
  if (idx != 4) return 0xFFFFFFFF;
  success = true;
  std::uint32_t addr;
  std::memcpy(&addr, bytes, 4);
  return addr;
}

String IPv4ToText(std::uint32_t addr) {
  std::uint8_t b[4];
  std::memcpy(b, &addr, 4);
  return rtl::IntToStr(b[0]) + u"." + rtl::IntToStr(b[1]) + u"." + rtl::IntToStr(b[2]) + u"." + rtl::IntToStr(b[3]);
}

namespace {
// Hexadecimal groups separated by single colons; false for an empty group, a fifth digit or another character.
bool ParseGroups(const String& text, std::vector<std::uint16_t>& out) {
  if (text.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(u':', start);
    String g = text.substr(start, end == String::npos ? String::npos : end - start);
    if (g.empty() || g.size() > 4) return false;
    std::uint16_t v = 0;
    for (Char c : g) {
      if (!IsHexDigitW(c)) return false;
      v = static_cast<std::uint16_t>(v * 16 + HexDigitValueW(c));
    }
    out.push_back(v);
    if (end == String::npos) return true;
    start = end + 1;
  }
}
}  // namespace

win::in6_addr ParseIPv6TextWithScope(const String& text, bool& success, std::uint32_t& scopeId) {
  win::in6_addr out;
  success = false;
  scopeId = 0;
  if (text.empty() || text.size() > 39 || std::count(text.begin(), text.end(), u':') > 7) return out;
  std::size_t dbl = text.find(u"::");
  if (dbl == String::npos && (text.front() == u':' || text.back() == u':')) return out;
  String addr = text;
  std::uint64_t scope = 0;
  if (std::size_t pct = text.find(u'%'); pct != String::npos) {
    addr = text.substr(0, pct);
    for (std::size_t i = pct + 1; i < text.size(); ++i) {
      if (!IsAsciiDigit(text[i])) return out;  // a second "%", a colon or a letter
      scope = scope * 10 + (text[i] - u'0');
      if (scope > 0xFFFFFFFFu) return out;
    }
  }
  std::vector<std::uint16_t> head, tail;
  std::uint16_t groups[8] = {};
  // Deliberate: only one "::" may stand for the zero groups: a second one, or an empty group, leaves open which groups
  // are meant ("1::2::3"), and reading it as some one address would connect to a host the text does not name.
  if (dbl != String::npos && dbl < addr.size()) {
    if (!ParseGroups(addr.substr(0, dbl), head) || !ParseGroups(addr.substr(dbl + 2), tail)) return out;
    if (head.size() + tail.size() > 7) return out;
    std::copy(head.begin(), head.end(), groups);
    std::copy(tail.begin(), tail.end(), groups + 8 - tail.size());
  } else {
    // Without "::" three groups are enough; the groups not given are 0.
    if (!ParseGroups(addr, head) || head.size() < 3 || head.size() > 8) return out;
    std::copy(head.begin(), head.end(), groups);
  }
  for (int g = 0; g < 8; ++g) {
    out.s6_addr[2 * g] = static_cast<win::u_char>(groups[g] >> 8);
    out.s6_addr[2 * g + 1] = static_cast<win::u_char>(groups[g]);
  }
  scopeId = static_cast<std::uint32_t>(scope);
  success = true;
  return out;
}

win::in6_addr ParseIPv6Text(const String& text, bool& success) {
  std::uint32_t scope;
  return ParseIPv6TextWithScope(text, success, scope);
}

String IPv6ToText(const win::in6_addr& addr) {
  int g[8];
  for (int i = 0; i < 8; ++i) g[i] = addr.s6_addr[2 * i] << 8 | addr.s6_addr[2 * i + 1];
  int bestAt = -1, bestLen = 0;
  for (int i = 0; i < 8;) {
    if (g[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && g[j] == 0) ++j;
    if (j - i > bestLen) {
      bestAt = i;
      bestLen = j - i;
    }
    i = j;
  }
  String out;
  for (int i = 0; i < 8; ++i) {
    if (i == bestAt) {
      out += u"::";
      i += bestLen - 1;
      continue;
    }
    if (!out.empty() && out.back() != u':') out += u':';
    out += rtl::LowerCase(rtl::IntToHex(g[i], 1));
  }
  return out;
}

String IPv6ToTextWithScope(const win::sockaddr_in6& addr) {
  if (addr.sin6_family == 0) return {};
  String s = IPv6ToText(addr.sin6_addr);
  if (addr.sin6_scope_id != 0) s += u"%" + rtl::IntToStr(static_cast<std::int64_t>(addr.sin6_scope_id));
  return s;
}

TSocketFamily DetectAddressFamily(const String& text, bool& success) {
  success = true;
  if (IsIPv4Text(text)) return TSocketFamily::sfIPv4;
  std::uint32_t scope;
  ParseIPv6TextWithScope(text, success, scope);
  return success ? TSocketFamily::sfIPv6 : TSocketFamily::sfAny;
}

std::uint32_t ResolveHostIPv4(const AnsiString& text) {
  String t = UnicodeFromAnsi(text);
  if (text.empty()) throw ESocketException(u"Winsock Resolve Host: '" + t + u"' Invalid Hostname.");
  if (IsIPv4TextA(text)) {
    auto addr = static_cast<std::uint32_t>(WinsockInetAddr(text.c_str()));
    // Deliberate: the test above lets blanks stand around the address, so the broadcast address, whose value is the
    // same as "no address", is recognised without them too rather than refused as invalid.
    if (addr == win::INADDR_NONE && TrimA(text) != "255.255.255.255")
      throw ESocketException(u"Winsock Resolve Host: '" + t + u"' Invalid IP address.");
    return addr;
  }
  win::hostent* he = WinsockGetHostByName(text.c_str());
  if (!he || !he->h_addr_list || !he->h_addr_list[0])
    throw ESocketException(u"Winsock Resolve Host: Cannot convert host address '" + t + u"' - " +
                           WinsockErrorTextWithCode(WinsockWSAGetLastError()));
  std::uint32_t addr;
  std::memcpy(&addr, he->h_addr_list[0], 4);
  return addr;
}

void ResolveRemoteAddr(const String& text, win::sockaddr_in6& sin, TSocketFamily family, int protocol) {
  if (family == TSocketFamily::sfIPv4) {
    auto* in = reinterpret_cast<win::sockaddr_in*>(&sin);
    in->sin_family = win::AF_INET;
    in->sin_addr.s_addr = ResolveHostIPv4(AnsiFromUnicode(text));
  } else {
    ResolveHostToSockAddr(text, sin, family, protocol);
  }
}

void ResolveHostToSockAddr(const String& text, win::sockaddr_in6& addr, TSocketFamily family, int protocol) {
  if (text.empty()) throw ESocketException(u"WSocket Resolve Host: Invalid Hostname");
  if (family != TSocketFamily::sfIPv6 && IsIPv4Text(text)) {
    bool ok;
    std::uint32_t a = ParseIPv4Text(text, ok);
    if (!ok && text != u"255.255.255.255")
      throw ESocketException(u"Winsock Resolve Host: '" + text + u"' Invalid IP address.");
    auto* in = reinterpret_cast<win::sockaddr_in*>(&addr);
    in->sin_family = win::AF_INET;
    in->sin_addr.s_addr = ok ? a : 0xFFFFFFFF;
    return;
  }
  win::ADDRINFOW hints;
  hints.ai_family = family == TSocketFamily::sfIPv4   ? win::AF_INET
                    : family == TSocketFamily::sfIPv6 ? win::AF_INET6
                                                      : 0;
  hints.ai_protocol = protocol;  // Deliberate: one entry per address instead of one per socket type; the same addresses
  win::ADDRINFOW* res = nullptr;
  int rc = WinsockGetAddrInfoW(text.c_str(), static_cast<const win::WCHAR*>(nullptr), &hints, &res);
  if (rc != 0)
    throw ESocketException(u"Winsock Resolve Host: Cannot convert host address '" + text + u"' - " +
                           WinsockErrorTextWithCode(rc));
  rtl::ScopeExit guard([res] { WinsockFreeAddrInfoW(res); });
  bool wants4 = family == TSocketFamily::sfIPv4 || family == TSocketFamily::sfAnyIPv4 || family == TSocketFamily::sfAny;
  bool wants6 = family == TSocketFamily::sfIPv6 || family == TSocketFamily::sfAnyIPv6 || family == TSocketFamily::sfAny;
  win::ADDRINFOW *taken = nullptr, *other = nullptr;
  for (auto* a = res; a && !taken; a = a->ai_next) {
    bool v4 = a->ai_family == win::AF_INET, v6 = a->ai_family == win::AF_INET6;
    if ((v4 && wants4) || (v6 && wants6))
      taken = a;
    else if ((v4 || v6) && !other)
      other = a;
  }
  if (!taken && (family == TSocketFamily::sfAnyIPv4 || family == TSocketFamily::sfAnyIPv6)) taken = other;
  if (!taken) throw ESocketException(u"Winsock Resolve Host: Cannot convert host address '" + text + u"'");
  win::u_short port = addr.sin6_port;
  static_assert(std::is_trivially_copyable_v<win::sockaddr_in6>);  // the resolver's address is copied in as bytes
  std::memcpy(static_cast<void*>(&addr), taken->ai_addr, std::min<std::size_t>(taken->ai_addrlen, sizeof(addr)));
  addr.sin6_port = port;
}

int ResolvePort(const AnsiString& port, const AnsiString& proto) {
  if (port.empty()) throw ESocketException(u"Winsock Resolve Port: Invalid Port.");
  if (proto.empty()) throw ESocketException(u"Winsock Resolve Port: Invalid Proto.");
  if (port[0] >= '0' && port[0] <= '9') return ParseDecimalAnsi(port.c_str());
  win::servent* se = WinsockGetServByName(port.c_str(), proto.c_str());
  if (!se)
    throw ESocketException(u"Winsock Resolve Port: Cannot convert port '" + UnicodeFromAnsi(port) + u"' - " +
                           WinsockErrorTextWithCode(WinsockWSAGetLastError()));
  return WinsockNtohs(static_cast<win::u_short>(se->s_port));
}

int ResolveProto(const AnsiString& proto) {
  if (proto.empty()) throw ESocketException(u"Winsock Resolve Proto: Invalid Protocol.");
  if (proto[0] >= '0' && proto[0] <= '9') return ParseDecimalAnsi(proto.c_str());
  AnsiString p = LowerCaseA(TrimA(proto));
  if (p == "tcp") return 6;
  if (p == "udp") return 17;
  if (p == "raw") return 255;
  win::protoent* pe = WinsockGetProtoByName(p.c_str());
  if (!pe)
    throw ESocketException(u"Winsock Resolve Proto: Cannot convert protocol '" + UnicodeFromAnsi(proto) + u"' - " +
                           WinsockErrorTextWithCode(WinsockWSAGetLastError()));
  return pe->p_proto;
}

String LocalHostName() {
  AnsiString name;
  if (SocketGetHostName(name) != 0) throw ESocketException(u"Winsock Get Host Name failed");
  return UnicodeFromAnsi(name);
}

void AddHostAddresses(const win::hostent& he, rtl::TStringList& list) {
  for (char** p = he.h_addr_list; p && *p; ++p) {
    std::uint32_t a;
    std::memcpy(&a, *p, 4);
    list.Add(IPv4ToText(a));
  }
}

void AddHostAliases(const win::hostent& he, rtl::TStringList& list) {
  for (char** p = he.h_aliases; p && *p; ++p) list.Add(UnicodeFromAnsi(*p));
}

// ---- the socket's lookups ---------------------------------------------------------------------------------------

bool TCustomWSocket::UsesLookupService() const {
  return FSocketFamily != TSocketFamily::sfIPv4 || FComponentOptions.Contains(TWSocketOption::wsoTmxDnsLookup);
}

void TCustomWSocket::DnsLookup(const String& AHostName) { DnsLookup(AHostName, win::IPPROTO_TCP); }
void TCustomWSocket::ReverseDnsLookup(const String& HostAddr) { ReverseDnsLookup(HostAddr, win::IPPROTO_TCP); }
void TCustomWSocket::ReverseDnsLookupSync(const String& HostAddr) { ReverseDnsLookupSync(HostAddr, win::IPPROTO_TCP); }
void TCustomWSocket::CancelDnsLookup() { CancelPendingDnsLookup(false); }

namespace {
// Raises the invalid-host error; the lookup is then done with WSAEINVAL, also when the raise throws.
void RaiseInvalidHost(TCustomWSocket* s, const String& text) {
  rtl::ScopeExit done([s] { s->TriggerDnsLookupDone(win::WSAEINVAL); });
  s->RaiseMessageException(text);
}
}  // namespace

// Drops the lookup in progress and its results; false, with the lookup done with WSAEINVAL and the error raised,
// when there is no host to look up.
bool TCustomWSocket::StartLookup(const String& host, const char16_t* invalidText) {
  if (host.empty()) {
    RaiseInvalidHost(this, invalidText);
    return false;
  }
  if (FDnsLookupHandle) {
    if (UsesLookupService())
      TmxCancelAsyncLookup(FDnsLookupHandle);
    else
      WinsockWSACancelAsyncRequest(reinterpret_cast<win::HANDLE>(FDnsLookupHandle));
  }
  FDnsLookupHandle = 0;
  FInternalDnsActive = false;
  FDnsResult.clear();
  FDnsResultList->Clear();
  return true;
}

void TCustomWSocket::DnsLookup(const String& AHostName, int AProtocol) {
  if (!StartLookup(AHostName, u"DNS lookup: invalid host name.")) return;
  AnsiString name8 = AnsiFromUnicode(AHostName);
  if (FSocketFamily != TSocketFamily::sfIPv6 && IsIPv4TextA(name8)) {
    auto addr = static_cast<std::uint32_t>(WinsockInetAddr(name8.c_str()));
    if (addr != win::INADDR_NONE) {
      win::in_addr ia;
      ia.s_addr = addr;
      FDnsResult = UnicodeFromAnsi(SocketInetNtoa(ia));
      FDnsResultList->Add(FDnsResult);
      TriggerDnsLookupDone(0);
      return;
    }
  }
  if (FSocketFamily != TSocketFamily::sfIPv4) {
    bool ok;
    std::uint32_t scope;
    win::in6_addr a6 = ParseIPv6TextWithScope(TrimUnicode(AHostName), ok, scope);
    if (ok && scope == 0) {
      FDnsResult = IPv6ToText(a6);
      FDnsResultList->Add(FDnsResult);
      TriggerDnsLookupDone(0);
      return;
    }
  }
  if (!FHandle) {
    RaiseMessageException(u"DnsLookup: Window not assigned");
    return;
  }
  FDnsLookupCheckMsg = false;
  if (UsesLookupService())
    FDnsLookupHandle =
        TmxAsyncLookupByName(FHandle, FMsg_WM_ASYNCGETHOSTBYNAME, AProtocol, TrimUnicode(AHostName), FSocketFamily);
  else
    FDnsLookupHandle = reinterpret_cast<std::uintptr_t>(WinsockWSAAsyncGetHostByName(
        FHandle, FMsg_WM_ASYNCGETHOSTBYNAME, name8.c_str(), FDnsLookupBuffer, win::MAXGETHOSTSTRUCT));
  if (FDnsLookupHandle == 0) {
    int err = WinsockWSAGetLastError();
    RaiseSocketException(AHostName + u": can't start DNS lookup - " + WinsockErrorTextWithCode(err), err, {}, {}, {},
                         {}, {}, {});
    return;
  }
  if (FDnsLookupCheckMsg) {
    FDnsLookupCheckMsg = false;
    WMAsyncGetHostByName(FDnsLookupTempMsg);
  }
}

void TCustomWSocket::WMAsyncGetHostByName(TMessage& MsgRec) {
  if (FDnsLookupHandle == 0) {
    FDnsLookupTempMsg = MsgRec;
    FDnsLookupCheckMsg = true;
    return;
  }
  if (MsgRec.WParam != FDnsLookupHandle) return;
  FDnsLookupHandle = 0;
  auto error = win::WSAGETASYNCERROR(MsgRec.LParam);
  if (error == 0) {
    if (UsesLookupService()) {
      auto* req = reinterpret_cast<TTmxAsyncDnsLookupRequest*>(MsgRec.WParam);
      if (req->ResultList()) FDnsResultList->Assign(req->ResultList());
    } else {
      FDnsResultList->Clear();
      AddHostAddresses(*reinterpret_cast<win::hostent*>(FDnsLookupBuffer), *FDnsResultList);
    }
    if (FDnsResultList->Count() > 0) FDnsResult = FDnsResultList->Strings(0);
  }
  TriggerDnsLookupDone(error);
}

void TCustomWSocket::ReverseDnsLookup(const String& HostAddr, int AProtocol) {
  if (!StartLookup(HostAddr, u"Reverse DNS Lookup: Invalid host name.")) return;
  std::uint32_t addr = 0;
  if (!UsesLookupService()) addr = static_cast<std::uint32_t>(WinsockInetAddr(AnsiFromUnicode(HostAddr).c_str()));
  if (!FHandle) {
    RaiseMessageException(u"Reverse DNS Lookup: Window not assigned");
    return;
  }
  if (UsesLookupService())
    FDnsLookupHandle =
        TmxAsyncLookupByAddr(FHandle, FMsg_WM_ASYNCGETHOSTBYADDR, AProtocol, TrimUnicode(HostAddr), FSocketFamily);
  else
    FDnsLookupHandle = reinterpret_cast<std::uintptr_t>(
        WinsockWSAAsyncGetHostByAddr(FHandle, FMsg_WM_ASYNCGETHOSTBYADDR, reinterpret_cast<const char*>(&addr), 4,
                                     win::AF_INET, FDnsLookupBuffer, win::MAXGETHOSTSTRUCT));
  if (FDnsLookupHandle == 0)
    RaiseMessageException(HostAddr + u": can't start reverse DNS lookup - " +
                          WinsockErrorTextWithCode(WinsockWSAGetLastError()));
}

void TCustomWSocket::WMAsyncGetHostByAddr(TMessage& MsgRec) {
  if (FDnsLookupHandle == 0 || MsgRec.WParam != FDnsLookupHandle) return;
  FDnsLookupHandle = 0;
  auto error = win::WSAGETASYNCERROR(MsgRec.LParam);
  if (error == 0) {
    FDnsResultList->Clear();
    if (UsesLookupService()) {
      auto* req = reinterpret_cast<TTmxAsyncDnsLookupRequest*>(MsgRec.WParam);
      if (req->ResultList()) FDnsResultList->Assign(req->ResultList());
    } else {
      auto* he = reinterpret_cast<win::hostent*>(FDnsLookupBuffer);
      FDnsResultList->Add(UnicodeFromAnsi(he->h_name ? he->h_name : ""));
      AddHostAliases(*he, *FDnsResultList);
    }
    if (FDnsResultList->Count() > 0) FDnsResult = FDnsResultList->Strings(0);
  }
  TriggerDnsLookupDone(error);
}

void TCustomWSocket::ReverseDnsLookupSync(const String& HostAddr, int AProtocol) {
  if (HostAddr.empty() || HostAddr.size() > 256) {
    RaiseInvalidHost(this, u"Reverse DNS Lookup: Invalid host name.");
    return;
  }
  // Deliberate: the pending lookup is cancelled without an error raised, but its owner still hears that it ended
  // (OnDnsLookupDone with 10004): one waiting for it would otherwise wait for ever.
  CancelPendingDnsLookup(true);
  FDnsResult.clear();
  if (FSocketFamily == TSocketFamily::sfIPv4) {
    FDnsResultList->Clear();
    auto addr = static_cast<std::uint32_t>(WinsockInetAddr(AnsiFromUnicode(HostAddr.substr(0, 256)).c_str()));
    win::hostent* he = WinsockGetHostByAddr(reinterpret_cast<const char*>(&addr), 4, win::AF_INET);
    if (!he) {
      TriggerDnsLookupDone(static_cast<std::uint16_t>(WinsockWSAGetLastError()));
      return;
    }
    FDnsResult = UnicodeFromAnsi(he->h_name);
    FDnsResultList->Add(FDnsResult);
    AddHostAliases(*he, *FDnsResultList);
    TriggerDnsLookupDone(0);
    return;
  }
  int err = TmxResolve(HostAddr, true, FSocketFamily, AProtocol, *FDnsResultList);
  if (err) {
    TriggerDnsLookupDone(static_cast<std::uint16_t>(err));
    return;
  }
  if (FDnsResultList->Count() > 0) FDnsResult = FDnsResultList->Strings(0);
  TriggerDnsLookupDone(0);
}

void TCustomWSocket::CancelPendingDnsLookup(bool Quiet) {
  if (FDnsLookupHandle == 0) return;
  FInternalDnsActive = false;
  int rc = UsesLookupService() ? TmxCancelAsyncLookup(FDnsLookupHandle)
                               : WinsockWSACancelAsyncRequest(reinterpret_cast<win::HANDLE>(FDnsLookupHandle));
  if (rc == 0 || Quiet) {
    FDnsLookupHandle = 0;
    if (!(ComponentState() & rtl::csDestroying)) {
      TriggerDnsLookupDone(win::WSAEINTR);
      if (FState == TSocketState::wsDnsLookup) ChangeState(TSocketState::wsClosed);
    }
    return;
  }
  FDnsLookupHandle = 0;
  ReportSocketError(u"WSACancelAsyncRequest");
}

void TCustomWSocket::TriggerDnsLookupDone(std::uint16_t Error) {
  if (FInternalDnsActive) {
    FInternalDnsActive = false;
    if (Error) {
      TriggerSessionConnected(Error);
      return;
    }
    try {
      ResolveRemoteAddr(FDnsResult, Fsin, FSocketFamily, FProto);
      FAddrResolved = true;
      const ErrorEventMute mute(OnError);
      Connect();
    } catch (rtl::Exception& E) {
      ProcessBgException(E);
    }
    return;
  }
  if (OnDnsLookupDone) OnDnsLookupDone(this, Error);
}

}  // namespace tmx
