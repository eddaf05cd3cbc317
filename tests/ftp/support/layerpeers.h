#pragma once
// Peers for the socket-layer tests: a loopback server made of the base socket (one accepted connection whose
// bytes are collected), a TWSocket client whose events are written to a log, and proxy programs started as
// child processes on free loopback ports.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ftp/TamrelixWSocketLayers.h"
#include "tests/ftp/sockettest.h"

namespace layertest {

using Log = std::vector<std::string>;

// Listens on a free loopback port; the first connection is adopted by conn.
struct Server {
  Server();
  ~Server();
  tmx::TCustomWSocket* listener;
  tmx::TCustomWSocket* conn;
  std::string received;
  bool closed = false;
  std::string Port() const;
  bool Connected() const { return conn->State() == tmx::TSocketState::wsConnected; }
  void Send(const std::string& bytes);
};

// A TWSocket whose events go to log ("connected N", "closed N", ...). By default every data-available
// notification reads what GetRcvdCount reports (255 when it reports 0) into received.
struct Client {
  Client();
  ~Client();
  tmx::TWSocket* s;
  Log log;
  std::string received;
  bool Has(const std::string& entry) const;
  void ConnectTo(const std::string& port, const char* addr = "127.0.0.1");
};

// A program run as a child process; stopped (by its own id) when destroyed.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  // Whether the program (or a child of it) listens on the loopback port; waits in real time for its start-up,
  // at most 10 s, and gives up at once when it ends (the port was taken).
  bool WaitListening(int port);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A loopback listener whose accept queue is full: further connection attempts stay unanswered.
class StalledListener {
 public:
  StalledListener();
  ~StalledListener();
  int Port() const { return port_; }

 private:
  int fd_ = -1, port_ = 0;
  std::vector<int> fillers_;
};

int FreeLoopbackPort();
// Runs start(port) for a free loopback port until the program it starts listens there (another run of the tests
// may take the port first; then the program ends and another port is tried). Sets port; null when it never did.
std::unique_ptr<ChildProcess> StartListening(int& port, const std::function<std::unique_ptr<ChildProcess>(int)>& start);
std::string TempDir();  // a fresh folder for config files
bool ProgramInstalled(const char* path);

}  // namespace layertest
