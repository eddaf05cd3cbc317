#pragma once
// What the console fixtures' waits report when they give up: the time spent on the platform clock and in real
// time, where the link window was, and what the simulated modem saw and sent. A wait that fails once in a while
// (a loaded machine) then explains itself in the test's output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "console/BCPort.h"
#include "console/Port.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "tools/sim/simulator.h"

namespace console::test {

// The outcome of a fixture's wait: true when its condition came, otherwise why the wait gave up. An assertion on
// it prints the why.
class Waited {
 public:
  Waited(bool ok, std::string why = {}) : ok_(ok), why_(std::move(why)) {}
  operator bool() const { return ok_; }
  operator ::testing::AssertionResult() const {
    return ok_ ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << why_;
  }
  const std::string& Why() const { return why_; }

 private:
  bool ok_;
  std::string why_;
};

// Started with a wait: the time it has taken, on the platform clock and in real time.
class WaitTimer {
 public:
  std::string Spent() const {
    const auto real =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realStart_);
    char text[128];
    std::snprintf(text, sizeof text, "the wait gave up after %llu ms of platform time (%lld ms real)\n",
                  static_cast<unsigned long long>(rtl::clock::NowMs() - start_), static_cast<long long>(real.count()));
    return text;
  }

 private:
  std::uint64_t start_ = rtl::clock::NowMs();
  std::chrono::steady_clock::time_point realStart_ = std::chrono::steady_clock::now();
};

// The link window's state and its port.
inline std::string LinkState() {
  if (!Form2) return "no link window\n";
  TBComPort* port = Form2->BComPort1;
  char text[200];
  std::snprintf(text, sizeof text, "link: algoritm %d, zanayt %d, Sviaz %d, net_otveta %d; port %s %s\n",
                static_cast<int>(Form2->algoritm), Form2->zanayt, Form2->Sviaz, static_cast<int>(Form2->net_otveta),
                rtl::StringToUtf8(port->Port()).c_str(), port->Connected() ? "open" : "closed");
  return text;
}

// The simulator's side: its modem transcript and whether it still has bytes to send.
inline std::string SimState(const sim::Simulator& sim) {
  return "modem transcript (ms, < from the console, > to it):\n" + sim.TranscriptText() +
         (sim.Idle() ? "" : "the simulator still has bytes to send\n");
}

}  // namespace console::test
