#include "ftp/TamrelixFtpCli.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "ftp/TamrelixOneTimePw.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace tmx {

namespace {

const char16_t* const kLocalWriteError = u"550 Error writing local file";

constexpr TFtpFctSet Bit(TFtpFct f) { return TFtpFctSet(1) << unsigned(f); }

String Str(std::int64_t v) { return rtl::IntToStr(v); }

bool StartsDigit(const String& s) { return !s.empty() && s[0] >= u'0' && s[0] <= u'9'; }

int MdtmPart(const String& s, std::size_t start, std::size_t len) {
  int v = 0;
  for (std::size_t i = start; i < start + len && i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') break;
    v = v * 10 + (s[i] - u'0');
  }
  return v;
}

const char16_t* const kStateNames[] = {u"Not Connected",    u"Ready",     u"Internal Ready", u"DNS Lookup",
                                       u"Connected",        u"Abort",     u"Internal Abort", u"Waiting Banner",
                                       u"Waiting Response", u"PASV Ready"};

const char16_t* const kRequestNames[] = {u"none",
                                         u"OpenAsync",
                                         u"UserAsync",
                                         u"PassAsync",
                                         u"CwdAsync",
                                         u"ConnectAsync",
                                         u"ReceiveAsync",
                                         u"DirAsync",
                                         u"LsAsync",
                                         u"PortAsync",
                                         u"GetAsync",
                                         u"DirectoryAsync",
                                         u"ListAsync",
                                         u"SystemAsync",
                                         u"SystAsync",
                                         u"QuitAsync",
                                         u"unknown",
                                         u"SizeAsync",
                                         u"PutAsync",
                                         u"AppendAsync",
                                         u"FileSizeAsync",
                                         u"RqAbort",
                                         u"MkdAsync",
                                         u"RmdAsync",
                                         u"RenameAsync",
                                         u"DeleAsync",
                                         u"RenAsync",
                                         u"RenToAsync",
                                         u"RenFromAsync",
                                         u"DeleteAsync",
                                         u"MkdirAsync",
                                         u"RmdirAsync",
                                         u"PwdAsync",
                                         u"QuoteAsync",
                                         u"CDupAsync",
                                         u"DoQuoteAsync",
                                         u"TransmitAsync",
                                         u"TypeSetAsync",
                                         u"RestAsync",
                                         u"RestGetAsync",
                                         u"RestartGetAsync",
                                         u"RestPutAsync",
                                         u"RestartPutAsync",
                                         u"MlsdAsync",
                                         u"FeatAsync",
                                         u"MlstAsync",
                                         u"MdtmAsync",
                                         u"MdtmyyAsync",
                                         u"AuthAsync",
                                         u"MfmtAsync",
                                         u"Md5Async",
                                         u"AccountAsync",
                                         u"ProtAsync",
                                         u"PbszAsync",
                                         u"ModeZAsync",
                                         u"OptsAsync",
                                         u"CCCAsync",
                                         u"XCrcAsync",
                                         u"ClntAsync",
                                         u"SitePaswdAsync",
                                         u"SiteExecAsync",
                                         u"SiteIndexAsync",
                                         u"SiteZoneAsync",
                                         u"SiteMagAsync",
                                         u"SiteCmlsdAsync",
                                         u"SiteDmlsdAsync",
                                         u"AlloAsync",
                                         u"CombAsync",
                                         u"XMd5Async",
                                         u"ConnectHostAsync",
                                         u"ReinAsync",
                                         u"HostAsync",
                                         u"LangAsync",
                                         u"XCmlsdAsync",
                                         u"XDmlsdAsync",
                                         u"ConnectFeatAsync",
                                         u"ConnectFeatHostAsync"};

}  // namespace

String FtpRequestName(TFtpRequest rq) {
  auto i = std::size_t(rq);
  return i < std::size(kRequestNames) ? String(kRequestNames[i]) : String(u"unknown");
}

String FtpStateName(TFtpState st) {
  auto i = std::size_t(st);
  return i < std::size(kStateNames) ? String(kStateNames[i]) : String(u"unknown");
}

int FtpReplyCode(const String& s, Char* after) {
  int code = 0;
  std::size_t i = 0;
  while (i < s.size() && i < 9 && s[i] >= u'0' && s[i] <= u'9') code = code * 10 + (s[i++] - u'0');
  if (after) *after = i < s.size() ? s[i] : u'\0';
  return code;
}

bool FtpIsFinalLine(const String& s) {
  Char after;
  if (!StartsDigit(s)) return false;
  FtpReplyCode(s, &after);
  return after != u'-';
}

String FtpQuotedString(const String& s, std::size_t pos) {
  while (pos < s.size() && s[pos] == u' ') ++pos;
  if (pos >= s.size() || s[pos] != u'"') return {};
  String out;
  for (++pos; pos < s.size(); ++pos) {
    if (s[pos] == u'"') {
      if (pos + 1 < s.size() && s[pos + 1] == u'"')
        ++pos;
      else
        break;
    }
    out += s[pos];
  }
  return out;
}

std::int64_t FtpParseInt64(const String& s, std::size_t& pos) {
  while (pos < s.size() && s[pos] == u' ') ++pos;
  const bool negative = pos < s.size() && s[pos] == u'-';
  if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) ++pos;
  // A digit run beyond the 64-bit range stays at the range's end rather than wrapping round to another number.
  const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
  std::uint64_t v = 0;
  for (; pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9'; ++pos) {
    const unsigned digit = unsigned(s[pos] - u'0');
    v = v > (limit - digit) / 10 ? limit : v * 10 + digit;
  }
  return std::int64_t(negative ? 0 - v : v);
}

String FtpNextWord(const String& s, std::size_t& pos) {
  while (pos < s.size() && s[pos] == u' ') ++pos;
  std::size_t start = pos;
  while (pos < s.size() && s[pos] != u' ') ++pos;
  return s.substr(start, pos - start);
}

bool FtpSplitReplyLine(const char* data, int len, bool acceptLF, int& lineLen, int& taken) {
  const char* end = static_cast<const char*>(std::memchr(data, '\n', std::size_t(len)));
  if (!acceptLF)
    while (end && (end == data || end[-1] != '\r'))
      end = static_cast<const char*>(std::memchr(end + 1, '\n', std::size_t(len - (end + 1 - data))));
  if (!end) return false;
  lineLen = int(end - data), taken = lineLen + 1;
  while (lineLen > 0 && (data[lineLen - 1] == '\r' || data[lineLen - 1] == '\n')) --lineLen;
  return true;
}

void FtpReadFeatLine(const String& line, TFtpExtensions& extensions, String& mlstFacts, String& langSupport) {
  String t = rtl::Trim(line);
  static const std::pair<const char16_t*, TFtpExtension> kEqual[] = {
      {u"MDTM", ftpFeatMDTM},    {u"SIZE", ftpFeatSize}, {u"REST STREAM", ftpFeatRest}, {u"MFMT", ftpFeatMFMT},
      {u"MD5", ftpFeatMD5},      {u"PBSZ", ftpFeatPbsz}, {u"CCC", ftpFeatCcc},          {u"CLNT", ftpFeatClnt},
      {u"COMB", ftpFeatComb},    {u"UTF8", ftpFeatUtf8}, {u"HOST", ftpFeatHost},        {u"XCMLSD", ftpFeatXCmlsd},
      {u"XDMLSD", ftpFeatXDmlsd}};
  static const std::pair<const char16_t*, TFtpExtension> kBegins[] = {{u"MDTM YYYYMMDDHHMMSS", ftpFeatMDTMYY},
                                                                      {u"MLST", ftpFeatMLST},
                                                                      {u"XMD5", ftpFeatXMD5},
                                                                      {u"XCRC", ftpFeatXCrc},
                                                                      {u"MODE Z", ftpFeatModeZ},
                                                                      {u"LANG", ftpFeatLang}};
  for (auto& [text, ext] : kEqual)
    if (t == text) extensions |= 1u << ext;
  // "MLST size*;type*;..." and "LANG EN*;FR": characters 6 to 104 (from position 1) are the list
  if ((t.starts_with(u"MLST") || t.starts_with(u"LANG")) && t.size() > 6)
    (t[0] == u'M' ? mlstFacts : langSupport) = rtl::Trim(t.substr(5, 99));
  for (auto& [text, ext] : kBegins)
    if (t.starts_with(text)) extensions |= 1u << ext;
  // "AUTH TLS;SSL", "PROT C;P", "SITE INDEX;ZONE;...": the words after the first one
  auto after = [&](const char16_t* word, std::size_t from) { return t.find(word, from) != String::npos; };
  if (t.starts_with(u"AUTH")) {
    if (after(u"SSL", 5)) extensions |= 1u << ftpFeatAuthSSL;
    if (after(u"TLS", 5)) extensions |= 1u << ftpFeatAuthTLS;
  } else if (t.starts_with(u"PROT")) {
    if (after(u"C", 5)) extensions |= 1u << ftpFeatProtC;
    if (after(u"P", 5)) extensions |= 1u << ftpFeatProtP;
  } else if (t.starts_with(u"SITE")) {
    static const std::pair<const char16_t*, TFtpExtension> kSite[] = {
        {u"PSWD;", ftpFeatSitePaswd}, {u"EXEC;", ftpFeatSiteExec}, {u"INDEX;", ftpFeatSiteIndex},
        {u"ZONE;", ftpFeatSiteZone},  {u"MSG;", ftpFeatSiteMsg},   {u"CMLSD;", ftpFeatSiteCmlsd},
        {u"DMLSD;", ftpFeatSiteDmlsd}};
    t += u";";
    for (auto& [word, ext] : kSite)
      if (after(word, 4)) extensions |= 1u << ext;  // from right after "SITE"
  }
}

bool FtpPassiveReply(const String& reply, bool extended, String& announced, int& port) {
  announced.clear();
  const auto open = reply.find(u'(');
  if (extended) {
    // "229 Entering Extended Passive Mode (|||port|)": the port sits between the third and fourth delimiter, the
    // delimiter being the character after "(".
    if (open == String::npos || open + 1 >= reply.size()) return false;
    const Char delim = reply[open + 1];
    std::size_t at = open + 1;
    for (int k = 0; k < 2 && at != String::npos; ++k) at = reply.find(delim, at + 1);
    if (at == String::npos) return false;
    auto end = reply.find(delim, at + 1);
    if (end == String::npos || end == at + 1 || end - at > 6) return false;
    long value = 0;
    for (std::size_t i = at + 1; i < end; ++i) {
      if (reply[i] < u'0' || reply[i] > u'9') return false;
      value = value * 10 + (reply[i] - u'0');
    }
    if (value == 0 || value > 65535) return false;
    port = int(value);
    return true;
  }
  // "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)".
  if (open == String::npos) return false;
  int n[6] = {}, count = 0;
  std::size_t i = open + 1;
  for (; count < 6; ++count) {
    std::size_t start = i;
    int v = 0;
    while (i < reply.size() && reply[i] >= u'0' && reply[i] <= u'9' && v < 1000) v = v * 10 + (reply[i++] - u'0');
    if (i == start || v > 255) return false;
    n[count] = v;
    Char sep = i < reply.size() ? reply[i] : u'\0';
    if (sep != (count < 5 ? u',' : u')')) return false;
    ++i;
  }
  announced = Str(n[0]) + u"." + Str(n[1]) + u"." + Str(n[2]) + u"." + Str(n[3]);
  port = n[4] * 256 + n[5];
  return true;
}

void FtpMlstFacts(const String& reply, String& facts) {
  for (std::size_t i = 0, next; i < reply.size(); i = next + 2) {
    next = reply.find(u"\r\n", i);
    if (next == String::npos) break;
    String line = reply.substr(i, next - i);
    if (line.size() > 4 && line[0] == u' ') facts = rtl::Trim(line);
  }
}

rtl::TDateTime MdtmToDateTime(const String& s) {
  if (s.size() <= 13) return 0;
  int year = MdtmPart(s, 0, 4), month = MdtmPart(s, 4, 2), day = MdtmPart(s, 6, 2);
  if (month == 0 || month > 12 || day == 0 || day > 31) return 0;
  rtl::TDateTime date, time;
  if (!rtl::TryEncodeDate(rtl::Word(year), rtl::Word(month), rtl::Word(day), date)) return -1;
  int ms = 0;
  if (s.size() >= 15 && s.size() <= 18 && s[14] == u'.') {
    if (s.size() == 16)
      ms = MdtmPart(s, 15, 1) * 100;
    else if (s.size() == 17)
      ms = MdtmPart(s, 15, 2) * 10;
    else if (s.size() == 18)
      ms = MdtmPart(s, 15, 3);
  }
  if (!rtl::TryEncodeTime(rtl::Word(MdtmPart(s, 8, 2)), rtl::Word(MdtmPart(s, 10, 2)), rtl::Word(MdtmPart(s, 12, 2)),
                          rtl::Word(ms), time))
    return -1;
  return date + time;
}

// ---- construction --------------------------------------------------------------------------------------------

TCustomFtpCli::TCustomFtpCli(rtl::TComponent* AOwner) : TTmxWndControl(AOwner), FSendBuffer(32768) {}

void TCustomFtpCli::AfterConstruction() {
  TTmxWndControl::AfterConstruction();
  AttachHiddenWindow();
  FControlSocket = TTmxWndControl::Create<TWSocket>(nullptr);
  FControlSocket->OnSessionConnected = [this](rtl::TObject*, std::uint16_t e) { ControlSocketSessionConnected(e); };
  FControlSocket->OnDataAvailable = [this](rtl::TObject*, std::uint16_t e) { ControlSocketDataAvailable(e); };
  FControlSocket->OnSessionClosed = [this](rtl::TObject*, std::uint16_t e) { ControlSocketSessionClosed(e); };
  FControlSocket->OnDnsLookupDone = [this](rtl::TObject*, std::uint16_t e) { ControlSocketDnsLookupDone(e); };
  FDataSocket = TTmxWndControl::Create<TWSocket>(nullptr);
  FtpClientDataSocket = dynamic_cast<const void*>(FDataSocket);
  for (TWSocket* s : {FControlSocket, FDataSocket}) {
    s->ExceptAbortProc = [this] { AbortAfterException(); };
    s->FreeNotification(this);  // both are handed out: one freed elsewhere must not be freed again here
  }
}

void TCustomFtpCli::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  TTmxWndControl::Notification(AComponent, Operation);
  if (Operation != rtl::opRemove) return;
  if (AComponent == FDataSocket) {
    if (FtpClientDataSocket == dynamic_cast<const void*>(FDataSocket)) FtpClientDataSocket = nullptr;
    FDataSocket = nullptr;
  } else if (AComponent == FControlSocket) {
    FControlSocket = nullptr;
  }
}

void TCustomFtpCli::BeforeDestruction() {
  DestroyLocalStream();
  for (TWSocket** s : {&FDataSocket, &FControlSocket}) {
    if (*s) {
      (*s)->OnSessionClosed = nullptr;
      (*s)->OnDataAvailable = nullptr;
      (*s)->OnSessionConnected = nullptr;
      (*s)->OnSessionAvailable = nullptr;
      (*s)->OnDataSent = nullptr;
      (*s)->OnDnsLookupDone = nullptr;
      (*s)->Free();
      *s = nullptr;
    }
  }
  TTmxWndControl::BeforeDestruction();
}

TCustomFtpCli::~TCustomFtpCli() = default;

int TCustomFtpCli::MessageIdCount() { return TTmxWndControl::MessageIdCount() + 3; }

void TCustomFtpCli::ReserveMessageIds() {
  TTmxWndControl::ReserveMessageIds();
  FMsgRequestDone = FWndHandler->AllocateMsgHandler(this);
  FMsgSendData = FWndHandler->AllocateMsgHandler(this);
  FMsgCloseDown = FWndHandler->AllocateMsgHandler(this);
}

void TCustomFtpCli::ReleaseMessageIds() {
  if (FWndHandler)
    for (win::UINT* m : {&FMsgRequestDone, &FMsgSendData, &FMsgCloseDown}) FWndHandler->UnregisterMessage(*m);
  TTmxWndControl::ReleaseMessageIds();
}

void TCustomFtpCli::WndProc(TMessage& MsgRec) {
  try {
    if (MsgRec.Msg == FMsgRequestDone) {
      // The request that ended travels with the message: another may have started before it is handled.
      if (OnRequestDone) OnRequestDone(this, TFtpRequest(MsgRec.LParam), std::uint16_t(MsgRec.WParam));
    } else if (MsgRec.Msg == FMsgSendData) {
      FStartTime = rtl::clock::NowMs();
      FDurationMsecs = 0;
      if (!FBlockSent) DataSocketPutDataSent(0);
    } else if (MsgRec.Msg == FMsgCloseDown) {
      // The last block may still sit in the send buffer: shut the sending side only once it has drained.
      if (FDataSocket->BufferedByteCount() > 0 && rtl::clock::NowMs() < FCloseEndTick) {
        if (FDataSocket->State() == TSocketState::wsConnected && Connected())
          win::PostMessageW(Handle(), FMsgCloseDown, 0, 0);
      } else {
        FDataSocket->Shutdown(1);
        FEofFlag = true;
      }
    } else {
      TTmxWndControl::WndProc(MsgRec);
    }
  } catch (rtl::Exception& E) {
    ProcessBgException(E);
  }
}

void TCustomFtpCli::AbortAfterException() {
  try {
    AbortAsync();
  } catch (...) {
  }
}

// ---- properties ------------------------------------------------------------------------------------------------

void TCustomFtpCli::SetCodePage(std::uint32_t Value) { FCodePage = Value == SystemAnsiCodePage() ? 0 : Value; }

void TCustomFtpCli::SetKeepAliveSecs(std::int32_t Value) {
  FKeepAliveSecs = Value;
  if (Value > 0) {
    FControlSocket->KeepAliveOnOff = TSocketKeepAliveOnOff::wsKeepAliveOnCustom;
    FControlSocket->KeepAliveTime = std::uint32_t(Value) * 1000;
    FControlSocket->KeepAliveInterval = Value > 9 ? std::uint32_t(Value / 5) * 1000 : 1000;
  } else {
    FControlSocket->KeepAliveOnOff = TSocketKeepAliveOnOff::wsKeepAliveOnSystem;
  }
}

void TCustomFtpCli::SetLocalStream(rtl::TStream* Value) {
  FLocalStream = Value;
  FStreamFlag = Value != nullptr;
  FLocalFileName.clear();
}

void TCustomFtpCli::SetLocalFileName(const String& Value) {
  FLocalFileName = Value;
  if (!Value.empty() && FStreamFlag) {
    // The caller's stream is let go, not left to be freed as the client's own by the next transfer.
    FStreamFlag = false;
    FLocalStream = nullptr;
  }
}

void TCustomFtpCli::SetDataPortRangeStart(std::uint32_t Value) {
  if (Value > 65535) return HandleError(u"DataPortRangeStart must be in the range 0..65535");
  FDataPortRangeStart = Value;
}

void TCustomFtpCli::SetDataPortRangeEnd(std::uint32_t Value) {
  if (Value > 65535) return HandleError(u"DataPortRangeEnd must be in the range 0..65535");
  FDataPortRangeEnd = Value;
}

void TCustomFtpCli::SetSslType(TFtpCliSslType Value) {
  if (Value != TFtpCliSslType::sslTypeNone) throw FtpException(u"SSL requires TMX-SSL version");
}

void TCustomFtpCli::SetMultiThreaded(bool Value) {
  for (TWSocket* s : {FControlSocket, FDataSocket})
    if (s) s->SetMultiThreaded(Value);
  TTmxWndControl::SetMultiThreaded(Value);
}
void TCustomFtpCli::SetTerminated(bool Value) {
  for (TWSocket* s : {FControlSocket, FDataSocket})
    if (s) s->SetTerminated(Value);
  TTmxWndControl::SetTerminated(Value);
}
void TCustomFtpCli::SetOnMessagePump(rtl::TNotifyEvent Value) {
  for (TWSocket* s : {FControlSocket, FDataSocket})
    if (s) s->SetOnMessagePump(Value);
  TTmxWndControl::SetOnMessagePump(std::move(Value));
}
void TCustomFtpCli::SetOnBgException(TTmxBgExceptionEvent Value) {
  for (TWSocket* s : {FControlSocket, FDataSocket})
    if (s) s->SetOnBgException(Value);
  TTmxWndControl::SetOnBgException(std::move(Value));
}

// Deliberate: ShareMode and DisplayFileMode are typed enumerations, not the stored flag words: a value outside the list
// cannot come in through the setters, so there is no out-of-range rule to keep. A value forced in by a cast still opens
// the file exclusively, the safest of the modes, rather than reading past the table.
rtl::Word TCustomFtpCli::ShareFlags() const {
  static const rtl::Word kFlags[] = {rtl::fmShareCompat, rtl::fmShareExclusive, rtl::fmShareDenyWrite,
                                     rtl::fmShareDenyRead, rtl::fmShareDenyNone};
  const auto i = std::size_t(ShareMode);
  return i < std::size(kFlags) ? kFlags[i] : rtl::fmShareExclusive;
}

bool TCustomFtpCli::Connected() const {
  return FControlSocket && FControlSocket->State() != TSocketState::wsClosed &&
         FControlSocket->State() != TSocketState::wsInvalidState;
}

// ---- request life ------------------------------------------------------------------------------------------------

void TCustomFtpCli::HandleError(const String& Msg) {
  FMisuse = true;
  FMisuseText = Msg;
  FFctSet = 0;
  FLastResponse.clear();
  FErrorMessage.clear();
  FNextRequest = nullptr;
  if (!OnError) throw FtpException(Msg);
  String m = Msg;
  OnError(this, m);
}

bool TCustomFtpCli::Ready() const {
  return FState == TFtpState::ftpReady || FState == TFtpState::ftpInternalReady || FState == TFtpState::ftpPasvReady;
}

bool TCustomFtpCli::CheckReady() {
  if (Ready()) return true;
  HandleError(u"FTP component not ready, state " + FtpStateName(FState));
  return false;
}

// The one place FState changes. Deliberate: a protocol dump also shows every transition: a request refused with "not
// ready, state ..." can only be explained from the states the session went through, which no other line records.
void TCustomFtpCli::StateChange(TFtpState NewState) {
  if (FState == NewState) return;
  if (LogOptionEnabled(TLogOption::loProtSpecDump))
    WriteDebugLog(TLogOption::loProtSpecDump, u"! State " + FtpStateName(FState) + u" -> " + FtpStateName(NewState));
  FState = NewState;
  if (OnStateChange) OnStateChange(this);
}

void TCustomFtpCli::SetErrorMessage() {
  if (FErrorMessage.empty()) FErrorMessage = FLastResponse;
}

void TCustomFtpCli::Display(const String& Msg) {
  if (!OnDisplay) return;
  String m = Msg;
  OnDisplay(this, m);
}

void TCustomFtpCli::DisplayLastResponse() {
  if (!OnDisplay) return;  // the lines are made only for a handler that shows them
  if (FLastResponse.find(u"Will attempt to restart") != String::npos) Display(u"< DEBUG !");
  Display(u"< " + FLastResponse);
}

void TCustomFtpCli::EndWithError(int Code, const String& Response, int ErrCode) {
  FLastResponse = Response;
  FStatusCode = Code;
  FRequestResult = Code;
  SetErrorMessage();
  TriggerRequestDone(std::uint16_t(ErrCode < 0 ? Code : ErrCode));
}

void TCustomFtpCli::ExecAsync(TFtpRequest RqType, TFtpFct Fct, const String& Cmd,
                              std::initializer_list<int> OkResponses, Proc DoneAsync) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"Start command, Req=" + FtpRequestName(RqType) + u" - " + Cmd);
  if (Cmd != u"ABOR" && Cmd != u"STAT" && Cmd != u"QUIT") {
    if (!Ready()) {
      String req = FtpRequestName(RqType);
      CheckReady();  // raises without OnError
      Display(u"Not ready for next command, Req=" + req + u" - " + Cmd);
      return;
    }
    if (!FConnected) return HandleError(u"FTP component not connected");
  }
  if (!FHighLevelFlag) FRequestType = RqType;
  FFctPrv = Fct;
  FOkResponses.assign(OkResponses);
  FOkResponses.push_back(0);
  FLastMultiResponse.clear();
  FRequestDoneFlag = false;
  FNext = &TCustomFtpCli::NextExecAsync;
  FDoneAsync = DoneAsync;
  if (!FHighLevelFlag) FErrorMessage.clear();  // a chain keeps its first failure's text, past its QUIT too
  StateChange(TFtpState::ftpWaitingResponse);
  SendCommand(Cmd);
}

TTmxLogger* TCustomFtpCli::TmxLogger() const { return FControlSocket->TmxLogger(); }
void TCustomFtpCli::SetTmxLogger(TTmxLogger* Value) {
  FControlSocket->SetTmxLogger(Value);
  FDataSocket->SetTmxLogger(Value);
}
bool TCustomFtpCli::LogOptionEnabled(TLogOption Option) const {
  return TmxLogger() && TmxLogger()->LogOptions().Contains(Option);
}
void TCustomFtpCli::WriteDebugLog(TLogOption Option, const String& Msg) {
  if (TmxLogger()) TmxLogger()->DoDebugLog(this, Option, Msg);
}

void TCustomFtpCli::SendCommand(const String& Cmd) {
  String cmd = Cmd;
  if (OnCommand) OnCommand(this, cmd);
  if (OnDisplay) Display(u"> " + cmd);
  AnsiString raw = AnsiFromUnicode(cmd, FCodePage);
  if (FControlSocket->State() == TSocketState::wsConnected) {
    raw += "\r\n";
    FControlSocket->SendStr(raw);
    return;
  }
  FStatusCode = cmd == u"QUIT" ? 200 : 550;
  FNextRequest = nullptr;
  FDoneAsync = nullptr;
  FConnected = false;
  FRequestResult = FStatusCode;
  FLastResponse = Str(FStatusCode) + u" not connected";
  if (FStatusCode == 550) {
    SetErrorMessage();
    TriggerRequestDone(550);
  } else {
    TriggerRequestDone(0);
  }
}

void TCustomFtpCli::TriggerRequestDone(std::uint16_t ErrCode) {
  if (FRequestDoneFlag) return;
  FRequestDoneFlag = true;
  // A chain goes on after a failed step too: its next step sees the result and runs only QUIT.
  if (FNextRequest && (ErrCode == 0 || FHighLevelFlag)) {
    if (FState != TFtpState::ftpAbort && FState != TFtpState::ftpPasvReady) StateChange(TFtpState::ftpInternalReady);
    (this->*FNextRequest)();
    return;
  }
  StateChange(TFtpState::ftpReady);
  // A port step asked for on its own leaves its data socket to the transfer step asked for next.
  const bool portStepDone = FRequestType == TFtpRequest::ftpPortAsync && ErrCode == 0;
  if (FDataSocket->State() != TSocketState::wsClosed && !portStepDone) CloseDataSocket();
  if (FHighLevelFlag && FStatusCodeSave >= 0) {
    FLastResponse = FLastResponseSave;
    FStatusCode = FStatusCodeSave;
  }
  FHighLevelFlag = false;
  FNextRequest = nullptr;
  win::PostMessageW(Handle(), FMsgRequestDone, ErrCode, win::LPARAM(FRequestType));
}

void TCustomFtpCli::AbortAsync() {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo)) WriteDebugLog(TLogOption::loProtSpecInfo, u"! Aborting");
  StateChange(TFtpState::ftpAbort);
  DestroyLocalStream();
  ResumeAt = 0;
  FDataSocket->Abort();
  FControlSocket->Abort();
  FConnected = false;
  StateChange(TFtpState::ftpReady);
}

// ---- control connection ------------------------------------------------------------------------------------------

void TCustomFtpCli::OpenAsync() {
  if (!Ready()) {
    Display(u"Not ready for Open");
    return;
  }
  if (FConnected) return HandleError(u"FTP component already connected");
  if (!FHighLevelFlag) FRequestType = TFtpRequest::ftpOpenAsync;
  // The step now under way is the open: a close before the greeting must not pass for the QUIT of the session
  // before, which would end this open without an error.
  FFctPrv = TFtpFct::ftpFctOpen;
  FRequestDoneFlag = false;
  FReceiveLen = 0;
  FRequestResult = 0;
  FDnsResult.clear();
  FSupportedExtensions = 0;
  FMLSTFacts.clear();
  FLangSupport.clear();
  FLastResponse.clear();
  FErrorMessage.clear();
  FStatusCode = 0;
  StateChange(TFtpState::ftpDnsLookup);
  try {
    FControlSocket->SetSocketFamily(SocketFamily);
    FControlSocket->SocketErrs = SocketErrs;
    ApplyProxy(FControlSocket);
    if (!DirectOrFtpProxy()) FPassive = true;
    FControlSocket->DnsLookup(ConnectionType == TFtpConnectionType::ftpProxy ? ProxyServer : HostName);
  } catch (rtl::Exception& E) {
    EndWithError(500, u"500 DNS lookup error - " + String(E.Message()));
  }
}

// The control socket's proxy settings, repeated for each passive data connection.
void TCustomFtpCli::ApplyProxy(TWSocket* Socket) {
  using C = TFtpConnectionType;
  if (ConnectionType != C::ftpHttpProxy) Socket->SetHttpTunnelServer(u"");
  Socket->SetSocksAuthentication(TSocksAuthentication::socksNoAuthentication);
  if (ConnectionType == C::ftpSocks4 || ConnectionType == C::ftpSocks4A || ConnectionType == C::ftpSocks5) {
    Socket->SetSocksLevel(ConnectionType == C::ftpSocks4 ? u"4" : ConnectionType == C::ftpSocks4A ? u"4A" : u"5");
    Socket->SetSocksAuthentication(TSocksAuthentication::socksAuthenticateUsercode);
    Socket->SetSocksServer(SocksServer);
    Socket->SetSocksPort(SocksPort);
    Socket->SetSocksUsercode(SocksUserCode);
    Socket->SetSocksPassword(SocksPassword);
    Socket->OnSocksError = [this](rtl::TObject*, std::int32_t, const String& Msg) { FLastResponse = Msg; };
  } else if (ConnectionType == C::ftpHttpProxy) {
    Socket->SetHttpTunnelAuthType(HttpTunnelAuthType);
    Socket->SetHttpTunnelServer(HttpTunnelServer);
    Socket->SetHttpTunnelPort(HttpTunnelPort);
    Socket->SetHttpTunnelUsercode(HttpTunnelUserCode);
    Socket->SetHttpTunnelPassword(HttpTunnelPassword);
    Socket->OnHttpTunnelError = [this](rtl::TObject*, std::uint16_t, THttpTunnelServerAuthTypes, const String& Msg) {
      FLastResponse = Msg;
    };
  }
}

void TCustomFtpCli::ControlSocketDnsLookupDone(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"Control DNS Lookup Done - " + FControlSocket->DnsResult());
  if (Error != 0) return EndWithError(500, u"500 DNS lookup error - " + SocketErrorText(Error), Error);
  FDnsResult = FControlSocket->DnsResult();
  try {
    FControlSocket->SetAddr(FDnsResult);
    FControlSocket->SetLocalAddr(LocalAddr);
    FControlSocket->SetLocalAddr6(LocalAddr6);
    FControlSocket->SetProto(u"tcp");
    FControlSocket->SetPort(ConnectionType == TFtpConnectionType::ftpProxy && !ProxyPort.empty() ? ProxyPort : Port);
    StateChange(TFtpState::ftpWaitingBanner);
    FControlSocket->Connect();
  } catch (rtl::Exception& E) {
    EndWithError(500, u"500 " + rtl::AnsiToString(E.ClassName()) + u": " + String(E.Message()));
  }
}

void TCustomFtpCli::ControlSocketSessionConnected(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"Control Socket Connect, error=" + Str(Error));
  if (Error == 0) {
    FConnected = true;
    return;
  }
  String text;
  if (Error >= 10000 && Error <= 19999)
    text = u"500 Connect error - " + SocketErrorText(Error);
  else if ((Error >= 20000 && Error <= 20017) || (Error >= 21000 && Error <= 21599))
    text =
        u"500 Connect error - " + FLastResponse + u" (#" + Str(Error) + u")";  // the proxy's text, kept by its handler
  else
    text = u"500 Connect Unknown Error (#" + Str(Error) + u")";
  FNextRequest = nullptr;
  EndWithError(500, text, Error);
  FControlSocket->Close();
  StateChange(TFtpState::ftpReady);
}

void TCustomFtpCli::ControlSocketDataAvailable(std::uint16_t) {
  if (FReceiveLen >= kReceiveBufferSize - 1) {
    // A line that fills the whole buffer can never end: drop it and the connection instead of spinning on it.
    FReceiveLen = 0;
    FLastResponse = u"500 Reply line too long";
    FStatusCode = FRequestResult = 500;
    SetErrorMessage();
    Display(u"! " + FLastResponse);
    FControlSocket->Close();
    return;
  }
  int n = FControlSocket->Receive(FReceiveBuffer + FReceiveLen, kReceiveBufferSize - 1 - FReceiveLen);
  if (n <= 0 || FRequestType == TFtpRequest::ftpRqAbort) return;
  FReceiveLen += n;
  FReceiveBuffer[FReceiveLen] = 0;
  bool acceptLF = Options & FtpOpt(TFtpOption::ftpAcceptLF);
  while (FReceiveLen > 0) {
    int lineLen = 0, taken = 0;
    if (!FtpSplitReplyLine(FReceiveBuffer, FReceiveLen, acceptLF, lineLen, taken)) return;
    AnsiString raw(FReceiveBuffer, lineLen);
    bool utf8 = FCodePage == 65001 ||
                ((Options & FtpOpt(TFtpOption::ftpAutoDetectCodePage)) && CheckUtf8Bytes(raw.data(), lineLen) == 1);
    FLastResponse = UnicodeFromAnsi(raw, utf8 ? 65001 : FCodePage);
    if (!ListingOnControl() && FLastMultiResponse.size() < 65536) FLastMultiResponse += FLastResponse + u"\r\n";
    if (OnResponse) OnResponse(this);
    if (LogOptionEnabled(TLogOption::loProtSpecDump))
      WriteDebugLog(TLogOption::loProtSpecDump, u">|" + FLastResponse + u"|\r\n");
    std::memmove(FReceiveBuffer, FReceiveBuffer + taken, FReceiveLen - taken);
    FReceiveLen -= taken;
    FReceiveBuffer[FReceiveLen] = 0;
    HandleReplyLine(raw);
    if (!FControlSocket || FControlSocket->State() != TSocketState::wsConnected) return;
  }
}

bool TCustomFtpCli::ListingOnControl() const {
  return FState == TFtpState::ftpWaitingResponse &&
         (FFctPrv == TFtpFct::ftpFctSiteIndex || FFctPrv == TFtpFct::ftpFctSiteCmlsd ||
          FFctPrv == TFtpFct::ftpFctXCmlsd);
}

void TCustomFtpCli::HandleReplyLine(const AnsiString& Raw) {
  if (FState == TFtpState::ftpWaitingBanner) {
    DisplayLastResponse();
    if (!FtpIsFinalLine(FLastResponse)) return;
    int code = FtpReplyCode(FLastResponse);
    if (code != 220) {
      SetErrorMessage();
      FRequestResult = code;
      FControlSocket->Close();
      return;
    }
    StateChange(TFtpState::ftpConnected);
    if (OnSessionConnected) OnSessionConnected(this, 0);
    if (FWhenConnected)
      (this->*FWhenConnected)();
    else
      TriggerRequestDone(0);
    return;
  }
  if (FState != TFtpState::ftpWaitingResponse) return DisplayLastResponse();
  if (ListingOnControl()) {
    Char after = 0;
    const int code = StartsDigit(FLastResponse) ? FtpReplyCode(FLastResponse, &after) : 0;
    if ((code == 200 || code == 250) && after == u'-') {
      if (FLocalStream && !FLocalWriteFailed) {
        try {
          const AnsiString entry = Raw.substr(std::min<std::size_t>(4, Raw.size())) + "\r\n";
          FLocalStream->WriteBuffer(entry.data(), std::int64_t(entry.size()));
        } catch (rtl::Exception&) {
          FLocalWriteFailed = true;  // the reply is still read to its end; the request then fails
          Display(u"! Error writing local file");
        }
      }
      return DisplayLastResponse();
    }
  }
  if (FFctPrv == TFtpFct::ftpFctFeat) FtpReadFeatLine(FLastResponse, FSupportedExtensions, FMLSTFacts, FLangSupport);
  if (!FtpIsFinalLine(FLastResponse)) return DisplayLastResponse();
  if (!FNext) return HandleError(u"Program error: FNext is nil");
  (this->*FNext)();
}

void TCustomFtpCli::NextExecAsync() {
  DisplayLastResponse();
  if (!StartsDigit(FLastResponse)) return;
  Char after;
  FStatusCode = FtpReplyCode(FLastResponse, &after);
  if (after == u'-') return;
  // A preliminary reply completes only a command that asks for one: any other (a transfer's late "150" reaching
  // the QUIT sent after that transfer failed) is shown, and the command still waits for its own reply.
  if (FStatusCode >= 100 && FStatusCode <= 199 && !FOkResponses.empty() && FOkResponses[0] != 0 &&
      std::find(FOkResponses.begin(), FOkResponses.end(), FStatusCode) == FOkResponses.end())
    return;
  bool ok = false;
  if (FOkResponses.empty() || FOkResponses[0] == 0) {
    ok = FStatusCode < 500;
  } else {
    for (std::size_t i = 0; i < FOkResponses.size() && i < 16 && FOkResponses[i] != 0; ++i)
      if (FOkResponses[i] == FStatusCode) ok = true;
  }
  if (ok) {
    FRequestResult = 0;
  } else {
    FRequestResult = FStatusCode;
    SetErrorMessage();
  }
  if (FPassive && FStatusCode == (ControlIsIPv6() ? 229 : 227)) {
    StateChange(TFtpState::ftpPasvReady);
    FPasvResponse = FLastResponse;
  }
  InterpretResponse();
  if (FDoneAsync)
    (this->*FDoneAsync)();
  else
    TriggerRequestDone(std::uint16_t(FRequestResult));
}

void TCustomFtpCli::InterpretResponse() {
  if (FRequestResult != 0) {
    if (FFctPrv == TFtpFct::ftpFctMdtm) RemFileDT = -1;
    return;
  }
  std::size_t pos = 3;
  switch (FFctPrv) {
    case TFtpFct::ftpFctSize: FSizeResult = FtpParseInt64(FLastResponse, pos); break;
    case TFtpFct::ftpFctMdtm:
      RemFileDT = FStatusCode == 213 ? MdtmToDateTime(FtpNextWord(FLastResponse, pos)) : -1;
      break;
    case TFtpFct::ftpFctMlst: FtpMlstFacts(FLastMultiResponse, FRemFacts); break;
    case TFtpFct::ftpFctMd5:
    case TFtpFct::ftpFctXMd5:
      FDirResult.clear();
      FMd5Result.clear();
      if (FStatusCode == 251) {
        FDirResult = FtpQuotedString(FLastResponse, 3);
        if (FDirResult.empty())
          FDirResult = FtpNextWord(FLastResponse, pos);
        else
          pos = FLastResponse.find(u'"', FLastResponse.find(u'"') + 1) + 1;
        FMd5Result = FtpNextWord(FLastResponse, pos);
      } else if (FStatusCode == 220 || FStatusCode == 250) {
        FMd5Result = FtpNextWord(FLastResponse, pos);
      }
      break;
    case TFtpFct::ftpFctXCrc:
      FCrcResult.clear();
      if (FStatusCode == 250) {
        FCrcResult = FtpNextWord(FLastResponse, pos);
        if (FCrcResult == u"XCRC") FCrcResult = FtpNextWord(FLastResponse, pos);
      }
      break;
    case TFtpFct::ftpFctCwd:
    case TFtpFct::ftpFctMkd:
    case TFtpFct::ftpFctPwd:
    case TFtpFct::ftpFctCDup: FDirResult = FtpQuotedString(FLastResponse, 3); break;
    default: break;
  }
}

void TCustomFtpCli::ControlSocketSessionClosed(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"Control Socket Closed, error=" + Str(Error));
  // Deliberate: a chain's own QUIT counts as quitting here too, not only a QuitAsync of its own: a server that closes
  // at QUIT without its 221 has still done what was asked, and a session that did all its work would otherwise end as
  // failed ("500 Control connection closed") only because the chain, not the caller, sent the QUIT.
  bool quitting = FRequestType == TFtpRequest::ftpQuitAsync || FFctPrv == TFtpFct::ftpFctQuit;
  if (FState == TFtpState::ftpInternalReady && quitting) Error = 0;
  TFtpState was = FState;
  if (FConnected) {
    FConnected = false;
    if (FState != TFtpState::ftpAbort) StateChange(TFtpState::ftpNotConnected);
    if (OnSessionClosed) OnSessionClosed(this, Error);
  }
  if (FState != TFtpState::ftpAbort) StateChange(TFtpState::ftpInternalReady);
  if (FRequestType == TFtpRequest::ftpRqAbort) return;
  if (was == TFtpState::ftpAbort && !quitting && !FRequestDoneFlag) {
    // An aborted command did not complete: report it as failed rather than with the result it had so far.
    FLastResponse = u"426 Operation aborted.";
    FStatusCode = FRequestResult = 426;
    SetErrorMessage();
  } else if (Error != 0 ||
             (!quitting && (was == TFtpState::ftpWaitingBanner || was == TFtpState::ftpWaitingResponse))) {
    FLastResponse = u"500 Control connection closed - " + SocketErrorText(Error);
    FStatusCode = FRequestResult = 500;
    SetErrorMessage();
  }
  TriggerRequestDone(std::uint16_t(FRequestResult));
}

void TCustomFtpCli::QuitDone() {
  StateChange(TFtpState::ftpInternalReady);
  FControlSocket->Close();
}

// ---- command requests ----------------------------------------------------------------------------------------------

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

// ---- data connection -------------------------------------------------------------------------------------------------

// A data connection that could not be made ends the request with 550; true then.
bool TCustomFtpCli::DataConnectFailed(std::uint16_t Error) {
  if (Error == 0) return false;
  FLastResponse = u"Unable to establish data connection - " + SocketErrorTextWithCode(Error);
  FStatusCode = FRequestResult = 550;
  SetErrorMessage();
  CloseDataSocket();
  TriggerRequestDone(550);
  return true;
}

// A new data connection gets the client's buffer size, when one was set and the system gave it another.
void TCustomFtpCli::ApplyDataBufSize(bool Send) {
  const std::int32_t want = Send ? FDSocketSndBufSize : FDSocketRcvBufSize;
  const int has = Send ? FDataSocket->SocketSndBufSize() : FDataSocket->SocketRcvBufSize();
  if (want == 0 || want == has) return;
  if (Send)
    FDataSocket->SetSocketSndBufSize(want);
  else
    FDataSocket->SetSocketRcvBufSize(want);
}

void TCustomFtpCli::CloseDataSocket() {
  FDataSocket->OnSessionClosed = nullptr;
  FDataSocket->OnDataAvailable = nullptr;
  FDataSocket->OnDataSent = nullptr;
  FDataSocket->OnSessionAvailable = nullptr;
  FDataSocket->OnSessionConnected = nullptr;
  FDataSocket->Close();
}

void TCustomFtpCli::ResumePositionUnreachable() {
  DestroyLocalStream();
  CloseDataSocket();
  EndWithError(550, u"Unable to set resume position in local file");
}

void TCustomFtpCli::PortAsync() {
  if (!FConnected) return HandleError(u"FTP component not connected");
  CloseDataSocket();
  FPutSessionOpened = false;
  const bool v6 = ControlIsIPv6();
  const bool throttle = Options & FtpOpt(TFtpOption::ftpBandwidthControl);
  FDataSocket->SetBandwidthLimit(throttle ? BandwidthLimit : 0);
  if (throttle) FDataSocket->SetBandwidthSampling(BandwidthSampling);
  FDataSocket->SetSocketFamily(v6 ? TSocketFamily::sfIPv6 : TSocketFamily::sfIPv4);
  FDataSocket->SetProto(u"tcp");
  FDataSocket->SocketErrs = SocketErrs;
  FDataSocket->SetAddr(v6 ? u"::" : u"0.0.0.0");
  FDataSocket->SetPort(u"0");
  FByteCount = 0;
  String cmd = v6 ? u"EPSV" : u"PASV";
  // Deliberate: every active port step sets an accept handler, not only an upload's: a server may connect as soon as it
  // has the PORT, before the data step runs, and a connection with no handler would go unaccepted. Every listing takes
  // the download's; anything else, a port step asked for on its own included, the upload's. The data step sets its own
  // handler in any case, so this guess matters only for a connection that comes early.
  if (!FPassive) {
    bool get = FFctSet & (Bit(F::ftpFctGet) | Bit(F::ftpFctDir) | Bit(F::ftpFctLs) | Bit(F::ftpFctMlsd) |
                          Bit(F::ftpFctSiteDmlsd) | Bit(F::ftpFctXDmlsd));
    if (get) {
      FDataSocket->OnSessionAvailable = [this](rtl::TObject*, std::uint16_t e) { DataSocketGetSessionAvailable(e); };
    } else {
      FDataSocket->OnSessionAvailable = [this](rtl::TObject*, std::uint16_t e) { DataSocketPutSessionAvailable(e); };
    }
    FDataSocket->LingerOnOff = TSocketLingerOnOff::wsLingerOn;
    FDataSocket->LingerTimeout = 10;
    std::uint32_t port = 0;
    if (FDataPortRangeStart || FDataPortRangeEnd) {
      if (FDataPortRangeEnd < FDataPortRangeStart)
        return HandleError(u"DataPortRangeEnd must be greater than DataPortRangeStart");
      if (FLastDataPort < FDataPortRangeStart || FLastDataPort > FDataPortRangeEnd) FLastDataPort = FDataPortRangeStart;
      std::uint32_t first = FLastDataPort, p = first;
      for (;;) {
        FDataSocket->SetPort(Str(p));
        try {
          FDataSocket->Listen();
          port = p;
          FLastDataPort = p + 1 > FDataPortRangeEnd ? FDataPortRangeStart : p + 1;
          break;
        } catch (ESocketException& E) {
          if (E.ErrorCode() != 10048) return HandleError(u"Data connection winsock bind failed - " + E.ErrorMessage());
          FDataSocket->SetLastError(0);  // the port passed over, not the socket, failed: the next may serve
        }
        p = p + 1 > FDataPortRangeEnd ? FDataPortRangeStart : p + 1;
        if (p == first) return HandleError(u"All ports in DataPortRange are in use");
      }
    } else {
      FDataSocket->Listen();
      port = std::uint32_t(ParseDecimalW(FDataSocket->GetXPort()));
    }
    String addr = FControlSocket->GetXAddr();
    if (v6) {
      cmd = u"EPRT |2|" + addr + u"|" + Str(port) + u"|";
    } else {
      if (IsIPv4Text(ExternalIPv4)) addr = ExternalIPv4;
      std::replace(addr.begin(), addr.end(), u'.', u',');
      cmd = u"PORT " + addr + u"," + Str(port >> 8) + u"," + Str(port & 255);
    }
  }
  ExecAsync(TFtpRequest::ftpPortAsync, TFtpFct::ftpFctPort, cmd, {200, v6 ? 229 : 227}, nullptr);
}

bool TCustomFtpCli::ControlIsIPv6() {
  return FControlSocket->State() != TSocketState::wsClosed &&
         FControlSocket->CurrentSocketFamily() == TSocketFamily::sfIPv6;
}

// Opens the passive data connection to the server's announced address. False, with the data socket closed and the
// request ended with Code, when the announcement is bad or the connection cannot be started.
bool TCustomFtpCli::ConnectPassiveData(int Code, TSessionEvent OnConnected) {
  const String code = Str(Code);
  String addr, port;
  if (!PassiveTarget(addr, port)) {
    CloseDataSocket();
    EndWithError(Code, code + u" Bad passive reply: " + FPasvResponse);
    return false;
  }
  try {
    FDataSocket->SetAddr(addr);
    FDataSocket->SetPort(port);
    FDataSocket->SetProto(u"tcp");
    FDataSocket->SetLocalAddr(LocalAddr);
    FDataSocket->SetLocalAddr6(LocalAddr6);
    ApplyProxy(FDataSocket);
    FDataSocket->LingerOnOff = TSocketLingerOnOff::wsLingerOff;
    FDataSocket->LingerTimeout = 0;
    FDataSocket->SetComponentOptions({TWSocketOption::wsoNoReceiveLoop});
    FDataSocket->OnSessionConnected = std::move(OnConnected);
    FDataSocket->Connect();
  } catch (rtl::Exception& E) {
    CloseDataSocket();
    EndWithError(Code, code + u" " + rtl::AnsiToString(E.ClassName()) + u": " + String(E.Message()));
    return false;
  }
  return true;
}

bool TCustomFtpCli::PassiveTarget(String& Addr, String& PortText) {
  // The connection goes to the control connection's peer: an announced address is only checked, so a server
  // cannot point the client at another host. Through a proxy the peer is the proxy.
  String announced;
  int port = 0;
  if (!FtpPassiveReply(FPasvResponse, ControlIsIPv6(), announced, port)) return false;
  Addr = DirectOrFtpProxy() ? FControlSocket->GetPeerAddr() : FDnsResult;
  if (!announced.empty() && announced != Addr && announced != u"0.0.0.0")
    Display(u"! Passive address " + announced + u" ignored, using " + Addr);
  PortText = Str(port);
  return true;
}

TZlibProgress TCustomFtpCli::ZlibProgress() {
  if (!OnZlibProgress) return nullptr;
  return [this](void*, bool& Cancel, std::int64_t Count) { OnZlibProgress(this, Count, Cancel); };
}

void TCustomFtpCli::ExecGetAsync() { ExecGetCommon(TFtpRequest::ftpGetAsync, u"RETR"); }
void TCustomFtpCli::ExecDirAsync() { ExecGetCommon(TFtpRequest::ftpDirAsync, u"LIST"); }
void TCustomFtpCli::ExecLsAsync() { ExecGetCommon(TFtpRequest::ftpLsAsync, u"NLST"); }
void TCustomFtpCli::ExecMlsdAsync() { ExecGetCommon(TFtpRequest::ftpMlsdAsync, u"MLSD"); }
void TCustomFtpCli::ExecSiteDmlsdAsync() { ExecGetCommon(TFtpRequest::ftpSiteDmlsdAsync, u"SITE DMLSD"); }
void TCustomFtpCli::ExecXDmlsdAsync() { ExecGetCommon(TFtpRequest::ftpXDmlsdAsync, u"XDMLSD"); }

String TCustomFtpCli::ModeZFileName() {
  String name = FLocalFileName.empty() ? String(u"temp") : FLocalFileName;
  for (Char& c : name) {
    if (c >= u'A' && c <= u'Z') c = Char(c + 32);
    if (c == u'\\' || c == u'.' || c == u':' || c == u'/') c = u'_';  // '/' too: the name must stay one file
  }
  std::string ticks = std::to_string(rtl::clock::TickCount());
  if (ticks.size() < 6) ticks = "123" + ticks;
  return ZlibWorkDir + name + u"_" +
         rtl::AnsiToString(ticks.substr(ticks.size() - std::min<std::size_t>(6, ticks.size()))) + u".zlib";
}

// The temporary file is made new, never opened through what is already there: its folder is shared and its name
// can be foretold, so a link planted under that name by another user would otherwise be followed and its target
// written over. A name that is taken gives way to the same name with a number added.
void TCustomFtpCli::OpenModeZStream(TZStreamState State) {
  const String name = ModeZFileName();
  const String stem = name.substr(0, name.size() - 5);  // without ".zlib"
  for (int n = 0;; ++n) {
    FZCompFileName = n == 0 ? name : stem + u"_" + Str(n) + u".zlib";
    try {
      FModeZStream = new rtl::TFileStream(FZCompFileName, rtl::fmCreate | rtl::fmExclusive);
      break;
    } catch (rtl::EFCreateError&) {
      if (n == 99 || rtl::FileGetAttr(FZCompFileName) == -1) throw;  // not a clash: the folder refuses the file
    }
  }
  FZStreamState = State;
}

void TCustomFtpCli::DestroyLocalStream() {
  if (FModeZStream) {
    if (FZStreamState == TZStreamState::ftpZStateSaveDecom && FLocalStream && FModeZStream->Size() > 0) {
      FZStreamState = TZStreamState::ftpZStateNone;
      try {
        const std::int64_t before = FLocalStream->Position();
        FModeZStream->Seek(0, rtl::soBeginning);
        InflateStreamToStream(FModeZStream, FLocalStream, this, ZlibProgress());
        Display(u"! Download size, compressed " + FormatByteCount(false, FModeZStream->Size()) +
                u" bytes, Uncompressed " + FormatByteCount(false, FLocalStream->Position() - before) + u"bytes");
      } catch (rtl::Exception& E) {
        // Reported as the request's failure: the local copy is not the server's file.
        FZError = u"Failed to Decompress Stream - " + String(E.Message());
      }
    }
    FZStreamState = TZStreamState::ftpZStateNone;
    FModeZStream->Free();
    FModeZStream = nullptr;
    rtl::DeleteFile(FZCompFileName);
  }
  if (FLocalStream && !FStreamFlag) {
    FLocalStream->Free();
    FLocalStream = nullptr;
  }
}

void TCustomFtpCli::ExecGetCommon(TFtpRequest RqType, const char16_t* Command) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"Start command, Req=Get - " + FLocalFileName);
  if (!FConnected) return HandleError(FGetCommand + u": not connected");
  if (FLocalFileName.empty() && !FStreamFlag && !DisplayFileFlag) return HandleError(u"LocalFileName empty");
  if (!FHighLevelFlag) FRequestType = RqType;
  FGetCommand = Command;
  if (FGetCommand != u"RETR") ResumeAt = 0;
  FServerSaidDone = FFileReceived = FRequestDoneFlag = false;
  FStartTime = 0;
  FByteCount = 0;
  FDurationMsecs = 0;
  FError = 0;
  FLocalWriteFailed = false;
  FDataSocket->OnSessionAvailable = [this](rtl::TObject*, std::uint16_t e) { DataSocketGetSessionAvailable(e); };
  // A server may connect in active mode as soon as it has the PORT. A port step asked for on its own has then
  // taken the connection for an upload, its guess when no chain names the transfer: it is this download's.
  if (!FPassive && FDataSocket->State() == TSocketState::wsConnected) {
    BindDataSocketForGet();
    ApplyDataBufSize(false);
  }
  if (!DisplayFileFlag) {
    // The local file is written through as each block arrives, not through the block-buffered stream: that one
    // writes its last block only when it is freed, where a failed write (a full disk) can no longer fail the
    // transfer, and a cut file would end as a success.
    try {
      DestroyLocalStream();
      if (!FStreamFlag) {
        if (ResumeAt > 0) {
          FLocalStream = new rtl::TFileStream(FLocalFileName, rtl::fmOpenWrite | ShareFlags());
          // A file shorter than the position would take the rest of the server's file behind a gap that no byte
          // of it fills: the position is taken only within the file.
          if (FLocalStream->Size() < ResumeAt || FLocalStream->Seek(ResumeAt, rtl::soBeginning) != ResumeAt)
            return ResumePositionUnreachable();
        } else {
          FLocalStream = new rtl::TFileStream(FLocalFileName, rtl::fmCreate | ShareFlags());
        }
      }
      FZError.clear();
      if (FCurrTransMode == TFtpTransMode::ftpTransModeZDeflate) OpenModeZStream(TZStreamState::ftpZStateSaveDecom);
    } catch (rtl::Exception& E) {
      if (FModeZStream) FModeZStream->Free(), FModeZStream = nullptr, rtl::DeleteFile(FZCompFileName);
      CloseDataSocket();
      return EndWithError(550, u"Unable to open local file " + FLocalFileName + u": " + String(E.Message()));
    }
  }
  if (FPassive) {
    if (LogOptionEnabled(TLogOption::loProtSpecInfo))
      WriteDebugLog(TLogOption::loProtSpecInfo, u"! Data Socket Connect");
    FtpClientDataSocket = dynamic_cast<const void*>(FDataSocket);  // the socket the TLS log names as the data one
    if (!ConnectPassiveData(550, [this](rtl::TObject*, std::uint16_t e) { DataSocketGetSessionConnected(e); })) return;
  }
  StateChange(TFtpState::ftpWaitingResponse);
  FNext = &TCustomFtpCli::Next1GetAsync;
  SendCommand(HostFileName.empty() ? FGetCommand : FGetCommand + u" " + HostFileName);
}

void TCustomFtpCli::DataSocketGetSessionAvailable(std::uint16_t) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"! Data Session requested");
  win::SOCKET h = FDataSocket->Accept();
  FDataSocket->OnSessionAvailable = nullptr;
  FDataSocket->Close();
  BindDataSocketForGet();
  FDataSocket->SetComponentOptions({TWSocketOption::wsoNoReceiveLoop});
  FDataSocket->Dup(h);
  ApplyDataBufSize(false);
  FStartTime = rtl::clock::NowMs();
  FDurationMsecs = 0;
  Display(u"! Data Session opened");
}

// The data connection's handlers while it brings a download in.
void TCustomFtpCli::BindDataSocketForGet() {
  FDataSocket->OnSessionClosed = [this](rtl::TObject*, std::uint16_t e) { DataSocketGetSessionClosed(e); };
  FDataSocket->OnDataAvailable = [this](rtl::TObject*, std::uint16_t e) { DataSocketGetDataAvailable(e); };
  FDataSocket->OnDataSent = nullptr;
}

void TCustomFtpCli::DataSocketGetSessionConnected(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"! Data Session Connected (Get)");
  BindDataSocketForGet();
  FStartTime = rtl::clock::NowMs();
  if (DataConnectFailed(Error)) return;
  ApplyDataBufSize(false);
}

void TCustomFtpCli::DataSocketGetDataAvailable(std::uint16_t) {
  if (!TriggerProgress()) return;
  char buf[32768];
  int n = FDataSocket->Receive(buf, sizeof buf);
  if (n > 0) {
    if (FState == TFtpState::ftpAbort || FState == TFtpState::ftpInternalAbort) {
      Display(u"! Data ignored while aborting");
      return;
    }
    if (FLocalWriteFailed) return;  // the rest of the file is dropped; the request fails when it ends
    if (FZStreamState == TZStreamState::ftpZStateSaveDecom || FLocalStream) {
      try {
        (FZStreamState == TZStreamState::ftpZStateSaveDecom ? FModeZStream : FLocalStream)->WriteBuffer(buf, n);
      } catch (rtl::Exception&) {
        FLocalWriteFailed = true;
        Display(u"! Error writing local file");
        // The connection is dropped, not shut down: a half-shut socket is never read again, so once the server
        // has queued the rest of the file and closed, its data would fill the window and neither the close nor
        // the server's final reply would ever come. Closing with unread data resets the connection.
        CloseDataSocket();
        return DataReceiveEnded(0);
      }
    }
    FByteCount += n;
    if (DisplayFileFlag && OnDisplayFile) DisplayReceived(buf, n);
  } else if (n < 0 && FDataSocket->LastError() != 10035 && FDataSocket->State() == TSocketState::wsConnected) {
    Display(u"! Data: Receive Error - " + SocketErrorText(FDataSocket->LastError()));
    FDataSocket->Shutdown(2);
  }
}

void TCustomFtpCli::DisplayReceived(const char* Data, int Len) {
  const bool utf8 = (Options & FtpOpt(TFtpOption::ftpAutoDetectCodePage)) && CheckUtf8Bytes(Data, Len) == 1;
  auto show = [&](const char* p, int n) {
    String text = UnicodeFromAnsi(AnsiString(p, n), utf8 ? 65001 : FCodePage);
    OnDisplayFile(this, text);
  };
  if (DisplayFileMode == TFtpDisplayFileMode::ftpBinary) return show(Data, Len);
  for (int i = 0; i < Len;) {
    int start = i;
    while (i < Len && Data[i] != '\r' && Data[i] != '\n') ++i;
    if (i > start) show(Data + start, i - start);
    while (i < Len && (Data[i] == '\r' || Data[i] == '\n')) ++i;
  }
}

void TCustomFtpCli::DataSocketGetSessionClosed(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo)) WriteDebugLog(TLogOption::loProtSpecInfo, u"! Data Session closed");
  // Bytes that arrived with the close are still waiting: take them before the stream goes. A close of our own
  // (an abort) has already given the handle back, and there is nothing to take; nor is there once a receive after
  // the peer's close took all that waited.
  while (FDataSocket->State() == TSocketState::wsConnected && !FDataSocket->TookAllWaiting() &&
         FDataSocket->GetRcvdCount() > 0) {
    std::int64_t before = FByteCount;
    DataSocketGetDataAvailable(0);
    if (FByteCount == before) break;
  }
  DataReceiveEnded(Error);
}

void TCustomFtpCli::DataReceiveEnded(std::uint16_t Error) {
  if (FFileReceived) return;  // a write that failed while the close was draining the socket ended it already
  DestroyLocalStream();       // also inflates a MODE Z download into the caller's stream
  FFileReceived = true;
  FError = Error;
  Next3GetAsync();
}

void TCustomFtpCli::Next1GetAsync() {
  DisplayLastResponse();
  FStatusCode = FtpReplyCode(FLastResponse);
  if ((FStatusCode >= 150 && FStatusCode <= 159) || FStatusCode == 125) {
    FNext = &TCustomFtpCli::Next2GetAsync;
    return;
  }
  FRequestResult = FStatusCode;
  SetErrorMessage();
  FNextRequest = FHighLevelFlag ? FNextRequest : nullptr;
  CloseDataSocket();
  DestroyLocalStream();
  ResumeAt = 0;
  TriggerRequestDone(std::uint16_t(FStatusCode));
}

void TCustomFtpCli::Next2GetAsync() {
  DisplayLastResponse();
  FStatusCode = FtpReplyCode(FLastResponse);
  if (FStatusCode == 125 || FStatusCode == 226 || FStatusCode == 250) {
    FServerSaidDone = true;
    return Next3GetAsync();
  }
  DestroyLocalStream();
  ResumeAt = 0;
  CloseDataSocket();
  Display(u"! RETR/LIST/NLST Failed");
  // A server that answers the cut connection with a failure is not the cause: the local target is. Its reply
  // must not become the error text first, as the first text set is the one kept.
  if (FLocalWriteFailed) return EndWithError(550, kLocalWriteError);
  FRequestResult = FStatusCode;
  SetErrorMessage();
  TriggerRequestDone(std::uint16_t(FStatusCode));
}

void TCustomFtpCli::Next3GetAsync() {
  if (LogOptionEnabled(TLogOption::loProtSpecDump)) WriteDebugLog(TLogOption::loProtSpecDump, u"! Next3GetAsync");
  if (!FServerSaidDone || !FFileReceived) return;
  DisplayTransferStats();
  ResumeAt = 0;
  if (FLocalWriteFailed) {
    FZError.clear();
    return EndWithError(550, kLocalWriteError);
  }
  if (!FZError.empty()) return EndWithError(550, u"550 " + std::exchange(FZError, String()));
  FRequestResult = FError;
  NameDataConnectionError();
  TriggerRequestDone(FError);
}

// Deliberate: a data connection cut by an error fails the transfer even when the server has already answered 226. Left
// at that reply, the last response would say the transfer completed and the error message would be empty: the log of a
// failed transfer would show a success and no reason. The cause is named instead.
void TCustomFtpCli::NameDataConnectionError() {
  if (!FError) return;
  FLastResponse = u"550 Data connection closed - " + SocketErrorText(FError);
  SetErrorMessage();
}

void TCustomFtpCli::ExecPutAsync() { ExecPutCommon(false); }
void TCustomFtpCli::ExecAppendAsync() { ExecPutCommon(true); }

void TCustomFtpCli::ExecPutCommon(bool Append) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"Start command, Req=Put/Append - " + FLocalFileName);
  FAppendFlag = Append;
  FRequestType = Append ? TFtpRequest::ftpAppendAsync : TFtpRequest::ftpPutAsync;
  if (!FConnected) return HandleError(u"STOR/APPE: not connected");
  if (!FStreamFlag && FLocalFileName.empty()) return HandleError(u"LocalFileName empty");
  // The session flag is not cleared here: a server may connect in active mode as soon as it has the PORT, before
  // this step runs (PortAsync clears it).
  FServerSaidDone = FFileSent = FRequestDoneFlag = FStorAnswerRcvd = FBlockSent = false;
  FStartTime = 0;
  FDurationMsecs = 0;
  FByteCount = 0;
  FError = 0;
  bool cancel = false;
  if (OnReadyToTransmit) OnReadyToTransmit(this, cancel);
  if (cancel) {
    FErrorMessage = u"426 Transmit cancelled by application";
    FStatusCode = FRequestResult = 426;
    Display(u"! " + FErrorMessage);
    return TriggerRequestDone(426);
  }
  // Deliberate: the port step has already chosen this handler for every upload; it is set again so that each transfer,
  // like a download, names its own handler rather than relying on the port step's guess.
  FDataSocket->OnSessionAvailable = [this](rtl::TObject*, std::uint16_t e) { DataSocketPutSessionAvailable(e); };
  try {
    DestroyLocalStream();
    FEofFlag = false;
    if (!FStreamFlag) FLocalStream = new rtl::TFileStream(FLocalFileName, rtl::fmOpenRead | ShareFlags());
    // Positioned past its end, the stream would give nothing to send: a STOR would empty the server's file, and
    // one after a REST would leave it as it was, both ending as a success.
    if (ResumeAt > 0 && (FLocalStream->Size() < ResumeAt || FLocalStream->Seek(ResumeAt, rtl::soBeginning) != ResumeAt))
      return ResumePositionUnreachable();
  } catch (rtl::Exception& E) {
    FLastResponse = u"Unable to open local file " + FLocalFileName + u": " + String(E.Message());
    FStatusCode = FRequestResult = 426;
    SetErrorMessage();
    Display(u"! " + FErrorMessage);
    CloseDataSocket();
    return TriggerRequestDone(426);
  }
  std::int64_t size = FLocalStream->Size() - FLocalStream->Position();
  if (FCurrTransMode == TFtpTransMode::ftpTransModeZDeflate) {
    try {
      OpenModeZStream(TZStreamState::ftpZStateSaveComp);
      DeflateStreamToStream(FLocalStream, FModeZStream, 1, ZlibProgress(), this, false, zsZLib);
      FModeZStream->Seek(0, rtl::soBeginning);
    } catch (rtl::Exception& E) {
      // Deliberate: the upload fails rather than raising: this step runs in the event of the port step's reply, where a
      // raise would abort the whole session instead.
      FZStreamState = TZStreamState::ftpZStateNone;
      DestroyLocalStream();
      CloseDataSocket();
      return EndWithError(426, u"426 Failed to Compress Stream - " + String(E.Message()));
    }
    Display(u"! Upload Size, compressed " + FormatByteCount(false, FModeZStream->Size()) + u" bytes, Uncompressed " +
            FormatByteCount(false, size) + u"bytes");
  } else {
    Display(u"! Upload Size " + FormatByteCount(false, size));
  }
  if (!FPassive) return SendPutCommand();
  ConnectPassiveData(426, [this](rtl::TObject*, std::uint16_t e) { DataSocketPutSessionConnected(e); });
}

void TCustomFtpCli::SendPutCommand() {
  StateChange(TFtpState::ftpWaitingResponse);
  FNext = &TCustomFtpCli::Next1PutAsync;
  SendCommand((FAppendFlag ? u"APPE " : u"STOR ") + HostFileName);
}

void TCustomFtpCli::DataSocketPutSessionConnected(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"! Data Session opened (Put)");
  FDataSocket->OnSessionClosed = [this](rtl::TObject*, std::uint16_t e) { DataSocketPutSessionClosed(e); };
  FPutSessionOpened = true;
  FStartTime = rtl::clock::NowMs();
  if (DataConnectFailed(Error)) return;
  ApplyDataBufSize(true);
  SendPutCommand();
}

void TCustomFtpCli::DataSocketPutSessionAvailable(std::uint16_t) {
  Display(u"! Data Session requested");
  win::SOCKET h = FDataSocket->Accept();
  FDataSocket->OnSessionAvailable = nullptr;
  FDataSocket->Close();
  FDataSocket->OnSessionClosed = [this](rtl::TObject*, std::uint16_t e) { DataSocketPutSessionClosed(e); };
  FDataSocket->OnDataAvailable = [this](rtl::TObject*, std::uint16_t) {
    char drop[2048];
    FDataSocket->Receive(drop, sizeof drop);
  };
  FDataSocket->OnDataSent = [this](rtl::TObject*, std::uint16_t e) { DataSocketPutDataSent(e); };
  FDataSocket->SetComponentOptions({TWSocketOption::wsoNoReceiveLoop});
  FDataSocket->Dup(h);
  ApplyDataBufSize(true);
  FDataSocket->LingerOnOff = TSocketLingerOnOff::wsLingerOff;
  FDataSocket->LingerTimeout = 10;
  FDataSocket->SetLingerOption();
  FPutSessionOpened = true;
  if (FStorAnswerRcvd && FStartTime == 0) win::PostMessageW(Handle(), FMsgSendData, 0, 0);
  Display(u"! Data Session opened");
}

void TCustomFtpCli::DataSocketPutDataSent(std::uint16_t Error) {
  // A write event queued before the data connection closed finds the caller's stream still there: sending on the
  // closed socket would raise, and the raise would abort the whole session rather than this upload.
  if (!FLocalStream || FFileSent || !TriggerProgress()) return;
  if (Error != 0) {
    Display(u"! Error sending data - " + SocketErrorText(Error));
    FDataSocket->Close();
    return;
  }
  if (FEofFlag || !FStorAnswerRcvd || !FPutSessionOpened) return;
  FBlockSent = true;
  int n = 0;
  try {
    n = (FZStreamState == TZStreamState::ftpZStateSaveComp ? FModeZStream : FLocalStream)
            ->Read(FSendBuffer.data(), int(FSendBuffer.size()));
  } catch (rtl::Exception& E) {
    Display(u"! Error reading file " + rtl::AnsiToString(E.ClassName()) + u": " + String(E.Message()));
    FDataSocket->Close();
    return;
  }
  if (LogOptionEnabled(TLogOption::loProtSpecInfo))
    WriteDebugLog(TLogOption::loProtSpecInfo, u"DataSocketPutDataSent " + Str(n));
  if (n > 0) {
    FByteCount += n;
    FDataSocket->Send(FSendBuffer.data(), n);
  } else {
    FCloseEndTick = rtl::clock::NowMs() + CloseEndSecs * 1000;
    win::PostMessageW(Handle(), FMsgCloseDown, 0, 0);
  }
}

void TCustomFtpCli::Next1PutAsync() {
  DisplayLastResponse();
  FStatusCode = FtpReplyCode(FLastResponse);
  if (FStatusCode == 150 || FStatusCode == 125) {
    FStorAnswerRcvd = true;
    FNext = &TCustomFtpCli::Next2PutAsync;
    if (FPassive) {
      if (LogOptionEnabled(TLogOption::loProtSpecInfo))
        WriteDebugLog(TLogOption::loProtSpecInfo, u"! Send first block");
      FDataSocket->OnDataSent = [this](rtl::TObject*, std::uint16_t e) { DataSocketPutDataSent(e); };
      DataSocketPutDataSent(0);
    } else if (FPutSessionOpened && !FBlockSent) {
      win::PostMessageW(Handle(), FMsgSendData, 0, 0);
    }
    return;
  }
  FRequestResult = FStatusCode;
  SetErrorMessage();
  CloseDataSocket();
  DestroyLocalStream();
  ResumeAt = 0;
  TriggerRequestDone(std::uint16_t(FStatusCode));
}

void TCustomFtpCli::Next2PutAsync() {
  DisplayLastResponse();
  FStatusCode = FtpReplyCode(FLastResponse);
  if (FStatusCode == 226 || FStatusCode == 250) {
    FServerSaidDone = true;
    return Next3PutAsync();
  }
  FRequestResult = FStatusCode;
  SetErrorMessage();
  DestroyLocalStream();
  CloseDataSocket();
  Display(u"! STOR Failed");
  TriggerRequestDone(std::uint16_t(FStatusCode));
}

void TCustomFtpCli::DataSocketPutSessionClosed(std::uint16_t Error) {
  if (LogOptionEnabled(TLogOption::loProtSpecInfo)) WriteDebugLog(TLogOption::loProtSpecInfo, u"! Data Session closed");
  DestroyLocalStream();
  FFileSent = true;
  FError = Error;
  Next3PutAsync();
}

void TCustomFtpCli::Next3PutAsync() {
  if (LogOptionEnabled(TLogOption::loProtSpecDump)) WriteDebugLog(TLogOption::loProtSpecDump, u"! Next3PutAsync");
  if (!FServerSaidDone || !FFileSent) return;
  DisplayTransferStats();
  ResumeAt = 0;
  FRequestResult = FError;
  NameDataConnectionError();
  TriggerRequestDone(FError);
}

bool TCustomFtpCli::TriggerProgress() {
  bool abort = false;
  if (OnProgress64) OnProgress64(this, FByteCount + ResumeAt, abort);
  if (abort) AbortAsync();
  return !abort;
}

void TCustomFtpCli::DisplayTransferStats() {
  FStopTime = rtl::clock::NowMs();
  // Deliberate: no start time taken (no data began to move): the duration is 0, not the clock's whole reading so far.
  FDurationMsecs = std::int32_t(FStartTime ? FStopTime - FStartTime : 0);
  if (!OnDisplay) return;
  // Deliberate: the count and the rate are written as the compressed-transfer lines write them: number, unit letter,
  // "bytes".
  String text = FormatByteCount(false, FByteCount) + u"bytes received/sent in ";
  if (FDurationMsecs < 5000) {
    text += Str(FDurationMsecs) + u" milliseconds";
  } else {
    std::int64_t rate = FByteCount < 32768 ? FByteCount * 1000 / FDurationMsecs : FByteCount / FDurationMsecs * 1000;
    text += Str(FDurationMsecs / 1000) + u" seconds (" + FormatByteCount(false, rate) + u"bytes/sec)";
  }
  Display(u"! " + text);
}

// ---- synchronous client ----------------------------------------------------------------------------------------------

TFtpClient::TFtpClient(rtl::TComponent* AOwner) : TCustomFtpCli(AOwner) {}

bool TFtpClient::RunSynchronously(void (TCustomFtpCli::*Method)()) {
  try {
    (this->*Method)();
    return WaitForReady();
  } catch (...) {
    return false;
  }
}

bool TFtpClient::WaitForReady() {
  FTimeStop = rtl::clock::NowMs() + std::uint64_t(std::max(Timeout, 0)) * 1000;
  for (;;) {
    if (FState == TFtpState::ftpReady) return FRequestResult == 0;
    if (GetTerminated() || (Timeout > 0 && rtl::clock::NowMs() > FTimeStop)) {
      AbortOnTimeout();
      return false;
    }
    if (Options & FtpOpt(TFtpOption::ftpWaitUsingSleep))
      rtl::clock::Sleep(0);
    else
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 1000, win::QS_ALLINPUT);
    MessagePump();
  }
}

// Drops both connections; the request under way ends as aborted. One that had no connection yet (still looking up
// the server's name) gets no close to end it, so it ends here: its caller would otherwise wait for ever.
void TFtpClient::AbortOnTimeout() {
  AbortAsync();
  if (!FRequestDoneFlag) EndWithError(426, u"426 Operation aborted.");
  FErrorMessage = u"426 Timeout";
  FStatusCode = 426;
}

// A server that takes the connection and never greets would hold an asynchronous open, and whoever waits for its
// end, for good: nothing else watches it, as no blocking call is waiting.
void TFtpClient::OpenAsync() {
  TCustomFtpCli::OpenAsync();
  if (Timeout <= 0 || (FState != TFtpState::ftpDnsLookup && FState != TFtpState::ftpWaitingBanner)) return;
  if (!FGreetingTimer) {
    FGreetingTimer = new TTmxTimer(this);
    FGreetingTimer->SetEnabled(false);
    FGreetingTimer->SetOnTimer([this](rtl::TObject*) { GreetingTimedOut(); });
  }
  FGreetingTimer->SetEnabled(false);  // a new open counts its time afresh
  FGreetingTimer->SetInterval(std::uint32_t(Timeout) * 1000);
  FGreetingTimer->SetEnabled(true);
}

void TFtpClient::GreetingTimedOut() {
  FGreetingTimer->SetEnabled(false);
  if (FState == TFtpState::ftpDnsLookup || FState == TFtpState::ftpWaitingBanner) AbortOnTimeout();
}

bool TFtpClient::TriggerProgress() {
  bool goOn = TCustomFtpCli::TriggerProgress();
  if (Timeout > 0) FTimeStop = rtl::clock::NowMs() + std::uint64_t(Timeout) * 1000;
  return goOn;
}

}  // namespace tmx
