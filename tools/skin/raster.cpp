#include "tools/skin/raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace opus {

std::string Rgb::Option() const {
  return std::to_string(std::uint32_t(b) << 16 | std::uint32_t(g) << 8 | std::uint32_t(r));
}

Rgb Mix(Rgb a, Rgb b, double t) {
  auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

Shape RoundRect(double l, double t, double r, double b, double radius) {
  return RoundRect(l, t, r, b, radius, radius, radius, radius);
}

Shape RoundRect(double l, double t, double r, double b, double tl, double tr, double br, double bl) {
  const double cx = (l + r) / 2, cy = (t + b) / 2, hw = (r - l) / 2, hh = (b - t) / 2;
  return [=](double x, double y) {
    const double px = x - cx, py = y - cy;
    const double rad = px < 0 ? (py < 0 ? tl : bl) : (py < 0 ? tr : br);
    const double qx = std::abs(px) - hw + rad, qy = std::abs(py) - hh + rad;
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0) - rad;
  };
}

Shape Circle(double cx, double cy, double radius) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) - radius; };
}

Shape Stroke(std::vector<Point> points, double width) {
  return [points = std::move(points), half = width / 2](double x, double y) {
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const Point a = points[i], b = points[i + 1];
      const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      const double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0;
      best = std::min(best, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
    }
    return best - half;
  };
}

Shape Minus(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}

Shape Union(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

Paint Solid(Rgb c) {
  return [c](double, double) { return c; };
}

Paint Vertical(Rgb top, Rgb bottom, double y0, double y1) {
  return [=](double, double y) { return Mix(top, bottom, y1 > y0 ? std::clamp((y - y0) / (y1 - y0), 0.0, 1.0) : 0); };
}

Canvas::Canvas(int width, int height) : width_(width), height_(height), px_(std::size_t(width) * height) {}

void Canvas::Over(int x, int y, Rgb c, double a) {
  if (a <= 0) return;
  Px& p = px_[Index(x, y)];
  p.r = c.r / 255.0 * a + p.r * (1 - a);
  p.g = c.g / 255.0 * a + p.g * (1 - a);
  p.b = c.b / 255.0 * a + p.b * (1 - a);
  p.a = a + p.a * (1 - a);
}

void Canvas::Fill(const Shape& shape, const Paint& paint, double opacity) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      const double cover = std::clamp(0.5 - shape(cx, cy), 0.0, 1.0);
      if (cover > 0) Over(x, y, paint(cx, cy), cover * opacity);
    }
}

void Canvas::Halo(const Shape& shape, Rgb colour, double opacity, double spread) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const double d = shape(x + 0.5, y + 0.5);
      if (d >= spread) continue;
      // A smooth fall-off: the square of the remaining share, as a blurred edge looks.
      const double t = d <= 0 ? 1 : 1 - d / spread;
      Over(x, y, colour, opacity * t * t);
    }
}

void Canvas::Put(const Canvas& c, int x, int y) {
  for (int j = 0; j < c.height_; ++j)
    for (int i = 0; i < c.width_; ++i)
      if (x + i >= 0 && x + i < width_ && y + j >= 0 && y + j < height_)
        px_[Index(x + i, y + j)] = c.px_[c.Index(i, j)];
}

std::uint32_t Canvas::Straight(int x, int y) const {
  const Px& p = px_[Index(x, y)];
  if (p.a <= 0) return 0;
  auto ch = [&](double v) { return std::uint32_t(std::clamp(std::lround(v / p.a * 255), 0L, 255L)); };
  return std::uint32_t(std::lround(std::clamp(p.a, 0.0, 1.0) * 255)) << 24 | ch(p.r) << 16 | ch(p.g) << 8 | ch(p.b);
}

}  // namespace opus
