#include "skin/paint/TextOutput.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

TBGSectionQuery BGSectionQuery;

namespace {

constexpr int kMaxDrawnChars = 5460;

// The canvas's DC with its font selected, its font colour set and the background mode of its brush (a clear brush
// leaves the background alone), as text output on a canvas handle expects.
win::HDC TextDC(TCanvas* Canvas) {
  const win::HDC dc = Canvas->Handle();
  win::SelectObject(dc, Canvas->Font()->Handle());
  win::SetTextColor(dc, forms::ColorToRGB(Canvas->Font()->Color()));
  const bool clear = Canvas->Brush()->Style() == forms::TBrushStyle::bsClear;
  win::SetBkMode(dc, clear ? win::TRANSPARENT : win::OPAQUE);
  if (!clear) win::SetBkColor(dc, forms::ColorToRGB(Canvas->Brush()->Color()));
  return dc;
}

int DrawAt(win::HDC DC, const String& Text, TRect R, win::UINT Flags) {
  return win::DrawTextW(DC, reinterpret_cast<const win::WCHAR*>(Text.c_str()), int(Text.size()), &R, Flags);
}

// The section state of a valid section of the manager's skin data at 96 PPI; nil otherwise.
const TsGenState* SectionState(TsSkinManager* Manager, int SkinIndex, int State) {
  if (!Manager || !Manager->IsValidSkinIndex(SkinIndex)) return nullptr;
  TacSkinData* data = Manager->CommonSkinData(96);
  if (!data || SkinIndex >= int(data->gd.size())) return nullptr;
  return &data->gd[SkinIndex].Props[std::clamp(State, 0, 2)];
}

// The screen DC, released when the object goes; the font selected into it is selected out again.
class ScreenDC {
 public:
  explicit ScreenDC(win::HFONT Font) : dc_(win::GetDC(nullptr)) {
    if (dc_ && Font) old_ = win::SelectObject(dc_, Font);
  }
  ~ScreenDC() {
    if (!dc_) return;
    if (old_) win::SelectObject(dc_, old_);
    win::ReleaseDC(nullptr, dc_);
  }
  win::HDC dc() const { return dc_; }

 private:
  win::HDC dc_;
  win::HGDIOBJ old_ = nullptr;
};

// An 8-bit palette whose index is its grey level, so that mask bytes read as intensities.
win::HPALETTE GreyPalette() {
  std::vector<std::uint8_t> buf(sizeof(win::LOGPALETTE) + 255 * sizeof(win::PALETTEENTRY));
  auto* lp = reinterpret_cast<win::LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    const auto g = win::BYTE(i);
    lp->palPalEntry[i] = win::PALETTEENTRY{g, g, g, 0};
  }
  return win::CreatePalette(lp);
}

bool IsByteBitmap(TBitmap* Bmp) {
  return Bmp && Bmp->PixelFormat() == forms::TPixelFormat::pf8bit && Bmp->Width() > 0 && Bmp->Height() > 0;
}

// The N bytes of Line blurred into Out (N bytes, not Line itself).
void BlurLine(const TacBlurKernel& K, const std::uint8_t* Line, int N, std::uint8_t* Out) {
  for (int p = 0; p < N; ++p) {
    float sum = 0;
    for (int k = -K.Size; k <= K.Size; ++k) sum += K.Weights[16 + k] * Line[std::clamp(p - k, 0, N - 1)];
    Out[p] = sum > 255 ? 255 : sum < 0 ? 0 : std::uint8_t(std::nearbyint(sum));
  }
}

}  // namespace

// ---- Captions in section colours ---------------------------------------------------------------------------------
void DrawTextWithContours(win::HDC DC, const String& Text, const TsFontColor& FontColor, win::UINT Flags,
                          const TRect& Rect, const std::function<TColor(TColor)>& Filter) {
  const struct {
    TColor color;
    int dx, dy;
  } contours[4] = {{FontColor.Left, -1, 0}, {FontColor.Top, 0, -1}, {FontColor.Right, 1, 0}, {FontColor.Bottom, 0, 1}};
  for (const auto& c : contours) {
    if (c.color == -1) continue;
    win::SetTextColor(DC, win::COLORREF(Filter(c.color)));
    DrawAt(DC, Text, MovedRect(Rect, c.dx, c.dy), Flags);
  }
  win::SetTextColor(DC, win::COLORREF(Filter(FontColor.Color)));
  DrawAt(DC, Text, Rect, Flags);
}

void DrawStdControlText(TCanvas* Canvas, const String& Text, bool Enabled, win::UINT Flags, TRect Rect) {
  if (!Canvas) return;
  const win::HDC dc = TextDC(Canvas);
  if (Enabled) {
    DrawAt(dc, Text, Rect, Flags);
    return;
  }
  win::SetTextColor(dc, forms::ColorToRGB(forms::clBtnHighlight));
  DrawAt(dc, Text, MovedRect(Rect, 1, 1), Flags);
  win::SetTextColor(dc, forms::ColorToRGB(forms::clBtnShadow));
  DrawAt(dc, Text, Rect, Flags);
}

TacCtrlTextData CtrlTextData(TsCommonData* Data) {
  TacCtrlTextData d;
  if (!Data) return d;
  d.Manager = Data->SkinManager();
  d.SkinIndex = Data->SkinIndex;
  d.Skinned = Data->Skinned();
  d.CustomFont = Data->CustomFont();
  d.CacheBmp = Data->CacheBmp();
  d.Owner = Data->OwnerControl();
  d.ColorTone = Data->ColorTone();
  d.HUEOffset = Data->HUEOffset();
  d.Saturation = Data->Saturation();
  return d;
}

TColor ApplyControlColorFilters(TColor Color, TsCommonData* Data) {
  return ApplyControlColorFilters(Color, CtrlTextData(Data));
}

TColor ApplyControlColorFilters(TColor Color, const TacCtrlTextData& Data) {
  // Resolved before the filters, not only after them: a system colour (clBtnText is 0xFF000012) filtered as it is
  // would tone and shift its index, and the result would no longer name that colour nor any other.
  std::uint32_t c = std::uint32_t(forms::ColorToRGB(Color));
  if (Data.ColorTone != forms::clNone)
    c = ApplyToneColor(c, SwapRedBlue(std::uint32_t(forms::ColorToRGB(Data.ColorTone))));
  if (Data.HUEOffset != 0) c = std::uint32_t(ShiftColorHue(Data.HUEOffset, TColor(c)));
  if (Data.Saturation != 0) c = AdjustColorSaturation(c, SaturationAmount(Data.Saturation));
  return forms::ColorToRGB(TColor(c & 0xFFFFFF));
}

void WriteControlText(TCanvas* Canvas, const String& Text, bool Enabled, bool AllowGlow, TsSkinManager* Manager,
                      int State, TsCommonData* Data, win::UINT Flags, TRect Rect) {
  WriteControlText(Canvas, Text, Enabled, AllowGlow, Manager, State, CtrlTextData(Data), Flags, Rect);
}

void WriteControlText(TCanvas* Canvas, const String& Text, bool Enabled, bool AllowGlow, TsSkinManager*, int State,
                      const TacCtrlTextData& Data, win::UINT Flags, TRect Rect) {
  if (!Canvas || Text.empty()) return;
  TsSkinManager* manager = Data.Manager;
  const bool skinned = Data.Skinned && manager;
  if (State != 0 && skinned && Data.SkinIndex == manager->SkinCommonInfo.Sections[std::size_t(TacSection::ssWebBtn)]) {
    forms::TFontStyles style = Canvas->Font()->Style();
    style.Include(forms::TFontStyle::fsUnderline);
    Canvas->Font()->SetStyle(style);
  }
  Canvas->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  const win::HDC dc = TextDC(Canvas);
  int saved = win::SaveDC(dc);
  rtl::ScopeExit restore([dc, &saved] { win::RestoreDC(dc, saved); });

  if (!skinned || Data.CustomFont) {
    DrawStdControlText(Canvas, Text, Enabled, Flags, Rect);
    return;
  }
  int section = Data.SkinIndex;
  forms::TWinControl* parent = Data.Owner ? Data.Owner->Parent() : nullptr;
  const auto& common = manager->SkinCommonInfo.Sections;
  const bool standard = std::find(common.begin(), common.begin() + 10, section) != common.begin() + 10;
  if (standard && parent && BGSectionQuery) {
    section = BGSectionQuery(Data.Owner, section, manager, State);
    if (section < 0) {
      Canvas->Font()->SetColor(parent->Font()->Color());
      DrawStdControlText(Canvas, Text, Enabled, Flags, Rect);
      return;
    }
  }
  const TsGenState* st = SectionState(manager, section, std::min(State, 2));
  if (!st) {
    DrawAt(dc, Text, Rect, Flags);
    return;
  }
  auto filter = [&](TColor c) { return ApplyControlColorFilters(c, Data); };
  if (AllowGlow && Data.CacheBmp && st->GlowSize != 0) {
    win::IntersectClipRect(dc, Rect.left, Rect.top, Rect.right, Rect.bottom);
    TBitmap* mask = nullptr;
    PaintTextGlow(Data.CacheBmp, Text, Rect, mask, filter(st->GlowColor), st->GlowSize, goAll, Flags);
    delete mask;
    win::RestoreDC(dc, saved);  // the clip is undone
    saved = win::SaveDC(dc);
  }
  if (!Enabled) {
    const TColor mixed = TColor(MixColorsWeighted(std::uint32_t(st->FontColor.Color),
                                                  std::uint32_t(manager->GetGlobalColor()), DisabledBlendValue));
    win::SetTextColor(dc, win::COLORREF(filter(mixed)));
    DrawAt(dc, Text, Rect, Flags);
    return;
  }
  DrawTextWithContours(dc, Text, st->FontColor, Flags, Rect, filter);
}

void DrawSectionText(TCanvas* Canvas, const String& Text, bool Enabled, TsSkinManager* Manager, int State,
                     int SkinIndex, win::UINT Flags, TRect Rect) {
  if (!Canvas || Text.empty()) return;
  if (!Manager) Manager = DefaultManager();
  const TsGenState* st = SectionState(Manager, SkinIndex, Enabled ? State : 0);
  if (st && !Enabled) {
    Canvas->Font()->SetColor(
        TColor(MixColorsWeighted(std::uint32_t(st->FontColor.Color), std::uint32_t(st->Color), DisabledBlendValue)));
  }
  const win::HDC dc = TextDC(Canvas);
  win::SetBkMode(dc, win::TRANSPARENT);
  if (st && Enabled)
    DrawTextWithContours(dc, Text, st->FontColor, Flags, Rect, [](TColor c) { return c; });
  else
    DrawAt(dc, Text, Rect, Flags);
}

// ---- Glow ------------------------------------------------------------------------------------------------------------
void PaintTextGlow(TBitmap* Bitmap, const String& Text, const TRect& Rect, TBitmap*& Mask, TColor Color, int Size,
                   int Offsets, win::UINT Flags) {
  PixelRows dst;
  if (!dst.Open(Bitmap) || Size < 0) return;
  // The glow lies around the text moved by (1, 1), Size + 4 wide. Only its part that can reach the bitmap is drawn
  // and blurred: the bitmap's part of the glow's rectangle and the blur's reach around it. A long run, a large font
  // or a large glow size would otherwise ask for a mask of the whole rectangle, however little of it shows; the
  // pixels painted are the same.
  using I64 = std::int64_t;
  const I64 margin = I64{Size} + 4;
  const I64 gl = I64{Rect.left} + 1 - margin, gt = I64{Rect.top} + 1 - margin;
  const I64 gr = I64{Rect.right} + 1 + margin, gb = I64{Rect.bottom} + 1 + margin;
  if (gr <= std::max<I64>(gl, 0) || gb <= std::max<I64>(gt, 0) || gl >= dst.width || gt >= dst.height) return;
  constexpr int kReach = 16;  // the blur kernel's half-width at most
  const I64 ml = std::max<I64>(gl, -kReach), mt = std::max<I64>(gt, -kReach);
  const I64 mr = std::min<I64>(gr, dst.width + kReach), mb = std::min<I64>(gb, dst.height + kReach);
  const TRect g{int(ml), int(mt), int(mr), int(mb)};
  const int gw = g.right - g.left, gh = g.bottom - g.top;
  // A mask of part of the glow is drawn each time: the part shown may move while its size stays.
  const bool whole = ml == gl && mt == gt && mr == gr && mb == gb;
  if (!whole || !Mask || Mask->Width() != gw || Mask->Height() != gh || !IsByteBitmap(Mask)) {
    if (!Mask) Mask = NewBitmap32(0, 0);
    Mask->SetPixelFormat(forms::TPixelFormat::pf8bit);
    Mask->SetPalette(GreyPalette());
    Mask->SetSize(gw, gh);
    TCanvas* c = Mask->Canvas();
    c->Brush()->SetStyle(forms::TBrushStyle::bsSolid);
    c->Brush()->SetColor(forms::clWhite);
    c->FillRect(TRect{0, 0, gw, gh});
    c->Font()->Assign(Bitmap->Canvas()->Font());
    c->Font()->SetColor(forms::clBlack);
    c->Brush()->SetStyle(forms::TBrushStyle::bsClear);
    const win::HDC dc = TextDC(c);
    win::SetBkMode(dc, win::TRANSPARENT);
    // The text's rectangle on the mask, held within the coordinates a rectangle takes.
    auto at = [](I64 v) { return int(std::clamp<I64>(v, INT_MIN / 2, INT_MAX / 2)); };
    const TRect local{at(I64{Rect.left} + 1 - ml), at(I64{Rect.top} + 1 - mt), at(I64{Rect.right} + 1 - ml),
                      at(I64{Rect.bottom} + 1 - mt)};
    const struct { int bit, dx, dy; } shifts[4] = {{goLeft, -1, 0}, {goTop, 0, -1}, {goRight, 1, 0}, {goBottom, 0, 1}};
    for (const auto& s : shifts)
      if (Offsets & s.bit) {
        TRect r = MovedRect(local, s.dx, s.dy);
        DrawTextCapped(dc, Text, r, Flags);
      }
    TRect r = local;
    DrawTextCapped(dc, Text, r, Flags);
    BlurByteBitmap(Mask, Size);
  }
  const std::uint32_t rgb = std::uint32_t(forms::ColorToRGB(Color));
  const int cr = int(rgb & 0xFF), cg = int((rgb >> 8) & 0xFF), cb = int((rgb >> 16) & 0xFF);
  for (int j = 0; j < gh; ++j) {
    const int y = g.top + j;
    if (y < 0 || y >= dst.height) continue;
    const auto* m = static_cast<const std::uint8_t*>(Mask->ScanLine(j));
    std::uint32_t* row = dst.Row(y);
    for (int i = 0; i < gw; ++i) {
      const int x = g.left + i, v = m[i];
      if (v == 255 || x < 0 || x >= dst.width) continue;
      const std::uint32_t p = row[x];
      const int a = ByteOf(p, 3), ink = 255 - v;
      row[x] = MakePixel((ink * cb + ByteOf(p, 0) * v) >> 8, (ink * cg + ByteOf(p, 1) * v) >> 8,
                         (ink * cr + ByteOf(p, 2) * v) >> 8, a + (((255 - a) * ink) >> 8));
    }
  }
}

TacBlurKernel MakeBlurKernel(double Radius) {
  TacBlurKernel k;
  float total = 0;
  for (int i = -16; i <= 16; ++i) {
    // A radius of 0 or less counts only the centre.
    const double w = i == 0 ? 1 : Radius > 0 ? std::nearbyint(std::exp(-(i / Radius) * (i / Radius) / 2)) : 0;
    k.Weights[16 + i] = float(w);
    total += float(w);
  }
  for (float& w : k.Weights) w /= total;
  // The half-width: the outer weights that together stay below the granularity of a byte are left out.
  float sum = 0;
  int j = 16;
  while (sum < 1.0f / 510 && j > 1) {
    sum += 2 * k.Weights[16 + j];
    --j;
  }
  k.Size = j;
  float inner = 0;
  for (int i = -j; i <= j; ++i) inner += k.Weights[16 + i];
  for (int i = 0; i < 33; ++i) k.Weights[i] = std::abs(i - 16) <= j ? k.Weights[i] / inner : 0;
  return k;
}

void BlurByteBitmap(TBitmap* Bitmap, double Radius) {
  if (!IsByteBitmap(Bitmap) || Bitmap->HandleType() != forms::TBitmapHandleType::bmDIB) return;
  const TacBlurKernel k = MakeBlurKernel(Radius);
  const int w = Bitmap->Width(), h = Bitmap->Height();
  std::vector<std::uint8_t*> rows(h);
  for (int y = 0; y < h; ++y) rows[y] = static_cast<std::uint8_t*>(Bitmap->ScanLine(y));
  // One line in and one out, as long as the longer side, serve every row and column.
  std::vector<std::uint8_t> buffer(2 * std::size_t(std::max(w, h)));
  std::uint8_t *line = buffer.data(), *out = line + std::max(w, h);
  for (int y = 0; y < h; ++y) {
    std::copy(rows[y], rows[y] + w, line);
    BlurLine(k, line, w, out);
    std::copy(out, out + w, rows[y]);
  }
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) line[y] = rows[y][x];
    BlurLine(k, line, h, out);
    for (int y = 0; y < h; ++y) rows[y][x] = out[y];
  }
}

// ---- Measuring and small helpers ---------------------------------------------------------------------------------
int DrawTextCapped(win::HDC DC, const String& Text, TRect& Rect, win::UINT Flags) {
  const int n = std::min(int(Text.size()), kMaxDrawnChars);
  return win::DrawTextW(DC, reinterpret_cast<const win::WCHAR*>(Text.c_str()), n, &Rect, Flags);
}

int CanvasDrawText(TCanvas* Canvas, const String& Text, win::UINT Flags, TRect& Rect) {
  if (!Canvas) return 0;
  return win::DrawTextW(TextDC(Canvas), reinterpret_cast<const win::WCHAR*>(Text.c_str()), int(Text.size()), &Rect,
                        Flags);
}

int CanvasTextWidth(TCanvas* Canvas, const String& Text) { return Canvas->TextExtent(Text).cx; }
int CanvasTextHeight(TCanvas* Canvas, const String& Text) { return Canvas->TextExtent(Text).cy; }
forms::TSize CanvasTextExtent(TCanvas* Canvas, const String& Text) { return Canvas->TextExtent(Text); }
void CanvasTextRect(TCanvas* Canvas, const TRect& Rect, int X, int Y, const String& Text) {
  Canvas->TextRect(Rect, X, Y, Text);
}

bool GetTextExtentDC(win::HDC DC, const String& Text, forms::TSize& Size, win::HFONT Font) {
  const auto* t = reinterpret_cast<const win::WCHAR*>(Text.c_str());
  if (DC) return win::GetTextExtentPoint32W(DC, t, int(Text.size()), &Size) != 0;
  ScreenDC screen(Font);
  return screen.dc() && win::GetTextExtentPoint32W(screen.dc(), t, int(Text.size()), &Size) != 0;
}

void EllipsizeText(TCanvas* Canvas, const String& Text, int Width, String& Result) {
  Result = Width < 1 ? String() : Text;
  if (Result.empty() || !Canvas || Width >= Canvas->TextExtent(Result).cx) return;
  while (!Result.empty() && Width < Canvas->TextExtent(Result + u"...").cx) Result.pop_back();
  if (!Result.empty()) Result += u"...";
}

int GetFontLineHeight(win::HFONT Font, bool WithoutLeading) {
  ScreenDC screen(Font);
  win::TEXTMETRICW tm{};
  if (!screen.dc() || !win::GetTextMetricsW(screen.dc(), &tm)) return 0;
  return WithoutLeading ? tm.tmHeight - tm.tmInternalLeading - tm.tmExternalLeading : tm.tmHeight + 6;
}

void GetFontTextSize(win::HFONT Font, const String& Text, win::UINT Flags, forms::TSize& Size, bool AddIWidth,
                     int Width, bool WordWrap) {
  ScreenDC screen(Font);
  Size = forms::TSize{0, 0};
  if (!screen.dc()) return;
  const auto* t = reinterpret_cast<const win::WCHAR*>(Text.c_str());
  if (WordWrap) {
    TRect r{0, 0, Width, 0};
    win::DrawTextW(screen.dc(), t, int(Text.size()), &r, Flags | win::DT_CALCRECT);
    Size = forms::TSize{std::max<int>(0, r.right - r.left), std::max<int>(0, r.bottom - r.top)};
  } else if (!win::GetTextExtentPoint32W(screen.dc(), t, int(Text.size()), &Size)) {
    Size = forms::TSize{0, 0};
  }
  if (AddIWidth) {
    forms::TSize i{};
    if (win::GetTextExtentPoint32W(screen.dc(), reinterpret_cast<const win::WCHAR*>(u"I"), 1, &i)) Size.cx += i.cx;
  }
}

bool FontsAreEqual(forms::TFont* Font1, forms::TFont* Font2) {
  if (!Font1 || !Font2) return Font1 == Font2;
  return Font1->Style() == Font2->Style() && Font1->Size() == Font2->Size() && Font1->Color() == Font2->Color() &&
         Font1->Name() == Font2->Name();
}

win::HFONT SelectRotatedFont(win::HDC DC, forms::TFont* Font, int Angle) {
  if (!DC || !Font) return nullptr;
  win::LOGFONTW lf{};
  lf.lfHeight = Font->Height();
  lf.lfWidth = 0;
  lf.lfEscapement = Angle;
  lf.lfOrientation = Angle;
  const forms::TFontStyles style = Font->Style();
  lf.lfWeight = style.Contains(forms::TFontStyle::fsBold) ? 700 : 400;
  lf.lfItalic = style.Contains(forms::TFontStyle::fsItalic);
  lf.lfUnderline = style.Contains(forms::TFontStyle::fsUnderline);
  lf.lfStrikeOut = style.Contains(forms::TFontStyle::fsStrikeOut);
  lf.lfCharSet = Font->Charset();
  lf.lfQuality = win::BYTE(Font->Quality());
  const String face = Font->Name() == u"MS Sans Serif" ? String(u"Arial") : Font->Name();
  std::copy_n(face.begin(), std::min<std::size_t>(face.size(), win::LF_FACESIZE - 1), lf.lfFaceName);
  const win::HFONT font = win::CreateFontIndirectW(&lf);
  const auto old = static_cast<win::HFONT>(win::SelectObject(DC, font));
  win::SetTextColor(DC, forms::ColorToRGB(Font->Color()));
  // Deleted while selected: the DC keeps it until another font takes its place.
  win::DeleteObject(font);
  return old;
}

}  // namespace skin
