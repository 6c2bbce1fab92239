#include "engine/ScoreVerdict.h"

#include <cstdio>
#include <future>
#include <memory>
#include <mutex>

#include "engine/HeaderTablePrefilter.h"
#include "engine/MessageText.h"
#include "engine/TextStrip.h"
#include "engine/rules/RuleTypes.h"
#include "platform/regex/PatternCache.h"
#include "platform/regex/PatternPrefilter.h"
#include "platform/regex/RegularExpression.h"

namespace qnf {

namespace {

std::vector<std::string> PatternsOf(const BodyRule *table) {
  std::vector<std::string> patterns;
  for (std::size_t row = 0; table[row].Pattern; ++row) patterns.emplace_back(table[row].Pattern);
  return patterns;
}

// The prefilters of the four rule tables, with every engine or with the
// literals alone.
struct TablePrefilters {
  std::unique_ptr<HeaderTablePrefilter> Header, ExtraHeader;
  std::unique_ptr<PatternPrefilter> Body, Text;
};

// The four are compiled side by side: Hyperscan's compile is the cost of a
// process's first message. The rows on the raw body text are few and some
// of them costly to search in long mark-up, so their prefilter also bounds
// where a match can start.
TablePrefilters BuildTablePrefilters(PatternPrefilter::Engines engines) {
  TablePrefilters built;
  auto header = std::async(std::launch::async, [engines] {
    return std::make_unique<HeaderTablePrefilter>(HeaderRules, engines);
  });
  auto extra = std::async(std::launch::async, [engines] {
    return std::make_unique<HeaderTablePrefilter>(ExtraHeaderRules, engines);
  });
  auto body = std::async(std::launch::async, [engines] {
    return std::make_unique<PatternPrefilter>(PatternsOf(BodyRules), engines,
                                              PatternPrefilter::Starts::Bounded);
  });
  built.Text = std::make_unique<PatternPrefilter>(PatternsOf(TextRules), engines);
  built.Header = header.get();
  built.ExtraHeader = extra.get();
  built.Body = body.get();
  return built;
}

// Built once per process, on first use.
const TablePrefilters &Prefilters(bool multiPattern) {
  if (multiPattern) {
    static const TablePrefilters best = BuildTablePrefilters(PatternPrefilter::Engines::Best);
    return best;
  }
  static const TablePrefilters literals =
      BuildTablePrefilters(PatternPrefilter::Engines::LiteralsOnly);
  return literals;
}

}  // namespace

void MakeRuleTablesReady() {
  Prefilters(true);
  for (const HeaderRule *table : {HeaderRules, ExtraHeaderRules})
    for (std::size_t row = 0; table[row].Pattern; ++row) PatternCache::Get(table[row].Pattern);
  for (const BodyRule *table : {BodyRules, TextRules})
    for (std::size_t row = 0; table[row].Pattern; ++row) PatternCache::Get(table[row].Pattern);
}

namespace {

// The literal prefilter of the user's filter list, rebuilt only when the
// list changes (a check passes the same list for every message). Literals
// alone: a list is the user's, of any size and syntax, and must never cost
// a long compile.
std::shared_ptr<const PatternPrefilter> FiltersPrefilter(const std::vector<std::string> &filters) {
  static std::mutex lock;
  static std::vector<std::string> lastFilters;
  static std::shared_ptr<const PatternPrefilter> last;
  std::lock_guard<std::mutex> guard(lock);
  if (!last || lastFilters != filters) {
    last = std::make_shared<const PatternPrefilter>(filters, PatternPrefilter::Engines::LiteralsOnly);
    lastFilters = filters;
  }
  return last;
}

class Scorer {
 public:
  Scorer(const MailMessage &message, const std::atomic<bool> &terminated, ScoreDetails *details)
      : Message_(message), Terminated_(terminated), Details_(details) {}

  float Score() const { return Score_; }
  bool Above() const { return static_cast<double>(Score_) > kSpamThreshold; }

  void Add(double addend, ScoreSource source, std::size_t row) {
    Score_ = static_cast<float>(static_cast<double>(Score_) + addend);
    if (Details_) Details_->Hits.push_back({source, row, addend});
  }

  bool Present(const char *header) const { return !Message_.HeaderValue(header).empty(); }

  bool Found(const char *pattern, const std::string &text) {
    Matcher_.SetBuiltInPattern(pattern);
    Matcher_.SetText(text);
    return Matcher_.Search();
  }

  bool FoundUser(const std::string &pattern, const std::string &text) {
    Matcher_.SetPattern(pattern);
    Matcher_.SetText(text);
    return Matcher_.Search();
  }

  // A table row may run: it has a pattern, no stop was asked, and the score
  // has not reached the threshold.
  bool MayRun(const char *pattern) const {
    return pattern && !Terminated_.load(std::memory_order_relaxed) &&
           static_cast<double>(Score_) < kSpamThreshold;
  }

  // Rows in table order; a row its group's prefilter rules out counts as
  // not found. Each header's value is read, and its group prefiltered,
  // once, when its first row runs.
  void HeaderTable(const HeaderRule *table, const HeaderTablePrefilter *prefilter,
                   ScoreSource source) {
    struct GroupState {
      bool Ready = false;
      std::string Value;
      std::vector<bool> Candidates;
    };
    std::vector<GroupState> groups(prefilter ? prefilter->GroupCount() : 0);
    for (std::size_t row = 0; MayRun(table[row].Pattern); ++row) {
      const HeaderRule &rule = table[row];
      bool found = false;
      if (prefilter) {
        GroupState &group = groups[prefilter->GroupOf(row)];
        if (!group.Ready) {
          group.Value = Message_.HeaderValue(rule.Header);
          group.Candidates = prefilter->Prefilter(prefilter->GroupOf(row)).Candidates(group.Value);
          group.Ready = true;
        }
        if (group.Candidates[prefilter->IndexInGroup(row)]) found = Found(rule.Pattern, group.Value);
      } else {
        found = Found(rule.Pattern, Message_.HeaderValue(rule.Header));
      }
      if (found == (rule.Invert == 0)) Add(rule.Weight, source, row);
    }
  }

  void BodyTable(const BodyRule *table, const PatternPrefilter *prefilter, const std::string &text,
                 ScoreSource source) {
    std::vector<bool> candidates;
    if (prefilter && MayRun(table[0].Pattern)) candidates = prefilter->Candidates(text);
    Matcher_.SetText(text);
    for (std::size_t row = 0; MayRun(table[row].Pattern); ++row) {
      if (!candidates.empty() && !candidates[row]) continue;
      Matcher_.SetBuiltInPattern(table[row].Pattern);
      const std::size_t from = prefilter ? prefilter->FirstStart(row, text) : 0;
      if (Matcher_.SearchFrom(from)) Add(table[row].Weight, source, row);
    }
  }

  // Adds 100 at the first filter found in `text`; with a prefilter, the
  // lines it rules out are not searched.
  void Filters(const std::vector<std::string> &filters, const PatternPrefilter *prefilter,
               const std::string &text, ScoreSource source) {
    if (filters.empty()) return;
    const std::vector<bool> candidates = prefilter ? prefilter->Candidates(text) : std::vector<bool>();
    Matcher_.SetText(text);
    for (std::size_t line = 0; line < filters.size(); ++line) {
      if (!candidates.empty() && !candidates[line]) continue;
      Matcher_.SetPattern(filters[line]);
      if (Matcher_.Search()) {
        Add(100.0f, source, line);
        return;
      }
    }
  }

  std::size_t Count(const char *pattern, const std::string &text) {
    Matcher_.SetBuiltInPattern(pattern);
    Matcher_.SetText(text);
    return Matcher_.Count();
  }

 private:
  const MailMessage &Message_;
  const std::atomic<bool> &Terminated_;
  ScoreDetails *Details_;
  RegularExpression Matcher_;
  float Score_ = 0.0f;
};

struct FixedHeaderTest {
  const char *Header;
  double Weight;
};

// Tests 2 to 10 and 12 to 27: a header that is present adds its weight.
constexpr FixedHeaderTest kPresenceTestsA[] = {
    {"X-Cron-Env", -1.334},  {"In-Reply-To", -0.847},
    {"User-Agent", -0.518},  {"X-Authentication-Warning", -0.207},
    {"X-Mailing-List", -0.302}, {"X-Loop", -0.233},
    {"X-Accept-Language", -0.215}, {"Resent-To", -0.2},
    {"Approved-By", -0.864},
};
constexpr FixedHeaderTest kPresenceTestsB[] = {
    {"Comment", 0.778},           {"Date-warning", 1.503},
    {"X-Encoding", 2.72},         {"x-esmtp", 0.32},
    {"X-Library", 2.18},          {"X-List-Unsubscribe", 1.11},
    {"X-MailingID", 0.426},       {"X-PMFLAGS", 0.779},
    {"X-Precedence-Ref", 3.437},  {"X-ServerHost", 0.404},
    {"X-SMTPExp-Registration", 0.323}, {"X-Stormpost-To", 0.849},
    {"X-x", 2.622},               {"X-Fix", 1.0f},
    {"Complain-To", 2.991},       {"microsoft", 2.357},
};

void FixedTests(Scorer &scorer, const MailMessage &message, const std::string &accountAddress) {
  if (scorer.Found("\\s", ToText(message))) scorer.Add(1.544, ScoreSource::FixedTest, 1);
  std::size_t number = 2;
  for (const auto &test : kPresenceTestsA) {
    if (scorer.Present(test.Header)) scorer.Add(test.Weight, ScoreSource::FixedTest, number);
    ++number;
  }
  // Test 11: each part is searched only when the one before held.
  if (scorer.Found("^MSN Explorer ", message.HeaderValue("X-Mailer")) &&
      scorer.Present("X-Originalarrivaltime") &&
      scorer.Found("^\\[", message.HeaderValue("X-Originating-Ip")))
    scorer.Add(-1.0f, ScoreSource::FixedTest, 11);
  number = 12;
  for (const auto &test : kPresenceTestsB) {
    if (scorer.Present(test.Header)) scorer.Add(test.Weight, ScoreSource::FixedTest, number);
    ++number;
  }
  if (scorer.Present("X-MSMail-Priority") && !scorer.Present("X-MimeOLE"))
    scorer.Add(0.501, ScoreSource::FixedTest, 28);
  if ((scorer.Present("X-Priority") || scorer.Present("X-MSMail-Priority")) &&
      !scorer.Present("X-Mailer"))
    scorer.Add(1.023, ScoreSource::FixedTest, 29);
  const auto at = accountAddress.find('@');
  const std::string localPart = at == std::string::npos ? std::string() : accountAddress.substr(0, at);
  if (scorer.FoundUser(SubjectLocalPartPattern(localPart), message.HeaderValue("Subject")))
    scorer.Add(2.858, ScoreSource::FixedTest, 30);
  // Test 31 uses the address as a pattern on purpose: its characters keep
  // their pattern meaning ("." matches any character).
  if (!scorer.FoundUser(accountAddress, message.HeaderValue("To")))
    scorer.Add(1.0f, ScoreSource::FixedTest, 31);
}

}  // namespace

std::string SubjectLocalPartPattern(const std::string &localPart) {
  std::string pattern = "^\\s*";
  for (unsigned char c : localPart) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum) {
      pattern += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      pattern += escaped;
    }
  }
  pattern += ',';
  return pattern;
}

Verdict ScoreVerdict(const MailMessage &message, const std::vector<std::string> &filters,
                     const std::string &accountAddress, const std::atomic<bool> &terminated,
                     ScoreDetails *details, const ScoreOptions &options) {
  if (details) *details = ScoreDetails{};
  Scorer scorer(message, terminated, details);
  FixedTests(scorer, message, accountAddress);
  const TablePrefilters *prefilters = options.Prefilter ? &Prefilters(options.MultiPattern) : nullptr;
  scorer.HeaderTable(HeaderRules, prefilters ? prefilters->Header.get() : nullptr,
                     ScoreSource::HeaderRules);
  scorer.HeaderTable(ExtraHeaderRules, prefilters ? prefilters->ExtraHeader.get() : nullptr,
                     ScoreSource::ExtraHeaderRules);
  if (!scorer.Above()) {
    const std::string bodyText = BodyText(message);
    std::shared_ptr<const PatternPrefilter> filtersPrefilter;
    if (options.Prefilter && !filters.empty()) filtersPrefilter = FiltersPrefilter(filters);
    scorer.Filters(filters, filtersPrefilter.get(), message.Subject, ScoreSource::SubjectFilter);
    if (!bodyText.empty()) {
      scorer.Filters(filters, filtersPrefilter.get(), bodyText, ScoreSource::BodyFilter);
      const std::size_t links = scorer.Count("<area[^<]+http://", bodyText);
      if (links > 0)
        scorer.Add(static_cast<double>(links) * 0.5f, ScoreSource::ImageMapLinks, links);
      scorer.BodyTable(BodyRules, prefilters ? prefilters->Body.get() : nullptr, bodyText,
                       ScoreSource::BodyRules);
      scorer.BodyTable(TextRules, prefilters ? prefilters->Text.get() : nullptr,
                       StrippedText(bodyText), ScoreSource::TextRules);
    }
  }
  if (details) details->Score = scorer.Score();
  return scorer.Above() ? vdSpam : vdUndecided;
}

}  // namespace qnf
