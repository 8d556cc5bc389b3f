// The variable text: settings, text and sections, layout passes, automatic font size, places and
// the iterator.
#include "fpdfapi/forms/cpdf_variabletext.h"

namespace {

// This is the tolerance for the size-fit tests in IsBigger.
constexpr FX_FLOAT kLayoutEpsilon = 0.0001f;

}  // namespace

// The sizes must stay ascending, because GetAutoFontSize binary-searches them. A multi-line text
// searches only the first kMultiLineFontSizeStepCount entries.
const FX_FLOAT CPDF_VariableText::kFontSizeSteps[kFontSizeStepCount] = {
    4, 6, 8, 9, 10, 12, 14, 18, 20, 25, 30, 35, 40, 45, 50, 55, 60, 70, 80, 90, 100, 110, 120, 130, 144};

// Out of line so that each vtable is emitted in one place.
CPDF_TextProvider::~CPDF_TextProvider() = default;
CPDF_TextContainer::~CPDF_TextContainer() = default;
CPDF_TextIterator::~CPDF_TextIterator() = default;

// A horizontal scale of 100 means unscaled width. m_bInitial stays FALSE until Initialize builds
// the first section.
CPDF_VariableText::CPDF_VariableText()
    : m_nLimitChar(0),
      m_nCharArray(0),
      m_bMultiLine(FALSE),
      m_bLimitWidth(FALSE),
      m_bAutoFontSize(FALSE),
      m_nAlignment(0),
      m_fLineLeading(0),
      m_fCharSpace(0),
      m_nHorzScale(100),
      m_wSubWord(0),
      m_fFontSize(0),
      m_bInitial(FALSE),
      m_bRichText(FALSE),
      m_pProvider(nullptr),
      m_pIterator(nullptr) {}

// The iterator is deleted before the sections it walks.
CPDF_VariableText::~CPDF_VariableText() {
  delete m_pIterator;
  ResetAll();
}

// The provider is not owned; the destructor does not delete it. The previous provider is returned
// to the caller.
CPDF_TextProvider* CPDF_VariableText::SetProvider(CPDF_TextProvider* pProvider) {
  CPDF_TextProvider* pOld = m_pProvider;
  m_pProvider = pProvider;
  return pOld;
}

// Created on first use and kept for the object's lifetime, so every caller shares one iterator and
// its position.
CPDF_TextIterator* CPDF_VariableText::GetIterator() {
  if (!m_pIterator)
    m_pIterator = new CPDF_TextIterator(this);
  return m_pIterator;
}

// ---------------------------------------------------------------------------------------------
// Metrics

int CPDF_VariableText::GetDefaultFontIndex() const {
  // Without a provider, -1 is the font index.
  return m_pProvider ? m_pProvider->GetDefaultFontIndex() : -1;
}

FX_FLOAT CPDF_VariableText::GetFontAscent(int nFontIndex, FX_FLOAT fFontSize) const {
  // The provider's ascent is in thousandths of the font size, so 800 at size 12 gives 9.6. Without
  // a provider it is 0.
  return m_pProvider ? m_pProvider->GetTypeAscent(nFontIndex) * fFontSize * 0.001f : 0;
}

FX_FLOAT CPDF_VariableText::GetFontDescent(int nFontIndex, FX_FLOAT fFontSize) const {
  // Layout starts each line's descent at 0 and keeps the minimum, so descents are expected to be
  // zero or negative.
  return m_pProvider ? m_pProvider->GetTypeDescent(nFontIndex) * fFontSize * 0.001f : 0;
}

int CPDF_VariableText::GetWordFontIndex(const CPDF_TextWord& word) const {
  return m_bRichText && word.pWordProps ? word.pWordProps->nFontIndex : word.nFontIndex;
}

FX_FLOAT CPDF_VariableText::GetWordFontSize(const CPDF_TextWord& word, FX_BOOL bFactFontSize) const {
  // Plain text and words without properties use m_fFontSize. A superscript or subscript word is
  // measured at half its size unless bFactFontSize asks for the full size, as SplitLines does for
  // line extents.
  if (!m_bRichText || !word.pWordProps)
    return m_fFontSize;
  FX_FLOAT fSize = word.pWordProps->fFontSize;
  if (word.pWordProps->nScriptType != PDFVT_SCRIPT_NORMAL && !bFactFontSize)
    fSize /= 2;
  return fSize;
}

FX_FLOAT CPDF_VariableText::GetWordAscent(const CPDF_TextWord& word, FX_BOOL bFactFontSize) const {
  return GetFontAscent(GetWordFontIndex(word), GetWordFontSize(word, bFactFontSize));
}

FX_FLOAT CPDF_VariableText::GetWordDescent(const CPDF_TextWord& word, FX_BOOL bFactFontSize) const {
  return GetFontDescent(GetWordFontIndex(word), GetWordFontSize(word, bFactFontSize));
}

FX_FLOAT CPDF_VariableText::GetWordWidth(const CPDF_TextWord& word) const {
  // In rich text a word's own spacing, scale and style replace the global ones. When m_wSubWord is
  // set, every character is measured as that character. The formula is the one traced in
  // SplitLines, including the word's tail.
  FX_BOOL bProps = m_bRichText && word.pWordProps;
  FX_FLOAT fCharSpace = bProps ? word.pWordProps->fCharSpace : m_fCharSpace;
  int nHorzScale = bProps ? word.pWordProps->nHorzScale : m_nHorzScale;
  int nStyle = bProps ? word.pWordProps->nWordStyle : 0;
  FX_WCHAR ch = m_wSubWord ? static_cast<FX_WCHAR>(m_wSubWord) : word.Word;
  int nCharWidth = m_pProvider ? m_pProvider->GetCharWidth(GetWordFontIndex(word), ch, nStyle) : 0;
  return (nCharWidth * GetWordFontSize(word) * 0.001f + fCharSpace) * nHorzScale * 0.01f + word.fWordTail;
}

FX_FLOAT CPDF_VariableText::GetLineLeading(const CPDF_TextSectionInfo& info) const {
  // Rich-text section properties override the global leading. Indent defaults to 0 and alignment
  // to m_nAlignment.
  return m_bRichText && info.pSecProps ? info.pSecProps->fLineLeading : m_fLineLeading;
}

FX_FLOAT CPDF_VariableText::GetLineIndent(const CPDF_TextSectionInfo& info) const {
  return m_bRichText && info.pSecProps ? info.pSecProps->fLineIndent : 0;
}

int CPDF_VariableText::GetSectionAlignment(const CPDF_TextSectionInfo& info) const {
  return m_bRichText && info.pSecProps ? info.pSecProps->nAlignment : m_nAlignment;
}

// ---------------------------------------------------------------------------------------------
// Text and sections

CPDF_TextSectionInfo CPDF_VariableText::NewSectionInfo(const CPDF_TextSectionProps* pSecProps,
                                                       const CPDF_TextWordProps* pWordProps) const {
  // Properties are copied only for rich text. Plain text gets a section info with no properties.
  CPDF_TextSectionInfo info;
  if (m_bRichText) {
    if (pSecProps)
      info.pSecProps = FX_New<CPDF_TextSectionProps>(*pSecProps);
    if (pWordProps)
      info.pWordProps = FX_New<CPDF_TextWordProps>(*pWordProps);
  }
  return info;
}

// Runs once until ResetAll, building section 0 with one empty line at the default font. Rich text
// also gets default properties, with size 18 and scale 100. AddSection is called before m_bInitial
// is set, so a single-line text is not refused its first section. Rearrange does no layout until
// this has run.
void CPDF_VariableText::Initialize() {
  if (m_bInitial)
    return;
  CPDF_TextSectionInfo info;
  if (m_bRichText) {
    info.pSecProps = FX_New<CPDF_TextSectionProps>();
    info.pWordProps = FX_New<CPDF_TextWordProps>();
    if (info.pWordProps) {
      info.pWordProps->nFontIndex = GetDefaultFontIndex();
      info.pWordProps->fFontSize = 18;
      info.pWordProps->nHorzScale = 100;
    }
  }
  CPDF_TextPlace place(0, -1, -1);
  AddSection(place, info);
  CPDF_TextLineInfo line;
  line.fLineAscent = GetFontAscent(GetDefaultFontIndex(), m_fFontSize);
  line.fLineDescent = GetFontDescent(GetDefaultFontIndex(), m_fFontSize);
  AddLine(place, line);
  // Line places are set here because Initialize adds its line without a layout pass.
  if (CPDF_TextSection* pSection = GetSection(0))
    pSection->ResetLinePlace();
  m_bInitial = TRUE;
}

void CPDF_VariableText::ResetAll() {
  // Clearing the flag lets Initialize rebuild the first section later.
  m_bInitial = FALSE;
  for (int i = 0; i < m_Sections.GetSize(); i++)
    delete static_cast<CPDF_TextSection*>(m_Sections[i]);
  m_Sections.RemoveAll();
}

// A section's place is its index with line and word -1, so every section from the insert point on
// is renumbered after an insertion.
void CPDF_VariableText::RenumberSections(int from) {
  for (int s = from < 0 ? 0 : from; s < m_Sections.GetSize(); s++)
    GetSection(s)->SecPlace = CPDF_TextPlace(s, -1, -1);
}

CPDF_TextPlace CPDF_VariableText::AddSection(const CPDF_TextPlace& place, const CPDF_TextSectionInfo& info) {
  // Once initialized, a single-line text never gains a section. The place is returned unchanged
  // whether or not a section is added.
  if (m_bInitial && !m_bMultiLine)
    return place;
  int nIndex = place.nSecIndex;
  if (nIndex < 0)
    nIndex = 0;
  if (nIndex > m_Sections.GetSize())
    nIndex = m_Sections.GetSize();
  CPDF_TextSection* pSection = new CPDF_TextSection(this);
  if (!pSection)
    return place;
  pSection->m_SecInfo = info;
  if (!m_Sections.InsertAt(nIndex, pSection)) {
    delete pSection;
    return place;
  }
  RenumberSections(nIndex);
  return place;
}

// An out-of-range index is clamped to the first or last section, and the result is null only when
// there are none.
CPDF_TextSection* CPDF_VariableText::ClampedSection(int nSecIndex) const {
  if (m_Sections.GetSize() == 0)
    return nullptr;
  if (nSecIndex < 0)
    nSecIndex = 0;
  if (nSecIndex >= m_Sections.GetSize())
    nSecIndex = m_Sections.GetSize() - 1;
  return GetSection(nSecIndex);
}

CPDF_TextPlace CPDF_VariableText::AddLine(const CPDF_TextPlace& place, const CPDF_TextLineInfo& info) {
  CPDF_TextSection* pSection = ClampedSection(place.nSecIndex);
  return pSection ? pSection->AddLine(info) : place;
}

CPDF_TextPlace CPDF_VariableText::AddWord(const CPDF_TextPlace& place, const CPDF_TextWord& word) {
  CPDF_TextSection* pSection = ClampedSection(place.nSecIndex);
  return pSection ? pSection->AddWord(place, word) : place;
}

// Each break between sections counts as one character. Sections of 3 and 2 words give 3 + 1 + 2 +
// 1 - 1 = 6.
int CPDF_VariableText::GetTotalWords() const {
  int nTotal = 0;
  for (int s = 0; s < m_Sections.GetSize(); s++)
    nTotal += GetSection(s)->GetWordCount() + 1;
  return nTotal - 1;
}

// Both limits apply only when positive, and the comb cell count also acts as a limit.
FX_BOOL CPDF_VariableText::LimitReached() const {
  if (m_nLimitChar <= 0 && m_nCharArray <= 0)
    return FALSE;
  int nTotal = GetTotalWords();
  return (m_nLimitChar > 0 && nTotal >= m_nLimitChar) || (m_nCharArray > 0 && nTotal >= m_nCharArray);
}

CPDF_TextPlace CPDF_VariableText::InsertWord(const CPDF_TextPlace& place, FX_WORD word, int charset,
                                             const CPDF_TextWordProps* pWordProps) {
  // Only this entry checks the limits. SetText counts its own characters and calls AddChar
  // directly.
  if (LimitReached())
    return place;
  return AddChar(place, word, charset, pWordProps);
}

CPDF_TextPlace CPDF_VariableText::AddChar(const CPDF_TextPlace& place, FX_WORD word, int charset,
                                          const CPDF_TextWordProps* pWordProps) {
  // The new word goes after the place's word. From a line head (-1), it is inserted at index 0,
  // and the returned place points at it.
  CPDF_TextPlace newplace = place;
  newplace.nWordIndex++;
  CPDF_TextWord info;
  info.Word = static_cast<FX_WCHAR>(word);
  info.nCharset = charset;
  if (m_bRichText) {
    // Given properties are copied, or defaults are made. The provider then picks a font that can
    // show the character, starting from the given or default font, or -1 without a provider.
    info.pWordProps = pWordProps ? FX_New<CPDF_TextWordProps>(*pWordProps) : FX_New<CPDF_TextWordProps>();
    if (!info.pWordProps)
      return place;
    // Without given properties the default font is the suggestion.
    int nHint = pWordProps ? pWordProps->nFontIndex : GetDefaultFontIndex();
    info.pWordProps->nFontIndex = m_pProvider ? m_pProvider->GetWordFontIndex(info.Word, charset, nHint) : -1;
    info.nFontIndex = info.pWordProps->nFontIndex;
  } else if (m_wSubWord) {
    // With a substitute character every glyph is drawn in one font, so the default font is used
    // without asking the provider.
    info.nFontIndex = GetDefaultFontIndex();
  } else {
    info.nFontIndex = m_pProvider ? m_pProvider->GetWordFontIndex(info.Word, charset, GetDefaultFontIndex()) : -1;
  }
  // The returned place advances even if the insert failed.
  AddWord(newplace, info);
  return newplace;
}

// Every section but the first is deleted and the first is emptied, and all new sections share the
// given info. Line splitting and word positions are left for a later Rearrange. Without section 0
// from Initialize, the characters have no section to join.
void CPDF_VariableText::SetText(const FX_WCHAR* text, int charset, const CPDF_TextSectionProps* pSecProps,
                                const CPDF_TextWordProps* pWordProps) {
  for (int s = m_Sections.GetSize() - 1; s >= 0; s--) {
    GetSection(s)->ResetWordArray();
    if (s > 0) {
      delete GetSection(s);
      m_Sections.RemoveAt(s);
    }
  }
  CPDF_TextSectionInfo info = NewSectionInfo(pSecProps, pWordProps);
  if (CPDF_TextSection* pSection = GetSection(0))
    pSection->m_SecInfo = info;
  if (!text)
    return;
  CPDF_TextPlace place(0, 0, -1);
  int nCount = 0;
  // nCount grows for break characters too, so breaks use up the character limits. A
  // carriage-return and line-feed pair in a multi-line text counts as one.
  for (int i = 0; text[i]; i++, nCount++) {
    if ((m_nLimitChar > 0 && nCount >= m_nLimitChar) || (m_nCharArray > 0 && nCount >= m_nCharArray))
      break;
    int nBreak = LineBreakLength(text, i);
    if (nBreak == 0) {
      // The text holds no more characters and breaks than were consumed, so the count checked
      // above covers the limits without counting the sections for every character.
      place = AddChar(place, text[i] == 0x09 ? 0x20 : text[i], charset, pWordProps);
    } else if (m_bMultiLine) {
      place = CPDF_TextPlace(place.nSecIndex + 1, 0, -1);
      AddSection(place, info);
    }
    // A carriage return and line feed pair counts once in a multi-line text.
    if (nBreak == 2 && m_bMultiLine)
      i++;
  }
}

// Returns 0 for any other character. A carriage return followed by a line feed, or the reverse,
// gives 2, and a lone break gives 1. Reading text[i + 1] at worst reaches the terminator.
int CPDF_VariableText::LineBreakLength(const FX_WCHAR* text, int i) {
  FX_WCHAR ch = text[i];
  if (ch != 0x0D && ch != 0x0A)
    return 0;
  FX_WCHAR pair = ch == 0x0D ? 0x0A : 0x0D;
  return text[i + 1] == pair ? 2 : 1;
}

// ---------------------------------------------------------------------------------------------
// Layout

void CPDF_VariableText::RearrangeAll() {
  Rearrange(CPDF_TextRange(GetBeginPlace(), GetEndPlace()));
}

void CPDF_VariableText::RearrangePart(const CPDF_TextRange& range) {
  Rearrange(range);
}

// Before Initialize nothing is laid out, and the content rectangle is set to an empty rectangle.
// Automatic sizing changes every section's metrics, so it lays out all sections whatever range is
// given.
CPDF_TextRect CPDF_VariableText::Rearrange(const CPDF_TextRange& range) {
  CPDF_TextRect rc;
  if (m_bInitial) {
    if (m_bAutoFontSize) {
      SetFontSize(GetAutoFontSize());
      rc = RearrangeSections(CPDF_TextRange(GetBeginPlace(), GetEndPlace()));
    } else {
      rc = RearrangeSections(range);
    }
  }
  SetContentRect(rc);
  return rc;
}

// Sections stack from y = 0, each starting at the previous bottom. Those in the range are laid out
// again. Those after it keep their height but move to the new y. Those before it are left
// untouched, though their heights still advance y. With heights 20 and 30, the second section
// spans 20 to 50. Returns the union of all section rectangles.
CPDF_TextRect CPDF_VariableText::RearrangeSections(const CPDF_TextRange& range) {
  CPDF_TextRect rcRet;
  FX_FLOAT y = 0;
  for (int s = 0; s < m_Sections.GetSize(); s++) {
    CPDF_TextSection* pSection = GetSection(s);
    pSection->SecPlace = CPDF_TextPlace(s, -1, -1);
    CPDF_TextRect& rc = pSection->m_SecInfo.rcSection;
    if (s >= range.BeginPos.nSecIndex) {
      if (s <= range.EndPos.nSecIndex) {
        rc = pSection->Rearrange();
        rc.top += y;
        rc.bottom += y;
      } else {
        FX_FLOAT fHeight = rc.Height();
        rc.top = y;
        rc.bottom = y + fHeight;
      }
      pSection->ResetLinePlace();
    }
    if (s == 0)
      rcRet = rc;
    else
      rcRet.Union(rc);
    y += rc.Height();
  }
  return rcRet;
}

// Stops at the first section where the widest line or the running height exceeds the layout box by
// more than the tolerance.
FX_BOOL CPDF_VariableText::IsBigger(FX_FLOAT fFontSize) {
  FX_FLOAT fHeight = 0;
  FX_FLOAT fMaxWidth = 0;
  for (int s = 0; s < m_Sections.GetSize(); s++) {
    CPDF_TextRect rc = GetSection(s)->GetTextSize(fFontSize);
    fHeight += rc.Height();
    if (rc.Width() > fMaxWidth)
      fMaxWidth = rc.Width();
    if (fMaxWidth > GetLayoutWidth() + kLayoutEpsilon || fHeight > GetLayoutHeight() + kLayoutEpsilon)
      return TRUE;
  }
  return FALSE;
}

// Finds the largest step size that still fits. When every size fits, the loop ends with nMid on
// the last entry. When none fits, nRight ends at -1 and (0 + -1) / 2 truncates to 0, giving the
// smallest step, 4. A layout width of 0 or less returns 0.
FX_FLOAT CPDF_VariableText::GetAutoFontSize() {
  int nCount = m_bMultiLine ? kMultiLineFontSizeStepCount : kFontSizeStepCount;
  if (GetLayoutWidth() <= 0)
    return 0;
  int nLeft = 0;
  int nRight = nCount - 1;
  int nMid = nCount / 2;
  while (nLeft <= nRight) {
    if (IsBigger(kFontSizeSteps[nMid]))
      nRight = nMid - 1;
    else
      nLeft = nMid + 1;
    nMid = (nLeft + nRight) / 2;
  }
  return kFontSizeSteps[nMid];
}

CFX_FloatRect CPDF_VariableText::GetContentRect() const {
  // Section-relative coordinates are converted to page space. CFX_FloatRect takes left, bottom,
  // right, top, so the content bottom and top are passed in that order.
  return CFX_FloatRect(InToPageX(m_rcContent.left), InToPageY(m_rcContent.bottom), InToPageX(m_rcContent.right),
                       InToPageY(m_rcContent.top));
}

// ---------------------------------------------------------------------------------------------
// Places

CPDF_TextPlace CPDF_VariableText::GetBeginPlace() const {
  // Before Initialize there is no section, so a default place is returned.
  return m_bInitial ? CPDF_TextPlace(0, 0, -1) : CPDF_TextPlace();
}

CPDF_TextPlace CPDF_VariableText::GetEndPlace() const {
  CPDF_TextSection* pSection = GetSection(m_Sections.GetSize() - 1);
  return pSection ? pSection->GetEndWordPlace() : CPDF_TextPlace();
}

CPDF_TextPlace CPDF_VariableText::GetNextPlace(const CPDF_TextPlace& place) const {
  if (place.nSecIndex < 0)
    return GetBeginPlace();
  if (place.nSecIndex >= m_Sections.GetSize())
    return GetEndPlace();
  CPDF_TextSection* pSection = GetSection(place.nSecIndex);
  if (place >= pSection->GetEndWordPlace()) {
    if (GetSection(place.nSecIndex + 1))
      return CPDF_TextPlace(place.nSecIndex + 1, 0, -1);
    return GetEndPlace();
  }
  return pSection->GetNextWordPlace(place);
}

// From a section's start, the step crosses the break back to the previous section's end. In
// section 0 it stays at the begin place.
CPDF_TextPlace CPDF_VariableText::GetPrevPlace(const CPDF_TextPlace& place) const {
  if (place.nSecIndex < 0)
    return GetBeginPlace();
  if (place.nSecIndex >= m_Sections.GetSize())
    return GetEndPlace();
  CPDF_TextSection* pSection = GetSection(place.nSecIndex);
  if (place <= pSection->GetBeginWordPlace()) {
    if (CPDF_TextSection* pPrev = GetSection(place.nSecIndex - 1))
      return pPrev->GetEndWordPlace();
    return GetBeginPlace();
  }
  return pSection->GetPrevWordPlace(place);
}

CPDF_TextPlace CPDF_VariableText::GetLineBeginPlace(const CPDF_TextPlace& place) const {
  return CPDF_TextPlace(place.nSecIndex, place.nLineIndex, -1);
}

CPDF_TextPlace CPDF_VariableText::GetLineEndPlace(const CPDF_TextPlace& place) const {
  if (CPDF_TextSection* pSection = GetSection(place.nSecIndex)) {
    if (CPDF_TextLine* pLine = pSection->m_LineArray.GetAt(place.nLineIndex))
      return CPDF_TextPlace(place.nSecIndex, place.nLineIndex, pLine->m_LineInfo.nEndWordIndex);
  }
  return place;
}

CPDF_TextPlace CPDF_VariableText::GetSectionBeginPlace(const CPDF_TextPlace& place) const {
  return CPDF_TextPlace(place.nSecIndex, 0, -1);
}

CPDF_TextPlace CPDF_VariableText::GetSectionEndPlace(const CPDF_TextPlace& place) const {
  if (CPDF_TextSection* pSection = GetSection(place.nSecIndex))
    return pSection->GetEndWordPlace();
  return place;
}

CPDF_TextPlace CPDF_VariableText::AdjustLineHead(const CPDF_TextPlace& place, FX_BOOL bPrevOrNext) const {
  if (place.nWordIndex < 0 && place.nLineIndex > 0)
    return bPrevOrNext ? GetPrevPlace(place) : GetNextPlace(place);
  return place;
}

// The section index is clamped first, a line head is folded back to the previous line, and then
// the line holding the word is found.
void CPDF_VariableText::UpdatePlace(CPDF_TextPlace& place) const {
  if (place.nSecIndex < 0)
    place = GetBeginPlace();
  if (place.nSecIndex >= m_Sections.GetSize())
    place = GetEndPlace();
  place = AdjustLineHead(place, TRUE);
  if (CPDF_TextSection* pSection = GetSection(place.nSecIndex))
    pSection->UpdatePlace(place);
}

// Counts each earlier section's words plus one for its break, then the word index plus one. With
// sections of 3 and 2 words, word 0 of section 1 maps to 3 + 1 + 0 + 1 = 5, and that section's
// head maps to 4.
int CPDF_VariableText::PlaceToIndex(const CPDF_TextPlace& place) const {
  CPDF_TextPlace p = place;
  UpdatePlace(p);
  int nIndex = 0;
  int s = 0;
  for (; s < m_Sections.GetSize() && s < p.nSecIndex; s++) {
    nIndex += GetSection(s)->GetWordCount();
    if (s != m_Sections.GetSize() - 1)
      nIndex++;
  }
  if (s >= 0 && s < m_Sections.GetSize())
    nIndex += p.nWordIndex + 1;
  return nIndex;
}

// Walks the same counts as PlaceToIndex. With sections of 3 and 2 words, index 5 gives word 0 of
// section 1. Index 4, the break, matches the running total and gives section 0's end place. An
// index past the total gives the end place.
CPDF_TextPlace CPDF_VariableText::IndexToPlace(int index) const {
  int nOldIndex = 0;
  int nIndex = 0;
  for (int s = 0; s < m_Sections.GetSize(); s++) {
    CPDF_TextSection* pSection = GetSection(s);
    nIndex += pSection->GetWordCount();
    if (s != m_Sections.GetSize() - 1)
      nIndex++;
    if (nIndex == index)
      return pSection->GetEndWordPlace();
    if (nIndex > index) {
      CPDF_TextPlace place(s, 0, index - nOldIndex - 1);
      pSection->UpdatePlace(place);
      return place;
    }
    nOldIndex = nIndex;
  }
  return GetEndPlace();
}

// ---------------------------------------------------------------------------------------------
// Iterator

FX_BOOL CPDF_TextIterator::Step(FX_BOOL bNext) {
  // The walk refuses to move past the end (forward) or the begin place (backward).
  if (m_CurPos == (bNext ? m_pVT->GetEndPlace() : m_pVT->GetBeginPlace()))
    return FALSE;
  CPDF_TextPlace place = bNext ? m_pVT->GetNextPlace(m_CurPos) : m_pVT->GetPrevPlace(m_CurPos);
  // A place the walk cannot leave (one left stale by an edit) ends it.
  if (place == m_CurPos)
    return FALSE;
  m_CurPos = place;
  return TRUE;
}

FX_BOOL CPDF_TextIterator::NextWord() {
  return Step(TRUE);
}

FX_BOOL CPDF_TextIterator::PrevWord() {
  return Step(FALSE);
}

// Moves to the next line's head, or to the first line's head of the next section. On the last line
// of the last section, the position is unchanged.
FX_BOOL CPDF_TextIterator::NextLine() {
  if (CPDF_TextSection* pSection = m_pVT->GetSection(m_CurPos.nSecIndex)) {
    if (m_CurPos.nLineIndex + 1 < pSection->m_LineArray.GetSize()) {
      m_CurPos = CPDF_TextPlace(m_CurPos.nSecIndex, m_CurPos.nLineIndex + 1, -1);
      return TRUE;
    }
    if (m_pVT->GetSection(m_CurPos.nSecIndex + 1)) {
      m_CurPos = CPDF_TextPlace(m_CurPos.nSecIndex + 1, 0, -1);
      return TRUE;
    }
  }
  return FALSE;
}

FX_BOOL CPDF_TextIterator::PrevLine() {
  if (m_pVT->GetSection(m_CurPos.nSecIndex)) {
    if (m_CurPos.nLineIndex > 0) {
      m_CurPos = CPDF_TextPlace(m_CurPos.nSecIndex, m_CurPos.nLineIndex - 1, -1);
      return TRUE;
    }
    if (CPDF_TextSection* pPrev = m_pVT->GetSection(m_CurPos.nSecIndex - 1)) {
      int nLast = pPrev->m_LineArray.GetSize() - 1;
      m_CurPos = CPDF_TextPlace(m_CurPos.nSecIndex - 1, nLast < 0 ? 0 : nLast, -1);
      return TRUE;
    }
  }
  return FALSE;
}

FX_BOOL CPDF_TextIterator::NextSection() {
  if (!m_pVT->GetSection(m_CurPos.nSecIndex + 1))
    return FALSE;
  m_CurPos = CPDF_TextPlace(m_CurPos.nSecIndex + 1, 0, -1);
  return TRUE;
}

FX_BOOL CPDF_TextIterator::PrevSection() {
  if (!m_pVT->GetSection(m_CurPos.nSecIndex - 1))
    return FALSE;
  m_CurPos = CPDF_TextPlace(m_CurPos.nSecIndex - 1, 0, -1);
  return TRUE;
}

// The current place must name both an existing line and an existing word. Word positions are
// relative to the section, so the section's left and top are added before conversion to page
// space. Word properties are copied only in rich text.
FX_BOOL CPDF_TextIterator::GetWord(CPDF_TextWordRecord& record) const {
  CPDF_TextSection* pSection = m_pVT->GetSection(m_CurPos.nSecIndex);
  if (!pSection || !pSection->m_LineArray.GetAt(m_CurPos.nLineIndex))
    return FALSE;
  CPDF_TextWord* pWord = pSection->GetWord(m_CurPos.nWordIndex);
  if (!pWord)
    return FALSE;
  const CPDF_TextRect& rc = pSection->m_SecInfo.rcSection;
  record.Word = pWord->Word;
  record.nCharset = pWord->nCharset;
  record.WordPlace = m_CurPos;
  record.ptWordX = m_pVT->InToPageX(pWord->fWordX + rc.left);
  record.ptWordY = m_pVT->InToPageY(pWord->fWordY + rc.top);
  record.fAscent = m_pVT->GetWordAscent(*pWord);
  record.fDescent = m_pVT->GetWordDescent(*pWord);
  record.fWidth = m_pVT->GetWordWidth(*pWord);
  record.nFontIndex = m_pVT->GetWordFontIndex(*pWord);
  record.fFontSize = m_pVT->GetWordFontSize(*pWord);
  if (m_pVT->IsRichText() && pWord->pWordProps)
    record.WordProps = *pWord->pWordProps;
  return TRUE;
}

// Only the properties change, and only for a word that has them. The character and layout stay as
// they are until the next Rearrange. A word without properties is still reported as set.
FX_BOOL CPDF_TextIterator::SetWord(const CPDF_TextWordRecord& record) {
  CPDF_TextSection* pSection = m_pVT->GetSection(m_CurPos.nSecIndex);
  CPDF_TextWord* pWord = pSection ? pSection->GetWord(m_CurPos.nWordIndex) : nullptr;
  if (!pWord)
    return FALSE;
  if (pWord->pWordProps)
    *pWord->pWordProps = record.WordProps;
  return TRUE;
}

// The line position is converted to page space from the section's left and top, like word
// positions.
FX_BOOL CPDF_TextIterator::GetLine(CPDF_TextLineRecord& record) const {
  CPDF_TextSection* pSection = m_pVT->GetSection(m_CurPos.nSecIndex);
  CPDF_TextLine* pLine = pSection ? pSection->m_LineArray.GetAt(m_CurPos.nLineIndex) : nullptr;
  if (!pLine)
    return FALSE;
  const CPDF_TextRect& rc = pSection->m_SecInfo.rcSection;
  const CPDF_TextLineInfo& info = pLine->m_LineInfo;
  record.lineplace = CPDF_TextPlace(m_CurPos.nSecIndex, m_CurPos.nLineIndex, -1);
  record.lineEnd = CPDF_TextPlace(m_CurPos.nSecIndex, m_CurPos.nLineIndex, info.nEndWordIndex);
  record.ptLineX = m_pVT->InToPageX(info.fLineX + rc.left);
  record.ptLineY = m_pVT->InToPageY(info.fLineY + rc.top);
  record.fLineWidth = info.fLineWidth;
  record.fLineAscent = info.fLineAscent;
  record.fLineDescent = info.fLineDescent;
  return TRUE;
}

FX_BOOL CPDF_TextIterator::GetSection(CPDF_TextSectionRecord& record) const {
  CPDF_TextSection* pSection = m_pVT->GetSection(m_CurPos.nSecIndex);
  if (!pSection)
    return FALSE;
  // The bottom and top are passed in CFX_FloatRect's left, bottom, right, top order.
  const CPDF_TextRect& rc = pSection->m_SecInfo.rcSection;
  record.secplace = CPDF_TextPlace(m_CurPos.nSecIndex, 0, -1);
  record.rcSection = CFX_FloatRect(m_pVT->InToPageX(rc.left), m_pVT->InToPageY(rc.bottom),
                                   m_pVT->InToPageX(rc.right), m_pVT->InToPageY(rc.top));
  if (pSection->m_SecInfo.pSecProps)
    record.SecProps = *pSection->m_SecInfo.pSecProps;
  if (pSection->m_SecInfo.pWordProps)
    record.WordProps = *pSection->m_SecInfo.pWordProps;
  return TRUE;
}

FX_BOOL CPDF_TextIterator::SetSection(const CPDF_TextSectionRecord& record) {
  CPDF_TextSection* pSection = m_pVT->GetSection(m_CurPos.nSecIndex);
  if (!pSection)
    return FALSE;
  // Only properties the section already has are overwritten; a plain-text section gains none.
  if (pSection->m_SecInfo.pSecProps)
    *pSection->m_SecInfo.pSecProps = record.SecProps;
  if (pSection->m_SecInfo.pWordProps)
    *pSection->m_SecInfo.pWordProps = record.WordProps;
  return TRUE;
}

// Positions the iterator through IndexToPlace, so a break index lands at the end of the section
// before it.
void CPDF_TextIterator::SetAtIndex(int nIndex) {
  m_CurPos = m_pVT->IndexToPlace(nIndex);
}
