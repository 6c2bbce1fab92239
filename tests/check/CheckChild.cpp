// A check that dies on purpose: the crash tests run it as a child process
// and kill it (SIGKILL, as a power cut or a kill -9 would) at one point of
// its work, then open its message store again.
//
//   qnf_check_child DATA SERVER_TYPE HOST PORT USER PASSWORD ADDRESS POINT
//
// POINT is "after-delete:N" (right after the server accepted the N-th
// deletion, before its copy is named and listed) or "before-commit" (after
// the last message, before the session's deletions are committed). The
// lists come from DATA; exits 2 on bad arguments, 3 when the point was
// never reached.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "CheckTestSupport.h"
#include "engine/MessageStore.h"
#include "engine/ThreadCheckMsg.h"
#include "mail/MailConnection.h"

namespace {

// Passes every call on to the real connection, and dies at the point.
class DyingConnection : public qnf::MailConnection {
 public:
  DyingConnection(std::unique_ptr<qnf::MailConnection> inner, int dieAfterDelete)
      : MailConnection(nullptr, nullptr), inner_(std::move(inner)), dieAfter_(dieAfterDelete) {}

  bool Connect() override { return Pass(inner_->Connect()); }
  std::int32_t MessageCount() override { return Pass(inner_->MessageCount()); }
  bool RetrieveHeader(qnf::MailMessage &m) override { return Pass(inner_->RetrieveHeader(m)); }
  bool Retrieve(qnf::MailMessage &m) override { return Pass(inner_->Retrieve(m)); }
  std::int64_t MessageSize() override { return Pass(inner_->MessageSize()); }
  void Disconnect() override { inner_->Disconnect(); }
  void Next() override { inner_->Next(); }
  bool Delete() override {
    const bool deleted = Pass(inner_->Delete());
    if (deleted && ++deletes_ == dieAfter_) ::raise(SIGKILL);
    return deleted;
  }
  bool ConnectionLost() const override { return inner_->ConnectionLost(); }
  bool CommitDeletions() override {
    if (dieAfter_ == 0) ::raise(SIGKILL);
    return inner_->CommitDeletions();
  }

 private:
  template <typename T>
  T Pass(T result) {
    LastError = inner_->LastError;
    return result;
  }

  std::unique_ptr<qnf::MailConnection> inner_;
  int dieAfter_;  // 0: die before the commit
  int deletes_ = 0;
};

class DyingCheck : public qnf::ThreadCheckMsg {
 public:
  DyingCheck(const qnf::CheckContext &context, int dieAfterDelete)
      : ThreadCheckMsg(context), dieAfter_(dieAfterDelete) {}
  ~DyingCheck() override { WaitFor(); }

 protected:
  std::unique_ptr<qnf::MailConnection> CreateConnection(int serverType) override {
    auto real = ThreadCheckMsg::CreateConnection(serverType);
    if (!real) return real;
    return std::make_unique<DyingConnection>(std::move(real), dieAfter_);
  }

 private:
  int dieAfter_;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: qnf_check_child DATA TYPE HOST PORT USER PASSWORD ADDRESS POINT\n");
    return 2;
  }
  const std::string data = argv[1], point = argv[8];
  int dieAfter = -1;
  if (point == "before-commit")
    dieAfter = 0;
  else if (point.rfind("after-delete:", 0) == 0)
    dieAfter = std::atoi(point.c_str() + 13);
  if (dieAfter < 0) {
    std::fprintf(stderr, "unknown point %s\n", point.c_str());
    return 2;
  }

  qnf::test::TestConfig config;
  TalqElement *account =
      config.AddAccount("Child", argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]);
  qnf::MessageStore store(data);
  std::error_code ignored;
  std::filesystem::create_directory(store.MessageFolder(), ignored);
  store.CreateTables();
  qnf::LoopDispatcher loop;
  qnf::test::RecordingHost host;
  qnf::CheckContext context{&loop, &host, &store, config.Root(), data, ""};
  DyingCheck thread(context, dieAfter);
  qnf::test::RunCheck(loop, thread, account);
  for (const auto &line : host.Log) std::fprintf(stderr, "%s\n", line.Text.c_str());
  return 3;
}
