// The flat GDI+ subset over the painting stand-in's memory pixels. Shapes are rasterised by exact area coverage
// (signed-area accumulation per scan line), composed in premultiplied colour; images are sampled bilinearly or by
// nearest neighbour through an affine map from destination pixel centres back to the source.
#include "platform/gdi/gdiplus.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "platform/gdi/gdi_internal.h"

namespace win {

using gdi::BitmapObject;
using gdi::DC;
using gdi::PaintAccess;

namespace {

std::atomic<int> gStarted{0};
bool Started() { return gStarted.load() > 0; }

struct PointD {
  double x = 0, y = 0;
};

// ---- Colour ------------------------------------------------------------------------------------------------------
// Premultiplied colour as floats 0..255 in the order B, G, R, A.
using Premul = std::array<double, 4>;

Premul PremulFromArgb(ARGB c) {
  const double a = (c >> 24) & 0xFF;
  return {double(c & 0xFF) * a / 255, double((c >> 8) & 0xFF) * a / 255, double((c >> 16) & 0xFF) * a / 255, a};
}
Premul PremulFromPixel(std::uint32_t p) {  // already premultiplied
  return {double(p & 0xFF), double((p >> 8) & 0xFF), double((p >> 16) & 0xFF), double(p >> 24)};
}
std::uint32_t PixelFromPremul(const Premul& c) {
  std::uint32_t out = 0;
  for (int k = 0; k < 4; ++k) out |= std::uint32_t(std::clamp(std::lround(c[k]), 0L, 255L)) << (8 * k);
  return out;
}
ARGB LerpArgb(ARGB a, ARGB b, double t) {
  ARGB out = 0;
  for (int k = 0; k < 32; k += 8) {
    const double ca = (a >> k) & 0xFF, cb = (b >> k) & 0xFF;
    out |= ARGB(std::clamp(std::lround(ca + (cb - ca) * t), 0L, 255L)) << k;
  }
  return out;
}

// Stored pixels of the supported formats to and from premultiplied pixels.
std::uint32_t ToPremulPixel(std::uint32_t raw, PixelFormat f) {
  if (f == PixelFormat32bppPARGB) return raw;
  if (f == PixelFormat32bppRGB) return raw | 0xFF000000u;
  return PixelFromPremul(PremulFromArgb(raw));
}
std::uint32_t FromPremulPixel(std::uint32_t p, PixelFormat f) {
  if (f == PixelFormat32bppPARGB) return p;
  const std::uint32_t a = p >> 24;
  if (a == 0) return f == PixelFormat32bppRGB ? 0xFF000000u : 0;
  std::uint32_t out = f == PixelFormat32bppRGB ? 0xFF000000u : (a << 24);
  for (int k = 0; k < 24; k += 8) out |= std::min<std::uint32_t>(255, (((p >> k) & 0xFF) * 255 + a / 2) / a) << k;
  return out;
}
bool SupportedFormat(PixelFormat f) {
  return f == PixelFormat32bppRGB || f == PixelFormat32bppARGB || f == PixelFormat32bppPARGB;
}

// ---- Coverage rasteriser -----------------------------------------------------------------------------------------
// Accumulates the signed area each edge leaves in its cells; a running sum along a row gives the coverage.
// Shapes added with the same orientation add up (clamped at full), so overlapping pieces of a stroke merge.
class Coverage {
 public:
  explicit Coverage(const RECT& box)
      : box_(box), w_(box.right - box.left), h_(box.bottom - box.top), acc_(std::size_t(w_ + 2) * h_, 0.0f) {}

  void AddPolygon(std::vector<PointD> pts) {
    if (pts.size() < 3) return;
    double area = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const PointD &a = pts[i], &b = pts[(i + 1) % pts.size()];
      area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(pts.begin(), pts.end());
    AddPath(pts);
  }
  // A closed path as given (its own orientation and winding).
  void AddPath(const std::vector<PointD>& pts) {
    for (std::size_t i = 0; i < pts.size(); ++i) AddEdge(pts[i], pts[(i + 1) % pts.size()]);
  }

  // Coverage 0..1 of the pixels of one row, box-relative.
  void Row(int y, std::vector<float>& out) const {
    out.resize(w_);
    double sum = 0;
    const float* a = &acc_[std::size_t(y) * (w_ + 2)];
    for (int x = 0; x < w_; ++x) {
      sum += a[x];
      out[x] = float(std::min(1.0, std::fabs(sum)));
    }
  }
  const RECT& box() const { return box_; }

 private:
  // Splits the edge where it leaves the box sideways; the outside parts run along the box's side, which leaves
  // the same coverage inside the box.
  void AddEdge(PointD a, PointD b) {
    a.x -= box_.left, b.x -= box_.left, a.y -= box_.top, b.y -= box_.top;
    double ts[4] = {0, 1, 1, 1};
    int n = 1;
    for (double edge : {0.0, double(w_)})
      if ((a.x - edge) * (b.x - edge) < 0) ts[n++] = (edge - a.x) / (b.x - a.x);
    if (n == 3 && ts[1] > ts[2]) std::swap(ts[1], ts[2]);
    ts[n++] = 1;
    auto at = [&](double t) {
      return PointD{std::clamp(a.x + (b.x - a.x) * t, 0.0, double(w_)), a.y + (b.y - a.y) * t};
    };
    for (int i = 0; i + 1 < n; ++i) Accumulate(at(ts[i]), at(ts[i + 1]));
  }

  void Accumulate(PointD p0, PointD p1) {
    if (p0.y == p1.y) return;
    double dir = 1;
    if (p0.y > p1.y) {
      std::swap(p0, p1);
      dir = -1;
    }
    const double dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    double x = p0.x;
    if (p0.y < 0) x -= p0.y * dxdy;
    const int yEnd = std::min(h_, int(std::ceil(p1.y)));
    const int stride = w_ + 2;
    auto add = [&](int row, int col, double v) {
      acc_[std::size_t(row) * stride + std::clamp(col, 0, w_ + 1)] += float(v);
    };
    for (int y = std::max(0, int(std::floor(p0.y))); y < yEnd; ++y) {
      const double dy = std::min(double(y + 1), p1.y) - std::max(double(y), p0.y);
      const double xnext = x + dxdy * dy;
      const double d = dy * dir;
      const double x0 = std::min(x, xnext), x1 = std::max(x, xnext);
      const double x0floor = std::floor(x0);
      const int x0i = int(x0floor);
      const double x1ceil = std::ceil(x1);
      const int x1i = int(x1ceil);
      if (x1i <= x0i + 1) {
        const double xmf = 0.5 * (x + xnext) - x0floor;
        add(y, x0i, d - d * xmf);
        add(y, x0i + 1, d * xmf);
      } else {
        const double s = 1 / (x1 - x0);
        const double x0f = x0 - x0floor;
        const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
        const double x1f = x1 - x1ceil + 1;
        const double am = 0.5 * s * x1f * x1f;
        add(y, x0i, d * a0);
        if (x1i == x0i + 2) {
          add(y, x0i + 1, d * (1 - a0 - am));
        } else {
          const double a1 = s * (1.5 - x0f);
          add(y, x0i + 1, d * (a1 - a0));
          for (int xi = x0i + 2; xi < x1i - 1; ++xi) add(y, xi, d * s);
          const double a2 = a1 + (x1i - x0i - 3) * s;
          add(y, x1i - 1, d * (1 - a2 - am));
        }
        add(y, x1i, d * am);
      }
      x = xnext;
    }
  }

  RECT box_;
  int w_, h_;
  std::vector<float> acc_;
};

}  // namespace

// ---- Objects -----------------------------------------------------------------------------------------------------
struct GpGraphics {
  HDC dc = nullptr;
  SmoothingMode smoothing = SmoothingModeNone;
  CompositingMode compositing = CompositingModeSourceOver;
  CompositingQuality quality = CompositingQualityDefault;
  InterpolationMode interpolation = InterpolationModeBilinear;
};

struct GpBrush {
  virtual ~GpBrush() = default;
  virtual std::unique_ptr<GpBrush> Clone() const = 0;
  // Straight ARGB at a point of world space; false where the brush paints nothing.
  virtual bool ColorAt(double x, double y, ARGB* out) const = 0;
  // Whether ColorAt gives the same answer for every x of a row (it reads y only), or for every y of a column.
  virtual bool SameAlongRows() const { return false; }
  virtual bool SameAlongColumns() const { return false; }
};

struct GpSolidFill : GpBrush {
  ARGB color = 0;
  std::unique_ptr<GpBrush> Clone() const override { return std::make_unique<GpSolidFill>(*this); }
  bool ColorAt(double, double, ARGB* out) const override {
    *out = color;
    return true;
  }
  bool SameAlongRows() const override { return true; }
  bool SameAlongColumns() const override { return true; }
};

struct GpLineGradient : GpBrush {
  PointD p1, p2;
  ARGB c1 = 0, c2 = 0;
  GpWrapMode wrap = WrapModeTile;
  std::unique_ptr<GpBrush> Clone() const override { return std::make_unique<GpLineGradient>(*this); }
  bool ColorAt(double x, double y, ARGB* out) const override {
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    double t = ((x - p1.x) * dx + (y - p1.y) * dy) / (dx * dx + dy * dy);
    if (wrap == WrapModeClamp) {
      t = std::clamp(t, 0.0, 1.0);
    } else {
      const double period = std::floor(t);
      t -= period;
      if (wrap != WrapModeTile && std::fmod(std::fabs(period), 2.0) == 1.0) t = 1 - t;
    }
    *out = LerpArgb(c1, c2, t);
    return true;
  }
  // A zero step along an axis multiplies that coordinate away exactly.
  bool SameAlongRows() const override { return p2.x == p1.x; }
  bool SameAlongColumns() const override { return p2.y == p1.y; }
};

// Colours run from the centre (the points' mean) to the boundary, where they are interpolated between the
// surround colours of the neighbouring points.
struct GpPathGradient : GpBrush {
  std::vector<PointD> points;
  std::vector<ARGB> surround;
  PointD centre;
  ARGB centreColor = 0xFFFFFFFF;
  std::unique_ptr<GpBrush> Clone() const override { return std::make_unique<GpPathGradient>(*this); }
  bool ColorAt(double x, double y, ARGB* out) const override {
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
      const PointD &a = points[i], &b = points[(i + 1) % n];
      const double ax = a.x - centre.x, ay = a.y - centre.y, bx = b.x - centre.x, by = b.y - centre.y;
      const double det = ax * by - ay * bx;
      if (std::fabs(det) < 1e-12) continue;
      const double px = x - centre.x, py = y - centre.y;
      const double u = (px * by - py * bx) / det, v = (ax * py - ay * px) / det;
      constexpr double eps = 1e-9;
      if (u < -eps || v < -eps || u + v > 1 + eps) continue;
      const double s = u + v;
      const ARGB edge = s > 0 ? LerpArgb(surround[i], surround[(i + 1) % n], v / s) : surround[i];
      *out = LerpArgb(centreColor, edge, std::min(1.0, s));
      return true;
    }
    return false;
  }
};

struct GpPen {
  ARGB color = 0;
  REAL width = 1;
  std::unique_ptr<GpBrush> brush;  // replaces the colour when set
};

struct GpImage {
  virtual ~GpImage() = default;
};

struct GpBitmap : GpImage {
  int width = 0, height = 0;
  PixelFormat format = PixelFormat32bppARGB;
  std::vector<std::uint32_t> own;
  BYTE* scan0 = nullptr;
  INT stride = 0;
  bool locked = false;
  std::vector<std::uint32_t> lockBuffer;
  GpRect lockRect;
  UINT lockFlags = 0;
  PixelFormat lockFormat = 0;

  std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(scan0 + std::ptrdiff_t(y) * stride); }
  std::uint32_t Premultiplied(int x, int y) const { return ToPremulPixel(Row(y)[x], format); }
};

struct CGpEffect {
  GUID kind;
  BlurParams blur;
};

namespace {

GpBitmap* NewBitmap(int w, int h, PixelFormat f) {
  auto* b = new (std::nothrow) GpBitmap;
  if (!b) return nullptr;
  b->width = w, b->height = h, b->format = f;
  b->own.assign(std::size_t(w) * h, 0);
  b->scan0 = reinterpret_cast<BYTE*>(b->own.data());
  b->stride = w * 4;
  return b;
}

// World (the DC's logical coordinates) to the physical pixels of one access.
struct Mapping {
  double ox = 0, oy = 0;
  bool mirrored = false;
  double width = 0;
  Mapping(const DC& dc, const PaintAccess& pa) {
    const POINT o = dc.ToDevice(POINT{0, 0});
    ox = o.x, oy = o.y, mirrored = pa.mirrored(), width = pa.extent().cx;
  }
  PointD ToPhysical(PointD p) const {
    const double x = p.x + ox;
    return {mirrored ? width - x : x, p.y + oy};
  }
  PointD ToWorld(double px, double py) const { return {(mirrored ? width - px : px) - ox, py - oy}; }
};

// Composes one premultiplied source pixel with the given coverage into a stored pixel.
void Compose(std::uint32_t* dst, const Premul& src, double cover, CompositingMode mode) {
  const Premul d = PremulFromPixel(*dst);
  Premul out;
  if (mode == CompositingModeSourceCopy) {
    for (int k = 0; k < 4; ++k) out[k] = src[k] * cover + d[k] * (1 - cover);
  } else {
    const double keep = 1 - src[3] * cover / 255;
    for (int k = 0; k < 4; ++k) out[k] = src[k] * cover + d[k] * keep;
  }
  *dst = PixelFromPremul(out);
}

bool Antialiased(SmoothingMode m) {
  return m == SmoothingModeHighQuality || m == SmoothingModeAntiAlias || m == SmoothingModeAntiAlias8x8;
}

bool Finite(double v) { return std::isfinite(v); }

// Fills world-space polygons with a brush.
GpStatus FillShapes(GpGraphics* g, const GpBrush& brush, const std::vector<std::vector<PointD>>& shapes,
                    bool keepWinding = false) {
  DC* dc = gdi::FindDC(g->dc);
  if (!dc) return InvalidParameter;
  PaintAccess pa(*dc);
  if (pa.Empty()) return Ok;
  const Mapping map(*dc, pa);
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  std::vector<std::vector<PointD>> physical;
  for (const auto& shape : shapes) {
    auto& ph = physical.emplace_back();
    for (const PointD& p : shape) {
      if (!Finite(p.x) || !Finite(p.y)) return InvalidParameter;
      ph.push_back(map.ToPhysical(p));
      x0 = std::min(x0, ph.back().x), y0 = std::min(y0, ph.back().y);
      x1 = std::max(x1, ph.back().x), y1 = std::max(y1, ph.back().y);
    }
  }
  const RECT clipBox = pa.clip().Box();
  RECT box{std::max<LONG>(clipBox.left, LONG(std::max(-1e9, std::floor(x0)))),
           std::max<LONG>(clipBox.top, LONG(std::max(-1e9, std::floor(y0)))),
           std::min<LONG>(clipBox.right, LONG(std::min(1e9, std::ceil(x1)))),
           std::min<LONG>(clipBox.bottom, LONG(std::min(1e9, std::ceil(y1))))};
  if (box.left >= box.right || box.top >= box.bottom) return Ok;
  // A rectangle along the axes on whole pixels covers every pixel of its box fully (the rasteriser finds exactly
  // 1 there too), so its coverage is not accumulated.
  bool wholePixels = physical.size() == 1 && physical[0].size() == 4;
  if (wholePixels) {
    const auto& q = physical[0];
    for (const PointD& p : q) wholePixels = wholePixels && p.x == std::floor(p.x) && p.y == std::floor(p.y);
    wholePixels = wholePixels && ((q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x) ||
                                  (q[0].x == q[1].x && q[1].y == q[2].y && q[2].x == q[3].x && q[3].y == q[0].y));
  }
  std::optional<Coverage> cov;
  if (!wholePixels) {
    cov.emplace(box);
    for (auto& ph : physical) keepWinding ? cov->AddPath(ph) : cov->AddPolygon(std::move(ph));
  }
  const bool aa = Antialiased(g->smoothing);
  // The brush is asked once per row or once per column where its colour does not change along them (solid fills,
  // gradients along one axis); the pixels of a run composed alike (the same stored pixel, colour and coverage)
  // take the result of the first, so that a fill costs about one comparison per pixel.
  struct BrushColor {
    ARGB color = 0;
    bool paints = false;
  };
  const bool sameAlongRows = brush.SameAlongRows();
  std::vector<BrushColor> columns;
  if (!sameAlongRows && brush.SameAlongColumns()) {
    columns.resize(std::size_t(box.right - box.left));
    for (int x = box.left; x < box.right; ++x) {
      const PointD w = map.ToWorld(x + 0.5, box.top + 0.5);
      BrushColor& b = columns[std::size_t(x - box.left)];
      b.paints = brush.ColorAt(w.x, w.y, &b.color);
    }
  }
  struct Composed {
    bool valid = false;
    ARGB color = 0;
    double cover = 0;
    std::uint32_t before = 0, after = 0;
  } last;
  Premul src{};
  bool srcValid = false;
  ARGB srcColor = 0;
  std::vector<float> row;
  if (wholePixels) row.assign(std::size_t(box.right - box.left), 1.0f);
  int rowY = box.top - 1;
  pa.clip().ForEachRect(box, [&](const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y) {
      if (cov && y != rowY) cov->Row(y - box.top, row), rowY = y;
      BrushColor rowColor;
      bool rowAsked = false;
      std::uint32_t* out = pa.Row(y);
      for (int x = r.left; x < r.right; ++x) {
        double c = row[x - box.left];
        if (!aa) c = c >= 0.5 ? 1 : 0;
        if (c <= 0) continue;
        BrushColor b;
        if (sameAlongRows) {
          if (!rowAsked) {
            const PointD w = map.ToWorld(x + 0.5, y + 0.5);
            rowColor.paints = brush.ColorAt(w.x, w.y, &rowColor.color);
            rowAsked = true;
          }
          b = rowColor;
        } else if (!columns.empty()) {
          b = columns[std::size_t(x - box.left)];
        } else {
          const PointD w = map.ToWorld(x + 0.5, y + 0.5);
          b.paints = brush.ColorAt(w.x, w.y, &b.color);
        }
        if (!b.paints) continue;
        std::uint32_t& px = out[x];
        if (last.valid && px == last.before && b.color == last.color && c == last.cover) {
          px = last.after;
          continue;
        }
        if (!srcValid || b.color != srcColor) src = PremulFromArgb(b.color), srcColor = b.color, srcValid = true;
        last.before = px;
        Compose(&px, src, c, g->compositing);
        last = {true, b.color, c, last.before, px};
        // Along a row of one colour the run of like pixels (same coverage, same stored pixel) is written at once.
        if (sameAlongRows) {
          const float rawCover = row[x - box.left];
          const std::uint32_t before = last.before, after = last.after;
          int next = x + 1;
          while (next < r.right && row[next - box.left] == rawCover && out[next] == before) out[next++] = after;
          x = next - 1;
        }
      }
    }
  });
  return Ok;
}

// The outline of a pen along a path: one rectangle per segment and, for closed paths, a miter (or, past the
// limit, bevel) wedge at each corner.
std::vector<std::vector<PointD>> StrokeShapes(const std::vector<PointD>& pts, double width, bool closed) {
  std::vector<std::vector<PointD>> shapes;
  const double h = std::max(1.0, width) / 2;
  const std::size_t n = pts.size();
  const std::size_t segments = closed ? n : n - 1;
  auto unit = [](PointD a, PointD b, PointD* d) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len == 0) return false;
    *d = {(b.x - a.x) / len, (b.y - a.y) / len};
    return true;
  };
  for (std::size_t i = 0; i < segments; ++i) {
    const PointD a = pts[i], b = pts[(i + 1) % n];
    PointD d;
    if (!unit(a, b, &d)) continue;
    const PointD nrm{-d.y * h, d.x * h};
    shapes.push_back({{a.x + nrm.x, a.y + nrm.y},
                      {b.x + nrm.x, b.y + nrm.y},
                      {b.x - nrm.x, b.y - nrm.y},
                      {a.x - nrm.x, a.y - nrm.y}});
  }
  if (!closed) return shapes;
  constexpr double kMiterLimit = 10;
  for (std::size_t i = 0; i < n; ++i) {
    const PointD prev = pts[(i + n - 1) % n], v = pts[i], next = pts[(i + 1) % n];
    PointD d0, d1;
    if (!unit(prev, v, &d0) || !unit(v, next, &d1)) continue;
    const double cross = d0.x * d1.y - d0.y * d1.x;
    if (std::fabs(cross) < 1e-9) continue;
    const double side = cross > 0 ? -1 : 1;  // the outer side of the turn
    const PointD n0{-d0.y * side, d0.x * side}, n1{-d1.y * side, d1.x * side};
    const PointD a{v.x + n0.x * h, v.y + n0.y * h}, b{v.x + n1.x * h, v.y + n1.y * h};
    PointD m{n0.x + n1.x, n0.y + n1.y};
    const double mlen = std::hypot(m.x, m.y);
    const double cosHalf = mlen / 2;
    if (mlen < 1e-12 || 1 / cosHalf > kMiterLimit) {
      shapes.push_back({v, a, b});
    } else {
      const double reach = h / cosHalf;
      shapes.push_back({v, a, {v.x + m.x / mlen * reach, v.y + m.y / mlen * reach}, b});
    }
  }
  return shapes;
}

GpStatus Stroke(GpGraphics* g, GpPen* pen, const std::vector<PointD>& pts, bool closed) {
  if (!g || !pen || pts.size() < 2) return InvalidParameter;
  GpSolidFill solid;
  solid.color = pen->color;
  return FillShapes(g, pen->brush ? *pen->brush : solid, StrokeShapes(pts, pen->width, closed));
}

std::vector<PointD> ToPoints(const GpPointF* p, INT count) {
  std::vector<PointD> out;
  for (INT i = 0; i < count; ++i) out.push_back({p[i].X, p[i].Y});
  return out;
}

// Draws the source rectangle of an image onto the parallelogram whose upper-left, upper-right and lower-left
// corners are given, sampling at the source point each destination pixel centre maps back to.
GpStatus DrawImageAffine(GpGraphics* g, GpBitmap* img, double sx, double sy, double sw, double sh,
                         const PointD corners[3]) {
  if (!g || !img || img->locked) return InvalidParameter;
  if (sw <= 0 || sh <= 0) return Ok;
  DC* dc = gdi::FindDC(g->dc);
  if (!dc) return InvalidParameter;
  PaintAccess pa(*dc);
  if (pa.Empty()) return Ok;
  const Mapping map(*dc, pa);
  const PointD p0 = map.ToPhysical(corners[0]), p1 = map.ToPhysical(corners[1]), p2 = map.ToPhysical(corners[2]);
  const double ux = p1.x - p0.x, uy = p1.y - p0.y, vx = p2.x - p0.x, vy = p2.y - p0.y;
  const double det = ux * vy - uy * vx;
  if (!Finite(det) || std::fabs(det) < 1e-12) return Ok;
  const double xs[4] = {p0.x, p1.x, p2.x, p1.x + vx}, ys[4] = {p0.y, p1.y, p2.y, p1.y + vy};
  const RECT clipBox = pa.clip().Box();
  const RECT box{std::max<LONG>(clipBox.left, LONG(std::max(-1e9, std::floor(*std::min_element(xs, xs + 4))))),
                 std::max<LONG>(clipBox.top, LONG(std::max(-1e9, std::floor(*std::min_element(ys, ys + 4))))),
                 std::min<LONG>(clipBox.right, LONG(std::min(1e9, std::ceil(*std::max_element(xs, xs + 4))))),
                 std::min<LONG>(clipBox.bottom, LONG(std::min(1e9, std::ceil(*std::max_element(ys, ys + 4)))))};
  if (box.left >= box.right || box.top >= box.bottom) return Ok;
  // Samples stay inside both the source rectangle and the image.
  const int minX = std::clamp(int(std::floor(sx)), 0, img->width - 1);
  const int minY = std::clamp(int(std::floor(sy)), 0, img->height - 1);
  const int maxX = std::clamp(int(std::ceil(sx + sw)) - 1, minX, img->width - 1);
  const int maxY = std::clamp(int(std::ceil(sy + sh)) - 1, minY, img->height - 1);
  const bool nearest = g->interpolation == InterpolationModeNearestNeighbor;
  auto sample = [&](double u, double v) {
    if (nearest)
      return PremulFromPixel(
          img->Premultiplied(std::clamp(int(std::floor(u)), minX, maxX), std::clamp(int(std::floor(v)), minY, maxY)));
    const double fx = std::clamp(u - 0.5, double(minX), double(maxX)),
                 fy = std::clamp(v - 0.5, double(minY), double(maxY));
    const int x0 = int(fx), y0 = int(fy), x1 = std::min(x0 + 1, maxX), y1 = std::min(y0 + 1, maxY);
    const double ax = fx - x0, ay = fy - y0;
    const Premul c00 = PremulFromPixel(img->Premultiplied(x0, y0)), c10 = PremulFromPixel(img->Premultiplied(x1, y0));
    const Premul c01 = PremulFromPixel(img->Premultiplied(x0, y1)), c11 = PremulFromPixel(img->Premultiplied(x1, y1));
    Premul c;
    for (int k = 0; k < 4; ++k)
      c[k] = (c00[k] * (1 - ax) + c10[k] * ax) * (1 - ay) + (c01[k] * (1 - ax) + c11[k] * ax) * ay;
    return c;
  };
  constexpr double eps = 1e-9;
  pa.clip().ForEachRect(box, [&](const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const double qx = x + 0.5 - p0.x, qy = y + 0.5 - p0.y;
        const double a = (qx * vy - qy * vx) / det, b = (ux * qy - uy * qx) / det;
        if (a < -eps || b < -eps || a >= 1 - eps || b >= 1 - eps) continue;
        Compose(pa.At(x, y), sample(sx + a * sw, sy + b * sh), 1, g->compositing);
      }
  });
  return Ok;
}

// Separable Gaussian of standard deviation radius / 2, cut at the radius; edges repeat the border pixels.
void Blur(std::vector<Premul>& px, int w, int h, double radius) {
  const int reach = std::min(255, int(std::floor(radius)));
  if (reach < 1 || w <= 0 || h <= 0) return;
  const double sigma = radius / 2;
  std::vector<double> k(reach + 1);
  double sum = 0;
  for (int i = 0; i <= reach; ++i) sum += (k[i] = std::exp(-double(i * i) / (2 * sigma * sigma))) * (i ? 2 : 1);
  for (double& v : k) v /= sum;
  std::vector<Premul> tmp(px.size());
  auto pass = [&](const std::vector<Premul>& in, std::vector<Premul>& out, bool horizontal) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Premul acc{};
        for (int i = -reach; i <= reach; ++i) {
          const int sx = horizontal ? std::clamp(x + i, 0, w - 1) : x;
          const int sy = horizontal ? y : std::clamp(y + i, 0, h - 1);
          const Premul& c = in[std::size_t(sy) * w + sx];
          for (int q = 0; q < 4; ++q) acc[q] += c[q] * k[std::abs(i)];
        }
        out[std::size_t(y) * w + x] = acc;
      }
  };
  pass(px, tmp, true);
  pass(tmp, px, false);
}

}  // namespace

// ---- Start-up ----------------------------------------------------------------------------------------------------
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion != 1) return GpStatus(17);  // UnsupportedGdiplusVersion
  *token = ULONG_PTR(++gStarted);
  return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
  if (token == 0) return;
  int n = gStarted.load();
  while (n > 0 && !gStarted.compare_exchange_weak(n, n - 1)) {
  }
}

// ---- Graphics ----------------------------------------------------------------------------------------------------
GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
  if (!graphics) return InvalidParameter;
  *graphics = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  if (!gdi::FindDC(hdc)) return OutOfMemory;  // what the platform answers for a bad DC
  *graphics = new GpGraphics{hdc};
  return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  delete graphics;
  return Ok;
}

GpStatus GdipSetSmoothingMode(GpGraphics* g, SmoothingMode mode) {
  if (!g || mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8) return InvalidParameter;
  g->smoothing = mode;
  return Ok;
}

GpStatus GdipSetCompositingMode(GpGraphics* g, CompositingMode mode) {
  if (!g || (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy)) return InvalidParameter;
  g->compositing = mode;
  return Ok;
}

GpStatus GdipSetCompositingQuality(GpGraphics* g, CompositingQuality quality) {
  if (!g || quality < CompositingQualityDefault || quality > CompositingQualityAssumeLinear) return InvalidParameter;
  g->quality = quality;
  return Ok;
}

GpStatus GdipSetInterpolationMode(GpGraphics* g, InterpolationMode mode) {
  if (!g || mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) return InvalidParameter;
  g->interpolation = mode;
  return Ok;
}

// ---- Pens and brushes --------------------------------------------------------------------------------------------
GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) {
  if (!pen) return InvalidParameter;
  *pen = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  if (!std::isfinite(width) || width < 0 || (unit != UnitWorld && unit != UnitPixel)) return InvalidParameter;
  *pen = new GpPen{color, width, nullptr};
  return Ok;
}

GpStatus GdipSetPenBrushFill(GpPen* pen, GpBrush* brush) {
  if (!pen || !brush) return InvalidParameter;
  pen->brush = brush->Clone();
  return Ok;
}

GpStatus GdipDeletePen(GpPen* pen) {
  if (!pen) return InvalidParameter;
  delete pen;
  return Ok;
}

GpStatus GdipDrawLine(GpGraphics* g, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  return Stroke(g, pen, {{x1, y1}, {x2, y2}}, false);
}

GpStatus GdipDrawPolygon(GpGraphics* g, GpPen* pen, const GpPointF* points, INT count) {
  if (!points || count < 2) return InvalidParameter;
  return Stroke(g, pen, ToPoints(points, count), true);
}

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
  if (!brush) return InvalidParameter;
  *brush = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  *brush = new GpSolidFill;
  (*brush)->color = color;
  return Ok;
}

GpStatus GdipCreateLineBrush(const GpPointF* point1, const GpPointF* point2, ARGB color1, ARGB color2, GpWrapMode wrap,
                             GpLineGradient** brush) {
  if (!brush) return InvalidParameter;
  *brush = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  if (!point1 || !point2 || wrap < WrapModeTile || wrap > WrapModeClamp) return InvalidParameter;
  if (point1->X == point2->X && point1->Y == point2->Y) return OutOfMemory;  // the platform's answer
  auto* b = new GpLineGradient;
  b->p1 = {point1->X, point1->Y}, b->p2 = {point2->X, point2->Y};
  b->c1 = color1, b->c2 = color2, b->wrap = wrap;
  *brush = b;
  return Ok;
}

GpStatus GdipCreatePathGradient(const GpPointF* points, INT count, GpWrapMode wrap, GpPathGradient** brush) {
  if (!brush) return InvalidParameter;
  *brush = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  if (!points || count < 3 || wrap < WrapModeTile || wrap > WrapModeClamp) return InvalidParameter;
  auto* b = new GpPathGradient;
  b->points = ToPoints(points, count);
  for (const PointD& p : b->points) b->centre.x += p.x / count, b->centre.y += p.y / count;
  b->surround.assign(count, 0xFFFFFFFF);
  *brush = b;
  return Ok;
}

GpStatus GdipSetPathGradientCenterColor(GpPathGradient* brush, ARGB color) {
  if (!brush) return InvalidParameter;
  brush->centreColor = color;
  return Ok;
}

GpStatus GdipSetPathGradientSurroundColorsWithCount(GpPathGradient* brush, const ARGB* colors, INT* count) {
  if (!brush || !colors || !count || *count < 1 || std::size_t(*count) > brush->points.size()) return InvalidParameter;
  // Points past the colours given take the last one.
  for (std::size_t i = 0; i < brush->surround.size(); ++i)
    brush->surround[i] = colors[std::min<INT>(INT(i), *count - 1)];
  return Ok;
}

GpStatus GdipDeleteBrush(GpBrush* brush) {
  if (!brush) return InvalidParameter;
  delete brush;
  return Ok;
}

GpStatus GdipFillRectangle(GpGraphics* g, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
  if (!g || !brush) return InvalidParameter;
  if (width <= 0 || height <= 0) return Ok;
  return FillShapes(g, *brush, {{{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}}});
}

GpStatus GdipFillPolygon(GpGraphics* g, GpBrush* brush, const GpPointF* points, INT count, GpFillMode mode) {
  if (!g || !brush || !points || count < 3 || (mode != FillModeAlternate && mode != FillModeWinding))
    return InvalidParameter;
  return FillShapes(g, *brush, {ToPoints(points, count)}, true);
}

// ---- Bitmaps -----------------------------------------------------------------------------------------------------
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap) {
  if (!bitmap) return InvalidParameter;
  *bitmap = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  if (width <= 0 || height <= 0 || !SupportedFormat(format) || std::int64_t(width) * height > (1 << 28))
    return InvalidParameter;
  if (scan0 && (stride % 4 != 0 || std::abs(std::int64_t(stride)) < std::int64_t(width) * 4)) return InvalidParameter;
  GpBitmap* b = NewBitmap(width, height, format);
  if (!b) return OutOfMemory;
  if (scan0) {
    b->own.clear();
    b->scan0 = scan0, b->stride = stride;
  }
  *bitmap = b;
  return Ok;
}

GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE, GpBitmap** bitmap) {
  if (!bitmap) return InvalidParameter;
  *bitmap = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  auto* src = gdi::Find<BitmapObject>(hbm);
  if (!src || src->width <= 0 || src->height <= 0) return InvalidParameter;
  GpBitmap* b = NewBitmap(src->width, src->height, PixelFormat32bppRGB);
  if (!b) return OutOfMemory;
  gdi::ReadBitmapPixels(*src, b->own.data());
  for (auto& p : b->own) p |= 0xFF000000u;
  *bitmap = b;
  return Ok;
}

GpStatus GdipCreateHBITMAPFromBitmap(GpBitmap* bitmap, HBITMAP* hbm, ARGB background) {
  if (!bitmap || !hbm || bitmap->locked) return InvalidParameter;
  *hbm = nullptr;
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = bitmap->width;
  bi.bmiHeader.biHeight = -bitmap->height;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP out = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!out || !bits) return OutOfMemory;
  const Premul bg = PremulFromArgb(background);
  auto* dst = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < bitmap->height; ++y)
    for (int x = 0; x < bitmap->width; ++x) {
      const Premul s = PremulFromPixel(bitmap->Premultiplied(x, y));
      Premul c;
      for (int k = 0; k < 4; ++k) c[k] = s[k] + bg[k] * (1 - s[3] / 255);
      dst[std::size_t(y) * bitmap->width + x] = PixelFromPremul(c);
    }
  *hbm = out;
  return Ok;
}

GpStatus GdipBitmapLockBits(GpBitmap* b, const GpRect* rect, UINT flags, PixelFormat format, BitmapData* data) {
  if (!b || !data || !SupportedFormat(format) || !(flags & (ImageLockModeRead | ImageLockModeWrite)))
    return InvalidParameter;
  if (b->locked) return WrongState;
  const GpRect r = rect ? *rect : GpRect{0, 0, b->width, b->height};
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.X > b->width - r.Width || r.Y > b->height - r.Height)
    return InvalidParameter;
  const bool user = flags & ImageLockModeUserInputBuf;
  if (user && (!data->Scan0 || std::abs(std::int64_t(data->Stride)) < std::int64_t(r.Width) * 4))
    return InvalidParameter;
  if (!user) {
    b->lockBuffer.assign(std::size_t(r.Width) * r.Height, 0);
    data->Scan0 = b->lockBuffer.data();
    data->Stride = r.Width * 4;
  }
  data->Width = r.Width, data->Height = r.Height, data->PixelFormat = format;
  if (flags & ImageLockModeRead)
    for (int y = 0; y < r.Height; ++y) {
      auto* out = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(data->Scan0) + std::ptrdiff_t(y) * data->Stride);
      for (int x = 0; x < r.Width; ++x) {
        const std::uint32_t raw = b->Row(r.Y + y)[r.X + x];
        out[x] = format == b->format ? raw : FromPremulPixel(ToPremulPixel(raw, b->format), format);
      }
    }
  b->locked = true, b->lockRect = r, b->lockFlags = flags, b->lockFormat = format;
  return Ok;
}

GpStatus GdipBitmapUnlockBits(GpBitmap* b, BitmapData* data) {
  if (!b || !data) return InvalidParameter;
  if (!b->locked) return WrongState;
  if (b->lockFlags & ImageLockModeWrite) {
    const GpRect& r = b->lockRect;
    for (int y = 0; y < r.Height; ++y) {
      const auto* in =
          reinterpret_cast<const std::uint32_t*>(static_cast<BYTE*>(data->Scan0) + std::ptrdiff_t(y) * data->Stride);
      for (int x = 0; x < r.Width; ++x)
        b->Row(r.Y + y)[r.X + x] =
            b->lockFormat == b->format ? in[x] : FromPremulPixel(ToPremulPixel(in[x], b->lockFormat), b->format);
    }
  }
  b->locked = false;
  b->lockBuffer.clear();
  b->lockBuffer.shrink_to_fit();
  return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
  if (!image) return InvalidParameter;
  delete image;
  return Ok;
}

GpStatus GdipDrawImageRectRect(GpGraphics* g, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth, REAL dstheight,
                               REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, GpUnit srcUnit, const void*, void*,
                               void*) {
  if (srcUnit != UnitPixel && srcUnit != UnitWorld) return NotImplemented;
  const PointD corners[3] = {{dstx, dsty}, {dstx + dstwidth, dsty}, {dstx, dsty + dstheight}};
  return DrawImageAffine(g, static_cast<GpBitmap*>(image), srcx, srcy, srcwidth, srcheight, corners);
}

GpStatus GdipDrawImagePoints(GpGraphics* g, GpImage* image, const GpPointF* points, INT count) {
  if (!points || count != 3 || !image) return InvalidParameter;
  auto* b = static_cast<GpBitmap*>(image);
  const PointD corners[3] = {{points[0].X, points[0].Y}, {points[1].X, points[1].Y}, {points[2].X, points[2].Y}};
  return DrawImageAffine(g, b, 0, 0, b->width, b->height, corners);
}

// ---- Effects -----------------------------------------------------------------------------------------------------
GpStatus GdipCreateEffect(GUID guid, CGpEffect** effect) {
  if (!effect) return InvalidParameter;
  *effect = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  if (!(guid == BlurEffectGuid)) return NotImplemented;
  *effect = new CGpEffect{guid, {}};
  return Ok;
}

GpStatus GdipSetEffectParameters(CGpEffect* effect, const void* params, UINT size) {
  if (!effect || !params || size != sizeof(BlurParams)) return InvalidParameter;
  BlurParams p;
  std::memcpy(&p, params, sizeof p);
  if (!std::isfinite(p.radius) || p.radius < 0 || p.radius > 255) return InvalidParameter;
  effect->blur = p;
  return Ok;
}

GpStatus GdipDeleteEffect(CGpEffect* effect) {
  if (!effect) return InvalidParameter;
  delete effect;
  return Ok;
}

GpStatus GdipBitmapCreateApplyEffect(GpBitmap** inputs, INT count, CGpEffect* effect, RECT* roi, RECT* outputRect,
                                     GpBitmap** output, BOOL useAuxData, void** auxData, INT* auxDataSize) {
  if (!inputs || count != 1 || !inputs[0] || !effect || !output) return InvalidParameter;
  *output = nullptr;
  if (useAuxData && auxData) *auxData = nullptr;
  if (useAuxData && auxDataSize) *auxDataSize = 0;
  GpBitmap* src = inputs[0];
  if (src->locked) return WrongState;
  RECT r{0, 0, src->width, src->height};
  if (roi) {
    r = RECT{std::max<LONG>(roi->left, 0), std::max<LONG>(roi->top, 0), std::min<LONG>(roi->right, src->width),
             std::min<LONG>(roi->bottom, src->height)};
    if (r.left >= r.right || r.top >= r.bottom) return InvalidParameter;
  }
  const int w = r.right - r.left, h = r.bottom - r.top;
  std::vector<Premul> px(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[std::size_t(y) * w + x] = PremulFromPixel(src->Premultiplied(r.left + x, r.top + y));
  Blur(px, w, h, effect->blur.radius);
  GpBitmap* out = NewBitmap(w, h, PixelFormat32bppPARGB);
  if (!out) return OutOfMemory;
  for (std::size_t i = 0; i < px.size(); ++i) out->own[i] = PixelFromPremul(px[i]);
  if (outputRect) *outputRect = RECT{0, 0, w, h};
  *output = out;
  return Ok;
}

// ---- Module table ------------------------------------------------------------------------------------------------
const std::vector<ExportedEntry>& GdiExportedEntries() {
  static const std::vector<ExportedEntry> entries = [] {
    std::vector<ExportedEntry> e;
    auto add = [&](std::string_view name, auto fn) { e.push_back({"gdiplus", name, reinterpret_cast<void*>(fn)}); };
#define LTR_GDIPLUS_EXPORT(f) add(#f, &f)
    LTR_GDIPLUS_EXPORT(GdiplusStartup);
    LTR_GDIPLUS_EXPORT(GdiplusShutdown);
    LTR_GDIPLUS_EXPORT(GdipCreateFromHDC);
    LTR_GDIPLUS_EXPORT(GdipDeleteGraphics);
    LTR_GDIPLUS_EXPORT(GdipSetSmoothingMode);
    LTR_GDIPLUS_EXPORT(GdipSetCompositingMode);
    LTR_GDIPLUS_EXPORT(GdipSetCompositingQuality);
    LTR_GDIPLUS_EXPORT(GdipSetInterpolationMode);
    LTR_GDIPLUS_EXPORT(GdipCreatePen1);
    LTR_GDIPLUS_EXPORT(GdipSetPenBrushFill);
    LTR_GDIPLUS_EXPORT(GdipDeletePen);
    LTR_GDIPLUS_EXPORT(GdipDrawLine);
    LTR_GDIPLUS_EXPORT(GdipDrawPolygon);
    LTR_GDIPLUS_EXPORT(GdipCreateSolidFill);
    LTR_GDIPLUS_EXPORT(GdipCreateLineBrush);
    LTR_GDIPLUS_EXPORT(GdipCreatePathGradient);
    LTR_GDIPLUS_EXPORT(GdipSetPathGradientCenterColor);
    LTR_GDIPLUS_EXPORT(GdipSetPathGradientSurroundColorsWithCount);
    LTR_GDIPLUS_EXPORT(GdipDeleteBrush);
    LTR_GDIPLUS_EXPORT(GdipFillRectangle);
    LTR_GDIPLUS_EXPORT(GdipFillPolygon);
    LTR_GDIPLUS_EXPORT(GdipCreateBitmapFromScan0);
    LTR_GDIPLUS_EXPORT(GdipCreateBitmapFromHBITMAP);
    LTR_GDIPLUS_EXPORT(GdipCreateHBITMAPFromBitmap);
    LTR_GDIPLUS_EXPORT(GdipBitmapLockBits);
    LTR_GDIPLUS_EXPORT(GdipBitmapUnlockBits);
    LTR_GDIPLUS_EXPORT(GdipDisposeImage);
    LTR_GDIPLUS_EXPORT(GdipDrawImageRectRect);
    LTR_GDIPLUS_EXPORT(GdipDrawImagePoints);
    LTR_GDIPLUS_EXPORT(GdipCreateEffect);
    LTR_GDIPLUS_EXPORT(GdipSetEffectParameters);
    LTR_GDIPLUS_EXPORT(GdipDeleteEffect);
    LTR_GDIPLUS_EXPORT(GdipBitmapCreateApplyEffect);
#undef LTR_GDIPLUS_EXPORT
    e.push_back({"msimg32", "GradientFill", reinterpret_cast<void*>(&GradientFill)});
    return e;
  }();
  return entries;
}

}  // namespace win
