// Dates as mail carries them, turned into the local day count.

#include <string>

#include "MessageTestUtil.h"
#include "platform/message/MailDate.h"

namespace qnf {
namespace {

using testing_message::Days;

struct DateRow {
  const char *text;
  double expected;  // in UTC; 0 for an unreadable date
};

TEST(MailDate, ReadsStandardAndObsoleteFormsInUtc) {
  testing_message::UseTimeZone("UTC0");
  const DateRow rows[] = {
      {"Tue, 5 Mar 2024 14:30:00 +0200", Days(2024, 3, 5, 12, 30, 0)},
      {"5 Mar 2024 14:30:00 +0200", Days(2024, 3, 5, 12, 30, 0)},
      {"Tue, 05 Mar 2024 14:30 +0200", Days(2024, 3, 5, 12, 30, 0)},
      {"  Tue ,  5  Mar  2024  14:30:00  -0130  ", Days(2024, 3, 5, 16, 0, 0)},
      {"Tue, 5 Mar 2024 14:30:00 +0000 (UTC)", Days(2024, 3, 5, 14, 30, 0)},
      {"Tue, 5 Mar 2024 14:30:00 (comment (nested)) GMT", Days(2024, 3, 5, 14, 30, 0)},
      {"Tue, 5 Mar 2024 14:30:00 +02:00", Days(2024, 3, 5, 12, 30, 0)},
      {"Tue, 5 Mar 2024 14:30:00 EST", Days(2024, 3, 5, 19, 30, 0)},
      {"Tue, 5 Mar 2024 14:30:00 PDT", Days(2024, 3, 5, 21, 30, 0)},
      {"Tue, 5 Mar 2024 14:30:00 UT", Days(2024, 3, 5, 14, 30, 0)},
      {"Tue, 5 Mar 2024 14:30:00 Z", Days(2024, 3, 5, 14, 30, 0)},
      {"Tue, 5 Mar 2024 14:30:00 A", Days(2024, 3, 5, 14, 30, 0)},     // military zones read as -0000
      {"Tue, 5 Mar 2024 14:30:00 XYZT", Days(2024, 3, 5, 14, 30, 0)},  // so does an unknown zone
      {"Tue, 5 Mar 2024 14:30:00", Days(2024, 3, 5, 14, 30, 0)},       // a missing zone too
      {"Tue, 5 Mar 24 14:30:00 +0000", Days(2024, 3, 5, 14, 30, 0)},
      {"Fri, 5 Mar 99 14:30:00 +0000", Days(1999, 3, 5, 14, 30, 0)},
      {"Fri, 5 Mar 103 14:30:00 +0000", Days(2003, 3, 5, 14, 30, 0)},
      {"Tuesday, 5 March 2024 14:30:00 +0000", Days(2024, 3, 5, 14, 30, 0)},
      {"tue, 5 MAR 2024 14:30:00 gmt", Days(2024, 3, 5, 14, 30, 0)},
      {"05-Mar-2024 14:30:00 +0000", Days(2024, 3, 5, 14, 30, 0)},
      {"Tue Mar  5 14:30:00 2024", Days(2024, 3, 5, 14, 30, 0)},
      {"5 Mar 2024 2:30:00 PM +0000", Days(2024, 3, 5, 14, 30, 0)},
      {"5 Mar 2024", Days(2024, 3, 5)},
      {"29 Feb 2024 23:59:60 +0000", Days(2024, 2, 29, 23, 59, 59)},
      {"1 Jan 2024 00:30:00 +0100", Days(2023, 12, 31, 23, 30, 0)},
      {"1 Jan 1900 00:00:00 +0000", Days(1900, 1, 1)},
      {"31 Dec 9999 23:59:59 +0000", Days(9999, 12, 31, 23, 59, 59)},
      // Unreadable: day 0.
      {"", 0},
      {"garbage", 0},
      {"Tue, 5 Foo 2024 14:30:00 +0000", 0},
      {"Tue, 30 Feb 2024 14:30:00 +0000", 0},
      {"Tue, 29 Feb 2023 14:30:00 +0000", 0},
      {"Tue, 5 Mar 2024 24:00:00 +0000", 0},
      {"Tue, 5 Mar 2024 14:60:00 +0000", 0},
      {"Tue, 5 Mar 14:30:00 +0000", 0},
      {"Tue, 5 Mar 2024 14:30:00 +00000", 0},
      {"Tue, 0 Mar 2024 14:30:00 +0000", 0},
      {"1 Jan 1899 00:00:00 +0000", 0},
      {"1 Jan 10000 00:00:00 +0000", 0},
      {"Tue, 5 Mar 2024 14:30:00 +0000 5", 0},
      {"Tue, 5 Mar 2024 14:30:00 @ +0000", 0},
      {"99999999999999999999 Mar 2024", 0},
  };
  for (const DateRow &row : rows) EXPECT_DOUBLE_EQ(ParseMailDate(row.text), row.expected) << row.text;
}

TEST(MailDate, ConvertsToLocalTime) {
  const struct {
    const char *tz;
    const char *text;
    double localExpected;  // the local civil time as a day count
  } rows[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", "Tue, 5 Mar 2024 14:30:00 +0200", Days(2024, 3, 5, 13, 30, 0)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "Mon, 1 Jul 2024 12:00:00 +0000", Days(2024, 7, 1, 14, 0, 0)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "31 Dec 2023 23:30:00 +0000", Days(2024, 1, 1, 0, 30, 0)},
      {"EST5EDT,M3.2.0,M11.1.0", "Mon, 15 Jan 2024 10:00:00 +0000", Days(2024, 1, 15, 5, 0, 0)},
      {"EST5EDT,M3.2.0,M11.1.0", "Mon, 15 Jul 2024 10:00:00 +0000", Days(2024, 7, 15, 6, 0, 0)},
      {"EST5EDT,M3.2.0,M11.1.0", "Mon, 1 Jan 2024 03:00:00 +0000", Days(2023, 12, 31, 22, 0, 0)},
  };
  for (const auto &row : rows) {
    testing_message::UseTimeZone(row.tz);
    EXPECT_DOUBLE_EQ(ParseMailDate(row.text), row.localExpected) << row.tz << " " << row.text;
  }
  testing_message::UseTimeZone("UTC0");
}

TEST(MailDate, MessageDateIsLocalAndZeroWhenMissing) {
  testing_message::UseTimeZone("JST-9");
  MailMessage m;
  m.LoadHeader("Date: Sun, 10 Mar 2024 03:04:05 +0800\r\n");
  EXPECT_DOUBLE_EQ(m.Date, Days(2024, 3, 10, 4, 4, 5));
  m.LoadHeader("Subject: no date\r\n");
  EXPECT_EQ(m.Date, 0);
  m.LoadHeader("Date: not a date\r\n");
  EXPECT_EQ(m.Date, 0);
  testing_message::UseTimeZone("UTC0");
}

}  // namespace
}  // namespace qnf
