/*
 * Splits a byte buffer into PDF-style words and finds operators with their operands. ScanWord
 * skips class 'W' bytes and % comments, then sorts the next token into number, text, name or
 * delimiter using PDF_CharClass. GetWord builds on it: when the token is a lone '<' or '(', it
 * widens the view to cover the whole hex or literal string. FindTagParam calls GetWord repeatedly
 * and moves the cursor back to a tag's first operand. All three share the cursor m_dwCurPos over
 * m_pData/m_dwSize, and every call moves it forward.
 */
#include "fpdfapi/parser/cpdf_simple_parser.h"

#include "fpdfapi/parser/fpdf_serial.h"

// When the data runs out before a token starts, the outputs stay nullptr, 0 and PDFWORD_EOF.
void CPDF_SimpleParser::ScanWord(FX_LPCBYTE& pStart, FX_DWORD& dwSize, int& type) {
  pStart = nullptr;
  dwSize = 0;
  type = PDFWORD_EOF;
  FX_BYTE ch;
  for (;;) {
    if (m_dwCurPos >= m_dwSize)
      return;
    // The read post-increments, so the token's first byte ends up at m_dwCurPos - 1, which is
    // where start is taken from below.
    ch = m_pData[m_dwCurPos++];
    while (PDF_CharClass[ch] == 'W') {
      if (m_dwCurPos >= m_dwSize)
        return;
      ch = m_pData[m_dwCurPos++];
    }
    if (ch != '%')
      break;
    // A comment runs up to CR or LF, and then the outer loop skips whitespace again; this lets
    // several comment lines in a row be passed over.
    for (;;) {
      if (m_dwCurPos >= m_dwSize)
        return;
      ch = m_pData[m_dwCurPos++];
      if (ch == '\r' || ch == '\n')
        break;
    }
  }
  const FX_DWORD start = m_dwCurPos - 1;
  pStart = m_pData + start;
  // A non-delimiter word stays PDFWORD_NUMBER only while every byte is class 'N'. For example,
  // "12" stays a number, while "12a" becomes text at its third byte.
  if (PDF_CharClass[ch] != 'D') {
    type = PDFWORD_NUMBER;
    for (;;) {
      if (PDF_CharClass[ch] != 'N')
        type = PDFWORD_TEXT;
      if (m_dwCurPos >= m_dwSize)
        break;
      // The next byte is only peeked at, so the delimiter or whitespace that ends the word is left
      // for the next call.
      ch = m_pData[m_dwCurPos];
      if (PDF_CharClass[ch] == 'D' || PDF_CharClass[ch] == 'W')
        break;
      m_dwCurPos++;
    }
    dwSize = m_dwCurPos - start;
    return;
  }
  if (ch == '/') {
    for (;;) {
      if (m_dwCurPos >= m_dwSize) {
        // A name cut off by the end of the data is no word.
        pStart = nullptr;
        return;
      }
      ch = m_pData[m_dwCurPos];
      if (PDF_CharClass[ch] != 'R' && PDF_CharClass[ch] != 'N')
        break;
      m_dwCurPos++;
    }
    type = PDFWORD_NAME;
    dwSize = m_dwCurPos - start;
    return;
  }
  // Every other delimiter is one byte, except that "<<" and ">>" are two; this is why GetWord only
  // opens a hex string on a single '<'.
  type = PDFWORD_DELIMITER;
  dwSize = 1;
  if ((ch == '<' || ch == '>') && m_dwCurPos < m_dwSize && m_pData[m_dwCurPos] == ch) {
    m_dwCurPos++;
    dwSize = 2;
  }
}

// Returns a view into m_pData rather than a copy. At the end of the data the view is empty, and
// FindTagParam uses that to stop.
CFX_ByteStringView CPDF_SimpleParser::GetWord() {
  FX_LPCBYTE pStart = nullptr;
  FX_DWORD dwSize = 0;
  int type = PDFWORD_EOF;
  ScanWord(pStart, dwSize, type);
  // The hex string runs through the first '>' inclusive, or up to the end of the data if there is
  // no '>'.
  if (dwSize == 1 && pStart[0] == '<') {
    while (m_dwCurPos < m_dwSize && m_pData[m_dwCurPos] != '>')
      m_dwCurPos++;
    if (m_dwCurPos < m_dwSize)
      m_dwCurPos++;
    return CFX_ByteStringView(pStart, static_cast<FX_STRSIZE>(m_pData + m_dwCurPos - pStart));
  }
  // Nested parentheses are counted. For "(a(b)c)" the depth goes 1, 2, 1, 0, and the string ends
  // at the last ')'. A backslash skips the byte after it, so "\)" does not close the string.
  if (dwSize == 1 && pStart[0] == '(') {
    int depth = 1;
    while (m_dwCurPos < m_dwSize) {
      FX_BYTE ch = m_pData[m_dwCurPos++];
      if (ch == '\\') {
        if (m_dwCurPos < m_dwSize)
          m_dwCurPos++;
      } else if (ch == '(') {
        depth++;
      } else if (ch == ')' && --depth == 0) {
        break;
      }
    }
    return CFX_ByteStringView(pStart, static_cast<FX_STRSIZE>(m_pData + m_dwCurPos - pStart));
  }
  return CFX_ByteStringView(pStart, static_cast<FX_STRSIZE>(dwSize));
}

// Returns TRUE with the cursor placed where the word nParams words before tag began. On failure
// the cursor is left at the end of the data.
FX_BOOL CPDF_SimpleParser::FindTagParam(const CFX_ByteStringView& tag, int nParams) {
  // A negative count is treated as zero, so the ring always holds at least one slot.
  if (nParams < 0)
    nParams = 0;
  // A ring of the last nParams + 1 word starts.
  const int ringSize = nParams + 1;
  FX_DWORD* ring = FX_AllocN<FX_DWORD>(static_cast<size_t>(ringSize));
  if (!ring)
    return FALSE;
  int next = 0;
  int words = 0;
  FX_BOOL bFound = FALSE;
  for (;;) {
    // Each slot stores the cursor before a word is read. With nParams 2 and the words "1 2 op",
    // slots 0, 1 and 2 get the starts of "1", "2" and "op", and next wraps back to 0. So
    // ring[next] holds the start of "1".
    ring[next] = m_dwCurPos;
    next = (next + 1) % ringSize;
    if (words < ringSize)
      words++;
    CFX_ByteStringView word = GetWord();
    if (word.IsEmpty())
      break;
    // A tag that comes with fewer than nParams words before it is skipped, and the search goes on.
    if (word == tag && words == ringSize) {
      // The oldest stored start is the first operand's.
      m_dwCurPos = ring[next];
      bFound = TRUE;
      break;
    }
  }
  FX_Free(ring);
  return bFound;
}
