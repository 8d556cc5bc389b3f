/*
 * Holds the library's process-wide state behind a few accessors. PDE_InitEnvironment creates the
 * codec registry and hands it to the graphics module and the module manager. It then sets up
 * FreeType, the page and render modules and the embedded CMaps of four character collections.
 * PDE_FreeEnvironment tears these down, the registry last. The module manager pointer doubles as
 * the set-up marker, while the image module path and the flattener's object map are plain globals
 * handed out by reference.
 */
#include "pde_environment.h"

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fxcodec/fx_codec.h"
#include "fxcodec/fx_codec_jpx.h"
#include "graphics/fx_font.h"
#include "graphics/fx_ge.h"

namespace {

CFX_CodecRegistry* g_pCodecRegistry = nullptr;
CPDF_ModuleManager* g_pModuleManager = nullptr;

// Made when the library is loaded, gone when it is unloaded; they take core memory only once used.
CFX_WideString g_ImageModulePath;
CPDE_FlattenObjectMap g_FlattenObjectMap;

}  // namespace

void PDE_InitEnvironment() {
  // Only a created module manager counts as set up. If creating it failed, a later call runs every
  // step again.
  if (g_pModuleManager)
    return;
  if (!FX_GetMemoryManager())
    FX_CreateFixedMemoryManager(FX_DEFAULT_POOL_SIZE, TRUE);
  g_pCodecRegistry = CFX_CodecRegistry::Create();
  // The library starts no threads: JPEG 2000 images decode on the caller's thread alone.
  if (g_pCodecRegistry && g_pCodecRegistry->GetJpxModule())
    g_pCodecRegistry->GetJpxModule()->SetThreadCount(1);
  if (CFX_GraphicsModule::Create())
    CFX_GraphicsModule::Get()->SetCodecRegistry(g_pCodecRegistry);
  // On failure the function stops here; the registry and graphics module already made are left for
  // PDE_FreeEnvironment.
  g_pModuleManager = CPDF_ModuleManager::Create();
  if (!g_pModuleManager)
    return;
  g_pModuleManager->SetCodecRegistry(g_pCodecRegistry);
  CFX_GraphicsModule* pGraphics = CFX_GraphicsModule::Get();
  if (pGraphics && pGraphics->GetFontFaceManager())
    pGraphics->GetFontFaceManager()->InitFreeType();
  g_pModuleManager->InitPageModule(new CPDF_PageModule);
  g_pModuleManager->InitRenderModule(new CPDF_RenderModule);
  if (IPDF_RenderModule* pRender = g_pModuleManager->GetRenderModule())
    pRender->GetOptions()[1] = 1;
  g_pModuleManager->LoadEmbeddedGB1CMaps();
  g_pModuleManager->LoadEmbeddedCNS1CMaps();
  g_pModuleManager->LoadEmbeddedJapan1CMaps();
  g_pModuleManager->LoadEmbeddedKorea1CMaps();
}

void PDE_FreeEnvironment() {
  if (g_pModuleManager) {
    // Destroy is static: the pointer only records that a manager exists.
    CPDF_ModuleManager::Destroy();
    g_pModuleManager = nullptr;
  }
  CFX_GraphicsModule::Destroy();
  // The registry goes last, after the two modules that were given it.
  if (g_pCodecRegistry) {
    CFX_CodecRegistry::Destroy(g_pCodecRegistry);
    g_pCodecRegistry = nullptr;
  }
}

CFX_CodecRegistry* PDE_GetCodecRegistry() {
  return g_pCodecRegistry;
}

CFX_WideString& PDE_ImageModulePath() {
  return g_ImageModulePath;
}

CPDE_FlattenObjectMap& PDE_FlattenObjectMap() {
  return g_FlattenObjectMap;
}

// Numbers are kept as pointer-sized values in a pointer map. 0 means not found; CopyIndirect never
// records 0, since it adds only numbers that AddIndirectObject returned nonzero.
FX_DWORD CPDE_FlattenObjectMap::Lookup(FX_DWORD source) const {
  void* value = nullptr;
  if (!m_Map.Lookup(reinterpret_cast<void*>(static_cast<FX_UINTPTR>(source)), value))
    return 0;
  return static_cast<FX_DWORD>(reinterpret_cast<FX_UINTPTR>(value));
}

FX_BOOL CPDE_FlattenObjectMap::Add(FX_DWORD source, FX_DWORD copy) {
  return m_Map.SetAt(reinterpret_cast<void*>(static_cast<FX_UINTPTR>(source)),
                     reinterpret_cast<void*>(static_cast<FX_UINTPTR>(copy)));
}
