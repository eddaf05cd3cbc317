// A morning's backlog: a console that was off for three hours finds 180 whole state files of its controller on a
// loopback FTP server, and one session of the FTP window reads them all, through the main window with every window
// of the program made, in the skin "Opus" and in the standard look (from the same run); files naming 31 devices
// and files naming 99 (the most a status may).
// Figures: the longest wait of a 25 ms timer of the main thread during the session, from when it was due to when
// it fired (ms; aim: within 1000, as the modem link's timers run on the main thread), and the main thread's time
// for the session against the least it could be: a plain FTP client's fetch of the same listing and files from the
// same server on blocking sockets, plus one status of the same devices applied over its own tiles with the
// messages it causes handled (aim: within 1.5x). The main thread's time is its CPU time: the server's work is not in
// it, but on loopback the kernel's share of each transfer is (printed beside it), in the plain client's as well.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/console_fixture.h"
#include "bench/support/plain_ftp.h"
#include "console/Kontroller.h"
#include "console/Razbor.h"
#include "console/RedFTP.h"
#include "platform/forms/forms.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"
#include "tests/ftp/ftpserver.h"

namespace {

constexpr int kFiles = 180;  // three hours at a file a minute
constexpr unsigned kTimerMs = 25;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A 25 ms timer of the main thread while it lives, and the longest it waited past its due time to fire.
class TimerWatch {
 public:
  TimerWatch() : due_(Clock::now() + std::chrono::milliseconds(kTimerMs)) {
    current_ = this;
    id_ = win::SetTimer(nullptr, 0, kTimerMs, &Fired);
  }
  ~TimerWatch() {
    win::KillTimer(nullptr, id_);
    current_ = nullptr;
  }
  double LongestMs() const { return longest_; }

 private:
  using Clock = std::chrono::steady_clock;
  static void Fired(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
    TimerWatch& w = *current_;
    const auto now = Clock::now();
    w.longest_ = std::max(w.longest_, std::chrono::duration<double, std::milli>(now - w.due_).count());
    w.due_ = now + std::chrono::milliseconds(kTimerMs);
  }
  static inline TimerWatch* current_ = nullptr;
  Clock::time_point due_;
  double longest_ = 0;
  win::UINT_PTR id_ = 0;
};

// The name of the backlog's file i: a minute apart from 07:00.
std::string FileName(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "dev1-231005%02d%02d00.mtc", 7 + i / 60, i % 60);
  return name;
}

// A server holding the backlog: kFiles state files a minute apart, each naming `devices` devices.
std::unique_ptr<ftptest::FtpServer> Backlog(int devices) {
  auto server = std::make_unique<ftptest::FtpServer>();
  const std::string text = rtl::StringToAnsi(bench::Status(devices));
  for (int i = 0; i < kFiles; ++i) server->Write(FileName(i), text);
  return server;
}

// The plain client's session: the same commands as the window's (login, TYPE, the listing, a passive RETR per
// file, QUIT), each file into one buffer. Returns the bytes of the files.
std::size_t PlainSession(int port) {
  static char buffer[1 << 20];
  bench::PlainFtp ftp(port);
  ftp.Transfer("NLST", buffer, sizeof buffer);
  std::size_t bytes = 0;
  for (int i = 0; i < kFiles; ++i) bytes += ftp.Transfer("RETR " + FileName(i), buffer, sizeof buffer);
  return bytes;
}

// The FTP window's settings stored as "ОК" stores them (the marker of the last file read goes back, so the whole
// backlog is read again), then one session started as the poll timer starts it and run by the program's loop
// until QUIT has turned the lamp red. Returns the files fetched.
int Session(int port) {
  auto& n = console::nastroiki_ftp;
  n.adres.set("127.0.0.1");
  n.port.set(std::to_string(port));
  n.login.set("user");
  n.parol.set("secret");
  n.papka.set("/");
  n.imya_ustroistva.set("dev1");
  n.razreshit_chtenie = true;
  console::Form6->FormShow(nullptr);
  console::Form6->sButton1Click(nullptr);
  auto& status = console::ftp_status;
  const auto lampa = status.lampa;
  const auto panel = status.panel;
  bool done = false;
  int fetched = 0;
  status.lampa = [&](forms::TColor c) {
    lampa(c);
    done |= c == forms::clRed;
  };
  status.panel = [&](int i, const rtl::String& t) {
    panel(i, t);
    fetched += i == 7 && !t.empty();
  };
  console::Form6->Timer1Timer(nullptr);
  while (!done) forms::Application->HandleMessage();
  status.lampa = lampa;
  status.panel = panel;
  return fetched;
}

// The part of the calling thread's CPU time spent in the kernel (on loopback the kernel's work for a transfer
// includes the server's side of it: its socket's receive and its wake-up).
double KernelSeconds() {
  rusage r{};
  getrusage(RUSAGE_THREAD, &r);
  return double(r.ru_stime.tv_sec) + double(r.ru_stime.tv_usec) * 1e-6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BacklogSession(benchmark::State& state) {
  static const bench::ConsoleWindow c = bench::ConsoleWindow::Open(true);
  const int devices = static_cast<int>(state.range(0));
  const auto server = Backlog(devices);
  const rtl::String status = bench::Status(devices);
  console::SozdatLTR(u"89161234567");  // the controller, as after "Пуск"
  // Each figure is the median of kRounds rounds, a reference and a session each: a round's ratio moves by a third
  // from one round to the next on a shared machine.
  constexpr int kRounds = 5;
  struct Figures {
    double waitMs = 0;
    std::vector<double> sessionS, statusS, kernelS, ratio, plainS, plainKernelS, plainRatio;
  } skinned, standard;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (bool on : {true, false}) {
        c.Skinned(on);
        Figures& f = on ? skinned : standard;
        // One status over its own tiles, as every later status is applied: the reference.
        console::razbor_sostoyaniya(status);
        forms::Application->ProcessMessages();
        double t0 = ThreadSeconds();
        console::razbor_sostoyaniya(status);
        forms::Application->ProcessMessages();
        const double statusS = ThreadSeconds() - t0;

        double kernel0 = KernelSeconds();
        t0 = ThreadSeconds();
        const std::size_t plainBytes = PlainSession(server->Port());
        const double plainS = ThreadSeconds() - t0;
        const double plainKernelS = KernelSeconds() - kernel0;
        if (plainBytes != std::size_t(kFiles) * rtl::StringToAnsi(status).size())
          state.SkipWithError("the plain client's files are short");

        TimerWatch timer;
        kernel0 = KernelSeconds();
        t0 = ThreadSeconds();
        const int fetched = Session(server->Port());
        forms::Application->ProcessMessages();  // the last tiles made and painted
        const double sessionS = ThreadSeconds() - t0;
        const double kernelS = KernelSeconds() - kernel0;
        f.statusS.push_back(statusS);
        f.sessionS.push_back(sessionS);
        f.kernelS.push_back(kernelS);
        f.ratio.push_back(sessionS / statusS);
        f.plainS.push_back(plainS);
        f.plainKernelS.push_back(plainKernelS);
        f.plainRatio.push_back(sessionS / (plainS + statusS));
        f.waitMs = std::max(f.waitMs, timer.LongestMs());
        if (fetched != kFiles) state.SkipWithError(("files fetched: " + std::to_string(fetched)).c_str());
        if (c.form->plitki.size() != std::size_t(devices) + 1) state.SkipWithError("tiles missing");
      }
    }
  }
  c.Skinned(true);
  for (auto [look, f] : {std::pair{"skinned", skinned}, std::pair{"standard", standard}}) {
    const std::string l = look;
    state.counters[l + "_wait_ms"] = f.waitMs;
    state.counters[l + "_session_ms"] = Median(f.sessionS) * 1e3;
    state.counters[l + "_session_kernel_ms"] = Median(f.kernelS) * 1e3;
    state.counters[l + "_status_ms"] = Median(f.statusS) * 1e3;
    state.counters[l + "_ratio"] = Median(f.ratio);
    state.counters[l + "_plain_ms"] = Median(f.plainS) * 1e3;
    state.counters[l + "_plain_kernel_ms"] = Median(f.plainKernelS) * 1e3;
    state.counters[l + "_plain_ratio"] = Median(f.plainRatio);
  }
}
BENCHMARK(BacklogSession)
    ->ArgName("devices")
    ->Arg(31)
    ->Arg(console::predel_ustroistv)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
