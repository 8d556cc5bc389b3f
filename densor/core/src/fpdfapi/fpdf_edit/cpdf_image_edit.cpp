// Writing a bitmap into an image XObject: uncompressed samples, a new image dictionary, and a
// soft-mask image for a bitmap with alpha. The writer compresses the unfiltered streams later.
#include "fpdfapi/fpdf_page/cpdf_image.h"

#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "graphics/fx_dib.h"

namespace {

// A new indirect image stream of the 8-bit mask's rows.
FX_DWORD AddSoftMask(CPDF_Document* pDoc, const CFX_Bitmap* pMask) {
  // The mask has one byte per pixel. Rows are copied one at a time into a packed buffer of width ×
  // height bytes.
  int width = pMask->GetWidth();
  int height = pMask->GetHeight();
  FX_DWORD size = static_cast<FX_DWORD>(width) * static_cast<FX_DWORD>(height);
  // A zero-sized mask still asks for one byte, so a null result can only mean the allocation
  // failed.
  FX_LPBYTE pData = static_cast<FX_LPBYTE>(FX_Alloc(size ? size : 1));
  CPDF_Dictionary* pDict = new CPDF_Dictionary;
  if (!pData || !pDict) {
    FX_Free(pData);
    if (pDict)
      pDict->Release();
    return 0;
  }
  for (int row = 0; row < height; row++)
    FXSYS_memcpy(pData + static_cast<size_t>(row) * width, pMask->GetScanline(row), width);
  pDict->SetAtName("Type", "XObject");
  pDict->SetAtName("Subtype", "Image");
  pDict->SetAtInteger("Width", width);
  pDict->SetAtInteger("Height", height);
  pDict->SetAtName("ColorSpace", "DeviceGray");
  pDict->SetAtInteger("BitsPerComponent", 8);
  // Length is the uncompressed byte count; for example, a 100 × 50 mask gives 5000.
  pDict->SetAtInteger("Length", static_cast<int>(size));
  CPDF_Stream* pStream = new CPDF_Stream(pData, size, pDict);
  if (!pStream) {
    FX_Free(pData);
    pDict->Release();
    return 0;
  }
  // Returns the new object number, or 0 on failure, which the caller treats as having no soft
  // mask.
  return pDoc->AddIndirectObject(pStream);
}

// The indirect array ["Indexed" "DeviceRGB" 255 <lookup stream>] of an 8-bit bitmap's palette
// (a grey ramp without one); its number, or 0.
FX_DWORD AddPaletteSpace(CPDF_Document* pDoc, const CFX_Bitmap* pBitmap) {
  // 768 bytes hold 256 palette entries of 3 bytes each: R, G, B.
  FX_LPBYTE pTable = static_cast<FX_LPBYTE>(FX_Alloc(768));
  if (!pTable)
    return 0;
  for (int i = 0; i < 256; i++) {
    int a, r, g, b;
    // Alpha is dropped here, so the lookup table holds colour only.
    SplitArgb(pBitmap->GetPaletteArgb(i), a, r, g, b);
    pTable[i * 3] = static_cast<FX_BYTE>(r);
    pTable[i * 3 + 1] = static_cast<FX_BYTE>(g);
    pTable[i * 3 + 2] = static_cast<FX_BYTE>(b);
  }
  CPDF_Dictionary* pLookupDict = new CPDF_Dictionary;
  CPDF_Stream* pLookup = pLookupDict ? new CPDF_Stream(pTable, 768, pLookupDict) : nullptr;
  if (!pLookup) {
    FX_Free(pTable);
    if (pLookupDict)
      pLookupDict->Release();
    return 0;
  }
  pLookupDict->SetAtInteger("Length", 768);
  FX_DWORD lookup = pDoc->AddIndirectObject(pLookup);
  CPDF_Array* pSpace = new CPDF_Array;
  if (!pSpace)
    return 0;
  pSpace->AddName("Indexed");
  pSpace->AddName("DeviceRGB");
  // 255 is the highest index, so every 8-bit sample value has an entry in the lookup.
  pSpace->AddInteger(255);
  pSpace->AddReference(pDoc, lookup);
  return pDoc->AddIndirectObject(pSpace);
}

}  // namespace

// Replaces the image's stream contents and dictionary with the bitmap's pixels and records the new
// size. It returns without change for a null bitmap, no document, a width or height below 1, or no
// pixel buffer.
void CPDF_Image::SetImage(const CFX_Bitmap* pBitmap) {
  if (!pBitmap || !m_pDocument)
    return;
  const int width = pBitmap->GetWidth();
  const int height = pBitmap->GetHeight();
  if (width < 1 || height < 1 || !pBitmap->GetBuffer())
    return;
  // CMYK pixels are not colours to write as RGB: convert them first.
  CFX_Bitmap* pConverted = nullptr;
  if (pBitmap->IsCmyk()) {
    // The converted copy keeps alpha when the source has it, so the soft mask below still applies.
    pConverted = pBitmap->CloneConvert(pBitmap->HasAlpha() ? FXDIB_Argb : FXDIB_Rgb);
    if (!pConverted)
      return;
    pBitmap = pConverted;
  }
  const int bpp = pBitmap->GetBPP();
  const int format = pBitmap->GetFormat();
  FX_DWORD rowBytes;
  // At 1 bpp, eight pixels are packed per byte, rounding up: width 10 gives 2 bytes. 24- and
  // 32-bit pixels both become 3 bytes. Any other depth gives 0, and nothing is written.
  if (bpp == 1)
    rowBytes = static_cast<FX_DWORD>(width + 7) / 8;
  else if (bpp == 8)
    rowBytes = static_cast<FX_DWORD>(width);
  else if (bpp == 24 || bpp == 32)
    rowBytes = static_cast<FX_DWORD>(width) * 3;
  else
    rowBytes = 0;
  // The product is taken in 64 bits so it cannot wrap. Totals above 0x7FFFFFFF are refused; for
  // example, 30000 × 30000 × 3 = 2.7e9.
  FX_UINT64 total = static_cast<FX_UINT64>(rowBytes) * static_cast<FX_DWORD>(height);
  CPDF_Dictionary* pDict = rowBytes && total <= 0x7FFFFFFF ? new CPDF_Dictionary : nullptr;
  FX_LPBYTE pData = pDict ? static_cast<FX_LPBYTE>(FX_Alloc(static_cast<size_t>(total))) : nullptr;
  // A single exit covers a refused size, a failed dictionary and a failed buffer, and it frees
  // whichever of them exists.
  if (!pData) {
    FX_Free(pData);
    if (pDict)
      pDict->Release();
    delete pConverted;
    return;
  }
  pDict->SetAtName("Type", "XObject");
  pDict->SetAtName("Subtype", "Image");
  pDict->SetAtInteger("Width", width);
  pDict->SetAtInteger("Height", height);
  if (bpp == 1) {
    int a0, r0, g0, b0, a1, r1, g1, b1;
    SplitArgb(pBitmap->GetPaletteArgb(0), a0, r0, g0, b0);
    SplitArgb(pBitmap->GetPaletteArgb(1), a1, r1, g1, b1);
    // A transparent palette entry turns the image into a stencil mask: only the samples that
    // select the opaque entry are painted.
    if (format == FXDIB_1bppMask || a0 == 0 || a1 == 0) {
      pDict->SetAtBoolean("ImageMask", TRUE);
      // Decode [1 0] makes samples of 1 paint instead of 0. When only entry 1 is transparent, the
      // default decode already paints the 0 bits.
      if (format == FXDIB_1bppMask || a0 == 0) {
        CPDF_Array* pDecode = new CPDF_Array;
        if (pDecode) {
          pDecode->AddInteger(1);
          pDecode->AddInteger(0);
          pDict->SetAt("Decode", pDecode);
        }
      }
    } else {
      CPDF_Array* pSpace = new CPDF_Array;
      if (pSpace) {
        // A two-entry RGB lookup: the first three bytes are the colour of sample 0, and the last
        // three are the colour of sample 1.
        const FX_CHAR rgb[6] = {static_cast<FX_CHAR>(r0), static_cast<FX_CHAR>(g0), static_cast<FX_CHAR>(b0),
                                static_cast<FX_CHAR>(r1), static_cast<FX_CHAR>(g1), static_cast<FX_CHAR>(b1)};
        pSpace->AddName("Indexed");
        pSpace->AddName("DeviceRGB");
        pSpace->AddInteger(1);
        pSpace->Add(new CPDF_String(CFX_ByteString(rgb, 6), TRUE));
        pDict->SetAt("ColorSpace", pSpace);
      }
    }
    pDict->SetAtInteger("BitsPerComponent", 1);
  } else if (bpp == 8) {
    if (format == FXDIB_8bppMask) {
      pDict->SetAtName("ColorSpace", "DeviceGray");
    } else if (FX_DWORD space = AddPaletteSpace(m_pDocument, pBitmap)) {
      pDict->SetAtReference("ColorSpace", m_pDocument, space);
    }
    pDict->SetAtInteger("BitsPerComponent", 8);
  } else {
    pDict->SetAtName("ColorSpace", "DeviceRGB");
    pDict->SetAtInteger("BitsPerComponent", 8);
  }

  // Alpha goes to a separate 8-bit DeviceGray SMask image, because the pixel data written below
  // holds colour only.
  if (pBitmap->HasAlpha()) {
    // The alpha bytes of 32-bit pixels, or the separate mask of other formats.
    CFX_Bitmap* pMask = pBitmap->CloneAlphaMask();
    if (!pMask && pBitmap->GetAlphaMask())
      pMask = pBitmap->GetAlphaMask()->Clone();
    if (pMask) {
      if (FX_DWORD mask = AddSoftMask(m_pDocument, pMask))
        pDict->SetAtReference("SMask", m_pDocument, mask);
      // The mask clone is deleted once AddSoftMask has copied its rows.
      delete pMask;
    }
  }

  // This is 3 for 24-bit and 4 for 32-bit. The source moves on by this amount but the destination
  // by 3, so the fourth byte is skipped.
  const int pixelBytes = bpp / 8;
  for (int row = 0; row < height; row++) {
    FX_LPCBYTE src = pBitmap->GetScanline(row);
    FX_LPBYTE dest = pData + static_cast<size_t>(row) * rowBytes;
    // Up to 8 bpp, each row's bytes are written as they stand, rowBytes per row.
    if (bpp <= 8) {
      FXSYS_memcpy(dest, src, rowBytes);
      continue;
    }
    for (int col = 0; col < width; col++, src += pixelBytes, dest += 3) {
      // The bytes are taken in reverse order: source byte 2 becomes the first DeviceRGB component.
      dest[0] = src[2];
      dest[1] = src[1];
      dest[2] = src[0];
    }
  }

  // An image without a stream gets a new one, recorded in m_pOwnStream.
  if (!m_pStream) {
    m_pStream = new CPDF_Stream(nullptr, 0, nullptr);
    m_pOwnStream = m_pStream;
  }
  if (m_pStream) {
    m_pStream->InitStream(pData, static_cast<FX_DWORD>(total), pDict);
  } else {
    // With no stream to hold the dictionary, the dictionary is released here.
    pDict->Release();
  }
  FX_Free(pData);
  delete pConverted;
  // m_bIsMask follows the bitmap format only. The size is set last, so it describes the data just
  // written.
  m_bIsMask = format == FXDIB_1bppMask || format == FXDIB_8bppMask;
  m_Width = width;
  m_Height = height;
}
