// CImage: a picture held as a device-independent section, made empty, loaded from an image file
// or copied from a device context, drawn (stretched) onto a device context and saved as an image
// file whose extension picks the format (".jpg"/".jpeg" JPEG, ".png", ".bmp", ".gif", ".tif"/
// ".tiff"). Loading and saving go through GDI+.
#pragma once
#include <windows.h>

class CImage {
 public:
  CImage() = default;
  ~CImage() { Destroy(); }
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  // A new white picture of bpp 24 or 32; FALSE for another depth or a size below 1.
  BOOL Create(int width, int height, int bpp);
  void Destroy();
  bool IsNull() const { return m_hBitmap == nullptr; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  HBITMAP GetHBITMAP() const { return m_hBitmap; }
  // A memory device context with the picture selected; every GetDC is matched by a ReleaseDC.
  HDC GetDC();
  void ReleaseDC();
  // S_OK or a failure code (the picture then stays empty).
  HRESULT Load(const wchar_t* path);
  // S_OK, or a failure code when the format is unknown or the file cannot be written (nothing is
  // left behind then).
  HRESULT Save(const wchar_t* path) const;
  BOOL Draw(HDC dc, const RECT& dest) const;
  BOOL Draw(HDC dc, int x, int y) const;
  // Copies from the source device context into the picture at (x, y).
  BOOL BitBlt(HDC source, int x, int y, int width, int height, int sourceX, int sourceY);

 private:
  HBITMAP m_hBitmap = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  HDC m_hDC = nullptr;
  HGDIOBJ m_hOld = nullptr;
  int m_nDCRefs = 0;
};
