#include "platform/thread/LoopDispatcher.h"

#include <algorithm>
#include <stdexcept>

namespace qnf {

namespace {
const char kClosed[] = "The user-interface thread could not be reached.";
}

LoopDispatcher::LoopDispatcher() : uiThread_(std::this_thread::get_id()) {}

LoopDispatcher::~LoopDispatcher() {
  Close();
  // Workers woken by Close still hold on to the mutex and the conditions.
  std::unique_lock<std::mutex> lock(mutex_);
  ran_.wait(lock, [&] { return waiters_ == 0; });
}

bool LoopDispatcher::OnUiThread() const { return std::this_thread::get_id() == uiThread_; }

void LoopDispatcher::Synchronize(const std::function<void()> &fn) {
  if (OnUiThread()) {
    fn();
    return;
  }
  std::exception_ptr error;
  bool done = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_) throw std::runtime_error(kClosed);
    calls_.push_back(Call{nullptr, &fn, &error, &done});
    ++waiters_;
    queued_.notify_all();
    // Once closed, a call still queued has been dropped by Close; one that
    // the loop is running now is waited for, as it uses our locals.
    ran_.wait(lock, [&] { return done || (closed_ && running_ != &done); });
    --waiters_;
    ran_.notify_all();
    if (!done) throw std::runtime_error(kClosed);
  }
  if (error) std::rethrow_exception(error);
}

void LoopDispatcher::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  calls_.push_back(Call{std::move(fn), nullptr, nullptr, nullptr});
  queued_.notify_all();
}

// Runs the first queued call with the lock released; false when none.
bool LoopDispatcher::RunOne(std::unique_lock<std::mutex> &lock) {
  if (calls_.empty() || closed_) return false;
  Call call = std::move(calls_.front());
  calls_.pop_front();
  if (call.waited) {
    running_ = call.done;
    lock.unlock();
    std::exception_ptr error;
    try {
      (*call.waited)();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    *call.error = error;
    *call.done = true;
    running_ = nullptr;
    ran_.notify_all();
    return true;
  }
  lock.unlock();
  try {
    call.posted();
  } catch (...) {
    lock.lock();
    throw;
  }
  lock.lock();
  return true;
}

bool LoopDispatcher::RunUntil(const std::function<bool()> &done,
                              std::chrono::milliseconds timeout) {
  if (!OnUiThread()) throw std::logic_error("RunUntil belongs to the user-interface thread");
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    lock.unlock();
    const bool finished = done();
    lock.lock();
    if (finished) return true;
    if (RunOne(lock)) continue;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // `done` may turn true without a queued call (a flag of another thread),
    // so look again after a short slice.
    const auto slice = std::min<std::chrono::steady_clock::duration>(
        deadline - now, std::chrono::milliseconds(5));
    queued_.wait_for(lock, slice, [&] { return !calls_.empty(); });
  }
}

std::size_t LoopDispatcher::ProcessPending() {
  if (!OnUiThread()) throw std::logic_error("ProcessPending belongs to the user-interface thread");
  std::unique_lock<std::mutex> lock(mutex_);
  std::size_t pending = calls_.size();
  std::size_t ran = 0;
  while (ran < pending && RunOne(lock)) ++ran;
  return ran;
}

void LoopDispatcher::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  calls_.clear();
  ran_.notify_all();
  queued_.notify_all();
}

}  // namespace qnf
