/*
 * Owns the font globals and the four stock colour spaces, all made in CPDF_PageModule's
 * constructor and deleted in its destructor, and creates, clears and frees per-document page data.
 * CPDF_RenderModule creates and frees per-document render data and the per-page render caches that
 * CPDF_Page asks for in Load and gives back in its destructor.
 */
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"

#include "fpdfapi/fonts/cpdf_fontglobals.h"
#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/parser/cpdf_document.h"

CPDF_PageModule::CPDF_PageModule()
    : m_pFontGlobals(new CPDF_FontGlobals),
      m_StockGrayCS(CPDF_ColorSpace::CreateStock(PDFCS_DEVICEGRAY)),
      m_StockRGBCS(CPDF_ColorSpace::CreateStock(PDFCS_DEVICERGB)),
      m_StockCMYKCS(CPDF_ColorSpace::CreateStock(PDFCS_DEVICECMYK)),
      m_StockPatternCS(CPDF_ColorSpace::CreateStock(PDFCS_PATTERN)) {}

CPDF_PageModule::~CPDF_PageModule() {
  delete m_StockGrayCS;
  delete m_StockRGBCS;
  delete m_StockCMYKCS;
  delete m_StockPatternCS;
  delete m_pFontGlobals;
}

CPDF_DocPageData* CPDF_PageModule::CreateDocData(CPDF_Document* pDoc) {
  return new CPDF_DocPageData(pDoc);
}

// Runs Clear(FALSE) and then Clear(TRUE) before deleting the page data; a document without page
// data is left alone.
void CPDF_PageModule::ReleaseDoc(CPDF_Document* pDoc) {
  CPDF_DocPageData* pData = pDoc->GetPageData();
  if (!pData)
    return;
  pData->Clear(FALSE);
  pData->Clear(TRUE);
  delete pData;
}

// Unlike ReleaseDoc, only Clear(FALSE) runs and the page data is kept.
void CPDF_PageModule::ClearDoc(CPDF_Document* pDoc) {
  if (CPDF_DocPageData* pData = pDoc->GetPageData())
    pData->Clear(FALSE);
}

void CPDF_PageModule::ClearStockFonts(CPDF_Document* pDoc) {
  if (m_pFontGlobals)
    m_pFontGlobals->ClearStockFonts(pDoc);
}

void CPDF_PageModule::ReloadCMaps() {
  if (m_pFontGlobals)
    m_pFontGlobals->GetCMapManager().DropAll(TRUE);
}

// Values 1, 2, 3 and 11 give the gray, RGB, CMYK and pattern stock spaces; any other value gives
// null. The module deletes these in its destructor, so callers must not delete them.
CPDF_ColorSpace* CPDF_PageModule::GetStockColorSpace(int family) {
  switch (family) {
    case 1:
      return m_StockGrayCS;
    case 2:
      return m_StockRGBCS;
    case 3:
      return m_StockCMYKCS;
    case 11:
      return m_StockPatternCS;
    default:
      return nullptr;
  }
}

CPDF_RenderModule::CPDF_RenderModule() : m_RenderData(nullptr) {}

CPDF_RenderModule::~CPDF_RenderModule() = default;

CPDF_DocRenderData* CPDF_RenderModule::CreateDocData(CPDF_Document* pDoc) {
  return new CPDF_DocRenderData(pDoc);
}

void CPDF_RenderModule::DestroyDocData(CPDF_DocRenderData* pData) {
  delete pData;
}

void CPDF_RenderModule::ClearDocData(CPDF_DocRenderData* pData) {
  if (pData)
    pData->Clear(FALSE);
}

CPDF_PageRenderCache* CPDF_RenderModule::CreatePageCache(CPDF_Page* pPage) {
  return new CPDF_PageRenderCache(pPage);
}

void CPDF_RenderModule::DestroyPageCache(CPDF_PageRenderCache* pCache) {
  delete pCache;
}
