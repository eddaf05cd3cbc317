// Blits: raster operations, alpha under copies and stretching, monochrome colour mapping, blending, colour keys,
// parallelograms and gradients.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "support/gdi_fixture.h"

using namespace win;
using gdi_test::Canvas32;

namespace {

struct RopCase {
  const char* name;
  DWORD rop;
  std::uint32_t expected;
};

}  // namespace

TEST(BitBlt, RasterOperations) {
  // Source 0x80F0F0F0 (alpha 0x80), destination 0x40CCCCCC, brush RGB(0xAA, 0xAA, 0xAA).
  // Operations that read the source work on all four bytes; the others write alpha 0.
  const RopCase cases[] = {
      {"SRCCOPY", SRCCOPY, 0x80F0F0F0},       {"SRCPAINT", SRCPAINT, 0xC0FCFCFC},
      {"SRCAND", SRCAND, 0x00C0C0C0},         {"SRCINVERT", SRCINVERT, 0xC03C3C3C},
      {"NOTSRCCOPY", NOTSRCCOPY, 0x7F0F0F0F}, {"MERGECOPY", MERGECOPY, 0x00A0A0A0},
      {"PATCOPY", PATCOPY, 0x00AAAAAA},       {"PATINVERT", PATINVERT, 0x00666666},
      {"DSTINVERT", DSTINVERT, 0x00333333},   {"BLACKNESS", BLACKNESS, 0x00000000},
      {"WHITENESS", WHITENESS, 0x00FFFFFF},   {"SRCERASE", SRCERASE, 0x80303030},
  };
  Canvas32 src(2, 2), dst(2, 2);
  src.fill(0x80F0F0F0);
  HBRUSH brush = CreateSolidBrush(RGB(0xAA, 0xAA, 0xAA));
  SelectObject(dst.dc, brush);
  for (const auto& c : cases) {
    dst.fill(0x40CCCCCC);
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 2, src.dc, 0, 0, c.rop)) << c.name;
    EXPECT_EQ(dst.at(0, 1), c.expected) << c.name;
    EXPECT_EQ(dst.at(1, 1), 0x40CCCCCCu) << c.name;
  }
  SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(BitBlt, CopiesAlphaBetween32BitAndZeroesItFrom24Bit) {
  Canvas32 dst(2, 1);
  void* bits24 = nullptr;
  HBITMAP b24 = gdi_test::MakeDib(2, 1, 24, true, &bits24);
  auto* p = static_cast<std::uint8_t*>(bits24);
  p[0] = 0x11, p[1] = 0x22, p[2] = 0x33;  // B, G, R
  HDC m = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(m, b24);
  dst.fill(0xFF000000);
  BitBlt(dst.dc, 0, 0, 2, 1, m, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0), 0x00332211u);
  SelectObject(m, old);
  DeleteDC(m);
  DeleteObject(b24);

  Canvas32 src(1, 1);
  src.at(0, 0) = 0x7F102030;
  BitBlt(dst.dc, 1, 0, 1, 1, src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.at(1, 0), 0x7F102030u);
}

TEST(BitBlt, OverlappingCopyWithinOneBitmap) {
  Canvas32 c(4, 1);
  for (int x = 0; x < 4; ++x) c.at(x, 0) = 0x01000000u * x + x;
  BitBlt(c.dc, 1, 0, 3, 1, c.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(c.at(1, 0), 0x00000000u);
  EXPECT_EQ(c.at(2, 0), 0x01000001u);
  EXPECT_EQ(c.at(3, 0), 0x02000002u);
}

TEST(BitBlt, PixelsWithoutSourceKeepTheirValue) {
  // A 3 x 3 source copied with its rectangle running past the source on each side in turn: only the covered
  // destination pixels change, whatever the operation.
  Canvas32 src(3, 3), dst(5, 5);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) src.at(x, y) = 0x80000000u | std::uint32_t(y * 3 + x + 1);
  struct Case {
    int xs, ys;
    DWORD rop;
  };
  for (const Case c : {Case{-2, -1, SRCCOPY}, Case{1, 2, SRCCOPY}, Case{-1, 1, SRCPAINT}, Case{2, -2, SRCPAINT}}) {
    dst.fill(0x40000000);
    BitBlt(dst.dc, 1, 1, 4, 3, src.dc, c.xs, c.ys, c.rop);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) {
        const int sx = x - 1 + c.xs, sy = y - 1 + c.ys;
        const bool covered = x >= 1 && y >= 1 && y < 4 && sx >= 0 && sx < 3 && sy >= 0 && sy < 3;
        const std::uint32_t s = covered ? src.at(sx, sy) : 0;
        const std::uint32_t want = !covered ? 0x40000000u : c.rop == SRCCOPY ? s : s | 0x40000000u;
        EXPECT_EQ(dst.at(x, y), want) << "source at " << c.xs << "," << c.ys << " pixel " << x << "," << y;
      }
  }
}

// The question asked before a copy agrees with the copy: a difference counts only where the copy would write it
// (inside the clip, where the source has a pixel), alpha included; the answer draws nothing.
TEST(BitBltChangesNothing, AgreesWithTheCopy) {
  struct Case {
    const char* what;
    int dx, dy;           // the destination pixel made different
    std::uint32_t value;  // what it holds instead
    int clipRight;        // the clip's right edge on the destination
    int xs;               // the source's left pixel for the copy's first column
    bool changesNothing;
  } cases[] = {
      {"the same pixels", 0, 0, 0x80102030, 5, 0, true},
      {"a pixel of another colour", 2, 1, 0x80102031, 5, 0, false},
      {"a pixel of another alpha", 3, 2, 0x81102030, 5, 0, false},
      {"a difference outside the clip", 4, 1, 0x00FFFFFF, 4, 0, true},
      {"a difference where the source has no pixel", 4, 2, 0x00FFFFFF, 5, 1, true},
      {"a difference beside the source's edge", 3, 2, 0x00FFFFFF, 5, 1, false},
  };
  Canvas32 src(5, 3), dst(5, 3);
  src.fill(0x80102030);
  for (const Case& c : cases) {
    dst.fill(0x80102030);
    dst.at(c.dx, c.dy) = c.value;
    HRGN clip = CreateRectRgn(0, 0, c.clipRight, 3);
    SelectClipRgn(dst.dc, clip);
    EXPECT_EQ(BitBltChangesNothing(dst.dc, 0, 0, 5, 3, src.dc, c.xs, 0) != FALSE, c.changesNothing) << c.what;
    EXPECT_EQ(dst.at(c.dx, c.dy), c.value) << c.what;
    BitBlt(dst.dc, 0, 0, 5, 3, src.dc, c.xs, 0, SRCCOPY);
    EXPECT_EQ(dst.at(c.dx, c.dy) == c.value, c.changesNothing) << c.what;
    SelectClipRgn(dst.dc, nullptr);
    DeleteObject(clip);
  }
}

TEST(BitBlt, MonochromeMapsThroughTextAndBackgroundColours) {
  const std::uint8_t rows[4] = {0x40, 0, 0x80, 0};  // row 0: pixel 1 set; row 1: pixel 0 set (word-aligned rows)
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
  HDC m = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(m, mono);
  Canvas32 dst(2, 2);
  SetTextColor(dst.dc, RGB(255, 0, 0));  // 0 bits
  SetBkColor(dst.dc, RGB(0, 0, 255));    // 1 bits
  BitBlt(dst.dc, 0, 0, 2, 2, m, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0), 0x00FF0000u);
  EXPECT_EQ(dst.at(1, 0), 0x000000FFu);
  EXPECT_EQ(dst.at(0, 1), 0x000000FFu);

  // Colour onto monochrome: the source's background colour becomes 1 (white), all else 0.
  Canvas32 src(2, 1);
  src.at(0, 0) = 0x0000FF00;
  src.at(1, 0) = 0x00123456;
  SetBkColor(src.dc, RGB(0, 255, 0));
  BitBlt(m, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY);
  std::uint8_t back[4] = {};
  GetBitmapBits(mono, sizeof back, back);
  EXPECT_EQ(back[0] & 0xC0, 0x80);
  SelectObject(m, old);
  DeleteDC(m);
  DeleteObject(mono);
}

TEST(BitBlt, MaskChoosesBetweenForegroundAndBackgroundOperations) {
  const std::uint8_t rows[2] = {0x80, 0};  // 2 x 1: first pixel set
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, rows);
  Canvas32 src(2, 1), dst(2, 1);
  src.fill(0x00112233);
  dst.fill(0x00AABBCC);
  // Foreground (mask 1): copy the source; background (mask 0): keep the destination.
  const DWORD rop = SRCCOPY | (0xAA000000);
  ASSERT_TRUE(MaskBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, mask, 0, 0, rop));
  EXPECT_EQ(dst.at(0, 0), 0x00112233u);
  EXPECT_EQ(dst.at(1, 0), 0x00AABBCCu);
  DeleteObject(mask);
}

TEST(StretchBlt, DibBitsFromBottomUpRows) {
  // 2 x 2 24-bit bottom-up: first stored row is the picture's bottom row.
  const std::uint8_t bits[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0, 0};
  BITMAPINFO bmi{};
  bmi.bmiHeader.biWidth = 2, bmi.bmiHeader.biHeight = 2, bmi.bmiHeader.biBitCount = 24;
  Canvas32 dst(2, 2);
  EXPECT_EQ(StretchDIBits(dst.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(dst.at(0, 0), 0x00090807u);
  EXPECT_EQ(dst.at(1, 1), 0x00060504u);
  dst.fill(0);
  // Only the top picture row: one scan line, counted from the bottom.
  EXPECT_EQ(SetDIBitsToDevice(dst.dc, 0, 0, 2, 1, 0, 1, 1, 1, bits + 8, &bmi, DIB_RGB_COLORS), 1);
  EXPECT_EQ(dst.at(0, 0), 0x00090807u);
  EXPECT_EQ(dst.at(0, 1), 0u);
}

TEST(BitBlt, RightToLeftDestinationMirrorsUnlessAskedNotTo) {
  Canvas32 src(2, 1), dst(2, 1);
  src.at(0, 0) = 1, src.at(1, 0) = 2;
  SetLayout(dst.dc, LAYOUT_RTL);
  BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0), 2u);  // placed from the right edge, and the picture itself mirrored
  EXPECT_EQ(dst.at(1, 0), 1u);
  dst.fill(0);
  BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, SRCCOPY | NOMIRRORBITMAP);
  EXPECT_EQ(dst.at(1, 0), 1u);
}

TEST(StretchBlt, HalftoneAveragesAllFourChannelsAndColorOnColorCopiesThem) {
  Canvas32 src(2, 1), dst(1, 1);
  src.at(0, 0) = 0xFF000000;
  src.at(1, 0) = 0x00FFFFFF;
  SetStretchBltMode(dst.dc, HALFTONE);
  StretchBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0), 0x80808080u);
  SetStretchBltMode(dst.dc, COLORONCOLOR);
  Canvas32 big(4, 2);
  StretchBlt(big.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(big.at(0, 1), 0xFF000000u);
  EXPECT_EQ(big.at(1, 0), 0xFF000000u);
  EXPECT_EQ(big.at(2, 1), 0x00FFFFFFu);
}

TEST(StretchBlt, HugeDestinationsCostOnlyTheirVisiblePart) {
  Canvas32 src(1, 1), dst(2, 2);
  src.at(0, 0) = 0x12345678;
  for (int mode : {COLORONCOLOR, HALFTONE}) {
    dst.fill(0);
    SetStretchBltMode(dst.dc, mode);
    ASSERT_TRUE(StretchBlt(dst.dc, -1000000000, 0, 2000000000, 2, src.dc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(dst.at(1, 1), 0x12345678u) << mode;
  }
}

TEST(StretchBlt, NegativeWidthMirrors) {
  Canvas32 src(3, 1), dst(3, 1);
  for (int x = 0; x < 3; ++x) src.at(x, 0) = 0x10 * (x + 1);
  StretchBlt(dst.dc, 2, 0, -3, 1, src.dc, 0, 0, 3, 1, SRCCOPY);  // covers pixels 0 to 2
  EXPECT_EQ(dst.at(0, 0), 0x30u);
  EXPECT_EQ(dst.at(2, 0), 0x10u);
}

TEST(AlphaBlend, PerPixelPremultipliedAndConstant) {
  Canvas32 src(3, 1), dst(3, 1);
  src.at(0, 0) = 0x80400000;  // half-transparent red at half intensity (premultiplied)
  src.at(1, 0) = 0x00000000;  // fully transparent
  src.at(2, 0) = 0xFF00FF00;  // opaque green
  dst.fill(0xFF0000FF);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, 3, 1, bf));
  EXPECT_EQ(dst.at(0, 0), 0xFF40007Fu);
  EXPECT_EQ(dst.at(1, 0), 0xFF0000FFu);
  EXPECT_EQ(dst.at(2, 0), 0xFF00FF00u);

  dst.fill(0x00000000);
  src.fill(0x00FFFFFF);
  bf = BLENDFUNCTION{AC_SRC_OVER, 0, 51, 0};
  AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bf);
  EXPECT_EQ(dst.at(0, 0), 0x00333333u);
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 2, 0, 2, 1, bf));  // source outside the bitmap
}

TEST(AlphaBlend, WideRowsMatchTheFormulaPerChannel) {
  // Long enough for the four-pixel path and its tail; alphas across the range, a source that overflows.
  const std::uint32_t srcPx[9] = {0x00000000, 0x01010101, 0x7F402010, 0x80808080, 0xFE000000,
                                  0xFFFFFFFF, 0x40FF0000, 0x20102030, 0xC0C0C0C0};
  Canvas32 src(9, 1), dst(9, 1);
  for (int x = 0; x < 9; ++x) src.at(x, 0) = srcPx[x];
  dst.fill(0x80C86432);
  AlphaBlend(dst.dc, 0, 0, 9, 1, src.dc, 0, 0, 9, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  for (int x = 0; x < 9; ++x) {
    std::uint32_t expected = 0;
    for (int k = 0; k < 32; k += 8) {
      const std::uint32_t sc = (srcPx[x] >> k) & 0xFF, dc = (0x80C86432u >> k) & 0xFF, inv = 255 - (srcPx[x] >> 24);
      expected |= std::min<std::uint32_t>(255, sc + (dc * inv + 127) / 255) << k;
    }
    EXPECT_EQ(dst.at(x, 0), expected) << x;
  }
}

TEST(TransparentBlt, SkipsTheKeyColour) {
  Canvas32 src(2, 1), dst(2, 1);
  src.at(0, 0) = 0x00FF00FF;
  src.at(1, 0) = 0x00123456;
  dst.fill(0x00ABCDEF);
  TransparentBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, RGB(255, 0, 255));
  EXPECT_EQ(dst.at(0, 0), 0x00ABCDEFu);
  EXPECT_EQ(dst.at(1, 0), 0x00123456u);
}

TEST(PlgBlt, QuarterTurnKeepsAlpha) {
  Canvas32 src(2, 1), dst(1, 2);
  src.at(0, 0) = 0xAA000001;
  src.at(1, 0) = 0xBB000002;
  // Upper-left at (1, 0), upper-right at (1, 2), lower-left at (0, 0): the row turns downwards.
  const POINT pts[3] = {{1, 0}, {1, 2}, {0, 0}};
  ASSERT_TRUE(PlgBlt(dst.dc, pts, src.dc, 0, 0, 2, 1, nullptr, 0, 0));
  EXPECT_EQ(dst.at(0, 0), 0xAA000001u);
  EXPECT_EQ(dst.at(0, 1), 0xBB000002u);
}

TEST(GradientFill, RectanglesAndTrianglesInterpolateFromTheVertices) {
  Canvas32 c(5, 5);
  TRIVERTEX v[2] = {{0, 0, 0x0000, 0, 0xFF00, 0xFF00}, {5, 1, 0xFF00, 0, 0x0000, 0xFF00}};
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(GradientFill(c.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(c.at(0, 0), 0xFF0000FFu);  // vertex alpha goes into the alpha byte
  EXPECT_EQ(c.at(4, 0) & 0x00FF0000, 0x00CC0000u);
  TRIVERTEX t[3] = {{0, 1, 0xFF00, 0, 0, 0}, {4, 1, 0, 0xFF00, 0, 0}, {0, 5, 0, 0, 0xFF00, 0}};
  GRADIENT_TRIANGLE tri{0, 1, 2};
  ASSERT_TRUE(GradientFill(c.dc, t, 3, &tri, 1, GRADIENT_FILL_TRIANGLE));
  EXPECT_EQ(c.at(0, 1), 0x00FF0000u);
  EXPECT_EQ(c.at(4, 1), 0x0000FF00u);
  EXPECT_EQ(c.at(0, 5 - 1) & 0xFF, 0xBFu);
  EXPECT_EQ(c.at(4, 4), 0x00FFFFFFu);  // outside the triangle
  GRADIENT_TRIANGLE bad{0, 1, 7};
  EXPECT_FALSE(GradientFill(c.dc, t, 3, &bad, 1, GRADIENT_FILL_TRIANGLE));
}
