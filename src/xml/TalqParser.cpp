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

enum class TagState { ExpectName, HoldName, ExpectValue };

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

// Reads what is inside an element (or at the top level) up to its end.
int ParseContent(TalqParseState *pState, TalqElement *pEntry) {
  const bool bRoot = pState->nDepth == 0;
  const char *lpszRun = nullptr;
  for (;;) {
    TalqToken token = TalqNextToken(pState);
    switch (token.nKind) {
      case TalqTokEnd:
        if (bRoot && !lpszRun) pState->bEndedAtTop = 1;
        return 0;
      case TalqTokWord:
      case TalqTokQuoted:
      case TalqTokEquals:
        if (!lpszRun) lpszRun = token.lpszStart;
        break;
      case TalqTokOpen:
      case TalqTokDeclOpen: {
        CloseTextRun(pEntry, lpszRun, token.lpszStart);
        TalqToken name = TalqNextToken(pState);
        if (name.nKind != TalqTokWord) {
          pState->nError = TalqErrTagName;
          return 0;
        }
        if (pState->nDepth >= TalqMaxDepth) {
          pState->nError = TalqErrDepth;
          return 0;
        }
        TalqElement *pChild = TalqAdoptElement(pEntry, CopyToken(name, name.nLength),
                                               token.nKind == TalqTokDeclOpen ? 1u : 0u, nGrowBy);
        ++pState->nDepth;
        int nResult = TalqParseElement(pState, pChild);
        --pState->nDepth;
        if (!nResult) return 0;
        if (pState->nPendingEndLength > 0) {
          if (bRoot) {
            pState->nError = TalqErrUnmatched;
            return 0;
          }
          if (EndTagCloses(pState->lpszPendingEnd, pState->nPendingEndLength, pEntry->lpszName)) {
            pState->lpszPendingEnd = nullptr;
            pState->nPendingEndLength = 0;
          }
          return 1;
        }
        break;
      }
      case TalqTokEndOpen: {
        CloseTextRun(pEntry, lpszRun, token.lpszStart);
        TalqToken name = TalqNextToken(pState);
        if (name.nKind != TalqTokWord || TalqNextToken(pState).nKind != TalqTokClose) {
          pState->nError = TalqErrEndTag;
          return 0;
        }
        if (bRoot) {
          pState->nError = TalqErrUnmatched;
          return 0;
        }
        if (!EndTagCloses(name.lpszStart, name.nLength, pEntry->lpszName)) {
          pState->lpszPendingEnd = name.lpszStart;
          pState->nPendingEndLength = name.nLength;
        }
        return 1;
      }
      case TalqTokVerbatim:
        CloseTextRun(pEntry, lpszRun, token.lpszStart);
        if (!TalqReadVerbatim(pState, pEntry, token.pDelimiters)) return 0;
        break;
      default:  // ">" or "/>" outside a tag
        pState->nError = TalqErrToken;
        return 0;
    }
  }
}

}  // namespace

int TalqReadVerbatim(TalqParseState *pState, TalqElement *pEntry, const TalqDelimiters *pDelimiters) {
  TALQ_REQUIRE(pState);
  TALQ_REQUIRE(pEntry);
  TALQ_REQUIRE(pDelimiters && pDelimiters->lpszClose);
  const char *lpszFrom = pState->lpszInput + pState->nPosition;
  const char *lpszFound = std::strstr(lpszFrom, pDelimiters->lpszClose);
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

char TalqErrorPosition(const char *lpszText, int32_t n, TalqResults *pResults) {
  TALQ_REQUIRE(lpszText);
  TALQ_REQUIRE(pResults);
  int32_t nLine = 1;
  int32_t nColumn = 1;
  char cLast = '\0';
  for (int32_t i = 0; i < n && lpszText[i] != '\0'; ++i) {
    cLast = lpszText[i];
    if (cLast == '\n') {
      ++nLine;
      nColumn = 1;
    } else {
      ++nColumn;
    }
  }
  pResults->nLine = nLine;
  pResults->nColumn = nColumn;
  return cLast;
}

namespace {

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
  TalqParseState state;
  state.lpszInput = lpszText;
  state.nPosition = 0;
  state.nError = TalqOk;
  state.lpszPendingEnd = nullptr;
  state.nPendingEndLength = 0;
  state.bFirstCall = 1;
  state.pDelimiters = TalqDelimiterTable();
  state.nDepth = 0;
  state.pOpenTag = nullptr;
  state.bEndedAtTop = 0;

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
  // The parse stops at once, so an element whose start tag it was reading
  // is the last entry of its parent.
  if (bKeep && state.pOpenTag) TalqDropLastEntry(state.pOpenTag->pParent);
  return pRoot;
}

}  // namespace

TalqElement *TalqParseText(const char *lpszText, TalqResults *pResults) {
  return Parse(lpszText, pResults, false);
}

TalqElement *TalqRecoverText(const char *lpszText, TalqResults *pResults) {
  return Parse(lpszText, pResults, true);
}
