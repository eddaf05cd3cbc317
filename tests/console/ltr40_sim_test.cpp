// The controller window end to end: each page written and read back through the modem link and the simulated
// controller, on the virtual clock with auto-advance. The analogue block's page is played by a stand-in that
// learns the decimal point from the relayed reply, as the block's own page will.
#include <gtest/gtest.h>

#include "console/Kontroller.h"
#include "console/ltr40.h"
#include "tests/console/support/sim_link_fixture.h"

namespace console::test {
namespace {

// The analogue block's reply carries its channel-1 decimal point as the digit after "u".
struct GeltaStandIn : OknoGELTA {
  std::vector<std::string> replies;
  void poluchili_otvet_GELTA(const String& otvet) override {
    replies.push_back(u8(otvet));
    const std::size_t p = otvet.find(u'u');
    if (p != String::npos && p + 1 < otvet.size()) sostoyanie_gelta = otvet[p + 1] - u'0';
  }
};

class Ltr40SimTest : public SimLinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    sim_.Start();
    ASSERT_TRUE(StartTerminal());
    f = new TForm3(nullptr);
    zaregistrirovat(static_cast<OknoGELTA*>(&gelta));
  }
  void TearDown() override {
    f->Free();
    LinkTest::TearDown();
    sim_.Stop();
  }

  // Presses a button and runs until the call it started has ended; the commands the controller executed.
  std::vector<std::string> Call(const std::function<void()>& press) {
    const std::size_t before = Commands().size();
    press();
    EXPECT_TRUE(Form2->zanayt) << "no call was started";
    EXPECT_TRUE(RunUntil([] { return !Form2->zanayt; }, 180000));
    std::vector<std::string> all = Commands();
    return {all.begin() + std::ptrdiff_t(before), all.end()};
  }
  template <class F>
  auto Ctl(F fn) {
    return sim_.WithController(fn);
  }
  bool Logged(const std::string& line) {
    for (const std::string& e : Events())
      if (e == line) return true;
    return false;
  }

  TForm3* f = nullptr;
  GeltaStandIn gelta;
};

using Cmds = std::vector<std::string>;

TEST_F(Ltr40SimTest, SettingsPageValues) {
  f->edTaimaut->SetText(u"7");
  EXPECT_EQ(Call([&] { f->TaimautUstanovit(); }), Cmds{"!LTRA007"});
  EXPECT_EQ(Ctl([](sim::Controller& c) { return c.values["!LTRa"]; }), "007");
  f->edPeriod->SetText(u"45");
  f->edPauza->SetText(u"1500");
  Call([&] { f->PeriodUstanovit(); });
  f->cbRezhim[1]->SetChecked(true);
  f->cbRezhim[5]->SetChecked(true);
  Call([&] { f->RezhimUstanovit(); });
  f->lbUpravlenie->SetItemIndex(1);
  Call([&] { f->UpravlenieUstanovit(); });
  f->cbVyhod[2]->SetChecked(true);
  Call([&] { f->VyhodyUstanovit(); });
  for (const char* line : {"Изменён таймаут уровней", "Изменён период опроса", "Изменён режим работы ЛТР",
                           " Управление устройствами установлено", "Состояния выходов заданы"})
    EXPECT_TRUE(Logged(line)) << line;

  f->OchistitVSE();
  f->lbUpravlenie->SetItemIndex(-1);
  EXPECT_EQ(Call([&] { f->TaimautProchitat(); }), Cmds{"!LTRa"});
  Call([&] { f->PeriodProchitat(); });
  Call([&] { f->RezhimProchitat(); });
  Call([&] { f->UpravlenieProchitat(); });
  Call([&] { f->VyhodyProchitat(); });
  Call([&] { f->VersiaProchitat(); });
  EXPECT_EQ(u8(f->edTaimaut->Text()), "7");
  EXPECT_EQ(u8(f->edPeriod->Text()) + "/" + u8(f->edPauza->Text()), "45/1500");
  std::string rezhim, vyhody;
  for (auto* c : f->cbRezhim) rezhim += c->Checked() ? '1' : '0';
  for (auto* c : f->cbVyhod) vyhody += c->Checked() ? '1' : '0';
  EXPECT_EQ(rezhim, "010001");
  EXPECT_EQ(vyhody, "00100000");
  EXPECT_EQ(f->lbUpravlenie->ItemIndex(), 1);
  EXPECT_EQ(u8(f->mVersia->Lines()->Strings(0)), "LTR40 v1.0");
  EXPECT_TRUE(messages.empty());
}

TEST_F(Ltr40SimTest, GuardChannelsAndResets) {
  EXPECT_EQ(Call([&] { f->OhranaLTR(true); }), Cmds{"!LTRO1"});
  EXPECT_EQ(Call([&] { f->KomandaKanala(true, 2); }), Cmds{"!LTVW21"});
  EXPECT_EQ(Call([&] { f->KomandaKanala(false, 7); }), Cmds{"!LTVW70"});
  EXPECT_EQ(Call([&] { f->Sbros(false); }), Cmds{"!LTVbAT+CFUN=1,1"});
  EXPECT_EQ(Call([&] { f->Sbros(true); }), Cmds{"!LTRI"});
  for (const char* line : {"Снят с охраны", "3 канал, команда пуск выполнена", "8 канал, команда стоп выполнена",
                           "Команда \"Сброс\"", "Команда \"Сброс новый\""})
    EXPECT_TRUE(Logged(line)) << line;
  EXPECT_EQ(Ctl([](sim::Controller& c) { return c.guard; }), '2');
}

TEST_F(Ltr40SimTest, FiveTelephoneSlotsInOneCall) {
  const char16_t* nomera[5] = {u"9001111111", u"9002222222", u"", u"8004444444", u"9005555555"};
  for (int k = 0; k < 5; ++k) f->meTelefon[k]->SetText(nomera[k]);
  f->cbSms[0]->SetChecked(true);
  f->cbCsd[4]->SetChecked(true);
  // The reply to the third slot arrives damaged: that slot is sent again, then the transfer goes on.
  for (int i = 0; i < 2; ++i) sim_.QueueReply({});
  sim::ReplyScript bad;
  bad.badChecksum = true;
  sim_.QueueReply(bad);
  const Cmds sent = Call([&] { f->TelefonyUstanovit(); });
  EXPECT_EQ(sent, (Cmds{"!LTRF1890011111111"
                        "0",
                        "!LTRF2890022222220"
                        "0",
                        "!LTRF30000000000000", "!LTRF30000000000000", "!LTRF40000000000000",
                        "!LTRF5890055555550"
                        "1"}));
  EXPECT_EQ(Ctl([](sim::Controller& c) { return c.phones; }),
            (std::array<std::string, 5>{"890011111111"
                                        "0",
                                        "890022222220"
                                        "0",
                                        "0000000000000", "0000000000000",
                                        "890055555550"
                                        "1"}));
  EXPECT_TRUE(Logged("Номера телефонов для ЛТР40 установлены"));

  f->OchistitVSE();
  EXPECT_EQ(Call([&] { f->TelefonyProchitat(); }), Cmds{"!LTRf"});
  EXPECT_EQ(u8(f->meTelefon[1]->Text()), "9002222222");
  EXPECT_TRUE(f->cbSms[0]->Checked());
  EXPECT_TRUE(f->cbCsd[4]->Checked());
  EXPECT_EQ(u8(f->rgNomera->Items()->Strings(4)), "5.  9005555555");

  // Permissions of a slot: written as typed, read back into the list.
  f->edRazreshenie->SetText(u"!LTVU3T,F,O");
  Call([&] { f->RazresheniyaUstanovit(); });
  f->rgNomera->SetItemIndex(2);
  EXPECT_EQ(Call([&] { f->RazresheniyaProchitat(); }), Cmds{"!LTVu3"});
  ASSERT_EQ(f->lbRazresheniya->Items()->Count(), 2);
  EXPECT_EQ(u8(f->lbRazresheniya->Items()->Strings(1)), "$LTVu3T,F,O");
}

TEST_F(Ltr40SimTest, ConfigurationReadAndWrittenBackIdentically) {
  Ctl([](sim::Controller& c) { c.values["!LTRc"] = "020001150022V10"; });
  EXPECT_EQ(Call([&] { f->KonfigProchitat(); }), Cmds{"!LTRc"});
  EXPECT_EQ(f->temp_kol_prib, 2);
  EXPECT_EQ(u8(f->sgKonfig->Cells(0, 2)), "ГЕЛТА");
  EXPECT_EQ(Call([&] { f->KonfigUstanovit(); }), Cmds{"!LTRC020001150022V10"});
  EXPECT_TRUE(Logged(" Конфигурация установлена "));

  f->VyborStroki(1);
  EXPECT_EQ(Call([&] { f->OhranaDK7(true); }), Cmds{"!LTRo10001"});
  EXPECT_TRUE(Logged("Дилок 7Т № 001 Снят с охраны"));
  f->VyborStroki(2);
  EXPECT_EQ(Call([&] { f->Blokirovka(true); }), Cmds{"!LTRb15002"});
  EXPECT_TRUE(Logged("ГЕЛТА № 002 Устройство заблокированно"));
  // A row the controller does not know.
  f->sgKonfig->SetCells(2, 2, u"009");
  Call([&] { f->Blokirovka(false); });
  EXPECT_TRUE(Logged("ГЕЛТА № 009 Устройство отсутствует"));
}

TEST_F(Ltr40SimTest, FtpAndNtpBlocks) {
  f->cbFtp->SetChecked(true);
  f->seFtpPeriod->SetValue(15);
  f->edFtpName->SetText(u"PUMP1");
  f->edFtpHost->SetText(u"ftp.example");
  f->seFtpPort->SetValue(2121);
  f->edFtpUser->SetText(u"user");
  f->edFtpPass->SetText(u"secret");
  f->edFtpProfile->SetText(u"access_point=internet");
  Call([&] { f->FtpUstanovit(); });
  EXPECT_TRUE(Logged("Уставки ФТП сервера установленны "));
  EXPECT_EQ(Ctl([](sim::Controller& c) { return c.blocks["<ftp>"]; }),
            "<enable>1\r<period>15\r<name>PUMP1\r<folder>\r<host>ftp.example\r<port>2121\r"
            "<profile>access_point=internet\r<user>user\r<pass>secret\r");
  f->OchistitVSE();
  EXPECT_EQ(Call([&] { f->FtpProchitat(); }), Cmds{"!LTVf<ftp>"});
  EXPECT_TRUE(f->cbFtp->Checked());
  EXPECT_EQ(f->seFtpPeriod->Value(), 15);
  EXPECT_EQ(f->seFtpPort->Value(), 2121);
  EXPECT_EQ(u8(f->edFtpName->Text() + u"|" + f->edFtpHost->Text() + u"|" + f->edFtpUser->Text() + u"|" +
               f->edFtpPass->Text() + u"|" + f->edFtpProfile->Text() + u"|" + f->edFtpFolder->Text()),
            "PUMP1|ftp.example|user|secret|access_point=internet|");

  f->edNtpServer->SetText(u"pool.example");
  f->edNtpZona->SetText(u"+3");
  Call([&] { f->NtpUstanovit(); });
  EXPECT_TRUE(Logged("Параметры для синхронизации времени  установлены"));
  view.lines.clear();
  // The read asks with the read command: the controller's block stays, and nothing is logged as set.
  EXPECT_EQ(Call([&] { f->NtpProchitat(); }), Cmds{"!LTVf<ntp>"});
  EXPECT_EQ(u8(f->edNtpServer->Text()) + "|" + u8(f->edNtpZona->Text()), "pool.example|+3");
  EXPECT_EQ(Ctl([](sim::Controller& c) { return c.blocks["<ntp>"]; }), "<server>pool.example\r<zone>+3\r");
  EXPECT_FALSE(Logged("Параметры для синхронизации времени  установлены"));
}

// A button stopped by its field check while a call is under way has set its page code and sent nothing: the
// call's reply still reaches the page that placed the call, not the one whose button was pressed.
TEST_F(Ltr40SimTest, APressStoppedByItsFieldCheckLeavesTheReplyToThePageThatCalled) {
  Ctl([](sim::Controller& c) {
    c.blocks["<ftp>"] = "<name>PUMP1\r<host>ftp.example\r";
    return 0;
  });
  EXPECT_EQ(Call([&] {
              f->FtpProchitat();
              f->edTaimaut->SetText(u"abc");
              f->TaimautUstanovit();
            }),
            Cmds{"!LTVf<ftp>"});
  EXPECT_EQ(messages, std::vector<std::string>{"Неправильно введён таймаут уровней"});
  EXPECT_EQ(u8(f->edFtpName->Text() + u"|" + f->edFtpHost->Text()), "PUMP1|ftp.example");
}

TEST_F(Ltr40SimTest, WellPageReadCrossesIntoTheAnalogueBlockOnce) {
  Ctl([](sim::Controller& c) {
    c.phones = {
        "890011111111"
        "0",
        "890022222221"
        "0",
        "0000000000000", "0000000000000", "0000000000000"};
    c.blocks["<water>"] =
        "<type>bsn\r<mode>single\r<dilok>3\r<sms>2,0\r<levels>1250;0;300;900;0;5000\r<rot>1\r"
        "<discrLevels>0\r";
    c.OnDevice("#GLT",
               [](sim::Controller&, std::string_view number, std::string_view body) -> std::optional<std::string> {
                 if (number != "000" || body != "u1") return std::nullopt;
                 return std::string("000u2;+001.25");
               });
  });
  ASSERT_EQ(sostoyanie_gelta, -1);
  const Cmds first = Call([&] { f->SkvProchitat(); });
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], "!LTRf");
  EXPECT_EQ(first[1].substr(0, 10), "!#GLT000u1");
  EXPECT_EQ(first[2], "!LTVf<water>");
  EXPECT_EQ(sostoyanie_gelta, 2);
  EXPECT_EQ(u8(f->lblSkv[1]->Caption()), "2)  9002222222");
  EXPECT_EQ(u8(f->meUrovni[0]->EditMask()), "0,00;0;*");
  EXPECT_EQ(u8(f->meUrovni[0]->Text()), "125");
  EXPECT_EQ(u8(f->meUrovni[5]->Text()), "500");
  EXPECT_EQ(f->rgSistema->ItemIndex(), 1);
  EXPECT_TRUE(f->cbSmsSkv[1]->Checked());
  EXPECT_EQ(f->rgNasosy->ItemIndex(), 0);

  // Known decimal point: the second read goes straight to the block.
  EXPECT_EQ(Call([&] { f->SkvProchitat(); }), (Cmds{"!LTRf", "!LTVf<water>"}));

  f->rgRotaciya->SetItemIndex(1);
  f->meUrovni[5]->SetText(u"750");
  Call([&] { f->SkvUstanovit(); });
  EXPECT_TRUE(Logged("Уставки для управления скважинами установленны"));
  EXPECT_EQ(Ctl([](sim::Controller& c) { return c.blocks["<water>"]; }),
            "<type>bsn\r<mode>single\r<dilok>3\r<sms>2,0\r<levels>1250;00;300;900;00;7500\r<rot>0\r"
            "<discrLevels>0\r");
  EXPECT_EQ(gelta.replies.size(), 1u);
}

TEST_F(Ltr40SimTest, AbsentAnalogueBlockEndsTheReadBeforeTheBlock) {
  // No "#GLT" unit behind the controller.
  Ctl([](sim::Controller& c) { c.blocks["<brn>"] = "<enable>1\r"; });
  for (int i = 0; i < 2; ++i) {
    const Cmds sent = Call([&] { f->DrnProchitat(); });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].substr(0, 10), "!#GLT000u1");
    EXPECT_EQ(sostoyanie_gelta, -1);
  }
  EXPECT_FALSE(f->cbDrenazh->Checked());
  EXPECT_TRUE(Logged("Устройство отсутствует"));
}

TEST_F(Ltr40SimTest, DrainageAndSixWellBlocks) {
  sostoyanie_gelta = 0;
  f->OchistitVSE();
  f->cbDrenazh->SetChecked(true);
  f->meMin[0]->SetText(u"100");
  f->meMax[0]->SetText(u"250");
  f->meMin[1]->SetText(u"300");
  f->meMax[1]->SetText(u"450");
  f->cbSmsDrn[1]->SetChecked(true);
  f->clbDK7->SetChecked(2, true);
  f->rbKanal2->SetChecked(true);
  Call([&] { f->DrnUstanovit(); });
  EXPECT_TRUE(Logged("Уставки для управления дренажом установленны"));
  f->OchistitVSE();
  EXPECT_EQ(Call([&] { f->DrnProchitat(); }), (Cmds{"!LTRf", "!LTVf<brn>"}));
  EXPECT_TRUE(f->cbDrenazh->Checked());
  EXPECT_EQ(u8(f->meMin[1]->Text()) + "/" + u8(f->meMax[1]->Text()), "300/450");
  EXPECT_TRUE(f->cbSmsDrn[1]->Checked());
  EXPECT_TRUE(f->clbDK7->Checked(2));
  EXPECT_TRUE(f->rbKanal2->Checked());

  f->rgRezhim6->SetItemIndex(1);
  f->cbSkv6[4]->SetChecked(true);
  f->meTel6[2]->SetText(u"9003333333");
  f->meDatchik6[1]->SetText(u"160");
  f->cbAktiv6[1]->SetChecked(true);
  f->edNizh6[1]->SetText(u"20");
  f->edVerh6[5]->SetText(u"80");
  f->cbVhody6[4]->SetChecked(true);
  Call([&] { f->Upr6Ustanovit(); });
  EXPECT_TRUE(Logged("Уставки для управления 6 скважинами установленны"));
  f->OchistitVSE();
  EXPECT_EQ(Call([&] { f->Upr6Prochitat(); }), Cmds{"!LTVf<options>"});
  EXPECT_EQ(f->rgRezhim6->ItemIndex(), 1);
  EXPECT_TRUE(f->cbSkv6[4]->Checked());
  EXPECT_EQ(u8(f->meTel6[2]->Text()), "9003333333");
  EXPECT_EQ(u8(f->meDatchik6[1]->Text()), "160");
  EXPECT_TRUE(f->cbAktiv6[1]->Checked());
  EXPECT_EQ(u8(f->edNizh6[1]->Text()) + "/" + u8(f->edVerh6[5]->Text()), "20/80");
  EXPECT_TRUE(f->cbVhody6[4]->Checked());
  EXPECT_TRUE(messages.empty());
}

TEST_F(Ltr40SimTest, ToriPages) {
  f->rbBashnya->SetChecked(true);
  f->rbRazreshena->SetChecked(true);
  f->rbAnalog->SetChecked(true);
  f->edUrovniK[4]->SetText(u"120");
  f->cbTK[5]->SetChecked(true);
  f->cbKanalK->SetItemIndex(3);
  f->cbUpravlenieK->SetChecked(true);
  f->edZaderzhka->SetText(u"15");
  f->edMaksK->SetText(u"3");
  const Cmds k = Call([&] { f->ToriKZapisat(); });
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].size(), 5u + 79u);
  EXPECT_TRUE(Logged(" Управление устройствами \"ТОРИ-К\" установлено"));
  f->OchistitVSE();
  f->cbTK[5]->SetChecked(false);
  f->cbKanalK->SetItemIndex(0);
  EXPECT_EQ(Call([&] { f->ToriKProchitat(); }), Cmds{"!LTRm"});
  EXPECT_EQ(u8(f->edUrovniK[4]->Text()), "0120");
  EXPECT_TRUE(f->cbTK[5]->Checked());
  EXPECT_EQ(f->cbKanalK->ItemIndex(), 3);
  EXPECT_EQ(u8(f->edZaderzhka->Text()) + "/" + u8(f->edMaksK->Text()), "015/03");

  f->mePC[1]->SetText(u"15");
  f->cbKanalPC->SetItemIndex(4);
  f->edPC[0]->SetText(u"60");
  Call([&] { f->ToriPCZapisat(); });
  EXPECT_TRUE(Logged(" Управление устройствами \"ТОРИ-ПЧ\" установлено"));
  f->OchistitVSE();
  EXPECT_EQ(Call([&] { f->ToriPCProchitat(); }), Cmds{"!LTRp"});
  EXPECT_EQ(u8(f->mePC[1]->Text()), "0015");
  EXPECT_EQ(f->cbKanalPC->ItemIndex(), 4);
  EXPECT_EQ(u8(f->edPC[0]->Text()), "060");
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace console::test
