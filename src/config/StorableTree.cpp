#include "config/StorableTree.h"

#include <cstring>

#include "config/SettingNames.h"
#include "platform/text/AsciiText.h"

namespace qnf {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool HasControl(const char *text, bool allowLineBreaks) {
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (allowLineBreaks && (*p == '\t' || *p == '\n' || *p == '\r')) continue;
    if (IsControl(*p)) return true;
  }
  return false;
}

std::string Printable(const std::string &text) {
  std::string shown = text;
  for (char &c : shown)
    if (IsControl(static_cast<unsigned char>(c))) c = '?';
  return shown;
}

// Whether a value writes out and reads back as itself; why not.
bool StorableValue(const char *value, std::string &why) {
  if (!value) return true;
  const std::string text = value;
  if (HasControl(value, false)) {
    why = "holds a control character";
    return false;
  }
  const size_t n = text.size();
  if (n > 0 && (text[0] == '"' || text[0] == '\'')) {
    const char quote = text[0];
    if (text.find('"', 1) < n - 1) {
      why = "holds a double quote";
      return false;
    }
    if (n < 2 || text[n - 1] != quote || text.find(quote, 1) != n - 1) {
      why = quote == '"' ? "holds a double quote" : "holds a quote character";
      return false;
    }
    // Read past damage, a "<" in a value that ends in "=", or in one
    // between apostrophes, may begin a start tag that takes in what follows
    // the value (see TalqSalvageText).
    size_t last = n - 2;
    while (last > 0 && (text[last] == ' ')) --last;
    if (text.find('<') != std::string::npos && (text[last] == '=' || quote == '\'')) {
      why = "would not read back";
      return false;
    }
    return true;
  }
  if (text.find('"') != std::string::npos) {
    why = "holds a double quote";
    return false;
  }
  if (!TalqValueReadsBack(value)) {
    why = "is not quoted and would not read back";
    return false;
  }
  return true;
}

bool StorableName(const char *name, bool isElement, std::string &why) {
  if (HasControl(name, false)) {
    why = "holds a control character";
    return false;
  }
  if (!(isElement ? TalqElementNameReadsBack(name) : TalqNameReadsBack(name))) {
    why = "would not read back";
    return false;
  }
  return true;
}

void Check(TalqElement *element, const TalqElement *top, std::vector<UnstorablePiece> &found) {
  const TalqEntry *trailing = TalqTrailingText(element);
  bool afterText = false;  // the last content written was a text
  for (int32_t i = 0; i < element->nEntries; ++i) {
    TalqEntry &entry = element->pEntries[i];
    std::string why;
    bool storable = true;
    const bool followsText = afterText;
    if (entry.nKind == TalqEntryVerbatim || (entry.nKind == TalqEntryElement && entry.pElement->lpszName))
      afterText = false;
    if (entry.nKind == TalqEntryText && *entry.pText->lpszText) afterText = true;
    switch (entry.nKind) {
      case TalqEntryAttribute: {
        const TalqAttribute *attribute = entry.pAttribute;
        if (!attribute->lpszName) continue;
        storable = StorableName(attribute->lpszName, false, why) &&
                   (IsPasswordName(attribute->lpszName) || StorableValue(attribute->lpszValue, why));
        break;
      }
      case TalqEntryElement: {
        TalqElement *child = entry.pElement;
        if (!child->lpszName) continue;
        if (!StorableName(child->lpszName, true, why)) {
          found.push_back(UnstorablePiece{child, nullptr, why});
          continue;
        }
        Check(child, top, found);
        continue;
      }
      case TalqEntryText:
        if (element == top && *entry.pText->lpszText) {
          // Clearing an account or the options between two texts would
          // join them, and the file could not be saved any more.
          why = "has no place there";
          storable = false;
        } else if (HasControl(entry.pText->lpszText, true)) {
          why = "holds a control character";
          storable = false;
        } else if (!TalqTextReadsBack(entry.pText->lpszText) || &entry == trailing ||
                   // read past damage, a "<" in a text may begin a start tag
                   std::strchr(entry.pText->lpszText, '<') ||
                   (followsText && *entry.pText->lpszText)) {
          why = "would not read back";
          storable = false;
        }
        break;
      case TalqEntryVerbatim:
        if (entry.pVerbatim->lpszText && HasControl(entry.pVerbatim->lpszText, true)) {
          why = "holds a control character";
          storable = false;
        } else if (!TalqVerbatimReadsBack(entry.pVerbatim)) {
          why = "holds its own closing delimiter";
          storable = false;
        }
        break;
      default:
        continue;
    }
    if (!storable) found.push_back(UnstorablePiece{element, &entry, why});
  }
}

std::string Quoted(const char *text) { return "\"" + Printable(text ? text : "") + "\""; }

}  // namespace

bool IsPasswordName(const char *name) {
  return name && ascii::IEquals(name, setting::kPassword);
}

bool StorableQuotedValue(const std::string &text) {
  std::string why;
  return StorableValue(TalqQuote(text).c_str(), why);
}

bool StorableElementName(const char *name) {
  std::string why;
  return StorableName(name, true, why);
}

std::string ElementLabel(const TalqElement *element) {
  if (!element) return "the document";
  if (!element->pParent) return "the document";
  std::string label = Printable(element->lpszName ? element->lpszName : "");
  std::string why;
  std::string description = GetAttributeText(element, setting::kDescription);
  const TalqAttribute *attribute =
      TalqFindAttribute(const_cast<TalqElement *>(element), setting::kDescription);
  if (!description.empty() && StorableValue(attribute->lpszValue, why)) {
    label += " \"" + description + "\"";
  } else if (element->lpszName && std::strcmp(element->lpszName, setting::kEmailAccount) == 0) {
    int number = 0;
    int32_t cursor = 0;
    while (TalqElement *sibling = TalqNextElement(element->pParent, &cursor)) {
      if (std::strcmp(sibling->lpszName, element->lpszName) == 0) ++number;
      if (sibling == element) break;
    }
    label += " number " + std::to_string(number);
  }
  // Below the top element, the place is told from there.
  const TalqElement *parent = element->pParent;
  if (parent->pParent && parent->pParent->pParent) label = ElementLabel(parent) + "/" + label;
  return label;
}

std::string UnstorablePiece::Describe() const {
  const std::string where = ElementLabel(Element);
  if (!Entry) return "the element name " + Quoted(Element->lpszName) + " in " + ElementLabel(Element->pParent) + " " + Why;
  switch (Entry->nKind) {
    case TalqEntryAttribute: {
      const TalqAttribute *attribute = Entry->pAttribute;
      std::string name;
      if (!StorableName(attribute->lpszName, false, name))
        return "the attribute name " + Quoted(attribute->lpszName) + " of " + where + " " + Why;
      return "the value of " + std::string(attribute->lpszName) + " of " + where + " " + Why;
    }
    case TalqEntryText:
      return "a text in " + where + " " + Why;
    default:
      return "a verbatim section in " + where + " " + Why;
  }
}

std::vector<UnstorablePiece> FindUnstorable(TalqElement *document) {
  std::vector<UnstorablePiece> found;
  if (document) Check(document, TalqFindPath(document, setting::kConfiguration), found);
  return found;
}

void LeaveOut(const UnstorablePiece &piece, TalqElement *topElement) {
  if (!piece.Entry) {
    if (piece.Element == topElement) {
      TalqFreeString(topElement->lpszName);
      topElement->lpszName = TalqStrDup(setting::kConfiguration);
    } else {
      TalqClearElement(piece.Element);
    }
    return;
  }
  switch (piece.Entry->nKind) {
    case TalqEntryAttribute: {
      TalqAttribute *attribute = piece.Entry->pAttribute;
      std::string why;
      if (!StorableName(attribute->lpszName, false, why)) {
        TalqFreeAttribute(attribute);  // a nameless attribute is neither read nor written
      } else {
        TalqFreeString(attribute->lpszValue);
        attribute->lpszValue = TalqStrDup(TalqQuote("").c_str());
      }
      break;
    }
    case TalqEntryText:
      TalqFreeString(piece.Entry->pText->lpszText);
      piece.Entry->pText->lpszText = TalqStrDup("");
      break;
    case TalqEntryVerbatim:
      TalqFreeString(piece.Entry->pVerbatim->lpszText);
      piece.Entry->pVerbatim->lpszText = TalqStrDup("");
      break;
    default:
      break;
  }
}

}  // namespace qnf
