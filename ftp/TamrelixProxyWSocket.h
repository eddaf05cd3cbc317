#pragma once
// The two proxy layers of the socket class chain, directly above the base socket: the HTTP tunnel layer (a
// "CONNECT" request through an HTTP proxy, with Basic, Digest or NTLM proxy authentication, chosen or detected)
// and the SOCKS layer (versions 4, 4A and 5 with user-name authentication). With no proxy set, every step passes
// straight down. The two proxies exclude each other.
#include <cstdint>
#include <functional>
#include <vector>

#include "ftp/auth/TamrelixDigestAuth.h"
#include "ftp/TamrelixWSocket.h"

namespace tmx {

enum class THttpTunnelAuthType : std::uint8_t { htatDetect, htatNone, htatBasic, htatDigest, htatNtlm };
enum class THttpTunnelServerAuthType : std::uint8_t { htsatBasic, htsatNtlm, htsatDigest };
using THttpTunnelServerAuthTypes = std::uint8_t;  // set of THttpTunnelServerAuthType, bit = ordinal
constexpr THttpTunnelServerAuthTypes AuthTypeBit(THttpTunnelServerAuthType t) {
  return static_cast<THttpTunnelServerAuthTypes>(1u << static_cast<unsigned>(t));
}
enum class THttpTunnelState : std::uint8_t {
  htsData,
  htsConnecting,
  htsConnected,
  htsWaitResp0,
  htsWaitResp1,
  htsWaitResp2
};
enum class THttpTunnelChunkState : std::uint8_t { htcsGetSize, htcsGetExt, htcsGetData, htcsGetBoundary, htcsDone };
enum class THttpTunnelReconnectRequest : std::uint8_t { htrrNone, htrrBasic, htrrDigest, htrrNtlm1 };
enum class THttpTunnelProto : std::uint8_t { htp11, htp10 };

using THttpTunnelErrorEvent = std::function<void(rtl::TObject* Sender, std::uint16_t ErrCode,
                                                 THttpTunnelServerAuthTypes TunnelServerAuthTypes, const String& Msg)>;

// The proxy's reply to a tunnel request, read line by line and then past its body. It is kept apart from the
// socket, which feeds it the received bytes and acts on what each step gives, so that it can be checked alone.
struct THttpTunnelReply {
  enum class TLine : std::uint8_t { tlGoOn, tlEnd, tlBadStatus, tlHttp10 };  // tlEnd: the headers ended, no body
  enum class TBody : std::uint8_t { tbMore, tbDone, tbBadChunk };

  std::uint16_t StatusCode = 21000;  // 21000 until a status line was read
  THttpTunnelProto Proto = THttpTunnelProto::htp11;
  bool KeepsAlive = true;
  std::int32_t ContentLength = 0;
  bool Chunked = false;
  bool WaitingBody = false;  // the headers ended and a body follows
  THttpTunnelChunkState ChunkState = THttpTunnelChunkState::htcsGetSize;
  std::int32_t ChunkSize = 0;
  std::int32_t ChunkRcvd = 0;
  AnsiString LastResponse;
  THttpTunnelServerAuthTypes ServerAuthTypes = 0;  // what the proxy offered since the connection was made
  AnsiString AuthChallenge;                        // the NTLM challenge
  TAuthDigestResponseInfo DigestInfo;              // the Digest challenge, kept for later requests
  bool DigestValid = false;

  void Reset();  // for a new request: the status, the headers' values and the body
  // One header line without its end; State is the request the reply answers, NoHttp10 refuses HTTP/1.0 proxies.
  TLine ReadLine(const AnsiString& Line, THttpTunnelState State, bool NoHttp10);
  // Skips the body's bytes among b[pos, held); pos goes past what was taken.
  TBody SkipBody(const std::uint8_t* b, std::int32_t held, std::int32_t& pos);
};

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
  String GetHttpTunnelLastResponse() const { return UnicodeFromAnsi(FHttpTunnelReply.LastResponse); }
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

  // The family of a proxy given as an address, IPv4 for an IPv6 one when the IPv6 interface is missing; other
  // texts raise ESocketException with Error.
  static TSocketFamily ProxyAddressFamily(const String& Server, const char16_t* Error);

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
  bool Offered(THttpTunnelServerAuthType t) const { return FHttpTunnelReply.ServerAuthTypes & AuthTypeBit(t); }

  bool FHttpTunnelAuthDigestCached = false;
  THttpTunnelReply FHttpTunnelReply;
  THashHex FHttpTunnelAuthDigestHash;
  THttpTunnelAuthType FHttpTunnelAuthType = THttpTunnelAuthType::htatDetect;
  std::vector<std::uint8_t> FHttpTunnelBuf;
  std::int32_t FHttpTunnelBufSize = 1024;
  bool FHttpTunnelCloseNotified = false;
  THttpTunnelAuthType FHttpTunnelCurAuthType = THttpTunnelAuthType::htatDetect;
  std::uint32_t FHttpTunnelLmCompatLevel = 0;
  THttpTunnelReconnectRequest FHttpTunnelReconnectRequest = THttpTunnelReconnectRequest::htrrNone;
  String FHttpTunnelPassword;
  AnsiString FHttpTunnelPort;
  bool FHttpTunnelPortAssigned = false;
  std::int32_t FHttpTunnelRcvdCnt = 0;
  std::int32_t FHttpTunnelRcvdIdx = 0;
  AnsiString FHttpTunnelServer;
  bool FHttpTunnelServerAssigned = false;
  THttpTunnelState FHttpTunnelState = THttpTunnelState::htsData;
  String FHttpTunnelUsercode;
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

// One reply of a SOCKS proxy read from the bytes received so far, apart from the socket so that it can be checked
// alone: the method choice, the user-name authentication's answer, or the answer to a version 4 or 5 connect.
enum class TSocksReplyStep : std::uint8_t { srMethods, srAuthentication, srConnect4, srConnect5 };
struct TSocksReply {
  bool Complete = false;   // false: more bytes are needed
  std::int32_t Error = 0;  // the refusal or fault, with its text
  String ErrorText;
  std::uint8_t Method = 0;          // srMethods: 0 no authentication, 2 user name
  int Length = 0;                   // a connect's reply length; the bytes after it are the application's
  AnsiString BoundAddr, BoundPort;  // srConnect5
};
TSocksReply ReadSocksReply(TSocksReplyStep Step, const std::uint8_t* Data, int Count);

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
