#include <windows.h>

#include "densor_loader.h"

namespace compressor_test {

const DensorApi* LoadDensor() {
  static DensorApi api;
  static bool loaded = false;
  if (loaded)
    return &api;
  // By name, as the editor binds it: the folder of the program is searched first.
  HMODULE module = LoadLibraryW(L"Densor.dll");
  if (!module || !BindDensor(api, [module](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(module, name));
      }))
    return nullptr;
  loaded = true;
  return &api;
}

std::wstring ImageModulePath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n < MAX_PATH ? n : 0);
  return folder.substr(0, folder.rfind(L'\\') + 1) + L"improc.api";
}

size_t ProcessMemoryBytes() {
  // Address space in use: every region that is reserved or committed (what a 32-bit process runs
  // out of).
  size_t used = 0;
  MEMORY_BASIC_INFORMATION info;
  const char* address = nullptr;
  while (VirtualQuery(address, &info, sizeof(info)) == sizeof(info)) {
    if (info.State != MEM_FREE)
      used += info.RegionSize;
    const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    if (next <= address)
      break;
    address = next;
  }
  return used;
}

std::wstring WidePath(const std::string& path) {
  int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1)
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], n);
  return wide;
}

}  // namespace compressor_test
