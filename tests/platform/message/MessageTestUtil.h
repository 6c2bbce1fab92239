#pragma once
// Helpers shared by the message tests: reading sample files, fixing the
// time zone, and comparing two message objects field by field.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/message/MailMessage.h"

namespace qnf {

// Found by argument-dependent look-up from vector comparisons and gtest.
inline bool operator==(const MailAddress &a, const MailAddress &b) { return a.Name == b.Name && a.Address == b.Address; }
inline void PrintTo(const MailAddress &a, std::ostream *os) { *os << '{' << a.Name << " | " << a.Address << '}'; }

namespace testing_message {

inline std::string SamplePath(const std::string &name) {
  return std::string(QNF_TEST_FIXTURES) + "/messages/" + name;
}

inline std::string ReadSample(const std::string &name) {
  std::ifstream in(SamplePath(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing sample " << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void UseTimeZone(const char *tz) {
  ::setenv("TZ", tz, 1);
  ::tzset();
}

// Days since 1899-12-30 of a civil date and time, the way the message
// object gives dates (computed here through the C library, independently).
inline double Days(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return double(::timegm(&tm)) / 86400.0 + 25569.0;
}

// The bytes of the body text and of every part's lines, line ends not counted.
inline std::size_t TextSize(const MailMessage &m) {
  std::size_t size = 0;
  for (const std::string &line : m.Body) size += line.size();
  for (const MessagePart &part : m.MessageParts)
    for (const std::string &line : part.Body) size += line.size();
  return size;
}

inline void ExpectSameMessage(const MailMessage &a, const MailMessage &b) {
  EXPECT_EQ(a.Headers, b.Headers);
  EXPECT_EQ(a.From, b.From);
  EXPECT_EQ(a.Recipients, b.Recipients);
  EXPECT_EQ(a.CcList, b.CcList);
  EXPECT_EQ(a.BccList, b.BccList);
  EXPECT_EQ(a.Subject, b.Subject);
  EXPECT_EQ(a.Date, b.Date);
  EXPECT_EQ(a.MsgId, b.MsgId);
  EXPECT_EQ(a.CharSet, b.CharSet);
  EXPECT_EQ(a.ContentType, b.ContentType);
  EXPECT_EQ(a.Body, b.Body);
  ASSERT_EQ(a.MessageParts.size(), b.MessageParts.size());
  for (std::size_t i = 0; i < a.MessageParts.size(); ++i) {
    const MessagePart &p = a.MessageParts[i], &q = b.MessageParts[i];
    EXPECT_EQ(p.PartKind, q.PartKind) << "part " << i;
    EXPECT_EQ(p.ContentType, q.ContentType) << "part " << i;
    EXPECT_EQ(p.CharSet, q.CharSet) << "part " << i;
    EXPECT_EQ(p.FileName, q.FileName) << "part " << i;
    EXPECT_EQ(p.Body, q.Body) << "part " << i;
  }
  EXPECT_EQ(a.RawBody(), b.RawBody());
}

}  // namespace testing_message
}  // namespace qnf
