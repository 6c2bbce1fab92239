// What the fuzz targets share: a failed property stops the run (libFuzzer
// then keeps the input), and a private folder for targets that need files.
#pragma once

#include <string>

// Stops the run with the property that failed when condition is false.
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))

// The same, telling what explains the failure.
#define FUZZ_CHECK_SAYING(condition, explanation)                                         \
  ((condition) ? static_cast<void>(0)                                                      \
               : FuzzCheckFailed(#condition, __FILE__, __LINE__, std::string(explanation)))

[[noreturn]] void FuzzCheckFailed(const char *condition, const char *file, int line,
                                  const std::string &explanation = std::string());

// A folder of this process's own, made on first use on a memory file system
// when there is one (a target that saves files syncs them, which on disk
// would slow the fuzzing down a hundredfold), and removed when the process
// ends.
class FuzzFolder {
 public:
  explicit FuzzFolder(const std::string &name);
  ~FuzzFolder();
  FuzzFolder(const FuzzFolder &) = delete;
  FuzzFolder &operator=(const FuzzFolder &) = delete;

  const std::string &Path() const { return path_; }
  std::string File(const std::string &name) const { return path_ + "/" + name; }
  // Removes everything in the folder.
  void Empty() const;

 private:
  std::string path_;
};

// The bytes of a file ("" when it cannot be read), and writing them.
std::string ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::string &bytes);
