#pragma once
// Icons: a colour bitmap plus a monochrome mask, owned by the icon (GetIconInfo hands out copies).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace win::gdi {

struct IconObject {
  bool isIcon = true;
  POINT hotspot;
  bool shared = false;                  // built-in icons: DestroyIcon leaves them
  std::unique_ptr<BitmapObject> color;  // null for monochrome icons, whose mask is twice as high (AND, then XOR)
  std::unique_ptr<BitmapObject> mask;
  SIZE Size() const { return color ? SIZE{color->width, color->height} : SIZE{mask->width, mask->height / 2}; }
};

// A detached copy of a bitmap (not in the handle table).
std::unique_ptr<BitmapObject> CopyBitmap(const BitmapObject& b);
HICON AddIcon(std::unique_ptr<IconObject> icon);
IconObject* FindIcon(HICON h);
// The icon drawn at side x side as 0xAARRGGBB pixels with straight alpha, rows top-down (empty for no icon): what
// a desktop panel is handed. Drawn over black and over white, so masked icons come out as alpha icons do.
std::vector<std::uint32_t> IconPixels(HICON icon, int side);

}  // namespace win::gdi
