#include "render/QndGlyphCache.h"

#include FT_BITMAP_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace qndcore {

namespace {

constexpr int kMaxMaskSide = 32767;

// Points of an outline as its path has them (a quadratic segment as the cubic it equals), scaled
// from the outline's 26.6 units: the path, or only the extent of its points.
struct OutlineSink {
  cairo_t* cr;  // null: the extent only
  double scale;
  double lastX, lastY;
  double left, bottom, right, top;
  void Add(double x, double y) {
    left = std::min(left, x), right = std::max(right, x);
    bottom = std::min(bottom, y), top = std::max(top, y);
  }
};

int MoveTo(const FT_Vector* to, void* user) {
  OutlineSink* s = static_cast<OutlineSink*>(user);
  s->lastX = to->x * s->scale;
  s->lastY = to->y * s->scale;
  s->Add(s->lastX, s->lastY);
  if (s->cr) {
    cairo_close_path(s->cr);
    cairo_move_to(s->cr, s->lastX, s->lastY);
  }
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  OutlineSink* s = static_cast<OutlineSink*>(user);
  s->lastX = to->x * s->scale;
  s->lastY = to->y * s->scale;
  s->Add(s->lastX, s->lastY);
  if (s->cr) cairo_line_to(s->cr, s->lastX, s->lastY);
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  OutlineSink* s = static_cast<OutlineSink*>(user);
  double cx = control->x * s->scale, cy = control->y * s->scale;
  double x = to->x * s->scale, y = to->y * s->scale;
  double x1 = s->lastX + 2.0 / 3 * (cx - s->lastX), y1 = s->lastY + 2.0 / 3 * (cy - s->lastY);
  double x2 = x + 2.0 / 3 * (cx - x), y2 = y + 2.0 / 3 * (cy - y);
  s->Add(x1, y1);
  s->Add(x2, y2);
  s->Add(x, y);
  if (s->cr) cairo_curve_to(s->cr, x1, y1, x2, y2, x, y);
  s->lastX = x;
  s->lastY = y;
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  OutlineSink* s = static_cast<OutlineSink*>(user);
  double x1 = c1->x * s->scale, y1 = c1->y * s->scale, x2 = c2->x * s->scale, y2 = c2->y * s->scale;
  s->lastX = to->x * s->scale;
  s->lastY = to->y * s->scale;
  s->Add(x1, y1);
  s->Add(x2, y2);
  s->Add(s->lastX, s->lastY);
  if (s->cr) cairo_curve_to(s->cr, x1, y1, x2, y2, s->lastX, s->lastY);
  return 0;
}

// Decomposes the outline (26.6 units of kOutlineSize pixels per em) into the sink, in units of
// 1 / unitsPerEm em; false when FreeType cannot.
bool Decompose(const FT_Outline* outline, double unitsPerEm, OutlineSink* sink) {
  sink->scale = unitsPerEm / (64.0 * GlyphCache::kOutlineSize);
  sink->lastX = sink->lastY = 0;
  sink->left = sink->bottom = 1e30;
  sink->right = sink->top = -1e30;
  FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  return FT_Outline_Decompose(const_cast<FT_Outline*>(outline), &funcs, sink) == 0;
}

// The outline as a cairo path in units of 1 / kPathUnitsPerEm em, or null.
cairo_path_t* PathFromOutline(const FT_Outline* outline) {
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  OutlineSink sink{cr};
  cairo_path_t* path = nullptr;
  if (Decompose(outline, GlyphCache::kPathUnitsPerEm, &sink)) {
    cairo_close_path(cr);
    path = cairo_copy_path(cr);
    if (path->status != CAIRO_STATUS_SUCCESS) {
      cairo_path_destroy(path);
      path = nullptr;
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return path;
}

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
  std::fill(entry.last, entry.last + 16, nullptr);
  if (entry.path) cairo_path_destroy(entry.path);
  entry.path = nullptr;
  if (entry.library) FT_Outline_Done(entry.library, &entry.outline);
  entry.library = nullptr;
  entry.drawn = false;
  std::vector<FT_Vector>().swap(entry.scaled);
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
  ForgetRecent();
}

void GlyphCache::Clear() {
  for (auto& entry : m_entries) FreeEntry(entry.second);
  m_entries.clear();
  ForgetRecent();
  m_maskBytes = 0;
}

void GlyphCache::DropMasks() {
  for (auto& entry : m_entries) {
    for (auto& mask : entry.second.masks) std::free(mask.second.pixels);
    entry.second.masks.clear();
    std::fill(entry.second.last, entry.second.last + 16, nullptr);
  }
  m_maskBytes = 0;
}

size_t GlyphCache::RecentSlot(const Key& key) {
  size_t h = reinterpret_cast<uintptr_t>(key.face) >> 4;
  h = h * 31 + static_cast<unsigned>(key.glyph);
  h = h * 31 + static_cast<unsigned>(key.weight);
  h = h * 31 + static_cast<unsigned>(key.width);
  return (h ^ (h >> 8)) % kRecentSlots;
}

void GlyphCache::ForgetRecent() { std::fill(m_recent, m_recent + kRecentSlots, Recent{}); }

GlyphCache::Entry* GlyphCache::Find(const Key& key) {
  Recent& recent = m_recent[RecentSlot(key)];
  if (recent.entry && recent.key == key) return recent.entry;
  auto found = m_entries.find(key);
  if (found == m_entries.end()) return nullptr;
  recent = {key, &found->second};
  return &found->second;
}

GlyphCache::Entry* GlyphCache::Add(const Key& key, const FT_Outline* outline, FT_Library library) {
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
  OutlineSink sink{nullptr};
  if (!outline || !library || !Decompose(outline, 1, &sink)) return &entry;
  entry.drawn = true;
  entry.left = sink.left, entry.bottom = sink.bottom, entry.right = sink.right, entry.top = sink.top;
  if (outline->n_points > 0 &&
      FT_Outline_New(library, outline->n_points, outline->n_contours, &entry.outline) == 0) {
    if (FT_Outline_Copy(outline, &entry.outline) == 0)
      entry.library = library;
    else
      FT_Outline_Done(library, &entry.outline);
  }
  // Without a copy (no memory) the path is made while the outline is there.
  if (!entry.library && outline->n_points > 0) entry.path = PathFromOutline(outline);
  return &entry;
}

const cairo_path_t* GlyphCache::PathOf(Entry* entry) {
  if (!entry->path && entry->library) entry->path = PathFromOutline(&entry->outline);
  return entry->path;
}

bool GlyphCache::Rasterise(Entry& entry, double a, double d, double dx, double dy, const Mask& mask) {
  int width = mask.width, height = mask.height;
  // Device x = a * em x + dx and y = d * em y + dy (y down); the rasteriser's rows run from its
  // top (y up), so its y is the mask's height less the device's. The outline is placed in
  // arrays of the cache's own.
  const FT_Outline& kept = entry.outline;
  const size_t points = static_cast<size_t>(kept.n_points), contours = static_cast<size_t>(kept.n_contours);
  const double perUnit = 1.0 / kOutlineSize;
  FT_Matrix m = {static_cast<FT_Fixed>(std::lround(a * perUnit * 65536)), 0, 0,
                 static_cast<FT_Fixed>(std::lround(-d * perUnit * 65536))};
  if (entry.scaled.size() != points || m.xx != entry.scaledXX || m.yy != entry.scaledYY) {
    entry.scaled.assign(kept.points, kept.points + points);
    FT_Outline scaling = kept;
    scaling.points = entry.scaled.data();
    FT_Outline_Transform(&scaling, &m);
    entry.scaledXX = m.xx;
    entry.scaledYY = m.yy;
  }
  if (m_points.size() < points) {
    m_points.resize(points);
    m_tags.resize(points);
  }
  if (m_contours.size() < contours) m_contours.resize(contours);
  std::copy(entry.scaled.begin(), entry.scaled.end(), m_points.data());
  std::copy(kept.tags, kept.tags + points, m_tags.data());
  std::copy(kept.contours, kept.contours + contours, m_contours.data());
  FT_Outline placed = kept;
  placed.points = m_points.data();
  placed.tags = m_tags.data();
  placed.contours = m_contours.data();
  // Glyph outlines fill by the non-zero rule (the flag would ask for even-odd); the arrays are
  // not FreeType's to free.
  placed.flags &= ~(FT_OUTLINE_EVEN_ODD_FILL | FT_OUTLINE_OWNER);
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
  return FT_Outline_Get_Bitmap(entry.library, &placed, &target) == 0;
}

const GlyphCache::Mask& GlyphCache::MaskOf(Entry* entry, double a, double d, int subX, int subY) {
  MaskKey key{static_cast<float>(a), static_cast<float>(d), subX, subY};
  const int slot = subX >= 0 && subX < 4 && subY >= 0 && subY < 4 ? subY * 4 + subX : -1;
  if (slot >= 0) {
    if (key.a == entry->lastA && key.d == entry->lastD) {
      if (entry->last[slot]) return *entry->last[slot];
    } else {
      entry->lastA = key.a;
      entry->lastD = key.d;
      std::fill(entry->last, entry->last + 16, nullptr);
    }
  }
  auto found = entry->masks.find(key);
  if (found != entry->masks.end()) {
    if (slot >= 0) entry->last[slot] = &found->second;
    return found->second;
  }
  if (m_maskBytes >= kMaxMaskBytes) DropMasks();
  Mask& glyph = entry->masks[key];
  if (slot >= 0) entry->last[slot] = &glyph;
  if (!entry->drawn) return glyph;
  // The outline's extent at this size, shifted by the quarter pixels of the origin (a scale
  // keeps the order of the points or reverses it).
  double sx = subX / 4.0, sy = subY / 4.0;
  double minX = std::min(a * entry->left + sx, a * entry->right + sx);
  double maxX = std::max(a * entry->left + sx, a * entry->right + sx);
  double minY = std::min(d * entry->bottom + sy, d * entry->top + sy);
  double maxY = std::max(d * entry->bottom + sy, d * entry->top + sy);
  if (!(entry->left <= entry->right) || !(minX <= maxX) || !(minY <= maxY)) return glyph;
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
  const cairo_path_t* path = nullptr;
  if ((!entry->library || !Rasterise(*entry, a, d, sx - glyph.left, sy - glyph.top, glyph)) && (path = PathOf(entry))) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_A8, width, height, stride);
    cairo_t* cr = cairo_create(surface);
    cairo_matrix_t place;
    cairo_matrix_init(&place, a / kPathUnitsPerEm, 0, 0, d / kPathUnitsPerEm, sx - glyph.left, sy - glyph.top);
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
