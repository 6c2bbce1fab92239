#include "engine/LanguageVerdict.h"

#include "config/OptionsValues.h"
#include "engine/MessageText.h"
#include "platform/text/AsciiText.h"

#include <vector>

namespace qnf {

namespace {

const char *const kChineseCharsets[] = {"euc-cn", "gb2312", "big5", "euc-tw"};
const char *const kKoreanCharsets[] = {"ks_c_5601-1987", "ksc5601", "iso-2022-kr", "euc-kr"};
const char *const kJapaneseCharsets[] = {"euc-jp", "iso-2022-jp", "shift_jis"};

// The places a character-set name is looked for, upper-cased once.
struct CharsetPlaces {
  explicit CharsetPlaces(const MailMessage &message)
      : CharSet(ascii::Upper(message.CharSet)), Body(ascii::Upper(LinesText(message.Body))) {
    for (const auto &part : message.MessageParts) {
      PartTypes.push_back(ascii::Upper(part.ContentType));
      PartBodies.push_back(part.PartKind == MessagePart::Kind::Text
                               ? ascii::Upper(LinesText(part.Body))
                               : std::string());
    }
  }

  bool Names(const std::string &name) const {
    const std::string wanted = ascii::Upper(name);
    const std::string named = "CHARSET=" + wanted;
    if (CharSet.find(wanted) != std::string::npos) return true;
    if (Body.find(named) != std::string::npos) return true;
    for (std::size_t i = 0; i < PartTypes.size(); ++i) {
      if (PartTypes[i].find(wanted) != std::string::npos) return true;
      // Only text parts have a body here; others are empty.
      if (PartBodies[i].find(named) != std::string::npos) return true;
    }
    return false;
  }

  std::string CharSet;
  std::string Body;
  std::vector<std::string> PartTypes;
  std::vector<std::string> PartBodies;
};

template <std::size_t N>
bool AnyNamed(const CharsetPlaces &places, const char *const (&names)[N]) {
  for (const char *name : names)
    if (places.Names(name)) return true;
  return false;
}

}  // namespace

LanguageRules LanguageRules::FromConfiguration(TalqElement *configRoot) {
  // A missing OPTIONS or FILTER_RULES reads as every rule off.
  return FromOptions(ReadOptions(configRoot).Values);
}

LanguageRules LanguageRules::FromOptions(const OptionsValues &options) {
  LanguageRules rules;
  rules.DenyAsian = options.FilterAsian;
  rules.DenyChinese = options.FilterChinese;
  rules.DenyKorean = options.FilterKorean;
  rules.DenyJapanese = options.FilterJapanese;
  return rules;
}

LanguageRules LanguageRules::FirstRun() {
  LanguageRules rules;
  rules.DenyAsian = rules.DenyChinese = rules.DenyKorean = rules.DenyJapanese = true;
  return rules;
}

std::size_t HighBitCount(const std::string &text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if (c >= 0x80) ++count;
  return count;
}

bool CharsetUsed(const MailMessage &message, const std::string &name) {
  return CharsetPlaces(message).Names(name);
}

Verdict LanguageVerdict(const MailMessage &message, const LanguageRules &rules) {
  if (rules.DenyAsian) {
    const std::string subject = message.HeaderValue("Subject");
    // More than half of the bytes: count / length > 0.5, kept in integers.
    if (!subject.empty() && 2 * HighBitCount(subject) > subject.size()) return vdSpam;
    if (HighBitCount(message.HeaderValue("From")) >= 2) return vdSpam;
  }
  if (!rules.DenyChinese && !rules.DenyKorean && !rules.DenyJapanese) return vdUndecided;
  const CharsetPlaces places(message);
  if (rules.DenyChinese && AnyNamed(places, kChineseCharsets)) return vdSpam;
  if (rules.DenyKorean && AnyNamed(places, kKoreanCharsets)) return vdSpam;
  if (rules.DenyJapanese && AnyNamed(places, kJapaneseCharsets)) return vdSpam;
  return vdUndecided;
}

Verdict LanguageVerdict(const MailMessage &message, TalqElement *configRoot) {
  return LanguageVerdict(message, LanguageRules::FromConfiguration(configRoot));
}

}  // namespace qnf
