// Helpers of the graphics tests: pixel read-back in any format, and filled test bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "graphics/fx_dib.h"

namespace graphics_test {

struct BitmapDeleter {
  void operator()(CFX_Bitmap* p) const { delete p; }
};
using BitmapPtr = std::unique_ptr<CFX_Bitmap, BitmapDeleter>;

inline BitmapPtr MakeBitmap(int width, int height, int format) {
  BitmapPtr bitmap(new CFX_Bitmap);
  if (!bitmap->Create(width, height, format)) bitmap.reset();
  return bitmap;
}

// The pixel as ARGB: palette colours, grey levels (masks too) replicated, alpha from the fourth
// byte or the alpha mask (255 without). CMYK pixels come back as their raw bytes C<<24|M<<16|Y<<8|K.
inline uint32_t PixelArgb(const CFX_BitmapSource& b, int x, int y) {
  const uint8_t* row = b.GetScanline(y);
  uint32_t alpha = 255;
  if (b.GetAlphaMask()) alpha = b.GetAlphaMask()->GetScanline(y)[x];
  int format = b.GetFormat();
  if (b.IsCmyk() && b.GetBPP() == 32) {
    const uint8_t* p = row + x * 4;
    return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
  }
  uint32_t rgb;
  switch (b.GetBPP()) {
    case 1: {
      int bit = (row[x / 8] >> (7 - x % 8)) & 1;
      if (b.IsAlphaMask()) return bit ? 0xffffffff : 0xff000000;
      rgb = b.GetPaletteArgb(bit) & 0xffffff;
      break;
    }
    case 8:
      if (b.IsAlphaMask() || !b.GetPalette())
        rgb = row[x] * 0x010101u;
      else
        rgb = b.GetPaletteArgb(row[x]) & 0xffffff;
      break;
    case 24:
      rgb = (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
      break;
    default:
      rgb = (row[x * 4 + 2] << 16) | (row[x * 4 + 1] << 8) | row[x * 4];
      if (format == FXDIB_Argb) alpha = row[x * 4 + 3];
      break;
  }
  return (alpha << 24) | rgb;
}

// Random pixel bytes over the whole buffer (pitch padding included).
inline void FillRandom(CFX_Bitmap* b, uint32_t seed) {
  std::mt19937 rng(seed);
  size_t size = size_t(b->GetPitch()) * b->GetHeight();
  uint8_t* p = b->GetBuffer();
  for (size_t i = 0; i < size; i++) p[i] = static_cast<uint8_t>(rng());
  if (b->GetAlphaMask()) FillRandom(b->GetAlphaMask(), seed + 1);
}

}  // namespace graphics_test
