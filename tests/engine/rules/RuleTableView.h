#pragma once
// Uniform read access to the four built-in rule tables for the table tests,
// and the pattern compilation the scorer uses (Perl syntax, letter case
// ignored, classic locale).

#include <boost/regex.hpp>

#include <cstddef>
#include <locale>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/rules/RuleTypes.h"

namespace qnf::test {

struct RuleTableView {
  const char *Name;
  const HeaderRule *Headers;  // set for the two header tables
  const BodyRule *Bodies;     // set for the two body tables
  std::size_t RowCount;       // rows before the end row

  // Row index up to and including the end row.
  const char *Pattern(std::size_t row) const {
    return Headers ? Headers[row].Pattern : Bodies[row].Pattern;
  }
  const char *Header(std::size_t row) const { return Headers ? Headers[row].Header : nullptr; }
  float Weight(std::size_t row) const { return Headers ? Headers[row].Weight : Bodies[row].Weight; }
  int Invert(std::size_t row) const { return Headers ? Headers[row].Invert : 0; }
};

inline void PrintTo(const RuleTableView &table, std::ostream *os) { *os << table.Name; }

inline const std::vector<RuleTableView> &AllRuleTables() {
  static const std::vector<RuleTableView> tables = {
      {"HeaderRules", HeaderRules, nullptr, kHeaderRulesRowCount},
      {"ExtraHeaderRules", ExtraHeaderRules, nullptr, kExtraHeaderRulesRowCount},
      {"BodyRules", nullptr, BodyRules, kBodyRulesRowCount},
      {"TextRules", nullptr, TextRules, kTextRulesRowCount},
  };
  return tables;
}

inline const RuleTableView &RuleTable(const std::string &name) {
  for (const RuleTableView &table : AllRuleTables())
    if (name == table.Name) return table;
  throw std::invalid_argument("no rule table named " + name);
}

// Throws boost::regex_error when the pattern does not compile.
inline boost::regex CompileRule(const std::string &pattern) {
  boost::regex re;
  re.imbue(std::locale::classic());
  re.assign(pattern, boost::regex::perl | boost::regex::icase);
  return re;
}

// A search as the scorer makes it: anywhere in the text, default options.
inline bool RuleFinds(const std::string &pattern, const std::string &text) {
  return boost::regex_search(text, CompileRule(pattern));
}

}  // namespace qnf::test
