/*
 * Keeps one process-wide cache of skin images loaded with GDI+, which it starts on creation and
 * shuts down on release. GetImage loads a file relative to the skin folder once and returns the
 * same bitmap afterwards, logging bad files once per path through LogSkinFileError.
 */
#include "ui/SkinImageCache.h"

#include <gdiplus.h>

#include <set>

CSkinImageCache* CSkinImageCache::s_instance = nullptr;

CSkinImageCache::CSkinImageCache() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
}

CSkinImageCache::~CSkinImageCache() {
  // The bitmaps are deleted before GdiplusShutdown, since GDI+ objects must not outlive the
  // library.
  for (auto& e : m_images) delete e.second;
  m_images.clear();
  Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

CSkinImageCache* CSkinImageCache::Instance() {
  // Created on first use and kept until ReleaseInstance.
  if (s_instance == nullptr) s_instance = new CSkinImageCache;
  return s_instance;
}

void CSkinImageCache::ReleaseInstance() {
  delete s_instance;
  s_instance = nullptr;
}

void CSkinImageCache::SetSkinFolder(const CString& folder) { m_folder = folder; }

CString CSkinImageCache::GetSkinFolder() const { return m_folder; }

Gdiplus::Bitmap* CSkinImageCache::GetImage(const CString& relativeName) {
  // Failed loads are cached too, so a bad file is reported once and the same zero-width bitmap is
  // returned on each later call.
  auto it = m_images.find(relativeName.Str());
  if (it != m_images.end()) return it->second;
  CString path = m_folder + relativeName;
  Gdiplus::Bitmap* bitmap = new Gdiplus::Bitmap(path.GetString(), FALSE);
  // GetLastStatus would reset the failed state that callers test; a failed image has no width.
  if (bitmap->GetWidth() == 0) LogSkinFileError(path, L"image");
  m_images.emplace(relativeName.Str(), bitmap);
  return bitmap;
}

void LogSkinFileError(const wchar_t* path, const wchar_t* what) {
  static std::set<std::wstring> logged;
  // Only the first report for each path prints. A null path counts as the empty string.
  if (!logged.insert(path ? path : L"").second) return;
  CString line;
  line.Format(L"Tolmark: skin %s missing or damaged: %s\n", what, path ? path : L"");
  ::OutputDebugStringW(line);
}
