#pragma once
// The Linux side of the socket stand-in, the only unit that includes the system's socket headers. Arguments and
// records use the platform's numbers and layouts; on failure err receives the platform's error number.
#include <cstdint>
#include <string>
#include <vector>

namespace win::netsys {

int MapErrno(int e);

int Socket(int af, int type, int protocol, int& err);
void Close(int fd);
void SetKernelLinger(int fd, bool abortive);  // {1, 0} resets at close; otherwise linger off
bool SetNonBlocking(int fd, bool on);
int Bind(int fd, const void* addr, int len, int& err);
int Listen(int fd, int backlog, int& err);
int Accept(int fd, void* addr, int* len, int& err);  // the new descriptor
int Connect(int fd, const void* addr, int len, int& err);
long Send(int fd, const void* buf, int len, int flags, const void* to, int tolen, int& err);
long Recv(int fd, void* buf, int len, int flags, void* from, int* fromlen, int& err);
int Shutdown(int fd, int how, int& err);
int SetOption(int fd, int level, int name, const void* val, int len, int& err);  // not SO_LINGER
int GetOption(int fd, int level, int name, void* val, int* len, int& err);
int Name(int fd, bool peer, void* addr, int* len, int& err);
int Readable(int fd);      // bytes waiting (FIONREAD), -1 on failure
int Unsent(int fd);        // bytes not yet taken by the peer (SIOCOUTQ)
int PendingError(int fd);  // SO_ERROR as the platform's number, 0 for none
int AtMark(int fd);
int SetKeepAliveValues(int fd, bool on, std::uint32_t timeMs, std::uint32_t intervalMs, int& err);
// ---- changes of the machine's addresses and routes ------------------------------------------------------------
constexpr int kAddressesChanged = 1, kRoutesChanged = 2;
// A non-blocking descriptor that hears of changes of the machine's IPv4 and IPv6 addresses and routes; -1 when the
// system gives none.
int OpenChangeListener();
// What the kernel's reports waiting on the listener say changed (kAddressesChanged, kRoutesChanged), reading at most
// maxReads of them; a change of an address changes routes too, and reports lost for want of room count as both.
// -1 when the listener failed.
int ReadChanges(int fd, int maxReads);

// Waits up to ms (real time) for any of the descriptors to become ready for the events; -1 on failure.
int PollReal(int* fds, short* events, short* revents, int count, int ms);

// ---- names --------------------------------------------------------------------------------------------------
struct AddrEntry {
  int family = 0, socktype = 0, protocol = 0;
  std::string canonName;
  std::vector<std::uint8_t> addr;  // the platform's socket address record
};
// getaddrinfo with the platform's hints; returns 0 or the platform's error number.
int Resolve(const char* node, const char* service, int flags, int family, int socktype, int protocol,
            std::vector<AddrEntry>& out);
int NameInfo(const void* sa, int salen, std::string* host, std::string* serv, int flags);
struct HostInfo {
  std::string name;
  std::vector<std::string> aliases;
  int type = 0, length = 0;
  std::vector<std::string> addrs;  // raw addresses of length bytes each
};
int HostByName(const char* name, HostInfo& out);
int HostByAddr(const void* addr, int len, int type, HostInfo& out);
struct NamedEntry {
  std::string name, proto;
  std::vector<std::string> aliases;
  int number = 0;  // port in network order or protocol number
};
int ServiceByName(const char* name, const char* proto, NamedEntry& out);
int ProtocolByName(const char* name, NamedEntry& out);
int HostName(std::string& out);
std::uint32_t InetAddr(const char* text);  // network order, 0xFFFFFFFF for no address
std::string InetNtoa(std::uint32_t addr);

}  // namespace win::netsys
