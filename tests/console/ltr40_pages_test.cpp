// The controller window's pages without a link: the commands and block texts each button leaves for the link,
// the field checks, the small reply handlers and what showing a tab does.
#include <map>

#include "console/RedaktorSMS.h"
#include "platform/rtl/clock.h"
#include "tests/console/support/esc_closes.h"
#include "tests/console/support/layout.h"
#include "tests/console/support/ltr40_fixture.h"

namespace console::test {
namespace {

// The FTP page's required text fields.
void zapolnitFtp(TForm3& f) {
  f.edFtpName->SetText(u"PUMP1");
  f.edFtpHost->SetText(u"ftp.example");
  f.edFtpUser->SetText(u"u");
  f.edFtpPass->SetText(u"p");
  f.edFtpProfile->SetText(u"apn");
}

// Every button's command with the page code it leaves and the queued action it dials with.
TEST_F(Ltr40Test, CommandsAndBlocks) {
  struct Case {
    const char* name;
    std::function<void(TForm3&)> press;
    std::string command;  // empty: the action sends a fixed command of the link
    rtl::Integer kod;
    int page;  // -1: unchanged (starts at 99)
  };
  // Laid out by hand: one case a line, its steps in its lambda.
  // clang-format off
  const std::vector<Case> cases = {
      {"time-out 7", [](TForm3& f) { f.edTaimaut->SetText(u"7"); f.TaimautUstanovit(); }, "!LTRA007", 2, 0},
      {"time-out 999", [](TForm3& f) { f.edTaimaut->SetText(u"999"); f.TaimautUstanovit(); }, "!LTRA999", 2, 0},
      {"time-out read", [](TForm3& f) { f.TaimautProchitat(); }, "!LTRa", 2, 0},
      {"period", [](TForm3& f) { f.edPeriod->SetText(u"60"); f.edPauza->SetText(u"500"); f.PeriodUstanovit(); },
       "!LTRE0600500", 2, 0},
      {"period read", [](TForm3& f) { f.PeriodProchitat(); }, "!LTRe", 2, 0},
      {"mode", [](TForm3& f) { f.cbRezhim[0]->SetChecked(true); f.cbRezhim[4]->SetChecked(true); f.RezhimUstanovit(); },
       "!LTVR100010", 2, 0},
      {"mode read", [](TForm3& f) { f.RezhimProchitat(); }, "!LTVr", 2, 0},
      {"guard off", [](TForm3& f) { f.OhranaLTR(true); }, "!LTRO1", 2, 0},
      {"guard on", [](TForm3& f) { f.OhranaLTR(false); }, "!LTRO0", 2, 0},
      {"pump control", [](TForm3& f) { f.lbUpravlenie->SetItemIndex(2); f.UpravlenieUstanovit(); }, "!LTRX2", 2, 0},
      {"pump control read", [](TForm3& f) { f.UpravlenieProchitat(); }, "!LTRx", 2, 0},
      {"phones read", [](TForm3& f) { f.TelefonyProchitat(); }, "!LTRf", 2, 0},
      {"configuration read", [](TForm3& f) { f.KonfigProchitat(); }, "", 1, 0},
      {"outputs", [](TForm3& f) { f.cbVyhod[1]->SetChecked(true); f.cbVyhod[7]->SetChecked(true); f.VyhodyUstanovit(); },
       "!LTRW01000001", 2, -1},
      {"outputs read", [](TForm3& f) { f.VyhodyProchitat(); }, "!LTRw", 2, -1},
      {"channel 1 start", [](TForm3& f) { f.KomandaKanala(true, 0); }, "!LTVW01", 2, -1},
      {"channel 8 stop", [](TForm3& f) { f.KomandaKanala(false, 7); }, "!LTVW70", 2, -1},
      {"version", [](TForm3& f) { f.VersiaProchitat(); }, "!LTRV", 2, -1},
      {"reset", [](TForm3& f) { f.Sbros(false); }, "", 10, -1},
      {"new reset", [](TForm3& f) { f.Sbros(true); }, "", 12, -1},
      {"permissions read", [](TForm3& f) { f.rgNomera->SetItemIndex(2); f.RazresheniyaProchitat(); }, "!LTVu3", 2, -1},
      {"permissions write", [](TForm3& f) { f.edRazreshenie->SetText(u"!LTVU3abc"); f.RazresheniyaUstanovit(); },
       "!LTVU3abc", 2, -1},
      {"ftp read", [](TForm3& f) { f.FtpProchitat(); }, "!LTVf<ftp>", 2, 1},
      {"ftp write",
       [](TForm3& f) {
         f.cbFtp->SetChecked(true);
         f.seFtpPeriod->SetValue(5);
         zapolnitFtp(f);
         f.FtpUstanovit();
       },
       "!LTVF<ftp><enable>1\r<period>5\r<name>PUMP1\r<folder>\r<host>ftp.example\r<port>21\r<profile>apn\r<user>u\r"
       "<pass>p\r</ftp>",
       2, 1},
      // An emptied spin edit gives 0, not its minimum.
      {"ftp write, period and port emptied",
       [](TForm3& f) {
         f.seFtpPeriod->SetText(u"");
         f.seFtpPort->SetText(u"");
         zapolnitFtp(f);
         f.FtpUstanovit();
       },
       "!LTVF<ftp><enable>0\r<period>0\r<name>PUMP1\r<folder>\r<host>ftp.example\r<port>0\r<profile>apn\r<user>u\r"
       "<pass>p\r</ftp>",
       2, 1},
      {"ntp read", [](TForm3& f) { f.NtpProchitat(); }, "!LTVf<ntp>", 2, 7},
      {"ntp write", [](TForm3& f) { f.edNtpServer->SetText(u"srv"); f.edNtpZona->SetText(u"-3"); f.NtpUstanovit(); },
       "!LTVF<ntp><server>srv\r<zone>-3\r</ntp>", 2, 7},
      {"ntp zone +3", [](TForm3& f) { f.edNtpServer->SetText(u"srv"); f.edNtpZona->SetText(u"+3"); f.NtpUstanovit(); },
       "!LTVF<ntp><server>srv\r<zone>+3\r</ntp>", 2, 7},
      {"wells read", [](TForm3& f) { f.SkvProchitat(); }, "!LTRf", 2, 2},
      {"wells write",
       [](TForm3& f) {
         f.rgRol->SetItemIndex(0);
         f.rgSistema->SetItemIndex(1);
         f.rgTipDiloka->SetItemIndex(1);
         f.cbSmsSkv[1]->SetChecked(true);
         f.cbSmsSkv[3]->SetChecked(true);
         for (auto* e : f.meUrovni) e->SetText(u"0000");
         f.rgRotaciya->SetItemIndex(0);
         f.rgDatchik->SetItemIndex(0);
         f.SkvUstanovit();
       },
       "!LTVF<water><type>bsn\r<mode>single\r<dilok>3\r<sms>2,4\r<levels>00;00;00;00;00;00\r<rot>1\r"
       "<discrLevels>0\r</water>",
       2, 2},
      {"wells write after clearing, sms 5 only, levels",
       [](TForm3& f) {
         f.cbSmsSkv[4]->SetChecked(true);
         const char16_t* l[] = {u"0125", u"0001", u"0010", u"0100", u"1000", u"0000"};
         for (int i = 0; i < 6; ++i) f.meUrovni[i]->SetText(l[i]);
         f.SkvUstanovit();
       },
       "!LTVF<water><type>skv\r<mode>\r<dilok>3\r<sms>5,0\r<levels>1250;10;100;1000;10000;00\r<rot>0\r"
       "<discrLevels>1\r</water>",
       2, 2},
      {"drainage read", [](TForm3& f) { f.DrnProchitat(); }, "!LTRf", 2, 3},
      {"drainage write",
       [](TForm3& f) {
         f.cbDrenazh->SetChecked(true);
         f.meMin[0]->SetText(u"100");
         f.meMax[0]->SetText(u"250");
         f.meMin[1]->SetText(u"7");  // a row with only its minimum is not written
         f.clbDK7->Items()->Clear();
         for (auto* s : {u"a", u"b", u"c"}) f.clbDK7->Items()->Add(s);
         f.clbDK7->SetChecked(1, true);
         f.rbKanal1->SetChecked(true);
         f.DrnUstanovit();
       },
       "!LTVF<brn><enable>1\r<level>1000;2500\r<lowEmerg>\r<hiEmerg>\r<water_hammer>\r<sms>0;0\r<auto>010\r"
       "<channel>1\r<rot>0\r</brn>",
       2, 3},
      {"drainage write: sms 1,3,4, emergency levels, after clearing the channel is 2",
       [](TForm3& f) {
         for (int k : {0, 2, 3}) f.cbSmsDrn[k]->SetChecked(true);
         f.meAvarNizh->SetText(u"5");
         f.meAvarVerh->SetText(u"900");
         f.edGidroudar->SetText(u"12");
         f.cbRotaciyaDrn->SetChecked(true);
         f.clbDK7->SetChecked(1, false);
         f.DrnUstanovit();
       },
       "!LTVF<brn><enable>0\r<lowEmerg>50\r<hiEmerg>9000\r<water_hammer>12\r<sms>1;3\r<auto>000\r<channel>2\r"
       "<rot>1\r</brn>",
       2, 3},
      {"six wells read", [](TForm3& f) { f.Upr6Prochitat(); }, "!LTVf<options>", 2, 4},
      {"six wells write",
       [](TForm3& f) {
         f.rgRezhim6->SetItemIndex(1);
         f.cbSkv6[0]->SetChecked(true);
         f.cbSkv6[3]->SetChecked(true);
         f.meDatchik6[0]->SetText(u"125");
         f.cbAktiv6[0]->SetChecked(true);
         f.cbVhody6[0]->SetChecked(true);
         f.cbVhody6[6]->SetChecked(true);
         f.cbSms6->SetChecked(true);
         f.Upr6Ustanovit();
       },
       "!LTVF<options><mode>1\r<auto>100100\r<ltrNumber1>0\r<ltrNumber2>0\r<towerNumber>0\r<SmsNumber>0\r"
       "<CsdNumber>0\r<pressureType1>125\r<pressureType2>000\r<analogChannel>1\r<lowLevels>0;0;0;0;0;0\r"
       "<hiLevels>0;0;0;0;0;0\r<lowEmerg>0\r<hiEmerg>0\r<rotationEnable>0\r<discreteActive>1000001\r"
       "<smsEnable>1\r</options>",
       2, 4},
      {"six wells write after clearing: numbers, levels",
       [](TForm3& f) {
         f.meTel6[0]->SetText(u"9001234567");
         f.meTel6[1]->SetText(u"8001234567");
         f.edNizh6[0]->SetText(u"10");
         f.edVerh6[5]->SetText(u"99");
         f.edAvarVerh6->SetText(u"7");
         f.cbAktiv6[1]->SetChecked(true);
         f.Upr6Ustanovit();
       },
       "!LTVF<options><mode>-1\r<auto>000000\r<ltrNumber1>9001234567\r<ltrNumber2>0\r<towerNumber>0\r"
       "<SmsNumber>0\r<CsdNumber>0\r<pressureType1>000\r<pressureType2>000\r<analogChannel>2\r"
       "<lowLevels>10;0;0;0;0;0\r<hiLevels>0;0;0;0;0;99\r<lowEmerg>0\r<hiEmerg>7\r<rotationEnable>0\r"
       "<discreteActive>0000000\r<smsEnable>0\r</options>",
       2, 4},
      {"tori-k read", [](TForm3& f) { f.ToriKProchitat(); }, "!LTRm", 2, 5},
      {"tori-k write with no pair chosen (first), levels and outputs",
       [](TForm3& f) {
         f.meDatchikK->SetText(u"25");
         f.edUrovniK[0]->SetText(u"12");
         f.edUrovniK[13]->SetText(u"9999");
         f.cbTK[0]->SetChecked(true);
         f.cbTK[7]->SetChecked(true);
         f.rgRezhimUpr->SetItemIndex(1);
         f.cbKanalK->SetItemIndex(7);
         f.ToriKZapisat();
       },
       "!LTRM10025" "0012" + std::string(48, '0') + "9999" "1" "1000" "1" "1" "8" "0" "000" "0001" "00", 2, -1},
      {"tori-k write",
       [](TForm3& f) {
         f.rbKNS->SetChecked(true);
         f.cbTK[0]->SetChecked(false);
         f.cbTK[7]->SetChecked(false);
         f.rgRezhimUpr->SetItemIndex(0);
         f.cbKanalK->SetItemIndex(0);
         f.rbZapreshena->SetChecked(true);
         f.rbAnalog->SetChecked(true);
         f.cbUpravlenieK->SetChecked(true);
         f.edZaderzhka->SetText(u"5");
         f.edMaksK->SetText(u"2");
         f.ToriKZapisat();
       },
       "!LTRM00000" + std::string(56, '0') + "000000011005000002", 2, -1},
      {"tori-pc read", [](TForm3& f) { f.ToriPCProchitat(); }, "!LTRp", 2, 5},
      {"tori-pc write",
       [](TForm3& f) {
         f.cbRotaciyaPC->SetChecked(true);
         f.mePC[0]->SetText(u"16");
         f.mePC[1]->SetText(u"15");
         f.cbKanalPC->SetItemIndex(2);
         const char16_t* v[] = {u"30", u"5", u"234", u"1", u"15", u"3"};
         for (int i = 0; i < 6; ++i) f.edPC[i]->SetText(v[i]);
         f.ToriPCZapisat();
       },
       "!LTRP1016" "0015" "0000" "0000" "0000" "3" "030" "05" "234" "01" "15" "03", 2, -1},
      {"tori-pc write with no channel", [](TForm3& f) { f.ToriPCZapisat(); },
       "!LTRP0000" + std::string(16, '0') + "0" "000" "00" "000" "00" "00" "00", 2, -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f->OchistitVSE();
    reset();
    kod_stranitsy = 99;
    c.press(*f);
    EXPECT_EQ(cmd(), c.command);
    ASSERT_EQ(dials.size(), 1u);
    EXPECT_EQ(dials[0].first, "89001234567");
    EXPECT_EQ(dials[0].second, c.kod);
    EXPECT_EQ(kod_stranitsy, c.page < 0 ? 99 : c.page);
    EXPECT_TRUE(messages.empty()) << messages[0];
  }
}

// Field checks: the warning beep (where the page has one) and the message; nothing is dialled.
// The six-well block's level grid is captioned by its columns: the wells 1 to 6 and "Авария".
TEST_F(Ltr40Test, SixWellLevelColumnsAreCaptioned) {
  auto* g = f->edNizh6[0]->Parent();
  for (int n = 0; n < 6; ++n) {
    forms::TControl* header = ChildWithCaption(g, std::to_string(n + 1));
    EXPECT_TRUE(HeadsColumn(header, f->edNizh6[n])) << n + 1;
    EXPECT_TRUE(HeadsColumn(header, f->edVerh6[n])) << n + 1;
  }
  EXPECT_TRUE(HeadsColumn(ChildWithCaption(g, "Авария"), f->edAvarNizh6));
  EXPECT_TRUE(HeadsColumn(ChildWithCaption(g, "Авария"), f->edAvarVerh6));
  EXPECT_EQ(utf8(g->Caption()), "Уровни (См)");
}

TEST_F(Ltr40Test, FieldChecksRefuse) {
  struct Case {
    const char* name;
    std::function<void(TForm3&)> press;
    std::string message;
    bool beep;
  };
  // Laid out by hand: one case a line, its steps in its lambda.
  // clang-format off
  const std::vector<Case> cases = {
      {"time-out not a number", [](TForm3& f) { f.edTaimaut->SetText(u"abc"); f.TaimautUstanovit(); },
       "Неправильно введён таймаут уровней", true},
      {"time-out too long", [](TForm3& f) { f.edTaimaut->SetText(u"1234"); f.TaimautUstanovit(); },
       "Неправильно введён таймаут уровней", true},
      {"time-out negative", [](TForm3& f) { f.edTaimaut->SetText(u"-5"); f.TaimautUstanovit(); },
       "Неправильно введён таймаут уровней", true},
      {"period", [](TForm3& f) { f.edPeriod->SetText(u"x"); f.edPauza->SetText(u"1"); f.PeriodUstanovit(); },
       "Неправильно введён период опроса", true},
      {"period too long", [](TForm3& f) { f.edPeriod->SetText(u"1000"); f.edPauza->SetText(u"1"); f.PeriodUstanovit(); },
       "Неправильно введён период опроса", true},
      {"pause", [](TForm3& f) { f.edPeriod->SetText(u"60"); f.edPauza->SetText(u"12345"); f.PeriodUstanovit(); },
       "Неправильно введён таймаут ожидания ответа от устройства", true},
      {"pump control without choice", [](TForm3& f) { f.UpravlenieUstanovit(); }, "Ошибка ввода данных", false},
      {"permissions without slot", [](TForm3& f) { f.rgNomera->SetItemIndex(-1); f.RazresheniyaProchitat(); },
       "Не выбран номер телефона", true},
      {"ntp without server", [](TForm3& f) { f.edNtpZona->SetText(u"3"); f.NtpUstanovit(); },
       "Не указан адрес NTP сервера", true},
      {"ntp zone 3h", [](TForm3& f) { f.edNtpServer->SetText(u"s"); f.edNtpZona->SetText(u"3h"); f.NtpUstanovit(); },
       "Не указана часовая зона", true},
      {"ntp zone empty", [](TForm3& f) { f.edNtpServer->SetText(u"s"); f.NtpUstanovit(); }, "Не указана часовая зона", true},
      {"ftp name", [](TForm3& f) { f.FtpUstanovit(); }, "Не указано название устройства", true},
      {"ftp host", [](TForm3& f) { f.edFtpName->SetText(u"n"); f.FtpUstanovit(); }, "Не указан адрес ФТП", true},
      {"ftp user",
       [](TForm3& f) { f.edFtpName->SetText(u"n"); f.edFtpHost->SetText(u"h"); f.FtpUstanovit(); },
       "Не указан логин пользователя", true},
      {"ftp password",
       [](TForm3& f) {
         f.edFtpName->SetText(u"n");
         f.edFtpHost->SetText(u"h");
         f.edFtpUser->SetText(u"u");
         f.FtpUstanovit();
       },
       "Не указан пароль пользователя", true},
      {"ftp profile",
       [](TForm3& f) {
         f.edFtpName->SetText(u"n");
         f.edFtpHost->SetText(u"h");
         f.edFtpUser->SetText(u"u");
         f.edFtpPass->SetText(u"p");
         f.FtpUstanovit();
       },
       "Не заданы команды настройки", true},
      {"water hammer", [](TForm3& f) { f.edGidroudar->SetText(u"1.5"); f.DrnUstanovit(); },
       "Неправильно указано время гидроудара!", true},
      {"tori-k level 12345", [](TForm3& f) { f.edUrovniK[3]->SetText(u"12345"); f.ToriKZapisat(); },
       "Ошибка! Проверте уровни!", true},
      {"tori-k delay too long", [](TForm3& f) { f.edZaderzhka->SetText(u"1234"); f.ToriKZapisat(); }, "Ошибка записи", false},
      {"tori-k level 1,5", [](TForm3& f) { f.edUrovniK[12]->SetText(u"1,5"); f.ToriKZapisat(); },
       "Ошибка! Проверте уровни!", true},
      {"tori-k maximum -1", [](TForm3& f) { f.edMaksK->SetText(u"-1"); f.ToriKZapisat(); }, "Ошибка записи", false},
      {"tori-pc period 1234", [](TForm3& f) { f.edPC[0]->SetText(u"1234"); f.ToriPCZapisat(); }, "Ошибка записи", false},
      {"tori-pc letters", [](TForm3& f) { f.edPC[1]->SetText(u"a"); f.ToriPCZapisat(); }, "Ошибка записи", false},
      {"incomplete phone", [](TForm3& f) { f.meTelefon[1]->SetText(u"90012"); f.TelefonyUstanovit(); },
       "Номер телефона 2 введён не полностью", true},
      {"configuration empty", [](TForm3& f) { f.KonfigUstanovit(); }, "Нет данных для передачи", true},
      {"configuration unknown kind", [](TForm3& f) { f.obrabotka_konf(u"$LTRc0170011V1"); f.KonfigUstanovit(); },
       "Не выбран тип устройства", true},
      {"block without row", [](TForm3& f) { f.Blokirovka(true); }, " Не выбран прибор", true},
      {"block a row of unknown kind",
       [](TForm3& f) { f.obrabotka_konf(u"$LTRc0170011V1"); f.VyborStroki(1); f.Blokirovka(true); },
       "Не выбран тип устройства", true},
      {"edit without row", [](TForm3& f) { f.KonfigIzmenit(); }, " Не выбрана строка для редактирования", true},
      {"delete without row", [](TForm3& f) { f.KonfigUdalit(); }, " Не выбрана строка для удаления", true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f->OchistitVSE();
    reset();
    c.press(*f);
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_EQ(beeps, c.beep ? std::vector<win::UINT>{0x10} : std::vector<win::UINT>{});
    EXPECT_TRUE(dials.empty());
    EXPECT_EQ(cmd(), "");
  }
  // Empty or non-numeric levels stop the write with the platform's conversion error.
  EXPECT_THROW(f->SkvUstanovit(), rtl::EConvertError);
  EXPECT_TRUE(dials.empty());
}

TEST_F(Ltr40Test, WithoutControllerTelephoneNothingIsSentButThePageCodeChanges) {
  SozdatLTR(u"");
  kod_stranitsy = 5;
  f->edTaimaut->SetText(u"abc");
  f->TaimautUstanovit();
  EXPECT_EQ(kod_stranitsy, stranitsa::Nastroiki);
  f->FtpProchitat();
  EXPECT_EQ(kod_stranitsy, stranitsa::Ftp);
  f->Sbros(false);
  f->meTelefon[1]->SetText(u"90012");  // an incomplete number is not told of either
  f->TelefonyUstanovit();
  EXPECT_TRUE(dials.empty());
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(events().empty());
}

TEST_F(Ltr40Test, ShowingATabLeavesThePageCodeAlone) {
  f->Show();
  kod_stranitsy = stranitsa::Nastroiki;
  f->sPageControl1->SetActivePage(f->tsFtp);
  f->sPageControl1->SetActivePage(f->tsSkvazhiny);
  f->sPageControl1->SetActivePage(f->tsDrenazh);
  EXPECT_EQ(kod_stranitsy, stranitsa::Nastroiki);
  // The settings page forgets its selected row; the service page empties its permissions.
  f->vibor_prib = 3;
  f->PokOtvet(u"$LTVu1abc");
  f->edRazreshenie->SetText(u"x");
  f->sPageControl1->SetActivePage(f->tsNastroiki);
  f->sPageControl1->SetActivePage(f->tsSluzhebnoe);
  EXPECT_EQ(f->vibor_prib, -1);
  EXPECT_EQ(f->lbRazresheniya->Items()->Count(), 0);
  EXPECT_EQ(utf8(f->edRazreshenie->Text()), "");
  EXPECT_EQ(kod_stranitsy, stranitsa::Nastroiki);
}

// After a field check's message the caret is in the field to mend.
TEST_F(Ltr40Test, AFailedCheckLeavesTheCaretInItsField) {
  struct Case {
    const char* name;
    skin::TsTabSheet* TForm3::*page;
    std::function<void(TForm3&)> press;
    forms::TWinControl* (*field)(TForm3&);
  };
  // Laid out by hand: one case a line, its steps in its lambda.
  // clang-format off
  const std::vector<Case> cases = {
      {"time-out", &TForm3::tsNastroiki, [](TForm3& f) { f.edTaimaut->SetText(u"abc"); f.TaimautUstanovit(); },
       [](TForm3& f) -> forms::TWinControl* { return f.edTaimaut; }},
      {"period", &TForm3::tsNastroiki, [](TForm3& f) { f.edPeriod->SetText(u"x"); f.edPauza->SetText(u"1"); f.PeriodUstanovit(); },
       [](TForm3& f) -> forms::TWinControl* { return f.edPeriod; }},
      {"pause", &TForm3::tsNastroiki, [](TForm3& f) { f.edPeriod->SetText(u"60"); f.edPauza->SetText(u"-1"); f.PeriodUstanovit(); },
       [](TForm3& f) -> forms::TWinControl* { return f.edPauza; }},
      {"pump control", &TForm3::tsNastroiki, [](TForm3& f) { f.lbUpravlenie->SetItemIndex(-1); f.UpravlenieUstanovit(); },
       [](TForm3& f) -> forms::TWinControl* { return f.lbUpravlenie; }},
      {"incomplete phone", &TForm3::tsNastroiki, [](TForm3& f) { f.meTelefon[1]->SetText(u"90012"); f.TelefonyUstanovit(); },
       [](TForm3& f) -> forms::TWinControl* { return f.meTelefon[1]; }},
      {"row without speed", &TForm3::tsNastroiki, [](TForm3& f) { f.KonfigDobavit(); f.cbTip->SetItemIndex(0); f.KonfigOK(); },
       [](TForm3& f) -> forms::TWinControl* { return f.cbSkorost; }},
      {"edit without row", &TForm3::tsNastroiki, [](TForm3& f) { f.KonfigIzmenit(); },
       [](TForm3& f) -> forms::TWinControl* { return f.sgKonfig; }},
      {"ftp host", &TForm3::tsFtp, [](TForm3& f) { f.edFtpName->SetText(u"n"); f.FtpUstanovit(); },
       [](TForm3& f) -> forms::TWinControl* { return f.edFtpHost; }},
      {"water hammer", &TForm3::tsDrenazh, [](TForm3& f) { f.edGidroudar->SetText(u"1.5"); f.DrnUstanovit(); },
       [](TForm3& f) -> forms::TWinControl* { return f.edGidroudar; }},
      {"ntp zone", &TForm3::tsSluzhebnoe, [](TForm3& f) { f.edNtpServer->SetText(u"s"); f.edNtpZona->SetText(u"3h"); f.NtpUstanovit(); },
       [](TForm3& f) -> forms::TWinControl* { return f.edNtpZona; }},
      {"tori-k emergency level", &TForm3::tsToriK, [](TForm3& f) { f.edUrovniK[13]->SetText(u"12345"); f.ToriKZapisat(); },
       [](TForm3& f) -> forms::TWinControl* { return f.edUrovniK[13]; }},
      {"tori-k maximum", &TForm3::tsToriK, [](TForm3& f) { f.edMaksK->SetText(u"123"); f.ToriKZapisat(); },
       [](TForm3& f) -> forms::TWinControl* { return f.edMaksK; }},
      {"tori-pc item 10", &TForm3::tsToriPC, [](TForm3& f) { f.edPC[2]->SetText(u"12a"); f.ToriPCZapisat(); },
       [](TForm3& f) -> forms::TWinControl* { return f.edPC[2]; }},
  };
  // clang-format on
  f->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f->OchistitVSE();
    f->sPageControl1->SetActivePage(f->*c.page);
    f->sPageControl1->SetFocus();
    reset();
    c.press(*f);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(f->ActiveControl(), c.field(*f));
  }
}

// The FTP page lays out to the width it is given: at its design width as designed; narrower, the fields stay right of
// the widest caption and within the page, the preset buttons beside the password field while the fields keep the
// spin edits' width there, under the fields otherwise (the read and write buttons under them); only a page too
// narrow for the captions and the fields' least width scrolls sideways. Never down: the rows fit in height.
TEST_F(Ltr40Test, TheFtpPageLaysOutToItsWidth) {
  f->Constraints()->SetMinWidth(0);
  f->Show();
  forms::TTabSheet* page = f->tsFtp;
  f->sPageControl1->SetActivePage(f->tsFtp);
  const int design = page->ClientWidth(), frame = f->ClientWidth() - design;
  const std::array<forms::TControl*, 8> fields = {f->seFtpPeriod, f->edFtpName, f->edFtpHost,    f->seFtpPort,
                                                  f->edFtpUser,   f->edFtpPass, f->edFtpProfile, f->edFtpFolder};
  const auto bounds = [](forms::TControl* c) { return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()}; };
  int widest = 0;
  for (forms::TControl* m : f->lblFtp) widest = std::max(widest, m->Left() + m->Width());
  const struct {
    int width;  // of the page's client area; 0: the design's
    bool beside, across;
  } cases[] = {{0, true, false}, {design - 80, true, false}, {widest + 250, false, false}, {widest + 60, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    f->SetClientWidth((c.width ? c.width : design) + frame);
    ASSERT_EQ(page->ClientWidth(), c.width ? c.width : design);
    EXPECT_EQ(page->HorzScrollBar()->IsScrollBarVisible(), c.across);
    EXPECT_FALSE(page->VertScrollBar()->IsScrollBarVisible()) << "its rows fit, yet it scrolls";
    if (!c.width) {
      EXPECT_EQ(bounds(f->seFtpPeriod), (std::vector<int>{440, 36, 100, 22}));
      EXPECT_EQ(bounds(f->edFtpName), (std::vector<int>{440, 64, 300, 22}));
      EXPECT_EQ(bounds(f->bFtpPreset[0]), (std::vector<int>{750, 176, 90, 25}));
      EXPECT_EQ(bounds(f->bFtpPreset[1]), (std::vector<int>{846, 176, 90, 25}));
      EXPECT_EQ(bounds(f->bFtpKnopki[1]), (std::vector<int>{104, 268, 90, 25}));
    }
    int bottom = 0;
    for (forms::TControl* e : fields) {
      SCOPED_TRACE(e->Top());
      EXPECT_GE(e->Left(), widest + 12) << "over the captions";
      if (!c.across) {
        EXPECT_LE(e->Left() + e->Width(), page->ClientWidth() - 8) << "past the page's margin";
      }
      EXPECT_GE(e->Width(), 100);
      bottom = std::max(bottom, e->Top() + e->Height());
    }
    for (forms::TControl* b : f->bFtpPreset) {
      if (c.beside) {
        EXPECT_EQ(b->Top(), f->edFtpPass->Top());
        EXPECT_GE(b->Left(), f->edFtpPass->Left() + f->edFtpPass->Width());
      } else {
        EXPECT_GE(b->Top(), bottom) << "beside the fields, which would be narrower than a spin edit";
        EXPECT_GE(b->Left(), f->edFtpFolder->Left());
      }
      if (!c.across) {
        EXPECT_LE(b->Left() + b->Width(), page->ClientWidth());
      }
    }
    for (forms::TControl* b : f->bFtpKnopki)
      EXPECT_GE(b->Top(), f->bFtpPreset[0]->Top() + f->bFtpPreset[0]->Height()) << "over the preset buttons";
  }
}

// The settings, well, service and ТОРИ-К pages lay their groups out to the page's size: at the design's as designed;
// narrower, a group that would reach past the page's right edge goes under the groups before it, as high as there is
// room for it, those after it following, so each group stands right of the one before it or under it; the service page's
// telephone items and output boxes take fewer columns and more rows in their narrowed groups. Nothing overlaps and
// nothing lies past the page or its group; a page scrolls across only where a group cannot narrow to it, and down
// only where its groups are taller than the page.
TEST_F(Ltr40Test, TheGroupsOfAPageLayOutToItsSize) {
  f->Constraints()->SetMinWidth(0);
  f->Constraints()->SetMinHeight(0);
  f->Show();
  const auto poImeni = [](forms::TWinControl* p, std::vector<std::string> imena) {
    std::vector<forms::TControl*> out;
    for (const std::string& i : imena) out.push_back(ChildWithCaption(p, i));
    return out;
  };
  const struct {
    forms::TTabSheet* page;
    std::vector<forms::TControl*> order;  // the groups in the design's order, reading across then down
  } pages[] = {
      {f->tsNastroiki,
       poImeni(f->tsNastroiki, {"Номера телефонов", "Режим работы", "Установка/снятие с охраны ЛТР40", "Конфигурация",
                                "Период опроса", "Таймаут уровней", "Управление насосами"})},
      {f->tsSkvazhiny,
       {f->rgRol, f->rgTipDiloka, f->rgNasosy, f->rgRotaciya, f->rgDatchik, f->rgSistema, f->meUrovni[0]->Parent(),
        f->meUrovni[2]->Parent(), f->meUrovni[1]->Parent(), f->cbSmsSkv[0]->Parent()}},
      {f->tsSluzhebnoe,
       {f->mVersia->Parent(), poImeni(f->tsSluzhebnoe, {"Каналы"})[0], f->rgNomera->Parent(), f->edNtpServer->Parent(),
        f->cbVyhod[0]->Parent()}},
      {f->tsToriK,
       {f->gbRezhimK, f->gbPeredachaK, f->gbUpravlenieK, f->cbRotaciyaK, f->gbUrovniK, f->gbVyhodyK, f->rgRezhimUpr,
        f->cbUpravlenieK, f->edZaderzhka, f->edMaksK}},
  };
  f->sPageControl1->SetActivePage(f->tsNastroiki);
  const int width = f->tsNastroiki->ClientWidth(), height = f->tsNastroiki->ClientHeight();
  const int frameX = f->ClientWidth() - width, frameY = f->ClientHeight() - height;
  const auto bounds = [](forms::TControl* c) { return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()}; };
  const auto overlap = [](forms::TControl* a, forms::TControl* b) {
    const forms::TRect x = a->BoundsRect(), y = b->BoundsRect();
    return x.left < y.right && y.left < x.right && x.top < y.bottom && y.top < x.bottom;
  };
  const struct {
    int width, height;         // of the pages' client area; 0: the design's
    std::array<bool, 4> down;  // each page scrolls down
  } cases[] = {{0, 0, {false, false, false, false}},
               {900, 0, {true, false, false, false}},
               {900, 700, {false, false, false, false}},
               {760, 0, {true, false, true, false}},
               {560, 900, {true, false, true, false}},
               {560, 450, {true, true, true, true}},
               // Wider again: the bar shown for the narrower layout does not keep itself.
               {800, 0, {true, false, false, false}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    f->SetClientSize((c.width ? c.width : width) + frameX, (c.height ? c.height : height) + frameY);
    for (std::size_t n = 0; n < std::size(pages); ++n) {
      forms::TTabSheet* page = pages[n].page;
      SCOPED_TRACE(utf8(page->Caption()));
      f->sPageControl1->SetActivePage(static_cast<skin::TsTabSheet*>(page));
      ASSERT_EQ(page->ClientWidth() +
                    (page->VertScrollBar()->IsScrollBarVisible() ? win::GetSystemMetrics(win::SM_CXVSCROLL) : 0),
                c.width ? c.width : width);
      EXPECT_EQ(page->VertScrollBar()->IsScrollBarVisible(), c.down[n]);
      EXPECT_FALSE(page->HorzScrollBar()->IsScrollBarVisible());
      const int dy = page->VertScrollBar()->Position();
      std::vector<forms::TWinControl*> groups;
      for (int i = 0; i < page->ControlCount(); ++i) {
        forms::TControl* k = page->Controls(i);
        SCOPED_TRACE(utf8(k->Caption()) + " at " + std::to_string(k->Left()) + "," + std::to_string(k->Top() + dy));
        EXPECT_LE(k->Left() + k->Width(), page->ClientWidth()) << "past the page";
        EXPECT_GE(k->Left(), 4);
        if (auto* g = dynamic_cast<forms::TWinControl*>(k)) {
          for (forms::TWinControl* o : groups) EXPECT_FALSE(overlap(g, o)) << "over " << utf8(o->Caption());
          groups.push_back(g);
          for (int j = 0; j < g->ControlCount(); ++j) {
            forms::TControl* e = g->Controls(j);
            EXPECT_LE(e->Left() + e->Width(), g->Width()) << "past its group: " << utf8(e->Caption());
            for (int m = 0; m < j; ++m)
              if (dynamic_cast<forms::TWinControl*>(e) && dynamic_cast<forms::TWinControl*>(g->Controls(m))) {
                EXPECT_FALSE(overlap(e, g->Controls(m))) << utf8(e->Caption()) << " in its group";
              }
          }
        }
      }
      const std::vector<forms::TControl*>& order = pages[n].order;
      for (std::size_t i = 1; i < order.size(); ++i) {
        forms::TControl *a = order[i - 1], *b = order[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(b->Left() >= a->Left() + a->Width() || b->Top() >= a->Top() + a->Height())
            << "neither right of the group before it nor under it";
      }
    }
    if (!c.width) {
      EXPECT_EQ(bounds(ChildWithCaption(f->tsNastroiki, "Период опроса")), (std::vector<int>{780, 4, 212, 110}));
      EXPECT_EQ(bounds(f->cbSmsSkv[0]->Parent()), (std::vector<int>{744, 8, 240, 180}));
      EXPECT_EQ(bounds(f->rgNomera), (std::vector<int>{8, 18, 640, 44}));
      EXPECT_EQ(bounds(f->cbVyhod[0]->Parent()), (std::vector<int>{316, 330, 660, 90}));
      EXPECT_EQ(f->cbVyhod[7]->Left(), 568);
      EXPECT_EQ(f->cbVyhod[7]->Top(), 22);
      EXPECT_EQ(bounds(f->edMaksK), (std::vector<int>{900, 160, 60, 22}));
    }
  }
}

// A group that no longer fits beside the ones before it goes as high as there is room for it, not under all of them:
// on a page as wide and high as a small screen gives it at a high density, the well page's SMS telephones stand right
// of the second pump's levels and the page does not scroll, and the ТОРИ-К page's pump control right of its levels;
// a column of groups with no room higher up stands as a row of them where that ends higher. Nothing overlaps.
TEST_F(Ltr40Test, AWrappedGroupGoesAsHighAsItFits) {
  f->Constraints()->SetMinWidth(0);
  f->Constraints()->SetMinHeight(0);
  f->Show();
  f->sPageControl1->SetActivePage(f->tsSkvazhiny);
  const int frameX = f->ClientWidth() - f->tsSkvazhiny->ClientWidth(),
            frameY = f->ClientHeight() - f->tsSkvazhiny->ClientHeight();
  f->SetClientSize(890 + frameX, 500 + frameY);
  const struct {
    forms::TTabSheet* page;
    forms::TControl *wrapped, *beside;  // the group that wraps, and the one it stands right of
  } cases[] = {{f->tsSkvazhiny, f->cbSmsSkv[0]->Parent(), f->meUrovni[1]->Parent()},
               {f->tsToriK, f->cbUpravlenieK, f->gbUrovniK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.page->Caption()));
    f->sPageControl1->SetActivePage(static_cast<skin::TsTabSheet*>(c.page));
    EXPECT_FALSE(c.page->VertScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(c.page->HorzScrollBar()->IsScrollBarVisible());
    EXPECT_TRUE(c.wrapped->Left() >= c.beside->Left() + c.beside->Width() &&
                c.wrapped->Top() < c.beside->Top() + c.beside->Height())
        << "at " << c.wrapped->Left() << "," << c.wrapped->Top();
    for (int i = 0; i < c.page->ControlCount(); ++i)
      for (int j = 0; j < i; ++j) {
        const forms::TRect a = c.page->Controls(i)->BoundsRect(), b = c.page->Controls(j)->BoundsRect();
        EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
            << utf8(c.page->Controls(i)->Caption()) << " over " << utf8(c.page->Controls(j)->Caption());
      }
  }
  // The settings page's column of period, time-out and pump control, which finds no room higher up than under the
  // configuration, stands there as a row: the page still scrolls, but by less.
  forms::TTabSheet* page = f->tsNastroiki;
  f->sPageControl1->SetActivePage(f->tsNastroiki);
  EXPECT_TRUE(page->VertScrollBar()->IsScrollBarVisible());
  forms::TControl* konfig = ChildWithCaption(page, "Конфигурация");
  forms::TControl* above = konfig;
  for (const char* g : {"Период опроса", "Таймаут уровней", "Управление насосами"}) {
    SCOPED_TRACE(g);
    forms::TControl* c = ChildWithCaption(page, g);
    EXPECT_EQ(c->Top(), konfig->Top() + konfig->Height() + 4);
    if (above != konfig) {
      EXPECT_EQ(c->Left(), above->Left() + above->Width() + 4) << "not beside the one before";
    }
    EXPECT_LE(c->Left() + c->Width(), page->ClientWidth());
    above = c;
  }
}

// Narrowed, the service page's output boxes and telephone items wrap into as few rows as their group's width allows,
// those rows as even as they can be: no box left alone on a row of its own under a full one, no column of items
// left empty.
TEST_F(Ltr40Test, TheServicePagesBoxesWrapIntoEvenRows) {
  f->Constraints()->SetMinWidth(0);
  f->Show();
  f->sPageControl1->SetActivePage(f->tsSluzhebnoe);
  forms::TTabSheet* page = f->tsSluzhebnoe;
  const int frame = f->ClientWidth() - page->ClientWidth();
  for (const int width : {900, 820, 760, 620, 560}) {
    SCOPED_TRACE(width);
    f->SetClientWidth(width + frame);
    std::map<int, int> rows;  // each row's top, its boxes
    for (skin::TsCheckBox* b : f->cbVyhod) ++rows[b->Top()];
    const int fits = (f->cbVyhod[0]->Parent()->Width() - 6) / 80;
    EXPECT_EQ(static_cast<int>(rows.size()), (8 + fits - 1) / fits) << "more rows than the group's width needs";
    int least = 8, most = 0;
    for (const auto& [top, n] : rows) least = std::min(least, n), most = std::max(most, n);
    EXPECT_LE(most - least, 1) << most << " boxes on one row, " << least << " on another";
    const int columns = f->rgNomera->Columns(), perColumn = (5 + columns - 1) / columns;
    EXPECT_LT((columns - 1) * perColumn, 5) << columns << " columns for five items leave one empty";
  }
}

TEST_F(Ltr40Test, SmallReplyHandlers) {
  f->OtvetRegima(u"$LTVr1");
  EXPECT_TRUE(f->cbRezhim[0]->Checked());
  for (int k = 1; k < 6; ++k) EXPECT_FALSE(f->cbRezhim[k]->Checked());
  f->OtvetRegima(u"$LTVR01x000");
  EXPECT_FALSE(f->cbRezhim[0]->Checked());
  EXPECT_TRUE(f->cbRezhim[1]->Checked() && f->cbRezhim[2]->Checked());

  f->OtvetTaimaut(u"$LTRa007");
  EXPECT_EQ(utf8(f->edTaimaut->Text()), "7");
  f->OtvetTaimaut(u"$LTRaX");
  EXPECT_EQ(utf8(f->edTaimaut->Text()), "7");

  f->OtvetPeriod(u"$LTRe0600500");
  EXPECT_EQ(utf8(f->edPeriod->Text()) + "/" + utf8(f->edPauza->Text()), "60/500");
  f->OtvetPeriod(u"$LTRe030ab");
  EXPECT_EQ(utf8(f->edPeriod->Text()) + "/" + utf8(f->edPauza->Text()), "30/500");
  f->OtvetPeriod(u"$LTRe");
  EXPECT_EQ(utf8(f->edPeriod->Text()) + "/" + utf8(f->edPauza->Text()), "30/500");
  EXPECT_TRUE(messages.empty());

  f->OtvetUpravlenie(u"$LTRx1");
  EXPECT_EQ(f->lbUpravlenie->ItemIndex(), 1);
  for (const char16_t* bad : {u"$LTRx", u"$LTRxA", u"$LTRx7"}) f->OtvetUpravlenie(bad);
  EXPECT_EQ(messages, std::vector<std::string>(3, "Ошибка чтения уставок"));
  messages.clear();

  f->OtvetSostOut(u"$LTRw10100001");
  std::string out;
  for (auto* c : f->cbVyhod) out += c->Checked() ? '1' : '0';
  EXPECT_EQ(out, "10100001");
  f->OtvetSostOut(u"$LTRw01");  // short: the states present, then the read error
  out.clear();
  for (auto* c : f->cbVyhod) out += c->Checked() ? '1' : '0';
  EXPECT_EQ(out, "01100001");
  EXPECT_EQ(messages, std::vector<std::string>{"Ошибка чтения уставок"});

  f->OtvetVersia(u"$LTRVv1");
  f->OtvetVersia(u"$LTRVv2");
  EXPECT_EQ(f->mVersia->Lines()->Count(), 2);
  EXPECT_EQ(utf8(f->mVersia->Lines()->Strings(1)), "v2");

  f->RasNTP(u"$LTVf<ntp><zone>5\r</ntp>");
  EXPECT_EQ(utf8(f->edNtpServer->Text()), "");
  EXPECT_EQ(utf8(f->edNtpZona->Text()), "5");
  f->RasNTP(u"$LTVF<ntp><server>pool.ntp\r<zone>-3\r</ntp>");
  EXPECT_EQ(utf8(f->edNtpServer->Text()), "pool.ntp");
  EXPECT_EQ(utf8(f->edNtpZona->Text()), "-3");

  // Permissions: a read line becomes the matching write command on double-click.
  f->PokOtvet(u"$LT");
  f->PokOtvet(u"$LTVu2+7900:T,F");
  ASSERT_EQ(f->lbRazresheniya->Items()->Count(), 1);
  f->lbRazresheniya->SetItemIndex(0);
  f->RazresheniyaVybor();
  EXPECT_EQ(utf8(f->edRazreshenie->Text()), "!LTVU2+7900:T,F");
}

// The pump-control read forgets the choice shown until the controller's reply brings its own; both buttons say
// in the event log what they ask for.
TEST_F(Ltr40Test, PumpControlButtonsLogWhatTheyAskFor) {
  f->lbUpravlenie->SetItemIndex(1);
  f->UpravlenieProchitat();
  EXPECT_EQ(f->lbUpravlenie->ItemIndex(), -1);
  f->lbUpravlenie->SetItemIndex(2);
  f->UpravlenieUstanovit();
  EXPECT_EQ(events(), (std::vector<std::string>{"Запрос состояния \"Управление насосами\"",
                                                "Установить \"Управление насосами\""}));
}

// The NTP and ТОРИ buttons say in the event log what they ask for, once they send; the NTP read first empties the
// server and zone shown, so a reply without a tag leaves its edit empty.
TEST_F(Ltr40Test, NtpAndToriButtonsLogWhatTheyAskFor) {
  struct Case {
    const char* name;
    std::function<void(TForm3&)> press;
    std::vector<std::string> events;
  };
  const std::string izmenili = "Изменили конфигурацию ЛТР для ";
  // Laid out by hand: one case a line, its steps in its lambda.
  // clang-format off
  const std::vector<Case> cases = {
      {"ntp read", [](TForm3& f) { f.NtpProchitat(); }, {"Запрос \"Параметры для синхронизации времени\""}},
      {"ntp write", [](TForm3& f) { f.edNtpServer->SetText(u"srv"); f.edNtpZona->SetText(u"3"); f.NtpUstanovit(); },
       {"Установить \"Параметры для синхронизации времени\""}},
      {"ntp write refused", [](TForm3& f) { f.edNtpServer->SetText(u""); f.NtpUstanovit(); }, {}},
      {"tori-k write", [](TForm3& f) { f.ToriKZapisat(); }, {izmenili}},
      {"tori-k write refused", [](TForm3& f) { f.edUrovniK[0]->SetText(u"12345"); f.ToriKZapisat(); }, {}},
      {"tori-pc write", [](TForm3& f) { f.ToriPCZapisat(); }, {izmenili}},
      {"tori-pc write refused", [](TForm3& f) { f.edPC[0]->SetText(u"1234"); f.ToriPCZapisat(); }, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f->OchistitVSE();
    f->edNtpServer->SetText(u"old.example");
    f->edNtpZona->SetText(u"7");
    view.lines.clear();
    c.press(*f);
    EXPECT_EQ(events(), c.events);
  }
  f->NtpProchitat();
  EXPECT_EQ(utf8(f->edNtpServer->Text()) + "|" + utf8(f->edNtpZona->Text()), "|");
  f->RasNTP(u"$LTVf<ntp><zone>5\r</ntp>");
  EXPECT_EQ(utf8(f->edNtpServer->Text()) + "|" + utf8(f->edNtpZona->Text()), "|5");
}

// Clearing every page ("Пуск" sets up a new controller) leaves nothing the last controller's replies or the
// operator put in the fields, labels, lists and boxes that the pages share.
TEST_F(Ltr40Test, ClearingEveryPageLeavesNothingOfTheLastController) {
  const std::vector<skin::TsEdit*> edits = {f->edRazreshenie, f->edNtpServer, f->edNtpZona,   f->edPeriod,
                                            f->edPauza,       f->edTaimaut,   f->edZaderzhka, f->edMaksK};
  for (auto* e : edits) e->SetText(u"12");
  for (auto* l : f->lblSkv) l->SetCaption(u"1)  9001234567");
  for (auto* l : f->lblDrn) l->SetCaption(u"1)  9001234567");
  f->mVersia->Lines()->Add(u"v1");
  f->lbRazresheniya->Items()->Add(u"$LTVu1+7900");
  f->meTelefon[0]->SetText(u"9001234567");
  for (auto* boxes : {&f->cbSms, &f->cbCsd})
    for (auto* c : *boxes) c->SetChecked(true);
  for (auto* c : f->cbRezhim) c->SetChecked(true);
  for (auto* c : f->cbVyhod) c->SetChecked(true);
  shag_nomerov = 3;
  f->OchistitVSE();
  for (std::size_t i = 0; i < edits.size(); ++i) EXPECT_EQ(edits[i]->Text(), u"") << "edit " << i;
  for (auto* l : f->lblSkv) EXPECT_EQ(l->Caption(), u"");
  for (auto* l : f->lblDrn) EXPECT_EQ(l->Caption(), u"");
  EXPECT_EQ(f->mVersia->Lines()->Count(), 0);
  EXPECT_EQ(f->lbRazresheniya->Items()->Count(), 0);
  EXPECT_EQ(f->meTelefon[0]->Text(), u"");
  std::string ticked;
  for (auto* boxes : {&f->cbSms, &f->cbCsd})
    for (auto* c : *boxes) ticked += c->Checked() ? '1' : '0';
  for (auto* c : f->cbRezhim) ticked += c->Checked() ? '1' : '0';
  for (auto* c : f->cbVyhod) ticked += c->Checked() ? '1' : '0';
  EXPECT_EQ(ticked, std::string(5 + 5 + 6 + 8, '0'));
  EXPECT_EQ(shag_nomerov, 0);
}

// A reset logs its command when it is asked for, whether or not the link takes the call.
TEST_F(Ltr40Test, ResetLogsWhenDialled) {
  f->Sbros(false);
  f->nabor = [this](const String& nomer, rtl::Integer kod) {
    dials.push_back({utf8(nomer), kod});
    return false;  // a call under way
  };
  f->Sbros(true);
  EXPECT_EQ(events(), (std::vector<std::string>{"Команда \"Сброс\"", "Команда \"Сброс новый\""}));
  EXPECT_EQ(dials.size(), 2u);
}

// Each of the sixteen channel buttons starts or stops its own channel: "N канал" is channel digit N - 1.
TEST_F(Ltr40Test, ChannelButtonsNameTheirChannel) {
  auto* g = dynamic_cast<forms::TWinControl*>(ChildWithCaption(f->tsSluzhebnoe, "Каналы"));
  ASSERT_NE(g, nullptr);
  for (int n = 1; n <= 8; ++n) {
    forms::TControl* metka = ChildWithCaption(g, std::to_string(n) + " канал");
    ASSERT_NE(metka, nullptr) << n;
    for (const auto& [nadpis, flag] : {std::pair{"Пуск", '1'}, std::pair{"Стоп", '0'}}) {
      SCOPED_TRACE(std::to_string(n) + " " + nadpis);
      // The button on the label's row.
      skin::TsButton* b = nullptr;
      for (int i = 0; i < g->ControlCount(); ++i) {
        auto* c = dynamic_cast<skin::TsButton*>(g->Controls(i));
        if (c && utf8(c->Caption()) == nadpis && c->Top() < metka->Top() + metka->Height() &&
            metka->Top() < c->Top() + c->Height())
          b = c;
      }
      ASSERT_NE(b, nullptr);
      reset();
      b->Click();
      EXPECT_EQ(cmd(), "!LTVW" + std::to_string(n - 1) + flag);
      EXPECT_EQ(dials.size(), 1u);
    }
  }
}

// The file editor opens from "Служебное" and loses its text whenever the controller window is cleared: at the
// window's creation and at every clearing of all pages ("Пуск").
TEST_F(Ltr40Test, FileEditorOpensFromTheServicePageAndIsClearedWithThePages) {
  namespace clk = rtl::clock;
  clk::UseVirtualTime(true);
  clk::SetAutoAdvance(true);
  Form7 = new TForm7(nullptr);
  Form7->AfterConstruction();
  Form7->sRichEdit1->SetText(u"text left from before");
  auto* drugoe = new TForm3(nullptr);
  EXPECT_EQ(Form7->sRichEdit1->Text(), u"");
  drugoe->Free();
  Form7->sRichEdit1->SetText(u"read file");
  f->OchistitVSE();
  EXPECT_EQ(Form7->sRichEdit1->Text(), u"");

  skin::TsButton* knopka = nullptr;
  for (int i = 0; i < f->tsSluzhebnoe->ControlCount(); ++i)
    if (auto* b = dynamic_cast<skin::TsButton*>(f->tsSluzhebnoe->Controls(i)); b && b->Caption() == u"Редактор файлов")
      knopka = b;
  ASSERT_NE(knopka, nullptr);
  bool modal = false;
  forms::Application->OnIdle = [&](rtl::TObject*, bool& done) {
    if (!Form7->Visible()) return;
    modal = Form7->FormState().Contains(forms::TFormStateFlag::fsModal);
    Form7->sButton3->Click();  // "Выход"
    done = false;
  };
  knopka->Click();
  forms::Application->OnIdle = nullptr;
  EXPECT_TRUE(modal);
  EXPECT_FALSE(Form7->Visible());
  Form7->Free();
  Form7 = nullptr;
  clk::SetAutoAdvance(false);
  clk::UseVirtualTime(false);
}

// Esc closes the window as it closes the device windows, whichever page and field the user was in; a list that is
// dropped down takes it first and only closes.
TEST_F(Ltr40Test, EscClosesTheWindowWhereverTheFocusIs) {
  namespace clk = rtl::clock;
  clk::UseVirtualTime(true);
  clk::SetAutoAdvance(true);
  const console::test::EscCase<TForm3> cases[] = {
      {"telephone", &TForm3::tsNastroiki, [](TForm3& f) -> forms::TWinControl* { return f.meTelefon[2]; }, false},
      {"water hammer", &TForm3::tsDrenazh, [](TForm3& f) -> forms::TWinControl* { return f.edGidroudar; }, false},
      {"ТОРИ-К channel", &TForm3::tsToriK, [](TForm3& f) -> forms::TWinControl* { return f.cbKanalK; }, true},
  };
  console::test::ExpectEscClosesFromEach(*f, cases);
  clk::SetAutoAdvance(false);
  clk::UseVirtualTime(false);
}

}  // namespace
}  // namespace console::test
