#include "engine/ListFile.h"

#include <cerrno>

#include "platform/os/FileText.h"
#include "platform/os/FileWriter.h"

namespace qnf {

std::vector<std::string> ParseListText(const std::string &text) {
  std::vector<std::string> entries;
  std::string entry;
  bool open = false;  // characters seen since the last line end
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') break;
    if (c == '\r' || c == '\n') {
      entries.push_back(entry);
      entry.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    entry += c;
    open = true;
  }
  if (open) entries.push_back(entry);
  return entries;
}

std::string ListText(const std::vector<std::string> &entries) {
  std::string text;
  for (const auto &entry : entries) {
    text += entry;
    text += "\r\n";
  }
  return text;
}

ListFileState ReadListFile(const std::string &path, std::vector<std::string> &entries) {
  entries.clear();
  std::string text;
  if (!ReadFileText(path, text))
    return errno == ENOENT ? ListFileState::Missing : ListFileState::Unreadable;
  entries = ParseListText(text);
  return ListFileState::Read;
}

std::vector<std::string> ReadListFile(const std::string &path) {
  std::vector<std::string> entries;
  ReadListFile(path, entries);
  return entries;
}

bool WriteListFile(const std::string &path, const std::vector<std::string> &entries) {
  return ReplaceFile(path, ListText(entries));
}

}  // namespace qnf
