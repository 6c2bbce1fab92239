#include "platform/net/ImapResponseReader.h"

#include "platform/net/DecimalText.h"
#include "platform/net/NetError.h"
#include "platform/net/TcpSocket.h"

namespace qnf {
namespace {

std::string Upper(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool AllDigits(const std::string &text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsStatus(const std::string &word) {
  return word == "OK" || word == "NO" || word == "BAD" || word == "BYE" || word == "PREAUTH";
}

}  // namespace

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

std::string ImapResponseReader::Word() {
  std::size_t start = pos_;
  while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '(' && line_[pos_] != ')')
    ++pos_;
  return line_.substr(start, pos_ - start);
}

ImapResponse ImapResponseReader::Read(std::uint64_t maxLiteral) {
  maxLiteral_ = maxLiteral;
  NextLine();
  firstLine_ = line_;
  values_ = 0;
  kept_ = 0;
  ImapResponse response;
  response.FirstLine = line_;

  if (!line_.empty() && line_[0] == '+') {
    response.ResponseType = ImapResponse::Type::Continuation;
    pos_ = 1;
    SkipBlanks();
    response.Text = line_.substr(pos_);
    return response;
  }

  if (!line_.empty() && line_[0] == '*') {
    response.ResponseType = ImapResponse::Type::Untagged;
    pos_ = 1;
    SkipBlanks();
    std::string word = Word();
    if (AllDigits(word)) {
      if (!ParseDecimal(word, response.Number)) Unreadable("number out of range");
      SkipBlanks();
      response.Keyword = Upper(Word());
      if (response.Keyword.empty()) Unreadable("no keyword");
      if (response.Keyword != "EXISTS" && response.Keyword != "RECENT" &&
          response.Keyword != "EXPUNGE")
        Rest(response);
      return response;
    }
    word = Upper(word);
    if (word.empty()) Unreadable("no keyword");
    if (IsStatus(word)) {
      response.Status = word;
      SkipBlanks();
      response.Text = line_.substr(pos_);
    } else {
      response.Keyword = word;
      Rest(response);
    }
    return response;
  }

  response.ResponseType = ImapResponse::Type::Tagged;
  pos_ = 0;
  response.Tag = Word();
  if (response.Tag.empty()) Unreadable("no tag");
  SkipBlanks();
  response.Status = Upper(Word());
  if (response.Status != "OK" && response.Status != "NO" && response.Status != "BAD")
    Unreadable("no status");
  SkipBlanks();
  response.Text = line_.substr(pos_);
  return response;
}

void ImapResponseReader::Rest(ImapResponse &response) {
  for (;;) {
    SkipBlanks();
    if (AtEnd()) return;
    response.Values.push_back(Value(0));
  }
}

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
    if (size > maxLiteral_ || kept_ + size > 2 * maxLiteral_) {
      value.ValueKind = ImapValue::Kind::Oversize;
      value.Size = size;
      socket_.ReadExact(size, nullptr);
    } else {
      value.ValueKind = ImapValue::Kind::String;
      socket_.ReadExact(size, &value.Text);
      kept_ += size;
    }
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
  value.Text = line_.substr(start, pos_ - start);
  kept_ += value.Text.size();
  if (kept_ > 2 * maxLiteral_) Unreadable("response too large");
  if (Upper(value.Text) == "NIL") {
    value.ValueKind = ImapValue::Kind::Nil;
    value.Text.clear();
  }
  return value;
}

}  // namespace qnf
