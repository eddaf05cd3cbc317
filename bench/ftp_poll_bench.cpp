// One poll of the FTP window fetching 500 small state files from a loopback server, against curl fetching the
// same 500 files from the same server (one curl run, one connection). Both send one TYPE and, per file, the
// data-connection command and RETR (curl is told to skip its SIZE; the poll also lists the folder once and parses
// every file into the model and tiles).
// curl's passive transfers are not a fair measure here: its transfer loop often sits out its whole 1 s wait
// (sometimes 0.2 s) between the passive reply and its connect to the data port, on PASV and EPSV alike, in
// some runs before most files; its trace shows the pause between "ftp_perform ends" and "Trying". The server is
// idle then. In active mode it never pauses, so the comparison takes curl's active transfers (CurlActive);
// CurlPassive is kept to show the pause.
//
// A 32 MB listing (ListingPoll): one poll of the window against a server whose folder lists 1.4 million names of
// the device, received into the window's stream and walked by its name loop (none has a valid time stamp, so none
// is fetched), against reading the same listing from the same server with plain blocking sockets into one buffer,
// new for each read as the window's stream is (ListingPlainRead, the same commands). The window keeps at most 2 MB
// of the device's names, the newest; for this measure its bound is lifted (TForm6::MaxListingBytes), so that every
// name is kept, sorted and walked as before the bound was a keeping one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/plain_ftp.h"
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

// The console's process state for one benchmark: headless display, socket library, an empty model.
void StartConsole() {
  display::Headless();
  forms::Application->Initialize();
  static bool started = [] { return tmx::StartSocketLibrary(), true; }();
  (void)started;
  console::resetProcessState();
}

// A new FTP window whose settings poll the loopback server at port for device "dev1", reading allowed.
console::TForm6* NewPollingWindow(int port) {
  auto* form = new console::TForm6(nullptr);
  form->AfterConstruction();
  console::nastroiki_ftp.adres.set("127.0.0.1");
  console::nastroiki_ftp.port.set(std::to_string(port));
  console::nastroiki_ftp.login.set("user");
  console::nastroiki_ftp.parol.set("secret");
  console::nastroiki_ftp.papka.set("/");
  console::nastroiki_ftp.imya_ustroistva.set("dev1");
  console::nastroiki_ftp.razreshit_chtenie = true;
  return form;
}

// Starts the window's poll and runs the loop until done is set (by the lamp turning red after QUIT).
void Poll(console::TForm6* form, const bool& done) {
  form->Timer1Timer(nullptr);
  win::MSG m;
  while (!done) {
    if (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE))
      win::DispatchMessageW(&m);
    else
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 1000, win::QS_ALLINPUT);
  }
}

void WindowPoll(benchmark::State& state) {
  StartConsole();
  console::SozdatLTR(u"89161234567");
  auto& server = Server();
  int fetched = 0;
  for (auto _ : state) {
    bool done = false;
    console::ftp_status.lampa = [&](forms::TColor c) { done = c == forms::clRed; };
    console::ftp_status.panel = [&](int i, const rtl::String& t) { fetched += i == 7 && !t.empty(); };
    auto* form = NewPollingWindow(server.Port());
    Poll(form, done);
    form->Free();
  }
  state.counters["files"] = benchmark::Counter(fetched, benchmark::Counter::kAvgIterations);
}
BENCHMARK(WindowPoll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

constexpr std::size_t kListingBytes = 32u << 20, kNameBytes = 23;
constexpr std::size_t kNames = kListingBytes / kNameBytes;

ftptest::FtpServer& ListingServer() {
  static ftptest::FtpServer server;
  static bool filled = [] {
    std::string listing;
    listing.reserve(kListingBytes);
    char name[64];
    for (unsigned i = 0; i < kNames; ++i) {
      std::snprintf(name, sizeof name, "dev1-00%010u.mtc\r\n", i);  // month 00: no valid time stamp
      listing += name;
    }
    server.Write(".nlst", listing);
    return true;
  }();
  (void)filled;
  return server;
}

void ListingPoll(benchmark::State& state) {
  StartConsole();
  auto& server = ListingServer();
  for (auto _ : state) {
    bool done = false;
    console::ftp_status.lampa = [&](forms::TColor c) { done = c == forms::clRed; };
    console::ftp_status.panel = nullptr;
    auto* form = NewPollingWindow(server.Port());
    form->MaxListingBytes = std::int64_t(kListingBytes) * 2;  // the window's bound lifted for this measure
    form->FtpClient1->OnRequestDone = [&, form](rtl::TObject* s, tmx::TFtpRequest rq, std::uint16_t e) {
      if (rq == tmx::TFtpRequest::ftpLsAsync && e != 0) state.SkipWithError("the listing failed");
      form->FtpClient1RequestDone(s, rq, e);
    };
    Poll(form, done);
    form->Free();
  }
  state.counters["names"] = double(kNames);
  state.SetLabel("the window's listing bound lifted from 2 MB to 64 MB");
}
BENCHMARK(ListingPoll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reference: the same session's commands on plain blocking sockets, the listing read into one buffer.
void ListingPlainRead(benchmark::State& state) {
  auto& server = ListingServer();
  const std::size_t size = kListingBytes + 65536;
  std::size_t got = 0;
  for (auto _ : state) {
    // A buffer of its own for each read, as the window's stream is: its pages are paid by the read that fills them
    // (a buffer kept from the last read would be paid for once for all reads).
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    bench::PlainFtp ftp(server.Port());
    got = ftp.Transfer("NLST", buffer.get(), size);
    if (got != kNames * kNameBytes) state.SkipWithError("short listing");
  }
  state.counters["MB"] = double(got) / (1 << 20);
}
BENCHMARK(ListingPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
