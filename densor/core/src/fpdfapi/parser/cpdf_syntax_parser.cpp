/*
 * Tokenizes and parses PDF syntax from an attached file through a sliding read window, turning
 * bytes into words, strings and objects such as arrays, dictionaries, references and streams.
 * Attach sets up the window and FillWindow refills it, while every reader advances the shared
 * position m_Pos. ReadWordInto fills the shared word buffer, which ParseObjectImpl, ParseDictBody
 * and ReadStream then inspect; callers put a word back by restoring m_Pos. Reads beyond
 * m_OverrunStart are charged to an optional budget, and repairs are counted in m_Repairs. Problems
 * are reported to an optional warnings list.
 */
#include "fpdfapi/parser/cpdf_syntax_parser.h"

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_crypto_handler.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_serial.h"

using namespace fpdf_limits;

namespace {

// Window size when no module manager has been set up (tests, tools).
constexpr FX_DWORD kDefaultBufferSize = 512;

// Each test looks up the byte's class letter in PDF_CharClass; the letters used here are 'W', 'D',
// 'N' and 'R'.
inline bool IsWhite(FX_BYTE c) { return PDF_CharClass[c] == 'W'; }
inline bool IsDelimiter(FX_BYTE c) { return PDF_CharClass[c] == 'D'; }
inline bool IsNumeric(FX_BYTE c) { return PDF_CharClass[c] == 'N'; }
// Bytes of class 'R' or 'N' can continue a name or word; anything else ends one.
inline bool IsRegularOrNumeric(FX_BYTE c) { return PDF_CharClass[c] == 'R' || PDF_CharClass[c] == 'N'; }

// The bytes of a string being read: most strings are short, so the first ones go to the stack
// and only longer strings allocate as they grow.
class StringBytes {
 public:
  // Once the inline array is full, the next byte first copies all kInline bytes into m_Spill.
  // After that, every byte goes to m_Spill, so the inline array is not read again.
  void Append(FX_BYTE byte) {
    if (!m_bSpilled) {
      if (m_Length < kInline) {
        m_Inline[m_Length++] = byte;
        return;
      }
      m_Spill.AppendBlock(m_Inline, m_Length);
      m_bSpilled = true;
    }
    m_Spill.AppendByte(byte);
  }
  // Builds a new byte string from whichever store is in use. The object itself is not changed, so
  // Take can be called more than once.
  CFX_ByteString Take() const {
    return m_bSpilled ? CFX_ByteString(m_Spill.GetBuffer(), m_Spill.GetSize()) : CFX_ByteString(m_Inline, m_Length);
  }

 private:
  static const int kInline = 256;
  FX_BYTE m_Inline[kInline];
  int m_Length = 0;
  bool m_bSpilled = false;
  CFX_BinaryBuffer m_Spill;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Warnings

void CPDF_ParseWarnings::Add(FX_DWORD objnum, FX_FILESIZE pos, const FX_CHAR* format, ...) {
  // m_Count counts every warning, including those past the cap whose text is dropped. Callers
  // comparing counts, as MeasureStoredObject does, still see each new warning.
  m_Count++;
  if (m_Texts.GetSize() >= kMaxWarningsKept)
    return;
  CFX_ByteString text;
  va_list args;
  va_start(args, format);
  text.FormatV(format, args);
  va_end(args);
  CFX_ByteString where;
  // An object number of zero means the warning has no object, so only the offset is printed.
  if (objnum)
    where.Format("object %u, offset %d: ", objnum, pos);
  else
    where.Format("offset %d: ", pos);
  CFX_ByteString* pText = new CFX_ByteString(where.AsView(), text.AsView());
  if (!pText)
    return;
  // m_Texts owns the strings it holds; Clear deletes them. A string it did not take is freed here.
  if (!m_Texts.Add(pText))
    delete pText;
}

CFX_ByteString CPDF_ParseWarnings::GetAt(int index) const {
  // An index out of range gives an empty string rather than failing.
  if (index < 0 || index >= m_Texts.GetSize())
    return CFX_ByteString();
  return *static_cast<CFX_ByteString*>(m_Texts[index]);
}

// Matches on substrings, so a fragment of a message is enough to find it.
bool CPDF_ParseWarnings::Contains(const CFX_ByteStringView& text) const {
  for (int i = 0; i < m_Texts.GetSize(); i++) {
    if (static_cast<CFX_ByteString*>(m_Texts[i])->Find(text) >= 0)
      return true;
  }
  return false;
}

// Resets the total count as well as the kept texts.
void CPDF_ParseWarnings::Clear() {
  for (int i = 0; i < m_Texts.GetSize(); i++)
    delete static_cast<CFX_ByteString*>(m_Texts[i]);
  m_Texts.RemoveAll();
  m_Count = 0;
}

// ---------------------------------------------------------------------------------------------
// Reading

CPDF_SyntaxParser::CPDF_SyntaxParser()
    : m_Pos(0),
      m_MetadataObjnum(0),
      m_pFileAccess(nullptr),
      m_HeaderOffset(0),
      m_FileLen(0),
      m_pFileBuf(nullptr),
      m_BufSize(0),
      m_BufOffset(0),
      m_BufFilled(0),
      m_pCryptoHandler(nullptr),
      m_WordSize(0),
      m_bIsNumber(FALSE),
      m_pWarnings(nullptr),
      m_pOverrunBudget(nullptr),
      m_OverrunStart(FX_MAX_BLOCK_SIZE) {
  // The word buffer starts as an empty, terminated string, so a view of it before any read is
  // empty.
  m_WordBuffer[0] = 0;
}

CPDF_SyntaxParser::~CPDF_SyntaxParser() {
  FX_Free(m_pFileBuf);
}

// Any earlier buffer and file are released first, so Attach can be called again on the same
// parser.
FX_BOOL CPDF_SyntaxParser::Attach(IFX_FileRead* pFile, FX_FILESIZE HeaderOffset) {
  Detach();
  FX_DWORD size = kDefaultBufferSize;
  if (CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get())
    size = pManager->GetFileBufferSize();
  // A configured window under 16 bytes is replaced by the default size.
  if (size < 16)
    size = kDefaultBufferSize;
  m_pFileBuf = static_cast<FX_LPBYTE>(FX_Alloc(size));
  if (!m_pFileBuf)
    return FALSE;
  m_BufSize = size;
  m_pFileAccess = pFile;
  m_HeaderOffset = HeaderOffset;
  m_FileLen = pFile ? pFile->GetSize() : 0;
  // m_FileLen is kept at least as large as the header offset, so data lengths measured from the
  // header are never negative.
  if (m_FileLen < m_HeaderOffset)
    m_FileLen = m_HeaderOffset;
  m_Pos = 0;
  // Resets the start of the charged range to its no-limit value for the new file.
  m_OverrunStart = FX_MAX_BLOCK_SIZE;
  // The first window, from the start of the file.
  FillWindow(0, TRUE);
  return TRUE;
}

void CPDF_SyntaxParser::Detach() {
  FX_Free(m_pFileBuf);
  m_pFileBuf = nullptr;
  m_BufSize = 0;
  m_BufOffset = 0;
  m_BufFilled = 0;
  m_pFileAccess = nullptr;
  m_FileLen = 0;
  m_HeaderOffset = 0;
  m_Pos = 0;
  m_WordSize = 0;
  m_WordBuffer[0] = 0;
}

void CPDF_SyntaxParser::Warn(FX_DWORD objnum, FX_FILESIZE pos, const FX_CHAR* text) {
  if (m_pWarnings)
    m_pWarnings->Add(objnum, pos, "%s", text);
}

// Charges only the part of [pos, pos+size) past m_OverrunStart. For example, with m_OverrunStart
// 120, a read at 100 of 50 bytes costs 30, and a read at 130 of 50 bytes costs 50. It returns
// false only when the budget was already exhausted before the call. The call that exhausts the
// budget still succeeds and records one warning.
bool CPDF_SyntaxParser::ChargeOverrun(FX_FILESIZE pos, FX_FILESIZE size) {
  if (!m_pOverrunBudget || pos + size <= m_OverrunStart)
    return true;
  if (m_pOverrunBudget->m_bExhausted)
    return false;
  FX_FILESIZE from = pos > m_OverrunStart ? pos : m_OverrunStart;
  m_pOverrunBudget->m_Remaining -= pos + size - from;
  if (m_pOverrunBudget->m_Remaining < 0) {
    m_pOverrunBudget->m_bExhausted = true;
    if (m_pWarnings)
      m_pWarnings->Add(0, from,
                       "reads past the end of objects exceed kOverrunFileFactor/kOverrunBase; such reads "
                       "now end there");
  }
  return true;
}

// Loads the window that holds pos, measured from the header offset. Forward reads start the window
// at pos; backward reads end it at pos. With a 10000-byte file and a 512-byte window, a forward
// fill at file offset 9800 starts at 9488 so the window stays full. A backward fill at 1000 covers
// 489 to 1000.
FX_BOOL CPDF_SyntaxParser::FillWindow(FX_FILESIZE pos, FX_BOOL bForward) {
  if (!m_pFileAccess || !m_pFileBuf || pos < 0)
    return FALSE;
  FX_FILESIZE filePos = m_HeaderOffset + pos;
  if (filePos >= m_FileLen)
    return FALSE;
  FX_FILESIZE bufSize = static_cast<FX_FILESIZE>(m_BufSize);
  FX_FILESIZE start;
  // A file no larger than the window is always read whole, from its first byte.
  if (m_FileLen <= bufSize) {
    start = 0;
  } else if (bForward) {
    start = filePos + bufSize <= m_FileLen ? filePos : m_FileLen - bufSize;
  } else {
    start = filePos - bufSize + 1;
    if (start < 0)
      start = 0;
  }
  FX_FILESIZE size = m_FileLen - start;
  if (size > bufSize)
    size = bufSize;
  FX_FILESIZE relStart = start - m_HeaderOffset;
  // Once the budget is exhausted, the window is cut off at m_OverrunStart rather than failing
  // outright. Only a fill whose position is already past that point fails.
  if (m_pOverrunBudget && relStart + size > m_OverrunStart && m_pOverrunBudget->m_bExhausted) {
    // Past the budget: the window ends where the object's own text ends.
    if (pos >= m_OverrunStart)
      return FALSE;
    size = m_OverrunStart - relStart;
  } else if (!ChargeOverrun(relStart, size)) {
    return FALSE;
  }
  if (!m_pFileAccess->ReadBlock(m_pFileBuf, start, static_cast<size_t>(size))) {
    // After a failed read the window is marked empty, so no stale bytes are served from it.
    m_BufFilled = 0;
    return FALSE;
  }
  // m_BufOffset and m_BufFilled describe the window relative to the header offset, in the same
  // terms as m_Pos.
  m_BufOffset = relStart;
  m_BufFilled = size;
  return TRUE;
}

FX_BOOL CPDF_SyntaxParser::ReadChar(FX_BYTE& ch) {
  return NextChar(ch);
}

// Reads exactly count bytes at m_Pos and advances m_Pos only on success. A zero count succeeds
// without touching the file. A count over FX_MAX_BLOCK_SIZE, or more than remains in the data,
// fails.
FX_BOOL CPDF_SyntaxParser::ReadBlock(FX_LPBYTE pBuf, FX_DWORD count) {
  if (!m_pFileAccess)
    return FALSE;
  if (count == 0)
    return TRUE;
  if (count > static_cast<FX_DWORD>(FX_MAX_BLOCK_SIZE) ||
      static_cast<FX_FILESIZE>(count) > GetDataLength() - m_Pos)
    return FALSE;
  FX_FILESIZE size = static_cast<FX_FILESIZE>(count);
  // Bytes that lie wholly inside the current window are copied from it. Anything else is read
  // straight from the file and leaves the window unchanged.
  if (m_Pos >= m_BufOffset && m_Pos + size <= m_BufOffset + m_BufFilled) {
    FXSYS_memcpy(pBuf, m_pFileBuf + (m_Pos - m_BufOffset), count);
  } else {
    // Under an exhausted budget, a direct read that would cross m_OverrunStart is refused.
    if (m_pOverrunBudget && m_pOverrunBudget->m_bExhausted && m_Pos + size > m_OverrunStart)
      return FALSE;
    if (!ChargeOverrun(m_Pos, size))
      return FALSE;
    if (!m_pFileAccess->ReadBlock(pBuf, m_HeaderOffset + m_Pos, count))
      return FALSE;
  }
  m_Pos += size;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Words

void CPDF_SyntaxParser::ReadWordInto() {
  // Starts with an empty word marked as a number. If the data ends before a word begins, the word
  // stays empty, and callers treat m_WordSize 0 as end of data.
  m_WordSize = 0;
  m_bIsNumber = TRUE;
  m_WordBuffer[0] = 0;
  FX_BYTE ch;
  if (!NextChar(ch))
    return;
  // Skips whitespace and '%' comments in turn, until the first byte of a word. A comment runs to
  // the next CR or LF.
  for (;;) {
    while (IsWhite(ch)) {
      if (!NextChar(ch))
        return;
    }
    if (ch != '%')
      break;
    for (;;) {
      if (!NextChar(ch))
        return;
      if (ch == '\r' || ch == '\n')
        break;
    }
  }
  // A delimiter makes the word not a number. A '/' starts a name made of the following regular and
  // numeric bytes. A '<' or '>' pairs with an identical following byte to give "<<" or ">>". Any
  // other delimiter is a word of one byte.
  if (IsDelimiter(ch)) {
    m_bIsNumber = FALSE;
    m_WordBuffer[m_WordSize++] = ch;
    if (ch == '/') {
      for (;;) {
        if (!NextChar(ch))
          break;
        if (!IsRegularOrNumeric(ch)) {
          // Steps back so the byte that ended the name is read again as the start of the next
          // word.
          m_Pos--;
          break;
        }
        // Name bytes past kMaxWordLength are still consumed but not stored, so a long name is cut
        // short without splitting into two words.
        if (m_WordSize < static_cast<FX_DWORD>(kMaxWordLength))
          m_WordBuffer[m_WordSize++] = ch;
      }
    } else if (ch == '<' || ch == '>') {
      FX_BYTE first = ch;
      if (NextChar(ch)) {
        if (ch == first)
          m_WordBuffer[m_WordSize++] = ch;
        else
          m_Pos--;
      }
    }
    m_WordBuffer[m_WordSize] = 0;
    return;
  }
  // A regular word runs until a delimiter or whitespace, and stays a number only if every byte has
  // class 'N'. For example, "123" is a number, but "12.5" is a number only if '.' has class 'N'.
  for (;;) {
    if (m_WordSize < static_cast<FX_DWORD>(kMaxWordLength))
      m_WordBuffer[m_WordSize++] = ch;
    if (!IsNumeric(ch))
      m_bIsNumber = FALSE;
    if (!NextChar(ch))
      break;
    if (IsDelimiter(ch) || IsWhite(ch)) {
      m_Pos--;
      break;
    }
  }
  m_WordBuffer[m_WordSize] = 0;
}

void CPDF_SyntaxParser::ReadWord(FX_BOOL& bIsNumber) {
  ReadWordInto();
  bIsNumber = m_bIsNumber;
}

CFX_ByteString CPDF_SyntaxParser::GetNextWord(FX_BOOL& bIsNumber) {
  ReadWordInto();
  bIsNumber = m_bIsNumber;
  return CFX_ByteString(GetWordView());
}

CFX_ByteString CPDF_SyntaxParser::ReadKeyword() {
  ReadWordInto();
  return CFX_ByteString(GetWordView());
}

// Yields 0 both for a non-numeric word and for end of data, so a 0 result does not tell these
// apart.
int CPDF_SyntaxParser::ReadInteger() {
  ReadWordInto();
  if (!m_bIsNumber || m_WordSize == 0)
    return 0;
  return FX_StringToInt(reinterpret_cast<const FX_CHAR*>(m_WordBuffer));
}

// Finds where the next word starts, skipping whitespace and comments in the same way as
// ReadWordInto, then restores m_Pos. If no word follows, it returns the position where the data
// ran out.
FX_FILESIZE CPDF_SyntaxParser::NextWordPos() {
  const FX_FILESIZE saved = m_Pos;
  FX_FILESIZE result = -1;
  FX_BYTE ch;
  while (result < 0 && NextChar(ch)) {
    if (IsWhite(ch))
      continue;
    if (ch == '%') {
      while (NextChar(ch) && ch != '\r' && ch != '\n') {
      }
      continue;
    }
    result = m_Pos - 1;
  }
  if (result < 0)
    result = m_Pos;
  m_Pos = saved;
  return result;
}

// Consumes up to and including the first CR or LF. A CRLF pair leaves its LF unread.
void CPDF_SyntaxParser::SkipToLineEnd() {
  FX_BYTE ch;
  while (NextChar(ch)) {
    if (ch == '\r' || ch == '\n')
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Strings

CFX_ByteString CPDF_SyntaxParser::ReadLiteralString() {
  StringBytes buf;
  int depth = 0;
  enum { kNormal, kBackslash, kOctal, kAfterCR } state = kNormal;
  int code = 0;
  int digits = 0;
  FX_BYTE ch;
  while (NextChar(ch)) {
    switch (state) {
      case kNormal:
        if (ch == ')') {
          // Only a ')' at depth 0 closes the string; deeper ones are data.
          if (depth == 0)
            return buf.Take();
          depth--;
          buf.Append(ch);
        } else if (ch == '(') {
          depth++;
          buf.Append(ch);
        } else if (ch == '\\') {
          state = kBackslash;
        } else {
          buf.Append(ch);
        }
        break;
      case kBackslash:
        state = kNormal;
        switch (ch) {
          case 'n':
            buf.Append('\n');
            break;
          case 'r':
            buf.Append('\r');
            break;
          case 't':
            buf.Append('\t');
            break;
          case 'b':
            buf.Append('\b');
            break;
          case 'f':
            buf.Append('\f');
            break;
          // A backslash before an end of line is a line continuation and adds nothing. After CR,
          // kAfterCR also swallows a following LF, so a CRLF counts as one break.
          case '\r':
            state = kAfterCR;
            break;
          case '\n':
            break;
          default:
            // An unknown escape such as "\(" or "\\" yields the escaped byte itself.
            if (ch >= '0' && ch <= '7') {
              code = ch - '0';
              digits = 1;
              state = kOctal;
            } else {
              buf.Append(ch);
            }
            break;
        }
        break;
      // Takes at most three octal digits. "\101" gives code 65, and "\53x" stops at 'x', giving 43
      // with 'x' read again. The cast keeps the low byte, so "\777", which is 511, gives 255.
      case kOctal:
        if (ch >= '0' && ch <= '7') {
          code = code * 8 + (ch - '0');
          if (++digits == 3) {
            buf.Append(static_cast<FX_BYTE>(code));
            state = kNormal;
          }
        } else {
          buf.Append(static_cast<FX_BYTE>(code));
          state = kNormal;
          m_Pos--;
        }
        break;
      case kAfterCR:
        state = kNormal;
        if (ch != '\n')
          m_Pos--;
        break;
    }
  }
  // A string that ends inside an octal escape still keeps the code gathered so far.
  if (state == kOctal)
    buf.Append(static_cast<FX_BYTE>(code));
  return buf.Take();
}

// Reads hex digits up to and including '>'. Bytes that are not hex digits, such as whitespace, are
// skipped. An odd final digit is padded with zero, so "ABC>" gives the bytes AB and C0.
CFX_ByteString CPDF_SyntaxParser::ReadHexString() {
  StringBytes buf;
  bool bFirst = true;
  int code = 0;
  FX_BYTE ch;
  while (NextChar(ch)) {
    if (ch == '>')
      break;
    int value = PDF_HexDigitValue(ch);
    if (value < 0)
      continue;
    if (bFirst) {
      code = value * 16;
    } else {
      buf.Append(static_cast<FX_BYTE>(code + value));
    }
    bFirst = !bFirst;
  }
  if (!bFirst)
    buf.Append(static_cast<FX_BYTE>(code));
  return buf.Take();
}

// ---------------------------------------------------------------------------------------------
// Objects

CPDF_Object* CPDF_SyntaxParser::ParseReferenceOrNumber(CPDF_IndirectObjectTable* pObjList,
                                                       CPDF_ParseContext* pContext, bool bTypeOnly) {
  (void)pContext;
  // The first word is copied out because the next ReadWordInto calls overwrite the shared word
  // buffer.
  FX_CHAR first[kMaxWordLength + 1];
  FX_STRSIZE firstLen = static_cast<FX_STRSIZE>(m_WordSize);
  FXSYS_memcpy(first, m_WordBuffer, m_WordSize + 1);
  FX_FILESIZE afterFirst = m_Pos;
  // Looks ahead for the pattern "number number R". For example, "12 0 R" is a reference to object
  // 12. "12 0 obj" or "12 ]" is the number 12, with m_Pos restored to just after "12" so the
  // look-ahead words are read again.
  ReadWordInto();
  if (m_bIsNumber && m_WordSize > 0) {
    const FX_DWORD gennum = static_cast<FX_DWORD>(FX_StringToInt(reinterpret_cast<const FX_CHAR*>(m_WordBuffer)));
    ReadWordInto();
    if (m_WordSize == 1 && m_WordBuffer[0] == 'R') {
      // In type-only mode, only the kind of value is reported and no object is built.
      if (bTypeOnly)
        return PDF_TypeAsParseResult(PDFOBJ_REFERENCE);
      FX_DWORD objnum = static_cast<FX_DWORD>(FX_StringToInt(first));
      // A generation that the object does not have names an object that does not exist: null,
      // not the object that now has the number.
      IPDF_ObjectSource* pSource = pObjList ? pObjList->GetSource() : nullptr;
      if (pSource && !pSource->IsCurrentGeneration(objnum, gennum)) {
        if (m_pWarnings)
          m_pWarnings->Add(objnum, m_Pos, "reference of generation %u, which the object does not have; read as null",
                           gennum);
        return new CPDF_Null;
      }
      return new CPDF_Reference(pObjList, objnum);
    }
  }
  m_Pos = afterFirst;
  if (bTypeOnly)
    return PDF_TypeAsParseResult(PDFOBJ_NUMBER);
  return new CPDF_Number(CFX_ByteStringView(first, firstLen));
}

namespace {

// "Type", or else "FT", resolves to the text "Sig".
bool HasSigType(const CPDF_Dictionary* pDict) {
  // A missing "Type" is checked as "FT", but a "Type" that is present and not "Sig" is not checked
  // further.
  const CPDF_Object* pType = pDict->GetElementValue("Type");
  if (!pType)
    pType = pDict->GetElementValue("FT");
  return pType && pType->GetString() == "Sig";
}

}  // namespace

// Null-tolerant wrapper over HasSigType.
FX_BOOL IsSignatureDict(const CPDF_Dictionary* pDict) {
  return pDict && HasSigType(pDict);
}

CPDF_Object* CPDF_SyntaxParser::ParseObject(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum, FX_DWORD gennum,
                                            int level, CPDF_ParseContext* pContext, FX_BOOL bDecrypt) {
  return ParseObjectImpl(pObjList, objnum, gennum, level, pContext, bDecrypt, false);
}

// The strict variant always allows string decryption. An array without "]" fails, and a dictionary
// with an unreadable value is dropped.
CPDF_Object* CPDF_SyntaxParser::ParseObjectStrict(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum,
                                                  FX_DWORD gennum, int level, CPDF_ParseContext* pContext) {
  return ParseObjectImpl(pObjList, objnum, gennum, level, pContext, TRUE, true);
}

CPDF_Object* CPDF_SyntaxParser::ParseObjectImpl(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum,
                                                FX_DWORD gennum, int level, CPDF_ParseContext* pContext,
                                                FX_BOOL bDecrypt, bool bStrict) {
  // Past the depth limit the value is treated as missing, which keeps hostile nesting from
  // recursing without bound.
  if (level > kMaxParseLevel) {
    if (m_pWarnings)
      m_pWarnings->Add(objnum, m_Pos, "nesting deeper than kMaxParseLevel (%d); value read as missing",
                       kMaxParseLevel);
    return nullptr;
  }
  const bool bTypeOnly = pContext && (pContext->m_Flags & PDFPARSE_TYPEONLY);
  FX_FILESIZE startPos = m_Pos;
  ReadWordInto();
  if (m_WordSize == 0)
    return nullptr;
  // A numeric word may begin a reference, so the choice between number and reference is made by
  // ParseReferenceOrNumber.
  if (m_bIsNumber)
    return ParseReferenceOrNumber(pObjList, pContext, bTypeOnly);

  CFX_ByteStringView word = GetWordView();
  if (word == "true" || word == "false") {
    if (bTypeOnly)
      return PDF_TypeAsParseResult(PDFOBJ_BOOLEAN);
    return new CPDF_Boolean(word == "true");
  }
  if (word == "null") {
    if (bTypeOnly)
      return PDF_TypeAsParseResult(PDFOBJ_NULL);
    return new CPDF_Null;
  }
  if (word == "(" || word == "<") {
    if (bTypeOnly)
      return PDF_TypeAsParseResult(PDFOBJ_STRING);
    bool bHex = word == "<";
    CFX_ByteString str = bHex ? ReadHexString() : ReadLiteralString();
    // A string is decrypted only when a crypto handler is set and decryption is allowed, either by
    // bDecrypt or by strict mode.
    if (m_pCryptoHandler && (bDecrypt || bStrict))
      m_pCryptoHandler->DecryptString(objnum, gennum, str);
    return new CPDF_String(str, bHex);
  }
  if (word == "[") {
    if (bTypeOnly)
      return PDF_TypeAsParseResult(PDFOBJ_ARRAY);
    CPDF_Array* pArray = new CPDF_Array;
    if (!pArray)
      return nullptr;
    for (;;) {
      // Elements are parsed until one fails. A "]" fails as a value, so the loop ends on it, and
      // the word buffer still holds it for the check below.
      CPDF_Object* pElement = ParseObject(pObjList, objnum, gennum, level + 1, nullptr, TRUE);
      if (!pElement)
        break;
      pArray->Add(pElement);
    }
    // Any other reason for the loop to end, such as end of data or a ">>", counts as a repair or,
    // in strict mode, discards the array.
    if (!(m_WordSize == 1 && m_WordBuffer[0] == ']')) {
      if (bStrict) {
        pArray->Destroy();
        return nullptr;
      }
      m_Repairs++;  // an array without "]"
    }
    pArray->m_bModified = 0;
    return pArray;
  }
  // word[0] is safe to read here because an empty word already returned earlier.
  if (word[0] == '/') {
    if (bTypeOnly)
      return PDF_TypeAsParseResult(PDFOBJ_NAME);
    return new CPDF_Name(PDF_NameDecode(word.Mid(1)));
  }
  if (word == "<<") {
    if (bTypeOnly)
      return PDF_TypeAsParseResult(PDFOBJ_DICTIONARY);
    // Records where "<<" began and where the dictionary ended, for callers that need byte ranges.
    if (pContext)
      pContext->m_DictStart = startPos;
    CPDF_Dictionary* pDict = ParseDictBody(pObjList, objnum, gennum, level, bStrict);
    if (!pDict)
      return nullptr;
    if (pContext)
      pContext->m_DictEnd = m_Pos;
    // With PDFPARSE_NOSTREAM set, a following "stream" keyword is left unread for the caller.
    if (pContext && (pContext->m_Flags & PDFPARSE_NOSTREAM))
      return pDict;
    FX_FILESIZE afterDict = m_Pos;
    ReadWordInto();
    if (GetWordView() == "stream") {
      CPDF_Stream* pStream = ReadStream(pDict, pContext, objnum, gennum);
      if (!pStream) {
        pDict->Destroy();
        return nullptr;
      }
      pDict->m_bModified = 0;
      pStream->m_bModified = 0;
      return pStream;
    }
    // Not a stream: the word read ahead is put back.
    m_Pos = afterDict;
    return pDict;
  }
  // A stray ">>" is put back so the enclosing dictionary loop can see its own terminator. The
  // result is still null.
  if (word == ">>")
    m_Pos = startPos;
  return nullptr;
}

// Reads key and value pairs after "<<" up to ">>". Non-strict parsing tolerates a missing ">>"
// before "endobj", words that are not keys, and unreadable values, counting each in m_Repairs.
// Reaching end of data always fails.
CPDF_Dictionary* CPDF_SyntaxParser::ParseDictBody(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum,
                                                  FX_DWORD gennum, int level, bool bStrict) {
  CPDF_Dictionary* pDict = new CPDF_Dictionary;
  if (!pDict)
    return nullptr;
  int nKeys = 0;
  FX_FILESIZE contentsPos = -1;
  for (;;) {
    FX_FILESIZE wordPos = m_Pos;
    ReadWordInto();
    if (m_WordSize == 0) {
      pDict->Destroy();
      return nullptr;
    }
    CFX_ByteStringView word = GetWordView();
    if (word == ">>")
      break;
    if (word == "endobj") {
      m_Repairs++;  // a dictionary without ">>"
      // "endobj" is put back so the caller that closes the object can read it.
      m_Pos = wordPos;
      break;
    }
    if (word[0] != '/') {
      m_Repairs++;  // a word that is no key
      continue;
    }
    CFX_ByteString key = PDF_NameDecode(word.Mid(1));
    // Only non-strict parsing remembers where the /Contents value starts, for the signature
    // re-read below.
    if (!bStrict && key == "Contents")
      contentsPos = m_Pos;
    FX_FILESIZE valuePos = m_Pos;
    CPDF_Object* pValue = ParseObject(pObjList, objnum, gennum, level + 1, nullptr, TRUE);
    // In strict mode, an unreadable value drops the whole dictionary and skips the rest of the
    // line. Otherwise the key is left out and reading goes on.
    if (!pValue) {
      if (bStrict) {
        if (m_pWarnings)
          m_pWarnings->Add(objnum, valuePos, "value of /%s unreadable; dictionary dropped", key.c_str());
        pDict->Destroy();
        SkipToLineEnd();
        return nullptr;
      }
      m_Repairs++;  // a value that cannot be read
      continue;
    }
    // An empty key, and keys before the 32nd in non-strict mode, go through SetAt. Strict mode,
    // and keys from the 32nd on, go through AddValue.
    if (key.IsEmpty()) {
      pDict->SetAt(key.AsView(), pValue);
    } else if (bStrict || nKeys >= 31) {
      pDict->AddValue(key.AsView(), pValue);
    } else {
      pDict->SetAt(key.AsView(), pValue);
    }
    nKeys++;
  }
  if (contentsPos >= 0 && HasSigType(pDict)) {
    // A signature's contents are kept as written: the signed bytes are never decrypted.
    FX_FILESIZE saved = m_Pos;
    m_Pos = contentsPos;
    // The value is parsed again from its saved start with decryption off, and the decrypted copy
    // stored earlier is replaced.
    CPDF_Object* pValue = ParseObject(pObjList, objnum, gennum, level + 1, nullptr, FALSE);
    m_Pos = saved;
    if (pValue)
      pDict->SetAt("Contents", pValue);
  }
  pDict->m_bModified = 0;
  return pDict;
}

// Gives the declared /Length, or 0 when it is missing or is a reference to the stream's own
// object, which would otherwise recurse. A reference is resolved through GetInteger, and the
// position fields are then restored.
FX_DWORD CPDF_SyntaxParser::ResolveStreamLength(CPDF_Dictionary* pDict, FX_DWORD objnum) {
  CPDF_Object* pLen = pDict->GetElement("Length");
  if (!pLen)
    return 0;
  if (pLen->IsReference()) {
    CPDF_Reference* pRef = pLen->AsReference();
    if (!pRef->GetObjList() || pRef->GetRefObjNum() == objnum)
      return 0;
    // Resolving may parse another object with this parser.
    FX_FILESIZE saved = m_Pos;
    FX_FILESIZE savedOverrun = m_OverrunStart;
    int len = pLen->GetInteger();
    m_Pos = saved;
    m_OverrunStart = savedOverrun;
    return static_cast<FX_DWORD>(len);
  }
  return static_cast<FX_DWORD>(pLen->GetInteger());
}

// Skips past the end of line after "stream". It consumes every byte through the first LF, or
// through a CR and a directly following LF. A CR followed by another byte leaves that byte unread.
void CPDF_SyntaxParser::SkipStreamLineEnd() {
  FX_BYTE ch;
  while (NextChar(ch)) {
    if (ch == '\n')
      break;
    if (ch == '\r') {
      if (NextChar(ch) && ch != '\n')
        m_Pos--;
      break;
    }
  }
}

// Reads the data of a stream whose "stream" keyword has just been read. Without decryption, the
// declared length is checked and, if wrong, corrected from the position of "endstream" or
// "endobj". Data under decryption is taken at the declared length with no check.
CPDF_Stream* CPDF_SyntaxParser::ReadStream(CPDF_Dictionary* pDict, CPDF_ParseContext* pContext, FX_DWORD objnum,
                                           FX_DWORD gennum) {
  FX_FILESIZE keywordEnd = m_Pos;
  FX_DWORD declared = ResolveStreamLength(pDict, objnum);
  // A length above kMaxStreamLength drops the stream before any data is read.
  if (declared > kMaxStreamLength) {
    if (m_pWarnings)
      m_pWarnings->Add(objnum, keywordEnd, "stream Length %u above kMaxStreamLength; stream dropped", declared);
    return nullptr;
  }
  SkipStreamLineEnd();
  const FX_FILESIZE dataStart = m_Pos;
  if (pContext)
    pContext->m_DataStart = dataStart;
  // The object whose number is m_MetadataObjnum is never decrypted.
  const bool bDecrypt = m_pCryptoHandler && objnum != m_MetadataObjnum;
  FX_FILESIZE avail = GetDataLength() - dataStart;
  FX_FILESIZE len = static_cast<FX_FILESIZE>(declared);
  if (!bDecrypt) {
    bool bFits = false;
    // The declared length is accepted when "endstream" is the word that starts right after the
    // data. A longer word starting with those nine bytes also passes the check.
    if (len <= avail) {
      m_Pos = dataStart + len;
      ReadWordInto();
      bFits = m_WordSize >= 9 && FXSYS_memcmp(m_WordBuffer, "endstream", 9) == 0;
    }
    if (!bFits) {
      m_Pos = dataStart;
      // The limit 0 means no limit, so the search may run to the end of the data. The result is an
      // offset from dataStart.
      FX_FILESIZE endStream = FindForward("endstream", 0);
      FX_FILESIZE end = -1;
      if (endStream >= 0) {
        end = endStream;
        m_Pos = dataStart;
        // Looks for an "endobj" within endStream + 6 bytes of the data start, so it is found only
        // if it lies before or near the end of "endstream". It wins only if it comes first.
        FX_FILESIZE endObj = FindForward("endobj", endStream + 6);
        if (endObj >= 0 && endObj < end)
          end = endObj;
      } else {
        m_Pos = dataStart;
        // With no "endstream", an "endobj" only keeps the stream from being dropped. end stays -1,
        // so no correction is made and the declared length is clamped below.
        if (FindForward("endobj", 0) < 0) {
          if (m_pWarnings)
            m_pWarnings->Add(objnum, dataStart, "stream has neither endstream nor endobj; stream dropped");
          return nullptr;
        }
      }
      if (end >= 0) {
        // The end-of-line marker before the keyword is not data.
        FX_BYTE last;
        // Trims the line end before the keyword. For data "abc\r\nendstream", end is 5; the '\n'
        // brings it to 4 and the '\r' to 3.
        if (end > 0 && GetCharAt(dataStart + end - 1, last)) {
          if (last == '\n') {
            end--;
            if (end > 0 && GetCharAt(dataStart + end - 1, last) && last == '\r')
              end--;
          } else if (last == '\r') {
            end--;
          }
        }
        if (m_pWarnings)
          m_pWarnings->Add(objnum, dataStart, "stream Length %d corrected to %d", len, end);
        len = end;
        // The corrected length is written back into the dictionary so the stream and its /Length
        // agree.
        pDict->SetAtInteger("Length", len);
      }
    }
  }
  // A length past the end of data is clamped to what remains. An encrypted stream can reach this
  // point with any declared length up to the cap.
  if (len > avail) {
    if (m_pWarnings)
      m_pWarnings->Add(objnum, dataStart, "stream Length %d runs past the end of the file; %d bytes read", len,
                       avail);
    len = avail;
  }
  m_Pos = dataStart;
  FX_LPBYTE pData = nullptr;
  if (len > 0) {
    pData = static_cast<FX_LPBYTE>(FX_Alloc(static_cast<size_t>(len)));
    if (!pData)
      return nullptr;
    if (!ReadBlock(pData, static_cast<FX_DWORD>(len))) {
      FX_Free(pData);
      return nullptr;
    }
  }
  FX_DWORD size = static_cast<FX_DWORD>(len);
  if (bDecrypt && size) {
    CFX_BinaryBuffer dest;
    dest.EstimateSize(static_cast<FX_STRSIZE>(m_pCryptoHandler->DecryptedSize(size)));
    FX_LPVOID context = m_pCryptoHandler->BeginDecrypt(objnum, gennum);
    bool ok = context != nullptr;
    if (ok) {
      // EndDecrypt runs even when DecryptChunk failed, so the context is always ended. Either
      // failure drops the stream.
      ok = m_pCryptoHandler->DecryptChunk(context, pData, size, dest) != 0;
      ok = m_pCryptoHandler->EndDecrypt(context, dest) != 0 && ok;
    }
    FX_Free(pData);
    pData = nullptr;
    if (!ok)
      return nullptr;
    size = static_cast<FX_DWORD>(dest.GetSize());
    // The decrypted bytes are taken from dest and handed to the stream. Detaching keeps dest from
    // freeing them when it goes out of scope.
    pData = dest.GetBuffer();
    dest.DetachBuffer();
    if (!size) {
      FX_Free(pData);
      pData = nullptr;
    }
  }
  CPDF_Stream* pStream = new CPDF_Stream(pData, size, pDict);
  if (!pStream) {
    FX_Free(pData);
    return nullptr;
  }
  if (pContext)
    pContext->m_DataEnd = dataStart + len;
  // The word after the data, usually "endstream", is consumed. If it is "endobj", it is put back
  // for the caller.
  FX_FILESIZE afterData = m_Pos;
  ReadWordInto();
  if (GetWordView() == "endobj")
    m_Pos = afterData;
  return pStream;
}

// Returns the position just past "endobj" when the object at m_Pos parses with no new repairs or
// warnings and ends exactly as written. Otherwise it returns -1. The parsed object is destroyed,
// so the result is only the measured end.
FX_FILESIZE CPDF_SyntaxParser::MeasureStoredObject(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum,
                                                   FX_DWORD gennum) {
  const int warnings = m_pWarnings ? m_pWarnings->GetCount() : 0;
  const FX_DWORD repairs = m_Repairs;
  CPDF_ParseContext context;
  context.m_Flags = PDFPARSE_NOSTREAM;
  // Parsing with PDFPARSE_NOSTREAM leaves a "stream" keyword unread, so the data is measured here
  // without being read.
  CPDF_Object* pObj = ParseObject(pObjList, objnum, gennum, 0, &context, FALSE);
  if (!pObj)
    return -1;
  bool bClean = true;
  ReadWordInto();
  if (GetWordView() == "stream") {
    // The data as ReadStream finds it, without reading it: the declared length must reach
    // "endstream" exactly.
    CPDF_Dictionary* pDict = pObj->AsDictionary();
    // A cross-reference stream is the file's old structure, no object to copy.
    bClean = pDict != nullptr && pDict->GetString("Type") != "XRef";
    if (bClean) {
      const FX_DWORD len = ResolveStreamLength(pDict, objnum);
      SkipStreamLineEnd();
      const FX_FILESIZE dataStart = m_Pos;
      // A stream passes only when its declared length is within kMaxStreamLength and within the
      // data, and "endstream" directly follows the data. The word after that must be "endobj".
      bClean = len <= kMaxStreamLength && dataStart + static_cast<FX_FILESIZE>(len) <= GetDataLength();
      if (bClean) {
        m_Pos = dataStart + static_cast<FX_FILESIZE>(len);
        ReadWordInto();
        bClean = GetWordView() == "endstream";
        ReadWordInto();
      }
    }
  }
  // Any warning or repair added while measuring means the bytes would not reproduce the object
  // cleanly.
  bClean = bClean && GetWordView() == "endobj" && m_Repairs == repairs &&
           (!m_pWarnings || m_pWarnings->GetCount() == warnings);
  pObj->Destroy();
  return bClean ? m_Pos : -1;
}

// ---------------------------------------------------------------------------------------------
// Searching

FX_FILESIZE CPDF_SyntaxParser::FindForward(const CFX_ByteStringView& tag, FX_FILESIZE limit) {
  const FX_STRSIZE taglen = tag.GetLength();
  if (taglen == 0)
    return -1;
  const FX_LPCBYTE pTag = tag.raw_str();
  const FX_FILESIZE start = m_Pos;
  FX_STRSIZE matched = 0;
  FX_BYTE ch;
  for (;;) {
    if (limit && m_Pos - start >= limit)
      return -1;
    if (!NextChar(ch))
      return -1;
    if (ch == pTag[matched]) {
      if (++matched == taglen)
        return m_Pos - start - taglen;
    } else {
      matched = ch == pTag[0] ? 1 : 0;
      if (matched == taglen)
        return m_Pos - start - taglen;
    }
  }
}

// A match is a whole word when the byte after it, if any before limit, is not regular or numeric.
// When the tag itself starts with a regular or numeric byte, the byte before it must not be
// regular or numeric either. So "endobj" inside "xendobj" fails, but "/Type" after a letter
// passes.
FX_BOOL CPDF_SyntaxParser::IsWholeWordAt(FX_FILESIZE start, FX_FILESIZE limit, const CFX_ByteStringView& tag) {
  const FX_STRSIZE taglen = tag.GetLength();
  if (taglen == 0)
    return FALSE;
  FX_BYTE ch;
  if (start + taglen < limit && GetCharAt(start + taglen, ch) && IsRegularOrNumeric(ch))
    return FALSE;
  if (IsRegularOrNumeric(tag[0]) && start > 0 && GetCharAt(start - 1, ch) && IsRegularOrNumeric(ch))
    return FALSE;
  return TRUE;
}

// Looks for tag at each candidate start and, on success, moves m_Pos to the first byte of the
// match. A forward search tries starts from m_Pos upward; a backward one tries m_Pos downward and
// compares from the tag's last byte. A limit of 0 means no limit. On failure m_Pos is unchanged.
FX_BOOL CPDF_SyntaxParser::SearchKeyword(const CFX_ByteStringView& tag, FX_BOOL bWholeWord, FX_BOOL bForward,
                                         FX_FILESIZE limit) {
  const FX_STRSIZE taglen = tag.GetLength();
  if (taglen == 0)
    return FALSE;
  const FX_LPCBYTE pTag = tag.raw_str();
  const FX_FILESIZE startPos = m_Pos;
  const FX_FILESIZE dataLen = GetDataLength();
  FX_BYTE ch;
  if (bForward) {
    for (FX_FILESIZE s = startPos; s + taglen <= dataLen; s++) {
      if (limit && s - startPos >= limit)
        return FALSE;
      FX_STRSIZE i = 0;
      while (i < taglen && GetCharAt(s + i, ch) && ch == pTag[i])
        i++;
      if (i == taglen && (!bWholeWord || IsWholeWordAt(s, dataLen, tag))) {
        m_Pos = s;
        return TRUE;
      }
    }
    return FALSE;
  }
  // A backward search may begin at m_Pos itself, so a match starting exactly there is found.
  for (FX_FILESIZE s = startPos; s >= 0; s--) {
    if (limit && startPos - s > limit)
      return FALSE;
    if (s + taglen > dataLen)
      continue;
    FX_STRSIZE i = taglen - 1;
    while (i >= 0 && GetCharAtBackward(s + i, ch) && ch == pTag[i])
      i--;
    if (i < 0 && (!bWholeWord || IsWholeWordAt(s, dataLen, tag))) {
      m_Pos = s;
      return TRUE;
    }
  }
  return FALSE;
}

// Searches forward for several tags at once. tags holds them separated by zero bytes, with at most
// kMaxTags taken and empty entries skipped. It returns the index of the tag whose match ends
// first, or -1. m_Pos is left where it started either way.
int CPDF_SyntaxParser::SearchFirstOf(const CFX_ByteStringView& tags, FX_BOOL bWholeWord, FX_FILESIZE limit) {
  constexpr int kMaxTags = 8;
  FX_STRSIZE starts[kMaxTags];
  FX_STRSIZE lens[kMaxTags];
  FX_STRSIZE matched[kMaxTags];
  int count = 0;
  FX_STRSIZE begin = 0;
  // For example, the view "endstream\0endobj" yields tag 0 of nine bytes at offset 0 and tag 1 of
  // six bytes at offset 10.
  for (FX_STRSIZE i = 0; i <= tags.GetLength() && count < kMaxTags; i++) {
    if (i == tags.GetLength() || tags[i] == 0) {
      if (i > begin) {
        starts[count] = begin;
        lens[count] = i - begin;
        matched[count] = 0;
        count++;
      }
      begin = i + 1;
    }
  }
  const FX_LPCBYTE pTags = tags.raw_str();
  const FX_FILESIZE startPos = m_Pos;
  const FX_FILESIZE end = limit ? startPos + limit : GetDataLength();
  FX_BYTE ch;
  for (FX_FILESIZE pos = startPos; pos < end; pos++) {
    if (!GetCharAt(pos, ch))
      break;
    for (int t = 0; t < count; t++) {
      FX_LPCBYTE pTag = pTags + starts[t];
      if (ch == pTag[matched[t]]) {
        if (++matched[t] == lens[t]) {
          FX_FILESIZE matchStart = pos - lens[t] + 1;
          // Under bWholeWord, a match rejected as part of a longer word resets that tag's
          // progress, and scanning continues.
          if (!bWholeWord ||
              IsWholeWordAt(matchStart, end, CFX_ByteStringView(pTag, lens[t]))) {
            m_Pos = startPos;
            return t;
          }
          matched[t] = 0;
        }
      } else {
        matched[t] = ch == pTag[0] ? 1 : 0;
      }
    }
  }
  m_Pos = startPos;
  return -1;
}
