#include "CheckTestSupport.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qnf::test {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qnf-check-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  for (const auto &entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void MakeUnwritable(const std::string &folder) {
  if (::geteuid() == 0) {
    std::filesystem::remove_all(folder);
    WriteFile(folder, "not a folder\n");
  } else {
    ::chmod(folder.c_str(), 0555);
  }
}

void MakeWritable(const std::string &folder) {
  if (std::filesystem::is_regular_file(folder)) std::filesystem::remove(folder);
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> FolderEntries(const std::string &folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto &entry : std::filesystem::directory_iterator(folder, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void RecordingHost::ShowStatus(const std::string &text) { Statuses.push_back(text); }
void RecordingHost::ShowStep(const std::string &text) { Steps.push_back(text); }
void RecordingHost::SetProgressMax(std::int32_t max) { ProgressMax = max; }
void RecordingHost::StepProgress() { ++ProgressPosition; }

void RecordingHost::AppendLog(const std::string &line, LogColour colour) {
  if (line.empty()) {
    Log.push_back({line, colour});
    return;
  }
  // "[HH:MM:SS] text"
  const bool prefixed = line.size() >= 11 && line[0] == '[' && line[3] == ':' && line[6] == ':' &&
                        line[9] == ']' && line[10] == ' ' &&
                        std::all_of(line.begin() + 1, line.begin() + 9,
                                    [](char c) { return c == ':' || (c >= '0' && c <= '9'); });
  if (!prefixed) {
    Faults.push_back("no time prefix: " + line);
    Log.push_back({line, colour});
    return;
  }
  Log.push_back({line.substr(11), colour});
}

void RecordingHost::MessageStored(const StoredMessage &message) { Stored.push_back(message); }

}  // namespace qnf::test
