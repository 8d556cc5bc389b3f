// The PDF core's process-wide services: the codec registry (not owned) and the page and render
// modules, which create each document's resource caches and render data.
//
// The library's set-up creates the manager, stores the codec registry in it and installs the page
// and render modules; until a module is installed the manager holds a placeholder whose creating
// and getting operations give null and whose other operations do nothing. No locking: the
// manager is used by one thread at a time.
#pragma once

#include "fxcrt/fx_basic.h"

class CFX_CodecRegistry;
class CFX_FaxCodec;
class CFX_FlateCodec;
class CFX_IccCodec;
class CFX_Jbig2Codec;
class CFX_JpegCodec;
class CFX_JpxCodec;
class CPDF_ColorSpace;
class CPDF_DocPageData;
class CPDF_DocRenderData;
class CPDF_Document;
class CPDF_FontGlobals;
class CPDF_Page;
class CPDF_PageRenderCache;

class IPDF_PageModule {
 public:
  // Out of line so that MinGW emits the vtable in one place.
  virtual ~IPDF_PageModule();
  virtual CPDF_DocPageData* CreateDocData(CPDF_Document* pDoc) = 0;
  virtual void ReleaseDoc(CPDF_Document* pDoc) = 0;
  virtual void ClearDoc(CPDF_Document* pDoc) = 0;
  virtual CPDF_FontGlobals* GetFontGlobals() = 0;
  virtual void ClearStockFonts(CPDF_Document* pDoc) = 0;
  virtual void ReloadCMaps() = 0;
  virtual CPDF_ColorSpace* GetStockColorSpace(int family) = 0;
};

class IPDF_RenderModule {
 public:
  virtual ~IPDF_RenderModule();
  virtual CPDF_DocRenderData* CreateDocData(CPDF_Document* pDoc) = 0;
  virtual void DestroyDocData(CPDF_DocRenderData* pData) = 0;
  virtual void ClearDocData(CPDF_DocRenderData* pData) = 0;
  virtual CPDF_DocRenderData* GetRenderData() = 0;
  virtual CPDF_PageRenderCache* CreatePageCache(CPDF_Page* pPage) = 0;
  virtual void DestroyPageCache(CPDF_PageRenderCache* pCache) = 0;
  virtual void NotifyDecoderRelease(CPDF_DocRenderData* pData) = 0;
  // The two render options (defaults 0 and 100).
  virtual FX_INT32* GetOptions() = 0;
};

class CPDF_ModuleManager {
 public:
  // Makes the process-wide manager (file buffer size 512, no registry, placeholder modules).
  static CPDF_ModuleManager* Create();
  // Null before Create and after Destroy.
  static CPDF_ModuleManager* Get();
  // Destroys the page module, the render module and the manager; the registry is not touched.
  static void Destroy();

  // Destroy the current module (placeholder or earlier one) and install pModule, which the
  // manager owns from then on (deleted through its virtual destructor). Null leaves no module.
  void InitPageModule(IPDF_PageModule* pModule);
  void InitRenderModule(IPDF_RenderModule* pModule);
  IPDF_PageModule* GetPageModule() const { return m_pPageModule; }
  IPDF_RenderModule* GetRenderModule() const { return m_pRenderModule; }

  void SetCodecRegistry(CFX_CodecRegistry* pRegistry) { m_pCodecRegistry = pRegistry; }
  CFX_CodecRegistry* GetCodecRegistry() const { return m_pCodecRegistry; }
  // The registry's modules, or null when no registry is installed.
  CFX_FaxCodec* GetFaxCodec() const;
  CFX_JpegCodec* GetJpegCodec() const;
  CFX_JpxCodec* GetJpxCodec() const;
  CFX_Jbig2Codec* GetJbig2Codec() const;
  CFX_IccCodec* GetIccCodec() const;
  CFX_FlateCodec* GetFlateCodec() const;

  // Register the built-in CMaps and CID-to-Unicode table of one character collection with the
  // page module's font globals (nothing without them).
  void LoadEmbeddedGB1CMaps();
  void LoadEmbeddedCNS1CMaps();
  void LoadEmbeddedJapan1CMaps();
  void LoadEmbeddedKorea1CMaps();

  // Read-buffer size of the syntax parser.
  FX_DWORD GetFileBufferSize() const { return m_FileBufSize; }

 private:
  CPDF_ModuleManager();
  ~CPDF_ModuleManager();

  FX_DWORD m_FileBufSize;
  CFX_CodecRegistry* m_pCodecRegistry;
  IPDF_RenderModule* m_pRenderModule;
  IPDF_PageModule* m_pPageModule;
};
