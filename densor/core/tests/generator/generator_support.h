// Support of the content generator tests: the environment text needs (FreeType faces for the
// standard fonts), pages parsed from hand-built files, and the generator's output for a page.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../pages/pages_test_support.h"
#include "fpdfapi/fpdf_edit/cpdf_contentgenerator.h"

namespace generator_test {

using pages_test::LoadedPdf;
using pages_test::Objects;
using pages_test::OnePagePdf;
using pages_test::StreamObject;

using GeneratorEnvironment = tolmark::test::ModulesWithFontsEnvironment;

// What the generator writes for the page.
inline std::string Generate(CPDF_Page* pPage) {
  CFX_ByteTextBuffer buf;
  CPDF_ContentGenerator generator(pPage);
  generator.WriteObjects(buf);
  return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetSize());
}

}  // namespace generator_test
