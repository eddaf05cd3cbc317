// The simulator through its pseudo-terminal, driven from the console's end on the virtual clock with auto-advance.
#include "tools/sim/simulator.h"

#include <gtest/gtest.h>

#include "platform/rtl/clock.h"
#include "tests/tools/sim/support/terminal.h"

namespace {

namespace clk = rtl::clock;
using sim::DialResult;
using sim::Frame;
using simtest::Terminal;

std::string Code(std::string_view code) { return "\r\n" + std::string(code) + "\r\n"; }

class SimLine : public ::testing::Test {
 protected:
  void SetUp() override {
    clk::UseVirtualTime(true);
    clk::SetAutoAdvance(true);
    sim_.Start();
  }
  void TearDown() override {
    sim_.Stop();
    clk::SetAutoAdvance(false);
    clk::UseVirtualTime(false);
  }
  // Sends an AT line and returns the modem's answer up to the result code.
  std::string At(const std::string& line, std::string_view until = "\r\nOK\r\n") {
    term_.Send(line + "\r");
    return term_.ReadUntil(until);
  }
  void Connect() {
    At("ate0");
    EXPECT_EQ(At("atd89001234567", "CONNECT 9600\r\n"), Code("CONNECT 9600"));
  }
  // Lets the platform clock run for ms while the simulator works.
  static void Pause(std::uint32_t ms) { clk::PollUntil(nullptr, 0, clk::DeadlineAfter(ms)); }
  // One framed command in the call; returns the framed reply.
  std::string Command(std::string_view text) {
    term_.Send(Frame(text));
    return term_.ReadUntil("\n");
  }

  sim::Simulator sim_;
  Terminal term_{sim_.PortPath()};
};

TEST_F(SimLine, InitialisationDialogueIsAnswered) {
  // Echo is on until ate0; at+gmm names the model.
  EXPECT_EQ(At("at+gmm"), "at+gmm\r" + Code("GSM DATA MODEM") + Code("OK"));
  EXPECT_EQ(At("ate0"), "ate0\r" + Code("OK"));
  for (const char* line : {"at+csns=4", "at+cbst=71,0,1", "at+clip=1", "ats0=0", "AT"})
    EXPECT_EQ(At(line), Code("OK")) << line;
  EXPECT_TRUE(sim_.WithModem([](sim::Modem& m) { return m.clip() && !m.echo(); }));
  EXPECT_EQ(At("at+foo", "ERROR\r\n"), Code("ERROR"));
  EXPECT_EQ(At("at+cbst=x", "ERROR\r\n"), Code("ERROR"));
  // A line without "at" is ignored; "+++" before "ath" is harmless in command mode.
  term_.Send("hello\r");
  EXPECT_EQ(At("+++ath"), Code("OK"));
}

TEST_F(SimLine, ScriptedAnswersAndSilence) {
  sim_.WithModem([](sim::Modem& m) { m.QueueAtReply("at+cbst=71,0,1", "ERROR"); });
  At("ate0");
  EXPECT_EQ(At("at+cbst=71,0,1", "ERROR\r\n"), Code("ERROR"));
  EXPECT_EQ(At("at+cbst=71,0,1"), Code("OK"));  // once only
  sim_.WithModem([](sim::Modem& m) { m.silent = true; });
  term_.Send("at+gmm\r");
  EXPECT_EQ(term_.ReadFor(5000), "");
  sim_.WithModem([](sim::Modem& m) { m.Restart(); });
  EXPECT_EQ(term_.ReadFor(100), "");  // still switched off
  sim_.WithModem([](sim::Modem& m) {
    m.silent = false;
    m.Restart();
  });
  EXPECT_EQ(term_.ReadUntil("SYSSTART\r\n"), Code("SYSSTART"));
  EXPECT_EQ(At("at"), "at\r" + Code("OK"));  // the restart turned echo back on
}

TEST_F(SimLine, DialResultsAsScripted) {
  At("ate0");
  sim_.WithModem([](sim::Modem& m) {
    m.QueueDial(DialResult::Busy, 2);
    m.QueueDial(DialResult::NoCarrier);
    m.QueueDial(DialResult::NoDialtone);
    m.QueueDial(DialResult::Error);
  });
  for (const char* code : {"BUSY", "BUSY", "NO CARRIER", "NO DIALTONE", "ERROR"}) {
    std::uint64_t sent = clk::NowMs();
    EXPECT_EQ(At("atd89001234567", std::string(code) + "\r\n"), Code(code));
    EXPECT_EQ(clk::NowMs() - sent, 1000u) << code;  // the dial delay, on the platform clock
  }
  // Then the default: the call connects and the number is kept.
  EXPECT_EQ(At("atd89001234567", "CONNECT 9600\r\n"), Code("CONNECT 9600"));
  EXPECT_EQ(sim_.WithModem([](sim::Modem& m) { return m.lastDialled(); }), "89001234567");
}

TEST_F(SimLine, SilentDialLeavesTheLineQuiet) {
  At("ate0");
  sim_.WithModem([](sim::Modem& m) { m.QueueDial(DialResult::Silent); });
  term_.Send("atd89001234567\r");
  EXPECT_EQ(term_.ReadFor(30000), "");
  EXPECT_EQ(At("atd89001234567", "CONNECT 9600\r\n"), Code("CONNECT 9600"));
}

TEST_F(SimLine, FramedCommandsInACall) {
  Connect();
  EXPECT_EQ(Command("!LTRA007"), Frame("$LTRA007"));
  EXPECT_EQ(Command("!LTRa"), Frame("$LTRa007"));
  // A corrupted line is answered "K" and not executed; its repeat (with the CR after the LF) is.
  term_.Send("!LTRA12300\n");
  EXPECT_EQ(term_.ReadUntil("\n"), Frame("$LTRK"));
  std::string line = Frame("!LTRA123");
  term_.Send(line + "\r");
  term_.Send(line + "\r");
  EXPECT_EQ(term_.ReadUntil("\n"), Frame("$LTRA123"));
  EXPECT_EQ(term_.ReadUntil("\n"), Frame("$LTRA123"));
  std::string status = Command("!LTRT");
  EXPECT_EQ(status.substr(0, 7), "$LTRT00");
  EXPECT_TRUE(sim::ChecksumOk(status.substr(0, status.size() - 1)));
  EXPECT_EQ(sim_.WithController([](sim::Controller& c) { return c.commands; }),
            (std::vector<std::string>{"!LTRA007", "!LTRa", "!LTRA123", "!LTRA123", "!LTRT"}));
}

TEST_F(SimLine, EscapeWithGuardTimesThenHangUp) {
  Connect();
  // "+++" right after data is data: no escape.
  term_.Send(Frame("!LTRa"));
  term_.Send("+++");
  EXPECT_EQ(term_.ReadFor(3000), Frame("$LTRa005"));
  // After a second of silence "+++" is answered OK a second later.
  clk::Sleep(1000);
  std::uint64_t sent = clk::NowMs();
  term_.Send("+++");
  EXPECT_EQ(term_.ReadUntil("OK\r\n"), Code("OK"));
  EXPECT_EQ(clk::NowMs() - sent, 1000u);
  EXPECT_EQ(sim_.WithModem([](sim::Modem& m) { return m.state(); }), sim::Modem::State::Online);
  EXPECT_EQ(At("ath"), Code("OK"));
  EXPECT_EQ(sim_.WithModem([](sim::Modem& m) { return m.state(); }), sim::Modem::State::Command);
  // Back in command mode: a framed line is not a command for the controller any more.
  term_.Send(Frame("!LTRT"));
  EXPECT_EQ(At("at"), Code("OK"));
  EXPECT_EQ(sim_.WithController([](sim::Controller& c) { return c.commands.size(); }), 1u);
}

TEST_F(SimLine, EscapeIsCancelledByDataInTheGuardTime) {
  Connect();
  clk::Sleep(1000);
  term_.Send("+++");
  clk::Sleep(500);
  term_.Send(Frame("!LTRa"));
  // The held "+++" went to the controller in front of the line, which still counts.
  EXPECT_EQ(term_.ReadFor(3000), Frame("$LTRa005"));
}

TEST_F(SimLine, FarEndHangsUp) {
  Connect();
  sim_.WithModem([](sim::Modem& m) { m.DropCall(); });
  EXPECT_EQ(term_.ReadUntil("NO CARRIER\r\n"), Code("NO CARRIER"));
  EXPECT_EQ(At("at"), Code("OK"));
}

TEST_F(SimLine, LineVanishingMidCall) {
  Connect();
  sim_.QueueReply({.delayMs = 1000});
  term_.Send(Frame("!LTRT"));
  Pause(500);  // the controller has the command; its reply is due in 600 ms
  sim_.Vanish();
  Pause(5000);
  EXPECT_TRUE(sim_.Idle());  // the reply was dropped, not kept due for ever
  auto transcript = sim_.Transcript();
  EXPECT_EQ(transcript.back().dir, sim::Direction::In);
  EXPECT_EQ(transcript.back().bytes, Frame("!LTRT"));
  sim_.SendRaw("late");  // writing to a gone line is harmless
  EXPECT_TRUE(sim_.Idle());
  // The modem's timers keep running without the line: an unanswered call still gives up.
  sim_.WithModem([](sim::Modem& m) { m.DropCall(); });
  sim_.Ring("89001234567", 1, 1000);
  Pause(3000);
  EXPECT_EQ(sim_.WithModem([](sim::Modem& m) { return m.state(); }), sim::Modem::State::Command);
}

TEST_F(SimLine, IncomingCallRingsWithCallerAndSendsTheControllersMessage) {
  At("ate0");
  At("at+clip=1");
  sim_.Ring("89001234567", 2, 5000);
  std::string ring = Code("RING") + Code("+CLIP: \"89001234567\",129,,,,0");
  EXPECT_EQ(term_.ReadUntil(",0\r\n"), ring);
  std::uint64_t first = clk::NowMs();
  EXPECT_EQ(term_.ReadUntil(",0\r\n"), ring);
  EXPECT_EQ(clk::NowMs() - first, 5000u);
  EXPECT_EQ(At("ata", "CONNECT 9600\r\n"), Code("CONNECT 9600"));
  std::string message = term_.ReadUntil("\n");
  EXPECT_EQ(message.substr(0, 5), "$LTRT");
  EXPECT_TRUE(sim::ChecksumOk(message.substr(0, message.size() - 1)));
}

TEST_F(SimLine, UnansweredCallGivesUpAndAtaFindsNoCall) {
  At("ate0");
  sim_.Ring("89001234567", 1, 5000);
  EXPECT_EQ(term_.ReadUntil("RING\r\n"), Code("RING"));  // caller identity only after at+clip=1
  EXPECT_EQ(term_.ReadFor(20000), "");
  EXPECT_EQ(At("ata", "NO CARRIER\r\n"), Code("NO CARRIER"));
}

TEST_F(SimLine, EventListOnAnAnsweredCall) {
  sim_.WithController([](sim::Controller& c) { c.QueueEventList({"120000LTR10\r", "120500LTR00\r"}); });
  At("ate0");
  sim_.Ring("89001234567");
  term_.ReadUntil("RING\r\n");
  At("ata", "CONNECT 9600\r\n");
  EXPECT_EQ(term_.ReadUntil("\n"), Frame("$LTR21120000LTR10\r"));
  EXPECT_EQ(Command("!LTR1Y"), Frame("$LTR22120500LTR00\r"));
  term_.Send(Frame("!LTR2Y"));
  EXPECT_EQ(term_.ReadFor(3000), "");
}

TEST_F(SimLine, RepliesShapedByScripts) {
  Connect();
  struct Case {
    const char* name;
    sim::ReplyScript script;
    std::string expected;
  };
  std::string good = Frame("$LTRa005");
  std::string bad = good;
  bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
  std::string lower = good;
  for (std::size_t i = lower.size() - 3; i < lower.size() - 1; ++i)
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
  Case cases[] = {
      {"garbage", {.before = "\x01zz", .after = "#\r"}, "\x01zz" + good + "#\r"},
      {"bad checksum", {.badChecksum = true}, bad},
      {"lower-case checksum", {.lowerHex = true}, lower},
      {"cut", {.cutAt = 5}, good.substr(0, 5)},
      {"doubled", {.copies = 2}, good + good},
      {"replaced", {.text = "$LTRVERROR"}, Frame("$LTRVERROR")},
      {"withheld", {.silent = true}, ""},
  };
  for (auto& k : cases) {
    sim_.QueueReply(k.script);
    term_.Send(Frame("!LTRa"));
    EXPECT_EQ(term_.ReadFor(3000), k.expected) << k.name;
  }
  EXPECT_EQ(Command("!LTRa"), good);  // scripts are used up
}

TEST_F(SimLine, ReplyInDelayedChunksOnThePlatformClock) {
  Connect();
  sim_.QueueReply({.delayMs = 400, .chunks = {3, 2}, .chunkDelayMs = 250});
  std::size_t before = sim_.Transcript().size();
  std::uint64_t sent = clk::NowMs();
  term_.Send(Frame("!LTRa"));
  EXPECT_EQ(term_.ReadFor(3000), Frame("$LTRa005"));
  std::vector<std::pair<std::uint64_t, std::string>> out;
  auto transcript = sim_.Transcript();
  for (std::size_t i = before; i < transcript.size(); ++i)
    if (transcript[i].dir == sim::Direction::Out) out.emplace_back(transcript[i].ms - sent, transcript[i].bytes);
  // Think time 100 ms plus the scripted 400, then the chunks 250 ms apart.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], std::make_pair(std::uint64_t{500}, std::string("$LT")));
  EXPECT_EQ(out[1], std::make_pair(std::uint64_t{750}, std::string("Ra")));
  EXPECT_EQ(out[2].first, 1000u);
  EXPECT_NE(sim_.TranscriptText().find("> $LT\n"), std::string::npos);
}

}  // namespace

namespace {

// Stepped from the test thread: nothing happens between Pump calls, and delays wait for the clock to be advanced.
TEST(SimStepped, PumpRunsWhatCameAndWhatIsDue) {
  clk::UseVirtualTime(true);
  {
    sim::Simulator sim;
    Terminal term(sim.PortPath());
    term.Send("ate0\ratd123\r");
    EXPECT_EQ(term.ReadFor(0), "");
    sim.Pump();
    EXPECT_EQ(term.ReadFor(0), "ate0\r" + Code("OK"));
    clk::Advance(999);
    sim.Pump();
    EXPECT_EQ(term.ReadFor(0), "");
    EXPECT_EQ(sim.WithModem([](sim::Modem& m) { return m.state(); }), sim::Modem::State::Dialling);
    clk::Advance(1);
    sim.Pump();  // the dial result is due and written
    EXPECT_EQ(term.ReadFor(0), Code("CONNECT 9600"));
    EXPECT_TRUE(sim.Idle());
  }
  clk::UseVirtualTime(false);
}

}  // namespace
