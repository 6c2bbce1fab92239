#pragma once
// The two message boxes through which the whole interface reports problems
// and asks questions, and the box for an error that escaped a command. Tests
// install an answerer, which then stands in for every box.

#include <QString>
#include <functional>

class QWidget;

namespace qnf {

class Prompter {
 public:
  enum class Kind { Info, Confirm, Error, Warning };
  // Gets each box instead of the user; its result is the answer of a
  // confirmation box (true = Yes) and is ignored for the others.
  using Answerer = std::function<bool(Kind kind, const QString &text)>;

  // "Information" box with one "OK" button (Enter and Escape).
  static void ShowInfo(const QString &text);
  // "Confirm" box with "&Yes" (default) and "&No" (Escape); true only on Yes,
  // so a box closed any other way counts as No.
  // `over` (null: the active window) is the window the box belongs to and,
  // when given, the only one it blocks.
  static bool AskConfirm(const QString &text, QWidget *over = nullptr);
  // Closes every confirmation box open over `over`, each counting as No:
  // for a question that has lost its subject while it was open.
  static void CloseQuestionsOver(QWidget *over);
  // An error that escaped a command; the program goes on.
  static void ShowError(const QString &text);
  // "Warning" box with the warning icon and one "OK" button (Enter and Escape).
  static void ShowWarning(const QString &text);

  // Installs (or, with an empty function, removes) the test answerer.
  static void SetAnswerer(Answerer answerer);
};

// Shorthands used throughout the interface.
inline void ShowInfo(const QString &text) { Prompter::ShowInfo(text); }
inline bool AskConfirm(const QString &text, QWidget *over = nullptr) { return Prompter::AskConfirm(text, over); }

}  // namespace qnf
