#pragma once
// Reads IMAP4 responses from a socket: tagged and untagged lines, status
// texts, and data with quoted strings, parenthesised lists and literals
// whose octets are counted, never scanned for line ends.
//
// Every response is untrusted: nesting depth and value count are bounded,
// numbers are read strictly, and a literal over the limit is read and
// dropped (an Oversize value), so the dialogue stays in step. A line over
// the socket's limit makes the rest of its response be skipped (a literal
// announced at the end of a dropped line is counted off, and the line after
// it is part of the response too), and the response comes back marked
// TooLong, still in step. A response that cannot be read throws NetError;
// the connection can no longer be followed then and the caller must close
// it.

#include <cstdint>
#include <string>

#include "platform/net/ImapResponse.h"

namespace qnf {

class LongLineError;
class TcpSocket;

class ImapResponseReader {
 public:
  static constexpr int kMaxDepth = 32;
  static constexpr std::size_t kMaxValues = 100000;

  explicit ImapResponseReader(TcpSocket &socket) : socket_(socket) {}

  // The next whole response. `maxLiteral` is the largest literal kept; the
  // texts kept of one response together stay under twice that. Throws
  // NetError.
  ImapResponse Read(std::uint64_t maxLiteral);

 private:
  void Parse(ImapResponse &response);
  // After a dropped line: reads and drops what its response still holds.
  void SkipRest(const LongLineError &dropped);
  static void Classify(const std::string &head, ImapResponse &response);
  void NextLine();
  void SkipBlanks();
  bool AtEnd() const { return pos_ >= line_.size(); }
  std::string Word();
  ImapValue Value(int depth);
  void Rest(ImapResponse &response);
  [[noreturn]] void Unreadable(const std::string &why) const;

  TcpSocket &socket_;
  std::uint64_t maxLiteral_ = 0;
  std::string line_;
  std::string firstLine_;
  std::size_t pos_ = 0;
  std::size_t values_ = 0;
  std::uint64_t kept_ = 0;
};

}  // namespace qnf
