#pragma once
// Shared by the dialog tests: the recorded message boxes, the driving of a
// dialog that another one shows modally, and whole-file reads and writes.

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "../ui/UiTestFolders.h"
#include "ui/Prompter.h"

// Records every box and answers confirmations with the queued answers (No
// when none is queued).
struct Boxes {
  QList<QPair<qnf::Prompter::Kind, QString>> Seen;
  QList<bool> Answers;
  Boxes() {
    qnf::Prompter::SetAnswerer([this](qnf::Prompter::Kind kind, const QString &text) {
      Seen.append({kind, text});
      return kind == qnf::Prompter::Kind::Confirm && !Answers.isEmpty() ? Answers.takeFirst() : false;
    });
  }
  ~Boxes() { qnf::Prompter::SetAnswerer({}); }
  Boxes(const Boxes &) = delete;
  Boxes &operator=(const Boxes &) = delete;
  QStringList Texts() const {
    QStringList texts;
    for (const auto &seen : Seen) texts << seen.second;
    return texts;
  }
};

// Runs `action` once on the first visible modal dialog of type D. Make it
// before the code that opens the dialog modally. A dialog the action leaves
// open (a failed check returns early) is rejected, so the modal call
// always returns.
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

inline QByteArray FileBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
}
