// Command framing: the checksum frames, the clock texts and the fixed command table.
#include <gtest/gtest.h>

#include "console/Port.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/strings.h"
#include "tools/sim/controller.h"

namespace console {
namespace {

std::string u8(const rtl::String& s) { return rtl::StringToUtf8(s); }

TEST(Framing, SumIsTwoUpperCaseDigitsOfTheWireBytes) {
  struct Case {
    const char* text;
    const char* framed;
  } cases[] = {
      {"!LTRT", "!LTRT67\n"},
      {"ZZV", "ZZV0A\n"},    // 266: a leading zero, upper case
      {"@@@@", "@@@@00\n"},  // 256 wraps to 00
      // Cyrillic goes out as code page 1251 bytes, and the sum is theirs: "А" is 0xC0, not 0x10.
      {"А", "АC0\n"},
  };
  for (const Case& c : cases) {
    rtl::String framed = kontr_summa(rtl::U(c.text));
    EXPECT_EQ(u8(framed), c.framed) << c.text;
    // What the controller sums on its side agrees.
    rtl::AnsiString wire = rtl::StringToAnsi(framed);
    EXPECT_TRUE(sim::ChecksumOk(std::string_view(wire).substr(0, wire.size() - 1))) << c.text;
  }
  EXPECT_EQ(u8(kontr_summa_cr(u"!LTRT")), "!LTRT67\r");
}

TEST(Framing, RelayedCommandIsFramedTwice) {
  rtl::String inner = u"!" + kontr_summa_cr(u"#DK7001u");
  EXPECT_EQ(u8(inner), "!#DK7001u" + sim::Checksum("#DK7001u") + "\r");
  rtl::String line = kontr_summa(inner);
  // The outer sum covers "!", the inner text, its two digits and the CR.
  EXPECT_EQ(u8(line), u8(inner) + sim::Checksum(u8(inner)) + "\n");
}

TEST(Framing, ClockTexts) {
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetVirtualLocalTime(rtl::EncodeDate(2024, 3, 7) + rtl::EncodeTime(9, 5, 3, 0));
  EXPECT_EQ(u8(vremya_dlya_komandy(true)), "090503");
  EXPECT_EQ(u8(vremya_dlya_komandy(false)), "240307090503");
  rtl::clock::SetVirtualLocalTime(rtl::EncodeDate(2031, 12, 31) + rtl::EncodeTime(23, 59, 58, 0));
  EXPECT_EQ(u8(vremya_dlya_komandy(false)), "311231235958");
  rtl::clock::UseVirtualTime(false);
}

TEST(Framing, CommandTable) {
  EXPECT_EQ(komandy_ltr.size(), 25u);
  EXPECT_STREQ(komandy_ltr[0], "!LTVf<ftp>");
  EXPECT_STREQ(komandy_ltr[9], "!LTVf<water>");
  EXPECT_STREQ(komandy_ltr[14], "!LTVf<brn>");
  EXPECT_STREQ(komandy_ltr[22], "!LTVF<ntp>");
  EXPECT_STREQ(komandy_ltr[24], "!LTRw");
}

}  // namespace
}  // namespace console
