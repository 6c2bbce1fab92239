// While another process works in a data folder, everything that opens the
// folder's configuration or store says that the folder is in use and
// changes nothing in it; once that process has ended, they work again.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "FolderHolderProcess.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"
#include "engine/ListFile.h"
#include "engine/MessageStore.h"
#include "platform/os/DataFolderLock.h"
#include "platform/table/Table.h"
#include "support/FolderSnapshot.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using qnf::test::FolderHolderProcess;
using qnf::test::FolderSnapshot;
using qnf::test::TempDir;

class FolderInUse : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
    // A folder the program has worked in: its configuration with an
    // account, a list, the store's tables with a seen Message-Id, and a
    // copy that a check cut short left under its temporary name.
    {
      qnf::Configuration config(data.Path(), settings.Path());
      ASSERT_EQ(qnf::LoadConfiguration(config).State, qnf::ConfigLoadState::FirstRun);
      qnf::EmailAccount account;
      account.Description = "Work";
      account.Address = "me@example.org";
      account.IncomingServer = "127.0.0.1";
      account.ServerPort = "1";
      account.AccountName = "me";
      account.Password = "secret";
      qnf::PutEmailAccount(config, account);
      ASSERT_TRUE(qnf::SaveConfiguration(config));
      ASSERT_TRUE(qnf::WriteListFile(data.File(qnf::kRejectingListFile), {"spam.example"}));
      qnf::MessageStore store(data.Path());
      fs::create_directory(store.MessageFolder());
      store.CreateTables();
      store.RecordSeen("<seen@example.org>");
      qnf::test::WriteWholeFile(store.PendingFilePath("0123abcd-0000-0000-0000-000000000000"),
                                "Subject: cut\r\n");
    }
    ASSERT_EQ(holder.Start(data.Path()), "held");
    before = FolderSnapshot(data.Path());
  }

  // Says the folder is in use, naming it.
  static ::testing::AssertionResult SaysInUse(const std::string &text, const std::string &folder) {
    if (text.find(qnf::DataFolderLock::InUseReason(folder)) != std::string::npos)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "it said: " << text;
  }

  std::string Canonical() const { return fs::canonical(data.Path()).string(); }

  TempDir data{"qnf-inuse"};
  TempDir settings{"qnf-inuse-settings"};
  TempDir scratch{"qnf-inuse-scratch"};
  FolderHolderProcess holder;
  std::map<std::string, std::string> before;
};

// Each opener in turn: what it finds (Prepare, which may be empty, changes
// the folder first, as a user or a crash could have left it), and what it
// said when it opened.
struct Opener {
  const char *Name;
  std::function<void(const std::string &data)> Prepare;
  std::function<std::string(const std::string &data, const std::string &settings)> Open;
};

std::string TableErrorOf(const std::function<void()> &open) {
  try {
    open();
  } catch (const qnf::TableError &e) {
    return e.what();
  }
  return "no error";
}

std::string LoadInUse(const std::string &data, const std::string &settings) {
  qnf::Configuration config(data, settings);
  const qnf::ConfigLoadStatus status = qnf::LoadConfiguration(config);
  EXPECT_EQ(status.State, qnf::ConfigLoadState::InUse);
  EXPECT_EQ(config.ConfigRoot, nullptr);
  return status.Message();
}

const Opener kOpeners[] = {
    {"load the configuration", nullptr, LoadInUse},
    // Without its file, a load would otherwise write a first-run one.
    {"load a missing configuration",
     [](const std::string &data) { ::unlink((data + "/" + qnf::kConfigFileName).c_str()); },
     LoadInUse},
    // A damaged file would otherwise be set aside and a new one saved.
    {"load a damaged configuration",
     [](const std::string &data) {
       qnf::test::WriteWholeFile(data + "/" + qnf::kConfigFileName, "garbage");
     },
     LoadInUse},
    {"save a configuration", nullptr,
     [](const std::string &data, const std::string &settings) {
       qnf::Configuration config(data, settings);
       config.ConfigDocument = TalqNewRoot();
       config.ConfigRoot = TalqFindOrCreatePath(config.ConfigDocument, "QNF_CONFIGURATION");
       const qnf::ConfigSaveStatus saved = qnf::SaveConfiguration(config);
       EXPECT_FALSE(saved.Ok);
       return saved.Reason;
     }},
    {"create the store's tables", nullptr,
     [](const std::string &data, const std::string &) {
       qnf::MessageStore store(data);
       return TableErrorOf([&] { store.CreateTables(); });
     }},
    {"reconcile the store", nullptr,
     [](const std::string &data, const std::string &) {
       qnf::MessageStore store(data);
       return TableErrorOf([&] { store.Reconcile(nullptr); });
     }},
    {"look up a seen Message-Id", nullptr,
     [](const std::string &data, const std::string &) {
       qnf::MessageStore store(data);
       return TableErrorOf([&] { store.LookupSeen("<seen@example.org>"); });
     }},
    {"open the intercepted table", nullptr,
     [](const std::string &data, const std::string &) {
       qnf::Table table;
       table.SetDatabaseFolder(data);
       table.SetTableName(qnf::MessageStore::kInterceptedTable);
       return TableErrorOf([&] { table.Open(); });
     }},
};

TEST_F(FolderInUse, EveryOpenerRefusesAndChangesNothing) {
  for (const Opener &opener : kOpeners) {
    SCOPED_TRACE(opener.Name);
    if (opener.Prepare) opener.Prepare(data.Path());
    const auto found = FolderSnapshot(data.Path());
    EXPECT_TRUE(SaysInUse(opener.Open(data.Path(), settings.Path()), Canonical()));
    EXPECT_EQ(FolderSnapshot(data.Path()), found);
  }
}

// The benchmark's check of a folder the program works in.
TEST_F(FolderInUse, TheCheckBenchRefusesAndChangesNothing) {
  const std::string bench = std::string(QNF_BIN_DIR) + "/qnf_check_bench";
  if (::access(bench.c_str(), X_OK) != 0) GTEST_SKIP() << "the benchmarks are not built";
  const std::string errors = scratch.File("stderr");
  const int status =
      std::system(("'" + bench + "' '" + data.Path() + "' Work 2>'" + errors + "' >/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(SaysInUse(qnf::test::ReadWholeFile(errors), Canonical()));
  EXPECT_EQ(FolderSnapshot(data.Path()), before);
}

// Once the other process has ended, a killed one too, the same openers work.
TEST_F(FolderInUse, TheOpenersWorkOnceTheHolderIsGone) {
  holder.Kill(SIGKILL);
  qnf::Configuration config(data.Path(), settings.Path());
  EXPECT_EQ(qnf::LoadConfiguration(config).State, qnf::ConfigLoadState::Loaded);
  EXPECT_NE(qnf::FindEmailAccount(config, "Work"), nullptr);
  EXPECT_TRUE(qnf::SaveConfiguration(config));
  qnf::MessageStore store(data.Path());
  EXPECT_TRUE(store.LookupSeen("<seen@example.org>"));
  EXPECT_NO_THROW(store.Reconcile(nullptr));
  // While this process has the store open, another is refused.
  FolderHolderProcess other;
  EXPECT_EQ(other.Start(data.Path()), "in use");
}

}  // namespace
