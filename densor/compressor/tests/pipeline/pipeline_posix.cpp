// Whole compression runs whose copies outside tools check: qpdf and poppler.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "page_tree_shapes.h"
#include "pde_cleanup.h"
#include "pdf_fonts_posix.h"
#include "pdf_reading_posix.h"
#include "pdf_revisions.h"
#include "pde_pipeline.h"
#include "pipeline_support.h"
#include "run_tool.h"
#include "test_paths.h"

using namespace pipeline_test;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new PipelineEnvironment);

std::vector<int> g_progress;
void DENSOR_CALL OnProgress(int percent) {
  g_progress.push_back(percent);
}

// The copy at path as outside readers see it: qpdf finds nothing wrong and, like poppler, counts
// the pages; each page is its own object, poppler draws every one and MuPDF lists them, both
// without complaint.
void ExpectCleanCopy(const std::string& path, int pages) {
  int status;
  std::string check = tolmark::test::RunTool("qpdf --check '" + path + "'", &status, true);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  std::string count = tolmark::test::RunTool("qpdf --show-npages '" + path + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::atoi(count.c_str()), pages);
  std::string json = tolmark::test::RunTool("qpdf --json --json-key=pages '" + path + "'", &status, true);
  EXPECT_EQ(status, 0) << json;
  std::set<std::string> objects;
  for (size_t at = json.find("\"object\": \""); at != std::string::npos; at = json.find("\"object\": \"", at + 1))
    objects.insert(json.substr(at + 11, json.find('"', at + 11) - at - 11));
  EXPECT_EQ(static_cast<int>(objects.size()), pages) << json;
  std::string info = tolmark::test::RunTool("pdfinfo '" + path + "'", &status, true);
  EXPECT_EQ(status, 0) << info;
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(at + 6)), pages) << info;
  std::string drawn = tolmark::test::RunTool("pdftoppm -r 10 -png '" + path + "' '" + path + "'", &status, true);
  EXPECT_EQ(status, 0) << drawn;
  EXPECT_TRUE(drawn.empty()) << drawn;
  // MuPDF finds nothing but pages in the tree.
  std::string mupdf = tolmark::test::RunTool("mutool pages '" + path + "'", &status, true);
  EXPECT_EQ(status, 0) << mupdf;
  EXPECT_EQ(mupdf.find("warning"), std::string::npos) << mupdf;
  EXPECT_EQ(mupdf.find("error"), std::string::npos) << mupdf;
}

std::string Copy(const char* name) {
  const std::string path = tolmark::test::DataPath("compressor_pipeline", name);
  std::remove(path.c_str());
  return path;
}

// Compresses the file's bytes into the copy of that name; the copy's path, or empty when the run
// failed.
std::string CompressedCopy(const std::string& bytes, const char* name) {
  LoadedPdf pdf(bytes);
  EXPECT_TRUE(pdf.doc());
  const std::string path = Copy(name);
  if (!pdf.doc() || !CompressPipeline_Run(pdf.doc(), L"", CFX_WideString::FromUTF8(path.c_str()), nullptr)) {
    ADD_FAILURE() << "the compression failed";
    return "";
  }
  return path;
}

// The same, checked as outside readers see it.
std::string CompressedCleanCopy(const std::string& bytes, const char* name, int pages) {
  const std::string path = CompressedCopy(bytes, name);
  if (!path.empty())
    ExpectCleanCopy(path, pages);
  return path;
}

}  // namespace

// A page tree as a fuzzed file had it: a "Count" of 10247 over two pages, with a null, a missing
// object and the first page again among the kids. The run succeeds with the three listings of
// pages, and its copy holds just those.
TEST(PipelineCopies, ADamagedPageTreeIsWrittenWithThePagesFound) {
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R null 4 0 R 99 0 R 3 0 R] /Count 10247 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R >>",
      StreamObject("0 0 1 rg 10 10 80 80 re f"),
  }));
  ASSERT_TRUE(pdf.doc());
  EXPECT_EQ(pdf.doc()->GetPageCount(), 3);
  const std::string path = Copy("count-10247.pdf");
  ASSERT_TRUE(CompressPipeline_Run(pdf.doc(), L"", CFX_WideString::FromUTF8(path.c_str()), nullptr));
  ExpectCleanCopy(path, 3);
}

// Every listing of a page is a page of the copy, as its own page object; a tree that leads to no
// page gives the page objects the file holds; no content stream is kept as a page.
TEST(PipelineCopies, UnusualPageTreesKeepEveryPage) {
  for (const tolmark::test::PageTreeShape& shape : tolmark::test::PageTreeShapes()) {
    SCOPED_TRACE(shape.name);
    CompressedCleanCopy(shape.file, "tree.pdf", shape.pages);
  }
}

// Updates saved with another kind of cross-reference than the revision before: the compressed
// copy shows the newest revision's fonts, those older revisions added that no newer one changed,
// and none that an update deleted, as qpdf and MuPDF read the source; nor does it hold the text
// an update deleted.
TEST(PipelineCopies, EveryMixOfCrossReferencesKeepsTheNewestRevision) {
  std::vector<tolmark::test::RevisedFile> files = tolmark::test::MixedRevisionFiles();
  for (const auto& more : {tolmark::test::KeptFontFiles(), tolmark::test::DeletionFiles()})
    files.insert(files.end(), more.begin(), more.end());
  for (const tolmark::test::RevisedFile& file : files) {
    SCOPED_TRACE(file.name);
    // A page whose only font was deleted still shows text in it, which poppler reports as it draws.
    const std::string path =
        file.fonts.empty() ? CompressedCopy(file.bytes, "revised.pdf") : CompressedCleanCopy(file.bytes, "revised.pdf", 1);
    if (!path.empty()) {
      EXPECT_EQ(tolmark::test::FontNames(path), file.fonts);
      int status = -1;
      const std::string check = tolmark::test::RunTool("qpdf --check '" + path + "'", &status, true);
      EXPECT_EQ(status, 0) << check;
      const std::string json = tolmark::test::RunTool("qpdf --json=2 --json-key=qpdf '" + path + "'", &status);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(json.find("text another program deleted"), std::string::npos);
    }
  }
}

// Updates whose subsection starts with the head of the free list delete the numbers they name (a
// first table "1 N" reads as objects 0 to N-1): the compressed copy shows the page's text as qpdf
// reads the source, in the font the page names for it, and holds none of the objects deleted.
TEST(PipelineCopies, SubsectionsOpenedByTheFreeListHeadDeleteTheNumbersTheyName) {
  for (const tolmark::test::FreeHeadFile& file : tolmark::test::FreeHeadFiles()) {
    SCOPED_TRACE(file.name);
    const std::string path = CompressedCleanCopy(file.bytes, "freehead.pdf", 1);
    if (path.empty())
      continue;
    EXPECT_EQ(tolmark::test::PdftotextText(path), file.text);
    // The copy keeps the fonts its text uses.
    EXPECT_EQ(tolmark::test::FontNames(path), file.text.empty() ? std::vector<std::string>{}
                                                                : std::vector<std::string>{"Times-Roman"});
    int status = -1;
    const std::string json = tolmark::test::RunTool("qpdf --json=2 --json-key=qpdf '" + path + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(json.find("text another program deleted"), std::string::npos);
  }
}

// The cleanup's text for a debugger stays off the caller's error output unless asked for.
TEST(PipelineCopies, DebuggerTextOnlyWhenAskedFor) {
  const char* const kText = "In DiscardSIRActions Optimize";
  LoadedPdf pdf(tolmark::test::RevisedFontFile({tolmark::test::XRefKind::kTable}).bytes);
  ASSERT_TRUE(pdf.doc());
  unsetenv("DENSOR_DEBUG_OUTPUT");
  ::testing::internal::CaptureStderr();
  const bool bDone =
      CompressPipeline_Run(pdf.doc(), L"", CFX_WideString::FromUTF8(Copy("quiet.pdf").c_str()), nullptr);
  const std::string quiet = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(bDone);
  EXPECT_EQ(quiet.find(kText), std::string::npos) << quiet;
  setenv("DENSOR_DEBUG_OUTPUT", "1", 1);
  ::testing::internal::CaptureStderr();
  DiscardSIRActions(pdf.doc(), 0, 0);
  const std::string asked = ::testing::internal::GetCapturedStderr();
  unsetenv("DENSOR_DEBUG_OUTPUT");
  EXPECT_NE(asked.find(kText), std::string::npos) << asked;
}

// The pages of a file as pdftoppm draws them, one greyscale image each.
std::vector<std::string> Drawn(const std::string& path) {
  std::vector<std::string> pages;
  int status;
  std::string out = tolmark::test::RunTool("pdftoppm -gray -r 36 '" + path + "' '" + path + "'", &status, true);
  EXPECT_EQ(status, 0) << out;
  for (int page = 1; tolmark::test::FileExists(path + "-" + std::to_string(page) + ".pgm"); ++page) {
    const std::string image = path + "-" + std::to_string(page) + ".pgm";
    pages.push_back(tolmark::test::ReadFile(image));
    std::remove(image.c_str());
  }
  return pages;
}

// The pixels of a greyscale image (binary PGM) darker than mid grey.
int DarkPixels(const std::string& pgm) {
  size_t at = 0;
  for (int line = 0; line < 3 && at != std::string::npos; ++line)
    at = pgm.find('\n', at + (line ? 1 : 0));
  int dark = 0;
  for (size_t i = at == std::string::npos ? pgm.size() : at + 1; i < pgm.size(); ++i)
    dark += static_cast<unsigned char>(pgm[i]) < 128;
  return dark;
}

// A page listed twice whose content stream is in the body but left out of the cross-reference
// (/Size 4): the copy of the second listing takes a new number above the content stream's, and
// both pages of the copy draw the content as poppler draws the input.
TEST(PipelineCopies, APageCopyTakesNoNumberTheFileHolds) {
  std::string file = AssemblePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                                  StreamObject("0 0 1 rg 20 20 60 60 re f")});
  const size_t xref = file.find("xref\n0 5\n");
  ASSERT_NE(xref, std::string::npos);
  file.replace(xref, 9, "xref\n0 4\n");
  file.erase(xref + 9 + 4 * 20, 20);
  file.replace(file.find("/Size 5"), 7, "/Size 4");
  const std::string input = Copy("hidden-content.pdf");
  FILE* f = std::fopen(input.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  const std::vector<std::string> expected = Drawn(input);
  ASSERT_EQ(expected.size(), 2u);
  for (const std::string& page : expected)
    ASSERT_GT(DarkPixels(page), 0) << "the input draws no square";

  LoadedPdf pdf(file);
  ASSERT_TRUE(pdf.doc());
  const std::string path = Copy("hidden-content-out.pdf");
  ASSERT_TRUE(CompressPipeline_Run(pdf.doc(), L"", CFX_WideString::FromUTF8(path.c_str()), nullptr));
  ExpectCleanCopy(path, 2);
  const std::vector<std::string> drawn = Drawn(path);
  ASSERT_EQ(drawn.size(), 2u);
  for (size_t i = 0; i < drawn.size(); ++i)
    EXPECT_TRUE(drawn[i] == expected[i]) << "page " << i + 1 << " is not drawn as in the input: " << DarkPixels(drawn[i])
                                         << " dark pixels, not " << DarkPixels(expected[i]);
}

// A file in which no page can be found (qpdf counts none either) is no document to copy: the run
// fails at once, reports nothing and writes nothing.
TEST(PipelineCopies, NoPageNoCopy) {
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";
  const std::vector<std::string> files = {
      AssemblePdf({catalog, "<< /Type /Pages /Kids [] /Count 0 >>"}),
      // A page object that the tree, which claims none, does not list.
      AssemblePdf({catalog, "<< /Type /Pages /Kids [] /Count 0 >>", page}),
      AssemblePdf({"<< /Type /Catalog /Pages 9 0 R >>", page}),
  };
  for (const std::string& file : files) {
    const std::string path = Copy("no-page.pdf");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    int status;
    EXPECT_EQ(std::atoi(tolmark::test::RunTool("qpdf --show-npages '" + path + "'", &status).c_str()), 0) << file;
    LoadedPdf pdf(file);
    ASSERT_TRUE(pdf.doc());
    ASSERT_EQ(pdf.doc()->GetPageCount(), 0);
    const std::string copy = Copy("no-page-out.pdf");
    g_progress.clear();
    EXPECT_FALSE(CompressPipeline_Run(pdf.doc(), L"", CFX_WideString::FromUTF8(copy.c_str()), OnProgress)) << file;
    EXPECT_TRUE(g_progress.empty());
    EXPECT_FALSE(tolmark::test::FileExists(copy)) << file;
  }
}
