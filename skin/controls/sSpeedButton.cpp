#include "skin/controls/sSpeedButton.h"

#include <algorithm>

#include "platform/forms/actions.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "skin/controls/sButton.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acSBUtils.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/acgpUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TAlignment;
using forms::TButtonLayout;
using forms::TButtonState;
using forms::TToolButtonStyle;

namespace {
constexpr win::UINT kEllipsisFlags = 0x4C000;  // end, word and path ellipsis

// Paints on the control's own canvas outside the parent's paint cycle; the canvas gives its DC back afterwards when
// it had none before.
template <typename Paint>
void OnControlCanvas(forms::TGraphicControl* Control, Paint paint) {
  TCanvas* canvas = Control->Canvas();
  const bool had = canvas->HandleAllocated();
  paint(canvas->Handle());
  if (!had)
    if (auto* cc = dynamic_cast<forms::TControlCanvas*>(canvas)) cc->FreeHandle();
}
}  // namespace

TsSpeedButton::TsSpeedButton(rtl::TComponent* AOwner)
    : forms::TSpeedButton(AOwner),
      FCore(this, FCommonData, [this](forms::TMessage& m) { forms::TSpeedButton::WndProc(m); }) {
  FCommonData = new TsCtrlSkinData(this, true);
  FCommonData->COC = COC_TsSpeedButton;
  FImageChangeLink = new forms::TChangeLink;
  FImageChangeLink->OnChange = [this](rtl::TObject* Sender) { ImagesChanged(Sender); };
  OldOnChange = Glyph()->OnChange;
  Glyph()->OnChange = [this](rtl::TObject* Sender) { GlyphChanged(Sender); };
  SetMargin(-1);
}

TsSpeedButton::~TsSpeedButton() {
  if (HoverControl == this) HoverControl = nullptr;
  if (FCommonData)
    if (TsSkinManager* m = FCommonData->SkinManager(); m && m->ActiveGraphControl() == this)
      m->SetActiveGraphControl(nullptr);
  Glyph()->OnChange = nullptr;
  delete FImageChangeLink;
  FImageChangeLink = nullptr;
  delete FCommonData;
  FCommonData = nullptr;
}

void TsSpeedButton::AfterConstruction() {
  forms::TSpeedButton::AfterConstruction();
  FCommonData->Loaded(true);
  if (FCommonData->Skinned())
    SetControlStyle(ControlStyle() + forms::TControlStyle{forms::TControlStyleFlag::csOpaque});
}

void TsSpeedButton::Loaded() {
  forms::TSpeedButton::Loaded();
  FCommonData->Loaded(true);
  if (FCommonData->Skinned())
    SetControlStyle(ControlStyle() + forms::TControlStyle{forms::TControlStyleFlag::csOpaque});
  if (HasImage()) Glyph()->Assign(nullptr);
}

void TsSpeedButton::ActionChange(rtl::TObject* Sender, bool CheckDefaults) {
  forms::TSpeedButton::ActionChange(Sender, CheckDefaults);
  auto* a = dynamic_cast<forms::TCustomAction*>(Sender);
  if (!a || (ComponentState() & rtl::csLoading)) return;
  if (a->ActionList() && a->ActionList()->Images() != FImages) SetImages(a->ActionList()->Images());
  if (a->ImageIndex() != FImageIndex) SetImageIndex(a->ImageIndex());
  if (FImages && FImageIndex >= 0 && FImageIndex < FImages->Count()) Glyph()->Assign(nullptr);
  if (!(a->ComponentState() & rtl::csDestroying)) FCommonData->Invalidate(false);
}

void TsSpeedButton::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  forms::TSpeedButton::Notification(AComponent, Operation);
  if (Operation != rtl::opRemove) return;
  if (AComponent == FImages) SetImages(nullptr);
  if (AComponent == FDropdownMenu) SetDropdownMenu(nullptr);
}

void TsSpeedButton::Invalidate() {
  if (FCommonData && (Layout() != OldLayout || Margin() != OldMargin || Flat() != OldFlat)) {
    OldLayout = Layout();
    OldMargin = Margin();
    OldFlat = Flat();
    FCommonData->SetBGChanged(true);
    // Flat buttons take the tool-button section.
    FCommonData->UpdateIndexes(true);
  }
  if (FCommonData && FCommonData->Skinned() && FState == TButtonState::bsDown) return;
  forms::TSpeedButton::Invalidate();
}

void TsSpeedButton::ImagesChanged(rtl::TObject*) { ForceRepaint(); }

void TsSpeedButton::GlyphChanged(rtl::TObject* Sender) {
  if (OldOnChange) OldOnChange(Sender);
  if (FCommonData) ForceRepaint();
}

// ---- Properties ------------------------------------------------------------------------------------------------------

void TsSpeedButton::SetBoolProp(int Index, bool Value) {
  bool* fields[] = {&FDrawOverBorder, &FGrayed, &FReflected, &FShowCaption, &FWordWrap, &FUseEllipsis};
  if (*fields[Index] == Value) return;
  *fields[Index] = Value;
  ForceRepaint();
}

void TsSpeedButton::SetIntProp(int Index, int Value) {
  int* fields[] = {&FBlend,
                   &FImageIndex,
                   &FOffset,
                   &FImageIndexHot,
                   &FImageIndexPressed,
                   &FImageIndexDisabled,
                   &FImageIndexSelected};
  if (Index == 0) Value = std::clamp(Value, 0, 100);
  if (*fields[Index] == Value) return;
  *fields[Index] = Value;
  ForceRepaint();
}

void TsSpeedButton::SetAlignments(int Index, TAlignment Value) {
  TAlignment& field = Index == 0 ? FAlignment : FTextAlignment;
  if (field == Value) return;
  field = Value;
  ForceRepaint();
}

void TsSpeedButton::SetButtonStyle(TToolButtonStyle Value) {
  if (FButtonStyle == Value) return;
  FButtonStyle = Value;
  ForceRepaint();
}

void TsSpeedButton::SetDisabledGlyphKind(TsDisabledGlyphKind Value) {
  if (FDisabledGlyphKind == Value) return;
  FDisabledGlyphKind = Value;
  ForceRepaint();
}

void TsSpeedButton::SetDisabledKind(TsDisabledKind Value) {
  if (FDisabledKind == Value) return;
  FDisabledKind = Value;
  ForceRepaint();
}

void TsSpeedButton::SetDropdownMenu(forms::TPopupMenu* Value) {
  if (FDropdownMenu == Value) return;
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
  FDropdownMenu = Value;
  if (FDropdownMenu) FDropdownMenu->FreeNotification(this);
}

void TsSpeedButton::SetImages(forms::TCustomImageList* Value) {
  if (forms::LinkImageList(FImages, Value, FImageChangeLink, this)) ForceRepaint();
}

void TsSpeedButton::SetGlyphColorTone(TColor Value) {
  if (FGlyphColorTone == Value) return;
  FGlyphColorTone = Value;
  FCommonData->SetBGChanged(true);
  PaintNow();
}

// ---- State and measures ----------------------------------------------------------------------------------------------

namespace {
bool IsDownState(TButtonState s) { return s == TButtonState::bsDown || s == TButtonState::bsExclusive; }
}  // namespace

int TsSpeedButton::CurrentState() {
  if ((IsDownState(FState) || FMenuVisible) && !FMenuOwnerMode) return 2;
  if (GetCtrlState(FCommonData) == 1 || FHotState || FMenuOwnerMode) return 1;
  return 0;
}

int TsSpeedButton::CurrentImageIndex() {
  int index;
  if (!IsEnabledInParents())
    index = FImageIndexDisabled;
  else if ((IsDownState(FState) || FMenuVisible) && !FMenuOwnerMode)
    index = FState == TButtonState::bsExclusive ? FImageIndexSelected : FImageIndexPressed;
  else
    index = FCommonData->FMouseAbove ? FImageIndexHot : -1;
  return index == -1 ? FImageIndex : index;
}

bool TsSpeedButton::HasImage() {
  forms::TCustomImageList* images = GetImages();
  const int index = CurrentImageIndex();
  return images && index >= 0 && index < GetImageCount(images);
}

int TsSpeedButton::ArrowWidth() { return ScaleByCommonData(16, FCommonData); }

void TsSpeedButton::ArrowParts(int& A1, int& A2) {
  A1 = A2 = 0;
  if (FButtonStyle != TToolButtonStyle::tbsDropDown) return;
  (OnClick ? A1 : A2) = ArrowWidth();
}

int TsSpeedButton::ContentMargin() { return Margin() < 0 ? 0 : ScaleByCommonData(Margin() + 3, FCommonData); }

int TsSpeedButton::GlyphWidth(bool UseListWidth) {
  const int n = std::max(1, NumGlyphs());
  if (Glyph() && Glyph()->Width() > 0) return Glyph()->Width() / n;
  if (HasImage())
    return GetImageWidth(GetImages(), UseListWidth ? -1 : CurrentImageIndex(), GetSkinDataPPI(FCommonData)) / n;
  return 0;
}

int TsSpeedButton::GlyphHeight() {
  if (Glyph() && Glyph()->Height() > 0) return Glyph()->Height();
  if (HasImage()) return GetImageHeight(GetImages(), CurrentImageIndex(), GetSkinDataPPI(FCommonData));
  return 0;
}

forms::TSize TsSpeedButton::TextRectSize() {
  const String caption = Caption();
  if (!FShowCaption || caption.empty()) return {0, 0};
  int limit = Width() - 2 * std::max(0, Margin());
  if (FButtonStyle == TToolButtonStyle::tbsDropDown) limit -= ArrowWidth();
  if (Layout() == TButtonLayout::blGlyphLeft || Layout() == TButtonLayout::blGlyphRight)
    if (const int gw = GlyphWidth(false); gw != 0) limit -= gw + Spacing();
  TCanvas* canvas = FCommonData->FCacheBmp->Canvas();
  canvas->Font()->Assign(Font());
  TRect r{0, 0, limit, 0};
  const win::UINT flags = win::DT_CALCRECT | win::DT_EXPANDTABS | (FWordWrap ? win::DT_WORDBREAK : win::DT_SINGLELINE) |
                          (FUseEllipsis ? kEllipsisFlags : 0);
  DrawTextCapped(canvas->Handle(), caption, r, flags);
  return {std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)};
}

bool TsSpeedButton::ContentShifted() {
  TsCommonData* d = FCommonData;
  if (CurrentState() != 2 || !ContentShiftsOnClick(d->SkinIndex, d->CommonSkinData())) return false;
  // A skinned face without a border image moves its content only while the mouse holds it.
  return !(d->Skinned() && !ButtonBorderImage(d) && !win::GetCapture());
}

namespace {
void MirrorInWidth(TRect& R, int Width) {
  const int left = Width - R.right;
  R.right = Width - R.left;
  R.left = left;
}
}  // namespace

TRect TsSpeedButton::TextRect(bool Adjust) {
  const forms::TSize t = TextRectSize();
  const int tw = t.cx, th = t.cy, W = Width(), H = Height(), m = ContentMargin();
  int A1, A2;
  ArrowParts(A1, A2);
  const int gw = GlyphWidth(FAlignment != TAlignment::taCenter);
  const bool caption = !Caption().empty();
  const int sp = gw > 0 && caption ? ScaleByCommonData(Spacing(), FCommonData) : 0;
  TRect r{};
  switch (Layout()) {
    case TButtonLayout::blGlyphLeft: {
      r.top = (H - th) / 2;
      r.bottom = r.top + th;
      const int rest = W - A1 - A2 - tw - gw - sp - 2 * m;
      switch (FAlignment) {
        case TAlignment::taLeftJustify:
          switch (FTextAlignment) {
            case TAlignment::taLeftJustify: r.left = gw + m + sp; break;
            case TAlignment::taCenter: r.left = gw == 0 ? m : m + gw + rest / 2; break;
            case TAlignment::taRightJustify: r.left = gw == 0 ? m : W - m - tw - A1 - A2; break;
          }
          r.right = r.left + tw;
          break;
        case TAlignment::taRightJustify:
          r.right = W - A1 - A2 - m;
          r.left = r.right - tw;
          break;
        case TAlignment::taCenter:
          r.left = m + gw + sp + rest / 2;
          r.right = r.left + tw;
          break;
      }
      break;
    }
    case TButtonLayout::blGlyphRight:
      r.top = (H - th) / 2;
      r.bottom = r.top + th;
      switch (FAlignment) {
        case TAlignment::taLeftJustify:
          r.left = m;
          r.right = m + tw;
          break;
        case TAlignment::taCenter:
          r.left = (W - A1 - A2 - gw - sp - tw) / 2;
          r.right = r.left + tw;
          break;
        case TAlignment::taRightJustify: {
          const int right = W - A1 - A2 - gw - sp - m;
          switch (FTextAlignment) {
            case TAlignment::taLeftJustify:
              r.left = gw == 0 ? W - m - tw - A1 - A2 : m;
              r.right = right;
              break;
            case TAlignment::taRightJustify:
              r.left = W - m - gw - sp - tw - A1 - A2;
              r.right = right;
              break;
            case TAlignment::taCenter:
              r.left = gw == 0 ? W - m - tw - A1 - A2 : (W - m - gw - tw - A1 - A2) / 2;
              r.right = r.left + tw;
              break;
          }
          break;
        }
      }
      break;
    case TButtonLayout::blGlyphTop:
    case TButtonLayout::blGlyphBottom: {
      const int gh = GlyphHeight();
      const int g = gh > 0 && caption ? sp : 0;
      const int tt = (H - gh - g - th) / 2 - m;
      r.left = (W - tw - A1 - A2) / 2;
      r.right = W - r.left - A1 - A2;
      if (Layout() == TButtonLayout::blGlyphTop) {
        r.top = m + tt + gh + g;
        r.bottom = H - tt - m;
      } else {
        r.top = m + tt;
        r.bottom = H - tt - m - gh - g;
      }
      break;
    }
  }
  const int o = ScaleByCommonData(FOffset, FCommonData);
  if (Layout() == TButtonLayout::blGlyphLeft || Layout() == TButtonLayout::blGlyphRight)
    win::OffsetRect(&r, o, 0);
  else
    win::OffsetRect(&r, 0, o);
  if (Adjust) {
    if (BiDiMode() != forms::TBiDiMode::bdLeftToRight) MirrorInWidth(r, W);
    if (ContentShifted()) win::OffsetRect(&r, 1, 1);
  }
  return r;
}

TRect TsSpeedButton::ImgRect(bool ShiftClicked) {
  const int gh = GlyphHeight(), gw = GlyphWidth(false), W = Width(), H = Height(), m = ContentMargin();
  const forms::TSize t = TextRectSize();
  int A1, A2;
  ArrowParts(A1, A2);
  const int sp =
      FShowCaption && gw > 0 && !Caption().empty() ? forms::MulDiv(Spacing(), FCommonData->CurrentPPI(), 96) : 0;
  const int hx = (W - A1 - A2 - gw - sp - t.cx) / 2 - m;
  const int vy = (H - gh - sp - t.cy) / 2 - m;
  TRect r{};
  switch (Layout()) {
    case TButtonLayout::blGlyphLeft:
      r.top = (H - gh) / 2;
      r.left = FAlignment == TAlignment::taLeftJustify ? m : FAlignment == TAlignment::taCenter ? hx + m : 2 * hx + m;
      break;
    case TButtonLayout::blGlyphRight:
      r.top = (H - gh) / 2;
      if (FAlignment == TAlignment::taLeftJustify)
        r.left = TextRect(true).right + sp - (CurrentState() == 2 ? 1 : 0);
      else if (FAlignment == TAlignment::taRightJustify)
        r.left = W - A1 - A2 - gw - m;
      else
        r.left = (W - A1 - A2 - gw + sp + t.cx) / 2;
      break;
    case TButtonLayout::blGlyphTop:
      r.left = (W - A1 - A2 - gw) / 2 + 1;
      r.top = m + vy;
      break;
    case TButtonLayout::blGlyphBottom:
      r.left = (W - A1 - A2 - gw) / 2 + 1;
      r.top = H - m - vy - gh;
      break;
  }
  r.right = r.left + gw;
  r.bottom = r.top + gh;
  if (ShiftClicked) {
    if (BiDiMode() != forms::TBiDiMode::bdLeftToRight) MirrorInWidth(r, W);
    if (ContentShifted()) win::OffsetRect(&r, 1, 1);
  }
  // The reflection below the glyph needs room: the glyph moves up.
  if (FReflected) win::OffsetRect(&r, 0, -gh / 6);
  return r;
}

TRect TsSpeedButton::ArrowRect() {
  if (FButtonStyle != TToolButtonStyle::tbsDropDown) return {0, 0, 0, 0};
  const int aw = ArrowWidth();
  TRect r{0, 1, 0, Height() - 1};
  if (OnClick) {
    r.left = Width() - aw;
  } else {
    const TRect g = ImgRect(false), t = TextRect(false);
    const int e = (g.right - g.left) + (t.right - t.left) < 1 ? 0 : 2;
    switch (Layout()) {
      case TButtonLayout::blGlyphLeft: r.left = e + t.right; break;
      case TButtonLayout::blGlyphRight: r.left = e + g.right; break;
      default: r.left = e + std::max(g.right, t.right); break;
    }
  }
  r.right = r.left + aw;
  if (BiDiMode() != forms::TBiDiMode::bdLeftToRight) MirrorInWidth(r, Width());
  if (ContentShifted()) win::OffsetRect(&r, 1, 1);
  return r;
}

// ---- Painting -----------------------------------------------------------------------------------------------------

void TsSpeedButton::DrawArrow(const TRect& R, int State) {
  TsCommonData* d = FCommonData;
  TBitmap* bmp = d->FCacheBmp;
  TsSkinManager* m = d->SkinManager();
  if (d->Skinned() && m) {
    const int index = GetBGSectionIndex(Parent(), d->SkinIndex, m, State);
    TacSkinData* sd = d->CommonSkinData();
    if (IsValidSection(sd, index)) {
      const TColor c =
          sd->gd[static_cast<size_t>(index)].Props[static_cast<size_t>(std::min(State, 2))].FontColor.Color;
      PaintArrow(bmp, c, forms::clNone, GetSkinDataPPI(d), m->Options()->ActualArrowStyle(), 0, 0, 0, 3, R);
      return;
    }
  }
  const TacArrowsStyle style = d->Skinned() && m ? m->Options()->ActualArrowStyle() : TacArrowsStyle::arsSolid1;
  PaintArrow(bmp, forms::ColorToRGB(Font()->Color()), forms::clNone, GetSkinDataPPI(d), style, 0, 0, 0, 3, R);
}

void TsSpeedButton::DrawCaption() {
  if (!FShowCaption) return;
  TsCommonData* d = FCommonData;
  TCanvas* canvas = d->FCacheBmp->Canvas();
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  win::UINT flags = GetDrawTextFlags(this, FTextAlignment) | (FWordWrap ? win::DT_WORDBREAK : win::DT_SINGLELINE) |
                    (FUseEllipsis ? kEllipsisFlags : 0);
  if (FWordWrap) flags &= ~static_cast<win::UINT>(win::DT_SINGLELINE);
  flags |= win::DT_NOCLIP;
  const TRect r = TextRect(true);
  if (d->Skinned()) {
    WriteControlText(canvas, Caption(), true, true, d->SkinManager(), CurrentState(), d, flags, r);
    if (FButtonStyle == TToolButtonStyle::tbsDropDown) DrawArrow(ArrowRect(), CurrentState());
  } else {
    DrawStdControlText(canvas, Caption(), IsEnabledInParents(), flags, r);
  }
}

bool TsSpeedButton::GlyphGrayed() {
  TsSkinManager* m = FCommonData->SkinManager();
  const bool resting = CurrentState() == 0;
  // GrayedMode says when Grayed holds (in every state or only at rest); without Grayed the glyph keeps its colours.
  // Deliberate: gmAlways is not read as greying on its own whenever a manager exists: every button left at that mode
  // would then be grey with Grayed off, and Grayed would mean nothing under a skin.
  bool grayed = m ? (FGrayed && (FGrayedMode == TacGrayedMode::gmAlways || resting)) ||
                        (m->Effects()->DiscoloredGlyphs() && resting)
                  : FGrayed;
  if (!IsEnabledInParents() && (FDisabledKind.Contains(TsDisabledKindItem::dkGrayed) ||
                                FDisabledGlyphKind.Contains(TsDisabledGlyphKindItem::dgGrayed)))
    grayed = true;
  return grayed;
}

void TsSpeedButton::DrawGlyph() {
  TsSkinManager* m = FCommonData->SkinManager();
  const TColor tone = FGlyphColorTone == forms::clNone ? forms::clNone : ResolveSkinColor(FGlyphColorTone, m);
  PaintButtonGlyph(this, FCommonData->FCacheBmp->Canvas(), tone);
}

bool TsSpeedButton::PrepareCache() {
  TsCommonData* d = FCommonData;
  if (!Parent()) return false;
  // Asked directly, so that a parent that does not answer (not skinned) is told apart from one answering a colour.
  TacBackgroundQuery q;
  q.X = Left();
  q.Y = Top();
  q.R = {0, 0, Width(), Height()};
  SendSkinCommandToControl(Parent(), skcGetBackground, reinterpret_cast<win::LPARAM>(&q));
  if (q.AnswerType == 3) {
    d->SetUpdating(true);
    return false;
  }
  TCacheInfo ci;
  if (q.AnswerType == 0) {
    FStdParent = true;
    SetControlStyle(ControlStyle() + forms::TControlStyle{forms::TControlStyleFlag::csOpaque});
    ci.FillColor = static_cast<TColor>(forms::ColorToRGB(Parent()->Color()));
  } else {
    FStdParent = false;
    ci = BackgroundQueryToCacheInfo(q);
  }
  DoPrepareCache(ci);
  return true;
}

void TsSpeedButton::DoPrepareCache(const TCacheInfo& ci) {
  TsCommonData* d = FCommonData;
  PrepareCacheBitmap(d);
  TBitmap* bmp = d->FCacheBmp;
  bmp->Canvas()->Font()->Assign(Font());
  if (ci.Ready && (!ci.Bmp || ci.Bmp->Empty())) {
    d->SetBGChanged(false);
    return;
  }
  const int W = Width(), H = Height();
  const TRect all{0, 0, W, H};
  const auto background = [&](const TPoint& At) {
    if (ci.Ready)
      win::BitBlt(bmp->Canvas()->Handle(), 0, 0, W, H, ci.Bmp->Canvas()->Handle(), At.x, At.y, win::SRCCOPY);
    else
      FillRectWithColor(bmp->Canvas()->Handle(), all, ci.FillColor);
  };
  TsSkinManager* m = d->SkinManager();
  TacSkinData* sd = d->CommonSkinData();
  if (FButtonStyle == TToolButtonStyle::tbsSeparator) {
    background({ci.X + Left(), ci.Y + Top()});
  } else if (FButtonStyle == TToolButtonStyle::tbsDivider) {
    background({ci.X + Left(), ci.Y + Top()});
    if (m) {
      const int section = m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssDivider)];
      const int image = section >= 0 ? m->GetMaskIndex(section, u"BORDERSMASK", sd) : -1;
      if (IsValidImage(sd, image))
        PaintSkinImage(bmp, {W / 2 - 1, 0, W / 2 + 1, H}, ci, true, 0, sd->ma[static_cast<size_t>(image)]);
    }
  } else {
    const bool dropDown = FButtonStyle == TToolButtonStyle::tbsDropDown;
    int s;
    if (dropDown)
      s = FMenuVisible || Down() || IsDownState(FState) ? 2 : GetCtrlState(d);
    else
      s = CurrentState();
    const int arrowMode = !dropDown ? 0 : OnClick && FDropdownMenu ? 2 : 1;
    const int arrowPart = dropDown ? ArrowWidth() : 0;
    const TsMaskData* border = ButtonBorderImage(d);
    TCacheInfo moved = ci;
    moved.X += Left();
    moved.Y += Top();
    if (arrowMode == 2) {
      // The arrow part is painted without the control's colour filters.
      const TRect part{W - ArrowWidth(), 0, W, H};
      PaintControlBackground(d, ci, s, bmp, {Left() + W - arrowPart, Top()}, part);
      if (border) {
        PaintSkinImage(bmp, part, moved, true, s, *border);
      } else if (s != 0) {
        PaintSmoothLine(bmp->Canvas()->Handle(), Font()->Color(), 1, static_cast<float>(W - ArrowWidth()), 4,
                        static_cast<float>(W - ArrowWidth()), static_cast<float>(H - 4));
      }
    }
    const TRect face{0, 0, arrowMode == 2 ? W - arrowPart : W, H};
    if (FDrawOverBorder) {
      PaintControlSkin(d, ci, true, bmp, {Left(), Top()}, face, s);
      DrawCaption();
      DrawGlyph();
      if (arrowMode == 2 || (arrowMode == 1 && !FShowCaption)) DrawArrow(ArrowRect(), s);
      if (OnPaint) OnPaint(this, bmp);
    } else {
      PaintControlBackground(d, ci, s, bmp, {Left(), Top()}, face);
      DrawCaption();
      DrawGlyph();
      if (OnPaint) OnPaint(this, bmp);
      if (border) PaintSkinImage(bmp, face, moved, true, s, *border);
    }
    if (!IsEnabledInParents()) {
      TCacheInfo parent;
      QueryParentBackground(d, parent);
      ApplyDisabledKind(bmp, FDisabledKind, this, {Left(), Top()}, parent);
    }
  }
  d->SetBGChanged(false);
}

void TsSpeedButton::CopyToCanvas(win::HDC DC) {
  TsCommonData* d = FCommonData;
  TBitmap* src = d->FCacheBmp;
  if (StateAnimationActive(d) && d->AnimTimer && d->AnimTimer->BmpOut) src = d->AnimTimer->BmpOut;
  if (src) win::BitBlt(DC, 0, 0, Width(), Height(), src->Canvas()->Handle(), 0, 0, win::SRCCOPY);
}

void TsSpeedButton::Paint() {
  TsCommonData* d = FCommonData;
  if ((!Visible() && !Designing()) || !Parent()) return;
  TsSkinManager* m = d->SkinManager();
  if (m && m->IsActive() && d->SkinIndex <= 0) d->UpdateIndexes(true);
  if (!d->Skinned()) {
    StdPaint(true);
    return;
  }
  const int W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  if (StateAnimationActive(d)) {
    TBitmap* out = d->AnimTimer ? d->AnimTimer->BmpOut : nullptr;
    if (out && out->Width() == W)
      win::BitBlt(Canvas()->Handle(), 0, 0, W, H, out->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    return;
  }
  // The mouse has left without the leave having arrived yet: it repaints the button.
  if (d->FMouseAbove && !Designing() && !IsMouseOverControl(this)) return;
  if (d->AnimTimer && d->AnimTimer->Enabled() && DroppedDown) return;
  d->SetBGChanged(CurrentState() > 0 || Down() != FStoredDown || d->BGChanged || d->HalfVisible);
  FStoredDown = Down();
  bool half = true;
  if (Parent()->HandleAllocated()) {
    win::HDC pdc = win::GetDC(Parent()->Handle());
    win::RECT clip{};
    const int kind = win::GetClipBox(pdc, &clip);
    win::ReleaseDC(Parent()->Handle(), pdc);
    half = kind == win::RGN_ERROR || win::IsRectEmpty(&clip) || Left() < clip.left || Top() < clip.top ||
           Left() + W > clip.right || Top() + H > clip.bottom;
  }
  d->HalfVisible = half;
  if (d->BGChanged) {
    FOldNumGlyphs = NumGlyphs();
    FOldSpacing = Spacing();
  } else if (NumGlyphs() != FOldNumGlyphs || Spacing() != FOldSpacing) {
    FOldNumGlyphs = NumGlyphs();
    FOldSpacing = Spacing();
    d->SetBGChanged(true);
  }
  if ((d->BGChanged || FStdParent) && !PrepareCache()) return;
  win::BitBlt(Canvas()->Handle(), 0, 0, W, H, d->FCacheBmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
}

void TsSpeedButton::PaintNow() {
  TsCommonData* d = FCommonData;
  if (!d || LoadingState() || Destroying() || ControlState().Contains(forms::TControlStateFlag::csCreating) ||
      WindowAnimationActive || (!Visible() && !Designing()))
    return;
  forms::TWinControl* p = Parent();
  if (!p || !p->HandleAllocated() || !p->Visible()) return;
  if (!d->Skinned() || Designing()) {
    Repaint();
    return;
  }
  if (d->Updating()) return;
  if (d->BGChanged && !PrepareCache()) return;
  if (!ControlState().Contains(forms::TControlStateFlag::csPaintCopy)) PaintOverlappingSiblings(this, d->FCacheBmp);
  OnControlCanvas(this, [this](win::HDC dc) { CopyToCanvas(dc); });
}

void TsSpeedButton::ForceRepaint() {
  TsCommonData* d = FCommonData;
  if (!d || (!Visible() && !Designing()) || (d->CtrlSkinState & ACS_LOCKED) || LoadingState() || Destroying()) return;
  d->SetBGChanged(true);
  PaintNow();
}

void TsSpeedButton::StdPaint(bool PaintButton) {
  TsCommonData* d = FCommonData;
  const int W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  if (!IsEnabledInParents())
    FState = TButtonState::bsDisabled;
  else if (FState == TButtonState::bsDisabled)
    FState = Down() && GroupIndex() != 0 ? TButtonState::bsExclusive : TButtonState::bsUp;
  if (FButtonStyle == TToolButtonStyle::tbsSeparator) return;
  PrepareCacheBitmap(d);
  TBitmap* bmp = d->FCacheBmp;
  TCanvas* canvas = bmp->Canvas();
  win::HDC dc = canvas->Handle();
  canvas->Font()->Assign(Font());
  const TRect all{0, 0, W, H};
  // The background: what lies under a transparent button on its canvas, else its colour.
  if (Transparent())
    OnControlCanvas(this, [&](win::HDC own) { win::BitBlt(dc, 0, 0, W, H, own, 0, 0, win::SRCCOPY); });
  else
    FillRectWithColor(dc, all, Color());
  if (FButtonStyle == TToolButtonStyle::tbsDivider) {
    win::RECT r{W / 2 - 1, 0, W / 2 + 1, H};
    win::DrawEdge(dc, &r, win::BDR_SUNKENOUTER, win::BF_RECT);
  } else if (PaintButton) {
    const bool dropDown = FButtonStyle == TToolButtonStyle::tbsDropDown;
    const int arrowPart = dropDown ? ArrowWidth() : 0;
    win::RECT r = all;
    if (dropDown && OnClick) r.right -= arrowPart;
    const bool pressed = IsDownState(FState);
    const bool hot = MouseInControl() || FHotState;
    if (Flat()) {
      if (pressed || (hot && FState != TButtonState::bsDisabled) || Designing())
        win::DrawEdge(dc, &r, pressed ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER,
                      win::BF_RECT | (Transparent() ? 0 : win::BF_MIDDLE));
      win::InflateRect(&r, -1, -1);
    } else {
      win::DrawFrameControl(dc, &r, win::DFC_BUTTON,
                            win::DFCS_BUTTONPUSH | win::DFCS_ADJUSTRECT | (pressed ? win::DFCS_PUSHED : 0));
    }
    if (dropDown) {
      const bool menuPressed = FMenuVisible || Down() || pressed;
      win::RECT a{W - arrowPart, 0, W, H};
      if (OnClick) {
        if (menuPressed)
          Flat() ? (void)win::DrawEdge(dc, &a, win::BDR_SUNKENOUTER, win::BF_RECT)
                 : (void)win::DrawFrameControl(dc, &a, win::DFC_BUTTON, win::DFCS_BUTTONPUSH | win::DFCS_PUSHED);
        else if (!Flat())
          win::DrawFrameControl(dc, &a, win::DFC_BUTTON, win::DFCS_BUTTONPUSH);
        else if (hot)
          win::DrawEdge(dc, &a, win::BDR_RAISEDINNER, win::BF_RECT);
      }
      const int p = menuPressed ? 1 : 0;
      const int y = (r.bottom - r.top - 5) / 2 + r.top + p;
      canvas->Brush()->SetStyle(forms::TBrushStyle::bsSolid);
      canvas->Brush()->SetColor(forms::clBtnText);
      canvas->Pen()->SetColor(forms::clBtnText);
      canvas->Polygon({{W - 12 + p, y}, {W - 7 + p, y}, {W - 10 + p, y + 5}});
    }
  }
  DrawCaption();
  DrawGlyph();
  OnControlCanvas(this, [&](win::HDC own) { win::BitBlt(own, 0, 0, W, H, dc, 0, 0, win::SRCCOPY); });
}

// ---- Mouse ---------------------------------------------------------------------------------------------------------

void TsSpeedButton::DoMouseEnter() {
  if (Designing()) return;
  TsCommonData* d = FCommonData;
  if (OnMouseEnter) OnMouseEnter(this);
  TsSkinManager* m = d->SkinManager();
  if (d->FMouseAbove || FButtonStyle == TToolButtonStyle::tbsSeparator ||
      FButtonStyle == TToolButtonStyle::tbsDivider || (m && m->Options()->NoMouseHover()))
    return;
  d->FMouseAbove = true;
  if (m) m->SetActiveGraphControl(this);
  if (FMenuOwnerMode) {
    d->SetBGChanged(true);
    return;
  }
  AnimateControlState(d, tsFadeIn, GraphicBlendStep, true, false,
                      AnimEventAllowed(TacAnimatEvent::aeMouseEnter, FAnimatEvents, m));
}

void TsSpeedButton::DoMouseLeave() {
  TsCommonData* d = FCommonData;
  if (!d->FMouseAbove || Designing() || Destroying() || IsMouseOverControl(this)) return;
  if (OnMouseLeave) OnMouseLeave(this);
  d->FMouseAbove = false;
  TsSkinManager* m = d->SkinManager();
  if (m && m->ActiveGraphControl() == this) m->SetActiveGraphControl(nullptr);
  if (FState == TButtonState::bsDown) FState = TButtonState::bsUp;
  if (!Visible() || FMenuOwnerMode) {
    d->SetBGChanged(true);
    return;
  }
  if (!DroppedDown)
    AnimateControlState(d, tsFadeOut, GraphicBlendStep, false, false,
                        AnimEventAllowed(TacAnimatEvent::aeMouseLeave, FAnimatEvents, m));
}

void TsSpeedButton::PopupDropDown() {
  TsCommonData* d = FCommonData;
  FMenuVisible = DroppedDown = SkipDropDown = true;
  if (!OnClick) FState = TButtonState::bsDown;
  d->SetUpdating(d->Updating());
  d->SetBGChanged(true);
  PaintNow();
  HideGlow(d->GlowID, false);
  HookControlMenu(FDropdownMenu, d->SkinManager());
  FDropdownMenu->SetPopupComponent(this);
  TPoint at = ClientToScreen({0, Height()});
  if (BiDiMode() != forms::TBiDiMode::bdLeftToRight) at.x += Width();
  HoverControl = this;  // the open menu takes the mouse: its painter tells the button it left
  FDropdownMenu->Popup(at.x, at.y);
  if (HoverControl == this) HoverControl = nullptr;
  SetControlState(ControlState() - forms::TControlState{forms::TControlStateFlag::csLButtonDown});
  DroppedDown = FMenuVisible = false;
  if (!IsMouseOverControl(this)) Perform(forms::CM_MOUSELEAVE, 0, 0);
  StopStateAnimation(d);
  if (!OnClick) FState = TButtonState::bsUp;
  d->SetBGChanged(true);
  if (d->Skinned())
    PaintNow();
  else
    Repaint();
  RestoreButtonHints();
}

void TsSpeedButton::MouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) {
  if (Designing()) {
    forms::TSpeedButton::MouseDown(Button, Shift, X, Y);
    return;
  }
  SuppressButtonHints();
  if (Button == forms::TMouseButton::mbLeft && IsEnabledInParents() && FButtonStyle == TToolButtonStyle::tbsDropDown &&
      FDropdownMenu && (X > Width() - ArrowWidth() || !OnClick)) {
    StopStateAnimation(FCommonData);
    if (!FMenuVisible && !SkipDropDown) {
      PopupDropDown();
      // The press that closes the menu over the button must not open it again.
      if (IsMouseOverControl(this)) return;
    }
    SkipDropDown = false;
    return;
  }
  forms::TSpeedButton::MouseDown(Button, Shift, X, Y);
}

void TsSpeedButton::MouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) {
  if (Designing() || Destroying()) return;
  RestoreButtonHints();
  if (Button == forms::TMouseButton::mbLeft && IsEnabledInParents() && FButtonStyle == TToolButtonStyle::tbsDropDown)
    DroppedDown = false;
  forms::TSpeedButton::MouseUp(Button, Shift, X, Y);
}

// ---- Window procedure -----------------------------------------------------------------------------------------------

bool TsSpeedButton::HandleCommand(forms::TMessage& M) {
  TsCommonData* d = FCommonData;
  const bool own = reinterpret_cast<TsSkinManager*>(M.LParam) == d->SkinManager();
  const forms::TControlStyle opaque{forms::TControlStyleFlag::csOpaque};
  switch (AlphaCmdOf(M)) {
    case skcSkinLoaded:
      if (!own) return false;
      HandleSkinCommand(M, d);
      if (d->Skinned()) SetControlStyle(ControlStyle() + opaque);
      return true;
    case skcSkinRemoved:
      if (!own || Destroying()) return false;
      HandleSkinCommand(M, d);
      SetControlStyle(ControlStyle() - opaque);
      if (Visible() || Designing()) Repaint();
      return false;
    case skcSkinApplied:
      if (!own) return false;
      HandleSkinCommand(M, d);
      if (Visible()) Repaint();
      return true;
    case skcParentUpdated:
      if (!CheckUpdating(d, true) && d->Skinned()) PaintNow();
      return true;
    case skcIsSkinned: M.Result = 1; return true;
    case skcGetDefaultSection:
      if (TsSkinManager* m = d->SkinManager())
        M.Result =
            1 + m->SkinCommonInfo
                    .Sections[static_cast<size_t>(Flat() ? TacSection::ssToolButton : TacSection::ssSpeedButton)];
      return true;
    case skcInvalidate:
      d->SetUpdating(false);
      PaintNow();
      return true;
    case skcMouseLeave:
      DoMouseLeave();
      if (Parent()) Parent()->Perform(forms::CM_MOUSELEAVE, 0, 0);
      return true;
    case skcIsUpdating:
      if (!d->Skinned()) return false;
      M.Result = d->FUpdating ? 1 : 0;
      return true;
    case skcSectionChanged:
      if (!d->Skinned()) return false;
      PaintNow();
      return true;
    case skcPrepareCache:
      if (!d->Skinned()) return false;
      PrepareCache();
      return true;
    default: return false;
  }
}

void TsSpeedButton::WndProc(forms::TMessage& M) {
  if (FCore.Start(M, [this](forms::TMessage& m) { return HandleCommand(m); })) {
    if (M.Msg == win::WM_LBUTTONUP && !FCommonData) M.Result = -1;  // a release the button does not answer
    return;
  }
  TsCommonData* d = FCommonData;
  if (!ControlIsReady(this) || !d->Skinned()) {
    if ((M.Msg == forms::CM_MOUSEENTER || M.Msg == forms::CM_MOUSELEAVE) && IsEnabledInParents() && !Designing() &&
        !Destroying()) {
      const bool enter = M.Msg == forms::CM_MOUSEENTER;
      d->FMouseAbove = enter;
      if (enter && OnMouseEnter) OnMouseEnter(this);
      if (!enter) {
        if (OnMouseLeave) OnMouseLeave(this);
        if (FState == TButtonState::bsDown) FState = TButtonState::bsUp;
      }
      if (!Flat()) {
        FHotState = enter;
        if (Parent() && Parent()->HandleAllocated() && Visible()) OnControlCanvas(this, [this](win::HDC) { Paint(); });
        return;
      }
    }
    if (M.Msg == SM_ALPHACMD && HandleSkinCommand(M, d)) return;
    forms::TSpeedButton::WndProc(M);
    return;
  }
  const bool shown = Visible() || Designing();
  switch (M.Msg) {
    case win::WM_SIZE:
    case win::WM_WINDOWPOSCHANGED:
    case forms::CM_PARENTCOLORCHANGED:
      if (shown) d->SetBGChanged(true);
      break;
    case win::WM_ERASEBKGND:
    case win::WM_NCPAINT: return;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
      if (FMenuOwnerMode && !Designing()) return;
      break;
    case win::WM_LBUTTONUP:
      if (FMenuOwnerMode) return;
      if (StateAnimationActive(d) && d->AnimTimer && d->AnimTimer->BmpOut && d->AnimTimer->BmpOut->Width() == Width()) {
        PrepareCache();
        PaintNow();
      }
      break;
    case win::WM_MOUSELEAVE:
    case forms::CM_MOUSELEAVE:
      if (IsEnabledInParents() && !WindowAnimationActive) {
        DoMouseLeave();
        forms::TSpeedButton::WndProc(M);
        return;
      }
      break;
    case forms::CM_TEXTCHANGED:
      if (FShowCaption) {
        d->SetBGChanged(true);
        StopStateAnimation(d);
        PaintNow();
      }
      return;
    case forms::CM_MOUSEENTER:
      if (IsEnabledInParents() && !MouseInControl() && !Designing()) {
        DoMouseEnter();
        forms::TSpeedButton::WndProc(M);
        return;
      }
      break;
    case SM_ALPHACMD:
      if (HandleSkinCommand(M, d)) return;
      break;
    default: break;
  }
  CommonPath(M);
}

void TsSpeedButton::CommonPath(forms::TMessage& M) {
  if (!FCore.CommonPath(M)) {
    if (M.Msg == win::WM_LBUTTONUP && Destroying()) M.Result = -1;  // as for a hidden button below
    return;
  }
  TsCommonData* d = FCommonData;
  TsSkinManager* m = d->SkinManager();
  switch (M.Msg) {
    case win::WM_MOUSEMOVE:
      // Another graphic control took the hover meanwhile: this one is entered again.
      if (d->FMouseAbove && m && m->ActiveGraphControl() != this) {
        d->FMouseAbove = false;
        DoMouseEnter();
        Perform(forms::CM_MOUSEENTER, 0, 0);
      }
      break;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
      if (Designing()) break;
      d->SetUpdating(d->Updating());
      d->SetBGChanged(false);
      AnimateControlState(d, tsBlend, GraphicBlendStep, false, true,
                          AnimEventAllowed(TacAnimatEvent::aeMouseDown, FAnimatEvents, m));
      break;
    case win::WM_LBUTTONUP:
      if (!Visible() || Designing()) {
        M.Result = -1;
        break;
      }
      AnimateControlState(d, d->FMouseAbove ? tsFadeIn : tsFadeOut, GraphicBlendStep, true, true,
                          AnimEventAllowed(TacAnimatEvent::aeMouseUp, FAnimatEvents, m));
      break;
    case forms::CM_VISIBLECHANGED:
      d->FMouseAbove = false;
      d->SetBGChanged(true);
      break;
    case forms::CM_ENABLEDCHANGED:
      if (!Visible() && !Designing()) break;
      if (!IsEnabledInParents()) StopStateAnimation(d);
      d->SetBGChanged(true);
      if (!LoadingState()) PaintNow();
      break;
    case forms::CM_PARENTFONTCHANGED:
      if (d->CustomFont() || !ParentFont()) break;
      [[fallthrough]];
    case forms::CM_BUTTONPRESSED:
      StopStateAnimation(d);
      d->SetBGChanged(true);
      PaintNow();
      break;
    case forms::CM_FONTCHANGED:
      if (!d->CustomFont()) break;
      StopStateAnimation(d);
      d->SetBGChanged(true);
      PaintNow();
      break;
    default: break;
  }
}

}  // namespace skin
