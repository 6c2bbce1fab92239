// The worker thread and the loop dispatcher: suspended creation, the
// terminate flag, the notification on the interface thread while the
// worker waits, exceptions carried back, and no worker left waiting on a
// closed loop.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread/LoopDispatcher.h"
#include "platform/thread/WorkerThread.h"

namespace {

using namespace std::chrono_literals;
using qnf::LoopDispatcher;
using qnf::WorkerThread;

// Upper limit for each wait on an event that should come. RunUntil returns once its condition
// holds, so the full time passes only when a test fails.
constexpr auto kDeadline = 10s;

// A body given as a function, run on the worker.
class FnThread : public WorkerThread {
 public:
  FnThread(qnf::Dispatcher &dispatcher, std::function<void(FnThread &)> body)
      : WorkerThread(dispatcher), body_(std::move(body)) {}
  // Waits here and not only in the base class, because body_ and the other members are gone by the
  // time a base destructor runs, and the worker may still be using them.
  ~FnThread() override { WaitFor(); }
  using WorkerThread::Synchronize;
  // Atomic, since the test thread reads it while the worker may be running.
  std::atomic<bool> executed{false};
  // A plain field, read by the test only after the notification has run.
  std::thread::id executedOn;

 protected:
  void Execute() override {
    executedOn = std::this_thread::get_id();
    executed = true;
    body_(*this);
  }

 private:
  std::function<void(FnThread &)> body_;
};

// What the terminate handler saw. workerFinishedDuringIt starts as true, the value the test
// rejects, so a handler that never sets it cannot pass.
struct Notification {
  bool ran = false;
  bool onUiThread = false;
  bool workerFinishedDuringIt = true;
  std::exception_ptr fatal;
};

// The handler keeps references to loop and seen, so both must live until the notification has run.
// Call this before Start, or the worker may end without a handler.
void Watch(FnThread &thread, LoopDispatcher &loop, Notification &seen) {
  thread.SetOnTerminate([&](WorkerThread &t) {
    seen.ran = true;
    seen.onUiThread = loop.OnUiThread();
    seen.workerFinishedDuringIt = t.Finished();
    seen.fatal = t.FatalException();
  });
}

TEST(WorkerThread, StartsOnlyWhenToldAndNotifiesOnTheUiThreadWhileTheWorkerWaits) {
  LoopDispatcher loop;
  FnThread thread(loop, [](FnThread &) {});
  Notification seen;
  Watch(thread, loop, seen);
  // Nothing may be queued before Start, so there is no call to run.
  EXPECT_EQ(loop.ProcessPending(), 0u);
  EXPECT_FALSE(thread.executed);
  thread.Start();
  EXPECT_THROW(thread.Start(), std::logic_error);
  // RunUntil also runs the queued calls, and the notification is one of them. The test thread
  // created the loop and serves as the interface thread.
  ASSERT_TRUE(loop.RunUntil([&] { return seen.ran; }, kDeadline));
  EXPECT_TRUE(thread.executed);
  EXPECT_NE(thread.executedOn, std::this_thread::get_id());
  EXPECT_TRUE(seen.onUiThread);
  // The worker is still waiting for the handler to return, so it must not count as finished yet.
  EXPECT_FALSE(seen.workerFinishedDuringIt);
  EXPECT_EQ(seen.fatal, nullptr);
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
}

TEST(WorkerThread, TerminateBeforeTheStartSkipsTheBodyButNotTheNotification) {
  LoopDispatcher loop;
  FnThread thread(loop, [](FnThread &) {});
  Notification seen;
  Watch(thread, loop, seen);
  // The flag is set before the worker exists, so Execute is never entered, yet the handler still
  // runs.
  thread.Terminate();
  thread.Start();
  ASSERT_TRUE(loop.RunUntil([&] { return seen.ran; }, kDeadline));
  thread.WaitFor();
  EXPECT_FALSE(thread.executed);
}

TEST(WorkerThread, TheBodySeesTheTerminateFlag) {
  LoopDispatcher loop;
  std::atomic<bool> looping{false};
  FnThread thread(loop, [&](FnThread &self) {
    while (!self.Terminated()) {
      looping = true;
      std::this_thread::yield();
    }
  });
  Notification seen;
  Watch(thread, loop, seen);
  thread.Start();
  // Waits until the body is really looping. A Terminate that came earlier could skip the body
  // altogether, and the flag would not be tested from inside.
  ASSERT_TRUE(loop.RunUntil([&] { return looping.load(); }, kDeadline));
  EXPECT_FALSE(seen.ran);
  thread.Terminate();
  ASSERT_TRUE(loop.RunUntil([&] { return seen.ran; }, kDeadline));
  thread.WaitFor();
}

TEST(WorkerThread, KeepsWhatLeavesTheBodyAndStillNotifies) {
  LoopDispatcher loop;
  // The exception leaves Execute on the worker; it must be kept for the handler and not end the
  // program.
  FnThread thread(loop, [](FnThread &) { throw std::runtime_error("mailbox gone"); });
  Notification seen;
  Watch(thread, loop, seen);
  thread.Start();
  ASSERT_TRUE(loop.RunUntil([&] { return seen.ran; }, kDeadline));
  thread.WaitFor();
  ASSERT_NE(seen.fatal, nullptr);
  try {
    std::rethrow_exception(seen.fatal);
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "mailbox gone");
  }
}

TEST(WorkerThread, SynchronizedCallsRunOnTheUiThreadAndCarryTheirExceptionBack) {
  LoopDispatcher loop;
  std::vector<std::string> steps;  // written on the interface thread only
  // Written on the worker and read by the test only after WaitFor, so it needs no lock.
  std::string caught;
  FnThread thread(loop, [&](FnThread &self) {
    self.Synchronize([&] { steps.push_back(loop.OnUiThread() ? "ui" : "worker"); });
    try {
      // Thrown on the interface thread and raised again in the worker, where an ordinary catch
      // gets it and the body goes on.
      self.Synchronize([] { throw std::runtime_error("table cannot be opened"); });
    } catch (const std::runtime_error &e) {
      caught = e.what();
    }
    self.Synchronize([&] { steps.push_back("after"); });
    // Escapes the body: the thread keeps it.
    self.Synchronize([] { throw std::logic_error("store failed"); });
    // Not reached, because the exception from the call before leaves the body; "never" must
    // therefore be missing from steps.
    self.Synchronize([&] { steps.push_back("never"); });
  });
  Notification seen;
  Watch(thread, loop, seen);
  thread.Start();
  ASSERT_TRUE(loop.RunUntil([&] { return seen.ran; }, kDeadline));
  thread.WaitFor();
  EXPECT_EQ(steps, (std::vector<std::string>{"ui", "after"}));
  EXPECT_EQ(caught, "table cannot be opened");
  EXPECT_NE(seen.fatal, nullptr);
}

TEST(WorkerThread, DestroyingWaitsForTheEndAndANeverStartedThreadIsFine) {
  LoopDispatcher loop;
  { FnThread idle(loop, [](FnThread &) {}); }
  std::atomic<bool> bodyEnded{false};
  {
    FnThread thread(loop, [&](FnThread &) {
      // The yields make it likely that the body is still running when the destructor begins.
      for (int i = 0; i < 1000; ++i) std::this_thread::yield();
      bodyEnded = true;
    });
    // No handler is set and the loop is not run, so the destructor alone has to wait for the body.
    thread.Start();
  }
  EXPECT_TRUE(bodyEnded);
}

TEST(LoopDispatcher, RunsPostsInOrderAndSynchronizeInlineOnItsOwnThread) {
  LoopDispatcher loop;
  std::vector<int> order;
  loop.Post([&] { order.push_back(1); });
  std::thread poster([&] { loop.Post([&] { order.push_back(2); }); });
  // Joining first ensures that the second post is queued after the first and before the loop runs.
  poster.join();
  bool inline_ran = false;
  // On the loop's own thread the call runs at once, ahead of the two waiting posts; queueing it
  // would wait for a loop that this thread is meant to run.
  loop.Synchronize([&] { inline_ran = true; });
  EXPECT_TRUE(inline_ran);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(loop.ProcessPending(), 2u);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // A condition that stays false ends the wait at the time limit with false.
  EXPECT_FALSE(loop.RunUntil([] { return false; }, 20ms));
}

TEST(LoopDispatcher, SerialisesSynchronizedCallsOfManyWorkers) {
  LoopDispatcher loop;
  // Deliberately not atomic: 4 workers with 100 calls each must give exactly 400, and overlapping
  // calls could lose increments.
  int counter = 0;  // touched on the interface thread only
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (int i = 0; i < 100; ++i) loop.Synchronize([&] { ++counter; });
      ++finished;
    });
  // The loop has to run before the joins, since each worker waits inside Synchronize until its
  // call has been carried out.
  ASSERT_TRUE(loop.RunUntil([&] { return finished == 4; }, kDeadline));
  for (auto &worker : workers) worker.join();
  EXPECT_EQ(counter, 400);
}

TEST(LoopDispatcher, ClosingReleasesWaitingWorkersWithAnError) {
  LoopDispatcher loop;
  std::atomic<bool> ranAnyway{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w)
    workers.emplace_back([&] {
      try {
        loop.Synchronize([&] { ranAnyway = true; });
      } catch (const std::runtime_error &e) {
        // Compares the message so that another runtime_error is not counted as the release by
        // Close.
        if (std::string(e.what()) == "The user-interface thread could not be reached.") ++failures;
      }
    });
  // Whether a worker is already waiting or comes after the close, its call
  // fails and never runs.
  loop.Close();
  // The loop is not run between Close and the joins, so a worker that Close failed to release
  // would hang here.
  for (auto &worker : workers) worker.join();
  EXPECT_EQ(loop.ProcessPending(), 0u);
  EXPECT_FALSE(ranAnyway);
  EXPECT_EQ(failures, 3);
}

TEST(LoopDispatcher, RefusesLaterCallsOnceClosed) {
  LoopDispatcher loop;
  loop.Close();
  bool ran = false;
  // A Post after Close is dropped without an exception, while Synchronize from a worker throws, as
  // its caller waits for a result.
  loop.Post([&] { ran = true; });
  // Made from a second thread because the loop's own thread takes the inline path.
  std::thread worker([&] { EXPECT_THROW(loop.Synchronize([&] { ran = true; }), std::runtime_error); });
  worker.join();
  EXPECT_EQ(loop.ProcessPending(), 0u);
  EXPECT_FALSE(ran);
}

}  // namespace
