#pragma once
// A plain FTP client on blocking sockets, the reference the FTP benchmarks hold the console's client against: a
// logged-in session on a loopback server (user "user", password "secret") that sends a command and waits for its
// reply, and takes a transfer through a passive data connection into a buffer of its own. The system's socket
// headers stay in its source: the platform's socket names are the same words.
#include <cstddef>
#include <string>

namespace bench {

class PlainFtp {
 public:
  explicit PlainFtp(int port);
  ~PlainFtp();
  PlainFtp(const PlainFtp&) = delete;
  PlainFtp& operator=(const PlainFtp&) = delete;

  // The last line of the reply to cmd.
  std::string Command(const std::string& cmd);
  // The bytes a transfer command (RETR name, NLST) brings, into the buffer at `into` of `size` bytes. Returns the
  // bytes received (a transfer longer than the buffer is cut there).
  std::size_t Transfer(const std::string& cmd, char* into, std::size_t size);

 private:
  std::string Reply();

  int ctl_;
  std::string buf_;  // bytes of the control connection not yet taken as a reply
};

}  // namespace bench
