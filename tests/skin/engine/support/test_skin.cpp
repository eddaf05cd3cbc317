#include "tests/skin/engine/support/test_skin.h"

#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/rtl/strings.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/paint/support/png_writer.h"

namespace testskin {

namespace fs = std::filesystem;

namespace {
std::string LE16(std::uint16_t v) { return LE32(v).substr(0, 2); }
}  // namespace

std::string Bmp24(int width, int height, const PixelFn& rgb) {
  const int stride = (width * 3 + 3) & ~3;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(stride * height);
  std::string out = "BM" + LE32(54 + imageSize) + LE32(0) + LE32(54);
  out += LE32(40) + LE32(width) + LE32(height) + LE16(1) + LE16(24) + LE32(0) + LE32(imageSize) + LE32(2835) +
         LE32(2835) + LE32(0) + LE32(0);
  for (int y = height - 1; y >= 0; --y) {
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = rgb(x, y);
      row[x * 3] = static_cast<char>(c & 0xFF);
      row[x * 3 + 1] = static_cast<char>((c >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<char>((c >> 16) & 0xFF);
    }
    out += row;
  }
  return out;
}

std::string Png32(int width, int height, const PixelFn& argb) {
  testpng::Image image;
  image.width = width;
  image.height = height;
  image.colorType = 6;
  image.depth = 8;
  image.samples.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = argb(x, y);
      image.At(x, y, 0) = (c >> 16) & 0xFF;
      image.At(x, y, 1) = (c >> 8) & 0xFF;
      image.At(x, y, 2) = c & 0xFF;
      image.At(x, y, 3) = (c >> 24) & 0xFF;
    }
  return testpng::Encode(image);
}

std::string Jpeg(int width, int height, const PixelFn& rgb) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = rgb(x, y);
      row[x * 3] = (c >> 16) & 0xFF;
      row[x * 3 + 1] = (c >> 8) & 0xFF;
      row[x * 3 + 2] = c & 0xFF;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<char*>(buffer), size);
  free(buffer);
  return out;
}

File* Skin::Find(const std::string& name) {
  for (File& f : files)
    if (f.name == name) return &f;
  return nullptr;
}

std::uint32_t MasterPixel(int x, int y) {
  if (x < 16 && y < 16) return 0x000080;
  if (x < 60 && y >= 16 && y < 56) {
    const int fx = x % 20, fy = (y - 16) % 20;
    if (y >= 36) return fx == 0 || fy == 0 ? 0xFFFFFF : 0x000000;         // mask half
    if ((fx == 0 || fx == 19) && (fy == 0 || fy == 19)) return 0xFF00FF;  // keyed corners
    return 0x406080 + 0x202020 * (x / 20);
  }
  if (x >= 64 && x < 70 && y < 12) {
    if (y >= 6) return 0x000000;
    return x == 64 || x == 69 || y == 0 || y == 5 ? 0x808080 : 0xFFFFFF;
  }
  if (x >= 64 && x < 94 && y >= 16 && y < 26) return 0x2080F0 - 0x100000 * ((x - 64) / 10);
  return 0xC0C0C0;
}

Skin StandardSkin() {
  Skin s;
  s.options =
      "[GLOBALINFO]\r\n"
      "VERSION=14.00\r\n"
      "AUTHOR=Test author\r\n"
      "DESCRIPTION=Engine test skin\r\n"
      "MASTERBITMAP=MASTER.BMP\r\n"
      "COLOR=15790320\r\n"
      "FONTCOLOR=0\r\n"
      "BORDERCOLOR=8421504\r\n"
      "BOXCHECKED=@0000@0000@0016@0016@1@0\r\n"
      "TITLEHEIGHT=24\r\n"
      "[FORM]\r\n"
      "COLOR=15790320\r\n"
      "FONTCOLOR=0\r\n"
      "STATES=1\r\n"
      "PATTERN=FORMBG.BMP\r\n"
      "[BUTTON]\r\n"
      "STATES=3\r\n"
      "COLOR=14737632\r\n"
      "HOTCOLOR=16777215\r\n"
      "COLOR2=12632256\r\n"
      "FONTCOLOR=0\r\n"
      "GLOW=1\r\n"
      "BORDERSMASK=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n"
      "[SPEEDBUTTON]\r\n"
      "PARENTCLASS=BUTTON\r\n"
      "[TOOLBUTTON]\r\n"
      "PARENTCLASS=SPEEDBUTTON\r\n"
      "STATES=2\r\n"
      "[EDIT]\r\n"
      "COLOR=16777215\r\n"
      "FONTCOLOR=0\r\n"
      "STATES=2\r\n"
      "BORDERSMASK=^0064^0000^0070^0012^0001^0001^0001^0001^1^1^00\r\n"
      "[TABTOP]\r\n"
      "TABSCOVERING=2\r\n"
      "BORDERSMASK=^0064^0016^0094^0026^0002^0002^0002^0002^3^0^01\r\n"
      "[PANEL]\r\n"
      "COLOR=13421772\r\n"
      "PATTERN=!Panel.png!1!0!1\r\n"
      "IMAGEPERCENT=100\r\n"
      "[PANEL_LOW]\r\n"
      "PARENTCLASS=PANEL\r\n"
      "[HINT]\r\n"
      "COLOR=14745599\r\n"
      "FONTCOLOR=4210752\r\n"
      "PATTERN=FORMBG.BMP\r\n"
      "[SELECTION]\r\n"
      "STATES=2\r\n"
      "COLOR=10040115\r\n"
      "FONTCOLOR=16777215\r\n"
      "HOTCOLOR=13395456\r\n"
      "HOTFONTCOLOR=16777215\r\n"
      "[MENUITEM]\r\n"
      "STATES=2\r\n"
      "COLOR=15790320\r\n"
      "HOTCOLOR=10040115\r\n"
      "HOTFONTCOLOR=16777215\r\n"
      "[CHECKBOX]\r\n"
      "TRANSPARENCY=100\r\n"
      "HOTTRANSPARENCY=100\r\n"
      "STATES=2\r\n";
  s.files.push_back({"MASTER.BMP", Bmp24(128, 64, MasterPixel)});
  s.files.push_back({"FORMBG.BMP", Bmp24(8, 8, [](int x, int y) { return (x + y) % 2 ? 0xE0E0E0u : 0xF0F0F0u; })});
  s.files.push_back({"Panel.png", Png32(4, 4, [](int x, int) { return 0x80000000u | (0x40u * x); })});
  return s;
}

Skin Pictures(int Whole, std::uint64_t Pixels) {
  constexpr int kSide = 2048;
  const auto zero = [](int, int) { return 0u; };
  static const std::string whole = Png32(kSide, kSide, zero);
  Skin s;
  s.options = "[PICTURES]\r\n";
  auto add = [&](std::string data) {
    const std::string n = std::to_string(s.files.size());
    s.options += "P" + n + "=!PIC" + n + ".PNG!1!0!1\r\n";
    s.files.push_back({"PIC" + n + ".PNG", std::move(data)});
  };
  for (int i = 0; i < Whole; ++i) add(whole);
  if (Pixels >= kSide) add(Png32(kSide, static_cast<int>(Pixels / kSide), zero));
  if (Pixels % kSide) add(Png32(static_cast<int>(Pixels % kSide), 1, zero));
  return s;
}

Skin With(Skin skin, const Skin& More) {
  skin.options += More.options;
  skin.files.insert(skin.files.end(), More.files.begin(), More.files.end());
  return skin;
}

std::uint32_t CheckImageColor(int Image, int Frame) {
  return (0x30u * static_cast<std::uint32_t>(Image + 1)) << 16 | (0x40u * static_cast<std::uint32_t>(Frame + 1)) << 8 |
         0x10u;
}

void AddCheckImages(Skin& skin) {
  static const char* const names[] = {"BOXUNCHECKED", "BOXCHECKED", "BOXGRAYED", "RADIOUNCHECKED", "RADIOCHECKED"};
  std::string keys;
  for (int i = 0; i < 5; ++i) {
    const std::string file = std::string(names[i]) + ".BMP";
    skin.files.push_back({file, Bmp24(48, 16, [i](int x, int) { return CheckImageColor(i, x / 16); })});
    keys += std::string(names[i]) + "=!" + file + "!3!0!2\r\n";
  }
  const std::string standard = "BOXCHECKED=@0000@0000@0016@0016@1@0\r\n";
  const auto at = skin.options.find(standard);
  if (at != std::string::npos) skin.options.erase(at, standard.size());
  const std::string global = "[GLOBALINFO]\r\n";
  skin.options.insert(skin.options.find(global) + global.size(), keys);
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "skintest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& data) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string WriteFolder(const Skin& skin, const std::string& dir, const std::string& name) {
  const std::string folder = dir + name + "/";
  WriteFile(folder + "Options.dat", skin.options);
  for (const File& f : skin.files) WriteFile(folder + f.name, f.data);
  return folder;
}

std::string Pack(const Skin& skin, const std::string* preview) {
  std::vector<PackEntry> entries{{"Options.dat", skin.options}};
  for (const File& f : skin.files) entries.push_back({f.name, f.data});
  return PackEntries(entries, preview);
}

// ---- Owner -----------------------------------------------------------------------------------------------------

Owner::Owner() : master(skin::NewBitmap32(0, 0)) {}

Owner::~Owner() = default;

void Owner::OpenFolder(const std::string& folder) {
  packed.reset();
  options = std::make_unique<rtl::TMemIniFile>(rtl::AnsiToString(folder + "Options.dat", rtl::CP_UTF8));
  options->SetCaseSensitive(true);
  info.SkinPath = rtl::AnsiToString(folder, rtl::CP_UTF8);
  info.OptionsDat = options.get();
  info.Active = true;
  skin::LoadMasterBitmap(master.get(), *options, info.SkinPath, nullptr);
}

void Owner::OpenPacked(const std::string& file) {
  skin::TacSkinConvertor* convertor = nullptr;
  skin::LoadPackedSkinFile(rtl::AnsiToString(file, rtl::CP_UTF8), convertor);
  packed.reset(convertor);
  options = std::make_unique<rtl::TMemIniFile>();
  options->SetCaseSensitive(true);
  if (packed && packed->Options) {
    packed->Options->SetPosition(0);
    options->LoadFromStream(packed->Options);
  }
  info.SkinPath = rtl::AnsiToString(fs::path(file).parent_path().string() + "/", rtl::CP_UTF8);
  info.OptionsDat = options.get();
  info.Active = true;
  skin::LoadMasterBitmap(master.get(), *options, info.SkinPath, packed.get());
}

void Owner::ReloadSkinData(skin::TacSkinData* data) {
  data->Reset();
  data->LoadParams();
  data->LoadAllMasks();
  skin::ReadSkinPalette(*options, *data, palette);  // the label colour for appended sections
  data->LoadAllGeneralData();
  data->InitConstantIndexes();
  data->InitMaskIndexes();
  data->InitMaskParams();
  skin::ReadSkinPalette(*options, *data, palette);
  data->CheckShadows();
}

skin::TacSkinData* Owner::Load(int ppi) {
  auto data = std::make_unique<skin::TacSkinData>(this, ppi);
  scalePPI = ppi;
  data->Init();
  return data.release();
}

}  // namespace testskin
