#pragma once
// What the FTP client's sources share beside the class: not part of the client's interface.
#include <cstdint>

#include "ftp/TamrelixFtpCli.h"
#include "platform/rtl/strings.h"

namespace tmx::ftpcli {

inline constexpr const char16_t* kLocalWriteError = u"550 Error writing local file";

constexpr TFtpFctSet Bit(TFtpFct f) { return TFtpFctSet(1) << unsigned(f); }

inline String Str(std::int64_t v) { return rtl::IntToStr(v); }

}  // namespace tmx::ftpcli
