#include "ui/lists/TfrmNewFilter.h"

namespace qnf {

TfrmNewFilter::TfrmNewFilter(QWidget *parent)
    : ListInputDialog(QStringLiteral("Please enter a single word or phrase."), parent) {
  setObjectName(QStringLiteral("frmNewFilter"));
  setWindowTitle(QStringLiteral("Add a New Filter"));
}

}  // namespace qnf
