#include "platform/message/AddressList.h"

#include <string>

#include "platform/text/AsciiText.h"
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
  // The first comment between the previous token and this one, unescaped.
  std::string comment;
  bool hasComment = false;
};

bool IsSpecial(char c) {
  switch (c) {
    case '<': case '>': case ':': case ';': case '@': case ',': case '.':
      return true;
    default:
      return false;
  }
}

bool IsSpecialToken(const Token &t, char c) { return t.kind == Token::Special && t.text[0] == c; }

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
        ReadComment(t);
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
    } else if (const std::size_t wordEnd = EncodedWordEnd(); wordEnd != std::string_view::npos) {
      // One word whatever it holds, so a colon, comma or bracket inside its
      // text structures nothing.
      t.kind = Token::Word;
      i_ = wordEnd;
      t.text.assign(s_.substr(start, i_ - start));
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

 private:
  void ReadComment(Token &t) {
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
    if (!t.hasComment) {
      t.comment.assign(ascii::TrimSpace(text));
      t.hasComment = true;
    }
  }

  // Where the encoded word "=?charset?encoding?text?=" that starts at the
  // current position ends (past its "?="), or npos when none starts there.
  // An encoded word holds no white space. A search that ran up to white
  // space (or the end) without finding what it needed proves the same for
  // every later start before that point, which keeps the reading linear.
  std::size_t EncodedWordEnd() {
    constexpr std::size_t npos = std::string_view::npos;
    const std::size_t n = s_.size();
    if (i_ < notEncodedUntil_ || i_ + 1 >= n || s_[i_] != '=' || s_[i_ + 1] != '?') return npos;
    std::size_t p = i_ + 2;
    for (int field = 0; field < 2; ++field) {  // the charset, then the encoding
      const std::size_t begin = p;
      while (p < n && s_[p] != '?' && !ascii::IsSpace(s_[p])) ++p;
      if (p >= n || s_[p] != '?') {
        notEncodedUntil_ = p;
        return npos;
      }
      if (p == begin) return npos;
      ++p;
    }
    for (; p < n && !ascii::IsSpace(s_[p]); ++p)
      if (s_[p] == '?' && p + 1 < n && s_[p + 1] == '=') return p + 2;
    notEncodedUntil_ = p;
    return npos;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t notEncodedUntil_ = 0;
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

// The offset of the last ";" outside quotes, comments and angle brackets,
// or npos: a colon before it may open a group that this ";" closes.
std::size_t LastSemicolon(std::string_view value) {
  std::size_t last = std::string_view::npos;
  if (value.find(':') == std::string_view::npos || value.find(';') == std::string_view::npos) return last;
  Tokenizer tokens(value);
  bool inAngle = false;
  for (Token t = tokens.Next(); t.kind != Token::End; t = tokens.Next()) {
    if (inAngle) {
      inAngle = !IsSpecialToken(t, '>');
    } else if (IsSpecialToken(t, '<')) {
      inAngle = true;
    } else if (IsSpecialToken(t, ';')) {
      last = t.start;
    }
  }
  return last;
}

}  // namespace

std::vector<MailAddress> ParseAddressList(std::string_view value, AddressListOptions options) {
  const std::size_t lastSemicolon = LastSemicolon(value);
  std::vector<MailAddress> out;
  Tokenizer tokens(value);
  // The entry read so far. Its colons are undecided until the entry shows
  // whether an angle address follows them; each colon starts a segment,
  // and each segment keeps its first comment.
  std::vector<Token> words;
  std::vector<std::size_t> colons;  // indices of the colons in words
  std::vector<std::string> comments{std::string()};
  std::vector<bool> haveComment{false};
  bool haveAngle = false;
  std::string_view angle;  // what stands between "<" and ">", as written
  int groupDepth = 0;      // groups opened and not yet closed by ";"

  auto takeComment = [&](const Token &t) {
    if (t.hasComment && !haveComment.back()) {
      comments.back() = t.comment;
      haveComment.back() = true;
    }
  };
  auto clearEntry = [&]() {
    words.clear();
    colons.clear();
    comments.assign(1, std::string());
    haveComment.assign(1, false);
    haveAngle = false;
    angle = {};
  };
  // The colons of an entry without an angle address each open a group
  // (nested, when there are several); what follows the last one is the
  // first member.
  auto openGroups = [&]() {
    if (colons.empty()) return;
    groupDepth += static_cast<int>(colons.size());
    words.erase(words.begin(), words.begin() + std::ptrdiff_t(colons.back() + 1));
    std::string comment = std::move(comments.back());
    const bool had = haveComment.back();
    colons.clear();
    comments.assign(1, std::move(comment));
    haveComment.assign(1, had);
  };
  // At the angle address: its colons belong to the display name, but the
  // first opens a group when a ";" after it can close that group; any
  // colon after it, within the group, is again part of the name.
  auto placeColons = [&]() {
    if (colons.empty()) return;
    if (groupDepth == 0 && lastSemicolon != std::string_view::npos && words[colons.front()].start < lastSemicolon) {
      ++groupDepth;
      words.erase(words.begin(), words.begin() + std::ptrdiff_t(colons.front() + 1));
    }
    colons.clear();
  };
  auto flush = [&]() {
    openGroups();
    if (groupDepth > 0 && !options.GroupMembers) {
      clearEntry();
      return;
    }
    MailAddress entry;
    if (haveAngle) {
      entry.Address = AngleAddress(angle);
      entry.Name = Phrase(words);
    } else {
      entry.Address = AddrSpec(words);
      entry.Name = comments.front();
    }
    if (options.DecodeNames) entry.Name = DecodeEncodedWords(entry.Name);
    if (!entry.Address.empty() || (haveAngle && !entry.Name.empty())) out.push_back(std::move(entry));
    clearEntry();
  };

  for (Token t = tokens.Next();; t = tokens.Next()) {
    takeComment(t);
    if (t.kind == Token::End) break;
    if (IsSpecialToken(t, '<')) {
      const bool first = !haveAngle;
      if (first) placeColons();
      std::size_t inside = t.end;
      for (t = tokens.Next(); t.kind != Token::End; t = tokens.Next()) {
        takeComment(t);
        if (IsSpecialToken(t, '>')) break;
        if (IsSpecialToken(t, '<')) inside = t.end;  // "<<addr>>"
      }
      // An unclosed "<" runs to the end of the value; the text after a
      // first "<...>" is ignored, a second "<...>" too.
      if (first) {
        haveAngle = true;
        angle = value.substr(inside, t.start - inside);
      }
      if (t.kind == Token::End) break;
      continue;
    }
    if (IsSpecialToken(t, ',') || IsSpecialToken(t, ';')) {
      flush();
      if (t.text[0] == ';' && groupDepth > 0) --groupDepth;
      continue;
    }
    if (haveAngle) continue;
    if (IsSpecialToken(t, ':')) {
      colons.push_back(words.size());
      comments.emplace_back();
      haveComment.push_back(false);
    }
    words.push_back(std::move(t));
  }
  flush();
  return out;
}

MailAddress SenderOf(std::string_view fromValue, bool decodeNames) {
  AddressListOptions options;
  options.GroupMembers = true;
  options.DecodeNames = decodeNames;
  std::vector<MailAddress> list = ParseAddressList(fromValue, options);
  for (MailAddress &mailbox : list)
    if (!mailbox.Address.empty()) return std::move(mailbox);
  return list.empty() ? MailAddress() : std::move(list.front());
}

}  // namespace qnf
