// The compression run over an open document.
#pragma once

#include "densor.h"
#include "fxcrt/fx_basic.h"

class CPDF_Document;

// Writes the document to output with object streams and a cross-reference stream, reporting
// progress 10, 70, 80 and 100. True when the file was written.
FX_BOOL CompressPipeline_Run(CPDF_Document* pDoc, const wchar_t* image_module_path, const CFX_WideString& output,
                             CompressProgressProc progress);
