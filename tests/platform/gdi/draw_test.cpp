// Drawing calls: the alpha-0 rule, shapes with pens and brushes, lines, brushes, and drawing on DIBs of every depth.
#include <gtest/gtest.h>

#include <functional>

#include "platform/gdi/gdi.h"
#include "support/gdi_fixture.h"

using namespace win;
using gdi_test::Canvas32;

TEST(Draw, EveryGdiWriteStoresAlphaZero) {
  struct Op {
    const char* name;
    std::function<void(HDC)> draw;
    int x, y;
    std::uint32_t expected;
  };
  const RECT r{1, 1, 5, 5};
  const Op ops[] = {
      {"FillRect", [&](HDC dc) { FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE)); }, 2, 2, 0x00D4D0C8},
      {"FillRect sys+1", [&](HDC dc) { FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)); }, 2, 2,
       0x00FFFFFF},
      {"PatBlt", [](HDC dc) { PatBlt(dc, 0, 0, 3, 3, PATCOPY); }, 1, 1, 0x00FF0000},
      {"Rectangle", [](HDC dc) { Rectangle(dc, 0, 0, 6, 6); }, 0, 3, 0x000000FF},
      {"RoundRect", [](HDC dc) { RoundRect(dc, 0, 0, 6, 6, 2, 2); }, 3, 3, 0x00FF0000},
      {"Ellipse", [](HDC dc) { Ellipse(dc, 0, 0, 6, 6); }, 3, 3, 0x00FF0000},
      {"Polygon",
       [](HDC dc) {
         const POINT p[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}};
         Polygon(dc, p, 4);
       },
       3, 3, 0x00FF0000},
      {"LineTo",
       [](HDC dc) {
         MoveToEx(dc, 0, 2, nullptr);
         LineTo(dc, 6, 2);
       },
       4, 2, 0x000000FF},
      {"SetPixel", [](HDC dc) { SetPixel(dc, 2, 2, RGB(1, 2, 3)); }, 2, 2, 0x00010203},
      {"InvertRect", [&](HDC dc) { InvertRect(dc, &r); }, 2, 2, 0x00EDCBA9},
  };
  Canvas32 c(6, 6);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  SelectObject(c.dc, red);
  SelectObject(c.dc, blue);
  for (const Op& op : ops) {
    c.fill(0xFF123456);
    op.draw(c.dc);
    EXPECT_EQ(c.at(op.x, op.y), op.expected) << op.name;
  }
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(red);
  DeleteObject(blue);
}

TEST(Draw, RectangleEdgesDependOnThePen) {
  Canvas32 c(5, 5);
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  Rectangle(c.dc, 0, 0, 4, 4);  // without a pen: right and bottom edges stay out
  EXPECT_EQ(c.at(2, 2), 0u);
  EXPECT_EQ(c.at(3, 1), 0x00FFFFFFu);
  EXPECT_EQ(c.at(1, 3), 0x00FFFFFFu);
  c.fill(0x00FFFFFF);
  HPEN thick = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  SelectObject(c.dc, thick);
  SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  Rectangle(c.dc, 0, 0, 5, 5);
  EXPECT_EQ(c.at(1, 1), 0x00FF0000u);
  EXPECT_EQ(c.at(4, 4), 0x00FF0000u);
  EXPECT_EQ(c.at(2, 2), 0x00FFFFFFu);  // null brush leaves the inside
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(thick);
}

TEST(Draw, LinesLeaveOutTheirEndPointAndFollowRop2) {
  Canvas32 c(4, 4);
  MoveToEx(c.dc, 0, 0, nullptr);
  LineTo(c.dc, 3, 3);
  EXPECT_EQ(c.at(0, 0), 0u);
  EXPECT_EQ(c.at(2, 2), 0u);
  EXPECT_EQ(c.at(3, 3), 0x00FFFFFFu);
  POINT cur;
  GetCurrentPositionEx(c.dc, &cur);
  EXPECT_EQ(cur, (POINT{3, 3}));
  SetROP2(c.dc, R2_NOT);
  MoveToEx(c.dc, 0, 1, nullptr);
  LineTo(c.dc, 2, 1);
  EXPECT_EQ(c.at(0, 1), 0u);  // white inverted
  SetROP2(c.dc, R2_NOP);
  LineTo(c.dc, 3, 1);
  EXPECT_EQ(c.at(2, 1), 0x00FFFFFFu);
  // A line reaching far beyond the picture is drawn where it is visible.
  SetROP2(c.dc, R2_COPYPEN);
  MoveToEx(c.dc, -1000000000, 3, nullptr);
  LineTo(c.dc, 1000000000, 3);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(c.at(x, 3), 0u) << x;
}

TEST(Draw, HatchBrushHonoursTheBackgroundMode) {
  Canvas32 c(8, 8);
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(255, 0, 0));
  const RECT r{0, 0, 8, 8};
  c.fill(0x00000000);
  SetBkMode(c.dc, TRANSPARENT);
  FillRect(c.dc, &r, hatch);
  EXPECT_EQ(c.at(3, 4), 0x00FF0000u);
  EXPECT_EQ(c.at(3, 3), 0u);
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(0, 255, 0));
  FillRect(c.dc, &r, hatch);
  EXPECT_EQ(c.at(3, 3), 0x0000FF00u);
  DeleteObject(hatch);
}

TEST(Draw, PatternBrushesFollowTheBrushOriginAndMonochromeColours) {
  const std::uint8_t rows[4] = {0x80, 0, 0x00, 0};  // 2 x 2 monochrome: only the top-left bit set
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
  HBRUSH monoBrush = CreatePatternBrush(mono);
  Canvas32 c(4, 2);
  SetTextColor(c.dc, RGB(255, 0, 0));  // 0 bits
  SetBkColor(c.dc, RGB(0, 0, 255));    // 1 bits
  const RECT r{0, 0, 4, 2};
  FillRect(c.dc, &r, monoBrush);
  EXPECT_EQ(c.at(0, 0), 0x000000FFu);
  EXPECT_EQ(c.at(1, 0), 0x00FF0000u);
  EXPECT_EQ(c.at(2, 0), 0x000000FFu);  // the pattern repeats
  SetBrushOrgEx(c.dc, 1, 0, nullptr);
  FillRect(c.dc, &r, monoBrush);
  EXPECT_EQ(c.at(1, 0), 0x000000FFu);
  DeleteObject(monoBrush);  // the brush keeps its own copy of the pattern
  DeleteObject(mono);

  Canvas32 pat(2, 1);
  pat.at(0, 0) = 0x00112233, pat.at(1, 0) = 0x00445566;
  SelectObject(pat.dc, pat.old);  // deselect so the brush reads it like any bitmap
  HBRUSH colour = CreatePatternBrush(pat.bmp);
  SelectObject(pat.dc, pat.bmp);
  SetBrushOrgEx(c.dc, 0, 0, nullptr);
  FillRect(c.dc, &r, colour);
  EXPECT_EQ(c.at(2, 1), 0x00112233u);
  EXPECT_EQ(c.at(3, 1), 0x00445566u);
  DeleteObject(colour);
}

TEST(Draw, DottedPenGapsShowTheBackgroundOnlyWhenOpaque) {
  Canvas32 c(12, 1);
  HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  SelectObject(c.dc, dot);
  SetBkColor(c.dc, RGB(0, 255, 0));
  MoveToEx(c.dc, 0, 0, nullptr);
  LineTo(c.dc, 12, 0);
  EXPECT_EQ(c.at(0, 0), 0u);
  EXPECT_EQ(c.at(4, 0), 0x0000FF00u);
  c.fill(0x00FFFFFF);
  SetBkMode(c.dc, TRANSPARENT);
  MoveToEx(c.dc, 0, 0, nullptr);
  LineTo(c.dc, 12, 0);
  EXPECT_EQ(c.at(4, 0), 0x00FFFFFFu);
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(dot);
}

TEST(Draw, RegionsPaintInLogicalCoordinates) {
  Canvas32 c(6, 6);
  HRGN r = CreateRectRgn(0, 0, 4, 4);
  SetViewportOrgEx(c.dc, 1, 1, nullptr);
  FrameRgn(c.dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1);
  EXPECT_EQ(c.at(1, 1), 0u);
  EXPECT_EQ(c.at(4, 2), 0u);
  EXPECT_EQ(c.at(2, 2), 0x00FFFFFFu);  // inside the frame
  EXPECT_EQ(c.at(0, 0), 0x00FFFFFFu);
  SelectObject(c.dc, GetStockObject(GRAY_BRUSH));
  PaintRgn(c.dc, r);
  EXPECT_EQ(c.at(2, 2), 0x00808080u);
  DeleteObject(r);
}

TEST(Draw, FocusRectangleDrawnTwiceRestoresTheColours) {
  Canvas32 c(6, 4);
  c.fill(0x00336699);
  const RECT r{0, 0, 6, 4};
  DrawFocusRect(c.dc, &r);
  EXPECT_EQ(c.at(0, 0), 0x00CC9966u);
  EXPECT_EQ(c.at(1, 0), 0x00336699u);
  EXPECT_EQ(c.at(2, 2), 0x00336699u);  // inside untouched
  DrawFocusRect(c.dc, &r);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(c.at(x, y), 0x00336699u);
}

TEST(Draw, PixelsOutsideTheClipAreInvalid) {
  Canvas32 c(2, 2);
  IntersectClipRect(c.dc, 0, 0, 1, 1);
  EXPECT_EQ(SetPixel(c.dc, 1, 1, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), CLR_INVALID);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 255, 255));
}

TEST(Dib, IndexedDepthsDrawThroughTheirColourTable) {
  const RGBQUAD table[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}};
  for (int bpp : {1, 4, 8}) {
    void* bits = nullptr;
    HBITMAP b = gdi_test::MakeDib(9, 2, bpp, false, &bits, table, bpp == 1 ? 2 : 4);
    ASSERT_NE(b, nullptr) << bpp;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    SetPixel(dc, 8, 0, RGB(240, 10, 10));  // nearest table entry: red, index 1
    EXPECT_EQ(GetPixel(dc, 8, 0), RGB(255, 0, 0)) << bpp;
    EXPECT_EQ(GetNearestColor(dc, RGB(20, 200, 30)), bpp == 1 ? RGB(0, 0, 0) : RGB(0, 255, 0)) << bpp;
    EXPECT_EQ(GetPixel(dc, 7, 0), RGB(0, 0, 0)) << bpp;
    const RECT lower{0, 1, 9, 2};  // converts and writes back only the row it covers
    FillRect(dc, &lower, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetPixel(dc, 3, 1), bpp == 1 ? RGB(255, 0, 0) : RGB(255, 255, 255)) << bpp;
    EXPECT_EQ(GetPixel(dc, 8, 0), RGB(255, 0, 0)) << bpp;
    EXPECT_EQ(GetNearestColor(dc, RGB(20, 200, 30)), bpp == 1 ? RGB(0, 0, 0) : RGB(0, 255, 0)) << bpp;
    // Bottom-up storage: the top row is the last one stored; pixel 8 sits in the high bits of its byte.
    const std::size_t stride = ((9 * bpp + 31) / 32) * 4;
    const auto* row = static_cast<std::uint8_t*>(bits) + stride;
    const int perByte = 8 / bpp;
    EXPECT_EQ((row[8 / perByte] >> (8 - bpp * (8 % perByte + 1))) & ((1 << bpp) - 1), 1) << bpp;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(b);
  }
}

TEST(Dib, DeepFormatsAndDibBits) {
  void* bits = nullptr;
  HBITMAP b16 = gdi_test::MakeDib(2, 1, 16, true, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b16);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  EXPECT_EQ(*static_cast<WORD*>(bits), 0x7C00);  // 5-5-5
  SelectObject(dc, old);

  // GetDIBits: 32-bit colour of a 16-bit bitmap, and an 8-bit view of a monochrome mask.
  std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader = BITMAPINFOHEADER{};
  bmi->bmiHeader.biWidth = 2, bmi->bmiHeader.biHeight = -1, bmi->bmiHeader.biBitCount = 32;
  std::uint32_t px[2] = {};
  EXPECT_EQ(GetDIBits(dc, b16, 0, 1, px, bmi, DIB_RGB_COLORS), 1);
  EXPECT_EQ(px[0], 0x00FF0000u);
  EXPECT_EQ(px[1], 0x00FFFFFFu);

  const std::uint8_t maskRows[4] = {0x80, 0, 0x40, 0};
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskRows);
  bmi->bmiHeader = BITMAPINFOHEADER{};
  bmi->bmiHeader.biWidth = 2, bmi->bmiHeader.biHeight = 2, bmi->bmiHeader.biBitCount = 8;
  std::uint8_t idx[8] = {};
  EXPECT_EQ(GetDIBits(dc, mask, 0, 2, idx, bmi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(bmi->bmiColors[1].rgbRed, 255);
  // Bottom-up: first stored row is the picture's bottom row.
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 1);
  EXPECT_EQ(idx[4], 1);
  EXPECT_EQ(idx[5], 0);

  // SetDIBits writes scan lines counted from the bottom of a bottom-up source.
  Canvas32 c(2, 3);
  bmi->bmiHeader = BITMAPINFOHEADER{};
  bmi->bmiHeader.biWidth = 2, bmi->bmiHeader.biHeight = 1, bmi->bmiHeader.biBitCount = 32;
  const std::uint32_t line[2] = {0x11223344, 0x55667788};
  SelectObject(c.dc, old);
  EXPECT_EQ(SetDIBits(dc, c.bmp, 0, 1, line, bmi, DIB_RGB_COLORS), 1);
  SelectObject(c.dc, c.bmp);
  EXPECT_EQ(c.at(0, 2), 0x11223344u);
  EXPECT_EQ(c.at(1, 2), 0x55667788u);

  // Refused: absurd sizes and depths.
  bmi->bmiHeader.biWidth = 1 << 20, bmi->bmiHeader.biHeight = 1 << 20;
  EXPECT_EQ(CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  bmi->bmiHeader.biWidth = 4, bmi->bmiHeader.biHeight = 4, bmi->bmiHeader.biBitCount = 7;
  EXPECT_EQ(CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  DeleteDC(dc);
  DeleteObject(b16);
  DeleteObject(mask);
}

namespace {
DWORD RedSysColor(int index) { return index == COLOR_WINDOW ? 0x0000FF : RealGetSysColor(index); }
HBRUSH NoSysBrush(int) { return nullptr; }
HPEN GreenPen(int style, int width, COLORREF) { return RealCreatePen(style, width, 0x00FF00); }
}  // namespace

TEST(Draw, SystemColourRoutinesCanBeRedirectedAndRestored) {
  const DWORD window = GetSysColor(COLOR_WINDOW), face = GetSysColor(COLOR_BTNFACE);
  HBRUSH faceBrush = GetSysColorBrush(COLOR_BTNFACE);
  EXPECT_EQ(SetGetSysColorRedirect(RedSysColor), nullptr);
  SetGetSysColorBrushRedirect(NoSysBrush);
  SetCreatePenRedirect(GreenPen);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), DWORD(0x0000FF));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), face);
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), nullptr);
  EXPECT_EQ(RealGetSysColorBrush(COLOR_BTNFACE), faceBrush);
  HPEN pen = CreatePen(PS_SOLID, 1, 0x0000FF);
  LOGPEN lp{};
  ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnColor, COLORREF(0x00FF00));
  DeleteObject(pen);
  // Restoring hands back the replacement that was set.
  EXPECT_EQ(SetGetSysColorRedirect(nullptr), &RedSysColor);
  EXPECT_EQ(SetGetSysColorBrushRedirect(nullptr), &NoSysBrush);
  EXPECT_EQ(SetCreatePenRedirect(nullptr), &GreenPen);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), window);
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), faceBrush);
  pen = CreatePen(PS_SOLID, 1, 0x0000FF);
  ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnColor, COLORREF(0x0000FF));
  DeleteObject(pen);
}
