// Bitmaps: creation, palettes, clearing, alpha masks, clones and row sampling.
#include "graphics/fx_dib.h"

#include "fx_dib_int.h"

// Bitmaps whose buffer reaches this size are asked of the memory manager as large blocks.
static const size_t kLargeBufferSize = 12000000;

FX_LPBYTE FXDIB_AllocBuffer(size_t size) {
  // A null result reaches the caller unchanged; Allocate turns it into a FALSE return.
  void* p = FX_AllocFlags(size, size >= kLargeBufferSize ? FXDIB_LARGE_BLOCK : 0);
  return static_cast<FX_LPBYTE>(p);
}

// ---------------------------------------------------------------------------------------------
// CFX_BitmapSource

CFX_BitmapSource::CFX_BitmapSource()
    : m_pAlphaMask(nullptr),
      m_Width(0),
      m_Height(0),
      m_bpp(0),
      m_AlphaFlag(0),
      m_Pitch(0),
      m_pPalette(nullptr) {}

// Frees only what the source owns: its palette and its separate alpha mask.
CFX_BitmapSource::~CFX_BitmapSource() {
  FX_Free(m_pPalette);
  delete m_pAlphaMask;
}

// Base-class defaults: no direct buffer, no line skipping and scaled line size ignored; CFX_Bitmap
// and other sources replace these as needed.
FX_LPBYTE CFX_BitmapSource::GetBuffer() const {
  return nullptr;
}

FX_BOOL CFX_BitmapSource::SkipToLine(int, IFX_PauseQuery*) const {
  return FALSE;
}

void CFX_BitmapSource::SetScaledLineSize(int, int) {}

// m_pPalette is set only after the loop, because GetPaletteArgb must still see a null palette to
// return the built-in default colours; setting it first would copy uninitialised entries.
void CFX_BitmapSource::BuildPalette() {
  if (m_pPalette || GetPaletteSize() == 0) return;
  int size = GetPaletteSize();
  FX_DWORD* pPalette = FX_AllocN<FX_DWORD>(size);
  if (!pPalette) return;
  for (int i = 0; i < size; i++) pPalette[i] = GetPaletteArgb(i);
  m_pPalette = pPalette;
}

void CFX_BitmapSource::SetPalette(const FX_DWORD* pEntries, int count) {
  // A null table or a format above 8 bpp drops any palette, so GetPaletteArgb falls back to its
  // defaults.
  if (!pEntries || m_bpp > 8 || GetPaletteSize() == 0) {
    FX_Free(m_pPalette);
    m_pPalette = nullptr;
    return;
  }
  int size = GetPaletteSize();
  // Entries past count stay zero on a fresh table, or keep their old values on an existing one.
  // For example, 8 bpp with count 2 fills entries 0 and 1 and zeroes entries 2 to 255.
  if (!m_pPalette) {
    m_pPalette = FX_AllocN<FX_DWORD>(size);
    if (!m_pPalette) return;
    FXSYS_memset(m_pPalette, 0, size * sizeof(FX_DWORD));
  }
  if (count > size) count = size;
  if (count > 0) FXSYS_memcpy(m_pPalette, pEntries, count * sizeof(FX_DWORD));
}

void CFX_BitmapSource::SetPaletteEntry(int index, FX_DWORD value) {
  if (index < 0 || index >= GetPaletteSize()) return;
  // Materialises the defaults first, so the other entries keep their current colours instead of
  // becoming garbage.
  BuildPalette();
  if (m_pPalette) m_pPalette[index] = value;
}

FX_DWORD CFX_BitmapSource::GetPaletteArgb(int index) const {
  if (m_pPalette && index >= 0 && index < GetPaletteSize()) return m_pPalette[index];
  // Defaults without a table: a CMYK 1 bpp entry 0 holds 255 and entry 1 holds 0, and CMYK 8 bpp
  // holds 255 - index. RGB 1 bpp is black or white, and RGB 8 bpp is grey, so index 0x80 gives
  // 0xff808080.
  if (IsCmyk()) {
    if (m_bpp == 1) return index == 0 ? 255 : 0;
    return static_cast<FX_DWORD>(255 - (index & 0xff));
  }
  if (m_bpp == 1) return index == 1 ? 0xffffffff : 0xff000000;
  return 0xff000000 | (static_cast<FX_DWORD>(index & 0xff) * 0x010101);
}

// With a table, only an exact ARGB match counts, otherwise -1. Without one, the default palettes
// are inverted using only the low byte, so 0xff808080 maps to 0x80 in 8 bpp RGB.
int CFX_BitmapSource::FindPaletteIndex(FX_DWORD argb) const {
  if (m_pPalette) {
    int size = GetPaletteSize();
    for (int i = 0; i < size; i++)
      if (m_pPalette[i] == argb) return i;
    return -1;
  }
  int v = static_cast<int>(argb & 0xff);
  if (IsCmyk()) {
    if (m_bpp == 1) return v == 255 ? 0 : 1;
    return 255 - v;
  }
  if (m_bpp == 1) return v == 255 ? 1 : 0;
  return v;
}

bool CFX_BitmapSource::GetOverlapRect(const CFX_IntRect* pClip, CFX_IntRect& rect) const {
  rect = CFX_IntRect(0, 0, m_Width, m_Height);
  if (pClip) rect.Intersect(*pClip);
  return !rect.IsEmpty();
}

// The mask is 8 bpp and filled with 0xff, fully opaque, so a new mask does not hide the image; it
// does nothing if a mask already exists.
FX_BOOL CFX_BitmapSource::BuildAlphaMask() {
  if (m_pAlphaMask) return TRUE;
  CFX_Bitmap* pMask = new CFX_Bitmap;
  if (!pMask) return FALSE;
  if (!pMask->Create(m_Width, m_Height, FXDIB_8bppMask)) {
    delete pMask;
    return FALSE;
  }
  FXSYS_memset(pMask->GetBuffer(), 0xff, static_cast<size_t>(pMask->m_Pitch) * m_Height);
  m_pAlphaMask = pMask;
  return TRUE;
}

FX_BOOL CFX_BitmapSource::SetAlphaMask(const CFX_Bitmap* pMask, const CFX_IntRect* pClip) {
  // Argb keeps alpha inside each pixel, so only other alpha formats carry a separate mask.
  if (!HasAlpha() || GetFormat() == FXDIB_Argb) return FALSE;
  if (!m_pAlphaMask && !BuildAlphaMask()) return FALSE;
  if (!pMask) {
    // Clearing an 8 bpp mask writes the top byte of the colour, so this resets every alpha value
    // to 0xff.
    m_pAlphaMask->Clear(0xff000000);
    return TRUE;
  }
  if (pMask->GetFormat() != FXDIB_8bppMask) return FALSE;
  // pClip chooses the region of pMask to take, and it must match this bitmap's size exactly. For
  // example, a 100x50 bitmap with clip (20,30,120,80) on a 300x200 mask copies mask rows 30 to 79
  // and columns 20 to 119.
  CFX_IntRect rect(0, 0, pMask->m_Width, pMask->m_Height);
  if (pClip) {
    rect.Intersect(*pClip);
    if (rect.IsEmpty()) return FALSE;
  }
  if (rect.Width() != m_Width || rect.Height() != m_Height) return FALSE;
  for (int row = 0; row < m_Height; row++) {
    FXSYS_memcpy(m_pAlphaMask->GetWritableScanline(row),
                 pMask->GetScanline(row + rect.top) + rect.left, m_Width);
  }
  return TRUE;
}

CFX_Bitmap* CFX_BitmapSource::CloneAlphaMask(const CFX_IntRect* pClip) const {
  // Only 32 bpp pixels have an alpha byte, at offset 3 of each pixel; that byte is copied column
  // by column into the new 8 bpp mask.
  if (m_bpp != 32) return nullptr;
  CFX_IntRect rect;
  if (!GetOverlapRect(pClip, rect)) return nullptr;
  CFX_Bitmap* pMask = new CFX_Bitmap;
  if (!pMask) return nullptr;
  if (!pMask->Create(rect.Width(), rect.Height(), FXDIB_8bppMask)) {
    delete pMask;
    return nullptr;
  }
  for (int row = rect.top; row < rect.bottom; row++) {
    FX_LPCBYTE src = GetScanline(row) + rect.left * 4 + 3;
    FX_LPBYTE dst = pMask->GetWritableScanline(row - rect.top);
    for (int col = 0; col < rect.Width(); col++, src += 4) dst[col] = *src;
  }
  return pMask;
}

CFX_Bitmap* CFX_BitmapSource::Clone(const CFX_IntRect* pClip) const {
  CFX_IntRect rect;
  if (!GetOverlapRect(pClip, rect)) return nullptr;
  CFX_Bitmap* pNew = new CFX_Bitmap;
  if (!pNew) return nullptr;
  if (!pNew->Create(rect.Width(), rect.Height(), GetFormat())) {
    delete pNew;
    return nullptr;
  }
  // The mask is cropped with the same rectangle as the pixels; Create has already made an opaque
  // mask for alpha formats, which SetAlphaMask then overwrites.
  pNew->SetPalette(m_pPalette, GetPaletteSize());
  if (m_pAlphaMask && !pNew->SetAlphaMask(m_pAlphaMask, &rect)) {
    delete pNew;
    return nullptr;
  }
  // A 1 bpp crop that does not start on a byte boundary must shift bits. For rect.left 11: first =
  // 1 and shift = 3, so each output byte is the low 8 bits of (src[k] << 3) | (src[k+1] >> 5).
  // Bytes beyond the pitch are read as 0.
  if (m_bpp == 1 && rect.left % 8 != 0) {
    int shift = rect.left % 8;
    int outBytes = (pNew->m_Width + 7) / 8;
    for (int row = rect.top; row < rect.bottom; row++) {
      FX_LPCBYTE src = GetScanline(row);
      FX_LPBYTE dst = pNew->GetWritableScanline(row - rect.top);
      int first = rect.left / 8;
      for (int i = 0; i < outBytes; i++) {
        FX_DWORD k = static_cast<FX_DWORD>(first + i);
        int hi = k < m_Pitch ? src[k] : 0;
        int lo = k + 1 < m_Pitch ? src[k + 1] : 0;
        dst[i] = static_cast<FX_BYTE>((hi << shift) | (lo >> (8 - shift)));
      }
    }
  } else {
    // Whole-byte case. For example, at 24 bpp with rect.left 10 and width 5, rows start at byte 30
    // and copy 15 bytes, capped by the source pitch.
    int copyLen = (pNew->m_Width * m_bpp + 7) / 8;
    if (static_cast<FX_DWORD>(copyLen) > m_Pitch) copyLen = static_cast<int>(m_Pitch);
    for (int row = rect.top; row < rect.bottom; row++) {
      FX_LPCBYTE src = GetScanline(row) + rect.left * m_bpp / 8;
      FXSYS_memcpy(pNew->GetWritableScanline(row - rect.top), src, copyLen);
    }
  }
  return pNew;
}

CFX_Bitmap* CFX_BitmapSource::StretchTo(int destWidth, int destHeight, int flags,
                                        const CFX_IntRect* pClip) const {
  // The clip is taken in output space using absolute sizes, because a negative width or height
  // requests mirroring.
  CFX_IntRect clip(0, 0, FXSYS_abs(destWidth), FXSYS_abs(destHeight));
  if (pClip) clip.Intersect(*pClip);
  if (clip.IsEmpty()) return nullptr;
  // A mirrored request of the same size still has to mirror, so only an unchanged one clones.
  if (destWidth == m_Width && destHeight == m_Height) return Clone(&clip);
  CFX_BitmapStorer storer;
  CFX_ImageStretcher stretcher;
  // Continue is called with no pause query until it reports the work finished. TakeBitmap hands
  // over whatever the storer built through SetInfo, or null if nothing was built.
  if (stretcher.Start(&storer, this, destWidth, destHeight, clip, flags)) {
    while (stretcher.Continue(nullptr)) {
    }
  }
  return storer.TakeBitmap();
}

// ---------------------------------------------------------------------------------------------
// CFX_Bitmap

CFX_Bitmap::CFX_Bitmap() : m_pBuffer(nullptr), m_bExtBuf(FALSE) {}

CFX_Bitmap::~CFX_Bitmap() {
  // An external buffer belongs to the caller, so it is never freed here.
  if (!m_bExtBuf) FX_Free(m_pBuffer);
}

FX_BOOL CFX_Bitmap::Create(int width, int height, int format, FX_LPBYTE pExternalBuffer,
                           int pitch) {
  return Allocate(width, height, format, pExternalBuffer, pitch, true);
}

FX_BOOL CFX_Bitmap::CreateUncleared(int width, int height, int format) {
  return Allocate(width, height, format, nullptr, 0, false);
}

FX_BOOL CFX_Bitmap::Allocate(int width, int height, int format, FX_LPBYTE pExternalBuffer, int pitch,
                             bool bClear) {
  // The old buffer goes first, so on any failure the bitmap is left empty, with zero size and
  // m_bpp taken from format.
  if (!m_bExtBuf) FX_Free(m_pBuffer);
  m_pBuffer = nullptr;
  m_bExtBuf = FALSE;
  m_bpp = format & 0xff;
  m_AlphaFlag = static_cast<FX_DWORD>(format) >> 8;
  m_Width = m_Height = 0;
  m_Pitch = 0;
  if (width <= 0 || height <= 0 || pitch < 0) return FALSE;
  // This keeps width * m_bpp within int range. The default pitch rounds up to 4 bytes, so width
  // 100 at 24 bpp gives (2400 + 31) / 32 * 4 = 300.
  if (m_bpp == 0 || 0x7fffffe0 / width < m_bpp) return FALSE;
  FX_DWORD realPitch =
      pitch ? static_cast<FX_DWORD>(pitch) : static_cast<FX_DWORD>((width * m_bpp + 31) / 32 * 4);
  // The image is capped at 0x40000000 bytes. Four extra bytes are allocated and always zeroed,
  // even when uncleared, so reads slightly past the last row stay defined.
  if (0x40000000 / realPitch < static_cast<FX_DWORD>(height)) return FALSE;
  if (pExternalBuffer) {
    m_pBuffer = pExternalBuffer;
    m_bExtBuf = TRUE;
  } else {
    size_t size = static_cast<size_t>(realPitch) * height + 4;
    m_pBuffer = FXDIB_AllocBuffer(size);
    if (!m_pBuffer) return FALSE;
    if (bClear)
      FXSYS_memset(m_pBuffer, 0, size);
    else
      FXSYS_memset(m_pBuffer + size - 4, 0, 4);
  }
  m_Width = width;
  m_Height = height;
  m_Pitch = realPitch;
  // For non-Argb alpha formats an opaque mask is built. If that fails, an owned buffer is released
  // and Allocate returns FALSE.
  if (HasAlpha() && format != FXDIB_Argb && !m_pAlphaMask && !BuildAlphaMask()) {
    if (!m_bExtBuf) {
      FX_Free(m_pBuffer);
      m_pBuffer = nullptr;
      m_Width = m_Height = 0;
      m_Pitch = 0;
      return FALSE;
    }
  }
  return TRUE;
}

FX_BOOL CFX_Bitmap::Copy(const CFX_BitmapSource* pSrc) {
  // Copy only works on a bitmap that has no buffer yet.
  if (m_pBuffer || !pSrc) return FALSE;
  // Every byte is written below: clearing a large scan first would only cost a pass over it.
  if (!CreateUncleared(pSrc->GetWidth(), pSrc->GetHeight(), pSrc->GetFormat())) return FALSE;
  SetPalette(pSrc->GetPalette(), pSrc->GetPaletteSize());
  if (pSrc->GetAlphaMask()) SetAlphaMask(pSrc->GetAlphaMask());
  // Each row copies the smaller of the two pitches, and any remaining bytes of the row are zeroed.
  FX_DWORD copy = FX_MIN(m_Pitch, pSrc->GetPitch());
  for (int row = 0; row < m_Height; row++) {
    FX_LPBYTE dest = m_pBuffer + static_cast<size_t>(row) * m_Pitch;
    FX_LPCBYTE src = pSrc->GetScanline(row);
    // A row the source cannot give stays blank.
    FX_DWORD done = src ? copy : 0;
    if (src) FXSYS_memcpy(dest, src, copy);
    if (done < m_Pitch) FXSYS_memset(dest + done, 0, m_Pitch - done);
  }
  return TRUE;
}

void CFX_Bitmap::TakeOver(CFX_Bitmap* pSrc) {
  // Takes over pSrc's buffer, palette and mask after freeing its own. pSrc's pointers and size are
  // cleared so its destructor frees nothing that is now shared.
  if (!m_bExtBuf) FX_Free(m_pBuffer);
  FX_Free(m_pPalette);
  delete m_pAlphaMask;
  m_pBuffer = pSrc->m_pBuffer;
  m_bExtBuf = pSrc->m_bExtBuf;
  m_pPalette = pSrc->m_pPalette;
  m_pAlphaMask = pSrc->m_pAlphaMask;
  m_Width = pSrc->m_Width;
  m_Height = pSrc->m_Height;
  m_bpp = pSrc->m_bpp;
  m_AlphaFlag = pSrc->m_AlphaFlag;
  m_Pitch = pSrc->m_Pitch;
  pSrc->m_pBuffer = nullptr;
  pSrc->m_pPalette = nullptr;
  pSrc->m_pAlphaMask = nullptr;
  pSrc->m_Width = pSrc->m_Height = 0;
  pSrc->m_Pitch = 0;
}

void CFX_Bitmap::Clear(FX_DWORD argb) {
  if (!m_pBuffer) return;
  size_t total = static_cast<size_t>(m_Pitch) * m_Height;
  switch (GetFormat()) {
    case FXDIB_1bppRgb: {
      int index = FindPaletteIndex(argb);
      // For 1 bpp, any nonzero index fills every bit with 1.
      FXSYS_memset(m_pBuffer, index ? 0xff : 0, total);
      break;
    }
    case FXDIB_8bppRgb:
      FXSYS_memset(m_pBuffer, FindPaletteIndex(argb), total);
      break;
    case FXDIB_Rgb:
    case FXDIB_Rgba: {
      int a, r, g, b;
      SplitArgb(argb, a, r, g, b);
      // When r, g and b are equal a single memset is enough. Otherwise the first row is filled
      // with B, G, R triples and copied down whole, padding included.
      if (r == g && g == b) {
        FXSYS_memset(m_pBuffer, r, total);
        break;
      }
      for (int i = 0; i < m_Width * 3; i += 3) {
        m_pBuffer[i] = static_cast<FX_BYTE>(b);
        m_pBuffer[i + 1] = static_cast<FX_BYTE>(g);
        m_pBuffer[i + 2] = static_cast<FX_BYTE>(r);
      }
      for (int row = 1; row < m_Height; row++)
        FXSYS_memcpy(m_pBuffer + static_cast<size_t>(row) * m_Pitch, m_pBuffer, m_Pitch);
      break;
    }
    case FXDIB_Rgb32:
    case FXDIB_Argb: {
      // Pixels are stored in byte order B, G, R, A, so 0x80ff0000 gives the bytes 00 00 ff 80.
      for (int i = 0; i < m_Width; i++) {
        m_pBuffer[i * 4] = static_cast<FX_BYTE>(argb);
        m_pBuffer[i * 4 + 1] = static_cast<FX_BYTE>(argb >> 8);
        m_pBuffer[i * 4 + 2] = static_cast<FX_BYTE>(argb >> 16);
        m_pBuffer[i * 4 + 3] = static_cast<FX_BYTE>(argb >> 24);
      }
      for (int row = 1; row < m_Height; row++)
        FXSYS_memcpy(m_pBuffer + static_cast<size_t>(row) * m_Pitch, m_pBuffer, m_Pitch);
      break;
    }
    case FXDIB_1bppMask:
      // Masks use only the alpha byte; a 1 bpp mask becomes all set for any nonzero alpha.
      FXSYS_memset(m_pBuffer, (argb >> 24) ? 0xff : 0, total);
      break;
    case FXDIB_8bppMask:
      FXSYS_memset(m_pBuffer, static_cast<int>(argb >> 24), total);
      break;
    default:
      break;
  }
}

void CFX_Bitmap::ReadScaledLine(int line, FX_LPBYTE dest, int destBpp, int destWidth,
                                FX_BOOL bFlip, int clipLeft, int clipWidth) const {
  if (!m_pBuffer || destWidth == 0) return;
  FX_LPCBYTE src = GetScanline(line);
  int outBytes = destBpp / 8;
  if (outBytes < 1) outBytes = 1;
  int64_t width = m_Width;
  for (int i = 0; i < clipWidth; i++) {
    // Maps an output column to a source column by nearest-lower sampling. For m_Width 100,
    // destWidth 200 and clipLeft + i = 10, col is 5; bFlip then mirrors it to 94.
    int col = static_cast<int>(width * (clipLeft + i) / destWidth);
    if (col < 0) col = 0;
    if (col >= m_Width) col = m_Width - 1;
    if (bFlip) col = m_Width - col - 1;
    FX_LPBYTE out = dest + i * outBytes;
    if (m_bpp == 1) {
      // The bit order is most significant first, and the chosen bit is spread to 0xff or 0 across
      // all output bytes.
      FX_BYTE v = (src[col / 8] & (1 << (7 - col % 8))) ? 0xff : 0;
      FXSYS_memset(out, v, outBytes);
    } else if (m_bpp == 8) {
      if (!m_pPalette) {
        FXSYS_memset(out, src[col], outBytes);
        continue;
      }
      FX_BYTE bytes[4];
      // Palette pixels expand to up to four entry bytes, CMYK or BGRA.
      FXDIB_PaletteEntryBytes(m_pPalette[src[col]], IsCmyk(), bytes);
      FXSYS_memcpy(out, bytes, FX_MIN(outBytes, 4));
    } else {
      int srcBytes = m_bpp / 8;
      FXSYS_memcpy(out, src + col * srcBytes, FX_MIN(outBytes, srcBytes));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// CFX_BitmapStorer

IFX_ScanlineComposer::~IFX_ScanlineComposer() {}

CFX_BitmapStorer::CFX_BitmapStorer() : m_pBitmap(nullptr) {}

CFX_BitmapStorer::~CFX_BitmapStorer() {
  delete m_pBitmap;
}

// Ownership passes to the caller and the storer forgets the bitmap, so its destructor will not
// delete it.
CFX_Bitmap* CFX_BitmapStorer::TakeBitmap() {
  CFX_Bitmap* p = m_pBitmap;
  m_pBitmap = nullptr;
  return p;
}

FX_BOOL CFX_BitmapStorer::SetInfo(int width, int height, int format, const FX_DWORD* pPalette) {
  // Each call replaces any earlier bitmap. A given palette is offered as 256 entries, and
  // SetPalette caps that at the format's palette size.
  delete m_pBitmap;
  m_pBitmap = new CFX_Bitmap;
  if (!m_pBitmap) return FALSE;
  if (!m_pBitmap->Create(width, height, format)) {
    delete m_pBitmap;
    m_pBitmap = nullptr;
    return FALSE;
  }
  if (pPalette) m_pBitmap->SetPalette(pPalette, 256);
  return TRUE;
}

void CFX_BitmapStorer::ComposeScanline(int line, FX_LPCBYTE pScanline, FX_LPCBYTE pAlpha) {
  // Lines outside the bitmap are ignored. Each accepted line copies a full pitch of pixels and,
  // when given, a full mask pitch of alpha.
  if (!m_pBitmap || line < 0 || line >= m_pBitmap->GetHeight()) return;
  FX_LPBYTE dst = m_pBitmap->GetWritableScanline(line);
  if (dst && pScanline) FXSYS_memcpy(dst, pScanline, m_pBitmap->GetPitch());
  CFX_Bitmap* pMask = m_pBitmap->GetAlphaMask();
  if (pMask && pAlpha) FXSYS_memcpy(pMask->GetWritableScanline(line), pAlpha, pMask->GetPitch());
}
