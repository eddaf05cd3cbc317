// Loading the two library files: version windows, fallbacks, refusals with their texts, the use count, and the
// routines over the bound functions (ASN.1 times and strings, the cipher selector).
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "tls/TamrelixSSLEAY.h"
#include "tls/TamrelixX509.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/strings.h"

using namespace tmx;

namespace {

const String kFakeDir = rtl::Utf8ToString(FAKE_LIB_DIR);

// Restores the real library names and drops whatever a test left loaded.
class Binding : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    while (SslLoadCount > 0) UnloadSslLibraries();
    if (GLIBEAY_DLL_Handle) win::FreeLibrary(GLIBEAY_DLL_Handle);
    if (GSSLEAY_DLL_Handle) win::FreeLibrary(GSSLEAY_DLL_Handle);
    GLIBEAY_DLL_Handle = GSSLEAY_DLL_Handle = nullptr;
    GLIBEAY_DLL_Names = {u"libcrypto.so.3", u"libcrypto.so.1.1"};
    GLIBEAY_DLL_OldName = u"libcrypto.so.1.0.2";
    SslLibraryFolder.clear();
    SslIgnoreNewLibraries = SslIgnoreOldLibraries = false;
    SslLibraryVersion = 0;
  }
  static void UseFake(unsigned long version) {
    win::HMODULE h = win::LoadLibraryW((kFakeDir + u"libfakecrypto.so").c_str());
    ASSERT_NE(h, nullptr);
    reinterpret_cast<void (*)(unsigned long)>(win::GetProcAddress(h, "fake_set_version"))(version);
    // The loader's own handle shares this instance, so the version stays set while the test runs.
    SslLibraryFolder = kFakeDir;
    GLIBEAY_DLL_Names = {u"libfakecrypto.so"};
    GLIBEAY_DLL_OldName = u"libfakecrypto.so";
  }
  template <class E, class F>
  static String MessageOf(F&& f) {
    try {
      f();
    } catch (const E& e) {
      return e.Message();
    }
    ADD_FAILURE() << "no exception";
    return {};
  }
};

TEST_F(Binding, RealLibrariesLoadOnceAndUnloadWithTheirLastUser) {
  LoadSslLibraries();
  LoadSslLibraries();
  EXPECT_EQ(SslLoadCount, 2);
  EXPECT_GE(SslLibraryVersion, 0x30000000u);
  EXPECT_NE(f_SSL_CTX_new, nullptr);
  EXPECT_NE(f_EVP_PKEY_bits, nullptr);  // bound under the name the library generation exports
  EXPECT_NE(GLIBEAY_DLL_FileName.find(u"libcrypto.so.3"), String::npos);
  EXPECT_NE(GSSLEAY_DLL_FileName.find(u"libssl.so.3"), String::npos);
  // The fixed-version methods are the version-flexible ones; the removed initialisation is the stub.
  EXPECT_EQ(f_TLSv1_2_client_method, f_TLS_client_method);
  EXPECT_EQ(reinterpret_cast<void*>(f_SSL_library_init), reinterpret_cast<void*>(&SslRemovedFunctionStub));
  UnloadSslLibraries();
  EXPECT_NE(GLIBEAY_DLL_Handle, nullptr);
  UnloadSslLibraries();
  EXPECT_EQ(GLIBEAY_DLL_Handle, nullptr);
  EXPECT_EQ(GSSLEAY_DLL_Handle, nullptr);
  UnloadSslLibraries();  // nothing left to do
  EXPECT_EQ(SslLoadCount, 0);
}

TEST_F(Binding, UnsupportedVersionsAreRefusedAndTheFileFreed) {
  for (unsigned long v : {0x1000107FUL, 0x1010200FUL, 0x40000000UL}) {
    UseFake(v);
    String msg = MessageOf<ETmxLibeayException>([] { LoadSslLibraries(); });
    EXPECT_EQ(msg.substr(0, 42),
              u"Unsupported OpenSSL version (0x" + rtl::IntToHex(static_cast<rtl::Cardinal>(v), 8) + u") !");
    // Both accepted ranges, so that the gap between them (where 0x1010200F falls) is not read as supported.
    EXPECT_NE(msg.find(u"\r\nSupported versions are 0x10002000 - 0x10101FFF and 0x30000000 - 0x30FFFFFF\r\n"),
              String::npos);
    EXPECT_NE(msg.find(u"\r\nFileName: "), String::npos);
    EXPECT_EQ(GLIBEAY_DLL_Handle, nullptr);
    EXPECT_EQ(SslLoadCount, 0);
  }
}

TEST_F(Binding, MissingEntryPointsAreListedEachFollowedByAComma) {
  UseFake(0x1010117F);
  String msg = MessageOf<ETmxSsleayException>([] { LoadSslLibraries(); });
  EXPECT_EQ(msg.rfind(u"Unable to load " + kFakeDir + u"libfakecrypto.so. Can not find: OpenSSL_version,", 0), 0u)
      << rtl::StringToUtf8(msg);
  EXPECT_EQ(msg.back(), u',');
  EXPECT_EQ(msg.find(u"ERR_get_error,"), String::npos);  // exported, so bound
  EXPECT_EQ(msg.find(u"sk_num,"), String::npos);         // the new name is exported; the old one is out of window
  EXPECT_NE(msg.find(u"OPENSSL_sk_value,"), String::npos);
  // The crypto library stays loaded without a user; the next attempt reuses it.
  EXPECT_NE(GLIBEAY_DLL_Handle, nullptr);
  EXPECT_EQ(SslLoadCount, 0);
}

TEST_F(Binding, OldNameFallbackAndTheOrderOfTheTwoLoaders) {
  // Without a version the TLS loader refuses to start.
  EXPECT_EQ(MessageOf<ETmxSsleayException>([] { LoadLibSsl(); }), u"Must load LIBEAY DLL before SSLEAY");

  // The new name is skipped; the old one is missing: the system's error is reported.
  SslIgnoreNewLibraries = true;
  SslLibraryFolder = kFakeDir;
  GLIBEAY_DLL_OldName = u"no-such-crypto.so";
  String msg = MessageOf<ETmxLibeayException>([] { LoadLibCrypto(); });
  EXPECT_EQ(msg.rfind(u"Unable to load " + kFakeDir + u"no-such-crypto.so. Error #126\r\n", 0), 0u)
      << rtl::StringToUtf8(msg);

  // The old name loads and its "SSLeay" reports the version; a generation before 1.0.2 is refused.
  UseFake(0x1000107F);
  SslIgnoreNewLibraries = true;
  msg = MessageOf<ETmxLibeayException>([] { LoadLibCrypto(); });
  EXPECT_EQ(msg.rfind(u"Unsupported OpenSSL version (0x1000107F) !\r\nSupported versions are 0x10002000 - 0x", 0), 0u)
      << rtl::StringToUtf8(msg);
  EXPECT_EQ(GLIBEAY_DLL_Handle, nullptr);
}

// The TLS library that pairs with the loaded crypto file is missing: the system's "not found" is told as such.
TEST_F(Binding, AMissingTlsLibraryIsNamed) {
  SslLibraryVersion = 0x30000130;
  SslLibraryFolder = kFakeDir;
  GLIBEAY_DLL_LoadedName = u"libnocrypto.so";
  EXPECT_EQ(MessageOf<ETmxSsleayException>([] { LoadLibSsl(); }), u"File not found: " + kFakeDir + u"libnossl.so");
  EXPECT_EQ(GSSLEAY_DLL_Handle, nullptr);
}

// A library file is refused for the trust results that say it is not to be trusted; the chain's own faults only
// in strict mode, in which the whole chain is judged, not the file's hash alone. Any other result lets it through.
TEST_F(Binding, SignatureResultsThatRefuseALibraryFile) {
  static std::uint32_t answer = 0;
  static bool hashOnly = false;
  SslSignatureCheck = [](const String&, bool HashOnly, bool, String& Text) {
    hashOnly = HashOnly;
    Text = u"why";
    return static_cast<int>(answer);
  };
  rtl::ScopeExit restore([] { SslSignatureCheck = nullptr; });
  struct {
    std::uint32_t code;
    bool refused, refusedStrict;
  } cases[] = {
      {0x00000000, false, false}, {0x800B0004, true, true},   {0x80096010, true, true},  {0x800B0100, true, true},
      {0x800B0111, true, true},   {0x800B010A, false, true},  {0x800B0109, false, true}, {0x800B010D, false, true},
      {0x800B0101, false, false}, {0xFFFFFFFF, false, false},
  };
  for (const auto& c : cases) {
    for (bool strict : {false, true}) {
      SslCheckSignatureStrict = strict;
      answer = c.code;
      bool refused = false;
      try {
        CheckSslLibrarySignature(u"/lib/x.so");
      } catch (const ETmxSsleayException& e) {
        refused = true;
        EXPECT_EQ(e.Message(), u"Failed to load /lib/x.so - why");
      }
      EXPECT_EQ(refused, strict ? c.refusedStrict : c.refused) << std::hex << c.code << " strict " << strict;
      EXPECT_EQ(hashOnly, !strict);
    }
  }
  SslCheckSignatureStrict = false;
}

TEST_F(Binding, EntryPointRecordsApplyOnlyInsideTheirVersionWindow) {
  UseFake(0);
  win::HMODULE h = win::LoadLibraryW((kFakeDir + u"libfakecrypto.so").c_str());
  void* oldName = nullptr;
  void* newName = nullptr;
  void* untouched = reinterpret_cast<void*>(0x1);
  std::vector<TSslEntryPoint> table = {
      {&oldName, "sk_num", kOsslAny, kOssl102Last},
      {&newName, "OPENSSL_sk_num", kOssl110, kOsslMax},
      {&untouched, "not_there", kOssl111, kOsslMax},
      {&newName, "also_missing", kOssl110, kOssl110},
  };
  SslLibraryVersion = 0x1010007F;
  EXPECT_EQ(BindSslEntryPoints(h, table, 3), u"");
  EXPECT_EQ(oldName, nullptr);
  EXPECT_NE(newName, nullptr);
  EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1));
  SslLibraryVersion = 0x1010100F;
  EXPECT_EQ(BindSslEntryPoints(h, table, 3), u"not_there,");
  EXPECT_EQ(BindSslEntryPoints(h, table, -1), u"No import list specified");
  win::FreeLibrary(h);
}

// One of the full stand-in library files (crypto or TLS), opened beside the loader so the test can steer it and
// read what was called in it.
class FullLib {
 public:
  explicit FullLib(const char16_t* Name) : h_(win::LoadLibraryW((kFakeDir + Name).c_str())) {
    EXPECT_NE(h_, nullptr);
    Call<void>("full_clear_calls");
  }
  ~FullLib() { win::FreeLibrary(h_); }
  void* Sym(const char* name) const { return reinterpret_cast<void*>(win::GetProcAddress(h_, name)); }
  template <class R, class... A>
  R Call(const char* name, A... args) const {
    return reinterpret_cast<R (*)(A...)>(Sym(name))(args...);
  }
  std::string Calls() const { return Call<const char*>("full_calls"); }
  void ClearCalls() const { Call<void>("full_clear_calls"); }

 private:
  win::HMODULE h_;
};

void* Addr(auto fn) { return reinterpret_cast<void*>(fn); }

TEST_F(Binding, Generation102LoadsByItsOldNamesAndInitialisesAndCleansUpItself) {
  FullLib crypto(u"libfullcrypto.so"), ssl(u"libfullssl.so");
  crypto.Call<void>("full_set_version", 0x1000207FUL);
  SslLibraryFolder = kFakeDir;
  SslIgnoreNewLibraries = true;
  GLIBEAY_DLL_OldName = u"libfullcrypto.so";

  // An initialisation that fails frees both files.
  ssl.Call<void>("full_set_init_result", 0);
  EXPECT_EQ(MessageOf<ETmxSsleayException>([] { LoadSslLibraries(); }), u"Unable to initialise OpenSSL");
  EXPECT_EQ(GLIBEAY_DLL_Handle, nullptr);
  EXPECT_EQ(GSSLEAY_DLL_Handle, nullptr);
  EXPECT_EQ(SslLoadCount, 0);

  // The random generator is seeded from the platform's tick count.
  ssl.Call<void>("full_set_init_result", 1);
  ssl.ClearCalls();
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetTickOffset(0x5EED1234);
  LoadSslLibraries();
  rtl::clock::UseVirtualTime(false);
  EXPECT_EQ(crypto.Call<unsigned>("full_seed"), 0x5EED1234u);
  EXPECT_EQ(SslLibraryVersion, 0x1000207Fu);
  EXPECT_NE(GSSLEAY_DLL_FileName.find(u"libfullssl.so"), String::npos);  // the old crypto name's pair
  EXPECT_EQ(ssl.Calls(), "SSL_library_init,SSL_load_error_strings,");
  // Renamed functions are bound by the names of that generation.
  EXPECT_EQ(Addr(f_OPENSSL_sk_num), crypto.Sym("sk_num"));
  EXPECT_EQ(Addr(f_OpenSSL_version), crypto.Sym("SSLeay_version"));
  EXPECT_EQ(Addr(f_EVP_MD_CTX_new), crypto.Sym("EVP_MD_CTX_create"));
  EXPECT_EQ(Addr(f_EVP_MD_CTX_free), crypto.Sym("EVP_MD_CTX_destroy"));
  // Its own functions, which the later generations dropped, are its own.
  const std::pair<void*, const char*> own[] = {{Addr(f_CRYPTO_THREADID_set_numeric), "CRYPTO_THREADID_set_numeric"},
                                               {Addr(f_CRYPTO_THREADID_set_pointer), "CRYPTO_THREADID_set_pointer"},
                                               {Addr(f_CRYPTO_THREADID_set_callback), "CRYPTO_THREADID_set_callback"},
                                               {Addr(f_CRYPTO_THREADID_get_callback), "CRYPTO_THREADID_get_callback"},
                                               {Addr(f_CRYPTO_THREADID_current), "CRYPTO_THREADID_current"},
                                               {Addr(f_CRYPTO_THREADID_cmp), "CRYPTO_THREADID_cmp"},
                                               {Addr(f_CRYPTO_THREADID_cpy), "CRYPTO_THREADID_cpy"},
                                               {Addr(f_CRYPTO_THREADID_hash), "CRYPTO_THREADID_hash"},
                                               {Addr(f_ERR_load_crypto_strings), "ERR_load_crypto_strings"},
                                               {Addr(f_RAND_cleanup), "RAND_cleanup"}};
  for (const auto& [bound, name] : own) {
    EXPECT_NE(bound, nullptr) << name;
    EXPECT_EQ(bound, crypto.Sym(name)) << name;
  }
  EXPECT_EQ(Addr(f_SSL_library_init), ssl.Sym("SSL_library_init"));
  // The version-flexible methods are that generation's SSLv23 methods.
  EXPECT_EQ(Addr(f_TLS_method), ssl.Sym("SSLv23_method"));
  EXPECT_EQ(Addr(f_TLS_client_method), ssl.Sym("SSLv23_client_method"));
  EXPECT_EQ(Addr(f_TLS_server_method), ssl.Sym("SSLv23_server_method"));
  EXPECT_EQ(Addr(f_TLSv1_1_method), ssl.Sym("TLSv1_1_method"));

  // Its handshake state bits: connecting or accepting is a handshake under way, 3 is established.
  int anything = 0;
  const auto* conn = reinterpret_cast<const SSL*>(&anything);
  const std::pair<int, int> states[] = {{0x1000, 3}, {0x2000, 3}, {0x1003, 3}, {0x2110, 3}, {3, 1}, {0, 0}, {0x10, 0}};
  for (auto [bits, expected] : states) {
    ssl.Call<void>("full_set_state", bits);
    EXPECT_EQ(SslGetHandshakeState(conn), expected) << std::hex << bits;
  }

  // Its records are read directly: a key's reference count under the library's lock, a certificate's validity.
  struct {
    int type, save_type, references;
  } key{6, 6, 1};
  auto* pkey = reinterpret_cast<EVP_PKEY*>(&key);
  EXPECT_EQ(Tmx_Ssl_EVP_PKEY_IncRefCnt(pkey), pkey);
  EXPECT_EQ(key.references, 2);
  EXPECT_EQ(crypto.Calls(),
            "CRYPTO_lock(1 10 Tmx_Ssl_EVP_PKEY_IncRefCnt 0),CRYPTO_lock(2 10 Tmx_Ssl_EVP_PKEY_IncRefCnt 0),");
  int t1 = 0, t2 = 0;
  ASN1_TIME* validity[2] = {reinterpret_cast<ASN1_TIME*>(&t1), reinterpret_cast<ASN1_TIME*>(&t2)};
  void* certInfo[5] = {nullptr, nullptr, nullptr, nullptr, validity};
  void* cert[1] = {certInfo};
  EXPECT_EQ(X509NotBefore(reinterpret_cast<X509*>(cert)), validity[0]);
  EXPECT_EQ(X509NotAfter(reinterpret_cast<X509*>(cert)), validity[1]);

  // The last user cleans the library up before the files are freed.
  crypto.ClearCalls();
  UnloadSslLibraries();
  EXPECT_EQ(crypto.Calls(),
            "ERR_remove_thread_state,CONF_modules_unload(1),ENGINE_cleanup,ERR_free_strings,EVP_cleanup,"
            "CRYPTO_cleanup_all_ex_data,");
  EXPECT_EQ(GLIBEAY_DLL_Handle, nullptr);
  EXPECT_EQ(GSSLEAY_DLL_Handle, nullptr);
}

// What the 1.0.2 generation has no function for is read through its controls and its records: a session's
// options and reuse, a session moved to another context, a number that does not fit (its complaint cleared), a
// certificate's signature algorithm, a key's description (without the security rating that came with 1.1.0).
TEST_F(Binding, Generation102ReadsThroughItsControlsAndRecords) {
  FullLib crypto(u"libfullcrypto.so"), ssl(u"libfullssl.so");
  crypto.Call<void>("full_set_version", 0x1000207FUL);
  SslLibraryFolder = kFakeDir;
  SslIgnoreNewLibraries = true;
  GLIBEAY_DLL_OldName = u"libfullcrypto.so";
  // Out of that generation's window: left as they are by the load, cleared here so a call would not go unseen.
  f_SSL_get_options = nullptr;
  f_SSL_session_reused = nullptr;
  f_SSL_CTX_get_options = nullptr;
  f_SSL_clear_options = nullptr;
  f_SSL_set_options = nullptr;
  f_ASN1_INTEGER_get_uint64 = nullptr;
  f_X509_get_signature_nid = nullptr;
  f_EVP_PKEY_security_bits = nullptr;
  f_EVP_PKEY_get0_EC_KEY = nullptr;
  LoadSslLibraries();

  int anything = 0;
  auto* session = reinterpret_cast<SSL*>(&anything);
  ssl.Call<void>("full_set_ctrl", 32, 0x40004L);
  ssl.Call<void>("full_set_ctrl", 8, 1L);
  ssl.ClearCalls();
  EXPECT_EQ(SslGetOptions(session), 0x40004u);
  EXPECT_EQ(SslSessionReusedReport(session), 1);
  EXPECT_EQ(ssl.Calls(), "SSL_ctrl(32 0),SSL_ctrl(8 0),");

  // The old context's options come off the session and the new one's go on.
  long oldCtx = 0x4, newCtx = 0x40000;
  void* moving[1] = {&oldCtx};
  ssl.ClearCalls();
  SslMoveToContext(reinterpret_cast<SSL*>(moving), reinterpret_cast<SSL_CTX*>(&newCtx));
  EXPECT_EQ(moving[0], &newCtx);
  EXPECT_EQ(ssl.Calls(), "SSL_CTX_ctrl(32 0),SSL_ctrl(77 4),SSL_set_SSL_CTX,SSL_CTX_ctrl(32 0),SSL_ctrl(32 262144),");

  const struct {
    long stored;
    std::int64_t read;
    const char* calls;
  } numbers[] = {{0x1234, 0x1234, "ASN1_INTEGER_get,"}, {-1, -1, "ASN1_INTEGER_get,ERR_clear_error,"}};
  for (const auto& n : numbers) {
    crypto.ClearCalls();
    EXPECT_EQ(Asn1IntegerToInt64(reinterpret_cast<const ASN1_INTEGER*>(&n.stored)), n.read);
    EXPECT_EQ(crypto.Calls(), n.calls);
  }

  // The record of a certificate of that generation: its information, then its signature algorithm.
  int nid = NID_sha256WithRSAEncryption;
  void* algorithm[2] = {&nid, nullptr};
  void* cert[2] = {nullptr, algorithm};
  crypto.ClearCalls();
  EXPECT_EQ(X509SignatureNid(reinterpret_cast<X509*>(cert)), NID_sha256WithRSAEncryption);
  EXPECT_EQ(crypto.Calls(), "OBJ_obj2nid,");

  // An EC key's structure is taken as a reference of its own and given back.
  int curve = NID_X9_62_prime256v1;
  const struct {
    int type, bits;
    int* ec;
    const char16_t* info;
    const char* calls;
  } keys[] = {
      {EVP_PKEY_RSA, 2048, nullptr, u"RSA Key Encryption 2048 bits", ""},
      {EVP_PKEY_EC, 256, &curve, u"ECDSA Key Encryption curve 415 256 bits", "EVP_PKEY_get1_EC_KEY,EC_KEY_free,"},
      {EVP_PKEY_EC, 256, nullptr, u"ECDSA Key Encryption", "EVP_PKEY_get1_EC_KEY,"}};
  for (const auto& k : keys) {
    struct {
      int type, save_type, references, bits;
      int* ec;
    } record{k.type, k.type, 1, k.bits, k.ec};
    TX509Base x(nullptr);
    x.SetPrivateKey(reinterpret_cast<EVP_PKEY*>(&record));
    crypto.ClearCalls();
    EXPECT_EQ(x.PrivateKeyInfo(), k.info);
    EXPECT_EQ(crypto.Calls(), k.calls) << rtl::StringToUtf8(k.info);
  }
  UnloadSslLibraries();
}

// The four tables, each record in the window the library generations give it: every one in the running
// generation's window binds against the system's library files.
TEST_F(Binding, EveryRecordBindsAgainstTheSystemLibraries) {
  LoadSslLibraries();
  const struct {
    const char* name;
    const std::vector<TSslEntryPoint>* table;
    win::HMODULE module;
    int records;  // without those of the 3.0 generation's own names
  } tables[] = {{"crypto", &LibCryptoEntryPoints, GLIBEAY_DLL_Handle, 615},
                {"crypto engine", &LibCryptoEngineEntryPoints, GLIBEAY_DLL_Handle, 22},
                {"TLS", &LibSslEntryPoints, GSSLEAY_DLL_Handle, 166},
                {"TLS engine", &LibSslEngineEntryPoints, GSSLEAY_DLL_Handle, 1}};
  for (const auto& t : tables) {
    EXPECT_EQ(BindSslEntryPoints(t.module, *t.table, static_cast<int>(t.table->size()) - 1), u"") << t.name;
    EXPECT_EQ(std::count_if(t.table->begin(), t.table->end(),
                            [](const TSslEntryPoint& e) { return e.MinVersion < kOssl300; }),
              t.records)
        << t.name;
  }
  EXPECT_NE(f_SSL_CTX_set_client_cert_engine, nullptr);
}

// A file of the 1.0.2 generation has none of the functions that came with 1.1.0, the key's security bits among
// them: it loads all the same.
TEST_F(Binding, AGeneration102FileWithoutTheNewerFunctionsLoads) {
  FullLib crypto(u"libfull102crypto.so"), ssl(u"libfull102ssl.so");
  crypto.Call<void>("full_set_version", 0x1000207FUL);
  ASSERT_EQ(crypto.Sym("EVP_PKEY_security_bits"), nullptr);
  SslLibraryFolder = kFakeDir;
  SslIgnoreNewLibraries = true;
  GLIBEAY_DLL_OldName = u"libfull102crypto.so";
  LoadSslLibraries();
  EXPECT_EQ(SslLibraryVersion, 0x1000207Fu);
  EXPECT_NE(GSSLEAY_DLL_FileName.find(u"libfull102ssl.so"), String::npos);
  UnloadSslLibraries();
}

TEST_F(Binding, Generation11PairIsTriedAfterTheNewestAndPairedByName) {
  const std::pair<String, String> pairs[] = {{u"libcrypto.so.1.1", u"libssl.so.1.1"},
                                             {u"libcrypto.so.3", u"libssl.so.3"},
                                             {u"/opt/crypto/libcrypto.so.1.0.2", u"/opt/crypto/libssl.so.1.0.2"},
                                             {u"libfullcrypto.so", u"libfullssl.so"}};
  for (const auto& [crypto, tls] : pairs) EXPECT_EQ(SslPairedLibraryName(crypto), tls);

  FullLib crypto(u"libfullcrypto.so"), ssl(u"libfullssl.so");
  crypto.Call<void>("full_set_version", 0x1010117FUL);
  SslLibraryFolder = kFakeDir;
  GLIBEAY_DLL_Names = {u"libnosuchcrypto.so.3", u"libfullcrypto.so"};
  LoadSslLibraries();
  EXPECT_NE(GLIBEAY_DLL_FileName.find(u"libfullcrypto.so"), String::npos);
  EXPECT_NE(GSSLEAY_DLL_FileName.find(u"libfullssl.so"), String::npos);
  EXPECT_EQ(ssl.Calls(), "");  // this generation initialises itself

  // All fifteen fixed-version methods are the version-flexible ones of their kind.
  void* generic = ssl.Sym("TLS_method");
  void* client = ssl.Sym("TLS_client_method");
  void* server = ssl.Sym("TLS_server_method");
  for (void* m : {Addr(f_SSLv3_method), Addr(f_SSLv23_method), Addr(f_TLSv1_method), Addr(f_TLSv1_1_method),
                  Addr(f_TLSv1_2_method)})
    EXPECT_EQ(m, generic);
  for (void* m : {Addr(f_SSLv3_client_method), Addr(f_SSLv23_client_method), Addr(f_TLSv1_client_method),
                  Addr(f_TLSv1_1_client_method), Addr(f_TLSv1_2_client_method)})
    EXPECT_EQ(m, client);
  for (void* m : {Addr(f_SSLv3_server_method), Addr(f_SSLv23_server_method), Addr(f_TLSv1_server_method),
                  Addr(f_TLSv1_1_server_method), Addr(f_TLSv1_2_server_method)})
    EXPECT_EQ(m, server);
  // Removed functions are the stub, which does nothing; the cipher context set-up is its successor.
  void* stub = Addr(&SslRemovedFunctionStub);
  for (void* f : {Addr(f_SSL_library_init),
                  Addr(f_SSL_load_error_strings),
                  Addr(f_SSL_state),
                  Addr(f_CRYPTO_lock),
                  Addr(f_CRYPTO_num_locks),
                  Addr(f_CRYPTO_set_locking_callback),
                  Addr(f_ERR_free_strings),
                  Addr(f_EVP_cleanup),
                  Addr(f_ENGINE_cleanup),
                  Addr(f_X509_STORE_CTX_get_chain),
                  Addr(f_CRYPTO_THREADID_set_numeric),
                  Addr(f_CRYPTO_THREADID_set_pointer),
                  Addr(f_CRYPTO_THREADID_set_callback),
                  Addr(f_CRYPTO_THREADID_get_callback),
                  Addr(f_CRYPTO_THREADID_current),
                  Addr(f_CRYPTO_THREADID_cmp),
                  Addr(f_CRYPTO_THREADID_cpy),
                  Addr(f_CRYPTO_THREADID_hash),
                  Addr(f_ERR_load_crypto_strings),
                  Addr(f_RAND_cleanup)})
    EXPECT_EQ(f, stub);
  EXPECT_EQ(Addr(f_EVP_MD_CTX_new), crypto.Sym("EVP_MD_CTX_new"));
  EXPECT_EQ(Addr(f_EVP_MD_CTX_free), crypto.Sym("EVP_MD_CTX_free"));
  EXPECT_EQ(Addr(f_EVP_CIPHER_CTX_init), crypto.Sym("EVP_CIPHER_CTX_reset"));
  EXPECT_EQ(Addr(f_OPENSSL_sk_num), crypto.Sym("OPENSSL_sk_num"));
  crypto.ClearCalls();
  UnloadSslLibraries();
  EXPECT_EQ(crypto.Calls(), "");  // nor does it need the cleanup calls
  EXPECT_EQ(GLIBEAY_DLL_Handle, nullptr);
}

ASN1_STRING* Asn1(int type, const char* text) {
  ASN1_STRING* s = ASN1_STRING_type_new(type);
  ASN1_STRING_set(s, text, static_cast<int>(std::strlen(text)));
  return s;
}

TEST_F(Binding, Asn1TimesAndStrings) {
  LoadSslLibraries();
  struct Case {
    int type;
    const char* text;
    bool ok;
    int y, mo, d, h, mi, s;
  } cases[] = {
      {V_ASN1_UTCTIME, "491231235959Z", true, 2049, 12, 31, 23, 59, 59},
      {V_ASN1_UTCTIME, "500101000000Z", true, 1950, 1, 1, 0, 0, 0},
      // Written without seconds at three hours east of UTC: the moment is 09:00 UTC.
      {V_ASN1_UTCTIME, "2301011200+0300", true, 2023, 1, 1, 9, 0, 0},
      {V_ASN1_UTCTIME, "2301011200-0130", true, 2023, 1, 1, 13, 30, 0},
      // An offset far out of range leaves the time as written, however many digits it has.
      {V_ASN1_UTCTIME, "2301011200+4294967596", true, 2023, 1, 1, 12, 0, 0},
      {V_ASN1_UTCTIME, "2301011200+1400", true, 2023, 1, 1, 12, 0, 0},
      {V_ASN1_GENERALIZEDTIME, "20240229120102Z", true, 2024, 2, 29, 12, 1, 2},
      {V_ASN1_UTCTIME, "231301000000Z", false},  // month 13
      {V_ASN1_UTCTIME, "230230000000Z", false},  // 30 February
      {V_ASN1_UTCTIME, "2301011", false},        // too short
      {V_ASN1_GENERALIZEDTIME, "2024022912Z", false},
      {V_ASN1_UTF8STRING, "230101000000Z", false},
  };
  for (const Case& c : cases) {
    ASN1_STRING* t = Asn1(c.type, c.text);
    rtl::TDateTime dt = -1;
    EXPECT_EQ(Asn1TimeToDateTime(t, dt), c.ok) << c.text;
    if (c.ok)
      EXPECT_NEAR(dt, rtl::EncodeDate(c.y, c.mo, c.d) + rtl::EncodeTime(c.h, c.mi, c.s, 0), 1e-7) << c.text;
    else
      EXPECT_EQ(dt, 0) << c.text;
    ASN1_STRING_free(t);
  }

  ASN1_STRING* octets = Asn1(V_ASN1_OCTET_STRING, "\x01\xab\xff");
  ASN1_STRING* utf8 = Asn1(V_ASN1_UTF8STRING, "\xd0\x9b\xd0\xa2\xd0\xa0");
  ASN1_STRING* bmp = Asn1(V_ASN1_BMPSTRING, "\x04\x1b\x04\x22\x00");  // odd last byte ignored
  EXPECT_EQ(Asn1StringToUnicode(octets), u"01:AB:FF");
  EXPECT_EQ(Asn1StringToUnicode(utf8), u"ЛТР");
  EXPECT_EQ(Asn1StringToUnicode(bmp), u"ЛТ");
  EXPECT_EQ(Asn1StringToUnicode(nullptr), u"");
  for (ASN1_STRING* s : {octets, utf8, bmp}) ASN1_STRING_free(s);

  EXPECT_EQ(SslCipherByIndex(35), EVP_enc_null());
  EXPECT_EQ(SslCipherByIndex(0), EVP_enc_null());
  EXPECT_EQ(SslCipherByIndex(15), EVP_aes_256_cbc());
  EXPECT_EQ(SslCipherByIndex(27), EVP_des_ede3_cbc());
  EXPECT_EQ(SslVersionName(0x0303), u"TLS 1.2");
  EXPECT_EQ(SslAlertName(48), u"Unknown CA");
  EXPECT_EQ(SslHandshakeName(254), u"Message Hash");
  EXPECT_EQ(SslAlertName(7), u"");
}

}  // namespace
