// Look-ups by path and attribute, attribute text, and quoting.
#include <cstring>

#include "xml/TalqInternal.h"

namespace {

// Splits off the first step of a path: its length, and the rest (null when
// nothing follows the "/").
size_t FirstStep(const char *lpszPath, const char **ppRest) {
  const char *lpszSlash = std::strchr(lpszPath, '/');
  if (!lpszSlash) {
    *ppRest = nullptr;
    return std::strlen(lpszPath);
  }
  *ppRest = lpszSlash[1] ? lpszSlash + 1 : nullptr;
  return static_cast<size_t>(lpszSlash - lpszPath);
}

TalqElement *FindChild(TalqElement *pEntry, const char *lpszStep, size_t nStep) {
  int32_t nIndex = 0;
  while (TalqElement *pChild = TalqNextElement(pEntry, &nIndex))
    if (TalqBeginsWithNoCase(pChild->lpszName, lpszStep, nStep)) return pChild;
  return nullptr;
}

const TalqAttribute *FindAttribute(const TalqElement *pEntry, const char *lpszAttrib) {
  size_t nWanted = std::strlen(lpszAttrib);
  for (int32_t i = 0; i < pEntry->nEntries; ++i) {
    const TalqEntry &entry = pEntry->pEntries[i];
    if (entry.nKind != TalqEntryAttribute || !entry.pAttribute->lpszName) continue;
    if (TalqBeginsWithNoCase(entry.pAttribute->lpszName, lpszAttrib, nWanted)) return entry.pAttribute;
  }
  return nullptr;
}

}  // namespace

bool TalqNameBegins(const char *lpszName, const char *lpszWanted) {
  TALQ_REQUIRE(lpszName);
  TALQ_REQUIRE(lpszWanted);
  return TalqBeginsWithNoCase(lpszName, lpszWanted, std::strlen(lpszWanted));
}

TalqElement *TalqFindPath(TalqElement *pEntry, const char *lpszPath) {
  TALQ_REQUIRE(lpszPath);
  while (pEntry) {
    const char *lpszRest;
    size_t nStep = FirstStep(lpszPath, &lpszRest);
    if (nStep == 0) return nullptr;
    TalqElement *pChild = FindChild(pEntry, lpszPath, nStep);
    if (!pChild || !lpszRest) return pChild;
    pEntry = pChild;
    lpszPath = lpszRest;
  }
  return nullptr;
}

TalqElement *TalqFindOrCreatePath(TalqElement *pEntry, const char *lpszPath) {
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(lpszPath);
  for (;;) {
    const char *lpszRest;
    size_t nStep = FirstStep(lpszPath, &lpszRest);
    if (nStep == 0) return nullptr;
    TalqElement *pChild = FindChild(pEntry, lpszPath, nStep);
    if (!pChild) pChild = TalqAdoptElement(pEntry, TalqCopyText(lpszPath, nStep), 0, nGrowBy);
    if (!lpszRest) return pChild;
    pEntry = pChild;
    lpszPath = lpszRest;
  }
}

TalqAttribute *TalqFindAttribute(TalqElement *pEntry, const char *lpszAttrib) {
  TALQ_REQUIRE(lpszAttrib);
  if (!pEntry) return nullptr;
  return const_cast<TalqAttribute *>(FindAttribute(pEntry, lpszAttrib));
}

std::string GetAttributeText(const TalqElement *pEntry, const char *name) {
  TALQ_REQUIRE(name);
  if (!pEntry) return std::string();
  const TalqAttribute *pAttribute = FindAttribute(pEntry, name);
  if (!pAttribute) return std::string();
  return TalqUnquote(pAttribute->lpszValue);
}

TalqElement *FindElementByAttribute(TalqElement *parent, const char *elementName,
                                    const char *attributeName, const std::string &wanted) {
  TALQ_REQUIRE(elementName);
  TALQ_REQUIRE(attributeName);
  if (!parent) return nullptr;
  int32_t nIndex = 0;
  while (TalqElement *pChild = TalqNextElement(parent, &nIndex)) {
    if (std::strcmp(pChild->lpszName, elementName) != 0) continue;
    const TalqAttribute *pAttribute = FindAttribute(pChild, attributeName);
    if (!pAttribute) continue;
    if (TalqUnquote(pAttribute->lpszValue) == wanted) return pChild;
  }
  return nullptr;
}

std::string TalqQuote(const char *lpszText) {
  std::string quoted(1, '"');
  if (lpszText) quoted += lpszText;
  quoted += '"';
  return quoted;
}

std::string TalqQuote(const std::string &text) { return TalqQuote(text.c_str()); }

std::string TalqUnquote(const char *lpszText) {
  if (!lpszText || !*lpszText) return std::string();
  size_t nLength = std::strlen(lpszText);
  size_t nStart = 0;
  if (lpszText[0] == '"') nStart = 1;
  size_t nEnd = nLength;
  if (nEnd > nStart && lpszText[nEnd - 1] == '"') --nEnd;
  return std::string(lpszText + nStart, nEnd - nStart);
}
