/*
 * Paints each cell as usual, then a light grey line along its right and bottom edges, so that
 * neighbouring cells together form the grid.
 */
#include "ui/common/GridDelegate.h"

#include <QPainter>

namespace qnf {

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const {
  QStyledItemDelegate::paint(painter, option, index);
  // The same painter goes on to other cells, so the pen is put back afterwards.
  painter->save();
  painter->setPen(QColor(208, 208, 208));
  painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  painter->restore();
}

}  // namespace qnf
