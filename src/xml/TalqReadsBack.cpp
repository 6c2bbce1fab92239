// Which names, values and texts the writer writes so that the parser reads
// them back as they were, and the comparison of two trees as the writer
// sees them.
#include <cstring>

#include "platform/text/AsciiText.h"
#include "xml/TalqInternal.h"

namespace {

// The first token of lpszText read on its own, and whether it is the whole
// text.
TalqToken OnlyToken(const char *lpszText, bool *pbWhole) {
  TalqParseState state{};
  state.lpszInput = lpszText;
  state.pDelimiters = TalqDelimiterTable();
  TalqToken token = TalqNextToken(&state);
  *pbWhole = state.nError == TalqOk && token.lpszStart == lpszText &&
             static_cast<size_t>(token.nLength) == std::strlen(lpszText);
  return token;
}

bool EndsWithSlash(const char *lpszText) {
  size_t n = std::strlen(lpszText);
  return n > 0 && lpszText[n - 1] == '/';
}

// A word that ends in "/" would join the ">" written after it.
bool IsWholeWord(const char *lpszText) {
  bool bWhole = false;
  TalqToken token = OnlyToken(lpszText, &bWhole);
  return bWhole && token.nKind == TalqTokWord && !EndsWithSlash(lpszText);
}

bool BeginsWithOpener(const std::string &text) {
  for (const TalqDelimiters *pRow = TalqDelimiterTable(); pRow->lpszOpen; ++pRow) {
    size_t n = std::strlen(pRow->lpszOpen);
    if (text.size() >= n && TalqBeginsWithNoCase(text.c_str(), pRow->lpszOpen, n)) return true;
  }
  return false;
}

bool SameText(const char *a, const char *b) {
  return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// The entries the writer writes, attributes and content apart (it writes
// every attribute in the start tag, whatever its place among the entries).
struct Written {
  const TalqElement *pElement;
  int32_t nIndex = 0;
  bool bAttributes;

  const TalqEntry *Next() {
    while (nIndex < pElement->nEntries) {
      const TalqEntry &entry = pElement->pEntries[nIndex++];
      switch (entry.nKind) {
        case TalqEntryAttribute:
          if (bAttributes && entry.pAttribute->lpszName) return &entry;
          break;
        case TalqEntryElement:
          if (!bAttributes && entry.pElement->lpszName) return &entry;
          break;
        case TalqEntryText:
          if (!bAttributes && entry.pText->lpszText && *entry.pText->lpszText) return &entry;
          break;
        case TalqEntryVerbatim:
          if (!bAttributes) return &entry;
          break;
        default:
          break;
      }
    }
    return nullptr;
  }
};

const TalqElement *Compare(const TalqElement *pA, const TalqElement *pB);

// The element of a where the entries differ, or null.
const TalqElement *CompareEntries(const TalqElement *pA, const TalqElement *pB, bool bAttributes) {
  Written a{pA, 0, bAttributes};
  Written b{pB, 0, bAttributes};
  for (;;) {
    const TalqEntry *pEntryA = a.Next();
    const TalqEntry *pEntryB = b.Next();
    if (!pEntryA && !pEntryB) return nullptr;
    if (!pEntryA || !pEntryB || pEntryA->nKind != pEntryB->nKind) return pA;
    switch (pEntryA->nKind) {
      case TalqEntryAttribute:
        // The writer writes an empty value as a bare name.
        if (std::strcmp(pEntryA->pAttribute->lpszName, pEntryB->pAttribute->lpszName) != 0 ||
            !SameText(pEntryA->pAttribute->lpszValue, pEntryB->pAttribute->lpszValue))
          return pA;
        break;
      case TalqEntryElement:
        if (const TalqElement *pDifference = Compare(pEntryA->pElement, pEntryB->pElement))
          return pDifference;
        break;
      case TalqEntryText:
        if (std::strcmp(pEntryA->pText->lpszText, pEntryB->pText->lpszText) != 0) return pA;
        break;
      case TalqEntryVerbatim: {
        const TalqVerbatim *pVa = pEntryA->pVerbatim;
        const TalqVerbatim *pVb = pEntryB->pVerbatim;
        if (!SameText(pVa->lpszOpen, pVb->lpszOpen) || !SameText(pVa->lpszText, pVb->lpszText) ||
            !SameText(pVa->lpszClose, pVb->lpszClose))
          return pA;
        break;
      }
      default:
        return pA;
    }
  }
}

const TalqElement *Compare(const TalqElement *pA, const TalqElement *pB) {
  if (!SameText(pA->lpszName, pB->lpszName)) return pA;
  if (const TalqElement *pDifference = CompareEntries(pA, pB, true)) return pDifference;
  return CompareEntries(pA, pB, false);
}

}  // namespace

bool TalqNameReadsBack(const char *lpszName) {
  TALQ_REQUIRE(lpszName);
  return IsWholeWord(lpszName);
}

bool TalqElementNameReadsBack(const char *lpszName) {
  TALQ_REQUIRE(lpszName);
  if (!IsWholeWord(lpszName)) return false;
  // Written after "<": "/" or "?" would make an end tag or a declaration,
  // and the start tag must not read as a verbatim opener ("<pre>").
  if (lpszName[0] == '/' || lpszName[0] == '?') return false;
  const std::string tag = std::string("<") + lpszName;
  return !BeginsWithOpener(tag) && !BeginsWithOpener(tag + ">");
}

bool TalqValueReadsBack(const char *lpszValue) {
  if (!lpszValue || !*lpszValue) return true;  // written as a bare name, read as no value
  bool bWhole = false;
  TalqToken token = OnlyToken(lpszValue, &bWhole);
  if (!bWhole) return false;
  if (token.nKind == TalqTokQuoted) return true;
  return token.nKind == TalqTokWord && !EndsWithSlash(lpszValue);
}

bool TalqTextReadsBack(const char *lpszText) {
  TALQ_REQUIRE(lpszText);
  if (!*lpszText) return true;  // written as nothing
  // A text run begins at its first token and loses trailing white space.
  if (qnf::ascii::IsSpace(lpszText[0]) || qnf::ascii::IsSpace(lpszText[std::strlen(lpszText) - 1])) return false;
  TalqParseState state{};
  state.lpszInput = lpszText;
  state.pDelimiters = TalqDelimiterTable();
  for (;;) {
    TalqToken token = TalqNextToken(&state);
    if (state.nError != TalqOk) return false;
    if (token.nKind == TalqTokEnd) return true;
    if (token.nKind != TalqTokWord && token.nKind != TalqTokQuoted && token.nKind != TalqTokEquals)
      return false;
  }
}

bool TalqVerbatimReadsBack(const TalqVerbatim *pVerbatim) {
  TALQ_REQUIRE(pVerbatim);
  if (!pVerbatim->lpszOpen || !pVerbatim->lpszClose) return false;
  return !pVerbatim->lpszText || !std::strstr(pVerbatim->lpszText, pVerbatim->lpszClose);
}

const TalqEntry *TalqTrailingText(const TalqElement *pRoot) {
  TALQ_REQUIRE(pRoot);
  if (pRoot->pParent) return nullptr;
  Written content{pRoot, 0, false};
  const TalqEntry *pLast = nullptr;
  while (const TalqEntry *pEntry = content.Next()) pLast = pEntry;
  return pLast && pLast->nKind == TalqEntryText ? pLast : nullptr;
}

const TalqElement *TalqFirstDifference(const TalqElement *pA, const TalqElement *pB) {
  TALQ_REQUIRE(pA);
  TALQ_REQUIRE(pB);
  return Compare(pA, pB);
}
