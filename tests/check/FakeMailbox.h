#pragma once
// An in-memory mailbox for the check's tests whose every step can be made
// to fail, the connection over it, and a check thread that uses it.

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ThreadCheckMsg.h"
#include "mail/MailConnection.h"
#include "platform/message/MailMessage.h"

namespace qnf::test {

using qnf::MailConnection;
using qnf::MailMessage;

// The mailbox and the faults it shows; outlives the connection.
struct FakeMailbox {
  enum class DeleteMode { Succeed, Fail, Throw };
  std::vector<std::string> Messages;
  std::map<int, std::int64_t> Sizes;  // reported sizes by message number
  std::set<int> HeaderFails, SizeFails, ContentFails;
  bool ConnectFails = false, CountFails = false;
  DeleteMode Deleting = DeleteMode::Succeed;
  int BlockContentOf = 0;  // Retrieve of this message waits for Disconnect
  int LoseConnectionAt = 0;  // the header of this message finds the connection gone
  bool CommitFails = false;  // the session's end does not confirm the deletions
  std::function<void()> OnCommit;  // runs (on the worker) as the session ends

  std::vector<int> Deleted;
  int SizeCalls = 0, ContentCalls = 0, Commits = 0;
  std::mutex Lock;
  std::condition_variable Changed;
  bool Blocked = false, Disconnected = false;
};

class FakeConnection : public MailConnection {
 public:
  explicit FakeConnection(FakeMailbox &box) : Box(box) {}
  bool Connect() override {
    {
      std::lock_guard<std::mutex> lock(Box.Lock);
      Box.Disconnected = false;
    }
    if (Box.ConnectFails) LastError = "Connection refused";
    return !Box.ConnectFails;
  }
  std::int32_t MessageCount() override {
    if (Box.CountFails) {
      LastError = "-ERR mailbox locked";
      return -1;
    }
    return static_cast<std::int32_t>(Box.Messages.size());
  }
  void Next() override { ++Current; }
  bool RetrieveHeader(MailMessage &message) override {
    if (Current == Box.LoseConnectionAt) Lost = true;
    if (Lost) return Fail("Connection closed by the server.");
    if (Closed() || Box.HeaderFails.count(Current)) return Fail("header refused");
    message.LoadHeader(Raw());
    return true;
  }
  std::int64_t MessageSize() override {
    ++Box.SizeCalls;
    if (Closed() || Box.SizeFails.count(Current)) return Fail("size refused"), -1;
    auto it = Box.Sizes.find(Current);
    return it != Box.Sizes.end() ? it->second : static_cast<std::int64_t>(Raw().size());
  }
  bool Retrieve(MailMessage &message) override {
    ++Box.ContentCalls;
    if (Current == Box.BlockContentOf) {
      std::unique_lock<std::mutex> lock(Box.Lock);
      Box.Blocked = true;
      Box.Changed.notify_all();
      Box.Changed.wait(lock, [&] { return Box.Disconnected; });
    }
    if (Closed() || Box.ContentFails.count(Current)) return Fail("connection closed");
    message.LoadMessage(Raw());
    return true;
  }
  bool Delete() override {
    if (Box.Deleting == FakeMailbox::DeleteMode::Throw)
      throw std::runtime_error("-ERR no such message");
    if (Box.Deleting == FakeMailbox::DeleteMode::Fail) return false;
    Box.Deleted.push_back(Current);
    return true;
  }
  void Disconnect() override {
    std::lock_guard<std::mutex> lock(Box.Lock);
    Box.Disconnected = true;
    Box.Changed.notify_all();
  }
  bool ConnectionLost() const override { return Lost; }
  bool CommitDeletions() override {
    ++Box.Commits;
    if (Box.OnCommit) Box.OnCommit();
    return !Box.CommitFails && !Lost;
  }

 private:
  bool Closed() {
    std::lock_guard<std::mutex> lock(Box.Lock);
    return Box.Disconnected;
  }
  bool Fail(const std::string &why) {
    LastError = why;
    return false;
  }
  const std::string &Raw() const { return Box.Messages.at(static_cast<std::size_t>(Current - 1)); }
  FakeMailbox &Box;
  int Current = 0;
  bool Lost = false;
};

class FakeCheck : public qnf::ThreadCheckMsg {
 public:
  FakeCheck(const qnf::CheckContext &context, FakeMailbox &box)
      : ThreadCheckMsg(context), Box(box) {}
  ~FakeCheck() override { WaitFor(); }

 protected:
  std::unique_ptr<MailConnection> CreateConnection(int serverType) override {
    if (serverType < 0 || serverType > 3) return nullptr;
    return std::make_unique<FakeConnection>(Box);
  }

 private:
  FakeMailbox &Box;
};

}  // namespace qnf::test
