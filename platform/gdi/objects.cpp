// The GDI object handle table, stock objects, brushes, pens, palettes and the system colours.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/handle_table.h"

namespace win::gdi {
namespace {

HandleTable<GdiObject>& Table() {
  // Never destroyed: objects may be released from static destructors. Small values are the
  // "system colour + 1" brushes of FillRect.
  static auto* table = new HandleTable<GdiObject>(0x10000);
  return *table;
}

void Destroy(HGDIOBJ h) { Table().Take(h); }

// The classic ("Windows Standard") colour scheme.
std::array<COLORREF, 31> g_sysColors = {RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
                                        RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
                                        RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
                                        RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
                                        RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
                                        RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
                                        RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
                                        RGB(192, 192, 192), RGB(10, 36, 106),   RGB(212, 208, 200)};

template <class T>
HGDIOBJ AddStock(std::unique_ptr<T> o) {
  o->stock = true;
  return AddObject(std::move(o));
}

HGDIOBJ StockBrush(UINT style, COLORREF c, int sysColor = -1) {
  auto b = std::make_unique<BrushObject>();
  b->style = style, b->color = c, b->sysColor = sysColor;
  return AddStock(std::move(b));
}

HGDIOBJ StockPen(UINT style, COLORREF c) {
  auto p = std::make_unique<PenObject>();
  p->style = style, p->color = c;
  return AddStock(std::move(p));
}

HGDIOBJ StockFont(const char16_t* face, LONG height, LONG weight, BYTE pitch) {
  auto f = std::make_unique<FontObject>();
  f->logfont.lfHeight = height;
  f->logfont.lfWeight = weight;
  f->logfont.lfCharSet = DEFAULT_CHARSET;
  f->logfont.lfPitchAndFamily = pitch;
  std::char_traits<char16_t>::copy(f->logfont.lfFaceName, face, std::char_traits<char16_t>::length(face));
  return AddStock(std::move(f));
}

struct Stock {
  std::array<HGDIOBJ, 20> objects{};
  std::array<HGDIOBJ, 31> sysBrushes{};
  HGDIOBJ defaultBitmap = nullptr;
  Stock() {
    objects[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
    objects[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
    objects[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
    objects[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
    objects[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
    objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
    objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
    objects[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
    objects[NULL_PEN] = StockPen(PS_NULL, 0);
    objects[OEM_FIXED_FONT] = StockFont(u"Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    objects[ANSI_FIXED_FONT] = StockFont(u"Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    objects[ANSI_VAR_FONT] = StockFont(u"MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    objects[SYSTEM_FONT] = StockFont(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    objects[DEVICE_DEFAULT_FONT] = StockFont(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    objects[SYSTEM_FIXED_FONT] = StockFont(u"Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    objects[DEFAULT_GUI_FONT] = StockFont(u"MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    auto pal = std::make_unique<PaletteObject>();
    static constexpr COLORREF kStatic[20] = {
        RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
        RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
        RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
        RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
    for (COLORREF c : kStatic) pal->entries.push_back(PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0});
    objects[DEFAULT_PALETTE] = AddStock(std::move(pal));
    objects[DC_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
    objects[DC_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
    for (int i = 0; i < 31; ++i) sysBrushes[i] = StockBrush(BS_SOLID, g_sysColors[i], i);
    HBITMAP bmp = nullptr;
    NewBitmap(1, 1, 1, false, true, &bmp)->stock = true;
    defaultBitmap = bmp;
  }
};

Stock& Stocks() {
  static Stock* stock = new Stock;
  return *stock;
}

}  // namespace

HGDIOBJ AddObject(std::unique_ptr<GdiObject> obj) { return reinterpret_cast<HGDIOBJ>(Table().Add(std::move(obj))); }

GdiObject* FindObject(HGDIOBJ h) { return Table().Find(h); }

void HoldObject(HGDIOBJ h) {
  if (GdiObject* o = FindObject(h)) ++o->selections;
}

void ReleaseObject(HGDIOBJ h) {
  GdiObject* o = FindObject(h);
  if (!o) return;
  if (--o->selections <= 0 && o->deletePending) Destroy(h);
}

HRGN NewRegion(Region r) {
  auto o = std::make_unique<RegionObject>();
  o->region = std::move(r);
  return AddObject(std::move(o));
}

HGDIOBJ DefaultBitmap() { return Stocks().defaultBitmap; }

COLORREF SysColor(int index) {
  return index >= 0 && index < static_cast<int>(g_sysColors.size()) ? g_sysColors[index] : 0;
}

bool SolidBrushColor(const DC& dc, HBRUSH brush, COLORREF* color) {
  const auto value = reinterpret_cast<std::uintptr_t>(brush);
  if (value >= 1 && value <= g_sysColors.size()) {  // (HBRUSH)(COLOR_xxx + 1)
    *color = g_sysColors[value - 1];
    return true;
  }
  auto* b = Find<BrushObject>(brush);
  if (!b || b->style != BS_SOLID) return false;
  if (brush == Stocks().objects[DC_BRUSH])
    *color = dc.state.dcBrushColor;
  else if (b->sysColor >= 0)
    *color = g_sysColors[b->sysColor];
  else
    *color = b->color;
  return true;
}

bool PenColor(const DC& dc, HPEN pen, COLORREF* color) {
  auto* p = Find<PenObject>(pen);
  if (!p || (p->style & PS_STYLE_MASK) == PS_NULL) return false;
  *color = pen == Stocks().objects[DC_PEN] ? dc.state.dcPenColor : p->color;
  return true;
}

}  // namespace win::gdi

namespace win {
using namespace gdi;

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= static_cast<int>(Stocks().objects.size())) return nullptr;
  return Stocks().objects[index];
}

namespace {
// Replacements set by SetGetSysColorRedirect and its two siblings (main thread only, as the callers are).
GetSysColorProc sysColorRedirect = nullptr;
GetSysColorBrushProc sysColorBrushRedirect = nullptr;
CreatePenProc createPenRedirect = nullptr;
}  // namespace

GetSysColorProc SetGetSysColorRedirect(GetSysColorProc proc) { return std::exchange(sysColorRedirect, proc); }
GetSysColorBrushProc SetGetSysColorBrushRedirect(GetSysColorBrushProc proc) {
  return std::exchange(sysColorBrushRedirect, proc);
}
CreatePenProc SetCreatePenRedirect(CreatePenProc proc) { return std::exchange(createPenRedirect, proc); }

DWORD RealGetSysColor(int index) { return SysColor(index); }
DWORD GetSysColor(int index) { return sysColorRedirect ? sysColorRedirect(index) : RealGetSysColor(index); }

HBRUSH RealGetSysColorBrush(int index) { return index >= 0 && index < 31 ? Stocks().sysBrushes[index] : nullptr; }
HBRUSH GetSysColorBrush(int index) {
  return sysColorBrushRedirect ? sysColorBrushRedirect(index) : RealGetSysColorBrush(index);
}

BOOL SetSysColors(int count, const int* indices, const COLORREF* colors) {
  if (count < 0 || (count > 0 && (!indices || !colors))) return FALSE;
  for (int i = 0; i < count; ++i)
    if (indices[i] >= 0 && indices[i] < 31) g_sysColors[indices[i]] = colors[i] & 0xFFFFFF;
  return TRUE;
}

BOOL DeleteObject(HGDIOBJ h) {
  GdiObject* o = FindObject(h);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  if (o->selections > 0) {
    o->deletePending = true;
    return TRUE;
  }
  gdi::Destroy(h);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ h) {
  GdiObject* o = FindObject(h);
  return o ? static_cast<DWORD>(o->kind) : 0;
}

namespace {
template <class T>
int CopyOut(const T& value, int size, void* out) {
  if (!out) return sizeof(T);
  const int n = std::min<int>(size, sizeof(T));
  if (n <= 0) return 0;
  std::memcpy(out, &value, n);
  return n;
}
}  // namespace

int GetObjectW(HGDIOBJ h, int size, void* out) {
  GdiObject* o = FindObject(h);
  if (!o) return 0;
  switch (o->kind) {
    case ObjectKind::Bitmap: {
      auto* b = static_cast<BitmapObject*>(o);
      DIBSECTION ds;
      ds.dsBm.bmWidth = b->width;
      ds.dsBm.bmHeight = b->height;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bitCount);
      ds.dsBm.bmWidthBytes = b->dib ? static_cast<LONG>(b->stride) : ((b->width * b->bitCount + 15) / 16) * 2;
      ds.dsBm.bmBits = b->dib ? b->Bits() : nullptr;
      if (!b->dib || (out && size < static_cast<int>(sizeof(DIBSECTION)))) return CopyOut(ds.dsBm, size, out);
      ds.dsBmih.biWidth = b->width;
      ds.dsBmih.biHeight = b->topDown ? -b->height : b->height;
      ds.dsBmih.biBitCount = static_cast<WORD>(b->bitCount);
      ds.dsBmih.biCompression = b->bitCount == 16 ? BI_BITFIELDS : BI_RGB;
      ds.dsBmih.biSizeImage = static_cast<DWORD>(b->storage.size());
      ds.dsBmih.biClrUsed = static_cast<DWORD>(b->colors.size());
      if (b->bitCount == 16) std::copy(b->masks, b->masks + 3, ds.dsBitfields);
      return CopyOut(ds, size, out);
    }
    case ObjectKind::Brush: {
      auto* b = static_cast<BrushObject*>(o);
      LOGBRUSH lb{b->style, b->sysColor >= 0 ? g_sysColors[b->sysColor] : b->color, ULONG_PTR(b->hatch)};
      return CopyOut(lb, size, out);
    }
    case ObjectKind::Pen: {
      auto* p = static_cast<PenObject*>(o);
      LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
      return CopyOut(lp, size, out);
    }
    case ObjectKind::Font: return CopyOut(static_cast<FontObject*>(o)->logfont, size, out);
    case ObjectKind::Palette:
      return CopyOut(static_cast<WORD>(static_cast<PaletteObject*>(o)->entries.size()), size, out);
    case ObjectKind::Region: return 0;
  }
  return 0;
}

COLORREF GetNearestColor(HDC hdc, COLORREF c) {
  DC* dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  const auto* b = dc->kind == DcKind::Memory ? Find<BitmapObject>(dc->state.bitmap) : nullptr;
  if (!b || b->bitCount > 8 || b->colors.empty()) return c & 0xFFFFFF;
  // The colour an indexed or monochrome bitmap would store for c.
  BitmapObject probe;
  probe.width = probe.height = 1, probe.bitCount = b->bitCount, probe.colors = b->colors, probe.stride = 4;
  probe.storage.assign(4, 0);
  std::uint32_t px = PixelFromColor(c);
  WriteBitmapPixels(probe, &px);
  ReadBitmapPixels(probe, &px);
  return ColorFromPixel(px);
}

HBRUSH CreateSolidBrush(COLORREF c) {
  auto b = std::make_unique<BrushObject>();
  b->color = c & 0xFFFFFF;
  return AddObject(std::move(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF c) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_unique<BrushObject>();
  b->style = BS_HATCHED, b->hatch = hatch, b->color = c & 0xFFFFFF;
  return AddObject(std::move(b));
}

HBRUSH CreatePatternBrush(HBITMAP bmp) {
  auto* src = Find<BitmapObject>(bmp);
  if (!src || src->width <= 0 || src->height <= 0) return nullptr;
  auto pattern = std::make_shared<BrushPattern>();
  pattern->width = src->width, pattern->height = src->height, pattern->mono = src->Monochrome();
  pattern->pixels.resize(std::size_t(src->width) * src->height);
  ReadBitmapPixels(*src, pattern->pixels.data());
  if (pattern->mono)
    for (auto& p : pattern->pixels) p = (p & 0xFFFFFF) ? 1 : 0;
  auto b = std::make_unique<BrushObject>();
  b->style = BS_PATTERN, b->pattern = std::move(pattern);
  return AddObject(std::move(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return GetStockObject(NULL_BRUSH);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: return nullptr;
  }
}

HPEN RealCreatePen(int style, int width, COLORREF c) {
  if ((style & PS_STYLE_MASK) > PS_ALTERNATE) return nullptr;
  auto p = std::make_unique<PenObject>();
  p->style = static_cast<UINT>(style), p->width = std::max(1, width), p->color = c & 0xFFFFFF;
  return AddObject(std::move(p));
}

HPEN CreatePen(int style, int width, COLORREF c) {
  return createPenRedirect ? createPenRedirect(style, width, c) : RealCreatePen(style, width, c);
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  return lp ? RealCreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor) : nullptr;
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
  if (!brush) return nullptr;
  return CreatePen(static_cast<int>(style), static_cast<int>(width), brush->lbStyle == BS_NULL ? 0 : brush->lbColor);
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palNumEntries == 0) return nullptr;
  auto p = std::make_unique<PaletteObject>();
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return AddObject(std::move(p));
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out) {
  auto* p = Find<PaletteObject>(pal);
  if (!p) return 0;
  if (!out) return static_cast<UINT>(p->entries.size());
  UINT n = 0;
  for (; n < count && start + n < p->entries.size(); ++n) out[n] = p->entries[start + n];
  return n;
}

}  // namespace win
