// String, number and format routines with the platform's semantics (1-based positions, clamping, its texts).
#include "platform/rtl/strings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "platform/rtl/charcase.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/text_internal.h"

namespace rtl {
namespace {

template <typename S>
S CopyOf(const S& s, int index, int count) {
  // The platform clamps the start to 1 without shortening the count: Copy("abc", 0, 2) = "ab".
  Int64 start = std::max(index, 1) - 1, n = count;
  if (start >= static_cast<Int64>(s.size()) || n <= 0) return S();
  return s.substr(static_cast<size_t>(start),
                  static_cast<size_t>(std::min<Int64>(n, static_cast<Int64>(s.size()) - start)));
}

template <typename S>
int PosOf(const S& sub, const S& s, int offset) {
  if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  size_t at = s.find(sub, static_cast<size_t>(offset - 1));
  return at == S::npos ? 0 : static_cast<int>(at + 1);
}

template <typename S>
void DeleteFrom(S& s, int index, int count) {
  if (index < 1 || static_cast<size_t>(index) > s.size() || count <= 0) return;
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

template <typename S>
void InsertInto(const S& sub, S& s, int index) {
  size_t at = static_cast<size_t>(std::clamp<Int64>(index, 1, static_cast<Int64>(s.size()) + 1) - 1);
  s.insert(at, sub);
}

template <typename S>
S Trimmed(const S& s, bool left, bool right) {
  size_t b = 0, e = s.size();
  auto blank = [](auto c) { return static_cast<unsigned>(c) <= ' '; };
  if (left)
    while (b < e && blank(s[b])) ++b;
  if (right)
    while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

template <typename S, typename F>
S Mapped(const S& s, F f) {
  S r(s);
  for (auto& c : r) c = f(c);
  return r;
}

// Letters of the scripts the console shows (Latin, Greek, Cyrillic); everything else is left alone.
// `upper` selects the direction. Pairs in the extended blocks alternate upper/lower.
char16_t MapCase(char16_t c, bool upper) {
  auto pair = [&](bool evenIsUpper) -> char16_t {  // the capital always comes first in its pair
    bool isUpper = ((c & 1) == 0) == evenIsUpper;
    if (isUpper == upper) return c;
    return static_cast<char16_t>(upper ? c - 1 : c + 1);
  };
  if (c < 0x80) return upper ? AsciiUpper(c) : AsciiLower(c);
  if (c >= 0xC0 && c <= 0xFE && c != 0xD7 && c != 0xF7) {
    if (c == 0xDF) return c;
    bool isUpper = c < 0xE0;
    return isUpper == upper ? c : static_cast<char16_t>(upper ? c - 0x20 : c + 0x20);
  }
  if (c == 0xFF) return upper ? 0x178 : c;
  if (c == 0x178) return upper ? c : 0xFF;
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return pair(true);
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return pair(false);
  if ((c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)) {
    bool isUpper = c <= 0x3A9;
    return isUpper == upper ? c : static_cast<char16_t>(upper ? c - 0x20 : c + 0x20);
  }
  if (c >= 0x400 && c <= 0x44F) {
    bool isUpper = c < 0x430;
    return isUpper == upper ? c : static_cast<char16_t>(upper ? c - 0x20 : c + 0x20);
  }
  if (c >= 0x450 && c <= 0x45F) return upper ? static_cast<char16_t>(c - 0x50) : c;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF)) return pair(true);
  if (c >= 0x4C1 && c <= 0x4CE) return pair(false);
  return c;
}

template <typename S>
int CompareAsciiText(const S& a, const S& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int d = static_cast<int>(static_cast<std::make_unsigned_t<typename S::value_type>>(AsciiUpper(a[i]))) -
            static_cast<int>(static_cast<std::make_unsigned_t<typename S::value_type>>(AsciiUpper(b[i])));
    if (d) return d;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

template <typename S, typename Fold>
S ReplaceIn(const S& s, const S& oldPattern, const S& newPattern, unsigned flags, Fold fold) {
  if (oldPattern.empty()) return s;
  bool ignoreCase = flags & rfIgnoreCase;
  S hay = ignoreCase ? Mapped(s, fold) : S();
  S needle = ignoreCase ? Mapped(oldPattern, fold) : S();
  const S& h = ignoreCase ? hay : s;
  const S& p = ignoreCase ? needle : oldPattern;
  S out;
  size_t from = 0;
  for (;;) {
    size_t at = h.find(p, from);
    if (at == S::npos) break;
    out.append(s, from, at - from);
    out.append(newPattern);
    from = at + p.size();
    if (!(flags & rfReplaceAll)) break;
  }
  out.append(s, from, S::npos);
  return out;
}

// ---- integers ----------------------------------------------------------------------------------------

// The platform's Val: leading spaces, a sign, "$", "x" or "0x" for hexadecimal, then digits to the end.
// Hexadecimal may use the full unsigned width (StrToInt("$FFFFFFFF") = -1); decimal must fit the signed range.
template <typename C>
bool ParseInteger(std::basic_string_view<C> s, int bits, Int64& out) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  bool hex = false;
  if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) return false;
  UInt64 limit =
      hex ? (bits == 64 ? ~UInt64{0} : (UInt64{1} << bits) - 1) : (UInt64{1} << (bits - 1)) - (negative ? 0 : 1);
  UInt64 v = 0;
  for (; i < n; ++i) {
    unsigned c = static_cast<unsigned>(s[i]), d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    unsigned base = hex ? 16 : 10;
    if (v > (limit - d) / base) return false;
    v = v * base + d;
  }
  if (hex && bits == 32) v = static_cast<UInt64>(static_cast<Int64>(static_cast<Integer>(static_cast<Cardinal>(v))));
  out = negative ? static_cast<Int64>(0 - v) : static_cast<Int64>(v);
  return true;
}

}  // namespace

// The 0x400..0x40F capitals lower into 0x450..0x45F, not into 0x430.. (handled before the main block).
char16_t LowerChar(char16_t c) {
  return c >= 0x400 && c <= 0x40F ? static_cast<char16_t>(c + 0x50) : MapCase(c, false);
}
char16_t UpperChar(char16_t c) { return MapCase(c, true); }

[[noreturn]] void NotAnInteger(const String& s) {
  throw EConvertError(u"'" + s + u"' не является допустимым целым значением");
}

namespace {

template <typename C>
std::basic_string<C> Hex(UInt64 v, int digits) {
  std::basic_string<C> r;
  do {
    r.insert(r.begin(), static_cast<C>("0123456789ABCDEF"[v & 15]));
    v >>= 4;
  } while (v);
  if (digits > static_cast<int>(r.size())) r.insert(0, static_cast<size_t>(digits) - r.size(), C('0'));
  return r;
}

template <typename C>
std::basic_string<C> Decimal(UInt64 v) {
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::basic_string<C>(buf, end);
}

String Widen(std::string_view ascii) { return String(ascii.begin(), ascii.end()); }

// ---- floating point text -----------------------------------------------------------------------------

constexpr int kMaxDigits = 18;

// value = 0.digits x 10^exponent; no digits means zero. Digits are the value's first 18 significant digits
// rounded half away from zero to at most `precision` digits and `decimals` places after the point.
struct DecimalDigits {
  bool negative = false;
  int exponent = 0;
  std::string digits;
};

// A fixed-point rounding at `decimals` places found exactly in integers, which costs far less than finding 18
// digits: value = m x 2^e, so value x 10^decimals = m x 5^decimals x 2^(decimals + e). The 18 digits round the same
// unless they reach a half the value falls just short of: false there, and when more than 13 digits would be kept.
bool FixedExactly(double v, int decimals, DecimalDigits& d) {
  static constexpr auto kPow5 = [] {
    std::array<std::uint64_t, kMaxDigits + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kMaxDigits; ++i) p[i] = p[i - 1] * 5;
    return p;
  }();
  if (!std::isfinite(v) || decimals < 0 || decimals > kMaxDigits) return false;
  int e2 = 0;
  const auto m = static_cast<std::uint64_t>(std::ldexp(std::frexp(std::fabs(v), &e2), 53));
  const int shift = 53 - e2 - decimals;  // value x 10^decimals = m x 5^decimals / 2^shift
  if (shift <= 0 || shift > 120) return false;
  using U128 = unsigned __int128;
  const U128 p = U128(m) * kPow5[decimals], one = U128(1) << shift, half = one >> 1;
  const U128 whole = p >> shift, part = p & (one - 1);
  // The 18 digits lie within 5e-5 of a unit of the value when at most 14 are kept.
  if (whole >= 10'000'000'000'000u || (part < half && half - part <= one / 10000)) return false;
  const std::uint64_t n = static_cast<std::uint64_t>(whole) + (part >= half);
  if (n == 0) {
    d = DecimalDigits{};
    return true;
  }
  char buf[24];
  char* end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  d.exponent = static_cast<int>(end - buf) - decimals;
  while (end[-1] == '0') --end;
  d.digits.assign(buf, end);
  d.negative = v < 0;
  return true;
}

DecimalDigits ToDecimal(double v, int precision, int decimals) {
  DecimalDigits d;
  if (v == 0) return d;
  if (precision >= kMaxDigits && FixedExactly(v, decimals, d)) return d;
  char buf[64];
  auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, kMaxDigits - 1).ptr;
  std::string_view text(buf, end - buf);  // "d.ddddddddddddddddde+XX"
  size_t e = text.find('e');
  std::string all(1, text[0]);
  all.append(text.substr(2, e - 2));
  int exp10 = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exp10);
  d.exponent = exp10 + 1;
  int keep = static_cast<int>(std::min<Int64>(std::min(precision, kMaxDigits), Int64{d.exponent} + decimals));
  if (keep < 0) return DecimalDigits{};
  bool up = keep < static_cast<int>(all.size()) && all[keep] >= '5';
  all.resize(static_cast<size_t>(keep));
  if (up) {
    int j = keep - 1;
    while (j >= 0 && all[j] == '9') all[j--] = '0';
    if (j < 0) {
      all.insert(all.begin(), '1');
      ++d.exponent;
    } else {
      ++all[j];
    }
  }
  while (!all.empty() && all.back() == '0') all.pop_back();
  if (all.empty()) return DecimalDigits{};
  d.negative = v < 0;
  d.digits = std::move(all);
  return d;
}

char16_t DigitAt(const DecimalDigits& d, Int64 k) {
  return k >= 0 && k < static_cast<Int64>(d.digits.size()) ? d.digits[k] : u'0';
}

String FixedText(const DecimalDigits& d, int decimals, const TFormatSettings& fs, bool thousands) {
  String r;
  int intDigits = std::max(d.exponent, 1);
  for (int k = 0; k < intDigits; ++k) {
    if (thousands && k > 0 && (intDigits - k) % 3 == 0) r.push_back(fs.ThousandSeparator);
    r.push_back(d.exponent > 0 ? DigitAt(d, k) : u'0');
  }
  if (decimals > 0) {
    r.push_back(fs.DecimalSeparator);
    for (int k = 0; k < decimals; ++k) r.push_back(DigitAt(d, Int64{d.exponent} + k));
  }
  return d.negative ? u"-" + r : r;
}

String ExponentPart(int e, int minDigits, bool plusSign) {
  String r(1, u'E');
  if (e < 0)
    r.push_back(u'-');
  else if (plusSign)
    r.push_back(u'+');
  String digits = Decimal<char16_t>(static_cast<UInt64>(std::abs(e)));
  if (static_cast<int>(digits.size()) < minDigits) r.append(static_cast<size_t>(minDigits) - digits.size(), u'0');
  return r + digits;
}

// "%e": precision significant digits, always with a signed exponent of at least three digits.
String ScientificText(const DecimalDigits& d, int precision, const TFormatSettings& fs) {
  String r = d.negative ? u"-" : u"";
  r.push_back(DigitAt(d, 0));
  if (precision > 1) {
    r.push_back(fs.DecimalSeparator);
    for (int k = 1; k < precision; ++k) r.push_back(DigitAt(d, k));
  }
  return r + ExponentPart(d.digits.empty() ? 0 : d.exponent - 1, 3, true);
}

// The platform's general format: fixed notation unless the number needs more than `precision` integer
// digits or is below 0.0001; no trailing zeros; the exponent has a sign only when negative.
String GeneralText(const DecimalDigits& d, int precision, int expDigits, const TFormatSettings& fs) {
  if (d.digits.empty()) return u"0";
  String r = d.negative ? u"-" : u"";
  int n = static_cast<int>(d.digits.size());
  if (d.exponent > precision || d.exponent < -3) {
    r.push_back(d.digits[0]);
    if (n > 1) {
      r.push_back(fs.DecimalSeparator);
      r.append(d.digits.begin() + 1, d.digits.end());
    }
    return r + ExponentPart(d.exponent - 1, expDigits, false);
  }
  if (d.exponent <= 0) {
    r += u"0";
    r.push_back(fs.DecimalSeparator);
    r.append(static_cast<size_t>(-d.exponent), u'0');
    r.append(d.digits.begin(), d.digits.end());
    return r;
  }
  for (int k = 0; k < d.exponent; ++k) r.push_back(DigitAt(d, k));
  if (n > d.exponent) {
    r.push_back(fs.DecimalSeparator);
    r.append(d.digits.begin() + d.exponent, d.digits.end());
  }
  return r;
}

// NaN and infinities print as the platform prints them in every float format.
bool SpecialText(double v, String& out) {
  if (std::isnan(v))
    out = u"NAN";
  else if (std::isinf(v))
    out = v < 0 ? u"-INF" : u"INF";
  else
    return false;
  return true;
}

String CurrencyText(double v, int decimals, const TFormatSettings& fs) {
  DecimalDigits d = ToDecimal(v, kMaxDigits, decimals);
  bool negative = d.negative;
  d.negative = false;
  String n = FixedText(d, decimals, fs, true);
  const String& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat & 3) {
      case 0: return c + n;
      case 1: return n + c;
      case 2: return c + u" " + n;
      default: return n + u" " + c;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0: return u"(" + c + n + u")";
    case 1: return u"-" + c + n;
    case 2: return c + u"-" + n;
    case 3: return c + n + u"-";
    case 4: return u"(" + n + c + u")";
    case 5: return u"-" + n + c;
    case 6: return n + u"-" + c;
    case 7: return n + c + u"-";
    case 9: return u"-" + c + u" " + n;
    case 10: return n + u" " + c + u"-";
    case 11: return c + u" " + n + u"-";
    case 12: return c + u" -" + n;
    case 13: return n + u"- " + c;
    case 14: return u"(" + c + u" " + n + u")";
    case 15: return u"(" + n + u" " + c + u")";
    default: return u"-" + n + u" " + c;
  }
}

// TextToFloat: blanks around, a sign, digits with the settings' decimal separator, an optional exponent.
bool ParseFloat(const String& s, double& value, const TFormatSettings& fs) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  std::string text;
  if (i < n && (s[i] == '-' || s[i] == '+')) {
    if (s[i] == '-') text.push_back('-');
    ++i;
  }
  int digits = 0, intDigits = 0;
  bool point = false, leading = true;
  for (; i < n; ++i) {
    char16_t c = s[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (c != '0') leading = false;
      if (!point && !leading) ++intDigits;
      if (point && leading) --intDigits;
      text.push_back(static_cast<char>(c));
    } else if (c == fs.DecimalSeparator && !point) {
      point = true;
      text.push_back('.');
    } else {
      break;
    }
  }
  if (!digits) return false;
  Int64 exp = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    text.push_back('e');
    ++i;
    bool expNegative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) {
      expNegative = s[i] == '-';
      text.push_back(static_cast<char>(s[i++]));
    }
    size_t start = i;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
      text.push_back(static_cast<char>(s[i]));
      exp = std::min<Int64>(exp * 10 + (s[i] - '0'), 100000);
    }
    if (i == start) return false;
    if (expNegative) exp = -exp;
  }
  if (i != n) return false;
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ptr != text.data() + text.size()) return false;
  if (ec == std::errc::result_out_of_range) {
    if (leading || intDigits + exp < 0)
      v = text[0] == '-' ? -0.0 : 0.0;  // underflow reads as zero
    else
      return false;  // overflow is not a value
  }
  value = v;
  return true;
}

// ---- Format ------------------------------------------------------------------------------------------

class Formatter {
 public:
  Formatter(const String& fmt, std::initializer_list<FormatArg> args, const TFormatSettings& fs)
      : fmt_(fmt), args_(args.begin(), args.size()), fs_(fs) {}

  String Run() {
    String out;
    size_t n = fmt_.size();
    for (i_ = 0; i_ < n;) {
      char16_t c = fmt_[i_++];
      if (c != u'%') {
        out.push_back(c);
        continue;
      }
      if (i_ < n && fmt_[i_] == u'%') {
        out.push_back(u'%');
        ++i_;
        continue;
      }
      out += Directive();
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid() const {
    throw EConvertError(u"Формат '" + fmt_ + u"' недопустим или несовместим с аргументом");
  }

  const FormatArg& Next() {
    if (next_ >= args_.size()) throw EConvertError(u"Нет аргумента для формата '" + fmt_ + u"'");
    return args_[next_++];
  }

  bool Peek(char16_t c) const { return i_ < fmt_.size() && fmt_[i_] == c; }

  // Digits or "*" (taken from the next integer argument); nothing when neither is there.
  std::optional<Int64> Number() {
    if (Peek(u'*')) {
      ++i_;
      const auto& v = Next().value;
      if (auto p = std::get_if<Integer>(&v)) return *p;
      if (auto p = std::get_if<Int64>(&v)) return *p;
      Invalid();
    }
    if (!(i_ < fmt_.size() && fmt_[i_] >= u'0' && fmt_[i_] <= u'9')) return std::nullopt;
    Int64 v = 0;
    while (i_ < fmt_.size() && fmt_[i_] >= u'0' && fmt_[i_] <= u'9')
      v = std::min<Int64>(v * 10 + (fmt_[i_++] - u'0'), INT_MAX);
    return v;
  }

  String Directive() {
    std::optional<Int64> num = Number();
    if (Peek(u':')) {
      ++i_;
      next_ = static_cast<size_t>(std::max<Int64>(num.value_or(0), 0));
      num.reset();
    }
    bool left = false;
    if (!num && Peek(u'-')) {
      left = true;
      ++i_;
    }
    Int64 width = (num ? num : Number()).value_or(0);
    if (width < 0) {  // a negative "*" width aligns left
      left = true;
      width = -width;
    }
    Int64 precision = -1;
    if (Peek(u'.')) {
      ++i_;
      precision = std::max<Int64>(Number().value_or(0), 0);
    }
    if (i_ >= fmt_.size()) Invalid();
    char16_t type = AsciiLower(fmt_[i_++]);
    String text = Convert(type, Next().value, precision);
    if (width > static_cast<Int64>(text.size())) {
      String pad(static_cast<size_t>(width) - text.size(), u' ');
      text = left ? text + pad : pad + text;
    }
    return text;
  }

  String Convert(char16_t type, const std::variant<Integer, Int64, UInt64, double, String, const void*>& v,
                 Int64 precision) {
    auto zeroPad = [&](String digits) {
      if (precision > static_cast<Int64>(digits.size()))
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), u'0');
      return digits;
    };
    auto asDouble = [&]() {
      if (auto p = std::get_if<double>(&v)) return *p;
      Invalid();
    };
    int floatDigits = static_cast<int>(std::min<Int64>(precision, kMaxDigits));
    String special;
    switch (type) {
      case u'd':
      case u'u':
      case u'x': {
        bool negative = false;
        UInt64 magnitude = 0;
        if (auto p = std::get_if<Integer>(&v)) {
          magnitude = type == u'd' ? static_cast<UInt64>(std::abs(Int64{*p})) : static_cast<Cardinal>(*p);
          negative = type == u'd' && *p < 0;
        } else if (auto p = std::get_if<Int64>(&v)) {
          magnitude = type == u'd' && *p < 0 ? 0 - static_cast<UInt64>(*p) : static_cast<UInt64>(*p);
          negative = type == u'd' && *p < 0;
        } else if (auto p = std::get_if<UInt64>(&v)) {
          magnitude = *p;
        } else {
          Invalid();
        }
        String digits = type == u'x' ? Hex<char16_t>(magnitude, 0) : Decimal<char16_t>(magnitude);
        return (negative ? u"-" : u"") + zeroPad(digits);
      }
      case u'e':
        if (SpecialText(asDouble(), special)) return special;
        if (precision < 0) floatDigits = 15;
        floatDigits = std::max(floatDigits, 1);
        return ScientificText(ToDecimal(asDouble(), floatDigits, INT_MAX), floatDigits, fs_);
      case u'f':
      case u'n':
        if (SpecialText(asDouble(), special)) return special;
        if (precision < 0) floatDigits = 2;
        return FixedText(ToDecimal(asDouble(), kMaxDigits, floatDigits), floatDigits, fs_, type == u'n');
      case u'g':
        if (SpecialText(asDouble(), special)) return special;
        if (precision < 0) floatDigits = 15;
        floatDigits = std::max(floatDigits, 1);
        return GeneralText(ToDecimal(asDouble(), floatDigits, INT_MAX), floatDigits, 3, fs_);
      case u'm':
        if (SpecialText(asDouble(), special)) return special;
        if (precision < 0) floatDigits = fs_.CurrencyDecimals;
        return CurrencyText(asDouble(), floatDigits, fs_);
      case u's': {
        auto p = std::get_if<String>(&v);
        if (!p) Invalid();
        return precision >= 0 && precision < static_cast<Int64>(p->size())
                   ? p->substr(0, static_cast<size_t>(precision))
                   : *p;
      }
      case u'p': {
        auto p = std::get_if<const void*>(&v);
        if (!p) Invalid();
        return Hex<char16_t>(reinterpret_cast<std::uintptr_t>(*p), 2 * sizeof(void*));
      }
      default: Invalid();
    }
  }

  const String& fmt_;
  std::span<const FormatArg> args_;
  const TFormatSettings& fs_;
  size_t i_ = 0;
  size_t next_ = 0;
};

}  // namespace

// ---- 1-based helpers ---------------------------------------------------------------------------------

String Copy(const String& s, int index, int count) { return CopyOf(s, index, count); }
AnsiString Copy(const AnsiString& s, int index, int count) { return CopyOf(s, index, count); }
int Pos(const String& sub, const String& s, int offset) { return PosOf(sub, s, offset); }
int Pos(const AnsiString& sub, const AnsiString& s, int offset) { return PosOf(sub, s, offset); }
void Delete(String& s, int index, int count) { DeleteFrom(s, index, count); }
void Delete(AnsiString& s, int index, int count) { DeleteFrom(s, index, count); }
void Insert(const String& sub, String& s, int index) { InsertInto(sub, s, index); }
void Insert(const AnsiString& sub, AnsiString& s, int index) { InsertInto(sub, s, index); }
String Trim(const String& s) { return Trimmed(s, true, true); }
AnsiString Trim(const AnsiString& s) { return Trimmed(s, true, true); }
String TrimLeft(const String& s) { return Trimmed(s, true, false); }
AnsiString TrimLeft(const AnsiString& s) { return Trimmed(s, true, false); }
String TrimRight(const String& s) { return Trimmed(s, false, true); }
AnsiString TrimRight(const AnsiString& s) { return Trimmed(s, false, true); }
String UpperCase(const String& s) { return Mapped(s, AsciiUpper<char16_t>); }
AnsiString UpperCase(const AnsiString& s) { return Mapped(s, AsciiUpper<char>); }
String LowerCase(const String& s) { return Mapped(s, AsciiLower<char16_t>); }
AnsiString LowerCase(const AnsiString& s) { return Mapped(s, AsciiLower<char>); }
String AnsiUpperCase(const String& s) { return Mapped(s, UpperChar); }
String AnsiLowerCase(const String& s) { return Mapped(s, LowerChar); }
AnsiString AnsiUpperCase(const AnsiString& s) { return StringToAnsi(AnsiUpperCase(AnsiToString(s))); }
AnsiString AnsiLowerCase(const AnsiString& s) { return StringToAnsi(AnsiLowerCase(AnsiToString(s))); }

int CompareStr(const String& a, const String& b) {
  int r = a.compare(b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}
int CompareStr(const AnsiString& a, const AnsiString& b) {
  int r = a.compare(b);  // std::char_traits<char> compares as unsigned char
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}
int CompareText(const String& a, const String& b) { return CompareAsciiText(a, b); }
int CompareText(const AnsiString& a, const AnsiString& b) { return CompareAsciiText(a, b); }
bool SameText(const String& a, const String& b) { return CompareText(a, b) == 0; }
bool SameText(const AnsiString& a, const AnsiString& b) { return CompareText(a, b) == 0; }
namespace {

// Letters compare without case; Ё sorts right after Е as in the Russian alphabet.
int TextKey(char16_t c) {
  char16_t u = UpperChar(c);
  return u == 0x401 ? 0x415 * 2 + 1 : u * 2;
}

template <typename C, typename Key>
int CompareByKey(std::basic_string_view<C> a, std::basic_string_view<C> b, Key key) {
  size_t n = std::min(a.size(), b.size()), i = 0;
  // Equal characters have equal keys: a common prefix is passed eight bytes at a time and costs no case folding
  // (names of one folder often share most of their length).
  constexpr size_t kStep = 8 / sizeof(C);
  while (i + kStep <= n && std::memcmp(a.data() + i, b.data() + i, 8) == 0) i += kStep;
  for (; i < n; ++i) {
    if (a[i] == b[i]) continue;
    int d = key(a[i]) - key(b[i]);
    if (d) return d < 0 ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

int AnsiCompareText(std::string_view a, std::string_view b) {
  // The system code page gives each byte one character, so the bytes compare as their text does, through the
  // key of each byte's character, without converting either text.
  static const auto keys = [] {
    std::array<int, 256> k{};
    for (int i = 0; i < 256; ++i) {
      const char byte = static_cast<char>(i);
      k[i] = TextKey(AnsiToString(std::string_view(&byte, 1))[0]);
    }
    return k;
  }();
  return CompareByKey(a, b, [](char c) { return keys[static_cast<unsigned char>(c)]; });
}

int AnsiCompareText(const String& a, const String& b) {
  return CompareByKey(std::u16string_view(a), std::u16string_view(b), TextKey);
}

String StringOfChar(Char c, int count) { return String(static_cast<size_t>(std::max(count, 0)), c); }

String StringReplace(const String& s, const String& oldPattern, const String& newPattern, unsigned flags) {
  return ReplaceIn(s, oldPattern, newPattern, flags, UpperChar);
}
AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern, const AnsiString& newPattern,
                         unsigned flags) {
  return ReplaceIn(s, oldPattern, newPattern, flags, AsciiUpper<char>);
}

// ---- numbers -----------------------------------------------------------------------------------------

bool TryStrToInt(const String& s, Integer& value) {
  Int64 v;
  if (!ParseInteger<char16_t>(s, 32, v)) return false;
  value = static_cast<Integer>(v);
  return true;
}
bool TryStrToInt(const AnsiString& s, Integer& value) {
  Int64 v;
  if (!ParseInteger<char>(s, 32, v)) return false;
  value = static_cast<Integer>(v);
  return true;
}
bool TryStrToInt64(const String& s, Int64& value) { return ParseInteger<char16_t>(s, 64, value); }
bool TryStrToInt64(const AnsiString& s, Int64& value) { return ParseInteger<char>(s, 64, value); }

Integer StrToInt(const String& s) {
  Integer v;
  if (!TryStrToInt(s, v)) NotAnInteger(s);
  return v;
}
Integer StrToInt(const AnsiString& s) {
  Integer v;
  if (!TryStrToInt(s, v)) NotAnInteger(AnsiToString(s));
  return v;
}
Integer StrToIntDef(const String& s, Integer def) {
  Integer v;
  return TryStrToInt(s, v) ? v : def;
}
Integer StrToIntDef(const AnsiString& s, Integer def) {
  Integer v;
  return TryStrToInt(s, v) ? v : def;
}
Int64 StrToInt64(const String& s) {
  Int64 v;
  if (!TryStrToInt64(s, v)) NotAnInteger(s);
  return v;
}
Int64 StrToInt64(const AnsiString& s) {
  Int64 v;
  if (!TryStrToInt64(s, v)) NotAnInteger(AnsiToString(s));
  return v;
}
Int64 StrToInt64Def(const String& s, Int64 def) {
  Int64 v;
  return TryStrToInt64(s, v) ? v : def;
}
Int64 StrToInt64Def(const AnsiString& s, Int64 def) {
  Int64 v;
  return TryStrToInt64(s, v) ? v : def;
}

// Written straight from the digits, without a narrow text between: callers build numbers' texts by the thousand.
String IntToStr(Int64 v) {
  char buf[24];
  return Widen(std::string_view(buf, std::to_chars(buf, buf + sizeof buf, v).ptr));
}
AnsiString IntToStrA(Int64 v) {
  char buf[24];
  return AnsiString(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
String IntToHex(Integer v, int digits) { return Hex<char16_t>(static_cast<Cardinal>(v), digits); }
String IntToHex(Int64 v, int digits) { return Hex<char16_t>(static_cast<UInt64>(v), digits); }
String IntToHex(Cardinal v, int digits) { return Hex<char16_t>(v, digits); }
String IntToHex(UInt64 v, int digits) { return Hex<char16_t>(v, digits); }
AnsiString IntToHexA(Int64 v, int digits) { return Hex<char>(static_cast<UInt64>(v), digits); }

Int64 Round(double v) {
  double r = std::nearbyint(v);  // the default rounding mode sends halves to even
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
    throw ERangeError(u"Недопустимая операция с плавающей точкой");
  return static_cast<Int64>(r);
}

Int64 Trunc(double v) { return Round(std::trunc(v)); }

// ---- format settings and floating point --------------------------------------------------------------

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

String FloatToStr(double v) { return FloatToStr(v, FormatSettings()); }
String FloatToStr(double v, const TFormatSettings& fs) {
  String special;
  if (SpecialText(v, special)) return special;
  return GeneralText(ToDecimal(v, 15, INT_MAX), 15, 0, fs);
}

bool TryStrToFloat(const String& s, double& value, const TFormatSettings& fs) { return ParseFloat(s, value, fs); }
bool TryStrToFloat(const String& s, double& value) { return ParseFloat(s, value, FormatSettings()); }
double StrToFloat(const String& s) { return StrToFloat(s, FormatSettings()); }
double StrToFloat(const String& s, const TFormatSettings& fs) {
  double v;
  if (!ParseFloat(s, v, fs)) throw EConvertError(u"'" + s + u"' не является допустимым значением с плавающей точкой");
  return v;
}
double StrToFloatDef(const String& s, double def) {
  double v;
  return ParseFloat(s, v, FormatSettings()) ? v : def;
}

String Format(const String& fmt, std::initializer_list<FormatArg> args) { return Format(fmt, args, FormatSettings()); }
String Format(const String& fmt, std::initializer_list<FormatArg> args, const TFormatSettings& fs) {
  return Formatter(fmt, args, fs).Run();
}

}  // namespace rtl
