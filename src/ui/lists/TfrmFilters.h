#pragma once
// The "Custom Filters" dialog: the filter file's entries, Add through the
// input dialog (kept exactly as typed), Delete without a question. The file
// is read when the dialog is made and written whole only on OK; Cancel and
// the close box drop every change.
//
// A filter file that exists but cannot be read is reported, and the dialog
// then offers only Cancel, so the unread file is never replaced.

#include <string>

#include "ui/lists/ListDialog.h"

namespace qnf {

class TfrmFilters : public ListDialog {
  Q_OBJECT
 public:
  // The filter file lies in `dataFolder`.
  explicit TfrmFilters(const std::string &dataFolder, QWidget *parent = nullptr);

  const std::string &ListFile() const { return listFile_; }

  QLabel *imgFilters, *lblFilterMsg;
  QListWidget *lsbFilters;
  QPushButton *btnOK;

 protected:
  std::string ListPath() const override { return listFile_; }
  std::string AskEntry() override;

 private:
  void FormCreate();

  std::string listFile_;
};

}  // namespace qnf
