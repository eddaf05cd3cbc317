// The socket chain's upper layers over loopback sessions: line mode (cutting, joining, limits, editing, closing),
// the synchronous ReadLine, time-outs and throttling on the virtual clock, and the pass-through of every layer
// that is off, the TLS layer included.
#include <chrono>
#include <thread>

#include "ftp/TamrelixWSocketLayers.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "tests/ftp/sockettest.h"
#include "tests/ftp/support/layerpeers.h"

using namespace tmx;
using layertest::Client;
using layertest::Log;
using layertest::Server;

namespace {

class Layers : public sockettest::LibraryTest {
 protected:
  void Session(Server& server, Client& client) {
    client.ConnectTo(server.Port());
    ASSERT_TRUE(PumpUntil([&] { return client.Has("connected 0") && server.Connected(); }));
  }
  // Sends each chunk and waits until the client took it from the system, so each chunk is one receive.
  void Feed(Server& server, Client& client, const std::vector<std::string>& chunks) {
    for (const auto& c : chunks) {
      std::int64_t before = client.s->ReadCount();
      server.Send(c);
      ASSERT_TRUE(PumpUntil([&] { return client.s->ReadCount() == before + static_cast<std::int64_t>(c.size()); }));
    }
    Pump(50);
  }
  // In line mode: each notification records GetRcvdCount and reads at most readSize bytes.
  void ReadPieces(Client& client, int readSize, Log& counts, Log& pieces) {
    client.s->OnDataAvailable = [&client, readSize, &counts, &pieces](rtl::TObject*, std::uint16_t) {
      counts.push_back(std::to_string(client.s->GetRcvdCount()));
      std::string buf(static_cast<std::size_t>(readSize), '\0');
      int n = client.s->Receive(buf.data(), readSize);
      pieces.push_back(n > 0 ? buf.substr(0, static_cast<std::size_t>(n)) : "<" + std::to_string(n) + ">");
    };
  }
};

TEST_F(Layers, LineModeCutsAndJoinsLines) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    AnsiString lineEnd;
    int readSize;
    Log counts, pieces;
  };
  const Case cases[] = {
      {"marker split over two receives", {"ab\r", "\n"}, "\r\n", 100, {"4"}, {"ab\r\n"}},
      {"two lines in one receive", {"one\r\ntwo\r\n"}, "\r\n", 100, {"5", "5"}, {"one\r\n", "two\r\n"}},
      {"a line read in pieces, the next intact",
       {"01234567\r\nnext\r\n"},
       "\r\n",
       4,
       {"10", "6", "2", "6", "2"},
       {"0123", "4567", "\r\n", "next", "\r\n"}},
      {"line joined from three receives", {"he", "ll", "o\n"}, "\n", 100, {"6"}, {"hello\n"}},
      {"empty marker passes bytes unsplit", {"a\r\nb"}, "", 100, {"0"}, {"a\r\nb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server;
    Client client;
    Session(server, client);
    Log counts, pieces;
    client.s->SetLineEnd(c.lineEnd);
    client.s->SetLineMode(true);
    ReadPieces(client, c.readSize, counts, pieces);
    Feed(server, client, c.chunks);
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(client.s->RcvdCnt(), 0);
  }
}

TEST_F(Layers, LineModeSwitchedOffInsideTheHandlerHandsTheRestOutRaw) {
  Server server;
  Client client;
  Session(server, client);
  client.s->SetLineMode(true);
  int calls = 0;
  std::string raw;
  client.s->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) {
    if (++calls == 1) return client.s->SetLineMode(false);  // the first line is left unread
    char buf[100];
    int n = client.s->Receive(buf, sizeof(buf));
    if (n > 0) raw.append(buf, static_cast<std::size_t>(n));
  };
  Feed(server, client, {"first\r\nsecond\r\nrest"});
  EXPECT_EQ(raw, "first\r\nsecond\r\nrest") << "in order, each marker once";
  EXPECT_EQ(client.s->RcvdCnt(), 0);
}

// A handler that reads its line, switches line mode off and goes away leaves the bytes behind the line held: no
// one is told of them, and the next Receive gets them.
TEST_F(Layers, BytesHeldWhenLineModeGoesOffAndNoHandlerIsLeftWaitForTheNextReceive) {
  Server server;
  Client client;
  Session(server, client);
  client.s->SetLineMode(true);
  std::string line;
  client.s->OnDataAvailable = [&line, &client](rtl::TObject*, std::uint16_t) {
    char buf[100];
    int n = client.s->Receive(buf, sizeof(buf));
    if (n > 0) line.assign(buf, static_cast<std::size_t>(n));
    client.s->SetLineMode(false);
    client.s->OnDataAvailable = nullptr;  // the last step: the handler is gone once it returns
  };
  Feed(server, client, {"first\r\nsecond\r\nrest"});
  EXPECT_EQ(line, "first\r\n");
  char buf[100];
  int n = client.s->Receive(buf, sizeof(buf));
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(std::max(n, 0))), "second\r\nrest");
}

TEST_F(Layers, LineLimitDiscardsOrKeepsAnUnfinishedLine) {
  Server server;
  Client client;
  Session(server, client);
  client.s->SetLineMode(true);
  client.s->SetLineLimit(10);
  std::vector<int> reported;
  bool keep = false;
  client.s->OnLineLimitExceeded = [&](rtl::TObject*, std::int32_t n, bool& clear) {
    reported.push_back(n);
    if (keep) clear = false;
  };
  Log counts, pieces;
  ReadPieces(client, 100, counts, pieces);
  Feed(server, client, {"0123456789A"});
  EXPECT_EQ(reported, std::vector<int>{11});
  EXPECT_EQ(client.s->RcvdCnt(), 0) << "cleared by default";
  Feed(server, client, {"ok\r\n"});
  EXPECT_EQ(pieces, Log{"ok\r\n"}) << "reception goes on after a discard";

  keep = true;
  Feed(server, client, {"0123456789AB"});
  EXPECT_EQ(client.s->RcvdCnt(), 12) << "the handler kept the bytes";
  Feed(server, client, {"\r\n"});
  EXPECT_EQ(pieces, (Log{"ok\r\n", "0123456789AB\r\n"}));

  // No limit: an unfinished line grows as long as it must.
  reported.clear();
  client.s->SetLineLimit(0);
  Feed(server, client, {std::string(70000, 'x')});
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(client.s->RcvdCnt(), 70000);
}

TEST_F(Layers, LongLineIsHandedOutWholeAndAHandlerThatReadsNothingDoesNotHoldTheThread) {
  Server server;
  Client client;
  Session(server, client);
  client.s->SetLineMode(true);
  int calls = 0;
  bool read = false;
  std::string line;
  client.s->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) {
    ++calls;
    if (!read) return;  // takes nothing: the line waits
    std::string buf(static_cast<std::size_t>(client.s->GetRcvdCount()), '\0');
    int n = client.s->Receive(buf.data(), static_cast<int>(buf.size()));
    line.append(buf.data(), static_cast<std::size_t>(std::max(n, 0)));
  };
  std::string big(40000, 'L');
  server.Send(big + "\r\n");
  ASSERT_TRUE(PumpUntil([&] { return calls > 0 && client.s->ReadCount() == 40002; }));
  Pump(200);
  EXPECT_EQ(calls, 1) << "offered once, not again and again";
  EXPECT_EQ(client.s->LineLength(), 40002);
  read = true;
  server.Send("x\r\n");  // the next arrival offers the waiting line first
  ASSERT_TRUE(PumpUntil([&] { return line.size() == 40005; }));
  EXPECT_EQ(line, big + "\r\nx\r\n");
}

TEST_F(Layers, LineEditingAndEcho) {
  struct Case {
    const char* name;
    std::string sent, line, echo;
  };
  const Case cases[] = {
      {"backspace erases", "ab\bc\r\n", "ac\r\n", "ab\b \bc\r\n"},
      {"tab to the next multiple of eight", "abc\tx\r\n", "abc     x\r\n", "abc     x\r\n"},
      {"backspace at the start does nothing", "\bq\r\n", "q\r\n", "q\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server;
    Client client;
    Session(server, client);
    client.s->SetLineMode(true);
    client.s->SetLineEdit(true);
    client.s->SetLineEcho(true);
    Log counts, pieces;
    ReadPieces(client, 100, counts, pieces);
    Feed(server, client, {c.sent});
    EXPECT_EQ(pieces, Log{c.line});
    ASSERT_TRUE(PumpUntil([&] { return server.received.size() >= c.echo.size(); }));
    EXPECT_EQ(server.received, c.echo);
  }
}

TEST_F(Layers, LastLineOnCloseUnlessAborted) {
  Server server;
  Client client;
  Session(server, client);
  client.s->SetLineMode(true);
  Log counts, pieces;
  ReadPieces(client, 100, counts, pieces);
  Feed(server, client, {"abc"});
  client.s->Abort();
  EXPECT_TRUE(pieces.empty()) << "an abort discards the held bytes";

  // The next connection of the same socket hands its last line out on close.
  Server server2;
  client.log.clear();
  Session(server2, client);
  client.s->SetLineMode(true);
  Feed(server2, client, {"xyz"});
  server2.conn->Close();
  ASSERT_TRUE(PumpUntil([&] { return client.Has("closed 0"); }));
  EXPECT_EQ(pieces, Log{"xyz"});
}

TEST_F(Layers, SendLine) {
  Server server;
  Client client;
  Session(server, client);
  EXPECT_EQ(client.s->SendLine(AnsiString()), 0);
  EXPECT_EQ(client.s->SendLine(AnsiString("hi")), 4);
  EXPECT_EQ(client.s->SendLine(u"ж", 1251), 3);
  client.s->SetLineEnd("");
  EXPECT_EQ(client.s->SendLine(AnsiString("end")), 3);
  ASSERT_TRUE(PumpUntil([&] { return server.received.size() >= 10; }));
  Pump(50);
  EXPECT_EQ(server.received, "hi\r\n\xE6\r\nend");
}

TEST_F(Layers, ReadLineWaitsOnTheVirtualClock) {
  Server server;
  Client client;
  Session(server, client);
  bool handlerCalled = false;
  client.s->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) { handlerCalled = true; };
  server.Send("line\r\nab");
  AnsiString got;
  client.s->ReadLine(5, got);
  EXPECT_EQ(got, "line\r\n");

  // Near the middle of the tick range, where a signed deadline would wrap and end the wait at once.
  rtl::clock::SetTickOffset(0x7FFFFF00u);
  std::uint64_t t0 = rtl::clock::NowMs();
  client.s->ReadLine(-300, got);
  std::uint64_t waited = rtl::clock::NowMs() - t0;
  EXPECT_EQ(got, "ab") << "the unfinished line on time-out";
  EXPECT_GE(waited, 300u);
  EXPECT_LT(waited, 1500u);

  server.Send("cde");
  server.conn->Close();
  t0 = rtl::clock::NowMs();
  client.s->ReadLine(0, got);
  EXPECT_EQ(got, "cde") << "the last bytes when the peer closes";
  EXPECT_LT(rtl::clock::NowMs() - t0, 60000u);
  EXPECT_FALSE(handlerCalled) << "the application's handler was put aside";
  EXPECT_FALSE(client.s->LineMode());
  ASSERT_TRUE(client.s->OnDataAvailable != nullptr);

  EXPECT_THROW(client.s->ReadLine(1, got), ESocketException) << "not connected";
}

TEST_F(Layers, ReadLineTakesOneLineAndKeepsTheRestForTheNextReadOrTheHandler) {
  Server server;
  Client client;
  Session(server, client);
  server.Send("one\r\ntwo\r\nthree\r\nfo");  // one receive
  AnsiString got;
  client.s->ReadLine(5, got);
  EXPECT_EQ(got, "one\r\n");
  client.s->ReadLine(5, got);
  EXPECT_EQ(got, "two\r\n") << "a line that came with the first one is not lost";
  EXPECT_TRUE(client.received.empty()) << "nothing reached the handler put aside";
  // Back in raw mode, the bytes held behind the line ReadLine took reach the application's handler.
  ASSERT_TRUE(PumpUntil([&] { return client.received == "three\r\nfo"; })) << client.received;
  EXPECT_FALSE(client.s->LineMode());
  server.Send("five\r\n");
  client.s->ReadLine(5, got);
  EXPECT_EQ(got, "five\r\n");
}

TEST_F(Layers, TimeoutSettings) {
  Client client;
  struct Case {
    std::uint32_t set, stored;
  };
  for (auto c : {Case{200, 1000}, Case{0, 0}, Case{1000, 1000}, Case{7000, 7000}}) {
    client.s->SetTimeoutSampling(c.set);
    EXPECT_EQ(client.s->TimeoutSampling(), c.stored) << c.set;
  }
  client.s->SetBandwidthSampling(100);
  EXPECT_EQ(client.s->BandwidthSampling(), 500u);
}

TEST_F(Layers, IdleTimeoutFiresAfterSilence) {
  Server server;
  Client client;
  std::vector<std::pair<TTimeoutReason, std::uint64_t>> fired;
  client.s->OnTimeout = [&](rtl::TObject*, TTimeoutReason r) { fired.emplace_back(r, rtl::clock::NowMs()); };
  client.s->SetTimeoutIdle(3000);
  client.s->SetTimeoutSampling(1000);
  Session(server, client);
  std::uint64_t connected = rtl::clock::NowMs();
  // Traffic keeps the connection alive.
  for (int i = 0; i < 3; ++i) {
    Pump(1500);
    server.Send("x");
    ASSERT_TRUE(PumpUntil([&] { return client.received.size() == static_cast<std::size_t>(i + 1); }));
  }
  EXPECT_TRUE(fired.empty());
  std::uint64_t last = rtl::clock::NowMs();
  ASSERT_TRUE(PumpUntil([&] { return !fired.empty(); }, 10000));
  EXPECT_EQ(fired[0].first, TTimeoutReason::torIdle);
  EXPECT_GT(fired[0].second - last, 3000u);
  EXPECT_LE(fired[0].second - last, 4100u);
  EXPECT_GT(last - connected, 3000u);
  Pump(5000);
  EXPECT_EQ(fired.size(), 1u) << "sampling stops once a time-out fired";
  EXPECT_EQ(client.s->State(), TSocketState::wsConnected) << "closing is the handler's business";
}

TEST_F(Layers, ConnectTimeoutFiresOnTheFirstTick) {
  layertest::StalledListener stalled;
  Client client;
  std::vector<std::pair<TTimeoutReason, std::uint64_t>> fired;
  client.s->OnTimeout = [&](rtl::TObject*, TTimeoutReason r) { fired.emplace_back(r, rtl::clock::NowMs()); };
  client.s->SetTimeoutConnect(3000);
  client.s->SetTimeoutSampling(5000);
  std::uint64_t t0 = rtl::clock::NowMs();
  client.ConnectTo(std::to_string(stalled.Port()));
  // A connect under way holds the virtual clock, so the test moves it by hand and, before it looks at the queue,
  // waits until the timer's clock thread has done what the new time asks of it.
  for (int i = 0; i < 200 && fired.empty(); ++i) {
    rtl::clock::Advance(50);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // a hang guard, not a timing
    while (!rtl::clock::OthersSettled()) {
      ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the clock thread never settled";
      std::this_thread::yield();
    }
    win::MSG m;
    while (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&m);
  }
  ASSERT_FALSE(fired.empty());
  EXPECT_EQ(client.s->State(), TSocketState::wsConnecting);
  EXPECT_EQ(fired[0].first, TTimeoutReason::torConnect);
  EXPECT_GE(fired[0].second - t0, 5000u) << "checked on the first tick, not at 3 s";
  EXPECT_LT(fired[0].second - t0, 6000u);
  client.s->Abort();
}

TEST_F(Layers, ThrottledSendPausesAtTheBudgetAndResumesOnTheNextPeriod) {
  Server server;
  Client client;
  client.s->SetBandwidthLimit(1000);  // before the connection: takes effect when it is made
  Session(server, client);
  EXPECT_TRUE(client.s->BandwidthEnabled());
  EXPECT_EQ(client.s->BandwidthMaxCount(), 1000u);
  EXPECT_TRUE(client.s->ComponentOptions().Contains(TWSocketOption::wsoNoReceiveLoop));
  std::string data(1500, 'd');
  std::uint64_t t0 = rtl::clock::NowMs();
  client.s->Send(data.data(), static_cast<int>(data.size()));
  EXPECT_EQ(client.s->WriteCount(), 1001) << "cut to one byte past the budget";
  EXPECT_TRUE(client.s->BandwidthPaused());
  ASSERT_TRUE(PumpUntil([&] { return server.received.size() == 1500; }, 10000));
  EXPECT_GE(rtl::clock::NowMs() - t0, 900u);
  EXPECT_EQ(server.received, data);

  // Receiving is counted the same way: 3000 bytes at 1000 per second take at least two more periods.
  t0 = rtl::clock::NowMs();
  client.received.clear();
  server.Send(std::string(3000, 'r'));
  ASSERT_TRUE(PumpUntil([&] { return client.received.size() == 3000; }, 20000));
  EXPECT_GE(rtl::clock::NowMs() - t0, 1900u);

  // Turned off: the limit 0 stops counting.
  client.s->SetBandwidthLimit(0);
  EXPECT_FALSE(client.s->BandwidthEnabled());
  client.s->SetBandwidthLimit(4000000000u);
  EXPECT_EQ(client.s->BandwidthMaxCount(), 0x7FFFFFFFu);
}

TEST_F(Layers, EveryLayerPassesDataUnchangedWhenOff) {
  Server server;
  Client client;
  auto* logger = new TTmxLogger(nullptr);
  Log lines;
  logger->SetLogOptions({TLogOption::loDestEvent, TLogOption::loSslInfo});
  logger->SetOnTmxLogEvent([&](rtl::TObject*, TLogOption, const String& m) { lines.push_back(AnsiFromUnicode(m)); });
  client.s->SetTmxLogger(logger);
  Session(server, client);
  std::string data;
  for (int i = 0; i < 100000; ++i) data += static_cast<char>((i * 7 + i / 256) & 0xFF);
  client.s->Send(data.data(), static_cast<int>(data.size()));
  server.Send(data);
  ASSERT_TRUE(
      PumpUntil([&] { return server.received.size() == data.size() && client.received.size() == data.size(); }));
  EXPECT_EQ(server.received, data);
  EXPECT_EQ(client.received, data);
  EXPECT_EQ(client.s->ReadCount(), 100000);
  EXPECT_EQ(client.s->SslVersion(), u"Unknown");
  EXPECT_EQ(client.s->SslState(), TSslState::sslNone);

  // One "close called" line per connection, however often Close runs.
  client.s->Close();
  client.s->Close();
  int closeLines = 0;
  for (const auto& l : lines) closeLines += l.find(" SocketCloseCalled handle=") != std::string::npos;
  EXPECT_EQ(closeLines, 1);
  client.s->SetTmxLogger(nullptr);
  logger->Free();
}

TEST_F(Layers, TlsWantedWithoutAnEngineClosesTheConnectionAndAbortSwitchesItOff) {
  Server server;
  Client client;
  std::string bg;
  client.s->SetOnBgException([&](rtl::TObject*, rtl::Exception& E, bool&) { bg = AnsiFromUnicode(E.Message()); });
  client.s->SetSslEnable(true);
  client.ConnectTo(server.Port());
  ASSERT_TRUE(PumpUntil([&] { return client.Has("closed 10053"); }));
  EXPECT_EQ(client.log, (Log{"connected 0", "closed 10053"}));
  EXPECT_FALSE(client.s->SslEnable());
  EXPECT_FALSE(bg.empty());

  client.s->SetSslEnable(true);
  client.s->Abort();
  EXPECT_FALSE(client.s->SslEnable()) << "an abort switches TLS off";
}

TEST_F(Layers, AnAdoptedConnectionRunsTheUpperLayersButNotTheConnectedStepBelowTls) {
  rtl::clock::SetTickOffset(0x10000000u);  // a machine that has run for days
  auto* listener = TTmxWndControl::Create<TWSocket>(nullptr);
  auto* accepted = TTmxWndControl::Create<TWSocket>(nullptr);
  Log states;
  accepted->OnChangeState = [&](rtl::TObject*, TSocketState, TSocketState n) {
    states.push_back(std::to_string(static_cast<int>(n)));
  };
  accepted->SetBandwidthLimit(100000);
  accepted->SetTimeoutIdle(60000);
  std::string got;
  accepted->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) { got += AnsiFromUnicode(accepted->ReceiveStr()); };
  listener->SetAddr(u"127.0.0.1");
  listener->SetPort(u"0");
  listener->OnSessionAvailable = [&](rtl::TObject*, std::uint16_t) { accepted->Dup(listener->Accept()); };
  listener->Listen();
  Client client;
  client.ConnectTo(AnsiFromUnicode(listener->GetXPort()));
  ASSERT_TRUE(PumpUntil([&] { return accepted->State() == TSocketState::wsConnected && client.Has("connected 0"); }));
  EXPECT_EQ(states, Log{"5"});
  EXPECT_TRUE(accepted->BandwidthEnabled()) << "the throttled layer's step ran";
  ASSERT_NE(accepted->TimeoutTimer(), nullptr);
  EXPECT_TRUE(accepted->TimeoutTimer()->Enabled()) << "the time-out layer's step ran";
  ASSERT_NE(accepted->Counter(), nullptr);
  EXPECT_EQ(accepted->Counter()->ConnectTick, 0u) << "the base socket's connected step did not run";
  // The idle clock starts at the adoption: no time-out on the first ticks of a silent connection.
  bool timedOut = false;
  accepted->OnTimeout = [&](rtl::TObject*, TTimeoutReason) { timedOut = true; };
  Pump(12000);
  EXPECT_FALSE(timedOut);
  client.s->SendStr(AnsiString("through"));
  ASSERT_TRUE(PumpUntil([&] { return got == "through"; }));
  accepted->Free();
  listener->Free();
}

}  // namespace
