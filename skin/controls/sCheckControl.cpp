#include "skin/controls/sCheckControl.h"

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
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TAlignment;
using forms::TMessage;

// ---- Shared face painting ------------------------------------------------------------------------------------------

namespace checkface {

int FrameCount(TBitmap* Glyph) {
  if (!Glyph || Glyph->Height() <= 0 || Glyph->Width() <= 0) return 1;
  return Glyph->Width() % Glyph->Height() == 0 ? std::max(1, Glyph->Width() / Glyph->Height()) : 1;
}

int FrameIndex(int Frames, bool Pressed, bool Normal) {
  if (Pressed) return std::min(2, Frames - 1);
  if (Normal) return 0;
  return std::min(1, Frames - 1);
}

void DrawGlyphFrame(TBitmap* Cache, TBitmap* Glyph, int K, const TRect& D) {
  if (!Cache || Cache->Width() == 0 || !Glyph || Glyph->Width() == 0) return;
  if (Glyph->PixelFormat() != forms::TPixelFormat::pf32bit) {
    Glyph->SetPixelFormat(forms::TPixelFormat::pf32bit);
    FillAlphaRect(Glyph, TRect{0, 0, Glyph->Width(), Glyph->Height()}, 255);
  }
  const int w = D.right - D.left, h = D.bottom - D.top;
  BlendBitmapRectOverCache(D, TRect{K * w, 0, (K + 1) * w, h}, Cache, false, TCacheInfo{}, Glyph);
}

const TsMaskData* SkinImage(TsCommonData* Data, int ImageIndex) {
  TacSkinData* sd = Data ? Data->CommonSkinData() : nullptr;
  if (!sd || !IsValidImage(sd, ImageIndex)) return nullptr;
  return &sd->ma[static_cast<size_t>(ImageIndex)];
}

void PaintSkinCheck(TBitmap* Cache, TsCommonData* Data, int ImageIndex, const TPoint& P, int State) {
  const TsMaskData* image = SkinImage(Data, ImageIndex);
  if (!image || !Cache || Cache->Width() == 0) return;
  PaintSkinGlyph(Cache, P, State, BitmapToCacheInfo(Cache, 0, 0), *image, 1);
}

void DrawFocusFrame(TCanvas* Canvas, TRect R, TsCommonData* Data) {
  R.top += 1;
  win::InflateRect(&R, 2, 1);
  TacSkinData* sd = Data->Skinned() ? Data->CommonSkinData() : nullptr;
  if (sd && Data->SkinIndex >= 0 && Data->SkinIndex < static_cast<int>(sd->gd.size())) {
    const TsGeneralData& g = sd->gd[static_cast<size_t>(Data->SkinIndex)];
    const int st = std::clamp(std::min(2, g.States), 0, static_cast<int>(g.Props.size()) - 1);
    DrawDottedFocusFrame(Canvas, R, g.Props[static_cast<size_t>(st)].FontColor.Color, forms::clNone);
  } else {
    win::DrawFocusRect(Canvas->Handle(), &R);
  }
}

void AutoSizeFor(forms::TWinControl* Control, TsCommonData* Data, bool WordWrap, int Margin, int TextIndent,
                 const forms::TSize& Glyph, int& NewWidth, int& NewHeight) {
  const String caption = Control->Caption();
  if (caption.empty()) {
    NewWidth = 2 * Margin + Glyph.cx;
    NewHeight = Glyph.cy;
    return;
  }
  forms::TSize t{};
  GetFontTextSize(Control->Font()->Handle(), caption, win::DT_WORDBREAK, t, false, 0x3FFFFFFF, WordWrap);
  NewWidth = ScaleByCommonData(TextIndent, Data) + 2 * Margin + Glyph.cx + t.cx + 4;
  NewHeight = std::max(Glyph.cy, 2 * Margin + t.cy + 4);
}

bool PrepareFace(forms::TWinControl* Control, TsCommonData* Data, int State, TsDisabledKind Kind,
                 const std::function<void()>& Content) {
  PrepareCacheBitmap(Data);
  TBitmap* cache = Data->FCacheBmp;
  if (!cache) return false;
  cache->Canvas()->Font()->Assign(Control->Font());
  TacBackgroundQuery q;
  q.X = Control->Left();
  q.Y = Control->Top();
  q.R = {0, 0, Control->Width(), Control->Height()};
  if (Control->Parent()) {
    QueryControlBackground(q, Control->Parent(), false);
  } else {
    // Deliberate: no parent to ask: the control's colour, for the radio button too. Laid over the face its cache
    // already holds, a see-through section would keep the last caption and glyph under the new ones.
    q.AnswerType = 1;
    q.Color = GetControlBgColor(Control);
  }
  if (q.AnswerType == 3) {
    Data->SetUpdating(true);
    return false;
  }
  const TCacheInfo ci = BackgroundQueryToCacheInfo(q);
  const TRect all{0, 0, cache->Width(), Control->Height()};
  const TPoint at{Control->Left(), Control->Top()};
  if (Data->Skinned()) {
    PaintControlSkin(Data, ci, true, cache, at, all, State);
  } else {
    FillRectWithColor(cache->Canvas()->Handle(), all, Control->Color());
  }
  Content();
  if (!Control->IsEnabledInParents()) ApplyDisabledKind(cache, Kind, Control, at, ci);
  // The section's see-through corners show the parent.
  if (Data->Skinned()) PaintTransparentCorners(Data, 0, 15);
  Data->SetBGChanged(false);
  return true;
}

void PaintFace(forms::TWinControl* Control, TsCommonData* Data, win::HDC DC, const std::function<bool()>& Prepare,
               bool CheckUpdates) {
  win::PAINTSTRUCT ps{};
  const bool own = DC == nullptr;
  win::HDC dc = DC;
  if (own) dc = win::BeginPaint(Control->Handle(), &ps);
  if (dc) {
    const int saved = win::SaveDC(dc);
    const bool skip = CheckUpdates && (CheckUpdating(Data, false) || StateAnimationActive(Data));
    if (!skip && Prepare() && Data->FCacheBmp)
      win::BitBlt(dc, 0, 0, Control->Width(), Control->Height(), Data->FCacheBmp->Canvas()->Handle(), 0, 0,
                  win::SRCCOPY);
    win::RestoreDC(dc, saved);
  }
  if (own) win::EndPaint(Control->Handle(), &ps);
}

}  // namespace checkface

// ---- TacSkinnedCheck ------------------------------------------------------------------------------------------------

template <class Base>
TacSkinnedCheck<Base>::TacSkinnedCheck(rtl::TComponent* AOwner, int COC) : Base(AOwner) {
  FCommonData = new TsCommonData(this, false);
  FCommonData->COC = COC;
  FGlyphChecked = new TBitmap;
  FGlyphUnChecked = new TBitmap;
}

template <class Base>
TacSkinnedCheck<Base>::~TacSkinnedCheck() {
  delete FCommonData;
  FCommonData = nullptr;
  delete FGlyphChecked;
  delete FGlyphUnChecked;
}

template <class Base>
void TacSkinnedCheck<Base>::AfterConstruction() {
  Base::AfterConstruction();
  FCommonData->Loaded(true);
}

template <class Base>
void TacSkinnedCheck<Base>::Loaded() {
  Base::Loaded();
  FCommonData->Loaded(true);
  AdjustSize();
}

// Margin and indent move caption and glyph: the face is rebuilt.
template <class Base>
void TacSkinnedCheck<Base>::SetMargin(int Value) {
  if (FMargin == Value) return;
  FMargin = Value;
  AdjustSize();
  FCommonData->Invalidate(false);
}

template <class Base>
void TacSkinnedCheck<Base>::SetTextIndent(int Value) {
  if (FTextIndent == Value) return;
  FTextIndent = Value;
  AdjustSize();
  FCommonData->Invalidate(false);
}

template <class Base>
void TacSkinnedCheck<Base>::SetShowFocus(bool Value) {
  if (FShowFocus == Value) return;
  FShowFocus = Value;
  this->Invalidate();
}

template <class Base>
void TacSkinnedCheck<Base>::SetVerticalAlign(TvaAlign Value) {
  if (FVerticalAlign == Value) return;
  FVerticalAlign = Value;
  this->Repaint();
}

template <class Base>
void TacSkinnedCheck<Base>::SetDisabledKind(TsDisabledKind Value) {
  if (FDisabledKind == Value) return;
  FDisabledKind = Value;
  FCommonData->Invalidate(false);
}

template <class Base>
void TacSkinnedCheck<Base>::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  AdjustSize();
}

template <class Base>
void TacSkinnedCheck<Base>::AdjustSize() {
  if (!FAutoSize || Loading() || !FCommonData) return;
  this->SetBounds(this->Left(), this->Top(), this->Width(), this->Height());
}

template <class Base>
bool TacSkinnedCheck<Base>::CheckNewSize(int& NewWidth, int& NewHeight) {
  Base::CheckNewSize(NewWidth, NewHeight);
  int w = NewWidth, h = NewHeight;
  // Deliberate: one placed by hand, or by its parent's OnAlignPosition, takes the size of its caption; an aligned
  // one the room.
  const bool byHand = this->Align() == forms::TAlign::alNone || this->Align() == forms::TAlign::alCustom;
  if (FCommonData && FAutoSize && byHand && CanAutoSize(w, h)) {
    NewWidth = w;
    NewHeight = h;
  }
  return true;
}

template <class Base>
bool TacSkinnedCheck<Base>::CanAutoSize(int& NewWidth, int& NewHeight) {
  if (Loading() || !FAutoSize) return !FCommonData->Skinned();
  checkface::AutoSizeFor(this, FCommonData, this->WordWrap(), FMargin, FTextIndent, AutoSizeGlyph(), NewWidth,
                         NewHeight);
  return true;
}

template <class Base>
void TacSkinnedCheck<Base>::WndProc(TMessage& M) {
  TsCommonData* d = FCommonData;
  if (!d) {
    Base::WndProc(M);
    return;
  }
  if (OwnMessage(M)) return;
  if (M.Msg == SM_ALPHACMD && HandleOwnCommand(M)) return;
  if ((M.Msg == forms::CM_FONTCHANGED || M.Msg == forms::CM_TEXTCHANGED) && FollowCaptionSize(M)) return;
  const bool skinned = d->Skinned(true);
  if (skinned) {
    if (SkinnedFocusMessage(M)) return;
    if ((M.Msg == forms::CM_MOUSEENTER || M.Msg == forms::CM_MOUSELEAVE) && SkinnedHover(M)) return;
  }
  if (ControlIsReady(this)) {
    if (skinned) {
      // Under a skin the face is the control's own: the platform neither greys nor frames it.
      if (HandleCommonMessage(M, d) || M.Msg == win::WM_ENABLE || M.Msg == win::WM_NCPAINT || SkinnedMessage(M)) return;
    } else if (UnskinnedMessage(M)) {
      return;
    }
  }
  Base::WndProc(M);
}

template <class Base>
int TacSkinnedCheck<Base>::CurrentState() {
  if (FPressed) return 2;
  if (FReadOnly || GetCtrlState(FCommonData) == 0) return 0;
  return 1;
}

template <class Base>
TAlignment TacSkinnedCheck<Base>::GetControlsAlignment() const {
  TAlignment a = this->Alignment();
  if (this->UseRightToLeftAlignment())
    a = a == TAlignment::taLeftJustify ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
  return a;
}

template <class Base>
int TacSkinnedCheck<Base>::GlyphTop(int H, int Inset) const {
  switch (FVerticalAlign) {
    case TvaAlign::vaTop: return Inset;
    case TvaAlign::vaBottom: return this->Height() - H - Inset;
    default: return (this->Height() - H) / 2;
  }
}

template <class Base>
void TacSkinnedCheck<Base>::SkinApplied(TMessage& M) {
  HandleSkinCommand(M, FCommonData);
}

template <class Base>
bool TacSkinnedCheck<Base>::HandleOwnCommand(TMessage& M) {
  TsCommonData* d = FCommonData;
  const bool ownManager = reinterpret_cast<TsSkinManager*>(M.LParam) == d->SkinManager();
  switch (AlphaCmdOf(M)) {
    case skcSkinLoaded:
      if (!ownManager) return false;
      HandleSkinCommand(M, d);
      return true;
    case skcSkinRemoved:
      if (!ownManager) return false;
      HandleSkinCommand(M, d);
      // The platform's own check mark is put right again. Deliberate: its look needs no window theme handed back: the
      // platform's check boxes draw no themed parts.
      if (this->HandleAllocated()) win::SendMessageW(this->Handle(), win::BM_SETCHECK, PlatformCheckState(), 0);
      this->Repaint();
      return true;
    case skcSkinApplied:
      if (!ownManager) return false;
      SkinApplied(M);
      AdjustSize();
      this->Repaint();
      return true;
    case skcIsSkinned: M.Result = 1; return true;
    case skcGetDefaultSection: {
      TsSkinManager* m = d->SkinManager();
      if (!m) return false;
      M.Result = 1 + m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssCheckBox)];
      return true;
    }
    case skcPrepareCache: PrepareCache(); return true;
    case skcGetApplication: M.Result = reinterpret_cast<win::LRESULT>(forms::Application); return true;
    default: return false;
  }
}

template <class Base>
bool TacSkinnedCheck<Base>::SkinnedFocusMessage(TMessage& M) {
  TsCommonData* d = FCommonData;
  switch (M.Msg) {
    case win::WM_SETFOCUS:
    case forms::CM_ENTER:
      if (Designing()) return false;
      if (!this->IsEnabledInParents()) return true;
      Base::WndProc(M);
      d->SetBGChanged(true);
      if (StateAnimationActive(d) && d->AnimTimer)
        d->AnimTimer->TimeHandler();
      else
        this->Repaint();
      return true;
    case win::WM_KILLFOCUS:
    case forms::CM_EXIT:
      if (!this->IsEnabledInParents() || Designing()) return false;
      StopStateAnimation(d);
      SendSetRedraw(this->Handle(), 0);
      Base::WndProc(M);
      SendSetRedraw(this->Handle(), 1);
      d->FFocused = false;
      d->FMouseAbove = false;
      d->Invalidate(false);
      return true;
    default: return false;
  }
}

template <class Base>
bool TacSkinnedCheck<Base>::SkinnedSpaceDown(TMessage& M) {
  if (M.WParam != win::VK_SPACE || !this->IsEnabledInParents() || Designing()) return false;
  if (FReadOnly) return true;
  FPressed = true;
  if (!this->Focused() && this->CanFocus()) this->SetFocus();
  this->Repaint();
  if (this->OnKeyDown) {
    win::WORD key = static_cast<win::WORD>(M.WParam);
    this->OnKeyDown(this, key, forms::KeyDataToShiftState(M.LParam));
  }
  return true;
}

template <class Base>
bool TacSkinnedCheck<Base>::SkinnedSpaceUp(TMessage& M) {
  if (M.WParam != win::VK_SPACE || !this->IsEnabledInParents() || Designing()) return false;
  if (FReadOnly) return true;
  const bool pressed = FPressed;
  FPressed = false;
  SpaceReleased(pressed);
  if (this->OnKeyUp) {
    win::WORD key = static_cast<win::WORD>(M.WParam);
    this->OnKeyUp(this, key, forms::KeyDataToShiftState(M.LParam));
  }
  return true;
}

template <class Base>
bool TacSkinnedCheck<Base>::SkinnedButtonDown(TMessage& M, bool Reverse) {
  if (!this->IsEnabledInParents() || Designing()) return false;
  if (FReadOnly) return true;
  FPressed = true;
  TsCommonData* d = FCommonData;
  AnimateControlState(d, tsBlend, WindowBlendStep, true, Reverse,
                      AnimEventAllowed(TacAnimatEvent::aeMouseDown, FAnimatEvents, d->SkinManager()));
  if (!this->Focused() && this->CanFocus()) this->SetFocus();
  if (M.Msg == win::WM_LBUTTONDBLCLK)
    this->DblClick();
  else
    this->MouseDown(forms::TMouseButton::mbLeft, forms::KeyboardStateToShiftState(), win::GET_X_LPARAM(M.LParam),
                    win::GET_Y_LPARAM(M.LParam));
  return true;
}

template <class Base>
bool TacSkinnedCheck<Base>::EraseFromCache(TMessage& M) {
  TsCommonData* d = FCommonData;
  if (M.WParam && d->FCacheBmp && !d->BGChanged && !StateAnimationActive(d)) {
    const TRect all{0, 0, this->Width(), this->Height()};
    CopyCacheExcludingChildren(this, d, all, all, reinterpret_cast<win::HDC>(M.WParam), false);
  }
  M.Result = 1;
  return true;
}

template <class Base>
void TacSkinnedCheck<Base>::MouseEntered() {
  TsCommonData* d = FCommonData;
  d->FMouseAbove = true;
  AnimateControlState(d, tsFadeIn, WindowBlendStep, true, false,
                      AnimEventAllowed(TacAnimatEvent::aeMouseEnter, FAnimatEvents, d->SkinManager()));
}

template <class Base>
void TacSkinnedCheck<Base>::MouseLeft() {
  TsCommonData* d = FCommonData;
  d->FMouseAbove = false;
  FPressed = false;
  AnimateControlState(d, tsFadeOut, WindowBlendStep, false, false,
                      AnimEventAllowed(TacAnimatEvent::aeMouseLeave, FAnimatEvents, d->SkinManager()));
}

template <class Base>
bool TacSkinnedCheck<Base>::FollowCaptionSize(TMessage& M) {
  if (!FAutoSize) return false;
  if (!Designing() && this->Parent() && this->Parent()->HandleAllocated()) this->HandleNeeded();
  Base::WndProc(M);
  AdjustSize();
  return true;
}

template <class Base>
bool TacSkinnedCheck<Base>::UnskinnedMessage(TMessage& M) {
  switch (M.Msg) {
    case win::BM_SETCHECK:
    case win::BM_SETSTATE:
      // Taken as it comes while the window is made or the control loads.
      return this->HandleAllocated() && !Loading() && FPressed && FReadOnly;
    case win::WM_LBUTTONDBLCLK: return FReadOnly;
    case win::WM_KEYDOWN:
    case win::WM_LBUTTONDOWN: FPressed = true; return false;
    case win::WM_KEYUP:
    case win::WM_LBUTTONUP: FPressed = false; return false;
    default: return false;
  }
}

template class TacSkinnedCheck<forms::TCheckBox>;
template class TacSkinnedCheck<forms::TRadioButton>;

}  // namespace skin
