#include "skin/paint/GlyphPainter.h"

#include <algorithm>
#include <memory>

#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

rtl::TStringList* ExcludedFormClasses = nullptr;

namespace {

using DGK = TsDisabledGlyphKindItem;

TacOptions* ManagerOptions() {
  TsSkinManager* m = DefaultManager();
  return m ? m->Options() : nullptr;
}

TColor Resolve(TColor Color) { return ImageListServices().ResolveColor(Color); }

std::uint32_t PixelOfColor(TColor Color) {
  return SwapRedBlue(static_cast<std::uint32_t>(forms::ColorToRGB(Color)) & 0xFFFFFF);
}

// An image of a platform list (not 32-bit) over its key colour, put into the 32-bit target skipping the key.
void PaintKeyedListImage(const TacGlyphPaintData& D, int Blend) {
  forms::TCustomImageList* list = D.Images;
  const TColor k = list->BkColor() == forms::clNone ? TColor(0xFF00FF) : list->BkColor();
  const std::uint32_t key = PixelOfColor(k);
  std::unique_ptr<TBitmap> work(NewBitmap32(list->Width(), list->Height()));
  work->Canvas()->Brush()->SetColor(k);
  work->Canvas()->FillRect(TRect{0, 0, list->Width(), list->Height()});
  list->Draw(work->Canvas(), 0, 0, D.ImageIndex, true);
  if (D.Grayed && (D.CurrentState == 0 || !D.Enabled)) GrayscaleBitmapKeyed(work.get(), GetPixel32(work.get(), 0, 0));
  const TRect all{0, 0, work->Width(), work->Height()};
  const bool copy = D.Enabled ? D.CurrentState != 0 || Blend < 1 : !D.DisabledGlyphKind.Contains(DGK::dgBlended);
  if (copy)
    CopyBitmapKeyed(D.DstBmp, work.get(), D.R.left, k, D.R.top);
  else
    BlendBitmapRectKeyed(D.DstBmp, D.R.left, D.R.top, key, std::uint8_t(D.Enabled ? Blend : 127), all, work.get());
}

// A glyph bitmap whose pixels carry no alpha becomes a DIB without alpha (its key colour then marks transparency).
void RepairGlyphFormat(const TacGlyphPaintData& D) {
  TBitmap* g = D.Glyph;
  TacOptions* o = ManagerOptions();
  const bool is32 = g->PixelFormat() == forms::TPixelFormat::pf32bit;
  if (!(g->PixelFormat() == forms::TPixelFormat::pfDevice || !D.Enabled || (is32 && !DefaultManager()) ||
        D.SkinIndex < 0 || (o && o->CheckEmptyAlpha())))
    return;
  const auto onChange = g->OnChange;
  g->OnChange = nullptr;
  g->SetHandleType(forms::TBitmapHandleType::bmDIB);
  // A device bitmap comes out of that as 32 bits whose alpha GDI drawing left at 0: it is keyed like any other.
  if (g->PixelFormat() == forms::TPixelFormat::pf32bit) {
    bool anyAlpha = false;
    for (int y = 0; y < g->Height() && !anyAlpha; ++y) {
      const auto* row = static_cast<const std::uint32_t*>(g->ScanLine(y));
      for (int x = 0; x < g->Width(); ++x)
        if (row[x] >> 24) {
          anyAlpha = true;
          break;
        }
    }
    if (!anyAlpha) g->SetPixelFormat(forms::TPixelFormat::pf24bit);
  }
  g->OnChange = onChange;
}

// Frame Index of a strip glyph of Count frames as a bitmap of its own (the frame's bytes as they are).
std::unique_ptr<TBitmap> GlyphFrame(TBitmap* Glyph, int Count, int Index, bool Keep32) {
  const int fw = Glyph->Width() / std::max(1, Count);
  std::unique_ptr<TBitmap> f(NewBitmap32(fw, Glyph->Height()));
  if (!Keep32) f->SetPixelFormat(forms::TPixelFormat::pf24bit);
  win::BitBlt(f->Canvas()->Handle(), 0, 0, fw, Glyph->Height(), Glyph->Canvas()->Handle(), fw * Index, 0, win::SRCCOPY);
  return f;
}

// A glyph bitmap without alpha: the frame of the state, its bottom-left pixel the key, into Target's rectangle R.
// Deliberate: the strip painter is given one frame already cut, greyed here, and kind 0: its own parameters have no
// room for the state, the down flag and the enabled flag together (the call with all of them does not match it), and
// this way the frame is the state's up to the last one, greyed when disabled with dgGrayed or grayed in the normal
// state.
void PaintKeyedGlyph(const TacGlyphPaintData& D, TBitmap* Target, const TRect& R, int Blend) {
  const int count = std::max(1, D.ImageCount);
  const int frame = std::clamp(D.CurrentState, 0, count - 1);
  std::unique_ptr<TBitmap> f = GlyphFrame(D.Glyph, count, frame, false);
  if (f->Width() <= 0) return;
  MakeBitmap32(f.get());
  if ((!D.Enabled && D.DisabledGlyphKind.Contains(DGK::dgGrayed)) || (D.CurrentState == 0 && D.Grayed))
    GrayscaleBitmapKeyed(f.get(), GetPixel32(f.get(), 0, f->Height() - 1));
  PaintStripGlyph(f.get(), Target, R, D.Reflected, 0, Blend, 0, false, 1);
}

void PaintGlyphBitmap(const TacGlyphPaintData& D, int Blend, TColor Tone) {
  if (!D.Glyph || D.Glyph->Empty()) return;
  RepairGlyphFormat(D);
  const TRect& R = D.R;
  const int w = R.right - R.left, h = R.bottom - R.top;
  if (D.Glyph->PixelFormat() != forms::TPixelFormat::pf32bit) {
    if (D.DstBmp) {
      PaintKeyedGlyph(D, D.DstBmp, R, Blend);
    } else if (D.Canvas && w > 0 && h > 0) {
      std::unique_ptr<TBitmap> work(NewBitmap32(w, h));
      win::BitBlt(work->Canvas()->Handle(), 0, 0, w, h, D.Canvas->Handle(), R.left, R.top, win::SRCCOPY);
      PaintKeyedGlyph(D, work.get(), TRect{0, 0, w, h}, Blend);
      win::BitBlt(D.Canvas->Handle(), R.left, R.top, w, h, work->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    }
    return;
  }
  const int fw = w;
  const int sx = fw * std::min(D.CurrentState, std::max(1, D.ImageCount) - 1);
  const TRect s{sx, 0, sx + fw, D.Glyph->Height()};
  if (D.DstBmp) {
    BlendImageRect(R, s, D.DstBmp, D.Reflected, Blend, Tone, false, acEmptyCacheInfo, D.Glyph);
    return;
  }
  if (!D.Canvas || w <= 0 || h <= 0) return;
  std::unique_ptr<TBitmap> work(NewBitmap32(w, h));
  win::BitBlt(work->Canvas()->Handle(), 0, 0, w, h, D.Glyph->Canvas()->Handle(), s.left, 0, win::SRCCOPY);
  // The transparency applies whatever the target: a disabled glyph fades on a canvas as it does in a bitmap.
  if (Blend > 0) {
    PixelRows px;
    if (px.Open(work.get()))
      for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
          std::uint32_t& p = px.At(x, y);
          p = (p & 0xFFFFFF) | std::uint32_t((p >> 24) * (100 - Blend) / 100) << 24;
        }
  }
  if ((!D.Enabled && D.DisabledGlyphKind.Contains(DGK::dgGrayed)) || (D.CurrentState == 0 && D.Grayed))
    GrayscaleBitmap(work.get());
  DrawBitmapOnCanvas(D.Canvas, work.get(), R, D.Reflected);
}

}  // namespace

void PaintGlyph(const TacGlyphPaintData& Data) {
  TacGlyphPaintData d = Data;
  const TColor tone = d.Grayed ? Resolve(d.ToneSource) : forms::clNone;
  if (TacOptions* o = ManagerOptions(); o && o->StdGlyphsOrder()) {
    // The platform's frame order: up, disabled, clicked, down.
    if (d.CurrentState == 1) d.CurrentState = 0;
    if (d.CurrentState == 2 && d.ImageCount < 3) d.CurrentState = 0;
    if (d.CurrentState == 0 && !d.Enabled) d.CurrentState = 1;
  }
  const int blend =
      std::max(d.CurrentState == 0 ? d.Blend : 0, !d.Enabled && d.DisabledGlyphKind.Contains(DGK::dgBlended) ? 50 : 0);

  if (d.Images && d.ImageIndex >= 0 && d.ImageIndex < GetImageCount(d.Images)) {
    auto* lib = dynamic_cast<TacImageList*>(d.Images);
    auto* chars = dynamic_cast<TsCharImageList*>(d.Images);
    const int state = (d.Down ? 1 : 0) + d.CurrentState;
    if (lib) {
      if (d.DstBmp) {
        forms::TSize size{};
        PaintImageItem(d.Images, d.DstBmp, d.R.left, d.R.top, d.ImageIndex, blend, tone, state, d.ImageCount,
                       d.Reflected, d.PPI, size);
      } else if (d.Canvas) {
        if (chars) chars->SetCharColor(Resolve(d.Canvas->Font()->Color()), d.ImageIndex, d.Canvas->Font()->Size() == 0);
        PaintImageItemToDC(d.Images, d.Canvas->Handle(), d.R.left, d.R.top, d.ImageIndex, blend, tone, state,
                           d.ImageCount, d.Reflected, d.PPI);
        if (chars) chars->SetCharColor(forms::clNone, d.ImageIndex, true);
      }
    } else if (d.DstBmp && d.Images->ColorDepth() != forms::TColorDepth::cd32Bit) {
      PaintKeyedListImage(d, blend);
    } else if (d.Canvas) {
      d.Images->Draw(d.Canvas, d.R.left, d.R.top, d.ImageIndex, true);
    }
    return;
  }
  PaintGlyphBitmap(d, blend, tone);
}

namespace {
const TsGeneralData* Section(TacSkinData* SkinData, int Index) {
  if (!SkinData || Index < 0 || Index >= static_cast<int>(SkinData->gd.size())) return nullptr;
  return &SkinData->gd[static_cast<std::size_t>(Index)];
}
}  // namespace

void FillGlyphDataFromSkin(TsCommonData* SkinData, TacGlyphPaintData& Data) {
  if (!SkinData) return;
  TsSkinManager* m = SkinData->SkinManager();
  TacSkinData* sd = SkinData->CommonSkinData();
  forms::TControl* control = SkinData->OwnerControl();
  const bool skinned = SkinData->Skinned();
  Data.SkinData = sd;
  Data.PPI = sd ? sd->PPI : 96;
  Data.DstBmp = skinned ? SkinData->CacheBmp() : nullptr;

  Data.SkinIndex = SkinData->SkinIndex;
  const TsGeneralData* own = m ? Section(sd, SkinData->SkinIndex) : nullptr;
  if (Data.CurrentState == 0 && control && control->Parent() && own && own->Props[0].Transparency == 100) {
    // A see-through section shows its parent's: the glyph takes the colours of what lies under it.
    // The parent's answer says whether it answered (0: nothing skinned there, -1: no answer); the section itself
    // comes back in the query.
    TacBGSectionQuery q{0, SkinData->SkinIndex, control->BoundsRect(), m};
    const int answer = ForwardBGSectionQuery(control->Parent(), q);
    if (answer == 0)
      Data.SkinIndex = -1;
    else if (answer != -1 && q.SkinIndex >= 0)
      Data.SkinIndex = q.SkinIndex;
  }

  const TsGeneralData* g = m ? Section(sd, Data.SkinIndex) : nullptr;
  if (SkinData->CustomColor() && control)
    Data.ToneSource = control->Color();
  else
    Data.ToneSource = g ? g->Props[0].Color : TColor(0xFFFFFF);
  if (SkinData->HUEOffset() != 0) Data.ToneSource = ShiftColorHue(SkinData->HUEOffset(), Data.ToneSource);

  if (dynamic_cast<TsCharImageList*>(Data.Images) && Data.Canvas) {
    auto* w = dynamic_cast<forms::TWinControl*>(control);
    const win::HWND wnd = w && w->HandleAllocated() ? w->Handle() : nullptr;
    Data.Canvas->Font()->SetColor(skinned ? GetWndFontColor(wnd, Data.SkinIndex, m, Data.CurrentState)
                                          : forms::clBtnText);
  }
}

void PaintToolButtonGlyph(forms::TToolBar* ToolBar, forms::TToolButton* Button, forms::TCustomDrawState State,
                          TBitmap* Bmp) {
  if (!ToolBar || !Button || !Bmp) return;
  using forms::TCustomDrawStateFlag;
  TacGlyphPaintData d;
  d.CurrentState = State.Contains(TCustomDrawStateFlag::cdsSelected)  ? 2
                   : State.Contains(TCustomDrawStateFlag::cdsHot)     ? 1
                   : State.Contains(TCustomDrawStateFlag::cdsChecked) ? 2
                                                                      : 0;
  auto* data = reinterpret_cast<TsCommonData*>(ToolBar->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetSkinData), 0));
  TsSkinManager* m = data ? data->SkinManager() : nullptr;
  const bool skinned = data && m && data->Skinned();
  int rectPPI = 96;
  if (skinned) {
    rectPPI = GetSkinDataPPI(data);
    d.SkinData = data->CommonSkinData();
    d.Grayed = d.CurrentState == 0 && m->Effects()->DiscoloredGlyphs();
    d.SkinIndex = m->SkinCommonInfo.Sections[static_cast<std::size_t>(TacSection::ssToolButton)];
    const TsGeneralData* bar = Section(d.SkinData, data->SkinIndex);
    if (d.CurrentState == 0 && ToolBar->Parent() && bar && bar->Props[0].Transparency == 100) {
      // A see-through bar shows its parent's section: the glyph takes the colours of what lies under it.
      TacBGSectionQuery q{0, data->SkinIndex, ToolBar->BoundsRect(), m};
      const int answer = ForwardBGSectionQuery(ToolBar->Parent(), q);
      if (answer == 0)
        d.SkinIndex = -1;
      else if (answer != -1 && q.SkinIndex >= 0)
        d.SkinIndex = q.SkinIndex;
    }
  }
  // Deliberate: the skin data's density only while the bar is skinned: a bar that answers without a skin (the skin
  // removed) holds the density its data had under the last skin, and its glyphs would be sized for a skin no longer
  // shown.
  d.PPI = skinned ? GetSkinDataPPI(data) : GetControlPPI(ToolBar);

  forms::TCustomImageList* images = ToolBar->Images();
  if (State.Contains(TCustomDrawStateFlag::cdsDisabled) && ToolBar->DisabledImages())
    images = ToolBar->DisabledImages();
  else if (d.CurrentState == 1 && ToolBar->HotImages())
    images = ToolBar->HotImages();
  d.Images = images;
  d.ImageIndex = Button->ImageIndex();
  if (!images) return;

  const int w = GetImageWidth(images, d.ImageIndex, rectPPI), h = GetImageHeight(images, d.ImageIndex, rectPPI);
  if (ToolBar->List()) {
    const int top = (Button->Height() - images->Height()) / 2;
    d.R = {5, top, 5 + w, top + h};
  } else {
    const int drop = Button->Style() == forms::TToolButtonStyle::tbsDropDown ? 8 : 0;
    const int left = (Button->Width() - w) / 2 - drop + 1;
    const int caption = ToolBar->ShowCaptions() ? Bmp->Canvas()->TextHeight(u"Yy") + 3 : 0;
    const int top = (Button->Height() - h - caption) / 2;
    d.R = {left, top, left + w, top + h};
  }
  d.ImageCount = 1;
  d.Enabled = ToolBar->Enabled();
  d.Down = d.CurrentState == 2;
  if (d.Grayed) {
    d.DisabledGlyphKind = TsDisabledGlyphKind{TsDisabledGlyphKindItem::dgGrayed};
    if (const TsGeneralData* g = Section(d.SkinData, d.SkinIndex)) d.ToneSource = g->Props[0].Color;
  }
  d.DstBmp = Bmp;
  d.Canvas = Bmp->Canvas();
  if (dynamic_cast<TsCharImageList*>(images))
    d.Canvas->Font()->SetColor(GetWndFontColor(nullptr, d.SkinIndex, m, d.CurrentState));
  if (d.CurrentState == 2 && skinned && ContentShiftsOnClick(d.SkinIndex, d.SkinData)) win::OffsetRect(&d.R, 1, 1);
  PaintGlyph(d);
}

void StartGlyphPainter() {
  if (ExcludedFormClasses) return;
  ExcludedFormClasses = new rtl::TStringList();
  ExcludedFormClasses->SetSorted(true);
  for (const char16_t* name : {u"TApplication", u"TfcPopup", u"TcxComboBoxPopupWindow", u"TcxCustomPopupWindow",
                               u"TdxPopupEditForm", u"TcxDateEditPopupWindow", u"TcxGridFilterPopup"})
    ExcludedFormClasses->Add(name);
}

void StopGlyphPainter() {
  delete ExcludedFormClasses;
  ExcludedFormClasses = nullptr;
}

}  // namespace skin
