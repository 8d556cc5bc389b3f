// A reportlab form flattened into a new document: the file passes `qpdf --check`, has no form
// fields left, and pdftoppm draws its pages like the form's (grey, 72 dpi, at most 0.5% of the
// pixels off by more than 64 levels).
#include <cstdlib>
#include <string>

#include "pde_flatten.h"
#include "pipeline_support.h"
#include "test_paths.h"

using namespace pipeline_test;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new PipelineEnvironment);

std::string Data(const std::string& name) {
  return tolmark::test::DataPath("compressor_pipeline", name);
}

// The share of pixels of page n that differ between the two files as pdftoppm draws them.
double DifferingShare(const std::string& a, const std::string& b, int page) {
  std::string pages[2];
  const std::string files[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    std::string prefix = Data("render" + std::to_string(i));
    std::string cmd = "pdftoppm -gray -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                      " -singlefile '" + files[i] + "' '" + prefix + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
      return 1.0;
    pages[i] = tolmark::test::ReadFile(prefix + ".pgm");
  }
  if (pages[0].size() != pages[1].size() || pages[0].empty())
    return 1.0;
  size_t differing = 0;
  for (size_t i = 0; i < pages[0].size(); ++i) {
    int d = static_cast<unsigned char>(pages[0][i]) - static_cast<unsigned char>(pages[1][i]);
    differing += (d > 64 || d < -64) ? 1 : 0;
  }
  return static_cast<double>(differing) / static_cast<double>(pages[0].size());
}

}  // namespace

TEST(FlattenToNewDocument, DrawsLikeTheForm) {
  std::string source = Data("form.pdf");
  std::string flat = Data("form-flat.pdf");
  std::remove(flat.c_str());
  {
    CPDF_Parser parser;
    ASSERT_EQ(parser.StartParse(CFX_WideString::FromUTF8(source.c_str()).c_str()), 0u);
    CPE_FlatBasic flatter;
    EXPECT_EQ(flatter.FlattenToNewDocument(parser.GetDocument(), CFX_WideString::FromUTF8(flat.c_str()), 0, 0, 0), 1);
  }
  ASSERT_TRUE(tolmark::test::FileExists(flat));
  EXPECT_EQ(std::system(("qpdf --check '" + flat + "' > /dev/null 2>&1").c_str()), 0);
  EXPECT_NE(std::system(("qpdf --json --json-key=acroform '" + flat + "' | grep -q '\"fieldtype\"'").c_str()), 0);
  for (int page = 1; page <= 2; ++page)
    EXPECT_LE(DifferingShare(source, flat, page), 0.005) << "page " << page;
}
