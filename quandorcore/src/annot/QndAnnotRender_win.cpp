// Annotations: drawing onto a Windows device. The annotation is drawn over what the device shows
// (read back from it), so that blend modes such as a highlight's Multiply act on the page beneath;
// a device that cannot be read (a printer) gets the annotation blended by its alpha instead.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "QndLock.h"
#include "QndMatrixImpl.h"
#include "annot/QndAnnotImpl.h"
#include "render/QndBitmap.h"
#include "render/QndRenderContext.h"
#include "render/QndWindowsDevice_win.h"

namespace qndcore {

namespace {

// Draws the item onto a w x h picture of the device area at (left, top) (device pixels).
bool RenderOnto(cairo_surface_t* surface, const RenderItem& item, const QndCore_RenderOptions& options, int left,
                int top, int w, int h) {
  CFX_Matrix offset(1, 0, 0, 1, static_cast<float>(-left), static_cast<float>(-top));
  QndCore_Rect clip{0, 0, w, h};
  RenderJob job({item}, item.matrix, options, surface, offset, clip);
  job.Continue(nullptr);
  cairo_surface_flush(surface);
  return !job.Failed();
}

}  // namespace

int Annot::Render(IQndCore_Page* page, IQndCore_WindowsDevice* idevice, IQndCore_Matrix* matrix, int,
                  const QndCore_RenderOptions* options) {
  auto* device = static_cast<WindowsDevice*>(idevice);
  if (!page || !device || !device->GetDC()) return 0;
  CoreGuard guard;
  HDC dc = device->GetDC();
  RenderItem item;
  item.page = static_cast<Page*>(page);
  item.annot = m_dict;
  item.hasMatrix = true;
  item.matrix = MatrixOf(matrix);
  // The annotation's box on the device (the origin added), a pixel around it, within the clip.
  CFX_FloatRect box = m_dict->GetRect("Rect");
  box.Normalize();
  item.matrix.TransformRect(box);
  box.Normalize();
  if (!std::isfinite(box.left) || !std::isfinite(box.right) || !std::isfinite(box.bottom) || !std::isfinite(box.top))
    return 0;
  RECT area = {static_cast<LONG>(std::floor(std::max(box.left, -1e6f))) - 2 + device->OriginX(),
               static_cast<LONG>(std::floor(std::max(box.bottom, -1e6f))) - 2 + device->OriginY(),
               static_cast<LONG>(std::ceil(std::min(box.right, 1e6f))) + 2 + device->OriginX(),
               static_cast<LONG>(std::ceil(std::min(box.top, 1e6f))) + 2 + device->OriginY()};
  RECT clip;
  if (::GetClipBox(dc, &clip) == ERROR || !::IntersectRect(&area, &area, &clip)) return 1;
  int w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0 || w > kMaxBitmapSide || h > kMaxBitmapSide) return 1;
  QndCore_RenderOptions opts = OptionsOf(options);
  // Device pixels of the item's matrix, in the picture's own pixels.
  int left = area.left - device->OriginX(), top = area.top - device->OriginY();

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) return 0;
  HDC memory = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(memory, section);
  bool readable = ::GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY &&
                  ::BitBlt(memory, 0, 0, w, h, dc, area.left, area.top, SRCCOPY) != FALSE;
  bool ok = false;
  if (readable) {
    ::GdiFlush();
    // What the device showed is opaque.
    uint32_t* p = static_cast<uint32_t*>(bits);
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) p[i] |= 0xFF000000u;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(bits), CAIRO_FORMAT_ARGB32, w, h, w * 4);
    ok = RenderOnto(surface, item, opts, left, top, w, h);
    cairo_surface_destroy(surface);
    ::BitBlt(dc, area.left, area.top, w, h, memory, 0, 0, SRCCOPY);
  }
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::DeleteObject(section);
  if (readable) return ok ? 1 : 0;
  Bitmap* picture = Bitmap::Create(Bitmap::kArgbPremul, w, h);
  if (!picture) return 0;
  {
    BitmapSurface surface(picture);
    ok = surface.Get() && RenderOnto(surface.Get(), item, opts, left, top, w, h);
  }
  ok = ok && device->DrawBitmap(picture, left, top, 0);
  picture->Release();
  return ok ? 1 : 0;
}

}  // namespace qndcore
