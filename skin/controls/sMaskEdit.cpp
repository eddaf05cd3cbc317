#include "skin/controls/sMaskEdit.h"

#include "platform/gdi/gdi.h"
#include "platform/forms/mask.h"
#include "platform/rtl/strings.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace {
bool Loading(const rtl::TComponent* C) { return (C->ComponentState() & rtl::csLoading) != 0; }
bool Designing(const rtl::TComponent* C) { return (C->ComponentState() & rtl::csDesigning) != 0; }

bool fullYearDates = false;
void StartMaskEdits() { fullYearDates = rtl::Pos(u"YYYY", rtl::UpperCase(rtl::FormatSettings().ShortDateFormat)) > 0; }
}  // namespace

bool ShortDateHasFullYear() { return fullYearDates; }

void RegisterMaskEditUnit() { RegisterSkinUnit(supMaskEdit, StartMaskEdits, nullptr); }

TsMaskEdit::TsMaskEdit(TComponent* AOwner) : TacSkinnedEdit<forms::TMaskEdit>(AOwner, 3) {
  // The mask edit's text is never its name.
  SetControlStyle(ControlStyle() - forms::TControlStyle{forms::TControlStyleFlag::csSetCaption});
}

void TsMaskEdit::Change() {
  if (Loading(this)) return;
  FCommonData->SetBGChanged(true);  // typed text: the face in the cache is stale
  forms::TMaskEdit::Change();
}

void TsMaskEdit::ValidateEdit() {
  if (!FCheckOnExit) return;
  try {
    forms::TMaskEdit::ValidateEdit();
  } catch (const forms::EDBEditError& e) {
    const String text = e.Message();
    if (OnValidateError) OnValidateError(this, text);
    throw forms::EDBEditError(text);
  }
}

TRect TsMaskEdit::EditRect() {
  const int a = BorderWidth();
  TRect r{a + GlyphSpace(), a, Width() - a, Height() - a};
  if (editpaint::RightToLeft(this)) r = {a, a, Width() - a - GlyphSpace(), Height() - a};
  r.left += FAddedPadding.left;
  r.top += FAddedPadding.top;
  r.right -= FAddedPadding.right;
  r.bottom -= FAddedPadding.bottom;
  return r;
}

bool TsMaskEdit::PrepareCache() {
  TCacheInfo ci = acEmptyCacheInfo;
  QueryParentBackground(FCommonData, ci);
  const bool skinned = FCommonData->Skinned();
  if (skinned && !ci.Ready && ci.FillColor == 0xFF00FF) return false;  // not ready: see TsEdit::PrepareCache
  PrepareCacheBitmap(FCommonData);
  TBitmap* bmp = FCommonData->FCacheBmp;
  const TRect all{0, 0, Width(), Height()};
  if (skinned) {
    if (BorderStyle() == forms::TBorderStyle::bsSingle)
      PaintControlSkin(FCommonData, ci, true, bmp, TPoint{Left(), Top()}, all, GetCtrlState(FCommonData));
    else
      PaintControlBackground(FCommonData, ci, 0, bmp, TPoint{Left(), Top()}, all);
    PaintText();
    if (!IsEnabledInParents()) ApplyDisabledKind(bmp, FDisabledKind, this, TPoint{Left(), Top()}, ci);
  } else {
    // Style services are off on this platform: the background colour, then the text.
    FillRectWithColor(bmp->Canvas()->Handle(), all, Color());
    PaintText();
  }
  FCommonData->SetBGChanged(false);
  if (GlyphVisible()) editpaint::PaintAddedGlyph(FCommonData, FAddedGlyph, this, GlyphRect());
  return true;
}

void TsMaskEdit::PaintText() {
  TCanvas* cv = FCommonData->FCacheBmp->Canvas();
  cv->Font()->Assign(Font());
  const win::UINT align = GetDrawTextFlags(this, Alignment());
  const TRect r = EditRect();
  const String text = HandleAllocated() ? EditText() : String();
  const bool skinned = FCommonData->Skinned();
  if (text.empty()) {
    if (!TextHint().empty()) {
      cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
      editpaint::PaintTextHint(cv, TextHint(), skinned, 167, Font()->Color(), Color(),
                               align | win::DT_NOPREFIX | win::DT_EXTERNALLEADING, r);
    }
    return;
  }
  const bool password = PasswordChar() != 0;
  const String shown = password ? editpaint::PasswordText(text, PasswordChar()) : text;
  const win::UINT flags = align | win::DT_NOPREFIX | (password ? 0 : win::DT_EXTERNALLEADING);
  if (skinned) {
    WriteControlText(cv, shown, IsEnabledInParents(), true, FCommonData->SkinManager(), 0, FCommonData, flags, r);
  } else {
    cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
    DrawStdControlText(cv, shown, IsEnabledInParents(), flags, r);
  }
}

void TsMaskEdit::PaintBorder(win::HDC DC) {
  if (CheckUpdating(FCommonData) || !Parent() || !Visible() || !Parent()->Visible() ||
      BorderStyle() == forms::TBorderStyle::bsNone)
    return;
  PaintFrame(DC, BorderWidth());
}

void TsMaskEdit::Dispatch(forms::TMessage& Message) {
  if (Message.Msg == win::WM_NCCALCSIZE) {
    CalcClientRect(Message);
    return;
  }
  forms::TMaskEdit::Dispatch(Message);
  if (Message.Msg == win::WM_NCHITTEST) Message.Result = win::HTCLIENT;
}

void TsMaskEdit::PaintStdFace() {
  const TBitmap* old = FCommonData->FCacheBmp;
  if (FCommonData->BGChanged || !old || old->Width() != Width() || old->Height() != Height()) PrepareCache();
  win::PAINTSTRUCT ps{};
  win::BeginPaint(Handle(), &ps);
  if (TBitmap* cache = FCommonData->FCacheBmp) {
    // The platform's frame stays: the face goes inside its two pixels.
    const int f = BorderStyle() != forms::TBorderStyle::bsNone ? 2 : 0;
    win::HDC dc = win::GetWindowDC(Handle());
    win::BitBlt(dc, f, f, cache->Width() - 2 * f, cache->Height() - 2 * f, cache->Canvas()->Handle(), f, f,
                win::SRCCOPY);
    win::ReleaseDC(Handle(), dc);
  }
  win::EndPaint(Handle(), &ps);
}

void TsMaskEdit::EditWndProc(forms::TMessage& Message) {
  if (HandleEditCommon(Message)) return;
  switch (Message.Msg) {
    case SM_ALPHACMD: {
      const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == FCommonData->SkinManager();
      const int code = AlphaCmdOf(Message);
      switch (code) {
        case skcSkinLoaded:
        case skcSkinRemoved:
        case skcSkinApplied:
          if (!own) break;
          HandleSkinCommand(Message, FCommonData);
          if (code == skcSkinRemoved) Invalidate();
          if (code == skcSkinApplied && HandleAllocated()) {
            win::SendMessageW(Handle(), win::WM_NCPAINT, 0, 0);
            Repaint();
          }
          return;
        case skcParentUpdated:
          if (FCommonData->Updating()) {
            FCommonData->SetUpdating(false);
            if (HandleAllocated()) {
              win::InvalidateRect(Handle(), nullptr, true);
              win::SendMessageW(Handle(), win::WM_NCPAINT, 0, 0);
            }
            return;
          }
          break;
        case skcIsSkinned: Message.Result = 1; return;
        default:
          if (HandleEditSkinCommand(Message)) return;
      }
      break;
    }
    default: break;
  }

  // Without a skin the platform paints the frame and the focused edit, and prints the edit; the unfocused face
  // (colour, text and glyph) comes from the cache.
  if (!FCommonData->Skinned() || !ControlIsReady(this)) {
    switch (Message.Msg) {
      case forms::CM_MOUSEENTER: FCommonData->FMouseAbove = true; return;
      case forms::CM_MOUSELEAVE: FCommonData->FMouseAbove = false; return;
      case win::WM_PAINT:
        if (!HandleAllocated() || (Focused() && !Designing(this))) break;
        PaintStdFace();
        if (Designing(this) && (!Enabled() || GetCtrlState(FCommonData) == 0)) forms::TMaskEdit::WndProc(Message);
        return;
      case win::WM_NCPAINT:
        forms::TMaskEdit::WndProc(Message);
        PaintStdGlyph();
        return;
      case win::WM_SETTEXT:
      case forms::CM_TEXTCHANGED:
      case forms::CM_CHANGED:
      case forms::CM_COLORCHANGED:
      case forms::CM_FONTCHANGED: FCommonData->SetBGChanged(true); break;
      default: break;
    }
    forms::TMaskEdit::WndProc(Message);
    return;
  }

  const bool animating = WindowAnimationActive;
  switch (Message.Msg) {
    case win::WM_PAINT:
      if (FCommonData->CtrlSkinState & ACS_FRAMERECALC) {
        FCommonData->SetBGChanged(true);
        FrameChanged();
        PrepareCache();
      }
      if (Focused()) {
        forms::TMaskEdit::WndProc(Message);
        PaintBorder(nullptr);
      } else {
        PaintHandler(reinterpret_cast<win::HDC>(Message.WParam));
      }
      return;
    case win::WM_ERASEBKGND:
    case forms::CN_DRAWITEM:
      if (animating) return;
      if (!FCommonData->Updating()) forms::TMaskEdit::WndProc(Message);
      return;
    case win::WM_NCPAINT:
      // Deliberate: a frame not on the screen is not painted, and its parent is not asked whether it is
      // updating: to answer, the parent would build its image for a window nobody sees. Printed before it is shown
      // (a form's show animation), the edit and its parent build their pictures then, as they would after the ask.
      if (!animating && win::IsWindowVisible(Handle()) && !FCommonData->Updating()) PaintBorder(nullptr);
      return;
    case win::WM_PRINT: {
      if (FCommonData->CtrlSkinState & ACS_FRAMERECALC) FrameChanged();
      FCommonData->SetUpdating(false);
      if (FCommonData->BGChanged && !PrepareCache()) return;
      win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
      PaintHandler(dc);
      const int a = BorderWidth();
      CopyBorderStrips(dc, 0, 0, Width(), Height(), FCommonData->FCacheBmp->Canvas()->Handle(), 0, 0, a, a, a, a);
      return;
    }
    case win::WM_SETTEXT:
    case forms::CM_COLORCHANGED:
    case forms::CM_CHANGED: FCommonData->SetBGChanged(true); break;
    default: break;
  }
  if (HandleCommonMessage(Message, FCommonData)) return;
  forms::TMaskEdit::WndProc(Message);
  switch (Message.Msg) {
    case win::WM_SIZE:
      RecalcFrameForAlignment();
      if (HandleAllocated()) win::SendMessageW(Handle(), win::WM_NCPAINT, 0, 0);
      break;
    case win::WM_SETFONT:
    case forms::CM_VISIBLECHANGED:
      RecalcFrameForAlignment();
      FCommonData->Invalidate(false);
      break;
    default: break;
  }
}

}  // namespace skin
