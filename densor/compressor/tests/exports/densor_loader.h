// The library as the editor reaches it: loaded by name at run time, its six functions looked up
// by name. Also the process's memory use, to watch the environment's set-up and tear-down.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

#include "densor.h"

namespace compressor_test {

struct DensorApi {
  void(DENSOR_CALL* InitEnv)(void);
  void(DENSOR_CALL* FreeEnv)(void);
  int(DENSOR_CALL* NeedDocPassword)(const wchar_t*);
  void*(DENSOR_CALL* OpenDocument)(const wchar_t*, const char*);
  int(DENSOR_CALL* DoOptimze)(void*, const wchar_t*, const wchar_t*, CompressProgressProc);
  void(DENSOR_CALL* CloseDocument)(void*);
};

// Looks the six functions up with lookup(name) (a function's address or null); false when one is
// missing.
template <class Lookup>
bool BindDensor(DensorApi& api, Lookup lookup) {
  auto find = [&](const char* name, auto& fn) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lookup(name));
    return fn != nullptr;
  };
  return find("ZQSHRINK_InitEnv", api.InitEnv) && find("ZQSHRINK_FreeEnv", api.FreeEnv) &&
         find("ZQSHRINK_NeedDocPassword", api.NeedDocPassword) && find("ZQSHRINK_OpenDocument", api.OpenDocument) &&
         find("ZQSHRINK_DoOptimze", api.DoOptimze) && find("QSHRINK_CloseDocument", api.CloseDocument);
}

// Loads Densor.dll (libdensor.so natively) once; null when it or a function is missing.
const DensorApi* LoadDensor();

// Memory the process has reserved or committed for itself, in bytes.
size_t ProcessMemoryBytes();

// The image module's path as the editor passes it: the program's folder followed by "improc.api".
std::wstring ImageModulePath();

// A path of the test data as the library takes it.
std::wstring WidePath(const std::string& path);

}  // namespace compressor_test
