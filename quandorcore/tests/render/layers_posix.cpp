// Optional content: the layered page of make-fixtures.py (groups on and off under the default
// configuration, the four membership policies, visibility expressions, nested marks, and the
// "OC" of a form, images and annotations) draws as pdftoppm draws it, and what must be hidden is
// white.
#include "render_support.h"

namespace render_test {
namespace {

class Layers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override { PDF_UnLoadSDK(); }
};

TEST_F(Layers, HiddenContentIsNotDrawn) {
  std::string path = tolmark::test::DataPath("quandorcore_render", "layers.pdf");
  Document doc(path);
  ASSERT_TRUE(doc.Ok());
  auto page = doc.Page(0);
  for (double dpi : {72.0, 150.0}) {
    int w = 0, h = 0;
    PixelSize(page.get(), dpi, &w, &h);
    Picture ours = Render(page.get(), w, h), ref;
    ASSERT_TRUE(Pdftoppm(path, 0, w, h, false, &ref));
    Difference d = Compare(ours, ref, BlockFor(dpi));
    EXPECT_TRUE(WithinBounds(d)) << dpi << " dpi: worst block " << d.worst << " at " << d.worstX << "," << d.worstY;
    // The middle of each square (page points, origin bottom left) and whether it shows.
    struct Spot {
      const char* what;
      int x, y;
      bool shown;
    };
    const Spot spots[] = {
        {"group on", 20, 200, true},          {"group off", 100, 200, false},
        {"all of on and off", 180, 200, false}, {"any of on and off", 260, 200, true},
        {"on and not off", 20, 110, true},    {"off or not third", 100, 110, false},
        {"nested on, off", 180, 110, false},  {"form of off", 260, 110, false},
        {"image of on", 20, 20, true},        {"image of off", 100, 20, false},
        {"annotation of on", 180, 20, true},  {"annotation of off", 260, 20, false},
        {"any off of on, off", 340, 200, true}, {"any off of on, third", 420, 200, false},
        {"all off of on, off", 340, 110, false}, {"all off of off", 420, 110, true},
    };
    for (const Spot& s : spots) {
      int px = static_cast<int>((s.x + 30) * dpi / 72), py = static_cast<int>((300 - s.y - 30) * dpi / 72);
      const uint8_t* p = ours.At(px, py);
      bool white = p[0] > 240 && p[1] > 240 && p[2] > 240;
      EXPECT_EQ(!white, s.shown) << s.what << " at " << dpi << " dpi";
    }
  }
}

}  // namespace
}  // namespace render_test
