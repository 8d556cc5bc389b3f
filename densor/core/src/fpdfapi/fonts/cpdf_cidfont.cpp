/*
 * Implements the PDF CID-keyed font. Load reads the descendant font dictionary and picks a CMap,
 * either predefined by name or parsed from an embedded stream. It also picks the character
 * collection and its CID-to-Unicode map, reads the W and W2 metrics into flat record lists, and
 * loads a substitute face when no program is embedded. The "TrueType" subtype goes through
 * LoadGB2312 instead. Later queries turn a code into a CID through the CMap, then into a glyph
 * through CIDToGIDMap, the identity rule or Unicode, with vertical forms taken from GSUB. Both
 * load paths must run before the width, box, glyph and Unicode queries, which all read the state
 * they set.
 */
#include "fpdfapi/fonts/cpdf_cidfont.h"

#include "fpdfapi/fonts/cfx_gsubtable.h"
#include "fpdfapi/fonts/cpdf_cmap.h"
#include "fpdfapi/fonts/cpdf_fontencoding.h"
#include "fpdfapi/fonts/cpdf_fontglobals.h"
#include "fpdfapi/fonts/font_int.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcrt/fx_platform.h"

namespace {

// Glyphs of non-embedded Japan1 fonts that the substitute draws differently placed: each row is
// {CID, a b c d e f} with byte v meaning v / 127 below 128 and (v - 255) / 127 from 128 on, and
// the matrix (a, b, c, d, e × 1000, f × 1000). Sorted by CID.
struct CIDTransform {
  FX_WORD m_CID;
  FX_BYTE m_Matrix[6];
};

const CIDTransform kJapan1Transforms[] = {
    {97, {129, 0, 0, 127, 55, 0}},
    {7887, {127, 0, 0, 127, 76, 89}},
    {7888, {127, 0, 0, 127, 79, 94}},
};

// Binary search over kJapan1Transforms, so the table must stay sorted by CID; returns null for an
// unlisted CID.
const CIDTransform* FindTransform(FX_WORD cid) {
  int lo = 0;
  int hi = static_cast<int>(FX_ArraySize(kJapan1Transforms)) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (kJapan1Transforms[mid].m_CID == cid)
      return &kJapan1Transforms[mid];
    if (kJapan1Transforms[mid].m_CID < cid)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

FX_FLOAT TransformValue(FX_BYTE v) {
  // Byte 127 gives 1, byte 255 gives 0, and byte 200 gives -55/127.
  return v < 128 ? v / 127.0f : (v - 255) / 127.0f;
}

// The code page of a coding or collection (the first six of each share one table).
int CodingCodePage(int coding) {
  return coding <= CIDSET_UNICODE ? CharsetToCodePage(coding) : 0;
}

// A BaseFont equal to one of these sets m_bAdobeCourierStd, which turns on the glyph-name fallback
// in GlyphFromCharCode.
const FX_CHAR* const kCourierStdNames[] = {"CourierStd", "CourierStd-Bold", "CourierStd-BoldOblique",
                                           "CourierStd-Oblique"};

// The first record of unit values in the metrics list whose CID range {first, last} holds the
// CID, or null.
const FX_DWORD* FindMetrics(const CFX_DWordArray& list, FX_WORD cid, int unit) {
  // Each record is unit DWORDs, with the first and last CID at [0] and [1]. The scan is linear, so
  // the earliest matching record wins when ranges overlap. A trailing partial record is never read
  // because of the i + unit bound.
  const FX_DWORD* data = list.GetData();
  for (int i = 0; i + unit <= list.GetSize(); i += unit) {
    if (cid >= data[i] && cid <= data[i + 1])
      return data + i;
  }
  return nullptr;
}

// Makes the first entry of a "W" array that covers the CID (the one the font reads) give the CID
// the width: in place within a list of widths, or by cutting a range of one width around the CID.
// False when no entry covers the CID.
bool SetWidthInW(CPDF_Array* pArray, FX_DWORD cid, int width) {
  // The state is 0 while expecting a first CID, 1 after it (a width array or a last CID may
  // follow), and 2 after a last CID (a range width follows). An array in any other state stops the
  // search.
  int state = 0;
  int firstAt = 0;
  FX_DWORD first = 0;
  FX_DWORD last = 0;
  for (int i = 0; i < pArray->GetCount(); i++) {
    CPDF_Object* pObj = pArray->GetElementValue(i);
    if (!pObj || pObj->IsNull())
      continue;
    if (CPDF_Array* pGroup = pObj->AsArray()) {
      if (state != 1)
        return false;
      if (cid >= first && cid - first < static_cast<FX_DWORD>(pGroup->GetCount())) {
        pGroup->SetAt(static_cast<int>(cid - first), new CPDF_Number(width));
        return true;
      }
      // A width array that does not hold the CID ends the entry, and the scan moves on.
      state = 0;
      continue;
    }
    FX_DWORD value = static_cast<FX_DWORD>(pObj->GetInteger());
    if (state == 0) {
      first = value;
      firstAt = i;
      state = 1;
    } else if (state == 1) {
      last = value;
      state = 2;
    } else {
      state = 0;
      if (cid < first || cid > last)
        continue;
      // The width is taken as a clone before the range's entries are removed. Each inserted copy
      // is its own clone, and the held clone is released at the end. Example: range 10 20 500 with
      // CID 15 and width 600 becomes 10 14 500 15 [600] 16 20 500.
      CPDF_Object* pRangeWidth = pObj->Clone(true);
      for (int k = i; k >= firstAt; k--)
        pArray->RemoveAt(k);
      int at = firstAt;
      if (cid > first) {
        pArray->InsertAt(at++, new CPDF_Number(static_cast<int>(first)));
        pArray->InsertAt(at++, new CPDF_Number(static_cast<int>(cid - 1)));
        pArray->InsertAt(at++, pRangeWidth->Clone(true));
      }
      pArray->InsertAt(at++, new CPDF_Number(static_cast<int>(cid)));
      auto* pOne = new CPDF_Array;
      pOne->AddInteger(width);
      pArray->InsertAt(at++, pOne);
      if (cid < last) {
        pArray->InsertAt(at++, new CPDF_Number(static_cast<int>(cid + 1)));
        pArray->InsertAt(at++, new CPDF_Number(static_cast<int>(last)));
        pArray->InsertAt(at++, pRangeWidth->Clone(true));
      }
      pRangeWidth->Release();
      return true;
    }
  }
  return false;
}

}  // namespace

CPDF_CIDFont::CPDF_CIDFont()
    : m_pCMap(nullptr),
      m_pAllocatedCMap(nullptr),
      m_pCID2UnicodeMap(nullptr),
      m_Charset(CIDSET_UNKNOWN),
      m_bType1(FALSE),
      m_pCIDToGIDMap(nullptr),
      m_bCIDIsGID(FALSE),
      m_DefaultWidth(1000),
      m_DefaultWidthF(1000),
      m_pAnsiWidths(nullptr),
      m_DefaultVY(880),
      m_DefaultW1(-1000),
      m_bAdobeCourierStd(FALSE),
      m_pTTGSUBTable(nullptr),
      m_bProgramUnicodesLoaded(FALSE) {
  // Every byte set to 0xFF makes each short -1; GetCharBBox reads -1 in slot [2] as "not cached
  // yet".
  FXSYS_memset(m_CharBBox, 0xFF, sizeof(m_CharBBox));
}

CPDF_CIDFont::~CPDF_CIDFont() {
  // Only a CMap made here is deleted; one from the font globals is not freed by this object.
  delete m_pAllocatedCMap;
  FX_Delete(m_pCIDToGIDMap);
  FX_Free(m_pAnsiWidths);
  delete m_pTTGSUBTable;
}

FX_BOOL CPDF_CIDFont::IsVertWriting() const {
  return m_pCMap ? m_pCMap->IsVertWriting() : FALSE;
}

FX_BOOL CPDF_CIDFont::IsUnicodeCompatible() const {
  if (m_pCMap && m_pCMap->IsLoaded() && m_pCID2UnicodeMap && m_pCID2UnicodeMap->IsLoaded())
    return TRUE;
  // Falls back to a known CMap coding, which CodeToUnicode can convert through the platform code
  // page.
  return m_pCMap && m_pCMap->GetCoding() != CIDCODING_UNKNOWN;
}

FX_DWORD CPDF_CIDFont::GetNextChar(FX_LPCSTR pString, int nStrLen, int& offset) const {
  return m_pCMap ? m_pCMap->GetNextChar(pString, nStrLen, offset) : CPDF_Font::GetNextChar(pString, nStrLen, offset);
}

int CPDF_CIDFont::CountChar(FX_LPCSTR pString, int size) const {
  // Without a CMap each byte counts as one character.
  return m_pCMap ? m_pCMap->CountChar(pString, size) : size;
}

int CPDF_CIDFont::AppendChar(FX_LPSTR buf, FX_DWORD charcode) const {
  return m_pCMap ? m_pCMap->AppendChar(buf, charcode) : CPDF_Font::AppendChar(buf, charcode);
}

int CPDF_CIDFont::GetCharSize(FX_DWORD charcode) const {
  return m_pCMap ? m_pCMap->GetCharSize(charcode) : 1;
}

FX_BOOL CPDF_CIDFont::IsCharCodeValid(FX_DWORD) const {
  return TRUE;
}

FX_WORD CPDF_CIDFont::CIDFromCharCode(FX_DWORD charcode) const {
  return m_pCMap ? m_pCMap->CIDFromCharCode(charcode) : static_cast<FX_WORD>(charcode);
}

FX_BOOL CPDF_CIDFont::Load() {
  // A "TrueType" dictionary here is read as a GB1 font without descendants.
  if (m_pFontDict->GetString("Subtype") == "TrueType")
    return LoadGB2312();
  CPDF_Array* pFonts = m_pFontDict->GetArray("DescendantFonts");
  // Exactly one descendant font is accepted.
  if (!pFonts || pFonts->GetCount() != 1)
    return FALSE;
  CPDF_Object* pDescendant = pFonts->GetElementValue(0);
  CPDF_Dictionary* pCIDFontDict = pDescendant ? pDescendant->AsDictionary() : nullptr;
  if (!pCIDFontDict)
    return FALSE;
  m_BaseFont = pCIDFontDict->GetString("BaseFont");
  for (const FX_CHAR* name : kCourierStdNames) {
    if (m_BaseFont == name)
      m_bAdobeCourierStd = TRUE;
  }
  if (CPDF_Dictionary* pFontDesc = pCIDFontDict->GetDict("FontDescriptor"))
    LoadFontDescriptor(pFontDesc);
  CPDF_Object* pEncoding = m_pFontDict->GetElementValue("Encoding");
  if (!pEncoding)
    return FALSE;
  m_bType1 = pCIDFontDict->GetString("Subtype") == "CIDFontType0";
  CPDF_FontGlobals* pGlobals = CPDF_FontGlobals::Get();
  // A name picks a predefined CMap, a stream is parsed as an embedded CMap, and any other encoding
  // object fails the load.
  if (pEncoding->IsName()) {
    if (pGlobals) {
      m_pCMap = pGlobals->GetCMapManager().GetPredefinedCMap(pEncoding->GetString());
    } else {
      // Without the font globals the CMap is the font's own.
      m_pAllocatedCMap = new CPDF_CMap;
      if (m_pAllocatedCMap)
        m_pAllocatedCMap->LoadPredefined(nullptr, pEncoding->GetString());
      m_pCMap = m_pAllocatedCMap;
    }
  } else if (CPDF_Stream* pStream = pEncoding->AsStream()) {
    m_pAllocatedCMap = new CPDF_CMap;
    if (m_pAllocatedCMap) {
      CPDF_StreamAccessor acc;
      acc.LoadAllData(pStream, FALSE);
      m_pAllocatedCMap->LoadEmbedded(acc.GetData(), acc.GetSize());
    }
    m_pCMap = m_pAllocatedCMap;
  } else {
    return FALSE;
  }
  if (!m_pCMap)
    return FALSE;
  m_Charset = m_pCMap->GetCharset();
  // When the CMap names no collection, the "Ordering" of CIDSystemInfo decides it.
  if (m_Charset == CIDSET_UNKNOWN) {
    if (CPDF_Dictionary* pCIDInfo = pCIDFontDict->GetDict("CIDSystemInfo"))
      m_Charset = CharsetFromOrdering(pCIDInfo->GetString("Ordering").AsView());
  }
  if (m_Charset != CIDSET_UNKNOWN && pGlobals)
    m_pCID2UnicodeMap = pGlobals->GetCMapManager().GetCID2UnicodeMap(m_Charset);
  // The charmap is chosen only when a face is already loaded at this point.
  if (m_Font.GetFace())
    SelectCharmap();
  m_DefaultWidth = FPDF_ClampMetric(pCIDFontDict->GetInteger("DW", 1000));
  // Both default widths are 1000 when "DW" is absent. The float form keeps any fraction of "DW".
  m_DefaultWidthF = pCIDFontDict->KeyExist("DW") ? FPDF_ClampMetricF(pCIDFontDict->GetNumber("DW")) : 1000;
  if (CPDF_Array* pWidths = pCIDFontDict->GetArray("W"))
    LoadMetricsArray(pWidths, m_WidthList, 1, &m_WidthFractions);
  if (!m_pFontFile) {
    m_Font.LoadSubst(m_BaseFont, !m_bType1, m_Flags, SubstituteWeight(FALSE), m_ItalicAngle,
                     CharsetToCodePage(m_Charset), IsVertWriting());
  }
  CFX_FontSubstitution* pSubst = m_Font.GetSubstitution();
  // The map gives glyph numbers of the font's own program: they hold for the embedded program and
  // for an installed face of the font's name, not for a face standing in for a standard font (an
  // "Arial" drawn with another family), whose glyphs are found through Unicode instead.
  if (m_pFontFile || (pSubst && (pSubst->m_SubstFlags & FXFONT_SUBST_EXACT) &&
                      !(pSubst->m_SubstFlags & FXFONT_SUBST_STANDARD))) {
    CPDF_Object* pMap = pCIDFontDict->GetElementValue("CIDToGIDMap");
    if (pMap && pMap->IsStream()) {
      m_pCIDToGIDMap = FX_New<CPDF_StreamAccessor>();
      if (m_pCIDToGIDMap)
        m_pCIDToGIDMap->LoadAllData(pMap->AsStream(), FALSE);
    } else if (pMap && pMap->IsName() && pMap->GetString() == "Identity") {
      m_bCIDIsGID = TRUE;
    }
  }
  CheckFontMetrics();
  if (IsVertWriting()) {
    if (CPDF_Array* pVertWidths = pCIDFontDict->GetArray("W2"))
      LoadMetricsArray(pVertWidths, m_VertMetrics, 3);
    if (CPDF_Array* pDefault = pCIDFontDict->GetArray("DW2")) {
      // DW2 is [vy w1]; without it the defaults stay 880 and -1000.
      m_DefaultVY = static_cast<short>(FPDF_ClampMetric(pDefault->GetIntegerAt(0)));
      m_DefaultW1 = static_cast<short>(FPDF_ClampMetric(pDefault->GetIntegerAt(1)));
    }
  }
  return TRUE;
}

FX_BOOL CPDF_CIDFont::LoadGB2312() {
  m_BaseFont = m_pFontDict->GetString("BaseFont");
  if (CPDF_Dictionary* pFontDesc = m_pFontDict->GetDict("FontDescriptor"))
    LoadFontDescriptor(pFontDesc);
  m_Charset = CIDSET_GB1;
  m_bType1 = FALSE;
  if (CPDF_FontGlobals* pGlobals = CPDF_FontGlobals::Get()) {
    m_pCMap = pGlobals->GetCMapManager().GetPredefinedCMap("GBK-EUC-H");
    m_pCID2UnicodeMap = pGlobals->GetCMapManager().GetCID2UnicodeMap(m_Charset);
  } else {
    m_pAllocatedCMap = new CPDF_CMap;
    if (m_pAllocatedCMap)
      m_pAllocatedCMap->LoadPredefined(nullptr, "GBK-EUC-H");
    m_pCMap = m_pAllocatedCMap;
  }
  if (!m_pFontFile)
    m_Font.LoadSubst(m_BaseFont, TRUE, m_Flags, SubstituteWeight(FALSE), m_ItalicAngle, 936, IsVertWriting());
  CheckFontMetrics();
  m_DefaultWidth = 1000;
  m_DefaultWidthF = 1000;
  // These widths take precedence over the CMap for codes below 0x80: 500 for printable ASCII from
  // 32 to 126, and 0 for all other codes.
  m_pAnsiWidths = FX_AllocN<FX_WORD>(128);
  if (m_pAnsiWidths) {
    for (int code = 0; code < 128; code++)
      m_pAnsiWidths[code] = code >= 32 && code < 127 ? 500 : 0;
  }
  return TRUE;
}

void CPDF_CIDFont::SelectCharmap() {
  FXFT_Face face = m_Font.GetFace();
  // Type 1 programs are read through Unicode only.
  if (m_bType1) {
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    return;
  }
  FT_Encoding encoding = FT_ENCODING_UNICODE;
  switch (m_pCMap->GetCoding()) {
    case CIDCODING_GB:
      encoding = FT_ENCODING_GB2312;
      break;
    case CIDCODING_BIG5:
      encoding = FT_ENCODING_BIG5;
      break;
    case CIDCODING_JIS:
      encoding = FT_ENCODING_SJIS;
      break;
    case CIDCODING_KOREA:
      encoding = FT_ENCODING_JOHAB;
      break;
  }
  // Tries the coding's own encoding first, then Unicode, and otherwise sets the face's first
  // charmap.
  if (FT_Select_Charmap(face, encoding) == 0 || FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0)
    return;
  if (face->num_charmaps > 0)
    FT_Set_Charmap(face, face->charmaps[0]);
}

// Flattens a W or W2 array into records of {first, last, nElements values}, clamped and stored as
// FX_DWORD, so negative values come back through short casts. The state machine is the one
// SetWidthInW uses.
void CPDF_CIDFont::LoadMetricsArray(CPDF_Array* pArray, CFX_DWordArray& result, int nElements,
                                    CFX_FloatArray* pFirst) {
  int state = 0;
  int collected = 0;
  FX_DWORD first = 0;
  FX_DWORD last = 0;
  for (int i = 0; i < pArray->GetCount(); i++) {
    CPDF_Object* pObj = pArray->GetElementValue(i);
    if (!pObj || pObj->IsNull())
      continue;
    if (CPDF_Array* pGroup = pObj->AsArray()) {
      // An array with no first CID before it ends the parse; records read so far are kept.
      if (state != 1)
        return;
      // An array form gives one record per CID: [5 [400 500]] yields {5, 5, 400} and {6, 6, 500}.
      // Trailing values that do not fill a record are dropped.
      for (int j = 0; j + nElements <= pGroup->GetCount(); j += nElements) {
        FPDF_AddGrowing(result, first);
        FPDF_AddGrowing(result, first);
        for (int k = 0; k < nElements; k++)
          FPDF_AddGrowing(result, static_cast<FX_DWORD>(FPDF_ClampMetric(pGroup->GetIntegerAt(j + k))));
        if (pFirst)
          FPDF_AddGrowing(*pFirst, FPDF_ClampMetricF(pGroup->GetNumberAt(j)));
        first++;
      }
      state = 0;
      continue;
    }
    FX_DWORD value = static_cast<FX_DWORD>(pObj->GetInteger());
    if (state == 0) {
      first = value;
      state = 1;
    } else if (state == 1) {
      last = value;
      state = 2;
      collected = 0;
    } else {
      // A range form gives one record: 10 20 600 yields {10, 20, 600}, with the first value also
      // stored as a float.
      if (collected == 0) {
        FPDF_AddGrowing(result, first);
        FPDF_AddGrowing(result, last);
        if (pFirst)
          FPDF_AddGrowing(*pFirst, FPDF_ClampMetricF(pObj->GetNumber()));
      }
      FPDF_AddGrowing(result, static_cast<FX_DWORD>(FPDF_ClampMetric(pObj->GetInteger())));
      if (++collected == nElements)
        state = 0;
    }
  }
}

int CPDF_CIDFont::GetCharWidth(FX_DWORD charcode, int) {
  // m_pAnsiWidths is set only by LoadGB2312.
  if (charcode < 0x80 && m_pAnsiWidths)
    return m_pAnsiWidths[charcode];
  const FX_DWORD* pRecord = FindMetrics(m_WidthList, CIDFromCharCode(charcode), 3);
  return pRecord ? static_cast<int>(pRecord[2]) : m_DefaultWidth;
}

FX_FLOAT CPDF_CIDFont::GetCharWidthF(FX_DWORD charcode, int level) {
  if (charcode < 0x80 && m_pAnsiWidths)
    return static_cast<FX_FLOAT>(m_pAnsiWidths[charcode]);
  const FX_DWORD* pRecord = FindMetrics(m_WidthList, CIDFromCharCode(charcode), 3);
  if (!pRecord)
    return m_DefaultWidthF;
  // Each W record is three DWORDs, so the record at DWORD 6 uses fraction 2. The integer width is
  // used when the fractions list is shorter.
  int index = static_cast<int>(pRecord - m_WidthList.GetData()) / 3;
  return index < m_WidthFractions.GetSize() ? m_WidthFractions[index] : static_cast<FX_FLOAT>(pRecord[2]);
}

FX_BOOL CPDF_CIDFont::WriteMissingCharWidth(FX_DWORD charcode) {
  // The GB1 font of a "TrueType" dictionary has fixed widths and no "W"; a vertical font's
  // advance is not its width.
  if (m_pAnsiWidths || !m_pFontDict || IsVertWriting())
    return FALSE;
  CPDF_Array* pDescendants = m_pFontDict->GetArray("DescendantFonts");
  CPDF_Dictionary* pCIDFontDict = pDescendants ? pDescendants->GetDictAt(0) : nullptr;
  if (!pCIDFontDict)
    return FALSE;
  FX_DWORD cid = CIDFromCharCode(charcode);
  const FX_DWORD* pListed = FindMetrics(m_WidthList, static_cast<FX_WORD>(cid), 3);
  // A CID already listed with a nonzero width is left alone; one listed as 0 gets rewritten.
  if (pListed && pListed[2] != 0)
    return FALSE;
  int width = GlyphAdvance(charcode);
  // A CID the default width already fits needs no entry.
  if (width <= 0 || (!pListed && width == m_DefaultWidth))
    return FALSE;
  CPDF_Array* pWidths = pCIDFontDict->GetArray("W");
  if (!pWidths) {
    pWidths = new CPDF_Array;
    pCIDFontDict->SetAt("W", pWidths);
  }
  if (!SetWidthInW(pWidths, cid, width)) {
    // In front, where a reader that stops at a damaged entry further on still finds it.
    auto* pOne = new CPDF_Array;
    pOne->AddInteger(width);
    pWidths->InsertAt(0, new CPDF_Number(static_cast<int>(cid)));
    pWidths->InsertAt(1, pOne);
  }
  // The lists are rebuilt from the edited array, so later width queries see the new entry.
  m_WidthList.RemoveAll();
  m_WidthFractions.RemoveAll();
  LoadMetricsArray(pWidths, m_WidthList, 1, &m_WidthFractions);
  return TRUE;
}

short CPDF_CIDFont::GetVertWidth(FX_WORD cid) const {
  const FX_DWORD* pRecord = FindMetrics(m_VertMetrics, cid, 5);
  // Without a W2 record, w1 comes from DW2, which defaults to -1000.
  return pRecord ? static_cast<short>(pRecord[2]) : m_DefaultW1;
}

void CPDF_CIDFont::GetVertOrigin(FX_WORD cid, short& vx, short& vy) const {
  if (const FX_DWORD* pRecord = FindMetrics(m_VertMetrics, cid, 5)) {
    vx = static_cast<short>(pRecord[3]);
    vy = static_cast<short>(pRecord[4]);
    return;
  }
  const FX_DWORD* pWidth = FindMetrics(m_WidthList, cid, 3);
  FX_DWORD width = pWidth ? pWidth[2] : static_cast<FX_DWORD>(m_DefaultWidth);
  // Without a W2 record, vx is half the horizontal width (1000 gives 500) and vy comes from DW2.
  vx = static_cast<short>(static_cast<short>(width) / 2);
  vy = m_DefaultVY;
}

void CPDF_CIDFont::GetCharBBox(FX_DWORD charcode, CFX_IntRect& rect, int) {
  // Codes below 256 are cached in m_CharBBox. Values are narrowed to short when stored.
  if (charcode < 256 && m_CharBBox[charcode][2] != -1) {
    rect.left = m_CharBBox[charcode][0];
    rect.top = m_CharBBox[charcode][1];
    rect.right = m_CharBBox[charcode][2];
    rect.bottom = m_CharBBox[charcode][3];
    return;
  }
  rect = CFX_IntRect();
  FX_BOOL bVert = FALSE;
  int glyph = GlyphFromCharCode(charcode, &bVert);
  FXFT_Face face = m_Font.GetFace();
  if (face && glyph >= 0) {
    // A tricky face is loaded scaled, and its 26.6 outline box is turned into pixels and then into
    // 1000 per em. For example, xMax 640 gives 10 pixels, which at x_ppem 20 gives 500. Top and
    // bottom are then clamped to the ascender and descender.
    if (face->face_flags & FT_FACE_FLAG_TRICKY) {
      if (FT_Load_Glyph(face, glyph, FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH) == 0 &&
          face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox cbox;
        FT_Outline_Get_CBox(&face->glyph->outline, &cbox);
        int xPixels = face->size ? face->size->metrics.x_ppem : 0;
        int yPixels = face->size ? face->size->metrics.y_ppem : 0;
        FX_INT64 left = cbox.xMin / 64;
        FX_INT64 right = cbox.xMax / 64;
        FX_INT64 top = cbox.yMax / 64;
        FX_INT64 bottom = cbox.yMin / 64;
        if (xPixels) {
          left = left * 1000 / xPixels;
          right = right * 1000 / xPixels;
        }
        if (yPixels) {
          top = top * 1000 / yPixels;
          bottom = bottom * 1000 / yPixels;
        }
        int ascent = TT2PDF(face->ascender);
        int descent = TT2PDF(face->descender);
        rect.left = FPDF_ClampMetric(left);
        rect.right = FPDF_ClampMetric(right);
        rect.top = FPDF_ClampMetric(top > ascent ? ascent : top);
        rect.bottom = FPDF_ClampMetric(bottom < descent ? descent : bottom);
      }
    } else if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0) {
      const FT_Glyph_Metrics& metrics = face->glyph->metrics;
      rect.left = TT2PDF(metrics.horiBearingX);
      rect.right = TT2PDF(static_cast<FX_INT64>(metrics.horiBearingX) + metrics.width);
      rect.top = TT2PDF(metrics.horiBearingY);
      rect.bottom = TT2PDF(static_cast<FX_INT64>(metrics.horiBearingY) - metrics.height);
      rect.top += rect.top / 64;
    }
  }
  // The per-CID matrices apply only to a substitute Japan1 face drawing a non-vertical glyph.
  if (!m_pFontFile && m_Charset == CIDSET_JAPAN1 && !bVert) {
    if (const CIDTransform* pTransform = FindTransform(CIDFromCharCode(charcode))) {
      const FX_BYTE* m = pTransform->m_Matrix;
      CFX_Matrix matrix(TransformValue(m[0]), TransformValue(m[1]), TransformValue(m[2]), TransformValue(m[3]),
                        TransformValue(m[4]) * 1000, TransformValue(m[5]) * 1000);
      CFX_FloatRect box(static_cast<FX_FLOAT>(rect.left), static_cast<FX_FLOAT>(rect.bottom),
                        static_cast<FX_FLOAT>(rect.right), static_cast<FX_FLOAT>(rect.top));
      matrix.TransformRect(box);
      CFX_IntRect outer = box.GetOuterRect();
      // The outer rectangle is in device order; glyph boxes keep y up.
      rect.left = outer.left;
      rect.right = outer.right;
      rect.bottom = outer.top;
      rect.top = outer.bottom;
    }
  }
  if (charcode < 256) {
    m_CharBBox[charcode][0] = static_cast<short>(rect.left);
    m_CharBBox[charcode][1] = static_cast<short>(rect.top);
    m_CharBBox[charcode][2] = static_cast<short>(rect.right);
    m_CharBBox[charcode][3] = static_cast<short>(rect.bottom);
  }
}

int CPDF_CIDFont::GetGlyphIndex(FX_DWORD unicode, FX_BOOL* pVertGlyph) {
  FXFT_Face face = m_Font.GetFace();
  int glyph = static_cast<int>(FT_Get_Char_Index(face, unicode));
  // U+2502, a missing glyph (0), and horizontal writing are returned without any GSUB lookup.
  if (unicode == 0x2502 || glyph == 0 || !IsVertWriting())
    return glyph;
  // Built once, on the first vertical lookup. If the table fails to load, the object stays but
  // reports no substitutions.
  if (!m_pTTGSUBTable) {
    FX_DWORD size = 0;
    FX_LPCBYTE data = m_Font.LoadGsubTable(size);
    if (!data)
      return glyph;
    m_pTTGSUBTable = new CFX_GSUBTable;
    if (!m_pTTGSUBTable)
      return glyph;
    m_pTTGSUBTable->LoadGSUBTable(data, size);
  }
  FX_DWORD vglyph = 0;
  if (m_pTTGSUBTable->GetVerticalGlyph(static_cast<FX_DWORD>(glyph), vglyph)) {
    if (pVertGlyph)
      *pVertGlyph = TRUE;
    return static_cast<int>(vglyph);
  }
  return glyph;
}

int CPDF_CIDFont::GlyphFromCharCode(FX_DWORD charcode, FX_BOOL* pVertGlyph) {
  if (pVertGlyph)
    *pVertGlyph = FALSE;
  FXFT_Face face = m_Font.GetFace();
  // Without an embedded program or CIDToGIDMap, the glyph is found through Unicode. The sources
  // are tried in order: the collection map, the CMap coding, then the font's ToUnicode for
  // non-symbolic fonts.
  if (!m_pFontFile && !m_pCIDToGIDMap) {
    FX_WORD cid = CIDFromCharCode(charcode);
    if (m_bCIDIsGID)
      return cid;
    FX_WCHAR unicode = 0;
    if (cid && m_pCID2UnicodeMap && m_pCID2UnicodeMap->IsLoaded())
      unicode = m_pCID2UnicodeMap->UnicodeFromCID(cid);
    if (!unicode)
      unicode = CodeToUnicode(charcode);
    if (!unicode && !(m_Flags & PDFFONT_SYMBOLIC))
      unicode = UnicodeFromCharCode(charcode).GetAt(0);
    if (!unicode) {
      // CourierStd codes are shifted by 31 and named through WinAnsi, MacRoman or Standard,
      // depending on which charmap the face can select. Glyph 0 and 0xFFFF count as not found.
      if (m_bAdobeCourierStd) {
        charcode += 31;
        bool bMSUnicode = face && FPDF_SelectCharmap(face, 3, 1);
        bool bMacRoman = !bMSUnicode && face && FPDF_SelectCharmap(face, 1, 0);
        int base = bMSUnicode ? PDFFONT_ENCODING_WINANSI
                              : (bMacRoman ? PDFFONT_ENCODING_MACROMAN : PDFFONT_ENCODING_STANDARD);
        const FX_CHAR* name = GetAdobeCharName(base, nullptr, static_cast<int>(charcode));
        if (name && face) {
          FX_WCHAR value = UnicodeFromGlyphName(name);
          if (!bMSUnicode && !bMacRoman)
            return static_cast<int>(FT_Get_Char_Index(face, value));
          int glyph;
          if (bMSUnicode) {
            glyph = static_cast<int>(FT_Get_Char_Index(face, value));
          } else {
            FX_DWORD macCode = FTCharCodeFromUnicode(FXFT_ENCODING_APPLE_ROMAN, value);
            glyph = static_cast<int>(macCode ? FT_Get_Char_Index(face, macCode) : FPDF_GlyphFromName(face, name));
          }
          if (glyph != 0 && glyph != 0xFFFF)
            return glyph;
        }
      }
      // With no Unicode, the code itself is used as the glyph; code 0 gives -1.
      return charcode ? static_cast<int>(charcode) : -1;
    }
    // In Japan1 a backslash becomes '/' and U+00A5 becomes a backslash.
    if (m_Charset == CIDSET_JAPAN1) {
      if (unicode == '\\')
        unicode = '/';
      else if (unicode == 0xA5)
        unicode = '\\';
    }
    if (!face)
      return unicode;
    // Without a Unicode charmap, the first charmap that encodes the value is selected and the
    // value is replaced by its code there. If none encodes it, the first charmap is selected with
    // the raw code.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
      int i = 0;
      for (; i < face->num_charmaps; i++) {
        FX_DWORD code = FTCharCodeFromUnicode(face->charmaps[i]->encoding, unicode);
        if (code) {
          FT_Set_Charmap(face, face->charmaps[i]);
          unicode = static_cast<FX_WCHAR>(code);
          break;
        }
      }
      if (i == face->num_charmaps && i > 0) {
        FT_Set_Charmap(face, face->charmaps[0]);
        unicode = static_cast<FX_WCHAR>(charcode);
      }
    }
    if (face->charmap) {
      int index = GetGlyphIndex(unicode, pVertGlyph);
      return index == 0 ? -1 : index;
    }
    return unicode;
  }

  if (!face)
    return -1;
  FX_WORD cid = CIDFromCharCode(charcode);
  if (!m_pCIDToGIDMap) {
    if (m_bType1)
      return cid;
    // The CID is used as the glyph for Type 1 programs, and also when the embedded CMap has no
    // mapping, the coding is unknown, or the face has no charmap.
    if ((m_pFontFile && !m_pCMap->HasMapping()) || m_pCMap->GetCoding() == CIDCODING_UNKNOWN || !face->charmap)
      return cid;
    // Under a Unicode charmap, the first UTF-16 unit of the code's text is looked up; empty text
    // gives -1.
    if (face->charmap->encoding == FT_ENCODING_UNICODE) {
      CFX_WideString text = UnicodeFromCharCode(charcode);
      if (text.IsEmpty())
        return -1;
      charcode = text[0];
    }
    return GetGlyphIndex(charcode, pVertGlyph);
  }
  // CIDToGIDMap holds two big-endian bytes per CID, so CID 3 reads bytes 6 and 7. A CID past the
  // stream gives -1.
  FX_DWORD byteOffset = cid * 2u;
  if (byteOffset + 2 > m_pCIDToGIDMap->GetSize())
    return -1;
  return FXWORD_GET_MSBFIRST(m_pCIDToGIDMap->GetData() + byteOffset);
}

FX_WCHAR CPDF_CIDFont::CodeToUnicode(FX_DWORD charcode) const {
  int coding = m_pCMap ? m_pCMap->GetCoding() : CIDCODING_UNKNOWN;
  // UCS-2 and UTF-16 codes are Unicode already. Under the CID coding, the code is the CID.
  switch (coding) {
    case CIDCODING_UCS2:
    case CIDCODING_UTF16:
      return static_cast<FX_WCHAR>(charcode);
    case CIDCODING_CID:
      if (!m_pCID2UnicodeMap || !m_pCID2UnicodeMap->IsLoaded())
        return 0;
      return m_pCID2UnicodeMap->UnicodeFromCID(static_cast<FX_WORD>(charcode));
  }
  if (m_pCMap && m_pCMap->IsLoaded() && m_pCID2UnicodeMap && m_pCID2UnicodeMap->IsLoaded())
    return m_pCID2UnicodeMap->UnicodeFromCID(CIDFromCharCode(charcode));
  // Other codes go through the coding's code page as one or two bytes; 0xB0A1 becomes B0 A1. The
  // result counts only when it is exactly one character.
  FX_CHAR bytes[2];
  int len = 1;
  if (charcode < 256) {
    bytes[0] = static_cast<FX_CHAR>(charcode);
  } else {
    bytes[0] = static_cast<FX_CHAR>(charcode >> 8);
    bytes[1] = static_cast<FX_CHAR>(charcode);
    len = 2;
  }
  CFX_WideString text = FX_PlatformBytesToWide(CodingCodePage(coding), CFX_ByteStringView(bytes, len));
  return text.GetLength() == 1 ? text[0] : 0;
}

FX_DWORD CPDF_CIDFont::UnicodeToCode(FX_WCHAR unicode) const {
  int coding = m_pCMap ? m_pCMap->GetCoding() : CIDCODING_UNKNOWN;
  switch (coding) {
    case CIDCODING_UNKNOWN:
      return 0;
    case CIDCODING_UCS2:
    case CIDCODING_UTF16:
      return unicode;
    case CIDCODING_CID:
      if (!m_pCID2UnicodeMap || !m_pCID2UnicodeMap->IsLoaded())
        return 0;
      // A linear scan of all 65536 CIDs returns the lowest CID that maps to the character.
      for (FX_DWORD cid = 0; cid < 65536; cid++) {
        if (m_pCID2UnicodeMap->UnicodeFromCID(static_cast<FX_WORD>(cid)) == unicode)
          return cid;
      }
      return 0;
  }
  CFX_ByteString bytes = FX_PlatformWideToBytes(CodingCodePage(coding), CFX_WideStringView(&unicode, 1));
  if (bytes.GetLength() == 1)
    return bytes[0];
  if (bytes.GetLength() == 2)
    return bytes[0] * 256u + bytes[1];
  return 0;
}

int CPDF_CIDFont::ProgramGlyphOfCID(FX_WORD cid) const {
  FXFT_Face face = m_Font.GetFace();
  if (!m_pFontFile || !face || !m_pCMap)
    return -1;
  if (m_pCIDToGIDMap) {
    FX_DWORD byteOffset = cid * 2u;
    if (byteOffset + 2 > m_pCIDToGIDMap->GetSize())
      return -1;
    return FXWORD_GET_MSBFIRST(m_pCIDToGIDMap->GetData() + byteOffset);
  }
  // The CID equals the glyph only in these cases, the same ones where GlyphFromCharCode returns
  // the CID. In every other case the glyph depends on the charmap, so -1 is returned.
  if (m_bType1 || !m_pCMap->HasMapping() || m_pCMap->GetCoding() == CIDCODING_UNKNOWN || !face->charmap)
    return cid;
  return -1;
}

void CPDF_CIDFont::LoadProgramUnicodes() {
  // Set first, so only one attempt is made even when no Unicode charmap exists.
  m_bProgramUnicodesLoaded = TRUE;
  FXFT_Face face = m_Font.GetFace();
  if (!m_pFontFile || !face)
    return;
  // The charmap the glyphs are selected with stays selected.
  FT_CharMap selected = face->charmap;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
    return;
  FT_UInt glyph = 0;
  for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph)) {
    // Ascending: the first character of a glyph is its smallest (a space before a no-break space).
    m_ProgramUnicodes.emplace(glyph, static_cast<FX_DWORD>(c));
    // emplace keeps the first entry, so each glyph maps to its smallest character. Codes come in
    // ascending order and are unique, so each character maps to exactly one glyph.
    m_ProgramGlyphs.emplace(static_cast<FX_DWORD>(c), glyph);
  }
  if (selected)
    FT_Set_Charmap(face, selected);
  else
    face->charmap = nullptr;
}

CFX_WideString CPDF_CIDFont::UnicodeFromProgram(FX_DWORD charcode) {
  int glyph = ProgramGlyphOfCID(CIDFromCharCode(charcode));
  if (glyph <= 0)
    return CFX_WideString();
  if (!m_bProgramUnicodesLoaded)
    LoadProgramUnicodes();
  auto it = m_ProgramUnicodes.find(static_cast<FX_DWORD>(glyph));
  if (it == m_ProgramUnicodes.end())
    return CFX_WideString();
  FX_DWORD unicode = it->second;
  if (unicode < 0x10000)
    return CFX_WideString(static_cast<FX_WCHAR>(unicode));
  // Characters above the BMP become a surrogate pair: U+1F600 gives 0xD83D 0xDE00.
  const FX_WCHAR pair[2] = {static_cast<FX_WCHAR>(0xD800 + ((unicode - 0x10000) >> 10)),
                            static_cast<FX_WCHAR>(0xDC00 + (unicode & 0x3FF))};
  return CFX_WideString(pair, 2);
}

FX_DWORD CPDF_CIDFont::CodeFromProgram(FX_WCHAR unicode) {
  // Codes are CIDs only under an Identity CMap.
  if (!m_pCMap || m_pCMap->GetCoding() != CIDCODING_CID || !m_pFontFile)
    return 0;
  if (!m_bProgramUnicodesLoaded)
    LoadProgramUnicodes();
  auto it = m_ProgramGlyphs.find(static_cast<FX_DWORD>(unicode));
  if (it == m_ProgramGlyphs.end())
    return 0;
  FX_DWORD glyph = it->second;
  if (!m_pCIDToGIDMap)
    return glyph <= 0xFFFF && ProgramGlyphOfCID(static_cast<FX_WORD>(glyph)) == static_cast<int>(glyph) ? glyph : 0;
  if (m_ProgramCIDs.empty()) {
    FX_DWORD count = m_pCIDToGIDMap->GetSize() / 2;
    // The scan runs from the highest CID down to 1, so lower CIDs overwrite higher ones. If CIDs 9
    // and 5 both give glyph 40, the result is 5. CID 0 is never stored.
    for (FX_DWORD cid = count; cid-- > 1;)
      m_ProgramCIDs[FXWORD_GET_MSBFIRST(m_pCIDToGIDMap->GetData() + cid * 2)] = cid;
  }
  auto cid = m_ProgramCIDs.find(glyph);
  return cid == m_ProgramCIDs.end() ? 0 : cid->second;
}
