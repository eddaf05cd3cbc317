// The console's logs under long and many lines, through the main window's log routine and the FTP window's
// listing handling, in the skin "Opus" and in the standard look (the first two figures for both, from the same run):
//   - LongLine: a 32 KB line without a blank (a modem's run without a line end) added to the full traffic log,
//     then the messages it causes handled; milliseconds a line, aim 5;
//   - ListingLogged: the FTP window handles a 2 MB listing of the device's own names and logs every name, then the
//     messages that causes are handled: 91,180 short names, 8,160 names of 255 bytes (the longest a file name can
//     be) and 511 names of 4 KB (passed over unlogged, as too long to be a file's); milliseconds a listing, aim 1000;
//   - FullFolderLogged: the same for the listing of a folder grown full: 182,360 names of the device (twice what
//     the window keeps) with another device's name after each, 8 MB, in order or in no order; the window drops the
//     other device's names and the oldest of its own as they come, and logs the 91,180 it keeps; aim 1000 ms;
//   - FullLog: 10,000 lines appended to the full event log (each drops the oldest) against as many appended to an
//     emptied one (emptied again every 500 lines, before it drops any), in the skin; the ratio of the times a line,
//     aim 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/support/console_fixture.h"
#include "console/Hooks.h"
#include "console/Peremennie.h"
#include "console/RedFTP.h"
#include "console/Unit1.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/forms/forms.h"
#include "platform/net/winsock.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"
#include "skin/controls/sMemo.h"

namespace {

using bench::Seconds;

// The main window, its logs full of the lines the console writes, and the FTP window polling for device "dev1".
struct Console : bench::ConsoleWindow {
  console::TForm6* ftp = nullptr;

  static Console& Get() {
    static Console c = [] {
      Console made{bench::ConsoleWindow::Open()};
      tmx::StartSocketLibrary();
      made.ftp = new console::TForm6(nullptr);
      made.ftp->AfterConstruction();
      console::nastroiki_ftp.imya_ustroistva.set("dev1");
      for (console::Log log : {console::Log::Sobytiya, console::Log::Obmen, console::Log::Ftp}) made.Fill(log);
      forms::Application->ProcessMessages();
      return made;
    }();
    return c;
  }
  void Fill(console::Log log) {
    for (int i = 0; i < console::TForm1::kStrokZhurnala; ++i)
      form->Zhurnal(log, rtl::Format(u"Ответ устройства %.3d принят", {i % 40}));
  }
};

void LongLine(benchmark::State& state) {
  Console& c = Console::Get();
  const rtl::String line(32768, u'Ж');
  double skinned = 0, standard = 0;
  for (auto _ : state) {
    for (bool on : {true, false}) {
      c.Skinned(on);
      c.Fill(console::Log::Obmen);
      (on ? skinned : standard) += Seconds([&] {
        c.form->Zhurnal(console::Log::Obmen, line);
        forms::Application->ProcessMessages();
      });
    }
  }
  c.Skinned(true);
  const double n = static_cast<double>(state.iterations());
  state.counters["skinned_ms"] = skinned * 1e3 / n;
  state.counters["standard_ms"] = standard * 1e3 / n;
}
BENCHMARK(LongLine)->Unit(benchmark::kMillisecond)->Iterations(5);

// A listing of `count` names of the device's of `bytes` bytes each (and a line end), their time stamps not valid (month 00), so none
// is fetched: the window sorts them, logs each and ends the session.
std::string Listing(std::size_t count, std::size_t bytes) {
  std::string out;
  char name[64];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "dev1-00%010zu", i);
    out += name;
    out.append(bytes - 21, 'x');
    out += ".mtc\r\n";
  }
  return out;
}

// The window handles the listing and logs it, in the skin and in the standard look.
void HandleAndLog(benchmark::State& state, const std::string& listing) {
  Console& c = Console::Get();
  double skinned = 0, standard = 0;
  for (auto _ : state) {
    for (bool on : {true, false}) {
      c.Skinned(on);
      (on ? skinned : standard) += Seconds([&] {
        c.ftp->HandleListing(listing);
        forms::Application->ProcessMessages();
      });
    }
  }
  c.Skinned(true);
  const double n = static_cast<double>(state.iterations());
  state.counters["skinned_ms"] = skinned * 1e3 / n;
  state.counters["standard_ms"] = standard * 1e3 / n;
  state.counters["MB"] = static_cast<double>(listing.size()) / (1 << 20);
  // The last line of the FTP log names the last file listed, or tells that every name was read.
  const rtl::TStrings* lines = c.form->memoZhurnala(console::Log::Ftp)->Lines();
  state.SetLabel(rtl::StringToUtf8(lines->Strings(lines->Count() - 1)).substr(0, 40));
}

void ListingLogged(benchmark::State& state) {
  HandleAndLog(state, Listing(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1))));
}
BENCHMARK(ListingLogged)
    ->ArgNames({"names", "bytes"})
    ->Args({91180, 21})
    ->Args({8160, 255})
    ->Args({511, 4096})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void FullFolderLogged(benchmark::State& state) {
  std::vector<std::string> own;
  char name[64];
  for (std::size_t i = 0; i < 2 * 91180; ++i) {
    std::snprintf(name, sizeof name, "dev1-00%010zu.mtc", i);
    own.push_back(name);
  }
  if (state.range(0)) std::shuffle(own.begin(), own.end(), std::mt19937(55));
  std::string listing;
  for (const std::string& n : own) listing += n + "\r\ndev2" + n.substr(4) + "\r\n";
  HandleAndLog(state, listing);
}
BENCHMARK(FullFolderLogged)->ArgName("shuffled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void FullLog(benchmark::State& state) {
  Console& c = Console::Get();
  constexpr int kLines = 10000;
  const auto append = [&](int i) {
    c.form->Zhurnal(console::Log::Sobytiya, rtl::Format(u"Ответ устройства %.3d принят", {i % 40}));
  };
  double full = 0, empty = 0;
  for (auto _ : state) {
    c.Fill(console::Log::Sobytiya);
    full += Seconds([&] {
      for (int i = 0; i < kLines; ++i) append(i);
    });
    forms::Application->ProcessMessages();
    for (int round = 0; round < kLines / console::TForm1::kStrokZhurnala; ++round) {
      c.form->memoZhurnala(console::Log::Sobytiya)->Clear();
      empty += Seconds([&] {
        for (int i = 0; i < console::TForm1::kStrokZhurnala; ++i) append(i);
      });
    }
    forms::Application->ProcessMessages();
  }
  const double n = static_cast<double>(state.iterations()) * kLines;
  state.counters["full_us"] = full * 1e6 / n;
  state.counters["empty_us"] = empty * 1e6 / n;
  state.counters["ratio"] = full / empty;  // aim: 2
}
BENCHMARK(FullLog)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
