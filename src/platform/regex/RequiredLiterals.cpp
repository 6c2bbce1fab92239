/*
 * Derives from a pattern's syntax the groups of lower-case literals that its matches must contain,
 * without running the regex engine. Parser descends recursively through alternations, sequences
 * and atoms, and each level hands up an Info with the node's exact texts, its required sets, or
 * neither. Concat, Alternate and Repeat combine these, while Offer keeps the required sets few and
 * free of redundancy. Saying less is an allowed answer at each step, as it only leaves more
 * patterns to run; a literal that some match lacks would lose that match. Syntax that raises
 * Unsupported ends in an empty result.
 */
#include "platform/regex/RequiredLiterals.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <stdexcept>

#include "platform/text/AsciiText.h"

namespace qnf {

namespace {

// Bounds that keep the analysis small; beyond them a node simply says less.
constexpr std::size_t kMaxSetSize = 64;
// Cross builds no text longer than this, so a run of 60 plain letters is split into one of 48 and
// one of 12.
constexpr std::size_t kMaxLiteralLength = 48;
constexpr std::size_t kMaxClassSize = 8;
// Limits how deep groups may nest, and with it the parser's recursion on the stack.
constexpr int kMaxDepth = 200;
constexpr std::size_t kMaxGroups = 8;

// Thrown for any syntax the analysis does not read with certainty.
struct Unsupported {};

using StringSet = std::set<std::string>;

// What is known of one node of the pattern.
struct Info {
  // While false, Exact means nothing. While true, Exact may list texts the node cannot match,
  // since assertions are read as empty, but it must not leave one out.
  bool ExactKnown = false;  // Exact lists every text the node can match
  StringSet Exact;
  // Every match of the node holds a member of each of these sets.
  std::vector<StringSet> Required;
};

// Exactly the empty text, which is not the same as knowing nothing: Concat joins across it, so
// "foo\bbar" still yields "foobar".
Info Empty() {
  Info info;
  info.ExactKnown = true;
  info.Exact.insert("");
  return info;
}

// Neither exact texts nor required sets; in Concat such a node ends the current run of literals.
Info Unknown() { return Info{}; }

Info Chars(const std::set<char> &chars) {
  Info info;
  info.ExactKnown = true;
  for (char c : chars) info.Exact.insert(std::string(1, c));
  return info;
}

// Higher is a better filter: long literals first, then fewer of them.
long Quality(const StringSet &set) {
  std::size_t shortest = kMaxLiteralLength + 1;
  for (const auto &s : set) shortest = std::min(shortest, s.size());
  // The factor 1000 outweighs any set size up to kMaxSetSize, so length decides first:
  // {"abc","de"} scores 2 * 1000 - 2 = 1998 and beats {"x"} with 999.
  return static_cast<long>(shortest) * 1000 - static_cast<long>(set.size());
}

bool UsableAsRequired(const StringSet &set) {
  // An empty set could never be met and would rule out every text, so it is refused along with
  // oversized ones.
  if (set.empty() || set.size() > kMaxSetSize) return false;
  // The empty string occurs in any text, so a set holding it filters nothing.
  for (const auto &s : set)
    if (s.empty()) return false;
  return true;
}

// The single best set a node offers: one of its own, or its exact texts.
bool BestRequired(const Info &info, StringSet &out) {
  // Until a set has been taken, `out` holds nothing to compare with, hence the flag; on a false
  // return `out` is left as it was.
  bool have = false;
  for (const auto &set : info.Required)
    if (!have || Quality(set) > Quality(out)) {
      out = set;
      have = true;
    }
  if (info.ExactKnown && UsableAsRequired(info.Exact)) {
    if (!have || Quality(info.Exact) > Quality(out)) out = info.Exact;
    have = true;
  }
  return have;
}

// True when a text holding a member of `strong` always holds one of `weak`.
bool Implies(const StringSet &strong, const StringSet &weak) {
  // Each strong text must contain some weak one: {"abc","abd"} implies {"ab"}, but {"abc","xy"}
  // does not. An empty `strong` would imply anything, which is why Offer tests usability first.
  for (const auto &s : strong) {
    bool covered = false;
    for (const auto &w : weak)
      if (s.find(w) != std::string::npos) {
        covered = true;
        break;
      }
    if (!covered) return false;
  }
  return true;
}

// Adds one more set that every match must meet, dropping sets that another
// implies; only the best few are kept.
void Offer(Info &target, const StringSet &candidate) {
  // The candidate must not be an element of target.Required itself, because the erase below moves
  // those elements while the reference is still in use.
  if (!UsableAsRequired(candidate)) return;
  for (const auto &set : target.Required)
    if (Implies(set, candidate)) return;
  auto &sets = target.Required;
  sets.erase(std::remove_if(sets.begin(), sets.end(),
                            [&](const StringSet &set) { return Implies(candidate, set); }),
             sets.end());
  target.Required.push_back(candidate);
  // Dropping a set, possibly the one just added, is harmless to correctness: the remaining sets
  // still hold for each match.
  if (target.Required.size() > kMaxGroups) {
    auto worst = std::min_element(target.Required.begin(), target.Required.end(),
                                  [](const StringSet &a, const StringSet &b) { return Quality(a) < Quality(b); });
    target.Required.erase(worst);
  }
}

void OfferAll(Info &target, const Info &source) {
  for (const auto &set : source.Required) Offer(target, set);
  if (source.ExactKnown) Offer(target, source.Exact);
}

bool Cross(const StringSet &a, const StringSet &b, StringSet &out) {
  // The product is tested before any joining, so the work stays within kMaxSetSize pairs.
  if (a.size() * b.size() > kMaxSetSize) return false;
  StringSet result;
  for (const auto &x : a)
    for (const auto &y : b) {
      if (x.size() + y.size() > kMaxLiteralLength) return false;
      result.insert(x + y);
    }
  // Filled only on success and only after both inputs are read, so `out` may be the same object as
  // `a` or `b`; Repeat relies on that.
  out = std::move(result);
  return true;
}

// Neighbouring exact items are multiplied into a run: "ab[cd]" goes from {"a"} to {"ab"} to
// {"abc","abd"}. The single characters offered on the way are dropped once the longer run is
// offered, since it implies them.
Info Concat(const std::vector<Info> &items) {
  Info result;
  bool allExact = true;
  StringSet run{""};  // exact texts of the current run of exact children
  auto flush = [&]() { Offer(result, run); };
  for (const auto &item : items) {
    OfferAll(result, item);
    if (item.ExactKnown) {
      StringSet joined;
      if (Cross(run, item.Exact, joined)) {
        run = std::move(joined);
      } else {
        // The joined set would be too large or too long. The run so far is still required, so it
        // is offered, and a new run starts with this item.
        allExact = false;
        flush();
        run = item.Exact;
      }
    } else {
      allExact = false;
      flush();
      // The unknown text in between may be anything, so literals on its two sides must not be
      // joined. Offer ignores a run that is just the empty text.
      run = {""};
    }
  }
  flush();
  if (allExact) {
    result.ExactKnown = true;
    result.Exact = run;
  }
  return result;
}

// A match takes one branch, so one set from each branch is merged into a single set: "cat|dog\d"
// requires {"cat","dog"}. A single branch without a usable set leaves nothing to require.
Info Alternate(const std::vector<Info> &branches) {
  Info result;
  bool exact = true;
  bool required = true;
  StringSet exactUnion, requiredUnion;
  for (const auto &branch : branches) {
    if (exact && branch.ExactKnown) {
      exactUnion.insert(branch.Exact.begin(), branch.Exact.end());
      // Too many exact texts to keep; the required union is gathered separately and may still be
      // usable.
      if (exactUnion.size() > kMaxSetSize) exact = false;
    } else {
      exact = false;
    }
    StringSet own;
    if (required && BestRequired(branch, own)) {
      requiredUnion.insert(own.begin(), own.end());
    } else {
      required = false;
    }
  }
  if (exact) {
    result.ExactKnown = true;
    result.Exact = std::move(exactUnion);
  }
  if (required) Offer(result, requiredUnion);
  return result;
}

Info Repeat(const Info &item, int low, int high) {  // high < 0: unbounded
  if (low == 0) {
    // An optional exact item stays exact with the empty text added, so "ab?c" gives {"abc","ac"}.
    if (high == 1 && item.ExactKnown) {
      Info result;
      result.ExactKnown = true;
      result.Exact = item.Exact;
      result.Exact.insert("");
      return result;
    }
    if (high == 0) return Empty();
    // The item may be absent altogether, so none of its literals can be required.
    return Unknown();
  }
  Info result;
  // At least one copy is present, so whatever one copy requires the repeat requires too.
  OfferAll(result, item);
  // Only a fixed count has a short list of exact texts: "a{3}" gives {"aaa"}, while "a{2,5}" keeps
  // just the required {"a"}.
  if (low == high && item.ExactKnown) {
    StringSet power{""};
    bool fits = true;
    for (int i = 0; i < low && fits; ++i) fits = Cross(power, item.Exact, power);
    if (fits) {
      result.ExactKnown = true;
      result.Exact = power;
      Offer(result, power);
    }
  }
  return result;
}

class Parser {
 public:
  // Keeps a reference, so the pattern must outlive the parser.
  explicit Parser(const std::string &pattern) : P_(pattern) {}

  Info Parse() {
    Info info = Alternation(0);
    if (Pos_ != P_.size()) throw Unsupported{};  // an unbalanced ")"
    return info;
  }

 private:
  bool AtEnd() const { return Pos_ >= P_.size(); }
  // Past the end this gives NUL, the same as a NUL byte in the pattern; loops therefore test
  // AtEnd() as well.
  char Peek(std::size_t ahead = 0) const {
    return Pos_ + ahead < P_.size() ? P_[Pos_ + ahead] : '\0';
  }
  // Running out of pattern here throws, which also covers unclosed groups and classes.
  char Next() {
    if (AtEnd()) throw Unsupported{};
    return P_[Pos_++];
  }

  Info Alternation(int depth) {
    if (depth > kMaxDepth) throw Unsupported{};
    std::vector<Info> branches;
    branches.push_back(Sequence(depth));
    while (!AtEnd() && Peek() == '|') {
      ++Pos_;
      branches.push_back(Sequence(depth));
    }
    return branches.size() == 1 ? branches.front() : Alternate(branches);
  }

  Info Sequence(int depth) {
    std::vector<Info> items;
    while (!AtEnd() && Peek() != '|' && Peek() != ')') {
      // \Q...\E gives a run of literals; each is its own quantifiable atom
      // only for the last character, as in Perl.
      if (Peek() == '\\' && Peek(1) == 'Q') {
        Pos_ += 2;
        std::string run;
        while (!AtEnd() && !(Peek() == '\\' && Peek(1) == 'E')) run += ascii::ToLower(Next());
        // Without a closing "\E" the quoted run extends to the end of the pattern.
        if (!AtEnd()) Pos_ += 2;
        for (std::size_t i = 0; i < run.size(); ++i) {
          Info atom = Chars({run[i]});
          // In "\Qab\E+" the "+" repeats only "b", so "a" stays a plain literal.
          if (i + 1 == run.size()) atom = Quantified(atom);
          items.push_back(atom);
        }
        continue;
      }
      Info atom;
      bool quantifiable = true;
      atom = Atom(depth, quantifiable);
      if (quantifiable) {
        atom = Quantified(atom);
      } else if (!AtEnd() && (Peek() == '*' || Peek() == '+' || Peek() == '?' ||
                              (Peek() == '{' && IsInterval()))) {
        throw Unsupported{};  // a quantified assertion: read no further
      }
      items.push_back(atom);
    }
    if (items.empty()) return Empty();
    return items.size() == 1 ? items.front() : Concat(items);
  }

  // True when "{" at the cursor starts a well-formed interval.
  bool IsInterval() const {
    std::size_t i = Pos_ + 1;
    std::size_t digits = 0;
    while (i < P_.size() && P_[i] >= '0' && P_[i] <= '9') ++i, ++digits;
    if (digits == 0) return false;
    if (i < P_.size() && P_[i] == '}') return true;
    if (i >= P_.size() || P_[i] != ',') return false;
    ++i;
    while (i < P_.size() && P_[i] >= '0' && P_[i] <= '9') ++i;
    return i < P_.size() && P_[i] == '}';
  }

  int Number() {
    long value = 0;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
      value = value * 10 + (Next() - '0');
      // Stops before `value` can overflow and bounds the loop in Repeat.
      if (value > 100000) throw Unsupported{};
    }
    return static_cast<int>(value);
  }

  Info Quantified(Info atom) {
    while (!AtEnd()) {
      int low, high;
      char c = Peek();
      if (c == '*') {
        low = 0, high = -1, ++Pos_;
      } else if (c == '+') {
        low = 1, high = -1, ++Pos_;
      } else if (c == '?') {
        low = 0, high = 1, ++Pos_;
      } else if (c == '{') {
        if (!IsInterval()) throw Unsupported{};  // a literal "{": leave it to Boost
        ++Pos_;
        low = Number();
        high = low;
        if (Peek() == ',') {
          ++Pos_;
          high = (Peek() == '}') ? -1 : Number();
        }
        Next();  // "}"
        if (high >= 0 && high < low) throw Unsupported{};
      } else {
        break;
      }
      // Lazy and possessive forms change which match is taken, not the texts a repeat may consist
      // of, so the suffix is skipped.
      if (!AtEnd() && (Peek() == '?' || Peek() == '+')) ++Pos_;  // lazy or possessive
      atom = Repeat(atom, low, high);
      // A repeat of a repeat ("a{2}{3}") is read by applying both in turn.
    }
    return atom;
  }

  Info Group(int depth) {
    // The cursor is past "(".
    if (Peek() == '?') {
      ++Pos_;
      char c = Next();
      if (c == ':' || c == '>') return Close(Alternation(depth + 1));
      if (c == '=' || c == '!') {
        // Parsed only to move the cursor and to reject unread syntax. What a look-around sees need
        // not be part of the match, and a negative one demands absence, so its literals are
        // discarded.
        Alternation(depth + 1);
        Close(Empty());
        return Empty();
      }
      if (c == '<' && (Peek() == '=' || Peek() == '!')) {
        ++Pos_;
        Alternation(depth + 1);
        Close(Empty());
        return Empty();
      }
      if (c == '#') {
        while (Next() != ')') {
        }
        return Empty();
      }
      // Inline options: (?imsx-imsx) or (?imsx-imsx:...). "x" changes how
      // the rest is read, so it is not followed.
      --Pos_;
      std::string flags;
      while (!AtEnd() && std::string("imsx-").find(Peek()) != std::string::npos)
        flags += Next();
      // The other flags need no tracking: literals are lower-cased whatever "i" says, and "s" and
      // "m" affect only "." and the anchors, which yield no literals.
      if (flags.empty() || flags.find('x') != std::string::npos) throw Unsupported{};
      char end = Next();
      if (end == ')') return Empty();
      if (end == ':') return Close(Alternation(depth + 1));
      throw Unsupported{};
    }
    return Close(Alternation(depth + 1));
  }

  Info Close(Info info) {
    if (Next() != ')') throw Unsupported{};
    return info;
  }

  // One escape outside a class; the cursor is past "\".
  Info Escape(bool &quantifiable) {
    char c = Next();
    switch (c) {
      case 'b': case 'B': case 'A': case 'z': case 'Z': case 'G': case '<': case '>':
      case '`': case '\'':
        quantifiable = false;
        return Empty();
      case 'd': case 'D': case 'w': case 'W': case 's': case 'S': case 'l': case 'u':
      case 'h': case 'H': case 'v': case 'V':
        return Unknown();
      default:
        break;
    }
    if (c >= '1' && c <= '9') {
      // A back-reference; its number may run on ("\10").
      while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++Pos_;
      return Unknown();
    }
    int literal = EscapedLiteral(c);
    // Lower-casing comes after decoding, so "\x41" gives "a".
    return Chars({ascii::ToLower(static_cast<char>(literal))});
  }

  // Escapes that stand for one byte, outside or inside a class; anything
  // else (\p, \k, \g, \N, \X, \C, \R, \x{...} beyond a byte) is unsupported.
  int EscapedLiteral(char c) {
    switch (c) {
      case 'n': return '\n';
      case 't': return '\t';
      case 'r': return '\r';
      case 'f': return '\f';
      case 'a': return '\a';
      case 'e': return 0x1b;
      case 'x': return Hex();
      case 'c': {
        char control = Next();
        if (!((control >= 'A' && control <= 'Z') || (control >= 'a' && control <= 'z')))
          throw Unsupported{};
        return (control & 0x1f);
      }
      default: break;
    }
    unsigned char u = static_cast<unsigned char>(c);
    // An escaped letter or digit not handled above may have a meaning of its own, so it is not
    // taken as a literal.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || u >= 0x80)
      throw Unsupported{};
    return u;  // an escaped punctuation character stands for itself
  }

  int Hex() {
    auto digit = [](char h) -> int {
      if (h >= '0' && h <= '9') return h - '0';
      if (h >= 'a' && h <= 'f') return h - 'a' + 10;
      if (h >= 'A' && h <= 'F') return h - 'A' + 10;
      return -1;
    };
    if (Peek() == '{') throw Unsupported{};
    int high = digit(Peek());
    int low = digit(Peek(1));
    if (high < 0 || low < 0) throw Unsupported{};
    Pos_ += 2;
    return high * 16 + low;
  }

  Info Class() {
    // The cursor is past "[".
    bool negated = false;
    if (Peek() == '^') negated = true, ++Pos_;
    std::set<char> chars;
    bool wide = false;
    bool first = true;
    for (;;) {
      char c = Next();
      // A "]" in first place is a member, so "[]a]" holds "]" and "a".
      if (c == ']' && !first) break;
      first = false;
      if (c == '[' && (Peek() == ':' || Peek() == '.' || Peek() == '=')) throw Unsupported{};
      int low;
      if (c == '\\') {
        char e = Next();
        if (std::string("dDwWsShHvVlu").find(e) != std::string::npos) {
          wide = true;
          continue;
        }
        if (e == 'b') {
          low = '\b';
        } else {
          low = EscapedLiteral(e);
        }
      } else {
        low = static_cast<unsigned char>(c);
      }
      int high = low;
      // A "-" right before "]" is a plain member: "[a-]" holds "a" and "-".
      if (Peek() == '-' && Peek(1) != ']' && Peek(1) != '\0') {
        ++Pos_;
        char h = Next();
        if (h == '[') throw Unsupported{};
        if (h == '\\') {
          char e = Next();
          if (std::string("dDwWsShHvVlub").find(e) != std::string::npos) throw Unsupported{};
          high = EscapedLiteral(e);
        } else {
          high = static_cast<unsigned char>(h);
        }
        if (high < low) throw Unsupported{};
      }
      // "[a-h]" spans 7 and is listed; "[0-9]" spans 9 and makes the class wide. Parsing goes on
      // all the same, to find the closing "]".
      if (high - low >= static_cast<int>(kMaxClassSize)) {
        wide = true;
        continue;
      }
      for (int v = low; v <= high; ++v) chars.insert(ascii::ToLower(static_cast<char>(v)));
    }
    // A negated class lists what it excludes, so its members say nothing about the matched
    // character. The size is tested after folding, so "[Aa]" counts as one.
    if (negated || wide || chars.size() > kMaxClassSize || chars.empty()) return Unknown();
    return Chars(chars);
  }

  Info Atom(int depth, bool &quantifiable) {
    char c = Next();
    switch (c) {
      case '(': return Group(depth);
      case '[': return Class();
      case '.': return Unknown();
      case '^': case '$':
        quantifiable = false;
        return Empty();
      case '\\': return Escape(quantifiable);
      case '*': case '+': case '?': case '{': case ')':
        throw Unsupported{};  // a quantifier with nothing before it
      default:
        return Chars({ascii::ToLower(c)});
    }
  }

  const std::string &P_;
  std::size_t Pos_ = 0;
};

}  // namespace

// The literals below are lower-cased with the same function, so a text must be folded this way
// before a byte-for-byte search for them.
std::string FoldAsciiCase(const std::string &text) {
  std::string folded(text);
  for (char &c : folded) c = ascii::ToLower(c);
  return folded;
}

// Each match needs at least one literal from every group: "(foo|bar)\d+baz" gives {"bar","foo"}
// and {"baz"}. An empty result means nothing is known, not that nothing matches.
std::vector<std::vector<std::string>> RequiredLiterals(const std::string &pattern) {
  try {
    Info info = Parser(pattern).Parse();
    Info all;
    // Turns the exact texts of the whole pattern into a group too, under the same limits as the
    // other sets.
    OfferAll(all, info);
    std::vector<std::vector<std::string>> groups;
    for (const auto &set : all.Required) groups.emplace_back(set.begin(), set.end());
    // Makes the order of groups independent of the order in which they were offered.
    std::sort(groups.begin(), groups.end());
    return groups;
  } catch (const Unsupported &) {
    return {};
  }
}

}  // namespace qnf
