#pragma once
// The list box of a list dialog as the list file's entries: each row keeps
// its entry's bytes as item data and shows them as display text, so an
// entry that is not UTF-8 is written back exactly as it was read.
//
// Interface thread only. The load and save report their failures in a box.

#include <string>
#include <vector>

class QListWidget;

namespace qnf {

// Whether a list file can hold `entry` and read it back as one entry: no
// line break (CR or LF) and no NUL byte, which ends the reading.
bool IsListFileEntry(const std::string &entry);

// Appends one row for `entry`.
void AppendListEntry(QListWidget *list, const std::string &entry);
// The rows' entries, in list order.
std::vector<std::string> ListBoxEntries(const QListWidget *list);
// Removes the selected row, if any, and leaves nothing selected.
void DeleteSelectedEntry(QListWidget *list);

// The full path of the list file `name` in `folder`.
std::string ListFilePath(const std::string &folder, const char *name);

// Fills `list` (emptied first) from the file at `path`; a missing file is
// an empty list. False when the file exists but cannot be read.
bool LoadListBox(QListWidget *list, const std::string &path);
// The error box for a list file that exists but cannot be read.
void ReportUnreadableList(const std::string &path);

// Appends a typed entry: an empty one is not added, and one that the file
// cannot hold is refused after a notice. True when a row was added.
bool AddTypedEntry(QListWidget *list, const std::string &entry);
// Writes the rows to `path`, replacing the whole file. False, after the
// error box "Cannot create file <path>", when it cannot be written; the
// file is then unchanged.
bool SaveListReported(const QListWidget *list, const std::string &path);

}  // namespace qnf
