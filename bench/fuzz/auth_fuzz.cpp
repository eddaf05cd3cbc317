// Fuzz target for the proxy authentication challenges: the text after "Digest" in a Digest challenge, or an NTLM
// challenge message. The first byte chooses: bit 0 clear, the rest is a Digest challenge (as 8-bit text); set, the
// rest is the NTLM message, sent as Base64 (bit 1 set: the rest is the Base64 text itself, as a proxy may garble
// it). Bits 2-3 give the NTLM compatibility level of the answer. A challenge that can be answered is answered as
// the tunnel does; one that cannot is not. Nothing may escape, and no answer goes out for a challenge refused.
#include <cstddef>
#include <cstdint>

#include "bench/fuzz/fuzz_check.h"
#include "ftp/auth/TamrelixDigestAuth.h"
#include "ftp/TamrelixMimeUtils.h"
#include "ftp/auth/TamrelixNtlmMsgs.h"
#include "ftp/TamrelixUtils.h"

namespace {

using namespace tmx;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 65536) return 0;
  const std::uint8_t how = data[0];
  const AnsiString rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!(how & 1)) {
    TAuthDigestResponseInfo info;
    DigestParseChallenge(UnicodeFromAnsi(rest), info);
    if (DigestCheckChallenge(info)) {
      check(info.Algorithm.find(u',') == String::npos && info.Qop.find(u',') == String::npos);
      ++info.Nc;
      check(!DigestBuildAuthorization(u"user", u"password", u"CONNECT", u"/", info, "").empty());
    }
    return 0;
  }
  const String text = how & 2 ? UnicodeFromAnsi(rest) : UnicodeFromAnsi(Base64EncodeA(rest));
  const TNTLM_Msg2_Info info = NtlmParseMessage2(text);
  if (!info.SrvRespOk) check(info.Flags == 0 || info.Unicode == bool(info.Flags & 1));
  const String answer = NtlmMessage3(info.Domain, u"HOST", u"user", u"password", info, (how >> 2) & 3);
  check(answer.empty() != info.SrvRespOk);
  if (info.SrvRespOk) check(Base64DecodeBytes(answer).compare(0, 8, AnsiString("NTLMSSP\0", 8)) == 0);
  return 0;
}
