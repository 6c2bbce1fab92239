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
  ~TempFolder();
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  const std::string &Path() const { return path_; }
  std::string File(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadWholeFile(const std::string &path);
void WriteWholeFile(const std::string &path, const std::string &content);
