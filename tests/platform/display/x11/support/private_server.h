#pragma once
// An X server of a test program's own, on a display no one else uses, and a window manager on it: the desktop the
// tests under a manager act on, started and ended by the test program.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace x11test {

// Starts a program (its environment is ours, DISPLAY included), holding none of our descriptors but keepFd, its
// output to /dev/null when quiet; it ends with the test program however that ends. Its process id, 0 when it could
// not start.
inline pid_t Spawn(const std::vector<std::string>& argv, int keepFd = -1, bool quiet = true) {
  std::vector<char*> args;  // built before the fork: the child of a program with threads may not allocate
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid < 0 ? 0 : pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (quiet) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
  }
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keepFd) ::close(fd);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// Asks the program to end and waits for it; one still there after a few seconds is killed (fluxbox was seen to hang
// in its own handler of the request, never ending).
inline void Stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 300 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i) ::usleep(10000);
  if (::kill(pid, 0) == 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid = 0;
}

// An X server (the program, then its arguments) on a free display, which it names through a pipe; the display's name
// (":N"), empty when the server did not start.
inline std::string StartServer(const std::string& program, const std::vector<std::string>& args, pid_t& server) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::vector<std::string> argv{program, "-displayfd", std::to_string(fds[1])};
  argv.insert(argv.end(), args.begin(), args.end());
  server = Spawn(argv, fds[1]);
  ::close(fds[1]);
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;  // ends early when the server could not start
  ::close(fds[0]);
  if (number.empty()) {
    Stop(server);
    return {};
  }
  return ":" + number;
}

inline std::string ScreenArg(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height) + "x24";
}

// Xvfb with a screen of the size, MIT-SHM on.
inline std::string StartXvfb(int width, int height, pid_t& server) {
  return StartServer(
      "Xvfb", {"-screen", "0", ScreenArg(width, height), "+extension", "MIT-SHM", "-nolisten", "tcp", "-noreset"},
      server);
}

// Xephyr in a window on the display DISPLAY names, its screen of the size: unlike Xvfb it can be set to another size
// (RandR, as a display settings tool does), to any size its mode list offers up to the one it started with. Empty
// when it did not start (it may not be installed).
inline std::string StartXephyr(int width, int height, pid_t& server) {
  return StartServer(
      "Xephyr",
      {"-screen", ScreenArg(width, height), "-resizeable", "+extension", "RANDR", "-nolisten", "tcp", "-noreset"},
      server);
}

// A session bus of the test program's own (its address), for a manager that keeps its settings behind one; empty
// when none could be started. It ends with the test program.
inline std::string SessionBus() {
  static const std::string address = [] {
    int fds[2];
    if (::pipe(fds) != 0) return std::string();
    const pid_t bus = Spawn(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=" + std::to_string(fds[1])}, fds[1]);
    ::close(fds[1]);
    std::string line;
    char c;
    while (bus > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    return line;
  }();
  return address;
}

// The window managers the tests run under, by name: "openbox"; "xfwm4" with its compositor off, "xfwm4-composited"
// with it on, its settings read through a session bus of its own; "fluxbox", in a home of its own whose style sets no
// wallpaper (the wallpaper setter it calls would otherwise put up a message window); "icewm". The command that starts
// one, taking the screen over from the manager running there when `replacing`; empty for a name not known, or for
// fluxbox replacing another (it cannot).
inline std::vector<std::string> ManagerCommand(const std::string& which, bool replacing) {
  std::vector<std::string> argv;
  if (which == "openbox") {
    argv = {"openbox", "--sm-disable"};
  } else if (which == "xfwm4" || which == "xfwm4-composited") {
    argv = {"env", "DBUS_SESSION_BUS_ADDRESS=" + SessionBus(), "NO_AT_BRIDGE=1", "xfwm4",
            which == "xfwm4" ? "--compositor=off" : "--compositor=on"};
  } else if (which == "fluxbox") {
    static const std::string home = [] {
      char dir[] = "/tmp/ltr40-fluxbox-XXXXXX";
      if (!::mkdtemp(dir)) return std::string("/tmp");
      const std::string rc = std::string(dir) + "/.fluxbox";
      ::mkdir(rc.c_str(), 0700);
      if (FILE* f = std::fopen((rc + "/overlay").c_str(), "w")) {
        std::fputs("background: none\n", f);
        std::fclose(f);
      }
      return std::string(dir);
    }();
    argv = {"env", "HOME=" + home, "fluxbox"};
  } else if (which == "icewm") {
    argv = {"icewm"};
  } else {
    return {};
  }
  if (replacing && which == "fluxbox") return {};  // it cannot take a screen over
  if (replacing) argv.push_back("--replace");
  return argv;
}

// The window manager named (see ManagerCommand) on the display DISPLAY names, and whether it runs: it takes a
// window of ours into a frame of its own within ten seconds. When `replacing`, it takes the screen over from the
// manager running there, which then ends.
inline bool StartManager(pid_t& manager, bool replacing = false, const std::string& which = "openbox") {
  const std::vector<std::string> command = ManagerCommand(which, replacing);
  if (command.empty()) return false;
  manager = Spawn(command);
  if (manager <= 0) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(d, probe);
  bool managed = false;
  for (int i = 0; i < 200; ++i) {
    XSync(d, False);
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    managed = XQueryTree(d, probe, &root, &parent, &children, &n) && parent != root;
    if (children) XFree(children);
    if (managed) break;
    ::usleep(50000);
    // A manager starting up was seen to leave a request it read while busy until its next event: the probe's map,
    // asked again, is that event.
    XMapWindow(d, probe);
  }
  XDestroyWindow(d, probe);
  XCloseDisplay(d);
  return managed;
}

}  // namespace x11test
