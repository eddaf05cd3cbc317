// Calendar, date-time text and parsing with the platform's rules.
#include "platform/rtl/charcase.h"
#include "platform/rtl/dates.h"

#include <cmath>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/winbase.h"

namespace rtl {
namespace {

constexpr Int64 kEpochFromCivil = -25569;  // 1899-12-30 counted from 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
Int64 DaysFromCivil(Int64 y, unsigned m, unsigned d) {
  y -= m <= 2;
  Int64 era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<Int64>(doe) - 719468;
}

void CivilFromDays(Int64 z, Int64& y, unsigned& m, unsigned& d) {
  z += 719468;
  Int64 era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<Int64>(yoe) + era * 400 + (m <= 2);
}

// A TDateTime as whole days and milliseconds into the day, rounded to the millisecond as the platform does.
struct Stamp {
  Int64 days;
  Int64 ms;
};

Stamp ToStamp(TDateTime dt) {
  Int64 total = Round(dt * MSecsPerDay);
  return {total / MSecsPerDay, std::abs(total) % MSecsPerDay};
}

// Milliseconds on one continuous line (a negative TDateTime's fraction still counts forward).
Int64 ToLinearMs(TDateTime dt) {
  Stamp s = ToStamp(dt);
  return s.days * MSecsPerDay + s.ms;
}

TDateTime FromLinearMs(Int64 ms) {
  Int64 days = ms / MSecsPerDay, rest = ms % MSecsPerDay;
  if (rest < 0) {
    --days;
    rest += MSecsPerDay;
  }
  double fraction = static_cast<double>(rest) / MSecsPerDay;
  return days >= 0 ? days + fraction : days - fraction;
}

struct Fields {
  Word year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0, dayOfWeek = 0;
};

Fields Decode(TDateTime dt) {
  Fields f;
  Stamp s = ToStamp(dt);
  Int64 y;
  unsigned m, d;
  CivilFromDays(s.days + kEpochFromCivil, y, m, d);
  if (y >= 1 && y <= 9999) {
    f.year = static_cast<Word>(y);
    f.month = static_cast<Word>(m);
    f.day = static_cast<Word>(d);
    f.dayOfWeek = static_cast<Word>(((s.days + kEpochFromCivil) % 7 + 7 + 4) % 7 + 1);  // 1970-01-01 was a Thursday
  }
  f.hour = static_cast<Word>(s.ms / 3600000);
  f.min = static_cast<Word>(s.ms / 60000 % 60);
  f.sec = static_cast<Word>(s.ms / 1000 % 60);
  f.msec = static_cast<Word>(s.ms % 1000);
  return f;
}

TDateTime Combine(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

String Number(unsigned v, int digits) {
  String s = IntToStr(v);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), u'0');
  return s;
}

bool StartsWithText(const String& f, size_t i, std::u16string_view word) {
  if (f.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (AsciiUpper(f[i + k]) != word[k]) return false;
  return true;
}

class DateFormatter {
 public:
  DateFormatter(TDateTime dt, const TFormatSettings& fs) : f_(Decode(dt)), fs_(fs) {}

  void Append(const String& fmt, int depth) {
    Char last = u' ';
    size_t i = 0, n = fmt.size();
    while (i < n) {
      Char c = fmt[i];
      Char token = AsciiUpper(c);
      size_t count = 1;
      if (token >= u'A' && token <= u'Z') {
        while (i + count < n && AsciiUpper(fmt[i + count]) == token) ++count;
        if (token == u'M' && last == u'H') token = u'N';  // "m" right after an hour means minutes
        last = token;
      }
      switch (token) {
        case u'Y': out_ += count <= 2 ? Number(f_.year % 100, 2) : Number(f_.year, 4); break;
        case u'M':
          if (count <= 2)
            out_ += Number(f_.month, static_cast<int>(count));
          else if (f_.month)
            out_ += (count == 3 ? fs_.ShortMonthNames : fs_.LongMonthNames)[f_.month - 1];
          break;
        case u'D':
          if (count <= 2)
            out_ += Number(f_.day, static_cast<int>(count));
          else if (count <= 4) {
            if (f_.dayOfWeek) out_ += (count == 3 ? fs_.ShortDayNames : fs_.LongDayNames)[f_.dayOfWeek - 1];
          } else if (depth < 2) {
            Append(count == 5 ? fs_.ShortDateFormat : fs_.LongDateFormat, depth + 1);
          }
          break;
        case u'H': {
          unsigned h = f_.hour;
          if (TwelveHourClock(fmt, i + count)) h = h % 12 == 0 ? 12 : h % 12;
          out_ += Number(h, count == 1 ? 1 : 2);
          break;
        }
        case u'N': out_ += Number(f_.min, count == 1 ? 1 : 2); break;
        case u'S': out_ += Number(f_.sec, count == 1 ? 1 : 2); break;
        case u'Z': out_ += Number(f_.msec, count <= 2 ? 1 : 3); break;
        case u'T':
          if (depth < 2) Append(count == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth + 1);
          break;
        case u'C':
          if (depth < 2) {
            Append(fs_.ShortDateFormat, depth + 1);
            if (f_.hour || f_.min || f_.sec) {
              out_ += u' ';
              Append(fs_.LongTimeFormat, depth + 1);
            }
          }
          break;
        case u'A': count = AmPm(fmt, i); break;
        case u'/': out_ += fs_.DateSeparator; break;
        case u':': out_ += fs_.TimeSeparator; break;
        case u'\'':
        case u'"': {
          size_t end = fmt.find(c, i + 1);
          if (end == String::npos) end = n;
          out_.append(fmt, i + 1, end - i - 1);
          count = std::min(end + 1, n) - i;
          break;
        }
        default: out_.append(count, c);
      }
      i += count;
    }
  }

  String Result() { return std::move(out_); }

 private:
  // The 12-hour clock applies when an am/pm marker follows before the next hour specifier (outside quotes).
  static bool TwelveHourClock(const String& fmt, size_t from) {
    bool quoted = false;
    for (size_t p = from; p < fmt.size(); ++p) {
      Char c = AsciiUpper(fmt[p]);
      if (c == u'\'' || c == u'"')
        quoted = !quoted;
      else if (!quoted && c == u'H')
        return false;
      else if (!quoted && c == u'A' &&
               (StartsWithText(fmt, p, u"AM/PM") || StartsWithText(fmt, p, u"A/P") || StartsWithText(fmt, p, u"AMPM")))
        return true;
    }
    return false;
  }

  // Writes an am/pm marker (in the case the format gives) and returns its length; a lone "a" is literal.
  size_t AmPm(const String& fmt, size_t i) {
    bool pm = f_.hour >= 12;
    if (StartsWithText(fmt, i, u"AM/PM")) {
      out_.append(fmt, i + (pm ? 3 : 0), 2);
      return 5;
    }
    if (StartsWithText(fmt, i, u"A/P")) {
      out_ += fmt[i + (pm ? 2 : 0)];
      return 3;
    }
    if (StartsWithText(fmt, i, u"AMPM")) {
      out_ += pm ? fs_.TimePMString : fs_.TimeAMString;
      return 4;
    }
    out_ += fmt[i];
    return 1;
  }

  Fields f_;
  const TFormatSettings& fs_;
  String out_;
};

// ---- parsing -----------------------------------------------------------------------------------------

class Scanner {
 public:
  Scanner(const String& s, const TFormatSettings& fs) : s_(s), fs_(fs) {}

  void Blanks() {
    while (p_ < s_.size() && s_[p_] == u' ') ++p_;
  }
  bool AtEnd() {
    Blanks();
    return p_ == s_.size();
  }
  bool Take(Char c) {
    Blanks();
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool Number(unsigned& v, size_t& length) {
    Blanks();
    size_t start = p_;
    v = 0;
    while (p_ < s_.size() && s_[p_] >= u'0' && s_[p_] <= u'9' && p_ - start < 9) v = v * 10 + (s_[p_++] - u'0');
    length = p_ - start;
    return length > 0 && !(p_ < s_.size() && s_[p_] >= u'0' && s_[p_] <= u'9');
  }

  bool Date(TDateTime& value) {
    unsigned n[3] = {};
    size_t len[3] = {};
    if (!Number(n[0], len[0]) || !Take(fs_.DateSeparator) || !Number(n[1], len[1])) return false;
    int parts = 2;
    size_t save = p_;
    if (Take(fs_.DateSeparator)) {
      if (Number(n[2], len[2]))
        parts = 3;
      else
        p_ = save;  // "1.2." has no year
    }
    unsigned y, m, d;
    size_t yearLength;
    Fields today = Decode(Now());
    switch (Order()) {
      case 'Y':
        if (parts == 3)
          y = n[0], yearLength = len[0], m = n[1], d = n[2];
        else
          y = today.year, yearLength = 4, m = n[0], d = n[1];
        break;
      case 'M': m = n[0], d = n[1], y = parts == 3 ? n[2] : today.year, yearLength = parts == 3 ? len[2] : 4; break;
      default: d = n[0], m = n[1], y = parts == 3 ? n[2] : today.year, yearLength = parts == 3 ? len[2] : 4;
    }
    if (y <= 99 && yearLength <= 2) {
      int window = fs_.TwoDigitYearCenturyWindow;
      int base = today.year - window;
      y += base / 100 * 100;
      if (window > 0 && static_cast<int>(y) < base) y += 100;
    }
    return y <= 0xFFFF && m <= 0xFFFF && d <= 0xFFFF &&
           TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), value);
  }

  bool Time(TDateTime& value) {
    unsigned h, m = 0, sec = 0, ms = 0;
    size_t len;
    if (!Number(h, len)) return false;
    if (Take(fs_.TimeSeparator)) {
      if (!Number(m, len)) return false;
      if (Take(fs_.TimeSeparator)) {
        if (!Number(sec, len)) return false;
        if (Take(fs_.DecimalSeparator) && !Number(ms, len)) return false;
      }
    } else if (!AmPmFollows()) {
      return false;  // an hour alone needs its am/pm marker
    }
    int half = AmPm();
    if (half >= 0) {
      if (h == 0 || h > 12) return false;
      h = h % 12 + (half == 1 ? 12 : 0);
    }
    return h < 24 && m < 60 && sec < 60 && ms < 1000 &&
           TryEncodeTime(static_cast<Word>(h), static_cast<Word>(m), static_cast<Word>(sec), static_cast<Word>(ms),
                         value);
  }

  size_t Position() const { return p_; }
  void Rewind() { p_ = 0; }

 private:
  // The order of day, month and year taken from the short date format: 'D', 'M' or 'Y' first.
  char Order() const {
    for (Char c : fs_.ShortDateFormat) {
      Char u = AsciiUpper(c);
      if (u == u'D' || u == u'M' || u == u'Y') return static_cast<char>(u);
    }
    return 'D';
  }

  bool AmPmFollows() {
    size_t save = p_;
    bool found = AmPm() >= 0;
    p_ = save;
    return found;
  }

  // 0 for AM, 1 for PM (the settings' texts or AM/PM/A/P), -1 when none follows.
  int AmPm() {
    Blanks();
    const String candidates[] = {fs_.TimeAMString, fs_.TimePMString, u"AM", u"PM", u"A", u"P"};
    for (int k = 0; k < 6; ++k) {
      const String& word = candidates[k];
      if (word.empty() || s_.size() - p_ < word.size()) continue;
      if (AnsiUpperCase(s_.substr(p_, word.size())) == AnsiUpperCase(word)) {
        p_ += word.size();
        return k % 2;
      }
    }
    return -1;
  }

  const String& s_;
  const TFormatSettings& fs_;
  size_t p_ = 0;
};

[[noreturn]] void NotValid(const String& s, const char16_t* what) {
  throw EConvertError(u"'" + s + u"' не является " + what);
}

}  // namespace

bool IsLeapYear(Word year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

Word DaysInAMonth(Word year, Word month) {
  static constexpr Word days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return static_cast<Word>(days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0));
}

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date) {
  if (year < 1 || year > 9999 || day < 1 || day > DaysInAMonth(year, month)) return false;
  date = static_cast<TDateTime>(DaysFromCivil(year, month, day) - kEpochFromCivil);
  return true;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
  time = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError(u"Недопустимый аргумент кодирования даты");
  return d;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError(u"Недопустимый аргумент кодирования времени");
  return t;
}

void DecodeDate(TDateTime dt, Word& year, Word& month, Word& day) {
  Fields f = Decode(dt);
  year = f.year, month = f.month, day = f.day;
}

void DecodeTime(TDateTime dt, Word& hour, Word& min, Word& sec, Word& msec) {
  Fields f = Decode(dt);
  hour = f.hour, min = f.min, sec = f.sec, msec = f.msec;
}

void DecodeDateTime(TDateTime dt, Word& year, Word& month, Word& day, Word& hour, Word& min, Word& sec, Word& msec) {
  Fields f = Decode(dt);
  year = f.year, month = f.month, day = f.day, hour = f.hour, min = f.min, sec = f.sec, msec = f.msec;
}

Word DayOfWeek(TDateTime dt) { return Decode(dt).dayOfWeek; }

TDateTime Now() { return clock::LocalNow(); }
TDateTime Date() { return std::trunc(Now()); }
TDateTime Time() { return static_cast<double>(ToStamp(Now()).ms) / MSecsPerDay; }  // exact to the millisecond

String FormatDateTime(const String& format, TDateTime dt) { return FormatDateTime(format, dt, FormatSettings()); }
String FormatDateTime(const String& format, TDateTime dt, const TFormatSettings& fs) {
  DateFormatter f(dt, fs);
  f.Append(format.empty() ? String(u"c") : format, 0);
  return f.Result();
}

String DateToStr(TDateTime dt) { return DateToStr(dt, FormatSettings()); }
String TimeToStr(TDateTime dt) { return TimeToStr(dt, FormatSettings()); }
String DateTimeToStr(TDateTime dt) { return DateTimeToStr(dt, FormatSettings()); }
String DateToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(u"ddddd", dt, fs); }
String TimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(u"tt", dt, fs); }
String DateTimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(u"c", dt, fs); }

bool TryStrToDate(const String& s, TDateTime& value, const TFormatSettings& fs) {
  Scanner sc(s, fs);
  TDateTime d;
  if (!sc.Date(d) || !sc.AtEnd()) return false;
  value = d;
  return true;
}

bool TryStrToTime(const String& s, TDateTime& value, const TFormatSettings& fs) {
  Scanner sc(s, fs);
  TDateTime t;
  if (!sc.Time(t) || !sc.AtEnd()) return false;
  value = t;
  return true;
}

bool TryStrToDateTime(const String& s, TDateTime& value, const TFormatSettings& fs) {
  Scanner sc(s, fs);
  TDateTime d, t = 0;
  if (sc.Date(d)) {
    if (!sc.AtEnd() && (!sc.Time(t) || !sc.AtEnd())) return false;
    value = Combine(d, t);
    return true;
  }
  return TryStrToTime(s, value, fs);
}

bool TryStrToDate(const String& s, TDateTime& value) { return TryStrToDate(s, value, FormatSettings()); }
bool TryStrToTime(const String& s, TDateTime& value) { return TryStrToTime(s, value, FormatSettings()); }
bool TryStrToDateTime(const String& s, TDateTime& value) { return TryStrToDateTime(s, value, FormatSettings()); }

TDateTime StrToDate(const String& s) {
  TDateTime v;
  if (!TryStrToDate(s, v)) NotValid(s, u"допустимой датой");
  return v;
}
TDateTime StrToTime(const String& s) {
  TDateTime v;
  if (!TryStrToTime(s, v)) NotValid(s, u"допустимым временем");
  return v;
}
TDateTime StrToDateTime(const String& s) {
  TDateTime v;
  if (!TryStrToDateTime(s, v)) NotValid(s, u"допустимыми датой и временем");
  return v;
}

Int64 DateTimeToUnix(TDateTime dt) { return Round((dt - UnixDateDelta) * SecsPerDay); }
TDateTime UnixToDateTime(Int64 seconds) {
  return FromLinearMs(seconds * 1000 + static_cast<Int64>(UnixDateDelta) * MSecsPerDay);
}

TDateTime IncMilliSecond(TDateTime dt, Int64 n) { return FromLinearMs(ToLinearMs(dt) + n); }
TDateTime IncSecond(TDateTime dt, Int64 n) { return IncMilliSecond(dt, n * 1000); }
TDateTime IncMinute(TDateTime dt, Int64 n) { return IncMilliSecond(dt, n * 60000); }
TDateTime IncHour(TDateTime dt, Int64 n) { return IncMilliSecond(dt, n * 3600000); }
TDateTime IncDay(TDateTime dt, Int64 n) { return IncMilliSecond(dt, n * MSecsPerDay); }

Int64 MilliSecondsBetween(TDateTime a, TDateTime b) { return std::abs(ToLinearMs(a) - ToLinearMs(b)); }
Int64 SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }

// 1601-01-01 lies 109205 days before 1899-12-30; a FILETIME tick is 100 ns.
constexpr Int64 kFileTimeEpochDays = 109205, kTicksPerMs = 10000;

TDateTime FileTimeToDateTime(UInt64 fileTime) {
  return FromLinearMs(static_cast<Int64>(fileTime / kTicksPerMs) - kFileTimeEpochDays * MSecsPerDay);
}

UInt64 DateTimeToFileTime(TDateTime dt) {
  Int64 ms = ToLinearMs(dt) + kFileTimeEpochDays * MSecsPerDay;
  return ms < 0 ? 0 : static_cast<UInt64>(ms) * kTicksPerMs;
}

TDateTime FileTimeToDateTime(const win::FILETIME& ft) {
  return FileTimeToDateTime((UInt64{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
}

void DateTimeToFileTime(TDateTime dt, win::FILETIME& ft) {
  UInt64 ticks = DateTimeToFileTime(dt);
  ft.dwLowDateTime = static_cast<win::DWORD>(ticks);
  ft.dwHighDateTime = static_cast<win::DWORD>(ticks >> 32);
}

void DateTimeToSystemTime(TDateTime dt, win::SYSTEMTIME& st) {
  Fields f = Decode(dt);
  st.wYear = f.year, st.wMonth = f.month, st.wDay = f.day,
  st.wDayOfWeek = static_cast<Word>(f.dayOfWeek ? f.dayOfWeek - 1 : 0);
  st.wHour = f.hour, st.wMinute = f.min, st.wSecond = f.sec, st.wMilliseconds = f.msec;
}

TDateTime SystemTimeToDateTime(const win::SYSTEMTIME& st) {
  return Combine(EncodeDate(st.wYear, st.wMonth, st.wDay),
                 EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds));
}

}  // namespace rtl
