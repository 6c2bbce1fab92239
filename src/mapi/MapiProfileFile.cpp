#include "mapi/MapiProfileFile.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qnf::mapi {
namespace {

constexpr char kProfileFileName[] = "mapi-profiles";
// A profile file is a few lines; anything far larger is not one.
constexpr long kMaxProfileFileSize = 1 << 20;

bool IsAbsolute(const char *path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::string SettingsFolder() {
  const char *config = std::getenv("XDG_CONFIG_HOME");
  if (IsAbsolute(config)) return std::string(config) + "/quenfold";
  const char *home = std::getenv("HOME");
  if (IsAbsolute(home)) return std::string(home) + "/.config/quenfold";
  return "";
}

std::vector<MapiProfile> ReadProfiles(const std::string &settingsFolder) {
  std::vector<MapiProfile> profiles;
  if (settingsFolder.empty()) return profiles;
  const std::string path = settingsFolder + "/" + kProfileFileName;
  std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rbe"), &std::fclose);
  if (!file) return profiles;

  std::string text;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    text.append(chunk, got);
    if (text.size() > static_cast<std::size_t>(kMaxProfileFileSize)) return {};
  }
  if (std::ferror(file.get())) return {};

  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    MapiProfile profile{line.substr(0, equals), line.substr(equals + 1)};
    if (!IsAbsolute(profile.Maildir.c_str())) continue;
    if (profile.Name.find('\0') != std::string::npos ||
        profile.Maildir.find('\0') != std::string::npos)
      continue;
    bool known = false;
    for (const MapiProfile &seen : profiles) known = known || seen.Name == profile.Name;
    if (!known) profiles.push_back(std::move(profile));
  }
  return profiles;
}

}  // namespace qnf::mapi
