// Glyph outlines and coverage masks that every render shares: a glyph is loaded from its
// FreeType face once, and rasterised once per size and quarter-pixel position, for the whole
// process rather than for one render (pages after the first, nested renders of Type 3 glyphs,
// pattern cells and soft masks, and other documents using the same system face all reuse them).
//
// Entries are keyed by the FreeType face; when a face is destroyed (its font or document goes),
// FreeType calls the finalizer the cache put on it and the face's entries go with it. Used under
// the core lock only.
#pragma once

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstddef>
#include <map>
#include <tuple>
#include <type_traits>
#include <vector>

namespace qndcore {

class GlyphCache {
 public:
  struct Key {
    FT_Face face;
    int glyph;
    int weight;  // of a stand-in face made bolder or fitted (0 otherwise)
    int width;   // of a fitted multiple-master stand-in (0 otherwise)
    bool operator<(const Key& o) const {
      return std::tie(face, glyph, weight, width) < std::tie(o.face, o.glyph, o.weight, o.width);
    }
    bool operator==(const Key& o) const {
      return face == o.face && glyph == o.glyph && weight == o.weight && width == o.width;
    }
  };
  // A coverage mask of the outline at one size and quarter-pixel position: 8-bit coverage, rows
  // of stride bytes (cairo's stride for an A8 surface of the width), kept as plain memory since
  // thousands of them are made (the painter reads them directly).
  struct Mask {
    unsigned char* pixels = nullptr;  // null for a glyph that covers nothing
    int left = 0, top = 0;            // its place relative to the origin's pixel
    int width = 0, height = 0, stride = 0;
  };
  struct MaskKey {
    float a, d;
    int subX, subY;
    bool operator<(const MaskKey& o) const { return std::tie(a, d, subX, subY) < std::tie(o.a, o.d, o.subX, o.subY); }
  };
  struct Entry {
    bool drawn = false;  // the glyph has an outline (perhaps empty) to draw
    // Its extent in em units: the points of its path, control points included (empty when
    // left > right).
    double left = 1, bottom = 1, right = 0, top = 0;
    // The outline for the rasteriser, in 26.6 units of kOutlineSize pixels per em (masks are
    // rasterised from it: far cheaper than filling the path with cairo for small glyphs).
    FT_Outline outline{};
    FT_Library library = nullptr;  // the outline's owner; null when there is none
    // The outline as a cairo path in units of 1 / kPathUnitsPerEm em, made when first asked for
    // (PathOf): most text is drawn from masks only.
    cairo_path_t* path = nullptr;
    std::map<MaskKey, Mask> masks;
    // The masks of the scale asked for last, by quarter-pixel position (subY * 4 + subX), null
    // where not looked up yet: text repeats a glyph at one size, and the map is searched only
    // for a new position or size.
    float lastA = 0, lastD = 0;
    Mask* last[16] = {};
    // The outline's points scaled by the matrix of the last size rasterised (its masks differ
    // only in where they are placed).
    std::vector<FT_Vector> scaled;
    FT_Fixed scaledXX = 0, scaledYY = 0;
  };
  // Pixels per em of the outlines kept.
  static constexpr int kOutlineSize = 1000;
  // Units per em of the glyph paths: the outline's pixels. Cairo keeps path points to 1/256 of a
  // unit, which holds the outline's 26.6 points exactly; paths in em units would move them by up
  // to 1/512 em, most of a pixel on a large glyph.
  static constexpr double kPathUnitsPerEm = kOutlineSize;

  // Bounds: glyphs kept (beyond it every entry goes before a new one is made) and bytes of masks
  // kept (beyond it the masks go, the outlines stay).
  static constexpr size_t kMaxGlyphs = 16384;
  static constexpr size_t kMaxMaskBytes = size_t(64) << 20;

  static GlyphCache& Get();

  // The entry of the glyph, or null when there is none yet. Entries stay valid until the next
  // Add (which may drop all of them) or until their face goes.
  Entry* Find(const Key& key);
  // A new entry for the glyph with its outline as FreeType has it (copied; null for a glyph
  // without one, or one FreeType cannot decompose).
  Entry* Add(const Key& key, const FT_Outline* outline, FT_Library library);
  // The glyph's outline as a path in units of 1 / kPathUnitsPerEm em; null for a glyph without
  // outline or points.
  const cairo_path_t* PathOf(Entry* entry);
  // The glyph's mask for the upright scale (a, d) at the quarter-pixel position (subX, subY).
  const Mask& MaskOf(Entry* entry, double a, double d, int subX, int subY);

  // Drops everything (tests).
  void Clear();

 private:
  GlyphCache() = default;
  static void FaceDone(void* face);
  void ForgetFace(FT_Face face);
  void DropMasks();
  static void FreeEntry(Entry& entry);
  // Rasterises the entry's outline into the mask's pixels, placed at device x = a * x + dx,
  // y = d * y + dy (em units); false when the rasteriser cannot (the path is filled instead).
  bool Rasterise(Entry& entry, double a, double d, double dx, double dy, const Mask& mask);

  std::map<Key, Entry> m_entries;
  // Entries found lately, by a hash of their keys: a page finds its glyphs thousands of times.
  // Emptied whenever entries go.
  struct Recent {
    Key key;
    Entry* entry;
  };
  static constexpr size_t kRecentSlots = 256;
  Recent m_recent[kRecentSlots] = {};
  static size_t RecentSlot(const Key& key);
  void ForgetRecent();
  size_t m_maskBytes = 0;
  // The outline placed for the rasteriser, reused from mask to mask (thousands are made).
  std::vector<FT_Vector> m_points;
  std::vector<std::remove_pointer_t<decltype(FT_Outline::tags)>> m_tags;
  std::vector<std::remove_pointer_t<decltype(FT_Outline::contours)>> m_contours;
};

}  // namespace qndcore
