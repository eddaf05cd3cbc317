// The provider's side of a form's title bar: the items' skin sections, their place in the caption band, their
// painting into the form image or a fade frame, and the answers the extended-border window asks of them.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acTitleBar.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/AlphaText.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sConst.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

const TsGeneralData& Section(TacSkinData* sd, int Index) { return sd->gd[static_cast<size_t>(Index)]; }

// A state of a section, limited to its states and to 2.
int StateOf(TacSkinData* sd, int Index, int Wanted) {
  if (!IsValidSection(sd, Index)) return 0;
  return std::clamp(std::min(Wanted, Section(sd, Index).States - 1), 0, 2);
}

const TsGenState& Props(TacSkinData* sd, int Index, int State) {
  return Section(sd, Index).Props[static_cast<size_t>(StateOf(sd, Index, State))];
}

bool HasBorderImage(TacSkinData* sd, int Index) {
  if (!IsValidSection(sd, Index)) return false;
  const int b = Section(sd, Index).BorderIndex;
  return b >= 0 && b < static_cast<int>(sd->ma.size());
}

TRect Mirrored(const TRect& r, const TRect& Q) {
  return TRect{Q.left + Q.right - r.right, r.top, Q.left + Q.right - r.left, r.bottom};
}

// The look an item's caption is written in.
struct ItemLook {
  int S = -1;          // the section the colours come from
  int StateIndex = 0;  // its state
  TColor FontColor = 0;
  int GlowSize = 0;
  TColor GlowColor = 0;
};

// A section in an item's state over R of Target; Bg is the background a see-through section shows, at BgOffset.
void DrawTitleItemBackground(TacSkinData* sd, int S, int State, forms::TBitmap* Target, const TRect& R,
                             forms::TBitmap* Bg, const TPoint& BgOffset) {
  if (!IsValidSection(sd, S)) return;
  const int st = StateOf(sd, S, State);
  if (Props(sd, S, st).Transparency == 100) {
    const bool border =
        HasBorderImage(sd, S) && (st > 0 || !(sd->ma[static_cast<size_t>(Section(sd, S).BorderIndex)].DrawMode & 2));
    if (!border) {
      PaintSectionToDC(S, Bg ? BitmapToCacheInfo(Bg, 0, 0) : acEmptyCacheInfo, sd, Target->Canvas()->Handle(), BgOffset,
                       R, st);
      return;
    }
  }
  PaintSectionAlpha(S, st, sd, Target, R);
}

void DrawTitleItemContent(TsSkinProvider* p, TacTitleBarItem* Item, TacSkinData* sd, const ItemLook& Look,
                          forms::TBitmap* T, const TRect& Q) {
  TsSkinManager* m = p->SkinManager();
  TsTitleBar* bar = Item->TitleBar();
  const int P = sd->PPI;
  const String& caption = Item->Caption();
  const int state = Item->State();
  const bool valid = IsValidSection(sd, Look.S);
  forms::TCanvas* canvas = T->Canvas();
  forms::TSize cap{0, 0};
  if (!caption.empty())
    GetFontTextSize(canvas->Font()->Handle(), caption, win::DT_SINGLELINE, cap,
                    canvas->Font()->Style().Contains(forms::TFontStyle::fsItalic), 0, false);
  const bool arrow =
      (Item->Style() == TacBtnStyle::bsButton || Item->Style() == TacBtnStyle::bsMenu) && Item->DropdownMenu();
  const int arrowW = arrow ? 2 * sd->ArrowSize : 0, arrowReserve = arrow ? Item->Spacing() + arrowW : 0;

  // The image of the state; a negative index falls back to the normal image.
  const bool enabled = Item->Enabled() && p->Form()->Enabled();
  int index = !enabled     ? Item->DisabledImageIndex()
              : state == 1 ? Item->HotImageIndex()
              : state == 2 ? Item->PressedImageIndex()
                           : Item->ImageIndex();
  if (index < 0) index = Item->ImageIndex();
  TColor tone = forms::clNone;
  if (state == 0 && m->Effects()->DiscoloredGlyphs())
    tone = valid                                    ? Props(sd, Look.S, 0).Color
           : IsValidSection(sd, p->FTitleSkinIndex) ? Props(sd, p->FTitleSkinIndex, 0).Color
                                                    : 0xFFFFFF;
  forms::TCustomImageList* images = bar->Images();
  const bool listImage = images && index >= 0 && index < GetImageCount(images);
  forms::TBitmap* glyph = Item->Glyph();
  const bool glyphImage = !listImage && glyph->Width() > 0 && glyph->Height() > 0;
  const int margin = Item->IntXMargin() + bar->ItemsMargin();
  forms::TSize img{0, 0};
  if (Item->StretchImage())
    img = {P * (Item->Width() - 2 * margin) / 96, P * (Item->Height() - 2 * margin) / 96};
  else if (listImage)
    img = {GetImageWidth(images, index, P), GetImageHeight(images, index, P)};
  else if (glyphImage)
    // Deliberate: a glyph holding NumGlyphs pictures side by side is measured and drawn by its first picture only.
    img = {glyph->Width() / std::max(1, Item->NumGlyphs()) * P / 96, glyph->Height() * P / 96};
  const bool hasImage = img.cx > 0 && img.cy > 0 && (listImage || glyphImage);
  const int itemSpacing = P * Item->Spacing() / 96;

  int x;
  switch (Item->Alignment()) {
    case forms::TAlignment::taRightJustify: {
      // Deliberate: the image's room is the width it is drawn at (scaled, stretched or one picture of the glyph), so
      // that a right-justified image ends where its room does.
      const int G = (hasImage ? img.cx : 0) + (caption.empty() ? 0 : itemSpacing);
      x = Q.left + P * Item->Width() / 96 - G - cap.cx - arrowW - P * 2 * sd->Spacing / 96;
      break;
    }
    case forms::TAlignment::taCenter: {
      const int G = (hasImage ? img.cx : 0) + (hasImage && !caption.empty() ? itemSpacing : 0);
      x = std::max<int>(Q.left, Q.left + (Q.right - Q.left - (G + cap.cx + arrowReserve)) / 2);
      break;
    }
    default: x = P * margin / 96 + Q.left; break;
  }

  // A see-through section without a border shows the form's title colours in the normal state.
  TColor fontColor = Look.FontColor;
  bool titleColors = false;
  const int formTitle = m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssFormTitle)];
  if (state == 0 && valid && Item->FontData()->UseSysColor() && !HasBorderImage(sd, Look.S) &&
      Props(sd, Look.S, 0).Transparency > 50 && IsValidSection(sd, formTitle)) {
    fontColor = Props(sd, formTitle, p->FormActive ? 1 : 0).FontColor.Color;
    titleColors = true;
  }

  const int itemH = Item->AutoSize() ? Item->Height() : P * Item->Height() / 96;
  TRect imageRect{x, Q.top + (itemH - img.cy) / 2, x + img.cx, Q.top + (itemH - img.cy) / 2 + img.cy};
  int textLeft = hasImage ? imageRect.right : x;
  if (hasImage && !caption.empty()) textLeft += (Item->Style() == TacBtnStyle::bsTab ? 2 : 1) * itemSpacing;
  TRect textRect{textLeft, Q.top + (itemH - cap.cy) / 2, std::min<int>(textLeft + cap.cx, Q.right),
                 Q.top + (itemH - cap.cy) / 2 + cap.cy};
  win::UINT flags = win::DT_NOCLIP | (caption.empty() ? 0 : win::DT_SINGLELINE | win::DT_END_ELLIPSIS);
  const int arrowLeft = textRect.right + (!caption.empty() || hasImage ? Item->Spacing() : 0);
  TRect arrowRect{arrowLeft, Q.top, arrowLeft + arrowW, Q.bottom};
  if (p->Form()->BiDiMode() == forms::TBiDiMode::bdRightToLeft) {
    imageRect = Mirrored(imageRect, Q);
    textRect = Mirrored(textRect, Q);
    arrowRect = Mirrored(arrowRect, Q);
    flags |= win::DT_RIGHT | win::DT_RTLREADING;
  }

  if (hasImage) {
    if (listImage) {
      forms::TSize drawn{};
      PaintImageItem(images, T, imageRect.left, imageRect.top, index, 0, tone, 0, 1, false, P, drawn);
    } else {
      // The glyph's first frame at the item's density; its top-left pixel marks what is see-through.
      const int fw = glyph->Width() / std::max(1, Item->NumGlyphs());
      forms::TBitmap* frame = NewBitmap32(img.cx, img.cy);
      win::SetStretchBltMode(frame->Canvas()->Handle(), win::COLORONCOLOR);
      win::StretchBlt(frame->Canvas()->Handle(), 0, 0, img.cx, img.cy, glyph->Canvas()->Handle(), 0, 0, fw,
                      glyph->Height(), win::SRCCOPY);
      if (glyph->PixelFormat() == forms::TPixelFormat::pf32bit) {
        // Drawn at its own size it is discoloured like an image-list image; a stretched one keeps its colours.
        if (tone != forms::clNone && P == 96 && !Item->StretchImage())
          BlendImageRect(imageRect, TRect{0, 0, img.cx, img.cy}, T, false, 0, tone, false, acEmptyCacheInfo, frame);
        else
          BlendBitmapRectAlpha(T, frame, TRect{0, 0, img.cx, img.cy}, 255, TPoint{imageRect.left, imageRect.top});
      } else {
        const TColor key = static_cast<TColor>(GetPixel32(glyph, 0, 0) & 0xFFFFFF);
        CopyBitmapKeyed(T, frame, imageRect.left, ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF),
                        imageRect.top);
      }
      frame->Free();
    }
  }

  if (!caption.empty() && textRect.right > textRect.left) {
    if (Look.GlowSize > 0)
      PaintTextGlow(T, caption, textRect, Item->FontData()->GlowMask, Look.GlowColor, Look.GlowSize, goAll, flags);
    // The item lands on the border window's or a fade's image, whose alpha shows: its text keeps the alpha (ink
    // opaque), enabled or not.
    win::SetBkMode(canvas->Handle(), win::TRANSPARENT);
    const bool sectionColors = Item->FontData()->UseSysColor() && !titleColors && valid;
    if (!sectionColors) canvas->Font()->SetColor(fontColor);
    if (!Item->Enabled()) {
      // Dimmed: the normal state's font colour mixed towards the section's own colour.
      TColor dimmed = fontColor;
      if (sectionColors) {
        const auto& normal = Props(sd, Look.S, 0);
        dimmed = static_cast<TColor>(MixColorsWeighted(static_cast<std::uint32_t>(normal.FontColor.Color),
                                                       static_cast<std::uint32_t>(normal.Color), DisabledBlendValue));
      }
      PaintAlphaText(T, caption, false, dimmed, flags, textRect);
    } else if (sectionColors)
      PaintSkinText(T, caption, false, m, Look.StateIndex, Look.S, flags, textRect);
    else
      PaintSkinText(T, caption, false, nullptr, 0, -1, flags, textRect);
  }

  if (arrow) {
    TColor c = canvas->Font()->Color();
    if (titleColors)
      c = fontColor;
    else if (Item->FontData()->UseSysColor() && valid)
      c = Props(sd, Look.S, state).FontColor.Color;
    PaintArrow(T, c, forms::clNone, P, m->Options()->ActualArrowStyle(), 0, 0, 0, 3, arrowRect);
  }
}

}  // namespace

// ---- Skin sections ---------------------------------------------------------------------------------------------------------
void TsSkinProvider::InitTitleItems() {
  TsTitleBar* bar = FTitleBar;
  if (!bar) return;
  bar->SP = this;
  TsSkinManager* m = SkinManager();
  for (int i = 0; i < bar->Items()->Count(); ++i) {
    TacTitleBarItem* item = bar->Items()->Items(i);
    if (!item->Data) item->Data = std::make_unique<TacItemSkinData>();
    int& index = item->Data->SkinIndex;
    index = -1;
    if (FForm && FForm->HandleAllocated()) item->FontData()->WndHandle = FForm->Handle();
    if (m && m->IsActive()) {
      if (!item->SkinSection().empty()) index = m->GetSkinIndex(item->SkinSection());
      if (index < 0) {
        const auto& sections = m->SkinCommonInfo.Sections;
        switch (item->Style()) {
          case TacBtnStyle::bsButton: index = sections[static_cast<size_t>(TacSection::ssTBBtn)]; break;
          case TacBtnStyle::bsMenu: index = sections[static_cast<size_t>(TacSection::ssTBMenuBtn)]; break;
          case TacBtnStyle::bsTab: index = sections[static_cast<size_t>(TacSection::ssTBTab)]; break;
          default: break;
        }
      }
    }
    item->FOnInternalDraw = [this](TacTitleBarItem* Item, const TRect& R, forms::TBitmap* Bmp) {
      DrawTitleItem(this, Item, R, Bmp);
    };
  }
}

// ---- Layout ------------------------------------------------------------------------------------------------------------------
void LayOutTitleBar(TsSkinProvider* Provider, int LeftCursor, int RightCursor, bool Reversed) {
  TsTitleBar* bar = Provider->TitleBar();
  TacSkinData* sd = Provider->SkinData()->CommonSkinData();
  if (!bar || !sd) return;
  if (!bar->Initialized) bar->UpdateSizes();
  bar->FFullRight = RightCursor;
  bar->FBarRect.right = RightCursor;
  bar->FBarRect.left = LeftCursor;
  const bool icon = Provider->IconVisible();
  auto anyVisible = [bar](TacItemAlign Align) {
    for (int i = 0; i < bar->Items()->Count(); ++i)
      if (bar->Items()->Items(i)->Visible() && bar->Items()->Items(i)->Align() == Align) return true;
    return false;
  };
  if (Reversed) {
    bar->FBarRect.left += sd->Spacing;
    if (icon && anyVisible(TacItemAlign::tbaLeft)) bar->FBarRect.left += sd->Spacing;
  } else {
    if (icon && anyVisible(TacItemAlign::tbaRight)) bar->FBarRect.left += sd->Spacing;
    bar->FBarRect.right -= sd->Spacing;
  }
  bar->FBarRect.top = Provider->TitleButtonsTop();
  bar->FBarRect.bottom = Provider->FHeaderHeight;
  bar->FBarVCenter = Provider->VCenter;
  bar->CalcSizes();
}

// ---- Painting -----------------------------------------------------------------------------------------------------------------
void PaintTitleItems(TsSkinProvider* Provider, forms::TBitmap* Image) {
  TsTitleBar* bar = Provider->TitleBar();
  if (!bar || !Image) return;
  TacTitleItems* items = bar->Items();
  // Pressed tabs overlap their neighbours: they come last.
  for (const bool pressedTabs : {false, true})
    for (int i = items->Count() - 1; i >= 0; --i) {
      TacTitleBarItem* item = items->Items(i);
      const bool pressedTab = item->Style() == TacBtnStyle::bsTab && item->State() == 2;
      if (pressedTab != pressedTabs || !item->Visible() || item->Rect.left <= 0 || item->Rect.right >= Image->Width())
        continue;
      DrawTitleItem(Provider, item, item->Rect, Image);
    }
}

void DrawTitleItem(TsSkinProvider* Provider, TacTitleBarItem* Item, const TRect& R, forms::TBitmap* Bmp) {
  TsSkinManager* m = Provider->SkinManager();
  TacSkinData* sd = Provider->SkinData() ? Provider->SkinData()->CommonSkinData() : nullptr;
  TsTitleBar* bar = Item->TitleBar();
  if (!Item->Data || !m || !sd || !bar || !Bmp || R.right <= R.left || R.bottom <= R.top) return;
  forms::TCustomForm* form = Provider->Form();
  const int state = Item->State();
  ItemLook look;
  look.S = Item->Data->SkinIndex;
  const bool valid = m->IsValidSkinIndex(look.S) && IsValidSection(sd, look.S);
  const bool dimmed = !Item->Enabled() || !form->Enabled() ||
                      (Item->Style() == TacBtnStyle::bsMenu && state == 0 && !Provider->FormActive);
  forms::TBitmap* T = Bmp;
  if (dimmed) {
    T = NewBitmap32(Bmp->Width(), Bmp->Height());
    win::BitBlt(T->Canvas()->Handle(), 0, 0, Bmp->Width(), Bmp->Height(), Bmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  }
  if (Item->FContentSize.cx == 0) Item->UpdateSize(!Item->AutoSize());

  // Font, colour and glow.
  TacFontData* fd = Item->FontData();
  forms::TFont* font = T->Canvas()->Font();
  font->Assign(fd->UsedFont);
  look.StateIndex = valid ? StateOf(sd, look.S, state) : 0;
  if (!fd->UseSysColor())
    look.FontColor = fd->Font()->Color();
  else if (valid)
    look.FontColor = Props(sd, look.S, look.StateIndex).FontColor.Color;
  else
    look.FontColor = font->Color();
  if (!fd->UseSysFontName()) font->SetName(fd->Font()->Name());
  if (!fd->UseSysGlowing()) {
    look.GlowSize = fd->GlowSize();
    look.GlowColor = fd->GlowColor();
  } else if (valid) {
    look.GlowSize = std::min(48, Props(sd, look.S, look.StateIndex).GlowSize);
    look.GlowColor = Props(sd, look.S, look.StateIndex).GlowColor;
  }
  if (!fd->UseSysStyle()) font->SetStyle(fd->Font()->Style());
  font->SetCharset(acDefaultCharset ? static_cast<forms::TFontCharset>(win::DEFAULT_CHARSET) : form->Font()->Charset());

  if (Bmp != Provider->SkinData()->FCacheBmp) FillColorRect(T, R, 0, 0);

  TRect Q = R;
  const int band = bar->FBarRect.bottom - bar->FBarRect.top, itemH = R.bottom - R.top;
  switch (Item->Style()) {
    case TacBtnStyle::bsButton:
    case TacBtnStyle::bsInfo: {
      DrawTitleItemBackground(sd, look.S, state, T, R, Bmp, TPoint{R.left, R.top});
      // Without a section of its own a resting item reads like the caption.
      if (Item->SkinSection().empty() && state == 0) {
        const int title = Provider->FTitleSkinIndex;
        const bool titleValid = IsValidSection(sd, title);
        look.StateIndex =
            titleValid ? StateOf(sd, title, Provider->FormActive ? 1 : 0) : (Provider->FormActive ? 1 : 0);
        look.FontColor =
            fd->UseSysColor() && titleValid ? Props(sd, title, look.StateIndex).FontColor.Color : fd->Font()->Color();
        look.GlowSize =
            fd->UseSysGlowing() && titleValid ? std::min(48, Props(sd, title, look.StateIndex).GlowSize) : 0;
        look.GlowColor = titleValid ? Props(sd, title, look.StateIndex).GlowColor : 0;
        look.S = title;
      }
      break;
    }
    case TacBtnStyle::bsMenu:
      if (valid) {
        DrawTitleItemBackground(sd, look.S, state, T, R, Provider->SkinData()->FCacheBmp,
                                TPoint{Item->Rect.left, Item->Rect.top});
      } else if (forms::TBitmap* btn = bar->FDefaultMenuBtn) {
        if (band < itemH + 2) Q.bottom = Q.top + band - 2;
        const int fw = btn->Width() / 3, frame = std::clamp(state, 0, 2);
        StretchWithMargins(T, btn, Q, TRect{8, 2, 8, 4}, TRect{frame * fw, 0, frame * fw + fw, btn->Height()});
        if (fd->UseSysColor()) look.FontColor = 0xFFFFFF;
        if (fd->UseSysGlowing()) {
          look.GlowSize = 2;
          look.GlowColor = 0x0E5A8D;
        }
      }
      break;
    case TacBtnStyle::bsTab:
      if (band < itemH + 2) Q.top = Q.bottom - band + 2;
      if (valid) {
        // A raised tab stands two pixels lower than the one that is down.
        if (!Item->Down()) Q.top += 2;
        DrawTitleItemBackground(sd, look.S, state, T, Q, Bmp, TPoint{Q.left, Q.top});
        if (fd->UseSysGlowing()) {
          look.GlowSize = std::min(48, Props(sd, look.S, std::min(state, 2)).GlowSize);
          look.GlowColor = Props(sd, look.S, std::min(state, 2)).GlowColor;
        }
      }
      break;
    default: look.StateIndex = Provider->FormActive ? 1 : 0; break;
  }
  DrawTitleItemContent(Provider, Item, sd, look, T, Q);
  if (Item->OnDrawItem) {
    TacTitleItemDrawData data{R, Bmp};
    Item->OnDrawItem(Item, data);
  }
  if (dimmed) {
    BlendBitmapRect(Bmp, T, 127, TPoint{R.left, R.top}, TRect{R.left, R.top, R.right - 1, R.bottom - 1});
    T->Free();
  }
}

void StartItemHint(TsSkinProvider* Provider, TacTitleBarItem* Item) {
  TsTitleBar* bar = Provider->TitleBar();
  forms::TCustomForm* form = Provider->Form();
  if (!bar || !Item->ShowHint || Item->Hint.empty() || !form->ShowHint() || !forms::Application ||
      !forms::Application->ShowHint() || !form->HandleAllocated())
    return;
  win::RECT r{};
  TacGlowForm* border = BorderWindowOf(Provider->BorderForm);
  win::GetWindowRect(border && border->HandleAllocated() ? border->Handle() : form->Handle(), &r);
  const TRect& i = Item->Rect;
  bar->StartItemHint(Item, TRect{i.left + r.left, i.top + r.top, i.right + r.left, i.bottom + r.top});
}

TacTitleBarItem* TitleItemOfHitCode(TsSkinProvider* Provider, int Code) {
  TsTitleBar* bar = Provider ? Provider->TitleBar() : nullptr;
  if (!bar || Code < HTITEM || Code >= HTITEM + bar->Items()->Count()) return nullptr;
  return bar->Items()->Items(Code - HTITEM);
}

// ---- What the border window asks ------------------------------------------------------------------------------------------
int TitleItemHitCode(TsTitleBar* Bar, const TPoint& P) {
  TacTitleBarItem* item = Bar ? Bar->ItemAtPoint(P) : nullptr;
  if (!item || !item->Enabled() || (item->Style() == TacBtnStyle::bsTab && item->Down())) return 0;
  return HTITEM + item->Index();
}

bool TitleItemDoubleClick(TsTitleBar* Bar, int Index, int X, int Y) {
  if (!Bar || Index < 0 || Index >= Bar->Items()->Count()) return true;
  TacTitleBarItem* item = Bar->Items()->Items(Index);
  item->FreeTimer();
  const TacBtnStyle s = item->Style();
  if (s == TacBtnStyle::bsTab || s == TacBtnStyle::bsSpacing || s == TacBtnStyle::bsInfo || item->HasDropdownItems()) {
    item->DoMouseDown(forms::TMouseButton::mbLeft, {}, X, Y);
    return true;
  }
  return false;
}

}  // namespace skin
