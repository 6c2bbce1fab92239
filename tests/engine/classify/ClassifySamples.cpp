/*
 * Builds the texts shared by the classification tests: fixture messages, the texts taken from
 * them, and 120 generated ones. The generated texts draw their words from the patterns of four
 * rule tables, so editing a table changes them too. Sorted file names and a fixed seed keep the
 * result the same from run to run.
 */
#include "ClassifySamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <random>

#include "engine/MessageText.h"
#include "engine/TextStrip.h"
#include "engine/rules/RuleTypes.h"

namespace qnf {

namespace {

const std::string kFixtureDir = std::string(QNF_TEST_FIXTURES) + "/classify";

// Cuts each pattern into runs of letters, digits and blanks and keeps those of at least three
// characters: "\bact now\b" gives "act now", while "[a-z]" gives nothing. The table must end with
// a row whose Pattern is null.
template <typename Row>
void AddWords(const Row *table, std::vector<std::string> &words) {
  for (std::size_t row = 0; table[row].Pattern; ++row) {
    std::string word;
    for (const char *p = table[row].Pattern;; ++p) {
      const char c = *p;
      const bool part = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
      if (part && c != '\0') {
        word += c;
        continue;
      }
      // Runs before the check for the terminating NUL, so a word at the very end of a pattern is
      // kept.
      if (word.size() >= 3) words.push_back(word);
      word.clear();
      if (c == '\0') break;
      if (c == '\\' && p[1] != '\0') ++p;  // skip the escaped letter of \b, \s, ...
    }
  }
}

}  // namespace

MailMessage LoadClassifyFixture(const std::string &name) {
  MailMessage message;
  EXPECT_TRUE(message.LoadFromFile(kFixtureDir + "/" + name)) << name;
  return message;
}

std::vector<std::string> ClassifyFixtureNames() {
  std::vector<std::string> names;
  if (DIR *dir = ::opendir(kFixtureDir.c_str())) {
    while (const dirent *entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".eml") == 0) names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir promises no order, so sorting makes the list repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SampleTexts() {
  std::vector<std::string> texts;
  for (const auto &name : ClassifyFixtureNames()) {
    const MailMessage message = LoadClassifyFixture(name);
    const std::string body = BodyText(message);
    texts.push_back(body);
    texts.push_back(StrippedText(body));
    for (const auto &line : message.Headers) texts.push_back(line);
  }
  std::vector<std::string> words;
  AddWords(HeaderRules, words);
  AddWords(ExtraHeaderRules, words);
  AddWords(BodyRules, words);
  AddWords(TextRules, words);
  const std::vector<std::string> glue = {" ",  "\r\n", ".",  "-",   "@",  "://", "<",  ">",  "=",
                                         "\"", "http://", "$", "!", "1", "20",  "%41", ": ", "mailto:",
                                         "<a href=\"", "\">", "&#65;", "\t", "?", ",", "www."};
  // The raw output is reduced with % because the standard distributions may give different numbers
  // in different libraries.
  std::mt19937 random(20240601);
  for (int t = 0; t < 120; ++t) {
    std::string text;
    const int pieces = 20 + static_cast<int>(random() % 120);
    for (int i = 0; i < pieces; ++i) {
      text += words[random() % words.size()];
      text += glue[random() % glue.size()];
    }
    texts.push_back(text);
  }
  return texts;
}

}  // namespace qnf
