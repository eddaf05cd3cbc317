// A status message naming many devices, applied through the console's main window with every window of the program
// made (so each device line goes to its kind's own parser), in the skin "Opus" and in the standard look (from the
// same run): a status of 31 devices (the rows of a controller's configuration page) and one of 99 (the most a status
// may name). Each is applied over the controller's tile alone ("first") and again over its own tiles ("again", as
// every later status does), then the messages it causes are handled: every tile is made and those in view are
// painted. Figures: milliseconds, and the peak memory above the resident memory before the status (MB); aims: each
// within 1000 ms and 64 MB, the status of 99 within 4x the time of the status of 31.
// Then the skinned peak of the status of 99 at 96, 192 and 288 pixels per inch, each density in a process of its
// own (--skinned-peak, the density from LTR_PPI, read once a run): the program's peak resident memory, start and
// status together, at 192 and at 288 against the same at 96; aim: within 2x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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

// ---- The skinned peak by density ----------------------------------------------------------------------------------

constexpr int kDensities[] = {96, 192, 288};
std::string gSelf;

// In a process of its own: the main window skinned with the controller's tile, then the status of 99 applied twice
// (first, then again over its own tiles), the messages it causes handled. Prints the process's peak, start and
// status together, and the peak of the status above the memory before it, in kilobytes.
int SkinnedPeakOnce() {
  const bench::ConsoleWindow c = bench::ConsoleWindow::Open(true);
  c.Skinned(true);
  console::SozdatLTR(u"89161234567");
  c.form->perestroit_plitki();
  forms::Application->ProcessMessages();
  const long started = StatusKb("VmHWM:"), before = StatusKb("VmRSS:");
  ResetPeak();
  const rtl::String status = bench::Status(console::predel_ustroistv);
  for (int i = 0; i < 2; ++i) {
    if (!console::razbor_sostoyaniya(status)) return 1;
    forms::Application->ProcessMessages();
  }
  if (c.form->plitki.size() != static_cast<std::size_t>(console::predel_ustroistv) + 1) return 1;
  const long peak = StatusKb("VmHWM:");
  std::printf("%ld %ld\n", std::max(started, peak), peak - before);
  return 0;
}

struct Peak {
  double mb = 0, statusMb = 0;
};

// The peaks of a run at ppi; false when the run failed.
bool RunSkinnedPeak(int ppi, Peak& peak) {
  const std::string command = "LTR_PPI=" + std::to_string(ppi) + " '" + gSelf + "' --skinned-peak";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return false;
  long kb = 0, statusKb = 0;
  const int read = std::fscanf(p, "%ld %ld", &kb, &statusKb);
  if (::pclose(p) != 0 || read != 2) return false;
  peak = {kb / 1024.0, statusKb / 1024.0};
  return true;
}

void SkinnedPeakByDensity(benchmark::State& state) {
  for (auto _ : state) {
    for (int ppi : kDensities) {
      Peak p;
      if (!RunSkinnedPeak(ppi, p)) {
        state.SkipWithError(("the run at " + std::to_string(ppi) + " pixels per inch failed").c_str());
        return;
      }
      state.counters["mb_" + std::to_string(ppi)] = p.mb;
      state.counters["status_mb_" + std::to_string(ppi)] = p.statusMb;
    }
  }
}
BENCHMARK(SkinnedPeakByDensity)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--skinned-peak") return SkinnedPeakOnce();
  gSelf = std::filesystem::read_symlink("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
