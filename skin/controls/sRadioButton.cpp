#include "skin/controls/sRadioButton.h"

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/win/dialog.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/Borders.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TAlignment;
using forms::TMessage;

TsRadioButton::TsRadioButton(rtl::TComponent* AOwner) : TacSkinnedCheck(AOwner, COC_TsRadioButton) { AdjustSize(); }

void TsRadioButton::SetChecked(bool Value) {
  const bool was = Checked();
  forms::TRadioButton::SetChecked(Value);
  if (Checked() == was) return;
  // The face shows the other image now (the platform's check message would say so under a skin).
  if (FCommonData) FCommonData->SetBGChanged(true);
  if (OnValueChanged) OnValueChanged(this);
}

// Deliberate: the user's selection (click, keyboard focus, accelerator) is refused while read-only or when CanModify
// says no in the standard look too, so that a radio group's veto and ReadOnly hold in the console, which has no skin.
void TsRadioButton::ButtonClicked() {
  if (FReadOnly || !CanModify()) return;
  forms::TRadioButton::ButtonClicked();
}

void TsRadioButton::SetByIndex(int Index, TBitmap* Value) {
  TBitmap* field = Index == 0 ? FGlyphChecked : FGlyphUnChecked;
  if (field == Value) return;
  field->Assign(Value);
  AdjustSize();
  if ((Index == 0) == Checked()) FCommonData->Invalidate(false);
}

forms::TSize TsRadioButton::AutoSizeGlyph() {
  const TRect r = CheckRect();
  // Deliberate: without a glyph of the skin's or its own, the platform draws the button: its circle and the gap before
  // the caption grow with the desktop's density, as the check box's do.
  if (!HasCustomGlyph() && !FCommonData->Skinned()) {
    const int side = ScaleByCommonData(r.right - r.left, FCommonData);
    return {side, side};
  }
  return {r.right - r.left, r.bottom - r.top};
}

// ---- States and places ------------------------------------------------------------------------------------------------

TBitmap* TsRadioButton::CustomGlyph() const { return Checked() ? FGlyphChecked : FGlyphUnChecked; }

// One frame of the glyph bitmap; never scaled.
forms::TSize TsRadioButton::GlyphSize() const {
  TBitmap* g = CustomGlyph();
  if (!HasCustomGlyph() || !g || g->Width() <= 0) return {16, 16};
  return {g->Width() / checkface::FrameCount(g), g->Height()};
}

TRect TsRadioButton::SkinCheckRect(int Index) {
  const TsMaskData* image = checkface::SkinImage(FCommonData, Index);
  const int w = image ? image->Width : 0, h = image ? image->Height : 0;
  const int top = GlyphTop(h, 0);
  if (GetControlsAlignment() == TAlignment::taRightJustify) return {0, top, w + FMargin, top + h};
  return {Width() - w - FMargin, top, Width(), top + h};
}

TRect TsRadioButton::CheckRect() {
  TsCommonData* d = FCommonData;
  if (FGlyphChecked->Width() < 1) {
    if (d->SkinManager() && d->CommonSkinData()) {
      const int index = d->CommonSkinData()->RadioButton[Checked() ? 1 : 0];
      if (checkface::SkinImage(d, index)) return SkinCheckRect(index);
    }
    return {0, 0, 16, 16};
  }
  const forms::TSize g = GlyphSize();
  const int top = GlyphTop(g.cy, 0);
  if (GetControlsAlignment() == TAlignment::taRightJustify) return {FMargin, top, FMargin + g.cx, top + g.cy};
  return {Width() - g.cx - FMargin, top, Width() - FMargin, top + g.cy};
}

// ---- Painting ---------------------------------------------------------------------------------------------------------

void TsRadioButton::DrawCaption() {
  const String caption = Caption();
  if (caption.empty()) return;
  TsCommonData* d = FCommonData;
  TCanvas* canvas = d->FCacheBmp->Canvas();
  canvas->Font()->Assign(Font());
  const TRect c = CheckRect();
  const int a = Width() - (c.right - c.left) - FTextIndent - 2 * FMargin - 2;
  const win::UINT wrap = WordWrap() ? win::DT_WORDBREAK : win::DT_SINGLELINE;
  TRect m{0, 0, a, 0};
  DrawTextCapped(canvas->Handle(), caption, m, win::DT_CALCRECT | wrap);
  const int tw = m.right - m.left, th = m.bottom - m.top;
  TRect r;
  r.top = std::max((Height() - th) / 2, FMargin);
  r.bottom = r.top + th;
  win::UINT extra = 0;
  const bool rtl = BiDiMode() != forms::TBiDiMode::bdLeftToRight;
  if (Alignment() != TAlignment::taRightJustify) {
    r.left = FMargin;
    r.right = a + FMargin;
  } else if (rtl) {
    r.right = Width() - FMargin - (c.right - c.left) - FTextIndent - 4;
    r.left = r.right - tw;
    if (!WordWrap()) extra = win::DT_RIGHT;
  } else {
    r.left = Width() - a - FMargin;
    r.right = r.left + tw;
  }
  win::OffsetRect(&r, WordWrap() ? -1 : 0, -1);
  const int state = GetCtrlState(d) != 0 && !FReadOnly ? 1 : 0;
  const win::UINT flags = wrap | extra | (UseRightToLeftReading() ? win::DT_RTLREADING : 0);
  WriteControlText(canvas, caption, IsEnabledInParents() || d->Skinned(), true, d->SkinManager(), state, d, flags, r);
  canvas->Pen()->SetStyle(forms::TPenStyle::psClear);
  canvas->Brush()->SetStyle(forms::TBrushStyle::bsSolid);
  if (Focused() && FShowFocus) checkface::DrawFocusFrame(canvas, r, d);
}

void TsRadioButton::DrawCheck() {
  TsCommonData* d = FCommonData;
  if (HasCustomGlyph()) {
    TBitmap* glyph = CustomGlyph();
    const bool normal = FReadOnly || GetCtrlState(d) == 0;
    checkface::DrawGlyphFrame(d->FCacheBmp, glyph,
                              checkface::FrameIndex(checkface::FrameCount(glyph), FPressed, normal), CheckRect());
  } else if (d->Skinned() && d->CommonSkinData()) {
    const int index = d->CommonSkinData()->RadioButton[Checked() ? 1 : 0];
    const TRect r = SkinCheckRect(index);
    checkface::PaintSkinCheck(d->FCacheBmp, d, index, {r.left, r.top}, CurrentState());
  }
}

bool TsRadioButton::PrepareCache() {
  return checkface::PrepareFace(this, FCommonData, CurrentState(), FDisabledKind, [this] {
    DrawCaption();
    DrawCheck();
  });
}

void TsRadioButton::PaintHandler(win::HDC DC, bool Skinned) {
  TsCommonData* d = FCommonData;
  // Under a skin the face is rebuilt only when stale; its see-through corners show the parent as it is now, which
  // may have changed under an unchanged face.
  checkface::PaintFace(
      this, d, DC,
      [this, d, Skinned] {
        if (!Skinned || d->BGChanged || !d->FCacheBmp) return PrepareCache();
        PaintTransparentCorners(d, 0, 15);
        return true;
      },
      Skinned);
}

// ---- Window procedure -------------------------------------------------------------------------------------------------

void TsRadioButton::SkinApplied(TMessage& M) {
  if (HandleAllocated())
    win::SetClassLongW(Handle(), win::GCL_STYLE,
                       static_cast<win::LONG>(win::GetClassLongW(Handle(), win::GCL_STYLE) &
                                              ~static_cast<win::DWORD>(win::CS_HREDRAW | win::CS_VREDRAW)));
  HandleCommonMessage(M, FCommonData);
}

// Deliberate: the keyboard asks CanModify as the mouse does, so a radio group's veto holds for both.
void TsRadioButton::SpaceReleased(bool Pressed) {
  if (Pressed && CanModify()) SetChecked(true);
  FCommonData->SetBGChanged(true);
  Repaint();
}

bool TsRadioButton::SkinnedMessage(TMessage& M) {
  TsCommonData* d = FCommonData;
  switch (M.Msg) {
    case win::BM_SETSTATE: return true;
    case win::WM_PAINT: PaintHandler(reinterpret_cast<win::HDC>(M.WParam), true); return !Designing();
    case win::WM_ERASEBKGND: return EraseFromCache(M);
    case win::BM_SETCHECK:
      if (!WindowVisible()) return false;
      Perform(win::WM_SETREDRAW, 0, 0);
      forms::TRadioButton::WndProc(M);
      Perform(win::WM_SETREDRAW, 1, 0);
      d->SetBGChanged(true);
      // Shown at once: while the button is held the invalidation below is left out.
      if (!StateAnimationActive(d)) {
        StopStateAnimation(d);
        Repaint();
      }
      SetChecked(M.WParam == win::BST_CHECKED);
      StopStateAnimation(d);
      if (!FPressed) d->Invalidate(false);
      return true;
    case win::WM_KEYDOWN: return SkinnedSpaceDown(M);
    case win::WM_KEYUP: return SkinnedSpaceUp(M);
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK: return WindowVisible() && SkinnedButtonDown(M, false);
    case win::WM_LBUTTONUP:
      if (!IsEnabledInParents() || Designing()) return false;
      if (!FReadOnly && CanModify() && FPressed) {
        SetChecked(true);
        if (HandleAllocated())
          Perform(forms::CN_COMMAND, static_cast<win::WPARAM>(win::BN_CLICKED) << 16,
                  reinterpret_cast<win::LPARAM>(Handle()));
      }
      FPressed = false;
      StopStateAnimation(d);
      d->SetBGChanged(true);
      Repaint();
      MouseUp(forms::TMouseButton::mbLeft, forms::KeyboardStateToShiftState(), win::GET_X_LPARAM(M.LParam),
              win::GET_Y_LPARAM(M.LParam));
      return true;
    case win::WM_PRINT:
      d->SetUpdating(false);
      PaintHandler(reinterpret_cast<win::HDC>(M.WParam), true);
      return true;
    case SM_ALPHACMD:
      if (AlphaCmdOf(M) == skcParentUpdated && (d->Updating() || d->HalfVisible)) {
        d->SetUpdating(false);
        Repaint();
      }
      return false;
    case forms::CM_FONTCHANGED:
    case forms::CM_TEXTCHANGED: d->Invalidate(false); return false;
    case forms::CM_ENABLEDCHANGED:
      // Enabled or disabled, by itself or through a parent, the button shows it at once, as the check box does.
      forms::TRadioButton::WndProc(M);
      Repaint();
      return true;
    default: return false;
  }
}

// The platform's click: taken as it comes while the window is made, refused while read-only.
bool TsRadioButton::OwnMessage(TMessage& M) {
  return M.Msg == forms::CN_COMMAND && HandleAllocated() && !Loading() && FReadOnly;
}

bool TsRadioButton::SkinnedHover(TMessage& M) {
  if (IsEnabledInParents() && !Designing() && WindowVisible()) {
    if (M.Msg == forms::CM_MOUSELEAVE)
      MouseLeft();
    else if (!FCommonData->FMouseAbove)
      MouseEntered();
  }
  return false;
}

bool TsRadioButton::UnskinnedMessage(TMessage& M) {
  switch (M.Msg) {
    case win::WM_PAINT:
      if (HasCustomGlyph() && WindowVisible()) {
        PaintHandler(reinterpret_cast<win::HDC>(M.WParam), false);
        if (!Designing()) return true;
      }
      return false;
    case forms::CM_FONTCHANGED:
    case forms::CM_TEXTCHANGED:
      forms::TRadioButton::WndProc(M);
      if (HandleAllocated()) {
        AdjustSize();
        Repaint();
      }
      return true;
    default: return TacSkinnedCheck::UnskinnedMessage(M);
  }
}

}  // namespace skin
