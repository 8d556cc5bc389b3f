// CSkinImageCache: the one process-wide object that knows the skin folder ("Skins\" beside the
// program) and keeps the raster skin images, each decoded once per process. It owns the program's
// use of GDI+: GDI+ starts with the first Instance call and ends with ReleaseInstance, after which
// no GDI+ object of the program may be used. Interface thread only.
#pragma once
#include "classlib/CString.h"

#include <map>
#include <string>

namespace Gdiplus {
class Bitmap;
}

class CSkinImageCache {
 public:
  static CSkinImageCache* Instance();
  // Deletes every cached bitmap and shuts GDI+ down; nothing when there is no cache.
  static void ReleaseInstance();

  void SetSkinFolder(const CString& folder);
  // The folder with its trailing backslash; callers append a relative file name.
  CString GetSkinFolder() const;
  // The bitmap of the file (relative to the skin folder, names compared case-sensitively), loaded
  // on first use and owned by the cache. A file that is missing or unreadable still gives a bitmap
  // (in GDI+'s failed state), cached like any other, so it is tried once per process.
  Gdiplus::Bitmap* GetImage(const CString& relativeName);

 private:
  CSkinImageCache();
  ~CSkinImageCache();

  std::map<std::wstring, Gdiplus::Bitmap*> m_images;
  CString m_folder;
  ULONG_PTR m_gdiplusToken = 0;

  static CSkinImageCache* s_instance;

  CSkinImageCache(const CSkinImageCache&) = delete;
  CSkinImageCache& operator=(const CSkinImageCache&) = delete;
};

// Writes one line to the debugger output the first time a skin file (full path) fails to load;
// later failures of the same file stay quiet.
void LogSkinFileError(const wchar_t* path, const wchar_t* what);
