// Shadows and outer effects: the window shadows drawn or cut from the skin, and each section's outer image.
#include "skin/engine/sMaskData.h"

#include <algorithm>
#include <memory>

#include "platform/rtl/strings.h"
#include "skin/engine/sMaskInternal.h"
#include "skin/paint/Gradients.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using namespace maskdata;

namespace {
// Each pixel of R gets the colour of its nearest side (the one-colour case: T is magenta).
void FillFrameImage(TBitmap* Bmp, const TRect& R, TColor L, TColor B, TColor Rt, TColor T) {
  PixelRows d;
  if (!d.Open(Bmp)) return;
  const int w = R.right - R.left, h = R.bottom - R.top;
  auto px = [](TColor c) { return (SwapRedBlue(static_cast<std::uint32_t>(c)) & 0xFFFFFF) | 0xFF000000u; };
  for (int y = R.top; y < R.bottom; ++y)
    for (int x = R.left; x < R.right; ++x) {
      if (!d.Contains(x, y)) continue;
      if (T == 0xFF00FF) {
        d.At(x, y) = px(L);
        continue;
      }
      // Distances to each side, compared on the scale of a square so that the diagonals split the rectangle.
      const long long dl = (long long)(x - R.left) * h, dr = (long long)(R.right - 1 - x) * h;
      const long long dt = (long long)(y - R.top) * w, db = (long long)(R.bottom - 1 - y) * w;
      const long long m = std::min({dl, dr, dt, db});
      d.At(x, y) = px(m == dl ? L : m == dt ? T : m == dr ? Rt : B);
    }
}
}  // namespace

namespace {
// The drawn window shadow, WndShadowSize * 2 square.
TBitmap* MakeWindowShadow(TColor Color, int Radius, int Offset, int Size) {
  std::unique_ptr<TBitmap> shadow(CreateShadowBitmap(Color, ShadowExtent(Radius), ShadowExtent(Offset), 0, 0, 0, 0));
  return Resampled(shadow.get(), 2 * ShadowExtent(Size), 2 * ShadowExtent(Size), 0);
}
}  // namespace

TBitmap* TacSkinData::GetActiveShadow() {
  if (!rsta) rsta = MakeWindowShadow(WndShadowColorA, WndShadowRadius, WndShadowOffset, WndShadowSize);
  return rsta;
}

TBitmap* TacSkinData::GetPassiveShadow() {
  if (!rsti) rsti = MakeWindowShadow(WndShadowColorN, WndShadowRadius, WndShadowOffset, WndShadowSize);
  return rsti;
}

void TacSkinData::LoadOuterEffect(TacOutEffData& Effect, const String& Key) {
  const TMemIniFile* ini = Options();
  const int global = SectionIndex(kGlobalInfo);
  auto scaleInt = [&](int v) { return FOwner ? FOwner->ScaleInt(v) : v; };
  if (Effect.Source == 0) {
    Effect.Mask = -1;
    return;
  }
  if (Effect.Source == 1) {
    Effect.Mask = -1;
    String value;
    bool plainAboveStep0 = false;
    if (ScaleValue > 0) value = ini->ReadString(kGlobalInfo, Key + acScaleSuffix[std::min(ScaleValue, 3)], String());
    if (value.empty()) {
      value = ini->ReadString(kGlobalInfo, Key, String());
      plainAboveStep0 = ScaleValue > 0;
    }
    if (value.empty()) return;
    const ImageRecord f = ReadImageRecord(NormalizeImageDescriptor(rtl::UpperCase(rtl::StringToAnsi(value))));
    // The record's image type is not asked: an outer effect's image is a border.
    const int d = AddMask(global, Key, f.maskType, f.drawMode, f.imageCount, f.r, TacImgType::itisaBorder, kGlobalInfo);
    TsMaskData& m = ma[d];
    m.MulPPi = m.DivPPI = PPI;  // a variant or the plain image, rescaled below when needed
    m.WL = f.wl;
    m.WT = f.wt;
    m.WR = f.wr;
    m.WB = f.wb;
    // A descriptor naming its own image file is read from it, as every other image descriptor of the skin is.
    if (!LoadMaskImage(m, f.file, false)) {
      DropImagesFrom(d);
      return;
    }
    TBitmap* source = m.Bmp ? m.Bmp : (FOwner ? FOwner->SkinMasterBitmap() : nullptr);
    m.R = ClipToBitmap(m.R, source);
    // An image shared with another record through the cache may have been rescaled already.
    const bool rescaled = m.MulPPi != m.DivPPI;
    if (plainAboveStep0 && !rescaled && source && !IsEmptyRect(m.R)) {
      m.WL = static_cast<rtl::SmallInt>(scaleInt(m.WL));
      m.WT = static_cast<rtl::SmallInt>(scaleInt(m.WT));
      m.WR = static_cast<rtl::SmallInt>(scaleInt(m.WR));
      m.WB = static_cast<rtl::SmallInt>(scaleInt(m.WB));
      const int w = m.R.right - m.R.left, h = m.R.bottom - m.R.top;
      const int halves = m.MaskType == 1 ? 2 : 1;
      const int part = h / halves;
      const int newW = scaleInt(w), newPart = scaleInt(part);
      TBitmap* scaled = NewBitmap32(newW, newPart * halves);
      // The image and its mask half are resampled separately, in the packed layout the painters read, so that
      // neither bleeds into the other; the mask is not unpacked into the image's alpha for one resample and packed
      // again, which would cost two more copies of every effect image.
      for (int half = 0; half < halves; ++half) {
        std::unique_ptr<TBitmap> piece(CopyBlock(source, m.R.left, m.R.top + half * part, w, part));
        std::unique_ptr<TBitmap> resized(Resampled(piece.get(), newW, newPart, 0));
        PutBlock(scaled, resized.get(), 0, half * newPart);
      }
      AddBmpData(scaled, u"Outer", m.MaskType, PPI, m.R, TRect{}, kGlobalInfo + u"-" + Key);
      m.Bmp = scaled;
      m.R = TRect{0, 0, scaled->Width(), scaled->Height()};
    }
    Effect.Mask = d;
    return;
  }
  std::unique_ptr<TBitmap> shadow(
      CreateShadowBitmap(static_cast<TColor>(0xFF000000u), ShadowExtent(Effect.Radius), 0, 1, ShadowExtent(Effect.Blur),
                         ShadowExtent(Effect.OffsetL + Effect.OffsetR), ShadowExtent(Effect.OffsetT + Effect.OffsetB)));
  const int sw = shadow->Width(), sh = shadow->Height();
  if (Effect.WidthL == -1) Effect.WidthL = (sw + Effect.OffsetL - Effect.OffsetR - 1) / 2;
  if (Effect.WidthR == -1) Effect.WidthR = (sw + Effect.OffsetR - Effect.OffsetL - 1) / 2;
  if (Effect.WidthT == -1) Effect.WidthT = (sh + Effect.OffsetT - Effect.OffsetB - 1) / 2;
  if (Effect.WidthB == -1) Effect.WidthB = (sh + Effect.OffsetB - Effect.OffsetT - 1) / 2;
  TBitmap* bmp = NewBitmap32(sw, 2 * sh);
  FillFrameImage(bmp, TRect{0, 0, sw, sh}, Effect.ColorL, Effect.ColorB, Effect.ColorR, Effect.ColorT);
  PutBlock(bmp, shadow.get(), 0, sh);
  AddBmpData(bmp, u"OuterCalc", 1, PPI, TRect{}, TRect{}, kGlobalInfo + u"-" + Key);
  const int d = AddMask(global, Key, 1, 1, 1, TRect{0, 0, sw, 2 * sh}, TacImgType::itisaBorder, kGlobalInfo);
  TsMaskData& m = ma[d];
  m.Bmp = bmp;
  // Drawn at this data's density, not at 96: the record's density says what its picture is, should it be rescaled.
  m.DivPPI = PPI;
  m.WL = static_cast<rtl::SmallInt>(Effect.WidthL);
  m.WT = static_cast<rtl::SmallInt>(Effect.WidthT);
  m.WR = static_cast<rtl::SmallInt>(Effect.WidthR);
  m.WB = static_cast<rtl::SmallInt>(Effect.WidthB);
  Effect.Mask = d;
}

void TacSkinData::MakeOuterImage(int SectionIndex) {
  TsGeneralData& g = gd[SectionIndex];
  const TRect& o = g.OuterOffset;
  const int l = std::max(0, int(o.left)), t = std::max(0, int(o.top)), r = std::max(0, int(o.right)),
            b = std::max(0, int(o.bottom));
  std::unique_ptr<TBitmap> shadow(
      CreateShadowBitmap(g.OuterColorL, ShadowExtent(g.OuterRadius), 0, 1, ShadowExtent(g.OuterBlur), l + r, t + b));
  const int sw = shadow->Width(), sh = shadow->Height();
  TBitmap* bmp = NewBitmap32(sw, 2 * sh);
  if (g.OuterMode == 3)
    FillFrameImage(bmp, TRect{0, 0, sw, sh}, g.OuterColorL, 0, 0, 0xFF00FF);
  else
    FillFrameImage(bmp, TRect{0, 0, sw, sh}, g.OuterColorL, g.OuterColorB, g.OuterColorR, g.OuterColorT);
  PutBlock(bmp, shadow.get(), 0, sh);
  const int d =
      AddMask(SectionIndex, u"OUTERMASK", 1, 1, 1, TRect{0, 0, sw, 2 * sh}, TacImgType::itisaBorder, g.ClassName);
  TsMaskData& m = ma[d];
  m.Bmp = bmp;
  m.DivPPI = PPI;  // drawn at this density, as the drawn outer effects are
  m.Width = sw;
  m.Height = 2 * sh;
  m.WL = static_cast<rtl::SmallInt>((m.Width + o.left - o.right) / 2);
  m.WR = static_cast<rtl::SmallInt>((m.Width + o.right - o.left) / 2);
  m.WT = static_cast<rtl::SmallInt>((sh + o.top - o.bottom) / 2);
  m.WB = static_cast<rtl::SmallInt>((sh + o.bottom - o.top) / 2);
  AddBmpData(bmp, u"Outer" + rtl::IntToStr(d), 1, PPI, TRect{}, TRect{}, g.ClassName + u"-OUTERMASK");
  g.OuterMask = d;
}

void TacSkinData::CheckShadows() {
  delete ShdaTemplate;
  ShdaTemplate = nullptr;
  delete ShdiTemplate;
  ShdiTemplate = nullptr;
  FormShadowSize = TRect{};
  // Called while a skin loads, before the manager counts it active: the loaded data is what matters.
  if (!FOwner || !FOwner->ExtendedBordersOn()) return;
  if (ExBorder >= 0 && ExBorder < static_cast<int>(ma.size())) {
    const TsMaskData& m = ma[ExBorder];
    if (ExDrawMode != 0)
      FormShadowSize = TRect{ExContentOffs, ExContentOffs, ExContentOffs, ExContentOffs};
    else
      FormShadowSize = TRect{std::max(0, m.WL - ExContentOffs), std::max(0, m.WT - ExContentOffs),
                             std::max(0, m.WR - ExContentOffs), std::max(0, m.WB - ExContentOffs)};
    TBitmap* source = m.Bmp ? m.Bmp : FOwner->SkinMasterBitmap();
    const TRect r = ClipToBitmap(m.R, source);
    const int w = std::min(m.Width, int(r.right - r.left)), h = std::min(m.Height, int(r.bottom - r.top));
    ShdiTemplate = CopyBlock(source, r.left, r.top, w, h);
    ShdaTemplate = m.ImageCount > 1 ? CopyBlock(source, r.left + w, r.top, w, h) : CopyBlock(ShdiTemplate, 0, 0, w, h);
    return;
  }
  // Copies: the cached shadows are freed on their own.
  TBitmap* a = GetActiveShadow();
  TBitmap* i = GetPassiveShadow();
  ShdaTemplate = CopyBlock(a, 0, 0, a->Width(), a->Height());
  ShdiTemplate = CopyBlock(i, 0, 0, i->Width(), i->Height());
  FormShadowSize = TRect{WndShadowSize, std::max(0, WndShadowSize - WndShadowOffset), WndShadowSize,
                         std::max(0, WndShadowSize + WndShadowOffset)};
}

}  // namespace skin
