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
    q.AnswerType = 1;
    q.Color = GetControlBgColor(Control);
  }
  if (q.AnswerType == 3) {
    Data->FUpdating = true;
    return false;
  }
  const TCacheInfo ci = BackgroundQueryToCacheInfo(q);
  const TRect all{0, 0, cache->Width(), Control->Height()};
  const TPoint at{Control->Left(), Control->Top()};
  if (Data->Skinned()) {
    TacControlLook look;
    look.SkinData = Data->CommonSkinData();
    look.SkinIndex = Data->SkinIndex;
    look.ColorTone = Data->ColorTone();
    look.HUEOffset = Data->HUEOffset();
    look.Saturation = Data->Saturation();
    PaintControlSkin(look, ci, true, cache, at, all, State);
  } else {
    FillRectWithColor(cache->Canvas()->Handle(), all, Control->Color());
  }
  Content();
  if (!Control->Enabled()) ApplyDisabledKind(cache, Kind, Control, at, ci);
  // The section's see-through corners show the parent.
  if (TacSkinData* sd = Data->Skinned() ? Data->CommonSkinData() : nullptr;
      sd && IsValidSection(sd, Data->SkinIndex)) {
    const int border = sd->gd[static_cast<size_t>(Data->SkinIndex)].BorderIndex;
    if (IsValidImage(sd, border)) RepairTransparentCorners(cache, sd->ma[static_cast<size_t>(border)], 0, 15, q);
  }
  Data->BGChanged = false;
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

// ---- TsCheckBox -----------------------------------------------------------------------------------------------------

TsCheckBox::TsCheckBox(rtl::TComponent* AOwner) : forms::TCheckBox(AOwner) {
  FCommonData = new TsCommonData(this, false);
  FCommonData->COC = COC_TsCheckBox;
  FImageChangeLink = new forms::TChangeLink;
  FImageChangeLink->OnChange = [this](rtl::TObject*) { FCommonData->Invalidate(false); };
  FGlyphChecked = new TBitmap;
  FGlyphUnChecked = new TBitmap;
  AdjustSize();
}

TsCheckBox::~TsCheckBox() {
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  delete FImageChangeLink;
  delete FCommonData;
  FCommonData = nullptr;
  delete FGlyphChecked;
  delete FGlyphUnChecked;
}

void TsCheckBox::AfterConstruction() {
  forms::TCheckBox::AfterConstruction();
  FCommonData->Loaded(true);
}

void TsCheckBox::Loaded() {
  forms::TCheckBox::Loaded();
  FCommonData->Loaded(true);
  AdjustSize();
}

void TsCheckBox::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  forms::TCheckBox::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == FImages) {
    FImages->UnRegisterChanges(FImageChangeLink);
    FImages = nullptr;
    if (FCommonData) FCommonData->Invalidate(false);
  }
}

void TsCheckBox::SetChecked(bool Value) {
  if (Loading()) {
    forms::TCheckBox::SetChecked(Value);
    return;
  }
  const bool changed = Value != Checked();
  if (changed) FCommonData->BGChanged = true;
  forms::TCheckBox::SetChecked(Value);
  if (FCommonData->BGChanged) Repaint();
  if (changed && OnValueChanged) OnValueChanged(this);
}

void TsCheckBox::Toggle() {
  if (FReadOnly) return;
  forms::TCheckBox::Toggle();
}

void TsCheckBox::SetMargin(int Value) {
  if (FMargin == Value) return;
  FMargin = Value;
  AdjustSize();
  Invalidate();
}

void TsCheckBox::SetTextIndent(int Value) {
  if (FTextIndent == Value) return;
  FTextIndent = Value;
  AdjustSize();
  Invalidate();
}

void TsCheckBox::SetShowFocus(bool Value) {
  if (FShowFocus == Value) return;
  FShowFocus = Value;
  Invalidate();
}

void TsCheckBox::SetVerticalAlign(TvaAlign Value) {
  if (FVerticalAlign == Value) return;
  FVerticalAlign = Value;
  Repaint();
}

void TsCheckBox::SetDisabledKind(TsDisabledKind Value) {
  if (FDisabledKind == Value) return;
  FDisabledKind = Value;
  FCommonData->Invalidate(false);
}

void TsCheckBox::SetImages(forms::TCustomImageList* Value) {
  if (FImages == Value) return;
  if (FImages) {
    FImages->UnRegisterChanges(FImageChangeLink);
    FImages->RemoveFreeNotification(this);
  }
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink);
    FImages->FreeNotification(this);
  }
  AdjustSize();
  FCommonData->Invalidate(false);
}

void TsCheckBox::SetByIndex(int Index, int Value) {
  int* field = Index == 0 ? &FImgChecked : Index == 1 ? &FImgUnchecked : &FImgGrayed;
  if (*field == Value) return;
  *field = Value;
  AdjustSize();
  // Repainted when the image shown now changed.
  if ((Index == 0 && Checked()) || (Index == 1 && State() == TCheckBoxState::cbUnchecked)) FCommonData->Invalidate(false);
}

void TsCheckBox::SetGlyph(TBitmap* Field, TBitmap* Value) {
  if (Value) Field->Assign(Value);
  else Field->Assign(nullptr);
  AdjustSize();
  FCommonData->Invalidate(false);
}

void TsCheckBox::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  AdjustSize();
}

void TsCheckBox::AdjustSize() {
  if (!FAutoSize || Loading() || !FCommonData) return;
  SetBounds(Left(), Top(), Width(), Height());
}

bool TsCheckBox::CheckNewSize(int& NewWidth, int& NewHeight) {
  forms::TCheckBox::CheckNewSize(NewWidth, NewHeight);
  int w = NewWidth, h = NewHeight;
  if (FCommonData && FAutoSize && Align() == forms::TAlign::alNone && CanAutoSize(w, h)) {
    NewWidth = w;
    NewHeight = h;
  }
  return true;
}

bool TsCheckBox::CanAutoSize(int& NewWidth, int& NewHeight) {
  if (Loading() || !FAutoSize) return !FCommonData->Skinned();
  checkface::AutoSizeFor(this, FCommonData, WordWrap(), FMargin, FTextIndent, CheckSize(), NewWidth, NewHeight);
  return true;
}

// ---- States and places ------------------------------------------------------------------------------------------------

int TsCheckBox::CurrentState() {
  if (FPressed) return 2;
  if (FReadOnly || GetCtrlState(FCommonData) == 0) return 0;
  return 1;
}

TAlignment TsCheckBox::GetControlsAlignment() const {
  TAlignment a = Alignment();
  if (BiDiMode() != forms::TBiDiMode::bdLeftToRight)
    a = a == TAlignment::taLeftJustify ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
  return a;
}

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
      if (const TsMaskData* image = checkface::SkinImage(d, d->CommonSkinData()->CheckBox[static_cast<size_t>(State())]))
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
  int top;
  switch (FVerticalAlign) {
    case TvaAlign::vaTop: top = FMargin; break;
    case TvaAlign::vaBottom: top = Height() - s.cy - FMargin; break;
    default: top = (Height() - s.cy) / 2;
  }
  TRect r{FMargin, top, FMargin + s.cx, top + s.cy};
  if (!NoMirror && GetControlsAlignment() == TAlignment::taLeftJustify) MirrorRect(r, Width(), Height(), true);
  return r;
}

TRect TsCheckBox::SkinCheckRect(int Index) {
  const TsMaskData* image = checkface::SkinImage(FCommonData, Index);
  const int w = image ? image->Width : 0, h = image ? image->Height : 0;
  int top;
  switch (FVerticalAlign) {
    case TvaAlign::vaTop: top = 0; break;
    case TvaAlign::vaBottom: top = Height() - h; break;
    default: top = (Height() - h) / 2;
  }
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
    const win::UINT flags = wrap | (BiDiMode() == forms::TBiDiMode::bdRightToLeft ? win::DT_RTLREADING : 0);
    WriteControlText(canvas, caption, Enabled() || d->Skinned(), true, d->SkinManager(), CurrentState() > 0 ? 1 : 0,
                     d, flags, r);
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
      cache->Canvas()->Font()->SetColor(d->Skinned() ? GetSectionFontColor(this, d->SkinIndex, d->SkinManager(),
                                                                           CurrentState(), d)
                                                     : Font()->Color());
      FImages->Draw(cache->Canvas(), r.left, r.top, index, true);
    } else {
      TBitmap bmp;
      bool ok;
      if (auto* alpha = dynamic_cast<TacImageList*>(FImages)) ok = alpha->GetBitmap32(index, &bmp, 0);
      else ok = FImages->GetBitmap(index, &bmp);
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
  checkface::PaintFace(this, d, dc, [this] { return PrepareCache(); }, Skinned);
}

// ---- Window procedure -------------------------------------------------------------------------------------------------

bool TsCheckBox::HandleOwnCommand(TMessage& M) {
  TsCommonData* d = FCommonData;
  const bool ownManager = reinterpret_cast<TsSkinManager*>(M.LParam) == d->SkinManager();
  switch (static_cast<int>(M.WParam >> 16)) {
    case skcSkinLoaded:
      if (!ownManager) return false;
      HandleSkinCommand(M, d);
      return true;
    case skcSkinRemoved:
      if (!ownManager) return false;
      HandleSkinCommand(M, d);
      // The platform's own check mark is put right again.
      if (HandleAllocated()) win::SendMessageW(Handle(), win::BM_SETCHECK, static_cast<win::WPARAM>(State()), 0);
      Repaint();
      return true;
    case skcSkinApplied:
      if (!ownManager) return false;
      HandleSkinCommand(M, d);
      AdjustSize();
      Repaint();
      return true;
    case skcIsSkinned:
      M.Result = 1;
      return true;
    case skcGetDefaultSection: {
      TsSkinManager* m = d->SkinManager();
      if (!m) return false;
      M.Result = 1 + m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssCheckBox)];
      return true;
    }
    case skcPrepareCache:
      PrepareCache();
      return true;
    case skcGetApplication:
      M.Result = reinterpret_cast<win::LRESULT>(forms::Application);
      return true;
    default:
      return false;
  }
}

void TsCheckBox::PressAnimation() {
  TsCommonData* d = FCommonData;
  AnimateControlState(d, 2, WindowBlendStep, true, true,
                      AnimEventAllowed(TacAnimatEvent::aeMouseDown, FAnimatEvents, d->SkinManager()));
}

// The new state is shown at once, whatever the press animation was doing.
void TsCheckBox::AfterToggle() {
  StopStateAnimation(FCommonData);
  FCommonData->BGChanged = true;
  Repaint();
}

bool TsCheckBox::SkinnedMessage(TMessage& M) {
  TsCommonData* d = FCommonData;
  const bool visible = HandleAllocated() && win::IsWindowVisible(Handle());
  const bool active = Enabled() && !Designing();
  switch (M.Msg) {
    case win::WM_ENABLE:
    case win::WM_NCPAINT:
      return true;
    case win::WM_PAINT:
      if (!visible) return false;
      PaintHandler(M, true);
      return !Designing();
    case win::WM_ERASEBKGND:
      if (!visible) return false;
      if (M.WParam && d->FCacheBmp && !d->BGChanged && !StateAnimationActive(d))
        CopyCacheExcludingChildren(this, d, {0, 0, Width(), Height()}, {0, 0, Width(), Height()},
                                   reinterpret_cast<win::HDC>(M.WParam), false);
      M.Result = 1;
      return true;
    case win::BM_SETCHECK:
      StopStateAnimation(d);
      SetCheckValue(static_cast<win::LRESULT>(M.WParam));
      d->BGChanged = true;
      Repaint();
      return true;
    case win::WM_KEYDOWN:
      if (M.WParam != win::VK_SPACE || !active) return false;
      if (FReadOnly) return true;
      FPressed = true;
      if (!Focused() && CanFocus()) SetFocus();
      Repaint();
      if (OnKeyDown) {
        win::WORD key = static_cast<win::WORD>(M.WParam);
        OnKeyDown(this, key, forms::KeyDataToShiftState(M.LParam));
      }
      return true;
    case win::WM_KEYUP:
      if (M.WParam != win::VK_SPACE || !active) return false;
      if (FReadOnly) return true;
      if (FPressed) {
        FPressed = false;
        Toggle();
      }
      if (OnKeyUp) {
        win::WORD key = static_cast<win::WORD>(M.WParam);
        OnKeyUp(this, key, forms::KeyDataToShiftState(M.LParam));
      }
      AfterToggle();
      return true;
    case win::WM_UPDATEUISTATE:
      return true;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
      if (!active) return false;
      if (FReadOnly) return true;
      FPressed = true;
      PressAnimation();
      if (!Focused() && CanFocus()) SetFocus();
      if (M.Msg == win::WM_LBUTTONDBLCLK)
        DblClick();
      else
        MouseDown(forms::TMouseButton::mbLeft, forms::KeyboardStateToShiftState(),
                  static_cast<short>(M.LParam & 0xFFFF), static_cast<short>((M.LParam >> 16) & 0xFFFF));
      return true;
    case win::WM_LBUTTONUP:
      if (!active) return false;
      if (!FReadOnly) {
        if (FPressed) {
          FPressed = false;
          Toggle();
        }
        FPressed = false;
      }
      MouseUp(forms::TMouseButton::mbLeft, forms::KeyboardStateToShiftState(), static_cast<short>(M.LParam & 0xFFFF),
              static_cast<short>((M.LParam >> 16) & 0xFFFF));
      if (!FReadOnly) AfterToggle();
      return true;
    case win::WM_PRINT:
      d->FUpdating = false;
      PaintHandler(M, true);
      return true;
    case SM_ALPHACMD:
      if (static_cast<int>(M.WParam >> 16) == skcParentUpdated) {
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
        AnimateControlState(d, CurrentState(), WindowBlendStep, true, false,
                            AnimEventAllowed(TacAnimatEvent::aeMouseUp, FAnimatEvents, d->SkinManager()));
      else
        d->Invalidate(false);
      return false;
    default:
      return false;
  }
}

void TsCheckBox::WndProc(TMessage& M) {
  TsCommonData* d = FCommonData;
  if (!d) {
    forms::TCheckBox::WndProc(M);
    return;
  }
  if (M.Msg == win::WM_SETTEXT && HandleAllocated() && win::IsWindowVisible(Handle())) {
    SendSetRedraw(Handle(), 0);
    forms::TCheckBox::WndProc(M);
    SendSetRedraw(Handle(), 1);
    d->Invalidate(false);
    return;
  }
  if (M.Msg == SM_ALPHACMD && HandleOwnCommand(M)) return;
  switch (M.Msg) {
    case forms::CM_VISIBLECHANGED:
      d->SetCommonSkinData(nullptr);
      break;
    case forms::CM_FONTCHANGED:
    case forms::CM_TEXTCHANGED:
      // The size follows the new caption or font whether or not the window exists yet.
      if (FAutoSize) {
        if (!Designing() && Parent() && Parent()->HandleAllocated()) HandleNeeded();
        forms::TCheckBox::WndProc(M);
        AdjustSize();
        return;
      }
      break;
    default:
      break;
  }
  const bool skinned = d->Skinned(true);
  const bool active = Enabled() && !Designing();
  if (skinned) {
    switch (M.Msg) {
      case win::WM_SETFOCUS:
      case forms::CM_ENTER:
        if (Designing()) break;
        if (!Enabled()) return;
        forms::TCheckBox::WndProc(M);
        d->BGChanged = true;
        if (StateAnimationActive(d) && d->AnimTimer) d->AnimTimer->TimeHandler();
        else Repaint();
        return;
      case win::WM_KILLFOCUS:
      case forms::CM_EXIT:
        if (!active) break;
        StopStateAnimation(d);
        SendSetRedraw(Handle(), 0);
        forms::TCheckBox::WndProc(M);
        SendSetRedraw(Handle(), 1);
        d->FFocused = false;
        d->FMouseAbove = false;
        d->Invalidate(false);
        return;
      case forms::CM_MOUSEENTER:
        if (active && !d->FMouseAbove) {
          d->FMouseAbove = true;
          AnimateControlState(d, 1, WindowBlendStep, true, false,
                              AnimEventAllowed(TacAnimatEvent::aeMouseEnter, FAnimatEvents, d->SkinManager()));
        }
        forms::TCheckBox::WndProc(M);
        return;
      case forms::CM_MOUSELEAVE:
        if (active && d->FMouseAbove) {
          d->FMouseAbove = false;
          FPressed = false;
          AnimateControlState(d, 0, WindowBlendStep, false, false,
                              AnimEventAllowed(TacAnimatEvent::aeMouseLeave, FAnimatEvents, d->SkinManager()));
        }
        forms::TCheckBox::WndProc(M);
        return;
      default:
        break;
    }
  }
  if (ControlIsReady(this)) {
    if (skinned && HandleCommonMessage(M, d)) return;
    if (skinned) {
      if (SkinnedMessage(M)) return;
    } else {
      const bool creating = !HandleAllocated();
      switch (M.Msg) {
        case win::WM_PAINT:
          if (HasCustomGlyph() && HandleAllocated() && win::IsWindowVisible(Handle())) {
            PaintHandler(M, false);
            if (!Designing()) return;
          }
          break;
        case win::BM_SETCHECK:
        case win::BM_SETSTATE:
          if (FPressed && FReadOnly && !creating) return;
          break;
        case win::WM_LBUTTONDBLCLK:
          if (FReadOnly) return;
          break;
        case win::WM_KEYDOWN:
        case win::WM_LBUTTONDOWN:
          FPressed = true;
          break;
        case win::WM_KEYUP:
        case win::WM_LBUTTONUP:
          FPressed = false;
          break;
        default:
          break;
      }
    }
  }
  forms::TCheckBox::WndProc(M);
}

}  // namespace skin
