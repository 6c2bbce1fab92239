#pragma once
// A worker thread in the manner the interface expects of one: created
// suspended, started once, asked to stop through a terminate flag that its
// body tests, and a terminate notification that runs on the user-interface
// thread, through the dispatcher, after the body has ended, while the
// worker still waits inside it. The object is never freed by the thread
// itself: its owner destroys it once the notification has returned
// (destruction waits for the thread's end).
//
// Nothing escapes the thread: an exception that leaves Execute is kept
// (FatalException) and the notification runs all the same.

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/thread/Dispatcher.h"

namespace qnf {

class WorkerThread {
 public:
  using TerminateHandler = std::function<void(WorkerThread &)>;

  // `dispatcher` must outlive the thread's run.
  explicit WorkerThread(Dispatcher &dispatcher);
  // Waits for the thread's end when it was started. Must not run on the
  // worker itself nor inside its terminate notification (the program stops
  // with a message if it does: the worker would still be using the object).
  // A derived class calls WaitFor in its own destructor, since its members
  // are gone before this one runs.
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread &) = delete;
  WorkerThread &operator=(const WorkerThread &) = delete;

  // Set before Start; runs on the user-interface thread after Execute.
  void SetOnTerminate(TerminateHandler handler);

  // Starts the thread; a second call throws std::logic_error. Execute runs
  // only when the terminate flag is still clear by then; the notification
  // runs in every case.
  void Start();

  // Sets the terminate flag; any thread, any time.
  void Terminate() noexcept { terminated_.store(true); }
  bool Terminated() const noexcept { return terminated_.load(); }
  // The flag itself, for code of the body that tests it as it goes.
  const std::atomic<bool> &TerminateFlag() const noexcept { return terminated_; }

  // True once Execute has returned or left by an exception (or was skipped).
  bool BodyEnded() const noexcept { return bodyEnded_.load(); }

  // True once the thread has left its notification and is about to end.
  bool Finished() const noexcept { return finished_.load(); }
  // Waits until the thread has ended; returns at once when it was never
  // started. Not on the worker. On the user-interface thread, call it only
  // after the terminate notification has returned (otherwise the worker
  // waits for the interface while the interface waits for the worker).
  void WaitFor();

  // What left Execute, or null; read after the body has ended (in the
  // notification or after WaitFor).
  std::exception_ptr FatalException() const { return fatal_; }

  Dispatcher &UiDispatcher() const { return dispatcher_; }

 protected:
  // The body; runs on the worker.
  virtual void Execute() = 0;
  // Runs `fn` on the user-interface thread while the worker waits; an
  // exception thrown by `fn` is thrown again here.
  void Synchronize(const std::function<void()> &fn) { dispatcher_.Synchronize(fn); }

 private:
  void Run() noexcept;

  Dispatcher &dispatcher_;
  TerminateHandler onTerminate_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> bodyEnded_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> inNotification_{false};
  std::exception_ptr fatal_;
  std::mutex joinMutex_;
  std::thread thread_;
  bool started_ = false;
};

}  // namespace qnf
