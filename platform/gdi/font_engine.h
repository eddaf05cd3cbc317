#pragma once
// The text engine under the painting API: logical fonts matched through fontconfig, rasterised by FreeType,
// metrics in the platform's units and a glyph cache. It knows nothing of device contexts: it hands out
// coverage bitmaps placed relative to a pen position, and the DC code blends them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

namespace win::fonts {

enum class Smoothing { Mono, Grey, Subpixel };

// What a logical font asks for, field by field as in LOGFONTW.
struct FontRequest {
  int height = 0;      // < 0: em height in pixels; > 0: cell height (ascent + descent); 0: default size
  int width = 0;       // average character width; 0: the face's own proportions
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int weight = 0;      // 0 = normal; >= 600 is bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::uint8_t charSet = 1;
  std::uint8_t quality = 0;
  std::uint8_t pitchAndFamily = 0;
  std::u16string face;
};

// Metrics in device pixels, with the meaning of TEXTMETRICW.
struct FontMetrics {
  int height = 0, ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
  int aveCharWidth = 0, maxCharWidth = 0, weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  std::uint8_t charSet = 0, pitchAndFamily = 0;
  char16_t firstChar = 0x20, lastChar = 0xFFFF, defaultChar = 0x20, breakChar = 0x20;
  int underlineOffset = 0, underlineThickness = 1;  // offset: pixels below the baseline to the bar's top
  int strikeOutOffset = 0, strikeOutThickness = 1;  // offset: pixels above the baseline to the bar's top
};

// A coverage bitmap placed relative to the pen: its top-left pixel is at pen + (x, y), y pointing down.
// Rows hold width * channels bytes (channels 3 = per-channel coverage in R, G, B order).
struct Glyph {
  int x = 0, y = 0, width = 0, height = 0, channels = 1;
  std::unique_ptr<std::uint8_t[]> coverage;
};

struct AbcWidths {
  int a = 0, b = 0, c = 0;
};

// A glyph's outline in 26.6 pixels with y pointing up, segment by segment as the face stores it: conics are the
// quadratic splines of TrueType faces, cubics come from CFF faces.
struct OutlineSegment {
  enum class Kind { Move, Line, Conic, Cubic } kind = Kind::Move;
  int count = 1;  // points used: 1 (move, line), 2 (conic), 3 (cubic); the last is the end point
  std::int32_t x[3] = {}, y[3] = {};
};
struct GlyphOutline {
  std::vector<OutlineSegment> segments;
  std::int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // control box, 26.6
  int advanceX = 0, advanceY = 0;                       // pixels, y pointing up
};

// One realised font: a face file at a size with its rendering flags. Shared by every logical font that asks
// for the same thing; safe to use from several threads.
class Font {
 public:
  virtual ~Font() = default;
  virtual const FontMetrics& Metrics() const = 0;
  virtual const std::u16string& Family() const = 0;  // the family chosen (installed or from memory)
  virtual Smoothing Quality() const = 0;
  virtual int Escapement() const = 0;  // normalised to 0..3599
  // Integer advance of a code point along the baseline (synthetic bold included); kerning is not applied.
  // Control characters (U+0000..U+001F, U+007F) are invisible and take no room.
  virtual int Advance(char32_t ch) const = 0;
  virtual AbcWidths Abc(char32_t ch) const = 0;
  virtual bool HasGlyph(char32_t ch) const = 0;
  // The code point's coverage, rotated by the escapement; cached after the first call.
  virtual std::shared_ptr<const Glyph> Render(char32_t ch) const = 0;
  // A filled bar along the baseline from the pen over `length` pixels, its top `offset` pixels below the
  // baseline (negative = above), rotated like the glyphs: underline and strike-out.
  virtual std::shared_ptr<const Glyph> RenderBar(int length, int offset, int thickness) const = 0;
  // The outline of a code point (or of a glyph index), turned by the escapement and then by the 16.16 matrix
  // {xx, xy, yx, yy}; false when the face has no outline for it.
  virtual bool Outline(std::uint32_t code, bool glyphIndex, bool hinted, const std::int32_t matrix[4],
                       GlyphOutline& out) const = 0;
  // Maps a displacement in the text's own frame (u along the baseline, v down from it) to device pixels.
  virtual void Map(int u, int v, int& dx, int& dy) const = 0;
};

// Realises a logical font; equal requests give the same Font.
std::shared_ptr<const Font> Realize(const FontRequest& request);

// The renderings every font caches share this many bytes; past it they are all dropped and rendered again.
inline constexpr std::size_t kGlyphCacheBytes = std::size_t(16) << 20;
// The bytes the cached renderings take now.
std::size_t CachedGlyphBytes();

// Fonts the process adds from memory (AddFontMemResourceEx), reachable by their family name until removed.
// Returns an id (0 when the bytes hold no scalable face) and the number of faces added.
std::uintptr_t AddMemoryFont(const void* data, std::size_t size, int* faces);
bool RemoveMemoryFont(std::uintptr_t id);

// Begins reading the system's font configuration (a few milliseconds of parsing) on a thread of its own, so that
// it goes on while a program starting connects to the display and makes its windows; the first installed font
// matched waits for it.
void PrepareFonts();

// The fontconfig family a platform face name stands for (aliases such as Verdana or Times New Roman).
std::string FamilyFor(std::u16string_view face, std::uint8_t pitchAndFamily);

// The system's fonts as LOGFONTWs at a given PPI: the non-client fonts (9 pt sans, the caption's bold), the
// default GUI font (8 pt) and the stock system fonts.
enum class SystemFontKind { Caption, SmallCaption, Menu, Status, Message, DefaultGui, System, SystemFixed };
LOGFONTW SystemFont(SystemFontKind kind, int ppi);

// Decodes one code point from UTF-16 at `i` and moves `i` past it; lone surrogates come back as they are.
char32_t NextCodePoint(std::u16string_view text, std::size_t& i);

}  // namespace win::fonts
