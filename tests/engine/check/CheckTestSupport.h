#pragma once
// What the check tests share: a recorder of everything a check shows on
// the interface thread, a configuration built in memory, and a runner that
// drives a check as the check dialog does.

#include <ostream>
#include <string>
#include <vector>

#include "engine/CheckHost.h"
#include "support/TempDir.h"

namespace qnf::test {

// Makes `folder` unwritable: mode 0555, or, for root (whom modes do not
// stop), a plain file in its place.
void MakeUnwritable(const std::string &folder);
// Undoes MakeUnwritable: an empty, writable folder again.
void MakeWritable(const std::string &folder);

// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::string &folder);

// `count` messages to carol@example.org: every other one spam (from the
// domain spam.example, which a rejecting list names), the others ham from
// work.example; the fifth and sixth (a spam and a ham) have no Message-Id.
std::vector<std::string> MixedMailbox(int count);

struct LogLine {
  std::string Text;  // without the time prefix
  LogKind Kind;
  friend bool operator==(const LogLine &a, const LogLine &b) {
    return a.Text == b.Text && a.Kind == b.Kind;
  }
};
void PrintTo(const LogLine &line, std::ostream *os);

// Records the calls; checks that each comes on the interface thread and
// that every non-empty log line carries a "[HH:MM:SS] " prefix.
class RecordingHost : public CheckHost {
 public:
  void ShowStatus(const std::string &text) override;
  void ShowStep(const std::string &text) override;
  void SetProgressMax(std::int32_t max) override;
  void StepProgress() override;
  void AppendLog(const std::string &line, LogKind kind) override;
  void MessageStored(const StoredMessage &message) override;

  std::vector<std::string> Statuses;
  std::vector<std::string> Steps;
  std::int32_t ProgressMax = -1;
  std::int32_t ProgressPosition = 0;
  std::vector<LogLine> Log;
  std::vector<StoredMessage> Stored;
  std::vector<std::string> Faults;  // broken prefixes and the like
};

}  // namespace qnf::test

#include <functional>
#include <memory>

#include "engine/ThreadCheckMsg.h"
#include "platform/thread/LoopDispatcher.h"
#include "xml/TalqXML.h"

namespace qnf::test {

// A configuration document built in memory.
class TestConfig {
 public:
  TestConfig();
  TalqElement *Root() const { return root_; }
  // Appends an EMAIL_ACCOUNT with these attributes, in the stored order.
  TalqElement *AddAccount(const std::string &description, const std::string &serverType,
                          const std::string &server, const std::string &port,
                          const std::string &user, const std::string &password,
                          const std::string &address);
  // Sets an attribute of OPTIONS (made when missing); `path` may name a
  // child such as "OPTIONS/FILTER_RULES".
  void SetOption(const std::string &path, const std::string &name, const std::string &value);

 private:
  TalqDocument document_;
  TalqElement *root_ = nullptr;
};

struct CheckOutcome {
  bool Notified = false;
  bool Succeeded = false;
  bool Fatal = false;    // an exception ended the body
  bool Stopped = false;  // the user's stop ended it
};

// Runs one account check as the check dialog does: suspended, account set,
// terminate handler that reads Succeeded and calls FinishCheck, start, the
// loop turned until the notification has run, then the end waited for.
// `whileRunning` (may be empty) is called on the interface thread once the
// check runs and the loop is turned until it returns true.
CheckOutcome RunCheck(LoopDispatcher &loop, ThreadCheckMsg &thread, TalqElement *account,
                      const std::function<bool()> &whileRunning = {});

// Checks `account` of `config` from the data folder `data` as the program
// does: its store opened (the message folder and the tables made when
// missing), then a ThreadCheckMsg run by RunCheck; `host` gets what it shows.
CheckOutcome CheckFromFolder(const std::string &data, const TestConfig &config,
                             TalqElement *account, RecordingHost &host);

}  // namespace qnf::test
