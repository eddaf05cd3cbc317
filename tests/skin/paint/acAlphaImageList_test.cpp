#include "skin/paint/acAlphaImageList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/rtl/filer.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/strings.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/acPNG.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/paint/support/png_writer.h"
#include "tests/skin/paint/support/stored.h"

namespace skin {
namespace {

using forms::TPixelFormat;

// Files of one test live in a folder of their own.
class Files {
 public:
  Files() {
    dir_ = std::filesystem::temp_directory_path() /
           ("ltr-imglist-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
  }
  ~Files() { std::filesystem::remove_all(dir_); }
  String Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return Path(name);
  }
  String Path(const std::string& name) const {
    const std::string p = (dir_ / name).string();
    return String(p.begin(), p.end());
  }

 private:
  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

std::uint32_t Pixel(TBitmap* bmp, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, static_cast<std::uint8_t*>(bmp->ScanLine(y)) + x * 4, 4);
  return v;
}

// A w x h RGBA PNG: opaque red with a half-transparent blue column 0 and an invisible top-left pixel.
std::string RedPng(int w, int h) {
  auto im = testpng::Pattern(w, h, 6, 8, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool blue = x == 0;
      im.At(x, y, 0) = blue ? 0 : 255, im.At(x, y, 1) = 0, im.At(x, y, 2) = blue ? 255 : 0;
      im.At(x, y, 3) = x == 0 && y == 0 ? 0 : blue ? 128 : 255;
    }
  return testpng::Encode(im);
}

// A 24-bit BMP file: green with a grey bottom-left pixel that also appears at (1, 1).
std::string GreenBmp(int w, int h) {
  TBitmap bmp;
  bmp.SetPixelFormat(TPixelFormat::pf24bit);
  bmp.SetSize(w, h);
  bmp.Canvas()->Brush()->SetColor(0x00FF00);
  bmp.Canvas()->FillRect(forms::TRect{0, 0, w, h});
  bmp.Canvas()->SetPixels(0, h - 1, 0x808080);
  bmp.Canvas()->SetPixels(1, 1, 0x808080);
  rtl::TMemoryStream s;
  bmp.SaveToStream(&s);
  return std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

std::string IcoFile(int w, int h) {
  std::unique_ptr<TBitmap> bmp(NewBitmap32(w, h));
  FillColorRect(bmp.get(), forms::TRect{0, 0, w, h}, 0x0000FF, 200);
  forms::TIcon icon;
  icon.SetHandle(CreateIconFromBitmap32(bmp.get()));
  rtl::TMemoryStream s;
  icon.SaveToStream(&s);
  return std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

int PlatformCount(TsAlphaImageList& list) { return win::ImageList_GetImageCount(list.Handle()); }

TEST(AlphaImageList, FilesAreRecognisedByTheirFirstBytes) {
  Files files;
  const std::string png = RedPng(16, 16);
  std::string badCrc = png;
  badCrc[badCrc.size() - 12 - 1] ^= 0x40;  // the last byte of the image data's CRC
  const struct {
    std::string name, bytes;
    bool loads;
    TsImageFormat format;
    const char* error = nullptr;  // the decoder's, raised for a file of a known format that does not decode
  } cases[] = {
      {"a.png", png, true, TsImageFormat::ifPNG},
      {"png-named.bin", png, true, TsImageFormat::ifPNG},
      {"sig.png", testpng::Signature(), false, {}},  // the signature alone
      {"damaged.png", png.substr(0, 60), false, {}, "Ошибка чтения из потока"},
      {"crc.png", badCrc, false, {}, "Cannot load image. CRC error found in PNG file."},
      {"b.bmp", GreenBmp(8, 8), true, TsImageFormat::ifBMP32},
      {"bm.bmp", "BM", false, {}},
      {"c.ico", IcoFile(16, 16), true, TsImageFormat::ifICO},
      {"c.ICO", IcoFile(16, 16), true, TsImageFormat::ifICO},
      {"ico-named.bmp", IcoFile(16, 16), false, {}},                        // two zero bytes need the icon extension
      {"bad.ico", std::string(2, '\0') + "no icon directory.", false, {}},  // no icon in it: nothing added
      {"text.txt", "hello, world", false, {}},
  };
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  int expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const String path = files.Write(c.name, c.bytes);
    if (c.error) {
      try {
        list.TryLoadFromFile(path);
        ADD_FAILURE() << "no error";
      } catch (const rtl::Exception& e) {
        EXPECT_EQ(rtl::StringToUtf8(e.Message()), c.error);
      }
      // Nor does the box of an unknown format come up: the error goes to the caller.
      EXPECT_THROW(list.LoadFromFile(path), rtl::Exception);
    } else {
      EXPECT_EQ(list.TryLoadFromFile(path), c.loads);
    }
    if (c.loads) {
      ++expected;
      EXPECT_EQ(list.Items()->Items(expected - 1)->ImageFormat, c.format);
    }
    // Items and platform images stay in step whatever the file held.
    EXPECT_EQ(list.Items()->Count(), expected);
    EXPECT_EQ(PlatformCount(list), expected);
  }
  EXPECT_FALSE(list.TryLoadFromFile(files.Path("missing.png")));
  EXPECT_EQ(list.Items()->Items(0)->ImageName, u"a");
  EXPECT_EQ(list.Items()->Items(0)->OrigWidth, 16);
}

TEST(AlphaImageList, A24BitBitmapBecomesTransparentWhereItMatchesTheBottomLeftPixel) {
  Files files;
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  list.SetWidth(8), list.SetHeight(8);
  ASSERT_TRUE(list.TryLoadFromFile(files.Write("g.bmp", GreenBmp(8, 8))));
  std::unique_ptr<TBitmap> bmp(list.CreateBitmap32(0, 8, 8, 0));
  ASSERT_TRUE(bmp);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool key = (x == 0 && y == 7) || (x == 1 && y == 1);
      EXPECT_EQ(Pixel(bmp.get(), x, y), key ? 0x00808080u : 0xFF00FF00u) << x << "," << y;
    }
}

TEST(AlphaImageList, RenderingsAreResampledOnlyForOtherSizesAndTheLastOneIsCached) {
  Files files;
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  ASSERT_TRUE(list.TryLoadFromFile(files.Write("r.png", RedPng(16, 16))));
  TsImgListItem* item = list.Items()->Items(0);

  std::unique_ptr<TBitmap> big(list.CreateBitmap32(0, 32, 32, 0));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->Width(), 32);
  EXPECT_EQ(big->PixelFormat(), TPixelFormat::pf32bit);
  ASSERT_TRUE(item->CacheBmp);
  EXPECT_EQ(item->CacheBmp->Width(), 32);
  EXPECT_EQ(Pixel(big.get(), 20, 20), 0xFFFF0000u);

  std::unique_ptr<TBitmap> exact(list.CreateBitmap32(0, 16, 16, 0));
  ASSERT_TRUE(exact);
  EXPECT_EQ(item->CacheBmp->Width(), 16);
  EXPECT_EQ(Pixel(exact.get(), 0, 0) >> 24, 0u);
  EXPECT_EQ(Pixel(exact.get(), 0, 5), 0x800000FFu);  // decoded, not resampled
  EXPECT_EQ(Pixel(exact.get(), 7, 7), 0xFFFF0000u);

  TBitmap image;
  image.SetPixelFormat(TPixelFormat::pf32bit);
  image.SetSize(16, 16);
  EXPECT_TRUE(list.GetBitmap32(0, &image, 0));
  EXPECT_EQ(Pixel(&image, 0, 5), 0x800000FFu);
  image.SetSize(24, 24);
  EXPECT_TRUE(list.GetBitmap32(0, &image, 0));
  EXPECT_EQ(Pixel(&image, 12, 12), 0xFFFF0000u);
  EXPECT_EQ(item->CacheBmp, nullptr);  // only the list's own size is cached by GetBitmap32

  list.SetUseCache(false);
  std::unique_ptr<TBitmap> again(list.CreateBitmap32(0, 16, 16, 0));
  EXPECT_EQ(item->CacheBmp, nullptr);

  // Bad indexes give nothing and no exception.
  EXPECT_EQ(list.CreateBitmap32(1, 16, 16, 0), nullptr);
  EXPECT_EQ(list.CreateBitmap32(-1, 16, 16, 0), nullptr);
  EXPECT_FALSE(list.GetBitmap32(5, &image, 0));
  EXPECT_FALSE(list.GetBitmap32(0, nullptr, 0));
}

TEST(AlphaImageList, DeleteMoveAndAddImageKeepItemsAndPlatformImagesInStep) {
  TsAlphaImageList source(nullptr);
  source.AfterConstruction();
  const forms::TColor colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
  for (forms::TColor c : colours) {
    std::unique_ptr<TBitmap> bmp(NewBitmap32(16, 16));
    FillColorRect(bmp.get(), forms::TRect{0, 0, 16, 16}, c, 255);
    const int index = source.Add(bmp.get(), nullptr);
    EXPECT_EQ(index, source.Items()->Count() - 1);
  }
  auto colourOf = [](TsAlphaImageList& l, int i) {
    std::unique_ptr<TBitmap> b(l.CreateBitmap32(i, 16, 16, 0));
    return b ? Pixel(b.get(), 3, 3) : 0u;
  };
  EXPECT_EQ(colourOf(source, 2), 0xFF0000FFu);

  TsAlphaImageList target(nullptr);
  target.AfterConstruction();
  // Each copy answers its own index, as the platform's lists do.
  EXPECT_EQ(target.AddImage(&source, 1), 0);
  EXPECT_EQ(target.AddImage(&source, 2), 1);
  EXPECT_EQ(target.AddImage(&source, 3), -1);
  EXPECT_EQ(target.AddImage(&source, -1), -1);
  EXPECT_EQ(colourOf(target, 0), 0xFF00FF00u);
  EXPECT_EQ(colourOf(target, 1), 0xFF0000FFu);
  EXPECT_EQ(PlatformCount(target), 2);

  source.MoveItem(0, 2);  // green, blue, red
  EXPECT_EQ(colourOf(source, 2), 0xFFFF0000u);
  source.Delete(0);  // blue, red
  EXPECT_EQ(source.Count(), 2);
  EXPECT_EQ(PlatformCount(source), 2);
  // The platform list's own images follow the items.
  TBitmap std;
  ASSERT_TRUE(source.GetBitmap(1, &std));
  EXPECT_EQ(static_cast<std::uint32_t>(std.Canvas()->Pixels(3, 3)) & 0xFFFFFF, 0x0000FFu);
  source.Delete(7);
  EXPECT_EQ(PlatformCount(source), 2);
  source.Clear();
  EXPECT_EQ(source.Count(), 0);
  EXPECT_EQ(PlatformCount(source), 0);
}

TEST(AlphaImageList, WithoutDoubleDataThePlatformListHoldsTheOnlyCopy) {
  Files files;
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  ASSERT_TRUE(list.TryLoadFromFile(files.Write("r.png", RedPng(16, 16))));
  ASSERT_TRUE(list.TryLoadFromFile(files.Write("g.png", RedPng(16, 16))));
  list.DoubleData = false;
  list.GenerateStdList();
  EXPECT_EQ(list.Items()->Count(), 0);
  for (int round = 0; round < 2; ++round) {  // its own size given again, also once the icon items are back
    list.SetWidth(list.Width());
    list.SetHeight(list.Height());
    EXPECT_EQ(PlatformCount(list), 2) << round;
  }
  EXPECT_EQ(list.Count(), 2);  // rebuilt as icon items
  EXPECT_EQ(list.Items()->Items(1)->ImageFormat, TsImageFormat::ifICO);
  std::unique_ptr<TBitmap> bmp(list.CreateBitmap32(1, 16, 16, 0));
  ASSERT_TRUE(bmp);
  EXPECT_EQ(Pixel(bmp.get(), 5, 5), 0xFFFF0000u);
  EXPECT_EQ(Pixel(bmp.get(), 0, 0) >> 24, 0u);
}

TEST(AlphaImageList, BitmapsWithoutAlphaAreMadeOpaqueExceptMagentaWhenNoDataIsKept) {
  Files files;
  TBitmap bmp;
  bmp.SetPixelFormat(TPixelFormat::pf24bit);
  bmp.SetSize(16, 16);
  bmp.Canvas()->Brush()->SetColor(0x00FFFF);
  bmp.Canvas()->FillRect(forms::TRect{0, 0, 16, 16});
  bmp.Canvas()->Brush()->SetColor(0xFF00FF);
  bmp.Canvas()->FillRect(forms::TRect{0, 0, 4, 4});
  rtl::TMemoryStream s;
  bmp.SaveToStream(&s);
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  list.DoubleData = false;
  ASSERT_TRUE(list.TryLoadFromFile(
      files.Write("y.bmp", std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size())))));
  EXPECT_EQ(list.Items()->Count(), 0);
  std::unique_ptr<TBitmap> out(list.CreateBitmap32(0, 16, 16, 0));
  ASSERT_TRUE(out);
  EXPECT_EQ(Pixel(out.get(), 8, 8), 0xFFFFFF00u);
  EXPECT_EQ(Pixel(out.get(), 1, 1) >> 24, 0u);
}

TEST(AlphaImageList, DoDrawScalesPngItemsByDensityButNotIcons) {
  Files files;
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  ASSERT_TRUE(list.TryLoadFromFile(files.Write("r.png", RedPng(16, 16))));
  ASSERT_TRUE(list.TryLoadFromFile(files.Write("i.ico", IcoFile(16, 16))));
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    TBitmap canvas;
    canvas.SetPixelFormat(TPixelFormat::pf32bit);
    canvas.SetSize(40, 40);
    canvas.Canvas()->Brush()->SetColor(0xFFFFFF);
    canvas.Canvas()->FillRect(forms::TRect{0, 0, 40, 40});
    list.PixelsPerInch = 144;
    list.Draw(canvas.Canvas(), 2, 3, index);
    list.PixelsPerInch = 96;
    const int size = index == 0 ? 24 : 16;
    if (index == 1) {  // an icon comes at the platform list's size whatever size is asked
      std::unique_ptr<TBitmap> icon(list.CreateBitmap32(1, 32, 32, 0));
      ASSERT_TRUE(icon);
      EXPECT_EQ(icon->Width(), 16);
    }
    EXPECT_NE(Pixel(&canvas, 2 + size - 1, 3 + size - 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(&canvas, 2 + size, 3 + size) & 0xFFFFFF, 0xFFFFFFu);
    if (index == 0) {  // resampled red: within a step or two of the colour
      const std::uint32_t p = Pixel(&canvas, 12, 12);
      EXPECT_GE(p >> 16 & 0xFF, 0xFCu);
      EXPECT_LE(p & 0xFFFF, 0x0303u);
    }
  }
}

TEST(AlphaImageList, PngStreamsAndBitmapsWithATransparentColour) {
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  const std::string png = RedPng(16, 16);
  rtl::TMemoryStream good;
  good.WriteBuffer(png.data(), static_cast<rtl::Int64>(png.size()));
  good.SetPosition(0);
  EXPECT_TRUE(list.TryLoadFromPngStream(&good));
  rtl::TMemoryStream bad;
  bad.WriteBuffer(png.data(), 50);
  bad.SetPosition(0);
  EXPECT_FALSE(list.TryLoadFromPngStream(&bad));
  EXPECT_EQ(list.Count(), 1);

  TBitmap bmp;
  bmp.SetPixelFormat(TPixelFormat::pf24bit);
  bmp.SetSize(16, 16);
  bmp.Canvas()->Brush()->SetColor(0x123456);
  bmp.Canvas()->FillRect(forms::TRect{0, 0, 16, 16});
  bmp.Canvas()->SetPixels(4, 4, 0x00FF00);
  bmp.SetTransparentColor(0x00FF00);
  bmp.SetTransparent(true);
  EXPECT_EQ(list.Add(&bmp, nullptr), 1);
  std::unique_ptr<TBitmap> out(list.CreateBitmap32(1, 16, 16, 0));
  ASSERT_TRUE(out);
  EXPECT_EQ(Pixel(out.get(), 4, 4) >> 24, 0u);
  EXPECT_EQ(Pixel(out.get(), 5, 5), 0xFF563412u);
}

TEST(AlphaImageList, SizeGivenBeforeTheFirstImageAndCopiesOfAList) {
  Files files;
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  list.SetWidth(24);  // the height stays 16
  ASSERT_TRUE(list.TryLoadFromFile(files.Write("r.png", RedPng(16, 16))));
  int cx = 0, cy = 0;
  win::ImageList_GetIconSize(list.Handle(), &cx, &cy);
  EXPECT_EQ(cx, 24);
  EXPECT_EQ(cy, 16);

  TsAlphaImageList copy(nullptr);
  copy.AfterConstruction();
  copy.Assign(&list);
  EXPECT_EQ(copy.Width(), 24);
  EXPECT_EQ(copy.Count(), 1);
  EXPECT_EQ(PlatformCount(copy), 1);
  std::unique_ptr<TBitmap> bmp(copy.CreateBitmap32(0, 16, 16, 0));
  ASSERT_TRUE(bmp);
  EXPECT_EQ(Pixel(bmp.get(), 0, 5), 0x800000FFu);

  forms::TImageList other(32, 20);
  copy.SetNewDimensions(other.Handle());
  EXPECT_EQ(copy.Width(), 32);
  EXPECT_EQ(copy.Height(), 20);
  EXPECT_EQ(PlatformCount(copy), 1);  // regenerated at the new size
}

// A list read from a window description: properties and items arrive while the component is loading.
struct LoadingAlphaList : TsAlphaImageList {
  LoadingAlphaList() : TsAlphaImageList(nullptr) {
    SetState(rtl::csLoading, true);
    AfterConstruction();
  }
};

TEST(AlphaImageList, LoadedRecordsTheSizeAndGeneratesThePlatformListOnce) {
  LoadingAlphaList list;
  list.SetWidth(20), list.SetHeight(18);
  EXPECT_EQ(list.SavedWidth, 0);  // not recorded while loading
  const std::string png = RedPng(16, 16);
  for (int i = 0; i < 2; ++i) {
    TsImgListItem* item = list.Items()->Add();
    item->ImgData.WriteBuffer(png.data(), static_cast<rtl::Int64>(png.size()));
    item->ImgData.SetPosition(0);
  }
  int changes = 0;
  list.OnChange = [&](rtl::TObject*) { ++changes; };
  list.Loaded();
  EXPECT_EQ(list.SavedWidth, 20);
  EXPECT_EQ(list.SavedHeight, 18);
  EXPECT_EQ(PlatformCount(list), 2);
  EXPECT_EQ(list.Items()->Items(1)->OrigWidth, 16);
  EXPECT_EQ(changes, 1);
  int cx = 0, cy = 0;
  win::ImageList_GetIconSize(list.Handle(), &cx, &cy);
  EXPECT_EQ(cx, 20);
  EXPECT_EQ(cy, 18);
}

using testskinpaint::Bytes;
using testskinpaint::ReadStored;
using testskinpaint::Stored;

// The name of a binary property, its tag and byte count, then the bytes.
std::string BinaryProperty(const std::string& name, const std::string& bytes) {
  const auto n = static_cast<std::uint32_t>(bytes.size());
  std::string s(1, static_cast<char>(name.size()));
  s += name + '\x0A';
  s.append(reinterpret_cast<const char*>(&n), 4);
  return s + bytes;
}

void ExpectSamePixels(TsAlphaImageList& a, TsAlphaImageList& b, int Index, int w, int h) {
  std::unique_ptr<TBitmap> x(a.CreateBitmap32(Index, w, h, 0)), y(b.CreateBitmap32(Index, w, h, 0));
  ASSERT_TRUE(x && y);
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) ASSERT_EQ(Pixel(x.get(), px, py), Pixel(y.get(), px, py)) << px << "," << py;
}

TEST(AlphaImageList, AListStoredWithAFormComesBackWithItsItemsAndPixels) {
  Files files;
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  list.SetWidth(20), list.SetHeight(18);
  ASSERT_TRUE(list.TryLoadFromFile(files.Write("red.png", RedPng(16, 16))));
  ASSERT_TRUE(list.TryLoadFromFile(files.Write("blue.ico", IcoFile(16, 16))));
  ASSERT_TRUE(list.TryLoadFromFile(files.Write("green.bmp", GreenBmp(8, 8))));
  list.Items()->Items(2)->Text = u"Зелёный";
  list.SetUseCache(false);
  list.SetBkColor(0x123456);
  const std::string stored = Stored(&list);

  // In place of the real images, an empty 1 x 1 platform list of 4-bit colour without mask; the images follow
  // as the items' file bytes, unchanged.
  // (Header: magic, version, no images, growth 4, 1 x 1, no background, ILC_COLOR4, no overlays.)
  const std::string dummy =
      std::string("IL\x01\x01\0\0\0\0\x04\0\x01\0\x01\0\xFF\xFF\xFF\xFF\x04\0", 20) + std::string(8, '\xFF');
  EXPECT_NE(stored.find(BinaryProperty("Bitmap", dummy)), std::string::npos);
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(stored.find(BinaryProperty("ImgData", Bytes(list.Items()->Items(i)->ImgData))), std::string::npos);

  TsAlphaImageList copy(nullptr);
  copy.AfterConstruction();
  ReadStored(stored, &copy);
  EXPECT_EQ(copy.Width(), 20);
  EXPECT_EQ(copy.Height(), 18);
  EXPECT_FALSE(copy.UseCache());
  EXPECT_EQ(copy.BkColor(), 0x123456);
  ASSERT_EQ(copy.Items()->Count(), 3);
  EXPECT_EQ(PlatformCount(copy), 3);  // regenerated once loaded
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TsImgListItem *a = list.Items()->Items(i), *b = copy.Items()->Items(i);
    EXPECT_EQ(b->ImageFormat, a->ImageFormat);
    EXPECT_EQ(b->ImageName, a->ImageName);
    EXPECT_EQ(b->PixelFormat, a->PixelFormat);
    EXPECT_EQ(b->Text, a->Text);
    EXPECT_EQ(Bytes(b->ImgData), Bytes(a->ImgData));
    ExpectSamePixels(list, copy, i, 20, 18);
  }
}

TEST(AlphaImageList, AStoredListThatIsCutOrHoldsNoImageIsRefusedWithoutHarm) {
  Files files;
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  ASSERT_TRUE(list.TryLoadFromFile(files.Write("red.png", RedPng(16, 16))));
  ASSERT_TRUE(list.TryLoadFromFile(files.Write("green.bmp", GreenBmp(8, 8))));
  const std::string stored = Stored(&list);
  for (std::size_t n = 0; n < stored.size(); ++n) {
    TsAlphaImageList copy(nullptr);
    copy.AfterConstruction();
    EXPECT_THROW(ReadStored(stored.substr(0, n), &copy), rtl::EStreamError) << "cut at " << n;
  }
  // Well-formed, but the first item's bytes are no image: the list loads, that item gives no picture, the other
  // one still does.
  std::string junk = stored;
  const std::string png = Bytes(list.Items()->Items(0)->ImgData);
  junk.replace(junk.find(png), png.size(), std::string(png.size(), '\x5A'));
  TsAlphaImageList copy(nullptr);
  copy.AfterConstruction();
  ReadStored(junk, &copy);
  ASSERT_EQ(copy.Items()->Count(), 2);
  EXPECT_EQ(std::unique_ptr<TBitmap>(copy.CreateBitmap32(0, 16, 16, 0)), nullptr);
  ExpectSamePixels(list, copy, 1, 16, 16);
}

TEST(AlphaImageList, APngResourceOfTheProgramLoadsByNameAndAMissingNameIsRefused) {
  // tests/skin/paint/resources/pixels.png, embedded by the build: 4 x 3, red 60 * x, green 80 * y, blue 200,
  // opaque where x + y is even, alpha 100 elsewhere, and invisible at (3, 0).
  TPNGGraphic png;
  png.LoadFromResourceName(rtl::HInstance, u"pixels");
  EXPECT_EQ(png.Width(), 4);
  EXPECT_EQ(png.Height(), 3);

  rtl::TResourceStream stream(rtl::HInstance, u"PIXELS", win::RT_RCDATA);
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  ASSERT_TRUE(list.TryLoadFromPngStream(&stream));
  EXPECT_EQ(list.Items()->Items(0)->ImgData.Size(), stream.Size());
  std::unique_ptr<TBitmap> bmp(list.CreateBitmap32(0, 4, 3, 0));
  ASSERT_TRUE(bmp);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      if (x == 3 && y == 0) {
        EXPECT_EQ(Pixel(bmp.get(), x, y) >> 24, 0u);
        continue;
      }
      const std::uint32_t alpha = (x + y) % 2 == 0 ? 255 : 100;
      EXPECT_EQ(Pixel(bmp.get(), x, y), alpha << 24 | std::uint32_t(60 * x) << 16 | std::uint32_t(80 * y) << 8 | 200)
          << x << "," << y;
    }

  EXPECT_THROW(png.LoadFromResourceName(rtl::HInstance, u"pixels.png"), rtl::EResNotFound);
  EXPECT_THROW(png.LoadFromResourceName(nullptr, u"Missing"), rtl::EResNotFound);
}

TEST(AlphaImageList, EveryLiveListIsEnumeratedInOrder) {
  auto a = std::make_unique<TsAlphaImageList>(nullptr);
  auto b = std::make_unique<TsAlphaImageList>(nullptr);
  std::vector<TacImageList*> seen;
  EnumImageLists(
      [&](TacImageList* l, NativeInt v) {
        if (v == 7) seen.push_back(l);
      },
      7);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], a.get());
  a.reset();
  seen.clear();
  EnumImageLists([&](TacImageList* l, NativeInt) { seen.push_back(l); }, 0);
  EXPECT_EQ(seen, std::vector<TacImageList*>{b.get()});
}

// ---- Sizes by density and item drawing for any list ----------------------------------------------------------------

TEST(ImageItems, SizesScaleByDensityWithTruncation) {
  TsAlphaImageList alpha(nullptr);
  forms::TImageList plain(24, 12);
  const struct {
    forms::TCustomImageList* list;
    int ppi, width, height;
  } cases[] = {{&alpha, 96, 16, 16},  {&alpha, 120, 20, 20}, {&alpha, 144, 24, 24}, {&alpha, 100, 16, 16},
               {&plain, 192, 48, 24}, {&plain, 100, 25, 12}, {nullptr, 144, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetImageWidth(c.list, 0, c.ppi), c.width) << c.ppi;
    EXPECT_EQ(GetImageHeight(c.list, 0, c.ppi), c.height) << c.ppi;
  }
  EXPECT_EQ(GetImageCount(nullptr), 0);
}

TEST(ImageItems, PaintImageItemDrawsTheChosenFrameAndRestoresTheList) {
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  list.SetWidth(12), list.SetHeight(4);
  // Three 4-pixel frames: red, green, blue.
  std::unique_ptr<TBitmap> strip(NewBitmap32(12, 4));
  const forms::TColor colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
  for (int f = 0; f < 3; ++f) FillColorRect(strip.get(), forms::TRect{f * 4, 0, f * 4 + 4, 4}, colours[f], 255);
  ASSERT_EQ(list.Add(strip.get(), nullptr), 0);

  const struct {
    int state, count, ppi;
    std::uint32_t first, last;  // pixels of the frame's first and last column
    int frameWidth;
  } cases[] = {{1, 3, 96, 0x00FF00, 0x00FF00, 4},
               {5, 3, 96, 0x0000FF, 0x0000FF, 4},   // a state past the frames draws the last one
               {0, 0, 96, 0xFF0000, 0x0000FF, 12},  // no frame count: the whole image
               {0, 3, 192, 0xFF0000, 0, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " of " << c.count << " at " << c.ppi);
    std::unique_ptr<TBitmap> target(NewBitmap32(30, 10));
    FillColorRect(target.get(), forms::TRect{0, 0, 30, 10}, 0xFFFFFF, 255);
    forms::TSize size{};
    PaintImageItem(&list, target.get(), 2, 1, 0, 0, forms::clNone, c.state, c.count, false, c.ppi, size);
    EXPECT_EQ(size.cx, c.frameWidth);
    EXPECT_EQ(size.cy, 4 * c.ppi / 96);
    EXPECT_EQ(Pixel(target.get(), 2, 1) & 0xFFFFFF, c.first);
    if (c.last) {
      EXPECT_EQ(Pixel(target.get(), 2 + c.frameWidth - 1, 1) & 0xFFFFFF, c.last);
    }
    EXPECT_EQ(Pixel(target.get(), 2 + c.frameWidth, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(list.PixelsPerInch, 96);
    EXPECT_EQ(list.ForeColor, forms::clNone);
  }

  // IgnoreTransparency copies the whole strip, not only the frame.
  list.IgnoreTransparency = true;
  std::unique_ptr<TBitmap> target(NewBitmap32(30, 10));
  forms::TSize size{};
  PaintImageItem(&list, target.get(), 0, 0, 0, 0, forms::clNone, 0, 3, false, 96, size);
  EXPECT_EQ(Pixel(target.get(), 9, 0) & 0xFFFFFF, 0x0000FFu);
}

TEST(ImageItems, PlainListsDrawTheirFrameThroughThePlatformList) {
  forms::TImageList plain(12, 4);
  TBitmap strip;
  strip.SetPixelFormat(TPixelFormat::pf24bit);
  strip.SetSize(12, 4);
  const forms::TColor colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
  for (int f = 0; f < 3; ++f) {
    strip.Canvas()->Brush()->SetColor(colours[f]);
    strip.Canvas()->FillRect(forms::TRect{f * 4, 0, f * 4 + 4, 4});
  }
  ASSERT_EQ(plain.Add(&strip, nullptr), 0);
  std::unique_ptr<TBitmap> target(NewBitmap32(20, 8));
  FillColorRect(target.get(), forms::TRect{0, 0, 20, 8}, 0xFFFFFF, 255);
  forms::TSize size{};
  PaintImageItem(&plain, target.get(), 3, 2, 0, 0, forms::clNone, 1, 3, false, 96, size);
  EXPECT_EQ(size.cx, 4);
  EXPECT_EQ(Pixel(target.get(), 3, 2) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(Pixel(target.get(), 6, 5) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(Pixel(target.get(), 7, 2) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Pixel(target.get(), 2, 2) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ImageItems, PaintImageItemToDCComposesOverTheDeviceContext) {
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  std::unique_ptr<TBitmap> half(NewBitmap32(16, 16));
  FillColorRect(half.get(), forms::TRect{0, 0, 8, 16}, 0x0000FF, 255);
  FillColorRect(half.get(), forms::TRect{8, 0, 16, 16}, 0x0000FF, 0);
  ASSERT_EQ(list.Add(half.get(), nullptr), 0);
  std::unique_ptr<TBitmap> dc(NewBitmap32(20, 20));
  FillColorRect(dc.get(), forms::TRect{0, 0, 20, 20}, 0xFFFFFF, 255);
  PaintImageItemToDC(&list, dc->Canvas()->Handle(), 2, 2, 0, 0, forms::clNone, 0, 1, false, 96);
  EXPECT_EQ(Pixel(dc.get(), 3, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(dc.get(), 12, 3) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Pixel(dc.get(), 1, 1) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace skin
