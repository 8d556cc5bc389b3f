// The page and render modules that the library's set-up installs in the module manager.
//
// The page module holds the font globals and the four stock colour spaces (DeviceGray, DeviceRGB,
// DeviceCMYK and Pattern without a base) and makes each document's resource caches; the render
// module makes each document's render data and each page's image cache.
#pragma once

#include "fpdfapi/fpdf_page/cpdf_docrenderdata.h"
#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"

class CPDF_PageModule final : public CFX_Object, public IPDF_PageModule {
 public:
  CPDF_PageModule();
  ~CPDF_PageModule() override;

  CPDF_DocPageData* CreateDocData(CPDF_Document* pDoc) override;
  // Clears the document's caches (first what only they hold, then everything) and frees them.
  void ReleaseDoc(CPDF_Document* pDoc) override;
  void ClearDoc(CPDF_Document* pDoc) override;
  CPDF_FontGlobals* GetFontGlobals() override { return m_pFontGlobals; }
  void ClearStockFonts(CPDF_Document* pDoc) override;
  void ReloadCMaps() override;
  // Families 1 (gray), 2 (RGB), 3 (CMYK) and 11 (Pattern); null for any other.
  CPDF_ColorSpace* GetStockColorSpace(int family) override;

 private:
  CPDF_FontGlobals* m_pFontGlobals = nullptr;
  CPDF_ColorSpace* m_StockGrayCS = nullptr;
  CPDF_ColorSpace* m_StockRGBCS = nullptr;
  CPDF_ColorSpace* m_StockCMYKCS = nullptr;
  CPDF_ColorSpace* m_StockPatternCS = nullptr;
};

class CPDF_RenderModule final : public CFX_Object, public IPDF_RenderModule {
 public:
  CPDF_RenderModule();
  ~CPDF_RenderModule() override;

  CPDF_DocRenderData* CreateDocData(CPDF_Document* pDoc) override;
  // Clears with release and frees; null is ignored.
  void DestroyDocData(CPDF_DocRenderData* pData) override;
  // Clears without release; null is ignored.
  void ClearDocData(CPDF_DocRenderData* pData) override;
  CPDF_DocRenderData* GetRenderData() override { return &m_RenderData; }
  CPDF_PageRenderCache* CreatePageCache(CPDF_Page* pPage) override;
  void DestroyPageCache(CPDF_PageRenderCache* pCache) override;
  void NotifyDecoderRelease(CPDF_DocRenderData*) override {}
  FX_INT32* GetOptions() override { return m_Options; }

 private:
  CPDF_DocRenderData m_RenderData;
  FX_INT32 m_Options[2] = {0, 100};
};
