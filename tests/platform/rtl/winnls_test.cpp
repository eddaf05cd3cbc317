#include "platform/rtl/winnls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using rtl::String;

TEST(WinNls, SizeQueriesAndTerminatorFollowThePlatform) {
  using namespace win;
  EXPECT_EQ(GetACP(), 1251u);
  EXPECT_EQ(GetOEMCP(), 866u);

  const char* ansi = "\xD2\xE5\xF1\xF2";                               // "Тест"
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0), 5);  // counts the terminator
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, ansi, 4, nullptr, 0), 4);
  WCHAR wide[8] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 8), 5);
  EXPECT_EQ(String(wide), u"Тест");

  const WCHAR* text = u"Тест";
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), 9);
  char out[16];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, text, 4, out, 16, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(out, 5), "\x92\xA5\xE1\xE2x");  // no terminator when the length is given

  BOOL used = FALSE;
  const char dflt = '#';
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a中", 2, out, 16, &dflt, &used), 2);
  EXPECT_EQ(std::string(out, 2), "a#");
  EXPECT_EQ(used, TRUE);
}

TEST(WinNls, FailuresReturnZeroWithTheLastError) {
  using namespace win;
  using win::ERROR_INSUFFICIENT_BUFFER, win::ERROR_INVALID_FLAGS, win::ERROR_INVALID_PARAMETER,
      win::ERROR_NO_UNICODE_TRANSLATION;
  WCHAR wide[2];
  char narrow[2];
  BOOL used;
  char dflt = '?';
  struct Case {
    const char* what;
    std::function<int()> call;
    DWORD error;
  } cases[] = {
      {"small buffer", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 2); }, ERROR_INSUFFICIENT_BUFFER},
      {"zero length", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 2); }, ERROR_INVALID_PARAMETER},
      {"null source", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 3, wide, 2); }, ERROR_INVALID_PARAMETER},
      {"unknown page", [&] { return MultiByteToWideChar(54321, 0, "a", 1, wide, 2); }, ERROR_INVALID_PARAMETER},
      {"invalid utf-8", [&] { return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", 1, wide, 2); },
       ERROR_NO_UNICODE_TRANSLATION},
      {"flags on utf-8", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 2); },
       ERROR_INVALID_FLAGS},
      {"small narrow buffer", [&] { return WideCharToMultiByte(CP_ACP, 0, u"abc", 3, narrow, 2, nullptr, nullptr); },
       ERROR_INSUFFICIENT_BUFFER},
      {"default char with utf-8", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 2, &dflt, &used); },
       ERROR_INVALID_PARAMETER},
      {"lone surrogate",
       [&] { return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, narrow, 2, nullptr, nullptr); },
       ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const auto& c : cases) {
    rtl::SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(rtl::GetLastError(), c.error) << c.what;
  }
  // Without the flag, bad input converts with replacements.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xFF", 1, wide, 2), 1);
  EXPECT_EQ(wide[0], 0xFFFD);
}

}  // namespace
