// The socket table, the platform's call semantics over the Linux layer (sys.cpp), asynchronous selection served by
// the window thread's event loop, lingering closes and descriptor sets.
#include "platform/net/winsock.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/net/net_internal.h"
#include "platform/net/sys.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"

namespace win {
namespace net {

std::atomic<int>& InFlight() {
  static std::atomic<int> n{0};
  return n;
}

int Fail(int error) {
  rtl::SetLastError(static_cast<rtl::Cardinal>(error));
  return SOCKET_ERROR;
}

namespace {

constexpr short kReadEvents = POLLIN | POLLRDHUP;

struct Sock {
  SOCKET handle = INVALID_SOCKET;
  int fd = -1;
  int af = 0, type = 0, protocol = 0;
  bool buffersAsMade = false;  // its buffer sizes are still those every socket of its kind is made with
  bool nonBlocking = false, bound = false, listening = false, connected = false, connecting = false;
  bool shutRd = false, shutWr = false, failed = false;
  bool inFlight = false;        // a selected connect under way: holds the virtual clock
  bool accepted = false;        // made by accept(): the other end of a connection may be a socket of this process
  int pendingConnectError = 0;  // a refusal that connect() answered with "would block"
  bool connectErrorReported = false;
  // Asynchronous selection.
  HWND hwnd = nullptr;
  UINT msg = 0;
  long mask = 0;
  bool readArmed = true, writeArmed = true, acceptArmed = true, closeDone = false, hangupSeen = false;
  // Linger as the program set it; the kernel gets only the abortive form, and only when it has not got it already
  // (1 abortive, 0 off as every new socket starts, -1 not known: an accepted socket's is its listener's).
  linger lingerOpt;
  signed char kernelAbortive = 0;
  bool exclusiveAddr = false;
  std::uint64_t lingerDeadline = 0;                     // platform clock
  std::chrono::steady_clock::time_point lingerRealEnd;  // and real time: whichever passes first
  // A connected stream's peer, once asked (it never changes; a client asks it before each data connection).
  sockaddr_storage peer;
  int peerLen = 0;
  // The watch on the window thread's loop (watching: it has one, waiting for watchEvents; none stands for no watch).
  DWORD watchThread = 0;
  int watchId = -1;
  short watchEvents = 0;
  bool watching = false;
  // Each asking for a change notification (WSAIoctl) earns one event.
  bool addressListArmed = false, routeArmed = false;
};

// A thread's own descriptor in its loop: other threads ask it to redo the watches of sockets it serves.
struct LoopControl {
  int efd = -1;
  std::vector<SOCKET> dirty;
  std::vector<int> dropWatches;
};

struct Table {
  std::mutex mu;
  std::map<SOCKET, std::shared_ptr<Sock>> socks;
  std::map<DWORD, LoopControl> loops;
  // The buffer sizes a new socket is made with, by family, type, protocol and option, once asked: a client asks
  // them of every socket it makes (one per data connection).
  std::map<std::tuple<int, int, int, int>, int> madeBufferSizes;
  SOCKET next = 0x100;
  int started = 0;
  // The process's one listener for changes of the machine's addresses and routes, open while a socket waits for
  // one, watched on the loop of the thread that opened it.
  struct {
    int fd = -1;
    DWORD thread = 0;
    int watchId = -1;
  } changes;
};
Table& T() {
  static Table* t = new Table;  // lives to the end of the process: watch callbacks may still run at exit
  return *t;
}

std::shared_ptr<Sock> Find(SOCKET s) {
  auto& t = T();
  auto it = t.socks.find(s);
  return it == t.socks.end() ? nullptr : it->second;
}

// Gives a new socket its handle (never reused within a run); the caller holds the table lock.
SOCKET Register(const std::shared_ptr<Sock>& s) {
  auto& t = T();
  s->handle = t.next;
  t.next += 4;
  t.socks[s->handle] = s;
  return s->handle;
}

struct Post {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
void Deliver(const std::vector<Post>& posts) {
  for (auto& p : posts) PostMessageW(p.hwnd, p.msg, p.wp, p.lp);
}
void Queue(std::vector<Post>& posts, const Sock& s, long event, int error) {
  if (s.hwnd && (s.mask & event))
    posts.push_back({s.hwnd, s.msg, s.handle, WSAMAKESELECTREPLY(WORD(event), WORD(error))});
}

// A stream socket carries data once connected; a datagram socket once it has an address.
bool Usable(const Sock& s) { return s.connected || (s.type != SOCK_STREAM && s.bound); }

// Poll events the socket's selection needs now; -1 when the descriptor is not to be watched at all.
int Desired(const Sock& s) {
  if (!s.hwnd || !s.mask || s.fd < 0 || s.failed) return -1;
  if (s.listening) return (s.mask & FD_ACCEPT) && s.acceptArmed ? POLLIN : -1;
  if (s.connecting) return POLLOUT;
  if (!Usable(s) || s.closeDone) return -1;
  int ev = 0;
  bool stream = s.type == SOCK_STREAM;
  if ((s.mask & FD_READ) && s.readArmed)
    ev |= stream ? kReadEvents : POLLIN;
  else if (stream && (s.mask & FD_CLOSE) && !(s.mask & FD_READ))
    ev |= POLLRDHUP;
  if ((s.mask & FD_WRITE) && s.writeArmed) ev |= POLLOUT;
  // A hang-up with unread data waits for the next receive; resets still show as POLLERR while watched.
  if (ev == 0 && (!stream || !(s.mask & FD_CLOSE) || s.hangupSeen)) return -1;
  return ev;
}

void OnReady(SOCKET handle, std::shared_ptr<int> watchId, short revents);
void ServeLoopControl();
void DropWatch(Sock& s);

// Creates the calling thread's loop control on first use.
LoopControl& ControlOfThisThread() {
  auto& t = T();
  DWORD id = GetCurrentThreadId();
  auto it = t.loops.find(id);
  if (it != t.loops.end()) return it->second;
  LoopControl& c = t.loops[id];
  c.efd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  WatchFd(c.efd, POLLIN, [](int fd, short) {
    std::uint64_t v;
    while (::read(fd, &v, sizeof(v)) > 0) {
    }
    ServeLoopControl();
  });
  return c;
}

// Brings the socket's watch in line with Desired(). Called with the table lock held. A socket keeps one watch on its
// loop while it is open: a change of the events it waits for (several a transfer) is made in place, and a socket
// that waits for none keeps its watch waiting for nothing, which stands for no watch: a call on another thread
// makes its own there.
void Rewatch(Sock& s) {
  int want = Desired(s);
  DWORD self = GetCurrentThreadId();
  if (s.watching && s.watchEvents == 0 && s.watchThread != self) DropWatch(s);
  if (s.watching && s.watchThread != self) {
    auto it = T().loops.find(s.watchThread);
    if (it != T().loops.end()) {  // the serving thread redoes it
      it->second.dirty.push_back(s.handle);
      std::uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(it->second.efd, &one, sizeof(one));
      return;
    }
  }
  if (s.watching && s.watchThread == self) {
    const short events = want < 0 ? 0 : static_cast<short>(want);
    if (events != s.watchEvents) ChangeFdWatch(s.watchId, events);
    s.watchEvents = events;
    return;
  }
  if (s.watching) {
    UnwatchFd(s.watchId);
    s.watching = false;
  }
  if (want < 0) return;
  ControlOfThisThread();
  auto holder = std::make_shared<int>(0);
  SOCKET handle = s.handle;
  s.watchId =
      WatchFd(s.fd, static_cast<short>(want), [handle, holder](int, short rev) { OnReady(handle, holder, rev); });
  *holder = s.watchId;
  s.watchThread = self;
  s.watchEvents = static_cast<short>(want);
  s.watching = true;
}

void ServeLoopControl() {
  auto& t = T();
  std::lock_guard lk(t.mu);
  auto& c = t.loops[GetCurrentThreadId()];
  for (int id : c.dropWatches) UnwatchFd(id);
  c.dropWatches.clear();
  auto dirty = std::move(c.dirty);
  c.dirty.clear();
  for (SOCKET h : dirty)
    if (auto s = Find(h); s && s->watchThread == GetCurrentThreadId()) Rewatch(*s);
}

// Ends a watch on the loop of the thread that serves it.
void EndWatch(DWORD thread, int watchId) {
  if (thread == GetCurrentThreadId()) {
    UnwatchFd(watchId);
    return;
  }
  auto it = T().loops.find(thread);
  if (it == T().loops.end()) return;  // its callback finds its descriptor gone and stops itself
  it->second.dropWatches.push_back(watchId);
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(it->second.efd, &one, sizeof(one));
}

// Ends the socket's watch wherever it is served.
void DropWatch(Sock& s) {
  if (!s.watching) return;
  s.watching = false;
  EndWatch(s.watchThread, s.watchId);
}

void OnNetworkChange(int watchId);

// Opens the change listener on the calling thread's loop unless it is open. When the system gives none, the
// sockets that asked simply never hear of a change (the next asking tries again).
void OpenChangeListener() {
  auto& c = T().changes;
  if (c.fd >= 0) return;
  c.fd = netsys::OpenChangeListener();
  if (c.fd < 0) return;
  ControlOfThisThread();
  auto holder = std::make_shared<int>(0);
  c.watchId = WatchFd(c.fd, POLLIN, [holder](int, short) { OnNetworkChange(*holder); });
  *holder = c.watchId;
  c.thread = GetCurrentThreadId();
}

void CloseChangeListener() {
  auto& c = T().changes;
  if (c.fd < 0) return;
  EndWatch(c.thread, c.watchId);
  netsys::Close(c.fd);
  c.fd = -1;
  c.watchId = -1;
}

void CloseChangeListenerWhenUnused() {
  auto& socks = T().socks;
  if (std::none_of(socks.begin(), socks.end(),
                   [](const auto& e) { return e.second->addressListArmed || e.second->routeArmed; }))
    CloseChangeListener();
}

// Reports read from the listener per turn of the loop: a flood of changes leaves the loop its other work, and each
// waiting socket gets one event however many changes there were.
constexpr int kChangeReadsPerTurn = 16;

// The kernel reported changes: each socket that asked hears of them once.
void OnNetworkChange(int watchId) {
  std::vector<Post> posts;
  {
    auto& t = T();
    std::lock_guard lk(t.mu);
    auto& c = t.changes;
    if (c.fd < 0 || c.watchId != watchId) {
      UnwatchFd(watchId);  // closed meanwhile
      return;
    }
    int changed = netsys::ReadChanges(c.fd, kChangeReadsPerTurn);
    if (changed < 0) {  // the listener failed: no more reports until a socket asks anew
      CloseChangeListener();
      return;
    }
    for (auto& [h, s] : t.socks) {
      if ((changed & netsys::kAddressesChanged) && s->addressListArmed) {
        s->addressListArmed = false;
        Queue(posts, *s, FD_ADDRESS_LIST_CHANGE, 0);
      }
      if ((changed & netsys::kRoutesChanged) && s->routeArmed) {
        s->routeArmed = false;
        Queue(posts, *s, FD_ROUTING_INTERFACE_CHANGE, 0);
      }
    }
    if (changed) CloseChangeListenerWhenUnused();
  }
  Deliver(posts);
}

void HoldClock(Sock& s, bool on) {
  if (s.inFlight == on) return;
  s.inFlight = on;
  on ? ++InFlight() : --InFlight();
}

void EndConnecting(Sock& s, int err) {
  if (!s.connecting) return;
  s.connecting = false;
  HoldClock(s, false);
  if (err == 0) {
    s.connected = true;
  } else {
    s.failed = true;
    s.pendingConnectError = err;
  }
}

// A connect of a socket that no loop watches ends when its descriptor says so.
void Settle(Sock& s) {
  if (!s.connecting || (s.watching && s.watchEvents)) return;
  int fd = s.fd;
  short ev = POLLOUT, rev = 0;
  if (netsys::PollReal(&fd, &ev, &rev, 1, 0) > 0) EndConnecting(s, netsys::PendingError(s.fd));
}

// A watched descriptor is ready: turn it into the selected events, one message each, in the platform's order.
void OnReady(SOCKET handle, std::shared_ptr<int> watchId, short revents) {
  std::vector<Post> posts;
  {
    auto& t = T();
    std::lock_guard lk(t.mu);
    auto s = Find(handle);
    if (!s || !s->watching || s->watchId != *watchId) {
      UnwatchFd(*watchId);  // a socket closed meanwhile, or a watch already replaced
      return;
    }
    if (s->connecting) {
      if (revents & (POLLOUT | POLLERR | POLLHUP)) {
        // Writable with neither error nor hang-up is a connect that succeeded: no need to ask.
        int err = revents & (POLLERR | POLLHUP) ? netsys::PendingError(s->fd) : 0;
        EndConnecting(*s, err);
        Queue(posts, *s, FD_CONNECT, err);
        s->connectErrorReported = err != 0;
        if (err == 0) {
          s->writeArmed = false;
          Queue(posts, *s, FD_WRITE, 0);
        }
      }
    } else if (s->listening) {
      if ((revents & POLLIN) && s->acceptArmed) {
        s->acceptArmed = false;
        Queue(posts, *s, FD_ACCEPT, 0);
      }
    } else if (Usable(*s) && !s->closeDone) {
      bool stream = s->type == SOCK_STREAM;
      int err = (revents & POLLERR) ? netsys::PendingError(s->fd) : 0;
      if (err) {  // reset or abort: at once, whatever is unread
        s->closeDone = true;
        s->peerLen = 0;
        Queue(posts, *s, FD_CLOSE, err);
      } else if (!stream) {
        if ((revents & POLLIN) && s->readArmed) {
          s->readArmed = false;
          Queue(posts, *s, FD_READ, 0);
        }
      } else if (revents & (POLLIN | POLLRDHUP | POLLHUP)) {
        // Readable with no hang-up seen (a stream socket is watched for reading with its hang-up) means bytes wait:
        // the count is asked only once the peer has ended, so a reply costs the thread one system call less.
        const bool ended = revents & (POLLRDHUP | POLLHUP);
        const int avail = ended ? netsys::Readable(s->fd) : 1;
        if (avail > 0 && s->readArmed && (s->mask & FD_READ)) {
          s->readArmed = false;
          Queue(posts, *s, FD_READ, 0);
        } else if (ended && (avail <= 0 || !(s->mask & FD_READ))) {
          s->closeDone = true;  // the platform reports a graceful close once, after the unread data
          s->peerLen = 0;
          Queue(posts, *s, FD_CLOSE, 0);
        } else if (ended) {
          s->hangupSeen = true;
        }
      }
      if ((revents & POLLOUT) && s->writeArmed && !s->closeDone) {
        s->writeArmed = false;
        Queue(posts, *s, FD_WRITE, 0);
      }
    }
    Rewatch(*s);
  }
  Deliver(posts);
}

bool NotStarted() { return T().started == 0; }

// Looks up a socket for a call: nullptr with the last error set when not started or unknown.
std::shared_ptr<Sock> Lookup(SOCKET s) {
  if (NotStarted()) {
    Fail(WSANOTINITIALISED);
    return nullptr;
  }
  auto sock = Find(s);
  if (!sock)
    Fail(WSAENOTSOCK);
  else
    Settle(*sock);
  return sock;
}

// Stream sockets whose sent bytes the peer has not taken yet: on loopback such bytes are still on their way
// (delayed acknowledgements, small segments held back). Guarded by its own lock, which is never held while
// calling anything else, because the clock asks with its own lock held.
struct Flight {
  int fd;
  int lastUnsent = 0;
  std::chrono::steady_clock::time_point since;
};
std::mutex& FlightMu() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::map<SOCKET, Flight>& Flights() {
  static auto* f = new std::map<SOCKET, Flight>;
  return *f;
}
void TrackFlight(const Sock& s, bool on) {
  if (s.type != SOCK_STREAM) return;
  std::lock_guard lk(FlightMu());
  if (on)
    Flights()[s.handle] = Flight{s.fd};
  else
    Flights().erase(s.handle);
}

// Bytes that do not move for this long (real time) count as settled: a peer that does not read must not stop
// virtual time for ever.
constexpr auto kSettle = std::chrono::milliseconds(200);

bool NothingOnItsWay() {
  if (InFlight().load() != 0) return false;
  std::lock_guard lk(FlightMu());
  auto now = std::chrono::steady_clock::now();
  for (auto& [h, f] : Flights()) {
    int q = netsys::Unsent(f.fd);
    if (q == 0) continue;
    if (q != f.lastUnsent) {
      f.lastUnsent = q;
      f.since = now;
    }
    if (now - f.since < kSettle) return false;
  }
  return true;
}

// The quiet rule of the virtual clock: time does not jump while a connect, a lookup or
// bytes between two sockets are under way.
void EnsureQuietCheck() {
  static auto* check = new rtl::clock::QuietCheck(NothingOnItsWay);
  (void)check;
}

}  // namespace

bool CheckStarted() {
  std::lock_guard lk(T().mu);
  if (!NotStarted()) return true;
  Fail(WSANOTINITIALISED);
  return false;
}

}  // namespace net

using net::Fail;
using net::Sock;

// ---- start-up ----------------------------------------------------------------------------------------------------

int WSAStartup(WORD versionRequested, WSADATA* data) {
  if (!data) return WSAEFAULT;
  if (LOBYTE(versionRequested) == 0) return WSAVERNOTSUPPORTED;
  auto& t = net::T();
  std::lock_guard lk(t.mu);
  *data = WSADATA();
  data->wVersion = LOBYTE(versionRequested) >= 2 ? WORD(0x0202) : versionRequested;
  data->wHighVersion = 0x0202;
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  ++t.started;
  net::EnsureQuietCheck();
  return 0;
}

int WSACleanup() {
  std::vector<SOCKET> all;
  {
    auto& t = net::T();
    std::lock_guard lk(t.mu);
    if (t.started == 0) return Fail(WSANOTINITIALISED);
    if (t.started > 1) {
      --t.started;
      return 0;
    }
    for (auto& [h, s] : t.socks) all.push_back(h);
  }
  for (SOCKET h : all) {  // the last clean-up closes what is left, abortively
    linger l{1, 0};
    setsockopt(h, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof(l));
    closesocket(h);
  }
  std::lock_guard lk(net::T().mu);
  --net::T().started;
  net::CloseChangeListener();
  return 0;
}

int WSAGetLastError() { return static_cast<int>(rtl::GetLastError()); }
void WSASetLastError(int error) { rtl::SetLastError(static_cast<rtl::Cardinal>(error)); }

// ---- sockets -----------------------------------------------------------------------------------------------------

SOCKET socket(int af, int type, int protocol) {
  auto& t = net::T();
  std::lock_guard lk(t.mu);
  if (net::NotStarted()) return Fail(WSANOTINITIALISED), INVALID_SOCKET;
  int err = 0;
  int fd = netsys::Socket(af, type, protocol, err);
  if (fd < 0) return Fail(err), INVALID_SOCKET;
  auto s = std::make_shared<Sock>();
  s->fd = fd;
  s->af = af;
  s->type = type;
  s->protocol = protocol;
  s->buffersAsMade = true;
  return net::Register(s);
}

int closesocket(SOCKET h) {
  std::unique_lock lk(net::T().mu);
  auto s = net::Lookup(h);
  if (!s) return SOCKET_ERROR;
  bool lingering = s->lingerOpt.l_onoff && s->lingerOpt.l_linger > 0 && s->connected && !s->closeDone;
  if (lingering && netsys::Unsent(s->fd) > 0) {
    if (!s->lingerDeadline) {
      s->lingerDeadline = rtl::clock::NowMs() + 1000ull * s->lingerOpt.l_linger;
      s->lingerRealEnd = std::chrono::steady_clock::now() + std::chrono::seconds(s->lingerOpt.l_linger);
    }
    auto timeLeft = [&] {
      return rtl::clock::NowMs() < s->lingerDeadline && std::chrono::steady_clock::now() < s->lingerRealEnd;
    };
    if (s->nonBlocking) {
      if (timeLeft()) return Fail(WSAEWOULDBLOCK);  // the caller retries; the data still goes out
    } else {
      // A blocking close waits for the peer to take the data, up to the linger time.
      lk.unlock();
      while (netsys::Unsent(s->fd) > 0 && timeLeft()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lk.lock();
      if (!net::Find(h)) return Fail(WSAENOTSOCK);
    }
    if (netsys::Unsent(s->fd) > 0) netsys::SetKernelLinger(s->fd, true);  // time is up: reset
  }
  net::HoldClock(*s, false);
  net::TrackFlight(*s, false);
  net::DropWatch(*s);
  net::T().socks.erase(h);
  if (s->addressListArmed || s->routeArmed) net::CloseChangeListenerWhenUnused();
  netsys::Close(s->fd);
  s->fd = -1;
  return 0;
}

int bind(SOCKET h, const sockaddr* name, int namelen) {
  std::lock_guard lk(net::T().mu);
  auto s = net::Lookup(h);
  if (!s) return SOCKET_ERROR;
  if (s->bound) return Fail(WSAEINVAL);
  int err = 0;
  if (netsys::Bind(s->fd, name, namelen, err) < 0) return Fail(err);
  s->bound = true;
  return 0;
}

int listen(SOCKET h, int backlog) {
  std::lock_guard lk(net::T().mu);
  auto s = net::Lookup(h);
  if (!s) return SOCKET_ERROR;
  if (s->type != SOCK_STREAM) return Fail(WSAEOPNOTSUPP);
  if (!s->bound || s->connected || s->connecting) return Fail(s->connected ? WSAEISCONN : WSAEINVAL);
  int err = 0;
  s->buffersAsMade = false;
  if (netsys::Listen(s->fd, backlog == SOMAXCONN ? 4096 : backlog, err) < 0) return Fail(err);
  s->listening = true;
  net::Rewatch(*s);
  return 0;
}

SOCKET accept(SOCKET h, sockaddr* addr, int* addrlen) {
  std::shared_ptr<Sock> s;
  {
    std::lock_guard lk(net::T().mu);
    s = net::Lookup(h);
    if (!s) return INVALID_SOCKET;
    if (!s->listening) return Fail(WSAEINVAL), INVALID_SOCKET;
  }
  int err = 0;
  int fd = netsys::Accept(s->fd, addr, addrlen, err);  // may block: outside the table lock
  auto& t = net::T();
  std::lock_guard lk(t.mu);
  if (!net::Find(h)) {
    if (fd >= 0) netsys::Close(fd);
    return Fail(WSAEINTR), INVALID_SOCKET;
  }
  s->acceptArmed = true;
  net::Rewatch(*s);
  if (fd < 0) return Fail(err), INVALID_SOCKET;
  // The accepted socket has the listener's selection (and so is non-blocking when the listener is).
  auto n = std::make_shared<Sock>();
  n->fd = fd;
  n->af = s->af;
  n->type = s->type;
  n->bound = n->connected = true;
  n->hwnd = s->hwnd;
  n->msg = s->msg;
  n->mask = s->mask;
  n->nonBlocking = s->nonBlocking;
  n->kernelAbortive = -1;
  n->accepted = true;
  netsys::SetNonBlocking(fd, n->nonBlocking);
  const SOCKET handle = net::Register(n);
  net::TrackFlight(*n, true);
  net::Rewatch(*n);
  return handle;
}

int connect(SOCKET h, const sockaddr* name, int namelen) {
  std::shared_ptr<Sock> s;
  {
    std::lock_guard lk(net::T().mu);
    s = net::Lookup(h);
    if (!s) return SOCKET_ERROR;
    if (s->listening) return Fail(WSAEINVAL);
    if (s->connected) return Fail(WSAEISCONN);
    if (s->connecting) return Fail(WSAEALREADY);
    s->buffersAsMade = false;  // a connection sizes its buffers anew
  }
  int err = 0;
  int rc = netsys::Connect(s->fd, name, namelen, err);  // a blocking socket may wait here
  std::vector<net::Post> posts;
  std::lock_guard lk(net::T().mu);
  if (!net::Find(h)) return Fail(WSAENOTSOCK);
  s->bound = true;
  net::TrackFlight(*s, true);
  if (rc == 0 && !s->hwnd) {
    s->connected = true;
    return 0;
  }
  if (rc == 0 || err == WSAEWOULDBLOCK) {  // the loop reports the outcome (also an immediate success)
    s->connecting = true;
    net::HoldClock(*s, s->hwnd != nullptr);
    net::Rewatch(*s);
    return Fail(WSAEWOULDBLOCK);
  }
  if (s->nonBlocking && s->type == SOCK_STREAM && err != WSAEINVAL && err != WSAEAFNOSUPPORT && err != WSAEFAULT &&
      err != WSAEADDRNOTAVAIL) {
    // A refusal that Linux gives at once still looks like a started connect, reported as FD_CONNECT.
    s->pendingConnectError = err;
    s->failed = true;
    if (s->hwnd && (s->mask & FD_CONNECT)) {
      s->connectErrorReported = true;
      net::Queue(posts, *s, FD_CONNECT, err);
      net::Deliver(posts);
    }
    return Fail(WSAEWOULDBLOCK);
  }
  return Fail(err);
}

namespace {

// The system call itself runs outside the table lock: a blocking socket may wait in it.
int SendImpl(SOCKET h, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  std::shared_ptr<Sock> s;
  bool peerMayBeOurs = false;
  {
    auto& t = net::T();
    std::lock_guard lk(t.mu);
    s = net::Lookup(h);
    if (!s) return SOCKET_ERROR;
    if (s->shutWr) return Fail(WSAESHUTDOWN);
    if (len < 0) return Fail(WSAEFAULT);
    // A datagram may go to any socket of this process; a stream's other end is one only while the process holds an
    // accepted socket (a connection it made to itself has one at one end). Otherwise the bytes make none of this
    // thread's descriptors ready, and the queue is spared a look at them before its next posted message.
    peerMayBeOurs = s->type != SOCK_STREAM ||
                    std::any_of(t.socks.begin(), t.socks.end(), [](const auto& e) { return e.second->accepted; });
  }
  int err = 0;
  long n = netsys::Send(s->fd, buf, len, flags, to, tolen, err);
  if (n > 0 && peerMayBeOurs) DescriptorsMayBeReady();
  // The platform takes all of a non-blocking send or nothing; Linux may take a part, which says the same: full.
  if (n >= 0 && (n == len || !s->nonBlocking)) return static_cast<int>(n);
  if (n >= 0 || err == WSAEWOULDBLOCK) {
    std::lock_guard lk(net::T().mu);
    if (net::Find(h)) {
      s->writeArmed = true;
      net::Rewatch(*s);
    }
    if (n >= 0) return static_cast<int>(n);
  }
  if (s->type == SOCK_STREAM && !s->connected && err == WSAECONNRESET) err = WSAENOTCONN;
  return Fail(err);
}

int RecvImpl(SOCKET h, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
  std::shared_ptr<Sock> s;
  {
    std::lock_guard lk(net::T().mu);
    s = net::Lookup(h);
    if (!s) return SOCKET_ERROR;
    // Any receive re-enables FD_READ; a later event follows when data still waits.
    s->readArmed = true;
    s->hangupSeen = false;
    net::Rewatch(*s);
    if (s->shutRd) return Fail(WSAESHUTDOWN);
    if (s->type == SOCK_STREAM && !s->connected) return Fail(WSAENOTCONN);
    if (len < 0) return Fail(WSAEFAULT);
  }
  int err = 0;
  long n = netsys::Recv(s->fd, buf, len, flags, from, fromlen, err);
  return n < 0 ? Fail(err) : static_cast<int>(n);
}

}  // namespace

int send(SOCKET s, const char* buf, int len, int flags) { return SendImpl(s, buf, len, flags, nullptr, 0); }
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  return SendImpl(s, buf, len, flags, to, tolen);
}
int recv(SOCKET s, char* buf, int len, int flags) { return RecvImpl(s, buf, len, flags, nullptr, nullptr); }
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
  return RecvImpl(s, buf, len, flags, from, fromlen);
}

int shutdown(SOCKET h, int how) {
  std::lock_guard lk(net::T().mu);
  auto s = net::Lookup(h);
  if (!s) return SOCKET_ERROR;
  if (s->type == SOCK_STREAM && !s->connected) return Fail(WSAENOTCONN);
  int err = 0;
  if (netsys::Shutdown(s->fd, how, err) < 0) return Fail(err);
  if (how != SD_SEND) s->shutRd = true;
  if (how != SD_RECEIVE) s->shutWr = true;
  return 0;
}

int setsockopt(SOCKET h, int level, int optname, const char* optval, int optlen) {
  std::lock_guard lk(net::T().mu);
  auto s = net::Lookup(h);
  if (!s) return SOCKET_ERROR;
  if (level == SOL_SOCKET && (optname == SO_LINGER || optname == SO_DONTLINGER || optname == SO_EXCLUSIVEADDRUSE)) {
    if (!optval || optlen < (optname == SO_LINGER ? int(sizeof(linger)) : 1)) return Fail(WSAEFAULT);
    if (optname == SO_LINGER) {
      std::memcpy(&s->lingerOpt, optval, sizeof(linger));
    } else {
      int v = optlen >= 4 ? *reinterpret_cast<const int*>(optval) : *optval;
      if (optname == SO_DONTLINGER)
        s->lingerOpt.l_onoff = v == 0;
      else
        s->exclusiveAddr = v != 0;
    }
    // Only the abortive form goes to the kernel: a timed linger would block close() on Linux.
    const bool abortive = s->lingerOpt.l_onoff && s->lingerOpt.l_linger == 0;
    if (s->kernelAbortive != abortive) netsys::SetKernelLinger(s->fd, abortive);
    s->kernelAbortive = abortive;
    return 0;
  }
  if (level == SOL_SOCKET && (optname == SO_SNDBUF || optname == SO_RCVBUF)) s->buffersAsMade = false;
  int err = 0;
  return netsys::SetOption(s->fd, level, optname, optval, optlen, err) < 0 ? Fail(err) : 0;
}

int getsockopt(SOCKET h, int level, int optname, char* optval, int* optlen) {
  std::lock_guard lk(net::T().mu);
  auto s = net::Lookup(h);
  if (!s) return SOCKET_ERROR;
  if (!optval || !optlen) return Fail(WSAEFAULT);
  auto put = [&](const void* v, int n) {
    if (*optlen < n) return Fail(WSAEFAULT);
    std::memcpy(optval, v, n);
    *optlen = n;
    return 0;
  };
  if (level == SOL_SOCKET) {
    int v;
    switch (optname) {
      case SO_LINGER: return put(&s->lingerOpt, sizeof(linger));
      case SO_DONTLINGER: v = !s->lingerOpt.l_onoff; return put(&v, 4);
      case SO_EXCLUSIVEADDRUSE: v = s->exclusiveAddr; return put(&v, 4);
      case SO_ERROR:
        v = s->pendingConnectError ? s->pendingConnectError : netsys::PendingError(s->fd);
        return put(&v, 4);
      default: break;
    }
  }
  const bool asMade = level == SOL_SOCKET && (optname == SO_SNDBUF || optname == SO_RCVBUF) && s->buffersAsMade;
  const auto kind = std::tuple(s->af, s->type, s->protocol, optname);
  if (asMade) {
    if (auto it = net::T().madeBufferSizes.find(kind); it != net::T().madeBufferSizes.end()) return put(&it->second, 4);
  }
  int err = 0;
  if (netsys::GetOption(s->fd, level, optname, optval, optlen, err) < 0) return Fail(err);
  if (asMade) std::memcpy(&net::T().madeBufferSizes[kind], optval, 4);
  return 0;
}

int getsockname(SOCKET h, sockaddr* name, int* namelen) {
  std::lock_guard lk(net::T().mu);
  auto s = net::Lookup(h);
  if (!s) return SOCKET_ERROR;
  if (!s->bound) return Fail(WSAEINVAL);
  int err = 0;
  return netsys::Name(s->fd, false, name, namelen, err) < 0 ? Fail(err) : 0;
}

int getpeername(SOCKET h, sockaddr* name, int* namelen) {
  std::lock_guard lk(net::T().mu);
  auto s = net::Lookup(h);
  if (!s) return SOCKET_ERROR;
  int err = 0;
  if (s->type != SOCK_STREAM || !s->connected || s->closeDone) {
    s->peerLen = 0;
    return netsys::Name(s->fd, true, name, namelen, err) < 0 ? Fail(err) : 0;
  }
  if (s->peerLen == 0) {
    int len = sizeof(s->peer);
    if (netsys::Name(s->fd, true, &s->peer, &len, err) < 0) return Fail(err);
    s->peerLen = len;
  }
  if (!name || !namelen || *namelen < s->peerLen) return Fail(WSAEFAULT);
  std::memcpy(static_cast<void*>(name), &s->peer, std::size_t(s->peerLen));
  *namelen = s->peerLen;
  return 0;
}

int ioctlsocket(SOCKET h, long cmd, u_long* argp) {
  std::lock_guard lk(net::T().mu);
  auto s = net::Lookup(h);
  if (!s) return SOCKET_ERROR;
  if (!argp) return Fail(WSAEFAULT);
  switch (cmd) {
    case FIONBIO:
      if (!*argp && s->hwnd && s->mask) return Fail(WSAEINVAL);  // selected sockets stay non-blocking
      if (!netsys::SetNonBlocking(s->fd, *argp != 0)) return Fail(WSAEINVAL);
      s->nonBlocking = *argp != 0;
      return 0;
    case FIONREAD: {
      int n = s->listening ? 0 : netsys::Readable(s->fd);
      if (n < 0) return Fail(WSAEINVAL);
      *argp = static_cast<u_long>(n);
      return 0;
    }
    case SIOCATMARK: *argp = netsys::AtMark(s->fd) == 1 || netsys::AtMark(s->fd) < 0 ? 1 : 0; return 0;
    default: return Fail(WSAEINVAL);
  }
}

int WSAIoctl(SOCKET h, DWORD code, void* inBuf, DWORD inLen, void*, DWORD, DWORD* bytesReturned, void*, void*) {
  std::lock_guard lk(net::T().mu);
  auto s = net::Lookup(h);
  if (!s) return SOCKET_ERROR;
  if (bytesReturned) *bytesReturned = 0;
  switch (code) {
    case SIO_KEEPALIVE_VALS: {
      if (!inBuf || inLen < sizeof(tcp_keepalive)) return Fail(WSAEFAULT);
      auto* k = static_cast<const tcp_keepalive*>(inBuf);
      int err = 0;
      return netsys::SetKeepAliveValues(s->fd, k->onoff != 0, k->keepalivetime, k->keepaliveinterval, err) < 0
                 ? Fail(err)
                 : 0;
    }
    // Pending: the socket's selection gets the event at the next change of the machine's addresses (of its routes),
    // once; the caller asks again to hear again. Any change of routes counts, whichever address was given.
    case SIO_ADDRESS_LIST_CHANGE:
    case SIO_ROUTING_INTERFACE_CHANGE:
      (code == SIO_ADDRESS_LIST_CHANGE ? s->addressListArmed : s->routeArmed) = true;
      net::OpenChangeListener();
      return Fail(WSAEWOULDBLOCK);
    // Deliberate: taking every packet that reaches an interface needs a packet socket and the privilege to open one,
    // which a desktop program runs without: the option is refused as unsupported.
    case SIO_RCVALL: return Fail(WSAEOPNOTSUPP);
    default: return Fail(WSAEINVAL);
  }
}

// ---- descriptor sets and select ---------------------------------------------------------------------------------

void FD_ZERO(fd_set* set) { set->fd_count = 0; }
void FD_SET(SOCKET s, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return;
  if (set->fd_count < FD_SETSIZE) set->fd_array[set->fd_count++] = s;
}
void FD_CLR(SOCKET s, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) {
      std::memmove(&set->fd_array[i], &set->fd_array[i + 1], (set->fd_count - i - 1) * sizeof(SOCKET));
      --set->fd_count;
      return;
    }
}
int FD_ISSET(SOCKET s, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return 1;
  return 0;
}

int select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
  struct Entry {
    SOCKET h;
    int set;  // 0 read, 1 write, 2 except
    std::size_t poll;
    std::shared_ptr<Sock> s;
  };
  std::vector<Entry> entries;
  std::vector<pollfd> fds;
  {
    std::lock_guard lk(net::T().mu);
    if (net::NotStarted()) return Fail(WSANOTINITIALISED);
    fd_set* sets[3] = {readfds, writefds, exceptfds};
    for (int k = 0; k < 3; ++k) {
      if (!sets[k]) continue;
      for (u_int i = 0; i < sets[k]->fd_count; ++i) {
        auto s = net::Find(sets[k]->fd_array[i]);
        if (!s) return Fail(WSAENOTSOCK);
        short ev = k == 0 ? POLLIN : k == 1 ? POLLOUT : POLLPRI;
        entries.push_back({s->handle, k, fds.size(), s});
        fds.push_back({s->fd, ev, 0});
      }
    }
  }
  if (entries.empty()) return Fail(WSAEINVAL);
  std::uint64_t deadline =
      timeout ? rtl::clock::NowMs() + std::uint64_t(timeout->tv_sec) * 1000 + std::uint64_t(timeout->tv_usec) / 1000
              : rtl::clock::kNever;
  // A refusal that connect() hid is ready at once (in the exception set).
  bool early =
      std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.s->pendingConnectError != 0; });
  int rc = rtl::clock::PollUntil(fds.data(), fds.size(), early ? 0 : deadline);
  if (rc < 0) return Fail(netsys::MapErrno(errno));
  fd_set out[3];
  for (auto& e : entries) {
    short rev = fds[e.poll].revents;
    bool ready;
    if (e.set == 2)
      ready = (rev & POLLPRI) || e.s->pendingConnectError || (e.s->connecting && (rev & POLLERR));
    else if (e.set == 1)
      ready = (rev & POLLOUT) && !e.s->pendingConnectError && !(rev & POLLERR && e.s->connecting);
    else
      ready = rev & (POLLIN | POLLHUP | POLLERR);
    if (ready) FD_SET(e.h, &out[e.set]);
  }
  if (readfds) *readfds = out[0];
  if (writefds) *writefds = out[1];
  if (exceptfds) *exceptfds = out[2];
  return static_cast<int>(out[0].fd_count + out[1].fd_count + out[2].fd_count);
}

// ---- asynchronous selection -------------------------------------------------------------------------------------

int WSAAsyncSelect(SOCKET h, HWND hwnd, UINT msg, long events) {
  std::vector<net::Post> posts;
  {
    std::lock_guard lk(net::T().mu);
    auto s = net::Lookup(h);
    if (!s) return SOCKET_ERROR;
    if (events && !hwnd) return Fail(WSAEINVAL);
    if (events && !IsWindow(hwnd)) return Fail(WSAEINVAL);
    s->hwnd = events ? hwnd : nullptr;
    s->msg = msg;
    s->mask = events;
    net::HoldClock(*s, events && s->connecting);
    if (events) {
      if (!s->nonBlocking) netsys::SetNonBlocking(s->fd, true);
      s->nonBlocking = true;
      // Selecting again reports every condition that holds now.
      s->readArmed = s->writeArmed = s->acceptArmed = true;
      s->closeDone = s->hangupSeen = false;
      if (s->pendingConnectError && !s->connectErrorReported) {
        s->connectErrorReported = true;
        net::Queue(posts, *s, FD_CONNECT, s->pendingConnectError);
      }
    }
    net::Rewatch(*s);
  }
  net::Deliver(posts);
  return 0;
}

}  // namespace win
