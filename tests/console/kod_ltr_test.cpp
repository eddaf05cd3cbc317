// The controller's commands and replies without a window: the texts the pages send, the fields they refuse, and
// what each reply reads as, short and damaged replies included.
#include <gtest/gtest.h>

#include "console/KodLtr.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace console::kod {
namespace {

using rtl::IntToStr;

std::string u8(const String& s) { return rtl::StringToUtf8(s); }

TEST(KodLtr, CommandsBuilt) {
  Ftp ftp{true, 15, 2121, u"PUMP1", u"in", u"ftp.example", u"apn", u"user", u"pw"};
  ToriK k;
  k.rotaciya = k.razreshena = k.upravlenie = true;
  k.datchik = u"16";
  for (std::size_t i = 0; i < 14; ++i) k.urovni[i] = IntToStr(Integer(i + 1));
  k.tk = {true, false, false, true, false, true, true, false};
  k.rezhim = 1;
  k.kanal = 2;
  k.zaderzhka = u"5";
  k.maks = u"3";
  ToriPC pc{true, {u"16", u"250", u"10", u"1", u"9999"}, 7, {u"30", u"5", u"120", u"7", u"0", u"2"}};
  Skv skv{};
  skv[1] = u"bsn", skv[2] = u"single", skv[3] = u"2", skv[4] = u"1", skv[5] = u"3", skv[12] = u"1", skv[13] = u"0";
  for (int i = 6; i <= 11; ++i) skv[i] = urovenNaProvod(IntToStr(i));
  Drn drn{};
  drn[1] = u"1", drn[2] = u"100;200", drn[4] = u"300;400", drn[9] = u"50", drn[11] = u"3", drn[12] = u"2;0";
  drn[13] = u"1010000", drn[14] = u"2", drn[15] = u"0";
  Upr6 upr6{};
  for (int i = 1; i <= 17; ++i) upr6[i] = IntToStr(i);
  const std::vector<StrokaKonfig> konfig = {{u"Дилок 7Т", u"4800", u"001", u"1"}, {u"ГЕЛТА", u"19200", u"002", u"0"}};
  struct Case {
    const char* name;
    String built;
    const char* want;
  } cases[] = {
      {"mode", komandaRezhima({true, false, true, false, false, true}), "!LTVR101001"},
      {"guard off", komandaOhrany(true), "!LTRO1"},
      {"guard on", komandaOhrany(false), "!LTRO0"},
      {"period", komandaPerioda(u"60", u"500").tekst, "!LTRE0600500"},
      {"period zeros", komandaPerioda(u"007", u"0").tekst, "!LTRE0070000"},
      {"time-out", komandaTaimauta(u"7").value_or(u"-"), "!LTRA007"},
      {"pump control", komandaUpravleniya(2), "!LTRX2"},
      {"outputs", komandaVyhodov({true, true, false, false, false, false, false, true}), "!LTRW11000001"},
      {"channel start", komandaKanala(true, 7), "!LTVW71"},
      {"channel stop", komandaKanala(false, 0), "!LTVW00"},
      {"permissions read", komandaRazreshenii(3), "!LTVu3"},
      {"permissions line", razreshenieVKomandu(u"$LTVu3ABC"), "!LTVU3ABC"},
      {"permissions typed", razreshenieVKomandu(u"!LTVU1"), "!LTVU1"},
      {"ntp", komandaNtp(u"pool.ntp", u"-3").tekst, "!LTVF<ntp><server>pool.ntp\r<zone>-3\r</ntp>"},
      {"slot", komandaNomera(2, u"9001234567", true, false).value_or(u"-"), "!LTRF28900123456710"},
      {"slot not a mobile", komandaNomera(5, u"812", true, true).value_or(u"-"), "!LTRF50000000000000"},
      {"slot empty", komandaNomera(1, u"", false, false).value_or(u"-"), "!LTRF10000000000000"},
      {"configuration", komandaKonfig(konfig).tekst,
       "!LTRC02000115002"
       "3V10"},
      {"block", komandaBlokirovki(true, u"Дилок 7Т2", u"005").value_or(u"-"), "!LTRb16005"},
      {"unblock", komandaBlokirovki(false, u"Дилок 7Т", u"001").value_or(u"-"), "!LTRb00001"},
      {"device guard", komandaOhranyDK7(true, u"001"), "!LTRo10001"},
      {"device unguard", komandaOhranyDK7(false, u"001"), "!LTRo00001"},
      {"ftp", komandaFtp(ftp).tekst,
       "!LTVF<ftp><enable>1\r<period>15\r<name>PUMP1\r<folder>in\r<host>ftp.example\r<port>2121\r<profile>apn\r"
       "<user>user\r<pass>pw\r</ftp>"},
      {"wells", komandaSkv(skv),
       "!LTVF<water><type>bsn\r<mode>single\r<dilok>2\r<sms>1,3\r<levels>60;70;80;90;100;110\r<rot>1\r"
       "<discrLevels>0\r</water>"},
      {"drainage", komandaDrn(drn),
       "!LTVF<brn><enable>1\r<level>100;200\r<level>300;400\r<lowEmerg>50\r<hiEmerg>\r<water_hammer>3\r<sms>2;0\r"
       "<auto>1010000\r<channel>2\r<rot>0\r</brn>"},
      {"six wells", komandaUpr6(upr6),
       "!LTVF<options><mode>1\r<auto>2\r<ltrNumber1>3\r<ltrNumber2>4\r<towerNumber>5\r<SmsNumber>6\r<CsdNumber>7\r"
       "<pressureType1>8\r<pressureType2>9\r<analogChannel>10\r<lowLevels>11\r<hiLevels>12\r<lowEmerg>13\r"
       "<hiEmerg>14\r<rotationEnable>15\r<discreteActive>16\r<smsEnable>17\r</options>"},
      {"tori-k", komandaToriK(k).tekst,
       "!LTRM01016"
       "00010002000300040005000600070008000900100011001200130014"
       "1"
       "1001"
       "0131"
       "005"
       "0110"
       "03"},
      {"tori-pch", komandaToriPC(pc).tekst,
       "!LTRP1"
       "016"
       "0250"
       "0010"
       "0001"
       "9999"
       "8"
       "030"
       "05"
       "120"
       "07"
       "00"
       "02"},
  };
  for (const Case& c : cases) EXPECT_EQ(u8(c.built), c.want) << c.name;
  EXPECT_EQ(u8(urovenNaProvod(u"045")), "450");
  EXPECT_EQ(u8(urovenSProvoda(u"450")), "045");
  EXPECT_EQ(u8(urovenSProvoda(u"")), "000");
}

// Each refusal names the field at fault, the first in the command's order; nothing half-built is returned.
TEST(KodLtr, FieldsRefused) {
  ToriK k;
  for (auto& u : k.urovni) u = u"1";
  k.zaderzhka = u"1";
  k.maks = u"1";
  auto toriK = [k](auto izmenit) {
    ToriK t = k;
    izmenit(t);
    return komandaToriK(t);
  };
  ToriPC pc{false, {u"1", u"1", u"1", u"1", u"1"}, 0, {u"1", u"1", u"1", u"1", u"1", u"1"}};
  auto toriPC = [pc](auto izmenit) {
    ToriPC t = pc;
    izmenit(t);
    return komandaToriPC(t);
  };
  Ftp ftp{false, 1, 21, u"n", u"", u"h", u"p", u"u", u"w"};
  struct Case {
    const char* name;
    Komanda k;
    int plohoe;
  } cases[] = {
      {"period negative", komandaPerioda(u"-5", u"1"), 0},
      {"period too long", komandaPerioda(u"1234", u"1"), 0},
      {"period a letter", komandaPerioda(u"1a", u"1"), 0},
      {"pause too long", komandaPerioda(u"1", u"12345"), 1},
      {"pause empty", komandaPerioda(u"1", u""), 1},
      {"both bad: the period first", komandaPerioda(u"", u""), 0},
      {"ntp no server", komandaNtp(u"", u"x"), 0},
      {"ntp zone no number", komandaNtp(u"s", u"+-"), 1},
      {"configuration kind unknown",
       komandaKonfig({{u"Дилок 7Т", u"2400", u"001", u"1"}, {u"?", u"2400", u"002", u"0"}}), 0},
      {"configuration speed unknown", komandaKonfig({{u"ЦИРН16", u"", u"001", u"1"}}), 1},
      {"ftp name", komandaFtp({false, 1, 21, u"", u"", u"", u"", u"", u""}), 0},
      {"ftp host", komandaFtp({false, 1, 21, u"n", u"", u"", u"", u"", u""}), 1},
      {"ftp password before profile", komandaFtp({false, 1, 21, u"n", u"", u"h", u"", u"u", u""}), 3},
      {"ftp profile", komandaFtp({false, 1, 21, u"n", u"", u"h", u"", u"u", u"w"}), 4},
      {"ftp folder may be empty", komandaFtp(ftp), -1},
      {"tori-k level 3 a comma", toriK([](ToriK& t) { t.urovni[2] = u"1,5"; }), 2},
      {"tori-k last level too long", toriK([](ToriK& t) { t.urovni[13] = u"12345"; }), 13},
      {"tori-k delay too long", toriK([](ToriK& t) { t.zaderzhka = u"1234"; }), 14},
      {"tori-k maximum a sign", toriK([](ToriK& t) { t.maks = u"-1"; }), 15},
      {"tori-k level before delay", toriK([](ToriK& t) { t.urovni[0] = u"x", t.zaderzhka = u"x"; }), 0},
      {"tori-pch item 2", toriPC([](ToriPC& t) { t.izmereniya[0] = u"1234"; }), 0},
      {"tori-pch period", toriPC([](ToriPC& t) { t.pravka[0] = u"1234"; }), 5},
      {"tori-pch last", toriPC([](ToriPC& t) { t.pravka[5] = u"a"; }), 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.k.plohoe, c.plohoe) << c.name;
    if (c.plohoe >= 0) {
      EXPECT_EQ(u8(c.k.tekst), "") << c.name;
    }
  }
  EXPECT_FALSE(komandaTaimauta(u"1234"));
  EXPECT_FALSE(komandaTaimauta(u"-1"));
  // A mobile number must be whole: a shorter one would make a slot command of the wrong length.
  EXPECT_FALSE(komandaNomera(1, u"900123", false, false));
  EXPECT_FALSE(komandaBlokirovki(true, u"Неизвестный", u"001"));
}

TEST(KodLtr, SmallRepliesRead) {
  EXPECT_EQ(rezhimIzOtveta(u"$LTRr101"), (std::array<bool, 6>{true, false, true, false, false, false}));
  EXPECT_EQ(rezhimIzOtveta(u"$LT"), (std::array<bool, 6>{}));

  struct PeriodCase {
    const char16_t* otvet;
    std::optional<Integer> period, pauza;
  } periody[] = {
      {u"$LTRe0600500", 60, 500}, {u"$LTRe060", 60, std::nullopt}, {u"$LTRe06x0500", {}, {}}, {u"$LTRe", {}, {}}};
  for (const auto& c : periody) {
    const Period p = periodIzOtveta(c.otvet);
    EXPECT_EQ(p.period, c.period) << u8(c.otvet);
    EXPECT_EQ(p.pauza, c.pauza) << u8(c.otvet);
  }
  EXPECT_EQ(taimautIzOtveta(u"$LTRa042"), 42);
  EXPECT_FALSE(taimautIzOtveta(u"$LTRa"));
  EXPECT_EQ(upravlenieIzOtveta(u"$LTRx2"), 2);
  EXPECT_EQ(upravlenieIzOtveta(u"$LTRx"), -1);
  EXPECT_EQ(upravlenieIzOtveta(u"$LTRxZ"), -1);
  EXPECT_EQ(vyhodyIzOtveta(u"$LTRw10000001"), (std::vector<bool>{1, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(vyhodyIzOtveta(u"$LTRw101"), (std::vector<bool>{1, 0, 1}));
  EXPECT_EQ(u8(dannyeOtveta(u"$LTRVver 2.1")), "ver 2.1");
  EXPECT_EQ(u8(dannyeOtveta(u"$LT")), "");

  // Slots as the settings page reads them (the leading "8" dropped, padded to twelve) and as the well and
  // drainage pages label their boxes (as they come, the fifth without a CR after it).
  const auto nomera = nomeraIzOtveta(u"$LTRf8900\r8900222222201\r\r\r\r8999");
  EXPECT_EQ(u8(nomera[0]), "900000000000");
  EXPECT_EQ(u8(nomera[1]), "900222222201");
  EXPECT_EQ(u8(nomera[4]), "000000000000");
  const auto sloty = slotyIzOtveta(u"$LTRf89001\r\r89003\r89004\r89005");
  EXPECT_EQ(u8(sloty[0] + u"|" + sloty[1] + u"|" + sloty[4]), "89001||89005");

  // Configuration: whole entries only, the flags after "V" where they are there.
  const auto konfig = razborKonfig(
      u"$LTRc05"
      "00011"
      "500");
  ASSERT_TRUE(konfig);
  ASSERT_EQ(konfig->size(), 1u);  // the count says 5, the text holds one whole entry
  EXPECT_EQ((*konfig)[0].tip, 0);
  EXPECT_EQ((*konfig)[0].skorost, 1);
  EXPECT_EQ(u8((*konfig)[0].nomer), "001");
  EXPECT_FALSE((*konfig)[0].flag);  // what follows it is no "V"
  const auto sFlagami = razborKonfig(u"$LTRc020001150022V1");
  ASSERT_TRUE(sFlagami && sFlagami->size() == 2);
  EXPECT_EQ((*sFlagami)[0].flag, u'1');
  EXPECT_FALSE((*sFlagami)[1].flag);
  EXPECT_FALSE(razborKonfig(u"$LTRc-1"));
  EXPECT_THROW(razborKonfig(u"$LTRcxx"), rtl::EConvertError);

  const OtvetFtp ftp = razborFtp(u"$LTVf<ftp><enable>1\r<period>x\r<name>P\r<port>21\r");
  EXPECT_EQ(ftp.vkl, String(u"1"));
  EXPECT_TRUE(ftp.period.est && !ftp.period.chislo);  // there, but no number
  EXPECT_TRUE(ftp.port.est && ftp.port.chislo && ftp.port.n == 21);
  EXPECT_FALSE(ftp.adres);
  EXPECT_EQ(ftp.imya, String(u"P"));
}

TEST(KodLtr, BlocksRead) {
  Skv skv{};
  skv[13] = u"1";  // kept where the reply does not carry the sensor
  razborSkv(u"$LTVf<water><type>skv\r<mode>double\r<dilok>3\r<sms>2,4\r<levels>450;0;120;10;x;5\r", skv);
  EXPECT_EQ(u8(skv[4] + skv[5] + u"|" + skv[6] + u"|" + skv[7] + u"|" + skv[11] + u"|" + skv[13]), "24|045|000|000|1");
  auto v = vidSkv(skv);
  ASSERT_TRUE(v);
  EXPECT_EQ((std::array<int, 4>{v->nasosy, v->rol, v->sistema, v->tip}), (std::array<int, 4>{0, 1, 2, 1}));
  EXPECT_EQ(v->sms, (std::array<int, 2>{2, 4}));
  skv[7] = u"x";  // a level that is no number
  EXPECT_FALSE(vidSkv(skv));

  const VidDrn d = vidDrn(razborDrn(u"$LTVf<brn><enable>1\r<level>1000;2000\r<level>5\r<lowEmerg>300\r<sms>2;x\r"));
  EXPECT_TRUE(d.vkl);
  ASSERT_TRUE(d.urovni[0]);
  EXPECT_EQ(u8(d.urovni[0]->first + u";" + d.urovni[0]->second), "100;200");
  EXPECT_FALSE(d.urovni[1]);  // no ";"
  EXPECT_EQ(d.avarNizh, String(u"030"));
  EXPECT_TRUE(d.plokhieSms);

  const VidUpr6 u6 =
      vidUpr6(razborUpr6(u"$LTVf<options><mode>0\r<auto>101\r<lowLevels>1;2\r<discreteActive>1111111\r"));
  EXPECT_EQ(u6.rezhim, 0);
  EXPECT_EQ(u6.skvazhiny, (std::vector<bool>{1, 0, 1}));  // short: a read error after these
  EXPECT_EQ(u8(u6.nizhnie[0] + u6.nizhnie[1] + u6.nizhnie[5] + u6.verhnie[0]), "1220");
  EXPECT_EQ(u6.vhody.size(), 7u);
}

// A whole ТОРИ-К and ТОРИ-ПЧ reply, and every shorter cut of it: each field is read only while the reply holds
// it, the reading stops at the first missing or bad one, and nothing past the reply's end is read.
TEST(KodLtr, ToriRepliesWholeAndCut) {
  const String k =
      u"$LTRm"
      u"11"
      u"016"
      u"0001000200030004000500060007000800090010001100120013"
      u"0014"
      u"1"
      u"1010"
      u"1"
      u"1"
      u"3"
      u"1"
      u"005"
      u"0110"
      u"03";
  const OtvetToriK cel = razborToriK(k);
  EXPECT_FALSE(cel.oshibka);
  EXPECT_EQ(cel.urovni.size(), 14u);
  EXPECT_EQ(cel.kanal, 2);
  EXPECT_EQ(cel.maks, String(u"03"));
  EXPECT_EQ(cel.tk58, (std::array<bool, 4>{false, true, true, false}));
  for (std::size_t n = 0; n <= k.size(); ++n) {
    const String s = k.substr(0, n);
    const std::size_t d = n > 5 ? n - 5 : 0;  // the data's length
    const OtvetToriK r = razborToriK(s);
    EXPECT_EQ(r.urovni.size(), d >= 5 ? std::min<std::size_t>(14, (d - 5) / 4) : 0) << n;
    EXPECT_EQ(r.korotkii, d >= 62 && d < 67) << n;
    EXPECT_EQ(r.oshibka, d < 62 || (d >= 67 && d < 73)) << n;
    EXPECT_EQ(r.maks.has_value(), d >= 79) << n;
  }
  // A channel that is no digit is a read error; a digit naming no channel leaves the list without a choice.
  String plohoi = k;
  plohoi[5 + 68] = u'x';
  EXPECT_TRUE(razborToriK(plohoi).oshibka);
  EXPECT_FALSE(razborToriK(plohoi).upravlenie);
  plohoi[5 + 68] = u'9';
  EXPECT_EQ(razborToriK(plohoi).kanal, -1);

  const String p =
      u"$LTRp"
      u"1"
      u"016"
      u"0250"
      u"0010"
      u"0001"
      u"9999"
      u"8"
      u"030"
      u"05"
      u"120"
      u"07"
      u"00"
      u"02";
  const OtvetToriPC pc = razborToriPC(p);
  EXPECT_FALSE(pc.oshibka);
  EXPECT_EQ(pc.kanal, 7);
  EXPECT_EQ(u8(pc.pravka[2]), "120");
  for (std::size_t n = 0; n < p.size(); ++n) {
    const OtvetToriPC r = razborToriPC(p.substr(0, n));
    EXPECT_TRUE(r.oshibka) << n;
    EXPECT_LT(r.izmereniya.size() + r.pravka.size(), 11u) << n;
  }
}

// Every parser over every cut of a long reply and over bytes that are no reply: none throws (but the
// configuration's count, which is the platform's conversion error) and none reads past the end.
TEST(KodLtr, DamagedRepliesNeverReadPast) {
  const String dlinnyi =
      u"$LTVf<water><type>bsn\r<levels>1;2;3\r<sms>1,2\r<brn><enable>1\r<level>1;2\r<options><auto>1\r"
      u"<lowLevels>1;2;3;4;5;6;7\r<ftp><period>5\r<port>\r";
  std::vector<String> otvety;
  for (std::size_t n = 0; n <= dlinnyi.size(); ++n) otvety.push_back(dlinnyi.substr(0, n));
  otvety.insert(otvety.end(), {u"\r\r\r\r\r\r\r", u"$LTR\r;", u"<sms>;;;", u"<levels>;", String(200, u'9')});
  for (const String& o : otvety) {
    rezhimIzOtveta(o);
    periodIzOtveta(o);
    taimautIzOtveta(o);
    upravlenieIzOtveta(o);
    EXPECT_LE(vyhodyIzOtveta(o).size(), 8u);
    for (const String& n : nomeraIzOtveta(o)) EXPECT_EQ(n.size(), 12u);
    slotyIzOtveta(o);
    razborFtp(o);
    Skv s{};
    razborSkv(o, s);
    vidSkv(s);
    vidDrn(razborDrn(o));
    vidUpr6(razborUpr6(o));
    razborToriK(o);
    razborToriPC(o);
    try {
      razborKonfig(o);
    } catch (const rtl::EConvertError&) {
    }
  }
}

}  // namespace
}  // namespace console::kod
