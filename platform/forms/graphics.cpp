// Colours, fonts, pens, brushes and the canvas.
#include "platform/forms/graphics.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win/winuser.h"

namespace forms {

win::COLORREF ColorToRGB(TColor Color) {
  if (Color < 0) return win::GetSysColor(Color & 0xFF);
  return static_cast<win::COLORREF>(Color);
}

int ScreenPixelsPerInch() {
  // A memory DC has the screen's density and, unlike the screen's own DC, nothing to show when it is released.
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  const int ppi = win::GetDeviceCaps(dc, win::LOGPIXELSY);
  win::DeleteDC(dc);
  return ppi > 0 ? ppi : 96;
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long n = static_cast<long long>(a) * b;
  long long q = (std::llabs(n) + std::llabs(c) / 2) / std::llabs(c);
  if ((n < 0) != (c < 0)) q = -q;
  return static_cast<int>(q);
}

// ---- TGraphicsObject -----------------------------------------------------------------------------------------------
TGraphicsObject::~TGraphicsObject() { FreeHandle(); }

void TGraphicsObject::FreeHandle() {
  if (handle_) win::DeleteObject(handle_);
  handle_ = nullptr;
}

void TGraphicsObject::Changed() {
  FreeHandle();
  if (OnChange) OnChange(this);
}

// Sets a field and reports a change when the value is new.
template <class T, class V>
static bool Update(T& field, const V& value) {
  if (field == value) return false;
  field = value;
  return true;
}

// ---- TFont ---------------------------------------------------------------------------------------------------------
namespace {
// The density a new font's points are turned into pixels at: the screen's when the first font was made, for the
// whole run. Fonts made after the desktop's density changed keep it, so that assigning one font to another keeps
// its height (between fonts of different densities the height travels as points).
int FontPixelsPerInch() {
  static const int ppi = ScreenPixelsPerInch();
  return ppi;
}
}  // namespace

TFont::TFont() : name_(u"Tahoma"), ppi_(FontPixelsPerInch()) { height_ = -MulDiv(8, ppi_, 72); }

void TFont::Assign(TPersistent* Source) {
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    if (f == this) return;
    // Height travels as points when the resolutions differ, so the text keeps its printed size.
    const int height = f->ppi_ == ppi_ ? f->height_ : -MulDiv(f->Size(), ppi_, 72);
    // Like the single setters, an assignment that changes nothing is no change: every control placed on a parent
    // takes the parent's font, mostly the one it already has, and each change re-measures and repaints it.
    bool changed = Update(name_, f->name_);
    changed |= Update(height_, height);
    changed |= Update(style_, f->style_);
    changed |= Update(color_, f->color_);
    changed |= Update(charset_, f->charset_);
    changed |= Update(pitch_, f->pitch_);
    changed |= Update(quality_, f->quality_);
    changed |= Update(orientation_, f->orientation_);
    if (changed) Changed();
    return;
  }
  TPersistent::Assign(Source);
}

int TFont::Size() const { return -MulDiv(height_, 72, ppi_); }
void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, ppi_, 72)); }
void TFont::SetName(const TFontName& Value) {
  if (!Value.empty() && Update(name_, Value)) Changed();
}
void TFont::SetHeight(int Value) {
  if (Update(height_, Value)) Changed();
}
void TFont::SetStyle(TFontStyles Value) {
  if (Update(style_, Value)) Changed();
}
void TFont::SetColor(TColor Value) {
  // The colour is not part of the handle: only listeners hear of it.
  if (Update(color_, Value) && OnChange) OnChange(this);
}
void TFont::SetCharset(TFontCharset Value) {
  if (Update(charset_, Value)) Changed();
}
void TFont::SetPitch(TFontPitch Value) {
  if (Update(pitch_, Value)) Changed();
}
void TFont::SetQuality(TFontQuality Value) {
  if (Update(quality_, Value)) Changed();
}
void TFont::SetOrientation(int Value) {
  if (Update(orientation_, Value)) Changed();
}

win::LOGFONTW TFont::LogFont() const {
  win::LOGFONTW lf;
  lf.lfHeight = height_;
  lf.lfEscapement = lf.lfOrientation = orientation_;
  lf.lfWeight = style_.Contains(TFontStyle::fsBold) ? win::FW_BOLD : win::FW_NORMAL;
  lf.lfItalic = style_.Contains(TFontStyle::fsItalic);
  lf.lfUnderline = style_.Contains(TFontStyle::fsUnderline);
  lf.lfStrikeOut = style_.Contains(TFontStyle::fsStrikeOut);
  lf.lfCharSet = charset_;
  lf.lfQuality = static_cast<win::BYTE>(quality_);
  lf.lfPitchAndFamily = static_cast<win::BYTE>(pitch_);
  const std::size_t n = std::min<std::size_t>(name_.size(), win::LF_FACESIZE - 1);
  std::copy_n(name_.data(), n, lf.lfFaceName);
  lf.lfFaceName[n] = 0;
  return lf;
}

void TFont::Changed() {
  line_height_ = -1;
  TGraphicsObject::Changed();
}

TSize TFont::TextSize(const String& Text, win::UINT Format, int MaxWidth) {
  win::HDC dc = win::GetDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, Handle());
  win::RECT r{0, 0, MaxWidth > 0 ? MaxWidth : 0, 0};
  const String t = Text.empty() ? String(u" ") : Text;
  win::DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, Format | win::DT_CALCRECT);
  win::SelectObject(dc, old);
  win::ReleaseDC(nullptr, dc);
  return {r.right - r.left, r.bottom - r.top};
}

int TFont::LineHeight() {
  if (line_height_ < 0) line_height_ = TextSize(u"Wg", win::DT_SINGLELINE).cy;
  return line_height_;
}

win::HFONT TFont::Handle() {
  if (!handle_) {
    const win::LOGFONTW lf = LogFont();
    handle_ = win::CreateFontIndirectW(&lf);
  }
  return handle_;
}

void TFont::SetHandle(win::HFONT Value) {
  win::LOGFONTW lf;
  if (Value == handle_ || win::GetObjectW(Value, sizeof lf, &lf) != sizeof lf) return;
  FreeHandle();
  line_height_ = -1;
  name_.assign(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + win::LF_FACESIZE, u'\0'));
  height_ = lf.lfHeight;
  style_ = {};
  if (lf.lfWeight >= win::FW_BOLD) style_.Include(TFontStyle::fsBold);
  if (lf.lfItalic) style_.Include(TFontStyle::fsItalic);
  if (lf.lfUnderline) style_.Include(TFontStyle::fsUnderline);
  if (lf.lfStrikeOut) style_.Include(TFontStyle::fsStrikeOut);
  charset_ = lf.lfCharSet;
  pitch_ = static_cast<TFontPitch>(std::min(lf.lfPitchAndFamily & 3, 2));
  quality_ = static_cast<TFontQuality>(std::min<int>(lf.lfQuality, 6));
  orientation_ = lf.lfEscapement;
  if (OnChange) OnChange(this);
  handle_ = Value;
}

// ---- TPen ----------------------------------------------------------------------------------------------------------
int PenModeToRop2(TPenMode Mode) {
  static constexpr int rops[] = {win::R2_BLACK,       win::R2_WHITE,      win::R2_NOP,         win::R2_NOT,
                                 win::R2_COPYPEN,     win::R2_NOTCOPYPEN, win::R2_MERGEPENNOT, win::R2_MASKPENNOT,
                                 win::R2_MERGENOTPEN, win::R2_MASKNOTPEN, win::R2_MERGEPEN,    win::R2_NOTMERGEPEN,
                                 win::R2_MASKPEN,     win::R2_NOTMASKPEN, win::R2_XORPEN,      win::R2_NOTXORPEN};
  return rops[static_cast<int>(Mode)];
}

void TPen::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TPen*>(Source)) {
    if (p == this) return;
    color_ = p->color_, width_ = p->width_, style_ = p->style_, mode_ = p->mode_;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

win::HPEN TPen::Handle() {
  if (!handle_) {
    static constexpr win::UINT styles[] = {win::PS_SOLID,       win::PS_DASH,       win::PS_DOT,
                                           win::PS_DASHDOT,     win::PS_DASHDOTDOT, win::PS_NULL,
                                           win::PS_INSIDEFRAME, win::PS_USERSTYLE,  win::PS_ALTERNATE};
    handle_ = win::CreatePen(styles[static_cast<int>(style_)], width_, ColorToRGB(color_));
  }
  return handle_;
}

void TPen::SetHandle(win::HPEN Value) {
  win::LOGPEN lp;
  if (Value == handle_ || win::GetObjectW(Value, sizeof lp, &lp) != sizeof lp) return;
  FreeHandle();
  color_ = static_cast<TColor>(lp.lopnColor);
  width_ = lp.lopnWidth.x;
  const win::UINT s = lp.lopnStyle & win::PS_STYLE_MASK;
  style_ = s <= win::PS_ALTERNATE ? static_cast<TPenStyle>(s) : TPenStyle::psSolid;
  if (OnChange) OnChange(this);
  handle_ = Value;
}

void TPen::SetColor(TColor Value) {
  if (Update(color_, Value)) Changed();
}
void TPen::SetWidth(int Value) {
  if (Value >= 0 && Update(width_, Value)) Changed();
}
void TPen::SetStyle(TPenStyle Value) {
  if (Update(style_, Value)) Changed();
}
void TPen::SetMode(TPenMode Value) {
  if (Update(mode_, Value) && OnChange) OnChange(this);
}

// ---- TBrush --------------------------------------------------------------------------------------------------------
void TBrush::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TBrush*>(Source)) {
    if (b == this) return;
    color_ = b->color_, style_ = b->style_, bitmap_ = b->bitmap_;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

win::HBRUSH TBrush::Handle() {
  if (!handle_) {
    const win::COLORREF c = ColorToRGB(color_);
    if (bitmap_ && !bitmap_->Empty())
      handle_ = win::CreatePatternBrush(bitmap_->Handle());
    else if (style_ == TBrushStyle::bsSolid)
      handle_ = win::CreateSolidBrush(c);
    else if (style_ == TBrushStyle::bsClear) {
      win::LOGBRUSH lb{win::BS_HOLLOW, c, 0};
      handle_ = win::CreateBrushIndirect(&lb);
    } else
      handle_ = win::CreateHatchBrush(static_cast<int>(style_) - static_cast<int>(TBrushStyle::bsHorizontal), c);
  }
  return handle_;
}

void TBrush::SetHandle(win::HBRUSH Value) {
  win::LOGBRUSH lb;
  if (Value == handle_ || win::GetObjectW(Value, sizeof lb, &lb) != sizeof lb) return;
  FreeHandle();
  color_ = static_cast<TColor>(lb.lbColor);
  bitmap_ = nullptr;
  if (lb.lbStyle == win::BS_HOLLOW)
    style_ = TBrushStyle::bsClear;
  else if (lb.lbStyle == win::BS_HATCHED && lb.lbHatch <= win::HS_DIAGCROSS)
    style_ = static_cast<TBrushStyle>(static_cast<int>(TBrushStyle::bsHorizontal) + static_cast<int>(lb.lbHatch));
  else
    style_ = TBrushStyle::bsSolid;
  if (OnChange) OnChange(this);
  handle_ = Value;
}

void TBrush::SetColor(TColor Value) {
  if (color_ == Value && style_ != TBrushStyle::bsClear) return;
  color_ = Value;
  if (style_ == TBrushStyle::bsClear) style_ = TBrushStyle::bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle Value) {
  if (Update(style_, Value)) Changed();
}
void TBrush::SetBitmap(TBitmap* Value) {
  if (Update(bitmap_, Value)) Changed();
}

// ---- TCanvas -------------------------------------------------------------------------------------------------------
using CS = TCanvasStates;

TCanvas::TCanvas() : font_(new TFont), pen_(new TPen), brush_(new TBrush) {
  font_->OnChange = [this](TObject*) { ObjectChanged(CS::csFontValid); };
  pen_->OnChange = [this](TObject*) { ObjectChanged(CS::csPenValid); };
  brush_->OnChange = [this](TObject*) { ObjectChanged(CS::csBrushValid); };
}

TCanvas::~TCanvas() {
  SetHandle(nullptr);
  delete font_;
  delete pen_;
  delete brush_;
}

void TCanvas::ObjectChanged(TCanvasStates part) {
  if (!state_.Contains(part)) return;
  // Let go of the old handle so the object can free it; the next drawing call selects the new one.
  static const win::HGDIOBJ stock[] = {nullptr, win::GetStockObject(win::SYSTEM_FONT),
                                       win::GetStockObject(win::BLACK_PEN), win::GetStockObject(win::HOLLOW_BRUSH)};
  state_.Exclude(part);
  win::SelectObject(handle_, stock[static_cast<int>(part)]);
}

void TCanvas::DeselectHandles() {
  if (!handle_) return;
  for (CS part : {CS::csFontValid, CS::csPenValid, CS::csBrushValid}) ObjectChanged(part);
}

// Whoever draws on the handle directly draws with the canvas's font, pen and brush, as through its methods.
win::HDC TCanvas::Handle() {
  RequiredState({CS::csHandleValid, CS::csFontValid, CS::csPenValid, CS::csBrushValid});
  return handle_;
}

void TCanvas::SetHandle(win::HDC Value) {
  if (handle_ == Value) return;
  if (handle_) {
    DeselectHandles();
    win::GetCurrentPositionEx(handle_, &pen_pos_);
    handle_ = nullptr;
    state_.Exclude(CS::csHandleValid);
  }
  if (Value) {
    state_.Include(CS::csHandleValid);
    handle_ = Value;
    win::MoveToEx(handle_, pen_pos_.x, pen_pos_.y, nullptr);
  }
}

void TCanvas::RequiredState(TCanvasState State) {
  const TCanvasState needed = State - state_;
  if (needed.Empty()) return;
  if (needed.Contains(CS::csHandleValid)) {
    CreateHandle();
    if (!handle_) throw rtl::EInvalidOperation(u"Холст не допускает рисования");
  }
  if (needed.Contains(CS::csFontValid)) {
    win::SelectObject(handle_, font_->Handle());
    win::SetTextColor(handle_, ColorToRGB(font_->Color()));
    state_.Include(CS::csFontValid);
  }
  if (needed.Contains(CS::csPenValid)) {
    win::SelectObject(handle_, pen_->Handle());
    win::SetROP2(handle_, PenModeToRop2(pen_->Mode()));
    state_.Include(CS::csPenValid);
  }
  if (needed.Contains(CS::csBrushValid)) {
    win::SelectObject(handle_, brush_->Handle());
    const win::COLORREF c = ColorToRGB(brush_->Color());
    // Hatches and clear brushes leave the background alone; a background colour unlike the brush keeps hatch
    // lines visible where some code switches the mode back.
    const bool solid = brush_->Style() == TBrushStyle::bsSolid;
    win::SetBkColor(handle_, solid ? c : ~c & 0xFFFFFF);
    win::SetBkMode(handle_, solid ? win::OPAQUE : win::TRANSPARENT);
    state_.Include(CS::csBrushValid);
  }
}

void TCanvas::Lock() {
  lock_.lock();
  ++lock_count_;
}
void TCanvas::Unlock() {
  --lock_count_;
  lock_.unlock();
}
bool TCanvas::TryLock() {
  if (!lock_.try_lock()) return false;
  ++lock_count_;
  return true;
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}
void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::Refresh() { DeselectHandles(); }

TPoint TCanvas::PenPos() {
  RequiredState({CS::csHandleValid});
  TPoint p;
  win::GetCurrentPositionEx(handle_, &p);
  return p;
}

TColor TCanvas::Pixels(int X, int Y) {
  RequiredState({CS::csHandleValid});
  return static_cast<TColor>(win::GetPixel(handle_, X, Y));
}

void TCanvas::SetPixels(int X, int Y, TColor Value) {
  Changing();
  RequiredState({CS::csHandleValid, CS::csPenValid});
  win::SetPixel(handle_, X, Y, ColorToRGB(Value));
  Changed();
}

TRect TCanvas::ClipRect() {
  RequiredState({CS::csHandleValid});
  TRect r;
  win::GetClipBox(handle_, &r);
  return r;
}

void TCanvas::MoveTo(int X, int Y) {
  RequiredState({CS::csHandleValid});
  win::MoveToEx(handle_, X, Y, nullptr);
}

// One drawing call: Changing, the state it needs, the call, Changed.
#define LTR_CANVAS_PAINT(STATE, CALL) \
  do {                                \
    Changing();                       \
    RequiredState(STATE);             \
    CALL;                             \
    Changed();                        \
  } while (0)

static const TCanvasState kShape{CS::csHandleValid, CS::csPenValid, CS::csBrushValid};
static const TCanvasState kFill{CS::csHandleValid, CS::csBrushValid};
static const TCanvasState kText{CS::csHandleValid, CS::csFontValid, CS::csBrushValid};

void TCanvas::LineTo(int X, int Y) { LTR_CANVAS_PAINT(kShape, win::LineTo(handle_, X, Y)); }
void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  LTR_CANVAS_PAINT(kShape, win::Rectangle(handle_, X1, Y1, X2, Y2));
}
void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  LTR_CANVAS_PAINT(kShape, win::RoundRect(handle_, X1, Y1, X2, Y2, X3, Y3));
}
void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  LTR_CANVAS_PAINT(kShape, win::Ellipse(handle_, X1, Y1, X2, Y2));
}
void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  LTR_CANVAS_PAINT(kShape, win::Polygon(handle_, Points.data(), static_cast<int>(Points.size())));
}
void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  LTR_CANVAS_PAINT(kShape, win::Polyline(handle_, Points.data(), static_cast<int>(Points.size())));
}
void TCanvas::FillRect(const TRect& Rect) { LTR_CANVAS_PAINT(kFill, win::FillRect(handle_, &Rect, brush_->Handle())); }
void TCanvas::FrameRect(const TRect& Rect) {
  LTR_CANVAS_PAINT(kFill, win::FrameRect(handle_, &Rect, brush_->Handle()));
}
void TCanvas::DrawFocusRect(const TRect& Rect) { LTR_CANVAS_PAINT(kFill, win::DrawFocusRect(handle_, &Rect)); }

void TCanvas::TextOut(int X, int Y, const String& Text) {
  LTR_CANVAS_PAINT(kText, {
    win::ExtTextOutW(handle_, X, Y, text_flags_, nullptr, Text.data(), static_cast<win::UINT>(Text.size()), nullptr);
    win::MoveToEx(handle_, X + TextWidth(Text), Y, nullptr);
  });
}

void TCanvas::TextRect(const TRect& Rect, int X, int Y, const String& Text) {
  win::UINT options = win::ETO_CLIPPED | text_flags_;
  if (brush_->Style() != TBrushStyle::bsClear) options |= win::ETO_OPAQUE;
  LTR_CANVAS_PAINT(kText, win::ExtTextOutW(handle_, X, Y, options, &Rect, Text.data(),
                                           static_cast<win::UINT>(Text.size()), nullptr));
}

win::UINT TextFormatFlags(TTextFormat Format) {
  static constexpr win::UINT flags[] = {
      win::DT_BOTTOM,       win::DT_CALCRECT,      win::DT_CENTER,        win::DT_EDITCONTROL,
      win::DT_END_ELLIPSIS, win::DT_PATH_ELLIPSIS, win::DT_EXPANDTABS,    win::DT_EXTERNALLEADING,
      win::DT_LEFT,         win::DT_MODIFYSTRING,  win::DT_NOCLIP,        win::DT_NOPREFIX,
      win::DT_RIGHT,        win::DT_RTLREADING,    win::DT_SINGLELINE,    win::DT_TOP,
      win::DT_VCENTER,      win::DT_WORDBREAK,     win::DT_HIDEPREFIX,    win::DT_NOFULLWIDTHCHARBREAK,
      win::DT_PREFIXONLY,   win::DT_TABSTOP,       win::DT_WORD_ELLIPSIS, 0};
  win::UINT r = 0;
  for (int i = 0; i <= static_cast<int>(TTextFormats::tfComposited); ++i)
    if (Format.Contains(static_cast<TTextFormats>(i))) r |= flags[i];
  return r;
}

void TCanvas::TextRect(TRect& Rect, String& Text, TTextFormat TextFormat) {
  const win::UINT flags = TextFormatFlags(TextFormat);
  LTR_CANVAS_PAINT(kText, {
    if (flags & win::DT_MODIFYSTRING) {
      // Room for the ellipsis the call may put in.
      std::u16string buf = Text;
      buf.resize(Text.size() + 4);
      win::DrawTextExW(handle_, buf.data(), static_cast<int>(Text.size()), &Rect, flags, nullptr);
      Text.assign(buf.c_str());
    } else {
      win::DrawTextW(handle_, Text.data(), static_cast<int>(Text.size()), &Rect, flags);
    }
  });
}

TSize TCanvas::TextExtent(const String& Text) {
  RequiredState({CS::csHandleValid, CS::csFontValid});
  TSize s;
  win::GetTextExtentPoint32W(handle_, Text.data(), static_cast<int>(Text.size()), &s);
  return s;
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  StretchDraw(TRect{X, Y, X + Graphic->Width(), Y + Graphic->Height()}, Graphic);
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  RequiredState({CS::csHandleValid});
  // Monochrome pictures take their colours from the brush and the font.
  win::SetBkColor(handle_, ColorToRGB(brush_->Color()));
  win::SetTextColor(handle_, ColorToRGB(font_->Color()));
  Graphic->Draw(this, Rect);
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  Changing();
  RequiredState(kText);
  Canvas->RequiredState(kFill);
  win::StretchBlt(handle_, Dest.left, Dest.top, Dest.right - Dest.left, Dest.bottom - Dest.top, Canvas->handle_,
                  Source.left, Source.top, Source.right - Source.left, Source.bottom - Source.top,
                  static_cast<win::DWORD>(copy_mode_));
  Changed();
}

}  // namespace forms
