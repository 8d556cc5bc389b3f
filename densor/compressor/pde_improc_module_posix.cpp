#include <dlfcn.h>
#include <stdlib.h>

#include "pde_improc_module.h"

// Byte strings of the core throughout: standard-library templates would be exported from the
// shared library by some compilers.
namespace {

CFX_ByteString RealPath(const char* path) {
  char* real = realpath(path, nullptr);
  if (!real)
    return CFX_ByteString();
  CFX_ByteString out(real);
  free(real);
  return out;
}

CFX_ByteString FolderOf(const CFX_ByteString& path) {
  int slash = path.ReverseFind('/');
  return slash < 0 ? CFX_ByteString() : path.Left(slash);
}

// The folder of the object this code is linked into (libdensor.so, or a program that links the
// compressor directly).
CFX_ByteString OwnFolder() {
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
  CFX_ByteString full = RealPath(utf8.c_str());
  CFX_ByteString own = OwnFolder();
  if (full.IsEmpty() || own.IsEmpty() || FolderOf(full) != own)
    return nullptr;
  return dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* PDE_BindModuleFunction(void* hModule, int, const char* name) {
  return dlsym(hModule, name);
}

void PDE_FreeModule(void* hModule) {
  dlclose(hModule);
}
