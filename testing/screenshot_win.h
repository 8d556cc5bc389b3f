// Screenshots of the windows a Windows test opens: PNG files in "screenshots" in the build tree
// (beside the test data folder). Tests that include this link gdiplus.
#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <string>
#include <vector>

#include "test_paths.h"

namespace tolmark::test {

// The folder for screenshots, made when missing.
inline std::string ScreenshotFolder() {
  std::string data = DataPath("");
  while (!data.empty() && (data.back() == '\\' || data.back() == '/')) data.pop_back();
  std::string folder = data.substr(0, data.find_last_of("\\/") + 1) + "screenshots";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

inline bool PngEncoder(CLSID* clsid) {
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  if (size == 0) return false;
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::GetImageEncoders(count, size, codecs);
  for (UINT i = 0; i < count; ++i) {
    if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

// Whether the window or a visible child still has something to paint.
inline bool HasPendingPaint(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE)) return true;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && HasPendingPaint(c)) return true;
  return false;
}

// The window as it shows on the screen, saved as <name>.png in the screenshot folder. A window of
// another thread (a dialog a watching thread just found) gets up to a second to paint first.
inline bool SaveScreenshot(HWND window, const std::string& name) {
  RECT rc;
  if (!window || !GetWindowRect(window, &rc)) return false;
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
    for (int i = 0; i < 50 && HasPendingPaint(window); ++i) Sleep(20);
    Sleep(30);  // what was painted reaches the screen
    if (!GetWindowRect(window, &rc)) return false;
  }
  // What lies on the screen: a maximised window reaches past its edges by its frame, and a copy
  // from outside the screen comes out black as a whole.
  int sx = GetSystemMetrics(SM_XVIRTUALSCREEN), sy = GetSystemMetrics(SM_YVIRTUALSCREEN);
  RECT screenRect = {sx, sy, sx + GetSystemMetrics(SM_CXVIRTUALSCREEN), sy + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  if (!IntersectRect(&rc, &rc, &screenRect)) return false;
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(mem, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  bool saved = false;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
    {
      Gdiplus::Bitmap image(bitmap, nullptr);
      CLSID png;
      std::string path = ScreenshotFolder() + "\\" + name + ".png";
      std::wstring wide(path.begin(), path.end());
      saved = PngEncoder(&png) && image.Save(wide.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
  }
  DeleteObject(bitmap);
  return saved;
}

}  // namespace tolmark::test
