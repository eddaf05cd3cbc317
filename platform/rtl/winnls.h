#pragma once
// The platform's code page API: conversions between 8-bit code pages and UTF-16 with the platform's buffer rules.
// A length of -1 means "up to and including the terminating zero" (the count returned includes it); an output
// size of 0 asks for the required size without writing. Failures return 0 and set the thread's last error
// (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER, ERROR_INVALID_FLAGS, ERROR_NO_UNICODE_TRANSLATION).
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/wintypes.h"

namespace win {

// The same constants as the runtime library's, so code using both namespaces sees one name.
using rtl::CP_ACP, rtl::CP_OEMCP, rtl::CP_MACCP, rtl::CP_THREAD_ACP, rtl::CP_UTF7, rtl::CP_UTF8;

constexpr DWORD MB_PRECOMPOSED = 0x01;
constexpr DWORD MB_COMPOSITE = 0x02;
constexpr DWORD MB_USEGLYPHCHARS = 0x04;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

constexpr DWORD WC_DISCARDNS = 0x10;
constexpr DWORD WC_SEPCHARS = 0x20;
constexpr DWORD WC_DEFAULTCHAR = 0x40;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
constexpr DWORD WC_COMPOSITECHECK = 0x200;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

using rtl::ERROR_INVALID_PARAMETER;  // the thread's last error is the runtime library's (files.h)
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcBytes, WCHAR* dst, int dstChars);
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcChars, char* dst, int dstBytes,
                        const char* defaultChar, BOOL* usedDefaultChar);
UINT GetACP();    // 1251
UINT GetOEMCP();  // 866
BOOL IsValidCodePage(UINT codePage);

}  // namespace win
