// Whole compression runs whose copies outside tools check: qpdf and poppler.
#include <cstdio>
#include <string>

#include "pde_pipeline.h"
#include "pipeline_support.h"
#include "run_tool.h"
#include "test_paths.h"

using namespace pipeline_test;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new PipelineEnvironment);

}  // namespace

// A page tree as a fuzzed file had it: a "Count" of 10247 over two pages, with a null, a missing
// object and the first page again among the kids. The run succeeds with the two pages, and its copy
// holds just those: qpdf finds nothing wrong, poppler counts two pages and draws them.
TEST(PipelineCopies, ADamagedPageTreeIsWrittenWithThePagesFound) {
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R null 4 0 R 99 0 R 3 0 R] /Count 10247 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R >>",
      StreamObject("0 0 1 rg 10 10 80 80 re f"),
  }));
  ASSERT_TRUE(pdf.doc());
  EXPECT_EQ(pdf.doc()->GetPageCount(), 2);
  const std::string path = tolmark::test::DataPath("compressor_pipeline", "count-10247.pdf");
  std::remove(path.c_str());
  ASSERT_TRUE(CompressPipeline_Run(pdf.doc(), L"", CFX_WideString::FromUTF8(path.c_str()), nullptr));
  int status;
  std::string check = tolmark::test::RunTool("qpdf --check '" + path + "'", &status, true);
  EXPECT_EQ(status, 0) << check;
  std::string info = tolmark::test::RunTool("pdfinfo '" + path + "'", &status, true);
  EXPECT_EQ(status, 0) << info;
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(pages + 6)), 2) << info;
  std::string drawn = tolmark::test::RunTool("pdftoppm -r 10 -png '" + path + "' '" + path + "'", &status, true);
  EXPECT_EQ(status, 0) << drawn;
  EXPECT_TRUE(drawn.empty()) << drawn;
}
