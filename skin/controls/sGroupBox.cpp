#include "skin/controls/sGroupBox.h"

#include <algorithm>
#include <cmath>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/win/flagsets.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;

namespace {
// The bevel width of the class library's controls: a caption narrower than two of them is widened by one each side.
constexpr int kBevelWidth = 1;
// The gap between caption parts, and the buttons' distance from the frame, without a skin's own Spacing.
constexpr int kStdSpacing = 4;

bool RightToLeft(const forms::TControl* c) { return c->BiDiMode() != forms::TBiDiMode::bdLeftToRight; }

void SetEnabledProc(forms::TControl* Child, std::intptr_t Value) { Child->SetEnabled(Value != 0); }
}  // namespace

// ---- TsMargin ---------------------------------------------------------------------------------------------------------

void TsMargin::SetByIndex(int Index, TacIntProperty Value) {
  TacIntProperty* field = Index == 0 ? &FLeft : Index == 1 ? &FTop : Index == 2 ? &FRight : &FBottom;
  if (*field == Value) return;
  *field = Value;
  if (FControl && !(FControl->ComponentState() & rtl::csLoading)) {
    FControl->ContentChanged();
    FControl->SkinData()->Invalidate(false);
  }
}

// ---- TsGroupBox -------------------------------------------------------------------------------------------------------

TsGroupBox::TsGroupBox(rtl::TComponent* AOwner)
    : forms::TGroupBox(AOwner),
      FCaptionMargin(new TsMargin(this)),
      FCommonData(new TsCommonData(this, true)),
      FImageChangeLink(new forms::TChangeLink) {
  FCommonData->COC = COC_TsGroupBox;
  FImageChangeLink->OnChange = [this](rtl::TObject*) { FCommonData->Invalidate(false); };
}

TsGroupBox::~TsGroupBox() {
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  delete FCommonData;
  FCommonData = nullptr;
  delete FImageChangeLink;
  delete FCaptionMargin;
}

void TsGroupBox::AfterConstruction() {
  forms::TGroupBox::AfterConstruction();
  FCommonData->Loaded(true);
}

void TsGroupBox::Loaded() {
  forms::TGroupBox::Loaded();
  FCommonData->Loaded(true);
}

void TsGroupBox::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  forms::TGroupBox::Notification(AComponent, Operation);
  forms::UnlinkRemovedImageList(FImages, AComponent, Operation, FImageChangeLink);
}

void TsGroupBox::AdjustClientRect(TRect& Rect) {
  if (Destroying()) return;
  forms::TGroupBox::AdjustClientRect(Rect);
  Rect.top += FCaptionYOffset;
}

void TsGroupBox::Paint() { PaintToDC(Canvas()->Handle()); }

void TsGroupBox::SetCaptionLayout(TsGroupCaptionLayout Value) {
  if (FCaptionLayout == Value) return;
  FCaptionLayout = Value;
  ContentChanged();
  if (!Caption().empty()) FCommonData->Invalidate(false);
}

void TsGroupBox::SetCaptionSkin(const String& Value) {
  if (FCaptionSkin == Value) return;
  FCaptionSkin = Value;
  ContentChanged();
  FCommonData->Invalidate(false);
}

void TsGroupBox::ChangeScale(int M, int D) {
  if (M != D && D > 0 && FCommonData->SkinManager())
    FCaptionWidth = static_cast<TacIntProperty>(forms::MulDiv(FCaptionWidth, M, D));
  forms::TGroupBox::ChangeScale(M, D);
}

void TsGroupBox::SetCaptionWidth(TacIntProperty Value) {
  if (FCaptionWidth == Value) return;
  FCaptionWidth = Value;
  ContentChanged();
  FCommonData->Invalidate(false);
}

void TsGroupBox::SetImages(forms::TCustomImageList* Value) {
  if (!forms::LinkImageList(FImages, Value, FImageChangeLink, this)) return;
  ContentChanged();
  FCommonData->Invalidate(false);
}

void TsGroupBox::SetInteger(int Index, int Value) {
  int* field = Index == 0 ? &FCaptionYOffset : Index == 1 ? &FImageIndex : nullptr;
  if (!field || *field == Value) return;
  *field = Value;
  ContentChanged();
  FCommonData->Invalidate(false);
  if (Index == 0) Realign();
}

void TsGroupBox::SetBoolean(int Index, bool Value) {
  if (Index == 0) {
    if (FCheckBoxVisible == Value) return;
    FCheckBoxVisible = Value;
    ContentChanged();
    FCommonData->Invalidate(false);
    return;
  }
  if (FChecked == Value) return;
  FChecked = Value;
  if (Loading()) return;
  if (!CheckPressed) {
    FCommonData->Invalidate(false);
    if (!FCommonData->Skinned()) Invalidate();
  }
  DoCheckBoxChanged();
}

void TsGroupBox::DoCheckBoxChanged() {
  if (OnCheckBoxChanged) {
    FCommonData->BeginUpdate();
    UpdateAccessibilities();
    OnCheckBoxChanged(this);
    FCommonData->EndUpdate(true);
  } else {
    UpdateAccessibilities();
  }
}

void TsGroupBox::UpdateAccessibilities() {
  switch (FAutoChildrenStates) {
    case TacChangeState::csAsChecked: ForAllChildControls(this, FChecked ? 1 : 0, SetEnabledProc); break;
    case TacChangeState::csAsNotChecked: ForAllChildControls(this, FChecked ? 0 : 1, SetEnabledProc); break;
    case TacChangeState::csNone: break;
  }
}

// ---- Caption layout ------------------------------------------------------------------------------------------------------

int TsGroupBox::TextHeight() {
  TCanvas* c = FCommonData->FCacheBmp->Canvas();
  c->Font()->Assign(Font());
  return std::max(4, CanvasTextHeight(c, u"W")) + 2;
}

bool TsGroupBox::HasImage() { return FImages && FImageIndex >= 0 && FImageIndex < GetImageCount(FImages); }

forms::TSize TsGroupBox::CheckSize() {
  TsCommonData* d = FCommonData;
  if (d->Skinned() && d->CommonSkinData()) {
    const TsMaskData* image = checkface::SkinImage(d, d->CommonSkinData()->CheckBox[FChecked ? 1 : 0]);
    return image ? forms::TSize{image->Width, image->Height} : forms::TSize{0, 0};
  }
  const int ppi = GetSkinDataPPI(d);
  return {ppi * 13 / 96, ppi * 13 / 96};  // visual styles are off: the classic box
}

int TsGroupBox::Spacing() {
  TsCommonData* d = FCommonData;
  return d->Skinned() && d->CommonSkinData() ? d->CommonSkinData()->Spacing : kStdSpacing;
}

void TsGroupBox::CalcCaptionLayout() {
  PrepareCacheBitmap(FCommonData);
  const int ppi = GetSkinDataPPI(FCommonData);
  const bool image = HasImage();
  const int iw = image ? GetImageWidth(FImages, FImageIndex, ppi) : 0;
  const int ih = image ? GetImageHeight(FImages, FImageIndex, ppi) : 0;
  const forms::TSize check = FCheckBoxVisible ? CheckSize() : forms::TSize{0, 0};
  const int s = Spacing();
  const int th = TextHeight();
  const int tw = CanvasTextWidth(FCommonData->FCacheBmp->Canvas(), Caption());
  const TsMargin& m = *FCaptionMargin;
  const int W = Width();
  CaptionHeight = th + FCaptionYOffset + 2;
  if (image) CaptionHeight = std::max(CaptionHeight, ih);
  CaptionRect.top = m.Top() + std::min(0, FCaptionYOffset);
  CaptionRect.bottom = m.Top() + CaptionHeight;
  int cw = FCaptionWidth != 0 ? FCaptionWidth : image ? tw + iw + s : tw;
  if (FCheckBoxVisible) {
    cw += check.cx + s;
    CaptionHeight = std::max(CaptionHeight, check.cy);
  }
  // The caption's side follows a right-to-left alignment; its parts are laid out from the right for any
  // right-to-left mode.
  const bool rtl = RightToLeft(this);
  if (FCaptionLayout == TsGroupCaptionLayout::clTopCenter)
    CaptionRect.left = (W - cw) / 2;
  else if ((FCaptionLayout == TsGroupCaptionLayout::clTopLeft) != UseRightToLeftAlignment())
    CaptionRect.left = m.Left() + 6;
  else
    CaptionRect.left = W - cw - m.Right() - 6;
  CaptionRect.left = std::max(0, CaptionRect.left);
  CaptionRect.right = std::min(CaptionRect.left + cw, W - 1);
  if (cw < 2 * kBevelWidth) {
    CaptionRect.left -= kBevelWidth;
    CaptionRect.right += kBevelWidth;
  }
  if (!rtl) {
    if (FCheckBoxVisible) {
      CheckBoxRect.left = CaptionRect.left;
      CheckBoxRect.right = CheckBoxRect.left + check.cx;
      if (image) {
        GlyphRect.left = CheckBoxRect.right + s;
        GlyphRect.right = GlyphRect.left + iw;
      } else {
        GlyphRect.left = GlyphRect.right = CheckBoxRect.right;
      }
      TextRect.left = GlyphRect.right + s;
    } else {
      CheckBoxRect = {CaptionRect.left, 0, CaptionRect.left, 0};
      GlyphRect.left = CaptionRect.left;
      if (image) {
        GlyphRect.right = GlyphRect.left + iw;
        TextRect.left = GlyphRect.right + s;
      } else {
        GlyphRect.right = GlyphRect.left;
        TextRect.left = GlyphRect.left;
      }
    }
    TextRect.right = TextRect.left + tw;
  } else {
    if (FCheckBoxVisible) {
      CheckBoxRect.right = CaptionRect.right;
      CheckBoxRect.left = CheckBoxRect.right - check.cx;
      if (image) {
        GlyphRect.right = CheckBoxRect.left - s;
        GlyphRect.left = GlyphRect.right - iw;
      } else {
        GlyphRect.left = GlyphRect.right = CheckBoxRect.left;
      }
      TextRect.right = GlyphRect.left - s;
    } else {
      CheckBoxRect = {CaptionRect.right, 0, CaptionRect.right, 0};
      GlyphRect.right = CaptionRect.right;
      GlyphRect.left = image ? GlyphRect.right - iw : CaptionRect.right;
      TextRect.right = GlyphRect.left;
    }
    TextRect.left = TextRect.right - tw;
  }
  if (FCheckBoxVisible) {
    CheckBoxRect.top = CaptionRect.top + (CaptionHeight - check.cy) / 2;
    CheckBoxRect.bottom = CheckBoxRect.top + check.cy;
  }
  if (image) {
    GlyphRect.top = CaptionRect.top + (CaptionHeight - ih) / 2;
    GlyphRect.bottom = GlyphRect.top + ih;
  } else if (!FCheckBoxVisible) {
    win::OffsetRect(&TextRect, (cw - tw) / 2, 0);  // centred in a fixed caption width
  }
  TextRect.top = CaptionRect.top + (CaptionHeight - th) / 2;
  TextRect.bottom = TextRect.top + th;
  TopRect = {0, 0, W, std::max(0, CaptionHeight / 2 + m.Top())};
}

// ---- Skinned painting --------------------------------------------------------------------------------------------------

int TsGroupBox::PaintCaptionSection(const TCacheInfo& Background) {
  TsCommonData* d = FCommonData;
  TsSkinManager* m = d->SkinManager();
  TacSkinData* sd = d->CommonSkinData();
  if (!m || !sd || (Caption().empty() && !HasImage() && !FCheckBoxVisible)) return -1;
  const bool own = !FCaptionSkin.empty();
  const int index = own ? m->GetSkinIndex(FCaptionSkin, sd)
                        : m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssTransparent)];
  if (!IsValidSection(sd, index)) return -1;
  const TsMargin& mg = *FCaptionMargin;
  TRect area{CaptionRect.left - mg.Left(), CaptionRect.top - mg.Top(), CaptionRect.right + mg.Right(),
             CaptionRect.bottom + mg.Bottom() + 1};
  area.left = std::max(0, area.left);
  area.top = std::max(0, area.top);
  area.right = std::min(Width(), area.right);
  area.bottom = std::min(Height(), area.bottom);
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  if (aw <= 0 || ah <= 0) return -1;
  const int state = Focused() || CheckHot ? 1 : 0;
  TBitmap* bmp = NewBitmap32(aw, ah);
  if (own)
    PaintSection(index, BitmapToCacheInfo(d->FCacheBmp, 0, 0), -1, -1, sd, bmp, {area.left, area.top}, {0, 0, aw, ah},
                 state);
  else
    PaintSection(index, Background, -1, -1, sd, bmp, {Left() + area.left, Top() + area.top}, {0, 0, aw, ah}, state);
  win::BitBlt(d->FCacheBmp->Canvas()->Handle(), area.left, area.top, aw, ah, bmp->Canvas()->Handle(), 0, 0,
              win::SRCCOPY);
  bmp->Free();
  if (SectionIsTransparent(m, index, state, this)) return GetBGSectionIndex(this, index, m, state);
  return index;
}

void TsGroupBox::DrawCaption(const TRect& R, const TCacheInfo& Background, int State) {
  TsCommonData* d = FCommonData;
  TBitmap* cache = d->FCacheBmp;
  TCanvas* canvas = cache->Canvas();
  canvas->Font()->Assign(Font());
  TextIndex = PaintCaptionSection(Background);
  TacSkinData* sd = d->CommonSkinData();
  if (FCheckBoxVisible && sd)
    checkface::PaintSkinCheck(cache, d, sd->CheckBox[FChecked ? 1 : 0], {CheckBoxRect.left, CheckBoxRect.top}, State);
  TColor tone = forms::clNone;  // the colour a discoloured image takes
  if (TextIndex >= 0 && sd && IsValidSection(sd, TextIndex)) {
    canvas->Font()->SetColor(sd->gd[static_cast<size_t>(TextIndex)].Props[0].FontColor.Color);
    tone = sd->gd[static_cast<size_t>(TextIndex)].Props[0].Color;
  }
  if (HasImage()) {
    TsSkinManager* m = d->SkinManager();
    if (dynamic_cast<TacImageList*>(FImages) && m && m->Effects()->DiscoloredGlyphs()) {
      forms::TSize size{};
      PaintImageItem(FImages, cache, GlyphRect.left, GlyphRect.top, FImageIndex, 0, tone, 0, 1, false,
                     GetSkinDataPPI(d), size);
    } else {
      SetImagePPI(FImages, GetSkinDataPPI(d));
      FImages->Draw(canvas, GlyphRect.left, GlyphRect.top, FImageIndex, true);
      SetImagePPI(FImages, 0);
    }
  }
  const String text = Caption();
  if (!text.empty()) {
    win::UINT flags = FCaptionWidth == 0 || FCaptionLayout == TsGroupCaptionLayout::clTopCenter ? win::DT_CENTER
                                                                                                : win::DT_END_ELLIPSIS;
    flags |= win::DT_VCENTER | win::DT_SINGLELINE;
    if (UseRightToLeftReading()) flags |= win::DT_RTLREADING;
    TRect tr = TextRect;
    if (d->CustomFont()) {
      canvas->Brush()->SetStyle(forms::TBrushStyle::bsClear);
      CanvasDrawText(canvas, text, flags, tr);
    } else {
      DrawSectionText(canvas, text, true, d->SkinManager(), CheckHot ? 1 : 0, TextIndex, flags, tr);
    }
  }
  if (!IsEnabledInParents()) {
    if (Background.Ready && Background.Bmp) {
      TRect src = R;
      win::OffsetRect(&src, Background.X + Left(), Background.Y + Top());
      BlendBitmapRectKeyed(cache, R.left, R.top, 0xFF00FF, DisabledBlendValue, src, Background.Bmp);
    } else {
      TintRectRounded(cache, R, DisabledBlendValue * 100 / 255, 0, 0, Background.FillColor);
    }
  }
}

bool TsGroupBox::PrepareCache() {
  TsCommonData* d = FCommonData;
  TacBackgroundQuery q;
  q.X = Left();
  q.Y = Top();
  q.R = {0, 0, Width(), Height()};
  if (Parent()) QueryControlBackground(q, Parent(), false);
  if (q.AnswerType == 3) {
    d->SetUpdating(true);
    return false;
  }
  CalcCaptionLayout();
  const TCacheInfo ci = BackgroundQueryToCacheInfo(q);
  TBitmap* cache = d->FCacheBmp;
  if (ci.Ready && ci.Bmp)
    win::BitBlt(cache->Canvas()->Handle(), 0, 0, Width(), TopRect.bottom, ci.Bmp->Canvas()->Handle(), ci.X + Left(),
                ci.Y + Top(), win::SRCCOPY);
  else if (Parent())
    FillRectWithColor(cache->Canvas()->Handle(), TopRect, q.AnswerType ? q.Color : ci.FillColor);
  if (TopRect.bottom < Height())
    PaintControlSkin(d, ci, true, cache, {Left(), Top() + TopRect.bottom}, {0, TopRect.bottom, Width(), Height()}, 0);
  DrawCaption(CaptionRect, ci, 0);
  d->PaintOuterEffects(this, {0, 0});
  d->SetBGChanged(false);
  return true;
}

bool TsGroupBox::FreeChildOverBox() {
  const TRect box{0, 0, Width(), Height()};
  for (int i = 0; i < ControlCount(); ++i) {
    forms::TControl* c = Controls(i);
    if (c->Align() == forms::TAlign::alNone && (c->Visible() || Designing()) && IsRectVisible(box, c->BoundsRect()))
      return true;
  }
  return false;
}

void TsGroupBox::PaintSkinned(win::HDC DC) {
  TsCommonData* d = FCommonData;
  if (Destroying() || (!Visible() && !Designing())) return;
  if (WindowAnimationActive && DC != d->PrintDC) return;
  if (CheckUpdating(d, false)) return;
  win::RECT clip{};
  const int region = win::GetClipBox(DC, &clip);
  if (region == win::RGN_ERROR) return;
  if (region == win::NULLREGION && FreeChildOverBox()) {
    // Nothing of the box shows through here while a freely placed child lies over it: the picture waits for the
    // redraw the children's next update call brings.
    d->SetUpdating(true);
    return;
  }
  const bool stale = d->HalfVisible || d->BGChanged || !d->FCacheBmp || d->FCacheBmp->Width() != Width() ||
                     d->FCacheBmp->Height() != Height();
  d->HalfVisible = d->RepaintIfMoved() && !ControlState().Contains(forms::TControlStateFlag::csPaintCopy) &&
                   (clip.right - clip.left != Width() || clip.bottom - clip.top != Height());
  if (stale && !PrepareCache()) return;
  const TRect all{0, 0, Width(), Height()};
  CopyCacheExcludingChildren(this, d, all, all, DC, false);
  PaintGraphicChildren(DC, this, false, {0, 0});
  RefreshChildControls(this);
}

void TsGroupBox::PaintStandard(win::HDC DC) {
  TCanvas canvas;
  canvas.SetHandle(DC);
  canvas.Font()->Assign(Font());
  CalcCaptionLayout();
  const TsMargin& m = *FCaptionMargin;
  // The classic frame: a light line inside a shadow line. Deliberate: the class library's controls have no flat look to
  // switch to, so a flat box's single window-frame line is never asked for.
  TRect r{0, m.Top() + CaptionHeight / 2 - 1, Width(), Height()};
  r.left += 1;
  r.top += 1;
  win::FrameRect(DC, &r, win::GetSysColorBrush(win::COLOR_BTNHIGHLIGHT));
  win::OffsetRect(&r, -1, -1);
  win::FrameRect(DC, &r, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
  TRect band{CaptionRect.left - m.Left(), CaptionRect.top - m.Top(), CaptionRect.right + m.Right(),
             CaptionRect.bottom + m.Bottom()};
  FillRectWithColor(DC, band, Parent() ? Parent()->Color() : Color());
  const String text = Caption();
  if (!text.empty()) {
    canvas.Brush()->SetColor(Color());
    win::UINT flags = win::DT_SINGLELINE;
    if (BiDiMode() == forms::TBiDiMode::bdRightToLeft) flags |= win::DT_RTLREADING | win::DT_RIGHT;
    // Etched while the box or a parent is disabled, as the platform's own group box draws it: the controls in it
    // take no input then, and they show it (see IsEnabledInParents); a plain caption would say otherwise.
    DrawStdControlText(&canvas, text, IsEnabledInParents(), flags, TextRect);
  }
  if (FCheckBoxVisible) {
    TRect c = CheckBoxRect;
    win::DrawFrameControl(DC, &c, win::DFC_BUTTON, FChecked ? 0x400 : 0x2000);
  }
  if (HasImage()) FImages->Draw(&canvas, GlyphRect.left, GlyphRect.top, FImageIndex, true);
  canvas.SetHandle(nullptr);
}

void TsGroupBox::PaintToDC(win::HDC DC) {
  if (FCommonData->Skinned(true))
    PaintSkinned(DC);
  else
    PaintStandard(DC);
}

// ---- Caption check box ---------------------------------------------------------------------------------------------------

void TsGroupBox::AnimateCheck(int State, bool Animate) {
  if (!HandleAllocated()) return;
  TsCommonData* d = FCommonData;
  if (!d->Skinned(true)) {
    win::InvalidateRect(Handle(), &CaptionRect, false);
    return;
  }
  if (!d->FCacheBmp || d->BGChanged) {
    Repaint();
    return;
  }
  TRect r = CaptionRect;
  r.bottom += 1;
  TsSkinManager* m = d->SkinManager();
  TCacheInfo ci;
  if (Animate && State != 2 && m && m->Effects()->AllowAnimation()) {
    PrepareAnimTimer(d->AnimTimer, this, State);
    TacThreadedTimer* t = d->AnimTimer;
    if (t->Enabled() && t->State == State) return;
    // The caption as shown now is the first frame; the new state is drawn into the cache and faded in.
    win::UnionRect(&t->AnimRect, &CaptionRect, &CheckBoxRect);
    TacThreadedTimer::CopyFrom(t->BmpFrom, d->FCacheBmp, t->AnimRect);
    QueryParentBackground(d, ci);
    DrawCaption(CaptionRect, ci, State);
    t->InitData(d, 0, CheckAnimStep, State, false);  // the data: the timer clears its link when freed first
    return;
  }
  if (d->AnimTimer) StopStateAnimation(d);
  QueryParentBackground(d, ci);
  DrawCaption(CaptionRect, ci, State);
  win::HDC dc = win::GetDC(Handle());
  win::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, d->FCacheBmp->Canvas()->Handle(), r.left, r.top,
              win::SRCCOPY);
  win::ReleaseDC(Handle(), dc);
}

bool TsGroupBox::CheckAnimStep(rtl::TObject* Data, int Iteration) {
  auto* data = dynamic_cast<TsCommonData*>(Data);
  auto* g = data ? dynamic_cast<TsGroupBox*>(data->FOwnerControl) : nullptr;
  if (!g || g->Destroying() || !g->HandleAllocated()) return false;
  TsCommonData* d = g->FCommonData;
  TacThreadedTimer* t = d->AnimTimer;
  if (!t || !t->BmpFrom || !d->FCacheBmp) return false;
  const TRect& r = t->AnimRect;
  TBitmap* frame = nullptr;
  TacThreadedTimer::CopyFrom(frame, t->BmpFrom, {0, 0, t->BmpFrom->Width(), t->BmpFrom->Height()});
  if (t->State == 1)
    t->Glow += t->GlowStep;
  else if (t->State == 0 || t->State == 2)
    t->Glow -= t->GlowStep;
  else
    t->Glow = 255 - static_cast<double>(Iteration) / std::max(1, t->Iterations) * 255;
  const int a = std::clamp(static_cast<int>(std::lround(t->Glow)), 0, 255);
  BlendBitmapRect(frame, d->FCacheBmp, static_cast<std::uint8_t>(t->State == 1 ? 255 - a : a), {0, 0}, r);
  win::HDC dc = win::GetDC(g->Handle());
  win::BitBlt(dc, r.left, r.top, frame->Width(), frame->Height(), frame->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  win::ReleaseDC(g->Handle(), dc);
  delete frame;
  if (Iteration < t->Iterations) return true;
  // A fade-out runs on until nothing of the hot look is left.
  if (t->State == 0 && a != 0) {
    t->Iteration = Iteration - 1;
    return true;
  }
  return false;
}

bool TsGroupBox::CaptionInput(TMessage& M) {
  if (!FCheckBoxVisible || Designing()) return false;
  auto inside = [&] {
    const TPoint p{win::GET_X_LPARAM(M.LParam), win::GET_Y_LPARAM(M.LParam)};
    auto in = [&](const TRect& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
    return in(CheckBoxRect) || in(CaptionRect);
  };
  switch (M.Msg) {
    case win::WM_MOUSEMOVE:
      if (inside() != CheckHot) {
        CheckHot = !CheckHot;
        AnimateCheck(CheckHot ? 1 : 0, true);
      }
      break;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
      if (inside()) {
        CheckPressed = true;
        AnimateCheck(2, false);
      }
      break;
    case win::WM_LBUTTONUP:
      if (CheckPressed) {
        if (inside()) SetBoolean(1, !FChecked);
        CheckPressed = false;
        AnimateCheck(1, false);
      }
      break;
    case win::WM_MOUSELEAVE:
    case forms::CM_MOUSELEAVE:
      if (CheckHot) {
        CheckHot = false;
        AnimateCheck(0, true);
      }
      break;
    case SM_ALPHACMD:
      if (AlphaCmdOf(M) == skcMouseLeave && CheckHot) {
        CheckHot = false;
        AnimateCheck(0, false);
      }
      break;
    default: break;
  }
  return false;
}

// ---- Window procedure ----------------------------------------------------------------------------------------------------

bool TsGroupBox::HandleOwnCommand(TMessage& M) {
  TsCommonData* d = FCommonData;
  TsSkinManager* m = d->SkinManager();
  const bool ownManager = reinterpret_cast<TsSkinManager*>(M.LParam) == m;
  switch (AlphaCmdOf(M)) {
    case skcSkinLoaded:
      if (ownManager) HandleSkinCommand(M, d);
      BroadcastToChildControls(this, M);
      return true;
    case skcSkinRemoved:
    case skcSkinApplied:
      if (ownManager) {
        HandleSkinCommand(M, d);
        BroadcastToChildControls(this, M);
        Repaint();
      } else {
        BroadcastToChildControls(this, M);
      }
      return true;
    case skcIsSkinned: M.Result = 1; return true;
    case skcGetDefaultSection:
      if (!m) return false;
      M.Result = 1 + m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssGroupBox)];
      return true;
    case skcPrepareCache:
      if (d->Skinned() && !d->Updating() && !PrepareCache()) d->SetUpdating(true);
      return true;
    case skcGetBackground:
      if (FCaptionSkin.empty() || !M.LParam || !d->FCacheBmp) return false;
      {
        auto& q = *reinterpret_cast<TacBackgroundQuery*>(M.LParam);
        q.Bmp = d->FCacheBmp;
        q.X = 0;
        q.Y = 0;
        q.AnswerType = 2;
        M.Result = 1;
      }
      return true;
    case skcSetPPI:
      // The caption width was scaled with the box (ChangeScale): the box is at its new density when this comes.
      if (!m) return false;
      HandleSkinCommand(M, d);
      return true;
    case skcGetBounds:
      if (M.LParam) {
        CalcCaptionLayout();
        TRect r{0, FCaptionYOffset < 0 ? 0 : FCaptionMargin->Top() + CaptionHeight / 2, Width(), Height()};
        win::OffsetRect(&r, Left(), Top());
        *reinterpret_cast<TRect*>(M.LParam) = r;
        M.Result = 1;
      }
      return true;
    default: return false;
  }
}

void TsGroupBox::CommonPath(TMessage& M) {
  if (HandleCommonMessage(M, FCommonData)) return;
  forms::TGroupBox::WndProc(M);
  if (M.Msg == win::WM_SIZE && Designing() && HandleAllocated()) win::SendMessageW(Handle(), win::WM_PAINT, 0, 0);
}

void TsGroupBox::WndProc(TMessage& M) {
  TsCommonData* d = FCommonData;
  if (!d || Destroying()) {
    forms::TGroupBox::WndProc(M);
    return;
  }
  CaptionInput(M);
  if (M.Msg == SM_ALPHACMD && HandleOwnCommand(M)) return;
  switch (M.Msg) {
    case forms::CM_FONTCHANGED:
      forms::TGroupBox::WndProc(M);
      if (d->FCacheBmp) d->FCacheBmp->Canvas()->Font()->Assign(Font());
      if (!Caption().empty()) d->Invalidate(false);
      return;
    case forms::CM_ENABLEDCHANGED:
      forms::TGroupBox::WndProc(M);
      d->Invalidate(false);
      return;
    default: break;
  }
  if (!ControlIsReady(this) || !d->Skinned(true)) {
    forms::TGroupBox::WndProc(M);
    return;
  }
  switch (M.Msg) {
    case win::WM_MOVE: d->SetBGChanged(d->BGChanged || d->RepaintIfMoved()); break;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS: forms::TGroupBox::WndProc(M); return;
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps{};
      win::BeginPaint(Handle(), &ps);
      const bool own = M.WParam == 0;
      win::HDC dc = own ? win::GetDC(Handle()) : reinterpret_cast<win::HDC>(M.WParam);
      PaintToDC(dc);
      if (own) win::ReleaseDC(Handle(), dc);
      win::EndPaint(Handle(), &ps);
      return;
    }
    case win::WM_ERASEBKGND:
      if (ControlState().Contains(forms::TControlStateFlag::csPaintCopy) ||
          M.WParam == static_cast<win::WPARAM>(M.LParam)) {
        if (M.WParam && d->FCacheBmp && !d->BGChanged)
          win::BitBlt(reinterpret_cast<win::HDC>(M.WParam), 0, 0, Width(), Height(), d->FCacheBmp->Canvas()->Handle(),
                      0, 0, win::SRCCOPY);
      }
      M.Result = 1;
      if (Designing()) forms::TGroupBox::WndProc(M);
      return;
    case win::WM_WINDOWPOSCHANGED: d->SetBGChanged(true); break;
    case win::WM_PRINT:
      d->SetUpdating(false);
      PaintToDC(reinterpret_cast<win::HDC>(M.WParam));
      return;
    case SM_ALPHACMD:
      switch (AlphaCmdOf(M)) {
        case skcParentUpdated:
          if (d->FUpdating && Showing() && !CheckUpdating(d, true)) {
            win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNoChildren);
            RefreshChildControls(this);
          }
          return;
        case skcPrepareCache:
          if (!PrepareCache()) d->SetUpdating(true);
          return;
        default: HandleSkinCommand(M, d); return;
      }
    case forms::CM_VISIBLECHANGED:
      d->SetUpdating(false);
      d->SetBGChanged(true);
      break;
    case forms::CM_TEXTCHANGED: d->Invalidate(false); return;
    default: break;
  }
  CommonPath(M);
}

// ---- TsGroupButton ------------------------------------------------------------------------------------------------------

TsGroupButton::TsGroupButton(TsRadioGroup* RadioGroup) : TsRadioButton(RadioGroup), FGroup(RadioGroup) {
  SkinData()->SetSkinManager(RadioGroup->SkinData()->SkinManager());
  SetAutoSize(false);
  SetShowFocus(true);
  RadioGroup->FButtons.push_back(this);
  SetVisible(false);
  SetEnabled(RadioGroup->Enabled());
  SetParentShowHint(false);
  OnClick = [RadioGroup](rtl::TObject* Sender) { RadioGroup->ButtonClick(Sender); };
  SetTabStop(false);
  SkinData()->SetCustomFont(RadioGroup->SkinData()->CustomFont());
  SetAnimatEvents(RadioGroup->AnimatEvents());
  SetParent(RadioGroup);
  SetControlStyle(ControlStyle() + forms::TControlStyle{forms::TControlStyleFlag::csOpaque});
}

TsGroupButton::~TsGroupButton() {
  auto& list = FGroup->FButtons;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int TsGroupButton::Position() const {
  const auto& list = FGroup->FButtons;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

bool TsGroupButton::CanModify() {
  if (FInClick) return true;  // asked already for this click
  FInModifying = true;
  const bool allowed = FGroup->CanChange(Position());
  FInModifying = false;
  return allowed;
}

void TsGroupButton::WndProc(TMessage& M) {
  if (M.Msg != forms::CN_COMMAND) {
    TsRadioButton::WndProc(M);
    return;
  }
  if (FInClick || FInModifying || (ComponentState() & rtl::csLoading)) return;
  const int code = static_cast<int>((M.WParam >> 16) & 0xFFFF);
  if (code != win::BN_CLICKED && code != forms::BN_DOUBLECLICKED) return;
  if (!FGroup->CanChange(Position())) return;
  FInClick = true;
  try {
    TsRadioButton::WndProc(M);
    if (FGroup->OnChange) FGroup->OnChange(FGroup);
  } catch (...) {
    FInClick = false;
    forms::Application->HandleException(this);
    return;
  }
  FInClick = false;
}

void TsGroupButton::KeyDown(win::WORD& Key, forms::TShiftState Shift) {
  TsRadioButton::KeyDown(Key, Shift);
  FGroup->KeyDown(Key, Shift);
}

void TsGroupButton::KeyPress(rtl::Char& Key) {
  TsRadioButton::KeyPress(Key);
  FGroup->KeyPress(Key);
  if ((Key == 8 || Key == 32) && !FGroup->CanChange(Position())) Key = 0;
}

// ---- TsRadioGroup -------------------------------------------------------------------------------------------------------

TsRadioGroup::TsRadioGroup(rtl::TComponent* AOwner) : TsGroupBox(AOwner), FItems(new rtl::TStringList) {
  SetControlStyle({forms::TControlStyleFlag::csSetCaption, forms::TControlStyleFlag::csDoubleClicks,
                   forms::TControlStyleFlag::csParentBackground});
  FItems->OnChange = [this](rtl::TObject*) { ItemsChange(); };
}

TsRadioGroup::~TsRadioGroup() {
  SetButtonCount(0);
  FItems->OnChange = nullptr;
  delete FItems;
}

TsGroupButton* TsRadioGroup::GetButtons(int Index) const {
  return Index >= 0 && Index < ButtonCount() ? FButtons[static_cast<size_t>(Index)] : nullptr;
}

bool TsRadioGroup::CanChange(int NewIndex) {
  bool allow = true;
  if (OnChanging) OnChanging(this, NewIndex, allow);
  return allow;
}

void TsRadioGroup::SetDisableItemsIfUnchecked(bool Value) {
  if (FDisableItemsIfUnchecked == Value) return;
  FDisableItemsIfUnchecked = Value;
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetEnabled(Checked() || !FDisableItemsIfUnchecked);
}

void TsRadioGroup::ContentChanged() {
  TsGroupBox::ContentChanged();
  TMessage m{SM_ALPHACMD, AlphaCmdWParam(skcSetBGChanged, 1), 0, 0};
  for (TsGroupButton* b : FButtons) b->Perform(m.Msg, m.WParam, m.LParam);
}

void TsRadioGroup::DoCheckBoxChanged() { TsGroupBox::DoCheckBoxChanged(); }

void TsRadioGroup::SetButtonCount(int Value) {
  while (ButtonCount() < Value) new TsGroupButton(this);
  while (ButtonCount() > Value) delete FButtons.back();
}

void TsRadioGroup::UpdateButtons() {
  if (FReading || Loading()) return;
  SetButtonCount(FItems->Count());
  for (int i = 0; i < ButtonCount(); ++i) {
    FButtons[static_cast<size_t>(i)]->SetCaption(FItems->Strings(i));
    FButtons[static_cast<size_t>(i)]->SetCursor(Cursor());
  }
  ArrangeButtons();
  Invalidate();
}

void TsRadioGroup::ItemsChange() {
  if (FReading || Loading()) return;
  if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
  UpdateButtons();
  for (TsGroupButton* b : FButtons) b->Loaded();
}

void TsRadioGroup::ArrangeButtons() {
  if (FButtons.empty() || FReading || fArranging || Loading()) return;
  fArranging = true;
  forms::TSize yy{};
  GetTextExtentDC(nullptr, u"Yy", yy, Font()->Handle());
  const int n = ButtonCount();
  const int rows = (n + FColumns - 1) / FColumns;
  const int cwid = (Width() - 10) / FColumns;
  TsCommonData* d = SkinData();
  TacSkinData* sd = d->Skinned() ? d->CommonSkinData() : nullptr;
  // The caption line is left out unless a skinned group shows neither caption nor border image.
  const bool noCaptionLine = sd && Caption().empty() && IsValidSection(sd, d->SkinIndex) &&
                             !IsValidImage(sd, sd->gd[static_cast<size_t>(d->SkinIndex)].BorderIndex);
  int a = Height() - FContentVOffset - 5;
  if (!noCaptionLine) a -= yy.cy;
  const int bh = std::max(0, a / rows);
  int t = (a % rows) / 2 + FContentVOffset + 1;
  if (!noCaptionLine) t += yy.cy;
  const bool rtl = UseRightToLeftAlignment();
  // Each button is placed by its own SetBounds, not in one deferred window-position batch: the platform's batch
  // moves the windows one by one all the same, and it cannot place a button whose window is not made yet. The
  // buttons' managers are not pinned either: the skin data keeps the default manager as "follow the default", so
  // pinning a button to the manager it uses would change nothing.
  for (int i = 0; i < n; ++i) {
    TsGroupButton* b = FButtons[static_cast<size_t>(i)];
    b->SetBiDiMode(BiDiMode());
    b->SetShowFocus(FShowFocus);
    TsCommonData* bd = b->SkinData();
    const int spacing = bd->Skinned() && bd->CommonSkinData() ? bd->CommonSkinData()->Spacing : kStdSpacing;
    int x = 2 * spacing + (i / rows) * cwid;
    if (rtl) x = Width() - x - cwid;
    b->SetBounds(x, (i % rows) * bh + t, cwid, bh);
    bd->SetCommonSkinData(nullptr);
    b->SetVisible(true);
  }
  fArranging = false;
}

void TsRadioGroup::ButtonClick(rtl::TObject* Sender) {
  if (FUpdating) return;
  auto it = std::find(FButtons.begin(), FButtons.end(), Sender);
  if (it == FButtons.end()) return;
  FItemIndex = static_cast<int>(it - FButtons.begin());
  Changed();
  Click();
}

void TsRadioGroup::SetInteger(int Index, int Value) {
  switch (Index) {
    case 10:
      Value = std::clamp(Value, 1, 16);
      if (Value == FColumns) return;
      FColumns = Value;
      if (!Loading()) {
        ArrangeButtons();
        Invalidate();
      }
      return;
    case 11:
      if (FReading) {
        FItemIndex = Value;
        return;
      }
      Value = std::clamp(Value, -1, FItems->Count() - 1);
      if (Value == FItemIndex) return;
      if (TsGroupButton* old = GetButtons(FItemIndex)) old->SetChecked(false);
      FItemIndex = Value;
      if (TsGroupButton* now = GetButtons(FItemIndex)) now->SetChecked(true);
      if (OnChange) OnChange(this);
      return;
    case 12:
      if (Value == FContentVOffset) return;
      FContentVOffset = Value;
      if (!Loading()) {
        ContentChanged();
        ArrangeButtons();
        Invalidate();
      }
      return;
    default: TsGroupBox::SetInteger(Index, Value);
  }
}

void TsRadioGroup::Loaded() {
  TsGroupBox::Loaded();
  UpdateButtons();
  if (TsGroupButton* b = GetButtons(FItemIndex)) {
    FUpdating = true;
    b->SetChecked(true);
    FUpdating = false;
  }
}

void TsRadioGroup::WndProc(TMessage& M) {
  if (M.Msg == SM_ALPHACMD && AlphaCmdOf(M) == skcSkinApplied &&
      reinterpret_cast<TsSkinManager*>(M.LParam) == SkinData()->SkinManager())
    ArrangeButtons();
  switch (M.Msg) {
    case win::WM_SIZE:
    case forms::CM_FONTCHANGED:
      TsGroupBox::WndProc(M);
      ArrangeButtons();
      return;
    case forms::CM_ENABLEDCHANGED:
      TsGroupBox::WndProc(M);
      for (TsGroupButton* b : FButtons) {
        b->SetEnabled(Enabled());
        b->SkinData()->SetBGChanged(true);
      }
      return;
    default: TsGroupBox::WndProc(M);
  }
}

}  // namespace skin
