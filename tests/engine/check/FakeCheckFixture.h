#pragma once
// The fixture of the check's tests over FakeMailbox: a data folder with its
// store and lists, one account "Home", and a runner that checks it as the
// check dialog does.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "CheckTestSupport.h"
#include "FakeMailbox.h"
#include "engine/MessageStore.h"

namespace qnf::test {

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(store.MessageFolder());
    store.CreateTables();
    qnf::test::WriteWholeFile(folder.Path() + "/qnfFriends.dat", "friend@example.com\r\n");
    qnf::test::WriteWholeFile(folder.Path() + "/qnfRejecting.dat", "spam.example\r\n");
    account = config.AddAccount("Home", "0", "", "", "", "", "me@example.org");
  }
  qnf::test::CheckOutcome Check(const std::function<bool()> &whileRunning = {}) {
    host = qnf::test::RecordingHost();
    qnf::CheckContext context;
    context.UiDispatcher = &loop;
    context.Host = &host;
    context.Store = &store;
    context.ConfigRoot = config.Root();
    context.DataFolder = folder.Path();
    FakeCheck thread(context, box);
    running = &thread;
    const auto outcome = qnf::test::RunCheck(loop, thread, account, whileRunning);
    running = nullptr;
    EXPECT_TRUE(host.Faults.empty()) << host.Faults.front();
    return outcome;
  }
  // A check stopped, as the Stop button does on the interface thread, once
  // the mailbox blocks in the Retrieve of box.BlockContentOf.
  qnf::test::CheckOutcome CheckStoppedAtTheBlock() {
    return Check([this] {
      {
        std::lock_guard<std::mutex> lock(box.Lock);
        if (!box.Blocked) return false;
      }
      running->StopCheck();
      return true;
    });
  }
  // The start lines, `middle`, and "Completed".
  std::vector<LogLine> Expected(std::vector<LogLine> middle) {
    std::vector<LogLine> lines = {{"", qnf::LogKind::Plain}, {"Check account Home", qnf::LogKind::Heading}};
    lines.insert(lines.end(), middle.begin(), middle.end());
    lines.push_back({"Completed", qnf::LogKind::Heading});
    return lines;
  }
  std::int64_t Count(const char *table) {
    qnf::Table t;
    t.SetDatabaseFolder(folder.Path());
    t.SetTableName(table);
    t.Open();
    return t.RecordCount();
  }

  qnf::test::TempDir folder{"qnf-check"};
  qnf::MessageStore store{folder.Path()};
  qnf::test::TestConfig config;
  TalqElement *account = nullptr;
  qnf::LoopDispatcher loop;
  qnf::test::RecordingHost host;
  FakeMailbox box;
  qnf::ThreadCheckMsg *running = nullptr;  // the check that Check runs
};

}  // namespace qnf::test
