// A whole compression run over hand-built documents: what it removes and keeps, and what it
// reports.
#include <cstdio>
#include <filesystem>

#include "pde_output_check.h"
#include "pde_pipeline.h"
#include "pipeline_support.h"
#include "test_paths.h"

using namespace pipeline_test;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new PipelineEnvironment);

std::vector<int> g_progress;
void DENSOR_CALL OnProgress(int percent) {
  g_progress.push_back(percent);
}

CFX_WideString Output(const char* name) {
  std::string path = tolmark::test::DataPath("compressor_pipeline", name);
  std::remove(path.c_str());
  return CFX_WideString::FromUTF8(tolmark::test::HostPath(path).c_str());
}

}  // namespace

TEST(Pipeline, RemovesWhatACompressedCopyDoesNotKeep) {
  LoadedPdf pdf(AssemblePdf(
      {
          // 1 catalog
          "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [12 0 R] /DA (/Helv 0 Tf 0 g) >> /PieceInfo 5 0 R "
          "/Names << /JavaScript 6 0 R /EmbeddedFiles 7 0 R /Renditions 8 0 R >> /Outlines 9 0 R /Metadata 10 0 R "
          "/ViewerPreferences << /PrintScaling /None /Direction /L2R >> /AA << /WC << /S /JavaScript /JS (x) >> >> "
          "/OpenAction [3 0 R /Fit] >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          // 3 the page
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Thumb 11 0 R /PieceInfo 5 0 R "
          "/AA << /O << /S /JavaScript /JS (p) >> >> /Annots [12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R] >>",
          StreamObject("0 0 100 100 re f"),
          "<< /App << /Private (x) >> >>",
          "<< /Names [(s) << /S /JavaScript /JS (y) >>] >>",
          "<< /Names [(f) << /Type /Filespec /F (a.txt) >>] >>",
          "<< /Names [] >>",
          "<< /Type /Outlines /First 20 0 R /Last 20 0 R /Count 1 >>",
          StreamObject("<x/>", " /Type /Metadata /Subtype /XML"),
          StreamObject("", " /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8"),
          // 12 a text field with a submit action, drawn from its appearance 21
          "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /V (Hello) /Rect [10 150 110 170] /AP << /N 21 0 R >> "
          "/A << /S /SubmitForm /F (http://example.com) >> >>",
          "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Popup 14 0 R >>",
          "<< /Type /Annot /Subtype /Popup /Rect [0 0 50 50] /Parent 13 0 R >>",
          "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS << /F (a.txt) >> >>",
          "<< /Type /Annot /Subtype /Screen /Rect [0 0 10 10] >>",
          "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /Launch /F (x.exe) >> >>",
          "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (http://example.com) >> >>",
          "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [3 0 R /Fit] >>",
          "<< /Title (one) /Parent 9 0 R /Dest [3 0 R /Fit] >>",
          StreamObject("0 0 1 rg 0 0 100 20 re f", " /Type /XObject /Subtype /Form /BBox [0 0 100 20]"),
          "<< /Title (info) >>",
      },
      " /Info 22 0 R"));
  ASSERT_TRUE(pdf.doc());
  CPDF_Document* pDoc = pdf.doc();
  g_progress.clear();
  ASSERT_TRUE(CompressPipeline_Run(pDoc, L"", Output("removed.pdf"), OnProgress));
  EXPECT_EQ(g_progress, (std::vector<int>{10, 70, 70, 80, 100}));
  CPDF_Dictionary* pRoot = pDoc->GetRoot();
  for (const char* key : {"AcroForm", "PieceInfo", "Outlines", "Metadata"})
    EXPECT_FALSE(pRoot->KeyExist(key) && pRoot->GetElementValue(key)) << key;
  // Direct scripts stay as dictionaries that no longer say what to do.
  EXPECT_FALSE(pRoot->GetDict("AA")->GetDict("WC")->KeyExist("S"));
  EXPECT_FALSE(pRoot->GetDict("ViewerPreferences")->KeyExist("PrintScaling"));
  EXPECT_TRUE(pRoot->GetDict("ViewerPreferences")->KeyExist("Direction"));
  EXPECT_TRUE(pRoot->KeyExist("OpenAction"));
  CPDF_Dictionary* pNames = pRoot->GetDict("Names");
  for (const char* key : {"JavaScript", "EmbeddedFiles", "Renditions"})
    EXPECT_FALSE(pNames && pNames->KeyExist(key)) << key;
  EXPECT_FALSE(HasInfoDictionary(pDoc));
  CPDF_Dictionary* pPage = pDoc->GetPage(0);
  for (const char* key : {"Thumb", "PieceInfo"})
    EXPECT_FALSE(pPage->KeyExist(key) && pPage->GetElementValue(key)) << key;
  EXPECT_FALSE(pPage->GetDict("AA")->GetDict("O")->KeyExist("S"));
  // The links stay (the one that launched a program does nothing now), in reverse order; the
  // field is part of the content.
  EXPECT_EQ(Refs(pPage->GetArray("Annots")), (std::vector<FX_DWORD>{19, 18, 17}));
  EXPECT_FALSE(Dict(pDoc, 17)->GetDict("A")->KeyExist("S"));
  CPDF_Dictionary* pXObjects = pPage->GetDict("Resources")->GetDict("XObject");
  ASSERT_TRUE(pXObjects && pXObjects->GetStream("FFT0"));
  EXPECT_NE(Data(pXObjects->GetStream("FFT0")).find("/F0 Do"), std::string::npos);
  for (FX_DWORD gone : {5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 20u, 22u})
    EXPECT_FALSE(Exists(pDoc, gone)) << gone;
}

// The outlines go, and with them any page mode that would open the copy on their empty panel;
// other modes stay.
TEST(Pipeline, PageModesThatShowTheOutlinesGoWithThem) {
  struct Case {
    const char* catalog;
    const char* pageMode;       // left in the catalog, or "" for none
    const char* nonFullScreen;  // left in the viewer preferences, or "" for none
  } cases[] = {
      {"/PageMode /UseOutlines", "", ""},
      {"/PageMode /UseThumbs", "UseThumbs", ""},
      {"/PageMode /FullScreen /ViewerPreferences << /NonFullScreenPageMode /UseOutlines >>", "FullScreen", ""},
      {"/PageMode /FullScreen /ViewerPreferences << /NonFullScreenPageMode /UseThumbs >>", "FullScreen", "UseThumbs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.catalog);
    LoadedPdf pdf(AssemblePdf({
        std::string("<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R ") + c.catalog + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
        "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>",
        "<< /Title (one) /Parent 4 0 R /Dest [3 0 R /Fit] >>",
    }));
    ASSERT_TRUE(pdf.doc());
    ASSERT_TRUE(CompressPipeline_Run(pdf.doc(), L"", Output("page-mode.pdf"), nullptr));
    CPDF_Dictionary* pRoot = pdf.doc()->GetRoot();
    EXPECT_FALSE(pRoot->GetDict("Outlines"));
    EXPECT_STREQ(pRoot->GetString("PageMode").c_str(), c.pageMode);
    CPDF_Dictionary* pPrefs = pRoot->GetDict("ViewerPreferences");
    EXPECT_STREQ(pPrefs ? pPrefs->GetString("NonFullScreenPageMode").c_str() : "", c.nonFullScreen);
  }
}

TEST(Pipeline, ZeroPagesAndFailedWrites) {
  {
    // No page: the run refuses the document before doing anything, and writes nothing.
    LoadedPdf pdf(AssemblePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
    ASSERT_TRUE(pdf.doc());
    g_progress.clear();
    EXPECT_FALSE(CompressPipeline_Run(pdf.doc(), L"", Output("empty.pdf"), OnProgress));
    EXPECT_TRUE(g_progress.empty());
    EXPECT_FALSE(tolmark::test::FileExists(tolmark::test::DataPath("compressor_pipeline", "empty.pdf")));
  }
  const std::string one = pages_test::OnePagePdf("0 0 10 10 re f");
  // No path to write to: the run ends without 100 and says it failed.
  LoadedPdf pdf(one);
  g_progress.clear();
  EXPECT_FALSE(CompressPipeline_Run(pdf.doc(), L"", CFX_WideString(), OnProgress));
  EXPECT_EQ(g_progress, (std::vector<int>{10, 70, 70, 80}));
  // Without a progress function nothing is reported.
  LoadedPdf quiet(one);
  g_progress.clear();
  EXPECT_TRUE(CompressPipeline_Run(quiet.doc(), L"", Output("quiet.pdf"), nullptr));
  EXPECT_TRUE(g_progress.empty());
}

// A copy that does not open with the source's page count fails the run: nothing is left of it,
// and a file already at the output stays as it was.
TEST(Pipeline, ACopyWithOtherPagesIsNotKept) {
  LoadedPdf pdf(pages_test::OnePagePdf("0 0 10 10 re f"));
  ASSERT_TRUE(pdf.doc());
  const std::string path = tolmark::test::DataPath("compressor_pipeline", "checked.pdf");
  CFX_WideString output = Output("checked.pdf");
  EXPECT_FALSE(CompressPipeline_WriteCheckedCopy(pdf.doc(), output, 2));
  EXPECT_FALSE(tolmark::test::FileExists(path));
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("older", f);
  std::fclose(f);
  EXPECT_FALSE(CompressPipeline_WriteCheckedCopy(pdf.doc(), output, 0));
  EXPECT_EQ(tolmark::test::ReadFile(path), "older");
  EXPECT_TRUE(CompressPipeline_WriteCheckedCopy(pdf.doc(), output, 1));
  LoadedPdf copy(tolmark::test::ReadFile(path));
  ASSERT_TRUE(copy.doc());
  EXPECT_EQ(copy.doc()->GetPageCount(), 1);
  // No temporary file is left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(tolmark::test::DataPath("compressor_pipeline", "")))
    EXPECT_EQ(entry.path().filename().string().find("~densor"), std::string::npos) << entry.path();
}
