#pragma once
// Draws grid lines between the cells of a report-style list. Each cell
// keeps its bottom pixel row and its right pixel column for the grid and
// draws its content above and left of them, in a row tall enough for the
// whole line of text (descent and underline included), so the grid never
// covers an underscore or a descender.

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace qnf {

class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  // The width a cell of `view` needs to show `text` whole in the view's
  // font, the grid line included. For texts no row holds yet (the widest a
  // column may have to show).
  static int CellWidth(const QAbstractItemView *view, const QString &text);
};

}  // namespace qnf
