// The controller window's reply handlers and page rules: the telephone lists and their five-slot transfer, the
// configuration grid, the tagged blocks (bad and missing fields included), the level encodings, the fixed-position
// ТОРИ texts and the rules that tie the controls of a page together.
#include "console/Port.h"
#include "tests/console/support/ltr40_fixture.h"

namespace console::test {
namespace {

std::string checks(const auto& boxes) {
  std::string out;
  for (auto* c : boxes) out += c->Checked() ? '1' : '0';
  return out;
}
std::string enabled(const auto& controls) {
  std::string out;
  for (auto* c : controls) out += c->Enabled() ? '1' : '0';
  return out;
}
// The controls of the ТОРИ-К page that pump control enables.
std::string toriKGroups(TForm3* f) {
  return enabled(std::vector<forms::TControl*>{f->gbUrovniK, f->gbDatchikK, f->gbRezhimK, f->gbPeredachaK,
                                               f->gbUpravlenieK, f->gbVyhodyK, f->cbRotaciyaK, f->rgRezhimUpr,
                                               f->cbKanalK});
}

TEST_F(Ltr40Test, TelephoneSlotsAreBuiltAndSentOnePerAcknowledgement) {
  f->meTelefon[0]->SetText(u"9001234567");
  f->cbSms[0]->SetChecked(true);
  f->meTelefon[1]->SetText(u"9007654321");
  f->cbCsd[1]->SetChecked(true);
  f->meTelefon[3]->SetText(u"8001234567");  // not a mobile number: sent as an empty slot
  f->meTelefon[4]->SetText(u"9111111111");
  f->cbSms[4]->SetChecked(true);
  f->cbCsd[4]->SetChecked(true);  // at most one CSD number: slot 2 loses its box, the SMS boxes stay
  EXPECT_EQ(checks(f->cbCsd), "00001");
  EXPECT_EQ(checks(f->cbSms), "10001");

  shag_nomerov = 4;
  f->TelefonyUstanovit();
  ASSERT_EQ(dials.size(), 1u);
  EXPECT_EQ(dials[0].second, 9);
  EXPECT_EQ(shag_nomerov, 0);
  const std::vector<std::string> sloty = {"!LTRF1890012345671 0", "!LTRF2890076543210 0", "!LTRF30000000000000",
                                          "!LTRF40000000000000", "!LTRF5891111111111 1"};
  for (int k = 1; k <= 5; ++k) {
    std::string want = sloty[k - 1];
    if (want.find(' ') != std::string::npos) want.erase(want.find(' '), 1);
    EXPECT_EQ(utf8(f->T_nomer[k]), want);
    EXPECT_EQ(want.size(), 19u);
  }
  // Each acknowledgement sends the next slot in the open call; the sixth step ends the transfer once.
  for (int k = 1; k <= 5; ++k) {
    f->peredaca_nomerov();
    EXPECT_EQ(tekushchaya_stroka, rtl::StringToAnsi(f->T_nomer[k]));
    EXPECT_TRUE(events().empty());
  }
  f->peredaca_nomerov();
  f->peredaca_nomerov();
  EXPECT_EQ(shag_nomerov, 7);
  EXPECT_EQ(events(), std::vector<std::string>{"Номера телефонов для ЛТР40 установлены"});
}

TEST_F(Ltr40Test, TelephoneListReadIsNormalised) {
  f->cbCsd[2]->SetChecked(true);
  f->ras_telefon(
      u"$LTRf89001111111"
      "10\r89002222222"
      "10\r89003333333"
      "10\r89004444444"
      "10\r89005555555"
      "10");
  EXPECT_EQ(checks(f->cbSms), "11111");
  EXPECT_EQ(checks(f->cbCsd), "00000");
  EXPECT_EQ(utf8(f->meTelefon[2]->Text()), "9003333333");
  EXPECT_EQ(utf8(f->T_nomer[5]), "900555555510");
  EXPECT_EQ(utf8(f->rgNomera->Items()->Strings(0)), "1.  9001111111");

  // Short slots are padded with "0", a sixth slot is ignored, a missing one reads as zeros.
  f->ras_telefon(u"$LTRf8900\r8900222222201\r\r\r\r8999");
  EXPECT_EQ(utf8(f->T_nomer[1]), "900000000000");
  EXPECT_EQ(utf8(f->T_nomer[2]), "900222222201");
  EXPECT_EQ(utf8(f->T_nomer[3]), "000000000000");
  EXPECT_EQ(checks(f->cbCsd), "01000");
  EXPECT_EQ(utf8(f->rgNomera->Items()->Strings(4)), "5.  0000000000");
  f->ras_telefon(u"$LTR");
  EXPECT_EQ(utf8(f->T_nomer[1]), "000000000000");
}

TEST_F(Ltr40Test, ConfigurationGridReadEditedAndWrittenBack) {
  const String reply = u"$LTRc020001150022V10";
  f->obrabotka_konf(reply);
  auto row = [&](int r) {
    std::string s;
    for (int c = 0; c < 4; ++c) s += utf8(f->sgKonfig->Cells(c, r)) + (c < 3 ? "|" : "");
    return s;
  };
  EXPECT_EQ(f->temp_kol_prib, 2);
  EXPECT_EQ(row(1), "Дилок 7Т|4800|001|1");
  EXPECT_EQ(row(2), "ГЕЛТА|9600|002|0");
  EXPECT_EQ(row(3), "|||");
  ASSERT_EQ(f->clbDK7->Items()->Count(), 1);
  EXPECT_EQ(utf8(f->clbDK7->Items()->Strings(0)), "Дилок 7т № 001");
  EXPECT_FALSE(f->clbDK7->Checked(0));

  f->KonfigUstanovit();
  EXPECT_EQ(cmd(), "!LTRC020001150022V10");
  EXPECT_EQ(events(), std::vector<std::string>{"Изменили конфигурацию ЛТР для "});

  // The editor: checks, then a Дилок 7Т2 row added as row 3.
  f->KonfigDobavit();
  EXPECT_TRUE(f->gbRedaktor->Enabled());
  EXPECT_EQ(utf8(f->lblRedaktor->Caption()), "Добавить");
  f->KonfigOK();
  f->cbTip->SetItemIndex(6);
  f->KonfigOK();
  f->cbSkorost->SetItemIndex(3);
  f->meNomer->SetText(u"05");
  f->KonfigOK();
  EXPECT_EQ(messages, (std::vector<std::string>{"Не выбран тип устройства", "Не выбрана скорость устройства",
                                                "В номере должно быть три цифры"}));
  f->meNomer->SetText(u"005");
  f->KonfigOK();
  EXPECT_EQ(row(3), "Дилок 7Т2|19200|005|0");
  EXPECT_FALSE(f->gbRedaktor->Enabled());

  // Selecting a row: the Дилок 7Т guard group follows its kind; block and guard commands name the device.
  f->VyborStroki(3);
  EXPECT_FALSE(f->gbOhranaDK7->Enabled());
  f->Blokirovka(true);
  EXPECT_EQ(cmd(), "!LTRb16005");
  EXPECT_EQ(utf8(tekst_ustroistva), "Дилок 7Т2 № 005");
  f->VyborStroki(1);
  EXPECT_TRUE(f->gbOhranaDK7->Enabled());
  f->Blokirovka(false);
  EXPECT_EQ(cmd(), "!LTRb00001");
  f->OhranaDK7(true);
  EXPECT_EQ(cmd(), "!LTRo10001");
  f->OhranaDK7(false);
  EXPECT_EQ(cmd(), "!LTRo00001");

  // Changing row 2 (its flag "0" unticks a box left ticked), deleting row 1: rows move up.
  f->VyborStroki(2);
  f->cbAktivnost->SetChecked(true);
  f->KonfigIzmenit();
  EXPECT_EQ(f->cbTip->ItemIndex(), 5);
  EXPECT_EQ(f->cbSkorost->ItemIndex(), 2);
  EXPECT_FALSE(f->cbAktivnost->Checked());
  f->cbAktivnost->SetChecked(true);
  f->KonfigOK();
  f->VyborStroki(1);
  f->KonfigUdalit();
  EXPECT_EQ(f->temp_kol_prib, 2);
  EXPECT_EQ(row(1), "ГЕЛТА|9600|002|1");
  EXPECT_EQ(row(3), "|||");
  f->KonfigUstanovit();
  EXPECT_EQ(cmd(), "!LTRC025002260053V10");

  // Twelve rows are counted as "12".
  for (int i = 0; i < 10; ++i) {
    f->KonfigDobavit();
    f->cbTip->SetItemIndex(0);
    f->cbSkorost->SetItemIndex(0);
    f->meNomer->SetText(u"0" + rtl::IntToStr(10 + i));
    f->KonfigOK();
  }
  f->KonfigUstanovit();
  EXPECT_EQ(cmd().substr(0, 7), "!LTRC12");
  EXPECT_EQ(cmd().substr(cmd().size() - 13), "V100000000000");
}

// Moving to a row of the grid selects it; a double-click on the grid edits the selected row, as "Изменить" does,
// and without a row says so.
TEST_F(Ltr40Test, DoubleClickOnTheGridEditsTheSelectedRow) {
  f->obrabotka_konf(u"$LTRc020001150022V10");
  f->sgKonfig->OnDblClick(f->sgKonfig);
  EXPECT_EQ(messages, std::vector<std::string>{" Не выбрана строка для редактирования"});
  f->sgKonfig->SetRow(2);
  EXPECT_EQ(f->vibor_prib, 2);
  f->sgKonfig->OnDblClick(f->sgKonfig);
  EXPECT_TRUE(f->gbRedaktor->Enabled());
  EXPECT_EQ(utf8(f->lblRedaktor->Caption()), "Изменить");
  EXPECT_EQ(f->cbTip->ItemIndex(), 5);
  EXPECT_EQ(utf8(f->meNomer->Text()), "002");
}

TEST_F(Ltr40Test, ConfigurationRepliesThatDoNotFit) {
  f->obrabotka_konf(u"$LTRc020001150022V10");
  // A count that is no number stops the reading with the platform's conversion error once the grid is empty.
  EXPECT_THROW(f->obrabotka_konf(u"$LTRcXX0001"), rtl::EConvertError);
  EXPECT_EQ(f->temp_kol_prib, 0);
  EXPECT_EQ(utf8(f->sgKonfig->Cells(0, 1)), "");
  EXPECT_EQ(f->clbDK7->Items()->Count(), 0);

  f->obrabotka_konf(u"$LTRc0500011000");  // five announced, one whole entry
  EXPECT_EQ(f->temp_kol_prib, 1);
  EXPECT_EQ(utf8(f->sgKonfig->Cells(3, 1)), "");

  f->obrabotka_konf(u"$LTRc0298765X0013V1");  // unknown kind and speed leave their cells empty; short flag list
  EXPECT_EQ(f->temp_kol_prib, 2);
  EXPECT_EQ(utf8(f->sgKonfig->Cells(0, 1)) + "|" + utf8(f->sgKonfig->Cells(1, 1)) + "|" +
                utf8(f->sgKonfig->Cells(2, 1)),
            "||876");
  EXPECT_EQ(utf8(f->sgKonfig->Cells(3, 1)) + utf8(f->sgKonfig->Cells(3, 2)), "1");

  // More devices than the grid's rows: the grid grows.
  String big = u"$LTRc40";
  String flags;
  for (int i = 0; i < 40; ++i) {
    big += u"3" + rtl::Copy(rtl::IntToStr(1000 + i), 2, 3) + u"2";
    flags += u"1";
  }
  f->obrabotka_konf(big + u"V" + flags);
  EXPECT_EQ(f->temp_kol_prib, 40);
  EXPECT_EQ(utf8(f->sgKonfig->Cells(2, 40)), "039");
  f->KonfigUstanovit();
  EXPECT_EQ(cmd(), utf8(u"!LTRC" + big.substr(5) + u"V" + flags));

  // The two-digit count holds at most 99 devices: the editor adds no further row.
  String full = u"$LTRc99";
  for (int i = 0; i < 99; ++i) full += u"0" + rtl::Copy(rtl::IntToStr(1000 + i), 2, 3) + u"1";
  f->obrabotka_konf(full);
  EXPECT_EQ(f->temp_kol_prib, 99);
  reset();
  f->KonfigDobavit();
  EXPECT_EQ(messages, std::vector<std::string>{"В конфигурации не может быть больше 99 устройств"});
  EXPECT_FALSE(f->gbRedaktor->Enabled());

  // Deleting the only row leaves nothing to send.
  f->obrabotka_konf(u"$LTRc0100012");
  f->VyborStroki(1);
  f->KonfigUdalit();
  EXPECT_EQ(f->temp_kol_prib, 0);
  reset();
  f->KonfigUstanovit();
  EXPECT_EQ(messages, std::vector<std::string>{"Нет данных для передачи"});
}

// The guard buttons stay with a Дилок 7Т row: whatever puts another device under the selection turns them off.
TEST_F(Ltr40Test, DilokGuardFollowsTheSelectedRow) {
  f->Show();
  f->obrabotka_konf(u"$LTRc020001150022V10");
  f->VyborStroki(1);
  ASSERT_TRUE(f->gbOhranaDK7->Enabled());
  f->KonfigUdalit();  // the ГЕЛТА row moves up under the selection
  EXPECT_FALSE(f->gbOhranaDK7->Enabled());
  f->KonfigIzmenit();
  f->cbTip->SetItemIndex(0);
  f->KonfigOK();  // the selected row edited into a Дилок 7Т
  EXPECT_TRUE(f->gbOhranaDK7->Enabled());
  f->obrabotka_konf(u"$LTRc0150022V1");  // read again: a ГЕЛТА in that row
  EXPECT_FALSE(f->gbOhranaDK7->Enabled());
  f->obrabotka_konf(u"$LTRc0100012V1");
  EXPECT_TRUE(f->gbOhranaDK7->Enabled());
  EXPECT_THROW(f->obrabotka_konf(u"$LTRcXX"), rtl::EConvertError);  // a count that is no number leaves no rows
  EXPECT_FALSE(f->gbOhranaDK7->Enabled());
  f->obrabotka_konf(u"$LTRc0100012V1");
  f->sPageControl1->SetActivePage(f->tsFtp);
  f->sPageControl1->SetActivePage(f->tsNastroiki);  // showing the page forgets the selection
  EXPECT_FALSE(f->gbOhranaDK7->Enabled());
}

TEST_F(Ltr40Test, FtpBlockReply) {
  f->cbFtp->SetChecked(true);
  f->edFtpFolder->SetText(u"old");
  f->OtvetKonfig(
      u"$LTVf<ftp><enable>0\r<period>abc\r<name>PUMP1\r<host>h.example\r<port>2121\r<profile>apn\r"
      u"<user>u\r<pass>p\r</ftp>");
  EXPECT_FALSE(f->cbFtp->Checked());
  EXPECT_EQ(f->seFtpPeriod->Value(), 1);
  EXPECT_EQ(f->seFtpPort->Value(), 2121);
  EXPECT_EQ(utf8(f->edFtpName->Text() + f->edFtpHost->Text() + f->edFtpProfile->Text() + f->edFtpUser->Text() +
                 f->edFtpPass->Text()),
            "PUMP1h.exampleapnup");
  EXPECT_EQ(utf8(f->edFtpFolder->Text()), "old");  // absent tag: unchanged
  EXPECT_EQ(messages, std::vector<std::string>{"Ошибка при получении параметра"});
  EXPECT_EQ(beeps, std::vector<win::UINT>{0x10});
  f->OtvetKonfig(u"$LTVF<ftp><enable>\r<period>30</ftp>");
  EXPECT_TRUE(f->cbFtp->Checked());
  EXPECT_EQ(f->seFtpPeriod->Value(), 1);  // "30</ftp>" is no number
  f->OtvetKonfig(u"$LTVF<ftp><period>30\r</ftp>");
  EXPECT_EQ(f->seFtpPeriod->Value(), 30);
}

TEST_F(Ltr40Test, LevelMasksFollowTheAnalogueDecimalPoint) {
  struct Case {
    rtl::Integer gelta;
    const char* skv;
    const char* drn;
  };
  for (const Case& c :
       {Case{-1, "0000;0;*", "9999;0;*"}, Case{0, "0000;0;*", "9999;0;*"}, Case{1, ",000;0;*", ",999;0;*"},
        Case{2, "0,00;0;*", "9,99;0;*"}, Case{3, "00,0;0;*", "99,9;0;*"}, Case{4, "000,;0;*", "999,;0;*"}}) {
    sostoyanie_gelta = c.gelta;
    f->OchistitVSE();
    for (auto* e : f->meUrovni) EXPECT_EQ(utf8(e->EditMask()), c.skv) << c.gelta;
    for (auto* e : {f->meMin[0], f->meMax[6], f->meAvarNizh, f->meAvarVerh})
      EXPECT_EQ(utf8(e->EditMask()), c.drn) << c.gelta;
  }
  // The level digits travel with one "0" appended: shown as 1,25 (digits 125) they go out as 1250, and back.
  sostoyanie_gelta = 2;
  f->OchistitVSE();
  f->RasUpr(
      u"$LTVf<water><type>bsn\r<mode>mixed\r<dilok>2\r<sms>2,4\r<levels>1250;50;00;10;0;9990\r<rot>1\r"
      u"<discrLevels>0\r</water>");
  EXPECT_EQ(utf8(f->meUrovni[0]->Text()), "125");
  EXPECT_EQ(utf8(f->meUrovni[1]->Text()), "005");
  EXPECT_EQ(utf8(f->meUrovni[5]->Text()), "999");
  EXPECT_EQ(utf8(f->S_upr[4] + f->S_upr[5]), "24");
  f->SkvUstanovit();
  EXPECT_EQ(cmd(),
            "!LTVF<water><type>bsn\r<mode>mixed\r<dilok>2\r<sms>2,4\r<levels>1250;50;00;10;00;9990\r<rot>1\r"
            "<discrLevels>0\r</water>");
}

TEST_F(Ltr40Test, WellBlockReplyAndRules) {
  f->RasUpr(
      u"$LTVF<water><type>skv\r<mode>double\r<dilok>3\r<sms>2,4\r<levels>10;20;30;40;50;60\r<rot>0\r"
      u"<discrLevels>1\r</water>");
  EXPECT_EQ(f->rgRol->ItemIndex(), 1);
  EXPECT_EQ(f->rgSistema->ItemIndex(), 2);
  EXPECT_EQ(f->rgTipDiloka->ItemIndex(), 1);
  EXPECT_EQ(f->rgNasosy->ItemIndex(), 1);
  EXPECT_EQ(f->rgRotaciya->ItemIndex(), 1);
  EXPECT_EQ(f->rgDatchik->ItemIndex(), 1);
  // At most two SMS numbers: with two ticked the others cannot be ticked.
  EXPECT_EQ(checks(f->cbSmsSkv), "01010");
  EXPECT_EQ(enabled(f->cbSmsSkv), "01010");
  f->cbSmsSkv[1]->SetChecked(false);
  EXPECT_EQ(enabled(f->cbSmsSkv), "11111");

  // "1 насос": both pump-2 levels become "000" and are disabled.
  f->rgNasosy->SetItemIndex(0);
  EXPECT_EQ(utf8(f->meUrovni[1]->Text()) + utf8(f->meUrovni[4]->Text()), "000000");
  EXPECT_EQ(enabled(f->meUrovni), "101101");
  f->rgNasosy->SetItemIndex(1);
  EXPECT_EQ(enabled(f->meUrovni), "111111");

  // Pump 2 silent (levels 2 and 5 zero): one pump. A bad "<sms>" ticks nothing; an unknown mode selects none.
  f->RasUpr(u"$LTVf<water><type>bsn\r<mode>other\r<sms>24\r<levels>10;0;30;40;00;60\r<discrLevels>0\r</water>");
  EXPECT_EQ(f->rgNasosy->ItemIndex(), 0);
  EXPECT_EQ(f->rgSistema->ItemIndex(), -1);
  EXPECT_EQ(checks(f->cbSmsSkv), "00000");
  EXPECT_EQ(f->rgDatchik->ItemIndex(), 0);
  EXPECT_TRUE(messages.empty());

  // A level that is not a number: the message, the page left cleared, the sensor still shown.
  f->RasUpr(u"$LTVf<water><type>bsn\r<levels>0;1y0;0;0;0;0\r<discrLevels>0\r</water>");
  EXPECT_EQ(messages, std::vector<std::string>{"Ошибка при получении данных!"});
  EXPECT_EQ(f->rgRol->ItemIndex(), -1);
  EXPECT_EQ(f->rgDatchik->ItemIndex(), 0);
  // No levels at all counts as the same failure; the reply is never read past its end.
  f->RasUpr(u"$LTVf<water>");
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(Ltr40Test, WellAndDrainageReadsContinueTheCall) {
  const String reply =
      u"$LTRf89001111111"
      "10\r89002222222"
      "01\r89003333333"
      "00\r89004444444"
      "00\r89005555555"
      "11";
  f->T_nomer[5] = u"!LTRF5891111111111";  // as a telephone write leaves it
  f->Telefon(reply);
  EXPECT_EQ(tip_adresata, 5);
  EXPECT_EQ(tekushchaya_stroka, rtl::StringToAnsi(u"!" + kontr_summa_cr(u"#GLT000u1")));
  EXPECT_EQ(utf8(f->lblSkv[0]->Caption()), "1)  9001111111");
  EXPECT_EQ(utf8(f->lblSkv[3]->Caption()), "4)  9004444444");
  EXPECT_EQ(utf8(f->lblSkv[4]->Caption()), "5)  9005555555");  // the last slot, with no CR after it
  sostoyanie_gelta = 3;
  tip_adresata = 0;
  f->Telefon(reply);
  EXPECT_EQ(tekushchaya_stroka, "!LTVf<water>");
  EXPECT_EQ(tip_adresata, 0);
  f->TelefonDR(reply + u"\r");
  EXPECT_EQ(tekushchaya_stroka, "!LTVf<brn>");
  EXPECT_EQ(utf8(f->lblDrn[4]->Caption()), "5)  9005555555");
}

TEST_F(Ltr40Test, DrainageBlockReply) {
  f->RasDrn(
      u"$LTVf<brn><enable>1\r<level>1000;2500\r<level>50;990\r<lowEmerg>40\r<hiEmerg>\r<water_hammer>15\r"
      u"<sms>1;3\r<auto>0101111111\r<channel>1\r<rot>1\r</brn>");
  EXPECT_TRUE(f->cbDrenazh->Checked());
  EXPECT_EQ(utf8(f->meMin[0]->Text()) + "/" + utf8(f->meMax[0]->Text()), "100/250");
  EXPECT_EQ(utf8(f->meMin[1]->Text()) + "/" + utf8(f->meMax[1]->Text()), "005/099");
  EXPECT_EQ(utf8(f->meMin[2]->Text()), "");
  EXPECT_EQ(utf8(f->meAvarNizh->Text()) + "/" + utf8(f->meAvarVerh->Text()), "004/");
  EXPECT_EQ(utf8(f->edGidroudar->Text()), "15");
  EXPECT_EQ(checks(f->cbSmsDrn), "10100");
  std::string dk7;
  for (int i = 0; i < f->clbDK7->Items()->Count(); ++i) dk7 += f->clbDK7->Checked(i) ? '1' : '0';
  EXPECT_EQ(dk7, "0101111");  // seven lines; the longer text sets only those
  EXPECT_TRUE(f->rbKanal1->Checked());
  EXPECT_TRUE(f->cbRotaciyaDrn->Checked());

  // Each tag consumes the reply up to its value: a "<level>" after "<lowEmerg>" swallows the emergency level.
  f->RasDrn(u"$LTVf<brn><enable>0\r<lowEmerg>10\r<level>20;30\r<channel>2\r</brn>");
  EXPECT_EQ(utf8(f->meMin[0]->Text()) + "/" + utf8(f->meMax[0]->Text()), "002/003");
  EXPECT_EQ(utf8(f->meAvarNizh->Text()), "");
  EXPECT_TRUE(f->rbKanal2->Checked());
  EXPECT_EQ(checks(f->cbSmsDrn), "00000");

  // SMS numbers that are not numbers: the message; what follows stays cleared.
  f->RasDrn(u"$LTVf<brn><enable>1\r<sms>a;3\r<auto>1\r<channel>1\r<rot>1\r</brn>");
  EXPECT_EQ(messages, std::vector<std::string>{"Ошибка при получении данных!"});
  EXPECT_TRUE(f->cbDrenazh->Checked());
  EXPECT_FALSE(f->cbRotaciyaDrn->Checked());
  EXPECT_FALSE(f->rbKanal1->Checked() || f->rbKanal2->Checked());
}

TEST_F(Ltr40Test, SixWellBlockReplyAndRules) {
  f->RasUpr6(
      u"$LTVf<options><mode>0\r<auto>100100\r<ltrNumber1>9001234567\r<pressureType1>5\r<pressureType2>125\r"
      u"<analogChannel>2\r<lowLevels>10;20\r<hiLevels>1;2;3;4;5;6\r<lowEmerg>7\r<hiEmerg>8\r"
      u"<rotationEnable>0\r<discreteActive>1000001\r<smsEnable>1\r</options>");
  EXPECT_EQ(f->rgRezhim6->ItemIndex(), 0);
  EXPECT_EQ(checks(f->cbSkv6), "100100");
  EXPECT_EQ(utf8(f->meTel6[0]->Text()), "9001234567");
  EXPECT_EQ(utf8(f->meDatchik6[0]->Text()) + "/" + utf8(f->meDatchik6[1]->Text()), "005/125");
  EXPECT_EQ(checks(f->cbAktiv6), "01");
  std::string nizh, verh;
  for (int n = 0; n < 6; ++n) {
    nizh += utf8(f->edNizh6[n]->Text()) + " ";
    verh += utf8(f->edVerh6[n]->Text()) + " ";
  }
  EXPECT_EQ(nizh, "10 20 20 20 20 20 ");
  EXPECT_EQ(verh, "1 2 3 4 5 6 ");
  EXPECT_EQ(utf8(f->edAvarNizh6->Text()) + utf8(f->edAvarVerh6->Text()), "78");
  EXPECT_FALSE(f->cbRotaciya6->Checked());
  EXPECT_EQ(checks(f->cbVhody6), "1000001");
  EXPECT_TRUE(f->cbSms6->Checked());
  EXPECT_TRUE(messages.empty());

  // A list without ";" reads as zeros; a flag list shorter than its boxes stops the display with the message.
  f->RasUpr6(u"$LTVf<options><mode>1\r<auto>10\r<lowLevels>15\r</options>");
  EXPECT_EQ(f->rgRezhim6->ItemIndex(), 1);
  EXPECT_EQ(messages, std::vector<std::string>{"Ошибка при получении данных!"});
  EXPECT_EQ(checks(f->cbSkv6), "100000");
  EXPECT_EQ(utf8(f->edNizh6[0]->Text()), "");
  f->RasUpr6(u"$LTVf<options><auto>000000\r<discreteActive>0000000\r<lowLevels>15\r</options>");
  EXPECT_EQ(utf8(f->edNizh6[0]->Text()), "0");
  EXPECT_EQ(messages.size(), 1u);

  // The two sensors exclude each other.
  f->cbAktiv6[0]->SetChecked(true);
  EXPECT_EQ(checks(f->cbAktiv6), "10");
  f->cbAktiv6[1]->SetChecked(true);
  EXPECT_EQ(checks(f->cbAktiv6), "01");

  // Level edits take typed digits only: letters and Backspace are discarded.
  f->Show();
  skin::TsEdit* e = f->edNizh6[2];
  e->Clear();
  for (Char c : {u'1', u'a', u'2', u'\b', u'-', u'3'}) win::SendMessageW(e->Handle(), win::WM_CHAR, c, 0);
  EXPECT_EQ(utf8(e->Text()), "123");
}

TEST_F(Ltr40Test, ToriKReplyThresholdsAndEnabling) {
  std::string levels;  // 0010, 0011, ..., 0023
  for (int i = 0; i < 14; ++i) levels += "00" + std::to_string(10 + i);
  const std::string head = "11125" + levels + "1";  // 62 characters
  auto text = [&](int n) {
    return utf8(u"$LTRm") + (head +
                             "1111"
                             "1"
                             "1"
                             "8"
                             "1"
                             "007"
                             "1111"
                             "04")
                                .substr(0, n);
  };
  auto reply = [&](int n) { return rtl::Utf8ToString(text(n)); };
  auto group = [&] { return toriKGroups(f); };

  f->RasK(reply(66));  // up to 66: positions 1 to 62 only, no enabling
  EXPECT_TRUE(f->rbBashnya->Checked());
  EXPECT_TRUE(f->cbRotaciyaK->Checked());
  EXPECT_EQ(utf8(f->meDatchikK->Text()), "125");
  EXPECT_EQ(utf8(f->edUrovniK[0]->Text()) + "/" + utf8(f->edUrovniK[13]->Text()), "0010/0023");
  EXPECT_TRUE(f->rbRazreshena->Checked());
  EXPECT_EQ(checks(f->cbTK), "00000000");
  EXPECT_EQ(group(), "111111111");
  EXPECT_TRUE(messages.empty());

  f->RasK(reply(73));
  EXPECT_EQ(checks(f->cbTK), "11110000");
  EXPECT_TRUE(f->rbDiskret->Checked());
  EXPECT_EQ(f->rgRezhimUpr->ItemIndex(), 1);
  EXPECT_EQ(f->cbKanalK->ItemIndex(), 7);
  EXPECT_TRUE(f->cbUpravlenieK->Checked());
  EXPECT_EQ(utf8(f->edZaderzhka->Text()), "007");
  EXPECT_EQ(utf8(f->edMaksK->Text()), "");

  f->RasK(reply(79));
  EXPECT_EQ(checks(f->cbTK), "11111111");
  EXPECT_EQ(utf8(f->edMaksK->Text()), "04");
  EXPECT_TRUE(messages.empty());

  // Pump control off disables the page's groups; on enables them again.
  f->cbUpravlenieK->SetChecked(false);
  EXPECT_EQ(group(), "000000000");
  f->cbUpravlenieK->SetChecked(true);
  EXPECT_EQ(group(), "111111111");

  // Replies that end inside a field: the read error, never a read past the end.
  for (int n : {0, 40, 61, 70}) f->RasK(reply(n));
  EXPECT_EQ(messages, std::vector<std::string>(4, "Ошибка при получении уставок"));

  // The channel list shows digit - 1: "0" and "9" name no item, so none is chosen and the rest is still read;
  // a letter is a read error.
  struct Kanal {
    char digit;
    int index;
    bool error;
  } kanaly[] = {{'1', 0, false}, {'8', 7, false}, {'0', -1, false}, {'9', -1, false}, {'x', 7, true}};
  for (const Kanal& k : kanaly) {
    messages.clear();
    f->cbKanalK->SetItemIndex(7);
    f->edZaderzhka->SetText(u"");
    std::string t = text(79);
    t[5 + 68] = k.digit;
    f->RasK(rtl::Utf8ToString(t));
    EXPECT_EQ(f->cbKanalK->ItemIndex(), k.index) << k.digit;
    EXPECT_EQ(messages.size(), k.error ? 1u : 0u) << k.digit;
    if (!k.error) {
      EXPECT_EQ(utf8(f->edZaderzhka->Text()), "007") << k.digit;
    }
  }
}

TEST_F(Ltr40Test, ToriKReplyThatFailsStillEnablesByPumpControl) {
  // A fresh page has its groups enabled while pump control is off. A reply that breaks off inside the levels
  // shows the read error and then lays the groups out by the box, as a whole reply does.
  ASSERT_FALSE(f->cbUpravlenieK->Checked());
  ASSERT_EQ(toriKGroups(f), "111111111");
  f->RasK(u"$LTRm11125001000");
  EXPECT_EQ(messages, std::vector<std::string>{"Ошибка при получении уставок"});
  EXPECT_EQ(utf8(f->meDatchikK->Text()), "125");
  EXPECT_EQ(toriKGroups(f), "000000000");
}

TEST_F(Ltr40Test, ToriPCReply) {
  f->RasPC(
      u"$LTRp1016"
      "0015"
      "0100"
      "0200"
      "0300"
      "3"
      "030"
      "05"
      "234"
      "01"
      "15"
      "03");
  EXPECT_TRUE(f->cbRotaciyaPC->Checked());
  std::string m;
  for (auto* e : f->mePC) m += utf8(e->Text()) + " ";
  EXPECT_EQ(m, "016 0015 0100 0200 0300 ");
  EXPECT_EQ(f->cbKanalPC->ItemIndex(), 2);
  std::string e;
  for (auto* x : f->edPC) e += utf8(x->Text()) + " ";
  EXPECT_EQ(e, "030 05 234 01 15 03 ");
  EXPECT_TRUE(messages.empty());
  f->RasPC(u"$LTRp0016");
  EXPECT_FALSE(f->cbRotaciyaPC->Checked());
  EXPECT_EQ(messages, std::vector<std::string>{"Ошибка чтения уставок"});
  // Channel digit - 1 is the list index; a digit naming no item leaves the list without a choice and the fields
  // after it are read; a letter there is the read error.
  messages.clear();
  f->RasPC(
      u"$LTRp1016"
      "0015"
      "0100"
      "0200"
      "0300"
      "9"
      "031"
      "05"
      "234"
      "01"
      "15"
      "03");
  EXPECT_EQ(f->cbKanalPC->ItemIndex(), -1);
  EXPECT_EQ(utf8(f->edPC[0]->Text()), "031");
  f->RasPC(
      u"$LTRp1016"
      "0015"
      "0100"
      "0200"
      "0300"
      "0"
      "030"
      "05"
      "234"
      "01"
      "15"
      "03");
  EXPECT_EQ(f->cbKanalPC->ItemIndex(), -1);
  EXPECT_TRUE(messages.empty());
  f->RasPC(
      u"$LTRp1016"
      "0015"
      "0100"
      "0200"
      "0300"
      "z"
      "030"
      "05"
      "234"
      "01"
      "15"
      "03");
  EXPECT_EQ(messages, std::vector<std::string>{"Ошибка чтения уставок"});
}

}  // namespace
}  // namespace console::test
