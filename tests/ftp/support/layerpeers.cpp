#include "tests/ftp/support/layerpeers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/rtl/strings.h"

extern char** environ;

namespace layertest {

using namespace tmx;

Server::Server()
    : listener(TTmxWndControl::Create<TCustomWSocket>(nullptr)), conn(TTmxWndControl::Create<TCustomWSocket>(nullptr)) {
  listener->SetAddr(u"127.0.0.1");
  listener->SetPort(u"0");
  listener->OnSessionAvailable = [this](rtl::TObject*, std::uint16_t) {
    conn->LingerOnOff = TSocketLingerOnOff::wsLingerOff;
    conn->Dup(listener->Accept());
  };
  conn->OnDataAvailable = [this](rtl::TObject*, std::uint16_t) {
    char buf[65536];
    int n = conn->Receive(buf, sizeof(buf));
    if (n > 0) received.append(buf, static_cast<std::size_t>(n));
  };
  conn->OnSessionClosed = [this](rtl::TObject*, std::uint16_t) { closed = true; };
  listener->Listen();
}

Server::~Server() {
  conn->Free();
  listener->Free();
}

std::string Server::Port() const { return rtl::IntToStrA(rtl::StrToIntDef(listener->GetXPort(), 0)); }

void Server::Send(const std::string& bytes) { conn->Send(bytes.data(), static_cast<int>(bytes.size())); }

Client::Client() : s(TTmxWndControl::Create<TWSocket>(nullptr)) {
  s->OnSessionConnected = [this](rtl::TObject*, std::uint16_t e) { log.push_back("connected " + std::to_string(e)); };
  s->OnSessionClosed = [this](rtl::TObject*, std::uint16_t e) { log.push_back("closed " + std::to_string(e)); };
  s->OnDataAvailable = [this](rtl::TObject*, std::uint16_t) {
    int n = s->GetRcvdCount();
    if (n <= 0) n = 255;
    std::string buf(static_cast<std::size_t>(n), '\0');
    int got = s->Receive(buf.data(), n);
    if (got > 0) received.append(buf.data(), static_cast<std::size_t>(got));
  };
}

Client::~Client() { s->Free(); }

bool Client::Has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

void Client::ConnectTo(const std::string& port, const char* addr) {
  s->SetAddr(UnicodeFromAnsi(addr));
  s->SetPort(UnicodeFromAnsi(port));
  s->LingerOnOff = TSocketLingerOnOff::wsLingerOff;  // end sessions gracefully
  s->Connect();
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t quiet;  // the programs' own messages stay out of the test output
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&pid_, args[0], &quiet, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&quiet);
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (waitpid(pid_, &status, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
}

namespace {

// The inode of the socket listening on 127.0.0.1:port, 0 when there is none.
unsigned long ListenerInode(int port) {
  std::ifstream tcp("/proc/net/tcp");
  char want[16];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);
  std::string line;
  std::getline(tcp, line);  // the header
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (local == want && state == "0A") return inode;
  }
  return 0;
}

// Whether the process, or a child of it, holds the socket with this inode.
bool Holds(pid_t pid, unsigned long inode) {
  const std::string socket = "socket:[" + std::to_string(inode) + "]";
  auto holds = [&](const std::string& proc) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd", ec)) {
      std::error_code link_ec;
      if (std::filesystem::read_symlink(fd.path(), link_ec).string() == socket) return true;
    }
    return false;
  };
  if (holds("/proc/" + std::to_string(pid))) return true;
  std::error_code ec;
  for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream stat(proc.path() / "stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == pid && holds(proc.path().string())) return true;
  }
  return false;
}

}  // namespace

bool ChildProcess::WaitListening(int port) {
  for (int i = 0; i < 200; ++i) {
    // Only this program's own listener counts: another run of the tests may have picked the same port, and a
    // program that could not take it ends.
    const unsigned long inode = ListenerInode(port);
    if (inode && pid_ > 0 && Holds(pid_, inode)) return true;
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != 0) return false;  // the program ended
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::unique_ptr<ChildProcess> StartListening(int& port,
                                             const std::function<std::unique_ptr<ChildProcess>(int)>& start) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = FreeLoopbackPort();
    auto child = start(port);
    if (child->WaitListening(port)) return child;
  }
  return nullptr;
}

StalledListener::StalledListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ::listen(fd_, 0);
  socklen_t len = sizeof(a);
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  for (int i = 0; i < 3; ++i) {
    int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    fillers_.push_back(f);
  }
}

StalledListener::~StalledListener() {
  for (int f : fillers_) ::close(f);
  ::close(fd_);
}

int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

std::string TempDir() {
  char tmpl[] = "/tmp/ltr-layers-XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

bool ProgramInstalled(const char* path) { return access(path, X_OK) == 0; }

}  // namespace layertest
