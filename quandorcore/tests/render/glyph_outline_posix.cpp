// Text drawn through glyph paths (a glyph too large for a mask, stroked text, text as a clip)
// follows the glyph's outline to a small fraction of a pixel, as large as it is drawn: each page of a document made here,
// with DejaVu Sans embedded, is compared pixel by pixel with the outline that FreeType gives in
// font units, filled or stroked by cairo directly in device space.
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "pdf_file.h"
#include "render_support.h"

namespace render_test {
namespace {

const char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Pages of kPage x kPage points drawn at kScale pixels a point; the glyph stands at (kX, kY) at
// kSize points, kSize * kScale = 320 pixels to the em (past the largest glyph drawn from masks).
constexpr double kPage = 100, kScale = 4, kX = 10, kY = 20, kSize = 80, kPen = 2;

struct Case {
  const char* what;
  const char* content;
  bool stroke;
};

const Case kCases[] = {
    {"a filled glyph of 320 pixels", "BT /F1 80 Tf 10 20 Td (S) Tj ET", false},
    {"a stroked glyph", "2 w BT /F1 80 Tf 1 Tr 10 20 Td (S) Tj ET", true},
    {"a glyph clipping a fill", "BT /F1 80 Tf 7 Tr 10 20 Td (S) Tj ET 0 0 100 100 re f", false},
};

std::string MakeDocument(const std::string& font) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  const int fontObject = 3 + 2 * static_cast<int>(std::size(kCases));
  for (const Case& c : kCases) {
    int page = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << /F1 " +
                      std::to_string(fontObject) + " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(std::strlen(c.content)) + " >>\nstream\n" + c.content +
                      "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(std::size(kCases)) + " >>";
  objects.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding "
                    "/FontDescriptor " + std::to_string(fontObject + 1) + " 0 R >>");
  objects.push_back("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                    "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 " +
                    std::to_string(fontObject + 2) + " 0 R >>");
  objects.push_back("<< /Length " + std::to_string(font.size()) + " /Length1 " + std::to_string(font.size()) +
                    " >>\nstream\n" + font + "\nendstream");
  return tolmark::test::AssemblePdf(objects);
}

// The outline of "S" in font units, placed on the device as the pages place it.
struct OutlineToDevice {
  cairo_t* cr;
  double perUnit;
  double lastX = 0, lastY = 0;
  void Point(const FT_Vector* v, double* x, double* y) const {
    *x = kScale * (kX + v->x * perUnit);
    *y = kScale * (kPage - kY - v->y * perUnit);
  }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineToDevice*>(user);
  s->Point(to, &s->lastX, &s->lastY);
  cairo_close_path(s->cr);
  cairo_move_to(s->cr, s->lastX, s->lastY);
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineToDevice*>(user);
  s->Point(to, &s->lastX, &s->lastY);
  cairo_line_to(s->cr, s->lastX, s->lastY);
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineToDevice*>(user);
  double cx, cy, x, y;
  s->Point(control, &cx, &cy);
  s->Point(to, &x, &y);
  cairo_curve_to(s->cr, s->lastX + 2.0 / 3 * (cx - s->lastX), s->lastY + 2.0 / 3 * (cy - s->lastY),
                 x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), x, y);
  s->lastX = x, s->lastY = y;
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineToDevice*>(user);
  double x1, y1, x2, y2;
  s->Point(c1, &x1, &y1);
  s->Point(c2, &x2, &y2);
  s->Point(to, &s->lastX, &s->lastY);
  cairo_curve_to(s->cr, x1, y1, x2, y2, s->lastX, s->lastY);
  return 0;
}

// The exact outline's picture: filled, or stroked with the pages' pen.
Picture Exact(FT_Face face, bool stroke) {
  const int side = static_cast<int>(kPage * kScale);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  OutlineToDevice sink{cr, kSize / face->units_per_EM};
  FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  EXPECT_EQ(FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink), 0);
  cairo_close_path(cr);
  if (stroke) {
    cairo_set_line_width(cr, kPen * kScale);
    cairo_set_miter_limit(cr, 10);
    cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  }
  cairo_surface_flush(surface);
  Picture p;
  p.width = p.height = side;
  p.rgb.resize(static_cast<size_t>(side) * side * 3);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      uint32_t pixel = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
      uint8_t* d = p.At(x, y);
      d[0] = pixel >> 16 & 0xFF, d[1] = pixel >> 8 & 0xFF, d[2] = pixel & 0xFF;
    }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return p;
}

TEST(GlyphOutline, PathDrawnTextFollowsTheOutline) {
  std::string font = tolmark::test::ReadFile(kFontFile);
  ASSERT_FALSE(font.empty());
  std::string path = ::testing::TempDir() + "glyph-outline-" + std::to_string(getpid()) + ".pdf";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string pdf = MakeDocument(font);
    ASSERT_EQ(std::fwrite(pdf.data(), 1, pdf.size(), f), pdf.size());
    std::fclose(f);
  }
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, kFontFile, 0, &face), 0);
  ASSERT_EQ(FT_Load_Char(face, 'S', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
  ASSERT_NE(PDF_LoadSDK(), 0);
  {
    Document doc(path);
    ASSERT_TRUE(doc.Ok());
    ASSERT_EQ(doc.PageCount(), static_cast<int>(std::size(kCases)));
    for (size_t i = 0; i < std::size(kCases); ++i) {
      SCOPED_TRACE(kCases[i].what);
      Owned<qndcore::Page> page = doc.Page(static_cast<int>(i));
      int w, h;
      PixelSize(page.get(), 72 * kScale, &w, &h);
      Picture ours = Render(page.get(), w, h), exact = Exact(face, kCases[i].stroke);
      ASSERT_EQ(ours.width, exact.width);
      ASSERT_EQ(ours.height, exact.height);
      // Cairo flattens curves to a tenth of a pixel, and the two flatten points that differ in
      // their last bits: an edge may move by that much here and there (about 30 levels), not by
      // a quarter of a pixel, and the area between the pictures (in pixels) stays under 1% of the
      // ink (0.1 to 0.3%). Paths rounded to 1/256 em (1.25 pixels here) miss by nearly 200 levels
      // and by an area of 1.6% (filled) to 5.5% (stroked) of the ink.
      int worst = 0, inked = 0;
      double area = 0;
      for (size_t k = 0; k < ours.rgb.size(); ++k) {
        int diff = std::abs(ours.rgb[k] - exact.rgb[k]);
        worst = std::max(worst, diff);
        area += diff / (255.0 * 3);
        inked += k % 3 == 0 && exact.rgb[k] < 128;
      }
      EXPECT_GT(inked, 2000);
      EXPECT_LE(worst, 64);
      EXPECT_LE(area, inked / 100.0);
    }
  }
  PDF_UnLoadSDK();
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace render_test
