// The compression run over an open document: clean-up, the image pass, page clean-up with form
// fields flattened, the object pass, and saving with object streams and a cross-reference stream.
#pragma once

#include "densor.h"
#include "fxcrt/fx_basic.h"
#include "pde_cleanup.h"

class CPDF_Document;

// Writes the document to output, reporting progress 10, one value per page up to 70, then 70, 80
// and, once the file is written and opens with the source's page count, 100. True when it was; a
// document without pages is refused at once (nothing written, nothing reported).
FX_BOOL CompressPipeline_Run(CPDF_Document* pDoc, const wchar_t* image_module_path, const CFX_WideString& output,
                             CompressProgressProc progress);

// Document-level clean-up before the image pass; collects what destinations are checked against.
void CompressPipeline_CleanDocument(CPDF_Document* pDoc, CPDE_Destinations& dests);
// Per-page clean-up after the image pass.
void CompressPipeline_CleanPages(CPDF_Document* pDoc, const CPDE_Destinations& dests);
// When the interactive form asks for it, the widgets' normal appearances are written anew (their
// field values are what flattening draws).
void CompressPipeline_RegenerateWidgetAppearances(CPDF_Document* pDoc);
