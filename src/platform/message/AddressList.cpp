#include "platform/message/AddressList.h"

#include <string>

#include "platform/message/AsciiBytes.h"
#include "platform/message/MimeDecode.h"

namespace qnf {
namespace {

struct Token {
  enum Kind { Word, Quoted, Special, End };
  Kind kind = End;
  std::string text;  // Word: as written; Quoted: unescaped content; Special: the one character
  std::string raw;   // as written, quotes included
  bool spaceBefore = false;
  std::size_t start = 0;  // offsets of the token in the value: [start, end)
  std::size_t end = 0;
};

bool IsSpecial(char c) {
  switch (c) {
    case '<': case '>': case ':': case ';': case '@': case ',': case '.':
      return true;
    default:
      return false;
  }
}

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view s) : s_(s) {}

  Token Next() {
    Token t;
    for (;;) {
      while (i_ < s_.size() && ascii::IsSpace(s_[i_])) {
        ++i_;
        t.spaceBefore = true;
      }
      if (i_ < s_.size() && s_[i_] == '(') {
        ReadComment();
        t.spaceBefore = true;
        continue;
      }
      break;
    }
    t.start = t.end = i_;
    if (i_ >= s_.size()) return t;
    const char c = s_[i_];
    const std::size_t start = i_;
    if (c == '"') {
      t.kind = Token::Quoted;
      for (++i_; i_ < s_.size() && s_[i_] != '"'; ++i_) {
        if (s_[i_] == '\\' && i_ + 1 < s_.size()) ++i_;
        t.text.push_back(s_[i_]);
      }
      if (i_ < s_.size()) ++i_;
    } else if (IsSpecial(c)) {
      t.kind = Token::Special;
      t.text.assign(1, c);
      ++i_;
    } else if (c == '[') {  // domain literal, kept whole
      t.kind = Token::Word;
      while (i_ < s_.size() && s_[i_] != ']') ++i_;
      if (i_ < s_.size()) ++i_;
      t.text.assign(s_.substr(start, i_ - start));
    } else {
      t.kind = Token::Word;
      while (i_ < s_.size() && !ascii::IsSpace(s_[i_]) && !IsSpecial(s_[i_]) && s_[i_] != '"' &&
             s_[i_] != '(' && s_[i_] != '[')
        ++i_;
      t.text.assign(s_.substr(start, i_ - start));
    }
    t.raw.assign(s_.substr(start, i_ - start));
    t.end = i_;
    return t;
  }

  // The text of the first comment met since the last call, unescaped.
  std::string TakeComment() { return std::move(comment_); }
  void DropComment() { comment_.clear(); haveComment_ = false; }

 private:
  void ReadComment() {
    std::string text;
    int depth = 0;
    for (; i_ < s_.size(); ++i_) {
      char c = s_[i_];
      if (c == '\\' && i_ + 1 < s_.size()) {
        c = s_[++i_];
      } else if (c == '(') {
        if (depth++ == 0) continue;
      } else if (c == ')') {
        if (--depth == 0) {
          ++i_;
          break;
        }
      }
      text.push_back(c);
    }
    if (!haveComment_) {
      comment_.assign(ascii::TrimSpace(text));
      haveComment_ = true;
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::string comment_;
  bool haveComment_ = false;
};

bool IsJoiner(const Token &t) { return t.kind == Token::Special && (t.text == "." || t.text == "@"); }

// Words of a display name, one blank where the header had white space.
std::string Phrase(const std::vector<Token> &words) {
  std::string out;
  for (const Token &t : words) {
    if (t.spaceBefore && !out.empty()) out.push_back(' ');
    out += t.text;
  }
  return std::string(ascii::TrimSpace(out));
}

// An addr-spec from its tokens: white space around "." and "@" is dropped,
// quoted local parts keep their quotes.
std::string AddrSpec(const std::vector<Token> &words) {
  std::string out;
  const Token *previous = nullptr;
  for (const Token &t : words) {
    if (previous && t.spaceBefore && !IsJoiner(t) && !IsJoiner(*previous)) out.push_back(' ');
    out += t.raw;
    previous = &t;
  }
  return out;
}

// The text inside angle brackets as written, outer white space trimmed,
// without a route ("@a,@b:user@host"). Blanks inside are kept: "<Jo
// Doe@host>" is the address "Jo Doe@host", whose local part needs quoting.
std::string AngleAddress(std::string_view inside) {
  const std::size_t colon = inside.rfind(':');
  if (colon != std::string_view::npos) inside.remove_prefix(colon + 1);
  return std::string(ascii::TrimSpace(inside));
}

}  // namespace

std::vector<MailAddress> ParseAddressList(std::string_view value) {
  std::vector<MailAddress> out;
  Tokenizer tokens(value);
  std::vector<Token> words;
  bool haveAngle = false;
  bool inGroup = false;  // between a group's "name:" and its ";"
  std::string_view angle;  // what stands between "<" and ">", as written

  auto flush = [&]() {
    if (inGroup) {  // a group gives no recipients, neither its name nor its members
      tokens.DropComment();
      words.clear();
      haveAngle = false;
      angle = {};
      return;
    }
    MailAddress entry;
    if (haveAngle) {
      entry.Address = AngleAddress(angle);
      entry.Name = Phrase(words);
    } else {
      entry.Address = AddrSpec(words);
      entry.Name = tokens.TakeComment();
    }
    tokens.DropComment();
    entry.Name = DecodeEncodedWords(entry.Name);
    if (!entry.Address.empty()) out.push_back(std::move(entry));
    words.clear();
    haveAngle = false;
    angle = {};
  };

  for (Token t = tokens.Next(); t.kind != Token::End; t = tokens.Next()) {
    if (t.kind == Token::Special) {
      const char c = t.text[0];
      if (c == '<' && !haveAngle) {
        haveAngle = true;
        std::size_t inside = t.end;
        for (t = tokens.Next(); t.kind != Token::End; t = tokens.Next()) {
          if (t.kind == Token::Special && t.text[0] == '>') break;
          if (t.kind == Token::Special && t.text[0] == '<') inside = t.end;  // "<<addr>>"
        }
        // An unclosed "<" runs to the end of the value.
        angle = value.substr(inside, t.start - inside);
        if (t.kind == Token::End) break;
        continue;
      }
      if (c == ',' || c == ';') {
        flush();
        if (c == ';') inGroup = false;
        continue;
      }
      if (c == ':' && !haveAngle) {  // a group's name opens its member list
        words.clear();
        tokens.DropComment();
        inGroup = true;
        continue;
      }
    }
    if (!haveAngle) words.push_back(std::move(t));  // text after "<...>" is ignored
  }
  flush();
  return out;
}

}  // namespace qnf
