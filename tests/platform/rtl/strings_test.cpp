#include <gtest/gtest.h>
#include <iconv.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>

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

// Long texts are widened many bytes at a time where all are ASCII: a byte of the upper half anywhere in one must
// decode as it does alone.
TEST(CodePage, LongTextsDecodeAsTheirBytesDoOneByOne) {
  for (unsigned page : {1251u, 866u}) {
    for (size_t at = 0; at < 40; ++at) {
      std::string bytes(40, 'a');
      bytes[at] = '\xC0';
      bytes[39 - at] = '\xF0';
      String expected;
      for (char b : bytes) expected += AnsiToString(std::string(1, b), page);
      EXPECT_EQ(AnsiToString(bytes, page), expected) << "page " << page << " at " << at;
    }
  }
}

// A text converted only as far as a buffer takes is the start of the whole conversion, however the cut falls:
// within a surrogate pair, after a character the page lacks, past the end, in every kind of page.
TEST(CodePage, APrefixConversionIsTheStartOfTheWholeOne) {
  const std::u16string texts[] = {u"", u"abc", u"Замкнут", u"a€b中c😀d", u"😀😀😀", u"Ж😀", u"\xD83D", u"x\xDE00y"};
  for (unsigned page : {unsigned(CP_ACP), 1251u, 866u, unsigned(CP_UTF8), 28595u, 12345u}) {
    for (const std::u16string& text : texts) {
      const AnsiString whole = StringToAnsi(text, page);
      for (size_t max = 0; max <= whole.size() + 1; ++max) {
        char out[64];
        std::memset(out, '#', sizeof out);
        const size_t n = StringToAnsiPrefix(text, out, max, page);
        EXPECT_EQ(std::string(out, n), whole.substr(0, max)) << "page " << page << " max " << max;
        EXPECT_EQ(out[n], '#') << "page " << page << " max " << max;  // nothing written past what it counts
      }
    }
  }
}

TEST(CodePage, UnmappableAndMalformedInputIsReplacedNeverLost) {
  // Characters a page cannot hold become '?'; a surrogate pair is one character.
  EXPECT_EQ(StringToAnsi(u"a€b中c😀d"),
            "a\x88"
            "b?c?d");
  EXPECT_EQ(StringToAnsi(u"中😀", CP_OEMCP), "??");
  EXPECT_EQ(StringToAnsi(u"Ωé", 28595), "??");  // ISO-8859-5 through iconv
  EXPECT_EQ(StringToAnsi(u"Жж", 28595), Bytes({0xB6, 0xD6}));
  EXPECT_EQ(AnsiToString(Bytes({0xB6, 0xD6}), 28595), u"Жж");

  struct Case {
    std::string utf8;
    String expected;
  } cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},        // byte that never starts a sequence
      {"\xC3", u"\uFFFD"},  // cut off at the end
      {"\xE2\x82"
       "x",
       u"\uFFFDx"},                                       // cut off in the middle
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF0\x9F\x98\x80", u"😀"},
      {std::string("a\0b", 3), String(u"a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToString(c.utf8), c.expected) << c.utf8;
  EXPECT_EQ(StringToUtf8(String(1, 0xD800) + u"x"), "\xEF\xBF\xBDx");  // lone surrogate

  // A multi-byte page through iconv: bad and truncated sequences are replaced, the rest kept.
  EXPECT_EQ(AnsiToString("\x82\xA0"
                         "a\x82",
                         932),
            u"あa\uFFFD");
  // An unknown page converts as the ANSI page.
  EXPECT_EQ(AnsiToString(Bytes({0xC0}), 54321), u"А");
}

// Random bytes: the single-byte pages lose nothing, and a decoded text re-encodes to something that decodes the same.
TEST(CodePage, ArbitraryBytesConvertSafely) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 64, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    for (unsigned page : {1251u, 866u}) EXPECT_EQ(StringToAnsi(AnsiToString(bytes, page), page), bytes);
    for (unsigned page : {65001u, 932u, 936u, 20866u, 65000u}) {
      String text = AnsiToString(bytes, page);
      EXPECT_EQ(AnsiToString(StringToAnsi(text, 65001), 65001), text) << page;
    }
  }
}

TEST(CodePage, LongTextsConvertCompletely) {
  String text;
  for (int i = 0; i < 20000; ++i) text += u"Я1中";
  EXPECT_EQ(AnsiToString(StringToAnsi(text, 936), 936), text);  // GBK through iconv, many output buffers
  EXPECT_EQ(Utf8ToString(StringToUtf8(text)), text);
}

// ---- 1-based helpers ---------------------------------------------------------------------------------

TEST(Strings, CopyPosDeleteInsertClampAsThePlatformDoes) {
  struct CopyCase {
    int index, count;
    const char* expected;
  } copies[] = {{1, 2, "ab"}, {0, 2, "ab"}, {-5, 2, "ab"}, {2, 100, "bc"}, {3, 100, "c"},
                {4, 1, ""},   {5, 1, ""},   {2, -1, ""},   {2, 0, ""},     {1, INT_MAX, "abc"}};
  for (const auto& c : copies) {
    EXPECT_EQ(Copy(AnsiString("abc"), c.index, c.count), c.expected) << c.index << "," << c.count;
    EXPECT_EQ(Copy(String(u"abc"), c.index, c.count), AnsiToString(c.expected)) << c.index << "," << c.count;
  }

  EXPECT_EQ(Pos(String(u"b"), String(u"abcb")), 2);
  EXPECT_EQ(Pos(String(u"b"), String(u"abcb"), 3), 4);
  EXPECT_EQ(Pos(String(u"b"), String(u"abcb"), 5), 0);
  EXPECT_EQ(Pos(String(u"b"), String(u"abcb"), 0), 0);
  EXPECT_EQ(Pos(String(), String(u"abc")), 0);
  EXPECT_EQ(Pos(AnsiString("cd"), AnsiString("abc")), 0);
  EXPECT_EQ(Pos(String(u"Т"), String(u"ЛТР")), 2);

  struct DeleteCase {
    int index, count;
    const char* expected;
  } deletes[] = {{2, 1, "acd"}, {2, 100, "a"}, {0, 2, "abcd"}, {5, 1, "abcd"}, {1, -1, "abcd"}, {4, 1, "abc"}};
  for (const auto& c : deletes) {
    AnsiString s = "abcd";
    Delete(s, c.index, c.count);
    EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
  }

  struct InsertCase {
    int index;
    const char16_t* expected;
  } inserts[] = {{1, u"XYab"}, {0, u"XYab"}, {2, u"aXYb"}, {3, u"abXY"}, {99, u"abXY"}};
  for (const auto& c : inserts) {
    String s = u"ab";
    Insert(String(u"XY"), s, c.index);
    EXPECT_EQ(s, c.expected) << c.index;
  }
}

TEST(Strings, TrimCaseAndComparison) {
  const String padded = String(u"\t \r\n x y\x01 ", 10);
  EXPECT_EQ(Trim(padded), u"x y");
  EXPECT_EQ(TrimLeft(padded), String(u"x y\x01 ", 5));
  EXPECT_EQ(TrimRight(padded), u"\t \r\n x y");
  EXPECT_EQ(Trim(AnsiString("  \x1F"
                            "a b\x7F  ")),
            "a b\x7F");  // 0x7F is not <= ' '
  EXPECT_EQ(Trim(String(u"   ")), u"");
  EXPECT_EQ(Trim(String(u"\u00A0x")), u"\u00A0x");  // only characters up to the space

  EXPECT_EQ(UpperCase(String(u"abc Жж 1")), u"ABC Жж 1");
  EXPECT_EQ(LowerCase(AnsiString("ABC\xC6")), "abc\xC6");
  EXPECT_EQ(AnsiUpperCase(u"abc жёї ñ ω āĺžѣӂ"), u"ABC ЖЁЇ Ñ Ω ĀĹŽѢӁ");
  EXPECT_EQ(AnsiLowerCase(u"ABC ЖЁЇ Ñ Ω ß ĀĹŽѢӁ"), u"abc жёї ñ ω ß āĺžѣӂ");
  EXPECT_EQ(AnsiUpperCase(StringToAnsi(u"пуск ё")), StringToAnsi(u"ПУСК Ё"));
  EXPECT_EQ(AnsiLowerCase(StringToAnsi(u"ПУСК Ё")), StringToAnsi(u"пуск ё"));

  EXPECT_EQ(CompareText(String(u"abc"), String(u"ABC")), 0);
  EXPECT_LT(CompareText(String(u"abc"), String(u"abd")), 0);
  EXPECT_GT(CompareText(String(u"abcd"), String(u"ABC")), 0);
  EXPECT_LT(CompareText(String(u"a"), String(u"_")), 0);  // ordinal after upper-casing: 'A' < '_'
  EXPECT_NE(CompareText(String(u"ж"), String(u"Ж")), 0);  // ASCII only
  EXPECT_TRUE(SameText(u"Hello", u"hELLO"));
  EXPECT_LT(CompareStr(u"ABC", u"abc"), 0);
  EXPECT_EQ(AnsiCompareText(u"жук", u"ЖУК"), 0);
  EXPECT_EQ(AnsiCompareText(StringToAnsi(u"жук"), StringToAnsi(u"ЖУК")), 0);
  EXPECT_LT(CompareStr(AnsiString("z"), AnsiString("\xC0")), 0);  // bytes compare unsigned
  EXPECT_TRUE(SameText(AnsiString("Port"), AnsiString("PORT")));
  EXPECT_LT(AnsiCompareText(u"ель", u"ёж"), 0);  // Ё after Е
  EXPECT_LT(AnsiCompareText(u"ёж", u"жук"), 0);  // and before Ж
  // Bytes of the code page order as their converted text, for every pair of bytes and after a common prefix.
  for (int x = 0; x < 256; ++x) {
    for (int y = 0; y < 256; ++y) {
      const AnsiString a{'n', char(x)}, b{'n', char(y)}, longer{'n', char(y), 'z'};
      ASSERT_EQ(AnsiCompareText(a, b), AnsiCompareText(AnsiToString(a), AnsiToString(b))) << x << ' ' << y;
      ASSERT_EQ(AnsiCompareText(a, longer), AnsiCompareText(AnsiToString(a), AnsiToString(longer))) << x << ' ' << y;
    }
  }
  EXPECT_EQ(StringOfChar(u'-', 3), u"---");
  EXPECT_EQ(StringOfChar(u'-', -1), u"");
}

TEST(Strings, StringReplace) {
  struct Case {
    const char16_t *s, *from, *to;
    unsigned flags;
    const char16_t* expected;
  } cases[] = {
      {u"a-b-c", u"-", u"+", 0, u"a+b-c"},
      {u"a-b-c", u"-", u"+", rfReplaceAll, u"a+b+c"},
      {u"aAaA", u"a", u"", rfReplaceAll, u"AA"},
      {u"aAaA", u"a", u"x", rfReplaceAll | rfIgnoreCase, u"xxxx"},
      {u"Пуск пуск", u"ПУСК", u"Стоп", rfReplaceAll | rfIgnoreCase, u"Стоп Стоп"},
      {u"aaa", u"aa", u"a", rfReplaceAll, u"aa"},  // no rescanning of the replacement
      {u"abc", u"", u"x", rfReplaceAll, u"abc"},
      {u"\r\n\r\n", u"\n", u"", rfReplaceAll, u"\r\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringReplace(String(c.s), c.from, c.to, c.flags), c.expected);
  EXPECT_EQ(StringReplace(AnsiString("A;b;C"), AnsiString(";B"), AnsiString("!"), rfIgnoreCase), "A!;C");
}

// ---- numbers ------------------------------------------------------------------------------------------

TEST(Numbers, StrToIntAcceptsWhatThePlatformAccepts) {
  struct Case {
    const char* text;
    Int64 value;
  } good[] = {{"0", 0},
              {"42", 42},
              {"  7", 7},
              {"+5", 5},
              {"-0", 0},
              {" -$1F", -31},
              {"$ff", 255},
              {"0x1F", 31},
              {"x10", 16},
              {"-0X10", -16},
              {"2147483647", INT_MAX},
              {"-2147483648", INT_MIN},
              {"$FFFFFFFF", -1},
              {"$80000000", INT_MIN},
              {"007", 7}};
  for (const auto& c : good) {
    EXPECT_EQ(StrToInt(AnsiString(c.text)), c.value) << c.text;
    EXPECT_EQ(StrToInt(AnsiToString(c.text)), c.value) << c.text;
  }
  const char* bad[] = {"",           " ",           "12 ",        "1 2", "-",   "$",   "0x",  "1.5", "\t1",
                       "2147483648", "-2147483649", "$100000000", "1e3", "--1", "+-1", "12a", "٣"};
  for (const char* text : bad) {
    Integer v = 99;
    EXPECT_FALSE(TryStrToInt(U(text), v)) << text;
    EXPECT_EQ(v, 99) << text;
    EXPECT_EQ(StrToIntDef(AnsiString(text), -7), -7) << text;
  }
  try {
    StrToInt(String(u"12 "));
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'12 ' не является допустимым целым значением");
  }
  try {
    StrToInt(AnsiString("\xC0"));  // the message shows the text as the ANSI page reads it
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'А' не является допустимым целым значением");
  }

  EXPECT_EQ(StrToInt64(u"9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64(u"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64(u"$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64(u"4294967296"), 4294967296LL);
  EXPECT_EQ(StrToInt64Def(u"9223372036854775808", 1), 1);
  EXPECT_EQ(StrToInt64(AnsiString(" -$10")), -16);
  EXPECT_EQ(StrToInt64Def(AnsiString("1x"), 3), 3);
  EXPECT_THROW(StrToInt64(u"$10000000000000000"), EConvertError);
}

TEST(Numbers, IntToStrAndIntToHex) {
  EXPECT_EQ(IntToStr(-123), u"-123");
  EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(IntToStrA(4000000000LL), "4000000000");
  EXPECT_EQ(IntToHex(10, 2), u"0A");
  EXPECT_EQ(IntToHex(0, 0), u"0");
  EXPECT_EQ(IntToHex(0x1234, 2), u"1234");
  EXPECT_EQ(IntToHex(255, 8), u"000000FF");
  EXPECT_EQ(IntToHex(-1, 2), u"FFFFFFFF");  // a 32-bit value: its 32-bit pattern
  EXPECT_EQ(IntToHex(Integer{-2}, 0), u"FFFFFFFE");
  EXPECT_EQ(IntToHex(Int64{-1}, 2), u"FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(Cardinal{0xFFFFFFFF}, 2), u"FFFFFFFF");
  EXPECT_EQ(IntToHex(Byte{0xAB}, 2), u"AB");
  EXPECT_EQ(IntToHexA(0xBEEF, 6), "00BEEF");
  // The checksum of a controller command: 8-bit sum of the characters as two hexadecimal digits.
  Byte sum = 0;
  for (char c : std::string("#DK7")) sum = static_cast<Byte>(sum + c);
  EXPECT_EQ(IntToHex(sum, 2), u"E9");  // 0x23 + 0x44 + 0x4B + 0x37
}

TEST(Numbers, RoundSendsHalvesToEven) {
  struct Case {
    double v;
    Int64 expected;
  } cases[] = {{2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {-3.5, -4},
               {0.5, 0},
               {1.5, 2},
               {2.4999, 2},
               {2.5001, 3},
               {-0.4, 0},
               {1e15 + 0.5, 1000000000000000},
               {4503599627370497.0, 4503599627370497}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.v), c.expected) << c.v;
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_THROW(Round(1e19), ERangeError);
  EXPECT_THROW(Round(std::nan("")), ERangeError);
  EXPECT_THROW(Trunc(-1e300), ERangeError);
}

}  // namespace
