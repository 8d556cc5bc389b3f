#include "services/DensorBinding.h"

#include <windows.h>
#include <delayimp.h>

#include <cstring>

namespace {

HMODULE volatile g_densor = nullptr;
INIT_ONCE g_densorOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK LoadDensor(PINIT_ONCE, PVOID, PVOID*) {
  CString path = ProgramFolderPath() + L"Densor.dll";
  // The library's own dependencies are looked for beside it as well.
  g_densor = ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return TRUE;
}

// The delay-load helper asks before it loads a library: the compression library is the one
// loaded above, by its full path.
FARPROC WINAPI DelayLoadNotice(unsigned notice, PDelayLoadInfo info) {
  if (notice == dliNotePreLoadLibrary && info != nullptr && info->szDll != nullptr &&
      ::lstrcmpiA(info->szDll, "Densor.dll") == 0 && LoadCompressionLibrary())
    return reinterpret_cast<FARPROC>(g_densor);
  return nullptr;
}

}  // namespace

// The helper reads the hook when it resolves an import.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = DelayLoadNotice;
}

bool LoadCompressionLibrary() {
  ::InitOnceExecuteOnce(&g_densorOnce, &LoadDensor, nullptr, nullptr);
  return g_densor != nullptr;
}

CString ProgramFolderPath() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return CString();
  CString folder(path);
  return folder.Left(folder.ReverseFind(L'\\') + 1);
}
