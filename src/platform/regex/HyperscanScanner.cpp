#include "platform/regex/HyperscanScanner.h"

#include <atomic>
#include <climits>
#include <memory>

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

// One thread's scratch space, grown to fit every database the thread has
// scanned with; freed when the thread ends.
struct ThreadScratch {
  hs_scratch_t *Scratch = nullptr;
  std::vector<std::size_t> Fitted;  // ids of the scanners it fits
  ~ThreadScratch() {
    if (Scratch) hs_free_scratch(Scratch);
  }
};

thread_local ThreadScratch tScratch;

std::atomic<std::size_t> gNextId{1};

// Compiles `expressions` (ids alongside) with `flags`. One that Hyperscan
// refuses is named by the error: it is moved to `refused` and the others
// are compiled again. Null when none is left or the whole set fails.
hs_database_t *CompileAll(std::vector<std::string> &expressions, std::vector<unsigned> &ids,
                          unsigned flags, std::vector<std::string> *refused,
                          std::vector<unsigned> *refusedIds) {
  while (!expressions.empty()) {
    std::vector<const char *> texts;
    for (const auto &e : expressions) texts.push_back(e.c_str());
    const std::vector<unsigned> allFlags(expressions.size(), flags);
    hs_database_t *db = nullptr;
    hs_compile_error_t *error = nullptr;
    if (hs_compile_multi(texts.data(), allFlags.data(), ids.data(),
                         static_cast<unsigned>(texts.size()), HS_MODE_BLOCK, nullptr, &db,
                         &error) == HS_SUCCESS)
      return db;
    const int failed = error ? error->expression : -1;
    if (error) hs_free_compile_error(error);
    if (failed < 0 || static_cast<std::size_t>(failed) >= expressions.size()) break;
    if (refused) {
      refused->push_back(expressions[static_cast<std::size_t>(failed)]);
      refusedIds->push_back(ids[static_cast<std::size_t>(failed)]);
    }
    expressions.erase(expressions.begin() + failed);
    ids.erase(ids.begin() + failed);
  }
  // What could not be compiled together is left to the other engines.
  if (refused) {
    refused->insert(refused->end(), expressions.begin(), expressions.end());
    refusedIds->insert(refusedIds->end(), ids.begin(), ids.end());
  }
  expressions.clear();
  ids.clear();
  return nullptr;
}

struct ScanState {
  std::vector<bool> *May;
  std::vector<std::size_t> *Starts;
};

int OnPrefilterMatch(unsigned int id, unsigned long long, unsigned long long, unsigned int,
                     void *context) {
  (*static_cast<ScanState *>(context)->May)[id] = true;
  return 0;
}

int OnStartMatch(unsigned int id, unsigned long long from, unsigned long long, unsigned int,
                 void *context) {
  auto *state = static_cast<ScanState *>(context);
  (*state->May)[id] = true;
  if (state->Starts) {
    std::size_t &start = (*state->Starts)[id];
    if (from < start) start = static_cast<std::size_t>(from);
  }
  return 0;
}

bool Fit(hs_database_t *db, ThreadScratch &scratch) {
  return !db || hs_alloc_scratch(db, &scratch.Scratch) == HS_SUCCESS;
}

}  // namespace

struct HyperscanScanner::Database {
  hs_database_t *Prefilter = nullptr;
  hs_database_t *Starts = nullptr;
  std::vector<bool> InStarts;  // per pattern: in the start database
};

bool HyperscanScanner::Supported() { return hs_valid_platform() == HS_SUCCESS; }

HyperscanScanner::HyperscanScanner(const std::vector<std::string> &patterns, bool startBounds)
    : Covered_(patterns.size(), false), Id_(gNextId.fetch_add(1)) {
  if (!Supported()) return;
  std::vector<std::string> expressions;
  std::vector<unsigned> ids;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    std::string rewritten = HyperscanPattern(patterns[i]);
    if (rewritten.empty()) continue;
    expressions.push_back(std::move(rewritten));
    ids.push_back(static_cast<unsigned>(i));
  }
  auto db = std::make_unique<Database>();
  db->InStarts.assign(patterns.size(), false);
  if (startBounds) {
    std::vector<std::string> rest;
    std::vector<unsigned> restIds;
    db->Starts = CompileAll(expressions, ids, kStartFlags, &rest, &restIds);
    for (unsigned id : ids) {
      db->InStarts[id] = true;
      Covered_[id] = true;
    }
    expressions.swap(rest);
    ids.swap(restIds);
  }
  db->Prefilter = CompileAll(expressions, ids, kPrefilterFlags, nullptr, nullptr);
  for (unsigned id : ids) Covered_[id] = true;
  if (db->Prefilter || db->Starts) Database_ = db.release();
}

HyperscanScanner::~HyperscanScanner() {
  if (!Database_) return;
  if (Database_->Prefilter) hs_free_database(Database_->Prefilter);
  if (Database_->Starts) hs_free_database(Database_->Starts);
  delete Database_;
}

bool HyperscanScanner::Scan(const std::string &text, std::vector<bool> &may,
                            std::vector<std::size_t> *starts) const {
  if (!Database_ || text.size() > UINT_MAX) return false;
  ThreadScratch &scratch = tScratch;
  bool fitted = false;
  for (std::size_t id : scratch.Fitted) fitted = fitted || id == Id_;
  if (!fitted) {
    if (!Fit(Database_->Prefilter, scratch) || !Fit(Database_->Starts, scratch)) return false;
    scratch.Fitted.push_back(Id_);
  }
  may.assign(Covered_.size(), false);
  if (starts) {
    starts->assign(Covered_.size(), 0);
    for (std::size_t i = 0; i < Covered_.size(); ++i)
      if (Database_->InStarts[i]) (*starts)[i] = text.size();
  }
  ScanState state{&may, starts};
  const auto length = static_cast<unsigned>(text.size());
  if (Database_->Prefilter &&
      hs_scan(Database_->Prefilter, text.data(), length, 0, scratch.Scratch, OnPrefilterMatch,
              &state) != HS_SUCCESS)
    return false;
  if (Database_->Starts &&
      hs_scan(Database_->Starts, text.data(), length, 0, scratch.Scratch, OnStartMatch, &state) !=
          HS_SUCCESS)
    return false;
  return true;
}

#else  // built without Hyperscan

struct HyperscanScanner::Database {};

bool HyperscanScanner::Supported() { return false; }

HyperscanScanner::HyperscanScanner(const std::vector<std::string> &patterns, bool)
    : Covered_(patterns.size(), false) {}

HyperscanScanner::~HyperscanScanner() = default;

bool HyperscanScanner::Scan(const std::string &, std::vector<bool> &,
                            std::vector<std::size_t> *) const {
  return false;
}

#endif

std::size_t HyperscanScanner::CoveredCount() const {
  std::size_t count = 0;
  for (bool covered : Covered_) count += covered;
  return count;
}

}  // namespace qnf
