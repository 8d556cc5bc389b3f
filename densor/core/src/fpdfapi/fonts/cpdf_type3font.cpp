/*
 * Loads Type 3 fonts, whose glyphs are content streams. Load reads the font matrix, bounding box,
 * widths and encoding from the font dictionary. On first use, LoadChar parses a code's glyph
 * procedure into a form and caches the resulting CPDF_Type3Char by code. GetCharWidth and
 * GetCharBBox read through that cache, and ReleaseGlyphs deletes every glyph held in m_CacheMap
 * and m_DeletedMap. m_LoadingCodes holds the codes being parsed, so a glyph that shows text in
 * this same font cannot recurse without end.
 */
#include "fpdfapi/fonts/cpdf_type3font.h"

#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "graphics/fx_dib.h"

namespace {

// Nesting of glyph procedures that show Type 3 text themselves.
const int kMaxType3Level = 4;

}  // namespace

CPDF_Type3Char::CPDF_Type3Char()
    : m_bColored(FALSE), m_bPageRequired(FALSE), m_pForm(nullptr), m_pBitmap(nullptr), m_Width(0) {}

CPDF_Type3Char::~CPDF_Type3Char() {
  delete m_pForm;
  delete m_pBitmap;
}

CPDF_Type3Font::CPDF_Type3Font() : m_pCharProcs(nullptr), m_pPageResources(nullptr), m_pFontResources(nullptr) {
  FXSYS_memset(m_CharWidthL, 0, sizeof(m_CharWidthL));
}

CPDF_Type3Font::~CPDF_Type3Font() {
  ReleaseGlyphs();
}

void CPDF_Type3Font::ReleaseGlyphs() {
  // Both maps own their glyphs; each value is deleted before its map is emptied.
  for (CFX_MapPtrToPtr* pMap : {&m_CacheMap, &m_DeletedMap}) {
    FX_POSITION pos = pMap->GetStartPosition();
    while (pos) {
      void* key = nullptr;
      void* value = nullptr;
      pMap->GetNextAssoc(pos, key, value);
      delete static_cast<CPDF_Type3Char*>(value);
    }
    pMap->RemoveAll();
  }
}

FX_BOOL CPDF_Type3Font::Load() {
  m_pFontResources = m_pFontDict->GetDict("Resources");
  // Metrics are stored in thousandths of text space. For example, a width of 500 with an x scale
  // of 0.001 becomes 500 × 0.001 × 1000 = 500.
  FX_FLOAT xscale = 1.0f;
  FX_FLOAT yscale = 1.0f;
  CPDF_Array* pMatrix = m_pFontDict->GetArray("FontMatrix");
  if (pMatrix) {
    m_FontMatrix = pMatrix->GetMatrix();
    xscale = m_FontMatrix.a;
    yscale = m_FontMatrix.d;
  }
  if (CPDF_Array* pBBox = m_pFontDict->GetArray("FontBBox")) {
    // Rounded like the widths below, so huge boxes or scales saturate instead of overflowing int.
    m_FontBBox.left = FX_Round(pBBox->GetNumberAt(0) * xscale * 1000);
    m_FontBBox.bottom = FX_Round(pBBox->GetNumberAt(1) * yscale * 1000);
    m_FontBBox.right = FX_Round(pBBox->GetNumberAt(2) * xscale * 1000);
    m_FontBBox.top = FX_Round(pBBox->GetNumberAt(3) * yscale * 1000);
  }
  int start = m_pFontDict->GetInteger("FirstChar");
  CPDF_Array* pWidths = m_pFontDict->GetArray("Widths");
  // A FirstChar outside 0..255 leaves every width at zero. The count is cut so the writes stay
  // inside the 256 entries: FirstChar 250 with 10 widths keeps 6.
  if (pWidths && start >= 0 && start < 256) {
    int count = pWidths->GetCount();
    if (count > 256)
      count = 256;
    if (start + count > 256)
      count = 256 - start;
    for (int i = 0; i < count; i++)
      m_CharWidthL[start + i] = FX_Round(pWidths->GetNumberAt(i) * xscale * 1000);
  }
  m_pCharProcs = m_pFontDict->GetDict("CharProcs");
  LoadPDFEncoding(m_pFontDict->GetElementValue("Encoding"), m_BaseEncoding, m_pCharNames, FALSE, FALSE);
  {
    // Without character names the Unicode table is left unchanged; a name with no Unicode value
    // maps the code to itself.
    if (m_pCharNames) {
      for (int code = 0; code < 256; code++) {
        m_Encoding.m_Unicodes[code] = UnicodeFromGlyphName(m_pCharNames[code].AsView());
        if (m_Encoding.m_Unicodes[code] == 0)
          m_Encoding.m_Unicodes[code] = static_cast<FX_WCHAR>(code);
      }
    }
  }
  return TRUE;
}

CPDF_Type3Char* CPDF_Type3Font::LoadChar(FX_DWORD charcode, int level) {
  // The level is raised to the number of glyphs being parsed, so nesting reached through other
  // paths still counts against kMaxType3Level.
  if (level < m_LoadingCodes.GetSize())
    level = m_LoadingCodes.GetSize();
  if (level >= kMaxType3Level)
    return nullptr;
  void* key = reinterpret_cast<void*>(static_cast<FX_UINTPTR>(charcode));
  void* value = nullptr;
  if (m_CacheMap.Lookup(key, value)) {
    CPDF_Type3Char* pCached = static_cast<CPDF_Type3Char*>(value);
    // A cached glyph that needed page resources is parsed again once page resources are available;
    // the retry runs one level deeper.
    if (!pCached->m_bPageRequired || !m_pPageResources)
      return pCached;
    delete pCached;
    m_CacheMap.RemoveKey(key);
    return LoadChar(charcode, level + 1);
  }
  // A code that is already being parsed further up would parse itself again, so it gets null
  // instead.
  if (m_LoadingCodes.Find(charcode) >= 0)
    return nullptr;
  const FX_CHAR* name = GetAdobeCharName(m_BaseEncoding, m_pCharNames, static_cast<int>(charcode));
  CPDF_Stream* pStream = name && m_pCharProcs ? m_pCharProcs->GetStream(name) : nullptr;
  if (!pStream)
    return nullptr;
  CPDF_Type3Char* pChar = new CPDF_Type3Char;
  if (!pChar)
    return nullptr;
  // The font's own Resources are used, and the page's only when the font has none.
  pChar->m_pForm = new CPDF_Form(m_pDocument, m_pFontResources ? m_pFontResources : m_pPageResources, pStream);
  // The code sits on the loading list, as its last entry, only while its procedure is parsed;
  // RemoveAt takes that entry back off.
  if (pChar->m_pForm && m_LoadingCodes.Add(charcode)) {
    pChar->m_pForm->ParseContent(nullptr, nullptr, pChar, nullptr, level + 1);
    m_LoadingCodes.RemoveAt(m_LoadingCodes.GetSize() - 1);
  }
  // ParseContent is handed the glyph. The width and box read back here are in glyph units, and are
  // moved through the font matrix into thousandths of text space.
  pChar->m_Width = FX_Round(pChar->m_Width * m_FontMatrix.GetXUnit());
  CFX_FloatRect box(pChar->m_BBox.left / 1000.0f, pChar->m_BBox.bottom / 1000.0f, pChar->m_BBox.right / 1000.0f,
                    pChar->m_BBox.top / 1000.0f);
  // An empty or inverted declared box is replaced by the box of the parsed content. The box is
  // then turned from thousandths into units, transformed by the font matrix and turned back.
  if ((box.right <= box.left || box.bottom >= box.top) && pChar->m_pForm)
    box = pChar->m_pForm->CalcBoundingBox();
  m_FontMatrix.TransformRect(box);
  pChar->m_BBox.left = FX_Round(box.left * 1000);
  pChar->m_BBox.right = FX_Round(box.right * 1000);
  pChar->m_BBox.top = FX_Round(box.top * 1000);
  pChar->m_BBox.bottom = FX_Round(box.bottom * 1000);
  if (!m_CacheMap.SetAt(key, pChar)) {
    delete pChar;
    return nullptr;
  }
  // A glyph without content keeps its cached metrics but drops its form, which happens only after
  // caching.
  if (pChar->m_pForm && pChar->m_pForm->CountObjects() == 0) {
    delete pChar->m_pForm;
    pChar->m_pForm = nullptr;
  }
  return pChar;
}

int CPDF_Type3Font::GetCharWidth(FX_DWORD charcode, int level) {
  // Codes above 255 use the width of code 0.
  if (charcode > 0xFF)
    charcode = 0;
  // A width from the Widths array wins; a zero entry loads the glyph and uses the glyph's own
  // width.
  if (m_CharWidthL[charcode])
    return m_CharWidthL[charcode];
  CPDF_Type3Char* pChar = LoadChar(charcode, level);
  return pChar ? pChar->m_Width : 0;
}

int CPDF_Type3Font::GetCharTypeWidth(FX_DWORD charcode) {
  return GetCharWidth(charcode, 0);
}

void CPDF_Type3Font::GetCharBBox(FX_DWORD charcode, CFX_IntRect& rect, int level) {
  CPDF_Type3Char* pChar = LoadChar(charcode, level);
  // A glyph that cannot be loaded gives an empty rectangle.
  rect = pChar ? pChar->m_BBox : CFX_IntRect();
}
