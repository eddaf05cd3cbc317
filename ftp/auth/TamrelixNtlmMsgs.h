#pragma once
// NTLM authentication messages (negotiate, challenge, authenticate) with LM, NTLM, NTLM2 session and NTLMv2
// responses, for answering a proxy's "Proxy-Authenticate: NTLM" challenge. Messages travel as Base64 text;
// byte strings below are 8-bit strings holding raw bytes.
#include <array>
#include <cstdint>

#include "platform/rtl/types.h"

namespace tmx {

using TNtlmChallenge = std::array<std::uint8_t, 8>;

struct TNTLM_Msg2_Info {
  bool SrvRespOk = false;  // the challenge could be decoded
  bool Unicode = false;    // the server negotiated UTF-16
  rtl::String Target, Domain, Server;
  TNtlmChallenge Challenge{};
  std::uint32_t Flags = 0;
  rtl::AnsiString TargetInfoBlock;  // raw target information
};

// "domain\user" -> domain, user; without a backslash an empty domain and the whole text.
void NtlmSplitUserCode(const rtl::String& userCode, rtl::String& domain, rtl::String& user);
rtl::String NtlmMessage1(const rtl::String& workstation, const rtl::String& domain, std::uint32_t lmCompatLevel);
TNTLM_Msg2_Info NtlmParseMessage2(const rtl::String& base64);
// An unusable challenge (SrvRespOk false) is not answered: the result is then empty, so no response derived
// from the password goes out for a challenge the server never sent.
rtl::String NtlmMessage3(const rtl::String& domain, const rtl::String& workstation, const rtl::String& user,
                         const rtl::String& password, const TNTLM_Msg2_Info& info, std::uint32_t lmCompatLevel);

// Response routines (all results are raw bytes).
rtl::AnsiString NtlmDesKey7(const std::uint8_t key7[7], const std::uint8_t data[8]);           // 8 bytes
rtl::AnsiString NtlmNtHash(const rtl::String& password);                                       // MD4 of UTF-16LE
rtl::AnsiString NtlmLmResponse(const rtl::String& password, const TNtlmChallenge& challenge);  // 24 bytes
rtl::AnsiString NtlmNtResponse(const rtl::String& password, const TNtlmChallenge& challenge);  // 24 bytes
// The NT response of the NTLM2 session scheme (24 bytes); its LM response is the client challenge and 16 zeros.
rtl::AnsiString NtlmNtlm2SessionResponse(const rtl::String& password, const TNtlmChallenge& serverChallenge,
                                         const TNtlmChallenge& clientChallenge);
rtl::AnsiString NtlmV2Hash(const rtl::String& password, const rtl::String& user, const rtl::String& domain);
// NTLMv2 LM and NT responses from the v2 hash.
void NtlmV2Responses(const rtl::AnsiString& v2Hash, const TNtlmChallenge& serverChallenge,
                     const TNtlmChallenge& clientChallenge, std::uint64_t timeStamp, const rtl::AnsiString& targetInfo,
                     rtl::AnsiString& lmResponse, rtl::AnsiString& ntResponse);
std::uint64_t NtlmTimeStamp();         // the current system time as a file time
TNtlmChallenge NtlmClientChallenge();  // four random 16-bit values below 65535

}  // namespace tmx
