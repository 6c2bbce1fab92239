#pragma once
// The date-time of the message store (days since 1899-12-30, local time,
// the fraction being the time of day) as the message list shows it.

#include <QDateTime>
#include <QString>

namespace qnf {

QDateTime StoreDateTime(double days);
// The short date, then a blank and the long time when the time of day is
// not midnight; empty for 0, which the store keeps for a message whose
// date could not be read.
QString StoreDateText(double days);

}  // namespace qnf
