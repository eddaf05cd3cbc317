#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

using namespace rtl;

namespace {

constexpr char16_t kNbsp = u'\u00A0';

String Nbsp(String s) {  // writes the workstation's thousands separator as '_' in the expectations
  for (auto& c : s)
    if (c == u'_') c = kNbsp;
  return s;
}

TEST(Format, IntegersStringsAndPointers) {
  struct Case {
    const char16_t* fmt;
    std::initializer_list<FormatArg> args;
    const char16_t* expected;
  } cases[] = {
      {u"%d", {42}, u"42"},
      {u"[%5d]", {42}, u"[   42]"},
      {u"[%-5d]", {42}, u"[42   ]"},
      {u"[%2d]", {12345}, u"[12345]"},
      {u"%.3d", {-5}, u"-005"},
      {u"%d", {Int64{-9000000000}}, u"-9000000000"},
      {u"%d", {INT32_MIN}, u"-2147483648"},
      {u"%u", {-1}, u"4294967295"},
      {u"%u", {Int64{-1}}, u"18446744073709551615"},
      {u"%x", {255}, u"FF"},
      {u"%X", {255}, u"FF"},
      {u"%.4x%.4x", {0x409, 1252}, u"040904E4"},
      {u"%x", {-1}, u"FFFFFFFF"},
      {u"%x", {Int64{-1}}, u"FFFFFFFFFFFFFFFF"},
      {u"%x", {std::size_t{0x1234}}, u"1234"},
      {u"%s", {u"Пуск"}, u"Пуск"},
      {u"[%6s]", {String(u"abc")}, u"[   abc]"},
      {u"[%-6s]", {u"abc"}, u"[abc   ]"},
      {u"%.2s", {u"abc"}, u"ab"},
      {u"%s", {AnsiString("\xCF\xF3\xF1\xEA")}, u"Пуск"},
      {u"%s%s", {u'x', u"y"}, u"xy"},
      {u"%1:s %0:s %s", {u"a", u"b"}, u"b a b"},
      {u"%0:s-%s-%0:s", {u"a", u"b"}, u"a-b-a"},
      {u"[%*d]", {4, 7}, u"[   7]"},
      {u"[%-*d]", {4, 7}, u"[7   ]"},
      {u"[%*d]", {-4, 7}, u"[7   ]"},
      {u"%.*d", {3, 7}, u"007"},
      {u"100%% %d%%", {5}, u"100% 5%"},
      {u"%p", {reinterpret_cast<const void*>(0x1234)}, u"0000000000001234"},
      {u"no directives", {}, u"no directives"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.expected) << StringToUtf8(c.fmt);
}

TEST(Format, FloatsUseTheSettingsSeparators) {
  struct Case {
    const char16_t* fmt;
    double v;
    const char16_t* expected;
  } cases[] = {
      {u"%f", 1.0, u"1,00"},
      {u"%5.1f", 3.14159, u"  3,1"},
      {u"%5.2f", -3.14159, u"-3,14"},
      {u"%5.0f", 2.5, u"    3"},  // halves of the decimal digits go away from zero
      {u"%.0f", -2.5, u"-3"},
      {u"%.1f", 0.25, u"0,3"},
      {u"%.2f", 1.005, u"1,00"},  // 1.005 is stored as 1.00499999...
      {u"%.2f", -0.001, u"0,00"},
      {u"%.2f", 1e20, u"100000000000000000000,00"},
      {u"%.3f", 0.0005, u"0,001"},
      {u"%e", 1.0, u"1,00000000000000E+000"},
      {u"%.3e", 12345.678, u"1,23E+004"},
      {u"%.2e", -0.000123, u"-1,2E-004"},
      {u"%e", 0.0, u"0,00000000000000E+000"},
      {u"%g", 0.1, u"0,1"},
      {u"%g", 123456.0, u"123456"},
      {u"%g", 1e20, u"1E020"},
      {u"%.3g", 1234.5, u"1,23E003"},
      {u"%g", 0.00001, u"1E-005"},
      {u"%n", 1234567.891, u"1_234_567,89"},
      {u"%.0n", 999.5, u"1_000"},
      {u"%n", -123.0, u"-123,00"},
      {u"%m", 1234.5, u"1_234,50 \u20BD"},
      {u"%m", -5.0, u"-5,00 \u20BD"},
      {u"%.1f", std::numeric_limits<double>::quiet_NaN(), u"NAN"},
      {u"%e", -std::numeric_limits<double>::infinity(), u"-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, {c.v}), Nbsp(c.expected)) << StringToUtf8(c.fmt) << " " << c.v;

  TFormatSettings dot;
  dot.DecimalSeparator = u'.';
  dot.ThousandSeparator = u',';
  EXPECT_EQ(Format(u"%.2f|%n", {3.14159, 1234.5}, dot), u"3.14|1,234.50");
}

// The fixed-point text the plain way: the value's first 18 significant digits (correctly rounded), then rounded
// half away from zero at `decimals` places; NaN and the infinities as words.
std::string PlainFixed(double v, int decimals) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  std::string digits;  // value = 0.digits x 10^exponent
  int exponent = 0;
  if (v != 0) {
    char buf[64];
    char* end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 17).ptr;
    const std::string text(buf, end);  // "d.ddddddddddddddddde+XX"
    const std::size_t e = text.find('e');
    digits = text.substr(0, 1) + text.substr(2, e - 2);
    exponent = std::stoi(text.substr(e + 1)) + 1;
    const int keep = std::min(18, exponent + decimals);
    if (keep < 0) {
      digits.clear();
    } else {
      const bool up = keep < 18 && digits[keep] >= '5';
      digits.resize(keep);
      for (int j = keep - 1; up; --j) {
        if (j < 0) {
          digits.insert(digits.begin(), '1');
          ++exponent;
          break;
        }
        if (digits[j] == '9') {
          digits[j] = '0';
        } else {
          ++digits[j];
          break;
        }
      }
    }
  }
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  const auto digit = [&](int k) { return k >= 0 && k < static_cast<int>(digits.size()) ? digits[k] : '0'; };
  std::string r = v < 0 && !zero ? "-" : "";
  for (int k = 0; k < std::max(exponent, 1); ++k) r += zero || exponent <= 0 ? '0' : digit(k);
  if (decimals > 0) r += '.';
  for (int k = 0; k < decimals; ++k) r += zero ? '0' : digit(exponent + k);
  return r;
}

// Fixed-point text is the plain rounding's for every double: a large deterministic sample of bit patterns, of
// short decimals, of halves at every decimal place and of their neighbours, at 0 to 18 places.
TEST(Format, FixedPointMatchesThePlainRoundingOfEighteenDigits) {
  std::uint64_t seed = 0x243F6A8885A308D3u;
  const auto next = [&] {  // splitmix64
    std::uint64_t z = (seed += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  };
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                -2.5,
                                1.005,
                                2.675,
                                0.125,
                                9.995,
                                99.995,
                                999999.9995,
                                0.0049999999999999999,
                                1e15,
                                1e15 + 0.5,
                                999999999999999.9,
                                1e16,
                                123456789012345678.0,
                                1e22,
                                1e300,
                                1e-300,
                                DBL_MAX,
                                DBL_MIN,
                                std::numeric_limits<double>::denorm_min(),
                                DBL_MIN / 3,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  double power = 1;
  for (int j = 0; j <= 19; ++j, power *= 10)
    for (int i = 0; i < 300; ++i) {
      const double k = static_cast<double>(next() % 100000000);
      for (double x : {k / power, (k + 0.5) / power, (k * 10 + 5) / (power * 10)})
        values.insert(values.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, 1e300), -x});
    }
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = next();
    if (i % 2) bits = (bits & 0x800FFFFFFFFFFFFFu) | (std::uint64_t(1023 - 40 + next() % 80) << 52);  // 1e-12..1e12
    values.push_back(std::bit_cast<double>(bits));
  }
  TFormatSettings dot;
  dot.DecimalSeparator = u'.';
  for (double v : values)
    for (int decimals = 0; decimals <= 18; ++decimals)
      ASSERT_EQ(StringToUtf8(Format(u"%.*f", {decimals, v}, dot)), PlainFixed(v, decimals))
          << std::hexfloat << v << " at " << decimals;
}

TEST(Format, MismatchesRaiseWithThePlatformTexts) {
  struct Case {
    const char16_t* fmt;
    std::initializer_list<FormatArg> args;
  } invalid[] = {
      {u"%d", {u"x"}}, {u"%s", {1}}, {u"%f", {1}}, {u"%x", {1.5}},      {u"%p", {1}},
      {u"%", {1}},     {u"%5", {1}}, {u"%q", {1}}, {u"%*d", {u"x", 1}},
  };
  for (const auto& c : invalid) {
    try {
      Format(c.fmt, c.args);
      ADD_FAILURE() << StringToUtf8(c.fmt);
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"Формат '" + String(c.fmt) + u"' недопустим или несовместим с аргументом");
    }
  }
  try {
    Format(u"%d %d", {1});
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Нет аргумента для формата '%d %d'");
  }
  EXPECT_THROW(Format(u"%2:d", {1, 2}), EConvertError);
}

TEST(FloatToStr, ShortestFormWithFifteenDigits) {
  struct Case {
    double v;
    const char16_t* expected;
  } cases[] = {
      {0.0, u"0"},
      {-0.0, u"0"},
      {1.0, u"1"},
      {-1.5, u"-1,5"},
      {12.5, u"12,5"},
      {0.1, u"0,1"},
      {0.1 + 0.2, u"0,3"},
      {1.0 / 3, u"0,333333333333333"},
      {2.0 / 3, u"0,666666666666667"},
      {100.0, u"100"},
      {123456789012345.0, u"123456789012345"},
      {1e15, u"1E15"},
      {1234567890123456.0, u"1,23456789012346E15"},
      {0.0001, u"0,0001"},
      {0.00001, u"1E-5"},
      {1.23e-5, u"1,23E-5"},
      {1.5e-10, u"1,5E-10"},
      {1e20, u"1E20"},
      {-1e100, u"-1E100"},
      {999999999999999.9, u"1E15"},
      {DBL_MAX, u"1,79769313486232E308"},
      {5e-324, u"4,94065645841247E-324"},
      {std::numeric_limits<double>::quiet_NaN(), u"NAN"},
      {std::numeric_limits<double>::infinity(), u"INF"},
      {-std::numeric_limits<double>::infinity(), u"-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.expected) << c.v;
}

TEST(StrToFloat, AcceptsOnlyTheSettingsDecimalSeparator) {
  struct Case {
    const char16_t* text;
    double value;
  } good[] = {{u"1,5", 1.5},
              {u"  1,5  ", 1.5},
              {u"-1,5e3", -1500},
              {u"1E-2", 0.01},
              {u",5", 0.5},
              {u"5,", 5},
              {u"+2", 2},
              {u"007", 7},
              {u"1e-400", 0},
              {u"0,000", 0},
              {u"1,7976931348623157E308", DBL_MAX}};
  for (const auto& c : good) EXPECT_EQ(StrToFloat(c.text), c.value) << StringToUtf8(c.text);

  const char16_t* bad[] = {u"",  u" ", u"1.5",   u"1,5,",  u"e5",  u"1e",   u"1e+", u"abc",
                           u",", u"-", u"1 000", u"1e400", u"NAN", u"1,5x", u"--1", u"1\u00A0000"};
  for (const char16_t* text : bad) {
    double v = 42;
    EXPECT_FALSE(TryStrToFloat(text, v)) << StringToUtf8(text);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(StrToFloatDef(text, -1), -1);
  }
  try {
    StrToFloat(u"1.5");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'1.5' не является допустимым значением с плавающей точкой");
  }

  TFormatSettings dot;
  dot.DecimalSeparator = u'.';
  EXPECT_EQ(StrToFloat(u"1.5", dot), 1.5);
  EXPECT_THROW(StrToFloat(u"1,5", dot), EConvertError);
  // Whatever FloatToStr writes, StrToFloat reads back.
  for (double v : {0.1, -2.0 / 3, 1e-5, 1.5e300, 123456.789}) EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(v)), v);
}

}  // namespace
