// Runs the classification steps over every message file of a folder and
// prints, per file: name, verdict (0 keep, 1 spam), the deciding step
// (list, language, score), the score with three
// decimals ("-" when no score was computed) and, with --rows, the rows that
// added to it. Then the slowest message and its time, and last the
// messages per second, timing only the classification (files are read
// beforehand, and the rule tables are made ready by one message first,
// whose time is printed as the setup time).
//
// Lists are empty unless given; the language rules are those of a first
// run (all four on).

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/LanguageVerdict.h"
#include "engine/ListFile.h"
#include "engine/ListVerdict.h"
#include "engine/ScoreVerdict.h"
#include "platform/message/MailMessage.h"

namespace {

const char *SourceName(qnf::ScoreSource source) {
  switch (source) {
    case qnf::ScoreSource::FixedTest: return "Fixed";
    case qnf::ScoreSource::HeaderRules: return "HeaderRules";
    case qnf::ScoreSource::ExtraHeaderRules: return "ExtraHeaderRules";
    case qnf::ScoreSource::SubjectFilter: return "SubjectFilter";
    case qnf::ScoreSource::BodyFilter: return "BodyFilter";
    case qnf::ScoreSource::ImageMapLinks: return "ImageMap";
    case qnf::ScoreSource::BodyRules: return "BodyRules";
    case qnf::ScoreSource::TextRules: return "TextRules";
  }
  return "?";
}

int Usage() {
  std::fprintf(stderr,
               "usage: qnf_classify_bench DIR [--account ADDR] [--rows] [--friends FILE]\n"
               "       [--rejecting FILE] [--filters FILE] [--no-prefilter | --literal-prefilter]\n");
  return 2;
}

struct Result {
  qnf::Verdict Final = qnf::vdUndecided;
  const char *Step = "-";
  bool Scored = false;
  qnf::ScoreDetails Details;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return Usage();
  std::string dir, account;
  std::vector<std::string> friends, rejecting, filters;
  bool rows = false;
  qnf::ScoreOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        Usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--account") account = value();
    else if (arg == "--rows") rows = true;
    else if (arg == "--friends") friends = qnf::ReadListFile(value());
    else if (arg == "--rejecting") rejecting = qnf::ReadListFile(value());
    else if (arg == "--filters") filters = qnf::ReadListFile(value());
    else if (arg == "--no-prefilter") options.Prefilter = false;
    else if (arg == "--literal-prefilter") options.MultiPattern = false;
    else if (!arg.empty() && arg[0] == '-') return Usage();
    else if (dir.empty()) dir = arg;
    else return Usage();
  }
  if (dir.empty()) return Usage();

  std::vector<std::string> names;
  DIR *folder = ::opendir(dir.c_str());
  if (!folder) {
    std::fprintf(stderr, "cannot open %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  while (const dirent *entry = ::readdir(folder))
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  ::closedir(folder);
  std::sort(names.begin(), names.end());

  std::vector<qnf::MailMessage> messages;
  std::vector<std::string> loaded;
  for (const auto &name : names) {
    qnf::MailMessage message;
    if (!message.LoadFromFile(dir + "/" + name)) continue;  // sub-folders, unreadable files
    messages.push_back(std::move(message));
    loaded.push_back(name);
  }

  const qnf::LanguageRules language = qnf::LanguageRules::FirstRun();
  const std::atomic<bool> terminated{false};
  {
    // Compiles every table once, as the first message of a process does.
    const auto begin = std::chrono::steady_clock::now();
    qnf::MailMessage warm;
    warm.SetHeader("Subject", "setup");
    warm.Body = {"setup"};
    qnf::ScoreVerdict(warm, filters, account, terminated, nullptr, options);
    std::printf("setup: %.3f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
  std::vector<Result> results(messages.size());
  std::vector<double> seconds(messages.size());
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const auto begin = std::chrono::steady_clock::now();
    qnf::MailMessage &message = messages[i];
    // The check thread gives a message without subject this raw Subject.
    if (message.Subject.empty()) message.SetHeader("Subject", "no subject");
    Result &result = results[i];
    qnf::Verdict verdict = qnf::ListVerdict(message, friends, rejecting);
    if (verdict != qnf::vdUndecided) {
      result.Step = "list";
    } else if ((verdict = qnf::LanguageVerdict(message, language)) == qnf::vdSpam) {
      result.Step = "language";
    } else {
      verdict = qnf::ScoreVerdict(message, filters, account, terminated, &result.Details, options);
      result.Scored = true;
      result.Step = "score";
    }
    result.Final = verdict;
    seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  for (std::size_t i = 0; i < messages.size(); ++i) {
    const Result &result = results[i];
    std::printf("%s %d %s ", loaded[i].c_str(), result.Final == qnf::vdSpam ? 1 : 0, result.Step);
    if (result.Scored) std::printf("%.3f", static_cast<double>(result.Details.Score));
    else std::printf("-");
    if (rows && result.Scored)
      for (const auto &hit : result.Details.Hits) std::printf(" %s:%zu", SourceName(hit.Source), hit.Row);
    std::printf("\n");
  }
  if (!messages.empty()) {
    const std::size_t slowest =
        static_cast<std::size_t>(std::max_element(seconds.begin(), seconds.end()) - seconds.begin());
    std::printf("slowest: %s %.4f s\n", loaded[slowest].c_str(), seconds[slowest]);
  }
  std::printf("%zu messages in %.3f s: %.1f messages per second\n", messages.size(), total,
              total > 0 ? static_cast<double>(messages.size()) / total : 0.0);
  return 0;
}
