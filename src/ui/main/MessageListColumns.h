#pragma once
// The columns of the main window's message list: From, Subject, Sent Date
// and Size, each with the width it opens with and the least the user can
// drag it to.

class QTreeWidget;

namespace qnf {

// Sizes the four columns and keeps each at or above its least width from
// then on. The date column opens wide enough for the widest date text the
// list can show in the list's font and the system's date format (a long
// month name, a two-digit day, a time of day), and for its header; the
// others open at their fixed widths.
void SizeMessageListColumns(QTreeWidget *list);

}  // namespace qnf
