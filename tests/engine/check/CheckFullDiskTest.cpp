// A check whose data folder is on a full disk: a small tmpfs of its own,
// filled up to a few pages of room, the room swept page by page so that the
// disk runs out at each write of the check in turn (a copy, its journal
// entry, a record, a Message-Id recorded as examined, the confirmed
// deletions). Whatever fails, nothing is deleted that is not kept, and once
// room is made again one more check deletes every spam and lists it once:
// no message is left skipped for ever. Against a real Dovecot over POP3 and
// IMAP4. Mounting needs root; elsewhere the test is skipped, saying why.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CheckTestSupport.h"
#include "engine/MessageStore.h"
#include "support/DovecotServer.h"
#include "support/MailboxAudit.h"

namespace {

using qnf::test::DovecotServer;

const char kPassword[] = "full-disk";
const char kAddress[] = "carol@example.org";
constexpr int kRoomsInPages = 40;  // the room left is swept from 0 to this

// A tmpfs mounted on a folder of its own, unmounted when it goes.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string &at) : at_(at) {
    std::filesystem::create_directories(at_);
    if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0)
      failure_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (failure_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
  }
  // "" when mounted, else why not.
  const std::string &Failure() const { return failure_; }

  // Fills the disk with one file until `room` octets are left.
  void FillLeaving(std::uint64_t room) {
    struct statvfs info;
    ASSERT_EQ(::statvfs(at_.c_str(), &info), 0);
    const std::uint64_t free = std::uint64_t(info.f_bavail) * info.f_frsize;
    ASSERT_GT(free, room);
    std::ofstream filler(Filler(), std::ios::binary);
    const std::string block(4096, 'f');
    for (std::uint64_t left = free - room; left > 0;) {
      const std::uint64_t piece = left < block.size() ? left : block.size();
      filler.write(block.data(), static_cast<std::streamsize>(piece));
      left -= piece;
    }
    filler.close();
    ASSERT_EQ(::statvfs(at_.c_str(), &info), 0);
    ASSERT_LE(std::uint64_t(info.f_bavail) * info.f_frsize, room);
  }
  void MakeRoom() { std::filesystem::remove(Filler()); }

 private:
  std::string Filler() const { return at_ + "/filler"; }
  std::string at_;
  std::string failure_;
};

class CheckFullDiskTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs for the full disk needs root";
    if (DovecotServer::DovecotProgram().empty()) GTEST_SKIP() << "dovecot is not installed";
    std::vector<qnf::test::DovecotUser> users;
    for (int room = 0; room <= kRoomsInPages; ++room) users.push_back({User(room), kPassword});
    std::string error;
    ASSERT_TRUE(server.Start(users, &error)) << error;
  }
  static std::string User(int room) { return "disk" + std::to_string(room); }

  qnf::test::CheckOutcome Check(qnf::MessageStore &store, const std::string &data,
                                const std::string &user) {
    qnf::test::TestConfig config;
    TalqElement *account = config.AddAccount(
        "Full", GetParam() ? "1" : "0", server.Host(),
        std::to_string(GetParam() ? server.Imap4Port() : server.Pop3Port()), user, kPassword,
        kAddress);
    qnf::LoopDispatcher loop;
    host = qnf::test::RecordingHost();
    qnf::CheckContext context{&loop, &host, &store, config.Root(), data, ""};
    qnf::ThreadCheckMsg thread(context);
    return qnf::test::RunCheck(loop, thread, account);
  }

  DovecotServer server;
  qnf::test::RecordingHost host;
  qnf::test::TempDir temp{"qnf-full-disk"};
};

TEST_P(CheckFullDiskTest, NothingIsDeletedThatIsNotKeptAndRoomAgainFinishesTheWork) {
  const std::vector<std::string> raws = qnf::test::MixedMailbox(8);
  int failedChecks = 0;
  for (int room = 0; room <= kRoomsInPages; ++room) {
    SCOPED_TRACE("room for " + std::to_string(room) + " pages");
    const std::string data = temp.File("data" + std::to_string(room));
    SmallDisk disk(data);
    if (!disk.Failure().empty()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk.Failure();
    std::vector<qnf::test::SeededMessage> seeded;
    for (const std::string &raw : raws)
      seeded.push_back({server.AddMessage(User(room), raw), raw,
                        raw.find("@spam.example") != std::string::npos});
    qnf::test::WriteWholeFile(data + "/qnfRejecting.dat", "spam.example\r\n");

    {
      // The store is open (its database and log files made) before the
      // disk fills, as in a program that has been running for a while.
      qnf::MessageStore store(data);
      std::filesystem::create_directory(store.MessageFolder());
      store.CreateTables();
      store.Reconcile(nullptr);
      disk.FillLeaving(std::uint64_t(room) * 4096);
      const auto full = Check(store, data, User(room));
      if (!full.Succeeded) {
        ++failedChecks;
        // Told in red, never as a summary that claims the work was done.
        bool red = false;
        for (const auto &line : host.Log) {
          red = red || line.Kind == qnf::LogKind::Failure;
          EXPECT_EQ(line.Text.find(" spam, "), std::string::npos) << line.Text;
        }
        EXPECT_TRUE(red);
      }
      // Whatever failed: no message is gone from the server without its
      // copy (its copy may be listed only at the next reconciliation).
      const qnf::test::AuditFigures meanwhile =
          qnf::test::AuditMailbox(server, User(room), GetParam(), seeded, data, 0);
      EXPECT_EQ(meanwhile.HamDeleted, 0);
      disk.MakeRoom();
    }

    // The next start, with room on the disk again, and one more check.
    qnf::MessageStore store(data);
    store.CreateTables();
    store.Reconcile(nullptr);
    std::string log;
    const auto again = Check(store, data, User(room));
    for (const auto &line : host.Log) log += "\n  " + line.Text;
    EXPECT_TRUE(again.Succeeded) << log;
    const qnf::test::AuditFigures audit =
        qnf::test::AuditMailbox(server, User(room), GetParam(), seeded, data);
    std::string findings;
    for (const std::string &finding : audit.Findings) findings += "\n  " + finding;
    EXPECT_TRUE(audit.Clean()) << findings << log;
  }
  // The sweep reached the failures it is for.
  EXPECT_GT(failedChecks, 0);
}

INSTANTIATE_TEST_SUITE_P(Protocols, CheckFullDiskTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Imap4" : "Pop3"); });

}  // namespace
