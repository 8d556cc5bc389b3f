// Bitmaps that the encoder tests write: the fixture pictures in each bitmap format.
#pragma once

#include <memory>

#include "imgcodecs_support.h"

namespace imgtest {

// Grey formats take src.pgm's samples as one component. CMYK takes the reference inks at src.ppm's
// size. ARGB adds an alpha channel to src.ppm's RGB. Every other format gets src.ppm's RGB as
// three components.
inline std::unique_ptr<CFX_Bitmap> SourceBitmap(int format) {
  Pnm src = ReadPnm("src.ppm");
  if (format == FXDIB_8bppRgb || format == FXDIB_8bppMask) {
    Pnm gray = ReadPnm("src.pgm");
    return MakeBitmap(gray.width, gray.height, format, gray.samples, 1);
  }
  if (format == FXDIB_Cmyk) {
    Bytes cmyk = ReadFixture("tif_cmyk.ref.cmyk");
    return MakeBitmap(src.width, src.height, format, cmyk, 4);
  }
  if (format == FXDIB_Argb) {
    Bytes rgba;
    for (size_t i = 0; i < src.samples.size(); i += 3) {
      rgba.insert(rgba.end(), src.samples.begin() + static_cast<long>(i), src.samples.begin() + static_cast<long>(i + 3));
      // i / 3 is the pixel index, so alpha climbs from 0 to 255 and wraps, covering every alpha
      // value.
      rgba.push_back(static_cast<uint8_t>(i / 3 % 256));
    }
    return MakeBitmap(src.width, src.height, format, rgba, 4);
  }
  return MakeBitmap(src.width, src.height, format, src.samples, 3);
}

// A two-colour bitmap with a palette: a checkerboard of red and blue.
inline std::unique_ptr<CFX_Bitmap> PaletteBitmap(int format) {
  auto bitmap = std::make_unique<CFX_Bitmap>();
  bitmap->Create(21, 13, format);
  const FX_DWORD palette[2] = {0xFFFF0000, 0xFF0000FF};
  bitmap->SetPalette(palette, 2);
  for (int y = 0; y < 13; ++y) {
    uint8_t* row = bitmap->GetWritableScanline(y);
    for (int x = 0; x < 21; ++x) {
      // v is 1 where x + y is odd, which selects the blue entry. 1bpp rows pack eight pixels per
      // byte with the first pixel in the top bit; any other format gets one byte per pixel.
      int v = (x + y) & 1;
      if (format == FXDIB_1bppRgb)
        row[x / 8] = static_cast<uint8_t>(v ? row[x / 8] | (0x80 >> (x % 8)) : row[x / 8] & ~(0x80 >> (x % 8)));
      else
        row[x] = static_cast<uint8_t>(v);
    }
  }
  return bitmap;
}

}  // namespace imgtest
