// The socket component against loopback peers made of the same component: sessions in both directions with their
// events, refusal, reset, partial sends, closing rules, error reports, name lookups, and the text tables.
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ftp/TamrelixWSocket.h"
#include "platform/rtl/files.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"
#include "tests/ftp/sockettest.h"

using namespace tmx;

namespace {

using Log = std::vector<std::string>;

std::string StateName(TSocketState s) {
  static const char* names[] = {"invalid",   "opened",    "bound",     "connecting", "socksconnected",
                                "connected", "accepting", "listening", "closed",     "dnslookup"};
  return names[static_cast<int>(s)];
}

// A socket whose events are written to a log, and whose received bytes are collected.
struct Probe {
  TCustomWSocket* s;
  Log log;
  std::string received;
  bool readOnData = true;

  explicit Probe(bool record = true) : s(TTmxWndControl::Create<TCustomWSocket>(nullptr)) {
    if (!record) return;
    s->OnChangeState = [this](rtl::TObject*, TSocketState, TSocketState n) { log.push_back("state " + StateName(n)); };
    s->OnSessionConnected = [this](rtl::TObject*, std::uint16_t e) { log.push_back("connected " + std::to_string(e)); };
    s->OnSessionClosed = [this](rtl::TObject*, std::uint16_t e) { log.push_back("closed " + std::to_string(e)); };
    s->OnDataSent = [this](rtl::TObject*, std::uint16_t e) { log.push_back("sent " + std::to_string(e)); };
    s->OnDataAvailable = [this](rtl::TObject*, std::uint16_t) {
      if (!readOnData) return;
      char buf[65536];
      int n = s->Receive(buf, sizeof(buf));
      if (n > 0) received.append(buf, n);
    };
  }
  ~Probe() { s->Free(); }
  bool Has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
  int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
};

class WSocket : public sockettest::LibraryTest {
 protected:
  // A listener on a free loopback port whose OnSessionAvailable adopts the connection into peer.
  void Listen(Probe& listener, Probe& peer) {
    listener.s->SetAddr(u"127.0.0.1");
    listener.s->SetPort(u"0");
    listener.s->OnSessionAvailable = [&listener, &peer](rtl::TObject*, std::uint16_t) {
      peer.s->LingerOnOff = TSocketLingerOnOff::wsLingerOff;
      peer.s->Dup(listener.s->Accept());
    };
    listener.s->Listen();
    ASSERT_EQ(listener.s->State(), TSocketState::wsListening);
    port_ = listener.s->GetXPort();
  }
  // The reset after each close sets linger on with 0 s (an abortive close); these sessions end gracefully.
  void Connect(Probe& client) {
    client.s->LingerOnOff = TSocketLingerOnOff::wsLingerOff;
    client.s->SetAddr(u"127.0.0.1");
    client.s->SetPort(port_);
    client.s->Connect();
  }
  // Client and server connected, logs cleared.
  void Session(Probe& listener, Probe& client, Probe& server) {
    Listen(listener, server);
    Connect(client);
    ASSERT_TRUE(PumpUntil([&] { return client.Has("sent 0") && server.s->State() == TSocketState::wsConnected; }));
    Pump();
    client.log.clear();
    server.log.clear();
  }
  String port_;
};

TEST_F(WSocket, SessionInBothDirectionsWithTheEventsInOrder) {
  Probe listener(false), client, server;
  Listen(listener, server);
  Connect(client);
  EXPECT_EQ(client.s->State(), TSocketState::wsConnecting);
  ASSERT_TRUE(PumpUntil([&] { return client.Has("sent 0"); }));
  Pump();
  EXPECT_EQ(client.log, (Log{"state opened", "state connecting", "state connected", "connected 0", "sent 0"}));
  EXPECT_EQ(server.log, (Log{"state connected", "sent 0"})) << "an adopted handle raises no OnSessionConnected";
  EXPECT_EQ(server.s->GetPeerAddr(), u"127.0.0.1");
  EXPECT_EQ(client.s->GetPeerPort(), port_);
  client.log.clear();
  server.log.clear();

  // Send returns what was queued; OnDataSent comes from the loop, after Send returned.
  EXPECT_EQ(client.s->SendStr(AnsiString("hello")), 5);
  EXPECT_TRUE(client.log.empty());
  EXPECT_TRUE(client.s->AllSent());
  EXPECT_EQ(client.s->WriteCount(), 5);
  ASSERT_TRUE(PumpUntil([&] { return server.received == "hello"; }));
  EXPECT_EQ(client.log, (Log{"sent 0"}));
  EXPECT_EQ(server.s->SendStr(AnsiString("world")), 5);
  ASSERT_TRUE(PumpUntil([&] { return client.received == "world"; }));
  EXPECT_EQ(server.s->ReadCount(), 5);

  // A send of nothing still gives one OnDataSent; an empty text sends nothing and gives none.
  client.log.clear();
  EXPECT_EQ(client.s->Send(nullptr, 0), 0);
  EXPECT_EQ(client.s->SendStr(AnsiString()), 0);
  Pump();
  EXPECT_EQ(client.log, (Log{"sent 0"}));
  client.log.clear();
  EXPECT_EQ(client.s->Send(nullptr, 3), 3) << "no bytes: nothing is queued or sent";
  Pump();
  EXPECT_EQ(client.log, (Log{"sent 0"}));
  EXPECT_EQ(client.s->WriteCount(), 5);

  // The client closes: its own events at once, the server's after the loop saw the end.
  client.log.clear();
  server.log.clear();
  client.s->Close();
  EXPECT_EQ(client.log, (Log{"state closed", "closed 0"}));
  EXPECT_EQ(client.s->Proto(), u"tcp");
  ASSERT_TRUE(PumpUntil([&] { return server.Has("closed 0"); }));
  Pump();
  EXPECT_EQ(server.log, (Log{"closed 0", "state closed"}));
  EXPECT_EQ(server.Count("closed 0"), 1);
  EXPECT_EQ(server.s->HSocket(), win::INVALID_SOCKET);
}

TEST_F(WSocket, ServerCloseWithUnreadDataDeliversTheDataFirst) {
  Probe listener(false), client, server;
  Session(listener, client, server);
  client.s->SetComponentOptions({TWSocketOption::wsoNoReceiveLoop});
  server.s->SendStr(AnsiString("last words"));
  server.s->Close();
  ASSERT_TRUE(PumpUntil([&] { return client.Has("closed 0"); }));
  EXPECT_EQ(client.received, "last words");
  EXPECT_EQ(client.log, (Log{"closed 0", "state closed"}));
}

TEST_F(WSocket, RefusedConnectIsReportedThroughSessionConnected) {
  Probe listener(false), unused, client;
  Listen(listener, unused);
  listener.s->Close();  // nobody listens on the port now
  Connect(client);
  ASSERT_TRUE(PumpUntil([&] { return client.s->State() == TSocketState::wsClosed; }));
  Pump();
  EXPECT_EQ(client.log, (Log{"state opened", "state connecting", "state connected", "connected 10061", "state closed",
                             "closed 0"}));
}

TEST_F(WSocket, PeerResetEndsTheSessionOnceWith10054) {
  for (bool sendFirst : {false, true}) {  // the reset noticed by the loop, or by a send before the loop sees it
    SCOPED_TRACE(sendFirst ? "by a send" : "by the loop");
    Probe listener(false), client, server;
    Session(listener, client, server);
    server.s->LingerOnOff = TSocketLingerOnOff::wsLingerOn;  // on with 0 s: closing resets
    server.s->SetLingerOption();
    server.s->CloseSocketHandle(false, 0);
    EXPECT_EQ(server.log, (Log{"state closed", "closed 0"}));
    if (sendFirst) {
      client.s->SendStr(AnsiString("too late"));
      EXPECT_EQ(client.log, (Log{"state closed", "closed 10054"}));
      EXPECT_EQ(client.s->WriteCount(), 0);
    }
    ASSERT_TRUE(PumpUntil([&] { return client.Has("closed 10054"); }));
    Pump();
    EXPECT_EQ(client.Count("closed 10054"), 1);
    EXPECT_EQ(client.s->State(), TSocketState::wsClosed);
    EXPECT_EQ(client.Count("closed 0"), 0);
  }
}

// An abort drops what is still queued and ends the session at once with 0; it switches a resetting linger off, so
// the peer gets an orderly end after what the system had already taken.
TEST_F(WSocket, AbortDropsTheQueueAndEndsWithoutAReset) {
  Probe listener(false), client, server;
  Session(listener, client, server);
  client.s->LingerOnOff = TSocketLingerOnOff::wsLingerOn;  // on with 0 s: a plain close would reset
  client.s->SetLingerOption();
  server.s->Pause();
  const std::string big(8 << 20, 'a');
  client.s->Send(big.data(), static_cast<int>(big.size()));
  ASSERT_GT(client.s->BufferedByteCount(), 0);
  client.s->Abort();
  EXPECT_EQ(client.log, (Log{"state closed", "closed 0"}));
  EXPECT_EQ(client.s->BufferedByteCount(), 0) << "nothing of the aborted session is left to send";
  server.s->Resume();
  ASSERT_TRUE(PumpUntil([&] { return server.s->State() == TSocketState::wsClosed; }, 60000));
  EXPECT_EQ(server.Count("closed 0"), 1) << "the peer was not reset";
  EXPECT_LT(server.received.size(), big.size());
}

TEST_F(WSocket, PartialSendsQueueTheRestUntilThePeerReads) {
  Probe listener(false), client, server;
  Session(listener, client, server);
  server.s->Pause();  // the server reads nothing for now
  std::string big(8 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 13));
  EXPECT_EQ(client.s->Send(big.data(), static_cast<int>(big.size())), static_cast<int>(big.size()));
  EXPECT_FALSE(client.s->AllSent());
  EXPECT_GT(client.s->BufferedByteCount(), 0);
  Pump();
  EXPECT_FALSE(client.Has("sent 0"));
  server.s->Resume();
  ASSERT_TRUE(PumpUntil([&] { return server.received.size() == big.size(); }, 60000))
      << server.received.size() << " buffered " << client.s->BufferedByteCount();
  ASSERT_TRUE(PumpUntil([&] { return client.Has("sent 0"); }));
  EXPECT_TRUE(server.received == big) << "bytes in order, none lost";
  EXPECT_EQ(client.s->BufferedByteCount(), 0);
  EXPECT_EQ(client.Count("sent 0"), 1);
  EXPECT_EQ(client.s->WriteCount(), static_cast<std::int64_t>(big.size()));
}

// A send goes straight to the system while nothing is queued; bytes sent behind queued ones, and bytes an
// OnSendData handler sends while a send is under way, still arrive in the order they were sent.
TEST_F(WSocket, SendsArriveInTheOrderTheyWereMade) {
  Probe listener(false), client, server;
  Session(listener, client, server);
  auto pattern = [](std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * seed + (i >> 11));
    return s;
  };
  server.s->Pause();
  const std::string first = pattern(8 << 20, 7), behind = pattern(100000, 13);
  client.s->Send(first.data(), static_cast<int>(first.size()));
  ASSERT_GT(client.s->BufferedByteCount(), 0) << "the peer does not read: part of the first send is queued";
  client.s->Send(behind.data(), static_cast<int>(behind.size()));
  server.s->Resume();
  ASSERT_TRUE(PumpUntil([&] { return client.Has("sent 0"); }, 60000));
  ASSERT_TRUE(PumpUntil([&] { return server.received.size() == first.size() + behind.size(); }));
  EXPECT_TRUE(server.received == first + behind);
  EXPECT_EQ(client.Count("sent 0"), 1);

  server.received.clear();
  client.log.clear();
  const std::string more = pattern(50000, 3), echo = "sent from OnSendData";
  std::vector<int> counts;
  client.s->OnSendData = [&](rtl::TObject*, int n) {
    if (counts.empty()) client.s->SendStr(AnsiString(echo));
    counts.push_back(n);
  };
  client.s->Send(more.data(), static_cast<int>(more.size()));
  ASSERT_TRUE(PumpUntil([&] { return server.received.size() == more.size() + echo.size(); }));
  EXPECT_TRUE(server.received == more + echo) << "each byte once, in order";
  EXPECT_EQ(counts.front(), 1460) << "the default buffers go one call each";
  ASSERT_TRUE(PumpUntil([&] { return client.Has("sent 0"); }));
  Pump();
  EXPECT_EQ(client.Count("sent 0"), 1);
  EXPECT_EQ(client.s->WriteCount(),
            static_cast<std::int64_t>(first.size() + behind.size() + more.size() + echo.size()));
}

TEST_F(WSocket, AHandlerThatReadsNothingIsNotCalledAgainAndAgain) {
  Probe listener(false), client, server;
  Session(listener, client, server);
  int calls = 0;
  client.s->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) { ++calls; };
  server.s->SendStr(AnsiString(40000, 'L'));  // one long line without its end
  ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
  Pump();
  EXPECT_EQ(calls, 1) << "one call per event, the thread stays free";
  char buf[65536];
  int got = 0, n;
  while ((n = client.s->Receive(buf, sizeof(buf))) > 0) got += n;
  EXPECT_EQ(got, 40000) << "nothing lost";
  // Without a handler waiting data is read and dropped.
  client.s->OnDataAvailable = nullptr;
  server.s->SendStr(AnsiString(5000, 'd'));
  ASSERT_TRUE(PumpUntil([&] { return client.s->ReadCount() >= 45000; }));
}

// A handler's exception ends that round of reading quietly: the socket is not aborted for it and the next data
// reaches the handler again.
TEST_F(WSocket, AnExceptionInTheDataHandlerEndsTheRoundQuietly) {
  Probe listener(false), client, server;
  Session(listener, client, server);
  int calls = 0;
  bool bg = false;
  client.s->SetOnBgException([&](rtl::TObject*, rtl::Exception&, bool&) { bg = true; });
  client.s->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) {
    char b[64];
    client.s->Receive(b, sizeof(b));
    if (++calls == 1) throw rtl::Exception(u"handler failed");
  };
  server.s->SendStr(AnsiString("first"));
  ASSERT_TRUE(PumpUntil([&] { return calls == 1; }));
  Pump();
  server.s->SendStr(AnsiString("second"));
  ASSERT_TRUE(PumpUntil([&] { return calls >= 2; }));
  EXPECT_FALSE(bg) << "the exception reached the background path";
  EXPECT_EQ(client.s->State(), TSocketState::wsConnected);
}

// The receive loop calls a handler that takes a little at a time again while bytes wait, and never once they are
// all taken: no call finds nothing to read.
TEST_F(WSocket, TheReceiveLoopCallsAgainOnlyWhileBytesWait) {
  Probe listener(false), client, server;
  Session(listener, client, server);
  client.s->Pause();
  const std::string sent(200000, 'r');
  server.s->SendStr(AnsiString(sent));
  ASSERT_TRUE(PumpUntil([&] { return server.Has("sent 0"); }));
  int calls = 0, empty = 0;
  std::string received;
  client.s->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) {
    ++calls;
    char buf[1000];
    int n = client.s->Receive(buf, sizeof(buf));
    if (n > 0)
      received.append(buf, n);
    else
      ++empty;
  };
  client.s->Resume();
  ASSERT_TRUE(PumpUntil([&] { return received.size() == sent.size(); }, 30000)) << received.size();
  Pump();
  EXPECT_EQ(empty, 0) << "a call with nothing waiting";
  EXPECT_GE(calls, 200);
  EXPECT_EQ(client.s->LastError(), 0);
}

TEST_F(WSocket, LingeringCloseDeliversQueuedDataFirst) {
  Probe listener(false), client, server;
  Session(listener, client, server);
  client.s->LingerOnOff = TSocketLingerOnOff::wsLingerOn;
  client.s->LingerTimeout = 10;
  client.s->SetLingerOption();
  std::string big(4 << 20, 'z');
  client.s->Send(big.data(), static_cast<int>(big.size()));
  client.s->Flush();  // pumps: the server reads meanwhile
  client.s->Close();  // waits, pumping, until the peer took the rest
  EXPECT_EQ(client.s->State(), TSocketState::wsClosed);
  ASSERT_TRUE(PumpUntil([&] { return server.Has("closed 0"); }));
  EXPECT_EQ(server.received.size(), big.size());
}

// A peek leaves the bytes waiting and the read count as it was; ReceiveStrA takes what the system holds, and with
// nothing waiting it asks for up to 255 bytes and gives an empty text, the would-block error in LastError.
TEST_F(WSocket, PeekAndTextReceives) {
  Probe listener(false), client, server;
  Session(listener, client, server);
  std::vector<std::string> seen;
  client.s->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) {
    char buf[16];
    const int peeked = client.s->PeekData(buf, sizeof(buf));
    seen.push_back(std::string(buf, std::size_t(std::max(peeked, 0))) + " " + std::to_string(client.s->ReadCount()));
    const AnsiString text = client.s->ReceiveStrA();
    seen.push_back(text + " " + std::to_string(client.s->ReadCount()));
    const AnsiString none = client.s->ReceiveStrA();
    seen.push_back(none + " " + std::to_string(client.s->LastError()));
  };
  EXPECT_EQ(server.s->SendStr(AnsiString("hello")), 5);
  ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"hello 0", "hello 5", " 10035"}));
}

TEST_F(WSocket, ClosingRules) {
  // A new socket is closed, has nothing queued, and holds the defaults a listener or a connection starts from.
  Probe fresh(false);
  EXPECT_EQ(fresh.s->State(), TSocketState::wsClosed);
  EXPECT_EQ(fresh.s->HSocket(), win::INVALID_SOCKET);
  EXPECT_TRUE(fresh.s->AllSent());
  EXPECT_EQ(fresh.s->Proto(), u"tcp");
  EXPECT_EQ(fresh.s->LocalAddr(), u"0.0.0.0");
  EXPECT_EQ(fresh.s->LocalPort(), u"0");
  EXPECT_EQ(fresh.s->ListenBacklog, 15);
  EXPECT_EQ(fresh.s->LingerOnOff, TSocketLingerOnOff::wsLingerOn);

  Probe listener(false), client, server;
  Session(listener, client, server);
  // Taking over no handle is refused and leaves the connected socket as it was.
  const win::SOCKET own = server.s->HSocket();
  try {
    server.s->Dup(win::INVALID_SOCKET);
    FAIL() << "no exception";
  } catch (ESocketException& e) {
    EXPECT_EQ(e.Func(), u"Dup");
    EXPECT_EQ(e.ErrorCode(), win::WSAEINVAL);
  }
  EXPECT_EQ(server.s->State(), TSocketState::wsConnected);
  EXPECT_EQ(server.s->HSocket(), own);
  // Close inside OnSessionClosed after a peer close: no second event.
  client.s->OnSessionClosed = [&](rtl::TObject*, std::uint16_t e) {
    client.log.push_back("closed " + std::to_string(e));
    client.s->Close();
  };
  server.s->Close();
  ASSERT_TRUE(PumpUntil([&] { return client.s->State() == TSocketState::wsClosed; }));
  Pump();
  EXPECT_EQ(client.Count("closed 0"), 1);
  // Close on a closed socket: nothing.
  client.log.clear();
  client.s->Close();
  EXPECT_TRUE(client.log.empty());
  // The reset after a close asks for Addr and Port again, although Port still reads the old text.
  EXPECT_EQ(client.s->Port(), port_);
  try {
    client.s->Connect();
    FAIL() << "no exception";
  } catch (ESocketException& e) {
    EXPECT_EQ(e.Message(), u"Connect: No Port Specified");
    EXPECT_EQ(e.ErrorCode(), 0);
  }
  // Setting Port to the text it holds while assigned changes nothing, also while connected.
  Probe l2(false), c2, s2;
  Session(l2, c2, s2);
  EXPECT_NO_THROW(c2.s->SetPort(port_));
  EXPECT_THROW(c2.s->SetAddr(u"10.0.0.1"), ESocketException);
}

TEST_F(WSocket, ErrorReportsTakeOneChannel) {
  Probe p(false);
  struct Case {
    TSocketErrs errs;
    String friendly, message;
  };
  for (const Case& c : {Case{TSocketErrs::wsErrTech, u"", u"Connection refused (#10061 in Connect)"},
                        Case{TSocketErrs::wsErrFriendly, u"Try later", u"Try later"}}) {
    p.s->SocketErrs = c.errs;
    try {
      p.s->ReportSocketError(u"Connect", 10061, c.friendly);
      FAIL();
    } catch (ESocketException& e) {
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.ErrorCode(), 10061);
      EXPECT_EQ(e.ErrorMessage(), u"Connection refused");
      EXPECT_EQ(e.Func(), u"Connect");
      EXPECT_EQ(e.FriendlyMsg(), c.friendly.empty() ? c.message : c.friendly);
    }
  }
  int seen = 0;
  p.s->onException = [&](rtl::TObject*, ESocketException& e) {
    ++seen;
    EXPECT_EQ(e.ErrorCode(), 10057);
  };
  EXPECT_EQ(p.s->Send("x", 1), -1) << "sending while closed";
  EXPECT_EQ(seen, 1);
  p.s->OnError = [&](rtl::TObject*) { seen += 10; };
  p.s->ReportSocketError(u"Connect", 10060);
  EXPECT_EQ(seen, 11) << "OnError comes first and no exception object is made";
  EXPECT_EQ(p.s->LastError(), 10060);
}

TEST_F(WSocket, ListenOnAPortInUseGivesTheHandleBack) {
  Probe first(false), peer(false), second(false);
  Listen(first, peer);
  second.s->SetAddr(u"127.0.0.1");
  second.s->SetPort(port_);
  try {
    second.s->Listen();
    FAIL();
  } catch (ESocketException& e) {
    EXPECT_EQ(e.ErrorCode(), win::WSAEADDRINUSE);
    EXPECT_EQ(e.FriendlyMsg(), u"Another server is already listening on 127.0.0.1:" + port_);
  }
  EXPECT_EQ(second.s->HSocket(), win::INVALID_SOCKET);
  EXPECT_EQ(second.s->State(), TSocketState::wsClosed);
  second.s->OnError = [](rtl::TObject*) {};
  EXPECT_EQ(second.s->Accept(), win::INVALID_SOCKET);
  EXPECT_EQ(second.s->LastError(), win::WSAEINVAL) << "not a listening socket";
}

TEST_F(WSocket, NameLookupsAndConnectingByName) {
  Probe p(false);
  std::vector<int> done;
  p.s->OnDnsLookupDone = [&](rtl::TObject*, std::uint16_t e) { done.push_back(e); };
  p.s->DnsLookup(u"10.0.0.1");
  EXPECT_EQ(done, std::vector<int>{0}) << "a literal completes inside the call";
  EXPECT_EQ(p.s->DnsResult(), u"10.0.0.1");
  done.clear();
  p.s->DnsLookup(u"localhost");
  EXPECT_TRUE(done.empty());
  ASSERT_TRUE(PumpUntil([&] { return !done.empty(); }));
  EXPECT_EQ(done[0], 0);
  EXPECT_EQ(p.s->DnsResult(), u"127.0.0.1");
  done.clear();
  p.s->DnsLookup(u"no-such-host.invalid");
  ASSERT_TRUE(PumpUntil([&] { return !done.empty(); }));
  EXPECT_EQ(done[0], win::WSAHOST_NOT_FOUND);
  done.clear();
  // The lookup runs on its own thread and may end before the cancel reaches it; its answer then waits in the
  // queue and the cancel is refused with WSAEALREADY. Either way the socket forgets the lookup and its answer.
  p.s->DnsLookup(u"localhost");
  try {
    p.s->CancelDnsLookup();
    EXPECT_EQ(done, std::vector<int>{win::WSAEINTR});
  } catch (ESocketException& e) {
    EXPECT_EQ(e.ErrorCode(), win::WSAEALREADY) << "only a lookup that already ended refuses the cancel";
    EXPECT_TRUE(done.empty());
  }
  const std::size_t answered = done.size();
  Pump();
  EXPECT_EQ(done.size(), answered) << "a cancelled lookup never answers";
  done.clear();
  EXPECT_THROW(p.s->DnsLookup(u""), ESocketException);
  EXPECT_EQ(done, std::vector<int>{win::WSAEINVAL});

  // Connect resolves a name by message with wsoAsyncDnsLookup, and blocking without it.
  Probe listener(false), server, byMessage, blocking;
  Listen(listener, server);
  byMessage.s->SetComponentOptions({TWSocketOption::wsoAsyncDnsLookup});
  for (Probe* c : {&byMessage, &blocking}) {
    c->s->SetAddr(u"localhost");
    c->s->SetPort(port_);
    c->s->Connect();
    ASSERT_TRUE(PumpUntil([&] { return c->Has("connected 0"); }));
  }
  EXPECT_EQ(byMessage.log.front(), "state dnslookup");
  EXPECT_EQ(blocking.log.front(), "state opened");
  Probe bad(false);
  bad.s->SetAddr(u"no-such-host.invalid");
  bad.s->SetPort(u"21");
  try {
    bad.s->Connect();
    FAIL();
  } catch (ESocketException& e) {
    EXPECT_EQ(e.Message(),
              u"connect: Winsock Resolve Host: Cannot convert host address 'no-such-host.invalid' - "
              u"Host not found (#11001)");
  }
}

// Reverse lookups by message (the system's lookup and the library's service) and blocking ones give the host's name
// first; an address that is not one ends in "host not found".
TEST_F(WSocket, ReverseLookupsGiveTheNameFirst) {
  struct Case {
    const char* what;
    TWSocketOptions options;
    bool blocking;
    String address;
    int error;
    String first;
  };
  const Case cases[] = {
      {"by message", {}, false, u"127.0.0.1", 0, u"localhost"},
      {"by the service", {TWSocketOption::wsoTmxDnsLookup}, false, u"127.0.0.1", 0, u"localhost"},
      {"blocking", {}, true, u"127.0.0.1", 0, u"localhost"},
      {"blocking, no address", {}, true, u"not an address", win::WSAHOST_NOT_FOUND, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Probe p(false);
    std::vector<int> done;
    p.s->OnDnsLookupDone = [&](rtl::TObject*, std::uint16_t e) { done.push_back(e); };
    p.s->SetComponentOptions(c.options);
    if (c.blocking)
      p.s->ReverseDnsLookupSync(c.address);
    else
      p.s->ReverseDnsLookup(c.address);
    ASSERT_TRUE(PumpUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done, std::vector<int>{c.error});
    EXPECT_EQ(p.s->DnsResult(), c.first);
    EXPECT_EQ(p.s->DnsResultList()->Count() > 0 ? p.s->DnsResultList()->Strings(0) : String(), c.first);
  }
}

TEST_F(WSocket, IPv6LoopbackSessionAndFamilyFromTheAddress) {
  Probe listener(false), server, client;
  listener.s->SetAddr(u"::1");
  EXPECT_EQ(listener.s->SocketFamily(), TSocketFamily::sfIPv6) << "an IPv6 literal switches the family";
  listener.s->SetPort(u"0");
  listener.s->OnSessionAvailable = [&](rtl::TObject*, std::uint16_t) { server.s->Dup(listener.s->Accept()); };
  listener.s->Listen();
  EXPECT_EQ(listener.s->CurrentSocketFamily(), TSocketFamily::sfIPv6);
  // With wsoAsyncDnsLookup an IPv6 literal goes through the lookup too, which answers inside the call.
  Probe byLookup;
  byLookup.s->SetComponentOptions({TWSocketOption::wsoAsyncDnsLookup});
  for (Probe* c : {&byLookup, &client}) {
    c->s->SetAddr(u"::1");
    c->s->SetPort(listener.s->GetXPort());
    c->s->Connect();
    ASSERT_TRUE(PumpUntil([&] { return c->Has("connected 0") && server.s->State() == TSocketState::wsConnected; }));
    EXPECT_EQ(server.s->GetPeerAddr(), u"::1");
    if (c == &byLookup) {
      EXPECT_EQ(c->log.front(), "state dnslookup");
      c->s->Close();
      server.s->Close();
      Pump();
    }
  }
  client.s->SendStr(AnsiString("six"));
  ASSERT_TRUE(PumpUntil([&] { return server.received == "six"; }));
  client.s->Close();
  // A host name afterwards returns to the family last chosen through the property.
  client.s->SetAddr(u"localhost");
  EXPECT_EQ(client.s->SocketFamily(), TSocketFamily::sfIPv4);
}

TEST_F(WSocket, DatagramsBetweenTwoSockets) {
  Probe receiver, sender;
  receiver.s->SetProto(u"udp");
  receiver.s->SetAddr(u"127.0.0.1");
  receiver.s->SetPort(u"0");
  std::string got;
  win::sockaddr_in from;
  receiver.s->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) {
    char buf[512];
    int len = sizeof(from);
    int n = receiver.s->ReceiveFrom(buf, sizeof(buf), from, len);
    if (n > 0) got.assign(buf, n);
  };
  receiver.s->Listen();
  EXPECT_EQ(receiver.log, (Log{"state bound", "state listening", "state connected", "connected 0"}));
  sender.s->SetProto(u"udp");
  sender.s->SetAddr(u"127.0.0.1");
  sender.s->SetPort(receiver.s->GetXPort());
  sender.s->Connect();
  EXPECT_EQ(sender.s->State(), TSocketState::wsConnected);
  EXPECT_EQ(sender.s->SendStr(AnsiString("ping")), 4);
  ASSERT_TRUE(PumpUntil([&] { return got == "ping"; }));
  EXPECT_EQ(from.sin_family, win::AF_INET);
  EXPECT_EQ(rtl::IntToStr(win::ntohs(from.sin_port)), sender.s->GetXPort());
}

// A multicast sender whose address is of neither family the library knows gets no time-to-live of the other kind:
// the family is refused by name. The address is made odd once the socket is open (the system's socket call
// refuses such a family before that).
TEST_F(WSocket, MulticastTimeToLiveByAddressFamily) {
  struct OddFamily : TCustomWSocket {
    explicit OddFamily(rtl::TComponent* owner) : TCustomWSocket(owner) {}
    void MakeOddOnOpen() {
      OnChangeState = [this](rtl::TObject*, TSocketState, TSocketState n) {
        if (n == TSocketState::wsOpened) FAddrFormat = win::AF_UNSPEC;
      };
    }
  };
  for (bool odd : {false, true}) {
    SCOPED_TRACE(odd ? "another family" : "IPv4");
    auto* s = TTmxWndControl::Create<OddFamily>(nullptr);
    if (odd) s->MakeOddOnOpen();
    s->SetProto(u"udp");
    s->SetAddr(u"239.255.0.1");
    s->SetPort(u"5000");
    s->MultiCast = true;
    s->MultiCastIpTTL = 2;
    try {
      s->Connect();
      EXPECT_FALSE(odd);
      EXPECT_EQ(s->State(), TSocketState::wsConnected);
    } catch (ESocketException& e) {
      EXPECT_TRUE(odd) << rtl::StringToUtf8(e.Message());
      EXPECT_EQ(e.Func(), u"setsockopt(IP_MULTICAST_TTL) Invalid address format");
    }
    s->Free();
  }
}

// A socket that asked to hear of changes of the machine's addresses and routes hears of the next one, once: it asks
// again to hear again, and a change of routes alone leaves the address list as it was. The process listens to the
// kernel only while a socket waits to hear. The changes are made in a network namespace of a child process of its
// own, so the machine's own addresses stay as they are; the child writes what it heard to a pipe.
TEST_F(WSocket, AddressAndRouteChangesReachASocketOncePerAsking) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(out[0]);
    auto say = [&](const std::string& line) {
      [[maybe_unused]] auto n = write(out[1], (line + "\n").data(), line.size() + 1);
    };
    if (unshare(CLONE_NEWNET) != 0) {
      say(std::string("this process may not have a network namespace of its own: ") + std::strerror(errno));
      _exit(77);
    }
    if (std::system("ip link set lo up 2>/dev/null") != 0) {
      say("the ip command is missing or cannot bring the loopback up");
      _exit(77);
    }
    // The namespace's route-family netlink sockets that joined groups: the process's listener (the ip commands have
    // ended by the time this is asked).
    auto listener = [] {
      std::ifstream table("/proc/self/net/netlink");
      std::string line;
      std::getline(table, line);  // the heading
      int found = 0;
      while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string sk, protocol, port, groups;
        fields >> sk >> protocol >> port >> groups;
        found += protocol == "0" && groups.find_first_not_of('0') != std::string::npos;
      }
      return found == 1 ? "listening" : found == 0 ? "not listening" : "more than one listener";
    };
    Probe p(false);
    p.s->SetOnAddressListChanged([&](rtl::TObject*, std::uint16_t e) { say("address list " + std::to_string(e)); });
    p.s->SetOnRoutingInterfaceChanged(
        [&](rtl::TObject*, std::uint16_t e) { say("routing interface " + std::to_string(e)); });
    p.s->SetAddr(u"127.0.0.1");
    p.s->SetPort(u"0");
    p.s->Listen();  // asks for both notifications
    say(listener());
    struct Change {
      const char* command;
      bool askAgain, closeFirst;
    };
    for (const Change& c : {Change{"ip addr add 10.9.8.7/32 dev lo", false, false},
                            Change{"ip addr add 10.9.8.8/32 dev lo", false, false},
                            Change{"ip route add 10.20.0.0/16 dev lo", true, false},
                            Change{"ip addr add 10.9.8.9/32 dev lo", false, true}}) {
      if (c.askAgain && !(p.s->SetAddressListChangeNotification() && p.s->SetRoutingInterfaceChangeNotification()))
        say("asking again failed");
      if (c.closeFirst) {
        p.s->Close();
        say("closed: " + std::string(listener()));
      }
      say(c.command);
      if (std::system(c.command) != 0) say("failed");
      Pump(500);  // what arrives arrives at once: the change is made when the command ends
      say(listener());
    }
    _exit(0);
  }
  close(out[1]);
  std::string heard;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof(buf))) > 0;) heard.append(buf, std::size_t(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << heard;
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << heard;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(heard,
            "listening\n"
            "ip addr add 10.9.8.7/32 dev lo\n"
            "address list 0\n"
            "routing interface 0\n"
            "not listening\n"
            "ip addr add 10.9.8.8/32 dev lo\n"
            "not listening\n"
            "ip route add 10.20.0.0/16 dev lo\n"
            "routing interface 0\n"
            "listening\n"  // the address list is still asked for
            "closed: not listening\n"
            "ip addr add 10.9.8.9/32 dev lo\n"
            "not listening\n");
}

TEST_F(WSocket, AConnectedSocketMovesToAnotherThread) {
  Probe listener(false), client, server;
  Session(listener, client, server);
  server.s->ThreadDetach();
  std::atomic<bool> attached{false}, done{false};
  std::string got;
  std::thread worker([&] {
    rtl::clock::ThreadScope scope;
    server.s->ThreadAttach();  // a hidden window of this thread; the events follow
    server.s->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) {
      char buf[64];
      int n = server.s->Receive(buf, sizeof(buf));
      if (n > 0) got.append(buf, n);
      done = got == "moved";
    };
    attached = true;
    PumpUntil([&] { return done.load(); }, 10000);
    server.s->ThreadDetach();
  });
  while (!attached) std::this_thread::yield();
  client.s->SendStr(AnsiString("moved"));
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
  worker.join();
  EXPECT_EQ(got, "moved");
  server.s->ThreadAttach();  // back home, for its destruction
}

TEST_F(WSocket, PortsAndProtocolsByName) {
  EXPECT_EQ(ResolvePort("ftp", "tcp"), 21);
  EXPECT_EQ(ResolvePort("21x", "tcp"), 21);
  EXPECT_EQ(ResolveProto("UDP "), 17);
  EXPECT_THROW(ResolvePort("", "tcp"), ESocketException);
  EXPECT_THROW(ResolvePort("no-such-service", "tcp"), ESocketException);
}

TEST(WSocketTexts, AddressTexts) {
  struct V6 {
    std::array<int, 8> groups;
    const char16_t* text;
  };
  for (const V6& c : {V6{{0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}, u"2001:db8::1:0:0:1"},
                      V6{{1, 0, 2, 3, 4, 5, 6, 7}, u"1::2:3:4:5:6:7"}, V6{{0, 0, 0, 0, 0, 0, 0, 0}, u"::"},
                      V6{{0, 0, 0, 0, 0, 0, 0, 1}, u"::1"}, V6{{0xfe80, 0, 0, 0, 0, 0, 0, 0xABCD}, u"fe80::abcd"}}) {
    win::in6_addr a;
    for (int g = 0; g < 8; ++g) {
      a.s6_addr[2 * g] = static_cast<win::u_char>(c.groups[g] >> 8);
      a.s6_addr[2 * g + 1] = static_cast<win::u_char>(c.groups[g]);
    }
    EXPECT_EQ(IPv6ToText(a), c.text);
    bool ok;
    win::in6_addr back = ParseIPv6Text(c.text, ok);
    EXPECT_TRUE(ok) << rtl::StringToUtf8(c.text);
    EXPECT_EQ(std::memcmp(&a, &back, 16), 0) << rtl::StringToUtf8(c.text);
  }
  struct Parse {
    const char16_t* text;
    bool ok;
    std::uint32_t scope;
  };
  for (const Parse& c : {Parse{u"fe80::1%3", true, 3}, Parse{u"::ffff:1.2.3.4", false, 0}, Parse{u"1:2", false, 0},
                         Parse{u"1:2:3", true, 0}, Parse{u"1:2:3:4:5:6:7:8:9", false, 0}, Parse{u"1::2::3", false, 0},
                         Parse{u"12345::", false, 0}, Parse{u"fe80::1%3%4", false, 0}, Parse{u":1:2:3", false, 0},
                         Parse{u"1111:2222:3333:4444:5555:6666:7777:888", true, 0},
                         Parse{u"1111:2222:3333:4444:5555:6666:7777:8888", true, 0},
                         Parse{u"1111:2222:3333:4444:5555:6666:7777:888%1", false, 0}}) {
    bool ok;
    std::uint32_t scope = 99;
    ParseIPv6TextWithScope(c.text, ok, scope);
    EXPECT_EQ(ok, c.ok) << rtl::StringToUtf8(c.text);
    if (ok) {
      EXPECT_EQ(scope, c.scope);
    }
  }
  EXPECT_TRUE(IsIPv4Text(u"1.2.3.4"));
  EXPECT_FALSE(IsIPv4Text(u"1.2.3.256"));
  EXPECT_FALSE(IsIPv4Text(u"1..2.3"));
  EXPECT_TRUE(IsIPv4TextA("  10.0.0.1  "));
  EXPECT_FALSE(IsIPv4TextA("10.0.0.1x"));
  EXPECT_FALSE(IsIPv4TextA(".1.2.3"));
  bool ok;
  EXPECT_EQ(IPv4ToText(ParseIPv4Text(u"192.168.0.1", ok)), u"192.168.0.1");
  EXPECT_TRUE(ok);
  ParseIPv4Text(u"1.2.3.", ok);
  EXPECT_FALSE(ok);
}

TEST(WSocketTexts, ErrorTexts) {
  EXPECT_EQ(SocketErrorTextWithCode(20008), u"SOCKS - Connection Refused (#20008)");
  EXPECT_EQ(SocketErrorTextWithCode(21404), u"HTTP Proxy - Not Found (#21404)");
  EXPECT_EQ(SocketErrorTextWithCode(10060), u"Winsock - Connection timed out (#10060)");
  EXPECT_EQ(HttpStatusText(299), u"HTTP status code 299");
  EXPECT_EQ(HttpStatusText(99), u"Not a HTTP status code");
  EXPECT_EQ(BindingErrorTextWithCode(10061), u"Connection refused (#10061)");
  EXPECT_EQ(BindingErrorTextWithCode(4), u"Not a WinSock error (#4)");
  EXPECT_EQ(WinsockErrorText(4), u"Not a Winsocket error");
}

}  // namespace

namespace {

class LookupService : public sockettest::LibraryTest {};

TEST_F(LookupService, SharedPerThreadAndOrderedByPreference) {
  int storesBefore = ThreadLocalStore()->Count();
  auto* a = TTmxWndControl::Create<TCustomWSocket>(nullptr);
  auto* b = TTmxWndControl::Create<TCustomWSocket>(nullptr);
  std::vector<int> done;
  for (auto* s : {a, b}) {
    s->SetSocketFamily(TSocketFamily::sfAnyIPv4);
    s->OnDnsLookupDone = [&](rtl::TObject*, std::uint16_t e) { done.push_back(e); };
    s->DnsLookup(u"localhost");
  }
  EXPECT_EQ(ThreadLocalStore()->Count(), storesBefore + 1) << "one service for the thread";
  ASSERT_TRUE(PumpUntil([&] { return done.size() == 2; }));
  EXPECT_EQ(done, (std::vector<int>{0, 0}));
  EXPECT_EQ(a->DnsResult(), u"127.0.0.1") << "IPv4 first";
  for (int i = 1; i < a->DnsResultList()->Count(); ++i)
    if (a->DnsResultList()->Strings(i).find(u':') == String::npos) {
      EXPECT_EQ(a->DnsResultList()->Strings(i - 1).find(u':'), String::npos) << "no IPv4 address after an IPv6 one";
    }
  a->DnsLookup(u"no-such-host.invalid");
  ASSERT_TRUE(PumpUntil([&] { return done.size() == 3; }));
  EXPECT_EQ(done.back(), win::WSAHOST_NOT_FOUND);
  a->Free();
  EXPECT_EQ(ThreadLocalStore()->Count(), storesBefore + 1);
  b->Free();
  EXPECT_EQ(ThreadLocalStore()->Count(), storesBefore) << "freed with its last user";

  TTmxAsyncDnsLookup service(4, 0, 60);
  struct {
    int min, max, wantMin, wantMax;
  } limits[] = {{3, 0, 1, 1}, {-1, 3, 0, 3}};  // a minimum below 0 would let a worker end during destruction
  for (auto& l : limits) {
    service.SetMinMaxThreads(l.min, l.max);
    EXPECT_EQ(service.MaxThreads(), l.wantMax) << l.min << "," << l.max;
    EXPECT_EQ(service.MinThreads(), l.wantMin) << l.min << "," << l.max;
  }
}

// A socket sets the limits of its thread's lookup service, registering with it first: every socket of the
// thread then looks names up with no more threads than that.
TEST_F(LookupService, ASocketSetsTheThreadLimitsOfItsService) {
  std::vector<TCustomWSocket*> sockets;
  std::vector<int> done;
  for (int i = 0; i < 3; ++i) {
    sockets.push_back(TTmxWndControl::Create<TCustomWSocket>(nullptr));
    sockets.back()->SetSocketFamily(TSocketFamily::sfAnyIPv4);
    sockets.back()->OnDnsLookupDone = [&](rtl::TObject*, std::uint16_t e) { done.push_back(e); };
  }
  EXPECT_EQ(sockets[0]->TmxAsyncDnsLookup(), nullptr);
  sockets[0]->SetMinMaxTmxAsyncDnsLookupThreads(0, 1);
  TTmxAsyncDnsLookup* service = sockets[0]->TmxAsyncDnsLookup();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->MaxThreads(), 1);
  EXPECT_EQ(service->MinThreads(), 0);
  for (auto* s : sockets) s->DnsLookup(u"localhost");
  EXPECT_EQ(sockets[2]->TmxAsyncDnsLookup(), service);
  EXPECT_EQ(service->ThreadCount(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return done.size() == 3; }));
  EXPECT_EQ(done, (std::vector<int>{0, 0, 0}));
  sockets[1]->SetMinMaxTmxAsyncDnsLookupThreads(2, 4);
  EXPECT_EQ(service->MaxThreads(), 4);
  EXPECT_EQ(service->MinThreads(), 2);
  for (auto* s : sockets) s->Free();
}

TEST_F(LookupService, CancelledRequestsNeverAnswer) {
  Probe holder(false);
  int answers = 0;
  holder.s->WndHandler()->OnMessage = [&](rtl::TObject*, TMessage& m, bool& handled) {
    if (m.Msg != 0x7FFF) return;
    ++answers;
    EXPECT_EQ(win::WSAGETASYNCERROR(m.LParam), 0);
    handled = true;
  };
  TTmxAsyncDnsLookup service(1, 0, 60);
  // The only worker delivers the first answer by a sent message, which waits for this thread's loop; the
  // second request waits in the queue meanwhile and is cancelled there.
  auto* r1 = service.QueueLookup(holder.s->Handle(), 0x7FFF, 6, false, u"localhost", TSocketFamily::sfIPv4);
  auto* r2 = service.QueueLookup(holder.s->Handle(), 0x7FFF, 6, false, u"localhost", TSocketFamily::sfIPv4);
  ASSERT_TRUE(r1 && r2);
  EXPECT_EQ(service.CancelLookup(r2), 0);
  EXPECT_EQ(service.CancelLookup(reinterpret_cast<TTmxAsyncDnsLookupRequest*>(&answers)), -1);
  EXPECT_EQ(win::WSAGetLastError(), win::WSAEINVAL);
  ASSERT_TRUE(PumpUntil([&] { return answers == 1; }));
  Pump(500);
  EXPECT_EQ(answers, 1);
  holder.s->WndHandler()->OnMessage = nullptr;
}

TEST_F(LookupService, DestroyingTheServiceWhileAWorkerDeliversDoesNotHang) {
  Probe holder(false);
  int answers = 0;
  holder.s->WndHandler()->OnMessage = [&](rtl::TObject*, TMessage& m, bool& handled) {
    handled = m.Msg == 0x7FFF;
    answers += handled;
  };
  {
    TTmxAsyncDnsLookup service(1, 0, 60);
    service.QueueLookup(holder.s->Handle(), 0x7FFF, 6, false, u"localhost", TSocketFamily::sfIPv4);
  }  // the worker may sit in its sent message: the wait for it serves the message
  EXPECT_LE(answers, 1);
  holder.s->WndHandler()->OnMessage = nullptr;
}

// A worker whose lookup fails with an exception (here the socket library cannot start) writes the exception to
// the debugger output, drops the request and goes on.
TEST_F(LookupService, AWorkersExceptionGoesToTheDebuggerOutput) {
  ASSERT_FALSE(IsWinsockLoaded());
  ReqVerLow() = 0;  // a version the system refuses
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::fflush(stderr);
  int savedErr = dup(2);
  dup2(pipeFds[1], 2);
  std::string written;
  {
    TTmxAsyncDnsLookup service(1, 0, 60);
    service.QueueLookup(nullptr, 0x7FFF, 6, false, u"localhost", TSocketFamily::sfIPv4);
    // Reads what the worker writes until its line is complete (a real-time bound only against a hang).
    char buf[512];
    pollfd p{pipeFds[0], POLLIN, 0};
    while (written.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
      ssize_t n = read(pipeFds[0], buf, sizeof buf);
      if (n <= 0) break;
      written.append(buf, static_cast<std::size_t>(n));
    }
  }
  dup2(savedErr, 2);
  close(savedErr);
  close(pipeFds[0]);
  close(pipeFds[1]);
  ReqVerLow() = 2;
  auto* s = TTmxWndControl::Create<TCustomWSocket>(nullptr);  // unloads the library that failed to start
  s->Free();
  EXPECT_FALSE(IsWinsockLoaded()) << "the worker gave its use of the library back";
  EXPECT_EQ(written.rfind("[ESocketAPIException] Winsock startup error", 0), 0u) << written;
}

// A worker whose wait on its event fails (here the event's handle was closed under it) ends with the system's
// message for the error.
TEST_F(LookupService, AFailedWaitEndsTheWorkerWithTheSystemsMessage) {
  TTmxAsyncDnsLookup service(1, 0, 60);
  auto* worker = rtl::TThread::Create<TTmxAsyncDnsLookupThread>(&service);
  ASSERT_TRUE(win::CloseHandle(worker->FEvent.Handle()));
  worker->Start();
  worker->WaitFor();
  String message = u"(none)";
  try {
    if (worker->FatalException()) std::rethrow_exception(worker->FatalException());
  } catch (rtl::Exception& E) {
    message = E.Message();
  }
  delete worker;
  EXPECT_EQ(message, rtl::SysErrorMessage(rtl::ERROR_INVALID_HANDLE));
}

}  // namespace

namespace {

// The binding watched through entries of its own put in the platform's library table.
std::vector<win::WORD> startupVersions;
int RecordingStartup(win::WORD version, win::WSADATA* data) {
  startupVersions.push_back(version);
  return win::WSAStartup(version, data);
}
int lookupsThroughWship6 = 0;
int RecordingGetAddrInfoW(const win::WCHAR* node, const win::WCHAR* service, const win::ADDRINFOW* hints,
                          win::ADDRINFOW** result) {
  ++lookupsThroughWship6;
  return win::GetAddrInfoW(node, service, hints, result);
}

class WinsockBinding : public sockettest::LibraryTest {};

// A system whose ws2_32 lacks getaddrinfo takes the IPv6 functions from wship6; the first call starts the
// library with version 2.2, and a call after the unload starts it again.
TEST_F(WinsockBinding, StartsAtTwoTwoAgainAfterAnUnloadAndTakesIPv6FromWship6) {
  ASSERT_FALSE(IsWinsockLoaded());
  ASSERT_EQ(WinsockUseCount(), 0);
  auto fp = [](auto f) { return reinterpret_cast<win::FARPROC>(f); };
  win::RegisterEntryPoint("wsock32", "WSAStartup", fp(&RecordingStartup));
  win::RegisterEntryPoint("ws2_32", "getaddrinfo", nullptr);
  win::RegisterEntryPoint("wship6", "GetAddrInfoW", fp(&RecordingGetAddrInfoW));
  rtl::ScopeExit restore([&] {
    win::RegisterEntryPoint("wsock32", "WSAStartup", fp(&win::WSAStartup));
    win::RegisterEntryPoint("ws2_32", "getaddrinfo", fp(&win::getaddrinfo));
    win::RegisterEntryPoint("wship6", "GetAddrInfoW", fp(&win::GetAddrInfoW));
  });
  for (int round = 0; round < 2; ++round) {
    win::ADDRINFOW* res = nullptr;
    ASSERT_EQ(WinsockGetAddrInfoW(u"127.0.0.1", nullptr, nullptr, &res), 0);
    WinsockFreeAddrInfoW(res);
    EXPECT_TRUE(IsWinsockLoaded());
    UnloadWinsock();
    EXPECT_FALSE(IsWinsockLoaded());
  }
  EXPECT_EQ(startupVersions, (std::vector<win::WORD>{0x0202, 0x0202}));
  EXPECT_EQ(lookupsThroughWship6, 2);
}

}  // namespace
