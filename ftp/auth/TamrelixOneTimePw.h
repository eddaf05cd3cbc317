#pragma once
// One-time passwords (RFC 2289) for FTP servers that answer USER with an OTP challenge.
#include <array>
#include <cstdint>

#include "platform/rtl/types.h"

namespace tmx {

enum class TOtpMethod { None = 0, Md5 = 1, Md4 = 2, Sha1 = 3 };
using TOtpKey = std::array<std::uint8_t, 8>;

// Parses a challenge ("... otp-md5 499 ke1234 ...") and answers it with six words or 16 hex digits.
bool OtpProcessChallenge(const rtl::String& challenge, const rtl::String& password, bool hex, rtl::String& otp);
bool OtpParseChallenge(const rtl::String& text, TOtpMethod& method, std::int32_t& sequence, rtl::String& seed);
bool OtpIsValidSeed(const rtl::String& seed);
TOtpKey OtpComputeKey(TOtpMethod method, const rtl::String& seed, const rtl::String& password, std::int32_t sequence);
TOtpKey OtpFoldMd5(const rtl::AnsiString& data);
TOtpKey OtpFoldMd4(const rtl::AnsiString& data);
TOtpKey OtpFoldSha1(const rtl::AnsiString& data);
rtl::String OtpSixWords(const TOtpKey& key);

}  // namespace tmx
