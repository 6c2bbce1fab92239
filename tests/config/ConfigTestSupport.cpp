#include "ConfigTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

std::string Scrambled(std::string text) {
  for (char &c : text) c = static_cast<char>(c ^ static_cast<char>(qnf::kScrambleByte));
  return text;
}

std::string UnscrambledFile(const std::string &path) { return Scrambled(ReadWholeFile(path)); }

std::vector<std::string> EntriesBeginningWith(const std::string &folder, const std::string &prefix) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

unsigned ModeOf(const std::string &path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

std::string FirstRunText() {
  return std::string("<QNF_CONFIGURATION VENDOR=\"") + qnf::kVendorText + "\">\n" +
         "\t<OPTIONS EMAIL_CLIENT=\"\" SIZE_LIMIT=\"100\">\n"
         "\t\t<SMTP_SERVER SERVER_NAME=\"\" SERVER_PORT=\"25\"/>\n"
         "\t\t<FILTER_RULES DENY_CHINESE=\"YES\" DENY_KOREAN=\"YES\" DENY_ASIAN=\"YES\" "
         "DENY_JAPANESE=\"YES\"/>\n"
         "\t</OPTIONS>\n"
         "</QNF_CONFIGURATION>\n";
}
