#include "platform/regex/HyperscanPattern.h"

#include <bitset>
#include <cstddef>
#include <cstdio>

namespace qnf {

namespace {

constexpr int kMaxDepth = 100;
constexpr unsigned long kMaxRepeat = 65535;

// Thrown for any syntax the rewrite does not read with certainty.
struct Unsupported {};

using ByteSet = std::bitset<256>;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(char c) { return IsDigit(c) || IsAlpha(c); }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Hex(unsigned char c) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02x", c);
  return text;
}

void AddRange(ByteSet &set, unsigned first, unsigned last) {
  for (unsigned c = first; c <= last; ++c) set.set(c);
}

// The byte sets of Boost's class escapes in the classic locale.
ByteSet DigitSet() {
  ByteSet set;
  AddRange(set, '0', '9');
  return set;
}

ByteSet WordSet() {
  ByteSet set = DigitSet();
  AddRange(set, 'a', 'z');
  AddRange(set, 'A', 'Z');
  set.set('_');
  return set;
}

ByteSet SpaceSet() {
  ByteSet set;
  AddRange(set, '\t', '\r');  // \t \n \v \f \r
  set.set(' ');
  return set;
}

ByteSet LetterSet() {
  ByteSet set;
  AddRange(set, 'a', 'z');
  AddRange(set, 'A', 'Z');
  return set;
}

// The set of a class escape letter (d w s, upper case negated), or false.
// Boost's \l and \u (lower and upper case letters, whichever case folding
// makes of them) are read as every ASCII letter, which holds both.
bool ClassEscape(char letter, ByteSet &set) {
  switch (letter) {
    case 'l':
    case 'u': set = LetterSet(); return true;
    case 'd': set = DigitSet(); return true;
    case 'D': set = ~DigitSet(); return true;
    case 'w': set = WordSet(); return true;
    case 'W': set = ~WordSet(); return true;
    case 's': set = SpaceSet(); return true;
    case 'S': set = ~SpaceSet(); return true;
    default: return false;
  }
}

std::string SetText(const ByteSet &set, bool negated) {
  std::string text = negated ? "[^" : "[";
  for (unsigned c = 0; c < 256;) {
    if (!set.test(c)) {
      ++c;
      continue;
    }
    unsigned last = c;
    while (last + 1 < 256 && set.test(last + 1)) ++last;
    text += Hex(static_cast<unsigned char>(c));
    if (last > c) text += '-' + Hex(static_cast<unsigned char>(last));
    c = last + 1;
  }
  return text + "]";
}

class Rewriter {
 public:
  Rewriter(const std::string &pattern, unsigned long maxCounted)
      : P_(pattern), MaxCounted_(maxCounted) {}

  std::string Run() {
    std::string out = Alternation(0);
    if (I_ != P_.size()) throw Unsupported{};  // an unmatched ")"
    return out;
  }

 private:
  bool AtEnd() const { return I_ >= P_.size(); }
  char Peek(std::size_t ahead = 0) const {
    return I_ + ahead < P_.size() ? P_[I_ + ahead] : '\0';
  }
  bool Starts(const char *text) const { return P_.compare(I_, std::char_traits<char>::length(text), text) == 0; }

  std::string Alternation(int depth) {
    if (depth > kMaxDepth) throw Unsupported{};
    std::string out = Sequence(depth);
    while (!AtEnd() && Peek() == '|') {
      ++I_;
      out += '|';
      out += Sequence(depth);
    }
    return out;
  }

  std::string Sequence(int depth) {
    std::string out;
    while (!AtEnd() && Peek() != '|' && Peek() != ')') {
      bool quantifiable = true;
      const std::string atom = Atom(depth, quantifiable);
      const std::string quantifier = Quantifier();
      if (!quantifier.empty() && !quantifiable) throw Unsupported{};
      out += atom;
      out += quantifier;
    }
    return out;
  }

  // One atom; `quantifiable` is cleared for what is left out (zero-width
  // tests), which nothing may then repeat.
  std::string Atom(int depth, bool &quantifiable) {
    const char c = Peek();
    switch (c) {
      case '(': return Group(depth, quantifiable);
      case '[': ++I_; return Class();
      case '.': ++I_; return ".";
      case '^':
      case '$':
        ++I_;
        quantifiable = false;
        return "";
      case '\\': return Escape(quantifiable);
      case '*':
      case '+':
      case '?':
      case '{':
        throw Unsupported{};
      default:
        ++I_;
        return Literal(c);
    }
  }

  static std::string Literal(char c) {
    return IsAlnum(c) ? std::string(1, c) : Hex(static_cast<unsigned char>(c));
  }

  std::string Group(int depth, bool &quantifiable) {
    ++I_;  // "("
    bool kept = true;
    if (Peek() == '?') {
      if (Starts("?:") || Starts("?>")) {
        I_ += 2;  // an atomic group matches a subset of the plain one
      } else if (Starts("?=") || Starts("?!")) {
        I_ += 2;
        kept = false;
      } else if (Starts("?<=") || Starts("?<!")) {
        I_ += 3;
        kept = false;
      } else if (Starts("?#")) {
        const std::size_t close = P_.find(')', I_);
        if (close == std::string::npos) throw Unsupported{};
        I_ = close + 1;
        quantifiable = false;
        return "";
      } else {
        throw Unsupported{};
      }
    } else if (Peek() == '*') {
      throw Unsupported{};  // (*VERB)
    }
    const std::string inner = Alternation(depth + 1);
    if (Peek() != ')') throw Unsupported{};
    ++I_;
    if (!kept) {
      quantifiable = false;
      return "";
    }
    return "(?:" + inner + ")";
  }

  std::string Escape(bool &quantifiable) {
    ++I_;  // "\"
    if (AtEnd()) throw Unsupported{};
    const char c = P_[I_++];
    ByteSet set;
    if (ClassEscape(c, set)) return SetText(set, false);
    switch (c) {
      case 'b': return "\\b";
      case 'B': return "\\B";
      case 'A':
      case 'z':
      case 'Z':
      case 'G':
      case '`':
      case '\'':
      case '<':
      case '>':
        quantifiable = false;
        return "";
      default:
        break;
    }
    int value = CharacterEscape(c);
    if (value < 0) throw Unsupported{};
    return Hex(static_cast<unsigned char>(value));
  }

  // The byte of an escape that stands for one character (the escape's
  // letter already read), or -1.
  int CharacterEscape(char c) {
    switch (c) {
      case 't': return '\t';
      case 'n': return '\n';
      case 'r': return '\r';
      case 'f': return '\f';
      case 'a': return '\a';
      case 'e': return 0x1b;
      case 'x': return HexEscape();
      default:
        // Any other letter or digit has a meaning of its own; a byte
        // outside ASCII after "\" is left to Boost.
        if (IsAlnum(c) || static_cast<unsigned char>(c) >= 0x80) return -1;
        return static_cast<unsigned char>(c);
    }
  }

  // After "\x": exactly two hex digits, or braces around a value up to FF.
  int HexEscape() {
    if (Peek() == '{') {
      const std::size_t close = P_.find('}', I_);
      if (close == std::string::npos || close == I_ + 1 || close - I_ > 5) return -1;
      int value = 0;
      for (std::size_t k = I_ + 1; k < close; ++k) {
        const int digit = HexValue(P_[k]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
      }
      I_ = close + 1;
      return value <= 0xff ? value : -1;
    }
    const int high = HexValue(Peek());
    const int low = HexValue(Peek(1));
    if (high < 0 || low < 0) return -1;
    I_ += 2;
    return high * 16 + low;
  }

  // After "[": the class as an explicit byte set.
  std::string Class() {
    bool negated = false;
    if (Peek() == '^') {
      negated = true;
      ++I_;
    }
    ByteSet set;
    bool first = true;
    for (;;) {
      if (AtEnd()) throw Unsupported{};
      char c = Peek();
      if (c == ']' && !first) {
        ++I_;
        break;
      }
      first = false;
      if (c == '[' && (Peek(1) == ':' || Peek(1) == '.' || Peek(1) == '=')) throw Unsupported{};
      int low = ClassMember(set);
      if (low < 0) continue;  // a class escape, already added
      if (Peek() == '-' && Peek(1) != ']' && Peek(1) != '\0') {
        ++I_;
        ByteSet ignored;
        const int high = ClassMember(ignored);
        if (high < 0 || high < low) throw Unsupported{};
        AddRange(set, static_cast<unsigned>(low), static_cast<unsigned>(high));
      } else {
        set.set(static_cast<unsigned>(low));
      }
    }
    return SetText(set, negated);
  }

  // One member of a class: a byte (returned), or a class escape added to
  // `set` (returns -1).
  int ClassMember(ByteSet &set) {
    const char c = P_[I_++];
    if (c != '\\') return static_cast<unsigned char>(c);
    if (AtEnd()) throw Unsupported{};
    const char letter = P_[I_++];
    ByteSet escaped;
    if (ClassEscape(letter, escaped)) {
      set |= escaped;
      return -1;
    }
    // "\b" in a class is a backspace in Boost; rare enough to leave to it.
    const int value = CharacterEscape(letter);
    if (value < 0) throw Unsupported{};
    return value;
  }

  // A quantifier after an atom, greedy, or an empty string.
  std::string Quantifier() {
    std::string out;
    const char c = Peek();
    if (c == '*' || c == '+' || c == '?') {
      ++I_;
      out = std::string(1, c);
    } else if (c == '{') {
      std::size_t k = I_ + 1;
      unsigned long low = Number(k);
      unsigned long high = low;
      bool open = false;
      if (k < P_.size() && P_[k] == ',') {
        ++k;
        if (k < P_.size() && P_[k] == '}') open = true;
        else high = Number(k);
      }
      if (k >= P_.size() || P_[k] != '}' || (!open && high < low)) throw Unsupported{};
      I_ = k + 1;
      // Long counted repeats make Hyperscan's compile slow and its
      // automaton large; fewer and more repetitions match wherever these do.
      if (high > MaxCounted_) open = true;
      if (low > MaxCounted_) low = MaxCounted_;
      if (open) out = "{" + std::to_string(low) + ",}";
      else if (high == low) out = "{" + std::to_string(low) + "}";
      else out = "{" + std::to_string(low) + "," + std::to_string(high) + "}";
    } else {
      return out;
    }
    // Lazy and possessive forms: the greedy one matches wherever they do.
    if (Peek() == '?' || Peek() == '+') ++I_;
    const char next = Peek();
    if (next == '*' || next == '+' || next == '?' || next == '{') throw Unsupported{};
    return out;
  }

  // Decimal digits at k (at least one), advancing k.
  unsigned long Number(std::size_t &k) const {
    const std::size_t start = k;
    unsigned long value = 0;
    while (k < P_.size() && IsDigit(P_[k])) {
      value = value * 10 + static_cast<unsigned long>(P_[k] - '0');
      if (value > kMaxRepeat) throw Unsupported{};
      ++k;
    }
    if (k == start) throw Unsupported{};
    return value;
  }

  const std::string &P_;
  const unsigned long MaxCounted_;
  std::size_t I_ = 0;
};

}  // namespace

std::string HyperscanPattern(const std::string &pattern, unsigned long maxCounted) {
  if (pattern.empty()) return std::string();
  try {
    return Rewriter(pattern, maxCounted).Run();
  } catch (const Unsupported &) {
    return std::string();
  }
}

}  // namespace qnf
