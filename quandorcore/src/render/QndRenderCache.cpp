/*
 * Keeps cairo pictures in least-recently-used order, keyed by pointer and size. Find moves a hit
 * to the front and returns a new reference, while Keep evicts from the back until the new picture
 * fits under kMaxBytes.
 */
#include "render/QndRenderCache.h"

namespace qndcore {

RenderCache::~RenderCache() {
  for (Entry& e : m_entries) cairo_surface_destroy(e.picture);
}

cairo_surface_t* RenderCache::Find(const void* key, int width, int height, bool* stencil) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->key != key || it->width != width || it->height != height) continue;
    m_entries.splice(m_entries.begin(), m_entries, it);
    *stencil = it->stencil;
    return cairo_surface_reference(it->picture);
  }
  return nullptr;
}

void RenderCache::Keep(const void* key, int width, int height, bool stencil, cairo_surface_t* picture) {
  size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(picture)) * cairo_image_surface_get_height(picture);
  // A picture bigger than the whole budget is never kept, so nothing is evicted for it.
  if (bytes > kMaxBytes) return;
  while (!m_entries.empty() && m_bytes + bytes > kMaxBytes) {
    m_bytes -= m_entries.back().bytes;
    cairo_surface_destroy(m_entries.back().picture);
    m_entries.pop_back();
  }
  m_entries.push_front({key, width, height, stencil, cairo_surface_reference(picture), bytes});
  m_bytes += bytes;
}

}  // namespace qndcore
