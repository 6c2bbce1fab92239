#include "config/ConfigReader.h"

#include <cstring>

#include "config/SettingNames.h"
#include "config/StorableTree.h"

namespace qnf {

namespace {

enum class Kind { Account, Options, SmtpServer, FilterRules, Other };

// As the readers tell them: accounts by their exact name, the options and
// their parts as a path step finds them.
Kind KindOf(const TalqElement *element) {
  const char *name = element->lpszName;
  if (std::strcmp(name, setting::kEmailAccount) == 0) return Kind::Account;
  if (TalqNameBegins(name, setting::kOptions)) return Kind::Options;
  if (TalqNameBegins(name, setting::kSmtpServer)) return Kind::SmtpServer;
  if (TalqNameBegins(name, setting::kFilterRules)) return Kind::FilterRules;
  return Kind::Other;
}

// Whether a configuration element stands anywhere below element.
bool HoldsConfiguration(const TalqElement *element) {
  for (int32_t i = 0; i < element->nEntries; ++i) {
    const TalqEntry &entry = element->pEntries[i];
    if (entry.nKind != TalqEntryElement || !entry.pElement->lpszName) continue;
    if (KindOf(entry.pElement) != Kind::Other || HoldsConfiguration(entry.pElement)) return true;
  }
  return false;
}

// The top element read as QNF_CONFIGURATION; null when a new one is needed.
const TalqElement *FindTop(TalqElement *root, bool *renamed) {
  *renamed = false;
  if (const TalqElement *named = TalqFindPath(root, setting::kConfiguration)) return named;
  int32_t cursor = 0;
  while (const TalqElement *element = TalqNextElement(root, &cursor)) {
    if (KindOf(element) == Kind::Other && HoldsConfiguration(element)) {
      *renamed = true;
      return element;
    }
  }
  return nullptr;
}

void CopyAttributes(const TalqElement *from, TalqElement *to) {
  for (int32_t i = 0; i < from->nEntries; ++i)
    if (from->pEntries[i].nKind == TalqEntryAttribute) TalqAppendCopy(to, &from->pEntries[i]);
}

// Copies the salvaged tree into a new document, putting each configuration
// element in its place.
class Placer {
 public:
  Placer(const TalqElement *top, bool renamed) : top_(top), renamed_(renamed) {}

  ConfigReading Place(const TalqElement *root) {
    reading_.Document.reset(TalqNewRoot());
    Content(root, reading_.Document.get());
    reading_.ConfigRoot = topCopy_;
    return std::move(reading_);
  }

  bool Moved() const { return moved_; }

 private:
  TalqElement *Top() {
    if (!topCopy_) {
      const char *name = top_ && !renamed_ ? top_->lpszName : setting::kConfiguration;
      topCopy_ = TalqAppendElement(reading_.Document.get(), name, 0, nGrowBy);
    }
    return topCopy_;
  }

  // The one OPTIONS, named as the first one read when it is made for that
  // one, unless the name could not be stored (the parts of the options it
  // holds would go with it).
  TalqElement *Options(const TalqElement *first = nullptr) {
    if (!optionsCopy_) {
      const bool sameName = first && StorableElementName(first->lpszName);
      if (first && !sameName) moved_ = true;
      optionsCopy_ = TalqAppendElement(Top(), sameName ? first->lpszName : setting::kOptions, 0, nGrowBy);
    }
    return optionsCopy_;
  }

  // One element moved from where it stood; its copy is already named.
  void Note(const TalqElement *copy, const TalqElement *stoodIn) {
    moved_ = true;
    const std::string where =
        stoodIn->pParent ? "inside " + ElementLabel(stoodIn) : std::string("outside ") + setting::kConfiguration;
    reading_.Notices.push_back(ElementLabel(copy) + " stood " + where + "; it was moved back into its place.");
  }

  // Attributes are copied with their element.
  void Content(const TalqElement *from, TalqElement *to) {
    for (int32_t i = 0; i < from->nEntries; ++i) {
      const TalqEntry &entry = from->pEntries[i];
      if (entry.nKind == TalqEntryElement)
        Element(entry.pElement, from, to);
      else if (entry.nKind != TalqEntryAttribute)
        TalqAppendCopy(to, &entry);
    }
  }

  // A copy of element with its attributes in home, noted when parent, where
  // it stood, is not its place.
  TalqElement *Put(const TalqElement *element, TalqElement *home, const TalqElement *parent,
                   const TalqElement *place) {
    TalqElement *copy = TalqAppendElement(home, element->lpszName, element->bDeclaration, nGrowBy);
    CopyAttributes(element, copy);
    if (parent != place) Note(copy, parent);
    return copy;
  }

  void Element(const TalqElement *element, const TalqElement *parent, TalqElement *to) {
    if (element == top_) {
      CopyAttributes(element, Top());
      Content(element, Top());
      return;
    }
    TalqElement *copy = nullptr;
    switch (element->lpszName ? KindOf(element) : Kind::Other) {
      case Kind::Account:
        copy = Put(element, Top(), parent, top_);
        break;
      case Kind::Options:
        copy = Options(options_ ? nullptr : element);
        if (options_) {
          // What a second OPTIONS holds joins the first; its own values
          // would only stand in the first one's way.
          moved_ = true;
          reading_.Notices.push_back("A second OPTIONS element was found; what it holds was moved into the first, "
                                     "and its own values were left out.");
        } else {
          options_ = element;
          CopyAttributes(element, copy);
          if (parent != top_) Note(copy, parent);
        }
        break;
      case Kind::SmtpServer:
      case Kind::FilterRules:
        copy = Put(element, Options(), parent, options_);
        break;
      case Kind::Other:
        copy = Put(element, to, parent, parent);
        break;
    }
    Content(element, copy);
  }

  const TalqElement *top_;
  const bool renamed_;
  const TalqElement *options_ = nullptr;  // the first OPTIONS read
  TalqElement *topCopy_ = nullptr;
  TalqElement *optionsCopy_ = nullptr;
  bool moved_ = false;
  ConfigReading reading_;
};

void Join(std::string &reasons, const std::string &reason) {
  if (!reasons.empty()) reasons += "; ";
  reasons += reason;
}

std::string DamageText(const TalqSalvageResults &results) {
  std::string text = results.nError == TalqErrZeroByte
                         ? std::string("it holds a byte that reads as zero")
                         : "it does not parse: error " + std::to_string(results.nError);
  text += " at line " + std::to_string(results.nLine) + ", column " + std::to_string(results.nColumn);
  if (results.nDamages > 1) text += ", and " + std::to_string(results.nDamages - 1) + " more damaged place(s)";
  return text;
}

}  // namespace

ConfigReading ReadConfigText(const char *text, size_t length) {
  TalqSalvageResults results{};
  TalqDocument salvaged(TalqSalvageText(text, length, &results));
  std::string damage;
  if (results.nDamages)
    Join(damage, DamageText(results));
  else if (!results.bComplete)
    Join(damage, "it ends before its last element");

  bool renamed = false;
  const TalqElement *top = FindTop(salvaged.get(), &renamed);
  if (!top && !HoldsConfiguration(salvaged.get())) {
    ConfigReading nothing;
    Join(damage, "it holds no QNF_CONFIGURATION element");
    nothing.Damage = damage;
    return nothing;
  }
  Placer placer(top, renamed);
  ConfigReading reading = placer.Place(salvaged.get());
  if (!top)
    Join(damage, "it holds no QNF_CONFIGURATION element, only what belongs in one");
  else if (renamed)
    Join(damage, "the name of its QNF_CONFIGURATION element is damaged");
  if (placer.Moved()) Join(damage, "some of its elements stood out of their place");
  reading.Damage = damage;
  return reading;
}

}  // namespace qnf
