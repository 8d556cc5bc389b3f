// Channel filling and copying, and alpha multiplication.
#include "fx_dib_int.h"

namespace {

// The 32-bit format a bitmap of fewer than 24 bits becomes before one of its colour bytes is set.
int WideColourFormat(const CFX_BitmapSource* p) {
  if (p->HasAlpha()) return p->IsCmyk() ? FXDIB_Cmyka : FXDIB_Argb;
  return p->IsCmyk() ? FXDIB_Cmyk : FXDIB_Rgb32;
}

}  // namespace

// Writes value into one byte of every pixel. A colour channel first widens bitmaps below 24 bpp.
// Alpha turns a mask into an 8-bit mask, or the bitmap into Argb/Cmyka.
FX_BOOL CFX_Bitmap::FillChannel(FX_BitmapChannel channel, int value) {
  if (!m_pBuffer) return FALSE;
  int destOffset;
  if (channel != FXDIB_Alpha) {
    if (IsAlphaMask()) return FALSE;
    if (m_bpp < 24 && !ConvertFormat(WideColourFormat(this))) return FALSE;
    destOffset = FXDIB_ChannelOffset(channel);
    // A channel whose offset lies past the pixel's bytes is refused, for example offset 3 on a
    // 3-byte pixel.
    if (destOffset >= m_bpp / 8) return FALSE;
  } else {
    if (IsAlphaMask()) {
      if (!ConvertFormat(FXDIB_8bppMask)) return FALSE;
      // Fills the whole buffer, row padding included, since every byte of an 8-bit mask is alpha.
      FXSYS_memset(m_pBuffer, value, static_cast<size_t>(m_Pitch) * m_Height);
      return TRUE;
    }
    int format = IsCmyk() ? FXDIB_Cmyka : FXDIB_Argb;
    if (GetFormat() != format && !ConvertFormat(format)) return FALSE;
    // After conversion, alpha kept in a separate mask lives there, not in the pixel bytes.
    if (m_pAlphaMask) return m_pAlphaMask->FillChannel(FXDIB_Alpha, value);
    destOffset = 3;
  }
  int bytes = m_bpp / 8;
  for (int row = 0; row < m_Height; row++) {
    FX_LPBYTE p = GetWritableScanline(row) + destOffset;
    for (int col = 0; col < m_Width; col++, p += bytes) *p = static_cast<FX_BYTE>(value);
  }
  return TRUE;
}

FX_BOOL CFX_Bitmap::CopyChannel(FX_BitmapChannel destChannel, const CFX_BitmapSource* pSrc,
                                FX_BitmapChannel srcChannel) {
  if (!m_pBuffer || !pSrc) return FALSE;
  CFX_Bitmap* pSrcClone = nullptr;  // temporary conversion of the source
  const CFX_BitmapSource* pSource = pSrc;
  int srcOffset;
  if (srcChannel != FXDIB_Alpha) {
    if (pSrc->IsAlphaMask()) return FALSE;
    if (pSrc->GetBPP() < 24) {
      // Format values carry the flags in the high byte and the bit depth in the low byte. This
      // keeps the source's alpha or mask flags and picks 32 bits for CMYK, else 24.
      int format = static_cast<int>(pSrc->GetFlags() << 8) | (pSrc->IsCmyk() ? 32 : 24);
      pSrcClone = pSrc->CloneConvert(format);
      if (!pSrcClone) return FALSE;
      pSource = pSrcClone;
    }
    srcOffset = FXDIB_ChannelOffset(srcChannel);
    if (srcOffset >= pSource->GetBPP() / 8) {
      delete pSrcClone;
      return FALSE;
    }
  } else {
    if (!pSrc->HasAlpha() && !pSrc->IsAlphaMask()) return FALSE;
    if (pSrc->GetBPP() == 1) {
      pSrcClone = pSrc->CloneConvert(FXDIB_8bppMask);
      if (!pSrcClone) return FALSE;
      pSource = pSrcClone;
    }
    // Argb keeps alpha in byte 3 of each pixel. An 8-bit mask keeps it in byte 0, which is also
    // the offset used once a separate mask replaces the source below.
    srcOffset = pSource->GetFormat() == FXDIB_Argb ? 3 : 0;
  }
  int destOffset;
  if (destChannel != FXDIB_Alpha) {
    bool bOk = !IsAlphaMask();
    if (bOk && m_bpp < 24) {
      // Bitmaps without alpha widen to 24-bit Rgb here, where FillChannel uses Rgb32.
      int format = HasAlpha() ? (IsCmyk() ? FXDIB_Cmyka : FXDIB_Argb) : (IsCmyk() ? FXDIB_Cmyk : FXDIB_Rgb);
      bOk = ConvertFormat(format) != 0;
    }
    destOffset = FXDIB_ChannelOffset(destChannel);
    if (!bOk || destOffset >= m_bpp / 8) {
      delete pSrcClone;
      return FALSE;
    }
  } else {
    bool bOk;
    if (IsAlphaMask())
      bOk = ConvertFormat(FXDIB_8bppMask) != 0;
    else
      bOk = ConvertFormat(IsCmyk() ? FXDIB_Cmyka : FXDIB_Argb) != 0;
    if (!bOk) {
      delete pSrcClone;
      return FALSE;
    }
    destOffset = GetFormat() == FXDIB_Argb ? 3 : 0;
  }
  // Alpha kept in a separate mask is read from the mask.
  if (srcChannel == FXDIB_Alpha && pSource->GetAlphaMask()) pSource = pSource->GetAlphaMask();
  CFX_Bitmap* pStretched = nullptr;
  // A source of another size is stretched to this bitmap's width and height, so the copy loop can
  // walk both with the same indices.
  if (pSource->GetWidth() != m_Width || pSource->GetHeight() != m_Height) {
    pStretched = pSource->StretchTo(m_Width, m_Height);
    if (!pStretched) {
      delete pSrcClone;
      return FALSE;
    }
    pSource = pStretched;
  }
  CFX_Bitmap* pDest = this;
  // Alpha for a bitmap with a separate mask is written into that 8-bit mask at offset 0.
  if (destChannel == FXDIB_Alpha && m_pAlphaMask) {
    pDest = m_pAlphaMask;
    destOffset = 0;
  }
  int srcBytes = pSource->GetBPP() / 8;
  int destBytes = pDest->GetBPP() / 8;
  for (int row = 0; row < m_Height; row++) {
    FX_LPCBYTE src = pSource->GetScanline(row) + srcOffset;
    FX_LPBYTE dst = pDest->GetWritableScanline(row) + destOffset;
    for (int col = 0; col < m_Width; col++, src += srcBytes, dst += destBytes) *dst = *src;
  }
  // Both temporaries are owned here and freed on every exit path after they are made.
  delete pStretched;
  delete pSrcClone;
  return TRUE;
}

// Scales existing alpha by the mask. An 8-bit mask multiplies each alpha by m/255, so 200 with
// mask 128 gives 200*128/255 = 100. A 1-bit mask zeroes alpha wherever its bit is clear. A bitmap
// with no alpha just takes the mask as its alpha.
FX_BOOL CFX_Bitmap::MultiplyAlpha(const CFX_BitmapSource* pMask) {
  if (!m_pBuffer || !pMask || pMask->GetFlags() != FXDIB_FLAG_MASK) return FALSE;
  if (!IsAlphaMask() && !HasAlpha()) return CopyChannel(FXDIB_Alpha, pMask, FXDIB_Alpha);
  // An Argb bitmap is refused a 1-bit mask.
  if (GetFormat() == FXDIB_Argb && pMask->GetBPP() == 1) return FALSE;
  CFX_Bitmap* pStretched = nullptr;
  if (pMask->GetWidth() != m_Width || pMask->GetHeight() != m_Height) {
    pStretched = pMask->StretchTo(m_Width, m_Height);
    if (!pStretched) return FALSE;
    pMask = pStretched;
  }
  FX_BOOL bResult = TRUE;
  if (IsAlphaMask() || GetFormat() == FXDIB_Argb) {
    // A 1-bit alpha mask becomes 8-bit first, so each pixel has a byte to scale.
    if (IsAlphaMask() && !ConvertFormat(FXDIB_8bppMask)) {
      delete pStretched;
      return FALSE;
    }
    int step = m_bpp / 8;
    int offset = step == 4 ? 3 : 0;
    bool bOneBit = pMask->GetBPP() == 1;
    for (int row = 0; row < m_Height; row++) {
      FX_LPBYTE p = GetWritableScanline(row) + offset;
      FX_LPCBYTE m = pMask->GetScanline(row);
      for (int col = 0; col < m_Width; col++, p += step) {
        if (bOneBit) {
          // Column 0 is bit 7 of byte 0, and column 10 is bit 5 of byte 1.
          if (!(m[col >> 3] & (0x80 >> (col & 7)))) *p = 0;
        } else {
          *p = static_cast<FX_BYTE>(*p * m[col] / 255);
        }
      }
    }
  } else if (m_pAlphaMask) {
    // Alpha held in a separate mask is scaled there.
    bResult = m_pAlphaMask->MultiplyAlpha(pMask);
  } else {
    bResult = FALSE;
  }
  delete pStretched;
  return bResult;
}
