// The Дилок 7Т2 page end to end: the modem link on a pseudo-terminal, the simulated controller relaying Modbus
// ASCII to a simulated unit of either firmware generation, all on the virtual clock.
#include <gtest/gtest.h>

#include "console/Kontroller.h"
#include "devices/Dilok7t2.h"
#include "tests/console/support/sim_link_fixture.h"
#include "tools/sim/dilok7t2.h"

namespace devices::test {
namespace {

using console::Form2;
using console::test::u8;

class Dk72SimTest : public console::test::SimLinkTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    sbrosit_DK72();
    sim_.WithController([this](sim::Controller& c) { unit_.Attach(c); });
    sim_.Start();
    ASSERT_TRUE(StartTerminal()) << sim_.TranscriptText();
    form_ = new TForm9(nullptr);
    form_->AfterConstruction();
    SozdatDK7_2(u"17");
    console::zapisat_parametr(console::schetchik_ustroistv, 35, rtl::IntToStr(GetParam()), 0);
    console::vybrannoe_ustroistvo = console::spisok_ustroistv.Count() - 1;
    form_->FormShow(form_);
  }
  void TearDown() override {
    if (form_) form_->Free();
    if (Form2) Form2->Free();
    Form2 = nullptr;
    sim_.Stop();
    LinkTest::TearDown();
  }

  // Presses a button of the page and runs until the link has ended the exchange.
  void Press(int button) {
    form_->sButton[button]->Click();
    ASSERT_TRUE(Form2->zanayt) << "button " << button << " dialled";
    ASSERT_TRUE(RunUntil([] { return !Form2->zanayt; }, 120000)) << "button " << button;
  }
  template <class F>
  auto Unit(F f) {
    return sim_.WithController([&](sim::Controller&) { return f(unit_); });
  }
  std::string Text(int edit) const { return u8(form_->sEdit[edit]->Text()); }

  sim::Dilok7t2Unit unit_{17, GetParam()};
  TForm9* form_ = nullptr;
};

TEST_P(Dk72SimTest, SettingsReadChangedAndWritten) {
  const int speed = GetParam() >= 27 ? 0 : 33, p01 = GetParam() >= 27 ? 3 : 0;
  Unit([&](sim::Dilok7t2Unit& u) {
    for (int i = 0; i < u.SettingsCount(); ++i) u.holding[i] = static_cast<std::uint16_t>(200 + i);
    for (int f : {15, 16, 17, 18, 19, 27, 30, 28, 29}) u.holding[f + p01] = 1;
    u.holding[speed] = 2;
    return 0;
  });
  Press(1);
  EXPECT_EQ(Text(23), "2");
  EXPECT_EQ(Text(1), std::to_string(200 + p01));
  form_->sEdit[1]->SetText(u"-5");
  Press(2);
  EXPECT_EQ(Events().back(), "Записаны уставки ");
  Unit([&](sim::Dilok7t2Unit& u) {
    EXPECT_EQ(u.holding[p01], 0xFFFB);
    EXPECT_EQ(u.holding[speed], 2) << "the RS-485 speed kept its place";
    EXPECT_EQ(u.holding[p01 + 1], 201 + p01);
    return 0;
  });
}

TEST_P(Dk72SimTest, MetersQueueAndCommands) {
  Press(5);
  EXPECT_EQ(Text(47), "0");
  form_->sEdit[47]->SetText(u"90061");
  Press(6);
  Press(5);
  EXPECT_EQ(Text(47), "90061") << "written through the queue and read back";
  form_->sEdit[53]->SetText(u"7");
  Press(13);
  Press(12);
  EXPECT_EQ(Text(52), "7");
  Press(8);
  EXPECT_EQ(Events().back(), "Команда \"Пуск\" для Дилок 7т2");
  Press(18);
  Unit([&](sim::Dilok7t2Unit& u) {
    EXPECT_EQ(u.holding[u.CommandRegister()], 3);
    EXPECT_EQ(u.calibrations, std::vector<int>{80});
    u.forceException = 4;
    return 0;
  });
  Press(11);
  EXPECT_EQ(Events().back(), "Дилок 7т2 № 17: устройство отклонило запрос, код ошибки 4");
  Unit([&](sim::Dilok7t2Unit& u) {
    EXPECT_EQ(u.resets, 0);
    return 0;
  });
}

INSTANTIATE_TEST_SUITE_P(Firmware, Dk72SimTest, ::testing::Values(26, 27));

// The simulated unit's refusals, which the page's exception handling is tested against.
TEST(Dk72SimUnit, ExceptionRepliesAndSilence) {
  sim::Dilok7t2Unit unit(17, 27);
  using B = std::vector<std::uint8_t>;
  struct Case {
    B request;
    std::optional<B> answer;
  } cases[] = {
      {{17, 5, 0, 1, 0xFF, 0}, B{17, 0x85, 1}},         // function not supported
      {{17, 3, 0, 88, 0, 3}, B{17, 0x83, 2}},           // past the register file
      {{17, 4, 0, 0, 0, 0}, B{17, 0x84, 3}},            // count 0
      {{17, 16, 0, 0, 0, 1, 4, 0, 1}, B{17, 0x90, 3}},  // byte count does not match
      {{17, 6, 0, 90, 0, 1}, B{17, 0x86, 2}},
      {{18, 3, 0, 0, 0, 1}, std::nullopt},  // another unit's frame
      {{17, 6, 0, 64, 0x12, 0x34}, B{17, 6, 0, 64, 0x12, 0x34}},
      {{17, 4, 0, 10, 0, 1}, B{17, 4, 2, 0x12, 0x34}},  // the meter mirrored into the input registers
  };
  for (const Case& c : cases) EXPECT_EQ(unit.Answer(c.request), c.answer) << int(c.request[1]);
}

}  // namespace
}  // namespace devices::test
