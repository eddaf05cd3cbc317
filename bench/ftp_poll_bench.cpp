// One poll of the FTP window fetching 500 small state files from a loopback server, against curl fetching the
// same 500 files from the same server (one curl run, one connection). Both send one TYPE and, per file, the
// data-connection command and RETR (curl is told to skip its SIZE; the poll also lists the folder once and parses
// every file into the model and tiles).
// curl's passive transfers are not a fair measure here: its transfer loop often sits out its whole 1 s wait
// (sometimes 0.2 s) between the passive reply and its connect to the data port, on PASV and EPSV alike, in
// some runs before most files; its trace shows the pause between "ftp_perform ends" and "Trying". The server is
// idle then. In active mode it never pauses, so the comparison takes curl's active transfers (CurlActive);
// CurlPassive is kept to show the pause.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "console/Kontroller.h"
#include "console/RedFTP.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/display/headless/headless.h"
#include "platform/win/winuser.h"
#include "tests/ftp/ftpserver.h"

namespace {

constexpr int kFiles = 500;

ftptest::FtpServer& Server() {
  static ftptest::FtpServer server;  // stopped at exit
  static bool filled = [] {
    for (int i = 0; i < kFiles; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "dev1-231005%02d%02d%02d.mtc", 10 + i / 3600, i / 60 % 60, i % 60);
      server.Write(name, "$LTRT10120005\r0001a\r1002b\r3003c\r5004d\r");
    }
    return true;
  }();
  (void)filled;
  return server;
}

void WindowPoll(benchmark::State& state) {
  display::Headless();
  forms::Application->Initialize();
  static bool started = [] { return tmx::StartSocketLibrary(), true; }();
  (void)started;
  console::resetProcessState();
  console::SozdatLTR(u"89161234567");
  auto& server = Server();
  int fetched = 0;
  for (auto _ : state) {
    bool done = false;
    console::ftp_status.lampa = [&](forms::TColor c) { done = c == forms::clRed; };
    console::ftp_status.panel = [&](int i, const rtl::String& t) { fetched += i == 7 && !t.empty(); };
    auto* form = new console::TForm6(nullptr);
    form->AfterConstruction();
    console::nastroiki_ftp.adres.set("127.0.0.1");
    console::nastroiki_ftp.port.set(std::to_string(server.Port()));
    console::nastroiki_ftp.login.set("user");
    console::nastroiki_ftp.parol.set("secret");
    console::nastroiki_ftp.papka.set("/");
    console::nastroiki_ftp.imya_ustroistva.set("dev1");
    console::nastroiki_ftp.razreshit_chtenie = true;
    form->Timer1Timer(nullptr);
    win::MSG m;
    while (!done) {
      if (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE))
        win::DispatchMessageW(&m);
      else
        win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 1000, win::QS_ALLINPUT);
    }
    form->Free();
  }
  state.counters["files"] = benchmark::Counter(fetched, benchmark::Counter::kAvgIterations);
}
BENCHMARK(WindowPoll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void RunCurl(benchmark::State& state, const std::string& mode) {
  auto& server = Server();
  std::string config = server.Root() + "/../ftp-bench-curl.cfg";
  {
    std::ofstream f(config);
    for (int i = 0; i < kFiles; ++i) {
      char url[160];
      std::snprintf(url, sizeof url, "url = \"ftp://user:secret@127.0.0.1:%d/dev1-231005%02d%02d%02d.mtc\"\n",
                    server.Port(), 10 + i / 3600, i / 60 % 60, i % 60);
      f << url << "output = \"/dev/null\"\n";
    }
  }
  std::string cmd = "curl -s -4 --ignore-content-length " + mode + " -K " + config;
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
  }
  std::remove(config.c_str());
}
void CurlActive(benchmark::State& state) { RunCurl(state, "-P 127.0.0.1"); }
void CurlPassive(benchmark::State& state) { RunCurl(state, "--ftp-pasv --disable-epsv"); }
BENCHMARK(CurlActive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CurlPassive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
