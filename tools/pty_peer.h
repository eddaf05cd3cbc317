#pragma once
// The far end of a pseudo-terminal, for tests and the simulator: the program under test opens the slave as a
// serial port (through the port table's environment variable), the peer reads and writes the master.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/serial/winserial.h"

namespace tools {

class PtyPeer {
 public:
  // Opens a pseudo-terminal pair; the slave is kept open too (in raw mode), so the pair survives the port being
  // closed and reopened, and the master sees no hang-up in between.
  PtyPeer();
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& SlavePath() const { return slave_path_; }
  int MasterFd() const { return master_; }

  // Sends bytes to the port (all of them).
  void Write(std::string_view bytes);
  // What the port has sent and is there now.
  std::string Read();
  // Waits on the platform clock until count bytes came or timeoutMs passed; returns what came.
  std::string ReadFor(std::size_t count, std::uint32_t timeoutMs);
  // The slave's line settings as the port left them (rate, data bits, parity, stop bits, flow).
  win::DCB Line() const;
  // Whether the slave is in raw mode (no line editing, echo or output processing).
  bool Raw() const;
  // Drops what was sent to the port and not read from it yet.
  void Discard();
  // Closes the master: the port's device is gone.
  void Hangup();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

// Makes the port table hold exactly these devices (the machine's own left out) and reads it again; the first
// gets COM1. Returns the COM names in order.
std::vector<rtl::String> UsePorts(const std::vector<std::string>& devices);

}  // namespace tools
