#pragma once
// Hand-built skin data for the painting tests: an owner that answers what skin data asks of its manager (its skin
// active or not), and helpers that add sections and images (each image with a bitmap of its own) to a skin data
// object.
#include <array>
#include <memory>
#include <vector>

#include "skin/engine/sMaskData.h"
#include "pixels.h"

namespace testskinpaint {

using namespace skin;

class FakeOwner : public rtl::TObject, public TacSkinDataOwner {
 public:
  bool active = true;
  TacSkinCommonInfo info;
  std::array<TColor, kPaletteColorCount> palette{};
  testpx::Bmp master = testpx::Make(1, 1, 0);

  TacSkinCommonInfo& SkinInfo() override { return info; }
  std::array<TColor, kPaletteColorCount>& SkinPalette() override { return palette; }
  TBitmap* SkinMasterBitmap() override { return master.get(); }
  TacSkinConvertor* PackedSkin() override { return nullptr; }
  rtl::TStrings* CommonSectionsText() override { return nullptr; }
  int ScaleInt(int Value) override { return Value; }
  int SkinBrightness() override { return 0; }
  bool IsActive() override { return active; }
  bool ExtendedBordersOn() override { return false; }
  TacScaleMode CurrentScaleMode() override { return TacScaleMode::sm100; }
  int CustomPixelsPerInch() override { return 96; }
  int GetBorderImageFlags(const TsMaskData&) override { return 0; }
  void ReloadSkinData(TacSkinData*) override {}
};

struct FakeSkin {
  FakeOwner owner;
  TacSkinData data{&owner, 96};
  std::vector<testpx::Bmp> bitmaps;

  // A section whose states all look like State.
  int AddSection(const TsGenState& State, int States = 3) {
    TsGeneralData s;
    s.States = States;
    s.Props.fill(State);
    s.BorderIndex = -1;
    data.gd.push_back(s);
    return int(data.gd.size()) - 1;
  }
  // An image of `frames` frames of w x h over a bitmap the test fills; masked images get the mask rows below.
  int AddImage(int frames, int w, int h, int maskType, int drawMode, std::uint32_t fill) {
    bitmaps.push_back(testpx::Make(frames * w, h * (maskType + 1), fill));
    TsMaskData m;
    m.Bmp = bitmaps.back().get();
    m.R = TRect{0, 0, frames * w, h * (maskType + 1)};
    m.ImageCount = frames;
    m.MaskType = maskType;
    m.DrawMode = drawMode;
    m.Manager = &owner;
    m.Width = w;
    m.Height = h;
    data.ma.push_back(m);
    return int(data.ma.size()) - 1;
  }
  const testpx::Bmp& ImageBitmap(int index) { return bitmaps[index]; }
};

}  // namespace testskinpaint
