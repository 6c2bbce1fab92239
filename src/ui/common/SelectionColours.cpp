#include "ui/common/SelectionColours.h"

#include <QPalette>
#include <QWidget>

namespace qnf {

void KeepSelectionColours(QWidget *view) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  view->setPalette(palette);
}

}  // namespace qnf
