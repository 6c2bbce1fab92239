/*
 * Ends the run when a property fails and gives file-based targets a private folder with whole-file
 * reads and writes. Failing to make the folder throws, while errors in emptying or removing it are
 * dropped.
 */
#include "support/FuzzCheck.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

void FuzzCheckFailed(const char *condition, const char *file, int line, const std::string &explanation) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, condition);
  if (!explanation.empty()) std::fprintf(stderr, "%s\n", explanation.c_str());
  std::fflush(stderr);
  std::abort();
}

FuzzFolder::FuzzFolder(const std::string &name) {
  std::error_code error;
  std::filesystem::path base = "/dev/shm";
  // The folder may exist and still refuse writes, so both are tested before it is chosen.
  if (!std::filesystem::is_directory(base, error) || ::access(base.c_str(), W_OK) != 0)
    base = std::filesystem::temp_directory_path();
  std::string pattern = (base / ("qnf-fuzz-" + name + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so the pattern must be a writable buffer and afterwards
  // is the path itself.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in " + base.string());
  path_ = pattern;
}

FuzzFolder::~FuzzFolder() {
  // The overload taking an error code keeps the destructor from throwing.
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

void FuzzFolder::Empty() const {
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(path_, error))
    std::filesystem::remove_all(entry.path(), error);
}

std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
