// What the server shows of the main window is what the program painted, pixel for pixel, over the whole window: the
// image lives in memory the server reads, which a restore and a maximise give anew at each size, and a maximised
// window shows its image from the corner of the work area on.
#include <string>

#include "console/Unit1.h"
#include "platform/gdi/gdi.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

// The shown part of the window: a maximised window's frame lies beyond the work area, where the screen cuts it.
win::RECT ShownPart(win::HWND h) {
  win::RECT r = WindowArea(h);
  if (!win::IsZoomed(h)) return r;
  win::RECT work{};
  win::SystemParametersInfoW(win::SPI_GETWORKAREA, 0, &work, 0);
  win::IntersectRect(&r, &r, &work);
  return r;
}

// The pixels of the shown part that differ between the screen and the window's image (children included); -1 when
// the screen shows none of it.
int Differing(win::HWND h) {
  const win::RECT window = WindowArea(h), shown = ShownPart(h);
  const Picture screen = Screen(shown);
  if (screen.width != shown.right - shown.left || screen.height != shown.bottom - shown.top) return -1;
  win::BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = screen.width;
  bi.bmiHeader.biHeight = -screen.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  win::HBITMAP bmp = win::CreateDIBSection(nullptr, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
  win::HDC mem = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(mem, bmp);
  win::HDC dc = win::GetDCEx(h, nullptr, win::DCX_WINDOW | win::DCX_CACHE | win::DCX_PARENTCLIP);
  win::BitBlt(mem, 0, 0, screen.width, screen.height, dc, shown.left - window.left, shown.top - window.top,
              win::SRCCOPY);
  win::ReleaseDC(h, dc);
  int n = 0;
  const auto* painted = static_cast<const std::uint32_t*>(bits);
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x)
      n += screen.Pixel(x, y) != (painted[static_cast<std::size_t>(y) * screen.width + x] & 0xFFFFFF);
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
  win::DeleteObject(bmp);
  return n;
}

TEST_P(Desktop, TheScreenShowsTheWholeMainWindowAsPaintedOpenedRestoredAndMaximisedAgain) {
  const win::HWND main = console::Form1->Handle();
  const struct {
    const char* stage;
    int show;
  } stages[] = {{"opened maximised", 0}, {"restored", win::SW_RESTORE}, {"maximised again", win::SW_MAXIMIZE}};
  for (const auto& s : stages) {
    SCOPED_TRACE(s.stage);
    if (s.show) win::ShowWindow(main, s.show);
    EXPECT_EQ(win::IsZoomed(main) != 0, s.show != win::SW_RESTORE);
    int differ = -1;
    EXPECT_TRUE(SettleUntil([&] { return (differ = Differing(main)) == 0; }, 100)) << differ << " pixels differ";
  }
}

}  // namespace
}  // namespace xtest
