#include "ui/common/GridDelegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyle>
#include <QtMath>
#include <algorithm>

namespace qnf {

namespace {

// The pixels each cell gives up to the grid: one row below, one column to
// the right.
constexpr int kGridLine = 1;

// Glyphs that reach deepest below the baseline; a hinted underscore may sit
// below the descent the font declares.
const QString kDeepGlyphs = QStringLiteral("_gjpqy,;");

// The least height, from `height` up, of a cell whose line of text in
// `font` shows whole. The style centres the line, of fractional height, in
// the cell and rounds where its baseline lands, so the room below the
// baseline grows by half a pixel with each pixel of height; the baseline
// is taken as rounded up.
int ContentHeight(const QFont &font, int height) {
  const QFontMetricsF line(font);
  const QFontMetrics glyphs(font);
  const int below = std::max(glyphs.descent(), glyphs.tightBoundingRect(kDeepGlyphs).bottom() + 1);
  // Ends: the left side grows by half as much as the right.
  while (qCeil((height - line.height()) / 2 + line.ascent()) + below > height) ++height;
  return height;
}

}  // namespace

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const {
  QStyleOptionViewItem content(option);
  content.rect.adjust(0, 0, -kGridLine, -kGridLine);
  QStyledItemDelegate::paint(painter, content, index);
  painter->save();
  painter->setPen(QColor(208, 208, 208));
  painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  painter->restore();
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  QStyleOptionViewItem cell(option);
  initStyleOption(&cell, index);
  size.setHeight(ContentHeight(cell.font, size.height()));
  return size + QSize(kGridLine, kGridLine);
}

int GridDelegate::CellWidth(const QAbstractItemView *view, const QString &text) {
  QStyleOptionViewItem option;
  option.initFrom(view);
  option.font = view->font();
  option.fontMetrics = view->fontMetrics();
  option.features = QStyleOptionViewItem::HasDisplay;
  option.text = text;
  option.textElideMode = Qt::ElideNone;
  return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width() + kGridLine;
}

}  // namespace qnf
