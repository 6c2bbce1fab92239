#pragma once
// Draws grid lines between the cells of a report-style list.

#include <QStyledItemDelegate>

namespace qnf {

class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;
};

}  // namespace qnf
