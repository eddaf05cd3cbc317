// Regions as y-bands of x-spans, the shapes built from them, and the platform's region calls.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/shapes.h"

namespace win::gdi {
namespace {

bool Eval(Region::Op op, bool a, bool b) {
  switch (op) {
    case Region::Op::And: return a && b;
    case Region::Op::Or: return a || b;
    case Region::Op::Xor: return a != b;
    case Region::Op::Diff: return a && !b;
  }
  return false;
}

// Combines two sorted span lists by walking their boundaries once, into `out` (reused across bands so that only
// the bands kept allocate).
void CombineSpans(const std::vector<int>& a, const std::vector<int>& b, Region::Op op, std::vector<int>& out) {
  out.clear();
  std::size_t i = 0, j = 0;
  bool inA = false, inB = false, in = false;
  while (i < a.size() || j < b.size()) {
    const int x = std::min(i < a.size() ? a[i] : INT_MAX, j < b.size() ? b[j] : INT_MAX);
    while (i < a.size() && a[i] == x) inA = !inA, ++i;
    while (j < b.size() && b[j] == x) inB = !inB, ++j;
    const bool now = Eval(op, inA, inB);
    if (now != in) out.push_back(x), in = now;
  }
}

// One band's x list from [left, right) spans sorted by their left edge: empty spans dropped, spans that overlap or
// touch joined.
void JoinSpans(const std::vector<std::pair<int, int>>& spans, std::vector<int>& xs) {
  xs.clear();
  for (auto [l, r] : spans) {
    if (l >= r) continue;
    if (!xs.empty() && l <= xs.back())
      xs.back() = std::max(xs.back(), r);
    else
      xs.push_back(l), xs.push_back(r);
  }
}

const std::vector<int> kNoSpans;

}  // namespace

Region::Region(const RECT& r) {
  if (r.left < r.right && r.top < r.bottom) bands_.push_back(Band{r.top, r.bottom, {r.left, r.right}});
}

void Region::AppendBand(int top, int bottom, const std::vector<int>& xs) {
  if (top >= bottom || xs.empty()) return;
  if (!bands_.empty() && bands_.back().bottom == top && bands_.back().xs == xs) {
    bands_.back().bottom = bottom;
    return;
  }
  bands_.push_back(Band{top, bottom, xs});
}

Region Region::FromRects(std::span<const RECT> rects) {
  std::vector<RECT> rs;
  std::vector<int> ys;
  for (const RECT& r : rects) {
    if (r.left >= r.right || r.top >= r.bottom) continue;
    rs.push_back(r);
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::sort(rs.begin(), rs.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
  Region out;
  std::vector<const RECT*> active;
  std::vector<std::pair<int, int>> spans;
  std::vector<int> xs;
  std::size_t next = 0;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    const int y0 = ys[k], y1 = ys[k + 1];
    std::erase_if(active, [&](const RECT* r) { return r->bottom <= y0; });
    while (next < rs.size() && rs[next].top <= y0) active.push_back(&rs[next++]);
    spans.clear();
    for (const RECT* r : active) spans.emplace_back(r->left, r->right);
    std::sort(spans.begin(), spans.end());
    JoinSpans(spans, xs);
    out.AppendBand(y0, y1, xs);
  }
  return out;
}

Region Region::Combine(const Region& a, const Region& b, Op op) {
  // Operands that are empty or whose boxes do not meet, and a rectangle that covers the other operand, give the
  // result without the band walk: clipping and window regions meet these all the time.
  if (a.Empty() || b.Empty()) {
    if (op == Op::And) return Region();
    if (op == Op::Diff) return a;
    return a.Empty() ? b : a;
  }
  const RECT ba = a.Box(), bb = b.Box();
  const bool meet = ba.left < bb.right && bb.left < ba.right && ba.top < bb.bottom && bb.top < ba.bottom;
  if (!meet && op == Op::And) return Region();
  if (!meet && op == Op::Diff) return a;
  auto covers = [](const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
  };
  if (b.Kind() == SIMPLEREGION && covers(bb, ba)) {
    if (op == Op::And) return a;
    if (op == Op::Diff) return Region();
    if (op == Op::Or) return b;
  }
  if (a.Kind() == SIMPLEREGION && covers(ba, bb)) {
    if (op == Op::And) return b;
    if (op == Op::Or) return a;
  }
  // Each list of band edges is sorted already: merged, not sorted again.
  std::vector<int> ea, eb, ys;
  ea.reserve(a.bands_.size() * 2), eb.reserve(b.bands_.size() * 2);
  for (const Band& x : a.bands_) ea.push_back(x.top), ea.push_back(x.bottom);
  for (const Band& x : b.bands_) eb.push_back(x.top), eb.push_back(x.bottom);
  ys.reserve(ea.size() + eb.size());
  std::merge(ea.begin(), ea.end(), eb.begin(), eb.end(), std::back_inserter(ys));
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region out;
  std::vector<int> xs;
  std::size_t i = 0, j = 0;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    const int y0 = ys[k], y1 = ys[k + 1];
    while (i < a.bands_.size() && a.bands_[i].bottom <= y0) ++i;
    while (j < b.bands_.size() && b.bands_[j].bottom <= y0) ++j;
    const auto& sa = i < a.bands_.size() && a.bands_[i].top <= y0 ? a.bands_[i].xs : kNoSpans;
    const auto& sb = j < b.bands_.size() && b.bands_[j].top <= y0 ? b.bands_[j].xs : kNoSpans;
    CombineSpans(sa, sb, op, xs);
    out.AppendBand(y0, y1, xs);
  }
  return out;
}

RECT Region::Box() const {
  if (bands_.empty()) return RECT{};
  RECT r{INT_MAX, bands_.front().top, INT_MIN, bands_.back().bottom};
  for (const Band& b : bands_) r.left = std::min(r.left, b.xs.front()), r.right = std::max(r.right, b.xs.back());
  return r;
}

int Region::Kind() const {
  if (bands_.empty()) return NULLREGION;
  return bands_.size() == 1 && bands_[0].xs.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::Offset(int dx, int dy) {
  for (Band& b : bands_) {
    b.top += dy, b.bottom += dy;
    for (int& x : b.xs) x += dx;
  }
}

Region Region::Mirrored(int width) const {
  Region out = *this;
  for (Band& b : out.bands_) {
    std::reverse(b.xs.begin(), b.xs.end());
    for (int& x : b.xs) x = width - x;
  }
  return out;
}

bool Region::Contains(int x, int y) const {
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y, [](int v, const Band& b) { return v < b.bottom; });
  if (it == bands_.end() || it->top > y) return false;
  auto xi = std::upper_bound(it->xs.begin(), it->xs.end(), x);
  return (xi - it->xs.begin()) % 2 == 1;
}

bool Region::Intersects(const RECT& r) const {
  bool hit = false;
  ForEachRect(r, [&](const RECT&) { hit = true; });
  return hit;
}

std::vector<RECT> Region::Rects() const {
  std::vector<RECT> out;
  for (const Band& b : bands_)
    for (std::size_t i = 0; i + 1 < b.xs.size(); i += 2) out.push_back(RECT{b.xs[i], b.top, b.xs[i + 1], b.bottom});
  return out;
}

// ---- Shapes --------------------------------------------------------------------------------------------------------

RECT Normalized(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

Region RoundRectRegion(const RECT& rect, int ellipseW, int ellipseH) {
  const RECT r = Normalized(rect);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const double rx = std::clamp(std::abs(ellipseW), 0, w) / 2.0, ry = std::clamp(std::abs(ellipseH), 0, h) / 2.0;
  Region out;
  for (int y = r.top; y < r.bottom; ++y) {
    // Distance of the row's centre into the corner zone decides how far the row is indented.
    const double yc = y + 0.5;
    double dy = 0;
    if (yc < r.top + ry)
      dy = (r.top + ry - yc) / ry;
    else if (yc > r.bottom - ry)
      dy = (yc - (r.bottom - ry)) / ry;
    int inset = 0;
    if (dy > 0) inset = static_cast<int>(std::lround(rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy))));
    if (r.left + inset < r.right - inset) out.AppendBand(y, y + 1, {r.left + inset, r.right - inset});
  }
  return out;
}

Region EllipseRegion(const RECT& r) { return RoundRectRegion(r, r.right - r.left, r.bottom - r.top); }

Region PolygonRegion(std::span<const POINT> pts, std::span<const int> counts, int fillMode) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  int minY = INT_MAX, maxY = INT_MIN;
  std::size_t start = 0;
  for (int n : counts) {
    if (n < 0 || start + n > pts.size()) break;
    for (int i = 0; i < n; ++i) {
      const POINT a = pts[start + i], b = pts[start + (i + 1) % n];
      minY = std::min({minY, a.y, b.y});
      maxY = std::max({maxY, a.y, b.y});
      if (a.y == b.y) continue;
      edges.push_back(a.y < b.y ? Edge{double(a.x), double(a.y), double(b.x), double(b.y), 1}
                                : Edge{double(b.x), double(b.y), double(a.x), double(a.y), -1});
    }
    start += n;
  }
  Region out;
  std::vector<std::pair<double, int>> hits;
  for (int y = minY; y < maxY; ++y) {
    const double yc = y + 0.5;
    hits.clear();
    for (const Edge& e : edges)
      if (yc >= e.y0 && yc < e.y1) hits.emplace_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
    std::sort(hits.begin(), hits.end());
    std::vector<std::pair<int, int>> spans;
    std::vector<int> xs;
    int winding = 0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
      const bool wasIn = fillMode == WINDING ? winding != 0 : (i % 2) == 1;
      winding += hits[i].second;
      const bool isIn = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
      if (!wasIn && isIn) spans.emplace_back(static_cast<int>(std::ceil(hits[i].first - 0.5)), 0);
      if (wasIn && !isIn) spans.back().second = static_cast<int>(std::ceil(hits[i].first - 0.5));
    }
    JoinSpans(spans, xs);
    out.AppendBand(y, y + 1, xs);
  }
  return out;
}

}  // namespace win::gdi

// ---- The platform's region calls -----------------------------------------------------------------------------------
namespace win {
using gdi::Find;
using gdi::NewRegion;
using gdi::Region;
using gdi::RegionObject;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return NewRegion(Region(gdi::Normalized(RECT{left, top, right, bottom})));
}
HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ew, int eh) {
  return NewRegion(gdi::RoundRectRegion(RECT{left, top, right, bottom}, ew, eh));
}
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return NewRegion(gdi::EllipseRegion(gdi::Normalized(RECT{left, top, right, bottom})));
}
HRGN CreateEllipticRgnIndirect(const RECT* r) {
  return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
  if (!pts || count < 2) return nullptr;
  const int counts[] = {count};
  return NewRegion(gdi::PolygonRegion({pts, std::size_t(count)}, counts, fillMode));
}

HRGN ExtCreateRegion(const XFORM* xf, DWORD size, const RGNDATA* data) {
  if (!data || size < sizeof(RGNDATAHEADER) || data->rdh.dwSize < sizeof(RGNDATAHEADER) || data->rdh.dwSize > size ||
      data->rdh.iType != RDH_RECTANGLES)
    return nullptr;
  if (xf && (xf->eM11 != 1 || xf->eM12 != 0 || xf->eM21 != 0 || xf->eM22 != 1)) return nullptr;
  const std::size_t count = data->rdh.nCount;
  if (count > (size - data->rdh.dwSize) / sizeof(RECT)) return nullptr;  // count larger than the buffer given
  std::vector<RECT> rects(count);
  std::memcpy(rects.data(), reinterpret_cast<const char*>(data) + data->rdh.dwSize, count * sizeof(RECT));
  Region r = Region::FromRects(rects);
  if (xf) r.Offset(static_cast<int>(xf->eDx), static_cast<int>(xf->eDy));
  return NewRegion(std::move(r));
}

DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* out) {
  auto* o = Find<RegionObject>(rgn);
  if (!o) return 0;
  const std::vector<RECT> rects = o->region.Rects();
  const DWORD need = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  if (!out) return need;
  if (size < need) return 0;
  out->rdh = RGNDATAHEADER{};
  out->rdh.nCount = static_cast<DWORD>(rects.size());
  out->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  out->rdh.rcBound = o->region.Box();
  std::memcpy(out->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return need;
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  auto* d = Find<RegionObject>(dst);
  auto* ra = Find<RegionObject>(a);
  if (!d || !ra) return ERROR;
  if (mode == RGN_COPY) {
    d->region = ra->region;
    return d->region.Kind();
  }
  auto* rb = Find<RegionObject>(b);
  if (!rb || mode < RGN_AND || mode > RGN_DIFF) return ERROR;
  static constexpr Region::Op ops[] = {Region::Op::And, Region::Op::Or, Region::Op::Xor, Region::Op::Diff};
  d->region = Region::Combine(ra->region, rb->region, ops[mode - RGN_AND]);
  return d->region.Kind();
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
  auto* o = Find<RegionObject>(rgn);
  if (!o) return FALSE;
  o->region = Region(gdi::Normalized(RECT{left, top, right, bottom}));
  return TRUE;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  auto* o = Find<RegionObject>(rgn);
  if (!o) return ERROR;
  o->region.Offset(dx, dy);
  return o->region.Kind();
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  auto* o = Find<RegionObject>(rgn);
  return o && o->region.Contains(x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT* r) {
  auto* o = Find<RegionObject>(rgn);
  return o && r && o->region.Intersects(gdi::Normalized(*r));
}

int GetRgnBox(HRGN rgn, RECT* r) {
  auto* o = Find<RegionObject>(rgn);
  if (!o || !r) return ERROR;
  *r = o->region.Box();
  return o->region.Kind();
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto* ra = Find<RegionObject>(a);
  auto* rb = Find<RegionObject>(b);
  if (!ra || !rb) return ERROR;
  return ra->region == rb->region;
}

}  // namespace win
