#pragma once
// A private temporary folder for one test, removed with everything in it
// when the object goes.

#include <string>

namespace qnf::test {

class TempDir {
 public:
  // Makes a new folder under $TMPDIR (or /tmp) whose name begins with
  // `prefix`; throws std::runtime_error when it cannot be made. The folder
  // is 0700 as mkdtemp makes it.
  explicit TempDir(const std::string &prefix = "qnf");
  // The same under the folder `base` instead.
  TempDir(const std::string &prefix, const std::string &base);
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(const std::string &name) const;

 private:
  std::string path_;
};

// Removes a folder tree; errors are ignored (a test's clean-up must not
// fail the test).
void RemoveTree(const std::string &path);

// Writes `content` to `path` whole; throws std::runtime_error on failure.
void WriteWholeFile(const std::string &path, const std::string &content);
// Reads `path` whole; throws std::runtime_error on failure.
std::string ReadWholeFile(const std::string &path);

}  // namespace qnf::test
