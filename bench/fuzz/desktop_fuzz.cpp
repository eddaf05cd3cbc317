// Fuzz target for the console's windows under a desktop that other programs change: the screen's size, the work
// area a panel publishes, the places and sizes a window manager gives, its maximising, minimising and focus, and
// where a panel shows a window's button. The program runs as at start-up in its own skin (when the build drew it),
// with the main window and the FTP settings window shown. The input is read in records of nine bytes: an
// operation and four 16-bit values. What reaches the program is bounded as the X back end bounds it (a work area
// inside the screen and at least a quarter of it, a window at least a pixel and at most twice the screen), so that
// only what a desktop can really hand the console is fuzzed. Afterwards every window shown and not minimised has
// a place of at least a pixel each way.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/Start.h"
#include "bench/fuzz/fuzz_check.h"
#include "bench/fuzz/link_harness.h"
#include "console/RedFTP.h"
#include "console/Unit1.h"
#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "tools/pty_peer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 800, kScreenHeight = 600;
// Screens from a small netbook's to a large monitor's: the pictures of twice the largest still fit the run's memory.
constexpr int kLeastWidth = 320, kLeastHeight = 240, kMostWidth = 1600, kMostHeight = 1200;

struct Setup {
  tools::PtyPeer peer;
  std::array<forms::TForm*, 2> windows{};
  std::array<win::RECT, 2> places{};
  std::array<forms::TWindowState, 2> states{};
  Setup() {
#ifdef LTR_SKINS_DIR
    // The user's data folder holds the console's own skin, as an installed console finds it; gone at the end.
    static const fs::path data = fs::temp_directory_path() / ("ltr40-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(data / "ltr40/skins");
    std::error_code error;
    fs::copy(LTR_SKINS_DIR "Opus.asz", data / "ltr40/skins/Opus.asz", error);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(data, ignored);
    });
#endif
    fuzz::QuietDesktop();
    display::Headless().SetScreenSize(kScreenWidth, kScreenHeight);
    rtl::clock::SetAutoAdvance(true);  // the windows' own timers run as the messages are pumped
    tools::UsePorts({peer.SlavePath()});
    app::Initialize();
    app::CreateForms();
    windows = {console::Form1, console::Form6};
    for (std::size_t i = 0; i < windows.size(); ++i) {
      windows[i]->Show();
      forms::Application->ProcessMessages();
      win::GetWindowRect(windows[i]->Handle(), &places[i]);
      states[i] = windows[i]->WindowState();
    }
  }
};

void Pump() { forms::Application->ProcessMessages(); }

void Inject(display::EventKind Kind, win::HWND Window) {
  display::Event e;
  e.kind = Kind;
  e.surface = win::DisplaySurfaceOf(Window);
  display::Headless().Inject(e);
}

// The work area as the X back end takes it from the root window's property: one that is not inside the screen or
// leaves less than a quarter of it either way is the whole screen.
win::RECT WorkArea(int X, int Y, int W, int H, const win::SIZE& Screen) {
  if (X < 0 || Y < 0 || W <= 0 || H <= 0 || X + W > Screen.cx || Y + H > Screen.cy || W * 4 < Screen.cx ||
      H * 4 < Screen.cy)
    return {0, 0, Screen.cx, Screen.cy};
  return {X, Y, X + W, Y + H};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup& setup = *new Setup;  // kept to the end of the process, as the program's windows are
  display::HeadlessBackend& screen = display::Headless();

  // Every input starts on the same desktop with the windows where they showed first.
  screen.SetScreenSize(kScreenWidth, kScreenHeight);
  Inject(display::EventKind::WorkArea, nullptr);
  for (std::size_t i = 0; i < setup.windows.size(); ++i) {
    forms::TForm* f = setup.windows[i];
    screen.SetIconGeometry(win::DisplaySurfaceOf(f->Handle()), std::nullopt);
    f->SetWindowState(forms::TWindowState::wsNormal);
    const win::RECT& r = setup.places[i];
    f->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    f->SetWindowState(setup.states[i]);
    f->Show();
  }
  Pump();

  for (std::size_t at = 0; at + 9 <= size; at += 9) {
    const std::uint8_t op = data[at];
    std::uint16_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = static_cast<std::uint16_t>(data[at + 1 + 2 * i] | data[at + 2 + 2 * i] << 8);
    forms::TForm* form = setup.windows[(op >> 4) % setup.windows.size()];
    const win::HWND h = form->Handle();
    const win::SIZE s = screen.ScreenSize();
    switch (op % 10) {
      case 0:  // the screen's size changed (another monitor, a new mode)
        screen.SetScreenSize(kLeastWidth + v[0] % (kMostWidth - kLeastWidth + 1),
                             kLeastHeight + v[1] % (kMostHeight - kLeastHeight + 1));
        Inject(display::EventKind::WorkArea, nullptr);
        break;
      case 1:  // a panel came, went or moved
        screen.SetWorkArea(WorkArea(v[0] % s.cx, v[1] % s.cy, v[2] % (s.cx + 1), v[3] % (s.cy + 1), s));
        Inject(display::EventKind::WorkArea, nullptr);
        break;
      case 2: {  // the window manager placed the window
        win::RECT r;
        win::GetWindowRect(h, &r);
        display::Event e;
        e.kind = display::EventKind::Configure;
        e.surface = win::DisplaySurfaceOf(h);
        e.x = static_cast<std::int16_t>(v[0]);
        e.y = static_cast<std::int16_t>(v[1]);
        e.width = std::clamp<int>(v[2], 1, std::max<int>(r.right - r.left, 2 * s.cx));
        e.height = std::clamp<int>(v[3], 1, std::max<int>(r.bottom - r.top, 2 * s.cy));
        screen.Inject(e);
        break;
      }
      case 3: Inject(display::EventKind::Maximize, h); break;
      case 4: Inject(display::EventKind::Unmaximize, h); break;
      case 5: Inject(display::EventKind::Minimize, h); break;
      case 6: Inject(display::EventKind::Restore, h); break;
      case 7: Inject(v[0] & 1 ? display::EventKind::FocusIn : display::EventKind::FocusOut, h); break;
      case 8:  // the program itself changes the window's state
        form->SetWindowState(static_cast<forms::TWindowState>(v[0] % 3));
        break;
      case 9: {  // a panel shows the window's button somewhere, or stops showing it
        const int x = static_cast<std::int16_t>(v[0]) * 4, y = static_cast<std::int16_t>(v[1]) * 4;
        screen.SetIconGeometry(win::DisplaySurfaceOf(h),
                               v[2] == 0 ? std::nullopt : std::optional<win::RECT>({x, y, x + v[2], y + v[3] + 1}));
        break;
      }
    }
    Pump();
  }

  for (forms::TForm* f : setup.windows) {
    const win::HWND h = f->Handle();
    if (!win::IsWindowVisible(h) || win::IsIconic(h)) continue;
    win::RECT r;
    win::GetWindowRect(h, &r);
    check(r.right > r.left && r.bottom > r.top);
  }
  return 0;
}
