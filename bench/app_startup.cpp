// Start-up of the console under X11 (run by bench/app_bench.sh under Xvfb): the program's start (title and the
// eleven windows), the main window shown and painted; exits once its first frame is on the server. It prints
// whether the main window's skin manager found a skin, so that the script can tell its two runs apart.
//
// With --memory it then idles a moment (half a second of its loop, nothing to do) and prints its peak and idle
// resident memory as the kernel counts them, beside the idle figure once the main window was restored and maximised
// again, and where the pictures it holds went: each top-level window's image for the display, what it holds to
// present it, and the caches of its skinned controls, the larger ones each on a line of its own.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/Start.h"
#include "console/Unit1.h"
#include "platform/forms/forms.h"
#include "platform/rtl/strings.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/acCommands.h"

namespace {

// A line of /proc/self/status in kilobytes (VmHWM: the peak, VmRSS: now).
long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key) + 1));
  return -1;
}

struct Cache {
  std::string owner;  // the window class of the control that keeps it
  int width = 0, height = 0;
  long stored = 0;  // bytes of pixels held: less than width x height x 4 where alike rows are stored once
  long Bytes() const { return stored; }
};

struct Held {
  long image = 0, caches = 0;  // bytes
  long presenting = 0;         // bytes held to present the image beside it (a blended image, the display's copy)
  int cached = 0;              // controls with a cache
  std::vector<Cache> large;    // the caches worth a line of their own
};

Cache CacheOf(win::HWND h) {
  skin::TsCommonData* d = skin::GetWndCommonData(h);
  if (!d && skin::WndIsSkinned(h))  // a window handler answers with its data
    d = reinterpret_cast<skin::TsCommonData*>(skin::SendSkinCommand(h, skin::skcGetSkinData, 0));
  if (!d || !d->FCacheBmp) return {};
  std::u16string owner(64, u'\0');
  owner.resize(static_cast<std::size_t>(win::GetClassNameW(h, owner.data(), 64)));
  forms::TBitmap* b = d->FCacheBmp;
  const long stored = b->Width() > 0 && b->Height() > 0 ? static_cast<long>(win::BitmapStoredBytes(b->Handle())) : 0;
  return Cache{rtl::StringToUtf8(owner), b->Width(), b->Height(), stored};
}

void Count(Held& held, const Cache& c) {
  constexpr long kLineOfItsOwn = 100 << 10;
  held.caches += c.Bytes();
  if (c.Bytes() >= kLineOfItsOwn) held.large.push_back(c);
}

void PrintMemory() {
  std::map<std::string, Held> account;
  win::EnumWindows(
      [](win::HWND top, win::LPARAM p) {
        auto& account = *reinterpret_cast<std::map<std::string, Held>*>(p);
        std::u16string title(256, u'\0');
        title.resize(static_cast<std::size_t>(win::GetWindowTextW(top, title.data(), 256)));
        Held& held = account[rtl::StringToUtf8(title) + (win::IsWindowVisible(top) ? " (shown)" : "")];
        const win::SIZE image = win::ImageSizeOf(top);
        held.image += static_cast<long>(image.cx) * image.cy * 4;
        held.presenting += static_cast<long>(win::PresentingBytesOf(top));
        Count(held, CacheOf(top));
        win::EnumChildWindows(
            top,
            [](win::HWND child, win::LPARAM q) {
              Held& held = *reinterpret_cast<Held*>(q);
              const Cache c = CacheOf(child);
              Count(held, c);
              held.cached += c.Bytes() > 0;
              return win::TRUE;
            },
            reinterpret_cast<win::LPARAM>(&held));
        return win::TRUE;
      },
      reinterpret_cast<win::LPARAM>(&account));
  long images = 0, caches = 0, presenting = 0;
  for (auto& [name, held] : account) {
    if (!held.image && !held.caches && !held.presenting) continue;
    std::printf("  %-40s image %7.2f MB   control caches %7.2f MB in %d controls", name.c_str(), held.image / 1048576.0,
                held.caches / 1048576.0, held.cached);
    if (held.presenting) std::printf("   presenting %.2f MB", held.presenting / 1048576.0);
    std::printf("\n");
    std::sort(held.large.begin(), held.large.end(),
              [](const Cache& a, const Cache& b) { return a.Bytes() > b.Bytes(); });
    for (const Cache& c : held.large)
      std::printf("    %-24s %5d x %-5d %7.2f MB\n", c.owner.c_str(), c.width, c.height, c.Bytes() / 1048576.0);
    images += held.image;
    caches += held.caches;
    presenting += held.presenting;
  }
  std::printf("  %-40s image %7.2f MB   control caches %7.2f MB   presenting %.2f MB\n", "all windows",
              images / 1048576.0, caches / 1048576.0, presenting / 1048576.0);
}

// Half a second of the loop with nothing to do: it waits for what comes (timers, the server) and handles it.
void Idle() {
  for (int i = 0; i < 50; ++i) {
    win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 10, win::QS_ALLINPUT);
    forms::Application->ProcessMessages();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool memory = argc > 1 && std::strcmp(argv[1], "--memory") == 0;
  app::Initialize();
  app::CreateForms();
  forms::Application->MainForm()->Show();
  // Paints everything once and presents it: a present ends in a round trip once the server read the image (and
  // without shared memory the connection's close at exit makes one), so the frame is on the server when this ends.
  forms::Application->ProcessMessages();
  std::puts(console::Form1->sSkinManager1->IsActive() ? "skin: on" : "skin: off");
  if (!memory) return 0;
  Idle();
  const long peak = StatusKb("VmHWM:"), idle = StatusKb("VmRSS:"), anon = StatusKb("RssAnon:"),
             files = StatusKb("RssFile:"), shmem = StatusKb("RssShmem:");
  // Then as a user goes on: the main window restored and maximised again, as its caption buttons do it.
  const win::HWND main = forms::Application->MainForm()->Handle();
  for (win::WPARAM command : {win::SC_RESTORE, win::SC_MAXIMIZE}) {
    win::SendMessageW(main, win::WM_SYSCOMMAND, command, 0);
    Idle();
  }
  std::printf(
      "memory: peak_kb %ld idle_kb %ld (anonymous %ld, files %ld, shared with the server %ld),"
      " restored and maximised again %ld\n",
      peak, idle, anon, files, shmem, StatusKb("VmRSS:"));
  PrintMemory();
  return 0;
}
