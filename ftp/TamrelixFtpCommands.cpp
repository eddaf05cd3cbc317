// The FTP client's requests: one command each, and the chains that run a fixed order of them as one request.
#include <algorithm>

#include "ftp/TamrelixFtpCli.h"
#include "ftp/TamrelixFtpCliPriv.h"
#include "ftp/auth/TamrelixOneTimePw.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace tmx {

using namespace ftpcli;

void TCustomFtpCli::UserAsync() {
  if (UserName.empty()) return HandleError(u"UserName empty");
  String user = UserName;
  if (ConnectionType == TFtpConnectionType::ftpProxy) {
    user += u"@" + HostName;
    const String port = rtl::LowerCase(Port);
    if (port != u"ftp" && port != u"21") user += u":" + Port;
  }
  ExecAsync(TFtpRequest::ftpUserAsync, TFtpFct::ftpFctUser, u"USER " + user, {331, 230}, nullptr);
}

void TCustomFtpCli::PassAsync() {
  if (PassWord.empty()) return HandleError(u"Password empty");
  String otp;
  if (OtpProcessChallenge(FLastResponse, PassWord, false, otp)) {
    Display(u"! Generated One Time Password: " + otp);
    return ExecAsync(TFtpRequest::ftpPassAsync, TFtpFct::ftpFctPass, u"PASS " + otp, {230, 332}, nullptr);
  }
  ExecAsync(TFtpRequest::ftpPassAsync, TFtpFct::ftpFctPass, u"PASS " + PassWord, {230, 332}, nullptr);
}

void TCustomFtpCli::AcctAsync() {
  if (Account.empty()) return HandleError(u"Account empty!");
  ExecAsync(TFtpRequest::ftpAccountAsync, TFtpFct::ftpFctAcct, u"ACCT " + Account, {230, 202}, nullptr);
}

void TCustomFtpCli::CwdAsync() {
  if (HostDirName.empty()) return HandleError(u"HostDirName empty");
  ExecAsync(TFtpRequest::ftpCwdAsync, TFtpFct::ftpFctCwd, u"CWD " + HostDirName, {200, 250, 257}, nullptr);
}

void TCustomFtpCli::PwdAsync() { ExecAsync(TFtpRequest::ftpPwdAsync, TFtpFct::ftpFctPwd, u"PWD", {250, 257}, nullptr); }
void TCustomFtpCli::CDupAsync() {
  ExecAsync(TFtpRequest::ftpCDupAsync, TFtpFct::ftpFctCDup, u"CDUP", {250, 257}, nullptr);
}
void TCustomFtpCli::TypeSetAsync() {
  ExecAsync(TFtpRequest::ftpTypeSetAsync, TFtpFct::ftpFctTypeSet, String(u"TYPE ") + FType, {200}, nullptr);
}
void TCustomFtpCli::SystAsync() { ExecAsync(TFtpRequest::ftpSystAsync, TFtpFct::ftpFctSyst, u"SYST", {215}, nullptr); }
void TCustomFtpCli::SizeAsync() {
  FSizeResult = 0;
  ExecAsync(TFtpRequest::ftpSizeAsync, TFtpFct::ftpFctSize, u"SIZE " + HostFileName, {213}, nullptr);
}
void TCustomFtpCli::MkdAsync() {
  ExecAsync(TFtpRequest::ftpMkdAsync, TFtpFct::ftpFctMkd, u"MKD " + HostFileName, {200, 250, 257}, nullptr);
}
void TCustomFtpCli::RmdAsync() {
  ExecAsync(TFtpRequest::ftpRmdAsync, TFtpFct::ftpFctRmd, u"RMD " + HostFileName, {200, 250, 257}, nullptr);
}
void TCustomFtpCli::DeleAsync() {
  ExecAsync(TFtpRequest::ftpDeleAsync, TFtpFct::ftpFctDele, u"DELE " + HostFileName, {200, 250, 257}, nullptr);
}
void TCustomFtpCli::RenFromAsync() {
  ExecAsync(TFtpRequest::ftpRenFromAsync, TFtpFct::ftpFctRenFrom, u"RNFR " + HostFileName, {350}, nullptr);
}
void TCustomFtpCli::RenToAsync() {
  ExecAsync(TFtpRequest::ftpRenToAsync, TFtpFct::ftpFctRenTo, u"RNTO " + FLocalFileName, {200, 250, 257}, nullptr);
}
void TCustomFtpCli::QuoteAsync() {
  ExecAsync(TFtpRequest::ftpQuoteAsync, TFtpFct::ftpFctQuote, FLocalFileName, {}, nullptr);
}
void TCustomFtpCli::AbortXferAsync() {
  ExecAsync(TFtpRequest::ftpAbortXferAsync, TFtpFct::ftpFctAbortXfer, u"ABOR", {}, nullptr);
}
void TCustomFtpCli::FeatAsync() { ExecAsync(TFtpRequest::ftpFeatAsync, TFtpFct::ftpFctFeat, u"FEAT", {211}, nullptr); }
void TCustomFtpCli::MdtmAsync() {
  ExecAsync(TFtpRequest::ftpMdtmAsync, TFtpFct::ftpFctMdtm, u"MDTM " + HostFileName, {213}, nullptr);
}
void TCustomFtpCli::ModeZAsync() {
  const bool z = TransferMode == TFtpTransMode::ftpTransModeZDeflate;
  ExecAsync(TFtpRequest::ftpModeZAsync, TFtpFct::ftpFctModeZ, z ? u"MODE Z" : u"MODE S", {200},
            &TCustomFtpCli::ModeZDone);
}
void TCustomFtpCli::ModeZDone() {
  if (FStatusCode == 200) FCurrTransMode = TransferMode;
  TriggerRequestDone(std::uint16_t(FRequestResult));
}
void TCustomFtpCli::OptsAsync() {
  ExecAsync(TFtpRequest::ftpOptsAsync, TFtpFct::ftpFctOpts, u"OPTS " + NewOpts, {200}, nullptr);
}
void TCustomFtpCli::ClntAsync() {
  ExecAsync(TFtpRequest::ftpClntAsync, TFtpFct::ftpFctClnt, u"CLNT " + ClientIdStr, {200, 215}, nullptr);
}
void TCustomFtpCli::LangAsync() {
  ExecAsync(TFtpRequest::ftpLangAsync, TFtpFct::ftpFctLang, u"LANG " + Language, {200}, nullptr);
}
void TCustomFtpCli::ReinAsync() { ExecAsync(TFtpRequest::ftpReinAsync, TFtpFct::ftpFctRein, u"REIN", {220}, nullptr); }

void TCustomFtpCli::HostAsync() {
  String host = HostName == FDnsResult && !FDnsResult.empty() ? u"[" + HostName + u"]" : HostName;
  ExecAsync(TFtpRequest::ftpHostAsync, TFtpFct::ftpFctHost, u"HOST " + host, {200, 220, 421, 500, 502, 504, 530, 550},
            nullptr);
}
void TCustomFtpCli::MlstAsync() {
  ExecAsync(TFtpRequest::ftpMlstAsync, TFtpFct::ftpFctMlst, u"MLST " + HostFileName, {250}, nullptr);
}
String TCustomFtpCli::RemFileTimeText() { return rtl::FormatDateTime(u"yyyymmddhhnnss", RemFileDT); }
void TCustomFtpCli::MdtmyyAsync() {
  if (RemFileDT < 10) return HandleError(u"Modification date empty");
  ExecAsync(TFtpRequest::ftpMdtmyyAsync, TFtpFct::ftpFctMdtmyy, u"MDTM " + RemFileTimeText() + u" " + HostFileName,
            {213, 253}, nullptr);
}
void TCustomFtpCli::MfmtAsync() {
  if (RemFileDT < 10) return HandleError(u"Modification date empty");
  ExecAsync(TFtpRequest::ftpMfmtAsync, TFtpFct::ftpFctMfmt, u"MFMT " + RemFileTimeText() + u" " + HostFileName, {213},
            nullptr);
}
String TCustomFtpCli::QuotedNameAndRange() {
  String s = u"\"" + HostFileName + u"\"";
  if (PosStart >= 0 && PosStart < PosEnd) s += u" " + Str(PosStart) + u" " + Str(PosEnd);
  return s;
}
void TCustomFtpCli::Md5Async() {
  ExecAsync(TFtpRequest::ftpMd5Async, TFtpFct::ftpFctMd5, u"MD5 " + HostFileName, {251}, nullptr);
}
void TCustomFtpCli::XMd5Async() {
  ExecAsync(TFtpRequest::ftpMd5Async, TFtpFct::ftpFctXMd5, u"XMD5 " + QuotedNameAndRange(), {250}, nullptr);
}
void TCustomFtpCli::XCrcAsync() {
  ExecAsync(TFtpRequest::ftpXCrcAsync, TFtpFct::ftpFctXCrc, u"XCRC " + QuotedNameAndRange(), {250}, nullptr);
}
void TCustomFtpCli::AlloAsync() {
  ExecAsync(TFtpRequest::ftpAlloAsync, TFtpFct::ftpFctAllo, u"ALLO " + Str(PosEnd), {200}, nullptr);
}
void TCustomFtpCli::CombAsync() {
  ExecAsync(TFtpRequest::ftpCombAsync, TFtpFct::ftpFctComb, u"COMB " + HostFileName, {200}, nullptr);
}
void TCustomFtpCli::SiteExecAsync() {
  ExecAsync(TFtpRequest::ftpSiteExecAsync, TFtpFct::ftpFctSiteExec, u"SITE EXEC " + HostFileName, {200}, nullptr);
}
void TCustomFtpCli::SiteMsgAsync() {
  ExecAsync(TFtpRequest::ftpSiteMsgAsync, TFtpFct::ftpFctSiteMsg, u"SITE MSG " + HostFileName, {200}, nullptr);
}
void TCustomFtpCli::SiteZoneAsync() {
  ExecAsync(TFtpRequest::ftpSiteZoneAsync, TFtpFct::ftpFctSiteZone, u"SITE ZONE", {210}, nullptr);
}
void TCustomFtpCli::SitePaswdAsync() {
  ExecAsync(TFtpRequest::ftpSitePaswdAsync, TFtpFct::ftpFctSitePaswd, u"SITE PSWD " + PassWord + u" " + HostFileName,
            {200}, nullptr);
}
void TCustomFtpCli::ExecListOnControl(TFtpRequest RqType, TFtpFct Fct, const String& Cmd,
                                      std::initializer_list<int> OkResponses) {
  // Deliberate: into a caller's stream no file is opened: LocalStream empties LocalFileName, and opening that empty
  // name would fail a listing that has somewhere to go.
  if (FConnected && Ready() && !FStreamFlag) {
    try {
      DestroyLocalStream();
      FLocalStream = new rtl::TFileStream(FLocalFileName, rtl::fmCreate);
    } catch (rtl::Exception& E) {
      // Deliberate: nothing is sent: the request ends here, with this one notification. Sending the command anyway
      // would bring a second ending for the same request once its reply came, and the listing would have nowhere to go.
      if (!FHighLevelFlag) FRequestType = RqType;
      FRequestDoneFlag = false;
      return EndWithError(550, u"Unable to open local file " + FLocalFileName + u": " + String(E.Message()));
    }
  }
  FLocalWriteFailed = false;
  ExecAsync(RqType, Fct, Cmd, OkResponses, &TCustomFtpCli::ListOnControlDone);  // not ready: its error path
}
void TCustomFtpCli::ListOnControlDone() {
  DestroyLocalStream();  // a file of the client's own is closed; the caller's stream stays
  if (FLocalWriteFailed && FRequestResult == 0) return EndWithError(550, kLocalWriteError);
  TriggerRequestDone(std::uint16_t(FRequestResult));
}
void TCustomFtpCli::SiteIndexAsync() {
  ExecListOnControl(TFtpRequest::ftpSiteIndexAsync, TFtpFct::ftpFctSiteIndex, u"SITE INDEX " + HostFileName, {200});
}
void TCustomFtpCli::SiteCmlsdAsync() {
  ExecListOnControl(TFtpRequest::ftpSiteCmlsdAsync, TFtpFct::ftpFctSiteCmlsd, u"SITE CMLSD " + HostFileName,
                    {200, 250});
}
void TCustomFtpCli::XCmlsdAsync() {
  ExecListOnControl(TFtpRequest::ftpXCmlsdAsync, TFtpFct::ftpFctXCmlsd, u"XCMLSD " + HostFileName, {200, 250});
}

void TCustomFtpCli::AuthAsync() { throw FtpException(u"AUTH SSL/TLS requires TMX-SSL version"); }
void TCustomFtpCli::ProtAsync() { throw FtpException(u"PROT require TMX-SSL version"); }
void TCustomFtpCli::PbszAsync() { throw FtpException(u"PBSZ require TMX-SSL version"); }
void TCustomFtpCli::CccAsync() { throw FtpException(u"CCC require TMX-SSL version"); }
// Deliberate: raised at once rather than run as the chain open, AUTH, QUIT: with the AUTH step passed over (TLS is not
// carried), that chain would connect, quit and report success for a secured session that never existed.
void TCustomFtpCli::AuthenticateSslAsync() { AuthAsync(); }

void TCustomFtpCli::QuitAsync() {
  DestroyLocalStream();
  ResumeAt = 0;
  ExecAsync(TFtpRequest::ftpQuitAsync, TFtpFct::ftpFctQuit, u"QUIT", {221}, &TCustomFtpCli::QuitDone);
}

void TCustomFtpCli::RestAsync() {
  const bool upload = FRequestType == TFtpRequest::ftpRestPutAsync || FRequestType == TFtpRequest::ftpRestartPutAsync;
  // Deliberate: a download into the caller's stream has no local file to take the position from: the caller's ResumeAt
  // stays.
  if (!upload && !(Options & FtpOpt(TFtpOption::ftpNoAutoResumeAt)) && !FLocalFileName.empty())
    ResumeAt = FileSizeByName(FLocalFileName);
  if (ResumeAt > 0) {
    // An upload whose local data ends before the position would send nothing after it: it fails here, before the
    // server is given a position that would stay pending for the session's next transfer. A missing file is left
    // to the upload step, which reports it.
    const std::int64_t local = FStreamFlag ? FLocalStream->Size() : FileSizeByName(FLocalFileName);
    if (upload && local >= 0 && local < ResumeAt) {
      FRequestDoneFlag = false;
      return ResumePositionUnreachable();
    }
    return ExecAsync(TFtpRequest::ftpRestAsync, TFtpFct::ftpFctRest, u"REST " + Str(ResumeAt), {}, nullptr);
  }
  // Nothing is sent, yet the request ends: never while another one runs, whose end it would report in its place.
  if (!CheckReady()) return;
  if (!FHighLevelFlag) FRequestType = TFtpRequest::ftpRestAsync;
  FRequestDoneFlag = false;
  FRequestResult = 0;
  TriggerRequestDone(0);
}

// ---- chains ----------------------------------------------------------------------------------------------------------

void TCustomFtpCli::HighLevelStart(TFtpRequest RqType, TFtpFctSet StepSet) {
  if (FConnected && (StepSet & Bit(TFtpFct::ftpFctOpen))) return HandleError(u"FTP component already connected");
  if (!Ready()) {
    Display(u"Not ready for Request, Req=" + FtpRequestName(RqType));
    return;
  }
  // Deliberate: no restart flag is kept and cleared here: no step reads one, a resumed transfer is told by its REST
  // step.
  FLastResponseSave = FLastResponse;
  FStatusCodeSave = -1;
  FRequestType = RqType;
  FRequestResult = 0;
  FFctSet = StepSet;
  FFctPrv = TFtpFct::ftpFctNone;
  FHighLevelResult = 0;
  FHighLevelFlag = true;
  FLastResponse.clear();
  FErrorMessage.clear();
  FNextRequest = nullptr;
  FHighLevelStarting = true;
  rtl::ScopeExit started([this] { FHighLevelStarting = false; });
  HighLevelAsync();
}

void TCustomFtpCli::HighLevelAsync() {
  if (LogOptionEnabled(TLogOption::loProtSpecDump))
    WriteDebugLog(TLogOption::loProtSpecDump, u"! HighLevelAsync " + Str(FRequestResult));
  if (FState == TFtpState::ftpAbort) {
    if (LogOptionEnabled(TLogOption::loProtSpecInfo)) WriteDebugLog(TLogOption::loProtSpecInfo, u"! Abort detected");
    FFctSet = 0;
    FHighLevelResult = 426;
    FErrorMessage = u"426 Operation aborted.";
  }
  FNextRequest = &TCustomFtpCli::HighLevelAsync;
  if (FRequestResult != 0) {
    // Deliberate: the chain's result is its first failing step's code, not each step's in turn: the QUIT that still
    // runs after a failure succeeds, and taking its result would report the failed chain as done.
    if (FHighLevelResult == 0) FHighLevelResult = FRequestResult;
    FFctSet = (FFctSet & Bit(TFtpFct::ftpFctQuit)) && FFctPrv != TFtpFct::ftpFctQuit ? Bit(TFtpFct::ftpFctQuit) : 0;
  }
  InterpretResponse();
  struct Step {
    TFtpFct fct;
    Proc start;
  };
  // Deliberate: no chain holds AUTH, PBSZ, PROT or CCC, and the order has no place for them: TLS is not carried, the
  // four requests raise at once, and a chain that passed over its AUTH step (which always found the security off) ends
  // the same without it.
  static const Step kOrder[] = {{TFtpFct::ftpFctOpen, &TCustomFtpCli::OpenAsync},
                                {TFtpFct::ftpFctHost, &TCustomFtpCli::HostAsync},
                                {TFtpFct::ftpFctUser, &TCustomFtpCli::UserAsync},
                                {TFtpFct::ftpFctPass, &TCustomFtpCli::PassAsync},
                                {TFtpFct::ftpFctAcct, &TCustomFtpCli::AcctAsync},
                                {TFtpFct::ftpFctCwd, &TCustomFtpCli::CwdAsync},
                                {TFtpFct::ftpFctFeat, &TCustomFtpCli::FeatAsync},
                                {TFtpFct::ftpFctCDup, &TCustomFtpCli::CDupAsync},
                                {TFtpFct::ftpFctTypeSet, &TCustomFtpCli::TypeSetAsync},
                                {TFtpFct::ftpFctPort, &TCustomFtpCli::PortAsync},
                                {TFtpFct::ftpFctRest, &TCustomFtpCli::RestAsync},
                                {TFtpFct::ftpFctGet, &TCustomFtpCli::ExecGetAsync},
                                {TFtpFct::ftpFctPut, &TCustomFtpCli::ExecPutAsync},
                                {TFtpFct::ftpFctAppend, &TCustomFtpCli::ExecAppendAsync},
                                {TFtpFct::ftpFctDir, &TCustomFtpCli::ExecDirAsync},
                                {TFtpFct::ftpFctLs, &TCustomFtpCli::ExecLsAsync},
                                {TFtpFct::ftpFctSyst, &TCustomFtpCli::SystAsync},
                                {TFtpFct::ftpFctMkd, &TCustomFtpCli::MkdAsync},
                                {TFtpFct::ftpFctRmd, &TCustomFtpCli::RmdAsync},
                                {TFtpFct::ftpFctRenFrom, &TCustomFtpCli::RenFromAsync},
                                {TFtpFct::ftpFctRenTo, &TCustomFtpCli::RenToAsync},
                                {TFtpFct::ftpFctSize, &TCustomFtpCli::SizeAsync},
                                {TFtpFct::ftpFctDele, &TCustomFtpCli::DeleAsync},
                                {TFtpFct::ftpFctPwd, &TCustomFtpCli::PwdAsync},
                                {TFtpFct::ftpFctAbortXfer, &TCustomFtpCli::AbortXferAsync},
                                {TFtpFct::ftpFctQuote, &TCustomFtpCli::QuoteAsync},
                                {TFtpFct::ftpFctQuit, &TCustomFtpCli::QuitAsync},
                                {TFtpFct::ftpFctMlsd, &TCustomFtpCli::ExecMlsdAsync},
                                {TFtpFct::ftpFctModeZ, &TCustomFtpCli::ModeZAsync},
                                {TFtpFct::ftpFctOpts, &TCustomFtpCli::OptsAsync},
                                {TFtpFct::ftpFctSiteDmlsd, &TCustomFtpCli::ExecSiteDmlsdAsync},
                                {TFtpFct::ftpFctXDmlsd, &TCustomFtpCli::ExecXDmlsdAsync},
                                {TFtpFct::ftpFctClnt, &TCustomFtpCli::ClntAsync}};
  TFtpFct prev = FFctPrv;
  for (const Step& s : kOrder) {
    if (!(FFctSet & Bit(s.fct))) continue;
    FFctSet &= ~Bit(s.fct);
    // PASS only after a USER that asked for it; ACCT only when the server asked for an account (a login that
    // USER or PASS already completed must not fail on an empty account).
    if (s.fct == TFtpFct::ftpFctPass && prev == TFtpFct::ftpFctUser && FStatusCode != 331) continue;
    if (s.fct == TFtpFct::ftpFctAcct && FStatusCode != 332) continue;
    if (s.fct == TFtpFct::ftpFctCwd && HostDirName.empty()) continue;
    FFctPrv = s.fct;
    if (s.fct == TFtpFct::ftpFctGet && prev != TFtpFct::ftpFctRest) ResumeAt = 0;
    if (s.fct == TFtpFct::ftpFctGet && prev == TFtpFct::ftpFctRest && (ResumeAt < 0 || FStatusCode != 350))
      ResumeAt = 0;
    if (s.fct == TFtpFct::ftpFctQuit) {
      FLastResponseSave = FLastResponse;
      FStatusCodeSave = FStatusCode;
    }
    const TFtpFctSet rest = FFctSet;
    FMisuse = false;
    try {
      (this->*s.start)();
    } catch (FtpException&) {
      if (FHighLevelStarting) {  // the caller's own call: the misuse is its to hear
        FHighLevelFlag = false;
        throw;
      }
    }
    if (!FMisuse) return;
    if (FHighLevelStarting) {
      FHighLevelFlag = false;
      return;
    }
    // A later step that cannot start (an empty setting the server's answer made necessary, such as the account
    // after a 332) fails the chain like a refused step instead of leaving it waiting for ever.
    FFctSet = rest;
    FNextRequest = &TCustomFtpCli::HighLevelAsync;
    FRequestDoneFlag = false;
    FErrorMessage = FMisuseText;
    EndWithError(550, FMisuseText);
    return;
  }
  if (LogOptionEnabled(TLogOption::loProtSpecDump)) WriteDebugLog(TLogOption::loProtSpecDump, u"! HighLevelAsync done");
  FFctSet = 0;
  FNextRequest = nullptr;
  FRequestDoneFlag = false;
  FRequestResult = FHighLevelResult;
  TriggerRequestDone(std::uint16_t(FHighLevelResult));
}

using F = TFtpFct;
namespace {
// A chain's steps as a set: the chain runs them in its own fixed order, whatever the order written here.
constexpr TFtpFctSet Steps(std::initializer_list<TFtpFct> Fcts) {
  TFtpFctSet set = 0;
  for (TFtpFct f : Fcts) set |= Bit(f);
  return set;
}
// Connected and logged in, then Fcts.
constexpr TFtpFctSet LoggedIn(std::initializer_list<TFtpFct> Fcts) {
  return Steps({F::ftpFctOpen, F::ftpFctUser, F::ftpFctPass, F::ftpFctAcct}) | Steps(Fcts);
}
// A whole session: logged in, Fcts, then quit.
constexpr TFtpFctSet Session(std::initializer_list<TFtpFct> Fcts) { return LoggedIn(Fcts) | Bit(F::ftpFctQuit); }
}  // namespace

void TCustomFtpCli::ConnectAsync() { HighLevelStart(TFtpRequest::ftpConnectAsync, LoggedIn({})); }
void TCustomFtpCli::ConnectHostAsync() { HighLevelStart(TFtpRequest::ftpConnectHostAsync, LoggedIn({F::ftpFctHost})); }
void TCustomFtpCli::ConnectFeatAsync() { HighLevelStart(TFtpRequest::ftpConnectFeatAsync, LoggedIn({F::ftpFctFeat})); }
void TCustomFtpCli::ConnectFeatHostAsync() {
  HighLevelStart(TFtpRequest::ftpConnectFeatHostAsync, LoggedIn({F::ftpFctHost, F::ftpFctFeat}));
}
void TCustomFtpCli::ReceiveAsync() {
  HighLevelStart(TFtpRequest::ftpReceiveAsync, Session({F::ftpFctCwd, F::ftpFctTypeSet, F::ftpFctPort, F::ftpFctGet}));
}
void TCustomFtpCli::RestartGetAsync() {
  HighLevelStart(TFtpRequest::ftpRestartGetAsync,
                 Session({F::ftpFctCwd, F::ftpFctTypeSet, F::ftpFctPort, F::ftpFctRest, F::ftpFctGet}));
}
void TCustomFtpCli::RestartPutAsync() {
  HighLevelStart(TFtpRequest::ftpRestartPutAsync,
                 Session({F::ftpFctCwd, F::ftpFctTypeSet, F::ftpFctPort, F::ftpFctRest, F::ftpFctPut}));
}
void TCustomFtpCli::TransmitAsync() {
  HighLevelStart(TFtpRequest::ftpTransmitAsync, Session({F::ftpFctCwd, F::ftpFctTypeSet, F::ftpFctPort, F::ftpFctPut}));
}
void TCustomFtpCli::AppendFileAsync() {
  HighLevelStart(TFtpRequest::ftpTransmitAsync,
                 Session({F::ftpFctCwd, F::ftpFctTypeSet, F::ftpFctPort, F::ftpFctAppend}));
}
void TCustomFtpCli::DirectoryAsync() {
  HighLevelStart(TFtpRequest::ftpDirectoryAsync, Session({F::ftpFctCwd, F::ftpFctPort, F::ftpFctDir}));
}
void TCustomFtpCli::ListAsync() {
  HighLevelStart(TFtpRequest::ftpListAsync, Session({F::ftpFctCwd, F::ftpFctPort, F::ftpFctLs}));
}
void TCustomFtpCli::SystemAsync() { HighLevelStart(TFtpRequest::ftpSystemAsync, Session({F::ftpFctSyst})); }
void TCustomFtpCli::FileSizeAsync() {
  HighLevelStart(TFtpRequest::ftpSizeAsync, Session({F::ftpFctCwd, F::ftpFctSize}));
}
void TCustomFtpCli::MkdirAsync() { HighLevelStart(TFtpRequest::ftpMkdirAsync, Session({F::ftpFctCwd, F::ftpFctMkd})); }
void TCustomFtpCli::RmdirAsync() { HighLevelStart(TFtpRequest::ftpRmdirAsync, Session({F::ftpFctCwd, F::ftpFctRmd})); }
void TCustomFtpCli::DeleteAsync() {
  HighLevelStart(TFtpRequest::ftpDeleteAsync, Session({F::ftpFctCwd, F::ftpFctDele}));
}
void TCustomFtpCli::DoQuoteAsync() {
  HighLevelStart(TFtpRequest::ftpDoQuoteAsync, Session({F::ftpFctCwd, F::ftpFctQuote}));
}
void TCustomFtpCli::RenameAsync() {
  HighLevelStart(TFtpRequest::ftpRenameAsync, Session({F::ftpFctCwd, F::ftpFctRenFrom, F::ftpFctRenTo}));
}
void TCustomFtpCli::RenAsync() { HighLevelStart(TFtpRequest::ftpRenAsync, Steps({F::ftpFctRenFrom, F::ftpFctRenTo})); }
void TCustomFtpCli::GetAsync() { HighLevelStart(TFtpRequest::ftpGetAsync, Steps({F::ftpFctPort, F::ftpFctGet})); }
void TCustomFtpCli::RestGetAsync() {
  HighLevelStart(TFtpRequest::ftpRestGetAsync, Steps({F::ftpFctPort, F::ftpFctRest, F::ftpFctGet}));
}
void TCustomFtpCli::RestPutAsync() {
  HighLevelStart(TFtpRequest::ftpRestPutAsync, Steps({F::ftpFctPort, F::ftpFctRest, F::ftpFctPut}));
}
// A data socket that reports its errors to a handler instead of raising them (its OnError) leaves a failed listen
// in its last error only: the caller learns of it here, not from a transfer that waits for a server that cannot
// connect. An error left from an earlier transfer is not this one's.
void TCustomFtpCli::PutAsync() {
  FDataSocket->SetLastError(0);
  HighLevelStart(TFtpRequest::ftpPutAsync, Steps({F::ftpFctPort, F::ftpFctPut}));
  if (FDataSocket->LastError() != 0) throw FtpException(u"Socket Error - " + SocketErrorText(FDataSocket->LastError()));
}
void TCustomFtpCli::AppendAsync() {
  HighLevelStart(TFtpRequest::ftpAppendAsync, Steps({F::ftpFctPort, F::ftpFctAppend}));
}
void TCustomFtpCli::DirAsync() { HighLevelStart(TFtpRequest::ftpDirAsync, Steps({F::ftpFctPort, F::ftpFctDir})); }
void TCustomFtpCli::LsAsync() { HighLevelStart(TFtpRequest::ftpLsAsync, Steps({F::ftpFctPort, F::ftpFctLs})); }
void TCustomFtpCli::MlsdAsync() { HighLevelStart(TFtpRequest::ftpMlsdAsync, Steps({F::ftpFctPort, F::ftpFctMlsd})); }
void TCustomFtpCli::SiteDmlsdAsync() {
  HighLevelStart(TFtpRequest::ftpSiteDmlsdAsync, Steps({F::ftpFctPort, F::ftpFctSiteDmlsd}));
}
void TCustomFtpCli::XDmlsdAsync() {
  HighLevelStart(TFtpRequest::ftpXDmlsdAsync, Steps({F::ftpFctPort, F::ftpFctXDmlsd}));
}
}  // namespace tmx
