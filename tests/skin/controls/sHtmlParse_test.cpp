// Captions in the HTML subset: line layout and sizes measured against the canvas font, links and their rectangles,
// entities and the doubled '&' and '<', tag recognition, font colour and size attributes, alignment of the drawn
// lines, and text colours painted into a 32-bit bitmap.
#include "skin/controls/sHtmlParse.h"

#include <gtest/gtest.h>

#include <memory>

#include "skin/paint/AlphaGraphics.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/controls_fixture.h"

using namespace skin;

namespace {

using Bmp = std::unique_ptr<TBitmap>;

Bmp Canvas32(int w, int h) {
  Bmp b(NewBitmap32(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel32(b.get(), x, y, 0xFFFFFFFF);
  b->Canvas()->Font()->SetName(u"DejaVu Sans");
  b->Canvas()->Font()->SetHeight(-14);
  b->Canvas()->Font()->SetColor(forms::clBlack);
  return b;
}

// The extent of a plain text in the bitmap's font, with the given styles.
forms::TSize Ext(TBitmap* b, const String& text, forms::TFontStyles styles = {}) {
  std::unique_ptr<forms::TFont> saved(new forms::TFont);
  saved->Assign(b->Canvas()->Font());
  b->Canvas()->Font()->SetStyle(styles);
  const forms::TSize s = b->Canvas()->TextExtent(text);
  b->Canvas()->Font()->Assign(saved.get());
  return s;
}

struct Layout {
  TRect R;
  TacLinks Links;
  std::vector<TacLineData> Lines;
};

Layout Measure(TBitmap* b, const String& text, TRect area = {}, bool calcOnly = true,
               forms::TAlignment align = forms::TAlignment::taLeftJustify) {
  TsHtml html;
  html.Alignment = align;
  html.Init(b, text, -1, -1, area);
  Layout l;
  html.HTMLText(l.Links, calcOnly, l.R);
  l.Lines = html.LineSizes();
  return l;
}

TEST(HtmlLayout, OneLineCaptionsMeasureAsTheTextTheyShow) {
  Bmp b = Canvas32(400, 100);
  struct Case {
    const char16_t* caption;
    const char16_t* shown;
  } cases[] = {
      {u"Plain text", u"Plain text"},
      {u"a&&b", u"a&b"},  // two '&' show one
      {u"a<<b", u"a<b"},  // two '<' show one
      {u"a<b", u"ab"},    // a '<' without '>' is dropped
      {u"x &amp; y", u"x & y"},
      {u"&lt;&gt;", u"<>"},
      {u"1&#8211;2", u"1\u20132"},
      {u"&trade;", u"\u2122"},
      {u"&Aacute;&aacute;", u"\u00C1\u00E1"},
      {u"&AACUTE;", u"\u00E1"},  // a spelling of no row matches ignoring case
      {u"&nosuch; & x", u"&nosuch; & x"},
      {u"&am p;", u"&am p;"},  // a space before the ';' is no entity
      {u"<X>y", u"<X>y"},      // unknown tags show as text
      {u"<TABLE>t</TABLE>", u"<TABLE>t</TABLE>"},
      {u"</BIG>z", u"</BIG>z"},
      {u"line\r\nnext", u"linenext"},  // CR LF are never drawn and never break a line
  };
  for (const Case& c : cases) {
    const Layout l = Measure(b.get(), c.caption);
    const forms::TSize e = Ext(b.get(), c.shown);
    EXPECT_EQ(l.R.right, e.cx) << rtl::StringToUtf8(c.caption);
    EXPECT_EQ(l.R.bottom, e.cy) << rtl::StringToUtf8(c.caption);
    EXPECT_TRUE(l.Links.empty()) << rtl::StringToUtf8(c.caption);
    EXPECT_EQ(l.Lines.size(), 1u) << rtl::StringToUtf8(c.caption);
  }
}

TEST(HtmlLayout, StylesWidenOnlyTheTextTheyEnclose) {
  Bmp b = Canvas32(400, 100);
  using forms::TFontStyle;
  const forms::TFontStyles bold{TFontStyle::fsBold};
  struct Case {
    const char16_t* caption;
    int width;
  } cases[] = {
      {u"<B>ab</B>c", Ext(b.get(), u"ab", bold).cx + Ext(b.get(), u"c").cx},
      {u"<b>ab</b>c", Ext(b.get(), u"ab", bold).cx + Ext(b.get(), u"c").cx},
      {u"<B>ab</BIG>c", Ext(b.get(), u"ab", bold).cx + Ext(b.get(), u"</BIG>c", bold).cx},
      {u"<I>a</I><U>b</U>", Ext(b.get(), u"a", {TFontStyle::fsItalic}).cx + Ext(b.get(), u"b").cx},
  };
  for (const Case& c : cases) EXPECT_EQ(Measure(b.get(), c.caption).R.right, c.width) << rtl::StringToUtf8(c.caption);
}

TEST(HtmlLayout, BreaksAndParagraphsStackLinesTwoPixelsApart) {
  Bmp b = Canvas32(400, 200);
  const int h = Ext(b.get(), u"Yy").cy;
  struct Case {
    const char16_t* caption;
    size_t lines;
    int width, height;
  } cases[] = {
      {u"ab<BR>abcd", 2, Ext(b.get(), u"abcd").cx, 2 * h + 2},
      {u"ab<br/>abcd", 2, Ext(b.get(), u"abcd").cx, 2 * h + 2},
      {u"ab<BR><BR>c", 3, Ext(b.get(), u"ab").cx, 3 * h + 4},
      {u"<P>ab</P>c", 3, Ext(b.get(), u"ab").cx, 2 * h + 4},  // the empty first line has no height
  };
  for (const Case& c : cases) {
    const Layout l = Measure(b.get(), c.caption);
    ASSERT_EQ(l.Lines.size(), c.lines) << rtl::StringToUtf8(c.caption);
    EXPECT_EQ(l.R.right, c.width) << rtl::StringToUtf8(c.caption);
    EXPECT_EQ(l.R.bottom, c.height) << rtl::StringToUtf8(c.caption);
  }
  const Layout l = Measure(b.get(), u"ab<BR>abcd");
  EXPECT_EQ(l.Lines[0].Text, u"ab");
  EXPECT_EQ(l.Lines[1].Text, u"abcd");
  EXPECT_EQ(l.Lines[1].Size.cx, Ext(b.get(), u"abcd").cx);
}

TEST(HtmlLayout, WordsWrapInsideTheAreaAndAWordWiderThanTheAreaEndsItsLine) {
  Bmp b = Canvas32(400, 200);
  const int two = Ext(b.get(), u"aaa bbb").cx;
  Layout l = Measure(b.get(), u"aaa bbb ccc", TRect{0, 0, two + 2, 0});
  ASSERT_EQ(l.Lines.size(), 2u);
  EXPECT_EQ(l.Lines[0].Size.cx, two);
  EXPECT_EQ(l.Lines[1].Size.cx, Ext(b.get(), u"ccc").cx);  // the leading space of the wrapped word is skipped
  EXPECT_EQ(l.R.right, two);

  // The wide word follows the text before it on its line, without its leading space, and the next word starts
  // a new line.
  l = Measure(b.get(), u"a wwwwwwwwww b", TRect{0, 0, Ext(b.get(), u"www").cx, 0});
  const int wide = Ext(b.get(), u"a").cx + Ext(b.get(), u"wwwwwwwwww").cx;
  ASSERT_EQ(l.Lines.size(), 2u);
  EXPECT_EQ(l.Lines[0].Size.cx, wide);
  EXPECT_EQ(l.Lines[1].Size.cx, Ext(b.get(), u" b").cx);
  EXPECT_EQ(l.R.right, wide);

  // Without a right edge nothing wraps.
  l = Measure(b.get(), u"aaa bbb ccc");
  EXPECT_EQ(l.Lines.size(), 1u);
  EXPECT_EQ(l.R.right, Ext(b.get(), u"aaa bbb ccc").cx);
}

TEST(HtmlLinks, RectanglesAndAddressesInMeasuringCoordinates) {
  Bmp b = Canvas32(400, 100);
  const int go = Ext(b.get(), u"go ").cx, here = Ext(b.get(), u"here").cx, h = Ext(b.get(), u"here").cy;
  Layout l = Measure(b.get(), u"go <A HREF=\"http://x.org/a\">here</A> now");
  ASSERT_EQ(l.Links.size(), 1u);
  EXPECT_EQ(l.Links[0].URL, u"http://x.org/a");
  EXPECT_EQ(l.Links[0].Bounds, (TRect{go, 0, go + here, h}));

  l = Measure(b.get(), u"<a href=mailto:Me@X.org>m</a><BR><A HREF = 'b'>n</A>");
  ASSERT_EQ(l.Links.size(), 2u);
  EXPECT_EQ(l.Links[0].URL, u"mailto:Me@X.org");  // unquoted addresses keep their first character and their case
  EXPECT_EQ(l.Links[1].URL, u"b");
  EXPECT_EQ(l.Links[1].Bounds.top, h + 2);

  // A link whose end tag is missing keeps its whole tag and only the top-left corner.
  l = Measure(b.get(), u"go <A HREF=\"y\">there");
  ASSERT_EQ(l.Links.size(), 1u);
  EXPECT_EQ(l.Links[0].URL, u"<A HREF=\"y\">");
  EXPECT_EQ(l.Links[0].Bounds, (TRect{go, 0, 0, 0}));

  // A stray second end tag leaves the closed link's address and rectangle as they were.
  l = Measure(b.get(), u"go <A HREF=\"http://x.org/a\">here</A> now</A>");
  ASSERT_EQ(l.Links.size(), 1u);
  EXPECT_EQ(l.Links[0].URL, u"http://x.org/a");
  EXPECT_EQ(l.Links[0].Bounds, (TRect{go, 0, go + here, h}));
}

TEST(HtmlLinks, DrawnLinesArePlacedByTheirMeasuredWidth) {
  Bmp b = Canvas32(300, 100);
  const int ab = Ext(b.get(), u"ab").cx, abcd = Ext(b.get(), u"abcd").cx;
  const String caption = u"<A HREF=x>ab</A><BR><A HREF=y>abcd</A>";
  struct Case {
    forms::TAlignment align;
    int left0, left1;
  } cases[] = {
      {forms::TAlignment::taLeftJustify, 10, 10},
      {forms::TAlignment::taRightJustify, 210 - ab, 210 - abcd},
      {forms::TAlignment::taCenter, 10 + (200 - ab) / 2, 10 + (200 - abcd) / 2},
  };
  for (const Case& c : cases) {
    const Layout l = Measure(b.get(), caption, TRect{10, 5, 210, 90}, false, c.align);
    ASSERT_EQ(l.Links.size(), 2u);
    EXPECT_EQ(l.Links[0].Bounds.left, c.left0) << int(c.align);
    EXPECT_EQ(l.Links[1].Bounds.left, c.left1) << int(c.align);
    EXPECT_EQ(l.Links[0].Bounds.top, 5);
    EXPECT_EQ(l.Links[1].Bounds.right - l.Links[1].Bounds.left, abcd);
  }
}

TEST(HtmlFont, SizeAndColourAttributesFollowTheirOrder) {
  Bmp b = Canvas32(400, 100);
  auto sized = [&](int size) {
    std::unique_ptr<forms::TFont> saved(new forms::TFont);
    saved->Assign(b->Canvas()->Font());
    b->Canvas()->Font()->SetSize(size);
    const int w = b->Canvas()->TextWidth(u"Wide");
    b->Canvas()->Font()->Assign(saved.get());
    return w;
  };
  const int base = b->Canvas()->Font()->Size();
  const int plain = b->Canvas()->TextWidth(u"Wide");
  const int mono = [&] {
    std::unique_ptr<forms::TFont> saved(new forms::TFont);
    saved->Assign(b->Canvas()->Font());
    b->Canvas()->Font()->SetName(u"DejaVu Sans Mono");
    const int w = b->Canvas()->TextWidth(u"Wide");
    b->Canvas()->Font()->Assign(saved.get());
    return w;
  }();
  ASSERT_NE(mono, plain);
  struct Case {
    const char16_t* caption;
    int width;
  } cases[] = {
      {u"<FONT SIZE=20>Wide</FONT>", sized(20)},
      {u"<FONT SIZE=\"+6\">Wide</FONT>", sized(base + 6)},
      {u"<FONT SIZE=-2>Wide</FONT>", sized(base - 2)},
      {u"<FONT SIZE=big>Wide</FONT>", sized(8)},
      {u"<FONT SIZE=+x>Wide</FONT>", plain},            // a relative size that is no number is left out
      {u"<FONT COLOR=RED SIZE=20>Wide</FONT>", plain},  // a colour name ends the attributes
      {u"<FONT SIZE=20 COLOR=RED>Wide</FONT>", sized(20)},
      // Sizes are held to 1000 points either way, and no sum of sizes overflows.
      {u"<FONT SIZE=99999>Wide</FONT>", sized(1000)},
      {u"<FONT SIZE=+2147483647>Wide</FONT>", sized(1000)},
      {u"<FONT SIZE=--2147483648>Wide</FONT>", sized(1000)},
      {u"<FONT SIZE=-2147483647>Wide</FONT>", sized(-1000)},
      {u"<FONT FACE=\"DejaVu Sans Mono\">Wide</FONT>", mono},
      {u"<FONT FACE=\"\">Wide</FONT>", plain},
  };
  for (const Case& c : cases) EXPECT_EQ(Measure(b.get(), c.caption).R.right, c.width) << rtl::StringToUtf8(c.caption);
}

// Pixels of a drawn caption whose colour (without alpha) is exactly Rgb.
int CountRgb(TBitmap* b, std::uint32_t rgb) {
  int n = 0;
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) n += (GetPixel32(b, x, y) & 0xFFFFFF) == rgb;
  return n;
}

TEST(HtmlPaint, TextColoursOfFontsAndLinks) {
  struct Case {
    const char16_t* caption;
    int pressed, hot;
    std::uint32_t rgb;  // pixel order: red in bits 16..23
  } cases[] = {
      {u"\u2588\u2588", -1, -1, 0x000000},
      {u"<FONT COLOR=RED>\u2588\u2588</FONT>", -1, -1, 0xFF0000},
      {u"<FONT COLOR=\"#00FF00\">\u2588\u2588</FONT>", -1, -1, 0x00FF00},
      {u"<FONT COLOR=0000FFH>\u2588\u2588</FONT>", -1, -1, 0x0000FF},
      {u"<FONT COLOR=TEAL>\u2588\u2588</FONT>", -1, -1, 0x008080},
      {u"<A HREF=x>\u2588\u2588</A>", -1, -1, 0x0000FF},
      {u"<A HREF=x>\u2588\u2588</A>", 0, -1, 0x0000FF},
      {u"<A HREF=x>\u2588\u2588</A>", 0, 0, 0xFF0000},
  };
  for (const Case& c : cases) {
    Bmp b = Canvas32(80, 40);
    b->Canvas()->Font()->SetHeight(-24);
    TsHtml html;
    html.Init(b.get(), c.caption, c.pressed, c.hot, TRect{0, 0, 80, 40});
    TacLinks links;
    TRect r;
    html.HTMLText(links, false, r);
    EXPECT_GT(CountRgb(b.get(), c.rgb), 100) << rtl::StringToUtf8(c.caption);
    EXPECT_EQ(CountRgb(b.get(), c.rgb == 0 ? 0xFF0000 : 0x000000), 0) << rtl::StringToUtf8(c.caption);
    for (int y = r.bottom + 1; y < 40; ++y)  // nothing below what was laid out
      ASSERT_EQ(GetPixel32(b.get(), 5, y), 0xFFFFFFFFu) << rtl::StringToUtf8(c.caption);
  }
}

class HtmlSkinnedLinks : public controlstest::FormsTest {};

TEST_F(HtmlSkinnedLinks, LinksTakeThePaletteOfAnActiveManager) {
  auto* manager = new TsSkinManager(nullptr);
  manager->SkinInfo().Active = true;
  auto& palette = manager->SkinPalette();
  palette[size_t(TacPaletteColors::pcWebText)] = 0x00FF00;     // lime
  palette[size_t(TacPaletteColors::pcWebTextHot)] = 0x0000FF;  // red
  palette[size_t(TacPaletteColors::pcLabelText)] = 0xFF0000;   // blue
  struct Case {
    int pressed, hot;
    std::uint32_t rgb;
  } cases[] = {
      {-1, -1, 0x00FF00},
      {-1, 0, 0xFF0000},
      {0, 0, SwapRedBlue(MixColorsWeighted(0x0000FF, 0xFF0000, 127)) & 0xFFFFFF},
  };
  for (const Case& c : cases) {
    Bmp b = Canvas32(80, 40);
    b->Canvas()->Font()->SetHeight(-24);
    TsHtml html;
    html.SkinManager = manager;
    html.Init(b.get(), u"<A HREF=x>\u2588\u2588</A>", c.pressed, c.hot, TRect{0, 0, 80, 40});
    TacLinks links;
    TRect r;
    html.HTMLText(links, false, r);
    EXPECT_GT(CountRgb(b.get(), c.rgb), 100) << c.pressed << c.hot;
  }
  manager->SkinInfo().Active = false;
  delete manager;
}

TEST(HtmlPaint, AlphaChannelModeKeepsTheAlphaOfATransparentBitmap) {
  Bmp b(NewBitmap32(80, 40));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) SetPixel32(b.get(), x, y, 0);
  b->Canvas()->Font()->SetName(u"DejaVu Sans");
  b->Canvas()->Font()->SetHeight(-24);
  TsHtml html;
  html.AlphaChannel = true;
  html.Init(b.get(), u"<FONT COLOR=LIME>\u2588</FONT>", -1, -1, TRect{0, 0, 80, 40});
  TacLinks links;
  TRect r;
  html.HTMLText(links, false, r);
  int full = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) full += GetPixel32(b.get(), x, y) == 0xFE00FC00u;  // premultiplied at alpha 254
  EXPECT_GT(full, 50);
  EXPECT_EQ(GetPixel32(b.get(), 79, 39), 0u);
}

TEST(HtmlLayout, MalformedMarkupLaysOutWithoutFault) {
  Bmp b = Canvas32(120, 120);
  const char16_t* captions[] = {
      u"",
      u"<",
      u">",
      u"&",
      u"&&&",
      u"<<<",
      u"<<",
      u"</>",
      u"<>",
      u"<A",
      u"</A>",
      u"</A></A></FONT></FONT>",
      u"<FONT",
      u"<FONT >x",
      u"<FONT SIZE>x",
      u"<FONT SIZE=>x",
      u"<FONT COLOR=#>x",
      u"<FONT COLOR=#GGGGGG>x",
      u"<FONT COLOR=123456789>x",
      u"<FONT FACE=\">x",
      u"<FONT FACE=\"\">x",
      u"&#;",
      u"&;",
      u"a&",
      u"\r",
      u"\r\n\r\n",
      u"<BR",
      u"<P></P></P></P>",
      u"<A HREF>",
      u"<A HREF=>x</A>",
      u"   ",
      u"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;",
  };
  for (const char16_t* c : captions) {
    for (TRect area : {TRect{}, TRect{0, 0, 30, 0}, TRect{0, 0, 1, 0}}) {
      const Layout l = Measure(b.get(), c, area, false);
      EXPECT_GE(l.R.right, 0) << rtl::StringToUtf8(c);
      EXPECT_GE(l.R.bottom, 0) << rtl::StringToUtf8(c);
      EXPECT_LE(l.Links.size(), 1u) << rtl::StringToUtf8(c);
    }
  }
  // A lone '&' and a '<' at the very end keep the text around them.
  EXPECT_EQ(Measure(b.get(), u"a&").R.right, Ext(b.get(), u"a&").cx);
  EXPECT_EQ(Measure(b.get(), u"ab<").R.right, Ext(b.get(), u"ab").cx);
}

// Long runs of '<' with no '>' after them, or with one far after them, lay out as the text they show: the dropped
// '<' leave each 'a' on its own, an unknown tag shows its '<' and scans the rest again as text.
TEST(HtmlLayout, ManyOpeningBracketsBeforeOneOrNoClosingOne) {
  Bmp b = Canvas32(120, 120);
  const int n = 40000;
  String dropped, unknown;
  for (int i = 0; i < n; ++i) dropped += u"a<", unknown += u"<x";
  unknown += u">";
  EXPECT_EQ(Measure(b.get(), dropped).R.right, n * Ext(b.get(), u"a").cx);
  EXPECT_EQ(Measure(b.get(), unknown).R.right,
            n * Ext(b.get(), u"<").cx + (n - 1) * Ext(b.get(), u"x").cx + Ext(b.get(), u"x>").cx);
}

TEST(HtmlHref, AddressOfTheTagText) {
  struct Case {
    const char16_t* tag;
    const char16_t* url;
  } cases[] = {
      {u"<A HREF=\"http://a.b/c\">", u"http://a.b/c"},
      {u"<a href='Doc.txt'>", u"Doc.txt"},
      {u"<A HREF=plain>", u"plain"},
      {u"<A HREF= \"x\" >", u"x"},
      {u"<A>", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractHref(c.tag), c.url) << rtl::StringToUtf8(c.tag);
}

}  // namespace
