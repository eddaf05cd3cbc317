#pragma once
// A memory DC over a 32-bit top-down DIB section, with direct pixel access for assertions.
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi_test {

struct Canvas32 {
  win::HDC dc = nullptr;
  win::HBITMAP bmp = nullptr;
  win::HGDIOBJ old = nullptr;
  std::uint32_t* bits = nullptr;
  int width = 0, height = 0;
  bool topDownRows = true;

  Canvas32(int w, int h, bool topDown = true);
  ~Canvas32();
  Canvas32(const Canvas32&) = delete;
  Canvas32& operator=(const Canvas32&) = delete;

  // Pixel as the 32-bit value 0xAARRGGBB, (0, 0) = top left.
  std::uint32_t& at(int x, int y);
  void fill(std::uint32_t v);
};

// A DIB section of any depth; `bits` points at the first stored row.
win::HBITMAP MakeDib(int w, int h, int bitCount, bool topDown, void** bits, const win::RGBQUAD* colors = nullptr,
                     int colorCount = 0);

// A cursor file of a 2 x 2 picture: the left column opaque red above opaque green, the right column see-through;
// its hot spot at (1, 0). With `icon`, the same picture as an icon file.
std::vector<std::uint8_t> CursorFile(bool icon = false);

}  // namespace gdi_test
