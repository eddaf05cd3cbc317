// The modem link against a modem played by the test on a pseudo-terminal, on the virtual clock: initialisation,
// the 300 ms judgement window, dial failures with repeats and hang-up, the queued action after CONNECT, repeats
// of a framed command, incoming calls and refused dials.
#include <gtest/gtest.h>

#include "console/Kontroller.h"
#include "tests/console/support/link_fixture.h"

namespace console::test {
namespace {

TEST_F(LinkTest, InitialisationDialogue) {
  EXPECT_EQ(w.ports, std::vector<std::string>{"COM1"});
  EXPECT_TRUE(Form2->zanayt);
  Form2->pusk_terminala();
  EXPECT_EQ(Events(), std::vector<std::string>{"Порт для работы с терминалом открыт"});
  EXPECT_EQ(w.status2, " Инициализация");
  std::string lines;
  for (int i = 0; i < 6; ++i) {
    lines += WaitSent();
    Modem(i == 0 ? "at+gmm\r\r\nGSM DATA MODEM\r\n\r\nOK\r\n" : "\r\nOK\r\n");
  }
  EXPECT_EQ(lines, "at+gmm\rate0\rat+csns=4\rat+cbst=71,0,1\rat+clip=1\rats0=0\r");
  ASSERT_TRUE(RunUntil([] { return Form2->algoritm == 2; }, 5000));
  EXPECT_EQ(w.status2, " Готов к работе");
  EXPECT_EQ(w.lamp, forms::clLime);
  EXPECT_FALSE(Form2->zanayt);
  RunFor(31000);
  EXPECT_EQ(Sent(), "");
}

// While initialising, only an "OK" moves the sequence on: anything else the modem says (an unsolicited report)
// is dropped, and the line waits for its answer.
TEST_F(LinkTest, InitialisationWaitsForTheOkOfEachLine) {
  Form2->pusk_terminala();
  EXPECT_EQ(WaitSent(), "at+gmm\r");
  Modem("\r\n+CREG: 1\r\n");
  RunFor(1000);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(Form2->algoritm, 1);
  Modem("\r\nOK\r\n");
  EXPECT_EQ(WaitSent(), "ate0\r");
}

TEST_F(LinkTest, SilentModemIsGivenUpAfterFourAttempts) {
  std::uint64_t start = clk::NowMs();
  Form2->pusk_terminala();
  ASSERT_TRUE(RunUntil([&] { return w.status2 == " Терминал не отвечает"; }, 10000));
  EXPECT_EQ(clk::NowMs() - start, 4000u);
  EXPECT_EQ(Sent(), "at+gmm\rat+gmm\rat+gmm\rat+gmm\r");
  EXPECT_EQ(w.lamp, forms::clRed);
  EXPECT_FALSE(Form2->BComPort1->Connected());
  EXPECT_FALSE(Form2->nabor_nomera(u"89001234567", 3));
  EXPECT_EQ(messages, std::vector<std::string>{"Терминал занят, попробуйте позвонить позже"});
  RunFor(61000);  // no reply time-out or hang-up is left running behind the closed port
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(w.status2, " Терминал не отвечает");
}

TEST_F(LinkTest, ChunksWithinTheSilenceWindowAreJudgedTogether) {
  Ready();
  for (std::uint32_t gap : {200u, 400u}) {
    view.lines.clear();
    Modem("AB");
    RunFor(gap);
    Modem("CD");
    RunFor(1000);
    std::vector<std::string> judged;
    for (auto& [log, text] : view.lines)
      if (log == Log::Obmen) judged.push_back(u8(text));
    const std::vector<std::string> want =
        gap == 200 ? std::vector<std::string>{"ABCD"} : std::vector<std::string>{"AB", "CD"};
    EXPECT_EQ(judged, want) << gap;
  }
}

// A run of bytes with no pause longer than any reply is garbage: the buffer never holds more than its bound, the
// run is dropped whole when the pause comes, and the next buffer is judged as usual.
TEST_F(LinkTest, AnOverlongRunIsCappedAndDroppedAsGarbage) {
  Ready();
  view.lines.clear();
  std::size_t most = 0;
  for (int i = 0; i < 40; ++i) {
    Modem(std::string(1000, 'x'));
    RunFor(100);
    most = std::max(most, Form2->buf.size());
  }
  Modem("\r\nOK\r\n");  // still inside the run
  RunFor(1000);
  EXPECT_LE(most, TForm2::kPredelBufera);
  EXPECT_TRUE(Form2->buf.empty());
  Modem("\r\nBUSY\r\n");
  RunFor(1000);
  std::vector<std::string> judged;
  for (auto& [log, text] : view.lines)
    if (log == Log::Obmen) judged.push_back(u8(text));
  EXPECT_EQ(judged, (std::vector<std::string>{"Принято больше 32768 байт без паузы: отброшено", "\r\nBUSY\r\n"}));
}

// The port fails while the modem is being initialised: the operator is told once, not once per retry, and the
// link waits for "Пуск" with the port closed.
TEST_F(LinkTest, APortLostDuringInitialisationIsReportedOnce) {
  int boxes = 0;
  win::SetMessageBoxHook([&](const win::MessageBoxRequest&) {
    ++boxes;
    return win::IDOK;
  });
  Form2->pusk_terminala();
  EXPECT_EQ(WaitSent(), "at+gmm\r");
  peer.Hangup();
  RunFor(10000);
  win::SetMessageBoxHook(nullptr);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(w.lamp, forms::clRed);
  EXPECT_EQ(w.status2, "");
  EXPECT_FALSE(Form2->BComPort1->Connected());
  EXPECT_TRUE(Form2->zanayt);
}

// The port's device vanishes (a USB adapter pulled out: the far end of the pseudo-terminal closes) while the link is
// idle, dialling, waiting for a reply in a call or hanging up. Nothing spins on the hung-up device: a thread that
// did would hold the virtual clock, and the two minutes waited here would never pass. The link finds the port gone
// at its next write, the operator's dial or its own repeat or hang-up: the port's error is shown once, the event log
// says the port is lost, the lamp goes red and the port is closed, and nothing more is tried. "Пуск" then opens the
// device once it is back and the modem is initialised as at the first "Пуск".
TEST_F(LinkTest, APortVanishingAtAnyMomentIsReportedOnceAndPuskOpensItAgain) {
  std::vector<std::string> boxes;
  win::SetMessageBoxHook([&](const win::MessageBoxRequest& r) {
    boxes.push_back(u8(r.text));
    return win::IDOK;
  });
  const struct {
    const char* when;
    std::function<void()> reach;
  } cases[] = {
      {"idle", [] {}},
      {"dialling", [&] { ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 3)); }},
      {"in a call",
       [&] {
         ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 3));
         EXPECT_EQ(WaitSent(), "atd89001234567\r");
         Modem("\r\nCONNECT 9600\r\n");
         EXPECT_EQ(WaitSent('\n'), "!LTRT67\n");
       }},
      {"hanging up",
       [&] {
         ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 3));
         EXPECT_EQ(WaitSent(), "atd89001234567\r");
         Modem("\r\nBUSY\r\n");
         EXPECT_EQ(WaitSent('+'), "+++");
       }},
  };
  std::vector<std::unique_ptr<tools::PtyPeer>> devices;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    Ready();  // "Пуск", on the device that came back after the case before
    ostalos_povtorov = 0;
    c.reach();
    Sent();
    modem_->Hangup();
    RunFor(120000);
    if (std::string_view(c.when) == "idle") {
      EXPECT_TRUE(boxes.empty()) << "nothing is written to an idle port";
      EXPECT_EQ(w.status2, " Готов к работе");
      try {  // the operator's "Опрос", whose error the application shows
        Form2->nabor_nomera(u"89001234567", 3);
        ADD_FAILURE() << "the dial was written to a port that is gone";
      } catch (const EComPort& e) {
        forms::Application->ShowException(e);
      }
      RunFor(120000);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"Ошибка записи в порт."});
    const std::vector<std::string> e = Events();
    EXPECT_EQ(std::count(e.begin(), e.end(), "Порт для работы с терминалом потерян: Ошибка записи в порт"), 1);
    EXPECT_EQ(w.status2, "");
    EXPECT_EQ(w.lamp, forms::clRed);
    EXPECT_TRUE(Form2->zanayt);
    EXPECT_FALSE(Form2->BComPort1->Connected());
    boxes.clear();
    view.lines.clear();
    devices.push_back(std::make_unique<tools::PtyPeer>());  // the device is back, as a new pseudo-terminal
    modem_ = devices.back().get();
    tools::UsePorts({modem_->SlavePath()});
  }
  Ready();
  win::SetMessageBoxHook(nullptr);
  EXPECT_EQ(w.status2, " Готов к работе");
  EXPECT_EQ(w.lamp, forms::clLime);
}

TEST_F(LinkTest, DialFailuresRepeatThenHangUp) {
  struct Case {
    const char* answer;
    const char* status;
  } cases[] = {
      {"\r\nBUSY\r\n", " Занято"},  {"\r\nNO CARRIER\r\n", " Нет связи"},  {"\r\nNO DIALTONE\r\n", " Нет связи"},
      {"\r\nERROR\r\n", " Ошибка"}, {"\r\nOK\r\n\r\nBUSY\r\n", " Занято"},
  };
  Ready();
  for (const Case& c : cases) {
    ostalos_povtorov = 1;  // "Повторы" at 2
    w.povtory = -1;
    w.status3 = "?";
    ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 3));
    EXPECT_EQ(WaitSent(), "atd89001234567\r");
    Modem(c.answer);
    EXPECT_EQ(WaitSent(), "atd89001234567\r") << "one redial";
    EXPECT_EQ(w.status2, c.status);
    EXPECT_EQ(w.label3, "1");
    Modem(c.answer);
    ASSERT_TRUE(RunUntil([&] { return w.povtory == 1; }, 5000));
    std::uint64_t judged = clk::NowMs();
    EXPECT_EQ(WaitSent('+'), "+++");
    EXPECT_EQ(clk::NowMs() - judged, 1000u);
    EXPECT_EQ(w.status3, "") << "the hang-up clears the exchange's panel";
    EXPECT_EQ(WaitSent(), "ath\r");
    EXPECT_EQ(clk::NowMs() - judged, 4000u);
    Modem("\r\nOK\r\n");
    ASSERT_TRUE(RunUntil([] { return !Form2->zanayt; }, 5000)) << c.answer;
    EXPECT_EQ(w.status2, " Готов к работе");
  }
}

TEST_F(LinkTest, EscapeAcceptedEarlySendsAthAtOnce) {
  Ready();
  ostalos_povtorov = 0;
  ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 3));
  WaitSent();
  Modem("\r\nNO CARRIER\r\n");
  EXPECT_EQ(WaitSent('+'), "+++");
  RunFor(100);
  std::uint64_t escaped = clk::NowMs();
  Modem("\r\nOK\r\n");
  EXPECT_EQ(WaitSent(), "ath\r");
  EXPECT_EQ(clk::NowMs() - escaped, 300u);
  Modem("\r\nOK\r\n");
  ASSERT_TRUE(RunUntil([] { return !Form2->zanayt; }, 5000));
  RunFor(5000);
  EXPECT_EQ(Sent(), "") << "the 3 s timer was stopped by the OK";
}

// "Пуск" pressed while a call is being ended or still waits for a reply: whatever that call had pending (the
// "+++" before a hang-up, the "ath" after it, the reply time-out, a chunk not yet judged) is dropped with it. The
// new session sends the initialisation lines alone, each only once the modem has answered the one before, and
// then nothing.
TEST_F(LinkTest, PuskDuringAHangUpOrACallStartsAFreshSession) {
  const struct {
    const char* when;
    std::function<void()> reach;
  } cases[] = {
      {"before +++",
       [&] {
         Modem("\r\nBUSY\r\n");
         ASSERT_TRUE(RunUntil([&] { return w.povtory == 1; }, 5000));
       }},
      {"between +++ and ath",
       [&] {
         Modem("\r\nBUSY\r\n");
         EXPECT_EQ(WaitSent('+'), "+++");
       }},
      {"awaiting the reply in a call",
       [&] {
         Modem("\r\nCONNECT 9600\r\n");
         EXPECT_EQ(WaitSent('\n'), "!LTRT67\n");
       }},
      {"a chunk not yet judged",
       [&] {
         Modem("\r\nNO CARRIER\r\n");
         EXPECT_EQ(WaitSent('+'), "+++");
         EXPECT_EQ(WaitSent(), "ath\r");
         Modem("\r\nOK\r\n");
         RunFor(100);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    Ready();
    ostalos_povtorov = 0;
    ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 3));
    EXPECT_EQ(WaitSent(), "atd89001234567\r");
    c.reach();
    Form2->pusk_terminala();
    std::vector<std::string> sent;  // what went out in answer to each "OK", the first at "Пуск"
    for (int i = 0; i < 6; ++i) {
      sent.push_back(WaitSent('\r', 5000));
      RunFor(400);  // nothing more goes out before the modem answers
      sent.back() += Sent();
      Modem("\r\nOK\r\n");
    }
    ASSERT_TRUE(RunUntil([] { return Form2->algoritm == 2 && !Form2->zanayt; }, 5000));
    RunFor(35000);
    sent.push_back(Sent());
    EXPECT_EQ(sent, (std::vector<std::string>{"at+gmm\r", "ate0\r", "at+csns=4\r", "at+cbst=71,0,1\r", "at+clip=1\r",
                                              "ats0=0\r", ""}));
    EXPECT_EQ(w.status2, " Готов к работе");
    EXPECT_EQ(w.lamp, forms::clLime);
  }
}

TEST_F(LinkTest, ConnectSendsTheQueuedActionAndRepeatsResendTheFramedLine) {
  Ready();
  ostalos_povtorov = 1;
  ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 3));
  WaitSent();
  std::uint64_t connect = clk::NowMs();
  Modem("\r\nCONNECT 9600\r\n");
  EXPECT_EQ(WaitSent('\n'), "!LTRT67\n");
  EXPECT_EQ(clk::NowMs() - connect, 300u + 2500u + 700u);
  EXPECT_EQ(w.status2, " Обмен данными");
  EXPECT_TRUE(Form2->Sviaz);
  // No reply: after 30 s the stored framed line goes out once more, with a CR after its LF.
  std::uint64_t sent = clk::NowMs();
  EXPECT_EQ(WaitSent('\r', 40000), "!LTRT67\n\r");
  EXPECT_EQ(clk::NowMs() - sent, 30000u);
  EXPECT_EQ(w.label3, "1");
}

// Bytes that never pause (a controller dribbling a byte at a time, a modem echoing lines for ever) are never
// judged, and each chunk would restart the reply time-out: the call is still ended, with "+++" and "ath", within
// two reply time-outs of the run's first byte; once the line is quiet the next dial goes out as usual.
TEST_F(LinkTest, BytesThatNeverPauseStillEndTheCall) {
  struct Case {
    const char* peer;
    std::string chunk;
    std::uint32_t gapMs;
  } cases[] = {{"dribble", "x", 200}, {"echo", "\r\nat\r\n", 100}};
  Ready();
  for (const Case& c : cases) {
    ostalos_povtorov = 0;
    ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 3)) << c.peer;
    WaitSent();
    Modem("\r\nCONNECT 9600\r\n");
    EXPECT_EQ(WaitSent('\n'), "!LTRT67\n");
    const std::uint64_t first = clk::NowMs();
    std::string sent;
    while (sent.find("ath\r") == std::string::npos && clk::NowMs() - first < 180000) {
      Modem(c.chunk);
      RunFor(c.gapMs);
      sent += Sent();
    }
    EXPECT_EQ(sent, "+++ath\r") << c.peer;
    EXPECT_LE(clk::NowMs() - first, 2 * 30000u + 1000 + 3000 + c.gapMs) << c.peer;
    Modem("\r\nOK\r\n");
    ASSERT_TRUE(RunUntil([] { return !Form2->zanayt; }, 5000)) << c.peer;
  }
}

TEST_F(LinkTest, ModemWordsInsideAReplyDoNotEndTheCall) {
  Ready();
  kod_stranitsy = stranitsa::Redaktor;
  teg_faila = u"<sms>";
  ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 2));
  WaitSent();
  Modem("\r\nCONNECT 9600\r\n");
  RunUntil([] { return Form2->Sviaz; }, 5000);
  WaitSent('\n');
  std::string reply = "$LTRf<sms>ERROR BUSY\r\nNO CARRIER SYSSTART\r\n</sms>";
  Modem("noise" + reply + sim::Checksum(reply) + "\n");
  ASSERT_TRUE(RunUntil([&] { return !w.calls.empty(); }, 5000));
  EXPECT_EQ(w.calls, std::vector<std::string>{"Form7.RasTexSMS(" + reply + ")"});
  EXPECT_EQ(Form2->algoritm, 2);
}

TEST_F(LinkTest, IncomingCallFromTheControllerIsAnswered) {
  SozdatLTR(u"89001234567");
  Ready();
  Modem("\r\nRING\r\n\r\n+CLIP: \"+79001234567\",145\r\n");
  EXPECT_EQ(WaitSent(), "ata\r");
  EXPECT_EQ(w.status2, " Обмен данными");
  EXPECT_EQ(kod_deistviya, 0);
  Modem("\r\nCONNECT 9600\r\n");
  ASSERT_TRUE(RunUntil([] { return Form2->Sviaz; }, 5000));
  RunFor(1000);
  EXPECT_EQ(Sent(), "") << "action 0 sends nothing";
}

TEST_F(LinkTest, IncomingCallFromAnotherNumberIsEnded) {
  SozdatLTR(u"89001234567");
  Ready();
  ostalos_povtorov = 0;
  Modem("\r\nRING\r\n\r\n+CLIP: \"+79007654321\",145,,,,0\r\n");
  EXPECT_EQ(WaitSent('+'), "+++");
  EXPECT_EQ(WaitSent(), "ath\r");
  EXPECT_EQ(w.status2, "ВЫЗОВ");
}

// With no controller set up there is no number to know the caller by: the call is neither answered nor ended.
TEST_F(LinkTest, IncomingCallWithoutAControllerIsLeftAlone) {
  SozdatLTR(u"");
  Ready();
  ostalos_povtorov = 0;
  Modem("\r\nRING\r\n\r\n+CLIP: \"+79001234567\",145,,,,0\r\n");
  RunFor(5000);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(w.status2, "ВЫЗОВ");
}

TEST_F(LinkTest, RefusedDialLeavesTheCallsRoutingAlone) {
  Ready();
  kod_stranitsy = stranitsa::Skvazhiny;
  tip_adresata = 5;
  podgotovlennaya_komanda = u"!LTRf";
  ASSERT_TRUE(Form2->nabor_nomera(u"89001234567", 2));
  WaitSent();
  // Another window asks while the call is dialled: its routing must not take over this call.
  kod_stranitsy = stranitsa::Redaktor;
  tip_adresata = -1;
  podgotovlennaya_komanda = u"!LTVF<ntp>";
  EXPECT_FALSE(Form2->nabor_nomera(u"89001234567", 2));
  EXPECT_EQ(messages, std::vector<std::string>{"Терминал занят, попробуйте позвонить позже"});
  EXPECT_EQ(kod_stranitsy, stranitsa::Skvazhiny);
  EXPECT_EQ(tip_adresata, 5);
  Modem("\r\nCONNECT 9600\r\n");
  EXPECT_EQ(WaitSent('\n'), u8(kontr_summa(u"!LTRf")));
  EXPECT_EQ(Sent(), "");
}

TEST_F(LinkTest, ModemRestartReinitialises) {
  Ready();
  Modem("\r\nSYSSTART\r\n");
  EXPECT_EQ(WaitSent(), "at+gmm\r");
  EXPECT_EQ(Form2->algoritm, 1);
  EXPECT_EQ(w.status2, " Инициализация");
}

}  // namespace
}  // namespace console::test
