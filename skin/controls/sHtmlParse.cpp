#include "skin/controls/sHtmlParse.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/rtl/strings.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/AlphaText.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

using forms::TFont;
using forms::TFontStyle;

struct NamedColor {
  const char16_t* Name;
  TColor Color;  // red in the low byte
};
constexpr NamedColor kHtmlColors[] = {
    {u"AQUA", 0xFFFF00},   {u"BLACK", 0x000000}, {u"BLUE", 0xFF0000},   {u"FUCHSIA", 0xFF00FF},
    {u"GRAY", 0x808080},   {u"GREEN", 0x008000}, {u"LIME", 0x00FF00},   {u"MAROON", 0x000080},
    {u"NAVY", 0x800000},   {u"OLIVE", 0x008080}, {u"PURPLE", 0x800080}, {u"RED", 0x0000FF},
    {u"SILVER", 0xC0C0C0}, {u"TEAL", 0x808000},  {u"WHITE", 0xFFFFFF},  {u"YELLOW", 0x00FFFF},
};

struct Entity {
  const char16_t* Name;
  const char16_t* Numeric;
  char16_t Char;
};
// Rows named by number carry that number as their name too.
constexpr Entity kEntities[] = {
    {u"ndash", u"#8211", 8211}, {u"mdash", u"#8212", 8212}, {u"nbsp", u"#160", 160},    {u"iexcl", u"#161", 161},
    {u"iquest", u"#191", 191},  {u"quot", u"#34", 34},      {u"ldquo", u"#8220", 8220}, {u"rdquo", u"#8221", 8221},
    {u"#39", u"#39", 39},       {u"lsquo", u"#8216", 8216}, {u"rsquo", u"#8217", 8217}, {u"laquo", u"#171", 171},
    {u"raquo", u"#187", 187},   {u"amp", u"#38", 38},       {u"cent", u"#162", 162},    {u"copy", u"#169", 169},
    {u"divide", u"#247", 247},  {u"gt", u"#62", 62},        {u"lt", u"#60", 60},        {u"micro", u"#181", 181},
    {u"middot", u"#183", 183},  {u"para", u"#182", 182},    {u"plusmn", u"#177", 177},  {u"euro", u"#8364", 8364},
    {u"pound", u"#163", 163},   {u"reg", u"#174", 174},     {u"sect", u"#167", 167},    {u"trade", u"#153", 0x2122},
    {u"yen", u"#165", 165},     {u"szlig", u"#223", 223},   {u"yuml", u"#255", 255},    {u"aacute", u"#225", 225},
    {u"Aacute", u"#193", 193},  {u"agrave", u"#224", 224},  {u"Agrave", u"#192", 192},  {u"acirc", u"#226", 226},
    {u"Acirc", u"#194", 194},   {u"aring", u"#229", 229},   {u"Aring", u"#197", 197},   {u"atilde", u"#227", 227},
    {u"Atilde", u"#195", 195},  {u"auml", u"#228", 228},    {u"Auml", u"#196", 196},    {u"aelig", u"#230", 230},
    {u"AElig", u"#198", 198},   {u"ccedil", u"#231", 231},  {u"Ccedil", u"#199", 199},  {u"eacute", u"#233", 233},
    {u"Eacute", u"#201", 201},  {u"egrave", u"#232", 232},  {u"Egrave", u"#200", 200},  {u"ecirc", u"#234", 234},
    {u"Ecirc", u"#202", 202},   {u"euml", u"#235", 235},    {u"Euml", u"#203", 203},    {u"iacute", u"#237", 237},
    {u"Iacute", u"#205", 205},  {u"igrave", u"#236", 236},  {u"Igrave", u"#204", 204},  {u"icirc", u"#238", 238},
    {u"Icirc", u"#206", 206},   {u"iuml", u"#239", 239},    {u"Iuml", u"#207", 207},    {u"ntilde", u"#241", 241},
    {u"Ntilde", u"#209", 209},  {u"oacute", u"#243", 243},  {u"Oacute", u"#211", 211},  {u"ograve", u"#242", 242},
    {u"Ograve", u"#210", 210},  {u"ocirc", u"#244", 244},   {u"Ocirc", u"#212", 212},   {u"oslash", u"#248", 248},
    {u"Oslash", u"#216", 216},  {u"otilde", u"#245", 245},  {u"Otilde", u"#213", 213},  {u"ouml", u"#246", 246},
    {u"Ouml", u"#214", 214},    {u"uacute", u"#250", 250},  {u"Uacute", u"#218", 218},  {u"ugrave", u"#249", 249},
    {u"Ugrave", u"#217", 217},  {u"ucirc", u"#251", 251},   {u"Ucirc", u"#219", 219},   {u"uuml", u"#252", 252},
    {u"Uuml", u"#220", 220},    {u"#180", u"#180", 180},    {u"#96", u"#96", 96},
};
static_assert(std::size(kEntities) == 87);

// The entity of a name: a row of that exact spelling first (so "Aacute" is the capital letter), then the first
// row whose name matches ignoring case, or whose numeric form is the name.
const Entity* FindEntity(const String& name) {
  if (name.empty()) return nullptr;
  for (const Entity& e : kEntities)
    if (name == e.Name) return &e;
  for (const Entity& e : kEntities)
    if (rtl::SameText(name, String(e.Name)) || name == e.Numeric) return &e;
  return nullptr;
}

bool IsSpaceChar(char16_t c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; }

// An opening tag "<NAME" followed by a space or '>'. Deliberate: FONT and A too are taken only by their whole name: a
// tag that merely holds the letters (TABLE) is shown as text, not taken as a link.
bool IsTag(std::u16string_view tag, std::u16string_view name) {
  if (tag.size() < name.size() + 2 || tag.compare(1, name.size(), name) != 0) return false;
  const char16_t next = tag[name.size() + 1];
  return next == u'>' || IsSpaceChar(next);
}

// A closing tag "</NAME" followed by a space or '>'. Deliberate: the whole name, so that "</BIG>" does not end a bold
// run.
bool IsCloseTag(std::u16string_view tag, std::u16string_view name) {
  if (tag.size() < name.size() + 3 || tag.compare(2, name.size(), name) != 0) return false;
  const char16_t next = tag[name.size() + 2];
  return next == u'>' || IsSpaceChar(next);
}

// Hexadecimal RRGGBB as a colour (red in the low byte); false for anything else.
bool HexToColor(String hex, TColor& color) {
  if (!hex.empty() && (hex.back() == u'H' || hex.back() == u'h')) hex.pop_back();
  if (hex.empty() || hex.size() > 6) return false;
  unsigned v = 0;
  for (char16_t c : hex) {
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else
      return false;
    v = v * 16 + unsigned(d);
  }
  color = TColor(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
  return true;
}

// A SIZE attribute's result held to sizes a font can have, so that no sum of sizes overflows.
constexpr int kMaxFontSize = 1000;
int FontSize(std::int64_t size) { return int(std::clamp<std::int64_t>(size, -kMaxFontSize, kMaxFontSize)); }

std::vector<String> SplitAttributes(const String& tag) {
  std::vector<String> words;
  String word;
  for (char16_t c : tag) {
    if (c == u'\n' || c == u'\r' || c == u' ' || c == u'"' || c == u'<' || c == u'=' || c == u'>') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

// The address after HREF: what follows '=' and any blanks, without quotes, '>' and trailing blanks. Deliberate: only
// blanks are skipped after '=', not one character whatever it is: that would take the first character of an unquoted
// address (HREF=x.org giving ".org"), and leave a blank in front of a quoted one written HREF = "...". The trailing
// blanks go for the same reason: <A HREF= "x" > would otherwise link "x ", which no address is.
String ExtractHref(const String& Text) {
  String s = Text;
  const size_t href = rtl::UpperCase(s).find(u"HREF");
  if (href == String::npos) return String();
  s.erase(0, href + 4);
  const size_t eq = s.find(u'=');
  if (eq != String::npos) {
    size_t start = eq + 1;
    while (start < s.size() && IsSpaceChar(s[start])) ++start;
    s.erase(0, start);
  }
  std::erase_if(s, [](char16_t c) { return c == u'\'' || c == u'"' || c == u'>'; });
  while (!s.empty() && IsSpaceChar(s.back())) s.pop_back();
  return s;
}

TsHtml::TsHtml() = default;

TsHtml::~TsHtml() {
  Bitmap = nullptr;
  ClearFonts();
}

void TsHtml::ClearFonts() {
  for (TFont* f : aFonts) delete f;
  aFonts.clear();
}

forms::TCanvas* TsHtml::Canvas() const { return Bitmap->Canvas(); }

forms::TSize TsHtml::Extent(const String& Text) { return Canvas()->TextExtent(Text); }

void TsHtml::Init(TBitmap* Bmp, const String& Text, int APressedLink, int AHotLink, const TRect& aRect) {
  Bitmap = Bmp;
  DefaultFontColor = Canvas()->Font()->Color();
  Origin = Text;
  Area = aRect;
  UppedText = rtl::AnsiUpperCase(Text);
  Len = int(UppedText.size());
  MaxBmpWidth = MaxBmpHeight = 0;
  HotLink = AHotLink;
  PressedLink = APressedLink;
  Canvas()->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  TextFlags = win::DT_NOCLIP | win::DT_VCENTER;
  if (BidiMode == forms::TBiDiMode::bdRightToLeft)
    TextFlags |= win::DT_RTLREADING | win::DT_RIGHT;
  else if (BidiMode == forms::TBiDiMode::bdRightToLeftNoAlign)
    TextFlags |= win::DT_RTLREADING;
}

void TsHtml::HTMLText(TacLinks& ALinks, bool CalcOnly, TRect& R) {
  if (!Bitmap) {
    ALinks.clear();
    R = TRect{};
    return;
  }
  if (!Calculating) {
    aLineSizes.clear();
    Calculating = true;
    TFont saved;
    saved.Assign(Canvas()->Font());
    LayoutText();
    Canvas()->Font()->Assign(&saved);
    Calculating = false;
  }
  if (!CalcOnly) LayoutText();
  R = TRect{0, 0, MaxBmpWidth, MaxBmpHeight};
  ALinks = Links;
}

String TsHtml::OriginText(int From, int To) const {
  String s;
  for (int i = std::max(From, 1); i < To && i <= Len; ++i) {
    const char16_t c = Origin[size_t(i - 1)];
    if (c != u'\r' && c != u'\n') s += c;
  }
  return s;
}

int TsHtml::MeasuredLineWidth() const {
  if (aLineSizes.empty()) return 0;
  return aLineSizes[std::min<size_t>(size_t(LineNumber), aLineSizes.size() - 1)].Size.cx;
}

int TsHtml::MeasuredLineHeight() const {
  if (aLineSizes.empty()) return 0;
  return aLineSizes[std::min<size_t>(size_t(LineNumber), aLineSizes.size() - 1)].Size.cy;
}

void TsHtml::LayoutText() {
  ClearFonts();
  Canvas()->Font()->SetColor(DefaultFontColor);
  CurY = 0;
  LineNumber = 0;
  MaxBmpWidth = MaxBmpHeight = 0;
  CurWidthValue = CurrentRowHeight = 0;
  StartLine();
  CurY = Area.top;
  Links.clear();
  LinkOpen = false;
  LastPos = LinePos = CurPos = 1;
  // The first '>' at or after the scan position, kept while the scan has not passed it, so that many '<' before
  // one '>' (or before none) cost one search, not one each.
  size_t nextClose = 0;
  bool closeKnown = false;
  while (CurPos <= Len) {
    const char16_t c = UppedText[size_t(CurPos - 1)];
    if (c == u'\r') {
      FlushWord();
      ++CurPos;
      LastPos = CurPos;
    } else if (c == u' ') {
      FlushWord();
      ++CurPos;
    } else if (c == u'&') {
      DrawSegment(CurPos, LastPos);
      LastPos = CurPos;
      if (DrawEntity()) continue;
      if (CurPos < Len && UppedText[size_t(CurPos)] == u'&') {
        LastPos = CurPos + 1;  // two in a row show one
        CurPos += 2;
      } else {
        ++CurPos;
      }
    } else if (c == u'<' && CurPos < Len && UppedText[size_t(CurPos)] == u'<') {
      DrawSegment(CurPos, LastPos);
      LastPos = CurPos + 1;
      CurPos += 2;
    } else if (c == u'<') {
      FlushWord();
      DrawSegment(CurPos, LastPos);
      LastPos = CurPos;
      if (!closeKnown || (nextClose != String::npos && nextClose < size_t(CurPos - 1))) {
        nextClose = UppedText.find(u'>', size_t(CurPos - 1));
        closeKnown = true;
      }
      if (nextClose == String::npos) {
        ++CurPos;  // a '<' without its '>' is dropped
        LastPos = CurPos;
        continue;
      }
      // A view, not a copy: an unknown tag gives all but its '<' back to the scan.
      const size_t from = size_t(CurPos - 1);
      const std::u16string_view tag = std::u16string_view(UppedText).substr(from, nextClose - from + 1);
      const int tagPos = CurPos;
      if (HandleTag(tag, tagPos)) {
        CurPos = tagPos + int(tag.size());
        LastPos = CurPos;
      } else {
        DrawSegment(CurPos + 1, CurPos);  // an unknown tag shows as text
        ++CurPos;
        LastPos = CurPos;
      }
    } else {
      ++CurPos;
    }
  }
  FlushWord();
  DrawSegment(CurPos, LastPos);
  if (Calculating) aLineSizes.push_back({{CurWidthValue, CurrentRowHeight}, OriginText(LinePos, Len + 1)});
  MaxBmpWidth = std::max(MaxBmpWidth, CurWidthValue);
  MaxBmpHeight = CurY + CurrentRowHeight;
}

void TsHtml::FlushWord() {
  if (Area.right <= 0) {  // no wrapping: the pending text goes out as it is
    DrawSegment(CurPos, LastPos);
    LastPos = CurPos;
    return;
  }
  // Widths are compared within the line, so that the measuring pass (lines from 0) and the drawing pass (lines
  // from their aligned start) break the same words.
  const int areaWidth = Area.right - Area.left;
  int w = Extent(OriginText(LastPos, CurPos)).cx;
  if (areaWidth < w + std::max(0, CurX - LineStartX)) {
    if (LastPos < CurPos && Origin[size_t(LastPos - 1)] == u' ') {
      ++LastPos;
      w = Extent(OriginText(LastPos, CurPos)).cx;
    }
    if (areaWidth < w) {  // a word wider than the area cannot fit any line: it stays where it is and ends the line
      DrawSegment(CurPos, LastPos);
      LastPos = CurPos;
      NewLine();
    } else {
      if (CurX > LineStartX) NewLine();
      DrawSegment(CurPos, LastPos);
    }
  } else {
    DrawSegment(CurPos, LastPos);
  }
  LastPos = CurPos;
}

void TsHtml::DrawSegment(int To, int From) {
  const String s = OriginText(From, To);
  if (s.empty()) return;
  const forms::TSize size = Extent(s);
  CurrentRowHeight = std::max<int>(CurrentRowHeight, size.cy);
  if (!Calculating) DrawTextAt(s, size.cx, size.cy);
  CurX += size.cx;
  CurWidthValue = std::max<int>(CurWidthValue + size.cx, CurX);
}

void TsHtml::DrawTextAt(const String& Text, int Width, int Height) {
  if (AlphaChannel) {
    PaintAlphaText(Bitmap, Text, true, Canvas()->Font()->Color(), TextFlags,
                   TRect{CurX, CurY, CurX + Width, CurY + Height});
  } else {
    TRect r{CurX, CurY, CurX + Width, CurY + CurrentRowHeight};
    CanvasDrawText(Canvas(), Text, TextFlags, r);
  }
}

bool TsHtml::DrawEntity() {
  const String candidate = Origin.substr(size_t(CurPos), 255);
  const size_t semi = candidate.find(u';');
  if (semi == String::npos || candidate.substr(0, semi).find(u' ') != String::npos) return false;
  const String name = candidate.substr(0, semi);
  const Entity* e = FindEntity(name);
  if (!e) return false;
  const String ch(1, e->Char);
  const forms::TSize size = Extent(ch);
  if (Area.right > 0 && Area.right - Area.left < size.cx + (CurX - LineStartX)) NewLine();
  const int rowHeight = Calculating ? Extent(u"Yy").cy : MeasuredLineHeight();
  CurrentRowHeight = std::max(CurrentRowHeight, rowHeight);
  if (!Calculating) DrawTextAt(ch, size.cx, CurrentRowHeight);
  CurX += size.cx;
  CurWidthValue = std::max<int>(CurWidthValue + size.cx, CurX);
  CurPos += int(name.size()) + 2;
  LastPos = CurPos;
  return true;
}

void TsHtml::NewLine() {
  CurY += CurrentRowHeight + 2;
  if (Calculating) {
    aLineSizes.push_back({{CurWidthValue, CurrentRowHeight}, OriginText(LinePos, LastPos)});
    LinePos = LastPos;
  }
  MaxBmpWidth = std::max(MaxBmpWidth, CurWidthValue);
  CurWidthValue = CurrentRowHeight = 0;
  ++LineNumber;
  StartLine();
}

void TsHtml::StartLine() {
  if (Calculating) {
    CurX = 0;
  } else {
    using forms::TAlignment;
    TAlignment side = Alignment;
    if (BidiMode == forms::TBiDiMode::bdRightToLeft) {
      if (Alignment == TAlignment::taLeftJustify)
        side = TAlignment::taRightJustify;
      else if (Alignment == TAlignment::taRightJustify)
        side = TAlignment::taLeftJustify;
    }
    const int width = Area.right - Area.left;
    switch (side) {
      case TAlignment::taLeftJustify: CurX = Area.left; break;
      case TAlignment::taRightJustify: CurX = Area.left + width - MeasuredLineWidth(); break;
      case TAlignment::taCenter: CurX = Area.left + (width - MeasuredLineWidth()) / 2; break;
    }
  }
  LineStartX = CurX;
}

void TsHtml::EnsureRowHeight() {
  if (CurrentRowHeight == 0) CurrentRowHeight = Calculating ? Extent(u"Yy").cy : MeasuredLineHeight();
}

bool TsHtml::HandleTag(std::u16string_view Tag, int TagPos) {
  TFont* font = Canvas()->Font();
  auto addStyle = [&](TFontStyle s, bool on) {
    forms::TFontStyles styles = font->Style();
    if (on)
      styles.Include(s);
    else
      styles.Exclude(s);
    font->SetStyle(styles);
  };
  auto lineBreak = [&] {
    NewLine();
    EnsureRowHeight();
  };
  if (Tag.size() > 1 && Tag[1] == u'/') {
    if (IsCloseTag(Tag, u"B"))
      addStyle(TFontStyle::fsBold, false);
    else if (IsCloseTag(Tag, u"I"))
      addStyle(TFontStyle::fsItalic, false);
    else if (IsCloseTag(Tag, u"U"))
      addStyle(TFontStyle::fsUnderline, false);
    else if (IsCloseTag(Tag, u"FONT"))
      PopFont();
    else if (IsCloseTag(Tag, u"A")) {
      // Only a link still open is closed: a stray second end tag would read the address out of the already
      // extracted one (losing it) and stretch the link over the text after it.
      if (LinkOpen) {
        LinkOpen = false;
        TacLink& link = Links.back();
        link.URL = ExtractHref(link.URL);
        link.Bounds.right = CurX;
        link.Bounds.bottom = link.Bounds.top + CurrentRowHeight;
      }
      PopFont();
    } else if (IsCloseTag(Tag, u"P")) {
      lineBreak();
    } else {
      return false;
    }
    return true;
  }
  if (IsTag(Tag, u"BR") || IsTag(Tag, u"BR/") || IsTag(Tag, u"P")) {
    lineBreak();
    LinePos = TagPos + int(Tag.size());
  } else if (IsTag(Tag, u"B")) {
    addStyle(TFontStyle::fsBold, true);
  } else if (IsTag(Tag, u"I")) {
    addStyle(TFontStyle::fsItalic, true);
  } else if (IsTag(Tag, u"U")) {
    addStyle(TFontStyle::fsUnderline, true);
  } else if (IsTag(Tag, u"FONT")) {
    PushFont(String(Tag), false, 0);
  } else if (IsTag(Tag, u"A")) {
    const int index = int(Links.size());
    PushFont(String(Tag), true, int(index == PressedLink) + int(index == HotLink));
    Links.push_back({TRect{CurX, CurY, 0, 0}, Origin.substr(size_t(TagPos - 1), Tag.size())});
    LinkOpen = true;
  } else {
    return false;
  }
  return true;
}

void TsHtml::PushFont(const String& Tag, bool IsLink, int LinkState) {
  TFont* font = Canvas()->Font();
  auto* saved = new TFont;
  saved->Assign(font);
  aFonts.push_back(saved);
  if (!IsLink) {
    ApplyFontAttributes(font, Tag);
    return;
  }
  auto* manager = dynamic_cast<TsSkinManager*>(SkinManager);
  if (manager && manager->IsActive()) {
    switch (LinkState) {
      case 0: font->SetColor(manager->PaletteColor(TacPaletteColors::pcWebText)); break;
      case 1: font->SetColor(manager->PaletteColor(TacPaletteColors::pcWebTextHot)); break;
      default:
        font->SetColor(
            TColor(MixColorsWeighted(std::uint32_t(manager->PaletteColor(TacPaletteColors::pcWebTextHot)),
                                     std::uint32_t(manager->PaletteColor(TacPaletteColors::pcLabelText)), 127)));
        break;
    }
  } else {
    font->SetColor(LinkState == 2 ? forms::clRed : forms::clBlue);
  }
  if (LinkState > 0) {
    forms::TFontStyles styles = font->Style();
    styles.Include(TFontStyle::fsUnderline);
    font->SetStyle(styles);
  }
}

void TsHtml::PopFont() {
  if (aFonts.empty()) return;
  std::unique_ptr<TFont> last(aFonts.back());
  aFonts.pop_back();
  Canvas()->Font()->Assign(last.get());
}

void TsHtml::ApplyFontAttributes(TFont* Font, const String& Tag) {
  const std::vector<String> words = SplitAttributes(Tag);
  for (size_t i = 0; i < words.size(); ++i) {
    const String& word = words[i];
    const bool hasValue = i + 1 < words.size();
    if (word == u"SIZE" && hasValue) {
      const String value = words[++i];
      int n = 0;
      if (value[0] == u'+' || value[0] == u'-') {
        // A relative size that is not a number leaves the size alone.
        if (rtl::TryStrToInt(value.substr(1), n))
          Font->SetSize(FontSize(std::int64_t{Font->Size()} + (value[0] == u'+' ? n : -std::int64_t{n})));
      } else {
        Font->SetSize(rtl::TryStrToInt(value, n) ? FontSize(n) : 8);
      }
    } else if (word == u"COLOR" && hasValue) {
      // Deliberate: a value that is not hexadecimal (#GGGGGG, a misspelt name) leaves the colour as it was rather than
      // reading as 0: a typing slip should not turn the text black.
      const String value = words[++i];
      TColor color;
      if (value[0] == u'#') {
        if (HexToColor(value.substr(1), color)) Font->SetColor(color);
        continue;
      }
      for (const NamedColor& named : kHtmlColors)
        if (value == named.Name) {
          Font->SetColor(named.Color);
          return;  // a colour name ends the tag's attributes
        }
      if (HexToColor(value, color)) Font->SetColor(color);
    } else if (word == u"FACE") {
      const size_t face = Tag.find(u"FACE");
      const size_t q1 = Tag.find(u'"', face);
      const size_t q2 = q1 == String::npos ? String::npos : Tag.find(u'"', q1 + 1);
      if (q2 != String::npos && q2 > q1 + 1) Font->SetName(Tag.substr(q1 + 1, q2 - q1 - 1));
    }
  }
}

}  // namespace skin
