#include "platform/gdi/font_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_LCD_FILTER_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "platform/gdi/shapes.h"

namespace win::fonts {
namespace {

// lfHeight 0 asks for "a reasonable size": the cell height of the platform's default.
constexpr int kDefaultCellHeight = 16;
constexpr std::uint8_t kDefaultCharset = 1, kSymbolCharset = 2, kRussianCharset = 204;
constexpr std::uint8_t kFixedPitch = 1, kFamilyRoman = 0x10, kFamilySwiss = 0x20, kFamilyModern = 0x30;
constexpr std::uint8_t kTmpfVariablePitch = 1, kTmpfVector = 2, kTmpfTrueType = 4;
// Bounds that keep a hostile LOGFONT from asking FreeType for gigantic bitmaps.
constexpr int kMaxPixelSize = 2048;
constexpr std::size_t kMaxCachedCodePoints = 8192;
constexpr std::size_t kMaxCachedFonts = 256;

constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kSerif = "DejaVu Serif";
constexpr const char* kMono = "DejaVu Sans Mono";
constexpr std::u16string_view kSymbolFace = u"Marlett";

// The platform's face names the program asks for, and the installed families that stand in for them. `width`
// narrows or widens the stand-in's glyphs so that its text takes the room of the face it stands for; the em
// (and with it the x-height and the line) stays as asked.
struct Alias {
  std::u16string_view face;
  const char* family;
  double width = 1.0;
};
// Verdana and DejaVu Sans share the x-height (1117 and 1120 of 2048) and, within 1 %, the Latin widths; DejaVu's
// Cyrillic runs 2 to 3 % wider, and over the console's own texts, mostly Russian, 1.3 %. Narrowed by that, a
// text takes Verdana's room within 2.5 % in either alphabet.
constexpr double kVerdanaWidth = 0.987;
constexpr Alias kAliases[] = {
    {u"Verdana", kSans, kVerdanaWidth},
    {u"Tahoma", kSans},
    {u"MS Sans Serif", kSans},
    {u"Microsoft Sans Serif", kSans},
    {u"MS Shell Dlg", kSans},
    {u"MS Shell Dlg 2", kSans},
    {u"Segoe UI", kSans},
    {u"Arial", kSans},
    {u"System", kSans},
    {u"Times New Roman", kSerif},
    {u"Times", kSerif},
    {u"Courier New", kMono},
    {u"Courier", kMono},
    {u"Consolas", kMono},
    {u"Lucida Console", kMono},
    {u"Terminal", kMono},
    {u"Fixedsys", kMono},
};

bool SameAscii(std::u16string_view a, std::u16string_view b) {
  auto low = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return low(x) == low(y); });
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = text[i];
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra ? b & (0x3F >> extra) : b;
    for (int k = 1; k <= extra && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    i += extra + 1;
    if (c >= 0x10000) {
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

bool IsControl(char32_t ch) { return ch < 0x20 || ch == 0x7F; }

Smoothing SmoothingFor(std::uint8_t quality) {
  switch (quality) {
    case 3: return Smoothing::Mono;  // NONANTIALIASED_QUALITY
    case 5:
    case 6: return Smoothing::Subpixel;  // CLEARTYPE_QUALITY, CLEARTYPE_NATURAL_QUALITY
    default: return Smoothing::Grey;     // DEFAULT, DRAFT, PROOF, ANTIALIASED
  }
}

using Bytes = std::shared_ptr<const std::vector<unsigned char>>;

// Where a face comes from: a file fontconfig found, or bytes the process added.
struct FaceMatch {
  std::string file;
  Bytes memory;
  int index = 0;
  std::u16string family;
  bool bold = false, italic = false;
};

// The alias's width when the face found is the stand-in the alias names: not the face itself, were it installed,
// nor one the process added.
double WidthFor(std::u16string_view face, const FaceMatch& match) {
  if (match.memory) return 1.0;
  for (const Alias& a : kAliases)
    if (SameAscii(face, a.face)) return FromUtf8(a.family) == match.family ? a.width : 1.0;
  return 1.0;
}

// Rotates a coverage bitmap by quarter turns counter-clockwise on screen, keeping its place relative to the pen.
Glyph RotateQuarter(const Glyph& g, int quarter) {
  Glyph r;
  r.channels = g.channels;
  bool swap = quarter % 2 == 1;
  r.width = swap ? g.height : g.width;
  r.height = swap ? g.width : g.height;
  switch (quarter) {
    case 1:
      r.x = g.y;
      r.y = -(g.x + g.width);
      break;
    case 2:
      r.x = -(g.x + g.width);
      r.y = -(g.y + g.height);
      break;
    default:
      r.x = -(g.y + g.height);
      r.y = g.x;
      break;
  }
  const int ch = g.channels;
  r.coverage.reset(new std::uint8_t[std::size_t(r.width) * r.height * ch]);
  for (int row = 0; row < r.height; ++row) {
    for (int col = 0; col < r.width; ++col) {
      int sr, sc;
      switch (quarter) {
        case 1:
          sr = col;
          sc = g.width - 1 - row;
          break;
        case 2:
          sr = g.height - 1 - row;
          sc = g.width - 1 - col;
          break;
        default:
          sr = g.height - 1 - col;
          sc = row;
          break;
      }
      std::memcpy(&r.coverage[(std::size_t(row) * r.width + col) * ch],
                  &g.coverage[(std::size_t(sr) * g.width + sc) * ch], ch);
    }
  }
  return r;
}

class Engine;
Engine& TheEngine();

// What a cached rendering costs: its coverage, the glyph and the shared pointer's block.
std::size_t CacheCost(const Glyph& g) {
  return sizeof(Glyph) + 2 * sizeof(void*) + std::size_t(g.width) * std::size_t(g.height) * std::size_t(g.channels);
}

// What every realised font shares: the turn of its escapement and its smoothing, and the share of the engine's
// glyph budget its cached renderings take.
class TurnedFont : public Font {
 public:
  explicit TurnedFont(const FontRequest& rq);
  ~TurnedFont() override;

  // Drops the cached renderings (advances and widths stay) and gives their bytes back to the budget.
  virtual void DropGlyphs() const = 0;

  Smoothing Quality() const override { return smoothing_; }
  int Escapement() const override { return escapement_; }
  std::shared_ptr<const Glyph> RenderBar(int length, int offset, int thickness) const override;
  void Map(int u, int v, int& dx, int& dy) const override {
    dx = int(std::lround(u * cos_ + v * sin_));
    dy = int(std::lround(-u * sin_ + v * cos_));
  }

 protected:
  // Count a rendering put into or taken out of the cache, under the font's own lock. Cached() tells whether the
  // engine's budget is now spent: the caller then drops every font's renderings once it let go of its lock.
  bool Cached(const Glyph& g) const;
  void Uncached(const Glyph& g) const;

  Smoothing smoothing_;
  int escapement_;
  int quarter_;  // 0..3 for exact quarter turns, -1 for any other angle
  double cos_, sin_;
  mutable std::size_t glyphBytes_ = 0;  // guarded by the subclass's lock
};

class FontImpl final : public TurnedFont {
 public:
  FontImpl(FT_Face face, const FaceMatch& match, const FontRequest& rq);
  ~FontImpl() override;

  const FontMetrics& Metrics() const override { return metrics_; }
  const std::u16string& Family() const override { return family_; }

  int Advance(char32_t ch) const override {
    // Text is measured a character at a time: a low one's advance, once known, is read without the lock.
    if (ch < lowAdvance_.size())
      if (const int known = lowAdvance_[ch].load(std::memory_order_relaxed)) return known - 1;
    std::lock_guard lock(mutex_);
    const int advance = EntryFor(ch).advance;
    if (ch < lowAdvance_.size()) lowAdvance_[ch].store(advance + 1, std::memory_order_relaxed);
    return advance;
  }
  AbcWidths Abc(char32_t ch) const override {
    std::lock_guard lock(mutex_);
    return EntryFor(ch).abc;
  }
  bool HasGlyph(char32_t ch) const override {
    std::lock_guard lock(mutex_);
    return EntryFor(ch).index != 0;
  }
  std::shared_ptr<const Glyph> Render(char32_t ch) const override;
  bool Outline(std::uint32_t code, bool glyphIndex, bool hinted, const std::int32_t matrix[4],
               GlyphOutline& out) const override;
  void DropGlyphs() const override;

 private:
  struct Entry {
    bool measured = false;
    FT_UInt index = 0;
    int advance = 0;
    AbcWidths abc;
    std::shared_ptr<const Glyph> glyph;
  };

  Entry& EntryFor(char32_t ch) const;
  std::shared_ptr<Glyph> Rasterise(const Entry& e, char32_t ch) const;
  void Forget(Entry& e) const;
  // Loads the outline unrotated, with synthetic bold/italic applied.
  bool Load(FT_UInt index, FT_Int32 extraFlags = 0) const;

  FT_Face face_;
  Bytes memory_;  // the face's bytes when it was added from memory
  FontMetrics metrics_;
  std::u16string family_;
  bool synthBold_, synthItalic_;
  FT_Pos boldStrength_ = 0;
  FT_Int32 loadFlags_;
  FT_Render_Mode renderMode_;

  mutable std::mutex mutex_;
  mutable std::array<Entry, 0x500> low_;  // Latin and Cyrillic: the console's text
  // The advances of low_ measured so far, plus one (0: not measured yet); an advance never changes once measured.
  mutable std::array<std::atomic<int>, 0x500> lowAdvance_{};
  mutable std::unordered_map<char32_t, Entry> high_;
};

// The platform's symbol font is not installed here. Of it the program asks for the caption-button symbols ("0"
// minimise, "1" maximise, "2" restore, "r" close): they are drawn with the standard look's own shapes, each
// centred in a square cell as high as the font. Other characters are blank; quarter turns of the escapement turn
// the symbols, other angles leave them upright.
class SymbolFont final : public TurnedFont {
 public:
  explicit SymbolFont(const FontRequest& rq);

  const FontMetrics& Metrics() const override { return metrics_; }
  const std::u16string& Family() const override { return family_; }
  int Advance(char32_t ch) const override { return IsControl(ch) ? 0 : metrics_.height; }
  AbcWidths Abc(char32_t ch) const override;
  bool HasGlyph(char32_t ch) const override { return Slot(ch) >= 0; }
  std::shared_ptr<const Glyph> Render(char32_t ch) const override;
  // Shapes made of pixels have no outline to give.
  bool Outline(std::uint32_t, bool, bool, const std::int32_t[4], GlyphOutline&) const override { return false; }
  void DropGlyphs() const override;

 private:
  static constexpr char32_t kChars[] = {U'0', U'1', U'2', U'r'};
  static constexpr UINT kKinds[] = {DFCS_CAPTIONMIN, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};
  static int Slot(char32_t ch) {
    for (int i = 0; i < int(std::size(kChars)); ++i)
      if (kChars[i] == ch) return i;
    return -1;
  }
  int Side() const { return std::max(std::min(metrics_.height, 4), metrics_.height * 5 / 7); }

  FontMetrics metrics_;
  std::u16string family_{kSymbolFace};
  mutable std::mutex mutex_;
  mutable std::array<std::shared_ptr<const Glyph>, std::size(kChars)> glyphs_;
};

// The font configuration as read by PrepareFonts, on a thread of its own.
std::shared_future<void>& ConfigurationRead() {
  static std::shared_future<void> read;
  return read;
}

class Engine {
 public:
  Engine() {
    FT_Init_FreeType(&library_);
    FT_Library_SetLcdFilter(library_, FT_LCD_FILTER_DEFAULT);
  }

  std::shared_ptr<const Font> Realize(const FontRequest& rq) {
    std::string key = ToUtf8(rq.face);
    std::transform(key.begin(), key.end(), key.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    bool bold = rq.weight >= 600;
    int escapement = ((rq.escapement % 3600) + 3600) % 3600;
    key += '|' + std::to_string(rq.height) + '|' + std::to_string(rq.width) + '|' + std::to_string(escapement) + '|' +
           std::to_string(rq.weight) + '|' + char('0' + rq.italic) + char('0' + rq.underline) +
           char('0' + rq.strikeOut) + '|' + std::to_string(rq.charSet) + '|' +
           std::to_string(int(SmoothingFor(rq.quality))) + '|' + std::to_string(rq.pitchAndFamily);
    std::vector<std::shared_ptr<const TurnedFont>> evicted;  // destroyed after the lock is released
    std::lock_guard lock(mutex_);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    std::shared_ptr<const TurnedFont> font;
    FaceMatch match = FromMemory(rq.face, bold, rq.italic);
    if (!match.memory && SameAscii(rq.face, kSymbolFace)) {
      font = std::make_shared<const SymbolFont>(rq);
    } else {
      if (!match.memory)
        match = Match(FamilyFor(rq.face, rq.pitchAndFamily), FamilyFor(u"", rq.pitchAndFamily), bold, rq.italic,
                      rq.charSet != kSymbolCharset);
      FT_Face face = Open(match);
      if (!face) {
        match = Match(kSans, kSans, bold, rq.italic, true);
        if (!(face = Open(match))) return nullptr;
      }
      font = std::make_shared<const FontImpl>(face, match, rq);
    }
    if (fonts_.size() >= kMaxCachedFonts) {
      for (auto it = fonts_.begin(); it != fonts_.end();) {
        if (it->second.use_count() == 1) {
          evicted.push_back(std::move(it->second));
          it = fonts_.erase(it);
        } else {
          ++it;
        }
      }
    }
    fonts_.emplace(key, font);
    return font;
  }

  // The glyph budget: true when a rendering just counted spends it.
  bool Charge(std::size_t bytes) { return glyphBytes_.fetch_add(bytes) + bytes > kGlyphCacheBytes; }
  void Refund(std::size_t bytes) { glyphBytes_.fetch_sub(bytes); }
  std::size_t GlyphBytes() const { return glyphBytes_; }
  // Every font's renderings go, as the skin's resampled pieces do: the text on screen renders its few glyphs again,
  // and a run through hundreds of sizes (a hostile caption) keeps to the budget. Called with no font's lock held.
  void DropGlyphs() {
    std::vector<std::shared_ptr<const TurnedFont>> fonts;  // released after the engine's lock
    {
      std::lock_guard lock(mutex_);
      fonts.reserve(fonts_.size());
      for (const auto& [key, font] : fonts_) fonts.push_back(font);
    }
    for (const auto& font : fonts) font->DropGlyphs();
  }

  // FreeType's library is not thread-safe for opening and closing faces.
  void DoneFace(FT_Face face) {
    std::lock_guard lock(mutex_);
    FT_Done_Face(face);
  }

  std::uintptr_t AddMemory(const void* data, std::size_t size, int* count) {
    if (count) *count = 0;
    if (!data || size == 0) return 0;
    auto bytes = std::make_shared<const std::vector<unsigned char>>(static_cast<const unsigned char*>(data),
                                                                    static_cast<const unsigned char*>(data) + size);
    std::vector<std::shared_ptr<const Font>> dropped;  // destroyed after the lock is released
    std::lock_guard lock(mutex_);
    std::vector<FaceMatch> faces;
    for (int index = 0, total = 1; index < total; ++index) {
      FaceMatch m;
      m.memory = bytes;
      m.index = index;
      FT_Face face = Open(m);
      if (!face) break;
      total = int(face->num_faces);
      if (FT_IS_SCALABLE(face) && face->family_name) {
        m.family = FromUtf8(face->family_name);
        m.bold = face->style_flags & FT_STYLE_FLAG_BOLD;
        m.italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
        faces.push_back(std::move(m));
      }
      FT_Done_Face(face);
    }
    if (faces.empty()) return 0;
    if (count) *count = int(faces.size());
    const std::uintptr_t id = ++lastMemoryId_;
    memory_.emplace(id, std::move(faces));
    ForgetFonts(dropped);
    return id;
  }

  bool RemoveMemory(std::uintptr_t id) {
    std::vector<std::shared_ptr<const Font>> dropped;
    std::lock_guard lock(mutex_);
    if (memory_.erase(id) == 0) return false;
    ForgetFonts(dropped);  // fonts already made keep their bytes; new requests no longer see the family
    return true;
  }

 private:
  FT_Face Open(const FaceMatch& m) {
    FT_Face face = nullptr;
    const FT_Error err = m.memory
                             ? FT_New_Memory_Face(library_, m.memory->data(), FT_Long(m.memory->size()), m.index, &face)
                         : m.file.empty() ? FT_Err_Cannot_Open_Resource
                                          : FT_New_Face(library_, m.file.c_str(), m.index, &face);
    return err == 0 ? face : nullptr;
  }

  // The face a memory font offers for the name, closest in weight and slant; none when no family matches.
  FaceMatch FromMemory(std::u16string_view face, bool bold, bool italic) const {
    FaceMatch best;
    int bestScore = -1;
    for (const auto& [id, faces] : memory_) {
      for (const FaceMatch& m : faces) {
        if (!SameAscii(m.family, face)) continue;
        const int score = (m.bold == bold) * 2 + (m.italic == italic);
        if (score > bestScore) best = m, bestScore = score;
      }
    }
    return best;
  }

  void ForgetFonts(std::vector<std::shared_ptr<const Font>>& dropped) {
    for (auto& [key, font] : fonts_) dropped.push_back(std::move(font));
    fonts_.clear();
  }

  // `fallback` is the generic family of the request's pitch and family, for names nothing installed carries.
  FaceMatch Match(const std::string& family, const std::string& fallback, bool bold, bool italic, bool cyrillic) {
    std::string key = family + '|' + fallback + char('0' + bold) + char('0' + italic) + char('0' + cyrillic);
    if (auto it = matches_.find(key); it != matches_.end()) return it->second;
    // Only matching an installed family needs the configuration: memory fonts and the caption symbols are served
    // while it is still being read.
    if (!configured_) {
      if (ConfigurationRead().valid()) ConfigurationRead().wait();
      FcInit();
      configured_ = true;
    }
    FaceMatch result;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(fallback.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (cyrillic) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ru"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res;
    if (FcPattern* m = FcFontMatch(nullptr, pattern, &res)) {
      FcChar8* file = nullptr;
      FcChar8* fam = nullptr;
      int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) result.file = reinterpret_cast<char*>(file);
      FcPatternGetInteger(m, FC_INDEX, 0, &result.index);
      if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch)
        result.family = FromUtf8(reinterpret_cast<char*>(fam));
      FcPatternGetInteger(m, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(m, FC_SLANT, 0, &slant);
      result.bold = weight >= FC_WEIGHT_DEMIBOLD;
      result.italic = slant != FC_SLANT_ROMAN;
      FcPatternDestroy(m);
    }
    FcPatternDestroy(pattern);
    matches_.emplace(key, result);
    return result;
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  bool configured_ = false;  // the font configuration read and fontconfig set up (the first family matched)
  std::unordered_map<std::string, FaceMatch> matches_;
  std::unordered_map<std::string, std::shared_ptr<const TurnedFont>> fonts_;
  std::atomic<std::size_t> glyphBytes_{0};
  std::map<std::uintptr_t, std::vector<FaceMatch>> memory_;
  std::uintptr_t lastMemoryId_ = 0;
};

// Never destroyed: fonts may be released by static objects of other units at exit.
Engine& TheEngine() {
  static Engine* engine = new Engine;
  return *engine;
}

TurnedFont::~TurnedFont() { TheEngine().Refund(glyphBytes_); }

bool TurnedFont::Cached(const Glyph& g) const {
  const std::size_t bytes = CacheCost(g);
  glyphBytes_ += bytes;
  return TheEngine().Charge(bytes);
}

void TurnedFont::Uncached(const Glyph& g) const {
  const std::size_t bytes = CacheCost(g);
  glyphBytes_ -= bytes;
  TheEngine().Refund(bytes);
}

TurnedFont::TurnedFont(const FontRequest& rq) : smoothing_(SmoothingFor(rq.quality)) {
  escapement_ = ((rq.escapement % 3600) + 3600) % 3600;
  quarter_ = escapement_ % 900 == 0 ? escapement_ / 900 : -1;
  static constexpr double kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
  double angle = escapement_ * std::numbers::pi / 1800.0;
  cos_ = quarter_ >= 0 ? kCos[quarter_] : std::cos(angle);
  sin_ = quarter_ >= 0 ? kSin[quarter_] : std::sin(angle);
}

FontImpl::FontImpl(FT_Face face, const FaceMatch& match, const FontRequest& rq)
    : TurnedFont(rq), face_(face), memory_(match.memory), family_(match.family) {
  synthBold_ = rq.weight >= 600 && !match.bold;
  synthItalic_ = rq.italic && !match.italic;

  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const double upem = face->units_per_EM ? face->units_per_EM : 2048;
  const double winAscent = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
  const double winDescent = os2 && os2->usWinAscent ? os2->usWinDescent : -face->descender;
  const double cell = std::max(1.0, winAscent + winDescent);

  int height = rq.height == 0 ? kDefaultCellHeight : std::clamp(rq.height, -kMaxPixelSize, kMaxPixelSize);
  int em;
  if (height < 0) {
    em = -height;
    metrics_.ascent = int(std::lround(winAscent * em / upem));
    metrics_.descent = int(std::lround(winDescent * em / upem));
  } else {
    em = std::max(1, int(std::lround(height * upem / cell)));
    metrics_.ascent = int(std::lround(winAscent * height / cell));
    metrics_.descent = height - metrics_.ascent;
  }
  const double scale = em / upem;
  metrics_.height = metrics_.ascent + metrics_.descent;
  metrics_.internalLeading = std::max(0, metrics_.height - em);
  if (hhea) {
    double gap = hhea->Line_Gap - (cell - (hhea->Ascender - hhea->Descender));
    metrics_.externalLeading = std::max(0, int(std::lround(gap * scale)));
  }
  const double avgUnits = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
  int width = std::abs(std::clamp(rq.width, -kMaxPixelSize, kMaxPixelSize));
  double xEm = width > 0 ? em * width / std::max(1.0, avgUnits * scale) : em * WidthFor(rq.face, match);
  const double xScale = xEm / upem;
  metrics_.aveCharWidth = width > 0 ? width : int(std::lround(avgUnits * xScale));
  metrics_.maxCharWidth = int(std::lround((hhea ? hhea->advance_Width_Max : upem) * xScale));
  if (synthBold_) {
    ++metrics_.aveCharWidth;
    ++metrics_.maxCharWidth;
    boldStrength_ = std::max<FT_Pos>(64, em * 64 / 24);
  }
  metrics_.weight = rq.weight == 0 ? 400 : rq.weight;
  metrics_.italic = rq.italic;
  metrics_.underline = rq.underline;
  metrics_.strikeOut = rq.strikeOut;
  metrics_.charSet = rq.charSet == kDefaultCharset ? kRussianCharset : rq.charSet;
  std::uint8_t family = kFamilySwiss;
  if (FT_IS_FIXED_WIDTH(face))
    family = kFamilyModern;
  else if (os2 && os2->panose[1] >= 2 && os2->panose[1] <= 10)
    family = kFamilyRoman;
  metrics_.pitchAndFamily =
      std::uint8_t(family | kTmpfVector | kTmpfTrueType | (FT_IS_FIXED_WIDTH(face) ? 0 : kTmpfVariablePitch));
  if (os2) {
    metrics_.firstChar = char16_t(os2->usFirstCharIndex);
    metrics_.lastChar = char16_t(os2->usLastCharIndex);
    metrics_.defaultChar = metrics_.firstChar;
    metrics_.strikeOutThickness = std::max(1, int(std::lround(os2->yStrikeoutSize * scale)));
    metrics_.strikeOutOffset = int(std::lround(os2->yStrikeoutPosition * scale));
  } else {
    metrics_.strikeOutOffset = metrics_.ascent / 3;
  }
  metrics_.underlineThickness = std::max(1, int(std::lround(face->underline_thickness * scale)));
  metrics_.underlineOffset =
      std::max(0, int(std::lround(-face->underline_position * scale - metrics_.underlineThickness / 2.0)));
  metrics_.underlineOffset = std::min(metrics_.underlineOffset, std::max(0, metrics_.descent - 1));

  FT_Set_Char_Size(face, FT_F26Dot6(std::lround(xEm * 64)), FT_F26Dot6(em) * 64, 72, 72);
  switch (smoothing_) {
    case Smoothing::Mono:
      loadFlags_ = FT_LOAD_TARGET_MONO;
      renderMode_ = FT_RENDER_MODE_MONO;
      break;
    case Smoothing::Grey:
      loadFlags_ = FT_LOAD_TARGET_NORMAL;
      renderMode_ = FT_RENDER_MODE_NORMAL;
      break;
    case Smoothing::Subpixel:
      loadFlags_ = FT_LOAD_TARGET_LCD;
      renderMode_ = FT_RENDER_MODE_LCD;
      break;
  }
  loadFlags_ |= FT_LOAD_NO_BITMAP;
}

FontImpl::~FontImpl() { TheEngine().DoneFace(face_); }

bool FontImpl::Load(FT_UInt index, FT_Int32 extraFlags) const {
  if (FT_Load_Glyph(face_, index, loadFlags_ | extraFlags) != 0) return false;
  FT_GlyphSlot slot = face_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  if (synthItalic_) {
    FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees of slant
    FT_Outline_Transform(&slot->outline, &shear);
  }
  if (synthBold_) FT_Outline_EmboldenXY(&slot->outline, boldStrength_, 0);
  return true;
}

FontImpl::Entry& FontImpl::EntryFor(char32_t ch) const {
  Entry* e;
  if (ch < low_.size()) {
    e = &low_[ch];
  } else {
    if (high_.size() >= kMaxCachedCodePoints) {
      for (auto& [code, entry] : high_) Forget(entry);
      high_.clear();
    }
    e = &high_[ch];
  }
  if (e->measured) return *e;
  e->measured = true;
  if (IsControl(ch)) return *e;
  e->index = FT_Get_Char_Index(face_, ch);
  if (!Load(e->index)) return *e;
  FT_GlyphSlot slot = face_->glyph;
  e->advance = int((slot->advance.x + 32) >> 6) + (synthBold_ ? 1 : 0);
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  if (slot->outline.n_points > 0) {
    e->abc.a = int(box.xMin >> 6);
    e->abc.b = int((box.xMax + 63) >> 6) - e->abc.a;
  }
  e->abc.c = e->advance - e->abc.a - e->abc.b;
  return *e;
}

void FontImpl::Forget(Entry& e) const {
  if (e.glyph) Uncached(*e.glyph);
  e.glyph.reset();
}

void FontImpl::DropGlyphs() const {
  std::lock_guard lock(mutex_);
  for (Entry& e : low_) Forget(e);
  for (auto& [code, e] : high_) Forget(e);
}

std::shared_ptr<const Glyph> FontImpl::Render(char32_t ch) const {
  std::shared_ptr<const Glyph> glyph;
  bool spent;
  {
    std::lock_guard lock(mutex_);
    Entry& e = EntryFor(ch);
    if (e.glyph) return e.glyph;
    glyph = e.glyph = Rasterise(e, ch);
    spent = Cached(*glyph);
  }
  if (spent) TheEngine().DropGlyphs();
  return glyph;
}

std::shared_ptr<Glyph> FontImpl::Rasterise(const Entry& e, char32_t ch) const {
  auto glyph = std::make_shared<Glyph>();
  if (!IsControl(ch) && Load(e.index)) {
    FT_GlyphSlot slot = face_->glyph;
    if (quarter_ < 0) {
      FT_Matrix rot{FT_Fixed(std::lround(cos_ * 0x10000)), FT_Fixed(std::lround(-sin_ * 0x10000)),
                    FT_Fixed(std::lround(sin_ * 0x10000)), FT_Fixed(std::lround(cos_ * 0x10000))};
      FT_Outline_Transform(&slot->outline, &rot);
    }
    if (FT_Render_Glyph(slot, renderMode_) == 0) {
      const FT_Bitmap& bm = slot->bitmap;
      glyph->channels = bm.pixel_mode == FT_PIXEL_MODE_LCD ? 3 : 1;
      glyph->width = int(bm.width) / glyph->channels;
      glyph->height = int(bm.rows);
      glyph->x = slot->bitmap_left;
      glyph->y = -slot->bitmap_top;
      const int rowBytes = glyph->width * glyph->channels;
      glyph->coverage.reset(new std::uint8_t[std::size_t(rowBytes) * glyph->height]);
      for (int row = 0; row < glyph->height; ++row) {
        const unsigned char* src = bm.buffer + std::ptrdiff_t(row) * bm.pitch;
        std::uint8_t* dst = &glyph->coverage[std::size_t(row) * rowBytes];
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
          for (int col = 0; col < rowBytes; ++col) dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
        } else {
          std::memcpy(dst, src, rowBytes);
        }
      }
    }
  }
  if (quarter_ > 0 && glyph->width > 0) *glyph = RotateQuarter(*glyph, quarter_);
  return glyph;
}

std::shared_ptr<const Glyph> TurnedFont::RenderBar(int length, int offset, int thickness) const {
  auto bar = std::make_shared<Glyph>();
  if (length <= 0 || thickness <= 0) return bar;
  length = std::min(length, 1 << 15);
  thickness = std::min(thickness, kMaxPixelSize);
  // Sample the rotated rectangle (4x4 per pixel, or the centre alone without smoothing); pixel centres never
  // fall on the edges of a bar turned by quarter turns, so those come out exact.
  const double corners[4][2] = {{0, double(offset)},
                                {double(length), double(offset)},
                                {0, double(offset + thickness)},
                                {double(length), double(offset + thickness)}};
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (auto& c : corners) {
    double x = c[0] * cos_ + c[1] * sin_, y = -c[0] * sin_ + c[1] * cos_;
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  bar->x = int(std::floor(minX));
  bar->y = int(std::floor(minY));
  bar->width = int(std::ceil(maxX)) - bar->x;
  bar->height = int(std::ceil(maxY)) - bar->y;
  bar->coverage.reset(new std::uint8_t[std::size_t(bar->width) * bar->height]);
  const int n = smoothing_ == Smoothing::Mono ? 1 : 4;
  for (int row = 0; row < bar->height; ++row) {
    for (int col = 0; col < bar->width; ++col) {
      int hits = 0;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          double x = bar->x + col + (sx + 0.5) / n, y = bar->y + row + (sy + 0.5) / n;
          double u = x * cos_ - y * sin_, v = x * sin_ + y * cos_;  // back into the unrotated frame
          hits += u >= 0 && u < length && v >= offset && v < offset + thickness;
        }
      }
      bar->coverage[std::size_t(row) * bar->width + col] = std::uint8_t(hits * 255 / (n * n));
    }
  }
  return bar;
}

bool FontImpl::Outline(std::uint32_t code, bool glyphIndex, bool hinted, const std::int32_t matrix[4],
                       GlyphOutline& out) const {
  std::lock_guard lock(mutex_);
  const FT_UInt index = glyphIndex ? code : FT_Get_Char_Index(face_, code);
  if (!Load(index, hinted ? 0 : FT_LOAD_NO_HINTING)) return false;
  FT_GlyphSlot slot = face_->glyph;
  FT_Vector advance{slot->advance.x + (synthBold_ ? 64 : 0), 0};
  const FT_Matrix turn{FT_Fixed(std::lround(cos_ * 0x10000)), FT_Fixed(std::lround(-sin_ * 0x10000)),
                       FT_Fixed(std::lround(sin_ * 0x10000)), FT_Fixed(std::lround(cos_ * 0x10000))};
  const FT_Matrix user{matrix[0], matrix[1], matrix[2], matrix[3]};
  for (const FT_Matrix* m : {&turn, &user}) {
    FT_Outline_Transform(&slot->outline, m);
    FT_Vector_Transform(&advance, m);
  }
  out = GlyphOutline{};
  out.advanceX = int((advance.x + 32) >> 6);
  out.advanceY = int((advance.y + 32) >> 6);
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  if (slot->outline.n_points > 0) {
    out.xMin = std::int32_t(box.xMin), out.yMin = std::int32_t(box.yMin);
    out.xMax = std::int32_t(box.xMax), out.yMax = std::int32_t(box.yMax);
  }
  using Kind = OutlineSegment::Kind;
  struct Sink {
    static int Add(void* user, Kind kind, std::initializer_list<const FT_Vector*> points) {
      OutlineSegment seg;
      seg.kind = kind;
      seg.count = int(points.size());
      int i = 0;
      for (const FT_Vector* p : points) seg.x[i] = std::int32_t(p->x), seg.y[i++] = std::int32_t(p->y);
      static_cast<GlyphOutline*>(user)->segments.push_back(seg);
      return 0;
    }
    static int Move(const FT_Vector* to, void* u) { return Add(u, Kind::Move, {to}); }
    static int Line(const FT_Vector* to, void* u) { return Add(u, Kind::Line, {to}); }
    static int Conic(const FT_Vector* c, const FT_Vector* to, void* u) { return Add(u, Kind::Conic, {c, to}); }
    static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
      return Add(u, Kind::Cubic, {c1, c2, to});
    }
  };
  const FT_Outline_Funcs funcs{Sink::Move, Sink::Line, Sink::Conic, Sink::Cubic, 0, 0};
  return FT_Outline_Decompose(&slot->outline, &funcs, &out) == 0;
}

SymbolFont::SymbolFont(const FontRequest& rq) : TurnedFont(rq) {
  const int height = rq.height == 0 ? kDefaultCellHeight : std::clamp(std::abs(rq.height), 1, kMaxPixelSize);
  metrics_.height = height;
  metrics_.descent = height / 5;
  metrics_.ascent = height - metrics_.descent;
  metrics_.aveCharWidth = metrics_.maxCharWidth = height;
  metrics_.weight = rq.weight == 0 ? 400 : rq.weight;
  metrics_.charSet = kSymbolCharset;
  metrics_.pitchAndFamily = std::uint8_t(FF_DECORATIVE | kTmpfVector | kTmpfTrueType | kTmpfVariablePitch);
  metrics_.firstChar = 0x20, metrics_.lastChar = 0xFF;
}

AbcWidths SymbolFont::Abc(char32_t ch) const {
  if (IsControl(ch)) return {};
  if (Slot(ch) < 0) return {0, 0, metrics_.height};
  const int side = Side(), a = (metrics_.height - side) / 2;
  return {a, side, metrics_.height - a - side};
}

std::shared_ptr<const Glyph> SymbolFont::Render(char32_t ch) const {
  const int slot = Slot(ch);
  if (slot < 0) return std::make_shared<const Glyph>();
  std::unique_lock lock(mutex_);
  if (glyphs_[slot]) return glyphs_[slot];
  const int side = Side(), inset = (metrics_.height - side) / 2;
  Glyph g;
  g.x = inset;
  g.y = inset - metrics_.ascent;
  g.width = g.height = side;
  g.coverage.reset(new std::uint8_t[std::size_t(side) * side]());
  gdi::CaptionSymbol(kKinds[slot], RECT{0, 0, side, side}).ForEachRect(RECT{0, 0, side, side}, [&](const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y)
      std::fill_n(&g.coverage[std::size_t(y) * side + r.left], r.right - r.left, 255);
  });
  auto glyph = std::make_shared<const Glyph>(quarter_ > 0 ? RotateQuarter(g, quarter_) : std::move(g));
  glyphs_[slot] = glyph;
  const bool spent = Cached(*glyph);
  lock.unlock();
  if (spent) TheEngine().DropGlyphs();
  return glyph;
}

void SymbolFont::DropGlyphs() const {
  std::lock_guard lock(mutex_);
  for (auto& glyph : glyphs_) {
    if (glyph) Uncached(*glyph);
    glyph.reset();
  }
}

}  // namespace

void PrepareFonts() {
  static std::once_flag once;
  std::call_once(once, [] { ConfigurationRead() = std::async(std::launch::async, [] { FcInit(); }).share(); });
}

std::string FamilyFor(std::u16string_view face, std::uint8_t pitchAndFamily) {
  if (face.empty()) {
    if ((pitchAndFamily & 3) == kFixedPitch || (pitchAndFamily & 0xF0) == kFamilyModern) return kMono;
    return (pitchAndFamily & 0xF0) == kFamilyRoman ? kSerif : kSans;
  }
  for (const Alias& a : kAliases)
    if (SameAscii(face, a.face)) return a.family;
  return ToUtf8(face);
}

LOGFONTW SystemFont(SystemFontKind kind, int ppi) {
  LOGFONTW lf;
  int points = kind == SystemFontKind::DefaultGui ? 8 : 9;
  lf.lfHeight = -((points * ppi + 36) / 72);
  lf.lfWeight = kind == SystemFontKind::Caption || kind == SystemFontKind::System ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::u16string_view face = u"Segoe UI";
  if (kind == SystemFontKind::DefaultGui) face = u"MS Shell Dlg";
  if (kind == SystemFontKind::System) face = u"System";
  if (kind == SystemFontKind::SystemFixed) {
    face = u"Courier New";
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  }
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  return lf;
}

std::shared_ptr<const Font> Realize(const FontRequest& request) { return TheEngine().Realize(request); }

std::size_t CachedGlyphBytes() { return TheEngine().GlyphBytes(); }

std::uintptr_t AddMemoryFont(const void* data, std::size_t size, int* faces) {
  return TheEngine().AddMemory(data, size, faces);
}

bool RemoveMemoryFont(std::uintptr_t id) { return TheEngine().RemoveMemory(id); }

char32_t NextCodePoint(std::u16string_view text, std::size_t& i) {
  char32_t c = text[i++];
  if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000)
    c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
  return c;
}

}  // namespace win::fonts
