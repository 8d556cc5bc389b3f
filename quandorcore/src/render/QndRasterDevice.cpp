#include "render/QndRasterDevice.h"

#include <algorithm>
#include <cmath>

#include "QndSdk.h"

namespace qndcore {

// Defined here so that the vtable lives in the DLL (MinGW).
RasterDevice::~RasterDevice() = default;

void RasterDevice::Release() { delete this; }

int RasterDevice::Attach(IQndCore_Bitmap* bitmap) {
  m_bitmap = static_cast<Bitmap*>(bitmap);
  m_clip = m_bitmap ? QndCore_Rect{0, 0, m_bitmap->Width(), m_bitmap->Height()} : QndCore_Rect{0, 0, 0, 0};
  return m_bitmap ? 1 : 0;
}

int RasterDevice::SetClipRect(const QndCore_Rect* rect) {
  if (!m_bitmap || !rect) return 0;
  m_clip.left = std::max(0, std::min(rect->left, rect->right));
  m_clip.top = std::max(0, std::min(rect->top, rect->bottom));
  m_clip.right = std::min(m_bitmap->Width(), std::max(rect->left, rect->right));
  m_clip.bottom = std::min(m_bitmap->Height(), std::max(rect->top, rect->bottom));
  return 1;
}

int RasterDevice::DrawBitmap(IQndCore_Bitmap* bitmap, int x, int y, int flags) {
  if (!m_bitmap || !bitmap) return 0;
  Bitmap* src = static_cast<Bitmap*>(bitmap);
  return CompositeBitmap(m_bitmap, x, y, src, 0, 0, src->Width(), src->Height(), &m_clip) ? 1 : 0;
}

void StrokeDeviceLine(cairo_t* cr, float x1, float y1, float x2, float y2, uint32_t argb, float width, int alpha) {
  uint32_t a = alpha > 0 ? static_cast<uint32_t>(std::min(alpha, 255)) : argb >> 24;
  double w = width >= 1 ? width : 1;
  // Odd widths are centred on pixel centres, even ones on pixel edges, so that a line covers
  // whole pixels.
  double shift = static_cast<long>(std::lround(w)) % 2 ? 0.5 : 0.0;
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        a / 255.0);
  cairo_set_line_width(cr, w);
  if (x1 == x2 && y1 == y2) {
    // A line from a point to itself sets that pixel (cairo draws nothing for it).
    cairo_rectangle(cr, x1 + shift - w / 2, y1 + shift - w / 2, w, w);
    cairo_fill(cr);
    return;
  }
  // Square caps make the end points inclusive.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_move_to(cr, x1 + shift, y1 + shift);
  cairo_line_to(cr, x2 + shift, y2 + shift);
  cairo_stroke(cr);
}

int RasterDevice::DrawLine(float x1, float y1, float x2, float y2, uint32_t argb, float width, int alpha) {
  if (!m_bitmap || m_clip.left >= m_clip.right || m_clip.top >= m_clip.bottom) return 0;
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return 0;
  BitmapSurface surface(m_bitmap);
  if (!surface.Get()) return 0;
  cairo_t* cr = cairo_create(surface.Get());
  cairo_rectangle(cr, m_clip.left, m_clip.top, m_clip.right - m_clip.left, m_clip.bottom - m_clip.top);
  cairo_clip(cr);
  StrokeDeviceLine(cr, x1, y1, x2, y2, argb, std::isfinite(width) ? width : 0, alpha);
  cairo_destroy(cr);
  return 1;
}

}  // namespace qndcore

extern "C" QNDCORE_API IQndCore_RasterDevice* DERIR_CreateVedaDevice(void) {
  if (!qndcore::IsLoaded()) return nullptr;
  return new qndcore::RasterDevice;
}
