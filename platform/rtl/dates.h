#pragma once
// Dates and times as the platform keeps them: TDateTime counts days since 1899-12-30, the fraction is the time of
// day (for dates before 1899-12-30 the whole part is negative and the fraction still counts forward: -1.25 is
// 1899-12-29 06:00). Text forms follow the format settings of strings.h.
#include "platform/rtl/strings.h"
#include "platform/rtl/types.h"

namespace win {
struct SYSTEMTIME;
struct FILETIME;
}  // namespace win

namespace rtl {

constexpr double HoursPerDay = 24, MinsPerDay = 24 * 60, SecsPerDay = 24 * 60 * 60;
constexpr Int64 MSecsPerDay = 24 * 60 * 60 * 1000;
constexpr TDateTime UnixDateDelta = 25569;  // 1970-01-01

bool IsLeapYear(Word year);
Word DaysInAMonth(Word year, Word month);  // 0 for a month outside 1..12

// Raise EConvertError "Недопустимый аргумент кодирования даты" / "... времени".
TDateTime EncodeDate(Word year, Word month, Word day);
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time);
// Decoding rounds to the nearest millisecond first, so 23:59:59.9996 decodes as the next day's 00:00:00.000.
void DecodeDate(TDateTime dt, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime dt, Word& hour, Word& min, Word& sec, Word& msec);
void DecodeDateTime(TDateTime dt, Word& year, Word& month, Word& day, Word& hour, Word& min, Word& sec, Word& msec);
Word DayOfWeek(TDateTime dt);  // 1 = Sunday ... 7 = Saturday

// The platform clock's local time (rtl::clock::LocalNow), its date part and its time part.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Specifiers (any case): c d dd ddd dddd ddddd dddddd m mm mmm mmmm (minutes right after h/hh) yy yyyy h hh
// n nn s ss z zzz t tt am/pm a/p ampm, "/" and ":" (the settings' separators), '...' and "..." literals.
String FormatDateTime(const String& format, TDateTime dt);
String FormatDateTime(const String& format, TDateTime dt, const TFormatSettings& fs);
String DateToStr(TDateTime dt);      // short date format
String TimeToStr(TDateTime dt);      // long time format ("h:mm:ss")
String DateTimeToStr(TDateTime dt);  // date, then the time unless it is midnight
String DateToStr(TDateTime dt, const TFormatSettings& fs);
String TimeToStr(TDateTime dt, const TFormatSettings& fs);
String DateTimeToStr(TDateTime dt, const TFormatSettings& fs);

// Parsing: day, month, year in the order of the short date format with the date separator ("1.2.26",
// "01.02.2026"; a missing year is this year; two-digit years fall into the century window of the settings),
// then optionally the time "h:mm[:ss[,zzz]]" with the time separator and an optional AM/PM. Blanks around are
// ignored. The Str* forms raise EConvertError "'%s' не является допустимой датой" (временем, датой и временем).
bool TryStrToDate(const String& s, TDateTime& value);
bool TryStrToTime(const String& s, TDateTime& value);
bool TryStrToDateTime(const String& s, TDateTime& value);
bool TryStrToDate(const String& s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToTime(const String& s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToDateTime(const String& s, TDateTime& value, const TFormatSettings& fs);
TDateTime StrToDate(const String& s);
TDateTime StrToTime(const String& s);
TDateTime StrToDateTime(const String& s);

Int64 DateTimeToUnix(TDateTime dt);  // whole seconds since 1970-01-01, rounded
TDateTime UnixToDateTime(Int64 seconds);

// Calendar arithmetic on whole milliseconds (no drift from adding fractions of a day).
TDateTime IncMilliSecond(TDateTime dt, Int64 n = 1);
TDateTime IncSecond(TDateTime dt, Int64 n = 1);
TDateTime IncMinute(TDateTime dt, Int64 n = 1);
TDateTime IncHour(TDateTime dt, Int64 n = 1);
TDateTime IncDay(TDateTime dt, Int64 n = 1);
Int64 MilliSecondsBetween(TDateTime a, TDateTime b);  // always >= 0
Int64 SecondsBetween(TDateTime a, TDateTime b);       // whole seconds, >= 0

// FILETIME counts (100-nanosecond intervals since 1601-01-01); no time-zone shift is applied.
TDateTime FileTimeToDateTime(UInt64 fileTime);
UInt64 DateTimeToFileTime(TDateTime dt);  // 0 for a date before 1601
TDateTime FileTimeToDateTime(const win::FILETIME& ft);
void DateTimeToFileTime(TDateTime dt, win::FILETIME& ft);
// The platform's SYSTEMTIME record (winbase.h); invalid fields raise EConvertError as EncodeDate/EncodeTime do.
void DateTimeToSystemTime(TDateTime dt, win::SYSTEMTIME& st);
TDateTime SystemTimeToDateTime(const win::SYSTEMTIME& st);

}  // namespace rtl
