#pragma once
// Sets the built-in rule tables up (MakeRuleTablesReady) on a thread of its
// own from the program's start, so that the first check does not wait for
// them. A check that comes while they are being set up waits for the rest
// of the set-up, never using them half made.
//
// Made once, on the user-interface thread, before the first check can
// start; its destruction waits for the set-up to end (a fraction of a
// second at most), so the program never ends under it.

#include <thread>

namespace qnf {

class RuleTablesWarmUp {
 public:
  // Starts the set-up. When no thread can be had, nothing happens: the
  // first check sets the tables up itself, as without this object.
  RuleTablesWarmUp();
  // Waits for the set-up to end.
  ~RuleTablesWarmUp();
  RuleTablesWarmUp(const RuleTablesWarmUp &) = delete;
  RuleTablesWarmUp &operator=(const RuleTablesWarmUp &) = delete;

 private:
  std::thread thread_;
};

}  // namespace qnf
