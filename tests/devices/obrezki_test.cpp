// Lines and replies cut at every length reach every parser of the four device kinds: nothing reads past the end,
// and the only failure is the conversion error of a number that is not there.
#include "devices/Obshchee.h"
#include "tests/devices/support/device_fixture.h"

namespace devices::test {
namespace {

class ObrezkiTest : public DeviceTest {};

TEST_F(ObrezkiTest, EveryPrefixOfEveryLine) {
  vybrat(console::kind::DilokVL1, u"005");
  vybrat(console::kind::Dilok7T, u"001");
  const std::pair<std::function<void(const rtl::String&)>, std::string> cases[] = {
      {[](const rtl::String& s) { Rszbor_DK7(s, u""); },
       "0001 N01230118012038038137904561234004201050\x8D"
       "0\r"},
      {[](const rtl::String& s) { SostoiynGELTA(s, u""); },
       "5002 N012.34M-12.34o123456E000000e000000m0001.5N-001.0X0000000012102011203000\r"},
      {[](const rtl::String& s) { ras_VL(s, u""); }, "1005 11006720160800NS\r"},
      {[](const rtl::String& s) { SostoiynCIRN16(s, u""); }, "3004 2010101010101010101010101010102\r"},
      {[this](const rtl::String& s) { f5->poluchili_otvet_DK7(s); },
       "~001u10005008002000525018000100010020003005005135101510020100000001234"},
      {[this](const rtl::String& s) { f4->poluchili_otvet_GELTA(s); }, "~000u1100012.3000.0-05.0009.5"},
      {[this](const rtl::String& s) { f4->poluchili_otvet_GELTA(s); }, "~000u910000001"},
      {[this](const rtl::String& s) { f8->poluchili_otvet_VL(s); }, "~005u1100672288016080016011"},
      {[this](const rtl::String& s) { f16->poluchili_otvet_CIRN16(s); }, "~009u1000000000000001"},
  };
  f8->kanaly[0].edinitsy->SetItemIndex(0);
  for (const auto& [parser, line] : cases)
    for (std::size_t n = 0; n <= line.size(); ++n) {
      const rtl::String s = rtl::AnsiToString(line.substr(0, n));
      try {
        parser(s);
      } catch (const rtl::EConvertError&) {
      }
      f8->pokazat_pamyat();
    }
  // The whole lines, parsed last, still came through in full.
  EXPECT_EQ(value(console::naiti_ustroistvo(u"001", console::kind::Dilok7T), 13), "Вкл, без аварии, д з");
  EXPECT_EQ(value(console::naiti_ustroistvo(u"002", console::kind::GELTA), 16), "Замкнут");
  EXPECT_EQ(value(console::naiti_ustroistvo(u"004", console::kind::CIRN16), 16), "Замкнут");
  EXPECT_EQ(console::sostoyanie_gelta, 3);
  EXPECT_EQ(f4->diskretnye[7]->ItemIndex(), 1);
  EXPECT_EQ(f16->kanaly[15]->ItemIndex(), 1);
  EXPECT_EQ(utf8(f8->kanaly[1].p_tip->Caption()), "0 - 5  мА");
}

// A field and a letter are read as from the line without its closing CR: a start before the line's first character
// counts from it, and a field reaching the CR, or past the end, is cut there.
TEST(Polya, ReadAsFromTheLineWithoutItsCr) {
  for (const rtl::String s : {u"", u"\r", u"ab", u"ab\r", u"a\rb\r", u"abc\r\r"}) {
    const rtl::String bez = console::bez_cr(s);
    for (int poz = -2; poz <= int(s.size()) + 2; ++poz) {
      EXPECT_EQ(bukva(s, poz), console::simvol(bez, poz)) << utf8(s) << " at " << poz;
      for (int dlina = -1; dlina <= int(s.size()) + 2; ++dlina)
        EXPECT_EQ(pole(s, poz, dlina), rtl::Copy(bez, poz, dlina)) << utf8(s) << " at " << poz << ", " << dlina;
    }
  }
  EXPECT_EQ(utf8(pole(u"5002 N012\r", 7, 10)), "012");
}

}  // namespace
}  // namespace devices::test
