// The ГЕЛТА and ЦИРН16 blocks: status lines into tile rows, settings replies into the windows, and the commands
// and queues their writes build; and the read and write buttons without the controller's telephone.
#include "tests/devices/support/device_fixture.h"

namespace devices::test {
namespace {

using console::kind::CIRN16;
using console::kind::GELTA;

class GeltaTest : public DeviceTest {};

// Each window registers its kind: creation with every row "н/д", and tile rows in caption order.
TEST_F(GeltaTest, KindsRegisteredByTheWindows) {
  struct Case {
    int kind;
    int rows;
    const char* last_caption;
  } cases[] = {{console::kind::Dilok7T, 15, "Режим работы"},
               {console::kind::DilokVL1, 5, "Разгермет. №2"},
               {console::kind::CIRN16, 17, "Канал №16"},
               {console::kind::GELTA, 17, "Канал диск. №8"}};
  for (const Case& c : cases) {
    console::deviceKind(c.kind)->Sozdat(u"007");
    const rtl::Integer id = console::schetchik_ustroistv;
    EXPECT_EQ(console::naiti_ustroistvo(u"007", c.kind), id);
    console::spisok_plitki.Clear();
    console::deviceKind(c.kind)->Tabl(id);
    ASSERT_EQ(console::spisok_plitki.Count(), c.rows) << c.kind;
    EXPECT_EQ(utf8(console::stroka_plitki(0).nazvanie), "Время");
    EXPECT_EQ(utf8(console::stroka_plitki(c.rows - 1).nazvanie), c.last_caption);
    EXPECT_EQ(console::stroka_plitki(c.rows - 1).data.ansi(), rtl::StringToAnsi(u"н/д"));
    console::udalit_parametry(id);
    console::spisok_plitki.Clear();
    console::deviceKind(c.kind)->Tabl(id);
    EXPECT_EQ(console::stroka_plitki(c.rows - 1).data.ansi(), "") << "no parameter records: empty rows";
    EXPECT_EQ(console::stroka_plitki(c.rows - 1).avaria, 0);
  }
}

TEST_F(GeltaTest, StatusLineRows) {
  console::vremya_kontrollera = u"09:30:00";
  const std::string analog =
      std::string("N012.34") + "M-12.34" + "o123456" + "E000000" + "e000000" + "m0001.5" + "N-001.0" + "X000000";
  SostoiynGELTA(rtl::Utf8ToString("5007 " + analog + "0012102011203000"), u"");
  const rtl::Integer id = console::naiti_ustroistvo(u"007", GELTA);
  ASSERT_GT(id, 0);
  const std::vector<std::pair<std::string, int>> want{
      {"09:30:00", 0},  {"12.34 ", 0},      {"-12.34 > max", 1}, {" Отключен", 0}, {" >> max", 1},
      {" << min", 1},   {"001.5 < min", 1}, {"-001.0 ", 0},      {" ", 0},         {"Замкнут", 0},
      {"Разомкнут", 0}, {"Разомкнут", 0},   {"Замкнут", 0},      {"Разомкнут", 0}, {"Замкнут", 0},
      {"Разомкнут", 0}, {"Замкнут", 0}};
  for (int row = 0; row < 17; ++row) {
    EXPECT_EQ(value(id, row), want[row].first) << "row " << row;
    EXPECT_EQ(state(id, row), want[row].second) << "row " << row;
  }
  SostoiynGELTA(u"5007S", u"");
  for (int row = 0; row < 17; ++row) EXPECT_EQ(value(id, row) + std::to_string(state(id, row)), "Ошибка связи1");
  SostoiynGELTA(u"5008 N0", u"");  // a short line: what is missing reads as open or empty
  const rtl::Integer id8 = console::naiti_ustroistvo(u"008", GELTA);
  EXPECT_EQ(value(id8, 1), " ");
  EXPECT_EQ(value(id8, 16), "Разомкнут");
}

TEST_F(GeltaTest, SettingsReplyFillsTheWindowAndLearnsTheLevelFormat) {
  vybrat(GELTA, u"000");
  f4->FormShow(nullptr);
  f4->poluchili_otvet_GELTA(u"~000u22130012.3000.0-05.0009.5");
  EXPECT_EQ(log().back(), "Получены уставки для ГЕЛТА № 000");
  EXPECT_EQ(console::sostoyanie_gelta, -1) << "channel 2 does not say how channel 1 is written";
  EXPECT_EQ(f4->T_Kanal, 2);
  EXPECT_EQ(f4->kanal->ItemIndex(), 1);
  EXPECT_EQ(f4->tip_datchika->ItemIndex(), 2);
  EXPECT_EQ(f4->edinitsy->ItemIndex(), 13);
  EXPECT_EQ(utf8(f4->predely[0]->Text()), "+012.");
  f4->poluchili_otvet_GELTA(u"~000u1100012.3000.0-05.0009.5");
  EXPECT_EQ(console::sostoyanie_gelta, 3);
  f4->poluchili_otvet_GELTA(u"~000u1100001230000000050009500");
  EXPECT_EQ(console::sostoyanie_gelta, 0);
  f4->poluchili_otvet_GELTA(u"~000u910000001");
  EXPECT_EQ(f4->Tip_Kan, 1);
  EXPECT_EQ(f4->stranitsy->ActivePage(), f4->diskret);
  EXPECT_EQ(f4->diskretnye[0]->ItemIndex(), 1);
  EXPECT_EQ(f4->diskretnye[1]->ItemIndex(), 0);
  EXPECT_EQ(f4->diskretnye[7]->ItemIndex(), 1);
  // A channel, type or unit that is no digit changes nothing: the discrete tab stays shown, its channel unchosen.
  for (const char16_t* plokhoi : {u"~000ux", u"~000u1x", u"~000u121x012.3000.0-05.0009.5"}) {
    EXPECT_THROW(f4->poluchili_otvet_GELTA(plokhoi), rtl::EConvertError);
    EXPECT_EQ(f4->Tip_Kan, 1);
    EXPECT_EQ(f4->stranitsy->ActivePage(), f4->diskret);
  }
}

TEST_F(GeltaTest, AnalogueWriteChecksInOrder) {
  vybrat(GELTA, u"004");
  f4->Show();
  f4->bUstanovit->SetFocus();
  f4->Ustanovit();
  EXPECT_TRUE(f4->kanal->GetButtons(0)->Focused()) << "the focus goes to the channels";
  EXPECT_EQ(f4->kanal->ItemIndex(), -1) << "no channel's button is checked by taking the focus";
  f4->kanal->SetItemIndex(1);
  f4->Ustanovit();
  EXPECT_EQ(messages, (std::vector<std::string>{"Не выбран канал.", "Не указан тип датчика"}));
  EXPECT_TRUE(f4->tip_datchika->Focused());
  f4->tip_datchika->SetItemIndex(2);
  struct Case {
    std::array<const char16_t*, 4> limits;
    const char* message;  // "" when the write goes out
    int focused;          // the limit whose edit takes the focus; -1: it stays on the button
  } cases[] = {
      {{u"+10.", u"+00.0", u"-05.0", u"+09.5"},
       "Предельные значения и аварийные уровни должны состоять из 5 символов",
       0},
      {{u"+10.0", u"100.0", u"-05.0", u"+09.5"},
       "Первым символом в предельных значениях датчика должен быть знак \"+\" или \"-\" ",
       1},
      {{u"+10.0", u"+00.0", u"-05.0", u"+0000"},
       "Предельные значения и аварийные уровни должны иметь знак \".\" точку ",
       3},
      // The mask keeps five characters: "+1.000" arrives as "+1.00".
      {{u"+10.0", u"+1.000", u"-05.0", u"+09.5"},
       "Знак \"точка\" должен быть расположен одинакого во всех введённых значениях",
       1},
      {{u"+10.0", u"+00.0", u"-0x.0", u"+09.5"}, "Одно из значений уровня введено не правильно", 2},
      {{u"+10.0", u"+00.0", u"-05.0", u"+09.5"}, "", -1},
  };
  for (const Case& c : cases) {
    messages.clear();
    view.lines.clear();
    console::podgotovlennaya_komanda.clear();
    for (int i = 0; i < 4; ++i) f4->predely[i]->SetText(c.limits[i]);
    f4->bUstanovit->SetFocus();
    f4->Ustanovit();
    EXPECT_EQ(messages, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_TRUE((c.focused < 0 ? static_cast<forms::TWinControl*>(f4->bUstanovit) : f4->predely[c.focused])->Focused())
        << c.message;
    EXPECT_EQ(prepared(), *c.message ? "" : ramka("#GLT004U2219010.0000.0-05.0009.5"));
    // The change is logged once the write is prepared, whether or not the link takes the call (here it refuses).
    EXPECT_EQ(log(),
              *c.message ? std::vector<std::string>{} : std::vector<std::string>{"Изменение уставок ГЕЛТА № 004"});
  }
  EXPECT_EQ(utf8(f4->povtor_zvon), ramka("#GLT004u2"));
  EXPECT_EQ(console::kod_stranitsy, 0);
  messages.clear();
  beeps.clear();
  f4->kanal->SetItemIndex(-1);
  f4->T_Kanal = -1;
  f4->Ustanovit();
  f4->Prochitat();
  EXPECT_EQ(messages, (std::vector<std::string>{"Не выбран канал.", "Не выбран канал"}));
  EXPECT_EQ(beeps, (std::vector<win::UINT>{0x10, 0x10}));
  f4->Hide();
}

TEST_F(GeltaTest, DiscreteWriteAndReads) {
  vybrat(GELTA, u"004");
  f4->Show();
  f4->pokazat_vkladku(1);
  for (int k = 0; k < 8; ++k) f4->diskretnye[k]->SetItemIndex(k == 5 ? -1 : 0);
  f4->Ustanovit();
  EXPECT_EQ(messages, std::vector<std::string>{"Не все поля заполнены."});
  EXPECT_TRUE(f4->diskretnye[5]->Focused()) << "the channel left without a choice";
  for (int k = 0; k < 8; ++k) f4->diskretnye[k]->SetItemIndex(k == 0 || k == 7 ? 1 : 0);
  view.lines.clear();
  f4->Ustanovit();
  EXPECT_EQ(prepared(), ramka("#GLT004U910000001"));
  EXPECT_EQ(log(), std::vector<std::string>{"Изменение уставок ГЕЛТА № 004"});
  EXPECT_EQ(utf8(f4->povtor_zvon), ramka("#GLT004u9"));
  f4->Prochitat();
  EXPECT_EQ(prepared(), ramka("#GLT004u9"));
  f4->pokazat_vkladku(0);
  f4->kanal->SetItemIndex(4);
  f4->Prochitat();
  EXPECT_EQ(prepared(), ramka("#GLT004u5"));
  f4->Hide();
}

TEST_F(GeltaTest, CirnStatusAndSettings) {
  SostoiynCIRN16(u"3009 2010101010101010101010101010102", u"12:00:00");
  const rtl::Integer id = console::naiti_ustroistvo(u"009", CIRN16);
  EXPECT_EQ(value(id, 0), "12:00:00");
  EXPECT_EQ(value(id, 1), "Замкнут");
  EXPECT_EQ(value(id, 2), "Разомкнут");
  EXPECT_EQ(value(id, 16), "Замкнут");
  SostoiynCIRN16(u"3009 1", u"");
  EXPECT_EQ(value(id, 1), "Разомкнут");
  EXPECT_EQ(value(id, 2), "Разомкнут") << "a missing character reads as open";
  SostoiynCIRN16(u"3009C", u"");
  for (int row = 0; row < 17; ++row)
    EXPECT_EQ(value(id, row) + std::to_string(state(id, row)), "Неверный код команды1");

  vybrat(CIRN16, u"009");
  f16->FormShow(nullptr);
  f16->poluchili_otvet_CIRN16(u"~009u0000000000000000");
  for (auto* c : f16->kanaly) EXPECT_EQ(c->ItemIndex(), 0);
  f16->poluchili_otvet_CIRN16(u"~009u1000000000000001");
  EXPECT_EQ(f16->kanaly[0]->ItemIndex(), 1);
  EXPECT_EQ(f16->kanaly[15]->ItemIndex(), 1);
  f16->Ustanovit();
  ASSERT_EQ(queue().size(), 16u);
  EXPECT_EQ(queue().front(), ramka("#CRN009U011"));
  EXPECT_EQ(queue()[1], ramka("#CRN009U020"));
  EXPECT_EQ(queue().back(), ramka("#CRN009U161"));
  EXPECT_EQ(console::tip_adresata, CIRN16);
}

TEST_F(GeltaTest, CirnChoicesAreNotCarriedToAnotherBlock) {
  vybrat(CIRN16, u"001");
  f16->FormShow(nullptr);
  f16->ochistit();
  f16->kanaly[4]->SetItemIndex(1);
  f16->Ustanovit();
  EXPECT_EQ(queue(), std::vector<std::string>{ramka("#CRN001U051")});
  f16->FormShow(nullptr);
  EXPECT_EQ(f16->kanaly[4]->ItemIndex(), 1) << "reopened for the same block the choices stay";
  vybrat(CIRN16, u"002");
  f16->FormShow(nullptr);
  EXPECT_EQ(f16->kanaly[4]->ItemIndex(), -1);
  f16->Ustanovit();
  EXPECT_EQ(queue(), std::vector<std::string>{ramka("#CRN001U051")}) << "nothing chosen: no write, the queue untouched";
  f16->Prochitat();
  EXPECT_EQ(prepared(), ramka("#CRN002u"));
}

// Without the controller's telephone no read or write button of the blocks' and the ВЛ1's windows does anything: no
// command, no queue, no log line, no message. Each press is first made with the telephone, where it does send.
// The ГЕЛТА window's reads and writes and the ЦИРН16 window's read put the link back on the settings page: a
// well or drainage page's code left behind would make the block's settings reply carry on into that page's read.
// The ЦИРН16 write and the Дилок 7Т and ВЛ1 windows leave the code as it is.
TEST_F(GeltaTest, BlockReadsAndWritesAreOnTheSettingsPage) {
  vybrat(GELTA, u"004");
  vybrat(CIRN16, u"009");
  vybrat(console::kind::Dilok7T, u"001");
  vybrat(console::kind::DilokVL1, u"005");
  const struct {
    const char* name;
    std::function<void()> press;
    bool settings_page;
  } cases[] = {
      {"ГЕЛТА read",
       [this] {
         f4->pokazat_vkladku(1);
         f4->Prochitat();
       },
       true},
      {"ГЕЛТА write",
       [this] {
         f4->pokazat_vkladku(1);
         for (auto* d : f4->diskretnye) d->SetItemIndex(0);
         f4->Ustanovit();
       },
       true},
      {"ЦИРН16 read", [this] { f16->Prochitat(); }, true},
      {"ЦИРН16 write",
       [this] {
         f16->kanaly[0]->SetItemIndex(1);
         f16->Ustanovit();
       },
       false},
      {"Дилок 7Т read", [this] { f5->Prochitat(); }, false},
      {"ВЛ1 read", [this] { f8->komandaProchitat(); }, false},
  };
  for (const auto& c : cases) {
    console::kod_stranitsy = console::stranitsa::Skvazhiny;
    console::podgotovlennaya_komanda.clear();
    console::posledni_v_ocheredi = -1;
    c.press();
    EXPECT_FALSE(prepared().empty() && queue().empty()) << c.name << ": the command is prepared";
    EXPECT_EQ(console::kod_stranitsy, c.settings_page ? console::stranitsa::Nastroiki : console::stranitsa::Skvazhiny)
        << c.name;
  }
}

TEST_F(GeltaTest, NoTelephoneNoReadOrWrite) {
  vybrat(GELTA, u"004");
  vybrat(CIRN16, u"009");
  vybrat(console::kind::DilokVL1, u"005");
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"ГЕЛТА read",
       [this] {
         f4->FormShow(nullptr);
         f4->kanal->SetItemIndex(2);
         f4->Prochitat();
       }},
      {"ГЕЛТА analogue write",
       [this] {
         f4->FormShow(nullptr);
         f4->kanal->SetItemIndex(2);
         f4->tip_datchika->SetItemIndex(1);
         for (auto* e : f4->predely) e->SetText(u"+10.0");
         f4->Ustanovit();
       }},
      {"ГЕЛТА discrete write",
       [this] {
         f4->FormShow(nullptr);
         f4->pokazat_vkladku(1);
         for (auto* d : f4->diskretnye) d->SetItemIndex(1);
         f4->Ustanovit();
       }},
      {"ЦИРН16 read", [this] { f16->Prochitat(); }},
      {"ЦИРН16 write",
       [this] {
         f16->kanaly[4]->SetItemIndex(1);
         f16->Ustanovit();
       }},
      {"ВЛ1 read", [this] { f8->komandaProchitat(); }},
      {"ВЛ1 channel write",
       [this] {
         f8->FormShow(nullptr);
         f8->kanaly[0].vybor->SetChecked(true);
         f8->kanaly[0].tip->SetItemIndex(1);
         f8->kanaly[0].predel->SetText(u"100");
         f8->kanaly[0].maks->SetText(u"080");
         f8->kanaly[0].min->SetText(u"020");
         f8->Ustanovit();
       }},
      {"ВЛ1 alarm write",
       [this] {
         f8->FormShow(nullptr);
         f8->vybor_avarii->SetChecked(true);
         f8->tip_avarii->SetItemIndex(1);
         f8->Ustanovit();
       }},
  };
  for (const auto& [name, press] : cases)
    for (const char16_t* telefon : {u"89001234567", u""}) {
      console::zapisat_parametr(1, 0, telefon, 0);
      console::podgotovlennaya_komanda.clear();
      console::posledni_v_ocheredi = -1;
      view.lines.clear();
      messages.clear();
      beeps.clear();
      press();
      const bool sent = !prepared().empty() || !queue().empty();
      EXPECT_EQ(sent, *telefon != 0) << name;
      if (*telefon) continue;
      EXPECT_TRUE(log().empty()) << name;
      EXPECT_TRUE(messages.empty() && beeps.empty()) << name;
    }
}

}  // namespace
}  // namespace devices::test
