#include "engine/CopyWriter.h"

#include <exception>
#include <system_error>

namespace qnf {

CopyWriter::CopyWriter(const MessageStore &store) : store_(store) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error &) {
  }
}

CopyWriter::~CopyWriter() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    ending_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CopyWriter::WriteNow(const Job &job) {
  std::string failure;
  try {
    store_.WritePending(job.Pending, job.Text);
  } catch (const std::exception &e) {
    failure = e.what();
  }
  if (failure.empty()) return;
  std::lock_guard<std::mutex> lock(lock_);
  failures_.push_back({job.Number, failure});
}

void CopyWriter::Write(std::int64_t number, const MessageStore::PendingMessage &pending,
                       std::string text) {
  Job job{number, pending, std::move(text)};
  if (!thread_.joinable()) {
    WriteNow(job);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(lock_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

std::vector<CopyWriter::Failure> CopyWriter::Drain() {
  std::unique_lock<std::mutex> lock(lock_);
  changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
  std::vector<Failure> failures;
  failures.swap(failures_);
  return failures;
}

void CopyWriter::Run() {
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    changed_.wait(lock, [&] { return !jobs_.empty() || ending_; });
    if (jobs_.empty()) return;  // ending, and everything written
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    WriteNow(job);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace qnf
