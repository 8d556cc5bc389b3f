// Flattened forms as pdftoppm draws them, next to the forms (grey, 72 dpi, pixels off by more
// than 64 levels): a reportlab form flattened into a new document, and a compression run over
// widgets that do not turn with their turned pages.
#include <cstdlib>
#include <fstream>
#include <string>

#include "pde_flatten.h"
#include "pde_pipeline.h"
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

// Widgets marked not to turn with the page (/F 20: print, no rotate) on pages turned by each
// quarter: viewers draw them upright, the upper-left corner of their rectangle where it was.
// Their appearances are lopsided (a black corner on grey), one is scaled and starts away from
// its origin, one turns its box through its matrix; a widget without the flag on the same pages
// turns with the page. The compression run burns them in, and the copy draws as the form does.
TEST(FlattenWidgets, WidgetsThatDoNotTurnStayUprightOnTurnedPages) {
  const int turns[] = {0, 90, 180, 270, -90, 450};
  const int count = static_cast<int>(sizeof(turns) / sizeof(turns[0]));
  std::vector<std::string> objects = {"", ""};
  std::string kids, fields;
  for (int i = 0; i < count; ++i) {
    const int page = static_cast<int>(objects.size()) + 1;
    const std::string ref = [](int n) { return std::to_string(n) + " 0 R"; }(page);
    kids += ref + " ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Rotate " + std::to_string(turns[i]) +
                      " /Contents " + std::to_string(page + 1) + " 0 R /Annots [" + std::to_string(page + 2) + " 0 R " +
                      std::to_string(page + 4) + " 0 R " + std::to_string(page + 6) + " 0 R " +
                      std::to_string(page + 8) + " 0 R] >>");
    objects.push_back(StreamObject("0 G 2 w 20 20 m 280 20 l S"));
    const struct {
      const char* flags;
      const char* rect;
      const char* box;
      const char* drawing;
    } widgets[] = {
        {"20", "100 50 180 80", "/BBox [0 0 80 30]", "0.6 g 0 0 80 30 re f 0 g 0 20 20 10 re f"},
        {"20", "40 120 80 180", "/BBox [10 10 30 40]", "0.6 g 10 10 20 30 re f 0 g 10 32 8 8 re f"},
        {"20", "200 40 230 100", "/BBox [0 0 60 30] /Matrix [0 1 -1 0 0 0]", "0.6 g 0 0 60 30 re f 0 g 0 22 12 8 re f"},
        {"4", "200 120 260 160", "/BBox [0 0 60 40]", "0.6 g 0 0 60 40 re f 0 g 0 30 15 10 re f"},
    };
    for (const auto& w : widgets) {
      const int annot = static_cast<int>(objects.size()) + 1;
      fields += std::to_string(annot) + " 0 R ";
      objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (w" + std::to_string(annot) + ") /F " +
                        w.flags + " /Rect [" + w.rect + "] /P " + ref + " /AP << /N " + std::to_string(annot + 1) +
                        " 0 R >> >>");
      objects.push_back(StreamObject(w.drawing, std::string(" /Type /XObject /Subtype /Form ") + w.box));
    }
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + "] >> >>";
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  const std::string form = AssemblePdf(objects);
  const std::string source = Data("turned-widgets.pdf");
  std::ofstream(source, std::ios::binary) << form;
  const std::string flat = Data("turned-widgets-flat.pdf");
  std::remove(flat.c_str());
  LoadedPdf pdf(form);
  ASSERT_TRUE(pdf.doc());
  ASSERT_TRUE(CompressPipeline_Run(pdf.doc(), L"", CFX_WideString::FromUTF8(flat.c_str()), nullptr));
  EXPECT_EQ(std::system(("qpdf --check '" + flat + "' > /dev/null 2>&1").c_str()), 0);
  // The widgets are content now: the copy has no annotation left to draw them again.
  EXPECT_NE(std::system(("qpdf --json --json-key=objects '" + flat + "' | grep -q '\"/Widget\"'").c_str()), 0);
  for (int page = 1; page <= count; ++page)
    EXPECT_LE(DifferingShare(source, flat, page), 0.001) << "turned " << turns[page - 1];
}
