#pragma once
// Writes the copies of a check's spam (MessageStore::WritePending) on a
// thread of its own, so that the check goes on with the server while the
// file is made; the copies are put on the disk later, together, by the
// check's barrier. Drain waits for every copy handed over and tells which
// could not be written (such a copy leaves no file behind, but for a
// crash in the middle of its write, which the reconciliation finishes).
//
// Threads: Write and Drain may come from any thread (the checking thread,
// and a stop on the user-interface thread); the crash tests' check points
// of a copy's write are reached on the writer's thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/MessageStore.h"

namespace qnf {

class CopyWriter {
 public:
  struct Failure {
    std::int64_t Number = 0;  // of the message, as handed over
    std::string Reason;
  };

  // `store` outlives the object. When no thread can be had, Write writes
  // at once.
  explicit CopyWriter(const MessageStore &store);
  // Waits for the copies handed over, then ends the thread.
  ~CopyWriter();
  CopyWriter(const CopyWriter &) = delete;
  CopyWriter &operator=(const CopyWriter &) = delete;

  // Hands over the copy of message `number`: `text` under the temporary
  // name of `pending`.
  void Write(std::int64_t number, const MessageStore::PendingMessage &pending, std::string text);
  // Waits until every copy handed over so far is written; the failures
  // since the last Drain, in the order handed over.
  std::vector<Failure> Drain();

 private:
  struct Job {
    std::int64_t Number;
    MessageStore::PendingMessage Pending;
    std::string Text;
  };
  void WriteNow(const Job &job);
  void Run();

  const MessageStore &store_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool busy_ = false;    // a job is being written
  bool ending_ = false;
  std::vector<Failure> failures_;
  std::thread thread_;
};

}  // namespace qnf
