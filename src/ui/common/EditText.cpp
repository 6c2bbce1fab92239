/*
 * Keeps the stored bytes and the text shown for them as two dynamic properties of the edit itself,
 * so no separate record has to follow the widget.
 */
#include "ui/common/EditText.h"

#include <QLineEdit>
#include <QVariant>

#include "ui/common/DisplayText.h"

namespace qnf {

namespace {
constexpr char kBytes[] = "qnfStoredBytes";
constexpr char kShown[] = "qnfStoredShown";
}  // namespace

void SetEditBytes(QLineEdit *edit, const std::string &bytes) {
  const QString shown = ToDisplay(bytes);
  edit->setText(shown);
  edit->setProperty(kBytes, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  edit->setProperty(kShown, shown);
}

std::string EditBytes(const QLineEdit *edit) {
  const QVariant shown = edit->property(kShown);
  // An edit that SetEditBytes never filled lacks the property and gives its text as UTF-8. A
  // change the user takes back by retyping yields the stored bytes again.
  if (shown.isValid() && shown.toString() == edit->text()) {
    const QByteArray bytes = edit->property(kBytes).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  return FromDisplay(edit->text());
}

}  // namespace qnf
