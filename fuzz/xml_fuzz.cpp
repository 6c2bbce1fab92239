// The XML parser and writer: any text parses without harm; the recovering
// parse agrees with the plain one; and a tree whose every piece reads back
// (the writer escapes nothing, so some names, values and texts cannot) is
// written, formatted and not, and parsed again to the same tree, whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/FuzzCheck.h"
#include "xml/TalqXML.h"

namespace {

// Whether every piece reads back; the parser's own texts and sections
// always must, whatever else the tree holds.
bool EveryPieceReadsBack(const TalqElement *element) {
  bool all = !TalqTrailingText(element);
  if (element->lpszName && !TalqElementNameReadsBack(element->lpszName)) all = false;
  for (int32_t i = 0; i < element->nEntries; ++i) {
    const TalqEntry &entry = element->pEntries[i];
    switch (entry.nKind) {
      case TalqEntryAttribute:
        if (!TalqNameReadsBack(entry.pAttribute->lpszName) || !TalqValueReadsBack(entry.pAttribute->lpszValue))
          all = false;
        break;
      case TalqEntryElement:
        if (!EveryPieceReadsBack(entry.pElement)) all = false;
        break;
      case TalqEntryText:
        FUZZ_CHECK(TalqTextReadsBack(entry.pText->lpszText));
        break;
      case TalqEntryVerbatim:
        FUZZ_CHECK(TalqVerbatimReadsBack(entry.pVerbatim));
        break;
      default:
        FUZZ_CHECK(!"a parsed tree holds an empty entry");
    }
  }
  return all;
}

void CheckWritesBack(const TalqElement *root) {
  if (!root->nEntries) return;  // nothing to write
  for (int bFormatted : {1, 0}) {
    size_t length = 0;
    char *text = TalqToText(root, bFormatted, &length);
    FUZZ_CHECK(text);
    FUZZ_CHECK(TalqWriteText(root, nullptr, bFormatted ? 0 : -1) == length);
    TalqResults results{};
    TalqDocument back(TalqParseText(text, &results));
    TalqFreeString(text);
    FUZZ_CHECK(back);
    FUZZ_CHECK(results.bComplete);
    FUZZ_CHECK(!TalqFirstDifference(root, back.get()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A zero byte ends the text, as it does for a file read.
  const std::string text(reinterpret_cast<const char *>(data), size);
  TalqResults parsed{};
  TalqDocument document(TalqParseText(text.c_str(), &parsed));
  TalqResults recovered{};
  TalqDocument kept(TalqRecoverText(text.c_str(), &recovered));
  FUZZ_CHECK(kept);
  FUZZ_CHECK(parsed.nError == recovered.nError && parsed.bComplete == recovered.bComplete);
  FUZZ_CHECK(parsed.nLine == recovered.nLine && parsed.nColumn == recovered.nColumn);
  FUZZ_CHECK((document != nullptr) == (parsed.nError == TalqOk));
  if (parsed.bComplete) FUZZ_CHECK(!TalqFirstDifference(document.get(), kept.get()));

  for (TalqElement *root : {document.get(), kept.get()}) {
    if (!root) continue;
    if (EveryPieceReadsBack(root)) CheckWritesBack(root);
    // The look-ups read any tree.
    TalqElement *top = TalqFindPath(root, "QNF_CONFIGURATION");
    (void)GetAttributeText(TalqFindPath(top, "OPTIONS/SMTP_SERVER"), "SERVER_PORT");
    (void)FindElementByAttribute(top, "EMAIL_ACCOUNT", "DESCRIPTION", "A");
  }
  return 0;
}
