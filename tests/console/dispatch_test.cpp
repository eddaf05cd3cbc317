// Reply assembly, checksum and dispatch, driven directly: a received buffer is handed to razbor_otveta with the
// port open on a pseudo-terminal, and the test reads what the link sent, which handlers it called, what it
// logged and whether it ended the call (with no repeats left an end sets "Повторы" to 1).
#include <gtest/gtest.h>

#include "console/Kontroller.h"
#include "console/Razbor.h"
#include "tests/console/support/link_fixture.h"

namespace console::test {
namespace {

class DispatchTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    Form2->BComPort1->SetPort(u"COM1");
    Form2->BComPort1->Open();
    tekst_ustroistva = u"Скв1";
    kod_deistviya = 3;
    Clear();
  }
  void Clear() {
    w.calls.clear();
    w.povtory = -1;
    view.lines.clear();
    ostalos_povtorov = 0;
    Sent();
  }
  // Hands the buffer to the reply assembly (the link does so after "$LT" or "$~" was found in it).
  void Buffer(const std::string& bytes) {
    Form2->buf = bytes;
    Form2->razbor_otveta();
    EXPECT_TRUE(Form2->buf.empty());
  }
  void Reply(const std::string& text) { Buffer(sim::Frame(text)); }
  bool Ended() const { return w.povtory == 1; }
  static std::string Framed(const std::string& text) { return sim::Frame(text); }
};

TEST_F(DispatchTest, ControllerReplyLetters) {
  struct Case {
    const char* reply;
    std::vector<std::string> calls, events;
    bool ends;
  } cases[] = {
      {"$LTRA123", {"Form3.OtvetTaimaut($LTRA123)"}, {"Изменён таймаут уровней"}, true},
      {"$LTRa123", {"Form3.OtvetTaimaut($LTRa123)"}, {}, true},
      {"$LTRBN", {}, {}, true},
      {"$LTRBX", {}, {}, false},
      {"$LTRC01", {"Form3.obrabotka_konf($LTRC01)"}, {" Конфигурация установлена "}, true},
      {"$LTRE030", {"Form3.OtvetPeriod($LTRE030)"}, {"Изменён период опроса"}, true},
      {"$LTRI", {}, {}, true},
      {"$LTRM", {"Form3.RasK($LTRM)"}, {"Скв1 Управление устройствами \"ТОРИ-К\" установлено"}, true},
      {"$LTRN", {}, {"Несуществующая команда"}, true},
      {"$LTRO0", {}, {"Поставлен на охрану"}, true},
      {"$LTRO1", {}, {"Снят с охраны"}, true},
      {"$LTRo1", {}, {"Скв1 Снят с охраны"}, true},
      {"$LTRoN", {}, {"Скв1 Устройство отсутствует"}, true},
      {"$LTRb0", {}, {"Скв1 Устройство разблокированно"}, true},
      {"$LTRb1", {}, {"Скв1 Устройство заблокированно"}, true},
      {"$LTRP", {"Form3.RasPC($LTRP)"}, {"Скв1 Управление устройствами \"ТОРИ-ПЧ\" установлено"}, true},
      {"$LTRR1", {"Form3.OtvetRegima($LTRR1)"}, {"Изменён режим работы ЛТР"}, true},
      {"$LTRt", {}, {}, true},
      {"$LTRU", {"Form3.PokOtvet($LTRU)"}, {"Скв1Список разрешённых команд для номеров учтановлен"}, true},
      {"$LTRV1.0", {"Form3.OtvetVersia($LTRV1.0)"}, {}, true},
      {"$LTRW1", {"Form3.OtvetSostOut($LTRW1)"}, {"Состояния выходов заданы"}, true},
      {"$LTRw1", {"Form3.OtvetSostOut($LTRw1)"}, {"Состояния выходов получены"}, true},
      {"$LTVw1", {}, {}, false},
      {"$LTVW01Y", {}, {"1 канал, команда пуск выполнена"}, true},
      {"$LTVW70N", {}, {"8 канал, команда стоп не выполнена"}, true},
      {"$LTRX", {"Form3.OtvetUpravlenie($LTRX)"}, {"Скв1 Управление устройствами установлено"}, true},
      {"$LTRZ", {}, {"Команда запрещённа для данного оператора"}, true},
      {"$LTRQ", {}, {}, false},  // no entry: the reply time-out ends the call
      {"$~:0103", {"Form9.RazbotOtveta($~:0103)"}, {}, false},
  };
  for (const Case& c : cases) {
    Clear();
    Reply(c.reply);
    EXPECT_EQ(w.calls, c.calls) << c.reply;
    EXPECT_EQ(Events(), c.events) << c.reply;
    EXPECT_EQ(Ended(), c.ends) << c.reply;
    EXPECT_EQ(Sent(), "") << c.reply;
  }
}

TEST_F(DispatchTest, FAndFRepliesByPage) {
  struct Case {
    rtl::Byte page;
    const char* reply;
    std::vector<std::string> calls, events;
    bool ends;
  } cases[] = {
      {0, "$LTRF", {"Form3.peredaca_nomerov()"}, {}, false},
      {0, "$LTRf189001234567", {"Form3.ras_telefon($LTRf189001234567)"}, {}, true},
      {1, "$LTVF<ftp>a</ftp>", {"Form3.OtvetKonfig($LTVF<ftp>a</ftp>)"}, {"Уставки ФТП сервера установленны "}, true},
      {1, "$LTVF", {}, {}, true},  // the block was not written: no success logged
      {1, "$LTVf<ftp>a", {"Form3.OtvetKonfig($LTVf<ftp>a)"}, {}, true},
      {2, "$LTVF<water>1", {"Form3.RasUpr($LTVF<water>1)"}, {"Уставки для управления скважинами установленны"}, true},
      {2, "$LTVf<water>1", {"Form3.RasUpr($LTVf<water>1)"}, {}, true},
      {2, "$LTRf18900", {"Form3.Telefon($LTRf18900)"}, {}, false},
      {2, "$LTRf1", {}, {}, true},
      {3, "$LTVF<brn>1", {"Form3.RasDrn($LTVF<brn>1)"}, {"Уставки для управления дренажом установленны"}, true},
      {3, "$LTRf18900", {"Form3.TelefonDR($LTRf18900)"}, {}, false},
      {4,
       "$LTVF<options>",
       {"Form3.RasUpr6($LTVF<options>)"},
       {"Уставки для управления 6 скважинами установленны"},
       true},
      {4, "$LTVf<options>1", {"Form3.RasUpr6($LTVf<options>1)"}, {}, true},
      {4, "$LTVf", {}, {}, false},
      {5, "$LTVF", {}, {}, false},
      {5, "$LTVf", {}, {}, false},
      {6, "$LTVF<sms>x", {"Form7.RasTexSMS($LTVF<sms>x)"}, {"Файл изменён"}, true},
      {6, "$LTVf<sms>x</sms>", {"Form7.RasTexSMS($LTVf<sms>x</sms>)"}, {}, true},
      {7, "$LTVF<ntp>", {"Form3.RasNTP($LTVF<ntp>)"}, {"Параметры для синхронизации времени  установлены"}, true},
      {7, "$LTVf<ntp>", {"Form3.RasNTP($LTVf<ntp>)"}, {}, true},
  };
  teg_faila = u"<sms>";
  for (const Case& c : cases) {
    Clear();
    kod_stranitsy = c.page;
    Reply(c.reply);
    EXPECT_EQ(w.calls, c.calls) << int(c.page) << c.reply;
    EXPECT_EQ(Events(), c.events) << int(c.page) << c.reply;
    EXPECT_EQ(Ended(), c.ends) << int(c.page) << c.reply;
  }
}

TEST_F(DispatchTest, AssemblyCutsTheReplyOutOfNoise) {
  Buffer("\r\nnoise" + Framed("$LTRA123") + "more noise");
  EXPECT_EQ(w.calls, std::vector<std::string>{"Form3.OtvetTaimaut($LTRA123)"});

  // A doubled reply is taken once, not joined into a failing text.
  Clear();
  Buffer(Framed("$LTRA123") + Framed("$LTRA123"));
  EXPECT_EQ(w.calls, std::vector<std::string>{"Form3.OtvetTaimaut($LTRA123)"});
  EXPECT_EQ(Sent(), "");

  // The file editor's reply keeps its own line ends and starts at its "$".
  Clear();
  kod_stranitsy = stranitsa::Redaktor;
  std::string text = "$LTVf<sms>a\r\nb\r\n</sms>";
  Buffer("xx" + Framed(text) + "\r\n");
  EXPECT_EQ(w.calls, std::vector<std::string>{"Form7.RasTexSMS(" + text + ")"});
}

TEST_F(DispatchTest, ChecksumFailuresResendABoundedNumberOfTimes) {
  std::string lower = Framed("$LTRA123");
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  lower = "$LTRA123" + lower.substr(8);
  const std::string failures[] = {lower, "$LTRA12300\n", "$\n", "$L\n", "$LTRA123"};
  for (int i = 0; i < TForm2::kMaxPovtorovSummy; ++i) {
    view.lines.clear();
    Buffer(failures[i]);
    EXPECT_EQ(Sent(), "!LTRT67\n") << failures[i];
    EXPECT_EQ(Events().at(0), " Ошибка контрольной суммы ");
    EXPECT_FALSE(Ended());
  }
  // The controller's own "K" counts too; after the limit the call ends instead.
  Reply("$LTRK");
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(Ended());
  EXPECT_TRUE(w.calls.empty());

  // A good reply starts the count again.
  Clear();
  Buffer(failures[3]);
  Reply("$LTRt");
  w.povtory = -1;
  for (int i = 0; i < TForm2::kMaxPovtorovSummy; ++i) Buffer(failures[4]);
  EXPECT_EQ(Sent(), "!LTRT67\n!LTRT67\n!LTRT67\n!LTRT67\n");
  EXPECT_FALSE(Ended());
}

TEST_F(DispatchTest, TelephoneSlotIsResentAfterAChecksumError) {
  kod_deistviya = 9;
  kod_stranitsy = stranitsa::Nastroiki;
  w.onPeredacaNomerov = [] { ++shag_nomerov; };
  shag_nomerov = 2;  // slot 2 was sent
  Reply("$LTRK");
  EXPECT_EQ(shag_nomerov, 2);
  EXPECT_EQ(w.calls, std::vector<std::string>{"Form3.peredaca_nomerov()"});
  Reply("$LTRF");
  EXPECT_EQ(shag_nomerov, 3);
}

// A controller's event packets naming more devices than it relays add none beyond them: the list is acknowledged
// and parsed as any other, and the event log says once how many events were skipped.
TEST_F(DispatchTest, AnEventListNamingMoreDevicesThanTheBoundAddsNoneBeyondIt) {
  SozdatLTR(u"89001234567");
  std::string packet = "$LTR11";
  for (int n = 0; n <= predel_ustroistv + 1; ++n) packet += "1200000" + std::to_string(1000 + n).substr(1) + "\r";
  Reply(packet);
  EXPECT_EQ(Sent(), Framed("!LTR1Y"));
  EXPECT_EQ(spisok_ustroistv.Count(), predel_ustroistv + 1);
  EXPECT_EQ(u8(ustroistvo(predel_ustroistv).nomer.str()), "098");
  EXPECT_EQ(Events(),
            std::vector<std::string>{"Список событий называет устройства сверх 99, их события не разобраны: 2"});
}

TEST_F(DispatchTest, MultiPacketEventList) {
  std::vector<std::string> lines;
  deviceKind(kind::Dilok7T)->Sostoyanie = [&](const rtl::String& s, const rtl::String& t) {
    lines.push_back(u8(t) + " " + u8(s));
  };
  Reply("$LTR31120000000A\r");
  EXPECT_EQ(Sent(), Framed("!LTR1Y"));
  Reply("$LTR32120001000B\r");
  EXPECT_EQ(Sent(), Framed("!LTR2Y"));
  EXPECT_TRUE(lines.empty());
  Reply("$LTR33120002000C\r");
  EXPECT_EQ(Sent(), Framed("!LTR3Y"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find("000C"), std::string::npos);
  EXPECT_TRUE(Form2->buf_b.empty());

  // The last packet asks for the date: it is set, then the packet is acknowledged and the list parsed.
  lines.clear();
  Reply("$LTR21130000000D\r");
  Sent();
  Reply("$LTR22DATA\r");
  EXPECT_EQ(Sent(), u8(kontr_summa(u"!LTVD" + vremya_dlya_komandy(false))));
  EXPECT_TRUE(lines.empty());
  Reply("$LTVD");
  EXPECT_EQ(Sent(), Framed("!LTR2Y"));
  EXPECT_EQ(lines.size(), 1u);

  // A packet field that is no number stops the reply's handling with a conversion error.
  EXPECT_THROW(Reply("$LTR3X1"), rtl::EConvertError);
  EXPECT_TRUE(Form2->buf.empty());
}

// A controller that missed an acknowledgement sends its packet again; one out of step sends numbers that never reach
// the count. Each packet is acknowledged as sent, each event parsed once, and what is held stays within the count.
TEST_F(DispatchTest, APacketSentAgainOrOutOfStepIsAcknowledgedAndNotTakenTwice) {
  std::vector<std::string> lines;
  deviceKind(kind::Dilok7T)->Sostoyanie = [&](const rtl::String& s, const rtl::String& t) {
    lines.push_back(u8(t) + " " + u8(s));
  };
  struct Case {
    const char* what;
    std::vector<std::string> packets;
    std::size_t parsed;
  } cases[] = {
      {"the middle packet again",
       {"$LTR31120000000A\r", "$LTR32120001000B\r", "$LTR32120001000B\r", "$LTR33120002000C\r"},
       3},
      {"a list of one packet again", {"$LTR11120000000A\r", "$LTR11120000000A\r"}, 1},
      {"the last packet again", {"$LTR21120000000A\r", "$LTR22120001000B\r", "$LTR22120001000B\r"}, 2},
      {"a number that does not follow", {"$LTR31120000000A\r", "$LTR33120002000C\r", "$LTR32120001000B\r"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    for (const std::string& packet : c.packets) {
      Reply(packet);
      EXPECT_EQ(Sent(), Framed("!LTR" + packet.substr(5, 1) + "Y"));
    }
    EXPECT_EQ(lines.size(), c.parsed);
  }
  // Out of step for ever: nothing past the packets in step is held.
  Reply("$LTR31120000000A\r");
  Sent();
  for (int i = 0; i < 1000; ++i) Reply("$LTR3212000" + std::to_string(1000 + i) + "B\r");
  EXPECT_LT(Form2->buf_b.size(), 64u);
}

TEST_F(DispatchTest, ClockCheckMatrix) {
  struct Case {
    int hour, minute;  // workstation
    bool box;
    const char* reply;
    const char* sent;  // "" ends the call
  } cases[] = {
      {10, 14, false, "$LTRT00101500\r", ""},
      {10, 12, false, "$LTRT00101500\r", "!LTRt101200"},  // controller 3 minutes ahead
      {10, 12, true, "$LTRT00101500\r", "!LTRt101200"},
      {10, 17, false, "$LTRT00101500\r", ""},  // 2 behind: only with the box
      {10, 17, true, "$LTRT00101500\r", "!LTRt101700"},
      {11, 15, false, "$LTRT00101500\r", "!LTRt111500"},  // hours differ
      {11, 15, false, "$LTVT00101500\r", "!LTVD240307111500"},
  };
  for (const Case& c : cases) {
    Clear();
    clk::SetVirtualLocalTime(rtl::EncodeDate(2024, 3, 7) + rtl::EncodeTime(c.hour, c.minute, 0, 0));
    ustanovit_vremya = c.box;
    Form2->pervai_data = true;
    Reply(c.reply);
    std::string want = *c.sent ? Framed(c.sent) : "";
    EXPECT_EQ(Sent(), want) << c.hour << ":" << c.minute << " " << c.box << " " << c.reply;
    EXPECT_EQ(Ended(), !*c.sent);
  }
  EXPECT_FALSE(Form2->pervai_data);
}

// A status whose time is not six digits is refused as a bad hour is, before it touches the model, and so is one
// naming more devices than a controller relays: the devices and the controller's time stay as the last good status
// left them, nothing is sent and the call is left to the reply time-out.
TEST_F(DispatchTest, AStatusWithADamagedTimeOrTooManyDevicesIsRefusedWhole) {
  SozdatLTR(u"89001234567");
  clk::SetVirtualLocalTime(rtl::EncodeDate(2024, 3, 7) + rtl::EncodeTime(10, 15, 0, 0));
  Reply("$LTRT00101500\r5004d\r");
  Clear();
  std::string tooMany = "$LTRT00101600\r";
  for (int i = 0; i <= predel_ustroistv; ++i) tooMany += rtl::StringToUtf8(rtl::Format(u"0%.3dd\r", {i}));
  const struct {
    std::string reply;
    bool raises;
  } cases[] = {{"$LTRT001zz\r", true},    {"$LTRT00xx", true}, {"$LTRT0010150x\r3003c\r", true},
               {"$LTRT0010 500\r", true}, {"$LTRT00", true},   {tooMany, false}};
  for (const auto& c : cases) {
    if (c.raises)
      EXPECT_THROW(Reply(c.reply), rtl::EConvertError) << c.reply;
    else
      EXPECT_NO_THROW(Reply(c.reply));
    EXPECT_EQ(u8(poluchit_parametr(1, 3)), "10:15:00") << c.reply;
    EXPECT_EQ(u8(vremya_kontrollera), "10:15:00") << c.reply;
    ASSERT_EQ(spisok_ustroistv.Count(), 2) << c.reply;
    EXPECT_EQ(ustroistvo(1).tip, kind::GELTA) << c.reply;
    EXPECT_EQ(Sent(), "") << c.reply;
    EXPECT_FALSE(Ended()) << c.reply;
  }
}

TEST_F(DispatchTest, RelayedReplies) {
  SozdatLTR(u"89001234567");
  dobavit_ustroistvo(kind::GELTA, u"007");
  vybrannoe_ustroistvo = 1;
  struct Case {
    int tip;
    rtl::Byte page;
    const char* reply;
    std::vector<std::string> calls, events;
    const char* sent;
    bool ends;
  } cases[] = {
      {5, 3, "$~007u123", {"Form4.poluchili_otvet_GELTA(~007u123)"}, {}, "!LTVf<brn>", false},
      {5, 2, "$~007u123", {"Form4.poluchili_otvet_GELTA(~007u123)"}, {}, "!LTVf<water>", false},
      {5, 1, "$~007u123", {"Form4.poluchili_otvet_GELTA(~007u123)"}, {}, "", true},
      {5, 1, "$~007U", {"Povtor()"}, {"Уставки для ГЕЛТА № 007 установлены"}, "", false},
      {0, 1, "$~S", {}, {"Ошибка связи"}, "", true},
      {0, 1, "$~B", {}, {"Опрос устройства заблокирован"}, "", true},
      {0, 1, "$~N", {}, {"Устройство отсутствует"}, "", true},
      {0, 1, "$~Z", {}, {"Несуществующая или запрещённая команда"}, "", true},
      {0, 1, "$~001u5", {"Form5.poluchili_otvet_DK7(~001u5)"}, {}, "", true},
      {1, 1, "$~001u5", {"Form8.poluchili_otvet_VL(~001u5)"}, {}, "", true},
      {3, 1, "$~001u5", {"F_CIRN16.poluchili_otvet_CIRN16(~001u5)"}, {}, "", true},
      {0, 1, "$~001t12", {}, {"Статистика для Дилок 7т № 007  прочитана"}, "", true},
      {0, 1, "$~001I", {"Povtor()"}, {"Уставки для Дилок 7т № 007  установлены"}, "", false},
      {-1, 1, "$~001WY", {}, {"Команда Пуск для Скв1 принята"}, "", true},
      {-1, 1, "$~001wN", {}, {"Команда Стоп для Скв1 не принята"}, "!#DK7001T", false},
      {-1, 1, "$~001rY", {}, {"Команда Сброс для Скв1 принята"}, "!#DK7001T", false},
      {-1, 1, "$~001KY", {}, {"Команда включить компрессор для Скв1 принята"}, "", true},
      {-1, 1, "$~001KN", {}, {"Команда включить компрессор для Скв1 не принята"}, "", true},
      // The Дилок 7Т status read after a command: the line without its "$" goes to that kind's status parser.
      {-1, 1, "$~001T5", {}, {}, "", true},
      {-1, 1, "$~001u5", {}, {}, "!#DK7001T", false},
      {-1, 1, "$~001U", {}, {}, "!#DK7001W", false},
      {1, 1, "$~001D", {"Form8.stroka_dlia_vtoroi_peredachi()"}, {}, "!#VLN001W1", false},
      {1, 1, "$~001W", {"Povtor()"}, {"Уставки для Вельтор № 007 установлены"}, "", false},
      // A device refusing a write ("N" after the letter): the failure is logged and the call ends.
      {5, 1, "$~007UN", {}, {"Уставки для ГЕЛТА № 007 не установлены"}, "", true},
      {0, 1, "$~001UN", {}, {"Уставки для Дилок 7т № 007 не установлены"}, "", true},
      {0, 1, "$~001IN", {}, {"Уставки для Дилок 7т № 007 не установлены"}, "", true},
      {3, 1, "$~001UN", {}, {"Уставки для ЦИРН-16 № 007 не установлены"}, "", true},
      {1, 1, "$~001DN", {}, {"Уставки для Вельтор № 007 не установлены"}, "", true},
      {1, 1, "$~001BN", {}, {"Уставки для Вельтор № 007 не установлены"}, "", true},
      {-1, 1, "$~001UN", {}, {"Команда для Скв1 не принята"}, "", true},
      // The letter counts only in the reply letter's place: elsewhere it is data, not an acknowledgement.
      {5, 1, "$~007KU", {}, {}, "", false},
      {0, 1, "$~001NI", {}, {}, "", false},
      {1, 1, "$~001NDW", {}, {}, "", false},
  };
  vtoraya_komanda = u"!#DK7001W";
  tretya_komanda = u"!#DK7001T";
  for (const Case& c : cases) {
    Clear();
    tip_adresata = c.tip;
    kod_stranitsy = c.page;
    Reply(c.reply);
    EXPECT_EQ(w.calls, c.calls) << c.tip << c.reply;
    EXPECT_EQ(Events(), c.events) << c.tip << c.reply;
    EXPECT_EQ(Sent(), *c.sent ? Framed(c.sent) : "") << c.tip << c.reply;
    EXPECT_EQ(Ended(), c.ends) << c.tip << c.reply;
  }

  EXPECT_NE(naiti_ustroistvo(u"001", kind::Dilok7T), -1);

  // A settings queue: each "U" sends the next entry, the last one reads the settings back.
  Clear();
  tip_adresata = 0;
  nomer_v_ocheredi = 0;
  posledni_v_ocheredi = 1;
  Reply("$~001U");
  Reply("$~001U");
  EXPECT_EQ(w.calls, (std::vector<std::string>{"Form5.Peredacha_ustavok_DK7_ltr()", "Povtor()"}));
  // The ЦИРН16 queue the same, each entry acknowledged in the event log.
  Clear();
  tip_adresata = 3;
  nomer_v_ocheredi = 0;
  posledni_v_ocheredi = 1;
  Reply("$~001U");
  Reply("$~001U");
  EXPECT_EQ(w.calls, (std::vector<std::string>{"F_CIRN16.Peredacha_ustavok_CIRN16()", "F_CIRN16.Povtor_CIRN16()"}));
  EXPECT_EQ(Events(), std::vector<std::string>{"Уставки для ЦИРН-16 № 007 установлены"});

  // The device list changed under the window: the log names no device rather than failing.
  Clear();
  vybrannoe_ustroistvo = 9;
  tip_adresata = 5;
  Reply("$~007U");
  EXPECT_EQ(Events(), std::vector<std::string>{"Уставки для ГЕЛТА №  установлены"});
}

}  // namespace
}  // namespace console::test
