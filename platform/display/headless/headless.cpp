// The headless display back end.
#include "platform/display/headless/headless.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/image_file.h"

namespace display {

HeadlessBackend::HeadlessBackend() { fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

HeadlessBackend::~HeadlessBackend() {
  if (fd_ >= 0) ::close(fd_);
}

void HeadlessBackend::Inject(Event e) {
  {
    std::lock_guard lk(mu_);
    switch (e.kind) {
      case EventKind::MouseMove:
      case EventKind::ButtonDown:
      case EventKind::ButtonUp:
      case EventKind::Wheel:
      case EventKind::Enter:
      case EventKind::Leave: pointer_ = {e.x, e.y}; break;
      case EventKind::Configure:
      case EventKind::Maximize:
      case EventKind::Unmaximize:
        if (auto it = surfaces_.find(e.surface); it != surfaces_.end()) {
          Placement& p = it->second.placed;
          if (e.kind == EventKind::Configure)
            p.x = e.x, p.y = e.y, p.width = e.width, p.height = e.height;
          else
            p.maximized = e.kind == EventKind::Maximize;
        }
        break;
      default: break;
    }
    events_.push_back(std::move(e));
  }
  std::uint64_t one = 1;
  [[maybe_unused]] auto r = ::write(fd_, &one, sizeof one);
}

void HeadlessBackend::SetScreenSize(int width, int height) {
  std::lock_guard lk(mu_);
  screen_ = {width, height};
  work_ = {0, 0, width, height};
  win::gdi::SetScreenSize(screen_);
}

void HeadlessBackend::SetWorkArea(const win::RECT& area) {
  std::lock_guard lk(mu_);
  work_ = area;
}

std::optional<HeadlessBackend::SurfaceState> HeadlessBackend::State(SurfaceId id) const {
  std::lock_guard lk(mu_);
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return std::nullopt;
  return it->second;
}

std::vector<SurfaceId> HeadlessBackend::Surfaces() const {
  std::lock_guard lk(mu_);
  std::vector<SurfaceId> out;
  for (auto& [id, s] : surfaces_) out.push_back(id);
  return out;
}

std::uint32_t HeadlessBackend::Pixel(SurfaceId id, int x, int y) const {
  std::lock_guard lk(mu_);
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return 0;
  const auto& s = it->second;
  if (x < 0 || y < 0 || x >= s.config.width || y >= s.config.height) return 0;
  std::uint32_t v;
  std::memcpy(&v, s.image.data() + (static_cast<std::size_t>(y) * s.config.width + x) * 4, 4);
  return v;
}

bool HeadlessBackend::WriteSnapshot(SurfaceId id, const std::string& path) const {
  std::lock_guard lk(mu_);
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return false;
  auto& st = it->second;
  win::gdi::Surface s;
  s.width = st.config.width;
  s.height = st.config.height;
  s.data = const_cast<std::uint8_t*>(st.image.data());
  s.stride = static_cast<std::ptrdiff_t>(st.config.width) * 4;
  return win::gdi::WritePngFile(path, s);
}

SurfaceId HeadlessBackend::PointerGrab() const {
  std::lock_guard lk(mu_);
  return grab_;
}
SurfaceId HeadlessBackend::PointerHold() const {
  std::lock_guard lk(mu_);
  return hold_;
}
int HeadlessBackend::CursorShape() const {
  std::lock_guard lk(mu_);
  return cursor_;
}
std::optional<CursorImage> HeadlessBackend::CursorPicture(int cursorId) const {
  std::lock_guard lk(mu_);
  auto it = cursorPictures_.find(cursorId);
  if (it == cursorPictures_.end()) return std::nullopt;
  return it->second;
}
int HeadlessBackend::Bells() const {
  std::lock_guard lk(mu_);
  return bells_;
}

SurfaceId HeadlessBackend::Create(const SurfaceConfig& config) {
  std::lock_guard lk(mu_);
  SurfaceId id = next_++;
  auto& s = surfaces_[id];
  s.config = config;
  s.placed = {config.x, config.y, config.width, config.height, config.maximized};
  s.image.assign(static_cast<std::size_t>(std::max(config.width, 0)) * std::max(config.height, 0) * 4, 0);
  stack_.insert(stack_.begin(), id);
  if (config.below) Restack(id, config.below);
  return id;
}

void HeadlessBackend::Destroy(SurfaceId id) {
  std::lock_guard lk(mu_);
  surfaces_.erase(id);
  iconGeometry_.erase(id);
  std::erase(stack_, id);
  if (grab_ == id) grab_ = 0;
  if (hold_ == id) hold_ = 0;
  if (keyboardGrab_ == id) keyboardGrab_ = 0;
}

void HeadlessBackend::Configure(SurfaceId id, const SurfaceConfig& config) {
  std::lock_guard lk(mu_);
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return;
  auto& s = it->second;
  if (config.width != s.config.width || config.height != s.config.height) {
    std::vector<std::uint8_t> image(
        static_cast<std::size_t>(std::max(config.width, 0)) * std::max(config.height, 0) * 4, 0);
    int w = std::min(config.width, s.config.width), h = std::min(config.height, s.config.height);
    for (int y = 0; y < h; ++y)
      std::memcpy(image.data() + static_cast<std::size_t>(y) * config.width * 4,
                  s.image.data() + static_cast<std::size_t>(y) * s.config.width * 4, static_cast<std::size_t>(w) * 4);
    s.image.swap(image);
  }
  Placement& p = s.placed;
  const bool unminimised = s.config.minimized && !config.minimized;  // asks for its place whatever (as under X)
  if (unminimised || config.x != s.config.x || config.y != s.config.y || config.width != s.config.width ||
      config.height != s.config.height)
    p.x = config.x, p.y = config.y, p.width = config.width, p.height = config.height;
  if (config.maximized != s.config.maximized) p.maximized = config.maximized;
  bool moved = config.below != s.config.below;
  s.config = config;
  if (moved) Restack(id, config.below);
}

void HeadlessBackend::Restack(SurfaceId id, SurfaceId below) {
  if (below && std::find(stack_.begin(), stack_.end(), below) == stack_.end()) return;  // unknown: left where it is
  std::erase(stack_, id);
  stack_.insert(below ? std::find(stack_.begin(), stack_.end(), below) + 1 : stack_.begin(), id);
}

std::vector<SurfaceId> HeadlessBackend::Stacking() const {
  std::lock_guard lk(mu_);
  return stack_;
}

void HeadlessBackend::Present(SurfaceId id, const ImageView& image, const std::vector<win::RECT>& damage) {
  std::lock_guard lk(mu_);
  auto it = surfaces_.find(id);
  if (it == surfaces_.end() || !image.pixels) return;
  auto& s = it->second;
  for (const win::RECT& d : damage) {
    const win::RECT c = ClipDamage(d, image, s.config.width, s.config.height);
    for (int y = c.top; y < c.bottom; ++y)
      std::memcpy(s.image.data() + (static_cast<std::size_t>(y) * s.config.width + c.left) * 4,
                  image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride + c.left * 4,
                  static_cast<std::size_t>(c.right - c.left) * 4);
  }
  ++s.presents;
}

void HeadlessBackend::SetShape(SurfaceId id, const std::vector<win::RECT>* bounding,
                               const std::vector<win::RECT>* input) {
  std::lock_guard lk(mu_);
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return;
  it->second.shaped = bounding || input;
  it->second.bounded = bounding != nullptr;
  it->second.bounding = bounding ? *bounding : std::vector<win::RECT>{};
  it->second.input = input ? *input : std::vector<win::RECT>{};
}

bool HeadlessBackend::GrabPointer(SurfaceId id) {
  std::lock_guard lk(mu_);
  grab_ = id;
  return true;
}

bool HeadlessBackend::HoldPointer(SurfaceId id) {
  std::lock_guard lk(mu_);
  hold_ = id;
  return true;
}

bool HeadlessBackend::GrabKeyboard(SurfaceId id) {
  std::lock_guard lk(mu_);
  keyboardGrab_ = id;
  return true;
}

void HeadlessBackend::SetCursorShape(int cursorId) {
  std::lock_guard lk(mu_);
  cursor_ = cursorId;
}

void HeadlessBackend::DefineCursor(int cursorId, const CursorImage& image) {
  std::lock_guard lk(mu_);
  cursorPictures_[cursorId] = image;
}

void HeadlessBackend::WarpPointer(int x, int y) {
  std::lock_guard lk(mu_);
  pointer_ = {x, y};
}

win::POINT HeadlessBackend::PointerPosition() {
  std::lock_guard lk(mu_);
  return pointer_;
}

void HeadlessBackend::Bell() {
  std::lock_guard lk(mu_);
  ++bells_;
}

win::SIZE HeadlessBackend::ScreenSize() const {
  std::lock_guard lk(mu_);
  return screen_;
}

win::RECT HeadlessBackend::WorkArea() const {
  std::lock_guard lk(mu_);
  return work_;
}

void HeadlessBackend::Activate(SurfaceId id) {
  std::lock_guard lk(mu_);
  if (id) activated_ = id;
}

SurfaceId HeadlessBackend::Activated() const {
  std::lock_guard lk(mu_);
  return activated_;
}

std::optional<std::u16string> HeadlessBackend::ClipboardText() {
  std::lock_guard lk(mu_);
  return clipboard_;
}

void HeadlessBackend::SetClipboardText(std::optional<std::u16string> text) {
  std::lock_guard lk(mu_);
  clipboard_ = std::move(text);
}

bool HeadlessBackend::CompositionEnabled() const {
  std::lock_guard lk(mu_);
  return composition_;
}

// No other program shares the headless screen: beneath the program's windows lies the black desktop.
void HeadlessBackend::Beneath(SurfaceId, const win::RECT& area, std::uint8_t* out, int stride) {
  for (int y = area.top; y < area.bottom; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y - area.top) * stride);
    std::fill(row, row + std::max(area.right - area.left, 0), 0xFF000000u);
  }
}

void HeadlessBackend::SetCompositionEnabled(bool on) {
  std::lock_guard lk(mu_);
  composition_ = on;
}

void HeadlessBackend::SetIconGeometry(SurfaceId id, std::optional<win::RECT> rect) {
  std::lock_guard lk(mu_);
  if (rect)
    iconGeometry_[id] = *rect;
  else
    iconGeometry_.erase(id);
}

std::optional<Backend::Placement> HeadlessBackend::Placed(SurfaceId id) {
  std::lock_guard lk(mu_);
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return std::nullopt;
  return it->second.placed;
}

void HeadlessBackend::AskPlace(SurfaceId id) {
  std::lock_guard lk(mu_);
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return;
  const SurfaceConfig& c = it->second.config;
  Placement& p = it->second.placed;
  p.x = c.x, p.y = c.y, p.width = c.width, p.height = c.height;
}

std::optional<win::RECT> HeadlessBackend::IconGeometry(SurfaceId id) {
  std::lock_guard lk(mu_);
  auto it = iconGeometry_.find(id);
  if (it == iconGeometry_.end()) return std::nullopt;
  return it->second;
}

// The screen as a bare one shows it: black where no window is, each shown window over those below it, cut to its
// bounding shape; a layered window's constant alpha is not applied (no compositing manager).
std::vector<std::uint8_t> HeadlessBackend::ReadScreen(const win::RECT& area, win::RECT* shown) {
  std::lock_guard lk(mu_);
  const win::RECT a{std::max<win::LONG>(0, area.left), std::max<win::LONG>(0, area.top),
                    std::min<win::LONG>(area.right, screen_.cx), std::min<win::LONG>(area.bottom, screen_.cy)};
  if (shown) *shown = a;
  if (a.right <= a.left || a.bottom <= a.top) return {};
  const int w = a.right - a.left, h = a.bottom - a.top;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4, 0);
  for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    const SurfaceState& s = surfaces_.at(*it);
    const SurfaceConfig& c = s.config;
    if (!c.visible || c.minimized) continue;
    for (int y = std::max(a.top, c.y); y < std::min(a.bottom, c.y + c.height); ++y)
      for (int x = std::max(a.left, c.x); x < std::min(a.right, c.x + c.width); ++x) {
        const int wx = x - c.x, wy = y - c.y;
        if (s.bounded && std::none_of(s.bounding.begin(), s.bounding.end(), [&](const win::RECT& r) {
              return wx >= r.left && wx < r.right && wy >= r.top && wy < r.bottom;
            }))
          continue;
        const std::uint8_t* src = s.image.data() + (static_cast<std::size_t>(wy) * c.width + wx) * 4;
        std::uint8_t* dst = out.data() + (static_cast<std::size_t>(y - a.top) * w + (x - a.left)) * 4;
        std::memcpy(dst, src, 3);
      }
  }
  return out;
}

int HeadlessBackend::Fd() const { return fd_; }

bool HeadlessBackend::NextEvent(Event& out) {
  std::lock_guard lk(mu_);
  if (events_.empty()) {
    std::uint64_t v;
    while (::read(fd_, &v, sizeof v) > 0) {
    }
    return false;
  }
  out = std::move(events_.front());
  events_.pop_front();
  return true;
}

HeadlessBackend& Headless() {
  if (auto* h = dynamic_cast<HeadlessBackend*>(&Current())) return *h;
  Install(std::make_unique<HeadlessBackend>());
  return static_cast<HeadlessBackend&>(Current());
}

}  // namespace display
