#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/rtl/syncobjs.h"
#include "platform/serial/port_table.h"
#include "platform/serial/tty.h"
#include "platform/serial/winserial.h"

namespace serial {
namespace {

using win::BOOL;
using win::DWORD;
using win::HANDLE;
using win::OVERLAPPED;
using win::ULONG_PTR;

// Operation status as the platform keeps it in OVERLAPPED::Internal.
constexpr ULONG_PTR kSuccess = 0;
constexpr ULONG_PTR kCancelled = 0xC0000120;
constexpr ULONG_PTR kUnsuccessful = 0xC0000001;

// How often a draining output queue is looked at, and a write the device did not take is tried again. Writes
// are retried on time rather than on POLLOUT: a pseudo-terminal nobody reads can turn writable without waking
// its pollers, which would leave the write, and a virtual clock that sees the descriptor ready, stuck.
constexpr std::uint64_t kRetryMs = 10;
constexpr std::uint64_t kSampleMs = 20;  // how often modem lines and error counters are sampled
constexpr DWORD kLineEvents = win::EV_CTS | win::EV_DSR | win::EV_RLSD | win::EV_RING;

DWORD ErrorOf(ULONG_PTR status) { return status == kCancelled ? win::ERROR_OPERATION_ABORTED : rtl::ERROR_GEN_FAILURE; }

BOOL Fail(DWORD error) {
  rtl::SetLastError(error);
  return win::FALSE;
}

// The end of an operation, delivered outside the port's lock: SetEvent takes the kernel lock, which the
// handle's destructor may already hold while it takes the port's.
struct Completion {
  OVERLAPPED* ov;
  HANDLE event;
  ULONG_PTR status;
  DWORD bytes;
  DWORD* mask = nullptr;
  DWORD events = 0;
};

void Deliver(std::vector<Completion>& list) {
  for (Completion& c : list) {
    if (c.mask) *c.mask = c.events;
    c.ov->InternalHigh = c.bytes;
    // The caller may free the OVERLAPPED as soon as it sees the status, so nothing reads it after this.
    __atomic_store_n(&c.ov->Internal, c.status, __ATOMIC_RELEASE);
    if (c.event) win::SetEvent(c.event);
  }
  list.clear();
}

struct Op {
  OVERLAPPED* ov;
  HANDLE event;
  DWORD thread;
  std::uint8_t* buffer = nullptr;  // read: the caller's buffer
  std::vector<std::uint8_t> data;  // write: the bytes to send
  DWORD count = 0;
  DWORD done = 0;
  std::uint64_t deadline = rtl::clock::kNever;  // total time-out
  std::uint64_t interval = 0;                   // read: ms allowed between bytes, 0 none
  std::uint64_t last = 0;                       // read: when the last byte came
  bool atOnce = false;                          // read: return with what is there
  bool anyByte = false;                         // read: return as soon as one byte is there
};

struct WaitOp {
  OVERLAPPED* ov;
  HANDLE event;
  DWORD thread;
  DWORD* mask;
};

struct Port {
  std::mutex m;
  int fd = -1;
  bool failed = false;
  win::DCB dcb;
  win::COMMTIMEOUTS timeouts;
  DWORD inSize = 4096, outSize = 2048;
  DWORD mask = 0, history = 0, errors = 0;
  std::deque<std::uint8_t> in;
  bool above80 = false;
  std::deque<Op> reads, writes;
  std::optional<WaitOp> wait;
  bool draining = false;
  bool hasLines = false, hasCounters = false;
  DWORD modem = 0;
  tty::Counters counters;
  std::uint64_t nextSample = 0;
  std::vector<Completion> done;

  void Raise(DWORD events) { history |= events & mask; }
  void Complete(const Op& op, ULONG_PTR status) { done.push_back({op.ov, op.event, status, op.done}); }
  void AbortAll(std::deque<Op>& ops, ULONG_PTR status, DWORD thread = 0) {
    for (auto it = ops.begin(); it != ops.end();) {
      if (thread && it->thread != thread) {
        ++it;
        continue;
      }
      Complete(*it, status);
      it = ops.erase(it);
    }
  }
  void AbortWait(ULONG_PTR status) {
    if (!wait) return;
    done.push_back({wait->ov, wait->event, status, 0, wait->mask, 0});
    wait.reset();
  }
  void FailDevice() {
    failed = true;
    AbortAll(reads, kUnsuccessful);
    AbortAll(writes, kUnsuccessful);
    AbortWait(kUnsuccessful);
  }

  // Moves what the device has into the input queue.
  void Receive() {
    std::uint8_t chunk[1024];
    bool got = false;
    while (in.size() < inSize) {
      std::size_t room = std::min<std::size_t>(sizeof chunk, inSize - in.size());
      ssize_t n = ::read(fd, chunk, room);
      if (n > 0) {
        in.insert(in.end(), chunk, chunk + n);
        got = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) FailDevice();
      break;
    }
    if (got) Raise(win::EV_RXCHAR);
    bool full = in.size() * 10 >= static_cast<std::size_t>(inSize) * 8;
    if (full && !above80) Raise(win::EV_RX80FULL);
    above80 = full;
  }

  // Fills the read; true when it is finished.
  bool FillRead(Op& r, std::uint64_t now) {
    DWORD take = static_cast<DWORD>(std::min<std::size_t>(in.size(), r.count - r.done));
    if (take > 0) {
      std::copy_n(in.begin(), take, r.buffer + r.done);
      in.erase(in.begin(), in.begin() + take);
      r.done += take;
      r.last = now;
      above80 = in.size() * 10 >= static_cast<std::size_t>(inSize) * 8;
    }
    return r.done == r.count || r.atOnce || (r.anyByte && r.done > 0) || now >= r.deadline ||
           (r.interval && r.done > 0 && now >= r.last + r.interval);
  }

  void ServeReads(std::uint64_t now) {
    while (!reads.empty() && FillRead(reads.front(), now)) {
      Complete(reads.front(), kSuccess);
      reads.pop_front();
    }
  }

  // Writes what the device takes; true when the op is finished (all sent or its time is up).
  bool Send(Op& w, std::uint64_t now) {
    while (w.done < w.count) {
      ssize_t n = ::write(fd, w.data.data() + w.done, w.count - w.done);
      if (n > 0) {
        w.done += static_cast<DWORD>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) {
        FailDevice();
        return false;
      }
      break;
    }
    return w.done == w.count || now >= w.deadline;
  }

  void ServeWrites(std::uint64_t now) {
    while (!failed && !writes.empty() && Send(writes.front(), now)) {
      Complete(writes.front(), kSuccess);
      writes.pop_front();
      if (writes.empty()) draining = true;
    }
  }

  void Sample() {
    if (hasLines) {
      DWORD now = 0;
      if (tty::ModemStatus(fd, now)) {
        DWORD changed = now ^ modem;
        if (changed & win::MS_CTS_ON) Raise(win::EV_CTS);
        if (changed & win::MS_DSR_ON) Raise(win::EV_DSR);
        if (changed & win::MS_RLSD_ON) Raise(win::EV_RLSD);
        if (changed & now & win::MS_RING_ON) Raise(win::EV_RING);
        modem = now;
      }
    }
    tty::Counters c;
    if (hasCounters && tty::ErrorCounters(fd, c)) {
      DWORD e = 0;
      if (c.frame != counters.frame) e |= win::CE_FRAME;
      if (c.parity != counters.parity) e |= win::CE_RXPARITY;
      if (c.overrun != counters.overrun) e |= win::CE_OVERRUN;
      if (c.bufOverrun != counters.bufOverrun) e |= win::CE_RXOVER;
      if (c.brk != counters.brk) {
        e |= win::CE_BREAK;
        Raise(win::EV_BREAK);
      }
      if (e & (win::CE_FRAME | win::CE_RXPARITY | win::CE_OVERRUN | win::CE_RXOVER)) Raise(win::EV_ERR);
      errors |= e;
      counters = c;
    }
  }

  bool Samples() const {
    return (hasLines && (mask & kLineEvents)) || (hasCounters && (mask & (win::EV_ERR | win::EV_BREAK)));
  }

  void CompleteWait() {
    if (!wait || !(history & mask)) return;
    done.push_back({wait->ov, wait->event, kSuccess, 0, wait->mask, history & mask});
    wait.reset();
    history = 0;
  }

  // One turn of the service thread (or of an API call): everything the device allows now.
  void Pump(short revents) {
    if (fd < 0 || failed) return;
    std::uint64_t now = rtl::clock::NowMs();
    Receive();
    if (!failed && (revents & (POLLHUP | POLLERR | POLLNVAL))) FailDevice();
    ServeReads(now);
    ServeWrites(now);
    if (failed) return;
    if (draining && tty::OutQueue(fd) == 0) {
      draining = false;
      Raise(win::EV_TXEMPTY);
    }
    if (Samples() && now >= nextSample) {
      Sample();
      nextSample = now + kSampleMs;
    }
    CompleteWait();
  }

  // The earliest moment the service thread must look at the port again without a descriptor event.
  std::uint64_t NextDeadline() const {
    if (fd < 0 || failed) return rtl::clock::kNever;
    std::uint64_t next = rtl::clock::kNever;
    std::uint64_t now = rtl::clock::NowMs();
    if (!reads.empty()) {
      const Op& r = reads.front();
      next = std::min(next, r.deadline);
      if (r.interval && r.done > 0) next = std::min(next, r.last + r.interval);
    }
    if (!writes.empty()) next = std::min({next, writes.front().deadline, now + kRetryMs});
    if (draining) next = std::min(next, now + kRetryMs);
    if (Samples()) next = std::min(next, std::max(nextSample, now + 1));
    return next;
  }
};

// The one thread that runs every open port.
class Service {
 public:
  static Service& Get() {
    static Service* s = new Service;  // never destroyed: ports may be closed during static destruction
    return *s;
  }
  void Add(const std::shared_ptr<Port>& port) {
    {
      std::lock_guard g(m_);
      ports_.push_back(port);
    }
    Wake();
  }
  void Wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
  }

 private:
  // Returns once the thread counts for the clock's auto-advance: until then a port's bytes could arrive with
  // nobody seen to serve them, and virtual time would run on to the opener's time-outs.
  Service() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    std::promise<void> registered;
    std::future<void> ready = registered.get_future();
    std::thread([this, &registered] {
      rtl::clock::ThreadScope participant;
      registered.set_value();
      Run();
    }).detach();
    ready.wait();
  }

  // Each turn first serves every port, then sleeps until a device, a wake-up or the nearest deadline. Whoever
  // changes a port does so under its lock and then wakes the thread, so a change made before a wake-up is
  // always seen by the turn after it.
  void Run() {
    std::vector<std::shared_ptr<Port>> ports;
    std::vector<pollfd> set;
    std::vector<Completion> done;
    std::vector<std::pair<const Port*, short>> polled;  // what the last poll reported, by port
    for (;;) {
      {
        std::lock_guard g(m_);
        ports = ports_;
      }
      for (auto& port : ports) {
        Port& p = *port;
        auto it = std::find_if(polled.begin(), polled.end(), [&](auto& e) { return e.first == &p; });
        {
          std::lock_guard g(p.m);
          p.Pump(it == polled.end() ? 0 : it->second);
          done.swap(p.done);
        }
        Deliver(done);
      }
      {
        std::lock_guard g(m_);
        std::erase_if(ports_, [](const std::shared_ptr<Port>& p) {
          std::lock_guard pg(p->m);
          return p->fd < 0 && p->done.empty();
        });
      }
      set.assign(1, pollfd{wake_, POLLIN, 0});
      std::uint64_t deadline = rtl::clock::kNever;
      for (auto& p : ports) {
        std::lock_guard g(p->m);
        short events = p->in.size() < p->inSize ? POLLIN : 0;
        set.push_back({p->fd >= 0 && !p->failed ? p->fd : -1, events, 0});
        deadline = std::min(deadline, p->NextDeadline());
      }
      rtl::clock::PollUntil(set.data(), set.size(), deadline);
      std::uint64_t drained;
      [[maybe_unused]] auto n = ::read(wake_, &drained, sizeof drained);
      polled.clear();
      for (std::size_t i = 0; i < ports.size(); ++i) polled.emplace_back(ports[i].get(), set[i + 1].revents);
    }
  }

  std::mutex m_;
  std::vector<std::shared_ptr<Port>> ports_;
  int wake_;
};

// The kernel table's side of a port: closing the last handle closes the device at once, so the port can be
// opened again right away; the aborted operations are completed by the service thread, since this destructor
// may run under the kernel lock.
class PortHandle : public rtl::KernelObject {
 public:
  explicit PortHandle(std::shared_ptr<Port> port) : port(std::move(port)) {}
  ~PortHandle() override {
    {
      std::lock_guard g(port->m);
      port->AbortAll(port->reads, kCancelled);
      port->AbortAll(port->writes, kCancelled);
      port->AbortWait(kCancelled);
      // Unlocked explicitly: the service thread's poll may keep the file (and with it an flock) alive for a
      // moment after the close.
      tty::Exclusive(port->fd, false);
      ::flock(port->fd, LOCK_UN);
      ::close(port->fd);
      port->fd = -1;
    }
    Service::Get().Wake();
  }
  std::shared_ptr<Port> port;
};

std::shared_ptr<Port> Find(HANDLE handle) {
  auto object = std::dynamic_pointer_cast<PortHandle>(rtl::kernel::Find(handle));
  if (!object) {
    rtl::SetLastError(rtl::ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object->port;
}

// Runs body(port) under the port's lock when the handle is an open port, then delivers what it completed.
// body returns the call's result; a failed device refuses everything with ERROR_GEN_FAILURE.
template <class Body>
BOOL WithPort(HANDLE handle, Body body) {
  auto port = Find(handle);
  if (!port) return win::FALSE;
  std::vector<Completion> done;
  BOOL result;
  {
    std::lock_guard g(port->m);
    if (port->fd < 0) return Fail(rtl::ERROR_INVALID_HANDLE);
    if (port->failed) return Fail(rtl::ERROR_GEN_FAILURE);
    result = body(*port);
    done.swap(port->done);
  }
  Deliver(done);
  Service::Get().Wake();
  return result;
}

// Blocking form of an overlapped call: start it with an event of its own and wait for its end.
template <class Start>
BOOL Blocking(HANDLE handle, DWORD* transferred, Start start) {
  OVERLAPPED ov;
  ov.hEvent = win::CreateEventW(nullptr, win::TRUE, win::FALSE, nullptr);
  DWORD n = 0;
  BOOL ok = start(&ov);
  if (ok || rtl::GetLastError() == win::ERROR_IO_PENDING) ok = win::GetOverlappedResult(handle, &ov, &n, win::TRUE);
  DWORD error = rtl::GetLastError();
  win::CloseHandle(ov.hEvent);
  if (transferred) *transferred = n;
  rtl::SetLastError(error);
  return ok;
}

// Marks an overlapped operation as started: pending status, event reset.
void Begin(OVERLAPPED* ov) {
  __atomic_store_n(&ov->Internal, win::STATUS_PENDING, __ATOMIC_RELEASE);
  ov->InternalHigh = 0;
  if (ov->hEvent) win::ResetEvent(ov->hEvent);
}

// The answer of a call that completed or went pending under the lock.
BOOL Started(Port& port, OVERLAPPED* ov, DWORD* done) {
  auto it = std::find_if(port.done.begin(), port.done.end(), [&](const Completion& c) { return c.ov == ov; });
  if (it == port.done.end()) return Fail(win::ERROR_IO_PENDING);
  if (done) *done = it->bytes;
  if (it->mask) *it->mask = it->events;
  if (it->status != kSuccess) return Fail(ErrorOf(it->status));
  return win::TRUE;
}

bool ValidDcb(const win::DCB& d) {
  return d.BaudRate > 0 && d.ByteSize >= 5 && d.ByteSize <= 8 && d.Parity <= win::SPACEPARITY &&
         (d.StopBits == win::ONESTOPBIT || (d.StopBits == win::TWOSTOPBITS && d.ByteSize > 5));
}

}  // namespace
}  // namespace serial

namespace win {

using serial::Port;

HANDLE CreateFileW(LPCWSTR fileName, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD, DWORD, HANDLE) {
  std::string device = fileName ? serial::DeviceOf(fileName) : std::string();
  if (device.empty()) {
    rtl::SetLastError(rtl::ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    rtl::SetLastError(e == ENOENT || e == ENXIO || e == ENODEV  ? rtl::ERROR_FILE_NOT_FOUND
                      : e == EACCES || e == EPERM || e == EBUSY ? rtl::ERROR_ACCESS_DENIED
                                                                : rtl::SetLastErrorFromErrno(e));
    return INVALID_HANDLE_VALUE;
  }
  // The platform opens ports exclusively; the lock also holds against root, which TIOCEXCL does not stop.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    rtl::SetLastError(rtl::ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  serial::tty::Exclusive(fd, true);
  auto port = std::make_shared<Port>();
  port->fd = fd;
  DCB& d = port->dcb;
  serial::tty::ReadLine(fd, d);
  d.fBinary = 1;
  d.fDtrControl = DTR_CONTROL_ENABLE;
  d.fRtsControl = RTS_CONTROL_ENABLE;
  // The driver is always binary: no line editing or echo before the first SetCommState.
  serial::tty::ApplyLine(fd, d);
  port->hasLines = serial::tty::ModemStatus(fd, port->modem);
  port->hasCounters = serial::tty::ErrorCounters(fd, port->counters);
  serial::Service::Get().Add(port);
  rtl::SetLastError(rtl::ERROR_SUCCESS);
  return rtl::kernel::Add(std::make_shared<serial::PortHandle>(port));
}

BOOL GetCommState(HANDLE file, DCB* dcb) {
  if (!dcb) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  return serial::WithPort(file, [&](Port& p) {
    *dcb = p.dcb;
    return TRUE;
  });
}

BOOL SetCommState(HANDLE file, const DCB* dcb) {
  if (!dcb || !serial::ValidDcb(*dcb)) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  return serial::WithPort(file, [&](Port& p) {
    if (!serial::tty::ApplyLine(p.fd, *dcb))
      return serial::Fail(errno == EINVAL ? rtl::ERROR_INVALID_PARAMETER : rtl::ERROR_GEN_FAILURE);
    serial::tty::SetLine(p.fd, true, dcb->fDtrControl != DTR_CONTROL_DISABLE);
    serial::tty::SetLine(p.fd, false,
                         dcb->fRtsControl == RTS_CONTROL_ENABLE || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE);
    p.dcb = *dcb;
    p.dcb.DCBlength = sizeof(DCB);
    return TRUE;
  });
}

BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue) {
  return serial::WithPort(file, [&](Port& p) {
    p.inSize = std::max<DWORD>(inQueue, 1);
    p.outSize = outQueue;
    return TRUE;
  });
}

BOOL GetCommProperties(HANDLE file, COMMPROP* prop) {
  if (!prop) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  return serial::WithPort(file, [&](Port& p) {
    *prop = COMMPROP{};
    prop->wPacketLength = sizeof(COMMPROP);
    prop->dwMaxBaud = BAUD_USER;
    prop->dwProvSubType = PST_RS232;
    prop->dwSettableBaud = BAUD_USER;
    prop->dwCurrentRxQueue = p.inSize;
    prop->dwCurrentTxQueue = p.outSize;
    return TRUE;
  });
}

BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  if (!timeouts) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  return serial::WithPort(file, [&](Port& p) {
    *timeouts = p.timeouts;
    return TRUE;
  });
}

BOOL SetCommTimeouts(HANDLE file, const COMMTIMEOUTS* t) {
  if (!t || (t->ReadIntervalTimeout == MAXDWORD && t->ReadTotalTimeoutMultiplier == MAXDWORD &&
             t->ReadTotalTimeoutConstant == MAXDWORD))
    return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  return serial::WithPort(file, [&](Port& p) {
    p.timeouts = *t;
    return TRUE;
  });
}

BOOL SetCommMask(HANDLE file, DWORD mask) {
  return serial::WithPort(file, [&](Port& p) {
    p.mask = mask;
    p.history = 0;
    if (p.wait) {
      p.done.push_back({p.wait->ov, p.wait->event, serial::kSuccess, 0, p.wait->mask, 0});
      p.wait.reset();
    }
    return TRUE;
  });
}

BOOL GetCommMask(HANDLE file, DWORD* mask) {
  if (!mask) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  return serial::WithPort(file, [&](Port& p) {
    *mask = p.mask;
    return TRUE;
  });
}

BOOL WaitCommEvent(HANDLE file, DWORD* eventMask, OVERLAPPED* ov) {
  if (!eventMask) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  if (!ov) return serial::Blocking(file, nullptr, [&](OVERLAPPED* own) { return WaitCommEvent(file, eventMask, own); });
  serial::Begin(ov);
  return serial::WithPort(file, [&](Port& p) {
    if (p.wait || p.mask == 0) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
    p.Pump(0);
    if (p.failed) return serial::Fail(rtl::ERROR_GEN_FAILURE);
    p.wait = serial::WaitOp{ov, ov->hEvent, GetCurrentThreadId(), eventMask};
    p.CompleteWait();
    return serial::Started(p, ov, nullptr);
  });
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done, OVERLAPPED* ov) {
  if (!buffer && count) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  if (!ov)
    return serial::Blocking(file, done, [&](OVERLAPPED* own) { return ReadFile(file, buffer, count, nullptr, own); });
  serial::Begin(ov);
  return serial::WithPort(file, [&](Port& p) {
    const COMMTIMEOUTS& t = p.timeouts;
    serial::Op r{ov, ov->hEvent, GetCurrentThreadId()};
    r.buffer = static_cast<std::uint8_t*>(buffer);
    r.count = count;
    std::uint64_t now = rtl::clock::NowMs();
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
      r.atOnce = true;
    } else if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD) {
      r.anyByte = true;
      r.deadline = now + t.ReadTotalTimeoutConstant;
    } else {
      std::uint64_t total = std::uint64_t{t.ReadTotalTimeoutMultiplier} * count + t.ReadTotalTimeoutConstant;
      if (total) r.deadline = now + total;
      if (t.ReadIntervalTimeout != MAXDWORD) r.interval = t.ReadIntervalTimeout;
    }
    p.Pump(0);
    if (p.failed) return serial::Fail(rtl::ERROR_GEN_FAILURE);
    p.reads.push_back(std::move(r));
    p.ServeReads(now);
    return serial::Started(p, ov, done);
  });
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* done, OVERLAPPED* ov) {
  if (!buffer && count) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  if (!ov)
    return serial::Blocking(file, done, [&](OVERLAPPED* own) { return WriteFile(file, buffer, count, nullptr, own); });
  serial::Begin(ov);
  return serial::WithPort(file, [&](Port& p) {
    const COMMTIMEOUTS& t = p.timeouts;
    serial::Op w{ov, ov->hEvent, GetCurrentThreadId()};
    auto bytes = static_cast<const std::uint8_t*>(buffer);
    w.data.assign(bytes, bytes + count);
    w.count = count;
    std::uint64_t now = rtl::clock::NowMs();
    std::uint64_t total = std::uint64_t{t.WriteTotalTimeoutMultiplier} * count + t.WriteTotalTimeoutConstant;
    if (total) w.deadline = now + total;
    p.writes.push_back(std::move(w));
    p.ServeWrites(now);
    if (p.failed) return serial::Fail(rtl::ERROR_GEN_FAILURE);
    return serial::Started(p, ov, done);
  });
}

BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* ov, DWORD* transferred, BOOL wait) {
  if (!ov) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  if (!HasOverlappedIoCompleted(ov)) {
    if (!wait) return serial::Fail(ERROR_IO_INCOMPLETE);
    if (!ov->hEvent) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
    while (!HasOverlappedIoCompleted(ov))
      if (WaitForSingleObject(ov->hEvent, INFINITE) != WAIT_OBJECT_0) return FALSE;
  }
  if (transferred) *transferred = static_cast<DWORD>(ov->InternalHigh);
  ULONG_PTR status = __atomic_load_n(&ov->Internal, __ATOMIC_ACQUIRE);
  if (status != serial::kSuccess) return serial::Fail(serial::ErrorOf(status));
  return TRUE;
}

BOOL CancelIo(HANDLE file) {
  auto port = serial::Find(file);
  if (!port) return FALSE;
  std::vector<serial::Completion> done;
  {
    std::lock_guard g(port->m);
    DWORD self = GetCurrentThreadId();
    port->AbortAll(port->reads, serial::kCancelled, self);
    port->AbortAll(port->writes, serial::kCancelled, self);
    if (port->wait && port->wait->thread == self) port->AbortWait(serial::kCancelled);
    done.swap(port->done);
  }
  serial::Deliver(done);
  return TRUE;
}

BOOL PurgeComm(HANDLE file, DWORD flags) {
  if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
    return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  return serial::WithPort(file, [&](Port& p) {
    if (flags & PURGE_TXABORT) p.AbortAll(p.writes, serial::kCancelled);
    if (flags & PURGE_RXABORT) p.AbortAll(p.reads, serial::kCancelled);
    if (flags & PURGE_RXCLEAR) {
      p.in.clear();
      p.above80 = false;
    }
    // Output is cleared only when the device still holds some. A pseudo-terminal holds none: what was written
    // is the far end's input, handed on a moment later, and the kernel's output flush would drop it on the way.
    const bool output = (flags & PURGE_TXCLEAR) && serial::tty::OutQueue(p.fd) > 0;
    serial::tty::Flush(p.fd, flags & PURGE_RXCLEAR, output);
    return TRUE;
  });
}

BOOL ClearCommError(HANDLE file, DWORD* errors, COMSTAT* stat) {
  return serial::WithPort(file, [&](Port& p) {
    p.Pump(0);
    if (p.hasCounters) p.Sample();
    if (errors) *errors = p.errors;
    p.errors = 0;
    if (stat) {
      *stat = COMSTAT{};
      stat->cbInQue = static_cast<DWORD>(p.in.size()) + serial::tty::InQueue(p.fd);
      DWORD out = serial::tty::OutQueue(p.fd);
      for (const serial::Op& w : p.writes) out += w.count - w.done;
      stat->cbOutQue = out;
    }
    return TRUE;
  });
}

BOOL GetCommModemStatus(HANDLE file, DWORD* modemStat) {
  if (!modemStat) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  return serial::WithPort(file, [&](Port& p) {
    if (!serial::tty::ModemStatus(p.fd, *modemStat) && p.hasLines) return serial::Fail(rtl::ERROR_GEN_FAILURE);
    return TRUE;
  });
}

BOOL EscapeCommFunction(HANDLE file, DWORD function) {
  if (function < SETXOFF || function > CLRBREAK) return serial::Fail(rtl::ERROR_INVALID_PARAMETER);
  return serial::WithPort(file, [&](Port& p) {
    bool ok = true;
    switch (function) {
      case SETXOFF: ok = serial::tty::SetFlow(p.fd, true); break;
      case SETXON: ok = serial::tty::SetFlow(p.fd, false); break;
      case SETRTS:
      case CLRRTS: ok = serial::tty::SetLine(p.fd, false, function == SETRTS); break;
      case SETDTR:
      case CLRDTR: ok = serial::tty::SetLine(p.fd, true, function == SETDTR); break;
      case SETBREAK:
      case CLRBREAK: ok = serial::tty::SetBreak(p.fd, function == SETBREAK); break;
      default: break;  // RESETDEV: nothing to reset on these devices
    }
    return ok ? TRUE : serial::Fail(rtl::ERROR_GEN_FAILURE);
  });
}

}  // namespace win
