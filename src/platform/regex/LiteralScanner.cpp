/*
 * Turns the added literals into one state table, so that Scan takes a single table step per byte
 * of text however many literals there are. Build first numbers the bytes in use, then grows a trie
 * over those numbers, then fills Next_ and Found_ breadth-first; each stage needs the one before
 * it to be complete. Add and Scan check Built_ and throw when called on the wrong side of Build.
 */
#include "platform/regex/LiteralScanner.h"

#include <deque>
#include <stdexcept>

namespace qnf {

std::size_t LiteralScanner::Add(const std::string &literal) {
  if (Built_) throw std::logic_error("LiteralScanner::Add after Build");
  const auto known = Ids_.find(literal);
  if (known != Ids_.end()) return known->second;
  Literals_.push_back(literal);
  Ids_.emplace(literal, Literals_.size() - 1);
  return Literals_.size() - 1;
}

void LiteralScanner::Build() {
  if (Built_) return;
  Built_ = true;
  for (const auto &literal : Literals_)
    for (unsigned char c : literal)
      if (SymbolOf_[c] == 0) {
        // Symbol 0 is taken from the start, so 255 distinct bytes fit; the next would get number
        // 256, which wraps to 0 in a std::uint8_t.
        if (Symbols_ >= 256) throw std::logic_error("LiteralScanner: symbol overflow");
        SymbolOf_[c] = static_cast<std::uint8_t>(Symbols_++);
      }

  // The trie, with -1 for a missing edge.
  std::vector<std::vector<std::int32_t>> trie(1, std::vector<std::int32_t>(Symbols_, -1));
  Found_.assign(1, {});
  for (std::size_t id = 0; id < Literals_.size(); ++id) {
    const auto &literal = Literals_[id];
    if (literal.empty()) continue;
    std::int32_t state = 0;
    for (unsigned char c : literal) {
      auto &edge = trie[static_cast<std::size_t>(state)][SymbolOf_[c]];
      if (edge < 0) {
        // Found_ grows along with the trie, so one state number indexes both. `edge` refers into
        // the row's own buffer, which stays in place when the outer vector moves its rows, so it
        // can still be read below.
        edge = static_cast<std::int32_t>(trie.size());
        trie.emplace_back(Symbols_, -1);
        Found_.emplace_back();
      }
      state = edge;
    }
    Found_[static_cast<std::size_t>(state)].push_back(static_cast<std::uint32_t>(id));
  }

  // Breadth-first: failure links folded into a full transition table, and
  // each state's findings extended by those of its failure state.
  const std::size_t states = trie.size();
  Next_.assign(states * Symbols_, 0);
  std::vector<std::int32_t> failure(states, 0);
  std::deque<std::int32_t> queue;
  for (std::size_t s = 0; s < Symbols_; ++s) {
    std::int32_t child = trie[0][s];
    if (child > 0 && s != 0) {
      Next_[s] = child;
      queue.push_back(child);
    } else {
      Next_[s] = 0;
    }
  }
  while (!queue.empty()) {
    std::int32_t state = queue.front();
    queue.pop_front();
    const auto base = static_cast<std::size_t>(state) * Symbols_;
    const std::int32_t fail = failure[static_cast<std::size_t>(state)];
    for (std::size_t s = 0; s < Symbols_; ++s) {
      std::int32_t child = trie[static_cast<std::size_t>(state)][s];
      if (child > 0 && s != 0) {
        // The failure state is shallower than the child, so breadth-first order has already
        // completed its findings. With "she" and "he", the state after "she" fails to the one
        // after "he" and takes over its id.
        const std::int32_t childFail = Child(fail, static_cast<std::uint8_t>(s));
        failure[static_cast<std::size_t>(child)] = childFail;
        auto &found = Found_[static_cast<std::size_t>(child)];
        const auto &inherited = Found_[static_cast<std::size_t>(childFail)];
        found.insert(found.end(), inherited.begin(), inherited.end());
        Next_[base + s] = child;
        queue.push_back(child);
      } else {
        // A missing edge copies the failure state's transition, so Scan never has to follow
        // failure links.
        Next_[base + s] = Child(fail, static_cast<std::uint8_t>(s));
      }
    }
  }
}

std::vector<bool> LiteralScanner::Scan(const std::string &text) const {
  if (!Built_) throw std::logic_error("LiteralScanner::Scan before Build");
  std::vector<bool> found(Literals_.size(), false);
  // A state's findings are reported once per scan.
  std::vector<bool> visited(Found_.size(), false);
  std::int32_t state = 0;
  for (unsigned char c : text) {
    state = Child(state, SymbolOf_[c]);
    const auto index = static_cast<std::size_t>(state);
    if (!visited[index]) {
      visited[index] = true;
      for (std::uint32_t id : Found_[index]) found[id] = true;
    }
  }
  return found;
}

}  // namespace qnf
