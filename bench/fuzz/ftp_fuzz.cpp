// Fuzz target for the FTP client's reading of a server's replies: the control connection's bytes cut into lines
// (also the listings sent on it), each line's code, quoted text, number and words, a modification time, a FEAT
// line, the facts of an MLST reply and both passive replies. The first byte's bit 0 lets a lone LF end a line, bit 1 asks
// the extended passive reply; the rest is what the server sent. The client reads its replies through the same
// routines; here nothing may escape, no routine reads past its line, and what they give keeps to its bounds.
#include <cstddef>
#include <cstdint>

#include "bench/fuzz/fuzz_check.h"
#include "ftp/TamrelixFtpCli.h"
#include "ftp/TamrelixUtils.h"

namespace {

using namespace tmx;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 65536) return 0;
  const bool acceptLF = data[0] & 1, extended = data[0] & 2;
  const char* rest = reinterpret_cast<const char*>(data + 1);
  int left = int(size - 1);
  TFtpExtensions extensions = 0;
  String mlstFacts, langSupport, multi;
  int lineLen = 0, taken = 0;
  while (FtpSplitReplyLine(rest, left, acceptLF, lineLen, taken)) {
    check(taken > 0 && taken <= left && lineLen >= 0 && lineLen < taken);
    const AnsiString raw(rest, std::size_t(lineLen));
    rest += taken, left -= taken;
    const String line = UnicodeFromAnsi(raw, CheckUtf8Bytes(raw.data(), lineLen) == 1 ? 65001 : 0);
    multi += line + u"\r\n";
    Char after = 0;
    const int code = FtpReplyCode(line, &after);
    check(code >= 0 && code <= 999999999);
    check(FtpIsFinalLine(line) == (!line.empty() && line[0] >= u'0' && line[0] <= u'9' && after != u'-'));
    check(FtpQuotedString(line, 3).size() <= line.size());
    std::size_t at = 3;
    FtpParseInt64(line, at);
    check(at == 3 || (at > 3 && at <= line.size()));
    std::size_t pos = 3;
    for (int words = 0; pos < line.size(); ++words) {
      const std::size_t was = pos;
      const String word = FtpNextWord(line, pos);
      check(pos <= line.size() && (pos > was || word.empty()));
      if (pos == was) break;
      const rtl::TDateTime when = MdtmToDateTime(word);
      check(when == 0 || when == -1 || (when > -700000 && when < 3000000));
    }
    FtpReadFeatLine(line, extensions, mlstFacts, langSupport);
    check(mlstFacts.size() <= 99 && langSupport.size() <= 99);
    String announced;
    int port = -1;
    if (FtpPassiveReply(line, extended, announced, port)) {
      check(port >= 0 && port <= 65535);
      check(extended ? announced.empty() && port > 0 : announced.size() >= 7 && announced.size() <= 15);
    }
  }
  String facts;
  FtpMlstFacts(multi, facts);
  check(facts.size() <= multi.size());
  return 0;
}
