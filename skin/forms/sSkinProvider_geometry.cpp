// Measures of a skinned form's non-client area, the window region cut from the skin's corners, and the layout of
// the caption's icon and buttons in the form image.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/win/menu.h"
#include "platform/win/winuser.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acTitleBar.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/handlers/acScrollBar.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

win::DWORD StyleOf(win::HWND h) { return h ? static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE)) : 0; }

const TsMaskData* ImageOf(TacSkinData* sd, int Index) {
  if (!sd || Index < 0 || Index >= static_cast<int>(sd->ma.size())) return nullptr;
  return &sd->ma[static_cast<size_t>(Index)];
}

const TsMaskData* TitleGlyphImage(TacSkinData* sd, TacTitleGlyph Glyph) {
  if (!sd || Glyph == TacTitleGlyph::tgNone) return nullptr;
  return ImageOf(sd, sd->TitleGlyphs[static_cast<size_t>(Glyph)]);
}

}  // namespace

// ---- Unit routines ---------------------------------------------------------------------------------------------------
int GetSysMetricsForPPI(int Index, int PPI) {
  const int v = win::GetSystemMetricsForDpi(Index, static_cast<win::UINT>(PPI));
  return v != 0 ? v : win::GetSystemMetrics(Index);
}

int GetExBorderWidth(TacBorderForm* BorderForm) {
  if (!BorderForm) return 0;
  auto& s = ProviderServices();
  if (s.HasSkinManager && !s.HasSkinManager(BorderForm)) return 0;
  return s.ExBorderWidth ? s.ExBorderWidth(BorderForm) : 0;
}

int GetExTitleHeight(TacBorderForm* BorderForm) {
  if (!BorderForm) return 0;
  auto& f = ProviderServices().ExTitleHeight;
  return f ? f(BorderForm) : 0;
}

int GetExtraTitleHeight(TacBorderForm* BorderForm) {
  if (!BorderForm) return 0;
  auto& f = ProviderServices().ExtraTitleHeight;
  return f ? f(BorderForm) : 0;
}

int SysBorderWidth(win::HWND Handle, TacBorderForm* BorderForm, bool Extended) {
  if (Extended)
    if (const int w = GetExBorderWidth(BorderForm); w != 0) return w;
  const win::DWORD style = StyleOf(Handle);
  if (style & win::WS_THICKFRAME) {
    const int answer = static_cast<int>(SendSkinCommand(Handle, skcGetFormMetric, 1));
    auto& has = ProviderServices().HasSkinManager;
    if (!BorderForm || !has || has(BorderForm)) return answer;
    return answer + 4;  // the platform's wider invisible frame of version 8 and later
  }
  if (style & win::WS_BORDER) return static_cast<int>(SendSkinCommand(Handle, skcGetFormMetric, 2));
  return static_cast<int>(SendSkinCommand(Handle, skcGetFormMetric, 3));
}

int SysFrameOrNone(win::HWND Handle, TacBorderForm* BorderForm, bool Extended) {
  return BorderForm ? 0 : SysBorderWidth(Handle, BorderForm, Extended);
}

int GetExtraBorderWidth(TacBorderForm* BorderForm, win::HWND Owner) {
  if (!BorderForm) return 0;
  return SysBorderWidth(Owner, BorderForm, true) - SysBorderWidth(Owner, BorderForm, false);
}

int SysCaptionHeight(TsSkinProvider* Provider, int PPI) {
  if (!Provider || !Provider->Form()) return 4;
  forms::TCustomForm* f = Provider->Form();
  const bool iconic = f->HandleAllocated() && win::IsIconic(f->Handle());
  using B = forms::TFormBorderStyle;
  int index = win::SM_CYCAPTION;
  switch (f->BorderStyle()) {
    case B::bsDialog: index = iconic ? win::SM_CYCAPTION : win::SM_CYSMCAPTION; break;
    case B::bsToolWindow:
    case B::bsSizeToolWin: index = iconic ? win::SM_CYCAPTION : win::SM_CYSMCAPTION; break;
    default: break;
  }
  if (PPI == 0) PPI = f->HandleAllocated() ? GetWindowPPI(f->Handle()) : 96;
  Provider->CYCaption = GetSysMetricsForPPI(index, PPI);
  return Provider->CYCaption;
}

bool FormHasBorder(TsSkinProvider* Provider) {
  if (!Provider || !Provider->Form()) return false;
  forms::TCustomForm* f = Provider->Form();
  return f->BorderStyle() != forms::TFormBorderStyle::bsNone ||
         (f->HandleAllocated() && (StyleOf(f->Handle()) & win::WS_CHILD));
}

bool IsSizeableWindow(win::HWND Handle) { return (StyleOf(Handle) & win::WS_THICKFRAME) != 0; }

int GetWindowWidth(win::HWND Handle) {
  win::RECT r{};
  win::GetWindowRect(Handle, &r);
  return r.right - r.left;
}
int GetWindowHeight(win::HWND Handle) {
  win::RECT r{};
  win::GetWindowRect(Handle, &r);
  return r.bottom - r.top;
}
int GetClientWidth(win::HWND Handle) {
  win::RECT r{};
  win::GetClientRect(Handle, &r);
  return r.right - r.left;
}
int GetClientHeight(win::HWND Handle) {
  win::RECT r{};
  win::GetClientRect(Handle, &r);
  return r.bottom - r.top;
}

// ---- Provider measures ----------------------------------------------------------------------------------------------
bool TsSkinProvider::Iconic() { return FForm && FForm->HandleAllocated() && win::IsIconic(FForm->Handle()); }
bool TsSkinProvider::Zoomed() { return FForm && FForm->HandleAllocated() && win::IsZoomed(FForm->Handle()); }
bool TsSkinProvider::IsMDIChild() { return FForm && FForm->FormStyle() == forms::TFormStyle::fsMDIChild; }
int TsSkinProvider::FormPPI() { return FForm && FForm->HandleAllocated() ? GetWindowPPI(FForm->Handle()) : 96; }

TRect TsSkinProvider::ShadowSize() {
  if (!BorderForm) return TRect{0, 0, 0, 0};
  if (FUWPMode) UWPShadowTemplate(FormActive);  // it measures the shadow
  auto& f = ProviderServices().ShadowSize;
  return f ? f(this) : TRect{0, 0, 0, 0};
}

int TsSkinProvider::CaptionHeight(bool CheckSkin) {
  if (!FForm || !FForm->HandleAllocated()) return 0;
  if (!Iconic() && (!FormHasBorder(this) || (StyleOf(FForm->Handle()) & win::WS_CAPTION) != win::WS_CAPTION)) return 0;
  const int skin = CheckSkin ? GetExTitleHeight(BorderForm) : 0;
  const int sys = SysCaptionHeight(this);
  if (FSysExHeight) return std::max(skin, sys + 4);
  return skin != 0 ? skin : sys;
}

int TsSkinProvider::FrameAndBorder(bool Extended) {
  return SysBorderWidth(FForm->Handle(), BorderForm, Extended) + FForm->BorderWidth();
}

int TsSkinProvider::FrameOrNoneAndBorder(bool Extended) {
  return SysFrameOrNone(FForm->Handle(), BorderForm, Extended) + FForm->BorderWidth();
}

int TsSkinProvider::PaddedBorder() {
  using B = forms::TFormBorderStyle;
  const B s = FForm->BorderStyle();
  return s == B::bsSizeable || s == B::bsSizeToolWin ? GetSysMetricsForPPI(win::SM_CXPADDEDBORDER, FormPPI()) : 0;
}

int TsSkinProvider::OffsetX() {
  if (BorderForm) return FrameAndBorder(true) + ShadowSize().left;
  const win::HWND h = FForm->Handle();
  const int scroll = SkinnedVScrollWidth ? SkinnedVScrollWidth() : 0;
  return (GetWindowWidth(h) - GetClientWidth(h) - scroll) / 2;
}

int TsSkinProvider::OffsetY() {
  if (BorderForm) {
    const int mlh = MenuLineHeight();
    return CaptionHeight(true) + GetLinesCount() * mlh + FForm->BorderWidth() + ShadowSize().top + (mlh != 0 ? 1 : 0);
  }
  const win::HWND h = FForm->Handle();
  const int bottom = (StyleOf(h) & win::WS_BORDER) ? FrameAndBorder(true) : 0;
  const int scroll = SkinnedHScrollHeight ? SkinnedHScrollHeight() : 0;
  return GetWindowHeight(h) - GetClientHeight(h) - bottom - scroll;
}

forms::TBitmap* TsSkinProvider::UWPShadowTemplate(bool Active) {
  TacSkinData* sd = FCommonData ? FCommonData->CommonSkinData() : nullptr;
  if (!sd) return nullptr;
  if (!UWPTemplates[0]) {
    auto copy = [](forms::TBitmap* Src) -> forms::TBitmap* {
      if (!Src) return nullptr;
      forms::TBitmap* b = NewBitmap32(Src->Width(), Src->Height());
      win::BitBlt(b->Canvas()->Handle(), 0, 0, Src->Width(), Src->Height(), Src->Canvas()->Handle(), 0, 0,
                  win::SRCCOPY);
      return b;
    };
    UWPTemplates[0] = copy(sd->GetActiveShadow());
    UWPTemplates[1] = copy(sd->GetPassiveShadow());
    const int S = sd->WndShadowSize, offset = sd->WndShadowOffset;
    UWPShadowSize = TRect{S, std::max(0, S - offset), S, std::max(0, S + offset)};
  }
  return UWPTemplates[Active ? 0 : 1];
}

void TsSkinProvider::FreeUWPTemplates() {
  for (forms::TBitmap*& t : UWPTemplates) {
    delete t;
    t = nullptr;
  }
}

TRect TsSkinProvider::UWPClientRect() {
  win::RECT c{};
  win::GetClientRect(FForm->Handle(), &c);
  TRect r{c.left + OffsetX(), c.top + OffsetY(), c.right + OffsetX(), c.bottom + OffsetY()};
  if (FForm->BorderStyle() == forms::TFormBorderStyle::bsSizeable && !BorderForm) {
    r.left -= 2;
    r.top -= 2;
    r.right += 2;
    r.bottom += 2;
  }
  return r;
}

bool TsSkinProvider::UWPActive() { return FUWPMode && !BorderForm; }

void TsSkinProvider::SetUWPCaptionStyle(bool Remove) {
  if (!FUWPMode || !FForm->HandleAllocated()) return;
  const win::HWND h = FForm->Handle();
  const auto style = static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE));
  const bool has = (style & win::WS_CAPTION) == win::WS_CAPTION;
  if (Remove) {
    if (style & win::WS_CAPTION)
      win::SetWindowLongW(h, win::GWL_STYLE, static_cast<win::LONG>(style & ~win::WS_CAPTION));
  } else if (!has && FForm->BorderStyle() != forms::TFormBorderStyle::bsNone) {
    win::SetWindowLongW(h, win::GWL_STYLE, static_cast<win::LONG>(style | win::WS_CAPTION));
    UpdateFormRgn(true, false);
  }
}

int TsSkinProvider::TopAreaHeight() {
  const win::HWND h = FForm->Handle();
  int result;
  if (BorderForm)
    result = SysFrameOrNone(h, BorderForm, true) + CaptionHeight(true);
  else if (CaptionHeight(false) != 0)
    result = GetWindowHeight(h) - GetClientHeight(h) - FrameOrNoneAndBorder(true);
  else
    result = GetWindowHeight(h) - GetClientHeight(h) - ((StyleOf(h) & win::WS_BORDER) ? FrameOrNoneAndBorder(true) : 0);
  result = std::max(result, 0);
  if (Iconic()) result += SysFrameOrNone(h, BorderForm, true);
  if (FCommonData->Skinned() && SkinnedHScrollHeight) result -= SkinnedHScrollHeight();
  return result;
}

bool TsSkinProvider::HasMenuLine() {
  forms::TMainMenu* m = FForm ? FForm->Menu() : nullptr;
  return m && !m->AutoMerge() && m->Items() && m->Items()->Count() > 0 && !IsMDIChild() &&
         FForm->BorderStyle() != forms::TFormBorderStyle::bsDialog;
}

bool TsSkinProvider::MenuLineVisible() {
  if (!FForm || FForm->BorderStyle() == forms::TFormBorderStyle::bsDialog || IsMDIChild()) return false;
  auto anyVisible = [](forms::TMainMenu* m) {
    if (!m || !m->Items()) return false;
    for (int i = 0; i < m->Items()->Count(); ++i)
      if (m->Items()->Items(i)->Visible()) return true;
    return false;
  };
  forms::TMainMenu* m = FForm->Menu();
  if (m && !m->AutoMerge() && anyVisible(m)) return true;
  if (FForm->FormStyle() == forms::TFormStyle::fsMDIForm)
    if (forms::TCustomForm* child = FForm->ActiveMDIChild()) return anyVisible(child->Menu());
  return false;
}

int TsSkinProvider::MenuLineHeight() { return HasMenuLine() ? GetSysMetricsForPPI(win::SM_CYMENU, FormPPI()) - 1 : 0; }

int TsSkinProvider::GetLinesCount() {
  if (FLinesCount != -1) return FLinesCount;
  forms::TMainMenu* menu = FForm ? FForm->Menu() : nullptr;
  if (!menu || Iconic() || !FForm->HandleAllocated()) return 0;
  win::RECT r{};
  if (!win::GetMenuItemRect(FForm->Handle(), menu->Handle(), 0, &r)) return 0;
  win::RECT w{};
  win::GetWindowRect(FForm->Handle(), &w);
  const int hscroll = SkinnedHScrollHeight && SkinnedHScrollHeight() > 0 ? win::GetSystemMetrics(win::SM_CYHSCROLL) : 0;
  const int clientTop = w.top + (w.bottom - w.top) - GetClientHeight(FForm->Handle()) - FrameOrNoneAndBorder(false) -
                        hscroll - 2 * FForm->BorderWidth();
  int lines = 1;
  const int step = win::GetSystemMetrics(win::SM_CYMENU) - 2;
  if (r.bottom < clientTop && step > 0) lines += (clientTop - r.bottom) / step;
  FLinesCount = lines;
  return lines;
}

int TsSkinProvider::FormImageWidth() {
  const TRect sh = ShadowSize();
  int w;
  if (Iconic() && forms::Application && forms::Application->MainForm() != FForm)
    w = 160;
  else
    w = FForm->Width() + 2 * GetExtraBorderWidth(BorderForm, FForm->Handle());
  return w + sh.left + sh.right;
}

int TsSkinProvider::FormImageHeight() {
  const TRect sh = ShadowSize();
  int h;
  if (Iconic() && forms::Application && forms::Application->MainForm() != FForm)
    h = SysFrameOrNone(FForm->Handle(), BorderForm, true) + CaptionHeight(true) + 2;
  else
    h = FForm->Height();
  if (BorderForm)
    h += GetExtraTitleHeight(BorderForm) + GetExtraBorderWidth(BorderForm, FForm->Handle()) + sh.top + sh.bottom;
  return h;
}

TPoint TsSkinProvider::ImageOrigin() {
  const win::HWND h = FForm->Handle();
  if (IsMDIChild()) {
    win::POINT p{0, 0};
    win::ClientToScreen(h, &p);
    int y = p.y - SysFrameOrNone(h, BorderForm, true);
    if (!Iconic()) y -= CaptionHeight(true);
    return TPoint{p.x - SysBorderWidth(h, BorderForm, true), y};
  }
  win::RECT r{};
  win::GetWindowRect(h, &r);
  return TPoint{r.left, r.top};
}

TPoint TsSkinProvider::ScreenToImage(int X, int Y) {
  const TPoint o = ImageOrigin();
  return TPoint{X - o.x, Y - o.y};
}

TPoint TsSkinProvider::GripPos(int ImageIndex) {
  forms::TBitmap* image = FCommonData->FCacheBmp;
  const TsMaskData* grip = ImageOf(FCommonData->CommonSkinData(), ImageIndex);
  if (!image || image->Width() == 0 || !grip) return TPoint{0, 0};
  const TRect sh = ShadowSize();
  const int frame = SysBorderWidth(FForm->Handle(), BorderForm, true);
  return TPoint{image->Width() - grip->Width - frame - sh.right - 1,
                image->Height() - grip->Height - frame - sh.bottom - 1};
}

bool TsSkinProvider::GripVisible() {
  return GripMode == TsGripMode::gmRightBottom && !Zoomed() && FForm->HandleAllocated() &&
         IsSizeableWindow(FForm->Handle());
}

bool TsSkinProvider::InScrollCorner(int X, int Y) {
  return ListSW && !ListSW->Destroyed && ListSW->InCorner(win::POINT{X, Y});
}

bool TsSkinProvider::ExtBordersAllowed(bool Check) {
  TsSkinManager* m = SkinManager();
  if (!m || !m->ExtendedBorders() || !FAllowExtBorders) return false;
  if (m->Options()->NativeBordersMaximized() && Zoomed()) return false;
  return !(FUWPMode && (Check || Zoomed()));
}

int TsSkinProvider::SkinTitleHeight(bool Maximized) {
  TacSkinData* sd = FCommonData->CommonSkinData();
  if (!sd) return 0;
  if (Maximized || (sd->ExMaxHeight != 0 && Zoomed())) return sd->ExMaxHeight;
  return sd->ExTitleHeight;
}

int TsSkinProvider::ExtraTitleHeight(bool Maximized) {
  return std::max(0, SkinTitleHeight(Maximized) - SysCaptionHeight(this) - 4);
}

void TsSkinProvider::UpdateMetrics(int PPI) {
  CYCaption = -1;
  SysCaptionHeight(this, PPI);
  CXSizeFrame = GetSysMetricsForPPI(win::SM_CXFRAME, PPI);
  CXFixedFrame = GetSysMetricsForPPI(win::SM_CXFIXEDFRAME, PPI);
  CXPaddedBorder = GetSysMetricsForPPI(win::SM_CXPADDEDBORDER, PPI);
}

// ---- Window region ----------------------------------------------------------------------------------------------------
void TsSkinProvider::CalcRgnRects() {
  TacSkinData* sd = FCommonData->CommonSkinData();
  const int index = FCommonData->SkinIndex;
  if (!sd || index < 0 || index >= static_cast<int>(sd->gd.size())) return;
  Rects.clear();
  const int width = FormImageWidth();
  if (const TsMaskData* border = ImageOf(sd, sd->gd[static_cast<size_t>(index)].BorderIndex)) {
    GetTransparentCornerRects(Rects, width, *border, 0, false, 0);
    GetTransparentCornerRects(Rects, width, *border, 0, true, FForm->Height() - border->WB);
  }
  if (FTitleSkinIndex >= 0 && FTitleSkinIndex < static_cast<int>(sd->gd.size()))
    if (TsSkinManager* m = SkinManager())
      if (const TsMaskData* title = ImageOf(sd, m->GetMaskIndex(FTitleSkinIndex, u"BORDERSMASK", sd)))
        GetTransparentCornerRects(Rects, width, *title, 0, false, 0);
}

win::HRGN TsSkinProvider::MakeFormRgn(int X, int Y) {
  win::HRGN rgn = win::CreateRectRgn(X, Y, X + FormImageWidth(), Y + FForm->Height());
  for (const TRect& r : Rects) {
    win::HRGN cut = win::CreateRectRgn(r.left + X, r.top + Y, r.right + X, r.bottom + Y);
    win::CombineRgn(rgn, rgn, cut, win::RGN_DIFF);
    win::DeleteObject(cut);
  }
  return rgn;
}

void TsSkinProvider::UpdateFormRgn(bool Repaint, bool Direct) {
  if (!NonClientSkinned() || !FForm || !FForm->HandleAllocated() || InMenu) return;
  const win::HWND h = FForm->Handle();
  if (!FormHasBorder(this) && !Iconic() && !IsSizeableWindow(h)) return;
  if (!FirstInitialized &&
      win::SendMessageW(h, WM_ACNOREGION, acNoRegionAnswer, 0) == static_cast<win::LRESULT>(acNoRegionAnswer))
    return;
  if (FForm->Parent() && FForm->DragKind() == forms::TDragKind::dkDock) {
    win::SetWindowRgn(h, nullptr, win::TRUE);
    return;
  }
  RgnChanging = true;
  win::HRGN rgn;
  const bool zoomed = Zoomed();
  if (UWPActive()) {
    TRect r = UWPClientRect();
    if (zoomed) r.top -= SysCaptionHeight(this);
    rgn = win::CreateRectRgn(r.left, r.top, r.right, r.bottom);
  } else if (BorderForm) {
    const int f = SysBorderWidth(h, BorderForm, false);
    const int c = SysCaptionHeight(this);
    const int top = FUWPMode && zoomed ? f : f + c;
    rgn = win::CreateRectRgn(f, top, FForm->Width() - f, FForm->Height() - f);
  } else if (!zoomed || FForm->Constraints()->MaxWidth() != 0 || FForm->Constraints()->MaxHeight() != 0 ||
             IsMDIChild()) {
    rgn = MakeFormRgn(0, 0);
  } else {
    const int f = SysBorderWidth(h, BorderForm, true);
    rgn = win::CreateRectRgn(f, f, FForm->Width() - f, FForm->Height() - f);
  }
  RgnChanged = false;
  if (Direct) {
    win::SetWindowRgn(h, rgn, Repaint ? win::TRUE : win::FALSE);
  } else {
    win::SetWindowRgn(h, rgn, win::TRUE);
    if (Repaint) {
      win::InvalidateRect(h, nullptr, win::FALSE);
      win::SendMessageW(h, win::WM_NCPAINT, 0, 0);
    }
  }
  RgnChanging = false;
}

// ---- Caption buttons: sizes ---------------------------------------------------------------------------------------------
int TsSkinProvider::SystemButtonWidth(const TsCaptionButton& Button) {
  const TsMaskData* g = TitleGlyphImage(FCommonData->CommonSkinData(), Button.cpGlyphType);
  return g ? g->Width : 21;
}

int TsSkinProvider::SystemButtonHeight() {
  const TsMaskData* g = TitleGlyphImage(FCommonData->CommonSkinData(), TacTitleGlyph::tgClose);
  return g ? g->Height : 21;
}

int TsSkinProvider::TitleButtonWidth(TsTitleButton* Button) {
  const int glyph = Button && Button->Glyph() && Button->Glyph()->Width() > 0 ? Button->Glyph()->Width() + 2 : 0;
  const TsMaskData* img = TitleGlyphImage(FCommonData->CommonSkinData(), TacTitleGlyph::tgUser);
  return std::max(glyph, img ? img->Width : 21);
}

int TsSkinProvider::MDIButtonWidth() {
  const TsMaskData* g = TitleGlyphImage(FCommonData->CommonSkinData(), TacTitleGlyph::tgSmallClose);
  return g ? g->Width : 16;
}

int TsSkinProvider::MDIButtonHeight() {
  const TsMaskData* g = TitleGlyphImage(FCommonData->CommonSkinData(), TacTitleGlyph::tgSmallClose);
  return g ? g->Height : 16;
}

int TsSkinProvider::ButtonsWidth() {
  TacSkinData* sd = FCommonData->CommonSkinData();
  if (!sd) return 0;
  const int spacing = BigButtons ? sd->BISpacing : 0;
  int w = sd->BIRightMargin;
  if (SystemMenu && FForm->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu)) {
    w += SystemButtonWidth(ButtonClose);
    if (SystemMenu->VisibleMax()) w += SystemButtonWidth(ButtonMax) + spacing;
    if (SystemMenu->VisibleMin()) w += SystemButtonWidth(ButtonMin) + spacing;
    if (FForm->BorderIcons().Contains(forms::TBorderIcon::biHelp)) w += SystemButtonWidth(ButtonHelp) + spacing;
  }
  if (FTitleButtons->Count() > 0) w += sd->Spacing;
  // A hidden title button takes no room in the caption, so it leaves the caption text its space too.
  for (int i = 0; i < FTitleButtons->Count(); ++i)
    if (FTitleButtons->Items(i)->Visible()) w += TitleButtonWidth(FTitleButtons->Items(i)) + spacing;
  return w;
}

int TsSkinProvider::SystemButtonCount() {
  if (!SystemMenu || !FForm->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu)) return 0;
  int n = 3;
  if (FForm->BorderIcons().Contains(forms::TBorderIcon::biHelp)) ++n;
  if (!SystemMenu->VisibleMin()) --n;
  if (!SystemMenu->VisibleMax()) --n;
  return n;
}

bool TsSkinProvider::RightToLeftButtons() {
  TsSkinManager* m = SkinManager();
  return FForm && FForm->BiDiMode() == forms::TBiDiMode::bdRightToLeft && m &&
         m->ButtonsOptions()->AllowRTLSysButtons();
}

bool TsSkinProvider::MDIButtonsShown() {
  if (!MaxChildProvider || FForm->FormStyle() != forms::TFormStyle::fsMDIForm || !FForm->Menu()) return false;
  forms::TCustomForm* child = FForm->ActiveMDIChild();
  return child && child->WindowState() == forms::TWindowState::wsMaximized &&
         child->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu);
}

void TsSkinProvider::InitCaptionButtons() {
  TsSkinManager* m = SkinManager();
  if (!m || m->SkinCommonInfo.IndexGlobalInfo < 0) return;
  using B = forms::TFormBorderStyle;
  const B s = FForm->BorderStyle();
  BigButtons = s == B::bsSingle || s == B::bsSizeable || s == B::bsDialog;
  using G = TacTitleGlyph;
  if (BigButtons) {
    ButtonMin.cpGlyphType = G::tgMin;
    ButtonMax.cpGlyphType = G::tgMax;
    const bool others = SystemMenu && (SystemMenu->VisibleMax() || SystemMenu->VisibleMin());
    ButtonClose.cpGlyphType = others ? G::tgClose : G::tgCloseAlone;
    ButtonHelp.cpGlyphType = G::tgHelp;
  } else {
    ButtonClose.cpGlyphType = G::tgSmallClose;
    ButtonMin.cpGlyphType = G::tgSmallMin;
    ButtonMax.cpGlyphType = G::tgSmallMax;
    ButtonHelp.cpGlyphType = G::tgSmallHelp;
  }
  for (TsCaptionButton* b : {&ButtonMin, &ButtonMax, &ButtonClose, &ButtonHelp}) b->cpHaveAlignment = BigButtons;
  ButtonMin.cpHitCode = win::HTMINBUTTON;
  ButtonMax.cpHitCode = win::HTMAXBUTTON;
  ButtonClose.cpHitCode = win::HTCLOSE;
  ButtonHelp.cpHitCode = win::HTHELP;
  MDIMin.cpGlyphType = G::tgSmallMin;
  MDIMax.cpGlyphType = G::tgSmallMax;
  MDIClose.cpGlyphType = G::tgSmallClose;
  TacSkinData* sd = FCommonData->CommonSkinData();
  UserBtnIndex = sd ? sd->TitleGlyphs[static_cast<size_t>(G::tgUser)] : -1;
}

// ---- Caption layout ---------------------------------------------------------------------------------------------------
bool TsSkinProvider::IconVisible() {
  using B = forms::TFormBorderStyle;
  const B s = FForm->BorderStyle();
  return FTitleIcon->Visible() && (s == B::bsSingle || s == B::bsSizeable) && FShowAppIcon &&
         FForm->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu);
}

int TsSkinProvider::IconSizeForHeight(int Height) { return Height < 48 ? 16 : Height <= 64 ? 24 : 32; }

int TsSkinProvider::DefaultTitleIconSize() {
  TacSkinData* sd = FCommonData->CommonSkinData();
  const int ppi = FormPPI();
  return forms::MulDiv(IconSizeForHeight(forms::MulDiv(CaptionHeight(true) - (sd ? sd->BITopMargin : 0), 96, ppi)), ppi,
                       96);
}

int TsSkinProvider::TitleIconInset() {
  // At 96 pixels per inch the icon touches the edge, as it always has; a denser screen keeps it off the edge by
  // what the density adds to the caption's spacing of 4 pixels.
  constexpr int kSpacing = 4;
  if (BorderForm || !Zoomed()) return 0;
  return std::max(0, forms::MulDiv(kSpacing, FormPPI(), 96) - kSpacing);
}

int TsSkinProvider::TitleIconWidth() {
  if (!IconVisible()) return 0;
  if (FTitleIcon->Width != 0) return FTitleIcon->Width;
  if (FTitleIcon->Glyph()->Width() > 0) return FTitleIcon->Glyph()->Width();
  return DefaultTitleIconSize();
}

int TsSkinProvider::TitleIconHeight() {
  if (!IconVisible()) return 0;
  if (FTitleIcon->Height != 0) return FTitleIcon->Height;
  if (FTitleIcon->Glyph()->Height() > 0) return FTitleIcon->Glyph()->Height();
  return DefaultTitleIconSize();
}

int TsSkinProvider::TitleButtonsTop() {
  if (!BorderForm) return Zoomed() ? 6 : 0;
  TacSkinData* sd = FCommonData->CommonSkinData();
  return ShadowSize().top + (Zoomed() ? 4 : (sd ? sd->BITopMargin : 0));
}

void TsSkinProvider::PlaceCaptionButton(TsCaptionButton& Button, bool UserButton, int& LeftCursor, int& RightCursor,
                                        bool Reversed, int Top) {
  TacSkinData* sd = FCommonData->CommonSkinData();
  const int spacing = BigButtons && sd ? sd->BISpacing : 0;
  int width = SystemButtonWidth(Button);
  if (UserButton)
    for (int i = 0; i < FTitleButtons->Count(); ++i)
      if (&FTitleButtons->Items(i)->Data == &Button) width = TitleButtonWidth(FTitleButtons->Items(i));
  if (Reversed) {
    Button.cpRect.left = LeftCursor;
    Button.cpRect.right = LeftCursor + width;
    LeftCursor = Button.cpRect.right + spacing;
  } else {
    Button.cpRect.right = RightCursor;
    Button.cpRect.left = RightCursor - width;
    RightCursor = Button.cpRect.left - spacing;
  }
  const int h = SystemButtonHeight();
  TsSkinManager* m = SkinManager();
  const bool alignTop = m && m->SkinCommonInfo.BIVAlign == 1 && (UserButton || Button.cpHaveAlignment);
  Button.cpRect.top = alignTop ? Top : VCenter - h / 2;
  Button.cpRect.bottom = Button.cpRect.top + h;
}

void TsSkinProvider::UpdateCaptionLayout() {
  TacSkinData* sd = FCommonData->CommonSkinData();
  if (!sd || !FForm || !FForm->HandleAllocated()) return;
  const win::HWND h = FForm->Handle();
  const TRect sh = ShadowSize();
  const bool zoomed = Zoomed();
  int top;
  if (BorderForm) {
    top = TitleButtonsTop();
    FHeaderHeight = CaptionHeight(true) + sh.top;
    VCenter = FHeaderHeight - SkinTitleHeight(false) / 2;
    if (zoomed) {
      if (sd->ExTitleHeight == sd->ExMaxHeight)
        VCenter += sd->ExCenterOffs;
      else
        FIconRect.top += (sd->ExTitleHeight - sd->ExMaxHeight) / 2 - 2;
    } else {
      VCenter += sd->ExCenterOffs;
    }
  } else {
    const int frame = SysFrameOrNone(h, BorderForm, true);
    VCenter = CaptionHeight(true) / 2;
    top = zoomed ? GetSysMetricsForPPI(win::SM_CXFRAME, FormPPI()) - 1 : 0;
    FHeaderHeight = frame + CaptionHeight(true) + sh.top;
    VCenter += frame / 2;
  }
  if (zoomed) VCenter += 2;
  const int frame = SysBorderWidth(h, BorderForm, true);
  const int L = frame + sd->BILeftMargin + sh.left;
  const int R = FormImageWidth() - sd->BIRightMargin - sh.right - std::max(4, frame);
  const bool icon = IconVisible();
  const int iw = icon ? TitleIconWidth() : 0, ih = icon ? TitleIconHeight() : 0;
  const bool reversed = RightToLeftButtons();
  int left, right;
  if (!reversed) {
    const int x = L + (icon ? TitleIconInset() : 0);
    FIconRect = TRect{x, VCenter - ih / 2, x + iw, VCenter - ih / 2 + ih};
    left = x + iw + (icon ? sd->Spacing : 0);
    right = R;
  } else {
    FIconRect = TRect{R - iw, VCenter - ih / 2, R, VCenter - ih / 2 + ih};
    right = R - iw - (icon ? sd->Spacing : 0);
    left = L;
  }
  auto empty = [](TsCaptionButton& b) { b.cpRect.right = b.cpRect.left; };
  const bool sysButtons = SystemMenu && FForm->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu);
  if (sysButtons) {
    const bool visMax = SystemMenu->VisibleMax(), visMin = SystemMenu->VisibleMin();
    ButtonMax.cpGlyphType =
        zoomed ? TacTitleGlyph::tgNormal : (BigButtons ? TacTitleGlyph::tgMax : TacTitleGlyph::tgSmallMax);
    const bool iconicChild = Iconic() && forms::Application && forms::Application->MainForm() != FForm;
    ButtonMin.cpGlyphType =
        iconicChild ? TacTitleGlyph::tgNormal : (BigButtons ? TacTitleGlyph::tgMin : TacTitleGlyph::tgSmallMin);
    auto placeMax = [&] {
      visMax ? PlaceCaptionButton(ButtonMax, false, left, right, reversed, top) : empty(ButtonMax);
    };
    auto placeMin = [&] {
      visMin ? PlaceCaptionButton(ButtonMin, false, left, right, reversed, top) : empty(ButtonMin);
    };
    if (!reversed) {
      PlaceCaptionButton(ButtonClose, false, left, right, reversed, top);
      placeMax();
      placeMin();
    } else {
      placeMin();
      placeMax();
      PlaceCaptionButton(ButtonClose, false, left, right, reversed, top);
    }
    if (FForm->BorderIcons().Contains(forms::TBorderIcon::biHelp)) {
      if (reversed)
        left += sd->Spacing;
      else
        right -= sd->Spacing;
      PlaceCaptionButton(ButtonHelp, false, left, right, reversed, top);
    } else {
      empty(ButtonHelp);
    }
  } else {
    empty(ButtonClose);
    empty(ButtonMax);
    empty(ButtonMin);
    empty(ButtonHelp);
  }
  if (FTitleButtons->Count() > 0) {
    if (reversed)
      left += sd->Spacing;
    else
      right -= sd->Spacing;
    for (int i = 0; i < FTitleButtons->Count(); ++i) {
      TsTitleButton* b = FTitleButtons->Items(i);
      if (!b->Visible()) {
        b->Data.cpRect = TRect{};
        b->Data.cpState = -1;
        continue;
      }
      b->Data.cpGlyphType = b->UseSkinData ? TacTitleGlyph::tgUser : TacTitleGlyph::tgNone;
      if (b->Data.cpState < 0) b->Data.cpState = 0;
      PlaceCaptionButton(b->Data, true, left, right, reversed, top);
      b->Data.cpHitCode = static_cast<win::UINT>(HTUDBTN + i);
    }
  }
  if (FTitleBar) LayOutTitleBar(this, left, right, reversed);
  for (TsCaptionButton* b : {&ButtonClose, &ButtonMax, &ButtonMin, &ButtonHelp}) {
    if (b->cpRect.right == b->cpRect.left)
      b->cpState = -1;
    else if (b->cpState < 0)
      b->cpState = 0;
  }
}

}  // namespace skin
