#include "tls/TamrelixX509.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/rtl/dates.h"
#include "platform/rtl/strings.h"

namespace tmx {
namespace {

using FreeFn = void (*)(void*);
FreeFn X509FreeFn() { return reinterpret_cast<FreeFn>(f_X509_free); }

std::vector<String> Lines(const String& s) {
  std::vector<String> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t e = s.find(u"\r\n", start);
    out.push_back(s.substr(start, e == String::npos ? String::npos : e - start));
    if (e == String::npos) break;
    start = e + 2;
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

String JoinLines(const std::vector<String>& v) {
  String out;
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? u"\r\n" : u"") + v[i];
  return out;
}

String BioText(BIO* bio) { return rtl::AnsiToString(ReadAllBio(bio)); }

// Host names compare by labels: a "*" that is the whole leftmost label of the pattern stands for exactly one
// label of the host; everything else must be equal, ignoring case.
bool HostMatches(const String& Pattern, const String& Host) {
  String p = rtl::UpperCase(Pattern), h = rtl::UpperCase(Host);
  if (p.size() > 2 && p[0] == u'*' && p[1] == u'.') {
    std::size_t dot = h.find(u'.');
    return dot != String::npos && dot > 0 && h.substr(dot) == p.substr(1);
  }
  return !p.empty() && p == h;
}

}  // namespace

// ---- construction and state ------------------------------------------------------------------------------------

TX509Base::TX509Base(rtl::TComponent* AOwner, X509* AX509) : TSslBaseComponent(AOwner) {
  FSslPWUtf8 = true;
  if (AX509) {
    InitializeSsl();
    FX509 = f_X509_dup(AX509);
  }
}

TX509Base::~TX509Base() { ClearAll(); }

void TX509Base::DropStack(OPENSSL_STACK*& Stack, bool& Owned) {
  if (Stack) {
    if (Owned)
      f_OPENSSL_sk_pop_free(Stack, X509FreeFn());
    else
      f_OPENSSL_sk_free(Stack);
  }
  Stack = nullptr;
  Owned = false;
}

void TX509Base::ClearAll() {
  if (!FSslInitialized) return;
  if (FX509) f_X509_free(FX509);
  FX509 = nullptr;
  FSha1Digest.clear();
  FSha1Hex.clear();
  if (FPrivateKey) f_EVP_PKEY_free(FPrivateKey);
  FPrivateKey = nullptr;
  DropStack(FX509Inters, FIntersOwned);
  DropStack(FX509CATrust, FCATrustOwned);
}

void TX509Base::ClearVerifyInfo() {
  FVerifyDepth = 0;
  FSha1Digest.clear();
  FSha1Hex.clear();
  FVerifyResult = FCustomVerifyResult = FFirstVerifyResult = 50;
}

void TX509Base::AssignVerifyInfo(TX509Base& From) {
  FSha1Digest = From.Sha1Digest();
  FSha1Hex = From.Sha1Hex();
  FVerifyResult = From.FVerifyResult;
  FCustomVerifyResult = From.FCustomVerifyResult;
  FFirstVerifyResult = From.FFirstVerifyResult;
}

void TX509Base::SetX509(X509* Value) {
  InitializeSsl();
  if (FX509) f_X509_free(FX509);
  FX509 = nullptr;
  ClearVerifyInfo();
  if (Value) FX509 = f_X509_dup(Value);
}

void TX509Base::SetPrivateKey(EVP_PKEY* Value) {
  InitializeSsl();
  if (FPrivateKey) f_EVP_PKEY_free(FPrivateKey);
  FPrivateKey = Tmx_Ssl_EVP_PKEY_IncRefCnt(Value);
}

void TX509Base::SetX509Inters(OPENSSL_STACK* Value) {
  InitializeSsl();
  DropStack(FX509Inters, FIntersOwned);
  if (Value) FX509Inters = f_OPENSSL_sk_dup(Value);
}

void TX509Base::SetX509CATrust(OPENSSL_STACK* Value) {
  InitializeSsl();
  DropStack(FX509CATrust, FCATrustOwned);
  if (Value) FX509CATrust = f_OPENSSL_sk_dup(Value);
}

bool TX509Base::CheckCertAndPKey() { return FX509 && FPrivateKey && f_X509_check_private_key(FX509, FPrivateKey) == 1; }

void TX509Base::AddToInters(X509* Cert) {
  InitializeSsl();
  if (!FX509Inters) {
    FX509Inters = f_OPENSSL_sk_new_null();
    FIntersOwned = true;
  }
  f_OPENSSL_sk_push(FX509Inters, f_X509_dup(Cert));
}

void TX509Base::AddToCATrust(X509* Cert) {
  InitializeSsl();
  if (!FX509CATrust) {
    FX509CATrust = f_OPENSSL_sk_new_null();
    FCATrustOwned = true;
  }
  f_OPENSSL_sk_push(FX509CATrust, f_X509_dup(Cert));
}

String TX509Base::ListInters() {
  if (!FX509Inters) return {};
  TX509List list(nullptr, true);
  list.LoadAllStack(FX509Inters);
  return u"Total " + rtl::IntToStr(InterCount()) + u"\r\n" + list.AllCertInfo(true, false);
}

EVP_PKEY* TX509Base::X509PublicKey() const { return FX509 ? f_X509_get_pubkey(FX509) : nullptr; }

void TX509Base::GetIntersList(TX509List* CertList) {
  if (!CertList) return;
  CertList->Clear();
  if (FX509Inters) CertList->LoadAllStack(FX509Inters);
}

void TX509Base::GetCATrustList(TX509List* CertList) {
  if (!CertList) return;
  CertList->Clear();
  if (FX509CATrust) CertList->LoadAllStack(FX509CATrust);
}

// ---- loading ---------------------------------------------------------------------------------------------------

AnsiString TX509Base::ReadStrBio(BIO* ABio, int MaxLen) {
  if (!ABio) throw EX509Exception(u"BIO not assigned");
  if (MaxLen < 0) return {};
  AnsiString s(static_cast<std::size_t>(MaxLen), '\0');
  int n = MaxLen > 0 ? f_BIO_read(ABio, s.data(), MaxLen) : 0;
  s.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return s;
}

void TX509Base::WriteStrBio(BIO* ABio, const AnsiString& Str, bool StripCR) {
  if (!ABio) throw EX509Exception(u"BIO not assigned");
  if (Str.empty()) return;
  AnsiString a = Str;
  if (StripCR) a.erase(std::remove(a.begin(), a.end(), '\r'), a.end());
  // Deliberate: a negative answer is a failure too (a stream that takes no writes answers -1), not only 0; it
  // would otherwise pass for a text written.
  if (f_BIO_write(ABio, a.data(), static_cast<int>(a.size())) <= 0)
    RaiseSslError<EX509Exception>(u"Error writing text to BIO");
}

void TX509Base::ReadFromBio(BIO* ABio, bool IncludePrivateKey, const String& Password) {
  ReadFromBio(ABio, IncludePrivateKey ? TCertReadOpt::croYes : TCertReadOpt::croNo, TCertReadOpt::croNo, Password, {});
}

EVP_PKEY* TX509Base::ReadKeyFromBio(BIO* Bio, const String& Password) {
  AnsiString pw = PasswordConvert(Password);
  // An empty pass phrase is handed over as such, so that an encrypted key fails instead of prompting.
  return f_PEM_read_bio_PrivateKey(Bio, nullptr, nullptr, const_cast<char*>(pw.c_str()));
}

void TX509Base::StoreKey(EVP_PKEY* Key, const String& MismatchText) {
  if (FX509 && f_X509_check_private_key(FX509, Key) < 1) {
    f_EVP_PKEY_free(Key);
    f_ERR_clear_error();
    throw EX509Exception(MismatchText);
  }
  if (FPrivateKey) f_EVP_PKEY_free(FPrivateKey);
  FPrivateKey = Key;
}

void TX509Base::ReadFromBio(BIO* ABio, TCertReadOpt IncludePKey, TCertReadOpt IncludeInters, const String& Password,
                            const String& FName) {
  if (!ABio) throw EX509Exception(u"BIO not assigned, " + FName);
  InitializeSsl();
  char peek[2048];
  int n = f_BIO_read(ABio, peek, sizeof peek);
  if (n <= 0) throw EX509Exception(u"Certificate file is empty, " + FName);
  f_BIO_ctrl(ABio, BIO_CTRL_RESET, 0, nullptr);
  if (std::string_view(peek, n).find("-----BEGIN ") != std::string_view::npos) {
    OPENSSL_STACK* stack = ReadInfoStack(ABio, TInfoKind::Certificates, FName);
    rtl::ScopeExit freeStack([stack] { FreeInfoStack(stack, TInfoKind::Certificates); });
    if (SkNum(stack) == 0) throw EX509Exception(u"No X509 Base64 certificate found");
    SetX509(static_cast<X509*>(SkValue(stack, 0)));
    if (SkNum(stack) > 1 && IncludeInters != TCertReadOpt::croNo) {
      DropStack(FX509Inters, FIntersOwned);
      FX509Inters = f_OPENSSL_sk_new_null();
      if (!FX509Inters) RaiseSslError<EX509Exception>(u"Error creating X509 stack");
      FIntersOwned = true;
      for (int i = 1; i < SkNum(stack); ++i) AddToInters(static_cast<X509*>(SkValue(stack, i)));
    }
    if (IncludePKey != TCertReadOpt::croNo) {
      f_BIO_ctrl(ABio, BIO_CTRL_RESET, 0, nullptr);
      EVP_PKEY* key = ReadKeyFromBio(ABio, Password);
      if (key) {
        StoreKey(key, u"Certificate and private key do not match from " + FName);
      } else if (IncludePKey == TCertReadOpt::croYes) {
        RaiseSslError<EX509Exception>(u"Error reading private key from " + FName);
      } else {
        f_ERR_clear_error();
      }
    }
  } else {
    X509* cert = f_d2i_X509_bio(ABio, nullptr);
    if (!cert) {
      f_ERR_clear_error();
      throw EX509Exception(u"Error reading X509 DER certificate from " + FName);
    }
    SetX509(cert);
    f_X509_free(cert);
  }
}

void TX509Base::LoadFromPemFile(const String& FileName, TCertReadOpt IncludePKey, TCertReadOpt IncludeInters,
                                const String& Password) {
  InitializeSsl();
  BioGuard bio{OpenFileBio(FileName, 2)};
  ReadFromBio(bio.b, IncludePKey, IncludeInters, Password, FileName);
}

void TX509Base::LoadFromText(const String& Lines, TCertReadOpt IncludePKey, TCertReadOpt IncludeInters,
                             const String& Password) {
  if (!HasPemMarkers(Lines)) throw ESslContextException(u"Expected a Base64 encoded PEM certificate");
  InitializeSsl();
  AnsiString bytes = rtl::StringToAnsi(Lines);
  BioGuard bio{MemBioFromText(bytes)};
  ReadFromBio(bio.b, IncludePKey, IncludeInters, Password, u"Text Lines");
}

namespace {
// The certificate part of a PKCS#12 file is encrypted with RC2, which the 3.0 generation offers only through its
// legacy provider: that provider is added (the default one stays) while such a file is written or read.
class LegacyCiphers {
 public:
  LegacyCiphers() {
    if (SslLibraryVersion < kOssl300) return;
    FProvider = f_OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    if (!FProvider) f_ERR_clear_error();  // its absence is answered by RC2Available, not by a queued error
  }
  ~LegacyCiphers() {
    if (FProvider) f_OSSL_PROVIDER_unload(FProvider);
  }
  LegacyCiphers(const LegacyCiphers&) = delete;
  LegacyCiphers& operator=(const LegacyCiphers&) = delete;
  bool RC2Available() const { return SslLibraryVersion < kOssl300 || FProvider; }

 private:
  OSSL_PROVIDER* FProvider = nullptr;
};
}  // namespace

void TX509Base::LoadFromP12File(const String& FileName, TCertReadOpt IncludePKey, TCertReadOpt IncludeInters,
                                const String& Password) {
  InitializeSsl();
  LegacyCiphers legacy;
  BioGuard bio{OpenFileBio(FileName, 2)};
  PKCS12* p12 = f_d2i_PKCS12_bio(bio.b, nullptr);
  if (!p12) RaiseSslError<EX509Exception>(u"Error reading PKCS12 certificates from " + FileName);
  AnsiString pw = PasswordConvert(Password);
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* ca = nullptr;
  int ok = f_PKCS12_parse(p12, Password.empty() ? nullptr : pw.c_str(), &key, &cert, &ca);
  f_PKCS12_free(p12);
  if (!ok) {
    if (SslErrorReason(f_ERR_peek_error()) == PKCS12_R_MAC_VERIFY_FAILURE) {
      f_ERR_clear_error();
      throw EX509Exception(u"Error PKCS12 Certificate password invalid for  " + FileName);
    }
    RaiseSslError<EX509Exception>(u"Error parsing PKCS12 certificates from " + FileName);
  }
  auto* caRaw = reinterpret_cast<OPENSSL_STACK*>(ca);
  if (!key && IncludePKey == TCertReadOpt::croYes) {
    if (cert) f_X509_free(cert);
    if (caRaw) f_OPENSSL_sk_pop_free(caRaw, X509FreeFn());
    throw EX509Exception(u"Error reading private key from " + FileName);
  }
  SetX509(cert);
  if (cert) f_X509_free(cert);
  if (key && IncludePKey != TCertReadOpt::croNo)
    StoreKey(key, u"Certificate and private key do not match");
  else if (key)
    f_EVP_PKEY_free(key);
  DropStack(FX509Inters, FIntersOwned);
  if (IncludeInters != TCertReadOpt::croNo)
    for (int i = 0; i < SkNum(caRaw); ++i) AddToInters(static_cast<X509*>(SkValue(caRaw, i)));
  if (caRaw) f_OPENSSL_sk_pop_free(caRaw, X509FreeFn());
}

void TX509Base::LoadFromP7BFile(const String& FileName, TCertReadOpt IncludeInters) {
  InitializeSsl();
  BioGuard bio{OpenFileBio(FileName, 2)};
  char peek[2048];
  int n = f_BIO_read(bio.b, peek, sizeof peek);
  if (n <= 0) throw EX509Exception(u"Certificate file is empty, " + FileName);
  f_BIO_ctrl(bio.b, BIO_CTRL_RESET, 0, nullptr);
  bool pem = std::string_view(peek, n).find("-----BEGIN ") != std::string_view::npos;
  PKCS7* p7 = pem ? f_PEM_read_bio_PKCS7(bio.b, nullptr, nullptr, nullptr) : f_d2i_PKCS7_bio(bio.b, nullptr);
  if (!p7) RaiseSslError<EX509Exception>(u"Error reading PKCS7 certificate from file " + FileName);
  std::unique_ptr<PKCS7, void (*)(PKCS7*)> guard(p7, [](PKCS7* p) { f_PKCS7_free(p); });
  OPENSSL_STACK* certs = nullptr;
  int type = f_OBJ_obj2nid(p7->type);
  if (type == NID_pkcs7_signed && p7->d.sign)
    certs = reinterpret_cast<OPENSSL_STACK*>(p7->d.sign->cert);
  else if (type == NID_pkcs7_signedAndEnveloped) {
    if (!p7->d.signed_and_enveloped)
      RaiseSslError<EX509Exception>(u"Error no signed type found in PKCS7 file " + FileName);
    certs = reinterpret_cast<OPENSSL_STACK*>(p7->d.signed_and_enveloped->cert);
  }
  if (certs && SkNum(certs) == 0)
    RaiseSslError<EX509Exception>(u"Error no certificate found in PKCS7 file " + FileName);
  // Deliberate: a file with no certificate list at all (another content type, or signed data without
  // certificates) is refused like one with an empty list, rather than loaded as an empty certificate.
  if (!certs) throw EX509Exception(u"Error no certificate found in PKCS7 file " + FileName);
  SetX509(certs ? static_cast<X509*>(SkValue(certs, 0)) : nullptr);
  DropStack(FX509Inters, FIntersOwned);
  if (IncludeInters != TCertReadOpt::croNo)
    for (int i = 1; i < SkNum(certs); ++i) AddToInters(static_cast<X509*>(SkValue(certs, i)));
}

void TX509Base::LoadFromFile(const String& FileName, TCertReadOpt IncludePKey, TCertReadOpt IncludeInters,
                             const String& Password) {
  ClearAll();
  String ext = rtl::LowerCase(rtl::ExtractFileExt(FileName));
  if (ext == u".pfx" || ext == u".p12") return LoadFromP12File(FileName, IncludePKey, IncludeInters, Password);
  if (ext == u".p7b" || ext == u".p7r" || ext == u".p7s" || ext == u".spc")
    return LoadFromP7BFile(FileName, IncludeInters);
  bool hexDigitExt = ext.size() == 2 && ((ext[1] >= u'0' && ext[1] <= u'9') || (ext[1] >= u'a' && ext[1] <= u'f'));
  if (ext == u".pem" || ext == u".der" || ext == u".cer" || ext == u".crt" || hexDigitExt)
    return LoadFromPemFile(FileName, IncludePKey, IncludeInters, Password);
  // Deliberate: an unknown extension raises: nothing was loaded, and an empty object would look like a success.
  throw EX509Exception(u"Unknown certificate file extension " + FileName);
}

void TX509Base::PrivateKeyLoadFromPemFile(const String& FileName, const String& Password) {
  InitializeSsl();
  BioGuard bio{OpenFileBio(FileName, 2)};
  EVP_PKEY* key = ReadKeyFromBio(bio.b, Password);
  if (!key) RaiseSslError<EX509Exception>(u"Error reading private key file \"" + FileName + u"\"");
  StoreKey(key, u"Certificate and private key do not match");
}

void TX509Base::PrivateKeyLoadFromText(const String& Lines, const String& Password) {
  if (!HasPemMarkers(Lines)) throw ESslContextException(u"Expected a Base64 encoded PEM private key");
  InitializeSsl();
  AnsiString bytes = rtl::StringToAnsi(Lines);
  BioGuard bio{MemBioFromText(bytes)};
  EVP_PKEY* key = ReadKeyFromBio(bio.b, Password);
  if (!key) RaiseSslError<EX509Exception>(u"Error reading private key");
  StoreKey(key, u"Certificate and private key do not match");
}

void TX509Base::PublicKeyLoadFromText(const String& Lines) {
  if (!HasPemMarkers(Lines)) throw EX509Exception(u"Expected a Base64 encoded PEM public key");
  InitializeSsl();
  AnsiString bytes = rtl::StringToAnsi(Lines);
  BioGuard bio{MemBioFromText(bytes)};
  EVP_PKEY* key = f_PEM_read_bio_PUBKEY(bio.b, nullptr, nullptr, nullptr);
  if (!key) RaiseSslError<EX509Exception>(u"Failed to read public key");
  if (FPrivateKey) f_EVP_PKEY_free(FPrivateKey);
  FPrivateKey = key;
}

void TX509Base::LoadIntersFromPemFile(const String& FileName) {
  InitializeSsl();
  DropStack(FX509Inters, FIntersOwned);
  FX509Inters = LoadCertStackFromFile(FileName, TInfoKind::Certificates);
  FIntersOwned = true;
}

void TX509Base::LoadCATrustFromPemFile(const String& FileName) {
  InitializeSsl();
  DropStack(FX509CATrust, FCATrustOwned);
  FX509CATrust = LoadCertStackFromFile(FileName, TInfoKind::Certificates);
  FCATrustOwned = true;
}

void TX509Base::LoadIntersFromString(const String& Value) {
  InitializeSsl();
  OPENSSL_STACK* s = LoadCertStackFromText(Value, TInfoKind::Certificates);
  DropStack(FX509Inters, FIntersOwned);
  FX509Inters = s;
  FIntersOwned = true;
}

void TX509Base::LoadCATrustFromString(const String& Value) {
  InitializeSsl();
  OPENSSL_STACK* s = LoadCertStackFromText(Value, TInfoKind::Certificates);
  DropStack(FX509CATrust, FCATrustOwned);
  FX509CATrust = s;
  FCATrustOwned = true;
}

// ---- saving ----------------------------------------------------------------------------------------------------

namespace {

void WriteText(TX509Base& self, BIO* bio, const String& text, bool stripCR) {
  self.WriteStrBio(bio, rtl::StringToAnsi(text), stripCR);
}

const EVP_CIPHER* KeyCipher(TSslPrivKeyCipher t) {
  switch (t) {
    case TSslPrivKeyCipher::PrivKeyEncTripleDES: return SslCipherByIndex(27);
    case TSslPrivKeyCipher::PrivKeyEncIDEA: return SslCipherByIndex(31);
    case TSslPrivKeyCipher::PrivKeyEncAES128: return SslCipherByIndex(1);
    case TSslPrivKeyCipher::PrivKeyEncAES192: return SslCipherByIndex(8);
    case TSslPrivKeyCipher::PrivKeyEncAES256: return SslCipherByIndex(15);
    case TSslPrivKeyCipher::PrivKeyEncBlowfish128:
    case TSslPrivKeyCipher::PrivKeyEncBlowfish192:
    case TSslPrivKeyCipher::PrivKeyEncBlowfish256: return SslCipherByIndex(22);
    default: return nullptr;
  }
}

}  // namespace

void TX509Base::WriteCertToBio(BIO* ABio, bool AddInfoText, const String& FName) {
  if (!ABio) throw EX509Exception(u"BIO not assigned");
  if (!FX509) throw EX509Exception(u"X509 not assigned");
  if (AddInfoText) WriteText(*this, ABio, CertInfo(false) + u"\r\n", true);
  if (!f_PEM_write_bio_X509(ABio, FX509)) RaiseSslError<EX509Exception>(u"Error writing certificate to " + FName);
}

void TX509Base::WritePkeyToBio(BIO* ABio, const String& Password, TSslPrivKeyCipher PrivKeyType, const String& FName) {
  if (!ABio) throw EX509Exception(u"BIO not assigned");
  if (!FPrivateKey) throw EX509Exception(u"Private key not assigned");
  int ok;
  if (PrivKeyType == TSslPrivKeyCipher::PrivKeyEncNone) {
    ok = f_PEM_write_bio_PKCS8PrivateKey(ABio, FPrivateKey, nullptr, nullptr, 0, nullptr, nullptr);
  } else {
    // Deliberate: a cipher the library lacks (IDEA on this platform) is refused; it would come back as the null
    // cipher and the key would be written in the clear under an encrypted label.
    const EVP_CIPHER* cipher = KeyCipher(PrivKeyType);
    if (!cipher || cipher == SslCipherByIndex(0))
      throw EX509Exception(u"Error writing private key to " + FName + u" - cipher not available");
    AnsiString pw = PasswordConvert(Password);
    ok = f_PEM_write_bio_PKCS8PrivateKey(ABio, FPrivateKey, cipher, pw.data(), static_cast<int>(pw.size()), nullptr,
                                         nullptr);
  }
  if (!ok) RaiseSslError<EX509Exception>(u"Error writing private key to " + FName);
}

void TX509Base::WriteIntersToBio(BIO* ABio, bool AddInfoText, const String& FName) {
  if (!ABio) throw EX509Exception(u"BIO not assigned");
  if (!FX509Inters) throw EX509Exception(u"X509Inters not assigned");
  for (int i = 0; i < SkNum(FX509Inters); ++i) {
    TX509Base tmp(nullptr, static_cast<X509*>(SkValue(FX509Inters, i)));
    if (tmp.SelfSigned()) continue;
    if (AddInfoText) WriteText(*this, ABio, tmp.CertInfo(false) + u"\r\n", true);
    if (!f_PEM_write_bio_X509(ABio, tmp.GetX509()))
      RaiseSslError<EX509Exception>(u"Error writing certificate to " + FName);
    WriteText(*this, ABio, u"\n\n", false);
  }
}

void TX509Base::WriteToBio(BIO* ABio, bool IncludePrivateKey, bool AddInfoText, const String& FName) {
  WriteCertToBio(ABio, AddInfoText, FName);
  if (IncludePrivateKey) {
    WriteText(*this, ABio, u"\n\n", false);
    WritePkeyToBio(ABio, {}, TSslPrivKeyCipher::PrivKeyEncNone, {});
  }
}

void TX509Base::SaveIntersToToPemFile(const String& FileName, bool AddInfoText) {
  WriteToFileBio(FileName, 1, [&](BIO* bio) { WriteIntersToBio(bio, AddInfoText, {}); });
}

void TX509Base::WriteToFileBio(const String& FileName, int Mode, const std::function<void(BIO*)>& Write) {
  InitializeSsl();
  BioGuard bio{OpenFileBio(FileName, Mode)};
  Write(bio.b);
}

void TX509Base::SaveToPemFile(const String& FileName, bool IncludePrivateKey, bool AddInfoText, bool IncludeInters,
                              const String& Password, TSslPrivKeyCipher PrivKeyType) {
  WriteToFileBio(FileName, 1, [&](BIO* bio) {
    WriteCertToBio(bio, AddInfoText, FileName);
    if (IncludePrivateKey && FPrivateKey) {
      if (!CheckCertAndPKey()) throw EX509Exception(u"Certificate and private key do not match");
      WriteText(*this, bio, u"\n\n" + PrivateKeyInfo() + u"\n", false);
      WritePkeyToBio(bio, Password, PrivKeyType, FileName);
    }
    if (IncludeInters && FX509Inters) {
      WriteText(*this, bio, u"\n\n", false);
      WriteIntersToBio(bio, AddInfoText, FileName);
    }
  });
}

void TX509Base::SaveToDERFile(const String& FileName) {
  if (!FX509) throw EX509Exception(u"Certificate not assigned");
  WriteToFileBio(FileName, 3, [&](BIO* bio) {
    if (!f_i2d_X509_bio(bio, FX509)) RaiseSslError<EX509Exception>(u"Error writing DER certificate to " + FileName);
  });
}

void TX509Base::SaveToP12File(const String& FileName, const String& Password, bool IncludeInters,
                              TSslPrivKeyCipher PrivKeyType) {
  if (!FX509) throw EX509Exception(u"X509 not assigned");
  if (!FPrivateKey) throw EX509Exception(u"Private key not assigned");
  if (IncludeInters && !FX509Inters) throw EX509Exception(u"Intermediate X509 not assigned");
  if (!CheckCertAndPKey()) throw EX509Exception(u"Certificate and private key do not match");
  bool encrypt = PrivKeyType != TSslPrivKeyCipher::PrivKeyEncNone;
  // Deliberate: an encrypted file without a password is refused; it would be written with the key in the clear.
  if (encrypt && Password.empty()) throw EX509Exception(u"Password required for an encrypted PKCS12 file");
  WriteToFileBio(FileName, 3, [&](BIO* bio) {
    AnsiString pw = PasswordConvert(Password);
    AnsiString name = rtl::StringToAnsi(CrlfToCommaList(SubjectCName()));
    OPENSSL_STACK* inters = IncludeInters ? f_OPENSSL_sk_dup(FX509Inters) : nullptr;
    LegacyCiphers legacy;
    // Deliberate: without the legacy provider (no RC2) the certificates are encrypted like the key rather than
    // not at all.
    int certNid = legacy.RC2Available() ? NID_pbe_WithSHA1And128BitRC2_CBC : NID_pbe_WithSHA1And3_Key_TripleDES_CBC;
    PKCS12* p12 = f_PKCS12_create(
        encrypt ? pw.c_str() : nullptr, name.c_str(), FPrivateKey, FX509, reinterpret_cast<STACK_OF(X509)*>(inters),
        encrypt ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : -1, encrypt ? certNid : -1, 128, 1, KEY_EX);
    if (inters) f_OPENSSL_sk_free(inters);
    if (!p12) RaiseSslError<EX509Exception>(u"Error creating PKCS12 certificate");
    int ok = f_i2d_PKCS12_bio(bio, p12);
    f_PKCS12_free(p12);
    if (!ok) RaiseSslError<EX509Exception>(u"Error writing PKCS12 certificate to " + FileName);
  });
}

void TX509Base::SaveToP7BFile(const String& FileName, bool IncludeInters, bool Base64) {
  if (!FX509) throw EX509Exception(u"Certificate not assigned");
  if (IncludeInters && !FX509Inters) throw EX509Exception(u"Intermediate X509 not assigned");
  WriteToFileBio(FileName, 3, [&](BIO* bio) {
    PKCS7* p7 = f_PKCS7_new();
    if (!p7) RaiseSslError<EX509Exception>(u"Error creating PKCS7 object");
    std::unique_ptr<PKCS7, void (*)(PKCS7*)> guard(p7, [](PKCS7* p) { f_PKCS7_free(p); });
    if (!f_PKCS7_set_type(p7, NID_pkcs7_signed) || !f_PKCS7_content_new(p7, NID_pkcs7_data))
      RaiseSslError<EX509Exception>(u"Error creating PKCS7 Signed object");
    if (!f_ASN1_INTEGER_set(p7->d.sign->version, 1))
      RaiseSslError<EX509Exception>(u"Error setting version in PKCS7 file - " + FileName);
    std::vector<X509*> certs{FX509};
    if (IncludeInters)
      for (int i = 0; i < SkNum(FX509Inters); ++i) certs.push_back(static_cast<X509*>(SkValue(FX509Inters, i)));
    for (X509* c : certs)
      if (!f_PKCS7_add_certificate(p7, c))
        RaiseSslError<EX509Exception>(u"Error adding certificate to PKCS7 file - " + FileName);
    if (Base64 ? !f_PEM_write_bio_PKCS7(bio, p7) : !f_i2d_PKCS7_bio(bio, p7))
      RaiseSslError<EX509Exception>(
          (Base64 ? u"Error writing PKCS7 base64 certificate to " : u"Error writing PKCS7 binary certificate to ") +
          FileName);
  });
}

void TX509Base::SaveToFile(const String& FileName, bool IncludePrivateKey, bool AddInfoText, bool IncludeInters,
                           const String& Password, TSslPrivKeyCipher PrivKeyType) {
  String ext = rtl::LowerCase(rtl::ExtractFileExt(FileName));
  if (ext == u".pfx" || ext == u".p12") return SaveToP12File(FileName, Password, IncludeInters, PrivKeyType);
  if (ext == u".p7b" || ext == u".p7r" || ext == u".p7s" || ext == u".spc")
    return SaveToP7BFile(FileName, IncludeInters, false);
  if (ext == u".der") return SaveToDERFile(FileName);
  SaveToPemFile(FileName, IncludePrivateKey, AddInfoText, IncludeInters, Password, PrivKeyType);
}

void TX509Base::PrivateKeySaveToPemFile(const String& FileName, const String& Password, TSslPrivKeyCipher PrivKeyType) {
  if (!FPrivateKey) throw EX509Exception(u"Private key not assigned");
  WriteToFileBio(FileName, 1, [&](BIO* bio) { WritePkeyToBio(bio, Password, PrivKeyType, {}); });
}

void TX509Base::PublicKeySaveToPemFile(const String& FileName) {
  if (!FPrivateKey) throw EX509Exception(u"Private key not assigned");
  WriteToFileBio(FileName, 1, [&](BIO* bio) {
    if (!f_PEM_write_bio_PUBKEY(bio, FPrivateKey))
      RaiseSslError<EX509Exception>(u"Error writing public key to " + FileName);
  });
}

String TX509Base::PublicKeySaveToText() {
  if (!FPrivateKey) throw EX509Exception(u"Private key not assigned");
  BioGuard bio{f_BIO_new(f_BIO_s_mem())};
  if (!f_PEM_write_bio_PUBKEY(bio.b, FPrivateKey)) RaiseSslError<EX509Exception>(u"Error writing public key to text");
  return BioText(bio.b);
}

String TX509Base::SaveCertToText(bool AddInfoText) {
  if (!FX509) return {};
  BioGuard bio{f_BIO_new(f_BIO_s_mem())};
  WriteCertToBio(bio.b, AddInfoText, {});
  return BioText(bio.b);
}

String TX509Base::SavePKeyToText(const String& Password, TSslPrivKeyCipher PrivKeyType) {
  if (!FPrivateKey) throw EX509Exception(u"Private key not assigned");
  BioGuard bio{f_BIO_new(f_BIO_s_mem())};
  WritePkeyToBio(bio.b, Password, PrivKeyType, {});
  return BioText(bio.b);
}

String TX509Base::GetRawText() {
  if (!FX509) return {};
  BioGuard bio{f_BIO_new(f_BIO_s_mem())};
  f_X509_print(bio.b, FX509);
  return BioText(bio.b);
}

String TX509Base::GetPKeyRawText() {
  if (!FPrivateKey) return {};
  BioGuard bio{f_BIO_new(f_BIO_s_mem())};
  f_EVP_PKEY_print_private(bio.b, FPrivateKey, 4, nullptr);
  f_EVP_PKEY_print_public(bio.b, FPrivateKey, 4, nullptr);
  return BioText(bio.b);
}

// ---- fields ----------------------------------------------------------------------------------------------------

String TX509Base::SubjectOneLine() const { return X509SubjectOneLine(FX509); }

String TX509Base::IssuerOneLine() const {
  if (!FX509) return {};
  char buf[512] = {};
  f_X509_NAME_oneline(f_X509_get_issuer_name(FX509), buf, sizeof buf);
  return rtl::AnsiToString(buf);
}

String TX509Base::GetNameEntryByNid(bool IsSubject, int ANid) const {
  if (!FX509) return {};
  return GetPX509NameByNid(IsSubject ? f_X509_get_subject_name(FX509) : f_X509_get_issuer_name(FX509), ANid);
}

String TX509Base::GetPX509NameByNid(X509_NAME* name, int ANid) {
  if (!name) return {};
  std::vector<String> out;
  for (int i = f_X509_NAME_get_index_by_NID(name, ANid, -1); i >= 0; i = f_X509_NAME_get_index_by_NID(name, ANid, i))
    out.push_back(Asn1StringToUnicode(f_X509_NAME_ENTRY_get_data(f_X509_NAME_get_entry(name, i))));
  return JoinLines(out);
}

std::int64_t TX509Base::SerialNum() const { return FX509 ? Asn1IntegerToInt64(f_X509_get_serialNumber(FX509)) : -1; }

String TX509Base::SerialNumHex() const {
  if (!FX509) return {};
  const ASN1_INTEGER* serial = f_X509_get_serialNumber(FX509);
  const unsigned char* d = f_ASN1_STRING_data(const_cast<ASN1_INTEGER*>(serial));
  String s;
  for (int i = 0; i < f_ASN1_STRING_length(serial); ++i)
    s += rtl::LowerCase(rtl::IntToHex(static_cast<rtl::Integer>(d[i]), 2));
  return s;
}

const THashBytes20& TX509Base::Sha1Digest() {
  if (FSha1Digest.empty() && FX509) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!f_X509_digest(FX509, f_EVP_sha1(), md, &len)) {
      FSha1Digest.clear();
      RaiseSslError<EX509Exception>({});
    }
    FSha1Digest.assign(md, md + len);
  }
  return FSha1Digest;
}

const String& TX509Base::Sha1Hex() {
  if (FSha1Hex.empty() && FX509) {
    for (std::uint8_t b : Sha1Digest()) FSha1Hex += rtl::IntToHex(static_cast<rtl::Integer>(b), 2);
  }
  return FSha1Hex;
}

AnsiString TX509Base::Sha1Hash() {
  if (!FX509) return {};
  const auto& d = Sha1Digest();
  return AnsiString(d.begin(), d.end());
}

rtl::TDateTime TX509Base::ValidNotBefore() const {
  rtl::TDateTime dt;
  if (FX509 && Asn1TimeToDateTime(X509NotBefore(FX509), dt)) return dt;
  return rtl::EncodeDate(9999, 12, 31) + rtl::EncodeTime(23, 59, 59, 999);
}

rtl::TDateTime TX509Base::ValidNotAfter() const {
  rtl::TDateTime dt;
  if (FX509 && Asn1TimeToDateTime(X509NotAfter(FX509), dt)) return dt;
  return rtl::EncodeDate(100, 1, 1);
}

namespace {
// Validity bounds are UTC: every comparison with them takes the present moment in UTC as well.
rtl::TDateTime NowUtc() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return rtl::Now() - local.tm_gmtoff / 86400.0;
}
}  // namespace

bool TX509Base::HasExpired() const {
  rtl::TDateTime now = NowUtc();
  auto day = [](double d) { return static_cast<long long>(d); };
  return day(now) > day(ValidNotAfter()) || day(now) < day(ValidNotBefore());
}

bool TX509Base::SelfSigned() const { return FX509 && f_X509_check_issued(FX509, FX509) == X509_V_OK; }

String TX509Base::SignatureAlgorithm() const {
  // An algorithm the library does not know has no name, not the library's name for no number ("undefined").
  const int nid = X509SignatureNid(FX509);
  const char* ln = nid != NID_undef ? f_OBJ_nid2ln(nid) : nullptr;
  return ln ? rtl::AnsiToString(ln) : String();
}

String TX509Base::DescribeKey(EVP_PKEY* Key) const {
  if (!Key) return {};
  int type = f_EVP_PKEY_base_id(Key);
  String s;
  switch (type) {
    case EVP_PKEY_RSA: s = u"RSA Key Encryption"; break;
    case EVP_PKEY_DSA: s = u"DSA Key Encryption"; break;
    case EVP_PKEY_DH: s = u"DH Key Encryption"; break;
    case EVP_PKEY_EC: {
      s = u"ECDSA Key Encryption";
      // A reference of its own, which every generation lends (the borrowed one came only with 1.1.0).
      EC_KEY* ec = f_EVP_PKEY_get1_EC_KEY(Key);
      if (!ec) return s;
      rtl::ScopeExit release([ec] { f_EC_KEY_free(ec); });
      if (const EC_GROUP* g = f_EC_KEY_get0_group(ec)) {
        const char* ln = f_OBJ_nid2ln(f_EC_GROUP_get_curve_name(g));
        if (ln) s += u" " + rtl::AnsiToString(ln);
      }
      break;
    }
    case EVP_PKEY_ED25519: s = u"ED25519 Key Encryption"; break;
    case EVP_PKEY_X25519: s = u"X25519 Key Encryption"; break;
    case EVP_PKEY_RSA_PSS: s = u"RSA-PSS Key Encryption"; break;
    default: {
      const char* ln = f_OBJ_nid2ln(type);
      s = ln ? rtl::AnsiToString(ln) : String();
    }
  }
  int bits = f_EVP_PKEY_bits(Key);
  if (bits > 0) s += u" " + rtl::IntToStr(bits) + u" bits";
  // The library rates a key's security only from 1.1.0.
  const int sec = SslLibraryVersion >= kOssl110 ? f_EVP_PKEY_security_bits(Key) : 0;
  if (sec > 0) s += u", " + rtl::IntToStr(sec) + u" security bits";
  return s;
}

String TX509Base::KeyInfo() const {
  if (!FX509) return {};
  EVP_PKEY* key = f_X509_get_pubkey(FX509);
  String s = DescribeKey(key);
  if (key) f_EVP_PKEY_free(key);
  return s;
}

String TX509Base::PrivateKeyInfo() const { return DescribeKey(FPrivateKey); }

int TX509Base::ExtensionCount() const { return FX509 ? f_X509_get_ext_count(FX509) : 0; }

namespace {

TExtension ExtDetail(X509_EXTENSION* ext) {
  if (!ext) throw EX509Exception(u"Extension not assigned");
  TExtension r;
  r.Critical = f_X509_EXTENSION_get_critical(ext) > 0;
  ASN1_OBJECT* obj = f_X509_EXTENSION_get_object(ext);
  int nid = f_OBJ_obj2nid(obj);
  const char* sn = nid != NID_undef ? f_OBJ_nid2sn(nid) : nullptr;
  if (sn) {
    r.ShortName = rtl::AnsiToString(sn);
  } else {
    BioGuard bio{f_BIO_new(f_BIO_s_mem())};
    f_i2a_ASN1_OBJECT(bio.b, obj);
    r.ShortName = BioText(bio.b);
  }
  ASN1_OCTET_STRING* data = f_X509_EXTENSION_get_data(ext);
  const X509V3_EXT_METHOD* method = f_X509V3_EXT_get(ext);
  const unsigned char* p = data ? f_ASN1_STRING_data(data) : nullptr;
  long len = data ? f_ASN1_STRING_length(data) : 0;
  void* decoded = nullptr;
  if (method && p) {
    decoded = method->it ? f_ASN1_item_d2i(nullptr, &p, len, ASN1_ITEM_ptr(method->it))
                         : (method->d2i ? method->d2i(nullptr, &p, len) : nullptr);
  }
  if (!decoded) {
    r.Value = Asn1StringToUnicode(data);
    return r;
  }
  if (method->i2s) {
    char* s = method->i2s(const_cast<X509V3_EXT_METHOD*>(method), decoded);
    if (s) {
      r.Value = rtl::AnsiToString(s);
      f_CRYPTO_free(s, __FILE__, __LINE__);
    }
  } else if (method->i2v) {
    STACK_OF(CONF_VALUE)* vals = method->i2v(const_cast<X509V3_EXT_METHOD*>(method), decoded, nullptr);
    auto* raw = reinterpret_cast<OPENSSL_STACK*>(vals);
    std::vector<String> lines;
    for (int i = 0; i < SkNum(raw); ++i) {
      auto* v = static_cast<CONF_VALUE*>(SkValue(raw, i));
      String name = v->name ? rtl::AnsiToString(v->name) : String();
      String value = v->value ? rtl::AnsiToString(v->value) : String();
      lines.push_back(name + (!name.empty() && !value.empty() ? u"=" : u"") + value);
    }
    r.Value = JoinLines(lines);
    if (raw) f_OPENSSL_sk_pop_free(raw, reinterpret_cast<FreeFn>(f_X509V3_conf_free));
  } else if (method->i2r) {
    BioGuard bio{f_BIO_new(f_BIO_s_mem())};
    method->i2r(const_cast<X509V3_EXT_METHOD*>(method), decoded, bio.b, 0);
    AnsiString t = ReadAllBio(bio.b);
    while (!t.empty() && t.back() == '\n') t.pop_back();
    AnsiString crlf;
    for (char c : t) crlf += c == '\n' ? AnsiString("\r\n") : AnsiString(1, c);
    r.Value = rtl::AnsiToString(crlf);
  }
  if (method->it)
    f_ASN1_item_free(static_cast<ASN1_VALUE*>(decoded), ASN1_ITEM_ptr(method->it));
  else
    method->ext_free(decoded);
  return r;
}

}  // namespace

TExtension TX509Base::GetExtension(int Index) const {
  if (!FX509) return {};
  if (Index < 0 || Index >= ExtensionCount()) throw EX509Exception(u"Extension index out of bounds");
  return ExtDetail(f_X509_get_ext(FX509, Index));
}

TExtension TX509Base::GetExtensionByName(const String& S) const {
  String want = rtl::UpperCase(S.substr(0, 255));
  for (int i = 0; i < ExtensionCount(); ++i) {
    TExtension e = GetExtension(i);
    if (rtl::UpperCase(e.ShortName.substr(0, 255)) == want) return e;
  }
  return {};
}

String TX509Base::GetExtField(const TExtension& Ext, const String& FieldName) {
  if (Ext.ShortName.empty()) return {};
  if (FieldName.empty()) return Ext.Value;
  std::vector<String> out;
  // Deliberate: the field name is compared without case, as the extension's short name is: the library writes its field
  // names in upper case ("DNS", "IP Address"), and a caller asking for "dns" means the same field.
  String want = rtl::UpperCase(FieldName);
  for (const String& line : Lines(Ext.Value)) {
    std::size_t eq = line.find(u'=');
    if (eq == String::npos) continue;
    if (rtl::UpperCase(line.substr(0, eq)).compare(0, want.size(), want) == 0) out.push_back(line.substr(eq + 1, 999));
  }
  return JoinLines(out);
}

String TX509Base::GetExtensionValuesByName(const String& ShortName, const String& FieldName) const {
  TExtension e = GetExtensionByName(ShortName);
  return e.ShortName.empty() ? String() : GetExtField(e, FieldName);
}

bool TX509Base::ExtendedValidation() const {
  String text = CertPolicies();
  auto searchAfter = [&](const String& prefix, std::initializer_list<const char16_t*> ids) {
    std::size_t at = text.find(prefix);
    if (at == String::npos || text.size() - at < 16) return false;
    String rest = text.substr(at + prefix.size(), 99);
    for (const char16_t* id : ids)
      if (rest.find(id) != String::npos) return true;
    return false;
  };
  if (text.find(u"1.3.6.1.4.1.") != String::npos)
    return searchAfter(u"1.3.6.1.4.1.", {u"34697.2", u"6449.1.2.1.5.1", u"14370.1.6", u"4146.1.1", u"782.1.2.1.8.1",
                                         u"22234.2.5.2.3.1", u"23223.2", u"6334.1.100.1", u"36305.2"});
  if (text.find(u"2.16.840.1.") != String::npos)
    return searchAfter(u"2.16.840.1.",
                       {u"114412.2.1", u"114412.1.3.0.2", u"114028.10.1.2", u"114413.1.7.23.3", u"114414.1.7.23.3",
                        u"113733.1.7.48.1", u"114404.1.1.2.4.1", u"113733.1.7.23.6"});
  return text.find(u"2.16.756.1.83.21.0") != String::npos || text.find(u"2.16.756.80.1.1.1.1") != String::npos;
}

// ---- checks ----------------------------------------------------------------------------------------------------

bool TX509Base::IssuedBy(const TX509Base* ACert) const {
  return FX509 && ACert && ACert->FX509 && f_X509_check_issued(ACert->FX509, FX509) == X509_V_OK;
}

bool TX509Base::IssuerOf(const TX509Base* ACert) const {
  return FX509 && ACert && ACert->FX509 && f_X509_check_issued(FX509, ACert->FX509) == X509_V_OK;
}

bool TX509Base::SameHash(TX509Base* ACert) {
  return FX509 && ACert && ACert->FX509 && Sha1Digest() == ACert->Sha1Digest();
}

bool TX509Base::PostConnectionCheck(const String& HostOrIp) const {
  if (!FX509 || HostOrIp.empty()) return false;
  for (const String& cn : Lines(SubjectCName()))
    if (HostMatches(cn, HostOrIp)) return true;
  for (const String& line : Lines(SubjectAltName().Value)) {
    std::size_t eq = line.find(u'=');
    if (eq == String::npos) continue;
    String name = rtl::UpperCase(line.substr(0, eq));
    if ((name.rfind(u"IP", 0) == 0 || name.rfind(u"DNS", 0) == 0) && HostMatches(line.substr(eq + 1), HostOrIp))
      return true;
  }
  return false;
}

String TX509Base::CheckHost(const String& Host, int Flags) const {
  if (!FX509) return {};
  AnsiString h = rtl::StringToAnsi(Host);
  char* peer = nullptr;
  if (f_X509_check_host(FX509, h.data(), h.size(), static_cast<unsigned>(Flags), &peer) != 1) return {};
  String r = peer ? rtl::AnsiToString(peer) : String();
  if (peer) f_CRYPTO_free(peer, __FILE__, __LINE__);
  return r;
}

// True when the certificate names the address (the library reports a match).
bool TX509Base::CheckEmail(const String& Email, int Flags) const {
  if (!FX509) return false;
  AnsiString e = rtl::StringToAnsi(Email);
  return f_X509_check_email(FX509, e.data(), e.size(), static_cast<unsigned>(Flags)) == 1;
}

bool TX509Base::CheckIPaddr(const String& IPadddr, int Flags) const {
  if (!FX509) return false;
  AnsiString a = rtl::StringToAnsi(IPadddr);
  return f_X509_check_ip_asc(FX509, a.c_str(), static_cast<unsigned>(Flags)) == 1;
}

String TX509Base::CertInfo(bool Brief) {
  if (!FX509) return {};
  auto names = [](const String& cn, const String& o, const String& ou) {
    String s = UnwrapNames(cn);
    if (!o.empty()) s += u", (O): " + UnwrapNames(o);
    if (!ou.empty()) s += u", (OU): " + UnwrapNames(ou);
    return s;
  };
  String s = u"Issued to (CN): " + names(SubjectCName(), SubjectOName(), SubjectOUName()) + u"\r\n";
  String dns = SubAltNameDNS(), ip = SubAltNameIP();
  if (!dns.empty()) s += u"Alt Domains (SAN): " + UnwrapNames(dns) + u"\r\n";
  if (!ip.empty()) s += u"Alt IP: " + UnwrapNames(ip) + u"\r\n";
  if (SelfSigned())
    s += u"Issuer: Self Signed\r\n";
  else
    s += u"Issued by (CN): " + names(IssuerCName(), IssuerOName(), IssuerOUName()) + u"\r\n";
  s += u"Expires: " + rtl::DateToStr(ValidNotAfter()) + u", Signature: " + SignatureAlgorithm() + u"\r\n";
  if (!Brief) {
    s += u"Valid From: " + rtl::DateToStr(ValidNotBefore()) + u", Serial Number: " + SerialNumHex() + u"\r\n";
    s += u"Fingerprint (sha1): " + rtl::LowerCase(Sha1Hex()) + u"\r\n";
    s += u"Public Key: " + KeyInfo();
    if (ExtendedValidation()) s += u"\r\nExtended Validation (EV) SSL Server Certificate";
  }
  return s;
}

TChainResult TX509Base::ValidateCertChain(const String& Host, String& CertStr, String& ErrStr, int ExpireDays) {
  TChainResult result = TChainResult::chainFail;
  rtl::TDateTime now = NowUtc();
  if (!FX509) {
    ErrStr = u"No SSL certificate loaded";
    return result;
  }
  CertStr = u"Server: " + CertInfo(false);
  String cn = SubjectCName();
  if (ValidNotBefore() > now) {
    ErrStr = u"SSL certificate not valid yet - " + cn;
    return result;
  }
  if (ValidNotAfter() < now) {
    ErrStr = u"SSL certificate has expired - " + cn;
    return result;
  }
  if (ValidNotAfter() < now + ExpireDays) {
    result = TChainResult::chainWarn;
    ErrStr = u"SSL certificate expires on " + rtl::DateToStr(ValidNotAfter()) + u" - " + cn;
  }
  if (!Host.empty() && !PostConnectionCheck(Host)) {
    result = TChainResult::chainWarn;
    String dns = UnwrapNames(SubAltNameDNS());
    ErrStr =
        u"SSL certificate expected host name not found: " + Host + u", certificate DNS: " + (dns.empty() ? cn : dns);
  }
  if (SelfSigned()) {
    ErrStr = u"SSL certificate is self signed - " + cn;
    return TChainResult::chainWarn;
  }
  TX509List inters(nullptr, true), cas(nullptr, true);
  if (FX509Inters) inters.LoadAllStack(FX509Inters);
  if (FX509CATrust) cas.LoadAllStack(FX509CATrust);
  // Each step of the chain must be a real issue: matching names and a signature made by the issuer's key.
  auto issued = [](TX509Base* issuer, TX509Base* subject) {
    if (!subject->IssuedBy(issuer)) return false;
    EVP_PKEY* key = f_X509_get_pubkey(issuer->GetX509());
    bool ok = key && f_X509_verify(subject->GetX509(), key) == 1;
    if (key) f_EVP_PKEY_free(key);
    f_ERR_clear_error();
    return ok;
  };
  TX509Base* current = this;
  if (inters.Count() > 0) {
    CertStr += u"\r\n";
    // One search per intermediate after the first: a chain that has passed through every one of them finds
    // nothing at its last step, like one that stops part way.
    for (int step = 0; step <= inters.Count(); ++step) {
      TX509Base* next = nullptr;
      for (int i = 0; step < inters.Count() && i < inters.Count() && !next; ++i)
        if (inters.Items(i) != current && issued(inters.Items(i), current)) next = inters.Items(i);
      if (!next) {
        // A chain of intermediates that stops short of its root, with no trusted CA to end it: the intermediates
        // given are listed, as the chain could not be followed through them to its end.
        if (step > 0 && inters.Count() >= 2 && cas.Count() == 0) {
          CertStr +=
              u"\r\nIntermediates, Total " + rtl::IntToStr(inters.Count()) + u"\r\n" + inters.AllCertInfo(false, false);
          ErrStr = u"Issuer for SSL certificate not found - " + current->IssuerOName();
          return TChainResult::chainWarn;
        }
        break;
      }
      CertStr += u"\r\nIntermediate: " + next->CertInfo(false);
      if (next->ValidNotAfter() < now)
        ErrStr = u"SSL certificate has expired - " + next->SubjectCName();
      else if (next->ValidNotAfter() < now + ExpireDays)
        ErrStr = u"SSL certificate expires on " + rtl::DateToStr(next->ValidNotAfter()) + u" - " + next->SubjectCName();
      current = next;
      if (next->SelfSigned()) break;
    }
  }
  for (int i = 0; i < cas.Count(); ++i) {
    if (issued(cas.Items(i), current) || cas.Items(i)->SameHash(current)) {
      CertStr += u"\r\nTrusted CA: " + cas.Items(i)->CertInfo(false);
      return result == TChainResult::chainFail ? TChainResult::chainOK : result;
    }
  }
  // No trusted issuer found is a warning, never a pass: a chain the check could not close is not taken as a good
  // one, even where the last certificate reached names no issuer to look for (a plain reading passes that one).
  String missing = current->IssuerCName();
  ErrStr = current == this ? u"Issuer " + missing + u" not found for SSL certificate - " + cn
                           : u"Issuer for SSL certificate not found - " + missing;
  return TChainResult::chainWarn;
}

// ---- list ------------------------------------------------------------------------------------------------------

namespace {
// The class library's assertion failure, naming the unit the list belongs to and the line.
[[noreturn]] void ListAssertionFailed(const String& Text, int Line) {
  throw rtl::EAssertionFailed(Text + u" (TamrelixWSocket, line " + rtl::IntToStr(Line) + u")");
}
}  // namespace

void TX509List::CheckClass(const TX509Base* Item, int Line) const {
  if (!FX509Class.IsInstance(Item)) ListAssertionFailed(u"Assertion failure", Line);
}

void TX509List::SetX509Class(const TX509Class& Value) {
  if (Value == FX509Class) return;
  if (!FList.empty()) ListAssertionFailed(u"The X509 class should only be set when the list is empty", __LINE__);
  FX509Class = Value;
}

void TX509List::SetItems(int Index, TX509Base* Value) {
  CheckClass(Value, __LINE__);
  TX509Base*& slot = FList.at(Index);
  if (slot == Value) return;
  TX509Base* old = slot;
  slot = Value;
  if (FOwnsObjects) old->Free();
}

void TX509List::Clear() {
  if (FOwnsObjects)
    for (TX509Base* x : FList) x->Free();
  FList.clear();
}

void TX509List::Delete(int Index) {
  TX509Base* x = FList.at(Index);
  FList.erase(FList.begin() + Index);
  if (FOwnsObjects) x->Free();
}

int TX509List::IndexOf(TX509Base* Item) const {
  auto it = std::find(FList.begin(), FList.end(), Item);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

int TX509List::Remove(TX509Base* Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

TX509Base* TX509List::Extract(TX509Base* Item) {
  int i = IndexOf(Item);
  if (i < 0) return nullptr;
  FList.erase(FList.begin() + i);
  return Item;
}

TX509Base* TX509List::Add(X509* Cert) {
  TX509Base* x = FX509Class.Create(FOwner, Cert);
  FList.push_back(x);
  return x;
}

int TX509List::AddItem(TX509Base* Item) {
  CheckClass(Item, __LINE__);
  FList.push_back(Item);
  return Count() - 1;
}

namespace {
void CheckInsertIndex(int Index, int Count) {
  if (Index < 0 || Index > Count) throw rtl::Exception(u"List index out of bounds (" + rtl::IntToStr(Index) + u")");
}
}  // namespace

TX509Base* TX509List::Insert(int Index, X509* Cert) {
  TX509Base* x = FX509Class.Create(FOwner, Cert);
  rtl::ScopeExit unlisted([x] { x->Free(); });
  CheckInsertIndex(Index, Count());
  unlisted.Dismiss();
  FList.insert(FList.begin() + Index, x);
  return x;
}

void TX509List::InsertItem(int Index, TX509Base* AItem) {
  CheckClass(AItem, __LINE__);
  CheckInsertIndex(Index, Count());
  FList.insert(FList.begin() + Index, AItem);
}

void TX509List::Move(int From, int To) {
  if (From == To) return;
  TX509Base* x = FList.at(From);
  FList.erase(FList.begin() + From);
  FList.insert(FList.begin() + To, x);
}

TX509Base* TX509List::Find(const THashBytes20& Digest) const {
  if (Digest.size() != 20) return nullptr;
  for (TX509Base* x : FList)
    if (x->IsCertLoaded() && x->Sha1Digest() == Digest) return x;
  return nullptr;
}

TX509Base* TX509List::GetByHash(const AnsiString& Sha1Hash) const {
  return Find(THashBytes20(Sha1Hash.begin(), Sha1Hash.end()));
}

TX509Base* TX509List::Find(const String& HexDigest) const {
  if (HexDigest.size() != 40) return nullptr;
  THashBytes20 d;
  for (std::size_t i = 0; i < 40; i += 2) {
    int v = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      char16_t c = HexDigest[k];
      int h = c >= u'0' && c <= u'9'   ? c - u'0'
              : c >= u'a' && c <= u'f' ? c - u'a' + 10
              : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                       : -1;
      if (h < 0) return nullptr;
      v = v * 16 + h;
    }
    d.push_back(static_cast<std::uint8_t>(v));
  }
  return Find(d);
}

TX509Base* TX509List::Find(X509* Cert) const {
  if (!Cert) return nullptr;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!f_X509_digest(Cert, f_EVP_sha1(), md, &len)) return nullptr;
  return Find(THashBytes20(md, md + len));
}

void TX509List::SortChain(TX509ListSort ASortOrder) {
  bool issuerFirst = ASortOrder == TX509ListSort::xsrtIssuerFirst;
  for (int cur = 0; cur < Count(); ++cur) {
    int count = Count();
    for (int index = 0; index < count; ++index) {
      TX509Base* a = FList[cur];
      TX509Base* b = FList[index];
      if (a->IssuerOf(b)) {
        if (issuerFirst) {
          if (index != cur + 1) Move(cur, index);
        } else if (index != cur - 1) {
          Move(index, cur);
        }
        break;
      }
      if (b->IssuerOf(a)) {
        if (!issuerFirst) {
          if (index != cur + 1) Move(cur, index);
        } else if (index != cur - 1) {
          Move(index, cur);
        }
        break;
      }
      if (index == count - 1) Move(cur, issuerFirst ? count - 1 : 0);
    }
  }
}

int TX509List::LoadAllFromFile(const String& FileName) {
  OPENSSL_STACK* s = LoadCertStackFromFile(FileName, TInfoKind::Certificates);
  if (!s) return -1;
  int n = SkNum(s);
  for (int i = 0; i < n; ++i) Add(static_cast<X509*>(SkValue(s, i)));
  FreeInfoStack(s, TInfoKind::Certificates);
  return n;
}

int TX509List::LoadAllStack(const OPENSSL_STACK* CertStack) {
  int n = SkNum(CertStack);
  for (int i = 0; i < n; ++i) Add(static_cast<X509*>(SkValue(CertStack, i)));
  return n;
}

String TX509List::AllCertInfo(bool Brief, bool Reverse) {
  String s;
  for (int k = 0; k < Count(); ++k) {
    int i = Reverse ? Count() - 1 - k : k;
    if (k) s += u"\r\n\r\n";
    s += u"#" + rtl::IntToStr(i + 1) + u" " + FList[i]->CertInfo(Brief);
  }
  return s;
}

}  // namespace tmx
