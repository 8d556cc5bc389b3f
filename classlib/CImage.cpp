/*
 * Wraps an HBITMAP, preferably a DIB section, whose pixels are reached through m_pBits and
 * m_nPitch with row 0 as the top row. This holds whether the section lies bottom-up or top-down in
 * memory. Load and Save use GDI+, which is started once on first use. Load decodes a file into a
 * new 24- or 32-bit section. Save wraps the section in a GDI+ bitmap for the encoder chosen by
 * format or file extension, and reduces the picture to 256 colours by median cut first for GIF.
 * Drawing goes through one memory DC that GetDC and ReleaseDC share by a reference count.
 */
#include "classlib/CImage.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A failed startup leaves the token at 0, and EnsureGdiplus then reports false on every later call
// until ReleaseGDIPlus resets the once-flag.
INIT_ONCE g_gdiplusOnce = INIT_ONCE_STATIC_INIT;
ULONG_PTR g_gdiplusToken = 0;

// This returns TRUE even when startup fails, so the once-flag counts the startup as done and does
// not retry it.
BOOL CALLBACK StartGdiplus(PINIT_ONCE, PVOID, PVOID*) {
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, nullptr) != Gdiplus::Ok) g_gdiplusToken = 0;
  return TRUE;
}

bool EnsureGdiplus() {
  ::InitOnceExecuteOnce(&g_gdiplusOnce, &StartGdiplus, nullptr, nullptr);
  return g_gdiplusToken != 0;
}

// The encoder for the format, or for the file name's extension when the format is GUID_NULL.
bool FindEncoder(const GUID& format, LPCWSTR fileName, CLSID* clsid) {
  UINT count = 0, size = 0;
  // The size is queried first and then the codec array is read into a buffer of that many bytes.
  // With a format given, the first encoder of that format wins and the file name is not used.
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  LPCWSTR ext = fileName != nullptr ? ::PathFindExtensionW(fileName) : L"";
  for (UINT i = 0; i < count; ++i) {
    if (format != GUID_NULL) {
      if (codecs[i].FormatID == format) {
        *clsid = codecs[i].Clsid;
        return true;
      }
      continue;
    }
    // A file name without an extension matches no encoder.
    if (ext == nullptr || *ext == 0 || codecs[i].FilenameExtension == nullptr) continue;
    // The list reads "*.JPG;*.JPEG;*.JPE;*.JFIF".
    const wchar_t* p = codecs[i].FilenameExtension;
    // For the extension ".jpeg" and the entry "*.JPEG", dot points at ".JPEG", whose length of 5
    // equals the extension's length, and the case-insensitive compare matches.
    while (*p != 0) {
      const wchar_t* end = std::wcschr(p, L';');
      size_t n = end ? static_cast<size_t>(end - p) : std::wcslen(p);
      const wchar_t* dot = p;
      while (dot < p + n && *dot != L'.') ++dot;
      size_t extLen = std::wcslen(ext);
      if (static_cast<size_t>(p + n - dot) == extLen && ::StrCmpNIW(dot, ext, static_cast<int>(extLen)) == 0) {
        *clsid = codecs[i].Clsid;
        return true;
      }
      p += n;
      if (*p == L';') ++p;
    }
  }
  return false;
}

// ---- GIF: the picture reduced to 256 colours ------------------------------------------------------

// A box of the colour cube (5 bits per channel) in the median cut.
struct ColourBox {
  // Inclusive 5-bit bounds per channel, with index 0 for red, 1 for green and 2 for blue; count is
  // the number of pixels inside the box.
  int lo[3], hi[3];
  uint64_t count;
};

// The colours of the box's pixels: their number and, when sum is given, the channel sums.
uint64_t BoxCount(const std::vector<uint32_t>& histogram, const ColourBox& b, uint64_t* sum) {
  // Cells are indexed r<<10 | g<<5 | b. The sums are in 5-bit levels weighted by pixel count and
  // are only added to, so the caller zeroes them.
  uint64_t n = 0;
  for (int r = b.lo[0]; r <= b.hi[0]; ++r)
    for (int g = b.lo[1]; g <= b.hi[1]; ++g)
      for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
        uint64_t c = histogram[(r << 10) | (g << 5) | bl];
        n += c;
        if (sum != nullptr && c != 0) {
          sum[0] += c * r;
          sum[1] += c * g;
          sum[2] += c * bl;
        }
      }
  return n;
}

// Shrinks the box to the colours it holds.
void ShrinkBox(const std::vector<uint32_t>& histogram, ColourBox& b) {
  // A box with no pixels ends up as the single cell 31,31,31, because each hi is raised to at
  // least lo.
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  for (int r = b.lo[0]; r <= b.hi[0]; ++r)
    for (int g = b.lo[1]; g <= b.hi[1]; ++g)
      for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
        if (histogram[(r << 10) | (g << 5) | bl] == 0) continue;
        int v[3] = {r, g, bl};
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], v[k]);
          hi[k] = std::max(hi[k], v[k]);
        }
      }
  for (int k = 0; k < 3; ++k) {
    b.lo[k] = lo[k];
    b.hi[k] = std::max(lo[k], hi[k]);
  }
}

// An 8-bit indexed copy of a 24-bit picture (rows top-down at the given stride), with a palette
// made by median cut of its colours. GIF holds at most 256 colours, and not every system's
// encoder reduces the colours itself.
Gdiplus::Bitmap* ToIndexed(const BYTE* top, int stride, int width, int height) {
  // This gives one cell per 5-bit colour, 32768 in all. The key reads bytes in blue, green, red
  // order, so red comes from p[2].
  std::vector<uint32_t> histogram(1 << 15, 0);
  auto key = [](const BYTE* p) { return ((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3); };
  for (int y = 0; y < height; ++y) {
    const BYTE* row = top + static_cast<ptrdiff_t>(stride) * y;
    for (int x = 0; x < width; ++x) ++histogram[key(row + x * 3)];
  }
  std::vector<ColourBox> boxes;
  ColourBox all = {{0, 0, 0}, {31, 31, 31}, 0};
  ShrinkBox(histogram, all);
  all.count = BoxCount(histogram, all, nullptr);
  boxes.push_back(all);
  // The loop stops at 256 boxes or when every box is a single cell, so a picture with 10 occupied
  // cells gets 10 boxes.
  while (boxes.size() < 256) {
    // Split the box with the most pixels that can still be split, along its longest side, at the
    // median.
    int pick = -1;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const ColourBox& b = boxes[i];
      bool splittable = b.lo[0] < b.hi[0] || b.lo[1] < b.hi[1] || b.lo[2] < b.hi[2];
      if (splittable && (pick < 0 || b.count > boxes[static_cast<size_t>(pick)].count)) pick = static_cast<int>(i);
    }
    if (pick < 0) break;
    ColourBox b = boxes[static_cast<size_t>(pick)];
    int axis = 0;
    for (int k = 1; k < 3; ++k)
      if (b.hi[k] - b.lo[k] > b.hi[axis] - b.lo[axis]) axis = k;
    ColourBox low = b, high = b;
    // cut stops at hi-1 at most, so both halves hold pixels. For example, slices of 10, 5 and 20
    // pixels give half = 17: seen reaches 10, then 15, and the loop ends with cut at lo+1, so low
    // holds 15 pixels and high holds 20.
    uint64_t half = b.count / 2, seen = 0;
    int cut = b.lo[axis];
    for (int v = b.lo[axis]; v < b.hi[axis]; ++v) {
      ColourBox slice = b;
      slice.lo[axis] = slice.hi[axis] = v;
      seen += BoxCount(histogram, slice, nullptr);
      cut = v;
      if (seen >= half) break;
    }
    low.hi[axis] = cut;
    high.lo[axis] = cut + 1;
    // Both halves are shrunk before counting, so the splittable test and the longest side use only
    // occupied cells.
    ShrinkBox(histogram, low);
    ShrinkBox(histogram, high);
    low.count = BoxCount(histogram, low, nullptr);
    high.count = BoxCount(histogram, high, nullptr);
    // low replaces the picked box and high is appended, so the boxes still cover every occupied
    // cell exactly once.
    boxes[static_cast<size_t>(pick)] = low;
    boxes.push_back(high);
  }
  // Palette: each box's mean colour.
  std::vector<BYTE> paletteBuffer(sizeof(Gdiplus::ColorPalette) + 256 * sizeof(Gdiplus::ARGB));
  auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(paletteBuffer.data());
  palette->Flags = 0;
  palette->Count = static_cast<UINT>(boxes.size());
  std::vector<int> colours(boxes.size() * 3);
  for (size_t i = 0; i < boxes.size(); ++i) {
    uint64_t sum[3] = {0, 0, 0};
    uint64_t n = BoxCount(histogram, boxes[i], sum);
    // The mean level is scaled from 0..31 to 0..255 with rounding. A box holding only level 31
    // gives (31n·255 + 31n/2) / (31n) = 255.
    for (int k = 0; k < 3; ++k) colours[i * 3 + k] = n ? static_cast<int>((sum[k] * 255 + n * 31 / 2) / (n * 31)) : 0;
    palette->Entries[i] = Gdiplus::Color::MakeARGB(255, static_cast<BYTE>(colours[i * 3]),
                                                   static_cast<BYTE>(colours[i * 3 + 1]),
                                                   static_cast<BYTE>(colours[i * 3 + 2]));
  }
  // Each cell of the cube that occurs maps to its nearest palette colour.
  std::vector<BYTE> nearest(1 << 15, 0);
  for (int cell = 0; cell < (1 << 15); ++cell) {
    // Only occupied cells are mapped, and every pixel's cell is occupied. The distance is the
    // squared RGB distance, and ties keep the lower index.
    if (histogram[static_cast<size_t>(cell)] == 0) continue;
    int c[3] = {((cell >> 10) & 31) * 255 / 31, ((cell >> 5) & 31) * 255 / 31, (cell & 31) * 255 / 31};
    int best = 0, bestDistance = INT32_MAX;
    for (size_t i = 0; i < boxes.size(); ++i) {
      int d = 0;
      for (int k = 0; k < 3; ++k) d += (c[k] - colours[i * 3 + k]) * (c[k] - colours[i * 3 + k]);
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
      }
    }
    nearest[static_cast<size_t>(cell)] = static_cast<BYTE>(best);
  }
  // The caller owns the returned bitmap; on failure it is deleted here and null is returned.
  auto* indexed = new Gdiplus::Bitmap(width, height, PixelFormat8bppIndexed);
  if (indexed->GetLastStatus() != Gdiplus::Ok || indexed->SetPalette(palette) != Gdiplus::Ok) {
    delete indexed;
    return nullptr;
  }
  Gdiplus::BitmapData data = {};
  Gdiplus::Rect rect(0, 0, width, height);
  if (indexed->LockBits(&rect, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &data) != Gdiplus::Ok) {
    delete indexed;
    return nullptr;
  }
  for (int y = 0; y < height; ++y) {
    const BYTE* row = top + static_cast<ptrdiff_t>(stride) * y;
    // Output rows advance by the locked stride, which can be wider than the picture's width.
    BYTE* out = static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(data.Stride) * y;
    for (int x = 0; x < width; ++x) out[x] = nearest[static_cast<size_t>(key(row + x * 3))];
  }
  indexed->UnlockBits(&data);
  return indexed;
}

}  // namespace

bool CImage::IsGifEncoder(const CLSID& encoder) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  // A CLSID not found among the encoders counts as not GIF.
  for (UINT i = 0; i < count; ++i)
    if (codecs[i].Clsid == encoder) return codecs[i].FormatID == Gdiplus::ImageFormatGIF;
  return false;
}

CImage::CImage() = default;

CImage::~CImage() { Destroy(); }

BOOL CImage::Create(int nWidth, int nHeight, int nBPP, DWORD dwFlags) {
  Destroy();
  // A positive height asks for a bottom-up DIB and a negative one for a top-down DIB.
  if (nWidth <= 0 || nHeight == 0) return FALSE;
  if (nBPP != 1 && nBPP != 4 && nBPP != 8 && nBPP != 16 && nBPP != 24 && nBPP != 32) return FALSE;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info = {};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = nWidth;
  info.header.biHeight = nHeight;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(nBPP);
  info.header.biCompression = BI_RGB;
  if (nBPP <= 8) {
    // A grey ramp, as a palette that means something without being set.
    int colours = 1 << nBPP;
    for (int i = 0; i < colours; ++i) {
      // For example, 4 bpp gives 16 greys: i*255/15 = 0, 17, …, 255.
      BYTE v = static_cast<BYTE>(i * 255 / (colours - 1));
      info.colors[i] = RGBQUAD{v, v, v, 0};
    }
    info.header.biClrUsed = static_cast<DWORD>(colours);
  }
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
  if (bitmap == nullptr) return FALSE;
  Attach(bitmap);
  // Not every system reports the sign of the height back: the row order is known here.
  if (nHeight < 0 && m_nPitch < 0) {
    // This undoes UpdateFromHandle's bottom-up setup: m_pBits returns to the first row in memory,
    // which is the top row of a top-down section.
    m_pBits = static_cast<BYTE*>(m_pBits) + static_cast<ptrdiff_t>(m_nPitch) * (m_nHeight - 1);
    m_nPitch = -m_nPitch;
  }
  // Set after Attach, because UpdateFromHandle clears it. Draw blends only when this flag is set.
  m_bHasAlpha = nBPP == 32 && (dwFlags & createAlphaChannel) != 0;
  return TRUE;
}

void CImage::Destroy() {
  while (m_nDCRefs > 0) ReleaseDC();
  if (m_hBitmap != nullptr) ::DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
  UpdateFromHandle();
}

void CImage::Attach(HBITMAP hBitmap) {
  // The image takes ownership of the handle; a previous bitmap is deleted.
  Destroy();
  m_hBitmap = hBitmap;
  UpdateFromHandle();
}

HBITMAP CImage::Detach() {
  while (m_nDCRefs > 0) ReleaseDC();
  HBITMAP bitmap = m_hBitmap;
  m_hBitmap = nullptr;
  UpdateFromHandle();
  return bitmap;
}

void CImage::UpdateFromHandle() {
  m_pBits = nullptr;
  m_nWidth = m_nHeight = m_nBPP = m_nPitch = 0;
  m_bIsDIBSection = false;
  m_bHasAlpha = false;
  if (m_hBitmap == nullptr) return;
  DIBSECTION section = {};
  // For example, a bottom-up section of 100 rows of 300 bytes gives m_pBits = bits + 300*99 and
  // m_nPitch = -300, so m_pBits + y*m_nPitch is row y counted from the top. Other bitmaps report
  // only their size and depth and have no pixel pointer.
  if (::GetObjectW(m_hBitmap, sizeof(section), &section) == sizeof(section) && section.dsBm.bmBits != nullptr) {
    m_bIsDIBSection = true;
    m_nWidth = section.dsBmih.biWidth;
    m_nHeight = section.dsBmih.biHeight < 0 ? -section.dsBmih.biHeight : section.dsBmih.biHeight;
    m_nBPP = section.dsBmih.biBitCount;
    int stride = section.dsBm.bmWidthBytes;
    if (section.dsBmih.biHeight > 0) {
      m_pBits = static_cast<BYTE*>(section.dsBm.bmBits) + static_cast<ptrdiff_t>(stride) * (m_nHeight - 1);
      m_nPitch = -stride;
    } else {
      m_pBits = section.dsBm.bmBits;
      m_nPitch = stride;
    }
    return;
  }
  BITMAP bm = {};
  if (::GetObjectW(m_hBitmap, sizeof(bm), &bm) != 0) {
    m_nWidth = bm.bmWidth;
    m_nHeight = bm.bmHeight;
    m_nBPP = bm.bmBitsPixel * bm.bmPlanes;
  }
}

HRESULT CImage::Load(LPCWSTR pszFileName) {
  Destroy();
  if (pszFileName == nullptr || !EnsureGdiplus()) return E_FAIL;
  std::unique_ptr<Gdiplus::Bitmap> source(Gdiplus::Bitmap::FromFile(pszFileName));
  if (!source || source->GetLastStatus() != Gdiplus::Ok) return E_FAIL;
  int width = static_cast<int>(source->GetWidth());
  int height = static_cast<int>(source->GetHeight());
  // Formats with alpha become 32-bit sections with the alpha flag; all others become 24-bit. Any
  // failure leaves the image empty.
  bool alpha = Gdiplus::IsAlphaPixelFormat(source->GetPixelFormat()) != FALSE;
  if (!Create(width, height, alpha ? 32 : 24, alpha ? createAlphaChannel : 0)) return E_OUTOFMEMORY;
  Gdiplus::BitmapData data = {};
  data.Width = static_cast<UINT>(width);
  data.Height = static_cast<UINT>(height);
  // With a user input buffer, LockBits writes the decoded rows straight into the section, stepping
  // by m_nPitch, which may be negative.
  data.Stride = m_nPitch;
  data.Scan0 = m_pBits;
  Gdiplus::Rect all(0, 0, width, height);
  // The pixels are read straight into the DIB section.
  Gdiplus::Status status = source->LockBits(
      &all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
      alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB, &data);
  if (status == Gdiplus::Ok) {
    status = source->UnlockBits(&data);
  } else {
    // Formats the reader cannot convert while locking (indexed ones, for some readers) are drawn
    // into the section instead.
    Gdiplus::Bitmap target(width, height, m_nPitch, alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB,
                           static_cast<BYTE*>(m_pBits));
    Gdiplus::Graphics graphics(&target);
    // The source-copy mode stores the source pixels, alpha included, instead of blending them onto
    // the empty section.
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    status = graphics.DrawImage(source.get(), 0, 0, width, height);
  }
  if (status != Gdiplus::Ok) {
    Destroy();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CImage::Save(LPCWSTR pszFileName, REFGUID guidFileType) const {
  if (m_hBitmap == nullptr || pszFileName == nullptr || !EnsureGdiplus()) return E_FAIL;
  CLSID encoder;
  // GUID_NULL as the file type picks the encoder by the file name's extension.
  if (!FindEncoder(guidFileType, pszFileName, &encoder)) return E_FAIL;
  std::unique_ptr<Gdiplus::Bitmap> picture;
  // 24- and 32-bit sections are wrapped in place over their own memory; any other bitmap goes
  // through FromHBITMAP.
  if (m_bIsDIBSection && (m_nBPP == 24 || m_nBPP == 32)) {
    Gdiplus::PixelFormat format = m_nBPP == 24 ? PixelFormat24bppRGB
                                               : (m_bHasAlpha ? PixelFormat32bppARGB : PixelFormat32bppRGB);
    picture.reset(new Gdiplus::Bitmap(m_nWidth, m_nHeight, m_nPitch, format, static_cast<BYTE*>(m_pBits)));
  } else {
    picture.reset(Gdiplus::Bitmap::FromHBITMAP(m_hBitmap, nullptr));
  }
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return E_FAIL;
  if (IsGifEncoder(encoder)) {
    // The colours reduced here: an encoder handed more than 256 may write an empty picture.
    std::vector<BYTE> rgb(static_cast<size_t>(m_nWidth) * 3 * static_cast<size_t>(m_nHeight));
    Gdiplus::BitmapData data = {};
    data.Width = static_cast<UINT>(m_nWidth);
    data.Height = static_cast<UINT>(m_nHeight);
    data.Stride = m_nWidth * 3;
    data.Scan0 = rgb.data();
    Gdiplus::Rect all(0, 0, m_nWidth, m_nHeight);
    if (picture->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                          PixelFormat24bppRGB, &data) != Gdiplus::Ok)
      return E_FAIL;
    picture->UnlockBits(&data);
    picture.reset(ToIndexed(rgb.data(), m_nWidth * 3, m_nWidth, m_nHeight));
    if (!picture) return E_FAIL;
  }
  if (picture->Save(pszFileName, &encoder, nullptr) != Gdiplus::Ok) {
    ::DeleteFileW(pszFileName);
    return E_FAIL;
  }
  return S_OK;
}

BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight) const {
  if (m_hBitmap == nullptr || hDestDC == nullptr) return FALSE;
  HDC source = GetDC();
  BOOL done;
  // AlphaBlend with AC_SRC_ALPHA uses per-pixel alpha and expects premultiplied pixels. Same-size
  // copies use BitBlt; other sizes stretch in HALFTONE mode, and the DC's previous mode is
  // restored afterwards.
  if (m_bHasAlpha) {
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    done = ::AlphaBlend(hDestDC, xDest, yDest, nDestWidth, nDestHeight, source, xSrc, ySrc, nSrcWidth, nSrcHeight,
                        blend);
  } else if (nDestWidth == nSrcWidth && nDestHeight == nSrcHeight) {
    done = ::BitBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, source, xSrc, ySrc, SRCCOPY);
  } else {
    int oldMode = ::SetStretchBltMode(hDestDC, HALFTONE);
    done = ::StretchBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, source, xSrc, ySrc, nSrcWidth, nSrcHeight,
                        SRCCOPY);
    ::SetStretchBltMode(hDestDC, oldMode);
  }
  ReleaseDC();
  return done;
}

BOOL CImage::Draw(HDC hDestDC, const RECT& rectDest) const {
  // The whole image is stretched to fit the rectangle.
  return Draw(hDestDC, rectDest.left, rectDest.top, rectDest.right - rectDest.left, rectDest.bottom - rectDest.top, 0,
              0, m_nWidth, m_nHeight);
}

BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest) const {
  return Draw(hDestDC, xDest, yDest, m_nWidth, m_nHeight, 0, 0, m_nWidth, m_nHeight);
}

// Copies from another DC into this image at image coordinates, through the shared memory DC.
BOOL CImage::BitBlt(HDC source, int x, int y, int width, int height, int sourceX, int sourceY) {
  HDC dc = GetDC();
  if (dc == nullptr) return FALSE;
  BOOL ok = ::BitBlt(dc, x, y, width, height, source, sourceX, sourceY, SRCCOPY);
  ReleaseDC();
  return ok;
}

HDC CImage::GetDC() const {
  if (m_hBitmap == nullptr) return nullptr;
  // The first call creates the memory DC and selects the bitmap into it; later calls share that DC
  // and only count. Each GetDC needs one ReleaseDC.
  if (m_nDCRefs++ == 0) {
    m_hDC = ::CreateCompatibleDC(nullptr);
    m_hOldBitmap = ::SelectObject(m_hDC, m_hBitmap);
  }
  return m_hDC;
}

void CImage::ReleaseDC() const {
  // Extra releases are ignored. The last release restores the DC's original bitmap before deleting
  // the DC.
  if (m_nDCRefs == 0) return;
  if (--m_nDCRefs == 0) {
    ::SelectObject(m_hDC, m_hOldBitmap);
    ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_hOldBitmap = nullptr;
  }
}

void CImage::ReleaseGDIPlus() {
  // Shuts GDI+ down only if it started, and clears the token so EnsureGdiplus no longer reports it
  // running.
  if (g_gdiplusToken != 0) Gdiplus::GdiplusShutdown(g_gdiplusToken);
  g_gdiplusToken = 0;
  // A later image starts it again.
  g_gdiplusOnce = INIT_ONCE_STATIC_INIT;
}
