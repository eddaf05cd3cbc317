#pragma once
// The narrow display interface under the window manager: top-level surfaces, their configuration, presenting
// damaged rectangles of a 32-bit image, shapes, grabs and an input event stream. One back end is installed per
// process: X11, or the headless one when asked for. Nothing above this interface sees a display protocol.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/wintypes.h"

namespace display {

using SurfaceId = std::uint64_t;  // 0 is never a surface

enum class WindowType { Normal, Dialog, Utility, Popup, Menu, Tooltip, Notification };

struct SurfaceConfig {
  int x = 0, y = 0, width = 0, height = 0;  // screen position and size of the whole window
  bool visible = false;                     // mapped
  bool topmost = false;
  bool acceptsFocus = true;
  bool enabled = true;  // false while a modal window is open over it: it gives the focus away
  bool minimized = false;
  bool maximized = false;     // a hint for task bars; the geometry stays the window manager core's
  bool clickThrough = false;  // input passes to what lies below (an empty input shape)
  WindowType type = WindowType::Normal;
  bool taskbar = true;  // has a button of its own on a desktop panel (else only its owner shows there)
  // The icon a panel shows for it: images of width, height, then width x height 0xAARRGGBB pixels (straight
  // alpha), one after the other; null for none.
  std::shared_ptr<const std::vector<std::uint32_t>> icon;
  SurfaceId owner = 0;  // transient-for
  bool modal = false;   // the owner is disabled for it: a window manager keeps the two together and focuses this one
  SurfaceId below = 0;  // stack directly below this surface (0 = top of its layer)
  std::u16string title;
  std::uint8_t alpha = 255;  // constant alpha applied when presenting (layered windows)
  // A layered window's image: its alpha bytes are premultiplied coverage (else the image is opaque), and pixels of
  // the key colour (0x00RRGGBB) are holes. Only a compositing manager shows them as such.
  bool perPixelAlpha = false;
  std::optional<std::uint32_t> colorKey;
  // The window manager core blends this surface over what lies beneath it (no compositing manager): the images
  // presented are opaque, whatever the fields above say, and the back end keeps the screen beneath the surface as it
  // was before the surface showed there, for Beneath.
  bool keepBeneath = false;
};

// A 32-bit image: bytes B, G, R, A per pixel, rows top-down.
struct ImageView {
  const std::uint8_t* pixels = nullptr;
  int width = 0, height = 0, stride = 0;
};

// A cursor of the program's own: B G R A rows top-down, alpha below 128 where the screen shows through; the hot
// spot lies inside. The X back end shows it in two colours (dark pixels black, light ones white).
struct CursorImage {
  int width = 0, height = 0;
  int hotX = 0, hotY = 0;
  std::vector<std::uint8_t> pixels;
};
// Cursor ids: the standard cursors keep their platform numbers (IDC_*); program cursors are numbered from here.
constexpr int kFirstProgramCursor = 0x10000;

enum class EventKind {
  MouseMove,
  ButtonDown,
  ButtonUp,
  Wheel,
  KeyDown,
  KeyUp,
  FocusIn,
  FocusOut,
  CloseRequest,
  Configure,
  Minimize,
  Restore,   // from minimised
  Maximize,  // the window manager maximised the surface (a panel's menu, a key of its own)
  Unmaximize,
  Enter,
  Leave,
  // The desktop changed: its work area (a panel came, went or moved; a window manager started or ended) or the
  // screen's size (set to another resolution).
  WorkArea
};
enum class Button { None, Left, Right, Middle };
// Modifier state carried by input events.
enum Modifier : unsigned { kShift = 1, kControl = 2, kAlt = 4 };

struct Event {
  EventKind kind = EventKind::MouseMove;
  SurfaceId surface = 0;
  int x = 0, y = 0;           // pointer in screen coordinates; new position for Configure
  int width = 0, height = 0;  // Configure
  Button button = Button::None;
  int wheel = 0;        // notches, positive away from the user
  int vk = 0;           // virtual-key code for key events
  std::u16string text;  // characters a key press produced (UTF-16)
  bool repeat = false;
  unsigned modifiers = 0;
  std::uint32_t time = 0;  // milliseconds of the platform clock; 0 = stamp on arrival
};

// Memory for a window's image that the display server reads straight from: an image painted there is shown without
// being copied first. Rows top-down, 4 bytes a pixel (B, G, R, A), width * 4 bytes apart; it starts zeroed.
class SharedImage {
 public:
  virtual ~SharedImage() = default;
  virtual std::uint8_t* Pixels() = 0;
  // Whether the image came with every pixel `pixel` (32 bits, as the image stores it), made ready so on another
  // thread: asked before anything is written to it.
  virtual bool Holds(std::uint32_t pixel) const { return false; }
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual SurfaceId Create(const SurfaceConfig& config) = 0;
  virtual void Destroy(SurfaceId id) = 0;
  virtual void Configure(SurfaceId id, const SurfaceConfig& config) = 0;
  // Memory for an image of the given size that Present shows without a copy, or null where the back end has none
  // (the image then lives in the caller's memory and Present copies it). It may outlive the back end.
  virtual std::unique_ptr<SharedImage> NewSharedImage(int width, int height) { return nullptr; }
  // Makes memory for the next shared image of this size ready on other threads, every pixel `fill` (a window about
  // to show: its image is then made while its messages are handled). Nothing where the back end has none.
  virtual void PrepareSharedImage(int width, int height, std::uint32_t fill) {}
  // Copies the damaged rectangles (window coordinates) of image to the surface.
  virtual void Present(SurfaceId id, const ImageView& image, const std::vector<win::RECT>& damage) = 0;
  // Bounding and input shapes in window coordinates; an empty optional list (nullptr) removes the shape.
  virtual void SetShape(SurfaceId id, const std::vector<win::RECT>* bounding, const std::vector<win::RECT>* input) = 0;
  virtual bool GrabPointer(SurfaceId id) = 0;  // 0 releases
  // The pointer's events go to the surface wherever the pointer is, with or without a button held, until 0: the move
  // and size loops started from the keyboard follow the pointer with no button down. Whether the pointer is held:
  // another program holding it keeps it from the program.
  virtual bool HoldPointer(SurfaceId id) = 0;
  // Whether the open menus hold the pointer, so that a click anywhere reaches them (true while none is open): another
  // program holding the pointer keeps it from them.
  virtual bool MenusHoldPointer() { return true; }
  virtual bool GrabKeyboard(SurfaceId id) = 0;
  virtual void SetCursorShape(int cursorId) = 0;
  // Gives a program cursor id (kFirstProgramCursor and up) its picture, before SetCursorShape shows it.
  virtual void DefineCursor(int cursorId, const CursorImage& image) = 0;
  virtual void WarpPointer(int x, int y) = 0;
  // Where the pointer is now, in screen coordinates: off the program's windows no event tells it.
  virtual win::POINT PointerPosition() = 0;
  // Where the pointer was last reported, for the position that messages the program did not ask for carry (paint,
  // timers): it may be as old as the last input read, and saves asking the server for each of them.
  virtual win::POINT ReportedPointerPosition() { return PointerPosition(); }
  virtual void Bell() = 0;
  virtual win::SIZE ScreenSize() const = 0;
  virtual win::RECT WorkArea() const = 0;
  // The pixels per inch the desktop is set to, the setting its other programs scale by; 0 when it sets none.
  virtual int Ppi() const { return 0; }
  // Asks for the surface to become the active window with the keyboard focus (0 does nothing).
  virtual void Activate(SurfaceId id) = 0;
  // The surface holding the keyboard focus as the display's last event read says (0: none of the program's, or not
  // known). A focus event handed to the program before that one was read may be older than the program's own
  // activation since: it is not answered when another surface holds the focus now.
  virtual SurfaceId Focused() { return 0; }
  // The desktop clipboard's text (lines end in CR LF); nullopt when it holds none.
  virtual std::optional<std::u16string> ClipboardText() = 0;
  // Takes the clipboard over with the text; nullopt empties it.
  virtual void SetClipboardText(std::optional<std::u16string> text) = 0;
  // Whether a compositing manager runs, so that translucent windows show as translucent.
  virtual bool CompositionEnabled() const = 0;
  // What the screen shows in the area (screen coordinates, cut to the screen): every window in it as stacked,
  // B G R A rows top-down of the cut area's width, alpha 255; `shown` receives the cut area. Empty when nothing
  // of the area is on the screen. Tests compare it with the pictures a person saw.
  virtual std::vector<std::uint8_t> ReadScreen(const win::RECT& area, win::RECT* shown) = 0;
  // What the screen shows beneath a keepBeneath surface inside area (window coordinates), written as B G R A rows
  // into out (its row 0 is area.top, column 0 area.left). The surface itself is never in it; the program's other
  // windows may be, as they were when it was taken. Black where nothing is known.
  virtual void Beneath(SurfaceId id, const win::RECT& area, std::uint8_t* out, int stride) = 0;
  // The bytes the back end holds for the surface beside what the server keeps: the screen beneath a keepBeneath
  // surface, the image through which pictures not in shared memory are copied.
  virtual std::size_t HeldBytes(SurfaceId id) { return 0; }
  // Where the surface is and whether it is maximised, as the display knows it now: the window manager's latest
  // notice read, or the program's own request while none has come since. A notice handed to the program may be
  // older than this (the display reads all that is waiting before the program handles any of it): the program
  // follows this, never an older notice, so that it does not ask the manager again for a place it has left.
  struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    bool maximized = false;
  };
  virtual std::optional<Placement> Placed(SurfaceId id) = 0;
  // Asks the server again for the place and size of the program's last configuration: the window refuses the size a
  // manager gave it (smaller than it may be). A configuration that leaves the place as the program had it asks
  // nothing of it (see Placed).
  virtual void AskPlace(SurfaceId id) = 0;
  // The rectangle (screen coordinates) a desktop panel published for the surface's taskbar button, the place a
  // minimised window is shown to go; nullopt while no panel published one.
  virtual std::optional<win::RECT> IconGeometry(SurfaceId id) = 0;
  // A descriptor that becomes readable when events are waiting (-1 if the back end never produces any).
  virtual int Fd() const = 0;
  virtual bool NextEvent(Event& out) = 0;
};

// A damaged rectangle cut to the image presented and to a surface of the given size (all zero when nothing is left).
win::RECT ClipDamage(const win::RECT& damage, const ImageView& image, int width, int height);

// The installed back end (the headless one unless another was installed).
Backend& Current();
void Install(std::unique_ptr<Backend> backend);

}  // namespace display
