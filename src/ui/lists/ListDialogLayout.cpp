#include "ui/lists/ListDialogLayout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qnf {

void LayOutListDialog(QDialog *dialog, const ListDialogParts &parts) {
  parts.List->setSelectionMode(QAbstractItemView::SingleSelection);
  parts.List->setSortingEnabled(false);
  parts.List->setFixedSize(300, 200);

  auto *top = new QHBoxLayout;
  for (QLabel *picture : parts.Pictures) top->addWidget(picture, 0, Qt::AlignTop);
  top->addWidget(parts.Message, 1);
  auto *side = new QVBoxLayout;
  side->addWidget(parts.Add);
  side->addWidget(parts.Delete);
  side->addStretch(1);
  auto *middle = new QHBoxLayout;
  middle->addWidget(parts.List);
  middle->addLayout(side);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(parts.Ok);
  buttons->addWidget(parts.Cancel);
  auto *layout = new QVBoxLayout(dialog);
  layout->addLayout(top);
  layout->addLayout(middle);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace qnf
