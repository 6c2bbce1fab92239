/*
 * Turns what the server sends into one ImapResponse per call of Read. Parse takes the first line
 * and tells continuation, untagged and tagged responses apart; data after a keyword goes through
 * Rest to the recursive Value. These share one cursor, line_ and pos_, and Value moves it to a
 * fresh line after each literal, so a response may span many lines while its callers just go on
 * reading. When a line is over the limit, LongLineError unwinds the parse to Read, which has the
 * remainder drained and returns a response marked TooLong.
 */
#include "platform/net/ImapResponseReader.h"

#include "platform/text/AsciiText.h"
#include "platform/text/DecimalText.h"
#include "platform/net/LongLineError.h"
#include "platform/net/NetError.h"
#include "platform/net/TcpSocket.h"

namespace qnf {
namespace {

// After these words comes free text, which Parse keeps as it is: read as data, a stray parenthesis
// or quote in it would make the response unreadable.
bool IsStatus(const std::string &word) {
  return word == "OK" || word == "NO" || word == "BAD" || word == "BYE" || word == "PREAUTH";
}

}  // namespace

// Quotes the first line, not the current one, which after a literal may be no more than ")".
void ImapResponseReader::Unreadable(const std::string &why) const {
  throw NetError("The server sent a response that cannot be read (" + why + "): " + firstLine_);
}

void ImapResponseReader::NextLine() {
  line_.assign(socket_.ReadLine());
  pos_ = 0;
}

void ImapResponseReader::SkipBlanks() {
  while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
}

// Skips no leading blanks and gives an empty string when the cursor stands on a blank, a
// parenthesis or the line's end; callers that need a word check for that.
std::string ImapResponseReader::Word() {
  std::size_t start = pos_;
  while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '(' && line_[pos_] != ')')
    ++pos_;
  return line_.substr(start, pos_ - start);
}

// The counters start afresh here, so the limits hold for each response by itself.
ImapResponse ImapResponseReader::Read(std::uint64_t maxLiteral) {
  maxLiteral_ = maxLiteral;
  values_ = 0;
  kept_ = 0;
  firstLine_.clear();
  ImapResponse response;
  bool first = true;
  try {
    NextLine();
    // Cleared only once the first line is in: a LongLineError after this comes from a line that
    // follows a literal, when the type and tag are already parsed.
    first = false;
    Parse(response);
  } catch (const LongLineError &dropped) {
    SkipRest(dropped);
    if (first) {
      Classify(dropped.Head(), response);
    } else {
      // What was parsed of the first line stands; its data is incomplete.
      const ImapResponse::Type type = response.ResponseType;
      std::string tag = std::move(response.Tag), firstLine = std::move(response.FirstLine);
      response = ImapResponse();
      response.ResponseType = type;
      response.Tag = std::move(tag);
      response.FirstLine = std::move(firstLine);
    }
    response.TooLong = true;
  }
  return response;
}

void ImapResponseReader::Classify(const std::string &head, ImapResponse &response) {
  response.FirstLine = head + "...";
  if (!head.empty() && head[0] == '+') {
    response.ResponseType = ImapResponse::Type::Continuation;
  } else if (!head.empty() && head[0] == '*') {
    response.ResponseType = ImapResponse::Type::Untagged;
  } else {
    // A tag that does not end within the head is no tag of ours.
    response.ResponseType = ImapResponse::Type::Tagged;
    const std::size_t blank = head.find(' ');
    if (blank != std::string::npos) response.Tag = head.substr(0, blank);
  }
}

// Follows the chain of literals from line to line. A tail ending in "{20}" means 20 octets are
// dropped and the next line is read, whose own end is then examined; the first line without a
// count at its end closes the response.
void ImapResponseReader::SkipRest(const LongLineError &dropped) {
  std::string tail = dropped.Tail();
  for (;;) {
    // "{N}" or "{N+}" at the end: N octets and another line of the same
    // response follow.
    if (tail.empty() || tail.back() != '}') return;
    const std::size_t open = tail.rfind('{');
    if (open == std::string::npos) return;
    std::string digits = tail.substr(open + 1, tail.size() - open - 2);
    if (!digits.empty() && digits.back() == '+') digits.pop_back();
    std::int64_t count = 0;
    if (!ParseDecimal(digits, count)) return;
    socket_.ReadExact(static_cast<std::uint64_t>(count), nullptr);
    try {
      const std::string_view line = socket_.ReadLine();
      tail.assign(line.substr(
          line.size() > LongLineError::kKeptOctets ? line.size() - LongLineError::kKeptOctets : 0));
    } catch (const LongLineError &next) {
      // The line after a literal may be too long as well; its kept end is enough to go on.
      tail = next.Tail();
    }
  }
}

void ImapResponseReader::Parse(ImapResponse &response) {
  // Kept apart from line_, which the next literal overwrites.
  firstLine_ = line_;
  response.FirstLine = line_;

  if (!line_.empty() && line_[0] == '+') {
    response.ResponseType = ImapResponse::Type::Continuation;
    pos_ = 1;
    SkipBlanks();
    response.Text = line_.substr(pos_);
    return;
  }

  if (!line_.empty() && line_[0] == '*') {
    response.ResponseType = ImapResponse::Type::Untagged;
    pos_ = 1;
    SkipBlanks();
    std::string word = Word();
    // "* 3 FETCH (FLAGS (\Seen))" gives Number 3, Keyword FETCH and one List value; "* FLAGS
    // (...)" has no number, so its first word is the keyword.
    const DecimalRead number = ReadDecimal(word, kDigits, response.Number);
    if (number != DecimalRead::NotNumber) {
      if (number == DecimalRead::OutOfRange) Unreadable("number out of range");
      SkipBlanks();
      response.Keyword = ascii::Upper(Word());
      if (response.Keyword.empty()) Unreadable("no keyword");
      // For these three the number says it all, and anything after the keyword is ignored.
      if (response.Keyword != "EXISTS" && response.Keyword != "RECENT" &&
          response.Keyword != "EXPUNGE")
        Rest(response);
      return;
    }
    word = ascii::Upper(word);
    if (word.empty()) Unreadable("no keyword");
    if (IsStatus(word)) {
      response.Status = word;
      SkipBlanks();
      response.Text = line_.substr(pos_);
    } else {
      response.Keyword = word;
      Rest(response);
    }
    return;
  }

  response.ResponseType = ImapResponse::Type::Tagged;
  pos_ = 0;
  response.Tag = Word();
  if (response.Tag.empty()) Unreadable("no tag");
  SkipBlanks();
  response.Status = ascii::Upper(Word());
  if (response.Status != "OK" && response.Status != "NO" && response.Status != "BAD")
    Unreadable("no status");
  SkipBlanks();
  response.Text = line_.substr(pos_);
}

// AtEnd looks at the current line, which Value may have replaced, so the loop also takes the
// values that follow a literal.
void ImapResponseReader::Rest(ImapResponse &response) {
  for (;;) {
    SkipBlanks();
    if (AtEnd()) return;
    response.Values.push_back(Value(0));
  }
}

// Reads one value at the cursor and leaves the cursor just behind it. Lists recurse with depth +
// 1, so kMaxDepth bounds the stack; values_ counts lists and their members alike across the whole
// response.
ImapValue ImapResponseReader::Value(int depth) {
  if (depth > kMaxDepth) Unreadable("lists nested too deeply");
  if (++values_ > kMaxValues) Unreadable("too many values");
  SkipBlanks();
  if (AtEnd()) Unreadable("ends early");
  ImapValue value;
  const char c = line_[pos_];

  if (c == '(') {
    value.ValueKind = ImapValue::Kind::List;
    ++pos_;
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Unreadable("list not closed");
      if (line_[pos_] == ')') {
        ++pos_;
        return value;
      }
      value.Items.push_back(Value(depth + 1));
    }
  }

  if (c == ')') Unreadable("unexpected ')'");

  if (c == '"') {
    value.ValueKind = ImapValue::Kind::String;
    ++pos_;
    for (;;) {
      if (AtEnd()) Unreadable("string not closed");
      char ch = line_[pos_++];
      // The octet after a backslash is taken as it stands, so an escaped quote does not end the
      // string.
      if (ch == '\\') {
        if (AtEnd()) Unreadable("string not closed");
        ch = line_[pos_++];
      } else if (ch == '"') {
        break;
      }
      value.Text += ch;
    }
    kept_ += value.Text.size();
    if (kept_ > 2 * maxLiteral_) Unreadable("response too large");
    return value;
  }

  if (c == '{') {
    // A literal: "{count}" (or "{count+}") ends the line; exactly count
    // octets follow, then the rest of the response on a line of its own.
    std::size_t close = line_.find('}', pos_);
    if (close == std::string::npos || close + 1 != line_.size()) Unreadable("bad literal");
    std::string digits = line_.substr(pos_ + 1, close - pos_ - 1);
    if (!digits.empty() && digits.back() == '+') digits.pop_back();
    std::int64_t count = 0;
    if (!ParseDecimal(digits, count)) Unreadable("bad literal size");
    const std::uint64_t size = static_cast<std::uint64_t>(count);
    // With a limit of 100, a literal of 101 is dropped, and so is the third of three literals of
    // 80, since 160 + 80 exceeds 200. Dropping is no error here because the count tells where the
    // literal ends; dropped octets do not add to kept_.
    if (size > maxLiteral_ || kept_ + size > 2 * maxLiteral_) {
      value.ValueKind = ImapValue::Kind::Oversize;
      value.Size = size;
      socket_.ReadExact(size, nullptr);
    } else {
      value.ValueKind = ImapValue::Kind::String;
      socket_.ReadExact(size, &value.Text);
      kept_ += size;
    }
    // After "* 1 FETCH (RFC822 {5}" and five octets, the next line may be just ")", which closes
    // the list still open in the caller.
    NextLine();
    return value;
  }

  // An atom; a bracketed section ("BODY[HEADER.FIELDS (A B)]") is part of
  // it, blanks and parentheses included.
  std::size_t start = pos_;
  int brackets = 0;
  while (pos_ < line_.size()) {
    char ch = line_[pos_];
    if (ch == '[') {
      ++brackets;
    } else if (ch == ']' && brackets > 0) {
      --brackets;
    } else if (brackets == 0 && (ch == ' ' || ch == '(' || ch == ')')) {
      break;
    }
    ++pos_;
  }
  // Never empty: blanks and parentheses were dealt with above, so at least one octet is consumed
  // and the callers' loops always advance.
  value.Text = line_.substr(start, pos_ - start);
  kept_ += value.Text.size();
  if (kept_ > 2 * maxLiteral_) Unreadable("response too large");
  // Only a bare NIL in any case gets here; a quoted "NIL" has already been returned as a String.
  if (ascii::Upper(value.Text) == "NIL") {
    value.ValueKind = ImapValue::Kind::Nil;
    value.Text.clear();
  }
  return value;
}

}  // namespace qnf
