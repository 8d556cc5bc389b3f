// The image pass of a compression run (progress 10 to 70).
#pragma once

#include "densor.h"

class CPDF_Document;

// Stores the module path as the process-wide image module path, loads the module once, and runs
// the image optimiser over every page, reporting each page done. Without a usable module the
// pages are only reported: images stay as they are.
//
// Page content is not regenerated: the optimiser rewrites image streams in place and never adds
// or removes page objects.
void CompressPipeline_OptimizePageImages(CPDF_Document* pDoc, const wchar_t* image_module_path,
                                         CompressProgressProc progress);
