#include "render/QndGlyphCache.h"

#include FT_BITMAP_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace qndcore {

namespace {

constexpr int kMaxMaskSide = 32767;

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
  for (auto& mask : entry.masks) std::free(mask.second.pixels);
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
      m_maskBytes -= std::min(m_maskBytes, static_cast<size_t>(mask.second.stride) * mask.second.height);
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
    for (auto& mask : entry.second.masks) std::free(mask.second.pixels);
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

bool GlyphCache::Rasterise(const Entry& entry, double a, double d, double dx, double dy, const Mask& mask) {
  int width = mask.width, height = mask.height;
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
    target.pitch = mask.stride;
    target.buffer = mask.pixels;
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
  // Beyond cairo's largest surface the glyph draws nothing, as cairo would draw it.
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
  if (width > kMaxMaskSide || height > kMaxMaskSide || stride <= 0) return glyph;
  unsigned char* pixels = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(stride), height));
  if (!pixels) return glyph;
  glyph.pixels = pixels;
  glyph.width = width;
  glyph.height = height;
  glyph.stride = stride;
  if (!entry->library || !Rasterise(*entry, a, d, sx - glyph.left, sy - glyph.top, glyph)) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_A8, width, height, stride);
    cairo_t* cr = cairo_create(surface);
    cairo_matrix_t place;
    cairo_matrix_init(&place, a, 0, 0, d, sx - glyph.left, sy - glyph.top);
    cairo_set_matrix(cr, &place);
    cairo_append_path(cr, path);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  m_maskBytes += static_cast<size_t>(glyph.stride) * height;
  return glyph;
}

}  // namespace qndcore
