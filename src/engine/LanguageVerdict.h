#pragma once
// The second classification step: the four language rules the user
// switches on in the options (FILTER_RULES under OPTIONS).

#include <cstddef>
#include <string>

#include "engine/Verdict.h"
#include "platform/message/MailMessage.h"

struct TalqElement;

namespace qnf {

struct OptionsValues;

// Which rules are on. A rule is on when its attribute of FILTER_RULES has a
// non-empty value (the options dialog writes "YES").
struct LanguageRules {
  bool DenyAsian = false;
  bool DenyChinese = false;
  bool DenyKorean = false;
  bool DenyJapanese = false;

  // Reads OPTIONS/FILTER_RULES below the configuration root; every rule is
  // off when either element is missing (also for a null root).
  static LanguageRules FromConfiguration(TalqElement *configRoot);
  // The rules the options' four FILTER_RULES flags switch on.
  static LanguageRules FromOptions(const OptionsValues &options);
  // The rules of a first run: all four on.
  static LanguageRules FirstRun();
};

// The number of bytes of 0x80 or above in `text`.
std::size_t HighBitCount(const std::string &text);

// True when the message names the character set `name` (letter case aside)
// in its CharSet, as "charset=" + name in its Body, or in a part: in the
// part's ContentType, or as "charset=" + name in the body of a text part.
bool CharsetUsed(const MailMessage &message, const std::string &name);

// vdSpam or vdUndecided, by the rules that are on: DenyAsian tests the raw
// Subject (more than half of its bytes 0x80 or above) and the raw From (two
// or more such bytes); the three character-set rules test their names with
// CharsetUsed.
Verdict LanguageVerdict(const MailMessage &message, const LanguageRules &rules);
// The same with the rules read from the configuration root.
Verdict LanguageVerdict(const MailMessage &message, TalqElement *configRoot);

}  // namespace qnf
