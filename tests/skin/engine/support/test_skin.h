#pragma once
// A small but complete skin for the engine's tests, written to a temporary folder as a skin folder
// ("Options.dat", a BMP master bitmap, separate BMP and PNG images) and as a packed ".asz" file; and a minimal
// owner of skin data that loads it the way the skin manager does, so that tests of later units can work with
// real skin data without a manager.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/inifiles.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/sMaskData.h"
#include "tools/skin/skin_pack.h"

namespace testskin {

// Pixel colours as 0xRRGGBB.
using PixelFn = std::function<std::uint32_t(int x, int y)>;
// A 24-bit BMP file.
std::string Bmp24(int width, int height, const PixelFn& rgb);
// An RGBA PNG file; the function gives 0xAARRGGBB.
std::string Png32(int width, int height, const PixelFn& argb);
// A baseline JPEG file of the best quality.
std::string Jpeg(int width, int height, const PixelFn& rgb);

struct File {
  std::string name;
  std::string data;
};

struct Skin {
  std::string options;      // the text of "Options.dat"
  std::vector<File> files;  // master bitmap, images, fonts
  File* Find(const std::string& name);
};

// The master bitmap is 128 x 64: check box glyph at (0, 0, 16, 16); the button's border, 3 masked frames of
// 20 x 20, at (0, 16, 60, 56); the edit's border, one masked 6 x 6 frame with 1-pixel borders, at (64, 0, 70, 12);
// the top tab's border, 3 unmasked 10 x 10 frames, at (64, 16, 94, 26). Magenta marks keyed pixels in the
// button's corners. Separate images: "FORMBG.BMP" (8 x 8, used by two sections) and "Panel.png" (4 x 4 with
// alpha; its descriptor names it in upper case, as skins do).
Skin StandardSkin();
// Pictures of zeros (transparent black PNGs) for the bound on a skin's pictures together: the section "[PICTURES]"
// of the options, its keys P0, P1, ... naming PIC0.PNG, PIC1.PNG, ..., and those files. Whole pictures of 2048 x
// 2048 pixels, then Pixels (fewer than 2048 x 2048) more in two pictures: a band of rows 2048 wide, and a row.
Skin Pictures(int Whole, std::uint64_t Pixels = 0);
// The skin with the options and files of More added.
Skin With(Skin skin, const Skin& More);
// Colour of the master bitmap's pixel as 0xRRGGBB.
std::uint32_t MasterPixel(int x, int y);
// Check and radio images for the tests of check controls: separate 48 x 16 BMP files of three one-colour 16 x 16
// frames (normal, hot, pressed) named in [GLOBALINFO] as BOXUNCHECKED, BOXCHECKED (instead of the standard one-frame
// image), BOXGRAYED, RADIOUNCHECKED and RADIOCHECKED.
void AddCheckImages(Skin& skin);
// 0xRRGGBB of a frame of those images: Image 0..2 the boxes by check state, 3 and 4 the radio images.
std::uint32_t CheckImageColor(int Image, int Frame);

// A temporary folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }  // with a trailing '/'

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& data);
std::string ReadFile(const std::string& path);
// Writes the skin as folder Dir/Name/ (Options.dat and files); returns the folder with a trailing '/'.
std::string WriteFolder(const Skin& skin, const std::string& dir, const std::string& name);

// Packed files are built by the skin generator's writer.
using skinpack::LE32;
using skinpack::PackEntries;
using skinpack::PackEntry;
using skinpack::Zlib;
// The skin packed: "Options.dat" first, then its files.
std::string Pack(const Skin& skin, const std::string* preview = nullptr);

// Owns what a skin manager would hold for one loaded skin and runs the load steps in the manager's order.
class Owner : public skin::TacSkinDataOwner {
 public:
  Owner();
  ~Owner() override;
  // Reads the options and the master bitmap from a skin folder (with a trailing '/') or from a packed file.
  void OpenFolder(const std::string& folder);
  void OpenPacked(const std::string& file);
  // Loads skin data at a PPI; the caller owns the result. Conversion errors of the options propagate.
  skin::TacSkinData* Load(int ppi);

  skin::TacSkinCommonInfo& SkinInfo() override { return info; }
  std::array<skin::TColor, skin::kPaletteColorCount>& SkinPalette() override { return palette; }
  skin::TBitmap* SkinMasterBitmap() override { return master.get(); }
  skin::TacSkinConvertor* PackedSkin() override { return packed.get(); }
  rtl::TStrings* CommonSectionsText() override { return commonSections.get(); }
  int ScaleInt(int value) override { return value * scalePPI / 96; }
  int SkinBrightness() override { return 0; }
  bool IsActive() override { return info.Active; }
  bool ExtendedBordersOn() override { return extendedBorders; }
  skin::TacScaleMode CurrentScaleMode() override { return scaleMode; }
  int CustomPixelsPerInch() override { return customPPI; }
  int GetBorderImageFlags(const skin::TsMaskData&) override { return 0; }
  void ReloadSkinData(skin::TacSkinData* data) override;

  skin::TacSkinCommonInfo info;
  std::array<skin::TColor, skin::kPaletteColorCount> palette{};
  std::unique_ptr<skin::TBitmap> master;
  std::unique_ptr<skin::TacSkinConvertor> packed;
  std::unique_ptr<rtl::TStringList> commonSections;
  std::unique_ptr<rtl::TMemIniFile> options;
  int scalePPI = 96;
  skin::TacScaleMode scaleMode = skin::TacScaleMode::sm100;
  int customPPI = 96;  // the manager's density in its custom mode
  bool extendedBorders = false;
};

}  // namespace testskin
