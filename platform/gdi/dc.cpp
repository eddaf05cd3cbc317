// Device contexts: the handle table, state and its saved stack, origins, layout, clipping, surface DCs and the
// pixel access every drawing call goes through.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/handle_table.h"

namespace win::gdi {
namespace {

HandleTable<DC>& Table() {
  static auto* table = new HandleTable<DC>(0x40000000);
  return *table;
}

template <class F>
void ForEachHeld(const DcState& s, F&& f) {
  for (HGDIOBJ h : {s.bitmap, s.brush, s.pen, s.font, s.palette})
    if (h) f(h);
}

void Hold(const DcState& s) { ForEachHeld(s, HoldObject); }
void Release(const DcState& s) { ForEachHeld(s, ReleaseObject); }

DcState DefaultState(DcKind kind) {
  DcState s;
  s.brush = GetStockObject(WHITE_BRUSH);
  s.pen = GetStockObject(BLACK_PEN);
  s.font = GetStockObject(SYSTEM_FONT);
  s.palette = GetStockObject(DEFAULT_PALETTE);
  if (kind == DcKind::Memory) s.bitmap = DefaultBitmap();
  return s;
}

HDC AddDC(std::unique_ptr<DC> dc) {
  Hold(dc->state);
  return reinterpret_cast<HDC>(Table().Add(std::move(dc)));
}

// Makes `s` the DC's state, keeping the bitmap's owner mark right.
void ReplaceState(HDC hdc, DC& dc, DcState s) {
  if (dc.state.bitmap != s.bitmap) {
    if (auto* b = Find<BitmapObject>(dc.state.bitmap)) b->selectedInto = nullptr;
    if (auto* b = Find<BitmapObject>(s.bitmap); b && !b->stock) b->selectedInto = hdc;
  }
  Hold(s);
  Release(dc.state);
  dc.state = std::move(s);
}

SIZE g_screen{1920, 1080};

}  // namespace

POINT DC::ToDevice(POINT p) const {
  return POINT{p.x - state.windowOrg.x + state.viewportOrg.x, p.y - state.windowOrg.y + state.viewportOrg.y};
}

RECT DC::ToDevice(const RECT& r) const {
  const POINT a = ToDevice(POINT{r.left, r.top}), b = ToDevice(POINT{r.right, r.bottom});
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

POINT DC::ToLogical(POINT p) const {
  return POINT{p.x + state.windowOrg.x - state.viewportOrg.x, p.y + state.windowOrg.y - state.viewportOrg.y};
}

SIZE DC::Extent() const {
  if (kind == DcKind::Surface) return size;
  const auto* b = Find<BitmapObject>(state.bitmap);
  return b ? SIZE{b->width, b->height} : SIZE{};
}

DC* FindDC(HDC h) { return Table().Find(h); }

const Region& DeviceClip(const DC& dc) {
  const SIZE e = dc.Extent();
  DC::ClipMemo& m = dc.clipMemo;
  if (m.valid && m.clip == dc.state.clip && m.extent.cx == e.cx && m.extent.cy == e.cy && m.mirrored == dc.Mirrored())
    return m.device;
  Region base = dc.kind == DcKind::Surface ? (dc.Mirrored() ? dc.visible.Mirrored(e.cx) : dc.visible)
                                           : Region(RECT{0, 0, e.cx, e.cy});
  m.device = dc.state.clip ? Region::Combine(base, *dc.state.clip, Region::Op::And) : std::move(base);
  m.clip = dc.state.clip, m.extent = e, m.mirrored = dc.Mirrored(), m.valid = true;
  return m.device;
}

HDC CreateSurfaceDC(Surface* surface, POINT origin, const Region& visible, SIZE size) {
  auto dc = std::make_unique<DC>();
  dc->kind = DcKind::Surface;
  dc->state = DefaultState(DcKind::Surface);
  dc->surface = surface, dc->origin = origin, dc->visible = visible, dc->size = size;
  return AddDC(std::move(dc));
}

void SetSurfaceDC(HDC hdc, Surface* surface, POINT origin, const Region& visible, SIZE size) {
  DC* dc = FindDC(hdc);
  if (!dc || dc->kind != DcKind::Surface) return;
  dc->surface = surface, dc->origin = origin, dc->visible = visible, dc->size = size;
  dc->clipMemo.valid = false;
}

void ResetDC(HDC hdc) {
  DC* dc = FindDC(hdc);
  if (!dc) return;
  for (const DcState& s : dc->saved) Release(s);
  dc->saved.clear();
  ReplaceState(hdc, *dc, DefaultState(dc->kind));
}

namespace {
// A resolution outside these is a mistaken setting, not a screen: it is passed over.
int Plausible(int ppi) { return ppi >= 48 && ppi <= 480 ? ppi : 0; }
std::atomic<int> g_desktopPpi{0};
}  // namespace

int Ppi() {
  static const int given = [] {
    const char* v = std::getenv("LTR_PPI");
    return Plausible(v ? std::atoi(v) : 0);
  }();
  if (given) return given;
  const int desktop = g_desktopPpi.load(std::memory_order_relaxed);
  return desktop ? desktop : 96;
}

int AtPpi(int px, int ppi) { return static_cast<int>((static_cast<long long>(px) * ppi + 48) / 96); }

void SetDesktopPpi(int ppi) { g_desktopPpi.store(Plausible(ppi), std::memory_order_relaxed); }

SIZE ScreenSize() { return g_screen; }
void SetScreenSize(SIZE s) { g_screen = s; }

// ---- Surfaces ------------------------------------------------------------------------------------------------------

void OwnedSurface::Bind(int width, int height) {
  surface_.width = width, surface_.height = height;
  surface_.data = reinterpret_cast<std::uint8_t*>(memory_ ? memory_->Pixels() : pixels_.data());
  surface_.stride = static_cast<std::ptrdiff_t>(width) * 4;
}

OwnedSurface& OwnedSurface::operator=(const OwnedSurface& o) {
  if (this == &o) return *this;
  const Surface& from = o.surface_;
  const std::size_t n = std::size_t(std::max(from.width, 0)) * std::max(from.height, 0);
  const auto* first = reinterpret_cast<const std::uint32_t*>(from.data);
  source_ = {};
  memory_.reset();
  pixels_.assign(first, first + (first ? n : 0));
  Bind(from.width, from.height);
  return *this;
}

void OwnedSurface::Resize(int width, int height, std::uint32_t fill) {
  width = std::max(0, width), height = std::max(0, height);
  const std::size_t n = std::size_t(width) * height;
  std::unique_ptr<PixelMemory> memory = source_ && n ? source_(width, height) : nullptr;
  std::vector<std::uint32_t> pixels;
  if (!memory) pixels.assign(n, fill);
  std::uint32_t* next = memory ? memory->Pixels() : pixels.data();
  // Given memory gets each pixel written once: the old content where it reaches, the fill beside and below it
  // (unless it holds the fill already).
  const bool fillGiven = memory && !memory->Holds(fill);
  const int w = std::min(width, surface_.width), h = std::min(height, surface_.height);
  for (int y = 0; y < (fillGiven ? height : h); ++y) {
    std::uint32_t* row = next + std::size_t(y) * width;
    const int kept = y < h ? w : 0;
    if (kept) std::copy_n(surface_.Row(y), kept, row);
    if (fillGiven) std::fill(row + kept, row + width, fill);
  }
  memory_ = std::move(memory);
  pixels_ = std::move(pixels);
  Bind(width, height);
}

// ---- Pixel access --------------------------------------------------------------------------------------------------

PaintAccess::PaintAccess(DC& dc, bool write, std::optional<Rows> rows) : dc_(dc), write_(write) {
  RECT& bounds = bounds_;
  if (dc.kind == DcKind::Memory) {
    bitmap_ = Find<BitmapObject>(dc.state.bitmap);
    if (!bitmap_ || bitmap_->width <= 0 || bitmap_->height <= 0) return;
    extent_ = SIZE{bitmap_->width, bitmap_->height};
    bounds = RECT{0, 0, extent_.cx, extent_.cy};
    if (bitmap_->bitCount == 32) {
      if (write && bitmap_->Compact() && !(rows && bitmap_->OwnsRows(rows->first, rows->last))) bitmap_->StoreWhole();
      surface_ = bitmap_->View();
    } else {
      // Convert the rows in use to the working format; the view starts at the first of them.
      const int top = rows ? std::clamp(rows->first, 0, extent_.cy) : 0;
      const int bottom = rows ? std::clamp(rows->last, top, extent_.cy) : extent_.cy;
      scratch_.resize(std::size_t(extent_.cx) * (bottom - top));
      scratchTop_ = top;
      ReadBitmapPixels(*bitmap_, scratch_.data(), top, bottom - top);
      surface_ = Surface{extent_.cx, bottom - top, reinterpret_cast<std::uint8_t*>(scratch_.data()),
                         std::ptrdiff_t(extent_.cx) * 4};
      offset_.y = -top;
      bounds.top = top, bounds.bottom = bottom;
    }
  } else {
    if (!dc.surface || dc.surface->Empty()) return;
    dc.painted = dc.painted || write;
    surface_ = *dc.surface;
    offset_ = dc.origin;
    extent_ = dc.size;
    bounds = RECT{-offset_.x, -offset_.y, surface_.width - offset_.x, surface_.height - offset_.y};
  }
  mirrored_ = dc.Mirrored();
  Region device = DeviceClip(dc);
  if (mirrored_) device = device.Mirrored(extent_.cx);
  // Every drawing call comes here: pixels that lie within the image already, as they nearly always do, are taken
  // as they are instead of being combined with it.
  const RECT box = device.Box();
  const bool within =
      box.left >= bounds.left && box.top >= bounds.top && box.right <= bounds.right && box.bottom <= bounds.bottom;
  clip_ = within ? std::move(device) : Region::Combine(device, Region(bounds), Region::Op::And);
}

PaintAccess::~PaintAccess() {
  if (write_ && bitmap_ && !scratch_.empty())
    WriteBitmapPixels(*bitmap_, scratch_.data(), scratchTop_, static_cast<int>(scratch_.size() / extent_.cx));
}

POINT PaintAccess::Physical(POINT p) const { return mirrored_ ? POINT{extent_.cx - 1 - p.x, p.y} : p; }

RECT PaintAccess::Physical(const RECT& r) const {
  return mirrored_ ? RECT{extent_.cx - r.right, r.top, extent_.cx - r.left, r.bottom} : r;
}

void FillSolid(DC& dc, const RECT& logical, COLORREF color) {
  const RECT d = dc.ToDevice(logical);
  PaintAccess pa(dc, true, PaintAccess::Rows{d.top, d.bottom});
  const std::uint32_t px = PixelFromColor(color);
  pa.clip().ForEachRect(pa.Physical(d), [&](const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y) std::fill(pa.At(r.left, y), pa.At(r.right, y), px);
  });
}

void BlendCoverage(DC& dc, int x, int y, const std::uint8_t* coverage, int w, int h, int stride, int channels,
                   COLORREF color) {
  if (!coverage || w <= 0 || h <= 0 || (channels != 1 && channels != 3)) return;
  const POINT d = dc.ToDevice(POINT{x, y});
  PaintAccess pa(dc, true, PaintAccess::Rows{d.y, d.y + h});
  const RECT box = pa.Physical(RECT{d.x, d.y, d.x + w, d.y + h});
  const int src[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
  pa.clip().ForEachRect(box, [&](const RECT& r) {
    for (int py = r.top; py < r.bottom; ++py) {
      const std::uint8_t* row = coverage + std::ptrdiff_t(py - box.top) * stride;
      auto* out = reinterpret_cast<std::uint8_t*>(pa.At(r.left, py));
      for (int px = r.left; px < r.right; ++px, out += 4) {
        const std::uint8_t* c = row + std::ptrdiff_t(px - box.left) * channels;
        // Coverage comes as R, G, B for per-channel masks; pixels store B, G, R.
        const int cov[3] = {channels == 3 ? c[2] : c[0], channels == 3 ? c[1] : c[0], c[0]};
        if (!cov[0] && !cov[1] && !cov[2]) continue;
        for (int k = 0; k < 3; ++k)
          out[k] = static_cast<std::uint8_t>((out[k] * (255 - cov[k]) + src[k] * cov[k] + 127) / 255);
        out[3] = 0;
      }
    }
  });
}

}  // namespace win::gdi

// ---- The platform's DC calls ---------------------------------------------------------------------------------------
namespace win {
using namespace gdi;

HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<DC>();
  dc->state = DefaultState(DcKind::Memory);
  return AddDC(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
  std::unique_ptr<DC> dc = Table().Take(hdc);
  if (!dc) return FALSE;
  if (auto* b = Find<BitmapObject>(dc->state.bitmap)) b->selectedInto = nullptr;
  for (const DcState& s : dc->saved) Release(s);
  Release(dc->state);
  return TRUE;
}

int SaveDC(HDC hdc) {
  DC* dc = FindDC(hdc);
  if (!dc) return 0;
  Hold(dc->state);
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  const int depth = static_cast<int>(dc->saved.size());
  const int target = level < 0 ? depth + level + 1 : level;  // the saved state to return to, 1-based
  if (target < 1 || target > depth) return FALSE;
  DcState s = dc->saved[target - 1];
  for (int i = depth - 1; i >= target - 1; --i) Release(dc->saved[i]);
  dc->saved.resize(target - 1);
  ReplaceState(hdc, *dc, std::move(s));
  return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  DC* dc = FindDC(hdc);
  GdiObject* o = FindObject(h);
  if (!dc || !o) return nullptr;
  HGDIOBJ* slot = nullptr;
  switch (o->kind) {
    case ObjectKind::Region: {
      const int kind = SelectClipRgn(hdc, h);
      return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(kind));
    }
    case ObjectKind::Bitmap: {
      auto* b = static_cast<BitmapObject*>(o);
      if (dc->kind != DcKind::Memory || (b->selectedInto && b->selectedInto != hdc)) return nullptr;
      DcState s = dc->state;
      s.bitmap = h;
      const HGDIOBJ old = dc->state.bitmap;
      HoldObject(old);  // returned handle stays valid through the swap
      ReplaceState(hdc, *dc, std::move(s));
      ReleaseObject(old);
      return old;
    }
    case ObjectKind::Brush: slot = &dc->state.brush; break;
    case ObjectKind::Pen: slot = &dc->state.pen; break;
    case ObjectKind::Font: slot = &dc->state.font; break;
    case ObjectKind::Palette: slot = &dc->state.palette; break;
  }
  const HGDIOBJ old = *slot;
  HoldObject(h);
  *slot = h;
  ReleaseObject(old);
  return old;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
  return Find<PaletteObject>(pal) ? SelectObject(hdc, pal) : nullptr;
}
UINT RealizePalette(HDC hdc) { return FindDC(hdc) ? 0 : GDI_ERROR; }

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  DC* dc = FindDC(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_BITMAP: return dc->state.bitmap;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_PEN: return dc->state.pen;
    case OBJ_FONT: return dc->state.font;
    case OBJ_PAL: return dc->state.palette;
  }
  return nullptr;
}

int GetDeviceCaps(HDC hdc, int index) {
  if (!FindDC(hdc)) return 0;
  const SIZE screen = ScreenSize();
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return screen.cx;
    case VERTRES: return screen.cy;
    case HORZSIZE: return screen.cx * 254 / (Ppi() * 10);
    case VERTSIZE: return screen.cy * 254 / (Ppi() * 10);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return Ppi();
    case COLORRES: return 24;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_PREMULT_ALPHA;
  }
  return 0;
}

// Setters of plain DC state: each returns the previous value, or `fail` for a bad DC.
namespace {
template <class T, class V>
T Swap(HDC hdc, T DcState::*field, V value, T fail) {
  DC* dc = FindDC(hdc);
  if (!dc) return fail;
  T old = dc->state.*field;
  dc->state.*field = static_cast<T>(value);
  return old;
}
template <class T>
T Get(HDC hdc, T DcState::*field, T fail) {
  DC* dc = FindDC(hdc);
  return dc ? dc->state.*field : fail;
}
}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF c) { return Swap(hdc, &DcState::textColor, c & 0xFFFFFF, CLR_INVALID); }
COLORREF GetTextColor(HDC hdc) { return Get(hdc, &DcState::textColor, CLR_INVALID); }
COLORREF SetBkColor(HDC hdc, COLORREF c) { return Swap(hdc, &DcState::bkColor, c & 0xFFFFFF, CLR_INVALID); }
COLORREF GetBkColor(HDC hdc) { return Get(hdc, &DcState::bkColor, CLR_INVALID); }
COLORREF SetDCBrushColor(HDC hdc, COLORREF c) { return Swap(hdc, &DcState::dcBrushColor, c & 0xFFFFFF, CLR_INVALID); }
COLORREF GetDCBrushColor(HDC hdc) { return Get(hdc, &DcState::dcBrushColor, CLR_INVALID); }
COLORREF SetDCPenColor(HDC hdc, COLORREF c) { return Swap(hdc, &DcState::dcPenColor, c & 0xFFFFFF, CLR_INVALID); }
COLORREF GetDCPenColor(HDC hdc) { return Get(hdc, &DcState::dcPenColor, CLR_INVALID); }

int SetBkMode(HDC hdc, int mode) {
  return mode == TRANSPARENT || mode == OPAQUE ? Swap(hdc, &DcState::bkMode, mode, 0) : 0;
}
int GetBkMode(HDC hdc) { return Get(hdc, &DcState::bkMode, 0); }
int SetStretchBltMode(HDC hdc, int mode) {
  return mode >= BLACKONWHITE && mode <= HALFTONE ? Swap(hdc, &DcState::stretchMode, mode, 0) : 0;
}
int GetStretchBltMode(HDC hdc) { return Get(hdc, &DcState::stretchMode, 0); }
int SetROP2(HDC hdc, int rop2) { return rop2 >= R2_BLACK && rop2 <= R2_WHITE ? Swap(hdc, &DcState::rop2, rop2, 0) : 0; }
int GetROP2(HDC hdc) { return Get(hdc, &DcState::rop2, 0); }
int SetPolyFillMode(HDC hdc, int mode) {
  return mode == ALTERNATE || mode == WINDING ? Swap(hdc, &DcState::polyFillMode, mode, 0) : 0;
}
int GetPolyFillMode(HDC hdc) { return Get(hdc, &DcState::polyFillMode, 0); }
int SetMapMode(HDC hdc, int mode) { return mode == MM_TEXT && FindDC(hdc) ? MM_TEXT : 0; }
int GetMapMode(HDC hdc) { return FindDC(hdc) ? MM_TEXT : 0; }
int SetGraphicsMode(HDC hdc, int mode) {
  return mode == GM_COMPATIBLE || mode == GM_ADVANCED ? Swap(hdc, &DcState::graphicsMode, mode, 0) : 0;
}
int GetGraphicsMode(HDC hdc) { return Get(hdc, &DcState::graphicsMode, 0); }
UINT SetTextAlign(HDC hdc, UINT align) { return Swap(hdc, &DcState::textAlign, align, GDI_ERROR); }
UINT GetTextAlign(HDC hdc) { return Get(hdc, &DcState::textAlign, GDI_ERROR); }
int SetTextCharacterExtra(HDC hdc, int extra) { return Swap(hdc, &DcState::charExtra, extra, int(0x80000000)); }
int GetTextCharacterExtra(HDC hdc) { return Get(hdc, &DcState::charExtra, int(0x80000000)); }
DWORD SetLayout(HDC hdc, DWORD layout) { return Swap(hdc, &DcState::layout, layout, GDI_ERROR); }
DWORD GetLayout(HDC hdc) { return Get(hdc, &DcState::layout, GDI_ERROR); }

namespace {
BOOL SetPoint(HDC hdc, POINT DcState::*field, POINT value, POINT* old) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->state.*field;
  dc->state.*field = value;
  return TRUE;
}
BOOL GetPoint(HDC hdc, POINT DcState::*field, POINT* out) {
  DC* dc = FindDC(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->state.*field;
  return TRUE;
}
BOOL OffsetPoint(HDC hdc, POINT DcState::*field, int dx, int dy, POINT* old) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  const POINT p = dc->state.*field;
  return SetPoint(hdc, field, POINT{p.x + dx, p.y + dy}, old);
}
}  // namespace

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old) { return SetPoint(hdc, &DcState::windowOrg, {x, y}, old); }
BOOL GetWindowOrgEx(HDC hdc, POINT* p) { return GetPoint(hdc, &DcState::windowOrg, p); }
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* old) {
  return OffsetPoint(hdc, &DcState::windowOrg, dx, dy, old);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) { return SetPoint(hdc, &DcState::viewportOrg, {x, y}, old); }
BOOL GetViewportOrgEx(HDC hdc, POINT* p) { return GetPoint(hdc, &DcState::viewportOrg, p); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old) {
  return OffsetPoint(hdc, &DcState::viewportOrg, dx, dy, old);
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) { return SetPoint(hdc, &DcState::brushOrg, {x, y}, old); }
BOOL GetBrushOrgEx(HDC hdc, POINT* p) { return GetPoint(hdc, &DcState::brushOrg, p); }
BOOL GetCurrentPositionEx(HDC hdc, POINT* p) { return GetPoint(hdc, &DcState::currentPos, p); }

BOOL LPtoDP(HDC hdc, POINT* pts, int count) {
  DC* dc = FindDC(hdc);
  if (!dc || (!pts && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) pts[i] = dc->ToDevice(pts[i]);
  return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* pts, int count) {
  DC* dc = FindDC(hdc);
  if (!dc || (!pts && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) pts[i] = dc->ToLogical(pts[i]);
  return TRUE;
}

BOOL GetDCOrgEx(HDC hdc, POINT* p) {
  DC* dc = FindDC(hdc);
  if (!dc || !p) return FALSE;
  *p = dc->kind == DcKind::Surface ? dc->origin : POINT{};
  return TRUE;
}

// ---- Clipping ------------------------------------------------------------------------------------------------------

namespace {
// Sets the DC's clip and answers with the complexity of what may now be painted.
int SetClip(DC& dc, std::shared_ptr<const Region> clip) {
  dc.state.clip = std::move(clip);
  return DeviceClip(dc).Kind();
}

Region CurrentClipOrAll(const DC& dc) {
  if (dc.state.clip) return *dc.state.clip;
  const SIZE e = dc.Extent();
  return Region(RECT{0, 0, e.cx, e.cy});
}

int CombineClip(HDC hdc, const RECT& logical, Region::Op op) {
  DC* dc = FindDC(hdc);
  if (!dc) return ERROR;
  const Region r(dc->ToDevice(logical));
  return SetClip(*dc, std::make_shared<const Region>(Region::Combine(CurrentClipOrAll(*dc), r, op)));
}
}  // namespace

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
  DC* dc = FindDC(hdc);
  if (!dc) return ERROR;
  auto* r = Find<RegionObject>(rgn);
  if (mode == RGN_COPY) return SetClip(*dc, r ? std::make_shared<const Region>(r->region) : nullptr);
  if (!r || mode < RGN_AND || mode > RGN_DIFF) return ERROR;
  static constexpr Region::Op ops[] = {Region::Op::And, Region::Op::Or, Region::Op::Xor, Region::Op::Diff};
  return SetClip(
      *dc, std::make_shared<const Region>(Region::Combine(CurrentClipOrAll(*dc), r->region, ops[mode - RGN_AND])));
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return CombineClip(hdc, RECT{left, top, right, bottom}, Region::Op::And);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return CombineClip(hdc, RECT{left, top, right, bottom}, Region::Op::Diff);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  DC* dc = FindDC(hdc);
  if (!dc) return ERROR;
  if (!dc->state.clip) return SIMPLEREGION;
  Region r = *dc->state.clip;
  r.Offset(dx, dy);
  return SetClip(*dc, std::make_shared<const Region>(std::move(r)));
}

int GetClipBox(HDC hdc, RECT* out) {
  DC* dc = FindDC(hdc);
  if (!dc || !out) return ERROR;
  const Region& r = DeviceClip(*dc);
  const RECT box = r.Box();
  const POINT a = dc->ToLogical(POINT{box.left, box.top}), b = dc->ToLogical(POINT{box.right, box.bottom});
  *out = r.Empty() ? RECT{} : RECT{a.x, a.y, b.x, b.y};
  return r.Kind();
}

int GetClipRgn(HDC hdc, HRGN rgn) {
  DC* dc = FindDC(hdc);
  auto* r = Find<RegionObject>(rgn);
  if (!dc || !r) return -1;
  if (!dc->state.clip) return 0;
  r->region = *dc->state.clip;
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  const POINT p = dc->ToDevice(POINT{x, y});
  return DeviceClip(*dc).Contains(p.x, p.y);
}

BOOL RectVisible(HDC hdc, const RECT* r) {
  DC* dc = FindDC(hdc);
  return dc && r && DeviceClip(*dc).Intersects(dc->ToDevice(*r));
}

}  // namespace win
