// A morning's backlog: a console that was off for three hours finds 180 whole state files of its controller on a
// loopback FTP server, and one session of the FTP window reads them all, through the main window with every window
// of the program made, in the skin "Opus" and in the standard look (from the same run); files naming 31 devices
// and files naming 99 (the most a status may).
// Figures: the longest wait of a 25 ms timer of the main thread during the session, from when it was due to when
// it fired (ms; aim: within 1000, as the modem link's timers run on the main thread); the session against two
// command-line FTP clients of the system, curl and lftp, fetching the same listing and files from the same server
// in the same round: its CPU time (the whole process's, user and system) against each one's, and its wall time
// against lftp's (aim: within 1.0x of each; curl idles before each passive data connection, see bench/aims.sh); and the main thread's time for the session against the least it could be, a plain
// FTP client's fetch on blocking sockets plus one status of the same devices applied over its own tiles with the
// messages it causes handled (printed as the limit, with no aim: an asynchronous client that keeps the main
// thread's timers running pays for its messages and watches). The main thread's time is its CPU time: the server's
// work is not in it, but on loopback the kernel's share of each transfer is (printed beside it), in the plain
// client's as well.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// What a command-line client took: its wall time, its CPU time (user and system, from its own resource usage), and
// the bytes it wrote to its standard output, where the listing and the files go.
struct ClientRun {
  double wallS = 0, cpuS = 0;
  std::size_t bytes = 0;
  bool ok = false;  // it ran and exited with 0
};

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

// Runs argv with its standard output read here (and counted), its standard input and error /dev/null.
ClientRun RunClient(const std::vector<std::string>& argv) {
  ClientRun run;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  static char buffer[1 << 16];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;)
    if (n > 0)
      run.bytes += std::size_t(n);
    else if (errno != EINTR)
      break;
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
  run.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuS = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// curl fetching the listing (NLST) and then every file over one control connection, each to standard output.
ClientRun Curl(int port) {
  const std::string url = "ftp://127.0.0.1:" + std::to_string(port) + "/";
  std::vector<std::string> argv = {"curl", "--silent", "--user",   "user:secret", "--list-only",
                                   url,    "--next",   "--silent", "--user",      "user:secret"};
  for (int i = 0; i < kFiles; ++i) argv.push_back(url + FileName(i));
  return RunClient(argv);
}

// lftp doing the same: the listing, then the files one after another, to standard output; plain FTP as the
// console speaks it (no attempt at TLS first). A file it cannot fetch makes its exit status 1.
ClientRun Lftp(int port) {
  std::string script =
      "set ftp:ssl-allow no; open -u user,secret -p " + std::to_string(port) + " 127.0.0.1; nlist; cat";
  for (int i = 0; i < kFiles; ++i) script += " " + FileName(i);
  return RunClient({"lftp", "-c", script});
}

// The CPU time of the whole process, user and system: what the session costs beside a client's own process.
double ProcessSeconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return Seconds(r.ru_utime) + Seconds(r.ru_stime);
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
  struct Against {  // the session against one client: its figures, and the session's ratios to them
    std::vector<double> wallS, cpuS, wallRatio, cpuRatio;
  };
  struct Figures {
    double waitMs = 0;
    std::vector<double> sessionS, statusS, kernelS, ratio, plainS, plainKernelS, plainRatio, wallS, cpuS;
    Against curl, lftp;
  } skinned, standard;
  // A client's listing and files: the files whole, and a name at least for each.
  const std::size_t fileBytes = std::size_t(kFiles) * rtl::StringToAnsi(status).size();
  const std::size_t listed = fileBytes + std::size_t(kFiles) * (FileName(0).size() + 1);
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
        if (plainBytes != fileBytes) state.SkipWithError("the plain client's files are short");

        const ClientRun curl = Curl(server->Port()), lftp = Lftp(server->Port());
        for (const auto& [name, run] : {std::pair{"curl", curl}, std::pair{"lftp", lftp}})
          if (!run.ok || run.bytes < listed)
            state.SkipWithError((std::string(name) + " did not fetch the files: " + std::to_string(run.bytes) +
                                 " bytes (is it installed? make deps)")
                                    .c_str());

        TimerWatch timer;
        kernel0 = KernelSeconds();
        const double cpu0 = ProcessSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        t0 = ThreadSeconds();
        const int fetched = Session(server->Port());
        forms::Application->ProcessMessages();  // the last tiles made and painted
        const double sessionS = ThreadSeconds() - t0;
        const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpuS = ProcessSeconds() - cpu0;
        const double kernelS = KernelSeconds() - kernel0;
        f.wallS.push_back(wallS);
        f.cpuS.push_back(cpuS);
        for (auto [against, run] : {std::pair{&f.curl, curl}, std::pair{&f.lftp, lftp}}) {
          against->wallS.push_back(run.wallS);
          against->cpuS.push_back(run.cpuS);
          against->wallRatio.push_back(wallS / run.wallS);
          against->cpuRatio.push_back(cpuS / run.cpuS);
        }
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
    state.counters[l + "_wall_ms"] = Median(f.wallS) * 1e3;
    state.counters[l + "_cpu_ms"] = Median(f.cpuS) * 1e3;
    for (const auto& [name, a] : {std::pair{"curl", f.curl}, std::pair{"lftp", f.lftp}}) {
      const std::string k = l + "_" + name;
      state.counters[k + "_wall_ms"] = Median(a.wallS) * 1e3;
      state.counters[k + "_cpu_ms"] = Median(a.cpuS) * 1e3;
      state.counters[k + "_wall_ratio"] = Median(a.wallRatio);
      state.counters[k + "_cpu_ratio"] = Median(a.cpuRatio);
    }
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
