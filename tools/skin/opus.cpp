#include "tools/skin/opus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/gdi/image_file.h"

namespace opus {

namespace {

using namespace look;

// ---- Images -------------------------------------------------------------------------------------------------------

enum class Kind { Border = 0, Texture = 1, Glyph = 2 };

// Draw modes of border images.
constexpr int kStretch = 1, kNothingInState0 = 2, kCentre = 4;

// One image: its frames side by side. Masked images carry their transparency and antialiasing in a mask half below
// the frames (0 = take the image, 255 = keep what is under it), which every painter of the engine honours.
struct Image {
  Kind kind = Kind::Border;
  int frames = 1, fw = 0, fh = 0;
  bool masked = true;
  int wl = 0, wt = 0, wr = 0, wb = 0;
  int drawMode = 0;
  std::string file;         // a separate PNG file; empty: in the master bitmap
  bool normalForm = false;  // written in the normalised '&' form
  std::shared_ptr<Canvas> pixels;
  int x = 0, y = 0;  // the place in the master bitmap
  int Height() const { return masked ? 2 * fh : fh; }
};

using FrameFn = std::function<void(Canvas& c, int frame)>;

Image Draw(Kind kind, int frames, int fw, int fh, const FrameFn& draw) {
  Image im;
  im.kind = kind;
  im.frames = frames;
  im.fw = fw;
  im.fh = fh;
  im.masked = kind != Kind::Texture;
  im.pixels = std::make_shared<Canvas>(fw * frames, fh);
  for (int f = 0; f < frames; ++f) {
    Canvas c(fw, fh);
    draw(c, f);
    im.pixels->Put(c, f * fw, 0);
  }
  return im;
}

Image Border(int frames, int fw, int fh, int margin, int drawMode, const FrameFn& draw) {
  Image im = Draw(Kind::Border, frames, fw, fh, draw);
  im.wl = im.wt = im.wr = im.wb = margin;
  im.drawMode = drawMode;
  return im;
}

Image Glyph(int frames, int fw, int fh, const FrameFn& draw) { return Draw(Kind::Glyph, frames, fw, fh, draw); }

Image InFile(Image im, const std::string& file) {
  im.file = file;
  return im;
}

// The four sides a tab or an arrow can face, in the engine's order.
enum Side { kLeft, kTop, kRight, kBottom };

// A frame drawn facing up, turned to face the side (rows become columns for left and right).
Canvas Turned(const Canvas& up, Side side) {
  const bool across = side == kLeft || side == kRight;
  Canvas out(across ? up.Height() : up.Width(), across ? up.Width() : up.Height());
  for (int y = 0; y < up.Height(); ++y)
    for (int x = 0; x < up.Width(); ++x) {
      int tx = x, ty = y;
      switch (side) {
        case kTop: break;
        case kBottom: ty = up.Height() - 1 - y; break;
        case kLeft: tx = y, ty = x; break;
        case kRight: tx = up.Height() - 1 - y, ty = x; break;
      }
      out.CopyPixel(up, x, y, tx, ty);
    }
  return out;
}

// ---- Shapes of the look -------------------------------------------------------------------------------------------

// A rounded box with a 1 px border and a vertical gradient inside.
void Box(Canvas& c, double l, double t, double r, double b, double radius, Rgb border, Rgb top, Rgb bottom) {
  c.Fill(RoundRect(l, t, r, b, radius), border);
  c.Fill(RoundRect(l + 1, t + 1, r - 1, b - 1, std::max(0.0, radius - 1)), Vertical(top, bottom, t + 1, b - 1));
}

void Box(Canvas& c, double radius, Rgb border, Rgb top, Rgb bottom) {
  Box(c, 0, 0, c.Width(), c.Height(), radius, border, top, bottom);
}

// Only the 1 px outline of a rounded box.
void Outline(Canvas& c, double l, double t, double r, double b, double radius, Rgb colour) {
  c.Fill(Minus(RoundRect(l, t, r, b, radius), RoundRect(l + 1, t + 1, r - 1, b - 1, std::max(0.0, radius - 1))),
         colour);
}

// A chevron pointing to the side, centred in a w x h box at (x, y).
Shape Chevron(double x, double y, double w, double h, Side side, double size, double width) {
  const double cx = x + w / 2, cy = y + h / 2, a = size / 2, b = size / 4;
  switch (side) {
    case kTop: return Stroke({{cx - a, cy + b}, {cx, cy - b}, {cx + a, cy + b}}, width);
    case kBottom: return Stroke({{cx - a, cy - b}, {cx, cy + b}, {cx + a, cy - b}}, width);
    case kLeft: return Stroke({{cx + b, cy - a}, {cx - b, cy}, {cx + b, cy + a}}, width);
    default: return Stroke({{cx - b, cy - a}, {cx + b, cy}, {cx - b, cy + a}}, width);
  }
}

// The caption-button symbols, drawn in a box of s x s at (x, y).
enum class Symbol { Close, Max, Restore, Min, Help, None };

Shape SymbolShape(Symbol s, double x, double y, double size) {
  const double w = 1.4, l = x, t = y, r = x + size, b = y + size;
  switch (s) {
    case Symbol::Close: return Union(Stroke({{l, t}, {r, b}}, w), Stroke({{r, t}, {l, b}}, w));
    case Symbol::Max: return Minus(RoundRect(l, t, r, b, 1.5), RoundRect(l + w, t + w, r - w, b - w, 0.5));
    case Symbol::Restore: {
      const double d = size * 0.3;
      const Shape front = Minus(RoundRect(l, t + d, r - d, b, 1.5), RoundRect(l + w, t + d + w, r - d - w, b - w, 0.5));
      const Shape back =
          Minus(Minus(RoundRect(l + d, t, r, b - d, 1.5), RoundRect(l + d + w, t + w, r - w, b - d - w, 0.5)),
                RoundRect(l - 1, t + d - 1, r - d + 1, b + 1, 1.5));
      return Union(front, back);
    }
    case Symbol::Min: return Stroke({{l, b - 1.5}, {r, b - 1.5}}, w);
    case Symbol::Help: {
      // A question mark: an arc over a short stem, and the dot.
      const double cx = (l + r) / 2, rad = size * 0.27;
      std::vector<Point> arc;
      for (int i = 0; i <= 12; ++i) {
        const double a = 3.4 - i * (3.4 + 1.1) / 12;  // from the left, over the top, to the right and down
        arc.push_back({cx + rad * std::cos(a), t + rad + 0.6 - rad * std::sin(a)});
      }
      arc.push_back({cx, t + size * 0.68});
      return Union(Stroke(arc, w), Circle(cx, b - 0.6, 1.1));
    }
    case Symbol::None: break;
  }
  return [](double, double) { return 1e9; };
}

// A caption button: the symbol alone at rest, on a lighter plate under the mouse and on the accent when pressed;
// the close button turns red.
Image CaptionButton(Symbol s, int fw, int fh, double symbol, bool close) {
  return Glyph(3, fw, fh, [=](Canvas& c, int f) {
    // The plates fill the whole frame: the caption's fade shows the frame in a window of its own, whose
    // see-through pixels come out black where no compositing manager runs.
    if (f == 1) c.Fill(RoundRect(0, 0, fw, fh, 0), close ? kCloseHot : Mix(kCaption, kWhite, 0.18));
    if (f == 2) c.Fill(RoundRect(0, 0, fw, fh, 0), close ? kClosePressed : kAccentDark);
    const Rgb ink = f == 0 ? Mix(kCaptionTextInactive, kWhite, 0.5) : kWhite;
    const double x = std::floor((fw - symbol) / 2), y = std::floor((fh - symbol) / 2);
    c.Fill(SymbolShape(s, x + 0.5, y + 0.5, symbol - 1), ink);
  });
}

// A check box: white, grey border; hot and pressed tint the box and turn its border to the accent. The mark is the
// accent colour.
enum class Mark { None, Check, Grayed, Dot };

Image CheckImage(Mark mark, int size, bool round) {
  return Glyph(3, size, size, [=](Canvas& c, int f) {
    const Rgb border = f == 0   ? (mark == Mark::None ? Mix(kLine, kText, 0.25) : kAccent)
                       : f == 1 ? kAccentHot
                                : kAccentDark;
    const Rgb fill = f == 0 ? kWhite : f == 1 ? kAccentTint : Mix(kAccentTint, kAccent, 0.2);
    const double s = size, in = 1;
    if (round) {
      c.Fill(Circle(s / 2, s / 2, s / 2 - in), border);
      c.Fill(Circle(s / 2, s / 2, s / 2 - in - 1.2), fill);
    } else {
      c.Fill(RoundRect(in, in, s - in, s - in, 3), border);
      c.Fill(RoundRect(in + 1.2, in + 1.2, s - in - 1.2, s - in - 1.2, 2), fill);
    }
    const Rgb ink = f == 2 ? kAccentDark : kAccent;
    switch (mark) {
      case Mark::Check:
        c.Fill(Stroke({{s * 0.26, s * 0.52}, {s * 0.43, s * 0.69}, {s * 0.75, s * 0.33}}, s >= 16 ? 2.1 : 1.8), ink);
        break;
      case Mark::Grayed: c.Fill(RoundRect(s * 0.28, s * 0.28, s * 0.72, s * 0.72, 1.5), Mix(ink, kWhite, 0.25)); break;
      case Mark::Dot: c.Fill(Circle(s / 2, s / 2, s * 0.22), ink); break;
      case Mark::None: break;
    }
  });
}

// Arrow glyphs of the scroll and spin buttons: 3 frames (rest, hot, pressed).
Image ArrowGlyph(Side side, int size) {
  return Glyph(3, size, size, [=](Canvas& c, int f) {
    const Rgb ink = f == 0 ? kTextMuted : f == 1 ? kAccent : kAccentDark;
    c.Fill(Chevron(0, 0, size, size, side, size - 2.5, 1.6), ink);
  });
}

// A flat button drawn only under the mouse and when pressed (scroll and spin buttons, tool buttons).
Image FlatButton(int fw, int fh, double radius, double inset) {
  return Border(3, fw, fh, int(radius + inset), kStretch | kCentre | kNothingInState0, [=](Canvas& c, int f) {
    if (f == 0) return;
    const Rgb border = f == 1 ? kAccentHot : kAccentDark;
    const Rgb top = f == 1 ? Mix(kAccentTint, kWhite, 0.4) : kPressedTop;
    const Rgb bottom = f == 1 ? kAccentTint : kPressedBottom;
    Box(c, inset, inset, fw - inset, fh - inset, radius, border, top, bottom);
  });
}

// A tab facing up: rounded top corners; the active tab (frame 2) takes the page's colour and an accent line on
// top, and leaves its bottom open into the page.
Canvas TabFrame(int fw, int fh, int f) {
  Canvas c(fw, fh);
  const double r = kRadius;
  const Rgb border = f == 1 ? kAccentHot : kLine;
  const Rgb top = f == 2 ? kPage : f == 1 ? Mix(kAccentTint, kWhite, 0.5) : Mix(kWindow, kWhite, 0.3);
  const Rgb bottom = f == 2 ? kPage : f == 1 ? kAccentTint : Mix(kWindow, kLine, 0.12);
  const double t = f == 2 ? 0 : 2;
  c.Fill(RoundRect(0, t, fw, fh + (f == 2 ? 2 : 0), r, r, 0, 0), border);
  c.Fill(RoundRect(1, t + 1, fw - 1, fh + (f == 2 ? 2 : -1), r - 1, r - 1, 0, 0), Vertical(top, bottom, t, fh));
  if (f == 2) c.Fill(RoundRect(1, 1, fw - 1, 3.5, r - 1, r - 1, 0, 0), kAccent);
  return c;
}

Image Tab(Side side) {
  const int w = 24, h = 24;  // facing up
  const bool across = side == kLeft || side == kRight;
  return Border(3, across ? h : w, across ? w : h, 6, kStretch | kCentre,
                [side](Canvas& c, int f) { c.Put(Turned(TabFrame(w, h, f), side), 0, 0); });
}

// ---- Options.dat --------------------------------------------------------------------------------------------------

class Options {
 public:
  void Comment(const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = text.find('\n', start);
      lines_.push_back({"; " + text.substr(start, end == std::string::npos ? std::string::npos : end - start), -1});
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  void Section(const std::string& name, const std::string& comment) {
    lines_.push_back({"", -1});
    Comment(comment);
    lines_.push_back({"[" + name + "]", -1});
  }
  void Key(const std::string& key, const std::string& value) { lines_.push_back({key + "=" + value, -1}); }
  void Key(const std::string& key, int value) { Key(key, std::to_string(value)); }
  void Colour(const std::string& key, Rgb c) { Key(key, c.Option()); }
  void Picture(const std::string& key, Image image) {
    images_.push_back(std::move(image));
    lines_.push_back({key + "=", int(images_.size()) - 1});
  }

  std::vector<Image>& Images() { return images_; }
  std::string Text() const;

 private:
  struct Line {
    std::string text;
    int image;
  };
  std::vector<Line> lines_;
  std::vector<Image> images_;
};

std::string Pad4(int v) {
  char s[8];
  std::snprintf(s, sizeof s, "%04d", v);
  return s;
}

// The image's descriptor in the form that suits it: '^' borders, '@' glyphs and '~' textures in the master bitmap,
// '!' separate files, and '&' (the normalised form) where asked.
std::string Descriptor(const Image& m) {
  const int r = m.x + m.frames * m.fw, b = m.y + m.Height();
  const std::string rect = Pad4(m.x) + " " + Pad4(m.y) + " " + Pad4(r) + " " + Pad4(b);
  const std::string margins = Pad4(m.wl) + " " + Pad4(m.wt) + " " + Pad4(m.wr) + " " + Pad4(m.wb);
  const std::string dm = (m.drawMode < 10 ? "0" : "") + std::to_string(m.drawMode);
  const std::string n = std::to_string(m.frames), mask = m.masked ? "1" : "0";
  if (m.normalForm)
    return "&" + Pad4(m.x) + Pad4(m.y) + Pad4(r) + Pad4(b) + Pad4(m.wl) + Pad4(m.wt) + Pad4(m.wr) + Pad4(m.wb) + n +
           mask + std::to_string(int(m.kind)) + dm + "000000" + m.file;
  if (!m.file.empty()) {
    const std::string head = "!" + m.file + " " + n + " " + mask + " " + std::to_string(int(m.kind));
    return m.kind == Kind::Glyph ? head : head + " " + margins + " " + dm;
  }
  switch (m.kind) {
    case Kind::Border: return "^" + rect + " " + margins + " " + n + " " + mask + " " + dm;
    case Kind::Glyph: return "@" + rect + " " + n + " " + mask;
    default: return "~" + rect + " " + dm + " " + mask;
  }
}

std::string Options::Text() const {
  std::string out;
  for (const Line& l : lines_) out += (l.image >= 0 ? l.text + Descriptor(images_[l.image]) : l.text) + "\r\n";
  return out;
}

// ---- Pixels out -----------------------------------------------------------------------------------------------------

constexpr std::uint32_t kMagenta = 0xFF00FF;

// The image's pixels as 0xRRGGBB rows: the frames, then (masked) their mask. The mask alone makes pixels
// transparent: a transparent pixel takes the colour of the nearest drawn one, so that stretching a piece blends no
// foreign colour in. The magenta key is not used, since not every painter replaces it (status bar panels).
void Rasterise(const Image& m, std::vector<std::uint32_t>& out, int stride, int x0, int y0) {
  const Canvas& c = *m.pixels;
  for (int f = 0; f < m.frames; ++f) {
    std::vector<std::pair<int, int>> drawn;
    for (int y = 0; y < m.fh; ++y)
      for (int x = 0; x < m.fw; ++x)
        if (c.Alpha(f * m.fw + x, y) > 0) drawn.push_back({x, y});
    for (int y = 0; y < m.fh; ++y)
      for (int x = 0; x < m.fw; ++x) {
        const int cx = f * m.fw + x;
        const std::uint32_t p = c.Straight(cx, y);
        const int a = int(p >> 24);
        std::uint32_t colour = p & 0xFFFFFF;
        if (m.masked) {
          if (a == 0) {
            colour = look::kWindow.Value();
            int best = 1 << 30;
            for (const auto& [dx, dy] : drawn)
              if (const int d = (dx - x) * (dx - x) + (dy - y) * (dy - y); d < best)
                best = d, colour = c.Straight(f * m.fw + dx, dy) & 0xFFFFFF;
          } else if (colour == kMagenta) {
            colour = 0xFE00FF;  // a drawn pixel never reads as the transparent key
          }
          out[std::size_t(y0 + m.fh + y) * stride + x0 + cx] = std::uint32_t(255 - a) * 0x010101;
        }
        out[std::size_t(y0 + y) * stride + x0 + cx] = colour;
      }
  }
}

std::string Png(std::vector<std::uint32_t>& pixels, int w, int h) {
  win::gdi::Surface s;
  s.width = w;
  s.height = h;
  s.data = reinterpret_cast<std::uint8_t*>(pixels.data());
  s.stride = std::ptrdiff_t(w) * 4;
  const std::vector<std::uint8_t> png = win::gdi::EncodePng(s);
  if (png.empty()) throw std::runtime_error("PNG encoding failed");
  return std::string(png.begin(), png.end());
}

// Places the master bitmap's images on shelves, tallest first, and draws the bitmap (magenta where nothing is).
std::string Master(std::vector<Image*> images) {
  constexpr int kWidth = 512;
  std::stable_sort(images.begin(), images.end(),
                   [](const Image* a, const Image* b) { return a->Height() > b->Height(); });
  int x = 0, y = 0, shelf = 0;
  for (Image* m : images) {
    const int w = m->frames * m->fw;
    if (w > kWidth) throw std::runtime_error("image wider than the master bitmap");
    if (x + w > kWidth) x = 0, y += shelf, shelf = 0;
    m->x = x, m->y = y;
    x += w + 1;
    shelf = std::max(shelf, m->Height() + 1);
  }
  const int height = y + shelf;
  std::vector<std::uint32_t> pixels(std::size_t(kWidth) * height, kMagenta);
  for (const Image* m : images) Rasterise(*m, pixels, kWidth, m->x, m->y);
  return Png(pixels, kWidth, height);
}

// A separate file holds one masked image (the borders of the larger sections).
std::string SeparateFile(const Image& m) {
  if (!m.masked) throw std::runtime_error("separate files hold masked images: " + m.file);
  const int w = m.frames * m.fw;
  std::vector<std::uint32_t> pixels(std::size_t(w) * m.Height());
  Rasterise(m, pixels, w, 0, 0);
  return Png(pixels, w, m.Height());
}

// ---- The design ---------------------------------------------------------------------------------------------------

// A gradient as the options write it: two points, vertical.
std::string Gradient(Rgb top, Rgb bottom) { return top.Option() + ";0;0;" + bottom.Option() + ";100;0;B"; }

void Global(Options& o) {
  o.Comment(
      "Opus: the console's own skin, drawn by its generator (tools/skin). Edit the generator, not this file.\n"
      "Design: a calm flat look for long work in the field. Light neutral windows (237,240,243), white edit\n"
      "fields, text (30,42,51); one accent, a deep teal-blue (31,111,139), marks focus, hover, selection and\n"
      "checked marks; pressed states are darker (21,82,104); the caption is dark slate (36,51,63) with white\n"
      "text, its close button turns red (214,69,69) under the mouse. Corners are rounded by 5 px (buttons, tabs,\n"
      "panels) and 4 px (edits, thumbs, menu selections); borders are 1 px; fills are soft vertical gradients.\n"
      "Colours below are TColor values in decimal (blue in the high byte).");
  o.Section("GLOBALINFO", "Skin-wide values, the palette and the glyphs of check boxes, radio buttons and captions.");
  o.Key("VERSION", "14.00");
  o.Key("AUTHOR", "LTR40 console project");
  o.Key("DESCRIPTION", "Opus: calm, flat, light windows with a teal-blue accent");
  o.Key("MASTERBITMAP", "MASTER.PNG");
  o.Comment("Window background, label text and general borders.");
  o.Colour("COLOR", kWindow);
  o.Colour("FONTCOLOR", kText);
  o.Colour("BORDERCOLOR", kLine);
  o.Comment("Links: accent, and its dark shade under the mouse.");
  o.Colour("TCBOTTOM", kAccent);
  o.Colour("TCTOP", kAccentDark);
  o.Colour("GRIDLINE", kLineSoft);
  o.Comment("Window shadow (radius, offset, size; colours with alpha in the top byte).");
  o.Key("WSHRAD", 14);
  o.Key("WSHOFFS", 2);
  o.Key("WSHSIZE", 12);
  o.Key("WSHCOLN", std::to_string(0x33000000u));
  o.Key("WSHCOLA", std::to_string(0x66000000u));
  o.Comment("Outer effects of controls: a soft shadow below and a faint light edge, drawn by the engine.");
  o.Key("SH_SOURCE", 2);
  o.Key("SH_OPACITY", 40);
  o.Key("SH_RADIUS_OE", 6);
  o.Key("SH_BLUR_OE", 4);
  o.Key("LO_SOURCE", 2);
  o.Key("LO_OPACITY", 120);

  o.Comment("Check boxes (16 px) and small ones (13 px): frames rest, hot, pressed.");
  o.Picture("BOXUNCHECKED", CheckImage(Mark::None, 16, false));
  o.Picture("BOXCHECKED", CheckImage(Mark::Check, 16, false));
  o.Picture("BOXGRAYED", CheckImage(Mark::Grayed, 16, false));
  o.Picture("SMALLUNCHECKED", CheckImage(Mark::None, 13, false));
  o.Picture("SMALLCHECKED", CheckImage(Mark::Check, 13, false));
  o.Picture("SMALLGRAYED", CheckImage(Mark::Grayed, 13, false));
  o.Comment("Radio buttons: a ring, and the accent dot when checked.");
  o.Picture("RADIOUNCHECKED", CheckImage(Mark::None, 16, true));
  o.Picture("RADIOCHECKED", CheckImage(Mark::Dot, 16, true));
  o.Comment("The check mark of menu items: accent, dark accent on the selected item.");
  o.Picture("CHECK", Glyph(2, 16, 16, [](Canvas& c, int f) {
              c.Fill(Stroke({{4.2, 8.3}, {6.9, 11}, {12, 5.3}}, 2), f == 0 ? kAccent : kAccentDark);
            }));

  o.Comment(
      "Caption buttons (30 x 21, small ones 20 x 16): the symbol alone at rest, on a plate when hot or\n"
      "pressed. TITLEBUTTON is the plate of user buttons.");
  o.Picture("BICONCLOSE", CaptionButton(Symbol::Close, 30, 21, 10, true));
  o.Picture("BICLOSEALONE", CaptionButton(Symbol::Close, 30, 21, 10, true));
  o.Picture("BICONMAX", CaptionButton(Symbol::Max, 30, 21, 10, false));
  o.Picture("BICONNORM", CaptionButton(Symbol::Restore, 30, 21, 10, false));
  o.Picture("BICONMIN", CaptionButton(Symbol::Min, 30, 21, 10, false));
  o.Picture("BICONHELP", CaptionButton(Symbol::Help, 30, 21, 11, false));
  o.Picture("SICONCLOSE", CaptionButton(Symbol::Close, 20, 16, 8, true));
  o.Picture("SICONMAX", CaptionButton(Symbol::Max, 20, 16, 8, false));
  o.Picture("SICONNORM", CaptionButton(Symbol::Restore, 20, 16, 8, false));
  o.Picture("SICONMIN", CaptionButton(Symbol::Min, 20, 16, 8, false));
  o.Picture("SICONHELP", CaptionButton(Symbol::Help, 20, 16, 9, false));
  o.Picture("TITLEBUTTON", CaptionButton(Symbol::None, 24, 21, 0, false));

  o.Comment("Size grips: dots, in the corner of status bars and along splitters.");
  Image grip = Glyph(1, 12, 12, [](Canvas& c, int) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j) c.Fill(Circle(10 - 3.5 * j, 10 - 3.5 * (i - j), 1), kLine);
  });
  grip.normalForm = true;
  o.Picture("GRIPIMAGE", grip);
  o.Picture("GRIPHORZ", Glyph(3, 16, 6, [](Canvas& c, int f) {
              for (int i = 0; i < 4; ++i)
                c.Fill(Circle(2.5 + 3.7 * i, 3, 1), f == 0 ? kLine : f == 1 ? kAccentHot : kAccentDark);
            }));
  o.Picture("GRIPVERT", Glyph(3, 6, 16, [](Canvas& c, int f) {
              for (int i = 0; i < 4; ++i)
                c.Fill(Circle(3, 2.5 + 3.7 * i, 1), f == 0 ? kLine : f == 1 ? kAccentHot : kAccentDark);
            }));
}

void States(Options& o, int states) {
  o.Key("STATES", states);
  if (states > 2) o.Key("USESTATE2", 1);
}

void Forms(Options& o) {
  o.Section("FORM",
            "Windows: the light background inside a 1 px slate outline (lighter when inactive); the caption\n"
            "band is drawn over the frame's top.");
  o.Colour("COLOR", kWindow);
  o.Colour("FONTCOLOR", kText);
  o.Key("STATES", 2);
  o.Colour("HOTCOLOR", kWindow);
  o.Colour("HOTFONTCOLOR", kText);
  o.Picture("BORDERSMASK", InFile(Border(2, 24, 24, 8, kStretch,
                                         [](Canvas& c, int f) {
                                           c.Fill(RoundRect(0, 0, 24, 24, 0), f == 1 ? kCaption : kCaptionInactive);
                                           c.Fill(RoundRect(1, 1, 23, 23, 0), kWindow);
                                         }),
                                  "FORM.PNG"));
  o.Section("DIALOG", "Standard dialogs look like the windows.");
  o.Key("PARENTCLASS", "FORM");

  o.Section("FORMTITLE",
            "The caption: state 0 inactive, state 1 active; white text on dark slate, a faint accent\n"
            "line under the active caption.");
  o.Key("STATES", 2);
  o.Colour("COLOR", kCaptionInactive);
  o.Colour("HOTCOLOR", kCaption);
  o.Colour("FONTCOLOR", kCaptionTextInactive);
  o.Colour("HOTFONTCOLOR", kCaptionText);
  o.Picture("BORDERSMASK", InFile(Border(2, 16, 24, 4, kStretch | kCentre,
                                         [](Canvas& c, int f) {
                                           const Rgb base = f == 1 ? kCaption : kCaptionInactive;
                                           c.Fill(RoundRect(0, 0, 16, 24, 0),
                                                  Vertical(Mix(base, kWhite, 0.06), base, 0, 24));
                                           if (f == 1) c.Fill(RoundRect(0, 23, 16, 24, 0), Mix(kAccent, kCaption, 0.3));
                                         }),
                                  "FORMTITLE.PNG"));
  o.Section("DIALOGTITLE", "Dialog captions: as window captions.");
  o.Key("PARENTCLASS", "FORMTITLE");
  o.Section("CAPTION", "The caption text, on the caption itself.");
  o.Key("TRANSPARENCY", 100);
  o.Key("HOTTRANSPARENCY", 100);
  o.Key("STATES", 2);
  o.Colour("FONTCOLOR", kCaptionTextInactive);
  o.Colour("HOTFONTCOLOR", kCaptionText);
  o.Section("FORMHEADER", "Header bands of forms: as the caption.");
  o.Key("PARENTCLASS", "FORMTITLE");
  o.Section("BARTITLE", "The title bar component: as the caption.");
  o.Key("PARENTCLASS", "FORMTITLE");
  o.Section("DRAGBAR", "Drag bars: as the caption.");
  o.Key("PARENTCLASS", "FORMTITLE");
}

void Buttons(Options& o) {
  o.Section("BUTTON", "Push buttons: a soft light gradient; hot tints it with the accent, pressed is darker.");
  States(o, 3);
  o.Colour("COLOR", kButtonFace);
  o.Colour("HOTCOLOR", kAccentTint);
  o.Colour("COLOR2", Mix(kPressedTop, kPressedBottom, 0.5));
  o.Colour("FONTCOLOR", kText);
  o.Colour("HOTFONTCOLOR", kText);
  o.Colour("FONTCOLOR2", kText);
  // No hover glow: the engine shows it in a see-through window of its own, which comes out as a black box where
  // no compositing manager runs; the accent tint marks the hot button instead.
  o.Picture("BORDERSMASK",
            InFile(Border(3, 24, 24, 6, kStretch | kCentre,
                          [](Canvas& c, int f) {
                            const Rgb border = f == 0 ? kLine : f == 1 ? kAccentHot : kAccentDark;
                            const Rgb top = f == 0 ? kButtonTop : f == 1 ? Mix(kAccentTint, kWhite, 0.55) : kPressedTop;
                            const Rgb bottom = f == 0 ? kButtonBottom : f == 1 ? kAccentTint : kPressedBottom;
                            Box(c, kRadius, border, top, bottom);
                          }),
                   "BUTTON.PNG"));
  o.Section("BUTTON_HUGE", "Large buttons: as push buttons.");
  o.Key("PARENTCLASS", "BUTTON");
  o.Section("SPEEDBUTTON", "Speed buttons: flat on their parent until the mouse comes.");
  o.Key("PARENTCLASS", "BUTTON");
  o.Key("TRANSPARENCY", 100);
  o.Picture("BORDERSMASK", FlatButton(20, 20, kSmallRadius, 0));
  o.Section("SPEEDBUTTON_SMALL", "Small speed buttons.");
  o.Key("PARENTCLASS", "SPEEDBUTTON");
  o.Section("TOOLBUTTON", "Tool bar buttons.");
  o.Key("PARENTCLASS", "SPEEDBUTTON");
  o.Section("MENUBTN", "Menu bar items: flat buttons.");
  o.Key("PARENTCLASS", "SPEEDBUTTON");
  o.Section("TB_BTN", "Buttons of tool bars drawn by the bar handler.");
  o.Key("PARENTCLASS", "TOOLBUTTON");
  o.Section("TB_MENUBTN", "Drop-down buttons of those tool bars.");
  o.Key("PARENTCLASS", "TOOLBUTTON");
  o.Section("WEBBUTTON", "Link buttons: accent text, no plate.");
  o.Key("TRANSPARENCY", 100);
  o.Key("HOTTRANSPARENCY", 100);
  o.Key("STATES", 2);
  o.Colour("FONTCOLOR", kAccent);
  o.Colour("HOTFONTCOLOR", kAccentDark);
  o.Section("CHECKBOX",
            "Check boxes and radio buttons: on the parent's background; the text turns accent-dark\n"
            "under the mouse.");
  o.Key("TRANSPARENCY", 100);
  o.Key("HOTTRANSPARENCY", 100);
  o.Key("STATES", 2);
  o.Colour("FONTCOLOR", kText);
  o.Colour("HOTFONTCOLOR", kAccentDark);
}

void Edits(Options& o) {
  o.Section("EDIT", "Edit fields, memos, lists: white with a 1 px grey border that turns accent when hot or focused.");
  o.Key("STATES", 2);
  o.Colour("COLOR", kWhite);
  o.Colour("HOTCOLOR", kWhite);
  o.Colour("FONTCOLOR", kText);
  o.Colour("HOTFONTCOLOR", kText);
  o.Picture("BORDERSMASK",
            InFile(Border(2, 16, 16, kSmallRadius, kStretch | kCentre,
                          [](Canvas& c, int f) { Box(c, kSmallRadius, f == 0 ? kLine : kAccent, kWhite, kWhite); }),
                   "EDIT.PNG"));
  o.Section("ALPHAEDIT", "Edits drawn over translucent parents: as edits.");
  o.Key("PARENTCLASS", "EDIT");
  o.Section("COMBOBOX", "Combo boxes: an edit with a chevron.");
  o.Key("PARENTCLASS", "EDIT");
  o.Picture("GLYPHMASK", Glyph(3, 11, 11, [](Canvas& c, int f) {
              c.Fill(Chevron(0, 0, 11, 11, kBottom, 8.5, 1.7), f == 0 ? kTextMuted : f == 1 ? kAccent : kAccentDark);
            }));
  o.Section("COMBONOEDIT", "Drop-down lists without an edit: as combo boxes.");
  o.Key("PARENTCLASS", "COMBOBOX");
  o.Section("COMBOBTN", "The button of combo boxes: the field shows through at rest, a plate under the mouse.");
  o.Key("PARENTCLASS", "BUTTON");
  o.Key("TRANSPARENCY", 100);
  o.Picture("BORDERSMASK", FlatButton(16, 16, 3, 1));
  o.Section("UPDOWNBTN", "Spin buttons: flat, a plate under the mouse; the arrows are those of the scroll buttons.");
  o.Key("PARENTCLASS", "BUTTON");
  o.Picture("BORDERSMASK", FlatButton(14, 12, 3, 1));
  for (const char* s : {"UPDOWNBTN_LEFT", "UPDOWNBTN_TOP", "UPDOWNBTNRIGHT", "UPDOWNBTN_BOTTOM"}) {
    o.Section(s, "A spin button of one side.");
    o.Key("PARENTCLASS", "UPDOWNBTN");
  }
  o.Section("SELECTION", "Selected items: accent with white text when focused, a pale accent tint otherwise.");
  o.Key("STATES", 2);
  o.Colour("COLOR", Mix(kAccentTint, kAccent, 0.15));
  o.Colour("FONTCOLOR", kText);
  o.Colour("HOTCOLOR", kAccent);
  o.Colour("HOTFONTCOLOR", kWhite);
  o.Section("HINT", "Hints: pale warm paper with a quiet border.");
  o.Key("STATES", 1);
  o.Colour("COLOR", kHint);
  o.Colour("FONTCOLOR", kText);
  o.Picture("BORDERSMASK", InFile(Border(1, 16, 16, kSmallRadius, kStretch | kCentre,
                                         [](Canvas& c, int) { Box(c, kSmallRadius, kHintLine, kHint, kHint); }),
                                  "HINT.PNG"));
}

void Containers(Options& o) {
  o.Section("TRANSPARENT", "Labels and borderless containers: the parent shows through.");
  o.Key("STATES", 1);
  o.Key("TRANSPARENCY", 100);
  o.Colour("FONTCOLOR", kText);
  o.Section("MAINCOLOR", "Plain areas in the window colour.");
  o.Key("STATES", 1);
  o.Colour("COLOR", kWindow);
  o.Colour("FONTCOLOR", kText);
  o.Section("PANEL", "Raised panels (device tiles, button bars): a quiet rounded border.");
  o.Key("STATES", 1);
  o.Colour("COLOR", Mix(kWindow, kWhite, 0.25));
  o.Colour("FONTCOLOR", kText);
  o.Picture("BORDERSMASK", InFile(Border(1, 16, 16, kRadius, kStretch | kCentre,
                                         [](Canvas& c, int) {
                                           Box(c, kRadius, kLineSoft, Mix(kWindow, kWhite, 0.35),
                                               Mix(kWindow, kWhite, 0.15));
                                         }),
                                  "PANEL.PNG"));
  o.Section("PANEL_LOW", "Lowered panels: a shade darker, the border darker on top.");
  o.Key("STATES", 1);
  o.Colour("COLOR", Mix(kWindow, kLine, 0.12));
  o.Colour("FONTCOLOR", kText);
  o.Picture("BORDERSMASK", Border(1, 16, 16, kRadius, kStretch | kCentre, [](Canvas& c, int) {
              Box(c, kRadius, kLine, Mix(kWindow, kLine, 0.2), Mix(kWindow, kLine, 0.1));
            }));
  o.Section("BARPANEL", "Panels of the title bar component.");
  o.Key("PARENTCLASS", "PANEL");
  o.Section("GROUPBOX", "Group boxes: a quiet rounded frame on the parent's background, accent caption.");
  o.Key("STATES", 1);
  o.Key("TRANSPARENCY", 100);
  o.Colour("FONTCOLOR", kAccentDark);
  o.Picture("BORDERSMASK",
            Border(1, 16, 16, kRadius, kStretch, [](Canvas& c, int) { Outline(c, 0, 0, 16, 16, kRadius, kLineSoft); }));
  o.Section("PAGECONTROL", "Page controls: the page is a light card with a 1 px border.");
  o.Key("STATES", 1);
  o.Colour("COLOR", kPage);
  o.Colour("FONTCOLOR", kText);
  o.Picture("BORDERSMASK", InFile(Border(1, 16, 16, kSmallRadius, kStretch | kCentre,
                                         [](Canvas& c, int) { Box(c, kSmallRadius, kLine, kPage, kPage); }),
                                  "PAGE.PNG"));
  o.Section("TABSHEET", "Tab sheets: the page colour.");
  o.Key("STATES", 1);
  o.Colour("COLOR", kPage);
  o.Colour("FONTCOLOR", kText);

  o.Section("TABTOP",
            "Tabs: frames rest, hot, active. The active tab takes the page colour, an accent line on its\n"
            "outer edge and opens into the page.");
  States(o, 3);
  o.Key("TABSCOVERING", 0);
  o.Colour("COLOR", Mix(kWindow, kWhite, 0.2));
  o.Colour("HOTCOLOR", kAccentTint);
  o.Colour("COLOR2", kPage);
  o.Colour("FONTCOLOR", kTextMuted);
  o.Colour("HOTFONTCOLOR", kText);
  o.Colour("FONTCOLOR2", kText);
  o.Picture("BORDERSMASK", InFile(Tab(kTop), "TABTOP.PNG"));
  const struct {
    const char* name;
    Side side;
  } sides[] = {{"TABBOTTOM", kBottom}, {"TABLEFT", kLeft}, {"TABRIGHT", kRight}};
  for (const auto& s : sides) {
    o.Section(s.name, "Tabs on another side: the same tab turned.");
    o.Key("PARENTCLASS", "TABTOP");
    o.Picture("BORDERSMASK", Tab(s.side));
  }
  for (const char* side : {"TOP", "BOTTOM", "LEFT", "RIGHT"})
    for (const char* place : {"FIRST", "MIDDLE", "LAST"}) {
      o.Section(std::string("TAB") + side + place, "The first, middle and last tab of a row look alike.");
      o.Key("PARENTCLASS", std::string("TAB") + side);
    }
  o.Section("TB_TAB", "Tabs of tool bars.");
  o.Key("PARENTCLASS", "TABTOP");

  o.Section("TOOLBAR", "Tool bars: a soft light gradient.");
  o.Key("STATES", 1);
  o.Colour("COLOR", kWindow);
  o.Colour("FONTCOLOR", kText);
  o.Key("GRADIENTPERCENT", 100);
  o.Key("GRADIENTDATA", Gradient(Mix(kWindow, kWhite, 0.5), kWindow));
  o.Section("MENUCAPTION", "Captions inside menus: as tool bars.");
  o.Key("PARENTCLASS", "TOOLBAR");
  o.Section("STATUSBAR", "The status bar: a soft gradient and a line on top; each panel in a quiet frame.");
  o.Key("STATES", 1);
  o.Colour("COLOR", Mix(kWindow, kLine, 0.1));
  o.Colour("FONTCOLOR", kText);
  o.Key("GRADIENTPERCENT", 100);
  o.Key("GRADIENTDATA", Gradient(kWindow, Mix(kWindow, kLine, 0.15)));
  o.Picture("BORDERSMASK", Border(1, 8, 8, 2, kStretch, [](Canvas& c, int) {
              c.Fill(RoundRect(0, 0, 8, 1, 0), kLine);
              c.Fill(RoundRect(0, 1, 8, 2, 0), kWhite, 0.7);
            }));
  o.Picture("STATUSPANELMASK",
            Border(1, 12, 12, 3, kStretch, [](Canvas& c, int) { Outline(c, 0, 1, 12, 11, 3, kLineSoft); }));
  o.Section("DIVIDER", "Dividers between panels: a quiet groove.");
  o.Key("STATES", 1);
  o.Picture("BORDERSMASK", Border(1, 6, 6, 2, kStretch, [](Canvas& c, int) {
              c.Fill(RoundRect(2, 0, 3, 6, 0), kLineSoft);
              c.Fill(RoundRect(3, 0, 4, 6, 0), kWhite, 0.8);
            }));
  o.Section("DIVIDERV",
            "Dividers across (menu separators): a quiet line with a light one under it, at a fixed\n"
            "height from the top; the rest of the image is left out.");
  o.Key("STATES", 1);
  Image across = Border(1, 6, 8, 0, kStretch, [](Canvas& c, int) {
    c.Fill(RoundRect(0, 3, 6, 4, 0), kLineSoft);
    c.Fill(RoundRect(0, 4, 6, 5, 0), kWhite, 0.8);
  });
  across.wt = 5;
  across.wb = 3;
  o.Picture("BORDERSMASK", across);
  o.Section("SPLITTER", "Splitters: a quiet bar, accent under the mouse.");
  o.Key("STATES", 2);
  o.Colour("COLOR", Mix(kWindow, kLine, 0.25));
  o.Colour("HOTCOLOR", kAccentHot);
  o.Section("GRIPH", "Grip areas: a fine dot texture.");
  o.Key("STATES", 1);
  o.Colour("COLOR", kWindow);
  o.Picture("PATTERN", Draw(Kind::Texture, 1, 4, 4, [](Canvas& c, int) {
              c.Fill(RoundRect(0, 0, 4, 4, 0), kWindow);
              c.Fill(RoundRect(1, 1, 2, 2, 0), kLineSoft);
            }));
  o.Section("GRIPV", "Grip areas: as GRIPH.");
  o.Key("PARENTCLASS", "GRIPH");

  o.Section("MAINMENU", "Menus: white inside a 1 px border.");
  o.Key("STATES", 2);
  o.Colour("COLOR", kWhite);
  o.Colour("FONTCOLOR", kText);
  o.Colour("HOTCOLOR", kAccentTint);
  o.Colour("HOTFONTCOLOR", kText);
  o.Picture("BORDERSMASK", Border(1, 8, 8, 2, kStretch | kCentre, [](Canvas& c, int) {
              c.Fill(RoundRect(0, 0, 8, 8, 0), kLine);
              c.Fill(RoundRect(1, 1, 7, 7, 0), kWhite);
            }));
  o.Section("MENULINE", "The band behind the menu line.");
  o.Key("STATES", 1);
  o.Colour("COLOR", kWindow);
  o.Colour("FONTCOLOR", kText);
  o.Section("BAR", "Bars of dialogs and bar controls: as tool bars.");
  o.Key("PARENTCLASS", "TOOLBAR");
  o.Section("ICOLINE", "The icon column of menus: a pale band.");
  o.Key("STATES", 1);
  o.Colour("COLOR", Mix(kWindow, kWhite, 0.55));
  o.Section("EXTRALINE", "The extra line along the side of menus: the accent with white text.");
  o.Key("STATES", 1);
  o.Colour("COLOR", kAccent);
  o.Colour("FONTCOLOR", kWhite);
  o.Section("MENUITEM",
            "Menu items: white; the selected item is a light accent plate with an accent border, its text\n"
            "stays dark.");
  o.Key("STATES", 2);
  o.Colour("COLOR", kWhite);
  o.Colour("FONTCOLOR", kText);
  o.Colour("HOTCOLOR", kMenuHot);
  o.Colour("HOTFONTCOLOR", kText);
  o.Picture("BORDERSMASK", Border(2, 16, 16, 6, kStretch | kCentre | kNothingInState0, [](Canvas& c, int f) {
              if (f == 1) Box(c, kSmallRadius, kAccent, kMenuHot, kMenuHot);
            }));
}

void Bars(Options& o) {
  const Side sides[] = {kLeft, kTop, kRight, kBottom};
  const char* buttons[] = {"SCROLLBTNLEFT", "SCROLLBTNTOP", "SCROLLBTNRIGHT", "SCROLLBTNBOTTOM"};
  for (Side s : sides) {
    o.Section(buttons[s], "Scroll arrows: a chevron, on a plate under the mouse and when pressed.");
    States(o, 3);
    o.Colour("COLOR", kTrack);
    o.Colour("FONTCOLOR", kTextMuted);
    o.Colour("HOTFONTCOLOR", kAccent);
    o.Colour("FONTCOLOR2", kAccentDark);
    o.Picture("BORDERSMASK", FlatButton(17, 17, 4, 1));
    o.Picture("GLYPHMASK", ArrowGlyph(s, 9));
  }
  const char* pages[] = {"SCROLLBAR1H", "SCROLLBAR1V", "SCROLLBAR2H", "SCROLLBAR2V"};
  for (int i = 0; i < 4; ++i) {
    o.Section(pages[i], "The track of scroll bars: a light channel, a shade darker where it is pressed.");
    States(o, 3);
    const Rgb fills[] = {kTrack, Mix(kWindow, kWhite, 0.1), Mix(kWindow, kLine, 0.2)};
    o.Colour("COLOR", fills[0]);
    o.Colour("HOTCOLOR", fills[1]);
    o.Colour("COLOR2", fills[2]);
    o.Picture("BORDERSMASK", Border(3, 8, 8, 2, kStretch | kCentre,
                                    [fills](Canvas& c, int f) { c.Fill(RoundRect(0, 0, 8, 8, 0), fills[f]); }));
  }
  const char* thumbs[] = {"SCROLLSLIDERH", "SCROLLSLIDERV"};
  for (int v = 0; v < 2; ++v) {
    o.Section(thumbs[v],
              "The thumb: a rounded bar inset in the track, accent when hot, dark accent when dragged;\n"
              "around it the track's colour.");
    States(o, 3);
    for (const char* key : {"COLOR", "HOTCOLOR", "COLOR2"}) o.Colour(key, kTrack);
    o.Picture("BORDERSMASK", Border(3, 17, 17, 7, kStretch | kCentre, [](Canvas& c, int f) {
                const Rgb fill = f == 0 ? Mix(kLine, kWindow, 0.25) : f == 1 ? kAccentHot : kAccent;
                c.Fill(RoundRect(3, 3, 14, 14, kSmallRadius), fill);
              }));
    o.Picture("GLYPHMASK", Glyph(3, 7, 7, [v](Canvas& c, int f) {
                const Rgb ink = f == 0 ? Mix(kLine, kWindow, 0.65) : Mix(kAccentTint, kWhite, 0.3);
                for (int i = 0; i < 3; ++i)
                  c.Fill(v ? RoundRect(1, 1 + 2 * i, 6, 2 + 2 * i, 0) : RoundRect(1 + 2 * i, 1, 2 + 2 * i, 6, 0), ink);
              }));
  }

  o.Section("TRACKBAR",
            "Track bars: a rounded channel, the covered part in the accent, a white thumb with an\n"
            "accent border.");
  o.Key("TRANSPARENCY", 100);
  o.Key("HOTTRANSPARENCY", 100);
  o.Key("STATES", 2);
  o.Colour("FONTCOLOR", kText);
  // The thumb casts a soft shadow below it.
  auto thumb = [](bool vertical) {
    const int w = vertical ? 20 : 12, h = vertical ? 12 : 20;
    return Glyph(3, w + 2, h + 3, [=](Canvas& c, int f) {
      c.Halo(RoundRect(1, 2, w + 1, h + 2, kSmallRadius), kText, 0.22, 1.8);
      const Rgb border = f == 0 ? kAccent : f == 1 ? kAccentHot : kAccentDark;
      Box(c, 1, 0, w + 1, h, kSmallRadius, border, f == 2 ? kAccentTint : kWhite, f == 0 ? kButtonBottom : kAccentTint);
    });
  };
  o.Picture("SLIDERMASK", thumb(false));
  o.Picture("SLIDERVMASK", thumb(true));
  o.Picture("SLIDERCHANNEL", Border(2, 12, 6, 3, kStretch | kCentre, [](Canvas& c, int f) {
              c.Fill(RoundRect(0, 0, 12, 6, 3), f == 0 ? kLineSoft : Mix(kLineSoft, kAccentHot, 0.3));
            }));
  o.Picture("PROGHORZ", Border(1, 12, 6, 3, kStretch | kCentre,
                               [](Canvas& c, int) { c.Fill(RoundRect(0, 0, 12, 6, 3), kAccent); }));
  o.Picture("PROGVERT", Border(1, 6, 12, 3, kStretch | kCentre,
                               [](Canvas& c, int) { c.Fill(RoundRect(0, 0, 6, 12, 3), kAccent); }));
  o.Picture("TICKHORZ", Glyph(1, 3, 5, [](Canvas& c, int) { c.Fill(RoundRect(1, 0, 2, 5, 0), kLine); }));
  o.Picture("TICKVERT", Glyph(1, 5, 3, [](Canvas& c, int) { c.Fill(RoundRect(0, 1, 5, 2, 0), kLine); }));

  const auto track = [] {
    return Border(1, 12, 12, 5, kStretch | kCentre, [](Canvas& c, int) {
      Box(c, kSmallRadius, kLine, Mix(kWindow, kLine, 0.15), Mix(kWindow, kWhite, 0.5));
    });
  };
  o.Section("PROGRESSH", "Progress bars: a sunken rounded track.");
  o.Key("STATES", 1);
  o.Colour("COLOR", kAccent);
  o.Picture("BORDERSMASK", track());
  o.Section("PROGRESSV", "Vertical progress bars.");
  o.Key("STATES", 1);
  o.Colour("COLOR", kAccent);
  o.Picture("BORDERSMASK", track());
  o.Section("GAUGE", "Gauges: as progress bars.");
  o.Key("PARENTCLASS", "PROGRESSH");

  o.Section("COLHEADER", "Column headers: a soft gradient, a quiet line on the right and below; accent tint when hot.");
  States(o, 3);
  o.Colour("COLOR", kButtonFace);
  o.Colour("HOTCOLOR", kAccentTint);
  o.Colour("COLOR2", kPressedTop);
  o.Colour("FONTCOLOR", kText);
  o.Colour("HOTFONTCOLOR", kText);
  o.Colour("FONTCOLOR2", kText);
  o.Picture("BORDERSMASK", Border(3, 12, 12, 2, kStretch | kCentre, [](Canvas& c, int f) {
              const Rgb top = f == 0 ? kWhite : f == 1 ? Mix(kAccentTint, kWhite, 0.5) : kPressedTop;
              const Rgb bottom = f == 0 ? kButtonBottom : f == 1 ? kAccentTint : kPressedBottom;
              c.Fill(RoundRect(0, 0, 12, 12, 0), Vertical(top, bottom, 0, 12));
              c.Fill(RoundRect(11, 2, 12, 10, 0), kLineSoft);
              c.Fill(RoundRect(0, 11, 12, 12, 0), kLine);
            }));
  for (const char* s : {"COLHEADERA", "COLHEADERL", "COLHEADERR"}) {
    o.Section(s, "Column headers (sorted, first, last): as the others.");
    o.Key("PARENTCLASS", "COLHEADER");
  }

  o.Section("SLIDER_OFF", "On/off switches, off: a grey pill.");
  o.Key("STATES", 1);
  o.Colour("COLOR", kLineSoft);
  o.Colour("FONTCOLOR", kText);
  o.Picture("BORDERSMASK", Border(1, 20, 20, 9, kStretch | kCentre,
                                  [](Canvas& c, int) { Box(c, 9.5, kLine, kLineSoft, Mix(kLineSoft, kWhite, 0.3)); }));
  o.Section("SLIDER_ON", "On/off switches, on: an accent pill with white text.");
  o.Key("STATES", 1);
  o.Colour("COLOR", kAccent);
  o.Colour("FONTCOLOR", kWhite);
  o.Picture("BORDERSMASK", Border(1, 20, 20, 9, kStretch | kCentre,
                                  [](Canvas& c, int) { Box(c, 9.5, kAccentDark, kAccentHot, kAccent); }));
}

}  // namespace

Skin Build() {
  Options o;
  Global(o);
  Forms(o);
  Buttons(o);
  Edits(o);
  Containers(o);
  Bars(o);

  Skin skin;
  std::vector<Image*> master;
  for (Image& m : o.Images())
    if (m.file.empty()) master.push_back(&m);
  skin.files.push_back({"MASTER.PNG", Master(master)});
  for (const Image& m : o.Images())
    if (!m.file.empty()) skin.files.push_back({m.file, SeparateFile(m)});
  skin.options = o.Text();
  return skin;
}

}  // namespace opus
