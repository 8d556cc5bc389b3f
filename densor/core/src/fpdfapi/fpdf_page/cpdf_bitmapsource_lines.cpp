// The lines of a loaded image: whole (GetScanline) and resampled (ReadScaledLine).
#include <algorithm>

#include "fpdfapi/fpdf_page/cpdf_bitmapsource.h"
#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "fxcodec/fx_codec_linedecoder.h"

namespace {

// The sample of nbits at bit position pos of a row, most significant bit first. Widths other
// than 1, 2, 4, 8 and 16 read 0.
inline FX_DWORD GetBits(FX_LPCBYTE row, FX_UINT64 pos, FX_DWORD nbits) {
  // The byte is pos / 8 and the bit offset inside it is pos % 8. For example, pos 13 with nbits 1
  // reads byte 1 at offset 5 and returns bit 2 of that byte.
  FX_LPCBYTE p = row + pos / 8;
  const unsigned shift = static_cast<unsigned>(pos % 8);
  switch (nbits) {
    case 1:
      return (*p >> (7 - shift)) & 1;
    case 2:
      return (*p >> (6 - shift)) & 3;
    case 4:
      // For 4-bit samples the offset is always 0 or 4, so any nonzero shift means the low nibble.
      // Pos 4 reads the low half of byte 0, and pos 8 reads the high half of byte 1.
      return shift ? (*p & 15) : (*p >> 4);
    case 8:
      return *p;
    case 16:
      // 16-bit samples are big-endian, so bytes 0x12 and 0x34 read as 0x1234.
      return p[0] * 256u + p[1];
    default:
      return 0;
  }
}

inline FX_BYTE ClampByte(FX_FLOAT v) {
  if (!(v > 0))  // NaN too (a decode array of infinities)
    return 0;
  // Values at or above 255 saturate. Values in between truncate, so 254.9 gives 254.
  if (v >= 255)
    return 255;
  return static_cast<FX_BYTE>(v);
}

// Writes a colour into a destination pixel of bytes (1: its low byte, 3: blue, green, red,
// 4: the whole value) and returns the next pixel.
inline FX_LPBYTE PutPixel(FX_LPBYTE dest, int bytes, FX_DWORD argb) {
  // The low byte goes first, so an argb value 0xAARRGGBB lands as blue, green, red, alpha.
  if (bytes >= 4) {
    dest[0] = static_cast<FX_BYTE>(argb);
    dest[1] = static_cast<FX_BYTE>(argb >> 8);
    dest[2] = static_cast<FX_BYTE>(argb >> 16);
    dest[3] = static_cast<FX_BYTE>(argb >> 24);
  } else if (bytes == 3) {
    dest[0] = static_cast<FX_BYTE>(argb);
    dest[1] = static_cast<FX_BYTE>(argb >> 8);
    dest[2] = static_cast<FX_BYTE>(argb >> 16);
  } else {
    // A one-byte destination keeps only the blue byte. For a grey colour built as index *
    // 0x010101, that byte is the grey level itself.
    dest[0] = static_cast<FX_BYTE>(argb);
  }
  return dest + bytes;
}

// The filter that decodes last: the "Filter" name, or the last name of a "Filter" array.
CFX_ByteString LastFilter(const CPDF_Dictionary* pDict) {
  // With no dictionary or no Filter entry, the result is an empty name, so GetValidBpc keeps
  // m_bpc.
  CPDF_Object* pFilter = pDict ? pDict->GetElementValue("Filter") : nullptr;
  if (!pFilter)
    return CFX_ByteString();
  CFX_ByteString name;
  if (pFilter->IsName()) {
    name = pFilter->GetString();
  } else if (CPDF_Array* pArray = pFilter->AsArray()) {
    if (pArray->GetCount() > 0)
      name = pArray->GetStringAt(pArray->GetCount() - 1);
  }
  // When PDF_FullFilterName returns an empty view, the name is kept exactly as written. Otherwise
  // the full form is returned, so callers compare only against full filter names.
  CFX_ByteStringView full = PDF_FullFilterName(name.AsView());
  return full.IsEmpty() ? name : CFX_ByteString(full);
}

}  // namespace

// Starts from m_bpc and lets the last filter override it: CCITT and JBIG2 force 1, RunLength and
// DCT force 8. For example, m_bpc 4 with DCTDecode reads 8-bit samples, unless the decoder reports
// fewer.
FX_DWORD CPDF_BitmapSource::GetValidBpc() const {
  FX_DWORD bpc = m_bpc;
  CFX_ByteString filter = LastFilter(m_pDict);
  if (filter == "CCITTFaxDecode" || filter == "JBIG2Decode")
    bpc = 1;
  else if (filter == "RunLengthDecode" || filter == "DCTDecode")
    bpc = 8;
  // Never wider than the samples a decoder actually delivers: a RunLength image of 4-bit
  // samples holds half a byte per sample, and reading whole bytes would run past its lines.
  if (m_pDecoder && m_pDecoder->GetBitsPerComponent() > 0 &&
      static_cast<FX_DWORD>(m_pDecoder->GetBitsPerComponent()) < bpc) {
    bpc = static_cast<FX_DWORD>(m_pDecoder->GetBitsPerComponent());
  }
  return bpc;
}

FX_LPBYTE CPDF_BitmapSource::GetBuffer() const {
  return m_pCachedBitmap ? m_pCachedBitmap->GetBuffer() : nullptr;
}

FX_BOOL CPDF_BitmapSource::SkipToLine(int line, IFX_PauseQuery* pPause) const {
  // With no decoder this always reports 0.
  return m_pDecoder ? m_pDecoder->SkipToLine(line, pPause) : 0;
}

// Zero or negative sizes, or no decoder, leave everything unchanged. Otherwise m_Width and
// m_Height take the decoder's resulting size, so later line reads loop over the downscaled width.
void CPDF_BitmapSource::SetScaledLineSize(int width, int height) {
  if (!m_pDecoder || width <= 0 || height <= 0)
    return;
  m_pDecoder->SetDownScale(width, height);
  m_Width = m_pDecoder->GetWidth();
  m_Height = m_pDecoder->GetHeight();
}

void CPDF_BitmapSource::ReadLinesOnce() {
  if (m_pDecoder)
    m_pDecoder->ReleaseCache();
}

FX_LPCBYTE CPDF_BitmapSource::SourceLine(int line, bool bLimitRow) const {
  if (m_pCachedBitmap) {
    int last = m_pCachedBitmap->GetHeight() - 1;
    if (line < 0 || (line > last && !bLimitRow))
      return nullptr;
    return m_pCachedBitmap->GetScanline(std::min(line, last));
  }
  if (m_pDecoder)
    return m_pDecoder->GetScanline(line);
  if (!m_pStreamAcc || line < 0 || line >= m_Height || !m_SrcPitch)
    return nullptr;
  // The product is formed in 64 bits, so (line + 1) * pitch cannot wrap before it is compared with
  // the stream size.
  FX_UINT64 end = (static_cast<FX_UINT64>(line) + 1) * m_SrcPitch;
  if (end > m_pStreamAcc->GetSize())
    return nullptr;
  return m_pStreamAcc->GetData() + static_cast<size_t>(line) * m_SrcPitch;
}

FX_DWORD CPDF_BitmapSource::PaletteOrGrey(int index) const {
  // Without a palette, an index becomes opaque grey: 0x80 gives 0xFF808080.
  return m_pPalette ? m_pPalette[index] : (0xFF000000 | static_cast<FX_DWORD>(index) * 0x010101);
}

bool CPDF_BitmapSource::InColorKey(int component, int value) const {
  // Both key bounds are inclusive.
  return value >= m_pCompData[component].m_ColorKeyMin && value <= m_pCompData[component].m_ColorKeyMax;
}

// Folds each pixel's components into one byte index, with component j shifted left by j * m_bpc.
// Two 2-bit components with samples 1 and 3 give 1 | 3 << 2 = 13. Only the low 8 bits are stored.
void CPDF_BitmapSource::PackIndices(FX_LPCBYTE src, FX_LPBYTE dest) const {
  const FX_DWORD validBpc = GetValidBpc();
  const FX_UINT64 pixelBits = static_cast<FX_UINT64>(validBpc) * m_nComponents;
  for (int col = 0; col < m_Width; col++) {
    FX_DWORD index = 0;
    FX_UINT64 pos = pixelBits * static_cast<FX_UINT64>(col);
    for (FX_DWORD j = 0; j < m_nComponents; j++, pos += validBpc)
      index |= GetBits(src, pos, validBpc) << (j * m_bpc);
    dest[col] = static_cast<FX_BYTE>(index);
  }
}

FX_LPCBYTE CPDF_BitmapSource::GetScanline(int line) const {
  // A final cache serves every line from the cached bitmap, clamping the line into [0, last].
  // Other lines are built in the shared m_pLineBuf or m_pMaskedLine, so each returned pointer is
  // overwritten by the next call.
  if (m_bFinalCache) {
    int last = m_pCachedBitmap->GetHeight() - 1;
    return m_pCachedBitmap->GetScanline(std::max(0, std::min(line, last)));
  }
  FX_LPBYTE pOut = m_pMaskedLine ? m_pMaskedLine : m_pLineBuf;
  FX_LPCBYTE src = SourceLine(line, true);
  if (!src) {
    // A row that cannot be read comes back as m_Pitch bytes of 0xFF.
    FXSYS_memset(pOut, 0xFF, m_Pitch);
    return pOut;
  }
  const FX_DWORD pixelBits = m_bpc * m_nComponents;
  if (pixelBits == 1) {
    // Bytes per packed 1-bit row round up, so a width of 10 gives 2 bytes.
    const FX_DWORD bytes = static_cast<FX_DWORD>(m_Width + 7) / 8;
    if (m_bImageMask && m_bDefaultDecode) {
      for (FX_DWORD i = 0; i < bytes; i++)
        m_pLineBuf[i] = static_cast<FX_BYTE>(~src[i]);
      return m_pLineBuf;
    }
    // Each bit expands to a 4-byte pixel. Set and reset come from palette entries 1 and 0, or else
    // from opaque white and black. A key range that includes 0 makes reset fully transparent, and
    // one that reaches 1 does the same for set.
    if (m_bColorKey) {
      FX_DWORD set = m_pPalette ? m_pPalette[1] : 0xFFFFFFFF;
      FX_DWORD reset = m_pPalette ? m_pPalette[0] : 0xFF000000;
      if (m_pCompData[0].m_ColorKeyMin == 0)
        reset = 0;
      if (m_pCompData[0].m_ColorKeyMax == 1)
        set = 0;
      FX_LPBYTE dest = m_pMaskedLine;
      for (int col = 0; col < m_Width; col++)
        dest = PutPixel(dest, 4, (src[col / 8] & (0x80 >> (col % 8))) ? set : reset);
      return m_pMaskedLine;
    }
    FXSYS_memcpy(m_pLineBuf, src, bytes);
    return m_pLineBuf;
  }
  // At most 8 bits per pixel means one index per byte in m_pLineBuf. With a colour key, each index
  // becomes its palette or grey colour, with alpha left at 0 when the index falls inside component
  // 0's key range.
  if (pixelBits <= 8) {
    if (m_bpc == 8)
      FXSYS_memcpy(m_pLineBuf, src, m_Width);
    else
      PackIndices(src, m_pLineBuf);
    if (!m_bColorKey)
      return m_pLineBuf;
    FX_LPBYTE dest = m_pMaskedLine;
    for (int col = 0; col < m_Width; col++) {
      int index = m_pLineBuf[col];
      FX_DWORD argb = PaletteOrGrey(index) & 0xFFFFFF;
      if (!InColorKey(0, index))
        argb |= 0xFF000000;
      dest = PutPixel(dest, 4, argb);
    }
    return m_pMaskedLine;
  }
  // Alpha is written to byte 3 of each 4-byte masked pixel. A pixel is transparent only when it
  // has three 8-bit components all inside their key ranges; every other layout stays opaque.
  if (m_bColorKey) {
    FX_LPBYTE alpha = m_pMaskedLine + 3;
    if (m_nComponents == 3 && m_bpc == 8) {
      for (int col = 0; col < m_Width; col++, alpha += 4) {
        FX_LPCBYTE p = src + col * 3;
        *alpha = (InColorKey(0, p[0]) && InColorKey(1, p[1]) && InColorKey(2, p[2])) ? 0 : 0xFF;
      }
    } else {
      for (int col = 0; col < m_Width; col++, alpha += 4)
        *alpha = 0xFF;
    }
  }
  // Without a colour space, the source bytes are taken as 3-byte BGR as they stand. The copy below
  // fills only the first three bytes of each masked pixel, so the alpha set above survives.
  FX_LPCBYTE bgr = src;
  if (m_pColorSpace) {
    TranslateScanline24bpp(m_pLineBuf, src);
    bgr = m_pLineBuf;
  }
  if (!m_bColorKey)
    return bgr;
  FX_LPBYTE dest = m_pMaskedLine;
  for (int col = 0; col < m_Width; col++, dest += 4, bgr += 3) {
    dest[0] = bgr[0];
    dest[1] = bgr[1];
    dest[2] = bgr[2];
  }
  return m_pMaskedLine;
}

// Writes 3 bytes per pixel in blue, green, red order. For default-decoded RGB, 16-bit samples keep
// only their high bytes (src[0], [2], [4]), 8-bit samples swap red and blue, and other depths
// scale to 0..255. With bpc 4, max is 15, so sample 10 becomes 10 * 255 / 15 = 170.
void CPDF_BitmapSource::TranslateScanline24bpp(FX_LPBYTE dest, FX_LPCBYTE src) const {
  const FX_DWORD max = (1u << m_bpc) - 1;
  if (m_bDefaultDecode && (m_Family == PDFCS_DEVICERGB || m_Family == PDFCS_CALRGB)) {
    if (m_bpc == 16) {
      for (int col = 0; col < m_Width; col++, src += 6, dest += 3) {
        dest[0] = src[4];
        dest[1] = src[2];
        dest[2] = src[0];
      }
    } else if (m_bpc == 8) {
      for (int col = 0; col < m_Width; col++, src += 3, dest += 3) {
        dest[0] = src[2];
        dest[1] = src[1];
        dest[2] = src[0];
      }
    } else {
      const FX_DWORD validBpc = GetValidBpc();
      FX_UINT64 pos = 0;
      for (int col = 0; col < m_Width; col++, dest += 3) {
        FX_DWORD rgb[3];
        for (int c = 0; c < 3; c++, pos += validBpc)
          rgb[c] = std::min(GetBits(src, pos, validBpc), max) * 255 / (max ? max : 1);
        dest[0] = static_cast<FX_BYTE>(rgb[2]);
        dest[1] = static_cast<FX_BYTE>(rgb[1]);
        dest[2] = static_cast<FX_BYTE>(rgb[0]);
      }
    }
    return;
  }
  // Set only for a CMYK image loaded as a mask inside a CMYK group. It makes the conversions below
  // treat the values as transparency-mask CMYK.
  const FX_BOOL bTransMask = m_bLoadMask && m_GroupFamily == PDFCS_DEVICECMYK && m_Family == PDFCS_DEVICECMYK;
  if (m_bDefaultDecode && m_bpc == 8) {
    // If the component counts differ, dest is left untouched.
    if (static_cast<int>(m_nComponents) == m_pColorSpace->CountComponents())
      m_pColorSpace->TranslateImageLine(dest, src, m_Width, m_Width, m_Height, bTransMask);
    return;
  }
  if (m_pDecodeLut) {
    // Each byte decoded through its component's table, then the whole line converted.
    FX_LPBYTE decoded = m_pDecodeLut + 256 * m_nComponents;
    FX_LPBYTE out = decoded;
    for (int col = 0; col < m_Width; col++) {
      for (FX_DWORD j = 0; j < m_nComponents; j++) *out++ = m_pDecodeLut[j * 256 + *src++];
    }
    m_pColorSpace->TranslateImageLine(dest, decoded, m_Width, m_Width, m_Height, bTransMask);
    return;
  }
  const FX_DWORD validBpc = GetValidBpc();
  const int csComps = m_pColorSpace->CountComponents();
  FX_FLOAT local[16] = {};
  FX_FLOAT* pValues = local;
  // The value array has at least as many slots as either the image or the colour space has
  // components, so GetRGB never reads past it. Up to 16 slots live on the stack; if allocating
  // more fails, dest is left unwritten.
  const FX_DWORD slots = std::max<FX_DWORD>(m_nComponents, csComps > 0 ? static_cast<FX_DWORD>(csComps) : 1);
  if (slots > 16) {
    pValues = FX_AllocN<FX_FLOAT>(slots);
    if (!pValues)
      return;
    std::fill(pValues, pValues + slots, 0.0f);
  }
  FX_UINT64 pos = 0;
  for (int col = 0; col < m_Width; col++, dest += 3) {
    for (FX_DWORD j = 0; j < m_nComponents; j++) {
      FX_DWORD sample;
      // 8-bit samples are indexed directly. Other depths read bit-packed samples through pos,
      // which runs on across the whole line.
      if (m_bpc == 8) {
        sample = src[static_cast<size_t>(col) * m_nComponents + j];
      } else {
        sample = GetBits(src, pos, validBpc);
        pos += validBpc;
      }
      pValues[j] = m_pCompData[j].m_DecodeMin + m_pCompData[j].m_DecodeStep * static_cast<FX_FLOAT>(sample);
    }
    FX_FLOAT R = 0, G = 0, B = 0;
    // The mask case converts CMYK directly. C 0.2 and K 0.5 give R = 0.8 * 0.5 = 0.4.
    if (bTransMask && m_nComponents >= 4) {
      FX_FLOAT k = 1.0f - pValues[3];
      R = (1.0f - pValues[0]) * k;
      G = (1.0f - pValues[1]) * k;
      B = (1.0f - pValues[2]) * k;
    } else {
      m_pColorSpace->GetRGB(pValues, R, G, B);
    }
    // Each channel is clamped to [0, 1] and then scaled, so 0.4 becomes 102.
    dest[0] = static_cast<FX_BYTE>(std::min(1.0f, std::max(0.0f, B)) * 255);
    dest[1] = static_cast<FX_BYTE>(std::min(1.0f, std::max(0.0f, G)) * 255);
    dest[2] = static_cast<FX_BYTE>(std::min(1.0f, std::max(0.0f, R)) * 255);
  }
  if (pValues != local)
    FX_Free(pValues);
}

// Writes clipWidth pixels of a destWidth-wide nearest-neighbour resample of the line, starting at
// column clipLeft, with destBytes bytes per pixel.
void CPDF_BitmapSource::ReadScaledLine(int line, FX_LPBYTE dest, int destBpp, int destWidth, FX_BOOL bFlip,
                                       int clipLeft, int clipWidth) const {
  if (clipWidth <= 0 || destWidth <= 0)
    return;
  // Depths under 8 bits still take one byte per pixel, so destBpp 1 gives 1.
  const int destBytes = destBpp / 8 > 0 ? destBpp / 8 : 1;
  if (m_bFinalCache) {
    m_pCachedBitmap->ReadScaledLine(line, dest, destBpp, destWidth, bFlip, clipLeft, clipWidth);
    return;
  }
  FX_LPCBYTE src = SourceLine(line, false);
  if (!src) {
    // An unreadable row fills clipWidth pixels with 0xFF.
    FXSYS_memset(dest, 0xFF, static_cast<size_t>(destBytes) * clipWidth);
    return;
  }
  const FX_INT64 srcWidth = m_Width;
  auto column = [&](int i) {
    // Source width 100, destination width 50, clipLeft 10 and i 0 give x = 20. Flipping turns that
    // into 79. The modulo keeps x inside [0, srcWidth).
    FX_INT64 x = (static_cast<FX_INT64>(clipLeft) + i) * srcWidth / destWidth;
    if (bFlip)
      x = srcWidth - x - 1;
    x %= srcWidth;
    return static_cast<int>(x < 0 ? x + srcWidth : x);
  };
  const FX_DWORD pixelBits = m_bpc * m_nComponents;
  if (pixelBits == 1) {
    FX_DWORD set = 0xFFFFFFFF;
    FX_DWORD reset = 0;
    int bytes = destBytes;
    // A default-decoded image mask maps set bits to 0 and clear bits to all ones. The palette is
    // used without a colour key only when the destination is wider than one byte.
    if (m_bImageMask && m_bDefaultDecode) {
      set = 0;
      reset = 0xFFFFFFFF;
    } else if (m_bColorKey) {
      reset = m_pPalette ? m_pPalette[0] : 0xFF000000;
      set = m_pPalette ? m_pPalette[1] : 0xFFFFFFFF;
      if (m_pCompData[0].m_ColorKeyMin == 0)
        reset = 0;
      if (m_pCompData[0].m_ColorKeyMax == 1)
        set = 0;
    } else if (destBytes > 1 && m_pPalette) {
      reset = m_pPalette[0];
      set = m_pPalette[1];
    }
    for (int i = 0; i < clipWidth; i++) {
      int x = column(i);
      dest = PutPixel(dest, bytes, (src[x / 8] & (0x80 >> (x % 8))) ? set : reset);
    }
    return;
  }
  if (pixelBits <= 8) {
    FX_LPCBYTE indices = src;
    // Packing below 8 bits overwrites m_pLineBuf, which then holds this line's indices.
    if (m_bpc < 8) {
      PackIndices(src, m_pLineBuf);
      indices = m_pLineBuf;
    }
    for (int i = 0; i < clipWidth; i++) {
      int index = indices[column(i)];
      if (m_bColorKey) {
        FX_DWORD argb = PaletteOrGrey(index) & 0xFFFFFF;
        if (!InColorKey(0, index))
          argb |= 0xFF000000;
        dest = PutPixel(dest, destBytes, argb);
      } else if (destBytes == 1) {
        *dest++ = static_cast<FX_BYTE>(index);
      } else {
        dest = PutPixel(dest, destBytes, PaletteOrGrey(index));
      }
    }
    return;
  }
  // Wider pixels are converted once per distinct source column. The colour is reused while
  // consecutive destination columns map to the same x, as when upscaling.
  const FX_DWORD validBpc = GetValidBpc();
  const FX_DWORD max = (1u << m_bpc) - 1;
  const FX_BOOL bTransMask = m_bLoadMask && m_GroupFamily == PDFCS_DEVICECMYK && m_Family == PDFCS_DEVICECMYK;
  const FX_DWORD comps = m_nComponents;
  FX_BYTE localSamples[16];
  FX_LPBYTE samples = comps <= 16 ? localSamples : static_cast<FX_LPBYTE>(FX_Alloc(comps));
  if (!samples)
    return;
  int lastX = -1;
  FX_DWORD argb = 0;
  for (int i = 0; i < clipWidth; i++) {
    int x = column(i);
    if (x != lastX) {
      lastX = x;
      const FX_UINT64 bitPos = static_cast<FX_UINT64>(x) * pixelBits;
      FX_LPCBYTE pixel = src + bitPos / 8;
      if (m_pColorSpace) {
        for (FX_DWORD j = 0; j < comps; j++) {
          FX_DWORD sample;
          FX_DWORD scaled;
          if (m_bpc == 8) {
            sample = scaled = pixel[j];
          } else if (m_bpc == 16) {
            sample = pixel[j * 2] * 256u + pixel[j * 2 + 1];
            scaled = pixel[j * 2];
          } else {
            sample = std::min(GetBits(src, bitPos + j * validBpc, validBpc), max);
            scaled = sample * 255 / (max ? max : 1);
          }
          if (m_bDefaultDecode) {
            samples[j] = static_cast<FX_BYTE>(scaled);
          } else {
            // Decoding maps the sample to a fraction, and the added 0.5 rounds it. DecodeMin 0,
            // step 0.5 and sample 1 give 0.5 * 255 + 0.5 = 128.
            FX_FLOAT v = (m_pCompData[j].m_DecodeMin + m_pCompData[j].m_DecodeStep * static_cast<FX_FLOAT>(sample)) *
                             255.0f +
                         0.5f;
            samples[j] = ClampByte(v);
          }
        }
        // If the component counts do not match, the pixel stays opaque black.
        FX_BYTE bgr[3] = {0, 0, 0};
        if (static_cast<int>(comps) == m_pColorSpace->CountComponents())
          m_pColorSpace->TranslateImageLine(bgr, samples, 1, 0, 0, bTransMask);
        argb = 0xFF000000 | static_cast<FX_DWORD>(bgr[2]) << 16 | static_cast<FX_DWORD>(bgr[1]) << 8 | bgr[0];
      } else {
        // Without a colour space, the pixel's first three bytes are taken as blue, green and red.
        argb = 0xFF000000 | static_cast<FX_DWORD>(pixel[2]) << 16 | static_cast<FX_DWORD>(pixel[1]) << 8 | pixel[0];
      }
      // Clearing the top byte sets alpha to 0 only for 3-component 8-bit pixels whose samples all
      // lie inside the key ranges.
      if (m_bColorKey && comps == 3 && m_bpc == 8 && InColorKey(0, pixel[0]) && InColorKey(1, pixel[1]) &&
          InColorKey(2, pixel[2])) {
        argb &= 0xFFFFFF;
      }
    }
    dest = PutPixel(dest, destBytes, argb);
  }
  if (samples != localSamples)
    FX_Free(samples);
}
