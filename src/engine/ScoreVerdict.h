#pragma once
// The third classification step: a weighted score from fixed header tests,
// the built-in rule tables and the user's filters. The message is spam when
// the score exceeds 4.9.
//
// Score arithmetic: the score is a 32-bit float starting at 0; each
// addition is made in double precision from the current score and the
// addend and stored back as a float. It is compared with the double 4.9
// after widening, so a score that is the float nearest 4.9 is above it.
//
// Runs in the checking thread; reads the message, the filters, the tables
// and the terminate flag, and changes nothing. Thread-safe for distinct
// arguments (the compiled built-in patterns are shared read-only).

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/Verdict.h"
#include "platform/message/MailMessage.h"

namespace qnf {

// Where a score contribution came from.
enum class ScoreSource {
  FixedTest,         // Row: the test's number, 1 to 31
  HeaderRules,       // Row: the table row
  ExtraHeaderRules,
  SubjectFilter,     // Row: the filter's line, from 0
  BodyFilter,
  ImageMapLinks,     // Row: the number of links counted
  BodyRules,
  TextRules,
};

struct ScoreHit {
  ScoreSource Source;
  std::size_t Row;
  double Addend;  // what was added to the score
};

// What a caller can learn besides the verdict (diagnostics, benchmarks).
struct ScoreDetails {
  float Score = 0.0f;
  std::vector<ScoreHit> Hits;  // in the order they were added
};

struct ScoreOptions {
  // Skip table rows that cannot match the text (header values, body text).
  // The verdict, score and hits are the same either way; off runs every
  // row.
  bool Prefilter = true;
  // The prefilter may use Hyperscan; off, the required literals alone.
  bool MultiPattern = true;
};

inline constexpr double kSpamThreshold = 4.9;

// vdSpam or vdUndecided. `filters` are the lines of the filter list, each a
// pattern used as read (an empty or invalid one never matches);
// `accountAddress` is the account's ADDRESS; `terminated` is tested before
// each table row, and a set flag ends the tables early with the score so
// far. `details` may be null.
Verdict ScoreVerdict(const MailMessage &message, const std::vector<std::string> &filters,
                     const std::string &accountAddress, const std::atomic<bool> &terminated,
                     ScoreDetails *details = nullptr, const ScoreOptions &options = {});

// Sets up, once per process, what the score needs of the built-in rule
// tables (their prefilters and compiled patterns), which the first message
// of a process otherwise waits for. Any thread; a score that comes while
// another thread sets them up waits for the set-up and never uses them
// half made. Throws what the set-up throws (it is tried again next time).
void MakeRuleTablesReady();

// The pattern of fixed test 30: the raw subject begins, after optional
// white space, with `localPart` taken literally, then a comma. Every byte
// that is not a letter or digit is written as a hexadecimal escape, so no
// local part (one holding "\E", say) can change the pattern.
std::string SubjectLocalPartPattern(const std::string &localPart);

}  // namespace qnf
