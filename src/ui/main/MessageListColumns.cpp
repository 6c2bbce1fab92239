#include "ui/main/MessageListColumns.h"

#include <QDate>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>

#include "engine/MessageStore.h"
#include "ui/common/GridDelegate.h"
#include "ui/messages/StoreDate.h"

namespace qnf {

namespace {

enum Column { kFrom = 0, kSubject = 1, kDate = 2, kSize = 3, kColumns = 4 };
const int kWidths[kColumns] = {120, 220, 90, 60};
const int kMinimums[kColumns] = {50, 150, 70, 50};

// The widest text the date column can hold: every month's name (short
// formats may spell it out), a two-digit day, and a time in the morning
// and in the afternoon (for formats with AM and PM).
int WidestDateWidth(const QTreeWidget *list) {
  const QDate epoch(1899, 12, 30);
  int widest = 0;
  for (int month = 1; month <= 12; ++month) {
    const double day = static_cast<double>(epoch.daysTo(QDate(2024, month, 28)));
    for (int seconds : {10 * 3600 + 58 * 60 + 58, 23 * 3600 + 58 * 60 + 58})
      widest = std::max(widest, GridDelegate::CellWidth(list, StoreDateText(day + seconds / 86400.0)));
  }
  return widest;
}

// The widest size text below 100 MB, written as the store writes sizes:
// eight digits of each kind in turn, as a font's digits need not be of one
// width.
int WidestSizeWidth(const QTreeWidget *list) {
  int widest = 0;
  for (std::uint64_t digit = 1; digit <= 9; ++digit) {
    const QString size = QString::fromStdString(MessageStore::FormatSize(digit * 11111111));
    widest = std::max(widest, GridDelegate::CellWidth(list, size));
  }
  return widest;
}

// The width across which the four columns fit: the list's inside, less
// the vertical scroll bar whether it shows or not, so that the columns
// need not change when enough rows arrive to bring it.
int Room(const QTreeWidget *list) {
  const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list->verticalScrollBar());
  return list->maximumViewportSize().width() - bar;
}

class ColumnFitter : public QObject {
 public:
  explicit ColumnFitter(QTreeWidget *list) : QObject(list), list_(list), header_(list->header()) {
    header_->setMinimumSectionSize(*std::min_element(std::begin(kMinimums), std::end(kMinimums)));
    header_->setStretchLastSection(false);
    Measure();
    Fit();
    list_->installEventFilter(this);
    connect(header_, &QHeaderView::sectionResized, this, &ColumnFitter::SectionResized);
    connect(list_->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
              if (parent.isValid()) return;
              if (MeasureRows(first, last)) Fit();
            });
  }

  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched != list_) return false;
    if (event->type() == QEvent::FontChange) {
      // Every text has another width now.
      Measure();
      Fit();
    } else if (event->type() == QEvent::Resize && !userSized_) {
      Fit();
    }
    return false;
  }

 private:
  // Measures, in the list's font now, the widest date and size texts and
  // every row's own.
  void Measure() {
    widest_[kDate] = WidestDateWidth(list_);
    widest_[kSize] = WidestSizeWidth(list_);
    rowNeed_[kDate] = rowNeed_[kSize] = 0;
    MeasureRows(0, list_->topLevelItemCount() - 1);
  }

  // Notes the widths the rows first..last need in the date and size
  // columns; true when one of them needs more than its column has.
  bool MeasureRows(int first, int last) {
    bool wider = false;
    for (int row = first; row <= last; ++row) {
      const QTreeWidgetItem *item = list_->topLevelItem(row);
      if (!item) continue;
      for (int column : {kDate, kSize}) {
        const int need = GridDelegate::CellWidth(list_, item->text(column));
        rowNeed_[column] = std::max(rowNeed_[column], need);
        if (need > header_->sectionSize(column)) wider = true;
      }
    }
    return wider;
  }

  int Need(int column) const {
    return std::max({kWidths[column], widest_[column], rowNeed_[column], header_->sectionSizeHint(column)});
  }

  void Fit() {
    fitting_ = true;
    const int date = Need(kDate);
    const int size = Need(kSize);
    if (userSized_) {
      // The user's widths stay, but no date or size is cut.
      header_->resizeSection(kDate, std::max(header_->sectionSize(kDate), date));
      header_->resizeSection(kSize, std::max(header_->sectionSize(kSize), size));
    } else {
      const int rest = Room(list_) - date - size;
      const int subject = std::clamp(rest - kWidths[kFrom], kMinimums[kSubject], kWidths[kSubject]);
      const int from = std::clamp(rest - subject, kMinimums[kFrom], kWidths[kFrom]);
      header_->resizeSection(kFrom, from);
      header_->resizeSection(kSubject, subject);
      header_->resizeSection(kDate, date);
      header_->resizeSection(kSize, size);
    }
    fitting_ = false;
  }

  void SectionResized(int column, int, int size) {
    if (fitting_) return;
    userSized_ = true;
    if (column >= 0 && column < kColumns && size < kMinimums[column]) header_->resizeSection(column, kMinimums[column]);
  }

  QTreeWidget *list_;
  QHeaderView *header_;
  int widest_[kColumns] = {};
  int rowNeed_[kColumns] = {};
  bool fitting_ = false;
  bool userSized_ = false;
};

}  // namespace

void SizeMessageListColumns(QTreeWidget *list) { new ColumnFitter(list); }

}  // namespace qnf
