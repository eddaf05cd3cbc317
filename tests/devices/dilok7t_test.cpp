// The Дилок 7Т unit: status lines decoded into tile rows and colours, and the window's commands, settings
// parser, write queue and confirmations.
#include "tests/console/support/layout.h"
#include "tests/devices/support/device_fixture.h"

namespace devices::test {
namespace {

using console::kind::Dilok7T;

// A status line with the given error letter, state letter, currents and the bubbler byte.
rtl::String stroka(char oshibka, char sostoyanie, const std::string& toki, char guard = '0', unsigned char barb = 141) {
  std::string s = std::string("0001") + oshibka + sostoyanie + toki + "380381379" + "0456" + "1234" + "0042" + "0105" +
                  guard + char(barb) + "0";
  return rtl::AnsiToString(s);
}

class Dilok7tTest : public DeviceTest {};

TEST_F(Dilok7tTest, StatusLineRowsAndColours) {
  console::vremya_kontrollera = u"10:00:00";
  Rszbor_DK7(stroka(' ', 'N', "012301180120"), u"");
  const rtl::Integer id = console::naiti_ustroistvo(u"001", Dilok7T);
  ASSERT_GT(id, 0) << "the unit is created by its first status line";
  const std::vector<std::pair<std::string, int>> want{{"10:00:00", 0},      {"Двигатель работает", 0},
                                                      {"012,3", 0},         {"011,8", 0},
                                                      {"012,0", 0},         {"380", 0},
                                                      {"381", 0},           {"379", 0},
                                                      {"04,56", 0},         {"123,4", 0},
                                                      {"0042", 0},          {"010,5", 0},
                                                      {"закрыт", 0},        {"Вкл, без аварии, д з", 0},
                                                      {"Автоматический", 0}};
  for (int row = 0; row < 15; ++row) {
    EXPECT_EQ(value(id, row), want[row].first) << "row " << row;
    EXPECT_EQ(state(id, row), want[row].second) << "row " << row;
  }
  EXPECT_TRUE(log().empty());

  struct Case {
    rtl::String line;
    int row;
    std::string text;
    int state;
  };
  const Case cases[] = {
      {stroka(' ', 'N', "012301180000"), 1, "Двигатель выключен", 0},
      {stroka(' ', 'N', "01230118?000"), 1, "", 1},  // a current that is not a number
      {stroka(' ', 'A', "012301180120"), 1, "Авария по токам", 1},
      {stroka(' ', 'S', "012301180120"), 1, "Откл. по сухому ходу", 1},
      {stroka(' ', 'Q', "012301180120"), 1, "", 1},
      {stroka(' ', 'N', "012301180120", '1'), 12, "открыт", 1},
      // The bubbler code is the byte the unit sent, also where the code page maps it elsewhere.
      {stroka(' ', 'N', "012301180120", '0', 128), 13, "Выкл, авария, д замо", 0},
      {stroka(' ', 'N', "012301180120", '0', 145), 13, "Выкл, д сухой. ", 0},
      {stroka(' ', 'N', "012301180120", '0', 173), 13, "Вкл, без аварии, д с", 0},
      {stroka(' ', 'N', "012301180120", '0', 'x'), 13, "", 0},
  };
  for (const Case& c : cases) {
    Rszbor_DK7(c.line, u"");
    EXPECT_EQ(value(id, c.row), c.text) << utf8(c.line);
    EXPECT_EQ(state(id, c.row), c.state) << utf8(c.line);
  }
}

TEST_F(Dilok7tTest, ErrorLettersTouchRowOneOnlyAndAreLogged) {
  Rszbor_DK7(stroka(' ', 'N', "012301180120"), u"");
  const rtl::Integer id = console::naiti_ustroistvo(u"001", Dilok7T);
  struct Case {
    char letter;
    const char* row1;
    const char* log;
  } cases[] = {
      {'S', "Ошибка связи", "Дилок 7т № 001 Ошибка связи"},
      {'B', "Опрос устройства заб", "Дилок 7т № 001Опрос устройства заблокирован"},
      {'N', " Устройство отсутств", "Дилок 7т № 001 Устройство отсутствует"},
      {'Z', "Несовпадение контрол", "Дилок 7т № 001Несовпадение контрольной суммы"},
  };
  for (const Case& c : cases) {
    view.lines.clear();
    Rszbor_DK7(rtl::Utf8ToString(std::string("0001") + c.letter), u"11:00:00");
    EXPECT_EQ(value(id, 0), "11:00:00");
    EXPECT_EQ(value(id, 1), c.row1);
    EXPECT_EQ(state(id, 1), 1);
    EXPECT_EQ(value(id, 2), "012,3") << "the data rows keep their values";
    EXPECT_EQ(log(), std::vector<std::string>{c.log});
  }
}

TEST_F(Dilok7tTest, ShortLinesAreSafe) {
  for (const char* s : {"0", "0002", "0002 N", "0002 N01", "0002 N0123011801200380"})
    Rszbor_DK7(rtl::Utf8ToString(s), u"");
  const rtl::Integer id = console::naiti_ustroistvo(u"002", Dilok7T);
  EXPECT_EQ(value(id, 2), "012,3");
  EXPECT_EQ(value(id, 8), "");
  EXPECT_EQ(value(id, 12), "открыт");
}

// A settings reply of unit 001 with the given data (reply positions 6 to 67).
const std::string kDannye = std::string("100050080020005250180001000100200030050") + "05" + "1" + "3" + "10" + "15" +
                            "100" + "20" + "1" + "0" + "00001234";

// The window as described: a table with the headers "Уставки", "Память", "Устройство" over its three columns,
// and the start, stop and reset buttons with the settings-control box on the panel "Управление".
TEST_F(Dilok7tTest, TableHeadersAndControlPanel) {
  using console::test::ChildWithCaption;
  using console::test::HeadsColumn;
  forms::TControl* podpis = ChildWithCaption(f5, "П-01 Предел измерения токовых трансформаторов");
  ASSERT_NE(podpis, nullptr);
  EXPECT_TRUE(HeadsColumn(ChildWithCaption(f5, "Уставки"), podpis));
  EXPECT_TRUE(HeadsColumn(ChildWithCaption(f5, "Память"), f5->pamyat[0]));
  EXPECT_TRUE(HeadsColumn(ChildWithCaption(f5, "Устройство"), f5->edits[0]));
  forms::TWinControl* panel = f5->bPusk->Parent();
  ASSERT_NE(panel, f5);
  EXPECT_EQ(utf8(panel->Caption()), "Управление");
  for (forms::TControl* c : std::initializer_list<forms::TControl*>{f5->bStop, f5->bSbros, f5->upravlenie_box})
    EXPECT_EQ(c->Parent(), panel) << utf8(c->Caption());
  EXPECT_EQ(f5->bProchitat->Parent(), f5) << "reading and writing stay outside the panel";
}

// The settings lay out to the window's height: at the design's as designed; with less, the margin under the control
// panel gives way, then the rows close up to a pixel between their edits, the captions and the memory column with
// them and the buttons and the panel under the last row; only a window lower still scrolls down.
TEST_F(Dilok7tTest, TheSettingsLayOutToTheWindowsHeight) {
  f5->Constraints()->SetMinHeight(0);
  f5->SetAutoScroll(true);  // as a window fitted to the work area scrolls
  f5->Show();
  const int design = f5->ClientHeight();
  const auto top = [](forms::TControl* c) { return c->Top(); };
  const auto bottom = [](forms::TControl* c) { return c->Top() + c->Height(); };
  const struct {
    int height;  // of the client area, less than the design's
    bool designed, scrolls;
  } cases[] = {{0, true, false}, {8, true, false}, {20, false, false}, {29, false, false}, {40, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    f5->SetClientHeight(design - c.height);
    EXPECT_EQ(f5->VertScrollBar()->IsScrollBarVisible(), c.scrolls);
    if (!c.scrolls) {
      ASSERT_EQ(f5->ClientHeight(), design - c.height);
    }
    if (c.designed) {
      EXPECT_EQ(top(f5->edits[0]), 32);
      EXPECT_EQ(top(f5->edits[TForm5::kPolei - 1]), 32 + 21 * 24);
      EXPECT_EQ(top(f5->pamyat[TForm5::kPolei - 1]), 35 + 21 * 24);
      EXPECT_EQ(top(f5->bProchitat), 568);
      EXPECT_EQ(top(f5->upravlenie), 602);
    }
    for (int i = 0; i < TForm5::kPolei; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(top(f5->pamyat[i]), top(f5->edits[i]) + 3);
      if (i > 0) {
        EXPECT_GT(top(f5->edits[i]), bottom(f5->edits[i - 1])) << "over the row above";
      }
    }
    for (forms::TControl* b : {f5->bProchitat, f5->bUstanovit, f5->bStatistika, f5->bVykhod})
      EXPECT_GE(top(b), bottom(f5->edits[TForm5::kPolei - 1]) + 8) << "over the rows";
    EXPECT_GE(top(f5->upravlenie), bottom(f5->bProchitat) + 9) << "over the buttons";
    if (!c.scrolls) {
      EXPECT_LE(bottom(f5->upravlenie), f5->ClientHeight() - 8) << "past the window's margin";
    }
  }
}

// Fitted to a work area lower than the window, the window keeps its width where its rows close up to the height
// there is, and is widened by the bar's width only where even closed up they do not fit and it scrolls down.
TEST_F(Dilok7tTest, TheFittedWindowIsAsWideAsItsRowsLaidOutToTheWorkArea) {
  const int width = f5->Width(), height = f5->Height();
  const struct {
    int lower;  // than the window, the work area
    bool scrolls;
  } cases[] = {{20, false}, {29, false}, {80, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lower);
    const win::RECT work{0, 0, 1200, height - c.lower};
    win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, const_cast<win::RECT*>(&work), 0);
    rtl::ScopeExit restore([] { win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, nullptr, 0); });
    f5->Show();
    EXPECT_EQ(f5->Height(), height - c.lower);
    EXPECT_EQ(f5->VertScrollBar()->IsScrollBarVisible(), c.scrolls);
    EXPECT_EQ(f5->Width(), width + (c.scrolls ? win::GetSystemMetrics(win::SM_CXVSCROLL) : 0));
    EXPECT_FALSE(f5->HorzScrollBar()->IsScrollBarVisible());
    f5->Hide();
    f5->SetBounds(f5->Left(), f5->Top(), width, height);
  }
}

TEST_F(Dilok7tTest, ReadParseAndQueuedWrite) {
  const rtl::Integer id = vybrat(Dilok7T, u"001");
  f5->FormShow(nullptr);
  EXPECT_EQ(utf8(f5->Caption()), "Уставки Дилок 7Т № 001");
  f5->Prochitat();
  EXPECT_EQ(prepared(), ramka("#DK7001u"));
  EXPECT_EQ(console::tip_adresata, 0);

  f5->poluchili_otvet_DK7(rtl::Utf8ToString("~001u" + kDannye));
  EXPECT_EQ(log().back(), "Получены уставки для Дилок 7т № 001");
  EXPECT_EQ(console::ustroistvo(console::naiti_po_id(id)).ustavki.ansi(), "~001u" + kDannye);
  EXPECT_EQ(utf8(f5->edits[4]->Text()), "005");
  EXPECT_EQ(utf8(f5->edits[11]->EditText()), "03,0") << "the mask shows the comma";
  EXPECT_EQ(utf8(f5->edits[21]->Text()), "00001234");

  f5->Ustanovit();
  EXPECT_TRUE(queue().empty()) << "nothing changed, nothing queued";

  f5->edits[4]->SetText(u"120");
  f5->edits[11]->SetText(u"125");
  f5->edits[21]->SetText(u"00002000");
  f5->Ustanovit();
  EXPECT_EQ(queue(),
            (std::vector<std::string>{ramka("#DK7001U05120"), ramka("#DK7001U12125"), ramka("#DK7001I00002000")}));
  EXPECT_EQ(utf8(f5->edits[4]->Text()), "") << "queued fields are cleared";
  EXPECT_EQ(console::tip_adresata, 0);
}

TEST_F(Dilok7tTest, WrongLengthStopsBeforeAnythingIsQueuedOrCleared) {
  vybrat(Dilok7T, u"001");
  f5->Show();
  f5->edits[4]->SetText(u"120");
  f5->edits[13]->SetText(u"1");
  f5->bUstanovit->SetFocus();
  answer = forms::mrOk;
  f5->Ustanovit();
  EXPECT_EQ(dialogs, std::vector<std::string>{"Сообщение"});
  EXPECT_EQ(beeps, std::vector<win::UINT>{0x10});
  EXPECT_TRUE(queue().empty());
  EXPECT_EQ(utf8(f5->edits[4]->Text()), "120") << "the operator's values survive the error";
  EXPECT_TRUE(f5->edits[13]->Focused()) << "the wrong setting is where the operator corrects it";
  f5->Hide();
}

TEST_F(Dilok7tTest, MemoryColumnAndBaselinePerUnit) {
  vybrat(Dilok7T, u"001");
  f5->FormShow(nullptr);
  f5->poluchili_otvet_DK7(rtl::Utf8ToString("~001u" + kDannye));
  f5->FormShow(nullptr);
  EXPECT_EQ(utf8(f5->pamyat[0]->Caption()), "100");
  EXPECT_EQ(utf8(f5->pamyat[7]->Caption()), "0,01");
  EXPECT_EQ(utf8(f5->pamyat[11]->Caption()), "03,0");
  EXPECT_EQ(utf8(f5->pamyat[21]->Caption()), "00001234");

  // Another unit without a stored reply: a value equal to unit 001's is still a change for it.
  vybrat(Dilok7T, u"002");
  f5->FormShow(nullptr);
  EXPECT_EQ(utf8(f5->pamyat[0]->Caption()), "?");
  f5->edits[4]->SetText(u"005");
  f5->Ustanovit();
  EXPECT_EQ(queue(), std::vector<std::string>{ramka("#DK7002U05005")});
}

TEST_F(Dilok7tTest, ReplyIsStoredWithItsUnitWhenTheListWasRebuilt) {
  vybrat(Dilok7T, u"001");
  f5->FormShow(nullptr);
  // A status message rebuilds the device list meanwhile: another unit now sits at the selected index.
  const rtl::Integer staryi = console::vybrannoe_ustroistvo;
  console::udalit_ustroistva();
  Rszbor_DK7(stroka(' ', 'N', "012301180120").replace(1, 3, u"002"), u"");
  Rszbor_DK7(stroka(' ', 'N', "012301180120"), u"");
  f5->poluchili_otvet_DK7(rtl::Utf8ToString("~001u" + kDannye));
  EXPECT_EQ(console::ustroistvo(staryi).nomer.ansi(), "002");
  EXPECT_EQ(console::ustroistvo(staryi).ustavki.ansi(), "");
  const rtl::Integer idx = console::naiti_po_id(console::naiti_ustroistvo(u"001", Dilok7T));
  EXPECT_EQ(console::ustroistvo(idx).ustavki.ansi(), "~001u" + kDannye);
}

TEST_F(Dilok7tTest, CommandSequences) {
  vybrat(Dilok7T, u"003");
  f5->FormShow(nullptr);
  struct Case {
    TForm5::Komanda k;
    bool upravlenie;
    const char* first;
    const char* second;  // vtoraya_komanda, "" when not set by the case
    const char* question;
  } cases[] = {
      {TForm5::Komanda::Pusk, false, "#DK7003W", "", "Вы действительно хотите передать команду \"Пуск\" ?"},
      {TForm5::Komanda::Pusk, true, "#DK7003U08010", "#DK7003u", "Вы действительно хотите передать команду \"Пуск\" ?"},
      {TForm5::Komanda::Stop, false, "#DK7003w", "", "Вы действительно хотите передать команду \"Стоп\" ?"},
      {TForm5::Komanda::Stop, true, "#DK7003U08050", "#DK7003u", "Вы действительно хотите передать команду \"Стоп\" ?"},
      {TForm5::Komanda::Sbros, true, "#DK7003r", "", "Вы действительно хотите передать команду \"Сброс\" ?"},
  };
  std::vector<std::string> questions;
  ustanovit_otvet_dialoga([&](forms::TForm* d) {
    questions.push_back(utf8(d->Caption()));
    if (auto* text = dynamic_cast<forms::TControl*>(d->FindComponent(u"Message")))
      questions.back() += "|" + utf8(text->Caption());
    return forms::mrYes;
  });
  for (const Case& c : cases) {
    console::vtoraya_komanda.clear();
    f5->upravlenie_box->SetChecked(c.upravlenie);
    f5->Upravlenie(c.k);
    EXPECT_EQ(prepared(), ramka(c.first));
    EXPECT_EQ(utf8(console::vtoraya_komanda), *c.second ? ramka(c.second) : "");
    EXPECT_EQ(utf8(console::tretya_komanda), ramka("#DK7003T"));
    EXPECT_EQ(console::tip_adresata, -1);
    EXPECT_EQ(utf8(console::tekst_ustroistva), "Дилок 7т № 003") << "the acknowledgement names this unit";
    EXPECT_EQ(questions.back(), std::string("Подтвердите|") + c.question);
  }
  EXPECT_TRUE(log().empty()) << "a refused dial logs no command";

  // "Нет": nothing is prepared, but the sequence's routing stays.
  console::podgotovlennaya_komanda.clear();
  console::tip_adresata = 0;
  ustanovit_otvet_dialoga([](forms::TForm*) { return forms::mrNo; });
  f5->Upravlenie(TForm5::Komanda::Pusk);
  EXPECT_EQ(prepared(), "");
  EXPECT_EQ(console::tip_adresata, -1);
}

TEST_F(Dilok7tTest, NoTelephoneNoCommand) {
  vybrat(Dilok7T, u"001");
  f5->FormShow(nullptr);
  console::zapisat_parametr(1, 0, u"", 0);
  f5->Prochitat();
  f5->Statistika();
  f5->Upravlenie(TForm5::Komanda::Sbros);
  EXPECT_EQ(prepared(), "");
  EXPECT_TRUE(dialogs.empty());

  // A write with nothing to send it through keeps what the operator typed.
  f5->edits[4]->SetText(u"120");
  f5->edits[21]->SetText(u"00002000");
  f5->Ustanovit();
  EXPECT_EQ(utf8(f5->edits[4]->Text()), "120");
  EXPECT_EQ(utf8(f5->edits[21]->Text()), "00002000");
  EXPECT_TRUE(dialogs.empty());
}

}  // namespace
}  // namespace devices::test
