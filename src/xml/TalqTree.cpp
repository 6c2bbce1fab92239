// The document tree: records, appending, cursor scans and releasing.
#include <cstdlib>
#include <cstring>

#include "xml/TalqInternal.h"

TalqElement *TalqNewRoot() {
  auto *pRoot = static_cast<TalqElement *>(TalqAllocZeroed(1, sizeof(TalqElement)));
  TalqInitElement(pRoot, nullptr, nullptr, 0);
  return pRoot;
}

static void InitAdopting(TalqElement *pElement, TalqElement *pParent, char *lpszName,
                         uint32_t bDeclaration) {
  pElement->lpszName = lpszName;
  pElement->nEntries = 0;
  pElement->nCapacity = 0;
  pElement->bDeclaration = bDeclaration;
  pElement->pEntries = nullptr;
  pElement->pParent = pParent;
}

void TalqInitElement(TalqElement *pElement, TalqElement *pParent, const char *lpszName,
                     uint32_t bDeclaration) {
  TALQ_REQUIRE(pElement);
  InitAdopting(pElement, pParent, TalqStrDup(lpszName), bDeclaration);
}

void TalqMoveEntries(TalqEntry *pDest, TalqEntry *pSource, int32_t n) {
  TALQ_REQUIRE(n >= 0);
  if (n == 0) return;
  TALQ_REQUIRE(pDest);
  TALQ_REQUIRE(pSource);
  for (int32_t i = 0; i < n; ++i) {
    pDest[i].nKind = pSource[i].nKind;
    pDest[i].pNode = pSource[i].pNode;
    pSource[i].nKind = TalqEntryEmpty;
    pSource[i].pNode = nullptr;
  }
}

// Entry arrays are allocated in power-of-two sizes at or above the
// capacity. The capacity still grows by nGrowBy as callers see it, but the
// entries only move when the allocation is outgrown, so appending n entries
// costs O(n) rather than the O(n * n / nGrowBy) of moving them at every
// step, which a long flat file would turn into a hang.
static int32_t AllocatedFor(int32_t nCapacity) {
  if (nCapacity <= 0) return 0;
  int32_t nAllocated = 8;
  while (nAllocated < nCapacity) {
    if (nAllocated > INT32_MAX / 2) return nCapacity;
    nAllocated *= 2;
  }
  return nAllocated;
}

void TalqGrowEntries(TalqElement *pEntry, int nGrowBy) {
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(nGrowBy > 0);
  TALQ_REQUIRE(pEntry->nCapacity <= INT32_MAX - nGrowBy);
  int32_t nCapacity = pEntry->nCapacity + nGrowBy;
  int32_t nAllocated = AllocatedFor(nCapacity);
  if (pEntry->pEntries && nAllocated == AllocatedFor(pEntry->nCapacity)) {
    pEntry->nCapacity = nCapacity;
    return;
  }
  auto *pNew = static_cast<TalqEntry *>(TalqAllocZeroed(static_cast<size_t>(nAllocated), sizeof(TalqEntry)));
  TalqMoveEntries(pNew, pEntry->pEntries, pEntry->nEntries);
  std::free(pEntry->pEntries);
  pEntry->pEntries = pNew;
  pEntry->nCapacity = nCapacity;
}

// Makes room for one more entry and returns its slot (not yet counted).
static TalqEntry *NextSlot(TalqElement *pEntry, int nGrowBy) {
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(nGrowBy > 0);
  if (pEntry->nEntries == pEntry->nCapacity) TalqGrowEntries(pEntry, nGrowBy);
  return &pEntry->pEntries[pEntry->nEntries];
}

TalqElement *TalqAdoptElement(TalqElement *pEntry, char *lpszName, uint32_t bDeclaration, int nGrowBy) {
  TalqEntry *pSlot = NextSlot(pEntry, nGrowBy);
  auto *pNode = static_cast<TalqElement *>(TalqAllocZeroed(1, sizeof(TalqElement)));
  InitAdopting(pNode, pEntry, lpszName, bDeclaration);
  pSlot->nKind = TalqEntryElement;
  pSlot->pElement = pNode;
  ++pEntry->nEntries;
  return pNode;
}

TalqAttribute *TalqAdoptAttribute(TalqElement *pEntry, char *lpszName, char *lpszValue, int nGrowBy) {
  TalqEntry *pSlot = NextSlot(pEntry, nGrowBy);
  auto *pNode = static_cast<TalqAttribute *>(TalqAllocZeroed(1, sizeof(TalqAttribute)));
  pNode->lpszName = lpszName;
  pNode->lpszValue = lpszValue;
  pSlot->nKind = TalqEntryAttribute;
  pSlot->pAttribute = pNode;
  ++pEntry->nEntries;
  return pNode;
}

TalqText *TalqAdoptText(TalqElement *pEntry, char *lpszText, int nGrowBy) {
  TalqEntry *pSlot = NextSlot(pEntry, nGrowBy);
  auto *pNode = static_cast<TalqText *>(TalqAllocZeroed(1, sizeof(TalqText)));
  pNode->lpszText = lpszText;
  pSlot->nKind = TalqEntryText;
  pSlot->pText = pNode;
  ++pEntry->nEntries;
  return pNode;
}

// The first row of the delimiter tables that match accepts, or null. The
// salvaging table holds every row of the other.
template <typename Match>
static const TalqDelimiters *FindRow(Match match) {
  for (const TalqDelimiters *pRow = TalqSalvageDelimiterTable(); pRow->lpszOpen; ++pRow)
    if (match(pRow)) return pRow;
  return nullptr;
}

static bool IsTableRow(const TalqDelimiters *pDelimiters) {
  return FindRow([pDelimiters](const TalqDelimiters *pRow) { return pRow == pDelimiters; }) != nullptr;
}

const TalqDelimiters *TalqDelimiterRow(const TalqVerbatim *pVerbatim) {
  TALQ_REQUIRE(pVerbatim);
  return FindRow([pVerbatim](const TalqDelimiters *pRow) { return pRow->lpszOpen == pVerbatim->lpszOpen; });
}

TalqVerbatim *TalqAdoptVerbatim(TalqElement *pEntry, char *lpszText, const TalqDelimiters *pDelimiters,
                                int nGrowBy) {
  TALQ_REQUIRE(pDelimiters);
  // Verbatim nodes point into the fixed tables and never release their
  // delimiters, so only their rows may be used.
  TALQ_REQUIRE(IsTableRow(pDelimiters));
  TalqEntry *pSlot = NextSlot(pEntry, nGrowBy);
  auto *pNode = static_cast<TalqVerbatim *>(TalqAllocZeroed(1, sizeof(TalqVerbatim)));
  pNode->lpszOpen = pDelimiters->lpszOpen;
  pNode->lpszText = lpszText;
  pNode->lpszClose = pDelimiters->lpszClose;
  pSlot->nKind = TalqEntryVerbatim;
  pSlot->pVerbatim = pNode;
  ++pEntry->nEntries;
  return pNode;
}

TalqElement *TalqAppendElement(TalqElement *pEntry, const char *lpszName, uint32_t bDeclaration,
                               int nGrowBy) {
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(nGrowBy > 0);
  return TalqAdoptElement(pEntry, TalqStrDup(lpszName), bDeclaration, nGrowBy);
}

TalqAttribute *TalqAppendAttribute(TalqElement *pEntry, const char *lpszName, const char *lpszValue,
                                   int nGrowBy) {
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(nGrowBy > 0);
  return TalqAdoptAttribute(pEntry, TalqStrDup(lpszName), TalqStrDup(lpszValue), nGrowBy);
}

TalqText *TalqAppendText(TalqElement *pEntry, const char *lpszText, int nGrowBy) {
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(nGrowBy > 0);
  return TalqAdoptText(pEntry, TalqStrDup(lpszText ? lpszText : ""), nGrowBy);
}

TalqVerbatim *TalqAppendVerbatim(TalqElement *pEntry, const char *lpszText,
                                 const TalqDelimiters *pDelimiters, int nGrowBy) {
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(nGrowBy > 0);
  return TalqAdoptVerbatim(pEntry, TalqStrDup(lpszText ? lpszText : ""), pDelimiters, nGrowBy);
}

TalqElement *TalqAppendCopy(TalqElement *pEntry, const TalqEntry *pSource) {
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(pSource);
  switch (pSource->nKind) {
    case TalqEntryAttribute:
      TalqAppendAttribute(pEntry, pSource->pAttribute->lpszName, pSource->pAttribute->lpszValue, nGrowBy);
      return nullptr;
    case TalqEntryElement: {
      const TalqElement *pFrom = pSource->pElement;
      TalqElement *pCopy = TalqAppendElement(pEntry, pFrom->lpszName, pFrom->bDeclaration, nGrowBy);
      for (int32_t i = 0; i < pFrom->nEntries; ++i) TalqAppendCopy(pCopy, &pFrom->pEntries[i]);
      return pCopy;
    }
    case TalqEntryText:
      TalqAppendText(pEntry, pSource->pText->lpszText, nGrowBy);
      return nullptr;
    case TalqEntryVerbatim:
      TalqAppendVerbatim(pEntry, pSource->pVerbatim->lpszText, TalqDelimiterRow(pSource->pVerbatim), nGrowBy);
      return nullptr;
    default:
      return nullptr;
  }
}

TalqEntry *TalqNextEntry(TalqElement *pEntry, int32_t *pnIndex) {
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(pnIndex);
  TALQ_REQUIRE(*pnIndex >= 0);
  if (*pnIndex >= pEntry->nEntries) return nullptr;
  return &pEntry->pEntries[(*pnIndex)++];
}

TalqElement *TalqNextElement(TalqElement *pEntry, int32_t *pnIndex) {
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(pnIndex);
  TALQ_REQUIRE(*pnIndex >= 0);
  for (int32_t i = *pnIndex; i < pEntry->nEntries; ++i) {
    const TalqEntry &entry = pEntry->pEntries[i];
    if (entry.nKind == TalqEntryElement && entry.pElement->lpszName) {
      *pnIndex = i + 1;
      return entry.pElement;
    }
  }
  if (*pnIndex < pEntry->nEntries) *pnIndex = pEntry->nEntries;
  return nullptr;
}

TalqAttribute *TalqNextAttribute(TalqElement *pEntry, int32_t *pnIndex) {
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(pnIndex);
  TALQ_REQUIRE(*pnIndex >= 0);
  for (int32_t i = *pnIndex; i < pEntry->nEntries; ++i) {
    const TalqEntry &entry = pEntry->pEntries[i];
    if (entry.nKind == TalqEntryAttribute && entry.pAttribute->lpszName) {
      *pnIndex = i + 1;
      return entry.pAttribute;
    }
  }
  if (*pnIndex < pEntry->nEntries) *pnIndex = pEntry->nEntries;
  return nullptr;
}

void TalqFreeAttribute(TalqAttribute *pAttribute) {
  TALQ_REQUIRE(pAttribute);
  std::free(pAttribute->lpszName);
  std::free(pAttribute->lpszValue);
  pAttribute->lpszName = nullptr;
  pAttribute->lpszValue = nullptr;
}

void TalqFreeText(TalqText *pText) {
  TALQ_REQUIRE(pText);
  std::free(pText->lpszText);
  pText->lpszText = nullptr;
}

void TalqFreeVerbatim(TalqVerbatim *pVerbatim) {
  TALQ_REQUIRE(pVerbatim);
  std::free(pVerbatim->lpszText);
  pVerbatim->lpszText = nullptr;
}

void TalqFreeEntry(TalqEntry *pEntry) {
  if (!pEntry || pEntry->nKind == TalqEntryEmpty) return;
  switch (pEntry->nKind) {
    case TalqEntryAttribute: TalqFreeAttribute(pEntry->pAttribute); break;
    case TalqEntryElement: TalqClearElement(pEntry->pElement); break;
    case TalqEntryText: TalqFreeText(pEntry->pText); break;
    case TalqEntryVerbatim: TalqFreeVerbatim(pEntry->pVerbatim); break;
    default: break;
  }
  std::free(pEntry->pNode);
  pEntry->pNode = nullptr;
  pEntry->nKind = TalqEntryEmpty;
}

void TalqDropLastEntry(TalqElement *pEntry) {
  TALQ_REQUIRE(pEntry && pEntry->nEntries > 0);
  TalqFreeEntry(&pEntry->pEntries[pEntry->nEntries - 1]);
  --pEntry->nEntries;
}

void TalqClearElement(TalqElement *pEntry) {
  TALQ_REQUIRE(pEntry);
  for (int32_t i = 0; i < pEntry->nEntries; ++i) TalqFreeEntry(&pEntry->pEntries[i]);
  pEntry->nEntries = 0;
  pEntry->nCapacity = 0;
  std::free(pEntry->pEntries);
  pEntry->pEntries = nullptr;
  std::free(pEntry->lpszName);
  pEntry->lpszName = nullptr;
}

void TalqFreeElement(TalqElement *pEntry) {
  TALQ_REQUIRE(pEntry);
  // Freeing an element that a parent still holds would leave the parent
  // pointing at released memory.
  TALQ_REQUIRE(pEntry->pParent == nullptr);
  TalqClearElement(pEntry);
  std::free(pEntry);
}
