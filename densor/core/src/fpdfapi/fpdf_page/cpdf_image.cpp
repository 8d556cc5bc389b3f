/*
 * Wraps an image stream, either a document object or an inline image, and caches its Width,
 * Height, mask flag, Interpolate flag and optional-content dictionary when the stream is loaded.
 * Decoding goes through CPDF_BitmapSource, either in one call (LoadBitmapSource) or progressively:
 * StartLoadBitmapSource, then Continue until it returns 0, with EndLoadStep turning each step's
 * status into that result and collecting the mask and matte color. For an inline image the object
 * owns the stream and a cloned dictionary. A stream made by cloning an unnumbered image is tracked
 * in m_pOwnStream and freed with the image unless something adopted it.
 */
#include "fpdfapi/fpdf_page/cpdf_image.h"

#include "fpdfapi/fpdf_page/cpdf_bitmapsource.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"

CPDF_Image::CPDF_Image(CPDF_Document* pDoc)
    : m_pBitmapSource(nullptr),
      m_pMask(nullptr),
      m_MatteColor(0xFFFFFFFF),
      m_pStream(nullptr),
      m_bInline(FALSE),
      m_pInlineDict(nullptr),
      m_Height(0),
      m_Width(0),
      m_bIsMask(FALSE),
      m_bInterpolate(0),
      m_pDocument(pDoc),
      m_pOC(nullptr),
      m_pOwnStream(nullptr) {}

CPDF_Image::~CPDF_Image() {
  ReleaseInlineStream();
  delete m_pBitmapSource;
  delete m_pMask;
  // A stream made by SetImage that nobody took into the document goes with the image.
  if (m_pOwnStream && m_pOwnStream == m_pStream && m_pOwnStream->GetObjNum() == 0 && !m_pOwnStream->GetParent())
    m_pOwnStream->Release();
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

// Resets every cached attribute before reading the new dictionary, so a null stream leaves an
// image of size 0 that is not a mask.
FX_BOOL CPDF_Image::LoadImageStream(CPDF_Stream* pStream, FX_BOOL bInline) {
  m_pStream = pStream;
  if (m_bInline && m_pInlineDict) {
    m_pInlineDict->Release();
    m_pInlineDict = nullptr;
  }
  m_bInline = bInline;
  CPDF_Dictionary* pDict = pStream ? pStream->GetDict() : nullptr;
  if (m_bInline && pDict)
    m_pInlineDict = static_cast<CPDF_Dictionary*>(pDict->Clone());
  m_pOC = nullptr;
  m_bIsMask = FALSE;
  m_bInterpolate = 0;
  m_Width = m_Height = 0;
  if (!pDict)
    return TRUE;
  m_pOC = pDict->GetDict("OC");
  // An image counts as a mask when it has no ColorSpace or when ImageMask is nonzero.
  m_bIsMask = !pDict->KeyExist("ColorSpace") || pDict->GetInteger("ImageMask");
  m_bInterpolate = pDict->GetInteger("Interpolate");
  m_Height = pDict->GetInteger("Height");
  m_Width = pDict->GetInteger("Width");
  return TRUE;
}

CPDF_Dictionary* CPDF_Image::GetDict() const {
  return m_pStream ? m_pStream->GetDict() : nullptr;
}

CPDF_Image* CPDF_Image::Clone() {
  // An image backed by a numbered object is obtained again through the document rather than
  // copied.
  if (m_pStream && m_pStream->GetObjNum())
    return m_pDocument ? m_pDocument->LoadImage(m_pStream) : nullptr;
  CPDF_Image* pImage = new CPDF_Image(m_pDocument);
  if (!pImage)
    return nullptr;
  CPDF_Stream* pStream = m_pStream ? m_pStream->Clone(FALSE, nullptr, nullptr) : nullptr;
  pImage->LoadImageStream(pStream, m_bInline);
  if (m_bInline) {
    // The clone's dictionary is its own copy of ours, references copied in.
    if (pImage->m_pInlineDict)
      pImage->m_pInlineDict->Release();
    pImage->m_pInlineDict = m_pInlineDict ? static_cast<CPDF_Dictionary*>(m_pInlineDict->Clone(true)) : nullptr;
  } else {
    pImage->m_pOwnStream = pStream;
  }
  return pImage;
}

void CPDF_Image::Release() {
  // Only inline images and images whose stream has no object number delete themselves; otherwise
  // the call does nothing.
  if (m_bInline || (m_pStream && m_pStream->GetObjNum() == 0))
    delete this;
}

CPDF_BitmapSource* CPDF_Image::LoadBitmapSource(CPDF_BitmapSource** ppMask, FX_DWORD* pMatteColor,
                                                FX_BOOL bStdCS, FX_DWORD GroupFamily, FX_BOOL bLoadMask) const {
  CPDF_BitmapSource* pSource = new CPDF_BitmapSource;
  if (!pSource)
    return nullptr;
  if (!pSource->Load(m_pDocument, m_pStream, ppMask, pMatteColor, nullptr, nullptr, bStdCS, GroupFamily,
                     bLoadMask)) {
    delete pSource;
    return nullptr;
  }
  return pSource;
}

// Discards any earlier bitmap and mask, then starts a progressive load. It returns 1 while more
// work remains and 0 when the load has finished or failed.
int CPDF_Image::StartLoadBitmapSource(CPDF_Dictionary* pFormResources, CPDF_Dictionary* pPageResources,
                                      FX_BOOL bStdCS, FX_DWORD GroupFamily, FX_BOOL bLoadMask) {
  delete m_pBitmapSource;
  delete m_pMask;
  m_pMask = nullptr;
  m_MatteColor = 0xFFFFFFFF;
  m_pBitmapSource = new CPDF_BitmapSource;
  if (!m_pBitmapSource)
    return 0;
  return EndLoadStep(m_pBitmapSource->StartLoad(m_pDocument, m_pStream, TRUE, pFormResources, pPageResources,
                                                bStdCS, GroupFamily, bLoadMask));
}

int CPDF_Image::Continue(IFX_PauseQuery* pPause) {
  return m_pBitmapSource ? EndLoadStep(m_pBitmapSource->ContinueLoad(pPause)) : 0;
}

// A status of 2 means the load is still running. 0 means it failed and the source is deleted. Any
// other value means it finished; the mask then moves to this image and the matte color is kept.
int CPDF_Image::EndLoadStep(int ret) {
  if (ret == 2)
    return 1;
  if (ret == 0) {
    delete m_pBitmapSource;
    m_pBitmapSource = nullptr;
    return 0;
  }
  m_pMask = m_pBitmapSource->DetachMask();
  m_MatteColor = m_pBitmapSource->GetMatteColor();
  return 0;
}

// Hands the decoded bitmap to the caller, who then owns it. Later loads no longer affect it.
CPDF_BitmapSource* CPDF_Image::DetachBitmap() {
  CPDF_BitmapSource* pSource = m_pBitmapSource;
  m_pBitmapSource = nullptr;
  return pSource;
}

CPDF_BitmapSource* CPDF_Image::DetachMask() {
  CPDF_BitmapSource* pMask = m_pMask;
  m_pMask = nullptr;
  return pMask;
}
