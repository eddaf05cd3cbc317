#include "ftp/TamrelixMimeUtils.h"

#include <cstdint>

#include "ftp/TamrelixUtils.h"

namespace tmx {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for the alphabet, 64 for the pad, 255 for every other character.
std::uint8_t DecodeValue(rtl::Char ch) {
  static const auto table = [] {
    struct T {
      std::uint8_t v[128];
    } t{};
    for (auto& v : t.v) v = 255;
    for (int i = 0; i < 64; ++i) t.v[static_cast<unsigned char>(kAlphabet[i])] = std::uint8_t(i);
    t.v[int('=')] = 64;
    return t;
  }();
  unsigned low = ch & 0xFF;  // the low byte of the character, as the table is indexed
  return low < 128 ? table.v[low] : 255;
}

}  // namespace

rtl::AnsiString Base64EncodeBuffer(const void* data, std::size_t len) {
  auto p = static_cast<const std::uint8_t*>(data);
  rtl::AnsiString out;
  out.reserve((len + 2) / 3 * 4);
  for (std::size_t i = 0; i < len; i += 3) {
    std::uint32_t v = std::uint32_t(p[i]) << 16;
    if (i + 1 < len) v |= std::uint32_t(p[i + 1]) << 8;
    if (i + 2 < len) v |= p[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < len ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < len ? kAlphabet[v & 63] : '=';
  }
  return out;
}

rtl::AnsiString Base64EncodeA(const rtl::AnsiString& s) { return Base64EncodeBuffer(s.data(), s.size()); }

rtl::String Base64Encode(const rtl::String& text) { return UnicodeFromAnsi(Base64EncodeA(AnsiFromUnicode(text))); }

rtl::AnsiString Base64DecodeBytes(const rtl::String& text) {
  rtl::AnsiString out;
  std::size_t i = 0, n = text.size();
  while (i < n) {
    // Deliberate: any run of CR and LF between groups is passed over, not one character: a line break is CR LF, and
    // skipping only its CR would start the next group at the LF and decode every group after it shifted by one.
    if (text[i] == u'\r' || text[i] == u'\n') {
      ++i;
      continue;
    }
    if (i + 4 > n) break;  // an incomplete final group is ignored
    std::uint8_t c1 = DecodeValue(text[i]), c2 = DecodeValue(text[i + 1]), c3 = DecodeValue(text[i + 2]),
                 c4 = DecodeValue(text[i + 3]);
    out += char(std::uint8_t(c1 << 2 | (c2 >> 4 & 3)));
    if (c3 != 64) {
      out += char(std::uint8_t(c2 << 4 | (c3 >> 2 & 15)));
      if (c4 != 64) out += char(std::uint8_t(c3 << 6 | (c4 & 63)));
    }
    i += 4;
  }
  return out;
}

rtl::String Base64DecodeCP(const rtl::String& text, unsigned codePage) {
  return UnicodeFromAnsi(Base64DecodeBytes(text), codePage);
}

rtl::String Base64Decode(const rtl::String& text) { return Base64DecodeCP(text, 0); }

}  // namespace tmx
