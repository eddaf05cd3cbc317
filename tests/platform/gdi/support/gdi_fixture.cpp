#include "gdi_fixture.h"

#include "platform/gdi/image_file.h"

#include <algorithm>
#include <vector>

namespace gdi_test {
using namespace win;

HBITMAP MakeDib(int w, int h, int bitCount, bool topDown, void** bits, const RGBQUAD* colors, int colorCount) {
  std::vector<std::uint8_t> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* bmi = reinterpret_cast<BITMAPINFO*>(buf.data());
  bmi->bmiHeader = BITMAPINFOHEADER{};
  bmi->bmiHeader.biWidth = w;
  bmi->bmiHeader.biHeight = topDown ? -h : h;
  bmi->bmiHeader.biBitCount = static_cast<WORD>(bitCount);
  bmi->bmiHeader.biClrUsed = static_cast<DWORD>(colorCount);
  if (colors) std::copy(colors, colors + colorCount, bmi->bmiColors);
  return CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, bits, nullptr, 0);
}

Canvas32::Canvas32(int w, int h, bool topDown) : width(w), height(h) {
  void* p = nullptr;
  bmp = MakeDib(w, h, 32, topDown, &p);
  bits = static_cast<std::uint32_t*>(p);
  dc = CreateCompatibleDC(nullptr);
  old = SelectObject(dc, bmp);
  if (!topDown) bits += static_cast<std::ptrdiff_t>(h - 1) * w;  // at() walks rows with a negative stride
  topDownRows = topDown;
}

Canvas32::~Canvas32() {
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
}

std::uint32_t& Canvas32::at(int x, int y) {
  return bits[(topDownRows ? y : -y) * static_cast<std::ptrdiff_t>(width) + x];
}

void Canvas32::fill(std::uint32_t v) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) at(x, y) = v;
}

std::vector<std::uint8_t> CursorFile(bool icon) {
  std::uint32_t px[4] = {0xFFFF0000, 0x00000000, 0xFF00FF00, 0x00000000};
  win::HBITMAP color = win::CreateBitmap(2, 2, 1, 32, px);
  const std::uint8_t maskRows[4] = {0x40, 0, 0x40, 0};
  win::HBITMAP mask = win::CreateBitmap(2, 2, 1, 1, maskRows);
  win::ICONINFO ii{win::TRUE, 0, 0, mask, color};
  win::HICON h = win::CreateIconIndirect(&ii);
  std::vector<std::uint8_t> file = win::gdi::WriteIco(h);
  win::DestroyIcon(h);
  win::DeleteObject(color);
  win::DeleteObject(mask);
  if (!icon) file[2] = 2, file[10] = 1, file[12] = 0;  // the directory's type, the entry's hot spot
  return file;
}

}  // namespace gdi_test
