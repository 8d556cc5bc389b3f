#include "fpdfapi/fonts/cpdf_type3font.h"

#include "fpdfapi/parser/fpdf_objects.h"

CPDF_Type3Char::CPDF_Type3Char()
    : m_bColored(FALSE), m_bPageRequired(FALSE), m_pForm(nullptr), m_pBitmap(nullptr), m_Width(0) {}

CPDF_Type3Char::~CPDF_Type3Char() = default;

CPDF_Type3Font::CPDF_Type3Font() : m_pCharProcs(nullptr), m_pPageResources(nullptr), m_pFontResources(nullptr) {
  FXSYS_memset(m_CharWidthL, 0, sizeof(m_CharWidthL));
}

CPDF_Type3Font::~CPDF_Type3Font() {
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
  FX_FLOAT xscale = 1.0f;
  FX_FLOAT yscale = 1.0f;
  CPDF_Array* pMatrix = m_pFontDict->GetArray("FontMatrix");
  if (pMatrix) {
    m_FontMatrix = pMatrix->GetMatrix();
    xscale = m_FontMatrix.a;
    yscale = m_FontMatrix.d;
  }
  if (CPDF_Array* pBBox = m_pFontDict->GetArray("FontBBox")) {
    m_FontBBox.left = static_cast<int>(pBBox->GetNumberAt(0) * xscale * 1000);
    m_FontBBox.bottom = static_cast<int>(pBBox->GetNumberAt(1) * yscale * 1000);
    m_FontBBox.right = static_cast<int>(pBBox->GetNumberAt(2) * xscale * 1000);
    m_FontBBox.top = static_cast<int>(pBBox->GetNumberAt(3) * yscale * 1000);
  }
  int start = m_pFontDict->GetInteger("FirstChar");
  CPDF_Array* pWidths = m_pFontDict->GetArray("Widths");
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

CPDF_Type3Char* CPDF_Type3Font::LoadChar(FX_DWORD, int) {
  // Glyph procedures need the content parser, which this build does not have yet.
  return nullptr;
}

int CPDF_Type3Font::GetCharWidth(FX_DWORD charcode, int level) {
  if (charcode > 0xFF)
    charcode = 0;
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
  rect = pChar ? pChar->m_BBox : CFX_IntRect();
}
