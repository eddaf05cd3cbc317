#pragma once
// The TLS layer of the socket class chain, between the SOCKS layer and the line layer. This unit holds what the
// layer owns in both modes (construction, its five message numbers and their dispatch, close and abort, the
// idle TLS state) and the TLS-inactive mode, in which every operation and event passes unchanged to the layers
// below and the TLS library is never touched. The TLS engine (session set-up, handshake, encrypted data path)
// belongs to the TLS unit; until a session exists every data step takes the inactive path.
#include <cstdint>
#include <memory>

#include "ftp/TamrelixProxyWSocket.h"

namespace tmx {

enum class TSslMode : std::uint8_t { sslModeClient, sslModeServer };
enum class TSslState : std::uint8_t {
  sslNone, sslHandshakeInit, sslHandshakeStarted, sslHandshakeFailed, sslEstablished, sslInShutdown,
  sslShutdownComplete
};
enum class TSslEvent : std::uint8_t { sslFdRead, sslFdWrite, sslFdClose };
using TSslPendingEvents = std::uint8_t;  // set of TSslEvent, bit = ordinal

using TSslShutDownComplete = std::function<void(rtl::TObject* Sender, bool Bidirectional, int ErrCode)>;

constexpr int kSslBufferSize = 16384;  // the library-wide TLS buffer size

class TCustomSslWSocket : public TCustomSocksWSocket {
 public:
  explicit TCustomSslWSocket(rtl::TComponent* AOwner);
  ~TCustomSslWSocket() override;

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
  void* SSL() const { return FSsl; }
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

  virtual void TriggerSslShutDownComplete(int ErrCode);

 protected:
  int MessageIdCount() override;
  void ReserveMessageIds() override;
  void ReleaseMessageIds() override;

  // TLS takes part in an operation only when wanted, no proxy negotiation runs, and a session exists.
  bool SslInactive() const;
  // Starts TLS on a connection that was just reported (client) or adopted (server); the TLS unit provides the
  // engine. Until then a socket with TLS wanted cannot go on: the caller closes it (see StartSslOrClose).
  virtual void StartSslSession();
  void StartSslOrClose();
  void SslDebugLine(TLogOption Option, const String& Text);

  void* FSslContext = nullptr;  // the TLS context the socket uses (a link, not owned)
  TSslMode FSslMode = TSslMode::sslModeClient;
  TTmxBufferHandler* FSslBufList = nullptr;
  bool FExplizitSsl = false;
  bool bSslAllSent = true;
  bool FMayTriggerFD_Read = true, FMayTriggerFD_Write = true, FMayTriggerDoRecv = true,
       FMayTriggerSslTryToSend = true;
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
  void* FSsl = nullptr;  // the TLS session of the library; nil while TLS is inactive
  void* FSslBio = nullptr;
  void* FIBio = nullptr;
  void* FNBio = nullptr;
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
