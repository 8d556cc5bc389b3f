#include "QndEnvironment.h"

#include <mutex>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fxcodec/fx_codec.h"
#include "graphics/fx_font.h"
#include "graphics/fx_ge.h"

namespace qndcore {

namespace {
std::once_flag g_once;
CFX_CodecRegistry* g_codecs = nullptr;
bool g_ready = false;
}  // namespace

bool EnsurePdfCore() {
  std::call_once(g_once, [] {
    CPDF_ModuleManager* manager = CPDF_ModuleManager::Get();
    if (manager && manager->GetCodecRegistry()) {
      // Someone in this process made them already.
      g_codecs = manager->GetCodecRegistry();
      g_ready = true;
      return;
    }
    g_codecs = CFX_CodecRegistry::Create();
    if (!g_codecs) return;
    if (!CFX_GraphicsModule::Get() && !CFX_GraphicsModule::Create()) return;
    CFX_GraphicsModule::Get()->SetCodecRegistry(g_codecs);
    if (CFX_FontFaceManager* faces = CFX_GraphicsModule::Get()->GetFontFaceManager()) faces->InitFreeType();
    if (!manager) manager = CPDF_ModuleManager::Create();
    if (!manager) return;
    manager->SetCodecRegistry(g_codecs);
    manager->InitPageModule(new CPDF_PageModule);
    manager->InitRenderModule(new CPDF_RenderModule);
    g_ready = true;
  });
  return g_ready;
}

CFX_CodecRegistry* GetCodecs() { return g_ready ? g_codecs : nullptr; }

}  // namespace qndcore
