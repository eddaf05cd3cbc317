// The geometry of a skinned dialog's frame and its window image: frame, caption strip, icon, caption text, caption
// buttons and client background drawn once per change into the skin data's cache bitmap, then copied to the
// window in strips (frame), one rectangle (client background) or one button.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/icon.h"
#include "platform/win/nonclient.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acDials.h"
#include "skin/forms/acFades.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/AlphaText.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

win::DWORD StyleOf(win::HWND h) { return static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE)); }
win::DWORD ExStyleOf(win::HWND h) { return static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_EXSTYLE)); }

// Set while the dialog's own region change repaints its frame.
bool regionUpdating = false;

// A right-to-left application sees the frames and backgrounds of its dialogs mirrored.
bool RightToLeftApp() {
  return forms::Application && forms::Application->BiDiMode() == forms::TBiDiMode::bdRightToLeft;
}
void MirrorForApp(win::HDC DC) {
  if (RightToLeftApp()) CallSetLayout(DC, win::LAYOUT_RTL);
}

}  // namespace

// ---- Geometry ---------------------------------------------------------------------------------------------------------------
int TacDialogWnd::CaptionHeight(bool WithExtra) {
  if ((StyleOf(CtrlHandle) & win::WS_CAPTION) != win::WS_CAPTION && !Iconic()) return 0;
  if (WithExtra && BorderForm)
    if (TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr) {
      const int ex = Zoomed() ? sd->ExMaxHeight : sd->ExTitleHeight;
      if (ex != 0) return ex;
    }
  const bool tool = BorderStyle == TacBorderStyle::acbsToolWindow || BorderStyle == TacBorderStyle::acbsSizeToolWin;
  return win::GetSystemMetrics(tool ? win::SM_CYSMCAPTION : win::SM_CYCAPTION);
}

int TacDialogWnd::FrameWidth() { return SysBorderWidth(CtrlHandle, BorderForm, true); }
int TacDialogWnd::FrameTop() { return BorderForm ? 0 : FrameWidth(); }

int TacDialogWnd::SizeFrameWidth() { return GetSysMetricsForPPI(win::SM_CXFRAME, GetWindowPPI(CtrlHandle)); }

int TacDialogWnd::FixedFrameWidth() { return GetSysMetricsForPPI(win::SM_CXFIXEDFRAME, GetWindowPPI(CtrlHandle)); }

int TacDialogWnd::PaddedBorder() {
  if (BorderStyle != TacBorderStyle::acbsSizeable && BorderStyle != TacBorderStyle::acbsSizeToolWin) return 0;
  return GetSysMetricsForPPI(win::SM_CXPADDEDBORDER, GetWindowPPI(CtrlHandle));
}

TRect TacDialogWnd::ShadowSize() {
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  return BorderForm && sd ? sd->FormShadowSize : TRect{0, 0, 0, 0};
}

// The client area's place in the window image. Deliberate: taken from where the platform put it inside the window,
// not worked out from half the size difference, which misplaces it when a scroll bar takes room on one side only.
int TacDialogWnd::OffsetX() {
  win::RECT w{};
  win::GetWindowRect(CtrlHandle, &w);
  win::POINT p{0, 0};
  win::ClientToScreen(CtrlHandle, &p);
  return p.x - w.left + ShadowSize().left + GetExtraBorderWidth(BorderForm, CtrlHandle);
}

int TacDialogWnd::OffsetY() {
  win::RECT w{};
  win::GetWindowRect(CtrlHandle, &w);
  win::POINT p{0, 0};
  win::ClientToScreen(CtrlHandle, &p);
  return p.y - w.top + ShadowSize().top + GetExtraTitleHeight(BorderForm);
}

int TacDialogWnd::ImageWidth() {
  const TRect sh = ShadowSize();
  int w = GetWindowWidth(CtrlHandle);
  if (BorderForm && !Iconic()) w += 2 * GetExtraBorderWidth(BorderForm, CtrlHandle) + sh.left + sh.right;
  return w;
}

int TacDialogWnd::ImageHeight() {
  const TRect sh = ShadowSize();
  int h = GetWindowHeight(CtrlHandle);
  if (BorderForm)
    h += GetExtraTitleHeight(BorderForm) + GetExtraBorderWidth(BorderForm, CtrlHandle) + sh.top + sh.bottom;
  return h;
}

int TacDialogWnd::CaptionBottom() { return FrameTop() + CaptionHeight() + ShadowSize().top; }

TRect TacDialogWnd::IconRect() {
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  const TRect sh = ShadowSize();
  const int cx = win::GetSystemMetrics(win::SM_CXSMICON), cy = win::GetSystemMetrics(win::SM_CYSMICON);
  TRect r;
  r.left = FrameWidth() + (sd ? sd->BILeftMargin : 0) + sh.left;
  r.top = (FrameTop() + CaptionHeight() - cy) / 2 + sh.top;
  if (BorderForm && sd && sd->ExDrawMode == 1) r.top += sd->ExCenterOffs;
  r.right = r.left + cx;
  r.bottom = r.top + cy;
  return r;
}

// The room of the caption buttons at the caption's right end. Deliberate: their widths and, where they are laid out
// with the skin's spacing, that spacing beside each, so that the caption text stops short of them instead of running
// on between them.
int TacDialogWnd::ButtonsWidth() {
  if (!HasSysMenu()) return 0;
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  const int gap = sd && ButtonsSpaced() ? sd->BISpacing : 0;
  int w = 0;
  auto add = [&](const TsCaptionButton& b) {
    const TsMaskData* img = GlyphImage(b.cpGlyphType);
    w += (img ? img->Width : 21) + gap;
  };
  if (GlyphImage(ButtonClose.cpGlyphType)) add(ButtonClose);
  if (HasMaxBox()) add(ButtonMax);
  if (HasMinBox()) add(ButtonMin);
  if (HasHelp()) add(ButtonHelp);
  return w;
}

bool TacDialogWnd::ButtonsSpaced() {
  using B = TacBorderStyle;
  return BorderStyle == B::acbsDialog || BorderStyle == B::acbsSingle || BorderStyle == B::acbsSizeable ||
         ButtonClose.cpGlyphType == TacTitleGlyph::tgClose;
}

// ---- Window region -----------------------------------------------------------------------------------------------------------
void TacDialogWnd::CalcRgnRects() {
  ArOR.clear();
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (!sd || !m || !ValidSection(SkinData->SkinIndex)) return;
  const int width = GetWindowWidth(CtrlHandle), height = GetWindowHeight(CtrlHandle);
  auto image = [sd](int Index) -> const TsMaskData* {
    return Index >= 0 && Index < static_cast<int>(sd->ma.size()) ? &sd->ma[static_cast<size_t>(Index)] : nullptr;
  };
  if (const TsMaskData* border = image(sd->gd[static_cast<size_t>(SkinData->SkinIndex)].BorderIndex)) {
    GetTransparentCornerRects(ArOR, width, *border, 0, false, 0);
    GetTransparentCornerRects(ArOR, width, *border, 0, true, height - border->WB);
  }
  if (ValidSection(TitleIndex))
    if (const TsMaskData* title = image(m->GetMaskIndex(TitleIndex, u"BORDERSMASK", sd)))
      GetTransparentCornerRects(ArOR, width, *title, 0, false, 0);
}

win::HRGN TacDialogWnd::MakeRgn(int X, int Y) {
  win::HRGN rgn = win::CreateRectRgn(X, Y, X + GetWindowWidth(CtrlHandle), Y + GetWindowHeight(CtrlHandle));
  for (const TRect& r : ArOR) {
    win::HRGN cut = win::CreateRectRgn(r.left + X, r.top + Y, r.right + X, r.bottom + Y);
    win::CombineRgn(rgn, rgn, cut, win::RGN_DIFF);
    win::DeleteObject(cut);
  }
  return rgn;
}

void TacDialogWnd::UpdateFormRgn(bool Redraw) {
  if ((!Iconic() && BorderStyle == TacBorderStyle::acbsNone) || !NCSkinned()) return;
  if (win::SendMessageW(CtrlHandle, WM_ACNOREGION, acNoRegionAnswer, 0) == static_cast<win::LRESULT>(acNoRegionAnswer))
    return;
  regionUpdating = true;
  win::HRGN rgn;
  if (BorderForm) {
    const int f = SysBorderWidth(CtrlHandle, BorderForm, false);
    rgn = win::CreateRectRgn(f, CaptionHeight(false) + f, GetWindowWidth(CtrlHandle) - f,
                             GetWindowHeight(CtrlHandle) - f);
  } else {
    rgn = MakeRgn(0, 0);
  }
  win::SetWindowRgn(CtrlHandle, rgn, Redraw ? win::TRUE : win::FALSE);
  regionUpdating = false;
}

// ---- The window image ---------------------------------------------------------------------------------------------------------
bool TacDialogWnd::PaintAll() {
  if ((FormState & fsBlendMoving) || !SkinData) return false;
  GetWindowAndParentRects(this);
  const int w = ImageWidth(), hgt = ImageHeight();
  if (!SkinData->FCacheBmp) SkinData->FCacheBmp = NewBitmap32(w, hgt);
  forms::TBitmap* image = SkinData->FCacheBmp;
  if (image->Width() != w || image->Height() != hgt) {
    image->SetSize(w, hgt);
    SkinData->SetBGChanged(true);
  }
  if (!SkinData->BGChanged) return true;
  RgnChanged = true;
  TacSkinData* sd = SkinData->CommonSkinData();
  const int index = SkinData->SkinIndex;
  if (ValidSection(index)) {
    const TRect sh = ShadowSize();
    const TRect frame{sh.left, sh.top, w - sh.right, Iconic() ? CaptionBottom() - sh.bottom + 1 : hgt - sh.bottom};
    const bool extDrawing = BorderForm && sd->ExDrawMode == 1;
    const int state = SectionState(index, FFormActive ? 1 : 0);
    if (extDrawing) {
      PaintSectionBackground(index, acEmptyCacheInfo, state, 0xFF00FF, -1, -1, sd, image, TPoint{0, 0}, frame);
    } else {
      PaintControlSkin(SkinData, acEmptyCacheInfo, true, image, TPoint{0, 0}, frame, state);
    }
    if (!extDrawing && NCSkinned()) PaintCaption();
    if (BorderForm) {
      PaintExBorderShadow(BorderForm, FFormActive, index, TitleIndex, image);
      if (extDrawing && NCSkinned()) PaintCaption();
    }
    // A frame without states looks the same active or not: its top is kept.
    const int border = sd->gd[static_cast<size_t>(index)].BorderIndex;
    if (border < 0 || border >= static_cast<int>(sd->ma.size()) ||
        sd->ma[static_cast<size_t>(border)].ImageCount <= 1) {
      const int top = FrameTop() + CaptionHeight();
      if (!TitleBG) TitleBG = NewBitmap32(w, top);
      if (TitleBG->Width() != w || TitleBG->Height() != top) TitleBG->SetSize(w, top);
      win::BitBlt(TitleBG->Canvas()->Handle(), 0, 0, w, top, image->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    }
    if (CaptionHeight() != 0) {
      // The caption strip as it is under the buttons, kept so that one button can be repainted alone.
      TempBmp->SetSize(w, FrameTop() + CaptionHeight() + sh.top);
      win::BitBlt(TempBmp->Canvas()->Handle(), 0, 0, w, TempBmp->Height(), image->Canvas()->Handle(), 0, 0,
                  win::SRCCOPY);
      PaintCaptionButtons();
    }
  }
  SkinData->SetBGChanged(false);
  return true;
}

void TacDialogWnd::PaintCaption() {
  if (CaptionHeight() == 0 || !NCSkinned()) return;
  forms::TBitmap* image = SkinData->FCacheBmp;
  TacSkinData* sd = SkinData->CommonSkinData();
  TsSkinManager* m = SkinData->SkinManager();
  if (!image || !sd || !m) return;
  const TRect sh = ShadowSize();
  const bool extDrawing = BorderForm && sd->ExDrawMode == 1;
  const int w = image->Width();
  const int bottom = CaptionBottom();
  if (!extDrawing && ValidSection(TitleIndex)) {
    const TRect r{sh.left, sh.top, w - sh.right, Iconic() ? image->Height() - sh.bottom : bottom};
    if (r.right > r.left && r.bottom > r.top)
      PaintSection(TitleIndex, BitmapToCacheInfo(image, 0, 0), -1, -1, sd, image, TPoint{r.left, r.top}, r,
                   SectionState(TitleIndex, FFormActive ? 1 : 0));
  }
  PaintIcon(image);
  // The caption text between the icon and the buttons.
  const int ppi = GetSkinDataPPI(SkinData);
  // The system caption font taken when the window was set up, at the skin's height.
  win::LOGFONTW lf{};
  if (TitleFont) win::GetObjectW(TitleFont->Handle(), sizeof(lf), &lf);
  lf.lfHeight = -11 * ppi / 96;
  lf.lfCharSet = win::DEFAULT_CHARSET;
  SetCaptionFace(lf, m);
  const String text = GetWindowTextString(CtrlHandle);
  const int iconW = TitleIcon ? win::GetSystemMetrics(win::SM_CXSMICON) : 0;
  TRect r{FrameWidth() + iconW + sd->BILeftMargin + sh.left + 4, sh.top + 2, w - ButtonsWidth() - sh.right - 6, bottom};
  if (extDrawing) {
    r.top += sd->ExCenterOffs;
    r.bottom += sd->ExCenterOffs;
  }
  if (r.right <= r.left || r.bottom <= r.top || text.empty()) return;
  forms::TCanvas* canvas = image->Canvas();
  canvas->Font()->SetHandle(win::CreateFontIndirectW(&lf));
  win::SIZE ext{};
  win::GetTextExtentPoint32W(canvas->Handle(), reinterpret_cast<const win::WCHAR*>(text.c_str()),
                             static_cast<int>(text.size()), &ext);
  const int mid = (r.top + r.bottom) / 2;
  r.top = mid - ext.cy / 2;
  r.bottom = r.top + ext.cy;
  win::UINT flags = win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX | win::DT_END_ELLIPSIS;
  if (ExStyleOf(CtrlHandle) & (win::WS_EX_LAYOUTRTL | win::WS_EX_RTLREADING))
    flags |= win::DT_RIGHT | win::DT_RTLREADING;
  const int wanted = FFormActive ? 1 : 0;
  int section = ValidSection(TitleIndex) ? TitleIndex : -1;
  if (ValidSection(FCaptionSkinIndex)) {
    section = FCaptionSkinIndex;
    TRect calc = r;
    win::RECT cr{calc.left, calc.top, calc.right, calc.bottom};
    win::DrawTextW(canvas->Handle(), reinterpret_cast<const win::WCHAR*>(text.c_str()), static_cast<int>(text.size()),
                   &cr, flags | win::DT_CALCRECT);
    TRect behind{cr.left - 4, cr.top - 2, std::min<int>(cr.right, r.right) + 4, cr.bottom + 2};
    behind.left = std::max<int>(behind.left, 0);
    behind.top = std::max<int>(behind.top, 0);
    behind.right = std::min<int>(behind.right, image->Width());
    behind.bottom = std::min<int>(behind.bottom, image->Height());
    if (behind.right > behind.left && behind.bottom > behind.top)
      PaintSection(section, BitmapToCacheInfo(image, 0, 0), -1, -1, sd, image, TPoint{behind.left, behind.top}, behind,
                   SectionState(section, wanted));
  }
  if (section < 0) return;
  const int state = SectionState(section, wanted);
  const TsGenState& gs = sd->gd[static_cast<size_t>(section)].Props[static_cast<size_t>(std::min(state, 2))];
  if (!GlowsDisabled && gs.GlowSize > 0) {
    forms::TBitmap* mask = nullptr;
    PaintTextGlow(image, text, r, mask, gs.GlowColor, gs.GlowSize, goAll, flags);
    if (mask) mask->Free();
  }
  // On the border window the image's alpha shows: the text is drawn with it, opaque where ink lands.
  if (BorderForm) {
    PaintSkinText(image, text, false, m, state, section, flags, r);
    return;
  }
  win::SetBkMode(canvas->Handle(), win::TRANSPARENT);
  DrawSectionText(canvas, text, true, m, state, section, flags, r);
}

void TacDialogWnd::MakeTitleGlyph() {
  TitleIcon = reinterpret_cast<win::HICON>(win::SendMessageW(CtrlHandle, win::WM_GETICON, win::ICON_SMALL2, 0));
  if (!TitleIcon) TitleIcon = reinterpret_cast<win::HICON>(win::GetClassLongPtrW(CtrlHandle, win::GCLP_HICONSM));
  if (!TitleIcon) TitleIcon = reinterpret_cast<win::HICON>(win::GetClassLongPtrW(CtrlHandle, win::GCLP_HICON));
  if (!TitleGlyph) TitleGlyph = new forms::TIcon;
  const int cx = win::GetSystemMetrics(win::SM_CXSMICON), cy = win::GetSystemMetrics(win::SM_CYSMICON);
  win::HICON copy = nullptr;
  if (TitleIcon)
    copy = reinterpret_cast<win::HICON>(win::CopyImage(TitleIcon, win::IMAGE_ICON, cx, cy, win::LR_COPYFROMRESOURCE));
  TitleGlyph->SetHandle(copy);
}

void TacDialogWnd::PaintIcon(forms::TBitmap* Image) {
  if (!TitleIcon) return;
  // An icon that could not be copied is shown as the application icon.
  win::HICON icon =
      TitleGlyph && !TitleGlyph->Empty() ? TitleGlyph->Handle() : win::LoadIconW(nullptr, win::IDI_APPLICATION);
  DrawIconOpaque(Image, IconRect(), icon);
}

void TacDialogWnd::PaintCaptionButton(TsCaptionButton& Button, bool Enabled) {
  forms::TBitmap* image = SkinData->FCacheBmp;
  if (!image) return;
  TacTitleGlyph glyph = Button.cpGlyphType;
  const bool small = glyph == TacTitleGlyph::tgSmallMax || glyph == TacTitleGlyph::tgSmallMin;
  if ((&Button == &ButtonMax && Zoomed()) || (&Button == &ButtonMin && Iconic()))
    glyph = small ? TacTitleGlyph::tgSmallNormal : TacTitleGlyph::tgNormal;
  if (&Button == &ButtonMax && Iconic()) {
    glyph = small ? TacTitleGlyph::tgSmallMax : TacTitleGlyph::tgMax;
    Enabled = MaxEnabled();
  }
  const TsMaskData* img = GlyphImage(glyph);
  if (!img) return;
  // A fading button shows its new state on the fade's own window; the image keeps the normal look under it.
  const int state = Button.cpTimer ? 0 : std::max(Button.cpState, 0);
  // An inactive dialog fades its buttons, but the hot one being brought to the screen on its own shows lit.
  const bool faded = (!FFormActive && (state != 1 || &Button != Repainting)) || !Enabled;
  PaintSkinGlyph(image, TPoint{Button.cpRect.left, Button.cpRect.top}, state, BitmapToCacheInfo(image, 0, 0), *img,
                 faded ? 2 : 1);
}

void TacDialogWnd::PaintCaptionButtons() {
  forms::TBitmap* image = SkinData ? SkinData->FCacheBmp : nullptr;
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (!image || !sd || !m) return;
  for (TsCaptionButton* b : {&ButtonClose, &ButtonMax, &ButtonMin, &ButtonHelp}) b->cpRect = TRect{};
  const bool spacing = ButtonsSpaced();
  const TRect sh = ShadowSize();
  int x = image->Width() - sd->BIRightMargin - sh.right - std::max(4, FrameWidth());
  if (!spacing) x -= std::max(0, 2 - GetExtraBorderWidth(BorderForm, CtrlHandle));
  const bool extDrawing = BorderForm && sd->ExDrawMode == 1;
  auto place = [&](TsCaptionButton& b, TacTitleGlyph Glyph, bool Enabled) {
    const TsMaskData* img = GlyphImage(Glyph);
    const int gw = img ? img->Width : 21, gh = img ? img->Height : 21;
    int top;
    if (b.cpHaveAlignment && m->SkinCommonInfo.BIVAlign == 1) {
      top = sh.top + (BorderForm ? sd->BITopMargin : 0) + (Zoomed() && BorderForm ? 3 : 0);
    } else {
      top = (FrameTop() + CaptionHeight() - gh) / 2 + sh.top + (Zoomed() && BorderForm ? FrameWidth() / 2 : 0) +
            (extDrawing ? sd->ExCenterOffs : 0);
    }
    b.cpRect = TRect{x - gw, top, x, top + gh};
    if (b.cpState < 0) b.cpState = 0;
    PaintCaptionButton(b, Enabled);
    x = b.cpRect.left - (spacing ? sd->BISpacing : 0);
  };
  for (TsCaptionButton* b : {&ButtonClose, &ButtonMax, &ButtonMin, &ButtonHelp}) {
    if (!HasSysMenu()) b->cpState = -1;
  }
  if (!HasSysMenu()) return;
  if (GlyphImage(ButtonClose.cpGlyphType))
    place(ButtonClose, ButtonClose.cpGlyphType, CloseEnabled());
  else
    ButtonClose.cpState = -1;
  // Deliberate: maximised, the button restores the dialog (its hit test answers for it): it is drawn enabled, not
  // faded.
  if (HasMaxBox())
    place(ButtonMax, ButtonMax.cpGlyphType, MaxEnabled() || RestoreEnabled());
  else
    ButtonMax.cpState = -1;
  if (HasMinBox())
    place(ButtonMin, ButtonMin.cpGlyphType, MinEnabled());
  else
    ButtonMin.cpState = -1;
  if (HasHelp())
    place(ButtonHelp, ButtonHelp.cpGlyphType, true);
  else
    ButtonHelp.cpState = -1;
}

// ---- Screen output -------------------------------------------------------------------------------------------------------------
void TacDialogWnd::NCPaint() {
  if (!NCSkinned()) return;
  if (!regionUpdating && RgnChanged &&
      (BorderStyle != TacBorderStyle::acbsNone || (StyleOf(CtrlHandle) & win::WS_THICKFRAME))) {
    if (SkinData && SkinData->BGChanged) PaintAll();
    CalcRgnRects();
    RgnChanged = false;
    UpdateFormRgn(true);
  }
  const win::HDC dc = win::GetWindowDC(CtrlHandle);
  if (dc) {
    const int saved = win::SaveDC(dc);
    MirrorForApp(dc);
    PaintBorders(dc);
    win::RestoreDC(dc, saved);
    win::ReleaseDC(CtrlHandle, dc);
  }
  if (SkinData) SkinData->SetUpdating(false);
}

void TacDialogWnd::PaintBorders(win::HDC DC) {
  if (BorderForm || !SkinData) return;
  if (SkinData->BGChanged) {
    PaintAll();
    SkinData->SetUpdating(false);
  }
  forms::TBitmap* image = SkinData->FCacheBmp;
  if (!image || !DC) return;
  const win::HDC src = image->Canvas()->Handle();
  const int W = GetWindowWidth(CtrlHandle), H = GetWindowHeight(CtrlHandle);
  const int f = FrameWidth(), top = FrameTop() + CaptionHeight() + (Iconic() ? 1 : 0);
  const int bottom = FrameTop();
  win::BitBlt(DC, 0, 0, W, top, src, 0, 0, win::SRCCOPY);
  win::BitBlt(DC, 0, top, f, H - top, src, 0, top, win::SRCCOPY);
  win::BitBlt(DC, f, H - bottom, W - 2 * f, bottom, src, f, H - bottom, win::SRCCOPY);
  win::BitBlt(DC, W - f, top, f, H - top, src, image->Width() - f, top, win::SRCCOPY);
}

void TacDialogWnd::PaintBackground(win::HDC DC) {
  const bool own = !DC;
  if (own) DC = win::GetDC(CtrlHandle);
  if (!DC) return;
  const int saved = win::SaveDC(DC);
  if (SkinData) SkinData->SetUpdating(false);
  // Children paint themselves; the background goes only where none stands (in a mirrored DC of a right-to-left
  // application the children's places are not clipped).
  if (!RightToLeftApp()) {
    for (win::HWND c = win::GetTopWindow(CtrlHandle); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
      const win::DWORD style = StyleOf(c);
      if (!(style & win::WS_VISIBLE) || (style & 7) == 7) continue;
      if ((style & win::WS_TABSTOP) && rtl::LowerCase(GetWindowClassName(c)) == u"static") continue;
      win::RECT r{};
      win::GetWindowRect(c, &r);
      win::POINT a{r.left, r.top}, b{r.right, r.bottom};
      win::ScreenToClient(CtrlHandle, &a);
      win::ScreenToClient(CtrlHandle, &b);
      win::ExcludeClipRect(DC, a.x, a.y, b.x, b.y);
    }
  }
  MirrorForApp(DC);
  PaintClientArea(DC);
  win::RestoreDC(DC, saved);
  if (own) win::ReleaseDC(CtrlHandle, DC);
  RefreshChildWindows(CtrlHandle);
}

void TacDialogWnd::PaintClientArea(win::HDC DC) {
  if (!SkinData) return;
  if (SkinData->BGChanged) PaintAll();
  forms::TBitmap* image = SkinData->FCacheBmp;
  if (!image) return;
  win::RECT c{};
  win::GetClientRect(CtrlHandle, &c);
  win::BitBlt(DC, 0, 0, c.right - c.left, c.bottom - c.top, image->Canvas()->Handle(), OffsetX(), OffsetY(),
              win::SRCCOPY);
}

void TacDialogWnd::RepaintButton(int Code) {
  TsCaptionButton* b = ButtonOfCode(Code);
  forms::TBitmap* image = SkinData ? SkinData->FCacheBmp : nullptr;
  if (!b || b->cpState < 0 || !image || !NCSkinned() || image->Width() == 0) return;
  if (TsSkinManager* m = SkinData->SkinManager(); m && m->Effects()->AllowGlowing()) {
    TacFadeOwner owner;
    owner.BorderForm = BorderForm;
    owner.Handle = CtrlHandle;
    owner.SkinData = SkinData;
    StartButtonFade(*b, b->cpState == 2 ? 1 : 10, b->cpState > 0, owner);
    return;
  }
  if (b->cpRect.left <= FrameWidth() + win::GetSystemMetrics(win::SM_CXSMICON)) return;
  // The buttons are drawn again over the strip kept from under them, and the one button goes to the window.
  if (TempBmp && TempBmp->Width() > 0)
    win::BitBlt(image->Canvas()->Handle(), image->Width() - TempBmp->Width(), 0, TempBmp->Width(), TempBmp->Height(),
                TempBmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  const TRect keep = b->cpRect;
  Repainting = b;
  PaintCaptionButtons();
  Repainting = nullptr;
  b->cpRect = keep;
  b->cpGlowID = -1;
  if (BorderForm) {
    BorderForm->UpdateExBordersPos(false, 255);
    return;
  }
  const win::HDC dc = win::GetWindowDC(CtrlHandle);
  if (!dc) return;
  const TRect r = b->cpRect;
  const int saved = win::SaveDC(dc);
  MirrorForApp(dc);
  win::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, image->Canvas()->Handle(), r.left, r.top,
              win::SRCCOPY);
  win::RestoreDC(dc, saved);
  win::ReleaseDC(CtrlHandle, dc);
}

}  // namespace skin
