#include "skin/paint/sGlyphUtils.h"

#include <memory>

#include "platform/win/flagsets.h"
#include "platform/win/winuser.h"
#include "skin/engine/LibraryResources.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

TsCharImageList* StdCharGlyphs = nullptr;
TsAlphaImageList* StdPngGlyphs = nullptr;

// ---- Added glyph -------------------------------------------------------------------------------------------------
TacAddedGlyph::TacAddedGlyph(forms::TWinControl* AOwner, TsCommonData* ASkinData)
    : SkinData(ASkinData), FOwner(AOwner), FImageChangeLink(std::make_unique<forms::TChangeLink>()) {
  FImageChangeLink->OnChange = [this](rtl::TObject*) { Invalidate(true); };
}

TacAddedGlyph::~TacAddedGlyph() {
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
}

void TacAddedGlyph::SetBlend(int Value) {
  if (FBlend == Value) return;
  FBlend = Value;
  Invalidate(false);
}

void TacAddedGlyph::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Invalidate(true);
}

void TacAddedGlyph::SetGrayed(bool Value) {
  if (FGrayed == Value) return;
  FGrayed = Value;
  Invalidate(false);
}

void TacAddedGlyph::SetColorTone(TColor Value) {
  if (FColorTone == Value) return;
  FColorTone = Value;
  Invalidate(false);
}

void TacAddedGlyph::SetImages(forms::TCustomImageList* Value) {
  if (FImages == Value) return;
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink.get());
    if (FOwner) FImages->FreeNotification(FOwner);
  }
  Invalidate(true);
}

forms::TCustomImageList* TacAddedGlyph::GlyphList() const {
  if (FImages && FImageIndex >= 0 && FImageIndex < GetImageCount(FImages)) return FImages;
  return GetStdGlyphList();
}

int TacAddedGlyph::ImageCount() const {
  forms::TCustomImageList* l = GlyphList();
  const int w = GetImageWidth(l, -1, 96), h = GetImageHeight(l, -1, 96);
  return h == 0 || w % h != 0 ? 1 : w / h;
}

int TacAddedGlyph::Width() const {
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  return GetImageWidth(GlyphList(), FImageIndex, sd ? sd->PPI : 96) / ImageCount();
}

int TacAddedGlyph::Height() const { return GetImageHeight(GlyphList(), FImageIndex, GetSkinDataPPI(SkinData)); }

void TacAddedGlyph::Invalidate(bool UpdateCoords) {
  // Only edits own an added glyph, and they hand over their skin data with it.
  if (SkinData) SkinData->Invalidate();
  if (UpdateCoords && FOwner && FOwner->HandleAllocated())
    win::SetWindowPos(FOwner->Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
}

// ---- Standard glyph lists ----------------------------------------------------------------------------------------
namespace {

struct CharGlyph {
  std::uint16_t Char;
  double Scaling;
  int OffsetY;
};
constexpr CharGlyph kCharGlyphs[] = {
    {0xF016, 1.0, 0},  {0xF115, 1.0, 0}, {0xF274, 1.0, 0}, {0xF141, 1.0, 4}, {0xF1EC, 1.0, 0},
    {0xF111, 0.75, 0}, {0xF00C, 1.0, 0}, {0xF047, 0.9, 1}, {0xF1FB, 1.0, 0}, {0xF00C, 1.1, 0},
    {0xF00D, 1.1, 0},  {0xF067, 0.8, 2}, {0xF0D8, 1.3, 0}, {0xF01E, 0.9, 1}, {0xF048, 0.8, 2},
    {0xF053, 0.8, 2},  {0xF054, 0.8, 2}, {0xF051, 0.8, 2}, {0xF068, 0.8, 2}, {0xF00C, 0.8, 0},
    {0xF00D, 0.8, 0},  {0x30, 1.0, 0},   {0x31, 1.0, 0},   {0x32, 1.0, 0},   {0x72, 1.0, 0},
};
constexpr int kFirstSymbolGlyph = 21;  // from here on the symbol font's characters

}  // namespace

void CreateStdCharGlyphs() {
  if (StdCharGlyphs) return;
  StdCharGlyphs = new TsCharImageList(nullptr);
  StdCharGlyphs->AfterConstruction();
  StdCharGlyphs->SetWidth(16);
  StdCharGlyphs->SetHeight(14);
  StdCharGlyphs->AcBeginUpdate();
  for (int i = 0; i < int(std::size(kCharGlyphs)); ++i) {
    TacCharListItem* item = StdCharGlyphs->Items()->Add();
    if (i >= kFirstSymbolGlyph) item->SetFontName(u"Marlett");
    item->SetChar(kCharGlyphs[i].Char);
    item->SetScalingFactor(kCharGlyphs[i].Scaling);
    item->SetOffsetY(kCharGlyphs[i].OffsetY);
  }
  StdCharGlyphs->AcEndUpdate(false);
  StdCharGlyphs->GenerateStdList();
  // After generating: a new platform list comes without a background colour.
  StdCharGlyphs->SetBkColor(forms::clWhite);
}

void CreateStdPngGlyphs() {
  if (StdPngGlyphs) return;
  StdPngGlyphs = new TsAlphaImageList(nullptr);
  StdPngGlyphs->AfterConstruction();
  StdPngGlyphs->SetWidth(32);
  StdPngGlyphs->SetHeight(16);
  // Each picture a strip of two 24 x 24 frames, normal and hot, shown at 32 x 16; in the order of TacStdPngGlyph.
  for (const char16_t* name : {u"SF", u"SR", u"SD", u"SE", u"SC"}) {
    const std::span<const std::uint8_t> png = LibraryResource(name);
    rtl::TMemoryStream data;
    data.WriteBuffer(png.data(), std::int64_t(png.size()));
    data.SetPosition(0);
    StdPngGlyphs->TryLoadFromPngStream(&data);
  }
}

forms::TCustomImageList* GetStdGlyphList() {
  if (!acOldGlyphsMode) return StdCharGlyphs;
  CreateStdPngGlyphs();
  return StdPngGlyphs;
}

void StartGlyphUtils() { CreateStdCharGlyphs(); }

void StopGlyphUtils() {
  delete StdCharGlyphs;
  StdCharGlyphs = nullptr;
  delete StdPngGlyphs;
  StdPngGlyphs = nullptr;
}

}  // namespace skin
