#include "render/QndGlyphPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qndcore {

namespace {

// Each 8-bit channel of x times a / 255, rounded as the compositor rounds.
inline uint32_t MulChannels(uint32_t x, uint32_t a) {
  uint32_t rb = (x & 0xff00ff) * a + 0x800080;
  rb = ((rb + ((rb >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
  uint32_t ag = ((x >> 8) & 0xff00ff) * a + 0x800080;
  ag = (ag + ((ag >> 8) & 0xff00ff)) & 0xff00ff00;
  return ag | rb;
}

// The solid source as the compositor has it: premultiplied 8-bit channels, found by letting
// cairo paint it over a transparent pixel.
uint32_t SolidPixel(cairo_pattern_t* source) {
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(probe);
  cairo_set_source(cr, source);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(probe);
  const unsigned char* data = cairo_image_surface_get_data(probe);
  uint32_t pixel = data ? *reinterpret_cast<const uint32_t*>(data) : 0;
  cairo_surface_destroy(probe);
  return pixel;
}

bool IsWhole(double v) { return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < (1 << 30); }

}  // namespace

GlyphPainter::GlyphPainter(cairo_t* cr, ColorMemo* memo) : m_cr(cr) {
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS)
    return;
  cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
  cairo_pattern_t* source = cairo_get_source(cr);
  if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || cairo_pattern_get_type(source) != CAIRO_PATTERN_TYPE_SOLID)
    return;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != 0 || m.y0 != 0) return;
  double scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  if (scaleX != 1 || scaleY != 1 || !IsWhole(offsetX) || !IsWhole(offsetY)) return;
  // Where the clip is one rectangle, the whole pixels inside it show every glyph pixel as it is;
  // glyphs reaching beyond them go through cairo where the clip covers pixels partly, and are
  // cut at its edges where it has none such.
  cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
  bool single = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 1;
  double x = 0, y = 0, w = 0, h = 0;
  if (single) {
    x = clip->rectangles[0].x, y = clip->rectangles[0].y;
    w = clip->rectangles[0].width, h = clip->rectangles[0].height;
  }
  cairo_rectangle_list_destroy(clip);
  if (!single || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
  int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  m_offsetX = static_cast<int>(offsetX);
  m_offsetY = static_cast<int>(offsetY);
  m_left = static_cast<int>(std::max(0.0, std::ceil(x) + m_offsetX));
  m_top = static_cast<int>(std::max(0.0, std::ceil(y) + m_offsetY));
  m_right = static_cast<int>(std::min<double>(width, std::floor(x + w) + m_offsetX));
  m_bottom = static_cast<int>(std::min<double>(height, std::floor(y + h) + m_offsetY));
  if (m_left >= m_right || m_top >= m_bottom) return;
  m_wholeClip = IsWhole(x) && IsWhole(y) && IsWhole(w) && IsWhole(h);
  double rgba[4];
  cairo_pattern_get_rgba(source, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
  if (!std::equal(rgba, rgba + 4, memo->rgba)) {
    std::copy(rgba, rgba + 4, memo->rgba);
    uint32_t pixel = SolidPixel(source);
    for (uint32_t m = 0; m < 256; ++m) memo->scaled[m] = MulChannels(pixel, m);
  }
  // A premultiplied colour has no channel above its alpha: drawn over any pixel, no channel can
  // pass 255, and the sums need no clamping.
  uint32_t color = memo->scaled[255], alpha = color >> 24;
  if ((color & 0xff) > alpha || (color >> 8 & 0xff) > alpha || (color >> 16 & 0xff) > alpha) return;
  m_scaled = memo->scaled;
  cairo_surface_flush(target);
  m_pixels = cairo_image_surface_get_data(target);
  m_stride = cairo_image_surface_get_stride(target);
  if (m_pixels) m_target = target;
}

GlyphPainter::~GlyphPainter() {
  if (m_dirty) cairo_surface_mark_dirty(m_target);
}

void GlyphPainter::Draw(const GlyphCache::Mask& mask, int x, int y) {
  if (!mask.pixels) return;
  x += mask.left;
  y += mask.top;
  int left = x + m_offsetX, top = y + m_offsetY;
  // The mask's columns and rows inside the clip.
  int first = 0, end = mask.width, firstRow = 0, endRow = mask.height;
  bool inside = m_target && left >= m_left && top >= m_top && mask.width <= m_right - left && mask.height <= m_bottom - top;
  if (!inside && m_target && m_wholeClip) {
    first = std::max(0, m_left - left);
    firstRow = std::max(0, m_top - top);
    end = static_cast<int>(std::min<int64_t>(mask.width, int64_t(m_right) - left));
    endRow = static_cast<int>(std::min<int64_t>(mask.height, int64_t(m_bottom) - top));
    if (first >= end || firstRow >= endRow) return;
    inside = true;
  }
  if (!inside) {
    if (m_dirty) cairo_surface_mark_dirty(m_target);
    m_dirty = false;
    cairo_surface_t* coverage =
        cairo_image_surface_create_for_data(mask.pixels, CAIRO_FORMAT_A8, mask.width, mask.height, mask.stride);
    cairo_mask_surface(m_cr, coverage, x, y);
    cairo_surface_finish(coverage);
    cairo_surface_destroy(coverage);
    if (m_target) cairo_surface_flush(m_target);
    return;
  }
  // Source over the target through the coverage, as the compositor's solid-through-mask path:
  // the colour scaled by the coverage, then drawn over what is there (no coverage leaves the
  // pixel as it is, full coverage of an opaque colour replaces it).
  const uint32_t* scaled = m_scaled;
  const int count = end - first;
  for (int row = firstRow; row < endRow; ++row) {
    // The row's columns inside the clip, from the first.
    const unsigned char* coverage = mask.pixels + static_cast<size_t>(row) * mask.stride + first;
    uint32_t* d = reinterpret_cast<uint32_t*>(m_pixels + static_cast<size_t>(top + row) * m_stride) + (left + first);
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, in 16-bit lanes; x * a / 255 as (x * a + 128) * 257 >> 16, which
    // equals the rounding of MulChannels.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), scale = _mm_set1_epi16(0x101);
    for (; i + 4 <= count; i += 4) {
      uint32_t four;
      std::memcpy(&four, coverage + i, 4);
      if (!four) continue;
      __m128i src = _mm_set_epi32(static_cast<int>(scaled[four >> 24]), static_cast<int>(scaled[four >> 16 & 0xff]),
                                  static_cast<int>(scaled[four >> 8 & 0xff]), static_cast<int>(scaled[four & 0xff]));
      __m128i inverse = _mm_xor_si128(_mm_srli_epi32(src, 24), _mm_set1_epi32(0xff));
      inverse = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
      __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi32(inverse, inverse));
      __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi32(inverse, inverse));
      low = _mm_mulhi_epu16(_mm_add_epi16(low, half), scale);
      high = _mm_mulhi_epu16(_mm_add_epi16(high, half), scale);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_add_epi8(_mm_packus_epi16(low, high), src));
    }
#endif
    for (; i < count; ++i) {
      if (uint32_t m = coverage[i]) {
        uint32_t s = scaled[m], a = s >> 24;
        d[i] = a == 0xff ? s : s + MulChannels(d[i], 0xff - a);
      }
    }
  }
  m_dirty = true;
}

}  // namespace qndcore
