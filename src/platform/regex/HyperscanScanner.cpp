#include "platform/regex/HyperscanScanner.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/regex/HyperscanPattern.h"

#ifdef QNF_HAVE_HYPERSCAN
#include <hs.h>
#endif

namespace qnf {

#ifdef QNF_HAVE_HYPERSCAN

namespace {

// Existence only: one report per pattern is enough.
constexpr unsigned kPrefilterFlags =
    HS_FLAG_CASELESS | HS_FLAG_DOTALL | HS_FLAG_SINGLEMATCH | HS_FLAG_PREFILTER;
// Exact matching of the rewrite, every end reported with its leftmost
// start (prefilter mode cannot report starts).
constexpr unsigned kStartFlags = HS_FLAG_CASELESS | HS_FLAG_DOTALL | HS_FLAG_SOM_LEFTMOST;
// Leftmost start reporting makes counted repeats costly to compile, more so
// than prefiltering; beyond this they are open.
constexpr unsigned long kStartMaxCounted = 16;
// A short list (one with start bounds) can afford the longer compile of
// counted repeats kept up to this, for fewer candidates that do not match.
constexpr unsigned long kShortListMaxCounted = 100;

// One thread's scratch space, grown to fit every database the thread has
// scanned with; freed when the thread ends.
struct ThreadScratch {
  hs_scratch_t *Scratch = nullptr;
  std::vector<std::size_t> Fitted;  // ids of the databases it fits
  ~ThreadScratch() {
    if (Scratch) hs_free_scratch(Scratch);
  }
};

thread_local ThreadScratch tScratch;

std::atomic<std::size_t> gNextId{1};

// This thread's scratch space, fitted to database `id`; null when it
// cannot be had.
hs_scratch_t *ScratchFor(const hs_database_t *db, std::size_t id) {
  ThreadScratch &scratch = tScratch;
  for (std::size_t fitted : scratch.Fitted)
    if (fitted == id) return scratch.Scratch;
  if (hs_alloc_scratch(db, &scratch.Scratch) != HS_SUCCESS) return nullptr;
  scratch.Fitted.push_back(id);
  return scratch.Scratch;
}

// Compiles `expressions` (ids alongside) as prefilters. One that Hyperscan
// refuses is named by the error: it is left out and the others are
// compiled again. Null when none is left or the whole set fails; `ids`
// then lists those compiled.
hs_database_t *CompilePrefilters(std::vector<std::string> expressions, std::vector<unsigned> &ids) {
  while (!expressions.empty()) {
    std::vector<const char *> texts;
    for (const auto &e : expressions) texts.push_back(e.c_str());
    const std::vector<unsigned> flags(expressions.size(), kPrefilterFlags);
    hs_database_t *db = nullptr;
    hs_compile_error_t *error = nullptr;
    if (hs_compile_multi(texts.data(), flags.data(), ids.data(),
                         static_cast<unsigned>(texts.size()), HS_MODE_BLOCK, nullptr, &db,
                         &error) == HS_SUCCESS)
      return db;
    const int failed = error ? error->expression : -1;
    if (error) hs_free_compile_error(error);
    if (failed < 0 || static_cast<std::size_t>(failed) >= expressions.size()) break;
    expressions.erase(expressions.begin() + failed);
    ids.erase(ids.begin() + failed);
  }
  ids.clear();
  return nullptr;
}

hs_database_t *CompileStart(const std::string &pattern) {
  const std::string rewritten = HyperscanPattern(pattern, kStartMaxCounted);
  if (rewritten.empty()) return nullptr;
  hs_database_t *db = nullptr;
  hs_compile_error_t *error = nullptr;
  if (hs_compile(rewritten.c_str(), kStartFlags, HS_MODE_BLOCK, nullptr, &db, &error) == HS_SUCCESS)
    return db;
  if (error) hs_free_compile_error(error);
  return nullptr;
}

// The longest match of `pattern`, read from its rewrite with every counted
// repeat kept (the rewrite's matches include the pattern's, so none of them
// is longer); UINT_MAX when unbounded or unknown.
unsigned MaxWidth(const std::string &pattern) {
  const std::string rewritten = HyperscanPattern(pattern, ULONG_MAX);
  hs_expr_info_t *info = nullptr;
  hs_compile_error_t *error = nullptr;
  if (rewritten.empty() ||
      hs_expression_info(rewritten.c_str(), HS_FLAG_CASELESS | HS_FLAG_DOTALL, &info, &error) !=
          HS_SUCCESS) {
    if (error) hs_free_compile_error(error);
    return UINT_MAX;
  }
  const unsigned width = info->max_width;
  std::free(info);  // allocated with Hyperscan's default allocator, malloc
  return width;
}

int OnPrefilterMatch(unsigned int id, unsigned long long, unsigned long long, unsigned int,
                     void *context) {
  (*static_cast<std::vector<bool> *>(context))[id] = true;
  return 0;
}

// The leftmost start and the leftmost end of the matches reported;
// matches may come out of order.
struct FirstMatch {
  unsigned long long From;
  unsigned long long To;
};

int OnStartMatch(unsigned int, unsigned long long from, unsigned long long to, unsigned int,
                 void *context) {
  auto &first = *static_cast<FirstMatch *>(context);
  if (from < first.From) first.From = from;
  if (to < first.To) first.To = to;
  return 0;
}

}  // namespace

// The prefilter database in parts of at most kPartSize patterns, compiled
// side by side: a long list compiles in a fraction of the time, for a scan
// per part.
constexpr std::size_t kPartSize = 140;

struct HyperscanScanner::Database {
  std::vector<hs_database_t *> Parts;
  std::vector<std::size_t> Ids;  // per part, for the scratch spaces
};

// One per pattern (null where it has none), with its id for the scratch
// spaces.
struct HyperscanScanner::StartDatabases {
  std::vector<hs_database_t *> Db;
  std::vector<std::size_t> Id;
  std::vector<unsigned> MaxWidth;
};

bool HyperscanScanner::Supported() { return hs_valid_platform() == HS_SUCCESS; }

HyperscanScanner::HyperscanScanner(const std::vector<std::string> &patterns, bool startBounds)
    : Covered_(patterns.size(), false) {
  if (!Supported()) return;
  std::vector<std::string> expressions;
  std::vector<unsigned> ids;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    std::string rewritten =
        HyperscanPattern(patterns[i], startBounds ? kShortListMaxCounted : kHyperscanMaxCounted);
    if (rewritten.empty()) continue;
    expressions.push_back(std::move(rewritten));
    ids.push_back(static_cast<unsigned>(i));
  }
  const std::size_t parts = (expressions.size() + kPartSize - 1) / kPartSize;
  std::vector<hs_database_t *> compiled(parts, nullptr);
  std::vector<std::vector<unsigned>> partIds(parts);
  std::vector<std::thread> compilers;
  for (std::size_t part = 0; part < parts; ++part) {
    const std::size_t begin = part * kPartSize;
    const std::size_t end = std::min(expressions.size(), begin + kPartSize);
    partIds[part].assign(ids.begin() + static_cast<std::ptrdiff_t>(begin),
                         ids.begin() + static_cast<std::ptrdiff_t>(end));
    std::vector<std::string> partExpressions(
        expressions.begin() + static_cast<std::ptrdiff_t>(begin),
        expressions.begin() + static_cast<std::ptrdiff_t>(end));
    compilers.emplace_back([&compiled, &partIds, part, partExpressions]() mutable {
      compiled[part] = CompilePrefilters(std::move(partExpressions), partIds[part]);
    });
  }
  for (auto &compiler : compilers) compiler.join();
  auto db = std::make_unique<Database>();
  for (std::size_t part = 0; part < parts; ++part) {
    if (!compiled[part]) continue;
    db->Parts.push_back(compiled[part]);
    db->Ids.push_back(gNextId.fetch_add(1));
    for (unsigned id : partIds[part]) Covered_[id] = true;
  }
  if (db->Parts.empty()) return;
  Database_ = db.release();
  if (startBounds) {
    Starts_ = new StartDatabases;
    for (const auto &pattern : patterns) {
      Starts_->Db.push_back(CompileStart(pattern));
      Starts_->Id.push_back(gNextId.fetch_add(1));
      Starts_->MaxWidth.push_back(Starts_->Db.back() ? MaxWidth(pattern) : UINT_MAX);
    }
  }
}

HyperscanScanner::~HyperscanScanner() {
  if (Starts_) {
    for (hs_database_t *db : Starts_->Db)
      if (db) hs_free_database(db);
    delete Starts_;
  }
  if (Database_)
    for (hs_database_t *part : Database_->Parts) hs_free_database(part);
  delete Database_;
}

bool HyperscanScanner::Scan(const std::string &text, std::vector<bool> &may) const {
  if (!Database_ || text.size() > UINT_MAX) return false;
  may.assign(Covered_.size(), false);
  for (std::size_t part = 0; part < Database_->Parts.size(); ++part) {
    hs_scratch_t *scratch = ScratchFor(Database_->Parts[part], Database_->Ids[part]);
    if (!scratch || hs_scan(Database_->Parts[part], text.data(), static_cast<unsigned>(text.size()),
                            0, scratch, OnPrefilterMatch, &may) != HS_SUCCESS)
      return false;
  }
  return true;
}

std::size_t HyperscanScanner::FirstStart(std::size_t i, const std::string &text) const {
  if (!Starts_ || i >= Starts_->Db.size() || !Starts_->Db[i] || text.size() > UINT_MAX) return 0;
  hs_database_t *db = Starts_->Db[i];
  hs_scratch_t *scratch = ScratchFor(db, Starts_->Id[i]);
  if (!scratch) return 0;
  // No match at all leaves the bound at the end of the text.
  FirstMatch first{text.size(), text.size()};
  if (hs_scan(db, text.data(), static_cast<unsigned>(text.size()), 0, scratch, OnStartMatch,
              &first) != HS_SUCCESS)
    return 0;
  // Every match of the pattern ends at or after the first end, and is no
  // longer than its longest match.
  const unsigned long long width = Starts_->MaxWidth[i];
  const unsigned long long byEnd = first.To > width ? first.To - width : 0;
  return static_cast<std::size_t>(first.From > byEnd ? first.From : byEnd);
}

#else  // built without Hyperscan

struct HyperscanScanner::Database {};
struct HyperscanScanner::StartDatabases {};

bool HyperscanScanner::Supported() { return false; }

HyperscanScanner::HyperscanScanner(const std::vector<std::string> &patterns, bool)
    : Covered_(patterns.size(), false) {}

HyperscanScanner::~HyperscanScanner() = default;

bool HyperscanScanner::Scan(const std::string &, std::vector<bool> &) const { return false; }

std::size_t HyperscanScanner::FirstStart(std::size_t, const std::string &) const { return 0; }

#endif

std::size_t HyperscanScanner::CoveredCount() const {
  std::size_t count = 0;
  for (bool covered : Covered_) count += covered;
  return count;
}

}  // namespace qnf
