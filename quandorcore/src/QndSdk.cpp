#include "QndSdk.h"

#include <atomic>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fxcodec/fx_codec.h"
#include "qndcore/QndCore.h"

namespace {
std::atomic<int> g_loadCount{0};
}

namespace qndcore {
bool IsLoaded() { return g_loadCount.load() > 0; }
}  // namespace qndcore

// Loading twice needs unloading twice; the editor does each once.
extern "C" QNDCORE_API int PDF_LoadSDK(void) {
  // The PDF core's process services (module manager and codecs) are made once and kept for the
  // process: documents and pages use them until their last object is gone.
  if (!CPDF_ModuleManager::Get()) CPDF_ModuleManager::Create();
  if (CPDF_ModuleManager::Get() && !CPDF_ModuleManager::Get()->GetCodecRegistry())
    CPDF_ModuleManager::Get()->SetCodecRegistry(CFX_CodecRegistry::Create());
  ++g_loadCount;
  return 1;
}

extern "C" QNDCORE_API void PDF_UnLoadSDK(void) {
  int n = g_loadCount.load();
  while (n > 0 && !g_loadCount.compare_exchange_weak(n, n - 1)) {
  }
}
