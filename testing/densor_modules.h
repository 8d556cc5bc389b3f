// The PDF core's process-wide services as tests of the page layer need them: the codec registry
// behind the module manager, with the page and render modules installed. Header only: include it
// from test programs that link densorcore.
#pragma once

#include <gtest/gtest.h>

#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fxcodec/fx_codec.h"
#include "graphics/fx_font.h"
#include "graphics/fx_ge.h"

namespace tolmark::test {

// Creates the registry and the manager with both modules; the registry, for TearDownModules.
inline CFX_CodecRegistry* SetUpModules() {
  CFX_CodecRegistry* pRegistry = CFX_CodecRegistry::Create();
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Create();
  pManager->SetCodecRegistry(pRegistry);
  pManager->InitPageModule(new CPDF_PageModule);
  pManager->InitRenderModule(new CPDF_RenderModule);
  return pRegistry;
}

inline void TearDownModules(CFX_CodecRegistry* pRegistry) {
  CPDF_ModuleManager::Destroy();
  CFX_CodecRegistry::Destroy(pRegistry);
}

// The same, once for a whole test program.
class ModulesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { m_pRegistry = SetUpModules(); }
  void TearDown() override { TearDownModules(m_pRegistry); }

 private:
  CFX_CodecRegistry* m_pRegistry = nullptr;
};

// The same with the graphics module and FreeType, for tests whose pages show text in fonts that
// need a face (the standard fonts among them).
class ModulesWithFontsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_pRegistry = SetUpModules();
    ASSERT_TRUE(CFX_GraphicsModule::Create());
    CFX_GraphicsModule::Get()->SetCodecRegistry(m_pRegistry);
    CFX_GraphicsModule::Get()->GetFontFaceManager()->InitFreeType();
  }
  void TearDown() override {
    CFX_GraphicsModule::Destroy();
    TearDownModules(m_pRegistry);
  }

 private:
  CFX_CodecRegistry* m_pRegistry = nullptr;
};

}  // namespace tolmark::test
