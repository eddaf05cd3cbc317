#include "skin/controls/sButton.h"

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/forms/imglist.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/clock.h"
#include "platform/forms/actions.h"
#include "platform/forms/menus.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acSBUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/acntTypes.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace {

// Horizontal alignment bits of the button window style.
constexpr win::DWORD kBsLeft = 0x100, kBsRight = 0x200;
// Set while the button passes a focus change to the platform with redrawing switched off.
bool focusReentry = false;

// A command link's caption stands out from its hint: bold and two points larger.
void EmboldenCommandLinkCaption(forms::TFont* Font) {
  Font->SetStyle(Font->Style() + forms::TFontStyles{forms::TFontStyle::fsBold});
  Font->SetSize(Font->Size() + 2);
}

// The shield of commands that need raised rights, loaded on first use; freed when the library stops.
win::HICON shieldIcon = nullptr;
bool shieldTried = false;

void FreeShield() {
  if (shieldIcon) win::DestroyIcon(shieldIcon);
  shieldIcon = nullptr;
  shieldTried = false;
}

// The push button's part of PaintButtonGlyph.
bool PaintPushButtonGlyph(forms::TControl* Control, TCanvas* Canvas) {
  auto* b = dynamic_cast<TsButton*>(Control);
  if (!b) return false;
  TsCommonData* data = b->SkinData();
  TsSkinManager* m = data->SkinManager();
  TacGlyphPaintData gd;
  gd.Canvas = Canvas;
  gd.Images = b->GetImages();
  gd.ImageIndex = b->CurrentImageIndex();
  gd.CurrentState = std::min(b->CurrentState(), 2);
  gd.R = b->GlyphRect();
  gd.Enabled = b->IsEnabledInParents();
  gd.Down = b->CurrentState() == 2;
  gd.Grayed = b->CurrentState() == 0 && data->Skinned() && m && m->Effects()->DiscoloredGlyphs();
  gd.Reflected = b->Reflected();
  FillGlyphDataFromSkin(data, gd);
  PaintGlyph(gd);
  return true;
}

}  // namespace

void RegisterButtonUnit() { RegisterSkinUnit(supButton, nullptr, FreeShield); }

TsButton::TsButton(rtl::TComponent* AOwner)
    : forms::TButton(AOwner),
      FCore(
          this, FCommonData, [this](forms::TMessage& m) { forms::TButton::WndProc(m); },
          [this](win::HDC dc) { PaintHandler(dc); }, focusReentry) {
  FCommonData = new TsCtrlSkinData(this, true);
  FCommonData->COC = COC_TsButton;
  PushButtonGlyphPainter = PaintPushButtonGlyph;
  SetControlStyle(ControlStyle() -
                  forms::TControlStyle{forms::TControlStyleFlag::csOpaque, forms::TControlStyleFlag::csDoubleClicks});
  SetWordWrap(true);
  FCommandLinkFont = new forms::TFont;
  FCommandLinkFont->OnChange = [this](rtl::TObject*) {
    if (FCommonData) FCommonData->Invalidate(true);
  };
}

TsButton::~TsButton() {
  delete FCommandLinkFont;
  FCommandLinkFont = nullptr;
  delete FCommonData;
  FCommonData = nullptr;
}

void TsButton::AfterConstruction() {
  forms::TButton::AfterConstruction();
  if (FCommonData) FCommonData->Loaded(true);
}

void TsButton::Loaded() {
  forms::TButton::Loaded();
  if (!FCommonData) return;
  if (FCommonData->FCacheBmp) FCommonData->FCacheBmp->Canvas()->Font()->Assign(Font());
  FCommonData->Loaded(true);
}

void TsButton::CreateParams(forms::TCreateParams& Params) {
  forms::TButton::CreateParams(Params);
  Params.Style |= win::BS_OWNERDRAW;
}

void TsButton::Invalidate() {
  if (ImageIndex() != OldImageIndex && FCommonData) {
    OldImageIndex = ImageIndex();
    FCommonData->SetBGChanged(true);
  }
  forms::TButton::Invalidate();
}

void TsButton::SetByIndex(int Index, bool Value) {
  bool* const fields[] = {&FDown, &FShowFocus, &FReflected, &FCustomCommandLinkFont};
  bool* field = fields[Index];
  if (*field == Value) return;
  *field = Value;
  FCommonData->Invalidate(false);
}

void TsButton::SetDisabledKind(TsDisabledKind Value) {
  FDisabledKind = Value;
  if (!(ComponentState() & rtl::csLoading)) FCommonData->Invalidate(false);
}

void TsButton::SetStyle(TButtonStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  FCommonData->Invalidate(false);
}

void TsButton::SetContentMargin(int Value) {
  if (FContentMargin == Value) return;
  FContentMargin = Value;
  FCommonData->Invalidate(false);
}

void TsButton::SetCommandLinkFont(forms::TFont* Value) {
  FCommandLinkFont->Assign(Value);
  FCommonData->Invalidate(true);
}

bool TsButton::IsCommandLinkFontStored() const { return FontDiffersFromParent(nullptr, FCommandLinkFont, true); }

void TsButton::SetButtonStyle(bool ADefault) {
  IsFocused = ADefault;
  if (FCommonData) FCommonData->Invalidate(false);
}

void TsButton::UpdateImageList() {
  if (FCommonData) FCommonData->Invalidate(false);
}

void TsButton::ActionChange(rtl::TObject* Sender, bool CheckDefaults) {
  forms::TButton::ActionChange(Sender, CheckDefaults);
  if (auto* a = dynamic_cast<forms::TCustomAction*>(Sender)) SetEnabled(a->Enabled());
}

void TsButton::SetImageIndex(int Value) {
  forms::TButton::SetImageIndex(Value);
  FCommonData->Invalidate(true);
}

// ---- States and measures -------------------------------------------------------------------------------------------

int TsButton::CurrentState() {
  TsSkinManager* m = FCommonData->SkinManager();
  const bool pushed =
      (HandleAllocated() && (win::SendMessageW(Handle(), win::BM_GETSTATE, 0, 0) & win::BST_PUSHED)) || acPressRedraw;
  if (pushed && (FCommonData->FMouseAbove || !ControlState().Contains(forms::TControlStateFlag::csLButtonDown) ||
                 (m && m->Options()->NoMouseHover())))
    return 2;
  if (FDown || DroppedDown) return 2;
  if (Designing() || GetCtrlState(FCommonData) == 0) return Default() ? 3 : 0;
  return 1;
}

int TsButton::GlyphIndex() {
  int slot;
  if (!IsEnabledInParents())
    slot = 4;
  else if (CurrentState() == 2)
    slot = 2;
  else if (Focused())
    slot = 3;
  else
    slot = CurrentState();
  const int indexes[] = {ImageIndex(), HotImageIndex(), PressedImageIndex(), SelectedImageIndex(),
                         DisabledImageIndex()};
  const int index = indexes[slot];
  return index >= 0 && index < GetImageCount(GetImages()) ? index : ImageIndex();
}

int TsButton::SplitWidth() const { return FCommonData->CurrentPPI() * 16 / 96; }

int TsButton::CommandLinkGap() const {
  TsSkinManager* m = FCommonData->SkinManager();
  return m ? m->ScaleInt(6) : 6;
}

bool TsButton::HasImage() {
  forms::TCustomImageList* images = GetImages();
  const int index = CurrentImageIndex();
  return images && index >= 0 && index < GetImageCount(images);
}

bool TsButton::HasGlyph() { return HasImage() || ElevationRequired(); }

forms::TSize TsButton::GlyphSize() {
  if (ElevationRequired()) return {16, 16};
  if (!HasImage()) return {0, 0};
  const int ppi = GetSkinDataPPI(FCommonData);
  return {GetImageWidth(GetImages(), CurrentImageIndex(), ppi), GetImageHeight(GetImages(), CurrentImageIndex(), ppi)};
}

forms::TSize TsButton::CommandLinkGlyphSize(bool WithMargins) {
  forms::TSize size{32, 32};
  if (HasImage()) {
    const int ppi = GetSkinDataPPI(FCommonData);
    size = {GetImageWidth(GetImages(), CurrentImageIndex(), ppi),
            GetImageHeight(GetImages(), CurrentImageIndex(), ppi)};
  }
  if (WithMargins) {
    size.cx += ImageMargins().Left + ImageMargins().Right;
    size.cy += ImageMargins().Top + ImageMargins().Bottom;
  }
  return size;
}

win::UINT TsButton::CaptionFlags() const {
  win::UINT flags = win::DT_EXPANDTABS | win::DT_VCENTER | (WordWrap() ? win::DT_WORDBREAK : win::DT_SINGLELINE);
  const win::DWORD style =
      HandleAllocated()
          ? static_cast<win::DWORD>(win::GetWindowLongW(const_cast<TsButton*>(this)->Handle(), win::GWL_STYLE))
          : 0;
  flags |= (style & kBsLeft) && !(style & kBsRight)   ? win::DT_LEFT
           : (style & kBsRight) && !(style & kBsLeft) ? win::DT_RIGHT
                                                      : win::DT_CENTER;
  if (UseRightToLeftReading()) flags |= win::DT_RTLREADING;
  return flags;
}

forms::TSize TsButton::TextRectSize() {
  const String caption = Caption();
  if (caption.empty()) return {0, 0};
  TCanvas* canvas = FCommonData->FCacheBmp->Canvas();
  canvas->Font()->Assign(Font());
  if (FStyle == TButtonStyle::bsCommandLink) EmboldenCommandLinkCaption(canvas->Font());
  const int cm = FContentMargin;
  TRect r{cm, 0, Width() - 2 * cm, 0};
  if (FStyle != TButtonStyle::bsPushButton)
    r.right = Width() - 3 * cm - CommandLinkGlyphSize(true).cx - CommandLinkGap();
  const win::UINT flags = win::DT_CALCRECT | win::DT_EXPANDTABS | (WordWrap() ? win::DT_WORDBREAK : win::DT_SINGLELINE);
  DrawTextCapped(canvas->Handle(), caption, r, flags);
  canvas->Font()->Assign(Font());
  return {std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)};
}

TRect TsButton::TextRect() {
  const int W = FStyle == TButtonStyle::bsSplitButton ? Width() - SplitWidth() : Width();
  const int H = Height(), cm = FContentMargin;
  const forms::TImageMargins& im = ImageMargins();
  const forms::TSize g = GlyphSize(), t = TextRectSize();
  TRect r;
  if (FStyle == TButtonStyle::bsCommandLink) {
    r = {CommandLinkGlyphSize(true).cx + cm + CommandLinkGap(), cm, W - cm, cm + t.cy};
  } else if (!HasGlyph() || ImageAlignment() == forms::TImageAlignment::iaCenter) {
    r.left = (W - t.cx) / 2;
    r.right = r.left + t.cx;
    r.top = (H - t.cy) / 2;
    r.bottom = r.top + t.cy;
  } else {
    switch (ImageAlignment()) {
      case forms::TImageAlignment::iaLeft:
        r = {g.cx + im.Left + im.Right + cm, (H - t.cy) / 2, W - cm, 0};
        r.bottom = H - r.top;
        break;
      case forms::TImageAlignment::iaRight:
        r = {cm, (H - t.cy) / 2, W - g.cx - im.Right - im.Left - cm, 0};
        r.bottom = H - r.top;
        break;
      case forms::TImageAlignment::iaTop:
        r.left = cm;
        r.right = W - cm;
        r.top = im.Top + 2 * cm + g.cy;
        r.top += (H - cm - r.top - t.cy) / 2;
        r.bottom = r.top + t.cy;
        break;
      default: {  // iaBottom
        r.left = cm;
        r.right = W - cm;
        const int b = H - im.Bottom - cm - g.cy - im.Top;
        r.top = im.Top + (b - im.Top - t.cy) / 2;
        r.bottom = r.top + t.cy;
      }
    }
  }
  if (CurrentState() == 2 && ContentShiftsOnClick(FCommonData->SkinIndex, FCommonData->CommonSkinData()))
    win::OffsetRect(&r, 1, 1);
  return r;
}

TRect TsButton::GlyphRect() {
  if (!HasGlyph()) return {0, 0, 0, 0};
  const int W = FStyle == TButtonStyle::bsSplitButton ? Width() - SplitWidth() : Width();
  const int H = Height(), cm = FContentMargin;
  const forms::TImageMargins& im = ImageMargins();
  const forms::TSize g = GlyphSize();
  TRect r;
  switch (ImageAlignment()) {
    case forms::TImageAlignment::iaLeft:
      r.left = im.Left + cm;
      r.top = (H - g.cy) / 2;
      break;
    case forms::TImageAlignment::iaRight:
      r.left = W - im.Right - cm - g.cx;
      r.top = (H - g.cy) / 2;
      break;
    case forms::TImageAlignment::iaTop:
      r.top = im.Bottom + cm;
      r.left = (W - g.cx) / 2;
      break;
    case forms::TImageAlignment::iaBottom:
      r.top = H - im.Bottom - cm - g.cy;
      r.left = (W - g.cx) / 2;
      break;
    default: r.top = (H - g.cy) / 2; r.left = (W - g.cx) / 2;
  }
  if (FStyle == TButtonStyle::bsCommandLink) r = {im.Left + cm, cm, 0, 0};
  r.right = r.left + g.cx;
  r.bottom = r.top + g.cy;
  if (CurrentState() == 2 && ContentShiftsOnClick(FCommonData->SkinIndex, FCommonData->CommonSkinData()))
    win::OffsetRect(&r, 1, 1);
  return r;
}

void TsButton::GetColoring(TacColoring& Coloring) {
  Coloring.ColorToneBG = Coloring.ColorGlyph = Coloring.ColorText = forms::clNone;
  ColorButtonByModalResult(FCommonData, ModalResult(), CurrentState(), Coloring);
  if (OnGetColoring) OnGetColoring(this, CurrentState(), Coloring);
}

// ---- Painting -----------------------------------------------------------------------------------------------------

bool TsButton::PrepareCache() {
  TCacheInfo ci;
  if (!FCore.StartCache(ci)) return false;
  TsCommonData* d = FCommonData;
  TBitmap* bmp = d->FCacheBmp;
  bmp->Canvas()->Font()->Assign(Font());
  const int s = ButtonSkinState(d, CurrentState());
  const TRect all{0, 0, Width(), Height()};
  PaintControlBackground(d, ci, s, bmp, {Left(), Top()}, all);
  if (const TsMaskData* border = ButtonBorderImage(d); border && (s > 0 || !(border->DrawMode & 2)))
    FCore.PaintBorderInPlace(ci, s, *border);
  TacColoring coloring;
  GetColoring(coloring);
  ApplyColorFilters(bmp, d, coloring.ColorToneBG, s);
  DrawCaption(coloring.ColorText, nullptr);
  DrawGlyph(nullptr);
  if (FStyle == TButtonStyle::bsSplitButton) {
    const TsGeneralData* g = ButtonSection(d);
    const TColor c = g ? g->Props[s > 0 ? 1 : 0].FontColor.Color : 0;
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, static_cast<win::COLORREF>(c));
    win::HGDIOBJ old = win::SelectObject(bmp->Canvas()->Handle(), pen);
    DrawLineDC(bmp->Canvas()->Handle(), Width() - SplitWidth() + 1, 4, Width() - SplitWidth() + 1, Height() - 4);
    win::SelectObject(bmp->Canvas()->Handle(), old);
    win::DeleteObject(pen);
    PaintArrowTriangle(bmp, 0xFF000000u | SwapRedBlue(static_cast<std::uint32_t>(c)),
                       {Width() - SplitWidth(), 0, Width(), Height()}, GetSkinDataPPI(d), 3);
  }
  forms::TBasicAction* action = Action();
  if (!IsEnabledInParents() || (action && !action->OnExecute))
    ApplyDisabledKind(bmp, FDisabledKind, this, {Left(), Top()}, ci);
  d->SetBGChanged(false);
  return true;
}

void TsButton::DrawCaption(TColor TextColor, TCanvas* Canvas) {
  TCanvas* canvas = Canvas ? Canvas : FCommonData->FCacheBmp->Canvas();
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  TRect r = TextRect();
  const bool link = FStyle == TButtonStyle::bsCommandLink;
  constexpr win::UINT kLinkFlags = win::DT_WORDBREAK | win::DT_EXPANDTABS;  // left-aligned
  if (link) EmboldenCommandLinkCaption(canvas->Font());
  const bool skinned = FCommonData->Skinned();
  const auto write = [&](const String& Text, TRect R, win::UINT Flags) {
    if (TextColor == forms::clNone) {
      if (skinned)
        WriteControlText(canvas, Text, IsEnabledInParents() || skinned, false, FCommonData->SkinManager(),
                         CurrentState(), FCommonData, Flags, R);
      else
        DrawStdControlText(canvas, Text, IsEnabledInParents(), Flags, R);
    } else {
      canvas->Font()->SetColor(ResolveSkinColor(TextColor, FCommonData->SkinManager()) & 0xFFFFFF);
      win::SetBkMode(canvas->Handle(), win::TRANSPARENT);
      win::SetTextColor(canvas->Handle(), static_cast<win::COLORREF>(forms::ColorToRGB(canvas->Font()->Color())));
      DrawTextCapped(canvas->Handle(), Text, R, Flags);
    }
  };
  write(Caption(), r, link ? kLinkFlags : CaptionFlags());
  if (link) {
    canvas->Font()->Assign(Font());
    if (!CommandLinkHint().empty()) {
      const TRect hint{r.left, r.bottom + CommandLinkGap(), r.right, Height() - FContentMargin};
      if (FCustomCommandLinkFont) {
        canvas->Font()->Assign(FCommandLinkFont);
        if (skinned)
          DrawSectionText(canvas, CommandLinkHint(), IsEnabledInParents(), FCommonData->SkinManager(), CurrentState(),
                          FCommonData->SkinIndex, kLinkFlags, hint);
        else
          DrawStdControlText(canvas, CommandLinkHint(), IsEnabledInParents(), kLinkFlags, hint);
      } else {
        write(CommandLinkHint(), hint, kLinkFlags);
      }
      canvas->Font()->Assign(Font());
    }
  }
  // The dotted focus frame of a skinned button.
  TsSkinManager* m = FCommonData->SkinManager();
  if (skinned && !Canvas && Focused() && IsEnabledInParents() && !Caption().empty() && FShowFocus && m &&
      m->ButtonsOptions()->ShowFocusRect()) {
    win::InflateRect(&r, FFocusMargin + 1, FFocusMargin);
    r.top = std::max(r.top, 3);
    r.bottom = std::min(r.bottom, Height() - 3);
    const TsGeneralData* g = ButtonSection(FCommonData);
    if (g) {
      const int st = std::min(2, g->States);
      DrawDottedFocusFrame(canvas, r, g->Props[static_cast<size_t>(std::max(0, st))].FontColor.Color, forms::clNone);
    }
  }
}

void TsButton::DrawGlyph(TCanvas* Canvas) {
  TCanvas* canvas = Canvas ? Canvas : FCommonData->FCacheBmp->Canvas();
  if (ElevationRequired())
    DrawShield(canvas);
  else if (HasImage())
    PaintButtonGlyph(this, canvas, forms::clNone);
}

void TsButton::DrawShield(TCanvas* Canvas) {
  if (!shieldTried) {
    shieldTried = true;
    win::LoadIconWithScaleDown(nullptr, win::IDI_SHIELD, 16, 16, &shieldIcon);
  }
  if (!shieldIcon) return;
  const TRect r = GlyphRect();
  win::DrawIconEx(Canvas->Handle(), r.left, r.top, shieldIcon, 16, 16, 0, nullptr, win::DI_NORMAL);
}

void TsButton::PaintHandler(win::HDC DC) {
  TsCommonData* d = FCommonData;
  if (WindowAnimationActive && (!DC || DC != d->PrintDC)) return;
  win::PAINTSTRUCT ps{};
  const bool own = DC == nullptr;
  const bool framed = !WindowAnimationActive;
  if (framed) win::BeginPaint(Handle(), &ps);
  win::HDC dc = own ? win::GetDC(Handle()) : DC;
  if (!CheckUpdating(d, false)) {
    if (!StateAnimationActive(d)) {
      win::RECT clip{};
      if (win::GetClipBox(dc, &clip) != win::RGN_ERROR) {
        d->SetBGChanged(d->BGChanged || d->HalfVisible);
        d->HalfVisible = clip.right - clip.left != Width() || clip.bottom - clip.top != Height();
        if (!d->BGChanged || PrepareCache()) {
          const int saved = win::SaveDC(dc);
          win::BitBlt(dc, 0, 0, Width(), Height(), d->FCacheBmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
          win::RestoreDC(dc, saved);
        }
      }
    } else if (d->AnimTimer && d->AnimTimer->BmpFrom) {
      win::BitBlt(dc, 0, 0, Width(), Height(), d->AnimTimer->BmpFrom->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    }
  }
  if (own) win::ReleaseDC(Handle(), dc);
  if (framed) win::EndPaint(Handle(), &ps);
}

void TsButton::StdDrawItem(const win::DRAWITEMSTRUCT& Item) {
  TCanvas canvas;
  canvas.SetHandle(Item.hDC);
  canvas.Font()->Assign(Font());
  const bool pressed = Item.itemState & win::ODS_SELECTED, focus = Item.itemState & win::ODS_FOCUS;
  TsSkinManager* m = FCommonData->SkinManager();
  const bool showFocusRect = !m || m->ButtonsOptions()->ShowFocusRect();
  win::RECT r = Item.rcItem;
  win::UINT flags = win::DFCS_BUTTONPUSH | win::DFCS_ADJUSTRECT;
  if (pressed) flags |= win::DFCS_PUSHED;
  if (Item.itemState & win::ODS_DISABLED) flags |= win::DFCS_INACTIVE;
  const bool isDefault = IsFocused;
  if (isDefault || focus) {
    win::HBRUSH b = win::GetSysColorBrush(win::COLOR_WINDOWFRAME);
    win::FrameRect(Item.hDC, &r, b);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  if (pressed) {
    win::FillRect(Item.hDC, &r, win::GetSysColorBrush(win::COLOR_BTNFACE));
    win::FrameRect(Item.hDC, &r, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  } else {
    win::DrawFrameControl(Item.hDC, &r, win::DFC_BUTTON, flags);
  }
  if (isDefault && focus && showFocusRect) {
    win::RECT f{Item.rcItem.left + 4, Item.rcItem.top + 4, Item.rcItem.right - 4, Item.rcItem.bottom - 4};
    if (FStyle == TButtonStyle::bsSplitButton) f.right -= SplitWidth() - 2;
    win::DrawFocusRect(Item.hDC, &f);
  }
  TacColoring coloring;
  GetColoring(coloring);
  DrawCaption(coloring.ColorText, &canvas);
  DrawGlyph(&canvas);
  if (FStyle == TButtonStyle::bsSplitButton) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_WINDOWFRAME));
    win::HGDIOBJ old = win::SelectObject(Item.hDC, pen);
    DrawLineDC(Item.hDC, Width() - SplitWidth() + 1, 4, Width() - SplitWidth() + 1, Height() - 4);
    win::SelectObject(Item.hDC, old);
    win::DeleteObject(pen);
    PaintArrowTriangleOnCanvas(&canvas, canvas.Font()->Color(), {Width() - SplitWidth(), 0, Width(), Height()},
                               FCommonData->CurrentPPI(), 3);
  }
  canvas.SetHandle(nullptr);
}

// ---- Mouse ---------------------------------------------------------------------------------------------------------

void TsButton::DropDown() {
  forms::TPopupMenu* menu = DropDownMenu();
  DroppedDown = true;
  FCommonData->Invalidate(false);
  if (TsSkinManager* m = DefaultManager(); m && m->IsActive()) HookControlMenu(menu, m);
  menu->SetPopupComponent(this);
  const TPoint at = ClientToScreen({0, 0});
  menu->Popup(at.x, at.y + Height());
  DroppedDown = false;
  if (FCommonData) FCommonData->Invalidate(false);
}

void TsButton::MouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) {
  if (FStyle == TButtonStyle::bsSplitButton && DropDownMenu() && X >= Width() - SplitWidth() && X < Width() && Y >= 0 &&
      Y < Height()) {
    DropDown();
    return;
  }
  TsCommonData* d = FCommonData;
  if (d && d->Skinned() && IsEnabledInParents() && !Designing()) {
    FMouseClicked = true;
    ButtonPressStart(d, Button == forms::TMouseButton::mbLeft, FDown, FAnimatEvents);
  }
  forms::TButton::MouseDown(Button, Shift, X, Y);
}

void TsButton::MouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) {
  if (Destroying()) return;
  TsCommonData* d = FCommonData;
  if (d && d->Skinned() && IsEnabledInParents() && !Designing()) {
    if (Button == forms::TMouseButton::mbLeft) RestoreButtonHints();
    if (!FMouseClicked) return;
    FMouseClicked = false;
    if (Button == forms::TMouseButton::mbLeft) ButtonPressEnd(d, Handle(), FAnimatEvents);
  }
  forms::TButton::MouseUp(Button, Shift, X, Y);
}

// ---- Window procedure -----------------------------------------------------------------------------------------------

bool TsButton::HandleOwnCommand(forms::TMessage& M) {
  TsCommonData* d = FCommonData;
  switch (AlphaCmdOf(M)) {
    case skcSkinApplied:
      if (FCore.FromOwnManager(M) && HandleAllocated()) win::SetWindowRgn(Handle(), nullptr, false);
      break;
    case skcGetDefaultSection: {
      TsSkinManager* m = d->SkinManager();
      M.Result = m ? 1 + m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssButton)] : 0;
      return true;
    }
    case skcPrepareCache: PrepareCache(); return true;
    default: break;
  }
  return FCore.SkinCommand(M, nullptr, [this](TacColoring& c) { GetColoring(c); });
}

void TsButton::WndProc(forms::TMessage& M) {
  if (FCore.Start(M, [this](forms::TMessage& m) { return HandleOwnCommand(m); })) return;
  if (M.Msg == forms::CN_MEASUREITEM) {
    if (auto* item = reinterpret_cast<win::MEASUREITEMSTRUCT*>(M.LParam)) {
      item->itemWidth = static_cast<win::UINT>(Width());
      item->itemHeight = static_cast<win::UINT>(Height());
    }
    return;
  }
  if (!ControlIsReady(this) || !FCommonData->Skinned(true)) {
    if (M.Msg == SM_ALPHACMD && HandleSkinCommand(M, FCommonData)) return;
    if (M.Msg == forms::CN_DRAWITEM) {
      StdDrawItem(*reinterpret_cast<win::DRAWITEMSTRUCT*>(M.LParam));
      M.Result = 1;
      return;
    }
    forms::TButton::WndProc(M);
    if (Destroying()) return;
    switch (M.Msg) {
      case forms::CM_ENABLEDCHANGED:
        if (Visible() || Designing()) Repaint();
        break;
      case forms::CM_MOUSEENTER:
      case forms::CM_MOUSELEAVE:
        if (IsEnabledInParents() && !Designing() && HandleAllocated()) {
          FCommonData->FMouseAbove = M.Msg == forms::CM_MOUSEENTER;
          win::RedrawWindow(Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_NOERASE | win::RDW_UPDATENOW);
        }
        break;
      default: break;
    }
    return;
  }
  SkinnedWndProc(M);
}

void TsButton::SkinnedWndProc(forms::TMessage& M) {
  TsCommonData* d = FCommonData;
  const bool shown = Visible() || Designing();
  switch (M.Msg) {
    case win::WM_MOVE: {
      const TsGeneralData* g = ButtonSection(d);
      if (g &&
          (g->Props[0].Transparency > 0 || (g->States > 0 && g->Props[1].Transparency > 0 && GetCtrlState(d) != 0))) {
        d->SetBGChanged(true);
        Repaint();
      }
      break;
    }
    case win::WM_SIZE: HideGlow(d->GlowID, false); break;
    case win::WM_ERASEBKGND:
      if (shown && M.WParam && d->FCacheBmp && !CheckUpdating(d, false)) {
        if (d->BGChanged) PrepareCache();
        if (!d->BGChanged && !StateAnimationActive(d)) FCore.CopyCache(reinterpret_cast<win::HDC>(M.WParam));
        M.Result = 0;
        return;
      }
      break;
    case win::WM_UPDATEUISTATE:
      if (shown) {
        M.Result = 1;
        return;
      }
      break;
    case SM_ALPHACMD:
      if (AlphaCmdOf(M) == skcParentUpdated && d->FUpdating) {
        if (!CheckUpdating(d, true)) Repaint();
        return;
      }
      if (HandleSkinCommand(M, d)) return;
      break;
    case forms::CM_TEXTCHANGED:
      if (Destroying()) break;
      FinishTimerAnimation(d->AnimTimer);
      StopStateAnimation(d);
      d->Invalidate(false);
      return;
    case forms::CM_MOUSEENTER:
    case forms::CM_MOUSELEAVE:
      if (IsEnabledInParents() && !Designing()) ButtonHover(d, M.Msg == forms::CM_MOUSEENTER, FAnimatEvents);
      break;
    default:
      if (FCore.SkinnedMessage(M)) return;
      break;
  }
  if (!FCore.CommonPath(M)) return;
  // Shown or hidden, the face is stale.
  if (M.Msg == forms::CM_VISIBLECHANGED) {
    d->SetBGChanged(true);
    d->SetUpdating(false);
    if (Visible() || Designing()) Repaint();
  }
}

}  // namespace skin
