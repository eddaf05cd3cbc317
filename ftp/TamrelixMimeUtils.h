#pragma once
// Base64 (RFC 4648 alphabet, "=" padding).
#include <cstddef>

#include "platform/rtl/types.h"

namespace tmx {

rtl::AnsiString Base64EncodeBuffer(const void* data, std::size_t len);
rtl::AnsiString Base64EncodeA(const rtl::AnsiString& s);
rtl::String Base64Encode(const rtl::String& text);  // through the system code page
// Decoding: groups of four characters; CR and LF characters between groups are skipped. Characters outside
// the alphabet (also those of code 128 or more) are not reported and give wrong bytes; an incomplete final
// group is ignored.
rtl::AnsiString Base64DecodeBytes(const rtl::String& text);
rtl::String Base64DecodeCP(const rtl::String& text, unsigned codePage);
rtl::String Base64Decode(const rtl::String& text);

}  // namespace tmx
