// Every list of the program drawn with a grid: an underscore (and a
// descender) in a row is drawn whole, above the grid line below the row, in
// the font the list has and in a sweep of families and sizes, selected or
// not.
//
// Each cell is drawn twice, once with "A_" and once with "A" (nothing
// after the underscore, so nothing else moves): the pixels that differ are
// the underscore as the list shows it, which must be as many rows tall as
// the underscore drawn alone in that font, and must end above the grid
// line, which is still drawn.

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

#include "PromptedBoxes.h"
#include "UiTestFolders.h"
#include "ui/accounts/TfrmAccountsList.h"
#include "ui/check/TfrmMessage.h"
#include "ui/common/GridDelegate.h"
#include "ui/main/TfrmMain.h"

namespace {

const QColor kGrid(208, 208, 208);
const QString kPlain = QStringLiteral("A");
// What follows kPlain in the other drawing: the underscore, and glyphs
// that reach below the baseline.
const QStringList kDeepGlyphs = {QStringLiteral("_"), QStringLiteral("g"), QStringLiteral("y")};

// The pixel rows the ink of `glyph` covers when drawn alone in `font`.
int InkRows(const QFont &font, const QString &glyph) {
  const QFontMetrics metrics(font);
  QImage image(metrics.horizontalAdvance(glyph) + 8, 2 * metrics.height() + 8, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(4, 4 + metrics.height(), glyph);
  }
  int rows = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != Qt::white) {
        ++rows;
        break;
      }
  return rows;
}

QImage Drawn(QTreeWidget *list, QTreeWidgetItem *row, const QString &text) {
  for (int column = 0; column < list->columnCount(); ++column) row->setText(column, text);
  return list->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The rows of `cell` in which `a` and `b` differ.
QList<int> DifferingRows(const QImage &a, const QImage &b, const QRect &cell) {
  QList<int> rows;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        rows << y;
        break;
      }
  return rows;
}

// Checks the first row of `list` in its font now; notes every fault under
// `where`.
void CheckUnderscores(QTreeWidget *list, const QString &where, QStringList &faults) {
  list->clear();
  auto *row = new QTreeWidgetItem;
  list->addTopLevelItem(row);
  // Every cell wide enough for its text: what is checked here is the
  // height of the row, not the width of its columns.
  for (int column = 0; column < list->columnCount(); ++column)
    list->header()->resizeSection(column, qnf::GridDelegate::CellWidth(list, kPlain + "__") + 8);
  for (bool selected : {false, true}) {
    row->setSelected(selected);
    const QImage plain = Drawn(list, row, kPlain);
    for (const QString &glyph : kDeepGlyphs) {
      const int inkRows = InkRows(list->font(), glyph);
      const QImage deep = Drawn(list, row, kPlain + glyph);
      for (int column = 0; column < list->columnCount(); ++column) {
        const QRect cell = list->visualRect(list->model()->index(0, column));
        const QString at = QStringLiteral("%1, %2, \"%3\" in column %4")
                               .arg(where, selected ? "selected" : "not selected", glyph)
                               .arg(column);
        const QList<int> rows = DifferingRows(deep, plain, cell);
        const int grid = cell.bottom();
        if (rows.size() < inkRows)
          faults << QStringLiteral("%1: %2 of its %3 pixel rows show (row %4..%5, grid at %6)")
                        .arg(at)
                        .arg(rows.size())
                        .arg(inkRows)
                        .arg(cell.top())
                        .arg(cell.bottom())
                        .arg(grid);
        if (!rows.isEmpty() && rows.last() >= grid)
          faults << QStringLiteral("%1: it reaches the grid line (%2)").arg(at).arg(grid);
        // The grid is drawn below the row, beside the text.
        if (glyph == kDeepGlyphs.first() && QColor(plain.pixel(cell.left() + 1, grid)) != kGrid)
          faults << QStringLiteral("%1: no grid line under the row").arg(at);
      }
    }
  }
}

// The families to sweep: those of the machine that draw Latin text.
QStringList Families() {
  QStringList families;
  for (const QString &family : QFontDatabase::families(QFontDatabase::Latin))
    if (!QFontDatabase::isPrivateFamily(family) && !QFontDatabase::isBitmapScalable(family) &&
        QFontDatabase::isSmoothlyScalable(family))
      families << family;
  return families;
}

// Checks `list` in the font it has, then in each family and size of the
// sweep, and gives it its own font back.
void Sweep(QTreeWidget *list, const QString &name, QStringList &faults) {
  const QFont own = list->font();
  CheckUnderscores(list, name + " in its own font", faults);
  for (const QString &family : Families()) {
    for (int points : {6, 7, 8, 9, 10, 11, 12, 14, 16, 20}) {
      QFont font(family);
      font.setPointSize(points);
      list->setFont(font);
      CheckUnderscores(list, QStringLiteral("%1 in %2 %3").arg(name, family).arg(points), faults);
    }
  }
  list->setFont(own);
}

}  // namespace

class GridRowsTest : public QObject {
  Q_OBJECT
 private slots:
  void underscoresShowAboveTheGrid_data() {
    QTest::addColumn<QString>("list");
    QTest::newRow("message list") << "main window listMessages";
    QTest::newRow("accounts list") << "accounts list listAccounts";
    QTest::newRow("check dialog") << "check dialog listAccounts";
  }
  void underscoresShowAboveTheGrid() {
    QFETCH(QString, list);
    QVERIFY(Families().size() >= 2);
    UiTestFolders folders;
    Boxes boxes;
    qnf::TfrmMain main(folders.Folders());
    QStringList faults;
    const auto open = [&](QWidget *window, const char *name) {
      window->show();
      QVERIFY(QTest::qWaitForWindowExposed(window));
      auto *view = window->findChild<QTreeWidget *>(name);
      QVERIFY(view);
      QVERIFY(qobject_cast<qnf::GridDelegate *>(view->itemDelegate()));
      Sweep(view, list, faults);
    };
    if (list.startsWith("main")) {
      open(&main, "listMessages");
    } else if (list.startsWith("accounts")) {
      qnf::TfrmAccountsList accounts(main, {}, &main);
      open(&accounts, "listAccounts");
    } else {
      // Shown without starting a check.
      qnf::TfrmMessage check(main, &main);
      check.Activated = true;
      open(&check, "listAccounts");
      check.CloseAllowed = true;
    }
    QVERIFY2(faults.isEmpty(), qPrintable("\n" + faults.join("\n")));
  }
};

QTEST_MAIN(GridRowsTest)
#include "GridRowsTest.moc"
