// The serialiser. One routine both measures and writes, so the count
// returned without a buffer is exactly what is written with one.
#include <cstdlib>
#include <cstring>

#include "xml/TalqInternal.h"

namespace {

struct Sink {
  char *lpszOut;  // null: measure only
  size_t nCount;

  void Put(const char *lpszText, size_t n) {
    if (lpszOut && n) std::memcpy(lpszOut + nCount, lpszText, n);
    nCount += n;
  }
  void Put(const char *lpszText) { Put(lpszText, std::strlen(lpszText)); }
  void Put(char c) { Put(&c, 1); }
  void Indent(int32_t nDepth) {
    for (int32_t i = 0; i < nDepth; ++i) Put('\t');
  }
  void LineEnd(int32_t nDepth) {
    if (nDepth >= 0) Put('\n');
  }
};

bool HasContent(const TalqElement *pEntry) {
  for (int32_t i = 0; i < pEntry->nEntries; ++i) {
    uint8_t nKind = pEntry->pEntries[i].nKind;
    if (nKind == TalqEntryElement || nKind == TalqEntryText || nKind == TalqEntryVerbatim) return true;
  }
  return false;
}

void WriteElement(Sink &sink, const TalqElement *pEntry, int32_t nDepth);

// nDepth is the depth of the element holding the entries; nChildDepth that
// of its child elements.
void WriteContent(Sink &sink, const TalqElement *pEntry, int32_t nDepth, int32_t nChildDepth) {
  const bool bFormatted = nDepth >= 0;
  for (int32_t i = 0; i < pEntry->nEntries; ++i) {
    const TalqEntry &entry = pEntry->pEntries[i];
    switch (entry.nKind) {
      case TalqEntryElement:
        WriteElement(sink, entry.pElement, nChildDepth);
        break;
      case TalqEntryText:
        if (!entry.pText->lpszText || !*entry.pText->lpszText) break;
        if (bFormatted) sink.Indent(nDepth + 1);
        sink.Put(entry.pText->lpszText);
        sink.LineEnd(nDepth);
        break;
      case TalqEntryVerbatim: {
        const TalqVerbatim *pVerbatim = entry.pVerbatim;
        bool bOpener = pVerbatim->lpszOpen && *pVerbatim->lpszOpen;
        if (bFormatted && bOpener) sink.Indent(nDepth + 1);
        if (bOpener) sink.Put(pVerbatim->lpszOpen);
        if (pVerbatim->lpszText) sink.Put(pVerbatim->lpszText);
        if (pVerbatim->lpszClose) sink.Put(pVerbatim->lpszClose);
        sink.LineEnd(nDepth);
        break;
      }
      default:  // attributes belong to the start tag; empty slots write nothing
        break;
    }
  }
}

void WriteElement(Sink &sink, const TalqElement *pEntry, int32_t nDepth) {
  if (!pEntry->lpszName) {
    WriteContent(sink, pEntry, nDepth, nDepth);
    return;
  }
  const bool bFormatted = nDepth >= 0;
  if (bFormatted) sink.Indent(nDepth);
  sink.Put('<');
  sink.Put(pEntry->lpszName);
  for (int32_t i = 0; i < pEntry->nEntries; ++i) {
    const TalqEntry &entry = pEntry->pEntries[i];
    if (entry.nKind != TalqEntryAttribute || !entry.pAttribute->lpszName) continue;
    sink.Put(' ');
    sink.Put(entry.pAttribute->lpszName);
    if (entry.pAttribute->lpszValue && *entry.pAttribute->lpszValue) {
      sink.Put('=');
      sink.Put(entry.pAttribute->lpszValue);
    }
  }
  if (!HasContent(pEntry)) {
    sink.Put("/>");
    sink.LineEnd(nDepth);
    return;
  }
  sink.Put('>');
  sink.LineEnd(nDepth);
  WriteContent(sink, pEntry, nDepth, bFormatted ? nDepth + 1 : -1);
  if (bFormatted) sink.Indent(nDepth);
  sink.Put("</");
  sink.Put(pEntry->lpszName);
  sink.Put('>');
  sink.LineEnd(nDepth);
}

}  // namespace

size_t TalqWriteText(const TalqElement *pEntry, char *lpszBuffer, int32_t nDepth) {
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(nDepth >= -1);
  Sink sink{lpszBuffer, 0};
  WriteElement(sink, pEntry, nDepth);
  if (lpszBuffer) lpszBuffer[sink.nCount] = '\0';
  return sink.nCount;
}

char *TalqToText(const TalqElement *pEntry, int bFormatted, size_t *pnLength) {
  if (!pEntry) return nullptr;
  const int32_t nDepth = bFormatted ? 0 : -1;
  size_t nCount = TalqWriteText(pEntry, nullptr, nDepth);
  TALQ_REQUIRE(nCount >= 1);
  if (nCount == SIZE_MAX) return nullptr;
  auto *lpszBuffer = static_cast<char *>(std::malloc(nCount + 1));
  if (!lpszBuffer) return nullptr;
  TalqWriteText(pEntry, lpszBuffer, nDepth);
  if (pnLength) *pnLength = nCount;
  return lpszBuffer;
}
