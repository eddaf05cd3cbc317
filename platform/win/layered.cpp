// Layered windows where no compositing manager runs.
//
// A layered window is an X window with an ARGB visual, and its translucency shows only where a compositing manager
// blends it over the screen. Without one the server shows the premultiplied pixels as they are: a glow's clear
// corners come out black. There the window manager core blends the window itself and presents the result as an
// opaque image. The blending belongs here, not in the display back end: the core holds the z-order of the program's
// top-levels, their images and their layered attributes, and knows when one of them changes under a layered window;
// the back end only knows the screen. So the display interface grows by one narrow call (Beneath: the screen under a
// surface as it was before the surface showed there) and the core lays its own windows below over that picture.
//
// Cost: ordinary presents only walk the top-levels above the presented one looking for such windows; the blending
// itself is done for the damaged part of a layered window only.
#include <algorithm>

#include "platform/win/internal.h"

namespace win::detail {
namespace {

bool Layered(const Window& w) { return w.exStyle & WS_EX_LAYERED; }
// Hands the display the image from the surface's corner on, and the areas (window coordinates) as the surface's.
void PresentFromOffset(const Window& top, display::ImageView view, std::vector<RECT> areas) {
  const POINT o = top.surfaceOffset;
  if (o.x || o.y) {
    view.pixels += static_cast<std::ptrdiff_t>(o.y) * view.stride + static_cast<std::ptrdiff_t>(o.x) * 4;
    view.width -= o.x, view.height -= o.y;
    for (RECT& r : areas) r = Offset(r, -o.x, -o.y);
  }
  display::Current().Present(top.surface, view, areas);
}

bool PerPixel(const Window& w) { return Layered(w) && w.pushedImage && w.layerPerPixel; }
bool Keyed(const Window& w) { return Layered(w) && w.layerKeyed; }
BYTE ConstantAlpha(const Window& w) { return Layered(w) ? w.layerAlpha : 255; }
std::uint32_t KeyRgb(const Window& w) {  // COLORREF (0x00BBGGRR) as the display's 0x00RRGGBB
  return (w.layerKey & 0xFF) << 16 | (w.layerKey & 0xFF00) | (w.layerKey >> 16 & 0xFF);
}

std::uint32_t Scale(std::uint32_t channel, std::uint32_t alpha) { return (channel * alpha + 127) / 255; }

// Lays the part `screen` of window n's image over `out` (a window-sized image whose corner is at `origin` on the
// screen), as the screen would show it: opaque windows cover, layered ones blend premultiplied "over". Window
// regions cut the window as they cut its surface.
void LayOver(const Window& n, const RECT& screen, POINT origin, std::uint32_t* out, int outWidth) {
  const gdi::Surface& img = n.backing->surface();
  const POINT at{n.shownRect.left - n.surfaceOffset.x, n.shownRect.top - n.surfaceOffset.y};  // the image's corner
  const RECT within =
      Intersect(Offset(Intersect(screen, n.shownRect), -at.x, -at.y), RECT{0, 0, img.width, img.height});
  if (Empty(within)) return;
  const bool layered = Layered(n), perPixel = PerPixel(n), keyed = Keyed(n);
  const std::uint32_t key = KeyRgb(n), alpha = ConstantAlpha(n);
  auto span = [&](const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y) {
      const std::uint32_t* src = img.Row(y) + r.left;
      std::uint32_t* dst =
          out + static_cast<std::ptrdiff_t>(y + at.y - origin.y) * outWidth + (r.left + at.x - origin.x);
      if (!layered) {
        for (int x = r.left; x < r.right; ++x) *dst++ = *src++ | 0xFF000000u;
        continue;
      }
      for (int x = r.left; x < r.right; ++x, ++src, ++dst) {
        std::uint32_t s = *src;
        if (keyed && (s & 0xFFFFFF) == key) continue;
        std::uint32_t a = perPixel ? s >> 24 : 255;
        std::uint32_t r8 = s >> 16 & 0xFF, g8 = s >> 8 & 0xFF, b8 = s & 0xFF;
        if (alpha != 255) r8 = Scale(r8, alpha), g8 = Scale(g8, alpha), b8 = Scale(b8, alpha), a = Scale(a, alpha);
        const std::uint32_t d = *dst, rest = 255 - a;
        r8 += Scale(d >> 16 & 0xFF, rest), g8 += Scale(d >> 8 & 0xFF, rest), b8 += Scale(d & 0xFF, rest);
        *dst = 0xFF000000u | std::min(r8, 255u) << 16 | std::min(g8, 255u) << 8 | std::min(b8, 255u);
      }
    }
  };
  if (!n.windowRgn) return span(within);
  auto* rgn = gdi::Find<gdi::RegionObject>(n.windowRgn);
  if (rgn) rgn->region.ForEachRect(within, [&](const RECT& r) { span(r); });
}

// Blends the area (window coordinates) of a layered top-level over what lies beneath it and presents it.
void PresentComposed(Window& top, const RECT& area) {
  auto& image = top.composed;  // window-sized; only the presented area is ever written or read
  display::ImageView view;
  RECT r;
  {
    std::lock_guard lk(Lock());
    if (!top.backing || Empty(top.shownRect)) return;
    const gdi::Surface& s = top.backing->surface();
    r = Intersect(area, RECT{0, 0, s.width, s.height});
    if (Empty(r)) return;
    image.resize(static_cast<std::size_t>(s.width) * s.height);
    const POINT origin{top.shownRect.left - top.surfaceOffset.x, top.shownRect.top - top.surfaceOffset.y};
    display::Current().Beneath(top.surface, Offset(r, -top.surfaceOffset.x, -top.surfaceOffset.y),
                               reinterpret_cast<std::uint8_t*>(image.data() + r.top * s.width + r.left), s.width * 4);
    const RECT screen = Offset(r, origin.x, origin.y);
    const auto& list = Desktop()->children;  // topmost first: laid from the bottom up to the window itself
    auto self = std::find(list.begin(), list.end(), &top);
    if (self == list.end()) return;
    for (auto it = list.end(); it != self;) {
      const Window* n = *--it;
      if (n != &top && (!n->surface || n->destroyed || !n->backing || Empty(Intersect(n->shownRect, screen)))) continue;
      LayOver(*n, screen, origin, image.data(), s.width);
    }
    view = {reinterpret_cast<const std::uint8_t*>(image.data()), s.width, s.height, s.width * 4};
  }
  PresentFromOffset(top, view, {r});
}

}  // namespace

void ConfigureLayered(Window& w, display::SurfaceConfig& c) {
  w.composedHere = Layered(w) && !display::Current().CompositionEnabled();
  if (!w.composedHere || !c.visible || c.minimized) ReleaseComposed(w);  // hidden, it is blended nowhere
  c.keepBeneath = w.composedHere;  // then the image presented holds the blend: the attributes are for the record
  c.alpha = ConstantAlpha(w);
  c.perPixelAlpha = PerPixel(w);
  if (Keyed(w)) c.colorKey = KeyRgb(w);
}

void ReleaseComposed(Window& w) {
  const std::size_t bytes = w.composed.capacity() * sizeof(std::uint32_t);
  decltype(w.composed)().swap(w.composed);
  gdi::GiveBack(bytes);
}

// Everything that changes how the display shows the same image: a change presents the image again.
std::uint64_t LayeredLook(const display::SurfaceConfig& c) {
  return c.alpha | std::uint64_t{c.perPixelAlpha} << 8 | std::uint64_t{c.keepBeneath} << 9 |
         std::uint64_t{c.colorKey.has_value()} << 10 | std::uint64_t{c.colorKey.value_or(0)} << 11;
}

void PresentArea(Window& top, const std::vector<RECT>& windowAreas) {
  if (top.composedHere) {
    for (const RECT& r : windowAreas) PresentComposed(top, r);
  } else {
    const auto& s = top.backing->surface();
    PresentFromOffset(top, {s.data, s.width, s.height, static_cast<int>(s.stride)}, windowAreas);
  }
  const POINT corner{top.shownRect.left - top.surfaceOffset.x, top.shownRect.top - top.surfaceOffset.y};
  if (!Empty(top.shownRect))
    for (const RECT& r : windowAreas)
      PresentLayeredAbove(&top, Intersect(Offset(r, corner.x, corner.y), top.shownRect));
}

// The window below changed inside the area: the layered windows above it there show it blended, so they are
// blended again there. A window no longer in the list (destroyed), or none (restacked), counts as the bottom one.
void PresentLayeredAbove(const Window* below, const RECT& screenArea) {
  if (Empty(screenArea)) return;
  std::vector<std::pair<HWND, RECT>> again;
  {
    std::lock_guard lk(Lock());
    const auto& list = Desktop()->children;
    auto end = std::find(list.begin(), list.end(), below);
    for (auto it = list.begin(); it != end; ++it) {
      const Window* n = *it;
      if (!n->composedHere || n->destroyed) continue;
      const RECT o = Intersect(n->shownRect, screenArea);
      if (!Empty(o))
        again.emplace_back(n->hwnd,
                           Offset(o, n->surfaceOffset.x - n->shownRect.left, n->surfaceOffset.y - n->shownRect.top));
    }
  }
  for (auto& [hwnd, area] : again)
    if (auto n = Find(hwnd)) PresentComposed(*n, area);
}

}  // namespace win::detail
