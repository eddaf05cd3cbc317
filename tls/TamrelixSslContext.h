#pragma once
// The TLS context: everything a TLS connection needs before it starts (protocol range and options, ciphers,
// own certificate and key, trusted CAs and revocation lists, DH parameters, peer verification, session cache),
// turned into one library context by InitContext; and the library callbacks that reach back into the program.
// Sockets reach the callbacks through TSslCallbackTarget, which the socket layer implements.
//
// Where the callbacks deliberately differ from a plain reading of their design:
//  - no exception leaves a callback: it would unwind through the library's C frames, which cannot pass one. So
//    the new-session and get-session callbacks of a connection without its socket return nothing (no session kept,
//    no session found) instead of raising "NewSessionCallback Obj not assigned" and "GetSessionCallback Obj not
//    assigned", and an exception of a handler a callback calls ends that callback with the answer that refuses:
//    no password, a peer not verified, no session kept or found, no protocol selected;
//  - the protocol a server's selection event names is handed back only when the client offered it: the library
//    reads the selection after the callback returns, so it must point into the offered list.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "tls/TamrelixSslEngine.h"
#include "tls/TamrelixX509.h"

namespace tmx {

enum class TSslVersionMethod {
  sslV2,
  sslV2_CLIENT,
  sslV2_SERVER,
  sslV3,
  sslV3_CLIENT,
  sslV3_SERVER,
  sslTLS_V1,
  sslTLS_V1_CLIENT,
  sslTLS_V1_SERVER,
  sslV23,
  sslV23_CLIENT,
  sslV23_SERVER,
  sslTLS_V1_1,
  sslTLS_V1_1_CLIENT,
  sslTLS_V1_1_SERVER,
  sslTLS_V1_2,
  sslTLS_V1_2_CLIENT,
  sslTLS_V1_2_SERVER,
  sslBestVer,
  sslBestVer_CLIENT,
  sslBestVer_SERVER
};
enum class TSslVerMethod { sslVerSSL3, sslVerTLS1, sslVerTLS1_1, sslVerTLS1_2, sslVerTLS1_3, sslVerMax };
enum class TSslECDHMethod { sslECDHNone, sslECDHAuto, sslECDH_P256, sslECDH_P384, sslECDH_P521 };
enum class TSslSecLevel {
  sslSecLevelAny,
  sslSecLevel80bits,
  sslSecLevel112bits,
  sslSecLevel128bits,
  sslSecLevel192bits,
  sslSecLevel256bits
};
enum class TSslCliSecurity {
  sslCliSecIgnore,
  sslCliSecNone,
  sslCliSecSsl3Only,
  sslCliSecTls1Only,
  sslCliSecTls11Only,
  sslCliSecTls12Only,
  sslCliSecTls13Only,
  sslCliSecTls1,
  sslCliSecTls11,
  sslCliSecTls12,
  sslCliSecBack,
  sslCliSecInter,
  sslCliSecHigh,
  sslCliSecHigh128,
  sslCliSecHigh192
};
enum class TTlsExtError { teeOk, teeAlertWarning, teeAlertFatal, teeNoAck };

// Members of the option set, in their declared order; a set is a word with bit (1 << ordinal).
enum class TSslOption {
  sslOpt_CIPHER_SERVER_PREFERENCE,
  sslOpt_MICROSOFT_SESS_ID_BUG,
  sslOpt_NETSCAPE_CHALLENGE_BUG,
  sslOpt_NETSCAPE_REUSE_CIPHER_CHANGE_BUG,
  sslOpt_SSLREF2_REUSE_CERT_TYPE_BUG,
  sslOpt_MICROSOFT_BIG_SSLV3_BUFFER,
  sslOpt_MSIE_SSLV2_RSA_PADDING,
  sslOpt_SSLEAY_080_CLIENT_DH_BUG,
  sslOpt_TLS_D5_BUG,
  sslOpt_TLS_BLOCK_PADDING_BUG,
  sslOpt_TLS_ROLLBACK_BUG,
  sslOpt_DONT_INSERT_EMPTY_FRAGMENTS,
  sslOpt_SINGLE_DH_USE,
  sslOpt_EPHEMERAL_RSA,
  sslOpt_NO_SSLv2,
  sslOpt_NO_SSLv3,
  sslOpt_NO_TLSv1,
  sslOpt_PKCS1_CHECK_1,
  sslOpt_PKCS1_CHECK_2,
  sslOpt_NETSCAPE_CA_DN_BUG,
  sslOpt_NO_SESSION_RESUMPTION_ON_RENEGOTIATION,
  sslOpt_NETSCAPE_DEMO_CIPHER_CHANGE_BUG,
  sslOpt_ALLOW_UNSAFE_LEGACY_RENEGOTIATION,
  sslOpt_NO_COMPRESSION,
  sslOpt_TLSEXT_PADDING,
  sslOpt_SAFARI_ECDHE_ECDSA_BUG,
  sslOpt_CISCO_ANYCONNECT,
  sslOpt_NO_TLSv1_1,
  sslOpt_NO_TLSv1_2,
  SslOpt_SINGLE_ECDH_USE
};
enum class TSslOption2 {
  sslOpt2_CIPHER_SERVER_PREFERENCE,
  sslOpt2_NO_RENEGOTIATION,
  sslOpt2_NO_SESSION_RESUMPTION_ON_RENEGOTIATION,
  sslOpt2_NO_COMPRESSION,
  SslOpt2_NO_ENCRYPT_THEN_MAC,
  sslOpt2_NO_TICKET,
  sslOpt2_NO_SSLv3,
  sslOpt2_NO_TLSv1,
  sslOpt2_NO_TLSv1_1,
  sslOpt2_NO_TLSv1_2,
  sslOpt2_NO_TLSv1_3,
  sslOpt2_TLS_ROLLBACK_BUG,
  sslOpt2_DONT_INSERT_EMPTY_FRAGMENTS,
  sslOpt2_ALLOW_UNSAFE_LEGACY_RENEGOTIATION,
  sslOpt2_TLSEXT_PADDING,
  sslOpt2_SAFARI_ECDHE_ECDSA_BUG,
  sslOpt2_CISCO_ANYCONNECT,
  SslOpt2_LEGACY_SERVER_CONNECT,
  SslOpt2_ALLOW_NO_DHE_KEX
};
using TSslOptions = std::uint64_t;
using TSslOptions2 = std::uint64_t;
template <class E>
constexpr std::uint64_t SslSet(std::initializer_list<E> members) {
  std::uint64_t s = 0;
  for (E m : members) s |= std::uint64_t{1} << static_cast<int>(m);
  return s;
}

// Library words of the remaining sets.
constexpr int SslVerifyMode_NONE = 0, SslVerifyMode_PEER = 1, SslVerifyMode_FAIL_IF_NO_PEER_CERT = 2,
              SslVerifyMode_CLIENT_ONCE = 4;
constexpr int sslSESS_CACHE_CLIENT = 0x1, sslSESS_CACHE_SERVER = 0x2, sslSESS_CACHE_NO_AUTO_CLEAR = 0x80,
              sslSESS_CACHE_NO_INTERNAL_LOOKUP = 0x100, sslSESS_CACHE_NO_INTERNAL_STORE = 0x200;
constexpr int sslX509_NO_HOST_CHECK = -1;

int SslVerProtocolNumber(TSslVerMethod V);  // 0x300 .. 0x304; the maximum counts as 0x304
const char16_t* SslVerMethodName(TSslVerMethod V);
const char16_t* SslVersionMethodName(TSslVersionMethod V);
const char16_t* SslSecLevelName(TSslSecLevel V);
// Library option word of a set, by the table of the running library generation.
std::uint64_t SslOptionsWord(TSslOptions Options, bool From110);
std::uint64_t SslOptions2Word(TSslOptions2 Options);

// What the library callbacks need of a socket; the socket stores itself as ex-data slot 0 of its connection.
class TSslCallbackTarget {
 public:
  virtual ~TSslCallbackTarget() = default;
  virtual void CallbackEnter() = 0;  // pause the socket and mark it as inside a library callback
  virtual void CallbackLeave() = 0;  // resume, clear the mark; free the session later when the socket closed
  virtual bool IsServerMode() const = 0;
  virtual TX509List* SslCertChainList() = 0;
  virtual void SetSslVerifyResult(int Value) = 0;
  virtual void TriggerSslVerifyPeer(int& Ok, TX509Base* Cert) = 0;
  virtual TX509Base* TriggerSslCliCertRequest(bool& Assigned) = 0;
  virtual void TriggerSslAlpnSelect(rtl::TStrings* ProtoList, String& SelProto, TTlsExtError& ErrCode) = 0;
  virtual bool TriggerSslSvrNewSession(SSL_SESSION* Session, const unsigned char* Id, unsigned IdLen) = 0;
  virtual bool TriggerSslCliNewSession(SSL_SESSION* Session, bool WasReused, bool& Assigned) = 0;
  virtual SSL_SESSION* TriggerSslSvrGetSession(const unsigned char* Id, int IdLen, bool& IncRefCount) = 0;
  virtual void SslCallbackLog(TLogOption Option, const String& Text) = 0;
};
TSslCallbackTarget* SslTargetOf(const SSL* Ssl);
// Hands the library the certificate the socket's client-certificate event gives; installed by the socket layer.
int SslContextClientCertCallback(SSL* Ssl, X509** Cert, EVP_PKEY** Key);

using TSslRemoveSessionEvent = std::function<void(rtl::TObject* Sender, SSL_SESSION* Session)>;

class TSslContext : public TSslBaseComponent {
 public:
  explicit TSslContext(rtl::TComponent* AOwner);
  ~TSslContext() override;

  void InitContext();
  void DeInitContext();
  bool IsCtxInitialized() const { return FSslCtx != nullptr; }
  SSL_CTX* SslCtx() const { return FSslCtx; }

  bool TrustCert(TX509Base* Cert);
  void LoadVerifyLocations(const String& CAFile, const String& CAPath);
  void LoadCAFromStack(OPENSSL_STACK* Stack);
  void LoadCAFromString(const String& Text);
  void LoadCertFromChainFile(const String& FileName);
  void LoadCertFromString(const String& Text);
  void LoadPKeyFromFile(const String& FileName);
  void LoadPKeyFromString(const String& Text);
  void LoadPKeyFromEngine(TSslEngine* Engine);
  void LoadDHParamsFromFile(const String& FileName);
  void LoadDHParamsFromString(const String& Text);
  void LoadCrlFromFile(const String& FileName);
  void LoadCrlFromPath(const String& Path);
  void AddClientCAFromFile(const String& FileName);
  void SetClientCAListFromFile(const String& FileName);
  bool CheckPrivateKey();
  void SslSetCertX509();
  int SslGetCerts(TX509Base* Cert);
  int SslGetAllCerts(TX509List* CertList);
  String SslGetAllCiphers();
  long SslBuildCertChain(long Flags);
  void SetProtoSec();

  // Settings. Texts of several lines are kept as one text with CR LF between the lines.
  const String& SslCertFile() const { return FSslCertFile; }
  void SetSslCertFile(const String& Value);
  const String& SslCertLines() const { return FSslCertLines; }
  void SetSslCertLines(const String& Value);
  TX509Base* SslCertX509() const { return FSslCertX509; }
  const String& SslPassPhrase() const { return FSslPassPhrase; }
  void SetSslPassPhrase(const String& Value) { FSslPassPhrase = Value; }
  const String& SslPrivKeyFile() const { return FSslPrivKeyFile; }
  void SetSslPrivKeyFile(const String& Value);
  const String& SslPrivKeyLines() const { return FSslPrivKeyLines; }
  void SetSslPrivKeyLines(const String& Value);
  const String& SslCAFile() const { return FSslCAFile; }
  void SetSslCAFile(const String& Value);
  const String& SslCAPath() const { return FSslCAPath; }
  void SetSslCAPath(const String& Value);
  const String& SslCALines() const { return FSslCALines; }
  void SetSslCALines(const String& Value);
  const String& SslCRLFile() const { return FSslCRLFile; }
  void SetSslCRLFile(const String& Value) { FSslCRLFile = Value; }
  const String& SslCRLPath() const { return FSslCRLPath; }
  void SetSslCRLPath(const String& Value) { FSslCRLPath = Value; }
  const String& SslDHParamFile() const { return FSslDHParamFile; }
  void SetSslDHParamFile(const String& Value);
  const String& SslDHParamLines() const { return FSslDHParamLines; }
  void SetSslDHParamLines(const String& Value);
  bool SslVerifyPeer() const { return FSslVerifyPeer; }
  void SetSslVerifyPeer(bool Value);
  int SslVerifyDepth() const { return FSslVerifyDepth; }
  void SetSslVerifyDepth(int Value) { FSslVerifyDepth = Value; }
  // Deliberate: the verification and host-check flags are the library's own words, given and read back as they are: a
  // set of named members would only restate the library's bits, one name for each. So the issuer-check bit (0x1, which
  // libraries from 1.1.0 ignore) also reaches a library that still reads it, rather than being dropped.
  int SslVerifyFlags() const { return FSslVerifyFlags; }
  void SetSslVerifyFlags(int Value) { FSslVerifyFlags = Value; }  // the library's X509_V_FLAG_ word
  int SslCheckHostFlags() const { return FSslCheckHostFlags; }
  void SetSslCheckHostFlags(int Value) { FSslCheckHostFlags = Value; }  // -1: no host check
  TSslSecLevel SslSecLevel() const { return FSslSecLevel; }
  void SetSslSecLevel(TSslSecLevel Value) { FSslSecLevel = Value; }
  TSslOptions SslOptions() const { return FSslOptions; }
  void SetSslOptions(TSslOptions Value) { FSslOptions = Value; }
  TSslOptions2 SslOptions2() const { return FSslOptions2; }
  void SetSslOptions2(TSslOptions2 Value) { FSslOptions2 = Value; }
  int SslVerifyPeerModes() const { return FSslVerifyPeerModesValue; }
  void SetSslVerifyPeerModes(int Value);  // OR of the SslVerifyMode_ values
  int SslSessionCacheModes() const { return FSslSessCacheModeValue; }
  void SetSslSessionCacheModes(int Value) { FSslSessCacheModeValue = Value; }
  const String& SslCipherList() const { return FSslCipherList; }
  void SetSslCipherList(const String& Value) { FSslCipherList = Value; }
  TSslVersionMethod SslVersionMethod() const { return FSslVersionMethod; }
  void SetSslVersionMethod(TSslVersionMethod Value) { FSslVersionMethod = Value; }
  TSslVerMethod SslMinVersion() const { return FSslMinVersion; }
  void SetSslMinVersion(TSslVerMethod Value) { FSslMinVersion = Value; }
  TSslVerMethod SslMaxVersion() const { return FSslMaxVersion; }
  void SetSslMaxVersion(TSslVerMethod Value) { FSslMaxVersion = Value; }
  TSslECDHMethod SslECDHMethod() const { return FSslECDHMethod; }
  void SetSslECDHMethod(TSslECDHMethod Value) { FSslECDHMethod = Value; }
  const String& SslCryptoGroups() const { return FSslCryptoGroups; }
  void SetSslCryptoGroups(const String& Value) { FSslCryptoGroups = Value; }
  TSslCliSecurity SslCliSecurity() const { return FSslCliSecurity; }
  void SetSslCliSecurity(TSslCliSecurity Value);
  const std::vector<String>& SslAlpnProtocols() const { return FSslAlpnProtoList; }
  void SetSslAlpnProtocols(const std::vector<String>& Value);
  void ApplySslAlpnProtocols();
  unsigned SslSessionTimeout() const { return FSslSessionTimeout; }
  void SetSslSessionTimeout(unsigned Value) { FSslSessionTimeout = Value; }
  int SslSessionCacheSize() const { return FSslSessionCacheSize; }
  void SetSslSessionCacheSize(int Value) { FSslSessionCacheSize = Value; }
  const String& SslDefaultSessionIDContext() const { return FSslDefaultSessionIDContext; }
  void SetSslDefaultSessionIDContext(const String& Value);
  bool AutoEnableBuiltinEngines() const { return FAutoEnableBuiltinEngines; }
  void SetAutoEnableBuiltinEngines(bool Value) { FAutoEnableBuiltinEngines = Value; }
  TSslEngine* CtxEngine() const { return FCtxEngine; }
  void SetCtxEngine(TSslEngine* Value);
  // The links to the sockets that share the context are changed under its lock, as those sockets' threads link
  // and unlink themselves while others use it.
  void FreeNotification(rtl::TComponent* AComponent);
  void RemoveFreeNotification(rtl::TComponent* AComponent);

  TSslRemoveSessionEvent OnRemoveSession;
  std::function<void(rtl::TObject* Sender)> OnBeforeInit;

  // The built-in Diffie-Hellman group (PEM, CR LF line ends).
  static const char16_t* const kDefaultDHParams;

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

 private:
  SSL_CTX* NewSslCtx();
  void ApplyCliSecurity();
  void ApplyVerifyMode();
  void RequireCtx() const;
  [[noreturn]] void LogAndRaise(const String& Text);  // queued errors to the log, then RaiseSslError

  SSL_CTX* FSslCtx = nullptr;
  TSslVersionMethod FSslVersionMethod = TSslVersionMethod::sslBestVer;
  TSslVerMethod FSslMinVersion = TSslVerMethod::sslVerSSL3, FSslMaxVersion = TSslVerMethod::sslVerMax;
  String FSslCertFile, FSslCertLines;
  TX509Base* FSslCertX509 = nullptr;
  String FSslPassPhrase, FSslPrivKeyFile, FSslPrivKeyLines, FSslCAFile, FSslCALines, FSslCAPath, FSslCRLFile,
      FSslCRLPath, FSslDHParamFile, FSslDHParamLines;
  bool FSslVerifyPeer = false;
  int FSslVerifyDepth = 9;
  int FSslVerifyFlags = 0;
  TSslOptions FSslOptions = 0;
  TSslOptions2 FSslOptions2 = 0;
  String FSslCipherList = u"ALL:!ADH:RC4+RSA:+SSLv2:@STRENGTH";
  TSslECDHMethod FSslECDHMethod = TSslECDHMethod::sslECDHAuto;
  int FSslCheckHostFlags = 0;
  TSslSecLevel FSslSecLevel = TSslSecLevel::sslSecLevel80bits;
  String FSslCryptoGroups = u"P-256:X25519:P-384:P-512";
  TSslCliSecurity FSslCliSecurity = TSslCliSecurity::sslCliSecIgnore;
  std::vector<String> FSslAlpnProtoList;
  std::vector<unsigned char> FAlpnWire;
  int FSslSessCacheModeValue = 0;
  int FSslSessionCacheSize = 20480;
  unsigned FSslSessionTimeout = 0;
  String FSslDefaultSessionIDContext;
  int FSslVerifyPeerModesValue = SslVerifyMode_PEER;
  bool FAutoEnableBuiltinEngines = false;
  TSslEngine* FCtxEngine = nullptr;
  std::recursive_mutex FLock;
};

}  // namespace tmx
