// Glyph masks painted with a cairo context's source. A glyph at text size covers a few hundred
// pixels, and compositing it through cairo costs many times what its pixels do: the painter
// draws the masks straight into the target's pixels wherever that gives exactly what cairo would
// give (an image target, a solid colour drawn over it, inside a clip that is one rectangle), and
// hands the others to cairo.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "render/QndGlyphCache.h"

namespace qndcore {

class GlyphPainter {
 public:
  // The last solid colour seen and its pixel, kept by the caller across painters.
  struct ColorMemo {
    double rgba[4] = {-1, -1, -1, -1};
    // The colour's pixel (premultiplied, as the compositor has it) scaled by each coverage.
    uint32_t scaled[256] = {};
  };

  // Takes the context's source, operator, clip and target as they are now; nothing may change
  // them while the painter lives.
  GlyphPainter(cairo_t* cr, ColorMemo* memo);
  ~GlyphPainter();
  GlyphPainter(const GlyphPainter&) = delete;
  GlyphPainter& operator=(const GlyphPainter&) = delete;

  // Paints the source through the glyph's mask, the origin's pixel at (x, y) in user space
  // (whose matrix is the identity).
  void Draw(const GlyphCache::Mask& mask, int x, int y);

 private:
  cairo_t* m_cr;
  cairo_surface_t* m_target = nullptr;  // set when glyphs may be drawn directly
  unsigned char* m_pixels = nullptr;
  int m_stride = 0;
  int m_offsetX = 0, m_offsetY = 0;                   // user space to the target's pixels
  int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;  // the clip's whole pixels, target pixels
  bool m_wholeClip = false;                             // the clip covers no pixel partly
  const uint32_t* m_scaled = nullptr;                 // the colour by coverage (ColorMemo)
  bool m_dirty = false;
};

}  // namespace qndcore
