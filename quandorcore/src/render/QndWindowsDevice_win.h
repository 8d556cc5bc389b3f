// The Windows device: drawing on a device context with GDI, anti-aliased shapes through cairo and
// AlphaBlend.
#pragma once

#include <vector>

#include "render/QndBitmap.h"

namespace qndcore {

class WindowsDevice final : public IQndCore_WindowsDevice {
 public:
  WindowsDevice() = default;
  ~WindowsDevice();

  void Release() override;
  int Attach(HDC dc, int x, int y, int mode) override;
  int SaveState() override;
  int RestoreState(int keepSaved) override;
  int SetClipRect(const QndCore_Rect* rect) override;
  int DrawBitmap(IQndCore_Bitmap* bitmap, int x, int y, int flags) override;
  int DrawLine(float x1, float y1, float x2, float y2, uint32_t argb, float width, int alpha) override;
  int DrawPolygon(const QndCore_PathPoint* points, int count, float width, uint32_t fillArgb, uint32_t strokeArgb,
                  int fillMode) override;
  // The brackets of a printer's documents and pages (QndPrintBrackets_win.cpp).
  int BeginDoc() override;
  int EndDoc() override;
  int BeginPage() override;
  int EndPage() override;

  HDC GetDC() const { return m_dc; }
  int OriginX() const { return m_x; }
  int OriginY() const { return m_y; }
  // Draws an opaque core bitmap, or blends one with alpha, at device position (x, y) (the origin
  // already added).
  bool Blit(Bitmap* bitmap, int x, int y);

 private:
  // Whether drawing with alpha works here (mode 2 and a device that blends).
  bool CanBlend() const;
  // Draws what paint does with cairo (device coordinates, origin added) into a transparent picture
  // of the rectangle and blends it onto the device.
  template <class Paint>
  bool DrawBlended(RECT bounds, Paint paint);

  HDC m_dc = nullptr;
  int m_x = 0;
  int m_y = 0;
  int m_mode = 0;
  std::vector<int> m_saved;
  bool m_inDoc = false;
  // While a page is open: how many saved states there were when it began (its own is the next).
  int m_pageLevel = -1;
};

// The header of a top-down picture without compression.
BITMAPINFO TopDownInfo(int width, int height, int bpp);

// Draws an opaque bitmap onto a printer at device position (x, y), in pieces that a printer
// driver can pass on compactly (QndPrinterPicture_win.cpp).
bool DrawPictureOnPrinter(HDC dc, Bitmap* bitmap, int x, int y);

}  // namespace qndcore
