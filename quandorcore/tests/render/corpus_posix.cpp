// Every page of documents made at test time by independent tools, rendered by the core at 72 and
// 150 dpi, against pdftoppm's picture of the same page at the same size. The measure (see
// render_support.h) compares mean colours of blocks of a twelfth of an inch; the probe test
// shows that a text line, an image or a colour that is missing, or an object moved by two
// pixels, break the thresholds below, while what anti-aliasing and hinting move does not.
#include "render_support.h"

namespace render_test {
namespace {

// No block may differ by more than the worst-block bound of its resolution (blocks are six pixels
// at 72 dpi and twelve at 150, so an edge moved by two pixels changes them by a third and a sixth
// of the edge's contrast), and at most kShare percent of the blocks by more than 32.
double WorstBound(double dpi) { return dpi < 100 ? 48 : 32; }
constexpr double kShare = 1.0;

const char* const kDocuments[] = {
    "probe.pdf",      "rl_text.pdf",      "rl_vector.pdf", "rl_transparency.pdf", "rl_images.pdf", "rl_form.pdf",
    "gs_shadings.pdf", "cairo_text.pdf", "cairo_vector.pdf", "img2pdf.pdf",         "softmask.pdf",
};

class Corpus : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override { PDF_UnLoadSDK(); }
};

TEST_F(Corpus, EveryPageLooksAsPdftoppmDrawsIt) {
  std::printf("%-22s %4s %4s %8s %8s\n", "document", "page", "dpi", "worst", "share%");
  for (const char* name : kDocuments) {
    std::string path = tolmark::test::DataPath("quandorcore_render", name);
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
        std::printf("%-22s %4d %4d %8.1f %8.3f\n", name, i + 1, static_cast<int>(dpi), d.worst, d.share);
        EXPECT_LE(d.worst, WorstBound(dpi)) << name << " page " << i + 1 << " at " << dpi << " dpi, worst block at "
                                   << d.worstX << "," << d.worstY;
        EXPECT_LE(d.share, kShare) << name << " page " << i + 1 << " at " << dpi << " dpi";
      }
    }
  }
}

}  // namespace
}  // namespace render_test
