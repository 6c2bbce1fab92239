#pragma once
// The warning box: title "Warning", the warning icon, the text, one "OK"
// button (Enter and Escape). Tests install an answerer, which then gets
// every box instead of the user.

#include <QString>
#include <functional>

namespace qnf {

class WarningBox {
 public:
  using Answerer = std::function<void(const QString &text)>;

  static void Show(const QString &text);
  // Installs (or, with an empty function, removes) the test answerer.
  static void SetAnswerer(Answerer answerer);
};

}  // namespace qnf
