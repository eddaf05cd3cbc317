#include "skin/paint/SectionPaint.h"

#include <algorithm>
#include <memory>

#include "platform/gdi/gdi.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/Gradients.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

bool IsValidSection(const TacSkinData* SkinData, int SkinIndex) {
  return SkinData && SkinIndex >= 0 && SkinIndex < int(SkinData->gd.size());
}

bool IsValidImage(const TacSkinData* SkinData, int Index) {
  return SkinData && Index >= 0 && Index < int(SkinData->ma.size());
}

int SpinArrowGlyph(const TacSkinData* SkinData, TacSide Side) {
  if (!SkinData) return -1;
  const auto side = static_cast<std::size_t>(Side);
  for (const int glyph : {SkinData->UpDownBtns[side].GlyphIndex, SkinData->ScrollBtns[side].GlyphIndex})
    if (IsValidImage(SkinData, glyph)) return glyph;
  return -1;
}

namespace {

constexpr TColor kNoColor = 0xFF00FF;

bool InsideBitmap(TBitmap* Bmp, const TRect& R) {
  return Bmp && R.left < R.right && R.top < R.bottom && R.left >= 0 && R.top >= 0 && R.right <= Bmp->Width() &&
         R.bottom <= Bmp->Height();
}

int ClampState(const TsGeneralData& s, int State) { return std::max(0, std::min({State, s.States - 1, 2})); }

// A gradient whose first point carries flag 0x20 in its mode byte is painted over everything else.
bool GradientOnTop(const TsGradArray& g) { return !g.empty() && (g[0].Mode & 0x20); }

TCacheInfo Moved(const TCacheInfo& ci, const TPoint& Offset) {
  TCacheInfo m = ci;
  m.X += Offset.x;
  m.Y += Offset.y;
  return m;
}

// A solid opaque fill, straight into the pixels of 32-bit bitmaps.
void FillSolid(TBitmap* Bmp, const TRect& R, TColor Color) {
  if (R.left >= R.right || R.top >= R.bottom) return;
  const TColor rgb = TColor(forms::ColorToRGB(Color));
  if (Bmp->PixelFormat() == forms::TPixelFormat::pf32bit)
    FillColorRect(Bmp, R, rgb, 255);
  else
    FillRectWithColor(Bmp->Canvas()->Handle(), R, rgb);
}

// FillSolid of R but for Covered, which the caller covers next with opaque pixels (nothing left out when it is empty).
void FillSolidAround(TBitmap* Bmp, const TRect& R, const TRect& Covered, TColor Color) {
  TRect inner;
  if (Bmp->PixelFormat() != forms::TPixelFormat::pf32bit || !win::IntersectRect(&inner, &R, &Covered))
    return FillSolid(Bmp, R, Color);
  FillColorAround(Bmp, R, inner, 255, TColor(forms::ColorToRGB(Color)));
}

void CopyFrom(TBitmap* Dst, const TRect& R, TBitmap* Src, int SX, int SY) {
  if (!Src || R.left >= R.right || R.top >= R.bottom) return;
  win::BitBlt(Dst->Canvas()->Handle(), R.left, R.top, R.right - R.left, R.bottom - R.top, Src->Canvas()->Handle(), SX,
              SY, win::SRCCOPY);
}

// What one state paints: colour, shares, texture and gradient.
struct Look {
  TColor color = 0;
  int transparency = 0, image = 0, gradient = 0;
  int texture = -1;
  const TsGradArray* points = nullptr;  // the gradient when it has a share
  const TsGradArray* onTop = nullptr;   // a gradient painted over everything
};

// Texture, gradient and colour of a look into Rect. Const elements take no gradient-over-texture shortcut, and
// without any share they take the parent's fill colour when they are fully transparent over a parent that has no
// bitmap. A plain colour leaves out Covered, which the caller covers next.
void PaintFill(const Look& k, TacSkinData* sd, TBitmap* Bmp, const TRect& Rect, const TCacheInfo& Parent,
               bool constElement, const TRect& Covered = TRect{}) {
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (w <= 0 || h <= 0) return;
  const TsMaskData* tex = IsValidImage(sd, k.texture) ? &sd->ma[k.texture] : nullptr;
  TBitmap* texBmp = tex ? SkinImageSource(*tex) : nullptr;
  const bool hasPoints = k.points && !k.points->empty();
  if (!constElement && k.image + k.gradient == 100 && k.gradient >= 1 && k.gradient <= 99 && tex && texBmp &&
      tex->DrawMode == 0 && hasPoints && ((*k.points)[0].Mode & 0xFF) < 2) {
    PaintGradientOverTexture(Bmp, Rect, *k.points, 255, std::uint8_t(k.image * 255 / 100), tex->R, texBmp);
    return;
  }
  bool textured = false;
  if (k.image > 0 && tex && texBmp) {
    TRect left = Rect;
    if (tex->MaskType != 0)
      PaintMaskedTextureFill(Bmp, left, Parent, tex->DrawMode, *tex);
    else
      PaintTextureFill(Bmp->Canvas(), left, texBmp, tex->DrawMode, *tex);
    if (left.left != -1 || left.right != -1) FillSolid(Bmp, left, k.color);
    textured = true;
  }
  auto gradientInto = [&](TBitmap* b, const TRect& r) {
    if (hasPoints)
      PaintGradArray(b, r, *k.points);
    else
      FillSolid(b, r, k.color);
  };
  if (k.gradient > 0) {
    if (textured) {
      std::unique_ptr<TBitmap> work(NewBitmap32(w, h));
      gradientInto(work.get(), TRect{0, 0, w, h});
      BlendBitmapRect(Bmp, work.get(), std::uint8_t(std::clamp(k.image * 255 / 100, 0, 255)),
                      TPoint{Rect.left, Rect.top}, TRect{0, 0, w, h});
    } else {
      gradientInto(Bmp, Rect);
    }
  }
  const int sum = k.image + k.gradient;
  if (sum > 0 && sum < 100) {
    // The colour blend counts Right and Bottom in; the last column and row of Rect are its edge.
    BlendColorRect(Bmp, TRect{Rect.left, Rect.top, Rect.right - 1, Rect.bottom - 1}, std::uint8_t(sum * 255 / 100),
                   k.color);
  } else if (sum == 0) {  // shares above 100 keep their texture and gradient, fixed elements too
    const bool parentColour = constElement && !Parent.Ready && k.transparency >= 100;
    FillSolidAround(Bmp, Rect, Covered, parentColour ? Parent.FillColor : k.color);
  }
}

// The parent's look under Rect when it has no bitmap of its own there: its cache bitmap along its edges (FillRect
// holds where the inside starts and the widths of the right and bottom bands), its fill colour inside.
void PaintParentBands(TBitmap* Bmp, const TRect& Rect, const TCacheInfo& ci, const TPoint& Offset) {
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  const TRect& fr = ci.FillRect;
  const int sx = ci.X + Offset.x, sy = ci.Y + Offset.y;
  int lw = 0, th = 0, rw = 0, bh = 0;
  if (fr.left > ci.X && Offset.x < fr.left) lw = std::min(w, int(fr.left) - Offset.x);
  if (fr.top > ci.Y && Offset.y < fr.top) th = std::min(h, int(fr.top) - Offset.y);
  const int bw = ci.Bmp->Width(), bhgt = ci.Bmp->Height();
  if (fr.right > 0 && bw - fr.right < Offset.x + w && Offset.x + w < bw)
    rw = std::min(w, Offset.x + w + int(fr.right) - bw);
  if (fr.bottom > 0 && bhgt - fr.bottom < Offset.y + h && Offset.y + h < bhgt)
    bh = std::min(h, Offset.y + h + int(fr.bottom) - bhgt);
  CopyFrom(Bmp, TRect{Rect.left, Rect.top, Rect.left + lw, Rect.bottom}, ci.Bmp, sx, sy);
  CopyFrom(Bmp, TRect{Rect.left, Rect.top, Rect.right, Rect.top + th}, ci.Bmp, sx, sy);
  CopyFrom(Bmp, TRect{Rect.right - rw, Rect.top, Rect.right, Rect.bottom}, ci.Bmp, sx + w - rw, sy);
  CopyFrom(Bmp, TRect{Rect.left, Rect.bottom - bh, Rect.right, Rect.bottom}, ci.Bmp, sx, sy + h - bh);
  FillSolid(Bmp, TRect{Rect.left + lw, Rect.top + th, Rect.right - rw, Rect.bottom - bh}, ci.FillColor);
}

void PaintBackground(bool constElement, const Look& k, TacSkinData* sd, TBitmap* Bmp, const TRect& Rect,
                     const TCacheInfo& ci, const TPoint& Offset, const TRect& Covered = TRect{}) {
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (!Bmp || w <= 0 || h <= 0) return;
  const int t = k.transparency;
  const bool ready = ci.Ready;
  const TCacheInfo moved = Moved(ci, Offset);
  auto copyParent = [&](TBitmap* into, const TRect& r) {
    if (ci.Bmp && ci.Bmp != into) CopyFrom(into, r, ci.Bmp, ci.X + Offset.x, ci.Y + Offset.y);
  };
  auto mixOverParent = [&] {
    std::unique_ptr<TBitmap> work(NewBitmap32(w, h));
    PaintFill(k, sd, work.get(), TRect{0, 0, w, h}, moved, constElement);
    if (ready)
      copyParent(Bmp, Rect);
    else
      FillSolid(Bmp, Rect, ci.FillColor);
    BlendBitmapRect(Bmp, work.get(), std::uint8_t(t * 255 / 100), TPoint{Rect.left, Rect.top}, TRect{0, 0, w, h});
  };
  if (constElement) {
    if (t == 0 || !ready)
      PaintFill(k, sd, Bmp, Rect, moved, true);
    else if (t >= 100)
      copyParent(Bmp, Rect);
    else
      mixOverParent();
  } else if (ready || ci.FillColor != kNoColor) {
    if (t == 0) {
      PaintFill(k, sd, Bmp, Rect, moved, false, Covered);
    } else if (t >= 100) {
      if (ready)
        copyParent(Bmp, Rect);
      else if (ci.Bmp)
        PaintParentBands(Bmp, Rect, ci, Offset);
      else
        FillSolid(Bmp, Rect, ci.FillColor);
    } else if (ready || k.image > 0 || k.gradient > 0) {
      mixOverParent();
    } else {
      const std::uint32_t mixed =
          MixColorsWeighted(forms::ColorToRGB(ci.FillColor), forms::ColorToRGB(k.color), std::uint8_t(t * 255 / 100));
      FillSolid(Bmp, Rect, TColor(mixed & 0xFFFFFF));
    }
  } else {
    PaintFill(k, sd, Bmp, Rect, moved, false, Covered);
  }
  if (k.onTop) PaintGradArray(Bmp, Rect, *k.onTop);
}

Look StateLook(const TsGenState& p, int TextureIndex) {
  Look k;
  k.color = p.Color;
  k.transparency = p.Transparency;
  // Deliberate: the gradient over everything belongs to a state that paints something, as the image and the texture do:
  // a wholly see-through state shows its parent, and a gradient laid over it for every state would hide the parent.
  if (p.Transparency < 100) {
    k.image = p.ImagePercent;
    const bool onTop = GradientOnTop(p.GradientArray);
    k.gradient = onTop ? 0 : p.GradientPercent;
    k.texture = TextureIndex < 0 && k.image > 0 ? p.TextureIndex : TextureIndex;
    if (k.gradient > 0) k.points = &p.GradientArray;
    if (onTop) k.onTop = &p.GradientArray;
  }
  return k;
}

// PaintSectionBackground leaving out Covered where the look is a plain colour.
void SectionBackground(int SkinIndex, const TCacheInfo& CacheInfo, int State, TColor CustomColor, int HotTextureIndex,
                       int TextureIndex, TacSkinData* SkinData, TBitmap* Bitmap, const TPoint& Offset,
                       const TRect& Rect, const TRect& Covered) {
  if (!IsValidSection(SkinData, SkinIndex)) return;
  const TsGeneralData& s = SkinData->gd[SkinIndex];
  const int state = ClampState(s, State);
  const TsGenState& p = s.Props[state];
  Look k;
  if (CustomColor == kNoColor) {
    k = StateLook(p, TextureIndex);
  } else {
    k.color = CustomColor;  // the control's own colour alone, opaque
  }
  PaintBackground(false, k, SkinData, Bitmap, Rect, CacheInfo, Offset, Covered);
  if (CustomColor != kNoColor) return;
  // A masked texture laid out whole tiles only (mode 10) goes over everything once more.
  const int own = TextureIndex < 0 ? p.TextureIndex : TextureIndex;
  const int tex = state > 0 ? HotTextureIndex : own;
  if (IsValidImage(SkinData, tex) && SkinData->ma[tex].MaskType != 0 && SkinData->ma[tex].DrawMode == 10) {
    TRect r = Rect;
    PaintMaskedTextureFill(Bitmap, r, Moved(CacheInfo, Offset), 10, SkinData->ma[tex]);
  }
}

// The control's section background, leaving out Covered where the look is a plain colour.
void ControlBackground(TsCommonData* Data, const TCacheInfo& CacheInfo, int State, TBitmap* Bitmap,
                       const TPoint& Offset, const TRect& Rect, const TRect& Covered) {
  TacSkinData* sd = Data ? Data->CommonSkinData() : nullptr;
  if (!sd || !IsValidSection(sd, Data->SkinIndex)) return;
  const int state = std::max(0, std::min(State, sd->gd[Data->SkinIndex].States - 1));
  SectionBackground(Data->SkinIndex, CacheInfo, state, ControlCustomColor(Data), -1, -1, sd, Bitmap, Offset, Rect,
                    Covered);
}

// The part of Rect that the section's border image in State covers with its own opaque pixels.
TRect BorderCovers(TacSkinData* sd, const TsGeneralData& s, TBitmap* Bitmap, const TRect& Rect, int State) {
  return IsValidImage(sd, s.BorderIndex) ? OpaqueCentre(Bitmap, Rect, State, sd->ma[s.BorderIndex]) : TRect{};
}

}  // namespace

void PaintCornerImages(const TsGeneralData& s, TacSkinData* sd, TBitmap* Bmp, const TRect& Rect, int State) {
  const TCacheInfo self = BitmapToCacheInfo(Bmp, 0, 0);
  auto corner = [&](int index, bool right, bool bottom) {
    if (!IsValidImage(sd, index)) return;
    const TsMaskData& m = sd->ma[index];
    const TPoint p{right ? Rect.right - m.Width : Rect.left, bottom ? Rect.bottom - m.Height : Rect.top};
    PaintSkinGlyph(Bmp, p, State, self, m, 1);
  };
  corner(s.ImgTL, false, false);
  corner(s.ImgTR, true, false);
  corner(s.ImgBL, false, true);
  corner(s.ImgBR, true, true);
}

void PaintSectionBackground(int SkinIndex, const TCacheInfo& CacheInfo, int State, TColor CustomColor,
                            int HotTextureIndex, int TextureIndex, TacSkinData* SkinData, TBitmap* Bitmap,
                            const TPoint& Offset, const TRect& Rect) {
  SectionBackground(SkinIndex, CacheInfo, State, CustomColor, HotTextureIndex, TextureIndex, SkinData, Bitmap, Offset,
                    Rect, TRect{});
}

void PaintSection(int SkinIndex, const TCacheInfo& CacheInfo, int HotTextureIndex, int TextureIndex,
                  TacSkinData* SkinData, TBitmap* Bitmap, const TPoint& Offset, const TRect& Rect, int State) {
  if (!InsideBitmap(Bitmap, Rect) || !IsValidSection(SkinData, SkinIndex) || !SkinData->FOwner) return;
  const TsGeneralData& s = SkinData->gd[SkinIndex];
  const int state = std::max(0, std::min(State, s.States - 1));
  SectionBackground(SkinIndex, CacheInfo, state, kNoColor, HotTextureIndex, TextureIndex, SkinData, Bitmap, Offset,
                    Rect, BorderCovers(SkinData, s, Bitmap, Rect, state));
  PaintCornerImages(s, SkinData, Bitmap, Rect, state);
  if (IsValidImage(SkinData, s.BorderIndex))
    PaintSkinImage(Bitmap, Rect, Moved(CacheInfo, Offset), true, state, SkinData->ma[s.BorderIndex]);
}

void PaintSectionToDC(int SkinIndex, const TCacheInfo& CacheInfo, TacSkinData* SkinData, win::HDC DC,
                      const TPoint& Offset, const TRect& Rect, int State) {
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (!DC || !IsValidSection(SkinData, SkinIndex) || Rect.left < 0 || Rect.top < 0 || w <= 0 || h <= 0) return;
  std::unique_ptr<TBitmap> work(NewBitmap32(w, h));
  PaintSection(SkinIndex, CacheInfo, -1, -1, SkinData, work.get(), Offset, TRect{0, 0, w, h}, State);
  const int saved = win::SaveDC(DC);
  win::BitBlt(DC, Rect.left, Rect.top, w, h, work->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  win::RestoreDC(DC, saved);
}

int PaintSectionOverDC(TBitmap* Bitmap, int Index1, int Index2, win::HDC DC, TColor FillColor, const TRect& Rect,
                       TacSkinData* SkinData, int State) {
  const int index = Index1 >= 0 ? Index1 : Index2;
  if (index < 0) return -1;
  if (!Bitmap) return index;
  TCacheInfo ci = acEmptyCacheInfo;
  if (DC) {
    win::BitBlt(Bitmap->Canvas()->Handle(), 0, 0, Bitmap->Width(), Bitmap->Height(), DC, Rect.left, Rect.top,
                win::SRCCOPY);
    ci = BitmapToCacheInfo(Bitmap, 0, 0);
  } else {
    ci.FillColor = FillColor;
  }
  PaintSection(index, ci, -1, -1, SkinData, Bitmap, TPoint{0, 0}, TRect{0, 0, Bitmap->Width(), Bitmap->Height()},
               State);
  return index;
}

void PaintConstElementBackground(int SkinIndex, int NormalTexture, int OtherTexture, TacSkinData* SkinData,
                                 TBitmap* Bitmap, const TPoint& Offset, const TRect& Rect, int State,
                                 const TCacheInfo& CacheInfo) {
  if (!IsValidSection(SkinData, SkinIndex)) return;
  const TsGeneralData& s = SkinData->gd[SkinIndex];
  const int state = ClampState(s, State);
  const Look k = StateLook(s.Props[state], state == 0 ? NormalTexture : OtherTexture);
  PaintBackground(true, k, SkinData, Bitmap, Rect, CacheInfo, Offset);
}

void PaintConstElement(int SkinIndex, int BorderImage, int NormalTexture, TacSkinData* SkinData, TBitmap* Bitmap,
                       const TPoint& Offset, const TRect& Rect, int State, const TCacheInfo& CacheInfo,
                       int HotTexture) {
  if (!IsValidSection(SkinData, SkinIndex) || !InsideBitmap(Bitmap, Rect)) return;
  const int state = std::max(0, std::min(State, SkinData->gd[SkinIndex].States - 1));
  PaintConstElementBackground(SkinIndex, NormalTexture, HotTexture, SkinData, Bitmap, Offset, Rect, state, CacheInfo);
  if (IsValidImage(SkinData, BorderImage))
    PaintSkinImage(Bitmap, Rect, Moved(CacheInfo, Offset), true, state, SkinData->ma[BorderImage]);
}

TColor ControlCustomColor(TsCommonData* Data) {
  if (!Data || !Data->CustomColor()) return 0xFF00FF;
  forms::TControl* owner = Data->FOwnerControl;
  if (TacSkinnedFormProvider* provider = Data->OwnerProvider()) owner = provider->Form();
  if (!owner) return 0xFF00FF;
  return ResolveSkinColor(owner->Color(), Data->SkinManager());
}

void PaintControlBackground(TsCommonData* Data, const TCacheInfo& CacheInfo, int State, TBitmap* Bitmap,
                            const TPoint& Offset, const TRect& Rect) {
  ControlBackground(Data, CacheInfo, State, Bitmap, Offset, Rect, TRect{});
}

void PaintControlSkin(TsCommonData* Data, const TCacheInfo& CacheInfo, bool UpdateCorners, TBitmap* Bitmap,
                      const TPoint& Offset, const TRect& Rect, int State) {
  TacSkinData* sd = Data ? Data->CommonSkinData() : nullptr;
  if (!Bitmap || !sd || !IsValidSection(sd, Data->SkinIndex) || !sd->FOwner) return;
  if (Rect.left < 0 || Rect.top < 0 || Rect.right > Bitmap->Width() || Rect.bottom > Bitmap->Height()) return;
  const TsGeneralData& s = sd->gd[Data->SkinIndex];
  const int state = std::max(0, std::min(State, s.States - 1));
  // The background need not be laid where the border image covers it whatever lies beneath.
  ControlBackground(Data, CacheInfo, state, Bitmap, Offset, Rect, BorderCovers(sd, s, Bitmap, Rect, state));
  PaintCornerImages(s, sd, Bitmap, Rect, state);
  bool filters;
  if (IsValidImage(sd, s.BorderIndex) && !(state == 0 && (sd->ma[s.BorderIndex].DrawMode & 2))) {
    PaintSkinImage(Bitmap, Rect, Moved(CacheInfo, Offset), UpdateCorners, state, sd->ma[s.BorderIndex]);
    filters = true;
  } else {
    filters = s.Props[std::min(state, 2)].Transparency == 0;
  }
  if (!filters) return;
  if (Data->ColorTone() != forms::clNone)
    FilterBitmapPixels(Bitmap, TonePixelFilter,
                       int(forms::ColorToRGB(ResolveSkinColor(Data->ColorTone(), Data->SkinManager()))), kNoColor);
  if (Data->HUEOffset() != 0) FilterBitmapPixels(Bitmap, HuePixelFilter, Data->HUEOffset(), kNoColor);
  if (Data->Saturation() != 0)
    FilterBitmapPixels(Bitmap, SaturationPixelFilter, SaturationAmount(Data->Saturation()), kNoColor);
}

bool PaintControlSkinOverParent(TsCommonData* Data, forms::TControl* Parent, bool UpdateCorners, TBitmap* Bitmap,
                                const TPoint& Offset, const TRect& Rect, int State) {
  TacSkinData* sd = Data ? Data->CommonSkinData() : nullptr;
  if (!Bitmap || !sd || !IsValidSection(sd, Data->SkinIndex) || !sd->FOwner) return true;
  if (Rect.left < 0 || Rect.top < 0 || Rect.right > Bitmap->Width() || Rect.bottom > Bitmap->Height()) return true;
  const TsGeneralData& s = sd->gd[Data->SkinIndex];
  const int state = std::max(0, std::min(State, s.States - 1));
  TacBackgroundQuery query;
  query.X = Offset.x;
  query.Y = Offset.y;
  query.R = Rect;
  QueryControlBackground(query, Parent, false);
  if (query.AnswerType == 3) return false;
  const TCacheInfo ci = BackgroundQueryToCacheInfo(query);
  ControlBackground(Data, ci, state, Bitmap, Offset, Rect, BorderCovers(sd, s, Bitmap, Rect, state));
  if (IsValidImage(sd, s.BorderIndex) && !(state == 0 && (sd->ma[s.BorderIndex].DrawMode & 2)))
    PaintSkinImage(Bitmap, Rect, Moved(ci, Offset), UpdateCorners, state, sd->ma[s.BorderIndex]);
  PaintCornerImages(s, sd, Bitmap, Rect, state);
  return true;
}

// ---- Texture fills -------------------------------------------------------------------------------------------------

namespace {

// Lays whole tiles of len from start while one still ends by far, then the leading part of one more.
template <class F>
void Tile(int start, int far, int len, F put) {
  if (len <= 0) return;
  int pos = start;
  for (; pos + len <= far; pos += len) put(pos, len);
  if (pos < far) put(pos, far - pos);
}

// Whole tiles only, each starting before far - len.
template <class F>
void WholeTiles(int start, int far, int len, F put, int& end) {
  end = start;
  if (len <= 0) return;
  for (int pos = start; pos < far - len; pos += len) {
    put(pos, len);
    end = pos + len;
  }
}

}  // namespace

void PaintTextureFill(TCanvas* Canvas, TRect& Rect, TBitmap* Texture, int Mode, const TsMaskData& SkinImage) {
  const TRect R = Rect;
  Rect = TRect{-1, R.top, -1, R.bottom};
  if (!Canvas || !Texture || Texture->Empty()) {
    Rect = R;
    return;
  }
  const int w = SkinImage.R.right - SkinImage.R.left, h = SkinImage.R.bottom - SkinImage.R.top;
  if (w <= 0 || h <= 0 || R.left >= R.right || R.top >= R.bottom) {
    Rect = R;
    return;
  }
  win::HDC dc = Canvas->Handle(), src = Texture->Canvas()->Handle();
  const int sx = SkinImage.R.left, sy = SkinImage.R.top;
  auto blt = [&](int x, int y, int cw, int ch) { win::BitBlt(dc, x, y, cw, ch, src, sx, sy, win::SRCCOPY); };
  auto stretch = [&](int x, int y, int dw, int dh) {
    if (dw <= 0 || dh <= 0) return;
    win::SetStretchBltMode(dc, win::HALFTONE);
    win::StretchBlt(dc, x, y, dw, dh, src, sx, sy, w, h, win::SRCCOPY);
  };
  auto tileArea = [&](int l, int t, int r, int b) {
    Tile(l, r, w, [&](int x, int cw) { Tile(t, b, h, [&](int y, int ch) { blt(x, y, cw, ch); }); });
  };
  const int W = R.right - R.left, H = R.bottom - R.top;
  int end;
  switch (Mode) {
    case 0: tileArea(R.left, R.top, R.right, R.bottom); break;
    case 1: stretch(R.left, R.top, W, H); break;
    case 2:
      tileArea(R.left, R.top, R.right, std::min<int>(R.bottom, R.top + h));
      Rect = TRect{R.left, R.top + h, R.right, R.bottom};
      break;
    case 3:
      tileArea(R.left, R.top, std::min<int>(R.right, R.left + w), R.bottom);
      Rect = TRect{R.left + w, R.top, R.right, R.bottom};
      break;
    case 4:
      stretch(R.left, R.top, W, std::min(h, H));
      Rect = TRect{R.left, R.top + h, R.right, R.bottom};
      break;
    case 5:
      stretch(R.left, R.top, std::min(w, W), H);
      Rect = TRect{R.left + w, R.top, R.right, R.bottom};
      break;
    case 6:
      tileArea(R.left, std::max<int>(R.top, R.bottom - h), R.right, R.bottom);
      Rect = TRect{R.left, R.top, R.right, R.bottom - h};
      break;
    case 7:
      tileArea(R.left, R.top, R.right, R.bottom);
      Rect = TRect{R.left, R.top, R.right - w, R.bottom};
      break;
    case 10:
      Tile(R.left, R.right, w, [&](int x, int cw) {
        WholeTiles(
            R.top, R.bottom, h, [&](int y, int) { blt(x, y, cw, h); }, end);
      });
      break;
    case 11: {
      int y = R.top;
      for (; y < R.bottom - h; y += h) stretch(R.left, y, W, h);
      stretch(R.left, y, W, h);
      break;
    }
    case 12: {
      int x = R.left;
      for (; x < R.right - w; x += w) stretch(x, R.top, w, H);
      stretch(x, R.top, w, H);
      break;
    }
    case 13:
      for (int y = R.bottom - h; y + h > R.top; y -= h)
        for (int x = R.right - w; x + w > R.left; x -= w) {
          const int dx = std::max<int>(x, R.left), dy = std::max<int>(y, R.top);
          win::BitBlt(dc, dx, dy, x + w - dx, y + h - dy, src, sx + dx - x, sy + dy - y, win::SRCCOPY);
        }
      break;
    default:  // no layout of its own: tiled, the strip one tile wide at the right edge left to the colour
      tileArea(R.left, R.top, R.right, R.bottom);
      Rect = TRect{R.right - w, R.top, R.right, R.bottom};
      break;
  }
}

void PaintMaskedTextureFill(TBitmap* Bitmap, TRect& Rect, const TCacheInfo& CacheInfo, int Mode,
                            const TsMaskData& SkinImage) {
  if (Mode != 0 && Mode != 10) return;
  const TRect R = Rect;
  Rect = TRect{-1, -1, -1, -1};
  const int w = SkinImage.Width, h = (SkinImage.R.bottom - SkinImage.R.top) / 2;
  if (!Bitmap || w <= 0 || h <= 0) return;
  const TPoint src{SkinImage.R.left, SkinImage.R.top};
  auto tile = [&](int x, int y, int cw, int ch) {
    CopyMaskedTile(Bitmap, TRect{x, y, x + cw, y + ch}, src, SkinImage, CacheInfo);
  };
  int rowsEnd = R.top, colsEnd = R.left;
  if (Mode == 0) {
    Tile(R.left, R.right, w, [&](int x, int cw) {
      WholeTiles(
          R.top, R.bottom, h, [&](int y, int) { tile(x, y, cw, h); }, rowsEnd);
    });
    return;
  }
  WholeTiles(
      R.left, R.right, w,
      [&](int x, int) {
        WholeTiles(
            R.top, R.bottom, h, [&](int y, int) { tile(x, y, w, h); }, rowsEnd);
      },
      colsEnd);
  // What the whole tiles leave (all of it when not one tile fits across) shows the parent: its cache where it
  // has one, its fill colour otherwise. Without either (the fill colour is the key) it keeps what was there, as a
  // tile's transparent pixels do: the key colour itself must never be painted.
  auto parent = [&](const TRect& b) {
    if (b.left >= b.right || b.top >= b.bottom) return;
    PixelRows d, c;
    if (CacheInfo.Ready && d.Open(Bitmap) && c.OpenToRead(CacheInfo.Bmp)) {
      for (int y = std::max<int>(0, b.top); y < std::min<int>(d.height, b.bottom); ++y)
        for (int x = std::max<int>(0, b.left); x < std::min<int>(d.width, b.right); ++x)
          if (c.Contains(CacheInfo.X + x, CacheInfo.Y + y)) d.At(x, y) = c.At(CacheInfo.X + x, CacheInfo.Y + y);
    } else if (!CacheInfo.Ready && (CacheInfo.FillColor & 0xFFFFFF) != kNoColor) {
      FillSolid(Bitmap, b, CacheInfo.FillColor);
    }
  };
  parent(TRect{colsEnd, R.top, R.right, R.bottom});
  parent(TRect{R.left, rowsEnd, colsEnd, R.bottom});
}

}  // namespace skin
