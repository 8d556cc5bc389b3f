// The compression run over an open document: clean-up, the image pass, page clean-up with form
// fields flattened, the object pass, and saving with object streams and a cross-reference stream.
#pragma once

#include "densor.h"
#include "fxcrt/fx_basic.h"
#include "pde_cleanup.h"

class CPDF_Document;
class CPDF_Page;

// The image optimiser as the image pass drives it: one per run, made once the image module path
// is set and destroyed when the pass ends.
class IPDE_PageImageOptimizer : public CFX_Object {
 public:
  // Out of line: the vtable belongs to this library.
  virtual ~IPDE_PageImageOptimizer();
  // Re-encodes the images the loaded, parsed page draws; true when it replaced one of them on
  // this page, whose content is then regenerated.
  virtual FX_BOOL OptimizePage(CPDF_Document* pDoc, CPDF_Page* pPage) = 0;
};

// Where the image optimiser joins a run. A null member: that work is not done and the images stay
// as they are.
struct CPDE_ImageHooks {
  IPDE_PageImageOptimizer* (*m_CreatePageOptimizer)();
  PDE_RecompressImageProc m_RecompressFlateImage;
};
// The hooks of this build.
const CPDE_ImageHooks& PDE_ImageHooks();

// Writes the document to output, reporting progress 10, one value per page up to 70, then 70, 80
// and, once the file is written, 100. True when the file was written.
FX_BOOL CompressPipeline_Run(CPDF_Document* pDoc, const wchar_t* image_module_path, const CFX_WideString& output,
                             CompressProgressProc progress);
FX_BOOL CompressPipeline_Run(CPDF_Document* pDoc, const wchar_t* image_module_path, const CFX_WideString& output,
                             CompressProgressProc progress, const CPDE_ImageHooks& hooks);

// Document-level clean-up before the image pass; collects what destinations are checked against.
void CompressPipeline_CleanDocument(CPDF_Document* pDoc, CPDE_Destinations& dests);
void CompressPipeline_OptimizePageImages(CPDF_Document* pDoc, const wchar_t* image_module_path,
                                         CompressProgressProc progress, const CPDE_ImageHooks& hooks);
// Per-page clean-up after the image pass.
void CompressPipeline_CleanPages(CPDF_Document* pDoc, const CPDE_Destinations& dests);
// When the interactive form asks for it, the widgets' normal appearances are written anew (their
// field values are what flattening draws).
void CompressPipeline_RegenerateWidgetAppearances(CPDF_Document* pDoc);
