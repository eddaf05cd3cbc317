// The four device pages end to end: the link dials the simulated modem, the controller relays each page's
// commands to its simulated device, and the replies come back into the windows and the model, on the virtual
// clock.
#include <gtest/gtest.h>

#include <fstream>

#include "console/Kontroller.h"
#include "devices/CIRN16.h"
#include "devices/Dilok7t2.h"
#include "devices/Dilok7t.h"
#include "devices/GELTA.h"
#include "devices/Soobshcheniya.h"
#include "devices/Ustavri_VL.h"
#include "tests/console/support/sim_link_fixture.h"
#include "tests/devices/support/device_windows.h"
#include "tools/sim/field_devices.h"

namespace devices::test {
namespace {

using console::test::u8;

class DevicesSimTest : public console::test::SimLinkTest, protected DeviceWindows {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    CreateDeviceWindows();
    ustanovit_otvet_dialoga([](forms::TForm*) { return forms::mrYes; });
    sim_.Start();
    sim_.WithController([this](sim::Controller& c) { sim::AddAllFieldDevices(c, devs_); });
    ASSERT_TRUE(StartTerminal());
  }
  void TearDown() override {
    console::Form2->Free();
    console::Form2 = nullptr;
    sim_.Stop();
    ustanovit_otvet_dialoga(nullptr);
    FreeDeviceWindows();
    LinkTest::TearDown();
  }

  // Runs one button's call to its end; false when the link did not take it or it did not end.
  template <class F>
  console::test::Waited Zvonok(F button) {
    sim_.WithController([](sim::Controller& c) { c.commands.clear(); });
    button();
    if (!console::Form2->zanayt) return {false, "the link did not take the call\n" + State()};
    return RunUntil([] { return !console::Form2->zanayt; }, 120000);
  }
  // The relayed lines the controller executed, without "!#", the prefix and number, the inner sum and CR.
  std::vector<std::string> Relayed() {
    std::vector<std::string> out;
    for (const std::string& c : Commands()) out.push_back(c.size() > 10 ? c.substr(8, c.size() - 11) : c);
    return out;
  }
  bool HasEvent(const std::string& e) const {
    for (const std::string& x : Events())
      if (x == e) return true;
    return false;
  }
  rtl::Integer vybrat(int tip, const rtl::String& nomer) {
    console::deviceKind(tip)->Sozdat(nomer);
    console::vybrannoe_ustroistvo = console::naiti_po_id(console::schetchik_ustroistv);
    return console::schetchik_ustroistv;
  }
  // Selects the Дилок ВЛ1 No 005 (units of channel 1: 1), shows its page and fills channel 1 with a type and the
  // limit, maximum and minimum texts; returns its id.
  rtl::Integer VlChannel1(const rtl::String& predel, const rtl::String& maks, const rtl::String& min) {
    const rtl::Integer id = vybrat(console::kind::DilokVL1, u"005");
    console::ustroistvo(console::naiti_po_id(id)).edinitsa1 = 1;
    f8->FormShow(nullptr);
    f8->kanaly[0].vybor->SetChecked(true);
    f8->kanaly[0].tip->SetItemIndex(1);
    f8->kanaly[0].predel->SetText(predel);
    f8->kanaly[0].maks->SetText(maks);
    f8->kanaly[0].min->SetText(min);
    return id;
  }

  sim::AllFieldDevices devs_;  // as ltr40-sim serves them
};

// The status lines the README gives to type into ltr40-sim ("    line <text>"), one device of each kind.
std::vector<std::string> ReadmeLines() {
  std::ifstream readme(std::string(LTR_SOURCE_DIR) + "/README.md");
  std::vector<std::string> lines;
  for (std::string l; std::getline(readme, l);)
    if (l.rfind("    line ", 0) == 0) lines.push_back(l.substr(9));
  return lines;
}

// As a user tries ltr40-sim by the README: "Опрос" brings the tiles of the devices the controller reports; the
// window of each (opened for its tile) reads the device's factory settings into its fields; one field is changed
// and written, the device holds it, and a read brings it back.
TEST_F(DevicesSimTest, EveryReportedDeviceReadsAndKeepsItsSettings) {
  sbrosit_DK72();
  auto* f9 = new TForm9(nullptr);
  f9->AfterConstruction();
  const std::vector<std::string> lines = ReadmeLines();
  ASSERT_EQ(lines.size(), 5u) << "a line for each kind";
  sim_.WithController([&](sim::Controller& c) { c.statusLines = lines; });
  ASSERT_TRUE(Zvonok([] { console::Form2->nabor_nomera(u"89001234567", 3); }));
  for (const std::string& e : Events()) EXPECT_EQ(e.find("Ошибка"), std::string::npos) << e;
  auto held = [this](auto f) { return sim_.WithController([&](sim::Controller&) { return f(devs_); }); };
  const struct Case {
    const char* what;
    int kind;
    const char16_t* number;
    forms::TForm* window;
    std::function<void()> prepare;  // the window's own choices before a read (the ГЕЛТА channel, the ВЛ1 one)
    skin::TsButton *read, *write;
    std::function<std::string()> field;
    std::string factory, changed;
    std::function<void(const std::string&)> change;
    std::function<std::string(sim::AllFieldDevices&)> stored;  // the setting as the device holds it
    std::string held;                                          // ... after the write
  } cases[] = {
      {"Дилок 7Т, П-06", console::kind::Dilok7T, u"001", f5, [] {}, f5->bProchitat, f5->bUstanovit,
       [this] { return u8(f5->edits[5]->Text()); }, "420", "400",
       [this](const std::string& v) { f5->edits[5]->SetText(rtl::Utf8ToString(v)); },
       [](sim::AllFieldDevices& d) { return d.dk7["001"].substr(15, 3); }, "400"},
      {"Дилок ВЛ1, channel 1 maximum in metres", console::kind::DilokVL1, u"002", f8,
       [this] { f8->kanaly[0].vybor->SetChecked(true); }, f8->bProchitat, f8->bUstanovit,
       [this] { return u8(f8->kanaly[0].maks->Text()); }, "816", "714",
       [this](const std::string& v) { f8->kanaly[0].maks->SetText(rtl::Utf8ToString(v)); },
       [](sim::AllFieldDevices& d) { return d.vl["002"].substr(4, 3); }, "608"},
      {"ЦИРН16, channel 16", console::kind::CIRN16, u"003", f16, [] {}, f16->bProchitat, f16->bUstanovit,
       [this] { return std::to_string(f16->kanaly[15]->ItemIndex()); }, "0", "1",
       [this](const std::string& v) { f16->kanaly[15]->SetItemIndex(std::stoi(v)); },
       [](sim::AllFieldDevices& d) { return d.cirn["003"].substr(15); }, "1"},
      {"ГЕЛТА, channel 1 upper limit", console::kind::GELTA, u"004", f4, [this] { f4->kanal->SetItemIndex(0); },
       f4->bProchitat, f4->bUstanovit, [this] { return u8(f4->predely[0]->Text()); }, "+10.0", "+12.5",
       [this](const std::string& v) { f4->predely[0]->SetText(rtl::Utf8ToString(v)); },
       [](sim::AllFieldDevices& d) { return d.gelta["004"]['1'].substr(3, 5); }, "012.5"},
      {"Дилок 7Т2 (firmware 27), П02", console::kind::Dilok7T2, u"17", f9, [] {}, f9->sButton[1], f9->sButton[2],
       [f9] { return u8(f9->sEdit[2]->Text()); }, "25", "30",
       [f9](const std::string& v) { f9->sEdit[2]->SetText(rtl::Utf8ToString(v)); },
       [](sim::AllFieldDevices& d) { return std::to_string(d.dk72.units.at(17).holding[4]); }, "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::vybrannoe_ustroistvo = console::naiti_po_id(console::naiti_ustroistvo(c.number, c.kind));
    ASSERT_GE(console::vybrannoe_ustroistvo, 0) << "no tile";
    c.window->OnShow(c.window);
    c.prepare();
    ASSERT_TRUE(Zvonok([&] { c.read->Click(); }));
    EXPECT_EQ(c.field(), c.factory);
    c.change(c.changed);
    ASSERT_TRUE(Zvonok([&] { c.write->Click(); }));
    EXPECT_EQ(held(c.stored), c.held);
    c.change(c.factory);
    ASSERT_TRUE(Zvonok([&] { c.read->Click(); }));
    EXPECT_EQ(c.field(), c.changed) << "read back";
  }
  f9->Free();
}

TEST_F(DevicesSimTest, Dilok7tReadWriteAndReadBackInOneCall) {
  const rtl::Integer id = vybrat(console::kind::Dilok7T, u"001");
  f5->FormShow(nullptr);
  ASSERT_TRUE(Zvonok([&] { f5->Prochitat(); }));
  EXPECT_EQ(Relayed(), std::vector<std::string>{"u"});
  EXPECT_EQ(u8(f5->edits[4]->Text()), "005");
  EXPECT_EQ(u8(f5->edits[21]->Text()), "00001234");

  f5->Ustanovit();
  EXPECT_FALSE(console::Form2->zanayt) << "nothing changed: no call";

  f5->edits[4]->SetText(u"120");
  f5->edits[13]->SetText(u"07");
  f5->edits[21]->SetText(u"00005000");
  ASSERT_TRUE(Zvonok([&] { f5->Ustanovit(); }));
  EXPECT_EQ(Relayed(), (std::vector<std::string>{"U05120", "U1407", "I00005000", "u"}));
  const std::string stored = sim_.WithController([this](sim::Controller&) { return devs_.dk7["001"]; });
  EXPECT_EQ(stored.substr(12, 3), "120");
  EXPECT_EQ(stored.substr(39, 2), "07");
  EXPECT_EQ(stored.substr(54), "00005000");
  EXPECT_EQ(u8(f5->edits[4]->Text()), "120") << "the read-back refilled the edits";
  EXPECT_EQ(console::ustroistvo(console::naiti_po_id(id)).ustavki.ansi(), "~001u" + stored);
  EXPECT_TRUE(HasEvent("Уставки для Дилок 7т № 001  установлены"));
  EXPECT_EQ(Events().back(), "Получены уставки для Дилок 7т № 001");
}

TEST_F(DevicesSimTest, Dilok7tRefusedWriteStopsTheQueueAndIsLoggedAsFailed) {
  vybrat(console::kind::Dilok7T, u"001");
  f5->FormShow(nullptr);
  ASSERT_TRUE(Zvonok([&] { f5->Prochitat(); }));
  sim_.WithController([this](sim::Controller&) { devs_.refuse["001"] = true; });
  f5->edits[4]->SetText(u"120");
  f5->edits[13]->SetText(u"07");
  ASSERT_TRUE(Zvonok([&] { f5->Ustanovit(); }));
  EXPECT_EQ(Relayed(), std::vector<std::string>{"U05120"});
  EXPECT_EQ(Events().back(), "Уставки для Дилок 7т № 001 не установлены");
  EXPECT_FALSE(HasEvent("Уставки для Дилок 7т № 001  установлены"));
}

// Buttons pressed while another window's call is under way get the link's refusal and leave that call's queue
// and routing alone.
TEST_F(DevicesSimTest, WritesDuringACallLeaveItsQueue) {
  vybrat(console::kind::Dilok7T, u"001");
  f5->FormShow(nullptr);
  f5->edits[0]->SetText(u"200");
  f5->edits[1]->SetText(u"060");
  sim_.WithController([](sim::Controller& c) { c.commands.clear(); });
  f5->Ustanovit();
  ASSERT_TRUE(console::Form2->zanayt);
  vybrat(console::kind::CIRN16, u"002");
  f16->FormShow(nullptr);
  f16->kanaly[0]->SetItemIndex(1);
  f16->Ustanovit();
  f5->Upravlenie(TForm5::Komanda::Sbros);
  EXPECT_EQ(messages, (std::vector<std::string>{"Терминал занят, попробуйте позвонить позже",
                                                "Терминал занят, попробуйте позвонить позже"}));
  // Opening windows meanwhile does not take the call's replies either.
  for (forms::TForm* f :
       {static_cast<forms::TForm*>(f4), static_cast<forms::TForm*>(f8), static_cast<forms::TForm*>(f16)})
    f->OnShow(f);
  ASSERT_TRUE(RunUntil([] { return !console::Form2->zanayt; }, 120000));
  EXPECT_EQ(Relayed(), (std::vector<std::string>{"U01200", "U02060", "u"}));
  EXPECT_EQ(Events().back(), "Получены уставки для Дилок 7т № 001");
  EXPECT_EQ(sim_.WithController([this](sim::Controller&) { return devs_.dk7["001"].substr(0, 6); }), "200060");
}

// The Дилок 7Т2 window shares the queue indices and the routing: opening it and pressing its meter and energy
// writes during the Дилок 7Т window's queued transfer gets the link's refusal and leaves that transfer running.
TEST_F(DevicesSimTest, Dilok7t2WritesDuringAQueuedTransferLeaveIt) {
  auto* f9 = new TForm9(nullptr);
  f9->AfterConstruction();
  vybrat(console::kind::Dilok7T, u"001");
  f5->FormShow(nullptr);
  f5->edits[0]->SetText(u"200");
  f5->edits[1]->SetText(u"060");
  f5->edits[2]->SetText(u"070");
  sim_.WithController([](sim::Controller& c) { c.commands.clear(); });
  f5->Ustanovit();
  ASSERT_TRUE(console::Form2->zanayt);
  // Into the transfer: the first setting acknowledged, the second on its way.
  ASSERT_TRUE(RunUntil([] { return console::nomer_v_ocheredi == 1; }, 120000));
  vybrat(console::kind::Dilok7T2, u"17");
  f9->FormShow(f9);
  EXPECT_EQ(console::tip_adresata, console::kind::Dilok7T);
  f9->sEdit[46]->SetText(u"5");
  f9->sButton[6]->Click();
  f9->sEdit[53]->SetText(u"7");
  f9->sButton[13]->Click();
  EXPECT_EQ(console::nomer_v_ocheredi, 1);
  EXPECT_EQ(console::posledni_v_ocheredi, 2);
  EXPECT_EQ(messages, (std::vector<std::string>{"Терминал занят, попробуйте позвонить позже",
                                                "Терминал занят, попробуйте позвонить позже"}));
  ASSERT_TRUE(RunUntil([] { return !console::Form2->zanayt; }, 120000));
  EXPECT_EQ(Relayed(), (std::vector<std::string>{"U01200", "U02060", "U03070", "u"}));
  EXPECT_EQ(Events().back(), "Получены уставки для Дилок 7т № 001");
  EXPECT_EQ(sim_.WithController([this](sim::Controller&) { return devs_.dk7["001"].substr(0, 9); }), "200060070");
  f9->Free();
}

TEST_F(DevicesSimTest, Dilok7tStartAndStopSequences) {
  const rtl::Integer id = vybrat(console::kind::Dilok7T, u"002");
  f5->FormShow(nullptr);
  f5->upravlenie_box->SetChecked(true);
  ASSERT_TRUE(Zvonok([&] { f5->Upravlenie(TForm5::Komanda::Pusk); }));
  EXPECT_EQ(Relayed(), (std::vector<std::string>{"U08010", "u", "T"}));
  EXPECT_EQ(value(id, 1), "Двигатель работает");
  EXPECT_EQ(value(id, 2), "012,3");
  EXPECT_TRUE(HasEvent("Команда ПУСК. "));

  f5->upravlenie_box->SetChecked(false);
  ASSERT_TRUE(Zvonok([&] { f5->Upravlenie(TForm5::Komanda::Stop); }));
  EXPECT_EQ(Relayed(), (std::vector<std::string>{"w", "T"}));
  EXPECT_EQ(value(id, 1), "Двигатель выключен");
  EXPECT_TRUE(HasEvent("Команда Стоп для Дилок 7т № 002 принята"));

  ASSERT_TRUE(Zvonok([&] { f5->Upravlenie(TForm5::Komanda::Pusk); }));
  EXPECT_EQ(Relayed(), std::vector<std::string>{"W"});
  EXPECT_TRUE(HasEvent("Команда Пуск для Дилок 7т № 002 принята"));
}

TEST_F(DevicesSimTest, StatusMessageFillsTheTilesOfEveryKind) {
  sim_.WithController([](sim::Controller& c) {
    c.statusLines = {
        "0001 N01230118012038038137904561234004201050\x8D"
        "0",
        "5002 N012.34M-12.34o123456E000000e000000m0001.5N-001.0X0000000012102011203000", "1003 11006720160800NS",
        "3004 2010101010101010101010101010102"};
  });
  ASSERT_TRUE(console::Form2->nabor_nomera(u"89001234567", 3));
  ASSERT_TRUE(RunUntil([] { return !console::Form2->zanayt; }, 120000));
  const rtl::Integer dk7 = console::naiti_ustroistvo(u"001", console::kind::Dilok7T);
  const rtl::Integer gelta = console::naiti_ustroistvo(u"002", console::kind::GELTA);
  const rtl::Integer vl = console::naiti_ustroistvo(u"003", console::kind::DilokVL1);
  const rtl::Integer cirn = console::naiti_ustroistvo(u"004", console::kind::CIRN16);
  ASSERT_TRUE(dk7 > 0 && gelta > 0 && vl > 0 && cirn > 0);
  EXPECT_EQ(value(dk7, 13), "Вкл, без аварии, д з");
  EXPECT_EQ(value(gelta, 2), "-12.34 > max");
  EXPECT_EQ(value(vl, 2), "163,20") << "channel 2 in metres, the default unit";
  EXPECT_EQ(value(cirn, 2), "Разомкнут");
  console::zapolnit_plitku(console::naiti_po_id(gelta));
  ASSERT_EQ(console::spisok_plitki.Count(), 17);
  EXPECT_EQ(u8(console::stroka_plitki(16).nazvanie), "Канал диск. №8");
}

TEST_F(DevicesSimTest, GeltaWriteAndChannelOneRead) {
  vybrat(console::kind::GELTA, u"000");
  f4->FormShow(nullptr);
  f4->kanal->SetItemIndex(1);
  f4->tip_datchika->SetItemIndex(2);
  for (auto [i, t] : {std::pair{0, u"+10.0"}, {1, u"+00.0"}, {2, u"-05.0"}, {3, u"+09.5"}}) f4->predely[i]->SetText(t);
  ASSERT_TRUE(Zvonok([&] { f4->Ustanovit(); }));
  // The acknowledged write is read back in the same call and shown.
  EXPECT_EQ(Relayed(), (std::vector<std::string>{"U2219010.0000.0-05.0009.5", "u2"}));
  EXPECT_TRUE(HasEvent("Уставки для ГЕЛТА № 000 установлены"));
  EXPECT_EQ(Events().back(), "Получены уставки для ГЕЛТА № 000");

  f4->kanal->SetItemIndex(0);
  ASSERT_TRUE(Zvonok([&] { f4->Prochitat(); }));
  EXPECT_EQ(Relayed(), std::vector<std::string>{"u1"});
  EXPECT_EQ(console::sostoyanie_gelta, 3);
  EXPECT_EQ(u8(f4->predely[0]->Text()), "+10.0");
  f4->kanal->SetItemIndex(1);
  ASSERT_TRUE(Zvonok([&] { f4->Prochitat(); }));
  EXPECT_EQ(u8(f4->predely[3]->Text()), "+09.5") << "the written limits read back";
}

// The well page's read asks block 000 for its channel 1 while the level format is unknown: the ГЕЛТА reply is
// parsed (with the window closed) and the same call goes on with the page's block.
TEST_F(DevicesSimTest, WellPageReadCrossesIntoTheGeltaQuery) {
  for (auto [stranitsa, blok] :
       {std::pair{console::stranitsa::Skvazhiny, "!LTVf<water>"}, {console::stranitsa::Drenazh, "!LTVf<brn>"}}) {
    console::sostoyanie_gelta = -1;
    console::kod_stranitsy = stranitsa;
    console::tip_adresata = console::kind::GELTA;
    console::podgotovlennaya_komanda = u"!" + console::kontr_summa_cr(u"#GLT000u1");
    ASSERT_TRUE(Zvonok([] { console::Form2->nabor_nomera(u"89001234567", 2); }));
    const auto commands = sim_.WithController([](sim::Controller& c) { return c.commands; });
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1], blok);
    EXPECT_EQ(console::sostoyanie_gelta, 3);
    EXPECT_EQ(Events().back(), "Получены уставки для ГЕЛТА № 000");
  }
}

TEST_F(DevicesSimTest, VlChannelWriteInTwoLinesThenReadBack) {
  const rtl::Integer id = VlChannel1(u"160", u"120", u"010");
  ASSERT_TRUE(Zvonok([&] { f8->Ustanovit(); }));
  EXPECT_EQ(Relayed(), (std::vector<std::string>{"D11160", "W1640200", "u"}));
  EXPECT_TRUE(HasEvent("Уставки для Вельтор № 005 установлены"));
  EXPECT_EQ(u8(f8->kanaly[0].maks->EditText()), "1,20");
  EXPECT_EQ(u8(f8->kanaly[0].predel->EditText()), "1,60");
  f8->FormHide(nullptr);
  EXPECT_EQ(console::ustroistvo(console::naiti_po_id(id)).ustavki.ansi().substr(0, 15), "~005u1160640200");
}

TEST_F(DevicesSimTest, VlSecondPressDuringTheWriteIsRefused) {
  VlChannel1(u"100", u"080", u"020");
  sim_.WithController([](sim::Controller& c) { c.commands.clear(); });
  f8->Ustanovit();
  f8->kanaly[0].maks->SetText(u"050");
  f8->Ustanovit();
  EXPECT_EQ(messages, std::vector<std::string>{"Терминал занят, попробуйте позвонить позже"});
  ASSERT_TRUE(RunUntil([] { return !console::Form2->zanayt; }, 120000));
  EXPECT_EQ(Relayed(), (std::vector<std::string>{"D11100", "W1672288", "u"}));
}

TEST_F(DevicesSimTest, CirnQueueOfSixteenThenReadBack) {
  vybrat(console::kind::CIRN16, u"006");
  f16->FormShow(nullptr);
  for (int k = 0; k < 16; ++k) f16->kanaly[k]->SetItemIndex(k == 0 || k == 15 ? 1 : 0);
  ASSERT_TRUE(Zvonok([&] { f16->Ustanovit(); }));
  std::vector<std::string> want;
  for (int k = 1; k <= 16; ++k)
    want.push_back((k < 10 ? "U0" : "U") + std::to_string(k) + (k == 1 || k == 16 ? "1" : "0"));
  want.push_back("u");
  EXPECT_EQ(Relayed(), want);
  EXPECT_EQ(sim_.WithController([this](sim::Controller&) { return devs_.cirn["006"]; }), "1000000000000001");
  f16->ochistit();
  ASSERT_TRUE(Zvonok([&] { f16->Prochitat(); }));
  EXPECT_EQ(f16->kanaly[15]->ItemIndex(), 1);
  EXPECT_EQ(Events().back(), "Получены уставки для ЦИРН16 № 006");
}

}  // namespace
}  // namespace devices::test
