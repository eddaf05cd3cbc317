// The TLS context: the settings InitContext applies to the library context, the presets of client security,
// the loaders and their refusals.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <latch>
#include <thread>
#include <vector>

#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"
#include "tests/tls/support/certs.h"
#include "tls/TamrelixSSLEAY.h"
#include "tls/TamrelixSslContext.h"
#include "tls/TamrelixSslEngine.h"

using namespace tmx;
using certs::U;

namespace {

class Context : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = certs::TempDir("ctx");
    ctx = new TSslContext(nullptr);
    logger = new TTmxLogger(nullptr);
    logger->SetLogOptions({TLogOption::loDestEvent, TLogOption::loSslInfo});
    logger->SetOnTmxLogEvent([this](rtl::TObject*, TLogOption o, const String& t) {
      (o == TLogOption::loSslErr ? errors : log).push_back(rtl::StringToUtf8(t));
    });
    ctx->SetTmxLogger(logger);
  }
  void TearDown() override {
    ctx->Free();
    if (logger) logger->Free();
    certs::RemoveDir(dir);
  }
  std::size_t LogIndex(const std::string& prefix) const {
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i].rfind(prefix, 0) == 0) return i;
    return std::string::npos;
  }
  TSslContext* ctx = nullptr;
  TTmxLogger* logger = nullptr;
  std::string dir;
  std::vector<std::string> log, errors;
};

// The context writes through the logger linked to it, only the lines whose option the logger has, and forgets
// the logger when the logger is freed first.
TEST_F(Context, LogsThroughItsLinkedLogger) {
  logger->SetLogOptions({TLogOption::loDestEvent, TLogOption::loSslErr});
  ctx->InitContext();
  certs::Cert root = certs::Make({{{"CN", "Log Root"}}, {}, -1, 100, true}, nullptr);
  ctx->LoadCAFromString(U(certs::Pem(root.x509)));
  EXPECT_EQ(log, std::vector<std::string>{}) << "progress lines written without loSslInfo";

  logger->SetLogOptions({TLogOption::loDestEvent, TLogOption::loSslInfo});
  ctx->LoadCAFromString(U(certs::Pem(root.x509)));
  EXPECT_NE(LogIndex("Read 1 CA certificates from stack"), std::string::npos);
  EXPECT_NE(LogIndex("Certificate: /CN=Log Root"), std::string::npos);

  // A fresh component writes its address on loading the libraries.
  auto* engine = new TSslEngine(nullptr);
  engine->SetTmxLogger(logger);
  engine->InitializeSsl();
  EXPECT_NE(LogIndex(rtl::StringToUtf8(ObjectHex(engine)) + " LoadSSL"), std::string::npos);

  logger->Free();
  logger = nullptr;
  EXPECT_EQ(ctx->TmxLogger(), nullptr);
  EXPECT_EQ(engine->TmxLogger(), nullptr);
  ctx->LoadCAFromString(U(certs::Pem(root.x509)));  // writes nowhere, and does not touch the freed logger
  engine->Free();
  certs::Free(root);
}

TEST_F(Context, DefaultsOnTheRunningLibrary) {
  ctx->InitContext();
  SSL_CTX* c = ctx->SslCtx();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(SSL_CTX_get_security_level(c), 1);
  EXPECT_EQ(SSL_CTX_get_min_proto_version(c), 0x300);
  EXPECT_EQ(SSL_CTX_get_max_proto_version(c), 0x304);
  EXPECT_EQ(SSL_CTX_get_mode(c) & SSL_MODE_AUTO_RETRY, SSL_MODE_AUTO_RETRY);
  EXPECT_EQ(SSL_CTX_get_verify_mode(c), SSL_VERIFY_NONE);
  EXPECT_EQ(SSL_CTX_get_options(c) & 0x3E000000, 0u);  // no protocol switched off by option bits
  EXPECT_EQ(ctx->SslCipherList(), u"ALL:!ADH:RC4+RSA:+SSLv2:@STRENGTH");
  // The steps write their lines in order.
  std::size_t a = LogIndex("Init SSL Context, OpenSSL version: OpenSSL 3"),
              b = LogIndex("Set Security Level: sslSecLevel80bits"),
              m = LogIndex("SslMinVersion: sslVerSSL3, SslMaxVersion: sslVerMax"),
              s = LogIndex("Set sslSESS_CACHE_SERVER");
  EXPECT_TRUE(a < b && b < m && m < s && s != std::string::npos);
  EXPECT_NE(LogIndex("SSL Ciphers Available: \r\n"), std::string::npos);

  // Re-initialising keeps the library context and applies changed settings.
  ctx->SetSslMinVersion(TSslVerMethod::sslVerMax);
  ctx->SetSslVerifyPeer(true);
  ctx->InitContext();
  EXPECT_EQ(ctx->SslCtx(), c);
  EXPECT_EQ(ctx->SslMinVersion(), TSslVerMethod::sslVerSSL3);
  EXPECT_EQ(SSL_CTX_get_verify_mode(c), SSL_VERIFY_PEER);
  EXPECT_EQ(SSL_CTX_get_verify_depth(c), 9);
  ctx->SetSslVerifyDepth(3);
  ctx->SetSslVerifyPeerModes(SslVerifyMode_PEER);
  EXPECT_EQ(SSL_CTX_get_verify_depth(c), 3);  // a changed depth alone is applied too
  ctx->DeInitContext();
  EXPECT_FALSE(ctx->IsCtxInitialized());
}

TEST_F(Context, ClientSecurityPresetsAndOptionWords) {
  ctx->SetSslCliSecurity(TSslCliSecurity::sslCliSecHigh);
  ctx->InitContext();
  EXPECT_EQ(ctx->SslMinVersion(), TSslVerMethod::sslVerTLS1_2);
  EXPECT_EQ(ctx->SslMaxVersion(), TSslVerMethod::sslVerMax);
  EXPECT_EQ(ctx->SslSecLevel(), TSslSecLevel::sslSecLevel112bits);
  EXPECT_EQ(ctx->SslCipherList().rfind(u"TLS13-CHACHA20-POLY1305-SHA256:", 0), 0u);
  EXPECT_NE(ctx->SslCipherList().find(u":ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"), String::npos);
  EXPECT_EQ(SSL_CTX_get_min_proto_version(ctx->SslCtx()), 0x303);
  EXPECT_EQ(SSL_CTX_get_security_level(ctx->SslCtx()), 2);

  EXPECT_EQ(SslOptionsWord(SslSet({TSslOption::sslOpt_NO_SSLv2, TSslOption::sslOpt_NO_TLSv1_1}), false),
            0x1000000u | 0x10000000u);
  EXPECT_EQ(SslOptionsWord(SslSet({TSslOption::sslOpt_NO_SSLv2, TSslOption::sslOpt_NO_TLSv1_1}), true), 0x10000000u);
  EXPECT_EQ(SslOptions2Word(SslSet({TSslOption2::sslOpt2_NO_TICKET, TSslOption2::SslOpt2_ALLOW_NO_DHE_KEX})), 0x4400u);
  ctx->SetSslOptions2(SslSet({TSslOption2::sslOpt2_NO_TICKET}));
  ctx->SetSslCliSecurity(TSslCliSecurity::sslCliSecTls12Only);  // applied at once on a live context
  EXPECT_EQ(SSL_CTX_get_max_proto_version(ctx->SslCtx()), 0x303);
  EXPECT_NE(SSL_CTX_get_options(ctx->SslCtx()) & 0x4000, 0u);

  ctx->SetSslCipherList(u"");
  EXPECT_THROW(
      {
        try {
          ctx->SetProtoSec();
        } catch (const ESslContextException& e) {
          EXPECT_EQ(e.Message(), u"Cipher list empty");
          throw;
        }
      },
      ESslContextException);
}

TEST_F(Context, CertificateKeyAndCaLoaders) {
  certs::Cert root = certs::Make({{{"CN", "Ctx Root"}}, {}, -1, 100, true}, nullptr);
  certs::Cert leaf = certs::Make({{{"CN", "server.test"}}, {"DNS:server.test"}}, &root);
  certs::WriteFile(dir + "chain.pem", certs::Pem(leaf.x509) + certs::Pem(root.x509));
  certs::WriteFile(dir + "key.pem", certs::KeyPem(leaf.key, "0123456789"));
  certs::WriteFile(dir + "ca.pem", certs::Pem(root.x509));

  ctx->SetSslCertFile(U(dir + "chain.pem"));
  ctx->SetSslPrivKeyFile(U(dir + "key.pem"));
  ctx->SetSslPassPhrase(u"0123456789");
  ctx->SetSslCAFile(U(dir + "ca.pem"));
  ctx->InitContext();
  EXPECT_TRUE(ctx->CheckPrivateKey());
  TX509List store(nullptr);
  EXPECT_EQ(ctx->SslGetAllCerts(&store), 1);
  EXPECT_EQ(store.Items(0)->SubjectCName(), u"Ctx Root");
  TX509Base own(nullptr);
  ctx->SslGetCerts(&own);
  EXPECT_EQ(own.SubjectCName(), u"server.test");
  EXPECT_EQ(own.InterCount(), 1) << "the store's certificates come along";
  {
    // A library of the 1.0.2 generation gives no way to the store's objects: the context's own certificate is
    // all there is, and the store counts none. (The running library stands in for one: the context has no key,
    // whose record that generation would reach into.)
    TSslContext* keyless = new TSslContext(nullptr);
    keyless->SetSslCertFile(U(dir + "chain.pem"));
    keyless->SetSslCAFile(U(dir + "ca.pem"));
    keyless->InitContext();
    const std::uint32_t running = SslLibraryVersion;
    SslLibraryVersion = 0x1000207F;
    TX509Base older(nullptr);
    EXPECT_EQ(keyless->SslGetCerts(&older), 0);
    EXPECT_EQ(older.SubjectCName(), u"server.test");
    EXPECT_EQ(older.InterCount(), 0);
    EXPECT_EQ(keyless->SslGetAllCerts(&store), 0);
    EXPECT_EQ(store.Count(), 0) << "the list is emptied all the same";
    SslLibraryVersion = running;
    EXPECT_EQ(keyless->SslGetAllCerts(&store), 1);
    keyless->Free();
  }

  // The pass phrase plus its terminating zero must fit the library's buffer: a wrong one makes the load fail.
  TSslContext* other = new TSslContext(nullptr);
  other->SetSslPrivKeyLines(U(certs::KeyPem(leaf.key, "0123456789")));
  other->SetSslPassPhrase(u"wrong");
  EXPECT_THROW(other->InitContext(), ESslContextException);
  EXPECT_FALSE(other->IsCtxInitialized());  // a failed initialisation frees the library context
  other->SetSslPassPhrase(u"0123456789");
  other->SetSslCertLines(U(certs::Pem(leaf.x509) + certs::Pem(root.x509)));
  other->InitContext();
  EXPECT_TRUE(other->CheckPrivateKey());
  other->Free();

  struct {
    std::function<void()> call;
    String message;
  } refusals[] = {
      {[&] { ctx->LoadCertFromChainFile(U(dir + "none.pem")); }, u"File not found \"" + U(dir + "none.pem") + u"\""},
      {[&] { ctx->LoadVerifyLocations(u"", U(dir + "nodir")); }, u"Directory not found \"" + U(dir + "nodir") + u"\""},
      {[&] { ctx->LoadCrlFromFile(U(dir + "none.crl")); }, u"CRL file not found \"" + U(dir + "none.crl") + u"\""},
      {[&] { ctx->LoadPKeyFromString(u"key"); }, u"Expected a Base64 encoded PEM private key"},
      {[&] { ctx->LoadDHParamsFromString(u"dh"); }, u"Expected a Base64 encoded DH params"},
      {[&] { ctx->LoadPKeyFromEngine(nullptr); }, u"Engine and KeyID may not be empty"},
  };
  for (auto& r : refusals) {
    try {
      r.call();
      ADD_FAILURE() << rtl::StringToUtf8(r.message);
    } catch (const ESslContextException& e) {
      EXPECT_EQ(e.Message(), r.message);
    }
  }
  // A library failure: the whole error list goes to the log, the exception names the oldest error.
  logger->SetLogOptions({TLogOption::loDestEvent, TLogOption::loSslErr});
  certs::WriteFile(dir + "broken.pem", "-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
  try {
    ctx->LoadCertFromChainFile(U(dir + "broken.pem"));
    ADD_FAILURE() << "loaded a broken file";
  } catch (const ESslContextException& e) {
    EXPECT_EQ(e.Message().rfind(u"\r\nCan't read certificate file \"" + U(dir + "broken.pem") + u"\" - error:", 0), 0u);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(e.Message().find(rtl::Utf8ToString(errors.front())), String::npos);
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
  ctx->SetSslDefaultSessionIDContext(String(40, u'x'));
  EXPECT_EQ(ctx->SslDefaultSessionIDContext().size(), 32u);
  certs::Free(root);
  certs::Free(leaf);
}

// Certificate lines put in place of a chain file's certificate go out without that file's intermediate: the chain
// of the context's certificate is cleared before the new one is set.
TEST_F(Context, CertificateLinesDropTheChainOfAnEarlierFile) {
  certs::Cert root = certs::Make({{{"CN", "Chain Root"}}, {}, -1, 100, true}, nullptr);
  certs::Cert inter = certs::Make({{{"CN", "Chain Intermediate"}}, {}, -1, 100, true}, &root);
  certs::Cert leaf = certs::Make({{{"CN", "old.test"}}, {"DNS:old.test"}}, &inter);
  certs::Cert fresh = certs::Make({{{"CN", "new.test"}}, {"DNS:new.test"}}, &root);
  certs::WriteFile(dir + "chain.pem", certs::Pem(leaf.x509) + certs::Pem(inter.x509));
  ctx->SetSslCertFile(U(dir + "chain.pem"));
  ctx->InitContext();
  STACK_OF(X509)* chain = nullptr;
  ASSERT_EQ(SSL_CTX_get0_chain_certs(ctx->SslCtx(), &chain), 1);
  ASSERT_EQ(chain ? sk_X509_num(chain) : 0, 1);

  ctx->LoadCertFromString(U(certs::Pem(fresh.x509)));
  EXPECT_EQ(X509_cmp(SSL_CTX_get0_certificate(ctx->SslCtx()), fresh.x509), 0);
  chain = nullptr;
  SSL_CTX_get0_chain_certs(ctx->SslCtx(), &chain);
  EXPECT_EQ(chain ? sk_X509_num(chain) : 0, 0) << "the old file's intermediate would go out with the new certificate";
  for (certs::Cert* c : {&root, &inter, &leaf, &fresh}) certs::Free(*c);
}

// Stand-ins for the library's context constructor and its control, to see what a context below 1.1.0 asks for.
const SSL_METHOD* askedMethod = nullptr;
SSL_CTX* RefusedNew(const SSL_METHOD* Method) {
  askedMethod = Method;
  return nullptr;
}
char methodSlots[15];
template <int N>
const SSL_METHOD* SlotMethod() {
  return reinterpret_cast<const SSL_METHOD*>(&methodSlots[N]);
}
decltype(f_SSL_CTX_ctrl) realCtxCtrl = nullptr;
long optionsSet = -1;
long NotedCtxCtrl(SSL_CTX* Ctx, int Cmd, long Larg, void* Parg) {
  if (Cmd != 32) return realCtxCtrl(Ctx, Cmd, Larg, Parg);
  optionsSet = Larg;  // answered as that generation does: with the options now set
  return Larg;
}

// Below 1.1.0 the protocol versions are chosen by the method and by option bits. A limited range takes the
// version-flexible method and switches the versions outside it off with option bits, TLS 1.3 (which that
// generation lacks) lowered to TLS 1.2; otherwise the method of the chosen version and role is taken, and SSLv2
// or a value past the last is refused.
TEST_F(Context, Below110VersionsGoByMethodAndOptionBits) {
  ctx->InitContext();  // on the running library, which stays loaded for the contexts below
  const std::uint32_t running = SslLibraryVersion;
  decltype(f_SSL_CTX_new) realNew = f_SSL_CTX_new;
  decltype(f_SSLv3_method)* const methods[] = {&f_SSLv3_method,   &f_SSLv3_client_method,   &f_SSLv3_server_method,
                                               &f_TLSv1_method,   &f_TLSv1_client_method,   &f_TLSv1_server_method,
                                               &f_SSLv23_method,  &f_SSLv23_client_method,  &f_SSLv23_server_method,
                                               &f_TLSv1_1_method, &f_TLSv1_1_client_method, &f_TLSv1_1_server_method,
                                               &f_TLSv1_2_method, &f_TLSv1_2_client_method, &f_TLSv1_2_server_method};
  decltype(f_SSLv3_method)
      const slots[] = {SlotMethod<0>,  SlotMethod<1>,  SlotMethod<2>,  SlotMethod<3>,  SlotMethod<4>,
                       SlotMethod<5>,  SlotMethod<6>,  SlotMethod<7>,  SlotMethod<8>,  SlotMethod<9>,
                       SlotMethod<10>, SlotMethod<11>, SlotMethod<12>, SlotMethod<13>, SlotMethod<14>};
  decltype(f_SSLv3_method) saved[15];
  for (int i = 0; i < 15; ++i) saved[i] = *methods[i], *methods[i] = slots[i];
  realCtxCtrl = f_SSL_CTX_ctrl;
  SslLibraryVersion = 0x1000207F;
  f_SSL_CTX_new = RefusedNew;
  f_SSL_CTX_ctrl = NotedCtxCtrl;
  rtl::ScopeExit restore([&] {
    for (int i = 0; i < 15; ++i) *methods[i] = saved[i];
    f_SSL_CTX_new = realNew;
    f_SSL_CTX_ctrl = realCtxCtrl;
    SslLibraryVersion = running;
  });

  using V = TSslVersionMethod;
  using R = TSslVerMethod;
  const struct {
    V method;
    R min, max;
    int slot;  // the method asked for; -1: refused with the message
    const char16_t* refusal;
  } methodCases[] = {
      {V::sslV3, R::sslVerSSL3, R::sslVerMax, 0, u""},
      {V::sslTLS_V1_CLIENT, R::sslVerSSL3, R::sslVerMax, 4, u""},
      {V::sslV23, R::sslVerSSL3, R::sslVerMax, 6, u""},
      {V::sslTLS_V1_1_SERVER, R::sslVerSSL3, R::sslVerMax, 11, u""},
      {V::sslTLS_V1_2_CLIENT, R::sslVerSSL3, R::sslVerMax, 13, u""},
      {V::sslBestVer_SERVER, R::sslVerSSL3, R::sslVerMax, 8, u""},
      {V::sslTLS_V1_1_CLIENT, R::sslVerTLS1, R::sslVerTLS1_2, 6, u""},  // a limited range
      {V::sslV2_SERVER, R::sslVerSSL3, R::sslVerMax, -1, u"SSLv2 not supported"},
      {static_cast<V>(21), R::sslVerSSL3, R::sslVerMax, -1, u"Unknown SslVersionMethod"},
  };
  for (const auto& c : methodCases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    TSslContext* old = new TSslContext(nullptr);
    old->SetSslVersionMethod(c.method);
    old->SetSslMinVersion(c.min);
    old->SetSslMaxVersion(c.max);
    askedMethod = nullptr;
    try {
      old->InitContext();
      ADD_FAILURE() << "made a context";
    } catch (const ESslContextException& e) {
      EXPECT_EQ(e.Message(), c.slot < 0 ? String(c.refusal) : String(u"Failed to initialize context"));
    }
    EXPECT_EQ(askedMethod, c.slot < 0 ? nullptr : slots[c.slot]());
    old->Free();
  }

  const struct {
    R min, max, minAfter;
    long offBits;  // SSLv3 0x02000000, TLS 1.0 0x04000000, TLS 1.1 0x10000000, TLS 1.2 0x08000000
  } rangeCases[] = {
      {R::sslVerTLS1_1, R::sslVerTLS1_2, R::sslVerTLS1_1, 0x06000000},
      {R::sslVerTLS1, R::sslVerTLS1_1, R::sslVerTLS1, 0x0A000000},
      {R::sslVerSSL3, R::sslVerTLS1, R::sslVerSSL3, 0x18000000},
      {R::sslVerTLS1_3, R::sslVerMax, R::sslVerTLS1_2, 0x16000000},
  };
  for (const auto& c : rangeCases) {
    SCOPED_TRACE(static_cast<int>(c.min) * 10 + static_cast<int>(c.max));
    ctx->SetSslMinVersion(c.min);
    ctx->SetSslMaxVersion(c.max);
    optionsSet = -1;
    ctx->SetProtoSec();
    EXPECT_EQ(optionsSet & 0x1E000000, c.offBits) << std::hex << optionsSet;
    EXPECT_EQ(ctx->SslMinVersion(), c.minAfter);
  }
}

// The pass phrase goes to the library only with its terminating zero inside the buffer the library gives.
TEST_F(Context, PassPhraseFitsTheLibrarysBufferWithItsZero) {
  ctx->SetSslPassPhrase(u"0123456789");
  ctx->InitContext();
  pem_password_cb* cb = SSL_CTX_get_default_passwd_cb(ctx->SslCtx());
  void* user = SSL_CTX_get_default_passwd_cb_userdata(ctx->SslCtx());
  ASSERT_NE(cb, nullptr);
  const struct { int size, answer; } cases[] = {{10, 0}, {11, 10}};
  for (const auto& c : cases) {
    char buf[32] = {};
    EXPECT_EQ(cb(buf, c.size, 0, user), c.answer) << c.size;
    EXPECT_EQ(std::string(buf), c.answer ? "0123456789" : "") << c.size;
  }
}

// The list of ciphers names at most 100 of them.
TEST_F(Context, AllCiphersNamesAtMostAHundred) {
  ctx->InitContext();
  SSL* ssl = SSL_new(ctx->SslCtx());
  int offered = 0;
  while (SSL_get_cipher_list(ssl, offered)) ++offered;
  SSL_free(ssl);
  ASSERT_GT(offered, 100) << "the default list must be longer than the cap for this to show it";
  const String all = ctx->SslGetAllCiphers();
  EXPECT_EQ(std::count(all.begin(), all.end(), u'\n'), 100);
}

// Sockets on several threads link themselves to one context and unlink again while the others do the same: no
// link is lost or doubled, so each socket still linked when the context goes hears of it exactly once.
TEST(ContextLinks, SocketsLinkFromManyThreadsAtOnce) {
  struct Partner : rtl::TComponent {
    Partner() : rtl::TComponent(nullptr) {}
    rtl::TComponent* watched = nullptr;
    int told = 0;
    void Notification(rtl::TComponent* c, rtl::TOperation op) override {
      if (c == watched && op == rtl::opRemove) ++told;
      rtl::TComponent::Notification(c, op);
    }
  };
  constexpr int kThreads = 8, kRounds = 20000;
  auto* shared = new TSslContext(nullptr);
  std::vector<Partner*> partners;
  for (int i = 0; i < kThreads; ++i) partners.push_back(new Partner);
  std::vector<std::thread> threads;
  std::latch start(kThreads);  // all begin together, so their changes overlap
  for (Partner* p : partners) {
    p->watched = shared;
    threads.emplace_back([shared, p, &start] {
      start.arrive_and_wait();
      for (int r = 0; r < kRounds; ++r) {
        shared->FreeNotification(p);
        shared->RemoveFreeNotification(p);
      }
      shared->FreeNotification(p);
    });
  }
  for (std::thread& t : threads) t.join();
  shared->Free();
  for (Partner* p : partners) {
    EXPECT_EQ(p->told, 1);
    p->Free();
  }
}

}  // namespace

namespace {

// A pass phrase goes to the library as UTF-8 only where the library takes it so (from 1.1.0) and the component
// asks for it; otherwise in the workstation's 8-bit code page, so that a key saved by an older program opens.
TEST(SslBase, PassPhraseFormByLibraryGeneration) {
  const std::uint32_t running = SslLibraryVersion;
  rtl::ScopeExit restore([running] { SslLibraryVersion = running; });
  TSslEngine* c = new TSslEngine(nullptr);  // any component of the TLS layer
  const String phrase = u"Пароль";
  struct {
    std::uint32_t version;
    bool utf8;
    AnsiString expected;
  } cases[] = {
      {0x30000130, true, rtl::StringToUtf8(phrase)},
      {0x1010117F, true, rtl::StringToUtf8(phrase)},
      {0x30000130, false, rtl::StringToAnsi(phrase)},
      {0x1000214F, true, rtl::StringToAnsi(phrase)},
  };
  for (const auto& k : cases) {
    SslLibraryVersion = k.version;
    c->SetSslPWUtf8(k.utf8);
    EXPECT_EQ(c->PasswordConvert(phrase), k.expected) << std::hex << k.version << " " << k.utf8;
  }
  EXPECT_NE(rtl::StringToUtf8(phrase), rtl::StringToAnsi(phrase));
  c->Free();
}

TEST(Engine, OpenControlAndClose) {
  TSslEngine* e = new TSslEngine(nullptr);
  EXPECT_THROW(e->Init(), ESslEngineError);
  EXPECT_THROW(e->Control(u"INIT"), ESslEngineError);
  e->Close();  // closed already: nothing but the cleared pointer
  EXPECT_EQ(e->E(), nullptr);

  e->SetNameID(u"no-such-engine");
  EXPECT_FALSE(e->Open());
  EXPECT_FALSE(e->LastErrorMsg().empty());
  EXPECT_EQ(e->State(), TSslEngineState::esClosed);

  e->SetNameID(u"dynamic");
  ASSERT_TRUE(e->Open());
  EXPECT_EQ(e->State(), TSslEngineState::esOpen);
  // Only "INIT" in capitals initialises; the lower-case word goes to the engine as a command of its own.
  EXPECT_FALSE(e->Control(u"init"));
  EXPECT_EQ(e->LastErrorMsg().rfind(u"Executing engine control command init ", 0), 0u);
  EXPECT_EQ(e->State(), TSslEngineState::esOpen);
  e->SetNameID(u"other");  // a new id closes the engine first
  EXPECT_EQ(e->State(), TSslEngineState::esClosed);
  EXPECT_EQ(e->E(), nullptr);
  e->Free();
}

}  // namespace
