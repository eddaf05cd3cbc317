#pragma once
// A loopback FTP server process for tests (support/ftpserver.py): started with a temporary home folder, it can be
// frozen (SIGSTOP), resumed or killed. Virtual time stands still while the server works (a peer in another
// process is invisible to auto-advance); a test lets it move with AllowTime(true), e.g. once the server is frozen,
// or with AllowTimeWhen while a condition of its own holds (asked by the clock's driver, the test's thread).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/clock.h"

namespace ftptest {

// From the source folder the build names, not __FILE__: a compiler cache may make __FILE__ relative.
inline std::string ScriptPath() { return LTR_SOURCE_DIR "/tests/ftp/support/ftpserver.py"; }

class FtpServer {
 public:
  // mode "" serves a new temporary folder, or `root` when given (left in place); "--longline" is the scripted
  // peer with an endless reply line. A passive address, when given, is named in passive replies; "::1" makes the
  // server listen on IPv6 loopback instead.
  explicit FtpServer(const std::string& mode = {}, const std::string& root = {}, const std::string& pasv = {})
      : root_(root), own_root_(root.empty()) {
    if (mode.empty() && root_.empty()) {
      char tmpl[] = "/tmp/ftptest-XXXXXX";
      root_ = mkdtemp(tmpl);
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // no server left behind by a test that was killed
      dup2(fds[1], 1);
      close(fds[0]);
      std::string arg = mode.empty() ? root_ : mode, script = ScriptPath();
      if (pasv.empty())
        execl("/usr/bin/python3", "python3", script.c_str(), arg.c_str(), (char*)nullptr);
      else
        execl("/usr/bin/python3", "python3", script.c_str(), arg.c_str(), pasv.c_str(), (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    std::size_t got = 0;
    while (got < sizeof buf - 1) {
      ssize_t n = read(fds[0], buf + got, 1);
      if (n <= 0 || buf[got] == '\n') break;
      ++got;
    }
    close(fds[0]);
    port_ = std::atoi(buf);
    quiet_ = std::make_unique<rtl::clock::QuietCheck>([this] {
      if (allow_time_) return true;
      std::lock_guard lk(when_mu_);
      return when_ && when_();
    });
  }
  ~FtpServer() {
    quiet_.reset();
    Kill();
    if (own_root_ && !root_.empty()) std::filesystem::remove_all(root_);
  }
  int Port() const { return port_; }
  std::u16string PortText() const {
    std::string p = std::to_string(port_);
    return std::u16string(p.begin(), p.end());
  }
  const std::string& Root() const { return root_; }
  void Write(const std::string& name, const std::string& data) const {
    std::ofstream(root_ + "/" + name, std::ios::binary) << data;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(root_ + "/" + name); }
  std::string Read(const std::string& name) const {
    std::ifstream f(root_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  void Freeze() { kill(pid_, SIGSTOP); }
  void Resume() { kill(pid_, SIGCONT); }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  void AllowTime(bool on) { allow_time_ = on; }
  void AllowTimeWhen(std::function<bool()> when) {
    std::lock_guard lk(when_mu_);
    when_ = std::move(when);
  }

 private:
  std::string root_;
  bool own_root_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::atomic<bool> allow_time_{false};
  std::mutex when_mu_;
  std::function<bool()> when_;
  std::unique_ptr<rtl::clock::QuietCheck> quiet_;
};

}  // namespace ftptest
