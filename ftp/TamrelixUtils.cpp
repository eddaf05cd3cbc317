#include "ftp/TamrelixUtils.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ftp/auth/TamrelixMD5.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/winnls.h"

namespace tmx {

const void* FtpClientDataSocket = nullptr;

// ---- clock and thread --------------------------------------------------------------------------------

std::uint32_t ReadTickCount() { return rtl::clock::TickCount(); }

std::uint32_t ReadTickCountNonZero() {
  std::uint32_t t = ReadTickCount();
  return (t == 0 || t == 0xFFFFFFFFu) ? 1 : t;
}

std::uint32_t ReadCurrentThreadId() { return static_cast<std::uint32_t>(gettid()); }

void NameThreadForDebug(const AnsiString& name, std::uint32_t threadId) {
  if (threadId != 0xFFFFFFFFu && threadId != ReadCurrentThreadId()) return;  // only the caller can be named here
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

int LocalTimeZoneBias() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return 0;
  return static_cast<int>(-local.tm_gmtoff / 60);
}

// ---- code pages --------------------------------------------------------------------------------------

int EncodeLocaleChars(unsigned codePage, std::uint32_t flags, const Char* text, int len, char* buf, int bufSize,
                      const char* defaultChar, int* usedDefault) {
  win::BOOL used = 0;
  int n = win::WideCharToMultiByte(codePage, flags, reinterpret_cast<const win::WCHAR*>(text), len, buf, bufSize,
                                   defaultChar, usedDefault ? &used : nullptr);
  if (usedDefault) *usedDefault = used;
  return n;
}

int DecodeLocaleChars(unsigned codePage, std::uint32_t flags, const char* text, int len, Char* buf, int bufSize) {
  return win::MultiByteToWideChar(codePage, flags, text, len, reinterpret_cast<win::WCHAR*>(buf), bufSize);
}

unsigned SystemAnsiCodePage() { return win::GetACP(); }

AnsiString AnsiFromUnicode(const String& text, unsigned codePage, bool /*setCodePage*/) {
  if (text.empty()) return {};
  int len = static_cast<int>(text.size());
  int n = EncodeLocaleChars(codePage, 0, text.data(), len, nullptr, 0);
  if (n <= 0) return {};
  AnsiString out(static_cast<std::size_t>(n), '\0');
  n = EncodeLocaleChars(codePage, 0, text.data(), len, out.data(), n);
  out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return out;
}

String UnicodeFromAnsi(const AnsiString& text, unsigned codePage) {
  if (text.empty()) return {};
  int len = static_cast<int>(text.size());
  int n = DecodeLocaleChars(codePage, 0, text.data(), len, nullptr, 0);
  if (n <= 0) return {};
  String out(static_cast<std::size_t>(n), u'\0');
  n = DecodeLocaleChars(codePage, 0, text.data(), len, out.data(), n);
  out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return out;
}

// ---- numbers, characters, bytes ----------------------------------------------------------------------

namespace {
template <typename C>
std::int32_t ParseDecimal(const C* p, const C* end) {
  std::uint32_t v = 0;  // wraps like the 32-bit original, without undefined overflow
  while (p != end && *p == C(' ')) ++p;
  while (p != end && *p >= C('0') && *p <= C('9')) v = v * 10 + static_cast<std::uint32_t>(*p++ - C('0'));
  return static_cast<std::int32_t>(v);
}
}  // namespace

std::int32_t ParseDecimalAnsi(const char* text) { return text ? ParseDecimal(text, text + std::strlen(text)) : 0; }

std::int32_t ParseDecimalW(const String& text) { return ParseDecimal(text.data(), text.data() + text.size()); }

int HexDigitValueW(Char ch) { return (ch >= u'0' && ch <= u'9') ? ch - u'0' : (ch & 15) + 9; }
int HexDigitValueA(char ch) { return (ch >= '0' && ch <= '9') ? ch - '0' : (ch & 15) + 9; }
bool IsHexDigitW(Char ch) {
  return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}
bool IsHexDigitA(char ch) { return IsHexDigitW(static_cast<unsigned char>(ch)); }
bool IsDigitW(Char ch) { return ch >= u'0' && ch <= u'9'; }
bool IsCrOrLfA(char ch) { return ch == '\r' || ch == '\n'; }
bool IsBlankW(Char ch) { return ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u' '; }

const Char* SkipBlanksW(const Char* p) {
  while (*p && IsBlankW(*p)) ++p;
  return p;
}

// Deliberate: a NUL separator writes none, where 3 x len - 1 characters would always be written: a NUL inside the text
// would cut it short for anything that reads it as a C string (log lines, the platform's text calls), and this way
// plain hex (BytesToHex) is the same routine rather than a copy of it.
String BytesToHexSeparated(const void* data, int len, Char separator) {
  static const char16_t hex[] = u"0123456789ABCDEF";
  String s;
  if (len <= 0 || !data) return s;
  auto p = static_cast<const std::uint8_t*>(data);
  for (int i = 0; i < len; ++i) {
    if (i > 0 && separator) s += separator;
    s += hex[p[i] >> 4];
    s += hex[p[i] & 15];
  }
  return s;
}

String BytesToHex(const void* data, int len) { return BytesToHexSeparated(data, len, u'\0'); }

AnsiString IntToStrA(std::int32_t value) { return std::to_string(value); }

std::uint16_t SwapBytes16(std::uint16_t value) { return static_cast<std::uint16_t>((value >> 8) | (value << 8)); }

void SwapBytes32Array(const void* source, void* dest, int count) {
  auto s = static_cast<const std::uint8_t*>(source);
  auto d = static_cast<std::uint8_t*>(dest);
  for (int i = 0; i < count; ++i, s += 4, d += 4) {
    std::uint8_t w[4] = {s[3], s[2], s[1], s[0]};  // source and dest may be the same words
    std::memcpy(d, w, 4);
  }
}

std::uint64_t SwapBytes64(std::uint64_t value) { return __builtin_bswap64(value); }

int CheckUtf8Bytes(const void* data, int len) {
  auto p = static_cast<const std::uint8_t*>(data);
  int result = 0, need = 0;
  std::uint8_t mask = 0;
  for (int i = 0; i < len; ++i) {
    std::uint8_t b = p[i];
    if (need > 0) {
      if ((b & 0xC0) != 0x80) return 2;
      if (mask != 0) {
        if ((b & mask) == 0) return 2;  // over-long form
        mask = 0;
      }
      --need;
      result = 1;
    } else if (b < 0x80) {
    } else if ((b & 0xE0) == 0xC0) {
      if ((b & 0x1E) == 0) return 2;
      need = 1;
    } else if ((b & 0xF0) == 0xE0) {
      if ((b & 0x0F) == 0) mask = 0x20;
      need = 2;
    } else if ((b & 0xF8) == 0xF0) {
      if ((b & 0x07) == 0) mask = 0x30;
      need = 3;
    } else {
      return 2;
    }
  }
  return need != 0 ? 2 : result;
}

// ---- strings -----------------------------------------------------------------------------------------

namespace {
template <typename S>
S TrimControls(const S& s) {
  std::size_t b = 0, e = s.size();
  auto blank = [](auto c) {
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<decltype(c)>>(c)) <= 32;
  };
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}
template <typename S>
S MapAscii(S s, typename S::value_type from, typename S::value_type to) {
  for (auto& c : s)
    if (c >= from && c <= to) c = static_cast<typename S::value_type>(c ^ 0x20);
  return s;
}
Char FoldAscii(Char c) { return (c >= u'A' && c <= u'Z') ? Char(c + 32) : c; }
}  // namespace

AnsiString TrimA(const AnsiString& s) { return TrimControls(s); }
AnsiString LowerCaseA(const AnsiString& s) { return MapAscii(s, 'A', 'Z'); }
String TrimUnicode(const String& s) { return TrimControls(s); }
String LowerCaseUnicode(const String& s) { return MapAscii(s, u'A', u'Z'); }
String UpperCaseUnicode(const String& s) { return MapAscii(s, u'a', u'z'); }

int CompareTextW(const String& s1, const String& s2) {
  std::size_t n = std::min(s1.size(), s2.size());
  for (std::size_t i = 0; i < n; ++i) {
    int d = int(FoldAscii(s1[i])) - int(FoldAscii(s2[i]));
    if (d != 0) return d;
  }
  return int(s1.size()) - int(s2.size());
}

int CompareStrExact(const String& s1, const String& s2) { return s1.compare(s2); }

int AnsiPCharLength(const char* s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

// ---- files -------------------------------------------------------------------------------------------

rtl::THandle FileCreateW(const String& fileName, std::uint32_t /*rights*/) {
  return rtl::FileCreate(fileName, rtl::fmShareExclusive);
}

rtl::THandle FileOpenW(const String& fileName, std::uint32_t mode) {
  if ((mode & 3) > rtl::fmOpenReadWrite || (mode & 0xF0) > rtl::fmShareDenyNone) return rtl::INVALID_FILE_HANDLE;
  return rtl::FileOpen(fileName, mode & 0xF3);
}

std::int64_t FileTimeToInt64(const rtl::FILETIME& ft) {
  return static_cast<std::int64_t>(std::uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime);
}

rtl::TDateTime FileTimeToDateTime(const rtl::FILETIME& ft) {
  return static_cast<double>(FileTimeToInt64(ft)) / 864000000000.0 - 109205.0;
}

bool GetFileSizeAndTime(const String& fileName, rtl::TDateTime& dateTime, std::int64_t& size) {
  size = -1;
  dateTime = 0;
  rtl::TSearchRec rec;
  bool found = rtl::FindFirst(fileName, rtl::faAnyFile, rec) == 0;
  if (found) {
    size = static_cast<std::int64_t>(std::uint64_t(rec.FindData.nFileSizeHigh) << 32 | rec.FindData.nFileSizeLow);
    dateTime = FileTimeToDateTime(rec.FindData.ftLastWriteTime);
  }
  rtl::FindClose(rec);
  return found;
}

std::int64_t FileSizeByName(const String& fileName) {
  rtl::TDateTime t;
  std::int64_t size;
  GetFileSizeAndTime(fileName, t, size);
  return size;
}

bool ReadFileVersionInfo(const String&, String& fileVersion, String& fileDescription) {
  fileVersion.clear();
  fileDescription.clear();
  return false;
}

int VerifyFileSignature(const String&, bool, bool, String& msg) {
  msg = u"WinVerifyTrust Not Found";
  return -1;
}

// ---- random numbers ----------------------------------------------------------------------------------

bool CryptRandomBytes(void* buffer, int len) {
  return len >= 0 && rtl::RandomBytes(buffer, static_cast<std::size_t>(len));
}

std::uint32_t RandomSeed() {
  TMD5Context ctx;
  TMD5Digest digest;
  MD5Init(ctx);
  std::uint64_t v = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  MD5Update(ctx, &v, sizeof v);
  if (CryptRandomBytes(&v, sizeof v)) MD5Update(ctx, &v, sizeof v);
  MD5Final(digest, ctx);
  for (int i = 0; i < 12; ++i) {
    std::uint32_t s = digest[i] | digest[i + 1] << 8 | digest[i + 2] << 16 | std::uint32_t(digest[i + 3]) << 24;
    if (s != 0) return s;
  }
  return 0x92D68CA2u;
}

namespace {
std::atomic<std::uint32_t> gRandomState{0};  // unlocked as before; atomic only so concurrent use is defined
}

std::uint32_t RandomBelow(std::uint32_t n) {
  std::uint32_t s = gRandomState.load(std::memory_order_relaxed);
  if (s == 0) s = RandomSeed();
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  gRandomState.store(s, std::memory_order_relaxed);
  return static_cast<std::uint32_t>((std::uint64_t(n) * s) >> 32);
}

// ---- other -------------------------------------------------------------------------------------------

String FormatByteCount(bool withUnitWord, std::int64_t count) {
  constexpr std::int64_t G = 1073741824, M = 1048576, K = 1024;
  struct Row {
    bool hit;
    int decimals;
    double value;
    const char* unit;
  };
  const Row rows[] = {
      {count / 100 >= G, 0, double(count) / G, "G"},  {count / 10 >= G, 1, double(count) / G, "G"},
      {count >= G, 2, double(count) / G, "G"},        {count >= 104857600, 0, double(count) / M, "M"},
      {count >= 10485760, 1, double(count) / M, "M"}, {count >= M, 2, double(count) / M, "M"},
      {count >= 102400, 0, double(count) / K, "K"},   {count >= 10240, 1, double(count) / K, "K"},
      {count >= K, 2, double(count) / K, "K"},        {true, 0, double(count), ""},
  };
  const Row* r = rows;
  while (!r->hit) ++r;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%5.*f", r->decimals, r->value);
  String number = TrimUnicode(rtl::AnsiToString(buf));
  for (auto& c : number)
    if (c == u'.') c = rtl::FormatSettings().DecimalSeparator;
  String unit = rtl::AnsiToString(r->unit);
  return withUnitWord ? number + u" " + unit + u"bytes" : number + unit;
}

int ParseAlpnList(const std::uint8_t* data, int size, std::vector<String>* list) {
  if (!list) return 0;
  list->clear();
  int pos = 0;
  while (pos < size) {
    int len = data[pos];
    if (len == 0 || pos + 1 + len > size) return 0;  // an entry running past the end is refused like an empty one
    ++pos;
    list->push_back(rtl::AnsiToString(std::string_view(reinterpret_cast<const char*>(data + pos), std::size_t(len))));
    pos += len;
  }
  return static_cast<int>(list->size());
}

int BuildAlpnList(const std::vector<String>* list, std::vector<std::uint8_t>& data) {
  if (!list || list->empty()) return 0;
  int total = 0;
  for (auto& s : *list) {
    if (s.size() > 255) return 0;  // its length does not fit the one-byte prefix
    total += static_cast<int>(s.size()) + 1;
  }
  data.assign(static_cast<std::size_t>(total), 0);
  std::size_t pos = 0;
  for (auto& s : *list) {
    if (s.empty()) continue;  // leaves its zero byte at the end
    data[pos++] = static_cast<std::uint8_t>(s.size());
    for (Char c : s) data[pos++] = static_cast<std::uint8_t>(c);
  }
  return total;
}

}  // namespace tmx
