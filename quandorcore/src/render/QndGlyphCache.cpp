#include "render/QndGlyphCache.h"

#include FT_BITMAP_H

#include <algorithm>
#include <climits>
#include <cmath>

namespace qndcore {

namespace {

// Finalizers that were on a face before the cache put its own there, called after it.
std::map<FT_Face, FT_Generic_Finalizer>& EarlierFinalizers() {
  static auto* finalizers = new std::map<FT_Face, FT_Generic_Finalizer>;
  return *finalizers;
}

}  // namespace

GlyphCache& GlyphCache::Get() {
  // Never destroyed: faces may be destroyed at exit after any static object, and their
  // finalizers come here.
  static GlyphCache* cache = new GlyphCache;
  return *cache;
}

void GlyphCache::FaceDone(void* face) {
  FT_Face f = static_cast<FT_Face>(face);
  Get().ForgetFace(f);
  auto& earlier = EarlierFinalizers();
  auto found = earlier.find(f);
  if (found != earlier.end()) {
    FT_Generic_Finalizer next = found->second;
    earlier.erase(found);
    if (next) next(face);
  }
}

void GlyphCache::FreeEntry(Entry& entry) {
  for (auto& mask : entry.masks)
    if (mask.second.surface) cairo_surface_destroy(mask.second.surface);
  entry.masks.clear();
  if (entry.path) cairo_path_destroy(entry.path);
  entry.path = nullptr;
  if (entry.library) FT_Outline_Done(entry.library, &entry.outline);
  entry.library = nullptr;
}

void GlyphCache::ForgetFace(FT_Face face) {
  auto first = m_entries.lower_bound(Key{face, INT_MIN, INT_MIN, INT_MIN});
  auto last = first;
  while (last != m_entries.end() && last->first.face == face) {
    for (auto& mask : last->second.masks)
      if (mask.second.surface)
        m_maskBytes -= std::min(m_maskBytes, static_cast<size_t>(cairo_image_surface_get_stride(mask.second.surface)) *
                                                 cairo_image_surface_get_height(mask.second.surface));
    FreeEntry(last->second);
    ++last;
  }
  m_entries.erase(first, last);
}

void GlyphCache::Clear() {
  for (auto& entry : m_entries) FreeEntry(entry.second);
  m_entries.clear();
  m_maskBytes = 0;
}

void GlyphCache::DropMasks() {
  for (auto& entry : m_entries) {
    for (auto& mask : entry.second.masks)
      if (mask.second.surface) cairo_surface_destroy(mask.second.surface);
    entry.second.masks.clear();
  }
  m_maskBytes = 0;
}

GlyphCache::Entry* GlyphCache::Find(const Key& key) {
  auto found = m_entries.find(key);
  return found == m_entries.end() ? nullptr : &found->second;
}

GlyphCache::Entry* GlyphCache::Add(const Key& key, cairo_path_t* path, const FT_Outline* outline, FT_Library library) {
  if (m_entries.size() >= kMaxGlyphs) Clear();
  FT_Face face = key.face;
  if (face->generic.finalizer != &FaceDone) {
    // The cache hears of the face's end through its finalizer (whatever was there is called
    // after it).
    if (face->generic.finalizer) EarlierFinalizers()[face] = face->generic.finalizer;
    face->generic.finalizer = &FaceDone;
  }
  Entry& entry = m_entries[key];
  FreeEntry(entry);
  entry.path = path;
  if (outline && library && outline->n_points > 0 &&
      FT_Outline_New(library, outline->n_points, outline->n_contours, &entry.outline) == 0) {
    if (FT_Outline_Copy(outline, &entry.outline) == 0)
      entry.library = library;
    else
      FT_Outline_Done(library, &entry.outline);
  }
  return &entry;
}

bool GlyphCache::Rasterise(const Entry& entry, double a, double d, double dx, double dy, cairo_surface_t* mask) {
  int width = cairo_image_surface_get_width(mask), height = cairo_image_surface_get_height(mask);
  cairo_surface_flush(mask);
  unsigned char* pixels = cairo_image_surface_get_data(mask);
  if (!pixels) return false;
  // Device x = a * em x + dx and y = d * em y + dy (y down); the rasteriser's rows run from its
  // top (y up), so its y is the mask's height less the device's.
  FT_Outline placed;
  if (FT_Outline_New(entry.library, entry.outline.n_points, entry.outline.n_contours, &placed) != 0) return false;
  bool done = false;
  if (FT_Outline_Copy(&entry.outline, &placed) == 0) {
    const double perUnit = 1.0 / kOutlineSize;
    FT_Matrix m = {static_cast<FT_Fixed>(std::lround(a * perUnit * 65536)), 0, 0,
                   static_cast<FT_Fixed>(std::lround(-d * perUnit * 65536))};
    FT_Outline_Transform(&placed, &m);
    FT_Outline_Translate(&placed, static_cast<FT_Pos>(std::lround(dx * 64)),
                         static_cast<FT_Pos>(std::lround((height - dy) * 64)));
    FT_Bitmap target;
    FT_Bitmap_Init(&target);
    target.rows = static_cast<unsigned>(height);
    target.width = static_cast<unsigned>(width);
    target.pitch = cairo_image_surface_get_stride(mask);
    target.buffer = pixels;
    target.num_grays = 256;
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    // Glyph outlines fill by the non-zero rule (the flag would ask for even-odd).
    placed.flags &= ~FT_OUTLINE_EVEN_ODD_FILL;
    done = FT_Outline_Get_Bitmap(entry.library, &placed, &target) == 0;
  }
  FT_Outline_Done(entry.library, &placed);
  return done;
}

const GlyphCache::Mask& GlyphCache::MaskOf(Entry* entry, double a, double d, int subX, int subY) {
  MaskKey key{static_cast<float>(a), static_cast<float>(d), subX, subY};
  auto found = entry->masks.find(key);
  if (found != entry->masks.end()) return found->second;
  if (m_maskBytes >= kMaxMaskBytes) DropMasks();
  Mask& glyph = entry->masks[key];
  const cairo_path_t* path = entry->path;
  if (!path) return glyph;
  // The outline's extent at this size, shifted by the quarter pixels of the origin.
  double sx = subX / 4.0, sy = subY / 4.0;
  double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    for (int k = 1; k < path->data[i].header.length; ++k) {
      double x = a * path->data[i + k].point.x + sx, y = d * path->data[i + k].point.y + sy;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  if (minX > maxX) return glyph;
  glyph.left = static_cast<int>(std::floor(minX)) - 1;
  glyph.top = static_cast<int>(std::floor(minY)) - 1;
  int width = static_cast<int>(std::ceil(maxX)) + 1 - glyph.left, height = static_cast<int>(std::ceil(maxY)) + 1 - glyph.top;
  glyph.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  if (entry->library && Rasterise(*entry, a, d, sx - glyph.left, sy - glyph.top, glyph.surface)) {
    cairo_surface_mark_dirty(glyph.surface);
  } else {
    cairo_t* cr = cairo_create(glyph.surface);
    cairo_matrix_t place;
    cairo_matrix_init(&place, a, 0, 0, d, sx - glyph.left, sy - glyph.top);
    cairo_set_matrix(cr, &place);
    cairo_append_path(cr, path);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    cairo_destroy(cr);
  }
  cairo_surface_flush(glyph.surface);
  glyph.pixels = cairo_image_surface_get_data(glyph.surface);
  glyph.width = width;
  glyph.height = height;
  glyph.stride = cairo_image_surface_get_stride(glyph.surface);
  m_maskBytes += static_cast<size_t>(glyph.stride) * height;
  return glyph;
}

}  // namespace qndcore
