// The Linux side of the socket stand-in: descriptor calls, option and family translation, errno mapping and the
// resolver. Nothing here keeps state.
#include "platform/net/sys.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace win::netsys {
namespace {

// The platform's numbers that differ from Linux.
constexpr int kAfInet6 = 23;
constexpr int kSolSocket = 0xFFFF;

int ToLinuxFamily(int af) { return af == kAfInet6 ? AF_INET6 : af; }
int ToPlatformFamily(int af) { return af == AF_INET6 ? kAfInet6 : af; }

// A platform socket address as a Linux one (same layout, other family numbers).
bool InAddr(const void* addr, int len, sockaddr_storage& out, socklen_t& outLen) {
  if (!addr || len < 2 || len > static_cast<int>(sizeof(out))) return false;
  std::memset(&out, 0, sizeof(out));
  std::memcpy(&out, addr, len);
  out.ss_family = static_cast<sa_family_t>(ToLinuxFamily(*static_cast<const std::uint16_t*>(addr)));
  outLen = static_cast<socklen_t>(len);
  if (out.ss_family == AF_INET && outLen > sizeof(sockaddr_in)) outLen = sizeof(sockaddr_in);
  return true;
}

// A Linux socket address into the caller's platform record; WSAEFAULT when it does not fit.
bool OutAddr(const sockaddr_storage& in, socklen_t inLen, void* addr, int* len) {
  if (!addr || !len) return true;
  if (*len < static_cast<int>(inLen)) return false;
  std::memcpy(addr, &in, inLen);
  *static_cast<std::uint16_t*>(addr) = static_cast<std::uint16_t>(ToPlatformFamily(in.ss_family));
  *len = static_cast<int>(inLen);
  return true;
}

int Fail(int& err, int code) {
  err = code;
  return -1;
}
int FailErrno(int& err) { return Fail(err, MapErrno(errno)); }

// Option (level, name) of the platform as Linux's; false when there is none.
bool MapOption(int level, int name, int& lvl, int& opt) {
  struct Row {
    int level, name, lvl, opt;
  };
  static const Row rows[] = {
      {kSolSocket, 0x0001, SOL_SOCKET, SO_DEBUG},
      {kSolSocket, 0x0002, SOL_SOCKET, SO_ACCEPTCONN},
      {kSolSocket, 0x0004, SOL_SOCKET, SO_REUSEADDR},
      {kSolSocket, 0x0008, SOL_SOCKET, SO_KEEPALIVE},
      {kSolSocket, 0x0010, SOL_SOCKET, SO_DONTROUTE},
      {kSolSocket, 0x0020, SOL_SOCKET, SO_BROADCAST},
      {kSolSocket, 0x0100, SOL_SOCKET, SO_OOBINLINE},
      {kSolSocket, 0x1001, SOL_SOCKET, SO_SNDBUF},
      {kSolSocket, 0x1002, SOL_SOCKET, SO_RCVBUF},
      {kSolSocket, 0x1003, SOL_SOCKET, SO_SNDLOWAT},
      {kSolSocket, 0x1004, SOL_SOCKET, SO_RCVLOWAT},
      {kSolSocket, 0x1008, SOL_SOCKET, SO_TYPE},
      {6, 1, IPPROTO_TCP, TCP_NODELAY},
      {0, 4, IPPROTO_IP, IP_TTL},
      {0, 9, IPPROTO_IP, IP_MULTICAST_IF},
      {0, 10, IPPROTO_IP, IP_MULTICAST_TTL},
      {0, 11, IPPROTO_IP, IP_MULTICAST_LOOP},
      {0, 12, IPPROTO_IP, IP_ADD_MEMBERSHIP},
      {0, 13, IPPROTO_IP, IP_DROP_MEMBERSHIP},
      {41, 4, IPPROTO_IPV6, IPV6_UNICAST_HOPS},
      {41, 9, IPPROTO_IPV6, IPV6_MULTICAST_IF},
      {41, 10, IPPROTO_IPV6, IPV6_MULTICAST_HOPS},
      {41, 11, IPPROTO_IPV6, IPV6_MULTICAST_LOOP},
      {41, 12, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP},
      {41, 13, IPPROTO_IPV6, IPV6_DROP_MEMBERSHIP},
      {41, 27, IPPROTO_IPV6, IPV6_V6ONLY},
  };
  for (auto& r : rows)
    if (r.level == level && r.name == name) {
      lvl = r.lvl;
      opt = r.opt;
      return true;
    }
  return false;
}

int MapResolverError(int rc) {
  switch (rc) {
    case 0: return 0;
    case EAI_NONAME: return 11001;
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;
#endif
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
    case EAI_FAMILY: return 10047;
    case EAI_SOCKTYPE: return 10044;
    case EAI_SERVICE: return 10109;
    case EAI_BADFLAGS: return 10022;
    case EAI_MEMORY: return 8;  // not enough memory
    case EAI_SYSTEM: return MapErrno(errno);
    default: return 11003;
  }
}

}  // namespace

int MapErrno(int e) {
  switch (e) {
    case EINTR: return 10004;
    case EBADF: return 10038;
    case EACCES:
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    case EAGAIN:
    case EINPROGRESS: return 10035;  // a started connect is "would block" on the platform
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET:
    case EPIPE: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default: return 10022;
  }
}

int Socket(int af, int type, int protocol, int& err) {
  if (af != 2 && af != kAfInet6) return Fail(err, 10047);
  if (type < 1 || type > 3) return Fail(err, 10044);
  int fd = ::socket(ToLinuxFamily(af), type | SOCK_CLOEXEC, protocol);
  return fd < 0 ? FailErrno(err) : fd;
}

void Close(int fd) { ::close(fd); }

void SetKernelLinger(int fd, bool abortive) {
  ::linger l{abortive ? 1 : 0, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
}

bool SetNonBlocking(int fd, bool on) {
  int v = on ? 1 : 0;
  return ::ioctl(fd, FIONBIO, &v) == 0;  // one call, where reading and writing the flags takes two
}

int Bind(int fd, const void* addr, int len, int& err) {
  sockaddr_storage ss;
  socklen_t sl;
  if (!InAddr(addr, len, ss, sl)) return Fail(err, 10014);
  return ::bind(fd, reinterpret_cast<sockaddr*>(&ss), sl) < 0 ? FailErrno(err) : 0;
}

int Listen(int fd, int backlog, int& err) {
  if (backlog < 0) backlog = 0;
  return ::listen(fd, backlog) < 0 ? FailErrno(err) : 0;
}

int Accept(int fd, void* addr, int* len, int& err) {
  sockaddr_storage ss;
  socklen_t sl = sizeof(ss);
  int nfd = ::accept4(fd, reinterpret_cast<sockaddr*>(&ss), &sl, SOCK_CLOEXEC);
  if (nfd < 0) return FailErrno(err);
  if (!OutAddr(ss, sl, addr, len)) {
    ::close(nfd);
    return Fail(err, 10014);
  }
  return nfd;
}

int Connect(int fd, const void* addr, int len, int& err) {
  sockaddr_storage ss;
  socklen_t sl;
  if (!InAddr(addr, len, ss, sl)) return Fail(err, 10014);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&ss), sl) < 0 ? FailErrno(err) : 0;
}

long Send(int fd, const void* buf, int len, int flags, const void* to, int tolen, int& err) {
  int f = (flags & (MSG_OOB | MSG_DONTROUTE)) | MSG_NOSIGNAL;
  ssize_t n;
  if (to) {
    sockaddr_storage ss;
    socklen_t sl;
    if (!InAddr(to, tolen, ss, sl)) return Fail(err, 10014);
    n = ::sendto(fd, buf, len, f, reinterpret_cast<sockaddr*>(&ss), sl);
  } else {
    n = ::send(fd, buf, len, f);
  }
  return n < 0 ? FailErrno(err) : n;
}

long Recv(int fd, void* buf, int len, int flags, void* from, int* fromlen, int& err) {
  sockaddr_storage ss;
  socklen_t sl = sizeof(ss);
  ssize_t n = ::recvfrom(fd, buf, len, flags & (MSG_OOB | MSG_PEEK), from ? reinterpret_cast<sockaddr*>(&ss) : nullptr,
                         from ? &sl : nullptr);
  if (n < 0) return FailErrno(err);
  if (from && sl > 0 && !OutAddr(ss, sl, from, fromlen)) return Fail(err, 10014);
  return n;
}

int Shutdown(int fd, int how, int& err) {
  if (how < 0 || how > 2) return Fail(err, 10022);
  return ::shutdown(fd, how) < 0 ? FailErrno(err) : 0;
}

int SetOption(int fd, int level, int name, const void* val, int len, int& err) {
  int lvl, opt;
  if (!MapOption(level, name, lvl, opt)) return Fail(err, 10042);
  if (!val || len < 1) return Fail(err, 10014);
  int v = 0;
  const void* p = val;
  socklen_t pl = static_cast<socklen_t>(len);
  bool scalar = !(lvl == IPPROTO_IP && (opt == IP_ADD_MEMBERSHIP || opt == IP_DROP_MEMBERSHIP)) &&
                !(lvl == IPPROTO_IPV6 && (opt == IPV6_ADD_MEMBERSHIP || opt == IPV6_DROP_MEMBERSHIP)) &&
                !(lvl == IPPROTO_IP && opt == IP_MULTICAST_IF);
  if (scalar) {  // the platform takes a BOOL or DWORD and also a single byte
    v = len >= 4 ? *static_cast<const int*>(val) : *static_cast<const unsigned char*>(val);
    if (opt == SO_REUSEADDR || opt == SO_KEEPALIVE || opt == SO_BROADCAST || opt == SO_DEBUG || opt == SO_DONTROUTE ||
        opt == SO_OOBINLINE || opt == TCP_NODELAY || opt == IPV6_V6ONLY)
      v = v != 0;
    p = &v;
    pl = sizeof(v);
  }
  return ::setsockopt(fd, lvl, opt, p, pl) < 0 ? FailErrno(err) : 0;
}

int GetOption(int fd, int level, int name, void* val, int* len, int& err) {
  int lvl, opt;
  if (!MapOption(level, name, lvl, opt)) return Fail(err, 10042);
  if (!val || !len || *len < 4) return Fail(err, 10014);
  int v = 0;
  socklen_t sl = sizeof(v);
  if (::getsockopt(fd, lvl, opt, &v, &sl) < 0) return FailErrno(err);
  if (opt == SO_SNDBUF || opt == SO_RCVBUF) v /= 2;  // the kernel reports twice the size asked for
  std::memcpy(val, &v, 4);
  *len = 4;
  return 0;
}

int Name(int fd, bool peer, void* addr, int* len, int& err) {
  sockaddr_storage ss;
  socklen_t sl = sizeof(ss);
  int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &sl)
                : ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &sl);
  if (rc < 0) return FailErrno(err);
  if (!addr || !len || !OutAddr(ss, sl, addr, len)) return Fail(err, 10014);
  return 0;
}

int Readable(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) < 0 ? -1 : n;
}

int Unsent(int fd) {
  int n = 0;
  return ::ioctl(fd, SIOCOUTQ, &n) < 0 ? 0 : n;
}

int PendingError(int fd) {
  int e = 0;
  socklen_t sl = sizeof(e);
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &sl) < 0) return MapErrno(errno);
  return e ? MapErrno(e) : 0;
}

int AtMark(int fd) { return ::sockatmark(fd); }

int SetKeepAliveValues(int fd, bool on, std::uint32_t timeMs, std::uint32_t intervalMs, int& err) {
  int v = on ? 1 : 0;
  if (::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &v, sizeof(v)) < 0) return FailErrno(err);
  if (!on) return 0;
  int idle = std::max<int>(1, static_cast<int>(timeMs / 1000)),
      intv = std::max<int>(1, static_cast<int>(intervalMs / 1000));
  if (::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle)) < 0 ||
      ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intv, sizeof(intv)) < 0)
    return FailErrno(err);
  return 0;
}

int OpenChangeListener() {
  int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return -1;
  sockaddr_nl sa{};
  sa.nl_family = AF_NETLINK;
  sa.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int ReadChanges(int fd, int maxReads) {
  alignas(nlmsghdr) char buf[8192];
  int changed = 0;
  for (int i = 0; i < maxReads; ++i) {
    sockaddr_nl from{};
    socklen_t fromLen = sizeof(from);
    // A report longer than the buffer loses its tail, which only repeats what its head says.
    ssize_t n = ::recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      if (errno == EINTR) continue;
      if (errno == ENOBUFS) {  // the kernel dropped reports: something changed
        changed |= kAddressesChanged | kRoutesChanged;
        continue;
      }
      return -1;
    }
    if (n == 0) break;
    if (from.nl_pid != 0) continue;  // only the kernel's word counts
    int len = static_cast<int>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, len); h = NLMSG_NEXT(h, len)) {
      switch (h->nlmsg_type) {
        case RTM_NEWADDR:
        case RTM_DELADDR: changed |= kAddressesChanged | kRoutesChanged; break;
        case RTM_NEWROUTE:
        case RTM_DELROUTE: changed |= kRoutesChanged; break;
        default: break;
      }
    }
  }
  return changed;
}

int PollReal(int* fds, short* events, short* revents, int count, int ms) {
  std::vector<pollfd> p(count);
  for (int i = 0; i < count; ++i) p[i] = {fds[i], events[i], 0};
  int rc = ::poll(p.data(), p.size(), ms);
  for (int i = 0; i < count; ++i) revents[i] = p[i].revents;
  return rc;
}

// ---- names --------------------------------------------------------------------------------------------------

int Resolve(const char* node, const char* service, int flags, int family, int socktype, int protocol,
            std::vector<AddrEntry>& out) {
  out.clear();
  if (family != 0 && family != 2 && family != kAfInet6) return 10047;
  addrinfo hints{};
  hints.ai_flags = flags & (AI_PASSIVE | AI_CANONNAME | AI_NUMERICHOST);
  hints.ai_family = ToLinuxFamily(family);
  hints.ai_socktype = socktype;
  hints.ai_protocol = protocol;
  addrinfo* res = nullptr;
  int rc = ::getaddrinfo(node, service, &hints, &res);
  if (rc != 0) return MapResolverError(rc);
  for (addrinfo* a = res; a; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    AddrEntry e;
    e.family = ToPlatformFamily(a->ai_family);
    e.socktype = a->ai_socktype;
    e.protocol = a->ai_protocol;
    if (a->ai_canonname) e.canonName = a->ai_canonname;
    e.addr.assign(reinterpret_cast<std::uint8_t*>(a->ai_addr),
                  reinterpret_cast<std::uint8_t*>(a->ai_addr) + a->ai_addrlen);
    *reinterpret_cast<std::uint16_t*>(e.addr.data()) = static_cast<std::uint16_t>(e.family);
    out.push_back(std::move(e));
  }
  ::freeaddrinfo(res);
  return 0;
}

int NameInfo(const void* sa, int salen, std::string* host, std::string* serv, int flags) {
  sockaddr_storage ss;
  socklen_t sl;
  if (!InAddr(sa, salen, ss, sl)) return 10014;
  int f = 0;
  if (flags & 0x01) f |= NI_NOFQDN;
  if (flags & 0x02) f |= NI_NUMERICHOST;
  if (flags & 0x04) f |= NI_NAMEREQD;
  if (flags & 0x08) f |= NI_NUMERICSERV;
  if (flags & 0x10) f |= NI_DGRAM;
  char h[NI_MAXHOST] = {}, s[NI_MAXSERV] = {};
  int rc = ::getnameinfo(reinterpret_cast<sockaddr*>(&ss), sl, host ? h : nullptr, host ? sizeof(h) : 0,
                         serv ? s : nullptr, serv ? sizeof(s) : 0, f);
  if (rc != 0) return MapResolverError(rc);
  if (host) *host = h;
  if (serv) *serv = s;
  return 0;
}

int HostByName(const char* name, HostInfo& out) {
  out = HostInfo();
  std::vector<AddrEntry> list;
  int rc = Resolve(name, nullptr, AI_CANONNAME, 2, SOCK_STREAM, 0, list);
  if (rc != 0) return rc;
  if (list.empty()) return 11004;
  out.name = list[0].canonName.empty() ? name : list[0].canonName;
  out.type = 2;
  out.length = 4;
  for (auto& e : list) out.addrs.emplace_back(reinterpret_cast<const char*>(e.addr.data()) + 4, 4);
  return 0;
}

int HostByAddr(const void* addr, int len, int type, HostInfo& out) {
  out = HostInfo();
  std::uint8_t sa[28] = {};
  int salen;
  if (type == 2 && len == 4) {
    sa[0] = 2;
    std::memcpy(sa + 4, addr, 4);
    salen = 16;
  } else if (type == kAfInet6 && len == 16) {
    sa[0] = kAfInet6;
    std::memcpy(sa + 8, addr, 16);
    salen = 28;
  } else {
    return 10022;
  }
  int rc = NameInfo(sa, salen, &out.name, nullptr, 0x04);
  if (rc != 0) return rc;
  out.type = type;
  out.length = len;
  out.addrs.emplace_back(static_cast<const char*>(addr), len);
  return 0;
}

int ServiceByName(const char* name, const char* proto, NamedEntry& out) {
  servent se, *res = nullptr;
  char buf[4096];
  if (::getservbyname_r(name, proto, &se, buf, sizeof(buf), &res) != 0 || !res) return 11001;
  out.name = res->s_name;
  out.proto = res->s_proto ? res->s_proto : "";
  out.aliases.clear();
  for (char** a = res->s_aliases; a && *a; ++a) out.aliases.emplace_back(*a);
  out.number = static_cast<std::uint16_t>(res->s_port);
  return 0;
}

int ProtocolByName(const char* name, NamedEntry& out) {
  protoent pe, *res = nullptr;
  char buf[4096];
  if (::getprotobyname_r(name, &pe, buf, sizeof(buf), &res) != 0 || !res) return 11001;
  out.name = res->p_name;
  out.aliases.clear();
  for (char** a = res->p_aliases; a && *a; ++a) out.aliases.emplace_back(*a);
  out.number = res->p_proto;
  return 0;
}

int HostName(std::string& out) {
  char buf[256] = {};
  if (::gethostname(buf, sizeof(buf) - 1) < 0) return MapErrno(errno);
  out = buf;
  return 0;
}

std::uint32_t InetAddr(const char* text) { return ::inet_addr(text); }

std::string InetNtoa(std::uint32_t addr) {
  char buf[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &addr, buf, sizeof(buf));
  return buf;
}

}  // namespace win::netsys
