// The image pass of a compression run (progress 10 to 70).
#pragma once

#include "densor.h"

class CPDF_Document;

// Stores the module path as the process-wide image module path and reports each page done. The
// image optimiser re-encodes the pages' images here; until it is built into this library the
// images stay as they are.
void CompressPipeline_OptimizePageImages(CPDF_Document* pDoc, const wchar_t* image_module_path,
                                         CompressProgressProc progress);
