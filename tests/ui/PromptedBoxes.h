#pragma once
// Stands in for the user at every message box of the interface.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "ui/common/Prompter.h"

// Records every box and answers confirmations with the queued answers
// (No when none is queued).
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
  QStringList TakeTexts() {
    QStringList texts = Texts();
    Seen.clear();
    return texts;
  }
};
