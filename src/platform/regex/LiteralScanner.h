#pragma once
// Finds, in one pass over a text, which of a fixed set of literal texts
// occur in it (Aho-Corasick). Literals and text are compared byte for byte;
// callers fold letter case beforehand where they need to.
//
// Build once, then Scan from any number of threads: Scan only reads the
// automaton.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qnf {

class LiteralScanner {
 public:
  // Returns the literal's id (dense, from 0; the same text gives the same
  // id). Must not be called after Build. An empty literal is never found.
  std::size_t Add(const std::string &literal);
  void Build();
  std::size_t Size() const { return Literals_.size(); }

  // found[id] is true when literal id occurs in text.
  std::vector<bool> Scan(const std::string &text) const;

 private:
  std::int32_t Child(std::int32_t state, std::uint8_t symbol) const {
    return Next_[static_cast<std::size_t>(state) * Symbols_ + symbol];
  }

  std::vector<std::string> Literals_;
  std::unordered_map<std::string, std::size_t> Ids_;
  bool Built_ = false;
  // Bytes that occur in some literal get a symbol of their own; all others
  // share symbol 0, from which only the root is reached.
  std::uint8_t SymbolOf_[256] = {};
  std::size_t Symbols_ = 1;
  std::vector<std::int32_t> Next_;                 // states x symbols
  std::vector<std::vector<std::uint32_t>> Found_;  // literals ending at each state
};

}  // namespace qnf
