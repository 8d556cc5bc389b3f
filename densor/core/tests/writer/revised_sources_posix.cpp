// Sources saved incrementally with cross-references of another kind than the revision before
// (pdf_revisions.h): a copy in either layout keeps what the newest revision says, as qpdf, poppler
// and MuPDF read the source. Native only: the reference tools run beside the test.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "output_checks.h"
#include "pdf_fonts_posix.h"
#include "pdf_revisions.h"
#include "test_paths.h"

TEST(RevisedSources, CopiesKeepTheNewestRevisionOfEveryMixOfCrossReferences) {
  for (const tolmark::test::RevisedFile& file : tolmark::test::MixedRevisionFiles()) {
    SCOPED_TRACE(file.name);
    const std::string source = tolmark::test::OutputPath("densor_writer", "revised-" + file.name + ".pdf");
    std::ofstream(source, std::ios::binary) << file.bytes;
    ASSERT_EQ(tolmark::test::FirstFontName(source), "Helvetica");  // what the peers read
    CPDF_Parser parser;
    ASSERT_EQ(parser.StartParse(CFX_WideString::FromUTF8(source.c_str()).c_str()), 0u);
    EXPECT_FALSE(parser.IsXRefRebuilt());
    for (FX_DWORD flags : {0u, static_cast<FX_DWORD>(FPDFCREATE_OBJECTSTREAM)}) {
      SCOPED_TRACE(flags ? "with object streams" : "with a table");
      const std::string output =
          tolmark::test::OutputPath("densor_writer", "revised-copy-" + std::to_string(flags) + "-" + file.name + ".pdf");
      {
        CPDF_Creator creator(parser.GetDocument());
        ASSERT_TRUE(creator.Create(CFX_WideString::FromUTF8(output.c_str()).c_str(), flags));
      }
      int status = -1;
      const std::string report = writer_checks::RunTool("qpdf --check '" + output + "'", &status);
      EXPECT_EQ(status, 0) << report;
      EXPECT_EQ(tolmark::test::FirstFontName(output), "Helvetica");
    }
  }
}
