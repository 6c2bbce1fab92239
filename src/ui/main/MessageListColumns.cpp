#include "ui/main/MessageListColumns.h"

#include <QDate>
#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "ui/common/GridDelegate.h"
#include "ui/messages/StoreDate.h"

namespace qnf {

namespace {

constexpr int kColumns = 4;
constexpr int kDateColumn = 2;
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

void FitDateColumn(QTreeWidget *list) {
  QHeaderView *header = list->header();
  header->resizeSection(kDateColumn, std::max({kWidths[kDateColumn], WidestDateWidth(list),
                                               header->sectionSizeHint(kDateColumn)}));
}

// Fits the date column again when the list's font changes, as a date that
// fitted at the old size may not at the new one.
class DateColumnFitter : public QObject {
 public:
  explicit DateColumnFitter(QTreeWidget *list) : QObject(list), list_(list) { list->installEventFilter(this); }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == list_ && event->type() == QEvent::FontChange) FitDateColumn(list_);
    return false;
  }

 private:
  QTreeWidget *list_;
};

}  // namespace

void SizeMessageListColumns(QTreeWidget *list) {
  QHeaderView *header = list->header();
  header->setMinimumSectionSize(*std::min_element(std::begin(kMinimums), std::end(kMinimums)));
  header->setStretchLastSection(false);
  for (int c = 0; c < kColumns; ++c) header->resizeSection(c, kWidths[c]);
  FitDateColumn(list);
  new DateColumnFitter(list);
  QObject::connect(header, &QHeaderView::sectionResized, header, [header](int column, int, int size) {
    if (column >= 0 && column < kColumns && size < kMinimums[column])
      header->resizeSection(column, kMinimums[column]);
  });
}

}  // namespace qnf
