// The TLS layer: what it owns in both modes, the pass-through of the inactive mode, and with TLS on the session
// set-up, handshake, encrypted data path and TLS shutdown.
#include "ftp/TamrelixSslWSocket.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "ftp/TamrelixWinsock.h"
#include "platform/rtl/strings.h"

namespace tmx {
namespace {

std::atomic<int> gSslDebugLineCounter{0};  // numbers the formatted debug lines of every TLS socket
std::recursive_mutex gSetupLock, gInfoCbLock, gServerNameCbLock;

constexpr int kScratch = 2 * kSslBufferSize - 1;
constexpr int kWouldBlock = win::WSAEWOULDBLOCK, kAborted = win::WSAECONNABORTED, kNotConn = win::WSAENOTCONN,
              kShutdown = win::WSAESHUTDOWN;

String HandleText(win::SOCKET s) { return rtl::IntToStr(static_cast<std::int64_t>(s)); }
String BoolText(bool b) { return b ? u"True" : u"False"; }

// Printable bytes as themselves, the others as "$" and two hex digits and a blank.
String DumpForm(const void* Data, int Len) {
  String out;
  const auto* p = static_cast<const std::uint8_t*>(Data);
  for (int i = 0; i < Len; ++i) {
    if (p[i] >= 32 && p[i] <= 126)
      out += static_cast<Char>(p[i]);
    else
      out += u"$" + rtl::IntToHex(p[i], 2) + u" ";
  }
  return out;
}

String HexBytes(const void* Data, std::size_t Len) {
  String out;
  const auto* p = static_cast<const std::uint8_t*>(Data);
  for (std::size_t i = 0; i < Len; ++i) out += rtl::IntToHex(p[i], 2);
  return out;
}

String AnsiText(const char* s) { return s ? rtl::AnsiToString(s) : String(); }

// The value after Label in a cipher description, up to the next blank (or line end), at most 99 characters.
String DescriptionField(const String& Desc, const String& Label) {
  std::size_t at = Desc.find(Label);
  if (at == String::npos) return {};
  String rest = Desc.substr(at + Label.size(), 99);
  std::size_t end = rest.find(u' ');
  if (end == String::npos) end = rest.find(u'\n');
  return end == String::npos ? rest : rest.substr(0, end);
}

TCustomSslWSocket* SocketOf(const SSL* ssl) {
  return ssl ? dynamic_cast<TCustomSslWSocket*>(SslTargetOf(ssl)) : nullptr;
}

}  // namespace

// ---- construction --------------------------------------------------------------------------------------------------

TCustomSslWSocket::TCustomSslWSocket(rtl::TComponent* AOwner)
    : TCustomSocksWSocket(AOwner),
      FSslCertChain(std::make_unique<TX509List>(nullptr, true)),
      FSslAcceptableHosts(std::make_unique<rtl::TStringList>()) {
  FSslBufList = new TTmxBufferHandler(nullptr);
  FSslBufList->SetBufSize(kSslBufferSize);
}

TCustomSslWSocket::~TCustomSslWSocket() {
  if (FSslPeerCert) FSslPeerCert->Free();
  FSslPeerCert = nullptr;
  SetSslContext(nullptr);
  // Deliberate: the session is freed here, before the base destructor closes the plain socket, since this
  // layer's part of the object is gone by then; a callback or set-up in progress no longer holds it back, as
  // nothing else would free it.
  FSsl_In_CB = false;
  FSSLState = TSslState::sslNone;
  ResetSSL();
  if (FSslBufList) {
    FSslBufList->DeleteAllData();
    delete FSslBufList;
    FSslBufList = nullptr;
  }
  FinalizeSsl();
}

void TCustomSslWSocket::SetSslContext(TSslContext* Value) {
  if (Value == FSslContext) return;
  if (FSslContext) FSslContext->RemoveFreeNotification(this);
  if (Value) Value->FreeNotification(this);
  FSslContext = Value;
}

void TCustomSslWSocket::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  TCustomSocksWSocket::Notification(AComponent, Operation);
  if (Operation == rtl::TOperation::opRemove && AComponent == FSslContext) FSslContext = nullptr;
}

TX509Base* TCustomSslWSocket::SslPeerCert() {
  if (!FSslPeerCert) FSslPeerCert = FX509Class.Create(nullptr, nullptr);
  return FSslPeerCert;
}

void TCustomSslWSocket::InitializeSsl() {
  if (FSslInitialized) return;
  LoadSslLibraries();
  FSslInitialized = true;
}

void TCustomSslWSocket::FinalizeSsl() {
  if (!FSslInitialized) return;
  ResetSSL();
  UnloadSslLibraries();
  FSslInitialized = false;
}

void TCustomSslWSocket::SetAcceptableHostsList(const String& SemiColonSeparatedList) {
  FSslAcceptableHosts->Clear();
  std::size_t start = 0;
  for (;;) {
    std::size_t semi = SemiColonSeparatedList.find(u';', start);
    String piece =
        TrimUnicode(SemiColonSeparatedList.substr(start, semi == String::npos ? String::npos : semi - start));
    if (!piece.empty()) FSslAcceptableHosts->Add(piece);
    if (semi == String::npos) break;
    start = semi + 1;
  }
}

bool TCustomSslWSocket::SslInactive() const {
  return !FSslEnable || FSocksState != TSocksState::socksData || FHttpTunnelState != THttpTunnelState::htsData;
}

void TCustomSslWSocket::SslDebugLine(TLogOption Option, const String& Text) {
  if (LogOptionEnabled(Option)) WriteDebugLog(Option, ObjectId() + Text);
}

void TCustomSslWSocket::SslDevelLine(const String& Text) {
  if (LogOptionEnabled(TLogOption::loSslDevel)) WriteDebugLog(TLogOption::loSslDevel, ObjectId() + Text);
}

// ---- message numbers and dispatch ----------------------------------------------------------------------------------

int TCustomSslWSocket::MessageIdCount() { return TCustomSocksWSocket::MessageIdCount() + 5; }

void TCustomSslWSocket::ReserveMessageIds() {
  TCustomSocksWSocket::ReserveMessageIds();
  for (win::UINT* m : {&FMsg_WM_TRIGGER_DATASENT, &FMsg_WM_SSL_ASYNCSELECT, &FMsg_WM_RESET_SSL,
                       &FMsg_WM_BI_SSL_SHUTDOWN, &FMsg_WM_TRIGGER_SSL_SHUTDOWN_COMPLETED})
    *m = FWndHandler->AllocateMsgHandler(this);
}

void TCustomSslWSocket::ReleaseMessageIds() {
  if (FWndHandler) {
    for (win::UINT* m : {&FMsg_WM_TRIGGER_DATASENT, &FMsg_WM_SSL_ASYNCSELECT, &FMsg_WM_RESET_SSL,
                         &FMsg_WM_BI_SSL_SHUTDOWN, &FMsg_WM_TRIGGER_SSL_SHUTDOWN_COMPLETED})
      FWndHandler->UnregisterMessage(*m);
  }
  TCustomSocksWSocket::ReleaseMessageIds();
}

void TCustomSslWSocket::WndProc(TMessage& MsgRec) {
  win::UINT m = MsgRec.Msg;
  bool own = m != 0 && (m == FMsg_WM_TRIGGER_DATASENT || m == FMsg_WM_SSL_ASYNCSELECT || m == FMsg_WM_RESET_SSL ||
                        m == FMsg_WM_BI_SSL_SHUTDOWN || m == FMsg_WM_TRIGGER_SSL_SHUTDOWN_COMPLETED);
  if (!own) return TCustomSocksWSocket::WndProc(MsgRec);
  try {
    if (m == FMsg_WM_SSL_ASYNCSELECT)
      SslAsyncSelect(MsgRec);
    else if (m == FMsg_WM_TRIGGER_DATASENT)
      TriggerDataSent(0);
    else if (m == FMsg_WM_RESET_SSL)
      ResetSSL();
    else if (m == FMsg_WM_BI_SSL_SHUTDOWN)
      WMBiSslShutDown(MsgRec);
    else
      TriggerSslShutDownComplete(static_cast<int>(MsgRec.LParam));
  } catch (rtl::Exception& E) {
    ProcessBgException(E);
  }
}

void TCustomSslWSocket::TriggerSslShutDownComplete(int ErrCode) {
  if (LogOptionEnabled(TLogOption::loSslInfo))
    WriteDebugLog(TLogOption::loSslInfo, rtl::Format(u"%s TriggerSslShutDownComplete(%d) %d",
                                                     {ObjectId(), ErrCode, static_cast<std::int64_t>(FHSocket)}));
  if (OnSslShutDownComplete) OnSslShutDownComplete(this, FSslBiShutDownFlag, ErrCode);
}

// ---- TLS state ---------------------------------------------------------------------------------------------------

void TCustomSslWSocket::ResetSSL() {
  if (FSsl_In_CB || FSSLState == TSslState::sslHandshakeInit) return;
  if (FSsl) SslDebugLine(TLogOption::loSslInfo, u" ResetSslSession handle=" + HandleText(FHSocket));
  if (FSslBufList) {
    FSslBufList->Lock();
    FSslBufList->DeleteAllData();
    FSslBufList->UnLock();
  }
  FSslVersion = FSslCipher = u"Unknown";
  FSslTotalBits = FSslSecretBits = FSslVersNum = 0;
  FSslCipherDesc.clear();
  FSslEncryption.clear();
  FSslKeyExchange.clear();
  FSslMessAuth.clear();
  FHandshakeEventDone = FHandshakeDone = false;
  FSslBioWritePendingBytes = -1;
  FSslInRenegotiation = false;
  FNetworkError = 0;
  FSSLState = TSslState::sslNone;
  FHandShakeCount = 0;
  FSslSupportsSecureRenegotiation = false;
  if (FSsl) {
    f_SSL_set_shutdown(FSsl, SSL_SENT_SHUTDOWN);
    // Deliberate: the inner end of the pair is not freed here: the session owns it since SSL_set_bio and frees
    // it with itself; freeing it here as well would free it twice. The filter and the network end are ours.
    if (FSslBio) f_BIO_free(FSslBio);
    if (FNBio) f_BIO_free(FNBio);
    FSslBio = FNBio = FIBio = nullptr;
    f_SSL_free(FSsl);
    FSsl = nullptr;
  }
}

void TCustomSslWSocket::ResetToDefaults() {
  ResetSSL();
  TCustomSocksWSocket::ResetToDefaults();
}

void TCustomSslWSocket::StartSslOrClose() {
  try {
    if (FSslMode == TSslMode::sslModeClient)
      StartSslHandshake();
    else if (FSslMode == TSslMode::sslModeServer)
      AcceptSslHandshake();
    else
      throw rtl::Exception(u"Invalid SslMode");
  } catch (rtl::Exception& E) {
    FSslEnable = false;
    ResetSSL();
    TCustomWSocket::CloseSocketHandle(false, kAborted);
    ProcessBgException(E);
  }
}

// ---- set-up and handshake ------------------------------------------------------------------------------------------

void TCustomSslWSocket::StartSslHandshake() {
  SslDebugLine(TLogOption::loSslInfo, u" StartSslHandshake handle=" + HandleText(FHSocket));
  if (!FSslEnable) return;
  if (!FSslContext) throw ESslContextException(u"SSL requires a context object");
  ResetSSL();
  try {
    FSSLState = TSslState::sslHandshakeInit;
    FSslMode = TSslMode::sslModeClient;
    if (!FSslContext->IsCtxInitialized()) FSslContext->InitContext();
    InitSSLConnection(true, FSslContext->SslCtx());
  } catch (rtl::Exception& E) {
    FSSLState = TSslState::sslNone;
    if (LogOptionEnabled(TLogOption::loSslErr))
      WriteDebugLog(TLogOption::loSslErr, ObjectId() + u" Fatal error StartSslHandshake handle=" +
                                              HandleText(FHSocket) + u" " + rtl::AnsiToString(E.ClassName()) + u" " +
                                              E.Message());
    if (!FHandshakeEventDone) TriggerSslHandshakeDone(1);
    FHandshakeEventDone = true;
    throw;
  }
}

void TCustomSslWSocket::AcceptSslHandshake() {
  SslDebugLine(TLogOption::loSslInfo, u" AcceptSslHandshake handle=" + HandleText(FHSocket));
  if (!FSslEnable) return;
  if (!FSslContext) throw ESslContextException(u"SSL requires a context object");
  ResetSSL();
  try {
    FSSLState = TSslState::sslHandshakeInit;
    FSslMode = TSslMode::sslModeServer;
    FHandshakeEventDone = false;
    if (!FSslContext->IsCtxInitialized()) FSslContext->InitContext();
    InitSSLConnection(false, FSslContext->SslCtx());
  } catch (rtl::Exception& E) {
    FSSLState = TSslState::sslNone;
    if (LogOptionEnabled(TLogOption::loSslErr))
      WriteDebugLog(TLogOption::loSslErr, ObjectId() + u" Fatal error AcceptSslHandshake handle=" +
                                              HandleText(FHSocket) + u" " + rtl::AnsiToString(E.ClassName()) + u": " +
                                              E.Message());
    if (!FHandshakeEventDone) TriggerSslHandshakeDone(1);
    FHandshakeEventDone = true;
    throw;
  }
}

void TCustomSslWSocket::StoreSslErrorText(bool OpenSslError, const String& CustomMsg) {
  FLastSslError = static_cast<int>(f_ERR_peek_error());
  FSslHandshakeRespMsg = rtl::AnsiToString(LastOpenSslErrorText(true));
  if (!CustomMsg.empty()) FSslHandshakeRespMsg = CustomMsg + u" - " + FSslHandshakeRespMsg;
  String msg = u"\r\n" + FSslHandshakeRespMsg + u"\r\n";
  if (OpenSslError) throw EOpenSslError(msg);
  throw rtl::Exception(msg);
}

namespace {

void InfoCallback(const SSL* ssl, int where, int ret) {
  std::lock_guard lock(gInfoCbLock);
  try {
    TCustomSslWSocket* s = SocketOf(ssl);
    if (s) SslInfoCallbackOf(s, ssl, where, ret);
  } catch (...) {  // nothing may unwind through the library
  }
}

void ProtoMsgCallback(int write_p, int version, int content_type, const void* buf, std::size_t len, SSL* ssl,
                      void* /*arg*/) {
  try {
    if (TCustomSslWSocket* s = SocketOf(ssl)) SslProtoMsgOf(s, write_p, version, content_type, buf, len);
  } catch (...) {
  }
}

int ServerNameCallback(SSL* ssl, int* /*ad*/, void* /*arg*/) {
  std::lock_guard lock(gServerNameCbLock);
  try {
    TCustomSslWSocket* s = SocketOf(ssl);
    return s ? SslServerNameCallbackOf(s, ssl) : SSL_TLSEXT_ERR_OK;
  } catch (...) {
    return SSL_TLSEXT_ERR_ALERT_FATAL;
  }
}

const char16_t* TlsExtName(int type) {
  switch (type) {
    case 0: return u"server name";
    case 1: return u"max fragment length";
    case 2: return u"client certificate URL";
    case 3: return u"trusted CA keys";
    case 4: return u"truncated HMAC";
    case 5: return u"status request";
    case 10: return u"elliptic curves";
    case 11: return u"EC point formats";
    case 13: return u"signature algorithms";
    case 14: return u"use srtp";
    case 15: return u"heartbeat";
    case 16: return u"application layer protocol negotiation";
    case 18: return u"signed certificate timestamp";
    case 21: return u"padding";
    case 22: return u"encrypt then mac";
    case 23: return u"extended master secret";
    case 35: return u"server ticket";
    case 41: return u"psk";
    case 42: return u"early_data";
    case 43: return u"supported_versions";
    case 44: return u"cookie";
    case 45: return u"psk_kex_modes";
    case 47: return u"certificate_authorities";
    case 49: return u"post_handshake_auth";
    case 50: return u"signature_algorithms_cert";
    case 51: return u"key_share";
    case 65281: return u"renegotiate";
    default: return u"unknown";
  }
}

void TlsExtCallback(SSL* ssl, int client_server, int type, const unsigned char* /*data*/, int len, void* /*arg*/) {
  try {
    TCustomSslWSocket* s = SocketOf(ssl);
    if (s && s->LogOptionEnabled(TLogOption::loSslInfo))
      s->WriteDebugLog(TLogOption::loSslInfo, rtl::Format(u"TLSExtCB> TLS %s extension \"%s\" (id=%d), len=%d",
                                                          {String(client_server ? u"server" : u"client"),
                                                           String(TlsExtName(type)), type, len}));
  } catch (...) {
  }
}

}  // namespace

void TCustomSslWSocket::InitSSLConnection(bool ClientMode, SSL_CTX* Ctx) {
  if (!FSslEnable) return;
  SslDebugLine(TLogOption::loSslInfo, u" InitSSLConnection handle=" + HandleText(FHSocket));
  FSslCertChain->Clear();
  FSslCertChain->SetX509Class(FX509Class);
  FSslCertChain->SetLastVerifyResult(0);
  TX509Base* peer = SslPeerCert();
  peer->ClearVerifyInfo();
  peer->SetX509(nullptr);
  FShutDownHow = 1;
  FSslIntShutDown = 0;
  FNetworkError = 0;
  FLastSslError = 0;
  FSslBiShutDownFlag = false;
  FCloseCalled = false;
  FSslHandshakeRespMsg.clear();
  FSslHandshakeErr = 0;
  FSslCipherDesc.clear();
  FSslEncryption.clear();
  FSslKeyExchange.clear();
  FSslMessAuth.clear();
  FSslCertPeerName.clear();
  FHandshakeEventDone = false;
  FPendingSslEvents = 0;
  FMayTriggerFD_Read = FMayTriggerFD_Write = FMayTriggerDoRecv = FMayTriggerSslTryToSend = true;
  InitializeSsl();
  std::lock_guard lock(gSetupLock);
  bool innerEndAttached = false;  // until then the session does not own the pair's inner end
  try {
    FSsl = f_SSL_new(Ctx);
    if (!FSsl) StoreSslErrorText(false, u"Error on creating the Ssl object");
    FSslBio = f_BIO_new(f_BIO_f_ssl());
    if (!FSslBio) StoreSslErrorText(false, u"Creating SslBIO failed");
    if (!f_BIO_new_bio_pair(&FIBio, kSslBufferSize, &FNBio, kSslBufferSize) || !FIBio || !FNBio)
      StoreSslErrorText(false, u"Creating Read/Write BIOs failed");
    if (f_SSL_set_ex_data(FSsl, 0, static_cast<TSslCallbackTarget*>(this)) != 1)
      StoreSslErrorText(false, u"SSL_set_ex_data failed");
    if (ClientMode) {
      if (FSslContext->SslCertFile().empty() && OnSslCliCertRequest && !f_SSL_CTX_get_client_cert_cb(Ctx)) {
        f_SSL_CTX_set_client_cert_cb(Ctx, SslContextClientCertCallback);
      }
      SSL_SESSION* sess = nullptr;
      bool freeSession = true;
      if (OnSslCliGetSession) OnSslCliGetSession(this, sess, freeSession);
      if (sess && f_SSL_set_session(FSsl, sess) == 1) {
        SslDebugLine(TLogOption::loSslInfo,
                     u" Reuse session [" +
                         rtl::IntToHex(static_cast<rtl::Cardinal>(reinterpret_cast<std::uintptr_t>(sess)), 8) + u"]");
        if (freeSession) f_SSL_SESSION_free(sess);
      } else if (f_SSL_set_session(FSsl, nullptr) == 0) {
        StoreSslErrorText(true, u"Unable to set session");
      }
      X509_VERIFY_PARAM* param = f_SSL_get0_param(FSsl);
      if (!FSslServerName.empty()) {
        std::string name = rtl::StringToUtf8(FSslServerName);
        if (f_SSL_ctrl(FSsl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, name.data()) == 0)
          StoreSslErrorText(true, u"Unable to set TLS servername extension");
        if (FSslContext->SslCheckHostFlags() != sslX509_NO_HOST_CHECK) {
          f_X509_VERIFY_PARAM_set_flags(param, static_cast<unsigned long>(FSslContext->SslVerifyFlags()));
          f_X509_VERIFY_PARAM_set_depth(param, FSslContext->SslVerifyDepth());
          f_X509_VERIFY_PARAM_set_hostflags(param, static_cast<unsigned>(FSslContext->SslCheckHostFlags()));
          AnsiString host = rtl::StringToAnsi(FSslServerName);
          if (!f_X509_VERIFY_PARAM_set1_host(param, host.data(), host.size()))
            StoreSslErrorText(true, u"Unable to set host varify param");
        }
      } else {
        f_X509_VERIFY_PARAM_set1_host(param, nullptr, 0);
      }
      f_SSL_set_connect_state(FSsl);
    } else {
      if (OnSslSetSessionIDContext) {
        String idCtx;
        OnSslSetSessionIDContext(this, idCtx);
        if (!idCtx.empty()) {
          unsigned n = static_cast<unsigned>(std::min<std::size_t>(idCtx.size() * 2, 32));
          if (f_SSL_set_session_id_context(FSsl, reinterpret_cast<const unsigned char*>(idCtx.data()), n))
            SslDebugLine(TLogOption::loSslInfo, u" SessionIDContext: " + idCtx + u" handle=" + HandleText(FHSocket));
          else
            SslDebugLine(TLogOption::loSslErr, u" ssl_set_session_id_context failed handle=" + HandleText(FHSocket));
        }
      }
      FSslServerName.clear();
      SslDebugLine(TLogOption::loSslInfo, u" Setting servername callback for SNI");
      if (f_SSL_CTX_callback_ctrl(Ctx, SSL_CTRL_SET_TLSEXT_SERVERNAME_CB,
                                  reinterpret_cast<void (*)()>(ServerNameCallback)) == 0)
        StoreSslErrorText(true, u"Unable to initialize servername callback for SNI");
      if (LogOptionEnabled(TLogOption::loSslInfo))
        f_SSL_callback_ctrl(FSsl, SSL_CTRL_SET_TLSEXT_DEBUG_CB, reinterpret_cast<void (*)()>(TlsExtCallback));
      f_SSL_set_accept_state(FSsl);
    }
    f_SSL_set_bio(FSsl, FIBio, FIBio);
    innerEndAttached = true;
    f_SSL_set_info_callback(FSsl, InfoCallback);
    if (LogOptionEnabled(TLogOption::loSslInfo) || OnSslProtoMsg) f_SSL_set_msg_callback(FSsl, ProtoMsgCallback);
    f_ERR_clear_error();
    if (BioCtrl(FSslBio, BIO_C_SET_SSL, BIO_NOCLOSE, FSsl) == 0) StoreSslErrorText(true, u"Unable to set BIO as SSL");
    SslDebugLine(TLogOption::loSslInfo, u" Start Ssl ReadBIO");
    if (BioStartRead() < 0 && !BioShouldRetry(FSslBio))
      StoreSslErrorText(true,
                        u"InitSSLConnection: ReadBIO, Retry Reason " + rtl::IntToStr(f_BIO_get_retry_reason(FSslBio)));
    if (FState == TSocketState::wsConnected) {
      TriggerEvent(TSslEvent::sslFdRead, 0);
      TriggerEvent(TSslEvent::sslFdWrite, 0);
    }
    FLastError = -1;
    FSSLState = TSslState::sslHandshakeStarted;
  } catch (...) {
    FSSLState = TSslState::sslHandshakeFailed;
    if (FIBio && !innerEndAttached) f_BIO_free(FIBio);
    FIBio = nullptr;
    ResetSSL();
    FSSLState = TSslState::sslHandshakeFailed;
    throw;
  }
}

void SslInfoCallbackOf(TCustomSslWSocket* S, const SSL* Ssl, int Where, int Ret) {
  S->FSsl_In_CB = true;
  rtl::ScopeExit leave([S] { S->EndSslCallback(); });
  bool logs = S->LogOptionEnabled(TLogOption::loSslErr) || S->LogOptionEnabled(TLogOption::loSslInfo);
  // Every line names the event's kind after " ICB> ".
  const char16_t* kind = (Where & SSL_ST_CONNECT)           ? u" ICB> SSL_connect: "
                         : (Where & SSL_ST_ACCEPT)          ? u" ICB> SSL_accept: "
                         : (Where & SSL_CB_HANDSHAKE_START) ? u" ICB> SSL_handshake_start: "
                         : (Where & SSL_CB_HANDSHAKE_DONE)  ? u" ICB> SSL_handshake_done: "
                         : (Where & SSL_CB_ALERT)           ? u" ICB> SSL_alert: "
                                                            : u" ICB> undefined: ";
  const String prefix = S->ObjectId() + kind;
  if (logs) {
    String state = AnsiText(f_SSL_state_string_long(Ssl));
    if (Where & SSL_CB_LOOP) {
      S->SslDebugLine(TLogOption::loSslErr, kind + state);
    } else if (Where & SSL_CB_ALERT) {
      if (S->LogOptionEnabled(TLogOption::loSslErr))
        S->WriteDebugLog(TLogOption::loSslInfo, prefix + u"SSL3 alert " +
                                                    ((Where & SSL_CB_READ) ? u"read " : u"write ") +
                                                    AnsiText(f_SSL_alert_type_string_long(Ret)) + u" " +
                                                    AnsiText(f_SSL_alert_desc_string_long(Ret)));
    } else if (Where & SSL_CB_EXIT) {
      if (Ret == 0) {
        S->WriteDebugLog(TLogOption::loSslErr, prefix + u"failed in " + state);
      } else if (Ret < 0) {
        int e = f_SSL_get_error(Ssl, Ret);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
          S->WriteDebugLog(TLogOption::loSslErr, prefix + u"error " + rtl::IntToStr(e) + u" in " + state);
      }
    } else if (S->LogOptionEnabled(TLogOption::loSslDevel)) {
      S->WriteDebugLog(TLogOption::loSslDevel,
                       prefix + u"where=" + rtl::IntToHex(static_cast<rtl::Cardinal>(Where), 8) + u", state=" + state);
    }
  }
  if (Where & SSL_CB_HANDSHAKE_START) {
    ++S->FHandShakeCount;
    if (f_SSL_version(Ssl) < TLS1_3_VERSION && S->FHandShakeCount > 1) {
      std::uint64_t opts = SslGetOptions(Ssl);
      bool refuse = DisallowTlsRenegotiation || (!S->FSslSupportsSecureRenegotiation && !(opts & 0x00040000));
      if (refuse) {
        S->CloseDelayed();
        if (S->LogOptionEnabled(TLogOption::loSslErr) || S->LogOptionEnabled(TLogOption::loSslDevel))
          S->WriteDebugLog(TLogOption::loSslErr,
                           prefix + u"Renegotiaton not supported or not allowed. Connection closed delayed");
      }
    }
    // TLS 1.3 has no renegotiation: its later handshake messages (tickets, key updates) are not one.
    if (S->FHandShakeCount > 1 && f_SSL_version(Ssl) < TLS1_3_VERSION) S->FSslInRenegotiation = true;
    S->SslDebugLine(TLogOption::loSslInfo, kind + String(u"SSL_CB_HANDSHAKE_START"));
  } else if (Where & SSL_CB_HANDSHAKE_DONE) {
    // The end of a renegotiation is reported like the first handshake, which also ends the renegotiation state.
    if (!S->FHandshakeEventDone || S->FSslInRenegotiation) S->FHandshakeDone = true;
    if (logs) {
      long v = f_SSL_get_verify_result(Ssl);
      if (v != 0 || S->LogOptionEnabled(TLogOption::loSslInfo))
        S->WriteDebugLog(TLogOption::loSslErr, prefix + u"SSL_CB_HANDSHAKE_DONE, Error " + X509VerifyErrorText(v));
    }
  }
}

int SslServerNameCallbackOf(TCustomSslWSocket* S, SSL* Ssl) {
  const char* name = f_SSL_get_servername(Ssl, TLSEXT_NAMETYPE_host_name);
  if (!name) return SSL_TLSEXT_ERR_OK;
  S->FSsl_In_CB = true;
  rtl::ScopeExit leave([S] { S->EndSslCallback(); });
  S->FSslServerName = rtl::Utf8ToString(name);
  TSslContext* ctx = nullptr;
  TTlsExtError err = TTlsExtError::teeOk;
  S->TriggerSslServerName(ctx, err);
  if (ctx && ctx->SslCtx()) {
    if (ctx != S->FSslContext) {
      S->SetSslContext(ctx);
      SslMoveToContext(Ssl, ctx->SslCtx());
      f_SSL_CTX_callback_ctrl(ctx->SslCtx(), SSL_CTRL_SET_TLSEXT_SERVERNAME_CB,
                              reinterpret_cast<void (*)()>(ServerNameCallback));
      if (S->LogOptionEnabled(TLogOption::loSslInfo))
        S->WriteDebugLog(TLogOption::loSslInfo, u"SNICB> Switching context server_name \"" + S->FSslServerName + u"\"");
    }
    return SSL_TLSEXT_ERR_OK;
  }
  return static_cast<int>(err);
}

void SslProtoMsgOf(TCustomSslWSocket* S, int WriteP, int Version, int ContentType, const void* Buf, std::size_t Len) {
  if (!S->LogOptionEnabled(TLogOption::loSslInfo) && !S->OnSslProtoMsg) return;
  const auto* b = static_cast<const unsigned char*>(Buf);
  String info;
  if (Version == 0) {
    info = u"None";
  } else {
    info = SslVersionName(Version);
    switch (ContentType) {
      case 20: info += u" Change Cipher Spec"; break;
      case 21:
        if (Len >= 2)
          info += String(u" Alert, ") + (b[0] == 1 ? u"Warning: " : b[0] == 2 ? u"Fatal: " : u"") + SslAlertName(b[1]);
        break;
      case 22:
        if (Len >= 1) info += u" Handshake: " + SslHandshakeName(b[0]);
        break;
      case 23: info += u" Application Data"; break;
      case 24:
        if (Len >= 1) info += String(u" Heartbeat: ") + (b[0] == 1 ? u"Request" : b[0] == 2 ? u"Response" : u"");
        break;
      default: break;
    }
  }
  info += u", State: " + AnsiText(f_SSL_state_string_long(S->FSsl)) + (WriteP == 1 ? u", Send" : u", Recv");
  if (S->LogOptionEnabled(TLogOption::loSslInfo))
    S->WriteDebugLog(TLogOption::loSslInfo, rtl::Format(u"ProtoMsg: %s, DataLen: %d, Data= %s",
                                                        {info, static_cast<int>(Len), HexBytes(Buf, Len)}));
  if (S->OnSslProtoMsg)
    S->OnSslProtoMsg(S, info, WriteP, Version, ContentType, static_cast<const char*>(Buf), static_cast<int>(Len));
}

void TCustomSslWSocket::TriggerSslHandshakeDone(std::uint16_t ErrCode) {
  if (FHSocket == win::INVALID_SOCKET) ErrCode = 1;
  if (FSslHandshakeErr > 0) {
    ErrCode = static_cast<std::uint16_t>(SslErrorReason(static_cast<unsigned long>(FSslHandshakeErr)));
    switch (ErrCode) {
      case 155: FSslHandshakeRespMsg = u"Error, HTTPS proxy request, no SSL handshake"; break;
      case 156: FSslHandshakeRespMsg = u"Error, HTTP request, no SSL handshake"; break;
      case 252: FSslHandshakeRespMsg = u"Error, unknown SSL protocol"; break;
      case 267: FSslHandshakeRespMsg = u"Error, wrong SSL version"; break;
      default: break;
    }
  }
  FSSLState = (ErrCode != 0 || !FSsl) ? TSslState::sslHandshakeFailed : TSslState::sslEstablished;
  X509* peer = nullptr;
  if (FSSLState == TSslState::sslEstablished) {
    FSslSupportsSecureRenegotiation = f_SSL_ctrl(FSsl, SSL_CTRL_GET_RI_SUPPORT, 0, nullptr) == 1;
    FSslVersion = AnsiText(f_SSL_get_version(FSsl));
    FSslVersNum = f_SSL_version(FSsl);
    if (const SSL_CIPHER* c = f_SSL_get_current_cipher(FSsl)) {
      FSslCipher = AnsiText(f_SSL_CIPHER_get_name(c));
      int alg = 0;
      FSslSecretBits = f_SSL_CIPHER_get_bits(c, &alg);
      FSslTotalBits = alg;
      char desc[128] = {};
      f_SSL_CIPHER_description(c, desc, sizeof desc);
      FSslCipherDesc = AnsiText(desc);
      FSslEncryption = DescriptionField(FSslCipherDesc, u"Enc=");
      FSslKeyExchange = DescriptionField(FSslCipherDesc, u"Kx=");
      FSslMessAuth = DescriptionField(FSslCipherDesc, u"Mac=");
      FSslKeyAuth = DescriptionField(FSslCipherDesc, u"Au=");
    }
    if (FSslContext && FSslContext->SslVerifyPeer()) {
      peer = f_SSL_get_peer_certificate(FSsl);
      const char* matched = f_X509_VERIFY_PARAM_get0_peername(f_SSL_get0_param(FSsl));
      FSslCertPeerName = AnsiText(matched);
    }
    if (FSslKeyAuth != u"any")
      FSslHandshakeRespMsg = rtl::Format(
          u"SSL Connected OK with %s, cipher %s, key auth %s, key exchange %s, encryption %s, message auth %s",
          {FSslVersion, FSslCipher, FSslKeyAuth, FSslKeyExchange, FSslEncryption, FSslMessAuth});
    else
      FSslHandshakeRespMsg = rtl::Format(u"SSL Connected OK with %s, cipher %s, encryption %s, message auth %s",
                                         {FSslVersion, FSslCipher, FSslEncryption, FSslMessAuth});
  } else if (FSslHandshakeRespMsg.empty()) {
    if (ErrCode == 1)
      FSslHandshakeRespMsg = FSsl ? u"Failed TLS protocol negotiation: " + AnsiText(f_SSL_state_string_long(FSsl))
                                  : String(u"Error, connection closed unexpectedly");
    else
      FSslHandshakeRespMsg = rtl::AnsiToString(LastOpenSslErrorText(true));
  }
  if (LogOptionEnabled(TLogOption::loSslInfo))
    WriteDebugLog(TLogOption::loSslInfo,
                  rtl::Format(u"%s SslHandshakeDone(%d) Handle=%d. %s, session reused=%s",
                              {ObjectId(), static_cast<int>(ErrCode), static_cast<std::int64_t>(FHSocket),
                               FSslHandshakeRespMsg, BoolText(SslSessionReused())}));
  TX509Base* pc = SslPeerCert();
  pc->SetX509(peer);
  if (peer) {
    if (TX509Base* inChain = FSslCertChain->Find(peer)) {
      pc->AssignVerifyInfo(*inChain);
    } else {
      pc->SetVerifyResult(static_cast<int>(f_SSL_get_verify_result(FSsl)));
    }
    f_X509_free(peer);
  }
  bool disconnect = false;
  if (OnSslHandshakeDone) OnSslHandshakeDone(this, ErrCode, pc, disconnect);
  if (disconnect && ErrCode == 0) Close();
}

void TCustomSslWSocket::TriggerSslVerifyPeer(int& Ok, TX509Base* Cert) {
  if (LogOptionEnabled(TLogOption::loSslInfo)) WriteDebugLog(TLogOption::loSslInfo, u"TriggerSslVerifyPeer");
  if (OnSslVerifyPeer) OnSslVerifyPeer(this, Ok, Cert);
}

void TCustomSslWSocket::TriggerSslServerName(TSslContext*& Ctx, TTlsExtError& ErrCode) {
  if (OnSslServerName) OnSslServerName(this, Ctx, ErrCode);
}

void TCustomSslWSocket::TriggerSslAlpnSelect(rtl::TStrings* ProtoList, String& SelProto, TTlsExtError& ErrCode) {
  if (OnSslAlpnSelect) OnSslAlpnSelect(this, ProtoList, SelProto, ErrCode);
}

void TCustomSslWSocket::CallbackEnter() {
  Pause();
  FSsl_In_CB = true;
}

void TCustomSslWSocket::CallbackLeave() {
  Resume();
  EndSslCallback();
}

void TCustomSslWSocket::EndSslCallback() {
  FSsl_In_CB = false;
  if (FHSocket == win::INVALID_SOCKET) ResetSslDelayed();
}

TX509Base* TCustomSslWSocket::TriggerSslCliCertRequest(bool& Assigned) {
  Assigned = static_cast<bool>(OnSslCliCertRequest);
  TX509Base* cert = nullptr;
  if (Assigned) OnSslCliCertRequest(this, cert);
  return cert;
}

bool TCustomSslWSocket::TriggerSslSvrNewSession(SSL_SESSION* Session, const unsigned char* Id, unsigned IdLen) {
  bool add = false;
  if (OnSslSvrNewSession) OnSslSvrNewSession(this, Session, Id, static_cast<int>(IdLen), add);
  return add;
}

bool TCustomSslWSocket::TriggerSslCliNewSession(SSL_SESSION* Session, bool WasReused, bool& Assigned) {
  Assigned = static_cast<bool>(OnSslCliNewSession);
  if (!Assigned) return false;
  if (LogOptionEnabled(TLogOption::loSslInfo))
    WriteDebugLog(TLogOption::loSslInfo,
                  ObjectId() + u" CliNewSessionCB [" +
                      rtl::IntToHex(static_cast<rtl::Cardinal>(reinterpret_cast<std::uintptr_t>(Session)), 8) +
                      u"] Reused: " + BoolText(WasReused));
  bool incRef = false;
  OnSslCliNewSession(this, Session, WasReused, incRef);
  return incRef;
}

SSL_SESSION* TCustomSslWSocket::TriggerSslSvrGetSession(const unsigned char* Id, int IdLen, bool& IncRefCount) {
  SSL_SESSION* s = nullptr;
  if (OnSslSvrGetSession) OnSslSvrGetSession(this, s, Id, IdLen, IncRefCount);
  return s;
}

void TCustomSslWSocket::SslCallbackLog(TLogOption Option, const String& Text) {
  auto o = static_cast<TLogOption>(static_cast<int>(Option));
  if (LogOptionEnabled(o)) WriteDebugLog(o, Text);
}

// ---- queries -----------------------------------------------------------------------------------------------------

bool TCustomSslWSocket::SslStartRenegotiation() {
  if (!FSslEnable || !FSsl) return false;
  std::uint64_t opts = SslGetOptions(FSsl);
  bool refuse = DisallowTlsRenegotiation || (!FSslSupportsSecureRenegotiation && !(opts & 0x00040000));
  bool pending = f_SSL_renegotiate_pending(FSsl) == 1;
  if (refuse || SslGetHandshakeState(FSsl) != static_cast<int>(TSslHandshakeState::TLS_ST_OK) ||
      f_SSL_version(FSsl) < 0x0300 || pending) {
    if (LogOptionEnabled(TLogOption::loSslErr))
      WriteDebugLog(TLogOption::loSslErr,
                    rtl::Format(u"%s ! Cannot start re-negotiation  State= %s ,Version (0x%x) RenegotiatePending %d "
                                u"NO_RENEGOTIATION %d HSocket %d",
                                {ObjectId(), AnsiText(f_SSL_state_string_long(FSsl)), f_SSL_version(FSsl),
                                 pending ? 1 : 0, refuse ? 1 : 0, static_cast<std::int64_t>(FHSocket)}));
    return false;
  }
  SslDebugLine(TLogOption::loSslInfo, u" StartSslRe-negotiation handle=" + HandleText(FHSocket));
  if (f_SSL_renegotiate(FSsl) == 0) {
    HandleSslError();
    SslDebugLine(TLogOption::loSslErr, u" ! SSL_renegotiate() failed");
    return false;
  }
  long r = BioCtrl(FSslBio, BIO_C_DO_STATE_MACHINE, 0, nullptr);
  FSslBioWritePendingBytes = -1;
  if (r != -1 || BioShouldRetry(FSslBio)) {
    SslDebugLine(TLogOption::loSslInfo, u" ! Re-negotiation started handle=" + HandleText(FHSocket));
    if (FMayTriggerFD_Write && TriggerEvent(TSslEvent::sslFdWrite, 0)) FMayTriggerFD_Write = false;
    return true;
  }
  HandleSslError();
  SslDebugLine(TLogOption::loSslErr, u" ! Re-negotiation failed");
  FNetworkError = kAborted;
  SetLastErrorBoth(kAborted);
  TriggerEvent(TSslEvent::sslFdClose, 0);
  return false;
}

bool TCustomSslWSocket::SslRenegotiatePending() { return FSslEnable && FSsl && f_SSL_renegotiate_pending(FSsl) == 1; }

bool TCustomSslWSocket::SslSessionReused() { return FSslEnable && FSsl && SslSessionReusedReport(FSsl) == 1; }

String TCustomSslWSocket::SslGetSupportedCiphers(bool Supported, bool Remote) {
  if (Supported && SslLibraryVersion < kOssl110) return {};
  ::SSL* ssl = FSsl;
  bool temporary = false;
  if (!ssl) {
    if (!FSslContext || !FSslContext->SslCtx()) return {};
    ssl = f_SSL_new(FSslContext->SslCtx());
    if (!ssl) StoreSslErrorText(false, u"Error on creating the Ssl object");
    temporary = true;
  }
  STACK_OF(SSL_CIPHER)* list = nullptr;
  bool freeList = false;
  if (!Supported)
    list = f_SSL_get_ciphers(ssl);
  else if (Remote)
    list = f_SSL_get_client_ciphers(ssl);
  else {
    list = f_SSL_get1_supported_ciphers(ssl);
    freeList = true;
  }
  String s;
  auto* raw = reinterpret_cast<OPENSSL_STACK*>(list);
  for (int i = 0; i < SkNum(raw); ++i)
    s += AnsiText(f_SSL_CIPHER_get_name(static_cast<const SSL_CIPHER*>(SkValue(raw, i)))) + u"\r\n";
  if (freeList && raw) f_OPENSSL_sk_free(raw);
  if (temporary) f_SSL_free(ssl);
  return s;
}

String TCustomSslWSocket::SslGetAlpnProtocol() {
  if (!FSsl) return {};
  const unsigned char* data = nullptr;
  unsigned len = 0;
  f_SSL_get0_alpn_selected(FSsl, &data, &len);
  String s;
  for (unsigned i = 0; data && i < len; ++i) s += static_cast<Char>(data[i]);
  return s;
}

// ---- the engine's own events -----------------------------------------------------------------------------------

bool TCustomSslWSocket::SslSessionComplete() const {
  return FSsl && SslGetHandshakeState(FSsl) == static_cast<int>(TSslHandshakeState::TLS_ST_OK);
}

void TCustomSslWSocket::SetLastErrorBoth(int Error) {
  WinsockWSASetLastError(Error);
  FLastError = Error;
}

bool TCustomSslWSocket::TriggerEvent(TSslEvent Event, std::uint16_t ErrCode) {
  auto bit = static_cast<TSslPendingEvents>(1u << static_cast<int>(Event));
  if (!FSslEnable || FPaused || (FPendingSslEvents & bit)) return false;
  static const win::WORD kSelect[] = {win::FD_READ, win::FD_WRITE, win::FD_CLOSE};
  if (!win::PostMessageW(Handle(), FMsg_WM_SSL_ASYNCSELECT, FHSocket,
                         win::WSAMAKESELECTREPLY(kSelect[static_cast<int>(Event)], ErrCode)))
    return false;
  FPendingSslEvents |= bit;
  static const char16_t* const kNames[] = {u"sslFdRead ", u"sslFdWrite ", u"sslFdClose "};
  SslDevelLine(String(u" TriggerEvent handle=") + kNames[static_cast<int>(Event)] + HandleText(FHSocket));
  return true;
}

void TCustomSslWSocket::SslAsyncSelect(TMessage& Msg) {
  auto ev = win::WSAGETSELECTEVENT(Msg.LParam);
  SslDevelLine(
      (FtpClientDataSocket == dynamic_cast<const void*>(this) ? u" SslAsyncSelect DataSocket " : u" SslAsyncSelect ") +
      rtl::IntToStr(static_cast<std::int64_t>(Msg.WParam)) + u", " + rtl::IntToStr(static_cast<int>(ev)) +
      SelectEventNames(ev));
  if (static_cast<win::SOCKET>(Msg.WParam) != FHSocket) return;
  auto clear = [&](TSslEvent e) { FPendingSslEvents &= static_cast<TSslPendingEvents>(~(1u << static_cast<int>(e))); };
  if (ev & win::FD_READ) {
    clear(TSslEvent::sslFdRead);
    Do_FD_READ(Msg);
  } else if (ev & win::FD_WRITE) {
    clear(TSslEvent::sslFdWrite);
    Do_FD_WRITE(Msg);
  } else if (ev & win::FD_CLOSE) {
    clear(TSslEvent::sslFdClose);
    Do_FD_CLOSE(Msg);
  }
}

void TCustomSslWSocket::TriggerEvents() {
  if (!FSsl || !FSslEnable) return;
  if (LogOptionEnabled(TLogOption::loSslDevel))
    SslDevelLine(u" TriggerEvents handle=" + HandleText(FHSocket) + u" State=" +
                 AnsiText(f_SSL_state_string_long(FSsl)) + u" // MayFD_Read=" + BoolText(FMayTriggerFD_Read) +
                 u" MayDoRecv=" + BoolText(FMayTriggerDoRecv) + u" MayFD_Write=" + BoolText(FMayTriggerFD_Write) +
                 u" MaySslTryToSend=" + BoolText(FMayTriggerSslTryToSend) + u" bSslAllSent=" + BoolText(bSslAllSent) +
                 u" bAllSent=" + BoolText(bAllSent));
  if (FHandshakeDone) {
    FHandshakeDone = false;
    FHandshakeEventDone = true;
    TriggerSslHandshakeDone(0);
    FSslInRenegotiation = false;
    if (!FSsl) return;  // the handshake handler closed the connection
  }
  bool complete = SslSessionComplete();
  if (BioPending(FNBio) < 1) {
    if (!bAllSent && complete && BioWriteGuarantee(FSslBio) > 0 && FMayTriggerFD_Write) {
      if (TriggerEvent(TSslEvent::sslFdWrite, 0)) FMayTriggerFD_Write = false;
    } else if (!FSslBufList->IsEmpty() && complete && FMayTriggerSslTryToSend) {
      FMayTriggerSslTryToSend = false;
      TryToSend();
    } else if (bAllSent && FSslBufList->IsEmpty() && FSendPending && complete) {
      FSendPending = false;
      TriggerDataSent(0);
    }
  } else if (FMayTriggerFD_Write) {
    if (TriggerEvent(TSslEvent::sslFdWrite, 0)) FMayTriggerFD_Write = false;
  }
  if (!FSsl) return;
  bool decrypted = complete && BioPending(FSslBio) > 0;
  if (!decrypted) {
    if (BioWriteGuarantee(FNBio) > 0 && FMayTriggerFD_Read && TriggerEvent(TSslEvent::sslFdRead, 0))
      FMayTriggerFD_Read = false;
  } else if (FMayTriggerDoRecv && TriggerEvent(TSslEvent::sslFdRead, 0)) {
    FMayTriggerDoRecv = false;
  }
  if (((FCloseCalled && FSslIntShutDown == 0) || (FSslIntShutDown == 2 && !FSslBiShutDownFlag)) && complete &&
      !decrypted)
    TriggerEvent(TSslEvent::sslFdClose, 0);
}

void TCustomSslWSocket::HandleSslError() {
  FLastSslError = static_cast<int>(f_ERR_peek_error());
  if (FLastSslError == 0) return;
  FSslHandshakeErr = FLastSslError;
  FSslHandshakeRespMsg = rtl::AnsiToString(LastOpenSslErrorText(true));
  if (LogOptionEnabled(TLogOption::loSslErr) || LogOptionEnabled(TLogOption::loSslInfo))
    WriteDebugLog(TLogOption::loSslErr,
                  rtl::Format(u"%s HandleSslError handle=%d  [%d] %s", {ObjectId(), static_cast<std::int64_t>(FHSocket),
                                                                        ++gSslDebugLineCounter, FSslHandshakeRespMsg}));
}

bool TCustomSslWSocket::SocketDataPending() {
  win::u_long count = 0;
  int r = WinsockIoctlSocket(FHSocket, win::FIONREAD, &count);
  int err = r == 0 ? 0 : WinsockWSAGetLastError();
  if (err < 10001 || err == kWouldBlock || err == kNotConn) err = 0;
  FLastError = err;
  SslDevelLine(u" Socket data pending: " + rtl::IntToStr(static_cast<std::int64_t>(count)) + u" Err: " +
               rtl::IntToStr(err) + u" handle=" + HandleText(FHSocket));
  return r == 0 && count > 0;
}

// The engine's BIOs. Deliberate: the error queue is cleared before each call, where recording what it holds
// would take an error left behind by unrelated library use for a failure of this session; errors are read
// right after a failing call instead.
const char16_t* TCustomSslWSocket::BioName(BIO* Bio) const {
  return Bio == FSslBio ? u"sslbio" : Bio == FNBio ? u"nbio" : Bio == FIBio ? u"ibio" : u"bio";
}

int TCustomSslWSocket::BioRead(BIO* Bio, void* Data, int Len) {
  if (!Bio) return 0;
  f_ERR_clear_error();
  const int r = f_BIO_read(Bio, Data, Len);
  LogBioTransfer(u"BIO_read", Bio, Data, Len, r);
  return r;
}

int TCustomSslWSocket::BioWrite(BIO* Bio, const void* Data, int Len) {
  if (!Bio) return 0;
  f_ERR_clear_error();
  const int r = f_BIO_write(Bio, Data, Len);
  LogBioTransfer(u"BIO_write", Bio, Data, Len, r);
  return r;
}

int TCustomSslWSocket::BioStartRead() {
  char dummy;
  if (SslLibraryVersion < kOssl111) return BioRead(FSslBio, &dummy, 0);
  f_ERR_clear_error();
  std::size_t got = 0;
  const int r = f_BIO_read_ex(FSslBio, &dummy, 0, &got) && got > 0 ? static_cast<int>(got) : -1;
  // Deliberate: the line names the function really called, BIO_read_ex, not BIO_read: a dump read beside the library's
  // own trace would otherwise show a call that was never made.
  LogBioTransfer(u"BIO_read_ex", FSslBio, &dummy, 0, r);
  return r;
}

void TCustomSslWSocket::LogBioTransfer(const char16_t* Call, BIO* Bio, const void* Data, int Len, int Result) {
  if (!LogOptionEnabled(TLogOption::loSslDevel) && !LogOptionEnabled(TLogOption::loSslDump)) return;
  String line = rtl::Format(u"%s %s(%s, 0x%x, %d) = %d   [%d]",
                            {ObjectId(), String(Call), String(BioName(Bio)),
                             static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(Data)), Len, Result,
                             ++gSslDebugLineCounter});
  if (LogOptionEnabled(TLogOption::loSslDump) && Result > 0) line += u" Data:" + DumpForm(Data, Result);
  WriteDebugLog(TLogOption::loSslDevel, line);
}

long TCustomSslWSocket::BioQuery(const char16_t* Call, BIO* Bio, long (*Ask)(BIO*)) {
  if (!Bio) return 0;
  const long r = Ask(Bio);
  if (LogOptionEnabled(TLogOption::loSslDevel))
    WriteDebugLog(TLogOption::loSslDevel,
                  rtl::Format(u"%s %s(%s) = %d   [%d]", {ObjectId(), String(Call), String(BioName(Bio)),
                                                         static_cast<std::int64_t>(r), ++gSslDebugLineCounter}));
  return r;
}

int TCustomSslWSocket::BioPending(BIO* Bio) {
  return static_cast<int>(
      BioQuery(u"BIO_ctrl_pending", Bio, [](BIO* b) { return static_cast<long>(f_BIO_ctrl_pending(b)); }));
}
int TCustomSslWSocket::BioWriteGuarantee(BIO* Bio) {
  return static_cast<int>(BioQuery(u"BIO_ctrl_get_write_guarantee", Bio,
                                   [](BIO* b) { return static_cast<long>(f_BIO_ctrl_get_write_guarantee(b)); }));
}
int TCustomSslWSocket::BioReadRequest(BIO* Bio) {
  return static_cast<int>(BioQuery(u"BIO_ctrl_get_read_request", Bio,
                                   [](BIO* b) { return static_cast<long>(f_BIO_ctrl_get_read_request(b)); }));
}
bool TCustomSslWSocket::BioShouldRetry(BIO* Bio) {
  return BioQuery(u"BIO_should_retry", Bio,
                  [](BIO* b) { return f_BIO_test_flags(b, BIO_FLAGS_SHOULD_RETRY) != 0 ? 1L : 0L; }) != 0;
}
long TCustomSslWSocket::BioCtrl(BIO* Bio, int Cmd, long Arg, void* Ptr) {
  if (!Bio) return 0;
  const long r = f_BIO_ctrl(Bio, Cmd, Arg, Ptr);
  if (LogOptionEnabled(TLogOption::loSslDevel)) {
    String cmd = Cmd == BIO_CTRL_PENDING         ? u"BIO_CTRL_PENDING"
                 : Cmd == BIO_CTRL_FLUSH         ? u"BIO_CTRL_FLUSH"
                 : Cmd == BIO_C_DO_STATE_MACHINE ? u"BIO_C_DO_STATE_MACHINE"
                 : Cmd == BIO_C_SET_SSL          ? u"BIO_C_SET_SSL"
                                                 : rtl::IntToStr(Cmd);
    String arg =
        Cmd == BIO_C_SET_SSL && Arg == 0 ? String(u"BIO_NOCLOSE") : rtl::IntToStr(static_cast<std::int64_t>(Arg));
    WriteDebugLog(TLogOption::loSslDevel, rtl::Format(u"%s BIO_ctrl(%s, %s, %s, 0x%x) = %d   [%d]",
                                                      {ObjectId(), String(BioName(Bio)), cmd, arg,
                                                       static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(Ptr)),
                                                       static_cast<std::int64_t>(r), ++gSslDebugLineCounter}));
  }
  return r;
}

int TCustomSslWSocket::MyRealSend(const void* Data, int Len) {
  int r = SendRaw(Data, Len);
  if (LogOptionEnabled(TLogOption::loSslDevel))
    WriteDebugLog(TLogOption::loSslDevel,
                  rtl::Format(u"%s my_RealSend (0x%x, %d, %d) = %d   [%d]",
                              {ObjectId(), static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(Data)), Len, 0, r,
                               ++gSslDebugLineCounter}));
  return r;
}

// ---- socket operations -------------------------------------------------------------------------------------------

int TCustomSslWSocket::DoRecv(void*& Buffer, int BufferSize, int Flags) {
  if (SslInactive()) return TCustomSocksWSocket::DoRecv(Buffer, BufferSize, Flags);
  SslDevelLine(u" TCustomSslWSocket.DoRecv handle=" + HandleText(FHSocket));
  bool complete = SslSessionComplete();
  if (FNetworkError > 0) {
    if (complete && BioPending(FSslBio) > 0 && FSslIntShutDown == 0)
      return std::max(0, BioRead(FSslBio, Buffer, BufferSize));
    SetLastErrorBoth(FNetworkError);
    return -1;
  }
  if (FSslIntShutDown == 1) {
    SetLastErrorBoth(kShutdown);
    return -1;
  }
  if (BufferSize == 0) return 0;
  if (complete && BioPending(FSslBio) > 0) {
    int n = BioRead(FSslBio, Buffer, BufferSize);
    if (n > 0) {
      FMayTriggerDoRecv = true;
      TriggerEvents();
      FReadCount += n;
      if (FCounter) FCounter->LastRecvTick = ReadTickCount();
      return n;
    }
    if (n == 0 || BioShouldRetry(FSslBio)) {
      if (n == 0 && FSslVersNum >= 0x0300 && f_SSL_get_error(FSsl, n) == SSL_ERROR_ZERO_RETURN &&
          FSSLState < TSslState::sslInShutdown) {
        FSSLState = TSslState::sslInShutdown;
        if (!FSslBiShutDownFlag) SslBiShutDownNotify(1);
        SetLastErrorBoth(kWouldBlock);
        return -1;
      }
      FMayTriggerDoRecv = true;
      TriggerEvents();
      SetLastErrorBoth(kWouldBlock);
      return -1;
    }
    HandleSslError();
    if (FExplizitSsl) {
      SetLastErrorBoth(kWouldBlock);
      FSslEnable = false;
      ResetSSL();
      if (FSslIntShutDown < 2) TriggerSslShutDownComplete(FLastSslError);
    } else {
      FNetworkError = kAborted;
      SetLastErrorBoth(kAborted);
      TriggerEvent(TSslEvent::sslFdClose, 0);
    }
    SslDebugLine(TLogOption::loSslErr, u" NetworkError #" + rtl::IntToStr(FNetworkError));
    return -1;
  }
  if (FState == TSocketState::wsClosed) return 0;
  if (FCloseCalled) {
    TriggerEvent(TSslEvent::sslFdClose, 0);
    return 0;
  }
  if (FState == TSocketState::wsConnected) {
    FMayTriggerDoRecv = true;
    TriggerEvents();
    SetLastErrorBoth(kWouldBlock);
  } else {
    SetLastErrorBoth(FNetworkError);
  }
  return -1;
}

int TCustomSslWSocket::GetRcvdCount() {
  if (ComponentState() & rtl::csDesigning) return -1;
  if (SslInactive()) return TCustomSocksWSocket::GetRcvdCount();
  return BioPending(FSslBio);
}

void TCustomSslWSocket::Do_FD_READ(TMessage& MsgRec) {
  if (SslInactive()) return TCustomWSocket::Do_FD_READ(MsgRec);
  // Socket read notifications stay off while a read step runs, so a flood of them cannot re-enter it.
  WinsockWSAAsyncSelect(FHSocket, Handle(), FMsg_WM_ASYNCSELECT, 50L);
  rtl::ScopeExit rearm([this] {
    if (FHSocket != win::INVALID_SOCKET) WinsockWSAAsyncSelect(FHSocket, Handle(), FMsg_WM_ASYNCSELECT, 51L);
  });
  SslDevelLine(u" TCustomSslWSocket.Do_FD_READ handle=" + HandleText(FHSocket));
  if (FNetworkError > 0) return;
  bool complete = SslSessionComplete();
  if (complete && FSslBioWritePendingBytes < 0 && BioPending(FSslBio) > 0) {
    SslDevelLine(u" TriggerDataAvailable (Do_FD_READ_1) handle=" + HandleText(FHSocket));
    TriggerDataAvailable(0);
    return;
  }
  FMayTriggerFD_Read = false;
  int n = BioReadRequest(FNBio);
  if (n == 0) n = BioWriteGuarantee(FNBio);
  n = std::min(n, kScratch);
  if (n <= 0) {
    FMayTriggerFD_Read = true;
    TriggerEvents();
    return;
  }
  std::vector<char> buf(static_cast<std::size_t>(n));
  int got = WinsockRecv(FHSocket, buf.data(), n, 0);
  if (LogOptionEnabled(TLogOption::loSslDevel))
    WriteDebugLog(TLogOption::loSslDevel,
                  rtl::Format(u"%s Winsock recv( %d, 0x%x, %d, %d) = %d   [%d]",
                              {ObjectId(), static_cast<std::int64_t>(FHSocket),
                               static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(buf.data())), n, 0, got,
                               ++gSslDebugLineCounter}));
  if (got > 0) {
    FRecvCalls++;
    FBytesFromSystem += got;
  }
  if (got < 0) {
    int err = WinsockWSAGetLastError();
    if (err > 10000 && err != kWouldBlock && err != kNotConn) {
      FNetworkError = err;
      FLastError = err;
      TriggerEvent(TSslEvent::sslFdClose, 0);
      SslDebugLine(TLogOption::loSslErr, u" NetworkError #" + rtl::IntToStr(err));
      return;
    }
  } else if (got == 0) {
    if (FState == TSocketState::wsConnected) TriggerEvent(TSslEvent::sslFdClose, win::WSAGETSELECTERROR(MsgRec.LParam));
  } else {
    BioWrite(FNBio, buf.data(), got);
    BioCtrl(FNBio, BIO_CTRL_FLUSH, 0, nullptr);
    if (FSslBioWritePendingBytes < 0) {
      char dummy;
      int r = BioRead(FSslBio, &dummy, 0);
      if (r < 0 && !BioShouldRetry(FSslBio)) {
        HandleSslError();
        if (FExplizitSsl && SslSessionComplete()) {
          SetLastErrorBoth(kWouldBlock);
          FSslEnable = false;
          ResetSSL();
          if (FSslIntShutDown < 2) TriggerSslShutDownComplete(FLastSslError);
        } else {
          SetLastErrorBoth(kAborted);
          FNetworkError = kAborted;
          TriggerEvent(TSslEvent::sslFdClose, 0);
        }
        SslDebugLine(TLogOption::loSslErr, u" NetworkError #" + rtl::IntToStr(FNetworkError));
        return;
      }
      if (r < 0) {
        FMayTriggerDoRecv = true;
        SetLastErrorBoth(kWouldBlock);
      } else if (FSslVersNum >= 0x0300 || SslSessionComplete()) {
        // Deliberate: a finished handshake counts as a known version too: a peer may close right after the
        // handshake, before its end has been processed and its version recorded, and its close notification
        // would then be missed, leaving the connection waiting for data that never comes.
        if (f_SSL_get_error(FSsl, r) == SSL_ERROR_ZERO_RETURN) {
          if (FSSLState < TSslState::sslInShutdown) FSSLState = TSslState::sslInShutdown;
          if (!FSslBiShutDownFlag) {
            SslBiShutDownNotify(1);
            SetLastErrorBoth(kWouldBlock);
          } else {
            SetLastErrorBoth(kWouldBlock);
            FMayTriggerDoRecv = true;
          }
        } else {
          if (!FSslBiShutDownFlag && FSslIntShutDown == 2)
            TriggerEvent(TSslEvent::sslFdClose, static_cast<std::uint16_t>(FNetworkError));
          SetLastErrorBoth(kWouldBlock);
          FMayTriggerDoRecv = true;
        }
      }
    } else {
      FMayTriggerDoRecv = true;
      SetLastErrorBoth(kWouldBlock);
      if (LogOptionEnabled(TLogOption::loSslDevel))
        WriteDebugLog(TLogOption::loSslDevel,
                      u"SslBio write operation pending: " + rtl::IntToStr(FSslBioWritePendingBytes));
    }
  }
  if (!FSsl) return;
  if (SslSessionComplete() && FSslBioWritePendingBytes < 0 && BioPending(FSslBio) > 0) {
    SslDevelLine(u" TriggerDataAvailable (Do_FD_READ_2) handle=" + HandleText(FHSocket));
    TriggerDataAvailable(0);
  }
  if (!FSsl) return;
  FMayTriggerFD_Read = true;
  if (FSslIntShutDown == 1 && SslShutdownCompleted(FShutDownHow) && !FSslBiShutDownFlag)
    TriggerEvent(TSslEvent::sslFdClose, 0);
  else
    TriggerEvents();
}

void TCustomSslWSocket::Do_FD_WRITE(TMessage& MsgRec) {
  if (SslInactive()) return TCustomWSocket::Do_FD_WRITE(MsgRec);
  SslDevelLine(u" TCustomSslWSocket.Do_FD_WRITE handle=" + HandleText(FHSocket));
  if (FNetworkError > 0) return;
  FMayTriggerFD_Write = false;
  TCustomWSocket::TryToSend();
  if (FHSocket == win::INVALID_SOCKET) {
    SslDevelLine(u" INVALID_SOCKET");
    return;
  }
  if (!bAllSent) {
    SslDevelLine(u" * Not bAllSent handle=" + HandleText(FHSocket));
    FMayTriggerFD_Write = true;
    return;
  }
  std::vector<char> buf(kScratch);
  int len = BioRead(FNBio, buf.data(), std::min(BioPending(FNBio), kScratch));
  if (len <= 0) FMayTriggerFD_Write = true;
  while (len > 0) {
    int sent = MyRealSend(buf.data(), len);
    if (sent == 0 && FState == TSocketState::wsConnected) TriggerEvent(TSslEvent::sslFdClose, 0);
    if (sent < 0) {
      int err = WinsockWSAGetLastError();
      if (err > 10000 && err != kWouldBlock && err != kNotConn) {
        FNetworkError = err;
        FLastError = err;
        TriggerEvent(TSslEvent::sslFdClose, 0);
        SslDebugLine(TLogOption::loSslErr, u" Winsock Error " + WinsockErrorTextOr(err, rtl::IntToStr(err)) +
                                               u" handle=" + HandleText(FHSocket));
        return;
      }
      sent = 0;
    }
    if (sent < len) {
      // The unsent rest waits in the socket's queue; later ciphertext must not overtake it, so the loop ends
      // here and the next write event goes on from the queue.
      bAllSent = false;
      TCustomWSocket::PutDataInSendBuffer(buf.data() + sent, len - sent);
      FMayTriggerFD_Write = true;
      break;
    }
    if (BioPending(FNBio) <= 0) {
      FMayTriggerFD_Write = true;
      break;
    }
    len = BioRead(FNBio, buf.data(), std::min(BioPending(FNBio), kScratch));
  }
  if (SslSessionComplete()) {
    if (!FSslBufList->IsEmpty()) TryToSend();
    if (bAllSent && FSslBufList->IsEmpty() && BioPending(FNBio) <= 0 && FSendPending) {
      FSendPending = false;
      TriggerDataSent(0);
    }
  }
  if (!FSsl) return;
  if (FSslIntShutDown == 1 && SslShutdownCompleted(FShutDownHow) && !FSslBiShutDownFlag)
    TriggerEvent(TSslEvent::sslFdClose, 0);
  else
    TriggerEvents();
}

void TCustomSslWSocket::Do_FD_CLOSE(TMessage& MsgRec) {
  if (SslInactive() || !FSsl) return TCustomSocksWSocket::Do_FD_CLOSE(MsgRec);
  auto err = win::WSAGETSELECTERROR(MsgRec.LParam);
  SslDebugLine(TLogOption::loSslInfo,
               u" TCustomSslWSocket.Do_FD_CLOSE error #" + rtl::IntToStr(err) + u" handle=" + HandleText(FHSocket));
  if (FState == TSocketState::wsConnecting || FHSocket == win::INVALID_SOCKET) return;
  if (!FCloseCalled) {
    FCloseCalled = true;
    SslDebugLine(TLogOption::loSslInfo, u" *CloseCalled handle=" + HandleText(FHSocket) + u", State=" +
                                            AnsiText(f_SSL_state_string_long(FSsl)) + u" (" +
                                            SslHandshakeStateName(SslGetHandshakeState(FSsl)) + u"), Err=" +
                                            OpenSslErrorText(static_cast<unsigned long>(FLastSslError)));
  }
  bool complete = SslSessionComplete();
  if (FNetworkError == 0) {
    if (complete && BioPending(FSslBio) > 0) {
      TriggerEvents();
      return;
    }
    if (SocketDataPending()) return;
    if (FLastError > 10000) FNetworkError = FLastError;
    // Deliberate: a connection found broken here is closed at once below: a TLS shutdown would only write to it.
    if (FNetworkError == 0 && complete && FSslIntShutDown < 2) {
      FSslBiShutDownFlag = false;
      SslInternalShutdown(1);
      return;
    }
  }
  if (err == 0 && FNetworkError > 0) err = static_cast<std::uint16_t>(FNetworkError);
  bool destroying = ComponentState() & rtl::csDestroying;
  if (!complete && !destroying && FSSLState != TSslState::sslEstablished) {
    if (!FHandshakeEventDone) TriggerSslHandshakeDone(1);
    FHandshakeEventDone = true;
    if (FState == TSocketState::wsConnected && FSslIntShutDown < 2 && err == 0) TCustomWSocket::Shutdown(1);
  }
  SslDebugLine(TLogOption::loSslInfo, u" FCloseInvoked=" + BoolText(FCloseInvoked) + u" handle=" +
                                          HandleText(FHSocket) + u", State=" +
                                          (FSsl ? AnsiText(f_SSL_state_string_long(FSsl)) : String()));
  if (FHSocket != win::INVALID_SOCKET && !FCloseInvoked && !destroying) {
    FCloseInvoked = true;
    TriggerSessionClosed(err);
  }
  FSslEnable = false;
  ResetSSL();
  if (FState != TSocketState::wsClosed) TCustomWSocket::CloseSocketHandle(false, err);
}

void TCustomSslWSocket::Do_FD_CONNECT(TMessage& MsgRec) {
  FCloseCalled = false;
  FSslIntShutDown = 0;
  TCustomWSocket::Do_FD_CONNECT(MsgRec);
}

void TCustomSslWSocket::Do_FD_ACCEPT(TMessage& MsgRec) {
  SslDebugLine(TLogOption::loSslDevel, u" Do_FD_ACCEPT handle=" + HandleText(FHSocket));
  TCustomWSocket::Do_FD_ACCEPT(MsgRec);
}

void TCustomSslWSocket::PutDataInSslBuffer(const void* Data, int Len) {
  FSendPending = true;
  if (LogOptionEnabled(TLogOption::loSslDevel))
    WriteDebugLog(TLogOption::loSslDevel, rtl::Format(u"%s PutDataInSslBuffer handle= %s len %d  [%d] ",
                                                      {ObjectId(), HandleText(FHSocket), Len, ++gSslDebugLineCounter}));
  else if (LogOptionEnabled(TLogOption::loSslDump))
    WriteDebugLog(TLogOption::loSslDump,
                  rtl::Format(u"%s PutDataInSslBuffer handle=%s [%d] Data:%s",
                              {ObjectId(), HandleText(FHSocket), ++gSslDebugLineCounter, DumpForm(Data, Len)}));
  if (Len <= 0 || !Data) return;
  FSslBufList->Lock();
  FSslBufList->Write(Data, Len);
  bSslAllSent = false;
  FSslBufList->UnLock();
}

void TCustomSslWSocket::PutDataInSendBuffer(const void* Data, int Len) {
  if (!SslInactive()) {
    if (Len > 0) {
      bSslAllSent = false;
      PutDataInSslBuffer(Data, Len);
    }
    return;
  }
  if (LogOptionEnabled(TLogOption::loSslDevel)) {
    int line = ++gSslDebugLineCounter;
    WriteDebugLog(TLogOption::loSslDevel, rtl::Format(u"%s PutDataInSendBuffer handle=%s  len %d [%d]",
                                                      {ObjectId(), HandleText(FHSocket), Len, line}));
  } else if (LogOptionEnabled(TLogOption::loSslDump)) {
    int line = ++gSslDebugLineCounter;
    WriteDebugLog(TLogOption::loSslDump, rtl::Format(u"%s PutDataInSendBuffer handle=%s [%d] Data:%s",
                                                     {ObjectId(), HandleText(FHSocket), line, DumpForm(Data, Len)}));
  }
  TCustomWSocket::PutDataInSendBuffer(Data, Len);
}

// Encrypted bytes go through the SSL queue, and the logs of the queue's sends are kept.
bool TCustomSslWSocket::SendInPlace(const void* Data, int Len) {
  if (!SslInactive() || LogOptionEnabled(TLogOption::loSslDevel) || LogOptionEnabled(TLogOption::loSslDump))
    return false;
  return TCustomWSocket::SendInPlace(Data, Len);
}

void TCustomSslWSocket::TryToSend() {
  if (SslInactive()) {
    SslDebugLine(TLogOption::loSslDevel, u" TryToSend handle=" + HandleText(FHSocket));
    return TCustomWSocket::TryToSend();
  }
  SslTryToSend();
}

void TCustomSslWSocket::SslTryToSend() {
  SslDevelLine(u" SslTryToSend handle=" + HandleText(FHSocket));
  FSslBufList->Lock();
  rtl::ScopeExit unlock([h = FSslBufList] { h->UnLock(); });
  if (FHSocket == win::INVALID_SOCKET || FSslBufList->IsEmpty()) {
    bSslAllSent = true;
    return;
  }
  for (;;) {
    std::int32_t len;
    const std::uint8_t* data = FSslBufList->Peek(len);
    if (len <= 0) {
      bSslAllSent = true;
      FMayTriggerSslTryToSend = true;
      TriggerEvents();
      return;
    }
    if (FNetworkError > 0) {
      SetLastErrorBoth(FNetworkError);
      TriggerEvent(TSslEvent::sslFdClose, 0);
      return;
    }
    if (FCloseCalled) {
      TriggerEvent(TSslEvent::sslFdClose, 0);
      return;
    }
    if (FSslIntShutDown > 0) {
      SetLastErrorBoth(kShutdown);
      if (!FSslBiShutDownFlag) TriggerEvent(TSslEvent::sslFdClose, 0);
      return;
    }
    if (!SslSessionComplete() || f_SSL_renegotiate_pending(FSsl) == 1) {
      FMayTriggerSslTryToSend = true;
      SetLastErrorBoth(kWouldBlock);
      return;
    }
    if (FSslBioWritePendingBytes >= 0) len = FSslBioWritePendingBytes;
    int w = BioWrite(FSslBio, data, len);
    if (w > 0) {
      BioCtrl(FSslBio, BIO_CTRL_FLUSH, 0, nullptr);
      FSslBioWritePendingBytes = -1;
      FSslBufList->Remove(w);
      FWriteCount += w;
      if (w == len) continue;
    } else if (w == 0) {
      FSslBioWritePendingBytes = -1;
      BioCtrl(FSslBio, BIO_CTRL_FLUSH, 0, nullptr);
      SetLastErrorBoth(kAborted);
    } else if (BioShouldRetry(FSslBio)) {
      FSslBioWritePendingBytes = len;
      if (FState == TSocketState::wsConnected) {
        FMayTriggerSslTryToSend = true;
        TriggerEvents();
        SetLastErrorBoth(kWouldBlock);
      } else if (FState != TSocketState::wsClosed) {
        SetLastErrorBoth(FNetworkError);
      }
      return;
    } else {
      HandleSslError();
      if (FState == TSocketState::wsConnected) {
        SetLastErrorBoth(kAborted);
        TriggerEvent(TSslEvent::sslFdClose, 0);
      } else if (FState != TSocketState::wsClosed) {
        SetLastErrorBoth(FNetworkError);
      }
      return;
    }
    // A short write, or none: wait for the engine to move its ciphertext.
    FMayTriggerSslTryToSend = true;
    TriggerEvents();
    return;
  }
}

// ---- TLS shutdown --------------------------------------------------------------------------------------------------

void TCustomSslWSocket::SslBiShutDownAsync() { win::PostMessageW(Handle(), FMsg_WM_BI_SSL_SHUTDOWN, 0, 0); }

void TCustomSslWSocket::SslBiShutDownNotify(int How) {
  win::PostMessageW(Handle(), FMsg_WM_BI_SSL_SHUTDOWN, static_cast<win::WPARAM>(How), 1);
}

void TCustomSslWSocket::WMBiSslShutDown(TMessage& Msg) {
  if (!FSslEnable || FSslIntShutDown != 0) return;
  FSslBiShutDownFlag = Msg.LParam == 0;
  SslInternalShutdown(static_cast<int>(Msg.WParam));
}

void TCustomSslWSocket::Shutdown(int How) {
  if (FHSocket == win::INVALID_SOCKET) return;
  if (SslInactive() || !FSsl) return TCustomWSocket::Shutdown(How);
  SslDebugLine(TLogOption::loSslInfo,
               u" TCustomSslWSocket.ShutDown " + rtl::IntToStr(How) + u" handle=" + HandleText(FHSocket));
  FShutDownHow = How;
  FSslBiShutDownFlag = false;
  SslInternalShutdown(How);
}

void TCustomSslWSocket::SslInternalShutdown(int How) {
  if (FHSocket == win::INVALID_SOCKET || !FSslEnable || !FSsl || FSSLState == TSslState::sslShutdownComplete) return;
  SslDebugLine(TLogOption::loSslInfo, u" SslInternalShutdown handle=" + HandleText(FHSocket));
  if (FSslIntShutDown > 0) {
    if (!SslShutdownCompleted(How)) {
      TriggerEvents();
      SetLastErrorBoth(kWouldBlock);
    }
    return;
  }
  FSslIntShutDown = 1;
  f_ERR_clear_error();
  // Also when the peer's close notification has arrived: the peer is owed ours in answer (the library then
  // reports the shutdown as done at once).
  int r = f_SSL_shutdown(FSsl);
  if (r < 0) {
    int e = f_SSL_get_error(FSsl, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE || !SslShutdownCompleted(How)) {
      TriggerEvents();
      SetLastErrorBoth(kWouldBlock);
    }
    return;
  }
  if (r == 0) {
    FSSLState = TSslState::sslInShutdown;
    f_SSL_shutdown(FSsl);
  }
  if (!FSsl) return;
  if (!SslShutdownCompleted(How)) {
    FMayTriggerFD_Write = true;
    TriggerEvents();
    SetLastErrorBoth(kWouldBlock);
  }
}

bool TCustomSslWSocket::SslShutdownCompleted(int How) {
  if (!FSslEnable || !FSsl) {
    bool first = FSslIntShutDown != 2;
    if (first) {
      FSslBiShutDownFlag = false;
      FSslIntShutDown = 2;
      if (FSsl) ResetSSL();
      TriggerSslShutDownComplete(FNetworkError);
    }
    if (FState != TSocketState::wsClosed) {
      TCustomWSocket::Shutdown(How);
      TCustomWSocket::CloseSocketHandle(false, 0);
    }
    return true;
  }
  bool result = false;
  if (FNetworkError == 0 && (FSslIntShutDown == 0 || !bAllSent)) {
    result = false;
  } else if (FSslBiShutDownFlag && FNetworkError == 0 &&
             (f_SSL_get_shutdown(FSsl) & (SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN)) !=
                 (SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN)) {
    result = false;
  } else {
    char drop[2048];
    while (BioPending(FSslBio) > 0 && BioRead(FSslBio, drop, sizeof drop) > 0) {
    }
    if (BioPending(FNBio) <= 0 || FNetworkError > 0) {
      result = true;
      if (FSslIntShutDown != 2) {
        FSslIntShutDown = 2;
        FSSLState = TSslState::sslShutdownComplete;
        bool bi = FSslBiShutDownFlag;
        if (bi) {
          FSslEnable = false;
          ResetSSL();
        }
        TriggerSslShutDownComplete(FNetworkError);
        if (!bi) {
          TCustomWSocket::Shutdown(FShutDownHow);
          TriggerEvent(TSslEvent::sslFdClose, 0);
        }
      }
    }
  }
  SslDebugLine(TLogOption::loSslInfo,
               u" SslShutdownCompleted *" + String(result ? u"1" : u"0") + u"* handle=" + HandleText(FHSocket));
  return result;
}

// ---- closing, and the operations that only pass through ------------------------------------------------------------

void TCustomSslWSocket::Close() {
  if (!FCloseCalled) {
    FCloseCalled = true;
    FSslBiShutDownFlag = false;
    SslDebugLine(TLogOption::loSslInfo, u" SocketCloseCalled handle=" + HandleText(FHSocket));
  }
  if (!SslInactive() && SslSessionComplete() && BioPending(FSslBio) > 0) {
    TriggerEvents();  // the data is read first; the close event follows
    return;
  }
  TCustomWSocket::Close();
}

void TCustomSslWSocket::CloseSocketHandle(bool Shut, int Error) {
  if (!FSslEnable || !FSsl) return TCustomWSocket::CloseSocketHandle(Shut, Error);
  SslDebugLine(TLogOption::loSslInfo, u" SslInternalClose handle=" + HandleText(FHSocket));
  if (FHSocket == win::INVALID_SOCKET) {
    if (FState != TSocketState::wsClosed) ChangeState(TSocketState::wsClosed);
    ResetToDefaults();
    return;
  }
  if (FState == TSocketState::wsClosed) return;
  if (!Shut) return TCustomWSocket::CloseSocketHandle(false, Error);
  if ((ComponentState() & rtl::csDestroying) || FSslIntShutDown > 0) {
    if (FSslIntShutDown == 0) TCustomWSocket::Shutdown(1);
    return TCustomWSocket::CloseSocketHandle(false, Error);
  }
  Shutdown(1);  // a close notification first; the socket closes when the TLS shutdown completes
}

void TCustomSslWSocket::AbortConnection(int Error) {
  FSslEnable = false;
  ResetSSL();
  CancelPendingDnsLookup(true);
  DeleteBufferedData();
  if (FState == TSocketState::wsConnected && FProto == win::IPPROTO_TCP) {
    LingerOnOff = TSocketLingerOnOff::wsLingerOff;
    SetLingerOption();
  }
  TCustomWSocket::CloseSocketHandle(false, Error);
}

void TCustomSslWSocket::Listen() {
  TCustomSocksWSocket::Listen();
  SslDebugLine(TLogOption::loSslInfo, u" Listening");
}

win::SOCKET TCustomSslWSocket::Accept() { return TCustomWSocket::Accept(); }

void TCustomSslWSocket::Dup(win::SOCKET NewHSocket) {
  SslDebugLine(TLogOption::loSslInfo, u" Dup accepting accepted socket = " + HandleText(NewHSocket));
  TCustomWSocket::Dup(NewHSocket);
  ChangeState(TSocketState::wsConnected);
  if (FSslEnable) StartSslOrClose();
}

void TCustomSslWSocket::DupConnected() { SslDebugLine(TLogOption::loSslInfo, u" DupConnected"); }

void TCustomSslWSocket::TriggerSessionConnected(std::uint16_t Error) {
  TCustomWSocket::TriggerSessionConnected(Error);
  // Deliberate: no TLS start when the connected event's handler has already closed the socket: no connection
  // is left to set a session up over.
  if (FSslEnable && Error == 0 && FSsl == nullptr && FHSocket != win::INVALID_SOCKET) StartSslOrClose();
}

void TCustomSslWSocket::ThreadAttach() {
  TCustomWSocket::ThreadAttach();
  // Events posted to the old window are lost with it: post the pending ones again.
  TSslPendingEvents pending = FPendingSslEvents;
  FPendingSslEvents = 0;
  for (TSslEvent e : {TSslEvent::sslFdRead, TSslEvent::sslFdWrite, TSslEvent::sslFdClose})
    if (pending & (1u << static_cast<int>(e))) TriggerEvent(e, 0);
}

void TCustomSslWSocket::Resume() {
  TCustomWSocket::Resume();
  TriggerEvents();
}

}  // namespace tmx
