#include "skin/controls/sComboBox.h"

#include <algorithm>

#include "platform/forms/stdctl.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/flagsets.h"
#include "platform/win/menu.h"
#include "skin/controls/sEdit.h"
#include "skin/engine/acThdTimer.h"
#include "skin/handlers/acComboWnd.h"
#include "skin/handlers/acSBUtils.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TComboBoxStyle;
using forms::TOwnerDrawState;
using forms::TOwnerDrawStateFlag;

TacComboListServices& ComboListServices() {
  // By default the list gets the window handlers' combo-list handler.
  static TacComboListServices services{[](win::HWND List, TsCustomComboBox* Combo) -> rtl::TObject* {
                                         auto* h = new TacComboListWnd();
                                         h->CreateEx(List, nullptr, Combo->SkinData()->SkinManager(), u"EDIT",
                                                     Combo->Items()->Count() > 0,
                                                     Combo->Style() == TComboBoxStyle::csSimple);
                                         return h;
                                       },
                                       [](rtl::TObject* Handler, win::HWND List) {
                                         auto* h = dynamic_cast<TacComboListWnd*>(Handler);
                                         if (h) DetachScrollWndHandler(List, true, false, h);
                                       },
                                       [](rtl::TObject* Handler, forms::TMessage& Message) {
                                         if (auto* h = dynamic_cast<TacComboListWnd*>(Handler)) h->acWndProc(Message);
                                       }};
  return services;
}

namespace {

// The text of an item: single line, tabs expanded, not clipped, no prefix.
constexpr win::UINT kItemTextFlags = 0x960;
constexpr win::UINT kRedrawEditArea = win::RDW_NOFRAME | win::RDW_UPDATENOW | win::RDW_ERASE | win::RDW_INVALIDATE;
// The focus bit of CtrlSkinState guards the focus handling against its own re-entry.
constexpr std::uint32_t ACS_FOCUSCHANGING = 0x1000;

bool OwnerDrawStyle(TComboBoxStyle s) {
  return s == TComboBoxStyle::csOwnerDrawFixed || s == TComboBoxStyle::csOwnerDrawVariable;
}

const TsGeneralData* SectionAt(TacSkinData* sd, int Index) {
  if (!sd || Index < 0 || Index >= static_cast<int>(sd->gd.size())) return nullptr;
  return &sd->gd[static_cast<size_t>(Index)];
}

int ManagerSection(TsSkinManager* m, TacSection s) {
  return m ? m->SkinCommonInfo.Sections[static_cast<size_t>(s)] : -1;
}

TColor StateFontColor(const TsGeneralData* g, int State) {
  return g->Props[static_cast<size_t>(std::clamp(State, 0, 2))].FontColor.Color;
}

// Keys that move, open or type in a combo box (space to Down, 9, the letters, F4).
bool ComboKey(win::WPARAM Key) {
  return (Key >= 32 && Key <= 40) || Key == 57 || (Key >= 65 && Key <= 90) || Key == 115;
}

}  // namespace

TsCustomComboBox::TsCustomComboBox(rtl::TComponent* AOwner) : forms::TCustomComboBox(AOwner) {
  FCommonData = new TsCtrlSkinData(this, true);
  FCommonData->COC = COC_TsCustomComboBox;
  FDisabledKind = {TsDisabledKindItem::dkBlended};
  forms::TCustomComboBox::SetDropDownCount(16);
  FBoundLabel = new TsBoundLabel(this, FCommonData);
}

TsCustomComboBox::~TsCustomComboBox() {
  DetachListHandler();
  delete FBoundLabel;
  FBoundLabel = nullptr;
  delete FCommonData;
  FCommonData = nullptr;
}

void TsCustomComboBox::AfterConstruction() {
  forms::TCustomComboBox::AfterConstruction();
  FCommonData->Loaded(true);
  UpdateGlyphIndex();
}

void TsCustomComboBox::Loaded() {
  forms::TCustomComboBox::Loaded();
  FCommonData->Loaded(true);
  UpdateGlyphIndex();
}

void TsCustomComboBox::CreateParams(forms::TCreateParams& Params) {
  forms::TCustomComboBox::CreateParams(Params);
  FCommonData->UpdateIndexes(true);
  const TComboBoxStyle s = Style();
  if (s == TComboBoxStyle::csDropDown || s == TComboBoxStyle::csDropDownList) {
    // Skinned, the edit part and the items are drawn by the control itself.
    if (FCommonData->Skinned())
      Params.Style |= forms::CBS_OWNERDRAWFIXED;
    else
      Params.Style &= ~forms::CBS_OWNERDRAWFIXED;
  }
}

void TsCustomComboBox::CreateWnd() {
  forms::TCustomComboBox::CreateWnd();
  // A box the skin makes owner-drawn keeps its drop-down style, so nothing measured its list: the list's items take
  // the height the box's own measuring gives, as they are drawn in the box's font.
  if (!OwnerDrawStyle(Style()) && (win::GetWindowLongW(Handle(), win::GWL_STYLE) & forms::CBS_OWNERDRAWFIXED))
    Perform(forms::CB_SETITEMHEIGHT, 0, MeasuredItemHeight());
  UpdateGlyphIndex();
}

int TsCustomComboBox::MeasuredItemHeight() {
  win::MEASUREITEMSTRUCT mi{win::ODT_COMBOBOX, 0, 0, 0, static_cast<win::UINT>(ItemHeight()), 0};
  Perform(forms::CN_MEASUREITEM, 0, reinterpret_cast<win::LPARAM>(&mi));
  return static_cast<int>(mi.itemHeight);
}

void TsCustomComboBox::UpdateGlyphIndex() {
  TsSkinManager* m = FCommonData->SkinManager();
  if (FCommonData->Skinned() && m)
    FGlyphIndex = m->GetMaskIndex(FCommonData->SkinIndex, u"GLYPHMASK", FCommonData->CommonSkinData());
  else
    FGlyphIndex = -1;
}

int TsCustomComboBox::GlyphHeight() {
  TacSkinData* sd = FCommonData->CommonSkinData();
  if (FCommonData->Skinned() && IsValidImage(sd, FGlyphIndex)) return sd->ma[static_cast<size_t>(FGlyphIndex)].Height;
  return 16;
}

bool TsCustomComboBox::IsButtonLook() {
  const TComboBoxStyle s = Style();
  return (s == TComboBoxStyle::csDropDownList || OwnerDrawStyle(s)) &&
         (FCommonData->SkinSection().empty() || !FCommonData->Skinned());
}

bool TsCustomComboBox::IsCustomDrawn() { return OwnerDrawStyle(Style()) && static_cast<bool>(OnDrawItem); }

TRect TsCustomComboBox::ButtonRect() {
  int w = 0;
  if (Style() != TComboBoxStyle::csSimple && FShowButton) {
    TsSkinManager* m = FCommonData->SkinManager();
    w = (m ? m->GetComboButtonWidth(GetSkinDataPPI(FCommonData)) : win::GetSystemMetrics(win::SM_CXVSCROLL)) - 1;
  }
  TacSkinData* sd = FCommonData->CommonSkinData();
  const int margin = sd ? sd->ComboBoxMargin : 0;
  TRect r;
  r.top = margin;
  r.bottom = Height() - margin;
  r.left = RightToLeftAlignment() ? margin : Width() - w - margin;
  r.right = r.left + w;
  return r;
}

int TsCustomComboBox::ButtonLookSection() {
  TsSkinManager* m = FCommonData->SkinManager();
  const int noEdit = ManagerSection(m, TacSection::ssComboNoEdit);
  return noEdit >= 0 ? noEdit : ManagerSection(m, TacSection::ssButton);
}

void TsCustomComboBox::SetShowButton(bool Value) {
  if (FShowButton == Value) return;
  FShowButton = Value;
  FCommonData->Invalidate(false);
}

void TsCustomComboBox::SetAlignment(forms::TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  FCommonData->Invalidate(false);
}

void TsCustomComboBox::SetVerticalAlignment(forms::TVerticalAlignment Value) {
  if (FVerticalAlignment == Value) return;
  FVerticalAlignment = Value;
  FCommonData->SetBGChanged(true);
  Invalidate();
}

void TsCustomComboBox::SetDisabledKind(TsDisabledKind Value) {
  if (FDisabledKind == Value) return;
  FDisabledKind = Value;
  FCommonData->Invalidate(false);
}

void TsCustomComboBox::SetDropDownCount(int Value) {
  if (Value != DropDownCount()) forms::TCustomComboBox::SetDropDownCount(Value);
}

int TsCustomComboBox::GetItemHeight() {
  if (OwnerDrawStyle(Style()) || !HandleAllocated()) return ItemHeight();
  return static_cast<int>(Perform(forms::CB_GETITEMHEIGHT, 0));
}

void TsCustomComboBox::SetItemHeight(int Value) {
  TsSkinManager* m = FCommonData->SkinManager();
  const bool scalingForms = m && m->ManagerState.Contains(TacManagerStateValue::msFormScaling) &&
                            !m->ManagerState.Contains(TacManagerStateValue::msScaleChanging) &&
                            !m->ManagerState.Contains(TacManagerStateValue::msAnimScaling);
  if (scalingForms && HandleAllocated()) {
    Perform(forms::CB_SETITEMHEIGHT, static_cast<win::WPARAM>(-1), Value);
    Perform(forms::CB_SETITEMHEIGHT, 0, Value);
    return;
  }
  forms::TCustomComboBox::SetItemHeight(Value);
}

void TsCustomComboBox::ChangeScale(int M, int D) {
  forms::TCustomComboBox::ChangeScale(M, D);
  if (M != D && Showing() && HandleAllocated() && !OwnerDrawStyle(Style())) {
    // The items grow as the box does: measured again in its scaled font, as a new box's are. Not scaled from the
    // height they had: a font scaled before the box had them measured at the density already, and scaled once more
    // each row was twice its text's height. Nor from the box's height: that is scaled already here, and scaled
    // again it made an item four times the text's height at 192 pixels per inch.
    const int h = FCommonData->SkinManager() ? MeasuredItemHeight() : Height() - 6;
    Perform(forms::CB_SETITEMHEIGHT, static_cast<win::WPARAM>(-1), h);
    Perform(forms::CB_SETITEMHEIGHT, 0, h);
  }
  FBoundLabel->UpdateScale(M);
}

int TsCustomComboBox::IndexOf(const String& S) {
  for (int i = 0; i < Items()->Count(); ++i)
    if (Items()->Strings(i) == S) return i;
  return -1;
}

void TsCustomComboBox::DoDropDown() {
  if (CanFocus()) SetFocus();
  if (!OnDropDown) return;
  FDropDown = true;
  FState = 2;
  ChangeComboState(tsBlend);
  OnDropDown(this);
}

bool TsCustomComboBox::Focused() {
  if (HandleAllocated()) {
    const win::HWND f = win::GetFocus();
    if (f && (f == Handle() || f == EditHandle() || f == ListHandle())) return true;
  }
  return FCommonData && FCommonData->FFocused;
}

void TsCustomComboBox::Invalidate() {
  // Only the skinned focus handling clears the flag again.
  if (FCommonData && FCommonData->Skinned() && HandleAllocated() && Focused()) FCommonData->FFocused = true;
  forms::TCustomComboBox::Invalidate();
}

void TsCustomComboBox::DetachListHandler() {
  if (!lboxhandle) return;
  if (win::IsWindow(lboxhandle)) {
    const auto style = win::GetWindowLongW(lboxhandle, win::GWL_STYLE);
    win::SetWindowLongW(lboxhandle, win::GWL_STYLE,
                        (style & ~static_cast<win::LONG>(win::WS_THICKFRAME)) | static_cast<win::LONG>(win::WS_BORDER));
  }
  if (FListSW && ComboListServices().DetachListHandler) ComboListServices().DetachListHandler(FListSW, lboxhandle);
  FListSW = nullptr;
  lboxhandle = nullptr;
}

void TsCustomComboBox::DropDown() {
  ++OpenDropDownCount;
  forms::TCustomComboBox::DropDown();
}

void TsCustomComboBox::CloseUp() {
  forms::TCustomComboBox::CloseUp();
  if (OpenDropDownCount > 0) --OpenDropDownCount;
}

// ---- Painting ----------------------------------------------------------------------------------------------------

bool TsCustomComboBox::PrepareCache() {
  TsCommonData* d = FCommonData;
  TCacheInfo ci = acEmptyCacheInfo;
  QueryParentBackground(d, ci);
  if (!ci.Ready && ci.FillColor == 0xFF00FF) return false;  // the parent is not ready
  PrepareCacheBitmap(d);
  TsSkinManager* m = d->SkinManager();
  const TsGeneralData* own = SectionAt(d->CommonSkinData(), d->SkinIndex);
  int s = 0;
  if (!Designing()) {
    if (Focused() && m && d->SkinIndex == ManagerSection(m, TacSection::ssComboNoEdit) && own && own->States > 3)
      s = 3;
    else if (FDropDown && IsButtonLook())
      s = 2;
    else if (GetCtrlState(d) != 0 || (IsButtonLook() && d->FMouseAbove))
      s = 1;
  }
  TBitmap* bmp = d->FCacheBmp;
  int h = Height();
  if (Style() == TComboBoxStyle::csSimple) {
    h = GetItemHeight() + 8;
    bmp->SetSize(Width(), h);
  }
  PaintControlSkin(d, ci, true, bmp, TPoint{Left(), Top()}, TRect{0, 0, Width(), h}, s);
  if (Style() != TComboBoxStyle::csSimple) {
    const TRect br = ButtonRect();
    const TRect tr =
        RightToLeftAlignment() ? TRect{br.right + 2, 3, Width() - 3, h - 3} : TRect{3, 3, br.left - 2, h - 3};
    TOwnerDrawState st{TOwnerDrawStateFlag::odComboBoxEdit};
    if ((Focused() || d->FFocused) && (Style() == TComboBoxStyle::csDropDownList || OwnerDrawStyle(Style())) &&
        !Designing())
      st = st + TOwnerDrawState{TOwnerDrawStateFlag::odFocused, TOwnerDrawStateFlag::odSelected};
    const int saved = win::SaveDC(bmp->Canvas()->Handle());
    Canvas()->Lock();
    Canvas()->SetHandle(bmp->Canvas()->Handle());
    DrawItem(ItemIndex(), tr, st);
    Canvas()->SetHandle(nullptr);
    Canvas()->Unlock();
    win::RestoreDC(bmp->Canvas()->Handle(), saved);
    if (FShowButton) PaintButton();
  }
  if (!IsEnabledInParents()) ApplyDisabledKind(bmp, FDisabledKind, this, TPoint{Left(), Top()}, ci);
  d->SetBGChanged(false);
  return true;
}

void TsCustomComboBox::PaintButton() {
  TsCommonData* d = FCommonData;
  TBitmap* bmp = d->FCacheBmp;
  TacSkinData* sd = d->CommonSkinData();
  TsSkinManager* m = d->SkinManager();
  if (!bmp || !sd) return;
  int b = 0;
  if (!Designing()) {
    if (FDropDown)
      b = 2;
    else if (FState == 1 || (IsButtonLook() && (d->FMouseAbove || d->FFocused)))
      b = 1;
  }
  const TRect R = ButtonRect();
  if (R.right <= R.left || R.bottom <= R.top) return;
  const TsGeneralData* own = SectionAt(sd, d->SkinIndex);
  const bool arrow = (own && own->GiveOwnFont) || !IsValidImage(sd, FGlyphIndex);
  const int ppi = GetSkinDataPPI(d);
  const TacArrowsStyle style = m ? m->Options()->ActualArrowStyle() : TacArrowsStyle::arsSolid1;
  auto paintArrow = [&](TColor c) {
    PaintArrow(bmp, forms::ColorToRGB(c), forms::clNone, ppi, style, 0, 0, 0, adDown, R);
  };
  if (!IsButtonLook()) {
    const int element = sd->ComboBtn.SkinIndex;
    const TsGeneralData* eg = SectionAt(sd, element);
    if (eg) {
      // The element over the cache under it.
      TBitmap* tmp = NewBitmap32(R.right - R.left, R.bottom - R.top);
      PaintSectionOverDC(tmp, element, -1, bmp->Canvas()->Handle(), forms::clNone, R, sd, b);
      win::BitBlt(bmp->Canvas()->Handle(), R.left, R.top, tmp->Width(), tmp->Height(), tmp->Canvas()->Handle(), 0, 0,
                  win::SRCCOPY);
      delete tmp;
    }
    if (arrow) {
      paintArrow(eg ? StateFontColor(eg, b) : forms::clWindowText);
      return;
    }
  } else if (arrow) {
    paintArrow(own ? StateFontColor(own, b) : forms::clWindowText);
    return;
  }
  const TsMaskData& glyph = sd->ma[static_cast<size_t>(FGlyphIndex)];
  TCacheInfo ci = acEmptyCacheInfo;
  ci.Bmp = bmp;
  ci.X = 0;
  ci.Y = 0;
  ci.Ready = true;
  PaintSkinGlyph(bmp, TPoint{(R.right - R.left - glyph.Width) / 2 + R.left, (Height() - GlyphHeight()) / 2}, b, ci,
                 glyph, 1);
}

void TsCustomComboBox::PaintHandler(win::HDC DC) {
  TsCommonData* d = FCommonData;
  if (!Showing() || !HandleAllocated()) return;
  if (CheckUpdating(d)) return;
  if (WindowAnimationActive && DC && DC != d->PrintDC) return;
  if (StateAnimationActive(d)) return;
  d->SetBGChanged(d->BGChanged || d->HalfVisible ||
                  (Parent() && SendSkinCommandToControl(Parent(), skcGetHalfVisible, 0) != 0) || IsCustomDrawn());
  if (Parent()) {
    const TRect pr = Parent()->ClientRect(), b = BoundsRect();
    d->HalfVisible = b.left < pr.left || b.top < pr.top || b.right > pr.right || b.bottom > pr.bottom;
  }
  if (d->BGChanged && !PrepareCache()) {
    d->SetUpdating(true);
    return;
  }
  PaintTransparentCorners(d, GetCtrlState(d), 15);
  win::HDC dc = DC ? DC : win::GetDC(Handle());
  win::HDC src = d->FCacheBmp->Canvas()->Handle();
  const int w = Width(), h = d->FCacheBmp->Height();
  const int saved = win::SaveDC(dc);
  switch (Style()) {
    case TComboBoxStyle::csSimple: CopyBorderStrips(dc, 0, 0, w, h, src, 0, 0, 3, 3, 3, 3); break;
    case TComboBoxStyle::csDropDown:
      if (Focused()) {
        // The platform edit shows the text: only the frame and the button column come from the cache.
        CopyBorderStrips(dc, 0, 0, w, h, src, 0, 0, 3, 3, 3, 3);
        const TRect br = ButtonRect();
        const int x = RightToLeftAlignment() ? 0 : br.left - 2;
        const int cw = RightToLeftAlignment() ? br.right + 2 : w - x;
        win::BitBlt(dc, x, 0, cw, h, src, x, 0, win::SRCCOPY);
        break;
      }
      [[fallthrough]];
    default: win::BitBlt(dc, 0, 0, w, h, src, 0, 0, win::SRCCOPY);
  }
  win::RestoreDC(dc, saved);
  if (!DC) win::ReleaseDC(Handle(), dc);
}

void TsCustomComboBox::ChangeComboState(TacTimerState T) {
  TsCommonData* d = FCommonData;
  TsSkinManager* m = d->SkinManager();
  d->SetBGChanged(false);
  d->FMouseAbove = T != tsFadeOut;
  const bool animate = m && m->Effects()->AllowAnimation();
  if ((T == tsFadeIn || T == tsPartFadeIn) && IsButtonLook()) {
    UpdateHoverGlow(d, T == tsPartFadeIn, nullptr, animate ? 0 : 255, animate, ButtonLookSection());
  } else if (T == tsFadeIn && HandleAllocated()) {
    const win::RECT r{2, 2, ButtonRect().left - 2, Height() - 2};
    win::RedrawWindow(Handle(), &r, nullptr, kRedrawEditArea);
  }
  AnimateControlState(d, T, ComboAnimStep, !IsButtonLook() && d->GlowID < 0, T == tsBlend, animate);
}

namespace {

// The mixed image of a fade goes into the frame and the button only (all of the box for a button look), so that the
// platform edit of a focused box keeps its text, caret and selection.
void ShowComboFade(TsCommonData* d, TacThreadedTimer* t) {
  auto* combo = static_cast<TsCustomComboBox*>(d->FOwnerControl);
  const int w = t->BmpOut->Width(), h = t->BmpOut->Height();
  const win::HDC dc = win::GetWindowDC(combo->Handle());
  const win::HDC out = t->BmpOut->Canvas()->Handle();
  if (combo->IsButtonLook()) {
    win::BitBlt(dc, 0, 0, w, h, out, 0, 0, win::SRCCOPY);
  } else {
    CopyBorderStrips(dc, 0, 0, w, h, out, 0, 0, 2, 2, 2, 2);
    const TRect b = combo->ButtonRect();
    win::BitBlt(dc, b.left, b.top, b.right - b.left, b.bottom - b.top, out, b.left, b.top, win::SRCCOPY);
  }
  win::ReleaseDC(combo->Handle(), dc);
}

}  // namespace

bool TsCustomComboBox::ComboAnimStep(rtl::TObject* Data, int) {
  auto* d = dynamic_cast<TsCommonData*>(Data);
  auto* combo = d ? dynamic_cast<TsCustomComboBox*>(d->FOwnerControl) : nullptr;
  if (!combo || !combo->HandleAllocated()) return false;
  return BlendStep(d, ShowComboFade);
}

// ---- Items -------------------------------------------------------------------------------------------------------

void TsCustomComboBox::GetItemDrawData(forms::TFont* Font, int Index, TOwnerDrawState State) {
  if (!OnGetItemDrawData) return;
  combobox::TacItemDrawData data{Font, Index, State};
  OnGetItemDrawData(this, data);
}

TColor TsCustomComboBox::ItemFontColor(bool Selected, bool ButtonEdit, bool Edit, int Hot) {
  TsSkinManager* m = FCommonData->SkinManager();
  if (Selected && !ButtonEdit) return m ? m->GetHighLightFontColor(true) : forms::clHighlightText;
  if (FCommonData->CustomFont()) return Font()->Color();
  if (!Edit) return m ? m->PaletteColor(TacPaletteColors::pcEditText) : Font()->Color();
  const TsGeneralData* g = SectionAt(FCommonData->CommonSkinData(), FCommonData->SkinIndex);
  return g ? StateFontColor(g, Hot) : Font()->Color();
}

void TsCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (FCommonData && FCommonData->Skinned())
    DrawSkinnedItem(Index, Rect, State);
  else
    DrawStdItem(Index, Rect, State);
}

void TsCustomComboBox::DrawSkinnedItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  TsCommonData* d = FCommonData;
  TsSkinManager* m = d->SkinManager();
  TacSkinData* sd = d->CommonSkinData();
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (w <= 0 || h <= 0 || !Canvas()->HandleAllocated()) return;
  const bool edit = State.Contains(TOwnerDrawStateFlag::odComboBoxEdit);
  const bool buttonEdit = edit && IsButtonLook();
  const bool selected = State.Contains(TOwnerDrawStateFlag::odSelected) && !buttonEdit;
  const bool validIndex = Index >= 0 && Index < Items()->Count();
  TBitmap* bmp = NewBitmap32(w, h);
  TCanvas* cv = bmp->Canvas();
  cv->Font()->Assign(Font());
  const int hot = edit && !Designing() && (GetCtrlState(d) != 0 || Focused() || (buttonEdit && d->FMouseAbove)) ? 1 : 0;
  const int selIndex = ManagerSection(m, TacSection::ssSelection);
  const TsGeneralData* selSection = SectionAt(sd, selIndex);
  const TsGeneralData* own = SectionAt(sd, d->SkinIndex);
  const TRect all{0, 0, w, h};
  if (selected) {
    if (selSection) {
      TCacheInfo ci = acEmptyCacheInfo;
      ci.FillColor = forms::ColorToRGB(Color());
      PaintSection(selIndex, ci, -1, -1, sd, bmp, TPoint{0, 0}, all, 1);
      cv->Brush()->SetColor(selSection->Props[2].Color);
      cv->Font()->SetColor(selSection->Props[2].FontColor.Color);
    } else {
      const TColor hc = m ? m->GetHighLightColor(true) : forms::clHighlight;
      FillRectWithColor(cv->Handle(), all, forms::ColorToRGB(hc));
      cv->Brush()->SetColor(hc);
      cv->Font()->SetColor(ItemFontColor(true, buttonEdit, edit, hot));
    }
  } else {
    TColor c;
    if (d->CustomColor())
      c = Color();
    else if (edit)
      c = own ? own->Props[static_cast<size_t>(hot)].Color : Color();
    else
      c = m ? m->PaletteColor(TacPaletteColors::pcEditBG) : Color();
    if (edit && d->FCacheBmp)
      win::BitBlt(cv->Handle(), 0, 0, w, h, d->FCacheBmp->Canvas()->Handle(), Rect.left, Rect.top, win::SRCCOPY);
    else
      FillRectWithColor(cv->Handle(), all, forms::ColorToRGB(c));
    cv->Font()->SetColor(ItemFontColor(false, buttonEdit, edit, hot));
    cv->Brush()->SetColor(c);
  }

  const bool ownerDrawn = OwnerDrawStyle(Style()) && static_cast<bool>(OnDrawItem);
  if (!ownerDrawn) {
    win::UINT flags = kItemTextFlags;
    if (RightToLeftAlignment()) flags |= win::DT_RIGHT;
    if (BiDiMode() != forms::TBiDiMode::bdLeftToRight) flags |= win::DT_RTLREADING;
    if (FVerticalAlignment == forms::TVerticalAlignment::taAlignBottom)
      flags |= win::DT_BOTTOM;
    else if (FVerticalAlignment == forms::TVerticalAlignment::taVerticalCenter)
      flags |= win::DT_VCENTER;
    if (FAlignment == forms::TAlignment::taRightJustify)
      flags |= win::DT_RIGHT;
    else if (FAlignment == forms::TAlignment::taCenter)
      flags |= win::DT_CENTER;
    if (Style() == TComboBoxStyle::csDropDown && edit) {
      cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
      cv->Font()->SetColor(d->CustomFont() ? Font()->Color() : ItemFontColor(false, false, true, hot));
      GetItemDrawData(cv->Font(), Index, State);
      const String text = Text();
      win::RECT r{0, 0, w, h};
      win::SetBkMode(cv->Handle(), win::TRANSPARENT);
      win::SetTextColor(cv->Handle(), static_cast<win::COLORREF>(forms::ColorToRGB(cv->Font()->Color())));
      win::HGDIOBJ old = win::SelectObject(cv->Handle(), cv->Font()->Handle());
      win::DrawTextW(cv->Handle(), text.c_str(), static_cast<int>(text.size()), &r, flags);
      win::SelectObject(cv->Handle(), old);
    } else if (validIndex) {
      // In the field, which a box laid out at 96 and scaled makes taller than a row, the text stands in the middle.
      const bool centred = edit && FVerticalAlignment == forms::TVerticalAlignment::taAlignTop;
      TRect r{2, centred ? std::max(0, (h - GetItemHeight()) / 2) : 0, w - 2, h};
      const String text = Items()->Strings(Index);
      // Deliberate: only a selected item takes the selection section's text colours: that section's normal state is the
      // selected look, and an item not selected written in it would vanish against the list's background.
      if (selected && selSection) {
        GetItemDrawData(cv->Font(), Index, State);
        DrawSectionText(cv, text, IsEnabledInParents(), m, 1, selIndex, flags, r);
      } else {
        cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
        GetItemDrawData(cv->Font(), Index, State);
        win::RECT rr{r.left, r.top, r.right, r.bottom};
        win::SetBkMode(cv->Handle(), win::TRANSPARENT);
        win::SetTextColor(cv->Handle(), static_cast<win::COLORREF>(forms::ColorToRGB(cv->Font()->Color())));
        win::HGDIOBJ old = win::SelectObject(cv->Handle(), cv->Font()->Handle());
        win::DrawTextW(cv->Handle(), text.c_str(), static_cast<int>(text.size()), &rr, flags);
        win::SelectObject(cv->Handle(), old);
      }
    }
    if (FShowFocus && State.Contains(TOwnerDrawStateFlag::odFocused) && !selSection) {
      cv->Brush()->SetStyle(forms::TBrushStyle::bsSolid);
      win::RECT fr{0, 0, w, h};
      win::DrawFocusRect(cv->Handle(), &fr);
    }
  } else if (validIndex) {
    // The application draws in control coordinates on the work bitmap.
    win::HDC itemDC = Canvas()->Handle();
    Canvas()->Lock();
    Canvas()->SetHandle(cv->Handle());
    const int saved = win::SaveDC(cv->Handle());
    win::SetWindowOrgEx(cv->Handle(), Rect.left, Rect.top, nullptr);
    OnDrawItem(this, Index, Rect, State);
    win::RestoreDC(cv->Handle(), saved);
    Canvas()->SetHandle(itemDC);
    Canvas()->Unlock();
  }
  win::BitBlt(Canvas()->Handle(), Rect.left, Rect.top, w, h, cv->Handle(), 0, 0, win::SRCCOPY);
  delete bmp;
}

void TsCustomComboBox::DrawStdItem(int Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* cv = Canvas();
  cv->Font()->Assign(Font());
  if (State.Contains(TOwnerDrawStateFlag::odSelected)) {
    cv->Brush()->SetColor(forms::clHighlight);
    cv->Font()->SetColor(forms::clHighlightText);
  } else {
    cv->Brush()->SetColor(Color());
    cv->Font()->SetColor(Font()->Color());
  }
  GetItemDrawData(cv->Font(), Index, State);
  cv->FillRect(Rect);
  if (Index >= 0 && Index < Items()->Count()) {
    TRect r{Rect.left + 2, Rect.top, Rect.right - 2, Rect.bottom};
    if (OwnerDrawStyle(Style()) && OnDrawItem) {
      OnDrawItem(this, Index, r, State);
    } else {
      win::UINT flags = kItemTextFlags;
      if (FAlignment == forms::TAlignment::taRightJustify)
        flags |= win::DT_RIGHT;
      else if (FAlignment == forms::TAlignment::taCenter)
        flags |= win::DT_CENTER;
      cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
      const String text = Items()->Strings(Index);
      win::RECT rr{r.left, r.top, r.right, r.bottom};
      win::SetBkMode(cv->Handle(), win::TRANSPARENT);
      win::SetTextColor(cv->Handle(), static_cast<win::COLORREF>(forms::ColorToRGB(cv->Font()->Color())));
      win::HGDIOBJ old = win::SelectObject(cv->Handle(), cv->Font()->Handle());
      win::DrawTextW(cv->Handle(), text.c_str(), static_cast<int>(text.size()), &rr, flags);
      win::SelectObject(cv->Handle(), old);
    }
  }
  if (FShowFocus && State.Contains(TOwnerDrawStateFlag::odFocused)) {
    win::RECT fr{Rect.left, Rect.top, Rect.right, Rect.bottom};
    win::DrawFocusRect(cv->Handle(), &fr);
  }
}

// ---- Messages ----------------------------------------------------------------------------------------------------

void TsCustomComboBox::Dispatch(forms::TMessage& Message) {
  switch (Message.Msg) {
    case forms::CN_MEASUREITEM: {
      if (OwnerDrawStyle(Style())) break;
      auto* mi = reinterpret_cast<win::MEASUREITEMSTRUCT*>(Message.LParam);
      Canvas()->Font()->Assign(Font());
      if (!(FCommonData->CtrlSkinState & ACS_CHANGING) && mi) {
        win::HDC dc = win::GetDC(nullptr);
        win::HGDIOBJ old = win::SelectObject(dc, Font()->Handle());
        win::SIZE sz{};
        win::GetTextExtentPoint32W(dc, u"A", 1, &sz);
        win::SelectObject(dc, old);
        win::ReleaseDC(nullptr, dc);
        mi->itemHeight = static_cast<win::UINT>(sz.cy + 2);
      }
      Message.Result = 1;
      return;
    }
    case forms::CN_DRAWITEM: {
      const auto* dis = reinterpret_cast<const win::DRAWITEMSTRUCT*>(Message.LParam);
      if (!dis) return;
      Canvas()->Lock();
      Canvas()->SetHandle(dis->hDC);
      DrawItem(static_cast<int>(dis->itemID), dis->rcItem, forms::OwnerDrawState(dis->itemState));
      Canvas()->SetHandle(nullptr);
      Canvas()->Unlock();
      Message.Result = 1;
      return;
    }
    case win::WM_LBUTTONDOWN:
      if (Designing()) break;
      if (FReadOnly) {
        if (CanFocus()) SetFocus();
        return;
      }
      if (!AllowDropDown) {
        DoDropDown();
        return;
      }
      if (DropOnButtonPress(Handle(), Message.LParam)) return;
      break;
    case win::WM_LBUTTONDBLCLK:
      if (Designing()) break;
      if (FReadOnly) {
        if (CanFocus()) SetFocus();
        DblClick();
        return;
      }
      if (!AllowDropDown) {
        DoDropDown();
        return;
      }
      break;
    default: break;
  }
  forms::TCustomComboBox::Dispatch(Message);
}

// The skin's button is as wide as the skin says, the platform's as wide as a scroll bar, and the edit window reaches
// up to the platform's button: a press on any part of the painted button (on the box or on the edit window under
// it) drops the list, as a press on the platform's button does.
bool TsCustomComboBox::DropOnButtonPress(win::HWND Wnd, win::LPARAM Pos) {
  if (!FCommonData->Skinned() || Designing() || Refusing() || !FShowButton || Style() == TComboBoxStyle::csSimple ||
      DroppedDown())
    return false;
  win::POINT p{win::GET_X_LPARAM(Pos), win::GET_Y_LPARAM(Pos)};
  if (Wnd != Handle()) win::MapWindowPoints(Wnd, Handle(), &p, 1);
  const TRect b = ButtonRect();
  if (p.x < b.left || p.x >= b.right || p.y < b.top || p.y >= b.bottom) return false;
  if (CanFocus()) SetFocus();
  SetDroppedDown(true);
  return true;
}

bool TsCustomComboBox::DrawsNatively() {
  return Style() == TComboBoxStyle::csSimple || (Focused() && IsEnabledInParents() && !FReadOnly && AllowDropDown);
}

void TsCustomComboBox::ComboWndProc(forms::TMessage& Message, win::HWND ComboWnd, win::WNDPROC ComboProc) {
  switch (Message.Msg) {
    case forms::EM_SETSEL:
      if (ControlState().Contains(forms::TControlStateFlag::csAligning)) return;
      break;
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_CHAR:
    case win::WM_SYSKEYUP:
    case forms::WM_CUT:
    case forms::WM_PASTE:
    case forms::WM_CLEAR:
    case forms::WM_UNDO:
    case forms::CN_KEYDOWN:
    case forms::CN_CHAR:
    case forms::CN_SYSKEYDOWN:
    case forms::CN_SYSCHAR:
      if (Refusing()) {
        Message.Result = 0;
        return;
      }
      break;
    default: break;
  }
  if (Message.Msg == win::WM_LBUTTONDOWN && ComboWnd == EditHandle() && DropOnButtonPress(ComboWnd, Message.LParam))
    return;
  if (FCommonData && FCommonData->Skinned() && !(ComponentState() & rtl::csDestroying)) {
    if (!DrawsNatively()) {
      switch (Message.Msg) {
        case win::WM_PAINT: {
          // The cache shows the text; the edit only validates.
          win::PAINTSTRUCT ps{};
          win::BeginPaint(ComboWnd, &ps);
          win::EndPaint(ComboWnd, &ps);
          Message.Result = 0;
          return;
        }
        case win::WM_ERASEBKGND:
        case win::WM_NCPAINT: Message.Result = 1; return;
        default: break;
      }
    }
    // Only a combo box on the screen has a redraw to hold back. Deliberate: one not shown does not ask its
    // parent, which would build its image to answer, for a window nobody sees; printed before it is shown (a
    // form's show animation), the box and its parent build their pictures then, as they would after the ask.
    if (Message.Msg == forms::EM_SETSEL && Showing() && CheckUpdating(FCommonData)) {
      win::SendMessageW(ComboWnd, win::WM_SETREDRAW, 0, 0);
      forms::TCustomComboBox::ComboWndProc(Message, ComboWnd, ComboProc);
      win::SendMessageW(ComboWnd, win::WM_SETREDRAW, 1, 0);
      return;
    }
    if (Message.Msg == win::WM_MOUSEMOVE && !Designing())
      if (TsSkinManager* m = FCommonData->SkinManager()) m->SetActiveControl(Handle());
  }
  forms::TCustomComboBox::ComboWndProc(Message, ComboWnd, ComboProc);
}

void TsCustomComboBox::ComboSkinCommand(forms::TMessage& Message) {
  TsCommonData* d = FCommonData;
  const int code = AlphaCmdOf(Message);
  const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == d->SkinManager();
  switch (code) {
    case skcSkinLoaded:
    case skcSkinRemoved:
    case skcSkinApplied:
      if (!own) {
        HandleSkinCommand(Message, d);
        return;
      }
      HideGlow(d->GlowID, false);
      if (code == skcSkinLoaded) {
        const bool wasSkinned = (win::GetWindowLongW(HandleAllocated() ? Handle() : nullptr, win::GWL_STYLE) &
                                 forms::CBS_OWNERDRAWFIXED) != 0;
        HandleCommonMessage(Message, d);
        FGlyphIndex = -1;
        UpdateGlyphIndex();
        if (HandleAllocated() && !wasSkinned && !OwnerDrawStyle(Style())) RecreateWnd();
        if (FListSW && ComboListServices().SendToListHandler) ComboListServices().SendToListHandler(FListSW, Message);
      } else if (code == skcSkinRemoved) {
        HandleCommonMessage(Message, d);
        DetachListHandler();
        if (!d->CustomColor()) SetColor(forms::clWindow);
        if (!d->CustomFont()) {
          // No font-change notification for this one assignment.
          auto saved = Font()->OnChange;
          Font()->OnChange = nullptr;
          Font()->SetColor(forms::clWindowText);
          Font()->OnChange = saved;
        }
        if (HandleAllocated()) RecreateWnd();
      } else {
        if (HandleAllocated()) {
          const int index = ItemIndex();
          Perform(forms::CB_SHOWDROPDOWN, 0);
          if (ItemIndex() != index) SetItemIndex(index);
        }
        HandleCommonMessage(Message, d);
        if (HandleAllocated()) Repaint();
      }
      return;
    case skcParentUpdated:
      if (d->Updating()) {
        d->SetUpdating(false);
        Repaint();
      }
      return;
    case skcGetDefaultSection: {
      TsSkinManager* m = d->SkinManager();
      if (!m) return;
      const int s = IsButtonLook() ? ButtonLookSection() : ManagerSection(m, TacSection::ssComboBox);
      Message.Result = s + 1;
      return;
    }
    case skcPrepareCache: PrepareCache(); return;
    case skcMouseLeave: Perform(forms::CM_MOUSELEAVE, 0); return;
    case skcSetPPI:
      HandleSkinCommand(Message, d);
      DetachListHandler();
      if (HandleAllocated()) win::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
      FBoundLabel->UpdateScale(static_cast<int>(Message.LParam));
      return;
    default: HandleSkinCommand(Message, d); return;
  }
}

void TsCustomComboBox::HandleFocus(forms::TMessage& Message, bool Enter) {
  TsCommonData* d = FCommonData;
  if (d->CtrlSkinState & ACS_FOCUSCHANGING) {
    forms::TCustomComboBox::WndProc(Message);
    return;
  }
  d->CtrlSkinState |= ACS_FOCUSCHANGING;
  if (Enter)
    FinishTimerAnimation(d->AnimTimer);
  else
    StopStateAnimation(d);
  if (!Enter && !d->FMouseAbove) HideGlow(d->GlowID, false);
  d->FFocused = Enter;
  d->SetBGChanged(true);
  ApplyStateColors(d, false);
  forms::TCustomComboBox::WndProc(Message);
  d->CtrlSkinState &= ~ACS_FOCUSCHANGING;
  if (!HandleAllocated()) return;
  if (Enter) win::SendMessageW(Handle(), win::WM_NCPAINT, 0, 0);
  Repaint();
}

void TsCustomComboBox::WndProc(forms::TMessage& Message) {
  TsCommonData* d = FCommonData;
  if (!d) {
    forms::TCustomComboBox::WndProc(Message);
    return;
  }
  // In every state.
  switch (Message.Msg) {
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN:
    case win::WM_SYSCHAR:
    case forms::CN_KEYDOWN:
    case forms::CN_SYSKEYDOWN:
    case forms::CN_SYSCHAR:
      if (Refusing() && ComboKey(Message.WParam)) return;
      break;
    case win::WM_CHAR:
      if (Refusing()) return;
      break;
    case win::WM_COMMAND:
    case forms::CN_COMMAND:
      if (win::HIWORD(Message.WParam) == forms::CBN_DROPDOWN) {
        if (Refusing()) return;
        if (d->SkinIndex < 0) FDropDown = true;
      }
      break;
    case win::WM_MOUSEWHEEL:
      if (!FAllowMouseWheel) return;
      break;
    case SM_ALPHACMD: ComboSkinCommand(Message); return;
    default: break;
  }

  if (d->Skinned() && ControlIsReady(this)) {
    switch (Message.Msg) {
      case win::WM_SETFOCUS:
      case forms::CM_ENTER:
        if (!CanFocus()) break;
        HandleFocus(Message, true);
        return;
      case win::WM_KILLFOCUS:
      case forms::CM_EXIT: HandleFocus(Message, false); return;
      case win::WM_PAINT: {
        win::PAINTSTRUCT ps{};
        win::HDC dc = win::BeginPaint(Handle(), &ps);
        if (!WindowAnimationActive) PaintHandler(Message.WParam ? reinterpret_cast<win::HDC>(Message.WParam) : dc);
        win::EndPaint(Handle(), &ps);
        if (Designing()) forms::TCustomComboBox::WndProc(Message);
        return;
      }
      case win::WM_SETFONT:
      case forms::CM_VISIBLECHANGED:
      case forms::CM_ENABLEDCHANGED:
        if (d->CtrlSkinState & ACS_CHANGING) return;
        d->SetBGChanged(true);
        break;
      case win::WM_NCPAINT:
        if (WindowAnimationActive) PaintHandler(nullptr);
        return;
      case win::WM_COMMAND:
        if (FReadOnly) return;
        if (AllowDropDown) {
          FDropDown = false;
          d->SetBGChanged(true);
          FinishTimerAnimation(d->AnimTimer);
          PaintHandler(nullptr);
          HandleCommonMessage(Message, d);
          forms::TCustomComboBox::WndProc(Message);
        }
        return;
      case forms::WM_CTLCOLORLISTBOX:
        if (!Loading() && !lboxhandle && Message.LParam) {
          lboxhandle = reinterpret_cast<win::HWND>(Message.LParam);
          if (ComboListServices().AttachListHandler) FListSW = ComboListServices().AttachListHandler(lboxhandle, this);
        }
        break;
      case win::WM_MOUSEMOVE:
        if (!Designing() && !FDropDown && !IsButtonLook()) {
          const int s = MouseInButton(0) ? 1 : 0;
          if (s != FState) {
            FState = s;
            ChangeComboState(s ? tsPartFadeIn : tsFadeIn);
          }
        }
        forms::TCustomComboBox::WndProc(Message);
        return;
      case win::WM_PRINT: {
        d->SetUpdating(false);
        win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
        d->PrintDC = dc;
        PaintHandler(dc);
        d->PrintDC = nullptr;
        if (Style() == TComboBoxStyle::csDropDown && d->FFocused && d->FCacheBmp && dc)
          win::BitBlt(dc, 0, 0, Width(), Height(), d->FCacheBmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
        return;
      }
      case forms::CM_COLORCHANGED:
      case forms::CM_MOUSEWHEEL: d->SetBGChanged(true); break;
      case forms::CM_MOUSEENTER:
        if (Designing()) break;
        if (FDropDown) {
          forms::TCustomComboBox::WndProc(Message);
          return;
        }
        if (!d->FMouseAbove) {
          d->FMouseAbove = true;
          if (TsSkinManager* m = d->SkinManager()) m->SetActiveControl(Handle());
          FState = MouseInButton(1) ? 1 : 0;
          ChangeComboState(FState ? tsPartFadeIn : tsFadeIn);
        }
        return;
      case forms::CM_MOUSELEAVE:
        if (Designing() || !d->FMouseAbove) break;
        if (FDropDown) {
          forms::TCustomComboBox::WndProc(Message);
          return;
        }
        if (IsMouseOverControl(this)) return;
        d->FMouseAbove = false;
        FState = 0;
        ChangeComboState(tsFadeOut);
        return;
      case forms::CN_COMMAND:
        switch (win::HIWORD(Message.WParam)) {
          case forms::CBN_DROPDOWN:
            FDropDown = true;
            FState = 2;
            ChangeComboState(tsBlend);
            forms::TCustomComboBox::WndProc(Message);
            return;
          case forms::CBN_CLOSEUP:
            FDropDown = false;
            d->SetBGChanged(true);
            // Deliberate: a list closed while its drop-down fade still runs ends the fade, and the closed look is
            // painted now: left running, the fade's next steps would put the dropped look back over a closed box, and
            // the box paints nothing of its own while a fade runs.
            if (StateAnimationActive(d)) StopStateAnimation(d);
            if (d->AnimTimer) d->AnimTimer->ValueStep = d->AnimTimer->GlowStep = 0;
            PaintHandler(nullptr);
            if (!IsMouseOverControl(this)) {
              d->FMouseAbove = false;
              FState = 0;
            }
            if (d->AnimTimer && d->FCacheBmp)
              TacThreadedTimer::CopyFrom(d->AnimTimer->BmpOut, d->FCacheBmp,
                                         TRect{0, 0, d->FCacheBmp->Width(), d->FCacheBmp->Height()});
            if (IsButtonLook()) ChangeComboState(d->FMouseAbove ? tsFadeIn : tsFadeOut);
            break;
          default: break;
        }
        break;
      default: break;
    }

    if (HandleCommonMessage(Message, d)) return;
    forms::TCustomComboBox::WndProc(Message);
    switch (Message.Msg) {
      case win::WM_NCDESTROY:
        lboxhandle = nullptr;
        FListSW = nullptr;
        break;
      case forms::CB_SETCURSEL:
        StopStateAnimation(d);
        d->SetBGChanged(true);
        Repaint();
        break;
      case forms::CM_VISIBLECHANGED:
      case win::WM_SETFONT:
      case forms::CM_ENABLEDCHANGED:
        if (!(d->CtrlSkinState & ACS_CHANGING) && HandleAllocated()) Repaint();
        break;
      case forms::CM_FONTCHANGED:
        if (!(d->CtrlSkinState & ACS_CHANGING)) {
          if (Visible()) SetItemHeight(ItemHeight());
          Invalidate();
        }
        break;
      case forms::CM_TEXTCHANGED:
      case forms::CM_CHANGED:
        d->SetBGChanged(true);
        if (HandleAllocated()) Repaint();
        break;
      default: break;
    }
  } else {
    forms::TCustomComboBox::WndProc(Message);
    if (!Loading()) {
      switch (Message.Msg) {
        case win::WM_SIZE:
        case win::WM_WINDOWPOSCHANGED:
          if (FDropDown) return;
          break;
        case forms::CM_FONTCHANGED:
          if (HandleAllocated() && !(d->CtrlSkinState & ACS_CHANGING) && Visible()) SetItemHeight(ItemHeight());
          break;
        case forms::CN_COMMAND:
          if (win::HIWORD(Message.WParam) == forms::CBN_CLOSEUP) FDropDown = false;
          break;
        default: break;
      }
    }
  }
  if (FBoundLabel) FBoundLabel->HandleOwnerMsg(Message, this);
}

bool TsCustomComboBox::MouseInButton(int Widen) {
  if (!HandleAllocated()) return false;
  win::POINT p{};
  win::GetCursorPos(&p);
  win::RECT wr{};
  win::GetWindowRect(Handle(), &wr);
  const TRect b = ButtonRect();
  const int x = p.x - wr.left, y = p.y - wr.top;
  return x >= b.left - Widen && x < b.right + Widen && y >= b.top - Widen && y < b.bottom + Widen;
}

}  // namespace skin
