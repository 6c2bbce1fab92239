#pragma once
// Shared by the dialog tests: the recorded message boxes, the driving of a
// dialog that another one shows modally, and whole-file reads and writes.

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "UiTestFolders.h"
#include "PromptedBoxes.h"
#include "WhenModal.h"
#include "ui/common/Prompter.h"

inline QByteArray FileBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
}
