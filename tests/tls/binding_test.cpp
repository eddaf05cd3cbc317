// Loading the two library files: version windows, fallbacks, refusals with their texts, the use count, and the
// routines over the bound functions (ASN.1 times and strings, the cipher selector).
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/evp.h>

#include <cstring>

#include "tls/TamrelixSSLEAY.h"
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
    GLIBEAY_DLL_Name = u"libcrypto.so.3";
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
    GLIBEAY_DLL_Name = GLIBEAY_DLL_OldName = u"libfakecrypto.so";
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
  UnloadSslLibraries();
  EXPECT_NE(GLIBEAY_DLL_Handle, nullptr);
  UnloadSslLibraries();
  EXPECT_EQ(GLIBEAY_DLL_Handle, nullptr);
  EXPECT_EQ(GSSLEAY_DLL_Handle, nullptr);
  UnloadSslLibraries();  // nothing left to do
  EXPECT_EQ(SslLoadCount, 0);
}

TEST_F(Binding, UnsupportedVersionsAreRefusedAndTheFileFreed) {
  for (unsigned long v : {0x1000107FUL, 0x1000207FUL, 0x40000000UL}) {
    UseFake(v);
    String msg = MessageOf<ETmxLibeayException>([] { LoadSslLibraries(); });
    EXPECT_EQ(msg.substr(0, 42), u"Unsupported OpenSSL version (0x" + rtl::IntToHex(static_cast<rtl::Cardinal>(v), 8) + u") !");
    EXPECT_NE(msg.find(u"\r\nSupported versions are 0x1010000F - 0x30FFFFFF\r\n"), String::npos);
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
  EXPECT_EQ(msg.find(u"sk_num,"), String::npos);  // the new name is exported; the old one is out of window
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

  // The old name loads and its "SSLeay" reports the version; that generation is refused.
  UseFake(0x1000207F);
  SslIgnoreNewLibraries = true;
  msg = MessageOf<ETmxLibeayException>([] { LoadLibCrypto(); });
  EXPECT_EQ(msg.rfind(u"Unsupported OpenSSL version (0x1000207F) !\r\nSupported versions are 0x1010000F - 0x", 0), 0u)
      << rtl::StringToUtf8(msg);
  EXPECT_EQ(GLIBEAY_DLL_Handle, nullptr);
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
      {V_ASN1_GENERALIZEDTIME, "20240229120102Z", true, 2024, 2, 29, 12, 1, 2},
      {V_ASN1_UTCTIME, "231301000000Z", false},    // month 13
      {V_ASN1_UTCTIME, "230230000000Z", false},    // 30 February
      {V_ASN1_UTCTIME, "2301011", false},          // too short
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
