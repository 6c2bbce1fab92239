#include "ui/lists/TfrmFilters.h"

#include <QLineEdit>

#include "engine/ListFile.h"
#include "ui/common/DisplayText.h"
#include "ui/lists/ListBoxEntries.h"
#include "ui/lists/TfrmNewFilter.h"

namespace qnf {

TfrmFilters::TfrmFilters(const std::string &dataFolder, QWidget *parent)
    : ListDialog({"frmFilters",
                  QStringLiteral("Custom Filters"),
                  {{"imgFilters", ToolImage::Filters}},
                  "lblFilterMsg",
                  QStringLiteral("Mail messages which includes following words \n"
                                 "or phrases will be intercepted."),
                  "lsbFilters",
                  "btnOK"},
                 parent),
      imgFilters(Picture(0)),
      lblFilterMsg(MessageLabel()),
      lsbFilters(List()),
      btnOK(OkButton()),
      listFile_(ListFilePath(dataFolder, kFiltersListFile)) {
  FormCreate();
}

void TfrmFilters::FormCreate() {
  if (!LoadList()) ReportUnreadableList(listFile_);
}

std::string TfrmFilters::AskEntry() {
  QString typed;
  {
    TfrmNewFilter input(this);
    input.exec();
    typed = input.edtInputValue->text();
  }
  return FromDisplay(typed);
}

}  // namespace qnf
