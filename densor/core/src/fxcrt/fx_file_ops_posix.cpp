// File-system operations of the native build. Wide paths are opened as UTF-8.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fxcrt/fx_basic.h"

namespace {

// Null for an empty path or one holding a zero unit.
bool NativePath(const CFX_WideStringView& path, CFX_ByteString& out) {
  if (path.IsEmpty()) return false;
  out = CFX_WideString(path).UTF8Encode();
  return out.Find(FX_CHAR(0)) >= out.GetLength();
}

}  // namespace

FX_BOOL FX_File_Replace(const CFX_WideStringView& from, const CFX_WideStringView& to) {
  CFX_ByteString a, b;
  return NativePath(from, a) && NativePath(to, b) && ::rename(a.c_str(), b.c_str()) == 0;
}

FX_BOOL FX_File_Delete(const CFX_WideStringView& path) {
  CFX_ByteString a;
  return NativePath(path, a) && ::unlink(a.c_str()) == 0;
}

FX_BOOL FX_File_IsSame(const CFX_WideStringView& a, const CFX_WideStringView& b) {
  CFX_ByteString pa, pb;
  struct stat sa, sb;
  if (!NativePath(a, pa) || !NativePath(b, pb) || ::stat(pa.c_str(), &sa) != 0 || ::stat(pb.c_str(), &sb) != 0)
    return FALSE;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
