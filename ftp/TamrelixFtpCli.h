#pragma once
// The FTP client component. TCustomFtpCli runs every operation as an asynchronous request on a control socket
// and a data socket, ending each request with exactly one OnRequestDone posted to its own hidden window.
// Chain requests (ConnectAsync, ReceiveAsync, GetAsync, LsAsync, ...) run a fixed order of steps as one request.
// TFtpClient adds blocking forms that pump the thread's messages until the client is ready or a time-out passes.
//
// Not carried: TLS (AUTH, PROT, PBSZ and CCC raise at once).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "ftp/TamrelixWSocketLayers.h"
#include "ftp/TamrelixZlibHigh.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"

namespace tmx {

class FtpException : public rtl::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "FtpException"; }
};

enum class TFtpState : std::uint8_t {
  ftpNotConnected,
  ftpReady,
  ftpInternalReady,
  ftpDnsLookup,
  ftpConnected,
  ftpAbort,
  ftpInternalAbort,
  ftpWaitingBanner,
  ftpWaitingResponse,
  ftpPasvReady
};

enum class TFtpRequest : std::uint8_t {
  ftpNone,
  ftpOpenAsync,
  ftpUserAsync,
  ftpPassAsync,
  ftpCwdAsync,
  ftpConnectAsync,
  ftpReceiveAsync,
  ftpDirAsync,
  ftpLsAsync,
  ftpPortAsync,
  ftpGetAsync,
  ftpDirectoryAsync,
  ftpListAsync,
  ftpSystemAsync,
  ftpSystAsync,
  ftpQuitAsync,
  ftpAbortXferAsync,
  ftpSizeAsync,
  ftpPutAsync,
  ftpAppendAsync,
  ftpFileSizeAsync,
  ftpRqAbort,
  ftpMkdAsync,
  ftpRmdAsync,
  ftpRenameAsync,
  ftpDeleAsync,
  ftpRenAsync,
  ftpRenToAsync,
  ftpRenFromAsync,
  ftpDeleteAsync,
  ftpMkdirAsync,
  ftpRmdirAsync,
  ftpPwdAsync,
  ftpQuoteAsync,
  ftpCDupAsync,
  ftpDoQuoteAsync,
  ftpTransmitAsync,
  ftpTypeSetAsync,
  ftpRestAsync,
  ftpRestGetAsync,
  ftpRestartGetAsync,
  ftpRestPutAsync,
  ftpRestartPutAsync,
  ftpMlsdAsync,
  ftpFeatAsync,
  ftpMlstAsync,
  ftpMdtmAsync,
  ftpMdtmyyAsync,
  ftpAuthAsync,
  ftpMfmtAsync,
  ftpMd5Async,
  ftpAccountAsync,
  ftpProtAsync,
  ftpPbszAsync,
  ftpModeZAsync,
  ftpOptsAsync,
  ftpCccAsync,
  ftpXCrcAsync,
  ftpClntAsync,
  ftpSitePaswdAsync,
  ftpSiteExecAsync,
  ftpSiteIndexAsync,
  ftpSiteZoneAsync,
  ftpSiteMsgAsync,
  ftpSiteCmlsdAsync,
  ftpSiteDmlsdAsync,
  ftpAlloAsync,
  ftpCombAsync,
  ftpXMd5Async,
  ftpConnectHostAsync,
  ftpReinAsync,
  ftpHostAsync,
  ftpLangAsync,
  ftpXCmlsdAsync,
  ftpXDmlsdAsync,
  ftpConnectFeatAsync,
  ftpConnectFeatHostAsync
};

enum class TFtpFct : std::uint8_t {
  ftpFctNone,
  ftpFctOpen,
  ftpFctUser,
  ftpFctPass,
  ftpFctCwd,
  ftpFctSize,
  ftpFctMkd,
  ftpFctRmd,
  ftpFctRenFrom,
  ftpFctRenTo,
  ftpFctGet,
  ftpFctDir,
  ftpFctQuit,
  ftpFctSyst,
  ftpFctDele,
  ftpFctPwd,
  ftpFctQuote,
  ftpFctPut,
  ftpFctTypeSet,
  ftpFctRest,
  ftpFctCDup,
  ftpFctLs,
  ftpFctAppend,
  ftpFctPort,
  ftpFctAbortXfer,
  ftpFctMlsd,
  ftpFctFeat,
  ftpFctMlst,
  ftpFctMdtm,
  ftpFctMdtmyy,
  ftpFctAuth,
  ftpFctMfmt,
  ftpFctMd5,
  ftpFctAcct,
  ftpFctProt,
  ftpFctPbsz,
  ftpFctModeZ,
  ftpFctOpts,
  ftpFctCcc,
  ftpFctXCrc,
  ftpFctClnt,
  ftpFctSitePaswd,
  ftpFctSiteExec,
  ftpFctSiteIndex,
  ftpFctSiteZone,
  ftpFctSiteMsg,
  ftpFctSiteCmlsd,
  ftpFctSiteDmlsd,
  ftpFctAllo,
  ftpFctComb,
  ftpFctXMd5,
  ftpFctRein,
  ftpFctHost,
  ftpFctLang,
  ftpFctXCmlsd,
  ftpFctXDmlsd
};
using TFtpFctSet = std::uint64_t;  // one bit per TFtpFct

enum class TFtpOption : std::uint8_t {
  ftpAcceptLF,
  ftpNoAutoResumeAt,
  ftpWaitUsingSleep,
  ftpBandwidthControl,
  ftpAutoDetectCodePage
};
enum class TFtpTransMode : std::uint8_t { ftpTransModeStream, ftpTransModeZDeflate };
enum class TZStreamState : std::uint8_t { ftpZStateNone, ftpZStateSaveDecom, ftpZStateSaveComp };
enum class TFtpDisplayFileMode : std::uint8_t { ftpLineByLine, ftpBinary };
using TFtpOptions = std::uint8_t;  // one bit per TFtpOption
constexpr TFtpOptions FtpOpt(TFtpOption o) { return TFtpOptions(1u << unsigned(o)); }

enum class TFtpConnectionType : std::uint8_t { ftpDirect, ftpProxy, ftpSocks4, ftpSocks4A, ftpSocks5, ftpHttpProxy };
enum class TFtpShareMode : std::uint8_t {
  ftpShareCompat,
  ftpShareExclusive,
  ftpShareDenyWrite,
  ftpShareDenyRead,
  ftpShareDenyNone
};
enum class TFtpCliSslType : std::uint8_t { sslTypeNone, sslTypeAuthTls, sslTypeAuthSsl, sslTypeImplicit };

enum TFtpExtension : std::uint8_t {
  ftpFeatNone,
  ftpFeatSize,
  ftpFeatRest,
  ftpFeatMDTMYY,
  ftpFeatMDTM,
  ftpFeatMLST,
  ftpFeatMFMT,
  ftpFeatMD5,
  ftpFeatAuthSSL,
  ftpFeatAuthTLS,
  ftpFeatProtP,
  ftpFeatProtC,
  ftpFeatModeZ,
  ftpFeatCcc,
  ftpFeatPbsz,
  ftpFeatXCrc,
  ftpFeatXMD5,
  ftpFeatSitePaswd,
  ftpFeatSiteExec,
  ftpFeatSiteIndex,
  ftpFeatSiteZone,
  ftpFeatSiteMsg,
  ftpFeatSiteCmlsd,
  ftpFeatSiteDmlsd,
  ftpFeatClnt,
  ftpFeatComb,
  ftpFeatUtf8,
  ftpFeatLang,
  ftpFeatHost,
  ftpFeatXCmlsd,
  ftpFeatXDmlsd
};
using TFtpExtensions = std::uint32_t;

String FtpRequestName(TFtpRequest rq);
String FtpStateName(TFtpState st);
rtl::TDateTime MdtmToDateTime(const String& text);
// A server's reply read apart from the connection, so that each step can be checked on its own.
// The first complete line of data[0, len): its length without the line end, and the bytes it takes with it; false
// while no line is complete. Without acceptLF only CR LF ends a line.
bool FtpSplitReplyLine(const char* data, int len, bool acceptLF, int& lineLen, int& taken);
int FtpReplyCode(const String& line, Char* after = nullptr);  // the code at the start, and the character after it
bool FtpIsFinalLine(const String& line);
// After blanks from pos, a text in double quotes in which two double quotes stand for one.
String FtpQuotedString(const String& line, std::size_t pos);
String FtpNextWord(const String& line, std::size_t& pos);  // the word after blanks from pos; pos goes past it
// After blanks from pos, an optional sign and decimal digits (0 when there are none); pos goes past the digits.
std::int64_t FtpParseInt64(const String& line, std::size_t& pos);
// The facts line among an MLST reply's lines (each ended by CR LF), the last one starting with a blank, trimmed
// into facts; facts stays as it was when there is none.
void FtpMlstFacts(const String& reply, String& facts);
// Adds what one line of a FEAT reply announces.
void FtpReadFeatLine(const String& line, TFtpExtensions& extensions, String& mlstFacts, String& langSupport);
// The port of a 229 reply (extended), or the announced address and port of a 227 one; false when the reply
// does not give them.
bool FtpPassiveReply(const String& reply, bool extended, String& announced, int& port);
// 0 for short texts, -1 for a date or time that does not exist

using TFtpDisplay = std::function<void(rtl::TObject* Sender, String& Msg)>;
using TFtpCommand = std::function<void(rtl::TObject* Sender, String& Cmd)>;
using TFtpRequestDone = std::function<void(rtl::TObject* Sender, TFtpRequest RqType, std::uint16_t ErrCode)>;
using TFtpReadyToTransmit = std::function<void(rtl::TObject* Sender, bool& bCancel)>;
using TFtpProgress64 = std::function<void(rtl::TObject* Sender, std::int64_t Count, bool& Abort)>;
using TFtpSessionEvent = std::function<void(rtl::TObject* Sender, std::uint16_t ErrCode)>;

class TCustomFtpCli : public TTmxWndControl {
 public:
  static constexpr int kReceiveBufferSize = 32768;

  explicit TCustomFtpCli(rtl::TComponent* AOwner);
  ~TCustomFtpCli() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // ---- settings ----
  String HostName, Port = u"ftp", UserName, PassWord, Account, HostDirName, HostFileName, ExternalIPv4;
  String LocalAddr = u"0.0.0.0", LocalAddr6 = u"::";
  TSocketFamily SocketFamily = TSocketFamily::sfIPv4;  // of the control connection; data connections follow it
  bool DisplayFileFlag = false;
  // received data is shown through OnDisplayFile per block, or each line of a block alone (blank lines dropped)
  TFtpDisplayFileMode DisplayFileMode = TFtpDisplayFileMode::ftpLineByLine;
  TFtpShareMode ShareMode = TFtpShareMode::ftpShareExclusive;
  // Proxies: ftpProxy logs in at ProxyServer as user@host; the SOCKS and HTTP-tunnel types carry both connections
  // through the proxy and always use passive data connections.
  TFtpConnectionType ConnectionType = TFtpConnectionType::ftpDirect;
  String ProxyServer, ProxyPort = u"ftp", SocksServer, SocksPort, SocksUserCode, SocksPassword;
  String HttpTunnelServer, HttpTunnelPort, HttpTunnelUserCode, HttpTunnelPassword;
  THttpTunnelAuthType HttpTunnelAuthType = THttpTunnelAuthType::htatDetect;
  String Language = u"EN", ClientIdStr = u"TMX FTP Client V8.49 ", NewOpts = u"MODE Z LEVEL 8";
  // MODE Z: TransferMode is what ModeZAsync asks for; it is in force once the server has answered 200
  TFtpTransMode TransferMode = TFtpTransMode::ftpTransModeZDeflate;
  TFtpTransMode CurrTransMode() const { return FCurrTransMode; }
  String ZlibWorkDir = rtl::GetTempPath();
  std::function<void(rtl::TObject* Sender, std::int64_t Count, bool& Cancel)> OnZlibProgress;
  std::uint32_t BandwidthLimit = 10000, BandwidthSampling = 1000, CloseEndSecs = 5;
  TFtpOptions Options = FtpOpt(TFtpOption::ftpAcceptLF);
  std::int64_t ResumeAt = 0, PosStart = 0, PosEnd = 0;
  rtl::TDateTime RemFileDT = 0;

  std::uint32_t CodePage() const { return FCodePage; }
  void SetCodePage(std::uint32_t Value);
  bool Binary() const { return FType == u'I'; }
  void SetBinary(bool Value) { FType = Value ? u'I' : u'A'; }
  bool Passive() const { return FPassive; }
  void SetPassive(bool Value) { FPassive = Value || !DirectOrFtpProxy(); }
  bool DirectOrFtpProxy() const {
    return ConnectionType == TFtpConnectionType::ftpDirect || ConnectionType == TFtpConnectionType::ftpProxy;
  }
  rtl::TStream* LocalStream() const { return FLocalStream; }
  void SetLocalStream(rtl::TStream* Value);
  const String& LocalFileName() const { return FLocalFileName; }
  void SetLocalFileName(const String& Value);
  // n > 0: the control connection probes after n s idle, every n/5 s (1 s below 10); 0: the system's keep-alive
  std::int32_t KeepAliveSecs() const { return FKeepAliveSecs; }
  void SetKeepAliveSecs(std::int32_t Value);
  std::uint32_t DataPortRangeStart() const { return FDataPortRangeStart; }
  void SetDataPortRangeStart(std::uint32_t Value);
  std::uint32_t DataPortRangeEnd() const { return FDataPortRangeEnd; }
  void SetDataPortRangeEnd(std::uint32_t Value);
  // Buffer sizes of the data connection (at least 1024 bytes), applied to each new one once set. Until then the
  // system's own sizes stay: a small fixed receive buffer turns off the system's window tuning and slows every
  // transfer many times over on a fast link.
  std::int32_t DataSocketSndBufSize() const { return FDSocketSndBufSize; }
  void SetDataSocketSndBufSize(std::int32_t Value) { FDSocketSndBufSize = std::max(Value, 1024); }
  std::int32_t DataSocketRcvBufSize() const { return FDSocketRcvBufSize; }
  void SetDataSocketRcvBufSize(std::int32_t Value) { FDSocketRcvBufSize = std::max(Value, 1024); }
  TSocketErrs SocketErrs = TSocketErrs::wsErrTech;  // style of the socket error texts in replies and messages
  // TLS is not carried: anything but sslTypeNone raises, and sslTypeNone stays
  TFtpCliSslType SslType() const { return TFtpCliSslType::sslTypeNone; }
  void SetSslType(TFtpCliSslType Value);
  // Passed on to both sockets, which pump and report for the client
  void SetMultiThreaded(bool Value) override;
  void SetTerminated(bool Value) override;
  void SetOnMessagePump(rtl::TNotifyEvent Value) override;
  void SetOnBgException(TTmxBgExceptionEvent Value) override;

  // ---- state and results ----
  const String& LastResponse() const { return FLastResponse; }
  const String& LastMultiResponse() const { return FLastMultiResponse; }
  const String& ErrorMessage() const { return FErrorMessage; }
  const String& DnsResult() const { return FDnsResult; }
  const String& DirResult() const { return FDirResult; }
  TWSocket* ControlSocket() const { return FControlSocket; }
  // A linked logger gets protocol notes (loProtSpecInfo) and each reply line (loProtSpecDump)
  TTmxLogger* TmxLogger() const;
  void SetTmxLogger(TTmxLogger* Value);
  virtual bool LogOptionEnabled(TLogOption Option) const;
  virtual void WriteDebugLog(TLogOption Option, const String& Msg);
  TWSocket* DataSocket() const { return FDataSocket; }
  bool Connected() const;
  int StatusCode() const { return FStatusCode; }
  int RequestResult() const { return FRequestResult; }
  TFtpState State() const { return FState; }
  TFtpRequest RequestType() const { return FRequestType; }
  TFtpExtensions SupportedExtensions() const { return FSupportedExtensions; }
  const String& MLSTFacts() const { return FMLSTFacts; }      // the facts of the FEAT reply's MLST line
  const String& LangSupport() const { return FLangSupport; }  // the languages of its LANG line
  const String& RemFacts() const { return FRemFacts; }
  const String& Md5Result() const { return FMd5Result; }
  const String& CrcResult() const { return FCrcResult; }
  std::int64_t ByteCount() const { return FByteCount; }
  std::int64_t SizeResult() const { return FSizeResult; }
  std::int32_t DurationMsecs() const { return FDurationMsecs; }
  std::uint64_t StartTick() const { return FStartTime; }  // when the data of the last transfer began to move

  // ---- events ----
  TFtpDisplay OnDisplay, OnDisplayFile, OnError;
  TFtpCommand OnCommand;
  rtl::TNotifyEvent OnResponse, OnStateChange;
  TFtpSessionEvent OnSessionConnected, OnSessionClosed;
  TFtpRequestDone OnRequestDone;
  TFtpReadyToTransmit OnReadyToTransmit;
  TFtpProgress64 OnProgress64;

  // ---- requests ----
  // Deliberate: only the steps a derived client has a reason to change are virtual (opening, quitting, the port step,
  // the abort, the progress call): a request is a chain of steps that share private fields, and an override of one step
  // that did not keep them all right would break the ending of every request. For the same reason the other steps have
  // no overridable routine of their own. Where a derived client would override a trigger, a caller has the event:
  // OnDisplay, OnError, OnResponse, OnDisplayFile and OnReadyToTransmit are called where they fire, and the transfer
  // statistics (DisplayTransferStats) reach the caller through OnDisplay and DurationMsecs. The three message handlers
  // are inlined in WndProc; the passive data connection of uploads and downloads is made by one routine
  // (ConnectPassiveData) in place of a preparing step for each; the resume position is read from the local file inside
  // RestAsync; what an upload's peer sends back is read and dropped by a handler set where the data session opens; and
  // received bytes go straight into the local stream: OnProgress64 and a caller's LocalStream already let a caller see
  // and take every byte, with no overridable step between.
  virtual void OpenAsync();
  void UserAsync();
  void PassAsync();
  void AcctAsync();
  void CwdAsync();
  void PwdAsync();
  void CDupAsync();
  void TypeSetAsync();
  void TypeBinaryAsync() { SetBinary(true), TypeSetAsync(); }
  void TypeAsciiAsync() { SetBinary(false), TypeSetAsync(); }
  void SystAsync();
  void SizeAsync();
  void MkdAsync();
  void RmdAsync();
  void DeleAsync();
  void RenFromAsync();
  void RenToAsync();
  void QuoteAsync();
  void AbortXferAsync();
  virtual void QuitAsync();
  void RestAsync();
  void FeatAsync();
  void MdtmAsync();
  void ModeZAsync();
  void OptsAsync();
  void ClntAsync();
  void LangAsync();
  void ReinAsync();
  void HostAsync();
  void MlstAsync();
  void MdtmyyAsync();
  void MfmtAsync();
  void Md5Async();
  void XMd5Async();
  void XCrcAsync();
  void AlloAsync();
  void CombAsync();
  void SiteExecAsync();
  void SiteMsgAsync();
  void SiteZoneAsync();
  void SitePaswdAsync();
  // Folder listings on the control connection: every "200-"/"250-" line of the reply goes, without its code,
  // into LocalStream or a new file LocalFileName
  void SiteIndexAsync();
  void SiteCmlsdAsync();
  void XCmlsdAsync();
  void AuthAsync();  // TLS is not carried: these raise at once
  void ProtAsync();
  void PbszAsync();
  void CccAsync();
  void AuthenticateSslAsync();
  virtual void PortAsync();
  void ExecGetAsync();
  void ExecDirAsync();
  void ExecLsAsync();
  void ExecMlsdAsync();
  void ExecSiteDmlsdAsync();
  void ExecXDmlsdAsync();
  void ExecPutAsync();
  void ExecAppendAsync();
  virtual void AbortAsync();
  // chains
  void ConnectAsync();
  void ConnectHostAsync();
  void ConnectFeatAsync();
  void ConnectFeatHostAsync();
  void ReceiveAsync();
  void TransmitAsync();
  void AppendFileAsync();
  void DirectoryAsync();
  void ListAsync();
  void SystemAsync();
  void FileSizeAsync();
  void MkdirAsync();
  void RmdirAsync();
  void DeleteAsync();
  void DoQuoteAsync();
  void RenameAsync();
  void RenAsync();
  void GetAsync();
  void RestGetAsync();
  void RestartGetAsync();
  void RestPutAsync();  // ResumeAt is the caller's: the server's copy is continued from there
  void RestartPutAsync();
  void PutAsync();
  void AppendAsync();
  void DirAsync();
  void LsAsync();
  void MlsdAsync();
  void SiteDmlsdAsync();
  void XDmlsdAsync();

 protected:
  using Proc = void (TCustomFtpCli::*)();
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
  int MessageIdCount() override;
  void ReserveMessageIds() override;
  void ReleaseMessageIds() override;
  void WndProc(TMessage& MsgRec) override;
  void AbortAfterException() override;
  virtual bool TriggerProgress();

  void HandleError(const String& Msg);
  bool Ready() const;                    // ftpReady, ftpInternalReady or ftpPasvReady: a new request may start
  bool CheckReady();                     // Ready(), or the not-ready error through the error path
  void StateChange(TFtpState NewState);  // the only writer of FState
  void SetErrorMessage();
  void ExecAsync(TFtpRequest RqType, TFtpFct Fct, const String& Cmd, std::initializer_list<int> OkResponses,
                 Proc DoneAsync);
  void SendCommand(const String& Cmd);
  void TriggerRequestDone(std::uint16_t ErrCode);
  void Display(const String& Msg);
  void DisplayLastResponse();
  // LastResponse, status and result := Code; the request ends with ErrCode (-1: with Code)
  void EndWithError(int Code, const String& Response, int ErrCode = -1);

  // control connection
  void ControlSocketDnsLookupDone(std::uint16_t Error);
  void ControlSocketSessionConnected(std::uint16_t Error);
  void ControlSocketDataAvailable(std::uint16_t Error);
  void ControlSocketSessionClosed(std::uint16_t Error);
  void HandleReplyLine(const AnsiString& Raw);
  bool ListingOnControl() const;
  void ExecListOnControl(TFtpRequest RqType, TFtpFct Fct, const String& Cmd, std::initializer_list<int> OkResponses);
  void ListOnControlDone();
  void NextExecAsync();
  void InterpretResponse();
  void QuitDone();
  void ModeZDone();
  String ModeZFileName();
  void OpenModeZStream(TZStreamState State);
  TZlibProgress ZlibProgress();
  void DisplayReceived(const char* Data, int Len);
  void ApplyProxy(TWSocket* Socket);
  String RemFileTimeText();
  String QuotedNameAndRange();

  // chains
  void HighLevelStart(TFtpRequest RqType, TFtpFctSet StepSet);
  void HighLevelAsync();

  // data connection
  void ExecGetCommon(TFtpRequest RqType, const char16_t* Command);
  void ExecPutCommon(bool Append);
  bool PassiveTarget(String& Addr, String& PortText);
  bool ConnectPassiveData(int Code, TSessionEvent OnConnected);
  bool ControlIsIPv6();
  void DataSocketGetSessionAvailable(std::uint16_t Error);
  void BindDataSocketForGet();
  void DataSocketGetSessionConnected(std::uint16_t Error);
  void DataSocketGetDataAvailable(std::uint16_t Error);
  void DataSocketGetSessionClosed(std::uint16_t Error);
  void DataReceiveEnded(std::uint16_t Error);  // the data connection of a download is gone
  void DataSocketPutSessionAvailable(std::uint16_t Error);
  void DataSocketPutSessionConnected(std::uint16_t Error);
  void DataSocketPutDataSent(std::uint16_t Error);
  void DataSocketPutSessionClosed(std::uint16_t Error);
  void SendPutCommand();
  void Next1GetAsync();
  void Next2GetAsync();
  void Next3GetAsync();
  void Next1PutAsync();
  void Next2PutAsync();
  void Next3PutAsync();
  void NameDataConnectionError();  // a transfer whose data connection failed names the cause in its reply
  void DisplayTransferStats();
  void DestroyLocalStream();  // inflates a finished MODE Z download first; drops the temporary file
  std::int32_t FKeepAliveSecs = 0;
  TFtpTransMode FCurrTransMode = TFtpTransMode::ftpTransModeStream;
  TZStreamState FZStreamState = TZStreamState::ftpZStateNone;
  rtl::TStream* FModeZStream = nullptr;
  String FZCompFileName, FZError;
  void CloseDataSocket();
  // The local file or stream does not reach ResumeAt: the transfer ends with 550 before any byte moves.
  void ResumePositionUnreachable();
  void ApplyDataBufSize(bool Send);
  bool DataConnectFailed(std::uint16_t Error);
  rtl::Word ShareFlags() const;  // ShareMode as the file-open share bits

  TWSocket* FControlSocket = nullptr;
  TWSocket* FDataSocket = nullptr;
  std::uint32_t FCodePage = 0;
  std::uint32_t FDataPortRangeStart = 0, FDataPortRangeEnd = 0, FLastDataPort = 0;
  std::int32_t FDSocketSndBufSize = 0, FDSocketRcvBufSize = 0;  // 0: the system's
  String FLocalFileName, FDnsResult, FDirResult, FRemFacts, FMd5Result, FCrcResult, FMLSTFacts, FLangSupport;
  Char FType = u'I';
  bool FPassive = false;

  TFtpState FState = TFtpState::ftpReady;
  int FStatusCode = 0, FRequestResult = 0, FHighLevelResult = 0, FStatusCodeSave = -1;
  TFtpFctSet FFctSet = 0;
  TFtpFct FFctPrv = TFtpFct::ftpFctNone;
  bool FHighLevelFlag = false;
  bool FHighLevelStarting = false;  // the chain's first steps run inside the caller's own call
  bool FMisuse = false;             // the error path was taken (FMisuseText) since the step started
  String FMisuseText;
  win::UINT FMsgRequestDone = 0, FMsgSendData = 0, FMsgCloseDown = 0;

  rtl::TStream* FLocalStream = nullptr;
  bool FStreamFlag = false;  // the local stream belongs to the caller
  TFtpRequest FRequestType = TFtpRequest::ftpNone;
  bool FRequestDoneFlag = false;

  char FReceiveBuffer[kReceiveBufferSize + 1] = {};
  int FReceiveLen = 0;
  String FLastResponse, FLastResponseSave, FPasvResponse, FErrorMessage, FLastMultiResponse, FGetCommand;
  std::uint16_t FError = 0;
  bool FConnected = false;

  std::vector<char> FSendBuffer;
  std::int64_t FByteCount = 0, FSizeResult = 0;
  Proc FNext = nullptr, FWhenConnected = nullptr, FDoneAsync = nullptr, FNextRequest = nullptr;
  std::vector<int> FOkResponses;
  bool FServerSaidDone = false, FFileReceived = false, FFileSent = false, FEofFlag = false, FStorAnswerRcvd = false,
       FPutSessionOpened = false, FAppendFlag = false, FBlockSent = false,
       FLocalWriteFailed = false;  // the local target refused bytes: the request fails
  TFtpExtensions FSupportedExtensions = 0;
  std::uint64_t FStartTime = 0, FStopTime = 0, FCloseEndTick = 0;
  std::int32_t FDurationMsecs = 0;
};

class TFtpClient : public TCustomFtpCli {
 public:
  explicit TFtpClient(rtl::TComponent* AOwner);
  // Seconds without progress before a blocking call aborts, and before a connection opened by OpenAsync that
  // has not brought the server's greeting is given up; 0 or less: never.
  std::int32_t Timeout = 15;

  void OpenAsync() override;

  bool Open() { return RunSynchronously(&TCustomFtpCli::OpenAsync); }
  bool User() { return RunSynchronously(&TFtpClient::UserAsync); }
  bool Pass() { return RunSynchronously(&TFtpClient::PassAsync); }
  bool Acct() { return RunSynchronously(&TFtpClient::AcctAsync); }  // capitalised as every other blocking call
  bool Connect() { return RunSynchronously(&TFtpClient::ConnectAsync); }
  bool Cwd() { return RunSynchronously(&TFtpClient::CwdAsync); }
  bool Pwd() { return RunSynchronously(&TFtpClient::PwdAsync); }
  bool CDup() { return RunSynchronously(&TFtpClient::CDupAsync); }
  bool TypeSet() { return RunSynchronously(&TFtpClient::TypeSetAsync); }
  bool TypeBinary() { return RunSynchronously(&TFtpClient::TypeBinaryAsync); }
  bool TypeAscii() { return RunSynchronously(&TFtpClient::TypeAsciiAsync); }
  bool Syst() { return RunSynchronously(&TFtpClient::SystAsync); }
  bool Quit() { return RunSynchronously(&TFtpClient::QuitAsync); }
  bool Abort() { return RunSynchronously(&TFtpClient::AbortAsync); }
  bool Feat() { return RunSynchronously(&TFtpClient::FeatAsync); }
  bool ModeZ() { return RunSynchronously(&TFtpClient::ModeZAsync); }
  bool Opts() { return RunSynchronously(&TFtpClient::OptsAsync); }
  bool Get() { return RunSynchronously(&TFtpClient::GetAsync); }
  bool RestGet() { return RunSynchronously(&TFtpClient::RestGetAsync); }
  bool RestartGet() { return RunSynchronously(&TFtpClient::RestartGetAsync); }
  bool RestPut() { return RunSynchronously(&TFtpClient::RestPutAsync); }
  bool RestartPut() { return RunSynchronously(&TFtpClient::RestartPutAsync); }
  bool Receive() { return RunSynchronously(&TFtpClient::ReceiveAsync); }
  bool Put() { return RunSynchronously(&TFtpClient::PutAsync); }
  bool Transmit() { return RunSynchronously(&TFtpClient::TransmitAsync); }
  bool AppendFile() { return RunSynchronously(&TFtpClient::AppendFileAsync); }
  bool Append() { return RunSynchronously(&TFtpClient::AppendAsync); }
  bool Dir() { return RunSynchronously(&TFtpClient::DirAsync); }
  bool Ls() { return RunSynchronously(&TFtpClient::LsAsync); }
  bool List() { return RunSynchronously(&TFtpClient::ListAsync); }
  bool Directory() { return RunSynchronously(&TFtpClient::DirectoryAsync); }
  bool Mkd() { return RunSynchronously(&TFtpClient::MkdAsync); }
  bool Rmd() { return RunSynchronously(&TFtpClient::RmdAsync); }
  bool Dele() { return RunSynchronously(&TFtpClient::DeleAsync); }
  bool Ren() { return RunSynchronously(&TFtpClient::RenAsync); }
  bool Size() { return RunSynchronously(&TFtpClient::SizeAsync); }
  bool Quote() { return RunSynchronously(&TFtpClient::QuoteAsync); }
  bool Mdtm() { return RunSynchronously(&TFtpClient::MdtmAsync); }
  bool Mlst() { return RunSynchronously(&TFtpClient::MlstAsync); }
  bool Mfmt() { return RunSynchronously(&TFtpClient::MfmtAsync); }
  bool Md5() { return RunSynchronously(&TFtpClient::Md5Async); }
  bool XCrc() { return RunSynchronously(&TFtpClient::XCrcAsync); }
  bool Host() { return RunSynchronously(&TFtpClient::HostAsync); }
  bool ConnectHost() { return RunSynchronously(&TFtpClient::ConnectHostAsync); }
  bool ConnectFeat() { return RunSynchronously(&TFtpClient::ConnectFeatAsync); }
  bool ConnectFeatHost() { return RunSynchronously(&TFtpClient::ConnectFeatHostAsync); }
  bool Auth() { return RunSynchronously(&TFtpClient::AuthAsync); }
  bool Prot() { return RunSynchronously(&TFtpClient::ProtAsync); }
  bool Pbsz() { return RunSynchronously(&TFtpClient::PbszAsync); }
  bool Ccc() { return RunSynchronously(&TFtpClient::CccAsync); }
  bool AuthenticateSsl() { return RunSynchronously(&TFtpClient::AuthenticateSslAsync); }
  bool System() { return RunSynchronously(&TFtpClient::SystemAsync); }
  bool Rein() { return RunSynchronously(&TFtpClient::ReinAsync); }
  bool Lang() { return RunSynchronously(&TFtpClient::LangAsync); }
  bool Clnt() { return RunSynchronously(&TFtpClient::ClntAsync); }
  bool Mlsd() { return RunSynchronously(&TFtpClient::MlsdAsync); }
  bool SiteDmlsd() { return RunSynchronously(&TFtpClient::SiteDmlsdAsync); }
  bool XDmlsd() { return RunSynchronously(&TFtpClient::XDmlsdAsync); }
  bool SiteCmlsd() { return RunSynchronously(&TFtpClient::SiteCmlsdAsync); }
  bool XCmlsd() { return RunSynchronously(&TFtpClient::XCmlsdAsync); }
  bool SiteIndex() { return RunSynchronously(&TFtpClient::SiteIndexAsync); }
  bool Mkdir() { return RunSynchronously(&TFtpClient::MkdirAsync); }
  bool Rmdir() { return RunSynchronously(&TFtpClient::RmdirAsync); }
  bool Delete() { return RunSynchronously(&TFtpClient::DeleteAsync); }
  bool Rename() { return RunSynchronously(&TFtpClient::RenameAsync); }
  bool FileSize() { return RunSynchronously(&TFtpClient::FileSizeAsync); }
  bool DoQuote() { return RunSynchronously(&TFtpClient::DoQuoteAsync); }
  bool AbortXfer() { return RunSynchronously(&TFtpClient::AbortXferAsync); }
  bool Mdtmyy() { return RunSynchronously(&TFtpClient::MdtmyyAsync); }
  bool XMd5() { return RunSynchronously(&TFtpClient::XMd5Async); }
  bool Allo() { return RunSynchronously(&TFtpClient::AlloAsync); }
  bool Comb() { return RunSynchronously(&TFtpClient::CombAsync); }
  bool SitePaswd() { return RunSynchronously(&TFtpClient::SitePaswdAsync); }
  bool SiteExec() { return RunSynchronously(&TFtpClient::SiteExecAsync); }
  bool SiteZone() { return RunSynchronously(&TFtpClient::SiteZoneAsync); }
  bool SiteMsg() { return RunSynchronously(&TFtpClient::SiteMsgAsync); }

  virtual bool RunSynchronously(void (TCustomFtpCli::*Method)());
  virtual bool WaitForReady();

 protected:
  bool TriggerProgress() override;
  void AbortOnTimeout();
  void GreetingTimedOut();
  std::uint64_t FTimeStop = 0;
  TTmxTimer* FGreetingTimer = nullptr;  // made at the first open: a timer needs the attached hidden window
};

}  // namespace tmx
