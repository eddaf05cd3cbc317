// The installed display back end.
#include "platform/display/display.h"

#include <mutex>

#include "platform/display/headless/headless.h"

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
  if (!b) b = std::make_unique<HeadlessBackend>();
  return *b;
}

void Install(std::unique_ptr<Backend> backend) {
  std::lock_guard lk(gMu);
  Slot() = std::move(backend);
}

}  // namespace display
