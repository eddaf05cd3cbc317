#include "skin/controls/sBitBtn.h"

#include <algorithm>
#include <memory>

#include "platform/forms/actions.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "skin/controls/sButton.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/StdLook.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {
// Set while the button passes a focus change to the platform with redrawing switched off.
bool focusReentry = false;

// Whether the window with the keyboard focus is an owner-drawn push-type button (a skinned push or bitmap button):
// a default button then shows the normal look, since pressing Enter goes to the focused button. Deliberate: the
// button type is read from the style's type bits, not from bit 0x0008 alone, which radio buttons and upper-case
// edits carry too and which would take the default look away while they have the focus.
bool FocusOnOwnerDrawnButton(win::HWND Focus) {
  if (!dynamic_cast<forms::TButton*>(forms::FindControl(Focus))) return false;
  const auto style = static_cast<win::DWORD>(win::GetWindowLongW(Focus, win::GWL_STYLE));
  return (style & win::BS_TYPEMASK) == win::BS_OWNERDRAW;
}
}  // namespace

TsBitBtn::TsBitBtn(rtl::TComponent* AOwner)
    : forms::TBitBtn(AOwner),
      FCore(
          this, FCommonData, [this](forms::TMessage& m) { forms::TBitBtn::WndProc(m); },
          [this](win::HDC dc) { PaintHandler(dc); }, focusReentry) {
  FCommonData = new TsCtrlSkinData(this, true);
  FCommonData->COC = COC_TsBitBtn;
  SetControlStyle(ControlStyle() - forms::TControlStyle{forms::TControlStyleFlag::csOpaque});
  FImageChangeLink = new forms::TChangeLink;
  FImageChangeLink->OnChange = [this](rtl::TObject* Sender) { ImagesChanged(Sender); };
  SetMargin(-1);
  SetWordWrap(true);
  // A new glyph bitmap makes the face stale.
  Glyph()->OnChange = [this](rtl::TObject*) {
    if (FCommonData) FCommonData->SetBGChanged(true);
    Invalidate();
  };
  OldLayout = Layout();
}

TsBitBtn::~TsBitBtn() {
  Glyph()->OnChange = nullptr;
  delete FImageChangeLink;
  FImageChangeLink = nullptr;
  delete FCommonData;
  FCommonData = nullptr;
}

void TsBitBtn::AfterConstruction() {
  forms::TBitBtn::AfterConstruction();
  if (!FCommonData) return;
  if (FCommonData->FCacheBmp) FCommonData->FCacheBmp->Canvas()->Font()->Assign(Font());
  FCommonData->Loaded(true);
}

void TsBitBtn::Loaded() {
  forms::TBitBtn::Loaded();
  if (!FCommonData) return;
  if (FCommonData->FCacheBmp) FCommonData->FCacheBmp->Canvas()->Font()->Assign(Font());
  FCommonData->Loaded(true);
  if (HasImage()) Glyph()->Assign(nullptr);
}

void TsBitBtn::ActionChange(rtl::TObject* Sender, bool CheckDefaults) {
  forms::TBitBtn::ActionChange(Sender, CheckDefaults);
  auto* a = dynamic_cast<forms::TCustomAction*>(Sender);
  if (!a || (ComponentState() & rtl::csLoading)) return;
  if (!FImages && a->ActionList()) SetImages(a->ActionList()->Images());
  if (FImageIndex < 0) SetImageIndex(a->ImageIndex());
  if (!(ComponentState() & rtl::csDestroying) && FCommonData) FCommonData->Invalidate(false);
}

void TsBitBtn::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  forms::TBitBtn::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == FImages) SetImages(nullptr);
}

void TsBitBtn::Invalidate() {
  if (FCommonData && Layout() != OldLayout) {
    OldLayout = Layout();
    FCommonData->SetBGChanged(true);
  }
  forms::TBitBtn::Invalidate();
}

void TsBitBtn::SetButtonStyle(bool ADefault) {
  forms::TBitBtn::SetButtonStyle(ADefault);
  IsFocused = ADefault;
  if (FCommonData && !Destroying()) FCommonData->Invalidate(false);
}

void TsBitBtn::ImagesChanged(rtl::TObject*) {
  if (FImages) FCommonData->Invalidate(false);
}

// ---- Properties ------------------------------------------------------------------------------------------------------

void TsBitBtn::SetBoolProp(int Index, bool Value) {
  bool* fields[] = {&FAcceptsControls, &FDrawOverBorder, &FReflected, &FShowCaption, &FShowFocus};
  bool& field = *fields[Index];
  if (field == Value) return;
  field = Value;
  if (Index == 0) {
    forms::TControlStyle s = ControlStyle();
    if (Value)
      s.Include(forms::TControlStyleFlag::csAcceptsControls);
    else
      s.Exclude(forms::TControlStyleFlag::csAcceptsControls);
    SetControlStyle(s);
    return;
  }
  FCommonData->Invalidate(false);
}

void TsBitBtn::SetIntProp(int Index, int Value) {
  int* fields[] = {&FBlend, &FFocusMargin, &FImageIndex, &FOffset};
  if (Index == 0) Value = std::clamp(Value, 0, 100);
  int& field = *fields[Index];
  if (field == Value) return;
  field = Value;
  FCommonData->Invalidate(false);
}

void TsBitBtn::SetDown(bool Value) {
  if (FDown == Value) return;
  FDown = Value;
  FCommonData->Invalidate(false);
}

bool TsBitBtn::Grayed() {
  if (FGrayed) return true;
  TsSkinManager* m = FCommonData->SkinManager();
  return FCommonData->Skinned() && m && m->Effects()->DiscoloredGlyphs();
}

void TsBitBtn::SetGrayed(bool Value) {
  if (FGrayed == Value) return;
  FGrayed = Value;
  FCommonData->Invalidate(false);
}

namespace {
template <typename T>
bool Store(T& Field, const T& Value) {
  if (Field == Value) return false;
  Field = Value;
  return true;
}
}  // namespace

void TsBitBtn::SetAlignment(forms::TAlignment Value) {
  if (Store(FAlignment, Value)) FCommonData->Invalidate(false);
}
void TsBitBtn::SetTextAlignment(forms::TAlignment Value) {
  if (Store(FTextAlignment, Value)) FCommonData->Invalidate(false);
}
void TsBitBtn::SetVerticalAlignment(forms::TVerticalAlignment Value) {
  if (Store(FVerticalAlignment, Value)) FCommonData->Invalidate(false);
}
void TsBitBtn::SetDisabledGlyphKind(TsDisabledGlyphKind Value) {
  if (Store(FDisabledGlyphKind, Value)) FCommonData->Invalidate(false);
}
void TsBitBtn::SetDisabledKind(TsDisabledKind Value) {
  if (Store(FDisabledKind, Value)) FCommonData->Invalidate(false);
}
void TsBitBtn::SetFocusedColor(TColor Value) {
  if (Store(FFocusedColor, Value)) FCommonData->Invalidate(false);
}
void TsBitBtn::SetGlyphColorTone(TColor Value) {
  if (Store(FGlyphColorTone, Value)) FCommonData->Invalidate(false);
}

void TsBitBtn::SetImages(forms::TCustomImageList* Value) {
  forms::LinkImageList(FImages, Value, FImageChangeLink, this);
  FCommonData->Invalidate(false);
}

// ---- State and measures ----------------------------------------------------------------------------------------------

int TsBitBtn::CurrentState() {
  TsCommonData* d = FCommonData;
  TsSkinManager* m = d->SkinManager();
  const bool pushed =
      (HandleAllocated() && (win::SendMessageW(Handle(), win::BM_GETSTATE, 0, 0) & win::BST_PUSHED)) || acPressRedraw;
  if (pushed && (d->FMouseAbove || !ControlState().Contains(forms::TControlStateFlag::csLButtonDown) ||
                 (m && m->Options()->NoMouseHover())))
    return 2;
  if (FDown) return 2;
  if (!Designing() && GetCtrlState(d) != 0) return 1;
  if (!Default()) return 0;
  const win::HWND focus = win::GetFocus();
  if (!focus) return 3;
  return FocusOnOwnerDrawnButton(focus) ? 0 : 3;
}

bool TsBitBtn::HasImage() {
  forms::TCustomImageList* images = GetImages();
  const int index = CurrentImageIndex();
  return images && index >= 0 && index < GetImageCount(images);
}

int TsBitBtn::GlyphWidth() {
  const int n = std::max(1, NumGlyphs());
  if (HasImage()) return GetImageWidth(GetImages(), CurrentImageIndex(), GetSkinDataPPI(FCommonData)) / n;
  if (Glyph() && Glyph()->Width() > 0) return Glyph()->Width() / n;
  return 0;
}

int TsBitBtn::GlyphHeight() {
  if (HasImage()) return GetImageHeight(GetImages(), CurrentImageIndex(), GetSkinDataPPI(FCommonData));
  if (Glyph() && Glyph()->Height() > 0) return Glyph()->Height();
  return 0;
}

forms::TSize TsBitBtn::TextRectSize() {
  const String caption = Caption();
  if (!FShowCaption || caption.empty()) return {0, 0};
  const int gw = GlyphWidth();
  int limit = Width() - 2 * Margin();
  if (gw != 0 && (Layout() == forms::TButtonLayout::blGlyphLeft || Layout() == forms::TButtonLayout::blGlyphRight))
    limit -= gw + Spacing();
  TCanvas* canvas = FCommonData->FCacheBmp->Canvas();
  canvas->Font()->Assign(Font());
  TRect r{0, 0, limit, 0};
  const win::UINT flags = GetDrawTextFlags(this, FTextAlignment) | win::DT_CALCRECT | win::DT_EXPANDTABS |
                          (WordWrap() ? win::DT_WORDBREAK : 0);
  DrawTextCapped(canvas->Handle(), caption, r, flags);
  return {std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)};
}

void TsBitBtn::CalcLayout() {
  const forms::TSize glyph{GlyphWidth(), GlyphHeight()};
  // The content is mirrored in every right-to-left mode, not only where the platform mirrors alignment.
  const int bidi = BiDiMode() != forms::TBiDiMode::bdLeftToRight ? kLayoutRightToLeft : 0;
  CalcButtonContentLayout(TRect{0, 0, Width(), Height()}, glyph, TextRectSize(), static_cast<int>(FVerticalAlignment),
                          bidi, FCaptionRect, GlyphPos, Spacing(), Margin(), static_cast<int>(FAlignment),
                          static_cast<int>(Layout()));
  if (FOffset != 0) {
    if (Layout() == forms::TButtonLayout::blGlyphLeft || Layout() == forms::TButtonLayout::blGlyphRight)
      win::OffsetRect(&FCaptionRect, FOffset, 0);
    else
      win::OffsetRect(&FCaptionRect, 0, FOffset);
  }
}

bool TsBitBtn::ContentShifted() {
  return CurrentState() == 2 && ContentShiftsOnClick(FCommonData->SkinIndex, FCommonData->CommonSkinData());
}

TRect TsBitBtn::ImgRect() {
  TRect r{GlyphPos.x, GlyphPos.y, GlyphPos.x + GlyphWidth(), GlyphPos.y + GlyphHeight()};
  if (ContentShifted()) win::OffsetRect(&r, 1, 1);
  // The reflection below the glyph needs room: the glyph moves up.
  if (FReflected) win::OffsetRect(&r, 0, -(r.right - r.left) / 6);
  return r;
}

void TsBitBtn::GetColoring(TacColoring& Coloring) {
  Coloring.ColorToneBG = Coloring.ColorGlyph = Coloring.ColorText = forms::clNone;
  // The button face's own colour as focus colour leaves the button coloured as any other.
  if (Focused() && FFocusedColor != forms::clNone && FFocusedColor != forms::clBtnFace)
    Coloring.ColorToneBG = FFocusedColor;
  else
    ColorButtonByModalResult(FCommonData, ModalResult(), CurrentState(), Coloring);
  if (OnGetColoring) OnGetColoring(this, CurrentState(), Coloring);
}

TColor TsBitBtn::GlyphColor(const TacColoring& Coloring, int State) {
  if (Coloring.ColorGlyph != forms::clNone) return Coloring.ColorGlyph;
  TsSkinManager* m = FCommonData->SkinManager();
  // A discoloured glyph keeps no tone.
  if (State == 0 && ((m && m->Effects()->DiscoloredGlyphs()) || Grayed())) return forms::clNone;
  return GetColorTone();
}

// ---- Painting -----------------------------------------------------------------------------------------------------

void TsBitBtn::DrawCaption(const TacColoring& Coloring, TCanvas* Canvas) {
  if (!FShowCaption) return;
  TsCommonData* d = FCommonData;
  TCanvas* canvas = Canvas ? Canvas : d->FCacheBmp->Canvas();
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  TRect r = FCaptionRect;
  if (ContentShifted()) win::OffsetRect(&r, 1, 1);
  const win::UINT flags = GetDrawTextFlags(this, FTextAlignment) | win::DT_EXPANDTABS | win::DT_END_ELLIPSIS |
                          (WordWrap() ? win::DT_WORDBREAK : 0);
  if (!d->Skinned()) {
    DrawStdControlText(canvas, Caption(), IsEnabledInParents(), flags, r);
    return;
  }
  TsSkinManager* m = d->SkinManager();
  if (Coloring.ColorText == forms::clNone) {
    WriteControlText(canvas, Caption(), true, Coloring.ColorToneBG == forms::clNone, m, CurrentState(), d, flags, r);
  } else {
    canvas->Font()->SetColor(ResolveSkinColor(Coloring.ColorText, m) & 0xFFFFFF);
    win::SetBkMode(canvas->Handle(), win::TRANSPARENT);
    win::SetTextColor(canvas->Handle(), static_cast<win::COLORREF>(forms::ColorToRGB(canvas->Font()->Color())));
    DrawTextCapped(canvas->Handle(), Caption(), r, flags);
  }
  if (IsEnabledInParents() && Focused() && m && m->ButtonsOptions()->ShowFocusRect() && !Caption().empty() &&
      FShowFocus) {
    win::InflateRect(&r, FFocusMargin + 1, FFocusMargin);
    if (const TsGeneralData* g = ButtonSection(d)) {
      const int st = std::max(0, std::min(2, g->States));
      DrawDottedFocusFrame(canvas, r, g->Props[static_cast<size_t>(st)].FontColor.Color, forms::clNone);
    }
  }
}

bool TsBitBtn::PrepareCache() {
  TCacheInfo ci;
  if (!FCore.StartCache(ci)) return false;
  TsCommonData* d = FCommonData;
  TBitmap* bmp = d->FCacheBmp;
  const int s = ButtonSkinState(d, CurrentState());
  const TRect all{0, 0, Width(), Height()};
  PaintControlBackground(d, ci, s, bmp, {Left(), Top()}, all);
  const TsMaskData* border = ButtonBorderImage(d);
  const bool paintBorder = border && (s > 0 || !(border->DrawMode & 2));
  if (FDrawOverBorder && paintBorder) FCore.PaintBorderInPlace(ci, s, *border);
  TacColoring coloring;
  GetColoring(coloring);
  ApplyColorFilters(bmp, d, coloring.ColorToneBG, s);
  CalcLayout();
  DrawCaption(coloring, nullptr);
  PaintButtonGlyph(this, bmp->Canvas(), GlyphColor(coloring, s));
  if (OnPaint) OnPaint(this, bmp);
  // Content under the border: the border image is laid over everything.
  if (!FDrawOverBorder && paintBorder) PaintSkinImage(bmp, all, ci, true, s, *border);
  // A command whose action has nothing to run looks disabled, as the push button does.
  forms::TBasicAction* action = Action();
  if (!IsEnabledInParents() || (action && !action->OnExecute))
    ApplyDisabledKind(bmp, FDisabledKind, this, {Left(), Top()}, ci);
  d->SetBGChanged(false);
  if (s == 2 && !ControlsShifted) {
    ControlsShifted = true;
    ShiftChildControls(1);
  } else if (s != 2 && ControlsShifted) {
    ControlsShifted = false;
    ShiftChildControls(-1);
  }
  return true;
}

void TsBitBtn::ShiftChildControls(int Delta) {
  if (!ContentShiftsOnClick(FCommonData->SkinIndex, FCommonData->CommonSkinData())) return;
  for (int i = 0; i < ControlCount(); ++i) {
    forms::TControl* c = Controls(i);
    c->SetBounds(c->Left() + Delta, c->Top() + Delta, c->Width(), c->Height());
  }
}

void TsBitBtn::PaintHandler(win::HDC DC) {
  TsCommonData* d = FCommonData;
  if (WindowAnimationActive && (!DC || DC != d->PrintDC)) return;
  const bool own = DC == nullptr;
  const bool framed = !WindowAnimationActive && !(DC && DC == d->PrintDC);
  win::PAINTSTRUCT ps{};
  if (framed) win::BeginPaint(Handle(), &ps);
  win::HDC dc = own ? win::GetDC(Handle()) : DC;
  if (!CheckUpdating(d, false)) {
    if (!StateAnimationActive(d)) {
      d->SetBGChanged(d->BGChanged || d->HalfVisible || SendSkinCommandNoData(Parent(), skcGetHalfVisible) != 0);
      const TRect pc = Parent() ? Parent()->ClientRect() : TRect{0, 0, 0, 0};
      d->HalfVisible =
          Left() < pc.left || Top() < pc.top || Left() + Width() > pc.right || Top() + Height() > pc.bottom;
      if (!d->BGChanged && Spacing() != FOldSpacing) {
        d->SetBGChanged(true);
        FOldSpacing = Spacing();
      }
      if (!(d->BGChanged || (d->SkinManager() && d->SkinManager()->IsDesigning())) || PrepareCache()) {
        const int saved = win::SaveDC(dc);
        FCore.CopyCache(dc);
        PaintGraphicChildren(dc, this, false, {0, 0});
        win::RestoreDC(dc, saved);
      }
    } else if (d->AnimTimer && d->AnimTimer->BmpFrom) {
      const int saved = win::SaveDC(dc);
      win::BitBlt(dc, 0, 0, Width(), Height(), d->AnimTimer->BmpFrom->Canvas()->Handle(), 0, 0, win::SRCCOPY);
      win::RestoreDC(dc, saved);
    }
  }
  if (own) win::ReleaseDC(Handle(), dc);
  if (framed) win::EndPaint(Handle(), &ps);
}

void TsBitBtn::StdDrawItem(const win::DRAWITEMSTRUCT& Item) {
  if (Destroying()) return;
  TsCommonData* d = FCommonData;
  PrepareCacheBitmap(d);
  TBitmap* bmp = d->FCacheBmp;
  TCanvas* canvas = bmp->Canvas();
  canvas->Font()->Assign(Font());
  // Deliberate: what the face leaves uncovered (a pressed face is drawn one pixel inside) shows the parent's colour
  // rather than what the cache held before.
  FillRectWithColor(canvas->Handle(), {0, 0, Width(), Height()}, Parent() ? Parent()->Color() : forms::clBtnFace);
  CalcLayout();
  const bool focused = Item.itemState & win::ODS_FOCUS;
  IsFocused = focused;
  const int state = (Item.itemState & win::ODS_SELECTED) ? 2 : d->FMouseAbove ? 1 : (Default() || focused) ? 3 : 0;
  TsSkinManager* m = d->SkinManager();
  const bool focusRect = focused && (!m || (m->ButtonsOptions()->ShowFocusRect() && FShowFocus));
  const TRect all{0, 0, Width(), Height()};
  PaintStdPushButton(canvas, all, IsEnabledInParents(), state, focusRect);
  TacColoring coloring;
  GetColoring(coloring);
  if (FFocusedColor != forms::clBtnFace && focused) {
    if (FFocusedColor != forms::clNone && Width() > 4 && Height() > 4) {
      std::unique_ptr<TBitmap> inner(NewBitmap32(Width() - 4, Height() - 4));
      win::BitBlt(inner->Canvas()->Handle(), 0, 0, Width() - 4, Height() - 4, canvas->Handle(), 2, 2, win::SRCCOPY);
      ApplyColorFilters(inner.get(), d, FFocusedColor, state);
      win::BitBlt(canvas->Handle(), 2, 2, Width() - 4, Height() - 4, inner->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    }
    FillBorderWithColor(canvas->Handle(), all, 1, 1, 1, 1, 0);
  }
  DrawCaption(coloring, canvas);
  TColor glyphColor = coloring.ColorGlyph;
  if (glyphColor == forms::clNone && !(state == 0 && m && m->Effects()->DiscoloredGlyphs()))
    glyphColor = GetColorTone();
  PaintButtonGlyph(this, canvas, glyphColor);
  if (OnPaint) OnPaint(this, bmp);
  win::BitBlt(Item.hDC, 0, 0, Width(), Height(), canvas->Handle(), 0, 0, win::SRCCOPY);
}

// ---- Mouse ---------------------------------------------------------------------------------------------------------

void TsBitBtn::MouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) {
  TsCommonData* d = FCommonData;
  if (d && d->Skinned() && IsEnabledInParents() && !Designing()) {
    FMouseClicked = true;
    ButtonPressStart(d, Button == forms::TMouseButton::mbLeft, FDown, FAnimatEvents);
  }
  forms::TBitBtn::MouseDown(Button, Shift, X, Y);
}

void TsBitBtn::MouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) {
  if (Destroying()) return;
  TsCommonData* d = FCommonData;
  if (d && d->Skinned() && IsEnabledInParents() && !Designing()) {
    if (Button == forms::TMouseButton::mbLeft) RestoreButtonHints();
    if (FMouseClicked) {
      FMouseClicked = false;
      if (Button == forms::TMouseButton::mbLeft) ButtonPressEnd(d, Handle(), FAnimatEvents);
    } else {
      StopStateAnimation(d);
    }
  }
  forms::TBitBtn::MouseUp(Button, Shift, X, Y);
}

// ---- Window procedure -----------------------------------------------------------------------------------------------

bool TsBitBtn::HandleOwnCommand(forms::TMessage& M) {
  TsCommonData* d = FCommonData;
  switch (AlphaCmdOf(M)) {
    case skcGetDefaultSection:
      if (TsSkinManager* m = d->SkinManager())
        M.Result = 1 + m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssButton)];
      return true;
    case skcPrepareCache: M.Result = PrepareCache() ? 0 : 1; return true;
    default:
      // The controls laid on the button hear of the skin's changes with it.
      return FCore.SkinCommand(
          M, [this](forms::TMessage& m) { BroadcastToChildControls(this, m); },
          [this](TacColoring& c) { GetColoring(c); });
  }
}

void TsBitBtn::WndProc(forms::TMessage& M) {
  if (FCore.Start(M, [this](forms::TMessage& m) { return HandleOwnCommand(m); })) return;
  if (!ControlIsReady(this) || !FCommonData->Skinned(true)) {
    switch (M.Msg) {
      case win::WM_PRINT: Perform(win::WM_PAINT, M.WParam, M.LParam); return;
      case forms::CN_DRAWITEM:
        StdDrawItem(*reinterpret_cast<win::DRAWITEMSTRUCT*>(M.LParam));
        M.Result = 1;
        return;
      case forms::CM_MOUSEENTER:
      case forms::CM_MOUSELEAVE:
        if (IsEnabledInParents() && !Designing()) {
          const bool enter = M.Msg == forms::CM_MOUSEENTER;
          FCommonData->FMouseAbove = enter;
          if (enter && OnMouseEnter) OnMouseEnter(this);
          if (!enter && OnMouseLeave) OnMouseLeave(this);
        }
        break;
      case SM_ALPHACMD:
        if (HandleSkinCommand(M, FCommonData)) return;
        break;
      default: break;
    }
    forms::TBitBtn::WndProc(M);
    return;
  }
  SkinnedWndProc(M);
}

void TsBitBtn::SkinnedWndProc(forms::TMessage& M) {
  TsCommonData* d = FCommonData;
  const bool shown = Visible() || Designing();
  switch (M.Msg) {
    case win::WM_MOVE: {
      const TsGeneralData* g = ButtonSection(d);
      if (g && (g->Props[0].Transparency > 0 || (g->Props[1].Transparency > 0 && GetCtrlState(d) != 0))) {
        d->SetBGChanged(true);
        Repaint();
      }
      break;
    }
    case win::WM_SETTEXT:
      if (!Showing()) break;
      FinishTimerAnimation(d->AnimTimer);
      StopStateAnimation(d);
      SendSetRedraw(Handle(), 0);
      forms::TBitBtn::WndProc(M);
      SendSetRedraw(Handle(), 1);
      win::RedrawWindow(Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
      return;
    case win::WM_UPDATEUISTATE:
      if (shown) {
        M.Result = 0;
        return;
      }
      break;
    case win::WM_ERASEBKGND:
      if (shown) {
        if (!CheckUpdating(d, false) && M.WParam && d->FCacheBmp && !d->BGChanged && !StateAnimationActive(d))
          FCore.CopyCache(reinterpret_cast<win::HDC>(M.WParam));
        M.Result = 0;
        return;
      }
      break;
    case SM_ALPHACMD:
      if (AlphaCmdOf(M) == skcParentUpdated) {
        if (d->FUpdating) {
          if (!CheckUpdating(d, true)) Repaint();
          RefreshChildControls(this);
        }
        return;
      }
      if (HandleSkinCommand(M, d)) return;
      break;
    case forms::CM_TEXTCHANGED:
      if (Destroying() || !shown) break;
      StopStateAnimation(d);
      d->Invalidate(false);
      return;
    case forms::CM_MOUSEENTER:
    case forms::CM_MOUSELEAVE:
      if (IsEnabledInParents() && !Designing()) {
        const bool enter = M.Msg == forms::CM_MOUSEENTER;
        ButtonHover(d, enter, FAnimatEvents, [this, enter] {
          if (enter && OnMouseEnter) OnMouseEnter(this);
          if (!enter && OnMouseLeave) OnMouseLeave(this);
        });
      }
      break;
    default:
      if (FCore.SkinnedMessage(M)) return;
      break;
  }
  if (!FCore.CommonPath(M)) return;
  // Only a button that shows comes back with a fresh face.
  if (M.Msg == forms::CM_VISIBLECHANGED && Visible()) {
    d->SetBGChanged(true);
    d->SetUpdating(false);
    Repaint();
  }
}

}  // namespace skin
