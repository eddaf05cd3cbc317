#pragma once
// The converters behind the code page routines, shared with the platform API (winnls.cpp).
#include <string>
#include <string_view>

#include "platform/rtl/types.h"

namespace rtl {

unsigned ResolveCodePage(unsigned codePage);  // CP_ACP, CP_OEMCP, ... to the page number
bool IsKnownCodePage(unsigned codePage);
// Both append to `out` and return false for an unknown page. `invalid` / `usedDefault` report replacements.
bool DecodeBytes(unsigned codePage, std::string_view in, String& out, bool& invalid);
// The bytes in a page of one byte a character, decoded into in.size() units at out; false for any other page. The
// bytes may lie in the upper half of those units (widened in place): every byte up to the i-th is read before unit i
// is written, and unit i ends below byte i + 1 there.
bool DecodeSingleByte(unsigned codePage, std::string_view in, char16_t* out);
bool EncodeText(unsigned codePage, std::u16string_view in, char defaultChar, std::string& out, bool& usedDefault);

}  // namespace rtl
