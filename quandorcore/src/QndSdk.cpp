#include "QndSdk.h"

#include <atomic>

#include "QndEnvironment.h"
#include "qndcore/QndCore.h"

namespace {
std::atomic<int> g_loadCount{0};
}

namespace qndcore {
bool IsLoaded() { return g_loadCount.load() > 0; }
}  // namespace qndcore

// Loading twice needs unloading twice; the editor does each once.
extern "C" QNDCORE_API int PDF_LoadSDK(void) {
  // The PDF core's process services (module manager, codecs, graphics, page and render modules)
  // are made once and kept for the process: documents and pages use them until their last object
  // is gone.
  qndcore::EnsurePdfCore();
  ++g_loadCount;
  return 1;
}

extern "C" QNDCORE_API void PDF_UnLoadSDK(void) {
  int n = g_loadCount.load();
  while (n > 0 && !g_loadCount.compare_exchange_weak(n, n - 1)) {
  }
}
