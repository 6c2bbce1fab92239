// Private helpers shared by the parts of the XML module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xml/TalqXML.h"

// Stops the program when a required argument is missing, naming it. Unlike
// assert this stays in release builds.
#define TALQ_REQUIRE(condition) \
  ((condition) ? static_cast<void>(0) : TalqRequireFailed(#condition, __FILE__, __LINE__, __func__))

[[noreturn]] void TalqRequireFailed(const char *lpszCondition, const char *lpszFile, int nLine,
                                    const char *lpszFunction);

// Allocation that stops the program when memory runs out.
void *TalqAlloc(size_t nBytes);
void *TalqAllocZeroed(size_t nCount, size_t nSize);

// lpszName begins with the n characters of lpszWanted, A-Z folded (ASCII
// only, as platform/text/AsciiText folds them).
bool TalqBeginsWithNoCase(const char *lpszName, const char *lpszWanted, size_t n);

// Append operations that take over malloc'ed texts instead of copying
// them; the parser uses these so every stretch of input is copied once.
TalqElement *TalqAdoptElement(TalqElement *pEntry, char *lpszName, uint32_t bDeclaration, int nGrowBy);
TalqAttribute *TalqAdoptAttribute(TalqElement *pEntry, char *lpszName, char *lpszValue, int nGrowBy);
TalqText *TalqAdoptText(TalqElement *pEntry, char *lpszText, int nGrowBy);
TalqVerbatim *TalqAdoptVerbatim(TalqElement *pEntry, char *lpszText, const TalqDelimiters *pDelimiters,
                                int nGrowBy);
// Releases the last entry of pEntry and forgets it, as if it had never
// been appended; only the parser uses it, on a tree it has not handed out.
void TalqDropLastEntry(TalqElement *pEntry);
