// The Дилок 7Т2 page's requests and replies: frames and LRC of every request its buttons send, in both register
// maps; routing of a reply by the pending request; commands, calibration and the calibration-mode keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "tests/console/support/esc_closes.h"
#include "tests/console/support/layout.h"
#include "tests/devices/support/dk72_fixture.h"
#include "tools/sim/dilok7t2.h"

namespace devices::test {
namespace {

using B = std::vector<std::uint8_t>;

TEST(Dk72Modbus, FramesAndHexValues) {
  EXPECT_EQ(u8(modbus::kadr_chteniya(1, 3, 0, 36)), ":010300000024D8\r\n");
  EXPECT_EQ(u8(modbus::kadr_chteniya(1, 3, 0, 39)), ":010300000027D5\r\n");
  EXPECT_EQ(u8(modbus::kadr_zapisi(0x111, 86, 1)), u8(modbus::kadr_zapisi(0x11, 86, 1)))
      << "only the low eight bits of the address";
  EXPECT_EQ(u8(modbus::kadr_zapisi(17, 86, -1)), sim::ModbusFrame({17, 6, 0, 86, 0xFF, 0xFF}) + "\r\n");
  std::vector<Integer> v(39);
  for (int i = 0; i < 39; ++i) v[i] = i * 1000 - 5;
  B want = {17, 16, 0, 0, 0, 39, 0x4E};
  for (Integer x : v) {
    want.push_back(std::uint8_t(x >> 8));
    want.push_back(std::uint8_t(x));
  }
  EXPECT_EQ(u8(modbus::kadr_zapisi_blok(17, 0, v)), sim::ModbusFrame(want) + "\r\n");

  struct {
    const char16_t* text;
    int want;
  } cases[] = {{u"FFFF", -1}, {u"8000", -32768}, {u"00ff", 255}, {u"7FFF", 32767},
               {u"12G4", 0},  {u"", 0},          {u"12345", 0},  {u"1A", 26}};
  for (auto& c : cases) EXPECT_EQ(modbus::hex_v_chislo(c.text), c.want) << u8(c.text);
  EXPECT_EQ(modbus::hex_cifra(u'B'), 11);
  EXPECT_EQ(modbus::hex_cifra(u'b'), 0);
}

TEST(Dk72Modbus, RepliesAreReadSafely) {
  const String r = u"$~:110304ABCD12";
  EXPECT_EQ(modbus::registr(r, 0), 0xABCD);
  EXPECT_EQ(modbus::registr(r, 1), 0x12) << "a partial last register reads the digits present";
  EXPECT_EQ(modbus::registr(r, 2), 0);
  EXPECT_EQ(modbus::registr(u"$~:1103", 0), 0);
  EXPECT_EQ(modbus::registr(u"$~:110304AB-D", 0), 0);
  int kod = -1;
  EXPECT_TRUE(modbus::iskluchenie(u"$~:118302", &kod));
  EXPECT_EQ(kod, 2);
  EXPECT_FALSE(modbus::iskluchenie(u"$~:110304ABCD", &kod));
  EXPECT_FALSE(modbus::iskluchenie(u"$~:11", &kod));
}

class Dk72PageTest : public Dk72Test {};

// The bytes of the Modbus request in a prepared command ("!#:", the bytes and their LRC in hexadecimal, CR LF).
B RequestOf(const std::string& prepared) {
  B q;
  if (prepared.size() < 5 || prepared.compare(0, 3, "!#:") != 0) return q;
  for (std::size_t i = 3; i + 3 < prepared.size(); i += 2)
    q.push_back(static_cast<std::uint8_t>(std::stoi(prepared.substr(i, 2), nullptr, 16)));
  if (!q.empty()) q.pop_back();  // the LRC, checked by framing the bytes again
  return q;
}

// Every request the page's buttons send, in both maps, put to a simulated unit of the firmware the page was shown
// for and held to what the unit answers or does, in the unit's own terms: the registers it holds for its settings,
// meters and calibration; the one register a command or reset changes, to the action's value; a statistics clear,
// a full reset, an automatic calibration. The unit names no place for its statistics block, energy meter and dead
// zone: those requests are held to their frames.
TEST_F(Dk72PageTest, EveryButtonAsksTheUnitForWhatItsActionNames) {
  using Unit = sim::Dilok7t2Unit;
  using Check = std::function<void(const Unit& before, const Unit& after, const B& request, const B& answer)>;
  // A read answered with these registers of the unit, by function fn.
  auto reads = [](std::uint8_t fn, std::function<std::vector<std::uint16_t>(const Unit&)> held) -> Check {
    return [fn, held](const Unit&, const Unit& u, const B&, const B& a) {
      const std::vector<std::uint16_t> regs = held(u);
      B want = {17, fn, std::uint8_t(2 * regs.size())};
      for (std::uint16_t r : regs) {
        want.push_back(std::uint8_t(r >> 8));
        want.push_back(std::uint8_t(r));
      }
      EXPECT_EQ(a, want);
    };
  };
  auto block = [](int (Unit::*first)() const, int count) {
    return [first, count](const Unit& u) {
      return std::vector<std::uint16_t>(u.holding.begin() + (u.*first)(), u.holding.begin() + (u.*first)() + count);
    };
  };
  const Check settings = reads(3, [](const Unit& u) {
    return std::vector<std::uint16_t>(u.holding.begin(), u.holding.begin() + u.SettingsCount());
  });
  const Check meters = reads(4, block(&Unit::MeterBase, 4)), calibration = reads(3, block(&Unit::CalibrationBase, 10));
  // A write of value to this one register of the unit, which changes nothing else and counts no full reset.
  auto sets = [](int (Unit::*reg)() const, std::uint16_t value) -> Check {
    return [reg, value](const Unit& b, const Unit& u, const B& q, const B&) {
      EXPECT_EQ(q[1], 6) << "a write of one register";
      auto want = b.holding;
      want[static_cast<std::size_t>((u.*reg)())] = value;
      EXPECT_EQ(u.holding, want);
      EXPECT_EQ(u.resets, b.resets);
    };
  };
  auto frame = [](B bytes) -> Check {
    return [bytes](const Unit&, const Unit&, const B& q, const B&) { EXPECT_EQ(q, bytes); };
  };
  const Check clears = [](const Unit& b, const Unit& u, const B&, const B&) { EXPECT_EQ(u.clears, b.clears + 1); };
  const Check fullReset = [](const Unit& b, const Unit& u, const B&, const B&) { EXPECT_EQ(u.resets, b.resets + 1); };
  // An automatic calibration run by a read of its one register.
  auto calibrates = [](int reg) -> Check {
    return [reg](const Unit&, const Unit& u, const B&, const B& a) {
      EXPECT_EQ(u.calibrations, std::vector<int>{reg});
      EXPECT_EQ(a.size(), 5u) << "one register read";
    };
  };
  struct Case {
    int button;
    const char* version;
    Integer komanda;
    Check asks;
  } cases[] = {
      {1, "26", zapros::ChtenieUstavok, settings},
      {1, "27", zapros::ChtenieUstavok, settings},
      {3, "26", zapros::Statistika, frame({17, 4, 0, 36, 0, 32})},
      {4, "27", zapros::OchistkaStatistiki, clears},
      {5, "26", zapros::Schetchiki, meters},
      {12, "27", zapros::Energiya, frame({17, 4, 0, 68, 0, 2})},
      {7, "26", zapros::Avto, sets(&Unit::CommandRegister, 0)},
      {8, "26", zapros::Pusk, sets(&Unit::CommandRegister, 3)},
      {8, "27", zapros::Pusk, sets(&Unit::CommandRegister, 3)},
      {8, "", zapros::Pusk, sets(&Unit::CommandRegister, 3)},  // no version reported: the old map
      {9, "27", zapros::Stop, sets(&Unit::CommandRegister, 2)},
      {10, "26", zapros::SbrosAvarii, sets(&Unit::ResetRegister, 0)},
      {11, "27", zapros::PolnyiSbros, fullReset},
      {14, "26", zapros::ChtenieYustirovki, calibration},
      {14, "27", zapros::ChtenieYustirovki, calibration},
      {16, "26", zapros::ChtenieZony, frame({17, 3, 0, 86, 0, 1})},
      {18, "27", zapros::Avto0, calibrates(80)},
      {19, "27", zapros::Avto20Uroven, calibrates(79)},
      {20, "26", zapros::Avto20Davlenie, calibrates(78)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "button " << c.button << " version " << c.version);
    if (c.version[0] == 0) SozdatDK7_2(u"17"), unit_id = console::schetchik_ustroistv;
    Show(c.version);
    link.dials.clear();
    form->sButton[c.button]->Click();
    ASSERT_EQ(link.dials.size(), 1u);
    EXPECT_EQ(link.dials[0].telefon, "89001234567");
    EXPECT_EQ(link.dials[0].kod, 2);
    EXPECT_EQ(form->Komanda, c.komanda);
    const B q = RequestOf(link.dials[0].prepared);
    EXPECT_EQ(link.dials[0].prepared, Prepared(q)) << "framed with its LRC";
    Unit unit(17, std::atoi(c.version));
    unit.FactorySettings();
    // The command and reset registers hold what no action writes, so that a write elsewhere shows.
    unit.holding[static_cast<std::size_t>(unit.CommandRegister())] = 0xFFFF;
    unit.holding[static_cast<std::size_t>(unit.ResetRegister())] = 0xFFFF;
    const Unit before = unit;
    const std::optional<B> answer = unit.Answer(q);
    ASSERT_TRUE(answer.has_value());
    ASSERT_GE(answer->size(), 2u);
    ASSERT_EQ((*answer)[1], q[1]) << "answered, not refused";
    c.asks(before, unit, q, *answer);
  }
}

TEST_F(Dk72PageTest, NoTelephoneSendsNothing) {
  console::zapisat_parametr(1, 0, u"", 0);
  Show("26");
  form->sButton[8]->Click();
  form->sButton[1]->Click();
  EXPECT_TRUE(link.dials.empty());
  EXPECT_EQ(form->Komanda, zapros::Pusk) << "commands set the request code before the telephone test";
}

// A page shown with no unit number (its selection no longer names a record) sends nothing: address 0 is the
// line's broadcast, which every unit on it would take.
TEST_F(Dk72PageTest, NoUnitNumberSendsNothing) {
  Show("26");
  console::vybrannoe_ustroistvo = -1;
  form->FormShow(form);
  ASSERT_TRUE(form->nomer.empty());
  form->sEdit[46]->SetText(u"5");
  for (int button : {8, 4, 1, 6}) {
    form->sButton[button]->Click();
    EXPECT_TRUE(link.dials.empty()) << "button " << button;
    EXPECT_EQ(form->Komanda, zapros::Net) << "button " << button;
  }
}

TEST_F(Dk72PageTest, RefusedDialKeepsThePendingRequest) {
  Show("26");
  form->sButton[1]->Click();
  link.busy = true;
  form->sButton[3]->Click();
  EXPECT_EQ(form->Komanda, zapros::ChtenieUstavok) << "the reply in flight still goes to the settings read";
}

TEST_F(Dk72PageTest, RepliesRouteByThePendingRequest) {
  Show("26");
  struct Case {
    Integer komanda;
    const char* log;
  } cases[] = {
      {zapros::ZapisUstavok, "Записаны уставки "},
      {zapros::Pusk, "Команда \"Пуск\" для Дилок 7т2"},
      {zapros::OchistkaStatistiki, "Команда \"Очистить статистику\""},
      {zapros::Stop, "Команда \"Стоп\" для Дилок 7т2"},
      {zapros::SbrosAvarii, "Команда \"Сброс аварий\" для Дилок 7т2"},
      {zapros::PolnyiSbros, "Команда \"Сброс\" для Дилок 7т2"},
      {zapros::Avto, "Команда \"Автоматический режим\" для Дилок 7т2"},
      {zapros::ZapisYustirovki, "Записаны параметры юстировки"},
      {zapros::ZapisZony, "Записана \"Зона нечувствительности\""},
      {zapros::Avto0, "Проведена автоюстировка по эталонному току 0 Ма"},
      {zapros::Avto20Uroven, "Проведена автоюстировка по эталонному току 20 Ма уровня"},
      {zapros::Avto20Davlenie, "Проведена автоюстировка по эталонному току 20Ма  давления"},
  };
  for (const Case& c : cases) {
    form->Komanda = c.komanda;
    const int before = link.otboi_count;
    form->RazbotOtveta(Reply({17, 6, 0, 57, 0, 3}));
    EXPECT_EQ(Events().back(), c.log);
    EXPECT_EQ(link.otboi_count, before + 1) << c.log;
  }
  // Nothing pending (the page was shown again) or a code no request uses: ignored.
  for (Integer k : {0, 1, 10, 22}) {
    form->Komanda = k;
    const std::size_t events = Events().size();
    const int before = link.otboi_count;
    form->RazbotOtveta(ReadReply(3, {1, 2}));
    EXPECT_EQ(Events().size(), events);
    EXPECT_EQ(link.otboi_count, before);
  }
  // The read codes go to their parsers.
  form->Komanda = zapros::ChtenieZony;
  form->RazbotOtveta(ReadReply(3, {7}));
  EXPECT_EQ(Text(65), "7");
  form->Komanda = zapros::ChtenieYustirovki;
  form->RazbotOtveta(ReadReply(3, {0xFFFF, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(Text(55), "65535") << "coefficients are unsigned";
  EXPECT_EQ(Text(64), "9");
}

TEST_F(Dk72PageTest, ExceptionReplyIsLoggedAsARefusal) {
  Show("27");
  form->sButton[8]->Click();
  form->RazbotOtveta(Reply({17, 0x86, 2}));
  ASSERT_FALSE(Events().empty());
  EXPECT_EQ(Events().back(), "Дилок 7т2 № 17: устройство отклонило запрос, код ошибки 2");
  EXPECT_EQ(link.otboi_count, 1);
  form->Komanda = zapros::Statistika;
  form->RazbotOtveta(Reply({17, 0x84, 3}));
  EXPECT_EQ(form->statEdit[0]->Text(), u"") << "not parsed as data";
}

TEST_F(Dk72PageTest, DeadZoneAndCoefficientWritesCheckTheirFields) {
  rezhim_yustirovki = true;
  form->Show();
  Show("27");
  for (const char* bad : {"", "x", "70000", "-40000"}) {
    Type(65, bad);
    form->sButton[17]->SetFocus();
    form->sButton[17]->Click();
    EXPECT_TRUE(form->sEdit[65]->Focused()) << "the field at fault takes the focus: " << bad;
  }
  EXPECT_EQ(messages, std::vector<std::string>(4, "Ошибка. ЗОНА НЕЧУВСТВИТЕЛЬНОСТИ"));
  Type(65, " -1 ");
  form->sButton[17]->Click();
  ASSERT_EQ(link.dials.size(), 1u);
  EXPECT_EQ(link.dials[0].prepared, Prepared({17, 6, 0, 86, 0xFF, 0xFF}));
  EXPECT_EQ(form->Komanda, zapros::ZapisZony);

  messages.clear();
  for (int k = 0; k < 9; ++k) Type(55 + k, std::to_string(k + 1));
  Type(64, "");
  form->sButton[15]->SetFocus();
  form->sButton[15]->Click();
  EXPECT_EQ(messages, std::vector<std::string>{"Ошибка"});
  EXPECT_TRUE(form->sEdit[64]->Focused());
  EXPECT_EQ(link.dials.size(), 1u) << "nothing sent";
  EXPECT_EQ(novye_koef_yustirovki[8], 9) << "the first nine were taken";
  Type(64, "65535");
  form->sButton[15]->Click();
  ASSERT_EQ(link.dials.size(), 2u);
  EXPECT_EQ(link.dials[1].prepared,
            Prepared({17, 16, 0, 68, 0, 10, 20, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0xFF, 0xFF}));
  EXPECT_EQ(form->Komanda, zapros::ZapisYustirovki);
}

TEST_F(Dk72PageTest, CoefficientReadEmptiesTheFieldsFirst) {
  console::zapisat_parametr(1, 0, u"", 0);
  Show("26");
  Type(55, "5");
  Type(65, "5");
  form->sButton[14]->Click();
  EXPECT_EQ(Text(55), "");
  EXPECT_EQ(Text(65), "");
}

TEST_F(Dk72PageTest, CalibrationModeKeySequence) {
  using F = forms::TShiftStateFlag;
  Show("26");
  EXPECT_FALSE(form->sPanel4->Visible());
  auto key = [&](char c, forms::TShiftState s) {
    win::WORD k = static_cast<win::WORD>(c);
    form->FormKeyDown(form, k, s);
  };
  const forms::TShiftState ctrl{F::ssCtrl}, ctrlShift{F::ssCtrl, F::ssShift};
  for (char c : std::string("RTBNA")) key(c, ctrl);
  key('S', {});  // without Ctrl: neither advances nor resets
  EXPECT_EQ(form->icnt, 6);
  key(17, ctrl);  // Ctrl itself again: the count starts over
  EXPECT_EQ(form->icnt, 1);
  for (char c : std::string("rtbna")) key(c, ctrlShift);
  EXPECT_FALSE(rezhim_yustirovki);
  key('s', ctrl);
  EXPECT_TRUE(rezhim_yustirovki);
  EXPECT_EQ(form->icnt, 1);
  EXPECT_TRUE(form->sPanel4->Visible());
  EXPECT_TRUE(form->sButton[18]->Visible());
  form->FormShow(form);
  EXPECT_TRUE(form->sButton[16]->Visible()) << "the mode stays open for the run";
}

// Esc closes the page as it closes every other device window, whichever tab and field the user was in; a list that
// is dropped down takes the first Esc and only closes. The calibration keys, held with Ctrl, still reach the page's
// own key handler, and Ctrl+Esc is one of its wrong letters, not a closing.
TEST_F(Dk72PageTest, EscClosesThePageWhereverTheFocusIs) {
  namespace clk = rtl::clock;
  clk::SetAutoAdvance(true);
  console::zapisat_parametr(unit_id, 35, u"26", 0);
  console::vybrannoe_ustroistvo = console::spisok_ustroistv.Count() - 1;
  const console::test::EscCase<TForm9> cases[] = {
      {"setting", &TForm9::tabUstavki, [](TForm9& f) -> forms::TWinControl* { return f.sEdit[1]; }, false},
      {"coefficient", &TForm9::tabYustirovka, [](TForm9& f) -> forms::TWinControl* { return f.sEdit[55]; }, false},
      {"input state", &TForm9::tabUstavki, [](TForm9& f) -> forms::TWinControl* { return f.sComboBox1; }, true},
  };
  console::test::ExpectEscClosesFromEach(*form, cases);
  clk::SetAutoAdvance(false);

  const forms::TShiftState ctrl{forms::TShiftStateFlag::ssCtrl};
  const auto press = [&](win::WORD k) {
    form->OnKeyDown(form, k, ctrl);
    return k;
  };
  for (char c : std::string("RTB")) press(static_cast<win::WORD>(c));
  EXPECT_EQ(form->icnt, 4);
  EXPECT_EQ(press(win::VK_ESCAPE), win::VK_ESCAPE) << "Ctrl+Esc taken as a closing";
  EXPECT_EQ(form->icnt, 1);
  for (char c : std::string("RTBNAS")) press(static_cast<win::WORD>(c));
  EXPECT_TRUE(rezhim_yustirovki);
}

TEST_F(Dk72PageTest, ShowingEmptiesTheTabsAndClearsTheRequest) {
  Show("27");
  form->sButton[3]->Click();
  Type(1, "5");
  form->sCheckBox[1]->SetChecked(true);
  form->sComboBox1->SetItemIndex(2);
  Show("26");
  EXPECT_EQ(form->Komanda, 0);
  EXPECT_EQ(form->versia_DK72, 26);
  EXPECT_EQ(u8(form->nomer), "17");
  EXPECT_EQ(console::tip_adresata, console::kind::Dilok7T2);
  EXPECT_EQ(Text(1), "");
  EXPECT_FALSE(form->sCheckBox[1]->Checked());
  EXPECT_EQ(form->sComboBox1->ItemIndex(), -1);
  // П34..П36 are settings of the new register map only: shown for an older unit they are closed, for a newer one
  // open to be typed in before any read, whichever unit the page showed before.
  for (const auto& [version, open] : {std::pair{"26", false}, {"27", true}, {"н/д", false}, {"27", true}}) {
    SCOPED_TRACE(version);
    Show(version);
    for (int n : {49, 50, 51}) {
      EXPECT_EQ(form->sEdit[n]->Enabled(), open) << n;
      EXPECT_EQ(Text(n), "") << n;
    }
  }
}

// A window drawn for a denser screen draws its save and load pictures anew, as large as the density makes its
// buttons and as sharp as at 96 pixels per inch: the diskette's label where the grid puts it, no blended pixels.
TEST_F(Dk72PageTest, SaveAndLoadPicturesAreDrawnAtTheWindowsDensity) {
  int drawnAt = 96;
  for (const auto& [ppi, side] : {std::pair{144, 24}, {192, 32}}) {
    SCOPED_TRACE(ppi);
    form->ChangeScale(ppi, drawnAt);  // as the forms of a denser desktop are scaled
    drawnAt = ppi;
    for (std::size_t n = 1; n <= 4; ++n) {
      forms::TBitmap* g = form->sSpeedButton[n]->Glyph();
      ASSERT_EQ(g->Width(), side) << n;
      ASSERT_EQ(g->Height(), side) << n;
    }
    forms::TCanvas* c = form->sSpeedButton[3]->Glyph()->Canvas();
    EXPECT_EQ(c->Pixels(side / 2, side * 5 / 16), forms::clWhite) << "the label";
    EXPECT_EQ(c->Pixels(side * 3 / 16 - 1, side * 5 / 16), forms::clNavy) << "the diskette beside it";
    EXPECT_EQ(c->Pixels(0, side - 1), forms::clOlive) << "the colour left out";
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const forms::TColor p = c->Pixels(x, y);
        ASSERT_TRUE(p == forms::clWhite || p == forms::clNavy || p == forms::clOlive || p == forms::clSilver ||
                    p == forms::clBlack)
            << x << "," << y << ": " << p;
      }
  }
}

// The settings' rows and the statistics' blocks stand in as many columns as their page is wide enough for, in their
// order reading down then across, the columns no taller than they must be; at the window's design size in one
// column, as designed, and the page scrolls down only where even its columns cannot hold the rows.
TEST_F(Dk72PageTest, TheRowsLayOutInAsManyColumnsAsTheirPageHolds) {
  std::vector<forms::TControl*> ustavki;  // the first control of each settings row
  forms::TWinControl* box = form->sEdit[1]->Parent();
  for (int i = 0; i < box->ControlCount(); ++i)
    if (dynamic_cast<skin::TsLabel*>(box->Controls(i)) || dynamic_cast<skin::TsCheckBox*>(box->Controls(i)))
      ustavki.push_back(box->Controls(i));
  forms::TWinControl* values = form->gbOshibki->Parent();  // the first control of each statistics block
  const std::vector<forms::TControl*> statistika = {console::test::ChildWithCaption(values, "Ток максимальный"),
                                                    form->gbOshibki,
                                                    console::test::ChildWithCaption(values, "Буфер ошибок")};
  const struct {
    int width, height;  // the window's client area
    forms::TTabSheet* page;
    int columns;
    bool scrolls;
  } cases[] = {{640, 520, form->tabUstavki, 1, true},     {1240, 900, form->tabUstavki, 1, true},
               {1260, 900, form->tabUstavki, 2, false},   {1300, 560, form->tabUstavki, 2, true},
               {1880, 520, form->tabUstavki, 3, false},   {640, 520, form->tabStatistika, 1, true},
               {1240, 700, form->tabStatistika, 2, true}, {1240, 960, form->tabStatistika, 2, false},
               {1840, 700, form->tabStatistika, 3, false}};
  Show("27");
  form->Show();
  for (const auto& c : cases) {
    const bool settings = c.page == form->tabUstavki;
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (settings ? " settings" : " statistics"));
    form->sPageControl1->SetActivePage(static_cast<skin::TsTabSheet*>(c.page));
    form->SetClientSize(c.width, c.height);
    const std::vector<forms::TControl*>& rows = settings ? ustavki : statistika;
    auto* scroller = static_cast<forms::TScrollingWinControl*>(rows[0]->Parent());
    EXPECT_EQ(scroller->VertScrollBar()->IsScrollBarVisible(), c.scrolls);
    int columns = 1;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      forms::TControl *above = rows[i - 1], *row = rows[i];
      if (row->Left() == above->Left()) {
        EXPECT_GE(row->Top(), above->Top() + above->Height()) << "not below the row before it";
      } else {
        ++columns;
        EXPECT_GT(row->Left(), above->Left() + (settings ? 600 : 570)) << "not right of the column before";
        EXPECT_EQ(row->Top() + scroller->VertScrollBar()->Position(), 4) << "a column begun lower than the page's top";
      }
    }
    EXPECT_EQ(columns, c.columns);
    for (int i = 0; i < scroller->ControlCount(); ++i) {
      forms::TControl* k = scroller->Controls(i);
      EXPECT_LE(k->Left() + k->Width(), std::max(scroller->ClientWidth(), settings ? 610 : 588)) << "past the page";
    }
    if (c.columns == 1) {
      EXPECT_EQ(rows[0]->Left(), 8);
      EXPECT_EQ(rows[0]->Top() + scroller->VertScrollBar()->Position(), settings ? 4 : 24) << "not as designed";
    }
  }
}

}  // namespace
}  // namespace devices::test
