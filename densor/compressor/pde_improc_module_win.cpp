/*
 * The Windows side of the module loader. A path is accepted only when it is absolute and the
 * folder of its full form equals, ignoring case, the folder of the module this code is linked
 * into. Functions are then bound by ordinal.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "pde_improc_module.h"

namespace {

// "X:\..." or a UNC path; drive-relative and root-relative forms depend on the current folder.
bool IsAbsolutePath(const wchar_t* path) {
  if (!path || !path[0])
    return false;
  // Two leading separators of either kind are taken as a UNC path.
  if ((path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/'))
    return true;
  return ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) && path[1] == L':' &&
         (path[2] == L'\\' || path[2] == L'/');
}

// The full form of path (".." resolved, '/' turned into '\'); empty on failure.
std::wstring FullPath(const wchar_t* path) {
  // The first call asks for the size needed, terminator included; a second result above that size
  // means the buffer was too small and counts as failure.
  DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (size == 0)
    return std::wstring();
  std::vector<wchar_t> buf(size + 1);
  DWORD n = GetFullPathNameW(path, size + 1, buf.data(), nullptr);
  if (n == 0 || n > size)
    return std::wstring();
  return std::wstring(buf.data(), n);
}

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring OwnFolder() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&PDE_LoadOwnFolderModule), &self)) {
    return std::wstring();
  }
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    // A result equal to the buffer size means the name was cut short, so only a shorter result is
    // complete; the buffer doubles from MAX_PATH until it holds at least 32768 characters, then
    // the lookup gives up.
    DWORD n = GetModuleFileNameW(self, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0)
      return std::wstring();
    if (n < buf.size())
      return FolderOf(FullPath(buf.data()));
    if (buf.size() >= 32768)
      return std::wstring();
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

void* PDE_LoadOwnFolderModule(const CFX_WideString& path) {
  // The string's characters are handed to the Windows calls as wide characters.
  const wchar_t* wpath = reinterpret_cast<const wchar_t*>(path.c_str());
  if (!IsAbsolutePath(wpath))
    return nullptr;
  std::wstring full = FullPath(wpath);
  std::wstring own = OwnFolder();
  std::wstring folder = FolderOf(full);
  // An empty full path, an unknown own folder or a path without a folder fails; the folder
  // comparison is ordinal and ignores case.
  if (full.empty() || own.empty() || folder.empty() ||
      CompareStringOrdinal(folder.c_str(), -1, own.c_str(), -1, TRUE) != CSTR_EQUAL) {
    return nullptr;
  }
  // Its own dependencies come from its folder too, not from the current one.
  return LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* PDE_BindModuleFunction(void* hModule, int ordinal, const char*) {
  // The name is not used: the ordinal, cut to 16 bits, names the function.
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(hModule), MAKEINTRESOURCEA(static_cast<WORD>(ordinal))));
}

void PDE_FreeModule(void* hModule) {
  FreeLibrary(static_cast<HMODULE>(hModule));
}
