// The user's stop at named moments of a check against a real Dovecot: right
// after the stop, every message is either still on the server or stored
// here, never both and never neither, the log tells a stop and no failure,
// and one more check finishes the work with nothing lost, no spam left, no
// ham deleted and nothing listed twice.
//
// The stop comes from another thread, as from the interface, while the
// checking thread waits at the point, so that each gap is hit exactly,
// whatever the machine's load: between messages, after a DELE, in the
// end's barrier after it took the marked deletions, after the commit.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CheckTestSupport.h"
#include "engine/CheckPoint.h"
#include "engine/MessageStore.h"
#include "platform/message/MailMessage.h"
#include "support/DovecotServer.h"

namespace {

using qnf::CheckPoint;
using qnf::LogKind;
using qnf::test::DovecotServer;

const char kUser[] = "alice";
const char kPassword[] = "s3cret pass";
constexpr int kMessages = 40;  // every other one spam, from a rejected sender

// Where the stop comes: the how-manieth time `point` is reached.
std::atomic<qnf::ThreadCheckMsg *> stopping{nullptr};
std::atomic<CheckPoint> stopPoint{CheckPoint::BeforeCommit};
std::atomic<int> stopAt{0};
std::atomic<int> reached{0};

void StopAtThePoint(CheckPoint point) {
  if (point != stopPoint.load() || ++reached != stopAt.load()) return;
  qnf::ThreadCheckMsg *thread = stopping.exchange(nullptr);
  if (!thread) return;
  // The stop runs to its end while this thread waits at the point.
  std::thread user([thread] { thread->StopCheck(); });
  user.join();
}

struct StopCase {
  std::string Name;
  bool Imap;
  std::string Point;  // as the crash tests name it
  int Nth;
};
void PrintTo(const StopCase &c, std::ostream *os) { *os << c.Name; }

class CheckStopTest : public ::testing::TestWithParam<StopCase> {
 protected:
  static void SetUpTestSuite() { qnf::SetCheckPointHook(&StopAtThePoint); }
  static void TearDownTestSuite() { qnf::SetCheckPointHook(nullptr); }

  void SetUp() override {
    if (DovecotServer::DovecotProgram().empty()) GTEST_SKIP() << "dovecot is not installed";
    std::string error;
    ASSERT_TRUE(server.Start({{kUser, kPassword}}, &error)) << error;
    std::filesystem::create_directory(store.MessageFolder());
    store.CreateTables();
    qnf::test::WriteWholeFile(folder.File("qnfRejecting.dat"), "spam.example\r\n");
    const std::uint16_t port = GetParam().Imap ? server.Imap4Port() : server.Pop3Port();
    account = config.AddAccount("Alice", GetParam().Imap ? "1" : "0", server.Host(),
                                std::to_string(port), kUser, kPassword, "alice@example.org");
    for (int i = 0; i < kMessages; ++i) {
      const bool spam = i % 2 == 0;
      const std::string n = std::to_string(i);
      const std::string id = "<m-" + n + (spam ? "@spam.example>" : "@work.example>");
      const std::string from = spam ? "M <m" + n + "@spam.example>" : "Bob <bob@work.example>";
      bases[server.AddMessage(kUser, "From: " + from + "\r\nSubject: Note " + n +
                                         "\r\nMessage-Id: " + id +
                                         "\r\nTo: alice@example.org\r\n\r\nText " + n + "\r\n")] =
          {id, spam};
    }
  }

  qnf::test::CheckOutcome Check(bool stopped) {
    host = qnf::test::RecordingHost();
    qnf::CheckContext context{&loop, &host, &store, config.Root(), folder.Path(), ""};
    qnf::ThreadCheckMsg thread(context);
    if (stopped) {
      AimStopAt(GetParam().Point);
      reached = 0;
      stopAt = GetParam().Nth;
      stopping = &thread;
    }
    const auto outcome = qnf::test::RunCheck(loop, thread, account);
    stopping = nullptr;
    EXPECT_TRUE(host.Faults.empty()) << host.Faults.front();
    return outcome;
  }
  void AimStopAt(const std::string &name) {
    CheckPoint point;
    ASSERT_TRUE(qnf::CheckPointByName(name, point)) << name;
    stopPoint = point;
  }

  // Base names on the server (for IMAP4 those not flagged deleted), once a
  // POP3 server applied what its QUIT committed: waits until the count
  // stops changing for a moment.
  std::set<std::string> Remaining() {
    std::set<std::string> last;
    auto stableSince = std::chrono::steady_clock::now();
    const auto deadline = stableSince + std::chrono::seconds(10);
    bool first = true;
    while (std::chrono::steady_clock::now() < deadline) {
      std::set<std::string> now;
      for (const auto &file : server.ListMessages(kUser))
        if (!GetParam().Imap || !file.HasFlag('T')) now.insert(file.Base);
      if (first || now != last) {
        last = now;
        first = false;
        stableSince = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - stableSince > std::chrono::milliseconds(300)) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return last;
  }

  // Message-Id of each stored copy, with how many copies carry it.
  std::map<std::string, int> StoredIds() {
    std::map<std::string, int> ids;
    for (const auto &record : store.Records()) {
      qnf::MailMessage saved;
      EXPECT_TRUE(saved.LoadFromFile(store.MessageFilePath(record.Id))) << record.Id;
      ++ids[saved.MsgId];
    }
    return ids;
  }

  DovecotServer server;
  qnf::test::TempDir folder{"qnf-check-stop"};
  qnf::MessageStore store{folder.Path()};
  qnf::test::TestConfig config;
  TalqElement *account = nullptr;
  qnf::LoopDispatcher loop;
  qnf::test::RecordingHost host;
  struct Seeded {
    std::string Id;
    bool Spam;
  };
  std::map<std::string, Seeded> bases;  // by base name on the server
};

TEST_P(CheckStopTest, EveryMessageIsOnTheServerOrStoredAndOneMoreCheckFinishes) {
  const auto stopped = Check(true);
  ASSERT_TRUE(stopped.Notified);
  EXPECT_TRUE(stopped.Stopped) << "the stop did not come";
  ASSERT_FALSE(host.Log.empty());
  EXPECT_EQ(host.Log.back().Text, "Completed");
  for (const auto &line : host.Log)
    EXPECT_NE(line.Kind, LogKind::Failure) << "a stop is no failure: " << line.Text;

  auto remaining = Remaining();
  auto stored = StoredIds();
  for (const auto &[base, seeded] : bases) {
    const bool onServer = remaining.count(base) > 0;
    const int copies = stored.count(seeded.Id) ? stored[seeded.Id] : 0;
    EXPECT_TRUE(onServer != (copies > 0))
        << seeded.Id << (onServer ? " is on the server and stored" : " is lost");
    EXPECT_LE(copies, 1) << seeded.Id << " is listed twice";
    if (!seeded.Spam) {
      EXPECT_TRUE(onServer) << seeded.Id << ", a ham, was deleted";
    }
  }

  const auto again = Check(false);
  EXPECT_TRUE(again.Succeeded);
  remaining = Remaining();
  stored = StoredIds();
  for (const auto &[base, seeded] : bases) {
    const bool onServer = remaining.count(base) > 0;
    const int copies = stored.count(seeded.Id) ? stored[seeded.Id] : 0;
    EXPECT_EQ(onServer, !seeded.Spam) << seeded.Id;
    EXPECT_EQ(copies, seeded.Spam ? 1 : 0) << seeded.Id;
  }
}

std::vector<StopCase> Cases() {
  struct Point {
    std::string Name;
    int Nth;
    bool Pop3, Imap4;
  };
  // Points that the checking thread reaches outside the store's calls.
  const std::vector<Point> points = {
      {"content-fetched", 1, true, true},   {"content-fetched", 12, true, true},
      {"content-fetched", 31, true, true},  {"verdict", 3, true, true},
      {"verdict", 22, true, true},          {"deletion-sent", 1, true, false},
      {"deletion-sent", 6, true, false},    {"deletion-sent", 20, true, false},
      {"before-commit", 1, true, true},     {"deletions-flushed", 1, true, true},
      {"session-committed", 1, true, false},
  };
  std::vector<StopCase> cases;
  for (bool imap : {false, true}) {
    for (const Point &p : points) {
      if (!(imap ? p.Imap4 : p.Pop3)) continue;
      std::string name = std::string(imap ? "Imap4" : "Pop3") + "_";
      for (char c : p.Name) name += c == '-' ? '_' : c;
      cases.push_back({name + "_" + std::to_string(p.Nth), imap, p.Name, p.Nth});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Points, CheckStopTest, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
