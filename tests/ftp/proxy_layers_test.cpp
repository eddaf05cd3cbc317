// The SOCKS and HTTP tunnel layers against real proxies on loopback, started here as child processes: a SOCKS 4
// and 5 server without authentication, a SOCKS 5 server with user name and password, and an HTTP proxy with
// Basic authentication. The proxies work on real time, so these tests wait on real time too.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "ftp/TamrelixWSocketLayers.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "tests/ftp/sockettest.h"
#include "tests/ftp/support/layerpeers.h"

using namespace tmx;
using layertest::ChildProcess;
using layertest::Client;
using layertest::Log;
using layertest::Server;

namespace {

const char* const kDanted = "/usr/sbin/danted";
const char* const kMicrosocks = "/usr/bin/microsocks";
const char* const kTinyproxy = "/usr/bin/tinyproxy";
const char* const kSquid = "/usr/sbin/squid";

struct Proxies {
  int socks = 0, socksAuth = 0, http = 0, httpDigestNtlm = 0;
  std::unique_ptr<ChildProcess> danted, microsocks, tinyproxy, squid;
  std::string problem;  // why a proxy could not be started
  std::string dir;      // config files and logs, removed at the end

  Proxies() {
    for (const char* p : {kDanted, kMicrosocks, kTinyproxy, kSquid})
      if (!layertest::ProgramInstalled(p)) problem += std::string(p) + " is not installed (tools/install-deps.sh); ";
    if (!problem.empty()) return;
    dir = layertest::TempDir();
    using layertest::ChildProcess;
    danted = layertest::StartListening(socks, [&](int port) {
      std::ofstream(dir + "/danted.conf")
          << "logoutput: " << dir << "/danted.log\n"
          << "internal: 127.0.0.1 port = " << port << "\n"
          << "external: 127.0.0.1\n"
          << "clientmethod: none\nsocksmethod: none\n"
          << (geteuid() == 0 ? "user.privileged: root\nuser.unprivileged: nobody\n" : "")
          << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
          << "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n";
      return std::make_unique<ChildProcess>(
          std::vector<std::string>{kDanted, "-f", dir + "/danted.conf", "-N", "1", "-p", dir + "/danted.pid"});
    });
    microsocks = layertest::StartListening(socksAuth, [&](int port) {
      return std::make_unique<ChildProcess>(std::vector<std::string>{kMicrosocks, "-i", "127.0.0.1", "-p",
                                                                     std::to_string(port), "-u", "bob", "-P", "pw"});
    });
    tinyproxy = layertest::StartListening(http, [&](int port) {
      std::ofstream(dir + "/tinyproxy.conf") << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\n"
                                             << "Allow 127.0.0.1\nBasicAuth user secret\nLogLevel Critical\n";
      return std::make_unique<ChildProcess>(std::vector<std::string>{kTinyproxy, "-d", "-c", dir + "/tinyproxy.conf"});
    });
    // An HTTP/1.1 proxy that keeps the connection after a 407 with a body, asking for Digest or NTLM (whose
    // helper accepts any NTLM answer). It runs as its own user when started by root: its files are readable.
    chmod(dir.c_str(), 0755);
    std::ofstream(dir + "/digest.pw") << "dora:pa55\n";
    std::ofstream(dir + "/cache.log");
    chmod((dir + "/cache.log").c_str(), 0666);
    squid =
        layertest::StartListening(httpDigestNtlm, [&](int port) {
          std::ofstream(dir + "/squid.conf")
              << "http_port 127.0.0.1:" << port << "\npid_filename " << dir << "/squid.pid\n"
              << "cache_log " << dir << "/cache.log\naccess_log none\ncache deny all\ncache_mem 8 MB\n"
              << "coredump_dir " << dir << "\nnetdb_filename none\npinger_enable off\nshutdown_lifetime 0 seconds\n"
              << "auth_param digest program /usr/lib/squid/digest_file_auth " << dir << "/digest.pw\n"
              << "auth_param digest realm proxy\nauth_param digest children 1 startup=1 idle=1\n"
              << "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\nauth_param ntlm children 1 startup=1 idle=1\n"
              << "acl authed proxy_auth REQUIRED\nhttp_access allow authed\nhttp_access deny all\n";
          return std::make_unique<ChildProcess>(std::vector<std::string>{kSquid, "-N", "-f", dir + "/squid.conf"});
        });
    if (!danted) problem += "danted did not start; ";
    if (!microsocks) problem += "microsocks did not start; ";
    if (!tinyproxy) problem += "tinyproxy did not start; ";
    if (!squid) problem += "squid did not start; ";
  }
  ~Proxies() {
    danted.reset();
    microsocks.reset();
    tinyproxy.reset();
    squid.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

Proxies* gProxies = nullptr;

class ProxyLayers : public sockettest::LibraryTest {
 protected:
  static void SetUpTestSuite() {
    LibraryTest::SetUpTestSuite();
    gProxies = new Proxies;
  }
  static void TearDownTestSuite() {
    delete gProxies;
    gProxies = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(gProxies->problem.empty()) << gProxies->problem; }
  void TearDown() override { Pump(50); }
  // After the proxy reported the connection: bytes both ways through it, unchanged.
  void ExchangeThrough(Server& server, Client& client) {
    ASSERT_TRUE(PumpUntil([&] { return server.Connected(); }));
    client.s->SendStr(AnsiString("ping\x00\xFF", 6));
    ASSERT_TRUE(PumpUntil([&] { return server.received.size() == 6; }));
    EXPECT_EQ(server.received, std::string("ping\x00\xFF", 6));
    server.Send("pong");
    ASSERT_TRUE(PumpUntil([&] { return client.received == "pong"; }));
  }
};

std::string AuthName(TSocksAuthState s) {
  static const char* names[] = {"start", "success", "failure", "not required"};
  return names[static_cast<int>(s)];
}

TEST_F(ProxyLayers, SocksConnectsOrReportsTheProxysAnswer) {
  struct Case {
    const char* name;
    bool withAuthProxy;
    const char* level;
    const char* addr;
    const char* user;
    const char* password;
    int code;    // in OnSessionConnected
    Log events;  // socks events in order
  };
  const Case cases[] = {
      {"SOCKS 4 to an address", false, "4", "127.0.0.1", "", "", 0, {"socks connected 0"}},
      {"SOCKS 4 to a name resolved here", false, "4", "localhost", "someone", "", 0, {"socks connected 0"}},
      {"SOCKS 5 to an address", false, "5", "127.0.0.1", "", "", 0, {"socks connected 0"}},
      {"SOCKS 5 to a name resolved by the proxy", false, "5", "localhost", "", "", 0, {"socks connected 0"}},
      {"SOCKS 4A refused by this proxy",
       false,
       "4A",
       "localhost",
       "",
       "",
       20016,
       {"socks connected 0", "socks error 20016 request rejected or failed"}},
      {"SOCKS 5 with user name and password",
       true,
       "5",
       "127.0.0.1",
       "bob",
       "pw",
       0,
       {"socks connected 0", "auth start", "auth success"}},
      {"SOCKS 5 with a wrong password",
       true,
       "5",
       "127.0.0.1",
       "bob",
       "nope",
       20015,
       {"socks connected 0", "auth start", "socks error 20015 socks authentication failed"}},
      {"SOCKS 5 without credentials to a proxy that wants them",
       true,
       "5",
       "127.0.0.1",
       "",
       "",
       20003,
       {"socks connected 0", "socks error 20003 authentification method not acceptable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server;
    Client client;
    Log events;
    TWSocket* s = client.s;
    s->OnSocksConnected = [&](rtl::TObject*, std::uint16_t e) {
      events.push_back("socks connected " + std::to_string(e));
    };
    s->OnSocksError = [&](rtl::TObject*, std::int32_t e, const String& m) {
      events.push_back("socks error " + std::to_string(e) + " " + AnsiFromUnicode(m));
    };
    s->OnSocksAuthState = [&](rtl::TObject*, TSocksAuthState a) { events.push_back("auth " + AuthName(a)); };
    s->SetSocksServer(u"127.0.0.1");
    s->SetSocksPort(rtl::IntToStr(c.withAuthProxy ? gProxies->socksAuth : gProxies->socks));
    s->SetSocksLevel(UnicodeFromAnsi(c.level));
    s->SetSocksUsercode(UnicodeFromAnsi(c.user));
    s->SetSocksPassword(UnicodeFromAnsi(c.password));
    if (*c.password) s->SetSocksAuthentication(TSocksAuthentication::socksAuthenticateUsercode);
    client.ConnectTo(server.Port(), c.addr);
    std::string expected = "connected " + std::to_string(c.code);
    ASSERT_TRUE(PumpUntil([&] { return client.Has(expected); }));
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(s->SocksState(), TSocksState::socksData);
    if (c.code == 0) {
      ExchangeThrough(server, client);
      EXPECT_EQ(client.log, Log{"connected 0"}) << "the proxy's replies never reach the application";
    } else {
      ASSERT_TRUE(PumpUntil([&] { return client.Has("closed " + std::to_string(c.code)); }));
      EXPECT_TRUE(s->GetSocksServer().empty()) << "the settings are reset after a close";
    }
  }
}

TEST_F(ProxyLayers, HttpTunnelWithBasicAuthentication) {
  struct Case {
    const char* name;
    THttpTunnelAuthType type;
    const char* user;
    const char* password;
    int code;
    int proxyConnections;  // OnHttpTunnelConnected count
    const char* error;     // OnHttpTunnelError: code, offered methods, start of the status line
    TWSocketOptions options = {};
    int bufferSize = 1024;
  };
  const Case cases[] = {
      {"detected after a refused plain request: reconnect with Basic", THttpTunnelAuthType::htatDetect, "user",
       "secret", 0, 2, ""},
      {"Basic at once", THttpTunnelAuthType::htatBasic, "user", "secret", 0, 1, ""},
      {"Basic with a wrong password", THttpTunnelAuthType::htatBasic, "user", "wrong", 21401, 1,
       "21401 0 HTTP/1.0 401"},
      {"no user code", THttpTunnelAuthType::htatDetect, "", "", 21407, 1, "21407 1 HTTP/1.0 407"},
      {"HTTP/1.1 required",
       THttpTunnelAuthType::htatBasic,
       "user",
       "secret",
       21002,
       1,
       "21002 0 Proxy server",
       {TWSocketOption::wsoNoHttp10Tunnel}},
      {"reply header longer than the buffer",
       THttpTunnelAuthType::htatBasic,
       "user",
       "secret",
       21000,
       1,
       "21000 0 Received hea",
       {},
       20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server;
    Client client;
    TWSocket* s = client.s;
    int proxyConnections = 0;
    Log errors;
    s->OnHttpTunnelConnected = [&](rtl::TObject*, std::uint16_t) { ++proxyConnections; };
    s->OnHttpTunnelError = [&](rtl::TObject*, std::uint16_t e, THttpTunnelServerAuthTypes offered, const String& m) {
      errors.push_back(std::to_string(e) + " " + std::to_string(offered) + " " + AnsiFromUnicode(m).substr(0, 12));
    };
    s->SetHttpTunnelServer(u"127.0.0.1");
    s->SetHttpTunnelPort(rtl::IntToStr(gProxies->http));
    s->SetHttpTunnelAuthType(c.type);
    s->SetHttpTunnelUsercode(UnicodeFromAnsi(c.user));
    s->SetHttpTunnelPassword(UnicodeFromAnsi(c.password));
    s->SetComponentOptions(c.options);
    s->SetHttpTunnelBufferSize(c.bufferSize);
    client.ConnectTo(server.Port());
    std::string expected = "connected " + std::to_string(c.code);
    ASSERT_TRUE(PumpUntil([&] { return client.Has(expected); })) << ::testing::PrintToString(client.log);
    EXPECT_EQ(proxyConnections, c.proxyConnections);
    EXPECT_EQ(s->HttpTunnelState(), THttpTunnelState::htsData);
    if (c.code == 0) {
      EXPECT_TRUE(errors.empty());
      ExchangeThrough(server, client);
      EXPECT_EQ(client.log, Log{"connected 0"});
    } else {
      EXPECT_EQ(errors, Log{c.error});
      ASSERT_TRUE(PumpUntil([&] { return client.Has("closed " + std::to_string(c.code)); }));
    }
  }
}

TEST_F(ProxyLayers, HttpTunnelWithDigestAndNtlmOnAKeptConnection) {
  struct Case {
    const char* name;
    THttpTunnelAuthType type;
    const char* user;
    const char* password;
    int code;
    const char* error;  // OnHttpTunnelError: code and offered methods
  };
  const Case cases[] = {
      {"Digest after the challenge", THttpTunnelAuthType::htatDigest, "dora", "pa55", 0, ""},
      {"detected: Digest, as Basic is not offered", THttpTunnelAuthType::htatDetect, "dora", "pa55", 0, ""},
      {"Digest with a wrong password", THttpTunnelAuthType::htatDigest, "dora", "wrong", 21407, "21407 6"},
      // This proxy's test helper sends a challenge whose target name lies outside the message: the challenge
      // is taken from the short header line, found unusable, and no answer derived from the password goes out.
      {"NTLM challenge that cannot be used", THttpTunnelAuthType::htatNtlm, "DOM\\nick", "any", 21407, "21407 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server;
    Client client;
    TWSocket* s = client.s;
    int proxyConnections = 0;
    Log errors;
    s->OnHttpTunnelConnected = [&](rtl::TObject*, std::uint16_t) { ++proxyConnections; };
    s->OnHttpTunnelError = [&](rtl::TObject*, std::uint16_t e, THttpTunnelServerAuthTypes offered, const String&) {
      errors.push_back(std::to_string(e) + " " + std::to_string(offered));
    };
    s->SetHttpTunnelServer(u"127.0.0.1");
    s->SetHttpTunnelPort(rtl::IntToStr(gProxies->httpDigestNtlm));
    s->SetHttpTunnelAuthType(c.type);
    s->SetHttpTunnelUsercode(UnicodeFromAnsi(c.user));
    s->SetHttpTunnelPassword(UnicodeFromAnsi(c.password));
    client.ConnectTo(server.Port());
    std::string expected = "connected " + std::to_string(c.code);
    ASSERT_TRUE(PumpUntil([&] { return client.Has(expected); })) << ::testing::PrintToString(client.log);
    EXPECT_EQ(proxyConnections, 1) << "the challenge is answered on the same connection";
    if (c.code == 0) {
      EXPECT_EQ(s->HttpTunnelCurrentAuthType(), THttpTunnelAuthType::htatDigest);
      ExchangeThrough(server, client);
    } else {
      EXPECT_EQ(errors, Log{c.error});
    }
  }
}

TEST_F(ProxyLayers, SettingsAreCheckedBeforeAnythingIsSent) {
  Client client;
  TWSocket* s = client.s;
  s->SetSocksLevel(u"4a");
  EXPECT_EQ(s->SocksLevel(), u"4A");
  EXPECT_THROW(s->SetSocksLevel(u"6"), ESocketException);
  EXPECT_EQ(s->SocksLevel(), u"4A");

  s->SetSocksServer(u"127.0.0.1");
  EXPECT_THROW(s->SetHttpTunnelServer(u"127.0.0.1"), rtl::Exception) << "the two proxies exclude each other";
  EXPECT_TRUE(s->GetHttpTunnelServer().empty());
  EXPECT_THROW(s->Listen(), ESocketException);
  s->SetSocksServer(u"");
  s->SetHttpTunnelServer(u"127.0.0.1");
  EXPECT_THROW(s->SetSocksServer(u"127.0.0.1"), rtl::Exception);
  EXPECT_TRUE(s->GetSocksServer().empty());
  s->SetAddr(u"127.0.0.1");
  s->SetPort(u"0");
  try {
    s->Listen();
    FAIL() << "listening through the tunnel";
  } catch (ESocketException& e) {
    EXPECT_EQ(e.Message(), u"Listening is not supported thru HTTP proxy servers");
  }
  EXPECT_EQ(s->State(), TSocketState::wsClosed);
  s->SetHttpTunnelServer(u"");
  s->SetSocksServer(u"127.0.0.1");
  try {
    s->SetHttpTunnelServer(u"127.0.0.1");
    FAIL() << "both proxies";
  } catch (rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"Can't use HTTP proxy when Socks is used as well");
  }
  s->SetSocksServer(u"");

  s->SetSocksServer(u"proxy.example");
  s->SetSocksPort(u"1080");
  s->SetAddr(u"127.0.0.1");
  s->SetPort(u"21");
  EXPECT_THROW(s->Connect(), ESocketException) << "a proxy must be given as an address";
  s->SetSocksServer(u"127.0.0.1");
  s->SetProto(u"udp");
  EXPECT_THROW(s->Connect(), ESocketException) << "TCP only";
}

// Replies no real proxy gives on demand (long bound names, bodies split or chunked, repeated headers), and the
// requests byte by byte: the proxy is played by a loopback peer that answers step by step.
class ScriptedProxy : public sockettest::LibraryTest {
 protected:
  // Waits until the proxy received want in all, then answers.
  void Expect(Server& proxy, const std::string& want, const std::string& answer) {
    ASSERT_TRUE(PumpUntil([&] { return proxy.received.size() >= want.size(); })) << proxy.received;
    EXPECT_EQ(proxy.received, want);
    proxy.received.clear();
    if (!answer.empty()) proxy.Send(answer);
  }
};

// A socket library started without the IPv6 interface (an old requested version) reaches a proxy given as an
// IPv6 address over IPv4 only: the address cannot be taken as one, and Connect says so at once.
TEST_F(ScriptedProxy, AnIPv6ProxyIsTakenAsIPv4WithoutTheIPv6Interface) {
  ASSERT_FALSE(IsWinsockLoaded());
  for (bool socks : {true, false}) {
    SCOPED_TRACE(socks ? "SOCKS" : "HTTP tunnel");
    Client client;
    TWSocket* s = client.s;
    s->SetReqVerLow(1);
    if (socks) {
      s->SetSocksServer(u"::1");
      s->SetSocksPort(u"1080");
    } else {
      s->SetHttpTunnelServer(u"::1");
      s->SetHttpTunnelPort(u"8080");
    }
    s->SetAddr(u"127.0.0.1");
    s->SetPort(u"21");
    try {
      s->Connect();
      ADD_FAILURE() << "Connect went on with an IPv6 proxy";
    } catch (ESocketException& E) {
      EXPECT_EQ(E.Message().rfind(u"Connect: ", 0), 0u) << rtl::StringToUtf8(E.Message());
    }
    EXPECT_EQ(s->SocketFamily(), TSocketFamily::sfIPv4);
  }
  ReqVerLow() = 2;
}

TEST_F(ScriptedProxy, Socks5RequestByNameAndALongBoundNameWithDataBehind) {
  Server proxy;
  Client client;
  client.s->SetSocksServer(u"127.0.0.1");
  client.s->SetSocksPort(UnicodeFromAnsi(proxy.Port()));
  client.ConnectTo("21", "ftphost");
  std::string bound(200, 'b');
  Expect(proxy, std::string("\x05\x01\x00", 3), std::string("\x05\x00", 2));
  Expect(proxy,
         std::string("\x05\x01\x00\x03\x07"
                     "ftphost"
                     "\x00\x15",
                     14),
         std::string("\x05\x00\x00\x03\xC8", 5) + bound + std::string("\x12\x34", 2) + "DATA");
  ASSERT_TRUE(PumpUntil([&] { return client.received == "DATA"; }));
  EXPECT_EQ(client.log, Log{"connected 0"});
  EXPECT_EQ(client.s->BoundAddr(), bound);
  EXPECT_EQ(client.s->BoundPort(), "4660");
}

TEST_F(ScriptedProxy, SocksRequestsAndAProxyClosingDuringAuthentication) {
  {
    SCOPED_TRACE("SOCKS 4A by name");
    Server proxy;
    Client client;
    client.s->SetSocksServer(u"127.0.0.1");
    client.s->SetSocksPort(UnicodeFromAnsi(proxy.Port()));
    client.s->SetSocksLevel(u"4A");
    client.ConnectTo("21", "ftphost");
    Expect(proxy,
           std::string("\x04\x01\x00\x15\x00\x00\x00\x01\x00"
                       "ftphost"
                       "\x00",
                       17),
           std::string("\x00\x5A\x00\x00\x00\x00\x00\x00", 8));
    ASSERT_TRUE(PumpUntil([&] { return client.Has("connected 0"); }));
  }
  {
    SCOPED_TRACE("SOCKS 5 host names: 200 bytes go, 256 bytes cannot be said");
    for (std::size_t len : {200u, 256u}) {
      Server proxy;
      Client client;
      std::string host(len, 'h');
      client.s->SetSocksServer(u"127.0.0.1");
      client.s->SetSocksPort(UnicodeFromAnsi(proxy.Port()));
      client.ConnectTo("21", host.c_str());
      if (len == 200) {
        Expect(proxy, std::string("\x05\x01\x00", 3), std::string("\x05\x00", 2));
        Expect(proxy, std::string("\x05\x01\x00\x03\xC8", 5) + host + std::string("\x00\x15", 2), "");
      } else {
        Expect(proxy, std::string("\x05\x01\x00", 3), std::string("\x05\x00", 2));
        ASSERT_TRUE(PumpUntil([&] { return client.Has("connected 20011"); }));
        Pump(50);
        EXPECT_TRUE(proxy.received.empty()) << "no request was sent";
      }
    }
  }
  {
    SCOPED_TRACE("SOCKS 5 user name, then the proxy closes");
    Server proxy;
    Client client;
    Log auth;
    client.s->OnSocksAuthState = [&](rtl::TObject*, TSocksAuthState a) { auth.push_back(AuthName(a)); };
    client.s->SetSocksServer(u"127.0.0.1");
    client.s->SetSocksPort(UnicodeFromAnsi(proxy.Port()));
    client.s->SetSocksAuthentication(TSocksAuthentication::socksAuthenticateUsercode);
    client.s->SetSocksUsercode(u"u");
    client.s->SetSocksPassword(u"p");
    client.ConnectTo("21", "ftphost");
    Expect(proxy, std::string("\x05\x01\x02", 3), std::string("\x05\x02", 2));
    Expect(proxy, std::string("\x01\x01u\x01p", 5), "");
    proxy.conn->Close();
    ASSERT_TRUE(PumpUntil([&] { return client.Has("connected 20004"); }));
    EXPECT_EQ(auth, (Log{"start", "failure"}));
  }
}

TEST_F(ScriptedProxy, TunnelSkipsReplyBodiesBeforeAnsweringOnTheSameConnection) {
  struct Case {
    const char* name;
    std::vector<std::string> reply407;  // sent in pieces, each its own receive
  };
  const Case cases[] = {
      {"body with a length, split over two receives",
       {"HTTP/1.1 407 Auth\r\nProxy-Authenticate: Basic realm=\"x\"\r\nContent-Length: 12\r\n\r\nabcdef", "ghijkl"}},
      {"repeated length header",
       {"HTTP/1.1 407 Auth\r\nProxy-Authenticate: Basic realm=\"x\"\r\nContent-Length: 5\r\n"
        "Content-Length: 5\r\n\r\nabcde"}},
      {"chunked body",
       {"HTTP/1.1 407 Auth\r\nProxy-Authenticate: Basic realm=\"x\"\r\nTransfer-Encoding: chunked\r\n\r\n"
        "4\r\nabcd\r\n",
        "3;ext\r\nefg\r\n0\r\n\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server proxy;
    Client client;
    client.s->SetHttpTunnelServer(u"127.0.0.1");
    client.s->SetHttpTunnelPort(UnicodeFromAnsi(proxy.Port()));
    client.s->SetHttpTunnelUsercode(u"user");
    client.s->SetHttpTunnelPassword(u"secret");
    client.ConnectTo("21", "ftphost");
    Expect(proxy, "CONNECT ftphost:21 HTTP/1.1\r\nProxy-Connection: Keep-Alive\r\n\r\n", "");
    for (const auto& piece : c.reply407) {
      std::int64_t before = client.s->ReadCount();
      proxy.Send(piece);
      ASSERT_TRUE(PumpUntil([&] { return client.s->ReadCount() == before + static_cast<std::int64_t>(piece.size()); }));
    }
    Expect(proxy, "CONNECT ftphost:21 HTTP/1.1\r\nProxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n",
           "HTTP/1.1 200 Connection established\r\n\r\nHELLO");
    ASSERT_TRUE(PumpUntil([&] { return client.received == "HELLO"; }));
    EXPECT_EQ(client.log, Log{"connected 0"}) << "bytes behind the headers are the application's";
  }
}

// A chunk size is refused when the CR LF after the chunk's bytes could no longer be counted, so the reader never
// wraps round and steps back over bytes it took.
TEST(TunnelReply, ChunkSizesUpToTheLargestThatCanBeCounted) {
  using R = THttpTunnelReply;
  const struct {
    const char* size;
    bool refused;
  } cases[] = {{"7FFFFFFD", false}, {"7FFFFFFE", true}, {"7FFFFFFF", true}, {"FFFFFFFFF", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    R reply;
    for (const char* line : {"HTTP/1.1 407 Auth", "Transfer-Encoding: chunked", ""})
      ASSERT_EQ(reply.ReadLine(line, THttpTunnelState::htsWaitResp0, false), R::TLine::tlGoOn);
    ASSERT_TRUE(reply.WaitingBody);
    const std::string body = std::string(c.size) + "\r\nabc";
    std::int32_t pos = 0;
    const R::TBody r =
        reply.SkipBody(reinterpret_cast<const std::uint8_t*>(body.data()), std::int32_t(body.size()), pos);
    EXPECT_EQ(r, c.refused ? R::TBody::tbBadChunk : R::TBody::tbMore);
    if (c.refused)
      EXPECT_EQ(reply.LastResponse, "Invalid chunk size");
    else
      EXPECT_EQ(pos, std::int32_t(body.size())) << "the chunk's first bytes are taken";
  }
}

// A reply body's length is read in full up to the largest that can be counted; a longer one ends there instead of
// being cut to a tenth (or wrapping round), which would read the rest of the body as reply lines.
TEST(TunnelReply, ContentLengthsUpToTheLargestThatCanBeCounted) {
  using R = THttpTunnelReply;
  const struct {
    const char* value;
    std::int32_t length;
  } cases[] = {{"12", 12},
               {"134217728", 134217728},
               {"2000000000", 2000000000},
               {"2147483647", INT32_MAX},
               {"2147483648", INT32_MAX},
               {"99999999999999", INT32_MAX},
               {"12x4", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    R reply;
    ASSERT_EQ(reply.ReadLine("HTTP/1.1 407 Auth", THttpTunnelState::htsWaitResp0, false), R::TLine::tlGoOn);
    ASSERT_EQ(reply.ReadLine(std::string("Content-Length: ") + c.value, THttpTunnelState::htsWaitResp0, false),
              R::TLine::tlGoOn);
    EXPECT_EQ(reply.ContentLength, c.length);
  }
}

}  // namespace
