// Text output and layout, checked on the pixels of a 32-bit DIB and against the stand-in's own measurements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "tests/platform/gdi/support/gdi_fixture.h"

namespace win {
namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;

LOGFONTW Logfont(int height, std::u16string_view face = u"Verdana", BYTE quality = NONANTIALIASED_QUALITY,
                 LONG weight = FW_NORMAL, LONG escapement = 0) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = quality;
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  return lf;
}

class TextTest : public ::testing::Test {
 protected:
  static constexpr int W = 240, H = 120;

  void SetUp() override {
    dc_ = canvas_.dc;
    oldFont_ = SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(0, 0, 0));
    Use(Logfont(-16));
  }
  void TearDown() override {
    SelectObject(dc_, oldFont_);
    for (HFONT f : fonts_) DeleteObject(f);
  }

  void Use(const LOGFONTW& lf) {
    HFONT f = CreateFontIndirectW(&lf);
    ASSERT_NE(f, nullptr);
    fonts_.push_back(f);
    SelectObject(dc_, f);
  }
  std::uint32_t Px(int x, int y) { return canvas_.at(x, y); }
  void Fill(std::uint32_t v) { canvas_.fill(v); }
  // Pixels that are no longer the background.
  std::set<std::pair<int, int>> Ink(std::uint32_t background = kWhite) {
    std::set<std::pair<int, int>> ink;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (Px(x, y) != background) ink.insert({x, y});
    return ink;
  }
  SIZE Extent(std::u16string_view s) {
    SIZE sz;
    EXPECT_TRUE(GetTextExtentPoint32W(dc_, s.data(), int(s.size()), &sz));
    return sz;
  }
  TEXTMETRICW Metrics() {
    TEXTMETRICW tm;
    EXPECT_TRUE(GetTextMetricsW(dc_, &tm));
    return tm;
  }
  void Out(int x, int y, std::u16string_view s) { ASSERT_TRUE(TextOutW(dc_, x, y, s.data(), int(s.size()))); }
  // DrawText with DT_CALCRECT in a rectangle `width` wide at (0, 0); returns the rectangle.
  RECT Calc(std::u16string_view s, UINT format, int width = 0) {
    RECT r{0, 0, width, 0};
    int height = DrawTextW(dc_, s.data(), int(s.size()), &r, format | DT_CALCRECT);
    EXPECT_EQ(height, r.bottom - r.top);
    return r;
  }

  gdi_test::Canvas32 canvas_{W, H};
  HDC dc_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
  std::vector<HFONT> fonts_;
};

// ---- Pixels ---------------------------------------------------------------------------------------------------------

TEST_F(TextTest, NonAntialiasedTextGivesExactInkAndBackground) {
  for (COLORREF color : {RGB(0, 0, 0), RGB(255, 0, 0)}) {
    Fill(kWhite);
    SetTextColor(dc_, color);
    Out(4, 4, u"Жёлтый шрифт W&g");
    const std::uint32_t ink = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    int inked = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        ASSERT_TRUE(Px(x, y) == ink || Px(x, y) == kWhite) << std::hex << Px(x, y) << " at " << x << "," << y;
        inked += Px(x, y) == ink;
      }
    }
    EXPECT_GT(inked, 50);
  }
}

TEST_F(TextTest, SmoothedTextBlendsAndWritesAlphaZero) {
  struct Case {
    BYTE quality;
    bool colourFringes;
  };
  for (Case c : {Case{ANTIALIASED_QUALITY, false}, Case{DEFAULT_QUALITY, false}, Case{CLEARTYPE_QUALITY, true}}) {
    SCOPED_TRACE(int(c.quality));
    Use(Logfont(-15, u"Tahoma", c.quality));
    Fill(0xFFFFFFFF);  // opaque white: every pixel the text touches must come back with alpha 0
    Out(4, 4, u"Мягкий край 1/7");
    bool partial = false, fringe = false, full = false;
    for (auto [x, y] : Ink(0xFFFFFFFF)) {
      const std::uint32_t p = Px(x, y);
      ASSERT_EQ(p >> 24, 0u) << std::hex << p;
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      full |= p == 0;
      partial |= g > 0 && g < 255;
      fringe |= r != g || g != b;
    }
    EXPECT_TRUE(full);
    EXPECT_TRUE(partial);
    EXPECT_EQ(fringe, c.colourFringes);
  }
}

TEST_F(TextTest, OpaqueModeFillsTheTextCellOnly) {
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(255, 0, 0));
  Out(10, 20, u"Фон");
  const SIZE sz = Extent(u"Фон");
  for (int y = 20; y < 20 + sz.cy; ++y)
    for (int x = 10; x < 10 + sz.cx; ++x) ASSERT_TRUE(Px(x, y) == 0x00FF0000 || Px(x, y) == 0) << x << "," << y;
  EXPECT_EQ(Px(9, 20), kWhite);
  EXPECT_EQ(Px(10 + sz.cx, 20), kWhite);
  EXPECT_EQ(Px(10, 20 + sz.cy), kWhite);

  // ETO_OPAQUE fills its rectangle whatever the mode.
  SetBkMode(dc_, TRANSPARENT);
  SetBkColor(dc_, RGB(0, 0, 255));
  RECT r{100, 60, 130, 90};
  ASSERT_TRUE(ExtTextOutW(dc_, 100, 60, ETO_OPAQUE, &r, nullptr, 0, nullptr));
  EXPECT_EQ(Px(100, 60), 0x000000FFu);
  EXPECT_EQ(Px(129, 89), 0x000000FFu);
  EXPECT_EQ(Px(130, 89), kWhite);
}

TEST_F(TextTest, ClippingKeepsInkInsideTheRectangle) {
  const std::u16string text = u"Обрезанная строка текста";
  const RECT box{20, 20, 60, 30};
  auto inside = [&](std::pair<int, int> p) {
    return p.first >= box.left && p.first < box.right && p.second >= box.top && p.second < box.bottom;
  };
  struct Case {
    const char* name;
    std::function<void()> draw;
    bool clipped;
  };
  const Case cases[] = {
      {"ExtTextOut ETO_CLIPPED",
       [&] { ExtTextOutW(dc_, 20, 20, ETO_CLIPPED, &box, text.data(), UINT(text.size()), nullptr); }, true},
      {"DrawText",
       [&] {
         RECT r = box;
         DrawTextW(dc_, text.data(), -1, &r, DT_SINGLELINE);
       },
       true},
      {"DrawText DT_NOCLIP",
       [&] {
         RECT r = box;
         DrawTextW(dc_, text.data(), -1, &r, DT_SINGLELINE | DT_NOCLIP);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(kWhite);
    c.draw();
    const auto ink = Ink();
    const bool anyInside = std::any_of(ink.begin(), ink.end(), inside);
    const bool anyOutside = !std::all_of(ink.begin(), ink.end(), inside);
    EXPECT_TRUE(anyInside);
    EXPECT_EQ(anyOutside, !c.clipped);
  }
}

TEST_F(TextTest, QuarterTurnEscapementRotatesTheInkExactly) {
  // Glyphs, the underline and the opaque cell all turn with the text.
  const std::u16string text = u"ЛТР40";
  const int cx = 120, cy = 60;
  auto font = [](LONG escapement) {
    LOGFONTW lf = Logfont(-16, u"Verdana", NONANTIALIASED_QUALITY, FW_NORMAL, escapement);
    lf.lfUnderline = 1;
    return lf;
  };
  using Pixels = std::map<std::pair<int, int>, std::uint32_t>;
  auto draw = [&] {
    Fill(kWhite);
    Out(cx, cy, text);
    Pixels px;
    for (auto [x, y] : Ink()) px[{x - cx, y - cy}] = Px(x, y);
    return px;
  };
  SetTextAlign(dc_, TA_BASELINE);
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(200, 200, 0));
  Use(font(0));
  const Pixels flat = draw();
  ASSERT_FALSE(flat.empty());

  struct Case {
    LONG escapement;
    std::pair<int, int> (*turn)(int dx, int dy);  // where an unrotated pixel offset lands
  };
  const Case cases[] = {
      {900,
       [](int dx, int dy) {
         return std::pair{dy, -dx - 1};
       }},
      {1800,
       [](int dx, int dy) {
         return std::pair{-dx - 1, -dy - 1};
       }},
      {-900,
       [](int dx, int dy) {
         return std::pair{-dy - 1, dx};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escapement);
    Use(font(c.escapement));
    Pixels expected;
    for (auto [at, v] : flat) expected[c.turn(at.first, at.second)] = v;
    EXPECT_EQ(draw(), expected);
  }
  SetBkMode(dc_, TRANSPARENT);
  // Any other angle still draws, along its direction (45 degrees: up and to the right).
  Use(Logfont(-16, u"Verdana", ANTIALIASED_QUALITY, FW_NORMAL, 450));
  Fill(kWhite);
  SetTextAlign(dc_, TA_LEFT | TA_BASELINE);
  Out(20, 100, u"ДИАГОНАЛЬ");
  int top = H;
  for (auto [x, y] : Ink()) top = std::min(top, y);
  EXPECT_LT(top, 100 - 40);
}

TEST_F(TextTest, UnderlineAndStrikeOutRunTheWholeExtent) {
  struct Case {
    bool underline;
    bool below;  // where the bar is: below the baseline or above it
  };
  for (Case c : {Case{true, true}, Case{false, false}}) {
    LOGFONTW lf = Logfont(-16);
    lf.lfUnderline = c.underline;
    lf.lfStrikeOut = !c.underline;
    Use(lf);
    Fill(kWhite);
    const int x0 = 10, y0 = 10;
    Out(x0, y0, u"ааа ааа");
    const SIZE sz = Extent(u"ааа ааа");
    const int baseline = y0 + Metrics().tmAscent;
    int barRow = -1;
    for (int y = y0; y < y0 + sz.cy && barRow < 0; ++y) {
      bool full = true;
      for (int x = x0; x < x0 + sz.cx; ++x) full &= Px(x, y) == 0;
      if (full) barRow = y;
    }
    ASSERT_GE(barRow, 0) << "no inked row across the text";
    EXPECT_EQ(barRow >= baseline, c.below) << barRow << " vs baseline " << baseline;
  }
}

// ---- Fonts and metrics ----------------------------------------------------------------------------------------------

TEST_F(TextTest, HeightRulesFollowTheSign) {
  for (int h : {-9, -12, -15, -16, -24, 12, 16, 20, 33}) {
    SCOPED_TRACE(h);
    Use(Logfont(h));
    const TEXTMETRICW tm = Metrics();
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    if (h < 0)
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -h);  // em height
    else
      EXPECT_EQ(tm.tmHeight, h);  // cell height
    EXPECT_GT(tm.tmInternalLeading, 0);
  }
  Use(Logfont(0));
  EXPECT_GT(Metrics().tmHeight, 8);
}

TEST_F(TextTest, MetricsDescribeTheFont) {
  Use(Logfont(-12, u"Courier New"));
  TEXTMETRICW tm = Metrics();
  EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_MODERN);
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);  // the bit set means variable pitch
  EXPECT_EQ(Extent(u"iiii").cx, Extent(u"WWWW").cx);
  EXPECT_EQ(tm.tmCharSet, RUSSIAN_CHARSET);  // DEFAULT_CHARSET on a Russian system

  Use(Logfont(-16, u"Times New Roman", NONANTIALIASED_QUALITY, FW_BOLD));
  tm = Metrics();
  EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_ROMAN);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  INT widths[3];
  ASSERT_TRUE(GetCharWidth32W(dc_, u'А', u'В', widths));
  EXPECT_EQ(widths[0] + widths[1] + widths[2], Extent(u"АБВ").cx);
  ABC abc;
  ASSERT_TRUE(GetCharABCWidthsW(dc_, u'Ж', u'Ж', &abc));
  EXPECT_EQ(abc.abcA + int(abc.abcB) + abc.abcC, Extent(u"Ж").cx);
  EXPECT_GT(abc.abcB, 0u);
  EXPECT_FALSE(GetCharWidth32W(dc_, 20, 10, widths));

  LOGFONTW wide = Logfont(-16);
  wide.lfWidth = 20;
  Use(wide);
  EXPECT_EQ(Metrics().tmAveCharWidth, 20);
  EXPECT_GT(Extent(u"шрифт").cx, 5 * 12);
}

TEST_F(TextTest, BoldIsWiderThanRegular) {
  for (std::u16string_view face : {u"Verdana", u"Times New Roman", u"NoSuchFaceAnywhere"}) {
    Use(Logfont(-15, face));
    const int regular = Extent(u"Пример текста").cx;
    Use(Logfont(-15, face, NONANTIALIASED_QUALITY, FW_BOLD));
    EXPECT_GT(Extent(u"Пример текста").cx, regular) << rtl::StringToUtf8(face);
  }
}

TEST_F(TextTest, ItalicLeansTheStrokesRight) {
  // The mean x of the ink in the top and bottom rows of a tall "l": equal upright, further right on top italic.
  auto lean = [&](BYTE italic) {
    LOGFONTW lf = Logfont(-60);
    lf.lfItalic = italic;
    Use(lf);
    Fill(kWhite);
    Out(20, 0, u"l");
    EXPECT_EQ(Metrics().tmItalic, italic);
    std::map<int, std::pair<long, long>> rows;  // y -> (sum of x, count)
    for (auto [x, y] : Ink()) rows[y].first += x, ++rows[y].second;
    EXPECT_GT(rows.size(), 20u);
    auto mean = [&](const std::pair<long, long>& r) { return double(r.first) / double(r.second); };
    return mean(std::next(rows.begin(), 2)->second) - mean(std::prev(rows.end(), 3)->second);
  };
  EXPECT_NEAR(lean(0), 0.0, 0.5);
  EXPECT_GT(lean(1), 4.0);
}

TEST(FontEngine, AliasesReachCyrillicFamilies) {
  struct Case {
    std::u16string_view face;
    BYTE pitchAndFamily;
    const char16_t* family;
  };
  const Case cases[] = {
      {u"Verdana", 0, u"DejaVu Sans"},
      {u"tahoma", 0, u"DejaVu Sans"},
      {u"MS Sans Serif", 0, u"DejaVu Sans"},
      {u"MS Shell Dlg 2", 0, u"DejaVu Sans"},
      {u"Segoe UI", 0, u"DejaVu Sans"},
      {u"Arial", 0, u"DejaVu Sans"},
      {u"", 0, u"DejaVu Sans"},
      {u"Times New Roman", 0, u"DejaVu Serif"},
      {u"Courier New", 0, u"DejaVu Sans Mono"},
      {u"Consolas", 0, u"DejaVu Sans Mono"},
      {u"", FIXED_PITCH, u"DejaVu Sans Mono"},
      {u"", FF_ROMAN, u"DejaVu Serif"},
      {u"Terminal", 0, u"DejaVu Sans Mono"},
      {u"NoSuchFaceAnywhere", FIXED_PITCH, u"DejaVu Sans Mono"},
      {u"NoSuchFaceAnywhere", FF_ROMAN, u"DejaVu Serif"},
  };
  for (const Case& c : cases) {
    fonts::FontRequest rq;
    rq.height = -12;
    rq.face = c.face;
    rq.pitchAndFamily = c.pitchAndFamily;
    auto font = fonts::Realize(rq);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Family(), c.family) << rtl::StringToUtf8(c.face);
    for (char32_t ch : {U'Ж', U'ё', U'Щ', U'№'}) EXPECT_TRUE(font->HasGlyph(ch));
    EXPECT_EQ(font->Advance(U'\r'), 0);  // control characters are invisible
    EXPECT_EQ(font->Render(U'\n')->width, 0);
  }
}

// The console's windows are laid out for Verdana. Its stand-in must take the room Verdana takes: at an em of
// 2048 pixels advances are font units, compared with Verdana's own (its published advance widths summed over the
// same texts; its x-height 1117 and cap height 1489 of 2048). Latin and the console's Cyrillic both count.
TEST(FontEngine, VerdanaStandInTakesVerdanasRoom) {
  fonts::FontRequest rq;
  rq.height = -2048;
  rq.face = u"Verdana";
  auto font = fonts::Realize(rq);
  ASSERT_TRUE(font);
  struct Case {
    std::u16string_view text;
    double verdana;  // font units at an em of 2048
  } cases[] = {
      {u"The quick brown fox jumps over the lazy dog", 46575},
      {u"Состояние охраны, Двигатель работает, Авария по напряжениям", 69900},
      {u"Уставки Память Устройство Редактор файлов Номер телефона", 66687},
  };
  for (const Case& c : cases) {
    double width = 0;
    for (char16_t ch : c.text) width += font->Advance(ch);
    EXPECT_NEAR(width / c.verdana, 1.0, 0.025) << rtl::StringToUtf8(c.text);
  }
  EXPECT_NEAR(font->Render(U'x')->height / 1117.0, 1.0, 0.02);
  EXPECT_NEAR(font->Render(U'H')->height / 1489.0, 1.0, 0.02);
}

// A caption that runs through hundreds of sizes (a hostile hint or skin) renders far more than the glyph cache
// may hold: the cache keeps to its budget while every font stays realised, and below it a rendering is reused.
TEST(FontEngine, GlyphCacheKeepsToItsBudgetOverManySizes) {
  std::vector<std::shared_ptr<const fonts::Font>> held;
  std::size_t rendered = 0, most = 0;
  for (int size = 20; size <= 1000; size += 8) {
    fonts::FontRequest rq;
    rq.height = -size;
    rq.quality = 5;  // subpixel: three bytes of coverage a pixel
    rq.face = u"Verdana";
    held.push_back(fonts::Realize(rq));
    ASSERT_TRUE(held.back());
    for (char32_t ch : {U'Ж', U'W'}) {
      auto glyph = held.back()->Render(ch);
      rendered += std::size_t(glyph->width) * glyph->height * glyph->channels;
      most = std::max(most, fonts::CachedGlyphBytes());
    }
  }
  EXPECT_GT(rendered, 3 * fonts::kGlyphCacheBytes);
  EXPECT_LE(most, fonts::kGlyphCacheBytes);
  EXPECT_GT(most, fonts::kGlyphCacheBytes / 2);
  auto first = held.front()->Render(U'Я');
  EXPECT_EQ(held.front()->Render(U'Я'), first);
}

TEST_F(TextTest, CyrillicDrawsItsOwnGlyphsNotTheMissingBox) {
  // U+E000 is in no installed font: it draws the missing-glyph box. Cyrillic letters must differ from it.
  auto inkOf = [&](std::u16string_view s) {
    Fill(kWhite);
    Out(10, 10, s);
    return Ink();
  };
  const auto box = inkOf(u"\uE000");
  ASSERT_FALSE(box.empty());
  for (std::u16string_view s : {u"Ж", u"Ы", u"я", u"Ё"}) EXPECT_NE(inkOf(s), box);
  EXPECT_NE(inkOf(u"Ж"), inkOf(u"Ы"));
}

TEST_F(TextTest, FaceNameAndFontObject) {
  WCHAR face[LF_FACESIZE];
  EXPECT_EQ(GetTextFaceW(dc_, LF_FACESIZE, face), 8);
  EXPECT_EQ(std::u16string(face), u"Verdana");
  EXPECT_EQ(GetTextFaceW(dc_, 4, face), 4);
  EXPECT_EQ(std::u16string(face), u"Ver");

  HFONT f = CreateFontW(-13, 0, 900, 900, FW_BOLD, 1, 0, 0, RUSSIAN_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, u"Segoe UI");
  LOGFONTW lf;
  ASSERT_EQ(GetObjectW(f, sizeof lf, &lf), int(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Segoe UI");
  DeleteObject(f);
}

TEST_F(TextTest, HostileLogfontsAreBounded) {
  LOGFONTW lf;
  lf.lfHeight = INT32_MIN;
  lf.lfWidth = INT32_MIN;
  lf.lfEscapement = INT32_MIN;
  lf.lfWeight = INT32_MAX;
  lf.lfQuality = 0xFF;
  std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'Ж');  // no terminator
  Use(lf);
  const TEXTMETRICW tm = Metrics();
  EXPECT_GT(tm.tmHeight, 0);
  EXPECT_LE(tm.tmHeight, 4096);
  Out(0, 0, u"Ж");
  WCHAR face[64];
  EXPECT_EQ(GetTextFaceW(dc_, 64, face), LF_FACESIZE);
  EXPECT_EQ(std::u16string(face).size(), std::size_t(LF_FACESIZE - 1));
}

TEST_F(TextTest, SelectedFontOutlivesDeleteObject) {
  LOGFONTW lf = Logfont(-24, u"Times New Roman");
  HFONT f = CreateFontIndirectW(&lf);
  SelectObject(dc_, f);
  const SIZE before = Extent(u"Текст");
  ASSERT_TRUE(DeleteObject(f));
  EXPECT_EQ(Extent(u"Текст").cx, before.cx);
  Out(0, 0, u"Текст");
  EXPECT_FALSE(Ink().empty());
  SelectObject(dc_, fonts_.back());
}

TEST(SystemFonts, NonClientFontsAreNinePointSans) {
  const LOGFONTW caption = fonts::SystemFont(fonts::SystemFontKind::Caption, 96);
  EXPECT_EQ(caption.lfHeight, -12);
  EXPECT_EQ(caption.lfWeight, FW_BOLD);
  const LOGFONTW message = fonts::SystemFont(fonts::SystemFontKind::Message, 96);
  EXPECT_EQ(message.lfWeight, FW_NORMAL);
  EXPECT_EQ(fonts::SystemFont(fonts::SystemFontKind::Menu, 120).lfHeight, -15);
  EXPECT_EQ(fonts::SystemFont(fonts::SystemFontKind::DefaultGui, 96).lfHeight, -11);
  EXPECT_EQ(fonts::FamilyFor(caption.lfFaceName, caption.lfPitchAndFamily), "DejaVu Sans");
}

// ---- Outlines and in-memory fonts ----------------------------------------------------------------------------------

struct Contour {
  POINTFX start;
  std::vector<std::pair<WORD, std::vector<POINTFX>>> curves;
};

// Parses GGO_NATIVE/GGO_BEZIER records, checking every size field stays inside the buffer.
std::vector<Contour> ParseOutline(const std::vector<std::uint8_t>& buf) {
  std::vector<Contour> contours;
  std::size_t at = 0;
  while (at < buf.size()) {
    TTPOLYGONHEADER h;
    EXPECT_LE(at + sizeof h, buf.size());
    std::memcpy(&h, buf.data() + at, sizeof h);
    EXPECT_EQ(h.dwType, TT_POLYGON_TYPE);
    EXPECT_LE(at + h.cb, buf.size());
    if (h.cb < sizeof h || at + h.cb > buf.size()) return contours;
    Contour c{h.pfxStart, {}};
    for (std::size_t p = at + sizeof h; p < at + h.cb;) {
      WORD head[2];
      std::memcpy(head, buf.data() + p, sizeof head);
      std::vector<POINTFX> pts(head[1]);
      std::memcpy(pts.data(), buf.data() + p + 4, pts.size() * sizeof(POINTFX));
      c.curves.push_back({head[0], pts});
      p += 4 + pts.size() * sizeof(POINTFX);
    }
    contours.push_back(std::move(c));
    at += h.cb;
  }
  return contours;
}

TEST_F(TextTest, GlyphOutlineOfOHasTwoContoursWithYUp) {
  Use(Logfont(-512, u"Tahoma", ANTIALIASED_QUALITY));
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm;
  const DWORD size = GetGlyphOutlineW(dc_, u'O', GGO_NATIVE, &gm, 0, nullptr, &identity);
  ASSERT_NE(size, GDI_ERROR);
  ASSERT_GT(size, 0u);
  std::vector<std::uint8_t> buf(size);
  EXPECT_EQ(GetGlyphOutlineW(dc_, u'O', GGO_NATIVE, &gm, size - 1, buf.data(), &identity), GDI_ERROR);
  ASSERT_EQ(GetGlyphOutlineW(dc_, u'O', GGO_NATIVE, &gm, size, buf.data(), &identity), size);
  const auto contours = ParseOutline(buf);
  ASSERT_EQ(contours.size(), 2u);
  double maxY = -1e9, minY = 1e9;
  for (const Contour& c : contours) {
    for (const auto& [type, pts] : c.curves) {
      EXPECT_TRUE(type == TT_PRIM_LINE || type == TT_PRIM_QSPLINE) << type;
      for (const POINTFX& p : pts) {
        const double y = p.y.value + p.y.fract / 65536.0;
        maxY = std::max(maxY, y), minY = std::min(minY, y);
      }
    }
  }
  // y up: the letter rises from the baseline to about the cap height of a 512-pixel em.
  EXPECT_GT(maxY, 300);
  EXPECT_LT(maxY, 420);
  EXPECT_GT(minY, -20);
  EXPECT_LT(minY, 10);
  EXPECT_EQ(gm.gmptGlyphOrigin.y, int(std::ceil(maxY)));
  EXPECT_EQ(gm.gmCellIncX, Extent(u"O").cx);

  // Beziers: the same contours, in cubic pieces of three points.
  const DWORD bezierSize = GetGlyphOutlineW(dc_, u'O', GGO_BEZIER, &gm, 0, nullptr, &identity);
  std::vector<std::uint8_t> bez(bezierSize);
  ASSERT_EQ(GetGlyphOutlineW(dc_, u'O', GGO_BEZIER, &gm, bezierSize, bez.data(), &identity), bezierSize);
  const auto cubic = ParseOutline(bez);
  ASSERT_EQ(cubic.size(), 2u);
  for (const auto& [type, pts] : cubic[0].curves) {
    if (type == TT_PRIM_CSPLINE) {
      EXPECT_EQ(pts.size() % 3, 0u);
    }
  }
  // A half-size matrix halves the outline; no matrix is an error.
  const MAT2 half{{0x8000, 0}, {0, 0}, {0, 0}, {0x8000, 0}};
  GLYPHMETRICS small;
  GetGlyphOutlineW(dc_, u'O', GGO_METRICS, &small, 0, nullptr, &half);
  EXPECT_NEAR(int(small.gmBlackBoxY), int(gm.gmBlackBoxY) / 2, 2);
  EXPECT_EQ(GetGlyphOutlineW(dc_, u'O', GGO_NATIVE, &gm, 0, nullptr, nullptr), GDI_ERROR);
}

TEST_F(TextTest, MemoryFontIsReachableByItsFamilyName) {
  // An installed face renamed in its name table stands for a font only this process has.
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1000u);
  auto rename = [&](std::string from, std::string to, bool wide) {
    if (wide) {
      std::string f, t;
      for (char c : from) f += '\0', f += c;
      for (char c : to) t += '\0', t += c;
      from = f, to = t;
    }
    for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), from.begin(), from.end())) != bytes.end();)
      it = std::copy(to.begin(), to.end(), it);
  };
  for (bool wide : {false, true}) rename("DejaVu Sans Mono", "Memory Test Mono", wide);

  auto monospaced = [&] {
    Use(Logfont(-14, u"Memory Test Mono"));
    return Extent(u"iiii").cx == Extent(u"WWWW").cx;
  };
  EXPECT_FALSE(monospaced());  // unknown name: the sans fallback
  DWORD count = 0;
  HANDLE h = AddFontMemResourceEx(bytes.data(), DWORD(bytes.size()), nullptr, &count);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(monospaced());
  ASSERT_TRUE(RemoveFontMemResourceEx(h));
  EXPECT_TRUE(Extent(u"iiii").cx == Extent(u"WWWW").cx);  // a font made from it keeps working
  EXPECT_FALSE(monospaced());
  EXPECT_FALSE(RemoveFontMemResourceEx(h));

  char junk[64] = "not a font";
  EXPECT_EQ(AddFontMemResourceEx(junk, sizeof junk, nullptr, &count), nullptr);
  EXPECT_EQ(count, 0u);
}

// ---- TextOut placement ----------------------------------------------------------------------------------------------

TEST_F(TextTest, AlignmentCurrentPositionAndCharacterExtra) {
  const std::u16string text = u"Выровнено";
  const SIZE sz = Extent(text);
  const TEXTMETRICW tm = Metrics();

  SetTextAlign(dc_, TA_RIGHT | TA_BOTTOM);
  Out(200, 80, text);
  int right = 0, bottom = 0, left = W;
  for (auto [x, y] : Ink()) right = std::max(right, x), bottom = std::max(bottom, y), left = std::min(left, x);
  EXPECT_LT(right, 200);
  EXPECT_LT(bottom, 80);
  EXPECT_GE(left, 200 - sz.cx);

  SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_UPDATECP);
  EXPECT_EQ(GetTextAlign(dc_), UINT(TA_LEFT | TA_TOP | TA_UPDATECP));
  MoveToEx(dc_, 10, 20, nullptr);
  Out(0, 0, text);
  Out(0, 0, text);
  POINT cp;
  GetCurrentPositionEx(dc_, &cp);
  EXPECT_EQ(cp.x, 10 + 2 * sz.cx);
  EXPECT_EQ(cp.y, 20);
  SetTextAlign(dc_, TA_LEFT | TA_TOP);

  EXPECT_EQ(SetTextCharacterExtra(dc_, 3), 0);
  EXPECT_EQ(Extent(text).cx, sz.cx + 3 * int(text.size()));
  EXPECT_EQ(Extent(text).cy, tm.tmHeight);
  INT fit = 0, dx[9];
  SIZE all;
  ASSERT_TRUE(GetTextExtentExPointW(dc_, text.data(), int(text.size()), 0, nullptr, dx, &all));
  EXPECT_EQ(dx[8], all.cx);
  ASSERT_TRUE(GetTextExtentExPointW(dc_, text.data(), int(text.size()), dx[3], &fit, nullptr, &all));
  EXPECT_EQ(fit, 4);
  SetTextCharacterExtra(dc_, 0);
}

TEST_F(TextTest, RightToLeftLayoutMirrorsThePlaceNotTheGlyphs) {
  const std::u16string text = u"Справа";
  const SIZE sz = Extent(text);
  Out(W - 10 - sz.cx, 5, text);
  const auto expected = Ink();
  Fill(kWhite);
  SetLayout(dc_, LAYOUT_RTL);
  Out(10, 5, text);
  SetLayout(dc_, 0);
  EXPECT_EQ(Ink(), expected);
}

TEST_F(TextTest, ExtTextOutTakesCallerAdvances) {
  const INT dx[] = {20, 20, 20};
  ExtTextOutW(dc_, 10, 10, 0, nullptr, u"ііі", 3, dx);
  std::set<int> columns;
  for (auto [x, y] : Ink()) columns.insert(x);
  ASSERT_FALSE(columns.empty());
  EXPECT_GE(*columns.rbegin() - *columns.begin(), 40);
  EXPECT_FALSE(TextOutW(dc_, 0, 0, u"x", -1));
  EXPECT_FALSE(ExtTextOutW(dc_, 0, 0, 0, nullptr, nullptr, 2, nullptr));
}

// ---- DrawText layout ------------------------------------------------------------------------------------------------

TEST_F(TextTest, DrawTextMeasuresSingleLinesAndLineBreaks) {
  const int lh = Metrics().tmHeight;
  struct Case {
    std::u16string_view text;
    UINT format;
    std::vector<std::u16string_view> lines;  // as they are shown
  };
  const Case cases[] = {
      {u"Подпись кнопки", DT_SINGLELINE, {u"Подпись кнопки"}},
      {u"раз\r\nдва-три\nчетыре\rпять", 0, {u"раз", u"два-три", u"четыре", u"пять"}},
      {u"строка\r\n", 0, {u"строка"}},
      {u"а\r\nб", DT_SINGLELINE, {u"аб"}},
      {u"дом дом дом дом", DT_WORDBREAK, {u"дом дом", u"дом дом"}},
      {u"дом оченьдлинноеслово", DT_WORDBREAK, {u"дом", u"оченьдлинноеслово"}},
      {u"один   два", DT_WORDBREAK, {u"один", u"два"}},
  };
  const int avail = Extent(u"дом дом").cx;
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.text));
    const RECT r = Calc(c.text, c.format, avail);
    int widest = 0;
    for (auto line : c.lines) widest = std::max<int>(widest, Extent(line).cx);
    EXPECT_EQ(r.right, widest);
    EXPECT_EQ(r.bottom, int(c.lines.size()) * lh);
  }
  // Edit-control rules cut a word that cannot fit.
  const RECT cut = Calc(u"оченьдлинноеслово", DT_WORDBREAK | DT_EDITCONTROL, avail);
  EXPECT_LE(cut.right, avail);
  EXPECT_GE(cut.bottom, 2 * lh);
  // Nothing to draw, nothing measured.
  EXPECT_EQ(Calc(u"", DT_SINGLELINE, 50).bottom, 0);
  EXPECT_EQ(Calc(u"&", DT_SINGLELINE, 50).bottom, 0);
  EXPECT_EQ(Calc(u"\r\n", 0, 50).bottom, lh);
}

TEST_F(TextTest, DrawTextPrefixes) {
  struct Case {
    std::u16string_view text;
    UINT format;
    std::u16string_view shown;
  };
  const Case cases[] = {
      {u"&Файл", 0, u"Файл"},
      {u"A&&B", 0, u"A&B"},
      {u"Конец&", 0, u"Конец"},
      {u"&Файл", DT_NOPREFIX, u"&Файл"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Calc(c.text, c.format | DT_SINGLELINE).right, Extent(c.shown).cx) << rtl::StringToUtf8(c.text);

  // "&x" underlines x below the baseline; DT_HIDEPREFIX hides the line, DT_PREFIXONLY draws nothing else.
  auto draw = [&](std::u16string_view s, UINT format) {
    Fill(kWhite);
    RECT r{10, 10, 200, 60};
    DrawTextW(dc_, s.data(), int(s.size()), &r, DT_SINGLELINE | format);
    return Ink();
  };
  const auto plain = draw(u"Шум", 0);
  const auto prefixed = draw(u"&Шум", 0);
  std::set<std::pair<int, int>> line;
  std::set_difference(prefixed.begin(), prefixed.end(), plain.begin(), plain.end(), std::inserter(line, line.end()));
  ASSERT_FALSE(line.empty());
  EXPECT_TRUE(std::includes(prefixed.begin(), prefixed.end(), plain.begin(), plain.end()));
  const int baseline = 10 + Metrics().tmAscent, widthOfSh = Extent(u"Ш").cx;
  for (auto [x, y] : line) {
    EXPECT_GE(y, baseline);
    EXPECT_LT(x, 10 + widthOfSh);
  }
  EXPECT_EQ(draw(u"&Шум", DT_HIDEPREFIX), plain);
  EXPECT_EQ(draw(u"&Шум", DT_PREFIXONLY), line);
}

TEST_F(TextTest, DrawTextEllipsisVariants) {
  struct Case {
    std::u16string text;
    UINT format;
    std::u16string_view fit;   // the rectangle is as wide as this text
    std::u16string_view kept;  // the shown text ends with "..." followed by this
  };
  const Case cases[] = {
      {u"Очень длинная подпись кнопки", DT_END_ELLIPSIS, u"Очень длинная", u""},
      {u"Очень длинная подпись кнопки", DT_WORD_ELLIPSIS, u"Очень длинная", u""},
      {u"C:\\Программы\\ЛТР40\\конфигурация.ini", DT_PATH_ELLIPSIS, u"C:\\Прогр\\конфигурация.ini",
       u"\\конфигурация.ini"},
      {u"Путь без разделителей слишком длинный", DT_PATH_ELLIPSIS, u"Путь без", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.text));
    const int avail = Extent(c.fit).cx;
    std::u16string buffer = c.text;
    RECT r{0, 0, avail, 0};
    DrawTextExW(dc_, buffer.data(), int(buffer.size()), &r,
                DT_SINGLELINE | DT_CALCRECT | DT_MODIFYSTRING | DT_NOPREFIX | c.format, nullptr);
    const std::u16string shown = buffer.c_str();
    const std::u16string tail = u"..." + std::u16string(c.kept);
    ASSERT_GE(shown.size(), tail.size());
    EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
    const std::u16string head = shown.substr(0, shown.size() - tail.size());
    EXPECT_EQ(c.text.substr(0, head.size()), head);
    EXPECT_LE(Extent(shown).cx, avail);
    EXPECT_EQ(r.right, Extent(shown).cx);
    // The longest start that fits: one more character would not.
    EXPECT_GT(Extent(c.text.substr(0, head.size() + 1) + tail).cx, avail);
  }
  // With word break, a word too wide for the line is cut: with "..." at the end of the text, plainly before it.
  const int avail = Extent(u"слово").cx;
  const RECT wrapped = Calc(u"Сверхдлинное слово Сверхдлинное", DT_WORDBREAK | DT_END_ELLIPSIS, avail);
  EXPECT_LE(wrapped.right, avail);
  EXPECT_EQ(wrapped.bottom, 3 * Metrics().tmHeight);
  Fill(kWhite);
  RECT lines{0, 0, avail, H};
  DrawTextW(dc_, u"Сверхдлинное слово Сверхдлинное", -1, &lines, DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOCLIP);
  for (auto [x, y] : Ink()) ASSERT_LT(x, avail);
  // Text that fits stays as it is; DrawTextW never writes to the caller's text.
  const std::u16string shortText = u"Коротко";
  RECT r{0, 0, 200, 0};
  EXPECT_GT(DrawTextW(dc_, shortText.c_str(), -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT), 0);
  EXPECT_EQ(r.right, Extent(shortText).cx);
}

TEST_F(TextTest, DrawTextTabsMarginsAndVerticalPlacement) {
  const TEXTMETRICW tm = Metrics();
  const int b = Extent(u"b").cx;
  struct Case {
    UINT format;
    int width;
  };
  const Case cases[] = {
      {DT_EXPANDTABS, 8 * tm.tmAveCharWidth + b}, {0, Extent(u"ab").cx},  // an unexpanded tab takes no room
  };
  for (const Case& c : cases) EXPECT_EQ(Calc(u"a\tb", DT_SINGLELINE | c.format).right, c.width) << c.format;
  // DT_TABSTOP takes the tab length from the high byte, so it cannot go with DT_CALCRECT: compare pixels.
  RECT all{0, 0, W, H};
  DrawTextW(dc_, u"a\tb", -1, &all, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
  const auto tabbed = Ink();
  Fill(kWhite);
  Out(0, 0, u"a");
  Out(4 * tm.tmAveCharWidth, 0, u"b");
  EXPECT_EQ(Ink(), tabbed);
  Fill(kWhite);

  DRAWTEXTPARAMS params;
  params.iTabLength = 2;
  params.iLeftMargin = 5;
  params.iRightMargin = 7;
  std::u16string text = u"a\tb";
  RECT r{0, 0, 0, 0};
  DrawTextExW(dc_, text.data(), -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT, &params);
  EXPECT_EQ(r.right, 5 + 2 * tm.tmAveCharWidth + b + 7);
  EXPECT_EQ(params.uiLengthDrawn, 3u);
  params.cbSize = 0;
  EXPECT_EQ(DrawTextExW(dc_, text.data(), -1, &r, DT_SINGLELINE, &params), 0);

  RECT box{0, 0, 100, 100};
  EXPECT_EQ(DrawTextW(dc_, u"Центр", -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER),
            (100 - tm.tmHeight) / 2 + tm.tmHeight);
  int top = H, left = W, right = 0;
  for (auto [x, y] : Ink()) top = std::min(top, y), left = std::min(left, x), right = std::max(right, x);
  EXPECT_GT(top, (100 - tm.tmHeight) / 2 - 1);
  EXPECT_NEAR(left + right, 100, 3);
  EXPECT_EQ(DrawTextW(dc_, u"Низ", -1, &box, DT_SINGLELINE | DT_BOTTOM), 100);
  EXPECT_EQ(DrawTextW(dc_, u"Низ", -1, nullptr, 0), 0);
}

TEST_F(TextTest, AnsiVariantsReadCodePage1251) {
  const char ansi[] = "\xCB\xD2\xD0 \xF2\xE5\xEA\xF1\xF2";  // "ЛТР текст"
  RECT a{0, 0, 0, 0};
  ASSERT_GT(DrawTextA(dc_, ansi, -1, &a, DT_SINGLELINE | DT_CALCRECT), 0);
  EXPECT_EQ(a.right, Extent(u"ЛТР текст").cx);
  ASSERT_TRUE(TextOutA(dc_, 5, 5, ansi, 3));
  const auto viaAnsi = Ink();
  Fill(kWhite);
  Out(5, 5, u"ЛТР");
  EXPECT_EQ(Ink(), viaAnsi);
}

}  // namespace
}  // namespace win
