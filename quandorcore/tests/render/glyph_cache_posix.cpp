// The glyph cache gives a glyph's mask at each of its 16 quarter-pixel positions exactly as a
// cache that has never seen the glyph makes it: looked up one position after another (the order
// text meets them), again from the entries found lately, and each made alone from an empty cache.
// A mask found under another position's key draws the glyph a quarter pixel off.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/QndGlyphCache.h"

namespace render_test {
namespace {

using qndcore::GlyphCache;

const char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A mask's place and pixels, rows without their padding.
struct Drawn {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<unsigned char> pixels;
  bool operator==(const Drawn& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height && pixels == o.pixels;
  }
};

Drawn Copy(const GlyphCache::Mask& mask) {
  Drawn d{mask.left, mask.top, mask.width, mask.height, {}};
  for (int y = 0; mask.pixels && y < mask.height; ++y)
    d.pixels.insert(d.pixels.end(), mask.pixels + static_cast<size_t>(y) * mask.stride,
                    mask.pixels + static_cast<size_t>(y) * mask.stride + mask.width);
  return d;
}

// The glyph's entry in the cache, made from its outline at the cache's size as the renderer
// loads it.
GlyphCache::Entry* Entry(FT_Face face, FT_UInt glyph) {
  GlyphCache& cache = GlyphCache::Get();
  const GlyphCache::Key key{face, static_cast<int>(glyph), 0, 0};
  if (GlyphCache::Entry* entry = cache.Find(key)) return entry;
  EXPECT_EQ(FT_Set_Pixel_Sizes(face, GlyphCache::kOutlineSize, GlyphCache::kOutlineSize), 0);
  EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING), 0);
  return cache.Add(key, &face->glyph->outline, face->glyph->library);
}

TEST(GlyphCache, EachQuarterPixelPositionHasItsOwnMask) {
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, kFontFile, 0, &face), 0);
  GlyphCache& cache = GlyphCache::Get();
  // 9-point text at 96 dpi (12 pixels to the em, device y downwards), and a size of its own.
  const double sizes[][2] = {{12, -12}, {17.5, -17.5}};
  for (char c : std::string("ag")) {
    const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
    ASSERT_NE(glyph, 0u);
    for (const auto& size : sizes) {
      char what[64];
      std::snprintf(what, sizeof what, "glyph %c at %g pixels to the em", c, size[0]);
      SCOPED_TRACE(what);
      const double a = size[0], d = size[1];
      // Each position made alone, from an empty cache.
      Drawn alone[16];
      for (int pos = 0; pos < 16; ++pos) {
        cache.Clear();
        GlyphCache::Entry* entry = Entry(face, glyph);
        ASSERT_TRUE(entry && entry->drawn);
        alone[pos] = Copy(cache.MaskOf(entry, a, d, pos % 4, pos / 4));
        ASSERT_FALSE(alone[pos].pixels.empty());
      }
      // Quarter pixels across and down move the glyph's pixels: the positions differ.
      for (int pos = 1; pos < 16; ++pos) EXPECT_FALSE(alone[pos] == alone[0]) << "position " << pos;
      // The same positions from one cache, row after row of positions as text meets them, then
      // once more from the masks found lately.
      cache.Clear();
      GlyphCache::Entry* entry = Entry(face, glyph);
      ASSERT_TRUE(entry);
      for (int round = 0; round < 2; ++round)
        for (int pos = 0; pos < 16; ++pos) {
          Drawn cached = Copy(cache.MaskOf(entry, a, d, pos % 4, pos / 4));
          int differing = 0;
          if (cached.width == alone[pos].width && cached.height == alone[pos].height)
            for (size_t i = 0; i < cached.pixels.size(); ++i) differing += cached.pixels[i] != alone[pos].pixels[i];
          EXPECT_TRUE(cached == alone[pos]) << "round " << round << ", quarter pixels (" << pos % 4 << ", "
                                            << pos / 4 << "): placed at " << cached.left << ", " << cached.top
                                            << " instead of " << alone[pos].left << ", " << alone[pos].top << "; "
                                            << differing << " pixels differ";
        }
    }
  }
  cache.Clear();
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace
}  // namespace render_test
