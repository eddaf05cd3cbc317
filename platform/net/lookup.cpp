// Names and numbers of the socket stand-in: byte order, dotted addresses, the blocking lookups with their
// per-thread records, getaddrinfo in both character forms, lookups by message on worker threads, and the entry
// points registered in the window manager's module table.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_internal.h"
#include "platform/net/sys.h"
#include "platform/net/winsock.h"
#include "platform/rtl/strings.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"

namespace win {
namespace {

using net::Fail;

// Packs a host entry the platform's way: the record first, then the pointer arrays, addresses and names, all
// pointing into buf. Returns the size needed; writes only when it fits.
int PackHostent(const netsys::HostInfo& hi, char* buf, int buflen) {
  std::size_t ptr = sizeof(char*);
  std::size_t need = sizeof(hostent) + (hi.aliases.size() + 1) * ptr + (hi.addrs.size() + 1) * ptr;
  std::size_t addrAt = need;
  need += hi.addrs.size() * hi.length;
  std::size_t textAt = need;
  need += hi.name.size() + 1;
  for (auto& a : hi.aliases) need += a.size() + 1;
  if (!buf || need > static_cast<std::size_t>(buflen)) return static_cast<int>(need);
  std::memset(buf, 0, need);
  auto putPtr = [&](std::size_t at, char* value) { std::memcpy(buf + at, &value, ptr); };
  auto putText = [&](const std::string& s) {
    char* p = buf + textAt;
    std::memcpy(p, s.c_str(), s.size() + 1);
    textAt += s.size() + 1;
    return p;
  };
  hostent h;
  h.h_addrtype = static_cast<short>(hi.type);
  h.h_length = static_cast<short>(hi.length);
  std::size_t aliasAt = sizeof(hostent), listAt = aliasAt + (hi.aliases.size() + 1) * ptr;
  h.h_aliases = reinterpret_cast<char**>(buf + aliasAt);
  h.h_addr_list = reinterpret_cast<char**>(buf + listAt);
  h.h_name = putText(hi.name);
  for (std::size_t i = 0; i < hi.aliases.size(); ++i) putPtr(aliasAt + i * ptr, putText(hi.aliases[i]));
  for (std::size_t i = 0; i < hi.addrs.size(); ++i) {
    std::memcpy(buf + addrAt + i * hi.length, hi.addrs[i].data(), hi.length);
    putPtr(listAt + i * ptr, buf + addrAt + i * hi.length);
  }
  std::memcpy(buf, &h, sizeof(h));
  return static_cast<int>(need);
}

hostent* HostentOfThisThread(const netsys::HostInfo& hi) {
  thread_local std::vector<char> area;
  int need = PackHostent(hi, nullptr, 0);
  area.assign(need, 0);
  PackHostent(hi, area.data(), need);
  return reinterpret_cast<hostent*>(area.data());
}

// A name with its aliases in per-thread storage, as servent and protoent want them.
struct NamedArea {
  netsys::NamedEntry entry;
  std::vector<char*> aliases;
  void Fill(netsys::NamedEntry e) {
    entry = std::move(e);
    aliases.clear();
    for (auto& a : entry.aliases) aliases.push_back(a.data());
    aliases.push_back(nullptr);
  }
};

std::string Utf8(const WCHAR* s) { return s ? rtl::StringToUtf8(s) : std::string(); }

// ---- lookups by message --------------------------------------------------------------------------------------

struct Request {
  HANDLE handle = nullptr;
  HWND hwnd = nullptr;
  UINT msg = 0;
  char* buf = nullptr;
  int buflen = 0;
  std::mutex mu;
  bool cancelled = false, done = false;
};

struct Requests {
  std::mutex mu;
  std::map<HANDLE, std::shared_ptr<Request>> pending;
  std::set<HANDLE> finished;
  std::uintptr_t next = 0x10000;
};
Requests& R() {
  static Requests* r = new Requests;  // workers may outlive static destruction
  return *r;
}

HANDLE StartLookup(HWND hwnd, UINT msg, char* buf, int buflen, std::function<int(netsys::HostInfo&)> resolve) {
  if (!net::CheckStarted()) return nullptr;
  if (!hwnd || !IsWindow(hwnd) || !buf || buflen < 0) {
    Fail(WSAEINVAL);
    return nullptr;
  }
  auto r = std::make_shared<Request>();
  r->hwnd = hwnd;
  r->msg = msg;
  r->buf = buf;
  r->buflen = buflen;
  {
    auto& rs = R();
    std::lock_guard lk(rs.mu);
    r->handle = reinterpret_cast<HANDLE>(rs.next++);
    rs.pending[r->handle] = r;
  }
  ++net::InFlight();
  std::thread([r, resolve = std::move(resolve)] {
    netsys::HostInfo hi;
    int err = resolve(hi);
    int need = 0;
    {
      std::lock_guard lk(r->mu);
      if (r->cancelled) return;  // the canceller released the clock
      if (err == 0) {
        need = PackHostent(hi, r->buf, r->buflen);
        if (need > r->buflen) err = WSAENOBUFS;
      }
      r->done = true;
    }
    {
      auto& rs = R();
      std::lock_guard lk(rs.mu);
      rs.pending.erase(r->handle);
      rs.finished.insert(r->handle);
    }
    PostMessageW(r->hwnd, r->msg, reinterpret_cast<WPARAM>(r->handle),
                 MAKELPARAM(static_cast<WORD>(std::min(need, 0xFFFF)), static_cast<WORD>(err)));
    --net::InFlight();
  }).detach();
  return r->handle;
}

}  // namespace

// ---- byte order and dotted addresses ----------------------------------------------------------------------------

u_short htons(u_short v) { return static_cast<u_short>((v >> 8) | (v << 8)); }
u_short ntohs(u_short v) { return htons(v); }
u_long htonl(u_long v) { return __builtin_bswap32(v); }
u_long ntohl(u_long v) { return htonl(v); }

unsigned long inet_addr(const char* cp) {
  if (!cp) return INADDR_NONE;
  return netsys::InetAddr(cp);
}

char* inet_ntoa(in_addr in) {
  thread_local char buf[16];
  std::string s = netsys::InetNtoa(in.s_addr);
  std::memcpy(buf, s.c_str(), std::min<std::size_t>(s.size() + 1, sizeof(buf)));
  return buf;
}

// ---- blocking lookups ---------------------------------------------------------------------------------------------

hostent* gethostbyname(const char* name) {
  if (!net::CheckStarted()) return nullptr;
  netsys::HostInfo hi;
  int err = netsys::HostByName(name ? name : "", hi);
  if (err) return Fail(err), nullptr;
  return HostentOfThisThread(hi);
}

hostent* gethostbyaddr(const char* addr, int len, int type) {
  if (!net::CheckStarted()) return nullptr;
  if (!addr) return Fail(WSAEFAULT), nullptr;
  netsys::HostInfo hi;
  int err = netsys::HostByAddr(addr, len, type, hi);
  if (err) return Fail(err), nullptr;
  return HostentOfThisThread(hi);
}

servent* getservbyname(const char* name, const char* proto) {
  if (!net::CheckStarted()) return nullptr;
  thread_local NamedArea area;
  thread_local servent se;
  netsys::NamedEntry e;
  if (!name || netsys::ServiceByName(name, proto, e) != 0) return Fail(WSANO_DATA), nullptr;
  area.Fill(std::move(e));
  se.s_name = area.entry.name.data();
  se.s_proto = area.entry.proto.data();
  se.s_aliases = area.aliases.data();
  se.s_port = static_cast<short>(area.entry.number);
  return &se;
}

protoent* getprotobyname(const char* name) {
  if (!net::CheckStarted()) return nullptr;
  thread_local NamedArea area;
  thread_local protoent pe;
  netsys::NamedEntry e;
  if (!name || netsys::ProtocolByName(name, e) != 0) return Fail(WSANO_DATA), nullptr;
  area.Fill(std::move(e));
  pe.p_name = area.entry.name.data();
  pe.p_aliases = area.aliases.data();
  pe.p_proto = static_cast<short>(area.entry.number);
  return &pe;
}

int gethostname(char* name, int namelen) {
  if (!net::CheckStarted()) return SOCKET_ERROR;
  std::string h;
  if (int err = netsys::HostName(h)) return Fail(err);
  if (!name || namelen <= static_cast<int>(h.size())) return Fail(WSAEFAULT);
  std::memcpy(name, h.c_str(), h.size() + 1);
  return 0;
}

// ---- getaddrinfo ----------------------------------------------------------------------------------------------

namespace {
template <class Info, class Ch>
struct AiNode {
  Info ai;
  std::uint8_t addr[28] = {};
};

template <class Info, class Ch>
int BuildAddrInfo(const std::string& node, bool hasNode, const std::string& service, bool hasService, const Info* hints,
                  Info** result, std::basic_string<Ch> (*canon)(const std::string&)) {
  if (!result) return WSAEINVAL;
  *result = nullptr;
  std::vector<netsys::AddrEntry> list;
  int err = netsys::Resolve(hasNode ? node.c_str() : nullptr, hasService ? service.c_str() : nullptr,
                            hints ? hints->ai_flags : 0, hints ? hints->ai_family : 0, hints ? hints->ai_socktype : 0,
                            hints ? hints->ai_protocol : 0, list);
  if (err) return err;
  Info** tail = result;
  for (auto& e : list) {
    auto* n = new AiNode<Info, Ch>;
    n->ai.ai_family = e.family;
    n->ai.ai_socktype = e.socktype;
    n->ai.ai_protocol = e.protocol;
    n->ai.ai_addrlen = std::min<std::size_t>(e.addr.size(), sizeof(n->addr));
    std::memcpy(n->addr, e.addr.data(), n->ai.ai_addrlen);
    n->ai.ai_addr = reinterpret_cast<sockaddr*>(n->addr);
    if (!e.canonName.empty()) {
      auto c = canon(e.canonName);
      n->ai.ai_canonname = new Ch[c.size() + 1];
      std::copy(c.c_str(), c.c_str() + c.size() + 1, n->ai.ai_canonname);
    }
    *tail = &n->ai;
    tail = &n->ai.ai_next;
  }
  return 0;
}

template <class Info, class Ch>
void FreeAddrInfo(Info* ai) {
  while (ai) {
    Info* next = ai->ai_next;
    delete[] ai->ai_canonname;
    delete reinterpret_cast<AiNode<Info, Ch>*>(ai);
    ai = next;
  }
}
}  // namespace

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  if (!net::CheckStarted()) return WSANOTINITIALISED;
  int err = BuildAddrInfo<addrinfo, char>(node ? node : "", node != nullptr, service ? service : "", service != nullptr,
                                          hints, result, [](const std::string& s) { return s; });
  if (err) Fail(err);
  return err;
}

void freeaddrinfo(addrinfo* ai) { FreeAddrInfo<addrinfo, char>(ai); }

int GetAddrInfoW(const WCHAR* node, const WCHAR* service, const ADDRINFOW* hints, ADDRINFOW** result) {
  if (!net::CheckStarted()) return WSANOTINITIALISED;
  int err = BuildAddrInfo<ADDRINFOW, WCHAR>(Utf8(node), node != nullptr, Utf8(service), service != nullptr, hints,
                                            result, [](const std::string& s) { return rtl::Utf8ToString(s); });
  if (err) Fail(err);
  return err;
}

void FreeAddrInfoW(ADDRINFOW* ai) { FreeAddrInfo<ADDRINFOW, WCHAR>(ai); }

namespace {
template <class Ch>
int NameInfoImpl(const sockaddr* sa, int salen, Ch* host, DWORD hostlen, Ch* serv, DWORD servlen, int flags,
                 std::basic_string<Ch> (*conv)(const std::string&)) {
  if (!net::CheckStarted()) return WSANOTINITIALISED;
  std::string h, s;
  int err = netsys::NameInfo(sa, salen, host ? &h : nullptr, serv ? &s : nullptr, flags);
  if (!err) {
    auto H = conv(h), S = conv(s);
    if ((host && H.size() >= hostlen) || (serv && S.size() >= servlen)) {
      err = WSAEFAULT;
    } else {
      if (host) std::copy(H.c_str(), H.c_str() + H.size() + 1, host);
      if (serv) std::copy(S.c_str(), S.c_str() + S.size() + 1, serv);
    }
  }
  if (err) Fail(err);
  return err;
}
}  // namespace

int getnameinfo(const sockaddr* sa, int salen, char* host, DWORD hostlen, char* serv, DWORD servlen, int flags) {
  return NameInfoImpl<char>(sa, salen, host, hostlen, serv, servlen, flags, [](const std::string& s) { return s; });
}

int GetNameInfoW(const sockaddr* sa, int salen, WCHAR* host, DWORD hostlen, WCHAR* serv, DWORD servlen, int flags) {
  return NameInfoImpl<WCHAR>(sa, salen, host, hostlen, serv, servlen, flags,
                             [](const std::string& s) { return rtl::Utf8ToString(s); });
}

// ---- lookups by message ---------------------------------------------------------------------------------------

HANDLE WSAAsyncGetHostByName(HWND hwnd, UINT msg, const char* name, char* buf, int buflen) {
  std::string n = name ? name : "";
  return StartLookup(hwnd, msg, buf, buflen, [n](netsys::HostInfo& hi) { return netsys::HostByName(n.c_str(), hi); });
}

HANDLE WSAAsyncGetHostByAddr(HWND hwnd, UINT msg, const char* addr, int len, int type, char* buf, int buflen) {
  if (!addr || len <= 0) {
    Fail(WSAEFAULT);
    return nullptr;
  }
  std::string a(addr, len);
  return StartLookup(hwnd, msg, buf, buflen,
                     [a, type](netsys::HostInfo& hi) { return netsys::HostByAddr(a.data(), int(a.size()), type, hi); });
}

int WSACancelAsyncRequest(HANDLE handle) {
  if (!net::CheckStarted()) return SOCKET_ERROR;
  auto& rs = R();
  std::shared_ptr<Request> r;
  {
    std::lock_guard lk(rs.mu);
    auto it = rs.pending.find(handle);
    if (it == rs.pending.end()) return Fail(rs.finished.count(handle) ? WSAEALREADY : WSAEINVAL);
    r = it->second;
  }
  std::lock_guard lk(r->mu);
  if (r->done) return Fail(WSAEALREADY);
  r->cancelled = true;
  {
    std::lock_guard lk2(rs.mu);
    rs.pending.erase(handle);
    rs.finished.insert(handle);
  }
  --net::InFlight();
  return 0;
}

// ---- module table ---------------------------------------------------------------------------------------------

void RegisterSocketEntryPoints() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto fp = [](auto f) { return reinterpret_cast<FARPROC>(f); };
    const std::pair<const char*, FARPROC> common[] = {
        {"WSAStartup", fp(&WSAStartup)},
        {"WSACleanup", fp(&WSACleanup)},
        {"WSASetLastError", fp(&WSASetLastError)},
        {"WSAGetLastError", fp(&WSAGetLastError)},
        {"WSACancelAsyncRequest", fp(&WSACancelAsyncRequest)},
        {"WSAAsyncGetHostByName", fp(&WSAAsyncGetHostByName)},
        {"WSAAsyncGetHostByAddr", fp(&WSAAsyncGetHostByAddr)},
        {"WSAAsyncSelect", fp(&WSAAsyncSelect)},
        {"getservbyname", fp(&getservbyname)},
        {"getprotobyname", fp(&getprotobyname)},
        {"gethostbyname", fp(&gethostbyname)},
        {"gethostbyaddr", fp(&gethostbyaddr)},
        {"gethostname", fp(&gethostname)},
        {"socket", fp(&socket)},
        {"shutdown", fp(&shutdown)},
        {"setsockopt", fp(&setsockopt)},
        {"getsockopt", fp(&getsockopt)},
        {"sendto", fp(&sendto)},
        {"send", fp(&send)},
        {"recv", fp(&recv)},
        {"recvfrom", fp(&recvfrom)},
        {"ntohs", fp(&ntohs)},
        {"ntohl", fp(&ntohl)},
        {"listen", fp(&listen)},
        {"ioctlsocket", fp(&ioctlsocket)},
        {"inet_ntoa", fp(&inet_ntoa)},
        {"inet_addr", fp(&inet_addr)},
        {"htons", fp(&htons)},
        {"htonl", fp(&htonl)},
        {"getsockname", fp(&getsockname)},
        {"getpeername", fp(&getpeername)},
        {"connect", fp(&connect)},
        {"closesocket", fp(&closesocket)},
        {"bind", fp(&bind)},
        {"accept", fp(&accept)},
        {"select", fp(&select)},
    };
    const std::pair<const char*, FARPROC> ipv6[] = {
        {"getaddrinfo", fp(&getaddrinfo)},   {"freeaddrinfo", fp(&freeaddrinfo)},   {"getnameinfo", fp(&getnameinfo)},
        {"GetAddrInfoW", fp(&GetAddrInfoW)}, {"FreeAddrInfoW", fp(&FreeAddrInfoW)}, {"GetNameInfoW", fp(&GetNameInfoW)},
    };
    for (auto& [name, f] : common) {
      RegisterEntryPoint("wsock32", name, f);
      RegisterEntryPoint("ws2_32", name, f);
    }
    RegisterEntryPoint("ws2_32", "WSAIoctl", fp(&WSAIoctl));
    for (auto& [name, f] : ipv6) {
      RegisterEntryPoint("ws2_32", name, f);
      RegisterEntryPoint("wship6", name, f);
    }
  });
}

}  // namespace win
