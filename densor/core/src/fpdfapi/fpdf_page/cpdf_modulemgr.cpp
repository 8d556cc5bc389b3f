/*
 * Holds the one process-wide module manager. Create builds it on first use in memory from FX_Alloc
 * and returns the same instance after that, and Destroy runs its destructor and frees that memory.
 * Until InitPageModule and InitRenderModule install real modules, it holds placeholder modules
 * whose factory methods return null. Codec lookups forward to the codec registry, or return null
 * when none is set.
 */
#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"

#include <new>

#include "fxcodec/fx_codec.h"

namespace {

CPDF_ModuleManager* g_pModuleManager = nullptr;

// Stand-ins until the real modules are installed: nothing is created, nothing is held.
class CPDF_PageModuleDef final : public CFX_Object, public IPDF_PageModule {
 public:
  // Every factory here returns null and every release is empty, so callers must cope with missing
  // document data until a real module is installed.
  CPDF_DocPageData* CreateDocData(CPDF_Document*) override { return nullptr; }
  void ReleaseDoc(CPDF_Document*) override {}
  void ClearDoc(CPDF_Document*) override {}
  CPDF_FontGlobals* GetFontGlobals() override { return nullptr; }
  void ClearStockFonts(CPDF_Document*) override {}
  void ReloadCMaps() override {}
  CPDF_ColorSpace* GetStockColorSpace(int) override { return nullptr; }
};

class CPDF_RenderModuleDef final : public CFX_Object, public IPDF_RenderModule {
 public:
  CPDF_DocRenderData* CreateDocData(CPDF_Document*) override { return nullptr; }
  void DestroyDocData(CPDF_DocRenderData*) override {}
  void ClearDocData(CPDF_DocRenderData*) override {}
  CPDF_DocRenderData* GetRenderData() override { return nullptr; }
  CPDF_PageRenderCache* CreatePageCache(CPDF_Page*) override { return nullptr; }
  void DestroyPageCache(CPDF_PageRenderCache*) override {}
  void NotifyDecoderRelease(CPDF_DocRenderData*) override {}
  FX_INT32* GetOptions() override { return m_Options; }

 private:
  FX_INT32 m_Options[2] = {0, 100};
};

}  // namespace

IPDF_PageModule::~IPDF_PageModule() = default;
IPDF_RenderModule::~IPDF_RenderModule() = default;

CPDF_ModuleManager::CPDF_ModuleManager()
    : m_FileBufSize(512), m_pCodecRegistry(nullptr), m_pRenderModule(nullptr), m_pPageModule(nullptr) {}

CPDF_ModuleManager::~CPDF_ModuleManager() {
  delete m_pPageModule;
  delete m_pRenderModule;
}

CPDF_ModuleManager* CPDF_ModuleManager::Create() {
  if (g_pModuleManager)
    return g_pModuleManager;
  void* pBlock = FX_Alloc(sizeof(CPDF_ModuleManager));
  if (!pBlock)
    return nullptr;
  // Placement new is needed because the block comes from FX_Alloc; Destroy therefore calls the
  // destructor by hand before FX_Free.
  CPDF_ModuleManager* pManager = new (pBlock) CPDF_ModuleManager;
  pManager->m_pPageModule = new CPDF_PageModuleDef;
  pManager->m_pRenderModule = new CPDF_RenderModuleDef;
  g_pModuleManager = pManager;
  return pManager;
}

CPDF_ModuleManager* CPDF_ModuleManager::Get() {
  return g_pModuleManager;
}

void CPDF_ModuleManager::Destroy() {
  if (!g_pModuleManager)
    return;
  g_pModuleManager->~CPDF_ModuleManager();
  FX_Free(g_pModuleManager);
  g_pModuleManager = nullptr;
}

// The manager takes ownership of the new module and deletes the previous one, placeholder
// included, so a module must not be installed twice.
void CPDF_ModuleManager::InitPageModule(IPDF_PageModule* pModule) {
  delete m_pPageModule;
  m_pPageModule = pModule;
}

void CPDF_ModuleManager::InitRenderModule(IPDF_RenderModule* pModule) {
  delete m_pRenderModule;
  m_pRenderModule = pModule;
}

CFX_FaxCodec* CPDF_ModuleManager::GetFaxCodec() const {
  return m_pCodecRegistry ? m_pCodecRegistry->GetFaxModule() : nullptr;
}

CFX_JpegCodec* CPDF_ModuleManager::GetJpegCodec() const {
  return m_pCodecRegistry ? m_pCodecRegistry->GetJpegModule() : nullptr;
}

CFX_JpxCodec* CPDF_ModuleManager::GetJpxCodec() const {
  return m_pCodecRegistry ? m_pCodecRegistry->GetJpxModule() : nullptr;
}

CFX_Jbig2Codec* CPDF_ModuleManager::GetJbig2Codec() const {
  return m_pCodecRegistry ? m_pCodecRegistry->GetJbig2Module() : nullptr;
}

CFX_IccCodec* CPDF_ModuleManager::GetIccCodec() const {
  return m_pCodecRegistry ? m_pCodecRegistry->GetIccModule() : nullptr;
}

CFX_FlateCodec* CPDF_ModuleManager::GetFlateCodec() const {
  return m_pCodecRegistry ? m_pCodecRegistry->GetFlateModule() : nullptr;
}
