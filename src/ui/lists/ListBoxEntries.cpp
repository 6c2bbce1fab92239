/*
 * Fills a list box from a list file and writes it back without altering the entries' bytes. Each
 * row shows converted text but carries the original bytes under kEntryRole, and saving collects
 * those bytes, not the text. LoadListBox only returns false on an unreadable file, leaving the
 * message to ReportUnreadableList, while AddTypedEntry and SaveListReported show their own boxes.
 */
#include "ui/lists/ListBoxEntries.h"

#include <QListWidget>

#include "engine/ListFile.h"
#include "ui/common/DisplayText.h"
#include "ui/common/Prompter.h"

namespace qnf {

namespace {
constexpr int kEntryRole = Qt::UserRole;
}  // namespace

bool IsListFileEntry(const std::string &entry) {
  // The explicit length 3 keeps the NUL in the set; without it the string would end before that
  // byte.
  return entry.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

void AppendListEntry(QListWidget *list, const std::string &entry) {
  auto *row = new QListWidgetItem(ToDisplay(entry));
  row->setData(kEntryRole, QByteArray(entry.data(), static_cast<qsizetype>(entry.size())));
  list->addItem(row);
}

std::vector<std::string> ListBoxEntries(const QListWidget *list) {
  std::vector<std::string> entries;
  entries.reserve(static_cast<std::size_t>(list->count()));
  for (int i = 0; i < list->count(); ++i) {
    // A row added other than through AppendListEntry has no bytes here and would come out as an
    // empty entry.
    const QByteArray bytes = list->item(i)->data(kEntryRole).toByteArray();
    entries.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  return entries;
}

void DeleteSelectedEntry(QListWidget *list) {
  const QList<QListWidgetItem *> selected = list->selectedItems();
  if (selected.isEmpty()) return;
  // Deleting an item also takes it out of its list widget.
  delete selected.first();
  // Qt may move the selection to a neighbouring row; clearing it means a repeated call deletes
  // nothing until the user selects again.
  list->clearSelection();
}

std::string ListFilePath(const std::string &folder, const char *name) {
  // An empty folder gives the bare name; "lists" and "lists/" both give "lists/" plus the name.
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

bool LoadListBox(QListWidget *list, const std::string &path) {
  // Cleared before reading, so after a false result the box is empty, and saving it would write a
  // list without entries.
  list->clear();
  std::vector<std::string> entries;
  if (ReadListFile(path, entries) == ListFileState::Unreadable) return false;
  for (const std::string &entry : entries) AppendListEntry(list, entry);
  return true;
}

void ReportUnreadableList(const std::string &path) {
  Prompter::ShowError(QStringLiteral("Cannot read file %1").arg(ToDisplay(path)));
}

bool AddTypedEntry(QListWidget *list, const std::string &entry) {
  if (entry.empty()) return false;
  if (!IsListFileEntry(entry)) {
    // The file would read it back as more than one entry, or cut it short.
    ShowInfo(QStringLiteral("An entry cannot hold a line break."));
    return false;
  }
  AppendListEntry(list, entry);
  return true;
}

bool SaveListReported(const QListWidget *list, const std::string &path) {
  if (WriteListFile(path, ListBoxEntries(list))) return true;
  Prompter::ShowError(QStringLiteral("Cannot create file %1").arg(ToDisplay(path)));
  return false;
}

}  // namespace qnf
