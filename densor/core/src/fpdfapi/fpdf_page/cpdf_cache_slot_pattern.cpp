// The pattern cache's release while no pattern loader is part of the build: nothing can have
// been cached, so there is nothing to give back. The loader's own source defines
// CPDF_DocPageData::DestroyPattern and this file goes.
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"

void CPDF_DocPageData::DestroyPattern(CPDF_Pattern*) {}
