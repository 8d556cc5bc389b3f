#include "render/QndBitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "QndSdk.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qndcore {

namespace {

// Zeroed pixel memory. A page picture is megabytes: on Linux it is mapped in huge pages where
// the system allows them, so that first touching it costs a few page faults instead of
// thousands (fresh mappings are zero already). Only whole huge pages of the mapping can be
// huge, so the mapping starts at a huge page's boundary: mmap places it anywhere, and a picture
// of 8 MB would otherwise get three huge pages and two megabytes of small ones.
constexpr size_t kHugePage = size_t(2) << 20;

uint8_t* MapPixels(size_t bytes) {
#if defined(__linux__)
  if (bytes >= kHugePage) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t length = (bytes + page - 1) / page * page + kHugePage;
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      // The pages before the boundary and after the picture go back.
      uintptr_t start = reinterpret_cast<uintptr_t>(p);
      uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
      if (aligned > start) munmap(p, aligned - start);
      if (aligned < start + kHugePage) munmap(reinterpret_cast<void*>(aligned + length - kHugePage), start + kHugePage - aligned);
      madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
      return reinterpret_cast<uint8_t*>(aligned);
    }
  }
#endif
  return static_cast<uint8_t*>(std::calloc(bytes, 1));
}

void UnmapPixels(uint8_t* data, size_t bytes) {
#if defined(__linux__)
  if (data && bytes >= kHugePage) {
    munmap(data, bytes);
    return;
  }
#endif
  std::free(data);
}

// Page pictures come and go while pages are viewed, printed or exported one after another: the
// blocks of the last few large pictures given back are kept for the next ones. A print makes and
// drops several pictures for every page (its bands, a shorter last band, a flattened copy of
// each, the page's images), so one kept block would rarely fit the next picture. Memory touched
// for the first time costs page faults (and under Wine or on a virtual machine far more), many
// times what clearing memory in use costs. A block serves a picture of up to twice its size, so
// that little is wasted; the newest blocks are kept, at most kMaxKept bytes of them. A block
// reused is not zeroed here: the bitmap does it when its pixels are first asked for, unless a
// Clear fills them first (as pages are, white), which spares a pass over megabytes.
constexpr size_t kKeptBlocks = 4;
constexpr size_t kMaxKept = size_t(64) << 20;

struct KeptBlock {
  uint8_t* data;
  size_t bytes;
};

std::mutex g_keptLock;
KeptBlock g_kept[kKeptBlocks];  // oldest first; empty slots (null) at the end
size_t g_keptCount = 0;
size_t g_keptBytes = 0;

// *capacity: the block's size, to be handed back to FreePixels with it.
uint8_t* AllocatePixels(size_t bytes, size_t* capacity, bool* unzeroed) {
  *unzeroed = false;
  *capacity = bytes;
  if (bytes >= kHugePage && bytes <= kMaxKept) {
    std::lock_guard<std::mutex> lock(g_keptLock);
    size_t best = kKeptBlocks;
    for (size_t i = 0; i < g_keptCount; ++i) {
      size_t size = g_kept[i].bytes;
      if (size >= bytes && size / 2 <= bytes && (best == kKeptBlocks || size < g_kept[best].bytes)) best = i;
    }
    if (best != kKeptBlocks) {
      KeptBlock block = g_kept[best];
      std::copy(g_kept + best + 1, g_kept + g_keptCount, g_kept + best);
      g_kept[--g_keptCount] = {nullptr, 0};
      g_keptBytes -= block.bytes;
      *capacity = block.bytes;
      *unzeroed = true;
      return block.data;
    }
  }
  return MapPixels(bytes);
}

void FreePixels(uint8_t* data, size_t capacity) {
  if (!data) return;
  if (capacity < kHugePage || capacity > kMaxKept) {
    UnmapPixels(data, capacity);
    return;
  }
  KeptBlock dropped[kKeptBlocks];
  size_t droppedCount = 0;
  {
    std::lock_guard<std::mutex> lock(g_keptLock);
    // The oldest blocks make room for this one.
    while (g_keptCount == kKeptBlocks || (g_keptCount > 0 && g_keptBytes + capacity > kMaxKept)) {
      dropped[droppedCount++] = g_kept[0];
      g_keptBytes -= g_kept[0].bytes;
      std::copy(g_kept + 1, g_kept + g_keptCount, g_kept);
      g_kept[--g_keptCount] = {nullptr, 0};
    }
    g_kept[g_keptCount++] = {data, capacity};
    g_keptBytes += capacity;
  }
  for (size_t i = 0; i < droppedCount; ++i) UnmapPixels(dropped[i].data, dropped[i].bytes);
}

}  // namespace

uint32_t CallerColor(uint32_t argb) { return (argb >> 24) == 0 && argb != 0 ? argb | 0xFF000000u : argb; }

Bitmap* Bitmap::Create(int format, int width, int height) {
  if (!IsValidFormat(format) || width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide)
    return nullptr;
  int pitch = PitchFor(format, width);
  size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(height);
  if (bytes > kMaxBitmapBytes) return nullptr;
  bool unzeroed = false;
  size_t capacity = 0;
  uint8_t* data = AllocatePixels(bytes, &capacity, &unzeroed);
  if (!data) return nullptr;
  Bitmap* bitmap = new Bitmap(format, width, height, pitch, data);
  bitmap->m_capacity = capacity;
  bitmap->m_unzeroed = unzeroed;
  return bitmap;
}

// Defined here so that the vtable lives in the DLL (MinGW).
Bitmap::~Bitmap() { FreePixels(m_data, m_capacity); }

void Bitmap::Release() { delete this; }

uint8_t* Bitmap::Pixels() const {
  if (m_unzeroed) {
    std::memset(m_data, 0, static_cast<size_t>(m_pitch) * static_cast<size_t>(m_height));
    m_unzeroed = false;
  }
  return m_data;
}

void Bitmap::Clear(uint32_t argb) {
  argb = CallerColor(argb);
  uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  if (m_format == kArgbPremul) {
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
  } else {
    a = 0xFF;
  }
  size_t rowBytes = static_cast<size_t>(m_width) * BytesPerPixel(m_format);
  // Every byte but the rows' padding is written below.
  if (rowBytes != static_cast<size_t>(m_pitch)) Pixels();
  m_unzeroed = false;
  // A colour whose bytes are all alike (white, black, clear) is one fill of the memory: a page
  // picture is megabytes, and writing it costs less than copying rows into it.
  if (r == g && g == b && (m_format == kRgb24 || a == b)) {
    const int byte = static_cast<int>(b);
    if (rowBytes == static_cast<size_t>(m_pitch)) {
      std::memset(m_data, byte, rowBytes * static_cast<size_t>(m_height));
    } else {
      for (int y = 0; y < m_height; ++y) std::memset(m_data + static_cast<size_t>(y) * m_pitch, byte, rowBytes);
    }
    return;
  }
  // The first row is filled pixel by pixel, the others are copies of it.
  if (m_format == kRgb24) {
    uint8_t* p = m_data;
    for (int x = 0; x < m_width; ++x, p += 3) {
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
    }
  } else {
    uint32_t pixel = a << 24 | r << 16 | g << 8 | b;
    std::fill(reinterpret_cast<uint32_t*>(m_data), reinterpret_cast<uint32_t*>(m_data) + m_width, pixel);
  }
  for (int y = 1; y < m_height; ++y) std::memcpy(m_data + static_cast<size_t>(y) * m_pitch, m_data, rowBytes);
}

int Bitmap::Stretch(int width, int height) {
  if (width == m_width && height == m_height) return 1;
  Bitmap* scaled = Create(m_format, width, height);
  if (!scaled) return 0;
  {
    BitmapSurface from(this, true), to(scaled);
    if (!from.Get() || !to.Get()) {
      delete scaled;
      return 0;
    }
    cairo_t* cr = cairo_create(to.Get());
    cairo_scale(cr, static_cast<double>(width) / m_width, static_cast<double>(height) / m_height);
    cairo_set_source_surface(cr, from.Get(), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // Edge pixels are repeated outwards, so the border does not fade towards transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  FreePixels(m_data, m_capacity);
  m_data = scaled->Pixels();
  m_capacity = scaled->m_capacity;
  m_unzeroed = false;
  m_width = width;
  m_height = height;
  m_pitch = scaled->m_pitch;
  scaled->m_data = nullptr;
  delete scaled;
  return 1;
}

int Bitmap::TransferBitmap(int destX, int destY, int width, int height, IQndCore_Bitmap* src, int srcX, int srcY) {
  if (!src) return 0;
  return CompositeBitmap(this, destX, destY, static_cast<Bitmap*>(src), srcX, srcY, width, height, nullptr) ? 1 : 0;
}

BitmapSurface::BitmapSurface(Bitmap* bitmap, bool readOnly) : m_bitmap(bitmap), m_readOnly(readOnly) {
  int w = bitmap->Width(), h = bitmap->Height();
  if (bitmap->Format() == Bitmap::kRgb24) {
    int pitch = w * 4;
    // Every byte of the copy is written below, so a kept block serves unzeroed: a page exported
    // or printed makes such a copy each time it is drawn, and fresh memory costs page faults.
    bool unzeroed = false;
    m_copy = AllocatePixels(static_cast<size_t>(pitch) * h, &m_copyCapacity, &unzeroed);
    if (!m_copy) return;
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = bitmap->Data() + static_cast<size_t>(y) * bitmap->Pitch();
      uint32_t* d = reinterpret_cast<uint32_t*>(m_copy + static_cast<size_t>(y) * pitch);
      for (int x = 0; x < w; ++x, s += 3)
        d[x] = 0xFF000000u | static_cast<uint32_t>(s[2]) << 16 | static_cast<uint32_t>(s[1]) << 8 | s[0];
    }
    m_surface = cairo_image_surface_create_for_data(m_copy, CAIRO_FORMAT_RGB24, w, h, pitch);
  } else {
    m_surface = cairo_image_surface_create_for_data(
        bitmap->Data(), bitmap->HasAlpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h, bitmap->Pitch());
  }
  if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
  }
}

void BitmapSurface::Sync() {
  if (!m_surface) return;
  cairo_surface_flush(m_surface);
  if (!m_copy || m_readOnly) return;
  int w = m_bitmap->Width(), h = m_bitmap->Height();
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(m_copy + static_cast<size_t>(y) * w * 4);
    uint8_t* d = m_bitmap->Data() + static_cast<size_t>(y) * m_bitmap->Pitch();
    for (int x = 0; x < w; ++x, d += 3) {
      uint32_t pixel = s[x];
      d[0] = static_cast<uint8_t>(pixel);
      d[1] = static_cast<uint8_t>(pixel >> 8);
      d[2] = static_cast<uint8_t>(pixel >> 16);
    }
  }
}

BitmapSurface::~BitmapSurface() {
  Sync();
  if (m_surface) cairo_surface_destroy(m_surface);
  FreePixels(m_copy, m_copyCapacity);
}

bool CompositeBitmap(Bitmap* dest, int dx, int dy, Bitmap* src, int sx, int sy, int w, int h,
                     const QndCore_Rect* clip) {
  if (!dest || !src || w <= 0 || h <= 0) return false;
  // Limit the rectangle to the source, then to the destination and the clip.
  int left = std::max({dx, dx - sx, 0}), top = std::max({dy, dy - sy, 0});
  int right = std::min({dx + w, dx - sx + src->Width(), dest->Width()});
  int bottom = std::min({dy + h, dy - sy + src->Height(), dest->Height()});
  if (clip) {
    left = std::max(left, clip->left);
    top = std::max(top, clip->top);
    right = std::min(right, clip->right);
    bottom = std::min(bottom, clip->bottom);
  }
  if (left >= right || top >= bottom) return false;
  BitmapSurface to(dest);
  BitmapSurface from(src, true);
  if (!to.Get() || !from.Get()) return false;
  cairo_t* cr = cairo_create(to.Get());
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_clip(cr);
  cairo_set_source_surface(cr, from.Get(), dx - sx, dy - sy);
  cairo_paint(cr);
  cairo_destroy(cr);
  return true;
}

}  // namespace qndcore

extern "C" QNDCORE_API IQndCore_Bitmap* DERIR_NewDIBitmap(int format, int width, int height) {
  if (!qndcore::IsLoaded()) return nullptr;
  return qndcore::Bitmap::Create(format, width, height);
}
