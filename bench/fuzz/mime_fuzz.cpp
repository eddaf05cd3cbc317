// Fuzz target for the charset and MIME routines: the code page conversions of the server and proxy texts, the
// UTF-8 check, the charset table and Base64. The first byte chooses a charset of the table (its code page) and bit
// 7 of the second how the rest is taken: as 8-bit text in that code page, or as the UTF-16 text of its byte pairs.
// Nothing may escape; the conversions keep to their buffers; Base64 gives back what it encoded, and decodes any
// text without reading past it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/fuzz/fuzz_check.h"
#include "ftp/TamrelixCharsetUtils.h"
#include "ftp/TamrelixMimeUtils.h"
#include "ftp/TamrelixUtils.h"

namespace {

using namespace tmx;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BuildMimeCharsetTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 65536) return 0;
  const auto& table = MimeCharsetTable();
  check(!table.empty());
  const TCharsetInfo& charset = table[data[0] % table.size()];
  const unsigned codePage = charset.CodePage;
  const bool wide = data[1] & 0x80;
  const AnsiString bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  const int n = int(bytes.size());
  check(CodePageToMimeCharset(codePage) != TMimeCharset::CS_LAST_ITEM);

  String text;
  if (wide) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      text += Char(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
  } else {
    text = UnicodeFromAnsi(bytes, codePage);
    // The counting call and the filling call agree, and a buffer too small is never written past.
    const int need = DecodeLocaleChars(codePage, 0, bytes.data(), n, nullptr, 0);
    check(need >= 0);
    if (need > 0) {
      std::vector<Char> buf(std::size_t(need) + 1, u'#');
      check(DecodeLocaleChars(codePage, 0, bytes.data(), n, buf.data(), need) == need);
      check(buf[std::size_t(need)] == u'#');
      if (need > 1) {
        std::vector<Char> small(std::size_t(need / 2) + 1, u'#');
        DecodeLocaleChars(codePage, 0, bytes.data(), n, small.data(), need / 2);
        check(small[std::size_t(need / 2)] == u'#');
      }
    }
    const int utf8 = CheckUtf8Bytes(bytes.data(), n);
    check(utf8 >= 0 && utf8 <= 2);
    if (utf8 < 2) {
      // What the check takes for UTF-8 decodes; it also passes encoded surrogates and code points past the
      // last plane, which the decoder replaces, so only the rest comes back byte for byte.
      const String u = UnicodeFromAnsi(bytes, 65001);
      check(!u.empty() || bytes.empty());
      if (utf8 == 0) check(u.size() == bytes.size());
      bool replaced = false;
      for (std::size_t i = 0; i < u.size(); ++i) {
        const bool high = u[i] >= 0xD800 && u[i] < 0xDC00, low = u[i] >= 0xDC00 && u[i] < 0xE000;
        if (u[i] == 0xFFFD || low || (high && (i + 1 == u.size() || u[i + 1] < 0xDC00 || u[i + 1] >= 0xE000)))
          replaced = true;
        if (high) ++i;
      }
      if (!replaced) check(AnsiFromUnicode(u, 65001) == bytes);
    }
  }
  const AnsiString back = AnsiFromUnicode(text, codePage);
  const int need = EncodeLocaleChars(codePage, 0, text.data(), int(text.size()), nullptr, 0);
  check(need >= 0);
  if (need > 0) {
    std::vector<char> buf(std::size_t(need) + 1, '#');
    check(EncodeLocaleChars(codePage, 0, text.data(), int(text.size()), buf.data(), need) == need);
    check(buf[std::size_t(need)] == '#');
  }
  (void)back;

  check(Base64DecodeBytes(UnicodeFromAnsi(Base64EncodeA(bytes))) == bytes);
  check(Base64DecodeBytes(text).size() <= text.size());
  Base64DecodeCP(text, codePage);
  return 0;
}
