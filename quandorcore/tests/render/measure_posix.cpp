// The comparison's measure is strong enough: on the probe page, a text line that is missing, an
// image that is missing, a fill of the wrong colour and the whole picture moved by 1/36 inch (two
// pixels at 72 dpi, four at 150) each break the bounds the corpus test uses, at both
// resolutions; the render itself stays within them.
#include <cstdio>
#include <cstring>

#include "render_support.h"

namespace render_test {
namespace {

struct Box {
  double left, bottom, right, top;  // points
};

// Pixel rectangle of a box in points on a page drawn at dpi (page height h pixels).
void ToPixels(const Box& b, double dpi, int h, int* x0, int* y0, int* x1, int* y1) {
  double s = dpi / 72;
  *x0 = static_cast<int>(b.left * s);
  *x1 = static_cast<int>(b.right * s + 1);
  *y0 = static_cast<int>(h - b.top * s);
  *y1 = static_cast<int>(h - b.bottom * s + 1);
}

void Fill(Picture& p, const Box& b, double dpi, const uint8_t rgb[3]) {
  int x0, y0, x1, y1;
  ToPixels(b, dpi, p.height, &x0, &y0, &x1, &y1);
  for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) std::memcpy(p.At(x, y), rgb, 3);
}

// Where a colour stands inside the box is swapped for another.
void Recolour(Picture& p, const Box& b, double dpi) {
  int x0, y0, x1, y1;
  ToPixels(b, dpi, p.height, &x0, &y0, &x1, &y1);
  for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) std::swap(p.At(x, y)[0], p.At(x, y)[2]);
}

Picture Shifted(const Picture& p, int dx) {
  Picture out = p;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int sx = x - dx;
      const uint8_t white[3] = {255, 255, 255};
      std::memcpy(out.At(x, y), sx >= 0 && sx < p.width ? p.At(sx, y) : white, 3);
    }
  return out;
}

bool Passes(const Picture& ours, const Picture& ref, double dpi) {
  return WithinBounds(Compare(ours, ref, BlockFor(dpi)));
}

TEST(Measure, CatchesMissingTextImagesWrongColoursAndShifts) {
  ASSERT_NE(PDF_LoadSDK(), 0);
  std::string path = tolmark::test::DataPath("quandorcore_render", "probe.pdf");
  Box text{}, rect{}, image{};
  {
    std::string where = tolmark::test::ReadFile(tolmark::test::DataPath("quandorcore_render", "probe.txt"));
    ASSERT_EQ(std::sscanf(where.c_str(), "text %lf %lf %lf %lf rect %lf %lf %lf %lf image %lf %lf %lf %lf", &text.left,
                          &text.bottom, &text.right, &text.top, &rect.left, &rect.bottom, &rect.right, &rect.top,
                          &image.left, &image.bottom, &image.right, &image.top),
              12);
  }
  Document doc(path);
  ASSERT_TRUE(doc.Ok());
  Owned<qndcore::Page> page = doc.Page(0);
  const uint8_t white[3] = {255, 255, 255};
  for (double dpi : {72.0, 150.0}) {
    SCOPED_TRACE(dpi);
    int w, h;
    PixelSize(page.get(), dpi, &w, &h);
    Picture ours = Render(page.get(), w, h), ref;
    ASSERT_TRUE(Pdftoppm(path, 0, w, h, false, &ref));
    EXPECT_TRUE(Passes(ours, ref, dpi));
    Picture noText = ours, noImage = ours, wrongColour = ours;
    Fill(noText, text, dpi, white);
    Fill(noImage, image, dpi, white);
    Recolour(wrongColour, rect, dpi);
    EXPECT_FALSE(Passes(noText, ref, dpi)) << "a missing text line";
    EXPECT_FALSE(Passes(noImage, ref, dpi)) << "a missing image";
    EXPECT_FALSE(Passes(wrongColour, ref, dpi)) << "a wrong colour";
    EXPECT_FALSE(Passes(Shifted(ours, static_cast<int>(std::lround(dpi / 36))), ref, dpi)) << "shifted by 1/36 inch";
  }
  PDF_UnLoadSDK();
}

}  // namespace
}  // namespace render_test
