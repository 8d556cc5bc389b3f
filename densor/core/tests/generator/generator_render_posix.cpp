// Every page of documents drawn by reportlab and Ghostscript, its content written anew by the
// generator: the copy passes `qpdf --check` and pdftoppm draws each page within 0.5% of the
// original's pixels (grey, 72 dpi, a pixel differing when it is off by more than 64 levels).
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "generator_support.h"
#include "test_paths.h"

using namespace generator_test;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new GeneratorEnvironment);

// Resolves a name in the densor_generator data folder, where both inputs and written copies live.
std::string Data(const std::string& name) {
  return tolmark::test::DataPath("densor_generator", name);
}

// A grey image read from a PGM file: width, height and the raw pixel bytes.
struct Gray {
  int width = 0;
  int height = 0;
  std::string pixels;
};

// Page n (1-based) drawn by pdftoppm in grey.
Gray Render(const std::string& pdf, int page, const std::string& prefix) {
  // -f and -l pick one page, and -singlefile writes prefix.pgm with no page suffix; the paths are
  // single-quoted for the shell.
  std::string cmd = "pdftoppm -gray -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                    " -singlefile '" + pdf + "' '" + prefix + "' 2>/dev/null";
  Gray out;
  // A failed command returns an empty image, which DifferingShare counts as fully different.
  if (std::system(cmd.c_str()) != 0)
    return out;
  std::string file = tolmark::test::ReadFile(prefix + ".pgm");
  int maxval = 0, consumed = 0;
  // %n stores how many characters the header took; the +1 below skips the one whitespace byte that
  // ends a PGM header before the pixels.
  if (std::sscanf(file.c_str(), "P5 %d %d %d%n", &out.width, &out.height, &maxval, &consumed) != 3)
    return Gray();
  out.pixels = file.substr(static_cast<size_t>(consumed) + 1);
  return out;
}

double DifferingShare(const Gray& a, const Gray& b) {
  // Differing sizes or no pixels give 1.0, so a failed render fails the bound. Otherwise 480,000
  // pixels allow up to 2,400 differing.
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty())
    return 1.0;
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    int d = static_cast<unsigned char>(a.pixels[i]) - static_cast<unsigned char>(b.pixels[i]);
    if (d > 64 || d < -64)
      ++differing;
  }
  return static_cast<double>(differing) / static_cast<double>(a.pixels.size());
}

class RegeneratedPages : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(RegeneratedPages, DrawLikeTheOriginal) {
  std::string source = Data(GetParam());
  std::string copy = Data(std::string("regenerated-") + GetParam());
  int pages = 0;
  {
    CPDF_Parser parser;
    // StartParse returns 0 on success.
    ASSERT_EQ(parser.StartParse(CFX_WideString::FromUTF8(source.c_str()).c_str()), 0u);
    CPDF_Document* pDoc = parser.GetDocument();
    pages = pDoc->GetPageCount();
    ASSERT_GT(pages, 0);
    for (int i = 0; i < pages; ++i) {
      CPDF_Page page;
      page.Load(pDoc, pDoc->GetPage(i), FALSE);
      page.ParseContent();
      // Each page's content is parsed and then written anew by the generator before the creator
      // saves the document.
      CPDF_ContentGenerator(&page).GenerateContent();
    }
    CPDF_Creator creator(pDoc);
    ASSERT_TRUE(creator.Create(CFX_WideString::FromUTF8(copy.c_str()).c_str(), 0));
  }
  EXPECT_EQ(std::system(("qpdf --check '" + copy + "' > /dev/null 2>&1").c_str()), 0);
  for (int i = 1; i <= pages; ++i) {
    // Both renders reuse the same two prefixes, so each page overwrites the previous page's
    // images.
    Gray a = Render(source, i, Data("source-page"));
    Gray b = Render(copy, i, Data("copy-page"));
    double share = DifferingShare(a, b);
    EXPECT_LE(share, 0.005) << GetParam() << " page " << i << ": " << share * 100 << "% of the pixels differ";
  }
}

// Each named file runs the test once.
INSTANTIATE_TEST_SUITE_P(Fixtures, RegeneratedPages, ::testing::Values("reportlab.pdf", "gs.pdf", "gstate.pdf"));
