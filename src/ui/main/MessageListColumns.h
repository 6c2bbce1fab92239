#pragma once
// The columns of the main window's message list: From, Subject, Sent Date
// and Size, each with the width it opens with and the least the user can
// drag it to.

class QTreeWidget;

namespace qnf {

// Sizes the four columns and keeps each at or above its least width from
// then on.
//
// Sent Date and Size are sized to what they show, in the list's font: the
// widest text the system's date format gives (a long month name, a
// two-digit day, a time of day), the widest size below 100 MB (the size
// limit's largest is 10,000 KB), their headers and every row's own text.
// From and Subject open at their fixed widths, and the Subject column gives
// way, down to its least width, so that all four fit across the list
// without a horizontal scroll bar, room for the vertical one kept; where
// even that is not enough the From column gives way as well.
//
// The columns are fitted again whenever the list's size or font changes,
// until the user sizes a column by hand; from then on Sent Date and Size
// only widen, for a row or a font they would cut.
void SizeMessageListColumns(QTreeWidget *list);

}  // namespace qnf
