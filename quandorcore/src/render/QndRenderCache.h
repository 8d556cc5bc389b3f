// Pictures a page keeps between renders while a render bracket (PrepareRender ... FinishRender)
// is open: decoded images at the size they were drawn, so that drawing the page again (a view
// repainting, bands of a print) does not decode them again.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <list>

namespace qndcore {

class RenderCache {
 public:
  // Bytes of pictures kept; the oldest go first beyond it.
  static constexpr size_t kMaxBytes = size_t(96) << 20;

  RenderCache() = default;
  ~RenderCache();
  RenderCache(const RenderCache&) = delete;
  RenderCache& operator=(const RenderCache&) = delete;

  // A new reference to the picture kept for the key at that size, or null.
  cairo_surface_t* Find(const void* key, int width, int height, bool* stencil);
  // Keeps a reference to the picture.
  void Keep(const void* key, int width, int height, bool stencil, cairo_surface_t* picture);

 private:
  struct Entry {
    const void* key;
    int width, height;
    bool stencil;
    cairo_surface_t* picture;
    size_t bytes;
  };
  std::list<Entry> m_entries;  // most recently used first
  size_t m_bytes = 0;
};

}  // namespace qndcore
