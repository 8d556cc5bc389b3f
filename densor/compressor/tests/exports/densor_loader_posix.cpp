#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "densor_loader.h"

namespace compressor_test {

namespace {

// The folder of this program, where the build puts the library too.
std::string ProgramFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0)
    return ".";
  std::string exe(buf, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/'));
}

}  // namespace

const DensorApi* LoadDensor() {
  static DensorApi api;
  static bool loaded = false;
  if (loaded)
    return &api;
  void* module = dlopen((ProgramFolder() + "/libdensor.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module || !BindDensor(api, [module](const char* name) { return dlsym(module, name); }))
    return nullptr;
  loaded = true;
  return &api;
}

std::wstring ImageModulePath() {
  return WidePath(ProgramFolder() + "/improc.api");
}

size_t ProcessMemoryBytes() {
  // VmSize: every mapping, so a pool that is reserved and never touched counts too.
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f)
    return 0;
  char line[256];
  size_t kib = 0;
  while (std::fgets(line, sizeof(line), f)) {
    if (std::strncmp(line, "VmSize:", 7) == 0)
      std::sscanf(line + 7, "%zu", &kib);
  }
  std::fclose(f);
  return kib * 1024;
}

std::wstring WidePath(const std::string& path) {
  // The test data paths are ASCII.
  return std::wstring(path.begin(), path.end());
}

}  // namespace compressor_test
