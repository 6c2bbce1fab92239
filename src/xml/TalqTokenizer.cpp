// Reading characters and tokens of the input, and the delimiter table.
#include <cstring>

#include "platform/text/AsciiText.h"
#include "xml/TalqInternal.h"

namespace {

// Both tables in one: the salvaging table's first row, a processing
// instruction, then the fixed table's rows and the end row. Rows common to
// both are the same records.
const TalqDelimiters kRows[] = {
    {"<?", "?>"},
    {"<![CDATA[", "]]>"},
    {"<PRE>", "</PRE>"},
    {"<Script>", "</Script>"},
    {"<!--", "-->"},
    {"<!DOCTYPE", ">"},
    {nullptr, nullptr},
};

}  // namespace

const TalqDelimiters *TalqDelimiterTable() { return kRows + 1; }

const TalqDelimiters *TalqSalvageDelimiterTable() { return kRows; }

char TalqNextChar(TalqParseState *pState) {
  TALQ_REQUIRE(pState);
  char c = pState->lpszInput[pState->nPosition];
  if (c != '\0') ++pState->nPosition;
  return c;
}

char TalqSkipWhite(TalqParseState *pState) {
  TALQ_REQUIRE(pState);
  char c;
  do {
    c = TalqNextChar(pState);
  } while (qnf::ascii::IsSpace(c));
  return c;
}

int32_t TalqTrimEnd(const char *lpszText, int32_t nLength) {
  TALQ_REQUIRE(lpszText);
  while (nLength > 0 && qnf::ascii::IsSpace(lpszText[nLength - 1])) --nLength;
  return nLength;
}

static TalqToken MakeToken(int32_t nKind, const char *lpszStart, int32_t nLength) {
  TalqToken token;
  token.nKind = nKind;
  token.lpszStart = lpszStart;
  token.nLength = nLength;
  token.pDelimiters = nullptr;
  return token;
}

TalqToken TalqNextToken(TalqParseState *pState) {
  TALQ_REQUIRE(pState);
  const char *lpszInput = pState->lpszInput;
  char c = TalqSkipWhite(pState);
  if (c == '\0') return MakeToken(TalqTokEnd, lpszInput + pState->nPosition, 0);

  const int32_t nStart = pState->nPosition - 1;
  const char *lpszStart = lpszInput + nStart;

  // Verbatim openers come before every other rule, letter case ignored.
  for (const TalqDelimiters *pRow = pState->pDelimiters; pRow && pRow->lpszOpen; ++pRow) {
    size_t nOpen = std::strlen(pRow->lpszOpen);
    if (TalqBeginsWithNoCase(lpszStart, pRow->lpszOpen, nOpen)) {
      pState->nPosition = nStart + static_cast<int32_t>(nOpen);
      TalqToken token = MakeToken(TalqTokVerbatim, lpszStart, static_cast<int32_t>(nOpen));
      token.pDelimiters = pRow;
      return token;
    }
  }

  switch (c) {
    case '"':
    case '\'': {
      char ch;
      do {
        ch = TalqNextChar(pState);
        if (ch == '\0') {
          pState->nError = TalqErrQuote;
          return MakeToken(TalqTokEnd, lpszInput + pState->nPosition, 0);
        }
      } while (ch != c);
      int32_t nLength = pState->nPosition - nStart;
      while (qnf::ascii::IsSpace(lpszInput[pState->nPosition])) ++pState->nPosition;
      return MakeToken(TalqTokQuoted, lpszStart, nLength);
    }
    case '=':
      return MakeToken(TalqTokEquals, lpszStart, 1);
    case '>':
      return MakeToken(TalqTokClose, lpszStart, 1);
    case '<':
      if (lpszInput[pState->nPosition] == '/') {
        ++pState->nPosition;
        return MakeToken(TalqTokEndOpen, lpszStart, 2);
      }
      if (lpszInput[pState->nPosition] == '?') {
        ++pState->nPosition;
        return MakeToken(TalqTokDeclOpen, lpszStart, 2);
      }
      return MakeToken(TalqTokOpen, lpszStart, 1);
    case '/':
      if (lpszInput[pState->nPosition] == '>') {
        ++pState->nPosition;
        return MakeToken(TalqTokShortClose, lpszStart, 2);
      }
      break;
    default:
      break;
  }

  // A word: up to white space (consumed, not part of it), "<", "=", ">",
  // a "/" followed by ">", or the end of the text.
  for (;;) {
    char ch = lpszInput[pState->nPosition];
    if (ch == '\0' || ch == '<' || ch == '=' || ch == '>') break;
    if (ch == '/' && lpszInput[pState->nPosition + 1] == '>') break;
    if (qnf::ascii::IsSpace(ch)) {
      int32_t nLength = pState->nPosition - nStart;
      ++pState->nPosition;
      return MakeToken(TalqTokWord, lpszStart, nLength);
    }
    ++pState->nPosition;
  }
  return MakeToken(TalqTokWord, lpszStart, pState->nPosition - nStart);
}
