#include "skin/paint/acPNG.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/graphics.h"
#include "tests/skin/paint/support/png_writer.h"

namespace skin {
namespace {

using forms::TPixelFormat;

struct Stream {
  rtl::TMemoryStream s;
  explicit Stream(const std::string& bytes) {
    s.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    s.SetPosition(0);
  }
};

std::unique_ptr<TPNGGraphic> Decode(const std::string& bytes) {
  Stream in(bytes);
  auto png = std::make_unique<TPNGGraphic>();
  png->LoadFromStream(&in.s);
  return png;
}

std::unique_ptr<forms::TBitmap> Decode32(const std::string& bytes, bool transparent = false) {
  Stream in(bytes);
  auto bmp = std::make_unique<forms::TBitmap>();
  bmp->SetTransparent(transparent);
  LoadBitmapFromPngStream(bmp.get(), &in.s);
  return bmp;
}

std::uint32_t Pixel(forms::TBitmap* bmp, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, static_cast<std::uint8_t*>(bmp->ScanLine(y)) + x * 4, 4);
  return v;
}

std::uint32_t Bgra(unsigned r, unsigned g, unsigned b, unsigned a = 255) { return a << 24 | r << 16 | g << 8 | b; }

unsigned To8(unsigned v16) { return v16 * 255u / 65535u; }

// Grey levels as the decoded bitmap shows them: 2-bit samples widen to 4 bits, 16-bit ones narrow to 8.
unsigned GreyLevel(unsigned v, int depth) {
  switch (depth) {
    case 1: return v * 255;
    case 2: return v * 85;
    case 4: return v * 17;
    case 16: return To8(v);
    default: return v;
  }
}

// A palette whose red, green and blue differ for every entry.
std::string Palette(int entries) {
  std::string d;
  for (int i = 0; i < entries; ++i) {
    d += static_cast<char>((i * 37 + 5) & 0xFF), d += static_cast<char>((i * 11 + 100) & 0xFF);
    d += static_cast<char>((255 - i * 3) & 0xFF);
  }
  return d;
}
std::uint32_t PaletteColour(unsigned i) {
  return Bgra((i * 37 + 5) & 0xFF, (i * 11 + 100) & 0xFF, (255 - i * 3) & 0xFF);
}

// A tRNS table of indexed images whose alpha differs for every entry.
std::string AlphaTable(int entries) {
  std::string d;
  for (int i = 0; i < entries; ++i) d += static_cast<char>((i * 53 + 7) & 0xFF);
  return d;
}

// The 32-bit pixel of (x, y); `indexedAlpha` tells that the image carries AlphaTable. A tRNS colour of grey or colour
// images keys nothing out of a bitmap that is not transparent.
std::uint32_t Expected(testpng::Image& im, int x, int y, bool indexedAlpha = false) {
  const int d = im.depth;
  auto s = [&](int c) { return im.At(x, y, c); };
  auto c8 = [&](int c) { return d == 16 ? To8(s(c)) : s(c); };
  switch (im.colorType) {
    case 0: return Bgra(GreyLevel(s(0), d), GreyLevel(s(0), d), GreyLevel(s(0), d));
    case 2: return Bgra(c8(0), c8(1), c8(2));
    case 3:
      return indexedAlpha ? (PaletteColour(s(0)) & 0xFFFFFF) | ((s(0) * 53 + 7) & 0xFFu) << 24 : PaletteColour(s(0));
    case 4: return Bgra(c8(0), c8(0), c8(0));  // the alpha of grey + alpha images is not kept
    default: return Bgra(c8(0), c8(1), c8(2), c8(3));
  }
}

struct DecodeCase {
  int colorType, depth;
  TPixelFormat format;  // of the decoded PNG bitmap
};

class PngDecoding : public ::testing::TestWithParam<DecodeCase> {};

// Every pixel, through the loader a skin's pictures take too: given a routine for the finished rows, the loader
// hands it the rows it writes in their final form, or says it did not and the caller runs it over the picture. Either
// way each pixel must go through it once, after its alpha is set.
TEST_P(PngDecoding, EveryPixelMatchesTheSamplesForEveryFilterAndInterlacing) {
  const DecodeCase c = GetParam();
  const struct { int w, h, idatChunks; } sizes[] = {{13, 11, 1}, {1, 1, 1}, {3, 2, 2}, {17, 9, 6}};
  constexpr std::uint32_t kMark = 0x5A3C965Au;
  for (bool trns : {false, true}) {
    // tRNS belongs to grey, colour and indexed images only.
    if (trns && (c.colorType == 4 || c.colorType == 6)) continue;
    for (bool interlaced : {false, true})
      for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << (interlaced ? " Adam7" : "")
                                        << (trns ? " tRNS" : ""));
        auto im = testpng::Pattern(size.w, size.h, c.colorType, c.depth, interlaced);
        im.idatChunks = size.idatChunks;
        if (c.colorType == 3) im.before.push_back({"PLTE", Palette(1 << c.depth)});
        if (trns) {
          const int bytes = c.colorType == 0 ? 2 : 6;
          im.before.push_back(
              {"tRNS", c.colorType == 3 ? AlphaTable(1 << c.depth) : testpng::BigEndian(im.At(0, 0, 0), bytes)});
        }
        const std::string file = testpng::Encode(im);
        auto png = Decode(file);
        EXPECT_EQ(png->PixelFormat(), c.format);
        EXPECT_EQ(png->Width(), size.w);
        EXPECT_EQ(png->Height(), size.h);
        auto bmp = Decode32(file);
        ASSERT_EQ(bmp->PixelFormat(), TPixelFormat::pf32bit);
        Stream in(file);
        forms::TBitmap marked;
        const TPixelRowFn mark = [](std::uint32_t* row, int width) {
          for (int x = 0; x < width; ++x) row[x] ^= kMark;
        };
        if (!LoadBitmapFromPngStream(&marked, &in.s, mark))
          for (int y = 0; y < marked.Height(); ++y)
            mark(static_cast<std::uint32_t*>(marked.ScanLine(y)), marked.Width());
        int wrong = 0;
        for (int y = 0; y < size.h; ++y)
          for (int x = 0; x < size.w; ++x) {
            const std::uint32_t expected = Expected(im, x, y, trns && c.colorType == 3);
            if (Pixel(bmp.get(), x, y) != expected && ++wrong < 4)
              ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " is " << Pixel(bmp.get(), x, y) << " expected "
                            << expected;
            if (Pixel(&marked, x, y) != (expected ^ kMark) && ++wrong < 4)
              ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " finished is " << Pixel(&marked, x, y)
                            << " expected " << (expected ^ kMark);
          }
        EXPECT_EQ(wrong, 0);
      }
  }
}

INSTANTIATE_TEST_SUITE_P(
    ColourTypesAndDepths, PngDecoding,
    ::testing::Values(DecodeCase{0, 1, TPixelFormat::pf1bit}, DecodeCase{0, 2, TPixelFormat::pf4bit},
                      DecodeCase{0, 4, TPixelFormat::pf4bit}, DecodeCase{0, 8, TPixelFormat::pf8bit},
                      DecodeCase{0, 16, TPixelFormat::pf8bit}, DecodeCase{2, 8, TPixelFormat::pf24bit},
                      DecodeCase{2, 16, TPixelFormat::pf24bit}, DecodeCase{3, 1, TPixelFormat::pf1bit},
                      DecodeCase{3, 2, TPixelFormat::pf4bit}, DecodeCase{3, 4, TPixelFormat::pf4bit},
                      DecodeCase{3, 8, TPixelFormat::pf8bit}, DecodeCase{4, 8, TPixelFormat::pf8bit},
                      DecodeCase{4, 16, TPixelFormat::pf8bit}, DecodeCase{6, 8, TPixelFormat::pf32bit},
                      DecodeCase{6, 16, TPixelFormat::pf32bit}));

// Paeth prediction goes to the left sample on a tie, then to the one above. Row 4 is the writer's Paeth row; its
// samples are chosen so that at x = 1 the sample above ties with the one above-left (left 11, above 8, above-left
// 10: the above) and at x = 2 the left ties with the above-left (6, 9, 8: the left), in every byte of pixels of 3, 4
// and 8 bytes.
TEST(PngReader, PaethTiesGoToTheLeftThenToTheAbove) {
  for (const auto& [colorType, depth] : {std::pair{2, 8}, std::pair{6, 8}, std::pair{6, 16}}) {
    SCOPED_TRACE(testing::Message() << "colour type " << colorType << " depth " << depth);
    auto im = testpng::Pattern(3, 5, colorType, depth, false);
    const unsigned scale = depth == 16 ? 257 : 1;  // both bytes of a 16-bit sample alike
    for (int c = 0; c < im.Channels(); ++c) {
      im.At(0, 3, c) = 10 * scale, im.At(1, 3, c) = 8 * scale, im.At(2, 3, c) = 9 * scale;
      im.At(0, 4, c) = 11 * scale, im.At(1, 4, c) = 6 * scale;
    }
    auto bmp = Decode32(testpng::Encode(im));
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(bmp.get(), x, 4), Expected(im, x, 4)) << x;
  }
}

TEST(PngReader, ChunkNamesAreReadInAnyLetterCase) {
  auto im = testpng::Pattern(6, 5, 3, 8, true);
  im.before.push_back({"plte", Palette(256)});
  im.idatName = "idat";
  im.idatChunks = 3;
  auto bmp = Decode32(testpng::Encode(im));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(bmp.get(), x, y), Expected(im, x, y));
}

TEST(PngReader, IndexedTransparencyTableGivesEachPixelItsEntrysAlpha) {
  struct Case {
    int depth;
    std::string trns;
  };
  std::string longTable(300, '\0');
  for (int i = 0; i < 300; ++i) longTable[i] = static_cast<char>(i < 256 ? 255 - i : 9);
  const Case cases[] = {
      {8, std::string("\x00\x80\x07", 3)},  // entries 3..255 stay opaque
      {8, longTable},                       // only the first 256 entries count
      {2, std::string("\x10\x20\x30\x40", 4)},
      {4, std::string("\x00", 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", tRNS of " << c.trns.size());
    auto im = testpng::Pattern(16, 16, 3, c.depth, false);
    im.before = {{"PLTE", Palette(1 << c.depth)}, {"tRNS", c.trns}};
    auto png = Decode(testpng::Encode(im));
    ASSERT_EQ(png->Transparency().size(), 256u);
    auto bmp = Decode32(testpng::Encode(im));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const unsigned index = im.At(x, y, 0);
        const unsigned alpha = index < c.trns.size() ? static_cast<std::uint8_t>(c.trns[index]) : 255u;
        ASSERT_EQ(Pixel(bmp.get(), x, y), (PaletteColour(index) & 0xFFFFFF) | alpha << 24) << x << "," << y;
      }
  }
}

TEST(PngReader, TransparencyAndBackgroundChunksOfGreyAndColourImages) {
  struct Case {
    int colorType, depth;
    std::string trns, bkgd;
    forms::TColor transparent, background;  // clNone: none
  };
  const Case cases[] = {
      {0, 16, std::string("\x80\x00", 2), std::string("\xFF\xFF", 2), 0x7F7F7F, 0xFFFFFF},
      {0, 2, std::string("\x00\x02", 2), std::string("\x00\x03", 2), 0x0A0A0A, 0x0F0F0F},
      {0, 8, std::string("\x00\x40", 2), std::string("\x00\x41", 2), 0x404040, 0x414141},
      {2, 8, std::string("\x00\x10\x00\x20\x00\x30", 6), std::string("\x01\x01\x02\x02\x03\x03", 6), 0x302010,
       0x030201},
      {2, 16, std::string("\xFF\xFF\x00\x00\x80\x00", 6), std::string("\x00\x00\xFF\xFF\x00\x00", 6), 0x7F00FF,
       0x00FF00},
      {6, 8, std::string("\x00\x10\x00\x20\x00\x30", 6), std::string("\x00\x05\x00\x06\x00\x07", 6), forms::clNone,
       0x070605},
      {0, 8, std::string("\x00", 1), "", forms::clNone, forms::clWhite},  // too short: ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "colour type " << c.colorType << " depth " << c.depth);
    auto im = testpng::Pattern(4, 3, c.colorType, c.depth, false);
    im.before = {{"tRNS", c.trns}};
    if (!c.bkgd.empty()) im.before.push_back({"bKGD", c.bkgd});
    auto png = Decode(testpng::Encode(im));
    EXPECT_EQ(png->BackgroundColor(), c.background);
    EXPECT_EQ(png->Transparent(), c.transparent != forms::clNone);
    if (c.transparent != forms::clNone) {
      EXPECT_EQ(png->TransparentColor() & 0xFFFFFF, c.transparent);
    }
  }
}

TEST(PngReader, IndexedBackgroundIsLookedUpInThePalette) {
  auto im = testpng::Pattern(4, 4, 3, 8, false);
  im.before = {{"PLTE", Palette(8)}, {"bKGD", std::string("\x05", 1)}};
  auto png = Decode(testpng::Encode(im));
  const std::uint32_t c = PaletteColour(5);
  EXPECT_EQ(png->BackgroundColor(), static_cast<forms::TColor>((c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16));
}

// The stream form decodes colour straight into 32 bits and hands the decoded image to the bitmap instead of
// copying it: the bitmap must come out as a copy of the decoded image turned into 32 bits does.
TEST(PngReader, StreamLoadGivesWhatACopyOfTheDecodedImageGives) {
  struct Case {
    int colorType, depth;
    std::string trns;
    bool interlaced;
  };
  const Case cases[] = {
      {2, 8, "", false},
      {2, 16, "", true},
      {2, 8, std::string("\x00\x10\x00\x20\x00\x30", 6), false},
      {0, 8, std::string("\x00\x40", 2), true},
      {0, 1, "", false},
      {0, 2, "", false},
      {0, 16, std::string("\x12\x34", 2), false},
      {3, 4, std::string("\x01\x80", 2), false},
      {3, 2, std::string("\x40\x00\xC0", 3), true},
      {3, 8, "", false},
      {4, 8, "", false},
      {4, 16, "", true},
      {6, 8, "", true},
  };
  for (const auto& c : cases)
    for (bool transparent : {false, true}) {
      SCOPED_TRACE(testing::Message() << "colour type " << c.colorType << " depth " << c.depth << " tRNS "
                                      << c.trns.size() << (transparent ? " transparent" : ""));
      auto im = testpng::Pattern(7, 5, c.colorType, c.depth, c.interlaced);
      if (c.colorType == 3) im.before.push_back({"PLTE", Palette(1 << c.depth)});
      if (!c.trns.empty()) im.before.push_back({"tRNS", c.trns});
      const std::string file = testpng::Encode(im);
      auto png = Decode(file);
      forms::TBitmap copy;
      copy.Assign(png.get());
      copy.SetTransparent(transparent);
      copy.SetIgnorePalette(png->IgnorePalette());
      PngToBitmap32(&copy, png.get());
      auto bmp = Decode32(file, transparent);
      ASSERT_EQ(bmp->PixelFormat(), TPixelFormat::pf32bit);
      ASSERT_EQ(bmp->Width(), copy.Width());
      ASSERT_EQ(bmp->Height(), copy.Height());
      EXPECT_EQ(bmp->Transparent(), transparent);
      EXPECT_EQ(bmp->TransparentMode(), copy.TransparentMode());
      EXPECT_EQ(bmp->TransparentColor(), copy.TransparentColor());
      EXPECT_EQ(bmp->IgnorePalette(), copy.IgnorePalette());
      EXPECT_EQ(bmp->AlphaFormat(), copy.AlphaFormat());
      for (int y = 0; y < copy.Height(); ++y)
        for (int x = 0; x < copy.Width(); ++x) ASSERT_EQ(Pixel(bmp.get(), x, y), Pixel(&copy, x, y)) << x << "," << y;
    }
}

TEST(PngReader, TransparentBitmapKeysOutTheBottomLeftColour) {
  auto im = testpng::Pattern(5, 4, 2, 8, false);
  for (int c = 0; c < 3; ++c) im.At(0, 3, c) = 7, im.At(2, 1, c) = 7;
  auto bmp = Decode32(testpng::Encode(im), /*transparent=*/true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool key = (x == 0 && y == 3) || (x == 2 && y == 1);
      EXPECT_EQ(Pixel(bmp.get(), x, y) >> 24, key ? 0u : 255u) << x << "," << y;
    }
}

TEST(PngReader, GammaTurnsGreyImagesIntoBlackMasksAndLeavesColourOpaque) {
  auto grey = testpng::Pattern(8, 2, 0, 8, false);
  grey.before = {{"gAMA", testpng::BigEndian(45455)}};  // 1 / 2.2: the table is the identity
  Stream in(testpng::Encode(grey));
  forms::TBitmap bmp;
  LoadBitmapFromPngStream(&bmp, &in.s);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(&bmp, x, 1), (255u - grey.At(x, 1, 0)) << 24) << x;

  auto rgb = testpng::Pattern(8, 2, 2, 8, false);
  rgb.before = {{"gAMA", testpng::BigEndian(100000)}};
  auto png = Decode(testpng::Encode(rgb));
  EXPECT_TRUE(png->ImageProperties().Options.Contains(TImageOption::ioUseGamma));
  auto bmp2 = Decode32(testpng::Encode(rgb));
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(bmp2.get(), x, 0) >> 24, 255u);
  // Colour samples went through the gamma table (main gamma 1, display 2.2).
  const auto& table = png->ColorManager()->GammaTable();
  EXPECT_EQ(Pixel(bmp2.get(), 3, 0) & 0xFF, table[rgb.At(3, 0, 2)]);
}

// ---- Damaged and hostile files ----------------------------------------------------------------------------------

std::string ValidRgba() { return testpng::Encode(testpng::Pattern(7, 5, 6, 8, false)); }
constexpr std::size_t kAfterIhdr = 8 + 25;  // signature and IHDR chunk

std::string WithChunkAfterIhdr(const std::string& png, const std::string& chunk) {
  return png.substr(0, kAfterIhdr) + chunk + png.substr(kAfterIhdr);
}

std::string Rows(int count, int rowBytes) {  // a complete zlib stream of `count` unfiltered zero rows
  std::string raw(static_cast<std::size_t>(count) * (rowBytes + 1), '\0');
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

std::string Assemble(const std::string& ihdr, const std::string& middle) {
  return testpng::Signature() + ihdr + middle + testpng::ChunkBytes("IEND", "");
}

TEST(PngReader, DamagedFilesRaiseTheirErrors) {
  const std::string ok = ValidRgba();
  const std::string ihdr = testpng::Ihdr(7, 5, 8, 6, 0);
  std::string badSignature = ok;
  badSignature[1] = 'Q';
  std::string badIhdrCrc = ok;
  badIhdrCrc[kAfterIhdr - 1] ^= 1;
  std::string badIdatCrc = ok;
  badIdatCrc[ok.size() - 12 - 1] ^= 0x40;  // last byte of the IDAT CRC
  std::string trailing = testpng::ImageData(testpng::Pattern(7, 5, 6, 8, false)) + "junk";
  std::string wrongSum = testpng::ImageData(testpng::Pattern(7, 5, 6, 8, false));
  wrongSum.back() ^= 1;  // the zlib trailer's sum over the inflated rows; the chunk's CRC is made over it as it is

  const char* kFormat = "Cannot load image. Invalid or unexpected PNG image format.";
  const char* kCrc = "Cannot load image. CRC error found in PNG file.";
  const char* kColour = "Invalid color format in PNG file.";
  const char* kExtra = "Cannot load image. Extra compressed data found in PNG file.";
  const struct {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"bad signature", badSignature, kFormat},
      {"first chunk not IHDR", testpng::Signature() + testpng::ChunkBytes("tEXt", "a") + ok.substr(8), kFormat},
      {"zero width", Assemble(testpng::Ihdr(0, 5, 8, 6, 0), ""), kFormat},
      {"zero height", Assemble(testpng::Ihdr(5, 0, 8, 6, 0), ""), kFormat},
      {"width beyond the format", Assemble(testpng::Ihdr(int(0x80000000u), 1, 8, 6, 0), ""), kFormat},
      {"short IHDR", testpng::Signature() + testpng::ChunkBytes("IHDR", "abcde") + ok.substr(kAfterIhdr), kFormat},
      {"compression 1", Assemble(testpng::Ihdr(7, 5, 8, 6, 0, 1), ""),
       "Cannot load image. The compression scheme is not supported for PNG files."},
      {"palette of 7 bytes", WithChunkAfterIhdr(ok, testpng::ChunkBytes("PLTE", "1234567")),
       "Cannot load image. Palette in PNG file is invalid."},
      {"IHDR CRC", badIhdrCrc, kCrc},
      {"IDAT CRC", badIdatCrc, kCrc},
      {"tRNS CRC", WithChunkAfterIhdr(ok, testpng::ChunkBytes("tRNS", "ab").substr(0, 10) + "XXXX"), kCrc},
      {"RGB depth 4", Assemble(testpng::Ihdr(7, 5, 4, 2, 0), testpng::ChunkBytes("IDAT", Rows(5, 11))), kColour},
      {"indexed depth 16", Assemble(testpng::Ihdr(7, 5, 16, 3, 0), testpng::ChunkBytes("IDAT", Rows(5, 14))), kColour},
      {"colour type 5", Assemble(testpng::Ihdr(7, 5, 8, 5, 0), testpng::ChunkBytes("IDAT", Rows(5, 7))), kColour},
      {"unknown critical chunk", WithChunkAfterIhdr(ok, testpng::ChunkBytes("ABCD", "x")),
       "Cannot load PNG image. Unexpected but critical chunk detected."},
      {"second IHDR", WithChunkAfterIhdr(ok, ihdr), "Cannot load PNG image. Unexpected but critical chunk detected."},
      {"image data not zlib", Assemble(ihdr, testpng::ChunkBytes("IDAT", std::string(40, '\x17'))),
       "Cannot load image. Compression error found in PNG file."},
      {"image data whose sum is wrong", Assemble(ihdr, testpng::ChunkBytes("IDAT", wrongSum)),
       "Cannot load image. Compression error found in PNG file."},
      {"zlib stream of fewer rows", Assemble(ihdr, testpng::ChunkBytes("IDAT", Rows(3, 28))), kExtra},
      {"bytes after the zlib stream", Assemble(ihdr, testpng::ChunkBytes("IDAT", trailing)), kExtra},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Stream in(c.file);
    TPNGGraphic png;
    try {
      png.LoadFromStream(&in.s);
      ADD_FAILURE() << "loaded";
    } catch (const forms::EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), rtl::String(c.message, c.message + std::strlen(c.message)));
    } catch (const rtl::Exception& e) {
      ADD_FAILURE() << "other error";
    }
  }
}

TEST(PngReader, TruncatedAndOversizedChunksStopWithAReadErrorNotAnOverrun) {
  const std::string ok = ValidRgba();
  const std::string ihdr = testpng::Ihdr(7, 5, 8, 6, 0);
  const std::string cases[] = {
      ok.substr(0, ok.size() - 30),                                                      // cut inside the IDAT chunk
      ok.substr(0, ok.size() - 12),                                                      // no IEND
      ok.substr(0, kAfterIhdr + 3),                                                      // cut inside a chunk header
      WithChunkAfterIhdr(ok, testpng::BigEndian(0x7FFFFFF0u) + "tEXtabc"),               // length past the end, skipped
      Assemble(ihdr, testpng::BigEndian(0x7FFFFFF0u) + "IDAT" + std::string(100, 'x')),  // read
      Assemble(ihdr, testpng::BigEndian(0xFFFFFFF0u) + "IDAT" + std::string(100, 'x')),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    Stream in(cases[i]);
    TPNGGraphic png;
    EXPECT_THROW(png.LoadFromStream(&in.s), rtl::Exception);
  }
}

TEST(PngReader, ImageDataEndingBeforeTheLastRowIsNoError) {
  auto im = testpng::Pattern(9, 40, 6, 8, false);
  const std::string data = testpng::ImageData(im);
  const std::string file =
      Assemble(testpng::Ihdr(9, 40, 8, 6, 0),
               testpng::ChunkBytes("IDAT", data.substr(0, data.size() / 3)) + testpng::ChunkBytes("IDAT", ""));
  auto bmp = Decode32(file);
  ASSERT_EQ(bmp->Height(), 40);
  EXPECT_EQ(Pixel(bmp.get(), 0, 0), Expected(im, 0, 0));
  EXPECT_EQ(Pixel(bmp.get(), 8, 3), Expected(im, 8, 3));
}

TEST(PngReader, SkippedChunksAreNotChecked) {
  const std::string bad = testpng::ChunkBytes("tEXt", "Comment").substr(0, 15) + "XXXX";
  auto im = testpng::Pattern(7, 5, 6, 8, false);
  auto bmp = Decode32(WithChunkAfterIhdr(testpng::Encode(im), bad));
  EXPECT_EQ(Pixel(bmp.get(), 6, 4), Expected(im, 6, 4));
}

TEST(PngReader, HugeDimensionsAreRefusedWithoutAllocatingThem) {
  Stream in(Assemble(testpng::Ihdr(0x7FFFFFFF, 0x7FFFFFFF, 8, 6, 0), testpng::ChunkBytes("IDAT", Rows(1, 4))));
  TPNGGraphic png;
  EXPECT_THROW(png.LoadFromStream(&in.s), rtl::Exception);
}

// Headers asking for more than any real image are refused with the format error before the bitmap is made, however
// much image data follows; the data here is only long enough that its length alone would not refuse it.
TEST(PngReader, ImagesBeyondTheLimitsAreRefusedBeforeTheirBitmapIsMade) {
  auto refused = [](const std::string& file) {
    Stream in(file);
    TPNGGraphic png;
    try {
      png.LoadFromStream(&in.s);
      ADD_FAILURE() << "loaded";
    } catch (const forms::EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), u"Cannot load image. Invalid or unexpected PNG image format.");
    }
    EXPECT_TRUE(png.Empty());
    EXPECT_EQ(png.Width(), 0);
  };
  const std::string junk(300 * 1024, '\x5A');
  const struct {
    const char* what;
    int width, height, depth, colorType;
  } cases[] = {
      {"width above 16384", 16385, 1, 1, 0},
      {"height above 16384", 1, 16385, 1, 0},
      {"more than 16 M pixels", 4096, 4097, 1, 0},
      {"more than 256 MB of rows", 8192, 4097, 16, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    refused(Assemble(testpng::Ihdr(c.width, c.height, c.depth, c.colorType, 0), testpng::ChunkBytes("IDAT", junk)));
  }
  // The bomb: 600 bytes declaring 9,437,192 x 8 RGBA pixels, its zlib stream of zero rows ending long before.
  SCOPED_TRACE("bomb");
  refused(Assemble(testpng::Ihdr(9437192, 8, 8, 6, 0), testpng::ChunkBytes("IDAT", Rows(14, 37449))));
  // 4000 x 300 RGBA (4.8 MB of rows) needs at least 4.6 KB of image data to be there.
  SCOPED_TRACE("more rows than the data can inflate to");
  refused(Assemble(testpng::Ihdr(4000, 300, 8, 6, 0), testpng::ChunkBytes("IDAT", Rows(1, 16000))));
}

TEST(PngReader, ImagesAtTheLimitsLoad) {
  auto bmp = Decode32(Assemble(testpng::Ihdr(16384, 1, 8, 0, 0), testpng::ChunkBytes("IDAT", Rows(1, 16384))));
  EXPECT_EQ(bmp->Width(), 16384);
  // Small images load however little of their data is there: rows it does not reach read as zeros.
  const std::string cut = Rows(300, 1200).substr(0, 20);
  auto small = Decode32(Assemble(testpng::Ihdr(300, 300, 8, 6, 0), testpng::ChunkBytes("IDAT", cut)));
  EXPECT_EQ(small->Height(), 300);
}

TEST(PngReader, CanLoadNeedsTheSignatureAndMoreAndRestoresThePosition) {
  const struct {
    std::string bytes;
    bool result;
  } cases[] = {{testpng::Signature(), false},
               {testpng::Signature() + "x", true},
               {"\x89PNG", false},
               {"\x89PNX\r\n\x1a\nmore", false}};
  for (const auto& c : cases) {
    Stream in("ab" + c.bytes);
    in.s.SetPosition(2);
    EXPECT_EQ(TPNGGraphic::CanLoad(&in.s), c.result) << c.bytes.size();
    EXPECT_EQ(in.s.Position(), 2);
  }
}

TEST(PngReader, ReadImagePropertiesDescribesTheHeader) {
  auto im = testpng::Pattern(21, 3, 4, 16, true);
  im.before = {{"gAMA", testpng::BigEndian(50000)}};
  Stream in(testpng::Encode(im));
  TPNGGraphic png;
  ASSERT_TRUE(png.ReadImageProperties(&in.s, 0));
  const auto& p = png.ImageProperties();
  EXPECT_EQ(p.Width, 21u);
  EXPECT_EQ(p.ColorScheme, TColorScheme::csGA);
  EXPECT_EQ(p.SamplesPerPixel, 2);
  EXPECT_EQ(p.BitsPerSample, 16);
  EXPECT_EQ(p.Compression, TCompressionType::ctLZ77);
}

TEST(PngReader, OneReaderLoadsSeveralImages) {
  TPNGGraphic png;
  auto first = testpng::Pattern(3, 3, 3, 4, false);
  // The first file's gamma is not the second's: the second has none.
  first.before = {{"gAMA", testpng::BigEndian(100000)}, {"PLTE", Palette(16)}, {"tRNS", std::string("\x01", 1)}};
  auto second = testpng::Pattern(5, 2, 2, 8, true);
  for (auto* im : {&first, &second}) {
    Stream in(testpng::Encode(*im));
    png.LoadFromStream(&in.s);
  }
  EXPECT_TRUE(png.Transparency().empty());
  EXPECT_EQ(png.PixelFormat(), TPixelFormat::pf24bit);
  forms::TBitmap bmp;
  bmp.Assign(&png);
  PngToBitmap32(&bmp, &png);
  EXPECT_EQ(Pixel(&bmp, 4, 1), Expected(second, 4, 1));
}

TEST(PngReader, PicturesLoadPngFilesByExtension) {
  const std::string path = ::testing::TempDir() + "picture-test.png";
  auto im = testpng::Pattern(3, 2, 2, 8, false);
  {
    Stream out(testpng::Encode(im));
    out.s.SaveToFile(rtl::String(path.begin(), path.end()));
  }
  const rtl::String name(path.begin(), path.end());
  EXPECT_TRUE(TPNGGraphic::CanLoad(name));
  StartPngUnit();  // the library's start-up hands the extension to the reader
  forms::TPicture picture;
  picture.LoadFromFile(name);
  auto* png = dynamic_cast<TPNGGraphic*>(picture.Graphic());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->Width(), 3);
  StopPngUnit();  // and its shutdown takes it back
  EXPECT_THROW(forms::TPicture().LoadFromFile(name), rtl::Exception);
  std::remove(path.c_str());
}

TEST(PngReader, DrawCompositesByAlphaOverTheCanvas) {
  auto im = testpng::Pattern(2, 1, 6, 8, false);
  im.samples = {255, 0, 0, 255, 0, 0, 255, 0};  // opaque red, invisible blue
  auto png = Decode(testpng::Encode(im));
  forms::TBitmap canvas;
  canvas.SetPixelFormat(TPixelFormat::pf32bit);
  canvas.SetSize(4, 4);
  canvas.Canvas()->Brush()->SetColor(0xFFFFFF);
  canvas.Canvas()->FillRect(forms::TRect{0, 0, 4, 4});
  canvas.Canvas()->Draw(1, 2, png.get());
  EXPECT_EQ(Pixel(&canvas, 1, 2) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(&canvas, 2, 2) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Pixel(&canvas, 0, 2) & 0xFFFFFF, 0xFFFFFFu);
}

// ---- Colour manager -----------------------------------------------------------------------------------------------

void Configure(TColorManager& cm, TColorScheme source, int sourceBits, TColorScheme target, int targetBits) {
  cm.SetSourceScheme(source), cm.SetSourceBPS(static_cast<std::uint8_t>(sourceBits)), cm.SetSourceSPP(1);
  cm.SetTargetScheme(target), cm.SetTargetBPS(static_cast<std::uint8_t>(targetBits)), cm.SetTargetSPP(1);
}

TEST(ColorManager, TwoBitIndexesWidenToFourBitsAndThePaletteFollows) {
  TColorManager cm;
  Configure(cm, TColorScheme::csIndexed, 2, TColorScheme::csIndexed, 4);
  const std::uint8_t source[1] = {0b00011011};  // 0, 1, 2, 3
  std::uint8_t target[2] = {};
  const void* planes[1] = {source};
  cm.ConvertRow(planes, target, 4, 0xFF);
  EXPECT_EQ(target[0], 0x05);
  EXPECT_EQ(target[1], 0xAF);

  const std::uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const void* data[1] = {rgb};
  win::HPALETTE pal = cm.CreateColorPalette(data, TRawPaletteFormat::pfInterlaced8Triple, 4, true);
  win::PALETTEENTRY entries[16]{};
  ASSERT_EQ(win::GetPaletteEntries(pal, 0, 16, entries), 16u);
  EXPECT_EQ(entries[15].peRed, 10);
  EXPECT_EQ(entries[15].peBlue, 12);
  EXPECT_EQ(entries[5].peGreen, 5);
  EXPECT_EQ(entries[0].peRed, 1);
  win::DeleteObject(pal);
}

TEST(ColorManager, MaskPicksTheTargetPixelsOfEachGroupOfEight) {
  TColorManager cm;
  Configure(cm, TColorScheme::csG, 8, TColorScheme::csG, 8);
  const std::uint8_t source[4] = {10, 11, 12, 13};
  std::vector<std::uint8_t> target(16, 0xEE);
  const void* planes[1] = {source};
  cm.ConvertRow(planes, target.data(), 16, 0x88);
  const std::vector<std::uint8_t> expected = {10, 0xEE, 0xEE, 0xEE, 11, 0xEE, 0xEE, 0xEE,
                                              12, 0xEE, 0xEE, 0xEE, 13, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(target, expected);

  // Packed targets keep the bits of the pixels they skip.
  Configure(cm, TColorScheme::csIndexed, 1, TColorScheme::csIndexed, 1);
  const std::uint8_t ones[1] = {0xFF};
  std::uint8_t packed[1] = {0};
  const void* onePlane[1] = {ones};
  cm.ConvertRow(onePlane, packed, 8, 0x55);
  EXPECT_EQ(packed[0], 0x55);
}

TEST(ColorManager, RgbRowsBecomeBgrWithAlphaByteSwapAndGamma) {
  TColorManager cm;
  cm.SetSourceScheme(TColorScheme::csRGBA), cm.SetSourceSPP(4), cm.SetSourceBPS(16);
  cm.SetTargetScheme(TColorScheme::csBGRA), cm.SetTargetSPP(4), cm.SetTargetBPS(8);
  cm.SetSourceOptions({TConvertOption::coNeedByteSwap});
  const std::uint8_t be[8] = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x12, 0x34};  // big-endian R G B A
  std::uint8_t out[4] = {};
  const void* planes[1] = {be};
  cm.ConvertRow(planes, out, 1, 0xFF);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0x8000u * 255 / 65535);
  EXPECT_EQ(out[2], 255);
  EXPECT_EQ(out[3], 0x1234u * 255 / 65535);

  // RGB planes into BGR with gamma: colour samples only go through the table.
  cm.SetSourceScheme(TColorScheme::csRGB), cm.SetSourceSPP(3), cm.SetSourceBPS(8), cm.SetSourceOptions({});
  cm.SetTargetScheme(TColorScheme::csBGR), cm.SetTargetSPP(3);
  cm.SetGamma(2.0f, 2.0f);
  cm.SetTargetOptions({TConvertOption::coApplyGamma});
  const std::uint8_t r[2] = {64, 255}, g[2] = {0, 128}, b[2] = {16, 1};
  const void* rgbPlanes[3] = {r, g, b};
  std::uint8_t bgr[6] = {};
  cm.ConvertRow(rgbPlanes, bgr, 2, 0xFF);
  const auto& t = cm.GammaTable();
  EXPECT_EQ(t[64], 180);  // (64 / 255) ^ (1 / 4) * 255, rounded
  const std::uint8_t expected[6] = {t[16], t[0], t[64], t[1], t[128], t[255]};
  EXPECT_EQ(std::vector<std::uint8_t>(bgr, bgr + 6), std::vector<std::uint8_t>(expected, expected + 6));
}

// Whole 8-bit rows in every order of channels the reader meets: each target byte takes the source byte of the
// same colour (through the gamma table when asked); alpha is copied when both carry it, else left alone.
TEST(ColorManager, EightBitRowsKeepEachColourInEveryChannelOrder) {
  using CS = TColorScheme;
  struct Case {
    CS source, target;
    bool gamma;
  };
  const Case cases[] = {{CS::csRGB, CS::csBGR, false},  {CS::csRGB, CS::csBGR, true},   {CS::csRGBA, CS::csBGRA, false},
                        {CS::csRGBA, CS::csBGRA, true}, {CS::csRGB, CS::csRGB, false},  {CS::csBGR, CS::csBGR, false},
                        {CS::csBGRA, CS::csRGBA, true}, {CS::csRGBA, CS::csBGR, false}, {CS::csRGB, CS::csBGRA, false}};
  auto hasAlpha = [](CS s) { return s == CS::csRGBA || s == CS::csBGRA; };
  auto bgr = [](CS s) { return s == CS::csBGR || s == CS::csBGRA; };
  constexpr int kPixels = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.source) << " to " << int(c.target) << (c.gamma ? " gamma" : ""));
    const int sn = hasAlpha(c.source) ? 4 : 3, tn = hasAlpha(c.target) ? 4 : 3;
    TColorManager cm;
    cm.SetSourceScheme(c.source), cm.SetSourceSPP(static_cast<std::uint8_t>(sn)), cm.SetSourceBPS(8);
    cm.SetTargetScheme(c.target), cm.SetTargetSPP(static_cast<std::uint8_t>(tn)), cm.SetTargetBPS(8);
    cm.SetGamma(2.0f, 2.0f);
    if (c.gamma) cm.SetTargetOptions({TConvertOption::coApplyGamma});
    std::vector<std::uint8_t> row(kPixels * sn), out(kPixels * tn, 0xEE);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(17 + i * 23);
    const void* planes[1] = {row.data()};
    cm.ConvertRow(planes, out.data(), kPixels, 0xFF);
    const auto& t = cm.GammaTable();
    for (int px = 0; px < kPixels; ++px) {
      for (int colour = 0; colour < 3; ++colour) {  // red, green, blue
        const std::uint8_t v = row[px * sn + (bgr(c.source) ? 2 - colour : colour)];
        EXPECT_EQ(out[px * tn + (bgr(c.target) ? 2 - colour : colour)], c.gamma ? t[v] : v) << px << " " << colour;
      }
      if (tn == 4) {
        EXPECT_EQ(out[px * tn + 3], sn == 4 ? row[px * sn + 3] : 0xEE) << px;
      }
    }
  }
}

TEST(ColorManager, RefusesImpossibleSettingsAndConversions) {
  TColorManager cm;
  auto message = [](auto f) {
    try {
      f();
    } catch (const EColorConversionError& e) {
      return e.Message();
    }
    return rtl::String(u"no error");
  };
  const rtl::String depth = u"Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
  const rtl::String samples = u"Sample count per pixel does not correspond to the given color scheme.";
  EXPECT_EQ(message([&] { cm.SetSourceBPS(0); }), depth);
  EXPECT_EQ(message([&] { cm.SetTargetBPS(17); }), depth);
  EXPECT_EQ(message([&] { cm.SetSourceSPP(0); }), samples);
  EXPECT_EQ(message([&] { cm.SetTargetSPP(5); }), samples);
  EXPECT_EQ(cm.SourceBPS(), 8);  // the settings stay

  const std::uint8_t row[8] = {};
  std::uint8_t out[8] = {};
  const void* planes[1] = {row};
  Configure(cm, TColorScheme::csGA, 8, TColorScheme::csRGB, 8);
  EXPECT_EQ(message([&] { cm.ConvertRow(planes, out, 1, 0xFF); }),
            u"Conversion between indexed and non-indexed pixel formats is not supported.");
  Configure(cm, TColorScheme::csG, 16, TColorScheme::csG, 4);
  EXPECT_EQ(message([&] { cm.ConvertRow(planes, out, 1, 0xFF); }),
            u"Color conversion failed. Could not find a proper method.");
  Configure(cm, TColorScheme::csCMY, 8, TColorScheme::csBGR, 8);
  EXPECT_EQ(message([&] { cm.ConvertRow(planes, out, 1, 0xFF); }),
            u"Color conversion failed. Could not find a proper method.");
}

TEST(ColorManager, GammaTableAndPalettes) {
  TColorManager cm;
  cm.SetGamma(0, 0);  // replaced by 1 and 2.2
  const auto& t = cm.GammaTable();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[255], 255);
  EXPECT_EQ(t[128], 186);  // (128 / 255) ^ (1 / 2.2) * 255

  Configure(cm, TColorScheme::csG, 2, TColorScheme::csG, 2);
  win::HPALETTE pal = cm.CreateGrayscalePalette(true);
  win::PALETTEENTRY e[4]{};
  ASSERT_EQ(win::GetPaletteEntries(pal, 0, 4, e), 4u);
  EXPECT_EQ(e[0].peRed, 255);
  EXPECT_EQ(e[1].peGreen, 170);
  EXPECT_EQ(e[3].peBlue, 0);
  win::DeleteObject(pal);

  EXPECT_EQ(cm.PixelFormatOf(1), TPixelFormat::pf4bit);
  cm.SetTargetSPP(3), cm.SetTargetBPS(5);
  EXPECT_EQ(cm.PixelFormatOf(1), TPixelFormat::pf15bit);
  cm.SetSourceSPP(1), cm.SetSourceBPS(6);
  EXPECT_EQ(cm.PixelFormatOf(0), TPixelFormat::pfCustom);
}

TEST(ColorManager, ColourSchemesNothingHereUsesStillConvert) {
  TColorManager cm;
  cm.SetSourceSPP(4), cm.SetSourceScheme(TColorScheme::csCMYK);
  cm.SetTargetScheme(TColorScheme::csRGB);
  const std::uint8_t cmyk[8] = {0, 0, 0, 0, 255, 0, 0, 0};  // white, then pure cyan
  std::uint8_t out[6] = {};
  const void* planes[1] = {cmyk};
  cm.ConvertRow(planes, out, 2, 0xFF);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), (std::vector<std::uint8_t>{255, 255, 255, 0, 255, 255}));

  cm.SetSourceSPP(3), cm.SetSourceScheme(TColorScheme::csYCbCr);
  const std::uint8_t ycc[3] = {100, 128, 128};  // no chroma: grey
  const void* yccPlanes[1] = {ycc};
  cm.ConvertRow(yccPlanes, out, 1, 0xFF);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 3), (std::vector<std::uint8_t>{100, 100, 100}));
}

}  // namespace
}  // namespace skin
