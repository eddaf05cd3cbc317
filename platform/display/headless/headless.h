#pragma once
// The headless display: every top-level keeps its image in memory, input comes from tests, and any top-level can
// be written out as a PNG snapshot. It is the default back end, so tests run without a display server.
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/display/display.h"

namespace display {

class HeadlessBackend : public Backend {
 public:
  struct SurfaceState {
    SurfaceConfig config;
    std::vector<std::uint8_t> image;  // width * height * 4 bytes, B G R A, rows top-down
    bool shaped = false;
    bool bounded = false;  // a bounding shape is set: only its rectangles show
    std::vector<win::RECT> bounding, input;
    int presents = 0;
    // The place and maximised state as Placed tells them: the program's configuration, or a window manager's notice
    // injected since where the program has not changed them since (as the X back end has them).
    Placement placed;
  };

  HeadlessBackend();
  ~HeadlessBackend() override;

  // Test side.
  void Inject(Event e);
  void SetScreenSize(int width, int height);  // also resets the work area to the whole screen
  void SetWorkArea(const win::RECT& area);
  // Plays a screen owned by a compositing manager (translucent windows show), or a bare one (the default).
  void SetCompositionEnabled(bool on);
  // Plays a panel that publishes (or, with nullopt, stops publishing) the surface's taskbar button rectangle.
  void SetIconGeometry(SurfaceId id, std::optional<win::RECT> rect);
  std::optional<SurfaceState> State(SurfaceId id) const;
  std::vector<SurfaceId> Surfaces() const;
  // The pixel (B G R A as 0xAARRGGBB) of a surface's image; 0 outside it.
  std::uint32_t Pixel(SurfaceId id, int x, int y) const;
  bool WriteSnapshot(SurfaceId id, const std::string& path) const;
  SurfaceId PointerGrab() const;
  SurfaceId PointerHold() const;  // the surface holding the pointer with no button down; 0: none
  int CursorShape() const;
  // The picture a program cursor id was given; nullopt for any other id.
  std::optional<CursorImage> CursorPicture(int cursorId) const;
  int Bells() const;
  SurfaceId Activated() const;  // the last surface Activate asked for
  // Every surface, shown or not, topmost first: created on top, then directly under the surface its configuration
  // names (on top when it names none), as the X back end stacks them without a window manager.
  std::vector<SurfaceId> Stacking() const;

  // Backend.
  SurfaceId Create(const SurfaceConfig& config) override;
  void Destroy(SurfaceId id) override;
  void Configure(SurfaceId id, const SurfaceConfig& config) override;
  void Present(SurfaceId id, const ImageView& image, const std::vector<win::RECT>& damage) override;
  void SetShape(SurfaceId id, const std::vector<win::RECT>* bounding, const std::vector<win::RECT>* input) override;
  bool GrabPointer(SurfaceId id) override;
  bool HoldPointer(SurfaceId id) override;  // recorded: the injected pointer goes where the capture says
  bool GrabKeyboard(SurfaceId id) override;
  void SetCursorShape(int cursorId) override;
  void DefineCursor(int cursorId, const CursorImage& image) override;
  void WarpPointer(int x, int y) override;
  win::POINT PointerPosition() override;
  void Bell() override;
  win::SIZE ScreenSize() const override;
  win::RECT WorkArea() const override;
  void Activate(SurfaceId id) override;
  std::optional<std::u16string> ClipboardText() override;
  void SetClipboardText(std::optional<std::u16string> text) override;
  bool CompositionEnabled() const override;
  std::vector<std::uint8_t> ReadScreen(const win::RECT& area, win::RECT* shown) override;
  void Beneath(SurfaceId id, const win::RECT& area, std::uint8_t* out, int stride) override;
  std::optional<Placement> Placed(SurfaceId id) override;
  void AskPlace(SurfaceId id) override;
  std::optional<win::RECT> IconGeometry(SurfaceId id) override;
  int Fd() const override;
  bool NextEvent(Event& out) override;

 private:
  mutable std::mutex mu_;
  int fd_ = -1;
  SurfaceId next_ = 1;
  std::map<SurfaceId, SurfaceState> surfaces_;
  std::map<SurfaceId, win::RECT> iconGeometry_;
  std::vector<SurfaceId> stack_;                // topmost first
  void Restack(SurfaceId id, SurfaceId below);  // called with mu_ held
  std::deque<Event> events_;
  win::SIZE screen_{1920, 1080};
  win::RECT work_{0, 0, 1920, 1080};
  SurfaceId grab_ = 0, hold_ = 0, keyboardGrab_ = 0;
  int cursor_ = 0, bells_ = 0;
  std::map<int, CursorImage> cursorPictures_;
  SurfaceId activated_ = 0;
  win::POINT pointer_{0, 0};  // where the injected pointer events and warps left the pointer
  bool composition_ = false;
  std::optional<std::u16string> clipboard_;
};

// The headless back end in use, installing one first when another (or none) is installed.
HeadlessBackend& Headless();

}  // namespace display
