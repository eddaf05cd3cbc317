#pragma once
// The platform's socket API over Linux sockets: the platform's records, constants and error numbers, translated
// at the boundary. Socket handles are table entries that are never reused within a run. Asynchronous selection
// (WSAAsyncSelect) is served by the event loop of the window's thread: the socket's descriptor is watched there
// and each event is posted to the window with the platform's re-enabling rules. Asking for a change notification
// (WSAIoctl SIO_ADDRESS_LIST_CHANGE or SIO_ROUTING_INTERFACE_CHANGE) answers "would block" and earns one
// FD_ADDRESS_LIST_CHANGE or FD_ROUTING_INTERFACE_CHANGE at the next change of the machine's addresses or routes,
// heard from the kernel through one route-family netlink socket of the process, open while a socket waits and
// served by the loop of the thread that opened it; any change of routes counts, whichever address was given, and
// where the kernel gives no such socket nothing is ever reported. Host lookups by message
// (WSAAsyncGetHostByName/Addr) run on worker threads and post their reply.
//
// This header must not be mixed with the system's socket headers in one source file: the constants share names.
#include <sys/select.h>  // first, so that its descriptor-set macros can be replaced by the platform's functions

#include <cstddef>
#include <cstdint>

#include "platform/rtl/wintypes.h"

#undef FD_SETSIZE
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO

namespace win {

using SOCKET = UINT_PTR;
using u_char = std::uint8_t;
using u_short = std::uint16_t;
using u_int = std::uint32_t;
using u_long = std::uint32_t;  // 32-bit on the platform, also in 64-bit programs

constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);
constexpr int SOCKET_ERROR = -1;

// ---- error numbers -------------------------------------------------------------------------------------------
constexpr int WSABASEERR = 10000;
constexpr int WSAEINTR = 10004, WSAEBADF = 10009, WSAEACCES = 10013, WSAEFAULT = 10014, WSAEINVAL = 10022,
              WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035, WSAEINPROGRESS = 10036, WSAEALREADY = 10037, WSAENOTSOCK = 10038,
              WSAEDESTADDRREQ = 10039, WSAEMSGSIZE = 10040, WSAEPROTOTYPE = 10041, WSAENOPROTOOPT = 10042,
              WSAEPROTONOSUPPORT = 10043, WSAESOCKTNOSUPPORT = 10044, WSAEOPNOTSUPP = 10045, WSAEPFNOSUPPORT = 10046,
              WSAEAFNOSUPPORT = 10047, WSAEADDRINUSE = 10048, WSAEADDRNOTAVAIL = 10049, WSAENETDOWN = 10050,
              WSAENETUNREACH = 10051, WSAENETRESET = 10052, WSAECONNABORTED = 10053, WSAECONNRESET = 10054,
              WSAENOBUFS = 10055, WSAEISCONN = 10056, WSAENOTCONN = 10057, WSAESHUTDOWN = 10058,
              WSAETOOMANYREFS = 10059, WSAETIMEDOUT = 10060, WSAECONNREFUSED = 10061, WSAELOOP = 10062,
              WSAENAMETOOLONG = 10063, WSAEHOSTDOWN = 10064, WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091, WSAVERNOTSUPPORTED = 10092, WSANOTINITIALISED = 10093;
constexpr int WSATYPE_NOT_FOUND = 10109;
constexpr int WSAHOST_NOT_FOUND = 11001, WSATRY_AGAIN = 11002, WSANO_RECOVERY = 11003, WSANO_DATA = 11004;

// ---- families, types, protocols ------------------------------------------------------------------------------
constexpr int AF_UNSPEC = 0, AF_INET = 2, AF_INET6 = 23;
constexpr int PF_UNSPEC = AF_UNSPEC, PF_INET = AF_INET, PF_INET6 = AF_INET6;
constexpr int SOCK_STREAM = 1, SOCK_DGRAM = 2, SOCK_RAW = 3;
constexpr int IPPROTO_IP = 0, IPPROTO_ICMP = 1, IPPROTO_TCP = 6, IPPROTO_UDP = 17, IPPROTO_IPV6 = 41, IPPROTO_RAW = 255;

// ---- options -------------------------------------------------------------------------------------------------
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_DEBUG = 0x0001, SO_ACCEPTCONN = 0x0002, SO_REUSEADDR = 0x0004, SO_KEEPALIVE = 0x0008,
              SO_DONTROUTE = 0x0010, SO_BROADCAST = 0x0020, SO_LINGER = 0x0080, SO_OOBINLINE = 0x0100,
              SO_DONTLINGER = ~SO_LINGER, SO_EXCLUSIVEADDRUSE = ~SO_REUSEADDR, SO_SNDBUF = 0x1001, SO_RCVBUF = 0x1002,
              SO_SNDLOWAT = 0x1003, SO_RCVLOWAT = 0x1004, SO_SNDTIMEO = 0x1005, SO_RCVTIMEO = 0x1006, SO_ERROR = 0x1007,
              SO_TYPE = 0x1008;
constexpr int TCP_NODELAY = 1;
constexpr int IP_TTL = 4, IP_MULTICAST_IF = 9, IP_MULTICAST_TTL = 10, IP_MULTICAST_LOOP = 11, IP_ADD_MEMBERSHIP = 12,
              IP_DROP_MEMBERSHIP = 13;
constexpr int IPV6_UNICAST_HOPS = 4, IPV6_MULTICAST_IF = 9, IPV6_MULTICAST_HOPS = 10, IPV6_MULTICAST_LOOP = 11,
              IPV6_ADD_MEMBERSHIP = 12, IPV6_DROP_MEMBERSHIP = 13, IPV6_V6ONLY = 27;

constexpr int MSG_OOB = 1, MSG_PEEK = 2, MSG_DONTROUTE = 4;
constexpr int SD_RECEIVE = 0, SD_SEND = 1, SD_BOTH = 2;
constexpr int SOMAXCONN = 0x7FFFFFFF;

constexpr long FIONREAD = 0x4004667F, FIONBIO = static_cast<long>(0x8004667EU), SIOCATMARK = 0x40047307;
constexpr DWORD SIO_RCVALL = 0x98000001, SIO_KEEPALIVE_VALS = 0x98000004, SIO_ROUTING_INTERFACE_CHANGE = 0x28000015,
                SIO_ADDRESS_LIST_CHANGE = 0x28000017;

// ---- asynchronous select -------------------------------------------------------------------------------------
constexpr long FD_READ = 0x01, FD_WRITE = 0x02, FD_OOB = 0x04, FD_ACCEPT = 0x08, FD_CONNECT = 0x10, FD_CLOSE = 0x20,
               FD_ROUTING_INTERFACE_CHANGE = 0x100, FD_ADDRESS_LIST_CHANGE = 0x200;
constexpr WORD WSAGETSELECTEVENT(LPARAM lp) { return LOWORD(static_cast<DWORD_PTR>(lp)); }
constexpr WORD WSAGETSELECTERROR(LPARAM lp) { return HIWORD(static_cast<DWORD_PTR>(lp)); }
constexpr WORD WSAGETASYNCBUFLEN(LPARAM lp) { return LOWORD(static_cast<DWORD_PTR>(lp)); }
constexpr WORD WSAGETASYNCERROR(LPARAM lp) { return HIWORD(static_cast<DWORD_PTR>(lp)); }
constexpr LPARAM WSAMAKESELECTREPLY(WORD event, WORD error) { return MAKELPARAM(event, error); }

constexpr int MAXGETHOSTSTRUCT = 1024;
constexpr int NI_MAXHOST = 1025, NI_MAXSERV = 32;
constexpr int AI_PASSIVE = 0x01, AI_CANONNAME = 0x02, AI_NUMERICHOST = 0x04;
constexpr int NI_NOFQDN = 0x01, NI_NUMERICHOST = 0x02, NI_NAMEREQD = 0x04, NI_NUMERICSERV = 0x08, NI_DGRAM = 0x10;

constexpr u_long INADDR_ANY = 0, INADDR_LOOPBACK = 0x7F000001, INADDR_BROADCAST = 0xFFFFFFFF, INADDR_NONE = 0xFFFFFFFF;

// ---- records (the platform's layouts) --------------------------------------------------------------------------
struct in_addr {
  u_long s_addr = 0;  // network order
};
struct in6_addr {
  u_char s6_addr[16] = {};
};
struct sockaddr {
  u_short sa_family = 0;
  char sa_data[14] = {};
};
struct sockaddr_in {
  short sin_family = 0;
  u_short sin_port = 0;
  in_addr sin_addr;
  char sin_zero[8] = {};
};
struct sockaddr_in6 {
  short sin6_family = 0;
  u_short sin6_port = 0;
  u_long sin6_flowinfo = 0;
  in6_addr sin6_addr;
  u_long sin6_scope_id = 0;
};
static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr_in6) == 28);
struct sockaddr_storage {
  short ss_family = 0;
  char ss_pad[126] = {};
};
struct linger {
  u_short l_onoff = 0;
  u_short l_linger = 0;
};
struct tcp_keepalive {
  u_long onoff = 0;
  u_long keepalivetime = 0;      // ms
  u_long keepaliveinterval = 0;  // ms
};
struct ip_mreq {
  in_addr imr_multiaddr;
  in_addr imr_interface;
};
struct ipv6_mreq {
  in6_addr ipv6mr_multiaddr;
  u_long ipv6mr_interface = 0;
};
struct timeval {
  LONG tv_sec = 0;
  LONG tv_usec = 0;
};
constexpr int FD_SETSIZE = 64;
struct fd_set {
  u_int fd_count = 0;
  SOCKET fd_array[FD_SETSIZE] = {};
};
void FD_ZERO(fd_set* set);
void FD_SET(SOCKET s, fd_set* set);
void FD_CLR(SOCKET s, fd_set* set);
int FD_ISSET(SOCKET s, fd_set* set);

struct hostent {
  char* h_name = nullptr;
  char** h_aliases = nullptr;
  short h_addrtype = 0;
  short h_length = 0;
  char** h_addr_list = nullptr;
};
struct servent {
  char* s_name = nullptr;
  char** s_aliases = nullptr;
  char* s_proto = nullptr;
  short s_port = 0;  // network order
};
struct protoent {
  char* p_name = nullptr;
  char** p_aliases = nullptr;
  short p_proto = 0;
};
struct addrinfo {
  int ai_flags = 0;
  int ai_family = 0;
  int ai_socktype = 0;
  int ai_protocol = 0;
  std::size_t ai_addrlen = 0;
  char* ai_canonname = nullptr;
  sockaddr* ai_addr = nullptr;
  addrinfo* ai_next = nullptr;
};
struct ADDRINFOW {
  int ai_flags = 0;
  int ai_family = 0;
  int ai_socktype = 0;
  int ai_protocol = 0;
  std::size_t ai_addrlen = 0;
  WCHAR* ai_canonname = nullptr;
  sockaddr* ai_addr = nullptr;
  ADDRINFOW* ai_next = nullptr;
};
struct WSADATA {
  WORD wVersion = 0;
  WORD wHighVersion = 0;
  unsigned short iMaxSockets = 0;
  unsigned short iMaxUdpDg = 0;
  char* lpVendorInfo = nullptr;
  char szDescription[257] = {};
  char szSystemStatus[129] = {};
};

// ---- functions -----------------------------------------------------------------------------------------------
int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int bind(SOCKET s, const sockaddr* name, int namelen);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
int connect(SOCKET s, const sockaddr* name, int namelen);
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
int shutdown(SOCKET s, int how);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int getsockname(SOCKET s, sockaddr* name, int* namelen);
int getpeername(SOCKET s, sockaddr* name, int* namelen);
int ioctlsocket(SOCKET s, long cmd, u_long* argp);
int WSAIoctl(SOCKET s, DWORD code, void* inBuf, DWORD inLen, void* outBuf, DWORD outLen, DWORD* bytesReturned,
             void* overlapped, void* completion);
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);

u_short htons(u_short v);
u_short ntohs(u_short v);
u_long htonl(u_long v);
u_long ntohl(u_long v);
unsigned long inet_addr(const char* cp);
char* inet_ntoa(in_addr in);  // a per-thread buffer, valid until the thread's next call

// Blocking lookups; the records live in a per-thread area valid until the thread's next call of the same kind.
hostent* gethostbyname(const char* name);
hostent* gethostbyaddr(const char* addr, int len, int type);
servent* getservbyname(const char* name, const char* proto);
protoent* getprotobyname(const char* name);
int gethostname(char* name, int namelen);
int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result);
void freeaddrinfo(addrinfo* ai);
int getnameinfo(const sockaddr* sa, int salen, char* host, DWORD hostlen, char* serv, DWORD servlen, int flags);
int GetAddrInfoW(const WCHAR* node, const WCHAR* service, const ADDRINFOW* hints, ADDRINFOW** result);
void FreeAddrInfoW(ADDRINFOW* ai);
int GetNameInfoW(const sockaddr* sa, int salen, WCHAR* host, DWORD hostlen, WCHAR* serv, DWORD servlen, int flags);

// Selects events for posting: PostMessage(hwnd, msg, s, WSAMAKESELECTREPLY(event, error)), one event a message.
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, long events);
// Lookups by message: the reply is PostMessage(hwnd, msg, handle, MAKELONG(needed length, error)) with the
// host entry packed into buf (all pointers point into buf). 0 on failure.
HANDLE WSAAsyncGetHostByName(HWND hwnd, UINT msg, const char* name, char* buf, int buflen);
HANDLE WSAAsyncGetHostByAddr(HWND hwnd, UINT msg, const char* addr, int len, int type, char* buf, int buflen);
int WSACancelAsyncRequest(HANDLE asyncTaskHandle);

// Registers the functions above in the window manager's module table under wsock32, ws2_32 and wship6.
void RegisterSocketEntryPoints();

}  // namespace win
