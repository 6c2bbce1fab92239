#pragma once
// Sample messages and texts shared by the classification tests.

#include <string>
#include <vector>

#include "platform/message/MailMessage.h"

namespace qnf {

// The message file tests/fixtures/classify/<name>; fails the test when it
// cannot be read.
MailMessage LoadClassifyFixture(const std::string &name);
// The names of every .eml file in tests/fixtures/classify, sorted.
std::vector<std::string> ClassifyFixtureNames();

// Texts for checks that must hold on any text: the fixtures' body texts,
// stripped texts and header values, and deterministic random texts woven
// from the words and punctuation of the rule patterns, so that many rows
// match somewhere and many do not.
std::vector<std::string> SampleTexts();

}  // namespace qnf
