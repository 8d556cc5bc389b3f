// Sources saved incrementally with cross-references of another kind than the revision before
// (pdf_revisions.h): a copy in either layout keeps what the newest revision says, as qpdf and MuPDF
// read the source: every revision's objects that no newer one changed, and none that an update
// freed. Native only: the reference tools run beside the test.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "output_checks.h"
#include "pdf_fonts_posix.h"
#include "pdf_reading_posix.h"
#include "pdf_revisions.h"
#include "test_paths.h"

namespace {

// qpdf's reading of object num of the file, without the line's end.
std::string QpdfObject(const std::string& path, int num) {
  int status = -1;
  std::string text = writer_checks::RunTool("qpdf --show-object=" + std::to_string(num) + " '" + path + "'", &status);
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

}  // namespace

TEST(RevisedSources, CopiesKeepTheNewestRevisionOfEveryMixOfCrossReferences) {
  std::vector<tolmark::test::RevisedFile> files = tolmark::test::MixedRevisionFiles();
  for (const auto& more : {tolmark::test::KeptFontFiles(), tolmark::test::DeletionFiles()})
    files.insert(files.end(), more.begin(), more.end());
  for (const tolmark::test::RevisedFile& file : files) {
    SCOPED_TRACE(file.name);
    const std::string source = tolmark::test::OutputPath("densor_writer", "revised-" + file.name + ".pdf");
    std::ofstream(source, std::ios::binary) << file.bytes;
    // What the peers read.
    ASSERT_EQ(tolmark::test::MuPdfFontNames(source), file.fonts);
    for (int n : file.freed)
      ASSERT_EQ(QpdfObject(source, n), "null") << n;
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
      EXPECT_EQ(tolmark::test::FontNames(output), file.fonts);
      EXPECT_EQ(tolmark::test::MuPdfFontNames(output), file.fonts);
      for (int n : file.freed)
        EXPECT_EQ(QpdfObject(output, n), "null") << n;
    }
  }
}

// Updates whose subsection starts with the head of the free list ("5 1", "0000000000 65535 f")
// delete the numbers they name; only a first table written "1 N" reads as objects 0 to N-1. Object
// by object the parser holds what qpdf reads of the file as its writer meant it, and so does a
// copy in either layout, which shows the page's text and leaves out what was deleted.
TEST(RevisedSources, SubsectionsOpenedByTheFreeListHeadDeleteTheNumbersTheyName) {
  for (const tolmark::test::FreeHeadFile& file : tolmark::test::FreeHeadFiles()) {
    SCOPED_TRACE(file.name);
    const std::string source = tolmark::test::OutputPath("densor_writer", "freehead-" + file.name + ".pdf");
    const std::string meant = tolmark::test::OutputPath("densor_writer", "freehead-meant-" + file.name + ".pdf");
    std::ofstream(source, std::ios::binary) << file.bytes;
    std::ofstream(meant, std::ios::binary) << file.meant;
    // What qpdf reads, as the fixture says.
    const std::set<int> inUse = tolmark::test::QpdfObjectsInUse(meant);
    std::set<int> expected = {1, 2, 3, 4, 5, 6, 7};
    for (int n : file.freed)
      expected.erase(n);
    ASSERT_EQ(inUse, expected);
    std::map<int, std::string> objects;
    for (int n : inUse)
      objects[n] = QpdfObject(meant, n);
    CPDF_Parser parser;
    ASSERT_EQ(parser.StartParse(CFX_WideString::FromUTF8(source.c_str()).c_str()), 0u);
    EXPECT_FALSE(parser.IsXRefRebuilt());
    std::set<int> read;
    for (FX_DWORD n = 1; n <= parser.GetLastObjNum(); n++) {
      if (parser.GetObjectType(n) != PDFXREF_FREE)
        read.insert(static_cast<int>(n));
    }
    EXPECT_EQ(read, inUse);
    for (FX_DWORD flags : {0u, static_cast<FX_DWORD>(FPDFCREATE_OBJECTSTREAM)}) {
      SCOPED_TRACE(flags ? "with object streams" : "with a table");
      const std::string output = tolmark::test::OutputPath(
          "densor_writer", "freehead-copy-" + std::to_string(flags) + "-" + file.name + ".pdf");
      {
        CPDF_Creator creator(parser.GetDocument());
        ASSERT_TRUE(creator.Create(CFX_WideString::FromUTF8(output.c_str()).c_str(), flags));
      }
      int status = -1;
      const std::string report = writer_checks::RunTool("qpdf --check '" + output + "'", &status);
      EXPECT_EQ(status, 0) << report;
      // The source's numbers keep their objects; the object and cross-reference streams come after.
      std::set<int> copied = tolmark::test::QpdfObjectsInUse(output);
      copied.erase(copied.lower_bound(8), copied.end());
      EXPECT_EQ(copied, inUse);
      for (int n : inUse)
        EXPECT_EQ(QpdfObject(output, n), objects[n]) << n;
      EXPECT_EQ(tolmark::test::PdftotextText(output), file.text);
      EXPECT_EQ(tolmark::test::FontNames(output), file.fonts);
    }
  }
}
