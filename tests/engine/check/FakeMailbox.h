#pragma once
// An in-memory mailbox for the check's tests whose every step can be made
// to fail, the connection over it, and a check thread that uses it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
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

  // When the deletions take effect: at once (every deletion by itself, or,
  // with a BatchLimit above 1, each batch of queued ones), or at the
  // session's commit (POP3: Delete only marks).
  MailConnection::DeletionTiming Timing = MailConnection::DeletionTiming::AtOnce;
  std::size_t BatchLimit = 1;
  // Of the batches (BatchLimit above 1): the messages a DeleteQueued got,
  // each batch in turn; those refused or left unconfirmed by the reply; a
  // reply that fails the exchange; a hook that runs (on the worker) as the
  // batch is sent.
  std::vector<std::vector<int>> Batches;
  std::set<int> BatchRefuses, BatchLeavesUnconfirmed;
  bool BatchThrows = false;
  std::function<void(const std::vector<int> &)> OnDeleteQueued;
  bool CommitAllowed = false;  // AllowCommit came
  std::function<void()> OnDisconnect;  // runs in each Disconnect, on its thread
  std::chrono::milliseconds ContentPause{0};  // each Retrieve takes this long
  // What the connection was asked, in order: "delete N", "batch N,M",
  // "header N failed", "commit".
  std::vector<std::string> Events;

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
    if (Closed() || Box.HeaderFails.count(Current)) {
      Box.Events.push_back("header " + std::to_string(Current) + " failed");
      return Fail("header refused");
    }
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
    if (Box.ContentPause.count() > 0) std::this_thread::sleep_for(Box.ContentPause);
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
    Box.Events.push_back("delete " + std::to_string(Current));
    return true;
  }
  DeletionTiming DeletionsTakeEffect() const override { return Box.Timing; }
  std::size_t DeletionBatchLimit() const override { return Box.BatchLimit; }
  void QueueDeletion() override { Queued.push_back(Current); }
  std::vector<Deletion> DeleteQueued() override {
    if (Box.BatchLimit <= 1) {
      Queued.clear();
      if (Box.OnDeleteQueued) Box.OnDeleteQueued({Current});
      return MailConnection::DeleteQueued();
    }
    std::vector<int> batch;
    batch.swap(Queued);
    std::string event = "batch ";
    for (int n : batch) event += (event.size() > 6 ? "," : "") + std::to_string(n);
    Box.Events.push_back(event);
    if (Box.OnDeleteQueued) Box.OnDeleteQueued(batch);
    if (Closed()) throw std::runtime_error("Connection closed.");
    if (Box.BatchThrows) throw std::runtime_error("NO flags refused");
    Box.Batches.push_back(batch);
    std::vector<Deletion> results;
    for (int n : batch) {
      if (Box.BatchRefuses.count(n)) {
        results.push_back(Deletion::Refused);
        continue;
      }
      Box.Deleted.push_back(n);
      results.push_back(Box.BatchLeavesUnconfirmed.count(n) ? Deletion::Unconfirmed : Deletion::Done);
    }
    return results;
  }
  void AllowCommit() override { Box.CommitAllowed = true; }
  // A goodbye that may commit went out: the commit's, or a disconnect's
  // once allowed.
  bool CommitAsked() const override {
    return Box.Timing == DeletionTiming::AtOnce || Box.Commits > 0 ||
           (Box.Disconnected && Box.CommitAllowed);
  }
  void Disconnect() override {
    if (Box.OnDisconnect) Box.OnDisconnect();
    std::lock_guard<std::mutex> lock(Box.Lock);
    Box.Disconnected = true;
    Box.Changed.notify_all();
  }
  bool ConnectionLost() const override { return Lost; }
  bool CommitDeletions() override {
    ++Box.Commits;
    Box.Events.push_back("commit");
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
  std::vector<int> Queued;
};

class FakeCheck : public qnf::ThreadCheckMsg {
 public:
  FakeCheck(const qnf::CheckContext &context, FakeMailbox &box)
      : ThreadCheckMsg(context), Box(box) {}
  ~FakeCheck() override { WaitFor(); }

 protected:
  std::unique_ptr<MailConnection> CreateConnection(MailServerType) override {
    return std::make_unique<FakeConnection>(Box);
  }

 private:
  FakeMailbox &Box;
};

}  // namespace qnf::test
