// The core's bitmaps, and cairo surfaces over them.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "qndcore/QndCore.h"

namespace qndcore {

// Largest side of a bitmap the core makes or draws into (cairo's own limit).
constexpr int kMaxBitmapSide = 32767;
// Largest pixel buffer of one bitmap.
constexpr size_t kMaxBitmapBytes = size_t(1) << 30;

class Bitmap final : public IQndCore_Bitmap {
 public:
  // Formats as the interface gives them.
  enum Format { kRgb24 = 0, kArgbPremul = 2, kRgb32 = 3 };

  // Null for another format, a side below 1 or above kMaxBitmapSide, too many bytes, or no memory.
  // The pixels are zero.
  static Bitmap* Create(int format, int width, int height);
  static bool IsValidFormat(int format) { return format == kRgb24 || format == kArgbPremul || format == kRgb32; }
  static int BytesPerPixel(int format) { return format == kRgb24 ? 3 : 4; }
  static int PitchFor(int format, int width) { return (width * BytesPerPixel(format) + 3) / 4 * 4; }
  ~Bitmap();

  void Release() override;
  int GetWidth() override { return m_width; }
  int GetHeight() override { return m_height; }
  int GetBPP() override { return BytesPerPixel(m_format) * 8; }
  uint8_t* GetBuffer() override { return Pixels(); }
  void Clear(uint32_t argb) override;
  int Stretch(int width, int height) override;
  int TransferBitmap(int destX, int destY, int width, int height, IQndCore_Bitmap* src, int srcX, int srcY) override;

  int Format() const { return m_format; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Pitch() const { return m_pitch; }
  uint8_t* Data() const { return Pixels(); }
  bool HasAlpha() const { return m_format == kArgbPremul; }

 private:
  Bitmap(int format, int width, int height, int pitch, uint8_t* data)
      : m_format(format), m_width(width), m_height(height), m_pitch(pitch), m_data(data) {}

  int m_format;
  int m_width;
  int m_height;
  int m_pitch;
  uint8_t* m_data;
  size_t m_capacity = 0;  // the bytes of m_data's block, at least the pixels' (see AllocatePixels)
  // The memory was reused and is not zeroed yet (see AllocatePixels).
  mutable bool m_unzeroed = false;

  // The pixels, zeroed first if they are still owed their zeroing.
  uint8_t* Pixels() const;
};

// An image file (BMP, JPEG, PNG, GIF, TIFF) decoded into a new format 2 bitmap; null when it
// cannot be read or decoded.
Bitmap* LoadImageFile(const wchar_t* path);

// The whole of an image file; empty when it cannot be read or is larger than image files are read.
std::string ReadImageFileBytes(const wchar_t* path);

// A cairo image surface showing a bitmap for as long as the view lives. Formats 2 and 3 are drawn
// in place; format 0 is expanded into a 32-bit copy that goes back into the bitmap (opaque) when
// the view ends, or at Sync, unless the view only reads.
class BitmapSurface {
 public:
  explicit BitmapSurface(Bitmap* bitmap, bool readOnly = false);
  ~BitmapSurface();
  BitmapSurface(const BitmapSurface&) = delete;
  BitmapSurface& operator=(const BitmapSurface&) = delete;

  // Null when the surface could not be made.
  cairo_surface_t* Get() const { return m_surface; }
  // Brings the bitmap up to date with what was drawn.
  void Sync();

 private:
  Bitmap* m_bitmap;
  bool m_readOnly;
  cairo_surface_t* m_surface = nullptr;
  uint8_t* m_copy = nullptr;
  size_t m_copyCapacity = 0;
};

// Composites src's rectangle (sx, sy, w, h) over dest at (dx, dy), limited to clip when given
// (dest pixels). False when nothing was drawn.
bool CompositeBitmap(Bitmap* dest, int dx, int dy, Bitmap* src, int sx, int sy, int w, int h,
                     const QndCore_Rect* clip);

// The colour a caller asks for, as straight (unpremultiplied) ARGB: a colour with alpha byte 0
// that is not 0 counts as opaque.
uint32_t CallerColor(uint32_t argb);

}  // namespace qndcore
