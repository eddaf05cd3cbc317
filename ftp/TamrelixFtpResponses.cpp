// The FTP client's reading of the server's replies: the reply texts taken apart (free functions, each testable on
// its own), the control connection's receive, and the judging of a final reply and its result values.
#include <algorithm>
#include <cstring>
#include <utility>

#include "ftp/TamrelixFtpCli.h"
#include "ftp/TamrelixFtpCliPriv.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/strings.h"

namespace tmx {

using namespace ftpcli;

namespace {

bool StartsDigit(const String& s) { return !s.empty() && s[0] >= u'0' && s[0] <= u'9'; }

int MdtmPart(const String& s, std::size_t start, std::size_t len) {
  int v = 0;
  for (std::size_t i = start; i < start + len && i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') break;
    v = v * 10 + (s[i] - u'0');
  }
  return v;
}

}  // namespace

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
  // "MLST size*;type*;..." and "LANG EN*;FR": characters 6 to 104 (from position 1) are the list. Deliberate: a LANG
  // line counts when it begins the line, as MLST does: servers announce LANG with its list, never alone.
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

void TCustomFtpCli::ControlSocketDataAvailable(std::uint16_t) {
  if (FReceiveLen >= kReceiveBufferSize - 1) {
    // Deliberate: a line that fills the whole buffer can never end: it and the connection are dropped instead of
    // waiting for ever with a full buffer.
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
          // Deliberate: the reply is still read to its end, so that the next command's reply is not taken for its
          // lines; the request then fails.
          FLocalWriteFailed = true;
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
  // Deliberate: a preliminary reply completes only a command that asks for one: any other (a transfer's late "150"
  // reaching the QUIT sent after that transfer failed) is shown, and the command still waits for its own reply.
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

}  // namespace tmx
