// The process-wide graphics module.
#include "graphics/fx_ge.h"

#include "graphics/fx_font.h"

namespace {
// The single module that Get returns. Only a successful Create sets it, and Destroy clears it.
CFX_GraphicsModule* g_pGraphicsModule = nullptr;
}

CFX_GraphicsModule::CFX_GraphicsModule()
    : m_Reserved(0),
      m_pGlyphCacheMap(nullptr),
      m_pFaceManager(nullptr),
      m_pCodecRegistry(nullptr),
      m_pGdiplusExt(nullptr) {
  // A gamma of 1.0: the identity.
  for (int i = 0; i < 256; i++) m_GammaTable[i] = static_cast<FX_BYTE>(i);
}

CFX_GraphicsModule::~CFX_GraphicsModule() {
  FX_Delete(m_pGlyphCacheMap);
  FX_Delete(m_pFaceManager);
  DestroyPlatform();
}

// Any previous module is destroyed first. The module is built with placement new in an FX_Alloc
// block, so it must be torn down by the explicit destructor and FX_Free, as Destroy does.
FX_BOOL CFX_GraphicsModule::Create() {
  Destroy();
  void* pBlock = FX_Alloc(sizeof(CFX_GraphicsModule));
  if (!pBlock) return FALSE;
  CFX_GraphicsModule* pModule = new (pBlock) CFX_GraphicsModule;
  pModule->m_pFaceManager = FX_New<CFX_FontFaceManager>();
  // A missing face manager or substituter fails creation and leaves no module set.
  if (!pModule->m_pFaceManager || !pModule->m_pFaceManager->GetSubstituter()) {
    pModule->~CFX_GraphicsModule();
    FX_Free(pModule);
    return FALSE;
  }
  // Platform setup runs after the face manager exists, because it gives that manager a system font
  // source.
  pModule->InitPlatform();
  g_pGraphicsModule = pModule;
  return TRUE;
}

CFX_GraphicsModule* CFX_GraphicsModule::Get() {
  return g_pGraphicsModule;
}

void CFX_GraphicsModule::Destroy() {
  CFX_GraphicsModule* pModule = g_pGraphicsModule;
  // The global is cleared before teardown, so Get never returns a module being destroyed.
  g_pGraphicsModule = nullptr;
  if (!pModule) return;
  pModule->~CFX_GraphicsModule();
  FX_Free(pModule);
}
