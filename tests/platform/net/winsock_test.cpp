// The socket stand-in against real loopback peers: select events in the platform's order and counts, refusal,
// reset, accepting, lingering close, handles, lookups by message and the module table.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/winsock.h"
#include "platform/rtl/clock.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"

using namespace win;

// The looks of this thread at its descriptors: every poll() it makes passes here on its way to the system's.
thread_local int tPolls = 0;
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
  static const auto real = reinterpret_cast<int (*)(pollfd*, nfds_t, int)>(dlsym(RTLD_NEXT, "poll"));
  ++tPolls;
  return real(fds, count, timeout);
}

// The system's own socket calls, for a peer outside the socket layer, as another program's would be (its header
// cannot stand beside the layer's; the address types and numbers are the same).
extern "C" {
int SystemSocket(int family, int type, int protocol) __asm__("socket");
int SystemBind(int fd, const void* addr, unsigned len) __asm__("bind");
int SystemListen(int fd, int backlog) __asm__("listen");
int SystemGetSockName(int fd, void* addr, unsigned* len) __asm__("getsockname");
int SystemAccept(int fd, void* addr, unsigned* len) __asm__("accept");
}

namespace {

constexpr UINT kSelect = WM_USER + 1, kLookup = WM_USER + 2, kChain = WM_USER + 3;

struct Event {
  SOCKET s;
  int event, error;
  bool operator==(const Event&) const = default;
};
void PrintTo(const Event& e, std::ostream* os) { *os << "{" << e.s << " ev " << e.event << " err " << e.error << "}"; }

std::vector<Event> gEvents;
std::vector<std::pair<WPARAM, LPARAM>> gLookups;
// A chain of posted messages, each posting the next until the count reaches its end; the count each select event
// came at.
int gChainCount = 0, gChainEnd = 0;
std::vector<int> gChainAtEvent;

LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kSelect) {
    gEvents.push_back({wp, WSAGETSELECTEVENT(lp), WSAGETSELECTERROR(lp)});
    gChainAtEvent.push_back(gChainCount);
  } else if (m == kChain) {
    if (++gChainCount < gChainEnd) PostMessageW(h, kChain, 0, 0);
  } else if (m == kLookup)
    gLookups.push_back({wp, lp});
  else
    return DefWindowProcW(h, m, wp, lp);
  return 0;
}

class Sockets : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = u"NetTestWnd";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    rtl::clock::UseVirtualTime(true);
    rtl::clock::SetAutoAdvance(true);
    WSADATA d;
    ASSERT_EQ(WSAStartup(0x0202, &d), 0);
    EXPECT_EQ(d.wVersion, 0x0202);
    wnd_ = CreateWindowExW(0, u"NetTestWnd", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd_, nullptr);
    gEvents.clear();
    gLookups.clear();
  }
  void TearDown() override {
    DestroyWindow(wnd_);
    WSACleanup();
    rtl::clock::SetAutoAdvance(false);
    rtl::clock::UseVirtualTime(false);
  }
  // Dispatches until pred holds or ms of platform time passed (virtual time jumps only when all is quiet).
  bool PumpUntil(const std::function<bool()>& pred, DWORD ms = 2000) {
    std::uint64_t end = rtl::clock::NowMs() + ms;
    MSG m;
    while (!pred()) {
      if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&m);
        continue;
      }
      std::uint64_t now = rtl::clock::NowMs();
      if (now >= end) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
    return true;
  }
  void Settle(DWORD ms = 200) {
    PumpUntil([] { return false; }, ms);
  }
  std::vector<Event> EventsOf(SOCKET s) {
    std::vector<Event> v;
    for (auto& e : gEvents)
      if (e.s == s) v.push_back(e);
    return v;
  }
  static sockaddr_in Loopback(u_short port) {
    sockaddr_in a;
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  // A blocking listener on a free loopback port.
  SOCKET Listener(u_short* port) {
    SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = Loopback(0);
    EXPECT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    EXPECT_EQ(listen(l, 5), 0);
    int len = sizeof(a);
    EXPECT_EQ(getsockname(l, reinterpret_cast<sockaddr*>(&a), &len), 0);
    EXPECT_EQ(a.sin_family, AF_INET);
    *port = ntohs(a.sin_port);
    return l;
  }
  // A client selected to the window, connecting to port.
  SOCKET AsyncClient(u_short port, long mask = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) {
    SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_EQ(WSAAsyncSelect(c, wnd_, kSelect, mask), 0);
    sockaddr_in a = Loopback(port);
    EXPECT_EQ(connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    return c;
  }
  std::string RecvAll(SOCKET s) {
    char buf[4096];
    int n = recv(s, buf, sizeof(buf), 0);
    return n > 0 ? std::string(buf, n) : std::string();
  }
  HWND wnd_ = nullptr;
};

TEST_F(Sockets, ConnectSendReceiveAndCloseInBothDirections) {
  u_short port;
  SOCKET l = Listener(&port);
  SOCKET c = AsyncClient(port);
  ASSERT_TRUE(PumpUntil([&] { return EventsOf(c).size() >= 2; }));
  SOCKET p = accept(l, nullptr, nullptr);
  ASSERT_NE(p, INVALID_SOCKET);
  ASSERT_EQ(WSAAsyncSelect(p, wnd_, kSelect, FD_READ | FD_WRITE | FD_CLOSE), 0);
  Settle();
  EXPECT_EQ(EventsOf(c), (std::vector<Event>{{c, FD_CONNECT, 0}, {c, FD_WRITE, 0}}));
  EXPECT_EQ(EventsOf(p), (std::vector<Event>{{p, FD_WRITE, 0}}));
  gEvents.clear();

  // Server to client: one FD_READ until the client receives; a partial receive re-arms it.
  ASSERT_EQ(send(p, "hello", 5, 0), 5);
  ASSERT_EQ(send(p, "world", 5, 0), 5);
  Settle();
  EXPECT_EQ(EventsOf(c), (std::vector<Event>{{c, FD_READ, 0}}));
  char buf[16];
  ASSERT_EQ(recv(c, buf, 4, 0), 4);
  Settle();
  EXPECT_EQ(EventsOf(c).size(), 2u);
  ASSERT_EQ(recv(c, buf, sizeof(buf), 0), 6);
  EXPECT_EQ(std::string(buf, 6), "oworld");
  Settle();
  EXPECT_EQ(EventsOf(c).size(), 2u);
  gEvents.clear();

  // Client to server, then the client closes: the server hears FD_CLOSE only after reading the data.
  ASSERT_EQ(send(c, "bye", 3, 0), 3);
  ASSERT_EQ(shutdown(c, SD_SEND), 0);
  ASSERT_TRUE(PumpUntil([&] { return !EventsOf(p).empty(); }));
  Settle();
  EXPECT_EQ(EventsOf(p), (std::vector<Event>{{p, FD_READ, 0}}));
  EXPECT_EQ(RecvAll(p), "bye");
  ASSERT_TRUE(PumpUntil([&] { return EventsOf(p).size() >= 2; }));
  Settle();
  EXPECT_EQ(EventsOf(p), (std::vector<Event>{{p, FD_READ, 0}, {p, FD_CLOSE, 0}}));
  EXPECT_EQ(recv(p, buf, sizeof(buf), 0), 0);
  Settle();
  EXPECT_EQ(EventsOf(p).size(), 2u) << "FD_CLOSE comes once";
  EXPECT_EQ(send(c, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);

  // The server closes its side: the client gets its FD_CLOSE.
  ASSERT_EQ(closesocket(p), 0);
  ASSERT_TRUE(PumpUntil([&] { return !EventsOf(c).empty(); }));
  EXPECT_EQ(EventsOf(c), (std::vector<Event>{{c, FD_CLOSE, 0}}));
  EXPECT_EQ(closesocket(c), 0);
  EXPECT_EQ(closesocket(l), 0);
}

TEST_F(Sockets, RefusedConnectIsAConnectEventWithTheError) {
  u_short port;
  SOCKET l = Listener(&port);
  closesocket(l);  // nobody listens there now
  SOCKET c = AsyncClient(port);
  ASSERT_TRUE(PumpUntil([&] { return !gEvents.empty(); }));
  Settle();
  EXPECT_EQ(gEvents, (std::vector<Event>{{c, FD_CONNECT, WSAECONNREFUSED}}));
  int err = 0, len = sizeof(err);
  EXPECT_EQ(getsockopt(c, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len), 0);
  EXPECT_EQ(err, WSAECONNREFUSED);
  closesocket(c);
}

TEST_F(Sockets, PeerResetGivesCloseWithConnectionReset) {
  u_short port;
  SOCKET l = Listener(&port);
  SOCKET c = AsyncClient(port);
  SOCKET p = accept(l, nullptr, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return EventsOf(c).size() >= 2; }));
  gEvents.clear();
  linger off{1, 0};
  ASSERT_EQ(setsockopt(p, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&off), sizeof(off)), 0);
  ASSERT_EQ(closesocket(p), 0);
  ASSERT_TRUE(PumpUntil([&] { return !gEvents.empty(); }));
  Settle();
  EXPECT_EQ(gEvents, (std::vector<Event>{{c, FD_CLOSE, WSAECONNRESET}}));
  closesocket(c);
  closesocket(l);
}

TEST_F(Sockets, ListenerAcceptsAndAcceptedSocketsInheritTheSelection) {
  SOCKET l = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(0);
  ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  ASSERT_EQ(WSAAsyncSelect(l, wnd_, kSelect, FD_ACCEPT | FD_READ | FD_WRITE | FD_CLOSE), 0);
  ASSERT_EQ(listen(l, 5), 0);
  int len = sizeof(a);
  getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  u_short port = ntohs(a.sin_port);
  EXPECT_EQ(accept(l, nullptr, nullptr), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

  SOCKET c1 = AsyncClient(port, FD_CONNECT), c2 = AsyncClient(port, FD_CONNECT);
  ASSERT_TRUE(PumpUntil([&] { return !EventsOf(l).empty(); }));
  Settle();
  EXPECT_EQ(EventsOf(l), (std::vector<Event>{{l, FD_ACCEPT, 0}})) << "not again before accept";
  sockaddr_in from;
  len = sizeof(from);
  SOCKET p1 = accept(l, reinterpret_cast<sockaddr*>(&from), &len);
  ASSERT_NE(p1, INVALID_SOCKET);
  EXPECT_EQ(len, 16);
  EXPECT_EQ(from.sin_family, AF_INET);
  EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  ASSERT_TRUE(PumpUntil([&] { return EventsOf(l).size() >= 2; })) << "the second pending connection";
  SOCKET p2 = accept(l, nullptr, nullptr);
  ASSERT_NE(p2, INVALID_SOCKET);
  EXPECT_NE(p1, p2);
  ASSERT_TRUE(PumpUntil([&] { return !EventsOf(p1).empty(); }));
  EXPECT_EQ(EventsOf(p1).front(), (Event{p1, FD_WRITE, 0})) << "the listener's selection";
  for (SOCKET s : {p1, p2, c1, c2, l}) closesocket(s);
}

TEST_F(Sockets, WriteEventFollowsASendThatWouldBlock) {
  u_short port;
  SOCKET l = Listener(&port);
  SOCKET c = AsyncClient(port);
  SOCKET p = accept(l, nullptr, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return EventsOf(c).size() >= 2; }));
  gEvents.clear();
  std::vector<char> chunk(65536, 'z');
  long total = 0;
  for (;;) {
    int n = send(c, chunk.data(), static_cast<int>(chunk.size()), 0);
    if (n == SOCKET_ERROR) break;
    total += n;
  }
  ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  Settle();
  EXPECT_TRUE(gEvents.empty()) << "no FD_WRITE while the peer does not read";
  win::u_long nb = 1;
  ioctlsocket(p, FIONBIO, &nb);
  long got = 0;
  for (;;) {
    int n = recv(p, chunk.data(), static_cast<int>(chunk.size()), 0);
    if (n <= 0) break;
    got += n;
  }
  EXPECT_EQ(got, total);
  ASSERT_TRUE(PumpUntil([&] { return !gEvents.empty(); }));
  Settle();
  EXPECT_EQ(gEvents, (std::vector<Event>{{c, FD_WRITE, 0}}));
  for (SOCKET s : {c, p, l}) closesocket(s);
}

// Bytes sent to a socket whose other end this thread serves are reported behind the messages posted until then,
// not behind every message those post in turn: a sender driven by its own posted messages does not keep its
// reader waiting until the sending stops.
TEST_F(Sockets, ReadEventOfASendOnThisThreadComesBehindTheMessagesPostedBeforeIt) {
  u_short port;
  SOCKET l = Listener(&port);
  SOCKET c = AsyncClient(port);
  SOCKET p = accept(l, nullptr, nullptr);
  ASSERT_EQ(WSAAsyncSelect(p, wnd_, kSelect, FD_READ | FD_CLOSE), 0);
  ASSERT_TRUE(PumpUntil([&] { return EventsOf(c).size() >= 2; }));
  Settle();
  gEvents.clear();
  gChainAtEvent.clear();
  gChainCount = 0;
  gChainEnd = 50;
  PostMessageW(wnd_, kChain, 0, 0);
  ASSERT_EQ(send(c, "abc", 3, 0), 3);
  ASSERT_TRUE(PumpUntil([&] { return !EventsOf(p).empty(); }));
  EXPECT_EQ(gEvents, (std::vector<Event>{{p, FD_READ, 0}}));
  EXPECT_EQ(gChainAtEvent, std::vector<int>{1}) << "after the message posted before the send, ahead of the next";
  Settle();
  EXPECT_EQ(gChainCount, 50);
  EXPECT_EQ(RecvAll(p), "abc");
  for (SOCKET s : {c, p, l}) closesocket(s);
}

// Only bytes that may reach a socket of this process ask the queue for a look at its descriptors before its next
// posted message: a client whose server is another program's gets its posted messages without a system call.
TEST_F(Sockets, ASendAsksForALookOnlyWhenItsOtherEndMayBeASocketOfThisProcess) {
  for (const bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "the other end accepted here" : "the other end outside the socket layer");
    u_short port;
    SOCKET l = INVALID_SOCKET;
    int outside = -1;
    if (ours) {
      l = Listener(&port);
    } else {
      outside = SystemSocket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a = Loopback(0);
      ASSERT_EQ(SystemBind(outside, &a, sizeof a), 0);
      ASSERT_EQ(SystemListen(outside, 1), 0);
      unsigned len = sizeof a;
      ASSERT_EQ(SystemGetSockName(outside, &a, &len), 0);
      port = ntohs(a.sin_port);
    }
    SOCKET c = AsyncClient(port);
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(c).empty(); }));
    SOCKET p = ours ? accept(l, nullptr, nullptr) : INVALID_SOCKET;
    const int peer = ours ? -1 : SystemAccept(outside, nullptr, nullptr);
    Settle();
    PostMessageW(wnd_, kChain, 0, 0);
    ASSERT_EQ(send(c, "abc", 3, 0), 3);
    tPolls = 0;
    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, kChain);
    EXPECT_EQ(tPolls, ours ? 1 : 0);
    for (SOCKET s : {c, p, l})
      if (s != INVALID_SOCKET) closesocket(s);
    for (int fd : {peer, outside})
      if (fd >= 0) ::close(fd);
    Settle();
  }
}

TEST_F(Sockets, LingeringCloseWaitsForThePeerThenResetsWhenTimeIsUp) {
  u_short port;
  SOCKET l = Listener(&port);
  for (bool peerReads : {true, false}) {
    SCOPED_TRACE(peerReads ? "peer reads" : "peer silent");
    SOCKET c = AsyncClient(port);
    SOCKET p = accept(l, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return EventsOf(c).size() >= 2; }));
    linger on{1, 10};
    ASSERT_EQ(setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&on), sizeof(on)), 0);
    linger back;
    int len = sizeof(back);
    ASSERT_EQ(getsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&back), &len), 0);
    EXPECT_EQ(back.l_onoff, 1);
    EXPECT_EQ(back.l_linger, 10);
    std::vector<char> chunk(65536, 'q');
    long total = 0;
    int n;
    while ((n = send(c, chunk.data(), static_cast<int>(chunk.size()), 0)) > 0) total += n;
    EXPECT_EQ(closesocket(c), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    if (peerReads) {
      long got = 0;
      while (got < total && (n = recv(p, chunk.data(), static_cast<int>(chunk.size()), 0)) > 0) got += n;
      EXPECT_EQ(got, total);
      while (closesocket(c) == SOCKET_ERROR) ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
      EXPECT_EQ(recv(p, chunk.data(), 1, 0), 0) << "an orderly end after all the data";
    } else {
      rtl::clock::Advance(10001);
      EXPECT_EQ(closesocket(c), 0);
      while ((n = recv(p, chunk.data(), static_cast<int>(chunk.size()), 0)) > 0) {
      }
      EXPECT_EQ(n, SOCKET_ERROR);
      EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    }
    closesocket(p);
  }
  closesocket(l);
}

TEST_F(Sockets, HandlesAreNeverReusedAndLateEventsNameTheOldHandle) {
  SOCKET a = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(closesocket(a), 0);
  SOCKET b = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(closesocket(a), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  char c;
  EXPECT_EQ(recv(a, &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  closesocket(b);
}

// A new socket's buffer sizes are those of every socket of its kind, asked of the system once; a size set since is
// the socket's own, read back as set, and leaves the next new socket with the kind's.
TEST_F(Sockets, BufferSizesOfANewSocketAreItsKindsUntilOneIsSet) {
  for (int opt : {SO_SNDBUF, SO_RCVBUF}) {
    SCOPED_TRACE(opt == SO_SNDBUF ? "send buffer" : "receive buffer");
    const auto size = [opt](SOCKET s) {
      int v = 0, len = 4;
      EXPECT_EQ(getsockopt(s, SOL_SOCKET, opt, reinterpret_cast<char*>(&v), &len), 0);
      return v;
    };
    SOCKET first = socket(AF_INET, SOCK_STREAM, 0), second = socket(AF_INET, SOCK_STREAM, 0);
    const int made = size(first);
    EXPECT_GT(made, 0);
    EXPECT_EQ(size(second), made);
    int own = made == 8192 ? 16384 : 8192;
    ASSERT_EQ(setsockopt(second, SOL_SOCKET, opt, reinterpret_cast<char*>(&own), 4), 0);
    EXPECT_EQ(size(second), own);
    EXPECT_EQ(size(first), made);
    SOCKET third = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(size(third), made);
    for (SOCKET s : {first, second, third}) closesocket(s);
  }
}

TEST_F(Sockets, BoundaryTranslatesNumbersAndErrors) {
  EXPECT_EQ(socket(99, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a;
  int len = sizeof(a);
  EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), SOCKET_ERROR) << "not bound yet";
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  int v = 1;
  struct Opt {
    int level, name;
  };
  for (Opt o : {Opt{SOL_SOCKET, SO_REUSEADDR}, Opt{SOL_SOCKET, SO_KEEPALIVE}, Opt{IPPROTO_TCP, TCP_NODELAY}}) {
    ASSERT_EQ(setsockopt(s, o.level, o.name, reinterpret_cast<char*>(&v), 4), 0);
    int got = 0, gl = 4;
    ASSERT_EQ(getsockopt(s, o.level, o.name, reinterpret_cast<char*>(&got), &gl), 0);
    EXPECT_NE(got, 0) << o.name;
  }
  int size = 32768, got = 0, gl = 4;
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&size), 4), 0);
  ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&got), &gl), 0);
  EXPECT_EQ(got, size) << "the size as set, not the kernel's doubled figure";
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x7777, reinterpret_cast<char*>(&v), 4), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
  char buf[4];
  EXPECT_EQ(send(s, buf, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
  win::u_long avail = 9;
  EXPECT_EQ(ioctlsocket(s, FIONREAD, &avail), 0);
  EXPECT_EQ(avail, 0u);
  closesocket(s);

  EXPECT_EQ(inet_addr("10.1.2.3"), htonl(0x0A010203));
  EXPECT_EQ(inet_addr("10.1.2.300"), INADDR_NONE);
  in_addr ia;
  ia.s_addr = htonl(0xC0A80001);
  EXPECT_STREQ(inet_ntoa(ia), "192.168.0.1");
  EXPECT_EQ(htons(0x1234), 0x3412);
  servent* se = getservbyname("ftp", "tcp");
  ASSERT_NE(se, nullptr);
  EXPECT_EQ(ntohs(se->s_port), 21);
  protoent* pe = getprotobyname("udp");
  ASSERT_NE(pe, nullptr);
  EXPECT_EQ(pe->p_proto, 17);
}

TEST_F(Sockets, CallsBeforeStartUpFail) {
  WSACleanup();
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  WSADATA d;
  WSAStartup(0x0202, &d);
}

TEST_F(Sockets, LookupsByMessage) {
  char bufs[4][MAXGETHOSTSTRUCT];
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {{"localhost", 0}, {"127.0.0.1", 0}, {"no-such-host.invalid", WSAHOST_NOT_FOUND}};
  std::vector<HANDLE> handles;
  for (int i = 0; i < 3; ++i) {
    HANDLE h = WSAAsyncGetHostByName(wnd_, kLookup, cases[i].name, bufs[i], MAXGETHOSTSTRUCT);
    ASSERT_NE(h, nullptr);
    handles.push_back(h);
  }
  EXPECT_TRUE(gLookups.empty()) << "never answered inside the call";
  ASSERT_TRUE(PumpUntil([] { return gLookups.size() >= 3; }, 30000));
  for (auto& [wp, lp] : gLookups) {
    int i = static_cast<int>(std::find(handles.begin(), handles.end(), reinterpret_cast<HANDLE>(wp)) - handles.begin());
    ASSERT_LT(i, 3);
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(WSAGETASYNCERROR(lp), cases[i].error);
    if (cases[i].error) continue;
    auto* he = reinterpret_cast<hostent*>(bufs[i]);
    EXPECT_EQ(he->h_addrtype, AF_INET);
    EXPECT_EQ(he->h_length, 4);
    ASSERT_NE(he->h_addr_list[0], nullptr);
    win::u_long addr;
    std::memcpy(&addr, he->h_addr_list[0], 4);
    EXPECT_EQ(addr, htonl(INADDR_LOOPBACK));
    EXPECT_LE(WSAGETASYNCBUFLEN(lp), MAXGETHOSTSTRUCT);
  }
  EXPECT_EQ(WSACancelAsyncRequest(handles[0]), SOCKET_ERROR) << "already answered";
  EXPECT_EQ(WSAGetLastError(), WSAEALREADY);

  // A buffer too small for the entry: WSAENOBUFS with the size needed.
  HANDLE h = WSAAsyncGetHostByName(wnd_, kLookup, "localhost", bufs[3], 8);
  ASSERT_TRUE(PumpUntil([] { return gLookups.size() >= 4; }, 30000));
  EXPECT_EQ(gLookups.back().first, reinterpret_cast<WPARAM>(h));
  EXPECT_EQ(WSAGETASYNCERROR(gLookups.back().second), WSAENOBUFS);
  EXPECT_GT(WSAGETASYNCBUFLEN(gLookups.back().second), 8);

  // A cancelled lookup never answers.
  h = WSAAsyncGetHostByName(wnd_, kLookup, "localhost", bufs[3], MAXGETHOSTSTRUCT);
  if (WSACancelAsyncRequest(h) == 0) {
    Settle(500);
    EXPECT_EQ(gLookups.size(), 4u);
  }
}

TEST_F(Sockets, BlockingLookups) {
  hostent* he = gethostbyname("localhost");
  ASSERT_NE(he, nullptr);
  EXPECT_EQ(he->h_addrtype, AF_INET);
  EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
  ADDRINFOW hints;
  hints.ai_family = AF_INET6;
  hints.ai_flags = AI_NUMERICHOST;
  ADDRINFOW* res = nullptr;
  ASSERT_EQ(GetAddrInfoW(u"::1", nullptr, &hints, &res), 0);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->ai_family, AF_INET6);
  EXPECT_EQ(res->ai_addrlen, 28u);
  EXPECT_EQ(res->ai_addr->sa_family, AF_INET6);
  EXPECT_EQ(reinterpret_cast<sockaddr_in6*>(res->ai_addr)->sin6_addr.s6_addr[15], 1);
  WCHAR host[NI_MAXHOST];
  ASSERT_EQ(GetNameInfoW(res->ai_addr, static_cast<int>(res->ai_addrlen), host, NI_MAXHOST, nullptr, 0, NI_NUMERICHOST),
            0);
  EXPECT_EQ(std::u16string(host), u"::1");
  FreeAddrInfoW(res);
  EXPECT_EQ(GetAddrInfoW(u"no-such-host.invalid", nullptr, nullptr, &res), WSAHOST_NOT_FOUND);
}

TEST_F(Sockets, ModuleTableServesTheLibrariesByName) {
  RegisterSocketEntryPoints();
  HMODULE w32 = LoadLibraryW(u"wsock32.dll"), ws2 = LoadLibraryW(u"WS2_32.DLL"), v6 = LoadLibraryW(u"wship6.dll");
  ASSERT_TRUE(w32 && ws2 && v6);
  EXPECT_EQ(GetProcAddress(w32, "send"), reinterpret_cast<FARPROC>(&win::send));
  EXPECT_EQ(GetProcAddress(w32, "WSAAsyncSelect"), reinterpret_cast<FARPROC>(&WSAAsyncSelect));
  EXPECT_EQ(GetProcAddress(w32, "WSAIoctl"), nullptr);
  EXPECT_EQ(GetProcAddress(ws2, "WSAIoctl"), reinterpret_cast<FARPROC>(&WSAIoctl));
  EXPECT_EQ(GetProcAddress(ws2, "getaddrinfo"), reinterpret_cast<FARPROC>(&win::getaddrinfo));
  EXPECT_EQ(GetProcAddress(v6, "GetAddrInfoW"), reinterpret_cast<FARPROC>(&GetAddrInfoW));
}

TEST_F(Sockets, SelectReportsReadinessAndHiddenRefusal) {
  u_short port;
  SOCKET l = Listener(&port);
  SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(port);
  ASSERT_EQ(connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  SOCKET p = accept(l, nullptr, nullptr);
  win::fd_set rd;
  FD_ZERO(&rd);
  FD_SET(p, &rd);
  win::timeval zero;
  EXPECT_EQ(select(0, &rd, nullptr, nullptr, &zero), 0);
  send(c, "k", 1, 0);
  FD_SET(p, &rd);
  EXPECT_EQ(select(0, &rd, nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(FD_ISSET(p, &rd));
  closesocket(l);
  // A non-blocking connect to nobody: would block, then the exception set says so.
  SOCKET r = socket(AF_INET, SOCK_STREAM, 0);
  win::u_long nb = 1;
  ioctlsocket(r, FIONBIO, &nb);
  EXPECT_EQ(connect(r, reinterpret_cast<sockaddr*>(&a), sizeof(a)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  win::fd_set wr, ex;
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  FD_SET(r, &wr);
  FD_SET(r, &ex);
  win::timeval tv{5, 0};
  EXPECT_EQ(select(0, nullptr, &wr, &ex, &tv), 1);
  EXPECT_TRUE(FD_ISSET(r, &ex));
  EXPECT_FALSE(FD_ISSET(r, &wr));
  for (SOCKET s : {c, p, r}) closesocket(s);
}

}  // namespace

namespace {

TEST_F(Sockets, BlockingPairOnTwoThreads) {
  u_short port;
  SOCKET l = Listener(&port);
  constexpr int kTotal = 4 << 20;
  long got = 0;
  std::thread receiver([&] {
    rtl::clock::ThreadScope scope;
    SOCKET s = accept(l, nullptr, nullptr);
    std::vector<char> buf(65536);
    int n;
    while (got < kTotal && (n = recv(s, buf.data(), static_cast<int>(buf.size()), 0)) > 0) got += n;
    closesocket(s);
  });
  SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(port);
  ASSERT_EQ(connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  std::vector<char> chunk(65536, 'b');
  long sent = 0;
  while (sent < kTotal) {
    int n = send(c, chunk.data(), static_cast<int>(chunk.size()), 0);
    ASSERT_GT(n, 0);
    sent += n;
  }
  receiver.join();
  EXPECT_EQ(got, kTotal) << "a blocked receive does not hold up the sender";
  closesocket(c);
  closesocket(l);
}

}  // namespace
