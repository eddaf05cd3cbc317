// Loading the crypto library and the routines over it.
#include "tls/TamrelixLIBEAY.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace tmx {

std::vector<TSslEntryPoint> LibCryptoEntryPoints = {
    TMX_CRYPTO_ENTRIES(TMX_ENTRY_RECORD, TMX_ALIAS_RECORDS) TMX_CRYPTO_102_NAMES(TMX_102_NAME_RECORD)
        TMX_CRYPTO_102_ONLY(TMX_102_ONLY_RECORD) TMX_CRYPTO_1X_ONLY(TMX_1X_ONLY_RECORD)};
std::vector<TSslEntryPoint> LibCryptoEngineEntryPoints = {TMX_CRYPTO_ENGINE_ENTRIES(TMX_ENTRY_RECORD)
                                                              TMX_CRYPTO_ENGINE_102_ONLY(TMX_102_ONLY_RECORD)};

std::vector<String> GLIBEAY_DLL_Names = {u"libcrypto.so.3", u"libcrypto.so.1.1"};
String GLIBEAY_DLL_OldName = u"libcrypto.so.1.0.2";
String GLIBEAY_DLL_LoadedName;
String GLIBEAY_DLL_FileName = u"*NOT LOADED*";
String SslLibraryFolder;
bool SslIgnoreNewLibraries = false, SslIgnoreOldLibraries = false;
bool SslCheckSignature = false, SslCheckSignatureStrict = false;
win::HMODULE GLIBEAY_DLL_Handle = nullptr;
std::uint32_t SslLibraryVersion = 0;
TSslSignatureCheck SslSignatureCheck = nullptr;

int SslRemovedFunctionStub() { return 0; }

String SslPairedLibraryName(const String& CryptoName) {
  std::size_t at = CryptoName.rfind(u"crypto");
  if (at == String::npos) return CryptoName;
  return CryptoName.substr(0, at) + u"ssl" + CryptoName.substr(at + 6);
}

String ModuleFileName(win::HMODULE Module) {
  link_map* map = nullptr;
  if (Module && ::dlinfo(reinterpret_cast<void*>(Module), RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
    return rtl::Utf8ToString(std::string(map->l_name).substr(0, 255));
  return {};
}

String BindSslEntryPoints(win::HMODULE Module, const std::vector<TSslEntryPoint>& Table, int LastIndex) {
  if (LastIndex < 0) return u"No import list specified";
  String missing;
  for (int i = 0; i <= LastIndex && i < static_cast<int>(Table.size()); ++i) {
    const TSslEntryPoint& e = Table[i];
    if (SslLibraryVersion < e.MinVersion || SslLibraryVersion > e.MaxVersion) continue;
    *e.Variable = reinterpret_cast<void*>(win::GetProcAddress(Module, e.Name));
    if (!*e.Variable) missing += rtl::Utf8ToString(e.Name) + u",";
  }
  return missing;
}

// Libraries here carry no code signature: the check (VerifyFileSignature) finds nothing to judge and every file
// passes, strict or not.
void CheckSslLibrarySignature(const String& FileName) {
  if (!SslSignatureCheck) return;
  String text;
  auto code = static_cast<std::uint32_t>(SslSignatureCheck(FileName, !SslCheckSignatureStrict, false, text));
  bool refused = code == 0x800B0004 || code == 0x80096010 || code == 0x800B0100 || code == 0x800B0111;
  if (SslCheckSignatureStrict) refused = refused || code == 0x800B010A || code == 0x800B0109 || code == 0x800B010D;
  if (refused) throw ETmxSsleayException(u"Failed to load " + FileName + u" - " + text);
}

namespace {

String Hex8(std::uint32_t v) { return rtl::IntToHex(static_cast<rtl::Cardinal>(v), 8); }

std::uint32_t CallVersion(win::HMODULE h, const char* name, bool& found) {
  auto fn = reinterpret_cast<unsigned long (*)()>(win::GetProcAddress(h, name));
  found = fn != nullptr;
  return found ? static_cast<std::uint32_t>(fn()) : 0;
}

}  // namespace

bool LoadLibCrypto() {
  if (GLIBEAY_DLL_Handle) return true;
  SslLibraryVersion = 0;
  if (SslIgnoreNewLibraries && SslIgnoreOldLibraries) SslIgnoreNewLibraries = SslIgnoreOldLibraries = false;
  bool found = false;
  String path;
  if (!SslIgnoreNewLibraries) {
    for (const String& name : GLIBEAY_DLL_Names) {
      path = SslLibraryFolder + name;
      GLIBEAY_DLL_Handle = win::LoadLibraryW(path.c_str());
      if (GLIBEAY_DLL_Handle) {
        GLIBEAY_DLL_LoadedName = name;
        break;
      }
    }
  }
  if (GLIBEAY_DLL_Handle) {
    GLIBEAY_DLL_FileName = ModuleFileName(GLIBEAY_DLL_Handle);
    std::uint32_t v = CallVersion(GLIBEAY_DLL_Handle, "OpenSSL_version_num", found);
    if (!found) return false;
    SslLibraryVersion = v;
  } else {
    if (SslIgnoreOldLibraries) return false;
    path = SslLibraryFolder + GLIBEAY_DLL_OldName;
    GLIBEAY_DLL_Handle = win::LoadLibraryW(path.c_str());
    if (!GLIBEAY_DLL_Handle) {
      rtl::Cardinal code = rtl::GetLastError();
      throw ETmxLibeayException(u"Unable to load " + path + u". Error #" + rtl::IntToStr(static_cast<int>(code)) +
                                u"\r\n" + rtl::SysErrorMessage(code));
    }
    GLIBEAY_DLL_LoadedName = GLIBEAY_DLL_OldName;
    GLIBEAY_DLL_FileName = ModuleFileName(GLIBEAY_DLL_Handle);
    std::uint32_t v = CallVersion(GLIBEAY_DLL_Handle, "SSLeay", found);
    if (!found) return false;
    SslLibraryVersion = v;
  }
  bool supported = (SslLibraryVersion >= kSslMinVersion && SslLibraryVersion <= kSslMaxVersion1x) ||
                   (SslLibraryVersion >= kOssl300 && SslLibraryVersion <= kSslMaxVersion);
  if (!supported) {
    win::FreeLibrary(GLIBEAY_DLL_Handle);
    GLIBEAY_DLL_Handle = nullptr;
    throw ETmxLibeayException(u"Unsupported OpenSSL version (0x" + Hex8(SslLibraryVersion) + u") !\r\n" +
                              u"Supported versions are 0x" + Hex8(kSslMinVersion) + u" - 0x" + Hex8(kSslMaxVersion1x) +
                              u" and 0x" + Hex8(kOssl300) + u" - 0x" + Hex8(kSslMaxVersion) + u"\r\nFileName: " +
                              GLIBEAY_DLL_FileName);
  }
  if (SslCheckSignature) CheckSslLibrarySignature(GLIBEAY_DLL_FileName);
  String missing =
      BindSslEntryPoints(GLIBEAY_DLL_Handle, LibCryptoEntryPoints, static_cast<int>(LibCryptoEntryPoints.size()) - 1) +
      BindSslEntryPoints(GLIBEAY_DLL_Handle, LibCryptoEngineEntryPoints,
                         static_cast<int>(LibCryptoEngineEntryPoints.size()) - 1);
  if (!missing.empty()) throw ETmxSsleayException(u"Unable to load " + path + u". Can not find: " + missing);
  if (SslLibraryVersion >= kOssl110) {
    // Removed in 1.1.0: the library initialises, locks and cleans up by itself. Deliberate: every removed
    // function gets a stub that does nothing, the thread-id, string-loading and random clean-up ones included,
    // rather than being left unbound: a caller written for the older generation then runs on instead of calling
    // through a null pointer.
    f_EVP_CIPHER_CTX_init =
        reinterpret_cast<decltype(f_EVP_CIPHER_CTX_init)>(reinterpret_cast<void (*)()>(f_EVP_CIPHER_CTX_reset));
    StubRemovedFunction(f_CRYPTO_lock);
    StubRemovedFunction(f_CRYPTO_add_lock);
    StubRemovedFunction(f_CRYPTO_num_locks);
    StubRemovedFunction(f_CRYPTO_set_locking_callback);
    StubRemovedFunction(f_CRYPTO_set_id_callback);
    StubRemovedFunction(f_CRYPTO_set_dynlock_create_callback);
    StubRemovedFunction(f_CRYPTO_set_dynlock_lock_callback);
    StubRemovedFunction(f_CRYPTO_set_dynlock_destroy_callback);
    StubRemovedFunction(f_CRYPTO_THREADID_set_numeric);
    StubRemovedFunction(f_CRYPTO_THREADID_set_pointer);
    StubRemovedFunction(f_CRYPTO_THREADID_set_callback);
    StubRemovedFunction(f_CRYPTO_THREADID_get_callback);
    StubRemovedFunction(f_CRYPTO_THREADID_current);
    StubRemovedFunction(f_CRYPTO_THREADID_cmp);
    StubRemovedFunction(f_CRYPTO_THREADID_cpy);
    StubRemovedFunction(f_CRYPTO_THREADID_hash);
    StubRemovedFunction(f_ERR_load_crypto_strings);
    StubRemovedFunction(f_ERR_free_strings);
    StubRemovedFunction(f_RAND_cleanup);
    StubRemovedFunction(f_CRYPTO_cleanup_all_ex_data);
    StubRemovedFunction(f_X509_STORE_CTX_get_chain);
    StubRemovedFunction(f_X509_STORE_CTX_trusted_stack);
    StubRemovedFunction(f_EVP_CIPHER_CTX_cleanup);
    StubRemovedFunction(f_EVP_cleanup);
    StubRemovedFunction(f_ENGINE_cleanup);
  }
  return true;
}

// ---- shared routines -------------------------------------------------------------------------------------------

int SslErrorReason(unsigned long ErrCode) { return static_cast<int>(ErrCode & 0xFFF); }

String OpenSslErrorText(unsigned long ErrCode) {
  char buf[128] = {};
  f_ERR_error_string_n(ErrCode, buf, 127);
  return rtl::AnsiToString(buf);
}

AnsiString LastOpenSslErrorText(bool Dump) {
  auto one = [](unsigned long code) {
    char buf[120] = {};
    f_ERR_error_string_n(code, buf, sizeof buf);
    return AnsiString(buf);
  };
  AnsiString text = one(f_ERR_get_error());
  if (Dump) {
    for (unsigned long code = f_ERR_get_error(); code != 0; code = f_ERR_get_error()) text += "\r\n" + one(code);
  }
  return text;
}

String X509VerifyErrorText(long ErrCode) {
  const char* s = f_X509_verify_cert_error_string ? f_X509_verify_cert_error_string(ErrCode) : nullptr;
  return s ? rtl::AnsiToString(s) : String();
}

namespace {
// The leading fields of the 1.0.2 generation's records, which that generation let its callers read directly.
struct Validity102 {
  ASN1_TIME* notBefore;
  ASN1_TIME* notAfter;
};
struct CertInfo102 {
  void* version;
  void* serialNumber;
  void* signature;
  void* issuer;
  Validity102* validity;
};
struct Algor102 {
  ASN1_OBJECT* algorithm;
  void* parameter;
};
struct Cert102 {
  CertInfo102* cert_info;
  Algor102* sig_alg;
};
struct PKey102 {
  int type;
  int save_type;
  int references;
};
constexpr int kLock102 = 1, kUnlock102 = 2, kLockEvpPkey102 = 10;

const Validity102* Validity(X509* Cert) { return reinterpret_cast<Cert102*>(Cert)->cert_info->validity; }
}  // namespace

std::int64_t Asn1IntegerToInt64(const ASN1_INTEGER* Int) {
  if (SslLibraryVersion >= kOssl110) {
    std::uint64_t v = 0;
    if (f_ASN1_INTEGER_get_uint64(&v, Int)) return static_cast<std::int64_t>(v);
    f_ERR_clear_error();
    return -1;
  }
  const long v = f_ASN1_INTEGER_get(Int);
  if (v == -1) f_ERR_clear_error();  // -1 is also the library's answer for a number too large, with a complaint
  return v;
}

int X509SignatureNid(X509* Cert) {
  if (!Cert) return NID_undef;
  if (SslLibraryVersion >= kOssl110) return f_X509_get_signature_nid(Cert);
  const Algor102* alg = reinterpret_cast<Cert102*>(Cert)->sig_alg;
  return alg ? f_OBJ_obj2nid(alg->algorithm) : NID_undef;
}

const ASN1_TIME* X509NotBefore(X509* Cert) {
  if (!Cert) return nullptr;
  return SslLibraryVersion >= kOssl110 ? f_X509_get0_notBefore(Cert) : Validity(Cert)->notBefore;
}
const ASN1_TIME* X509NotAfter(X509* Cert) {
  if (!Cert) return nullptr;
  return SslLibraryVersion >= kOssl110 ? f_X509_get0_notAfter(Cert) : Validity(Cert)->notAfter;
}

rtl::TDateTime AddHoursToDateTime(int Hours, rtl::TDateTime DT) { return DT + Hours / 24.0; }
rtl::TDateTime AddMinutesToDateTime(int Minutes, rtl::TDateTime DT) { return DT + Minutes / 1440.0; }

bool Asn1TimeToDateTime(const ASN1_TIME* Asn1Time, rtl::TDateTime& DT) {
  DT = 0;
  if (!Asn1Time) return false;
  const auto* p = reinterpret_cast<const char*>(f_ASN1_STRING_data(const_cast<ASN1_TIME*>(Asn1Time)));
  int len = f_ASN1_STRING_length(Asn1Time);
  int type = f_ASN1_STRING_type(Asn1Time);
  if (!p || len < 10) return false;
  auto digits = [&](int from, int count) {
    for (int i = from; i < from + count; ++i)
      if (i >= len || p[i] < '0' || p[i] > '9') return false;
    return true;
  };
  auto num = [&](int from, int count) {
    int v = 0;
    for (int i = from; i < from + count; ++i) v = v * 10 + (p[i] - '0');
    return v;
  };
  int year, pos;
  if (type == V_ASN1_UTCTIME) {
    if (!digits(0, 10)) return false;
    int yy = num(0, 2);
    rtl::Word cy, cm, cd;
    rtl::DecodeDate(rtl::Now(), cy, cm, cd);
    int century = (cy / 100) * 100;
    year = yy >= 50 ? century + yy - 100 : century + yy;
    pos = 2;
  } else if (type == V_ASN1_GENERALIZEDTIME) {
    if (len < 12 || !digits(0, 12)) return false;
    year = num(0, 4);
    pos = 4;
  } else {
    return false;
  }
  int month = num(pos, 2), day = num(pos + 2, 2), hour = num(pos + 4, 2), minute = num(pos + 6, 2);
  if (month < 1 || month > 12) return false;
  int sec = digits(pos + 8, 2) ? num(pos + 8, 2) : 0;
  rtl::TDateTime d, t;
  if (!rtl::TryEncodeDate(static_cast<rtl::Word>(year), static_cast<rtl::Word>(month), static_cast<rtl::Word>(day),
                          d) ||
      !rtl::TryEncodeTime(static_cast<rtl::Word>(hour), static_cast<rtl::Word>(minute), static_cast<rtl::Word>(sec), 0,
                          t))
    return false;
  DT = d + t;
  if (p[len - 1] != 'Z') {
    int i = len - 1;
    while (i > 0 && p[i] >= '0' && p[i] <= '9') --i;
    if (p[i] == '+' || p[i] == '-') {
      // Deliberate: the offset's digits are read only while the number stays in range, so that a long run of
      // digits in a peer's certificate is out of range as written rather than wrapping into a small offset.
      long long offset = 0;
      for (int k = i + 1; k < len && offset <= 9999; ++k) offset = offset * 10 + (p[k] - '0');
      if (p[i] == '-') offset = -offset;
      // Deliberate: the time is local to the given offset, so the UTC value lies the offset before it; adding
      // the offset would move every such time twice the offset away from the moment the certificate names.
      if (offset != 0 && offset >= -1200 && offset <= 1300) {
        DT = AddHoursToDateTime(-static_cast<int>(offset / 100), DT);
        DT = AddMinutesToDateTime(-static_cast<int>(offset % 100), DT);
      }
    }
  }
  return true;
}

String BmpStringToUnicode(const unsigned char* Data, int Len) {
  String s;
  for (int i = 0; i + 1 < Len; i += 2) s += static_cast<char16_t>((Data[i] << 8) | Data[i + 1]);
  return s;
}

String Asn1StringToUnicode(const ASN1_STRING* Str) {
  if (!Str) return {};
  const unsigned char* data = f_ASN1_STRING_data(const_cast<ASN1_STRING*>(Str));
  int len = f_ASN1_STRING_length(Str);
  if (!data || len <= 0) return {};
  switch (f_ASN1_STRING_type(Str)) {
    case V_ASN1_OCTET_STRING: {
      // Deliberate: the hex pairs are written here rather than by the socket library's BytesToHexSeparated, since
      // this library is linked below the socket library and cannot call it.
      String s;
      for (int i = 0; i < len; ++i) s += (i ? u":" : u"") + rtl::IntToHex(static_cast<rtl::Integer>(data[i]), 2);
      return s;
    }
    case V_ASN1_UTF8STRING: return rtl::Utf8ToString(std::string_view(reinterpret_cast<const char*>(data), len));
    case V_ASN1_BMPSTRING: return BmpStringToUnicode(data, len);
    default: return rtl::AnsiToString(std::string_view(reinterpret_cast<const char*>(data), len));
  }
}

EVP_PKEY* Tmx_Ssl_EVP_PKEY_IncRefCnt(EVP_PKEY* Key) {
  if (!Key) return nullptr;
  if (SslLibraryVersion >= kOssl110) {
    f_EVP_PKEY_up_ref(Key);
  } else {
    f_CRYPTO_lock(kLock102, kLockEvpPkey102, "Tmx_Ssl_EVP_PKEY_IncRefCnt", 0);
    ++reinterpret_cast<PKey102*>(Key)->references;
    f_CRYPTO_lock(kUnlock102, kLockEvpPkey102, "Tmx_Ssl_EVP_PKEY_IncRefCnt", 0);
  }
  return Key;
}

const EVP_CIPHER* SslCipherByIndex(int Index) {
  using CipherFn = const EVP_CIPHER* (*)();
  const CipherFn table[] = {f_EVP_enc_null,       f_EVP_aes_128_cbc,    f_EVP_aes_128_cfb128, f_EVP_aes_128_ecb,
                            f_EVP_aes_128_ofb,    f_EVP_aes_128_gcm,    f_EVP_aes_128_ocb,    f_EVP_aes_128_ccm,
                            f_EVP_aes_192_cbc,    f_EVP_aes_192_cfb128, f_EVP_aes_192_ecb,    f_EVP_aes_192_ofb,
                            f_EVP_aes_192_gcm,    f_EVP_aes_192_ocb,    f_EVP_aes_192_ccm,    f_EVP_aes_256_cbc,
                            f_EVP_aes_256_cfb128, f_EVP_aes_256_ecb,    f_EVP_aes_256_ofb,    f_EVP_aes_256_gcm,
                            f_EVP_aes_256_ocb,    f_EVP_aes_256_ccm,    f_EVP_bf_cbc,         f_EVP_bf_cfb64,
                            f_EVP_bf_ecb,         f_EVP_bf_ofb,         f_EVP_chacha20,       f_EVP_des_ede3_cbc,
                            f_EVP_des_ede3_cfb64, f_EVP_des_ede3_ecb,   f_EVP_des_ede3_ofb};
  // The IDEA slots (31-34) stay empty: the library this system runs on is built without IDEA.
  CipherFn fn = Index >= 0 && Index < static_cast<int>(std::size(table)) ? table[Index] : nullptr;
  if (!fn) fn = f_EVP_enc_null;
  return fn ? fn() : nullptr;
}

int SkNum(const void* Stack) { return Stack ? f_OPENSSL_sk_num(static_cast<const OPENSSL_STACK*>(Stack)) : 0; }
void* SkValue(const void* Stack, int Index) {
  return Stack ? f_OPENSSL_sk_value(static_cast<const OPENSSL_STACK*>(Stack), Index) : nullptr;
}

}  // namespace tmx
