// TalqXML: a small XML document module of plain records and free functions.
//
// A document is a tree of TalqElement nodes. Each element holds an ordered
// array of entries (attributes, child elements, text runs, verbatim
// sections). Entries are only appended; an element is deleted by clearing it
// in place, so an edited element, cleared and appended anew, moves to the
// end of its parent. The module knows no entities and no character sets:
// every text is 8-bit bytes stored exactly as read or given.
//
// Memory rule (one rule for the whole module):
// - Every text handed to the module is COPIED. Callers keep what they pass
//   and may pass literals or std::string::c_str().
// - Every char* the module returns (TalqStrDup, TalqCopyText, TalqToText,
//   TalqReadFile) is malloc'ed and the caller's; release it with
//   TalqFreeString. Look-up texts are returned as std::string.
// - Node records belong to the tree; a document root is released whole with
//   TalqFreeElement. Pointers into a tree stay valid until the node is
//   cleared or the root is freed (growing an entry array moves entries, but
//   never the node records they point to).
//
// A missing required argument is a programming error: the program stops
// with a message naming the argument, in release builds too. The look-ups
// TalqFindPath, TalqFindAttribute, GetAttributeText and
// FindElementByAttribute accept a missing element and find nothing.
//
// Thread safety: none. A tree may be read from several threads while no
// thread changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// ---------------------------------------------------------------- records

enum TalqEntryKind : uint8_t {
  TalqEntryEmpty = 0,
  TalqEntryAttribute = 1,
  TalqEntryElement = 2,
  TalqEntryText = 3,
  TalqEntryVerbatim = 4,
};

struct TalqEntry;

struct TalqElement {
  char *lpszName;          // owned; null for the document root and a cleared element
  int32_t nEntries;        // entries in use
  int32_t nCapacity;       // entries the array can hold
  uint32_t bDeclaration;   // 1 when opened with "<?" in parsed text
  TalqEntry *pEntries;     // owned; null while nCapacity is 0
  TalqElement *pParent;    // not owned; null for the document root
};

struct TalqAttribute {
  char *lpszName;   // owned
  char *lpszValue;  // owned, quote characters included as stored; null: written without "="
};

struct TalqText {
  char *lpszText;  // owned
};

// One row of the delimiter table; the end row has two nulls.
struct TalqDelimiters {
  const char *lpszOpen;
  const char *lpszClose;
};

struct TalqVerbatim {
  const char *lpszOpen;   // points into one of the two delimiter tables; not owned
  char *lpszText;         // owned: everything between the delimiters
  const char *lpszClose;  // points into the same row; not owned
};

struct TalqEntry {
  uint8_t nKind;  // TalqEntryKind
  union {
    void *pNode;  // null for TalqEntryEmpty
    TalqAttribute *pAttribute;
    TalqElement *pElement;
    TalqText *pText;
    TalqVerbatim *pVerbatim;
  };
};

// Every caller in the program grows entry arrays by this step.
constexpr int nGrowBy = 5;

// ---------------------------------------------------------------- texts

// A malloc'ed copy of the whole text (null gives null).
char *TalqStrDup(const char *lpszText);
// A malloc'ed, zero-terminated copy of exactly the first n characters of
// lpszData; n = 0 gives the empty text (never the whole text).
char *TalqCopyText(const char *lpszData, size_t n);
// Releases a text returned by this module; null does nothing.
void TalqFreeString(char *lpszText);

// ---------------------------------------------------------------- tree

TalqElement *TalqNewRoot();
// Fills a fresh record: a copy of lpszName (null: no name), parent, flag,
// no entries.
void TalqInitElement(TalqElement *pElement, TalqElement *pParent, const char *lpszName,
                     uint32_t bDeclaration);
// Append operations: the new node is the last entry of pEntry; returns it.
// nGrowBy must be at least 1.
TalqElement *TalqAppendElement(TalqElement *pEntry, const char *lpszName, uint32_t bDeclaration,
                               int nGrowBy);
TalqAttribute *TalqAppendAttribute(TalqElement *pEntry, const char *lpszName,
                                   const char *lpszValue, int nGrowBy);
TalqText *TalqAppendText(TalqElement *pEntry, const char *lpszText, int nGrowBy);
// pDelimiters must be a row of TalqDelimiterTable() or
// TalqSalvageDelimiterTable() other than the end row.
TalqVerbatim *TalqAppendVerbatim(TalqElement *pEntry, const char *lpszText,
                                 const TalqDelimiters *pDelimiters, int nGrowBy);
// Appends to pEntry a copy of the entry pSource: an attribute, a text or a
// verbatim section as it is, an element with everything it holds (cleared
// ones included, so the copy writes out the same); an empty entry appends
// nothing. Returns the copy of an element, else null.
TalqElement *TalqAppendCopy(TalqElement *pEntry, const TalqEntry *pSource);
// The row of the delimiter tables that pVerbatim's delimiters come from,
// for appending a copy of it; null when they come from neither table.
const TalqDelimiters *TalqDelimiterRow(const TalqVerbatim *pVerbatim);
void TalqGrowEntries(TalqElement *pEntry, int nGrowBy);
// Copies n entries (kind and node) and marks each source entry empty.
void TalqMoveEntries(TalqEntry *pDest, TalqEntry *pSource, int32_t n);

// Cursor scans: *pnIndex starts at 0 and is passed back unchanged.
// TalqNextEntry: the entry at the cursor (cursor + 1), or null at the end.
TalqEntry *TalqNextEntry(TalqElement *pEntry, int32_t *pnIndex);
// The next child element / attribute that has a name, at or after the
// cursor; the cursor is left one past it, or at the count when none is left.
TalqElement *TalqNextElement(TalqElement *pEntry, int32_t *pnIndex);
TalqAttribute *TalqNextAttribute(TalqElement *pEntry, int32_t *pnIndex);

// Releasing. TalqFreeAttribute/Text/Verbatim release a node's texts, not the
// record; a verbatim node's delimiters are never released.
void TalqFreeEntry(TalqEntry *pEntry);  // null or empty entry: nothing
void TalqFreeAttribute(TalqAttribute *pAttribute);
void TalqFreeText(TalqText *pText);
void TalqFreeVerbatim(TalqVerbatim *pVerbatim);
// Releases every entry, the array and the name; the record stays in its
// parent as a nameless, empty element. Clearing twice does nothing more.
void TalqClearElement(TalqElement *pEntry);
// Clears and releases a document root. An element held by a parent is
// cleared, never freed: passing one stops the program.
void TalqFreeElement(TalqElement *pEntry);

struct TalqElementDeleter {
  void operator()(TalqElement *pElement) const {
    if (pElement) TalqFreeElement(pElement);
  }
};
// Owning handle of a document root.
using TalqDocument = std::unique_ptr<TalqElement, TalqElementDeleter>;

// ---------------------------------------------------------------- parser

enum TalqTokenKind : int32_t {
  TalqTokWord = 0,
  TalqTokQuoted = 1,
  TalqTokOpen = 2,
  TalqTokEndOpen = 3,
  TalqTokClose = 4,
  TalqTokEquals = 5,
  TalqTokDeclOpen = 6,
  TalqTokShortClose = 7,
  TalqTokVerbatim = 8,
  TalqTokEnd = 9,
};

enum TalqError : int32_t {
  TalqOk = 0,
  TalqErrTagName = 3,
  TalqErrEndTag = 4,
  TalqErrQuote = 5,
  TalqErrUnmatched = 6,
  TalqErrToken = 7,
  TalqErrDepth = 8,    // elements nested deeper than TalqMaxDepth
  TalqErrTooLong = 9,  // a text of TalqMaxTextLength characters or more
  // Found only by TalqSalvageText:
  TalqErrZeroByte = 10,   // a zero byte inside the text
  TalqErrSwallowed = 11,  // a quoted value that swallowed an element's start tag: it lost its
                          // closing quote, or an apostrophe-quoted stretch took the tag in
};

// Deepest element nesting the parser accepts (the document root is depth 0).
constexpr int32_t TalqMaxDepth = 256;
// Positions are signed 32-bit: longer texts are refused with TalqErrTooLong.
constexpr size_t TalqMaxTextLength = 0x7fffffff;

struct TalqToken {
  int32_t nKind;                     // TalqTokenKind
  const char *lpszStart;             // where the token begins in the input
  int32_t nLength;                   // quoted values include both quotes
  const TalqDelimiters *pDelimiters; // TalqTokVerbatim only
};

struct TalqParseState {
  const char *lpszInput;             // not owned
  int32_t nPosition;                 // next character; never past the terminating zero
  int32_t nError;                    // TalqError; a later setting replaces an earlier one
  const char *lpszPendingEnd;        // an end tag's name that closed no element yet
  int32_t nPendingEndLength;         // 0: none pending
  int32_t bFirstCall;                // 1 until the document root's call starts
  const TalqDelimiters *pDelimiters; // TalqDelimiterTable()
  int32_t nDepth;                    // nesting depth of the element being parsed
  TalqElement *pOpenTag;             // the element whose start tag is being read, else null
  int32_t bEndedAtTop;               // 1 once the text ended at the top level, outside every
                                     // element, tag and text run
  // Salvaging reads only (TalqSalvageText); all 0 otherwise.
  int32_t bSalvage;                  // 1: read past damage instead of stopping
  int32_t nLength;                   // characters of the input, zero bytes inside included
  int32_t nDamages;                  // damaged stretches passed over so far
  int32_t nFirstDamage;              // TalqError of the first one
  int32_t nFirstDamageAt;            // the position where it was found
  int64_t nRescanBudget;             // characters that may still be read a second time
};

struct TalqResults {
  int32_t nError;     // TalqError
  int32_t nLine;      // from 1; 0 when there is no error
  int32_t nColumn;    // from 1; 0 when there is no error
  int32_t bComplete;  // 1 when the tree holds the whole text: no error, every element
                      // closed, nothing dropped at the end
};

// The fixed table: CDATA, PRE, Script, comment, DOCTYPE, then the end row.
const TalqDelimiters *TalqDelimiterTable();

// A new document root, or null when an error was found (the partial tree is
// released). pResults may be null. lpszText is required; the tree holds
// copies, so the caller may release the text afterwards.
TalqElement *TalqParseText(const char *lpszText, TalqResults *pResults);
// Parses as TalqParseText, but keeps what was read before an error or an
// early end instead of giving up: the tree as it stood when the error was
// found, without the element whose start tag was then being read (a start
// tag cut short, or spoilt, holds no trustworthy attributes). Elements left
// open keep their complete content. Never null; pResults (may be null) tells
// the error, where it was found, and whether the text was complete.
TalqElement *TalqRecoverText(const char *lpszText, TalqResults *pResults);
// The delimiter table of TalqSalvageText: a processing instruction ("<?" to
// "?>"), so that an XML declaration or any other processing instruction is
// kept as it stands and holds nothing, then the rows of TalqDelimiterTable
// (the same records).
const TalqDelimiters *TalqSalvageDelimiterTable();

struct TalqSalvageResults {
  int32_t nDamages;   // damaged stretches passed over; 0 for a sound text
  int32_t nError;     // TalqError of the first one; TalqOk when there is none
  int32_t nLine;      // where it was found, from 1 (zero bytes counted as characters);
  int32_t nColumn;    // 0 when there is no damage
  int32_t bComplete;  // 1 when there is no damage, every element is closed and nothing was
                      // dropped at the end
};

// Reads nLength characters of lpszText (which must be followed by a
// terminating zero; zero bytes inside count as damage) as TalqRecoverText
// does, but reads past damage instead of stopping there. After an error, a
// zero byte, an end tag that closes no open element, or a quoted value that
// swallowed an element's start tag (TalqErrSwallowed), the stretch under
// way (a start tag, which drops its element; a text run; a verbatim
// section) is given up, and reading goes on in the same element at the
// first "<" after the stretch's beginning, so an element that the damaged
// stretch took in is still read. Every element read whole is kept, in text
// order, which is the order of a walk of the tree; below TalqMaxDepth only
// elements that hold nothing are kept, and what the others hold is read at
// that depth. Processing instructions ("<?" ... "?>") are verbatim sections
// (TalqSalvageDelimiterTable), and a verbatim section may hold a zero byte
// (its text then ends there; the damage is counted). Never null; pResults
// may be null. Linear in the length: a stretch is read again only while the
// text has not been read more than a few times over.
TalqElement *TalqSalvageText(const char *lpszText, size_t nLength, TalqSalvageResults *pResults);
// Line and column of the character after the first n characters of
// lpszText (stops early at a terminating zero); returns the last character
// looked at (0 when none).
char TalqErrorPosition(const char *lpszText, int32_t n, TalqResults *pResults);
// 1: the element ended normally; 0: the parse stops (end of input or error).
int TalqParseElement(TalqParseState *pState, TalqElement *pEntry);
TalqToken TalqNextToken(TalqParseState *pState);
// 1: the section was appended; 0: TalqErrUnmatched.
int TalqReadVerbatim(TalqParseState *pState, TalqElement *pEntry,
                     const TalqDelimiters *pDelimiters);
char TalqNextChar(TalqParseState *pState);
char TalqSkipWhite(TalqParseState *pState);
// The length shortened past trailing white space (never below 0).
int32_t TalqTrimEnd(const char *lpszText, int32_t nLength);

// ---------------------------------------------------------------- writer

// Writes pEntry into lpszBuffer (count + 1 characters, terminating zero
// included) or, with a null buffer, only measures. nDepth >= 0: formatted
// from that depth (TABs, LF line ends); -1: unformatted. Returns the count
// of characters, the terminating zero not counted; measure and write agree.
size_t TalqWriteText(const TalqElement *pEntry, char *lpszBuffer, int32_t nDepth);
// A new text holding the element (formatted from depth 0, or unformatted),
// null for a null element or when memory runs out. *pnLength (may be null)
// receives the count. An element that yields no text stops the program.
char *TalqToText(const TalqElement *pEntry, int bFormatted, size_t *pnLength);

// ---------------------------------------------------------------- reading back

// Nothing is escaped by the writer, so a tree writes out and parses back as
// itself only when each piece is one the tokenizer reads as written. These
// tell whether one piece is (each is required, bar a value or text):
// - an attribute name: one word, not ending in "/" (that would join the
//   ">" after it);
// - an element name: the same, and not read after "<" as an end tag, a
//   declaration or a verbatim opener ("<pre>");
// - a value: none or empty (written as a bare name, read as no value), one
//   quoted value, or one word not ending in "/";
// - a text: empty (written as nothing), or words, quoted values and "="
//   only, with no white space at either end;
// - a verbatim section: its text does not hold its closing delimiter.
// And two places never read back: a text that a document root holds after
// everything else written, since nothing closes its text run; and a text
// with nothing written between it and the text before it (a cleared
// element, say), since the two read back as one.
bool TalqNameReadsBack(const char *lpszName);
bool TalqElementNameReadsBack(const char *lpszName);
bool TalqValueReadsBack(const char *lpszValue);
bool TalqTextReadsBack(const char *lpszText);
bool TalqVerbatimReadsBack(const TalqVerbatim *pVerbatim);
// That text of a document root (an element without a parent), or null.
const TalqEntry *TalqTrailingText(const TalqElement *pRoot);
// The first element of pA, in document order, where the two trees differ as
// the writer writes them, or null when they are the same. What the writer
// leaves out does not count: cleared elements, attributes without a name,
// empty texts, the declaration flag, and where attributes stand among the
// entries (the writer puts them all in the start tag); an empty value
// equals no value.
const TalqElement *TalqFirstDifference(const TalqElement *pA, const TalqElement *pB);

// ---------------------------------------------------------------- files

// Largest file TalqReadFile reads; larger files give null.
constexpr size_t TalqMaxFileSize = 16u * 1024u * 1024u;

// A new zero-terminated text holding the whole file; null when the file is
// missing, unreadable, not a regular file, empty or larger than
// TalqMaxFileSize. A zero byte in the file ends the text there; the second
// form tells the number of bytes read (the file's size), so a caller can see
// such a byte and still has every byte in the buffer.
char *TalqReadFile(const char *lpszPath);
char *TalqReadFile(const char *lpszPath, size_t *pnSize);
// Creates or empties the file and writes lpszData (required, non-empty)
// without its terminating zero. 1 when every character was written.
int TalqWriteFile(const char *lpszPath, const char *lpszData);

// ---------------------------------------------------------------- look-ups

// Path steps are separated by "/"; a step matches the first named child
// whose name begins with it, letter case (A-Z only) not significant. An
// empty step finds nothing; a trailing "/" is ignored.
TalqElement *TalqFindPath(TalqElement *pEntry, const char *lpszPath);
// Whether a name matches lpszWanted as the look-ups match a path step or an
// attribute name: it begins with it, letter case (A-Z only) not significant.
bool TalqNameBegins(const char *lpszName, const char *lpszWanted);
// As TalqFindPath, appending missing steps as elements named as written;
// null for a path with an empty step (elements made before it stay).
TalqElement *TalqFindOrCreatePath(TalqElement *pEntry, const char *lpszPath);
// The first named attribute whose name begins with lpszAttrib, letter case
// not significant.
TalqAttribute *TalqFindAttribute(TalqElement *pEntry, const char *lpszAttrib);
// The attribute's value without one leading and one trailing double quote;
// "" when the element or attribute is missing or the value is empty.
std::string GetAttributeText(const TalqElement *pEntry, const char *name);
// The first named child whose name equals elementName exactly and whose
// attribute (found as TalqFindAttribute does), read as GetAttributeText
// reads it, equals wanted exactly; null otherwise or for a null parent.
TalqElement *FindElementByAttribute(TalqElement *parent, const char *elementName,
                                    const char *attributeName, const std::string &wanted);
// A double quote, the text, a double quote (nothing escaped); null gives "\"\"".
std::string TalqQuote(const char *lpszText);
std::string TalqQuote(const std::string &text);
// The text without one leading and one trailing double quote, each where
// present; "" for a null or empty text or when nothing is left.
std::string TalqUnquote(const char *lpszText);
