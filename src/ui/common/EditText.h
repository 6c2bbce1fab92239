#pragma once
// An edit that shows stored bytes and gives them back unchanged while the
// user has not changed its text (bytes that are not UTF-8 are shown as
// Windows-1252 and would otherwise come back altered).

#include <string>

class QLineEdit;

namespace qnf {

void SetEditBytes(QLineEdit *edit, const std::string &bytes);
std::string EditBytes(const QLineEdit *edit);

}  // namespace qnf
