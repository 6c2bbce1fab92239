#pragma once
// The "Add a New Filter" input dialog: one word or phrase for the filters.

#include "ui/lists/ListInputDialog.h"

namespace qnf {

class TfrmNewFilter : public ListInputDialog {
  Q_OBJECT
 public:
  explicit TfrmNewFilter(QWidget *parent = nullptr);
};

}  // namespace qnf
