#pragma once
// The regular-expression matcher the classification rules run on, over
// Boost.Regex: Perl syntax, case-insensitive, classic locale (letter case
// folds for ASCII only), "." matching line breaks, "^" and "$" also at line
// breaks inside the text.
//
// Contract of the matcher:
// - A pattern is compiled when it is next used, once per change of pattern.
// - An empty pattern, or one that does not compile, never matches: Search()
//   gives false and Count() 0; nothing is raised or reported.
// - The text is copied and matched whole: a NUL byte is an ordinary
//   character, so nothing after one escapes the rules.
// - A search finds the leftmost match (Boost's default match rules; the
//   "accept any match" rule is never used, as it can skip start positions).
// - When Boost gives up on a match as too complex or out of stack, the
//   search counts as no match and a count keeps the matches found so far.
//
// One object belongs to one thread at a time. Patterns set with
// SetBuiltInPattern are compiled once per process and shared, read-only,
// between threads (see PatternCache).

#include <cstddef>
#include <memory>
#include <string>

#include <boost/regex.hpp>

namespace qnf {

class RegularExpression {
 public:
  RegularExpression() = default;

  // A pattern of the user's (filters) or one built at run time; compiled
  // on the next Search or Count when it differs from the current one.
  void SetPattern(const std::string &pattern);
  // A pattern that lives as long as the process (the built-in tables, the
  // fixed tests); its compiled form comes from the process-wide cache.
  void SetBuiltInPattern(const std::string &pattern);
  const std::string &Pattern() const { return Pattern_; }

  // Copies the whole text, NUL bytes included.
  void SetText(const std::string &text);
  void SetText(std::string &&text);
  const std::string &Text() const { return Text_; }

  // True when the pattern matches anywhere in the text; then MatchPosition
  // (1-based) and MatchLength describe the whole match. Both are 0 after a
  // failed search.
  bool Search();
  // The same search, for a caller that knows no match starts before byte
  // offset `from`: positions before it are not tried (the text before it is
  // still seen by look-behind and "\b"), so the outcome and match are
  // those of Search(). Should Boost give up on the shortened search, the
  // whole text is searched as by Search(); the one difference left is a
  // text on which the whole search alone would give up, burning its budget
  // on the positions skipped here: the match is then found.
  bool SearchFrom(std::size_t from);
  std::size_t MatchPosition() const { return MatchPosition_; }
  std::size_t MatchLength() const { return MatchLength_; }

  // The number of successive non-overlapping matches in the text; 0 for an
  // empty text. An empty match counts, and the next search then looks for a
  // non-empty match at the same place before moving on (as Perl's global
  // match does), so the count always ends.
  std::size_t Count();

  // True when the current pattern is non-empty and compiles.
  bool IsValid();

  // The syntax options every pattern is compiled with.
  static boost::regex::flag_type SyntaxOptions();
  // Compiles `pattern` with SyntaxOptions() in the classic locale; null
  // when it is empty or does not compile.
  static std::shared_ptr<const boost::regex> Compile(const std::string &pattern);

 private:
  const boost::regex *Compiled();

  std::string Pattern_;
  bool BuiltIn_ = false;
  bool Stale_ = true;  // Pattern_ changed since Compiled_ was made
  std::shared_ptr<const boost::regex> Compiled_;
  std::string Text_;
  std::size_t MatchPosition_ = 0;
  std::size_t MatchLength_ = 0;
};

}  // namespace qnf
