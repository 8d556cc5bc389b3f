/*
 * Draws onto a Windows device context: lines, paths and bitmaps arrive in coordinates relative to
 * the origin given to Attach, and every drawing call adds that origin before it touches the DC.
 * When Attach's mode is 2 and the device can blend, shapes and bitmaps with alpha are painted with
 * cairo into a transparent 32-bit DIB section covering just the clipped area, then composited with
 * AlphaBlend. Otherwise they fall back to plain GDI pens, brushes, paths and StretchDIBits, or to
 * DrawPictureOnPrinter on raster printers. SaveState and RestoreState keep a stack of SaveDC ids,
 * and m_pageLevel stops drawing code from restoring below the state an open page saved.
 */
#include "render/QndWindowsDevice_win.h"

#include <algorithm>
#include <cmath>

#include "render/QndRasterDevice.h"
#include "render/QndRenderUtil.h"
#include "QndSdk.h"

namespace qndcore {

// The negative height makes row 0 the top row, matching cairo's and the core bitmaps' row order:
// for height 100, biHeight is -100.
BITMAPINFO TopDownInfo(int width, int height, int bpp) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

namespace {

// Keeps only the red, green and blue bytes, so GDI drawing ignores alpha: 0x80FF0000 gives
// RGB(255, 0, 0), a fully opaque red.
COLORREF ColorRefOf(uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

}  // namespace

// Defined here so that the vtable lives in the DLL (MinGW).
WindowsDevice::~WindowsDevice() = default;

// The object must have been made with new, as DERIR_CreateWindowsDevice does, and must not be used
// after this call.
void WindowsDevice::Release() { delete this; }

// Saved-state ids, document and page state belong to the previous DC, so they are reset; mode is
// kept for CanBlend, where only 2 allows alpha drawing.
int WindowsDevice::Attach(HDC dc, int x, int y, int mode) {
  m_dc = dc;
  m_x = x;
  m_y = y;
  m_mode = mode;
  m_saved.clear();
  m_inDoc = false;
  m_pageLevel = -1;
  return dc ? 1 : 0;
}

// Each successful SaveDC id is pushed, so RestoreState can return to exactly that state later.
int WindowsDevice::SaveState() {
  if (!m_dc) return 0;
  int id = ::SaveDC(m_dc);
  if (!id) return 0;
  m_saved.push_back(id);
  return 1;
}

// With keepSaved set, the restored state is saved again at once, so the same state stays on the
// stack for a later restore.
int WindowsDevice::RestoreState(int keepSaved) {
  if (!m_dc || m_saved.empty()) return 0;
  // The state an open page saved is its own (EndPage restores it).
  if (m_pageLevel >= 0 && static_cast<int>(m_saved.size()) <= m_pageLevel + 1) return 0;
  int id = m_saved.back();
  m_saved.pop_back();
  if (!::RestoreDC(m_dc, id)) return 0;
  if (keepSaved) SaveState();
  return 1;
}

// IntersectClipRect only narrows the clip, so calls accumulate; only RestoreState widens it again.
int WindowsDevice::SetClipRect(const QndCore_Rect* rect) {
  if (!m_dc || !rect) return 0;
  return ::IntersectClipRect(m_dc, rect->left + m_x, rect->top + m_y, rect->right + m_x, rect->bottom + m_y) != ERROR
             ? 1
             : 0;
}

bool WindowsDevice::CanBlend() const {
  if (m_mode != 2) return false;
  // Printers and metafiles may not blend; they get plain GDI drawing.
  int technology = ::GetDeviceCaps(m_dc, TECHNOLOGY);
  // Displays always blend; raster printers blend only when the driver reports per-pixel alpha, and
  // any other technology, such as a metafile, does not.
  if (technology == DT_RASDISPLAY) return true;
  return technology == DT_RASPRINTER && (::GetDeviceCaps(m_dc, SHADEBLENDCAPS) & SB_PIXEL_ALPHA) != 0;
}

template <class Paint>
bool WindowsDevice::DrawBlended(RECT bounds, Paint paint) {
  RECT clip;
  // Painting is limited to the part of bounds inside the clip box; an empty intersection returns
  // false with nothing drawn.
  if (::GetClipBox(m_dc, &clip) == ERROR || !::IntersectRect(&bounds, &bounds, &clip)) return false;
  int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  if (w <= 0 || h <= 0 || w > kMaxBitmapSide || h > kMaxBitmapSide) return false;
  BITMAPINFO info = TopDownInfo(w, h, 32);
  void* bits = nullptr;
  HBITMAP section = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) return false;
  // Zeroed pixels are fully transparent, so AlphaBlend leaves the device unchanged wherever paint
  // draws nothing.
  std::fill_n(static_cast<uint32_t*>(bits), static_cast<size_t>(w) * h, 0u);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(bits), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  cairo_t* cr = cairo_create(surface);
  // Shifts device coordinates onto the bitmap: a point at bounds.left, bounds.top lands on pixel
  // 0, 0.
  cairo_translate(cr, -bounds.left, -bounds.top);
  paint(cr);
  cairo_destroy(cr);
  // The cairo context is destroyed and the surface flushed before GDI reads the bits, so all of
  // cairo's drawing is in the section.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  HDC memory = ::CreateCompatibleDC(m_dc);
  HGDIOBJ old = ::SelectObject(memory, section);
  // Constant alpha 255 with AC_SRC_ALPHA uses each pixel's own alpha, which AlphaBlend expects
  // premultiplied, as cairo's ARGB32 format stores it.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  BOOL ok = ::AlphaBlend(m_dc, bounds.left, bounds.top, w, h, memory, 0, 0, w, h, blend);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::DeleteObject(section);
  return ok != FALSE;
}

bool WindowsDevice::Blit(Bitmap* bitmap, int x, int y) {
  int w = bitmap->Width(), h = bitmap->Height();
  if (bitmap->HasAlpha()) {
    if (CanBlend()) {
      RECT bounds = {x, y, x + w, y + h};
      // x and y are already device positions, and DrawBlended's translation maps them into the
      // section.
      return DrawBlended(bounds, [&](cairo_t* cr) {
        BitmapSurface surface(bitmap, true);
        if (!surface.Get()) return;
        cairo_set_source_surface(cr, surface.Get(), x, y);
        cairo_paint(cr);
      });
    }
    // Without blending the picture stands on white, as on paper.
    Bitmap* flat = Bitmap::Create(Bitmap::kRgb32, w, h);
    if (!flat) return false;
    flat->Clear(0xFFFFFFFF);
    CompositeBitmap(flat, 0, 0, bitmap, 0, 0, w, h, nullptr);
    // The flattened copy on white goes back through Blit, whose opaque branch draws it.
    bool ok = Blit(flat, x, y);
    flat->Release();
    return ok;
  }
  if (::GetDeviceCaps(m_dc, TECHNOLOGY) == DT_RASPRINTER) return DrawPictureOnPrinter(m_dc, bitmap, x, y);
  BITMAPINFO info = TopDownInfo(w, h, bitmap->GetBPP());
  // Draws 1:1 with the bitmap's own bit depth, rows top-down as TopDownInfo describes.
  return ::StretchDIBits(m_dc, x, y, w, h, 0, 0, w, h, bitmap->Data(), &info, DIB_RGB_COLORS, SRCCOPY) != 0;
}

int WindowsDevice::DrawBitmap(IQndCore_Bitmap* bitmap, int x, int y, int flags) {
  if (!m_dc || !bitmap) return 0;
  return Blit(static_cast<Bitmap*>(bitmap), x + m_x, y + m_y) ? 1 : 0;
}

int WindowsDevice::DrawLine(float x1, float y1, float x2, float y2, uint32_t argb, float width, int alpha) {
  if (!m_dc || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return 0;
  // A width below 1 or not finite becomes 1; larger widths pass through ClampCoordinate.
  float w = std::isfinite(width) && width >= 1 ? static_cast<float>(ClampCoordinate(width)) : 1;
  x1 += m_x, x2 += m_x, y1 += m_y, y2 += m_y;
  if (CanBlend()) {
    // The margin covers half the stroke and antialiasing; the extra 1 on the right and bottom is
    // there because RECT's right and bottom are exclusive. With w = 2 the margin is 3 pixels.
    int margin = static_cast<int>(std::ceil(w)) + 1;
    RECT bounds = {DevicePixel(std::floor(std::min(x1, x2))) - margin,
                   DevicePixel(std::floor(std::min(y1, y2))) - margin,
                   DevicePixel(std::ceil(std::max(x1, x2))) + margin + 1,
                   DevicePixel(std::ceil(std::max(y1, y2))) + margin + 1};
    return DrawBlended(bounds, [&](cairo_t* cr) { StrokeDeviceLine(cr, x1, y1, x2, y2, argb, w, alpha); }) ? 1 : 0;
  }
  HPEN pen = ::CreatePen(PS_SOLID, static_cast<int>(std::lround(w)), ColorRefOf(argb));
  HGDIOBJ old = ::SelectObject(m_dc, pen);
  ::MoveToEx(m_dc, static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)), nullptr);
  ::LineTo(m_dc, static_cast<int>(std::lround(x2)), static_cast<int>(std::lround(y2)));
  // LineTo leaves the last point out.
  ::SetPixel(m_dc, static_cast<int>(std::lround(x2)), static_cast<int>(std::lround(y2)), ColorRefOf(argb));
  ::SelectObject(m_dc, old);
  ::DeleteObject(pen);
  return 1;
}

int WindowsDevice::DrawPolygon(const QndCore_PathPoint* points, int count, float width, uint32_t fillArgb,
                               uint32_t strokeArgb, int fillMode) {
  if (!m_dc || !points || count < 2) return 0;
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return 0;
  // A colour with alpha 0 is not drawn; a negative width also turns the stroke off. If neither
  // fill nor stroke remains, the call counts as done.
  bool fill = (fillArgb >> 24) != 0, stroke = (strokeArgb >> 24) != 0 && width >= 0;
  if (!fill && !stroke) return 1;
  float w = std::isfinite(width) && width >= 1 ? static_cast<float>(ClampCoordinate(width)) : 1;
  if (CanBlend()) {
    float left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (int i = 1; i < count; ++i) {
      left = std::min(left, points[i].x), right = std::max(right, points[i].x);
      top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
    }
    int margin = static_cast<int>(std::ceil(w)) + 1;
    // The bounds are found in the points' own coordinates and the origin is then added; the margin
    // is as in DrawLine.
    RECT bounds = {DevicePixel(std::floor(left)) + m_x - margin, DevicePixel(std::floor(top)) + m_y - margin,
                   DevicePixel(std::ceil(right)) + m_x + margin + 1,
                   DevicePixel(std::ceil(bottom)) + m_y + margin + 1};
    return DrawBlended(bounds, [&](cairo_t* cr) {
             // The points carry no origin, so cairo adds it here on top of DrawBlended's
             // translation.
             cairo_translate(cr, m_x, m_y);
             for (int i = 0; i < count; ++i) {
               const QndCore_PathPoint& p = points[i];
               // Bit 0 of a type marks closing the figure; 6 starts a figure, 4 starts a cubic
               // Bézier that takes this point and the next two, and anything else draws a line.
               int type = p.type & ~1;
               if (type == 4 && i + 2 < count) {
                 // A Bézier with fewer than two points after it falls through and is drawn as a
                 // line instead.
                 cairo_curve_to(cr, p.x, p.y, points[i + 1].x, points[i + 1].y, points[i + 2].x, points[i + 2].y);
                 i += 2;
                 if (points[i].type & 1) cairo_close_path(cr);
                 continue;
               }
               if (type == 6)
                 cairo_move_to(cr, p.x, p.y);
               else
                 cairo_line_to(cr, p.x, p.y);
               // A line_to with no current point acts as a move in cairo; a close flag on a move
               // point is ignored.
               if ((p.type & 1) && type != 6) cairo_close_path(cr);
             }
             if (fill) {
               // Fill mode 2 is nonzero winding; any other value is even-odd, like GDI's ALTERNATE
               // below.
               cairo_set_fill_rule(cr, fillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
               cairo_set_source_rgba(cr, ((fillArgb >> 16) & 0xFF) / 255.0, ((fillArgb >> 8) & 0xFF) / 255.0,
                                     (fillArgb & 0xFF) / 255.0, (fillArgb >> 24) / 255.0);
               // fill_preserve keeps the path so the stroke below can outline the same shape.
               stroke ? cairo_fill_preserve(cr) : cairo_fill(cr);
             }
             if (stroke) {
               cairo_set_line_width(cr, w);
               cairo_set_source_rgba(cr, ((strokeArgb >> 16) & 0xFF) / 255.0, ((strokeArgb >> 8) & 0xFF) / 255.0,
                                     (strokeArgb & 0xFF) / 255.0, (strokeArgb >> 24) / 255.0);
               cairo_stroke(cr);
             }
           })
               ? 1
               : 0;
  }
  // Plain GDI.
  std::vector<POINT> pts;
  std::vector<BYTE> types;
  for (int i = 0; i < count; ++i) {
    pts.push_back({static_cast<LONG>(std::lround(points[i].x)) + m_x, static_cast<LONG>(std::lround(points[i].y)) + m_y});
    int type = points[i].type & ~1;
    // Uses the same point types as the cairo branch, mapped to PolyDraw flags; GDI ignores the
    // colours' alpha apart from the on/off test above.
    BYTE kind = type == 6 ? PT_MOVETO : type == 4 ? PT_BEZIERTO : PT_LINETO;
    types.push_back(static_cast<BYTE>(kind | ((points[i].type & 1) && type != 6 ? PT_CLOSEFIGURE : 0)));
  }
  HPEN pen = stroke ? ::CreatePen(PS_SOLID, static_cast<int>(std::lround(w)), ColorRefOf(strokeArgb))
                    : static_cast<HPEN>(::GetStockObject(NULL_PEN));
  HBRUSH brush = fill ? ::CreateSolidBrush(ColorRefOf(fillArgb)) : static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
  HGDIOBJ oldPen = ::SelectObject(m_dc, pen), oldBrush = ::SelectObject(m_dc, brush);
  int oldMode = ::SetPolyFillMode(m_dc, fillMode == 2 ? WINDING : ALTERNATE);
  ::BeginPath(m_dc);
  ::PolyDraw(m_dc, pts.data(), types.data(), static_cast<int>(pts.size()));
  ::EndPath(m_dc);
  ::StrokeAndFillPath(m_dc);
  ::SetPolyFillMode(m_dc, oldMode);
  ::SelectObject(m_dc, oldPen);
  ::SelectObject(m_dc, oldBrush);
  // Stock NULL_PEN and NULL_BRUSH objects are not deleted; only the pen and brush created above
  // are.
  if (stroke) ::DeleteObject(pen);
  if (fill) ::DeleteObject(brush);
  return 1;
}

}  // namespace qndcore

extern "C" QNDCORE_API IQndCore_WindowsDevice* DERIR_CreateWindowsDevice(void) {
  // No device is made until the core reports that it is loaded; the caller frees the device with
  // Release.
  if (!qndcore::IsLoaded()) return nullptr;
  return new qndcore::WindowsDevice;
}
