// The installed display back end.
#include "platform/display/display.h"

#include <algorithm>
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
    // X11 when a display is named, unless headless is asked for (tests, scripted runs).
    const char* headless = std::getenv("LTR40_HEADLESS");
    const char* name = std::getenv("DISPLAY");
    if (!(headless && std::string_view(headless) == "1") && name && *name && (b = OpenX11()))
      win::gdi::SetScreenSize(b->ScreenSize());
    if (!b) b = std::make_unique<HeadlessBackend>();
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
