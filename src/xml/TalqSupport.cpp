// Argument checks, allocation and the text helpers of the XML module.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text/AsciiText.h"
#include "xml/TalqInternal.h"

void TalqRequireFailed(const char *lpszCondition, const char *lpszFile, int nLine,
                       const char *lpszFunction) {
  std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", lpszFile, nLine, lpszFunction,
               lpszCondition);
  std::fflush(stderr);
  std::abort();
}

void *TalqAlloc(size_t nBytes) {
  void *p = std::malloc(nBytes ? nBytes : 1);
  if (!p) TalqRequireFailed("memory available", __FILE__, __LINE__, __func__);
  return p;
}

void *TalqAllocZeroed(size_t nCount, size_t nSize) {
  void *p = std::calloc(nCount ? nCount : 1, nSize ? nSize : 1);
  if (!p) TalqRequireFailed("memory available", __FILE__, __LINE__, __func__);
  return p;
}

bool TalqBeginsWithNoCase(const char *lpszName, const char *lpszWanted, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (lpszName[i] == '\0') return false;
    if (qnf::ascii::ToLower(lpszName[i]) != qnf::ascii::ToLower(lpszWanted[i])) return false;
  }
  return true;
}

char *TalqStrDup(const char *lpszText) {
  if (!lpszText) return nullptr;
  return TalqCopyText(lpszText, std::strlen(lpszText));
}

char *TalqCopyText(const char *lpszData, size_t n) {
  TALQ_REQUIRE(lpszData);
  TALQ_REQUIRE(n < SIZE_MAX);
  char *p = static_cast<char *>(TalqAlloc(n + 1));
  if (n) std::memcpy(p, lpszData, n);
  p[n] = '\0';
  return p;
}

void TalqFreeString(char *lpszText) { std::free(lpszText); }
