// Sections of a variable text: their characters, their places, and the layout of one section
// into lines (line breaking, alignment, comb cells).
#include "fpdfapi/forms/cpdf_variabletext.h"

namespace {

// Float comparisons of the layout's fit tests.
constexpr FX_FLOAT kLayoutEpsilon = 0.0001f;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Small value types

int CPDF_TextPlace::Compare(const CPDF_TextPlace& o) const {
  // Places order by section, then line, then word. A line head with word index -1 sorts before
  // that line's first word.
  if (nSecIndex != o.nSecIndex)
    return nSecIndex > o.nSecIndex ? 1 : -1;
  if (nLineIndex != o.nLineIndex)
    return nLineIndex > o.nLineIndex ? 1 : -1;
  if (nWordIndex != o.nWordIndex)
    return nWordIndex > o.nWordIndex ? 1 : -1;
  return 0;
}

// The ends are swapped if needed, so BeginPos never comes after EndPos.
CPDF_TextRange::CPDF_TextRange(const CPDF_TextPlace& begin, const CPDF_TextPlace& end) {
  if (begin.Compare(end) > 0) {
    BeginPos = end;
    EndPos = begin;
  } else {
    BeginPos = begin;
    EndPos = end;
  }
}

// Top is the smaller y and bottom the larger, because layout y grows downward from a section's
// top. The union keeps the smaller top and the larger bottom.
void CPDF_TextRect::Union(const CPDF_TextRect& o) {
  if (o.left < left) left = o.left;
  if (o.top < top) top = o.top;
  if (o.right > right) right = o.right;
  if (o.bottom > bottom) bottom = o.bottom;
}

namespace {

// Makes a heap copy owned by the caller, or returns null when there is nothing to copy.
template <class T>
T* CopyProps(const T* pProps) {
  return pProps ? FX_New<T>(*pProps) : nullptr;
}

}  // namespace

// The properties are copied deeply, so each word owns its own pWordProps and the destructor can
// delete it.
CPDF_TextWord::CPDF_TextWord(const CPDF_TextWord& other)
    : Word(other.Word),
      nCharset(other.nCharset),
      fWordX(other.fWordX),
      fWordY(other.fWordY),
      fWordTail(other.fWordTail),
      nFontIndex(other.nFontIndex),
      pWordProps(CopyProps(other.pWordProps)) {}

CPDF_TextWord::~CPDF_TextWord() {
  FX_Delete(pWordProps);
}

CPDF_TextSectionInfo::CPDF_TextSectionInfo(const CPDF_TextSectionInfo& other)
    : rcSection(other.rcSection),
      nTotalLine(other.nTotalLine),
      pSecProps(CopyProps(other.pSecProps)),
      pWordProps(CopyProps(other.pWordProps)) {}

// Without the self-assignment check, the old properties would be deleted and then copied from
// freed memory.
CPDF_TextSectionInfo& CPDF_TextSectionInfo::operator=(const CPDF_TextSectionInfo& other) {
  if (this == &other)
    return *this;
  rcSection = other.rcSection;
  nTotalLine = other.nTotalLine;
  FX_Delete(pSecProps);
  FX_Delete(pWordProps);
  pSecProps = CopyProps(other.pSecProps);
  pWordProps = CopyProps(other.pWordProps);
  return *this;
}

CPDF_TextSectionInfo::~CPDF_TextSectionInfo() {
  FX_Delete(pSecProps);
  FX_Delete(pWordProps);
}

// m_nTotal counts the lines in use. Line objects beyond it are kept from an earlier layout and
// reused here instead of allocated. Returns the new line's index, or -1 if allocation or the array
// insert fails.
int CPDF_TextLineList::Add(const CPDF_TextLineInfo& info) {
  CPDF_TextLine* pLine = nullptr;
  if (m_nTotal < m_Lines.GetSize()) {
    pLine = static_cast<CPDF_TextLine*>(m_Lines[m_nTotal]);
  } else {
    pLine = new CPDF_TextLine;
    if (!pLine)
      return -1;
    if (!m_Lines.Add(pLine)) {
      delete pLine;
      return -1;
    }
  }
  pLine->m_LineInfo = info;
  return m_nTotal++;
}

// Deletes the line objects at m_nTotal and above, from the end down, so a layout that made fewer
// lines than before frees the rest.
void CPDF_TextLineList::RemoveExcess() {
  for (int i = m_Lines.GetSize() - 1; i >= m_nTotal; i--) {
    delete static_cast<CPDF_TextLine*>(m_Lines[i]);
    m_Lines.RemoveAt(i);
  }
}

// With m_nTotal at 0, every line object counts as excess and is deleted.
void CPDF_TextLineList::RemoveAll() {
  m_nTotal = 0;
  RemoveExcess();
}

// ---------------------------------------------------------------------------------------------
// The layout of one section

// Lays one section out: lines split at the layout width and aligned, or one line of comb cells.
class CPDF_TextLayouter {
 public:
  // Holds both pointers for one layout call and deletes neither.
  CPDF_TextLayouter(CPDF_VariableText* pVT, CPDF_TextSection* pSection) : m_pVT(pVT), m_pSection(pSection) {}

  // A positive m_nCharArray selects the one-line comb layout. Otherwise the lines are reset, split
  // with storing on, and trimmed of leftover objects before being positioned.
  CPDF_TextRect Layout() {
    if (m_pVT->m_nCharArray > 0)
      return LayoutComb();
    m_pSection->m_LineArray.Clear();
    CPDF_TextRect split = SplitLines(TRUE, 0);
    m_pSection->m_LineArray.RemoveExcess();
    return OutputLines(split);
  }

  CPDF_TextRect SplitLines(FX_BOOL bStore, FX_FLOAT fTrialSize);

 private:
  // The section indent narrows the space for lines, and the width is clamped at 0. SplitLines
  // applies no limit when the width is 0.
  FX_FLOAT LayoutWidth() const {
    FX_FLOAT w = m_pVT->GetLayoutWidth() - m_pVT->GetLineIndent(m_pSection->m_SecInfo);
    return w > 0 ? w : 0;
  }
  FX_FLOAT Leading() const { return m_pVT->GetLineLeading(m_pSection->m_SecInfo); }
  CPDF_TextRect OutputLines(const CPDF_TextRect& split);
  CPDF_TextRect LayoutComb();

  CPDF_VariableText* m_pVT;
  CPDF_TextSection* m_pSection;
};

// With bStore TRUE, lines are appended to the section using each word's real size. With FALSE,
// nothing is stored and every word is measured at fTrialSize, so automatic sizing can test a size
// without changing the layout. Returns a rectangle from 0,0 with the widest line's width and the
// summed line heights.
CPDF_TextRect CPDF_TextLayouter::SplitLines(FX_BOOL bStore, FX_FLOAT fTrialSize) {
  CPDF_VariableText* vt = m_pVT;
  const FX_FLOAT fLeading = Leading();
  const FX_FLOAT fWidthLimit = LayoutWidth();
  const int nCount = m_pSection->GetWordCount();
  CPDF_TextLineInfo line;

  // An empty section still gets one line as tall as its font. Rich text with section word
  // properties takes their font, and their size when storing. The height is leading + ascent -
  // descent.
  if (nCount == 0) {
    int nFontIndex = vt->GetDefaultFontIndex();
    FX_FLOAT fSize = bStore ? vt->m_fFontSize : fTrialSize;
    const CPDF_TextWordProps* pProps = m_pSection->m_SecInfo.pWordProps;
    if (vt->m_bRichText && pProps) {
      nFontIndex = pProps->nFontIndex;
      if (bStore)
        fSize = pProps->fFontSize;
    }
    line.fLineAscent = vt->GetFontAscent(nFontIndex, fSize);
    line.fLineDescent = vt->GetFontDescent(nFontIndex, fSize);
    if (bStore)
      m_pSection->AddLine(line);
    return CPDF_TextRect(0, 0, 0, fLeading + line.fLineAscent - line.fLineDescent);
  }

  // The backup values hold the line's width and extents at the start of the latest break unit, so
  // an overflow can undo that unit and move it to the next line.
  int nLineHead = 0;
  FX_FLOAT fLineWidth = 0, fLineAscent = 0, fLineDescent = 0;
  FX_FLOAT fBackupWidth = 0, fBackupAscent = 0, fBackupDescent = 0;
  int nUnitStart = 0;
  int nUnitsOnLine = 0;
  int nCharsOnLine = 0;
  FX_BOOL bOpened = FALSE;
  FX_FLOAT fMaxWidth = 0, fTotalHeight = 0;

  // Records words nLineHead to nEnd as one line when storing, and always adds the line's height
  // and widens the maximum width.
  auto endLine = [&](int nEnd) {
    if (bStore) {
      line.nBeginWordIndex = nLineHead;
      line.nEndWordIndex = nEnd;
      line.nTotalWord = nEnd - nLineHead + 1;
      line.fLineWidth = fLineWidth;
      line.fLineAscent = fLineAscent;
      line.fLineDescent = fLineDescent;
      m_pSection->AddLine(line);
    }
    fTotalHeight += fLeading + fLineAscent - fLineDescent;
    if (fLineWidth > fMaxWidth)
      fMaxWidth = fLineWidth;
  };

  int i = 0;
  while (i < nCount) {
    CPDF_TextWord* pWord = m_pSection->GetWord(i);
    // For the first word, the word itself stands in as its predecessor.
    CPDF_TextWord* pPrev = i > 0 ? m_pSection->GetWord(i - 1) : pWord;
    FX_FLOAT fAscent, fDescent, fAdvance;
    if (bStore) {
      fAscent = vt->GetWordAscent(*pWord, TRUE);
      fDescent = vt->GetWordDescent(*pWord, TRUE);
      fAdvance = vt->GetWordWidth(*pWord);
    } else {
      int nFontIndex = vt->GetWordFontIndex(*pWord);
      fAscent = vt->GetFontAscent(nFontIndex, fTrialSize);
      fDescent = vt->GetFontDescent(nFontIndex, fTrialSize);
      FX_WCHAR ch = vt->m_wSubWord ? static_cast<FX_WCHAR>(vt->m_wSubWord) : pWord->Word;
      int nStyle = vt->m_bRichText && pWord->pWordProps ? pWord->pWordProps->nWordStyle : 0;
      int nCharWidth = vt->m_pProvider ? vt->m_pProvider->GetCharWidth(nFontIndex, ch, nStyle) : 0;
      // Character widths are in thousandths of the font size, and the horizontal scale is a
      // percentage. A width of 500 at size 12, with no character spacing, scale 100 and no tail,
      // advances 500 * 12 * 0.001 * 100 * 0.01 = 6.
      fAdvance = (nCharWidth * fTrialSize * 0.001f + vt->m_fCharSpace) * vt->m_nHorzScale * 0.01f + pWord->fWordTail;
    }
    // The extents take in the current word before the overflow test. A backup taken at a unit
    // start already includes that word's extents, so undoing the unit keeps its word in the
    // finished line's extents.
    if (fAscent > fLineAscent)
      fLineAscent = fAscent;
    if (fDescent < fLineDescent)
      fLineDescent = fDescent;

    // Opening punctuation starts a unit and keeps it open through the spaces and opening
    // punctuation after it, so it moves with the word it leads. Otherwise a unit starts wherever
    // PDFVT_CanBreakBetween allows a break after the previous character.
    FX_WCHAR curr = pWord->Word;
    FX_BOOL bUnitBegins = FALSE;
    if (bOpened) {
      if (!PDFVT_IsSpace(curr) && !PDFVT_IsOpeningPunctuation(curr))
        bOpened = FALSE;
    } else if (PDFVT_IsOpeningPunctuation(curr)) {
      bOpened = TRUE;
      bUnitBegins = TRUE;
    } else if (PDFVT_CanBreakBetween(pPrev->Word, curr)) {
      bUnitBegins = TRUE;
    }
    if (bUnitBegins) {
      // A unit is counted only if it starts after the line's first character, so a positive
      // nUnitsOnLine means the line has a break point to fall back to.
      if (nCharsOnLine > 0)
        nUnitsOnLine++;
      nUnitStart = i;
      fBackupWidth = fLineWidth;
      fBackupAscent = fLineAscent;
      fBackupDescent = fLineDescent;
    }
    nCharsOnLine++;

    // On overflow with a break point, i moves back to the latest unit start and that unit moves to
    // the next line. A lone first character that overflows stays on its line so the loop always
    // advances. Otherwise the line ends just before word i. With advances of 4 and a limit of 10
    // and no break points, the third word fails 8 + 4 > 10, so words 0 and 1 form a line.
    if (vt->m_bLimitWidth && fWidthLimit > 0 && fLineWidth + fAdvance > fWidthLimit) {
      if (nUnitsOnLine > 0) {
        i = nUnitStart;
        fLineWidth = fBackupWidth;
        fLineAscent = fBackupAscent;
        fLineDescent = fBackupDescent;
      }
      if (nCharsOnLine == 1) {
        fLineWidth = fAdvance;
        i++;
      }
      endLine(i - 1);
      nLineHead = i;
      fLineWidth = fLineAscent = fLineDescent = 0;
      fBackupWidth = fBackupAscent = fBackupDescent = 0;
      nUnitStart = i;
      nUnitsOnLine = 0;
      nCharsOnLine = 0;
      // Word i is measured again as the head of the new line, unless the lone-character case
      // already moved past it.
      continue;
    }
    fLineWidth += fAdvance;
    i++;
  }
  // The last line is closed here, since only overflows end lines inside the loop.
  if (nLineHead < nCount)
    endLine(nCount - 1);
  return CPDF_TextRect(0, 0, fMaxWidth, fTotalHeight);
}

// Alignment 0 is left, 1 centre and 2 right. fOffset is the widest line's shift, and line and word
// x values are stored relative to it, because the returned rectangle begins at fOffset. With width
// 100 and centre alignment, a 60-wide split gives fOffset 20. A 40-wide line then gets x 30,
// stored as 10, which adds back to 30 from the rectangle's left.
CPDF_TextRect CPDF_TextLayouter::OutputLines(const CPDF_TextRect& split) {
  CPDF_VariableText* vt = m_pVT;
  const FX_FLOAT fWidth = LayoutWidth();
  const FX_FLOAT fLeading = Leading();
  const FX_FLOAT fIndent = vt->GetLineIndent(m_pSection->m_SecInfo);
  const int nAlign = vt->GetSectionAlignment(m_pSection->m_SecInfo);
  const FX_FLOAT fSplitWidth = split.Width();
  FX_FLOAT fOffset = 0;
  if (nAlign == 1)
    fOffset = (fWidth - fSplitWidth) / 2;
  else if (nAlign == 2)
    fOffset = fWidth - fSplitWidth;

  CPDF_TextLineList& lines = m_pSection->m_LineArray;
  m_pSection->m_SecInfo.nTotalLine = lines.GetSize();
  FX_FLOAT y = 0;
  for (int l = 0; l < lines.GetSize(); l++) {
    CPDF_TextLineInfo& info = lines.GetAt(l)->m_LineInfo;
    FX_FLOAT x = 0;
    if (nAlign == 1)
      x = (fWidth - info.fLineWidth) / 2;
    else if (nAlign == 2)
      x = fWidth - info.fLineWidth;
    x += fIndent;
    // Each line's baseline sits leading + ascent below the previous line's bottom. Adding the
    // negated descent afterwards moves y to this line's bottom.
    y += fLeading + info.fLineAscent;
    info.fLineX = x - fOffset;
    info.fLineY = y;
    // The w >= 0 bound skips words for a line whose begin index is negative.
    for (int w = info.nBeginWordIndex; w >= 0 && w <= info.nEndWordIndex; w++) {
      CPDF_TextWord* pWord = m_pSection->GetWord(w);
      if (!pWord)
        break;
      pWord->fWordX = x - fOffset;
      pWord->fWordY = y;
      // Since y grows downward, subtracting a superscript word's ascent raises it, and subtracting
      // a subscript word's negative descent lowers it.
      if (vt->m_bRichText && pWord->pWordProps) {
        if (pWord->pWordProps->nScriptType == PDFVT_SCRIPT_SUPER)
          pWord->fWordY = y - vt->GetWordAscent(*pWord);
        else if (pWord->pWordProps->nScriptType == PDFVT_SCRIPT_SUB)
          pWord->fWordY = y - vt->GetWordDescent(*pWord);
      }
      x += vt->GetWordWidth(*pWord);
    }
    y += -info.fLineDescent;
  }
  return CPDF_TextRect(fOffset, 0, fOffset + fSplitWidth, split.Height());
}

// Every character is centred in a cell of width LayoutWidth / m_nCharArray on a single line, with
// the default font's extents at m_fFontSize as the minimum.
CPDF_TextRect CPDF_TextLayouter::LayoutComb() {
  CPDF_VariableText* vt = m_pVT;
  int nCells = vt->m_nCharArray > 0 ? vt->m_nCharArray : 1;
  const FX_FLOAT fCell = LayoutWidth() / nCells;
  const int nDefault = vt->GetDefaultFontIndex();
  FX_FLOAT fAscent = vt->GetFontAscent(nDefault, vt->m_fFontSize);
  FX_FLOAT fDescent = vt->GetFontDescent(nDefault, vt->m_fFontSize);
  FX_FLOAT y = Leading() + fAscent;
  const int nCount = m_pSection->GetWordCount();

  // The comb's single line: the one Initialize made, reused.
  CPDF_TextLineList& lines = m_pSection->m_LineArray;
  lines.Clear();
  // Clear, Add and RemoveExcess together leave exactly one line object. If Add fails, an empty
  // rectangle is returned and no words are placed.
  if (lines.Add(CPDF_TextLineInfo()) < 0)
    return CPDF_TextRect();
  lines.RemoveExcess();
  CPDF_TextLineInfo& info = lines.GetAt(0)->m_LineInfo;

  int nStart = 0;
  FX_FLOAT fLineX = info.fLineX;
  // The start cell follows the alignment. With 10 cells and 4 characters, centre gives nStart (10
  // - 4) / 2 = 3 and right gives 6, so the characters fill cells 3 to 6 or 6 to 9.
  switch (vt->GetSectionAlignment(m_pSection->m_SecInfo)) {
    case 0:
      fLineX = fCell / 2;
      break;
    case 1:
      nStart = (nCells - nCount) / 2;
      fLineX = fCell * nStart - fCell / 2;
      break;
    case 2:
      nStart = nCells - nCount;
      fLineX = fCell * nStart - fCell / 2;
      break;
    default:
      break;
  }
  FX_FLOAT x = 0;
  // Characters beyond the cell count keep their old positions.
  for (int i = 0; i < nCount && i < nCells; i++) {
    CPDF_TextWord* pWord = m_pSection->GetWord(i);
    FX_FLOAT fNextAdvance = 0;
    // The next word's tail is cleared before it is measured, so its width holds only the glyph
    // advance.
    if (CPDF_TextWord* pNext = m_pSection->GetWord(i + 1)) {
      pNext->fWordTail = 0;
      fNextAdvance = vt->GetWordWidth(*pNext);
    }
    pWord->fWordTail = 0;
    FX_FLOAT fAdvance = vt->GetWordWidth(*pWord);
    FX_FLOAT fWordAscent = vt->GetWordAscent(*pWord);
    FX_FLOAT fWordDescent = vt->GetWordDescent(*pWord);
    // The x value centres the glyph in cell i + nStart.
    x = fCell * (i + nStart + 0.5f) - fAdvance / 2;
    pWord->fWordX = x;
    pWord->fWordY = y;
    if (i == 0)
      fLineX = x;
    // The tail is the gap from this glyph's right edge to the next centred glyph's left edge. With
    // cell 10 and advances 4 and 6, the tail is 10 - (4 + 6) / 2 = 5. The last character gets no
    // tail.
    FX_FLOAT fTail = fCell - (fAdvance + fNextAdvance) / 2;
    pWord->fWordTail = fTail > 0 && i != nCount - 1 ? fTail : 0;
    x += fAdvance;
    if (fWordAscent > fAscent)
      fAscent = fWordAscent;
    if (fWordDescent < fDescent)
      fDescent = fWordDescent;
  }
  info.nBeginWordIndex = 0;
  info.nEndWordIndex = nCount - 1;
  info.nTotalWord = nCount;
  info.fLineX = fLineX;
  info.fLineY = y;
  // x ends at the last glyph's right edge, so the width spans from the first glyph's left edge to
  // the last glyph's right edge.
  info.fLineWidth = x - fLineX;
  info.fLineAscent = fAscent;
  info.fLineDescent = fDescent;
  m_pSection->m_SecInfo.nTotalLine = 1;
  // y moves from the baseline to the line's bottom and becomes the section height.
  y -= fDescent;
  return CPDF_TextRect(0, 0, x, y);
}

// ---------------------------------------------------------------------------------------------
// CPDF_TextSection

CPDF_TextSection::~CPDF_TextSection() {
  ResetAll();
}

void CPDF_TextSection::ResetAll() {
  ResetWordArray();
  m_LineArray.RemoveAll();
}

// Each word is deleted before the pointer array is emptied, since the array does not own them.
void CPDF_TextSection::ResetWordArray() {
  for (int i = 0; i < m_Words.GetSize(); i++)
    delete static_cast<CPDF_TextWord*>(m_Words[i]);
  m_Words.RemoveAll();
}

// Each line's place records the section's index and the line's own index, with word -1 for the
// line head.
void CPDF_TextSection::ResetLinePlace() {
  for (int i = 0; i < m_LineArray.GetSize(); i++)
    m_LineArray.GetAt(i)->LinePlace = CPDF_TextPlace(SecPlace.nSecIndex, i, -1);
}

// The index is clamped to 0..word count and a copy is inserted there. If the properties copy fails
// or the insert fails, the copy is deleted. The given place is returned unchanged in every case.
CPDF_TextPlace CPDF_TextSection::AddWord(const CPDF_TextPlace& place, const CPDF_TextWord& word) {
  int nIndex = place.nWordIndex;
  if (nIndex < 0)
    nIndex = 0;
  if (nIndex > m_Words.GetSize())
    nIndex = m_Words.GetSize();
  CPDF_TextWord* pWord = new CPDF_TextWord(word);
  if (!pWord)
    return place;
  if (word.pWordProps && !pWord->pWordProps) {
    delete pWord;
    return place;
  }
  if (!m_Words.InsertAt(nIndex, pWord))
    delete pWord;
  return place;
}

// The line index is -1 if the line list could not add the line.
CPDF_TextPlace CPDF_TextSection::AddLine(const CPDF_TextLineInfo& info) {
  return CPDF_TextPlace(SecPlace.nSecIndex, m_LineArray.Add(info), -1);
}

CPDF_TextRect CPDF_TextSection::Rearrange() {
  return CPDF_TextLayouter(m_pVT, this).Layout();
}

// This measures only. The stored lines and word positions are left as they were.
CPDF_TextRect CPDF_TextSection::GetTextSize(FX_FLOAT fFontSize) {
  return CPDF_TextLayouter(m_pVT, this).SplitLines(FALSE, fFontSize);
}

CPDF_TextPlace CPDF_TextSection::GetBeginWordPlace() const {
  if (m_LineArray.GetSize() > 0)
    return CPDF_TextPlace(SecPlace.nSecIndex, 0, -1);
  return SecPlace;
}

// When GetAt yields no last line, the section's own place is returned.
CPDF_TextPlace CPDF_TextSection::GetEndWordPlace() const {
  int nLast = m_LineArray.GetSize() - 1;
  if (CPDF_TextLine* pLine = m_LineArray.GetAt(nLast))
    return CPDF_TextPlace(SecPlace.nSecIndex, nLast, pLine->m_LineInfo.nEndWordIndex);
  return SecPlace;
}

CPDF_TextPlace CPDF_TextSection::GetPrevWordPlace(const CPDF_TextPlace& place) const {
  if (place.nLineIndex < 0)
    return GetBeginWordPlace();
  if (place.nLineIndex >= m_LineArray.GetSize())
    return GetEndWordPlace();
  const CPDF_TextLineInfo& info = m_LineArray.GetAt(place.nLineIndex)->m_LineInfo;
  if (place.nWordIndex == info.nBeginWordIndex)
    return CPDF_TextPlace(place.nSecIndex, place.nLineIndex, -1);
  if (place.nWordIndex < info.nBeginWordIndex) {
    if (CPDF_TextLine* pPrev = m_LineArray.GetAt(place.nLineIndex - 1))
      return CPDF_TextPlace(place.nSecIndex, place.nLineIndex - 1, pPrev->m_LineInfo.nEndWordIndex);
    return place;
  }
  if (place.nWordIndex > info.nEndWordIndex)
    return CPDF_TextPlace(place.nSecIndex, place.nLineIndex, info.nEndWordIndex);
  return CPDF_TextPlace(place.nSecIndex, place.nLineIndex, place.nWordIndex - 1);
}

// From a line head, the next place is the line's first word. Inside the line it is the next word.
// From the line's last word it is the next line's head, and the last line's end stays where it is.
CPDF_TextPlace CPDF_TextSection::GetNextWordPlace(const CPDF_TextPlace& place) const {
  if (place.nLineIndex < 0)
    return GetBeginWordPlace();
  if (place.nLineIndex >= m_LineArray.GetSize())
    return GetEndWordPlace();
  const CPDF_TextLineInfo& info = m_LineArray.GetAt(place.nLineIndex)->m_LineInfo;
  if (place.nWordIndex < info.nEndWordIndex) {
    if (place.nWordIndex < info.nBeginWordIndex)
      return CPDF_TextPlace(place.nSecIndex, place.nLineIndex, info.nBeginWordIndex);
    return CPDF_TextPlace(place.nSecIndex, place.nLineIndex, place.nWordIndex + 1);
  }
  if (place.nWordIndex == info.nEndWordIndex && place.nLineIndex + 1 < m_LineArray.GetSize())
    return CPDF_TextPlace(place.nSecIndex, place.nLineIndex + 1, -1);
  return place;
}

void CPDF_TextSection::UpdatePlace(CPDF_TextPlace& place) const {
  int nLeft = 0;
  int nRight = m_LineArray.GetSize() - 1;
  if (nRight < 0)
    return;
  while (nLeft <= nRight) {
    int nMid = (nLeft + nRight) / 2;
    const CPDF_TextLineInfo& info = m_LineArray.GetAt(nMid)->m_LineInfo;
    if (place.nWordIndex < info.nBeginWordIndex) {
      nRight = nMid - 1;
    } else if (place.nWordIndex > info.nEndWordIndex) {
      nLeft = nMid + 1;
    } else {
      place.nLineIndex = nMid;
      return;
    }
  }
  // A head before the first character (or an empty line's head) belongs to the first line; a
  // word past every line to the last.
  place.nLineIndex = nRight < 0 ? 0 : m_LineArray.GetSize() - 1;
}

// Each line's vertical band runs from its baseline minus ascent and leading down to its baseline
// minus descent. The lines are searched like word ranges, with a small tolerance at the edges. A y
// below every line gives the section end, and a y above every line gives its start.
CPDF_TextPlace CPDF_TextSection::SearchPlace(FX_FLOAT x, FX_FLOAT y) const {
  const FX_FLOAT fLeading = m_pVT->GetLineLeading(m_SecInfo);
  int nLeft = 0;
  int nRight = m_LineArray.GetSize() - 1;
  FX_BOOL bUp = nRight < 0;
  FX_BOOL bDown = nRight < 0;
  while (nLeft <= nRight) {
    int nMid = (nLeft + nRight) / 2;
    const CPDF_TextLine* pLine = m_LineArray.GetAt(nMid);
    const CPDF_TextLineInfo& info = pLine->m_LineInfo;
    FX_FLOAT fTop = info.fLineY - info.fLineAscent - fLeading;
    FX_FLOAT fBottom = info.fLineY - info.fLineDescent;
    if (y < fTop - kLayoutEpsilon) {
      bUp = TRUE;
      nRight = nMid - 1;
    } else if (y > fBottom + kLayoutEpsilon) {
      bDown = TRUE;
      nLeft = nMid + 1;
    } else {
      return SearchPlace(x, pLine->LinePlace);
    }
  }
  if (bDown)
    return GetEndWordPlace();
  if (bUp)
    return GetBeginWordPlace();
  return GetEndWordPlace();
}

// A negative begin index on the line is raised to 0 before searching.
CPDF_TextPlace CPDF_TextSection::SearchPlace(FX_FLOAT fx, const CPDF_TextPlace& lineplace) const {
  const CPDF_TextLine* pLine = m_LineArray.GetAt(lineplace.nLineIndex);
  if (!pLine)
    return GetBeginWordPlace();
  const CPDF_TextLineInfo& info = pLine->m_LineInfo;
  // Set directly: an empty line's range ends before it begins and must not be swapped.
  CPDF_TextRange range;
  range.BeginPos = CPDF_TextPlace(SecPlace.nSecIndex, lineplace.nLineIndex,
                                  info.nBeginWordIndex < 0 ? 0 : info.nBeginWordIndex);
  range.EndPos = CPDF_TextPlace(SecPlace.nSecIndex, lineplace.nLineIndex, info.nEndWordIndex);
  return SearchPlace(fx, range);
}

// Finds the last word whose horizontal midpoint lies left of fx, so the caret goes after that
// word, or at the line head if fx is left of the first midpoint. With midpoints at 5, 15, 25 and
// 35 and fx 20, the search narrows to word 1. With fx 2 it returns the head.
CPDF_TextPlace CPDF_TextSection::SearchPlace(FX_FLOAT fx, const CPDF_TextRange& range) const {
  CPDF_TextPlace head(range.BeginPos.nSecIndex, range.BeginPos.nLineIndex, -1);
  int nLeft = range.BeginPos.nWordIndex;
  int nRight = range.EndPos.nWordIndex + 1;
  int nMid = (nLeft + nRight) / 2;
  auto beyondMiddle = [&](int index) {
    const CPDF_TextWord* pWord = GetWord(index);
    return pWord && fx > pWord->fWordX + m_pVT->GetWordWidth(*pWord) / 2;
  };
  while (nLeft < nRight && nMid != nLeft) {
    if (nMid == nRight) {
      nMid--;
      break;
    }
    if (beyondMiddle(nMid))
      nLeft = nMid;
    else
      nRight = nMid;
    nMid = (nLeft + nRight) / 2;
  }
  // For an empty line, the end index is below the begin index, so this check fails and the head is
  // returned.
  if (nMid <= range.EndPos.nWordIndex && beyondMiddle(nMid))
    return CPDF_TextPlace(head.nSecIndex, head.nLineIndex, nMid);
  return head;
}

// Words are deleted from nWordIndex down to 0. Removing from the top down keeps the lower indices
// valid. An index past the array skips only the positions that do not exist.
void CPDF_TextSection::ClearLeftWords(int nWordIndex) {
  for (int i = nWordIndex; i >= 0; i--) {
    if (i < m_Words.GetSize()) {
      delete static_cast<CPDF_TextWord*>(m_Words[i]);
      m_Words.RemoveAt(i);
    }
  }
}

// Deletes everything after nWordIndex. A line-head index of -1 or below therefore clears every
// word.
void CPDF_TextSection::ClearRightWords(int nWordIndex) {
  int nFirst = nWordIndex + 1 < 0 ? 0 : nWordIndex + 1;
  for (int i = m_Words.GetSize() - 1; i >= nFirst; i--) {
    delete static_cast<CPDF_TextWord*>(m_Words[i]);
    m_Words.RemoveAt(i);
  }
}

// The begin word itself is kept, because a place means "after that word". Only words nBeginIndex +
// 1 through nEndIndex go, with the end clamped to the last word.
void CPDF_TextSection::ClearMidWords(int nBeginIndex, int nEndIndex) {
  if (nEndIndex >= m_Words.GetSize())
    nEndIndex = m_Words.GetSize() - 1;
  for (int i = nEndIndex; i > nBeginIndex && i >= 0; i--) {
    delete static_cast<CPDF_TextWord*>(m_Words[i]);
    m_Words.RemoveAt(i);
  }
}

// Each end of the range is tested against the section's own begin and end places. An end outside
// the section widens the deletion to that side of the section, and a range covering the whole
// section removes every word.
void CPDF_TextSection::ClearWords(const CPDF_TextRange& range) {
  CPDF_TextPlace secBegin = GetBeginWordPlace();
  CPDF_TextPlace secEnd = GetEndWordPlace();
  FX_BOOL bBeginInside = range.BeginPos >= secBegin;
  FX_BOOL bEndInside = range.EndPos <= secEnd;
  if (bBeginInside && bEndInside)
    ClearMidWords(range.BeginPos.nWordIndex, range.EndPos.nWordIndex);
  else if (bBeginInside)
    ClearRightWords(range.BeginPos.nWordIndex);
  else if (bEndInside)
    ClearLeftWords(range.EndPos.nWordIndex);
  else
    ResetWordArray();
}

// An out-of-range word index, including -1, deletes nothing.
void CPDF_TextSection::ClearWord(const CPDF_TextPlace& place) {
  if (place.nWordIndex >= 0 && place.nWordIndex < m_Words.GetSize()) {
    delete static_cast<CPDF_TextWord*>(m_Words[place.nWordIndex]);
    m_Words.RemoveAt(place.nWordIndex);
  }
}
