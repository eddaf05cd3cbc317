// The Дилок ВЛ1 device: code conversions both ways, its status line, and its window's settings reply, memory
// column and writes.
#include "tests/console/support/layout.h"
#include "tests/devices/support/device_fixture.h"

namespace devices::test {
namespace {

using console::kind::DilokVL1;

TEST(MinMax, CodesOfLimits) {
  struct Case {
    int t, td;
    long double min, max, range;
    const char* codes;
  } cases[] = {
      {1, 1, 0.20L, 0.80L, 1.00L, "672288"},                                         // MPa, 4-20 mA
      {1, 0, 0.20L, 0.80L, 1.00L, "640160"},                                         // MPa, 0-5 mA
      {3, 1, 4, 20, 1.00L, "800160"},                                                // mA
      {3, 0, 0, 5, 1.00L, "800000"},         {0, 1, 0, 102, 1.00L, "800160"},        // metres: 102 m of water is 1 MPa
      {2, 1, 0, 10.2L, 1.00L, "800160"},                                             // "атм"
      {1, 1, 0.05L, 0.10L, 1.00L, "224192"}, {7, 1, 0.20L, 0.80L, 1.00L, "000000"},  // no unit
  };
  for (const Case& c : cases) EXPECT_EQ(utf8(Min_Max(c.t, c.td, c.min, c.max, c.range)), c.codes) << c.t << c.td;
  EXPECT_EQ(kod_predela(1, 1, 2.0L, 1.00L), 1440) << "beyond the scale the code has four digits";
}

TEST(VTriTsifry, EditTexts) {
  struct Case {
    bool dve;
    long double x;
    const char* text;
  } cases[] = {
      {false, 0.80004L, "080"},
      {true, 81.604L, "816"},
      {false, 8.16L, "816"},
      {true, 4, "040"},
      {true, 20, "200"},
      {false, 0, "000"},
      {true, 0, "000"},
      // Values with more whole digits than the mask are not shown cut (they would be written back tenfold small).
      {false, 10.2L, ""},
      {true, 122.4L, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8(v_tri_tsifry(c.dve, c.x)), c.text) << double(c.x);
}

class VlTest : public DeviceTest {
 protected:
  // Unit 005 with channel 1 in the given unit and channel 2 in MPa, selected, window shown.
  rtl::Integer otkryt(int edinica1 = 1) {
    const rtl::Integer id = vybrat(DilokVL1, u"005");
    auto& r = console::ustroistvo(console::naiti_po_id(id));
    r.edinitsa1 = edinica1;
    r.edinitsa2 = 1;
    f8->FormShow(nullptr);
    return id;
  }
};

// Reply data: channel 1 4-20 mA range 1.00 max 672 min 288; channel 2 0-5 mA range 1.60 max 800 min 160; alarm on.
const char16_t* kOtvet = u"~005u1100672288016080016011";

TEST_F(VlTest, SettingsReplyInEachUnit) {
  otkryt(1);
  EXPECT_EQ(utf8(f8->Caption()), "Уставки Дилок ВЛ-1   № 005");
  f8->poluchili_otvet_VL(kOtvet);
  EXPECT_EQ(log().back(), "Получены уставки для ВЛ-1 № 005");
  EXPECT_EQ(f8->kanaly[0].tip->ItemIndex(), 1);
  EXPECT_EQ(f8->kanaly[1].tip->ItemIndex(), 0);
  EXPECT_EQ(f8->tip_avarii->ItemIndex(), 1);
  EXPECT_EQ(utf8(f8->kanaly[0].predel->EditText()), "1,00");
  EXPECT_EQ(utf8(f8->kanaly[1].predel->EditText()), "1,60");
  EXPECT_EQ(utf8(f8->kanaly[0].maks->EditText()), "0,80");
  EXPECT_EQ(utf8(f8->kanaly[0].min->EditText()), "0,20");

  struct Case {
    int edinica;
    const char* edit;
    const char* memory;
  } cases[] = {{0, "81,6", "81,60 м"}, {1, "0,80", "0,80 МПа"}, {2, "8,16", "8,16 атм"}, {3, "16,8", "16,80 мA"}};
  for (const Case& c : cases) {
    f8->kanaly[0].edinitsy->SetItemIndex(c.edinica);
    f8->smena_edinits(0);
    EXPECT_EQ(utf8(f8->kanaly[0].maks->EditText()), c.edit) << c.edinica;
    EXPECT_EQ(utf8(f8->kanaly[0].p_maks->Caption()), c.memory) << c.edinica;
    EXPECT_EQ(console::ustroistvo(console::vybrannoe_ustroistvo).edinitsa1, c.edinica);
  }
  EXPECT_EQ(utf8(f8->kanaly[0].p_tip->Caption()), "4 - 20 мА");
  EXPECT_EQ(utf8(f8->kanaly[0].p_predel->Caption()), "1,00 МПа");
  EXPECT_EQ(utf8(f8->p_avariya->Caption()), "Нормально включен");

  // A value the mask cannot hold leaves the edit empty instead of showing it a digit short.
  f8->kanaly[1].edinitsy->SetItemIndex(2);
  f8->smena_edinits(1);
  EXPECT_EQ(utf8(f8->kanaly[1].maks->Text()), "") << "1.6 MPa is 16.32 атм";
  EXPECT_EQ(utf8(f8->kanaly[1].p_maks->Caption()), "16,32 атм");

  // A limit below the loop's 4 mA is a negative value: an empty edit and "?" in the memory column.
  f8->kanaly[0].edinitsy->SetItemIndex(0);
  f8->poluchili_otvet_VL(u"~005u1100672100016080016011");
  f8->smena_edinits(0);
  EXPECT_EQ(utf8(f8->kanaly[0].min->Text()), "");
  EXPECT_EQ(utf8(f8->kanaly[0].p_min->Caption()), "?");
  EXPECT_EQ(utf8(f8->kanaly[0].maks->EditText()), "81,6");

  // A channel whose range is not a number keeps its fields; the other channel is still filled.
  f8->poluchili_otvet_VL(u"~005u1?00480288012080016011");
  EXPECT_EQ(utf8(f8->kanaly[0].maks->EditText()), "81,6");
  EXPECT_EQ(utf8(f8->kanaly[1].predel->EditText()), "1,20");
}

// The limits' masks are those of the units the window opens with, whatever unit was chosen last: a limit read in
// shows, and goes back, as the value it is.
TEST_F(VlTest, LimitMasksFollowTheUnitShown) {
  otkryt(1);  // channel 1 in MPa
  const rtl::Integer id = vybrat(DilokVL1, u"006");
  console::ustroistvo(console::naiti_po_id(id)).edinitsa1 = 0;  // metres
  f8->FormShow(nullptr);
  f8->poluchili_otvet_VL(u"~006u1100672288016080016011");
  EXPECT_EQ(utf8(f8->kanaly[0].maks->EditText()), "81,6");
  EXPECT_EQ(utf8(f8->kanaly[0].min->EditText()), "20,4");
  f8->kanaly[0].vybor->SetChecked(true);
  f8->Ustanovit();
  EXPECT_EQ(utf8(f8->stroka_dlia_vtoroi_peredachi()), ramka("#VLN006W1672288"));
}

// Each channel block heads its stored values "Память" and its unit values "Устройство".
TEST_F(VlTest, ChannelColumnsHaveTheirHeaders) {
  using console::test::ChildWithCaption;
  using console::test::HeadsColumn;
  for (const auto& c : f8->kanaly) {
    auto* g = c.p_tip->Parent();
    for (forms::TControl* m : std::initializer_list<forms::TControl*>{c.p_tip, c.p_predel, c.p_maks, c.p_min})
      EXPECT_TRUE(HeadsColumn(ChildWithCaption(g, "Память"), m));
    for (forms::TControl* e : std::initializer_list<forms::TControl*>{c.tip, c.predel, c.maks, c.min})
      EXPECT_TRUE(HeadsColumn(ChildWithCaption(g, "Устройство"), e));
  }
}

TEST_F(VlTest, ChannelWriteAndItsChecks) {
  otkryt(1);
  f8->Show();
  f8->bUstanovit->SetFocus();
  f8->Ustanovit();
  EXPECT_EQ(messages, std::vector<std::string>{"Не выбран параметр для установки"});
  EXPECT_TRUE(f8->kanaly[0].vybor->Focused()) << "the focus goes to the choice";
  EXPECT_FALSE(f8->kanaly[0].vybor->Checked() || f8->kanaly[1].vybor->Checked() || f8->vybor_avarii->Checked())
      << "no radio button is checked by taking the focus";
  f8->kanaly[0].vybor->SetChecked(true);
  const auto& k1 = f8->kanaly[0];
  struct Case {
    int tip;
    const char16_t *range, *max, *min;
    std::vector<std::string> messages;  // none when the write goes out
    forms::TWinControl* focused;        // the field of the error, or the button pressed
  } cases[] = {
      {-1, u"100", u"080", u"020", {"Не указан тип датчика"}, k1.tip},
      // An empty range names the missing type too; with both missing the message comes for each.
      {1, u"", u"080", u"020", {"Не указан тип датчика"}, k1.predel},
      {-1, u"", u"080", u"020", {"Не указан тип датчика", "Не указан тип датчика"}, k1.tip},
      {1, u"1", u"080", u"020", {"НЕПРАВИЛЬНО УКАЗАНО ПРЕДЕЛЬНОЕ ЗНАЧЕНИЕ ДАТЧИКА КАНАЛА № 1"}, k1.predel},
      {1, u"000", u"080", u"020", {"НЕПРАВИЛЬНО УКАЗАНО ПРЕДЕЛЬНОЕ ЗНАЧЕНИЕ ДАТЧИКА КАНАЛА № 1"}, k1.predel},
      {1, u"100", u"", u"020", {"НЕПРАВИЛЬНО УКАЗАНО МАКСИМАЛЬНОЕ ЗНАЧЕНИЕ ДАТЧИКА КАНАЛА № 1"}, k1.maks},
      {1,
       u"100",
       u"200",
       u"020",
       {"НЕПРАВИЛЬНО УКАЗАНО МАКСИМАЛЬНОЕ ЗНАЧЕНИЕ ДАТЧИКА КАНАЛА № 1"},
       k1.maks},  // beyond scale
      {1, u"100", u"080", u"0", {"НЕПРАВИЛЬНО УКАЗАНО МИНИМАЛЬНОЕ ЗНАЧЕНИЕ ДАТЧИКА КАНАЛА № 1"}, k1.min},
      {1, u"100", u"080", u"020", {}, f8->bUstanovit},
  };
  for (const Case& c : cases) {
    messages.clear();
    console::podgotovlennaya_komanda.clear();
    f8->kanaly[0].tip->SetItemIndex(c.tip);
    f8->kanaly[0].predel->SetText(c.range);
    f8->kanaly[0].maks->SetText(c.max);
    f8->kanaly[0].min->SetText(c.min);
    view.lines.clear();
    f8->bUstanovit->SetFocus();
    f8->Ustanovit();
    EXPECT_EQ(messages, c.messages);
    EXPECT_TRUE(c.focused->Focused()) << c.messages.size();
    EXPECT_EQ(prepared(), c.messages.empty() ? ramka("#VLN005D11100") : "");
    // Logged once the write is prepared, whether or not the link takes the call (here it refuses).
    EXPECT_EQ(log(), c.messages.empty() ? std::vector<std::string>{"Изменение уставок ВЛ-1 № 005"}
                                        : std::vector<std::string>{});
  }
  EXPECT_EQ(utf8(f8->stroka_dlia_vtoroi_peredachi()), ramka("#VLN005W1672288"));

  f8->vybor_avarii->SetChecked(true);
  messages.clear();
  f8->Ustanovit();
  EXPECT_EQ(messages, std::vector<std::string>{"Не указан тип аварии"});
  EXPECT_TRUE(f8->tip_avarii->Focused());
  f8->tip_avarii->SetItemIndex(0);
  view.lines.clear();
  f8->Ustanovit();
  EXPECT_EQ(prepared(), ramka("#VLN005B0"));
  EXPECT_EQ(log(), std::vector<std::string>{"Изменение уставок ВЛ-1 № 005"});
  EXPECT_EQ(f8->chto_peredaem, 1);
  // The channel's limits line went with its own write: no "D" answer in this call sends it again.
  EXPECT_EQ(utf8(f8->stroka_dlia_vtoroi_peredachi()), "");
  f8->Hide();
}

TEST_F(VlTest, HideKeepsTheReplyAndTheRouting) {
  const rtl::Integer id = otkryt();
  f8->poluchili_otvet_VL(kOtvet);
  console::ustroistvo(console::naiti_po_id(id)).ustavki.set(u"");
  f8->FormHide(nullptr);
  EXPECT_EQ(utf8(console::ustroistvo(console::naiti_po_id(id)).ustavki.str()), utf8(kOtvet));
  EXPECT_EQ(console::tip_adresata, DilokVL1);
  f8->FormShow(nullptr);
  EXPECT_EQ(f8->s_pam, rtl::String(kOtvet));
  // The memory column shows the stored reply at once, in the units the unit's record keeps.
  EXPECT_EQ(utf8(f8->kanaly[0].p_maks->Caption()), "0,80 МПа");
  EXPECT_EQ(utf8(f8->kanaly[1].p_predel->Caption()), "1,60 МПа");
  EXPECT_EQ(utf8(f8->p_avariya->Caption()), "Нормально включен");
  // A reply read now goes to the edits; the memory column keeps the reply stored before, to compare them.
  f8->poluchili_otvet_VL(u"~005u1100480288016080016011");
  f8->smena_edinits(0);
  EXPECT_EQ(utf8(f8->kanaly[0].maks->EditText()), "0,50");
  EXPECT_EQ(utf8(f8->kanaly[0].p_maks->Caption()), "0,80 МПа");
}

TEST_F(VlTest, StatusLine) {
  console::vremya_kontrollera = u"08:00:00";
  ras_VL(u"1005 11006720160800NS", u"");
  EXPECT_EQ(console::naiti_ustroistvo(u"005", DilokVL1), -1) << "the status parser adds no device";
  const rtl::Integer id = otkryt(1);
  ras_VL(u"1005 11006720160800NS", u"");
  EXPECT_EQ(value(id, 0), "08:00:00");
  EXPECT_EQ(value(id, 1), "0,80");
  EXPECT_EQ(state(id, 1), 0) << "no stored reply: no limits to judge";
  EXPECT_EQ(value(id, 2), "1,60");
  EXPECT_EQ(value(id, 3) + std::to_string(state(id, 3)), "Разомкнут0");
  EXPECT_EQ(value(id, 4) + std::to_string(state(id, 4)), "Замкнут1");

  console::ustroistvo(console::naiti_po_id(id)).ustavki.set(kOtvet);
  ras_VL(u"1005 11007000160800NN", u"");
  EXPECT_EQ(state(id, 1), 1) << "700 is above the stored maximum 672";
  // Each channel is judged by its own stored limits (288..672 and 160..800), the limits themselves within them.
  const struct {
    const char16_t *kod1, *kod2;
    int state1, state2;
  } limits[] = {{u"480", u"200", 0, 0}, {u"200", u"900", 1, 1}, {u"672", u"100", 0, 1}, {u"288", u"800", 0, 0}};
  for (const auto& c : limits) {
    ras_VL(rtl::String(u"1005 1100") + c.kod1 + u"0160" + c.kod2 + u"NN", u"");
    EXPECT_EQ(state(id, 1), c.state1) << utf8(c.kod1);
    EXPECT_EQ(state(id, 2), c.state2) << utf8(c.kod2);
  }
  ras_VL(u"1005 11000950100095NN", u"");
  EXPECT_EQ(value(id, 1), "неисправен");
  EXPECT_EQ(value(id, 2), "0,12") << "a 0-5 mA loop has no fault band";
  ras_VL(u"1005S", u"");
  EXPECT_EQ(value(id, 1) + std::to_string(state(id, 1)), "Ошибка связи1");
  EXPECT_EQ(value(id, 2), "0,12");
  // In mA a row shows the loop current: a 4-20 mA code over 40, a 0-5 mA code over 160.
  auto& zapis = console::ustroistvo(console::naiti_po_id(id));
  zapis.edinitsa1 = zapis.edinitsa2 = 3;
  ras_VL(u"1005 11006720160800NN", u"");
  EXPECT_EQ(value(id, 1), "16,80");
  EXPECT_EQ(value(id, 2), "5,00");
  EXPECT_THROW(ras_VL(u"1005 ?1006720160800NN", u""), rtl::EConvertError);
}

}  // namespace
}  // namespace devices::test
