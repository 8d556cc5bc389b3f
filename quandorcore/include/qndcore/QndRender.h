// Rendering: bitmaps, render contexts, the progressive renderer and the devices that draw into a
// core bitmap or onto a Windows device context.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#endif

// Colours are ARGB words (alpha << 24 | red << 16 | green << 8 | blue) unless said otherwise.

// A rectangle in device pixels: the layout of a Windows RECT.
struct QndCore_Rect {
  int left;
  int top;
  int right;
  int bottom;
};

// One point of a polygon path: type 6 starts a figure, 2 draws a line to the point, 4 is one of
// the three points of a cubic Bezier segment; a type with bit 1 set also closes the figure.
struct QndCore_PathPoint {
  float x;
  float y;
  int type;
};

// The four values every render takes, in this order.
//  - grayMode: nonzero draws the page in shades of grey (luminance of each colour);
//  - backColor: RGB (0xRRGGBB) of what the page stands on: drawing onto a device that cannot keep
//    alpha composites onto it;
//  - reserved: 0;
//  - flags: QNDCORE_RENDER_* bits; unknown bits are ignored.
struct QndCore_RenderOptions {
  int grayMode;
  uint32_t backColor;
  int reserved;
  uint32_t flags;
};

// Printing: annotations are drawn when their Print flag is set (on screen: unless NoView is set).
#define QNDCORE_RENDER_PRINTING 0x00000008u
// The whole media box: what lies outside the crop box is drawn too (a page's own render stops at
// its crop box).
#define QNDCORE_RENDER_MEDIABOX 0x00000010u

// A bitmap of the core, rows top-down, each row padded to a multiple of 4 bytes (the layout of a
// Windows device-independent bitmap with a negative height). Formats:
//  0  24 bits per pixel, blue, green, red; opaque;
//  2  32 bits per pixel, blue, green, red, alpha, colours premultiplied by alpha (what a DIB
//     section drawn with AlphaBlend and a cairo image surface hold);
//  3  32 bits per pixel, blue, green, red and a byte without meaning; opaque.
// Made by DERIR_NewDIBitmap or DERIR_LoadDIBitmap, freed by Release.
class IQndCore_Bitmap {
 public:
  virtual void Release() = 0;
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual int GetBPP() = 0;
  // The first byte of the top row; rows are (width × bits per pixel + 31) / 32 × 4 bytes apart.
  virtual uint8_t* GetBuffer() = 0;
  // Fills the whole bitmap. A colour whose alpha byte is 0 but which is not 0 itself is taken as
  // opaque (callers pass white as 0xFFFFFF as often as 0xFFFFFFFF); 0 is transparent black.
  // Opaque formats ignore alpha.
  virtual void Clear(uint32_t argb) = 0;
  // Resamples the picture to the new size in place (smoothly); 0 and unchanged for a size below 1
  // or too large.
  virtual int Stretch(int width, int height) = 0;
  // Composites width × height pixels of src from (srcX, srcY) over this bitmap at (destX, destY),
  // source over destination; parts outside either bitmap are skipped. 0 when nothing was drawn.
  virtual int TransferBitmap(int destX, int destY, int width, int height, IQndCore_Bitmap* src, int srcX,
                             int srcY) = 0;

 protected:
  ~IQndCore_Bitmap() = default;  // freed through Release only
};

// Draws into a core bitmap. Coordinates are pixels of the bitmap.
class IQndCore_RasterDevice {
 public:
  virtual void Release() = 0;
  // The bitmap stays the caller's and must outlive the device's use of it. Nonzero on success.
  virtual int Attach(IQndCore_Bitmap* bitmap) = 0;
  // Limits every later drawing to the rectangle (within the bitmap).
  virtual int SetClipRect(const QndCore_Rect* rect) = 0;
  // Composites the bitmap with its top-left corner at (x, y). flags: 0.
  virtual int DrawBitmap(IQndCore_Bitmap* bitmap, int x, int y, int flags) = 0;
  // A line between pixel centres, anti-aliased. width 0 draws one pixel wide. alpha 0 keeps the
  // colour's own alpha, 1 to 255 replaces it. A line from a point to itself sets that pixel.
  virtual int DrawLine(float x1, float y1, float x2, float y2, uint32_t argb, float width, int alpha) = 0;

 protected:
  ~IQndCore_RasterDevice() = default;
};

// A set of things to render together: pages (and, through the annotation objects, annotations),
// each with its page-to-device matrix. Made by DERIR_NewRenderContext, freed by Release; it keeps
// no reference to the pages, which must outlive the renders.
class IQndCore_RenderContext {
 public:
  virtual void Release() = 0;
  // The page's content, drawn with matrix (copied; null takes the matrix given to Render). The
  // page is parsed when needed.
  virtual int AppendPage(IQndCore_Page* page, IQndCore_Matrix* matrix) = 0;
  // Draws everything appended, in order, into the bitmap at once. matrix serves the items
  // appended without one. Nonzero when every item was drawn.
  virtual int Render(IQndCore_Bitmap* bitmap, IQndCore_Matrix* matrix, const QndCore_RenderOptions* options) = 0;

 protected:
  ~IQndCore_RenderContext() = default;
};

#if defined(_WIN32)
class IQndCore_WindowsDevice;
#endif

// Renders a context in steps. Start (or StartOnDevice) and every Continue work until the pause
// object asks to stop or the render ends; the picture after the last step is the same as one
// render without pauses. The context, device and pause must stay alive while the renderer runs.
// Status: 0 not started, 1 to be continued, 2 done, 3 failed.
class IQndCore_ProgressiveRenderer {
 public:
  virtual void Release() = 0;
  // flags: 0. Returns the status.
  virtual int Start(IQndCore_RenderContext* context, IQndCore_RasterDevice* device,
                    const QndCore_RenderOptions* options, IQndCore_Pause* pause, int flags) = 0;
#if defined(_WIN32)
  virtual int StartOnDevice(IQndCore_RenderContext* context, IQndCore_WindowsDevice* device,
                            const QndCore_RenderOptions* options, IQndCore_Pause* pause, int flags) = 0;
#endif
  // A null pause runs to the end.
  virtual int Continue(IQndCore_Pause* pause) = 0;
  virtual int GetStatus() = 0;

 protected:
  ~IQndCore_ProgressiveRenderer() = default;
};

#if defined(_WIN32)
// Draws on a Windows device context (screen, memory or printer). Attach's mode 2 draws
// anti-aliased and with alpha where the device can (through AlphaBlend); mode 0 draws with plain
// GDI. (x, y) is added to every coordinate given later.
class IQndCore_WindowsDevice {
 public:
  virtual void Release() = 0;
  // The device context stays the caller's. Nonzero on success.
  virtual int Attach(HDC dc, int x, int y, int mode) = 0;
  // Saves and restores the device context's state (clip included). RestoreState(1) restores and
  // keeps the saved state for another restore; RestoreState(0) drops it.
  virtual int SaveState() = 0;
  virtual int RestoreState(int keepSaved) = 0;
  virtual int SetClipRect(const QndCore_Rect* rect) = 0;
  // Draws the bitmap with its top-left corner at (x, y); format 2 is blended by its alpha.
  // flags: 0.
  virtual int DrawBitmap(IQndCore_Bitmap* bitmap, int x, int y, int flags) = 0;
  // As IQndCore_RasterDevice::DrawLine.
  virtual int DrawLine(float x1, float y1, float x2, float y2, uint32_t argb, float width, int alpha) = 0;
  // Fills the path with fillArgb (alpha 0: no fill) by the fill mode (1 alternate, 2 winding)
  // and strokes it width wide with strokeArgb (alpha 0 or width below 0: no stroke).
  virtual int DrawPolygon(const QndCore_PathPoint* points, int count, float width, uint32_t fillArgb,
                          uint32_t strokeArgb, int fillMode) = 0;
  // Brackets the caller puts around the printer's documents and pages (it calls the printer's own
  // StartDoc and StartPage itself). BeginPage saves the device context's state and EndPage
  // restores it, dropping every clip and saved state the page left open, so that each page starts
  // from the same state; RestoreState never pops the state an open page saved. EndDoc ends an
  // open page. Each answers 0 without a device context.
  virtual int BeginDoc() = 0;
  virtual int EndDoc() = 0;
  virtual int BeginPage() = 0;
  virtual int EndPage() = 0;

 protected:
  ~IQndCore_WindowsDevice() = default;
};
#endif

extern "C" {
// A new bitmap of the format (0, 2 or 3) and size, its pixels all zero; null for another format,
// a size below 1, a size too large, or when the core is not loaded.
QNDCORE_API IQndCore_Bitmap* DERIR_NewDIBitmap(int format, int width, int height);
// The picture of a BMP, JPEG, PNG, GIF (its first frame) or TIFF (its first page) file as a
// format 2 bitmap; null when the file cannot be read or decoded.
QNDCORE_API IQndCore_Bitmap* DERIR_LoadDIBitmap(const wchar_t* path);
QNDCORE_API IQndCore_RenderContext* DERIR_NewRenderContext(void);
QNDCORE_API IQndCore_ProgressiveRenderer* DERIR_NewProgressiveRenderer(void);
QNDCORE_API IQndCore_RasterDevice* DERIR_CreateVedaDevice(void);
#if defined(_WIN32)
QNDCORE_API IQndCore_WindowsDevice* DERIR_CreateWindowsDevice(void);
#endif
}
