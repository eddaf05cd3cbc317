#include "bench/support/plain_ftp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <utility>

namespace bench {

namespace {

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(std::uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

}  // namespace

PlainFtp::PlainFtp(int port) : ctl_(Connect(port)) {
  Reply();
  Command("USER user");
  Command("PASS secret");
  Command("CWD /");
  Command("TYPE I");
}

PlainFtp::~PlainFtp() {
  Command("QUIT");
  ::close(ctl_);
}

std::string PlainFtp::Command(const std::string& cmd) {
  const std::string line = cmd + "\r\n";
  ::send(ctl_, line.data(), line.size(), MSG_NOSIGNAL);
  return Reply();
}

std::size_t PlainFtp::Transfer(const std::string& cmd, char* into, std::size_t size) {
  const std::string pasv = Command("PASV");
  unsigned h1, h2, h3, h4, p1 = 0, p2 = 0;
  std::sscanf(pasv.c_str() + pasv.find('(') + 1, "%u,%u,%u,%u,%u,%u", &h1, &h2, &h3, &h4, &p1, &p2);
  const int data = Connect(int(p1 * 256 + p2));
  Command(cmd);  // 150
  std::size_t got = 0;
  for (ssize_t n; got < size && (n = ::recv(data, into + got, size - got, 0)) > 0;) got += std::size_t(n);
  ::close(data);
  Reply();  // 226
  return got;
}

// One reply, read in blocks: its lines up to the one that begins with three digits and a blank.
std::string PlainFtp::Reply() {
  for (;;) {
    const std::size_t end = buf_.find('\n');
    if (end != std::string::npos) {
      std::string line = buf_.substr(0, end + 1);
      buf_.erase(0, end + 1);
      if (line.size() >= 4 && line[3] == ' ') return line;
      continue;
    }
    char block[4096];
    const ssize_t n = ::recv(ctl_, block, sizeof block, 0);
    if (n <= 0) return std::exchange(buf_, {});
    buf_.append(block, std::size_t(n));
  }
}

}  // namespace bench
