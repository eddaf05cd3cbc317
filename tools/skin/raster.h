#pragma once
// A small antialiased rasteriser for the skin generator. Shapes are signed distance functions (negative inside,
// in pixels); a pixel is covered by the share the distance at its centre gives over one pixel, which draws soft
// one-pixel edges without supersampling. Pixels are premultiplied RGBA in 0..1.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace opus {

struct Rgb {
  int r = 0, g = 0, b = 0;
  // The colour as the skin options write it: a decimal TColor, blue in the high byte.
  std::string Option() const;
  std::uint32_t Value() const { return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); }
};
// `t` of the way from a to b.
Rgb Mix(Rgb a, Rgb b, double t);

struct Point {
  double x, y;
};

using Shape = std::function<double(double x, double y)>;
using Paint = std::function<Rgb(double x, double y)>;

// Rectangles are given by their outer edges: (l, t) to (r, b), as the pixel grid runs.
Shape RoundRect(double l, double t, double r, double b, double radius);
// Radii per corner: top left, top right, bottom right, bottom left.
Shape RoundRect(double l, double t, double r, double b, double tl, double tr, double br, double bl);
Shape Circle(double cx, double cy, double radius);
// A polyline of the given width with round caps and joins.
Shape Stroke(std::vector<Point> points, double width);
// The part of a outside b.
Shape Minus(Shape a, Shape b);
Shape Union(Shape a, Shape b);

Paint Solid(Rgb c);
// From `top` at y0 to `bottom` at y1 (and beyond, held).
Paint Vertical(Rgb top, Rgb bottom, double y0, double y1);

class Canvas {
 public:
  Canvas(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Lays the shape over what is there.
  void Fill(const Shape& shape, const Paint& paint, double opacity = 1);
  void Fill(const Shape& shape, Rgb colour, double opacity = 1) { Fill(shape, Solid(colour), opacity); }
  // A soft shadow or glow: full opacity inside the shape fading to nothing `spread` pixels outside it.
  void Halo(const Shape& shape, Rgb colour, double opacity, double spread);
  // Copies a canvas in at (x, y), replacing what is there.
  void Put(const Canvas& c, int x, int y);
  // Copies one pixel of another canvas to (x, y).
  void CopyPixel(const Canvas& from, int fx, int fy, int x, int y) { px_[Index(x, y)] = from.px_[from.Index(fx, fy)]; }

  // The pixel as 0xAARRGGBB with straight (not premultiplied) colour.
  std::uint32_t Straight(int x, int y) const;
  double Alpha(int x, int y) const { return px_[Index(x, y)].a; }

 private:
  struct Px {
    double r = 0, g = 0, b = 0, a = 0;
  };
  std::size_t Index(int x, int y) const { return std::size_t(y) * width_ + x; }
  void Over(int x, int y, Rgb c, double a);
  int width_, height_;
  std::vector<Px> px_;
};

}  // namespace opus
