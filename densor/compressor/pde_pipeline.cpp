#include "pde_pipeline.h"

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "pde_image_pass.h"
#include "pde_progress.h"

FX_BOOL CompressPipeline_Run(CPDF_Document* pDoc, const wchar_t* image_module_path, const CFX_WideString& output,
                             CompressProgressProc progress) {
  CPDE_CompressPDFCalls calls(progress, pDoc->GetPageCount(), 60, 10);
  calls.Report(10);
  CompressPipeline_OptimizePageImages(pDoc, image_module_path, progress);
  calls.Report(70);
  calls.Report(80);
  CPDF_Creator creator(pDoc);
  FX_BOOL bWritten = creator.Create(output.c_str(), FPDFCREATE_OBJECTSTREAM);
  calls.Report(100);
  return bWritten;
}
