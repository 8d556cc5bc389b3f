// File-system operations of the Windows build.
#include <windows.h>

#include "fxcrt/fx_basic.h"

namespace {

// The string's 16-bit units are handed to the wide Win32 API without conversion.
LPCWSTR WidePath(const CFX_WideString& path) { return reinterpret_cast<LPCWSTR>(path.c_str()); }

// The volume and file index that identify a file however its path is spelt.
bool FileIdentity(const CFX_WideStringView& path, BY_HANDLE_FILE_INFORMATION& info) {
  if (path.IsEmpty()) return false;
  CFX_WideString name(path);
  // Access 0 asks only for metadata; backup semantics let a directory open too; the wide sharing
  // flags avoid blocking other openers.
  HANDLE h = CreateFileW(WidePath(name), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return ok != 0;
}

}  // namespace

FX_BOOL FX_File_Replace(const CFX_WideStringView& from, const CFX_WideStringView& to) {
  if (from.IsEmpty() || to.IsEmpty()) return FALSE;
  CFX_WideString a(from), b(to);
  // Write-through makes the call return only once the move has reached the disk; an existing
  // target is replaced.
  return MoveFileExW(WidePath(a), WidePath(b), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

FX_BOOL FX_File_Delete(const CFX_WideStringView& path) {
  if (path.IsEmpty()) return FALSE;
  CFX_WideString a(path);
  return DeleteFileW(WidePath(a)) != 0;
}

FX_BOOL FX_File_IsSame(const CFX_WideStringView& a, const CFX_WideStringView& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  // A path that does not exist or cannot be opened makes the answer FALSE.
  if (!FileIdentity(a, ia) || !FileIdentity(b, ib)) return FALSE;
  // Equal volume serial and both halves of the file index mean one file, however the two paths are
  // spelt.
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}
