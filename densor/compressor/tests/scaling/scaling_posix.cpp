// The compression run (the library's exports: open, compress, close) on documents of each shape
// at a size and at four times that size: the work must grow about fourfold, not sixteenfold. The
// work is the calling thread's CPU time, the lesser of two runs at each size, so that a busy
// machine neither fails nor passes the check by chance. The larger copy of each shape is then
// checked: qpdf finds nothing wrong, the pages, links and array elements are all there, and the first
// page keeps the fonts it uses only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "cpu_time.h"
#include "densor.h"
#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "pdf_shapes.h"
#include "run_tool.h"
#include "test_paths.h"

using tolmark::test::PdfShape;

namespace {

class DensorEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ZQSHRINK_InitEnv(); }
  void TearDown() override { ZQSHRINK_FreeEnv(); }
};

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new DensorEnvironment);

std::wstring Wide(const std::string& s) {
  return std::wstring(s.begin(), s.end());
}

struct Case {
  PdfShape shape;
  int n;  // the smaller size; the larger is four times as much
};

std::string Path(const Case& c, int n, const char* what) {
  return tolmark::test::DataPath("compressor_scaling", std::string(tolmark::test::ShapeName(c.shape)) + "-" +
                                                             std::to_string(n) + what + ".pdf");
}

// CPU seconds of one whole run on the file, or a negative number when it failed. The run's
// diagnostic line for every page goes nowhere.
double CompressSeconds(const std::string& in, const std::string& out) {
  std::remove(out.c_str());
  std::fflush(stderr);
  const int saved = dup(2);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  close(null);
  tolmark::test::CpuTimer timer;
  void* doc = ZQSHRINK_OpenDocument(Wide(in).c_str(), nullptr);
  const int ok = doc ? ZQSHRINK_DoOptimze(doc, L"", Wide(out).c_str(), nullptr) : 0;
  QSHRINK_CloseDocument(doc);
  const double seconds = timer.Seconds();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  return ok ? seconds : -1;
}

// The parsed copy: its pages, the annotations and fonts of its first page and the length of the
// catalog's array of nulls. The fonts shape holds as many fonts as pages, none the same as
// another: the search for duplicates must not compare each with each. The resources shape lists
// them all in one dictionary, half of them unused: neither the look-up of each name nor the
// removal of each unused entry may scan the whole dictionary; where the fonts are alike, the
// entries left all name one of them. The widgets of the widgets shape are drawn into a form of the
// page: fonts and drawn forms are counted on the page and in its forms.
struct Copy {
  int pages = -1, annots = -1, nulls = -1, fonts = -1, drawn = -1, fontObjects = -1;
};

// Entries of a category of the resources, and of the resources of the forms they list.
int CountResources(CPDF_Dictionary* pResources, const char* category, int depth = 0) {
  CPDF_Dictionary* pEntries = pResources ? pResources->GetDict(category) : nullptr;
  int count = pEntries ? pEntries->GetCount() : 0;
  CPDF_Dictionary* pForms = pResources ? pResources->GetDict("XObject") : nullptr;
  FX_POSITION pos = pForms && depth == 0 ? pForms->GetStartPos() : nullptr;
  while (pos) {
    CFX_ByteString name;
    CPDF_Object* pForm = pForms->GetNextElement(pos, name);
    CPDF_Dictionary* pDict = pForm ? pForm->GetDict() : nullptr;
    if (pDict && pDict->GetString("Subtype") == "Form")
      count += CountResources(pDict->GetDict("Resources"), category, depth + 1);
  }
  return count;
}

Copy ReadCopy(const std::string& path) {
  Copy copy;
  CPDF_Parser parser;
  if (parser.StartParse(Wide(path).c_str(), false) != 0)
    return copy;
  CPDF_Document* pDoc = parser.GetDocument();
  copy.pages = pDoc->GetPageCount();
  CPDF_Dictionary* pPage = pDoc->GetPage(0);
  CPDF_Array* pAnnots = pPage ? pPage->GetArray("Annots") : nullptr;
  copy.annots = pAnnots ? pAnnots->GetCount() : 0;
  CPDF_Dictionary* pResources = pPage ? pPage->GetDict("Resources") : nullptr;
  copy.fonts = CountResources(pResources, "Font");
  std::set<FX_DWORD> fontObjects;
  CPDF_Dictionary* pFonts = pResources ? pResources->GetDict("Font") : nullptr;
  for (FX_POSITION pos = pFonts ? pFonts->GetStartPos() : nullptr; pos;) {
    CFX_ByteString name;
    CPDF_Object* pFont = pFonts->GetNextElement(pos, name);
    fontObjects.insert(pFont && pFont->IsReference() ? pFont->AsReference()->GetRefObjNum() : 0);
  }
  copy.fontObjects = static_cast<int>(fontObjects.size());
  // The forms the page draws, less the one that holds its own content once widgets are drawn.
  CPDF_Dictionary* pForms = pResources ? pResources->GetDict("XObject") : nullptr;
  copy.drawn = CountResources(pResources, "XObject") - (pForms ? pForms->GetCount() : 0);
  CPDF_Array* pNulls = pDoc->GetRoot() ? pDoc->GetRoot()->GetArray("Nulls") : nullptr;
  copy.nulls = pNulls ? pNulls->GetCount() : 0;
  parser.CloseParser(false);
  return copy;
}

class Scaling : public ::testing::TestWithParam<Case> {};

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long StatusKilobytes(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, std::strlen(key), key) == 0 && line[std::strlen(key)] == ':')
      return std::atol(line.c_str() + std::strlen(key) + 1);
  }
  return -1;
}

// One page and an object numbered objnum, found by scanning a file without a cross-reference or
// listed by a valid cross-reference stream (and used by nothing).
std::string HighNumberedFile(FX_DWORD objnum, bool listed) {
  std::string file = "%PDF-1.7\n";
  const std::string bodies[] = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>", "<</Unused true>>"};
  size_t at[4];
  for (int i = 0; i < 4; ++i) {
    at[i] = file.size();
    file += std::to_string(i < 3 ? i + 1 : objnum) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  if (!listed)
    return file + "trailer\n<</Root 1 0 R>>\n%%EOF\n";
  const size_t xref = file.size();
  auto entry = [](int type, size_t offset) {
    std::string e(1, static_cast<char>(type));
    for (int shift = 24; shift >= 0; shift -= 8)
      e += static_cast<char>((offset >> shift) & 0xFF);
    return e + std::string(1, '\0');
  };
  std::string data = entry(0, 0) + entry(1, at[0]) + entry(1, at[1]) + entry(1, at[2]) + entry(1, xref) + entry(1, at[3]);
  return file + "4 0 obj\n<</Type/XRef/Size " + std::to_string(objnum + 1) + "/Root 1 0 R/W[1 4 1]/Index[0 5 " +
         std::to_string(objnum) + " 1]/Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
         "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

}  // namespace

// A file of a few hundred bytes that names one object in the millions costs what the file holds:
// the run's time, the memory it takes on top of what the process held and the copies it and a
// save with a table write are about the same for a number four times as high. (Object 16,000,000 took 4.7 s and 586 MB, and
// the copy carried an entry for every number below it: 187 KB.)
TEST(HighObjectNumbers, CostFollowsTheFileNotTheNumber) {
  std::filesystem::create_directories(tolmark::test::DataPath("compressor_scaling"));
  for (bool listed : {false, true}) {
    const FX_DWORD numbers[2] = {4000000, 16000000};
    double seconds[2];
    long kilobytes[2];
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(std::string(listed ? "listed" : "found by scanning") + ", object " + std::to_string(numbers[i]));
      const std::string in = tolmark::test::DataPath("compressor_scaling", "high-" + std::to_string(i) + ".pdf");
      const std::string out = tolmark::test::DataPath("compressor_scaling", "high-" + std::to_string(i) + "-out.pdf");
      std::ofstream(in, std::ios::binary) << HighNumberedFile(numbers[i], listed);
      // The peak is counted from here ("5" resets it).
      std::ofstream("/proc/self/clear_refs") << "5";
      const long before = StatusKilobytes("VmRSS");
      seconds[i] = CompressSeconds(in, out);
      kilobytes[i] = StatusKilobytes("VmHWM") - before;
      ASSERT_GE(seconds[i], 0);
      // A save with a table as well (the editor's).
      const std::string table = tolmark::test::DataPath("compressor_scaling", "high-" + std::to_string(i) + "-table.pdf");
      CPDF_Parser parser;
      ASSERT_EQ(parser.StartParse(Wide(in).c_str()), 0u);
      tolmark::test::CpuTimer timer;
      {
        CPDF_Creator creator(parser.GetDocument());
        ASSERT_TRUE(creator.Create(Wide(table).c_str(), 0));
      }
      // Its table has a line for each object written; walking every number below the highest
      // took 60 ms at 16,000,000.
      EXPECT_LT(timer.Seconds(), tolmark::test::CpuLimit(0.03));
      for (const std::string& copy : {out, table}) {
        EXPECT_LT(std::filesystem::file_size(copy), 4096u) << copy;
        int status = -1;
        const std::string check = tolmark::test::RunTool("qpdf --check '" + copy + "'", &status, true);
        EXPECT_EQ(status, 0) << check;
      }
    }
    EXPECT_LT(seconds[1], 2 * seconds[0] + tolmark::test::CpuLimit(0.2)) << seconds[0] << " s, then " << seconds[1];
    EXPECT_LT(kilobytes[1], kilobytes[0] + 32 * 1024) << kilobytes[0] << " KB, then " << kilobytes[1];
  }
}

TEST_P(Scaling, WorkGrowsInProportionAndTheCopyIsWhole) {
  const Case c = GetParam();
  // Sanitizer builds run the same code several times slower: a quarter of the size keeps their
  // run short, and the growth still shows.
  const int n = tolmark::test::CpuLimit(1) > 1 ? c.n / 4 : c.n;
  const int sizes[] = {n, 4 * n};
  double best[2] = {1e9, 1e9};
  std::filesystem::create_directories(tolmark::test::DataPath("compressor_scaling"));
  for (int i = 0; i < 2; ++i) {
    std::ofstream(Path(c, sizes[i], ""), std::ios::binary) << tolmark::test::ShapePdf(c.shape, sizes[i]);
  }
  // Each size twice, alternately, so that a slow spell of the machine does not fall on one size.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 2; ++i) {
      const double seconds = CompressSeconds(Path(c, sizes[i], ""), Path(c, sizes[i], "-out"));
      ASSERT_GE(seconds, 0) << "size " << sizes[i];
      best[i] = std::min(best[i], seconds);
    }
  }
  // Linear work makes this about 4 (a little less, as the run has a fixed part); work that grows
  // with the square of the size makes it about 16.
  const double growth = best[1] / std::max(best[0], 1e-3);
  EXPECT_LT(growth, 8.0) << tolmark::test::ShapeName(c.shape) << ": " << best[0] << " s at " << sizes[0] << ", "
                         << best[1] << " s at " << sizes[1];

  const std::string out = Path(c, sizes[1], "-out");
  int status = -1;
  const std::string check = tolmark::test::RunTool("qpdf --check '" + out + "'", &status, true);
  EXPECT_EQ(status, 0) << check;
  const Copy copy = ReadCopy(out);
  EXPECT_EQ(copy.pages, c.shape == PdfShape::kPages || c.shape == PdfShape::kFonts ? sizes[1] : 1);
  EXPECT_EQ(copy.annots, c.shape == PdfShape::kLinks ? sizes[1] : 0);
  EXPECT_EQ(copy.nulls, c.shape == PdfShape::kArray ? sizes[1] : 0);
  EXPECT_EQ(copy.drawn, c.shape == PdfShape::kWidgets ? sizes[1] : 0);
  // The first page keeps the fonts it uses and loses those it does not.
  const bool manyFonts = c.shape == PdfShape::kResources || c.shape == PdfShape::kSameFonts;
  EXPECT_EQ(copy.fonts, manyFonts ? sizes[1] / 2 : 1);
  if (manyFonts) {
    EXPECT_EQ(copy.fontObjects, c.shape == PdfShape::kResources ? sizes[1] / 2 : 1);
  }
  const std::string npages = tolmark::test::RunTool("qpdf --show-npages '" + out + "'", &status);
  EXPECT_EQ(std::atoi(npages.c_str()), copy.pages) << npages;
}

INSTANTIATE_TEST_SUITE_P(Shapes, Scaling,
                         ::testing::Values(Case{PdfShape::kPages, 3000}, Case{PdfShape::kLinks, 2000},
                                           Case{PdfShape::kArray, 100000}, Case{PdfShape::kFonts, 2000},
                                           Case{PdfShape::kResources, 2000}, Case{PdfShape::kWidgets, 1000},
                                           Case{PdfShape::kSameFonts, 2000}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(tolmark::test::ShapeName(info.param.shape));
                         });
