#include "platform/rtl/dates.h"

#include <gtest/gtest.h>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/winbase.h"

using namespace rtl;

namespace {

TDateTime At(Word y, Word mo, Word d, Word h = 0, Word mi = 0, Word s = 0, Word ms = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}

std::string Text(TDateTime dt) { return StringToUtf8(FormatDateTime(u"dd.mm.yyyy hh:nn:ss.zzz", dt)); }

TEST(Dates, EncodeAndDecode) {
  struct Case {
    Word y, m, d;
    double serial;
    Word dayOfWeek;
  } cases[] = {{1899, 12, 30, 0, 7},     {1900, 1, 1, 2, 2},    {1970, 1, 1, 25569, 5},    {2000, 2, 29, 36585, 3},
               {2026, 12, 12, 46368, 7}, {1, 1, 1, -693593, 2}, {9999, 12, 31, 2958465, 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
    Word y, m, d;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
    EXPECT_EQ(DayOfWeek(c.serial), c.dayOfWeek) << c.serial;
  }

  struct Bad {
    Word y, m, d;
  } badDates[] = {{2023, 2, 29}, {0, 1, 1}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {2024, 1, 0}, {10000, 1, 1}};
  for (const auto& b : badDates) {
    TDateTime out = -7;
    EXPECT_FALSE(TryEncodeDate(b.y, b.m, b.d, out));
    EXPECT_EQ(out, -7);
    try {
      EncodeDate(b.y, b.m, b.d);
      ADD_FAILURE();
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"Недопустимый аргумент кодирования даты");
    }
  }
  EXPECT_TRUE(IsLeapYear(2000) && IsLeapYear(2024) && !IsLeapYear(1900) && !IsLeapYear(2026));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2024, 13), 0);

  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  for (auto t : {std::array<Word, 4>{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}}) {
    try {
      EncodeTime(t[0], t[1], t[2], t[3]);
      ADD_FAILURE();
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"Недопустимый аргумент кодирования времени");
    }
  }

  Word y, mo, d, h, mi, s, ms;
  DecodeDateTime(At(2026, 3, 5, 7, 8, 9, 45), y, mo, d, h, mi, s, ms);
  EXPECT_EQ((std::array<Word, 7>{y, mo, d, h, mi, s, ms}), (std::array<Word, 7>{2026, 3, 5, 7, 8, 9, 45}));
  // Decoding rounds to the millisecond: a hair before midnight is the next day.
  EXPECT_EQ(Text(EncodeDate(2026, 3, 5) + 0.99999999999), "06.03.2026 00:00:00.000");
  // Before 1899-12-30 the fraction still counts forward from the (negative) day.
  EXPECT_EQ(Text(-1.25), "29.12.1899 06:00:00.000");
  DecodeTime(At(2026, 1, 1, 23, 59, 59, 999), h, mi, s, ms);
  EXPECT_EQ((std::array<Word, 4>{h, mi, s, ms}), (std::array<Word, 4>{23, 59, 59, 999}));
}

TEST(Dates, FormatDateTimeSpecifiers) {
  const TDateTime morning = At(2026, 3, 5, 7, 8, 9, 45), evening = At(2005, 11, 20, 19, 5, 0, 0);
  struct Case {
    const char16_t* fmt;
    TDateTime dt;
    const char16_t* expected;
  } cases[] = {
      {u"d.m.yy", morning, u"5.3.26"},
      {u"dd.mm.yyyy", morning, u"05.03.2026"},
      {u"DD.MM.YYYY", morning, u"05.03.2026"},
      {u"hh:nn:ss:zzz", morning, u"07:08:09:045"},
      {u"h:m:s z", morning, u"7:8:9 45"},  // "m" right after an hour is minutes
      {u"hh:mm", morning, u"07:08"},
      {u"hh' o''clock' mm", morning, u"07 oclock 08"},
      {u"mm/dd/yy", morning, u"03.05.26"},  // "/" is the date separator
      {u"yyyymmddhhnnss", morning, u"20260305070809"},
      {u"yymmdd", evening, u"051120"},
      {u"dddd, d mmmm", morning, u"четверг, 5 Март"},
      {u"ddd mmm", morning, u"Чт мар"},
      {u"'hh' hh \"nn\" nn", morning, u"hh 07 nn 08"},
      {u"c", morning, u"05.03.2026 7:08:09"},
      {u"c", EncodeDate(2026, 3, 5), u"05.03.2026"},
      {u"", morning, u"05.03.2026 7:08:09"},
      {u"t|tt", morning, u"7:08|7:08:09"},
      {u"ddddd|dddddd", morning, u"05.03.2026|5 Март 2026 г."},
      {u"h:nn am/pm", morning, u"7:08 am"},
      {u"h:nn AM/PM", evening, u"7:05 PM"},
      {u"hh a/p", evening, u"07 p"},
      {u"h ampm", evening, u"7 PM"},
      {u"h:nn am/pm", At(2026, 1, 1, 0, 30), u"12:30 am"},
      {u"h am/pm", At(2026, 1, 1, 12, 0), u"12 pm"},
      {u"h 'am/pm'", evening, u"19 am/pm"},  // quoted markers do not switch to the 12-hour clock
      {u"a b #", morning, u"a b #"},
      {u"'unterminated", morning, u"unterminated"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, c.dt), c.expected) << StringToUtf8(c.fmt);

  TFormatSettings fs;
  fs.TimeSeparator = u'.';
  fs.DateSeparator = u'-';
  EXPECT_EQ(FormatDateTime(u"hh:nn:ss:zzz yyyy/mm/dd", morning, fs), u"07.08.09.045 2026-03-05");

  EXPECT_EQ(DateToStr(morning), u"05.03.2026");
  EXPECT_EQ(TimeToStr(morning), u"7:08:09");  // the workstation's long time format: no leading zero
  EXPECT_EQ(TimeToStr(evening), u"19:05:00");
  EXPECT_EQ(DateTimeToStr(morning), u"05.03.2026 7:08:09");
}

// The two-digit-year window and a missing year depend on today: the tests fix the clock.
class DateParsing : public ::testing::Test {
 protected:
  void SetUp() override {
    clock::UseVirtualTime(true);
    clock::SetVirtualLocalTime(At(2026, 12, 12, 10, 0));
  }
  void TearDown() override { clock::UseVirtualTime(false); }
};

TEST_F(DateParsing, StrToDateTimeIsDayFirst) {
  struct Case {
    const char16_t* text;
    TDateTime expected;
  } good[] = {
      {u"05.03.2026", EncodeDate(2026, 3, 5)},
      {u"5.3.2026 7:08:09", At(2026, 3, 5, 7, 8, 9)},
      {u"  05.03.2026   07:08  ", At(2026, 3, 5, 7, 8)},
      {u"5.3.26", EncodeDate(2026, 3, 5)},
      {u"25.12.26 23:59:59", At(2026, 12, 25, 23, 59, 59)},  // a time stamp rebuilt from a file name
      {u"5.3.76", EncodeDate(1976, 3, 5)},                   // 50 years back from 2026 ...
      {u"5.3.75", EncodeDate(2075, 3, 5)},                   // ... and 49 ahead
      {u"5.3.00", EncodeDate(2000, 3, 5)},
      {u"5.3.126", EncodeDate(126, 3, 5)},  // three digits are a year as written
      {u"5.3", EncodeDate(2026, 3, 5)},     // this year
      {u"29.02.2024 23:59:59,999", At(2024, 2, 29, 23, 59, 59, 999)},
      {u"7:08:09", EncodeTime(7, 8, 9, 0)},  // a time alone
      {u"7 PM", EncodeTime(19, 0, 0, 0)},
      {u"12:15 am", EncodeTime(0, 15, 0, 0)},
      {u"12:15 PM", EncodeTime(12, 15, 0, 0)},
  };
  for (const auto& c : good) {
    TDateTime v = -1;
    EXPECT_TRUE(TryStrToDateTime(c.text, v)) << StringToUtf8(c.text);
    EXPECT_EQ(Text(v), Text(c.expected)) << StringToUtf8(c.text);
  }

  const char16_t* bad[] = {u"",
                           u"abc",
                           u"31.02.2026",
                           u"2026-03-05",
                           u"05/03/2026",
                           u"05.03.2026x",
                           u"05.03.2026 25:00",
                           u"05.03.2026 7:60",
                           u"1.2.3.4",
                           u"5.13.2026",
                           u"7",
                           u"13 PM",
                           u"0 AM",
                           u"99999.1.1",
                           u"05.03.2026 7:",
                           u"05..2026",
                           u"1234567890123.1.2026"};
  for (const char16_t* text : bad) {
    TDateTime v = -1;
    EXPECT_FALSE(TryStrToDateTime(text, v)) << StringToUtf8(text);
    EXPECT_EQ(v, -1);
  }
  try {
    StrToDateTime(u"31.02.2026");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'31.02.2026' не является допустимыми датой и временем");
  }
  try {
    StrToDate(u"05.03.2026 7:00");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'05.03.2026 7:00' не является допустимой датой");
  }
  try {
    StrToTime(u"25:00");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'25:00' не является допустимым временем");
  }
  EXPECT_EQ(StrToTime(u"7:08"), EncodeTime(7, 8, 0, 0));

  // Whatever DateTimeToStr writes, StrToDateTime reads back.
  TDateTime t = At(2026, 3, 5, 17, 8, 9);
  EXPECT_EQ(StrToDateTime(DateTimeToStr(t)), t);
}

TEST_F(DateParsing, NowDateAndTimeComeFromThePlatformClock) {
  EXPECT_EQ(Now(), At(2026, 12, 12, 10, 0));
  EXPECT_EQ(Date(), EncodeDate(2026, 12, 12));
  EXPECT_EQ(Time(), EncodeTime(10, 0, 0, 0));
}

TEST(Dates, UnixAndFileTime) {
  EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 1)), 0);
  EXPECT_EQ(DateTimeToUnix(EncodeDate(2026, 1, 1)), 1767225600);
  EXPECT_EQ(DateTimeToUnix(At(2026, 1, 1, 0, 0, 1, 600)), 1767225602);  // rounded
  EXPECT_EQ(UnixToDateTime(1767225600), EncodeDate(2026, 1, 1));
  EXPECT_EQ(Text(UnixToDateTime(1767225600 + 3661)), "01.01.2026 01:01:01.000");
  EXPECT_EQ(Text(UnixToDateTime(-1)), "31.12.1969 23:59:59.000");

  EXPECT_EQ(DateTimeToFileTime(EncodeDate(1601, 1, 1)), 0u);
  EXPECT_EQ(DateTimeToFileTime(EncodeDate(1970, 1, 1)), 116444736000000000u);
  EXPECT_EQ(FileTimeToDateTime(116444736000000000u), 25569);
  EXPECT_EQ(Text(FileTimeToDateTime(DateTimeToFileTime(At(2026, 3, 5, 7, 8, 9, 45)))), "05.03.2026 07:08:09.045");
  EXPECT_EQ(DateTimeToFileTime(EncodeDate(1600, 12, 31)), 0u);

  win::FILETIME ft;
  DateTimeToFileTime(EncodeDate(2026, 1, 1), ft);
  EXPECT_EQ((UInt64{ft.dwHighDateTime} << 32) | ft.dwLowDateTime, 116444736000000000u + 1767225600ull * 10000000u);
  EXPECT_EQ(FileTimeToDateTime(ft), EncodeDate(2026, 1, 1));

  win::SYSTEMTIME st;
  DateTimeToSystemTime(At(2026, 3, 5, 7, 8, 9, 45), st);
  EXPECT_EQ((std::array<Word, 8>{st.wYear, st.wMonth, st.wDay, st.wDayOfWeek, st.wHour, st.wMinute, st.wSecond,
                                 st.wMilliseconds}),
            (std::array<Word, 8>{2026, 3, 5, 4, 7, 8, 9, 45}));  // day of week 0 = Sunday
  EXPECT_EQ(SystemTimeToDateTime(st), At(2026, 3, 5, 7, 8, 9, 45));
  st.wMonth = 13;
  EXPECT_THROW(SystemTimeToDateTime(st), EConvertError);
}

TEST(Dates, IncrementsAndSpansWorkInWholeMilliseconds) {
  const TDateTime t = At(2026, 12, 31, 23, 59, 59);
  EXPECT_EQ(Text(IncSecond(t)), "01.01.2027 00:00:00.000");
  EXPECT_EQ(Text(IncSecond(t, -60)), "31.12.2026 23:58:59.000");
  EXPECT_EQ(Text(IncMinute(t, 90)), "01.01.2027 01:29:59.000");
  EXPECT_EQ(Text(IncHour(t, -24)), "30.12.2026 23:59:59.000");
  EXPECT_EQ(Text(IncDay(t, 60)), "01.03.2027 23:59:59.000");
  EXPECT_EQ(Text(IncMilliSecond(t, 1001)), "01.01.2027 00:00:00.001");
  EXPECT_EQ(Text(IncDay(-1.25)), "30.12.1899 06:00:00.000");  // across the zero day

  // A day of one-second steps lands exactly on the next day.
  TDateTime walk = EncodeDate(2026, 6, 1);
  for (int i = 0; i < 86400; ++i) walk = IncSecond(walk);
  EXPECT_EQ(walk, EncodeDate(2026, 6, 2));

  EXPECT_EQ(SecondsBetween(t, IncSecond(t, 59)), 59);
  EXPECT_EQ(SecondsBetween(IncSecond(t, 59), t), 59);
  EXPECT_EQ(SecondsBetween(t, IncMilliSecond(t, 999)), 0);
  EXPECT_EQ(MilliSecondsBetween(t, IncMilliSecond(t, -1500)), 1500);
  EXPECT_EQ(SecondsBetween(EncodeDate(2026, 1, 1), EncodeDate(2026, 1, 2)), 86400);
}

}  // namespace
