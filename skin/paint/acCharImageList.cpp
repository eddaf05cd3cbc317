// The character image list: icons drawn from font characters at any size, with outlines, gradients and a small
// added character.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/acgpUtils.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

using forms::TPixelFormat;
using forms::TPoint;
using forms::TRect;

constexpr win::UINT kTextFlags = win::DT_NOCLIP | win::DT_EXTERNALLEADING | win::DT_NOPREFIX;

int RoundEven(double v) { return static_cast<int>(rtl::Round(v)); }

// The canvas's DC with its font selected, for direct text calls.
win::HDC FontDC(forms::TCanvas* Canvas) {
  const win::HDC dc = Canvas->Handle();
  win::SelectObject(dc, Canvas->Font()->Handle());
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, static_cast<win::COLORREF>(forms::ColorToRGB(Canvas->Font()->Color())));
  return dc;
}

std::uint32_t ToPixel(TColor Color) {
  const auto c = static_cast<std::uint32_t>(ImageListServices().ResolveColor(Color)) & 0xFFFFFF;
  return (c & 0xFF) << 16 | (c & 0xFF00) | c >> 16;
}

// Coverage of a black-on-white drawing.
int Coverage(std::uint32_t Pixel) {
  return 255 - static_cast<int>(((Pixel >> 16 & 0xFF) + 2 * (Pixel >> 8 & 0xFF) + (Pixel & 0xFF)) / 4);
}

double FixedToFloat(const win::FIXED& f) { return f.value + f.fract / 65536.0; }

// Stored properties of the character lists. Values that size a rendering are bounded: a stored form is outside
// input, and a scaling or offset out of all proportion would ask for a bitmap of any size.
constexpr int kMaxOffset = forms::TCustomImageList::kMaxImageSize;
constexpr double kMaxScaling = 16.0;
constexpr int kMaxAddedSize = 1000;

void DefineInt(rtl::TFiler* Filer, const char16_t* Name, int Value, int Default, int Min, int Max,
               std::function<void(int)> Set) {
  Filer->DefineProperty(
      Name, [Set = std::move(Set), Min, Max](rtl::TReader* r) { Set(r->ReadInteger(Min, Max)); },
      [Value](rtl::TWriter* w) { w->WriteInteger(Value); }, Value != Default);
}

void DefineColor(rtl::TFiler* Filer, const char16_t* Name, TColor Value, std::function<void(TColor)> Set) {
  DefineInt(Filer, Name, Value, forms::clNone, INT32_MIN, INT32_MAX, [Set = std::move(Set)](int v) { Set(v); });
}

void DefineString(rtl::TFiler* Filer, const char16_t* Name, const String& Value, bool Stored,
                  std::function<void(const String&)> Set) {
  Filer->DefineProperty(
      Name, [Set = std::move(Set)](rtl::TReader* r) { Set(r->ReadString()); },
      [Value](rtl::TWriter* w) { w->WriteString(Value); }, Stored);
}

}  // namespace

TacImageListServices& ImageListServices() {
  static TacImageListServices services{
      [] { return forms::ScreenPixelsPerInch(); },
      [] { return 0; },
      [](TColor c) { return static_cast<TColor>(forms::ColorToRGB(c)); },
  };
  return services;
}

// ---- Strokes -------------------------------------------------------------------------------------------------------
const TacStroke& TacStrokeCollection::GetFontStroke(int Idx) const {
  if (Idx < 0 || Idx >= Count()) rtl::TList::Error(rtl::kListIndexError, Idx);
  return strokes_[static_cast<std::size_t>(Idx)];
}

int TacStrokeCollection::GetNumGlyphs() const { return strokes_.empty() ? 0 : strokes_.back().Contour + 1; }

int TacStrokeCollection::StartOfGlyph(int GlyphNumber) const {
  if (GlyphNumber < 0 || GlyphNumber >= GetNumGlyphs()) return -1;
  for (int i = 0; i < Count(); ++i)
    if (strokes_[static_cast<std::size_t>(i)].Contour == GlyphNumber) return i;
  return -1;
}

int TacStrokeCollection::GlyphNumStrokes(int GlyphNumber) const {
  if (GlyphNumber < 0 || GlyphNumber >= GetNumGlyphs()) return -1;
  return static_cast<int>(
      std::count_if(strokes_.begin(), strokes_.end(), [&](const TacStroke& s) { return s.Contour == GlyphNumber; }));
}

TRect TacStrokeCollection::GetBounds() const {
  if (strokes_.empty()) return TRect{0, 0, 0, 0};
  TRect r{strokes_[0].P1.x, strokes_[0].P1.y, strokes_[0].P1.x, strokes_[0].P1.y};
  for (const TacStroke& s : strokes_)
    for (const TPoint& p : {s.P1, s.P2}) {
      r.left = std::min<int>(r.left, p.x), r.top = std::min<int>(r.top, p.y);
      r.right = std::max<int>(r.right, p.x), r.bottom = std::max<int>(r.bottom, p.y);
    }
  return r;
}

void TacStrokeCollection::EnumStrokes(const std::function<bool(NativeInt, int, const TacStroke&)>& Callback,
                                      NativeInt UserValue) const {
  if (!Callback) return;
  for (int i = 0; i < Count(); ++i)
    if (!Callback(UserValue, i, strokes_[static_cast<std::size_t>(i)])) return;
}

std::unique_ptr<TacStrokeCollection> BuildGlyphStrokes(std::uint16_t Char, forms::TCanvas* Canvas) {
  if (!Canvas) return nullptr;
  const win::HDC dc = win::CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  forms::TFont font;
  font.Assign(Canvas->Font());
  font.SetSize(512);
  const win::HGDIOBJ old = win::SelectObject(dc, font.Handle());
  win::MAT2 identity{};
  identity.eM11.value = 1, identity.eM22.value = 1;
  win::GLYPHMETRICS gm;
  std::vector<std::uint8_t> buffer;
  const win::DWORD size = win::GetGlyphOutlineW(dc, Char, win::GGO_NATIVE, &gm, 0, nullptr, &identity);
  if (size != 0 && size != win::GDI_ERROR) {
    buffer.resize(size);
    if (win::GetGlyphOutlineW(dc, Char, win::GGO_NATIVE, &gm, size, buffer.data(), &identity) == win::GDI_ERROR)
      buffer.clear();
  }
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  if (buffer.empty()) return nullptr;

  auto strokes = std::make_unique<TacStrokeCollection>();
  struct PointD {
    double x, y;
  };
  auto rounded = [](const PointD& p) {
    return TPoint{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
  };
  auto fromFx = [](const win::POINTFX& p) { return PointD{FixedToFloat(p.x), FixedToFloat(p.y)}; };
  std::size_t at = 0;
  for (int contour = 0; at + sizeof(win::TTPOLYGONHEADER) <= buffer.size(); ++contour) {
    win::TTPOLYGONHEADER header;
    std::memcpy(&header, buffer.data() + at, sizeof header);
    if (header.dwType != win::TT_POLYGON_TYPE || header.cb < sizeof header || header.cb > buffer.size() - at) {
      if (contour == 0) return nullptr;
      break;
    }
    const std::size_t end = at + header.cb;
    const PointD start = fromFx(header.pfxStart);
    PointD previous = start;
    auto segmentTo = [&](const PointD& p) {
      const TPoint a = rounded(previous), b = rounded(p);
      if (a.x != b.x || a.y != b.y) strokes->Add(TacStroke{contour, a, b});
      previous = p;
    };
    std::size_t c = at + sizeof header;
    while (c + 4 <= end) {
      win::WORD type, count;
      std::memcpy(&type, buffer.data() + c, 2);
      std::memcpy(&count, buffer.data() + c + 2, 2);
      const std::size_t pointsAt = c + 4;
      if (count == 0 || pointsAt + std::size_t{count} * sizeof(win::POINTFX) > end) break;
      std::vector<PointD> pts(count);
      for (std::size_t k = 0; k < count; ++k) {
        win::POINTFX p;
        std::memcpy(&p, buffer.data() + pointsAt + k * sizeof p, sizeof p);
        pts[k] = fromFx(p);
      }
      if (type == win::TT_PRIM_QSPLINE) {
        // Between two off-curve points the on-curve point is their midpoint; each piece is flattened in 7 steps.
        for (std::size_t k = 0; k + 1 < count; ++k) {
          const PointD from = previous, control = pts[k];
          const PointD to =
              k + 2 == count ? pts[k + 1] : PointD{(pts[k].x + pts[k + 1].x) / 2, (pts[k].y + pts[k + 1].y) / 2};
          for (int step = 1; step <= 7; ++step) {
            const double t = step / 7.0, u = 1 - t;
            segmentTo(PointD{u * u * from.x + 2 * u * t * control.x + t * t * to.x,
                             u * u * from.y + 2 * u * t * control.y + t * t * to.y});
          }
        }
      } else {
        for (const PointD& p : pts) segmentTo(p);
      }
      c = pointsAt + std::size_t{count} * sizeof(win::POINTFX);
    }
    segmentTo(start);
    at = end;
  }
  return strokes;
}

void DrawCharContour(forms::TCanvas* Canvas, std::uint16_t Char, TRect& Rect, bool MeasureOnly, int Angle,
                     int PenWidth) {
  const auto strokes = BuildGlyphStrokes(Char, Canvas);
  if (!strokes || strokes->Count() == 0) return;
  const TRect b = strokes->GetBounds();
  const int g = b.right - b.left, h = b.bottom - b.top;
  if (g <= 0 || h <= 0) return;
  const int e = Rect.right - Rect.left, f = Rect.bottom - Rect.top;
  int fw, fh;
  if (e >= f * g / h) {
    fh = std::min(MeasureOnly ? f - 4 : f, Canvas->Font()->Height());
    fw = g * fh / h;
  } else {
    fw = MeasureOnly ? e - 6 : e;
    fh = h * fw / g;
  }
  if (MeasureOnly) {
    Rect = TRect{0, 0, fw, fh};
    return;
  }
  // Deliberate: the outline's y axis points up; the fitted outline is centred in Rect, down as well as across. Taken as
  // written, the row formula (top + f - ...) sets an outline lower than the rect on its bottom edge, which is not
  // centred and would stand the outlined characters of a list lower than its filled ones.
  const int left = Rect.left + (e - fw) / 2, bottom = Rect.top + (f + fh) / 2;
  const TacPointF centre{(Rect.left + Rect.right) / 2.0f, (Rect.top + Rect.bottom) / 2.0f};
  const win::HDC dc = Canvas->Handle();
  for (int contour = 0; contour < strokes->GetNumGlyphs(); ++contour) {
    const int first = strokes->StartOfGlyph(contour), n = strokes->GlyphNumStrokes(contour);
    if (first < 0 || n <= 0) continue;
    std::vector<TacPointF> points;
    for (int i = first; i < first + n; ++i) {
      const TPoint p = strokes->GetFontStroke(i).P1;
      points.push_back(TacPointF{static_cast<float>(std::lround(double(fw) / (g + 1) * (p.x - b.left)) + left),
                                 static_cast<float>(bottom - std::lround(double(fh) / (h + 1) * (p.y - b.top)) - 2)});
    }
    if (Angle != 0) RotatePoints(points.data(), centre, static_cast<int>(points.size()), 360 - Angle);
    DrawSmoothPolygon(dc, 0, points.data(), static_cast<float>(PenWidth), static_cast<int>(points.size()));
  }
}

// ---- Items ---------------------------------------------------------------------------------------------------------
TacCharListItem::TacCharListItem(rtl::TCollection* Collection) : rtl::TCollectionItem(Collection) {}

TsCharImageList* TacCharListItem::List() const {
  auto* items = dynamic_cast<TacCharListItems*>(Collection());
  return items ? items->List() : nullptr;
}

void TacCharListItem::Invalidate() {
  CacheBmp.reset();
  if (TsCharImageList* list = List()) list->Change();
}

void TacCharListItem::Assign(rtl::TPersistent* Source) {
  auto* s = dynamic_cast<TacCharListItem*>(Source);
  if (!s) {
    rtl::TCollectionItem::Assign(Source);
    return;
  }
  FAngle = s->FAngle, FOffsetY = s->FOffsetY, FOrientation = s->FOrientation, FChar = s->FChar;
  FImageName = s->FImageName, FPitch = s->FPitch, FColor = s->FColor, FCharset = s->FCharset;
  FFontName = s->FFontName, FStyle = s->FStyle, FScalingFactor = s->FScalingFactor;
  FDrawContour = s->FDrawContour, FSecondColor = s->FSecondColor, FAddedChar = s->FAddedChar;
  FAddedColor = s->FAddedColor, FAddedCharset = s->FAddedCharset, FAddedOffsetX = s->FAddedOffsetX;
  FAddedOffsetY = s->FAddedOffsetY, FAddedFontName = s->FAddedFontName, FAddedSize = s->FAddedSize;
  Invalidate();
}

void TacCharListItem::DefineProperties(rtl::TFiler* Filer) {
  static constexpr const char16_t* kPitches[] = {u"fpDefault", u"fpVariable", u"fpFixed"};
  static constexpr const char16_t* kStyles[] = {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"};
  rtl::TCollectionItem::DefineProperties(Filer);
  DefineInt(Filer, u"Angle", FAngle, 0, INT32_MIN, INT32_MAX, [this](int v) { SetAngle(v); });
  DefineInt(Filer, u"OffsetY", FOffsetY, 0, -kMaxOffset, kMaxOffset, [this](int v) { SetOffsetY(v); });
  DefineInt(Filer, u"Orientation", FOrientation, 0, INT32_MIN, INT32_MAX, [this](int v) { SetOrientation(v); });
  DefineInt(Filer, u"Char", FChar, 0, 0, 0xFFFF, [this](int v) { SetChar(static_cast<std::uint16_t>(v)); });
  DefineString(Filer, u"ImageName", FImageName, !FImageName.empty(), [this](const String& v) { SetImageName(v); });
  Filer->DefineProperty(
      u"Pitch", [this](rtl::TReader* r) { SetPitch(static_cast<forms::TFontPitch>(r->ReadEnum(kPitches))); },
      [this](rtl::TWriter* w) { w->WriteEnum(static_cast<int>(FPitch), kPitches); },
      FPitch != forms::TFontPitch::fpDefault);
  DefineColor(Filer, u"Color", FColor, [this](TColor v) { SetColor(v); });
  DefineInt(Filer, u"Charset", FCharset, 1, 0, 255, [this](int v) { SetCharset(static_cast<forms::TFontCharset>(v)); });
  DefineString(Filer, u"FontName", FFontName, FFontName != u"FontAwesome", [this](const String& v) { SetFontName(v); });
  Filer->DefineProperty(
      u"Style",
      [this](rtl::TReader* r) {
        forms::TFontStyles style;
        for (const String& name : r->ReadSet()) {
          const auto* it = std::find_if(std::begin(kStyles), std::end(kStyles),
                                        [&](const char16_t* s) { return rtl::CompareText(name, s) == 0; });
          if (it == std::end(kStyles)) throw rtl::EReadError(u"Invalid property value");
          style.Include(static_cast<forms::TFontStyle>(it - std::begin(kStyles)));
        }
        SetStyle(style);
      },
      [this](rtl::TWriter* w) {
        std::vector<String> names;
        for (std::size_t i = 0; i < std::size(kStyles); ++i)
          if (FStyle.Contains(static_cast<forms::TFontStyle>(i))) names.push_back(kStyles[i]);
        w->WriteSet(names);
      },
      !FStyle.Empty());
  Filer->DefineProperty(
      u"ScalingFactor",
      [this](rtl::TReader* r) {
        const double v = r->ReadFloat();
        if (!(v >= 0 && v <= kMaxScaling)) throw rtl::EReadError(u"Invalid property value");
        SetScalingFactor(v);
      },
      [this](rtl::TWriter* w) { w->WriteFloat(FScalingFactor); }, FScalingFactor != 1.0);
  Filer->DefineProperty(
      u"DrawContour", [this](rtl::TReader* r) { SetDrawContour(r->ReadBoolean()); },
      [this](rtl::TWriter* w) { w->WriteBoolean(FDrawContour); }, FDrawContour);
  DefineColor(Filer, u"SecondColor", FSecondColor, [this](TColor v) { SetSecondColor(v); });
  DefineInt(Filer, u"AddedChar", FAddedChar, 0, 0, 0xFFFF,
            [this](int v) { SetAddedChar(static_cast<std::uint16_t>(v)); });
  DefineColor(Filer, u"AddedColor", FAddedColor, [this](TColor v) { SetAddedColor(v); });
  DefineInt(Filer, u"AddedCharset", FAddedCharset, 1, 0, 255,
            [this](int v) { SetAddedCharset(static_cast<forms::TFontCharset>(v)); });
  DefineInt(Filer, u"AddedOffsetX", FAddedOffsetX, 0, INT32_MIN, INT32_MAX, [this](int v) { SetAddedOffsetX(v); });
  DefineInt(Filer, u"AddedOffsetY", FAddedOffsetY, 0, INT32_MIN, INT32_MAX, [this](int v) { SetAddedOffsetY(v); });
  DefineString(Filer, u"AddedFontName", FAddedFontName, FAddedChar != 0 && !FAddedFontName.empty(),
               [this](const String& v) { SetAddedFontName(v); });
  DefineInt(Filer, u"AddedSize", FAddedSize, 50, 0, kMaxAddedSize, [this](int v) { SetAddedSize(v); });
}

int TacCharListItem::ActualWidth(bool UseAngle) const {
  const TsCharImageList* list = List();
  if (!list) return 0;
  const int width = RoundEven(list->DesignWidth() * FScalingFactor);
  if (!UseAngle || FAngle == 0) return width;
  const double a = FAngle * M_PI / 180;
  return static_cast<int>(std::fabs(std::cos(a) * width) +
                          std::fabs(list->DesignHeight() * FScalingFactor * std::sin(a))) +
         1;
}

TBitmap* TacCharListItem::CachedBitmap(int GlyphHeight) {
  TsCharImageList* list = List();
  if (!list) return nullptr;
  const int ppi = list->PixelsPerInch;
  const int w = GetImageWidth(list, Index(), ppi), h = GetImageHeight(list, Index(), ppi);
  if (GlyphHeight == 0) GlyphHeight = GetImageHeight(list, -1, ppi);
  const TColor colour = list->ForeColor == forms::clNone ? FColor : list->ForeColor;
  if (!list->ItemIsCached(this, w, h, GlyphHeight, colour)) {
    CacheBmp.reset(NewBitmap32(w, h));
    list->RenderItem(CacheBmp.get(), Index(), FOffsetY, GlyphHeight, TRect{0, 0, w, h});
    CacheColor = colour;
    CacheGlyphHeight = GlyphHeight;
  }
  return CacheBmp.get();
}

TacCharListItems::TacCharListItems(TsCharImageList* AOwner)
    : rtl::TCollection(rtl::TCollection::ItemClassOf<TacCharListItem>(), AOwner), owner_(AOwner) {}

void TacCharListItems::FixScalingFactors() {
  for (int i = 0; i < Count(); ++i) {
    TacCharListItem* item = Items(i);
    if (item->ScalingFactor() != 0) continue;
    item->SetScalingFactor(FontHeightRatio(item->Charset(), item->FontName()));
    item->SetColor(forms::clNone);
  }
}

double FontHeightRatio(forms::TFontCharset Charset, const String& FontName) {
  forms::TFont font;
  font.SetCharset(Charset);
  font.SetName(FontName);
  font.SetHeight(-96);
  const int height = GetFontLineHeight(static_cast<win::HFONT>(font.Handle()), true);
  return height > 0 ? height / 96.0 : 1.0;
}

// ---- Embedded fonts ------------------------------------------------------------------------------------------------
void TacEmbeddedFont::Assign(rtl::TPersistent* Source) {
  auto* s = dynamic_cast<TacEmbeddedFont*>(Source);
  if (!s) {
    rtl::TCollectionItem::Assign(Source);
    return;
  }
  FileName = s->FileName, FontName = s->FontName;
  FontData.Clear();
  FontData.LoadFromStream(&s->FontData);
  s->FontData.SetPosition(0);
}

void TacEmbeddedFont::ReadFontData(rtl::TStream* Stream) {
  FontData.Clear();
  FontData.CopyFrom(Stream, 0);
  FontData.SetPosition(0);
}

void TacEmbeddedFont::WriteFontData(rtl::TStream* Stream) { Stream->WriteBuffer(FontData.Memory(), FontData.Size()); }

void TacEmbeddedFont::DefineProperties(rtl::TFiler* Filer) {
  rtl::TCollectionItem::DefineProperties(Filer);
  DefineString(Filer, u"FileName", FileName, !FileName.empty(), [this](const String& v) { FileName = v; });
  DefineString(Filer, u"FontName", FontName, !FontName.empty(), [this](const String& v) { FontName = v; });
  Filer->DefineBinaryProperty(
      u"FontData", [this](rtl::TStream* s) { ReadFontData(s); }, [this](rtl::TStream* s) { WriteFontData(s); }, true);
}

void TacEmbeddedFont::LoadFont() {
  if (FontData.Size() == 0) {
    Handle = nullptr;
    return;
  }
  win::DWORD fonts = 0;
  Handle = win::AddFontMemResourceEx(FontData.Memory(), static_cast<win::DWORD>(FontData.Size()), nullptr, &fonts);
}

void TacEmbeddedFont::UnLoadFont() {
  if (Handle) win::RemoveFontMemResourceEx(Handle);
  Handle = nullptr;
}

TacEmbeddedFonts::TacEmbeddedFonts(rtl::TPersistent* AOwner)
    : rtl::TCollection(rtl::TCollection::ItemClassOf<TacEmbeddedFont>(), AOwner) {}

void TacEmbeddedFonts::Assign(rtl::TPersistent* Source) {
  auto* s = dynamic_cast<TacEmbeddedFonts*>(Source);
  if (!s) {
    rtl::TCollection::Assign(Source);
    return;
  }
  Clear();
  if (s->Count() == 0 || s->Items(0)->FontData.Size() > 0) Add()->FontName = u"FontAwesome";
  for (int i = 0; i < s->Count(); ++i) Add()->Assign(s->Items(i));
}

// ---- TsCharImageList -----------------------------------------------------------------------------------------------
TsCharImageList::TsCharImageList(rtl::TComponent* AOwner) : TacImageList(AOwner), FItems(this), FEmbeddedFonts(this) {
  forms::TImageList::SetSize(26, 24);
  PixelsPerInch = ImageListServices().MainFormPPI();
}

TsCharImageList::~TsCharImageList() {
  AcChanging = true;  // no notifications while the items go
  FItems.Clear();
}

void TsCharImageList::AfterConstruction() {
  TacImageList::AfterConstruction();
  if (!Loading()) FLoaded = true;
}

void TsCharImageList::Loaded() {
  TacImageList::Loaded();
  for (int i = 0; i < FEmbeddedFonts.Count(); ++i) FEmbeddedFonts.Items(i)->LoadFont();
  FLoaded = true;
  if (SavedWidth == 0) SavedWidth = Width();
  if (SavedHeight == 0) SavedHeight = Height();
  AcChanging = true;
  FItems.FixScalingFactors();
  AcChanging = false;
  GenerateStdList();
  StdListIsGenerated = true;
  Change();
}

void TsCharImageList::DefineProperties(rtl::TFiler* Filer) {
  TacImageList::DefineProperties(Filer);
  DefineInt(Filer, u"Height", Height(), 24, 1, kMaxImageSize, [this](int v) { SetDimension(0, v); });
  DefineInt(Filer, u"Width", Width(), 26, 1, kMaxImageSize, [this](int v) { SetDimension(1, v); });
  Filer->DefineProperty(
      u"Items", [this](rtl::TReader* r) { r->ReadCollection(&FItems); },
      [this](rtl::TWriter* w) { w->WriteCollection(&FItems); }, FItems.Count() > 0);
  Filer->DefineProperty(
      u"EmbeddedFonts", [this](rtl::TReader* r) { r->ReadCollection(&FEmbeddedFonts); },
      [this](rtl::TWriter* w) { w->WriteCollection(&FEmbeddedFonts); }, FEmbeddedFonts.Count() > 0);
}

int TsCharImageList::HandlePPI() const {
  if (ComponentState() & rtl::csDesigning) return 96;
  if (AcChanging) return PixelsPerInch;
  const int manager = ImageListServices().ManagerPPI();
  return manager > 0 ? manager : ImageListServices().MainFormPPI();
}

bool TsCharImageList::CreateScaledHandle() {
  if (FLoaded && !Loading()) {
    if (SavedWidth == 0) SavedWidth = Width();
    if (SavedHeight == 0) SavedHeight = Height();
  }
  const int ppi = HandlePPI();
  const int w = SavedWidth * ppi / 96, h = SavedHeight * ppi / 96;
  if (w <= 0 || h <= 0) return false;
  const win::HIMAGELIST handle =
      win::ImageList_Create(w, h, win::ILC_COLOR32 | (Masked() ? win::ILC_MASK : 0), 0, AllocBy());
  if (!handle) return false;
  const bool changing = AcChanging;
  AcChanging = true;
  SetHandle(handle);
  AcChanging = changing;
  return true;
}

void TsCharImageList::SetDimension(int Which, int Value) {
  if (Which == 0) {
    if (FLoaded || (ComponentState() & rtl::csDesigning)) SavedHeight = Value;
    forms::TImageList::SetHeight(Value);
  } else {
    if (FLoaded || (ComponentState() & rtl::csDesigning)) SavedWidth = Value;
    forms::TImageList::SetWidth(Value);
  }
  if (FLoaded && !Loading() && !AcChanging) {
    GenerateStdList();
    Change();
  }
}

void TsCharImageList::KillImgList() {
  const bool changing = AcChanging;
  AcChanging = true;
  SetHandle(nullptr);  // the platform list frees it unless it shares its images
  AcChanging = changing;
  StdListIsGenerated = false;
  Change();
}

void TsCharImageList::GenerateStdList() {
  ForeColor = forms::clNone;
  if (SavedHeight == 0 && Width() == 16 && Height() == 16 && !AcChanging) {
    AcChanging = true;
    KillImgList();
    SetDimension(0, 16), SetDimension(1, 16);
  }
  if (SavedHeight == 0 && !FLoaded) return;  // still loading: Loaded generates the list
  if (!HandleAllocated() && !CreateScaledHandle()) {
    AcChanging = false;
    return;
  }
  AcChanging = true;
  win::ImageList_RemoveAll(Handle());
  const int ppi = HandlePPI();
  for (int i = 0; i < FItems.Count(); ++i) {
    std::unique_ptr<TBitmap> bmp(
        CreateBitmap32(i, GetImageWidth(this, i, ppi), GetImageHeight(this, i, ppi), GetImageHeight(this, -1, ppi)));
    if (bmp) AddBitmap32(bmp.get(), -1);
  }
  if (FItems.Count() > 0) StdListIsGenerated = true;
  AcChanging = false;
}

void TsCharImageList::AcEndUpdate(bool DoChange) {
  AcChanging = false;
  if (DoChange) Change();
}

void TsCharImageList::UpdateStd(int i) {
  if (!HandleAllocated() || i < 0 || i >= FItems.Count()) return;
  TacCharListItem* item = FItems.Items(i);
  if (!item->CacheBmp) return;
  AddBitmap32(item->CacheBmp.get(), i < win::ImageList_GetImageCount(Handle()) ? i : -1);
}

void TsCharImageList::ClearCache() {
  for (int i = 0; i < FItems.Count(); ++i) FItems.Items(i)->CacheBmp.reset();
}

void TsCharImageList::Clear() {
  AcChanging = true;
  FItems.Clear();
  if (HandleAllocated()) win::ImageList_RemoveAll(Handle());
  AcChanging = false;
  Change();
}

void TsCharImageList::CopyImages(TsCharImageList* ImgList) {
  if (!ImgList || ImgList == this) return;
  FEmbeddedFonts.Assign(&ImgList->FEmbeddedFonts);
  const bool changing = AcChanging;
  AcChanging = true;
  FItems.Clear();
  for (int i = 0; i < ImgList->FItems.Count(); ++i) FItems.Add()->Assign(ImgList->FItems.Items(i));
  AcChanging = changing;
}

void TsCharImageList::Assign(rtl::TPersistent* Source) {
  if (!Source) {
    KillImgList();
    return;
  }
  auto* source = dynamic_cast<TsCharImageList*>(Source);
  if (!source) {
    forms::TImageList::Assign(Source);
    return;
  }
  AcBeginUpdate();
  AssignStyle(source);
  SavedWidth = source->DesignWidth(), SavedHeight = source->DesignHeight();
  forms::TImageList::SetSize(SavedWidth, SavedHeight);
  KillImgList();
  CreateScaledHandle();
  AssignColors(source);
  CopyImages(source);
  GenerateStdList();
  AcEndUpdate(false);
}

int TsCharImageList::AddItem(const TacCharItemData& d) {
  const bool changing = AcChanging;
  AcChanging = true;
  TacCharListItem* item = FItems.Add();
  item->SetChar(d.Char), item->SetFontName(d.FontName), item->SetCharset(d.Charset), item->SetColor(d.Color);
  item->SetSecondColor(d.SecondColor), item->SetOrientation(d.Orientation), item->SetPitch(d.Pitch);
  item->SetAngle(d.Angle), item->SetDrawContour(d.DrawContour), item->SetStyle(d.Style);
  item->SetScalingFactor(d.ScalingFactor), item->SetOffsetY(d.OffsetY);
  AcChanging = changing;
  if (!HandleAllocated()) CreateScaledHandle();
  const int index = item->Index();
  if (HandleAllocated()) {
    const int ppi = HandlePPI();
    std::unique_ptr<TBitmap> bmp(CreateBitmap32(index, GetImageWidth(this, index, ppi),
                                                GetImageHeight(this, index, ppi), GetImageHeight(this, -1, ppi)));
    if (bmp) AddBitmap32(bmp.get(), -1);
    StdListIsGenerated = true;
  }
  Change();
  return index;
}

bool TsCharImageList::AddEmbeddedFont(const String& FileName, const String& FontName) {
  if (!rtl::FileExists(FileName)) return false;
  if (FontIndex(FontName) >= 0) return true;
  TacEmbeddedFont* font = FEmbeddedFonts.Add();
  font->FileName = FileName;
  font->FontName = FontName;
  try {
    font->FontData.LoadFromFile(FileName);
  } catch (const rtl::Exception&) {
    delete font;
    return false;
  }
  font->LoadFont();
  return true;
}

int TsCharImageList::FontIndex(const String& aFontName) const {
  const String wanted = rtl::LowerCase(aFontName);
  for (int i = 0; i < FEmbeddedFonts.Count(); ++i)
    if (rtl::LowerCase(FEmbeddedFonts.Items(i)->FontName) == wanted) return i;
  return -1;
}

// The glyph height counts too: a character at another height in a bitmap of the same size is another picture.
bool TsCharImageList::ItemIsCached(TacCharListItem* Item, int RequiredWidth, int RequiredHeight, int CharHeight,
                                   TColor RequiredColor) const {
  return Item->CacheBmp && Item->CacheBmp->Width() == RequiredWidth && Item->CacheBmp->Height() == RequiredHeight &&
         Item->CacheColor == RequiredColor && Item->CacheGlyphHeight == CharHeight;
}

void TsCharImageList::SetCharColor(TColor AColor, int AIndex, bool IgnoreDefault) {
  if (!IgnoreDefault && AIndex >= 0 && AIndex < FItems.Count() && FItems.Items(AIndex)->Color() != forms::clNone)
    ForeColor = FItems.Items(AIndex)->Color();
  else
    ForeColor = AColor;
}

TBitmap* TsCharImageList::CreateBitmap32Color(int Index, int aWidth, int aHeight, TColor CharColor, int GlyphHeight) {
  if (!HandleAllocated() || Index < 0 || Index >= FItems.Count() || aWidth <= 0 || aHeight <= 0) return nullptr;
  ForeColor = CharColor;
  if (GlyphHeight == 0) GlyphHeight = GetImageHeight(this, -1, PixelsPerInch);
  TacCharListItem* item = FItems.Items(Index);
  if (!ItemIsCached(item, aWidth, aHeight, GlyphHeight, CharColor)) {
    item->CacheBmp.reset(NewBitmap32(aWidth, aHeight));
    RenderItem(item->CacheBmp.get(), Index, item->OffsetY(), GlyphHeight, TRect{0, 0, aWidth, aHeight});
    item->CacheColor = CharColor;
    item->CacheGlyphHeight = GlyphHeight;
  }
  auto* copy = new TBitmap;
  copy->Assign(item->CacheBmp.get());
  return copy;
}

TBitmap* TsCharImageList::CreateBitmap32(int Index, int aWidth, int aHeight, int GlyphHeight) {
  return CreateBitmap32Color(Index, aWidth, aHeight, ForeColor, GlyphHeight);
}

// Deliberate: false when nothing was drawn (no handle, no Image, no such item, an Image without pixels), as the
// alpha list answers; a True there would have a caller use an Image that holds no item as if it did.
bool TsCharImageList::GetBitmap32(int Index, TBitmap* Image, int GlyphHeight) {
  if (!HandleAllocated() || !Image || Index < 0 || Index >= FItems.Count()) return false;
  TacCharListItem* item = FItems.Items(Index);
  const int w = GetImageWidth(this, Index, PixelsPerInch), h = GetImageHeight(this, Index, PixelsPerInch);
  if (Image->Width() == w && Image->Height() == h) {
    TBitmap* cached = item->CachedBitmap(GlyphHeight);
    if (cached) Image->Assign(cached);
    return cached != nullptr;
  }
  MakeBitmap32(Image);
  if (Image->Empty()) return false;
  if (GlyphHeight == 0) GlyphHeight = Image->Height();
  const int listHeight = GetImageHeight(this, -1, PixelsPerInch);
  const int offset = listHeight > 0 ? GlyphHeight * item->OffsetY() / listHeight : 0;
  RenderItem(Image, Index, offset, GlyphHeight, TRect{0, 0, Image->Width(), Image->Height()});
  return true;
}

void TsCharImageList::DoDraw(int Index, forms::TCanvas* Canvas, int X, int Y, win::UINT, bool) {
  if (!HandleAllocated() || !Canvas || Index < 0 || Index >= FItems.Count()) return;
  TacCharListItem* item = FItems.Items(Index);
  int w = Width(), h = Height();
  if (item->ScalingFactor() != 1 || item->OffsetY() != 0 || PixelsPerInch != 100) {
    w = GetImageWidth(this, Index, PixelsPerInch);
    h = GetImageHeight(this, Index, PixelsPerInch);
  }
  if (item->Color() == forms::clNone) ForeColor = Canvas->Font()->Color();
  std::unique_ptr<TBitmap> work(NewBitmap32(w, h));
  if (!work->Empty()) {
    win::BitBlt(work->Canvas()->Handle(), 0, 0, w, h, Canvas->Handle(), X, Y, win::SRCCOPY);
    CompositeEqualBitmaps(work.get(), item->CachedBitmap(0));
    win::BitBlt(Canvas->Handle(), X, Y, w, h, work->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  }
  ForeColor = forms::clNone;
}

void TsCharImageList::Change() {
  if (AcChanging || Loading() || !HandleAllocated() || (!StdListIsGenerated && FItems.Count() > 0)) return;
  forms::TImageList::Change();
}

// ---- Rendering -----------------------------------------------------------------------------------------------------
void TsCharImageList::RenderItem(TBitmap* Bmp, int Index, int OffsetY, int GlyphHeight, const TRect& Rect) {
  if (!Bmp || Index < 0 || Index >= FItems.Count()) return;
  TacCharListItem* item = FItems.Items(Index);
  MakeBitmap32(Bmp);
  const int bw = Bmp->Width(), bh = Bmp->Height();
  if (bw <= 0 || bh <= 0) return;
  forms::TCanvas* canvas = Bmp->Canvas();
  forms::TFont* font = canvas->Font();
  font->SetPitch(item->Pitch());
  font->SetStyle(item->Style());
  font->SetCharset(item->Charset());
  font->SetName(item->FontName());
  font->SetColor(forms::clBlack);
  font->SetHeight(RoundEven(GlyphHeight * item->ScalingFactor()));
  font->SetQuality(GlyphHeight <= 24 ? forms::TFontQuality::fqClearType : forms::TFontQuality::fqAntialiased);
  FillColorRect(Bmp, TRect{0, 0, bw, bh}, 0xFFFFFF, 0);

  const win::WCHAR ch = item->Char();
  TRect cell = Rect;
  if (item->DrawContour()) {
    DrawCharContour(canvas, item->Char(), cell, true, 0, 0);
  } else {
    win::RECT r{cell.left, cell.top, cell.right, cell.bottom};
    win::DrawTextW(FontDC(canvas), &ch, 1, &r, win::DT_CALCRECT | kTextFlags);
    cell = TRect{r.left, r.top, r.right, r.bottom};
  }
  const int cw = cell.right - cell.left, chh = cell.bottom - cell.top;
  cell.left = (bw - cw) / 2, cell.top = (bh - chh) / 2;
  cell.right = cell.left + cw, cell.bottom = cell.top + chh;
  if (OffsetY != 0) {
    const int dy = RoundEven(OffsetY * item->ScalingFactor());
    cell.top += dy, cell.bottom += dy;
  }

  const int penWidth = GlyphHeight / 48 + 1;
  if (item->Angle() != 0 && item->DrawContour()) {
    DrawCharContour(canvas, item->Char(), cell, false, item->Angle(), penWidth);
  } else if (item->Angle() != 0) {
    std::unique_ptr<TBitmap> work(NewBitmap32(bw, bh));
    FillColorRect(work.get(), TRect{0, 0, bw, bh}, 0xFFFFFF, 255);
    work->Canvas()->Font()->Assign(font);
    win::RECT r{cell.left, cell.top, cell.right, cell.bottom};
    win::DrawTextW(FontDC(work->Canvas()), &ch, 1, &r, win::DT_VCENTER | kTextFlags);
    FillAlphaRect(work.get(), TRect{0, 0, bw, bh}, 255);
    DrawRotatedBitmap(canvas->Handle(), work.get(), TRect{0, 0, bw, bh}, item->Angle() % 360);
  } else if (item->DrawContour()) {
    DrawCharContour(canvas, item->Char(), cell, false, 0, penWidth);
  } else {
    win::RECT r{cell.left, cell.top, cell.right, cell.bottom};
    win::DrawTextW(FontDC(canvas), &ch, 1, &r, win::DT_VCENTER | kTextFlags);
  }

  // Colour and alpha from the coverage of the black-on-white drawing.
  const TColor own = item->Color();
  const TColor main = ForeColor != forms::clNone ? ForeColor : own != forms::clNone ? own : forms::clBlack;
  const std::uint32_t m = ToPixel(main);
  // Deliberate: ForeColor is compared with the item's colour both resolved, not ForeColor as given: a ForeColor named
  // as a system or palette colour would otherwise never match that same colour in RGB, and the gradient would stay.
  const bool gradient = item->SecondColor() != forms::clNone &&
                        !(ForeColor != forms::clNone && own != forms::clNone &&
                          ImageListServices().ResolveColor(ForeColor) == ImageListServices().ResolveColor(own));
  const std::uint32_t s = gradient ? ToPixel(item->SecondColor()) : 0;
  for (int y = 0; y < bh; ++y) {
    std::uint32_t rowColour = m;
    if (gradient) {
      rowColour = 0;
      for (int c = 0; c < 3; ++c) {
        const int from = m >> (8 * c) & 0xFF, to = s >> (8 * c) & 0xFF;
        const int v = bh > 1 ? from + RoundEven(double(to - from) * y / (bh - 1)) : from;
        rowColour |= static_cast<std::uint32_t>(std::clamp(v, 0, 255)) << (8 * c);
      }
    }
    auto* row = static_cast<std::uint32_t*>(Bmp->ScanLine(y));
    for (int x = 0; x < bw; ++x) {
      const int a = Coverage(row[x]);
      row[x] = gradient && a <= 0 ? 0u : rowColour | static_cast<std::uint32_t>(std::max(a, 0)) << 24;
    }
  }
  DrawAddedChar(Bmp, item, Rect, m);
}

void TsCharImageList::DrawAddedChar(TBitmap* Bmp, TacCharListItem* Item, const TRect& Rect, std::uint32_t MainPixel) {
  if (Item->AddedChar() == 0) return;
  forms::TFont font;
  font.SetCharset(Item->AddedCharset());
  font.SetName(Item->AddedFontName());  // none: the platform's default face
  font.SetHeight(-((Rect.bottom - Rect.top) * Item->AddedSize() / 100));
  font.SetColor(forms::clBlack);
  const win::WCHAR ch = Item->AddedChar();
  std::unique_ptr<TBitmap> mask(NewBitmap32(1, 1));
  mask->Canvas()->Font()->Assign(&font);
  win::SIZE extent{};
  win::GetTextExtentPoint32W(FontDC(mask->Canvas()), &ch, 1, &extent);
  const TRect a{Rect.right - extent.cx, Rect.bottom - extent.cy, Rect.right, Rect.bottom};
  if (a.left < 0 || a.top < 0 || extent.cx <= 0 || extent.cy <= 0) return;
  const std::uint32_t k = Item->AddedColor() == forms::clNone ? MainPixel : ToPixel(Item->AddedColor());

  const int aw = a.right - a.left, ah = a.bottom - a.top, d = (Rect.right - Rect.left) / 8;
  mask->SetSize(aw, ah);
  FillColorRect(mask.get(), TRect{0, 0, aw, ah}, 0xFFFFFF, 0);
  win::RECT r{0, 0, aw, ah};
  win::DrawTextW(FontDC(mask->Canvas()), &ch, 1, &r,
                 win::DT_NOPREFIX | win::DT_NOCLIP | win::DT_SINGLELINE | win::DT_BOTTOM);
  std::unique_ptr<TBitmap> halo(NewBitmap32(aw + 2 * d, ah + 2 * d));
  FillColorRect(halo.get(), TRect{0, 0, halo->Width(), halo->Height()}, 0xFFFFFF, 0);
  win::BitBlt(halo->Canvas()->Handle(), d, d, aw, ah, mask->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  if (d > 0) BlurBitmap(halo.get(), static_cast<float>(d));

  const int hw = halo->Width(), hh = halo->Height();
  for (int j = 0; j < hh; ++j) {
    const int ty = a.top + j - d;
    if (ty < 0 || ty >= Bmp->Height()) continue;
    auto* target = static_cast<std::uint32_t*>(Bmp->ScanLine(ty));
    const auto* haloRow = static_cast<const std::uint32_t*>(halo->ScanLine(j));
    const bool maskRow = j >= d && j < hh - d - 1;
    const auto* maskLine = maskRow ? static_cast<const std::uint32_t*>(mask->ScanLine(j - d)) : nullptr;
    for (int i = 0; i < hw; ++i) {
      const int tx = a.left + i - d;
      if (tx < 0 || tx >= Bmp->Width()) continue;
      const int m = maskRow && i >= d && i < hw - d - 1 ? std::max(0, Coverage(maskLine[i - d])) : 0;
      std::uint32_t& t = target[tx];
      if (m > 0) {
        std::uint32_t out = static_cast<std::uint32_t>(m) << 24;
        for (int c = 0; c < 3; ++c) {
          const int channel = t >> (8 * c) & 0xFF, goal = k >> (8 * c) & 0xFF;
          out |= static_cast<std::uint32_t>(std::clamp(channel + ((m * (goal - channel)) >> 8), 0, 255)) << (8 * c);
        }
        t = out;
      } else {
        // A soft gap around the added character is cut out of the main one.
        const int cut = std::max(0, 6 * static_cast<int>(haloRow[i] & 0xFF) - 1275);
        const int alpha = std::min(static_cast<int>(t >> 24), cut);
        t = (t & 0xFFFFFF) | static_cast<std::uint32_t>(alpha) << 24;
      }
    }
  }
}

}  // namespace skin
