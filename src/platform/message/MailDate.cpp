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
  bool haveZone = false;
};

}  // namespace

double ParseMailDate(std::string_view s) {
  Fields f;
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto readNumber = [&](int &value, int &digits) {
    value = 0;
    digits = 0;
    while (i < n && ascii::IsDigit(s[i])) {
      if (digits < 9) value = value * 10 + (s[i] - '0');
      ++digits;
      ++i;
    }
  };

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
      if (const int m = MonthOf(word)) {
        if (f.month) return 0;
        f.month = m;
      } else if (IsDayName(word)) {
      } else if (word == "am" || word == "pm") {
        if (!f.haveTime || f.hour < 1 || f.hour > 12) return 0;
        f.hour = f.hour % 12 + (word == "pm" ? 12 : 0);
      } else if (f.haveTime && !f.haveZone && NamedZone(word, minutes)) {
        f.zoneMinutes = minutes;
        f.haveZone = true;
      } else if (f.haveTime) {
        // An unknown zone name: RFC 5322 reads it as "-0000".
        f.haveZone = true;
      } else {
        return 0;
      }
    } else if ((c == '+' || c == '-') && f.haveTime && !f.haveZone && i + 1 < n && ascii::IsDigit(s[i + 1])) {
      ++i;
      int value, digits;
      readNumber(value, digits);
      int hh, mm;
      if (digits == 4) {
        hh = value / 100;
        mm = value % 100;
      } else if (digits <= 2 && i < n && s[i] == ':') {  // "+01:00"
        hh = value;
        ++i;
        int minuteDigits;
        readNumber(mm, minuteDigits);
        if (minuteDigits != 2) return 0;
      } else if (digits <= 2) {
        hh = value;
        mm = 0;
      } else {
        return 0;
      }
      if (mm > 59) return 0;
      f.zoneMinutes = (c == '-' ? -1 : 1) * (hh * 60 + mm);
      f.haveZone = true;
    } else if (c == '-' || c == '/') {  // separator, as in "01-Jan-2024"
      ++i;
    } else if (ascii::IsDigit(c)) {
      int value, digits;
      readNumber(value, digits);
      if (i < n && s[i] == ':') {
        if (f.haveTime || digits > 2) return 0;
        f.hour = value;
        ++i;
        int d;
        readNumber(f.minute, d);
        if (d != 2 && d != 1) return 0;
        if (i < n && s[i] == ':') {
          ++i;
          readNumber(f.second, d);
          if (d != 2 && d != 1) return 0;
        }
        f.haveTime = true;
      } else if (digits <= 2 && f.day < 0 && !(f.year >= 0 && f.yearDigits <= 2)) {
        f.day = value;
      } else if (f.year < 0) {
        f.year = value;
        f.yearDigits = digits;
      } else {
        return 0;
      }
    } else {
      return 0;
    }
  }

  if (f.day < 0 || f.month == 0 || f.year < 0) return 0;
  int year = f.year;
  if (f.yearDigits <= 2) year += year < 50 ? 2000 : 1900;
  else if (f.yearDigits == 3) year += 1900;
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
