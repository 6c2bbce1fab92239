#include "platform/thread/WorkerThread.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qnf {

WorkerThread::WorkerThread(Dispatcher &dispatcher) : dispatcher_(dispatcher) {}

WorkerThread::~WorkerThread() {
  if (thread_.joinable() &&
      (thread_.get_id() == std::this_thread::get_id() || inNotification_.load())) {
    std::fputs("WorkerThread destroyed by its own thread or inside its terminate notification\n",
               stderr);
    std::abort();
  }
  WaitFor();
}

void WorkerThread::SetOnTerminate(TerminateHandler handler) {
  if (started_) throw std::logic_error("The terminate notification is set before the start");
  onTerminate_ = std::move(handler);
}

void WorkerThread::Start() {
  if (started_) throw std::logic_error("A worker thread is started once");
  started_ = true;
  thread_ = std::thread([this] { Run(); });
}

void WorkerThread::Run() noexcept {
  if (!Terminated()) {
    try {
      Execute();
    } catch (...) {
      fatal_ = std::current_exception();
    }
  }
  bodyEnded_.store(true);
  if (onTerminate_) {
    try {
      dispatcher_.Synchronize([this] {
        inNotification_.store(true);
        struct Reset {
          std::atomic<bool> &flag;
          ~Reset() { flag.store(false); }
        } reset{inNotification_};
        onTerminate_(*this);
      });
    } catch (...) {
      // The handler's failure has nobody left to go to; the thread ends.
    }
  }
  finished_.store(true);
}

void WorkerThread::WaitFor() {
  std::lock_guard<std::mutex> lock(joinMutex_);
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id())
    throw std::logic_error("A worker thread cannot wait for itself");
  thread_.join();
}

}  // namespace qnf
