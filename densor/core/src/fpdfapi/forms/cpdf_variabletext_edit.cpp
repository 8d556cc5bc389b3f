// Editing a variable text (splitting and joining sections, inserting and deleting characters)
// and finding caret places from points and from the lines above and below.
#include "fpdfapi/forms/cpdf_variabletext.h"

namespace {

// Tolerance on a section's top and bottom edges in SearchPlace, so a point lying just on an edge
// counts as inside that section.
constexpr FX_FLOAT kLayoutEpsilon = 0.0001f;

}  // namespace

// Splits a section at the caret: the words after the caret move into a new section inserted right
// after it. In single-line mode, or once the limit is reached, the place comes back unchanged. For
// example, with the caret after word 2 of a five-word section, words 3 and 4 become words 0 and 1
// of the new section.
CPDF_TextPlace CPDF_VariableText::InsertSection(const CPDF_TextPlace& place, const CPDF_TextSectionProps* pSecProps,
                                                const CPDF_TextWordProps* pWordProps) {
  if (LimitReached() || !m_bMultiLine)
    return place;
  CPDF_TextPlace wordplace = place;
  UpdatePlace(wordplace);
  CPDF_TextSection* pSection = GetSection(wordplace.nSecIndex);
  if (!pSection)
    return place;
  CPDF_TextPlace newplace(wordplace.nSecIndex + 1, 0, -1);
  int nBefore = m_Sections.GetSize();
  AddSection(newplace, NewSectionInfo(pSecProps, pWordProps));
  // AddSection may refuse the section; the unchanged count signals this, and the original place is
  // returned.
  if (m_Sections.GetSize() == nBefore)
    return place;
  CPDF_TextSection* pNew = GetSection(newplace.nSecIndex);
  CPDF_TextPlace moved = newplace;
  // moved starts at word index -1 and is incremented before each AddWord, so the first copied word
  // lands at index 0.
  for (int w = wordplace.nWordIndex + 1; w < pSection->GetWordCount(); w++) {
    moved.nWordIndex++;
    pNew->AddWord(moved, *pSection->GetWord(w));
  }
  // The tail is cleared only after it has been copied, because the copy reads from pSection.
  ClearSectionRightWords(wordplace);
  return newplace;
}

CPDF_TextPlace CPDF_VariableText::InsertText(const CPDF_TextPlace& place, const FX_WCHAR* text, int charset,
                                             const CPDF_TextSectionProps* pSecProps,
                                             const CPDF_TextWordProps* pWordProps) {
  CPDF_TextPlace newplace = place;
  if (!text)
    return newplace;
  // The loop stops as soon as an insertion leaves the place unchanged. In single-line mode a line
  // break does not move the place, so the text after the first break is dropped.
  for (int i = 0; text[i]; i++) {
    CPDF_TextPlace oldplace = newplace;
    int nBreak = LineBreakLength(text, i);
    if (nBreak == 0) {
      newplace = InsertWord(newplace, text[i] == 0x09 ? 0x20 : text[i], charset, pWordProps);
    } else if (m_bMultiLine) {
      newplace = InsertSection(newplace, pSecProps, pWordProps);
      // A two-character break is consumed as a whole, so it yields one section, not two.
      if (nBreak == 2)
        i++;
    }
    if (newplace == oldplace)
      break;
  }
  return newplace;
}

CPDF_TextPlace CPDF_VariableText::DeleteWords(const CPDF_TextRange& range) {
  // Whether the range ends at its section's end is checked before clearing, because clearing
  // changes that end place.
  FX_BOOL bLastSecPos = FALSE;
  if (CPDF_TextSection* pSection = GetSection(range.EndPos.nSecIndex))
    bLastSecPos = range.EndPos == pSection->GetEndWordPlace();
  CPDF_TextRange adjusted;
  adjusted.BeginPos = AdjustLineHead(range.BeginPos, TRUE);
  adjusted.EndPos = AdjustLineHead(range.EndPos, TRUE);
  ClearWords(adjusted);
  if (adjusted.BeginPos.nSecIndex != adjusted.EndPos.nSecIndex) {
    // Emptied sections are removed from the last one back to the first, so indices still to be
    // visited do not shift. The begin section is kept.
    for (int s = adjusted.EndPos.nSecIndex; s > adjusted.BeginPos.nSecIndex; s--)
      ClearEmptySection(CPDF_TextPlace(s, -1, -1));
    // When the range ended inside a section, that section's remaining words join the begin
    // section.
    if (!bLastSecPos)
      LinkNextSection(adjusted.BeginPos);
  }
  return range.BeginPos;
}

CPDF_TextPlace CPDF_VariableText::DeleteWord(const CPDF_TextPlace& place) {
  CPDF_TextPlace p = AdjustLineHead(place, TRUE);
  // At a section's end, the next place lies in the following section, so forward delete joins the
  // two sections. At the text's end r equals p and nothing is removed.
  CPDF_TextPlace r = AdjustLineHead(GetNextPlace(p), FALSE);
  if (r.nSecIndex != p.nSecIndex)
    LinkNextSection(p);
  else if (r != p)
    ClearWord(r);
  return p;
}

CPDF_TextPlace CPDF_VariableText::BackspaceWord(const CPDF_TextPlace& place) {
  CPDF_TextPlace p = AdjustLineHead(place, TRUE);
  CPDF_TextPlace l = GetPrevPlace(p);
  // At the start of the text there is nothing before the caret.
  if (l == p)
    return l;
  if (l.nSecIndex != p.nSecIndex) {
    CPDF_TextSection* pSection = GetSection(p.nSecIndex);
    // Crossing into the previous section: a section with words is appended to the previous one,
    // while an empty one is simply removed.
    if (pSection && pSection->GetWordCount() > 0)
      LinkNextSection(l);
    else
      ClearEmptySection(p);
  } else {
    ClearWord(p);
  }
  return l;
}

void CPDF_VariableText::ClearWords(const CPDF_TextRange& range) {
  for (int s = range.EndPos.nSecIndex; s >= range.BeginPos.nSecIndex; s--) {
    if (CPDF_TextSection* pSection = GetSection(s))
      pSection->ClearWords(range);
  }
}

void CPDF_VariableText::ClearWord(const CPDF_TextPlace& place) {
  if (CPDF_TextSection* pSection = GetSection(place.nSecIndex))
    pSection->ClearWord(place);
}

void CPDF_VariableText::ClearSectionRightWords(const CPDF_TextPlace& place) {
  CPDF_TextPlace p = AdjustLineHead(place, TRUE);
  if (CPDF_TextSection* pSection = GetSection(p.nSecIndex))
    pSection->ClearRightWords(p.nWordIndex);
}

FX_BOOL CPDF_VariableText::ClearEmptySection(const CPDF_TextPlace& place) {
  // The text keeps at least one section.
  if (m_Sections.GetSize() <= 1)
    return FALSE;
  CPDF_TextSection* pSection = GetSection(place.nSecIndex);
  if (!pSection || pSection->GetWordCount() > 0)
    return FALSE;
  delete pSection;
  m_Sections.RemoveAt(place.nSecIndex);
  // The sections from the removed index on are renumbered so that their stored indices match their
  // array positions again.
  RenumberSections(place.nSecIndex);
  return TRUE;
}

void CPDF_VariableText::LinkNextSection(const CPDF_TextPlace& place) {
  CPDF_TextSection* pSection = GetSection(place.nSecIndex);
  CPDF_TextSection* pNext = GetSection(place.nSecIndex + 1);
  if (!pSection || !pNext)
    return;
  // Words are appended starting at the current word count, directly after the last existing word.
  CPDF_TextPlace append(place.nSecIndex, 0, pSection->GetWordCount());
  for (int w = 0; w < pNext->GetWordCount(); w++, append.nWordIndex++)
    pSection->AddWord(append, *pNext->GetWord(w));
  delete pNext;
  m_Sections.RemoveAt(place.nSecIndex + 1);
  RenumberSections(place.nSecIndex + 1);
}

CPDF_TextPlace CPDF_VariableText::SearchPlace(FX_FLOAT x, FX_FLOAT y) const {
  FX_FLOAT ix = PageToInX(x);
  FX_FLOAT iy = PageToInY(y);
  int nLeft = 0;
  int nRight = m_Sections.GetSize() - 1;
  FX_BOOL bUp = nRight < 0;
  FX_BOOL bDown = nRight < 0;
  // Binary search over sections ordered by vertical extent, with inner y growing downward.
  while (nLeft <= nRight) {
    int nMid = (nLeft + nRight) / 2;
    CPDF_TextSection* pSection = GetSection(nMid);
    const CPDF_TextRect& rc = pSection->m_SecInfo.rcSection;
    if (iy < rc.top - kLayoutEpsilon) {
      bUp = TRUE;
      nRight = nMid - 1;
    } else if (iy > rc.bottom + kLayoutEpsilon) {
      bDown = TRUE;
      nLeft = nMid + 1;
    } else {
      CPDF_TextPlace place = pSection->SearchPlace(ix - rc.left, iy - rc.top);
      place.nSecIndex = nMid;
      return place;
    }
  }
  // A miss below the sections, or a point between two sections, gives the end place. A miss only
  // above gives the begin place. With no sections at all, both flags start set and the result is
  // the end place.
  if (bDown)
    return GetEndPlace();
  if (bUp)
    return GetBeginPlace();
  return GetEndPlace();
}

CPDF_TextPlace CPDF_VariableText::GetUpPlace(const CPDF_TextPlace& place, FX_FLOAT x, FX_FLOAT y) const {
  (void)y;
  if (!GetSection(place.nSecIndex))
    return place;
  // y is ignored; the column comes only from x. At the first line of the first section the place
  // stays where it is.
  if (place.nLineIndex > 0)
    return SearchLinePlace(place.nSecIndex, place.nLineIndex - 1, x);
  if (CPDF_TextSection* pPrev = GetSection(place.nSecIndex - 1))
    return SearchLinePlace(place.nSecIndex - 1, pPrev->m_LineArray.GetSize() - 1, x);
  return place;
}

CPDF_TextPlace CPDF_VariableText::GetDownPlace(const CPDF_TextPlace& place, FX_FLOAT x, FX_FLOAT y) const {
  (void)y;
  CPDF_TextSection* pSection = GetSection(place.nSecIndex);
  if (!pSection)
    return place;
  // At the last line of the last section the place stays where it is.
  if (place.nLineIndex + 1 < pSection->m_LineArray.GetSize())
    return SearchLinePlace(place.nSecIndex, place.nLineIndex + 1, x);
  if (GetSection(place.nSecIndex + 1))
    return SearchLinePlace(place.nSecIndex + 1, 0, x);
  return place;
}

// Callers check first that the section exists. Word index -1 asks the section for the place on
// that line nearest x.
CPDF_TextPlace CPDF_VariableText::SearchLinePlace(int nSecIndex, int nLineIndex, FX_FLOAT x) const {
  CPDF_TextSection* pSection = GetSection(nSecIndex);
  return pSection->SearchPlace(PageToInX(x) - pSection->m_SecInfo.rcSection.left,
                               CPDF_TextPlace(nSecIndex, nLineIndex, -1));
}
