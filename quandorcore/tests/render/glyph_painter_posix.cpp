// Glyph masks drawn straight into the picture give exactly the pixels cairo gives when it draws
// each mask itself: for opaque and translucent colours, on targets with and without alpha, inside
// a clip of whole pixels (glyphs on each side of each edge, which the painter cuts there) and
// inside a group, whose surface is offset. Where the painter leaves the glyphs to cairo (a clip
// of fractions of pixels or of another shape, an operator other than drawing over) the pixels
// are cairo's as well.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "render/QndGlyphPainter.h"

namespace render_test {
namespace {

using qndcore::GlyphCache;
using qndcore::GlyphPainter;

constexpr int kWidth = 61, kHeight = 47;

// Masks of several sizes with runs of no and of full coverage between random values.
std::vector<GlyphCache::Mask> MakeMasks(std::mt19937& rnd) {
  std::vector<GlyphCache::Mask> masks;
  const int sizes[][2] = {{13, 17}, {5, 3}, {1, 1}, {40, 9}, {7, 22}};
  for (const auto& size : sizes) {
    GlyphCache::Mask mask;
    mask.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, size[0]);
    mask.pixels = new unsigned char[mask.stride * size[1]];
    for (int y = 0; y < size[1]; ++y)
      for (int x = 0; x < size[0]; ++x) {
        unsigned r = rnd() % 8;
        mask.pixels[y * mask.stride + x] = r < 3 ? 0 : r < 5 ? 255 : static_cast<unsigned char>(rnd());
      }
    mask.width = size[0];
    mask.height = size[1];
    mask.left = -static_cast<int>(rnd() % 3);
    mask.top = -size[1] + static_cast<int>(rnd() % 4);
    masks.push_back(mask);
  }
  return masks;
}

// A picture of random premultiplied pixels (for RGB24, any).
cairo_surface_t* MakeTarget(cairo_format_t format, uint32_t seed) {
  cairo_surface_t* s = cairo_image_surface_create(format, kWidth, kHeight);
  std::mt19937 rnd(seed);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint32_t a = rnd() % 3 == 0 ? 255 : rnd() % 256, pixel = a << 24;
      for (int c = 0; c < 3; ++c) pixel |= (a ? rnd() % (a + 1) : 0) << (8 * c);
      if (format == CAIRO_FORMAT_RGB24) pixel = rnd();
      std::memcpy(data + y * stride + x * 4, &pixel, 4);
    }
  cairo_surface_mark_dirty(s);
  return s;
}

struct Case {
  const char* name;
  cairo_format_t format;
  double rgba[4];
  int clip;  // 0: whole pixels, 1: fractions of pixels, 2: a triangle
  bool group;
  cairo_operator_t op;
};

// A mask and the pixel of its origin.
struct Place {
  size_t mask;
  int x, y;
};

// Draws the masks at their places on the target, by the painter or by cairo.
void Draw(cairo_surface_t* target, const Case& c, const std::vector<GlyphCache::Mask>& masks,
          const std::vector<Place>& places, bool painter) {
  cairo_t* cr = cairo_create(target);
  if (c.clip == 0) cairo_rectangle(cr, 4, 3, 50, 38);
  if (c.clip == 1) cairo_rectangle(cr, 4.3, 2.6, 49.5, 38.25);
  if (c.clip == 2) {
    cairo_move_to(cr, 2, 2);
    cairo_line_to(cr, 58, 10);
    cairo_line_to(cr, 20, 45);
    cairo_close_path(cr);
  }
  cairo_clip(cr);
  if (c.group) cairo_push_group(cr);
  cairo_set_source_rgba(cr, c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
  cairo_set_operator(cr, c.op);
  GlyphPainter::ColorMemo memo;
  {
    GlyphPainter glyphs(cr, &memo);
    for (const Place& place : places) {
      const GlyphCache::Mask& mask = masks[place.mask];
      if (painter) {
        glyphs.Draw(mask, place.x, place.y);
        continue;
      }
      cairo_surface_t* surface =
          cairo_image_surface_create_for_data(mask.pixels, CAIRO_FORMAT_A8, mask.width, mask.height, mask.stride);
      cairo_mask_surface(cr, surface, place.x + mask.left, place.y + mask.top);
      cairo_surface_destroy(surface);
    }
  }
  if (c.group) {
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
}

TEST(GlyphPainter, DrawsThePixelsCairoDraws) {
  const Case cases[] = {
      {"black on alpha", CAIRO_FORMAT_ARGB32, {0, 0, 0, 1}, 0, false, CAIRO_OPERATOR_OVER},
      {"colour on RGB", CAIRO_FORMAT_RGB24, {0.2, 0.6, 0.9, 1}, 0, false, CAIRO_OPERATOR_OVER},
      {"translucent colour", CAIRO_FORMAT_ARGB32, {0.9, 0.1, 0.4, 0.37}, 0, false, CAIRO_OPERATOR_OVER},
      {"translucent on RGB", CAIRO_FORMAT_RGB24, {0.5, 0.5, 0.1, 0.8}, 0, false, CAIRO_OPERATOR_OVER},
      {"fractional clip", CAIRO_FORMAT_ARGB32, {0.3, 0.7, 0.2, 1}, 1, false, CAIRO_OPERATOR_OVER},
      {"shaped clip", CAIRO_FORMAT_RGB24, {0, 0, 1, 0.6}, 2, false, CAIRO_OPERATOR_OVER},
      {"in a group", CAIRO_FORMAT_ARGB32, {1, 0.5, 0, 0.9}, 0, true, CAIRO_OPERATOR_OVER},
      {"multiply", CAIRO_FORMAT_RGB24, {0.4, 0.8, 0.6, 1}, 0, false, CAIRO_OPERATOR_MULTIPLY},
  };
  std::mt19937 rnd(11);
  std::vector<GlyphCache::Mask> masks = MakeMasks(rnd);
  // Glyphs overlapping one another, reaching past the clip and the picture, and with their
  // edges on each side of each edge of the clips' pixels.
  std::vector<Place> places;
  for (int i = 0; i < 60; ++i)
    places.push_back({i % masks.size(), static_cast<int>(rnd() % (kWidth + 20)) - 10,
                      static_cast<int>(rnd() % (kHeight + 24)) - 4});
  for (size_t m = 0; m < masks.size(); ++m) {
    const GlyphCache::Mask& mask = masks[m];
    for (int k = -1; k <= 1; ++k) {
      places.push_back({m, 4 + k - mask.left, 20 - mask.top});                // left edge at 4.3
      places.push_back({m, 54 + k - mask.width - mask.left, 20 - mask.top});  // right edge at 53.8
      places.push_back({m, 20 - mask.left, 3 + k - mask.top});                // top edge at 2.6
      places.push_back({m, 20 - mask.left, 41 + k - mask.height - mask.top}); // bottom edge at 40.85
    }
  }
  for (const Case& c : cases) {
    cairo_surface_t* ours = MakeTarget(c.format, 5);
    cairo_surface_t* cairos = MakeTarget(c.format, 5);
    Draw(ours, c, masks, places, true);
    Draw(cairos, c, masks, places, false);
    const unsigned char* a = cairo_image_surface_get_data(ours);
    const unsigned char* b = cairo_image_surface_get_data(cairos);
    int stride = cairo_image_surface_get_stride(ours), differing = 0;
    // The unused byte of an RGB24 pixel is not compared.
    int bytes = c.format == CAIRO_FORMAT_RGB24 ? 3 : 4;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (std::memcmp(a + y * stride + x * 4, b + y * stride + x * 4, bytes) != 0) ++differing;
    EXPECT_EQ(differing, 0) << c.name;
    cairo_surface_destroy(ours);
    cairo_surface_destroy(cairos);
  }
  for (GlyphCache::Mask& mask : masks) delete[] mask.pixels;
}

}  // namespace
}  // namespace render_test
