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
      {"Tue, 0 Mar 2024 14:30:00 +0000", 0},
      {"1 Jan 1899 00:00:00 +0000", 0},
      {"1 Jan 10000 00:00:00 +0000", 0},
      {"99999999999999999999 Mar 2024", 0},
      {"Tue, 5 Mar 02024 14:30:00 +0000", 0},
      {"2002/13/14 02:29:32 GMT", 0},
      {"2002/09 02:29:32 GMT", 0},
      {"14:30:00 +0000", 0},
  };
  for (const DateRow &row : rows) EXPECT_DOUBLE_EQ(ParseMailDate(row.text), row.expected) << row.text;
}

// Shapes that mail programs really write, each to its instant (in UTC).
TEST(MailDate, ReadsTheDayAndTimeOfMailAsWritten) {
  testing_message::UseTimeZone("UTC0");
  const DateRow rows[] = {
      // A year printed as years since 1900, with or without a leading zero.
      {"Thu, 22 Aug 0102 12:07:35 +0800", Days(2002, 8, 22, 4, 7, 35)},
      {"Thu, 22 Aug 102 12:07:35 +0800", Days(2002, 8, 22, 4, 7, 35)},
      {"Sat, 02 Feb 0102 23:26:17 +0200", Days(2002, 2, 2, 21, 26, 17)},
      {"Fri, 1 Jan 0099 00:00:00 +0000", Days(1999, 1, 1)},
      {"Fri, 1 Jan 0049 00:00:00 +0000", Days(1949, 1, 1)},
      {"Fri, 1 Jan 049 00:00:00 +0000", Days(1949, 1, 1)},
      // A zone without its sign is east of UTC.
      {"Fri, 02 Aug 2002 23:37:59 0530", Days(2002, 8, 2, 18, 7, 59)},
      // A program's "+" before a negative number: the last sign counts.
      {"Thu, 29 Aug 2002 15:36:58 +-0500", Days(2002, 8, 29, 20, 36, 58)},
      {"Sat, 8 Jun 2002 1:5:13 +-0500", Days(2002, 6, 8, 6, 5, 13)},
      {"Sat, 8 Jun 2002 1:05:13 -+0100", Days(2002, 6, 8, 0, 5, 13)},
      // An offset after GMT or UT, with or without a blank.
      {"Fri, 23 Aug 2002 22:46:34 GMT+1", Days(2002, 8, 23, 21, 46, 34)},
      {"Fri, 23 Aug 2002 22:46:34 GMT-5", Days(2002, 8, 24, 3, 46, 34)},
      {"Fri, 23 Aug 2002 22:46:34 UTC+05:30", Days(2002, 8, 23, 17, 16, 34)},
      {"Fri, 23 Aug 2002 22:46:34 GMT +0530", Days(2002, 8, 23, 17, 16, 34)},
      {"Fri, 23 Aug 2002 22:46:34 +530", Days(2002, 8, 23, 17, 16, 34)},
      // A numeric zone wins over a name before or after it.
      {"Fri, 23 Aug 2002 22:46:34 CEST +0200", Days(2002, 8, 23, 20, 46, 34)},
      {"Fri, 23 Aug 2002 22:46:34 +0200 EST", Days(2002, 8, 23, 20, 46, 34)},
      // A zone that cannot be read counts as UTC.
      {"Sun, 25 Aug 2002 19:21:44 01800", Days(2002, 8, 25, 19, 21, 44)},
      {"Sun, 25 Aug 2002 19:21:44 +01800", Days(2002, 8, 25, 19, 21, 44)},
      {"Tue, 5 Mar 2024 14:30:00 +00000", Days(2024, 3, 5, 14, 30, 0)},
      {"Tue, 5 Mar 2024 14:30:00 +2460", Days(2024, 3, 5, 14, 30, 0)},
      {"Tue, 5 Mar 2024 14:30:00 +", Days(2024, 3, 5, 14, 30, 0)},
      // Year, month and day in numbers.
      {"2002/09/14 Sat 02:29:32 CDT", Days(2002, 9, 14, 7, 29, 32)},
      {"2024-03-05 14:30:00 +0100", Days(2024, 3, 5, 13, 30, 0)},
      {"2024-03-05T14:30:00Z", Days(2024, 3, 5, 14, 30, 0)},
      // Text after the date that is no part of it, as tools appended it.
      {"Thu, 18 Jul 2002 21:16:12 version=2.40", Days(2002, 7, 18, 21, 16, 12)},
      {"Thu, 18 Jul 2002 14:57:14 +-0800 MSG_ID_ADDED_BY_MTA_3,MISSING_MIMEOLE version=2.40",
       Days(2002, 7, 18, 22, 57, 14)},
      {"Fri, 19 Jul 2002 09:42:07 -0400 AWL version=2.40", Days(2002, 7, 19, 13, 42, 7)},
      {"Tue, 5 Mar 2024 14:30:00 +0000 5", Days(2024, 3, 5, 14, 30, 0)},
      {"Tue, 5 Mar 2024 14:30:00 @ +0000", Days(2024, 3, 5, 14, 30, 0)},
      {"Tue, 5 Mar 2024 14:30:00 +0100 (CET) Tue, 5 Mar 2024 10:00:00 +0000", Days(2024, 3, 5, 13, 30, 0)},
      {"Tue, 5 Mar 2024 at 14:30 +0000", Days(2024, 3, 5, 14, 30, 0)},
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
