#include "tools/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "platform/rtl/clock.h"
#include "platform/serial/port_table.h"
#include "platform/serial/tty.h"

namespace tools {

PtyPeer::PtyPeer() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char name[128];
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0)
    throw std::runtime_error("pseudo-terminal not available");
  slave_path_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) throw std::runtime_error("pseudo-terminal slave not available");
  win::DCB raw;
  raw.BaudRate = 9600;
  raw.ByteSize = 8;
  serial::tty::ApplyLine(slave_, raw);
}

PtyPeer::~PtyPeer() {
  Hangup();
  if (slave_ >= 0) ::close(slave_);
}

void PtyPeer::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{master_, POLLOUT, 0};
      rtl::clock::PollUntil(&p, 1, rtl::clock::kNever);
    } else if (!(n < 0 && errno == EINTR)) {
      throw std::runtime_error("pseudo-terminal write failed");
    }
  }
}

std::string PtyPeer::Read() {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::string PtyPeer::ReadFor(std::size_t count, std::uint32_t timeoutMs) {
  std::uint64_t deadline = rtl::clock::DeadlineAfter(timeoutMs);
  std::string out = Read();
  while (out.size() < count) {
    pollfd p{master_, POLLIN, 0};
    if (rtl::clock::PollUntil(&p, 1, deadline) <= 0) break;
    std::string more = Read();
    if (more.empty()) break;  // hang-up
    out += more;
  }
  return out;
}

win::DCB PtyPeer::Line() const {
  win::DCB dcb;
  serial::tty::ReadLine(master_, dcb);  // the master reports the slave's settings
  return dcb;
}

bool PtyPeer::Raw() const { return serial::tty::IsRaw(master_); }

void PtyPeer::Discard() { ::tcflush(slave_, TCIFLUSH); }

void PtyPeer::Hangup() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

std::vector<rtl::String> UsePorts(const std::vector<std::string>& devices) {
  std::string list;
  for (const auto& d : devices) list += (list.empty() ? "" : ":") + d;
  setenv("LTR40_SERIAL_SCAN", "0", 1);
  setenv("LTR40_SERIAL_PORTS", list.c_str(), 1);
  serial::RefreshPorts();
  std::vector<rtl::String> names;
  for (const auto& p : serial::Ports()) names.push_back(p.name);
  return names;
}

}  // namespace tools
