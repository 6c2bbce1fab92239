/*
 * Opens the fake provider library, resolves three of its control functions and clears its recorded
 * state in the constructor. A test then queues result codes for a named entry point and later
 * reads the log back, one string per recorded call. The library handle is held until destruction,
 * so the log outlives a session that closes its own handle.
 */
#pragma once
// Reaches the recording fake provider that a CMapiSession under test loads:
// the test opens the same library file first, so both share its state.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

class FakeProvider {
 public:
  explicit FakeProvider(const std::string &folder) : Folder(folder) {
    Library = dlopen((folder + "/libqnfmapi.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failed load leaves the function pointers null, which Ready reports. Script and Calls go
    // through them unchecked, so assert Ready first.
    if (Library == nullptr) return;
    Reset = reinterpret_cast<void (*)()>(dlsym(Library, "FakeMapiReset"));
    ScriptFn = reinterpret_cast<void (*)(const char *, std::uint32_t)>(
        dlsym(Library, "FakeMapiScript"));
    LogFn = reinterpret_cast<const char *(*)()>(dlsym(Library, "FakeMapiLog"));
    if (Reset != nullptr) Reset();
  }
  ~FakeProvider() {
    if (Library != nullptr) dlclose(Library);
  }
  FakeProvider(const FakeProvider &) = delete;
  FakeProvider &operator=(const FakeProvider &) = delete;

  bool Ready() const {
    return Library != nullptr && Reset != nullptr && ScriptFn != nullptr && LogFn != nullptr;
  }
  void Script(const char *entry, std::vector<std::uint32_t> results) {
    for (std::uint32_t result : results) ScriptFn(entry, result);
  }
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    std::istringstream lines(LogFn());
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
  }

  std::string Folder;

 private:
  void *Library = nullptr;
  void (*Reset)() = nullptr;
  void (*ScriptFn)(const char *, std::uint32_t) = nullptr;
  const char *(*LogFn)() = nullptr;
};
