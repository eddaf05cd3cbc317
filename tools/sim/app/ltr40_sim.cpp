// ltr40-sim: the GSM modem and the ЛТР40 controller on a serial device, for trying the console by hand.
//
//   ltr40-sim [--port DEVICE] [--reply-delay MS] [--quiet]
//
// Without --port it makes a pseudo-terminal and prints its path; give that path to the console with
// LTR40_SERIAL_PORTS=<path> and pick the COM port it gets. Every byte in (<) and out (>) is printed with the
// clock's milliseconds unless --quiet. Commands on standard input, one per line:
//   ring <number>         the controller calls in from <number>
//   sysstart              the modem restarts
//   drop                  the far end hangs up the data call
//   dial <result> [n]     the next n dials end in busy, nocarrier, nodialtone, error or silent
//   silent on|off         the modem stops (starts) answering
//   guard <0..3>          the controller's guard flags; power <0|1>: its power flag
//   line <text>           adds a line to the controller's status reply (a field device: "0001" a Дилок 7Т
//                         number 001; the devices answer the console's settings reads and writes)
//   quit
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "tools/sim/field_devices.h"
#include "tools/sim/simulator.h"

namespace {

bool Command(sim::Simulator& s, const std::string& line) {
  std::istringstream in(line);
  std::string word, arg;
  in >> word;
  std::getline(in >> std::ws, arg);
  static const std::map<std::string, sim::DialResult> kDial = {{"busy", sim::DialResult::Busy},
                                                               {"nocarrier", sim::DialResult::NoCarrier},
                                                               {"nodialtone", sim::DialResult::NoDialtone},
                                                               {"error", sim::DialResult::Error},
                                                               {"silent", sim::DialResult::Silent}};
  if (word == "quit") return false;
  if (word == "ring") {
    s.Ring(arg);
  } else if (word == "sysstart") {
    s.WithModem([](sim::Modem& m) { m.Restart(); });
  } else if (word == "drop") {
    s.WithModem([](sim::Modem& m) { m.DropCall(); });
  } else if (word == "dial") {
    std::istringstream a(arg);
    std::string result;
    int times = 1;
    a >> result >> times;
    auto it = kDial.find(result);
    if (it == kDial.end()) {
      std::cerr << "dial: busy, nocarrier, nodialtone, error or silent\n";
    } else {
      s.WithModem([&](sim::Modem& m) { m.QueueDial(it->second, times); });
    }
  } else if (word == "silent") {
    s.WithModem([&](sim::Modem& m) { m.silent = arg == "on"; });
  } else if ((word == "guard" && arg.size() == 1 && arg[0] >= '0' && arg[0] <= '3') ||
             (word == "power" && (arg == "0" || arg == "1"))) {
    s.WithController([&](sim::Controller& c) { (word == "guard" ? c.guard : c.power) = arg[0]; });
  } else if (word == "line") {
    s.WithController([&](sim::Controller& c) { c.statusLines.push_back(arg); });
  } else if (!word.empty()) {
    std::cerr << "unknown command: " << word << "\n";
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  sim::Options options;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--port" && i + 1 < argc) {
      options.port = argv[++i];
    } else if (a == "--reply-delay" && i + 1 < argc) {
      options.replyDelayMs = static_cast<std::uint32_t>(std::stoul(argv[++i]));
    } else if (a == "--quiet") {
      quiet = true;
    } else {
      std::cerr << "usage: ltr40-sim [--port DEVICE] [--reply-delay MS] [--quiet]\n";
      return 2;
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the thread starts, so it inherits the mask
  int sfd = signalfd(-1, &signals, SFD_CLOEXEC);

  options.keepTranscript = false;  // printed as it happens instead
  try {
    // Every field device the console has a window for answers its relayed settings reads and writes.
    sim::AllFieldDevices devices;
    sim::Simulator s(options);
    s.WithController([&](sim::Controller& c) { sim::AddAllFieldDevices(c, devices); });
    if (!quiet)
      s.OnEntry([](const sim::Entry& e) {
        std::printf("%8llu %c %s\n", static_cast<unsigned long long>(e.ms), e.dir == sim::Direction::In ? '<' : '>',
                    sim::Escape(e.bytes).c_str());
        std::fflush(stdout);
      });
    std::printf("%s\n", s.PortPath().c_str());
    std::fflush(stdout);
    s.Start();

    std::string pending;
    bool input = true;
    for (;;) {
      pollfd fds[2] = {{sfd, POLLIN, 0}, {input ? 0 : -1, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents & POLLIN) break;
      if (fds[1].revents & (POLLIN | POLLHUP)) {
        char buf[512];
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
          input = false;  // no more commands: serve until a signal
          continue;
        }
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
          std::string line = pending.substr(0, nl);
          pending.erase(0, nl + 1);
          if (!Command(s, line)) return 0;
        }
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "ltr40-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
