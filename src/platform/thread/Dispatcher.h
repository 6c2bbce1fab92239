#pragma once
// How a worker thread reaches the user-interface thread. The interface
// implements it over its event loop; tests and headless tools use a simple
// loop of their own.

#include <functional>

namespace qnf {

class Dispatcher {
 public:
  virtual ~Dispatcher() = default;

  // Runs `fn` on the user-interface thread and waits until it has run.
  // An exception thrown by `fn` is thrown again in the caller. Called on the
  // user-interface thread itself, `fn` runs at once.
  virtual void Synchronize(const std::function<void()> &fn) = 0;

  // Queues `fn` to run on the user-interface thread later and returns at once.
  virtual void Post(std::function<void()> fn) = 0;

  // True on the user-interface thread.
  virtual bool OnUiThread() const = 0;
};

}  // namespace qnf
