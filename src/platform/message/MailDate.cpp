#include "platform/message/MailDate.h"

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/text/AsciiText.h"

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

// How the reading goes on after one piece of the text.
enum class Next {
  Read,  // on to the next piece
  End,   // the date ends before this piece
  Fail,  // the text is no date
};

// Reads the fields of a date piece by piece, left to right. Once the time
// is read, whatever is neither a zone, AM/PM, a comment nor (in the asctime
// order) the year ends the reading: mail and the tools that handled it put
// text there that is no part of the date.
class DateReader {
 public:
  explicit DateReader(std::string_view s) : s_(s) {}

  // The fields the text gives; false when it is no date.
  bool Read(Fields &fields);

 private:
  Next ReadPiece();
  void SkipComment();
  Next ReadWord();
  Next ReadSignedZone();
  Next ReadDigits();
  Next ReadTime(int hour, int hourDigits);
  bool AtNumericDate(int digits) const;
  Next ReadNumericDate(int year, int yearDigits);
  Next ReadUnsignedZone(int value, int digits);
  void SetNumericZone(int minutes) {
    f_.zoneMinutes = minutes;
    f_.zone = Fields::Zone::Numeric;
  }

  const std::string_view s_;
  std::size_t i_ = 0;
  Fields f_;
};

bool DateReader::Read(Fields &fields) {
  while (i_ < s_.size()) {
    const Next next = ReadPiece();
    if (next == Next::Fail) return false;
    if (next == Next::End) break;
  }
  fields = f_;
  return true;
}

Next DateReader::ReadPiece() {
  const char c = s_[i_];
  if (ascii::IsSpace(c) || c == ',' || c == '.') {
    ++i_;
    return Next::Read;
  }
  if (c == '(') {
    SkipComment();
    return Next::Read;
  }
  if (ascii::IsAlpha(c)) return ReadWord();
  if ((c == '+' || c == '-') && f_.haveTime) return ReadSignedZone();
  if (c == '-' || c == '/') {  // separator, as in "01-Jan-2024"
    if (f_.haveTime) return Next::End;
    ++i_;
    return Next::Read;
  }
  if (ascii::IsDigit(c)) return ReadDigits();
  if (f_.haveTime) return Next::End;
  ++i_;
  return Next::Read;
}

// A comment, nesting counted; an unclosed one runs to the end.
void DateReader::SkipComment() {
  int depth = 0;
  for (; i_ < s_.size(); ++i_) {
    if (s_[i_] == '\\') ++i_;
    else if (s_[i_] == '(') ++depth;
    else if (s_[i_] == ')' && --depth == 0) { ++i_; break; }
  }
}

// Before the time a word is the month or says nothing (day names, "at");
// after it, AM/PM or the zone.
Next DateReader::ReadWord() {
  std::string word;
  while (i_ < s_.size() && ascii::IsAlpha(s_[i_])) word.push_back(ascii::ToLower(s_[i_++]));
  if (!f_.haveTime) {
    if (const int m = MonthOf(word)) {
      if (f_.month) return Next::Fail;
      f_.month = m;
    }
    return Next::Read;
  }
  int minutes;
  if (word == "am" || word == "pm") {
    if (f_.hour < 1 || f_.hour > 12) return Next::Fail;
    f_.hour = f_.hour % 12 + (word == "pm" ? 12 : 0);
  } else if (f_.zone == Fields::Zone::None && NamedZone(word, minutes)) {
    f_.zoneMinutes = minutes;
    f_.zone = Fields::Zone::Named;
  } else if (f_.zone != Fields::Zone::None || MonthOf(word) || IsDayName(word)) {
    return Next::End;
  }
  // Any other word where the zone stands is an unknown zone, which
  // RFC 5322 reads as "-0000"; a numeric zone after it still counts.
  return Next::Read;
}

// "+0200", "-05:00", "GMT+1" after the time; in a run of signs the last one
// counts ("+-0500" is a program's "+" before a negative number).
Next DateReader::ReadSignedZone() {
  std::size_t j = i_;
  while (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
  if (j >= s_.size() || !ascii::IsDigit(s_[j]) || f_.zone == Fields::Zone::Numeric) return Next::End;
  const bool negative = s_[j - 1] == '-';
  i_ = j;
  int value, digits, minutes;
  ReadNumber(s_, i_, value, digits);
  if (ZoneOffset(s_, i_, value, digits, minutes)) SetNumericZone(negative ? -minutes : minutes);
  // An offset that cannot be read counts as none: the time is UTC.
  return Next::Read;
}

// A number is the hour of the time, a whole numeric date, a zone without
// its sign, the day or the year, by what follows it and what was read.
Next DateReader::ReadDigits() {
  int value, digits;
  ReadNumber(s_, i_, value, digits);
  if (i_ < s_.size() && s_[i_] == ':') return ReadTime(value, digits);
  if (AtNumericDate(digits)) return ReadNumericDate(value, digits);
  if (f_.haveTime && f_.year >= 0) return ReadUnsignedZone(value, digits);
  if (digits <= 2 && f_.day < 0 && !(f_.year >= 0 && f_.yearDigits <= 2)) {
    f_.day = value;
  } else if (f_.year < 0) {
    f_.year = value;
    f_.yearDigits = digits;
  } else {
    return Next::Fail;
  }
  return Next::Read;
}

// "14:30" or "14:30:00", read from the colon after the hour.
Next DateReader::ReadTime(int hour, int hourDigits) {
  if (f_.haveTime) return Next::End;
  if (hourDigits > 2) return Next::Fail;
  f_.hour = hour;
  ++i_;
  int d;
  ReadNumber(s_, i_, f_.minute, d);
  if (d != 2 && d != 1) return Next::Fail;
  if (i_ < s_.size() && s_[i_] == ':') {
    ++i_;
    ReadNumber(s_, i_, f_.second, d);
    if (d != 2 && d != 1) return Next::Fail;
  }
  f_.haveTime = true;
  return Next::Read;
}

// Four digits first, then a separator and a digit: "2002/09/14".
bool DateReader::AtNumericDate(int digits) const {
  return digits == 4 && f_.year < 0 && f_.month == 0 && f_.day < 0 && i_ + 1 < s_.size() &&
         (s_[i_] == '/' || s_[i_] == '-') && ascii::IsDigit(s_[i_ + 1]);
}

// "2002/09/14", "2002-09-14": year, month and day in numbers, read from the
// separator after the year.
Next DateReader::ReadNumericDate(int year, int yearDigits) {
  const char separator = s_[i_];
  f_.year = year;
  f_.yearDigits = yearDigits;
  ++i_;
  int month, day, d;
  ReadNumber(s_, i_, month, d);
  if (d > 2 || i_ + 1 >= s_.size() || s_[i_] != separator || !ascii::IsDigit(s_[i_ + 1]) || month < 1 ||
      month > 12)
    return Next::Fail;
  ++i_;
  ReadNumber(s_, i_, day, d);
  if (d > 2) return Next::Fail;
  f_.month = month;
  f_.day = day;
  return Next::Read;
}

// Digits where the zone stands: "0530" is an offset whose sign is missing;
// anything else ("01800") is none.
Next DateReader::ReadUnsignedZone(int value, int digits) {
  if (f_.zone == Fields::Zone::Numeric) return Next::End;
  std::size_t end = i_;
  int minutes;
  if (digits == 4 && ZoneOffset(s_, end, value, digits, minutes)) SetNumericZone(minutes);
  return Next::Read;
}

// The year in full: two digits count from 1950, three (or four with a
// leading zero) from 1900.
int FullYear(int year, int digits) {
  if (digits <= 2) return year + (year < 50 ? 2000 : 1900);
  if (year < 1000) return year + 1900;
  return year;
}

// A UTC instant in seconds since 1970 as the local days since 1899-12-30,
// the time of day as the fraction; 0 before that day.
double LocalSerialDate(std::int64_t utc) {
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

// The fields as ParseMailDate gives them; 0 when one is missing or out of
// range.
double SerialDate(const Fields &f) {
  if (f.day < 0 || f.month == 0 || f.year < 0) return 0;
  const int year = FullYear(f.year, f.yearDigits);
  if (f.yearDigits > 4 || year < 1900 || year > 9999) return 0;
  if (f.day < 1 || f.day > DaysInMonth(year, f.month)) return 0;
  if (f.hour > 23 || f.minute > 59 || f.second > 60) return 0;
  const int second = f.second == 60 ? 59 : f.second;
  return LocalSerialDate(DaysFromCivil(year, unsigned(f.month), unsigned(f.day)) * 86400 + f.hour * 3600 +
                         f.minute * 60 + second - std::int64_t(f.zoneMinutes) * 60);
}

}  // namespace

double ParseMailDate(std::string_view text) {
  Fields fields;
  if (!DateReader(text).Read(fields)) return 0;
  return SerialDate(fields);
}

}  // namespace qnf
