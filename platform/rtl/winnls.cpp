// The platform's code page API over the runtime library's converters.
#include "platform/rtl/winnls.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/rtl/codepage_internal.h"

namespace win {
namespace {

int Fail(DWORD error) {
  rtl::SetLastError(error);
  return 0;
}

// Copies a converted text into the caller's buffer, or only reports its size when the buffer size is 0.
template <typename T>
int Deliver(const std::basic_string<T>& text, T* dst, int dstSize) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  int n = static_cast<int>(text.size());
  if (dstSize == 0) return n;
  if (n > dstSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(dst, text.data(), text.size() * sizeof(T));
  return n;
}

// The checks both directions make: a source, counts in range, an output buffer when one is sized, apart from the
// source, and a code page the system knows.
bool BadArguments(UINT codePage, const void* src, int srcCount, const void* dst, int dstCount) {
  return !src || srcCount == 0 || srcCount < -1 || dstCount < 0 || (dstCount > 0 && !dst) || (dst && dst == src) ||
         !rtl::IsKnownCodePage(codePage);
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcBytes, WCHAR* dst, int dstChars) {
  if (BadArguments(codePage, src, srcBytes, dst, dstChars)) return Fail(ERROR_INVALID_PARAMETER);
  unsigned page = rtl::ResolveCodePage(codePage);
  DWORD allowed = page == CP_UTF8 || page == CP_UTF7
                      ? MB_ERR_INVALID_CHARS
                      : MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  if ((flags & ~allowed) || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) return Fail(ERROR_INVALID_FLAGS);
  size_t n = srcBytes == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcBytes);
  rtl::String text;
  bool invalid = false;
  rtl::DecodeBytes(codePage, std::string_view(src, n), text, invalid);
  if (invalid && (flags & MB_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  return Deliver(text, dst, dstChars);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcChars, char* dst, int dstBytes,
                        const char* defaultChar, BOOL* usedDefaultChar) {
  if (BadArguments(codePage, src, srcChars, dst, dstBytes)) return Fail(ERROR_INVALID_PARAMETER);
  unsigned page = rtl::ResolveCodePage(codePage);
  bool unicodePage = page == CP_UTF8 || page == CP_UTF7;
  // The UTF pages have no default character.
  if (unicodePage && (defaultChar || usedDefaultChar)) return Fail(ERROR_INVALID_PARAMETER);
  DWORD allowed = unicodePage ? WC_ERR_INVALID_CHARS
                              : WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS;
  if (flags & ~allowed) return Fail(ERROR_INVALID_FLAGS);
  size_t n = srcChars == -1 ? std::char_traits<char16_t>::length(src) + 1 : static_cast<size_t>(srcChars);
  std::string bytes;
  bool substituted = false;
  rtl::EncodeText(codePage, std::u16string_view(src, n), defaultChar ? *defaultChar : '?', bytes, substituted);
  if (unicodePage && substituted && (flags & WC_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (usedDefaultChar) *usedDefaultChar = substituted ? TRUE : FALSE;
  return Deliver(bytes, dst, dstBytes);
}

UINT GetACP() { return rtl::SystemAnsiCodePage(); }
UINT GetOEMCP() { return rtl::SystemOemCodePage(); }
BOOL IsValidCodePage(UINT codePage) {
  return codePage != CP_ACP && codePage != CP_OEMCP && codePage != CP_MACCP && codePage != CP_THREAD_ACP &&
                 rtl::IsKnownCodePage(codePage)
             ? TRUE
             : FALSE;
}

}  // namespace win
