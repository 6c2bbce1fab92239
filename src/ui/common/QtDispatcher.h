#pragma once
// The dispatcher over the Qt event loop of the user-interface thread.

#include <QObject>

#include "platform/thread/Dispatcher.h"

namespace qnf {

class QtDispatcher : public QObject, public Dispatcher {
  Q_OBJECT
 public:
  // Must be created on the user-interface thread; that thread is the one
  // Synchronize and Post run on.
  explicit QtDispatcher(QObject *parent = nullptr);

  // From a worker: a blocking queued call; the caller waits until `fn` has
  // run on the user-interface thread, and an exception of `fn` is thrown
  // again here. On the user-interface thread: runs `fn` at once.
  // The user-interface thread must keep its event loop running while a
  // worker may call this (the progress dialogs are modal for that reason).
  void Synchronize(const std::function<void()> &fn) override;

  // Queues `fn`; an exception it throws is shown as an error, not carried.
  void Post(std::function<void()> fn) override;

  bool OnUiThread() const override;
};

}  // namespace qnf
