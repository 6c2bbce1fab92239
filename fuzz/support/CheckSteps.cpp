#include "support/CheckSteps.h"

#include <algorithm>

#include "platform/net/NetError.h"
#include "support/FuzzCheck.h"

std::vector<std::string> CheckSteps::Run() const {
  std::vector<std::string> errors;
  auto step = [&](const std::function<void()> &action) {
    try {
      action();
      return true;
    } catch (const qnf::NetError &e) {
      errors.push_back(e.what());
      return false;
    }
  };
  if (!step(Connect)) {
    FUZZ_CHECK(!Connected());
    return errors;
  }
  // A count that could not be read still lets the messages be tried: what
  // follows in the replies is reached all the same.
  std::int64_t count = kMessages;
  step([&] {
    count = Count();
    FUZZ_CHECK(count >= 0);
  });
  for (std::int64_t k = 1; k <= std::min(count, kMessages); ++k) {
    for (const std::function<void(std::int64_t)> *each : {&Header, &Size, &Message, &Delete}) {
      if (!Connected()) break;
      step([&] { (*each)(k); });
    }
  }
  End();
  FUZZ_CHECK(!Connected());
  return errors;
}
