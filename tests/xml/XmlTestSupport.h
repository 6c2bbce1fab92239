// Helpers for the XML and configuration tests: a compact dump of a tree and
// a temporary folder.
#pragma once

#include <string>

#include "xml/TalqXML.h"

// One line per tree: an element is Name(entries), a declaration ?Name(...),
// a cleared element ~, an attribute @name or @name=value, a text T'...',
// a verbatim section V'open|text|close'. The root writes its entries only.
std::string DumpTree(const TalqElement *pElement);

// Parses text and returns the document (null on error).
TalqDocument Parse(const std::string &text, TalqResults *pResults = nullptr);

// A fresh folder under the system's temporary folder, removed with all its
// content when the object goes.
class TempFolder {
 public:
  TempFolder();
  // The same under base.
  explicit TempFolder(const std::string &base);
  ~TempFolder();
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  const std::string &Path() const { return path_; }
  std::string File(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A folder on a memory file system (/dev/shm) when there is one, else the
// system's temporary folder: for tests that save thousands of files, which
// on a disk would wait for every sync.
std::string MemoryFolderBase();

std::string ReadWholeFile(const std::string &path);
void WriteWholeFile(const std::string &path, const std::string &content);
