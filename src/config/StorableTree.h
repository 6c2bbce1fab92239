// Which pieces of the configuration document can be written to the file
// and read back as they are, and how messages name the places in it.
//
// The writer escapes nothing and the file is scrambled with a control
// byte, so a name, value or text that the parser would read differently, or
// that holds a control character, must never reach the file: the loader
// leaves such pieces out of what it reads, and the save refuses a document
// that still holds one.
#pragma once

#include <string>
#include <vector>

#include "xml/TalqXML.h"

namespace qnf {

// Whether an attribute is a PASSWORD (letter case aside). Its value is
// written in the protected form, which any password can take, so its plain
// value is never checked.
bool IsPasswordName(const char *name);

// Whether text, written as a value in double quotes (TalqQuote), is stored
// and read back as it is: it holds neither a double quote nor a control
// character, and it holds no "<" when it ends in "=" (blanks aside), which
// a reading past damage could take for the start of a tag. The one rule
// for every value: the loader, the save and the dialogs that take typed
// values apply it alike.
bool StorableQuotedValue(const std::string &text);

// Whether an element of that name is stored and read back as it is.
bool StorableElementName(const char *name);

// How a message names an element: its name, an account's description (or,
// when it has none that can be shown, its number among the accounts), and
// the element above it below the top element, for example
// OPTIONS/SMTP_SERVER or EMAIL_ACCOUNT "Home". Control characters show as
// "?".
std::string ElementLabel(const TalqElement *element);

// One piece of the document that would not be stored as it is.
struct UnstorablePiece {
  TalqElement *Element = nullptr;  // where it is
  TalqEntry *Entry = nullptr;      // the attribute, text or section; null: the element's own name
  std::string Why;                 // "holds a control character", ...

  // For a message: "the value of ADDRESS of EMAIL_ACCOUNT "Home" holds a
  // double quote".
  std::string Describe() const;
};

// Every such piece below document, in document order; cleared elements
// are skipped, and so is what lies inside an element whose own name is one.
// A text directly inside the top element is one too: the writers clear
// accounts and the options there, and a cleared element between two texts
// would join them into one that the file cannot carry.
std::vector<UnstorablePiece> FindUnstorable(TalqElement *document);

// Takes the piece out of the document: a value becomes empty, an attribute
// with such a name goes, a text or section loses its text, and an element
// with such a name is cleared, except topElement, which is renamed
// QNF_CONFIGURATION so that the accounts it holds stay.
void LeaveOut(const UnstorablePiece &piece, TalqElement *topElement);

// Calls visit(element, attribute) for every named attribute of every
// element below element, cleared ones aside; stops at the first false.
template <typename Visit>
bool ForEachAttribute(TalqElement *element, Visit &visit) {
  for (int32_t i = 0; i < element->nEntries; ++i) {
    TalqEntry &entry = element->pEntries[i];
    if (entry.nKind == TalqEntryAttribute && entry.pAttribute->lpszName) {
      if (!visit(element, entry.pAttribute)) return false;
    } else if (entry.nKind == TalqEntryElement) {
      if (!ForEachAttribute(entry.pElement, visit)) return false;
    }
  }
  return true;
}

}  // namespace qnf
