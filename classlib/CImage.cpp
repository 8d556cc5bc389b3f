#include "classlib/CImage.h"

#include <gdiplus.h>

#include <cwchar>
#include <memory>
#include <mutex>

namespace {

// GDI+ is started once, on first use, for the rest of the run.
bool StartGdiplus() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  });
  return started;
}

// The GDI+ encoder of the MIME type.
bool EncoderOf(const wchar_t* mime, CLSID* clsid) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
  if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (wcscmp(codecs[i].MimeType, mime) == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

const wchar_t* MimeOf(const wchar_t* path) {
  const wchar_t* dot = wcsrchr(path, L'.');
  if (dot == nullptr) return nullptr;
  if (_wcsicmp(dot, L".jpg") == 0 || _wcsicmp(dot, L".jpeg") == 0) return L"image/jpeg";
  if (_wcsicmp(dot, L".png") == 0) return L"image/png";
  if (_wcsicmp(dot, L".bmp") == 0) return L"image/bmp";
  if (_wcsicmp(dot, L".gif") == 0) return L"image/gif";
  if (_wcsicmp(dot, L".tif") == 0 || _wcsicmp(dot, L".tiff") == 0) return L"image/tiff";
  return nullptr;
}

}  // namespace

BOOL CImage::Create(int width, int height, int bpp) {
  Destroy();
  if (width < 1 || height < 1 || (bpp != 24 && bpp != 32)) return FALSE;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  m_hBitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (m_hBitmap == nullptr) return FALSE;
  m_nWidth = width;
  m_nHeight = height;
  HDC dc = GetDC();
  RECT all = {0, 0, width, height};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ReleaseDC();
  return TRUE;
}

void CImage::Destroy() {
  if (m_hDC != nullptr) {
    ::SelectObject(m_hDC, m_hOld);
    ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_nDCRefs = 0;
  }
  if (m_hBitmap != nullptr) ::DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
  m_nWidth = m_nHeight = 0;
}

HDC CImage::GetDC() {
  if (m_hBitmap == nullptr) return nullptr;
  if (m_hDC == nullptr) {
    m_hDC = ::CreateCompatibleDC(nullptr);
    m_hOld = ::SelectObject(m_hDC, m_hBitmap);
  }
  ++m_nDCRefs;
  return m_hDC;
}

void CImage::ReleaseDC() {
  if (m_hDC == nullptr || --m_nDCRefs > 0) return;
  ::SelectObject(m_hDC, m_hOld);
  ::DeleteDC(m_hDC);
  m_hDC = nullptr;
  m_nDCRefs = 0;
}

HRESULT CImage::Load(const wchar_t* path) {
  Destroy();
  if (path == nullptr || !StartGdiplus()) return E_FAIL;
  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromFile(path, FALSE));
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return E_FAIL;
  int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
  if (!Create(w, h, 32)) return E_OUTOFMEMORY;
  HDC dc = GetDC();
  {
    Gdiplus::Graphics graphics(dc);
    graphics.DrawImage(picture.get(), 0, 0, w, h);
  }
  ReleaseDC();
  return S_OK;
}

HRESULT CImage::Save(const wchar_t* path) const {
  if (m_hBitmap == nullptr || path == nullptr || !StartGdiplus()) return E_FAIL;
  const wchar_t* mime = MimeOf(path);
  CLSID encoder;
  if (mime == nullptr || !EncoderOf(mime, &encoder)) return E_INVALIDARG;
  Gdiplus::Bitmap picture(m_hBitmap, nullptr);
  if (picture.GetLastStatus() != Gdiplus::Ok) return E_FAIL;
  if (picture.Save(path, &encoder, nullptr) != Gdiplus::Ok) {
    ::DeleteFileW(path);
    return E_FAIL;
  }
  return S_OK;
}

BOOL CImage::Draw(HDC dc, const RECT& dest) const {
  if (m_hBitmap == nullptr || dc == nullptr) return FALSE;
  HDC source = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(source, m_hBitmap);
  int mode = ::SetStretchBltMode(dc, HALFTONE);
  ::SetBrushOrgEx(dc, 0, 0, nullptr);
  BOOL ok = ::StretchBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source, 0, 0, m_nWidth,
                         m_nHeight, SRCCOPY);
  ::SetStretchBltMode(dc, mode);
  ::SelectObject(source, old);
  ::DeleteDC(source);
  return ok;
}

BOOL CImage::Draw(HDC dc, int x, int y) const {
  RECT r = {x, y, x + m_nWidth, y + m_nHeight};
  return Draw(dc, r);
}

BOOL CImage::BitBlt(HDC source, int x, int y, int width, int height, int sourceX, int sourceY) {
  HDC dc = GetDC();
  if (dc == nullptr) return FALSE;
  BOOL ok = ::BitBlt(dc, x, y, width, height, source, sourceX, sourceY, SRCCOPY);
  ReleaseDC();
  return ok;
}
