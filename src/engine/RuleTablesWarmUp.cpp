#include "engine/RuleTablesWarmUp.h"

#include <system_error>

#include "engine/ScoreVerdict.h"

namespace qnf {

RuleTablesWarmUp::RuleTablesWarmUp() {
  try {
    thread_ = std::thread([] {
      try {
        MakeRuleTablesReady();
      } catch (...) {
        // The first check sets them up again, and meets the failure there.
      }
    });
  } catch (const std::system_error &) {
  }
}

RuleTablesWarmUp::~RuleTablesWarmUp() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace qnf
