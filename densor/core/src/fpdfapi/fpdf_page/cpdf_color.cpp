/*
 * Manages one colour value: a colour space pointer plus a buffer that the space sizes. For a
 * pattern space the buffer holds a PatternValue (pattern pointer, component count and components)
 * instead of plain floats. A colour holds a use of its document-backed colour space and, for
 * patterns, a use of its pattern from the document's page data. Release gives both back, buffer
 * first, because the buffer's layout is read through the space. SetColorSpace takes over a use the
 * caller already holds, while Copy takes fresh uses of the source's space and pattern, so the two
 * colours can be released independently.
 */
#include "fpdfapi/fpdf_page/cpdf_colorspace.h"

#include <algorithm>

#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_pattern.h"
#include "fpdfapi/parser/cpdf_document.h"

namespace {

// The object a pattern is cached under: its pattern object, or the shading of a direct shading.
CPDF_Object* PatternKey(CPDF_Pattern* pPattern) {
  // A tiling or shading pattern with its own pattern object is keyed by that object. A direct
  // shading is keyed by its shading object. Anything else has no key.
  if (pPattern->m_pPatternObj)
    return pPattern->m_pPatternObj;
  if (pPattern->m_PatternType == PATTERN_SHADING)
    return static_cast<CPDF_ShadingPattern*>(pPattern)->m_pShadingObj;
  return nullptr;
}

// Gives back one use of the pattern under the same key that AcquirePattern looked it up by.
void ReleasePatternUse(CPDF_Pattern* pPattern) {
  if (pPattern && pPattern->m_pDocument)
    if (CPDF_DocPageData* pData = pPattern->m_pDocument->GetPageData())
      pData->ReleasePattern(PatternKey(pPattern));
}

// One more use of the same pattern from its document's cache; the pattern itself without one.
CPDF_Pattern* AcquirePattern(CPDF_Pattern* pPattern) {
  if (!pPattern || !pPattern->m_pDocument)
    return pPattern;
  CPDF_DocPageData* pData = pPattern->m_pDocument->GetPageData();
  if (!pData)
    return pPattern;
  // A shading counts as direct only when it has no pattern object of its own. Only then is it
  // looked up by its shading object.
  FX_BOOL bShading = pPattern->m_PatternType == PATTERN_SHADING && !pPattern->m_pPatternObj;
  return pData->GetPattern(PatternKey(pPattern), bShading, &pPattern->m_ParentMatrix);
}

}  // namespace

FX_BOOL CPDF_Color::IsPattern() const {
  return m_pCS && m_pCS->GetFamily() == PDFCS_PATTERN;
}

void CPDF_Color::ReleaseBuffer() {
  if (!m_pBuffer)
    return;
  // The pattern use must be dropped while m_pCS still says "pattern", because IsPattern is what
  // tells this buffer holds a PatternValue.
  if (IsPattern()) {
    PatternValue* pValue = reinterpret_cast<PatternValue*>(m_pBuffer);
    ReleasePatternUse(pValue->m_pPattern);
    pValue->m_pPattern = nullptr;
  }
  FX_Free(m_pBuffer);
  m_pBuffer = nullptr;
}

void CPDF_Color::ReleaseColorSpace() {
  if (m_pCS && m_pCS->GetDocument() && m_pCS->GetArray())
    m_pCS->GetDocument()->ReleaseColorSpace(m_pCS->GetArray());
  m_pCS = nullptr;
}

void CPDF_Color::Release() {
  ReleaseBuffer();
  ReleaseColorSpace();
}

void CPDF_Color::SetColorSpace(CPDF_ColorSpace* pCS) {
  // Setting the same space again keeps the current components. It only builds a default buffer if
  // there was none.
  if (m_pCS == pCS) {
    if (!m_pBuffer && pCS) {
      m_pBuffer = pCS->CreateBuf();
      pCS->GetDefaultColor(m_pBuffer);
    }
    // The caller handed over a use that the colour already holds.
    if (pCS && pCS->GetDocument() && pCS->GetArray())
      pCS->GetDocument()->ReleaseColorSpace(pCS->GetArray());
    return;
  }
  // The buffer goes before the space, because ReleaseBuffer reads m_pCS to decide how to release
  // it.
  ReleaseBuffer();
  ReleaseColorSpace();
  m_pCS = pCS;
  if (m_pCS) {
    m_pBuffer = m_pCS->CreateBuf();
    m_pCS->GetDefaultColor(m_pBuffer);
  }
}

void CPDF_Color::SetValue(const FX_FLOAT* comps) {
  if (!m_pBuffer || !m_pCS || IsPattern())
    return;
  FXSYS_memcpy(m_pBuffer, comps, sizeof(FX_FLOAT) * m_pCS->CountComponents());
}

// The pattern is stored as given and is not acquired here. Any pattern already stored is released
// first. A count outside 0 to 16 leaves the colour unchanged.
void CPDF_Color::SetValue(CPDF_Pattern* pPattern, const FX_FLOAT* comps, int ncomps) {
  if (ncomps > 16 || ncomps < 0)
    return;
  // A colour not yet in a pattern space switches to the stock Pattern space, whose buffer is a
  // zeroed PatternValue.
  if (!IsPattern()) {
    ReleaseBuffer();
    ReleaseColorSpace();
    m_pCS = CPDF_ColorSpace::GetStockCS(PDFCS_PATTERN);
    if (!m_pCS)
      return;
    m_pBuffer = m_pCS->CreateBuf();
  }
  if (!m_pBuffer)
    return;
  PatternValue* pValue = reinterpret_cast<PatternValue*>(m_pBuffer);
  if (pValue->m_pPattern)
    ReleasePatternUse(pValue->m_pPattern);
  pValue->m_nComps = ncomps;
  pValue->m_pPattern = pPattern;
  if (ncomps && comps)
    FXSYS_memcpy(pValue->m_Comps, comps, sizeof(FX_FLOAT) * ncomps);
}

FX_BOOL CPDF_Color::GetRGB(int& R, int& G, int& B) const {
  if (!m_pCS || !m_pBuffer)
    return FALSE;
  FX_FLOAT r = 0, g = 0, b = 0;
  if (!m_pCS->GetRGB(m_pBuffer, r, g, b))
    return FALSE;
  // 0 to 255: some spaces (CalGray, an sRGB profile) pass components on as the content wrote them.
  auto byte = [](FX_FLOAT v) { return std::min(255, std::max(0, FX_Truncate(v * 255 + 0.5f))); };
  // Components are rounded and clamped, e.g. 0.5 gives 128 (127.5 + 0.5 truncated) and 1.2 gives
  // 306, clamped to 255.
  R = byte(r);
  G = byte(g);
  B = byte(b);
  return TRUE;
}

CPDF_Pattern* CPDF_Color::GetPattern() const {
  if (!m_pBuffer || !IsPattern())
    return nullptr;
  return reinterpret_cast<const PatternValue*>(m_pBuffer)->m_pPattern;
}

FX_FLOAT* CPDF_Color::GetPatternColor() const {
  if (!m_pBuffer || !IsPattern())
    return nullptr;
  PatternValue* pValue = reinterpret_cast<PatternValue*>(m_pBuffer);
  // No components means an uncoloured pattern, reported as null.
  return pValue->m_nComps ? pValue->m_Comps : nullptr;
}

void CPDF_Color::Copy(const CPDF_Color* pSrc) {
  if (pSrc == this)
    return;
  Release();
  if (!pSrc || !pSrc->m_pCS)
    return;
  CPDF_ColorSpace* pCS = pSrc->m_pCS;
  // A document-backed space is looked up again by its array in the page data, so this colour's own
  // ReleaseColorSpace has an entry under that key. A space with no document or array is shared as
  // is.
  if (pCS->GetDocument() && pCS->GetArray()) {
    CPDF_DocPageData* pData = pCS->GetDocument()->GetPageData();
    m_pCS = pData ? pData->FindColorSpace(pCS->GetArray()) : nullptr;
  } else {
    m_pCS = pCS;
  }
  if (!m_pCS || !pSrc->m_pBuffer)
    return;
  m_pBuffer = m_pCS->CreateBuf();
  if (!m_pBuffer)
    return;
  FXSYS_memcpy(m_pBuffer, pSrc->m_pBuffer, m_pCS->GetBufSize());
  // The memcpy copied the source's pattern pointer. Replacing it with a fresh acquire gives each
  // colour its own use to release.
  if (IsPattern()) {
    PatternValue* pValue = reinterpret_cast<PatternValue*>(m_pBuffer);
    pValue->m_pPattern = AcquirePattern(pValue->m_pPattern);
  }
}

// Equal only with the same space object and byte-identical buffers. For patterns this includes the
// pattern pointer.
FX_BOOL CPDF_Color::IsEqual(const CPDF_Color& other) const {
  return m_pCS && m_pCS == other.m_pCS && m_pBuffer && other.m_pBuffer &&
         FXSYS_memcmp(m_pBuffer, other.m_pBuffer, m_pCS->GetBufSize()) == 0;
}
