// A bitmap that stores each run of alike rows once: the picture its readers see, the calls that write into it
// (in rows of their own, or across shared rows, the bitmap itself as the source included) and the row access for
// readers that walk pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "support/gdi_fixture.h"

using namespace win;

namespace {

constexpr int kW = 40, kH = 30;

// A cache's picture: three rows of a top border, a run of alike rows with a left and right edge, three rows of a
// bottom border.
void PaintPlainLook(HDC dc) {
  const RECT all{0, 0, kW, kH};
  HBRUSH fill = CreateSolidBrush(RGB(0xE6, 0xEA, 0xEE)), edge = CreateSolidBrush(RGB(0x30, 0x40, 0x50));
  FillRect(dc, &all, fill);
  for (int y = 0; y < 3; ++y) {  // each border row of its own length
    const RECT top{0, y, kW - 4 - 4 * y, y + 1}, bottom{4 + 4 * y, kH - 1 - y, kW, kH - y};
    FillRect(dc, &top, edge);
    FillRect(dc, &bottom, edge);
  }
  const RECT left{0, 0, 2, kH}, right{kW - 2, 0, kW, kH};
  FillRect(dc, &left, edge);
  FillRect(dc, &right, edge);
  DeleteObject(fill);
  DeleteObject(edge);
}

// A bitmap selected into a DC of its own, and the picture it shows, read through the platform's calls.
struct Picture {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;

  Picture() {
    void* bits = nullptr;
    bmp = gdi_test::MakeDib(kW, kH, 32, false, &bits);
    old = SelectObject(dc, bmp);
    PaintPlainLook(dc);
  }
  ~Picture() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  std::vector<std::uint32_t> Pixels() const {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kW;
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> out(std::size_t(kW) * kH);
    SelectObject(dc, old);  // GetDIBits reads a bitmap not selected
    GetDIBits(dc, bmp, 0, kH, out.data(), &bi, DIB_RGB_COLORS);
    SelectObject(dc, bmp);
    return out;
  }
  std::size_t Whole() const { return std::size_t(kW) * kH * 4; }
};

}  // namespace

TEST(CompactBitmapRows, StoresAlikeRowsOnceAndShowsTheSamePicture) {
  Picture p;
  const std::vector<std::uint32_t> before = p.Pixels();
  ASSERT_TRUE(CompactBitmapRows(p.bmp));
  EXPECT_EQ(BitmapStoredBytes(p.bmp), std::size_t(kW) * 4 * 7);  // three top rows, one of the run, three bottom
  EXPECT_EQ(p.Pixels(), before);
  // Copied and stretched out of it, as its readers take it.
  gdi_test::Canvas32 copy(kW, kH), half(kW / 2, kH / 2);
  BitBlt(copy.dc, 0, 0, kW, kH, p.dc, 0, 0, SRCCOPY);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(copy.at(x, y), before[std::size_t(y) * kW + x]) << x << "," << y;
  StretchBlt(half.dc, 0, 0, kW / 2, kH / 2, p.dc, 0, 0, kW, kH, SRCCOPY);
  EXPECT_EQ(half.at(5, 7), before[std::size_t(14) * kW + 10]);
  EXPECT_EQ(GetPixel(p.dc, 20, 15), GetPixel(copy.dc, 20, 15));
  EXPECT_FALSE(CompactBitmapRows(p.bmp)) << "compacted once";
}

TEST(CompactBitmapRows, LeavesBitmapsThatWouldSaveLittle) {
  gdi_test::Canvas32 stripes(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) stripes.at(x, y) = y < 2 ? 0xFF000000u : 0xFF000000u | std::uint32_t(y);
  EXPECT_FALSE(CompactBitmapRows(stripes.bmp)) << "seven of eight rows kept";
  EXPECT_EQ(BitmapStoredBytes(stripes.bmp), 8u * 8 * 4);
  void* bits = nullptr;
  HBITMAP eight = gdi_test::MakeDib(8, 8, 8, true, &bits);
  EXPECT_FALSE(CompactBitmapRows(eight)) << "not 32-bit";
  DeleteObject(eight);
  EXPECT_FALSE(CompactBitmapRows(nullptr));
}

// Every writing call gives the picture it gives on the same bitmap stored whole; a call that writes only rows of
// their own leaves the alike rows stored once.
TEST(CompactBitmapRows, WritesGiveThePictureOfTheWholeBitmap) {
  struct Case {
    const char* what;
    std::function<void(HDC)> paint;
    bool staysCompact;
  } cases[] = {
      {"a fill in the top border",
       [](HDC dc) {
         const RECT r{4, 1, 20, 3};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       true},
      {"a copy of shared rows into the bottom border", [](HDC dc) { BitBlt(dc, 5, 27, 10, 3, dc, 0, 10, SRCCOPY); },
       true},
      {"a fill across the shared rows",
       [](HDC dc) {
         const RECT r{10, 12, 14, 13};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       false},
      {"a copy of the border over shared rows", [](HDC dc) { BitBlt(dc, 0, 10, kW, 2, dc, 0, 0, SRCCOPY); }, false},
      {"a copy from the bitmap onto itself, overlapping", [](HDC dc) { BitBlt(dc, 3, 1, 20, 20, dc, 0, 0, SRCCOPY); },
       false},
      {"a pixel set in the run", [](HDC dc) { SetPixel(dc, 7, 20, RGB(1, 2, 3)); }, false},
      {"a line down the run",
       [](HDC dc) {
         MoveToEx(dc, 20, 0, nullptr);
         LineTo(dc, 20, kH);
       },
       false},
  };
  for (const Case& c : cases) {
    Picture whole, compact;
    ASSERT_TRUE(CompactBitmapRows(compact.bmp)) << c.what;
    c.paint(whole.dc);
    c.paint(compact.dc);
    EXPECT_EQ(compact.Pixels(), whole.Pixels()) << c.what;
    EXPECT_EQ(BitmapStoredBytes(compact.bmp) < compact.Whole(), c.staysCompact) << c.what;
  }
}

TEST(CompactBitmapRows, RowAccessReadsInPlaceAndWritesARowOfItsOwn) {
  Picture p;
  const std::vector<std::uint32_t> before = p.Pixels();
  ASSERT_TRUE(CompactBitmapRows(p.bmp));
  const std::uint8_t* top = nullptr;
  std::ptrdiff_t stride = 0;
  const std::int32_t* rows = nullptr;
  ASSERT_TRUE(GetBitmapRowsToRead(p.bmp, &top, &stride, &rows));
  ASSERT_NE(rows, nullptr);
  for (int y = 0; y < kH; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(top + rows[y] * stride);
    for (int x = 0; x < kW; ++x) ASSERT_EQ(row[x], before[std::size_t(y) * kW + x]) << x << "," << y;
  }
  // A border row is its own: written in place. A row of the run is made its own by storing the rows whole.
  BitmapRowToWrite(p.bmp, 1)[5] = 0xFF123456;
  EXPECT_LT(BitmapStoredBytes(p.bmp), p.Whole());
  BitmapRowToWrite(p.bmp, 15)[6] = 0xFF654321;
  EXPECT_EQ(BitmapStoredBytes(p.bmp), p.Whole());
  std::vector<std::uint32_t> expected = before;
  expected[std::size_t(1) * kW + 5] = 0xFF123456;
  expected[std::size_t(15) * kW + 6] = 0xFF654321;
  EXPECT_EQ(p.Pixels(), expected);
  EXPECT_EQ(BitmapRowToWrite(p.bmp, kH), nullptr);
  // Asked for its bits, a compact bitmap hands out every row where the DIB's layout puts it.
  Picture q;
  ASSERT_TRUE(CompactBitmapRows(q.bmp));
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(q.bmp, sizeof ds, &ds), static_cast<int>(sizeof ds));
  const auto* bits = static_cast<const std::uint32_t*>(ds.dsBm.bmBits);
  EXPECT_EQ(bits[std::size_t(kH - 1 - 15) * kW + 1], before[std::size_t(15) * kW + 1]);  // bottom-up rows
  EXPECT_EQ(BitmapStoredBytes(q.bmp), q.Whole());
}
