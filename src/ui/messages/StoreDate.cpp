#include "ui/messages/StoreDate.h"

#include <QLocale>
#include <cmath>

namespace qnf {

QDateTime StoreDateTime(double days) {
  if (!std::isfinite(days) || std::fabs(days) > 3.0e6) return QDateTime();
  const double whole = std::floor(days);
  const qint64 ms = std::llround((days - whole) * 86400000.0);
  const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
  return QDateTime(date, QTime(0, 0)).addMSecs(ms);
}

QString StoreDateText(double days) {
  if (days == 0) return QString();  // the store's "no readable date"
  const QDateTime when = StoreDateTime(days);
  if (!when.isValid()) return QString();
  const QLocale locale = QLocale::system();
  QString text = locale.toString(when.date(), QLocale::ShortFormat);
  if (when.time() != QTime(0, 0)) {
    // The long time format without its time-zone name.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    text += QLatin1Char(' ') + locale.toString(when.time(), format.trimmed());
  }
  return text;
}

}  // namespace qnf
