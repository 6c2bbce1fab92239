#include "platform/message/MailDate.h"

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/message/AsciiBytes.h"

namespace qnf {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + std::int64_t(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

int MonthOf(const std::string &word) {
  static const char *const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};
  static const char *const full[] = {"january", "february", "march", "april", "may", "june", "july",
                                     "august", "september", "october", "november", "december"};
  for (int i = 0; i < 12; ++i)
    if (word == names[i] || word == full[i] || (i == 8 && word == "sept")) return i + 1;
  return 0;
}

bool IsDayName(const std::string &word) {
  static const char *const names[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  static const char *const full[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
  for (int i = 0; i < 7; ++i)
    if (word == names[i] || word == full[i]) return true;
  return word == "tues" || word == "thur" || word == "thurs";
}

// Offset in minutes east of UTC of a zone name; false for a word that is no zone.
bool NamedZone(const std::string &word, int &minutes) {
  struct Zone {
    const char *name;
    int hours;
  };
  static const Zone zones[] = {{"ut", 0},   {"utc", 0},  {"gmt", 0},  {"z", 0},    {"est", -5}, {"edt", -4},
                               {"cst", -6}, {"cdt", -5}, {"mst", -7}, {"mdt", -6}, {"pst", -8}, {"pdt", -7}};
  for (const Zone &z : zones)
    if (word == z.name) {
      minutes = z.hours * 60;
      return true;
    }
  if (word.size() == 1 && word[0] != 'j') {  // military zones carry no reliable offset
    minutes = 0;
    return true;
  }
  return false;
}

struct Fields {
  int day = -1, month = 0, year = -1, yearDigits = 0;
  int hour = 0, minute = 0, second = 0;
  bool haveTime = false;
  int zoneMinutes = 0;
  enum class Zone { None, Named, Numeric } zone = Zone::None;
};

// Reads a number of digits at s[i]; `value` keeps its first nine digits.
void ReadNumber(std::string_view s, std::size_t &i, int &value, int &digits) {
  value = 0;
  digits = 0;
  while (i < s.size() && ascii::IsDigit(s[i])) {
    if (digits < 9) value = value * 10 + (s[i] - '0');
    ++digits;
    ++i;
  }
}

// A numeric zone offset of `digits` digits (and perhaps ":mm" after one or
// two of them) into minutes; false when it is no readable offset.
bool ZoneOffset(std::string_view s, std::size_t &i, int value, int digits, int &minutes) {
  int hh, mm = 0;
  if (digits == 4 || digits == 3) {  // "0530", "530"
    hh = value / 100;
    mm = value % 100;
  } else if (digits <= 2 && i + 1 < s.size() && s[i] == ':' && ascii::IsDigit(s[i + 1])) {  // "+05:30"
    hh = value;
    ++i;
    int minuteDigits;
    ReadNumber(s, i, mm, minuteDigits);
    if (minuteDigits != 2) return false;
  } else if (digits <= 2) {  // "+5", as in "GMT+5"
    hh = value;
  } else {
    return false;
  }
  if (mm > 59) return false;
  minutes = hh * 60 + mm;
  return true;
}

}  // namespace

double ParseMailDate(std::string_view s) {
  Fields f;
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto setZone = [&f](int minutes) {
    f.zoneMinutes = minutes;
    f.zone = Fields::Zone::Numeric;
  };

  // Once the time is read, whatever is neither a zone, AM/PM, a comment nor
  // (in the asctime order) the year ends the reading: mail and the tools
  // that handled it put text there that is no part of the date.
  while (i < n) {
    const char c = s[i];
    if (ascii::IsSpace(c) || c == ',' || c == '.') {
      ++i;
    } else if (c == '(') {  // comment, nesting counted
      int depth = 0;
      for (; i < n; ++i) {
        if (s[i] == '\\') ++i;
        else if (s[i] == '(') ++depth;
        else if (s[i] == ')' && --depth == 0) { ++i; break; }
      }
    } else if (ascii::IsAlpha(c)) {
      std::string word;
      while (i < n && ascii::IsAlpha(s[i])) word.push_back(ascii::ToLower(s[i++]));
      int minutes;
      if (f.haveTime) {
        if (word == "am" || word == "pm") {
          if (f.hour < 1 || f.hour > 12) return 0;
          f.hour = f.hour % 12 + (word == "pm" ? 12 : 0);
        } else if (f.zone == Fields::Zone::None && NamedZone(word, minutes)) {
          f.zoneMinutes = minutes;
          f.zone = Fields::Zone::Named;
        } else if (f.zone != Fields::Zone::None || MonthOf(word) || IsDayName(word)) {
          break;
        }
        // Any other word where the zone stands is an unknown zone, which
        // RFC 5322 reads as "-0000"; a numeric zone after it still counts.
      } else if (const int m = MonthOf(word)) {
        if (f.month) return 0;
        f.month = m;
      }
      // Day names, and words before the time ("at"), say nothing.
    } else if ((c == '+' || c == '-') && f.haveTime) {
      // "+0200", "-05:00", "GMT+1"; in a run of signs the last one counts
      // ("+-0500" is a program's "+" before a negative number).
      std::size_t j = i;
      while (j < n && (s[j] == '+' || s[j] == '-')) ++j;
      if (j >= n || !ascii::IsDigit(s[j]) || f.zone == Fields::Zone::Numeric) break;
      const bool negative = s[j - 1] == '-';
      i = j;
      int value, digits, minutes;
      ReadNumber(s, i, value, digits);
      if (ZoneOffset(s, i, value, digits, minutes)) setZone(negative ? -minutes : minutes);
      // An offset that cannot be read counts as none: the time is UTC.
    } else if (c == '-' || c == '/') {  // separator, as in "01-Jan-2024"
      if (f.haveTime) break;
      ++i;
    } else if (ascii::IsDigit(c)) {
      const std::size_t begin = i;
      int value, digits;
      ReadNumber(s, i, value, digits);
      if (i < n && s[i] == ':') {
        if (f.haveTime) break;
        if (digits > 2) return 0;
        f.hour = value;
        ++i;
        int d;
        ReadNumber(s, i, f.minute, d);
        if (d != 2 && d != 1) return 0;
        if (i < n && s[i] == ':') {
          ++i;
          ReadNumber(s, i, f.second, d);
          if (d != 2 && d != 1) return 0;
        }
        f.haveTime = true;
      } else if (digits == 4 && f.year < 0 && f.month == 0 && f.day < 0 && i + 1 < n &&
                 (s[i] == '/' || s[i] == '-') && ascii::IsDigit(s[i + 1])) {
        // "2002/09/14", "2002-09-14": year, month and day in numbers.
        const char separator = s[i];
        f.year = value;
        f.yearDigits = digits;
        ++i;
        int month, day, d;
        ReadNumber(s, i, month, d);
        if (d > 2 || i + 1 >= n || s[i] != separator || !ascii::IsDigit(s[i + 1]) || month < 1 || month > 12)
          return 0;
        ++i;
        ReadNumber(s, i, day, d);
        if (d > 2) return 0;
        f.month = month;
        f.day = day;
      } else if (f.haveTime && f.year >= 0) {
        // Digits where the zone stands: "0530" is an offset whose sign is
        // missing; anything else ("01800") is none.
        if (f.zone == Fields::Zone::Numeric) break;
        std::size_t j = begin + std::size_t(digits);
        int minutes;
        if (digits == 4 && ZoneOffset(s, j, value, digits, minutes)) setZone(minutes);
      } else if (digits <= 2 && f.day < 0 && !(f.year >= 0 && f.yearDigits <= 2)) {
        f.day = value;
      } else if (f.year < 0) {
        f.year = value;
        f.yearDigits = digits;
      } else {
        return 0;
      }
    } else if (f.haveTime) {
      break;
    } else {
      ++i;
    }
  }

  if (f.day < 0 || f.month == 0 || f.year < 0) return 0;
  int year = f.year;
  if (f.yearDigits <= 2) year += year < 50 ? 2000 : 1900;
  else if (year < 1000) year += 1900;  // three digits, "102" or "0102": years since 1900
  if (f.yearDigits > 4 || year < 1900 || year > 9999) return 0;
  if (f.day < 1 || f.day > DaysInMonth(year, f.month)) return 0;
  if (f.hour > 23 || f.minute > 59 || f.second > 60) return 0;
  const int second = f.second == 60 ? 59 : f.second;

  const std::int64_t utc = DaysFromCivil(year, unsigned(f.month), unsigned(f.day)) * 86400 +
                           f.hour * 3600 + f.minute * 60 + second - std::int64_t(f.zoneMinutes) * 60;
  const std::time_t t = std::time_t(utc);
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  const std::int64_t days = DaysFromCivil(std::int64_t(local.tm_year) + 1900, unsigned(local.tm_mon + 1),
                                          unsigned(local.tm_mday)) -
                            DaysFromCivil(1899, 12, 30);
  const int secondsOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  if (days < 0) return 0;
  return double(days) + secondsOfDay / 86400.0;
}

}  // namespace qnf
