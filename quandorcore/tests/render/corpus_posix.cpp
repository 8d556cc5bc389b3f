// Every page of documents made at test time by independent tools, rendered by the core at 72 and
// 150 dpi, against pdftoppm's picture of the same page at the same size. The measure and its
// bounds (render_support.h) compare mean colours of blocks of a twelfth of an inch; the probe
// test shows that a text line, an image or a colour that is missing, or the picture moved by
// 1/36 inch, break the bounds, while what anti-aliasing and hinting move does not.
#include <filesystem>

#include "render_support.h"

namespace render_test {
namespace {


const char* const kDocuments[] = {
    "probe.pdf",      "rl_text.pdf",      "rl_vector.pdf", "rl_transparency.pdf", "rl_images.pdf", "rl_form.pdf",
    "gs_shadings.pdf", "cairo_text.pdf", "cairo_vector.pdf", "img2pdf.pdf",         "softmask.pdf",
};

class Corpus : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override { PDF_UnLoadSDK(); }
};

// Every page of the documents at both resolutions against pdftoppm; the figures are printed.
void CompareDocuments(const std::vector<std::string>& paths) {
  std::printf("%-34s %4s %4s %8s %8s\n", "document", "page", "dpi", "worst", "share%");
  for (const std::string& path : paths) {
    std::string name = path.substr(path.find_last_of('/', path.find_last_of('/') - 1) + 1);
    Document doc(path);
    ASSERT_TRUE(doc.Ok()) << name;
    for (int i = 0; i < doc.PageCount(); ++i) {
      Owned<qndcore::Page> page = doc.Page(i);
      for (double dpi : {72.0, 150.0}) {
        int w, h;
        PixelSize(page.get(), dpi, &w, &h);
        Picture ours = Render(page.get(), w, h), ref;
        ASSERT_TRUE(Pdftoppm(path, i, w, h, page->GetRotation() % 2 != 0, &ref)) << name;
        Difference d = Compare(ours, ref, BlockFor(dpi));
        std::printf("%-34s %4d %4d %8.1f %8.3f\n", name.c_str(), i + 1, static_cast<int>(dpi), d.worst, d.Share());
        EXPECT_TRUE(WithinBounds(d)) << name << " page " << i + 1 << " at " << dpi << " dpi: worst block " << d.worst
                                     << " at " << d.worstX << "," << d.worstY << ", " << d.over << " of " << d.blocks
                                     << " blocks over 32";
      }
    }
  }
}

TEST_F(Corpus, EveryPageLooksAsPdftoppmDrawsIt) {
  std::vector<std::string> paths;
  for (const char* name : kDocuments) paths.push_back(tolmark::test::DataPath("quandorcore_render", name));
  CompareDocuments(paths);
}

// The documents the font and image tests make: embedded, substituted, CID and Type 3 fonts;
// images of every colour space, depth, filter and mask.
// Left out, because the outside renderer cannot be the reference there:
// - cjk.pdf: its CJK fonts are not embedded, and which installed face stands in is the system's
//   choice (fontconfig picks another face for pdftoppm than the core's font-folder scan does);
// - dct_grey_called_rgb.pdf: a grey JPEG whose dictionary says DeviceRGB; the core reads the
//   JPEG's own component count and shows it grey, pdftoppm (and mutool) read it as a broken RGB
//   picture.
const char* const kNotComparable[] = {"cjk.pdf", "dct_grey_called_rgb.pdf"};

TEST_F(Corpus, TheFontAndImageFixturesLookAsPdftoppmDrawsThem) {
  std::vector<std::string> paths;
  for (const char* group : {"densor_fonts", "densor_images"})
    for (const auto& entry : std::filesystem::directory_iterator(tolmark::test::DataPath(group)))
      if (entry.path().extension() == ".pdf" &&
          std::find(std::begin(kNotComparable), std::end(kNotComparable), entry.path().filename().string()) ==
              std::end(kNotComparable))
        paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  ASSERT_GT(paths.size(), 40u);
  CompareDocuments(paths);
}

}  // namespace
}  // namespace render_test
