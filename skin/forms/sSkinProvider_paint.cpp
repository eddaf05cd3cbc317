// The form image: background and frame of the form's section, title band, icon, caption text, caption buttons and
// size grip drawn once into the skin data's cache bitmap, and copied from there to the window's non-client area,
// its client background and prints.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/icon.h"
#include "platform/win/flagsets.h"
#include "platform/win/nonclient.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acTitleBar.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/sSkinMenus.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/AlphaText.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

win::DWORD StyleOf(win::HWND h) { return h ? static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE)) : 0; }

const TsMaskData* ImageOf(TacSkinData* sd, int Index) {
  if (!sd || Index < 0 || Index >= static_cast<int>(sd->ma.size())) return nullptr;
  return &sd->ma[static_cast<size_t>(Index)];
}

bool Has(const rtl::TComponent* c, unsigned bits) { return c && (c->ComponentState() & bits) != 0; }

int SectionState(TacSkinData* sd, int Index, int Wanted) {
  if (!IsValidSection(sd, Index)) return 0;
  return std::max(0, std::min(Wanted, sd->gd[static_cast<size_t>(Index)].States - 1));
}

// A title glyph of fewer bits becomes 32-bit once: opaque everywhere but on the magenta key, which lets the
// caption show through.
void MakeKeyedGlyph32(forms::TBitmap* Glyph) {
  if (Glyph->PixelFormat() == forms::TPixelFormat::pf32bit) return;
  forms::TNotifyEvent change = std::move(Glyph->OnChange);  // the conversion is no new glyph
  Glyph->OnChange = nullptr;
  Glyph->SetPixelFormat(forms::TPixelFormat::pf32bit);
  PixelRows rows;
  if (rows.Open(Glyph))
    for (int y = 0; y < rows.height; ++y) {
      std::uint32_t* row = rows.Row(y);
      for (int x = 0; x < rows.width; ++x) {
        const std::uint32_t rgb = row[x] & 0xFFFFFF;
        row[x] = rgb == 0xFF00FF ? rgb : rgb | 0xFF000000u;
      }
    }
  Glyph->SetTransparentColor(0xFF00FF);
  Glyph->SetTransparent(true);
  Glyph->OnChange = std::move(change);
}

}  // namespace

bool TsSkinProvider::ImageSizeChanged() {
  forms::TBitmap* b = FCommonData->FCacheBmp;
  return !b || b->Width() != FormImageWidth() || b->Height() != FForm->Height();
}

// ---- PaintAll -----------------------------------------------------------------------------------------------------------
bool TsSkinProvider::PaintAll() {
  if (!FForm || !FForm->HandleAllocated()) return true;
  if (FForm->ControlState().Contains(forms::TControlStateFlag::csCreating)) return true;
  if ((FFormState & (fsBlendMoving | fsSnapshot)) && !(FFormState & fsRescaling)) return true;
  if (FCommonData->SkinIndex < 0) return true;
  TacSkinData* sd = FCommonData->CommonSkinData();
  if (!sd) return true;
  const win::HWND h = FForm->Handle();
  if (DoReinit) {
    DoReinit = false;
    // The scroll-arrow metric is not asked for again: InitScrollArrowWidth keeps the width it took when the library
    // started, so calling it here would change nothing.
    FLinesCount = -1;
    MenuChanged = true;
    FCommonData->SetBGChanged(true);
    win::SetWindowPos(h, nullptr, 0, 0, 0, 0, win::swpFrameChanged);
  }
  const TRect sh = ShadowSize();
  const bool extDrawing = BorderForm && sd->ExDrawMode == 1;
  const int w = FormImageWidth(), hgt = FormImageHeight();
  if (!FCommonData->FCacheBmp) FCommonData->FCacheBmp = NewBitmap32(w, hgt);
  forms::TBitmap* image = FCommonData->FCacheBmp;
  if (image->PixelFormat() != forms::TPixelFormat::pf32bit) image->SetPixelFormat(forms::TPixelFormat::pf32bit);
  if (image->Width() != w || image->Height() != hgt) {
    image->SetSize(w, hgt);
    FCommonData->SetBGChanged(true);
  }
  // The main form of a maximised child that is still being shown waits for the child's menu to settle.
  if (FForm->FormStyle() == forms::TFormStyle::fsMDIForm && MenuChanged)
    if (forms::TCustomForm* child = FForm->ActiveMDIChild();
        child && child->WindowState() == forms::TWindowState::wsMaximized &&
        child->FormState().Contains(forms::TFormStateFlag::fsShowing))
      return true;
  const bool rebuilt = FCommonData->BGChanged;
  if (rebuilt) {
    UpdateCaptionLayout();
    const int index = FCommonData->SkinIndex;
    if (IsValidSection(sd, index)) {
      TCacheInfo ci = acEmptyCacheInfo;
      if (FForm->Parent()) {
        TacBackgroundQuery q;
        q.X = FForm->Left();
        q.Y = FForm->Top();
        q.R = TRect{0, 0, FForm->Width(), FForm->Height()};
        QueryControlBackground(q, FForm->Parent(), false);
        if (q.AnswerType == 3) {
          FCommonData->SetUpdating(true);
          return false;
        }
        ci = BackgroundQueryToCacheInfo(q);
      }
      const TRect formRect = FUWPMode ? UWPClientRect() : TRect{sh.left, sh.top, w - sh.right, hgt - sh.bottom};
      const int captionBottom = SysFrameOrNone(h, BorderForm, true) + CaptionHeight(true) + sh.top;
      const int bandState = SectionState(sd, index, FormActive ? 1 : 0);
      const TsGeneralData& g = sd->gd[static_cast<size_t>(index)];
      if ((FormHasBorder(this) || (FForm->Parent() && !extDrawing)) && ImageOf(sd, g.BorderIndex) && !FUWPMode) {
        PaintControlSkin(FCommonData, ci, true, image, TPoint{0, 0}, formRect, bandState);
      } else {
        PaintSectionBackground(index, ci, bandState, 0xFF00FF, -1, -1, sd, image, TPoint{0, 0}, formRect);
        const TCacheInfo self = BitmapToCacheInfo(image, 0, 0);
        if (const TsMaskData* m = ImageOf(sd, g.ImgTL))
          PaintSkinGlyph(image, TPoint{formRect.left, formRect.top}, bandState, self, *m, 1);
        if (const TsMaskData* m = ImageOf(sd, g.ImgTR))
          PaintSkinGlyph(image, TPoint{formRect.right - m->Width, formRect.top}, bandState, self, *m, 1);
        if (const TsMaskData* m = ImageOf(sd, g.ImgBL))
          PaintSkinGlyph(image, TPoint{formRect.left, formRect.bottom - m->Height}, bandState, self, *m, 1);
        if (const TsMaskData* m = ImageOf(sd, g.ImgBR))
          PaintSkinGlyph(image, TPoint{formRect.right - m->Width, formRect.bottom - m->Height}, bandState, self, *m, 1);
      }
      if (!extDrawing) PaintTitleBand(image, formRect, captionBottom, bandState);
      if (HasMenuLine() && MenuLineVisible() && MenuLineHeight() != 0 && NonClientSkinned() &&
          SkinManager()->SkinnedPopups())
        PaintMenuLine(image, formRect, captionBottom);
      if (!BorderForm || !extDrawing) PaintCaptionText(image, captionBottom, FormActive ? 1 : 0);
      if (MDIForm && FForm->FormStyle() == forms::TFormStyle::fsMDIForm) PaintMDIArea(image);
      if (BorderForm) {
        PaintExBorderShadow(this, image);
        // A border window that draws its own border image takes the title over it.
        if (extDrawing) {
          PaintTitleBand(image, formRect, captionBottom, bandState);
          PaintCaptionText(image, captionBottom, FormActive ? 1 : 0);
        }
      }
      if (GripVisible() && ImageOf(sd, sd->GripRightBottom)) {
        FCommonData->SetBGChanged(false);
        PaintGripImage(image);
      }
      if (CaptionHeight(true) != 0 && NonClientSkinned() && !FUWPMode) {
        SaveButtonStrip(w, true);
        PaintCaptionButtons(w);
      }
    }
    MenuChanged = false;
    FCommonData->SetBGChanged(false);
    if (FForm->OnPaint && Iconic()) {
      FirstInitialized = true;
      FCommonData->SetBGChanged(true);
      FCommonData->SetUpdating(false);
      return true;
    }
    if (FForm->OnPaint) {
      // The form's own painting lands in the image with its client origin where the client area lies.
      const win::HDC dc = image->Canvas()->Handle();
      win::POINT old{};
      win::SetViewportOrgEx(dc, OffsetX(), OffsetY(), &old);
      forms::TCanvas* canvas = FForm->Canvas();
      canvas->Lock();
      const win::HDC own = canvas->Handle();
      canvas->SetHandle(dc);
      FForm->OnPaint(FForm);
      canvas->SetHandle(own);
      canvas->Unlock();
      win::SetViewportOrgEx(dc, old.x, old.y, nullptr);
    }
    if (UWPActive() && FForm->BorderStyle() == forms::TFormBorderStyle::bsSizeable) {
      // A sizeable UWP form without a border window: a thin frame in the skin's border colour around the client
      // area, and nothing of the image outside it.
      const TRect frame = UWPClientRect();
      TRect client = frame;
      win::InflateRect(&client, -2, -2);
      TsSkinManager* m = SkinManager();
      const TColor colour = m ? m->PaletteColor(TacPaletteColors::pcBorder) : 0;
      FillColorAround(image, frame, client, 255, colour);
      FillColorAround(image, TRect{0, 0, image->Width(), image->Height()}, frame, 0, 0);
    }
    FCommonData->PaintOuterEffects(FForm, TPoint{OffsetX(), OffsetY()});
    FirstInitialized = true;
    FCommonData->SetBGChanged(false);
  }
  if (rebuilt) CompactCacheRows(image);
  if (!FForm->Parent()) FCommonData->SetUpdating(false);
  return true;
}

void TsSkinProvider::PaintMDIArea(forms::TBitmap* Image) {
  TacSkinData* sd = FCommonData->CommonSkinData();
  const int index = SkinManager()->GetSkinIndex(u"MDIAREA");
  if (!IsValidSection(sd, index)) return;
  // The client area less the controls aligned along its sides: what the MDI client window covers.
  TRect r{0, 0, FForm->ClientWidth(), FForm->ClientHeight()};
  for (int i = 0; i < FForm->ControlCount(); ++i) {
    forms::TControl* c = FForm->Controls(i);
    if (!c->Visible()) continue;
    switch (c->Align()) {
      case forms::TAlign::alLeft: r.left = std::max<int>(r.left, c->Left() + c->Width()); break;
      case forms::TAlign::alTop: r.top = std::max<int>(r.top, c->Top() + c->Height()); break;
      case forms::TAlign::alRight: r.right = std::min<int>(r.right, c->Left()); break;
      case forms::TAlign::alBottom: r.bottom = std::min<int>(r.bottom, c->Top()); break;
      default: break;
    }
  }
  win::OffsetRect(&r, OffsetX(), OffsetY());
  r.right = std::min<int>(r.right, Image->Width());
  r.bottom = std::min<int>(r.bottom, Image->Height());
  if (r.right > r.left && r.bottom > r.top)
    PaintSection(index, BitmapToCacheInfo(Image, 0, 0), -1, -1, sd, Image, TPoint{r.left, r.top}, r, 0);
}

void TsSkinProvider::PaintTitleBand(forms::TBitmap* Image, const TRect& FormRect, int CaptionBottom, int State) {
  if (!NonClientSkinned() || FUWPMode || CaptionHeight(true) == 0) return;
  TacSkinData* sd = FCommonData->CommonSkinData();
  const TCacheInfo self = BitmapToCacheInfo(Image, 0, 0);
  const bool minimizedChild = Iconic() && forms::Application && forms::Application->MainForm() != FForm;
  if (IsValidSection(sd, FTitleSkinIndex)) {
    const TRect r{FormRect.left, FormRect.top, FormRect.right, minimizedChild ? FormRect.bottom : CaptionBottom};
    if (r.right > r.left && r.bottom > r.top)
      PaintSection(FTitleSkinIndex, self, -1, -1, sd, Image, TPoint{r.left, r.top}, r,
                   SectionState(sd, FTitleSkinIndex, FormActive ? 1 : 0));
  }
  if (FormHeader->AdditionalHeight > 0 && IsValidSection(sd, FHeaderIndex)) {
    const TRect r{FormRect.left, CaptionBottom, FormRect.right,
                  CaptionBottom + ScaleByCommonData(FormHeader->AdditionalHeight, FCommonData)};
    if (r.bottom <= Image->Height())
      PaintSection(FHeaderIndex, self, -1, -1, sd, Image, TPoint{r.left, r.top}, r,
                   SectionState(sd, FHeaderIndex, FormActive ? 1 : 0));
  }
  DrawTitleIcon(Image);
  if (SystemButtonCount() > 0)
    if (TsSkinManager* m = SkinManager())
      if (const TsMaskData* bar = ImageOf(sd, m->GetMaskIndex(FCommonData->SkinIndex, u"TITLEBAR", sd))) {
        const int bottom = SysFrameOrNone(FForm->Handle(), BorderForm, true) + CaptionHeight(true);
        const TRect r{Image->Width() - (2 * bar->Width + ButtonsWidth()), 0, Image->Width(), bottom};
        PaintSkinImage(Image, r, self, false, State, *bar);
      }
}

void TsSkinProvider::DrawTitleIcon(forms::TBitmap* Image) {
  if (!IconVisible() || FIconRect.right <= FIconRect.left || FIconRect.bottom <= FIconRect.top) return;
  const TRect r = FIconRect;
  const int h = r.bottom - r.top;
  forms::TBitmap* glyph = FTitleIcon->Glyph();
  if (glyph->Width() > 0 && glyph->Height() > 0) {
    MakeKeyedGlyph32(glyph);
    int dw = FTitleIcon->Width > 0 ? FTitleIcon->Width : glyph->Width();
    int dh = FTitleIcon->Height > 0 ? FTitleIcon->Height : glyph->Height();
    if (SkinManager()) {
      dw = ScaleByCommonData(dw, FCommonData);
      dh = ScaleByCommonData(dh, FCommonData);
    }
    if (glyph->Width() != dw && glyph->Height() != dh)
      DrawBitmapOnCanvas(Image->Canvas(), glyph, TRect{r.left, r.top, r.left + dw, r.top + dh}, false);
    else
      BlendBitmapRectOverCache(TRect{r.left, r.top, r.left + glyph->Width(), r.top + glyph->Height()},
                               TRect{0, 0, glyph->Width(), glyph->Height()}, Image, false, acEmptyCacheInfo, glyph);
    return;
  }
  win::HICON icon = nullptr;
  if (FForm->Icon() && !FForm->Icon()->Empty()) icon = FForm->Icon()->Handle();
  if (!icon && forms::Application && forms::Application->Icon() && !forms::Application->Icon()->Empty())
    icon = reinterpret_cast<win::HICON>(
        win::SendMessageW(forms::Application->Handle(), win::WM_GETICON, h > 16 ? win::ICON_BIG : win::ICON_SMALL2, 0));
  // Deliberate: the library carries no default icons of its own: the system's application icon stands in for them.
  if (!icon) icon = win::LoadIconW(nullptr, win::IDI_APPLICATION);
  DrawIconOpaque(Image, r, icon);
}

void TsSkinProvider::PaintCaptionText(forms::TBitmap* Image, int CaptionBottom, int State) {
  if (FUWPMode || !NonClientSkinned() || CaptionHeight(true) == 0) return;
  TacSkinData* sd = FCommonData->CommonSkinData();
  TsSkinManager* m = SkinManager();
  if (!sd || !m) return;
  const win::HWND h = FForm->Handle();
  const TRect sh = ShadowSize();
  const int frame = SysBorderWidth(h, BorderForm, true);
  const int W = Image->Width();
  const bool icon = IconVisible();
  const int iconW = icon ? TitleIconWidth() : 0;
  const bool captionSection = IsValidSection(sd, FCaptionSkinIndex);
  const bool rtlButtons = RightToLeftButtons();
  // The room between the icon and the buttons (their sides swapped with right-to-left buttons).
  int textLeft, textRight;
  if (rtlButtons) {
    textLeft = frame + ButtonsWidth() + sh.right + sd->Spacing;
    textRight = W - frame - (icon ? iconW : 0) - sd->Spacing - sd->BIRightMargin - sh.right - (captionSection ? 2 : 0);
  } else {
    textLeft = frame + (icon ? TitleIconInset() + iconW + sd->Spacing : 0) + sd->BILeftMargin + sh.left +
               (captionSection ? 2 : 0);
    textRight = W - ButtonsWidth() - sh.right - frame - sd->Spacing;
  }
  // With a title bar the caption takes what its items leave free.
  if (FTitleBar) {
    textLeft = FTitleBar->FBarRect.left + FTitleBar->FLeftWidth + 2 * sd->Spacing;
    textRight = FTitleBar->FBarRect.right - FTitleBar->FRightWidth - 2 * sd->Spacing;
  }
  // A centred caption is centred on the whole width.
  const bool centred = FCaptionAlignment == forms::TAlignment::taCenter;
  const int left = centred && !FTitleBar ? frame + sh.left : textLeft;
  const int right = centred && !FTitleBar ? W - sh.right : textRight;
  const bool showMain = FTitleBar ? FTitleBar->ShowCaption() : AddedTitle->ShowMainCaption;
  const String text = showMain ? FForm->Caption() : String();
  const String& added = AddedTitle->Text;
  if (text.empty() && added.empty()) return;
  const int ppi = GetSkinDataPPI(FCommonData);
  win::LOGFONTW lf{};
  if (win::HFONT f = CreateCaptionFont(ppi)) {
    win::GetObjectW(f, sizeof(lf), &lf);
    win::DeleteObject(f);
  }
  lf.lfHeight = -13 * ppi / 96;
  lf.lfCharSet = acDefaultCharset ? static_cast<win::BYTE>(win::DEFAULT_CHARSET) : FForm->Font()->Charset();
  SetCaptionFace(lf, m);
  forms::TCanvas* canvas = Image->Canvas();
  auto measure = [canvas](const String& t) {
    win::SIZE ext{};
    if (!t.empty())
      win::GetTextExtentPoint32W(canvas->Handle(), reinterpret_cast<const win::WCHAR*>(t.c_str()),
                                 static_cast<int>(t.size()), &ext);
    return ext;
  };
  forms::TFont* addedFont = new forms::TFont();
  addedFont->Assign(AddedTitle->Font);
  addedFont->SetHeight(ScaleByCommonData(AddedTitle->Font->Height(), FCommonData));
  canvas->Font()->Assign(addedFont);
  const win::SIZE addedExt = measure(added);
  canvas->Font()->SetHandle(win::CreateFontIndirectW(&lf));
  const win::SIZE ext = measure(text);
  // Where system fonts keep their size while the skin is drawn larger, the caption gets one row more.
  const int textH = std::max(ext.cy, addedExt.cy) + (m->SysFontScale == 0 && m->GetScale() > 0 ? 1 : 0);
  const int width = ext.cx;
  TRect r{left, 0, right, CaptionBottom};
  r.top = (FTitleBar ? FTitleBar->FBarVCenter : VCenter) - textH / 2;
  r.bottom = r.top + textH;
  bool rightAlign = FCaptionAlignment == forms::TAlignment::taRightJustify;
  if (FForm->BiDiMode() == forms::TBiDiMode::bdRightToLeft && FCaptionAlignment != forms::TAlignment::taCenter)
    rightAlign = !rightAlign;
  const int both = width + (added.empty() ? 0 : addedExt.cx);
  if (rightAlign) {
    if (sd->Spacing + both <= right - left) r.left = right - sd->Spacing - both;
  } else if (centred) {
    r.left = std::max(left, left + (right - left - both - sd->Spacing) / 2);
    r.right = std::min(r.left + width, right);
    // A caption too long for its place stays off the icon and the buttons and ends in an ellipsis.
    r.left = std::max<int>(r.left, textLeft);
    r.right = std::min<int>(r.right, textRight);
  }
  win::UINT flags = win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX | win::DT_END_ELLIPSIS;
  if (FForm->BiDiMode() == forms::TBiDiMode::bdRightToLeft ||
      FForm->BiDiMode() == forms::TBiDiMode::bdRightToLeftReadingOnly)
    flags |= win::DT_RTLREADING;
  win::SetBkMode(canvas->Handle(), win::TRANSPARENT);
  // A glow behind a text in the canvas's font, when the section has one for the state.
  auto glow = [&](const String& Text, const TRect& Rect, int Section, forms::TBitmap*& Mask) {
    if (!IsValidSection(sd, Section)) return;
    const int state = SectionState(sd, Section, State);
    const TsGenState& gs = sd->gd[static_cast<size_t>(Section)].Props[static_cast<size_t>(std::min(state, 2))];
    if (gs.GlowSize > 0) PaintTextGlow(Image, Text, Rect, Mask, gs.GlowColor, gs.GlowSize, goAll, flags);
  };
  int leftLimit = r.left;
  if (!text.empty() && r.right > r.left) {
    int section = IsValidSection(sd, FTitleSkinIndex) ? FTitleSkinIndex : -1;
    if (captionSection) {
      section = FCaptionSkinIndex;
      TRect behind{r.left - 4, r.top - 2, std::min(r.left + width, r.right) + 4, r.bottom + 2};
      behind.left = std::max<int>(behind.left, 0);
      behind.top = std::max<int>(behind.top, 0);
      behind.right = std::min<int>(behind.right, Image->Width());
      behind.bottom = std::min<int>(behind.bottom, Image->Height());
      if (behind.right > behind.left && behind.bottom > behind.top)
        PaintSection(section, BitmapToCacheInfo(Image, 0, 0), -1, -1, sd, Image, TPoint{behind.left, behind.top},
                     behind, SectionState(sd, section, State));
    }
    const int state = SectionState(sd, section, State);
    // The blurred text mask is kept per state while the caption stays the same.
    if (FGlowText != text) {
      if (FGlow1) FGlow1->Free();
      if (FGlow2) FGlow2->Free();
      FGlow1 = FGlow2 = nullptr;
      FGlowText = text;
    }
    glow(text, r, section, State ? FGlow1 : FGlow2);
    // On the border window the image's alpha shows: the text is drawn with it, opaque where ink lands.
    if (BorderForm)
      PaintSkinText(Image, text, false, m, state, section, flags, r);
    else
      DrawSectionText(canvas, text, true, m, state, section, flags, r);
    leftLimit = std::min<int>(r.left + width, r.right);
  }
  if (!added.empty()) {
    const TRect ar{leftLimit + sd->Spacing, r.top, leftLimit + sd->Spacing + addedExt.cx + 4, r.bottom};
    if (ar.right - ar.left > 8 && IsValidSection(sd, FTitleSkinIndex)) {
      const TsGeneralData& title = sd->gd[static_cast<size_t>(FTitleSkinIndex)];
      const int state = SectionState(sd, FTitleSkinIndex, State);
      TColor color = AddedTitle->Font->Color();
      if (color == forms::clWindowText || color == forms::clNone)
        color = title.Props[static_cast<size_t>(std::min(state, 2))].FontColor.Color;
      else if (!FormActive)
        color = static_cast<TColor>(MixColorsWeighted(title.Props[0].FontColor.Color, forms::ColorToRGB(color), 127));
      addedFont->SetColor(color);
      canvas->Font()->Assign(addedFont);
      win::SetBkMode(canvas->Handle(), win::TRANSPARENT);
      forms::TBitmap* mask = nullptr;  // the added title's glow is rare: its mask is not kept
      glow(added, ar, FTitleSkinIndex, mask);
      if (mask) mask->Free();
      if (BorderForm) {
        PaintAlphaText(Image, added, false, color, flags, ar);
      } else {
        TRect dr = ar;
        win::DrawTextW(canvas->Handle(), reinterpret_cast<const win::WCHAR*>(added.c_str()),
                       static_cast<int>(added.size()), &dr, flags);
      }
    }
  }
  addedFont->Free();
}

void TsSkinProvider::PaintMenuLine(forms::TBitmap* Image, const TRect& FormRect, int CaptionBottom) {
  TacSkinData* sd = FCommonData->CommonSkinData();
  TsSkinManager* m = SkinManager();
  int index = FMenuLineSkin.empty() ? -1 : m->GetSkinIndex(FMenuLineSkin);
  if (index < 0) index = m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssMenuLine)];
  const int height = GetLinesCount() * MenuLineHeight() + 1;
  const TRect r{FormRect.left, CaptionBottom, FormRect.right, std::min(CaptionBottom + height, Image->Height())};
  if (IsValidSection(sd, index) && r.right > r.left && r.bottom > r.top)
    PaintSection(index, BitmapToCacheInfo(Image, 0, 0), -1, -1, sd, Image, TPoint{r.left, r.top}, r, 0);
  // The copy starts at the form rectangle's left edge (the frame included), not at the client's: the menu painter,
  // the one reader of this band, takes an item's background at its image x less the left shadow only, so the two
  // agree without either counting the frame.
  MenuLineBmp->SetSize(std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
  win::BitBlt(MenuLineBmp->Canvas()->Handle(), 0, 0, MenuLineBmp->Width(), MenuLineBmp->Height(),
              Image->Canvas()->Handle(), r.left, r.top, win::SRCCOPY);
  forms::TMainMenu* menu = FForm->Menu();
  if (!menu || !menu->Items()) return;
  const win::HWND h = FForm->Handle();
  const TRect sh = ShadowSize();
  const int frame = SysBorderWidth(h, BorderForm, true);
  const int lineH = MenuLineHeight();
  forms::TCanvas* canvas = Image->Canvas();
  // A maximised MDI child has no caption: its icon starts the main form's menu line.
  forms::TCustomForm* child = FForm->FormStyle() == forms::TFormStyle::fsMDIForm ? FForm->ActiveMDIChild() : nullptr;
  const bool childMaximized = child && child->HandleAllocated() && win::IsZoomed(child->Handle());
  if (childMaximized && lineH > 2) {
    win::HICON icon = child->Icon() && !child->Icon()->Empty() ? child->Icon()->Handle() : nullptr;
    if (!icon && forms::Application && forms::Application->Icon() && !forms::Application->Icon()->Empty())
      icon = forms::Application->Icon()->Handle();
    if (!icon) icon = win::LoadIconW(nullptr, win::IDI_APPLICATION);
    if (icon)
      win::DrawIconEx(canvas->Handle(), frame + sh.left + 1, CaptionBottom + 1, icon, lineH - 2, lineH - 2, 0, nullptr,
                      win::DI_NORMAL);
    FillAlphaRect(Image,
                  TRect{frame + sh.left + 1, CaptionBottom + 1, frame + sh.left + lineH - 1, CaptionBottom + lineH - 1},
                  255);
  }
  // An item's place in the window's menu, which starts with the child's icon item then and holds the child's
  // merged items among the form's: -1 for an item the child's replaced.
  auto placeOf = [menu](forms::TMenuItem* Item) {
    const win::HMENU bar = menu->Handle();
    for (int i = 0, n = win::GetMenuItemCount(bar); i < n; ++i) {
      win::MENUITEMINFOW mi;
      mi.fMask = win::MIIM_DATA;
      if (win::GetMenuItemInfoW(bar, static_cast<win::UINT>(i), win::TRUE, &mi) &&
          mi.dwItemData == reinterpret_cast<win::ULONG_PTR>(Item))
        return i;
    }
    return -1;
  };
  const int dx = GetExtraBorderWidth(BorderForm, h) + sh.left - FForm->Left();
  const int dy = GetExtraTitleHeight(BorderForm) + sh.top + (FSysExHeight ? 4 : 0) - FForm->Top();
  win::RECT w{};
  win::GetWindowRect(h, &w);
  auto* painter = dynamic_cast<TsSkinableMenus*>(SkinManager()->SkinableMenus());
  TsSkinProvider* savedProvider = painter ? painter->MenuProvider : nullptr;
  if (painter) painter->MenuProvider = this;
  // The active child's items with handlers join the line by group index, each placed after the item before it
  // (on the next line when it does not fit).
  std::vector<forms::TMenuItem*> childItems;
  if (forms::TMainMenu* cm = child ? child->Menu() : nullptr; cm && cm->Items())
    for (int i = 0; i < cm->Items()->Count(); ++i)
      if (forms::TMenuItem* it = cm->Items()->Items(i); it->Visible() && it->OnAdvancedDrawItem && it->OnMeasureItem)
        childItems.push_back(it);
  const int lineLeft = frame + sh.left;
  const int lineRight = sh.left + FForm->Width() - frame - 2 * FForm->BorderWidth();
  int cursorX = lineLeft + (childMaximized ? lineH : 0), cursorY = CaptionBottom;
  size_t nextChild = 0;
  int lastMerged = -1;
  auto drawChildItem = [&](forms::TMenuItem* item) {
    int iw = 0, ih = lineH;
    item->OnMeasureItem(item, canvas, iw, ih);
    if (cursorX + iw > lineRight && cursorX > lineLeft) {
      cursorX = lineLeft;
      cursorY += lineH;
    }
    item->OnAdvancedDrawItem(item, canvas, TRect{cursorX, cursorY, cursorX + iw, cursorY + lineH},
                             forms::TOwnerDrawState{});
    cursorX += iw;
    lastMerged = std::max<int>(lastMerged, item->GroupIndex());
  };
  auto childHasGroup = [&](int Group) {
    return std::any_of(childItems.begin(), childItems.end(),
                       [Group](forms::TMenuItem* c) { return c->GroupIndex() == Group; });
  };
  for (int i = 0; i < menu->Items()->Count(); ++i) {
    forms::TMenuItem* item = menu->Items()->Items(i);
    if (!item->Visible()) continue;
    const int group = item->GroupIndex();
    while (nextChild < childItems.size() && childItems[nextChild]->GroupIndex() <= group) {
      if (childItems[nextChild]->GroupIndex() > lastMerged || childItems[nextChild]->GroupIndex() == group)
        drawChildItem(childItems[nextChild]);
      ++nextChild;
    }
    if (!childItems.empty() && (group == lastMerged || childHasGroup(group))) continue;  // the child's replace it
    const int at = placeOf(item);
    win::RECT ir{};
    if (at < 0 || !win::GetMenuItemRect(h, menu->Handle(), static_cast<win::UINT>(at), &ir)) continue;
    // Screen coordinates relative to the window, then into the image.
    TRect r{ir.left - w.left + FForm->Left() + dx, ir.top - w.top + FForm->Top() + dy,
            ir.right - w.left + FForm->Left() + dx, ir.bottom - w.top + FForm->Top() + dy};
    // The child's items are placed as they measure on the image: a form's item that follows them on their line
    // moves along so that nothing is drawn over them.
    if (lastMerged >= 0 && r.top == cursorY && r.left < cursorX) win::OffsetRect(&r, cursorX - r.left, 0);
    if (!item->OnMeasureItem || !item->OnAdvancedDrawItem) {
      // The item was added after the line was set up: the line is set up again.
      if (menu->OwnerDraw() && painter)
        painter->InitMenuLine(menu, true);
      else
        InitMenus();
    }
    if (item->OnAdvancedDrawItem) {
      item->OnAdvancedDrawItem(
          item, canvas, r,
          forms::TOwnerDrawState{forms::TOwnerDrawStateFlag::odNoAccel, forms::TOwnerDrawStateFlag::odReserved1});
    } else {
      win::SetBkMode(canvas->Handle(), win::TRANSPARENT);
      DrawSectionText(canvas, forms::StripHotkey(item->Caption()), item->Enabled(), SkinManager(), 0,
                      IsValidSection(sd, index) ? index : -1,
                      win::DT_SINGLELINE | win::DT_VCENTER | win::DT_CENTER | win::DT_NOPREFIX, r);
    }
    cursorX = r.right;
    cursorY = r.top;
  }
  for (; nextChild < childItems.size(); ++nextChild) drawChildItem(childItems[nextChild]);
  if (painter) painter->MenuProvider = savedProvider;
}

void TsSkinProvider::RepaintMenuItem(forms::TMenuItem* Item, const TRect& Rect, forms::TOwnerDrawState State) {
  forms::TMainMenu* menu = FForm ? FForm->Menu() : nullptr;
  forms::TBitmap* image = FCommonData ? FCommonData->FCacheBmp : nullptr;
  if (!Item || !menu || !image || !MenuLineVisible() || !FForm->HandleAllocated()) return;
  bool ours = false;
  for (int i = 0; i < menu->Items()->Count() && !ours; ++i) ours = menu->Items()->Items(i) == Item;
  if (!ours || !Item->OnAdvancedDrawItem) return;
  Item->OnAdvancedDrawItem(Item, image->Canvas(), Rect, State);
  const win::HDC dc = win::GetWindowDC(FForm->Handle());
  if (!dc) return;
  win::BitBlt(dc, Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top, image->Canvas()->Handle(),
              Rect.left, Rect.top, win::SRCCOPY);
  win::ReleaseDC(FForm->Handle(), dc);
}

void TsSkinProvider::PaintGripImage(forms::TBitmap* Image) {
  TacSkinData* sd = FCommonData->CommonSkinData();
  const TsMaskData* grip = ImageOf(sd, sd ? sd->GripRightBottom : -1);
  if (!grip) return;
  PaintSkinGlyph(Image, GripPos(sd->GripRightBottom), 0, BitmapToCacheInfo(Image, 0, 0), *grip, 1);
}

// ---- The strip under the caption buttons ----------------------------------------------------------------------------------
void TsSkinProvider::SaveButtonStrip(int Width, bool Full) {
  forms::TBitmap* image = FCommonData->FCacheBmp;
  if (!image) return;
  const win::HWND h = FForm->Handle();
  const TRect sh = ShadowSize();
  const int frame = SysBorderWidth(h, BorderForm, true);
  const int sw = frame + ButtonsWidth() + sh.right + 10;
  const int caption = SysFrameOrNone(h, BorderForm, true) + CaptionHeight(true);
  const int sh2 = frame + caption + MenuLineHeight() + sh.top;
  if (TempBmp->PixelFormat() != forms::TPixelFormat::pf32bit) TempBmp->SetPixelFormat(forms::TPixelFormat::pf32bit);
  TempBmp->SetSize(sw, sh2);
  win::BitBlt(TempBmp->Canvas()->Handle(), 0, 0, sw, Full ? sh2 : frame + caption, image->Canvas()->Handle(),
              Width - sw - 1, 0, win::SRCCOPY);
}

void TsSkinProvider::RestoreButtonStrip(int Width) {
  forms::TBitmap* image = FCommonData->FCacheBmp;
  if (!image || TempBmp->Width() == 0) return;
  win::BitBlt(image->Canvas()->Handle(), Width - TempBmp->Width() - 1, 0, TempBmp->Width(), TempBmp->Height(),
              TempBmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
}

// ---- Copying the image to the window ---------------------------------------------------------------------------------------
bool TsSkinProvider::LookFollowsActivity() {
  TacSkinData* sd = FCommonData->CommonSkinData();
  const int index = FCommonData->SkinIndex;
  if (!IsValidSection(sd, index)) return true;
  const TsGeneralData& g = sd->gd[static_cast<size_t>(index)];
  const TsMaskData* border = ImageOf(sd, g.BorderIndex);
  if (!border) return g.States > 1;
  return (border->ImageCount > 1 || g.States > 1) && !(FFormState & fsRestoringState);
}

bool TsSkinProvider::SizeUntold() {
  win::RECT r{};
  if (!FForm->HandleAllocated() || !win::GetWindowRect(FForm->Handle(), &r)) return false;
  return r.right - r.left != FForm->Width() || r.bottom - r.top != FForm->Height();
}

void TsSkinProvider::PaintNonClientFromCache(win::HDC DC) {
  if (FCommonData->BGChanged) {
    forms::TBitmap* b = FCommonData->FCacheBmp;
    const int border = IsValidSection(FCommonData->CommonSkinData(), FCommonData->SkinIndex)
                           ? FCommonData->CommonSkinData()->gd[static_cast<size_t>(FCommonData->SkinIndex)].BorderIndex
                           : -1;
    const TsMaskData* bi = ImageOf(FCommonData->CommonSkinData(), border);
    if (MenuChanged || !b || ImageSizeChanged() || (bi && bi->ImageCount == 1) || !FormHasBorder(this))
      ControlsChanged = !FirstInitialized;
    if (!PaintAll()) return;
  }
  forms::TBitmap* image = FCommonData->FCacheBmp;
  if (!image || !DC) return;
  const win::HWND h = FForm->Handle();
  const win::HDC src = image->Canvas()->Handle();
  const int W = FForm->Width(), H = FForm->Height();
  int top = (StyleOf(h) & win::WS_CAPTION) == win::WS_CAPTION ? TopAreaHeight() : FrameOrNoneAndBorder(true);
  if (top == 0 && MenuLineVisible()) top = GetLinesCount() * MenuLineHeight() + 1;
  win::BitBlt(DC, 0, 0, W, top, src, 0, 0, win::SRCCOPY);
  const int fb = FrameAndBorder(true);
  CopyBorderStrips(DC, 0, top, W, H - top, src, 0, top, fb, 0, fb, fb);
}

bool TsSkinProvider::HiddenBehindMaximisedChild() {
  if (!IsMDIChild() || !MainMDIProvider || !MainMDIProvider->FForm) return false;
  forms::TCustomForm* active = MainMDIProvider->FForm->ActiveMDIChild();
  return active && active != FForm && active->WindowState() == forms::TWindowState::wsMaximized;
}

void TsSkinProvider::PaintNonClient() {
  if (!NonClientSkinned() || LockCount >= 1 || !FForm || !FForm->HandleAllocated()) return;
  // A child being made over a maximised one, or lying behind it, is not seen. Only those are left unpainted: a
  // child that is merely not the maximised active one is the usual case of children side by side, and each of
  // them needs its frame.
  if (IsMDIChild() && (MDIRestoreGuard || HiddenBehindMaximisedChild())) return;
  InitMenus();
  if (FCommonData->FCacheBmp && FCommonData->FCacheBmp->Width() == 0) FCommonData->SetBGChanged(true);
  if (FCommonData->BGChanged && !PaintAll()) return;
  const win::HWND h = FForm->Handle();
  if (RgnChanged && !RgnChanging) {
    const bool iconicApp =
        Iconic() && (static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_EXSTYLE)) & win::WS_EX_APPWINDOW);
    if (FormHasBorder(this) || IsSizeableWindow(h) || Iconic()) {
      if (!BorderForm) CalcRgnRects();
      if (iconicApp) return;
      const bool showing = FForm->FormState().Contains(forms::TFormStateFlag::fsShowing);
      if (showing && FForm->Position() != forms::TPosition::poDefault && !Zoomed()) {
        UpdateFormRgn(true, true);
      } else {
        // The frame is painted now rather than left to the repaint the new region asks for.
        UpdateFormRgn(!WindowAnimationActive, false);
      }
    }
  }
  FCommonData->SetUpdating(false);
  const win::HDC dc = win::GetWindowDC(h);
  if (!dc) return;
  if (BorderForm) {
    forms::TBitmap* image = FCommonData->FCacheBmp;
    if (image && MenuLineVisible()) {
      const int lines = GetLinesCount() * MenuLineHeight() + 1;
      const int frame = SysBorderWidth(h, BorderForm, false);
      const int y = frame + SysCaptionHeight(this);
      win::BitBlt(dc, frame, y, FForm->Width() - 2 * frame, lines, image->Canvas()->Handle(),
                  OffsetX() - FForm->BorderWidth(), OffsetY() - lines - FForm->BorderWidth(), win::SRCCOPY);
    }
    // Deliberate: no strips of the form's own BorderWidth are copied here: the platform's form has no non-client border
    // of that width, so such strips would lie outside this window's region, which begins at the client area
    // (UpdateFormRgn), and nothing copied there would show.
  } else if (FormHasBorder(this) || !IsSizeableWindow(h) || Iconic()) {
    PaintNonClientFromCache(dc);
  } else if (forms::TBitmap* image = FCommonData->FCacheBmp) {
    const int fb = FrameAndBorder(true) + 3;
    CopyBorderStrips(dc, 0, 0, FForm->Width(), FForm->Height(), image->Canvas()->Handle(), 0, 0, fb, fb, fb, fb);
  }
  win::ReleaseDC(h, dc);
  RgnChanging = false;
}

void TsSkinProvider::PaintClientArea(win::HDC DC, const TRect& Rect, bool WithAdapter) {
  if (!DC) return;
  const int saved = win::SaveDC(DC);
  win::IntersectClipRect(DC, Rect.left, Rect.top, Rect.right, Rect.bottom);
  if (FCommonData->BGChanged) PaintAll();
  if (forms::TBitmap* image = FCommonData->FCacheBmp; image && FForm->FormStyle() != forms::TFormStyle::fsMDIForm) {
    ExcludeChildrenClip(DC, FForm, 0, 0);
    win::BitBlt(DC, Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top, image->Canvas()->Handle(),
                Rect.left + OffsetX(), Rect.top + OffsetY(), win::SRCCOPY);
  }
  win::RestoreDC(DC, saved);
  PaintGraphicChildren(DC, FForm, true, TPoint{0, 0});
  if (WithAdapter) RefreshChildControls(FForm);
  ControlsChanged = false;
}

void TsSkinProvider::PaintFormBackground(win::HDC DC) {
  // The form's own DC stands in for a missing one, for one that clips everything away (as composition may hand
  // over), and, while the form is printed, for any other than the print DC.
  bool own = !DC;
  if (DC && InAero) {
    win::RECT clip{};
    own = win::GetClipBox(DC, &clip) == win::NULLREGION || win::IsRectEmpty(&clip);
  }
  if (DC && FCommonData->PrintDC && DC != FCommonData->PrintDC) own = true;
  if (own) DC = win::GetDC(FForm->Handle());
  FCommonData->SetUpdating(false);
  if (!fAnimating && !Has(FForm, rtl::csDestroying) && !HiddenBehindMaximisedChild()) {
    win::RECT c{};
    win::GetClientRect(FForm->Handle(), &c);
    PaintClientArea(DC, TRect{c.left, c.top, c.right, c.bottom}, true);
    if (GripVisible()) DrawGrip(DC);
  }
  if (own) win::ReleaseDC(FForm->Handle(), DC);
}

void TsSkinProvider::PaintFormClient(forms::TMessage& Message) {
  const win::HWND h = FForm->Handle();
  // Deliberate: the capture test is the engine's animation flag, set for the whole of a show or hide animation rather
  // than only while its picture is taken: the animation's cover shows that picture, and it redraws the form at its end.
  if (fAnimating || (WindowAnimationActive && !Message.WParam) || Has(FForm, rtl::csDestroying)) {
    win::PAINTSTRUCT ps{};
    win::BeginPaint(h, &ps);
    win::EndPaint(h, &ps);
    return;
  }
  win::PAINTSTRUCT ps{};
  const bool capturing = WindowAnimationActive;
  win::HDC dc = Message.WParam ? reinterpret_cast<win::HDC>(Message.WParam) : nullptr;
  if (!capturing) {
    // The client paint below copies the form's image as the erase would, except on an MDI frame, whose client
    // only the erase paints.
    const bool paintFollows = !dc && FForm->FormStyle() != forms::TFormStyle::fsMDIForm;
    const win::HDC painted = paintFollows ? FCommonData->BeginOwnPaint(h, ps) : win::BeginPaint(h, &ps);
    if (!dc) dc = painted;
  }
  const bool eraseOwed = FCommonData->TakeDeferredErase();
  if (FForm->Parent()) FCommonData->SetUpdating(FCommonData->Updating());
  const bool seen = !HiddenBehindMaximisedChild();
  if (seen && !FCommonData->FUpdating && dc) {
    const TRect r = capturing ? TRect{0, 0, FForm->ClientWidth(), FForm->ClientHeight()}
                              : TRect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
    PaintClientArea(dc, r, true);
  } else if (seen && eraseOwed && FCommonData->FCacheBmp) {
    EraseClientFromCache(ps.hdc);
  }
  if (!capturing) win::EndPaint(h, &ps);
}

void TsSkinProvider::DrawGrip(win::HDC DC) {
  TacSkinData* sd = FCommonData->CommonSkinData();
  const TsMaskData* grip = ImageOf(sd, sd ? sd->GripRightBottom : -1);
  forms::TBitmap* image = FCommonData->FCacheBmp;
  if (!grip || !image) return;
  const TPoint p = GripPos(sd->GripRightBottom);
  const TRect r{p.x - OffsetX(), p.y - OffsetY(), p.x - OffsetX() + grip->Width, p.y - OffsetY() + grip->Height};
  win::BitBlt(DC, r.left, r.top, grip->Width, grip->Height, image->Canvas()->Handle(), p.x, p.y, win::SRCCOPY);
  // Graphic controls lying over the corner stay on top of the grip.
  const int saved = win::SaveDC(DC);
  win::IntersectClipRect(DC, r.left, r.top, r.right, r.bottom);
  PaintGraphicChildren(DC, FForm, true, TPoint{0, 0});
  win::RestoreDC(DC, saved);
}

void TsSkinProvider::RepaintFormFrame() {
  if (fAnimating || !FForm || !FForm->HandleAllocated() || !FForm->Visible() || !NonClientSkinned() || !FCommonData ||
      !FCommonData->Skinned())
    return;
  if (IsMDIChild() && Zoomed()) {
    // A maximised child's caption is the main form's menu line.
    TsSkinProvider* main = MainMDIProvider;
    if (!main || main == this || !main->FForm || !main->FForm->HandleAllocated()) return;
    main->FCommonData->SetBGChanged(true);
    const win::HDC dc = win::GetWindowDC(main->FForm->Handle());
    main->PaintNonClientFromCache(dc);
    win::ReleaseDC(main->FForm->Handle(), dc);
    return;
  }
  if (BorderForm) {
    FGlowText.clear();  // the glow masks are made again
    FCommonData->SetBGChanged(true);
    if (FForm->Menu()) win::SendMessageW(FForm->Handle(), win::WM_NCPAINT, 0, 0);
    if (auto& f = ProviderServices().UpdateExBorders) f(this, true, 255);
    return;
  }
  FCommonData->SetBGChanged(true);
  if (!FCommonData->FCacheBmp)
    if (auto& f = ProviderServices().CheckExBorders) f(this);
  if (BorderForm) return;  // the new border window shows the frame
  const win::HDC dc = win::GetWindowDC(FForm->Handle());
  PaintNonClientFromCache(dc);
  win::ReleaseDC(FForm->Handle(), dc);
}

}  // namespace skin
