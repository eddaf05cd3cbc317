#include "skin/paint/Borders.h"

#include <algorithm>
#include <memory>

#include "platform/gdi/gdi.h"
#include "skin/engine/sMaskData.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/Gradients.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

TColor OwnColor(forms::TControl* Control) { return Control ? Control->Color() : forms::clBtnFace; }

bool IsWhole(TBitmap* Bmp, const TRect& R) {
  return R.left == 0 && R.top == 0 && R.right == Bmp->Width() && R.bottom == Bmp->Height();
}

}  // namespace

TControlBgColorQuery ControlBgColorQuery = OwnColor;

void PaintSectionBgAlpha(int SkinIndex, int State, const TRect& R, TColor Color, TacSkinData* SkinData, TBitmap* Bmp) {
  if (!Bmp || !IsValidSection(SkinData, SkinIndex) || R.left >= R.right || R.top >= R.bottom) return;
  const TsGeneralData& s = SkinData->gd[SkinIndex];
  const TsGenState& p = s.Props[std::clamp(State, 0, 2)];
  // A fully transparent state leaves a part of the bitmap as it is and clears the whole bitmap.
  if (p.Transparency >= 100) {
    if (IsWhole(Bmp, R)) FillColorRect(Bmp, R, 0, 0);
    return;
  }
  const bool own = Color == 0xFF00FF;
  const int t = own ? p.Transparency : 0, img = own ? p.ImagePercent : 0, grad = own ? p.GradientPercent : 0;
  const TColor c = TColor(forms::ColorToRGB(own ? p.Color : Color));
  const std::uint8_t alpha = std::uint8_t((100 - t) * 255 / 100);
  const TsMaskData* tex = own && IsValidImage(SkinData, p.TextureIndex) ? &SkinData->ma[p.TextureIndex] : nullptr;
  TBitmap* texBmp = tex ? SkinImageSource(*tex) : nullptr;
  const TsGradArray& points = p.GradientArray;
  // Gradient over texture in one step. Its alpha follows the transparency like every other step.
  if (img + grad == 100 && grad >= 1 && grad <= 99 && tex && texBmp && tex->DrawMode == 0 && !points.empty() &&
      points[0].Mode < 2) {
    PaintGradientOverTexture(Bmp, R, points, alpha, std::uint8_t(img * 255 / 100), tex->R, texBmp);
    return;
  }
  bool textured = false;
  if (img > 0 && tex && texBmp) {
    TRect left = R;
    if (tex->MaskType != 0)
      PaintMaskedTextureFill(Bmp, left, acEmptyCacheInfo, tex->DrawMode, *tex);
    else
      PaintTextureFill(Bmp->Canvas(), left, texBmp, tex->DrawMode, *tex);
    if (left.left != -1 || left.right != -1) FillColorRect(Bmp, left, c, 255);
    textured = true;
  }
  if (grad > 0) {
    const int w = R.right - R.left, h = R.bottom - R.top;
    if (textured) {
      std::unique_ptr<TBitmap> work(NewBitmap32(w, h));
      if (points.empty())
        FillColorRect(work.get(), TRect{0, 0, w, h}, c, 255);
      else
        PaintGradArray(work.get(), TRect{0, 0, w, h}, points);
      BlendBitmapRect(Bmp, work.get(), std::uint8_t(std::min(img * 255 / 100, 255)), TPoint{R.left, R.top},
                      TRect{0, 0, w, h});
    } else if (points.empty()) {
      FillColorRect(Bmp, R, c, 255);
      return;
    } else {
      // The gradient is painted with the state's alpha from a copy: the skin's own points stay as loaded, so the
      // section looks the same to the other painters whatever was painted first.
      TsGradArray withAlpha = points;
      withAlpha[0].Mode |= gmUseAlpha;
      for (TsGradPoint& g : withAlpha) g.Color.A = alpha;
      PaintGradArray(Bmp, R, withAlpha);
    }
  }
  const int share = img + grad;
  if (share > 0 && share < 100) {
    // The colour blend counts Right and Bottom in; the last column and row of R are its edge.
    BlendColorRect(Bmp, TRect{R.left, R.top, R.right - 1, R.bottom - 1}, std::uint8_t(share * 255 / 100), c);
    return;
  }
  if (share != 0) return;
  const std::uint32_t first =
      (R.left >= 0 && R.top >= 0 && R.left < Bmp->Width() && R.top < Bmp->Height() &&
       Bmp->PixelFormat() == forms::TPixelFormat::pf32bit)
          ? GetPixel32(Bmp, R.left, R.top)
          : 0;
  if (first == 0)
    FillColorRect(Bmp, R, c, alpha);
  else if (t == 0)
    FillColorRect(Bmp, R, c, 255);
  else
    TintRectToColor(Bmp, R, c, std::uint8_t(std::max<int>(first >> 24, alpha)), 100 - t);
}

void PaintSectionAlpha(int SkinIndex, int State, TacSkinData* SkinData, TBitmap* Bmp, const TRect& R) {
  if (!Bmp || R.left >= R.right || R.top >= R.bottom || !IsValidSection(SkinData, SkinIndex)) return;
  if (R.left < 0 || R.top < 0 || R.right > Bmp->Width() || R.bottom > Bmp->Height()) return;
  const TsGeneralData& s = SkinData->gd[SkinIndex];
  const int state = std::max(0, std::min(State, s.States - 1));
  const int w = R.right - R.left, h = R.bottom - R.top;
  // What lies under R now shows through the border image's transparent corners.
  std::unique_ptr<TBitmap> saved(NewBitmap32(w + 1, h + 1));
  win::BitBlt(saved->Canvas()->Handle(), 0, 0, w + 1, h + 1, Bmp->Canvas()->Handle(), R.left, R.top, win::SRCCOPY);
  PaintSectionBgAlpha(SkinIndex, std::min(state, 2), R, 0xFF00FF, SkinData, Bmp);
  if (IsValidImage(SkinData, s.BorderIndex)) {
    const TCacheInfo under{saved.get(), -R.left, -R.top, 0xFF00FF, TRect{0, 0, 0, 0}, true};
    PaintSkinImageAlpha(Bmp, R, under, state, SkinData->ma[s.BorderIndex]);
  }
  saved.reset();
  if (IsWhole(Bmp, R)) PremultiplyRect(Bmp, R);
}

void ApplyDisabledKind(TBitmap* Bmp, TsDisabledKind Kind, forms::TControl* Control, const TPoint& Offset,
                       const TCacheInfo& CacheInfo) {
  if (!Bmp || Bmp->Empty()) return;
  if (Kind.Contains(TsDisabledKindItem::dkGrayed)) {
    if (DisabledGrayPercent == -100)
      GrayscaleBitmap(Bmp);
    else
      FilterBitmapPixels(Bmp, SaturationPixelFilter, DisabledGrayPercent * 255 / 100, 0xFF00FF);
  }
  if (!Kind.Contains(TsDisabledKindItem::dkBlended)) return;
  if (CacheInfo.Ready && CacheInfo.Bmp) {
    const int x = CacheInfo.X + Offset.x, y = CacheInfo.Y + Offset.y;
    BlendBitmapRectKeyed(Bmp, 0, 0, kMagentaPixel, DisabledBlendValue,
                         TRect{x, y, x + Bmp->Width() - 1, y + Bmp->Height() - 1}, CacheInfo.Bmp);
    return;
  }
  const TColor bg = (CacheInfo.FillColor & 0xFFFFFF) == 0xFF00FF
                        ? (ControlBgColorQuery ? ControlBgColorQuery(Control) : OwnColor(Control))
                        : CacheInfo.FillColor;
  BlendColorRect(Bmp, TRect{0, 0, Bmp->Width(), Bmp->Height()}, DisabledBlendValue, bg);
}

}  // namespace skin
