// Loading the TLS library, and the process-wide load and unload of both files.
#include "tls/TamrelixSSLEAY.h"

#include <mutex>

#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"

namespace tmx {

std::vector<TSslEntryPoint> LibSslEntryPoints = {TMX_SSL_ENTRIES(TMX_ENTRY_RECORD, TMX_ALIAS_RECORDS)
                                                     TMX_SSL_102_ONLY(TMX_102_ONLY_RECORD)};
std::vector<TSslEntryPoint> LibSslEngineEntryPoints = {TMX_SSL_ENGINE_ENTRIES(TMX_ENTRY_RECORD)};

String GSSLEAY_DLL_FileName = u"*NOT_LOADED*";
String GSSLEAY_DLL_FileVersion, GSSLEAY_DLL_FileDescription;
win::HMODULE GSSLEAY_DLL_Handle = nullptr;
int SslLoadCount = 0;
bool DisallowTlsRenegotiation = false;

namespace {

std::recursive_mutex& SslLoaderLock() {
  static std::recursive_mutex lock;
  return lock;
}

void FreeLoaded(win::HMODULE& Handle) {
  if (Handle) win::FreeLibrary(Handle);
  Handle = nullptr;
}

}  // namespace

bool LoadLibSsl() {
  if (GSSLEAY_DLL_Handle) return true;
  if (SslLibraryVersion == 0) throw ETmxSsleayException(u"Must load LIBEAY DLL before SSLEAY");
  // Deliberate: the TLS library is the pair of the crypto file that loaded, chosen by its name rather than by
  // the version, so that the two files always come from one generation.
  String path = SslLibraryFolder + SslPairedLibraryName(GLIBEAY_DLL_LoadedName);
  GSSLEAY_DLL_Handle = win::LoadLibraryW(path.c_str());
  if (!GSSLEAY_DLL_Handle) {
    rtl::Cardinal code = rtl::GetLastError();
    if (code == 126) throw ETmxSsleayException(u"File not found: " + path);
    throw ETmxSsleayException(u"Unable to load " + path + u". Win32 error #" + rtl::IntToStr(static_cast<int>(code)));
  }
  GSSLEAY_DLL_FileName = ModuleFileName(GSSLEAY_DLL_Handle);
  // Shared objects carry no version resource: the version texts stay empty.
  if (SslCheckSignature) CheckSslLibrarySignature(GSSLEAY_DLL_FileName);
  String missing =
      BindSslEntryPoints(GSSLEAY_DLL_Handle, LibSslEntryPoints, static_cast<int>(LibSslEntryPoints.size()) - 1) +
      BindSslEntryPoints(GSSLEAY_DLL_Handle, LibSslEngineEntryPoints,
                         static_cast<int>(LibSslEngineEntryPoints.size()) - 1);
  if (!missing.empty()) throw ETmxSsleayException(u"Unable to load " + path + u". Can not find: " + missing);
  if (SslLibraryVersion < kOssl110) {
    f_TLS_method = f_SSLv23_method;
    f_TLS_client_method = f_SSLv23_client_method;
    f_TLS_server_method = f_SSLv23_server_method;
  } else {
    // A caller asking for a fixed-version method gets the version-flexible one; the context sets the limits.
    for (auto* m : {&f_SSLv3_method, &f_SSLv23_method, &f_TLSv1_method, &f_TLSv1_1_method, &f_TLSv1_2_method})
      *m = f_TLS_method;
    for (auto* m : {&f_SSLv3_client_method, &f_SSLv23_client_method, &f_TLSv1_client_method, &f_TLSv1_1_client_method,
                    &f_TLSv1_2_client_method})
      *m = f_TLS_client_method;
    for (auto* m : {&f_SSLv3_server_method, &f_SSLv23_server_method, &f_TLSv1_server_method, &f_TLSv1_1_server_method,
                    &f_TLSv1_2_server_method})
      *m = f_TLS_server_method;
    StubRemovedFunction(f_SSL_library_init);
    StubRemovedFunction(f_SSL_load_error_strings);
    StubRemovedFunction(f_SSL_state);
  }
  return true;
}

void LoadSslLibraries() {
  std::lock_guard lock(SslLoaderLock());
  if (SslLoadCount == 0) {
    LoadLibCrypto();
    LoadLibSsl();
    // Deliberate: called before the guard below: a C function raises nothing, so only its result can fail the load, and
    // that failure frees both files where a failure inside the guard leaves them loaded.
    if (SslLibraryVersion < kOssl110 && f_SSL_library_init() != 1) {
      FreeLoaded(GSSLEAY_DLL_Handle);  // Deliberate: the TLS library first: it is the one that uses the other
      FreeLoaded(GLIBEAY_DLL_Handle);
      throw ETmxSsleayException(u"Unable to initialise OpenSSL");
    }
    try {
      if (SslLibraryVersion < kOssl110) f_SSL_load_error_strings();
      // Versions from 1.1.0 initialise themselves; the random generator gets a seed of its own on every one.
      const std::uint32_t tick = rtl::clock::TickCount();
      f_RAND_seed(&tick, sizeof tick);
      f_ENGINE_load_builtin_engines();
    } catch (...) {
      throw ETmxSsleayException(u"Unable to initialise OpenSSL");
    }
  }
  ++SslLoadCount;
}

void UnloadSslLibraries() {
  std::lock_guard lock(SslLoaderLock());
  if (SslLoadCount == 0) return;
  if (--SslLoadCount > 0 || (!GLIBEAY_DLL_Handle && !GSSLEAY_DLL_Handle)) return;
  if (SslLibraryVersion < kOssl110) {  // later generations clean up by themselves
    f_ERR_remove_thread_state(nullptr);
    f_CONF_modules_unload(1);
    f_ENGINE_cleanup();
    f_ERR_free_strings();
    f_EVP_cleanup();
    f_CRYPTO_cleanup_all_ex_data();
  }
  FreeLoaded(GLIBEAY_DLL_Handle);
  FreeLoaded(GSSLEAY_DLL_Handle);
}

long SslCtxSetMode(SSL_CTX* Ctx, long Mode) { return f_SSL_CTX_ctrl(Ctx, SSL_CTRL_MODE, Mode, nullptr); }

long SslCtxSetEcdhAuto(SSL_CTX* Ctx, bool OnOff) {
  if (SslLibraryVersion >= kOssl110) return 1;  // automatic from 1.1.0
  return f_SSL_CTX_ctrl(Ctx, 94, OnOff ? 1 : 0, nullptr);
}

namespace {
// The 1.0.2 generation's option controls: SSL_CTRL_OPTIONS adds the bits given (with 0 it only answers the word),
// SSL_CTRL_CLEAR_OPTIONS takes them off; both answer the word as it is then.
constexpr int kCtrlOptions102 = 32, kCtrlClearOptions102 = 77;

std::uint64_t OptionWord(long Answer) { return static_cast<std::uint64_t>(static_cast<unsigned long>(Answer)); }

std::uint64_t SslCtxGetOptions(SSL_CTX* Ctx) {
  if (SslLibraryVersion >= kOssl110) return f_SSL_CTX_get_options(Ctx);
  return OptionWord(f_SSL_CTX_ctrl(Ctx, kCtrlOptions102, 0, nullptr));
}
}  // namespace

std::uint64_t SslGetOptions(const SSL* Ssl) {
  if (SslLibraryVersion >= kOssl110) return f_SSL_get_options(Ssl);
  return OptionWord(f_SSL_ctrl(const_cast<SSL*>(Ssl), kCtrlOptions102, 0, nullptr));
}

void SslMoveToContext(SSL* Ssl, SSL_CTX* Ctx) {
  const std::uint64_t oldOptions = SslCtxGetOptions(f_SSL_get_SSL_CTX(Ssl));
  if (SslLibraryVersion >= kOssl110)
    f_SSL_clear_options(Ssl, oldOptions);
  else
    f_SSL_ctrl(Ssl, kCtrlClearOptions102, static_cast<long>(oldOptions), nullptr);
  f_SSL_set_SSL_CTX(Ssl, Ctx);
  const std::uint64_t newOptions = SslCtxGetOptions(Ctx);
  if (SslLibraryVersion >= kOssl110)
    f_SSL_set_options(Ssl, newOptions);
  else
    f_SSL_ctrl(Ssl, kCtrlOptions102, static_cast<long>(newOptions), nullptr);
}

int SslSessionReusedReport(SSL* Ssl) {
  if (SslLibraryVersion >= kOssl110) return f_SSL_session_reused(Ssl);
  constexpr int kSessionReused102 = 8;  // SSL_CTRL_GET_SESSION_REUSED
  return static_cast<int>(f_SSL_ctrl(Ssl, kSessionReused102, 0, nullptr));
}

int SslGetHandshakeState(const SSL* Ssl) {
  if (!Ssl) return 0;
  if (SslLibraryVersion >= kOssl110) return static_cast<int>(f_SSL_get_state(Ssl));
  int state = f_SSL_state(Ssl);
  constexpr int kConnecting102 = 0x1000, kAccepting102 = 0x2000, kEstablished102 = 3;
  if (state & (kConnecting102 | kAccepting102)) return static_cast<int>(TSslHandshakeState::InProgress);
  return state == kEstablished102 ? static_cast<int>(TSslHandshakeState::TLS_ST_OK)
                                  : static_cast<int>(TSslHandshakeState::TLS_ST_Before);
}

String SslHandshakeStateName(int State) {
#define TMX_STATE(name) {name, u"" #name},
  static const TLitLookups kStates[] = {
      {TLS_ST_BEFORE, u"TLS_ST_Before"},
      {TLS_ST_OK, u"TLS_ST_OK"},
      TMX_STATE(DTLS_ST_CR_HELLO_VERIFY_REQUEST) TMX_STATE(TLS_ST_CR_SRVR_HELLO) TMX_STATE(TLS_ST_CR_CERT)
          TMX_STATE(TLS_ST_CR_CERT_STATUS) TMX_STATE(TLS_ST_CR_KEY_EXCH) TMX_STATE(TLS_ST_CR_CERT_REQ)
              TMX_STATE(TLS_ST_CR_SRVR_DONE) TMX_STATE(TLS_ST_CR_SESSION_TICKET) TMX_STATE(TLS_ST_CR_CHANGE)
                  TMX_STATE(TLS_ST_CR_FINISHED) TMX_STATE(TLS_ST_CW_CLNT_HELLO) TMX_STATE(TLS_ST_CW_CERT) TMX_STATE(
                      TLS_ST_CW_KEY_EXCH) TMX_STATE(TLS_ST_CW_CERT_VRFY) TMX_STATE(TLS_ST_CW_CHANGE)
                      TMX_STATE(TLS_ST_CW_NEXT_PROTO) TMX_STATE(TLS_ST_CW_FINISHED) TMX_STATE(TLS_ST_SW_HELLO_REQ)
                          TMX_STATE(TLS_ST_SR_CLNT_HELLO) TMX_STATE(DTLS_ST_SW_HELLO_VERIFY_REQUEST) TMX_STATE(
                              TLS_ST_SW_SRVR_HELLO) TMX_STATE(TLS_ST_SW_CERT) TMX_STATE(TLS_ST_SW_KEY_EXCH)
                              TMX_STATE(TLS_ST_SW_CERT_REQ) TMX_STATE(TLS_ST_SW_SRVR_DONE) TMX_STATE(TLS_ST_SR_CERT)
                                  TMX_STATE(TLS_ST_SR_KEY_EXCH) TMX_STATE(TLS_ST_SR_CERT_VRFY) TMX_STATE(
                                      TLS_ST_SR_NEXT_PROTO) TMX_STATE(TLS_ST_SR_CHANGE) TMX_STATE(TLS_ST_SR_FINISHED)
                                      TMX_STATE(TLS_ST_SW_SESSION_TICKET) TMX_STATE(TLS_ST_SW_CERT_STATUS)
                                          TMX_STATE(TLS_ST_SW_CHANGE) TMX_STATE(TLS_ST_SW_FINISHED) TMX_STATE(
                                              TLS_ST_SW_ENCRYPTED_EXTENSIONS) TMX_STATE(TLS_ST_CR_ENCRYPTED_EXTENSIONS)
                                              TMX_STATE(TLS_ST_CR_CERT_VRFY) TMX_STATE(TLS_ST_SW_CERT_VRFY)
                                                  TMX_STATE(TLS_ST_CR_HELLO_REQ) TMX_STATE(TLS_ST_SW_KEY_UPDATE)
                                                      TMX_STATE(TLS_ST_CW_KEY_UPDATE) TMX_STATE(TLS_ST_SR_KEY_UPDATE)
                                                          TMX_STATE(TLS_ST_CR_KEY_UPDATE) TMX_STATE(TLS_ST_EARLY_DATA)
                                                              TMX_STATE(TLS_ST_PENDING_EARLY_DATA_END)
                                                                  TMX_STATE(TLS_ST_CW_END_OF_EARLY_DATA)
                                                                      TMX_STATE(TLS_ST_SR_END_OF_EARLY_DATA)};
#undef TMX_STATE
  String name = LookupName(kStates, static_cast<int>(std::size(kStates)), State);
  return name.empty() ? rtl::IntToStr(State) : name;
}

String LookupName(const TLitLookups* Table, int Count, int Code) {
  for (int i = 0; i < Count; ++i)
    if (Table[i].Code == Code) return Table[i].Text;
  return {};
}

namespace {

const TLitLookups kVersionNames[] = {
    {768, u"SSL 3.0"}, {769, u"TLS 1.0"}, {770, u"TLS 1.1"}, {771, u"TLS 1.2"}, {772, u"TLS 1.3"}};
const TLitLookups kAlertNames[] = {{0, u"Close Notify"},
                                   {10, u"Unexpected Message"},
                                   {20, u"Bad Record Mac"},
                                   {21, u"Decryption Failed"},
                                   {22, u"Record Overflow"},
                                   {30, u"Decompression Failure"},
                                   {40, u"Handshake Failure"},
                                   {42, u"Bad Certificate"},
                                   {43, u"Unsupported Certificate"},
                                   {44, u"Certificate Revoked"},
                                   {45, u"Certificate Expired"},
                                   {46, u"Certificate Unknown"},
                                   {47, u"Illegal Parameter"},
                                   {48, u"Unknown CA"},
                                   {49, u"Access Denied"},
                                   {50, u"Decode Error"},
                                   {51, u"Decrypt Error"},
                                   {60, u"Export Restriction"},
                                   {70, u"Protocol Version"},
                                   {71, u"Insufficient Security"},
                                   {80, u"Internal Error"},
                                   {86, u"Inappropriate Fallback"},
                                   {90, u"User Cancelled"},
                                   {100, u"No Renegotiation"},
                                   {109, u"Missing Extension"},
                                   {110, u"Unsupported Extension"},
                                   {111, u"Certificate Unobtainable"},
                                   {112, u"Unrecognized Name"},
                                   {113, u"Bad Certificate Status Response"},
                                   {114, u"Bad Certificate Hash Value"},
                                   {115, u"Unknown PSK Identity"},
                                   {116, u"Certificate required"}};
const TLitLookups kHandshakeNames[] = {
    {0, u"Hello Request"},        {1, u"Client Hello"},         {2, u"Server Hello"},
    {3, u"Hello Verify Request"}, {4, u"New Session Ticket"},   {5, u"End of early data"},
    {6, u"Hello retry request"},  {8, u"Encrypted extensions"}, {11, u"Certificate"},
    {12, u"Server Key Exchange"}, {13, u"Certificate Request"}, {14, u"Server Hello Done"},
    {15, u"Certificate Verify"},  {16, u"Client Key Exchange"}, {20, u"Finished"},
    {21, u"Certificate URL"},     {22, u"Certificate Status"},  {23, u"Supplemental Data"},
    {24, u"Key update"},          {67, u"Next Proto"},          {254, u"Message Hash"}};

}  // namespace

String SslVersionName(int Code) { return LookupName(kVersionNames, std::size(kVersionNames), Code); }
String SslAlertName(int Code) { return LookupName(kAlertNames, std::size(kAlertNames), Code); }
String SslHandshakeName(int Code) { return LookupName(kHandshakeNames, std::size(kHandshakeNames), Code); }

}  // namespace tmx
