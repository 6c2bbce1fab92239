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
#include "../ui/WhenModal.h"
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

inline QByteArray FileBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
}
