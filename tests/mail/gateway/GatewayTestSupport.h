#pragma once
// What the gateway tests share: the fake gateway's install folder (its name
// holds a space and a semicolon), reading its record, and waiting on a
// condition with a deadline.

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

inline const std::string kFakeGatewayFolder = std::string(QNF_GATEWAY_BUILD_DIR) + "/gate way;bin";

inline std::vector<std::string> RecordLines(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool HasLine(const std::vector<std::string> &lines, const std::string &wanted) {
  for (const std::string &line : lines)
    if (line == wanted) return true;
  return false;
}

// Polls `condition` until it holds or `limit` has passed.
inline bool WaitFor(const std::function<bool()> &condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Children of this process that have ended but were not reaped.
inline int ZombieChildren() {
  int zombies = 0;
  DIR *proc = opendir("/proc");
  if (proc == nullptr) return -1;
  while (const dirent *item = readdir(proc)) {
    if (item->d_name[0] < '0' || item->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + item->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 1));
    char state = 0;
    long parent = 0;
    fields >> state >> parent;
    if (parent == static_cast<long>(getpid()) && state == 'Z') ++zombies;
  }
  closedir(proc);
  return zombies;
}
