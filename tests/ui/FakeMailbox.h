#pragma once
// Scripted mailboxes for the check dialog's tests: a connection that
// refuses, one that holds messages, and one that stalls in the middle of
// an exchange until the stop disconnects it or the test releases it (which
// no real server does on request). Checking threads made by FakeCheckThread get them by the
// account's DESCRIPTION.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/EmailAccount.h"
#include "engine/ThreadCheckMsg.h"
#include "mail/MailConnection.h"
#include "platform/message/MailMessage.h"
#include "xml/TalqXML.h"

struct FakeMailbox {
  bool ConnectOk = true;
  bool StallOnCount = false;
  std::vector<std::string> Messages;  // whole messages, CR LF lines
  std::atomic<bool> Stalling{false};
  std::atomic<bool> GoodbyeSent{false};
  std::atomic<int> Deleted{0};

  // Lets a stalled message count go on, as from a server that was only slow.
  void Release() {
    std::lock_guard<std::mutex> lock(Mutex);
    Released = true;
    Changed.notify_all();
  }
  std::mutex Mutex;
  std::condition_variable Changed;
  bool Released = false;
};

class FakeConnection : public qnf::MailConnection {
 public:
  explicit FakeConnection(FakeMailbox &box) : box_(box) {}

  bool Connect() override {
    if (box_.ConnectOk) return true;
    LastError = "Connection refused";
    return false;
  }
  std::int32_t MessageCount() override {
    if (box_.StallOnCount) {
      std::unique_lock<std::mutex> lock(box_.Mutex);
      box_.Stalling = true;
      box_.Changed.wait(lock, [this] { return closed_ || box_.Released; });
      if (closed_) {
        LastError = "Connection closed";
        return -1;
      }
    }
    return static_cast<std::int32_t>(box_.Messages.size());
  }
  void Next() override { ++current_; }
  bool RetrieveHeader(qnf::MailMessage &message) override {
    const std::string &raw = Current();
    message.LoadHeader(raw.substr(0, raw.find("\r\n\r\n") + 2));
    return true;
  }
  bool Retrieve(qnf::MailMessage &message) override {
    message.LoadMessage(Current());
    return true;
  }
  std::int64_t MessageSize() override { return static_cast<std::int64_t>(Current().size()); }
  bool Delete() override {
    ++box_.Deleted;
    return true;
  }
  void Disconnect() override {
    std::lock_guard<std::mutex> lock(box_.Mutex);
    if (!closed_) box_.GoodbyeSent = true;
    closed_ = true;
    box_.Changed.notify_all();
  }

 private:
  const std::string &Current() const { return box_.Messages.at(static_cast<std::size_t>(current_ - 1)); }

  FakeMailbox &box_;
  int current_ = 0;
  bool closed_ = false;  // guarded by box_.Mutex
};

class FakeCheckThread : public qnf::ThreadCheckMsg {
 public:
  FakeCheckThread(const qnf::CheckContext &context, std::map<std::string, FakeMailbox *> boxes,
                  std::function<void()> onDestroy)
      : ThreadCheckMsg(context), boxes_(std::move(boxes)), onDestroy_(std::move(onDestroy)) {}
  ~FakeCheckThread() override {
    WaitFor();
    if (onDestroy_) onDestroy_();
  }

 protected:
  std::unique_ptr<qnf::MailConnection> CreateConnection(qnf::MailServerType) override {
    auto it = boxes_.find(qnf::ReadEmailAccount(AccountElement).Description);
    if (it == boxes_.end()) return nullptr;
    return std::make_unique<FakeConnection>(*it->second);
  }

 private:
  std::map<std::string, FakeMailbox *> boxes_;
  std::function<void()> onDestroy_;
};
