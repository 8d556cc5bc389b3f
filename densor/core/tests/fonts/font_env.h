// The environment the font tests run in: codecs, the module manager with the page module and
// the built-in CMaps, and the graphics module with FreeType (substitute faces come from the
// machine's fonts).
#pragma once

#include <gtest/gtest.h>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fxcodec/fx_codec.h"
#include "graphics/fx_font.h"
#include "graphics/fx_ge.h"

class FontEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pRegistry = CFX_CodecRegistry::Create();
    ASSERT_TRUE(CFX_GraphicsModule::Create());
    CFX_GraphicsModule::Get()->SetCodecRegistry(m_pRegistry);
    CFX_GraphicsModule::Get()->GetFontFaceManager()->InitFreeType();
    CPDF_ModuleManager* pManager = CPDF_ModuleManager::Create();
    pManager->SetCodecRegistry(m_pRegistry);
    pManager->InitPageModule(new CPDF_PageModule);
    pManager->InitRenderModule(new CPDF_RenderModule);
    pManager->LoadEmbeddedGB1CMaps();
    pManager->LoadEmbeddedCNS1CMaps();
    pManager->LoadEmbeddedJapan1CMaps();
    pManager->LoadEmbeddedKorea1CMaps();
  }
  void TearDown() override {
    CPDF_ModuleManager::Destroy();
    CFX_GraphicsModule::Destroy();
    CFX_CodecRegistry::Destroy(m_pRegistry);
  }

  CFX_CodecRegistry* m_pRegistry = nullptr;
};
