// The program's folders from the environment.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "platform/os/AppFolders.h"

using namespace qnf;

namespace {

struct Env {
  const char *home;        // HOME
  const char *quenfold;    // QUENFOLD_HOME
  const char *dataHome;    // XDG_DATA_HOME
  const char *configHome;  // XDG_CONFIG_HOME
  const char *data;        // expected data folder, below the temporary folder
  const char *settings;    // expected settings folder
};

void Set(const char *name, const std::string &base, const char *value) {
  if (!value) {
    ::unsetenv(name);
  } else if (value[0] == '/') {
    ::setenv(name, (base + value).c_str(), 1);
  } else {
    ::setenv(name, value, 1);  // relative or empty: taken as given
  }
}

TEST(AppFolders, FoldersFromTheEnvironment) {
  const Env cases[] = {
      {"/h", "/q", "/d", "/c", "/q", "/c/quenfold"},
      {"/h", nullptr, "/d", "/c", "/d/quenfold", "/c/quenfold"},
      {"/h", nullptr, nullptr, nullptr, "/h/.local/share/quenfold", "/h/.config/quenfold"},
      {"/h", "relative", "also/relative", "", "/h/.local/share/quenfold", "/h/.config/quenfold"},
      {"/h", "/q/", "/d", "/c", "/q", "/c/quenfold"},
  };
  for (const Env &c : cases) {
    TempFolder base;
    Set("HOME", base.Path(), c.home);
    Set("QUENFOLD_HOME", base.Path(), c.quenfold);
    Set("XDG_DATA_HOME", base.Path(), c.dataHome);
    Set("XDG_CONFIG_HOME", base.Path(), c.configHome);
    std::string error;
    EXPECT_EQ(AppFolders::DataFolder(&error), base.Path() + c.data) << error;
    EXPECT_EQ(AppFolders::SettingsFolder(&error), base.Path() + c.settings) << error;
    EXPECT_EQ(ModeOf(base.Path() + c.data), 0700u);
    EXPECT_EQ(ModeOf(base.Path() + c.settings), 0700u);
  }
}

TEST(AppFolders, AFileInTheWayIsAnError) {
  TempFolder base;
  WriteWholeFile(base.File("q"), "");
  ::setenv("QUENFOLD_HOME", base.File("q").c_str(), 1);
  std::string error;
  EXPECT_EQ(AppFolders::DataFolder(&error), "");
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

// The program's socket goes to the runtime folder only where no one else
// could have planted a socket under its name; else to the settings folder.
TEST(AppFolders, RuntimeFolderOnlyWhenPrivate) {
  struct Case {
    const char *name;
    const char *runtime;  // XDG_RUNTIME_DIR, below the temporary folder
    unsigned mode;        // of the folder "/r" made there
    bool used;            // the runtime folder is the answer
  };
  const Case cases[] = {
      {"private", "/r", 0700, true},
      {"private, with a trailing slash", "/r/", 0700, true},
      {"others may enter", "/r", 0711, false},
      {"the group may write", "/r", 0770, false},
      {"a link to it", "/link", 0700, false},
      {"missing", "/none", 0700, false},
      {"relative", "r", 0700, false},
      {"unset", nullptr, 0700, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder base;
    ASSERT_EQ(::mkdir(base.File("r").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(base.File("r").c_str(), c.mode), 0);
    ASSERT_EQ(::symlink(base.File("r").c_str(), base.File("link").c_str()), 0);
    Set("XDG_RUNTIME_DIR", base.Path(), c.runtime);
    Set("XDG_CONFIG_HOME", base.Path(), "/c");
    std::string error;
    EXPECT_EQ(AppFolders::RuntimeFolder(&error), c.used ? base.File("r") : base.Path() + "/c/quenfold")
        << error;
  }
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(AppFolders, InstallFolderHoldsTheRunningProgram) {
  std::string folder = AppFolders::InstallFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(::access((folder + "/config_tests").c_str(), X_OK), 0) << folder;
}

}  // namespace
