#pragma once
// A dispatcher over a plain queue, for tests and headless tools: the thread
// that creates it is its user-interface thread, and that thread runs the
// queued calls when it turns the loop (RunUntil, ProcessPending).
//
// Calls from workers wait until the loop has run them. Close (or the
// destructor) makes every waiting and every later Synchronize of a worker
// fail with std::runtime_error, so no worker waits for ever on a loop that
// nobody turns any more.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/thread/Dispatcher.h"

namespace qnf {

class LoopDispatcher : public Dispatcher {
 public:
  LoopDispatcher();
  ~LoopDispatcher() override;
  LoopDispatcher(const LoopDispatcher &) = delete;
  LoopDispatcher &operator=(const LoopDispatcher &) = delete;

  void Synchronize(const std::function<void()> &fn) override;
  void Post(std::function<void()> fn) override;
  bool OnUiThread() const override;

  // User-interface thread only. Runs queued calls in order until `done`
  // holds (tested before the first call and after each one, and at least
  // every few milliseconds while the queue is empty) or `timeout` has
  // passed; true when `done` held. An exception of a posted call leaves
  // RunUntil; one of a synchronized call goes back to its worker.
  bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout);
  // User-interface thread only. Runs the calls queued now; returns how many.
  std::size_t ProcessPending();
  // Fails the waiting synchronized calls and refuses later ones; drops
  // queued posts. Any thread.
  void Close();

 private:
  struct Call {
    std::function<void()> posted;         // a Post
    const std::function<void()> *waited;  // a Synchronize: the caller's function
    std::exception_ptr *error;            // ... its exception, for the caller
    bool *done;                           // ... set when it has run
  };
  bool RunOne(std::unique_lock<std::mutex> &lock);

  const std::thread::id uiThread_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable ran_;
  std::deque<Call> calls_;
  const bool *running_ = nullptr;  // `done` of the synchronized call being run
  int waiters_ = 0;                // workers inside Synchronize
  bool closed_ = false;
};

}  // namespace qnf
