#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/Kontroller.h"
#include "console/Razbor.h"
#include "support/model_fixture.h"

namespace console::test {
namespace {

using Model = ModelTest;

TEST_F(Model, ControllerRestartsTheModelAndIds) {
  SozdatLTR(u"89001234567");
  for (auto nomer : {u"001", u"002", u"003"}) sozdatUstroistvo(kind::Dilok7T, nomer);
  EXPECT_EQ(schetchik_ustroistv, 4);
  dobavit_ustroistvo(kind::LTR40, u"");
  EXPECT_EQ(devices(), "9:");
  EXPECT_EQ(ustroistvo(0).id, 1);
  EXPECT_EQ(spisok_parametrov.Count(), 0);
  dobavit_ustroistvo(kind::GELTA, u"0123");  // the number keeps three characters
  EXPECT_EQ(schetchik_ustroistv, 2);
  EXPECT_EQ(devices(), "9:,5:012");
}

TEST_F(Model, ParameterWriteUpdatesOrAppendsAndCutsToTwentyCharacters) {
  zapisat_parametr(3, 0, u"Опрос устройства заблокирован", 1);  // 29 characters
  EXPECT_EQ(value(3, 0), "Опрос устройства заб");
  zapisat_parametr(3, 0, u"Норма", 0);
  EXPECT_EQ(spisok_parametrov.Count(), 1);
  EXPECT_EQ(value(3, 0), "Норма");
  EXPECT_EQ(state(3, 0), 0);
  EXPECT_EQ(value(3, 1), "");
  EXPECT_EQ(naiti_parametr(4, 0), -1);
  // Values in ASCII, with letters of the code page or with a character it lacks, short or long: the first twenty
  // characters are kept as the code page writes them.
  const struct {
    const char16_t* text;
    const char* kept;
  } cases[] = {
      {u"12.5", "12.5"},
      {u"", ""},
      {u"01234567890123456789", "01234567890123456789"},
      {u"0123456789012345678901234", "01234567890123456789"},
      {u"01234567890123456789Норма", "01234567890123456789"},
      {u"0123456789012345678Н", "0123456789012345678Н"},
      {u"12 н/д", "12 н/д"},
      {u"a\U0001F600b", "a?b"},
      {u"\u20ACx", "€x"},
      {u"\u4E2Dx", "?x"},
  };
  for (const auto& c : cases) {
    zapisat_parametr(3, 0, c.text, 0);
    EXPECT_EQ(value(3, 0), c.kept) << c.kept;
  }
}

TEST_F(Model, LookupsMatchKindAndExactNumber) {
  SozdatLTR(u"8");
  dobavit_ustroistvo(kind::CIRN16, u"001");
  dobavit_ustroistvo(kind::Dilok7T, u"001");
  EXPECT_EQ(naiti_ustroistvo(u"001", kind::Dilok7T), 3);
  EXPECT_EQ(naiti_ustroistvo(u"001", kind::CIRN16), 2);
  EXPECT_EQ(naiti_ustroistvo(u"01", kind::CIRN16), -1);
  EXPECT_EQ(naiti_ustroistvo(u"001", kind::GELTA), -1);
  EXPECT_EQ(naiti_po_id(3), 2);
  EXPECT_EQ(naiti_po_id(7), -1);
}

// Lookups answer as a scan of the lists from the first record would, after every change that adds, moves or drops
// records: a device number that the model cut to three characters, the same device twice (the first is found),
// rows of an id no device has (they outlive a deletion of devices), and the model emptied by each of its ways.
TEST_F(Model, LookupsAnswerAsAScanFromTheFirstRecordAfterEveryChange) {
  const std::pair<int, const char16_t*> names[] = {
      {kind::Dilok7T, u"001"}, {kind::CIRN16, u"001"}, {kind::Dilok7T, u"002"}, {kind::GELTA, u"012"},
      {kind::GELTA, u"0123"},  {kind::Dilok7T, u"01"}, {kind::LTR40, u""},      {kind::Dilok7T2, u"31"}};
  const auto check = [&](const char* after) {
    for (auto [tip, nomer] : names) {
      rtl::Integer first = -1;
      for (rtl::Integer i = spisok_ustroistv.Count() - 1; i >= 0; --i)
        if (ustroistvo(i).tip == tip && ustroistvo(i).nomer.str() == nomer) first = ustroistvo(i).id;
      EXPECT_EQ(naiti_ustroistvo(nomer, tip), first) << after << " " << tip << ":" << utf8(nomer);
    }
    for (rtl::Integer id = 0; id <= schetchik_ustroistv + 1; ++id) {
      rtl::Integer index = -1;
      for (rtl::Integer i = spisok_ustroistv.Count() - 1; i >= 0; --i)
        if (ustroistvo(i).id == id) index = i;
      EXPECT_EQ(naiti_po_id(id), index) << after << " id " << id;
    }
    std::vector<rtl::Integer> ids{50};
    for (rtl::Integer id = 1; id <= schetchik_ustroistv + 1; ++id) ids.push_back(id);
    for (rtl::Integer id : ids) {
      for (rtl::Integer row = 0; row < 40; ++row) {
        rtl::Integer index = -1;
        for (rtl::Integer p = spisok_parametrov.Count() - 1; p >= 0; --p)
          if (parametr(p).id == id && parametr(p).parametr == row) index = p;
        EXPECT_EQ(naiti_parametr(id, row), index) << after << " id " << id << " row " << row;
      }
    }
  };
  SozdatLTR(u"89001234567");
  for (int i = 0; i < 6; ++i) sozdatUstroistvo(names[i].first, names[i].second);
  sozdatUstroistvo(kind::Dilok7T, u"001");  // the same device again
  zapisat_parametr(50, 2, u"без устройства", 1);
  for (rtl::Integer id = 1; id <= 7; ++id) zapisat_parametr(id, 17, rtl::IntToStr(id), 0);
  check("added");
  EXPECT_EQ(naiti_ustroistvo(u"012", kind::GELTA), 5);  // "0123" was kept as "012"
  udalit_parametry(3);
  check("rows of id 3 deleted");
  EXPECT_EQ(value(4, 17), "4");
  udalit_ustroistva();
  check("devices deleted");
  EXPECT_EQ(value(50, 2), "без устройства");
  sozdatUstroistvo(kind::Dilok7T, u"002");
  sozdatUstroistvo(kind::Dilok7T2, u"31");
  zapisat_parametr(9, 17, u"9", 0);
  check("added again");
  EXPECT_EQ(value(9, 17), "9");
  // Statuses in turn delete every device and make them again, each time more or fewer: the index's storage kept
  // from before never answers for a row that is gone, and grows for more rows than it held.
  for (int devices : {6, 2, 8, 0, 3}) {
    udalit_ustroistva();
    for (int i = 0; i < devices; ++i) sozdatUstroistvo(names[i % 6].first, names[i % 6].second);
    for (rtl::Integer id = 1; id <= schetchik_ustroistv; ++id) zapisat_parametr(id, 16, u"x", 0);
    check(("a status of " + std::to_string(devices) + " devices").c_str());
  }
  resetProcessState();
  check("process state reset");
  sozdatUstroistvo(kind::Dilok7T, u"001");
  SozdatLTR(u"8");
  check("controller made again");
}

// A device's rows written all at once, and written again at once by its parser, end as rows written one by one
// into a plain list do (each looked for from the first record, added at the end when missing): every record, its
// place and the row each lookup finds, whether or not the id had rows before and whatever came between.
TEST_F(Model, RowsWrittenAtOnceEndAsRowsWrittenOneByOne) {
  std::vector<zapis_parametra> plain;
  const auto write = [&](rtl::Integer id, rtl::Integer row, const char16_t* text, rtl::Byte st) {
    const auto z = ShortString<20>::of(text);
    auto p = std::find_if(plain.begin(), plain.end(), [&](auto& r) { return r.id == id && r.parametr == row; });
    if (p == plain.end()) p = plain.insert(plain.end(), zapis_parametra{id, row, {}, 0});
    p->znachenie = z;
    p->sostoyanie = st;
  };
  struct Step {
    char op;  // 's' rows 0..n-1 at once, 'w' one row, 'd' every row of the id deleted
    rtl::Integer id, n;
    const char16_t* text;
    rtl::Byte st;
  };
  const Step steps[] = {
      {'w', 50, 2, u"без устройства", 1},
      {'s', 50, 4, u"н/д", 0},  // an id with a row
      {'s', 3, 4, u"н/д", 0},   // an id below one that has rows
      {'s', 60, 5, u"н/д", 0},
      {'w', 60, 0, u"12:00:00", 0},
      {'w', 60, 4, u"Норма", 2},
      {'w', 60, 7, u"за рядами", 1},
      {'w', 60, -1, u"?", 0},
      {'w', 3, 1, u"1,5", 3},
      {'s', 61, 3, u"н/д", 0},
      {'w', 60, 2, u"прежний", 1},
      {'w', 61, 2, u"0", 0},
      {'d', 60, 0, u"", 0},
      {'w', 61, 1, u"после", 4},
      {'s', 61, 3, u"снова", 2},
      {'s', 70, 0, u"н/д", 0},
      {'s', 71, 3, u"н/д", 0},
      {'s', 71, 5, u"больше", 1},
      {'w', 71, 4, u"", 0},
      {'s', 72, 36, u"н/д", 0},
      {'w', 72, 35, u"последний", 1},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    if (s.op == 's') {
      zapisat_stroki(s.id, s.n, ShortString<20>::of(s.text), s.st);
      for (rtl::Integer r = 0; r < s.n; ++r) write(s.id, r, s.text, s.st);
    } else if (s.op == 'w') {
      zapisat_parametr(s.id, s.n, s.text, s.st);
      write(s.id, s.n, s.text, s.st);
    } else {
      udalit_parametry(s.id);
      std::erase_if(plain, [&](auto& r) { return r.id == s.id; });
    }
    ASSERT_EQ(spisok_parametrov.Count(), rtl::Integer(plain.size())) << "step " << i;
    for (std::size_t p = 0; p < plain.size(); ++p) {
      const zapis_parametra &a = parametr(rtl::Integer(p)), &b = plain[p];
      ASSERT_TRUE(a.id == b.id && a.parametr == b.parametr && a.sostoyanie == b.sostoyanie &&
                  std::memcmp(&a.znachenie, &b.znachenie, sizeof a.znachenie) == 0)
          << "step " << i << " record " << p;
    }
    for (rtl::Integer id : {3, 50, 60, 61, 70, 71, 72})
      for (rtl::Integer row = -1; row < 40; ++row) {
        const auto p =
            std::find_if(plain.begin(), plain.end(), [&](auto& r) { return r.id == id && r.parametr == row; });
        EXPECT_EQ(naiti_parametr(id, row), p == plain.end() ? -1 : rtl::Integer(p - plain.begin()))
            << "step " << i << " id " << id << " row " << row;
      }
  }
}

TEST_F(Model, DeletingParametersAndDevices) {
  SozdatLTR(u"89001234567");
  sozdatUstroistvo(kind::DilokVL1, u"004");
  sozdatUstroistvo(kind::GELTA, u"005");
  const int all = spisok_parametrov.Count();
  udalit_parametry(-1);
  EXPECT_EQ(spisok_parametrov.Count(), all);
  udalit_parametry(2);
  EXPECT_EQ(spisok_parametrov.Count(), all - 5);
  udalit_ustroistva();
  EXPECT_EQ(devices(), "9:");
  EXPECT_EQ(spisok_parametrov.Count(), 5);  // the controller's rows 0..4
  EXPECT_EQ(value(1, 0), "89001234567");
}

// Rows whose id no device has stay, also when that id falls between the ids of the devices deleted.
TEST_F(Model, ADeletionKeepsTheRowsOfIdsNoDeviceHasWhereverTheyFall) {
  SozdatLTR(u"89001234567");
  sozdatUstroistvo(kind::DilokVL1, u"004");  // id 2
  schetchik_ustroistv = 10;
  sozdatUstroistvo(kind::DilokVL1, u"005");  // id 11
  for (rtl::Integer id : {0, 5, 12}) zapisat_parametr(id, 3, u"без устройства", 0);
  udalit_ustroistva();
  EXPECT_EQ(devices(), "9:");
  EXPECT_EQ(spisok_parametrov.Count(), 5 + 3);
  for (rtl::Integer id : {0, 5, 12}) EXPECT_EQ(value(id, 3), "без устройства") << id;
}

TEST_F(Model, WithoutAControllerNoFieldDeviceSurvivesADeletion) {
  sozdatUstroistvo(kind::Dilok7T, u"001");
  sozdatUstroistvo(kind::Dilok7T, u"002");
  udalit_ustroistva();
  EXPECT_EQ(devices(), "");
  EXPECT_EQ(spisok_parametrov.Count(), 0);
}

TEST_F(Model, KindsCreateTheirRowsAsNoData) {
  struct Row {
    int kod, rows;
    const char* caption;
  };
  for (Row k : {Row{0, 15, "Дилок 7Т"}, Row{1, 5, "Дилок ВЛ1"}, Row{3, 17, "ЦИРН16"}, Row{5, 17, "ГЕЛТА"},
                Row{6, 36, "Дилок 7Т2"}}) {
    resetProcessState();
    deviceKind(k.kod)->Sozdat(u"007");
    EXPECT_EQ(devices(), std::to_string(k.kod) + ":007");
    EXPECT_EQ(spisok_parametrov.Count(), k.rows) << k.kod;
    for (int r = 0; r < k.rows; ++r) EXPECT_EQ(value(1, r), "н/д");
    zapolnit_plitku(0);
    ASSERT_EQ(spisok_plitki.Count(), k.rows);
    EXPECT_EQ(utf8(stroka_plitki(0).nazvanie), "Время");
    EXPECT_EQ(stroka_plitki(k.rows - 1).data.str(), u"н/д");
    EXPECT_EQ(utf8(nazvanie_ustroistva(0)), std::string(k.caption) + " - 007");
  }
}

TEST_F(Model, TileRowsOfADeviceWithoutParametersAreEmptyAndKindsWithoutWindowHaveNone) {
  dobavit_ustroistvo(kind::GELTA, u"001");
  dobavit_ustroistvo(kind::DilokKRE, u"002");
  zapolnit_plitku(0);
  ASSERT_EQ(spisok_plitki.Count(), 17);
  EXPECT_EQ(stroka_plitki(16).data.len, 0);
  EXPECT_EQ(stroka_plitki(16).avaria, 0);
  zapolnit_plitku(1);
  EXPECT_EQ(spisok_plitki.Count(), 0);
  EXPECT_EQ(utf8(nazvanie_ustroistva(1)), "Дилок КРЕ - 002");
}

TEST_F(Model, RegisteredRoutinesReplaceTheCommonOnes) {
  static const char16_t* const captions[] = {u"Время", u"Давление"};
  std::vector<rtl::Integer> tiles;
  DeviceKind& k = *deviceKind(kind::DilokVL1);
  k.podpisi = captions;
  k.Tabl = [&](rtl::Integer id) { tiles.push_back(id), tablUstroistva(kind::DilokVL1, id); };
  SozdatLTR(u"8");
  k.Sozdat(u"010");
  zapisat_parametr(2, 1, u"1,5", 3);
  zapolnit_plitku(1);
  EXPECT_EQ(tiles, std::vector<rtl::Integer>{2});  // the id, not the index
  ASSERT_EQ(spisok_plitki.Count(), 2);
  EXPECT_EQ(utf8(stroka_plitki(1).nazvanie), "Давление");
  EXPECT_EQ(stroka_plitki(1).data.str(), u"1,5");
  EXPECT_EQ(stroka_plitki(1).avaria, 3);
  resetDeviceKinds();
  EXPECT_EQ(deviceKind(kind::DilokVL1)->strok(), 5);
  EXPECT_EQ(deviceKind(10), nullptr);
  EXPECT_EQ(deviceKind(-1), nullptr);
}

TEST_F(Model, ControllerTileShowsTimeFirstAndOnlyRowsThatExist) {
  SozdatLTR(u"89001234567");
  zapisat_parametr(1, 8, u"1:2:5", 0);
  EXPECT_EQ(utf8(nazvanie_ustroistva(0)), "ЛТР - ");
  zapolnit_plitku(0);
  std::vector<std::string> rows;
  for (int i = 0; i < spisok_plitki.Count(); ++i)
    rows.push_back(utf8(stroka_plitki(i).nazvanie) + "=" + utf8(stroka_plitki(i).data.str()));
  EXPECT_EQ(rows, (std::vector<std::string>{"Время=н/д", "Питание=н/д", "Охрана=н/д", "Состояние охраны=н/д",
                                            "Моточасы №1=1:2:5"}));
}

TEST_F(Model, TextHelpers) {
  EXPECT_EQ(v_dvoichnyi_kod(5), u"0000000000000101");
  EXPECT_EQ(v_dvoichnyi_kod(0), u"0000000000000000");
  EXPECT_EQ(v_dvoichnyi_kod(65536), u"10000000000000000");
  EXPECT_EQ(v_dvoichnyi_kod(-3), u"0000000000000000");
  EXPECT_EQ(stroka_do_cr(u"<a>12\r<b>3\r", 4), u"12");
  EXPECT_EQ(stroka_do_cr(u"<a>12", 4), u"12");
  EXPECT_EQ(stroka_do_cr(u"<a>", 9), u"");
  EXPECT_EQ(simvol(u"ab", 2), u'b');
  EXPECT_EQ(simvol(u"ab", 3), 0);
  EXPECT_EQ(simvol(u"ab", 0), 0);
  EXPECT_EQ(bez_cr(u"0001\r"), u"0001");
  EXPECT_EQ(bez_cr(u"\r\n"), u"\r\n");
}

TEST_F(Model, ParsersNeverResetTheRouting) {
  SozdatLTR(u"8");
  tip_adresata = -1;
  kod_stranitsy = stranitsa::Redaktor;
  kod_deistviya = 2;
  vybrannoe_ustroistvo = 0;
  podgotovlennaya_komanda = u"!LTRT";
  razbor_sostoyaniya(u"$LTRT10120005\r0001x\r");
  razbor_sobytii(u"120005LTR10\r");
  EXPECT_EQ(tip_adresata, -1);
  EXPECT_EQ(kod_stranitsy, stranitsa::Redaktor);
  EXPECT_EQ(kod_deistviya, 2);
  EXPECT_EQ(vybrannoe_ustroistvo, 0);
  EXPECT_EQ(podgotovlennaya_komanda, u"!LTRT");
}

TEST_F(Model, StartValues) {
  tip_adresata = 3;
  posledni_v_ocheredi = 5;
  sostoyanie_gelta = 2;
  ochered_ustavok[21] = u"x";
  resetProcessState();
  EXPECT_EQ(tip_adresata, 0);
  EXPECT_EQ(posledni_v_ocheredi, -1);
  EXPECT_EQ(vybrannoe_ustroistvo, -1);
  EXPECT_EQ(sostoyanie_gelta, -1);
  EXPECT_TRUE(ochered_ustavok[21].empty());
}

}  // namespace
}  // namespace console::test
