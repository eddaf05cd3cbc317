// A status message naming many devices, applied through the console's main window with every window of the program
// made (so each device line goes to its kind's own parser), in the skin "Opus" and in the standard look (from the
// same run): a status of 31 devices (the rows of a controller's configuration page) and one of 99 (the most a status
// may name). Each is applied over the controller's tile alone ("first") and again over its own tiles ("again", as
// every later status does), then the messages it causes are handled: every tile is made and those in view are
// painted. Figures: milliseconds, and the peak memory above the resident memory before the status (MB); aims: each
// within 1000 ms and 64 MB, the status of 99 within 4x the time of the status of 31.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/support/console_fixture.h"
#include "console/Kontroller.h"
#include "console/Razbor.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/forms/forms.h"
#include "platform/rtl/strings.h"

namespace {

using bench::Seconds;

// A line of /proc/self/status in kilobytes; the peak (VmHWM) starts again from the resident memory once 5 is
// written to /proc/self/clear_refs.
long StatusKb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key)) return std::stol(line.substr(key.size()));
  return -1;
}
bool ResetPeak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

struct Applied {
  double seconds = 0, peakMb = 0;
};

// Applies the status, the messages it causes handled; the time and the peak memory above the memory before.
Applied Apply(const rtl::String& status) {
  forms::Application->ProcessMessages();
  const long before = StatusKb("VmRSS:");
  const bool peak = ResetPeak();
  Applied a;
  a.seconds = Seconds([&] {
    if (!console::razbor_sostoyaniya(status)) throw std::runtime_error("the status was refused");
    forms::Application->ProcessMessages();
  });
  a.peakMb = peak ? static_cast<double>(StatusKb("VmHWM:") - before) / 1024 : -1;
  return a;
}

void StatusApplied(benchmark::State& state) {
  static const bench::ConsoleWindow c = bench::ConsoleWindow::Open(true);
  const int devices = static_cast<int>(state.range(0));
  const rtl::String status = bench::Status(devices);
  struct Figures {
    double first = 0, again = 0, mb = 0;
  } skinned, standard;
  for (auto _ : state) {
    for (bool on : {true, false}) {
      c.Skinned(on);
      console::SozdatLTR(u"89161234567");  // the controller alone, as after "Пуск"
      c.form->perestroit_plitki();
      Figures& f = on ? skinned : standard;
      const Applied first = Apply(status), again = Apply(status);
      f.first += first.seconds;
      f.again += again.seconds;
      f.mb = std::max({f.mb, first.peakMb, again.peakMb});
    }
  }
  c.Skinned(true);
  if (c.form->plitki.size() != static_cast<std::size_t>(devices) + 1) state.SkipWithError("tiles missing");
  const double n = static_cast<double>(state.iterations());
  for (auto [look, f] : {std::pair{"skinned", skinned}, std::pair{"standard", standard}}) {
    state.counters[std::string(look) + "_first_ms"] = f.first * 1e3 / n;
    state.counters[std::string(look) + "_again_ms"] = f.again * 1e3 / n;
    state.counters[std::string(look) + "_mb"] = f.mb;
  }
}
BENCHMARK(StatusApplied)
    ->ArgName("devices")
    ->Arg(31)
    ->Arg(console::predel_ustroistv)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
