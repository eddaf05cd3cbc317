#pragma once
// String routines with the platform's exact semantics. Positions are 1-based as in the program's own code;
// every routine clamps instead of reading outside the text. Each routine exists for UTF-16 String and for
// 8-bit AnsiString.
#include <cstdarg>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "platform/rtl/types.h"

namespace rtl {

// ---- code pages --------------------------------------------------------------------------------------
constexpr unsigned CP_ACP = 0;        // the system ANSI code page (1251)
constexpr unsigned CP_OEMCP = 1;      // the system OEM code page (866)
constexpr unsigned CP_UTF8 = 65001;
unsigned SystemAnsiCodePage();        // 1251
unsigned SystemOemCodePage();         // 866
// Conversions; characters a code page cannot hold become '?', undecodable bytes U+FFFD (never throw).
String AnsiToString(std::string_view bytes, unsigned codePage = CP_ACP);
AnsiString StringToAnsi(std::u16string_view text, unsigned codePage = CP_ACP);
String Utf8ToString(std::string_view utf8);
std::string StringToUtf8(std::u16string_view text);
// Shorthand for literals and diagnostics: u"..." from a UTF-8 std::string.
inline String U(std::string_view utf8) { return Utf8ToString(utf8); }

// ---- 1-based helpers ----------------------------------------------------------------------------------
String Copy(const String& s, int index, int count);          // Copy("abc", 0, 2) = "ab"; clamps both
AnsiString Copy(const AnsiString& s, int index, int count);
int Pos(const String& sub, const String& s, int offset = 1);  // 0 when absent or sub empty
int Pos(const AnsiString& sub, const AnsiString& s, int offset = 1);
void Delete(String& s, int index, int count);
void Delete(AnsiString& s, int index, int count);
void Insert(const String& sub, String& s, int index);
void Insert(const AnsiString& sub, AnsiString& s, int index);
String Trim(const String& s);                                 // removes characters <= ' ' at both ends
AnsiString Trim(const AnsiString& s);
String TrimLeft(const String& s);
AnsiString TrimLeft(const AnsiString& s);
String TrimRight(const String& s);
AnsiString TrimRight(const AnsiString& s);
String UpperCase(const String& s);                            // ASCII letters only
AnsiString UpperCase(const AnsiString& s);
String LowerCase(const String& s);
AnsiString LowerCase(const AnsiString& s);
String AnsiUpperCase(const String& s);                        // every letter (Cyrillic too)
String AnsiLowerCase(const String& s);
int CompareStr(const String& a, const String& b);             // ordinal, <0, 0, >0
int CompareText(const String& a, const String& b);            // ASCII case-insensitive ordinal
int CompareText(const AnsiString& a, const AnsiString& b);
bool SameText(const String& a, const String& b);
int AnsiCompareText(const String& a, const String& b);        // case-insensitive for every letter
String StringOfChar(Char c, int count);

enum ReplaceFlags : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
String StringReplace(const String& s, const String& oldPattern, const String& newPattern, unsigned flags);
AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern, const AnsiString& newPattern,
                         unsigned flags);

// ---- numbers ------------------------------------------------------------------------------------------
// StrToInt: optional leading blanks, sign, "$" or "0x" hexadecimal; anything else raises EConvertError
// with the platform's message "'%s' is not a valid integer value".
Integer StrToInt(const String& s);
Integer StrToInt(const AnsiString& s);
Integer StrToIntDef(const String& s, Integer def);
Integer StrToIntDef(const AnsiString& s, Integer def);
bool TryStrToInt(const String& s, Integer& value);
Int64 StrToInt64(const String& s);
Int64 StrToInt64Def(const String& s, Int64 def);
bool TryStrToInt64(const String& s, Int64& value);
String IntToStr(Int64 v);
String IntToHex(Int64 v, int digits);                          // upper case, at least `digits` digits
AnsiString IntToStrA(Int64 v);
AnsiString IntToHexA(Int64 v, int digits);

// Banker's rounding as the platform rounds: halves to even. Round(2.5) = 2, Round(3.5) = 4.
Int64 Round(double v);
Int64 Trunc(double v);

// ---- format settings ----------------------------------------------------------------------------------
// Those of a Russian-language workstation: decimal separator ',', thousands ' ' (U+00A0), date "dd.mm.yyyy",
// time separator ':', long time format "h:mm:ss".
struct TFormatSettings {
  Char DecimalSeparator = u',';
  Char ThousandSeparator = u'\u00A0';
  Char DateSeparator = u'.';
  Char TimeSeparator = u':';
  String ShortDateFormat = u"dd.MM.yyyy";
  String LongDateFormat = u"d MMMM yyyy 'г.'";
  String ShortTimeFormat = u"h:mm";
  String LongTimeFormat = u"h:mm:ss";
};
TFormatSettings& FormatSettings();  // the process-wide settings

String FloatToStr(double v);
String FloatToStr(double v, const TFormatSettings& fs);
double StrToFloat(const String& s);                       // raises EConvertError "'%s' is not a valid floating point value"
double StrToFloat(const String& s, const TFormatSettings& fs);
double StrToFloatDef(const String& s, double def);
bool TryStrToFloat(const String& s, double& value);
bool TryStrToFloat(const String& s, double& value, const TFormatSettings& fs);

// Format with the platform's directives: %d %u %s %x %X %e %f %g %n %m %p %%, index, width, precision,
// "-" alignment, "*" arguments. Raises EConvertError on a mismatch ("Format '%s' invalid or incompatible
// with argument").
using FormatArg = std::variant<Int64, double, String, const void*>;
String Format(const String& fmt, std::initializer_list<FormatArg> args);
String Format(const String& fmt, std::initializer_list<FormatArg> args, const TFormatSettings& fs);

}  // namespace rtl
