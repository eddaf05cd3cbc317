#include "skin/controls/sCheckBox.h"

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TAlignment;
using forms::TMessage;

// ---- TsCheckBox -----------------------------------------------------------------------------------------------------

TsCheckBox::TsCheckBox(rtl::TComponent* AOwner) : TacSkinnedCheck(AOwner, COC_TsCheckBox) {
  FImageChangeLink = new forms::TChangeLink;
  FImageChangeLink->OnChange = [this](rtl::TObject*) { FCommonData->Invalidate(false); };
  AdjustSize();
}

TsCheckBox::~TsCheckBox() {
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  delete FImageChangeLink;
  FImageChangeLink = nullptr;
}

void TsCheckBox::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  forms::TCheckBox::Notification(AComponent, Operation);
  if (forms::UnlinkRemovedImageList(FImages, AComponent, Operation, FImageChangeLink) && FCommonData)
    FCommonData->Invalidate(false);
}

void TsCheckBox::SetChecked(bool Value) {
  if (Loading()) {
    forms::TCheckBox::SetChecked(Value);
    return;
  }
  const bool changed = Value != Checked();
  if (changed) FCommonData->SetBGChanged(true);
  forms::TCheckBox::SetChecked(Value);
  if (FCommonData->BGChanged) Repaint();
  if (changed && OnValueChanged) OnValueChanged(this);
}

// Deliberate: a read-only box refuses the user's toggle in the standard look too, not only under a skin; the
// console runs without one, and a read-only box the operator could still tick would show a state nobody set.
void TsCheckBox::Toggle() {
  if (FReadOnly) return;
  forms::TCheckBox::Toggle();
}

void TsCheckBox::SetImages(forms::TCustomImageList* Value) {
  if (!forms::LinkImageList(FImages, Value, FImageChangeLink, this)) return;
  AdjustSize();
  FCommonData->Invalidate(false);
}

void TsCheckBox::SetByIndex(int Index, int Value) {
  int* field = Index == 0 ? &FImgChecked : Index == 1 ? &FImgUnchecked : &FImgGrayed;
  if (*field == Value) return;
  *field = Value;
  AdjustSize();
  // Repainted when the image shown now changed.
  if ((Index == 0 && Checked()) || (Index == 1 && State() == TCheckBoxState::cbUnchecked))
    FCommonData->Invalidate(false);
}

void TsCheckBox::SetGlyph(TBitmap* Field, TBitmap* Value) {
  if (Value)
    Field->Assign(Value);
  else
    Field->Assign(nullptr);
  AdjustSize();
  FCommonData->Invalidate(false);
}

// ---- States and places ------------------------------------------------------------------------------------------------

TBitmap* TsCheckBox::CustomGlyph() {
  if (FGlyphChecked->Width() <= 0) return nullptr;
  return Checked() ? FGlyphChecked : FGlyphUnChecked;
}

bool TsCheckBox::HasCustomGlyph() {
  return FGlyphChecked->Width() > 0 || (FImages && FImgChecked >= 0 && FImgUnchecked >= 0);
}

forms::TSize TsCheckBox::CheckSize() {
  TsCommonData* d = FCommonData;
  const bool list = FImages && FImgChecked >= 0 && FImgUnchecked >= 0;
  if (!list && FGlyphChecked->Width() <= 0) {
    if (d->Skinned())
      if (const TsMaskData* image =
              checkface::SkinImage(d, d->CommonSkinData()->CheckBox[static_cast<size_t>(State())]))
        return {image->Width, image->Height};
    const int s = ScaleByCommonData(16, d);
    return {s, s};
  }
  forms::TSize size{16, 16};
  if (list) {
    const int i = Checked() ? FImgChecked : FImgUnchecked;
    size = {GetImageWidth(FImages, i, 96), GetImageHeight(FImages, i, 96)};
    if (FImages->Height() > 0 && FImages->Width() % FImages->Height() == 0)
      size.cx /= std::max(1, FImages->Width() / FImages->Height());
  } else if (TBitmap* g = CustomGlyph(); g && g->Width() > 0) {
    size = {g->Width() / checkface::FrameCount(g), g->Height()};
  }
  const int ppi = GetSkinDataPPI(d);
  return {size.cx * ppi / 96, size.cy * ppi / 96};
}

TRect TsCheckBox::CheckRect(bool NoMirror) {
  const forms::TSize s = CheckSize();
  const int top = GlyphTop(s.cy, FMargin);
  TRect r{FMargin, top, FMargin + s.cx, top + s.cy};
  if (!NoMirror && GetControlsAlignment() == TAlignment::taLeftJustify) MirrorRect(r, Width(), Height(), true);
  return r;
}

TRect TsCheckBox::SkinCheckRect(int Index) {
  const TsMaskData* image = checkface::SkinImage(FCommonData, Index);
  const int w = image ? image->Width : 0, h = image ? image->Height : 0;
  const int top = GlyphTop(h, 0);
  const int left = GetControlsAlignment() == TAlignment::taRightJustify ? FMargin : Width() - w - FMargin;
  return {left, top, left + w, top + h};
}

// ---- Painting ---------------------------------------------------------------------------------------------------------

void TsCheckBox::DrawCaption() {
  TsCommonData* d = FCommonData;
  TCanvas* canvas = d->FCacheBmp->Canvas();
  canvas->Font()->Assign(Font());
  const forms::TSize g = CheckSize();
  const int s = d->Skinned() && d->CommonSkinData() ? d->CommonSkinData()->Spacing : 0;
  const String caption = Caption();
  const win::UINT wrap = WordWrap() ? win::DT_WORDBREAK : win::DT_SINGLELINE;
  TRect m{0, 0, Width() - s / 2 - g.cx - FTextIndent - 2 * FMargin, 0};
  DrawTextCapped(canvas->Handle(), caption, m, win::DT_CALCRECT | wrap);
  const int tw = m.right - m.left, th = m.bottom - m.top;
  TRect r;
  r.top = std::max((Height() - th) / 2, FMargin);
  r.bottom = r.top + th;
  r.left = s / 2 + FMargin + g.cx + FTextIndent;
  r.right = r.left + tw;
  if (!caption.empty()) {
    win::OffsetRect(&r, WordWrap() ? -1 : 0, -1);
    if (GetControlsAlignment() == TAlignment::taLeftJustify) MirrorRect(r, Width(), Height(), true);
    const win::UINT flags = wrap | (UseRightToLeftReading() ? win::DT_RTLREADING : 0);
    WriteControlText(canvas, caption, IsEnabledInParents() || d->Skinned(), true, d->SkinManager(),
                     CurrentState() > 0 ? 1 : 0, d, flags, r);
  }
  if (Focused() && FShowFocus) checkface::DrawFocusFrame(canvas, r, d);
}

void TsCheckBox::DrawCheck() {
  TsCommonData* d = FCommonData;
  TBitmap* cache = d->FCacheBmp;
  const bool normal = FReadOnly || GetCtrlState(d) == 0;
  if (FImages && FImgChecked >= 0 && FImgUnchecked >= 0) {
    const int index = State() == TCheckBoxState::cbUnchecked ? FImgUnchecked
                      : State() == TCheckBoxState::cbChecked ? FImgChecked
                                                             : FImgGrayed;
    if (index < 0 || index >= GetImageCount(FImages)) return;
    SetImagePPI(FImages, GetSkinDataPPI(d));
    const int lw = FImages->Width(), lh = FImages->Height();
    const int f = lh > 0 ? lw / lh : 0;
    const TRect r = CheckRect(false);
    if (f < 2 || lw % lh != 0) {
      cache->Canvas()->Font()->SetColor(
          d->Skinned() ? GetSectionFontColor(this, d->SkinIndex, d->SkinManager(), CurrentState(), d)
                       : Font()->Color());
      FImages->Draw(cache->Canvas(), r.left, r.top, index, true);
    } else {
      TBitmap bmp;
      bool ok;
      // Deliberate: a character list made as a strip is asked for its 32-bit frames too, like the alpha list: its
      // platform bitmap is drawn on white and would show as an opaque white box over the box's background.
      if (auto* alpha = dynamic_cast<TacImageList*>(FImages))
        ok = alpha->GetBitmap32(index, &bmp, 0);
      else
        ok = FImages->GetBitmap(index, &bmp);
      if (ok) checkface::DrawGlyphFrame(cache, &bmp, checkface::FrameIndex(f, FPressed, normal), r);
    }
    SetImagePPI(FImages, 0);
  } else if (TBitmap* glyph = CustomGlyph()) {
    if (glyph->Width() != 0)
      checkface::DrawGlyphFrame(cache, glyph, checkface::FrameIndex(checkface::FrameCount(glyph), FPressed, normal),
                                CheckRect(false));
  } else if (d->Skinned() && d->CommonSkinData()) {
    const int index = d->CommonSkinData()->CheckBox[static_cast<size_t>(State())];
    const TRect r = SkinCheckRect(index);
    checkface::PaintSkinCheck(cache, d, index, {r.left, r.top}, CurrentState());
  }
}

bool TsCheckBox::PrepareCache() {
  return checkface::PrepareFace(this, FCommonData, CurrentState(), FDisabledKind, [this] {
    DrawCaption();
    DrawCheck();
  });
}

void TsCheckBox::PaintHandler(TMessage& M, bool Skinned) {
  TsCommonData* d = FCommonData;
  win::HDC dc = reinterpret_cast<win::HDC>(M.WParam);
  checkface::PaintFace(
      this, d, dc, [this] { return PrepareCache(); }, Skinned);
}

// ---- Window procedure -------------------------------------------------------------------------------------------------

// The new state is shown at once, whatever the press animation was doing.
void TsCheckBox::AfterToggle() {
  StopStateAnimation(FCommonData);
  FCommonData->SetBGChanged(true);
  Repaint();
}

void TsCheckBox::SpaceReleased(bool Pressed) {
  if (Pressed) Toggle();
  AfterToggle();
}

bool TsCheckBox::SkinnedMessage(TMessage& M) {
  TsCommonData* d = FCommonData;
  switch (M.Msg) {
    case win::WM_PAINT:
      if (!WindowVisible()) return false;
      PaintHandler(M, true);
      return !Designing();
    case win::WM_ERASEBKGND:
      if (!WindowVisible()) return false;
      return EraseFromCache(M);
    case win::BM_SETCHECK:
      StopStateAnimation(d);
      SetCheckValue(static_cast<win::LRESULT>(M.WParam));
      d->SetBGChanged(true);
      Repaint();
      return true;
    case win::WM_KEYDOWN: return SkinnedSpaceDown(M);
    case win::WM_KEYUP: return SkinnedSpaceUp(M);
    // Swallowed: the skinned face draws its own focus frame. Deliberate: no themed drawing needs switching off first,
    // the platform's check boxes having none.
    case win::WM_UPDATEUISTATE: return true;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK: return SkinnedButtonDown(M, true);
    case win::WM_LBUTTONUP:
      if (!IsEnabledInParents() || Designing()) return false;
      if (!FReadOnly) {
        if (FPressed) {
          FPressed = false;
          Toggle();
        }
        FPressed = false;
      }
      MouseUp(forms::TMouseButton::mbLeft, forms::KeyboardStateToShiftState(), win::GET_X_LPARAM(M.LParam),
              win::GET_Y_LPARAM(M.LParam));
      if (!FReadOnly) AfterToggle();
      return true;
    case win::WM_PRINT:
      d->SetUpdating(false);
      PaintHandler(M, true);
      return true;
    case SM_ALPHACMD:
      if (AlphaCmdOf(M) == skcParentUpdated) {
        if ((d->FUpdating || d->HalfVisible) && !Designing() && !CheckUpdating(d, true)) Repaint();
      }
      return false;
    case forms::CM_ENABLEDCHANGED:
      forms::TCheckBox::WndProc(M);
      Repaint();
      return true;
    case forms::CM_FONTCHANGED:
    case forms::CM_TEXTCHANGED:
      if (HandleAllocated()) {
        if (FAutoSize) AdjustSize();
        Repaint();
      }
      return true;
    case forms::CM_CHANGED:
      if (!Designing() && StateAnimationActive(d))
        AnimateControlState(d, TowardsLook(CurrentState()), WindowBlendStep, true, false,
                            AnimEventAllowed(TacAnimatEvent::aeMouseUp, FAnimatEvents, d->SkinManager()));
      else
        d->Invalidate(false);
      return false;
    default: return false;
  }
}

bool TsCheckBox::OwnMessage(TMessage& M) {
  TsCommonData* d = FCommonData;
  if (M.Msg == win::WM_SETTEXT && WindowVisible()) {
    SendSetRedraw(Handle(), 0);
    forms::TCheckBox::WndProc(M);
    SendSetRedraw(Handle(), 1);
    d->Invalidate(false);
    return true;
  }
  if (M.Msg == forms::CM_VISIBLECHANGED) d->SetCommonSkinData(nullptr);
  return false;
}

// The platform's button sees the hover too.
bool TsCheckBox::SkinnedHover(TMessage& M) {
  if (IsEnabledInParents() && !Designing() && (M.Msg == forms::CM_MOUSEENTER) != FCommonData->FMouseAbove) {
    if (M.Msg == forms::CM_MOUSEENTER)
      MouseEntered();
    else
      MouseLeft();
  }
  forms::TCheckBox::WndProc(M);
  return true;
}

bool TsCheckBox::UnskinnedMessage(TMessage& M) {
  if (M.Msg == win::WM_PAINT && HasCustomGlyph() && WindowVisible()) {
    PaintHandler(M, false);
    if (!Designing()) return true;
  }
  return TacSkinnedCheck::UnskinnedMessage(M);
}

}  // namespace skin
