#include "tls/TamrelixSslContext.h"

#include <dirent.h>
#include <cstring>
#include <sys/stat.h>

#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace tmx {

const char16_t* const TSslContext::kDefaultDHParams =
    u"-----BEGIN DH PARAMETERS-----\r\n"
    u"MIICCAKCAgEA//////////+t+FRYortKmq/cViAnPTzx2LnFg84tNpWp4TZBFGQz\r\n"
    u"+8yTnc4kmz75fS/jY2MMddj2gbICrsRhetPfHtXV/WVhJDP1H18GbtCFY2VVPe0a\r\n"
    u"87VXE15/V8k1mE8McODmi3fipona8+/och3xWKE2rec1MKzKT0g6eXq8CrGCsyT7\r\n"
    u"YdEIqUuyyOP7uWrat2DX9GgdT0Kj3jlN9K5W7edjcrsZCwenyO4KbXCeAvzhzffi\r\n"
    u"7MA0BM0oNC9hkXL+nOmFg/+OTxIy7vKBg8P+OxtMb61zO7X8vC7CIAXFjvGDfRaD\r\n"
    u"ssbzSibBsu/6iGtCOGEfz9zeNVs7ZRkDW7w09N75nAI4YbRvydbmyQd62R0mkff3\r\n"
    u"7lmMsPrBhtkcrv4TCYUTknC0EwyTvEN5RPT9RFLi103TZPLiHnH1S/9croKrnJ32\r\n"
    u"nuhtK8UiNjoNq8Uhl5sN6todv5pC1cRITgq80Gv6U93vPBsg7j/VnXwl5B0rZp4e\r\n"
    u"8W5vUsMWTfT7eTDp5OWIV7asfV9C1p9tGHdjzx1VA0AEh/VbpX4xzHpxNciG77Qx\r\n"
    u"iu1qHgEtnmgyqQdgCpGBMMRtx3j5ca0AOAkpmaMzy4t6Gh25PXFAADwqTs6p+Y0K\r\n"
    u"zAqCkc3OyX3Pjsm1Wn+IpGtNtahR9EGC4caKAH5eZV9q//////////8CAQI=\r\n"
    u"-----END DH PARAMETERS-----\r\n";

namespace {

String Quoted(const String& s) { return u"\"" + s + u"\""; }
bool FileExists(const String& f) { return rtl::FileSize(f) >= 0; }
bool DirExists(const String& d) {
  struct stat st {};
  return ::stat(rtl::StringToUtf8(d).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Option words by member ordinal: below 1.1.0, and from 1.1.0 (0: dropped).
constexpr std::uint64_t kOptions102[] = {
    0x400000, 0x1,        0x2,      0x8,      0,         0x20,      0,         0x80,       0x100,     0x200,
    0x800000, 0x800,      0x100000, 0x200000, 0x1000000, 0x2000000, 0x4000000, 0,          0,         0x20000000,
    0x10000,  0x40000000, 0x40000,  0x20000,  0x10,      0x40,      0x8000,    0x10000000, 0x8000000, 0x80000};
constexpr std::uint64_t kOptions110[] = {
    0x400000,  0,         0, 0, 0, 0,       0, 0,       0,       0,    0x800000, 0x800,  0,          0,         0,
    0x2000000, 0x4000000, 0, 0, 0, 0x10000, 0, 0x40000, 0x20000, 0x10, 0x40,     0x8000, 0x10000000, 0x8000000, 0};
constexpr std::uint64_t kOptions2[] = {0x400000,  0x40000000, 0x10000,   0x20000,    0x80000,  0x4000, 0x2000000,
                                       0x4000000, 0x10000000, 0x8000000, 0x20000000, 0x800000, 0x800,  0x40000,
                                       0x10,      0x40,       0x8000,    0x4,        0x400};
constexpr std::uint64_t kNoProtocolBits = 0x02000000 | 0x04000000 | 0x10000000 | 0x08000000;

std::recursive_mutex gPasswordLock, gVerifyLock, gRemoveLock, gNewLock, gGetLock, gClientCertLock, gAlpnLock;
bool gBuiltinEnginesRegistered = false;

// A library callback must not let an exception unwind through the library's frames.
template <class R, class F>
R Guarded(R onError, F&& f) {
  try {
    return f();
  } catch (...) {
    return onError;
  }
}

TSslContext* ContextOfPassword(void* userdata) { return static_cast<TSslContext*>(userdata); }

}  // namespace

int SslVerProtocolNumber(TSslVerMethod V) {
  static const int n[] = {0x300, 0x301, 0x302, 0x303, 0x304, 0x304};
  return n[static_cast<int>(V)];
}

const char16_t* SslVerMethodName(TSslVerMethod V) {
  static const char16_t* const n[] = {u"sslVerSSL3",   u"sslVerTLS1",   u"sslVerTLS1_1",
                                      u"sslVerTLS1_2", u"sslVerTLS1_3", u"sslVerMax"};
  return n[static_cast<int>(V)];
}

const char16_t* SslVersionMethodName(TSslVersionMethod V) {
  static const char16_t* const n[] = {u"sslV2",       u"sslV2_CLIENT",       u"sslV2_SERVER",
                                      u"sslV3",       u"sslV3_CLIENT",       u"sslV3_SERVER",
                                      u"sslTLS_V1",   u"sslTLS_V1_CLIENT",   u"sslTLS_V1_SERVER",
                                      u"sslV23",      u"sslV23_CLIENT",      u"sslV23_SERVER",
                                      u"sslTLS_V1_1", u"sslTLS_V1_1_CLIENT", u"sslTLS_V1_1_SERVER",
                                      u"sslTLS_V1_2", u"sslTLS_V1_2_CLIENT", u"sslTLS_V1_2_SERVER",
                                      u"sslBestVer",  u"sslBestVer_CLIENT",  u"sslBestVer_SERVER"};
  return n[static_cast<int>(V)];
}

const char16_t* SslSecLevelName(TSslSecLevel V) {
  static const char16_t* const n[] = {u"sslSecLevelAny",     u"sslSecLevel80bits",  u"sslSecLevel112bits",
                                      u"sslSecLevel128bits", u"sslSecLevel192bits", u"sslSecLevel256bits"};
  return n[static_cast<int>(V)];
}

std::uint64_t SslOptionsWord(TSslOptions Options, bool From110) {
  std::uint64_t w = 0;
  for (int i = 0; i < 30; ++i)
    if (Options & (std::uint64_t{1} << i)) w |= From110 ? kOptions110[i] : kOptions102[i];
  return w;
}

std::uint64_t SslOptions2Word(TSslOptions2 Options) {
  std::uint64_t w = 0;
  for (int i = 0; i < 19; ++i)
    if (Options & (std::uint64_t{1} << i)) w |= kOptions2[i];
  return w;
}

TSslCallbackTarget* SslTargetOf(const SSL* Ssl) {
  return Ssl ? static_cast<TSslCallbackTarget*>(f_SSL_get_ex_data(Ssl, 0)) : nullptr;
}

// ---- callbacks ---------------------------------------------------------------------------------------------------

namespace {

int SslPasswordCallback(char* buf, int size, int /*rwflag*/, void* userdata) {
  std::lock_guard lock(gPasswordLock);
  return Guarded(0, [&] {
    TSslContext* ctx = ContextOfPassword(userdata);
    if (!ctx || ctx->SslPassPhrase().empty()) return 0;
    AnsiString pw = ctx->PasswordConvert(ctx->SslPassPhrase());
    if (static_cast<int>(pw.size()) + 1 > size) return 0;
    std::memcpy(buf, pw.c_str(), pw.size() + 1);
    return static_cast<int>(pw.size());
  });
}

int SslEngineUiReader(UI* ui, UI_STRING* uis) {
  std::lock_guard lock(gPasswordLock);
  return Guarded(0, [&] {
    auto* ctx = static_cast<TSslContext*>(f_UI_get_ex_data(ui, 0));
    AnsiString pw = ctx ? rtl::StringToAnsi(ctx->SslPassPhrase()) : AnsiString();
    f_UI_set_result(ui, uis, pw.c_str());
    return 1;
  });
}

int SslVerifyCallback(int ok, X509_STORE_CTX* store) {
  std::lock_guard lock(gVerifyLock);
  return Guarded(0, [&] {
    auto* ssl = static_cast<SSL*>(f_X509_STORE_CTX_get_ex_data(store, f_SSL_get_ex_data_X509_STORE_CTX_idx()));
    TSslCallbackTarget* t = SslTargetOf(ssl);
    if (!t) return ok;
    t->CallbackEnter();
    try {
      X509* cert = f_X509_STORE_CTX_get_current_cert(store);
      TX509List* chain = t->SslCertChainList();
      int err = f_X509_STORE_CTX_get_error(store);
      TX509Base* obj = chain->Find(cert);
      if (!obj) {
        obj = chain->Add(cert);
        obj->SetFirstVerifyResult(err);
      }
      obj->SetVerifyResult(err);
      obj->SetVerifyDepth(f_X509_STORE_CTX_get_error_depth(store));
      chain->SetLastVerifyResult(err);
      t->SslCallbackLog(TLogOption::loSslInfo, u"VCB> VerifyPeer: Subject = " + obj->SubjectOneLine());
      t->SslCallbackLog(TLogOption::loSslInfo, u"VCB> VerifyPeer: Serial  = $" + obj->SerialNumHex());
      t->SslCallbackLog(TLogOption::loSslInfo, u"VCB> VerifyPeer: Error   = " + obj->VerifyErrMsg());
      t->SetSslVerifyResult(err);
      t->TriggerSslVerifyPeer(ok, obj);
      if (ok) t->SetSslVerifyResult(0);
    } catch (...) {
      t->CallbackLeave();
      throw;
    }
    t->CallbackLeave();
    return ok;
  });
}

}  // namespace

int SslContextClientCertCallback(SSL* ssl, X509** x509, EVP_PKEY** pkey) {
  std::lock_guard lock(gClientCertLock);
  return Guarded(0, [&] {
    TSslCallbackTarget* t = SslTargetOf(ssl);
    if (!t) return 0;
    int result = 0;
    t->CallbackEnter();
    try {
      bool assigned = false;
      TX509Base* cert = t->TriggerSslCliCertRequest(assigned);
      if (assigned && cert && cert->IsCertLoaded() && cert->IsPKeyLoaded()) {
        *x509 = f_X509_dup(cert->GetX509());
        *pkey = Tmx_Ssl_EVP_PKEY_IncRefCnt(cert->PrivateKey());
        result = 1;
      }
    } catch (...) {  // the application's handler may fail: no certificate is sent then
    }
    t->CallbackLeave();
    return result;
  });
}

namespace {

int SslNewSessionCallback(SSL* ssl, SSL_SESSION* sess) {
  std::lock_guard lock(gNewLock);
  return Guarded(0, [&] {
    TSslCallbackTarget* t = SslTargetOf(ssl);
    if (!t) return 0;  // no socket: the library keeps the session to itself
    t->SslCallbackLog(TLogOption::loSslInfo, u"NSCB> New session created");
    int result = 0;
    t->CallbackEnter();
    try {
      if (t->IsServerMode()) {
        unsigned len = 0;
        const unsigned char* id = f_SSL_SESSION_get_id(sess, &len);
        result = t->TriggerSslSvrNewSession(sess, id, len) ? 1 : 0;
      } else {
        bool reused = SslSessionReusedReport(ssl) == 1;
        bool assigned = false;
        SSL_SESSION* current = f_SSL_get_session(ssl);
        bool incRef = t->TriggerSslCliNewSession(current, reused, assigned);
        if (assigned && incRef && current) {
          f_SSL_get1_session(ssl);
          result = 1;
        }
      }
    } catch (...) {
      t->CallbackLeave();
      throw;
    }
    t->CallbackLeave();
    return result;
  });
}

SSL_SESSION* SslGetSessionCallback(SSL* ssl, const unsigned char* id, int len, int* copy) {
  std::lock_guard lock(gGetLock);
  return Guarded<SSL_SESSION*>(nullptr, [&]() -> SSL_SESSION* {
    TSslCallbackTarget* t = SslTargetOf(ssl);
    if (!t) return nullptr;
    t->SslCallbackLog(TLogOption::loSslInfo, u"GSCB> Get session");
    bool incRef = *copy != 0;
    SSL_SESSION* s = t->TriggerSslSvrGetSession(id, len, incRef);
    *copy = incRef ? 1 : 0;
    return s;
  });
}

void SslRemoveSessionCallback(SSL_CTX* sslCtx, SSL_SESSION* sess) {
  std::lock_guard lock(gRemoveLock);
  Guarded(0, [&] {
    auto* ctx = static_cast<TSslContext*>(f_SSL_CTX_get_ex_data(sslCtx, 0));
    if (!ctx) return 0;
    ctx->LogSslInfo(u"RSCB> Session removed");
    if (ctx->OnRemoveSession) ctx->OnRemoveSession(ctx, sess);
    return 0;
  });
}

std::vector<String> ParseAlpnWire(const unsigned char* in, unsigned len) {
  std::vector<String> names;
  for (unsigned i = 0; i < len;) {
    unsigned n = in[i++];
    if (n == 0 || i + n > len) break;
    names.push_back(rtl::AnsiToString(std::string_view(reinterpret_cast<const char*>(in + i), n)));
    i += n;
  }
  return names;
}

int SslAlpnSelectCallback(SSL* ssl, const unsigned char** out, unsigned char* outlen, const unsigned char* in,
                          unsigned inlen, void* /*arg*/) {
  std::lock_guard lock(gAlpnLock);
  *outlen = 0;
  return Guarded(SSL_TLSEXT_ERR_NOACK, [&] {
    TSslCallbackTarget* t = SslTargetOf(ssl);
    std::vector<String> names = ParseAlpnWire(in, inlen);
    if (!t || names.empty()) return SSL_TLSEXT_ERR_NOACK;
    String joined;
    rtl::TStringList list;
    for (const String& n : names) {
      joined += (joined.empty() ? u"" : u",") + n;
      list.Add(n);
    }
    t->SslCallbackLog(TLogOption::loSslInfo, u"AlpnCB> Protocols: " + joined);
    String sel;
    TTlsExtError err = TTlsExtError::teeNoAck;
    t->TriggerSslAlpnSelect(&list, sel, err);
    if (sel.empty()) return static_cast<int>(err);
    // The library reads the selection after we return: point into the offered list, which outlives the call.
    AnsiString want = rtl::StringToAnsi(sel);
    for (unsigned i = 0; i < inlen;) {
      unsigned n = in[i];
      if (n == want.size() && std::memcmp(in + i + 1, want.data(), n) == 0) {
        *out = in + i + 1;
        *outlen = static_cast<unsigned char>(n);
        return static_cast<int>(err);
      }
      i += 1 + n;
    }
    return SSL_TLSEXT_ERR_NOACK;  // a protocol the client did not offer cannot be selected
  });
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------------------------

TSslContext::TSslContext(rtl::TComponent* AOwner) : TSslBaseComponent(AOwner) {
  FSslCertX509 = new TX509Base(this);
  FSslDHParamLines = kDefaultDHParams;
}

TSslContext::~TSslContext() {
  try {
    DeInitContext();
  } catch (...) {
  }
}

void TSslContext::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  TSslBaseComponent::Notification(AComponent, Operation);
  if (Operation == rtl::TOperation::opRemove && AComponent == FCtxEngine) FCtxEngine = nullptr;
}

void TSslContext::SetCtxEngine(TSslEngine* Value) {
  if (FCtxEngine) FCtxEngine->RemoveFreeNotification(this);
  FCtxEngine = Value;
  if (Value) Value->FreeNotification(this);
}

void TSslContext::RequireCtx() const {
  if (!FSslCtx) throw ESslContextException(u"SSL context not initialized");
}

void TSslContext::LogAndRaise(const String& Text) {
  // The exception carries the oldest error of the failure; the log gets the whole list, one error a line.
  unsigned long oldest = f_ERR_peek_error();
  String message = StoreLibraryError(Text);
  if (oldest != 0 && LogOptionEnabled(TLogOption::loSslErr))
    WriteDebugLog(TLogOption::loSslErr, OpenSslErrorText(oldest));
  LogSslErrors({});
  throw ESslContextException(message);
}

// ---- context creation -----------------------------------------------------------------------------------------

SSL_CTX* TSslContext::NewSslCtx() {
  if (SslLibraryVersion >= kOssl110) return f_SSL_CTX_new(f_TLS_method());
  // A limited protocol range is enforced with option bits on the version-flexible method (see SetProtoSec).
  if (FSslMinVersion > TSslVerMethod::sslVerSSL3 && FSslMaxVersion >= FSslMinVersion &&
      FSslMaxVersion < TSslVerMethod::sslVerMax)
    return f_SSL_CTX_new(f_SSLv23_method());
  int v = static_cast<int>(FSslVersionMethod);
  if (v <= static_cast<int>(TSslVersionMethod::sslV2_SERVER)) throw ESslContextException(u"SSLv2 not supported");
  if (v > static_cast<int>(TSslVersionMethod::sslBestVer_SERVER))
    throw ESslContextException(u"Unknown SslVersionMethod");
  // The values come in threes (generic, client, server), one three per protocol, from SSLv3 on.
  using Method = const SSL_METHOD* (*)();
  const Method methods[][3] = {{f_SSLv3_method, f_SSLv3_client_method, f_SSLv3_server_method},
                               {f_TLSv1_method, f_TLSv1_client_method, f_TLSv1_server_method},
                               {f_SSLv23_method, f_SSLv23_client_method, f_SSLv23_server_method},
                               {f_TLSv1_1_method, f_TLSv1_1_client_method, f_TLSv1_1_server_method},
                               {f_TLSv1_2_method, f_TLSv1_2_client_method, f_TLSv1_2_server_method},
                               {f_SSLv23_method, f_SSLv23_client_method, f_SSLv23_server_method}};
  LogSslInfo(String(u"SslVersionMethod: ") + SslVersionMethodName(FSslVersionMethod));
  return f_SSL_CTX_new(methods[v / 3 - 1][v % 3]());
}

void TSslContext::InitContext() {
  InitializeSsl();
  std::lock_guard lock(FLock);
  LogSslInfo(u"Init SSL Context, OpenSSL version: " + rtl::AnsiToString(f_OpenSSL_version(0)));
  if (FAutoEnableBuiltinEngines && !gBuiltinEnginesRegistered) {
    f_ENGINE_register_all_complete();
    gBuiltinEnginesRegistered = true;
  }
  if (!FSslCtx) {
    FSslCtx = NewSslCtx();
    if (!FSslCtx) throw ESslContextException(u"Failed to initialize context");
  }
  rtl::ScopeExit unmade([this] {  // a context that failed to initialise is not kept
    f_SSL_CTX_free(FSslCtx);
    FSslCtx = nullptr;
  });
  if (OnBeforeInit) OnBeforeInit(this);
  if (FSslCliSecurity != TSslCliSecurity::sslCliSecIgnore)
    ApplyCliSecurity();
  else
    SetProtoSec();
  if (FCtxEngine && FCtxEngine->HasCapability(TSslEngineCtxCapability::eccLoadPrivKey)) {
    LoadPKeyFromEngine(FCtxEngine);
  } else {
    f_SSL_CTX_set_default_passwd_cb(FSslCtx, SslPasswordCallback);
    f_SSL_CTX_set_default_passwd_cb_userdata(FSslCtx, this);
    if (!FSslCertX509->IsPKeyLoaded()) {
      if (FSslPrivKeyLines.empty() || !FSslPrivKeyFile.empty())
        LoadPKeyFromFile(FSslPrivKeyFile);
      else
        LoadPKeyFromString(FSslPrivKeyLines);
    }
  }
  if (FSslCertX509->IsCertLoaded() || FSslCertX509->IsInterLoaded())
    SslSetCertX509();
  else if (FSslCertLines.empty() || !FSslCertFile.empty())
    LoadCertFromChainFile(FSslCertFile);
  else
    LoadCertFromString(FSslCertLines);
  if (!FSslCertX509->IsInterLoaded()) {
    if (FSslCALines.empty() || !FSslCAFile.empty() || !FSslCAPath.empty())
      LoadVerifyLocations(FSslCAFile, FSslCAPath);
    else
      LoadCAFromString(FSslCALines);
  }
  LoadCrlFromFile(FSslCRLFile);
  LoadCrlFromPath(FSslCRLPath);
  SslCtxSetMode(FSslCtx, SSL_MODE_AUTO_RETRY);
  if (FSslDHParamLines.empty() || !FSslDHParamFile.empty())
    LoadDHParamsFromFile(FSslDHParamFile);
  else
    LoadDHParamsFromString(FSslDHParamLines);
  if (SslLibraryVersion < kOssl110) {
    if (FSslECDHMethod == TSslECDHMethod::sslECDHAuto) {
      if (SslCtxSetEcdhAuto(FSslCtx, true) == 0)
        RaiseSslError<ESslContextException>(u"Error setting auto elliptic curve");
    } else if (FSslECDHMethod != TSslECDHMethod::sslECDHNone) {
      static const int curves[] = {0, 0, 415, 715, 716};
      EC_KEY* key = f_EC_KEY_new_by_curve_name(curves[static_cast<int>(FSslECDHMethod)]);
      if (!key) RaiseSslError<ESslContextException>(u"Error getting elliptic curve key");
      long r = f_SSL_CTX_ctrl(FSslCtx, SSL_CTRL_SET_TMP_ECDH, 0, key);
      f_EC_KEY_free(key);
      if (r == 0) RaiseSslError<ESslContextException>(u"Error setting elliptic curve key");
    }
  }
  ApplyVerifyMode();
  if (FSslSessCacheModeValue != 0)
    f_SSL_CTX_ctrl(FSslCtx, SSL_CTRL_SET_SESS_CACHE_MODE, FSslSessCacheModeValue, nullptr);
  if (!(FSslSessCacheModeValue & sslSESS_CACHE_NO_INTERNAL_STORE)) {
    if (!f_SSL_CTX_set_ex_data(FSslCtx, 0, this)) RaiseSslError<ESslContextException>(u"SSL_CTX_set_ex_data failed");
    f_SSL_CTX_sess_set_remove_cb(FSslCtx, SslRemoveSessionCallback);
    if (FSslSessionCacheSize != 20480)
      f_SSL_CTX_ctrl(FSslCtx, SSL_CTRL_SET_SESS_CACHE_SIZE, FSslSessionCacheSize, nullptr);
  }
  if (FSslSessionTimeout != 0) f_SSL_CTX_set_timeout(FSslCtx, FSslSessionTimeout);
  f_SSL_CTX_sess_set_new_cb(FSslCtx, SslNewSessionCallback);
  f_SSL_CTX_sess_set_get_cb(FSslCtx, SslGetSessionCallback);
  if (!FSslDefaultSessionIDContext.empty()) {
    // All the bytes of the text's UTF-16 form, cut at the library's limit of 32 bytes.
    auto bytes = reinterpret_cast<const unsigned char*>(FSslDefaultSessionIDContext.data());
    unsigned n = static_cast<unsigned>(std::min<std::size_t>(FSslDefaultSessionIDContext.size() * 2, 32));
    if (!f_SSL_CTX_set_session_id_context(FSslCtx, bytes, n))
      RaiseSslError<ESslContextException>(u"ssl_ctx_set_session_id_context failed");
  }
  LogSslInfo(u"Set sslSESS_CACHE_SERVER");
  ApplySslAlpnProtocols();
  f_SSL_CTX_set_alpn_select_cb(FSslCtx, SslAlpnSelectCallback, this);
  unmade.Dismiss();
}

void TSslContext::DeInitContext() {
  {
    std::lock_guard lock(FLock);
    if (FSslCtx) {
      f_SSL_CTX_set_ex_data(FSslCtx, 0, nullptr);
      f_SSL_CTX_sess_set_remove_cb(FSslCtx, nullptr);
      f_SSL_CTX_sess_set_new_cb(FSslCtx, nullptr);
      f_SSL_CTX_sess_set_get_cb(FSslCtx, nullptr);
      f_SSL_CTX_set_default_passwd_cb(FSslCtx, nullptr);
      f_SSL_CTX_set_default_passwd_cb_userdata(FSslCtx, nullptr);
      f_SSL_CTX_free(FSslCtx);
      FSslCtx = nullptr;
    }
  }
  FinalizeSsl();
}

void TSslContext::SetProtoSec() {
  RequireCtx();
  bool from110 = SslLibraryVersion >= kOssl110;
  if (from110) {
    f_SSL_CTX_set_security_level(FSslCtx, static_cast<int>(FSslSecLevel));
    LogSslInfo(String(u"Set Security Level: ") + SslSecLevelName(FSslSecLevel));
  }
  std::uint64_t word = SslOptionsWord(FSslOptions, from110);
  if (from110 && FSslOptions2 != 0) word = SslOptions2Word(FSslOptions2);
  if (FSslMinVersion == TSslVerMethod::sslVerMax) FSslMinVersion = TSslVerMethod::sslVerSSL3;
  if (SslLibraryVersion < kOssl111) {
    if (FSslMinVersion > TSslVerMethod::sslVerTLS1_2) FSslMinVersion = TSslVerMethod::sslVerTLS1_2;
    if (FSslMaxVersion > TSslVerMethod::sslVerTLS1_2) FSslMaxVersion = TSslVerMethod::sslVerTLS1_2;
  }
  if (FSslMaxVersion >= FSslMinVersion) {
    if (from110) {
      f_SSL_CTX_ctrl(FSslCtx, SSL_CTRL_SET_MIN_PROTO_VERSION, SslVerProtocolNumber(FSslMinVersion), nullptr);
      f_SSL_CTX_ctrl(FSslCtx, SSL_CTRL_SET_MAX_PROTO_VERSION, SslVerProtocolNumber(FSslMaxVersion), nullptr);
      word &= ~kNoProtocolBits;
    } else {
      word &= ~kNoProtocolBits;
      switch (FSslMinVersion) {
        case TSslVerMethod::sslVerTLS1: word |= 0x02000000; break;
        case TSslVerMethod::sslVerTLS1_1: word |= 0x02000000 | 0x04000000; break;
        case TSslVerMethod::sslVerTLS1_2: word |= 0x02000000 | 0x04000000 | 0x10000000; break;
        default: break;
      }
      switch (FSslMaxVersion) {
        case TSslVerMethod::sslVerSSL3: word |= 0x04000000 | 0x10000000 | 0x08000000; break;
        case TSslVerMethod::sslVerTLS1: word |= 0x10000000 | 0x08000000; break;
        case TSslVerMethod::sslVerTLS1_1: word |= 0x08000000; break;
        default: break;
      }
    }
  }
  LogSslInfo(String(u"SslMinVersion: ") + SslVerMethodName(FSslMinVersion) + u", SslMaxVersion: " +
             SslVerMethodName(FSslMaxVersion));
  if (SslLibraryVersion <= kOssl110) word &= ~std::uint64_t{0x20};
  std::uint64_t actual =
      from110 ? f_SSL_CTX_set_options(FSslCtx, word)
              : static_cast<std::uint64_t>(f_SSL_CTX_ctrl(FSslCtx, 32, static_cast<long>(word), nullptr));
  if (actual != word && actual == 0 && word != 0) throw ESslContextException(u"Failed to set context options");
  if (FSslCipherList.empty()) throw ESslContextException(u"Cipher list empty");
  if (!f_SSL_CTX_set_cipher_list(FSslCtx, rtl::StringToAnsi(FSslCipherList).c_str()))
    RaiseSslError<ESslContextException>(u"Error loading cipher list");
  if (LogOptionEnabled(TLogOption::loSslInfo)) {
    auto bits = [](std::uint64_t w) {
      String s;
      for (int i = 0; i < 64; ++i)
        if (w & (std::uint64_t{1} << i))
          s += rtl::IntToHex(static_cast<rtl::Cardinal>(std::uint64_t{1} << i), 8) + u", ";
      return s;
    };
    LogSslInfo(u"SSL Options, Requested: " + bits(word));
    LogSslInfo(u"SSL Options, Actual: " + bits(actual));
    LogSslInfo(u"SSL Ciphers Available: \r\n" + SslGetAllCiphers());
  }
}

void TSslContext::ApplyCliSecurity() {
  static const char16_t* const kTls13 =
      u"TLS13-CHACHA20-POLY1305-SHA256:TLS13-AES-256-GCM-SHA384:TLS13-AES-128-GCM-SHA256:TLS13-AES-128-CCM-8-SHA256:"
      u"TLS13-AES-128-CCM-SHA256:";
  static const char16_t* const kListB =
      u"ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES128-GCM-"
      u"SHA256:ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES256-GCM-SHA384:DHE-RSA-AES128-GCM-SHA256:DHE-DSS-AES128-GCM-"
      u"SHA256:kEDH+AESGCM:ECDHE-RSA-AES128-SHA256:ECDHE-ECDSA-AES128-SHA256:ECDHE-RSA-AES128-SHA:ECDHE-ECDSA-AES128-"
      u"SHA:ECDHE-RSA-AES256-SHA384:ECDHE-ECDSA-AES256-SHA384:ECDHE-RSA-AES256-SHA:ECDHE-ECDSA-AES256-SHA:DHE-RSA-"
      u"AES128-SHA256:DHE-RSA-AES128-SHA:DHE-DSS-AES128-SHA256:DHE-RSA-AES256-SHA256:DHE-DSS-AES256-SHA:DHE-RSA-AES256-"
      u"SHA:ECDHE-RSA-DES-CBC3-SHA:ECDHE-ECDSA-DES-CBC3-SHA:EDH-RSA-DES-CBC3-SHA:AES128-GCM-SHA256:ES256-GCM-SHA384:"
      u"AES128-SHA256:AES256-SHA256:AES128-SHA:AES256-SHA:AES:DES-CBC3-SHA:HIGH:SEED:!aNULL:!eNULL:!EXPORT:!DES:!RC4:"
      u"!MD5:!PSK:!RSAPSK:!aDH:!aECDH:!EDH-DSS-DES-CBC3-SHA:!KRB5-DES-CBC3-SHA:!SRP";
  static const char16_t* const kListI =
      u"ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-"
      u"SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-"
      u"SHA384:ECDHE-ECDSA-AES128-SHA256:ECDHE-RSA-AES128-SHA256:ECDHE-ECDSA-AES128-SHA:ECDHE-RSA-AES256-SHA384:ECDHE-"
      u"RSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA384:ECDHE-ECDSA-AES256-SHA:ECDHE-RSA-AES256-SHA:DHE-RSA-AES128-SHA256:DHE-"
      u"RSA-AES128-SHA:DHE-RSA-AES256-SHA256:DHE-RSA-AES256-SHA:ECDHE-ECDSA-DES-CBC3-SHA:ECDHE-RSA-DES-CBC3-SHA:EDH-RSA-"
      u"DES-CBC3-SHA:AES128-GCM-SHA256:AES256-GCM-SHA384:AES128-SHA256:AES256-SHA256:AES128-SHA:AES256-SHA:DES-CBC3-SHA:"
      u"!DSS";
  static const char16_t* const kListH =
      u"ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-"
      u"POLY1305:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-SHA384:ECDHE-RSA-AES256-"
      u"SHA384:ECDHE-ECDSA-AES128-SHA256:ECDHE-RSA-AES128-SHA256";
  if (FSslCliSecurity == TSslCliSecurity::sslCliSecIgnore) return;
  {
    std::lock_guard lock(FLock);
    using V = TSslVerMethod;
    using L = TSslSecLevel;
    struct Preset {
      V min, max;
      const char16_t* list;
      L level;
    };
    const char16_t* all = u"ALL";
    static const Preset presets[] = {
        {V::sslVerTLS1, V::sslVerMax, nullptr, L::sslSecLevelAny},       // ignore (not used)
        {V::sslVerSSL3, V::sslVerMax, nullptr, L::sslSecLevelAny},       // none
        {V::sslVerSSL3, V::sslVerSSL3, nullptr, L::sslSecLevelAny},      // SSL3 only
        {V::sslVerTLS1, V::sslVerTLS1, nullptr, L::sslSecLevel112bits},  // TLS1 only
        {V::sslVerTLS1_1, V::sslVerTLS1_1, nullptr, L::sslSecLevel112bits},
        {V::sslVerTLS1_2, V::sslVerTLS1_2, nullptr, L::sslSecLevel112bits},
        {V::sslVerTLS1_3, V::sslVerTLS1_3, nullptr, L::sslSecLevel112bits},
        {V::sslVerTLS1, V::sslVerMax, nullptr, L::sslSecLevel80bits},  // TLS1 and above
        {V::sslVerTLS1, V::sslVerMax, nullptr, L::sslSecLevelAny},     // TLS1.1: the common start values
        {V::sslVerTLS1_2, V::sslVerMax, nullptr, L::sslSecLevel112bits},
        {V::sslVerTLS1, V::sslVerMax, kListB, L::sslSecLevel80bits},
        {V::sslVerTLS1_1, V::sslVerMax, kListI, L::sslSecLevel112bits},
        {V::sslVerTLS1_2, V::sslVerMax, kListH, L::sslSecLevel112bits},
        {V::sslVerTLS1_2, V::sslVerMax, kListH, L::sslSecLevel128bits},
        {V::sslVerTLS1_2, V::sslVerMax, kListH, L::sslSecLevel192bits},
    };
    const Preset& p = presets[static_cast<int>(FSslCliSecurity)];
    FSslMinVersion = p.min;
    FSslMaxVersion = p.max;
    FSslSecLevel = p.level;
    FSslCipherList = p.list ? (SslLibraryVersion >= kOssl111 ? String(kTls13) + p.list : String(p.list)) : String(all);
  }
  if (FSslCtx) SetProtoSec();
}

void TSslContext::SetSslCliSecurity(TSslCliSecurity Value) {
  if (Value == FSslCliSecurity) return;
  FSslCliSecurity = Value;
  ApplyCliSecurity();
}

void TSslContext::ApplyVerifyMode() {
  if (!FSslCtx) return;
  if (FSslVerifyPeer) {
    if (f_SSL_CTX_get_verify_mode(FSslCtx) != FSslVerifyPeerModesValue) {
      f_SSL_CTX_set_verify(FSslCtx, FSslVerifyPeerModesValue, SslVerifyCallback);
    }
    // A changed depth takes effect on its own, not only together with a mode change.
    f_SSL_CTX_set_verify_depth(FSslCtx, FSslVerifyDepth);
  } else {
    f_SSL_CTX_set_verify(FSslCtx, 0, nullptr);
    f_SSL_CTX_set_verify_depth(FSslCtx, 0);
  }
}

void TSslContext::SetSslVerifyPeerModes(int Value) {
  std::lock_guard lock(FLock);
  FSslVerifyPeerModesValue = Value & 7;
  ApplyVerifyMode();
}

void TSslContext::SetSslVerifyPeer(bool Value) {
  std::lock_guard lock(FLock);
  if (Value == FSslVerifyPeer) return;
  FSslVerifyPeer = Value;
  ApplyVerifyMode();
}

void TSslContext::SetSslDefaultSessionIDContext(const String& Value) {
  std::lock_guard lock(FLock);
  String v = Value.substr(0, 32);
  if (v == FSslDefaultSessionIDContext) return;
  FSslDefaultSessionIDContext = v;
  if (FSslCtx) {
    unsigned n = static_cast<unsigned>(std::min<std::size_t>(v.size() * 2, 32));
    f_SSL_CTX_set_session_id_context(FSslCtx, v.empty() ? nullptr : reinterpret_cast<const unsigned char*>(v.data()),
                                     n);
  }
}

void TSslContext::SetSslAlpnProtocols(const std::vector<String>& Value) {
  if (Value != FSslAlpnProtoList) FSslAlpnProtoList = Value;
  if (FSslCtx) ApplySslAlpnProtocols();
}

void TSslContext::ApplySslAlpnProtocols() {
  if (FSslAlpnProtoList.empty() || !FSslCtx) return;
  FAlpnWire.clear();
  for (const String& p : FSslAlpnProtoList) {
    AnsiString a = rtl::StringToAnsi(p);
    if (a.empty() || a.size() > 255) continue;
    FAlpnWire.push_back(static_cast<unsigned char>(a.size()));
    FAlpnWire.insert(FAlpnWire.end(), a.begin(), a.end());
  }
  if (f_SSL_CTX_set_alpn_protos(FSslCtx, FAlpnWire.data(), static_cast<unsigned>(FAlpnWire.size())) != 0)
    RaiseSslError<ESslContextException>(u"Error setting alpn protos");
}

// ---- loaders ---------------------------------------------------------------------------------------------------

bool TSslContext::TrustCert(TX509Base* Cert) {
  std::lock_guard lock(FLock);
  RequireCtx();
  if (!Cert || !Cert->IsCertLoaded()) return false;
  X509_STORE* store = f_SSL_CTX_get_cert_store(FSslCtx);
  if (!store || !f_X509_STORE_add_cert(store, Cert->GetX509())) {
    LogSslErrors(u"TrustCert ");
    return false;
  }
  return true;
}

void TSslContext::LoadVerifyLocations(const String& CAFile, const String& CAPath) {
  RequireCtx();
  if (!CAFile.empty() && !FileExists(CAFile)) throw ESslContextException(u"File not found " + Quoted(CAFile));
  if (!CAPath.empty() && !DirExists(CAPath)) throw ESslContextException(u"Directory not found " + Quoted(CAPath));
  if (!CAFile.empty() || !CAPath.empty()) {
    AnsiString f = rtl::StringToAnsi(CAFile), p = rtl::StringToAnsi(CAPath);
    if (!f_SSL_CTX_load_verify_locations(FSslCtx, CAFile.empty() ? nullptr : f.c_str(),
                                         CAPath.empty() ? nullptr : p.c_str()))
      RaiseSslError<ESslContextException>(u"Can't read CA File " + Quoted(CAFile) + u" or CA Path " + Quoted(CAPath));
  } else if (f_SSL_CTX_set_default_verify_paths(FSslCtx) != 1) {
    throw ESslContextException(u"Error loading default CA file and/or directory");
  }
}

void TSslContext::LoadCAFromStack(OPENSSL_STACK* Stack) {
  RequireCtx();
  if (!Stack) throw ESslContextException(u"No CA stack to load");
  if (SkNum(Stack) == 0) return;
  std::lock_guard lock(FLock);
  X509_STORE* store = f_SSL_CTX_get_cert_store(FSslCtx);
  if (!store) throw ESslContextException(u"Error on opening store");
  LogSslInfo(u"Read " + rtl::IntToStr(SkNum(Stack)) + u" CA certificates from stack");
  for (int i = 0; i < SkNum(Stack); ++i) {
    X509* copy = f_X509_dup(static_cast<X509*>(SkValue(Stack, i)));
    LogSslInfo(u"Certificate: " + X509SubjectOneLine(copy));
    if (!f_X509_STORE_add_cert(store, copy)) {  // duplicates do not stop the load
      LogSslErrors(u"X509_STORE_add_cert ");
    }
    f_X509_free(copy);
  }
}

void TSslContext::LoadCAFromString(const String& Text) {
  if (Text.empty()) return;
  OPENSSL_STACK* s = LoadCertStackFromText(Text, TInfoKind::Certificates);
  if (!s) throw ESslContextException(u"Error on reading CA certificate lines");
  rtl::ScopeExit freeStack([s] { FreeInfoStack(s, TInfoKind::Certificates); });
  LoadCAFromStack(s);
}

void TSslContext::LoadCertFromChainFile(const String& FileName) {
  if (FileName.empty()) return;
  RequireCtx();
  if (!FileExists(FileName)) throw ESslContextException(u"File not found " + Quoted(FileName));
  if (!f_SSL_CTX_use_certificate_chain_file(FSslCtx, rtl::StringToUtf8(FileName).c_str()))
    LogAndRaise(u"Can't read certificate file " + Quoted(FileName));
}

void TSslContext::LoadCertFromString(const String& Text) {
  std::lock_guard lock(FLock);
  RequireCtx();
  OPENSSL_STACK* s = LoadCertStackFromText(Text, TInfoKind::Certificates);
  if (!s) throw ESslContextException(u"Error on reading certificate lines");
  rtl::ScopeExit guard([s] { FreeInfoStack(s, TInfoKind::Certificates); });
  // The chain of the certificate in place goes with it (SSL_CTX_set0_chain with none): the intermediates of a chain
  // file read before would otherwise be sent with the new certificate.
  if (f_SSL_CTX_ctrl(FSslCtx, SSL_CTRL_CHAIN, 0, nullptr) == 0)
    throw ESslContextException(u"Error on clearing chain certs");
  LogSslInfo(u"Read " + rtl::IntToStr(SkNum(s)) + u" certificates from strings");
  auto* first = static_cast<X509*>(f_OPENSSL_sk_shift(s));
  LogSslInfo(u"Current certificate: " + X509SubjectOneLine(first));
  int ok = f_SSL_CTX_use_certificate(FSslCtx, first);
  f_X509_free(first);
  if (!ok) LogAndRaise(u"Can't add certificate to context");
  LoadCAFromStack(s);
}

void TSslContext::LoadPKeyFromFile(const String& FileName) {
  if (FileName.empty()) return;
  RequireCtx();
  if (!FileExists(FileName)) throw ESslContextException(u"File not found " + Quoted(FileName));
  if (!f_SSL_CTX_use_PrivateKey_file(FSslCtx, rtl::StringToUtf8(FileName).c_str(), SSL_FILETYPE_PEM))
    LogAndRaise(u"Can't load private key file " + Quoted(FileName));
}

void TSslContext::LoadPKeyFromString(const String& Text) {
  if (Text.empty()) return;
  RequireCtx();
  if (!HasPemMarkers(Text)) throw ESslContextException(u"Expected a Base64 encoded PEM private key");
  AnsiString bytes = rtl::StringToAnsi(Text);
  BioGuard bio{MemBioFromText(bytes)};
  if (!bio.b) throw ESslContextException(u"Failed to read encoded PEM private key");
  EVP_PKEY* key = f_PEM_read_bio_PrivateKey(bio.b, nullptr, SslPasswordCallback, this);
  if (!key) RaiseSslError<ESslContextException>(u"Can't read private key lines");
  int ok = f_SSL_CTX_use_PrivateKey(FSslCtx, key);
  f_EVP_PKEY_free(key);
  if (!ok) RaiseSslError<ESslContextException>(u"Can't read add private key to context");
}

void TSslContext::LoadPKeyFromEngine(TSslEngine* Engine) {
  RequireCtx();
  if (!Engine || Engine->KeyID().empty()) throw ESslContextException(u"Engine and KeyID may not be empty");
  if (Engine->State() != TSslEngineState::esInit && !Engine->Init()) throw ESslContextException(Engine->LastErrorMsg());
  UI_METHOD* method = f_UI_create_method("TMX WIN32 UI");
  f_UI_method_set_reader(method, SslEngineUiReader);
  EVP_PKEY* key = f_ENGINE_load_private_key(Engine->E(), rtl::StringToAnsi(Engine->KeyID()).c_str(), method, this);
  f_UI_destroy_method(method);
  if (!key) RaiseSslError<ESslContextException>(u"Can't load private key from Engine");
  int ok = f_SSL_CTX_use_PrivateKey(FSslCtx, key);
  f_EVP_PKEY_free(key);
  if (!ok) RaiseSslError<ESslContextException>(u"Can't use private key");
}

// Deliberate: an empty name loads nothing, as it does for the certificate, key and authority files: a context set up
// without a parameter file is valid, and reporting "File not found" for a name never given would refuse it.
void TSslContext::LoadDHParamsFromFile(const String& FileName) {
  if (FSslVersionMethod <= TSslVersionMethod::sslV2_SERVER || FileName.empty()) return;
  RequireCtx();
  if (!FileExists(FileName)) throw ESslContextException(u"File not found " + Quoted(FileName));
  BioGuard bio{OpenFileBio(FileName, 2)};
  DH* dh = f_PEM_read_bio_DHparams(bio.b, nullptr, nullptr, nullptr);
  if (!dh) RaiseSslError<EX509Exception>(u"Error reading DHparam file " + Quoted(FileName));
  long r = f_SSL_CTX_ctrl(FSslCtx, SSL_CTRL_SET_TMP_DH, 0, dh);
  f_DH_free(dh);
  if (r == 0) LogAndRaise(u"Can't load DHParam file " + Quoted(FileName));
}

void TSslContext::LoadDHParamsFromString(const String& Text) {
  if (FSslVersionMethod <= TSslVersionMethod::sslV2_SERVER || Text.empty()) return;
  RequireCtx();
  if (!HasPemMarkers(Text)) throw ESslContextException(u"Expected a Base64 encoded DH params");
  AnsiString bytes = rtl::StringToAnsi(Text);
  BioGuard bio{MemBioFromText(bytes)};
  if (!bio.b) throw ESslContextException(u"Failed to read encoded DH params");
  DH* dh = f_PEM_read_bio_DHparams(bio.b, nullptr, SslPasswordCallback, this);
  if (!dh) RaiseSslError<EX509Exception>(u"Error reading DHparams");
  long r = f_SSL_CTX_ctrl(FSslCtx, SSL_CTRL_SET_TMP_DH, 0, dh);
  f_DH_free(dh);
  if (r == 0) RaiseSslError<ESslContextException>(u"Can't load DHParamss");
}

void TSslContext::LoadCrlFromFile(const String& FileName) {
  std::lock_guard lock(FLock);
  if (FileName.empty()) return;
  if (!FileExists(FileName)) throw ESslContextException(u"CRL file not found " + Quoted(FileName));
  RequireCtx();
  OPENSSL_STACK* s = LoadCertStackFromFile(FileName, TInfoKind::Crls);
  if (!s) throw ESslContextException(u"Error on reading CRL file " + Quoted(FileName));
  X509_STORE* store = f_SSL_CTX_get_cert_store(FSslCtx);
  if (!store) {
    FreeInfoStack(s, TInfoKind::Crls);
    throw ESslContextException(u"Error on opening store");
  }
  while (SkNum(s) > 0) {
    auto* crl = static_cast<X509_CRL*>(f_OPENSSL_sk_shift(s));
    if (!f_X509_STORE_add_crl(store, crl)) {
      LogSslErrors(u"X509_STORE_add_crl ");
    }
    f_X509_CRL_free(crl);
  }
  f_OPENSSL_sk_free(s);
}

void TSslContext::LoadCrlFromPath(const String& Path) {
  if (Path.empty()) return;
  if (!DirExists(Path)) throw ESslContextException(u"CRL directory not found " + Quoted(Path));
  String dir = Path.back() == u'/' ? Path : Path + u"/";
  std::vector<String> files;
  if (DIR* d = ::opendir(rtl::StringToUtf8(dir).c_str())) {
    while (dirent* e = ::readdir(d)) {
      String name = rtl::Utf8ToString(e->d_name);
      if (name != u"." && name != u".." && !DirExists(dir + name)) files.push_back(dir + name);
    }
    ::closedir(d);
  }
  for (const String& f : files) LoadCrlFromFile(f);
}

void TSslContext::AddClientCAFromFile(const String& FileName) {
  RequireCtx();
  if (!FileExists(FileName)) throw ESslContextException(u"Certificate file not found " + Quoted(FileName));
  TX509Base tmp(nullptr);
  tmp.LoadFromPemFile(FileName);
  if (f_SSL_CTX_add_client_CA(FSslCtx, tmp.GetX509()) != 1)
    throw ESslContextException(u"Can't load client CA file " + Quoted(FileName));
}

void TSslContext::SetClientCAListFromFile(const String& FileName) {
  RequireCtx();
  if (!FileExists(FileName)) throw ESslContextException(u"Certificate file not found " + Quoted(FileName));
  STACK_OF(X509_NAME)* names = f_SSL_load_client_CA_file(rtl::StringToUtf8(FileName).c_str());
  if (!names) throw ESslContextException(u"Error on reading certificate file " + Quoted(FileName));
  f_SSL_CTX_set_client_CA_list(FSslCtx, names);
}

bool TSslContext::CheckPrivateKey() {
  RequireCtx();
  return f_SSL_CTX_check_private_key(FSslCtx) != 0;
}

void TSslContext::SslSetCertX509() {
  RequireCtx();
  if (FSslCertX509->IsCertLoaded()) {
    if (!f_SSL_CTX_use_certificate(FSslCtx, FSslCertX509->GetX509()))
      RaiseSslError<ESslContextException>(u"Can't add certificate to context");
    if (FSslCertX509->IsPKeyLoaded() && !f_SSL_CTX_use_PrivateKey(FSslCtx, FSslCertX509->PrivateKey()))
      RaiseSslError<ESslContextException>(u"Can't add private key to context");
  }
  if (FSslCertX509->IsInterLoaded()) LoadCAFromStack(FSslCertX509->X509Inters());
}

void TSslContext::FreeNotification(rtl::TComponent* AComponent) {
  std::lock_guard lock(FLock);
  TSslBaseComponent::FreeNotification(AComponent);
}

void TSslContext::RemoveFreeNotification(rtl::TComponent* AComponent) {
  std::lock_guard lock(FLock);
  TSslBaseComponent::RemoveFreeNotification(AComponent);
}

// The store's objects are reachable only from 1.1.0: below, the context's own certificate and key are all there is.
int TSslContext::SslGetCerts(TX509Base* Cert) {
  if (!FSslCtx || !Cert) return 0;
  Cert->SetX509(f_SSL_CTX_get0_certificate(FSslCtx));
  Cert->SetPrivateKey(f_SSL_CTX_get0_privatekey(FSslCtx));
  if (SslLibraryVersion < kOssl110) return 0;
  X509_STORE* store = f_SSL_CTX_get_cert_store(FSslCtx);
  auto* objs = reinterpret_cast<OPENSSL_STACK*>(store ? f_X509_STORE_get0_objects(store) : nullptr);
  for (int i = 0; i < SkNum(objs); ++i)
    if (X509* x = f_X509_OBJECT_get0_X509(static_cast<X509_OBJECT*>(SkValue(objs, i)))) Cert->AddToInters(x);
  return 0;
}

int TSslContext::SslGetAllCerts(TX509List* CertList) {
  if (!CertList) return 0;
  CertList->Clear();
  if (!FSslCtx || SslLibraryVersion < kOssl110) return 0;
  X509_STORE* store = f_SSL_CTX_get_cert_store(FSslCtx);
  auto* objs = reinterpret_cast<OPENSSL_STACK*>(store ? f_X509_STORE_get0_objects(store) : nullptr);
  for (int i = 0; i < SkNum(objs); ++i)
    if (X509* x = f_X509_OBJECT_get0_X509(static_cast<X509_OBJECT*>(SkValue(objs, i)))) CertList->Add(x);
  return SkNum(objs);
}

String TSslContext::SslGetAllCiphers() {
  RequireCtx();
  SSL* ssl = f_SSL_new(FSslCtx);
  if (!ssl) RaiseSslError<rtl::Exception>(u"Error on creating the Ssl object");
  String s;
  for (int i = 0; i < 100; ++i) {
    const char* name = f_SSL_get_cipher_list(ssl, i);
    if (!name) break;
    s += rtl::AnsiToString(name) + u"\r\n";
  }
  f_SSL_free(ssl);
  return s;
}

long TSslContext::SslBuildCertChain(long Flags) {
  RequireCtx();
  long r = f_SSL_CTX_ctrl(FSslCtx, SSL_CTRL_BUILD_CERT_CHAIN, Flags, nullptr);
  if (r == 0) RaiseSslError<rtl::Exception>(u"Failed to build certificate chain");
  return r;
}

// ---- setters that act on an initialised context --------------------------------------------------------------------

void TSslContext::SetSslCAFile(const String& Value) {
  std::lock_guard lock(FLock);
  if (Value == FSslCAFile) return;
  FSslCAFile = Value;
  if (FSslCtx && !Value.empty()) LoadVerifyLocations(FSslCAFile, FSslCAPath);
}

void TSslContext::SetSslCAPath(const String& Value) {
  std::lock_guard lock(FLock);
  if (Value == FSslCAPath) return;
  FSslCAPath = Value;
  if (FSslCtx && !Value.empty()) LoadVerifyLocations(FSslCAFile, FSslCAPath);
}

void TSslContext::SetSslCALines(const String& Value) {
  std::lock_guard lock(FLock);
  if (Value == FSslCALines) return;
  FSslCALines = Value;
  if (FSslCtx && !Value.empty() && FSslCAFile.empty() && FSslCAPath.empty()) LoadCAFromString(Value);
}

void TSslContext::SetSslCertFile(const String& Value) {
  std::lock_guard lock(FLock);
  if (Value == FSslCertFile) return;
  FSslCertFile = Value;
  if (FSslCtx && !Value.empty()) LoadCertFromChainFile(Value);
}

void TSslContext::SetSslCertLines(const String& Value) {
  std::lock_guard lock(FLock);
  if (Value == FSslCertLines) return;
  FSslCertLines = Value;
  if (FSslCtx && !Value.empty() && FSslCertFile.empty()) LoadCertFromString(Value);
}

void TSslContext::SetSslPrivKeyFile(const String& Value) {
  std::lock_guard lock(FLock);
  if (Value == FSslPrivKeyFile) return;
  FSslPrivKeyFile = Value;
  if (FSslCtx && !Value.empty()) LoadPKeyFromFile(Value);
}

void TSslContext::SetSslPrivKeyLines(const String& Value) {
  std::lock_guard lock(FLock);
  if (Value == FSslPrivKeyLines) return;
  FSslPrivKeyLines = Value;
  if (FSslCtx && !Value.empty() && FSslPrivKeyFile.empty()) LoadPKeyFromString(Value);
}

void TSslContext::SetSslDHParamFile(const String& Value) {
  std::lock_guard lock(FLock);
  FSslDHParamFile = Value;
  if (FSslCtx && !Value.empty()) LoadDHParamsFromFile(Value);
}

void TSslContext::SetSslDHParamLines(const String& Value) {
  std::lock_guard lock(FLock);
  FSslDHParamLines = Value;
  if (FSslCtx && !Value.empty() && FSslDHParamFile.empty()) LoadDHParamsFromString(Value);
}

}  // namespace tmx
