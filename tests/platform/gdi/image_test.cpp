// Icons and image files: icon copies and drawing, BMP and ICO round trips, bad files, PNG snapshots.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/image_file.h"
#include "support/gdi_fixture.h"

using namespace win;
using gdi_test::Canvas32;

namespace {

// A 2 x 2 icon: colour 0xAARRGGBB pixels given, mask bits 1 = transparent.
HICON MakeIcon(const std::uint32_t (&px)[4], std::uint8_t maskRow0, std::uint8_t maskRow1) {
  void* bits = nullptr;
  HBITMAP color = gdi_test::MakeDib(2, 2, 32, true, &bits);
  std::memcpy(bits, px, sizeof px);
  const std::uint8_t maskRows[4] = {maskRow0, 0, maskRow1, 0};
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskRows);
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(color);  // the icon keeps its own copies
  DeleteObject(mask);
  return icon;
}

std::vector<std::uint32_t> IconColors(HICON icon) {
  ICONINFO ii;
  EXPECT_TRUE(GetIconInfo(icon, &ii));
  BITMAP bm;
  GetObject(ii.hbmColor, sizeof bm, &bm);
  std::vector<std::uint32_t> px(std::size_t(bm.bmWidth) * bm.bmHeight);
  std::vector<std::uint8_t> info(sizeof(BITMAPINFO));
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader = BITMAPINFOHEADER{};
  bmi->bmiHeader.biWidth = bm.bmWidth, bmi->bmiHeader.biHeight = -bm.bmHeight, bmi->bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  GetDIBits(dc, ii.hbmColor, 0, bm.bmHeight, px.data(), bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  return px;
}

}  // namespace

TEST(Icon, InfoGivesCopiesAndDrawingUsesAlphaOrMask) {
  const std::uint32_t withAlpha[4] = {0xFF0000FF, 0x80800000, 0x00000000, 0xFF00FF00};
  HICON a = MakeIcon(withAlpha, 0x00, 0x00);
  ASSERT_NE(a, nullptr);
  ICONINFO ii;
  ASSERT_TRUE(GetIconInfo(a, &ii));
  DeleteObject(ii.hbmColor);  // deleting the copies leaves the icon whole
  DeleteObject(ii.hbmMask);
  EXPECT_EQ(IconColors(a), (std::vector<std::uint32_t>(withAlpha, withAlpha + 4)));

  Canvas32 c(2, 2);
  c.fill(0x00FFFFFF);
  EXPECT_TRUE(DrawIconEx(c.dc, 0, 0, a, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(c.at(0, 0), 0xFF0000FFu);
  EXPECT_EQ(c.at(1, 0), 0x80BF7F7Fu);  // straight 0x80 red at alpha 0x80 over white
  EXPECT_EQ(c.at(0, 1), 0x00FFFFFFu);  // transparent pixel leaves the background

  // Without alpha the mask decides: (dst AND mask) XOR colour.
  const std::uint32_t plain[4] = {0x000000FF, 0x00000000, 0x00FF0000, 0x00000000};
  HICON m = MakeIcon(plain, 0x40, 0xC0);  // mask: pixel 1 of row 0 and both of row 1 transparent
  c.fill(0x00123456);
  DrawIconEx(c.dc, 0, 0, m, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(c.at(0, 0), 0x000000FFu);
  EXPECT_EQ(c.at(1, 0), 0x00123456u);
  EXPECT_EQ(c.at(0, 1), 0x00ED3456u);  // a transparent pixel with colour inverts (XOR) the background
  EXPECT_TRUE(DestroyIcon(a));
  EXPECT_TRUE(DestroyIcon(m));
  EXPECT_FALSE(DestroyIcon(m));
}

TEST(Icon, BuiltInApplicationIconAndCopies) {
  HICON app = LoadIcon(nullptr, IDI_APPLICATION);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(LoadIcon(nullptr, IDI_APPLICATION), app);
  EXPECT_TRUE(DestroyIcon(app));  // shared: stays usable
  EXPECT_EQ(IconColors(app).size(), 32u * 32u);
  HICON small = static_cast<HICON>(CopyImage(app, IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(IconColors(small).size(), 16u * 16u);
  Canvas32 c(32, 32);
  DrawIconEx(c.dc, 0, 0, app, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(c.at(16, 20), 0xFFFFFFFFu);  // the window body
  EXPECT_EQ(c.at(16, 7), 0xFF0A246Au);   // its title bar
  EXPECT_EQ(c.at(0, 0), 0x00FFFFFFu);
  DestroyIcon(small);
  EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCEW(5)), nullptr);
}

TEST(BmpFile, RoundTripsEveryDepth) {
  const RGBQUAD table[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}};
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    void* bits = nullptr;
    HBITMAP b =
        gdi_test::MakeDib(5, 3, bpp, false, &bits, bpp <= 8 ? table : nullptr, bpp <= 8 ? (bpp == 1 ? 2 : 4) : 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    SetPixel(dc, 4, 0, RGB(255, 0, 0));
    SetPixel(dc, 0, 2, RGB(255, 0, 0));
    SelectObject(dc, old);
    const std::vector<std::uint8_t> file = gdi::WriteBmp(b);
    HBITMAP back = gdi::ReadBmp(file);
    ASSERT_NE(back, nullptr) << bpp;
    DIBSECTION ds;
    ASSERT_EQ(GetObject(back, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, bpp);
    SelectObject(dc, back);
    EXPECT_EQ(GetPixel(dc, 4, 0), RGB(255, 0, 0)) << bpp;
    EXPECT_EQ(GetPixel(dc, 0, 2), RGB(255, 0, 0)) << bpp;
    EXPECT_EQ(GetPixel(dc, 1, 1), bpp <= 8 ? RGB(0, 0, 0) : RGB(255, 255, 255)) << bpp;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(b);
    DeleteObject(back);
  }
}

TEST(BmpFile, BadFilesAreRefused) {
  void* bits = nullptr;
  HBITMAP b = gdi_test::MakeDib(3, 3, 8, false, &bits);
  const std::vector<std::uint8_t> good = gdi::WriteBmp(b);
  DeleteObject(b);
  for (std::size_t n = 0; n < good.size(); ++n)  // every truncation
    EXPECT_EQ(gdi::ReadBmp(std::span(good.data(), n)), nullptr) << n;
  auto patched = [&](std::size_t at, std::uint32_t v) {
    std::vector<std::uint8_t> f = good;
    std::memcpy(f.data() + at, &v, sizeof v);
    return f;
  };
  EXPECT_EQ(gdi::ReadBmp(patched(18, 0x7FFFFFFF)), nullptr);    // width
  EXPECT_EQ(gdi::ReadBmp(patched(22, 0x80000000)), nullptr);    // height INT_MIN
  EXPECT_EQ(gdi::ReadBmp(patched(10, 0xFFFFFFF0)), nullptr);    // pixel offset past the end
  EXPECT_EQ(gdi::ReadBmp(patched(46, 1000)), nullptr);          // more colours than 8 bits allow
  EXPECT_EQ(gdi::ReadBmp(patched(14, 0xFFFFFFFF)), nullptr);    // header size
  EXPECT_EQ(gdi::ReadBmp(patched(30, BI_RLE8)), nullptr);       // compression not supported
  EXPECT_EQ(gdi::ReadBmp(patched(30, BI_BITFIELDS)), nullptr);  // masks with a full colour table
}

TEST(IcoFile, RoundTripAndBadFiles) {
  const std::uint32_t px[4] = {0xFF0000FF, 0x80800000, 0x00000000, 0xFF00FF00};
  HICON icon = MakeIcon(px, 0x00, 0x00);
  const std::vector<std::uint8_t> file = gdi::WriteIco(icon);
  HICON back = gdi::ReadIco(file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(IconColors(back), (std::vector<std::uint32_t>(px, px + 4)));
  // An icon without alpha gets its opacity from the mask when written.
  const std::uint32_t plain[4] = {0x000000FF, 0x00000001, 0x00FF0000, 0x00000002};
  HICON m = MakeIcon(plain, 0x40, 0x00);
  HICON mBack = gdi::ReadIco(gdi::WriteIco(m));
  EXPECT_EQ(IconColors(mBack), (std::vector<std::uint32_t>{0xFF0000FF, 0x00000001, 0xFFFF0000, 0xFF000002}));
  for (std::size_t n = 0; n < file.size(); ++n) EXPECT_EQ(gdi::ReadIco(std::span(file.data(), n)), nullptr) << n;
  std::vector<std::uint8_t> bad = file;
  bad[4] = 0xFF, bad[5] = 0xFF;  // 65535 entries in a tiny file, the first one passed over as PNG
  bad[22] = 0x89, bad[23] = 'P';
  EXPECT_EQ(gdi::ReadIco(bad), nullptr);
  bad = file;
  bad[18] = 0xF0;  // image offset far past the end
  EXPECT_EQ(gdi::ReadIco(bad), nullptr);
  for (HICON i : {icon, back, m, mBack}) DestroyIcon(i);
}

TEST(PngFile, EncodesRowsOfRgb) {
  gdi::OwnedSurface s(2, 1);
  s.surface().Row(0)[0] = 0x00112233;
  s.surface().Row(0)[1] = 0x80445566;
  const std::vector<std::uint8_t> png = gdi::EncodePng(s.surface(), true);
  ASSERT_GT(png.size(), 8u + 25 + 12);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_EQ(png[8 + 8 + 9], 6);  // colour type RGBA
  const std::uint32_t idatLen = (png[33] << 24) | (png[34] << 16) | (png[35] << 8) | png[36];
  ASSERT_EQ(std::memcmp(png.data() + 37, "IDAT", 4), 0);
  std::uint8_t raw[16] = {};
  uLongf rawLen = sizeof raw;
  ASSERT_EQ(uncompress(raw, &rawLen, png.data() + 41, idatLen), Z_OK);
  const std::uint8_t expected[] = {0, 0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66, 0x80};
  ASSERT_EQ(rawLen, sizeof expected);
  EXPECT_EQ(std::memcmp(raw, expected, sizeof expected), 0);
}
