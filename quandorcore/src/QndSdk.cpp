#include "QndSdk.h"

#include <atomic>

#include "qndcore/QndCore.h"

namespace {
std::atomic<int> g_loadCount{0};
}

namespace qndcore {
bool IsLoaded() { return g_loadCount.load() > 0; }
}  // namespace qndcore

// Loading twice needs unloading twice; the editor does each once.
extern "C" QNDCORE_API int PDF_LoadSDK(void) {
  ++g_loadCount;
  return 1;
}

extern "C" QNDCORE_API void PDF_UnLoadSDK(void) {
  int n = g_loadCount.load();
  while (n > 0 && !g_loadCount.compare_exchange_weak(n, n - 1)) {
  }
}
