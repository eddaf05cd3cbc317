// Fills, frames, lines, shapes and pixels.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/gdi/paint.h"
#include "platform/gdi/shapes.h"

namespace win::gdi {
namespace {

// 8x8 hatch masks, one byte per row, bit 7 = leftmost pixel; a set bit is a hatch line.
constexpr std::array<std::array<std::uint8_t, 8>, 6> kHatch = {{
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
}};

std::shared_ptr<const BrushPattern> HatchPattern(int hatch) {
  static const auto patterns = [] {
    std::array<std::shared_ptr<const BrushPattern>, 6> out;
    for (int h = 0; h < 6; ++h) {
      auto p = std::make_shared<BrushPattern>();
      p->width = p->height = 8, p->mono = true;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) p->pixels.push_back((kHatch[h][y] >> (7 - x)) & 1 ? 0 : 1);
      out[h] = std::move(p);
    }
    return out;
  }();
  return patterns[std::clamp(hatch, 0, 5)];
}

int Mod(int a, int m) { return ((a % m) + m) % m; }

}  // namespace

std::uint8_t Rop2ToRop3(int rop2) {
  const int table = std::clamp(rop2, R2_BLACK, R2_WHITE) - 1;  // bit (P * 2 + D) is the result
  std::uint8_t code = 0;
  for (int i = 0; i < 8; ++i)
    if ((table >> (((i >> 2) & 1) * 2 + (i & 1))) & 1) code |= std::uint8_t(1u << i);
  return code;
}

BrushSource BrushSource::Solid(COLORREF c) {
  BrushSource b;
  b.kind_ = Kind::Solid;
  b.solid_ = PixelFromColor(c);
  return b;
}

BrushSource::BrushSource(const DC& dc, HBRUSH brush) {
  COLORREF c;
  if (SolidBrushColor(dc, brush, &c)) {
    *this = Solid(c);
    return;
  }
  const auto* b = Find<BrushObject>(brush);
  if (!b) return;
  org_ = dc.state.brushOrg;
  if (b->style == BS_HATCHED) {
    kind_ = Kind::Pattern;
    pattern_ = HatchPattern(b->hatch);
    fg_ = PixelFromColor(b->color);
    bg_ = PixelFromColor(dc.state.bkColor);
    bgTransparent_ = dc.state.bkMode == TRANSPARENT;
  } else if (b->style == BS_PATTERN && b->pattern) {
    kind_ = Kind::Pattern;
    pattern_ = b->pattern;
    fg_ = PixelFromColor(dc.state.textColor);
    bg_ = PixelFromColor(dc.state.bkColor);
  }
}

bool BrushSource::At(int x, int y, std::uint32_t* out) const {
  if (kind_ == Kind::Solid) {
    *out = solid_;
    return true;
  }
  if (kind_ != Kind::Pattern) return false;
  const std::uint32_t v =
      pattern_
          ->pixels[std::size_t(Mod(y - org_.y, pattern_->height)) * pattern_->width + Mod(x - org_.x, pattern_->width)];
  if (!pattern_->mono) {
    *out = v & 0xFFFFFF;
    return true;
  }
  if (v && bgTransparent_) return false;
  *out = v ? bg_ : fg_;
  return true;
}

void PaintArea(PaintAccess& pa, const Region& area, const BrushSource& brush, std::uint8_t rop) {
  if (rop == 0xAA || pa.Empty()) return;  // destination unchanged
  const bool usesPattern = RopUsesPattern(rop);
  if (usesPattern && brush.Empty()) return;
  const Region target = Region::Combine(area, pa.clip(), Region::Op::And);
  for (const RECT& r : target.Rects()) {
    for (int y = r.top; y < r.bottom; ++y) {
      std::uint32_t* row = pa.Row(y);
      if ((rop == 0xF0 && brush.IsSolid()) || rop == 0x00 || rop == 0xFF) {
        const std::uint32_t v = rop == 0xF0 ? brush.solid() : rop == 0 ? 0 : 0x00FFFFFF;
        std::fill(row + r.left, row + r.right, v);
        continue;
      }
      for (int x = r.left; x < r.right; ++x) {
        std::uint32_t p = 0;
        if (usesPattern && !brush.At(x, y, &p)) continue;
        row[x] = Rop3(rop, p, 0, row[x]) & 0x00FFFFFF;
      }
    }
  }
}

Region ToPhysical(const PaintAccess& pa, Region device) {
  return pa.mirrored() ? device.Mirrored(pa.extent().cx) : device;
}

Region ToDevice(const DC& dc, Region logical) {
  const POINT o = dc.ToDevice(POINT{0, 0});
  logical.Offset(o.x, o.y);
  return logical;
}

namespace {

struct PenInfo {
  bool visible = false;
  std::uint32_t color = 0;
  int width = 1;
  UINT style = PS_SOLID;
};

PenInfo SelectedPen(const DC& dc) {
  PenInfo p;
  COLORREF c;
  const auto* pen = Find<PenObject>(dc.state.pen);
  if (!pen || !PenColor(dc, dc.state.pen, &c)) return p;
  p.visible = true, p.color = PixelFromColor(c), p.width = std::max(1, pen->width),
  p.style = pen->style & PS_STYLE_MASK;
  return p;
}

// On/off run lengths of the cosmetic pen styles.
std::span<const int> DashPattern(UINT style) {
  static constexpr int dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6}, dashDotDot[] = {9, 3, 3, 3, 3, 3},
                       alternate[] = {1, 1};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    case PS_ALTERNATE: return alternate;
  }
  return {};
}

// Draws one segment from a to b (device coordinates), leaving out the end point as the platform does. Pixel i
// along the major axis is placed by a closed form, so only the steps that can reach the clip box are visited.
void DrawSegment(PaintAccess& pa, const DC& dc, const PenInfo& pen, POINT a, POINT b, int* dashPos) {
  a = pa.Physical(a), b = pa.Physical(b);
  const std::uint8_t rop = Rop2ToRop3(dc.state.rop2);
  const auto dashes = pen.width == 1 ? DashPattern(pen.style) : std::span<const int>{};
  int period = 0;
  for (int d : dashes) period += d;
  const std::int64_t dx = std::int64_t(b.x) - a.x, dy = std::int64_t(b.y) - a.y;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const std::int64_t major = std::max(std::abs(dx), std::abs(dy));
  if (major == 0) return;
  auto along = [&](std::int64_t i, std::int64_t d) {  // offset of step i on an axis moving d in total
    const std::int64_t q = (2 * i * std::abs(d) + major) / (2 * major);
    return d < 0 ? -q : q;
  };
  // Steps whose major coordinate lies within the clip box (widened by the pen).
  const RECT box = pa.clip().Box();
  const int reach = pen.width;
  const std::int64_t m0 = xMajor ? a.x : a.y, lo = (xMajor ? box.left : box.top) - reach,
                     hi = (xMajor ? box.right : box.bottom) + reach;
  const std::int64_t dir = (xMajor ? dx : dy) > 0 ? 1 : -1;
  std::int64_t first = dir > 0 ? lo - m0 : m0 - hi, last = dir > 0 ? hi - m0 : m0 - lo;
  first = std::max<std::int64_t>(first, 0), last = std::min(last, major);
  if (first >= last) {
    if (period) *dashPos = static_cast<int>((*dashPos + major) % period);
    return;
  }
  std::vector<RECT> stamps;
  for (std::int64_t i = first; i < last; ++i) {
    const POINT p{static_cast<LONG>(a.x + along(i, dx)), static_cast<LONG>(a.y + along(i, dy))};
    std::uint32_t color = pen.color;
    bool draw = true;
    if (period) {  // which run of the dash pattern this pixel falls in
      int pos = static_cast<int>((*dashPos + i) % period), run = 0;
      while (pos >= dashes[run]) pos -= dashes[run++];
      if (run % 2) {
        draw = dc.state.bkMode == OPAQUE;
        color = PixelFromColor(dc.state.bkColor);
      }
    }
    if (!draw) continue;
    if (pen.width == 1) {
      if (pa.clip().Contains(p.x, p.y)) *pa.At(p.x, p.y) = Rop3(rop, color, 0, *pa.At(p.x, p.y)) & 0x00FFFFFF;
    } else {
      const int h = pen.width / 2;
      stamps.push_back(RECT{p.x - h, p.y - h, p.x - h + pen.width, p.y - h + pen.width});
    }
  }
  if (period) *dashPos = static_cast<int>((*dashPos + major) % period);
  if (!stamps.empty()) PaintArea(pa, Region::FromRects(stamps), BrushSource::Solid(ColorFromPixel(pen.color)), rop);
}

void DrawPolyline(DC& dc, const POINT* pts, int count, bool closed) {
  const PenInfo pen = SelectedPen(dc);
  if (!pen.visible || count < 2) return;
  PaintAccess pa(dc);
  int dashPos = 0;
  for (int i = 0; i + 1 < count; ++i) DrawSegment(pa, dc, pen, dc.ToDevice(pts[i]), dc.ToDevice(pts[i + 1]), &dashPos);
  if (closed) DrawSegment(pa, dc, pen, dc.ToDevice(pts[count - 1]), dc.ToDevice(pts[0]), &dashPos);
}

// Fills a shape with the selected brush and outlines it with the selected pen (an inside frame of the pen's
// width), both through ROP2. `shape(r)` builds the shape's region for a device rectangle.
template <class Shape>
BOOL DrawShape(HDC hdc, RECT logical, Shape&& shape) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  RECT r = Normalized(dc->ToDevice(logical));
  const PenInfo pen = SelectedPen(*dc);
  if (!pen.visible) r.right -= 1, r.bottom -= 1;  // without a pen the platform leaves out the right and bottom edge
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  PaintAccess pa(*dc);
  const std::uint8_t rop = Rop2ToRop3(dc->state.rop2);
  const Region outer = shape(r, 0);
  const int w = pen.visible ? pen.width : 0;
  const Region inner = w ? shape(RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, w) : outer;
  PaintArea(pa, ToPhysical(pa, inner), BrushSource(*dc, dc->state.brush), rop);
  if (w)
    PaintArea(pa, ToPhysical(pa, Region::Combine(outer, inner, Region::Op::Diff)),
              BrushSource::Solid(ColorFromPixel(pen.color)), rop);
  return TRUE;
}

BOOL PaintLogicalRegion(HDC hdc, HRGN rgn, const BrushSource* brush, std::uint8_t rop, HBRUSH handle = nullptr) {
  DC* dc = FindDC(hdc);
  auto* r = Find<RegionObject>(rgn);
  if (!dc || !r) return FALSE;
  PaintAccess pa(*dc);
  PaintArea(pa, ToPhysical(pa, ToDevice(*dc, r->region)), brush ? *brush : BrushSource(*dc, handle), rop);
  return TRUE;
}

}  // namespace
}  // namespace win::gdi

// ---- The platform's drawing calls ----------------------------------------------------------------------------------
namespace win {
using namespace gdi;

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  DC* dc = FindDC(hdc);
  const std::uint8_t code = static_cast<std::uint8_t>(rop >> 16);
  if (!dc || RopUsesSource(code)) return FALSE;
  const RECT r = dc->ToDevice(RECT{x, y, x + w, y + h});
  PaintAccess pa(*dc, true, PaintAccess::Rows{r.top, r.bottom});
  PaintArea(pa, Region(pa.Physical(r)), BrushSource(*dc, dc->state.brush), code);
  return TRUE;
}

int FillRect(HDC hdc, const RECT* r, HBRUSH brush) {
  DC* dc = FindDC(hdc);
  if (!dc || !r) return FALSE;
  const RECT d = dc->ToDevice(*r);
  PaintAccess pa(*dc, true, PaintAccess::Rows{d.top, d.bottom});
  PaintArea(pa, Region(pa.Physical(d)), BrushSource(*dc, brush), 0xF0);
  return TRUE;
}

int FrameRect(HDC hdc, const RECT* r, HBRUSH brush) {
  DC* dc = FindDC(hdc);
  if (!dc || !r) return FALSE;
  if (r->left >= r->right || r->top >= r->bottom) return TRUE;
  const RECT d = dc->ToDevice(*r);
  PaintAccess pa(*dc);
  const Region frame =
      Region::Combine(Region(d), Region(RECT{d.left + 1, d.top + 1, d.right - 1, d.bottom - 1}), Region::Op::Diff);
  PaintArea(pa, ToPhysical(pa, frame), BrushSource(*dc, brush), 0xF0);
  return TRUE;
}

BOOL InvertRect(HDC hdc, const RECT* r) {
  return r && PatBlt(hdc, r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT);
}

BOOL DrawFocusRect(HDC hdc, const RECT* r) {
  DC* dc = FindDC(hdc);
  if (!dc || !r) return FALSE;
  const RECT d = dc->ToDevice(*r);
  if (d.left >= d.right || d.top >= d.bottom) return TRUE;
  PaintAccess pa(*dc);
  // A dotted frame drawn by XOR on a checkerboard, so drawing it twice restores the colours.
  const Region frame =
      Region::Combine(Region(d), Region(RECT{d.left + 1, d.top + 1, d.right - 1, d.bottom - 1}), Region::Op::Diff);
  for (const RECT& r : frame.Rects())
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        if ((x - d.left + y - d.top) & 1) continue;
        const POINT p = pa.Physical(POINT{x, y});
        if (pa.clip().Contains(p.x, p.y)) *pa.At(p.x, p.y) = (*pa.At(p.x, p.y) ^ 0xFFFFFF) & 0x00FFFFFF;
      }
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return DrawShape(hdc, RECT{left, top, right, bottom}, [](const RECT& r, int) { return Region(r); });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ew, int eh) {
  return DrawShape(hdc, RECT{left, top, right, bottom},
                   [&](const RECT& r, int inset) { return RoundRectRegion(r, ew - 2 * inset, eh - 2 * inset); });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return DrawShape(hdc, RECT{left, top, right, bottom}, [](const RECT& r, int) { return EllipseRegion(r); });
}

BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polygons) {
  DC* dc = FindDC(hdc);
  if (!dc || !pts || !counts || polygons <= 0) return FALSE;
  std::vector<POINT> device;
  std::vector<int> sizes;
  for (int i = 0, k = 0; i < polygons; ++i) {
    if (counts[i] < 2) return FALSE;
    sizes.push_back(counts[i]);
    for (int j = 0; j < counts[i]; ++j) device.push_back(dc->ToDevice(pts[k++]));
  }
  {
    PaintAccess pa(*dc);
    PaintArea(pa, ToPhysical(pa, PolygonRegion(device, sizes, dc->state.polyFillMode)),
              BrushSource(*dc, dc->state.brush), Rop2ToRop3(dc->state.rop2));
  }
  for (int i = 0, k = 0; i < polygons; k += counts[i++]) DrawPolyline(*dc, pts + k, counts[i], true);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) { return PolyPolygon(hdc, pts, &count, 1); }

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
  DC* dc = FindDC(hdc);
  if (!dc || !pts || count < 2) return FALSE;
  DrawPolyline(*dc, pts, count, false);
  return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count) {
  DC* dc = FindDC(hdc);
  if (!dc || !pts) return FALSE;
  std::vector<POINT> all{dc->state.currentPos};
  all.insert(all.end(), pts, pts + count);
  DrawPolyline(*dc, all.data(), static_cast<int>(all.size()), false);
  dc->state.currentPos = all.back();
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->state.currentPos;
  dc->state.currentPos = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  const POINT p{x, y};
  return PolylineTo(hdc, &p, 1);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c) {
  DC* dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  const POINT d = dc->ToDevice(POINT{x, y});
  PaintAccess pa(*dc, true, PaintAccess::Rows{d.y, d.y + 1});
  const POINT p = pa.Physical(d);
  if (!pa.clip().Contains(p.x, p.y)) return CLR_INVALID;
  *pa.At(p.x, p.y) = PixelFromColor(c);
  return c & 0xFFFFFF;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF c) { return SetPixel(hdc, x, y, c) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
  DC* dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  const POINT d = dc->ToDevice(POINT{x, y});
  PaintAccess pa(*dc, false, PaintAccess::Rows{d.y, d.y + 1});
  const POINT p = pa.Physical(d);
  if (!pa.clip().Contains(p.x, p.y)) return CLR_INVALID;
  return ColorFromPixel(*pa.At(p.x, p.y));
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) { return PaintLogicalRegion(hdc, rgn, nullptr, 0xF0, brush); }

BOOL PaintRgn(HDC hdc, HRGN rgn) {
  DC* dc = FindDC(hdc);
  return dc && PaintLogicalRegion(hdc, rgn, nullptr, 0xF0, dc->state.brush);
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
  const BrushSource none;
  return PaintLogicalRegion(hdc, rgn, &none, 0x55);
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h) {
  auto* r = Find<RegionObject>(rgn);
  if (!r || w < 0 || h < 0) return FALSE;
  // The frame is what erosion by (w, h) removes from the region.
  Region inner = r->region;
  for (auto [dx, dy] : {std::pair{w, 0}, {-w, 0}, {0, h}, {0, -h}}) {
    Region moved = r->region;
    moved.Offset(dx, dy);
    inner = Region::Combine(inner, moved, Region::Op::And);
  }
  HRGN frame = NewRegion(Region::Combine(r->region, inner, Region::Op::Diff));
  const BOOL ok = FillRgn(hdc, frame, brush);
  DeleteObject(frame);
  return ok;
}

}  // namespace win
