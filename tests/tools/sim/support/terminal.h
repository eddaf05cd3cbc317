#pragma once
// The console's end of the simulator's line for tests: the device opened raw, reads on the platform clock.
#include <cstdint>
#include <string>
#include <string_view>

namespace simtest {

class Terminal {
 public:
  explicit Terminal(const std::string& path);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Send(std::string_view bytes);
  // Reads until what came holds want, or timeoutMs of platform time pass; returns what came up to and including
  // want (everything that came, when it did not) and keeps the rest for the next read.
  std::string ReadUntil(std::string_view want, std::uint32_t timeoutMs = 60000);
  // Everything that comes within ms.
  std::string ReadFor(std::uint32_t ms);

 private:
  bool Fill(std::uint64_t deadline);
  int fd_ = -1;
  std::string buf_;
};

}  // namespace simtest
