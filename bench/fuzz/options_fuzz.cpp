// Fuzz target for the skin options text ("Options.dat") and its image descriptors. The first byte chooses the
// PPI the skin data is loaded for; the rest is the options text of a packed skin without image entries, over a
// 128 x 64 master bitmap, loaded in the skin manager's order. Every value of the text also goes through the
// descriptor normaliser and its field readers. Only the library's own errors may escape (the manager shows them
// and keeps the previous skin); afterwards every named section can be found by its name.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "bench/fuzz/fuzz_check.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/strings.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/sMaskData.h"
#include "skin/paint/sGraphUtils.h"

namespace {

using namespace skin;

// What the skin manager holds for one loaded skin, with the options text from memory.
struct Owner : TacSkinDataOwner {
  TacSkinCommonInfo info;
  std::array<TColor, kPaletteColorCount> palette{};
  std::unique_ptr<TBitmap> master{NewBitmap32(128, 64)};
  TacSkinConvertor packed;
  rtl::TMemIniFile options;
  int ppi = 96;

  TacSkinCommonInfo& SkinInfo() override { return info; }
  std::array<TColor, kPaletteColorCount>& SkinPalette() override { return palette; }
  TBitmap* SkinMasterBitmap() override { return master.get(); }
  TacSkinConvertor* PackedSkin() override { return &packed; }
  rtl::TStrings* CommonSectionsText() override { return nullptr; }
  int ScaleInt(int value) override { return value * ppi / 96; }
  int SkinBrightness() override { return 0; }
  bool IsActive() override { return info.Active; }
  bool ExtendedBordersOn() override { return true; }
  TacScaleMode CurrentScaleMode() override { return TacScaleMode::sm100; }
  int CustomPixelsPerInch() override { return 96; }
  int GetBorderImageFlags(const TsMaskData&) override { return 0; }
  void ReloadSkinData(TacSkinData* data) override {
    data->Reset();
    data->LoadParams();
    data->LoadAllMasks();
    ReadSkinPalette(options, *data, palette);
    data->LoadAllGeneralData();
    data->InitConstantIndexes();
    data->InitMaskIndexes();
    data->InitMaskParams();
    ReadSkinPalette(options, *data, palette);
    data->CheckShadows();
  }
};

void checkDescriptor(const String& value) {
  try {
    const AnsiString d = NormalizeImageDescriptor(rtl::UpperCase(rtl::StringToAnsi(value)));
    ReadImageRecord(d);
    DescriptorRect5(d);
  } catch (const rtl::EConvertError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Owner owner;
  owner.ppi = acScalePPI[data[0] & 3];
  owner.options.SetCaseSensitive(true);
  rtl::TMemoryStream text;
  if (size > 1) text.WriteBuffer(data + 1, static_cast<rtl::Int64>(size - 1));
  text.SetPosition(0);
  owner.options.LoadFromStream(&text);
  owner.info.OptionsDat = &owner.options;
  owner.info.Active = true;

  rtl::TStringList sections, values;
  owner.options.ReadSections(&sections);
  for (rtl::Integer s = 0; s < sections.Count(); ++s) {
    owner.options.ReadSectionValues(sections.Strings(s), &values);
    for (rtl::Integer v = 0; v < values.Count(); ++v) checkDescriptor(values.ValueFromIndex(v));
  }

  TacSkinData skinData(&owner, owner.ppi);
  try {
    skinData.Init();
  } catch (const rtl::Exception&) {
    return 0;
  }
  for (const TsGeneralData& g : skinData.gd) check(g.ClassName.empty() || skinData.SectionIndex(g.ClassName) >= 0);
  return 0;
}
