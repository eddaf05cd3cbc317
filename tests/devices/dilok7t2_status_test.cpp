// Status lines of the Дилок 7Т2 unit decoded into its 36 tile rows: values, texts, colours, the two status
// generations and the communication-error line.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "tests/devices/support/dk72_fixture.h"

namespace devices::test {
namespace {

// The fields of a status line, named as the unit sends them.
struct Status {
  int address = 0x11;
  char flag = ' ';
  unsigned versia = 25;
  unsigned tok[3] = {123, 120, 5}, napr[3] = {2200, 2215, 2190};
  unsigned davlen = 1234, uroven = 45, podacha = 7;
  unsigned vodi = 100000, moto = 3661;
  // DVU DNU DSH Ohr OHV VAU BL1 BL2 Vhod_regim Vhod_pusk_stop Sim_kluch Kod_Oshcb
  unsigned d[12] = {0, 1, 2, 7, 3, 3, 4, 9, 1, 3, 0, 18};
  unsigned vr[6] = {10, 20, 3, 40, 50, 60};
  unsigned shmot = 1, vr_uro = 70;
  unsigned tail[3] = {80, 5, 90};

  std::string Line() const {
    char buf[16];
    auto hex = [&](unsigned v, int w) {
      std::snprintf(buf, sizeof buf, "%0*X", w, v);
      return std::string(buf);
    };
    std::string s = "6" + hex(address, 2) + flag + "000" + hex(versia, 4);
    for (unsigned v : tok) s += hex(v, 4);
    for (unsigned v : napr) s += hex(v, 4);
    s += hex(davlen, 4) + hex(uroven, 4) + hex(podacha, 4);
    s += hex(vodi & 0xFFFF, 4) + hex(vodi >> 16, 4) + hex(moto & 0xFFFF, 4) + hex(moto >> 16, 4);
    for (unsigned v : d) s += hex(v, 2);
    for (unsigned v : vr) s += hex(v, 4);
    s += hex(shmot, 2) + "FF" + hex(vr_uro, 4);
    for (unsigned v : tail) s += hex(v, 4);
    return s + "\r";
  }
};

class Dk72StatusTest : public Dk72Test {
 protected:
  Integer Parse(const Status& st, const std::string& time = "") {
    Rszbor_DK7_2(u16(st.Line()), u16(time));
    return console::naiti_ustroistvo(rtl::IntToStr(st.address), console::kind::Dilok7T2);
  }
  static std::pair<std::string, int> Row(Integer id, int row) {
    Integer p = console::naiti_parametr(id, row);
    if (p < 0) return {"<none>", -1};
    return {console::parametr(p).znachenie.str() == u"" ? "" : u8(console::parametr(p).znachenie.str()),
            console::parametr(p).sostoyanie};
  }
};

TEST_F(Dk72StatusTest, FullLineFillsEveryRow) {
  console::vremya_kontrollera = u"10:14:00";
  Integer id = Parse(Status{});
  ASSERT_GT(id, 0);
  const std::map<int, std::pair<std::string, int>> want = {
      {0, {"10:14:00", 0}},
      {1, {"18. Обратный ход вод", 1}},  // cut to the tile's 20 characters
      {2, {"12,3", 0}},
      {3, {"12", 0}},
      {4, {"0,5", 0}},
      {5, {"220", 0}},
      {8, {"Замкнут", 3}},     // VAU 3
      {9, {"Разомкнут", 2}},   // DVU 0
      {10, {"Замкнут", 2}},    // DNU 1
      {11, {"Разомкнут", 3}},  // DSH 2
      {12, {"12,34", 0}},
      {13, {"4,5", 0}},
      {14, {"100000", 0}},
      {15, {"0,7", 0}},
      {16, {"1:01", 0}},
      {17, {"Замкнут", 4}},  // Ohr 7: fuchsia
      {18, {"Команда «Пуск»", 0}},
      {19, {"Авт. реж. Пуск", 0}},
      {20, {"Разомкнут", 1}},  // BL1 4
      {21, {"Замкнут", 3}},    // BL2 9
      {22, {"при включении насоса", 3}},
      {23, {"Разомкнут", 0}},
      {24, {"10", 0}},
      {29, {"60", 0}},
      {30, {"Норм. разомк, считае", 0}},
      {31, {"70", 0}},
      {32, {"80", 0}},
      {33, {"при обнаружении, ОХВ", 0}},
      {34, {"90", 0}},
      {35, {"25", 0}},
  };
  for (auto& [row, v] : want) EXPECT_EQ(Row(id, row), v) << "row " << row;
}

TEST_F(Dk72StatusTest, CodeTables) {
  struct Case {
    const char* what;
    int field;  // index into d[]
    unsigned value;
    int row;
    std::pair<std::string, int> want;
  } cases[] = {
      {"Ohr 6 open in lime", 3, 6, 17, {"Разомкнут", 3}},
      {"Ohr 1 closed in silver", 3, 1, 17, {"Замкнут", 2}},
      {"BL1 3 closed in red", 6, 3, 20, {"Замкнут", 1}},
      {"BL1 8 open in lime", 6, 8, 20, {"Разомкнут", 3}},
      {"BL1 0 open in silver", 6, 0, 20, {"Разомкнут", 2}},
      {"BL2 2 open in lime", 7, 2, 21, {"Разомкнут", 3}},
      {"BL2 4 open in red", 7, 4, 21, {"Разомкнут", 1}},
      {"BL2 1 closed in silver", 7, 1, 21, {"Замкнут", 2}},
      {"alarm 0 is empty", 11, 0, 1, {"", 0}},
      {"alarm 1 is the first text", 11, 1, 1, {"1. Мин. ток по ф.А", 1}},
      {"alarm 26 is the last text", 11, 26, 1, {"26. Обратный ход вод", 1}},
      {"alarm 27 is empty", 11, 27, 1, {"", 0}},
      {"OHV 6 has no text", 4, 6, 22, {"", 3}},
  };
  for (const Case& c : cases) {
    Status st;
    st.d[c.field] = c.value;
    EXPECT_EQ(Row(Parse(st), c.row), c.want) << c.what;
  }
}

TEST_F(Dk72StatusTest, UnknownCodesKeepTheirRows) {
  Status st;
  st.d[9] = 4;  // Vhod_pusk_stop
  st.d[8] = 7;  // Vhod_regim
  st.shmot = 9;
  Integer id = Parse(st);
  EXPECT_EQ(Row(id, 18).first, "н/д");
  EXPECT_EQ(Row(id, 19).first, "н/д");
  EXPECT_EQ(Row(id, 30).first, "н/д");
}

TEST_F(Dk72StatusTest, VersionBelow25LeavesTheLastRowsEmpty) {
  Status st;
  st.versia = 24;
  Integer id = Parse(st);
  for (int row : {32, 33, 34}) EXPECT_EQ(Row(id, row), std::make_pair(std::string(), 0)) << row;
  EXPECT_EQ(Row(id, 35).first, "24");
}

TEST_F(Dk72StatusTest, MotorHoursAndAddress) {
  EXPECT_EQ(u8(sekundy_v_chasy(300)), "0:05");
  EXPECT_EQ(u8(sekundy_v_chasy(90000)), "25:00");
  EXPECT_EQ(u8(sekundy_v_chasy(27 * 3600 + 600)), "27:10");
  EXPECT_EQ(u8(sekundy_v_chasy(0xFFFFFFFFu)), "1193046:28");
  Status st;
  st.address = 0x1A;
  EXPECT_GT(Parse(st), 0) << "device numbered 26";
}

TEST_F(Dk72StatusTest, CommunicationErrorKeepsTheLastValues) {
  Integer id = Parse(Status{}, "01:02:03");
  Status err;
  err.flag = 'S';
  err.tok[0] = 999;
  Parse(err, "04:05:06");
  EXPECT_EQ(Row(id, 0).first, "04:05:06");
  EXPECT_EQ(Row(id, 1), std::make_pair(std::string("Ошибка связи"), 1));
  EXPECT_EQ(Row(id, 2).first, "12,3");
  EXPECT_EQ(Events().back(), "Дилок 7т2 № 17Ошибка связи");
}

TEST_F(Dk72StatusTest, ShortOrDamagedLinesGiveZeros) {
  Rszbor_DK7_2(u"611 0000019ZZZZ", u"");
  Integer id = console::naiti_ustroistvo(u"17", console::kind::Dilok7T2);
  EXPECT_EQ(Row(id, 35).first, "25");
  EXPECT_EQ(Row(id, 2).first, "0") << "a field that does not convert";
  EXPECT_EQ(Row(id, 14).first, "0") << "missing fields";
  EXPECT_THROW(Rszbor_DK7_2(u"6G1 000", u""), rtl::EConvertError);
  Rszbor_DK7_2(u"", u"");  // nothing happens
}

TEST_F(Dk72StatusTest, RegisteredKindMakesTheTile) {
  Parse(Status{});
  console::spisok_plitki.Clear();
  console::deviceKind(console::kind::Dilok7T2)->Tabl(unit_id);
  ASSERT_EQ(console::spisok_plitki.Count(), 36);
  EXPECT_EQ(u8(console::stroka_plitki(35).nazvanie), "Версия");
  EXPECT_EQ(u8(console::stroka_plitki(2).data.str()), "12,3");
}

}  // namespace
}  // namespace devices::test
