// Bitmap format conversion and the 256-colour quantiser.
//
// Every conversion produces, per source pixel, either a grey byte or blue-green-red bytes; the
// destination decides which and how many bytes a pixel takes. CMYK sources are always turned into
// RGB (through the transform or the built-in conversion) before anything else is done with them:
// their ink bytes are never read as colours.
#include <algorithm>

#include "fx_dib_icc.h"
#include "fx_dib_int.h"

namespace {

// The palette (or default palette) of a 1- or 8-bit source as blue-green-red triples.
void PaletteToBgr(const CFX_BitmapSource* pSrc, void* pTransform, FX_BYTE (*bgr)[3]) {
  // Fills one triple per palette entry. Entries come through the transform when given, through the
  // built-in CMYK conversion for CMYK palettes, or are copied as they are. bgr must hold
  // GetPaletteSize entries; callers pass 256.
  int count = pSrc->GetPaletteSize();
  bool bCmyk = pSrc->IsCmyk();
  for (int i = 0; i < count; i++) {
    FX_BYTE in[4];
    FXDIB_PaletteEntryBytes(pSrc->GetPaletteArgb(i), bCmyk, in);
    if (pTransform) {
      FXDIB_TranslateScanline(pTransform, bgr[i], in, 1);
    } else if (bCmyk) {
      // Red goes to index 2 and blue to index 0, matching the blue-green-red byte order used
      // throughout.
      FXDIB_CmykToRgb(in[0], in[1], in[2], in[3], bgr[i][2], bgr[i][1], bgr[i][0]);
    } else {
      bgr[i][0] = in[0];
      bgr[i][1] = in[1];
      bgr[i][2] = in[2];
    }
  }
}

// Grey levels of the palette entries; with a transform the transform yields the grey byte.
void PaletteToGrey(const CFX_BitmapSource* pSrc, void* pTransform, FX_BYTE* grey) {
  int count = pSrc->GetPaletteSize();
  if (pTransform) {
    bool bCmyk = pSrc->IsCmyk();
    for (int i = 0; i < count; i++) {
      FX_BYTE in[4];
      FXDIB_PaletteEntryBytes(pSrc->GetPaletteArgb(i), bCmyk, in);
      FXDIB_TranslateScanline(pTransform, &grey[i], in, 1);
    }
    return;
  }
  // Without a transform, the grey level is computed from the palette's colours.
  FX_BYTE bgr[256][3];
  PaletteToBgr(pSrc, nullptr, bgr);
  for (int i = 0; i < count; i++) grey[i] = static_cast<FX_BYTE>(FXDIB_Grey(bgr[i][2], bgr[i][1], bgr[i][0]));
}

// For 1 bpp the index is bit 7 - col mod 8 of byte col / 8, so col 10 reads bit 5 of byte 1. Any
// other depth reads one byte per pixel.
inline int PixelIndex(FX_LPCBYTE row, int bpp, int col) {
  return bpp == 1 ? ((row[col >> 3] >> (7 - (col & 7))) & 1) : row[col];
}

// One source row as blue-green-red into pixels of destBytes (3 or 4); a fourth byte is left.
void RowToBgr(const CFX_BitmapSource* pSrc, FX_LPCBYTE src, FX_LPBYTE dst, int destBytes,
              int width, void* pTransform, FX_BYTE (*palette)[3]) {
  int bpp = pSrc->GetBPP();
  // Paletted sources look each pixel up in the prepared triples, so palette must have been filled.
  if (bpp <= 8) {
    for (int col = 0; col < width; col++, dst += destBytes) {
      const FX_BYTE* c = palette[PixelIndex(src, bpp, col)];
      dst[0] = c[0];
      dst[1] = c[1];
      dst[2] = c[2];
    }
    return;
  }
  int srcBytes = bpp / 8;
  if (pSrc->IsCmyk()) {
    for (int col = 0; col < width; col++, src += srcBytes, dst += destBytes) {
      if (pTransform)
        FXDIB_TranslateScanline(pTransform, dst, src, 1);
      else
        FXDIB_CmykToRgb(src[0], src[1], src[2], src[3], dst[2], dst[1], dst[0]);
    }
    return;
  }
  // Same 3-byte layout on both sides lets the whole row go through in one call or one copy.
  if (srcBytes == 3 && destBytes == 3) {
    if (pTransform)
      FXDIB_TranslateScanline(pTransform, dst, src, width);
    else
      FXSYS_memcpy(dst, src, static_cast<size_t>(width) * 3);
    return;
  }
  // The transform is handed a packed 3-byte row, so the fourth byte of each source pixel is
  // dropped first.
  if (destBytes == 3 && pTransform) {
    // Three bytes of each 4-byte pixel first, then the row through the transform in place.
    FX_LPBYTE out = dst;
    for (int col = 0; col < width; col++, src += srcBytes, out += 3) {
      out[0] = src[0];
      out[1] = src[1];
      out[2] = src[2];
    }
    FXDIB_TranslateScanline(pTransform, dst, dst, width);
    return;
  }
  for (int col = 0; col < width; col++, src += srcBytes, dst += destBytes) {
    if (pTransform) {
      FXDIB_TranslateScanline(pTransform, dst, src, 1);
    } else {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }
}

void RowToGrey(const CFX_BitmapSource* pSrc, FX_LPCBYTE src, FX_LPBYTE dst, int width,
               void* pTransform, const FX_BYTE* greyPalette) {
  int bpp = pSrc->GetBPP();
  if (bpp <= 8) {
    // A source of at most 8 bits without a grey palette is copied as grey bytes. Every 1-bit
    // source is given a palette by the caller.
    if (!greyPalette) {
      FXSYS_memcpy(dst, src, width);
      return;
    }
    for (int col = 0; col < width; col++) dst[col] = greyPalette[PixelIndex(src, bpp, col)];
    return;
  }
  int srcBytes = bpp / 8;
  if (pTransform) {
    // CMYK rows and 3-byte rows go through in one call; 4-byte non-CMYK pixels are translated one
    // at a time, skipping their fourth byte.
    if (pSrc->IsCmyk() || srcBytes == 3) {
      FXDIB_TranslateScanline(pTransform, dst, src, width);
    } else {
      for (int col = 0; col < width; col++) FXDIB_TranslateScanline(pTransform, dst + col, src + col * 4, 1);
    }
    return;
  }
  if (pSrc->IsCmyk()) {
    for (int col = 0; col < width; col++, src += srcBytes) {
      FX_BYTE r, g, b;
      FXDIB_CmykToRgb(src[0], src[1], src[2], src[3], r, g, b);
      dst[col] = static_cast<FX_BYTE>(FXDIB_Grey(r, g, b));
    }
    return;
  }
  // FXDIB_Grey takes red, green, blue, while the pixel bytes are blue, green, red.
  for (int col = 0; col < width; col++, src += srcBytes)
    dst[col] = static_cast<FX_BYTE>(FXDIB_Grey(src[2], src[1], src[0]));
}

// 256 colours for a 24- or 32-bit source: the most frequent 4-bit-per-component codes become
// the palette, the rest map to their nearest entry.
bool Quantize(const CFX_BitmapSource* pSrc, FX_LPBYTE pDest, int destPitch, int width, int height,
              void* pTransform, FX_DWORD** ppPalette) {
  // Counts 12-bit codes built from the high nibble of each component. The 256 most frequent codes
  // become the palette, and the rest map to their nearest entry. On success the palette goes to
  // the caller through ppPalette.
  FX_DWORD* palette = FX_AllocN<FX_DWORD>(256);
  FX_LPBYTE rgbRow = FX_AllocN<FX_BYTE>(static_cast<size_t>(width) * 3);
  FX_DWORD* counts = FX_AllocN<FX_DWORD>(4096);
  if (!palette || !rgbRow || !counts) {
    FX_Free(palette);
    FX_Free(rgbRow);
    FX_Free(counts);
    return false;
  }
  // CMYK pixels become RGB here, through the transform when given; for RGB sources the transform
  // is applied to the finished palette instead.
  bool bCmyk = pSrc->IsCmyk();
  // Only CMYK rows use the transform while coding. RGB pixels are coded untransformed.
  void* pRowTransform = bCmyk ? pTransform : nullptr;
  int srcBytes = pSrc->GetBPP() / 8;
  auto codeRow = [&](int row) -> FX_LPCBYTE {
    FX_LPCBYTE src = pSrc->GetScanline(row);
    // 3-byte RGB rows are read in place. Other rows are unpacked into rgbRow, so every row is read
    // as 3-byte pixels.
    if (!bCmyk && srcBytes == 3) return src;
    RowToBgr(pSrc, src, rgbRow, 3, width, pRowTransform, nullptr);
    return rgbRow;
  };
  FXSYS_memset(counts, 0, 4096 * sizeof(FX_DWORD));
  for (int row = 0; row < height; row++) {
    FX_LPCBYTE p = codeRow(row);
    // The code is red nibble, green nibble, blue nibble. Blue 0x3c, green 0x7a, red 0xe1 give
    // 0xe00 | 0x70 | 0x3 = 0xe73.
    for (int col = 0; col < width; col++, p += 3)
      counts[((p[2] & 0xf0) << 4) | (p[1] & 0xf0) | (p[0] >> 4)]++;
  }
  struct Entry {
    FX_DWORD count;
    FX_DWORD code;
  };
  // One entry per code that occurs, at most 4,096, which is 32 KiB on the stack.
  Entry entries[4096];
  int used = 0;
  for (int code = 0; code < 4096; code++)
    if (counts[code]) entries[used++] = {counts[code], static_cast<FX_DWORD>(code)};
  // Ascending by count, ties by code, so the most frequent codes sit at the end.
  std::sort(entries, entries + used, [](const Entry& a, const Entry& b) {
    return a.count != b.count ? a.count < b.count : a.code < b.code;
  });
  FX_BYTE lut[4096];
  FXSYS_memset(lut, 0, sizeof(lut));
  int paletteCount = used < 256 ? used : 256;
  // Slots beyond the codes used stay opaque black.
  for (int i = 0; i < 256; i++) palette[i] = 0xff000000;
  for (int i = 0; i < paletteCount; i++) {
    FX_DWORD code = entries[used - 1 - i].code;
    // Each nibble is shifted to the top of its byte: code 0xe73 gives 0xffe07030.
    palette[i] = 0xff000000 | (((code >> 8) & 0xf) << 20) | (((code >> 4) & 0xf) << 12) |
                 ((code & 0xf) << 4);
    lut[code] = static_cast<FX_BYTE>(i);
  }
  // Codes not in the palette, from most to least frequent. Each takes the entry at the smallest
  // squared distance, searching all 256 slots, unused black ones included. Ties keep the lowest
  // index.
  for (int i = used - 1 - paletteCount; i >= 0; i--) {
    FX_DWORD code = entries[i].code;
    int r = ((code >> 8) & 0xf) << 4, g = ((code >> 4) & 0xf) << 4, b = (code & 0xf) << 4;
    int best = 0, bestDist = 0x7fffffff;
    for (int k = 0; k < 256; k++) {
      int pr = (palette[k] >> 16) & 0xff, pg = (palette[k] >> 8) & 0xff, pb = palette[k] & 0xff;
      int d = (pr - r) * (pr - r) + (pg - g) * (pg - g) + (pb - b) * (pb - b);
      if (d < bestDist) {
        bestDist = d;
        best = k;
      }
    }
    lut[code] = static_cast<FX_BYTE>(best);
  }
  // Rows are coded again instead of kept, so only one row buffer is needed.
  for (int row = 0; row < height; row++) {
    FX_LPCBYTE p = codeRow(row);
    FX_LPBYTE dst = pDest + static_cast<size_t>(row) * destPitch;
    for (int col = 0; col < width; col++, p += 3)
      dst[col] = lut[((p[2] & 0xf0) << 4) | (p[1] & 0xf0) | (p[0] >> 4)];
  }
  // For RGB sources the transform is applied to the finished palette, not to the pixels.
  if (pTransform && !bCmyk) {
    for (int i = 0; i < 256; i++) {
      FX_BYTE in[4], out[3];
      FXDIB_PaletteEntryBytes(palette[i], false, in);
      FXDIB_TranslateScanline(pTransform, out, in, 1);
      palette[i] = ArgbEncode(0xff, out[2], out[1], out[0]);
    }
  }
  FX_Free(rgbRow);
  FX_Free(counts);
  *ppPalette = palette;
  return true;
}

}  // namespace

int FXDIB_ChannelOffset(FX_BitmapChannel channel) {
  static const int kOffsets[] = {0, 2, 1, 0, 0, 1, 2, 3, 3};
  // Channels outside the table's range give offset 0.
  return (channel >= FXDIB_Red && channel <= FXDIB_Alpha) ? kOffsets[channel] : 0;
}

// Writes width by height pixels of destFormat into pDest, with rows destPitch bytes apart. An
// 8-bit colour result leaves a 256-entry palette in *ppPalette for the caller to free. Any other
// result leaves it null. Unsupported formats return false.
bool FXDIB_ConvertBuffer(int destFormat, FX_LPBYTE pDest, int destPitch, int width, int height,
                         const CFX_BitmapSource* pSrc, void* pTransform, FX_DWORD** ppPalette) {
  *ppPalette = nullptr;
  if (!FXDIB_CanTransform(pTransform)) pTransform = nullptr;
  int srcBpp = pSrc->GetBPP();
  // Sources of at most 8 bits are read through a palette when they have one, when they are CMYK,
  // or when they are 1-bit, which always maps through a two-entry palette.
  bool bSrcPalette = srcBpp <= 8 && (pSrc->GetPalette() || pSrc->IsCmyk() || srcBpp == 1);
  switch (destFormat) {
    case FXDIB_8bppMask: {
      FX_BYTE grey[256];
      if (bSrcPalette) PaletteToGrey(pSrc, pTransform, grey);
      for (int row = 0; row < height; row++)
        RowToGrey(pSrc, pSrc->GetScanline(row), pDest + static_cast<size_t>(row) * destPitch, width,
                  pTransform, bSrcPalette ? grey : nullptr);
      return true;
    }
    case FXDIB_Rgb:
    case FXDIB_Rgba:
    case FXDIB_Rgb32:
    case FXDIB_Argb: {
      // The low byte is the bit depth, so 24 gives 3-byte pixels and 32 gives 4.
      int destBytes = (destFormat & 0xff) / 8;
      FX_BYTE palette[256][3];
      if (srcBpp <= 8) PaletteToBgr(pSrc, pTransform, palette);
      for (int row = 0; row < height; row++)
        RowToBgr(pSrc, pSrc->GetScanline(row), pDest + static_cast<size_t>(row) * destPitch,
                 destBytes, width, pTransform, palette);
      return true;
    }
    case FXDIB_8bppRgb:
    case FXDIB_8bppRgba: {
      if (srcBpp > 8) return Quantize(pSrc, pDest, destPitch, width, height, pTransform, ppPalette);
      // An 8-bit source without a palette keeps its bytes as the indices.
      if (!bSrcPalette) {
        for (int row = 0; row < height; row++)
          FXSYS_memcpy(pDest + static_cast<size_t>(row) * destPitch, pSrc->GetScanline(row), width);
        return true;
      }
      // A 1-bit source that has no palette and is not CMYK is refused.
      if (srcBpp == 1 && !pSrc->GetPalette() && !pSrc->IsCmyk()) return false;
      FX_DWORD* palette = FX_AllocN<FX_DWORD>(256);
      if (!palette) return false;
      for (int i = 0; i < 256; i++) palette[i] = 0xff000000;
      int count = pSrc->GetPaletteSize();
      if (pTransform || pSrc->IsCmyk()) {
        FX_BYTE bgr[256][3];
        PaletteToBgr(pSrc, pTransform, bgr);
        for (int i = 0; i < count; i++) palette[i] = ArgbEncode(0xff, bgr[i][2], bgr[i][1], bgr[i][0]);
      } else {
        for (int i = 0; i < count; i++) palette[i] = pSrc->GetPaletteArgb(i);
      }
      for (int row = 0; row < height; row++) {
        FX_LPCBYTE src = pSrc->GetScanline(row);
        FX_LPBYTE dst = pDest + static_cast<size_t>(row) * destPitch;
        // Indices are copied unchanged; only the palette is translated.
        for (int col = 0; col < width; col++) dst[col] = static_cast<FX_BYTE>(PixelIndex(src, srcBpp, col));
      }
      *ppPalette = palette;
      return true;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// In-place and cloning conversion

FX_BOOL CFX_Bitmap::ConvertFormat(int format, void* pIccTransform) {
  if (!FXDIB_CanTransform(pIccTransform)) pIccTransform = nullptr;
  int oldFormat = GetFormat();
  if (format == oldFormat && !pIccTransform) return TRUE;
  if (!m_pBuffer) return FALSE;
  // An 8-bit grey bitmap becomes a mask by relabelling alone, and its separate alpha mask is
  // dropped.
  if (format == FXDIB_8bppMask && m_bpp == 8 && !m_pPalette && !IsCmyk()) {
    m_AlphaFlag = FXDIB_FLAG_MASK;
    delete m_pAlphaMask;
    m_pAlphaMask = nullptr;
    return TRUE;
  }
  // Rgb32 to Argb only needs the fourth byte of each pixel made opaque, in place.
  if (oldFormat == FXDIB_Rgb32 && format == FXDIB_Argb && !pIccTransform) {
    for (int row = 0; row < m_Height; row++) {
      FX_LPBYTE p = GetWritableScanline(row) + 3;
      for (int col = 0; col < m_Width; col++, p += 4) *p = 0xff;
    }
    m_AlphaFlag = FXDIB_FLAG_ALPHA;
    return TRUE;
  }
  int destBpp = format & 0xff;
  // Rows are rounded up to 4 bytes: width 10 at 24 bpp gives (240 + 31) / 32 * 4 = 32. The whole
  // buffer is limited to 0x40000000 bytes.
  int64_t pitch64 = (static_cast<int64_t>(m_Width) * destBpp + 31) / 32 * 4;
  if (destBpp == 0 || pitch64 > 0x40000000 || 0x40000000 / pitch64 < m_Height) return FALSE;
  int destPitch = static_cast<int>(pitch64);
  size_t size = static_cast<size_t>(destPitch) * m_Height + 4;
  FX_LPBYTE pBuffer = FXDIB_AllocBuffer(size);
  if (!pBuffer) return FALSE;
  CFX_Bitmap* pNewMask = nullptr;  // owned until taken
  bool bKeepMask = false;          // the current mask moves over as it is
  if (format == FXDIB_Argb) {
    // Alpha starts opaque, and the old separate mask, if any, is copied into byte 3. The colour
    // conversion leaves the fourth byte to this.
    FXSYS_memset(pBuffer, 0xff, size);
    if (m_pAlphaMask) {
      for (int row = 0; row < m_Height; row++) {
        FX_LPCBYTE mask = m_pAlphaMask->GetScanline(row);
        FX_LPBYTE p = pBuffer + static_cast<size_t>(row) * destPitch + 3;
        for (int col = 0; col < m_Width; col++, p += 4) *p = mask[col];
      }
    }
  } else {
    FXSYS_memset(pBuffer, 0, size);
    // Other formats with alpha keep it in a separate 8-bit mask. It is cloned from an Argb source,
    // kept when one exists, or else made fully opaque.
    if (format & (FXDIB_FLAG_ALPHA << 8)) {
      if (oldFormat == FXDIB_Argb) {
        pNewMask = CloneAlphaMask();
      } else if (m_pAlphaMask) {
        bKeepMask = true;
      } else {
        pNewMask = new CFX_Bitmap;
        if (pNewMask && pNewMask->Create(m_Width, m_Height, FXDIB_8bppMask)) {
          pNewMask->Clear(0xff000000);
        } else {
          delete pNewMask;
          pNewMask = nullptr;
        }
      }
      if (!bKeepMask && !pNewMask) {
        FX_Free(pBuffer);
        return FALSE;
      }
    }
  }
  FX_DWORD* pPalette = nullptr;
  if (!FXDIB_ConvertBuffer(format, pBuffer, destPitch, m_Width, m_Height, this, pIccTransform,
                           &pPalette)) {
    FX_Free(pBuffer);
    delete pNewMask;
    return FALSE;
  }
  // The bitmap is changed only once the conversion has succeeded. An external buffer is replaced
  // but not freed.
  if (!m_bExtBuf) FX_Free(m_pBuffer);
  m_pBuffer = pBuffer;
  m_bExtBuf = FALSE;
  FX_Free(m_pPalette);
  m_pPalette = pPalette;
  if (!bKeepMask) {
    delete m_pAlphaMask;
    m_pAlphaMask = pNewMask;
  }
  m_bpp = destBpp;
  // The format's high byte becomes the flags.
  m_AlphaFlag = static_cast<FX_DWORD>(format) >> 8;
  m_Pitch = static_cast<FX_DWORD>(destPitch);
  return TRUE;
}

CFX_Bitmap* CFX_BitmapSource::CloneConvert(int format, const CFX_IntRect* pClip,
                                           void* pIccTransform) const {
  if (!FXDIB_CanTransform(pIccTransform)) pIccTransform = nullptr;
  // Same format and no transform: a plain copy, clipped when asked.
  if (format == GetFormat() && !pIccTransform) return Clone(pClip);
  if (pClip) {
    // A clipped conversion copies the area first, then converts that copy in place.
    CFX_Bitmap* pClone = Clone(pClip);
    if (!pClone) return nullptr;
    if (!pClone->ConvertFormat(format, pIccTransform)) {
      delete pClone;
      return nullptr;
    }
    return pClone;
  }
  CFX_Bitmap* pNew = new CFX_Bitmap;
  if (!pNew) return nullptr;
  if (!pNew->Create(m_Width, m_Height, format)) {
    delete pNew;
    return nullptr;
  }
  bool bOk = true;
  if (format == FXDIB_Argb) {
    // An Argb source's alpha comes through CloneAlphaMask, otherwise from its separate mask. With
    // neither, alpha is 0xff.
    CFX_Bitmap* pAlpha = GetFormat() == FXDIB_Argb ? CloneAlphaMask() : nullptr;
    const CFX_Bitmap* pSrcAlpha = pAlpha ? pAlpha : m_pAlphaMask;
    for (int row = 0; row < m_Height; row++) {
      FX_LPBYTE p = pNew->GetWritableScanline(row) + 3;
      FX_LPCBYTE mask = pSrcAlpha ? pSrcAlpha->GetScanline(row) : nullptr;
      for (int col = 0; col < m_Width; col++, p += 4) *p = mask ? mask[col] : 0xff;
    }
    delete pAlpha;
  } else if ((format & (FXDIB_FLAG_ALPHA << 8)) && HasAlpha()) {
    if (GetFormat() == FXDIB_Argb) {
      CFX_Bitmap* pAlpha = CloneAlphaMask();
      bOk = pAlpha && pNew->SetAlphaMask(pAlpha);
      delete pAlpha;
    } else if (m_pAlphaMask) {
      bOk = pNew->SetAlphaMask(m_pAlphaMask) != 0;
    }
  }
  FX_DWORD* pPalette = nullptr;
  // A failed mask setup or conversion discards the new bitmap.
  if (!bOk || !FXDIB_ConvertBuffer(format, pNew->GetBuffer(), static_cast<int>(pNew->GetPitch()),
                                   m_Width, m_Height, this, pIccTransform, &pPalette)) {
    delete pNew;
    return nullptr;
  }
  // Only 8-bit colour results carry a palette, and its storage is freed here after SetPalette.
  if (pPalette) {
    pNew->SetPalette(pPalette, 256);
    FX_Free(pPalette);
  }
  return pNew;
}
