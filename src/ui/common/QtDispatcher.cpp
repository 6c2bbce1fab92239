/*
 * Runs functions on the thread this object lives in, by queueing them as calls on the object.
 * Synchronize waits and carries an exception back to its caller; Post returns at once and reports
 * the exception in a box.
 */
#include "ui/common/QtDispatcher.h"

#include <QThread>
#include <exception>
#include <stdexcept>

#include "ui/common/DisplayText.h"
#include "ui/common/Prompter.h"

namespace qnf {

QtDispatcher::QtDispatcher(QObject *parent) : QObject(parent) {}

bool QtDispatcher::OnUiThread() const { return QThread::currentThread() == thread(); }

void QtDispatcher::Synchronize(const std::function<void()> &fn) {
  // A blocking queued call to the caller's own thread would deadlock, so the function runs
  // directly here.
  if (OnUiThread()) {
    fn();
    return;
  }
  // The lambda can refer to this local and to fn because the caller stays blocked until it has
  // run.
  std::exception_ptr error;
  const bool delivered = QMetaObject::invokeMethod(
      this,
      [&fn, &error] {
        try {
          fn();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (!delivered) throw std::runtime_error("The user-interface thread could not be reached.");
  if (error) std::rethrow_exception(error);
}

void QtDispatcher::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      this,
      [fn = std::move(fn)] {
        // Nobody waits for the result, and an exception must not escape into the Qt event loop.
        try {
          fn();
        } catch (const std::exception &e) {
          Prompter::ShowError(ToDisplay(e.what()));
        } catch (...) {
          Prompter::ShowError(QString());
        }
      },
      Qt::QueuedConnection);
}

}  // namespace qnf
