// Shared internals of the bitmap sources.
#pragma once

#include "graphics/fx_dib.h"

// Flag of a large-block request to the memory manager.
#define FXDIB_LARGE_BLOCK 1

// An uninitialised pixel buffer; large sizes are asked as large blocks.
FX_LPBYTE FXDIB_AllocBuffer(size_t size);

// Writes the whole of pSrc into a buffer of destFormat. On success *ppPalette receives a new
// palette for 8-bit palette destinations (or null; the caller owns it).
bool FXDIB_ConvertBuffer(int destFormat, FX_LPBYTE pDest, int destPitch, int width, int height,
                         const CFX_BitmapSource* pSrc, void* pIccTransform, FX_DWORD** ppPalette);

// Byte offset of a channel in a 24- or 32-bit pixel.
int FXDIB_ChannelOffset(FX_BitmapChannel channel);

// A palette entry's bytes in pixel order: C, M, Y, K for CMYK palettes, else blue, green, red,
// alpha.
inline void FXDIB_PaletteEntryBytes(FX_DWORD entry, bool bCmyk, FX_LPBYTE out) {
  int shift = bCmyk ? 24 : 0, step = bCmyk ? -8 : 8;
  for (int i = 0; i < 4; i++, shift += step) out[i] = static_cast<FX_BYTE>(entry >> shift);
}

// Grey level of an RGB colour.
inline int FXDIB_Grey(int r, int g, int b) {
  return (r * 30 + g * 59 + b * 11) / 100;
}
