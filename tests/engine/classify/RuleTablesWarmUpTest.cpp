// The rule tables set up in the background, as the program does from its
// start: scores asked for on other threads meanwhile wait for the set-up
// and get what they get once the tables are ready (verdict, score and
// hits), never a half-made table; and a warm-up left at once waits for its
// set-up before it goes. Each test runs in a process of its own, so each
// sees that process's first set-up.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ClassifySamples.h"
#include "engine/RuleTablesWarmUp.h"
#include "engine/ScoreVerdict.h"

namespace qnf {
namespace {

TEST(RuleTablesWarmUp, ScoresDuringTheSetUpWaitForItAndAgree) {
  std::vector<MailMessage> messages;
  for (const std::string &name : ClassifyFixtureNames()) messages.push_back(LoadClassifyFixture(name));
  ASSERT_FALSE(messages.empty());
  const std::atomic<bool> never{false};
  constexpr std::size_t kThreads = 4;
  std::vector<Verdict> verdicts(messages.size());
  std::vector<ScoreDetails> details(messages.size());
  {
    RuleTablesWarmUp warmUp;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (std::size_t i = t; i < messages.size(); i += kThreads)
          verdicts[i] = ScoreVerdict(messages[i], {}, "me@example.org", never, &details[i]);
      });
    for (std::thread &thread : threads) thread.join();
  }
  for (std::size_t i = 0; i < messages.size(); ++i) {
    ScoreDetails ready;
    EXPECT_EQ(ScoreVerdict(messages[i], {}, "me@example.org", never, &ready), verdicts[i]) << i;
    EXPECT_EQ(ready.Score, details[i].Score) << i;
    EXPECT_EQ(ready.Hits.size(), details[i].Hits.size()) << i;
  }
}

// The program's end may come while the set-up runs: the object waits for
// it (rather than the process ending under it), and the tables it made
// serve as ever.
TEST(RuleTablesWarmUp, LeftAtOnceItWaitsForItsSetUp) {
  const MailMessage message = LoadClassifyFixture(ClassifyFixtureNames().front());
  { RuleTablesWarmUp warmUp; }
  const std::atomic<bool> never{false};
  ScoreDetails first, second;
  const Verdict verdict = ScoreVerdict(message, {}, "me@example.org", never, &first);
  { RuleTablesWarmUp again; }
  EXPECT_EQ(ScoreVerdict(message, {}, "me@example.org", never, &second), verdict);
  EXPECT_EQ(second.Score, first.Score);
}

}  // namespace
}  // namespace qnf
