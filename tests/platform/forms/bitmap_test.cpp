// TBitmap: formats, sizes, scan lines, BMP streams, transparency and alpha.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/forms/graphics.h"

namespace forms {
namespace {

// Colours every indexed default table and the 16-bit formats hold exactly.
constexpr TColor kPalette[] = {clBlack, clWhite, clRed, clLime, clBlue, clYellow, clAqua, clFuchsia};

// A 4 x 3 picture with a different colour in each pixel (at 1 bit: black and white only).
void Paint(TBitmap& b, bool mono = false) {
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) b.Canvas()->SetPixels(x, y, mono ? kPalette[(x + y) % 2] : kPalette[(x + 2 * y) % 8]);
}

void ExpectPicture(TBitmap& b, bool mono = false) {
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(b.Canvas()->Pixels(x, y), mono ? kPalette[(x + y) % 2] : kPalette[(x + 2 * y) % 8]) << x << "," << y;
}

TEST(Bitmap, NewBitmapIsAnEmptyDeviceBitmap) {
  TBitmap b;
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pfDevice);
  EXPECT_EQ(b.HandleType(), TBitmapHandleType::bmDDB);
  EXPECT_EQ(b.Handle(), nullptr);
  b.SetSize(3, 2);
  EXPECT_FALSE(b.Empty());
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pfDevice);
  EXPECT_EQ(b.Canvas()->Pixels(2, 1), clWhite);
}

TEST(Bitmap, PixelFormatConversionsKeepThePicture) {
  const TPixelFormat chain[] = {TPixelFormat::pf32bit,  TPixelFormat::pf24bit, TPixelFormat::pf8bit,
                                TPixelFormat::pf4bit,   TPixelFormat::pf16bit, TPixelFormat::pf15bit,
                                TPixelFormat::pfDevice, TPixelFormat::pf32bit};
  const int bits[] = {32, 24, 8, 4, 16, 16, 32, 32};
  TBitmap b(4, 3);
  Paint(b);
  for (int i = 0; i < 8; ++i) {
    b.SetPixelFormat(chain[i]);
    EXPECT_EQ(b.PixelFormat(), chain[i]);
    EXPECT_EQ(b.HandleType(), chain[i] == TPixelFormat::pfDevice ? TBitmapHandleType::bmDDB : TBitmapHandleType::bmDIB);
    win::BITMAP bm;
    win::GetObjectW(b.Handle(), sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, bits[i]) << i;
    ExpectPicture(b);
  }
  b.SetPixelFormat(TPixelFormat::pf1bit);
  EXPECT_TRUE(b.Monochrome());
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(b.Canvas()->Pixels(1, 0), clWhite);
}

TEST(Bitmap, PaletteOfAnIndexedBitmap) {
  TBitmap b(2, 1);
  Paint(b);  // black, white
  b.SetPixelFormat(TPixelFormat::pf8bit);
  win::PALETTEENTRY e[256];
  ASSERT_EQ(win::GetPaletteEntries(b.Palette(), 0, 256, e), 256u);
  std::uint8_t* row = static_cast<std::uint8_t*>(b.ScanLine(0));
  const int white = row[1];
  EXPECT_EQ(e[white].peRed, 255);
  EXPECT_EQ(e[white].peBlue, 255);
  // A new palette recolours the indexes.
  std::vector<std::uint8_t> buf(sizeof(win::LOGPALETTE) + 256 * sizeof(win::PALETTEENTRY));
  auto* lp = reinterpret_cast<win::LOGPALETTE*>(buf.data());
  lp->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) lp->palPalEntry[i] = {0, 0, static_cast<win::BYTE>(i), 0};
  int changes = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  b.SetPalette(win::CreatePalette(lp));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.Canvas()->Pixels(1, 0), white << 16);
  EXPECT_EQ(static_cast<std::uint8_t*>(b.ScanLine(0))[1], white);
  TBitmap truecolor(1, 1);
  EXPECT_EQ(truecolor.Palette(), nullptr);
}

TEST(Bitmap, MonochromeAndBack) {
  TBitmap b(4, 3);
  Paint(b, true);
  b.SetMonochrome(true);
  EXPECT_TRUE(b.Monochrome());
  EXPECT_EQ(b.HandleType(), TBitmapHandleType::bmDDB);
  ExpectPicture(b, true);
  b.SetHandleType(TBitmapHandleType::bmDIB);
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf1bit);
  b.SetMonochrome(false);
  EXPECT_FALSE(b.Monochrome());
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pfDevice);
  ExpectPicture(b, true);
}

TEST(Bitmap, Conversion24To32GivesAlphaZeroAndKeepsAlphaBetween32BitCopies) {
  TBitmap b(2, 1);
  b.SetPixelFormat(TPixelFormat::pf32bit);
  static_cast<std::uint32_t*>(b.ScanLine(0))[0] = 0x80112233;
  TBitmap copy;
  copy.Assign(&b);
  EXPECT_EQ(static_cast<std::uint32_t*>(copy.ScanLine(0))[0], 0x80112233u);
  b.SetSize(3, 2);  // resizing keeps alpha too
  EXPECT_EQ(static_cast<std::uint32_t*>(b.ScanLine(0))[0], 0x80112233u);
  EXPECT_EQ(static_cast<std::uint32_t*>(b.ScanLine(1))[2], 0x00FFFFFFu);  // new area: white, alpha 0
  b.SetPixelFormat(TPixelFormat::pf24bit);
  b.SetPixelFormat(TPixelFormat::pf32bit);
  EXPECT_EQ(static_cast<std::uint32_t*>(b.ScanLine(0))[0], 0x00112233u);
}

TEST(Bitmap, ResizingKeepsTheTopLeftAndFillsWhite) {
  for (TPixelFormat f : {TPixelFormat::pfDevice, TPixelFormat::pf32bit, TPixelFormat::pf24bit, TPixelFormat::pf8bit}) {
    TBitmap b;
    b.SetPixelFormat(f);
    b.SetSize(4, 3);
    Paint(b);
    b.SetWidth(6);
    b.SetHeight(5);
    EXPECT_EQ(b.PixelFormat(), f);
    ExpectPicture(b);
    EXPECT_EQ(b.Canvas()->Pixels(5, 4), clWhite);
    EXPECT_EQ(b.Canvas()->Pixels(5, 0), clWhite);
    b.SetSize(2, 2);
    EXPECT_EQ(b.Canvas()->Pixels(1, 1), kPalette[3]);
    b.SetSize(0, 2);
    EXPECT_TRUE(b.Empty());
  }
}

// Copies and resized bitmaps are made by copying storage where the formats agree: each must hold its own pixels,
// new area must be white in every depth, and a top-down source must come out the right way up.
TEST(Bitmap, AssignAndResizeGiveIndependentPicturesInEveryDepth) {
  for (TPixelFormat f : {TPixelFormat::pfDevice, TPixelFormat::pf32bit, TPixelFormat::pf24bit, TPixelFormat::pf16bit,
                         TPixelFormat::pf8bit, TPixelFormat::pf1bit}) {
    SCOPED_TRACE(static_cast<int>(f));
    const bool mono = f == TPixelFormat::pf1bit;
    TBitmap b;
    b.SetPixelFormat(f);
    b.SetSize(4, 3);
    Paint(b, mono);
    TBitmap copy;
    copy.Assign(&b);
    EXPECT_EQ(copy.PixelFormat(), f);
    b.Canvas()->SetPixels(0, 0, clWhite);
    b.Canvas()->SetPixels(1, 0, clBlack);
    ExpectPicture(copy, mono);
    copy.SetSize(5, 4);
    ExpectPicture(copy, mono);
    EXPECT_EQ(copy.Canvas()->Pixels(4, 3), clWhite);
    EXPECT_EQ(copy.Canvas()->Pixels(4, 0), clWhite);
    EXPECT_EQ(copy.Canvas()->Pixels(0, 3), clWhite);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clWhite);
  }

  // A top-down DIB handed to a bitmap: its copy keeps the picture rows in order.
  win::BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 2;
  bi.bmiHeader.biHeight = -2;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  TBitmap topDown;
  topDown.SetHandle(win::CreateDIBSection(nullptr, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0));
  ASSERT_NE(bits, nullptr);
  const std::uint32_t rows[4] = {0x01000001, 0x02000002, 0x03000003, 0x04000004};  // top row first
  std::memcpy(bits, rows, sizeof rows);
  TBitmap copy;
  copy.Assign(&topDown);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(static_cast<std::uint32_t*>(copy.ScanLine(y))[x], rows[y * 2 + x]) << x << "," << y;
}

TEST(Bitmap, SizesBeyondThePlatformRaiseAndKeepTheBitmap) {
  TBitmap b(3, 2);
  b.Canvas()->SetPixels(0, 0, clRed);
  EXPECT_THROW(b.SetSize(100000, 100000), EOutOfResources);
  EXPECT_THROW(b.SetWidth(0x7FFFFFFF), rtl::EOutOfMemory);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
}

TEST(Bitmap, ScanLinesOfABottomUpDib) {
  TBitmap b(5, 4);
  b.SetPixelFormat(TPixelFormat::pf24bit);
  auto* row0 = static_cast<std::uint8_t*>(b.ScanLine(0));
  auto* row1 = static_cast<std::uint8_t*>(b.ScanLine(1));
  EXPECT_EQ(row0 - row1, 16);                      // 5 * 3 bytes rounded to 4, rows stored bottom first
  row1[3] = 0x10, row1[4] = 0x20, row1[5] = 0x30;  // B, G, R of pixel (1, 1)
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), 0x102030);
  EXPECT_THROW(b.ScanLine(4), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);

  TBitmap one(3, 1);
  one.SetPixelFormat(TPixelFormat::pf32bit);
  EXPECT_EQ(one.ScanLine(0), one.ScanLine(0));

  TBitmap device(2, 2);  // a device bitmap becomes a DIB for its scan lines
  EXPECT_NE(device.ScanLine(1), nullptr);
  EXPECT_EQ(device.HandleType(), TBitmapHandleType::bmDIB);
  EXPECT_EQ(device.PixelFormat(), TPixelFormat::pf32bit);
}

TEST(Bitmap, BmpStreamRoundTripInEachDepth) {
  for (TPixelFormat f : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf16bit,
                         TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    const bool mono = f == TPixelFormat::pf1bit;
    TBitmap b(4, 3);
    Paint(b, mono);
    b.SetPixelFormat(f);
    rtl::TMemoryStream s;
    s.WriteBuffer("xy", 2);  // the bitmap starts inside a longer stream and is followed by more data
    b.SaveToStream(&s);
    const rtl::Int64 end = s.Position();
    s.WriteBuffer("tail", 4);
    s.SetPosition(2);
    TBitmap r;
    r.LoadFromStream(&s);
    EXPECT_EQ(s.Position(), end);
    EXPECT_EQ(r.PixelFormat(), f);
    EXPECT_EQ(r.Width(), 4);
    ExpectPicture(r, mono);
  }
}

TEST(Bitmap, BadBmpDataRaisesAndLeavesTheBitmap) {
  TBitmap b(2, 2);
  b.Canvas()->SetPixels(0, 0, clRed);
  const char* inputs[] = {"BM", "BMxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "PNG......................"};
  for (const char* in : inputs) {
    rtl::TStringStream s(in);
    EXPECT_THROW(b.LoadFromStream(&s), EInvalidGraphic) << in;
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
  }
  // A header claiming a huge size is not trusted beyond the stream.
  TBitmap ok(2, 1);
  rtl::TMemoryStream good;
  ok.SaveToStream(&good);
  auto* bytes = static_cast<std::uint8_t*>(good.Memory());
  const std::uint32_t huge = 0x7FFFFFFF;
  std::memcpy(bytes + 2, &huge, 4);
  good.SetPosition(0);
  TBitmap r;
  r.LoadFromStream(&good);
  EXPECT_EQ(r.Width(), 2);
  // Nothing to read: empty.
  rtl::TMemoryStream none;
  r.LoadFromStream(&none);
  EXPECT_TRUE(r.Empty());
}

TEST(Bitmap, TransparentColourDefaultsToTheBottomLeftPixel) {
  TBitmap b(3, 3);
  b.Canvas()->SetPixels(0, 2, clFuchsia);
  EXPECT_EQ(b.TransparentMode(), TTransparentMode::tmAuto);
  EXPECT_EQ(b.TransparentColor(), clFuchsia | 0x02000000);
  b.SetTransparentColor(clLime);
  EXPECT_EQ(b.TransparentMode(), TTransparentMode::tmFixed);
  EXPECT_EQ(b.TransparentColor() & 0xFFFFFF, clLime);
  b.SetTransparentMode(TTransparentMode::tmAuto);
  EXPECT_EQ(b.TransparentColor() & 0xFFFFFF, clFuchsia);
  TBitmap mono(2, 2);
  mono.SetMonochrome(true);
  EXPECT_EQ(mono.TransparentColor() & 0xFFFFFF, clWhite);
}

TEST(Bitmap, TransparentDrawLeavesKeyedPixels) {
  TBitmap src(2, 1), dst(2, 1);
  src.Canvas()->SetPixels(0, 0, clRed);
  src.Canvas()->SetPixels(1, 0, clFuchsia);
  src.SetTransparentColor(clFuchsia);
  src.SetTransparent(true);
  dst.Canvas()->Brush()->SetColor(clBlue);
  dst.Canvas()->FillRect(TRect{0, 0, 2, 1});
  dst.Canvas()->Draw(0, 0, &src);
  EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(1, 0), clBlue);
}

TEST(Bitmap, StretchDrawAndAlphaFormats) {
  TBitmap src(1, 1), dst(2, 2);
  src.SetPixelFormat(TPixelFormat::pf32bit);
  dst.SetPixelFormat(TPixelFormat::pf32bit);
  *static_cast<std::uint32_t*>(src.ScanLine(0)) = 0x800000FF;  // blue at half alpha, straight
  dst.Canvas()->StretchDraw(TRect{0, 0, 2, 2}, &src);          // afIgnored: a copy of all four bytes
  EXPECT_EQ(*static_cast<std::uint32_t*>(dst.ScanLine(1)), 0x800000FFu);

  dst.Canvas()->Brush()->SetColor(clWhite);
  dst.Canvas()->FillRect(TRect{0, 0, 2, 2});
  src.SetAlphaFormat(TAlphaFormat::afDefined);
  dst.Canvas()->Draw(0, 0, &src);
  const std::uint32_t p = *static_cast<std::uint32_t*>(dst.ScanLine(0)) & 0xFFFFFF;
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xFF, 1);          // blue stays full
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x7F, 2);  // red halves
  src.SetAlphaFormat(TAlphaFormat::afPremultiplied);         // premultiplies the pixels
  EXPECT_EQ(*static_cast<std::uint32_t*>(src.ScanLine(0)), 0x80000080u);
  src.SetAlphaFormat(TAlphaFormat::afDefined);
  EXPECT_EQ(*static_cast<std::uint32_t*>(src.ScanLine(0)), 0x800000FFu);
}

TEST(Bitmap, HandleLifeCycle) {
  TBitmap b(3, 2);
  b.Canvas()->SetPixels(1, 1, clRed);
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, b.Handle());  // the canvas has let it go
  EXPECT_NE(old, nullptr);
  EXPECT_EQ(win::GetPixel(dc, 1, 1), 0x0000FFu);
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  win::HBITMAP h = b.ReleaseHandle();
  EXPECT_TRUE(b.Empty());
  ASSERT_NE(h, nullptr);
  TBitmap other;
  int changes = 0;
  other.OnChange = [&](TObject*) { ++changes; };
  other.SetHandle(h);  // takes ownership
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(other.Width(), 3);
  EXPECT_EQ(other.PixelFormat(), TPixelFormat::pfDevice);
  EXPECT_EQ(other.Canvas()->Pixels(1, 1), clRed);

  other.Dormant();
  EXPECT_FALSE(other.HandleAllocated());
  EXPECT_FALSE(other.Empty());
  EXPECT_EQ(other.Width(), 3);
  EXPECT_EQ(other.Canvas()->Pixels(1, 1), clRed);  // made again from the kept picture
  EXPECT_EQ(other.PixelFormat(), TPixelFormat::pfDevice);
  other.FreeImage();
  EXPECT_EQ(other.Canvas()->Pixels(1, 1), clRed);
}

// OnChange fires once per real change of the picture or its settings.
TEST(Bitmap, OnChangeCounts) {
  struct Case {
    const char* what;
    void (*act)(TBitmap&);
    int changes;
  } cases[] = {
      {"size", [](TBitmap& b) { b.SetSize(5, 5); }, 1},
      {"same size", [](TBitmap& b) { b.SetSize(4, 4); }, 0},
      {"width and height",
       [](TBitmap& b) {
         b.SetWidth(1);
         b.SetHeight(1);
       },
       2},
      {"pixel format", [](TBitmap& b) { b.SetPixelFormat(TPixelFormat::pf24bit); }, 1},
      {"same pixel format", [](TBitmap& b) { b.SetPixelFormat(TPixelFormat::pfDevice); }, 0},
      {"canvas drawing",
       [](TBitmap& b) {
         b.Canvas()->FillRect(TRect{0, 0, 2, 2});
         b.Canvas()->SetPixels(0, 0, clRed);
       },
       2},
      {"canvas measuring",
       [](TBitmap& b) {
         b.Canvas()->TextWidth(u"abc");
         b.Canvas()->Pixels(0, 0);
       },
       0},
      {"transparent",
       [](TBitmap& b) {
         b.SetTransparent(true);
         b.SetTransparent(true);
       },
       1},
      {"transparent colour", [](TBitmap& b) { b.SetTransparentColor(clRed); }, 1},
      {"assign",
       [](TBitmap& b) {
         TBitmap o(2, 2);
         b.Assign(&o);
       },
       1},
      {"handle type", [](TBitmap& b) { b.SetHandleType(TBitmapHandleType::bmDIB); }, 1},
      {"dormant",
       [](TBitmap& b) {
         b.Dormant();
         b.Canvas()->Pixels(0, 0);
       },
       0},
  };
  for (const Case& c : cases) {
    TBitmap b(4, 4);
    b.SetModified(false);
    int n = 0;
    b.OnChange = [&](TObject* s) {
      ++n;
      EXPECT_EQ(s, &b);
    };
    c.act(b);
    EXPECT_EQ(n, c.changes) << c.what;
    EXPECT_EQ(b.Modified(), c.changes > 0) << c.what;
  }
}

}  // namespace
}  // namespace forms
