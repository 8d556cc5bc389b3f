#include "fpdfapi/fpdf_page/cpdf_image.h"

#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/parser/cpdf_document.h"

CPDF_Image::CPDF_Image(CPDF_Document* pDoc)
    : m_pStream(nullptr),
      m_bInline(FALSE),
      m_pInlineDict(nullptr),
      m_Height(0),
      m_Width(0),
      m_bIsMask(FALSE),
      m_bInterpolate(FALSE),
      m_pDocument(pDoc),
      m_pOC(nullptr) {}

CPDF_Image::~CPDF_Image() {
  ReleaseInlineStream();
}

void CPDF_Image::ReleaseInlineStream() {
  if (!m_bInline)
    return;
  if (m_pStream)
    m_pStream->Release();
  m_pStream = nullptr;
  if (m_pInlineDict)
    m_pInlineDict->Release();
  m_pInlineDict = nullptr;
}

FX_BOOL CPDF_Image::LoadImageStream(CPDF_Stream* pStream, FX_BOOL bInline) {
  if (m_bInline && m_pInlineDict) {
    m_pInlineDict->Release();
    m_pInlineDict = nullptr;
  }
  m_pStream = pStream;
  m_bInline = bInline;
  if (bInline && pStream && pStream->GetDict()) {
    CPDF_Object* pClone = pStream->GetDict()->Clone();
    m_pInlineDict = pClone ? pClone->AsDictionary() : nullptr;
  }
  CPDF_Dictionary* pDict = pStream ? pStream->GetDict() : nullptr;
  m_pOC = pDict ? pDict->GetDict("OC") : nullptr;
  m_bIsMask = !pDict || !pDict->KeyExist("ColorSpace") || pDict->GetInteger("ImageMask");
  m_bInterpolate = pDict ? pDict->GetInteger("Interpolate") : 0;
  m_Height = pDict ? pDict->GetInteger("Height") : 0;
  m_Width = pDict ? pDict->GetInteger("Width") : 0;
  return TRUE;
}

CPDF_Image* CPDF_Image::Clone() {
  if (m_pStream && m_pStream->GetObjNum() && m_pDocument) {
    CPDF_DocPageData* pData = m_pDocument->GetPageData();
    return pData ? pData->GetImage(m_pStream) : nullptr;
  }
  CPDF_Image* pImage = new CPDF_Image(m_pDocument);
  if (!pImage)
    return nullptr;
  CPDF_Stream* pStream = m_pStream ? m_pStream->Clone(FALSE, nullptr, nullptr) : nullptr;
  pImage->LoadImageStream(pStream, m_bInline);
  if (m_bInline && m_pInlineDict) {
    if (pImage->m_pInlineDict)
      pImage->m_pInlineDict->Release();
    CPDF_Object* pDict = m_pInlineDict->Clone(true);
    pImage->m_pInlineDict = pDict ? pDict->AsDictionary() : nullptr;
  }
  if (!m_bInline && pStream) {
    // A copy of a direct stream belongs to the new image alone.
    pImage->m_bInline = TRUE;
  }
  return pImage;
}

void CPDF_Image::Release() {
  if (m_bInline || (m_pStream && m_pStream->GetObjNum() == 0))
    delete this;
}
