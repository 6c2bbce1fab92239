#pragma once
// A private settings folder (XDG_CONFIG_HOME) with a "mapi-profiles" file
// and a Maildir filled from tests/fixtures/mapi: three unread messages and
// one read one, for tests of the real provider.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace fs = std::filesystem;

class MaildirFixture : public ::testing::Test {
 protected:
  // Identifiers in walk order; the third is the read one.
  static constexpr const char *kFirst = "1700000001.M1P1.host";
  static constexpr const char *kSecond = "1700000002.M2P1.host";
  static constexpr const char *kRead = "1700000003.M3P1.host";
  static constexpr const char *kThird = "1700000004.M4P1.host";

  void SetUp() override {
    Config = Temp.Path() + "/config";
    Maildir = Temp.Path() + "/mail box";
    fs::create_directories(Config + "/quenfold");
    for (const char *sub : {"cur", "new", "tmp"}) fs::create_directories(Maildir + "/" + sub);
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    WriteProfiles("Local=" + Maildir + "\nOther=" + Temp.Path() + "/missing\n");
    Place("plain.eml", "new/" + std::string(kFirst));
    Place("quoted-printable.eml", "cur/" + std::string(kSecond) + ":2,F");
    Place("read.eml", "cur/" + std::string(kRead) + ":2,S");
    Place("multipart.eml", "new/" + std::string(kThird));
  }

  void WriteProfiles(const std::string &text) {
    WriteFile(Config + "/quenfold/mapi-profiles", text);
  }
  void Place(const std::string &fixture, const std::string &relative) {
    fs::copy_file(std::string(QNF_FIXTURES_MAPI_DIR) + "/" + fixture, Maildir + "/" + relative,
                  fs::copy_options::overwrite_existing);
  }
  // The file names of a sub-folder of the Maildir, sorted.
  std::vector<std::string> Names(const std::string &sub) const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &item : fs::directory_iterator(Maildir + "/" + sub, error))
      names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  qnf::test::TempDir Temp{"qnf-mapi"};
  std::string Config;
  std::string Maildir;
};
