// The link end to end against the modem-and-controller simulator, on the virtual clock with auto-advance: the
// initialisation, a status request with its reply routed into the model and the hang-up, an incoming call, the
// controller's fault scripts and a console started again against a modem left in a call, each ending with the
// link free (or, for a vanished port, without a crash) and the model intact.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "console/Kontroller.h"
#include "tests/console/support/sim_link_fixture.h"

namespace console::test {
namespace {

class LinkSimTest : public SimLinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    sim_.Start();
    ASSERT_TRUE(StartTerminal());
  }
  void TearDown() override {
    Form2->Free();
    Form2 = nullptr;
    sim_.Stop();
    LinkTest::TearDown();
  }
  // "Опрос": dial, status request, reply, hang-up; true when the link is free again within the time.
  Waited Opros(std::uint32_t ms = 120000) {
    if (!Form2->nabor_nomera(u"89001234567", 3)) return {false, "the link did not dial\n" + State()};
    return RunUntil([] { return !Form2->zanayt; }, ms);
  }
  int ChecksumErrors() const {
    int n = 0;
    for (const std::string& e : Events()) n += e == " Ошибка контрольной суммы ";
    return n;
  }
  int Repeats() const {
    int n = 0;
    for (const std::string& e : Events()) n += e == " Несколько ответов в одном приёме, команда повторена ";
    return n;
  }
};

TEST_F(LinkSimTest, StatusRequestEndToEnd) {
  EXPECT_EQ(w.status2, " Готов к работе");
  sim_.WithController([](sim::Controller& c) { c.guard = '2'; });
  std::uint64_t start = clk::NowMs();
  ASSERT_TRUE(Opros());
  EXPECT_EQ(Commands(), std::vector<std::string>{"!LTRT"});
  EXPECT_EQ(ChecksumErrors(), 0);
  EXPECT_EQ(value(1, 4), "Выключена") << "the status reply reached the model";
  EXPECT_EQ(w.status2, " Готов к работе");
  EXPECT_EQ(w.povtory, 1);
  std::string t = sim_.TranscriptText();
  EXPECT_NE(t.find("atd89001234567"), std::string::npos);
  EXPECT_NE(t.find("+++"), std::string::npos);
  EXPECT_NE(t.find("ath"), std::string::npos);
  EXPECT_LT(clk::NowMs() - start, 20000u);
}

TEST_F(LinkSimTest, ControllerCallIsAnsweredAndItsMessageParsed) {
  sim_.Ring("+79001234567", 1);
  ASSERT_TRUE(RunUntil([&] { return w.status2 == "Разговор "; }, 30000));  // the caller line carries ",,,"
  // The controller's own message comes unasked and nothing is sent for it; its clock agrees, so the link hangs up.
  ASSERT_TRUE(RunUntil([] { return !Form2->zanayt; }, 120000));
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(ChecksumErrors(), 0);
  EXPECT_EQ(value(1, 3), "10:14:03");
  EXPECT_NE(sim_.TranscriptText().find("ath"), std::string::npos);
}

TEST_F(LinkSimTest, FaultScripts) {
  struct Case {
    const char* name;
    std::vector<sim::ReplyScript> scripts;
    std::size_t commands;  // status requests the controller received
    int checksumErrors;
    int repeats = 0;  // commands sent again for two replies in one window
  } cases[] = {
      {"garbage around the reply", {{.before = "\x01\xFE\x7F garbage", .after = "\xFFjunk"}}, 1, 0},
      {"cut reply", {{.cutAt = 12}}, 2, 1},
      {"checksum error", {{.badChecksum = true}}, 2, 1},
      {"doubled reply", {{.copies = 2}}, 1, 0},
      // A second, different complete reply in the same 300 ms window: the command goes again and its reply,
      // alone this time, is taken.
      {"two replies in one window", {{.after = sim::Frame("$LTRN")}}, 2, 0, 1},
      {"split with a pause inside the window", {{.chunks = {5, 5}, .chunkDelayMs = 200}}, 1, 0},
      {"silence until the time-out", {{.silent = true}}, 1, 0},
      {"checksum errors that do not stop",
       {{.badChecksum = true},
        {.badChecksum = true},
        {.badChecksum = true},
        {.badChecksum = true},
        {.badChecksum = true}},
       1 + TForm2::kMaxPovtorovSummy,
       1 + TForm2::kMaxPovtorovSummy},
  };
  for (const Case& c : cases) {
    view.lines.clear();
    sim_.WithController([](sim::Controller& ctl) { ctl.commands.clear(); });
    for (const sim::ReplyScript& s : c.scripts) sim_.QueueReply(s);
    std::uint64_t start = clk::NowMs();
    ASSERT_TRUE(Opros()) << c.name;
    EXPECT_EQ(Commands().size(), c.commands) << c.name;
    EXPECT_EQ(ChecksumErrors(), c.checksumErrors) << c.name;
    EXPECT_EQ(Repeats(), c.repeats) << c.name;
    if (c.repeats) {  // the reply that was not taken is in the log, not dropped unseen
      const std::vector<std::string> e = Events();
      EXPECT_NE(std::find(e.begin(), e.end(), "$LTRN" + sim::Checksum("$LTRN")), e.end()) << c.name;
    }
    EXPECT_EQ(w.status2, " Готов к работе") << c.name;
    if (c.scripts[0].silent) {
      EXPECT_GE(clk::NowMs() - start, 30000u) << c.name;
    }
    EXPECT_EQ(spisok_ustroistv.Count(), 1) << c.name;
    EXPECT_EQ(ustroistvo(0).tip, kind::LTR40) << c.name;
    sim_.WithController([](sim::Controller& ctl) { ctl.commands.clear(); });
  }
}

// The port's device vanishes in a call (a USB modem pulled out): the next write fails, the operator is told once,
// and the call ends as a hang-up does, with the port closed and the model as it was. Once the device is back,
// "Пуск" opens it and a call goes through.
TEST_F(LinkSimTest, APortVanishingMidCallEndsTheCallAndPuskBringsTheLinkBack) {
  int boxes = 0;
  win::SetMessageBoxHook([&](const win::MessageBoxRequest&) {
    ++boxes;
    return win::IDOK;
  });
  sim_.QueueReply({.silent = true});
  ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 3));
  ASSERT_TRUE(RunUntil([] { return Form2->Sviaz; }, 30000));
  RunFor(1000);
  sim_.Vanish();
  RunFor(120000);
  win::SetMessageBoxHook(nullptr);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(w.status2, "");
  EXPECT_EQ(w.lamp, forms::clRed);
  EXPECT_FALSE(Form2->Sviaz);
  EXPECT_FALSE(Form2->BComPort1->Connected());
  const std::vector<std::string> e = Events();
  EXPECT_NE(std::find(e.begin(), e.end(), "Порт для работы с терминалом потерян: Ошибка записи в порт"), e.end());
  EXPECT_EQ(spisok_ustroistv.Count(), 1);
  EXPECT_EQ(value(1, 0), "89001234567");

  sim::Simulator back;  // the device is back (as a new pseudo-terminal under the same port name)
  back.Start();
  tools::UsePorts({back.PortPath()});
  Form2->pusk_terminala();
  ASSERT_TRUE(RunUntil([] { return Form2->algoritm == 2 && !Form2->zanayt; }, 20000));
  ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 3));
  EXPECT_TRUE(RunUntil([] { return !Form2->zanayt; }, 120000));
  EXPECT_EQ(back.WithController([](sim::Controller& c) { return c.commands; }), std::vector<std::string>{"!LTRT"});
  EXPECT_EQ(w.status2, " Готов к работе");
  Form2->BComPort1->Close();
  back.Stop();
}

// The console closed in a call, and started again against the same modem: the modem took the close as DTR
// dropped and ended the call, so "Пуск" brings it up and the next call goes through.
TEST_F(LinkSimTest, PuskBringsUpAModemLeftInACallByTheConsoleBefore) {
  sim_.QueueReply({.silent = true});
  ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 3));
  auto commands = [&] { return sim_.WithController([](sim::Controller& c) { return c.commands; }); };
  ASSERT_TRUE(RunUntil([&] { return commands().size() == 1; }, 30000));  // in the call, the reply withheld
  Form2->BComPort1->Close();
  // The device is closed for good once the port's service thread leaves its poll: wait for that in real time,
  // with the virtual clock held still meanwhile.
  auto idle = [&] { return sim_.WithModem([](sim::Modem& m) { return m.state() == sim::Modem::State::Command; }); };
  for (int i = 0; i < 2000 && !idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Form2->pusk_terminala();
  ASSERT_TRUE(RunUntil([] { return Form2->algoritm == 2 && !Form2->zanayt; }, 20000));
  EXPECT_EQ(w.lamp, forms::clLime);
  EXPECT_TRUE(Opros());
  EXPECT_EQ(commands(), (std::vector<std::string>{"!LTRT", "!LTRT"}));
  EXPECT_EQ(w.status2, " Готов к работе");
}

}  // namespace
}  // namespace console::test
