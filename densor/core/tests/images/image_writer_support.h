// Bitmaps of every format the image writer handles, and the check that an image read back shows
// the bitmap's pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image_test_support.h"

namespace imagetest {

enum class BitmapKind {
  kBlackWhite,    // 1 bit, opaque black and white palette
  kMask1,         // 1-bit mask
  kClearFirst1,   // 1 bit, palette entry 0 transparent
  kClearSecond1,  // 1 bit, palette entry 1 transparent
  kMask8,         // 8-bit mask
  kGrey8,         // 8 bit without palette
  kPalette8,      // 8 bit with a colour palette
  kRgb24,
  kRgb32,  // 32 bit without alpha
  kArgb,   // 32 bit with alpha
};

inline std::vector<BitmapKind> AllBitmapKinds() {
  return {BitmapKind::kBlackWhite, BitmapKind::kMask1,  BitmapKind::kClearFirst1, BitmapKind::kClearSecond1,
          BitmapKind::kMask8,      BitmapKind::kGrey8,  BitmapKind::kPalette8,    BitmapKind::kRgb24,
          BitmapKind::kRgb32,      BitmapKind::kArgb};
}

inline std::string KindName(BitmapKind kind) {
  static const char* const kNames[] = {"BlackWhite", "Mask1", "ClearFirst1", "ClearSecond1", "Mask8",
                                       "Grey8",      "Palette8", "Rgb24",    "Rgb32",        "Argb"};
  return kNames[static_cast<int>(kind)];
}

inline CFX_Bitmap* MakeBitmap(BitmapKind kind, int width, int height) {
  static const int kFormats[] = {FXDIB_1bppRgb,  FXDIB_1bppMask, FXDIB_1bppRgb, FXDIB_1bppRgb, FXDIB_8bppMask,
                                 FXDIB_8bppRgb,  FXDIB_8bppRgb,  FXDIB_Rgb,     FXDIB_Rgb32,   FXDIB_Argb};
  CFX_Bitmap* pBitmap = new CFX_Bitmap;
  if (!pBitmap->Create(width, height, kFormats[static_cast<int>(kind)])) {
    delete pBitmap;
    return nullptr;
  }
  switch (kind) {
    case BitmapKind::kBlackWhite:
      pBitmap->SetPaletteEntry(0, 0xFF000000);
      pBitmap->SetPaletteEntry(1, 0xFFFFFFFF);
      break;
    case BitmapKind::kClearFirst1:
      pBitmap->SetPaletteEntry(0, 0x00FF0000);
      pBitmap->SetPaletteEntry(1, 0xFF0000FF);
      break;
    case BitmapKind::kClearSecond1:
      pBitmap->SetPaletteEntry(0, 0xFF00FF00);
      pBitmap->SetPaletteEntry(1, 0x00000000);
      break;
    case BitmapKind::kPalette8:
      for (int i = 0; i < 256; i++) pBitmap->SetPaletteEntry(i, ArgbEncode(255, i * 7 % 256, 255 - i, i * 3 % 256));
      break;
    default:
      break;
  }
  const int bytes = pBitmap->GetBPP() / 8;
  for (int y = 0; y < height; y++) {
    uint8_t* row = pBitmap->GetWritableScanline(y);
    if (pBitmap->GetBPP() == 1) {
      for (int i = 0; i < (width + 7) / 8; i++) row[i] = (uint8_t)(0x35 * (i + 1) + y * 29);
      continue;
    }
    for (int x = 0; x < width; x++) {
      for (int c = 0; c < bytes; c++) row[x * bytes + c] = (uint8_t)(x * 17 + y * 31 + c * 77 + (c == 3 ? 40 : 0));
    }
  }
  return pBitmap;
}

// Whether the image read back (and its mask) shows what the bitmap shows: the same colours where
// the bitmap is opaque, paint exactly where a 1-bit bitmap is opaque, and its alpha as the mask.
inline bool SamePixels(const CFX_Bitmap* pBitmap, const CFX_BitmapSource* pImage, const CFX_BitmapSource* pMask) {
  const int width = pBitmap->GetWidth();
  const int height = pBitmap->GetHeight();
  if (pImage->GetWidth() != width || pImage->GetHeight() != height)
    return false;
  if (pBitmap->HasAlpha() != (pMask != nullptr))
    return false;
  for (int y = 0; y < height; y++) {
    std::vector<uint8_t> line(pImage->GetScanline(y), pImage->GetScanline(y) + pImage->GetPitch());
    const uint8_t* src = pBitmap->GetScanline(y);
    for (int x = 0; x < width; x++) {
      if (pBitmap->GetBPP() == 1) {
        int bit = (src[x / 8] >> (7 - x % 8)) & 1;
        int got = (line[x / 8] >> (7 - x % 8)) & 1;
        bool bMask = pImage->IsAlphaMask();
        if (bMask) {
          // A stencil: a set bit paints; paint goes where the bitmap is opaque.
          bool opaque = pBitmap->IsAlphaMask() ? bit == 1 : (pBitmap->GetPaletteArgb(bit) >> 24) != 0;
          if ((got == 1) != opaque)
            return false;
        } else if ((pBitmap->GetPaletteArgb(bit) & 0xFFFFFF) != (pImage->GetPaletteArgb(got) & 0xFFFFFF)) {
          return false;
        }
        continue;
      }
      if (pBitmap->GetBPP() == 8) {
        uint32_t want = pBitmap->IsAlphaMask() ? src[x] : pBitmap->GetPaletteArgb(src[x]) & 0xFFFFFF;
        uint32_t got = pImage->GetBPP() == 8 ? (pImage->IsAlphaMask() || !pImage->GetPalette()
                                                    ? (pBitmap->IsAlphaMask() ? line[x] : line[x] * 0x010101u)
                                                    : pImage->GetPaletteArgb(line[x]) & 0xFFFFFF)
                                             : 0xFFFFFFFF;
        if (want != got)
          return false;
        continue;
      }
      const uint8_t* p = src + x * (pBitmap->GetBPP() / 8);
      if (pImage->GetBPP() != 24 || memcmp(p, &line[x * 3], 3) != 0)
        return false;
    }
    if (pMask) {
      const uint8_t* alpha = pMask->GetScanline(y);
      for (int x = 0; x < width; x++)
        if (alpha[x] != src[x * 4 + 3])
          return false;
    }
  }
  return true;
}

}  // namespace imagetest
