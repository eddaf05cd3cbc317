#pragma once
// String routines with the platform's exact semantics. Positions are 1-based as in the program's own code;
// every routine clamps instead of reading outside the text. Each routine exists for UTF-16 String and for
// 8-bit AnsiString.
#include <concepts>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "platform/rtl/types.h"

namespace rtl {

// ---- code pages --------------------------------------------------------------------------------------
constexpr unsigned CP_ACP = 0;         // the system ANSI code page (1251)
constexpr unsigned CP_OEMCP = 1;       // the system OEM code page (866)
constexpr unsigned CP_MACCP = 2;       // Macintosh Roman (10000)
constexpr unsigned CP_THREAD_ACP = 3;  // as CP_ACP
constexpr unsigned CP_UTF7 = 65000;
constexpr unsigned CP_UTF8 = 65001;
unsigned SystemAnsiCodePage();  // 1251
unsigned SystemOemCodePage();   // 866
// Conversions; characters a code page cannot hold become '?', undecodable bytes U+FFFD (never throw). An unknown
// code page converts as the system ANSI page. Byte 0x98, unassigned in 1251, maps to U+0098 and back.
String AnsiToString(std::string_view bytes, unsigned codePage = CP_ACP);
AnsiString StringToAnsi(std::u16string_view text, unsigned codePage = CP_ACP);
// The first `max` bytes of StringToAnsi(text, codePage), written to `out` without building the whole text; their count.
size_t StringToAnsiPrefix(std::u16string_view text, char* out, size_t max, unsigned codePage = CP_ACP);
String Utf8ToString(std::string_view utf8);
std::string StringToUtf8(std::u16string_view text);
// Shorthand for literals and diagnostics: u"..." from a UTF-8 std::string.
inline String U(std::string_view utf8) { return Utf8ToString(utf8); }

// ---- 1-based helpers ----------------------------------------------------------------------------------
String Copy(const String& s, int index, int count);  // Copy("abc", 0, 2) = "ab"; clamps both
AnsiString Copy(const AnsiString& s, int index, int count);
int Pos(const String& sub, const String& s, int offset = 1);  // 0 when absent or sub empty
int Pos(const AnsiString& sub, const AnsiString& s, int offset = 1);
void Delete(String& s, int index, int count);
void Delete(AnsiString& s, int index, int count);
void Insert(const String& sub, String& s, int index);
void Insert(const AnsiString& sub, AnsiString& s, int index);
String Trim(const String& s);  // removes characters <= ' ' at both ends
AnsiString Trim(const AnsiString& s);
String TrimLeft(const String& s);
AnsiString TrimLeft(const AnsiString& s);
String TrimRight(const String& s);
AnsiString TrimRight(const AnsiString& s);
String UpperCase(const String& s);  // ASCII letters only
AnsiString UpperCase(const AnsiString& s);
String LowerCase(const String& s);
AnsiString LowerCase(const AnsiString& s);
String AnsiUpperCase(const String& s);          // every letter (Cyrillic too)
AnsiString AnsiUpperCase(const AnsiString& s);  // the letters of code page 1251
String AnsiLowerCase(const String& s);
AnsiString AnsiLowerCase(const AnsiString& s);
int CompareStr(const String& a, const String& b);          // ordinal, <0, 0, >0
int CompareStr(const AnsiString& a, const AnsiString& b);  // by unsigned bytes
int CompareText(const String& a, const String& b);         // ASCII case-insensitive ordinal
int CompareText(const AnsiString& a, const AnsiString& b);
bool SameText(const String& a, const String& b);
bool SameText(const AnsiString& a, const AnsiString& b);
int AnsiCompareText(const String& a, const String& b);        // case-insensitive for every letter, Ё after Е
int AnsiCompareText(std::string_view a, std::string_view b);  // bytes of the system code page, as their text
String StringOfChar(Char c, int count);

enum ReplaceFlags : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
String StringReplace(const String& s, const String& oldPattern, const String& newPattern, unsigned flags);
AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern, const AnsiString& newPattern,
                         unsigned flags);

// Hands each line of text to line, in order: CR LF, a lone CR and a lone LF each end one line, and a last line
// without an end counts too (an empty text has no lines). String lists split their text this way, and a received
// listing is split the same way while still in bytes, without a converted copy of the whole. The next CR and the
// next LF are each found by the character search (memchr for bytes) and kept until passed, so every character is
// searched once.
template <class C, class F>
void ForEachLine(std::basic_string_view<C> text, F&& line) {
  const C* p = text.data();
  const C* const end = p + text.size();
  auto next = [&](C c) {
    const C* at = std::char_traits<C>::find(p, std::size_t(end - p), c);
    return at ? at : end;
  };
  const C* cr = next(C('\r'));
  const C* lf = next(C('\n'));
  while (p < end) {
    if (cr < p) cr = next(C('\r'));
    if (lf < p) lf = next(C('\n'));
    const C* stop = cr < lf ? cr : lf;
    line(std::basic_string_view<C>(p, std::size_t(stop - p)));
    p = stop == end ? end : stop + (stop == cr && stop + 1 == lf ? 2 : 1);
  }
}

// ---- numbers ------------------------------------------------------------------------------------------
// StrToInt: optional leading spaces, sign, "$", "x" or "0x" hexadecimal, digits to the end; anything else
// (trailing blanks too) raises EConvertError "'%s' не является допустимым целым значением" (the workstation's
// language). Decimal text must fit the signed range; hexadecimal may use the whole unsigned width ("$FFFFFFFF" = -1).
Integer StrToInt(const String& s);
// Raises the EConvertError StrToInt raises for text that is no integer.
[[noreturn]] void NotAnInteger(const String& s);
Integer StrToInt(const AnsiString& s);
Integer StrToIntDef(const String& s, Integer def);
Integer StrToIntDef(const AnsiString& s, Integer def);
bool TryStrToInt(const String& s, Integer& value);
bool TryStrToInt(const AnsiString& s, Integer& value);
Int64 StrToInt64(const String& s);
Int64 StrToInt64(const AnsiString& s);
Int64 StrToInt64Def(const String& s, Int64 def);
Int64 StrToInt64Def(const AnsiString& s, Int64 def);
bool TryStrToInt64(const String& s, Int64& value);
bool TryStrToInt64(const AnsiString& s, Int64& value);
String IntToStr(Int64 v);
// Upper case, at least `digits` digits. Negative values print their two's complement in the width of the
// argument: IntToHex(-1, 2) = "FFFFFFFF" for a 32-bit value, 16 digits for a 64-bit one.
String IntToHex(Integer v, int digits);
String IntToHex(Int64 v, int digits);
String IntToHex(Cardinal v, int digits);
String IntToHex(UInt64 v, int digits);
AnsiString IntToStrA(Int64 v);
AnsiString IntToHexA(Int64 v, int digits);

// Banker's rounding as the platform rounds: halves to even. Round(2.5) = 2, Round(3.5) = 4. A value outside
// the 64-bit range (or NaN) raises ERangeError "Недопустимая операция с плавающей точкой".
Int64 Round(double v);
Int64 Trunc(double v);

// ---- format settings ----------------------------------------------------------------------------------
// Those of a Russian-language workstation: decimal separator ',', thousands ' ' (U+00A0), date "dd.mm.yyyy",
// time separator ':', long time format "h:mm:ss".
struct TFormatSettings {
  String CurrencyString = u"\u20BD";
  Byte CurrencyFormat = 3;  // "1 $"
  Byte NegCurrFormat = 8;   // "-1 $"
  Byte CurrencyDecimals = 2;
  Char DecimalSeparator = u',';
  Char ThousandSeparator = u'\u00A0';
  Char DateSeparator = u'.';
  Char TimeSeparator = u':';
  String ShortDateFormat = u"dd.MM.yyyy";
  String LongDateFormat = u"d MMMM yyyy 'г.'";
  String ShortTimeFormat = u"h:mm";
  String LongTimeFormat = u"h:mm:ss";
  String TimeAMString = u"AM";
  String TimePMString = u"PM";
  String ShortMonthNames[12] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
  String LongMonthNames[12] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                               u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
  String ShortDayNames[7] = {u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"};  // Sunday first
  String LongDayNames[7] = {u"воскресенье", u"понедельник", u"вторник", u"среда", u"четверг", u"пятница", u"суббота"};
  Word TwoDigitYearCenturyWindow = 50;  // two-digit years fall within 50 years before now and 49 after
};
TFormatSettings& FormatSettings();  // the process-wide settings

String FloatToStr(double v);
String FloatToStr(double v, const TFormatSettings& fs);
double StrToFloat(const String& s);  // raises EConvertError "'%s' не является допустимым значением ..."
double StrToFloat(const String& s, const TFormatSettings& fs);
double StrToFloatDef(const String& s, double def);
bool TryStrToFloat(const String& s, double& value);
bool TryStrToFloat(const String& s, double& value, const TFormatSettings& fs);

// Format with the platform's directives: %d %u %s %x %X %e %f %g %n %m %p %%, index, width, precision,
// "-" alignment, "*" arguments. Hexadecimal is always upper case. Raises EConvertError on a mismatch
// ("Формат '%s' недопустим или несовместим с аргументом") or a missing argument ("Нет аргумента для формата '%s'").
// One argument: integers keep their width (a negative 32-bit value prints as 8 hexadecimal digits), text is
// UTF-16 (an AnsiString argument is taken as code page 1251), pointers only through %p.
struct FormatArg {
  std::variant<Integer, Int64, UInt64, double, String, const void*> value;
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char16_t> && !std::same_as<T, char>) FormatArg(T v) {
    if constexpr (std::is_signed_v<T> && sizeof(T) <= 4)
      value = static_cast<Integer>(v);
    else if constexpr (std::is_signed_v<T> || sizeof(T) <= 4)
      value = static_cast<Int64>(v);
    else
      value = static_cast<UInt64>(v);
  }
  FormatArg(double v) : value(v) {}
  FormatArg(Char c) : value(String(1, c)) {}
  FormatArg(String s) : value(std::move(s)) {}
  FormatArg(std::u16string_view s) : value(String(s)) {}
  FormatArg(const Char* s) : value(String(s ? s : u"")) {}
  FormatArg(const AnsiString& s) : value(AnsiToString(s)) {}
  FormatArg(const void* p) : value(p) {}
  FormatArg(bool) = delete;
  FormatArg(const char*) = delete;  // say which: String (u"...") or AnsiString
};
String Format(const String& fmt, std::initializer_list<FormatArg> args);
String Format(const String& fmt, std::initializer_list<FormatArg> args, const TFormatSettings& fs);

}  // namespace rtl
