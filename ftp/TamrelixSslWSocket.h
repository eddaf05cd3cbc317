#pragma once
// The TLS layer of the socket class chain, between the SOCKS layer and the line layer. While TLS is not wanted
// (or a proxy negotiation runs below) every operation and event passes unchanged to the layers below and the
// TLS library is never touched. With TLS on, a TLS session over a pair of memory BIOs stands between the socket
// and the layers above: plain bytes go through a send queue into the engine, ciphertext leaves through the
// socket, and the layer posts its own read, write and close events whenever the engine has something to move.
//
// Where the layer deliberately differs from a plain reading of its design: no exception leaves the library's
// callbacks (the info, message, server-name and extension callbacks here, the context's in TamrelixSslContext.h),
// since it would unwind through the library's C frames, which cannot pass one. So the info callback of a
// connection without its socket does nothing instead of raising "ICB> Extended data not assigned fatal error!",
// and an exception on the way ends a callback there (the server-name callback then answers with a fatal alert).
#include <cstdint>
#include <memory>

#include "ftp/TamrelixProxyWSocket.h"
#include "tls/TamrelixSslContext.h"

namespace tmx {

enum class TSslMode : std::uint8_t { sslModeClient, sslModeServer };
enum class TSslState : std::uint8_t {
  sslNone,
  sslHandshakeInit,
  sslHandshakeStarted,
  sslHandshakeFailed,
  sslEstablished,
  sslInShutdown,
  sslShutdownComplete
};
enum class TSslEvent : std::uint8_t { sslFdRead, sslFdWrite, sslFdClose };
using TSslPendingEvents = std::uint8_t;  // set of TSslEvent, bit = ordinal

using TSslShutDownComplete = std::function<void(rtl::TObject* Sender, bool Bidirectional, int ErrCode)>;
using TSslVerifyPeerEvent = std::function<void(rtl::TObject* Sender, int& Ok, TX509Base* Cert)>;
using TSslHandshakeDoneEvent =
    std::function<void(rtl::TObject* Sender, std::uint16_t ErrCode, TX509Base* PeerCert, bool& Disconnect)>;
using TSslCliCertRequest = std::function<void(rtl::TObject* Sender, TX509Base*& Cert)>;
using TSslSvrNewSession = std::function<void(rtl::TObject* Sender, SSL_SESSION* SslSession, const unsigned char* SessId,
                                             int Idlen, bool& AddToInternalCache)>;
using TSslSvrGetSession = std::function<void(rtl::TObject* Sender, SSL_SESSION*& SslSession,
                                             const unsigned char* SessId, int Idlen, bool& IncRefCount)>;
using TSslCliGetSession = std::function<void(rtl::TObject* Sender, SSL_SESSION*& SslSession, bool& FreeSession)>;
using TSslCliNewSession =
    std::function<void(rtl::TObject* Sender, SSL_SESSION* SslSession, bool WasReused, bool& IncRefCount)>;
using TSslSetSessionIDContext = std::function<void(rtl::TObject* Sender, String& SessionIDContext)>;
using TSslServerNameEvent = std::function<void(rtl::TObject* Sender, TSslContext*& Ctx, TTlsExtError& ErrCode)>;
using TSslAlpnSelect =
    std::function<void(rtl::TObject* Sender, rtl::TStrings* ProtoList, String& SelProto, TTlsExtError& ErrCode)>;
using TSslProtoMsgEvent = std::function<void(rtl::TObject* Sender, const String& Info, int Sending, int Version,
                                             int ContentType, const char* Buffer, int BuffSize)>;

constexpr int kSslBufferSize = 16384;  // the library-wide TLS buffer size

class TCustomSslWSocket : public TCustomSocksWSocket, public TSslCallbackTarget {
 public:
  explicit TCustomSslWSocket(rtl::TComponent* AOwner);
  ~TCustomSslWSocket() override;

  TSslContext* SslContext() const { return FSslContext; }
  void SetSslContext(TSslContext* Value);
  TX509List* SslCertChain() const { return FSslCertChain.get(); }
  TX509Base* SslPeerCert();
  // Class of the certificate objects the socket makes (the peer certificate and the chain's entries); takes
  // effect for the peer certificate when it is next made and for the chain at the next connection.
  const TX509Class& X509Class() const { return FX509Class; }
  void SetX509Class(const TX509Class& Value) { FX509Class = Value; }
  int SslVersNum() const { return FSslVersNum; }
  bool SslSupportsSecureRenegotiation() const { return FSslSupportsSecureRenegotiation; }

  // Client and server start of TLS on a connected socket.
  void StartSslHandshake();
  void AcceptSslHandshake();
  bool SslStartRenegotiation();
  bool SslRenegotiatePending();
  bool SslSessionReused();
  String SslGetSupportedCiphers(bool Supported, bool Remote);
  String SslGetAlpnProtocol();
  void SslBiShutDownAsync();
  void SslBiShutDownNotify(int How);

  TSslVerifyPeerEvent OnSslVerifyPeer;
  TSslCliCertRequest OnSslCliCertRequest;
  TSslHandshakeDoneEvent OnSslHandshakeDone;
  TSslSvrNewSession OnSslSvrNewSession;
  TSslSvrGetSession OnSslSvrGetSession;
  TSslCliGetSession OnSslCliGetSession;
  TSslCliNewSession OnSslCliNewSession;
  TSslSetSessionIDContext OnSslSetSessionIDContext;
  TSslServerNameEvent OnSslServerName;
  TSslAlpnSelect OnSslAlpnSelect;
  TSslProtoMsgEvent OnSslProtoMsg;

  bool SslEnable() const { return FSslEnable; }
  void SetSslEnable(bool Value) { FSslEnable = Value; }
  TSslMode SslMode() const { return FSslMode; }
  void SetSslMode(TSslMode Value) { FSslMode = Value; }
  const String& SslServerName() const { return FSslServerName; }
  void SetSslServerName(const String& Value) { FSslServerName = Value; }
  bool ExplizitSsl() const { return FExplizitSsl; }
  void SetExplizitSsl(bool Value) { FExplizitSsl = Value; }
  rtl::TStringList* SslAcceptableHosts() const { return FSslAcceptableHosts.get(); }
  void SetSslAcceptableHosts(rtl::TStrings* Value) { FSslAcceptableHosts->Assign(Value); }
  void SetAcceptableHostsList(const String& SemiColonSeparatedList);
  ::SSL* SSL() const { return FSsl; }
  TSslState SslState() const { return FSSLState; }
  bool SslInRenegotiation() const { return FSslInRenegotiation; }
  int LastSslError() const { return FLastSslError; }
  const String& SslVersion() const { return FSslVersion; }
  const String& SslCipher() const { return FSslCipher; }
  int SslTotalBits() const { return FSslTotalBits; }
  int SslSecretBits() const { return FSslSecretBits; }
  int SslHandshakeErr() const { return FSslHandshakeErr; }
  const String& SslHandshakeRespMsg() const { return FSslHandshakeRespMsg; }
  const String& SslCipherDesc() const { return FSslCipherDesc; }
  const String& SslEncryption() const { return FSslEncryption; }
  const String& SslKeyExchange() const { return FSslKeyExchange; }
  const String& SslMessAuth() const { return FSslMessAuth; }
  const String& SslCertPeerName() const { return FSslCertPeerName; }
  const String& SslKeyAuth() const { return FSslKeyAuth; }
  TTmxBufferHandler* SslBufList() const { return FSslBufList; }

  TSslShutDownComplete OnSslShutDownComplete;

  void ResetSSL();
  void ResetSslDelayed() { win::PostMessageW(Handle(), FMsg_WM_RESET_SSL, 0, 0); }

  void WndProc(TMessage& MsgRec) override;
  void ThreadAttach() override;
  void TryToSend() override;
  void ResetToDefaults() override;
  void CloseSocketHandle(bool Shut, int Error) override;
  void AbortConnection(int Error) override;
  int GetRcvdCount() override;
  void TriggerSessionConnected(std::uint16_t Error) override;
  int DoRecv(void*& Buffer, int BufferSize, int Flags) override;
  void Do_FD_CONNECT(TMessage& MsgRec) override;
  void Do_FD_READ(TMessage& MsgRec) override;
  void Do_FD_WRITE(TMessage& MsgRec) override;
  void Do_FD_ACCEPT(TMessage& MsgRec) override;
  void Do_FD_CLOSE(TMessage& MsgRec) override;
  void DupConnected() override;
  void Close() override;
  void Listen() override;
  win::SOCKET Accept() override;
  void Dup(win::SOCKET NewHSocket) override;
  void Shutdown(int How) override;
  void Resume() override;
  void PutDataInSendBuffer(const void* Data, int Len) override;
  bool SendInPlace(const void* Data, int Len) override;

  virtual void TriggerSslShutDownComplete(int ErrCode);
  virtual void TriggerSslHandshakeDone(std::uint16_t ErrCode);
  void TriggerSslVerifyPeer(int& Ok, TX509Base* Cert) override;
  virtual void TriggerSslServerName(TSslContext*& Ctx, TTlsExtError& ErrCode);
  void TriggerSslAlpnSelect(rtl::TStrings* ProtoList, String& SelProto, TTlsExtError& ErrCode) override;

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
  // Library callbacks reach the socket through these.
  void CallbackEnter() override;
  void CallbackLeave() override;
  void EndSslCallback();  // a socket closed while the library called back drops its session after the call
  bool IsServerMode() const override { return FSslMode == TSslMode::sslModeServer; }
  TX509List* SslCertChainList() override { return FSslCertChain.get(); }
  void SetSslVerifyResult(int Value) override { FSslVerifyResult = Value; }
  TX509Base* TriggerSslCliCertRequest(bool& Assigned) override;
  bool TriggerSslSvrNewSession(SSL_SESSION* Session, const unsigned char* Id, unsigned IdLen) override;
  bool TriggerSslCliNewSession(SSL_SESSION* Session, bool WasReused, bool& Assigned) override;
  SSL_SESSION* TriggerSslSvrGetSession(const unsigned char* Id, int IdLen, bool& IncRefCount) override;
  void SslCallbackLog(TLogOption Option, const String& Text) override;

  int MessageIdCount() override;
  void ReserveMessageIds() override;
  void ReleaseMessageIds() override;

  // TLS takes part in an operation only when wanted and no proxy negotiation runs below.
  bool SslInactive() const;
  // Starts TLS on a connection that was just reported (client) or adopted (server); a failure switches TLS off,
  // closes the connection with 10053 and goes to the background-exception handling.
  void StartSslOrClose();
  void SslDebugLine(TLogOption Option, const String& Text);
  void SslDevelLine(const String& Text);  // a numbered line of the engine's data path

  // Set-up and the handshake.
  void InitializeSsl();
  void FinalizeSsl();
  void InitSSLConnection(bool ClientMode, SSL_CTX* Ctx);
  [[noreturn]] void StoreSslErrorText(bool OpenSslError, const String& CustomMsg);
  void HandleSslError();
  friend void SslInfoCallbackOf(TCustomSslWSocket* S, const ::SSL* Ssl, int Where, int Ret);
  friend int SslServerNameCallbackOf(TCustomSslWSocket* S, ::SSL* Ssl);
  friend void SslProtoMsgOf(TCustomSslWSocket* S, int WriteP, int Version, int ContentType, const void* Buf,
                            std::size_t Len);

  // The encrypted data path.
  bool SslSessionComplete() const;
  bool TriggerEvent(TSslEvent Event, std::uint16_t ErrCode);
  void TriggerEvents();
  void SslAsyncSelect(TMessage& Msg);
  void PutDataInSslBuffer(const void* Data, int Len);
  void SslTryToSend();
  void SetLastErrorBoth(int Error);
  bool SocketDataPending();
  // The engine's BIOs, each call with its debug line. The name a line gives the BIO ("sslbio", "nbio", "ibio").
  const char16_t* BioName(BIO* Bio) const;
  int BioRead(BIO* Bio, void* Data, int Len);
  int BioWrite(BIO* Bio, const void* Data, int Len);
  // The set-up's read of nothing from the TLS BIO, which starts the handshake: from 1.1.1 through BIO_read_ex,
  // whose "nothing read" counts as the -1 of BIO_read.
  int BioStartRead();
  // One debug line for a BIO read or write (loSslDevel; with loSslDump also the bytes moved).
  void LogBioTransfer(const char16_t* Call, BIO* Bio, const void* Data, int Len, int Result);
  // One query on a BIO, logged under the library call's name; 0 for no BIO.
  long BioQuery(const char16_t* Call, BIO* Bio, long (*Ask)(BIO*));
  int BioPending(BIO* Bio);
  int BioWriteGuarantee(BIO* Bio);
  int BioReadRequest(BIO* Bio);
  bool BioShouldRetry(BIO* Bio);
  long BioCtrl(BIO* Bio, int Cmd, long Arg, void* Ptr);
  int MyRealSend(const void* Data, int Len);

  // TLS shutdown.
  void SslInternalShutdown(int How);
  bool SslShutdownCompleted(int How);
  void WMBiSslShutDown(TMessage& Msg);

  TSslContext* FSslContext = nullptr;  // the TLS context the socket uses (a link, not owned)
  TX509Class FX509Class = TX509Class::Of<TX509Base>();
  std::unique_ptr<TX509List> FSslCertChain;
  TX509Base* FSslPeerCert = nullptr;
  TSslMode FSslMode = TSslMode::sslModeClient;
  TTmxBufferHandler* FSslBufList = nullptr;
  bool FExplizitSsl = false;
  bool bSslAllSent = true;
  bool FMayTriggerFD_Read = true, FMayTriggerFD_Write = true, FMayTriggerDoRecv = true, FMayTriggerSslTryToSend = true;
  bool FCloseCalled = false;
  TSslPendingEvents FPendingSslEvents = 0;
  int FSslIntShutDown = 0;
  int FShutDownHow = 0;
  bool FSslEnable = false;
  int FLastSslError = 0;
  bool FSslInRenegotiation = false;
  int FSslBioWritePendingBytes = -1;
  bool FSendPending = false;
  bool FSslBiShutDownFlag = false;
  int FNetworkError = 0;
  bool FSslInitialized = false;
  bool FHandshakeDone = false, FHandshakeEventDone = false;
  int FSslHandshakeErr = 0;
  String FSslHandshakeRespMsg;
  int FSslVersNum = 0;
  TSslState FSSLState = TSslState::sslNone;
  bool FSsl_In_CB = false;
  ::SSL* FSsl = nullptr;   // the TLS session of the library; nil while TLS is inactive
  BIO* FSslBio = nullptr;  // plain data in and out
  BIO* FIBio = nullptr;    // inner end of the memory pair, attached to the session
  BIO* FNBio = nullptr;    // network end of the pair, exchanged with the socket
  std::unique_ptr<rtl::TStringList> FSslAcceptableHosts;
  int FSslVerifyResult = 0;
  String FSslVersion = u"Unknown", FSslCipher = u"Unknown", FSslCipherDesc, FSslEncryption, FSslKeyExchange,
         FSslMessAuth, FSslCertPeerName, FSslKeyAuth;
  int FSslTotalBits = 0, FSslSecretBits = 0;
  bool FSslSupportsSecureRenegotiation = false;
  int FHandShakeCount = 0;
  String FSslServerName;
  win::UINT FMsg_WM_TRIGGER_DATASENT = 0, FMsg_WM_SSL_ASYNCSELECT = 0, FMsg_WM_RESET_SSL = 0,
            FMsg_WM_BI_SSL_SHUTDOWN = 0, FMsg_WM_TRIGGER_SSL_SHUTDOWN_COMPLETED = 0;
};

}  // namespace tmx
