#include <gtest/gtest.h>

#include "console/Kontroller.h"
#include "support/model_fixture.h"

namespace console::test {
namespace {

class Controller : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    SozdatLTR(u"89001234567");
  }
  // "value/state" of a controller row, "-" when the row does not exist.
  static std::string row(int r) {
    return naiti_parametr(1, r) < 0 ? "-" : value(1, r) + "/" + std::to_string(state(1, r));
  }
};

TEST_F(Controller, CreationRows) {
  EXPECT_EQ(devices(), "9:");
  EXPECT_EQ(row(0), "89001234567/0");
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(row(r), "н/д/0");
  EXPECT_EQ(row(5), "-");
}

TEST_F(Controller, StatusLineFlags) {
  struct Case {
    const char16_t* line;
    std::string power, guard, guardState;
  };
  const Case cases[] = {
      {u"LTRT10120005\r", "Норма/0", "Открыто/1", "Включена/0"},
      {u"LTRT01120005\r", "Авария/1", "Закрыто/0", "Включена/0"},
      {u"LTRT20120005\r", "Норма/0", "Закрыто/0", "Выключена/0"},
      {u"LTRT3x120005\r", "Авария/1", "Открыто/1", "Выключена/0"},
      {u"LTRT90120005\r", "Норма/0", "н/д/0", "н/д/0"},  // unknown guard flags leave both guard rows
      {u"LTRT1\r", "н/д/0", "Открыто/1", "Включена/0"},  // cut before the power flag: power unknown
  };
  for (const Case& c : cases) {
    SozdatLTR(u"8");
    SostoiynLTR40(c.line, u"");
    EXPECT_EQ(row(1), c.power) << utf8(c.line);
    EXPECT_EQ(row(2), c.guard) << utf8(c.line);
    EXPECT_EQ(row(4), c.guardState) << utf8(c.line);
  }
}

TEST_F(Controller, StatusTimeComesFromTheLineOnlyWhenNoneIsGiven) {
  SostoiynLTR40(u"LTRT10235959\r", u"");
  EXPECT_EQ(row(3), "23:59:59/0");
  EXPECT_EQ(vremya_kontrollera, u"23:59:59");
  SostoiynLTR40(u"LLTR10\r", u"12:00:05");
  EXPECT_EQ(row(3), "12:00:05/0");
  EXPECT_EQ(row(2), "Открыто/1");
  EXPECT_EQ(vremya_kontrollera, u"23:59:59");
}

// A time field with anything but six digits shows no time, neither in the controller's row nor on the devices of
// the same message; the flags of the line still count.
TEST_F(Controller, ADamagedStatusTimeShowsNoTime) {
  for (const char16_t* line :
       {u"LTRT001zz\r", u"LTRT0012345x\r", u"LTRT00 12345\r", u"LTRT00+12345\r", u"LTRT10\r", u"LTRT0012345\r"}) {
    SostoiynLTR40(u"LTRT10235959\r", u"");
    SostoiynLTR40(line, u"");
    EXPECT_EQ(row(3), "/0") << utf8(line);
    EXPECT_EQ(vremya_kontrollera, u"") << utf8(line);
    EXPECT_EQ(row(1), "Норма/0") << utf8(line);
  }
}

TEST_F(Controller, OtherLines) {
  struct Case {
    void (*parse)(const rtl::String&, const rtl::String&);
    const char16_t* line;
    std::vector<std::pair<int, std::string>> rows;
  };
  const std::string open = "Разомкнут/0", shut = "Замкнут/0";
  const Case cases[] = {
      {SostoiynLTR40_CTRL, u"CTRL0\r", {{6, "Отключено/0"}}},
      {SostoiynLTR40_CTRL, u"CTRL2\r", {{6, "Вкл. запрет датчика/0"}}},
      {SostoiynLTR40_CTRL, u"CTRL3\r", {{6, "Вкл. нет запрета дат/0"}}},
      {SostoiynLTR40_CTRL, u"CTRL1\r", {{6, "/0"}}},
      {SostoiynLTR40_CTRL, u"CTRL\r", {{6, "/0"}}},
      {SostoiynLTR40_LEE, u"LEE0\r", {{5, "Разрешена/0"}}},
      {SostoiynLTR40_LEE, u"LEE1\r", {{5, "Запрещена/0"}}},
      {SostoiynLTR40_LEE, u"LEE\r", {{5, "/0"}}},
      {SostoiynLTR40_URPVEN, u"u31\r", {{7, "31/0"}}},
      {SostoiynLTR40_URPVEN, u"xu5\r", {{7, "5/0"}}},  // the line end is no part of the level
      {SostoiynLTR40_MTH, u"MTH3725;60\r", {{8, "1:2:5/0"}, {9, "0:1:0/0"}}},
      {SostoiynLTR40_MTH, u"MTH3725;6x\r", {{8, "/0"}, {9, "/0"}}},
      {SostoiynLTR40_MTH, u"MTH3725\r", {{8, "/0"}, {9, "/0"}}},
      {SostoiynLTR40_MTH, u"MTH-5;60\r", {{8, "/0"}, {9, "/0"}}},
      {SostoiynLTR40_OUT, u"OUT5\r", {{10, shut}, {11, open}, {12, shut}, {13, open}, {17, open}}},
      {SostoiynLTR40_OUT, u"OUT128\r", {{10, open}, {16, open}, {17, shut}}},
      {SostoiynLTR40_OUT, u"OUT65537\r", {{10, shut}, {11, open}, {17, open}}},  // bit 0 is still output 1
      {SostoiynLTR40_OUT, u"OUTx\r", {{10, "-"}, {17, "-"}}},
      {SostoiynLTR40_OUT, u"OUT-1\r", {{10, "-"}}},
  };
  for (const Case& c : cases) {
    SozdatLTR(u"8");
    c.parse(c.line, u"12:00:00");
    for (auto [r, expected] : c.rows) EXPECT_EQ(row(r), expected) << utf8(c.line) << " row " << r;
    EXPECT_EQ(row(3), "н/д/0") << utf8(c.line);  // only the status line writes the time
  }
}

TEST_F(Controller, WithoutAControllerDeviceOneIsLeftAlone) {
  resetProcessState();
  sozdatUstroistvo(kind::Dilok7T, u"001");  // a field device holds id 1
  for (auto parse : {SostoiynLTR40, SostoiynLTR40_CTRL, SostoiynLTR40_LEE, SostoiynLTR40_MTH, SostoiynLTR40_OUT,
                     SostoiynLTR40_URPVEN})
    parse(u"LTRT10120005u1OUT5CTRL\r", u"");
  EXPECT_EQ(spisok_parametrov.Count(), 15);
  for (int r = 0; r < 15; ++r) EXPECT_EQ(value(1, r), "н/д");
  EXPECT_EQ(naiti_parametr(1, 17), -1);
}

}  // namespace
}  // namespace console::test
