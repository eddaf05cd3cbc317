// The certificate wrapper and list: loading and saving in every format, fields and extensions, host checks,
// chain sorting and the chain check explained in words.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "tests/tls/support/certs.h"
#include "platform/rtl/strings.h"
#include "tls/TamrelixX509.h"

using namespace tmx;
using certs::U;

namespace {

struct Pki {
  certs::Cert root, inter, leaf, direct, expired, expiring, stranger, forged, multi;
  std::string dir;
};
Pki* pki = nullptr;

class X509Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pki = new Pki;
    Pki& p = *pki;
    p.dir = certs::TempDir("x509");
    p.root =
        certs::Make({{{"C", "RU"}, {"O", "Test Root Org"}, {"CN", "Test Root CA"}}, {}, -10, 3650, true, 1}, nullptr);
    p.inter = certs::Make(
        {{{"O", "Test Inter Org"}, {"OU", "Ops"}, {"CN", "Test Intermediate"}}, {}, -10, 1000, true, 2}, &p.root);
    p.leaf = certs::Make({{{"C", "DE"}, {"O", "Leaf Org"}, {"CN", "www.example.test"}},
                          {"DNS:*.example.test", "DNS:example.test", "IP:127.0.0.1", "email:ops@example.test"},
                          -1,
                          365,
                          false,
                          0x1234},
                         &p.inter);
    p.direct = certs::Make({{{"CN", "direct.example.test"}}, {"DNS:direct.example.test"}}, &p.root);
    p.expired = certs::Make({{{"CN", "old.example.test"}}, {"DNS:old.example.test"}, -100, -5}, &p.root);
    p.expiring = certs::Make({{{"CN", "soon.example.test"}}, {"DNS:soon.example.test"}, -100, 10}, &p.root);
    certs::Cert otherRoot = certs::Make({{{"CN", "Other Root"}}, {}, -1, 100, true}, nullptr);
    p.stranger = certs::Make({{{"CN", "stranger.example.test"}}, {"DNS:stranger.example.test"}}, &otherRoot);
    // Same issuer name as the real root, signed by another key.
    certs::Cert fakeRoot =
        certs::Make({{{"C", "RU"}, {"O", "Test Root Org"}, {"CN", "Test Root CA"}}, {}, -10, 3650, true, 1}, nullptr);
    p.forged = certs::Make({{{"CN", "forged.example.test"}}, {"DNS:forged.example.test"}}, &fakeRoot);
    p.multi = certs::Make(
        {{{"CN", "first"}, {"CN", "second"}, {"O", "Multi"}},
         {},
         -1,
         30,
         false,
         7,
         {{"1.2.3.4.5", "DER:68:69"}, {"certificatePolicies", "DER:30:0E:30:0C:06:0A:2B:06:01:04:01:82:8F:09:02:01"}}},
        &p.root);
    certs::Free(otherRoot);
    certs::Free(fakeRoot);
  }
  static void TearDownTestSuite() {
    for (auto* c : {&pki->root, &pki->inter, &pki->leaf, &pki->direct, &pki->expired, &pki->expiring, &pki->stranger,
                    &pki->forged, &pki->multi})
      certs::Free(*c);
    certs::RemoveDir(pki->dir);
    delete pki;
  }
  static String Path(const std::string& name) { return U(pki->dir + name); }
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

// A stack maker that runs out after the number of stacks it is given, as the library's does without memory.
decltype(f_OPENSSL_sk_new_null) realNewStack = nullptr;
int stacksLeft = 0;
OPENSSL_STACK* RationedNewStack() { return stacksLeft-- > 0 ? realNewStack() : nullptr; }

TEST_F(X509Test, PemFileWithChainAndEncryptedKey) {
  Pki& p = *pki;
  certs::WriteFile(p.dir + "bundle.pem", certs::Pem(p.leaf.x509) + certs::Pem(p.inter.x509) + certs::Pem(p.root.x509) +
                                             certs::KeyPem(p.leaf.key, "secret"));
  TX509Base x(nullptr);
  // A wrong pass phrase with croTry: certificate and intermediates, no key, no exception.
  x.LoadFromPemFile(Path("bundle.pem"), TCertReadOpt::croTry, TCertReadOpt::croTry, u"wrong");
  EXPECT_EQ(x.SubjectCName(), u"www.example.test");
  EXPECT_EQ(x.InterCount(), 2);
  EXPECT_FALSE(x.IsPKeyLoaded());
  String msg = MessageOf<EX509Exception>(
      [&] { x.LoadFromPemFile(Path("bundle.pem"), TCertReadOpt::croYes, TCertReadOpt::croNo, u"wrong"); });
  EXPECT_EQ(msg.rfind(u"\r\nError reading private key from " + Path("bundle.pem") + u" - ", 0), 0u);
  x.LoadFromPemFile(Path("bundle.pem"), TCertReadOpt::croYes, TCertReadOpt::croNo, u"secret");
  EXPECT_TRUE(x.CheckCertAndPKey());
  EXPECT_EQ(x.InterCount(), 2);  // croNo keeps the intermediates loaded before

  // Key of another certificate.
  certs::WriteFile(p.dir + "mismatch.pem", certs::Pem(p.root.x509) + certs::KeyPem(p.leaf.key));
  EXPECT_EQ(MessageOf<EX509Exception>([&] { x.LoadFromPemFile(Path("mismatch.pem"), TCertReadOpt::croYes); }),
            u"Certificate and private key do not match from " + Path("mismatch.pem"));

  // Saving with the key writes the key's description between certificate and key; the self-signed root of the
  // intermediates is left out.
  x.LoadFromPemFile(Path("bundle.pem"), TCertReadOpt::croYes, TCertReadOpt::croYes, u"secret");
  x.SaveToPemFile(Path("saved.pem"), true, true, true, u"new", TSslPrivKeyCipher::PrivKeyEncAES256);
  std::string saved = certs::ReadFile(p.dir + "saved.pem");
  EXPECT_NE(saved.find("Issued to (CN): www.example.test, (O): Leaf Org\n"), std::string::npos);
  EXPECT_NE(saved.find("-----END CERTIFICATE-----\n\n\nRSA Key Encryption 2048 bits, 112 security bits\n"
                       "-----BEGIN ENCRYPTED PRIVATE KEY-----"),
            std::string::npos);
  std::size_t certsSaved = 0;
  for (std::size_t at = 0; (at = saved.find("BEGIN CERTIFICATE", at)) != std::string::npos; ++at) ++certsSaved;
  EXPECT_EQ(certsSaved, 2u);
  TX509Base back(nullptr);
  back.LoadFromPemFile(Path("saved.pem"), TCertReadOpt::croYes, TCertReadOpt::croYes, u"new");
  EXPECT_TRUE(back.CheckCertAndPKey());
  EXPECT_EQ(back.InterCount(), 1);
  EXPECT_TRUE(back.SameHash(&x));

  x.SaveIntersToToPemFile(Path("inters.pem"), false);
  TX509List inters(nullptr);
  EXPECT_EQ(inters.LoadAllFromFile(Path("inters.pem")), 1);  // the self-signed root is left out
  x.GetIntersList(&inters);
  EXPECT_EQ(inters.Count(), 2);

  // The file's certificates are read into a stack; none is left for the intermediates: the reading fails.
  realNewStack = std::exchange(f_OPENSSL_sk_new_null, RationedNewStack);
  stacksLeft = 1;
  msg = MessageOf<EX509Exception>(
      [&] { x.LoadFromPemFile(Path("bundle.pem"), TCertReadOpt::croNo, TCertReadOpt::croTry); });
  f_OPENSSL_sk_new_null = realNewStack;
  EXPECT_EQ(msg.rfind(u"\r\nError creating X509 stack", 0), 0u) << rtl::StringToUtf8(msg);
}

// How a PKCS#12 file protects its parts: the encryption of the certificates' and of the key's safe, and the
// key-usage mark inside the (decrypted) key.
struct P12Info {
  int certCipher = 0, keyCipher = 0, keyUsage = -1;
  bool operator==(const P12Info&) const = default;
};
std::ostream& operator<<(std::ostream& os, const P12Info& i) {
  return os << "{" << i.certCipher << ", " << i.keyCipher << ", " << i.keyUsage << "}";
}
P12Info P12Protection(const std::string& der, const char* pass) {
  P12Info info;
  const auto* in = reinterpret_cast<const unsigned char*>(der.data());
  PKCS12* p12 = d2i_PKCS12(nullptr, &in, static_cast<long>(der.size()));
  if (!p12) return info;
  STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12);
  for (int i = 0; i < sk_PKCS7_num(safes); ++i) {
    PKCS7* p7 = sk_PKCS7_value(safes, i);
    if (OBJ_obj2nid(p7->type) == NID_pkcs7_encrypted) {
      info.certCipher = OBJ_obj2nid(p7->d.encrypted->enc_data->algorithm->algorithm);
      continue;
    }
    STACK_OF(PKCS12_SAFEBAG)* bags = PKCS12_unpack_p7data(p7);
    for (int j = 0; j < sk_PKCS12_SAFEBAG_num(bags); ++j) {
      const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, j);
      if (PKCS12_SAFEBAG_get_nid(bag) != NID_pkcs8ShroudedKeyBag) continue;
      const X509_ALGOR* alg = nullptr;
      X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &alg, nullptr);
      info.keyCipher = OBJ_obj2nid(alg->algorithm);
      PKCS8_PRIV_KEY_INFO* p8 = PKCS12_decrypt_skey(bag, pass, static_cast<int>(std::strlen(pass)));
      int at = p8 ? X509at_get_attr_by_NID(PKCS8_pkey_get0_attrs(p8), NID_key_usage, -1) : -1;
      if (at >= 0) {
        ASN1_TYPE* t = X509_ATTRIBUTE_get0_type(X509at_get_attr(PKCS8_pkey_get0_attrs(p8), at), 0);
        if (t && t->type == V_ASN1_BIT_STRING && t->value.bit_string->length > 0)
          info.keyUsage = t->value.bit_string->data[0];
      }
      PKCS8_PRIV_KEY_INFO_free(p8);
    }
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
  }
  sk_PKCS7_pop_free(safes, PKCS7_free);
  PKCS12_free(p12);
  return info;
}

TEST_F(X509Test, FormatsByExtension) {
  Pki& p = *pki;
  TX509Base x(nullptr);
  x.SetX509(p.leaf.x509);
  x.SetPrivateKey(p.leaf.key);
  x.AddToInters(p.inter.x509);

  x.SaveToFile(Path("leaf.der"));
  TX509Base der(nullptr);
  der.LoadFromPemFile(Path("leaf.der"));  // DER content is recognised by the PEM loader
  EXPECT_TRUE(der.SameHash(&x));

  x.SaveToFile(Path("bundle.p7b"), false, false, true);
  EXPECT_EQ(certs::ReadFile(p.dir + "bundle.p7b")[0], '\x30');  // binary, never PEM
  TX509Base p7(nullptr);
  p7.LoadFromFile(Path("bundle.p7b"), TCertReadOpt::croNo, TCertReadOpt::croYes);
  EXPECT_TRUE(p7.SameHash(&x));
  EXPECT_EQ(p7.InterCount(), 1);

  x.SaveToFile(Path("bundle.p12"), false, false, true, u"pfx-pass", TSslPrivKeyCipher::PrivKeyEncTripleDES);
  TX509Base p12(nullptr);
  EXPECT_EQ(MessageOf<EX509Exception>(
                [&] { p12.LoadFromFile(Path("bundle.p12"), TCertReadOpt::croYes, TCertReadOpt::croYes, u"bad"); }),
            u"Error PKCS12 Certificate password invalid for  " + Path("bundle.p12"));
  p12.LoadFromFile(Path("bundle.p12"), TCertReadOpt::croYes, TCertReadOpt::croYes, u"pfx-pass");
  EXPECT_TRUE(p12.CheckCertAndPKey());
  EXPECT_EQ(p12.InterCount(), 1);
  // The certificates are encrypted with 128-bit RC2, the key with triple DES and marked for key exchange.
  EXPECT_EQ(P12Protection(certs::ReadFile(p.dir + "bundle.p12"), "pfx-pass"),
            (P12Info{NID_pbe_WithSHA1And128BitRC2_CBC, NID_pbe_WithSHA1And3_Key_TripleDES_CBC, KEY_EX}));
  // Asking for an encrypted file without a password is refused rather than writing the key in the clear.
  EXPECT_THROW(x.SaveToP12File(Path("open.p12"), u"", false, TSslPrivKeyCipher::PrivKeyEncTripleDES), EX509Exception);
  x.SaveToP12File(Path("open.p12"), u"", false, TSslPrivKeyCipher::PrivKeyEncNone);
  TX509Base open(nullptr);
  open.LoadFromP12File(Path("open.p12"), TCertReadOpt::croYes, TCertReadOpt::croNo, u"");
  EXPECT_TRUE(open.CheckCertAndPKey());

  // A file of certificates alone: a key asked for is missing, and the object keeps what it held; a key only tried
  // for is not missed.
  {
    PKCS12* bare = PKCS12_create("pw", nullptr, nullptr, p.leaf.x509, nullptr, 0, 0, 0, 0, 0);
    ASSERT_NE(bare, nullptr);
    unsigned char* der = nullptr;
    int n = i2d_PKCS12(bare, &der);
    certs::WriteFile(p.dir + "bare.p12", std::string(reinterpret_cast<char*>(der), n));
    OPENSSL_free(der);
    PKCS12_free(bare);
  }
  TX509Base bare(nullptr), inter(nullptr);
  inter.SetX509(p.inter.x509);
  bare.SetX509(p.inter.x509);
  EXPECT_EQ(MessageOf<EX509Exception>(
                [&] { bare.LoadFromP12File(Path("bare.p12"), TCertReadOpt::croYes, TCertReadOpt::croNo, u"pw"); }),
            u"Error reading private key from " + Path("bare.p12"));
  EXPECT_TRUE(bare.SameHash(&inter));
  // Without a key the library names no certificate as the file's own: the one there comes as a further one.
  bare.LoadFromP12File(Path("bare.p12"), TCertReadOpt::croTry, TCertReadOpt::croYes, u"pw");
  EXPECT_FALSE(bare.IsPKeyLoaded());
  EXPECT_EQ(bare.InterCount(), 1);

  certs::WriteFile(p.dir + "leaf.0", certs::Pem(p.leaf.x509));
  TX509Base hashed(nullptr);
  hashed.LoadFromFile(Path("leaf.0"));
  EXPECT_TRUE(hashed.SameHash(&x));
  // An unknown extension loads nothing and says so; the object is left empty.
  certs::WriteFile(p.dir + "leaf.txt", certs::Pem(p.leaf.x509));
  EXPECT_THROW(hashed.LoadFromFile(Path("leaf.txt")), EX509Exception);
  EXPECT_FALSE(hashed.IsCertLoaded());

  // Text forms.
  TX509Base text(nullptr);
  text.LoadFromText(x.SaveCertToText(false));
  EXPECT_TRUE(text.SameHash(&x));
  text.PrivateKeyLoadFromText(x.SavePKeyToText(u"k", TSslPrivKeyCipher::PrivKeyEncAES128), u"k");
  EXPECT_TRUE(text.CheckCertAndPKey());
  EXPECT_THROW(text.LoadFromText(u"no markers"), ESslContextException);
  // A cipher the library does not have is refused rather than writing the key in the clear.
  EXPECT_THROW(x.SavePKeyToText(u"k", TSslPrivKeyCipher::PrivKeyEncIDEA), EX509Exception);
  EXPECT_EQ(
      x.ListInters().rfind(u"Total 1\r\n#1 Issued to (CN): Test Intermediate, (O): Test Inter Org, (OU): Ops\r\n", 0),
      0u);
}

// Where the library cannot load its legacy provider (no RC2 then), the certificates are encrypted like the key
// instead of the file failing or going out unencrypted; such a file reads back. The library keeps a provider it
// once loaded, so the save runs in a fresh process of this test program whose module folder is empty.
TEST_F(X509Test, P12WithoutTheLegacyProviderEncryptsTheCertificatesWithTripleDes) {
  Pki& p = *pki;
  const std::string empty = p.dir + "no-modules";
  std::filesystem::create_directories(empty);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("OPENSSL_MODULES", empty.c_str(), 1);
        TX509Base x(nullptr);
        x.SetX509(p.leaf.x509);
        x.SetPrivateKey(p.leaf.key);
        x.SaveToP12File(Path("fallback.p12"), u"pfx-pass", false, TSslPrivKeyCipher::PrivKeyEncTripleDES);
        const P12Info info = P12Protection(certs::ReadFile(p.dir + "fallback.p12"), "pfx-pass");
        TX509Base back(nullptr);
        back.LoadFromP12File(Path("fallback.p12"), TCertReadOpt::croYes, TCertReadOpt::croNo, u"pfx-pass");
        std::cerr << "saved " << info << (back.CheckCertAndPKey() ? " read back" : " not read back");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "saved \\{" + std::to_string(NID_pbe_WithSHA1And3_Key_TripleDES_CBC) + ", " +
          std::to_string(NID_pbe_WithSHA1And3_Key_TripleDES_CBC) + ", " + std::to_string(KEY_EX) + "\\} read back");
}

TEST_F(X509Test, FileRoutinesAndPemStacks) {
  Pki& p = *pki;
  LoadSslLibraries();
  certs::WriteFile(p.dir + "tiny.pem", "0123456789");
  EXPECT_EQ(MessageOf<ESslContextException>([&] { OpenFileBio(Path("tiny.pem"), 2); }),
            u"File empty \"" + Path("tiny.pem") + u"\"");
  EXPECT_EQ(MessageOf<ESslContextException>([&] { OpenFileBio(Path("none.pem"), 0); }),
            u"File not found \"" + Path("none.pem") + u"\"");
  EXPECT_EQ(MessageOf<ESslContextException>([&] { OpenFileBio(u"", 1); }), u"File name not specified");

  // A key, two certificates and a revocation list.
  X509_CRL* crl = X509_CRL_new();
  X509_CRL_set_issuer_name(crl, X509_get_subject_name(p.root.x509));
  ASN1_TIME* t = ASN1_TIME_set(nullptr, time(nullptr));
  X509_CRL_set1_lastUpdate(crl, t);
  X509_CRL_sign(crl, p.root.key, EVP_sha256());
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509_CRL(b, crl);
  char* data = nullptr;
  long len = BIO_get_mem_data(b, &data);
  std::string crlPem(data, len);
  BIO_free(b);
  X509_CRL_free(crl);
  ASN1_TIME_free(t);
  certs::WriteFile(p.dir + "mixed.pem",
                   certs::KeyPem(p.leaf.key) + certs::Pem(p.leaf.x509) + crlPem + certs::Pem(p.inter.x509));
  OPENSSL_STACK* cs = LoadCertStackFromFile(Path("mixed.pem"), TInfoKind::Certificates);
  ASSERT_EQ(SkNum(cs), 2);
  EXPECT_EQ(X509_cmp(static_cast<X509*>(SkValue(cs, 0)), p.leaf.x509), 0);
  EXPECT_EQ(X509_cmp(static_cast<X509*>(SkValue(cs, 1)), p.inter.x509), 0);
  FreeInfoStack(cs, TInfoKind::Certificates);
  OPENSSL_STACK* crls = LoadCertStackFromFile(Path("mixed.pem"), TInfoKind::Crls);
  EXPECT_EQ(SkNum(crls), 1);
  FreeInfoStack(crls, TInfoKind::Crls);

  // Only the end marker: the marker test passes and the library finds no item, so there is no stack.
  EXPECT_EQ(LoadCertStackFromText(u"-----END CERTIFICATE-----", TInfoKind::Certificates), nullptr);
  EXPECT_EQ(MessageOf<ESslContextException>([] { LoadCertStackFromText(u"plain", TInfoKind::Certificates); }),
            u"Expected Base64 encoded PEM certificates");
  UnloadSslLibraries();
}

// Files from outside that hold no certificate are refused, never loaded as an empty certificate; a text that
// cannot be written is an error, not a silent loss.
TEST_F(X509Test, NothingLoadedOrWrittenIsAnError) {
  Pki& p = *pki;
  LoadSslLibraries();
  auto writeP7 = [&](const std::string& name, int type) {
    PKCS7* p7 = PKCS7_new();
    PKCS7_set_type(p7, type);
    if (type == NID_pkcs7_signed) PKCS7_content_new(p7, NID_pkcs7_data);  // signed, but no certificate in it
    unsigned char* der = nullptr;
    int n = i2d_PKCS7(p7, &der);
    certs::WriteFile(p.dir + name, std::string(reinterpret_cast<char*>(der), n));
    OPENSSL_free(der);
    PKCS7_free(p7);
  };
  writeP7("nocerts.p7b", NID_pkcs7_signed);
  writeP7("data.p7b", NID_pkcs7_data);
  for (const char* name : {"nocerts.p7b", "data.p7b"}) {
    TX509Base x(nullptr, p.leaf.x509);
    const String msg = MessageOf<EX509Exception>([&] { x.LoadFromFile(Path(name)); });
    EXPECT_NE(msg.find(u"Error no certificate found in PKCS7 file " + Path(name)), String::npos) << name;
  }

  TX509Base w(nullptr, p.leaf.x509);
  BIO* readOnly = BIO_new_mem_buf("fixed", 5);
  EXPECT_THROW(w.WriteStrBio(readOnly, "text", false), EX509Exception);
  BIO_free(readOnly);
  UnloadSslLibraries();
}

TEST_F(X509Test, FieldsAndExtensions) {
  Pki& p = *pki;
  TX509Base x(nullptr, p.leaf.x509);
  EXPECT_EQ(x.IssuerCName(), u"Test Intermediate");
  EXPECT_EQ(x.IssuerOUName(), u"Ops");
  EXPECT_EQ(x.SubjectCOName(), u"DE");
  EXPECT_EQ(TX509Base(nullptr, p.inter.x509).IssuerCOName(), u"RU");
  EXPECT_EQ(x.SerialNum(), 0x1234);
  EXPECT_EQ(x.SerialNumHex(), u"1234");
  EXPECT_EQ(x.SubAltNameDNS(), u"*.example.test\r\nexample.test");
  EXPECT_EQ(x.SubAltNameIP(), u"127.0.0.1");
  EXPECT_EQ(x.KeyInfo(), u"RSA Key Encryption 2048 bits, 112 security bits");
  {
    TX509Base ec(nullptr);
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ec.SetPrivateKey(key);
    EVP_PKEY_free(key);
    EXPECT_EQ(ec.PrivateKeyInfo(), u"ECDSA Key Encryption prime256v1 256 bits, 128 security bits");
  }
  EXPECT_EQ(x.SignatureAlgorithm(), u"sha256WithRSAEncryption");
  {
    // The same certificate naming an algorithm no one knows (the last arc of its number changed): no name.
    unsigned char* der = nullptr;
    const int n = i2d_X509(p.leaf.x509, &der);
    std::string bytes(reinterpret_cast<char*>(der), n);
    OPENSSL_free(der);
    const std::string sha256Rsa("\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x01\x0B", 11);
    for (std::size_t at; (at = bytes.find(sha256Rsa)) != std::string::npos;) bytes[at + 10] = '\x7F';
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    X509* odd = d2i_X509(nullptr, &in, static_cast<long>(bytes.size()));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(TX509Base(nullptr, odd).SignatureAlgorithm(), u"");
    X509_free(odd);
  }
  EXPECT_EQ(x.BasicConstraints(), u"CA=FALSE");
  EXPECT_EQ(x.AuthorityKeyId(), TX509Base(nullptr, p.inter.x509).SubjectKeyId());
  EXPECT_EQ(x.AuthorityKeyId().size(), 59u);  // 20 bytes as hex pairs with colons
  EXPECT_FALSE(x.SelfSigned());
  EXPECT_FALSE(x.HasExpired());
  EXPECT_EQ(x.Sha1Hex().size(), 40u);
  EXPECT_EQ(x.Sha1Hash().size(), 20u);
  EXPECT_EQ(MessageOf<EX509Exception>([&] { x.GetExtension(x.ExtensionCount()); }), u"Extension index out of bounds");
  EXPECT_FALSE(x.ExtendedValidation());

  TX509Base m(nullptr, p.multi.x509);
  EXPECT_EQ(m.SubjectCName(), u"first\r\nsecond");
  EXPECT_EQ(m.CertInfo(true).rfind(u"Issued to (CN): first, second, (O): Multi\r\nIssued by (CN): Test Root CA", 0),
            0u);
  TExtension unknown = m.GetExtensionByName(u"1.2.3.4.5");
  EXPECT_EQ(unknown.ShortName, u"1.2.3.4.5");
  EXPECT_EQ(unknown.Value, u"68:69");
  EXPECT_TRUE(m.ExtendedValidation());
  EXPECT_NE(m.CertInfo(false).find(u"\r\nExtended Validation (EV) SSL Server Certificate"), String::npos);

  TX509Base empty(nullptr);
  EXPECT_EQ(empty.SubjectCName(), u"");
  EXPECT_EQ(empty.SerialNum(), -1);
  EXPECT_EQ(empty.CertInfo(), u"");
  EXPECT_EQ(empty.GetExtension(3).ShortName, u"");
}

TEST_F(X509Test, HostEmailAndAddressChecks) {
  Pki& p = *pki;
  TX509Base x(nullptr, p.leaf.x509);
  struct {
    const char16_t* host;
    bool match;
  } hosts[] = {
      {u"www.example.test", true},   {u"ftp.example.test", true}, {u"EXAMPLE.test", true}, {u"a.b.example.test", false},
      {u"example.test.evil", false}, {u"127.0.0.1", true},        {u"127.0.0.2", false},   {u"", false}};
  for (auto& h : hosts) EXPECT_EQ(x.PostConnectionCheck(h.host), h.match) << rtl::StringToUtf8(h.host);
  EXPECT_EQ(x.CheckHost(u"ftp.example.test", 0), u"*.example.test");
  EXPECT_EQ(x.CheckHost(u"other.test", 0), u"");
  EXPECT_TRUE(x.CheckEmail(u"ops@example.test", 0));
  EXPECT_FALSE(x.CheckEmail(u"root@example.test", 0));
  EXPECT_TRUE(x.CheckIPaddr(u"127.0.0.1", 0));
  EXPECT_FALSE(x.CheckIPaddr(u"10.0.0.1", 0));

  // A bare "*" common name is not a licence for every host.
  certs::Cert star = certs::Make({{{"CN", "*"}}, {}}, &p.root);
  EXPECT_FALSE(TX509Base(nullptr, star.x509).PostConnectionCheck(u"anything.test"));
  certs::Free(star);
}

TEST_F(X509Test, ListSearchSortAndSummary) {
  Pki& p = *pki;
  TX509List list(nullptr);
  list.Add(p.leaf.x509);
  list.Add(p.root.x509);
  list.Add(p.inter.x509);
  list.SortChain(TX509ListSort::xsrtIssuerFirst);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0)->SubjectCName(), u"Test Root CA");
  EXPECT_EQ(list.Items(1)->SubjectCName(), u"Test Intermediate");
  EXPECT_EQ(list.Items(2)->SubjectCName(), u"www.example.test");

  String hex = list.Items(1)->Sha1Hex();
  String mixed = hex;
  for (std::size_t i = 0; i < mixed.size(); i += 2) mixed[i] = static_cast<char16_t>(std::tolower(mixed[i]));
  EXPECT_EQ(list.Find(mixed), list.Items(1));
  EXPECT_EQ(list.Find(hex.substr(1)), nullptr);
  EXPECT_EQ(list.Find(u"G" + hex.substr(1)), nullptr);
  EXPECT_EQ(list.Find(p.leaf.x509), list.Items(2));
  EXPECT_EQ(list.GetByHash(list.Items(0)->Sha1Hash()), list.Items(0));
  EXPECT_EQ(list.GetByHash(list.Items(0)->Sha1Hash().substr(1)), nullptr);

  String summary = list.AllCertInfo(true, true);
  std::size_t n3 = summary.find(u"#3 Issued to (CN): www.example.test");
  std::size_t n2 = summary.find(u"\r\n\r\n#2 Issued to (CN): Test Intermediate");
  std::size_t n1 = summary.find(u"\r\n\r\n#1 Issued to (CN): Test Root CA");
  EXPECT_EQ(n3, 0u);
  EXPECT_TRUE(n3 < n2 && n2 < n1 && n1 != String::npos);

  TX509List one(nullptr);
  one.Add(p.leaf.x509);
  one.SortChain(TX509ListSort::xsrtIssuedFirst);
  EXPECT_EQ(one.Count(), 1);
  certs::WriteFile(pki->dir + "chain.pem", certs::Pem(p.leaf.x509) + certs::Pem(p.inter.x509));
  EXPECT_EQ(one.LoadAllFromFile(Path("chain.pem")), 2);
  EXPECT_EQ(one.Count(), 3);
}

// A descendant certificate class that counts its objects' ends.
class TTaggedX509 : public TX509Base {
 public:
  TTaggedX509(rtl::TComponent* AOwner, X509* AX509) : TX509Base(AOwner, AX509) {}
  ~TTaggedX509() override { ++freed; }
  static inline int freed = 0;
};
class TSubTaggedX509 : public TTaggedX509 {
  using TTaggedX509::TTaggedX509;
};

TEST_F(X509Test, ListClassChecksAndOwnership) {
  Pki& p = *pki;
  const auto tagged = TX509Class::Of<TTaggedX509>();
  TTaggedX509::freed = 0;
  {
    TX509List list(nullptr);
    EXPECT_TRUE(list.X509Class() == TX509Class::Of<TX509Base>());
    list.SetX509Class(tagged);
    TX509Base* a = list.Add(p.leaf.x509);
    TX509Base* b = list.Insert(0, p.root.x509);
    EXPECT_NE(dynamic_cast<TTaggedX509*>(a), nullptr);
    EXPECT_NE(dynamic_cast<TTaggedX509*>(b), nullptr);
    list.SetX509Class(tagged);  // the same class: allowed on a filled list
    try {
      list.SetX509Class(TX509Class::Of<TX509Base>());
      ADD_FAILURE() << "class changed on a filled list";
    } catch (const rtl::EAssertionFailed& e) {
      EXPECT_EQ(
          e.Message().rfind(u"The X509 class should only be set when the list is empty (TamrelixWSocket, line ", 0),
          0u);
    }
    EXPECT_TRUE(list.X509Class() == tagged);

    // Objects of another class are refused by every way in; descendants are taken.
    auto* plain = new TX509Base(nullptr, p.inter.x509);
    EXPECT_THROW(list.AddItem(plain), rtl::EAssertionFailed);
    EXPECT_THROW(list.InsertItem(0, plain), rtl::EAssertionFailed);
    EXPECT_THROW(list.SetItems(0, plain), rtl::EAssertionFailed);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0), b);
    plain->Free();
    auto* sub = new TSubTaggedX509(nullptr, p.inter.x509);
    list.InsertItem(1, sub);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(1), sub);
    EXPECT_EQ(list.Items(2), a);
    auto* stray = new TTaggedX509(nullptr, nullptr);
    EXPECT_THROW(list.InsertItem(5, stray), rtl::Exception);
    EXPECT_EQ(list.Count(), 3);
    stray->Free();  // a refused item stays the caller's
    TTaggedX509::freed = 0;

    // An owning list frees what it removes or replaces.
    EXPECT_EQ(list.Remove(sub), 1);
    EXPECT_EQ(TTaggedX509::freed, 1);
    EXPECT_EQ(list.Remove(sub), -1);
    auto* c = new TTaggedX509(nullptr, p.direct.x509);
    list.SetItems(0, c);
    EXPECT_EQ(TTaggedX509::freed, 2);
    EXPECT_EQ(list.Items(0), c);

    // Once it no longer owns them, it leaves them to the caller.
    list.SetOwnsObjects(false);
    EXPECT_EQ(list.Remove(a), 1);
    EXPECT_EQ(TTaggedX509::freed, 2);
    a->Free();
    list.Clear();
    EXPECT_EQ(TTaggedX509::freed, 3);
    c->Free();
  }
  EXPECT_EQ(TTaggedX509::freed, 4);
}

TEST_F(X509Test, ChainCheckAgainstATestCa) {
  Pki& p = *pki;
  struct Case {
    const char* name;
    certs::Cert* cert;
    bool withInter;
    const char16_t* host;
    TChainResult result;
    const char16_t* err;
  } cases[] = {
      {"through the intermediate", &p.leaf, true, u"www.example.test", TChainResult::chainOK, u""},
      {"issued by the CA", &p.direct, false, u"direct.example.test", TChainResult::chainOK, u""},
      {"expired", &p.expired, false, u"", TChainResult::chainFail, u"SSL certificate has expired - old.example.test"},
      {"expires within the warning days", &p.expiring, false, u"", TChainResult::chainWarn,
       u"SSL certificate expires on "},
      {"wrong host", &p.direct, false, u"ftp.example.test", TChainResult::chainWarn,
       u"SSL certificate expected host name not found: ftp.example.test, certificate DNS: direct.example.test"},
      {"unknown issuer", &p.stranger, false, u"", TChainResult::chainWarn,
       u"Issuer Other Root not found for SSL certificate - stranger.example.test"},
      {"issuer named like the CA, signed by another key", &p.forged, false, u"", TChainResult::chainWarn,
       u"Issuer Test Root CA not found for SSL certificate - forged.example.test"},
      {"intermediate missing", &p.leaf, false, u"", TChainResult::chainWarn,
       u"Issuer Test Intermediate not found for SSL certificate - www.example.test"},
  };
  for (const Case& c : cases) {
    TX509Base x(nullptr, c.cert->x509);
    if (c.withInter) x.AddToInters(p.inter.x509);
    x.AddToCATrust(p.root.x509);
    String certStr, errStr;
    EXPECT_EQ(x.ValidateCertChain(c.host, certStr, errStr, 30), c.result) << c.name;
    EXPECT_EQ(errStr.rfind(c.err, 0), 0u) << c.name << ": " << rtl::StringToUtf8(errStr);
    EXPECT_EQ(certStr.rfind(u"Server: Issued to (CN): ", 0), 0u) << c.name;
    if (c.result == TChainResult::chainOK) {
      EXPECT_NE(certStr.find(u"\r\nTrusted CA: Issued to (CN): Test Root CA"), String::npos) << c.name;
    }
  }
  String certStr, errStr;
  // Without trusted CAs, two or more intermediates that do not lead to the chain's root are all listed, whether
  // the chain stops part way or passes through every one of them; the error names the missing root's O.
  certs::Cert sub = certs::Make({{{"O", "Test Sub Org"}, {"CN", "Test Sub CA"}}, {}, -10, 1000, true, 3}, &p.inter);
  certs::Cert deep = certs::Make({{{"CN", "deep.example.test"}}, {"DNS:deep.example.test"}}, &sub);
  const struct {
    const char* name;
    certs::Cert* cert;
    std::vector<certs::Cert*> inters;
  } shortChains[] = {{"stops part way", &p.leaf, {&p.inter, &p.direct}},
                     {"passes through every intermediate", &deep, {&p.inter, &sub}}};
  for (const auto& c : shortChains) {
    TX509Base x(nullptr, c.cert->x509);
    for (certs::Cert* inter : c.inters) x.AddToInters(inter->x509);
    EXPECT_EQ(x.ValidateCertChain(u"", certStr, errStr, 30), TChainResult::chainWarn) << c.name;
    EXPECT_EQ(errStr, u"Issuer for SSL certificate not found - Test Root Org") << c.name;
    const std::size_t passed = certStr.find(u"\r\nIntermediate: Issued to (CN): Test Intermediate");
    EXPECT_NE(passed, String::npos) << c.name << ": " << rtl::StringToUtf8(certStr);
    const std::size_t total = certStr.find(u"\r\nIntermediates, Total 2\r\n", passed);
    ASSERT_NE(total, String::npos) << c.name << ": " << rtl::StringToUtf8(certStr);
    for (certs::Cert* inter : c.inters)
      EXPECT_NE(certStr.find(TX509Base(nullptr, inter->x509).SubjectCName(), total), String::npos) << c.name;
  }
  certs::Free(sub);
  certs::Free(deep);
  // With one intermediate there is nothing to list: the issuer it names is missing.
  TX509Base single(nullptr, p.leaf.x509);
  single.AddToInters(p.inter.x509);
  EXPECT_EQ(single.ValidateCertChain(u"", certStr, errStr, 30), TChainResult::chainWarn);
  EXPECT_EQ(errStr, u"Issuer for SSL certificate not found - Test Root CA");
  EXPECT_EQ(certStr.find(u"Intermediates, Total"), String::npos);

  TX509Base none(nullptr);
  EXPECT_EQ(none.ValidateCertChain(u"", certStr, errStr), TChainResult::chainFail);
  EXPECT_EQ(errStr, u"No SSL certificate loaded");
}

}  // namespace
