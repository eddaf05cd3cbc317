#pragma once
// The run-time binding of the platform's socket libraries: loaded and started on the first call, each entry bound
// by name on its first use, unloaded when the last socket goes. Every socket call of the library goes through the
// Winsock* getters below; the Socket* wrappers also hold a use count for the duration of the call.
#include <cstdint>
#include <utility>

#include "ftp/TamrelixUtils.h"
#include "platform/net/winsock.h"
#include "platform/rtl/exceptions.h"
#include "platform/win/host.h"

namespace tmx {

class ESocketAPIException : public rtl::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ESocketAPIException"; }
};

// getter suffix, entry name, library (0 wsock32, 1 ws2_32, 2 the IPv6 library); laid out by hand, several a line
// clang-format off
#define TMX_WINSOCK_ENTRIES(X)                                                                                     \
  X(WSAStartup, WSAStartup, 0) X(WSACleanup, WSACleanup, 0) X(WSASetLastError, WSASetLastError, 0)                 \
  X(WSAGetLastError, WSAGetLastError, 0) X(WSACancelAsyncRequest, WSACancelAsyncRequest, 0)                        \
  X(WSAAsyncGetHostByName, WSAAsyncGetHostByName, 0) X(WSAAsyncGetHostByAddr, WSAAsyncGetHostByAddr, 0)           \
  X(WSAAsyncSelect, WSAAsyncSelect, 0) X(GetServByName, getservbyname, 0) X(GetProtoByName, getprotobyname, 0)     \
  X(GetHostByName, gethostbyname, 0) X(GetHostByAddr, gethostbyaddr, 0) X(GetHostName, gethostname, 0)             \
  X(Socket, socket, 0) X(Shutdown, shutdown, 0) X(SetSockOpt, setsockopt, 0) X(GetSockOpt, getsockopt, 0)          \
  X(SendTo, sendto, 0) X(Send, send, 0) X(Ntohs, ntohs, 0) X(Listen, listen, 0) X(IoctlSocket, ioctlsocket, 0)     \
  X(InetNtoa, inet_ntoa, 0) X(InetAddr, inet_addr, 0) X(Htons, htons, 0) X(Htonl, htonl, 0)                        \
  X(GetSockName, getsockname, 0) X(GetPeerName, getpeername, 0) X(Connect, connect, 0)                             \
  X(CloseSocket, closesocket, 0) X(Bind, bind, 0) X(Accept, accept, 0) X(Recv, recv, 0) X(RecvFrom, recvfrom, 0)   \
  X(WSAIoctl, WSAIoctl, 1) X(GetAddrInfoW, GetAddrInfoW, 2) X(FreeAddrInfoW, FreeAddrInfoW, 2)                     \
  X(GetNameInfoW, GetNameInfoW, 2)
// clang-format on

enum WinsockEntryId {
#define TMX_X(getter, name, lib) weid##getter,
  TMX_WINSOCK_ENTRIES(TMX_X)
#undef TMX_X
      weidCount
};

// The bound entry, binding it through its loader on first use (the loader's exception passes to the caller).
win::FARPROC WinsockEntry(int id);

#define TMX_X(getter, name, lib)                                                                      \
  template <class... A>                                                                               \
  inline auto Winsock##getter(A&&... a) {                                                             \
    return reinterpret_cast<decltype(&win::name)>(WinsockEntry(weid##getter))(std::forward<A>(a)...); \
  }
TMX_WINSOCK_ENTRIES(TMX_X)
#undef TMX_X

// The binding.
win::FARPROC LoadWinsockProc(const AnsiString& name);
win::FARPROC LoadWinsock2Proc(const AnsiString& name);
win::FARPROC LoadIPv6Proc(const AnsiString& name);
bool IsWinsockLoaded();
bool IsIPv6ApiAvailable();
void UnloadWinsock();
void IncWinsockUseCount();
void DecWinsockUseCount();
// The use count goes down; at 0 or less Winsock is unloaded under the same hold of the lock (last socket gone).
void ReleaseWinsockUse();
int WinsockUseCount();
std::uint8_t& ReqVerLow();
std::uint8_t& ReqVerHigh();
const win::in6_addr& IPv6AnyAddr();
const win::in6_addr& IPv6LoopbackAddr();

// The error-text table of the platform's socket codes; codes outside it give other.
String WinsockErrorTextOr(int code, const String& other);
String BindingErrorText(int code);
String BindingErrorTextWithCode(int code);

// Locked wrappers: the use count is raised for the duration of one call.
void SocketSetLastError(int error);
int SocketGetLastError();
int SocketRecv(win::SOCKET s, void* buf, int len, int flags);
int SocketSetSockOpt(win::SOCKET s, int level, int optname, const void* optval, int optlen);
int SocketGetSockOpt(win::SOCKET s, int level, int optname, void* optval, int* optlen);
win::u_short SocketNtohs(win::u_short v);
win::u_long SocketHtonl(win::u_long v);
int SocketWSAIoctl(win::SOCKET s, win::DWORD code, void* inBuf, win::DWORD inLen, void* outBuf, win::DWORD outLen,
                   win::DWORD* bytesReturned);
AnsiString SocketInetNtoa(win::in_addr in);
int SocketGetHostName(AnsiString& name);

void WinsockUnitStartup();
void WinsockUnitShutdown();

}  // namespace tmx
