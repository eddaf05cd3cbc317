// The installed display back end.
#include "platform/display/display.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/display/headless/headless.h"
#include "platform/display/x11/x11.h"
#include "platform/gdi/gdi_internal.h"

namespace display {
namespace {
std::mutex gMu;
std::unique_ptr<Backend>& Slot() {
  static auto* b = new std::unique_ptr<Backend>;
  return *b;
}
}  // namespace

Backend& Current() {
  std::lock_guard lk(gMu);
  auto& b = Slot();
  if (!b) {
    // The headless display only when asked for (tests, scripted runs). A program that cannot reach its X server
    // would otherwise run on unseen for ever: it says so, in the workstation's language, and ends, as X programs do.
    const char* headless = std::getenv("LTR40_HEADLESS");
    if (headless && std::string_view(headless) == "1") {
      b = std::make_unique<HeadlessBackend>();
    } else if (const char* name = std::getenv("DISPLAY"); !name || !*name) {
      std::fprintf(stderr, "%s: нет X-дисплея: переменная DISPLAY не задана (LTR40_HEADLESS=1 работает без него)\n",
                   program_invocation_short_name);
      std::exit(1);
    } else if (!(b = OpenX11())) {
      std::fprintf(stderr, "%s: невозможно открыть дисплей \"%s\"\n", program_invocation_short_name, name);
      std::exit(1);
    } else {
      win::gdi::SetScreenSize(b->ScreenSize());
      win::gdi::SetDesktopPpi(b->Ppi());
    }
  }
  return *b;
}

win::RECT ClipDamage(const win::RECT& damage, const ImageView& image, int width, int height) {
  const win::RECT r{std::max(0, damage.left), std::max(0, damage.top), std::min({damage.right, image.width, width}),
                    std::min({damage.bottom, image.height, height})};
  return r.right > r.left && r.bottom > r.top ? r : win::RECT{};
}

void Install(std::unique_ptr<Backend> backend) {
  std::lock_guard lk(gMu);
  Slot() = std::move(backend);
}

}  // namespace display
