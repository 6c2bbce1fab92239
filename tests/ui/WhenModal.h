#pragma once
// Answering a modal dialog from inside a test: the dialog's exec() runs its
// own event loop, so the test acts on it from a timer.

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

// Runs `action` on the dialog of type D once one is the modal widget on
// top, at most once while this object lives. Make it before the code that
// opens the dialog modally. A dialog the action leaves open (a failed check
// inside it returns early) is rejected, so the modal call always returns.
template <typename D>
class WhenModal {
 public:
  explicit WhenModal(std::function<void(D &)> action) : action_(std::move(action)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  bool Ran() const { return ran_; }

 private:
  void Poll() {
    D *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    timer_.stop();
    ran_ = true;
    QPointer<D> open(dialog);
    action_(*dialog);
    if (open && open->isVisible()) open->reject();
  }

  std::function<void(D &)> action_;
  QTimer timer_;
  bool ran_ = false;
};
