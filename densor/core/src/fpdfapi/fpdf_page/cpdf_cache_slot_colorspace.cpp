// The colour space cache's release while no colour space loader is part of the build: nothing can have
// been cached, so there is nothing to give back. The loader's own source defines
// CPDF_DocPageData::ReleaseColorSpaceObject and this file goes.
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"

void CPDF_DocPageData::ReleaseColorSpaceObject(CPDF_ColorSpace*) {}
