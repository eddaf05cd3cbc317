// Code page conversions. 1251 and 866 (the system ANSI and OEM pages, used by every serial reply) go through
// fixed tables; UTF-8 has its own codec; every other page goes through iconv.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/rtl/codepage_internal.h"
#include "platform/rtl/strings.h"

static_assert(std::endian::native == std::endian::little, "iconv is driven with UTF-16LE");

namespace rtl {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Upper halves (0x80..0xFF). 0x98 of 1251 is unassigned; the platform maps it to U+0098, which keeps it lossless.
constexpr char16_t kCp1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

constexpr char16_t kCp866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// The decode table of a single-byte page, made when the program is built: a load a byte, no test.
constexpr std::array<char16_t, 256> DecodeTable(const char16_t (&upper)[128]) {
  std::array<char16_t, 256> decode{};
  for (int b = 0; b < 128; ++b) decode[b] = static_cast<char16_t>(b);
  for (int b = 0; b < 128; ++b) decode[0x80 + b] = upper[b];
  return decode;
}
constexpr std::array<char16_t, 256> kDecode1251 = DecodeTable(kCp1251), kDecode866 = DecodeTable(kCp866);

const std::array<char16_t, 256>& Decode(unsigned page) { return page == 866 ? kDecode866 : kDecode1251; }

// The encode table of a single-byte page: the byte of every code unit (0 = not representable), made the first time
// the page encodes. It lies in zeroed static storage that the system maps only where it is written: of its 64 KB the
// few blocks holding a character of the page, not the whole table.
template <const char16_t (&Upper)[128]>
const unsigned char* ReverseTable() {
  static unsigned char reverse[65536];
  static const bool made = [] {
    for (int b = 0; b < 128; ++b) reverse[b] = static_cast<unsigned char>(b);
    for (int b = 0; b < 128; ++b) reverse[Upper[b]] = static_cast<unsigned char>(0x80 + b);
    return true;
  }();
  (void)made;
  return reverse;
}

const unsigned char* Reverse(unsigned page) { return page == 866 ? ReverseTable<kCp866>() : ReverseTable<kCp1251>(); }

std::string IconvName(unsigned page) {
  static const std::map<unsigned, const char*> names = {
      {20127, "ASCII"},       {20866, "KOI8-R"},      {21866, "KOI8-U"},     {28591, "ISO-8859-1"},
      {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"},
      {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},
      {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {10000, "MACINTOSH"},  {10007, "MAC-CYRILLIC"},
      {50220, "ISO-2022-JP"}, {51932, "EUC-JP"},      {51949, "EUC-KR"},     {54936, "GB18030"},
      {936, "GBK"},           {950, "BIG5"},          {65000, "UTF-7"}};
  auto it = names.find(page);
  return it != names.end() ? it->second : "CP" + std::to_string(page);
}

bool IconvKnows(unsigned page) {
  static std::mutex mutex;
  static std::map<unsigned, bool> known;
  std::lock_guard lock(mutex);
  auto it = known.find(page);
  if (it != known.end()) return it->second;
  iconv_t cd = iconv_open("UTF-16LE", IconvName(page).c_str());
  bool ok = cd != reinterpret_cast<iconv_t>(-1);
  if (ok) iconv_close(cd);
  return known[page] = ok;
}

struct Iconv {
  iconv_t cd;
  Iconv(const std::string& to, const std::string& from) : cd(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

void DecodeUtf8(std::string_view in, String& out, bool& invalid) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  size_t n = in.size(), i = 0;
  out.reserve(out.size() + n);
  while (i < n) {
    unsigned c = p[i];
    if (c < 0x80) {
      out.push_back(static_cast<char16_t>(c));
      ++i;
      continue;
    }
    int len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    unsigned cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    int got = 1;
    for (; len && got < len && i + got < n; ++got) {
      unsigned b = p[i + got];
      // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
      unsigned lo = 0x80, hi = 0xBF;
      if (got == 1) {
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
      }
      if (b < lo || b > hi) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!len || got < len) {  // a maximal invalid subpart becomes one replacement character
      out.push_back(kReplacement);
      invalid = true;
      i += got;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
}

void EncodeUtf8(std::u16string_view in, std::string& out, bool& invalid) {
  out.reserve(out.size() + in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    unsigned c = in[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00);
      } else {
        c = kReplacement;
        invalid = true;
      }
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

// Runs iconv over the whole input; `onError` handles a bad position (EILSEQ, or EINVAL for a cut-off end) by
// appending its substitute and returning how many input bytes to skip.
template <typename Out, typename OnError>
void RunIconv(const std::string& to, const std::string& from, const char* data, size_t size, Out& out,
              OnError onError) {
  Iconv conv(to, from);
  if (conv.cd == reinterpret_cast<iconv_t>(-1)) return;
  char* src = const_cast<char*>(data);
  size_t left = size;
  char buf[4096];
  auto flushBuffer = [&](char* dst) {
    size_t bytes = dst - buf;
    out.append(reinterpret_cast<const typename Out::value_type*>(buf), bytes / sizeof(typename Out::value_type));
  };
  for (;;) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(conv.cd, &src, &left, &dst, &room);
    int err = r == static_cast<size_t>(-1) ? errno : 0;
    flushBuffer(dst);
    if (err == E2BIG) continue;
    if (err != EILSEQ && err != EINVAL) break;
    size_t skip = std::min(onError(src, left), left);
    src += skip;
    left -= skip;
  }
  char* dst = buf;
  size_t room = sizeof buf;
  iconv(conv.cd, nullptr, nullptr, &dst, &room);  // closing shift sequence of stateful pages
  flushBuffer(dst);
}

void DecodeIconv(unsigned page, std::string_view in, String& out, bool& invalid) {
  RunIconv("UTF-16LE", IconvName(page), in.data(), in.size(), out, [&](const char*, size_t left) {
    out.push_back(kReplacement);
    invalid = true;
    return size_t{1};
  });
}

void EncodeIconv(unsigned page, std::u16string_view in, char defaultChar, std::string& out, bool& usedDefault) {
  RunIconv(IconvName(page), "UTF-16LE", reinterpret_cast<const char*>(in.data()), in.size() * 2, out,
           [&](const char* src, size_t left) {
             out.push_back(defaultChar);
             usedDefault = true;
             char16_t unit[2] = {};
             std::memcpy(unit, src, std::min<size_t>(left, 4) & ~size_t{1});
             bool pair = left >= 4 && unit[0] >= 0xD800 && unit[0] <= 0xDBFF && unit[1] >= 0xDC00 && unit[1] <= 0xDFFF;
             return size_t{pair ? 4u : 2u};
           });
}

}  // namespace

unsigned ResolveCodePage(unsigned codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP: return 1251;
    case CP_OEMCP: return 866;
    case CP_MACCP: return 10000;
    default: return codePage;
  }
}

bool IsKnownCodePage(unsigned codePage) {
  unsigned page = ResolveCodePage(codePage);
  return page == 1251 || page == 866 || page == CP_UTF8 || IconvKnows(page);
}

bool DecodeSingleByte(unsigned codePage, std::string_view in, char16_t* out) {
  unsigned page = ResolveCodePage(codePage);
  if (page != 1251 && page != 866) return false;
  const auto& decode = Decode(page);
  char16_t* dst = out;
  const char* src = in.data();
  const char* const end = src + in.size();
  // Blocks of bytes widened together where all are ASCII, which both pages keep as it is: text is mostly ASCII.
  // Blocks of thirty-two while the text lasts, then of sixteen. A block's bytes are all read before its units are
  // written, and unit by unit where it is not all ASCII: the bytes may be in the upper half of the units.
  using Bytes = unsigned char __attribute__((vector_size(16)));
  using Units = char16_t __attribute__((vector_size(32)));
  const auto blocks = [&]<std::size_t N>() {
    for (; end - src >= static_cast<std::ptrdiff_t>(N); src += N, dst += N) {
      std::uint64_t words[N / 8];
      std::memcpy(words, src, sizeof words);
      std::uint64_t any = 0;
      for (const std::uint64_t w : words) any |= w;
      if (any & 0x8080808080808080ull) {
        for (std::size_t i = 0; i < N; ++i) dst[i] = decode[static_cast<unsigned char>(src[i])];
        continue;
      }
      for (std::size_t at = 0; at < N; at += 16) {
        Bytes bytes;
        std::memcpy(&bytes, src + at, sizeof bytes);
        const Units units = __builtin_convertvector(bytes, Units);
        std::memcpy(dst + at, &units, sizeof units);
      }
    }
  };
  blocks.operator()<32>();
  blocks.operator()<16>();
  for (; src < end; ++src) *dst++ = decode[static_cast<unsigned char>(*src)];
  return true;
}

bool DecodeBytes(unsigned codePage, std::string_view in, String& out, bool& invalid) {
  unsigned page = ResolveCodePage(codePage);
  if (page == 1251 || page == 866) {
    size_t start = out.size();
    out.resize(start + in.size());
    return DecodeSingleByte(page, in, out.data() + start);
  }
  if (page == CP_UTF8) {
    DecodeUtf8(in, out, invalid);
    return true;
  }
  if (!IconvKnows(page)) return false;
  DecodeIconv(page, in, out, invalid);
  return true;
}

namespace {
// Encodes `in` in a single-byte page into at most `max` bytes at dst; the bytes written.
size_t EncodeSingleByte(unsigned page, std::u16string_view in, char defaultChar, char* dst, size_t max,
                        bool& usedDefault) {
  const unsigned char* const reverse = Reverse(page);
  size_t n = 0;
  for (size_t i = 0; i < in.size() && n < max; ++i) {
    char16_t c = in[i];
    unsigned char b = reverse[c];
    if (b == 0 && c != 0) {
      b = static_cast<unsigned char>(defaultChar);
      usedDefault = true;
      // a surrogate pair is one character: one default character for both halves
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) ++i;
    }
    dst[n++] = static_cast<char>(b);
  }
  return n;
}
}  // namespace

bool EncodeText(unsigned codePage, std::u16string_view in, char defaultChar, std::string& out, bool& usedDefault) {
  unsigned page = ResolveCodePage(codePage);
  if (page == 1251 || page == 866) {
    size_t start = out.size();
    out.resize(start + in.size());
    out.resize(start + EncodeSingleByte(page, in, defaultChar, out.data() + start, in.size(), usedDefault));
    return true;
  }
  if (page == CP_UTF8) {
    EncodeUtf8(in, out, usedDefault);
    return true;
  }
  if (!IconvKnows(page)) return false;
  EncodeIconv(page, in, defaultChar, out, usedDefault);
  return true;
}

unsigned SystemAnsiCodePage() { return 1251; }
unsigned SystemOemCodePage() { return 866; }

String AnsiToString(std::string_view bytes, unsigned codePage) {
  String out;
  bool invalid = false;
  if (!DecodeBytes(codePage, bytes, out, invalid)) DecodeBytes(CP_ACP, bytes, out, invalid);
  return out;
}

AnsiString StringToAnsi(std::u16string_view text, unsigned codePage) {
  std::string out;
  bool used = false;
  if (!EncodeText(codePage, text, '?', out, used)) EncodeText(CP_ACP, text, '?', out, used);
  return out;
}

size_t StringToAnsiPrefix(std::u16string_view text, char* out, size_t max, unsigned codePage) {
  const unsigned page = ResolveCodePage(codePage);
  bool used = false;
  if (page == 1251 || page == 866) return EncodeSingleByte(page, text, '?', out, max, used);
  const AnsiString whole = StringToAnsi(text, codePage);
  const size_t n = std::min(whole.size(), max);
  std::memcpy(out, whole.data(), n);
  return n;
}

String Utf8ToString(std::string_view utf8) {
  String out;
  bool invalid = false;
  DecodeUtf8(utf8, out, invalid);
  return out;
}

std::string StringToUtf8(std::u16string_view text) {
  std::string out;
  bool invalid = false;
  EncodeUtf8(text, out, invalid);
  return out;
}

}  // namespace rtl
