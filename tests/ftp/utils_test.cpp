// The socket library's utility routines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ftp/TamrelixUtils.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"

using namespace tmx;

TEST(Utils, CheckUtf8Bytes) {
  struct {
    std::string bytes;
    int expected;
  } cases[] = {
      {"abc", 0},          {"", 0},      {"\xC3\xA9", 1}, {"\xC0\x80", 2},         {"\xE0\x80\x80", 2},
      {"\xE0\xA0\x80", 1}, {"a\xC3", 2}, {"\xFF", 2},     {"\xF0\x90\x80\x80", 1}, {"\xF0\x80\x80\x80", 2},
      {"\xC3\x28", 2},
  };
  for (auto& c : cases) EXPECT_EQ(CheckUtf8Bytes(c.bytes.data(), int(c.bytes.size())), c.expected) << c.bytes;
}

TEST(Utils, NumberParsingAndHex) {
  EXPECT_EQ(ParseDecimalAnsi("  42abc"), 42);
  EXPECT_EQ(ParseDecimalAnsi("-5"), 0);
  EXPECT_EQ(ParseDecimalAnsi(nullptr), 0);
  EXPECT_EQ(ParseDecimalAnsi("\t7"), 0);  // only code 32 counts as a blank
  EXPECT_EQ(ParseDecimalW(u" 499 seed"), 499);
  EXPECT_EQ(HexDigitValueA('g'), 16);
  EXPECT_FALSE(IsHexDigitA('g'));
  EXPECT_EQ(HexDigitValueW(u'F'), 15);
  EXPECT_EQ(HexDigitValueW(u'a'), 10);
  const std::uint8_t bytes[] = {0x0A, 0xFF};
  EXPECT_EQ(BytesToHexSeparated(bytes, 2, u':'), u"0A:FF");
  EXPECT_EQ(BytesToHexSeparated(bytes, 1, u':'), u"0A");
  EXPECT_EQ(BytesToHexSeparated(bytes, 0, u':'), u"");
  EXPECT_EQ(BytesToHex(bytes, 2), u"0AFF");
  EXPECT_EQ(IntToStrA(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
  EXPECT_EQ(SwapBytes64(0x0102030405060708ull), 0x0807060504030201ull);
  std::uint32_t words[3] = {0x01020304, 0x05060708, 0x090A0B0C};
  SwapBytes32Array(words, words, 3);
  EXPECT_EQ(words[0], 0x04030201u);
  EXPECT_EQ(words[2], 0x0C0B0A09u);
}

TEST(Utils, StringsAndCodePages) {
  EXPECT_EQ(TrimA(std::string("\x01 ab \x20\x00", 7)), "ab");
  EXPECT_EQ(TrimA(" \t"), "");
  EXPECT_EQ(LowerCaseA("AbC\xC0"), "abc\xC0");
  EXPECT_EQ(UpperCaseUnicode(u"abc\u0431"), u"ABC\u0431");  // ASCII letters only
  EXPECT_EQ(LowerCaseUnicode(u"ABC"), u"abc");
  EXPECT_EQ(TrimUnicode(u"\r\n x \t"), u"x");
  EXPECT_EQ(CompareTextW(u"abc", u"ABC"), 0);
  EXPECT_LT(CompareTextW(u"abc", u"abd"), 0);
  EXPECT_GT(CompareStrExact(u"abc", u"ABC"), 0);
  EXPECT_EQ(AnsiPCharLength(nullptr), 0);
  EXPECT_EQ(AnsiPCharLength("abc"), 3);
  const Char text[] = u"  \t x";
  EXPECT_EQ(*SkipBlanksW(text), u'x');
  rtl::String cyr = u"\u041F\u0440\u0438";
  EXPECT_EQ(AnsiFromUnicode(cyr), "\xCF\xF0\xE8");
  EXPECT_EQ(AnsiFromUnicode(cyr, 65001), "\xD0\x9F\xD1\x80\xD0\xB8");
  EXPECT_EQ(UnicodeFromAnsi("\xCF\xF0\xE8"), cyr);
  EXPECT_EQ(UnicodeFromAnsi("", 65001), u"");
  EXPECT_EQ(SystemAnsiCodePage(), 1251u);
}

TEST(Utils, FormatByteCount) {
  rtl::Char saved = rtl::FormatSettings().DecimalSeparator;
  rtl::FormatSettings().DecimalSeparator = u'.';
  struct {
    bool unit;
    std::int64_t count;
    std::u16string text;
  } cases[] = {
      {true, 1536, u"1.50 Kbytes"},  {false, 1536, u"1.50K"},        {false, 1023, u"1023"},
      {true, 512, u"512 bytes"},     {false, 10240, u"10.0K"},       {false, 102400, u"100K"},
      {false, 1048576, u"1.00M"},    {false, 10485760, u"10.0M"},    {false, 104857600, u"100M"},
      {false, 1073741824, u"1.00G"}, {false, 10737418240, u"10.0G"}, {false, 107374182400, u"100G"},
  };
  for (auto& c : cases) EXPECT_EQ(FormatByteCount(c.unit, c.count), c.text) << c.count;
  rtl::FormatSettings().DecimalSeparator = u',';
  EXPECT_EQ(FormatByteCount(false, 1536), u"1,50K");
  rtl::FormatSettings().DecimalSeparator = saved;
}

TEST(Utils, AlpnListsBothWays) {
  std::vector<rtl::String> list;
  const std::uint8_t wire[] = {2, 'a', 'b', 3, 'c', 'd', 'e'};
  EXPECT_EQ(ParseAlpnList(wire, 7, &list), 2);
  EXPECT_EQ(list, (std::vector<rtl::String>{u"ab", u"cde"}));
  const std::uint8_t zero[] = {2, 'a', 'b', 0, 'c'};
  EXPECT_EQ(ParseAlpnList(zero, 5, &list), 0);
  EXPECT_EQ(list, (std::vector<rtl::String>{u"ab"}));
  const std::uint8_t overrun[] = {2, 'a', 'b', 9, 'c'};  // length byte runs past the end
  EXPECT_EQ(ParseAlpnList(overrun, 5, &list), 0);
  EXPECT_EQ(ParseAlpnList(wire, 7, nullptr), 0);

  std::vector<std::uint8_t> data;
  std::vector<rtl::String> names = {u"ab", u"cde"};
  EXPECT_EQ(BuildAlpnList(&names, data), 7);
  EXPECT_EQ(data, std::vector<std::uint8_t>(wire, wire + 7));
  names = {u"ab", u"", u"cde"};
  EXPECT_EQ(BuildAlpnList(&names, data), 8);
  EXPECT_EQ(data.back(), 0);
  std::vector<rtl::String> empty;
  data = {9};
  EXPECT_EQ(BuildAlpnList(&empty, data), 0);
  EXPECT_EQ(data, std::vector<std::uint8_t>{9});
  std::vector<rtl::String> tooLong = {rtl::String(256, u'x')};  // would not fit its one-byte length
  EXPECT_EQ(BuildAlpnList(&tooLong, data), 0);
  EXPECT_EQ(data, std::vector<std::uint8_t>{9});
}

TEST(Utils, TickCountNeverZeroAndRandomBelowStaysInRange) {
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetTickOffset(0);
  EXPECT_EQ(ReadTickCount(), 0u);
  EXPECT_EQ(ReadTickCountNonZero(), 1u);
  rtl::clock::SetTickOffset(0xFFFFFFFFu);
  EXPECT_EQ(ReadTickCount(), 0xFFFFFFFFu);
  EXPECT_EQ(ReadTickCountNonZero(), 1u);
  rtl::clock::Advance(2);
  EXPECT_EQ(ReadTickCountNonZero(), 1u);  // wrapped to 1
  rtl::clock::Advance(1);
  EXPECT_EQ(ReadTickCountNonZero(), 2u);
  rtl::clock::UseVirtualTime(false);

  EXPECT_EQ(RandomBelow(0), 0u);
  std::vector<int> seen(10);
  for (int i = 0; i < 2000; ++i) {
    std::uint32_t v = RandomBelow(10);
    ASSERT_LT(v, 10u);
    ++seen[v];
  }
  for (int n : seen) EXPECT_GT(n, 100);  // every value turns up
  std::uint8_t buf[32] = {};
  EXPECT_TRUE(CryptRandomBytes(buf, sizeof buf));
}

TEST(Utils, FileInformation) {
  char path[] = "/tmp/tmx_utils_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "hello", 5), 5);
  close(fd);
  rtl::String name = rtl::Utf8ToString(path);
  rtl::TDateTime when;
  std::int64_t size;
  EXPECT_TRUE(GetFileSizeAndTime(name, when, size));
  EXPECT_EQ(size, 5);
  EXPECT_GT(when, 40000.0);  // after 2009
  EXPECT_EQ(FileSizeByName(name), 5);
  rtl::THandle h = FileOpenW(name, 0x42);  // read-write, deny none
  ASSERT_NE(h, rtl::INVALID_FILE_HANDLE);
  rtl::FileClose(h);
  EXPECT_EQ(FileOpenW(name, 3), rtl::INVALID_FILE_HANDLE);     // no such access value
  EXPECT_EQ(FileOpenW(name, 0x50), rtl::INVALID_FILE_HANDLE);  // no such share value
  unlink(path);
  EXPECT_FALSE(GetFileSizeAndTime(name, when, size));
  EXPECT_EQ(size, -1);
  EXPECT_EQ(when, 0.0);
  EXPECT_EQ(FileSizeByName(name), -1);

  rtl::FILETIME ft;
  ft.dwHighDateTime = 0x01D9;
  ft.dwLowDateTime = 0;
  EXPECT_EQ(FileTimeToInt64(ft), std::int64_t(0x01D9) << 32);
  rtl::FILETIME y2000;  // 2000-01-01 00:00 UTC
  std::uint64_t v = 125911584000000000ull;
  y2000.dwLowDateTime = std::uint32_t(v);
  y2000.dwHighDateTime = std::uint32_t(v >> 32);
  EXPECT_DOUBLE_EQ(FileTimeToDateTime(y2000), 36526.0);

  rtl::String version, description, msg;
  EXPECT_FALSE(ReadFileVersionInfo(name, version, description));
  EXPECT_EQ(VerifyFileSignature(name, false, false, msg), -1);
  EXPECT_FALSE(msg.empty());
}

TEST(Utils, CriticalSectionIsReentrant) {
  TTmxCriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());
  cs.Leave();
  cs.Leave();
}
