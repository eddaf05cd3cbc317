// The TLS layer of the socket chain against a real TLS peer on loopback: handshake with peer verification,
// data both ways in amounts larger than the engine's buffers, the peer's close notification and our own close,
// and handshakes that must fail (unknown issuer, wrong host).

#include <openssl/err.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "ftp/TamrelixFtpCli.h"
#include "ftp/TamrelixUtils.h"
#include "ftp/TamrelixWSocketLayers.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "tests/ftp/sockettest.h"
#include "tests/tls/support/certs.h"
#include "tests/tls/support/tlspeer.h"

using namespace tmx;
using certs::U;

namespace {

// A socket whose TLS state a test can reach: to end a handshake as the library would have left it, or to take a
// peer for one without secure renegotiation.
class TProbeSocket : public TWSocket {
 public:
  using TWSocket::TWSocket;
  void EndHandshake(int LibraryError) {
    FSslHandshakeErr = LibraryError;
    TriggerSslHandshakeDone(0);
  }
  void ForgetSecureRenegotiation() { FSslSupportsSecureRenegotiation = false; }
  ::SSL* Session() const { return FSsl; }
  int HandshakeCount() const { return FHandShakeCount; }
};

class TlsSocket : public sockettest::LibraryTest {
 protected:
  static void SetUpTestSuite() {
    sockettest::LibraryTest::SetUpTestSuite();
    dir = certs::TempDir("sock");
    root = certs::Make({{{"CN", "Loopback Test CA"}}, {}, -1, 100, true}, nullptr);
    server = certs::Make({{{"CN", "localhost"}}, {"DNS:localhost", "IP:127.0.0.1"}, -1, 100, false, 2}, &root);
    other = certs::Make({{{"CN", "Other CA"}}, {}, -1, 100, true}, nullptr);
    certs::WriteFile(dir + "ca.pem", certs::Pem(root.x509));
    certs::WriteFile(dir + "other.pem", certs::Pem(other.x509));
  }
  static void TearDownTestSuite() {
    certs::Free(root);
    certs::Free(server);
    certs::Free(other);
    certs::RemoveDir(dir);
  }
  void SetUp() override {
    LibraryTest::SetUp();
    ctx = new TSslContext(nullptr);
    s = TTmxWndControl::Create<TProbeSocket>(nullptr);
    s->OnSessionClosed = [this](rtl::TObject*, std::uint16_t e) { closedWith = e; };
    s->OnSslHandshakeDone = [this](rtl::TObject*, std::uint16_t e, TX509Base* peer, bool&) {
      handshakeErr = e;
      peerCn = peer ? rtl::StringToUtf8(peer->SubjectCName()) : "";
    };
    s->OnSslShutDownComplete = [this](rtl::TObject*, bool bi, int e) { shutdowns.push_back({bi, e}); };
    s->OnDataAvailable = [this](rtl::TObject*, std::uint16_t) {
      char buf[5000];
      int n = s->Receive(buf, sizeof buf);
      if (n > 0) received.append(buf, static_cast<std::size_t>(n));
    };
  }
  void TearDown() override {
    s->Free();
    ctx->Free();
    LibraryTest::TearDown();
  }
  void Connect(const std::string& port, const String& caFile, const String& serverName) {
    ctx->SetSslCAFile(caFile);
    ctx->SetSslVerifyPeer(true);
    s->SetSslContext(ctx);
    s->SetSslEnable(true);
    s->SetSslServerName(serverName);
    s->SetAddr(u"127.0.0.1");
    s->SetPort(U(port));
    s->Connect();
  }
  static inline std::string dir;
  static inline certs::Cert root, server, other;
  TSslContext* ctx = nullptr;
  TProbeSocket* s = nullptr;
  int handshakeErr = -1;
  int closedWith = -1;
  std::string peerCn, received;
  std::vector<std::pair<bool, int>> shutdowns;
};

std::string Pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) & 0xFF);
  return s;
}

// A certificate class of the application's own.
class TPeerX509 : public TX509Base {
  using TX509Base::TX509Base;
};

TEST_F(TlsSocket, HandshakeDataBothWaysAndThePeersCloseNotification) {
  const std::string up = Pattern(100000, 1), down = Pattern(70000, 7);
  TlsPeer peer(server.x509, server.key, [&](SSL* ssl, TlsPeer& p) {
    p.received = TlsPeer::ReadExactly(ssl, up.size());
    SSL_write(ssl, down.data(), static_cast<int>(down.size()));
    SSL_shutdown(ssl);  // our close notification; then the client's answer
    p.closeNotifyReceived = TlsPeer::ReadCloseNotify(ssl);
  });
  s->SetX509Class(TX509Class::Of<TPeerX509>());
  Connect(peer.Port(), U(dir + "ca.pem"), u"localhost");
  ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0; }));
  EXPECT_EQ(handshakeErr, 0) << rtl::StringToUtf8(s->SslHandshakeRespMsg());
  EXPECT_EQ(s->SslState(), TSslState::sslEstablished);
  EXPECT_EQ(s->SslVersion(), u"TLSv1.3");
  EXPECT_EQ(s->SslVersNum(), 0x0304);
  EXPECT_EQ(s->SslHandshakeRespMsg().rfind(u"SSL Connected OK with TLSv1.3, cipher TLS_", 0), 0u);
  EXPECT_EQ(peerCn, "localhost");
  EXPECT_EQ(s->SslPeerCert()->VerifyResult(), 0);
  EXPECT_EQ(s->SslCertPeerName(), u"localhost");
  ASSERT_EQ(s->SslCertChain()->Count(), 2);  // collected by the verify callback, root first
  EXPECT_EQ(s->SslCertChain()->Items(0)->SubjectCName(), u"Loopback Test CA");
  // The certificate objects the socket made are of the class it was given.
  EXPECT_NE(dynamic_cast<TPeerX509*>(s->SslPeerCert()), nullptr);
  EXPECT_NE(dynamic_cast<TPeerX509*>(s->SslCertChain()->Items(1)), nullptr);

  s->Send(up.data(), static_cast<int>(up.size()));
  ASSERT_TRUE(PumpUntil([&] { return received.size() >= down.size() && !shutdowns.empty(); }));
  EXPECT_EQ(received, down);
  EXPECT_EQ(s->ReadCount(), static_cast<std::int64_t>(down.size()));
  // The peer's close notification: a one-way shutdown answered, then the connection ends.
  ASSERT_TRUE(PumpUntil([&] { return closedWith >= 0 && peer.done; }));
  EXPECT_EQ(shutdowns.front(), std::make_pair(false, 0));
  EXPECT_EQ(peer.received.size(), up.size());
  EXPECT_TRUE(peer.received == up);
  EXPECT_TRUE(peer.closeNotifyReceived);
  EXPECT_EQ(s->State(), TSocketState::wsClosed);
  EXPECT_FALSE(s->SslEnable());
}

// With the development lines on, every query and control call on the engine's BIOs and every raw receive leaves
// a line naming the BIO, the set-up's binding of the session and its first read included; the peer's close names
// the handshake state it found.
TEST_F(TlsSocket, TheDataPathLogsItsBioCallsAndTheCloseNamesTheHandshakeState) {
  auto* logger = new TTmxLogger(nullptr);
  logger->SetLogOptions({TLogOption::loDestEvent, TLogOption::loSslDevel, TLogOption::loSslInfo});
  std::vector<std::string> lines;
  logger->SetOnTmxLogEvent([&](rtl::TObject*, TLogOption, const String& t) { lines.push_back(rtl::StringToUtf8(t)); });
  s->SetTmxLogger(logger);
  TlsPeer peer(server.x509, server.key, [](SSL* ssl, TlsPeer& p) {
    p.received = TlsPeer::ReadExactly(ssl, 3);
    SSL_write(ssl, "abc", 3);
  });
  Connect(peer.Port(), U(dir + "ca.pem"), u"localhost");
  ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0; }));
  s->SendStr(AnsiString("xyz"));
  ASSERT_TRUE(PumpUntil([&] { return closedWith >= 0 && peer.done; }));
  EXPECT_EQ(received, "abc");
  auto count = [&](const std::string& text) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
  };
  for (const char* text :
       {" BIO_ctrl_pending(nbio) = ", " BIO_ctrl_pending(sslbio) = ", " BIO_ctrl_get_write_guarantee(",
        " BIO_ctrl_get_read_request(nbio) = ", " BIO_should_retry(sslbio) = ",
        " BIO_ctrl(nbio, BIO_CTRL_FLUSH, 0, 0x0) = ", " Winsock recv( ",
        " *CloseCalled handle=", " ICB> SSL_handshake_start: SSL_CB_HANDSHAKE_START"})
    EXPECT_GT(count(text), 0) << text << " in " << ::testing::PrintToString(lines);
  // The handshake was complete when the peer closed.
  EXPECT_EQ(count("), Err="), count("(TLS_ST_OK), Err="));
  // The verification line stands alone, without the socket's id in front.
  EXPECT_GT(std::count(lines.begin(), lines.end(), "TriggerSslVerifyPeer"), 0) << ::testing::PrintToString(lines);
  // Around the line that announces the set-up's read: the session bound to the TLS BIO before it, the read of
  // nothing after it (what the library logs while the read runs names no BIO).
  const auto start = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.find(" Start Ssl ReadBIO") != l.npos; });
  ASSERT_NE(start, lines.end());
  auto onSslBio = [](const std::string& l) { return l.find("(sslbio") != l.npos; };
  const auto before = std::find_if(std::make_reverse_iterator(start), lines.rend(), onSslBio);
  const auto after = std::find_if(start, lines.end(), onSslBio);
  ASSERT_NE(before, lines.rend());
  ASSERT_NE(after, lines.end());
  EXPECT_NE(before->find(" BIO_ctrl(sslbio, BIO_C_SET_SSL, BIO_NOCLOSE, 0x"), std::string::npos) << *before;
  EXPECT_NE(after->find(" BIO_read_ex(sslbio, 0x"), std::string::npos) << *after;
  EXPECT_NE(after->find(", 0) = -1   ["), std::string::npos) << *after;
  s->SetTmxLogger(nullptr);
  logger->Free();
}

// The memory pairs the set-up made and the BIOs freed through the binding, to tell what a failed set-up left.
std::vector<BIO*> pairEnds;
std::vector<BIO*> freedBios;
decltype(f_BIO_new_bio_pair) realNewPair = nullptr;
decltype(f_BIO_free) realBioFree = nullptr;
int NotedNewPair(BIO** a, std::size_t an, BIO** b, std::size_t bn) {
  const int ok = realNewPair(a, an, b, bn);
  if (ok) pairEnds.insert(pairEnds.end(), {*a, *b});
  return ok;
}
int NotedBioFree(BIO* b) {
  freedBios.push_back(b);
  return realBioFree(b);
}

TEST_F(TlsSocket, ASetUpThatFailsPartWayFreesWhatItMade) {
  ctx->InitContext();  // binds the library
  realNewPair = std::exchange(f_BIO_new_bio_pair, NotedNewPair);
  realBioFree = std::exchange(f_BIO_free, NotedBioFree);
  s->SetSslContext(ctx);
  s->SetSslEnable(true);
  // A name longer than the name indication may carry: refused after the pair exists, before the session has it.
  s->SetSslServerName(String(300, u'a') + u".example");
  EXPECT_THROW(s->StartSslHandshake(), rtl::Exception);
  f_BIO_new_bio_pair = realNewPair;
  f_BIO_free = realBioFree;
  EXPECT_EQ(handshakeErr, 1);
  ASSERT_EQ(pairEnds.size(), 2u);
  for (BIO* end : pairEnds) EXPECT_NE(std::find(freedBios.begin(), freedBios.end(), end), freedBios.end());
}

TEST_F(TlsSocket, OurCloseSendsACloseNotificationFirst) {
  TlsPeer peer(server.x509, server.key, [](SSL* ssl, TlsPeer& p) {
    p.received = TlsPeer::ReadExactly(ssl, 5);
    p.closeNotifyReceived = TlsPeer::ReadCloseNotify(ssl);
  });
  Connect(peer.Port(), U(dir + "ca.pem"), u"localhost");
  ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0; }));
  ASSERT_EQ(handshakeErr, 0);
  s->SendStr(AnsiString("hello"));
  s->Close();
  ASSERT_TRUE(PumpUntil([&] { return peer.done.load() && closedWith >= 0; }));
  EXPECT_EQ(peer.received, "hello");
  EXPECT_TRUE(peer.closeNotifyReceived);
  EXPECT_EQ(s->State(), TSocketState::wsClosed);
}

TEST_F(TlsSocket, TheFtpClientsDataSocketIsNamedInItsSelectLines) {
  TFtpClient* cli = TTmxWndControl::Create<TFtpClient>(nullptr);
  EXPECT_EQ(FtpClientDataSocket, dynamic_cast<const void*>(cli->DataSocket()));
  cli->Free();
  EXPECT_EQ(FtpClientDataSocket, nullptr);

  auto* logger = new TTmxLogger(nullptr);
  logger->SetLogOptions({TLogOption::loDestEvent, TLogOption::loSslDevel});
  std::vector<std::string> lines;
  logger->SetOnTmxLogEvent([&](rtl::TObject*, TLogOption, const String& t) {
    if (t.find(u" SslAsyncSelect ") != String::npos) lines.push_back(rtl::StringToUtf8(t));
  });
  s->SetTmxLogger(logger);
  auto* other = TTmxWndControl::Create<TWSocket>(nullptr);
  for (const void* data : {dynamic_cast<const void*>(other), dynamic_cast<const void*>(s)}) {
    SCOPED_TRACE(data == other ? "another data socket" : "this is the data socket");
    FtpClientDataSocket = data;
    lines.clear();
    handshakeErr = -1;
    TlsPeer peer(server.x509, server.key, [](SSL* ssl, TlsPeer& p) { p.received = TlsPeer::ReadExactly(ssl, 1); });
    Connect(peer.Port(), U(dir + "ca.pem"), u"localhost");
    ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0; }));
    s->SendStr(AnsiString("."));
    ASSERT_TRUE(PumpUntil([&] { return peer.done.load(); }));
    s->Abort();
    ASSERT_FALSE(lines.empty());
    for (const std::string& l : lines)
      EXPECT_EQ(l.find(" SslAsyncSelect DataSocket ") != std::string::npos, data == s) << l;
  }
  FtpClientDataSocket = nullptr;
  s->SetTmxLogger(nullptr);
  other->Free();
  logger->Free();
}

TEST_F(TlsSocket, OurShutdownSendsACloseNotificationAndEndsReading) {
  TlsPeer peer(server.x509, server.key, [](SSL* ssl, TlsPeer& p) {
    p.received = TlsPeer::ReadExactly(ssl, 5);
    p.closeNotifyReceived = TlsPeer::ReadCloseNotify(ssl);
  });
  Connect(peer.Port(), U(dir + "ca.pem"), u"localhost");
  ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0; }));
  ASSERT_EQ(handshakeErr, 0);
  s->SendStr(AnsiString("hello"));
  s->Shutdown(1);  // the close notification is on its way: reading is over
  char buf[10];
  EXPECT_EQ(s->Receive(buf, sizeof buf), -1);
  EXPECT_EQ(s->LastError(), 10058);
  // The one-way shutdown completes by itself and ends the connection.
  ASSERT_TRUE(PumpUntil([&] { return peer.done.load() && closedWith >= 0; }));
  EXPECT_EQ(peer.received, "hello");
  EXPECT_TRUE(peer.closeNotifyReceived);
  EXPECT_EQ(s->State(), TSocketState::wsClosed);
}

TEST_F(TlsSocket, BidirectionalShutdownLeavesAPlainConnection) {
  std::string plain;
  TlsPeer peer(server.x509, server.key, [&](SSL* ssl, TlsPeer& p) {
    p.received = TlsPeer::ReadExactly(ssl, 2);
    p.closeNotifyReceived = TlsPeer::ReadCloseNotify(ssl);
    SSL_shutdown(ssl);  // the answer; the connection goes on in plain
    plain = TlsPeer::ReadRaw(SSL_get_fd(ssl), 5);
  });
  Connect(peer.Port(), U(dir + "ca.pem"), u"localhost");
  ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0; }));
  ASSERT_EQ(handshakeErr, 0);
  s->SendStr(AnsiString("hi"));
  s->SslBiShutDownAsync();
  ASSERT_TRUE(PumpUntil([&] { return !shutdowns.empty(); }));
  EXPECT_EQ(shutdowns.front(), std::make_pair(true, 0));
  EXPECT_FALSE(s->SslEnable());
  EXPECT_EQ(s->State(), TSocketState::wsConnected);
  // From here on the layer passes everything through.
  s->SendStr(AnsiString("PLAIN"));
  ASSERT_TRUE(PumpUntil([&] { return peer.done.load(); }));
  EXPECT_EQ(peer.received, "hi");
  EXPECT_TRUE(peer.closeNotifyReceived);
  EXPECT_EQ(plain, "PLAIN");
}

TEST_F(TlsSocket, ServerModeWithNameIndicationAndProtocolSelection) {
  TSslContext* svrCtx = new TSslContext(nullptr);
  svrCtx->SetSslCertLines(U(certs::Pem(server.x509)));
  svrCtx->SetSslPrivKeyLines(U(certs::KeyPem(server.key)));
  auto* listener = TTmxWndControl::Create<TWSocket>(nullptr);
  auto* accepted = TTmxWndControl::Create<TProbeSocket>(nullptr);
  accepted->SetSslContext(svrCtx);
  accepted->SetSslMode(TSslMode::sslModeServer);
  accepted->SetSslEnable(true);
  String sni, offered;
  std::string got;
  int svrErr = -1;
  // The name picks the context with the certificate for it.
  certs::Cert named = certs::Make({{{"CN", "named.test"}}, {"DNS:named.test"}, -1, 100, false, 5}, &root);
  TSslContext* namedCtx = new TSslContext(nullptr);
  namedCtx->SetSslCertLines(U(certs::Pem(named.x509)));
  namedCtx->SetSslPrivKeyLines(U(certs::KeyPem(named.key)));
  namedCtx->InitContext();
  accepted->OnSslServerName = [&](rtl::TObject*, TSslContext*& c, TTlsExtError&) {
    sni = accepted->SslServerName();
    if (sni == u"named.test") c = namedCtx;
  };
  accepted->OnSslAlpnSelect = [&](rtl::TObject*, rtl::TStrings* list, String& sel, TTlsExtError& err) {
    offered = list->Text();
    sel = u"ftp";
    err = TTlsExtError::teeOk;
  };
  accepted->OnSslHandshakeDone = [&](rtl::TObject*, std::uint16_t e, TX509Base*, bool&) { svrErr = e; };
  accepted->OnSslSetSessionIDContext = [](rtl::TObject*, String& id) { id = String(20, u'i'); };
  accepted->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) {
    char buf[100];
    int n = accepted->Receive(buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  };
  listener->SetAddr(u"127.0.0.1");
  listener->SetPort(u"0");
  listener->OnSessionAvailable = [&](rtl::TObject*, std::uint16_t) { accepted->Dup(listener->Accept()); };
  listener->Listen();

  ctx->SetSslAlpnProtocols({u"h2", u"ftp"});
  Connect(rtl::StringToUtf8(listener->GetXPort()), U(dir + "ca.pem"), u"localhost");
  ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0 && svrErr >= 0; }));
  EXPECT_EQ(handshakeErr, 0) << rtl::StringToUtf8(s->SslHandshakeRespMsg());
  EXPECT_EQ(svrErr, 0) << rtl::StringToUtf8(accepted->SslHandshakeRespMsg());
  EXPECT_EQ(sni, u"localhost");
  EXPECT_EQ(offered, u"h2\r\nftp\r\n");
  EXPECT_EQ(s->SslGetAlpnProtocol(), u"ftp");
  EXPECT_EQ(accepted->SslGetAlpnProtocol(), u"ftp");
  // The server's session-ID context: the bytes of the text's UTF-16 form, cut at the library's limit of 32.
  unsigned idLength = 0;
  SSL_SESSION_get0_id_context(SSL_get_session(accepted->Session()), &idLength);
  EXPECT_EQ(idLength, 32u);

  s->SendStr(AnsiString("ping"));
  accepted->SendStr(AnsiString("pong"));
  ASSERT_TRUE(PumpUntil([&] { return got == "ping" && received == "pong"; }));

  // The server closes with a close notification first (a one-way TLS shutdown); the client's session ends.
  std::vector<std::pair<bool, int>> svrShutdowns;
  accepted->OnSslShutDownComplete = [&](rtl::TObject*, bool bi, int e) { svrShutdowns.push_back({bi, e}); };
  accepted->Close();
  ASSERT_TRUE(PumpUntil([&] { return closedWith >= 0 && accepted->State() == TSocketState::wsClosed; }));
  ASSERT_EQ(svrShutdowns.size(), 1u);
  EXPECT_EQ(svrShutdowns.front(), std::make_pair(false, 0));

  // A second connection names the other host: the server switches to that context and its certificate, and says
  // so in its log.
  auto* logger = new TTmxLogger(nullptr);
  logger->SetLogOptions({TLogOption::loDestEvent, TLogOption::loSslInfo});
  std::vector<std::string> lines;
  logger->SetOnTmxLogEvent([&](rtl::TObject*, TLogOption, const String& t) { lines.push_back(rtl::StringToUtf8(t)); });
  accepted->SetTmxLogger(logger);
  handshakeErr = svrErr = closedWith = -1;
  accepted->SetSslContext(svrCtx);
  accepted->SetSslEnable(true);
  peerCn.clear();
  ctx->DeInitContext();
  Connect(rtl::StringToUtf8(listener->GetXPort()), U(dir + "ca.pem"), u"named.test");
  ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0 && svrErr >= 0; }));
  EXPECT_EQ(handshakeErr, 0) << rtl::StringToUtf8(s->SslHandshakeRespMsg());
  EXPECT_EQ(peerCn, "named.test");
  EXPECT_EQ(accepted->SslContext(), namedCtx);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SNICB> Switching context server_name \"named.test\""), 1)
      << ::testing::PrintToString(lines);
  accepted->SetTmxLogger(nullptr);
  logger->Free();
  s->Close();
  ASSERT_TRUE(PumpUntil([&] { return closedWith >= 0 && accepted->State() == TSocketState::wsClosed; }));
  accepted->Free();
  listener->Free();
  svrCtx->Free();
  namedCtx->Free();
  certs::Free(named);
}

TEST_F(TlsSocket, AFatalRecordErrorEndsTheConnectionOrFallsBackToPlainInExplicitMode) {
  for (bool explicitTls : {false, true}) {
    SCOPED_TRACE(explicitTls ? "explicit" : "implicit");
    std::string plain;
    TlsPeer peer(server.x509, server.key, [&](SSL* ssl, TlsPeer& p) {
      p.received = TlsPeer::ReadExactly(ssl, 2);
      // A record that is not TLS at all: the client's engine fails on it.
      TlsPeer::SendRaw(SSL_get_fd(ssl), std::string("\x17\x03\x03\x00\x05junk!", 10));
      if (explicitTls) {
        plain = TlsPeer::ReadRaw(SSL_get_fd(ssl), 2);
        TlsPeer::SendRaw(SSL_get_fd(ssl), "after");
      }
      TlsPeer::ReadRaw(SSL_get_fd(ssl), 1);  // until the client closes
    });
    handshakeErr = closedWith = -1;
    shutdowns.clear();
    received.clear();
    s->SetExplizitSsl(explicitTls);
    Connect(peer.Port(), U(dir + "ca.pem"), u"localhost");
    ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0; }));
    ASSERT_EQ(handshakeErr, 0);
    s->SendStr(AnsiString("hi"));
    if (!explicitTls) {
      ASSERT_TRUE(PumpUntil([&] { return closedWith >= 0; }));
      EXPECT_EQ(closedWith, 10053);
    } else {
      ASSERT_TRUE(PumpUntil([&] { return !shutdowns.empty(); }));
      EXPECT_NE(shutdowns.front().second, 0);  // the library's error
      EXPECT_FALSE(s->SslEnable());
      EXPECT_EQ(s->State(), TSocketState::wsConnected);
      s->SendStr(AnsiString("ok"));
      ASSERT_TRUE(PumpUntil([&] { return received == "after"; })) << received;
      EXPECT_EQ(plain, "ok");
      s->Close();
      ASSERT_TRUE(PumpUntil([&] { return peer.done.load() && closedWith >= 0; }));
    }
    ASSERT_TRUE(PumpUntil([&] { return peer.done.load(); }));
    EXPECT_EQ(peer.received, "hi");
  }
}

TEST_F(TlsSocket, RenegotiationOnTls12HoldsDataUntilItEnds) {
  const std::string data = Pattern(40000, 3);
  TlsPeer peer(server.x509, server.key, [&](SSL* ssl, TlsPeer& p) {
    p.received = TlsPeer::ReadExactly(ssl, data.size());  // the renegotiation is served while reading
    p.closeNotifyReceived = TlsPeer::ReadCloseNotify(ssl);
  });
  int handshakes = 0;
  s->OnSslHandshakeDone = [&](rtl::TObject*, std::uint16_t e, TX509Base*, bool&) {
    handshakeErr = e;
    ++handshakes;
  };
  ctx->SetSslMaxVersion(TSslVerMethod::sslVerTLS1_2);
  Connect(peer.Port(), U(dir + "ca.pem"), u"localhost");
  ASSERT_TRUE(PumpUntil([&] { return handshakes == 1; }));
  ASSERT_EQ(handshakeErr, 0);
  EXPECT_EQ(s->SslVersion(), u"TLSv1.2");
  EXPECT_TRUE(s->SslSupportsSecureRenegotiation());
  ASSERT_TRUE(s->SslStartRenegotiation());
  EXPECT_TRUE(s->SslRenegotiatePending());
  EXPECT_FALSE(s->SslStartRenegotiation());  // one at a time
  s->Send(data.data(), static_cast<int>(data.size()));
  EXPECT_FALSE(s->SslBufList()->IsEmpty());                 // held back while the renegotiation runs
  ASSERT_TRUE(PumpUntil([&] { return handshakes == 2; }));  // the renegotiation's end is reported too
  EXPECT_EQ(handshakeErr, 0);
  EXPECT_FALSE(s->SslInRenegotiation());
  bool sent = false;
  s->OnDataSent = [&](rtl::TObject*, std::uint16_t) { sent = true; };
  ASSERT_TRUE(PumpUntil([&] { return sent; }));  // a close drops what is not sent yet, as a plain socket does
  s->Close();
  ASSERT_TRUE(PumpUntil([&] { return peer.done.load() && closedWith >= 0; }));
  ASSERT_TRUE(PumpUntil([&] { return peer.done.load() && closedWith >= 0; }));
  EXPECT_TRUE(peer.received == data);
  EXPECT_TRUE(peer.closeNotifyReceived);
}

char* FixedDescription(const SSL_CIPHER*, char* Buf, int Size) {
  std::snprintf(Buf, static_cast<std::size_t>(Size), "%s", "TEST-CIPHER TLSv1.2 Kx=ECDH Enc=AESGCM(256) Mac=AEAD\n");
  return Buf;
}

// How a handshake is started and how its end is told. With no context the start is refused before anything
// changes; library errors that mean the peer spoke no TLS (or the wrong version) give their own codes and texts;
// a cipher description without "Au=" gives no key authentication, and the text that names it.
TEST_F(TlsSocket, HandshakeStartAndEndAreToldAsTheyHappened) {
  TlsPeer peer(server.x509, server.key, [](SSL* ssl, TlsPeer& p) { p.received = TlsPeer::ReadExactly(ssl, 1); });
  Connect(peer.Port(), U(dir + "ca.pem"), u"localhost");
  ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0; }));
  ASSERT_EQ(handshakeErr, 0);
  ::SSL* session = s->Session();
  s->SetSslContext(nullptr);
  try {
    s->StartSslHandshake();
    ADD_FAILURE() << "started without a context";
  } catch (const ESslContextException& e) {
    EXPECT_EQ(e.Message(), u"SSL requires a context object");
  }
  EXPECT_EQ(s->SslState(), TSslState::sslEstablished);
  EXPECT_EQ(s->Session(), session) << "the session was dropped";
  s->SetSslContext(ctx);

  const auto realDescription = f_SSL_CIPHER_description;
  f_SSL_CIPHER_description = FixedDescription;
  handshakeErr = -1;
  s->EndHandshake(0);
  f_SSL_CIPHER_description = realDescription;
  EXPECT_EQ(handshakeErr, 0);
  EXPECT_EQ(s->SslKeyAuth(), u"");
  const String cipher = s->SslCipher();
  EXPECT_EQ(s->SslHandshakeRespMsg(), u"SSL Connected OK with TLSv1.3, cipher " + cipher +
                                          u", key auth , key exchange ECDH, encryption AESGCM(256), message auth AEAD");

  const struct {
    int reason;
    const char16_t* text;
  } errors[] = {{155, u"Error, HTTPS proxy request, no SSL handshake"},
                {156, u"Error, HTTP request, no SSL handshake"},
                {252, u"Error, unknown SSL protocol"},
                {267, u"Error, wrong SSL version"}};
  for (const auto& e : errors) {
    handshakeErr = -1;
    s->EndHandshake(static_cast<int>(ERR_PACK(ERR_LIB_SSL, 0, e.reason)));
    EXPECT_EQ(handshakeErr, e.reason);
    EXPECT_EQ(s->SslHandshakeRespMsg(), e.text);
    EXPECT_EQ(s->SslState(), TSslState::sslHandshakeFailed);
  }
  s->Close();
  ASSERT_TRUE(PumpUntil([&] { return peer.done.load(); }));
}

// What a connection's set-up takes from the settings: the expected host is set only with a name and a host check
// (flags -1: no check, so no host and no flags), and an empty name clears a host the context held.
TEST_F(TlsSocket, TheServerNameAndHostCheckSetTheHostToVerify) {
  const struct {
    const char16_t* name;
    int hostFlags;
    const char* contextHost;
    const char16_t* matched;
  } cases[] = {
      {u"localhost", 0, nullptr, u"localhost"}, {u"localhost", -1, nullptr, u""}, {u"", 0, "elsewhere.test", u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.name) + " " + std::to_string(c.hostFlags));
    TlsPeer peer(server.x509, server.key, [](SSL* ssl, TlsPeer& p) { p.received = TlsPeer::ReadExactly(ssl, 1); });
    handshakeErr = closedWith = -1;
    ctx->DeInitContext();
    ctx->SetSslCheckHostFlags(c.hostFlags);
    ctx->SetSslCAFile(U(dir + "ca.pem"));
    ctx->InitContext();
    if (c.contextHost) X509_VERIFY_PARAM_set1_host(SSL_CTX_get0_param(ctx->SslCtx()), c.contextHost, 0);
    Connect(peer.Port(), U(dir + "ca.pem"), c.name);
    ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0; }));
    EXPECT_EQ(handshakeErr, 0) << rtl::StringToUtf8(s->SslHandshakeRespMsg());
    EXPECT_EQ(s->SslCertPeerName(), c.matched);
    s->Close();
    ASSERT_TRUE(PumpUntil([&] { return peer.done.load() && closedWith >= 0; }));
  }
}

// A renegotiation with a peer that has no secure renegotiation is refused, when we would start it and when it
// starts, unless the session allows the unsafe legacy kind.
TEST_F(TlsSocket, RenegotiationWithoutSecureRenegotiationNeedsTheLegacyOption) {
  TlsPeer peer(server.x509, server.key, [](SSL* ssl, TlsPeer& p) {
    p.received = TlsPeer::ReadExactly(ssl, 2);
    TlsPeer::ReadRaw(SSL_get_fd(ssl), 1);  // until the client closes
  });
  int handshakes = 0;
  s->OnSslHandshakeDone = [&](rtl::TObject*, std::uint16_t e, TX509Base*, bool&) {
    handshakeErr = e;
    ++handshakes;
  };
  ctx->SetSslMaxVersion(TSslVerMethod::sslVerTLS1_2);
  Connect(peer.Port(), U(dir + "ca.pem"), u"localhost");
  ASSERT_TRUE(PumpUntil([&] { return handshakes == 1; }));
  ASSERT_EQ(handshakeErr, 0);
  s->ForgetSecureRenegotiation();
  EXPECT_FALSE(s->SslStartRenegotiation());
  SSL_set_options(s->Session(), SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION);
  ASSERT_TRUE(s->SslStartRenegotiation());
  s->SendStr(AnsiString("hi"));
  ASSERT_TRUE(PumpUntil([&] { return handshakes == 2; }));
  EXPECT_EQ(handshakeErr, 0);
  EXPECT_EQ(closedWith, -1);

  // A later handshake start on such a session, without the option: the connection is closed, and the log says why.
  auto* logger = new TTmxLogger(nullptr);
  logger->SetLogOptions({TLogOption::loDestEvent, TLogOption::loSslErr});
  std::vector<std::string> lines;
  logger->SetOnTmxLogEvent([&](rtl::TObject*, TLogOption, const String& t) { lines.push_back(rtl::StringToUtf8(t)); });
  s->SetTmxLogger(logger);
  SSL_clear_options(s->Session(), SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION);
  s->ForgetSecureRenegotiation();
  ASSERT_GE(s->HandshakeCount(), 2);
  SslInfoCallbackOf(s, s->Session(), SSL_CB_HANDSHAKE_START, 1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.ends_with(
                                " ICB> SSL_handshake_start: Renegotiaton not supported or not allowed. "
                                "Connection closed delayed");
                          }),
            1)
      << ::testing::PrintToString(lines);
  ASSERT_TRUE(PumpUntil([&] { return closedWith >= 0; }));
  ASSERT_TRUE(PumpUntil([&] { return peer.done.load(); }));
  EXPECT_EQ(peer.received, "hi");
  s->SetTmxLogger(nullptr);
  logger->Free();
}

// Stand-ins for a library below 1.1.0 as the server-name callback meets it: a name asked for, and the session's
// controls noted.
const char* AskedName(const SSL*, int) { return "named.test"; }
std::vector<int> sessionControls;
long NotedSessionCtrl(SSL*, int Cmd, long, void*) {
  sessionControls.push_back(Cmd);
  return 0;
}

// Below 1.1.0 the server-name callback moves the session to the context the application picks through the
// session's controls (77 clears the old context's options, 32 sets the new one's), as that library has no
// functions for them.
TEST_F(TlsSocket, TheServerNameCallbackMovesTheSessionThroughControlsBelow110) {
  ctx->InitContext();
  TSslContext* named = new TSslContext(nullptr);
  named->InitContext();
  s->OnSslServerName = [&](rtl::TObject*, TSslContext*& c, TTlsExtError&) { c = named; };
  SSL* session = SSL_new(ctx->SslCtx());
  const std::uint32_t running = SslLibraryVersion;
  const auto realName = f_SSL_get_servername;
  const auto realCtrl = f_SSL_ctrl;
  SslLibraryVersion = 0x1000207F;
  f_SSL_get_servername = AskedName;
  f_SSL_ctrl = NotedSessionCtrl;
  sessionControls.clear();
  const int answer = SslServerNameCallbackOf(s, session);
  SslLibraryVersion = running;
  f_SSL_get_servername = realName;
  f_SSL_ctrl = realCtrl;
  EXPECT_EQ(answer, SSL_TLSEXT_ERR_OK);
  EXPECT_EQ(SSL_get_SSL_CTX(session), named->SslCtx());
  EXPECT_EQ(s->SslContext(), named);
  EXPECT_EQ(sessionControls, (std::vector<int>{77, 32}));
  SSL_free(session);
  s->SetSslContext(nullptr);
  named->Free();
}

TEST_F(TlsSocket, WithTlsOffTheLayerPassesThroughAndNeverLoadsTheLibrary) {
  auto* listener = TTmxWndControl::Create<TWSocket>(nullptr);
  auto* accepted = TTmxWndControl::Create<TWSocket>(nullptr);
  std::string got;
  accepted->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) {
    char buf[100];
    int n = accepted->Receive(buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  };
  listener->SetAddr(u"127.0.0.1");
  listener->SetPort(u"0");
  listener->OnSessionAvailable = [&](rtl::TObject*, std::uint16_t) { accepted->Dup(listener->Accept()); };
  listener->Listen();
  s->SetSslContext(ctx);  // a context alone does not switch TLS on
  s->SetAddr(u"127.0.0.1");
  s->SetPort(listener->GetXPort());
  s->Connect();
  ASSERT_TRUE(PumpUntil([&] { return s->State() == TSocketState::wsConnected; }));
  s->SendStr(AnsiString("plain"));
  accepted->SendStr(AnsiString("back"));
  ASSERT_TRUE(PumpUntil([&] { return got == "plain" && received == "back"; }));
  s->Close();
  ASSERT_TRUE(PumpUntil([&] { return closedWith >= 0 && accepted->State() == TSocketState::wsClosed; }));
  EXPECT_EQ(handshakeErr, -1);
  EXPECT_EQ(SslLoadCount, 0);
  EXPECT_EQ(GLIBEAY_DLL_Handle, nullptr);
  accepted->Free();
  listener->Free();
}

TEST_F(TlsSocket, AServerAsksForTheClientsCertificate) {
  certs::Cert client = certs::Make({{{"CN", "console client"}}, {}, -1, 100, false, 9}, &root);
  TSslContext* svrCtx = new TSslContext(nullptr);
  svrCtx->SetSslCertLines(U(certs::Pem(server.x509)));
  svrCtx->SetSslPrivKeyLines(U(certs::KeyPem(server.key)));
  svrCtx->SetSslCAFile(U(dir + "ca.pem"));
  svrCtx->SetSslVerifyPeer(true);
  svrCtx->SetSslVerifyPeerModes(SslVerifyMode_PEER | SslVerifyMode_FAIL_IF_NO_PEER_CERT);
  auto* listener = TTmxWndControl::Create<TWSocket>(nullptr);
  auto* accepted = TTmxWndControl::Create<TWSocket>(nullptr);
  accepted->SetSslContext(svrCtx);
  accepted->SetSslMode(TSslMode::sslModeServer);
  accepted->SetSslEnable(true);
  int svrErr = -1;
  std::string clientCn;
  accepted->OnSslHandshakeDone = [&](rtl::TObject*, std::uint16_t e, TX509Base* peer, bool&) {
    svrErr = e;
    clientCn = rtl::StringToUtf8(peer->SubjectCName());
  };
  listener->SetAddr(u"127.0.0.1");
  listener->SetPort(u"0");
  listener->OnSessionAvailable = [&](rtl::TObject*, std::uint16_t) { accepted->Dup(listener->Accept()); };
  listener->Listen();

  TX509Base* mine = new TX509Base(nullptr, client.x509);
  mine->SetPrivateKey(client.key);
  int asked = 0;
  s->OnSslCliCertRequest = [&](rtl::TObject*, TX509Base*& cert) {
    ++asked;
    cert = mine;
  };
  Connect(rtl::StringToUtf8(listener->GetXPort()), U(dir + "ca.pem"), u"localhost");
  ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0 && svrErr >= 0; }));
  EXPECT_EQ(handshakeErr, 0);
  EXPECT_EQ(svrErr, 0) << rtl::StringToUtf8(accepted->SslHandshakeRespMsg());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(clientCn, "console client");
  s->Close();
  ASSERT_TRUE(PumpUntil([&] { return closedWith >= 0 && accepted->State() == TSocketState::wsClosed; }));
  accepted->Free();
  listener->Free();
  svrCtx->Free();
  mine->Free();
  certs::Free(client);
}

TEST_F(TlsSocket, VerificationFailuresEndTheHandshake) {
  struct Case {
    const char* name;
    std::string ca;
    String host;
  } cases[] = {{"issuer not trusted", "other.pem", u"localhost"}, {"wrong host", "ca.pem", u"ftp.example.test"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsPeer peer(server.x509, server.key, [](SSL*, TlsPeer&) {});
    handshakeErr = closedWith = -1;
    ctx->DeInitContext();
    Connect(peer.Port(), U(dir + c.ca), c.host);
    ASSERT_TRUE(PumpUntil([&] { return handshakeErr >= 0 && closedWith >= 0 && peer.done; }));
    EXPECT_NE(handshakeErr, 0);
    EXPECT_EQ(s->SslCertChain()->LastVerifyResult() != 0, true);
    EXPECT_TRUE(peer.acceptFailed);
    ctx->SetSslCAFile(u"");
  }
}

}  // namespace
