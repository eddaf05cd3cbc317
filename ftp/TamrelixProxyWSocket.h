#pragma once
// The two proxy layers of the socket class chain, directly above the base socket: the HTTP tunnel layer (a
// "CONNECT" request through an HTTP proxy, with Basic, Digest or NTLM proxy authentication, chosen or detected)
// and the SOCKS layer (versions 4, 4A and 5 with user-name authentication). With no proxy set, every step passes
// straight down. The two proxies exclude each other.
#include <cstdint>
#include <functional>
#include <vector>

#include "ftp/TamrelixDigestAuth.h"
#include "ftp/TamrelixWSocket.h"

namespace tmx {

enum class THttpTunnelAuthType : std::uint8_t { htatDetect, htatNone, htatBasic, htatDigest, htatNtlm };
enum class THttpTunnelServerAuthType : std::uint8_t { htsatBasic, htsatNtlm, htsatDigest };
using THttpTunnelServerAuthTypes = std::uint8_t;  // set of THttpTunnelServerAuthType, bit = ordinal
constexpr THttpTunnelServerAuthTypes AuthTypeBit(THttpTunnelServerAuthType t) {
  return static_cast<THttpTunnelServerAuthTypes>(1u << static_cast<unsigned>(t));
}
enum class THttpTunnelState : std::uint8_t {
  htsData, htsConnecting, htsConnected, htsWaitResp0, htsWaitResp1, htsWaitResp2
};
enum class THttpTunnelChunkState : std::uint8_t { htcsGetSize, htcsGetExt, htcsGetData, htcsGetBoundary, htcsDone };
enum class THttpTunnelReconnectRequest : std::uint8_t { htrrNone, htrrBasic, htrrDigest, htrrNtlm1 };
enum class THttpTunnelProto : std::uint8_t { htp11, htp10 };

using THttpTunnelErrorEvent = std::function<void(rtl::TObject* Sender, std::uint16_t ErrCode,
                                                 THttpTunnelServerAuthTypes TunnelServerAuthTypes, const String& Msg)>;

class TCustomHttpTunnelWSocket : public TCustomWSocket {
 public:
  explicit TCustomHttpTunnelWSocket(rtl::TComponent* AOwner);

  String GetHttpTunnelServer() const { return UnicodeFromAnsi(FHttpTunnelServer); }
  void SetHttpTunnelServer(const String& Value);
  String GetHttpTunnelPort() const { return UnicodeFromAnsi(FHttpTunnelPort); }
  void SetHttpTunnelPort(const String& Value);
  const String& HttpTunnelUsercode() const { return FHttpTunnelUsercode; }
  void SetHttpTunnelUsercode(const String& Value);
  const String& HttpTunnelPassword() const { return FHttpTunnelPassword; }
  void SetHttpTunnelPassword(const String& Value);
  THttpTunnelAuthType HttpTunnelAuthType() const { return FHttpTunnelAuthType; }
  void SetHttpTunnelAuthType(THttpTunnelAuthType Value);
  THttpTunnelAuthType HttpTunnelCurrentAuthType() const { return FHttpTunnelCurAuthType; }
  std::int32_t HttpTunnelBufferSize() const { return FHttpTunnelBufSize; }
  void SetHttpTunnelBufferSize(std::int32_t Value);
  String GetHttpTunnelLastResponse() const { return UnicodeFromAnsi(FHttpTunnelLastResponse); }
  std::uint32_t HttpTunnelLmCompatLevel() const { return FHttpTunnelLmCompatLevel; }
  void SetHttpTunnelLmCompatLevel(std::uint32_t Value) { FHttpTunnelLmCompatLevel = Value; }
  THttpTunnelState HttpTunnelState() const { return FHttpTunnelState; }

  TSessionEvent OnHttpTunnelConnected;
  THttpTunnelErrorEvent OnHttpTunnelError;

  void WndProc(TMessage& MsgRec) override;
  void ResetToDefaults() override;
  int GetRcvdCount() override;
  void RaiseMessageException(const String& Msg) override;
  bool TriggerDataAvailable(std::uint16_t Error) override;
  void NotifySessionConnected(std::uint16_t Error) override;
  void TriggerSessionClosed(std::uint16_t Error) override;
  int DoRecv(void*& Buffer, int BufferSize, int Flags) override;
  void Do_FD_CLOSE(TMessage& MsgRec) override;
  void Connect() override;
  void Listen() override;

 protected:
  int MessageIdCount() override;
  void ReserveMessageIds() override;
  void ReleaseMessageIds() override;
  // The SOCKS layer above answers whether a SOCKS server is set, so the two proxies can refuse each other.
  virtual bool SocksServerInUse() const { return false; }

  void ResetTunnelResponse();
  void ReportTunnelError(std::uint16_t ErrCode);
  bool ParseTunnelResponseLine(const AnsiString& Line);
  bool ProcessTunnelResponse();
  void HandleTunnelReconnect();
  void SendTunnelRequest(THttpTunnelState State, THttpTunnelAuthType AuthType, const AnsiString& Headers);
  void SendPlainRequest();
  void SendBasicRequest();
  void SendDigestRequest();
  void SendNtlm1Request();
  bool SendNtlm3Request();
  void ClearDigestCache();
  void PostReadEvent();
  bool Offered(THttpTunnelServerAuthType t) const { return FHttpTunnelServerAuthTypes & AuthTypeBit(t); }

  AnsiString FHttpTunnelAuthChallenge;
  bool FHttpTunnelAuthDigestCached = false;
  bool FHttpTunnelAuthDigestValid = false;
  THashHex FHttpTunnelAuthDigestHash;
  TAuthDigestResponseInfo FHttpTunnelAuthDigestInfo;
  THttpTunnelAuthType FHttpTunnelAuthType = THttpTunnelAuthType::htatDetect;
  std::vector<std::uint8_t> FHttpTunnelBuf;
  std::int32_t FHttpTunnelBufSize = 1024;
  bool FHttpTunnelChunked = false;
  std::int32_t FHttpTunnelChunkRcvd = 0;
  std::int32_t FHttpTunnelChunkSize = 0;
  THttpTunnelChunkState FHttpTunnelChunkState = THttpTunnelChunkState::htcsGetSize;
  bool FHttpTunnelCloseNotified = false;
  std::int32_t FHttpTunnelContentLength = 0;
  THttpTunnelAuthType FHttpTunnelCurAuthType = THttpTunnelAuthType::htatDetect;
  bool FHttpTunnelKeepsAlive = true;
  AnsiString FHttpTunnelLastResponse;
  std::uint32_t FHttpTunnelLmCompatLevel = 0;
  THttpTunnelReconnectRequest FHttpTunnelReconnectRequest = THttpTunnelReconnectRequest::htrrNone;
  String FHttpTunnelPassword;
  AnsiString FHttpTunnelPort;
  bool FHttpTunnelPortAssigned = false;
  THttpTunnelProto FHttpTunnelProto = THttpTunnelProto::htp11;
  std::int32_t FHttpTunnelRcvdCnt = 0;
  std::int32_t FHttpTunnelRcvdIdx = 0;
  AnsiString FHttpTunnelServer;
  bool FHttpTunnelServerAssigned = false;
  THttpTunnelServerAuthTypes FHttpTunnelServerAuthTypes = 0;
  THttpTunnelState FHttpTunnelState = THttpTunnelState::htsData;
  std::uint16_t FHttpTunnelStatusCode = 21000;
  String FHttpTunnelUsercode;
  bool FHttpTunnelWaitingBody = false;
  win::UINT FMsg_WM_TUNNEL_RECONNECT = 0;
  int FHttpTunnelDestPort = 0;  // the destination's port number, sent in the request

 private:
  bool SkipBody(std::int32_t& pos);  // true when the body is done and the reply went on
  void CheckClosed(const char16_t* what);
};

enum class TSocksState : std::uint8_t { socksData, socksNegociateMethods, socksAuthenticate, socksConnect };
enum class TSocksAuthentication : std::uint8_t { socksNoAuthentication, socksAuthenticateUsercode };
enum class TSocksAuthState : std::uint8_t { socksAuthStart, socksAuthSuccess, socksAuthFailure, socksAuthNotRequired };

using TSocksErrorEvent = std::function<void(rtl::TObject* Sender, std::int32_t Error, const String& Msg)>;
using TSocksAuthStateEvent = std::function<void(rtl::TObject* Sender, TSocksAuthState AuthState)>;

class TCustomSocksWSocket : public TCustomHttpTunnelWSocket {
 public:
  explicit TCustomSocksWSocket(rtl::TComponent* AOwner);

  const String& SocksLevel() const { return FSocksLevel; }
  void SetSocksLevel(const String& Value);
  const String& GetSocksServer() const { return FSocksServer; }
  void SetSocksServer(const String& Value);
  const String& SocksPort() const { return FSocksPort; }
  virtual void SetSocksPort(const String& Value);
  const String& SocksUsercode() const { return FSocksUsercode; }
  void SetSocksUsercode(const String& Value) { FSocksUsercode = Value; }
  const String& SocksPassword() const { return FSocksPassword; }
  void SetSocksPassword(const String& Value) { FSocksPassword = Value; }
  TSocksAuthentication SocksAuthentication() const { return FSocksAuthentication; }
  void SetSocksAuthentication(TSocksAuthentication Value) { FSocksAuthentication = Value; }
  TSocksState SocksState() const { return FSocksState; }
  const AnsiString& BoundAddr() const { return FBoundAddr; }
  const AnsiString& BoundPort() const { return FBoundPort; }

  TSocksErrorEvent OnSocksError;
  TSessionEvent OnSocksConnected;
  TSocksAuthStateEvent OnSocksAuthState;

  void ResetToDefaults() override;
  int GetRcvdCount() override;
  bool TriggerDataAvailable(std::uint16_t Error) override;
  void NotifySessionConnected(std::uint16_t Error) override;
  void TriggerSessionClosed(std::uint16_t Error) override;
  int DoRecv(void*& Buffer, int BufferSize, int Flags) override;
  void Connect() override;
  void Listen() override;

  virtual void TriggerSocksConnected(std::uint16_t Error);
  virtual void TriggerSocksError(std::int32_t Error, const String& Msg);

 protected:
  bool SocksServerInUse() const override { return FSocksServerAssigned; }
  void TriggerSocksAuthState(TSocksAuthState AuthState);
  void SendSocksConnectRequest();
  void SendSocksAuthentication();
  void ReportSocksError(std::int32_t Error, const String& Msg);
  int ReceiveReply(int limit);  // receives behind the held reply bytes, at most up to limit held in all

  TSocksState FSocksState = TSocksState::socksData;
  String FSocksServer;
  String FSocksLevel = u"5";
  String FSocksPort;
  bool FSocksPortAssigned = false;
  bool FSocksServerAssigned = false;
  String FSocksUsercode;
  String FSocksPassword;
  TSocksAuthentication FSocksAuthentication = TSocksAuthentication::socksNoAuthentication;
  std::uint8_t FSocksAuthNumber = 0;
  AnsiString FBoundAddr;
  AnsiString FBoundPort;
  // Room for the longest reply (SOCKS 5 with a 255-byte bound name: 262 bytes) and what follows it.
  std::uint8_t FRcvBuf[512] = {};
  std::int32_t FRcvCnt = 0;
  std::int32_t FSocksRcvdCnt = 0;
  std::int32_t FSocksRcvdPtr = 0;
  int FSocksDestPort = 0;
};

}  // namespace tmx
