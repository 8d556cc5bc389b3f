#include "QndEnvironment.h"

#include <mutex>

#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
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
    // Each piece is made only when missing, so that whoever in the process made some of them
    // first keeps them.
    if (!CPDF_ModuleManager::Get()) CPDF_ModuleManager::Create();
    CPDF_ModuleManager* manager = CPDF_ModuleManager::Get();
    if (!manager) return;
    if (!manager->GetCodecRegistry()) manager->SetCodecRegistry(CFX_CodecRegistry::Create());
    g_codecs = manager->GetCodecRegistry();
    if (!g_codecs) return;
    if (!CFX_GraphicsModule::Get() && !CFX_GraphicsModule::Create()) return;
    CFX_GraphicsModule* graphics = CFX_GraphicsModule::Get();
    if (!graphics->GetCodecRegistry()) graphics->SetCodecRegistry(g_codecs);
    if (CFX_FontFaceManager* faces = graphics->GetFontFaceManager()) faces->InitFreeType();
    // The manager starts with stand-in modules that make nothing.
    if (!manager->GetPageModule() || !manager->GetPageModule()->GetStockColorSpace(PDFCS_DEVICEGRAY))
      manager->InitPageModule(new CPDF_PageModule);
    if (!manager->GetRenderModule() || !manager->GetRenderModule()->GetRenderData())
      manager->InitRenderModule(new CPDF_RenderModule);
    g_ready = manager->GetPageModule() && manager->GetRenderModule();
    // The predefined CMaps and CID-to-Unicode tables are built in; fonts on a named CMap
    // (90ms-RKSJ-H, GBK-EUC-H, ...) find nothing until they are registered.
    if (g_ready) {
      manager->LoadEmbeddedGB1CMaps();
      manager->LoadEmbeddedCNS1CMaps();
      manager->LoadEmbeddedJapan1CMaps();
      manager->LoadEmbeddedKorea1CMaps();
    }
  });
  return g_ready;
}

CFX_CodecRegistry* GetCodecs() { return g_ready ? g_codecs : nullptr; }

}  // namespace qndcore
