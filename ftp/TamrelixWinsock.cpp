#include "ftp/TamrelixWinsock.h"

#include <atomic>
#include <map>

#include "platform/rtl/files.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/syncobjs.h"
#include "platform/win/winuser.h"

namespace tmx {
namespace {

struct EntryInfo {
  const char* name;
  int lib;
};
const EntryInfo kEntries[] = {
#define TMX_X(getter, name, lib) {#name, lib},
    TMX_WINSOCK_ENTRIES(TMX_X)
#undef TMX_X
};

struct Binding {
  TTmxCriticalSection lock;
  int useCount = 0;
  win::HMODULE wsock32 = nullptr, ws2_32 = nullptr, ipv6 = nullptr, wship6 = nullptr;
  win::WSADATA data;
  std::atomic<win::FARPROC> entries[weidCount] = {};
  std::uint8_t verLow = 2, verHigh = 2;
  win::in6_addr any, loopback;
};
Binding& B() {
  static Binding* b = new Binding;
  return *b;
}

String SystemText() { return rtl::SysErrorMessage(win::GetLastError()); }

win::HMODULE LoadOrFail(const char16_t* name) {
  win::HMODULE h = win::LoadLibraryW(name);
  if (!h) throw rtl::Exception(String(u"Unable to load ") + name + u" - " + SystemText());
  return h;
}

win::FARPROC ProcOrFail(win::HMODULE lib, const AnsiString& name, const char16_t* libName) {
  win::FARPROC f = win::GetProcAddress(lib, name.c_str());
  if (!f)
    throw ESocketAPIException(u"Procedure " + UnicodeFromAnsi(name) + u" not found in " + libName + u" - " +
                              SystemText());
  return f;
}

// Raises the use count around one call.
template <class F>
auto Counted(F f) {
  IncWinsockUseCount();
  rtl::ScopeExit drop([] { DecWinsockUseCount(); });
  return f();
}

}  // namespace

win::FARPROC WinsockEntry(int id) {
  win::FARPROC f = B().entries[id].load();
  if (f) return f;
  const EntryInfo& e = kEntries[id];
  f = e.lib == 0 ? LoadWinsockProc(e.name) : e.lib == 1 ? LoadWinsock2Proc(e.name) : LoadIPv6Proc(e.name);
  B().entries[id].store(f);
  return f;
}

win::FARPROC LoadWinsockProc(const AnsiString& name) {
  rtl::TCriticalSectionLock h(B().lock);
  auto& b = B();
  if (!b.wsock32) {
    b.wsock32 = LoadOrFail(u"wsock32.dll");
    auto startup = reinterpret_cast<decltype(&win::WSAStartup)>(ProcOrFail(b.wsock32, "WSAStartup", u"wsock32.dll"));
    int rc = startup(static_cast<win::WORD>(b.verHigh * 256 + b.verLow), &b.data);
    if (rc != 0) throw ESocketAPIException(u"Winsock startup error ws2_32.dll - " + BindingErrorTextWithCode(rc));
  }
  if (name.empty()) return nullptr;
  return ProcOrFail(b.wsock32, name, u"wsock32.dll");
}

win::FARPROC LoadWinsock2Proc(const AnsiString& name) {
  rtl::TCriticalSectionLock h(B().lock);
  auto& b = B();
  if (!b.ws2_32) {
    LoadWinsockProc("");
    b.ws2_32 = LoadOrFail(u"ws2_32.dll");
  }
  if (name.empty()) return nullptr;
  return ProcOrFail(b.ws2_32, name, u"ws2_32.dll");
}

win::FARPROC LoadIPv6Proc(const AnsiString& name) {
  rtl::TCriticalSectionLock h(B().lock);
  auto& b = B();
  if (!b.ipv6) {
    LoadWinsock2Proc("");
    b.ipv6 = b.ws2_32;
    if (!win::GetProcAddress(b.ws2_32, "getaddrinfo")) b.ipv6 = b.wship6 = LoadOrFail(u"wship6.dll");
  }
  return ProcOrFail(b.ipv6, name, u"ws2_32.dll");
}

bool IsWinsockLoaded() {
  rtl::TCriticalSectionLock h(B().lock);
  return B().wsock32 != nullptr;
}

bool IsIPv6ApiAvailable() {
  if (B().verHigh <= 1 || B().verLow <= 1) return false;
  win::OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  win::GetVersionExW(&v);
  return v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion > 0);
}

void UnloadWinsock() {
  rtl::TCriticalSectionLock h(B().lock);
  auto& b = B();
  if (!b.wsock32 || b.useCount != 0) return;
  reinterpret_cast<decltype(&win::WSACleanup)>(win::GetProcAddress(b.wsock32, "WSACleanup"))();
  if (b.ws2_32) win::FreeLibrary(b.ws2_32);
  b.ws2_32 = b.ipv6 = nullptr;
  if (b.wship6) win::FreeLibrary(b.wship6);
  b.wship6 = nullptr;
  for (int i = 0; i < weidCount; ++i) b.entries[i] = nullptr;
  win::FreeLibrary(b.wsock32);
  b.wsock32 = nullptr;
}

void IncWinsockUseCount() {
  rtl::TCriticalSectionLock h(B().lock);
  ++B().useCount;
}
void DecWinsockUseCount() {
  rtl::TCriticalSectionLock h(B().lock);
  --B().useCount;
}
void ReleaseWinsockUse() {
  rtl::TCriticalSectionLock h(B().lock);
  if (--B().useCount <= 0) UnloadWinsock();
}
int WinsockUseCount() {
  rtl::TCriticalSectionLock h(B().lock);
  return B().useCount;
}
std::uint8_t& ReqVerLow() { return B().verLow; }
std::uint8_t& ReqVerHigh() { return B().verHigh; }
const win::in6_addr& IPv6AnyAddr() { return B().any; }
const win::in6_addr& IPv6LoopbackAddr() { return B().loopback; }

String WinsockErrorTextOr(int code, const String& other) {
  static const std::map<int, const char16_t*> texts = {
      {0, u"No Error"},
      {10004, u"Interrupted system call"},
      {10009, u"Bad file number"},
      {10013, u"Permission denied"},
      {10014, u"Bad address"},
      {10022, u"Invalid argument"},
      {10024, u"Too many open files"},
      {10035, u"Operation would block"},
      {10036, u"Operation now in progress"},
      {10037, u"Operation already in progress"},
      {10038, u"Socket operation on non-socket"},
      {10039, u"Destination address required"},
      {10040, u"Message too long"},
      {10041, u"Protocol wrong type for socket"},
      {10042, u"Protocol not available"},
      {10043, u"Protocol not supported"},
      {10044, u"Socket type not supported"},
      {10045, u"Operation not supported on socket"},
      {10046, u"Protocol family not supported"},
      {10047, u"Address family not supported by protocol family"},
      {10048, u"Address already in use"},
      {10049, u"Address not available"},
      {10050, u"Network is down"},
      {10051, u"Network is unreachable"},
      {10052, u"Network dropped connection on reset"},
      {10053, u"Connection aborted"},
      {10054, u"Connection reset by peer"},
      {10055, u"No buffer space available"},
      {10056, u"Socket is already connected"},
      {10057, u"Socket is not connected"},
      {10058, u"Can't send after socket shutdown"},
      {10059, u"Too many references: can't splice"},
      {10060, u"Connection timed out"},
      {10061, u"Connection refused"},
      {10062, u"Too many levels of symbolic links"},
      {10063, u"File name too long"},
      {10064, u"Host is down"},
      {10065, u"No route to host"},
      {10066, u"Directory not empty"},
      {10067, u"Too many processes"},
      {10068, u"Too many users"},
      {10069, u"Disc quota exceeded"},
      {10070, u"Stale NFS file handle"},
      {10071, u"Too many levels of remote in path"},
      {10091, u"Network sub-system is unusable"},
      {10092, u"WinSock DLL cannot support this application"},
      {10093, u"WinSock not initialized"},
      {10108, u"Service not found"},
      {11001, u"Host not found"},
      {11002, u"Non-authoritative host not found"},
      {11003, u"Non-recoverable error"},
      {11004, u"No Data"},
  };
  auto it = texts.find(code);
  return it == texts.end() ? other : String(it->second);
}

String BindingErrorText(int code) { return WinsockErrorTextOr(code, u"Not a WinSock error"); }
String BindingErrorTextWithCode(int code) { return BindingErrorText(code) + u" (#" + rtl::IntToStr(code) + u")"; }

void SocketSetLastError(int error) {
  Counted([&] {
    WinsockWSASetLastError(error);
    return 0;
  });
}
int SocketGetLastError() {
  return Counted([] { return WinsockWSAGetLastError(); });
}
int SocketRecv(win::SOCKET s, void* buf, int len, int flags) {
  return Counted([&] { return WinsockRecv(s, static_cast<char*>(buf), len, flags); });
}
int SocketSetSockOpt(win::SOCKET s, int level, int optname, const void* optval, int optlen) {
  return Counted([&] { return WinsockSetSockOpt(s, level, optname, static_cast<const char*>(optval), optlen); });
}
int SocketGetSockOpt(win::SOCKET s, int level, int optname, void* optval, int* optlen) {
  return Counted([&] { return WinsockGetSockOpt(s, level, optname, static_cast<char*>(optval), optlen); });
}
win::u_short SocketNtohs(win::u_short v) {
  return Counted([&] { return WinsockNtohs(v); });
}
win::u_long SocketHtonl(win::u_long v) {
  return Counted([&] { return WinsockHtonl(v); });
}
int SocketWSAIoctl(win::SOCKET s, win::DWORD code, void* inBuf, win::DWORD inLen, void* outBuf, win::DWORD outLen,
                   win::DWORD* bytesReturned) {
  return Counted(
      [&] { return WinsockWSAIoctl(s, code, inBuf, inLen, outBuf, outLen, bytesReturned, nullptr, nullptr); });
}
AnsiString SocketInetNtoa(win::in_addr in) {
  return Counted([&] {
    const char* p = WinsockInetNtoa(in);
    return p ? AnsiString(p) : AnsiString();
  });
}
int SocketGetHostName(AnsiString& name) {
  return Counted([&] {
    char buf[256] = {};
    int rc = WinsockGetHostName(buf, static_cast<int>(sizeof(buf)));
    name = rc < 0 ? AnsiString() : AnsiString(buf);
    return rc;
  });
}

void WinsockUnitStartup() {
  B();
  B().loopback.s6_addr[15] = 1;
  win::RegisterSocketEntryPoints();
}

void WinsockUnitShutdown() {}

}  // namespace tmx
