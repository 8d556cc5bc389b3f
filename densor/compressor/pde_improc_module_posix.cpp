#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "pde_improc_module.h"

namespace {

std::string RealPath(const char* path) {
  char* real = realpath(path, nullptr);
  if (!real)
    return std::string();
  std::string out(real);
  free(real);
  return out;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The folder of the object this code is linked into (libdensor.so, or a program that links the
// compressor directly).
std::string OwnFolder() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&PDE_LoadOwnFolderModule), &info) && info.dli_fname &&
      info.dli_fname[0] == '/') {
    return FolderOf(RealPath(info.dli_fname));
  }
  return FolderOf(RealPath("/proc/self/exe"));
}

}  // namespace

void* PDE_LoadOwnFolderModule(const CFX_WideString& path) {
  CFX_ByteString utf8 = path.UTF8Encode();
  if (utf8.IsEmpty() || utf8.c_str()[0] != '/')
    return nullptr;
  std::string full = RealPath(utf8.c_str());
  std::string own = OwnFolder();
  if (full.empty() || own.empty() || FolderOf(full) != own)
    return nullptr;
  return dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* PDE_BindModuleFunction(void* hModule, int, const char* name) {
  return dlsym(hModule, name);
}

void PDE_FreeModule(void* hModule) {
  dlclose(hModule);
}
