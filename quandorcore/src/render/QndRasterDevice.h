// The raster device: drawing into a core bitmap.
#pragma once

#include "render/QndBitmap.h"

namespace qndcore {

class RasterDevice final : public IQndCore_RasterDevice {
 public:
  RasterDevice() = default;
  ~RasterDevice();

  void Release() override;
  int Attach(IQndCore_Bitmap* bitmap) override;
  int SetClipRect(const QndCore_Rect* rect) override;
  int DrawBitmap(IQndCore_Bitmap* bitmap, int x, int y, int flags) override;
  int DrawLine(float x1, float y1, float x2, float y2, uint32_t argb, float width, int alpha) override;

  Bitmap* GetBitmap() const { return m_bitmap; }
  // The clip in bitmap pixels (the whole bitmap without SetClipRect).
  const QndCore_Rect& GetClip() const { return m_clip; }

 private:
  Bitmap* m_bitmap = nullptr;
  QndCore_Rect m_clip{0, 0, 0, 0};
};

// Strokes a line on a cairo context the way both devices draw lines (see DrawLine).
void StrokeDeviceLine(cairo_t* cr, float x1, float y1, float x2, float y2, uint32_t argb, float width, int alpha);

}  // namespace qndcore
