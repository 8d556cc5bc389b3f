// Support of the content generator tests: the environment text needs (FreeType faces for the
// standard fonts), pages parsed from hand-built files, and the generator's output for a page.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../pages/pages_test_support.h"
#include "fpdfapi/fpdf_edit/cpdf_contentgenerator.h"
#include "graphics/fx_font.h"
#include "graphics/fx_ge.h"

namespace generator_test {

using pages_test::LoadedPdf;
using pages_test::Objects;
using pages_test::OnePagePdf;
using pages_test::StreamObject;

class GeneratorEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_pRegistry = tolmark::test::SetUpModules();
    ASSERT_TRUE(CFX_GraphicsModule::Create());
    CFX_GraphicsModule::Get()->SetCodecRegistry(m_pRegistry);
    CFX_GraphicsModule::Get()->GetFontFaceManager()->InitFreeType();
  }
  void TearDown() override {
    CFX_GraphicsModule::Destroy();
    tolmark::test::TearDownModules(m_pRegistry);
  }

 private:
  CFX_CodecRegistry* m_pRegistry = nullptr;
};

// What the generator writes for the page.
inline std::string Generate(CPDF_Page* pPage) {
  CFX_ByteTextBuffer buf;
  CPDF_ContentGenerator generator(pPage);
  generator.WriteObjects(buf);
  return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetSize());
}

}  // namespace generator_test
