#include "skin/controls/sEdit.h"

#include "platform/gdi/gdi.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace editpaint {

bool RightToLeft(const forms::TControl* Control) { return Control->BiDiMode() != forms::TBiDiMode::bdLeftToRight; }

TRect GlyphRect(const forms::TControl* Control, int BorderWidth, const TRect& P, int GlyphWidth) {
  TRect r;
  r.left = RightToLeft(Control) ? Control->Width() - BorderWidth - GlyphWidth - P.right : BorderWidth + P.left;
  r.right = r.left + GlyphWidth;
  r.top = BorderWidth + P.top;
  r.bottom = Control->Height() - BorderWidth - P.bottom;
  return r;
}

TRect ScaledPadding(TacPadding* Padding, TsCommonData* Data) {
  if (!Padding) return {};
  auto s = [&](int v) { return ScaleByCommonData(v, Data); };
  return {s(Padding->Left()), s(Padding->Top()), s(Padding->Right()), s(Padding->Bottom())};
}

String PasswordText(const String& Text, rtl::Char PasswordChar) {
  return String(Text.size(), PasswordChar == u'*' ? rtl::Char(0x25CF) : PasswordChar);
}

void PaintTextHint(TCanvas* Canvas, const String& Hint, bool Skinned, int Weight, TColor FontColor, TColor BgColor,
                   win::UINT Flags, const TRect& R) {
  win::HDC dc = Canvas->Handle();
  const TColor c = Skinned
                       ? static_cast<TColor>(MixColorsWeighted(forms::ColorToRGB(FontColor), forms::ColorToRGB(BgColor),
                                                               static_cast<std::uint8_t>(Weight)))
                       : forms::ColorToRGB(forms::clGrayText);
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, static_cast<win::COLORREF>(c));
  win::RECT rr{R.left, R.top, R.right, R.bottom};
  win::DrawTextW(dc, Hint.c_str(), static_cast<int>(Hint.size()), &rr, Flags);
}

void PaintAddedGlyph(TsCommonData* Data, TacAddedGlyph* Glyph, forms::TControl* Control, const TRect& GR) {
  if (!Glyph || !Data->FCacheBmp) return;
  TacGlyphPaintData d;
  FillGlyphDataFromSkin(Data, d);
  d.Images = Glyph->Images();
  d.ImageIndex = Glyph->ImageIndex();
  d.Blend = Control->IsEnabledInParents() ? Glyph->Blend() : Glyph->Blend() + (100 - Glyph->Blend()) / 2;
  d.Enabled = Control->IsEnabledInParents();
  d.DstBmp = Data->FCacheBmp;
  d.Canvas = Data->FCacheBmp->Canvas();
  d.CurrentState = 0;
  const int gw = Glyph->Width(), gh = Glyph->Height();
  const int x = GR.left + (GR.right - GR.left - gw) / 2, y = GR.top + (GR.bottom - GR.top - gh) / 2;
  d.R = {x, y, x + gw, y + gh};
  const bool skinned = Data->Skinned();
  TsSkinManager* m = Data->SkinManager();
  d.Grayed = Glyph->Grayed() || (skinned && m && m->Effects() && m->Effects()->DiscoloredGlyphs());
  if (skinned) {
    TacSkinData* sd = Data->CommonSkinData();
    if (sd && Data->SkinIndex >= 0 && Data->SkinIndex < static_cast<int>(sd->gd.size()))
      d.ToneSource = sd->gd[Data->SkinIndex].Props[0].Color;
  } else {
    d.ToneSource = Control->Color();
  }
  const TColor tone = Glyph->ColorTone();
  if (tone != forms::clNone) {
    if (dynamic_cast<TsCharImageList*>(Glyph->Images())) {
      TCanvas* cv = Data->FCacheBmp->Canvas();
      const TColor saved = cv->Font()->Color();
      const int savedSize = cv->Font()->Size();
      // A font of size 0 makes the list take the tone also for a character of its own colour.
      cv->Font()->SetColor(tone);
      cv->Font()->SetSize(0);
      d.Grayed = false;
      PaintGlyph(d);
      cv->Font()->SetSize(savedSize);
      cv->Font()->SetColor(saved);
      return;
    }
    d.ToneSource = tone;
  }
  PaintGlyph(d);
}

int FontLineHeight(forms::TFont* Font) {
  if (!Font) return 0;
  win::HDC dc = win::GetDC(nullptr);
  if (!dc) return 0;
  win::HGDIOBJ old = win::SelectObject(dc, Font->Handle());
  win::TEXTMETRICW tm{};
  const bool ok = win::GetTextMetricsW(dc, &tm) != 0;
  win::SelectObject(dc, old);
  win::ReleaseDC(nullptr, dc);
  return ok ? tm.tmHeight + 6 : 0;
}

TRect ApplyNCPadding(win::RECT& R, const TRect& P, forms::TVerticalAlignment Alignment, int ControlHeight,
                     forms::TFont* Font, int GlyphSpace, bool RightToLeft) {
  TRect added = P;
  if (Alignment != forms::TVerticalAlignment::taAlignTop) {
    const int free = ControlHeight - FontLineHeight(Font) - P.top - P.bottom;
    added.top += Alignment == forms::TVerticalAlignment::taAlignBottom ? free : free / 2;
  }
  R.left += added.left;
  R.top += added.top;
  R.right -= added.right;
  R.bottom -= added.bottom;
  if (RightToLeft)
    R.right -= GlyphSpace;
  else
    R.left += GlyphSpace;
  return added;
}

}  // namespace editpaint

namespace {

bool Loading(const rtl::TComponent* C) { return (C->ComponentState() & rtl::csLoading) != 0; }
bool Designing(const rtl::TComponent* C) { return (C->ComponentState() & rtl::csDesigning) != 0; }

}  // namespace

template <class Base>
TacSkinnedEdit<Base>::TacSkinnedEdit(rtl::TComponent* AOwner, int FrameWidth) : Base(AOwner), FFrameWidth(FrameWidth) {
  FCommonData = new TsCtrlSkinData(this, true);
  FCommonData->COC = COC_TsEdit;
  FAddedGlyph = new TacAddedGlyph(this, FCommonData);
  FCommonData->CtrlSkinState |= ACS_FRAMERECALC;
  FBoundLabel = new TsBoundLabel(this, FCommonData);
  FPadding = new TacPadding(this, [this](rtl::TObject*) { PaddingChanged(); });
}

template <class Base>
TacSkinnedEdit<Base>::~TacSkinnedEdit() {
  delete FBoundLabel;
  FBoundLabel = nullptr;
  delete FCommonData;
  FCommonData = nullptr;
  delete FAddedGlyph;
  FAddedGlyph = nullptr;
  delete FPadding;
  FPadding = nullptr;
}

template <class Base>
void TacSkinnedEdit<Base>::AfterConstruction() {
  Base::AfterConstruction();
  FCommonData->Loaded(true);
}

template <class Base>
void TacSkinnedEdit<Base>::Loaded() {
  Base::Loaded();
  FCommonData->Loaded(true);
  FrameChanged();
  FBoundLabel->UpdateVisibility();  // a label made active while loading appears now
}

template <class Base>
void TacSkinnedEdit<Base>::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  Base::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && FAddedGlyph && AComponent &&
      AComponent == static_cast<rtl::TComponent*>(FAddedGlyph->Images()))
    FAddedGlyph->SetImages(nullptr);
}

template <class Base>
void TacSkinnedEdit<Base>::WndProc(forms::TMessage& Message) {
  EditWndProc(Message);
  // The reading order moves the glyph to the other end: the frame and the face are laid out again.
  if (Message.Msg == forms::CM_BIDIMODECHANGED) PaddingChanged();
  // The label follows the edit's place, visibility, state, reading order and scale (command 68 rescales it).
  if (FBoundLabel) FBoundLabel->HandleOwnerMsg(Message, this);
}

template <class Base>
void TacSkinnedEdit<Base>::SetDisabledKind(TsDisabledKind Value) {
  if (Value == FDisabledKind) return;
  FDisabledKind = Value;
  FCommonData->Invalidate(false);
}

template <class Base>
void TacSkinnedEdit<Base>::SetVerticalAlignment(forms::TVerticalAlignment Value) {
  if (Value == FVerticalAlignment) return;
  FVerticalAlignment = Value;
  PaddingChanged();
}

template <class Base>
void TacSkinnedEdit<Base>::PaddingChanged() {
  if (Loading(this)) return;
  FCommonData->CtrlSkinState |= ACS_FRAMERECALC;
  FCommonData->Invalidate(true);
  // Unskinned, the frame is laid out again at once (no skinned painting comes to do it).
  if (!FCommonData->Skinned()) FrameChanged();
}

template <class Base>
void TacSkinnedEdit<Base>::FrameChanged() {
  FCommonData->CtrlSkinState &= ~ACS_FRAMERECALC;
  if (this->HandleAllocated()) win::SetWindowPos(this->Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
}

template <class Base>
bool TacSkinnedEdit<Base>::GlyphVisible() const {
  forms::TCustomImageList* il = FAddedGlyph ? FAddedGlyph->Images() : nullptr;
  return il && FAddedGlyph->ImageIndex() >= 0 && FAddedGlyph->ImageIndex() < il->Count();
}

template <class Base>
int TacSkinnedEdit<Base>::GlyphSpace() const {
  if (!GlyphVisible()) return 0;
  TacSkinData* sd = FCommonData->CommonSkinData();
  return FAddedGlyph->Width() + (sd ? sd->Spacing : 0) / 2;
}

template <class Base>
TRect TacSkinnedEdit<Base>::GlyphRect() {
  FAddedGlyphRect =
      editpaint::GlyphRect(this, BorderWidth(), editpaint::ScaledPadding(FPadding, FCommonData), FAddedGlyph->Width());
  return FAddedGlyphRect;
}

template <class Base>
void TacSkinnedEdit<Base>::CalcClientRect(forms::TMessage& Message) {
  Base::Dispatch(Message);
  if (Loading(this) || !Message.LParam) {
    FAddedPadding = {};
    return;
  }
  win::RECT* r = Message.WParam ? &reinterpret_cast<win::NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                : reinterpret_cast<win::RECT*>(Message.LParam);
  FAddedPadding = editpaint::ApplyNCPadding(*r, editpaint::ScaledPadding(FPadding, FCommonData), FVerticalAlignment,
                                            this->Height(), this->Font(), GlyphSpace(), editpaint::RightToLeft(this));
}

template <class Base>
void TacSkinnedEdit<Base>::CopyFrameFromCache(win::HDC DC, int W) {
  PaintTransparentCorners(FCommonData, GetCtrlState(FCommonData), 15);
  win::HDC src = FCommonData->FCacheBmp->Canvas()->Handle();
  const int w = this->Width(), h = this->Height();
  CopyBorderStrips(DC, 0, 0, w, h, src, 0, 0, W + FAddedPadding.left, W + FAddedPadding.top, W + FAddedPadding.right,
                   W + FAddedPadding.bottom);
  if (GlyphVisible()) {
    TacSkinData* sd = FCommonData->CommonSkinData();
    const int sp = (sd ? sd->Spacing : 0) / 2;
    const TRect g = GlyphRect();
    // Right to left the glyph's room lies left of the glyph: exactly that column is copied.
    const int width = editpaint::RightToLeft(this) ? GlyphSpace() : GlyphSpace() + sp;
    win::BitBlt(DC, g.left - sp, 0, width, h, src, g.left - sp, 0, win::SRCCOPY);
  }
}

template <class Base>
void TacSkinnedEdit<Base>::PaintStdGlyph() {
  if (!GlyphVisible() || !this->HandleAllocated()) return;
  PrepareCache();
  if (!FCommonData->FCacheBmp) return;
  win::HDC dc = win::GetWindowDC(this->Handle());
  const int saved = win::SaveDC(dc);
  const int bw = BorderWidth(), w = this->Width(), h = this->Height();
  win::ExcludeClipRect(dc, 0, 0, w, bw);
  win::ExcludeClipRect(dc, 0, h - bw, w, h);
  win::ExcludeClipRect(dc, 0, 0, bw, h);
  win::ExcludeClipRect(dc, w - bw, 0, w, h);
  const TRect g = GlyphRect();
  TacSkinData* sd = FCommonData->CommonSkinData();
  const int x = editpaint::RightToLeft(this) ? g.left - (sd ? sd->Spacing : 0) / 2 : g.left;
  win::BitBlt(dc, x, g.top, GlyphSpace(), g.bottom - g.top, FCommonData->FCacheBmp->Canvas()->Handle(), x, g.top,
              win::SRCCOPY);
  win::RestoreDC(dc, saved);
  win::ReleaseDC(this->Handle(), dc);
}

template <class Base>
bool TacSkinnedEdit<Base>::HandleEditCommon(forms::TMessage& Message) {
  if (!FCommonData) {
    Base::WndProc(Message);
    return true;
  }
  switch (Message.Msg) {
    case win::WM_SIZE:
    case win::WM_WINDOWPOSCHANGED: FAddedGlyphRect.left = -1; return false;
    case forms::CM_ENABLEDCHANGED:
      FCommonData->Invalidate(false);
      Base::WndProc(Message);
      return true;
    default: return false;
  }
}

template <class Base>
bool TacSkinnedEdit<Base>::HandleEditSkinCommand(forms::TMessage& Message) {
  switch (AlphaCmdOf(Message)) {
    case skcGetDefaultSection:
      if (TsSkinManager* m = FCommonData->SkinManager()) {
        Message.Result = m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssEdit)] + 1;
        return true;
      }
      return false;
    case skcSetPPI:
      FCommonData->CtrlSkinState |= ACS_FRAMERECALC;
      HandleSkinCommand(Message, FCommonData);
      FrameChanged();
      return true;
    default: return HandleSkinCommand(Message, FCommonData);
  }
}

template <class Base>
void TacSkinnedEdit<Base>::RecalcFrameForAlignment() {
  if (FVerticalAlignment != forms::TVerticalAlignment::taAlignTop) FCommonData->CtrlSkinState |= ACS_FRAMERECALC;
}

template <class Base>
void TacSkinnedEdit<Base>::PaintHandler(win::HDC DC) {
  win::PAINTSTRUCT ps{};
  // Answering WM_PAINT itself, the edit validates its window also while an animation runs: left pending, the
  // paint would be asked for again and again.
  const bool ownPaint = DC == nullptr;
  if (ownPaint) win::BeginPaint(this->Handle(), &ps);
  if (!CheckUpdating(FCommonData)) {
    win::HDC dc = DC ? DC : win::GetWindowDC(this->Handle());
    const int saved = win::SaveDC(dc);
    // A face partly hidden by its parent's edge, or a parent that says so, is built again: what shows of the
    // parent under it may have changed.
    FCommonData->SetBGChanged(FCommonData->BGChanged || FCommonData->HalfVisible ||
                              (this->Parent() && SendSkinCommandToControl(this->Parent(), skcGetHalfVisible, 0) != 0));
    if (forms::TWinControl* parent = this->Parent()) {
      const TRect pr = parent->ClientRect(), b = this->BoundsRect();
      FCommonData->HalfVisible = b.left < pr.left || b.top < pr.top || b.right > pr.right || b.bottom > pr.bottom;
    }
    if (FCommonData->BGChanged && !PrepareCache()) {
      FCommonData->SetUpdating(true);
    } else {
      PaintTransparentCorners(FCommonData, GetCtrlState(FCommonData), 15);
      win::BitBlt(dc, 0, 0, this->Width(), this->Height(), FCommonData->FCacheBmp->Canvas()->Handle(), 0, 0,
                  win::SRCCOPY);
    }
    win::RestoreDC(dc, saved);
    if (!DC) win::ReleaseDC(this->Handle(), dc);
  }
  if (ownPaint) win::EndPaint(this->Handle(), &ps);
}

template <class Base>
void TacSkinnedEdit<Base>::PaintFrame(win::HDC DC, int Width) {
  win::HDC dc = DC ? DC : win::GetWindowDC(this->Handle());
  const int saved = win::SaveDC(dc);
  if (FCommonData->BGChanged && !PrepareCache())
    FCommonData->SetUpdating(true);
  else
    CopyFrameFromCache(dc, Width);
  win::RestoreDC(dc, saved);
  if (!DC) win::ReleaseDC(this->Handle(), dc);
}

template class TacSkinnedEdit<forms::TEdit>;
template class TacSkinnedEdit<forms::TMaskEdit>;

// Deliberate: the platform's edits are always three-dimensional and have no bevels: a frame of two pixels.
TsEdit::TsEdit(TComponent* AOwner) : TacSkinnedEdit<forms::TEdit>(AOwner, 2) {}

TRect TsEdit::TextRect() {
  const int a = BorderWidth(), b = BorderStyle() == forms::TBorderStyle::bsSingle ? 1 : 0;
  TRect r{a + b + GlyphSpace(), a + b, Width() - a - b, Height() - a};
  if (editpaint::RightToLeft(this)) {  // the glyph's room on the right; a three-dimensional frame leaves no gap
    TacSkinData* sd = FCommonData->CommonSkinData();
    r = {a, a + b, Width() + b - a - GlyphSpace() - (sd ? sd->Spacing : 0) / 2, Height() - a};
  }
  r.left += FAddedPadding.left;
  r.top += FAddedPadding.top;
  r.right -= FAddedPadding.right;
  r.bottom -= FAddedPadding.bottom;
  return r;
}

bool TsEdit::PrepareCache() {
  const bool skinned = FCommonData->Skinned();
  TCacheInfo ci = acEmptyCacheInfo;
  if (skinned) {
    QueryParentBackground(FCommonData, ci);
    // The parent is not ready: its answer 3, or the colour 0xFF00FF, which a half-transparent parent gives while
    // it has no picture yet. Both mean the same; a face painted over the second would carry its magenta.
    if (!ci.Ready && ci.FillColor == 0xFF00FF) return false;
  }
  PrepareCacheBitmap(FCommonData);
  TBitmap* bmp = FCommonData->FCacheBmp;
  const TRect all{0, 0, Width(), Height()};
  if (skinned) {
    const int state = GetCtrlState(FCommonData);
    if (BorderStyle() == forms::TBorderStyle::bsSingle)
      PaintControlSkin(FCommonData, ci, true, bmp, TPoint{Left(), Top()}, all, state);
    else
      PaintControlBackground(FCommonData, ci, state, bmp, TPoint{Left(), Top()}, all);
    PaintText();
    if (!IsEnabledInParents()) ApplyDisabledKind(bmp, FDisabledKind, this, TPoint{Left(), Top()}, ci);
    FCommonData->SetBGChanged(false);
  } else {
    FillRectWithColor(bmp->Canvas()->Handle(), all, Color());
  }
  if (GlyphVisible()) editpaint::PaintAddedGlyph(FCommonData, FAddedGlyph, this, GlyphRect());
  return true;
}

void TsEdit::PaintText() {
  TCanvas* cv = FCommonData->FCacheBmp->Canvas();
  cv->Font()->Assign(Font());
  const win::UINT flags =
      (GetDrawTextFlags(this, Alignment()) & ~win::DT_VCENTER) | win::DT_NOPREFIX | win::DT_SINGLELINE;
  const TRect r = TextRect();
  const String text = Text();
  if (text.empty()) {
    if (!TextHint().empty()) {
      cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
      editpaint::PaintTextHint(cv, TextHint(), FCommonData->Skinned(), 166, Font()->Color(), Color(), flags, r);
    }
    return;
  }
  WriteControlText(cv, PasswordChar() ? editpaint::PasswordText(text, PasswordChar()) : text, true, true,
                   FCommonData->SkinManager(), GetCtrlState(FCommonData), FCommonData, flags, r);
}

void TsEdit::PaintBorder(win::HDC DC) {
  if (CheckUpdating(FCommonData)) return;
  // The frame's own width: the platform's edits have no bevels, so a box without a border copies no frame strip
  // (a strip there would be drawn over the client area's edge), only its padding and the glyph's column.
  PaintFrame(DC, BorderWidth());
}

void TsEdit::Redraw() {
  if (HandleAllocated()) {
    Repaint();
    win::SendMessageW(Handle(), win::WM_NCPAINT, 0, 0);
  }
}

void TsEdit::Dispatch(forms::TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_NCCALCSIZE: CalcClientRect(Message); return;
    case win::WM_NCHITTEST: {
      forms::TEdit::Dispatch(Message);
      if (GlyphVisible() && HandleAllocated()) {
        win::RECT wr{};
        win::GetWindowRect(Handle(), &wr);
        const int x = win::GET_X_LPARAM(Message.LParam) - wr.left;
        const int y = win::GET_Y_LPARAM(Message.LParam) - wr.top;
        const TRect g = GlyphRect();
        if (x >= g.left && x < g.right && y >= g.top && y < g.bottom) Message.Result = win::HTBORDER;
      }
      return;
    }
    case win::WM_NCLBUTTONDOWN:
      NCDown = true;
      forms::TEdit::Dispatch(Message);
      return;
    case win::WM_NCLBUTTONUP:
      DefaultHandler(Message);
      if (NCDown) {
        NCDown = false;
        Click();
      }
      return;
    case win::WM_NCLBUTTONDBLCLK:
      DefaultHandler(Message);
      DblClick();
      return;
    default: forms::TEdit::Dispatch(Message);
  }
}

void TsEdit::EditWndProc(forms::TMessage& Message) {
  // Stage 1: in every state.
  if (HandleEditCommon(Message)) return;
  switch (Message.Msg) {
    case SM_ALPHACMD: {
      const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == FCommonData->SkinManager();
      switch (AlphaCmdOf(Message)) {
        case skcSkinLoaded:
        case skcSkinRemoved:
        case skcSkinApplied:
          if (!own) break;
          HandleCommonMessage(Message, FCommonData);
          HandleSkinCommand(Message, FCommonData);
          if (AlphaCmdOf(Message) == skcSkinApplied && !WindowAnimationActive && HandleAllocated() && Visible())
            win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwInvalidateFrame);
          return;
        case skcChildMoved: Message.LParam = 0; return;
        case skcGetBGColor:
          if (!FCommonData->Skinned()) {
            Message.Result = static_cast<win::LRESULT>(ResolveSkinColor(Color(), FCommonData->SkinManager()));
            return;
          }
          break;
        case skcPrepareCache: PrepareCache(); return;
        case skcParentUpdated:
          if (FCommonData->Skinned() && ControlIsReady(this)) break;  // handled after the inherited call below
          if (HandleSkinCommand(Message, FCommonData)) return;
          break;
        default:
          if (HandleEditSkinCommand(Message)) return;
      }
      break;
    }
    default: break;
  }

  // Stage 3: not skinned or not ready to paint. A print is the platform's own (frame, client and children).
  if (!FCommonData->Skinned() || !ControlIsReady(this)) {
    switch (Message.Msg) {
      case win::WM_NCPAINT:
        forms::TEdit::WndProc(Message);
        PaintStdGlyph();
        return;
      default: forms::TEdit::WndProc(Message); return;
    }
  }

  // Stage 2: skinned and ready.
  const bool animating = WindowAnimationActive;
  switch (Message.Msg) {
    case win::WM_PAINT:
      if (FCommonData->CtrlSkinState & ACS_FRAMERECALC) FrameChanged();
      if (animating || CheckUpdating(FCommonData)) {
        win::PAINTSTRUCT ps{};
        win::BeginPaint(Handle(), &ps);
        win::EndPaint(Handle(), &ps);
        return;
      }
      if (IsEnabledInParents() && Focused()) break;  // the platform paints the focused text
      PaintHandler(reinterpret_cast<win::HDC>(Message.WParam));
      if (Designing(this)) forms::TEdit::WndProc(Message);
      return;
    case win::WM_ERASEBKGND:
    case forms::CN_DRAWITEM:
      if (animating || FCommonData->Updating()) return;
      if (IsEnabledInParents()) forms::TEdit::WndProc(Message);
      return;
    case win::WM_NCPAINT:
      if (win::IsWindowVisible(Handle())) {
        PaintBorder(nullptr);
        return;
      }
      break;
    case win::WM_PRINT: {
      // A frame still to be laid out (a padding changed while the edit was hidden) is laid out before the print
      // that shows it first: the print is all a show animation takes.
      if (FCommonData->CtrlSkinState & ACS_FRAMERECALC) FrameChanged();
      FCommonData->SetUpdating(false);
      if (!PrepareCache()) return;
      win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
      PaintTransparentCorners(FCommonData, GetCtrlState(FCommonData), 15);
      const int a = BorderWidth();
      const int saved = win::SaveDC(dc);
      // The client area alone: the face moves up and left by the frame so that its client part starts at the
      // DC's origin. With the frame asked for too, the whole face goes at the origin. The origin moves by (+a, +a):
      // moved by (-a, -a) it would draw the face a frame's width off, down and to the right of the client area.
      // PRF_CLIENT beside PRF_NONCLIENT asks for the whole window, which is the second case, not the first.
      if ((Message.LParam & win::PRF_CLIENT) && !(Message.LParam & win::PRF_NONCLIENT)) {
        win::OffsetWindowOrgEx(dc, a, a, nullptr);
        win::IntersectClipRect(dc, 0, 0, Width() - a, Height() - a);
      } else {
        CopyBorderStrips(dc, 0, 0, Width(), Height(), FCommonData->FCacheBmp->Canvas()->Handle(), 0, 0, a, a, a, a);
      }
      FCommonData->PrintDC = dc;
      PaintHandler(dc);
      FCommonData->PrintDC = nullptr;
      win::RestoreDC(dc, saved);
      return;
    }
    case forms::CM_COLORCHANGED:
      if (FCommonData->CustomColor()) FCommonData->SetBGChanged(true);
      break;
    default: break;
  }

  if (HandleCommonMessage(Message, FCommonData)) return;

  const bool keyOrMouse = (Message.Msg >= win::WM_KEYFIRST && Message.Msg <= win::WM_KEYLAST) ||
                          (Message.Msg >= win::WM_MOUSEFIRST && Message.Msg <= 0x20E);
  win::DWORD s1 = 0, e1 = 0;
  const bool trackSel = keyOrMouse && OnSelectionChanged && HandleAllocated();
  if (trackSel)
    win::SendMessageW(Handle(), forms::EM_GETSEL, reinterpret_cast<win::WPARAM>(&s1),
                      reinterpret_cast<win::LPARAM>(&e1));
  forms::TEdit::WndProc(Message);
  if (trackSel && HandleAllocated()) {
    win::DWORD s2 = 0, e2 = 0;
    win::SendMessageW(Handle(), forms::EM_GETSEL, reinterpret_cast<win::WPARAM>(&s2),
                      reinterpret_cast<win::LPARAM>(&e2));
    if (s1 != s2 || e1 != e2) OnSelectionChanged(this);
  }

  switch (Message.Msg) {
    case win::WM_SIZE:
      RecalcFrameForAlignment();
      if (HandleAllocated()) win::SendMessageW(Handle(), win::WM_NCPAINT, 0, 0);
      break;
    case win::WM_SETTEXT:
    case forms::CM_VISIBLECHANGED:
    case forms::CM_TEXTCHANGED:
      if (!Loading(this) && !animating) {
        FCommonData->SetBGChanged(true);
        Redraw();
      }
      break;
    case win::WM_SETFONT:
      RecalcFrameForAlignment();
      FCommonData->Invalidate(false);
      break;
    case SM_ALPHACMD:
      if (AlphaCmdOf(Message) == skcParentUpdated && FCommonData->FUpdating) {
        FCommonData->SetUpdating(false);
        if (!CheckUpdating(FCommonData))
          Redraw();
        else
          FCommonData->SetUpdating(true);
      }
      break;
    case forms::CM_FOCUSCHANGED: FCommonData->SetBGChanged(true); break;
    default: break;
  }
}

}  // namespace skin
