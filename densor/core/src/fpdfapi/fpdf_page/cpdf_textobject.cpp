// Text objects and the text state's font uses: everything of this layer that asks a font.
#include "fpdfapi/fonts/cpdf_cidfont.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/parser/cpdf_document.h"

namespace {

// Resolves the document's page data, which counts uses of each font dictionary. It yields null for
// a null font or a font without a document, so both helpers below do nothing in those cases.
CPDF_DocPageData* FontCacheOf(CPDF_Font* pFont) {
  return pFont && pFont->GetDocument() ? pFont->GetDocument()->GetPageData() : nullptr;
}

// Takes one more use of the font's dictionary in the document's page data. ReleaseFontUse gives it
// back.
void AddFontUse(CPDF_Font* pFont) {
  if (CPDF_DocPageData* pData = FontCacheOf(pFont))
    pData->GetFont(pFont->GetFontDict());
}

// Gives back one use of the font's dictionary: one taken through AddFontUse, or one a caller
// handed over.
void ReleaseFontUse(CPDF_Font* pFont) {
  if (CPDF_DocPageData* pData = FontCacheOf(pFont))
    pData->ReleaseFont(pFont->GetFontDict());
}

// Narrows a font to a CID font only when its type says so, and yields null otherwise. Callers then
// test one pointer for both "no font" and "not a CID font".
CPDF_CIDFont* AsCIDFont(CPDF_Font* pFont) {
  return pFont && pFont->GetFontType() == PDFFONT_CIDFONT ? static_cast<CPDF_CIDFont*>(pFont) : nullptr;
}

// Widens the range [min, max] to take in v. Callers start at 10000 and -10000, so the first value
// sets both ends.
void Fold(FX_FLOAT v, FX_FLOAT& min, FX_FLOAT& max) {
  if (min > v)
    min = v;
  if (max < v)
    max = v;
}

}  // namespace

// The copy shares the font pointer, so it takes its own use of the font, which the destructor
// gives back. Both matrices are copied as raw float arrays.
CPDF_TextStateData::CPDF_TextStateData(const CPDF_TextStateData& src) : CFX_Object() {
  m_pFont = src.m_pFont;
  m_FontSize = src.m_FontSize;
  m_CharSpace = src.m_CharSpace;
  m_WordSpace = src.m_WordSpace;
  FXSYS_memcpy(m_Matrix, src.m_Matrix, sizeof(m_Matrix));
  m_TextMode = src.m_TextMode;
  FXSYS_memcpy(m_CTM, src.m_CTM, sizeof(m_CTM));
  AddFontUse(m_pFont);
}

CPDF_TextStateData::~CPDF_TextStateData() {
  ReleaseFontUse(m_pFont);
}

// The caller hands over one use of pFont. That use is kept with the data, or given back at once
// when no private copy can be had. The use held for the old font is released before the pointer is
// replaced.
void CPDF_TextState::SetFont(CPDF_Font* pFont) {
  CPDF_TextStateData* pData = GetPrivateCopy();
  if (!pData) {
    ReleaseFontUse(pFont);
    return;
  }
  ReleaseFontUse(pData->m_pFont);
  pData->m_pFont = pFont;
}

CPDF_TextObject::CPDF_TextObject()
    : CPDF_PageObject(PDFPAGE_TEXT),
      m_PosX(0),
      m_PosY(0),
      m_bPlaced(false),
      m_Placement(),
      m_Placed(),
      m_nChars(0),
      m_pCharCodes(nullptr),
      m_SingleCode(0),
      m_pCharPos(nullptr) {}

CPDF_TextObject::~CPDF_TextObject() {
  FreeArrays();
}

// The pointers are nulled after freeing, so a later call, such as the destructor after a failed
// copy, frees nothing twice.
void CPDF_TextObject::FreeArrays() {
  FX_Free(m_pCharCodes);
  FX_Free(m_pCharPos);
  m_pCharCodes = nullptr;
  m_pCharPos = nullptr;
}

// Two snapshots match only when all 14 numbers and the font pointer are exactly equal. Any change
// of position, matrix, mode, size or spacing therefore counts.
bool CPDF_TextObject::Placed::operator==(const Placed& other) const {
  for (int i = 0; i < 14; ++i) {
    if (values[i] != other.values[i])
      return false;
  }
  return font == other.font;
}

// Snapshots what decides where the glyphs fall. Slots 0-1 hold the position, 2-5 the text matrix,
// 6-9 the CTM, 10 the mode, 11 the size and 12-13 the char and word spacing. Without text state
// only the position is filled; the other slots and the font stay zero.
CPDF_TextObject::Placed CPDF_TextObject::PlacedNow() const {
  Placed now{};
  now.values[0] = m_PosX;
  now.values[1] = m_PosY;
  const CPDF_TextStateData* pData = m_TextState.GetObject();
  if (!pData)
    return now;
  for (int i = 0; i < 4; ++i) {
    now.values[2 + i] = pData->m_Matrix[i];
    now.values[6 + i] = pData->m_CTM[i];
  }
  now.values[10] = static_cast<FX_FLOAT>(pData->m_TextMode);
  now.values[11] = pData->m_FontSize;
  now.values[12] = pData->m_CharSpace;
  now.values[13] = pData->m_WordSpace;
  now.font = pData->m_pFont;
  return now;
}

// Stores the placement together with a snapshot of the state it was computed in.
void CPDF_TextObject::SetPlacement(const Placement& placement) {
  m_Placement = placement;
  m_Placed = PlacedNow();
  m_bPlaced = true;
}

// The stored placement is returned only while the state still equals that snapshot. Any move, font
// or spacing change since then makes this return null, though nothing is cleared.
const CPDF_TextObject::Placement* CPDF_TextObject::GetPlacement() const {
  return m_bPlaced && PlacedNow() == m_Placed ? &m_Placement : nullptr;
}

// The stored array holds the matrix as a, c, b, d, so m[2] becomes b and m[1] becomes c; Transform
// writes it back the same way. Without text state the result is the identity moved to the
// position.
CFX_Matrix CPDF_TextObject::GetTextMatrix() const {
  if (m_TextState.IsNull())
    return CFX_Matrix(1, 0, 0, 1, m_PosX, m_PosY);
  const FX_FLOAT* m = m_TextState.GetMatrix();
  return CFX_Matrix(m[0], m[2], m[1], m[3], m_PosX, m_PosY);
}

// A character's origin along the line is the offset CalcPositionData stored for it in
// m_pCharPos[index - 1]; the first character sits at 0. In vertical writing that offset moves to
// Y, and both axes shift by the glyph's vertical origin, given in thousandths of the font size.
// For example, size 12 and vx 500 give X -6.
void CPDF_TextObject::GetItemInfo(int index, CPDF_TextObjectItem* pInfo) const {
  pInfo->m_CharCode = GetCharCode(index);
  pInfo->m_OriginX = index ? m_pCharPos[index - 1] : 0;
  pInfo->m_OriginY = 0;
  // A kerning marker has no glyph, so it keeps only the stored offset.
  if (pInfo->m_CharCode == PDF_KERNING_MARKER)
    return;
  CPDF_CIDFont* pCIDFont = AsCIDFont(m_TextState.GetFont());
  if (!pCIDFont || !pCIDFont->IsVertWriting())
    return;
  FX_WORD cid = pCIDFont->CIDFromCharCode(pInfo->m_CharCode);
  pInfo->m_OriginY = pInfo->m_OriginX;
  pInfo->m_OriginX = 0;
  short vx, vy;
  pCIDFont->GetVertOrigin(cid, vx, vy);
  FX_FLOAT fontsize = m_TextState.GetFontSize();
  pInfo->m_OriginX -= fontsize * vx / 1000;
  pInfo->m_OriginY -= fontsize * vy / 1000;
}

// Splits each segment into codes through the font, with a kerning marker between segments. For
// example, segments "AB" and "C" in a one-byte font give 4 codes: A, B, marker, C. pKerning[0]
// goes into slot 1, the marker's own position slot.
void CPDF_TextObject::SetSegments(const CFX_ByteString* pStrs, const FX_FLOAT* pKerning, int nSegs) {
  // Other codes advance otherwise: what follows no longer ends up where the page drew it.
  m_bPlaced = false;
  if (m_nChars > 1)
    FX_Free(m_pCharCodes);
  m_pCharCodes = nullptr;
  FX_Free(m_pCharPos);
  m_pCharPos = nullptr;
  m_nChars = 0;
  m_SingleCode = 0;
  CPDF_Font* pFont = m_TextState.GetFont();
  if (!pFont || nSegs < 1)
    return;
  // The total counts every segment's codes plus nSegs - 1 markers. It is summed in 64 bits so it
  // cannot wrap, and a total above 0x7FFFFFF leaves the object empty.
  FX_INT64 total = nSegs - 1;
  for (int i = 0; i < nSegs; i++)
    total += pFont->CountChar(pStrs[i].c_str(), pStrs[i].GetLength());
  if (total > 0x7FFFFFF)
    return;
  int nChars = static_cast<int>(total);
  // A single code is kept in m_SingleCode and needs no arrays. Two or more codes get a code array
  // and nChars - 1 positions, one for each code after the first.
  if (nChars > 1) {
    m_pCharCodes = FX_AllocN<FX_DWORD>(nChars);
    m_pCharPos = FX_AllocN<FX_FLOAT>(nChars - 1);
    if (!m_pCharCodes || !m_pCharPos) {
      FreeArrays();
      return;
    }
    FXSYS_memset(m_pCharPos, 0, sizeof(FX_FLOAT) * (nChars - 1));
    int index = 0;
    for (int i = 0; i < nSegs; i++) {
      const char* segment = pStrs[i].c_str();
      int len = pStrs[i].GetLength();
      int offset = 0;
      // The index bound stops the loop if GetNextChar yields more codes than CountChar counted.
      // m_nChars is then set from index, the number of codes actually stored.
      while (offset < len && index < nChars)
        m_pCharCodes[index++] = pFont->GetNextChar(segment, len, offset);
      if (i != nSegs - 1 && index < nChars) {
        // The kerning stays in the marker's slot, which CalcPositionData reads but never
        // overwrites, so every recomputation sees it again.
        m_pCharPos[index - 1 >= 0 ? index - 1 : 0] = pKerning ? pKerning[i] : 0;
        m_pCharCodes[index++] = PDF_KERNING_MARKER;
      }
    }
    m_nChars = index;
  } else {
    int offset = 0;
    // With zero or one code, only the first code of the first segment is read; an empty first
    // segment gives code 0.
    m_SingleCode = pStrs[0].GetLength() ? pFont->GetNextChar(pStrs[0].c_str(), pStrs[0].GetLength(), offset) : 0;
    m_nChars = nChars;
  }
}

// Advances a pen through the codes in text space. For each glyph it folds the box into the
// extents, then adds width times size / 1000, word spacing after a one-byte space, and char
// spacing. For example, width 500 at size 10 with char spacing 1 puts the next origin 6 further
// on. The stored offsets feed GetItemInfo, and the extents, mapped through the text matrix, become
// the bounds.
void CPDF_TextObject::CalcPositionData(FX_FLOAT* pTextAdvanceX, FX_FLOAT* pTextAdvanceY, FX_FLOAT horz_scale,
                                       int level) {
  CPDF_Font* pFont = m_TextState.GetFont();
  if (!pFont)
    return;
  // Summed in double precision: a long run must not drift by what each step rounds away.
  double curpos = 0;
  FX_FLOAT min_x = 10000.0f, max_x = -10000.0f, min_y = 10000.0f, max_y = -10000.0f;
  CPDF_CIDFont* pCIDFont = AsCIDFont(pFont);
  FX_BOOL bVertWriting = pCIDFont && pCIDFont->IsVertWriting();
  FX_FLOAT fontsize = m_TextState.GetFontSize();
  for (int i = 0; i < m_nChars; i++) {
    FX_DWORD charcode = GetCharCode(i);
    if (i > 0) {
      if (charcode == PDF_KERNING_MARKER) {
        // Kerning is in thousandths and moves the pen back: kerning 250 at size 12 pulls it back
        // 3.
        curpos -= static_cast<double>(m_pCharPos[i - 1]) * fontsize / 1000;
        continue;
      }
      m_pCharPos[i - 1] = static_cast<FX_FLOAT>(curpos);
    }
    CFX_IntRect box;
    pFont->GetCharBBox(charcode, box, level);
    FX_FLOAT advance;
    if (!bVertWriting) {
      // In horizontal writing the Y extents stay in glyph units until they are scaled after the
      // loop, while the X extents are pen-relative and scaled per glyph. Vertical writing swaps
      // these roles.
      Fold(static_cast<FX_FLOAT>(box.bottom), min_y, max_y);
      Fold(static_cast<FX_FLOAT>(box.top), min_y, max_y);
      Fold(static_cast<FX_FLOAT>(curpos + box.left * fontsize / 1000), min_x, max_x);
      Fold(static_cast<FX_FLOAT>(curpos + box.right * fontsize / 1000), min_x, max_x);
      advance = pFont->GetCharWidthF(charcode, level) * fontsize / 1000;
    } else {
      FX_WORD cid = pCIDFont->CIDFromCharCode(charcode);
      short vx, vy;
      pCIDFont->GetVertOrigin(cid, vx, vy);
      box.left -= vx;
      box.right -= vx;
      box.top -= vy;
      box.bottom -= vy;
      Fold(static_cast<FX_FLOAT>(box.left), min_x, max_x);
      Fold(static_cast<FX_FLOAT>(box.right), min_x, max_x);
      Fold(static_cast<FX_FLOAT>(curpos + box.top * fontsize / 1000), min_y, max_y);
      Fold(static_cast<FX_FLOAT>(curpos + box.bottom * fontsize / 1000), min_y, max_y);
      advance = pCIDFont->GetVertWidth(cid) * fontsize / 1000;
    }
    curpos += advance;
    // Word spacing applies only to code 32, and for a CID font only when its space is one byte
    // long.
    if (charcode == ' ' && (!pCIDFont || pCIDFont->GetCharSize(32) == 1))
      curpos += m_TextState.GetWordSpace();
    curpos += m_TextState.GetCharSpace();
  }
  if (bVertWriting) {
    if (pTextAdvanceX)
      *pTextAdvanceX = 0;
    if (pTextAdvanceY)
      *pTextAdvanceY = static_cast<FX_FLOAT>(curpos);
    min_x = min_x * fontsize / 1000;
    max_x = max_x * fontsize / 1000;
  } else {
    if (pTextAdvanceX)
      *pTextAdvanceX = static_cast<FX_FLOAT>(curpos * horz_scale);
    if (pTextAdvanceY)
      *pTextAdvanceY = 0;
    min_y = min_y * fontsize / 1000;
    max_y = max_y * fontsize / 1000;
  }
  CFX_Matrix matrix = GetTextMatrix();
  matrix.TransformRect(min_x, max_x, max_y, min_y);
  m_Left = min_x;
  m_Right = max_x;
  m_Bottom = min_y;
  m_Top = max_y;
  int mode = m_TextState.GetTextMode();
  // In modes 1, 2, 5 and 6 the bounds grow by half the line width on each side, or by 0.5 without
  // graph state.
  if (mode == 1 || mode == 2 || mode == 5 || mode == 6) {
    FX_FLOAT half = (m_GraphState.GetObject() ? m_GraphState.GetObject()->m_LineWidth : 1.0f) / 2;
    m_Left -= half;
    m_Right += half;
    m_Top += half;
    m_Bottom -= half;
  }
}

void CPDF_TextObject::Transform(const CFX_Matrix& matrix) {
  CPDF_TextStateData* pText = m_TextState.GetPrivateCopy();
  if (!pText)
    return;
  // A move that only carries the object along keeps the steps that placed it.
  bool carried = matrix.a == 1 && matrix.b == 0 && matrix.c == 0 && matrix.d == 1 && GetPlacement();
  // carried is decided before the text state changes: afterwards the state no longer matches the
  // snapshot, and GetPlacement would return null.
  CFX_Matrix textMatrix = GetTextMatrix();
  textMatrix.Concat(matrix);
  pText->m_Matrix[0] = textMatrix.a;
  pText->m_Matrix[1] = textMatrix.c;
  pText->m_Matrix[2] = textMatrix.b;
  pText->m_Matrix[3] = textMatrix.d;
  m_PosX = textMatrix.e;
  m_PosY = textMatrix.f;
  CalcPositionData(nullptr, nullptr, 0, 0);
  // After a pure translation the placement's offset moves with the object. The snapshot is then
  // retaken so that GetPlacement keeps returning the placement.
  if (carried) {
    m_Placement.offset[0] += matrix.e;
    m_Placement.offset[1] += matrix.f;
    m_Placed = PlacedNow();
  }
}

// The cast is unchecked, so pSrc must be a text object. If allocation fails, the object ends with
// no codes but still takes the position and placement.
void CPDF_TextObject::CopyData(const CPDF_PageObject* pSrc) {
  const CPDF_TextObject* pSrcObj = static_cast<const CPDF_TextObject*>(pSrc);
  FreeArrays();
  m_nChars = pSrcObj->m_nChars;
  m_SingleCode = pSrcObj->m_SingleCode;
  if (m_nChars > 1) {
    m_pCharCodes = FX_AllocN<FX_DWORD>(m_nChars);
    m_pCharPos = FX_AllocN<FX_FLOAT>(m_nChars - 1);
    if (!m_pCharCodes || !m_pCharPos) {
      FreeArrays();
      m_nChars = 0;
    } else {
      FXSYS_memcpy(m_pCharCodes, pSrcObj->m_pCharCodes, sizeof(FX_DWORD) * m_nChars);
      FXSYS_memcpy(m_pCharPos, pSrcObj->m_pCharPos, sizeof(FX_FLOAT) * (m_nChars - 1));
    }
  }
  m_PosX = pSrcObj->m_PosX;
  m_PosY = pSrcObj->m_PosY;
  m_bPlaced = pSrcObj->m_bPlaced;
  m_Placement = pSrcObj->m_Placement;
  m_Placed = pSrcObj->m_Placed;
}
