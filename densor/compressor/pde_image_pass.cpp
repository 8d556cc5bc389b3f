/*
 * Runs the image optimiser over the document page by page. It stores the module path, then builds
 * one optimiser, which loads the module. When the module is loaded, each page dictionary is loaded
 * into a page, its content parsed, and the page handed to the optimiser.
 */
#include "pde_image_pass.h"

#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "pde_environment.h"
#include "pde_image_optimizer.h"
#include "pde_progress.h"

void CompressPipeline_OptimizePageImages(CPDF_Document* pDoc, const wchar_t* image_module_path,
                                         CompressProgressProc progress) {
  const int count = pDoc->GetPageCount();
  // The path is stored before the optimiser is built, since its constructor reads it; a null path
  // stores an empty string.
  PDE_ImageModulePath() = image_module_path ? CFX_WideString::FromWChar(image_module_path) : CFX_WideString();
  CPDE_ImageOptimizer optimizer;
  CPDE_CompressPDFCalls calls(progress, count, 60, 10);
  for (int i = 0; i < count; ++i) {
    CPDF_Dictionary* pPageDict = pDoc->GetPage(i);
    // A page index without a dictionary is skipped without a progress report.
    if (!pPageDict)
      continue;
    if (optimizer.IsModuleLoaded()) {
      CPDF_Page page;
      page.Load(pDoc, pPageDict);
      page.ParseContent();
      optimizer.OptimizePage(pDoc, &page);
    }
    calls.OnPageDone(i);
  }
}
