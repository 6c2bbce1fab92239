#pragma once
// The built-in rule tables of the spam scorer: constant data compiled into
// the program, never changed at run time and not editable by the user.
//
// Row numbers: rows are numbered from 0, and a row's number is its index in
// its array, so "HeaderRules[38]" is row 38 wherever rows are named (the
// scorer, its diagnostics and tests). Each table ends with one end row
// whose Pattern is nullptr, at the index equal to its row count; the scorer
// walks a table until it meets that row. No table holds any other row
// without a pattern.
//
// Patterns are regular expressions in the scorer's dialect (Perl syntax as
// Boost.Regex reads it, case-insensitive, "." matching line breaks) and are
// kept byte for byte as the rules were written, including leading and
// trailing blanks. Identical rows are deliberate: each one adds its weight.

#include <cstddef>
#include <cstdint>

namespace qnf {

// A rule on the value of one received header.
struct HeaderRule {
  const char *Header;   // header name, looked up without regard to case
  const char *Pattern;  // nullptr only in the end row
  float Weight;         // added to the score; negative weights lower it
  std::uint8_t Invert;  // 0: add when found; 1: add when not found
};

// A rule on the body text (raw mark-up or text with tags removed).
struct BodyRule {
  const char *Pattern;  // nullptr only in the end row
  float Weight;
};

// Row counts, end row not included.
inline constexpr std::size_t kHeaderRulesRowCount = 95;
inline constexpr std::size_t kExtraHeaderRulesRowCount = 50;
inline constexpr std::size_t kBodyRulesRowCount = 76;
inline constexpr std::size_t kTextRulesRowCount = 410;

// Searched in the values of the core headers (Subject, From, To, ...).
extern const HeaderRule HeaderRules[kHeaderRulesRowCount + 1];
// Searched in the values of the mailer and list headers, after HeaderRules.
extern const HeaderRule ExtraHeaderRules[kExtraHeaderRulesRowCount + 1];
// Searched in the body text as received, tags included.
extern const BodyRule BodyRules[kBodyRulesRowCount + 1];
// Searched in the body text after tags and numeric character references
// have been deleted.
extern const BodyRule TextRules[kTextRulesRowCount + 1];

}  // namespace qnf
