#include "XmlTestSupport.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

void DumpEntries(const TalqElement *pElement, std::string &out) {
  for (int32_t i = 0; i < pElement->nEntries; ++i) {
    const TalqEntry &entry = pElement->pEntries[i];
    if (i) out += ' ';
    switch (entry.nKind) {
      case TalqEntryAttribute:
        out += '@';
        out += entry.pAttribute->lpszName ? entry.pAttribute->lpszName : "";
        if (entry.pAttribute->lpszValue) {
          out += '=';
          out += entry.pAttribute->lpszValue;
        }
        break;
      case TalqEntryElement:
        out += DumpTree(entry.pElement);
        break;
      case TalqEntryText:
        out += "T'" + std::string(entry.pText->lpszText) + "'";
        break;
      case TalqEntryVerbatim:
        out += "V'" + std::string(entry.pVerbatim->lpszOpen) + "|" + entry.pVerbatim->lpszText + "|" +
               entry.pVerbatim->lpszClose + "'";
        break;
      default:
        out += "<empty>";
        break;
    }
  }
}

}  // namespace

std::string DumpTree(const TalqElement *pElement) {
  std::string out;
  if (!pElement) return "<null>";
  if (!pElement->pParent) {
    DumpEntries(pElement, out);
    return out;
  }
  if (!pElement->lpszName) return "~";
  if (pElement->bDeclaration) out += '?';
  out += pElement->lpszName;
  out += '(';
  DumpEntries(pElement, out);
  out += ')';
  return out;
}

TalqDocument Parse(const std::string &text, TalqResults *pResults) {
  return TalqDocument(TalqParseText(text.c_str(), pResults));
}

TempFolder::TempFolder() : TempFolder(std::filesystem::temp_directory_path().string()) {}

TempFolder::TempFolder(const std::string &base) {
  std::string pattern = (std::filesystem::path(base) / "qnf-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

std::string MemoryFolderBase() {
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path().string();
}

TempFolder::~TempFolder() {
  std::error_code error;
  // Give back write permission that a test may have taken away.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error)) ::chmod(it->path().c_str(), 0700);
  }
  ::chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, error);
}

std::string ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteWholeFile(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}
