#include "tools/sim/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <future>
#include <stdexcept>

#include "platform/rtl/clock.h"
#include "platform/serial/tty.h"

namespace sim {

namespace clk = rtl::clock;

Simulator::Simulator(Options options)
    : options_(std::move(options)),
      modem_(Modem::Hooks{[this](std::string_view bytes, std::uint32_t delayMs) { Enqueue(bytes, delayMs); },
                          [this](std::string_view bytes) {
                            for (auto& reply : controller_.Receive(bytes)) SendReply(std::move(reply));
                          },
                          [this](bool incoming) {
                            if (incoming) SendReply(controller_.OnAnsweredCall());
                          },
                          [this] { controller_.Reset(); }}) {
  if (options_.port.empty()) {
    pty_.emplace();
    fd_ = pty_->MasterFd();
    path_ = pty_->SlavePath();
    // Without the watch the simulator still serves the line; it only cannot tell when the console goes.
    openers_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (openers_fd_ >= 0 && ::inotify_add_watch(openers_fd_, path_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
      ::close(openers_fd_);
      openers_fd_ = -1;
    }
  } else {
    fd_ = ::open(options_.port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + options_.port);
    ownFd_ = true;
    path_ = options_.port;
    win::DCB line;
    line.BaudRate = 9600;
    line.ByteSize = 8;
    serial::tty::ApplyLine(fd_, line);  // a pseudo-terminal slave may refuse some settings; raw mode is what counts
  }
  if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

Simulator::~Simulator() {
  Stop();
  if (ownFd_) ::close(fd_);
  if (openers_fd_ >= 0) ::close(openers_fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void Simulator::Start() {
  if (thread_.joinable()) return;
  stop_ = false;
  // Start returns once the thread counts for auto-advance, so the clock cannot jump past bytes already sent.
  std::promise<void> registered;
  std::future<void> ready = registered.get_future();
  thread_ = std::thread([this, &registered] {
    clk::ThreadScope scope;
    registered.set_value();
    Run();
  });
  ready.wait();
}

void Simulator::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lk(m_);
    stop_ = true;
  }
  Notify();
  thread_.join();
}

void Simulator::Notify() {
  char c = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);  // a full pipe already wakes the thread
}

void Simulator::Run() {
  for (;;) {
    Pump();
    pollfd fds[3] = {{-1, POLLIN, 0}, {wake_[0], POLLIN, 0}, {openers_fd_, POLLIN, 0}};
    std::uint64_t deadline;
    {
      std::lock_guard lk(m_);
      if (stop_) return;
      if (!gone_) fds[0].fd = fd_;
      deadline = Deadline();
      // Output that is due but did not fit: wait until the line takes more.
      if (!out_.empty() && out_.front().due <= clk::NowMs()) fds[0].events |= POLLOUT;
    }
    clk::PollUntil(fds, 3, deadline);
    if (fds[1].revents & POLLIN) {
      char buf[64];
      while (::read(wake_[0], buf, sizeof buf) > 0) {
      }
    }
    // The device is gone (a port unplugged): keep serving the clock and the scripts, without spinning on it.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL) && !(fds[0].revents & POLLIN)) {
      std::lock_guard lk(m_);
      gone_ = true;
    }
  }
}

void Simulator::Pump() {
  std::lock_guard lk(m_);
  std::uint64_t now = clk::NowMs();
  char buf[4096];
  while (!gone_) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) break;
    std::string bytes(buf, static_cast<std::size_t>(n));
    Record(Direction::In, bytes);
    modem_.Receive(bytes, now);
  }
  WatchOpeners();
  modem_.Tick(now);  // also with the line gone, so a due timer does not stay due
  if (gone_) out_.clear();
  while (!out_.empty() && out_.front().due <= now) {
    Pending& p = out_.front();
    ssize_t n = ::write(fd_, p.bytes.data(), p.bytes.size());
    if (n <= 0) break;  // the line is full (or gone): try again later
    Record(Direction::Out, p.bytes.substr(0, static_cast<std::size_t>(n)));
    p.bytes.erase(0, static_cast<std::size_t>(n));
    if (!p.bytes.empty()) break;
    out_.pop_front();
  }
}

void Simulator::WatchOpeners() {
  if (openers_fd_ < 0) return;
  alignas(inotify_event) char buf[4096];
  for (;;) {
    ssize_t n = ::read(openers_fd_, buf, sizeof buf);
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & IN_OPEN) {
        ++openers_;
      } else if ((e->mask & IN_CLOSE) && openers_ > 0 && --openers_ == 0) {
        // The console closed the port: its DTR dropped, and what it had not read is gone with it.
        modem_.DtrDropped();
        out_.clear();
        pty_->Discard();
      }
    }
  }
}

std::uint64_t Simulator::Deadline() const {
  std::uint64_t deadline = modem_.NextDeadline();
  if (!out_.empty()) deadline = std::min(deadline, out_.front().due);
  return deadline;
}

void Simulator::Enqueue(std::string_view bytes, std::uint32_t delayMs) {
  if (bytes.empty() || gone_) return;
  std::uint64_t due = std::max(clk::NowMs() + delayMs, lastDue_);
  lastDue_ = due;
  out_.push_back({due, std::string(bytes)});
}

void Simulator::SendReply(std::string text) {
  ReplyScript script;
  if (!scripts_.empty()) {
    script = std::move(scripts_.front());
    scripts_.pop_front();
  }
  if (script.silent) return;
  std::string framed = Frame(script.text.value_or(text));
  char& hi = framed[framed.size() - 3];
  char& lo = framed[framed.size() - 2];
  if (script.badChecksum) lo = lo == '0' ? '1' : '0';
  if (script.lowerHex) {
    hi = static_cast<char>(std::tolower(static_cast<unsigned char>(hi)));
    lo = static_cast<char>(std::tolower(static_cast<unsigned char>(lo)));
  }
  std::string once = script.before + framed + script.after;
  if (script.cutAt < once.size()) once.resize(script.cutAt);
  std::string all;
  for (int i = 0; i < std::max(script.copies, 1); ++i) all += once;

  std::uint32_t delay = options_.replyDelayMs + script.delayMs;
  std::size_t pos = 0;
  for (std::size_t size : script.chunks) {
    if (pos >= all.size()) break;
    Enqueue(std::string_view(all).substr(pos, size), delay);
    pos += size;
    delay = static_cast<std::uint32_t>(lastDue_ - clk::NowMs()) + script.chunkDelayMs;
  }
  if (pos < all.size()) Enqueue(std::string_view(all).substr(pos), delay);
}

void Simulator::QueueReply(ReplyScript script) {
  std::lock_guard lk(m_);
  scripts_.push_back(std::move(script));
}

void Simulator::Ring(std::string number, int rings, std::uint32_t intervalMs) {
  WithModem([&](Modem& m) { m.Ring(std::move(number), clk::NowMs(), rings, intervalMs); });
}

void Simulator::SendRaw(std::string_view bytes, std::uint32_t delayMs) {
  Wake waker(*this);
  std::lock_guard lk(m_);
  Enqueue(bytes, delayMs);
}

void Simulator::Vanish() {
  Wake waker(*this);
  std::lock_guard lk(m_);
  if (gone_) return;
  gone_ = true;
  if (pty_) {
    pty_->Hangup();
  } else {
    ::close(fd_);
    ownFd_ = false;
  }
  fd_ = -1;
}

void Simulator::Record(Direction dir, std::string bytes) {
  Entry e{clk::NowMs(), dir, std::move(bytes)};
  if (onEntry_) onEntry_(e);
  if (options_.keepTranscript) transcript_.push_back(std::move(e));
}

std::vector<Entry> Simulator::Transcript() const {
  std::lock_guard lk(m_);
  return transcript_;
}

std::string Simulator::TranscriptText() const {
  std::lock_guard lk(m_);
  std::string text;
  for (const auto& e : transcript_) {
    char head[32];
    std::snprintf(head, sizeof head, "%8llu %c ", static_cast<unsigned long long>(e.ms),
                  e.dir == Direction::In ? '<' : '>');
    text += head + Escape(e.bytes) + "\n";
  }
  return text;
}

void Simulator::OnEntry(std::function<void(const Entry&)> f) {
  std::lock_guard lk(m_);
  onEntry_ = std::move(f);
}

bool Simulator::Idle() const {
  std::lock_guard lk(m_);
  return out_.empty();
}

std::string Escape(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace sim
