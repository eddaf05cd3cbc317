#include "tests/tools/sim/support/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/rtl/clock.h"

namespace simtest {

namespace clk = rtl::clock;

Terminal::Terminal(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios t{};
  if (fd_ < 0 || tcgetattr(fd_, &t) != 0) throw std::runtime_error("cannot open " + path);
  cfmakeraw(&t);
  tcsetattr(fd_, TCSANOW, &t);
}

Terminal::~Terminal() { ::close(fd_); }

void Terminal::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else {
      pollfd p{fd_, POLLOUT, 0};
      clk::PollUntil(&p, 1, clk::kNever);
    }
  }
}

bool Terminal::Fill(std::uint64_t deadline) {
  pollfd p{fd_, POLLIN, 0};
  if (clk::PollUntil(&p, 1, deadline) <= 0) return false;
  char buf[4096];
  ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n > 0) buf_.append(buf, static_cast<std::size_t>(n));
  return n > 0;
}

std::string Terminal::ReadUntil(std::string_view want, std::uint32_t timeoutMs) {
  std::uint64_t deadline = clk::DeadlineAfter(timeoutMs);
  std::size_t at;
  while ((at = buf_.find(want)) == std::string::npos) {
    if (!Fill(deadline)) {
      std::string all;
      all.swap(buf_);
      return all;
    }
  }
  std::string out = buf_.substr(0, at + want.size());
  buf_.erase(0, at + want.size());
  return out;
}

std::string Terminal::ReadFor(std::uint32_t ms) {
  std::uint64_t deadline = clk::DeadlineAfter(ms);
  while (Fill(deadline)) {
  }
  std::string all;
  all.swap(buf_);
  return all;
}

}  // namespace simtest
