// The tolerant parser: builds a document tree from one text.
#include <cstring>

#include "xml/TalqInternal.h"

namespace {

char *CopyToken(const TalqToken &token, int32_t nLength) {
  return TalqCopyText(token.lpszStart, static_cast<size_t>(nLength));
}

// In an element opened with "<?", the "?" of a closing "?>" is not part of
// the last name or value.
int32_t StripQuestionMark(const TalqElement *pEntry, const TalqToken &token) {
  int32_t nLength = token.nLength;
  if (pEntry->bDeclaration && nLength > 0 && token.lpszStart[nLength - 1] == '?') --nLength;
  return nLength;
}

// name begins with the whole element name, letter case not significant.
bool EndTagCloses(const char *lpszEndName, int32_t nEndLength, const char *lpszElementName) {
  size_t nName = std::strlen(lpszElementName);
  if (static_cast<size_t>(nEndLength) < nName) return false;
  return TalqBeginsWithNoCase(lpszEndName, lpszElementName, nName);
}

void CloseTextRun(TalqElement *pEntry, const char *&lpszRun, const char *lpszEnd) {
  if (!lpszRun) return;
  int32_t nLength = TalqTrimEnd(lpszRun, static_cast<int32_t>(lpszEnd - lpszRun));
  if (nLength > 0) TalqAdoptText(pEntry, TalqCopyText(lpszRun, static_cast<size_t>(nLength)), nGrowBy);
  lpszRun = nullptr;
}

// Whether the parse met damage at the point it stopped: an error, or, in a
// salvaging read, a zero byte inside the text. A plain parse stops at a
// zero byte as at the end.
bool Stopped(const TalqParseState *pState) {
  return pState->nError != TalqOk || (pState->bSalvage && pState->nPosition < pState->nLength);
}

// Counts damage that a salvaging read passes over, keeping the first one.
void NoteDamage(TalqParseState *pState, int32_t nError) {
  if (pState->nDamages++ == 0) {
    pState->nFirstDamage = nError;
    pState->nFirstDamageAt = pState->nPosition;
  }
}

// A plain parse stops at damage: false. A salvaging read notes it (the
// first one's code and place), gives up the stretch that begins at
// lpszFrom and goes on at the first "<" after its beginning: true, or false
// when no "<" is left (the text then ends there). A stretch is read again
// only within the rescan budget; beyond it reading goes on after the place
// the damage was found.
bool Resume(TalqParseState *pState, const char *lpszFrom) {
  if (!pState->bSalvage) return false;
  // Stopped at a zero byte inside the text: that is the damage, whatever
  // error it then caused.
  const bool bAtZero = pState->nPosition < pState->nLength && pState->lpszInput[pState->nPosition] == '\0';
  NoteDamage(pState, bAtZero || pState->nError == TalqOk ? TalqErrZeroByte : pState->nError);
  pState->nError = TalqOk;
  int32_t nFrom = static_cast<int32_t>(lpszFrom - pState->lpszInput) + 1;
  const int32_t nReached = pState->nPosition > nFrom ? pState->nPosition : nFrom;
  if (nReached - nFrom > pState->nRescanBudget) nFrom = nReached;
  pState->nRescanBudget -= nReached - nFrom;
  const void *pNext = nFrom < pState->nLength
                          ? std::memchr(pState->lpszInput + nFrom, '<', static_cast<size_t>(pState->nLength - nFrom))
                          : nullptr;
  if (!pNext) {
    pState->nPosition = pState->nLength;
    return false;
  }
  pState->nPosition = static_cast<int32_t>(static_cast<const char *>(pNext) - pState->lpszInput);
  return true;
}

enum class TagState { ExpectName, HoldName, ExpectValue };

int ReadTag(TalqParseState *pState, TalqElement *pEntry);

// In a salvaging read: whether the quoted token took in an element's start
// tag, that is whether a "<" inside it begins a start tag that reads whole
// and either opens one of its values with the token's own closing quote (the
// token lost its closing quote), or, in an apostrophe-quoted token, holds a
// double quote (the stretch took in a start tag as the program writes one;
// no value the file can carry holds a double quote). A "<" in a sound value
// ("<Work>", "a<b", "<a b='c'>") does neither; a value that does the first
// ends in "=", which no value the configuration stores does.
bool TakesInATag(TalqParseState *pState, const TalqToken &token) {
  if (!pState->bSalvage || token.nLength < 3) return false;
  const char *lpszClose = token.lpszStart + token.nLength - 1;
  const bool bApostrophes = token.lpszStart[0] == '\'';
  for (const char *p = token.lpszStart + 1; p < lpszClose; ++p) {
    p = static_cast<const char *>(std::memchr(p, '<', static_cast<size_t>(lpszClose - p)));
    if (!p || pState->nRescanBudget <= 0) break;
    const int32_t nAt = static_cast<int32_t>(p - pState->lpszInput);
    TalqParseState scan{};
    scan.lpszInput = pState->lpszInput;
    scan.nPosition = nAt + 1;
    scan.pDelimiters = pState->pDelimiters;
    TalqToken name = TalqNextToken(&scan);
    if (name.nKind != TalqTokWord || name.lpszStart + name.nLength > lpszClose) continue;
    const int32_t nAfterName = scan.nPosition;
    // Up to the closing quote: does it open a value?
    bool bStraddles = false;
    int32_t nPrevious = TalqTokWord;
    for (;;) {
      TalqToken next = TalqNextToken(&scan);
      if (next.nKind == TalqTokEnd || next.lpszStart > lpszClose || next.nKind == TalqTokClose ||
          next.nKind == TalqTokShortClose)
        break;
      if (next.lpszStart == lpszClose) {
        bStraddles = next.nKind == TalqTokQuoted && nPrevious == TalqTokEquals;
        break;
      }
      nPrevious = next.nKind;
    }
    pState->nRescanBudget -= scan.nPosition - nAt;
    if (!bStraddles && !bApostrophes) continue;
    scan.nPosition = nAfterName;
    scan.nError = TalqOk;
    TalqElement scratch;
    TalqInitElement(&scratch, nullptr, nullptr, 0);
    const int nTag = ReadTag(&scan, &scratch);
    TalqClearElement(&scratch);
    pState->nRescanBudget -= scan.nPosition - nAfterName;
    if (nTag == 0 || scan.nError != TalqOk) continue;
    if (bStraddles || std::memchr(p, '"', static_cast<size_t>(scan.nPosition - nAt))) return true;
  }
  return false;
}

// Reads the attributes of a start tag. Returns 1 when the element ended
// with "/>", 0 when the parse stops, 2 when content follows.
int ReadTag(TalqParseState *pState, TalqElement *pEntry) {
  TagState state = TagState::ExpectName;
  TalqToken name{};
  for (;;) {
    TalqToken token = TalqNextToken(pState);
    if (token.nKind == TalqTokEnd) return 0;
    switch (state) {
      case TagState::ExpectName:
        if (token.nKind == TalqTokWord) {
          name = token;
          state = TagState::HoldName;
          continue;
        }
        if (token.nKind == TalqTokClose) return 2;
        if (token.nKind == TalqTokShortClose) return 1;
        break;
      case TagState::HoldName:
        if (token.nKind == TalqTokWord) {
          TalqAdoptAttribute(pEntry, CopyToken(name, name.nLength), nullptr, nGrowBy);
          name = token;
          continue;
        }
        if (token.nKind == TalqTokEquals) {
          state = TagState::ExpectValue;
          continue;
        }
        if (token.nKind == TalqTokClose || token.nKind == TalqTokShortClose) {
          int32_t nLength = StripQuestionMark(pEntry, name);
          if (nLength > 0) TalqAdoptAttribute(pEntry, CopyToken(name, nLength), nullptr, nGrowBy);
          return token.nKind == TalqTokClose ? 2 : 1;
        }
        break;
      case TagState::ExpectValue:
        if (token.nKind == TalqTokQuoted && TakesInATag(pState, token)) {
          pState->nError = TalqErrSwallowed;
          return 0;
        }
        if (token.nKind == TalqTokWord || token.nKind == TalqTokQuoted) {
          int32_t nLength = StripQuestionMark(pEntry, token);
          char *lpszValue = nLength > 0 ? CopyToken(token, nLength) : nullptr;
          TalqAdoptAttribute(pEntry, CopyToken(name, name.nLength), lpszValue, nGrowBy);
          state = TagState::ExpectName;
          continue;
        }
        break;
    }
    pState->nError = TalqErrToken;
    return 0;
  }
}

// ReadTag, noting the element while its start tag is incomplete.
int ParseTag(TalqParseState *pState, TalqElement *pEntry) {
  pState->pOpenTag = pEntry;
  int nResult = ReadTag(pState, pEntry);
  if (nResult != 0) pState->pOpenTag = nullptr;
  return nResult;
}

// Whether an end tag of that name closes an element that encloses pEntry.
bool AnOuterElementCloses(const TalqElement *pEntry, const char *lpszEndName, int32_t nEndLength) {
  for (const TalqElement *pOuter = pEntry->pParent; pOuter && pOuter->lpszName; pOuter = pOuter->pParent)
    if (EndTagCloses(lpszEndName, nEndLength, pOuter->lpszName)) return true;
  return false;
}

// What a step of ParseContent leaves it to do: read on, or return 0 (the
// parse stops here or the text ended) or 1 (the element was closed).
enum class Next { Read, Stop, Closed };

// Damage met in the stretch that begins at lpszFrom: a salvaging read
// resumes after it, a plain parse stops.
Next ResumeOrStop(TalqParseState *pState, const char *lpszFrom) {
  return Resume(pState, lpszFrom) ? Next::Read : Next::Stop;
}

// Damage that gives up the open text run with it, when there is one, else
// the stretch from lpszOtherwise.
Next GiveUpRun(TalqParseState *pState, const char *&lpszRun, const char *lpszOtherwise) {
  const char *lpszFrom = lpszRun ? lpszRun : lpszOtherwise;
  lpszRun = nullptr;
  return ResumeOrStop(pState, lpszFrom);
}

// After a child element was read whole: an end tag it met that closes an
// element further out closes this one too, and the pending end tag is
// spent on the element whose name it carries.
Next AfterChild(TalqParseState *pState, const TalqElement *pEntry, bool bRoot) {
  if (pState->nPendingEndLength <= 0) return Next::Read;
  if (bRoot) {
    pState->nError = TalqErrUnmatched;
    return Next::Stop;
  }
  if (EndTagCloses(pState->lpszPendingEnd, pState->nPendingEndLength, pEntry->lpszName)) {
    pState->lpszPendingEnd = nullptr;
    pState->nPendingEndLength = 0;
  }
  return Next::Closed;
}

// A child element, from the name after its "<" or "<?" (`open`).
Next ReadChild(TalqParseState *pState, TalqElement *pEntry, const TalqToken &open, bool bRoot) {
  TalqToken name = TalqNextToken(pState);
  if (name.nKind != TalqTokWord) {
    pState->nError = TalqErrTagName;
    return ResumeOrStop(pState, open.lpszStart);
  }
  // Deeper than allowed, a plain parse stops. A salvaging read keeps an
  // element there that holds nothing, and passes over the start tag of one
  // that would hold something, reading what it holds at the same depth: no
  // element read whole is lost below the limit.
  const bool bTooDeep = pState->nDepth >= TalqMaxDepth;
  if (bTooDeep && !pState->bSalvage) {
    pState->nError = TalqErrDepth;
    return Next::Stop;
  }
  TalqElement *pChild = TalqAdoptElement(pEntry, CopyToken(name, name.nLength),
                                         open.nKind == TalqTokDeclOpen ? 1u : 0u, nGrowBy);
  ++pState->nDepth;
  int nResult = bTooDeep ? ParseTag(pState, pChild) : TalqParseElement(pState, pChild);
  --pState->nDepth;
  if (bTooDeep && nResult == 2) {
    NoteDamage(pState, TalqErrDepth);
    TalqDropLastEntry(pEntry);
    return Next::Read;
  }
  if (!nResult) {
    // Damage in its start tag drops the child; damage inside its content
    // was passed over there, so this is the end of the text.
    if (pState->bSalvage && pState->pOpenTag == pChild && Stopped(pState)) {
      pState->pOpenTag = nullptr;
      TalqDropLastEntry(pEntry);
      if (Resume(pState, open.lpszStart)) return Next::Read;
    }
    return Next::Stop;
  }
  return AfterChild(pState, pEntry, bRoot);
}

// An end tag, from the name after its "</" (`open`).
Next ReadEndTag(TalqParseState *pState, const TalqElement *pEntry, const TalqToken &open, bool bRoot) {
  TalqToken name = TalqNextToken(pState);
  if (name.nKind != TalqTokWord || TalqNextToken(pState).nKind != TalqTokClose) {
    pState->nError = TalqErrEndTag;
    return ResumeOrStop(pState, open.lpszStart);
  }
  const bool bCloses = !bRoot && EndTagCloses(name.lpszStart, name.nLength, pEntry->lpszName);
  // A salvaging read passes over an end tag that closes nothing open,
  // rather than let it close every element up to the top.
  if (bRoot || (!bCloses && pState->bSalvage && !AnOuterElementCloses(pEntry, name.lpszStart, name.nLength))) {
    pState->nError = TalqErrUnmatched;
    return ResumeOrStop(pState, open.lpszStart);
  }
  if (!bCloses) {
    pState->lpszPendingEnd = name.lpszStart;
    pState->nPendingEndLength = name.nLength;
  }
  return Next::Closed;
}

// Reads what is inside an element (or at the top level) up to its end.
// Where a plain parse stops at damage, a salvaging one resumes (Resume) in
// this same element.
int ParseContent(TalqParseState *pState, TalqElement *pEntry) {
  const bool bRoot = pState->nDepth == 0;
  // Where the text now being read began; null between texts.
  const char *lpszRun = nullptr;
  for (;;) {
    // Where a quoted value that never closes began, for a salvaging read.
    const char *lpszBefore = pState->lpszInput + pState->nPosition;
    TalqToken token = TalqNextToken(pState);
    Next next = Next::Read;
    switch (token.nKind) {
      case TalqTokEnd:
        if (!Stopped(pState)) {
          if (bRoot && !lpszRun) pState->bEndedAtTop = 1;
          return 0;
        }
        next = GiveUpRun(pState, lpszRun, lpszBefore);
        break;
      case TalqTokQuoted:
        if (!lpszRun) lpszRun = token.lpszStart;
        if (TakesInATag(pState, token)) {
          pState->nError = TalqErrSwallowed;
          next = GiveUpRun(pState, lpszRun, token.lpszStart);
        }
        break;
      case TalqTokWord:
      case TalqTokEquals:
        if (!lpszRun) lpszRun = token.lpszStart;
        break;
      case TalqTokOpen:
      case TalqTokDeclOpen:
        CloseTextRun(pEntry, lpszRun, token.lpszStart);
        next = ReadChild(pState, pEntry, token, bRoot);
        break;
      case TalqTokEndOpen:
        CloseTextRun(pEntry, lpszRun, token.lpszStart);
        next = ReadEndTag(pState, pEntry, token, bRoot);
        break;
      case TalqTokVerbatim:
        CloseTextRun(pEntry, lpszRun, token.lpszStart);
        if (!TalqReadVerbatim(pState, pEntry, token.pDelimiters)) next = ResumeOrStop(pState, token.lpszStart);
        break;
      default:  // ">" or "/>" outside a tag
        pState->nError = TalqErrToken;
        next = GiveUpRun(pState, lpszRun, token.lpszStart);
        break;
    }
    if (next != Next::Read) return next == Next::Closed ? 1 : 0;
  }
}

}  // namespace

int TalqReadVerbatim(TalqParseState *pState, TalqElement *pEntry, const TalqDelimiters *pDelimiters) {
  TALQ_REQUIRE(pState);
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(pDelimiters && pDelimiters->lpszClose);
  const char *lpszFrom = pState->lpszInput + pState->nPosition;
  const char *lpszFound = nullptr;
  if (pState->bSalvage) {
    // Past zero bytes too: a section that holds one is kept (its text ends
    // there) rather than read as elements.
    const size_t nLeft = static_cast<size_t>(pState->nLength - pState->nPosition);
    lpszFound = static_cast<const char *>(
        memmem(lpszFrom, nLeft, pDelimiters->lpszClose, std::strlen(pDelimiters->lpszClose)));
    if (lpszFound && std::memchr(lpszFrom, '\0', static_cast<size_t>(lpszFound - lpszFrom)))
      NoteDamage(pState, TalqErrZeroByte);
  } else {
    lpszFound = std::strstr(lpszFrom, pDelimiters->lpszClose);
  }
  if (!lpszFound) {
    pState->nError = TalqErrUnmatched;
    return 0;
  }
  char *lpszText = TalqCopyText(lpszFrom, static_cast<size_t>(lpszFound - lpszFrom));
  pState->nPosition = static_cast<int32_t>(lpszFound - pState->lpszInput) +
                      static_cast<int32_t>(std::strlen(pDelimiters->lpszClose));
  TalqAdoptVerbatim(pEntry, lpszText, pDelimiters, nGrowBy);
  return 1;
}

int TalqParseElement(TalqParseState *pState, TalqElement *pEntry) {
  TALQ_REQUIRE(pState);
  TALQ_REQUIRE(pEntry);
  if (pState->bFirstCall) {
    pState->bFirstCall = 0;
    return ParseContent(pState, pEntry);
  }
  int nTag = ParseTag(pState, pEntry);
  if (nTag != 2) return nTag;
  return ParseContent(pState, pEntry);
}

namespace {

// Line and column after the first n characters, counting from 1; stops at a
// zero byte when bStopAtZero. Returns the last character looked at.
char LineAndColumn(const char *lpszText, int32_t n, bool bStopAtZero, int32_t *pnLine, int32_t *pnColumn) {
  int32_t nLine = 1;
  int32_t nColumn = 1;
  char cLast = '\0';
  for (int32_t i = 0; i < n && (lpszText[i] != '\0' || !bStopAtZero); ++i) {
    cLast = lpszText[i];
    if (cLast == '\n') {
      ++nLine;
      nColumn = 1;
    } else {
      ++nColumn;
    }
  }
  *pnLine = nLine;
  *pnColumn = nColumn;
  return cLast;
}

}  // namespace

char TalqErrorPosition(const char *lpszText, int32_t n, TalqResults *pResults) {
  TALQ_REQUIRE(lpszText);
  TALQ_REQUIRE(pResults);
  return LineAndColumn(lpszText, n, true, &pResults->nLine, &pResults->nColumn);
}

namespace {

TalqParseState StartState(const char *lpszText, const TalqDelimiters *pDelimiters) {
  TalqParseState state{};
  state.lpszInput = lpszText;
  state.bFirstCall = 1;
  state.pDelimiters = pDelimiters;
  return state;
}

// The parse stops at once, so an element whose start tag it was reading is
// the last entry of its parent.
void DropOpenTag(TalqParseState &state) {
  if (state.pOpenTag) TalqDropLastEntry(state.pOpenTag->pParent);
}

TalqElement *Parse(const char *lpszText, TalqResults *pResults, bool bKeep) {
  TALQ_REQUIRE(lpszText);
  if (pResults) {
    pResults->nError = TalqOk;
    pResults->nLine = 0;
    pResults->nColumn = 0;
    pResults->bComplete = 0;
  }
  if (std::strlen(lpszText) >= TalqMaxTextLength) {
    if (pResults) pResults->nError = TalqErrTooLong;
    return bKeep ? TalqNewRoot() : nullptr;
  }
  TalqParseState state = StartState(lpszText, TalqDelimiterTable());
  TalqElement *pRoot = TalqNewRoot();
  TalqParseElement(&state, pRoot);
  if (pResults) {
    pResults->nError = state.nError;
    pResults->bComplete = state.nError == TalqOk && state.bEndedAtTop ? 1 : 0;
    if (state.nError != TalqOk) TalqErrorPosition(lpszText, state.nPosition, pResults);
  }
  if (state.nError != TalqOk && !bKeep) {
    TalqFreeElement(pRoot);
    return nullptr;
  }
  if (bKeep) DropOpenTag(state);
  return pRoot;
}

// How many times over a salvaging read may read the text.
constexpr int64_t kRescans = 8;

}  // namespace

TalqElement *TalqParseText(const char *lpszText, TalqResults *pResults) {
  return Parse(lpszText, pResults, false);
}

TalqElement *TalqRecoverText(const char *lpszText, TalqResults *pResults) {
  return Parse(lpszText, pResults, true);
}

TalqElement *TalqSalvageText(const char *lpszText, size_t nLength, TalqSalvageResults *pResults) {
  TALQ_REQUIRE(lpszText);
  TALQ_REQUIRE(lpszText[nLength] == '\0');
  TalqSalvageResults results{};
  TalqElement *pRoot = TalqNewRoot();
  if (nLength >= TalqMaxTextLength) {
    results.nDamages = 1;
    results.nError = TalqErrTooLong;
  } else {
    TalqParseState state = StartState(lpszText, TalqSalvageDelimiterTable());
    state.bSalvage = 1;
    state.nLength = static_cast<int32_t>(nLength);
    state.nRescanBudget = kRescans * static_cast<int64_t>(nLength) + 4096;
    TalqParseElement(&state, pRoot);
    // What stops it now is the end of the text, an error there included.
    if (state.nError != TalqOk) NoteDamage(&state, state.nError);
    DropOpenTag(state);
    results.nDamages = state.nDamages;
    if (state.nDamages) {
      results.nError = state.nFirstDamage;
      LineAndColumn(lpszText, state.nFirstDamageAt, false, &results.nLine, &results.nColumn);
    }
    results.bComplete = state.nDamages == 0 && state.bEndedAtTop ? 1 : 0;
  }
  if (pResults) *pResults = results;
  return pRoot;
}
