#include "skin/paint/Borders.h"

#include <algorithm>
#include <memory>

#include "platform/gdi/gdi.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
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
  const std::uint32_t first = (R.left >= 0 && R.top >= 0 && R.left < Bmp->Width() && R.top < Bmp->Height() &&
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

void PaintControlBorder(win::HDC DC, const TRect& R, int BorderWidth, TRect& ContentRect, int State,
                        TsCommonData* CommonData) {
  if (!CommonData) return;
  TacSkinData* sd = CommonData->CommonSkinData();
  if (!IsValidSection(sd, CommonData->SkinIndex)) return;
  const TColor bg = GetStateBgColor(CommonData, State);
  forms::TControl* owner = CommonData->FOwnerControl;
  TacBackgroundQuery answer;
  if (owner && owner->Parent()) {
    answer.X = owner->Left();
    answer.Y = owner->Top();
    answer.R = TRect{0, 0, owner->Width(), owner->Height()};
    QueryControlBackground(answer, owner->Parent(), false);
  }
  const int W = R.right - R.left, H = R.bottom - R.top;
  const int borderIndex = sd->gd[CommonData->SkinIndex].BorderIndex;
  if (!IsValidImage(sd, borderIndex)) {
    if (BorderWidth != 0 && DC) FillBorderWithColor(DC, R, BorderWidth, BorderWidth, BorderWidth, BorderWidth, bg);
    return;
  }
  const TsMaskData& m = sd->ma[borderIndex];
  const int imageStates = IsValidSection(sd, m.SkinIndex) ? sd->gd[m.SkinIndex].States : 1;
  const int state = std::max(0, std::min(State, imageStates - 1));
  PrepareCacheBitmap(CommonData);
  TBitmap* cache = CommonData->FCacheBmp;
  if (!cache) return;
  const TPoint at = owner ? TPoint{owner->Left(), owner->Top()} : TPoint{0, 0};
  win::HDC cacheDC = cache->Canvas()->Handle();
  if (m.MaskType == 1 && answer.AnswerType == 2 && answer.Bmp) {
    const int strip = std::max<int>({m.WL, m.WT, m.WR, m.WB});
    CopyBorderStrips(cacheDC, R.left, R.top, W, H, answer.Bmp->Canvas()->Handle(), at.x + answer.X + R.left,
                     at.y + answer.Y + R.top, strip, strip, strip, strip);
  }
  TCacheInfo ci = BackgroundQueryToCacheInfo(answer);
  ci.X += at.x;
  ci.Y += at.y;
  PaintSkinImage(cache, R, ci, true, state, m);
  ContentRect = TRect{R.left + m.WL, R.top + m.WT, R.right - m.WR, R.bottom - m.WB};
  if (BorderWidth == 0) return;
  // Where the asked width exceeds the image's border, the band between is the control's background colour.
  const int bw = BorderWidth;
  const int l = std::max(std::min(bw, W - m.WR) - m.WL, 0), t = std::max(std::min(bw, H - m.WB) - m.WT, 0);
  const int r = std::max(std::min(bw, W - m.WL) - m.WR, 0), b = std::max(std::min(bw, H - m.WT) - m.WB, 0);
  FillColorFrame(cache, ContentRect, l, t, r, b, TColor(forms::ColorToRGB(bg)));
  ContentRect = TRect{R.left + bw, R.top + bw, std::max<int>(R.left + bw, R.right - bw),
                      std::max<int>(R.top + bw, R.bottom - bw)};
  if (DC && DC != cacheDC) CopyBorderStrips(DC, R.left, R.top, W, H, cacheDC, R.left, R.top, bw, bw, bw, bw);
}

void PaintTransparentCorners(TsCommonData* CommonData, int State, int Corners) {
  if (!CommonData || Corners == 0) return;
  TsSkinManager* manager = CommonData->SkinManager();
  TacSkinData* sd = CommonData->CommonSkinData();
  forms::TControl* owner = CommonData->FOwnerControl;
  if (!manager || !manager->IsActive() || !IsValidSection(sd, CommonData->SkinIndex) || !CommonData->FCacheBmp ||
      !owner)
    return;
  const int borderIndex = sd->gd[CommonData->SkinIndex].BorderIndex;
  if (!IsValidImage(sd, borderIndex) || !(sd->ma[borderIndex].Cfg & 3)) return;
  TacBackgroundQuery answer;
  answer.X = owner->Left();
  answer.Y = owner->Top();
  answer.R = TRect{0, 0, owner->Width(), owner->Height()};
  if (owner->Parent()) {
    QueryControlBackground(answer, owner->Parent(), false);
  } else {
    auto* windowed = dynamic_cast<forms::TWinControl*>(owner);
    win::HWND parent = windowed && windowed->HandleAllocated() ? win::GetParent(windowed->Handle()) : nullptr;
    if (!parent) return;
    QueryWindowBackground(answer, parent, false);
  }
  // The parent answers with its own image; the control's place in it is added here.
  if (answer.AnswerType == 2) {
    answer.X += owner->Left();
    answer.Y += owner->Top();
  }
  RepairTransparentCorners(CommonData->FCacheBmp, sd->ma[borderIndex], State, Corners, answer);
}

void RepairTransparentCorners(TBitmap* Cache, const TsMaskData& Border, int State, int Corners,
                              const TacBackgroundQuery& Answer) {
  TsMaskData m = Border;
  if (m.Bmp && m.ImageCount == 0) {
    m.ImageCount = 3;
    m.MaskType = 1;
    m.R = TRect{0, 0, m.Bmp->Width(), m.Bmp->Height()};
    m.Width = m.Bmp->Width() / 3;
    m.Height = m.Bmp->Height() / 2;
  }
  PixelRows img, parent;
  if (Corners == 0 || m.ImageCount <= 0 || !Cache || Cache->PixelFormat() != forms::TPixelFormat::pf32bit ||
      !img.Open(SkinImageSource(m)))
    return;
  const bool bitmapAnswer = Answer.AnswerType == 2 && parent.OpenToRead(Answer.Bmp);
  const bool colourAnswer = Answer.AnswerType == 1 && (m.MaskType != 0 || (Answer.Color & 0xFFFFFF) != 0xFF00FF);
  // Deliberate: an answer of neither kind (the parent could not tell) carries no colour: its Color is only what the
  // query started with, so the corners stay as they were painted rather than take that.
  if (!bitmapAnswer && !colourAnswer) return;
  const std::uint32_t colour = SwapRedBlue(forms::ColorToRGB(Answer.Color) & 0xFFFFFF) | 0xFF000000u;
  const int fx = m.R.left + std::min<int>(std::max(State, 0), m.ImageCount - 1) * m.Width, fy = m.R.top;
  // Deliberate: the corners are placed at the cache's edges rather than the control's size: the handlers' windows
  // repair a cache with no control behind it, and a cache of another size than its control would otherwise be written
  // past its edges or have its corners left as they were.
  const int W = Cache->Width(), H = Cache->Height();
  struct Corner {
    int flag, cx, cy, w, h, ix, iy;
  } corners[] = {
      {1, 0, 0, m.WL, m.WT, fx, fy},
      {2, 0, H - m.WB, m.WL, m.WB, fx, fy + m.Height - m.WB},
      {8, W - m.WR, H - m.WB, m.WR, m.WB, fx + m.Width - m.WR, fy + m.Height - m.WB},
      {4, W - m.WR, 0, m.WR, m.WT, fx + m.Width - m.WR, fy},
  };
  // Corners lie in the first and last rows of a cache: written row by row, they leave its shared rows shared.
  for (const Corner& k : corners) {
    if (!(Corners & k.flag)) continue;
    for (int j = 0; j < k.h; ++j) {
      const int y = k.cy + j;
      std::uint32_t* row = nullptr;
      for (int i = 0; i < k.w; ++i) {
        const int x = k.cx + i;
        if (x < 0 || y < 0 || x >= W || y >= H || !img.Contains(k.ix + i, k.iy + j)) continue;
        if ((img.At(k.ix + i, k.iy + j) & 0xFFFFFF) != 0xFF00FF) continue;
        std::uint32_t value = colour;
        if (bitmapAnswer) {
          if (!parent.Contains(Answer.X + x, Answer.Y + y)) continue;
          value = parent.At(Answer.X + x, Answer.Y + y);
        }
        if (!row) row = win::BitmapRowToWrite(Cache->Handle(), y);
        // Deliberate: the parent's pixel goes in whole, its alpha too: the corner is the parent's there, and the
        // handlers copy their caches to their windows opaque, so no alpha of the cache's own that anything shows is
        // lost.
        row[x] = value;
      }
    }
  }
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
