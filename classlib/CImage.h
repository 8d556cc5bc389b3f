// CImage: a picture held as a Windows bitmap (usually a DIB section), loaded from and saved to
// image files through GDI+ (BMP, JPEG, PNG, TIFF, GIF), and drawn on device contexts.
//
// Create makes a DIB section (bottom-up for a positive height, top-down for a negative one, as a
// BITMAPINFOHEADER would); Attach takes over any bitmap handle, a device-dependent one included,
// and the object deletes it in Destroy unless it is detached first. GDI+ is started for the
// process on first use (from any thread) and stays until ReleaseGDIPlus.
#pragma once
#include "classlib/ClasslibDefs.h"

// The format identifiers Save takes (Gdiplus::ImageFormatJPEG, ...) come with GDI+.
#include <objidl.h>
#include <gdiplus.h>

class CImage {
 public:
  // Bit in Create's flags: the 32-bit pixels carry alpha.
  static const DWORD createAlphaChannel = 0x01;

  CImage();
  ~CImage();
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  BOOL Create(int nWidth, int nHeight, int nBPP, DWORD dwFlags = 0);
  void Destroy();
  void Attach(HBITMAP hBitmap);
  HBITMAP Detach();

  // The file's first frame as a 32-bit DIB section (with alpha when the file has it) or a 24-bit
  // one; S_OK, or a failure code with the image left empty.
  HRESULT Load(LPCWSTR pszFileName);
  // Writes the picture with the encoder of the format (Gdiplus::ImageFormatJPEG, ...), or, for GUID_NULL,
  // the encoder whose file extensions include the name's extension. E_FAIL when no encoder fits
  // or the file could not be written; nothing is left at the path then.
  HRESULT Save(LPCWSTR pszFileName, REFGUID guidFileType = GUID_NULL) const;

  BOOL Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc, int nSrcWidth,
            int nSrcHeight) const;
  BOOL Draw(HDC hDestDC, const RECT& rectDest) const;
  BOOL Draw(HDC hDestDC, int xDest, int yDest) const;
  // Copies from the source device context into the picture at (x, y).
  BOOL BitBlt(HDC source, int x, int y, int width, int height, int sourceX, int sourceY);

  bool IsNull() const { return m_hBitmap == nullptr; }
  bool IsDIBSection() const { return m_bIsDIBSection; }
  bool HasAlphaChannel() const { return m_bHasAlpha; }
  operator HBITMAP() const { return m_hBitmap; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetBPP() const { return m_nBPP; }
  // Bytes from one row to the next below it: negative for a bottom-up bitmap. 0 for a bitmap
  // that is not a DIB section.
  int GetPitch() const { return m_nPitch; }
  // The top row's first byte (DIB sections only), else null.
  void* GetBits() const { return m_pBits; }
  // A memory device context with the bitmap selected; each GetDC needs its ReleaseDC.
  HDC GetDC() const;
  void ReleaseDC() const;

  // Stops GDI+ when the image class started it (at the end of a program that used images).
  static void ReleaseGDIPlus();

 private:
  void UpdateFromHandle();
  static bool IsGifEncoder(const CLSID& encoder);

  HBITMAP m_hBitmap = nullptr;
  void* m_pBits = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBPP = 0;
  int m_nPitch = 0;
  bool m_bIsDIBSection = false;
  bool m_bHasAlpha = false;
  mutable HDC m_hDC = nullptr;
  mutable int m_nDCRefs = 0;
  mutable HGDIOBJ m_hOldBitmap = nullptr;
};
