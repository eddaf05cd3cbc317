#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

using namespace rtl;

namespace {

std::string Bytes(std::initializer_list<int> b) { return std::string(b.begin(), b.end()); }

// ---- code pages --------------------------------------------------------------------------------------

TEST(CodePage, RussianTextRoundTripsThroughTheSystemPages) {
  const String text = u"Тест ЛТР40 ёЁ №";
  AnsiString ansi = StringToAnsi(text);
  EXPECT_EQ(ansi, Bytes({0xD2, 0xE5, 0xF1, 0xF2, ' ', 0xCB, 0xD2, 0xD0, '4', '0', ' ', 0xB8, 0xA8, ' ', 0xB9}));
  EXPECT_EQ(AnsiToString(ansi), text);
  EXPECT_EQ(StringToAnsi(text, 1251), ansi);  // CP_ACP is 1251

  AnsiString oem = StringToAnsi(text, CP_OEMCP);
  EXPECT_EQ(oem, Bytes({0x92, 0xA5, 0xE1, 0xE2, ' ', 0x8B, 0x92, 0x90, '4', '0', ' ', 0xF1, 0xF0, ' ', 0xFC}));
  EXPECT_EQ(AnsiToString(oem, 866), text);

  std::string utf8 = StringToUtf8(text);
  EXPECT_EQ(utf8, "Тест ЛТР40 ёЁ №");
  EXPECT_EQ(AnsiToString(utf8, CP_UTF8), text);
}

// The fixed tables must agree with the system's converter for every byte it defines.
TEST(CodePage, TablesAgreeWithIconvForEveryByte) {
  for (unsigned page : {1251u, 866u}) {
    iconv_t cd = iconv_open("UTF-16LE", ("CP" + std::to_string(page)).c_str());
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b), *src = &in;
      char16_t out = 0;
      char* dst = reinterpret_cast<char*>(&out);
      size_t inLeft = 1, outLeft = 2;
      if (iconv(cd, &src, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) continue;
      String s = AnsiToString(std::string(1, in), page);
      ASSERT_EQ(s.size(), 1u);
      EXPECT_EQ(s[0], out) << "page " << page << " byte " << b;
      EXPECT_EQ(StringToAnsi(s, page), std::string(1, in)) << "page " << page << " byte " << b;
    }
    iconv_close(cd);
  }
  // 0x98 is unassigned in 1251 and survives a round trip.
  EXPECT_EQ(AnsiToString(Bytes({0x98})), String(1, 0x98));
  EXPECT_EQ(StringToAnsi(String(1, 0x98)), Bytes({0x98}));
}

TEST(CodePage, UnmappableAndMalformedInputIsReplacedNeverLost) {
  // Characters a page cannot hold become '?'; a surrogate pair is one character.
  EXPECT_EQ(StringToAnsi(u"a€b中c😀d"), "a\x88" "b?c?d");
  EXPECT_EQ(StringToAnsi(u"中😀", CP_OEMCP), "??");
  EXPECT_EQ(StringToAnsi(u"Ωé", 28595), "??");  // ISO-8859-5 through iconv
  EXPECT_EQ(StringToAnsi(u"Жж", 28595), Bytes({0xB6, 0xD6}));
  EXPECT_EQ(AnsiToString(Bytes({0xB6, 0xD6}), 28595), u"Жж");

  struct Case {
    std::string utf8;
    String expected;
  } cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},                   // byte that never starts a sequence
      {"\xC3", u"\uFFFD"},                          // cut off at the end
      {"\xE2\x82" "x", u"\uFFFDx"},                 // cut off in the middle
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},      // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF0\x9F\x98\x80", u"😀"},
      {std::string("a\0b", 3), String(u"a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToString(c.utf8), c.expected) << c.utf8;
  EXPECT_EQ(StringToUtf8(String(1, 0xD800) + u"x"), "\xEF\xBF\xBDx");  // lone surrogate

  // A multi-byte page through iconv: bad and truncated sequences are replaced, the rest kept.
  EXPECT_EQ(AnsiToString("\x82\xA0" "a\x82", 932), u"あa\uFFFD");
  // An unknown page converts as the ANSI page.
  EXPECT_EQ(AnsiToString(Bytes({0xC0}), 54321), u"А");
}

TEST(CodePage, LongTextsConvertCompletely) {
  String text;
  for (int i = 0; i < 20000; ++i) text += u"Я1中";
  EXPECT_EQ(AnsiToString(StringToAnsi(text, 936), 936), text);  // GBK through iconv, many output buffers
  EXPECT_EQ(Utf8ToString(StringToUtf8(text)), text);
}

}  // namespace
