/*
 * A label whose look comes from one style sheet: bold white text on a gradient running from dark
 * blue at the left to light blue.
 */
#include "ui/common/SectionHeading.h"

namespace qnf {

SectionHeading::SectionHeading(const QString &caption, QWidget *parent) : QLabel(caption, parent) {
  setStyleSheet(QStringLiteral(
      "QLabel { color: white; font-weight: bold; padding: 2px 0px;"
      " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1c3f94, stop:1 #c9d6f2); }"));
}

}  // namespace qnf
